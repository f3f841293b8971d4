#pragma once
// Shared set-up of the translation tests: the catalogue folder the build
// made, and a clean process-wide locale around every test (translations
// must not depend on it).

#include <gtest/gtest.h>

#include <locale>
#include <string>

#include "i18n/LanguageManager.h"
#include "platform/Path.h"
#include "platform/Utf8.h"

namespace rwtest {

inline std::string SkinDir() { return RW_TEST_SKIN_DIR; }
inline std::wstring ShippedCatalogueFolder() {
    return platform::ToWindowsPath(SkinDir() + "/lang");
}

class LocaleTest : public testing::Test {
protected:
    void SetUp() override { std::locale::global(std::locale::classic()); }
    void TearDown() override { std::locale::global(std::locale::classic()); }

    CLanguageManager m_manager;
};

}  // namespace rwtest
