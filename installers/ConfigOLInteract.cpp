#include "installers/ConfigOLInteract.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cwctype>

#include "context/FileUtil.h"
#include "context/InstallPublic.h"
#include "platform/CommandLine.h"
#include "platform/FileOps.h"
#include "platform/Log.h"
#include "platform/PrivateFolder.h"
#include "platform/Process.h"
#include "platform/Shell.h"
#include "platform/Singleton.h"
#include "platform/Utf8.h"

namespace {

// Copies a file to a new file in the run's private folder: an older copy is
// removed first, so the copy holds exactly the bytes the source held.
bool CopyNewFile(const std::wstring& strFrom, const std::wstring& strTo) {
    platform::CFile source;
    if (source.OpenForRead(strFrom)) return false;
    platform::RemoveFile(strTo);
    platform::CFile copy;
    if (copy.OpenForWrite(strTo) || copy.SetSize(0)) return false;
    uint64_t nCopied = 0;
    return !copy.CopyFrom(source, 0, nCopied) && !copy.Close();
}

// Reads at most 128 bytes from the start of the file into strText, cut at
// the first zero byte. Returns the count of bytes read (0 also when the
// file cannot be opened).
size_t ReadHead(const std::wstring& strPath, std::string& strText) {
    strText.clear();
    platform::CFile file;
    if (file.OpenForRead(strPath)) return 0;
    char buf[128];
    size_t nRead = 0;
    if (file.ReadAt(0, buf, sizeof(buf), nRead)) return 0;
    strText.assign(buf, nRead);
    const size_t zero = strText.find('\0');
    if (zero != std::string::npos) strText.resize(zero);
    return nRead;
}

}  // namespace

std::wstring CConfigOLInteract::BuildParameters(const std::wstring& strTempDir,
                                                const std::wstring& strInstallDir, bool bAgree,
                                                const std::wstring& strLanguage,
                                                bool bNetFrameFlag) {
    std::wstring strLang;
    for (wchar_t c : strLanguage)
        strLang.push_back(static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))));
    // Each path is one argument however it is spelled: a folder that ends in
    // a backslash or holds a quote cannot end its quoted part early.
    std::wstring s =
        platform::QuoteSwitchValue(L"/progress=", strTempDir + L"progress.txt") + L" /VERYSILENT " +
        platform::QuoteSwitchValue(L"/LOG=", strInstallDir + L"\\Innosetuplog.txt") +
        L" /NORESTART " + platform::QuoteSwitchValue(L"/DIR=", strInstallDir) + L" " +
        platform::QuoteArgument(L"/LANG=" + strLang) + L" agreeImprove=" + (bAgree ? L"1" : L"0");
    if (!bNetFrameFlag) s += L" /installnet";
    return s;
}

bool CConfigOLInteract::TerminateFirstProcessNamed(const std::wstring& strExeName) {
    for (const platform::_tagProcessEntry& e : platform::SnapshotProcesses()) {
        if (platform::EqualsNoCase(e.strExeFile, strExeName))
            return platform::TerminateProcessById(e.nPid);
    }
    return false;
}

std::optional<double> CConfigOLInteract::ParseLeadingNumber(const std::string& strText) {
    // Only the decimal form is taken: strtod alone would also read "nan",
    // "inf" and hexadecimal numbers.
    auto isDigit = [&](size_t i) {
        return i < strText.size() && strText[i] >= '0' && strText[i] <= '9';
    };
    size_t i = strText.find_first_not_of(" \t\n\v\f\r");
    if (i == std::string::npos) return std::nullopt;
    const size_t nStart = i;
    if (strText[i] == '+' || strText[i] == '-') ++i;
    size_t nDigits = 0;
    for (; isDigit(i); ++i) ++nDigits;
    if (i < strText.size() && strText[i] == '.') {
        ++i;
        for (; isDigit(i); ++i) ++nDigits;
    }
    if (nDigits == 0) return std::nullopt;
    if (i < strText.size() && (strText[i] == 'e' || strText[i] == 'E')) {
        size_t j = i + 1;
        if (j < strText.size() && (strText[j] == '+' || strText[j] == '-')) ++j;
        if (isDigit(j)) {
            while (isDigit(j)) ++j;
            i = j;
        }
    }
    // from_chars reads the "C" form whatever locale the language step set
    // (it must not turn "57.9" into 57), and takes no "+" of its own.
    const char* pBegin = strText.data() + nStart;
    const char* pEnd = strText.data() + i;
    if (*pBegin == '+') ++pBegin;
    double dValue = 0.0;
    const std::from_chars_result result =
        std::from_chars(pBegin, pEnd, dValue, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Too small to hold reads as zero, too large as no number.
        const std::string_view number(pBegin, static_cast<size_t>(pEnd - pBegin));
        const size_t nExponent = number.find_first_of("eE");
        if (nExponent != std::string_view::npos && nExponent + 1 < number.size() &&
            number[nExponent + 1] == '-')
            return 0.0;
        return std::nullopt;
    }
    if (result.ec != std::errc() || !std::isfinite(dValue)) return std::nullopt;
    return dValue;
}

