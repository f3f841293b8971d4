// Range jobs against the real content host (nginx over TLS) and the fault
// server: every download ends with the merged file compared with its source.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "engine/DownloadFile.h"
#include "engine/DownloadPlan.h"
#include "engine/FStream.h"
#include "engine/RemoteFile.h"
#include "engine/TransferSettings.h"
#include "platform/Log.h"
#include "platform/Path.h"
#include "tests/engine/EngineTestEnv.h"
#include "tests/support/Wait.h"

using namespace enginetest;
using namespace std::chrono_literals;

namespace {

using JobList = std::vector<std::shared_ptr<CDownloadFile>>;

// Records what the hooks of a batch report.
class CJobWatch {
public:
    // Each job's finish hook adds to m_nFinished and its error hook appends the code, both under
    // m_mtx and both waking m_cv. The hooks hold this, so the watch must outlive every job it is
    // attached to.
    void Attach(const JobList& jobs) {
        for (const auto& job : jobs)
            job->SetCallbacks(
                {}, [this](const std::wstring&) { Add(m_nFinished); },
                [this](const int& code) {
                    std::lock_guard<std::mutex> lock(m_mtx);
                    m_vecErrors.push_back(code);
                    m_cv.notify_all();
                });
    }
    // The counts only grow over the watch's life, so the wait is for at least n finishes. It
    // returns false when the limit passes first. A later WaitFinished(1) after earlier errors
    // still needs a real finish.
    bool WaitFinished(int n, std::chrono::seconds limit = 30s) {
        std::unique_lock<std::mutex> lock(m_mtx);
        return m_cv.wait_for(lock, limit, [&] { return m_nFinished >= n; });
    }
    // Returns as soon as n codes are in, so a check right after it can still miss a later, extra
    // error. Tests that must rule that out sleep before they look.
    bool WaitErrors(size_t n, std::chrono::seconds limit = 30s) {
        std::unique_lock<std::mutex> lock(m_mtx);
        return m_cv.wait_for(lock, limit, [&] { return m_vecErrors.size() >= n; });
    }
    // Returns a copy taken under the lock, so callers compare it without holding m_mtx while hooks
    // may still fire.
    std::vector<int> Errors() {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_vecErrors;
    }
    int Finished() {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_nFinished;
    }

private:
    // Takes the counter by reference so the lock and the notify stay in one place. Waiters
    // re-check their predicate on each notify.
    void Add(int& counter) {
        std::lock_guard<std::mutex> lock(m_mtx);
        ++counter;
        m_cv.notify_all();
    }
    // Guards m_nFinished and m_vecErrors, which the jobs' worker threads change and the test
    // thread reads.
    std::mutex m_mtx;
    std::condition_variable m_cv;
    int m_nFinished = 0;
    std::vector<int> m_vecErrors;
};

// Shares its fixture steps with the fault tests. The unique name gives each test its own folder on
// the document root, so scripted faults and fault-log lookups by path never meet another test's
// files.
class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Host().bUp) GTEST_SKIP() << "content host fixture is not running";
        UseShortLimits();
        TrustTestCa(true);
        m_name = UniqueName();
    }

    // A source file of nSize bytes on the document root; returns its
    // path below the root ("/<unique>/<file>").
    std::string Source(const std::string& file, size_t nSize) {
        // m_sources maps the bare file name to what WriteDocFile returns. The test reads and
        // hashes that value as the expected bytes.
        std::string rel = m_name + "/" + file;
        m_sources[file] = WriteDocFile(rel, nSize);
        return "/" + rel;
    }

    // Jobs of nParts ranges for url, stored as Downloads/<file>.
    JobList Jobs(const std::string& url, const std::string& file, uint32_t nSize, uint32_t nParts) {
        JobList jobs;
        // The last job takes the remainder. For example, (6 << 20) + 5 = 6291461 bytes in 3 parts
        // gives a block of 2097153 and starts 0, 2097153 and 4194306, and the last length is
        // 2097155. Every job gets the same target, which Merge relies on to group them.
        uint32_t nBlock = nSize / nParts;
        for (uint32_t i = 0; i < nParts; ++i) {
            uint32_t nStart = i * nBlock;
            uint32_t nLength = i + 1 == nParts ? nSize - nStart : nBlock;
            auto job = std::make_shared<CDownloadFile>(url, WinPath(Target(file)));
            job->Init(nStart, nLength, nBlock);
            jobs.push_back(job);
        }
        return jobs;
    }

    std::string Target(const std::string& file) const {
        return Machine().strDownloads + "/" + file;
    }

    // The bytes [first, first + n) of a download's working file ("" when
    // it is missing or shorter).
    std::string Stored(const std::string& file, size_t first, size_t n) const {
        // The whole working file is read each time. A file shorter than first + n gives "", which
        // never equals a non-empty expected slice.
        std::string data = ReadFile(Target(file) + ".rwpart");
        return data.size() >= first + n ? data.substr(first, n) : std::string();
    }

    // Nothing of the file is kept but, at most, a working file of zeros in
    // the range [first, first + n).
    bool NothingStoredIn(const std::string& file, size_t first, size_t n) const {
        // A final file counts as something kept. A working file shorter than first + n also fails,
        // since "" differs from n zeros whenever n > 0.
        if (FileExists(Target(file))) return false;
        if (!FileExists(Target(file) + ".rwpart")) return true;
        return Stored(file, first, n) == std::string(n, '\0');
    }

    // Merges finished jobs (bounded wait) and returns the merge result.
    std::map<std::wstring, std::wstring> Merge(const JobList& jobs) {
        // The multimap groups every part under its shared target. The tests take a result of
        // exactly one entry as the one joined file.
        std::multimap<std::wstring, std::wstring> parts;
        for (const auto& job : jobs) parts.emplace(job->GetTargetPath(), job->GetPartPath());
        CFStream stream;
        return MergeAndWait(stream, parts);
    }

    // Runs the jobs to completion, merges them and compares the result
    // with the source byte for byte.
    void DownloadAndCompare(const JobList& jobs, const std::string& file) {
        // The hooks are attached before any Start so an early finish or error is not lost. Stop
        // runs after all finish so the workers end before the merge touches the files.
        CJobWatch watch;
        watch.Attach(jobs);
        for (const auto& job : jobs) ASSERT_TRUE(job->Start());
        ASSERT_TRUE(watch.WaitFinished(static_cast<int>(jobs.size()))) << file;
        EXPECT_TRUE(watch.Errors().empty()) << file;
        for (const auto& job : jobs) job->Stop();
        EXPECT_EQ(Merge(jobs).size(), 1u) << file;
        EXPECT_EQ(Sha256OfFile(Target(file)), Sha256OfFile(m_sources[file])) << file;
        for (const auto& job : jobs)
            EXPECT_FALSE(FileExists(Target(file) + "_" + std::to_string(&job - &jobs[0])));
        EXPECT_FALSE(FileExists(Target(file) + ".rwpart")) << "the join is a rename";
        EXPECT_FALSE(FileExists(Target(file) + ".rwrec"));
    }

    std::string m_name;
    std::map<std::string, std::string> m_sources;
};

}  // namespace

