/*
 * Starts a program with posix_spawn, with its standard input and output on pipes, and follows it
 * through a Linux pidfd. ReadLine keeps the bytes read from the child's output in m_strBuffered
 * and hands them out one line at a time, waiting in poll with a time limit. Wait polls the pidfd,
 * which becomes readable once the child has ended, then reaps the child with waitpid and stores
 * the status in m_nStatus. Once m_nStatus is set, Kill does nothing and Wait returns the stored
 * status. The destructor kills and reaps a child that has not been reaped, then closes the
 * descriptors.
 */
#include "tests/platform/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

CChildProcess::~CChildProcess() {
    // Only a child that was started and has not been reaped is killed; the wait gives it up to ten
    // seconds to end.
    if (m_nPid > 0 && !m_nStatus) {
        Kill();
        Wait(10000);
    }
    // A value of -1 means the descriptor was never opened or was already closed, as CloseStdin
    // leaves it.
    for (int nFd : {m_nPidFd, m_nStdin, m_nStdout}) {
        if (nFd >= 0) close(nFd);
    }
}

bool CChildProcess::Start(const std::vector<std::string>& vecArgs) {
    int aIn[2];
    int aOut[2];
    // O_CLOEXEC keeps the parent's pipe ends out of the spawned program. The dup2 onto 0 and 1
    // gives the child its copies without the flag. A stray write end of the stdin pipe in the
    // child would keep it from ever seeing end of input.
    if (pipe2(aIn, O_CLOEXEC) != 0) return false;
    if (pipe2(aOut, O_CLOEXEC) != 0) {
        close(aIn[0]);
        close(aIn[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, aIn[0], 0);
    posix_spawn_file_actions_adddup2(&actions, aOut[1], 1);
    std::vector<char*> vecArgv;
    for (const auto& str : vecArgs) vecArgv.push_back(const_cast<char*>(str.c_str()));
    vecArgv.push_back(nullptr);
    // posix_spawn does no PATH search here, so vecArgs[0] must be a path to the program.
    const int nErr = posix_spawn(&m_nPid, vecArgv[0], &actions, nullptr, vecArgv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // These ends now belong to the child and are closed even when the spawn failed; the parent's
    // ends are kept either way and closed by the destructor.
    close(aIn[0]);
    close(aOut[1]);
    m_nStdin = aIn[1];
    m_nStdout = aOut[0];
    // Resetting the pid makes the destructor, Wait and Kill treat the object as never started.
    if (nErr != 0) {
        m_nPid = -1;
        return false;
    }
    // Wait and Kill act only through this pidfd, so Start fails without it.
    m_nPidFd = static_cast<int>(syscall(SYS_pidfd_open, m_nPid, 0));
    return m_nPidFd >= 0;
}

std::optional<std::string> CChildProcess::ReadLine(int nTimeoutMs) {
    for (;;) {
        // Lines already buffered come out before any poll. For example, with "ab\ncd" buffered
        // this returns "ab" and keeps "cd".
        if (const size_t nEol = m_strBuffered.find('\n'); nEol != std::string::npos) {
            std::string strLine = m_strBuffered.substr(0, nEol);
            m_strBuffered.erase(0, nEol + 1);
            return strLine;
        }
        pollfd pfd{m_nStdout, POLLIN, 0};
        const int nReady = poll(&pfd, 1, nTimeoutMs);
        // An interrupted poll starts again with the full time limit.
        if (nReady < 0 && errno == EINTR) continue;
        if (nReady <= 0) return std::nullopt;
        char buf[512];
        const ssize_t n = read(m_nStdout, buf, sizeof buf);
        // A read of 0 means the child closed its output. Bytes after the last newline stay in the
        // buffer and are not returned.
        if (n <= 0) return std::nullopt;
        m_strBuffered.append(buf, static_cast<size_t>(n));
    }
}

void CChildProcess::CloseStdin() {
    // Closing the write end gives the child end of input.
    if (m_nStdin >= 0) close(m_nStdin);
    m_nStdin = -1;
}

void CChildProcess::Kill() {
    // Signalling through the pidfd cannot reach another process that reuses the pid after this
    // child has been reaped.
    if (m_nPidFd >= 0 && !m_nStatus) syscall(SYS_pidfd_send_signal, m_nPidFd, SIGKILL, nullptr, 0);
}

std::optional<int> CChildProcess::Wait(int nTimeoutMs) {
    // The stored status is returned on every later call; nullopt is returned for a child that was
    // never started.
    if (m_nStatus || m_nPid <= 0) return m_nStatus;
    pollfd pfd{m_nPidFd, POLLIN, 0};
    int nReady;
    do {
        nReady = poll(&pfd, 1, nTimeoutMs);
    } while (nReady < 0 && errno == EINTR);
    // On time-out the child stays unreaped, so Wait can be called again.
    if (nReady <= 0) return std::nullopt;
    int nStatus = 0;
    if (waitpid(m_nPid, &nStatus, 0) != m_nPid) return std::nullopt;
    m_nStatus = nStatus;
    return m_nStatus;
}
