// The window system: window records, the thread queues with their message
// retrieval order (posted and input messages first, then painting, then timers),
// dispatching with the hit test and caption dragging, default processing and
// timers. The state of a window (geometry, showing, painting) is WindowState.cpp's.
//
// Sections: [registry] [creation] [messages] [default processing] [timers]
#include "toolkit/WindowSystem.h"

#include <algorithm>
#include <unordered_set>

#include "toolkit/SdlBackend.h"

using namespace DuiLib;
using Clock = std::chrono::steady_clock;

// [registry] ------------------------------------------------------------------

namespace {

// Guards the registry. PushMessage takes it before a queue's m_mtx, so when both are held, this
// one comes first.
std::mutex g_mtxWindows;
std::unordered_set<HWND> g_setWindows;  // guarded by g_mtxWindows
std::thread::id g_tidUi;                // set with the first window, under g_mtxWindows
// DispatchMessageW sets it from lPrivate for each input message, and GetKeyState reads it, so it
// keeps the last input message's modifiers until the next one arrives.
uint32_t g_nKeyMods = 0;                // UI thread only: modifiers of the message being handled

// One queue per thread. Windows hold their own shared_ptr to it, so the queue stays alive as long
// as any of its windows does.
thread_local std::shared_ptr<CThreadQueue> t_pQueue;

// Pushes a message onto the window's queue; the registry lock keeps the window from
// being destroyed (and its queue purged) in between.
bool PushMessage(HWND hWnd, const MSG& msg) {
    std::shared_ptr<CThreadQueue> pQueue;
    {
        std::lock_guard<std::mutex> lock(g_mtxWindows);
        if (g_setWindows.count(hWnd) == 0) return false;
        pQueue = hWnd->m_pQueue;
        std::lock_guard<std::mutex> lockQueue(pQueue->m_mtx);
        pQueue->m_queMessages.push_back(msg);
    }
    // The condition variable wakes a thread blocked in GetMessageW on the queue itself. A UI
    // thread with a display blocks in Backend::WaitEvents instead, so it also needs Backend::Wake.
    pQueue->m_cv.notify_one();
    if (pQueue->m_bUiThread) Backend::Wake();
    return true;
}

// Milliseconds of the steady clock, cut to 32 bits, so the value wraps around and has no relation
// to wall-clock time.
uint32_t NowMs() {
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
            .count());
}

// WM_MOUSELEAVE is tested on its own, apart from the range check.
bool IsMouseMessage(UINT uMsg) {
    return (uMsg >= WM_MOUSEMOVE && uMsg <= WM_MOUSEWHEEL) || uMsg == WM_MOUSELEAVE;
}

// Input messages are the ones that carry modifiers and that a disabled window refuses in
// DispatchMessageW.
bool IsInputMessage(UINT uMsg) {
    return IsMouseMessage(uMsg) || (uMsg >= WM_KEYDOWN && uMsg <= WM_SYSCHAR);
}

}  // namespace

namespace DuiLib {

// The flag is true when this thread is the one that created the first window. CreateWindowExW also
// sets it for any thread that creates a window.
std::shared_ptr<CThreadQueue> ThisThreadQueue() {
    if (!t_pQueue) {
        t_pQueue = std::make_shared<CThreadQueue>();
        std::lock_guard<std::mutex> lock(g_mtxWindows);
        t_pQueue->m_bUiThread = g_tidUi == std::this_thread::get_id();
    }
    return t_pQueue;
}

// A handle is a pointer to its record, and callers check this before they touch any field of it.
bool IsLiveWindow(HWND hWnd) {
    if (!hWnd) return false;
    std::lock_guard<std::mutex> lock(g_mtxWindows);
    return g_setWindows.count(hWnd) != 0;
}

// The modifiers travel in lPrivate and the time is stamped at posting. When the window no longer
// exists, the message is silently dropped.
void PostInputMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, POINT ptScreen,
                      uint32_t nMods) {
    MSG msg;
    msg.hwnd = hWnd;
    msg.message = uMsg;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = NowMs();
    msg.pt = ptScreen;
    msg.lPrivate = nMods;
    PushMessage(hWnd, msg);
}

