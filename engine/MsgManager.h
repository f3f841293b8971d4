// CMsgManager: the engine's coordinator between the download window and the
// work threads. It runs the manifest step, keeps the range jobs of the
// current batch and polls them every 500 ms into download records, starts
// the merge once when the last job has finished, creates the installer
// runners for the merged (or reused) files and runs them one after another
// on its install thread, and finally tells whether the product is installed.
//
// One instance: CSingleton<CMsgManager>. Threads: the window's thread
// calls FetchManifestAsync, StartAll, StopAll, StopMonitor and Shutdown;
// the manifest step's done callback runs on the manifest thread and fills
// the batch there (ClearRunners, CreateRunner, AddDownloadFile, then
// StartMonitor or StartInstall); the merge thread queues the merged files'
// runners and calls StartInstall. AddDownloadFile, CreateRunner,
// ClearRunners and StartInstall lock for themselves; StartAll and StopAll
// must come from one thread at a time; StartMonitor and StopMonitor may
// come from different threads at once. Nothing the window's thread calls
// waits for a range job: the jobs are stopped and joined on the stop-all
// thread, and Shutdown (after the last window) joins what is left.
//
// Everything it reports goes through its three signals, which are emitted
// on the thread where the event happens; the window's slots only copy and
// post. Order of what the window receives for one batch: download records,
// the final 100 % record, MSG_STEP_MERGE, MSG_STEP_DOWNLOAD (with the
// merged files), install records, then MSG_STEP_INSTALL_DONE or
// MSG_STEP_INSTALL_FAILED; a range job that gives up sends an error with
// MSG_STEP_DOWNLOAD instead. No download record follows the final one.
// The destructor joins every thread it owns.
#pragma once

#include <atomic>
#include <boost/function.hpp>
#include <boost/signals2/signal.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/DownloadFile.h"
#include "engine/DownloadInfo.h"
#include "engine/Manifest.h"
#include "installers/OLInteract.h"

// Phase of the orchestrator.
enum : int32_t {
    PHASE_DOWNLOADING = 1,
    PHASE_INSTALLING = 2,
    PHASE_IDLE = 3,  // initial
    PHASE_MERGING = 4,
    PHASE_FINISHED = 5,
};

class CMsgManager {
public:
    using ManifestDoneFn = boost::function<void(const std::map<std::string, unsigned>&)>;
    using InfoFn = boost::function<void(const _tagDownloadInfo&)>;
    using StepFn =
        boost::function<void(const std::map<std::wstring, std::wstring>&, const E_MSG_STEP&)>;
    using ErrorFn = boost::function<void(const int&, const E_MSG_STEP&)>;

    CMsgManager() = default;
    ~CMsgManager();
    CMsgManager(const CMsgManager&) = delete;
    CMsgManager& operator=(const CMsgManager&) = delete;

    // Runs the manifest step (fetch, parse the machine's edition, size every
    // URL, store the manual-download address and the servers' file times in
    // the context) on the manifest thread and then calls done there with
    // the table, which is empty when the fetch or the parse found nothing.
    // Returns at once. A manifest thread of an earlier call is joined first
    // (it has normally ended: callers start one step at a time).
    void FetchManifestAsync(const std::string& url, const ManifestDoneFn& done);

    // The same step on the caller's thread (a few seconds at most per
    // request); only its effects on the context are kept.
    void FetchManifest(const std::string& url);

    // Connects the window's three slots (replacing slots of an earlier
    // call, so nothing is delivered twice), enters PHASE_DOWNLOADING and
    // starts the tick thread unless it exists already. Jobs that finished
    // before the first call are seen now: the merge waits for the slots.
    void StartMonitor(const InfoFn& onInfo, const StepFn& onStep, const ErrorFn& onError);
    // Ends the tick thread for good and joins it (a tick takes a few
    // milliseconds); a later StartMonitor starts no ticks. Any thread but
    // the tick thread's slots.
    void StopMonitor();
    // Sets the job's hooks to this object and adds it to the batch. Before
    // the job is started and before StartMonitor.
    void AddDownloadFile(const std::shared_ptr<CDownloadFile>& job);
    // Start / Stop every job of the batch, in order, on a short thread of
    // their own; never both at once, and in the order they were asked for
    // (each thread first waits for the earlier ones). The caller never waits.
    void StartAll();
    void StopAll();
    // Queues the runner for an installer file (a merged or reused file)
    // from the configuration's runner entry for its name. A file
    // without a usable runner entry gets no runner and is not installed.
    void CreateRunner(const std::wstring& path);
    // Drops every queued runner.
    void ClearRunners();
    // Enters PHASE_INSTALLING and runs the queued runners on the install
    // thread (an earlier install thread is joined first).
    void StartInstall();
    // Runs the installation of this batch again from the files already on
    // the disk (nothing is downloaded): queues a new runner for every
    // installer file that the last installation ran, in the same order, and
    // starts the install thread. False when there is none, or while an
    // installation runs. The window's thread, after MSG_STEP_INSTALL_FAILED.
    bool RetryInstall();
    // Why the last installation failed: the first runner that failed, else
    // a refusal or failed start that a runner reported; kind None when no
    // runner said why (the product is missing after runners that ended
    // well). Any thread.
    _tagInstallFailure GetInstallFailure() const;
    int32_t GetPhase() const { return m_nPhase; }