// CreateRangeJobs picks the split itself. The test requires a single job for (3 << 20) + 17 bytes,
// so that size stays below whatever size makes it split.
TEST_F(DownloadTest, OneRangeFromTheContentHost) {
    std::string url = Host().strUrl + Source("Setup.exe", (3 << 20) + 17);
    unsigned nSize = QueryRemoteFile(url);
    ASSERT_EQ(nSize, (3u << 20) + 17);
    JobList jobs;
    ASSERT_TRUE(CreateRangeJobs(url, L"Setup.exe", nSize, jobs));
    ASSERT_EQ(jobs.size(), 1u);
    CJobWatch watch;
    watch.Attach(jobs);
    ASSERT_TRUE(jobs[0]->Start());
    ASSERT_TRUE(watch.WaitFinished(1));
    EXPECT_TRUE(jobs[0]->IsFinished());

    // After the finish the job reports 100 percent, zero speed and every byte done.
    double percent = 0, speed = 0;
    unsigned done = 0;
    jobs[0]->GetProgress(percent, speed, done);
    EXPECT_DOUBLE_EQ(percent, 100.0);
    EXPECT_EQ(speed, 0.0);
    EXPECT_EQ(done, nSize);

    EXPECT_EQ(Merge(jobs).size(), 1u);
    EXPECT_EQ(Sha256OfFile(Target("Setup.exe")), Sha256OfFile(m_sources["Setup.exe"]));
    EXPECT_FALSE(FileExists(Target("Setup.exe_0")));
}

