// CMsgManager: the engine's coordinator between the download window and the
// work threads. This part holds the manifest step; the job polling, merge
// start, installer queue and install thread build on the same object.
//
// One instance: CSingleton<CMsgManager>. Public operations are called on the
// window's thread. Everything it reports goes through its three signals,
// which are emitted on the thread where the event happens; the window's
// slots only copy and post. The destructor joins every thread it owns.
#pragma once

#include <atomic>
#include <boost/function.hpp>
#include <boost/signals2/signal.hpp>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/DownloadFile.h"
#include "engine/DownloadInfo.h"
#include "engine/Manifest.h"

class CMsgManager {
public:
    using ManifestDoneFn = boost::function<void(const std::map<std::string, unsigned>&)>;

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

private:
    void ManifestThread(std::string url, ManifestDoneFn done);

    std::thread m_manifestThread;
    boost::signals2::signal<void(const _tagDownloadInfo&)> m_sigInfo;
    boost::signals2::signal<void(const std::map<std::wstring, std::wstring>&, const E_MSG_STEP&)> m_sigStep;
    boost::signals2::signal<void(const int&, const E_MSG_STEP&)> m_sigError;
    ManifestDoneFn m_fnManifestDone;  // window's thread only; the thread runs on a copy
    std::string m_strManifestUrl;     // window's thread only; the thread runs on a copy
};
