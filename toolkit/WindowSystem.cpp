// The window system: window records, the thread queues with their message
// retrieval order (posted and input messages first, then painting, then timers),
// dispatching with the hit test and caption dragging, default processing, and the
// geometry and state operations of Win32.h.
//
// Sections: [registry] [queues] [creation] [messages] [default processing]
// [timers] [geometry] [states] [painting] [regions and monitors]
#include "toolkit/WindowSystem.h"

#include <cairo.h>

#include <algorithm>
#include <unordered_set>

#include "toolkit/SdlBackend.h"

using namespace DuiLib;
using Clock = std::chrono::steady_clock;

// [registry] ------------------------------------------------------------------

namespace {

std::mutex g_mtxWindows;
std::unordered_set<HWND> g_setWindows;  // guarded by g_mtxWindows
std::thread::id g_tidUi;                // set with the first window, under g_mtxWindows
HWND g_hFocus = nullptr;                // UI thread only
HWND g_hActive = nullptr;               // UI thread only
uint32_t g_nKeyMods = 0;                // UI thread only: modifiers of the message being handled

thread_local std::shared_ptr<CThreadQueue> t_pQueue;

std::shared_ptr<CThreadQueue> ThisQueue() {
    if (!t_pQueue) {
        t_pQueue = std::make_shared<CThreadQueue>();
        std::lock_guard<std::mutex> lock(g_mtxWindows);
        t_pQueue->m_bUiThread = g_tidUi == std::this_thread::get_id();
    }
    return t_pQueue;
}

bool IsLive(HWND hWnd) {
    if (!hWnd) return false;
    std::lock_guard<std::mutex> lock(g_mtxWindows);
    return g_setWindows.count(hWnd) != 0;
}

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
    pQueue->m_cv.notify_one();
    if (pQueue->m_bUiThread) Backend::Wake();
    return true;
}

// Shows a window whose display waited for its first picture.
void FinishPaint(HWND hWnd) {
    if (!IsLive(hWnd) || !hWnd->m_bShowPending || !hWnd->m_bVisible) return;
    hWnd->m_bShowPending = false;
    Backend::ShowNativeWindow(hWnd->m_pNative, true, hWnd->m_bShowActivate);
    if (hWnd->m_pBackBuffer)
        Backend::PresentNativeWindow(hWnd->m_pNative, hWnd->m_pBackBuffer, hWnd->m_hRgn);
}

uint32_t NowMs() {
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
            .count());
}

bool IsMouseMessage(UINT uMsg) {
    return (uMsg >= WM_MOUSEMOVE && uMsg <= WM_MOUSEWHEEL) || uMsg == WM_MOUSELEAVE;
}

bool IsInputMessage(UINT uMsg) {
    return IsMouseMessage(uMsg) || (uMsg >= WM_KEYDOWN && uMsg <= WM_SYSCHAR);
}

void SendSize(HWND hWnd) {
    int w = hWnd->m_rcWindow.right - hWnd->m_rcWindow.left;
    int h = hWnd->m_rcWindow.bottom - hWnd->m_rcWindow.top;
    WPARAM nKind =
        hWnd->m_bIconic ? SIZE_MINIMIZED : (hWnd->m_bZoomed ? SIZE_MAXIMIZED : SIZE_RESTORED);
    SendMessageW(hWnd, WM_SIZE, nKind, hWnd->m_bIconic ? 0 : MAKELPARAM(w, h));
}

void ApplyBounds(HWND hWnd, const RECT& rc) {
    RECT rcOld = hWnd->m_rcWindow;
    hWnd->m_rcWindow = rc;
    Backend::SetNativeBounds(hWnd->m_pNative, rc);
    bool bSized = (rcOld.right - rcOld.left) != (rc.right - rc.left) ||
                  (rcOld.bottom - rcOld.top) != (rc.bottom - rc.top);
    if (bSized && hWnd->m_pBackBuffer) {
        cairo_surface_destroy(hWnd->m_pBackBuffer);
        hWnd->m_pBackBuffer = nullptr;
    }
    if (rcOld.left != rc.left || rcOld.top != rc.top)
        SendMessageW(hWnd, WM_MOVE, 0, MAKELPARAM(rc.left, rc.top));
    if (bSized) {
        hWnd->m_bInvalid = true;
        SendSize(hWnd);
    }
}

}  // namespace