// The extra 5 bytes make the split uneven, so the last job's longer length is covered too.
TEST_F(DownloadTest, SplitFileIsFetchedInParallelAndJoined) {
    const uint32_t nSize = (6 << 20) + 5;
    JobList jobs = Jobs(Host().strUrl + Source("Split.exe", nSize), "Split.exe", nSize, 3);
    CJobWatch watch;
    watch.Attach(jobs);
    for (const auto& job : jobs) ASSERT_TRUE(job->Start());
    ASSERT_TRUE(watch.WaitFinished(3));
    double total = 0;
    for (const auto& job : jobs) {
        double percent = 0, speed = 0;
        unsigned done = 0;
        job->GetProgress(percent, speed, done);
        total += percent;
        // Each range is checked in the working file at its own offset before any merge. This shows
        // the jobs write in place rather than into separate pieces.
        EXPECT_EQ(Stored("Split.exe", job->GetStart(), job->GetLength()),
                  ReadFile(m_sources["Split.exe"]).substr(job->GetStart(), job->GetLength()))
            << "written in place";
    }
    // The test expects the three percentages to add up to 100, not each to reach 100 on its own.
    EXPECT_NEAR(total, 100.0, 1e-9);
    EXPECT_EQ(Merge(jobs).size(), 1u);
    EXPECT_EQ(Sha256OfFile(Target("Split.exe")), Sha256OfFile(m_sources["Split.exe"]));
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(FileExists(Target("Split.exe_" + std::to_string(i))));
}

// The first GET is cut after 600000 bytes and the second is served normally. A cut connection
// counts as one failure, yet the download still completes.
TEST_F(DownloadTest, ResetMidSegmentResumesAndCountsOneFailure) {
    std::string path = Source("Reset.exe", 1 << 20);
    ASSERT_TRUE(ScriptFault(R"({"path": ")" + path + R"(", "get": [{"drop_after": 600000}, {}]})"));
    JobList jobs = Jobs(Host().strFaultUrl + path, "Reset.exe", 1 << 20, 1);
    DownloadAndCompare(jobs, "Reset.exe");
    EXPECT_EQ(jobs[0]->GetFailureCount(), 1);
    std::string log = FaultLog(path);
    // Finding the full range exactly once (the first and last matches are the same spot) shows the
    // retry asked for a different, later range.
    EXPECT_NE(log.find(R"("range": "bytes=0-1048575")"), std::string::npos) << log;
    // The second request resumes behind what the part file already held.
    EXPECT_EQ(log.find(R"("range": "bytes=0-1048575")"), log.rfind(R"("range": "bytes=0-1048575")"))
        << log;
}

// The host stalls after 200000 bytes for far longer than the short limit set here. The attempt
// therefore ends by time-out, and the retry asks from byte 200000 on.
TEST_F(DownloadTest, TimeOutMidSegmentResumesWithoutCountingAFailure) {
    UseShortLimits(1500);
    std::string path = Source("Stall.exe", 1 << 20);
    ASSERT_TRUE(ScriptFault(R"({"path": ")" + path +
                            R"(", "get": [{"stall_after": 200000, "stall_seconds": 20}, {}]})"));
    JobList jobs = Jobs(Host().strFaultUrl + path, "Stall.exe", 1 << 20, 1);
    DownloadAndCompare(jobs, "Stall.exe");
    // A time-out after progress is not counted as a failure.
    EXPECT_EQ(jobs[0]->GetFailureCount(), 0);
    EXPECT_NE(FaultLog(path).find(R"("range": "bytes=200000-1048575")"), std::string::npos)
        << FaultLog(path);
}

