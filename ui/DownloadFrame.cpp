// Sections: construction and messages; the manifest decision and the flow
// (manifest thread); the slots; pages; buttons; panel and slideshow.
#include "ui/DownloadFrame.h"

#include <boost/bind/bind.hpp>
#include <span>

#include "context/InstallPublic.h"
#include "engine/DownloadPlan.h"
#include "engine/FileName.h"
#include "engine/MsgManager.h"
#include "i18n/LanguageManager.h"
#include "installers/NetFx.h"
#include "platform/Log.h"
#include "platform/Path.h"
#include "platform/Shell.h"
#include "platform/Singleton.h"
#include "platform/Utf8.h"
#include "ui/CloseDialog.h"
#include "ui/Download.h"
#include "ui/DownloadUI.h"
#include "ui/FailureText.h"
#include "ui/Slideshow.h"
#include "ui/WebPageOpener.h"

using namespace DuiLib;

namespace {

// Accessors for the shared singletons: the installation context and the download manager, the same
// instances for every handler below.
CInstallPublic& Context() { return *CSingleton<CInstallPublic>::GetInstance(); }
CMsgManager& Manager() { return *CSingleton<CMsgManager>::GetInstance(); }

// Width and height of the close dialog, passed to ShowCentredOver.
constexpr int CLOSE_DIALOG_WIDTH = 454;
constexpr int CLOSE_DIALOG_HEIGHT = 242;
// Stage values stored in and compared against the context's stage: running after a restart or
// retry, failed on the offline and error pages.
constexpr int STAGE_RUNNING = 1;
constexpr int STAGE_FAILED = 3;

CLanguageManager& Languages() { return *CSingleton<CLanguageManager>::GetInstance(); }

// A plain function over the language manager, handed to FailureText as its translator.
std::wstring Translate(const wchar_t* pKey) { return Languages().Translate(pKey); }

// Sets a control's text only when the layout has a control of that name; a missing name is
// skipped.
void SetControlText(CPaintManagerUI& pm, const wchar_t* pName, const std::wstring& strText) {
    if (CControlUI* p = pm.FindControl(pName)) p->SetText(strText.c_str());
}

// Shows or hides a control of the layout when it has one.
void ShowControl(CPaintManagerUI& pm, const wchar_t* pName, bool bShow) {
    if (CControlUI* p = pm.FindControl(pName)) p->SetVisible(bShow);
}

}  // namespace

// ---- Construction and messages ---------------------------------------------

CDownloadFrame::CDownloadFrame() {
    // The title key and the fifteen controls whose user data ApplyTexts turns into their text;
    // this only records names, the translation happens in OnCreate once the layout exists.
    SetTitleKey(L"Corvanta Reelwright Setup");
    for (const wchar_t* pName :
         {L"DownloadLable", L"Download_PageNomal_Title", L"Download_PageNomal_Text",
          L"Download_PageOffline_Title", L"Download_PageOffline_Text", L"Download_PageOver_Title",
          L"Download_PageOver_Text", L"Download_PageError_Title", L"Download_PageError_Text",
          L"DownloadNow", L"StartNow", L"Offlinedownload", L"Restartdownload", L"RestartInstall",
          L"OfflinedownloadInstall"})
        AddTextControl(pName);
}