// A linear scan under the registry lock.
HWND FindWindowOfNative(void* pNative) {
    std::lock_guard<std::mutex> lock(g_mtxWindows);
    for (HWND hWnd : g_setWindows) {
        if (hWnd->m_pNative == pNative) return hWnd;
    }
    return nullptr;
}

}  // namespace DuiLib

// [creation] ------------------------------------------------------------------

HWND CreateWindowExW(UINT dwExStyle, LPCTSTR pstrClass, LPCTSTR pstrTitle, UINT dwStyle, int x,
                     int y, int cx, int cy, HWND hwndOwner, WNDPROC fnProc, void* pUserData) {
    // A window without a procedure could never receive messages, so none is made.
    if (!fnProc) return nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mtxWindows);
        // The first thread to create a window becomes the UI thread recorded in g_tidUi.
        if (g_tidUi == std::thread::id()) g_tidUi = std::this_thread::get_id();
    }
    if (!Backend::EnsureInit()) return nullptr;
    auto* hWnd = new HWND__;
    hWnd->m_pQueue = ThisThreadQueue();
    // Set once, before the first window of the queue is published to other threads.
    if (!hWnd->m_pQueue->m_bUiThread) hWnd->m_pQueue->m_bUiThread = true;
    hWnd->m_fnProc = fnProc;
    hWnd->m_pUserData = pUserData;
    // A dead or null owner is stored as no owner.
    hWnd->m_hOwner = IsLiveWindow(hwndOwner) ? hwndOwner : nullptr;
    hWnd->m_strClass = pstrClass ? pstrClass : L"";
    hWnd->m_strTitle = pstrTitle ? pstrTitle : L"";
    // WS_VISIBLE is stripped so that the window starts hidden and the ShowWindow call at the end
    // does the actual showing.
    hWnd->m_nStyle = dwStyle & ~WS_VISIBLE;
    hWnd->m_nExStyle = dwExStyle;
    // A negative size counts as zero: with cx = -5 and x = 10, left and right are both 10.
    hWnd->m_rcWindow = RECT{x, y, x + std::max(0, cx), y + std::max(0, cy)};
    hWnd->m_rcRestore = hWnd->m_rcWindow;
    hWnd->m_pNative = Backend::CreateNativeWindow(hWnd, hWnd->m_strTitle, hWnd->m_rcWindow);
    {
        std::lock_guard<std::mutex> lock(g_mtxWindows);
        // The window is registered before WM_CREATE, because SendMessageW only reaches the
        // procedure of a live window.
        g_setWindows.insert(hWnd);
    }
    hWnd->m_pQueue->m_vecWindows.push_back(hWnd);
    // WM_CREATE answering -1 cancels the creation and returns null.
    if (SendMessageW(hWnd, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(hWnd);
        return nullptr;
    }
    // The procedure may have destroyed the window during WM_CREATE, leaving nothing to return.
    if (!IsLiveWindow(hWnd)) return nullptr;
    // The procedure gets its first WM_SIZE before the window is shown.
    SendSize(hWnd);
    if (dwStyle & WS_VISIBLE) ShowWindow(hWnd, SW_SHOW);
    return hWnd;
}

std::wstring GetClassNameString(HWND hWnd) {
    return IsLiveWindow(hWnd) ? hWnd->m_strClass : std::wstring();
}

void* GetWindowUserData(HWND hWnd) { return IsLiveWindow(hWnd) ? hWnd->m_pUserData : nullptr; }

void SetWindowUserData(HWND hWnd, void* pUserData) {
    if (IsLiveWindow(hWnd)) hWnd->m_pUserData = pUserData;
}

BOOL IsWindow(HWND hWnd) { return IsLiveWindow(hWnd) ? TRUE : FALSE; }

HWND GetWindowOwner(HWND hWnd) {
    // The owner is returned only while both windows exist.
    return IsLiveWindow(hWnd) && IsLiveWindow(hWnd->m_hOwner) ? hWnd->m_hOwner : nullptr;
}

// There are no child windows here, so the parent is the owner.
HWND GetParent(HWND hWnd) { return GetWindowOwner(hWnd); }

