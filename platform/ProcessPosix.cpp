/*
 * Starts children with posix_spawn and holds each through a pidfd, which poll reports readable
 * once the child has ended. Take polls without the lock, then reaps under m_mtxState; Reap is the
 * only place a final exit code is set, and GetExitCode, Terminate and Close take the same lock.
 * The process list reads /proc directly: an entry's environ decides its machine, and its exe link
 * or cmdline gives its name.
 */
#include "platform/Process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwctype>
#include <fstream>
#include <iterator>

#include "platform/Machine.h"
#include "platform/Utf8.h"

extern char** environ;

namespace platform {
namespace {

// A pidfd keeps naming the same process even after its id is reused; -1 with errno set on failure.
int OpenPidFd(int nPid) { return static_cast<int>(syscall(SYS_pidfd_open, nPid, 0)); }

std::string BaseName(const std::string& s, bool bBackslashToo) {
    // Example: "/opt/a/b c.exe" gives "b c.exe"; with bBackslashToo, "C:\x\y.exe" gives "y.exe"; a
    // text without a separator comes back whole.
    size_t pos = s.find_last_of(bBackslashToo ? "/\\" : "/");
    return pos == std::string::npos ? s : s.substr(pos + 1);
}

// Executable name of one process: its executable's base name, else argv[0]'s.
std::string ReadExeName(const std::string& strPidDir) {
    char buf[4096];
    // readlink writes no terminating zero, so the returned length n bounds the text.
    const ssize_t n = readlink((strPidDir + "/exe").c_str(), buf, sizeof(buf) - 1);
    if (n > 0) {
        std::string target(buf, static_cast<size_t>(n));
        // The link of a deleted or replaced executable ends in " (deleted)": "/usr/bin/app
        // (deleted)" yields "app".
        static const std::string kDeleted = " (deleted)";
        if (target.size() > kDeleted.size() &&
            target.compare(target.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0) {
            target.resize(target.size() - kDeleted.size());
        }
        return BaseName(target, false);
    }
    // Without a readable link, argv[0] is cmdline's text up to its first zero; an unreadable or
    // empty file gives an empty name.
    std::ifstream in(strPidDir + "/cmdline", std::ios::binary);
    std::string argv0;
    std::getline(in, argv0, '\0');
    return BaseName(argv0, true);
}

// The machine a process belongs to: its RW_MACHINE_DIR, or "" when it has
// none (or its environment cannot be read: another user's process).
bool ReadMachineOf(const std::string& strPidDir, std::string& strMachine) {
    std::ifstream in(strPidDir + "/environ", std::ios::binary);
    if (!in) return false;
    const std::string prefix = std::string(kMachineDirEnv) + "=";
    std::string entry;
    strMachine.clear();
    bool bAny = false;
    while (std::getline(in, entry, '\0')) {
        bAny = true;
        // A later matching entry overwrites an earlier one.
        if (entry.compare(0, prefix.size(), prefix) == 0) strMachine = entry.substr(prefix.size());
    }
    // A file that opened but held no entries counts as read once it reached its end, so that
    // process is on the default machine.
    return bAny || in.eof();
}

}  // namespace

CProcess::~CProcess() { Close(); }

bool CProcess::Start(const std::string& strProgram, const std::vector<std::string>& vecArgs,
                     const std::string& strWorkDir,
                     const std::vector<std::pair<std::string, std::string>>& vecEnv, int* pnError) {
    Close();
    auto fail = [pnError](int nError) {
        if (pnError != nullptr) *pnError = nError;
        return false;
    };
    if (strProgram.empty()) return fail(ENOENT);

    // Example: environ with PATH=/bin and HOME=/h plus vecEnv {PATH, /x} gives HOME=/h, then
    // PATH=/x.
    std::vector<std::string> vecEnvText;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        const bool bReplaced = std::any_of(vecEnv.begin(), vecEnv.end(),
                                           [&](const auto& kv) { return kv.first == name; });
        if (!bReplaced) vecEnvText.push_back(entry);
    }
    for (const auto& kv : vecEnv) vecEnvText.push_back(kv.first + "=" + kv.second);