// Handlers that leave bHandled TRUE return their result here; everything else goes to the paint
// manager and then to the default window procedure.
LRESULT CDownloadFrame::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    BOOL bHandled = TRUE;
    LRESULT lRes = 0;
    switch (uMsg) {
        // Returns at once, so the paint manager never sees WM_CREATE; OnCreate itself builds the
        // layout and attaches it.
        case WM_CREATE:
            return OnCreate();
        // Destroying the window ends the message loop, so the program leaves only once the window
        // is gone.
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        case WM_SIZE:
            lRes = OnSize(uMsg, wParam, lParam, bHandled);
            break;
        case WM_GETMINMAXINFO:
            lRes = OnGetMinMaxInfo(uMsg, wParam, lParam, bHandled);
            break;
        case WM_NCHITTEST:
            lRes = OnNcHitTest(uMsg, wParam, lParam, bHandled);
            break;
        case WM_SYSCOMMAND:
            lRes = OnSysCommand(uMsg, wParam, lParam, bHandled);
            break;
        // Returning 0 for the non-client size and paint keeps the whole window as client area; the
        // caption double click gets no default action.
        case WM_NCCALCSIZE:
        case WM_NCPAINT:
        case WM_NCLBUTTONDBLCLK:
            return 0;
        case WM_CLOSE:
            lRes = OnClose(bHandled);
            break;
        // The session may always end; the transfers are stopped in WM_ENDSESSION, not here.
        case WM_QUERYENDSESSION:
            return TRUE;
        // Only a session that really ends (wParam nonzero) stops the work; a cancelled end leaves
        // everything running.
        case WM_ENDSESSION:
            if (wParam) EndSession();
            return 0;
        case WM_TIMER:
            lRes = OnTimer(uMsg, wParam, lParam, bHandled);
            break;
        // Posted by the slots on work threads; the panel and pages change here, on the UI thread.
        case WM_DOWNLOAD_INFO:
        case WM_DOWNLOAD_STEP:
            OnProgressMessage(uMsg, lParam);
            return 0;
        case WM_DOWNLOAD_ERROR:
            ShowOfflinePage();
            return 0;
        // Posted by OnManifest after the flow has started; wParam 1 means every file was already
        // on disk and only the install runs.
        case WM_FLOW_STARTED:
            OnFlowStarted(wParam != 0);
            return 0;
        // A minimised window skips painting; otherwise the paint goes on to the paint manager.
        case WM_PAINT:
            if (::IsIconic(GetHWND())) return 0;
            bHandled = FALSE;
            break;
        default:
            bHandled = FALSE;
    }
    if (bHandled) return lRes;
    if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

// Builds the layout with CDownload as builder callback, finds the progress control, translates the
// texts and starts the delay before the first manifest request.
LRESULT CDownloadFrame::OnCreate() {
    // Needed only while RunCreationProcedure builds the layout, so a local object is enough.
    CDownload callback;
    RunCreationProcedure(*this, L"DownloadUI.xml", &callback, this);
    CControlUI* pCtrl = m_pm.FindControl(L"DownloadCtrl");
    // Null when the layout has no DownloadCtrl or it is another class; Init is then skipped.
    m_pDownloadCtrl = dynamic_cast<CDownloadUI*>(pCtrl);
    if (m_pDownloadCtrl) m_pDownloadCtrl->Init(L"", L"");
    // After the build, because ApplyTexts looks the listed controls up by name in the built
    // layout.
    ApplyTexts();
    ::SetTimer(GetHWND(), ID_TIMER_START, START_DELAY_MS, nullptr);
    return 0;
}

// The slideshow timer repeats and advances a slide; the start and refetch timers are one-shot,
// killed before the manifest is requested.
LRESULT CDownloadFrame::OnTimer(UINT /*uMsg*/, WPARAM wParam, LPARAM /*lParam*/, BOOL& bHandled) {
    if (wParam == ID_TIMER_SLIDESHOW) {
        NextSlide();
    } else if (wParam == ID_TIMER_REFETCH || wParam == ID_TIMER_START) {
        ::KillTimer(GetHWND(), wParam);
        // Reached when the start delay ran out, or after a restart that had no manifest URL yet.
        RequestManifest();
    } else {
        // The controls' timers (the slideshow's transition frames) go on to the paint manager.
        bHandled = FALSE;
        return 0;
    }
    bHandled = TRUE;
    return 0;
}

// Decides whether WM_CLOSE destroys the window: refused while work runs, an outside close is
// turned into the close-button flow, and only a close with m_bClosing set goes through.
LRESULT CDownloadFrame::OnClose(BOOL& bHandled) {
    const int32_t nPhase = Manager().GetPhase();
    bHandled = TRUE;
    // Downloading, merging or installing: the window stays.
    if (nPhase != PHASE_FINISHED && nPhase != PHASE_IDLE && Context().GetStage() != STAGE_FAILED)
        return 0;
    // A close from outside (Alt+F4, the window manager) is the close button's.
    if (!m_bClosing) {
        // OnCloseButton may ask, then sets m_bClosing and posts WM_CLOSE again, which then passes
        // the check above.
        OnCloseButton();
        return 0;
    }
    // The exit code chosen earlier becomes the context's result just before the window is
    // destroyed.
    Context().SetResult(m_nExitCode);
    bHandled = FALSE;  // the default processing destroys the window
    return 0;
}