// Three scripted answers in turn: 500, 503, then the whole file for a ranged request. Only the
// middle job (bytes 1000-1999 of 3000) is run, so an ignored Range header yields wrong bytes
// there.
TEST_F(DownloadTest, ThreeFailuresInARowGiveOneErrorWithTheThirdCode) {
    std::string path = Source("Fail.exe", 3000);
    ASSERT_TRUE(
        ScriptFault(R"({"path": ")" + path +
                    R"(", "get": [{"status": 500}, {"status": 503}, {"range": "ignore"}]})"));
    JobList jobs = Jobs(Host().strFaultUrl + path, "Fail.exe", 3000, 3);
    JobList middle{jobs[1]};
    CJobWatch watch;
    watch.Attach(middle);
    ASSERT_TRUE(middle[0]->Start());
    ASSERT_TRUE(watch.WaitErrors(1));
    // Once it has given up, the job's state is Stopped, not Finished.
    EXPECT_EQ(middle[0]->GetState(), JobState::Stopped) << "a job that gave up does not run";
    // The worker gives up: no fourth request, no second error.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(watch.Errors(), std::vector<int>{platform::TRANSFER_RANGE_ERROR});
    EXPECT_EQ(middle[0]->GetFailureCount(), 3);
    EXPECT_TRUE(NothingStoredIn("Fail.exe", 1000, 1000)) << "nothing of a wrong answer is stored";
    std::string log = FaultLog(path);
    size_t gets = 0;
    for (size_t at = log.find("\"GET\""); at != std::string::npos; at = log.find("\"GET\"", at + 1))
        ++gets;
    EXPECT_EQ(gets, 3u) << log;
    EXPECT_FALSE(middle[0]->IsFinished());

    // The window's restart: a later Start resets the count and completes.
    ASSERT_TRUE(ScriptFault(R"({"path": ")" + path + R"("})"));
    ASSERT_TRUE(middle[0]->Start());
    ASSERT_TRUE(watch.WaitFinished(1));
    EXPECT_EQ(Stored("Fail.exe", 1000, 1000), ReadFile(m_sources["Fail.exe"]).substr(1000, 1000));
}

// Each case gets its own file and script. Only job 1 (bytes 2000-3999 of 4000) runs, so an answer
// that starts at byte 0 is a wrong answer for it.
TEST_F(DownloadTest, AnswersOtherThanTheAskedRangeAreRefused) {
    struct Case {
        const char* step;
        int code;
    } cases[] = {
        {R"({"range": "ignore"})", platform::TRANSFER_RANGE_ERROR},  // whole file for a later range
        {R"({"range": "misplace"})", platform::TRANSFER_RANGE_ERROR},  // 206 starting elsewhere
        {R"({"status": 404, "body": "<html>not here</html>"})",
         platform::TRANSFER_HTTP_RETURNED_ERROR},
        {R"({"status": 503, "body": ""})", platform::TRANSFER_HTTP_RETURNED_ERROR},
        {R"({"status": 200})", platform::TRANSFER_RANGE_ERROR},
    };
    std::vector<JobList> batches;
    // Each watch sits behind a unique_ptr so its address stays fixed as the vector grows. The
    // hooks captured that address in Attach.
    std::vector<std::unique_ptr<CJobWatch>> watches;
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string file = "Refuse" + std::to_string(i) + ".exe";
        std::string path = Source(file, 4000);
        ASSERT_TRUE(ScriptFault(R"({"path": ")" + path + R"(", "get": [)" + cases[i].step + "]}"));
        JobList jobs = Jobs(Host().strFaultUrl + path, file, 4000, 2);
        // batches keeps the started job alive after this iteration's JobList, and with it jobs[0],
        // goes away.
        batches.push_back({jobs[1]});
        watches.push_back(std::make_unique<CJobWatch>());
        watches.back()->Attach(batches.back());
        ASSERT_TRUE(jobs[1]->Start());
    }
    // All five jobs run at once; their results are collected only after every one has started.
    for (size_t i = 0; i < std::size(cases); ++i) {
        ASSERT_TRUE(watches[i]->WaitErrors(1)) << cases[i].step;
        EXPECT_EQ(watches[i]->Errors(), std::vector<int>{cases[i].code}) << cases[i].step;
        EXPECT_TRUE(NothingStoredIn("Refuse" + std::to_string(i) + ".exe", 2000, 2000))
            << cases[i].step;
        EXPECT_EQ(watches[i]->Finished(), 0) << cases[i].step;
    }
}

