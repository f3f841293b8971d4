// Decisions of the engine that need no network: file names of URLs, the
// split rule, the download totals, the reuse test and the manifest parse.
#include <gtest/gtest.h>

#include <filesystem>

#include "context/FileUtil.h"
#include "context/InstallPublic.h"
#include "engine/DownloadFile.h"
#include "engine/DownloadPlan.h"
#include "engine/FileName.h"
#include "engine/Manifest.h"
#include "platform/Singleton.h"
#include "platform/Utf8.h"
#include "tests/engine/EngineTestEnv.h"

using namespace enginetest;

// The expected names show the rule. The query and fragment are cut off before the last slash is
// sought, so a slash inside them never picks the name, and '&' cuts as well. A name that is empty,
// only dots, or holds a backslash or a drive colon gives an empty string, while '..a' is kept.
TEST(FileNameTest, NamesOfUrlsStayInsideTheDownloadsFolder) {
    struct Case {
        const char* url;
        const char* name;
    } cases[] = {
        {"https://h/dl/CorvantaReelwrightSetup.exe", "CorvantaReelwrightSetup.exe"},
        {"https://h/dl/setup.exe?token=1/2", "setup.exe"},  // the query goes first
        {"https://h/dl/setup.exe#part/2", "setup.exe"},     // and the fragment
        {"https://h/dl/a.exe?x#y/z", "a.exe"},
        {"https://h/dl/setup.exe?x=1", "setup.exe"},
        {"https://h/dl/setup.exe&x=1?y", "setup.exe"},
        {"https://h/dl/", ""},
        {"https://h/dl/..", ""},
        {"https://h/dl/.", ""},
        {"https://h/dl/...", ""},
        {"https://h/dl/..?x", ""},
        {"https://h/dl/a\\..\\..\\evil.exe", ""},
        {"https://h/dl/C:evil.exe", ""},
        {"https://h/dl/..a", "..a"},
        {"https://h/dl/?x", ""},
    };
    // Each case goes through the narrow and the wide overload, which must agree; the URL in the
    // failure message tells the cases apart.
    for (const Case& c : cases) {
        EXPECT_EQ(FileNameOfUrl(std::string_view(c.url)), c.name) << c.url;
        EXPECT_EQ(FileNameOfUrl(platform::FromUtf8(c.url)), platform::FromUtf8(c.name)) << c.url;
    }
    // 245 characters and the working file's ".rwrec.tmp" still fit 255.
    std::string longName(246, 'a');
    EXPECT_EQ(FileNameOfUrl(std::string_view("https://h/" + longName)), "");
    EXPECT_EQ(FileNameOfUrl(std::string_view("https://h/" + longName.substr(1))),
              longName.substr(1));

    // FileNameOfPath keeps what follows the last backslash or slash and, like the URL form, drops
    // a '?' part.
    EXPECT_EQ(FileNameOfPath(L"C:\\Users\\a\\Downloads\\setup.exe"), L"setup.exe");
    EXPECT_EQ(FileNameOfPath(L"C:\\Users\\a\\Downloads\\setup.exe?x"), L"setup.exe");
    EXPECT_EQ(FileNameOfPath(L"C:\\dir/file.bin"), L"file.bin");
}