void CDownloadFrame::EndSession() {
    // The session ends or the program was told to end: the transfers stop and keep their
    // part files for a later run, nothing asks, and the quit also ends an open dialog's
    // modal loop; the entry then destroys the window.
    m_bClosing = true;
    // m_bClosing set above lets the later WM_CLOSE through OnClose without asking; exit code 0, as
    // for a plain close.
    m_nExitCode = 0;
    Manager().StopMonitor();
    StopJobs();
    Context().SetResult(m_nExitCode);
    ::PostQuitMessage(0);
}

// ---- The manifest decision and the flow (manifest thread) -------------------

bool CDownloadFrame::RequestManifest() {
    // Returns before the manifest arrives; OnManifest is called later with the manifest's map of
    // URL to size, on the manifest thread.
    Manager().FetchManifestAsync(
        Context().GetManifestUrl(),
        boost::bind(&CDownloadFrame::OnManifest, this, boost::placeholders::_1));
    // Always true; the outcome is reported only through OnManifest.
    return true;
}

// Chooses the files to fetch: the .NET framework installer first when the installed release is
// below the threshold, then the product installer. Each is reused from disk or split into range
// jobs; an empty map or a missing size ends in WM_DOWNLOAD_ERROR and the offline page.
bool CDownloadFrame::OnManifest(const std::map<std::string, unsigned>& urlSizes) {
    CInstallPublic& ctx = Context();
    std::vector<std::string> vecTokens;
    // The order of the tokens is the order in which their jobs are queued and started.
    if (!IsNetFxAtLeast(NETFX_RELEASE_THRESHOLD))
        vecTokens.push_back(platform::ToUtf8(ctx.GetNetFrameName()));
    vecTokens.push_back(platform::ToUtf8(ctx.GetInstallerName()));

    // Nothing has been built yet, so the error is reported without a reset.
    if (urlSizes.empty()) {
        OnDownloadError(0, static_cast<E_MSG_STEP>(0));
        return false;
    }
    bool bAllPresent = true;
    for (const std::string& strToken : vecTokens) {
        // The first URL (in key order) that contains the token. A token that no
        // URL contains is a file the host does not offer: treated like a size of 0.
        auto it = urlSizes.begin();
        for (; it != urlSizes.end(); ++it) {
            // Example: token app.exe and keys a/lib.zip, b/app.exe: the loop stops at b/app.exe.
            // An empty token matches nothing, so it gets size 0 and ends the flow.
            if (!strToken.empty() && it->first.find(strToken) != std::string::npos) break;
        }
        const unsigned nSize = it == urlSizes.end() ? 0 : it->second;
        // Clears the runners and jobs already made for earlier tokens before reporting, so a
        // restart begins from a fresh manifest.
        if (nSize == 0) {
            ResetFlow();
            OnDownloadError(0, static_cast<E_MSG_STEP>(0));
            return false;
        }
        const std::string& strUrl = it->first;
        // The local name is the URL's file name, placed in the context's downloads folder.
        const std::wstring strName = platform::FromUtf8(FileNameOfUrl(std::string_view(strUrl)));
        const std::wstring strPath = ctx.GetDownloadsDir() + strName;
        // Set on every token but always the same value; non-empty tells RestartDownload that the
        // manifest was read and jobs exist.
        m_strManifestUrl = platform::FromUtf8(ctx.GetManifestUrl());
        // Ends as the size of the last token handled.
        m_nFileSize = nSize;
        // A file judged reusable against the manifest's size and the remote file time is not
        // fetched; a runner is created for it directly.
        if (IsDownloadReusable(strPath, m_nFileSize, ctx.GetRemoteFileTime(strName))) {
            Manager().CreateRunner(strPath);
            continue;
        }
        bAllPresent = false;
        // Appends this file's range jobs to m_vecJobs; on failure the earlier tokens' work is
        // undone as well.
        if (!CreateRangeJobs(strUrl, strName, nSize, m_vecJobs)) {
            ResetFlow();
            OnDownloadError(0, static_cast<E_MSG_STEP>(0));
            return false;
        }
    }
    // The work starts here on the manifest thread; only the UI changes are posted to the window.
    StartFlow(bAllPresent);
    // The panel, the picture area and the slideshow timer belong to the UI thread.
    ::PostMessageW(GetHWND(), WM_FLOW_STARTED, bAllPresent ? 1 : 0, 0);
    return true;
}