// Each file's one scripted step is applied to every GET. Both halves of 300000 bytes must still
// merge into the exact source.
TEST_F(DownloadTest, ServersThatBendTheRulesStillGiveTheExactFile) {
    // Two ranges each; the fault applies to every GET.
    std::string nginx = Host().strUrl;
    struct Case {
        const char* file;
        std::string step;
    } cases[] = {
        {"Ignore.exe",
         R"({"range": "ignore"})"},  // job 0 keeps the start of the whole file; job 1 refuses
        {"Extra.exe", R"({"extra": 5000})"},       // more than the range: the excess is dropped
        {"NoLength.exe", R"({"length": false})"},  // body ends with the connection
        {"Redirect.exe", ""},                      // every GET is sent on to nginx
    };
    for (const Case& c : cases) {
        const uint32_t nSize = 300000;
        std::string path = Source(c.file, nSize);
        std::string step =
            c.step.empty() ? R"({"status": 302, "location": ")" + nginx + path + R"("})" : c.step;
        ASSERT_TRUE(ScriptFault(R"({"path": ")" + path + R"(", "get": [)" + step + "]}"));
        JobList jobs = Jobs(Host().strFaultUrl + path, c.file, nSize, 2);
        // Job 0 asks from byte 0, so a whole-file answer still starts where it should. Job 1 would
        // refuse it, so it is rebuilt against nginx with the same range, 150000 bytes from 150000.
        if (std::string(c.file) == "Ignore.exe") {
            // The later range can only come from a server that honours it.
            jobs[1] = std::make_shared<CDownloadFile>(nginx + path, jobs[1]->GetTargetPath());
            jobs[1]->Init(nSize / 2, nSize - nSize / 2, nSize / 2);
        }
        DownloadAndCompare(jobs, c.file);
    }
}

// The header request's answer has no length, so the job fails with FAILED_INIT before sending any
// GET, as the empty fault log shows.
TEST_F(DownloadTest, NoLengthInTheHeaderAnswerMeansNoTransfer) {
    std::string path = Source("Unsized.exe", 5000);
    ASSERT_TRUE(ScriptFault(R"({"path": ")" + path + R"(", "head": [{"length": false}]})"));
    JobList jobs = Jobs(Host().strFaultUrl + path, "Unsized.exe", 5000, 1);
    CJobWatch watch;
    watch.Attach(jobs);
    ASSERT_TRUE(jobs[0]->Start());
    ASSERT_TRUE(watch.WaitErrors(1));
    EXPECT_EQ(watch.Errors(), std::vector<int>{platform::TRANSFER_FAILED_INIT});
    EXPECT_EQ(FaultLog(path).find("\"GET\""), std::string::npos);
}