// PlanRanges returns the block size and fills offset and length pairs. Up to 419430400 bytes the
// file stays one range. Above that, with two or more processors, the block is the size divided by
// the processor count, rounded down, and the remainder becomes one short range: 1073741825 on 3
// gives 357913941, three blocks end at 1073741823 and 2 bytes follow. One or zero processors keep
// one range, and size 0 gives none.
TEST(SplitRuleTest, RangesByProcessorCount) {
    struct Case {
        uint32_t size;
        uint32_t processors;
        uint32_t block;
        std::vector<_tagByteRange> ranges;
    } cases[] = {
        {419430400u, 4, 419430400u, {{0, 419430400u}}},
        {419430401u,
         4,
         104857600u,
         {{0, 104857600u},
          {104857600u, 104857600u},
          {209715200u, 104857600u},
          {314572800u, 104857600u},
          {419430400u, 1}}},
        {419430401u, 1, 419430401u, {{0, 419430401u}}},
        {1073741824u, 1, 1073741824u, {{0, 1073741824u}}},
        {1073741824u, 2, 536870912u, {{0, 536870912u}, {536870912u, 536870912u}}},
        {1073741825u,
         3,
         357913941u,
         {{0, 357913941u}, {357913941u, 357913941u}, {715827882u, 357913941u}, {1073741823u, 2}}},
        {4294967295u,
         2,
         2147483647u,
         {{0, 2147483647u}, {2147483647u, 2147483647u}, {4294967294u, 1}}},
        {1, 8, 1, {{0, 1}}},
        {419430401u, 0, 419430401u, {{0, 419430401u}}},
        {0, 4, 0, {}},
    };
    for (const Case& c : cases) {
        // A fresh vector per case, so nothing from an earlier case can match; the 4294967295 case
        // ends its last range exactly at the 32-bit maximum.
        std::vector<_tagByteRange> ranges;
        EXPECT_EQ(PlanRanges(c.size, c.processors, ranges), c.block)
            << c.size << " on " << c.processors;
        EXPECT_EQ(ranges, c.ranges) << c.size << " on " << c.processors;
    }
}

TEST(SplitRuleTest, CreateRangeJobsNamesPartsAndCountsTheFile) {
    // The byte total and the file count are globals that CreateRangeJobs adds to, so they are
    // zeroed for the sums below to be exact.
    g_nTotalDownloadBytes = 0;
    g_nDownloadFileCount = 0;

    std::vector<std::shared_ptr<CDownloadFile>> jobs;
    // An empty name or a length of 0 is refused before any job or count is added.
    EXPECT_FALSE(CreateRangeJobs("https://h/x", L"", 100, jobs));
    EXPECT_FALSE(CreateRangeJobs("https://h/x", L"zero.exe", 0, jobs));
    EXPECT_TRUE(jobs.empty());
    EXPECT_EQ(g_nDownloadFileCount, 0);

    ASSERT_TRUE(CreateRangeJobs("https://h/small.exe", L"small.exe", 1000, jobs));
    ASSERT_TRUE(CreateRangeJobs("https://h/other.exe", L"other.exe", 24, jobs));
    ASSERT_EQ(jobs.size(), 2u);
    std::wstring downloads = CSingleton<CInstallPublic>::GetInstance()->GetDownloadsDir();
    EXPECT_EQ(jobs[0]->GetTargetPath(), downloads + L"small.exe");
    EXPECT_EQ(jobs[0]->GetPartPath(), downloads + L"small.exe.rwpart") << "one working file";
    EXPECT_EQ(jobs[0]->GetLength(), 1000u);
    EXPECT_EQ(jobs[0]->GetState(), JobState::New);
    // 1000 + 24 = 1024 bytes; with two files counted the weight is 0.5.
    EXPECT_EQ(g_nTotalDownloadBytes, 1024u);
    EXPECT_EQ(g_nDownloadFileCount, 2);
    EXPECT_FLOAT_EQ(g_fDownloadFileWeight, 0.5f);
}

// Reuse needs both the size and the write time to equal the server's; one byte or one second off,
// a time of 0, a folder and a missing path all fail.
TEST(ReuseTest, OnlyAFileWithTheServersSizeAndTime) {
    std::string host = Machine().strDownloads + "/reuse.exe";
    WriteFile(host, std::string(100, 'x'));
    std::wstring path = WinPath(host);
    // ASSERT, as the reuse checks on this file rely on this write time.
    ASSERT_TRUE(CFileUtil::SetFileWriteTime(path, 1700000000));
    EXPECT_TRUE(IsDownloadReusable(path, 100, 1700000000));
    EXPECT_FALSE(IsDownloadReusable(path, 99, 1700000000));
    EXPECT_FALSE(IsDownloadReusable(path, 100, 1700000001));
    EXPECT_FALSE(IsDownloadReusable(path, 100, 0));
    EXPECT_FALSE(IsDownloadReusable(WinPath(Machine().strDownloads), 0, 0)) << "a folder";
    EXPECT_FALSE(IsDownloadReusable(path + L"-missing", 100, 1700000000));
}