CConfigOLInteract::~CConfigOLInteract() {
    // The poll thread runs a function of this class: end it before the
    // class is gone, then the folder it reads.
    m_bPollStop = true;
    if (m_pollThread.joinable()) m_pollThread.join();
    RemoveProgressFolder();
}

void CConfigOLInteract::Wait() {
    IOLInteract::Wait();
    RemoveProgressFolder();
}

void CConfigOLInteract::RemoveProgressFolder() {
    if (m_strProgressFolder.empty()) return;
    if (!platform::RemovePrivateFolder(m_strProgressFolder)) {
        platform::LogF("install", "progress folder %s could not be removed",
                       platform::ToUtf8(m_strProgressFolder).c_str());
    }
    m_strProgressFolder.clear();
}

bool CConfigOLInteract::Run() {
    m_bFailed = true;
    m_failure = _tagInstallFailure{};
    if (!IsInstallerTrusted()) {
        SetFailure(E_INSTALL_FAILURE::Refused);
        return false;
    }

    TerminateFirstProcessNamed(L"Corvanta Reelwright.exe");

    CInstallPublic* pContext = CSingleton<CInstallPublic>::GetInstance();
    const std::wstring strInstallDir = pContext->GetInstallDir();
    // The run's own progress folder, beside the progress file it was given
    // (the temporary folder): a file there cannot be written by another
    // user, nor be left over from an earlier runner.
    const size_t nSlash = m_strProgressFile.find_last_of(L"\\/");
    const std::wstring strParent = nSlash == std::wstring::npos
                                       ? pContext->GetTempDir()
                                       : m_strProgressFile.substr(0, nSlash + 1);
    RemoveProgressFolder();
    m_strProgressFolder = platform::CreatePrivateFolder(strParent, L"rw-progress-");
    if (m_strProgressFolder.empty()) {
        platform::LogF("install", "product installer not started: no private progress folder in %s",
                       platform::ToUtf8(strParent).c_str());
        SetFailure(E_INSTALL_FAILURE::NotStarted);
        return false;
    }
    m_strProgressFile = m_strProgressFolder + L"\\progress.txt";
    const std::wstring strParams =
        BuildParameters(m_strProgressFolder + L"\\", strInstallDir, pContext->GetAgreeImprove(),
                        pContext->GetLanguage(), pContext->IsNetFrameFlagSet());
    if (!CFileUtil::PathExists(strInstallDir)) CFileUtil::CreateFolderChain(strInstallDir);

    platform::CProcess process;
    std::string strReason;
    const std::string strInstaller = platform::ToUtf8(m_strInstaller);
    platform::LogF("install", "starting product installer %s", strInstaller.c_str());
    if (!platform::ShellStartFile(m_strInstaller, strParams, L"", platform::SW_HIDE, process,
                                  &strReason)) {
        platform::LogF("install", "product installer %s not started: %s", strInstaller.c_str(),
                       strReason.c_str());
        SetFailure(E_INSTALL_FAILURE::NotStarted);
    }
    m_bPollStop = false;
    m_pollThread = std::thread(&CConfigOLInteract::PollLoop, this);
    if (process.IsValid()) {
        process.Wait(platform::INFINITE);
        uint32_t nExitCode = 1;
        if (process.GetExitCode(nExitCode) && nExitCode == 0) m_bFailed = false;
        if (m_bFailed) SetFailure(E_INSTALL_FAILURE::ExitCode, nExitCode);
        platform::LogF("install", "product installer %s ended with exit code %u",
                       strInstaller.c_str(), static_cast<unsigned>(nExitCode));
    }
    m_bPollStop = true;
    return true;
}

void CConfigOLInteract::PollLoop() {
    while (!m_bPollStop) {
        if (PollProgress() >= 100.0) {
            m_bPollStop = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

double CConfigOLInteract::PollProgress() {
    if (m_strProgressFile.empty()) return 0.0;
    const std::wstring strCopy = m_strProgressFile + L"1";
    // The installer keeps writing its own file; only a copy is ever opened.
    if (!CopyNewFile(m_strProgressFile, strCopy)) platform::RemoveFile(strCopy);
    std::string strText;
    if (ReadHead(strCopy, strText) == 0) return 0.0;
    // Whatever the file says, the panel gets a percent: no number is no
    // news, and a number outside 0..100 is taken as the nearest end.
    const std::optional<double> optValue = ParseLeadingNumber(strText);
    if (!optValue) return 0.0;
    const double dValue = std::clamp(*optValue, 0.0, 100.0);
    if (m_fnProgress) m_fnProgress(GetReportName(), dValue);
    return dValue;
}
