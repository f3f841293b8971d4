// CDownloadFrame: the download and installation window. One second after it
// is created it asks the orchestrator for the update-check manifest; from the
// answer it decides which installers are needed, reuses complete earlier
// downloads or cuts the files into range jobs, starts the work and from then
// on only reacts: records and steps of the orchestrator become progress-panel
// updates and page changes (running, network failure, complete, installation
// failure), the slideshow runs meanwhile, and the buttons retry, open the
// manual-download page, end the installer or start the product. The failure pages
// say why: the installation's reason with the program's log, or the Downloads
// folder that could not take the download.
//
// Threads: the window, its messages, timers and controls belong to the UI
// thread. OnManifest runs on the orchestrator's manifest thread and the three
// slots on its work threads: they touch no control and no timer, they store
// what they got and post a message (1125, 1126, 1127, or the private
// WM_FLOW_STARTED that hands the control and timer part of the start to the
// UI thread). The object is created with new by the entry and not deleted
// when its window goes; the entry keeps it for the life of the process.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/DownloadFile.h"
#include "engine/DownloadInfo.h"
#include "toolkit/UIlib.h"
#include "ui/BaseImpi.h"
#include "ui/ProgressText.h"

class CDownloadUI;

class CDownloadFrame : public DuiLib::CWindowWnd, public DuiLib::INotifyUI, public CBaseImpi {
public:
    static constexpr UINT WM_DOWNLOAD_INFO = WM_USER + 101;
    static constexpr UINT WM_DOWNLOAD_STEP = WM_USER + 102;
    static constexpr UINT WM_DOWNLOAD_ERROR = WM_USER + 103;
    // Posted by OnManifest when the flow has started; wParam 1 when every
    // needed file was reused (installing), 0 when jobs download.
    static constexpr UINT WM_FLOW_STARTED = WM_USER + 104;
    static constexpr UINT_PTR ID_TIMER_SLIDESHOW = 1;
    static constexpr UINT_PTR ID_TIMER_REFETCH = 2;
    static constexpr UINT_PTR ID_TIMER_START = 3;
    static constexpr UINT SLIDESHOW_INTERVAL_MS = 8000;
    static constexpr UINT REFETCH_DELAY_MS = 500;
    static constexpr UINT START_DELAY_MS = 1000;
    static constexpr uint32_t NETFX_RELEASE_THRESHOLD = 394802;

    CDownloadFrame();
    ~CDownloadFrame() override = default;

    void Notify(DuiLib::TNotifyUI& msg) override;

    // Manifest callback (manifest thread): true when the flow was started.
    bool OnManifest(const std::map<std::string, unsigned>& urlSizes);
    // The orchestrator's slots (work threads): store and post only.
    void OnDownloadInfo(const _tagDownloadInfo& info);
    void OnStep(const std::map<std::wstring, std::wstring>& files, const E_MSG_STEP& step);
    void OnDownloadError(const int& code, const E_MSG_STEP& step);

    bool RequestManifest();
    void ShowOfflinePage();
    void RestartDownload();
    void ShowOverPage();
    void ShowErrorPage();
    // The installation-failure page's Retry: installs again from the downloaded files.
    void RetryInstall();
    void OpenManualDownloadPage();
    void LaunchProduct();
    int ShowCloseDialog();
    void NextSlide();
    void SetSlideCaption(const std::wstring& strTitle, const std::wstring& strText, const int& x,
                         const int& y);

    // Panel operations (UI thread).
    void UpdateProgressPanel(DuiLib::CControlUI* pRoot, const _tagDownloadInfo& info);
    void ResetPanel();
    void ShowWaitStatus();

    int GetExitCode() const { return m_nExitCode; }

protected:
    LPCTSTR GetWindowClassName() const override { return L"reelwright-download"; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    virtual LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);

private:
    LRESULT OnCreate();
    LRESULT OnClose(BOOL& bHandled);
    void OnProgressMessage(UINT uMsg, LPARAM lParam);
    void OnFlowStarted(bool bAllPresent);
    void ResetFlow();
    void StartFlow(const bool& allPresent);
    // Stops the transfers without waiting for them (UI thread).
    void StopJobs();
    void EndWithResult();
    // The close button, and a close from outside on a page that may close.
    void OnCloseButton();
    // A termination request (WM_ENDSESSION): stops the transfers and ends at once.
    void EndSession();

    int32_t m_nExitCode = 0;
    CDownloadUI* m_pDownloadCtrl = nullptr;
    std::vector<std::shared_ptr<CDownloadFile>>
        m_vecJobs;             // manifest thread fills it before the UI reads it
    std::mutex m_mtxLastInfo;  // guards m_lastInfo
    _tagDownloadInfo m_lastInfo;
    ProgressText::CStallWatch m_stallWatch;  // UI thread; download records only
    uint32_t m_nFileSize = 0;
    std::wstring m_strManifestUrl;
    bool m_bClosing = false;       // the window decided to close; WM_CLOSE goes through
    bool m_bAsking = false;        // the close dialog is open
    bool m_bCompletePage = false;  // the complete page is shown
};