TEST_F(DownloadTest, StopThenStartResumesAndAFinishedJobStaysFinished) {
    const uint32_t nSize = 1 << 20;
    std::string path = Source("Pause.exe", nSize);
    ASSERT_TRUE(ScriptFault(R"({"path": ")" + path +
                            R"(", "get": [{"stall_after": 300000, "stall_seconds": 30}, {}]})"));
    // A 60 s limit against a 30 s stall means neither a time-out nor the stall's end can explain a
    // quick stop.
    UseShortLimits(60000);  // only Stop can end the stalled transfer quickly
    JobList jobs = Jobs(Host().strFaultUrl + path, "Pause.exe", nSize, 1);
    CJobWatch watch;
    watch.Attach(jobs);
    CDownloadFile& job = *jobs[0];
    EXPECT_FALSE(job.Stop()) << "no worker yet";
    ASSERT_TRUE(job.Start());
    // The wait ends when the job has exactly the 300000 bytes the host sends before stalling.
    ASSERT_TRUE(rwtest::WaitUntil(
        [&] {
            double p = 0, s = 0;
            unsigned d = 0;
            job.GetProgress(p, s, d);
            return d == 300000;
        },
        20s));
    auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(job.Stop());
    // Stop has to break into a transfer that is blocked on the stalled connection, well within the
    // time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 10s)
        << "Stop must not wait for the time-out";
    EXPECT_EQ(job.GetState(), JobState::Stopped);
    // The bytes received before the stop stay in the working file, and no final name appears yet.
    EXPECT_EQ(Stored("Pause.exe", 0, 300000), ReadFile(m_sources["Pause.exe"]).substr(0, 300000));
    EXPECT_FALSE(FileExists(Target("Pause.exe")));
    EXPECT_EQ(job.GetFailureCount(), 0);

    ASSERT_TRUE(job.Start());
    ASSERT_TRUE(watch.WaitFinished(1));
    // The restart resumes at byte 300000 rather than starting over.
    EXPECT_NE(FaultLog(path).find(R"("range": "bytes=300000-1048575")"), std::string::npos)
        << FaultLog(path);
    // After the finish, Start stays refused even once Stop has joined the worker, and the finish
    // hook has fired only once.
    EXPECT_FALSE(job.Start()) << "Finished is final";
    EXPECT_TRUE(job.Stop()) << "joins the ended worker";
    EXPECT_TRUE(job.IsFinished());
    EXPECT_FALSE(job.Start());
    EXPECT_EQ(watch.Finished(), 1);
    EXPECT_EQ(Merge(jobs).size(), 1u);
    EXPECT_EQ(Sha256OfFile(Target("Pause.exe")), Sha256OfFile(m_sources["Pause.exe"]));
}