namespace DuiLib {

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

cairo_surface_t* GetWindowBackBuffer(HWND hWnd) {
    if (!IsLive(hWnd)) return nullptr;
    int w = std::max(1, hWnd->m_rcWindow.right - hWnd->m_rcWindow.left);
    int h = std::max(1, hWnd->m_rcWindow.bottom - hWnd->m_rcWindow.top);
    if (!hWnd->m_pBackBuffer)
        hWnd->m_pBackBuffer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    return hWnd->m_pBackBuffer;
}

HWND FindWindowOfNative(void* pNative) {
    std::lock_guard<std::mutex> lock(g_mtxWindows);
    for (HWND hWnd : g_setWindows) {
        if (hWnd->m_pNative == pNative) return hWnd;
    }
    return nullptr;
}

}  // namespace DuiLib

// [creation] ------------------------------------------------------------------

HWND CreateWindowExW(UINT dwExStyle, LPCTSTR pstrTitle, UINT dwStyle, int x, int y, int cx, int cy,
                     HWND hwndOwner, WNDPROC fnProc, void* pUserData) {
    if (!fnProc) return nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mtxWindows);
        if (g_tidUi == std::thread::id()) g_tidUi = std::this_thread::get_id();
    }
    if (!Backend::EnsureInit()) return nullptr;
    auto* hWnd = new HWND__;
    hWnd->m_pQueue = ThisQueue();
    // Set once, before the first window of the queue is published to other threads.
    if (!hWnd->m_pQueue->m_bUiThread) hWnd->m_pQueue->m_bUiThread = true;
    hWnd->m_fnProc = fnProc;
    hWnd->m_pUserData = pUserData;
    hWnd->m_hOwner = IsLive(hwndOwner) ? hwndOwner : nullptr;
    hWnd->m_strTitle = pstrTitle ? pstrTitle : L"";
    hWnd->m_nStyle = dwStyle & ~WS_VISIBLE;
    hWnd->m_nExStyle = dwExStyle;
    hWnd->m_rcWindow = RECT{x, y, x + std::max(0, cx), y + std::max(0, cy)};
    hWnd->m_rcRestore = hWnd->m_rcWindow;
    hWnd->m_pNative = Backend::CreateNativeWindow(hWnd, hWnd->m_strTitle, hWnd->m_rcWindow);
    {
        std::lock_guard<std::mutex> lock(g_mtxWindows);
        g_setWindows.insert(hWnd);
    }
    hWnd->m_pQueue->m_vecWindows.push_back(hWnd);
    if (SendMessageW(hWnd, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(hWnd);
        return nullptr;
    }
    if (!IsLive(hWnd)) return nullptr;
    SendSize(hWnd);
    if (dwStyle & WS_VISIBLE) ShowWindow(hWnd, SW_SHOW);
    return hWnd;
}

void* GetWindowUserData(HWND hWnd) { return IsLive(hWnd) ? hWnd->m_pUserData : nullptr; }

void SetWindowUserData(HWND hWnd, void* pUserData) {
    if (IsLive(hWnd)) hWnd->m_pUserData = pUserData;
}

BOOL IsWindow(HWND hWnd) { return IsLive(hWnd) ? TRUE : FALSE; }

HWND GetWindowOwner(HWND hWnd) {
    return IsLive(hWnd) && IsLive(hWnd->m_hOwner) ? hWnd->m_hOwner : nullptr;
}

HWND GetParent(HWND hWnd) { return GetWindowOwner(hWnd); }