    std::vector<char*> argv;
    for (const std::string& a : vecArgs) argv.push_back(const_cast<char*>(a.c_str()));
    // An empty vecArgs still gives the child an argv[0]: the program path.
    if (argv.empty()) argv.push_back(const_cast<char*>(strProgram.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : vecEnvText) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!strWorkDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, strWorkDir.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child starts with default signal handling and an empty mask, not
    // with whatever this process's threads have blocked.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    // posix_spawn returns the errno value itself instead of setting errno; fail passes it on.
    const int rc = posix_spawn(&pid, strProgram.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return fail(rc);

    // Without a pidfd the child could not be waited on by this class, so it is killed and reaped
    // at once, leaving no zombie.
    const int fd = OpenPidFd(pid);
    if (fd < 0) {
        const int nError = errno;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return fail(nError);
    }
    // Keeps programs started later by this process from inheriting the descriptor.
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    std::lock_guard<std::mutex> lock(m_mtxState);
    m_nPid = pid;
    m_nPidFd = fd;
    m_bReaped = false;
    m_bTerminated = false;
    m_nExitCode = STILL_ACTIVE;
    return true;
}

// With bBlock false, checks with WNOHANG and returns false while the child runs; once m_bReaped is
// set, later calls return true at once.
bool CProcess::Reap(bool bBlock) {
    // Called with m_mtxState held.
    if (m_nPid <= 0) return false;
    if (m_bReaped) return true;
    siginfo_t info;
    std::memset(&info, 0, sizeof(info));
    int rc;
    do {
        rc = waitid(P_PID, static_cast<id_t>(m_nPid), &info, WEXITED | (bBlock ? 0 : WNOHANG));
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        // Someone else reaped it (a SIGCHLD handler that ignores children).
        m_bReaped = true;
        // The real status is lost, so a Terminate code is reported when one was given, else 1.
        m_nExitCode = m_bTerminated ? m_nTerminateCode : 1;
        return true;
    }
    if (info.si_pid == 0) return false;  // still running
    m_bReaped = true;
    if (info.si_code == CLD_EXITED) {
        m_nExitCode = static_cast<uint32_t>(info.si_status);
    } else {
        m_nExitCode =
            m_bTerminated ? m_nTerminateCode : 128u + static_cast<uint32_t>(info.si_status);
    }
    return true;
}

bool CProcess::Wait(uint32_t nTimeoutMs) { return Take(nTimeoutMs) == WAIT_OBJECT_0; }

uint32_t CProcess::Take(uint32_t nTimeoutMs) {
    int fd;
    {
        std::lock_guard<std::mutex> lock(m_mtxState);
        if (m_nPid <= 0) return WAIT_FAILED;
        if (m_bReaped) return WAIT_OBJECT_0;
        fd = m_nPidFd;
    }
    pollfd p{fd, POLLIN, 0};
    // poll takes an int, so finite timeouts are capped at 2^30 ms (about 12 days); INFINITE
    // becomes -1, no limit.
    const int nPollMs =
        nTimeoutMs == INFINITE ? -1 : static_cast<int>(std::min<uint32_t>(nTimeoutMs, 1u << 30));
    int rc;
    do {
        rc = poll(&p, 1, nPollMs);
    } while (rc < 0 && errno == EINTR);
    // Zero from poll means the time ran out; a readable pidfd means the child ended, and Reap
    // collects its status.
    if (rc <= 0) return WAIT_TIMEOUT;
    std::lock_guard<std::mutex> lock(m_mtxState);
    return Reap(false) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

bool CProcess::GetExitCode(uint32_t& nCode) {
    std::lock_guard<std::mutex> lock(m_mtxState);
    if (m_nPid <= 0) return false;
    // A running child leaves m_nExitCode at STILL_ACTIVE; an ended one gets its final code here.
    Reap(false);
    nCode = m_nExitCode;
    return true;
}

bool CProcess::Terminate(uint32_t nExitCode) {
    std::lock_guard<std::mutex> lock(m_mtxState);
    if (m_nPid <= 0) return false;
    if (m_bReaped) return false;
    // Signalling through the pidfd cannot reach a process that reused the id; the code is recorded
    // only after the signal went out.
    if (syscall(SYS_pidfd_send_signal, m_nPidFd, SIGKILL, nullptr, 0) != 0) return false;
    m_bTerminated = true;
    m_nTerminateCode = nExitCode;
    return true;
}

void CProcess::Close() {
    std::lock_guard<std::mutex> lock(m_mtxState);
    // A child that has already ended is reaped so it does not stay a zombie; a running one is left
    // as it is.
    if (m_nPid > 0) Reap(false);
    if (m_nPidFd >= 0) close(m_nPidFd);
    m_nPidFd = -1;
    m_nPid = -1;
    m_bReaped = false;
    m_nExitCode = STILL_ACTIVE;
}

std::vector<_tagProcessEntry> SnapshotProcesses() {
    std::vector<_tagProcessEntry> out;
    const char* pOurs = std::getenv(kMachineDirEnv);
    const std::string strOurs = GetMachineDir();
    DIR* dir = opendir("/proc");
    if (dir == nullptr) return out;
    while (dirent* e = readdir(dir)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        // Only entries whose whole name is a positive number are processes; "self" and the like
        // are skipped.
        if (end == e->d_name || *end != '\0' || pid <= 0) continue;
        const std::string strPidDir = std::string("/proc/") + e->d_name;
        std::string strTheirs;
        if (!ReadMachineOf(strPidDir, strTheirs)) continue;
        // Without the variable a process is on the default machine, which is
        // ours when we run without it too.
        if (strTheirs.empty() ? pOurs != nullptr : strTheirs != strOurs) continue;
        _tagProcessEntry entry;
        entry.nPid = static_cast<int>(pid);
        entry.strExeFile = FromUtf8(ReadExeName(strPidDir));
        out.push_back(std::move(entry));
    }
    closedir(dir);
    // readdir promises no order, so sorting gives the ascending id order the header states.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.nPid < b.nPid; });
    return out;
}

bool TerminateProcessById(int nPid) {
    if (nPid <= 0) return false;
    const int fd = OpenPidFd(nPid);
    if (fd < 0) return false;
    const bool bOk = syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0) == 0;
    close(fd);
    return bOk;
}

std::vector<std::string> GetOwnArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

void KillCurrentProcess(uint32_t nExitCode) {
    (void)nExitCode;  // a killed process has no exit code of its own
    // Loops so the function cannot return, as [[noreturn]] requires, should kill return before the
    // process dies.
    for (;;) kill(getpid(), SIGKILL);
}

bool EqualsNoCase(const std::wstring& a, const std::wstring& b) {
    // towlower maps one character to one, so texts of different lengths never match.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    }
    return true;
}

}  // namespace platform