// Two jobs in their pause after a counted failure, stopped by several
// threads at once (the stop-all thread, the window's close, session end),
// each more than once and in either order: every Stop ends the pause at
// once, none waits for another for good, and each reports the worker it
// ended or found ended.
TEST_F(DownloadTest, SeveralThreadsStopTheSameJobsDuringTheirPause) {
    // Every GET gets 503, so each job fails once and enters its retry pause. The 60 s pause can
    // only end early through a stop.
    const uint32_t nSize = 4000;
    std::string path = Source("Paused.exe", nSize);
    ASSERT_TRUE(ScriptFault(R"({"path": ")" + path + R"(", "get": [{"status": 503}]})"));
    _tagTransferLimits limits = GetTransferLimits();
    limits.nRetryPauseMs = 60000;  // only a stop ends it within the test's bound
    SetTransferLimits(limits);
    JobList jobs = Jobs(Host().strFaultUrl + path, "Paused.exe", nSize, 2);
    CJobWatch watch;
    watch.Attach(jobs);
    for (const auto& job : jobs) ASSERT_TRUE(job->Start());
    ASSERT_TRUE(rwtest::WaitUntil(
        [&] { return jobs[0]->GetFailureCount() == 1 && jobs[1]->GetFailureCount() == 1; }, 20s))
        << "both jobs are in their pause";

    struct _tagCaller {
        bool bReverse;   // stops the second job first
        bool bOnlyAsks;  // RequestStop, as the window's thread does
    };
    // Five callers: four call Stop, two of those in reverse order, and one only asks through
    // RequestStop.
    const std::vector<_tagCaller> callers = {
        {false, false}, {true, false}, {false, false}, {true, false}, {false, true}};
    // Shared with the callers, so that a caller that never returns (the fault
    // this test looks for) can be left behind without dangling references.
    struct _tagShared {
        std::atomic<int> nReady{0};
        std::atomic<int> nDone{0};
        std::atomic<int> nFalse{0};
    };
    // The counters live on the heap and the threads hold copies of the shared_ptrs to them and to
    // the jobs. A detached, hung thread then touches nothing of this stack frame.
    auto shared = std::make_shared<_tagShared>();
    std::vector<std::thread> threads;
    for (const _tagCaller& caller : callers) {
        // The spin on nReady releases all callers together to make the Stop calls overlap as much
        // as possible.
        threads.emplace_back([shared, jobs, caller, nCallers = callers.size()] {
            // Every caller starts at the same moment.
            ++shared->nReady;
            while (shared->nReady < static_cast<int>(nCallers)) std::this_thread::yield();
            // The second round makes each Stop also meet a job some caller has already stopped.
            for (int nRound = 0; nRound < 2; ++nRound) {
                for (size_t i = 0; i < jobs.size(); ++i) {
                    CDownloadFile& job = *jobs[caller.bReverse ? jobs.size() - 1 - i : i];
                    if (caller.bOnlyAsks)
                        job.RequestStop();
                    else if (!job.Stop())
                        ++shared->nFalse;
                }
            }
            ++shared->nDone;
        });
    }
    // A caller that has not returned is detached instead of joined, so a hang fails this assertion
    // rather than blocking the whole test run.
    const bool bAllReturned =
        rwtest::WaitUntil([&] { return shared->nDone == static_cast<int>(callers.size()); }, 20s);
    for (std::thread& t : threads) {
        if (bAllReturned)
            t.join();
        else
            t.detach();
    }
    ASSERT_TRUE(bAllReturned) << shared->nDone << " callers returned; the others hang";
    EXPECT_EQ(shared->nFalse, 0) << "every Stop reports the worker it ended or found ended";
    for (const auto& job : jobs) {
        EXPECT_EQ(job->GetState(), JobState::Stopped);
        EXPECT_EQ(job->GetFailureCount(), 1) << "no attempt after the stop";
        EXPECT_TRUE(job->Stop()) << "once more, later";
    }
    EXPECT_TRUE(watch.Errors().empty()) << "a stopped job does not give up";
    const std::string strLog = FaultLog(path);
    size_t nGets = 0;
    for (size_t at = strLog.find("\"GET\""); at != std::string::npos;
         at = strLog.find("\"GET\"", at + 1))
        ++nGets;
    // Two GETs in all, one per job, shows that no attempt ran after the pause was cut short.
    EXPECT_EQ(nGets, 2u) << "one attempt per job: " << strLog;
}

// Both ports are expected to fail the TLS check of the header request, one by host name and one by
// trust. That request's failure is reported as FAILED_INIT.
TEST_F(DownloadTest, UntrustedOrMisnamedHostIsRefused) {
    std::string path = Source("Tls.exe", 1000);
    for (int port : {Host().nWrongNamePort, Host().nUntrustedPort}) {
        std::string url = LoopbackUrl(port) + path;
        JobList jobs = Jobs(url, "Tls" + std::to_string(port) + ".exe", 1000, 1);
        CJobWatch watch;
        watch.Attach(jobs);
        ASSERT_TRUE(jobs[0]->Start());
        ASSERT_TRUE(watch.WaitErrors(1)) << port;
        // The header request already fails, so no range request is made.
        EXPECT_EQ(watch.Errors(), std::vector<int>{platform::TRANSFER_FAILED_INIT}) << port;
        EXPECT_TRUE(NothingStoredIn("Tls" + std::to_string(port) + ".exe", 0, 1000));
    }

    // A range request sent on to such a host fails the TLS check itself.
    for (int port : {Host().nWrongNamePort, Host().nUntrustedPort}) {
        std::string file = "TlsRedirect" + std::to_string(port) + ".exe";
        std::string redirected = Source(file, 1000);
        std::string to = LoopbackUrl(port) + redirected;
        ASSERT_TRUE(ScriptFault(R"({"path": ")" + redirected +
                                R"(", "get": [{"status": 302, "location": ")" + to + R"("}]})"));
        JobList jobs = Jobs(Host().strFaultUrl + redirected, file, 1000, 1);
        CJobWatch watch;
        watch.Attach(jobs);
        ASSERT_TRUE(jobs[0]->Start());
        ASSERT_TRUE(watch.WaitErrors(1)) << port;
        EXPECT_EQ(watch.Errors(), std::vector<int>{platform::TRANSFER_PEER_FAILED_VERIFICATION})
            << port;
        EXPECT_TRUE(NothingStoredIn(file, 0, 1000));
    }
}

