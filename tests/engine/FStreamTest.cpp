// The merge step without a network (what it refuses) and the head reader; the
// merges of real downloads are checked in DownloadFileTest.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "engine/FStream.h"
#include "platform/Utf8.h"
#include "tests/engine/EngineTestEnv.h"

using namespace enginetest;

namespace {

class FStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = Machine().strRoot + "/merge-" + UniqueName();
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string Host(const std::string& name) const { return m_dir + "/" + name; }
    std::wstring Win(const std::string& name) const { return WinPath(Host(name)); }

    // Runs one merge and waits (bounded) for its completion.
    std::map<std::wstring, std::wstring> Merge(
        const std::multimap<std::wstring, std::wstring>& parts) {
        return MergeAndWait(m_stream, parts);
    }

    std::string m_dir;
    CFStream m_stream;
};

}  // namespace

TEST_F(FStreamTest, OnlyACompleteWorkingFileEverGetsTheFinalName) {
    // Part files of the old join, a working file that no job has measured,
    // and a target whose stray working file holds something: none of them
    // is complete, so nothing appears under a final name and nothing of the
    // existing files is touched.
    WriteFile(Host("old.exe_0"), "left by an older version");
    WriteFile(Host("unmeasured.exe.rwpart"), "abcd");
    WriteFile(Host("keep.exe"), "an earlier file");
    const struct {
        const char* szTarget;
        const char* szPart;
    } cases[] = {
        {"old.exe", "old.exe_0"},
        {"unmeasured.exe", "unmeasured.exe.rwpart"},
        {"keep.exe", "keep.exe.rwpart"},
    };
    for (const auto& c : cases) {
        auto result = Merge({{Win(c.szTarget), Win(c.szPart)}});
        EXPECT_TRUE(result.empty()) << c.szTarget;
        _tagFailure failure = m_stream.GetMergeFailure();
        EXPECT_EQ(failure.nKind, E_FAILURE_KIND::Host) << c.szTarget;
        EXPECT_FALSE(failure.strDetail.empty()) << c.szTarget;
    }
    EXPECT_FALSE(FileExists(Host("old.exe")));
    EXPECT_FALSE(FileExists(Host("unmeasured.exe")));
    EXPECT_EQ(ReadFile(Host("keep.exe")), "an earlier file");
    EXPECT_EQ(ReadFile(Host("old.exe_0")), "left by an older version");
}

TEST_F(FStreamTest, ReadHeadReadsTheStartOfTheCurrentContent) {
    std::string text;
    EXPECT_EQ(m_stream.ReadHead(text), 0u);
    EXPECT_FALSE(m_stream.IsOpen());
    EXPECT_FALSE(m_stream.Open(platform::ToUtf8(Win("missing.txt"))));

    WriteFile(Host("progress.txt"), "42");
    ASSERT_TRUE(m_stream.Open(platform::ToUtf8(Win("progress.txt"))));
    EXPECT_EQ(m_stream.ReadHead(text), 2u);
    EXPECT_EQ(text, "42");

    // The writer rewrites the file in place while it stays open here.
    WriteFile(Host("progress.txt"), std::string("57\0junk", 7) + std::string(300, 'x'));
    EXPECT_EQ(m_stream.ReadHead(text), 128u);
    EXPECT_EQ(text, "57");
    EXPECT_TRUE(m_stream.Close());
    EXPECT_FALSE(m_stream.Close());
    EXPECT_EQ(m_stream.ReadHead(text), 0u);
}
