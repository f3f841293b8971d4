/*
 * Runs the .NET Framework installer and follows it through the chainer section. Run either skips
 * the step, refuses an untrusted installer, or starts the installer. It then hands the process,
 * and itself as observer, to MmioChainer::Run. Afterwards it waits briefly for the process to end
 * and only logs the exit code. OnProgress, Finished and Send answer the peer, and the percent they
 * keep in m_dProgress is what PollProgress returns.
 */
#include "installers/CInnosetupOLInteract.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>

#include "context/InstallPublic.h"
#include "installers/NetFx.h"
#include "platform/Log.h"
#include "platform/Shell.h"
#include "platform/Singleton.h"
#include "platform/Utf8.h"

namespace {

// How long the framework installer's process may take to end after it
// reported its end.
constexpr uint32_t EXIT_WAIT_MS = 5000;

}  // namespace

CCInnosetupOLInteract::CCInnosetupOLInteract(const std::wstring& strInstaller,
                                             const std::wstring& strProgressFile,
                                             const std::wstring& strDisplayName,
                                             const RunnerProgressFn& fnProgress)
    : IOLInteract(strInstaller, strProgressFile, strDisplayName, fnProgress),
      MmioChainer(L"TheSectionName", L"TheEventName") {}

bool CCInnosetupOLInteract::Run() {
    if (IsNetFxAtLeast(NETFX_MIN_RELEASE) ||
        CSingleton<CInstallPublic>::GetInstance()->IsNetFrameFlagSet()) {
        // This returns before the failure record is reset, so a skipped step leaves that record as
        // it was.
        return false;
    }
    // The record is cleared on every attempt past the skip check, so a failure from an earlier run
    // does not outlive it.
    m_failure = _tagInstallFailure{};
    if (!IsInstallerTrusted()) {
        SetFailure(E_INSTALL_FAILURE::Refused);
        return false;
    }
    const std::wstring strCommandLine =
        L"\"" + m_strInstaller + L"\" /q /verysilent /norestart /pipe TheSectionName";
    platform::CProcess process;
    std::string strReason;
    const std::string strInstaller = platform::ToUtf8(m_strInstaller);
    platform::LogF("install", "starting framework installer %s", strInstaller.c_str());
    if (!platform::StartCommandLine(strCommandLine, L"", process, &strReason)) {
        platform::LogF("install", "framework installer %s not started: %s", strInstaller.c_str(),
                       strReason.c_str());
        SetFailure(E_INSTALL_FAILURE::NotStarted);
        return false;
    }
    // This object is passed as the observer, so OnProgress, Finished and Send are its answers
    // while the chainer runs.
    MmioChainer::Run(process, *this);
    // The peer may report its end a moment before its process ends.
    if (!process.Wait(EXIT_WAIT_MS)) {
        platform::LogF("install", "framework installer %s reported its end and is still running",
                       strInstaller.c_str());
        // Run still returns true here: the outcome is not judged by this process, and its exit
        // code is left unread.
        return true;
    }
    // The code starts at 1 and falls back to 1 when it cannot be read; it is only logged, and Run
    // returns true either way.
    uint32_t nExitCode = 1;
    if (!process.GetExitCode(nExitCode)) nExitCode = 1;
    platform::LogF("install", "framework installer %s ended with exit code %u",
                   strInstaller.c_str(), static_cast<unsigned>(nExitCode));
    return true;
}

void CCInnosetupOLInteract::OnProgress(unsigned char soFar) {
    // One reference time for the whole process: the first report only sets
    // it, later ones pass when at least 100 ms have gone by since the last.
    using Clock = std::chrono::steady_clock;
    static std::mutex s_mtxReference;
    static std::optional<Clock::time_point> s_tReference;  // guarded by s_mtxReference
    {
        std::lock_guard<std::mutex> lock(s_mtxReference);
        const Clock::time_point now = Clock::now();
        if (!s_tReference) {
            s_tReference = now;
            return;
        }
        if (now - *s_tReference < std::chrono::milliseconds(100)) return;
        s_tReference = now;
    }
    // soFar runs from 0 to 255, so 128 gives 128 / 255 × 100 ≈ 50.2 percent.
    const double dPercent = soFar / 255.0 * 100.0;
    m_dProgress = dPercent;
    if (m_fnProgress) m_fnProgress(GetReportName(), dPercent);
}

void CCInnosetupOLInteract::Finished(int32_t hrResult) {
    (void)hrResult;  // the orchestrator judges the outcome by the product executable
    m_dProgress = 100.0;
    // Raising the poll stop flag here lets any loop that watches it end once the peer reports its
    // end.
    m_bPollStop = true;
    if (m_fnProgress) m_fnProgress(GetReportName(), 100.0);
}

// pData and nLength are not read: the code alone decides the answer.
uint32_t CCInnosetupOLInteract::Send(uint32_t nCode, const void* pData, uint32_t nLength) {
    (void)pData;
    (void)nLength;
    std::printf("recieved message: %d\n", static_cast<int>(nCode));
    std::fflush(stdout);
    return nCode == FILES_IN_USE_CODE ? ANSWER_DO_NOT_CLOSE : 0;
}
