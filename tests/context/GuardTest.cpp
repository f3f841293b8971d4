// The single-instance guard across real processes: each probe process holds
// a context of its own and reports what IsAlreadyRunning told it.
#include <atomic>
#include <string>

#include "context/InstallPublicPtr.h"
#include "platform/NamedEvent.h"
#include "platform/Process.h"
#include "platform/Utf8.h"
#include "tests/context/ContextFixture.h"

namespace {

// One running probe process and its answer.
class CProbeProcess {
public:
    // Starts the probe for the name and waits (bounded) for its answer.
    CProbeProcess(const std::string& strName, const std::string& strTag) {
        static std::atomic<int> s_nNext{0};
        const std::string strPrefix = "rw-guard-" + strTag + "-" + std::to_string(s_nNext++);
        const std::wstring strWide = platform::FromUtf8(strPrefix);
        if (!m_free.Create(strWide + L"-free") || !m_running.Create(strWide + L"-running") ||
            !m_end.Create(strWide + L"-end"))
            return;
        if (!m_process.Start(RW_GUARD_PROBE, {RW_GUARD_PROBE, strName, strPrefix}, "")) return;
        switch (platform::WaitForObjects({&m_free, &m_running, &m_process}, 10000)) {
            case platform::WAIT_OBJECT_0:
                m_strAnswer = "running=0";
                break;
            case platform::WAIT_OBJECT_0 + 1:
                m_strAnswer = "running=1";
                break;
            default:
                break;
        }
    }
    ~CProbeProcess() { End(); }

    // "running=0", "running=1", or empty when the probe said nothing in time.
    const std::string& Answer() const { return m_strAnswer; }

    // Normal end: the end event lets the probe release the name and exit.
    void End() {
        if (!m_process.IsValid()) return;
        m_end.Set();
        if (!m_process.Wait(10000)) m_process.Terminate(1);
        m_process.Wait(10000);
        m_process.Close();
    }
    void Kill() {
        if (m_process.IsValid()) m_process.Terminate(9);
        End();
    }

private:
    platform::CNamedEvent m_free, m_running, m_end;
    platform::CProcess m_process;
    std::string m_strAnswer;
};

class GuardTest : public CContextFixture {
protected:
    void SetUp() override {
        CContextFixture::SetUp();
        // Names of this test alone: on Windows every test program shares
        // one namespace.
        m_strTag = m_strRoot.substr(m_strRoot.find_last_of("/\\") + 1);
        m_strName = "PullwayApp-" + m_strTag;
        m_strWide = platform::FromUtf8(m_strName);
    }
    std::string m_strTag, m_strName;
    std::wstring m_strWide;
};

}  // namespace

TEST_F(GuardTest, SecondProcessSeesTheFirst) {
    CProbeProcess first(m_strName, m_strTag);
    EXPECT_EQ(first.Answer(), "running=0");
    CProbeProcess second(m_strName, m_strTag);
    EXPECT_EQ(second.Answer(), "running=1");
    // Another name is not guarded by the first one.
    CProbeProcess other("OtherApp-" + m_strTag, m_strTag);
    EXPECT_EQ(other.Answer(), "running=0");
    // The second process ending does not release the first one's name.
    second.End();
    CProbeProcess third(m_strName, m_strTag);
    EXPECT_EQ(third.Answer(), "running=1");
}

TEST_F(GuardTest, NameIsFreeAfterTheHolderEnds) {
    {
        CProbeProcess first(m_strName, m_strTag);
        ASSERT_EQ(first.Answer(), "running=0");
        first.End();
    }
    CProbeProcess next(m_strName, m_strTag);
    EXPECT_EQ(next.Answer(), "running=0");
}

TEST_F(GuardTest, NameIsFreeAfterTheHolderIsKilled) {
    {
        CProbeProcess first(m_strName, m_strTag);
        ASSERT_EQ(first.Answer(), "running=0");
        first.Kill();
    }
    CProbeProcess next(m_strName, m_strTag);
    EXPECT_EQ(next.Answer(), "running=0");
    CProbeProcess after(m_strName, m_strTag);
    EXPECT_EQ(after.Answer(), "running=1");
}

TEST_F(GuardTest, ContextReleasesTheNameWhenDestroyed) {
    {
        CInstallPublicPtr holder;
        EXPECT_FALSE(holder.IsAlreadyRunning(m_strWide));
        EXPECT_FALSE(holder.IsAlreadyRunning(m_strWide));
        CProbeProcess probe(m_strName, m_strTag);
        EXPECT_EQ(probe.Answer(), "running=1");
        CInstallPublicPtr second;
        EXPECT_TRUE(second.IsAlreadyRunning(m_strWide));
        EXPECT_TRUE(second.IsAlreadyRunning(m_strWide));
    }
    CProbeProcess probe(m_strName, m_strTag);
    EXPECT_EQ(probe.Answer(), "running=0");
}
