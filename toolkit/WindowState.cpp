// Window state: geometry, styles and title, showing with the maximised, minimised
// and restored states, focus and activation, painting into the back buffer, regions
// and monitors. The records and queues are WindowSystem's (WindowSystem.h).
//
// Sections: [geometry] [states] [activation] [painting] [regions and monitors]
#include "toolkit/WindowState.h"

#include <algorithm>
#include <map>

#include "toolkit/DisplayScale.h"
#include "toolkit/ResourceCache.h"
#include "toolkit/SdlBackend.h"
#include "toolkit/TextLayout.h"
#include "toolkit/WindowSystem.h"

using namespace DuiLib;

namespace {

// Written by SetFocus and read only behind IsLiveWindow, so a handle of a window that has gone
// reads as no focus.
HWND g_hFocus = nullptr;   // UI thread only
// Written by SetActiveWindow, with the same liveness check on every read.
HWND g_hActive = nullptr;  // UI thread only

}  // namespace

namespace DuiLib {

void ApplyBounds(HWND hWnd, const RECT& rc) {
    // The new bounds are stored before any message is sent, so WM_MOVE and WM_SIZE handlers
    // already read them from GetWindowRect and GetClientRect.
    RECT rcOld = hWnd->m_rcWindow;
    hWnd->m_rcWindow = rc;
    Backend::SetNativeBounds(hWnd->m_pNative, rc);
    // For example, going from {0,0,800,600} to {10,10,810,610} keeps the size: only WM_MOVE is
    // sent and the back buffer survives.
    bool bSized = (rcOld.right - rcOld.left) != (rc.right - rc.left) ||
                  (rcOld.bottom - rcOld.top) != (rc.bottom - rc.top);
    // The buffer is dropped before WM_SIZE, so a paint during that handler allocates one of the
    // new size.
    if (bSized) hWnd->m_pBackBuffer.reset();
    if (rcOld.left != rc.left || rcOld.top != rc.top)
        SendMessageW(hWnd, WM_MOVE, 0, MAKELPARAM(rc.left, rc.top));
    if (bSized) {
        hWnd->m_bInvalid = true;
        SendSize(hWnd);
    }
}

void SendSize(HWND hWnd) {
    int w = hWnd->m_rcWindow.right - hWnd->m_rcWindow.left;
    int h = hWnd->m_rcWindow.bottom - hWnd->m_rcWindow.top;
    // Minimised takes precedence over maximised. For example, a zoomed window of 1920x1040 reports
    // SIZE_MAXIMIZED with 1920 and 1040 packed into lParam; a minimised one reports SIZE_MINIMIZED
    // with lParam 0.
    WPARAM nKind =
        hWnd->m_bIconic ? SIZE_MINIMIZED : (hWnd->m_bZoomed ? SIZE_MAXIMIZED : SIZE_RESTORED);
    SendMessageW(hWnd, WM_SIZE, nKind, hWnd->m_bIconic ? 0 : MAKELPARAM(w, h));
}

void FinishPaint(HWND hWnd) {
    // Acts only once per deferred show, and only if the window was not hidden while the show
    // waited.
    if (!IsLiveWindow(hWnd) || !hWnd->m_bShowPending || !hWnd->m_bVisible) return;
    hWnd->m_bShowPending = false;
    // The native window appears only now, and the picture just painted is presented right away, so
    // its first visible frame is already drawn.
    Backend::ShowNativeWindow(hWnd->m_pNative, true, hWnd->m_bShowActivate);
    if (hWnd->m_pBackBuffer)
        Backend::PresentNativeWindow(hWnd->m_pNative, hWnd->m_pBackBuffer.get(), hWnd->m_hRgn);
}

void ForgetActivation(HWND hWnd) {
    // Clears the globals only when they hold this window; other windows keep focus and activation.
    if (g_hFocus == hWnd) g_hFocus = nullptr;
    if (g_hActive == hWnd) g_hActive = nullptr;
}

TPixelBuffer* GetWindowBackBuffer(HWND hWnd) {
    if (!IsLiveWindow(hWnd)) return nullptr;
    // Allocated lazily, at the first paint after creation or after a size change.
    if (!hWnd->m_pBackBuffer) {
        // Screen pixels; the paint canvas draws on them in layout pixels at the display
        // scale, so text and art come out at the screen's resolution.
        auto pBuffer = std::make_unique<TPixelBuffer>();
        // Each side is at least one pixel, so a zero-size window still gets a valid, zero-filled
        // buffer.
        pBuffer->nWidth =
            std::max(1, ToScreenPixels(hWnd->m_rcWindow.right - hWnd->m_rcWindow.left));
        pBuffer->nHeight =
            std::max(1, ToScreenPixels(hWnd->m_rcWindow.bottom - hWnd->m_rcWindow.top));
        pBuffer->vecPixels.assign(
            static_cast<size_t>(pBuffer->Stride()) * static_cast<size_t>(pBuffer->nHeight), 0);
        hWnd->m_pBackBuffer = std::move(pBuffer);
    }
    return hWnd->m_pBackBuffer.get();
}

}  // namespace DuiLib

