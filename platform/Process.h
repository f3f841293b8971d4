// Child processes and the process table.
//
// CProcess owns one started child through a handle that cannot name
// another process later (a process handle on Windows, a process
// descriptor, pidfd, on Linux), so a wait or a termination never hits a
// process that reused the id. Wait, GetExitCode, Terminate, and it is an
// IWaitable (signalled once the child has ended). One thread at a time may
// use an object; on Linux Wait and GetExitCode reap the child.
//
// Closing or destroying a CProcess leaves the child running, as closing a
// handle does.
//
// SnapshotProcesses lists the processes of this machine. Windows: the
// system's process snapshot, without the pseudo-processes of the system
// and, under Wine, without Wine's own service programs. Linux: walks /proc
// for the processes whose RW_MACHINE_DIR names the same machine folder as
// ours (a process without it belongs to the default machine), so programs
// of another emulated machine, or of another user, are never listed or
// ended; the executable name of an entry is the base name of its
// executable, or of argv[0] ("/" or "\" separated) when the executable
// link cannot be read, so long names with blanks such as
// "Corvanta Reelwright.exe" are kept whole.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/Wait.h"
#ifdef _WIN32
#include "platform/WinHandle.h"
#endif

namespace platform {

// Where <windows.h> came first, its macro of this name (with the same value)
// stands for the constant.
#ifndef STILL_ACTIVE
constexpr uint32_t STILL_ACTIVE = 259;
#endif

class CProcess : public IWaitable {
public:
    CProcess() = default;
    ~CProcess() override;
    CProcess(const CProcess&) = delete;
    CProcess& operator=(const CProcess&) = delete;

    // Starts the host program strProgram with the argument vector vecArgs
    // (argv[0] included), in the host folder strWorkDir (empty: this
    // process's folder), with this process's environment plus vecEnv
    // (name, value; replacing variables of the same name). No handle or
    // descriptor of ours is inherited; on Linux standard input is
    // /dev/null. On Windows the arguments travel as one command line,
    // quoted so that the C runtime's split gives them back, and a console
    // program gets no console window. False with an
    // errno value (ENOENT, EACCES, ...) in *pnError when the program could
    // not be started.
    bool Start(const std::string& strProgram, const std::vector<std::string>& vecArgs,
               const std::string& strWorkDir,
               const std::vector<std::pair<std::string, std::string>>& vecEnv = {},
               int* pnError = nullptr);

    bool IsValid() const { return m_nPid > 0; }
    int GetId() const { return m_nPid; }

    // Waits up to nTimeoutMs (INFINITE: no limit); true when the child ended.
    bool Wait(uint32_t nTimeoutMs);

    // The exit code, or STILL_ACTIVE while the child runs. A child ended by
    // Terminate reports the code given to it; on Linux a child ended by a
    // signal reports 128 + the signal. False when there is no child.
    bool GetExitCode(uint32_t& nCode);

    // Ends the child at once (TerminateProcess, SIGKILL); nExitCode becomes
    // its exit code. False when it has ended already.
    bool Terminate(uint32_t nExitCode);

    // Forgets the child (it keeps running).
    void Close();

    uint32_t Take(uint32_t nTimeoutMs) override;
#ifdef _WIN32
    void* GetWaitHandle() const override { return m_hProcess.Get(); }
#else
    int GetPollFd() const override { return m_nPidFd; }
#endif

private:
#ifdef _WIN32
    CWinHandle m_hProcess;
    int m_nPid = -1;
#else
    bool Reap(bool bBlock);

    std::mutex m_mtxState;  // guards the fields below
    int m_nPid = -1;
    int m_nPidFd = -1;
    bool m_bReaped = false;
    bool m_bTerminated = false;
    uint32_t m_nTerminateCode = 0;
    uint32_t m_nExitCode = STILL_ACTIVE;
#endif
};

struct _tagProcessEntry {
    int nPid = 0;
    std::wstring strExeFile;
};

// This machine's processes in ascending id order, with their executable names.
std::vector<_tagProcessEntry> SnapshotProcesses();

// Ends the process with the id (TerminateProcess, SIGKILL). False when it
// cannot be ended.
bool TerminateProcessById(int nPid);

// This program's arguments (argv[0] first) in UTF-8. Linux: argv as it
// is. Windows: the wide command line split by the C runtime's rules, since
// main's argv holds the arguments in the ANSI code page, which cannot hold
// every name.
std::vector<std::string> GetOwnArguments(int argc, char** argv);

// Ends this process at once, the way a kill does: no destructors, no
// flushing; the system closes its handles, and mutexes it holds are left
// abandoned. On Linux the process dies by SIGKILL; on Windows nExitCode is
// its exit code. For test peers that must die in the middle of a protocol.
[[noreturn]] void KillCurrentProcess(uint32_t nExitCode);

// Compares two names without regard to case (simple case folding).
bool EqualsNoCase(const std::wstring& a, const std::wstring& b);

}  // namespace platform
