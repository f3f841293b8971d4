#pragma once
// A child process for tests: started with its standard input and output on
// pipes, read line by line with a time limit, waited for with a time limit,
// killed when the test is done with it.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

class CChildProcess {
public:
    CChildProcess() = default;
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // Starts argv[0] with the arguments; the environment is inherited.
    bool Start(const std::vector<std::string>& vecArgs);
    // The next line of its output, without the newline; nullopt on time-out
    // or end of output.
    std::optional<std::string> ReadLine(int nTimeoutMs = 10000);
    void CloseStdin();
    void Kill();
    // The wait status once the child has ended; nullopt on time-out.
    std::optional<int> Wait(int nTimeoutMs = 10000);
    pid_t GetPid() const { return m_nPid; }

private:
    pid_t m_nPid = -1;
    int m_nPidFd = -1;
    int m_nStdin = -1;
    int m_nStdout = -1;
    std::string m_strBuffered;
    std::optional<int> m_nStatus;
};
