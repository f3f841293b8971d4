// The failure pages' texts: every reason and the disk message in every
// language name what they must (exit code, log, folder, size) with nothing
// left of a placeholder, and a value that looks like a placeholder stays as
// it is.
#include <gtest/gtest.h>

#include "i18n/LanguageManager.h"
#include "platform/Path.h"
#include "platform/Singleton.h"
#include "platform/Utf8.h"
#include "ui/FailureText.h"

namespace {

const char* const kLanguages[] = {"en", "de", "fr", "es", "it", "ja", "zh_CN"};

void UseLanguage(const std::string& strCode) {
    CSingleton<CLanguageManager>::GetInstance()->SetLocale(
        strCode, platform::ToWindowsPath(RW_TEST_SKIN_DIR "/lang"));
}

std::wstring Translate(const wchar_t* pKey) {
    return CSingleton<CLanguageManager>::GetInstance()->Translate(pKey);
}

}  // namespace

TEST(FailureText, ReasonsAndTheDiskMessageNameTheirValuesInEveryLanguage) {
    for (const char* pCode : kLanguages) {
        SCOPED_TRACE(pCode);
        UseLanguage(pCode);
        const std::wstring strLog = L"/home/ann/tmp/reelwright-setup.log";
        const struct {
            E_INSTALL_FAILURE nKind;
            const wchar_t* pReasonKey;
        } reasons[] = {
            {E_INSTALL_FAILURE::None, L"Failed to install Corvanta Reelwright to your computer."},
            {E_INSTALL_FAILURE::Refused,
             L"The installer was not run because its signature could not be verified."},
            {E_INSTALL_FAILURE::NotStarted, L"The installer could not be started."},
        };
        for (const auto& r : reasons) {
            _tagInstallFailure failure;
            failure.nKind = r.nKind;
            const std::wstring strText = FailureText::InstallFailure(failure, strLog, Translate);
            EXPECT_EQ(strText.find(Translate(r.pReasonKey)), 0u) << platform::ToUtf8(strText);
            EXPECT_NE(strText.find(strLog), std::wstring::npos) << platform::ToUtf8(strText);
            EXPECT_EQ(strText.find(L"%s"), std::wstring::npos) << platform::ToUtf8(strText);
        }
        _tagInstallFailure exited;
        exited.nKind = E_INSTALL_FAILURE::ExitCode;
        exited.nExitCode = 1603;
        const std::wstring strExited = FailureText::InstallFailure(exited, L"", Translate);
        EXPECT_NE(strExited.find(L"1603"), std::wstring::npos) << platform::ToUtf8(strExited);
        EXPECT_EQ(strExited.find(L"%s"), std::wstring::npos);
        EXPECT_EQ(strExited.find(L'\n'), std::wstring::npos) << "no log line without a log";

        const std::wstring strDisk =
            FailureText::DiskFailure(L"/media/ann/100%2 full", 1610612736, pCode, Translate);
        EXPECT_NE(strDisk.find(L"/media/ann/100%2 full"), std::wstring::npos)
            << platform::ToUtf8(strDisk);
        EXPECT_NE(strDisk.find(L"1,5") == std::wstring::npos ? strDisk.find(L"1.5")
                                                             : strDisk.find(L"1,5"),
                  std::wstring::npos)
            << platform::ToUtf8(strDisk);
        EXPECT_EQ(strDisk.find(L"%1"), std::wstring::npos) << platform::ToUtf8(strDisk);
    }
    UseLanguage("en");
}
