/*
 * Holds the parts common to all runners: the constructor stores the installer path, progress file,
 * display name and callback. The destructor and Wait join the poll thread. SetFailure records why
 * a run failed, and IsInstallerTrusted gates every start on the file's signature.
 */
#include "installers/OLInteract.h"

#include <cstdio>

#include "context/InstallPublic.h"
#include "platform/Log.h"
#include "platform/Path.h"
#include "platform/Singleton.h"
#include "platform/TrustCheck.h"
#include "platform/Utf8.h"

IOLInteract::IOLInteract(const std::wstring& strInstaller, const std::wstring& strProgressFile,
                         const std::wstring& strDisplayName, const RunnerProgressFn& fnProgress)
    : m_strInstaller(strInstaller),
      m_strProgressFile(strProgressFile),
      m_strDisplayName(strDisplayName),
      m_fnProgress(fnProgress) {}

IOLInteract::~IOLInteract() {
    // A runner destroyed without Wait must not leave its thread running.
    m_bPollStop = true;
    if (m_pollThread.joinable()) m_pollThread.join();
}

void IOLInteract::Wait() {
    // After one join the thread is no longer joinable, so a later Wait or the destructor does
    // nothing.
    if (m_pollThread.joinable()) m_pollThread.join();
}

const std::wstring& IOLInteract::GetReportName() const {
    return m_strDisplayName.empty() ? m_strInstaller : m_strDisplayName;
}

void IOLInteract::SetFailure(E_INSTALL_FAILURE nKind, uint32_t nExitCode) {
    m_failure.nKind = nKind;
    m_failure.nExitCode = nExitCode;
    // The installer path is copied in, so the value GetFailure returns stands on its own.
    m_failure.strInstaller = m_strInstaller;
}

bool IOLInteract::IsInstallerTrusted() const {
    const std::string strName = platform::ToUtf8(m_strInstaller);
    const auto host = platform::ToHostPath(m_strInstaller);
    if (!host) {
        platform::LogF("install", "installer %s: path does not map; not started", strName.c_str());
        return false;
    }
    // With no trust file, or one whose path does not map, the roots stay empty and only the system
    // roots apply.
    std::string strRoots;
    const std::wstring strTrustFile = CSingleton<CInstallPublic>::GetInstance()->GetTrustFile();
    if (!strTrustFile.empty()) {
        if (auto roots = platform::ToHostPath(strTrustFile)) strRoots = *roots;
    }
    std::string strReason;
    // The reason text filled in by the check goes into the refusal log line.
    if (!platform::VerifyFileTrust(*host, strRoots, &strReason)) {
        platform::LogF("install", "installer %s is not trusted (%s); not started", strName.c_str(),
                       strReason.c_str());
        return false;
    }
    return true;
}