// [geometry] ------------------------------------------------------------------

BOOL GetWindowRect(HWND hWnd, RECT* pRect) {
    // Screen coordinates, exactly as last applied by ApplyBounds.
    if (!IsLiveWindow(hWnd) || !pRect) return FALSE;
    *pRect = hWnd->m_rcWindow;
    return TRUE;
}

BOOL GetClientRect(HWND hWnd, RECT* pRect) {
    // There is no frame, so the client area has the window's size with its origin at 0,0.
    if (!IsLiveWindow(hWnd) || !pRect) return FALSE;
    *pRect = RECT{0, 0, hWnd->m_rcWindow.right - hWnd->m_rcWindow.left,
                  hWnd->m_rcWindow.bottom - hWnd->m_rcWindow.top};
    return TRUE;
}

// The insert-after window is ignored. A move keeps the old size, and a resize grows from the
// possibly new top-left corner with negative sizes clamped to 0. For example, {100,100,500,400}
// with x 10, y 20, cx 300, cy -5 and no flags becomes {10,20,310,20}.
BOOL SetWindowPos(HWND hWnd, HWND, int x, int y, int cx, int cy, UINT nFlags) {
    if (!IsLiveWindow(hWnd)) return FALSE;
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
    // Show and hide run after the bounds are applied; when both flags are given, hide runs last
    // and wins.
    if (nFlags & SWP_SHOWWINDOW) ShowWindow(hWnd, (nFlags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (nFlags & SWP_HIDEWINDOW) ShowWindow(hWnd, SW_HIDE);
    return TRUE;
}

BOOL MoveWindow(HWND hWnd, int x, int y, int cx, int cy, BOOL) {
    // The repaint flag is ignored; no show flag is passed, so SWP_NOACTIVATE has nothing to act
    // on.
    return SetWindowPos(hWnd, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL ScreenToClient(HWND hWnd, POINT* pPt) {
    if (!IsLiveWindow(hWnd) || !pPt) return FALSE;
    // The client origin is the window's top-left corner, so this is a plain offset.
    pPt->x -= hWnd->m_rcWindow.left;
    pPt->y -= hWnd->m_rcWindow.top;
    return TRUE;
}

BOOL ClientToScreen(HWND hWnd, POINT* pPt) {
    if (!IsLiveWindow(hWnd) || !pPt) return FALSE;
    pPt->x += hWnd->m_rcWindow.left;
    pPt->y += hWnd->m_rcWindow.top;
    return TRUE;
}

long GetWindowLongW(HWND hWnd, int nIndex) {
    if (!IsLiveWindow(hWnd)) return 0;
    // The visible, disabled, maximised and minimised bits are built from the state flags, not
    // stored with the style.
    if (nIndex == GWL_STYLE) {
        UINT nStyle = hWnd->m_nStyle | (hWnd->m_bVisible ? WS_VISIBLE : 0) |
                      (hWnd->m_bEnabled ? 0 : WS_DISABLED) | (hWnd->m_bZoomed ? WS_MAXIMIZE : 0) |
                      (hWnd->m_bIconic ? WS_MINIMIZE : 0);
        return static_cast<long>(nStyle);
    }
    // Every index other than the style and extended style reads as 0.
    if (nIndex == GWL_EXSTYLE) return static_cast<long>(hWnd->m_nExStyle);
    return 0;
}

long SetWindowLongW(HWND hWnd, int nIndex, long nValue) {
    if (!IsLiveWindow(hWnd)) return 0;
    // The old value is read first, state bits included, as the return value.
    long nOld = GetWindowLongW(hWnd, nIndex);
    // The state bits are stripped, so only ShowWindow and EnableWindow can change those states.
    if (nIndex == GWL_STYLE)
        hWnd->m_nStyle =
            static_cast<UINT>(nValue) & ~(WS_VISIBLE | WS_DISABLED | WS_MAXIMIZE | WS_MINIMIZE);
    else if (nIndex == GWL_EXSTYLE)
        hWnd->m_nExStyle = static_cast<UINT>(nValue);
    return nOld;
}

BOOL SetWindowTextW(HWND hWnd, LPCTSTR pstrText) {
    if (!IsLiveWindow(hWnd)) return FALSE;
    // A null title is stored as empty.
    hWnd->m_strTitle = pstrText ? pstrText : L"";
    Backend::SetNativeTitle(hWnd->m_pNative, hWnd->m_strTitle);
    return TRUE;
}

BOOL SetWindowRole(HWND hWnd, LPCTSTR pstrRole) {
    if (!IsLiveWindow(hWnd) || !pstrRole) return FALSE;
    Backend::SetNativeRole(hWnd->m_pNative, pstrRole);
    return TRUE;
}

std::wstring GetWindowTextString(HWND hWnd) {
    return IsLiveWindow(hWnd) ? hWnd->m_strTitle : std::wstring();
}

// [states] --------------------------------------------------------------------

namespace {

void Maximize(HWND hWnd) {
    // MONITOR_DEFAULTTOPRIMARY makes a window on no display use display 0.
    HMONITOR hMonitor = MonitorFromWindow(hWnd, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO mi;
    if (!GetMonitorInfoW(hMonitor, &mi)) return;
    MINMAXINFO mmi;
    // The defaults are relative to the monitor: the position is the work area's offset within it,
    // and the size is the work area's size.
    mmi.ptMaxPosition = POINT{mi.rcWork.left - mi.rcMonitor.left, mi.rcWork.top - mi.rcMonitor.top};
    mmi.ptMaxSize = POINT{mi.rcWork.right - mi.rcWork.left, mi.rcWork.bottom - mi.rcWork.top};
    mmi.ptMaxTrackSize = mmi.ptMaxSize;
    // The window may change the defaults; WindowChrome::GetMinMaxInfo writes them from the work
    // area.
    SendMessageW(hWnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    // The handler may have destroyed the window.
    if (!IsLiveWindow(hWnd)) return;
    // The restore bounds are saved only when leaving the restored state, so a second maximise does
    // not overwrite them with maximised bounds.
    if (!hWnd->m_bZoomed) hWnd->m_rcRestore = hWnd->m_rcWindow;
    hWnd->m_bZoomed = true;
    // Maps back to the screen. For example, a monitor of {1920,0,3840,1080} with a work area of
    // {1920,0,3840,1040} gives {1920,0,3840,1040}.
    int x = mi.rcMonitor.left + mmi.ptMaxPosition.x;
    int y = mi.rcMonitor.top + mmi.ptMaxPosition.y;
    RECT rc{x, y, x + mmi.ptMaxSize.x, y + mmi.ptMaxSize.y};
    // With an unchanged size, ApplyBounds sends no WM_SIZE, so one is sent here; the window must
    // still learn it is SIZE_MAXIMIZED.
    if (rc.right - rc.left == hWnd->m_rcWindow.right - hWnd->m_rcWindow.left &&
        rc.bottom - rc.top == hWnd->m_rcWindow.bottom - hWnd->m_rcWindow.top) {
        ApplyBounds(hWnd, rc);
        SendSize(hWnd);
    } else {
        // A size change makes ApplyBounds send WM_SIZE, and since m_bZoomed is already set, it
        // reports SIZE_MAXIMIZED.
        ApplyBounds(hWnd, rc);
    }
}

}  // namespace

BOOL ShowWindow(HWND hWnd, int nCmdShow) {
    if (!IsLiveWindow(hWnd)) return FALSE;
    // The return value is the visibility before the call, not success.
    BOOL bWasVisible = hWnd->m_bVisible ? TRUE : FALSE;
    switch (nCmdShow) {
        case SW_HIDE:
            hWnd->m_bVisible = false;
            // A deferred show that has not happened yet is cancelled.
            hWnd->m_bShowPending = false;
            Backend::ShowNativeWindow(hWnd->m_pNative, false, false);
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
            if (!hWnd->m_bIconic) {
                hWnd->m_bIconic = true;
                Backend::MinimizeNativeWindow(hWnd->m_pNative);
                // Reports SIZE_MINIMIZED with a zero size; an already minimised window gets
                // nothing.
                SendSize(hWnd);
            }
            break;
        case SW_MAXIMIZE:
            // A hidden window defers its native show to the first paint, as the default case does;
            // a visible one is shown at once.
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
            // From minimised, the zoom state survives, so a window minimised from maximised
            // reports SIZE_MAXIMIZED here and keeps its maximised bounds.
            if (hWnd->m_bIconic) {
                hWnd->m_bIconic = false;
                Backend::RestoreNativeWindow(hWnd->m_pNative);
                hWnd->m_bInvalid = true;
                SendSize(hWnd);
            } else if (hWnd->m_bZoomed) {
                hWnd->m_bZoomed = false;
                ApplyBounds(hWnd, hWnd->m_rcRestore);
                // Sent even if ApplyBounds already sent one, so a restore to an equal size still
                // reports SIZE_RESTORED.
                SendSize(hWnd);
            }
            if (!hWnd->m_bShowPending) Backend::ShowNativeWindow(hWnd->m_pNative, true, true);
            break;
        default: {
            // Covers every other command, such as SW_SHOW and SW_SHOWNORMAL; only SW_SHOWNA and
            // SW_SHOWNOACTIVATE leave activation alone.
            bool bActivate = nCmdShow != SW_SHOWNA && nCmdShow != SW_SHOWNOACTIVATE;
            if (!hWnd->m_bVisible) {
                hWnd->m_bVisible = true;
                hWnd->m_bInvalid = true;
                // The display shows the window with its first picture, not before: no
                // empty frame flashes up while the layout is built.
                hWnd->m_bShowPending = true;
                hWnd->m_bShowActivate = bActivate;
                // Sent only on the hidden-to-visible change, after the flags are set.
                SendMessageW(hWnd, WM_SHOWWINDOW, TRUE, 0);
            }
            // The WM_SHOWWINDOW handler may have destroyed the window.
            if (bActivate && IsLiveWindow(hWnd)) SetActiveWindow(hWnd);
            break;
        }
    }
    return bWasVisible;
}

BOOL IsWindowVisible(HWND hWnd) { return IsLiveWindow(hWnd) && hWnd->m_bVisible ? TRUE : FALSE; }

BOOL IsZoomed(HWND hWnd) { return IsLiveWindow(hWnd) && hWnd->m_bZoomed ? TRUE : FALSE; }

BOOL IsIconic(HWND hWnd) { return IsLiveWindow(hWnd) && hWnd->m_bIconic ? TRUE : FALSE; }

BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
    if (!IsLiveWindow(hWnd)) return FALSE;
    // Returns the previous disabled state, not the new one.
    BOOL bWasDisabled = hWnd->m_bEnabled ? FALSE : TRUE;
    if (hWnd->m_bEnabled != (bEnable != FALSE)) {
        hWnd->m_bEnabled = bEnable != FALSE;
        // A disabled window stops any drag in progress.
        if (!hWnd->m_bEnabled) hWnd->m_bDragging = false;
        // Sent only when the state actually changes.
        SendMessageW(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
    }
    return bWasDisabled;
}

BOOL SetWindowModal(HWND hWnd, BOOL bModal) {
    // Only a window with an owner can be modal.
    if (!IsLiveWindow(hWnd) || !GetWindowOwner(hWnd)) return FALSE;
    Backend::SetNativeModal(hWnd->m_pNative, bModal != FALSE);
    return TRUE;
}

HWND GetModalOwnedWindow(HWND hWnd) {
    if (!IsLiveWindow(hWnd)) return nullptr;
    HWND hFound = nullptr;
    // The newest owned window first: a later dialog is the one that blocks.
    const std::vector<HWND>& vecWindows = hWnd->m_pQueue->m_vecWindows;
    // Only windows of hWnd's own queue are searched, and hidden or dying ones are skipped.
    for (auto it = vecWindows.rbegin(); it != vecWindows.rend(); ++it) {
        HWND h = *it;
        if (h != hWnd && h->m_hOwner == hWnd && h->m_bVisible && !h->m_bDestroying) {
            hFound = h;
            break;
        }
    }
    if (!hFound) return nullptr;
    // A disabled owned window is itself blocked by a deeper dialog. For example, main owns A,
    // which is disabled while it owns B: the result is B. When A owns nothing visible, the result
    // is null.
    if (!hFound->m_bEnabled) {
        HWND hDeeper = GetModalOwnedWindow(hFound);
        return hDeeper ? hDeeper : nullptr;
    }
    return hFound;
}

BOOL IsWindowEnabled(HWND hWnd) { return IsLiveWindow(hWnd) && hWnd->m_bEnabled ? TRUE : FALSE; }

// [activation] ----------------------------------------------------------------

HWND SetFocus(HWND hWnd) {
    HWND hOld = IsLiveWindow(g_hFocus) ? g_hFocus : nullptr;
    // Focusing the window that already has focus, or a dead one, sends nothing.
    if (!IsLiveWindow(hWnd) || hOld == hWnd) return hOld;
    // Set before the messages, so GetFocus in either handler already returns the new window.
    g_hFocus = hWnd;
    if (hOld) SendMessageW(hOld, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    // The WM_KILLFOCUS handler may have destroyed the new window.
    if (IsLiveWindow(hWnd)) SendMessageW(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(hOld), 0);
    return hOld;
}

HWND GetFocus() { return IsLiveWindow(g_hFocus) ? g_hFocus : nullptr; }

HWND SetActiveWindow(HWND hWnd) {
    HWND hOld = IsLiveWindow(g_hActive) ? g_hActive : nullptr;
    if (!IsLiveWindow(hWnd)) return hOld;
    // Activation also focuses the window itself; no activation message is sent.
    g_hActive = hWnd;
    if (GetFocus() != hWnd) SetFocus(hWnd);
    return hOld;
}

HWND GetActiveWindow() { return IsLiveWindow(g_hActive) ? g_hActive : nullptr; }

BOOL SetForegroundWindow(HWND hWnd) {
    if (!IsLiveWindow(hWnd)) return FALSE;
    SetActiveWindow(hWnd);
    // Passes the current visibility, so a hidden window is activated without being shown.
    Backend::ShowNativeWindow(hWnd->m_pNative, hWnd->m_bVisible, true);
    return TRUE;
}

namespace {
// Maps a resource id to its image names; RegisterIconResource replaces the whole list for an id.
std::map<UINT, std::vector<std::wstring>> g_mapIconImages;  // UI thread only

// The image's own pixels, drawn one to one onto transparent memory.
TPixelBuffer PixelsOfImage(const IRenderImage& image) {
    TPixelBuffer buffer;
    buffer.nWidth = image.Width();
    buffer.nHeight = image.Height();
    buffer.vecPixels.assign(
        static_cast<size_t>(buffer.Stride()) * static_cast<size_t>(buffer.nHeight), 0);
    // Scale 1.0 gives one image pixel per buffer pixel.
    std::unique_ptr<ICanvas> pCanvas = CreatePixelCanvas(buffer.vecPixels.data(), buffer.nWidth,
                                                         buffer.nHeight, buffer.Stride(), 1.0);
    // Without a canvas, an empty buffer is returned.
    if (!pCanvas) return TPixelBuffer{};
    const TRectF rcAll{0, 0, static_cast<double>(buffer.nWidth),
                       static_cast<double>(buffer.nHeight)};
    pCanvas->DrawImage(image, rcAll, rcAll, 1.0);
    pCanvas->Flush();
    return buffer;
}
}  // namespace

void RegisterIconResource(UINT nResId, const std::vector<std::wstring>& vecImageNames) {
    g_mapIconImages[nResId] = vecImageNames;
}

void SetApplicationIdentity(const std::wstring& strInstance, const std::wstring& strClass) {
    Backend::SetApplicationIdentity(DuiLib::WideToUtf8(strInstance), DuiLib::WideToUtf8(strClass));
}

BOOL SetWindowIconResource(HWND hWnd, UINT nResId) {
    if (!IsLiveWindow(hWnd)) return FALSE;
    // The id is kept even when nothing is registered for it; the native icon is then left
    // unchanged and TRUE is returned.
    hWnd->m_nIconRes = nResId;
    auto it = g_mapIconImages.find(nResId);
    if (it == g_mapIconImages.end()) return TRUE;
    std::vector<DuiLib::TPixelBuffer> vecImages;
    for (const std::wstring& strName : it->second) {
        // The icon's sizes are pixels of the desktop, whatever the display scale.
        const DuiLib::TImageInfo* pImage = DuiLib::CResourceCache::GetImage(strName.c_str(), 1.0);
        // Names the cache cannot load are skipped, so the backend may get fewer images, or none.
        if (pImage && pImage->pImage) vecImages.push_back(PixelsOfImage(*pImage->pImage));
    }
    Backend::SetNativeIcon(hWnd->m_pNative, vecImages);
    return TRUE;
}

UINT GetWindowIconResource(HWND hWnd) { return IsLiveWindow(hWnd) ? hWnd->m_nIconRes : 0; }

// [painting] ------------------------------------------------------------------

BOOL InvalidateRect(HWND hWnd, const RECT*, BOOL) {
    if (!IsLiveWindow(hWnd)) return FALSE;
    // The whole window becomes invalid, whatever rectangle is given.
    hWnd->m_bInvalid = true;
    // Calls Backend::Wake only when the caller's thread queue is not the window's.
    if (hWnd->m_pQueue != ThisThreadQueue()) Backend::Wake();
    return TRUE;
}

BOOL ValidateRect(HWND hWnd, const RECT*) {
    if (!IsLiveWindow(hWnd)) return FALSE;
    hWnd->m_bInvalid = false;
    return TRUE;
}

BOOL UpdateWindow(HWND hWnd) {
    if (!IsLiveWindow(hWnd)) return FALSE;
    // A hidden or minimised window stays invalid until it can be painted.
    if (hWnd->m_bInvalid && hWnd->m_bVisible && !hWnd->m_bIconic) {
        // Cleared before WM_PAINT, so an invalidation made during the paint is kept for the next
        // round.
        hWnd->m_bInvalid = false;
        SendMessageW(hWnd, WM_PAINT, 0, 0);
        // A window waiting for its first picture is shown now.
        FinishPaint(hWnd);
    }
    return TRUE;
}

BOOL RedrawWindow(HWND hWnd, const RECT* pRect, HRGN, UINT nFlags) {
    if (!IsLiveWindow(hWnd)) return FALSE;
    if (nFlags & RDW_INVALIDATE) InvalidateRect(hWnd, pRect, FALSE);
    if (nFlags & RDW_UPDATENOW) UpdateWindow(hWnd);
    return TRUE;
}

BOOL GetUpdateRect(HWND hWnd, RECT* pRect, BOOL) {
    if (!IsLiveWindow(hWnd)) return FALSE;
    if (pRect) {
        // Invalidation is whole-window, so the update area is the full client rectangle or empty.
        if (hWnd->m_bInvalid)
            GetClientRect(hWnd, pRect);
        else
            *pRect = RECT{};
    }
    return hWnd->m_bInvalid ? TRUE : FALSE;
}

HDC BeginPaint(HWND hWnd, PAINTSTRUCT* pPaint) {
    DuiLib::TPixelBuffer* pBuffer = GetWindowBackBuffer(hWnd);
    if (!pBuffer || !pPaint) return nullptr;
    // Beginning a paint validates the window.
    hWnd->m_bInvalid = false;
    // The canvas draws on the back buffer at the display scale, and the window keeps this one
    // paint DC until EndPaint.
    hWnd->m_dcPaint = DuiLib::CreateDCForCanvas(
        DuiLib::CreatePixelCanvas(pBuffer->vecPixels.data(), pBuffer->nWidth, pBuffer->nHeight,
                                  pBuffer->Stride(), DuiLib::GetDisplayScale()));
    pPaint->hdc = hWnd->m_dcPaint.Get();
    pPaint->fErase = FALSE;
    GetClientRect(hWnd, &pPaint->rcPaint);
    return pPaint->hdc;
}

BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* pPaint) {
    // Only the DC this window's BeginPaint handed out is accepted.
    if (!pPaint || !pPaint->hdc || !IsLiveWindow(hWnd) || pPaint->hdc != hWnd->m_dcPaint.Get())
        return FALSE;
    // Flushed before the DC is dropped and the buffer presented, so every drawing reaches the
    // screen.
    hWnd->m_dcPaint.Canvas()->Flush();
    hWnd->m_dcPaint.Reset();
    if (hWnd->m_pBackBuffer)
        Backend::PresentNativeWindow(hWnd->m_pNative, hWnd->m_pBackBuffer.get(), hWnd->m_hRgn);
    return TRUE;
}

// [regions and monitors] ------------------------------------------------------

int SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw) {
    if (!IsLiveWindow(hWnd)) return 0;
    // The window owns its region: the previous one is deleted when replaced, and passing the same
    // handle again keeps it.
    if (hWnd->m_hRgn != hRgn) DeleteObject(hWnd->m_hRgn);
    hWnd->m_hRgn = hRgn;
    if (bRedraw) InvalidateRect(hWnd, nullptr, TRUE);
    return 1;
}

int GetWindowRgn(HWND hWnd, HRGN hRgn) {
    // Returns 0 when the window has no region.
    if (!IsLiveWindow(hWnd) || !hWnd->m_hRgn || !hRgn) return 0;
    hRgn->m_rc = hWnd->m_hRgn->m_rc;
    hRgn->m_nEllipseW = hWnd->m_hRgn->m_nEllipseW;
    hRgn->m_nEllipseH = hWnd->m_hRgn->m_nEllipseH;
    // 2 is the value Win32 calls SIMPLEREGION.
    return 2;
}

HMONITOR MonitorFromWindow(HWND hWnd, uint32_t nFlags) {
    // Monitor handles are display index plus one, so a null handle means none.
    int nCount = Backend::GetDisplayCount();
    if (nCount <= 0) return nullptr;
    if (IsLiveWindow(hWnd)) {
        const RECT& rcWin = hWnd->m_rcWindow;
        int nBest = -1;
        long long nBestArea = 0;
        for (int i = 0; i < nCount; ++i) {
            RECT rcMon;
            if (!Backend::GetDisplayAreas(i, &rcMon, nullptr)) continue;
            // 64-bit sizes, so width times height cannot overflow.
            long long w = std::min(rcWin.right, rcMon.right) - std::max(rcWin.left, rcMon.left);
            long long h = std::min(rcWin.bottom, rcMon.bottom) - std::max(rcWin.top, rcMon.top);
            // Picks the largest overlap; a tie keeps the lower index. For example,
            // {1800,0,2200,400} over {0,0,1920,1080} and {1920,0,3840,1080} overlaps 48000 and
            // 112000, so the result is handle 2.
            if (w > 0 && h > 0 && w * h > nBestArea) {
                nBestArea = w * h;
                nBest = i;
            }
        }
        if (nBest >= 0) return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(nBest + 1));
    }
    // With no overlap, every flag other than MONITOR_DEFAULTTONULL falls back to display 0.
    if (nFlags == MONITOR_DEFAULTTONULL) return nullptr;
    return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(1));
}

BOOL GetMonitorInfoW(HMONITOR hMonitor, MONITORINFO* pInfo) {
    if (!hMonitor || !pInfo) return FALSE;
    // Undoes the plus one of MonitorFromWindow.
    int nIndex = static_cast<int>(reinterpret_cast<uintptr_t>(hMonitor)) - 1;
    if (!Backend::GetDisplayAreas(nIndex, &pInfo->rcMonitor, &pInfo->rcWork)) return FALSE;
    // Display 0 is always the one flagged as primary.
    pInfo->dwFlags = nIndex == 0 ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}
