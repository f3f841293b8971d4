// IOLInteract: an installer runner. It starts one installer file silently,
// waits until the installer has ended, and reports the installer's percent
// through its progress callback, under its display name.
//
// Calling order: created (merge thread or window thread), then Run, Wait
// and destruction on the orchestrator's install thread. Run verifies the
// installer's signature first and never starts a file that fails the check.
// The progress callback runs on the runner's poll thread (product
// installer) or on the install thread (chained framework installer).
#pragma once

#include <atomic>
#include <boost/function.hpp>
#include <cstdint>
#include <string>
#include <thread>

// Why a runner's installation failed, for the user: the installer was refused
// (its signature did not verify), could not be started, or ended with a code
// other than 0. Kind None when the runner did not fail.
enum class E_INSTALL_FAILURE : int32_t { None = 0, Refused = 1, NotStarted = 2, ExitCode = 3 };

struct _tagInstallFailure {
    E_INSTALL_FAILURE nKind = E_INSTALL_FAILURE::None;
    uint32_t nExitCode = 0;     // kind ExitCode: the installer's exit code
    std::wstring strInstaller;  // the installer file
};

// Display name (or installer path) and percent 0..100.
using RunnerProgressFn = boost::function<void(const std::wstring&, const double&)>;

class IOLInteract {
public:
    IOLInteract(const std::wstring& strInstaller, const std::wstring& strProgressFile,
                const std::wstring& strDisplayName, const RunnerProgressFn& fnProgress);
    virtual ~IOLInteract();
    IOLInteract(const IOLInteract&) = delete;
    IOLInteract& operator=(const IOLInteract&) = delete;

    // Starts the installer and returns once it has ended. False when nothing
    // was run (not needed, untrusted file, or it could not be started).
    virtual bool Run() = 0;
    // Joins the poll thread if one runs.
    virtual void Wait();
    // The installer's current percent.
    virtual double PollProgress() = 0;
    // After Run: true when the installer was refused or could not be started,
    // or ended with a failure. A runner that had nothing to do has not failed.
    virtual bool HasFailed() const { return false; }
    // After Run: why the run failed; kind None when it did not. A runner may
    // report a refusal or a failed start without counting as failed (the
    // framework runner, whose outcome the product's installation shows).
    _tagInstallFailure GetFailure() const { return m_failure; }

    // The installer file this runner starts.
    const std::wstring& GetInstaller() const { return m_strInstaller; }

    // The name reported with each value: the display name, or the installer
    // path when the display name is empty.
    const std::wstring& GetReportName() const;

protected:
    // The installer trust check: true when the installer file is validly
    // signed by a trusted code-signing certificate (system roots plus the
    // skin's trust file). Writes the reason of a refusal to stderr.
    bool IsInstallerTrusted() const;
    // Records why the run failed (Run's thread).
    void SetFailure(E_INSTALL_FAILURE nKind, uint32_t nExitCode = 0);

    std::wstring m_strInstaller;
    std::wstring m_strProgressFile;
    std::wstring m_strDisplayName;
    std::thread m_pollThread;
    std::atomic<bool> m_bPollStop{false};
    RunnerProgressFn m_fnProgress;
    _tagInstallFailure m_failure;  // written by Run, read after it
};