BOOL DestroyWindow(HWND hWnd) {
    // m_bDestroying makes a nested call, such as from a WM_DESTROY handler, return FALSE instead
    // of destroying the window twice.
    if (!IsLiveWindow(hWnd) || hWnd->m_bDestroying) return FALSE;
    hWnd->m_bDestroying = true;
    // Owned windows go first, as their owner's destruction takes them along.
    std::vector<HWND> vecOwned;
    // Only windows on the same thread's queue are searched for owned windows.
    for (HWND h : hWnd->m_pQueue->m_vecWindows) {
        if (h != hWnd && h->m_hOwner == hWnd) vecOwned.push_back(h);
    }
    for (HWND h : vecOwned) DestroyWindow(h);
    if (hWnd->m_bVisible) Backend::ShowNativeWindow(hWnd->m_pNative, false, false);
    hWnd->m_bVisible = false;
    // Both messages are sent while the window is still registered, so SendMessageW still reaches
    // the procedure.
    SendMessageW(hWnd, WM_DESTROY, 0, 0);
    SendMessageW(hWnd, WM_NCDESTROY, 0, 0);
    // A copy is kept because hWnd is deleted below, and the queue must still be reached after
    // that.
    std::shared_ptr<CThreadQueue> pQueue = hWnd->m_pQueue;
    {
        std::lock_guard<std::mutex> lock(g_mtxWindows);
        // Unregistering first makes PushMessage refuse new posts before the queued ones are
        // purged, so no message for the dead handle can slip in between.
        g_setWindows.erase(hWnd);
    }
    {
        std::lock_guard<std::mutex> lock(pQueue->m_mtx);
        std::erase_if(pQueue->m_queMessages, [hWnd](const MSG& m) { return m.hwnd == hWnd; });
    }
    std::erase_if(pQueue->m_vecTimers, [hWnd](const CThreadTimer& t) { return t.m_hWnd == hWnd; });
    std::erase(pQueue->m_vecWindows, hWnd);
    // Clears any owner link still pointing at the record, so no window keeps a pointer to freed
    // memory.
    for (HWND h : pQueue->m_vecWindows) {
        if (h->m_hOwner == hWnd) h->m_hOwner = nullptr;
    }
    ForgetActivation(hWnd);
    Backend::DestroyNativeWindow(hWnd->m_pNative);
    hWnd->m_pBackBuffer.reset();
    DeleteObject(hWnd->m_hRgn);
    delete hWnd;
    return TRUE;
}

// [messages] ------------------------------------------------------------------

LRESULT SendMessageW(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // Calls the procedure directly, without queuing. A window that is dead or belongs to another
    // thread's queue gets 0 and is not called.
    if (!IsLiveWindow(hWnd) || hWnd->m_pQueue != ThisThreadQueue()) return 0;
    return hWnd->m_fnProc(hWnd, uMsg, wParam, lParam);
}

BOOL PostMessageW(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    MSG msg;
    msg.hwnd = hWnd;
    msg.message = uMsg;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = NowMs();
    return PushMessage(hWnd, msg) ? TRUE : FALSE;
}

// Quitting is a flag, not a queued message: TakePosted reports WM_QUIT only once every posted
// message has been taken.
void PostQuitMessage(int nExitCode) {
    std::shared_ptr<CThreadQueue> pQueue = ThisThreadQueue();
    {
        std::lock_guard<std::mutex> lock(pQueue->m_mtx);
        pQueue->m_bQuit = true;
        pQueue->m_nQuitCode = nExitCode;
    }
    pQueue->m_cv.notify_one();
}

