// Downloads against hosts that lie, files that change, connections that are
// cut or silent, a program killed mid-way and disks that fail: whatever
// happens, the final name holds the exact file or nothing.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/mount.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "context/FileUtil.h"
#include "engine/DownloadFile.h"
#include "engine/DownloadPlan.h"
#include "engine/FStream.h"
#include "engine/Manifest.h"
#include "engine/MsgManager.h"
#include "engine/PartialFile.h"
#include "engine/RemoteFile.h"
#include "engine/TransferSettings.h"
#include "platform/Process.h"
#include "platform/Utf8.h"
#include "tests/engine/EngineTestEnv.h"
#include "tests/support/Wait.h"

using namespace enginetest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using JobList = std::vector<std::shared_ptr<CDownloadFile>>;

// Runs a batch of jobs to its end: every job finished and the merge done, or
// one job gave up.
struct _tagOutcome {
    bool bFinished = false;      // every job finished
    bool bMerged = false;        // the merge completed the file
    std::vector<int> vecErrors;  // codes of the jobs that gave up
    _tagFailure failure;         // of the first job that gave up, or of the merge
};

class DownloadFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Host().bUp) GTEST_SKIP() << "content host fixture is not running";
        UseShortLimits();
        TrustTestCa(true);
        m_name = UniqueName();
    }

    std::string Source(const std::string& file, size_t nSize, const std::string& dir = "") {
        std::string rel = (dir.empty() ? "" : dir + "/") + m_name + "/" + file;
        m_sources[file] = WriteDocFile(rel, nSize);
        return "/" + rel;
    }

    std::string Target(const std::string& file, const std::string& folder = "") const {
        return (folder.empty() ? Machine().strDownloads : folder) + "/" + file;
    }

    JobList Jobs(const std::string& url, const std::string& target, uint32_t nSize,
                 uint32_t nParts) {
        JobList jobs;
        uint32_t nBlock = nSize / nParts;
        for (uint32_t i = 0; i < nParts; ++i) {
            uint32_t nStart = i * nBlock;
            uint32_t nLength = i + 1 == nParts ? nSize - nStart : nBlock;
            auto job = std::make_shared<CDownloadFile>(url, WinPath(target));
            job->Init(nStart, nLength, nBlock);
            jobs.push_back(job);
        }
        return jobs;
    }

    _tagOutcome Run(const JobList& jobs, std::chrono::seconds limit = 60s) {
        std::mutex mtx;
        std::condition_variable cv;
        size_t nFinished = 0;
        _tagOutcome outcome;
        for (const auto& job : jobs) {
            std::weak_ptr<CDownloadFile> weak = job;
            job->SetCallbacks(
                {},
                [&](const std::wstring&) {
                    std::lock_guard<std::mutex> lock(mtx);
                    ++nFinished;
                    cv.notify_all();
                },
                [&, weak](const int& code) {
                    std::lock_guard<std::mutex> lock(mtx);
                    if (outcome.vecErrors.empty()) outcome.failure = weak.lock()->GetLastFailure();
                    outcome.vecErrors.push_back(code);
                    cv.notify_all();
                });
        }
        for (const auto& job : jobs) job->Start();
        {
            std::unique_lock<std::mutex> lock(mtx);
            EXPECT_TRUE(cv.wait_for(lock, limit, [&] {
                return nFinished == jobs.size() || !outcome.vecErrors.empty();
            }));
            outcome.bFinished = nFinished == jobs.size();
        }
        for (const auto& job : jobs) job->Stop();
        if (!outcome.bFinished) return outcome;
        std::multimap<std::wstring, std::wstring> parts;
        for (const auto& job : jobs) parts.emplace(job->GetTargetPath(), job->GetPartPath());
        CFStream stream;
        const std::map<std::wstring, std::wstring> result = MergeAndWait(stream, parts);
        outcome.bMerged = result.size() == 1;
        if (!outcome.bMerged) outcome.failure = stream.GetMergeFailure();
        return outcome;
    }

    // Nothing of the download is left beside the folder's other files.
    void ExpectNothingLeft(const std::string& target) {
        EXPECT_FALSE(FileExists(target)) << target;
        EXPECT_FALSE(FileExists(target + ".rwpart")) << target;
        EXPECT_FALSE(FileExists(target + ".rwrec")) << target;
    }

    std::string m_name;
    std::map<std::string, std::string> m_sources;
};

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

