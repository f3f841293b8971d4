// Records what the orchestrator's three signals deliver, in order, for the
// orchestrator tests; waits (bounded) for steps.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/MsgManager.h"

namespace enginetest {

// Keeps every delivery from the manager's three signals under one mutex. Each Add wakes all
// waiters, and the waits scan the full step list, so a step that arrived before a wait began still
// satisfies it.
class CEventLog {
public:
    enum E_KIND { E_RECORD, E_STEP, E_ERROR };

    // Connects the slots now, or (bLater) leaves that to StartMonitor.
    void Attach(CMsgManager& manager, bool bLater = false) {
        // With bLater nothing is connected here, and the caller must call StartMonitor itself, as
        // InstallFlow's OnManifest does once its jobs are queued.
        if (!bLater) StartMonitor(manager);
    }
    void StartMonitor(CMsgManager& manager) {
        // Each slot forwards to Add with empty defaults for the arguments its kind does not carry:
        // records have no files or step, and errors have no files.
        manager.StartMonitor(
            [this](const _tagDownloadInfo& info) { Add(E_RECORD, info, {}, {}, 0); },
            [this](const std::map<std::wstring, std::wstring>& files, const E_MSG_STEP& step) {
                Add(E_STEP, {}, files, step, 0);
            },
            [this](const int& code, const E_MSG_STEP& step) { Add(E_ERROR, {}, {}, step, code); });
    }

    bool WaitForStep(E_MSG_STEP step, std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(m_mtx);
        // Returns true as soon as the step has ever been recorded, and false once the limit passes
        // without it.
        return m_cv.wait_for(lock, limit, [&] {
            for (E_MSG_STEP s : m_vecSteps)
                if (s == step) return true;
            return false;
        });
    }
    // Waits for MSG_STEP_INSTALL_DONE or MSG_STEP_INSTALL_FAILED.
    bool WaitForEnd(std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(m_mtx);
        return m_cv.wait_for(lock, limit, [&] {
            for (E_MSG_STEP s : m_vecSteps)
                if (s == MSG_STEP_INSTALL_DONE || s == MSG_STEP_INSTALL_FAILED) return true;
            return false;
        });
    }

    std::vector<E_MSG_STEP> Steps() {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_vecSteps;
    }
    std::vector<_tagDownloadInfo> Records() {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_vecRecords;
    }
    std::vector<int> Errors() {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_vecErrors;
    }
    // Kinds in arrival order, download records only once per run of them.
    std::vector<E_KIND> Order() {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_vecOrder;
    }
    // Everything in arrival order as text, e.g. "D100 S4 S1 I50 S2".
    std::string Trace() {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_strTrace;
    }
    std::map<std::wstring, std::wstring> MergedFiles() {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_mapMerged;
    }

private:
    void Add(E_KIND kind, const _tagDownloadInfo& info,
             const std::map<std::wstring, std::wstring>& files, E_MSG_STEP step, int code) {
        std::lock_guard<std::mutex> lock(m_mtx);
        // Consecutive records collapse into one entry, while steps and errors are always appended.
        // For example, record, record, step, record gives E_RECORD E_STEP E_RECORD.
        if (m_vecOrder.empty() || m_vecOrder.back() != kind || kind != E_RECORD)
            m_vecOrder.push_back(kind);
        if (kind == E_RECORD) {
            m_vecRecords.push_back(info);
            m_strTrace += (info.nType == INFO_TYPE_DOWNLOAD ? " D" : " I") +
                          std::to_string(static_cast<int>(info.dPercent));
        } else if (kind == E_STEP) {
            m_vecSteps.push_back(step);
            // Only the download step's file map is kept, replacing any earlier one, and
            // MergedFiles stays empty if that step never comes.
            if (step == MSG_STEP_DOWNLOAD) m_mapMerged = files;
            m_strTrace += " S" + std::to_string(static_cast<int>(step));
        } else {
            m_vecErrors.push_back(code);
            m_strTrace += " E" + std::to_string(code);
        }
        m_cv.notify_all();
    }

    std::mutex m_mtx;
    std::condition_variable m_cv;
    std::vector<E_KIND> m_vecOrder;
    std::vector<_tagDownloadInfo> m_vecRecords;
    std::vector<E_MSG_STEP> m_vecSteps;
    std::vector<int> m_vecErrors;
    std::map<std::wstring, std::wstring> m_mapMerged;
    std::string m_strTrace;
};

}  // namespace enginetest
