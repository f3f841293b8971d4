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

// Every text test runs through these seven locales, and each needs a language file under the test
// skin's lang folder.
const char* const kLanguages[] = {"en", "de", "fr", "es", "it", "ja", "zh_CN"};

// Loads the locale's strings from the test skin, converting the folder to a Windows-style path
// first.
void UseLanguage(const std::string& strCode) {
    CSingleton<CLanguageManager>::GetInstance()->SetLocale(
        strCode, platform::ToWindowsPath(RW_TEST_SKIN_DIR "/lang"));
}

// Passed to the FailureText functions as their translation callback, so they see the same active
// locale as the test's expectations.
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
            // The translated reason must open the text at position 0, and the log path must appear
            // somewhere after it.
            EXPECT_EQ(strText.find(Translate(r.pReasonKey)), 0u) << platform::ToUtf8(strText);
            EXPECT_NE(strText.find(strLog), std::wstring::npos) << platform::ToUtf8(strText);
            // A leftover %s would mean that language's string was not given its value.
            EXPECT_EQ(strText.find(L"%s"), std::wstring::npos) << platform::ToUtf8(strText);
        }
        _tagInstallFailure exited;
        exited.nKind = E_INSTALL_FAILURE::ExitCode;
        exited.nExitCode = 1603;
        const std::wstring strExited = FailureText::InstallFailure(exited, L"", Translate);
        EXPECT_NE(strExited.find(L"1603"), std::wstring::npos) << platform::ToUtf8(strExited);
        EXPECT_EQ(strExited.find(L"%s"), std::wstring::npos);
        // With an empty log path the text has no line break, so the log line is only added when
        // there is a log.
        EXPECT_EQ(strExited.find(L'\n'), std::wstring::npos) << "no log line without a log";

        // The folder contains 100%2, which looks like a placeholder and must appear unchanged.
        // 1610612736 bytes is 1.5 × 1024³, so the size reads 1,5 or 1.5 depending on the locale's
        // decimal mark.
        const std::wstring strDisk =
            FailureText::DiskFailure(L"/media/ann/100%2 full", 1610612736, pCode, Translate);
        EXPECT_NE(strDisk.find(L"/media/ann/100%2 full"), std::wstring::npos)
            << platform::ToUtf8(strDisk);
        // The search looks for 1.5 only when 1,5 is absent, so either decimal mark passes.
        EXPECT_NE(strDisk.find(L"1,5") == std::wstring::npos ? strDisk.find(L"1.5")
                                                             : strDisk.find(L"1,5"),
                  std::wstring::npos)
            << platform::ToUtf8(strDisk);
        EXPECT_EQ(strDisk.find(L"%1"), std::wstring::npos) << platform::ToUtf8(strDisk);
    }
    UseLanguage("en");
}

TEST(FailureText, TheDownloadFailurePageSaysWhetherTheNetworkTheServerOrTheDiskFailed) {
    const std::wstring strHostKey =
        L"The download server could not deliver the file. Please try again later, or download "
        L"the installer manually.";
    for (const char* pCode : kLanguages) {
        SCOPED_TRACE(pCode);
        UseLanguage(pCode);
        auto pageOf = [pCode](E_FAILURE_KIND nKind) {
            _tagFailure failure;
            failure.nKind = nKind;
            failure.nNeededBytes = 1610612736;
            return FailureText::DownloadFailure(failure, L"/home/ann/Downloads", pCode, Translate);
        };
        const FailureText::TPageText network = pageOf(E_FAILURE_KIND::Network);
        const FailureText::TPageText host = pageOf(E_FAILURE_KIND::Host);
        const FailureText::TPageText disk = pageOf(E_FAILURE_KIND::Disk);
        const FailureText::TPageText none = pageOf(E_FAILURE_KIND::None);
        EXPECT_EQ(network.strText, Translate(L"Please check the network connection."));
        // The None kind falls back to the network text.
        EXPECT_EQ(none.strText, network.strText);
        // The server's failure has its own words, translated, and never sends the
        // user to their network.
        EXPECT_EQ(host.strTitle, Translate(L"Download failed"));
        EXPECT_EQ(host.strText, Translate(strHostKey.c_str()));
        EXPECT_NE(host.strText, network.strText);
        // English keys are their own text, so only the other languages can prove that the server
        // message is really translated.
        if (std::string(pCode) != "en") {
            EXPECT_NE(host.strText, strHostKey);
        }
        EXPECT_EQ(disk.strTitle, Translate(L"The download could not be saved"));
        // The disk page must name the folder it could not save to.
        EXPECT_NE(disk.strText.find(L"/home/ann/Downloads"), std::wstring::npos);
    }
    UseLanguage("en");
}