BOOL DestroyWindow(HWND hWnd) {
    if (!IsLive(hWnd) || hWnd->m_bDestroying) return FALSE;
    hWnd->m_bDestroying = true;
    // Owned windows go first, as their owner's destruction takes them along.
    std::vector<HWND> vecOwned;
    for (HWND h : hWnd->m_pQueue->m_vecWindows) {
        if (h != hWnd && h->m_hOwner == hWnd) vecOwned.push_back(h);
    }
    for (HWND h : vecOwned) DestroyWindow(h);
    if (hWnd->m_bVisible) Backend::ShowNativeWindow(hWnd->m_pNative, false, false);
    hWnd->m_bVisible = false;
    SendMessageW(hWnd, WM_DESTROY, 0, 0);
    SendMessageW(hWnd, WM_NCDESTROY, 0, 0);
    std::shared_ptr<CThreadQueue> pQueue = hWnd->m_pQueue;
    {
        std::lock_guard<std::mutex> lock(g_mtxWindows);
        g_setWindows.erase(hWnd);
    }
    {
        std::lock_guard<std::mutex> lock(pQueue->m_mtx);
        std::erase_if(pQueue->m_queMessages, [hWnd](const MSG& m) { return m.hwnd == hWnd; });
    }
    std::erase_if(pQueue->m_vecTimers, [hWnd](const CThreadTimer& t) { return t.m_hWnd == hWnd; });
    std::erase(pQueue->m_vecWindows, hWnd);
    for (HWND h : pQueue->m_vecWindows) {
        if (h->m_hOwner == hWnd) h->m_hOwner = nullptr;
    }
    if (g_hFocus == hWnd) g_hFocus = nullptr;
    if (g_hActive == hWnd) g_hActive = nullptr;
    Backend::DestroyNativeWindow(hWnd->m_pNative);
    if (hWnd->m_pBackBuffer) cairo_surface_destroy(hWnd->m_pBackBuffer);
    DeleteObject(hWnd->m_hRgn);
    delete hWnd;
    return TRUE;
}

// [messages] ------------------------------------------------------------------

LRESULT SendMessageW(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (!IsLive(hWnd) || hWnd->m_pQueue != ThisQueue()) return 0;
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

void PostQuitMessage(int nExitCode) {
    std::shared_ptr<CThreadQueue> pQueue = ThisQueue();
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
    if (!queue.m_queMessages.empty()) {
        *pMsg = queue.m_queMessages.front();
        if (bRemove) queue.m_queMessages.pop_front();
        return true;
    }
    if (queue.m_bQuit) {
        *pMsg = MSG{};
        pMsg->message = WM_QUIT;
        pMsg->wParam = static_cast<WPARAM>(queue.m_nQuitCode);
        if (bRemove) queue.m_bQuit = false;
        *pQuit = true;
        return true;
    }
    return false;
}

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
    std::shared_ptr<CThreadQueue> pQueue = ThisQueue();
    if (pQueue->m_bUiThread) Backend::PumpEvents();
    return TakePosted(*pQueue, pMsg, bRemove, pQuit) || TakePaint(*pQueue, pMsg, bRemove) ||
           TakeTimer(*pQueue, pMsg, bRemove);
}

}  // namespace