// Forgets what a manifest decision built: the URL (so RestartDownload fetches again), the jobs,
// the runners and the global file count.
void CDownloadFrame::ResetFlow() {
    m_strManifestUrl.clear();
    m_vecJobs.clear();
    Manager().ClearRunners();
    g_nDownloadFileCount = 0;
}

// With every file present only the install runs; otherwise each job is added to the manager and
// started, then the monitor reports info, steps and errors through the three slots below.
void CDownloadFrame::StartFlow(const bool& allPresent) {
    CMsgManager& manager = Manager();
    auto onInfo = boost::bind(&CDownloadFrame::OnDownloadInfo, this, boost::placeholders::_1);
    auto onStep = boost::bind(&CDownloadFrame::OnStep, this, boost::placeholders::_1,
                              boost::placeholders::_2);
    auto onError = boost::bind(&CDownloadFrame::OnDownloadError, this, boost::placeholders::_1,
                               boost::placeholders::_2);
    if (allPresent) {
        manager.StartMonitor(onInfo, onStep, onError);
        manager.StartInstall();
        return;
    }
    // Each job is registered with the manager before it is started.
    for (const auto& job : m_vecJobs) {
        manager.AddDownloadFile(job);
        job->Start();
    }
    manager.StartMonitor(onInfo, onStep, onError);
}

// UI-thread half of the flow start: a fresh stall watch, for an install-only flow a reset panel
// with the animation shown, then the slideshow shows a slide at once and restarts its interval.
void CDownloadFrame::OnFlowStarted(bool bAllPresent) {
    m_stallWatch.Reset();
    if (bAllPresent) {
        ResetPanel();
        ShowControl(m_pm, L"AnimLayout", true);
    }
    ::KillTimer(GetHWND(), ID_TIMER_SLIDESHOW);
    NextSlide();
    ::SetTimer(GetHWND(), ID_TIMER_SLIDESHOW, SLIDESHOW_INTERVAL_MS, nullptr);
}

// ---- The slots (work threads) -----------------------------------------------

void CDownloadFrame::OnDownloadInfo(const _tagDownloadInfo& info) {
    {
        // Work thread: the newest info is copied under the lock; the UI thread copies it out again
        // in OnProgressMessage, so several posts between two reads all show the newest info.
        std::lock_guard<std::mutex> lock(m_mtxLastInfo);
        m_lastInfo = info;
    }
    ::PostMessageW(GetHWND(), WM_DOWNLOAD_INFO, WM_DOWNLOAD_INFO,
                   reinterpret_cast<LPARAM>(&m_lastInfo));
}

// Forwards only the step, as lParam; the file map is not used.
void CDownloadFrame::OnStep(const std::map<std::wstring, std::wstring>& /*files*/,
                            const E_MSG_STEP& step) {
    ::PostMessageW(GetHWND(), WM_DOWNLOAD_STEP, WM_DOWNLOAD_STEP, static_cast<LPARAM>(step));
}

// Every error, whatever its code or step, posts WM_DOWNLOAD_ERROR, which leads to the offline
// page.
void CDownloadFrame::OnDownloadError(const int& /*code*/, const E_MSG_STEP& step) {
    ::PostMessageW(GetHWND(), WM_DOWNLOAD_ERROR, WM_DOWNLOAD_ERROR, static_cast<LPARAM>(step));
}

// UI thread: info refreshes the panel; steps change stage: download done stops the jobs and resets
// the panel for installing, install done shows the complete page, install failure the error page,
// merging the wait state.
void CDownloadFrame::OnProgressMessage(UINT uMsg, LPARAM lParam) {
    CControlUI* pRoot = ProgressPanel::GetRoot(m_pDownloadCtrl);
    // Without a panel root nothing is shown, including the page changes of the steps below.
    if (!pRoot) return;
    if (uMsg == WM_DOWNLOAD_INFO) {
        _tagDownloadInfo info;
        {
            std::lock_guard<std::mutex> lock(m_mtxLastInfo);
            info = m_lastInfo;
        }
        UpdateProgressPanel(pRoot, info);
        return;
    }
    // The step travels in lParam; wParam only repeats the message id.
    switch (lParam) {
        case MSG_STEP_DOWNLOAD:
            StopJobs();
            ProgressPanel::Complete(pRoot);
            ResetPanel();
            break;
        case MSG_STEP_INSTALL_DONE:
            ProgressPanel::Complete(pRoot);
            ShowOverPage();
            break;
        case MSG_STEP_INSTALL_FAILED:
            ShowErrorPage();
            break;
        case MSG_STEP_MERGE:
            ShowWaitStatus();
            break;
        default:
            break;
    }
}

