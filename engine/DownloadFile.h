// CDownloadFile: one byte range of one file, fetched by its own worker
// thread through the transfer layer (platform/HttpTransfer.h, one exchange
// per attempt) and written in place into the file's
// working file (CPartialFile, shared by the jobs of one file), at its own
// offset.
//
// Lifecycle: New -> Init -> Start -> Running -> Finished (segment complete,
// final) or Stopped (Stop); Start resumes a Stopped job, and a job of a
// later run resumes from the progress record. Every request carries the
// validator of the measured file (If-Range), and only an answer that belongs
// to that file is written. A job survives time-outs and short transfers by
// resuming behind its stored bytes; after three counted failures in a row
// (or a failure no retry mends) it gives up: the state becomes Stopped, it
// calls OnError with the last transfer code and ends its worker (a later
// Start resumes); GetLastFailure then says whether the network, the host or the
// disk failed. Failures are sorted by what happens next
// (SortAttempt, AttemptOutcome.h): resumed without counting, counted, given
// up, or stopped. Every counted failure, give-up and refused answer writes a
// line to the program log with the URL, the range, the attempt, the
// transfer code and the HTTP status.
//
// Ownership: always held through std::shared_ptr (window and orchestrator);
// the worker works on the object and is joined before it goes away.
// Threads: SetCallbacks before Start; Start, Stop and RequestStop from any
// threads except the worker, any number of times and at the same time
// (Start and Stop are serialised; a stop ends the pause after a failure at
// once; Stop returns when the worker has ended, RequestStop at once);
// GetProgress from one polling thread. The hooks run on the worker thread.
#pragma once

#include <atomic>
#include <boost/function.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/AttemptOutcome.h"
#include "engine/DownloadInfo.h"
#include "engine/PartialFile.h"
#include "platform/FileOps.h"
#include "platform/HttpTransfer.h"

enum class JobState : int32_t { New = 0, Running = 1, Finished = 2, Stopped = 3 };

class CDownloadFile {
public:
    using ProgressFn = boost::function<void(const _tagDownloadInfo&)>;
    using FinishedFn = boost::function<void(const std::wstring&)>;
    using ErrorFn = boost::function<void(const int&)>;

    CDownloadFile(const std::string& url, const std::wstring& targetPath);
    ~CDownloadFile();
    CDownloadFile(const CDownloadFile&) = delete;
    CDownloadFile& operator=(const CDownloadFile&) = delete;

    // Places the job at bytes [start, start + length) of a file cut into
    // blocks of blockSize and joins it to the file's working file; what an
    // earlier run stored there is resumed when the host's file is the same.
    void Init(const unsigned& start, const unsigned& length, const unsigned& blockSize);

    // False for a Finished job. True when the worker runs afterwards: it is
    // (re)started, resuming from the part file, or it was running already.
    bool Start();

    // False when there never was a worker. Otherwise ends the running
    // transfer at its next chunk or progress tick (within about a second),
    // joins the worker, closes the part file and returns true; the state
    // becomes Stopped unless the job is Finished. A caller that must not
    // wait (the UI thread) asks RequestStop and leaves the join to Stop on
    // another thread.
    bool Stop();
    // The same request without the wait: the state becomes Stopped unless
    // the job is Finished, a pause ends at once and the transfer at its next
    // chunk or progress tick; the worker ends by itself.
    void RequestStop();

    // This job's share of its whole file in percent, its speed (0 once
    // finished) and its bytes stored. The caller presets the outputs to 0;
    // they are left untouched while nothing is known yet.
    void GetProgress(double& percent, double& speed, unsigned& done);