namespace {

bool TakePosted(CThreadQueue& queue, MSG* pMsg, bool bRemove, bool* pQuit) {
    std::lock_guard<std::mutex> lock(queue.m_mtx);
    // Posted messages always come before the quit.
    if (!queue.m_queMessages.empty()) {
        *pMsg = queue.m_queMessages.front();
        if (bRemove) queue.m_queMessages.pop_front();
        return true;
    }
    if (queue.m_bQuit) {
        *pMsg = MSG{};
        pMsg->message = WM_QUIT;
        pMsg->wParam = static_cast<WPARAM>(queue.m_nQuitCode);
        // A peek leaves the flag set, so the quit keeps being reported until a real removal takes
        // it.
        if (bRemove) queue.m_bQuit = false;
        *pQuit = true;
        return true;
    }
    return false;
}

// Gives the first invalid window in creation order. Hidden or minimised windows keep their flag
// and are painted once they are shown.
bool TakePaint(CThreadQueue& queue, MSG* pMsg, bool bRemove) {
    for (HWND hWnd : queue.m_vecWindows) {
        if (hWnd->m_bInvalid && hWnd->m_bVisible && !hWnd->m_bIconic) {
            if (bRemove) hWnd->m_bInvalid = false;
            *pMsg = MSG{};
            pMsg->hwnd = hWnd;
            pMsg->message = WM_PAINT;
            pMsg->time = NowMs();
            return true;
        }
    }
    return false;
}

// Gives the first due timer in vector order. A peek leaves its due time and its place unchanged.
bool TakeTimer(CThreadQueue& queue, MSG* pMsg, bool bRemove) {
    Clock::time_point now = Clock::now();
    for (CThreadTimer& timer : queue.m_vecTimers) {
        if (timer.m_tpDue <= now) {
            *pMsg = MSG{};
            pMsg->hwnd = timer.m_hWnd;
            pMsg->message = WM_TIMER;
            pMsg->wParam = timer.m_nId;
            pMsg->time = NowMs();
            if (bRemove) {
                // Counted from delivery: a late tick never brings the next one closer.
                timer.m_tpDue = now + std::chrono::milliseconds(timer.m_nInterval);
                // Rotate so that one busy timer cannot starve the others.
                std::rotate(queue.m_vecTimers.begin(),
                            queue.m_vecTimers.begin() + (&timer - queue.m_vecTimers.data()) + 1,
                            queue.m_vecTimers.end());
            }
            return true;
        }
    }
    return false;
}

// Capped at 1000 ms, and an overdue timer counts as 0: timers due in 250 ms and 30 ms ago give 0,
// and no timers at all give 1000.
int MsUntilNextTimer(const CThreadQueue& queue) {
    int nWait = 1000;
    Clock::time_point now = Clock::now();
    for (const CThreadTimer& timer : queue.m_vecTimers) {
        auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(timer.m_tpDue - now).count();
        nWait = std::min<int>(nWait, static_cast<int>(std::max<long long>(0, ms)));
    }
    return nWait;
}

bool TakeNext(MSG* pMsg, bool bRemove, bool* pQuit) {
    std::shared_ptr<CThreadQueue> pQueue = ThisThreadQueue();
    // Pumping first turns pending display events into posted messages. Priority then runs posted
    // messages and quit, then painting, then timers.
    if (pQueue->m_bUiThread) Backend::PumpEvents();
    return TakePosted(*pQueue, pMsg, bRemove, pQuit) || TakePaint(*pQueue, pMsg, bRemove) ||
           TakeTimer(*pQueue, pMsg, bRemove);
}

}  // namespace

// The filter arguments are ignored. The result is FALSE only for WM_QUIT.
BOOL GetMessageW(MSG* pMsg, HWND, UINT, UINT) {
    if (!pMsg) return FALSE;
    std::shared_ptr<CThreadQueue> pQueue = ThisThreadQueue();
    for (;;) {
        bool bQuit = false;
        if (TakeNext(pMsg, true, &bQuit)) return bQuit ? FALSE : TRUE;
        int nWait = MsUntilNextTimer(*pQueue);
        // Each wait lasts at most until the next timer is due, then the loop tries again.
        if (pQueue->m_bUiThread && !Backend::IsHeadless()) {
            Backend::WaitEvents(nWait);
        } else {
            // Without a display SDL can only poll; the queue's own signal wakes at once.
            if (pQueue->m_bUiThread) nWait = std::min(nWait, 10);
            std::unique_lock<std::mutex> lock(pQueue->m_mtx);
            pQueue->m_cv.wait_for(lock, std::chrono::milliseconds(nWait), [&] {
                return !pQueue->m_queMessages.empty() || pQueue->m_bQuit;
            });
        }
    }
}