// The log must be the one in the test's own folder. Only text added after nBefore is searched, so
// earlier tests' lines cannot satisfy the checks.
TEST_F(DownloadTest, FailuresLeaveLogLinesWithUrlRangeAttemptAndReason) {
    const std::string strLog = *platform::ToHostPath(platform::GetLogPath());
    ASSERT_EQ(platform::GetLogPath(), WinPath(Machine().strTemp + "/reelwright-setup.log"))
        << "the test's own folder";
    const size_t nBefore = ReadFile(strLog).size();

    // Nobody listens: the size is known, so the range requests themselves fail.
    std::string path = Source("Logged.exe", 4000);
    // Only job 1 is run, so every line names range 2000-3999 of segment 2000+2000.
    std::string closed = LoopbackUrl(ClosedPort()) + path;
    JobList jobs = Jobs(closed, "Logged.exe", 4000, 2);
    CJobWatch watch;
    watch.Attach({jobs[1]});
    ASSERT_TRUE(jobs[1]->Start());
    ASSERT_TRUE(watch.WaitErrors(1));
    jobs[1]->Stop();

    // The server answers 500 to every range request.
    ASSERT_TRUE(ScriptFault(R"({"path": ")" + path + R"(", "get": [{"status": 500}]})"));
    std::string failing = Host().strFaultUrl + path;
    JobList served = Jobs(failing, "Logged500.exe", 4000, 2);
    CJobWatch watch500;
    watch500.Attach({served[1]});
    ASSERT_TRUE(served[1]->Start());
    ASSERT_TRUE(watch500.WaitErrors(1));
    served[1]->Stop();

    std::string log = ReadFile(strLog).substr(nBefore);
    // Each URL must log three numbered counted failures and then one giving-up line for the same
    // range.
    for (const std::string& url : {closed, failing}) {
        for (int attempt = 1; attempt <= 3; ++attempt) {
            std::string head = "download: counted failure: " + url +
                               " range 2000-3999 (segment 2000+2000) attempt " +
                               std::to_string(attempt) + ": " + std::to_string(attempt) + "/3: ";
            EXPECT_NE(log.find(head), std::string::npos) << head << "\n" << log;
        }
        EXPECT_NE(log.find("download: giving up: " + url + " range 2000-3999"), std::string::npos)
            << log;
    }
    EXPECT_NE(log.find("download: header request failed: " + closed +
                       ": code 7 (cannot connect to the host), HTTP 0"),
              std::string::npos)
        << log;
    // For the closed host, the first counted failure carries the header request's reason and is
    // logged as a network failure.
    EXPECT_NE(log.find("1/3: code 2 (no request was made), HTTP 0, network: header request: "
                       "cannot connect to the host"),
              std::string::npos)
        << log;
    // A 500 answer is logged as a refused answer before it is counted as a failure.
    EXPECT_NE(log.find("download: refused answer: " + failing +
                       " range 2000-3999 (segment 2000+2000) attempt 1: error status 500"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("1/3: code 22 (the host answered with an error status), HTTP 500"),
              std::string::npos)
        << log;
}
