// The Win32 back end of the toolkit's window services: the one registered class and
// its procedure, the toolkit's form of CreateWindowExW, the data kept with each
// window, owned and modal windows, and the process's DPI awareness and scale.
// Painting is WindowPaint.cpp's, icons WindowIcon.cpp's.
//
// Sections: [dpi] [class and procedure] [creation] [window data] [owned windows]
#include <algorithm>
#include <cmath>
#include <mutex>

#include "toolkit/DisplayScale.h"
#include "toolkit/win32/WindowRecord.h"

using namespace DuiLib;
using namespace DuiLib::win32;

// [dpi] -----------------------------------------------------------------------

namespace {

// Resolved at run time: each step exists only from some Windows version on.
template <typename TFunc>
TFunc ProcOf(const wchar_t* pszModule, const char* pszName, bool bLoad) {
    HMODULE hModule = bLoad ? ::LoadLibraryW(pszModule) : ::GetModuleHandleW(pszModule);
    if (!hModule) return nullptr;
    return reinterpret_cast<TFunc>(reinterpret_cast<void*>(::GetProcAddress(hModule, pszName)));
}

// Per-monitor awareness, the best form the system offers: version 2 of the DPI
// awareness context (Windows 10 1703), else Shcore's per-monitor awareness
// (Windows 8.1), else the system DPI awareness of Vista.
void MakeProcessDpiAware() {
    typedef BOOL(WINAPI * TSetContext)(HANDLE);
    typedef HRESULT(WINAPI * TSetAwareness)(int);
    typedef BOOL(WINAPI * TSetAware)();
    if (auto fnSetContext =
            ProcOf<TSetContext>(L"user32.dll", "SetProcessDpiAwarenessContext", false)) {
        // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
        if (fnSetContext(reinterpret_cast<HANDLE>(static_cast<intptr_t>(-4)))) return;
        // Refused also when a manifest set the awareness already: that one stands.
        if (::GetLastError() == ERROR_ACCESS_DENIED) return;
    }
    if (auto fnSetAwareness =
            ProcOf<TSetAwareness>(L"shcore.dll", "SetProcessDpiAwareness", true)) {
        HRESULT hr = fnSetAwareness(2);  // PROCESS_PER_MONITOR_DPI_AWARE
        if (SUCCEEDED(hr) || hr == E_ACCESSDENIED) return;
    }
    if (auto fnSetAware = ProcOf<TSetAware>(L"user32.dll", "SetProcessDPIAware", false))
        fnSetAware();
}

unsigned ScreenDpi() {
    HDC hScreen = ::GetDC(nullptr);
    if (!hScreen) return USER_DEFAULT_SCREEN_DPI;
    int nDpi = ::GetDeviceCaps(hScreen, LOGPIXELSX);
    ::ReleaseDC(nullptr, hScreen);
    return nDpi > 0 ? static_cast<unsigned>(nDpi) : USER_DEFAULT_SCREEN_DPI;
}

unsigned DpiOfMonitor(HMONITOR hMonitor) {
    typedef HRESULT(WINAPI * TGetDpiForMonitor)(HMONITOR, int, UINT*, UINT*);
    auto fnGetDpi = ProcOf<TGetDpiForMonitor>(L"shcore.dll", "GetDpiForMonitor", true);
    UINT nX = 0;
    UINT nY = 0;
    // MDT_EFFECTIVE_DPI
    if (hMonitor && fnGetDpi && SUCCEEDED(fnGetDpi(hMonitor, 0, &nX, &nY)) && nX > 0) return nX;
    return ScreenDpi();
}

void EnsureDpiAwareness() {
    static std::once_flag s_once;
    std::call_once(s_once, MakeProcessDpiAware);
}

}  // namespace