// Any nRemove other than PM_REMOVE leaves the message in place. A WM_QUIT found by a peek is
// reported as TRUE.
BOOL PeekMessageW(MSG* pMsg, HWND, UINT, UINT, UINT nRemove) {
    if (!pMsg) return FALSE;
    bool bQuit = false;
    return TakeNext(pMsg, nRemove == PM_REMOVE, &bQuit) ? TRUE : FALSE;
}

// No character messages are made from key messages here.
BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageW(const MSG* pMsg) {
    if (!pMsg || !IsLiveWindow(pMsg->hwnd)) return 0;
    HWND hWnd = pMsg->hwnd;
    UINT uMsg = pMsg->message;
    if (IsInputMessage(uMsg)) {
        g_nKeyMods = pMsg->lPrivate;
        // A disabled window (the owner of a modal dialog) takes no input; a press on it
        // brings the dialog that blocks it to the front, so the program never looks
        // frozen with its question hidden.
        if (!hWnd->m_bEnabled) {
            if (uMsg == WM_LBUTTONDOWN || uMsg == WM_LBUTTONDBLCLK || uMsg == WM_RBUTTONDOWN) {
                if (HWND hModal = GetModalOwnedWindow(hWnd)) SetForegroundWindow(hModal);
            }
            return 0;
        }
    }
    // Every mouse message except leave and wheel marks the pointer as inside the window.
    if (IsMouseMessage(uMsg) && uMsg != WM_MOUSELEAVE && uMsg != WM_MOUSEWHEEL)
        hWnd->m_bMouseInside = true;
    // While dragging, the window follows the pointer's screen delta at the same size: a drag
    // starting at (100,100) with the window at (50,40) and the pointer now at (130,90) puts the
    // window at (80,30). The procedure sees neither these moves nor the button release.
    if (hWnd->m_bDragging) {
        if (uMsg == WM_MOUSEMOVE) {
            int w = hWnd->m_rcWindow.right - hWnd->m_rcWindow.left;
            int h = hWnd->m_rcWindow.bottom - hWnd->m_rcWindow.top;
            int x = hWnd->m_ptDragOrigin.x + pMsg->pt.x - hWnd->m_ptDragStart.x;
            int y = hWnd->m_ptDragOrigin.y + pMsg->pt.y - hWnd->m_ptDragStart.y;
            ApplyBounds(hWnd, RECT{x, y, x + w, y + h});
            return 0;
        }
        if (uMsg == WM_LBUTTONUP) {
            hWnd->m_bDragging = false;
            return 0;
        }
    }
    if (uMsg == WM_LBUTTONDOWN || uMsg == WM_LBUTTONDBLCLK) {
        // The hit test receives the screen point. Anything except HTCLIENT becomes the matching
        // non-client message, which DefWindowProcW turns into a caption drag or a maximise.
        LRESULT nHit = SendMessageW(hWnd, WM_NCHITTEST, 0, MAKELPARAM(pMsg->pt.x, pMsg->pt.y));
        // The procedure may destroy the window while answering the hit test.
        if (!IsLiveWindow(hWnd)) return 0;
        if (nHit != HTCLIENT) {
            UINT uNc = uMsg == WM_LBUTTONDOWN ? WM_NCLBUTTONDOWN : WM_NCLBUTTONDBLCLK;
            return SendMessageW(hWnd, uNc, static_cast<WPARAM>(nHit),
                                MAKELPARAM(pMsg->pt.x, pMsg->pt.y));
        }
    }
    LRESULT lRes = hWnd->m_fnProc(hWnd, uMsg, pMsg->wParam, pMsg->lParam);
    // Lets a window whose showing waited for its first picture appear now.
    if (uMsg == WM_PAINT) FinishPaint(hWnd);
    return lRes;
}

// Reports the modifiers of the input message being dispatched, not the live keyboard. Only Shift,
// Control and Alt are known, and any other key answers 0. Down sets the high bit, so the short is
// negative.
short GetKeyState(int nVirtKey) {
    uint32_t nBit = 0;
    if (nVirtKey == static_cast<int>(VK_SHIFT))
        nBit = KEYMOD_SHIFT;
    else if (nVirtKey == static_cast<int>(VK_CONTROL))
        nBit = KEYMOD_CONTROL;
    else if (nVirtKey == static_cast<int>(VK_MENU))
        nBit = KEYMOD_ALT;
    return (g_nKeyMods & nBit) ? static_cast<short>(0x8000) : 0;
}