TEST_F(DownloadFaultTest, AHeaderThatUnderstatesTheSizeFailsWithNoFinalFile) {
    // The host's file grew after it was measured: the header request tells
    // 1000 bytes fewer than the ranges then come from.
    const struct {
        const char* file;
        uint32_t nSize;
        uint32_t nParts;
    } cases[] = {{"Grown.exe", 1 << 20, 1}, {"GrownSplit.exe", 3 << 20, 3}};
    for (const auto& c : cases) {
        std::string path = Source(c.file, c.nSize);
        const uint32_t nMeasured = c.nSize - 1000;
        ASSERT_TRUE(ScriptFault(R"({"path": ")" + path + R"(", "head": [{"body": ")" +
                                std::string(nMeasured, 'x') + R"("}]})"));
        _tagOutcome outcome =
            Run(Jobs(Host().strFaultUrl + path, Target(c.file), nMeasured, c.nParts));
        EXPECT_FALSE(outcome.bMerged) << c.file;
        ASSERT_FALSE(outcome.vecErrors.empty()) << c.file;
        EXPECT_EQ(outcome.failure.nKind, E_FAILURE_KIND::Host) << c.file;
        EXPECT_NE(outcome.failure.strDetail.find("changed"), std::string::npos)
            << outcome.failure.strDetail;
        ExpectNothingLeft(Target(c.file));
    }
}

TEST_F(DownloadFaultTest, AFileReplacedBetweenTwoRangesEndsAsOneVersionOrFails) {
    // The first range is served at once; the second stalls until the test
    // has replaced the file on the host, then the connection is cut.
    const uint32_t nSize = 2 << 20;
    std::string path = Source("Replaced.exe", nSize);
    const std::string strOld = ReadFile(m_sources["Replaced.exe"]);
    ASSERT_TRUE(ScriptFault(R"({"path": ")" + path + R"(", "get": [{}, {"stall_after": 300000,
        "stall_seconds": 3}, {}]})"));
    JobList jobs = Jobs(Host().strFaultUrl + path, Target("Replaced.exe"), nSize, 2);
    // Start the first range alone so the scripted steps meet the jobs in order.
    std::thread replace([&] {
        ASSERT_TRUE(rwtest::WaitUntil([&] { return Count(FaultLog(path), "\"GET\"") >= 2; }, 20s));
        std::string strNew = strOld;
        for (size_t i = 0; i < strNew.size(); i += 4096) strNew[i] ^= 0x5a;
        WriteFile(m_sources["Replaced.exe"], strNew);
        // Another second, so Last-Modified tells the versions apart.
        auto later = fs::last_write_time(m_sources["Replaced.exe"]) + 5s;
        fs::last_write_time(m_sources["Replaced.exe"], later);
    });
    _tagOutcome outcome = Run(jobs);
    replace.join();
    const std::string strNew = ReadFile(m_sources["Replaced.exe"]);
    if (outcome.bMerged) {
        const std::string strGot = ReadFile(Target("Replaced.exe"));
        EXPECT_TRUE(strGot == strNew || strGot == strOld) << "never a mixed file";
        EXPECT_EQ(strGot, strNew) << "the restart fetches the new version whole";
    } else {
        EXPECT_EQ(outcome.failure.nKind, E_FAILURE_KIND::Host);
        ExpectNothingLeft(Target("Replaced.exe"));
    }
}

TEST_F(DownloadFaultTest, AJobCutThreeTimesAfterProgressStillCompletes) {
    std::string path = Source("Cut.exe", 1 << 20);
    ASSERT_TRUE(ScriptFault(R"({"path": ")" + path + R"(", "get": [{"drop_after": 200000},
        {"drop_after": 200000}, {"drop_after": 200000}, {"drop_after": 200000}, {}]})"));
    JobList jobs = Jobs(Host().strFaultUrl + path, Target("Cut.exe"), 1 << 20, 1);
    _tagOutcome outcome = Run(jobs);
    EXPECT_TRUE(outcome.vecErrors.empty());
    ASSERT_TRUE(outcome.bMerged);
    EXPECT_EQ(jobs[0]->GetFailureCount(), 4) << "each cut is counted, none is the third in a row";
    EXPECT_EQ(Sha256OfFile(Target("Cut.exe")), Sha256OfFile(m_sources["Cut.exe"]));
}