class ManifestParseTest : public ::testing::Test {
protected:
    // Writes the text to a temporary INI named by UniqueName, parses one section into table and
    // returns its URL; the parse must report success even for empty text or a missing section.
    std::string Parse(const std::string& text, const std::wstring& section, ManifestTable& table) {
        std::string host = Machine().strTemp + "/manifest-" + UniqueName() + ".ini";
        WriteFile(host, text);
        std::string url;
        EXPECT_TRUE(ParseManifestSection(platform::ToUtf8(WinPath(host)), url, table, section));
        std::filesystem::remove(host);
        return url;
    }
};

// The results show that the section name matches regardless of case but only whole, so 'free'
// never takes 'free-x86', and that keys are case-sensitive. FrameworkUrl and
// CheckUpdateDownLoadUrl URLs enter the table with 0, a repeated one only once. Lines without a
// key or '=' and other keys are skipped, and the last DownLoadUrl wins.
TEST_F(ManifestParseTest, SectionsKeysAndDuplicates) {
    const std::string text =
        "[free-x86]\r\n"
        "DownLoadUrl=https://h/manual-x86\r\n"
        "CheckUpdateDownLoadUrl=https://h/x86/Setup_x86.exe\r\n"
        "[FREE]\r\n"
        "DownLoadUrl=https://h/manual-first\r\n"
        "FrameworkUrl=https://h/ndp462-web.exe\r\n"
        "CheckUpdateDownLoadUrl=https://h/ndp462-web.exe\r\n"
        "CheckUpdateDownLoadUrl=https://h/CorvantaReelwrightSetup.exe\r\n"
        "=https://h/no-key.exe\r\n"
        "no equals sign\r\n"
        "downloadurl=https://h/wrong-case\r\n"
        "frameworkurl=https://h/wrong-case.exe\r\n"
        "Other=https://h/other.exe\r\n"
        "DownLoadUrl=https://h/manual-second\r\n";
    ManifestTable table;
    EXPECT_EQ(Parse(text, L"free", table), "https://h/manual-second");
    EXPECT_EQ(table, (ManifestTable{{"https://h/CorvantaReelwrightSetup.exe", 0},
                                    {"https://h/ndp462-web.exe", 0}}));

    ManifestTable x86;
    EXPECT_EQ(Parse(text, L"free-x86", x86), "https://h/manual-x86");
    EXPECT_EQ(x86, (ManifestTable{{"https://h/x86/Setup_x86.exe", 0}}));

    ManifestTable none;
    EXPECT_EQ(Parse(text, L"missing", none), "");
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(Parse("", L"free", none), "");
    EXPECT_TRUE(none.empty());
}

TEST_F(ManifestParseTest, OnlyWholeEntriesOfTheSectionBufferCount) {
    // 4,096 characters hold the entries up to the filler, then the buffer is
    // full: the entry it would cut and everything after it are not read.
    std::string text = "[free]\nFrameworkUrl=https://h/first.exe\n";
    size_t used = 1 + std::string("FrameworkUrl=https://h/first.exe").size() + 1;
    std::string filler = "Pad=" + std::string(4096 - used - 1 - 4 - 10, 'p');
    text += filler + "\n";
    text += "CheckUpdateDownLoadUrl=https://h/cut-in-the-middle.exe\n";
    for (int i = 0; i < 2000; ++i)
        text += "Filler" + std::to_string(i) + "=" + std::string(100, 'f') + "\n";
    // This DownLoadUrl lies beyond more than 200,000 characters of filler, so the URL stays empty.
    text += "DownLoadUrl=https://h/far-away\n";
    ManifestTable table;
    EXPECT_EQ(Parse(text, L"free", table), "");
    EXPECT_EQ(table, (ManifestTable{{"https://h/first.exe", 0}}));
}