    bool IsFinished() const { return m_nState == JobState::Finished; }
    JobState GetState() const { return m_nState; }
    const std::wstring& GetPartPath() const { return m_strPartPath; }
    const std::wstring& GetTargetPath() const { return m_strTargetPath; }
    const std::string& GetUrl() const { return m_strUrl; }
    unsigned GetStart() const { return m_nStart; }
    unsigned GetLength() const { return m_nLength; }
    // Counted failures since the last Start, for diagnostics and tests.
    int GetFailureCount() const { return m_nFailures; }
    // Why the last counted failure happened (kind None before any).
    _tagFailure GetLastFailure() const;

    void SetCallbacks(const ProgressFn& progress, const FinishedFn& finished, const ErrorFn& error);

private:
    class CRangeSink;
    friend class CRangeSink;

    void WorkerLoop();
    void DoAttempt();
    platform::_tagHttpRequest RangeRequest() const;
    void Complete();
    void Reset();
    // Waits nMs or until Stop; false when stopped.
    bool PauseMs(long nMs);
    // Checks the answer of the current attempt into m_answer; 0 when it may
    // be written, else the code that stands for the refusal.
    int CheckAnswer(const platform::_tagHttpAnswer& answer);
    // One line of the program log about this job and its current attempt.
    void Log(const char* szEvent, const std::string& strDetail) const;
    // The attempt's sink (worker thread): stores a piece of the body; false
    // ends the exchange.
    bool OnBody(const platform::_tagHttpAnswer& answer, const char* pData, size_t nCount);
    // Writes what OnBody gathered, then empties the buffer; false when the
    // write failed (m_writeError or m_bStale says why).
    bool WritePending();
    // Writes n bytes behind the stored ones and counts them as stored.
    bool WriteStored(const char* pData, size_t n);
    // False when the exchange must end (Stop).
    bool OnProgress(uint64_t nReceived, uint64_t nExpected, double dSpeed);

    std::thread m_thread;
    std::atomic<bool> m_bStop{false};
    ProgressFn m_fnProgress;
    FinishedFn m_fnFinished;
    ErrorFn m_fnError;
    std::shared_ptr<CPartialFile> m_pTarget;  // set by Init
    uint32_t m_nExisting = 0;  // bytes of the segment stored at the start of the attempt
    uint32_t m_nStart = 0;
    int32_t m_nRetry = 0;
    std::atomic<JobState> m_nState{JobState::New};
    std::atomic<uint32_t> m_nTotalSize{0};
    std::wstring m_strTargetPath;
    std::wstring m_strPartPath;
    std::string m_strUrl;
    uint32_t m_nIndex = 0;
    uint32_t m_nLength = 0;
    std::atomic<uint32_t> m_nDownloaded{0};
    std::atomic<double> m_dSpeed{0.0};
    uint32_t m_nBlockSize = 0;
    double m_dLastPercent = 0.0;  // polling thread only

    // Worker only: the answer check of the current attempt.
    bool m_bAnswerChecked = false;
    int m_nAnswerError = 0;
    _tagAnswerCheck m_answer;
    platform::CFileError m_writeError;
    std::unique_ptr<char[]> m_pPending;  // body gathered for one write, allocated per attempt
    size_t m_nPending = 0;
    std::chrono::steady_clock::time_point m_tPendingSince;  // arrival of the oldest gathered byte
    bool m_bStale = false;                                  // a write found the file started over
    std::string m_strValidator;  // of the measured file, sent as If-Range
    uint32_t m_nGeneration = 0;  // of the working file this attempt writes for
    int32_t m_nAttempt = 0;      // attempts since the last Start
    std::atomic<int> m_nFailures{0};

    std::mutex m_mtxControl;                // serialises Start and Stop; guards m_thread
    std::atomic<bool> m_bHadWorker{false};  // set by the first Start that started a worker
    // With m_cvPause: the worker's pauses end on a stop. Guards the pairs of
    // m_nState and m_bStop that Start and RequestStop set together.
    std::mutex m_mtxPause;
    std::condition_variable m_cvPause;
    mutable std::mutex m_mtxFailure;  // guards m_lastFailure
    _tagFailure m_lastFailure;
};