TEST_F(DownloadFaultTest, ASilentServerEndsEachAttemptAtTheLowSpeedLimit) {
    // The product's limit is 30 s; the test shortens it to 2 s and keeps
    // the whole-transfer limit far away, so only the low-speed limit can end
    // the attempts.
    _tagTransferLimits limits = GetTransferLimits();
    limits.nRangeTimeoutMs = 120000;
    limits.nLowSpeedTimeS = 2;
    SetTransferLimits(limits);
    std::string path = Source("Silent.exe", 100000);
    ASSERT_TRUE(ScriptFault(R"({"path": ")" + path +
                            R"(", "get": [{"stall_after": 0, "stall_seconds": 60}]})"));
    auto before = std::chrono::steady_clock::now();
    _tagOutcome outcome = Run(Jobs(Host().strFaultUrl + path, Target("Silent.exe"), 100000, 1));
    auto elapsed = std::chrono::steady_clock::now() - before;
    EXPECT_EQ(outcome.vecErrors, std::vector<int>{platform::TRANSFER_OPERATION_TIMEDOUT});
    EXPECT_EQ(outcome.failure.nKind, E_FAILURE_KIND::Network);
    // Three attempts of about 2 s each, not three transfer limits.
    EXPECT_LT(elapsed, 20s);
    EXPECT_FALSE(FileExists(Target("Silent.exe")));
}

namespace {

// rw_fetch as a child with the test's profile and temporary folder.
std::unique_ptr<platform::CProcess> StartFetch(const std::string& url) {
    auto process = std::make_unique<platform::CProcess>();
    const std::string strProfile = platform::ToUtf8(WinPath(Machine().strHome));
    if (!process->Start(RW_FETCH, {RW_FETCH, url, Host().strCa, strProfile}, "")) return nullptr;
    return process;
}

// The child's exit code (bounded wait; -1 when it did not end).
int WaitExit(platform::CProcess& process) {
    uint32_t nCode = 0;
    if (!process.Wait(120000) || !process.GetExitCode(nCode)) return -1;
    return static_cast<int>(nCode);
}

// Bytes the content host sent for a path, from its access log (one line a
// request: ... "GET <path> HTTP/1.1" <status> <bytes> "<range>").
long long BytesSent(const std::string& strLog, const std::string& path) {
    std::istringstream in(strLog);
    long long nBytes = 0;
    for (std::string line; std::getline(in, line);) {
        size_t at = line.find("\"GET " + path + " ");
        if (at == std::string::npos) continue;
        size_t end = line.find('"', at + 1);
        int nStatus = 0;
        long long n = 0;
        if (std::sscanf(line.c_str() + end + 1, " %d %lld", &nStatus, &n) == 2) nBytes += n;
    }
    return nBytes;
}

}  // namespace

TEST_F(DownloadFaultTest, KilledDuringTheDownloadOrTheFinishTheRerunResumes) {
    const std::string strAccess = Host().strAccessLog;
    // /slow/ is served at 1 MiB/s: the kill lands mid-transfer, or while the
    // file is finished.
    const struct {
        const char* file;
        size_t nSize;
        bool bAtTheEnd;  // kill once every byte is stored
    } cases[] = {{"Killed.bin", 9 << 20, false}, {"KilledAtEnd.bin", 3 << 20, true}};
    for (const auto& c : cases) {
        std::string path = Source(c.file, c.nSize, "slow");
        const std::string target = Target(c.file);
        const std::string record = target + ".rwrec";
        const size_t nLogBefore = ReadFile(strAccess).size();
        std::unique_ptr<platform::CProcess> fetch = StartFetch(Host().strUrl + path);
        ASSERT_TRUE(fetch) << c.file;
        // Wait until the record holds progress (every 4 MiB), or all of it.
        ASSERT_TRUE(rwtest::WaitUntil(
            [&] {
                std::string text = ReadFile(record);
                if (!c.bAtTheEnd)
                    return text.find("range 0 ") != std::string::npos &&
                           text.find(" 0\n") == std::string::npos;
                return text.find(" " + std::to_string(c.nSize) + " " + std::to_string(c.nSize) +
                                 "\n") != std::string::npos ||
                       FileExists(target);
            },
            30s))
            << c.file;
        // A sudden death: SIGKILL on Linux, TerminateProcess on Windows.
        fetch->Terminate(137);
        WaitExit(*fetch);
        // Only a complete file is ever under the final name.
        if (FileExists(target)) {
            EXPECT_EQ(Sha256OfFile(target), Sha256OfFile(m_sources[c.file])) << c.file;
        }
        // nginx logs the cut request once it notices the closed connection,
        // which can take a while on a busy machine; the rerun's bytes are
        // counted only behind that line.
        ASSERT_TRUE(rwtest::WaitUntil(
            [&] { return BytesSent(ReadFile(strAccess).substr(nLogBefore), path) > 0; }, 60s))
            << c.file << ": the first run's request is logged";
        const size_t nLogMiddle = ReadFile(strAccess).size();

        fetch = StartFetch(Host().strUrl + path);
        ASSERT_TRUE(fetch) << c.file;
        ASSERT_EQ(WaitExit(*fetch), 0) << c.file;
        EXPECT_EQ(Sha256OfFile(target), Sha256OfFile(m_sources[c.file])) << c.file;
        EXPECT_FALSE(FileExists(target + ".rwpart"));
        EXPECT_FALSE(FileExists(record));
        // A rerun that resumes in the middle fetches the rest with a range
        // request; wait for its log line (written as the request ends).
        ASSERT_TRUE(rwtest::WaitUntil(
            [&] {
                return c.bAtTheEnd || BytesSent(ReadFile(strAccess).substr(nLogMiddle), path) > 0;
            },
            60s))
            << c.file << ": the rerun's request is logged";
        const std::string strLog = ReadFile(strAccess);
        long long nFirstRun = BytesSent(strLog.substr(nLogBefore, nLogMiddle - nLogBefore), path);
        long long nRerun = BytesSent(strLog.substr(nLogMiddle), path);
        EXPECT_GT(nFirstRun, 0) << c.file;
        EXPECT_LT(nRerun, static_cast<long long>(c.nSize))
            << c.file << ": the rerun resumes instead of starting over";
    }
}

