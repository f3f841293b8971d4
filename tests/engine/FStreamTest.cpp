// The merge of part files into final files and the head reader.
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
        std::mutex mtx;
        std::condition_variable cv;
        bool done = false;
        std::map<std::wstring, std::wstring> result;
        m_stream.StartMerge(parts, [&](const std::map<std::wstring, std::wstring>& r) {
            std::lock_guard<std::mutex> lock(mtx);
            result = r;
            done = true;
            cv.notify_all();
        });
        std::unique_lock<std::mutex> lock(mtx);
        EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return done; }));
        return result;
    }

    std::string m_dir;
    CFStream m_stream;
};

}  // namespace

TEST_F(FStreamTest, OnePartIsRenamedThreePartsAreJoinedInOrder) {
    WriteFile(Host("one.exe"), "an older file that must be replaced");
    WriteFile(Host("one.exe_0"), "single");
    std::string a(3 << 20, 'a'), b(3 << 20, 'b'), c = "tail";
    WriteFile(Host("three.exe_0"), a);
    WriteFile(Host("three.exe_1"), b);
    WriteFile(Host("three.exe_2"), c);

    std::multimap<std::wstring, std::wstring> parts;
    parts.emplace(Win("three.exe"), Win("three.exe_0"));
    parts.emplace(Win("one.exe"), Win("one.exe_0"));
    parts.emplace(Win("three.exe"), Win("three.exe_1"));
    parts.emplace(Win("three.exe"), Win("three.exe_2"));
    auto result = Merge(parts);

    EXPECT_EQ(result,
              (std::map<std::wstring, std::wstring>{{Win("one.exe"), Win("one.exe_0")},
                                                    {Win("three.exe"), Win("three.exe_2")}}));
    EXPECT_EQ(ReadFile(Host("one.exe")), "single");
    EXPECT_EQ(Sha256OfFile(Host("three.exe")), Sha256(a + b + c));
    for (const char* gone : {"one.exe_0", "three.exe_0", "three.exe_1", "three.exe_2"})
        EXPECT_FALSE(FileExists(Host(gone))) << gone;
}

TEST_F(FStreamTest, AMergeThatEndsEarlyHandsOnOnlyCompletedFiles) {
    // Targets are merged in path order: a.exe completes, b.exe lacks its
    // middle part, c.exe is never reached.
    WriteFile(Host("a.exe_0"), "aaaa");
    WriteFile(Host("b.exe_0"), "bbbb");
    WriteFile(Host("b.exe_2"), "BBBB");
    WriteFile(Host("c.exe_0"), "cccc");
    std::multimap<std::wstring, std::wstring> parts{{Win("a.exe"), Win("a.exe_0")},
                                                    {Win("b.exe"), Win("b.exe_0")},
                                                    {Win("b.exe"), Win("b.exe_1")},
                                                    {Win("b.exe"), Win("b.exe_2")},
                                                    {Win("c.exe"), Win("c.exe_0")}};
    auto result = Merge(parts);
    EXPECT_EQ(result, (std::map<std::wstring, std::wstring>{{Win("a.exe"), Win("a.exe_0")}}));
    EXPECT_EQ(ReadFile(Host("a.exe")), "aaaa");
    EXPECT_FALSE(FileExists(Host("b.exe"))) << "a half-written file is removed";
    EXPECT_TRUE(FileExists(Host("b.exe_2")));
    EXPECT_TRUE(FileExists(Host("c.exe_0")));
    EXPECT_FALSE(FileExists(Host("c.exe")));

    // A second merge on the same object works after the first.
    WriteFile(Host("d.exe_0"), "dd");
    EXPECT_EQ(Merge({{Win("d.exe"), Win("d.exe_0")}}).size(), 1u);
    EXPECT_EQ(ReadFile(Host("d.exe")), "dd");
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