namespace DuiLib::win32 {

double ScaleOfDpi(unsigned nDpi) {
    return RoundDisplayScale(static_cast<double>(nDpi) / USER_DEFAULT_SCREEN_DPI);
}

unsigned DpiOfWindow(HWND hWnd) {
    typedef UINT(WINAPI * TGetDpiForWindow)(HWND);
    if (auto fnGetDpi = ProcOf<TGetDpiForWindow>(L"user32.dll", "GetDpiForWindow", false)) {
        UINT nDpi = fnGetDpi(hWnd);
        if (nDpi > 0) return nDpi;
    }
    return DpiOfMonitor(::MonitorFromWindow(hWnd, MONITOR_DEFAULTTONEAREST));
}

}  // namespace DuiLib::win32

double GetWindowDisplayScale(HWND hWnd) {
    CToolkitWindow* pWindow = FindToolkitWindow(hWnd);
    return pWindow ? pWindow->m_dScale : GetDisplayScale();
}

// [class and procedure] -------------------------------------------------------

namespace {

constexpr wchar_t TOOLKIT_CLASS[] = L"RwToolkitWindow";

// The new window's record travels to WM_NCCREATE in lpParam; the window takes it
// over there, and frees it with WM_NCDESTROY.
struct TCreateParams {
    std::unique_ptr<CToolkitWindow> pWindow;
};

int ToLayout(int nDevice, double dScale) { return static_cast<int>(std::floor(nDevice / dScale)); }

// The window procedure works in layout pixels: points and sizes of the messages that
// carry them are divided by the window's scale before it sees them.
LPARAM ToLayoutParam(HWND hWnd, UINT uMsg, LPARAM lParam, double dScale) {
    if (dScale == 1.0) return lParam;
    int x = GET_X_LPARAM(lParam);
    int y = GET_Y_LPARAM(lParam);
    switch (uMsg) {
        case WM_SIZE:
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_MBUTTONDBLCLK:
        case WM_MOUSEHOVER:
            return MAKELPARAM(ToLayout(x, dScale), ToLayout(y, dScale));
        case WM_NCHITTEST:
        case WM_MOUSEWHEEL: {
            // A screen point: its distance from the window's corner becomes layout
            // pixels, so that ScreenToClient gives the layout point.
            RECT rc{};
            ::GetWindowRect(hWnd, &rc);
            return MAKELPARAM(rc.left + ToLayout(x - rc.left, dScale),
                              rc.top + ToLayout(y - rc.top, dScale));
        }
        default:
            return lParam;
    }
}

// WM_GETMINMAXINFO in layout pixels, as the procedure works: the record is divided by
// the scale on the way in, and what the procedure changed is multiplied back.
LRESULT MinMaxInLayoutPixels(CToolkitWindow& window, HWND hWnd, WPARAM wParam, LPARAM lParam) {
    auto* pInfo = reinterpret_cast<MINMAXINFO*>(lParam);
    const double dScale = window.m_dScale;
    if (!pInfo || dScale == 1.0) return window.m_fnProc(hWnd, WM_GETMINMAXINFO, wParam, lParam);
    POINT* aPoints[] = {&pInfo->ptMaxSize, &pInfo->ptMaxPosition, &pInfo->ptMinTrackSize,
                        &pInfo->ptMaxTrackSize};
    POINT aDevice[4];
    POINT aLayout[4];
    for (int i = 0; i < 4; ++i) {
        aDevice[i] = *aPoints[i];
        aLayout[i] = POINT{ToLayout(aDevice[i].x, dScale), ToLayout(aDevice[i].y, dScale)};
        *aPoints[i] = aLayout[i];
    }
    LRESULT lRes = window.m_fnProc(hWnd, WM_GETMINMAXINFO, wParam, lParam);
    const auto ToDevice = [dScale](LONG n) { return static_cast<LONG>(std::lround(n * dScale)); };
    for (int i = 0; i < 4; ++i) {
        POINT& pt = *aPoints[i];
        pt.x = pt.x == aLayout[i].x ? aDevice[i].x : ToDevice(pt.x);
        pt.y = pt.y == aLayout[i].y ? aDevice[i].y : ToDevice(pt.y);
    }
    return lRes;
}

// A toolkit window is at least one device pixel on each side, as a window of the X
// display is: the system paints no window whose client area is empty, and the window
// would have no picture at all. Its layout may still be empty in either direction.
void KeepOnePixel(WINDOWPOS* pPos) {
    if (!pPos || (pPos->flags & SWP_NOSIZE)) return;
    pPos->cx = std::max(1, pPos->cx);
    pPos->cy = std::max(1, pPos->cy);
}

// GetKeyState's modifiers from the test seam's bits (UITest::WITH_SHIFT, ...).
void ApplyTestKeyState(WPARAM nMods) {
    BYTE aKeys[256] = {};
    if (!::GetKeyboardState(aKeys)) return;
    const auto Set = [&aKeys](int nVk, bool bDown) { aKeys[nVk] = bDown ? 0x80 : 0; };
    Set(VK_SHIFT, nMods & 1);
    Set(VK_LSHIFT, nMods & 1);
    Set(VK_CONTROL, nMods & 2);
    Set(VK_LCONTROL, nMods & 2);
    Set(VK_MENU, nMods & 4);
    Set(VK_LMENU, nMods & 4);
    ::SetKeyboardState(aKeys);
}

// Test input, handled as the system handles real input (WindowRecord.h).
void HandleTestInput(HWND hWnd, WPARAM wParam, LPARAM lParam) {
    const UINT uInput = LOWORD(wParam);
    const WORD nHigh = HIWORD(wParam);
    if (uInput == WM_MOUSEWHEEL) {
        ::SendMessageW(hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, nHigh), lParam);
        return;
    }
    POINT ptScreen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ::ClientToScreen(hWnd, &ptScreen);
    const bool bPress =
        uInput == WM_LBUTTONDOWN || uInput == WM_LBUTTONDBLCLK || uInput == WM_RBUTTONDOWN;
    if (!::IsWindowEnabled(hWnd)) {
        if (bPress) {
            if (HWND hModal = GetModalOwnedWindow(hWnd)) ::SetForegroundWindow(hModal);
        }
        return;
    }
    CToolkitWindow* pWindow = FindToolkitWindow(hWnd);
    if (!pWindow) return;
    if (pWindow->m_bTestDragging) {
        if (uInput == WM_MOUSEMOVE) {
            // A scripted drag's points are relative to the window where it was
            // pressed, so the move does not depend on when the window manager
            // confirms the previous step's position.
            const POINT ptClient{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ::SetWindowPos(
                hWnd, nullptr,
                pWindow->m_ptTestDragOrigin.x + ptClient.x - pWindow->m_ptTestDragStart.x,
                pWindow->m_ptTestDragOrigin.y + ptClient.y - pWindow->m_ptTestDragStart.y, 0, 0,
                SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            return;
        }
        if (uInput == WM_LBUTTONUP) {
            pWindow->m_bTestDragging = false;
            return;
        }
    }
    if (uInput == WM_LBUTTONDOWN || uInput == WM_LBUTTONDBLCLK) {
        const LRESULT nHit =
            ::SendMessageW(hWnd, WM_NCHITTEST, 0, MAKELPARAM(ptScreen.x, ptScreen.y));
        pWindow = FindToolkitWindow(hWnd);
        if (!pWindow) return;
        if (nHit != HTCLIENT) {
            if (nHit == HTCAPTION && uInput == WM_LBUTTONDOWN && !::IsZoomed(hWnd)) {
                RECT rc{};
                ::GetWindowRect(hWnd, &rc);
                pWindow->m_bTestDragging = true;
                pWindow->m_ptTestDragStart = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                pWindow->m_ptTestDragOrigin = POINT{rc.left, rc.top};
            } else if (nHit == HTCAPTION) {
                ::SendMessageW(hWnd, WM_NCLBUTTONDBLCLK, HTCAPTION,
                               MAKELPARAM(ptScreen.x, ptScreen.y));
            }
            return;
        }
    }
    ::SendMessageW(hWnd, uInput, nHigh, lParam);
}

LRESULT CALLBACK ToolkitWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    auto* pWindow = reinterpret_cast<CToolkitWindow*>(::GetWindowLongPtrW(hWnd, 0));
    if (uMsg == WM_NCCREATE) {
        auto* pCreate = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* pParams = static_cast<TCreateParams*>(pCreate->lpCreateParams);
        if (pParams && pParams->pWindow) {
            pWindow = pParams->pWindow.release();
            ::SetWindowLongPtrW(hWnd, 0, reinterpret_cast<LONG_PTR>(pWindow));
        }
    }
    if (!pWindow) return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
    if (uMsg == WM_CREATE) {
        pWindow->m_bCreated = true;
        // An explicit scale holds for every window; otherwise the window's monitor decides.
        if (!IsDisplayScaleExplicit()) pWindow->m_dScale = ScaleOfDpi(DpiOfWindow(hWnd));
    }
    if (pWindow->m_bCreated && uMsg == TestInputMessage()) {
        HandleTestInput(hWnd, wParam, lParam);
        return 0;
    }
    if (uMsg == WM_NCHITTEST && pWindow->m_bCreated &&
        (pWindow->m_szOutline.cx > 0 || pWindow->m_szOutline.cy > 0)) {
        // Outside the outline the window is not there (its pixels are transparent).
        RECT rc{};
        ::GetWindowRect(hWnd, &rc);
        const double dScale = pWindow->m_dScale;
        if (!InsideOutline(pWindow->m_szOutline, (rc.right - rc.left) / dScale,
                           (rc.bottom - rc.top) / dScale,
                           (GET_X_LPARAM(lParam) - rc.left + 0.5) / dScale,
                           (GET_Y_LPARAM(lParam) - rc.top + 0.5) / dScale))
            return HTNOWHERE;
    }
    if (uMsg == TestKeyStateMessage()) {
        ApplyTestKeyState(wParam);
        return 0;
    }
    if (uMsg == WM_WINDOWPOSCHANGED &&
        (reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_SHOWWINDOW)) {
        // A layered window has no picture until its first paint, and the system asks
        // for none: showing it asks, as on Linux, where a shown window is painted.
        ::InvalidateRect(hWnd, nullptr, FALSE);
    }
    if (uMsg == WM_DPICHANGED && !IsDisplayScaleExplicit()) {
        // The system suggests the place and size at the new DPI; the buffer and the
        // canvas follow with the next paint. A window at an explicit scale keeps it,
        // and its size with it.
        pWindow->m_dScale = ScaleOfDpi(HIWORD(wParam));
        const RECT* pSuggested = reinterpret_cast<const RECT*>(lParam);
        if (pSuggested) {
            ::SetWindowPos(hWnd, nullptr, pSuggested->left, pSuggested->top,
                           pSuggested->right - pSuggested->left,
                           pSuggested->bottom - pSuggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        ::InvalidateRect(hWnd, nullptr, FALSE);
    }
    // Before WM_CREATE the window object does not know its window yet (WM_NCCREATE,
    // WM_NCCALCSIZE, WM_GETMINMAXINFO): the system's defaults serve, as on Linux,
    // where WM_CREATE is the first message.
    LRESULT lRes = 0;
    if (!pWindow->m_bCreated)
        lRes = ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
    else if (uMsg == WM_GETMINMAXINFO)
        lRes = MinMaxInLayoutPixels(*pWindow, hWnd, wParam, lParam);
    else
        lRes = pWindow->m_fnProc(hWnd, uMsg, wParam,
                                 ToLayoutParam(hWnd, uMsg, lParam, pWindow->m_dScale));
    if (uMsg == WM_WINDOWPOSCHANGING) KeepOnePixel(reinterpret_cast<WINDOWPOS*>(lParam));
    if (uMsg == WM_NCDESTROY) {
        ::SetWindowLongPtrW(hWnd, 0, 0);
        delete pWindow;
    }
    return lRes;
}

ATOM RegisterToolkitClass() {
    static ATOM s_atom = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = ToolkitWindowProc;
        wc.cbWndExtra = sizeof(LONG_PTR);
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.lpszClassName = TOOLKIT_CLASS;
        return ::RegisterClassExW(&wc);
    }();
    return s_atom;
}

}  // namespace

namespace DuiLib::win32 {

UINT TestInputMessage() {
    static const UINT s_nMessage = ::RegisterWindowMessageW(L"RwToolkitTestInput");
    return s_nMessage;
}

UINT TestKeyStateMessage() {
    static const UINT s_nMessage = ::RegisterWindowMessageW(L"RwToolkitTestKeyState");
    return s_nMessage;
}

CToolkitWindow* FindToolkitWindow(HWND hWnd) {
    if (!hWnd || !::IsWindow(hWnd)) return nullptr;
    wchar_t szClass[64] = {};
    if (::GetClassNameW(hWnd, szClass, 64) == 0 || std::wstring_view(szClass) != TOOLKIT_CLASS)
        return nullptr;
    // Another process's window of the same class name has no record here.
    DWORD nPid = 0;
    ::GetWindowThreadProcessId(hWnd, &nPid);
    if (nPid != ::GetCurrentProcessId()) return nullptr;
    return reinterpret_cast<CToolkitWindow*>(::GetWindowLongPtrW(hWnd, 0));
}

CToolkitWindow::~CToolkitWindow() {
    FreeBuffer();
    if (m_hIconSmall) ::DestroyIcon(m_hIconSmall);
    if (m_hIconBig) ::DestroyIcon(m_hIconBig);
}

void CToolkitWindow::FreeBuffer() {
    if (m_pCanvas) {
        SetDCCanvas(m_hMemDC, nullptr);
        m_pCanvas.reset();
    }
    if (m_hMemDC) {
        if (m_hOldBitmap) ::SelectObject(m_hMemDC, m_hOldBitmap);
        ::DeleteDC(m_hMemDC);
    }
    if (m_hBitmap) ::DeleteObject(m_hBitmap);
    m_hMemDC = nullptr;
    m_hBitmap = nullptr;
    m_hOldBitmap = nullptr;
    m_pBits = nullptr;
    m_nBufferWidth = 0;
    m_nBufferHeight = 0;
}

}  // namespace DuiLib::win32

// [creation] ------------------------------------------------------------------

HWND CreateWindowExW(UINT dwExStyle, LPCTSTR pstrClass, LPCTSTR pstrTitle, UINT dwStyle, int x,
                     int y, int cx, int cy, HWND hwndOwner, WNDPROC fnProc, void* pUserData) {
    if (!fnProc) return nullptr;
    EnsureDpiAwareness();
    if (!RegisterToolkitClass()) return nullptr;
    if (!IsDisplayScaleSet() && !ApplyDisplayScaleSetting()) {
        POINT pt{x, y};
        SetDesktopDisplayScale(
            ScaleOfDpi(DpiOfMonitor(::MonitorFromPoint(pt, MONITOR_DEFAULTTOPRIMARY))));
    }
    TCreateParams params;
    params.pWindow = std::make_unique<CToolkitWindow>();
    params.pWindow->m_fnProc = fnProc;
    params.pWindow->m_pUserData = pUserData;
    params.pWindow->m_strClass = pstrClass ? pstrClass : L"";
    params.pWindow->m_dScale = GetDisplayScale();
    // Borderless: the toolkit draws the whole window, frame and caption included.
    UINT nStyle = (dwStyle & ~(WS_VISIBLE | WS_CAPTION | WS_THICKFRAME | WS_CHILD)) | WS_POPUP;
    UINT nExStyle = dwExStyle | WS_EX_LAYERED;
    HWND hOwner = hwndOwner && ::IsWindow(hwndOwner) ? hwndOwner : nullptr;
    HWND hWnd = ::CreateWindowExW(nExStyle, TOOLKIT_CLASS, pstrTitle ? pstrTitle : L"", nStyle,
                                  ToScreenPixels(x), ToScreenPixels(y),
                                  std::max(1, ToScreenPixels(std::max(0, cx))),
                                  std::max(1, ToScreenPixels(std::max(0, cy))), hOwner, nullptr,
                                  ::GetModuleHandleW(nullptr), &params);
    if (!hWnd) return nullptr;
    if (dwStyle & WS_VISIBLE) ::ShowWindow(hWnd, SW_SHOW);
    return hWnd;
}

// [window data] ---------------------------------------------------------------

BOOL GetClientLayoutRect(HWND hWnd, RECT* pRect) {
    if (!pRect || !::GetClientRect(hWnd, pRect)) return FALSE;
    double dScale = GetWindowDisplayScale(hWnd);
    pRect->right = ToLayout(pRect->right, dScale);
    pRect->bottom = ToLayout(pRect->bottom, dScale);
    return TRUE;
}

std::wstring GetClassNameString(HWND hWnd) {
    CToolkitWindow* pWindow = FindToolkitWindow(hWnd);
    return pWindow ? pWindow->m_strClass : std::wstring();
}

void* GetWindowUserData(HWND hWnd) {
    CToolkitWindow* pWindow = FindToolkitWindow(hWnd);
    return pWindow ? pWindow->m_pUserData : nullptr;
}

void SetWindowUserData(HWND hWnd, void* pUserData) {
    if (CToolkitWindow* pWindow = FindToolkitWindow(hWnd)) pWindow->m_pUserData = pUserData;
}

std::wstring GetWindowTextString(HWND hWnd) {
    if (!::IsWindow(hWnd)) return {};
    int nLength = ::GetWindowTextLengthW(hWnd);
    if (nLength <= 0) return {};
    std::wstring str(static_cast<size_t>(nLength) + 1, L'\0');
    int nCopied = ::GetWindowTextW(hWnd, str.data(), nLength + 1);
    str.resize(static_cast<size_t>(std::max(0, nCopied)));
    return str;
}

BOOL SetWindowRole(HWND hWnd, LPCTSTR pstrRole) {
    CToolkitWindow* pWindow = FindToolkitWindow(hWnd);
    if (!pWindow || !pstrRole) return FALSE;
    pWindow->m_strRole = pstrRole;
    return TRUE;
}

void SetApplicationIdentity(const std::wstring&, const std::wstring& strClass) {
    // The taskbar groups the program's windows under this name.
    typedef HRESULT(WINAPI * TSetAppId)(PCWSTR);
    if (auto fnSetAppId =
            ProcOf<TSetAppId>(L"shell32.dll", "SetCurrentProcessExplicitAppUserModelID", true))
        fnSetAppId(strClass.c_str());
}

// [owned windows] -------------------------------------------------------------

BOOL SetWindowModal(HWND hWnd, BOOL bModal) {
    CToolkitWindow* pWindow = FindToolkitWindow(hWnd);
    if (!pWindow || !::GetWindow(hWnd, GW_OWNER)) return FALSE;
    // The system keeps an owned window above its owner and the disabled owner takes
    // no input; what remains is the record.
    pWindow->m_bModal = bModal != FALSE;
    return TRUE;
}

namespace {

struct TOwnedSearch {
    HWND hOwner = nullptr;
    HWND hFound = nullptr;
};

BOOL CALLBACK FindTopOwned(HWND hWnd, LPARAM lParam) {
    auto* pSearch = reinterpret_cast<TOwnedSearch*>(lParam);
    if (hWnd != pSearch->hOwner && ::GetWindow(hWnd, GW_OWNER) == pSearch->hOwner &&
        ::IsWindowVisible(hWnd)) {
        pSearch->hFound = hWnd;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

HWND GetModalOwnedWindow(HWND hWnd) {
    // The thread's windows come top first in the Z order: the dialog shown last.
    for (int nDepth = 0; nDepth < 64 && ::IsWindow(hWnd); ++nDepth) {
        TOwnedSearch search;
        search.hOwner = hWnd;
        ::EnumThreadWindows(::GetWindowThreadProcessId(hWnd, nullptr), FindTopOwned,
                            reinterpret_cast<LPARAM>(&search));
        if (!search.hFound) return nullptr;
        if (::IsWindowEnabled(search.hFound)) return search.hFound;
        hWnd = search.hFound;
    }
    return nullptr;
}
