// CMsgManager
//   [SECTION] Lifetime
//   [SECTION] Manifest step
//   [SECTION] Jobs and ticks (download records)
//   [SECTION] Merge and runners
//   [SECTION] Install thread
#include "engine/MsgManager.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "context/FileUtil.h"
#include "context/InstallPublic.h"
#include "engine/DownloadPlan.h"
#include "engine/FStream.h"
#include "engine/FileName.h"
#include "installers/OLInteractFactory.h"
#include "platform/Log.h"
#include "platform/Singleton.h"

// [SECTION] Lifetime

void CMsgManager::JoinIfOther(std::thread& thread) {
    if (!thread.joinable()) return;
    // A completion function that runs on the thread itself (the manifest
    // callback starting the next step) cannot wait for its own end.
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else
        thread.join();
}

CMsgManager::~CMsgManager() {
    StopMonitor();
    {
        // The merge thread may be starting the install thread right now.
        std::lock_guard<std::mutex> lock(m_mtxInstall);
        JoinIfOther(m_installThread);
    }
    JoinIfOther(m_stopAllThread);
    JoinIfOther(m_startAllThread);
    JoinIfOther(m_manifestThread);
    std::lock_guard<std::mutex> lock(m_mtxRunners);
    m_queRunners.clear();
}

void CMsgManager::Shutdown() {
    m_bShutdown = true;
    // The manifest thread may be starting the batch right now; once it has
    // ended, the jobs it started are in m_vecJobs.
    JoinIfOther(m_manifestThread);
    StopMonitor();
    JoinIfOther(m_startAllThread);
    JoinIfOther(m_stopAllThread);
    {
        std::lock_guard<std::mutex> lock(m_mtxJobs);
        StopJobs();
    }
    std::lock_guard<std::mutex> lock(m_mtxInstall);
    JoinIfOther(m_installThread);
}

// [SECTION] Manifest step

void CMsgManager::FetchManifestAsync(const std::string& url, const ManifestDoneFn& done) {
    m_strManifestUrl = url;
    m_fnManifestDone = done;
    JoinIfOther(m_manifestThread);
    m_manifestThread = std::thread(&CMsgManager::ManifestThread, this, url, done);
}

void CMsgManager::FetchManifest(const std::string& url) { RunManifestStep(url); }

void CMsgManager::ManifestThread(std::string url, ManifestDoneFn done) {
    ManifestTable table = RunManifestStep(url);
    if (done && !m_bShutdown) done(table);
}

// [SECTION] Jobs and ticks (download records)

void CMsgManager::StartMonitor(const InfoFn& onInfo, const StepFn& onStep, const ErrorFn& onError) {
    m_sigInfo.disconnect_all_slots();
    m_sigStep.disconnect_all_slots();
    m_sigError.disconnect_all_slots();
    if (onInfo) m_sigInfo.connect(onInfo);
    if (onStep) m_sigStep.connect(onStep);
    if (onError) m_sigError.connect(onError);
    {
        std::lock_guard<std::mutex> lock(m_mtxTick);
        m_nPhase = PHASE_DOWNLOADING;
    }
    {
        // The window may end the monitor on its thread right now; once it
        // has, no tick thread starts again.
        std::lock_guard<std::mutex> lock(m_mtxMonitor);
        if (!m_tickThread.joinable() && !m_bMonitorStopped) {
            m_tLastTick = std::chrono::steady_clock::now();
            m_tickThread = std::thread(&CMsgManager::TickLoop, this);
        }
    }
    // The window starts its jobs before it calls this; a small file may be
    // complete already, and its news waited for the slots.
    {
        std::lock_guard<std::mutex> lock(m_mtxFinished);
        m_bMonitorStarted = true;
    }
    CheckAllFinished();
}

void CMsgManager::StopTicks() {
    {
        std::lock_guard<std::mutex> lock(m_mtxTick);
        m_bTickStop = true;
    }
    m_cvTick.notify_all();
}

void CMsgManager::StopMonitor() {
    std::thread tick;
    {
        std::lock_guard<std::mutex> lock(m_mtxMonitor);
        m_bMonitorStopped = true;
        tick = std::move(m_tickThread);
    }
    StopTicks();
    // A tick takes a few milliseconds at most: it only reads the jobs'
    // counters and posts.
    JoinIfOther(tick);
}