// ---- Pages ------------------------------------------------------------------

namespace {

// A page of the window: the controls it shows and hides, in this order (a control
// the layout lacks is skipped), and the background picture of the window.
struct _tagPageControl {
    const wchar_t* pName;
    bool bShow;
};
// controls is a view over one of the constant arrays below, so a page needs no storage of its own.
struct _tagPage {
    std::span<const _tagPageControl> controls;
    const wchar_t* pBackground;
};

// Offline page: failure header and offline texts, with the close button but no minimise.
constexpr _tagPageControl kOfflineControls[] = {
    {L"DownloadCtrl", false},
    {L"HorzontalLayout_Download_Nomal", false},
    {L"HorzontalLayout_Download_Offline", true},
    {L"Title", true},
    {L"AnimLayout", false},
    {L"Download_Page_Offline", true},
    {L"minbtn", false},
    {L"closebtn", true},
};
constexpr _tagPage kOfflinePage{kOfflineControls, L"file='NetFaild.png'"};

// Running page: progress control, animation and minimise, with no close button.
constexpr _tagPageControl kRunningControls[] = {
    {L"DownloadCtrl", true},
    {L"HorzontalLayout_Download_Nomal", true},
    {L"HorzontalLayout_Download_Offline", false},
    {L"Title", false},
    {L"AnimLayout", true},
    {L"Download_Page_Offline", false},
    {L"Download_Page_Error", false},
    {L"minbtn", true},
    {L"closebtn", false},
};
constexpr _tagPage kRunningPage{kRunningControls, L""};

// Complete page: the over texts and StartNow, with the close button.
constexpr _tagPageControl kOverControls[] = {
    {L"DownloadCtrl", false},
    {L"Title", true},
    {L"AnimLayout", false},
    {L"Download_Page_Offline", false},
    {L"Download_Page_Error", false},
    {L"Download_Page_Over", true},
    {L"StartNow", true},
    {L"minbtn", false},
    {L"closebtn", true},
};
constexpr _tagPage kOverPage{kOverControls, L"file='Download.png'"};

// Error page: the only one that lists HorzontalLayout_Install_Error and Download_Page_Nomal.
constexpr _tagPageControl kErrorControls[] = {
    {L"DownloadCtrl", false},
    {L"HorzontalLayout_Download_Nomal", false},
    {L"HorzontalLayout_Download_Offline", false},
    {L"HorzontalLayout_Install_Error", true},
    {L"Title", true},
    {L"AnimLayout", false},
    {L"Download_Page_Nomal", false},
    {L"Download_Page_Offline", false},
    {L"Download_Page_Over", false},
    {L"Download_Page_Error", true},
    {L"minbtn", false},
    {L"closebtn", true},
};
constexpr _tagPage kErrorPage{kErrorControls, L"file='InstallFaild.png'"};

// Applies the list in its order, then sets the background of VerticalLayout_background when the
// layout has it.
void ApplyPage(CPaintManagerUI& pm, const _tagPage& page) {
    for (const _tagPageControl& c : page.controls) ShowControl(pm, c.pName, c.bShow);
    if (CControlUI* p = pm.FindControl(L"VerticalLayout_background"))
        p->SetBkImage(page.pBackground);
}

}  // namespace

// Reached from WM_DOWNLOAD_ERROR: the failed stage lets the window close, all transfers stop, and
// the offline texts come from the manager's last failure.
void CDownloadFrame::ShowOfflinePage() {
    Context().SetStage(STAGE_FAILED);
    Manager().StopAll();
    // A Downloads folder that is full or cannot be written, or a server that
    // answers with an error, is no network problem: the page says what failed.
    const _tagFailure failure = Manager().GetLastFailure();
    // The folder is passed only when the failure names one, converted for display, together with
    // the current language and the translator.
    const FailureText::TPageText page = FailureText::DownloadFailure(
        failure,
        failure.strFolder.empty() ? std::wstring() : platform::ToDisplayPath(failure.strFolder),
        Languages().GetCurrentLanguage(), Translate);
    SetControlText(m_pm, L"Download_PageOffline_Title", page.strTitle);
    SetControlText(m_pm, L"Download_PageOffline_Text", page.strText);
    ApplyPage(m_pm, kOfflinePage);
    ::KillTimer(GetHWND(), ID_TIMER_SLIDESHOW);
}