    // Why the last download of this batch failed, for the window: the
    // network, the host or the local disk (with the folder and the space the
    // file needs), from the range job that gave up or the merge that could
    // not complete a file. Kind None when nothing failed since StartAll.
    // Any thread.
    _tagFailure GetLastFailure() const;

    // Ends the work for good before the process tears down what the threads
    // use (libcurl's global state, the context); the window's thread, after
    // the last window. A manifest answer still to come is dropped (its done
    // function is no longer called), no merge or installation starts any
    // more, the ticks end, every job stops with its part file kept, and every
    // thread is joined (a running manifest request ends within its time-out;
    // a running installer is waited for).
    void Shutdown();

    // One download record from every job of the batch (tick thread); and
    // the final 100 % record (the thread of the job that finished last).
    void OnTick();
    void ReportComplete();

    // The download record for the sums of one tick: percent, speed in
    // bytes per second, total and received bytes. Pure; exposed for tests.
    static _tagDownloadInfo ComposeDownloadRecord(double dPercent, double dSpeed, uint32_t nTotal,
                                                  uint32_t nDone);

    // The product executable's path: the installation folder and the
    // executable name, with one backslash between them.
    static std::wstring ProductExePath(const std::wstring& strInstallDir,
                                       const std::wstring& strExeName);

private:
    void ManifestThread(std::string url, ManifestDoneFn done);
    void TickLoop();
    void StopTicks();
    void OnRangeProgress(const _tagDownloadInfo& info);
    void OnRangeFinished(const std::wstring& targetPath);
    // Starts the merge once every job has finished (and the window listens).
    void CheckAllFinished();
    void OnRangeError(const int& code, const std::weak_ptr<CDownloadFile>& job);
    void SetLastFailure(const _tagFailure& failure);
    void OnMerged(const std::map<std::wstring, std::wstring>& result);
    void OnRunnerProgress(const std::wstring& name, const double& percent);
    void InstallLoop();
    static void JoinIfOther(std::thread& thread);
    // Asks every job to stop, then joins them one by one; holding m_mtxJobs.
    void StopJobs();
    // A thread that waits for the earlier start-all and stop-all threads
    // (it takes them over) and then runs fnWalk holding m_mtxJobs.
    std::thread AfterEarlierWalks(std::function<void()> fnWalk);

    std::thread m_tickThread;        // guarded by m_mtxMonitor
    bool m_bMonitorStopped = false;  // guarded by m_mtxMonitor; never cleared
    std::mutex m_mtxMonitor;
    std::thread m_stopAllThread;
    std::thread m_startAllThread;
    std::thread m_manifestThread;
    std::atomic<bool> m_bTickStop{false};
    std::mutex m_mtxJobs;  // held while StartAll or StopAll walks the jobs, and by AddDownloadFile
    boost::signals2::signal<void(const _tagDownloadInfo&)> m_sigInfo;
    boost::signals2::signal<void(const std::map<std::wstring, std::wstring>&, const E_MSG_STEP&)>
        m_sigStep;
    boost::signals2::signal<void(const int&, const E_MSG_STEP&)> m_sigError;
    ManifestDoneFn m_fnManifestDone;  // window's thread only; the thread runs on a copy
    std::chrono::steady_clock::time_point m_tLastTick;  // tick thread (set before it starts)
    // Filled by the window before StartMonitor and not changed while jobs run.
    std::vector<std::shared_ptr<CDownloadFile>> m_vecJobs;
    std::string m_strManifestUrl;  // window's thread only; the thread runs on a copy
    std::atomic<int32_t> m_nPhase{PHASE_IDLE};
    std::atomic<bool> m_bShutdown{false};  // set once by Shutdown
    std::thread m_installThread;  // guarded by m_mtxInstall (window and merge threads start it)
    std::mutex m_mtxInstall;
    std::mutex m_mtxFinished;        // serialises OnRangeFinished
    bool m_bMergeStarted = false;    // guarded by m_mtxFinished; never cleared
    bool m_bMonitorStarted = false;  // guarded by m_mtxFinished
    std::mutex m_mtxRunners;         // guards m_queRunners and m_vecInstalled
    std::deque<std::unique_ptr<IOLInteract>> m_queRunners;
    std::vector<std::wstring> m_vecInstalled;  // installer files the last installation ran
    _tagInstallFailure m_installFailure;       // guarded by m_mtxFailure
    mutable std::mutex m_mtxFailure;           // guards m_lastFailure
    _tagFailure m_lastFailure;

    // A tick and the switch to merging never interleave, so that no download
    // record follows the final one; the tick thread's pause ends at once
    // when the ticks are stopped.
    std::mutex m_mtxTick;
    std::condition_variable m_cvTick;
};
