// The program log: lines from many threads stay whole, carry time, thread
// and area, the file follows the temporary folder and never grows past the
// rotation size.
#include <gtest/gtest.h>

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

// Each test aims TMPDIR (TMP on Windows) at a "tmp" folder inside the fixture's own root, so the
// test can read the log file and the file is removed with the root.
class LogTest : public CMachineFixture {
protected:
    void SetUp() override {
        CMachineFixture::SetUp();
        m_strTmp = m_strRoot + "/tmp";
        std::filesystem::create_directories(m_strTmp);
        // This must follow the base SetUp, which creates m_strRoot. The base TearDown puts the
        // earlier temporary folder back.
        PointTempFolderAt(m_strTmp);
    }
    // Splits on '\n' only. A message whose embedded newline reached the file unchanged would give
    // two entries here and fail the pattern below.
    std::vector<std::string> Lines(const std::string& strFile) {
        std::istringstream in(ReadFile(strFile));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // The error_code overload does not throw for a missing file. It returns the library's error
    // value instead, and that fails the EXPECT_LE checks.
    static uint64_t SizeOf(const std::string& strFile) {
        std::error_code ec;
        return std::filesystem::file_size(strFile, ec);
    }
    std::string m_strTmp;
};

}  // namespace

TEST_F(LogTest, LinesFromManyThreadsStayWholeInTheTemporaryFolder) {
    // The log path is reported in Windows form and must lie in the folder set by SetUp.
    EXPECT_EQ(platform::GetLogPath(), platform::ToWindowsPath(m_strTmp + "/reelwright-setup.log"));
    constexpr int nThreads = 6, nLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < nThreads; ++t) {
        // Each thread writes 200 messages, each with an embedded newline and 100 copies of its own
        // letter ('a' for thread 0 up to 'f' for thread 5). A torn or interleaved write then
        // breaks either the pattern or the letter check.
        threads.emplace_back([t] {
            for (int i = 0; i < nLines; ++i)
                platform::LogF("test", "thread %d line %d\nsecond half %s", t, i,
                               std::string(100, 'a' + t).c_str());
        });
    }
    for (auto& t : threads) t.join();

    // The embedded "\n" must appear as one space. Each line must also carry a millisecond
    // timestamp, the writer's thread id in brackets and the area "test".
    const std::regex line(
        R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[(\d+)\] test: thread (\d) line (\d+) second half ([a-z])+)");
    std::set<std::string> seen, tids;
    for (const std::string& text : Lines(m_strTmp + "/reelwright-setup.log")) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(text, m, line)) << text;
        // The tail letter must fit the thread number: thread 2 must be followed by 'c'.
        EXPECT_EQ(m[4].str()[0], 'a' + std::stoi(m[2].str())) << text;
        seen.insert(m[2].str() + "/" + m[3].str());
        tids.insert(m[1].str());
    }
    // 6 × 200 = 1200 distinct thread/line pairs show that no message was lost or merged into
    // another.
    EXPECT_EQ(seen.size(), static_cast<size_t>(nThreads * nLines));
    // Six distinct bracketed ids show that the id is taken per writing thread.
    EXPECT_EQ(tids.size(), static_cast<size_t>(nThreads));
}

TEST_F(LogTest, TheFileIsRotatedBeforeItGrowsPastTheLimit) {
    const std::string strFile = m_strTmp + "/reelwright-setup.log";
    const std::string strPayload(1000, 'x');
    // The count is twice the limit in 1000-byte lines plus 100, so at least two rotations must
    // happen. For example, a limit of 100000 bytes would give 200 + 100 = 300 lines.
    const size_t nLines = 2 * platform::LOG_ROTATE_BYTES / strPayload.size() + 100;
    // Megabytes of filler on stderr would only bury the test's own output.
    WithoutStderr([&] {
        for (size_t i = 0; i < nLines; ++i) platform::WriteLog("fill", strPayload);
        platform::WriteLog("fill", "the last line");
    });
    ASSERT_TRUE(std::filesystem::exists(strFile));
    // Both the current file and the single backup stay within the limit. Rotation therefore
    // happens before a write would pass it.
    EXPECT_LE(SizeOf(strFile), platform::LOG_ROTATE_BYTES);
    ASSERT_TRUE(std::filesystem::exists(strFile + ".1"));
    EXPECT_LE(SizeOf(strFile + ".1"), platform::LOG_ROTATE_BYTES);
    std::vector<std::string> lines = Lines(strFile);
    ASSERT_FALSE(lines.empty());
    // The latest line must be in the current file, not in the backup.
    EXPECT_NE(lines.back().find("fill: the last line"), std::string::npos);
}

TEST_F(LogTest, FormatsWithTheC99Rules) {
    platform::LogF("test", "%zu|%lld|%llu|%s|%5.1f", size_t{18446744073709551615u},
                   static_cast<long long>(-9000000000), 18000000000ull, "text", 2.7);
    const std::vector<std::string> lines = Lines(m_strTmp + "/reelwright-setup.log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].ends_with("test: 18446744073709551615|-9000000000|18000000000|text|  2.7"))
        << lines[0];
}