// Restart button: back to the running page; without a manifest URL the manifest is fetched again
// after a delay.
void CDownloadFrame::RestartDownload() {
    Context().SetStage(STAGE_RUNNING);
    ApplyPage(m_pm, kRunningPage);
    if (m_strManifestUrl.empty()) {
        ::SetTimer(GetHWND(), ID_TIMER_REFETCH, REFETCH_DELAY_MS, nullptr);
        return;
    }
    // The jobs from the last manifest still exist, so the stopped transfers start again without a
    // new fetch.
    Manager().StartAll();
    ::KillTimer(GetHWND(), ID_TIMER_SLIDESHOW);
    ::SetTimer(GetHWND(), ID_TIMER_SLIDESHOW, SLIDESHOW_INTERVAL_MS, nullptr);
}

void CDownloadFrame::RetryInstall() {
    // The installers are on the disk already: only the installation runs again.
    if (!Manager().RetryInstall()) return;
    // Only after the manager accepted the retry; otherwise the error page stays as it is.
    Context().SetStage(STAGE_RUNNING);
    ApplyPage(m_pm, kRunningPage);
    ResetPanel();
    ::KillTimer(GetHWND(), ID_TIMER_SLIDESHOW);
    NextSlide();
    ::SetTimer(GetHWND(), ID_TIMER_SLIDESHOW, SLIDESHOW_INTERVAL_MS, nullptr);
}

// The flag makes the close button ask before closing; the stage is left as it was.
void CDownloadFrame::ShowOverPage() {
    m_bCompletePage = true;
    ApplyPage(m_pm, kOverPage);
    ::KillTimer(GetHWND(), ID_TIMER_SLIDESHOW);
}

// The error text describes the install failure and gives the log's path for display.
void CDownloadFrame::ShowErrorPage() {
    Context().SetStage(STAGE_FAILED);
    SetControlText(
        m_pm, L"Download_PageError_Text",
        FailureText::InstallFailure(Manager().GetInstallFailure(),
                                    platform::ToDisplayPath(platform::GetLogPath()), Translate));
    ApplyPage(m_pm, kErrorPage);
    ::KillTimer(GetHWND(), ID_TIMER_SLIDESHOW);
}

// ---- Buttons ----------------------------------------------------------------

void CDownloadFrame::StopJobs() {
    // Never here: a job may be in the middle of a transfer that ends only at
    // its next progress tick. The stop-all thread stops and joins them.
    Manager().StopAll();
}

// m_bClosing lets the posted WM_CLOSE pass OnClose; posting lets the current handler return first.
void CDownloadFrame::EndWithResult() {
    m_bClosing = true;
    Context().SetResult(m_nExitCode);
    ::PostMessageW(GetHWND(), WM_CLOSE, 0, 0);
}