void CMsgManager::AddDownloadFile(const std::shared_ptr<CDownloadFile>& job) {
    if (!job) return;
    std::weak_ptr<CDownloadFile> weak = job;
    job->SetCallbacks([this](const _tagDownloadInfo& info) { OnRangeProgress(info); },
                      [this](const std::wstring& target) { OnRangeFinished(target); },
                      [this, weak](const int& code) { OnRangeError(code, weak); });
    // A start or stop thread of an earlier batch may still be walking the jobs.
    std::lock_guard<std::mutex> lock(m_mtxJobs);
    m_vecJobs.push_back(job);
}

std::thread CMsgManager::AfterEarlierWalks(std::function<void()> fnWalk) {
    // The new thread takes the threads of the earlier requests along and
    // waits for them: a start asked for right after a stop must not take
    // the jobs' lock first and then be undone by the stop.
    return std::thread([this, start = std::move(m_startAllThread),
                        stop = std::move(m_stopAllThread), fnWalk = std::move(fnWalk)]() mutable {
        if (start.joinable()) start.join();
        if (stop.joinable()) stop.join();
        std::lock_guard<std::mutex> lock(m_mtxJobs);
        fnWalk();
    });
}

void CMsgManager::StartAll() {
    SetLastFailure({});
    m_startAllThread = AfterEarlierWalks([this] {
        for (const auto& job : m_vecJobs) job->Start();
    });
}

void CMsgManager::StopAll() {
    m_stopAllThread = AfterEarlierWalks([this] { StopJobs(); });
}

void CMsgManager::StopJobs() {
    // Every transfer and pause ends at the same time; the joins that follow
    // then wait for the slowest job only once.
    for (const auto& job : m_vecJobs) job->RequestStop();
    for (const auto& job : m_vecJobs) job->Stop();
}

void CMsgManager::TickLoop() {
    using namespace std::chrono;
    std::unique_lock<std::mutex> lock(m_mtxTick);
    while (!m_bTickStop) {
        const auto elapsed = duration_cast<milliseconds>(steady_clock::now() - m_tLastTick);
        if (elapsed > milliseconds(500)) {
            if (m_nPhase == PHASE_DOWNLOADING) {
                lock.unlock();
                OnTick();
                lock.lock();
            }
            m_tLastTick = steady_clock::now();
            continue;
        }
        m_cvTick.wait_for(lock, milliseconds(501) - elapsed, [this] { return m_bTickStop.load(); });
    }
}

_tagDownloadInfo CMsgManager::ComposeDownloadRecord(double dPercent, double dSpeed, uint32_t nTotal,
                                                    uint32_t nDone) {
    _tagDownloadInfo info;
    info.nType = INFO_TYPE_DOWNLOAD;
    info.dPercent = dPercent;
    info.dSpeed = dSpeed;
    info.nBytesDone = nDone;
    info.nBytesTotal = nTotal;
    int h = 0, m = 0, s = 0;
    if (dSpeed != 0.0) {
        const double seconds = static_cast<double>(static_cast<uint32_t>(nTotal - nDone)) / dSpeed;
        // A speed close to zero must not overflow the hours.
        const double hours = std::min(std::trunc(seconds / 3600.0), 999999.0);
        h = static_cast<int>(hours);
        if (hours < 999999.0) {
            m = static_cast<int>(std::trunc((seconds - h * 3600.0) / 60.0));
            s = static_cast<int>(std::trunc(seconds - h * 3600.0 - m * 60.0));
        }
    }
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%02d:%02d:%02d", h, m, s);
    info.strTime = buf;
    const char* unit = "B";
    if (dSpeed > 1073741824.0) {
        dSpeed /= 1073741824.0;
        unit = "G";
    } else if (dSpeed > 1048576.0) {
        dSpeed /= 1048576.0;
        unit = "MB";
    } else if (dSpeed > 1024.0) {
        dSpeed /= 1024.0;
        unit = "KB";
    }
    std::snprintf(buf, sizeof(buf), "%.2f%s/s", dSpeed, unit);
    info.strSpeed = buf;
    return info;
}

void CMsgManager::OnTick() {
    std::lock_guard<std::mutex> lock(m_mtxTick);
    // The last job may have finished since the tick began: then the final
    // record has been sent and this one would come after it.
    if (m_nPhase != PHASE_DOWNLOADING) return;
    double dPercent = 0.0, dSpeed = 0.0;
    uint32_t nDone = 0;
    for (const auto& job : m_vecJobs) {
        double p = 0.0, v = 0.0;
        unsigned d = 0;
        job->GetProgress(p, v, d);
        dSpeed += v;
        dPercent += static_cast<double>(g_fDownloadFileWeight) * p;
        nDone += d;
    }
    m_sigInfo(ComposeDownloadRecord(dPercent, dSpeed, g_nTotalDownloadBytes, nDone));
}

