// SetLocale and Translate on the shipped catalogues: real translations
// arrive, and every way of not having one gives the English key.

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <thread>

#include "tests/i18n/LocaleFixture.h"
#include "tests/i18n/MoImage.h"

namespace {

using rwtest::CTempFolder;
using rwtest::LocaleTest;
using rwtest::ShippedCatalogueFolder;

// The operating system must not help: with LOCPATH on a folder without
// locale data, the C library knows no locale but C and POSIX, whatever the
// machine has installed. Set before any test runs. (Linux: the C runtime of
// Windows has no such locale data, and the reader asks no system service.)
#ifndef _WIN32
const bool s_bNoOsLocales = [] {
    static CTempFolder empty;
    setenv("LOCPATH", empty.Path().c_str(), 1);
    return true;
}();

// Asked through setlocale, which is put back at once (newlocale leaks its
// search path when it fails under LOCPATH).
bool OsHasLocale(const std::string& strName) {
    const std::string strOld = std::setlocale(LC_MESSAGES, nullptr);
    const bool bFound = std::setlocale(LC_MESSAGES, strName.c_str()) != nullptr;
    std::setlocale(LC_MESSAGES, strOld.c_str());
    return bFound;
}
#endif

struct _tagSample {
    const char* pszCode;
    std::wstring strExpected;  // "Install Now" in that language
};

void PrintTo(const _tagSample& sample, std::ostream* pOut) { *pOut << sample.pszCode; }

class ShippedLanguage : public LocaleTest, public testing::WithParamInterface<_tagSample> {};

TEST_P(ShippedLanguage, TranslationArrivesWithoutTheOsLocale) {
    const _tagSample& s = GetParam();
#ifndef _WIN32
    ASSERT_TRUE(s_bNoOsLocales);
    EXPECT_TRUE(OsHasLocale("C.UTF-8"));  // the check itself works
    EXPECT_FALSE(OsHasLocale(std::string(s.pszCode) + ".UTF-8"));
#endif
    m_manager.SetLocale(s.pszCode, ShippedCatalogueFolder());
    EXPECT_EQ(m_manager.Translate(L"Install Now"), s.strExpected);
    EXPECT_EQ(m_manager.TranslateUtf8("Install Now"), platform::ToUtf8(s.strExpected));
}

INSTANTIATE_TEST_SUITE_P(
    Catalogues, ShippedLanguage,
    testing::Values(_tagSample{"de", L"Jetzt installieren"},
                    _tagSample{"fr", L"Installer maintenant"}, _tagSample{"es", L"Instalar ahora"},
                    _tagSample{"it", L"Installa ora"}, _tagSample{"ja", L"今すぐインストール"},
                    _tagSample{"zh_CN", L"立即安装"}),
    [](const testing::TestParamInfo<_tagSample>& info) { return std::string(info.param.pszCode); });

TEST_F(LocaleTest, KeysStayEnglishBeforeAnyLanguageIsSet) {
    CLanguageManager fresh;
    EXPECT_EQ(fresh.Translate(L"Install Now"), L"Install Now");
    EXPECT_EQ(fresh.TranslateUtf8("Downloading..."), "Downloading...");
}

TEST_F(LocaleTest, MissingKeyComesBackUnchangedInEveryLanguage) {
    for (const char* pszCode : {"en", "de", "fr", "es", "it", "ja", "zh_CN"}) {
        m_manager.SetLocale(pszCode, ShippedCatalogueFolder());
        EXPECT_EQ(m_manager.Translate(L"No catalogue has this text"), L"No catalogue has this text")
            << pszCode;
        EXPECT_EQ(m_manager.Translate(L"install now"), L"install now") << pszCode;
        // The empty key would be the catalogue's header entry.
        EXPECT_EQ(m_manager.Translate(L""), L"") << pszCode;
        EXPECT_EQ(m_manager.TranslateUtf8(""), "") << pszCode;
    }
}

TEST_F(LocaleTest, EmptyCodeKeepsTheCurrentLanguage) {
    m_manager.SetLocale("de", ShippedCatalogueFolder());
    m_manager.SetLocale("", ShippedCatalogueFolder());
    m_manager.SetLocale("", L"");
    EXPECT_EQ(m_manager.Translate(L"Retry"), L"Erneut versuchen");
}

TEST_F(LocaleTest, LanguageWithoutCatalogueShowsEnglish) {
    m_manager.SetLocale("ja", ShippedCatalogueFolder());
    m_manager.SetLocale("pt", ShippedCatalogueFolder());
    EXPECT_EQ(m_manager.Translate(L"Retry"), L"Retry");
    m_manager.SetLocale("de", ShippedCatalogueFolder());
    m_manager.SetLocale("en", ShippedCatalogueFolder());
    EXPECT_EQ(m_manager.Translate(L"Retry"), L"Retry");
    // A country variant without its own catalogue is not the other variant.
    m_manager.SetLocale("zh_TW", ShippedCatalogueFolder());
    EXPECT_EQ(m_manager.Translate(L"Retry"), L"Retry");
}

TEST_F(LocaleTest, CodesThatCannotNameACatalogueShowEnglish) {
    for (const char* pszCode : {"../de", "de/../de", "de.UTF-8", "de@euro", "DE", "d", "deutsch",
                                "zh_cn", "zh_CN_X", "de\n", "de ", "zh-CN", "\xFF\xFE"}) {
        m_manager.SetLocale("de", ShippedCatalogueFolder());
        m_manager.SetLocale(pszCode, ShippedCatalogueFolder());
        EXPECT_EQ(m_manager.Translate(L"Retry"), L"Retry") << pszCode;
    }
}

TEST_F(LocaleTest, FolderThatDoesNotMapShowsEnglish) {
    for (const std::wstring& strFolder :
         {std::wstring(L"lang"), std::wstring(L""), std::wstring(L"\\\\host\\lang")}) {
        m_manager.SetLocale("de", ShippedCatalogueFolder());
        m_manager.SetLocale("de", strFolder);
        EXPECT_EQ(m_manager.Translate(L"Retry"), L"Retry");
    }
}

TEST_F(LocaleTest, CountryCodeUsesCountryFolderThenLanguageFolder) {
    CTempFolder temp;
    rwtest::WriteFileBytes(temp.Path() + "/zh/LC_MESSAGES/zh_CN.mo",
                           rwtest::MakeMoImage({{"Retry", "language"}}));
    m_manager.SetLocale("zh_CN", temp.WindowsPath());
    EXPECT_EQ(m_manager.Translate(L"Retry"), L"language");
    rwtest::WriteFileBytes(temp.Path() + "/zh_CN/LC_MESSAGES/zh_CN.mo",
                           rwtest::MakeMoImage({{"Retry", "country"}}));
    m_manager.SetLocale("zh_CN", temp.WindowsPath());
    EXPECT_EQ(m_manager.Translate(L"Retry"), L"country");
}

TEST_F(LocaleTest, KeyThatIsNotUnicodeComesBackUnchanged) {
    m_manager.SetLocale("de", ShippedCatalogueFolder());
    const std::wstring strBad = L"Retry" + std::wstring(1, static_cast<wchar_t>(0xD800));
    EXPECT_EQ(m_manager.Translate(strBad), strBad);
    EXPECT_EQ(m_manager.TranslateUtf8("Retry\xFF"), "Retry\xFF");
}

// Translate may run on a window's thread while another switches the
// language: each call sees one whole language.
TEST_F(LocaleTest, TranslateDuringLanguageSwitchSeesOneLanguage) {
    std::atomic<bool> bStop{false};
    std::atomic<int> nBad{0};
    std::thread reader([&] {
        while (!bStop) {
            const std::wstring strText = m_manager.Translate(L"Retry");
            if (strText != L"Retry" && strText != L"Erneut versuchen" && strText != L"Réessayer")
                ++nBad;
        }
    });
    for (int i = 0; i < 100; ++i)
        m_manager.SetLocale(i % 2 ? "de" : "fr", ShippedCatalogueFolder());
    bStop = true;
    reader.join();
    EXPECT_EQ(nBad, 0);
}

}  // namespace