// Only clicks with a sender are handled; every other notification is dropped.
void CDownloadFrame::Notify(TNotifyUI& msg) {
    if (msg.sType != DUI_MSGTYPE_CLICK || !msg.pSender) return;
    const std::wstring strName = msg.pSender->GetName().Str();
    if (strName == L"closebtn") {
        OnCloseButton();
    } else if (strName == L"minbtn") {
        // Minimising goes through WM_SYSCOMMAND, so OnSysCommand sees it as it sees the system
        // menu's.
        SendMessageW(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (strName == L"Restartdownload") {
        RestartDownload();
    } else if (strName == L"RestartInstall") {
        RetryInstall();
    } else if (strName == L"Offlinedownload" || strName == L"OfflinedownloadInstall") {
        OpenManualDownloadPage();
    } else if (strName == L"StartNow") {
        // Launches, then exit code 1, work stopped and the loop ended directly, without WM_CLOSE.
        LaunchProduct();
        m_nExitCode = 1;
        Manager().StopMonitor();
        StopJobs();
        Context().SetResult(m_nExitCode);
        ::PostQuitMessage(0);
    }
}

// Ignored when already closing or while the close dialog is open, as a WM_CLOSE during its modal
// loop would otherwise open a second one.
void CDownloadFrame::OnCloseButton() {
    if (m_bClosing || m_bAsking) return;
    // Only the complete page asks (the other pages that offer the button are failures).
    if (Context().GetStage() == STAGE_RUNNING && m_bCompletePage) {
        m_bAsking = true;
        const int nDecision = ShowCloseDialog();
        m_bAsking = false;
        // m_bClosing may have been set by EndSession while the dialog ran; then nothing more is
        // done here.
        if (nDecision == 0 || m_bClosing) return;
        if (nDecision == 2) LaunchProduct();
    }
    m_nExitCode = 0;
    Manager().StopMonitor();
    StopJobs();
    EndWithResult();
}

// Runs the close dialog modally over this window and deletes it; the answer is the result the
// dialog stored in the context, 0 when it was dismissed.
int CDownloadFrame::ShowCloseDialog() {
    auto* pDialog = new CCloseDialog();
    pDialog->ShowCentredOver(GetHWND(), L"", UI_WNDSTYLE_DIALOG, CLOSE_DIALOG_WIDTH,
                             CLOSE_DIALOG_HEIGHT);
    delete pDialog;
    return Context().GetResult();
}

// Disables the error page while the URL is looked up and opened, so its buttons cannot be clicked
// again meanwhile.
void CDownloadFrame::OpenManualDownloadPage() {
    CControlUI* pErrorPage = m_pm.FindControl(L"Download_Page_Error");
    if (pErrorPage) pErrorPage->SetEnabled(false);
    // When the context has no manual URL yet, one manifest fetch is made to fill it.
    std::wstring strUrl = Context().GetManualDownloadUrl();
    if (strUrl.empty()) {
        Manager().FetchManifest(Context().GetManifestUrl());
        strUrl = Context().GetManualDownloadUrl();
    }
    // Only a web page is opened: a manifest naming a local file or program
    // must not make the installer run it.
    if (!strUrl.empty() && CWebPageOpener::IsWebAddress(strUrl)) CWebPageOpener::Open(strUrl);
    if (pErrorPage) pErrorPage->SetEnabled(true);
}

void CDownloadFrame::LaunchProduct() {
    // One backslash between folder and name, whether or not the folder ends in one.
    const std::wstring strExe =
        CMsgManager::ProductExePath(Context().GetInstallDir(), Context().GetDefaultExeName());
    // Example: C:\App\run.exe gives C:\App; a path with no backslash, or with one only at index 0,
    // gives an empty folder.
    const size_t nSlash = strExe.rfind(L'\\');
    const std::wstring strFolder =
        nSlash == std::wstring::npos || nSlash == 0 ? std::wstring() : strExe.substr(0, nSlash);
    platform::CProcess process;
    platform::ShellStartFile(strExe, L"", strFolder, SW_SHOWNORMAL, process);
}

// ---- Panel and slideshow ----------------------------------------------------

void CDownloadFrame::UpdateProgressPanel(CControlUI* pRoot, const _tagDownloadInfo& info) {
    // Only download info feeds the stall watch; install info is never shown as stalled.
    bool bStalled = false;
    if (info.nType == INFO_TYPE_DOWNLOAD)
        bStalled = m_stallWatch.Observe(info.nBytesDone, ProgressText::CStallWatch::Clock::now());
    ProgressPanel::Update(pRoot, info, bStalled);
}

// A fresh stall history with the reset panel, so the next stage does not start as stalled.
void CDownloadFrame::ResetPanel() {
    m_stallWatch.Reset();
    ProgressPanel::Reset(ProgressPanel::GetRoot(m_pDownloadCtrl));
}

// The merging step puts the panel into its wait state.
void CDownloadFrame::ShowWaitStatus() {
    ProgressPanel::ShowWait(ProgressPanel::GetRoot(m_pDownloadCtrl));
}

// Advances the slideshow on this window's paint manager: on flow start, retry and each slideshow
// timer tick.
void CDownloadFrame::NextSlide() { Slideshow::NextSlide(m_pm); }

// Passes a caption and its position straight to the slideshow.
void CDownloadFrame::SetSlideCaption(const std::wstring& strTitle, const std::wstring& strText,
                                     const int& x, const int& y) {
    Slideshow::SetCaption(m_pm, strTitle, strText, x, y);
}