void CMsgManager::ReportComplete() {
    _tagDownloadInfo info;
    info.nType = INFO_TYPE_DOWNLOAD;
    info.dPercent = 100.0;
    info.strTime = "00:00:00";
    info.strSpeed = "0.00B/s";
    info.nBytesDone = info.nBytesTotal = g_nTotalDownloadBytes;
    m_sigInfo(info);
}

void CMsgManager::OnRangeProgress(const _tagDownloadInfo&) {
    // Not forwarded: the tick polls every job instead.
}

void CMsgManager::OnRangeError(const int& code, const std::weak_ptr<CDownloadFile>& job) {
    // The job calls this on its own worker, so it is alive.
    if (std::shared_ptr<CDownloadFile> pJob = job.lock()) SetLastFailure(pJob->GetLastFailure());
    m_sigError(code, MSG_STEP_DOWNLOAD);
}

void CMsgManager::SetLastFailure(const _tagFailure& failure) {
    std::lock_guard<std::mutex> lock(m_mtxFailure);
    m_lastFailure = failure;
}

_tagFailure CMsgManager::GetLastFailure() const {
    std::lock_guard<std::mutex> lock(m_mtxFailure);
    return m_lastFailure;
}

// [SECTION] Merge and runners

void CMsgManager::OnRangeFinished(const std::wstring&) { CheckAllFinished(); }

void CMsgManager::CheckAllFinished() {
    std::lock_guard<std::mutex> lock(m_mtxFinished);
    if (!m_bMonitorStarted) return;
    if (m_vecJobs.empty()) return;
    for (const auto& job : m_vecJobs) {
        if (!job->IsFinished()) return;
    }
    std::multimap<std::wstring, std::wstring> parts;
    for (const auto& job : m_vecJobs) parts.emplace(job->GetTargetPath(), job->GetPartPath());
    if (m_bMergeStarted || m_bShutdown) return;
    m_bMergeStarted = true;
    {
        std::lock_guard<std::mutex> tick(m_mtxTick);
        m_nPhase = PHASE_MERGING;
        ReportComplete();
        m_bTickStop = true;
    }
    m_cvTick.notify_all();
    m_sigStep(std::map<std::wstring, std::wstring>(), MSG_STEP_MERGE);
    CSingleton<CFStream>::GetInstance()->StartMerge(
        parts, [this](const std::map<std::wstring, std::wstring>& result) { OnMerged(result); });
}

void CMsgManager::OnMerged(const std::map<std::wstring, std::wstring>& result) {
    CInstallPublic* pContext = CSingleton<CInstallPublic>::GetInstance();
    _tagFailure mergeFailure = CSingleton<CFStream>::GetInstance()->GetMergeFailure();
    if (mergeFailure.nKind != E_FAILURE_KIND::None) SetLastFailure(mergeFailure);
    for (const auto& entry : result) {
        const std::wstring& path = entry.first;
        const int64_t t = pContext->GetRemoteFileTime(FileNameOfPath(path));
        // The server's time is what lets a later run reuse the file.
        if (CFileUtil::IsExistingFile(path)) CFileUtil::SetFileWriteTime(path, t);
    }
    // The framework installer runs before the product's, which needs it,
    // whatever the order of their names; the others follow in path order.
    const std::wstring strFramework = pContext->GetNetFrameName();
    auto isFramework = [&](const std::wstring& path) {
        return !strFramework.empty() &&
               FileNameOfPath(path).find(strFramework) != std::wstring::npos;
    };
    for (const auto& entry : result)
        if (isFramework(entry.first)) CreateRunner(entry.first);
    for (const auto& entry : result)
        if (!isFramework(entry.first)) CreateRunner(entry.first);
    m_sigStep(result, MSG_STEP_DOWNLOAD);
    StartInstall();
}

void CMsgManager::CreateRunner(const std::wstring& path) {
    CInstallPublic* pContext = CSingleton<CInstallPublic>::GetInstance();
    const std::wstring spec = pContext->GetRunnerSpec(FileNameOfPath(path));
    const std::wstring progressPath = pContext->GetTempDir() + L"progress.txt";
    RunnerProgressFn callback = [this](const std::wstring& name, const double& percent) {
        OnRunnerProgress(name, percent);
    };
    IOLInteract* pRunner =
        CSingleton<COLInteractFactory>::GetInstance()->Create(spec, progressPath, path, callback);
    if (pRunner == nullptr) return;
    std::lock_guard<std::mutex> lock(m_mtxRunners);
    m_queRunners.emplace_back(pRunner);
}