// [default processing] --------------------------------------------------------

LRESULT DefWindowProcW(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (!IsLiveWindow(hWnd)) return 0;
    switch (uMsg) {
        case WM_CLOSE:
            DestroyWindow(hWnd);
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits of a system command are masked off before matching.
            switch (wParam & 0xFFF0) {
                case SC_CLOSE:
                    SendMessageW(hWnd, WM_CLOSE, 0, 0);
                    break;
                case SC_MINIMIZE:
                    ShowWindow(hWnd, SW_MINIMIZE);
                    break;
                case SC_MAXIMIZE:
                    ShowWindow(hWnd, SW_MAXIMIZE);
                    break;
                case SC_RESTORE:
                    ShowWindow(hWnd, SW_RESTORE);
                    break;
                default:
                    break;
            }
            return 0;
        // By default the whole window is client area, so dragging by the caption only happens when
        // the procedure answers HTCAPTION itself.
        case WM_NCHITTEST:
            return HTCLIENT;
        case WM_NCLBUTTONDOWN:
            // A maximised window does not drag. The drag records the screen point where it starts
            // and the window's top-left corner at that moment.
            if (wParam == static_cast<WPARAM>(HTCAPTION) && !hWnd->m_bZoomed) {
                hWnd->m_bDragging = true;
                hWnd->m_ptDragStart = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                hWnd->m_ptDragOrigin = POINT{hWnd->m_rcWindow.left, hWnd->m_rcWindow.top};
            }
            return 0;
        case WM_NCLBUTTONDBLCLK:
            // A double click on the caption toggles between maximised and restored.
            if (wParam == static_cast<WPARAM>(HTCAPTION))
                SendMessageW(hWnd, WM_SYSCOMMAND, hWnd->m_bZoomed ? SC_RESTORE : SC_MAXIMIZE,
                             lParam);
            return 0;
        case WM_SYSKEYDOWN:
            // Alt+F4 goes through SC_CLOSE, then WM_CLOSE, then DestroyWindow, unless the
            // procedure handles one of those steps itself.
            if (wParam == VK_F4) SendMessageW(hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        case WM_PAINT:
            ValidateRect(hWnd, nullptr);
            return 0;
        default:
            return 0;
    }
}

// [timers] --------------------------------------------------------------------

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIdEvent, UINT nElapse, void*) {
    // A timer needs a live window, and a null one gives 0.
    if (!IsLiveWindow(hWnd)) return 0;
    std::shared_ptr<CThreadQueue> pQueue = hWnd->m_pQueue;
    // An elapse of 0 becomes 1 ms.
    UINT nInterval = std::max<UINT>(nElapse, 1);
    Clock::time_point tpDue = Clock::now() + std::chrono::milliseconds(nInterval);
    for (CThreadTimer& timer : pQueue->m_vecTimers) {
        // Setting the same window and id again replaces the interval and restarts the countdown
        // from now.
        if (timer.m_hWnd == hWnd && timer.m_nId == nIdEvent) {
            timer.m_nInterval = nInterval;
            timer.m_tpDue = tpDue;
            // The answer is nIdEvent, or 1 when the id is 0.
            return nIdEvent == 0 ? 1 : nIdEvent;
        }
    }
    pQueue->m_vecTimers.push_back(CThreadTimer{hWnd, nIdEvent, nInterval, tpDue});
    return nIdEvent == 0 ? 1 : nIdEvent;
}

BOOL KillTimer(HWND hWnd, UINT_PTR nIdEvent) {
    // FALSE for a dead window or when no timer matches.
    if (!IsLiveWindow(hWnd)) return FALSE;
    auto& vecTimers = hWnd->m_pQueue->m_vecTimers;
    size_t nBefore = vecTimers.size();
    std::erase_if(vecTimers,
                  [&](const CThreadTimer& t) { return t.m_hWnd == hWnd && t.m_nId == nIdEvent; });
    // A WM_TIMER already taken is not queued, so nothing else to remove.
    return vecTimers.size() != nBefore ? TRUE : FALSE;
}
