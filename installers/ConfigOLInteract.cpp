#include "installers/ConfigOLInteract.h"

#include <fcntl.h>
#include <locale.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cwctype>

#include "context/FileUtil.h"
#include "context/InstallPublic.h"
#include "platform/Log.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "platform/Shell.h"
#include "platform/Singleton.h"
#include "platform/Utf8.h"

namespace {

// Copies a file to a new file; fails when the target exists (as CopyFileW
// with bFailIfExists).
bool CopyNewFile(const std::string& strFrom, const std::string& strTo) {
    const int in = open(strFrom.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const int out = open(strTo.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        close(in);
        return false;
    }
    bool bOk = true;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(in, buf, sizeof(buf));
        if (n < 0) bOk = false;
        if (n <= 0) break;
        if (write(out, buf, static_cast<size_t>(n)) != n) {
            bOk = false;
            break;
        }
    }
    close(in);
    return close(out) == 0 && bOk;
}

// Reads at most 128 bytes from the start of the file into strText, cut at
// the first zero byte. Returns the count of bytes read (0 also when the
// file cannot be opened).
size_t ReadHead(const std::string& strPath, std::string& strText) {
    strText.clear();
    const int fd = open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char buf[128];
    const ssize_t n = read(fd, buf, sizeof(buf));
    close(fd);
    strText.assign(buf, n > 0 ? static_cast<size_t>(n) : 0);
    const size_t zero = strText.find('\0');
    if (zero != std::string::npos) strText.resize(zero);
    return n > 0 ? static_cast<size_t>(n) : 0;
}

}  // namespace

std::wstring CConfigOLInteract::BuildParameters(const std::wstring& strTempDir,
                                                const std::wstring& strInstallDir, bool bAgree,
                                                const std::wstring& strLanguage,
                                                bool bNetFrameFlag) {
    std::wstring strLang;
    for (wchar_t c : strLanguage)
        strLang.push_back(static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))));
    std::wstring s = L"/progress=\"" + strTempDir + L"progress.txt\" /VERYSILENT /LOG=\"" +
                     strInstallDir + L"\\Innosetuplog.txt\" /NORESTART /DIR=\"" + strInstallDir +
                     L"\" /LANG=" + strLang + L" agreeImprove=" + (bAgree ? L"1" : L"0");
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

double CConfigOLInteract::ParseLeadingNumber(const std::string& strText) {
    // A locale set by the language step must not turn "57.9" into 57.
    static const locale_t s_cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return strtod_l(strText.c_str(), nullptr, s_cLocale);
}

bool CConfigOLInteract::Run() {
    m_bFailed = true;
    if (!IsInstallerTrusted()) return false;

    TerminateFirstProcessNamed(L"Corvanta Reelwright.exe");

    CInstallPublic* pContext = CSingleton<CInstallPublic>::GetInstance();
    const std::wstring strInstallDir = pContext->GetInstallDir();
    const std::wstring strTempDir = pContext->GetTempDir();
    const std::wstring strParams =
        BuildParameters(strTempDir, strInstallDir, pContext->GetAgreeImprove(),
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
    }
    m_bPollStop = false;
    m_pollThread = std::thread(&CConfigOLInteract::PollLoop, this);
    if (process.IsValid()) {
        process.Wait(platform::INFINITE);
        uint32_t nExitCode = 1;
        if (process.GetExitCode(nExitCode) && nExitCode == 0) m_bFailed = false;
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
    const auto hostFile = platform::ToHostPath(m_strProgressFile);
    const auto hostCopy = platform::ToHostPath(strCopy);
    if (!hostFile || !hostCopy) return 0.0;
    // The installer keeps writing its own file; only a copy is ever opened.
    unlink(hostCopy->c_str());
    CopyNewFile(*hostFile, *hostCopy);
    std::string strText;
    // A file that starts with a zero byte was read, and reads as the number
    // of an empty text: 0, reported.
    if (ReadHead(*hostCopy, strText) == 0) return 0.0;
    const double dValue = ParseLeadingNumber(strText);
    if (m_fnProgress) m_fnProgress(GetReportName(), dValue);
    return dValue;
}