BOOL GetMessageW(MSG* pMsg, HWND, UINT, UINT) {
    if (!pMsg) return FALSE;
    std::shared_ptr<CThreadQueue> pQueue = ThisQueue();
    for (;;) {
        bool bQuit = false;
        if (TakeNext(pMsg, true, &bQuit)) return bQuit ? FALSE : TRUE;
        int nWait = MsUntilNextTimer(*pQueue);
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

BOOL PeekMessageW(MSG* pMsg, HWND, UINT, UINT, UINT nRemove) {
    if (!pMsg) return FALSE;
    bool bQuit = false;
    return TakeNext(pMsg, nRemove == PM_REMOVE, &bQuit) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageW(const MSG* pMsg) {
    if (!pMsg || !IsLive(pMsg->hwnd)) return 0;
    HWND hWnd = pMsg->hwnd;
    UINT uMsg = pMsg->message;
    if (IsInputMessage(uMsg)) {
        g_nKeyMods = pMsg->lPrivate;
        // A disabled window (the owner of a modal dialog) takes no input.
        if (!hWnd->m_bEnabled) return 0;
    }
    if (IsMouseMessage(uMsg) && uMsg != WM_MOUSELEAVE && uMsg != WM_MOUSEWHEEL)
        hWnd->m_bMouseInside = true;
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
        LRESULT nHit = SendMessageW(hWnd, WM_NCHITTEST, 0, MAKELPARAM(pMsg->pt.x, pMsg->pt.y));
        if (!IsLive(hWnd)) return 0;
        if (nHit != HTCLIENT) {
            UINT uNc = uMsg == WM_LBUTTONDOWN ? WM_NCLBUTTONDOWN : WM_NCLBUTTONDBLCLK;
            return SendMessageW(hWnd, uNc, static_cast<WPARAM>(nHit),
                                MAKELPARAM(pMsg->pt.x, pMsg->pt.y));
        }
    }
    LRESULT lRes = hWnd->m_fnProc(hWnd, uMsg, pMsg->wParam, pMsg->lParam);
    if (uMsg == WM_PAINT) FinishPaint(hWnd);
    return lRes;
}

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
    if (!IsLive(hWnd)) return 0;
    switch (uMsg) {
        case WM_CLOSE:
            DestroyWindow(hWnd);
            return 0;
        case WM_SYSCOMMAND:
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
        case WM_NCHITTEST:
            return HTCLIENT;
        case WM_NCLBUTTONDOWN:
            if (wParam == static_cast<WPARAM>(HTCAPTION) && !hWnd->m_bZoomed) {
                hWnd->m_bDragging = true;
                hWnd->m_ptDragStart = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                hWnd->m_ptDragOrigin = POINT{hWnd->m_rcWindow.left, hWnd->m_rcWindow.top};
            }
            return 0;
        case WM_NCLBUTTONDBLCLK:
            if (wParam == static_cast<WPARAM>(HTCAPTION))
                SendMessageW(hWnd, WM_SYSCOMMAND, hWnd->m_bZoomed ? SC_RESTORE : SC_MAXIMIZE,
                             lParam);
            return 0;
        case WM_SYSKEYDOWN:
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
    if (!IsLive(hWnd)) return 0;
    std::shared_ptr<CThreadQueue> pQueue = hWnd->m_pQueue;
    UINT nInterval = std::max<UINT>(nElapse, 1);
    Clock::time_point tpDue = Clock::now() + std::chrono::milliseconds(nInterval);
    for (CThreadTimer& timer : pQueue->m_vecTimers) {
        if (timer.m_hWnd == hWnd && timer.m_nId == nIdEvent) {
            timer.m_nInterval = nInterval;
            timer.m_tpDue = tpDue;
            return nIdEvent == 0 ? 1 : nIdEvent;
        }
    }
    pQueue->m_vecTimers.push_back(CThreadTimer{hWnd, nIdEvent, nInterval, tpDue});
    return nIdEvent == 0 ? 1 : nIdEvent;
}

BOOL KillTimer(HWND hWnd, UINT_PTR nIdEvent) {
    if (!IsLive(hWnd)) return FALSE;
    auto& vecTimers = hWnd->m_pQueue->m_vecTimers;
    size_t nBefore = vecTimers.size();
    std::erase_if(vecTimers,
                  [&](const CThreadTimer& t) { return t.m_hWnd == hWnd && t.m_nId == nIdEvent; });
    // A WM_TIMER already taken is not queued, so nothing else to remove.
    return vecTimers.size() != nBefore ? TRUE : FALSE;
}

// [geometry] ------------------------------------------------------------------

BOOL GetWindowRect(HWND hWnd, RECT* pRect) {
    if (!IsLive(hWnd) || !pRect) return FALSE;
    *pRect = hWnd->m_rcWindow;
    return TRUE;
}

BOOL GetClientRect(HWND hWnd, RECT* pRect) {
    if (!IsLive(hWnd) || !pRect) return FALSE;
    *pRect = RECT{0, 0, hWnd->m_rcWindow.right - hWnd->m_rcWindow.left,
                  hWnd->m_rcWindow.bottom - hWnd->m_rcWindow.top};
    return TRUE;
}

BOOL SetWindowPos(HWND hWnd, HWND, int x, int y, int cx, int cy, UINT nFlags) {
    if (!IsLive(hWnd)) return FALSE;
    RECT rc = hWnd->m_rcWindow;
    if (!(nFlags & SWP_NOMOVE)) {
        int w = rc.right - rc.left;
        int h = rc.bottom - rc.top;
        rc = RECT{x, y, x + w, y + h};
    }
    if (!(nFlags & SWP_NOSIZE)) {
        rc.right = rc.left + std::max(0, cx);
        rc.bottom = rc.top + std::max(0, cy);
    }
    ApplyBounds(hWnd, rc);
    if (nFlags & SWP_SHOWWINDOW) ShowWindow(hWnd, (nFlags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (nFlags & SWP_HIDEWINDOW) ShowWindow(hWnd, SW_HIDE);
    return TRUE;
}

BOOL MoveWindow(HWND hWnd, int x, int y, int cx, int cy, BOOL) {
    return SetWindowPos(hWnd, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL ScreenToClient(HWND hWnd, POINT* pPt) {
    if (!IsLive(hWnd) || !pPt) return FALSE;
    pPt->x -= hWnd->m_rcWindow.left;
    pPt->y -= hWnd->m_rcWindow.top;
    return TRUE;
}

BOOL ClientToScreen(HWND hWnd, POINT* pPt) {
    if (!IsLive(hWnd) || !pPt) return FALSE;
    pPt->x += hWnd->m_rcWindow.left;
    pPt->y += hWnd->m_rcWindow.top;
    return TRUE;
}

long GetWindowLongW(HWND hWnd, int nIndex) {
    if (!IsLive(hWnd)) return 0;
    if (nIndex == GWL_STYLE) {
        UINT nStyle = hWnd->m_nStyle | (hWnd->m_bVisible ? WS_VISIBLE : 0) |
                      (hWnd->m_bEnabled ? 0 : WS_DISABLED) | (hWnd->m_bZoomed ? WS_MAXIMIZE : 0) |
                      (hWnd->m_bIconic ? WS_MINIMIZE : 0);
        return static_cast<long>(nStyle);
    }
    if (nIndex == GWL_EXSTYLE) return static_cast<long>(hWnd->m_nExStyle);
    return 0;
}

long SetWindowLongW(HWND hWnd, int nIndex, long nValue) {
    if (!IsLive(hWnd)) return 0;
    long nOld = GetWindowLongW(hWnd, nIndex);
    if (nIndex == GWL_STYLE)
        hWnd->m_nStyle =
            static_cast<UINT>(nValue) & ~(WS_VISIBLE | WS_DISABLED | WS_MAXIMIZE | WS_MINIMIZE);
    else if (nIndex == GWL_EXSTYLE)
        hWnd->m_nExStyle = static_cast<UINT>(nValue);
    return nOld;
}

BOOL SetWindowTextW(HWND hWnd, LPCTSTR pstrText) {
    if (!IsLive(hWnd)) return FALSE;
    hWnd->m_strTitle = pstrText ? pstrText : L"";
    Backend::SetNativeTitle(hWnd->m_pNative, hWnd->m_strTitle);
    return TRUE;
}

std::wstring GetWindowTextString(HWND hWnd) {
    return IsLive(hWnd) ? hWnd->m_strTitle : std::wstring();
}

// [states] --------------------------------------------------------------------

namespace {

void Maximize(HWND hWnd) {
    HMONITOR hMonitor = MonitorFromWindow(hWnd, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO mi;
    if (!GetMonitorInfoW(hMonitor, &mi)) return;
    MINMAXINFO mmi;
    mmi.ptMaxPosition = POINT{mi.rcWork.left - mi.rcMonitor.left, mi.rcWork.top - mi.rcMonitor.top};
    mmi.ptMaxSize = POINT{mi.rcWork.right - mi.rcWork.left, mi.rcWork.bottom - mi.rcWork.top};
    mmi.ptMaxTrackSize = mmi.ptMaxSize;
    SendMessageW(hWnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    if (!IsLive(hWnd)) return;
    if (!hWnd->m_bZoomed) hWnd->m_rcRestore = hWnd->m_rcWindow;
    hWnd->m_bZoomed = true;
    int x = mi.rcMonitor.left + mmi.ptMaxPosition.x;
    int y = mi.rcMonitor.top + mmi.ptMaxPosition.y;
    RECT rc{x, y, x + mmi.ptMaxSize.x, y + mmi.ptMaxSize.y};
    if (rc.right - rc.left == hWnd->m_rcWindow.right - hWnd->m_rcWindow.left &&
        rc.bottom - rc.top == hWnd->m_rcWindow.bottom - hWnd->m_rcWindow.top) {
        ApplyBounds(hWnd, rc);
        SendSize(hWnd);
    } else {
        ApplyBounds(hWnd, rc);
    }
}

}  // namespace

BOOL ShowWindow(HWND hWnd, int nCmdShow) {
    if (!IsLive(hWnd)) return FALSE;
    BOOL bWasVisible = hWnd->m_bVisible ? TRUE : FALSE;
    switch (nCmdShow) {
        case SW_HIDE:
            hWnd->m_bVisible = false;
            hWnd->m_bShowPending = false;
            Backend::ShowNativeWindow(hWnd->m_pNative, false, false);
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
            if (!hWnd->m_bIconic) {
                hWnd->m_bIconic = true;
                Backend::MinimizeNativeWindow(hWnd->m_pNative);
                SendSize(hWnd);
            }
            break;
        case SW_MAXIMIZE:
            if (!hWnd->m_bVisible) {
                hWnd->m_bShowPending = true;
                hWnd->m_bShowActivate = true;
            }
            hWnd->m_bVisible = true;
            if (!hWnd->m_bShowPending) Backend::ShowNativeWindow(hWnd->m_pNative, true, true);
            if (hWnd->m_bIconic) {
                hWnd->m_bIconic = false;
                Backend::RestoreNativeWindow(hWnd->m_pNative);
            }
            Maximize(hWnd);
            break;
        case SW_RESTORE:
            if (!hWnd->m_bVisible) {
                hWnd->m_bShowPending = true;
                hWnd->m_bShowActivate = true;
            }
            hWnd->m_bVisible = true;
            if (hWnd->m_bIconic) {
                hWnd->m_bIconic = false;
                Backend::RestoreNativeWindow(hWnd->m_pNative);
                hWnd->m_bInvalid = true;
                SendSize(hWnd);
            } else if (hWnd->m_bZoomed) {
                hWnd->m_bZoomed = false;
                ApplyBounds(hWnd, hWnd->m_rcRestore);
                SendSize(hWnd);
            }
            if (!hWnd->m_bShowPending) Backend::ShowNativeWindow(hWnd->m_pNative, true, true);
            break;
        default: {
            bool bActivate = nCmdShow != SW_SHOWNA && nCmdShow != SW_SHOWNOACTIVATE;
            if (!hWnd->m_bVisible) {
                hWnd->m_bVisible = true;
                hWnd->m_bInvalid = true;
                // The display shows the window with its first picture, not before: no
                // empty frame flashes up while the layout is built.
                hWnd->m_bShowPending = true;
                hWnd->m_bShowActivate = bActivate;
                SendMessageW(hWnd, WM_SHOWWINDOW, TRUE, 0);
            }
            if (bActivate && IsLive(hWnd)) SetActiveWindow(hWnd);
            break;
        }
    }
    return bWasVisible;
}

BOOL IsWindowVisible(HWND hWnd) { return IsLive(hWnd) && hWnd->m_bVisible ? TRUE : FALSE; }

BOOL IsZoomed(HWND hWnd) { return IsLive(hWnd) && hWnd->m_bZoomed ? TRUE : FALSE; }

BOOL IsIconic(HWND hWnd) { return IsLive(hWnd) && hWnd->m_bIconic ? TRUE : FALSE; }

BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
    if (!IsLive(hWnd)) return FALSE;
    BOOL bWasDisabled = hWnd->m_bEnabled ? FALSE : TRUE;
    if (hWnd->m_bEnabled != (bEnable != FALSE)) {
        hWnd->m_bEnabled = bEnable != FALSE;
        if (!hWnd->m_bEnabled) hWnd->m_bDragging = false;
        SendMessageW(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
    }
    return bWasDisabled;
}

BOOL IsWindowEnabled(HWND hWnd) { return IsLive(hWnd) && hWnd->m_bEnabled ? TRUE : FALSE; }

HWND SetFocus(HWND hWnd) {
    HWND hOld = IsLive(g_hFocus) ? g_hFocus : nullptr;
    if (!IsLive(hWnd) || hOld == hWnd) return hOld;
    g_hFocus = hWnd;
    if (hOld) SendMessageW(hOld, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    if (IsLive(hWnd)) SendMessageW(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(hOld), 0);
    return hOld;
}

HWND GetFocus() { return IsLive(g_hFocus) ? g_hFocus : nullptr; }

HWND SetActiveWindow(HWND hWnd) {
    HWND hOld = IsLive(g_hActive) ? g_hActive : nullptr;
    if (!IsLive(hWnd)) return hOld;
    g_hActive = hWnd;
    if (GetFocus() != hWnd) SetFocus(hWnd);
    return hOld;
}

HWND GetActiveWindow() { return IsLive(g_hActive) ? g_hActive : nullptr; }

BOOL SetForegroundWindow(HWND hWnd) {
    if (!IsLive(hWnd)) return FALSE;
    SetActiveWindow(hWnd);
    Backend::ShowNativeWindow(hWnd->m_pNative, hWnd->m_bVisible, true);
    return TRUE;
}

BOOL SetWindowIconResource(HWND hWnd, UINT nResId) {
    if (!IsLive(hWnd)) return FALSE;
    hWnd->m_nIconRes = nResId;
    return TRUE;
}

UINT GetWindowIconResource(HWND hWnd) { return IsLive(hWnd) ? hWnd->m_nIconRes : 0; }

// [painting] ------------------------------------------------------------------

BOOL InvalidateRect(HWND hWnd, const RECT*, BOOL) {
    if (!IsLive(hWnd)) return FALSE;
    hWnd->m_bInvalid = true;
    if (hWnd->m_pQueue != ThisQueue()) Backend::Wake();
    return TRUE;
}

BOOL ValidateRect(HWND hWnd, const RECT*) {
    if (!IsLive(hWnd)) return FALSE;
    hWnd->m_bInvalid = false;
    return TRUE;
}

BOOL UpdateWindow(HWND hWnd) {
    if (!IsLive(hWnd)) return FALSE;
    if (hWnd->m_bInvalid && hWnd->m_bVisible && !hWnd->m_bIconic) {
        hWnd->m_bInvalid = false;
        SendMessageW(hWnd, WM_PAINT, 0, 0);
        FinishPaint(hWnd);
    }
    return TRUE;
}

BOOL RedrawWindow(HWND hWnd, const RECT* pRect, HRGN, UINT nFlags) {
    if (!IsLive(hWnd)) return FALSE;
    if (nFlags & RDW_INVALIDATE) InvalidateRect(hWnd, pRect, FALSE);
    if (nFlags & RDW_UPDATENOW) UpdateWindow(hWnd);
    return TRUE;
}

BOOL GetUpdateRect(HWND hWnd, RECT* pRect, BOOL) {
    if (!IsLive(hWnd)) return FALSE;
    if (pRect) {
        if (hWnd->m_bInvalid)
            GetClientRect(hWnd, pRect);
        else
            *pRect = RECT{};
    }
    return hWnd->m_bInvalid ? TRUE : FALSE;
}

HDC BeginPaint(HWND hWnd, PAINTSTRUCT* pPaint) {
    cairo_surface_t* pBuffer = GetWindowBackBuffer(hWnd);
    if (!pBuffer || !pPaint) return nullptr;
    hWnd->m_bInvalid = false;
    cairo_t* cr = cairo_create(pBuffer);
    pPaint->hdc = CreateDCForCairo(cr);
    pPaint->fErase = FALSE;
    GetClientRect(hWnd, &pPaint->rcPaint);
    return pPaint->hdc;
}

BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* pPaint) {
    if (!pPaint || !pPaint->hdc) return FALSE;
    cairo_t* cr = GetDCCairo(pPaint->hdc);
    DeleteDC(pPaint->hdc);
    if (cr) cairo_destroy(cr);
    if (IsLive(hWnd) && hWnd->m_pBackBuffer) {
        cairo_surface_flush(hWnd->m_pBackBuffer);
        Backend::PresentNativeWindow(hWnd->m_pNative, hWnd->m_pBackBuffer, hWnd->m_hRgn);
    }
    return TRUE;
}

// [regions and monitors] ------------------------------------------------------

int SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw) {
    if (!IsLive(hWnd)) return 0;
    if (hWnd->m_hRgn != hRgn) DeleteObject(hWnd->m_hRgn);
    hWnd->m_hRgn = hRgn;
    if (bRedraw) InvalidateRect(hWnd, nullptr, TRUE);
    return 1;
}

int GetWindowRgn(HWND hWnd, HRGN hRgn) {
    if (!IsLive(hWnd) || !hWnd->m_hRgn || !hRgn) return 0;
    hRgn->m_rc = hWnd->m_hRgn->m_rc;
    hRgn->m_nEllipseW = hWnd->m_hRgn->m_nEllipseW;
    hRgn->m_nEllipseH = hWnd->m_hRgn->m_nEllipseH;
    return 2;
}

HMONITOR MonitorFromWindow(HWND hWnd, uint32_t nFlags) {
    int nCount = Backend::GetDisplayCount();
    if (nCount <= 0) return nullptr;
    if (IsLive(hWnd)) {
        const RECT& rcWin = hWnd->m_rcWindow;
        int nBest = -1;
        long long nBestArea = 0;
        for (int i = 0; i < nCount; ++i) {
            RECT rcMon;
            if (!Backend::GetDisplayAreas(i, &rcMon, nullptr)) continue;
            long long w = std::min(rcWin.right, rcMon.right) - std::max(rcWin.left, rcMon.left);
            long long h = std::min(rcWin.bottom, rcMon.bottom) - std::max(rcWin.top, rcMon.top);
            if (w > 0 && h > 0 && w * h > nBestArea) {
                nBestArea = w * h;
                nBest = i;
            }
        }
        if (nBest >= 0) return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(nBest + 1));
    }
    if (nFlags == MONITOR_DEFAULTTONULL) return nullptr;
    return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(1));
}

BOOL GetMonitorInfoW(HMONITOR hMonitor, MONITORINFO* pInfo) {
    if (!hMonitor || !pInfo) return FALSE;
    int nIndex = static_cast<int>(reinterpret_cast<uintptr_t>(hMonitor)) - 1;
    if (!Backend::GetDisplayAreas(nIndex, &pInfo->rcMonitor, &pInfo->rcWork)) return FALSE;
    pInfo->dwFlags = nIndex == 0 ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}
