#include "installers/OLInteract.h"

#include <cstdio>

#include "context/InstallPublic.h"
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
    if (m_pollThread.joinable()) m_pollThread.join();
}

const std::wstring& IOLInteract::GetReportName() const {
    return m_strDisplayName.empty() ? m_strInstaller : m_strDisplayName;
}

bool IOLInteract::IsInstallerTrusted() const {
    const std::string strName = platform::ToUtf8(m_strInstaller);
    const auto host = platform::ToHostPath(m_strInstaller);
    if (!host) {
        std::fprintf(stderr, "installer %s: path does not map; not started\n", strName.c_str());
        return false;
    }
    std::string strRoots;
    const std::wstring strTrustFile = CSingleton<CInstallPublic>::GetInstance()->GetTrustFile();
    if (!strTrustFile.empty()) {
        if (auto roots = platform::ToHostPath(strTrustFile)) strRoots = *roots;
    }
    std::string strReason;
    if (!platform::VerifyFileTrust(*host, strRoots, &strReason)) {
        std::fprintf(stderr, "installer %s is not trusted (%s); not started\n", strName.c_str(),
                     strReason.c_str());
        return false;
    }
    return true;
}