void CMsgManager::ClearRunners() {
    std::deque<std::unique_ptr<IOLInteract>> drop;
    {
        std::lock_guard<std::mutex> lock(m_mtxRunners);
        drop.swap(m_queRunners);
    }
}

void CMsgManager::OnRunnerProgress(const std::wstring& name, const double& percent) {
    _tagDownloadInfo info;
    info.nType = INFO_TYPE_INSTALL;
    info.wstrName = name;
    info.dPercent = percent;
    m_sigInfo(info);
}

// [SECTION] Install thread

bool CMsgManager::RetryInstall() {
    if (m_bShutdown || m_nPhase == PHASE_INSTALLING) return false;
    std::vector<std::wstring> vecPaths;
    {
        std::lock_guard<std::mutex> lock(m_mtxRunners);
        if (!m_queRunners.empty()) return false;
        vecPaths = m_vecInstalled;
    }
    if (vecPaths.empty()) return false;
    platform::LogF("install", "installation runs again from the %zu downloaded installer(s)",
                   vecPaths.size());
    for (const std::wstring& path : vecPaths) CreateRunner(path);
    StartInstall();
    return true;
}

_tagInstallFailure CMsgManager::GetInstallFailure() const {
    std::lock_guard<std::mutex> lock(m_mtxFailure);
    return m_installFailure;
}

void CMsgManager::StartInstall() {
    if (m_bShutdown) return;
    {
        std::lock_guard<std::mutex> lock(m_mtxTick);
        m_nPhase = PHASE_INSTALLING;
    }
    std::lock_guard<std::mutex> lock(m_mtxInstall);
    JoinIfOther(m_installThread);
    m_installThread = std::thread(&CMsgManager::InstallLoop, this);
}

std::wstring CMsgManager::ProductExePath(const std::wstring& strInstallDir,
                                         const std::wstring& strExeName) {
    if (strInstallDir.empty() || strInstallDir.back() == L'\\' || strInstallDir.back() == L'/')
        return strInstallDir + strExeName;
    return strInstallDir + L"\\" + strExeName;
}

void CMsgManager::InstallLoop() {
    CInstallPublic* pContext = CSingleton<CInstallPublic>::GetInstance();
    // Each runner follows a progress file in a private folder of its own, so
    // nothing of an earlier run can be read as progress, and a file of that
    // name in the temporary folder belongs to someone else.
    {
        std::lock_guard<std::mutex> lock(m_mtxFailure);
        m_installFailure = _tagInstallFailure{};
    }
    std::vector<std::wstring> vecInstalled;
    bool bRunnerFailed = false;
    _tagInstallFailure failedRun;  // the first runner that failed
    _tagInstallFailure reported;   // the first reason any runner gave
    for (;;) {
        std::unique_ptr<IOLInteract> runner;
        {
            std::lock_guard<std::mutex> lock(m_mtxRunners);
            if (m_queRunners.empty()) break;
            runner = std::move(m_queRunners.front());
            m_queRunners.pop_front();
        }
        vecInstalled.push_back(runner->GetInstaller());
        runner->Run();
        runner->Wait();
        const _tagInstallFailure failure = runner->GetFailure();
        if (runner->HasFailed() && !bRunnerFailed) failedRun = failure;
        if (reported.nKind == E_INSTALL_FAILURE::None) reported = failure;
        bRunnerFailed = bRunnerFailed || runner->HasFailed();
    }

    {
        std::lock_guard<std::mutex> lock(m_mtxRunners);
        m_vecInstalled = std::move(vecInstalled);
    }
    {
        std::lock_guard<std::mutex> lock(m_mtxTick);
        m_nPhase = PHASE_FINISHED;
        m_bTickStop = true;
    }
    m_cvTick.notify_all();
    const std::wstring exe =
        ProductExePath(pContext->GetInstallDir(), pContext->GetDefaultExeName());
    // The executable alone would also be there after a failed run over an
    // earlier installation.
    const bool bInstalled =
        !bRunnerFailed && !pContext->GetDefaultExeName().empty() && CFileUtil::IsExistingFile(exe);
    if (!bInstalled) {
        std::lock_guard<std::mutex> lock(m_mtxFailure);
        m_installFailure = failedRun.nKind != E_INSTALL_FAILURE::None ? failedRun : reported;
    }
    m_sigStep(std::map<std::wstring, std::wstring>(),
              bInstalled ? MSG_STEP_INSTALL_DONE : MSG_STEP_INSTALL_FAILED);
}
