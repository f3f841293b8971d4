// The program log: lines from many threads stay whole, carry time, thread
// and area, the file follows the temporary folder and never grows past the
// rotation size.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/Log.h"
#include "platform/Path.h"
#include "tests/platform/MachineFixture.h"

namespace {

class LogTest : public CMachineFixture {
protected:
    void SetUp() override {
        CMachineFixture::SetUp();
        const char* szOld = std::getenv("TMPDIR");
        m_strOldTmp = szOld ? szOld : "";
        m_bHadTmp = szOld != nullptr;
        m_strTmp = m_strRoot + "/tmp";
        std::filesystem::create_directories(m_strTmp);
        ::setenv("TMPDIR", m_strTmp.c_str(), 1);
    }
    void TearDown() override {
        if (m_bHadTmp)
            ::setenv("TMPDIR", m_strOldTmp.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        CMachineFixture::TearDown();
    }
    std::vector<std::string> Lines(const std::string& strFile) {
        std::ifstream in(strFile);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    std::string m_strTmp, m_strOldTmp;
    bool m_bHadTmp = false;
};

}  // namespace

TEST_F(LogTest, LinesFromManyThreadsStayWholeInTheTemporaryFolder) {
    EXPECT_EQ(*platform::ToHostPath(platform::GetLogPath()), m_strTmp + "/reelwright-setup.log");
    constexpr int nThreads = 6, nLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < nThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < nLines; ++i)
                platform::LogF("test", "thread %d line %d\nsecond half %s", t, i,
                               std::string(100, 'a' + t).c_str());
        });
    }
    for (auto& t : threads) t.join();

    const std::regex line(
        R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[(\d+)\] test: thread (\d) line (\d+) second half ([a-z])+)");
    std::set<std::string> seen, tids;
    for (const std::string& text : Lines(m_strTmp + "/reelwright-setup.log")) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(text, m, line)) << text;
        EXPECT_EQ(m[4].str()[0], 'a' + std::stoi(m[2].str())) << text;
        seen.insert(m[2].str() + "/" + m[3].str());
        tids.insert(m[1].str());
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(nThreads * nLines));
    EXPECT_EQ(tids.size(), static_cast<size_t>(nThreads));
}

TEST_F(LogTest, TheFileIsRotatedBeforeItGrowsPastTheLimit) {
    const std::string strFile = m_strTmp + "/reelwright-setup.log";
    const std::string strPayload(1000, 'x');
    const size_t nLines = 2 * platform::LOG_ROTATE_BYTES / strPayload.size() + 100;
    // Megabytes of filler on stderr would only bury the test's own output.
    const int nStderr = ::dup(STDERR_FILENO);
    const int nNull = ::open("/dev/null", O_WRONLY);
    ::dup2(nNull, STDERR_FILENO);
    for (size_t i = 0; i < nLines; ++i) platform::WriteLog("fill", strPayload);
    platform::WriteLog("fill", "the last line");
    ::dup2(nStderr, STDERR_FILENO);
    ::close(nNull);
    ::close(nStderr);
    struct stat st {};
    ASSERT_EQ(::stat(strFile.c_str(), &st), 0);
    EXPECT_LE(static_cast<size_t>(st.st_size), platform::LOG_ROTATE_BYTES);
    ASSERT_EQ(::stat((strFile + ".1").c_str(), &st), 0);
    EXPECT_LE(static_cast<size_t>(st.st_size), platform::LOG_ROTATE_BYTES);
    std::vector<std::string> lines = Lines(strFile);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("fill: the last line"), std::string::npos);
}
