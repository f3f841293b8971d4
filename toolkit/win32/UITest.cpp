// The test seam on Windows: input goes into the window's real message queue as the
// window system's test messages (WindowRecord.h), so it is handled in order with
// everything else, hit test and caption dragging included; points are layout pixels,
// multiplied by the window's scale here. The pixels are the window's paint buffer.
#include "toolkit/UITest.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "toolkit/Win32.h"
#include "toolkit/win32/WindowRecord.h"

namespace DuiLib::UITest {

namespace {

using win32::TestInputMessage;
using win32::TestKeyStateMessage;

// Layout pixels to the window's device pixels; the window's procedure divides them
// back to the same layout pixels.
LONG ToDevice(HWND hWnd, int n) {
    return static_cast<LONG>(std::ceil(n * GetWindowDisplayScale(hWnd) - 1e-9));
}

void PostDeviceMouse(HWND hWnd, UINT uMsg, WORD nKeys, POINT ptClient) {
    ::PostMessageW(hWnd, TestInputMessage(), MAKEWPARAM(uMsg, nKeys),
                   MAKELPARAM(ptClient.x, ptClient.y));
}

void PostMouse(HWND hWnd, UINT uMsg, WORD nKeys, int x, int y) {
    PostDeviceMouse(hWnd, uMsg, nKeys, POINT{ToDevice(hWnd, x), ToDevice(hWnd, y)});
}

POINT ScreenDevice(HWND hWnd, int x, int y) {
    POINT pt{ToDevice(hWnd, x), ToDevice(hWnd, y)};
    ::ClientToScreen(hWnd, &pt);
    return pt;
}

// lParam of a key message: repeat count 1, Alt's context bit, and for a release the
// previous-state and transition bits.
LPARAM KeyParam(uint32_t nMods, bool bUp) {
    LPARAM lParam = 1;
    if (nMods & WITH_ALT) lParam |= LPARAM{1} << 29;
    if (bUp) lParam |= LPARAM{3} << 30;
    return lParam;
}

}  // namespace

void MouseMove(HWND hWnd, int x, int y, bool bLeftDown) {
    PostMouse(hWnd, WM_MOUSEMOVE, bLeftDown ? MK_LBUTTON : 0, x, y);
}

void MouseDown(HWND hWnd, int x, int y) { PostMouse(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, x, y); }

void MouseUp(HWND hWnd, int x, int y) { PostMouse(hWnd, WM_LBUTTONUP, 0, x, y); }

void Click(HWND hWnd, int x, int y) {
    MouseMove(hWnd, x, y);
    MouseDown(hWnd, x, y);
    MouseUp(hWnd, x, y);
}

void DoubleClick(HWND hWnd, int x, int y) {
    Click(hWnd, x, y);
    PostMouse(hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, x, y);
    MouseUp(hWnd, x, y);
}

void Wheel(HWND hWnd, int x, int y, int nDelta) {
    POINT pt = ScreenDevice(hWnd, x, y);
    ::PostMessageW(hWnd, TestInputMessage(),
                   MAKEWPARAM(WM_MOUSEWHEEL, static_cast<WORD>(static_cast<int16_t>(nDelta))),
                   MAKELPARAM(pt.x, pt.y));
}

void Drag(HWND hWnd, int x, int y, int dx, int dy, int nSteps) {
    // Scripted in device pixels (layout pixels times the scale), each point relative
    // to the window where the press was: the window system moves the window by the
    // distance from the press, whatever position the window manager has confirmed.
    if (nSteps < 1) nSteps = 1;
    const POINT ptStart{ToDevice(hWnd, x), ToDevice(hWnd, y)};
    const LONG nDx = ToDevice(hWnd, dx);
    const LONG nDy = ToDevice(hWnd, dy);
    RECT rcBefore{};
    ::GetWindowRect(hWnd, &rcBefore);
    MouseMove(hWnd, x, y);
    MouseDown(hWnd, x, y);
    PumpPending();
    for (int i = 1; i <= nSteps; ++i) {
        PostDeviceMouse(hWnd, WM_MOUSEMOVE, MK_LBUTTON,
                        POINT{ptStart.x + nDx * i / nSteps, ptStart.y + nDy * i / nSteps});
        PumpPending();
    }
    PostDeviceMouse(hWnd, WM_LBUTTONUP, 0, POINT{ptStart.x + nDx, ptStart.y + nDy});
    PumpPending();
    // Under an X window manager each step's move is confirmed later, and a late
    // confirmation of an earlier step puts the window back there until the last
    // one arrives. A window that moved is given the time to settle at its last
    // step: there for 150 ms on end, or 2 s at most.
    auto fnAt = [hWnd](LONG nLeft, LONG nTop) {
        RECT rc{};
        return ::GetWindowRect(hWnd, &rc) && rc.left == nLeft && rc.top == nTop;
    };
    if (!::IsWindow(hWnd) || fnAt(rcBefore.left, rcBefore.top)) return;
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> tpArrived;
    PumpUntil(
        [&] {
            if (!fnAt(rcBefore.left + nDx, rcBefore.top + nDy)) {
                tpArrived.reset();
                return false;
            }
            if (!tpArrived) tpArrived = Clock::now();
            return Clock::now() - *tpArrived >= std::chrono::milliseconds(150);
        },
        2000);
}

void KeyDown(HWND hWnd, WPARAM vk, uint32_t nMods) {
    ::PostMessageW(hWnd, TestKeyStateMessage(), nMods, 0);
    ::PostMessageW(hWnd, (nMods & WITH_ALT) ? WM_SYSKEYDOWN : WM_KEYDOWN, vk,
                   KeyParam(nMods, false));
}

void KeyUp(HWND hWnd, WPARAM vk, uint32_t nMods) {
    ::PostMessageW(hWnd, TestKeyStateMessage(), nMods, 0);
    ::PostMessageW(hWnd, (nMods & WITH_ALT) ? WM_SYSKEYUP : WM_KEYUP, vk, KeyParam(nMods, true));
    ::PostMessageW(hWnd, TestKeyStateMessage(), 0, 0);
}

void Key(HWND hWnd, WPARAM vk, uint32_t nMods) {
    KeyDown(hWnd, vk, nMods);
    KeyUp(hWnd, vk, nMods);
}

void Type(HWND hWnd, const std::wstring& strText) {
    for (wchar_t ch : strText) ::PostMessageW(hWnd, WM_CHAR, static_cast<WPARAM>(ch), 1);
}

void LeaveWindow(HWND hWnd) { ::PostMessageW(hWnd, WM_MOUSELEAVE, 0, 0); }

void ParkPointer() {
    ::SetCursorPos(
        ::GetSystemMetrics(SM_XVIRTUALSCREEN) + ::GetSystemMetrics(SM_CXVIRTUALSCREEN) - 1,
        ::GetSystemMetrics(SM_YVIRTUALSCREEN) + ::GetSystemMetrics(SM_CYVIRTUALSCREEN) - 1);
}

CCapture CaptureWindow(HWND hWnd) {
    CCapture capture;
    if (!win32::FindToolkitWindow(hWnd)) return capture;
    ::InvalidateRect(hWnd, nullptr, FALSE);
    if (::IsWindowVisible(hWnd))
        ::UpdateWindow(hWnd);
    else
        ::SendMessageW(hWnd, WM_PAINT, 0, 0);
    // The buffer holds the picture last shown, the outline's transparency included.
    const win32::CToolkitWindow* pWindow = win32::FindToolkitWindow(hWnd);
    if (!pWindow || !pWindow->m_pBits || pWindow->m_nBufferWidth <= 0 ||
        pWindow->m_nBufferHeight <= 0)
        return capture;
    capture.nWidth = pWindow->m_nBufferWidth;
    capture.nHeight = pWindow->m_nBufferHeight;
    capture.vecPixels.resize(static_cast<size_t>(capture.nWidth) *
                             static_cast<size_t>(capture.nHeight));
    std::memcpy(capture.vecPixels.data(), pWindow->m_pBits, capture.vecPixels.size() * 4);
    return capture;
}

bool SavePng(const CCapture& capture, const std::string& strPath) {
    if (capture.nWidth <= 0 || capture.nHeight <= 0) return false;
    if (capture.vecPixels.size() <
        static_cast<size_t>(capture.nWidth) * static_cast<size_t>(capture.nHeight))
        return false;
    return SavePixelsAsPng(strPath, reinterpret_cast<const uint8_t*>(capture.vecPixels.data()),
                           capture.nWidth, capture.nHeight, capture.nWidth * 4);
}

bool SaveWindowPng(HWND hWnd, const std::string& strPath) {
    return SavePng(CaptureWindow(hWnd), strPath);
}

bool IsHeadless() {
    // Windows always has a display; under Wine without an X display the windows live
    // on Wine's null driver.
    const bool bWine = ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version");
    const char* pszDisplay = std::getenv("DISPLAY");
    return bWine && (!pszDisplay || !*pszDisplay);
}

}  // namespace DuiLib::UITest
