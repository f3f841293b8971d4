// The single-instance guard across real processes: each probe process holds
// a context of its own and reports what IsAlreadyRunning told it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "context/InstallPublicPtr.h"
#include "tests/context/ContextFixture.h"

extern char** environ;

namespace {

// One running probe process, its answer and the pipe that keeps it alive.
class CProbeProcess {
public:
    // Starts the probe for the name and waits (bounded) for its answer.
    explicit CProbeProcess(const std::string& strName) {
        int nIn[2], nOut[2];
        if (::pipe2(nIn, O_CLOEXEC) != 0 || ::pipe2(nOut, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, nIn[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, nOut[1], STDOUT_FILENO);
        std::string strProgram = RW_GUARD_PROBE;
        char* argv[] = {strProgram.data(), const_cast<char*>(strName.c_str()), nullptr};
        if (posix_spawn(&m_nPid, strProgram.c_str(), &actions, nullptr, argv, environ) != 0)
            m_nPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(nIn[0]);
        ::close(nOut[1]);
        m_nStdin = nIn[1];
        m_strAnswer = ReadLine(nOut[0]);
        ::close(nOut[0]);
    }
    ~CProbeProcess() { End(); }

    // "running=0", "running=1", or empty when the probe said nothing in time.
    const std::string& Answer() const { return m_strAnswer; }

    // Normal end: closing its input lets the probe release the name and exit.
    void End() {
        if (m_nStdin >= 0) ::close(m_nStdin);
        m_nStdin = -1;
        Reap();
    }
    void Kill() {
        if (m_nPid > 0) ::kill(m_nPid, SIGKILL);
        End();
    }

private:
    static std::string ReadLine(int nFd) {
        std::string strLine;
        char c;
        pollfd pfd{nFd, POLLIN, 0};
        while (::poll(&pfd, 1, 10000) == 1 && ::read(nFd, &c, 1) == 1 && c != '\n') strLine += c;
        return strLine;
    }
    void Reap() {
        if (m_nPid > 0) ::waitpid(m_nPid, nullptr, 0);
        m_nPid = -1;
    }

    pid_t m_nPid = -1;
    int m_nStdin = -1;
    std::string m_strAnswer;
};

class GuardTest : public CContextFixture {};

}  // namespace

TEST_F(GuardTest, SecondProcessSeesTheFirst) {
    CProbeProcess first("PullwayApp");
    EXPECT_EQ(first.Answer(), "running=0");
    CProbeProcess second("PullwayApp");
    EXPECT_EQ(second.Answer(), "running=1");
    // Another name is not guarded by the first one.
    CProbeProcess other("OtherApp");
    EXPECT_EQ(other.Answer(), "running=0");
    // The second process ending does not release the first one's name.
    second.End();
    CProbeProcess third("PullwayApp");
    EXPECT_EQ(third.Answer(), "running=1");
}

TEST_F(GuardTest, NameIsFreeAfterTheHolderEnds) {
    {
        CProbeProcess first("PullwayApp");
        ASSERT_EQ(first.Answer(), "running=0");
        first.End();
    }
    CProbeProcess next("PullwayApp");
    EXPECT_EQ(next.Answer(), "running=0");
}

TEST_F(GuardTest, NameIsFreeAfterTheHolderIsKilled) {
    {
        CProbeProcess first("PullwayApp");
        ASSERT_EQ(first.Answer(), "running=0");
        first.Kill();
    }
    CProbeProcess next("PullwayApp");
    EXPECT_EQ(next.Answer(), "running=0");
    CProbeProcess after("PullwayApp");
    EXPECT_EQ(after.Answer(), "running=1");
}

TEST_F(GuardTest, ContextReleasesTheNameWhenDestroyed) {
    {
        CInstallPublicPtr holder;
        EXPECT_FALSE(holder.IsAlreadyRunning(L"PullwayApp"));
        EXPECT_FALSE(holder.IsAlreadyRunning(L"PullwayApp"));
        CProbeProcess probe("PullwayApp");
        EXPECT_EQ(probe.Answer(), "running=1");
        CInstallPublicPtr second;
        EXPECT_TRUE(second.IsAlreadyRunning(L"PullwayApp"));
        EXPECT_TRUE(second.IsAlreadyRunning(L"PullwayApp"));
    }
    CProbeProcess probe("PullwayApp");
    EXPECT_EQ(probe.Answer(), "running=0");
}