// The record counts in 64 bits: a file beyond 4 GiB resumes at the count its
// record holds, and a record in the form earlier runs wrote is read. The
// host's file and the working file are sparse, so nothing of the 4 GiB
// reaches the disk.
TEST_F(DownloadFaultTest, ARecordBeyondFourGiBResumesAtItsFullCount) {
    const uint64_t nSize = (4ull << 30) + (1u << 20);
    const std::string rel = m_name + "/Huge.bin";
    const std::string source = Host().strDocRoot + "/" + rel;
    fs::create_directories(fs::path(source).parent_path());
    std::ofstream(source).close();
    fs::resize_file(source, nSize);
    const std::string url = Host().strUrl + "/" + rel;
    const _tagRemoteInfo remote = QueryRemoteInfo(url);
    ASSERT_EQ(remote.nSize, nSize);
    EXPECT_EQ(QueryRemoteFile(url), 0u) << "too large for the range jobs";

    const std::string target = Target("Huge.bin");
    const std::string record = target + ".rwrec";
    const uint64_t nDone = (4ull << 30) + 4096;
    WriteFile(record, "reelwright-download-record 1\nurl " + url + "\nsize " +
                          std::to_string(nSize) + "\nvalidator " + remote.strValidator +
                          "\nrange 0 " + std::to_string(nSize) + " " + std::to_string(nDone) +
                          "\n");
    std::ofstream(target + ".rwpart").close();
    fs::resize_file(target + ".rwpart", nSize);
    for (uint64_t nExpected : {nDone, nDone + 100}) {
        // A new instance reads the record, as a later run does.
        std::shared_ptr<CPartialFile> file = CPartialFile::ForTarget(WinPath(target));
        uint64_t nStored = 0;
        uint32_t nGeneration = 0;
        _tagFailure failure;
        ASSERT_EQ(file->Prepare(url, 0, nSize, nStored, nGeneration, failure),
                  CPartialFile::E_PREPARE::Ready)
            << failure.strDetail;
        EXPECT_EQ(file->GetSize(), nSize);
        EXPECT_EQ(nStored, nExpected);
        if (nExpected == nDone) {
            file->Stored(nGeneration, 0, nDone + 100, true);
            EXPECT_NE(ReadFile(record).find("range 0 " + std::to_string(nSize) + " " +
                                            std::to_string(nDone + 100) + "\n"),
                      std::string::npos)
                << ReadFile(record);
        } else {
            file->Discard();
        }
    }
    EXPECT_FALSE(FileExists(target + ".rwpart"));
    fs::remove(source);
}

