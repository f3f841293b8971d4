#include "engine/MsgManager.h"

CMsgManager::~CMsgManager() {
    if (m_manifestThread.joinable()) {
        if (m_manifestThread.get_id() == std::this_thread::get_id())
            m_manifestThread.detach();
        else
            m_manifestThread.join();
    }
}

void CMsgManager::FetchManifestAsync(const std::string& url, const ManifestDoneFn& done) {
    m_strManifestUrl = url;
    m_fnManifestDone = done;
    if (m_manifestThread.joinable()) {
        // Called from the previous step's own completion function: that
        // thread is in its last statement and needs no waiting for.
        if (m_manifestThread.get_id() == std::this_thread::get_id())
            m_manifestThread.detach();
        else
            m_manifestThread.join();
    }
    m_manifestThread = std::thread(&CMsgManager::ManifestThread, this, url, done);
}

void CMsgManager::FetchManifest(const std::string& url) {
    RunManifestStep(url);
}

void CMsgManager::ManifestThread(std::string url, ManifestDoneFn done) {
    ManifestTable table = RunManifestStep(url);
    if (done) done(table);
}