// A full or read-only disk is made with a tmpfs: Linux only.
#ifndef _WIN32
namespace {

// A small tmpfs mounted on a folder of the test (root only); unmounted at
// the end of the scope.
class CSmallDisk {
public:
    CSmallDisk(const std::string& folder, const char* szOptions) : m_folder(folder) {
        fs::create_directories(folder);
        m_bMounted = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, szOptions) == 0;
    }
    ~CSmallDisk() {
        if (m_bMounted) ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    bool IsMounted() const { return m_bMounted; }

private:
    std::string m_folder;
    bool m_bMounted = false;
};

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST_F(DownloadFaultTest, AFullOrReadOnlyDiskEndsWithTheDiskReasonAndTheFolderAsItWas) {
    const struct {
        const char* file;
        const char* szOptions;
    } cases[] = {{"Full.exe", "size=1m"}, {"ReadOnly.exe", "size=8m,ro"}};
    for (const auto& c : cases) {
        const std::string folder = Machine().strRoot + "/disk-" + m_name + "-" + c.file;
        CSmallDisk disk(folder, c.szOptions);
        if (!disk.IsMounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
        if (std::string(c.szOptions).find("ro") == std::string::npos)
            WriteFile(folder + "/already-there.txt", "a file of the user");
        const std::vector<std::string> before = FolderEntries(folder);

        std::string path = Source(c.file, 3 << 20);
        _tagOutcome outcome =
            Run(Jobs(Host().strUrl + path, Target(c.file, folder), 3 << 20, 2), 30s);
        EXPECT_FALSE(outcome.bFinished) << c.file;
        ASSERT_FALSE(outcome.vecErrors.empty()) << c.file;
        EXPECT_EQ(outcome.failure.nKind, E_FAILURE_KIND::Disk) << outcome.failure.strDetail;
        EXPECT_EQ(outcome.failure.strFolder, WinPath(folder) + L"\\") << c.file;
        EXPECT_EQ(outcome.failure.nNeededBytes, 3u << 20) << c.file;
        EXPECT_EQ(FolderEntries(folder), before) << c.file << ": the folder as it was";
    }
}

#endif

TEST_F(DownloadFaultTest, TheOrchestratorKeepsTheReasonOfAFailedDownload) {
    std::string path = Source("Reason.exe", 5000);
    ASSERT_TRUE(ScriptFault(R"({"path": ")" + path + R"(", "get": [{"status": 503}]})"));
    CMsgManager manager;
    for (const auto& job : Jobs(Host().strFaultUrl + path, Target("Reason.exe"), 5000, 1))
        manager.AddDownloadFile(job);
    EXPECT_EQ(manager.GetLastFailure().nKind, E_FAILURE_KIND::None);
    manager.StartAll();
    ASSERT_TRUE(rwtest::WaitUntil(
        [&] { return manager.GetLastFailure().nKind != E_FAILURE_KIND::None; }, 20s));
    _tagFailure failure = manager.GetLastFailure();
    EXPECT_EQ(failure.nKind, E_FAILURE_KIND::Host);
    EXPECT_EQ(failure.nCurlCode, platform::TRANSFER_HTTP_RETURNED_ERROR);
    EXPECT_EQ(failure.strDetail, "error status 503");
    manager.StopAll();
}

TEST_F(DownloadFaultTest, TheManifestsSha256IsCheckedBeforeTheFileGetsItsName) {
    std::string path = Source("Hashed.exe", 70000);
    const std::string strRight = Sha256OfFile(m_sources["Hashed.exe"]);
    for (bool bRight : {false, true}) {
        SetExpectedSha256(L"Hashed.exe", bRight ? strRight : std::string(64, 'a'));
        _tagOutcome outcome = Run(Jobs(Host().strUrl + path, Target("Hashed.exe"), 70000, 2));
        EXPECT_TRUE(outcome.bFinished);
        EXPECT_EQ(outcome.bMerged, bRight);
        if (!bRight) {
            EXPECT_EQ(outcome.failure.nKind, E_FAILURE_KIND::Host);
            ExpectNothingLeft(Target("Hashed.exe"));
        } else {
            EXPECT_EQ(Sha256OfFile(Target("Hashed.exe")), strRight);
        }
    }
    // Reuse checks the hash too; a file that does not match is removed.
    const std::wstring win = WinPath(Target("Hashed.exe"));
    const int64_t nTime = 1700000000;
    CFileUtil::SetFileWriteTime(win, nTime);
    EXPECT_TRUE(IsDownloadReusable(win, 70000, nTime));
    SetExpectedSha256(L"Hashed.exe", std::string(64, 'b'));
    EXPECT_FALSE(IsDownloadReusable(win, 70000, nTime));
    EXPECT_FALSE(FileExists(Target("Hashed.exe")));
    SetExpectedSha256(L"Hashed.exe", "");
}
