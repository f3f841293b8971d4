/*
 * Scripts input for UI tests by posting Windows-style mouse, key and character messages through
 * PostInputMessage, and reads a window's painted pixels back as a capture that can be saved as
 * PNG. Mouse coordinates come in client terms, and each message also carries the matching screen
 * point. The messages are only queued, so a test must pump them before it sees their effect; Drag
 * pumps after each step itself. CaptureWindow forces a paint first so that the back buffer is
 * current.
 */
#include "toolkit/UITest.h"

#include <cstring>

#include "toolkit/DisplayScale.h"
#include "toolkit/SdlBackend.h"
#include "toolkit/WindowSystem.h"

namespace DuiLib::UITest {

namespace {

// Converts a client point to the screen point that each posted mouse message carries alongside its
// client lParam.
POINT Screen(HWND hWnd, int x, int y) {
    POINT pt{x, y};
    ::ClientToScreen(hWnd, &pt);
    return pt;
}

// Translates the test's WITH_ modifier bits to the KEYMOD_ bits the message carries. Any other
// bits are dropped.
uint32_t Mods(uint32_t nMods) {
    uint32_t n = 0;
    if (nMods & WITH_SHIFT) n |= KEYMOD_SHIFT;
    if (nMods & WITH_CONTROL) n |= KEYMOD_CONTROL;
    if (nMods & WITH_ALT) n |= KEYMOD_ALT;
    return n;
}

}  // namespace

void MouseMove(HWND hWnd, int x, int y, bool bLeftDown) {
    PostInputMessage(hWnd, WM_MOUSEMOVE, bLeftDown ? MK_LBUTTON : 0, MAKELPARAM(x, y),
                     Screen(hWnd, x, y), 0);
}

void MouseDown(HWND hWnd, int x, int y) {
    PostInputMessage(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y), Screen(hWnd, x, y), 0);
}

void MouseUp(HWND hWnd, int x, int y) {
    PostInputMessage(hWnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y), Screen(hWnd, x, y), 0);
}

// Moves first so that hover state is set before the press.
void Click(HWND hWnd, int x, int y) {
    MouseMove(hWnd, x, y);
    MouseDown(hWnd, x, y);
    MouseUp(hWnd, x, y);
}

// Posts the sequence move, down, up, double-click, up.
void DoubleClick(HWND hWnd, int x, int y) {
    Click(hWnd, x, y);
    PostInputMessage(hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y), Screen(hWnd, x, y), 0);
    MouseUp(hWnd, x, y);
}

void Wheel(HWND hWnd, int x, int y, int nDelta) {
    POINT pt = Screen(hWnd, x, y);
    // The wheel delta goes in the high word of wParam, cut to 16 bits, so -120 is stored there as
    // 0xFF88. Unlike the other mouse messages, lParam holds screen coordinates.
    PostInputMessage(hWnd, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint16_t>(nDelta)) << 16,
                     MAKELPARAM(pt.x, pt.y), pt, 0);
}

void Drag(HWND hWnd, int x, int y, int dx, int dy, int nSteps) {
    // The drag is scripted in screen terms: each step is queued and handled before the
    // next is computed, since the window may move under the mouse.
    POINT ptStart = Screen(hWnd, x, y);
    MouseMove(hWnd, x, y);
    MouseDown(hWnd, x, y);
    PumpPending();
    for (int i = 1; i <= nSteps; ++i) {
        // Step i lies at ptStart plus i/nSteps of the offset in integer math: dx 10 over 3 steps
        // gives 3, 6, 10, so the last step lands on the end point. With nSteps 0 or less the loop
        // is skipped and only the release is sent.
        POINT ptScreen{ptStart.x + dx * i / nSteps, ptStart.y + dy * i / nSteps};
        // The point is mapped back to client terms on each step, against the window's current
        // position.
        POINT ptClient = ptScreen;
        ::ScreenToClient(hWnd, &ptClient);
        PostInputMessage(hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(ptClient.x, ptClient.y),
                         ptScreen, 0);
        PumpPending();
    }
    POINT ptEnd{ptStart.x + dx, ptStart.y + dy};
    POINT ptClient = ptEnd;
    ::ScreenToClient(hWnd, &ptClient);
    PostInputMessage(hWnd, WM_LBUTTONUP, 0, MAKELPARAM(ptClient.x, ptClient.y), ptEnd, 0);
    PumpPending();
}

void KeyDown(HWND hWnd, WPARAM vk, uint32_t nMods) {
    UINT uMsg = (nMods & WITH_ALT) ? WM_SYSKEYDOWN : WM_KEYDOWN;
    // Alt combinations go as system key messages. An lParam of 1 is a repeat count of one.
    PostInputMessage(hWnd, uMsg, vk, 1, POINT{}, Mods(nMods));
}

void KeyUp(HWND hWnd, WPARAM vk, uint32_t nMods) {
    UINT uMsg = (nMods & WITH_ALT) ? WM_SYSKEYUP : WM_KEYUP;
    PostInputMessage(hWnd, uMsg, vk, 1, POINT{}, Mods(nMods));
}

void Key(HWND hWnd, WPARAM vk, uint32_t nMods) {
    KeyDown(hWnd, vk, nMods);
    KeyUp(hWnd, vk, nMods);
}

void Type(HWND hWnd, const std::wstring& strText) {
    // Sends one WM_CHAR per wchar_t, with no key messages around it.
    for (wchar_t ch : strText)
        PostInputMessage(hWnd, WM_CHAR, static_cast<WPARAM>(ch), 1, POINT{}, 0);
}

void LeaveWindow(HWND hWnd) { PostInputMessage(hWnd, WM_MOUSELEAVE, 0, 0, POINT{}, 0); }

void ParkPointer() {}

CCapture CaptureWindow(HWND hWnd) {
    CCapture capture;
    if (!::IsWindow(hWnd)) return capture;
    // A visible window is painted through UpdateWindow. A hidden one is sent WM_PAINT directly, so
    // its back buffer is still filled.
    bool bWasVisible = ::IsWindowVisible(hWnd);
    ::InvalidateRect(hWnd, nullptr, FALSE);
    if (bWasVisible) {
        ::UpdateWindow(hWnd);
    } else {
        ::SendMessageW(hWnd, WM_PAINT, 0, 0);
    }
    const TPixelBuffer* pBuffer = GetWindowBackBuffer(hWnd);
    if (!pBuffer || pBuffer->IsEmpty()) return capture;
    capture.nWidth = pBuffer->nWidth;
    capture.nHeight = pBuffer->nHeight;
    // Rows are copied one at a time because the stride can differ from the capture's rows of 4
    // bytes per pixel.
    int nStride = pBuffer->Stride();
    const uint8_t* pData = pBuffer->vecPixels.data();
    capture.vecPixels.resize(static_cast<size_t>(capture.nWidth) *
                             static_cast<size_t>(capture.nHeight));
    for (int y = 0; y < capture.nHeight; ++y)
        std::memcpy(
            &capture.vecPixels[static_cast<size_t>(y) * static_cast<size_t>(capture.nWidth)],
            pData + static_cast<size_t>(y) * static_cast<size_t>(nStride),
            static_cast<size_t>(capture.nWidth) * 4);
    // Pixels outside the window's region are set to 0, which is fully transparent. Capture
    // coordinates are display pixels, so each one is turned into layout pixels before the region
    // test.
    if (hWnd->m_hRgn) {
        for (int y = 0; y < capture.nHeight; ++y) {
            for (int x = 0; x < capture.nWidth; ++x) {
                if (!PtInRegion(hWnd->m_hRgn, ToLayoutPixels(x), ToLayoutPixels(y)))
                    capture.vecPixels[static_cast<size_t>(y) * static_cast<size_t>(capture.nWidth) +
                                      static_cast<size_t>(x)] = 0;
            }
        }
    }
    return capture;
}

bool SavePng(const CCapture& capture, const std::string& strPath) {
    // An empty or short capture fails without writing a file.
    if (capture.nWidth <= 0 || capture.nHeight <= 0) return false;
    if (capture.vecPixels.size() <
        static_cast<size_t>(capture.nWidth) * static_cast<size_t>(capture.nHeight))
        return false;
    // 0xAARRGGBB words are the canvas' B, G, R, A bytes on a little-endian machine.
    return SavePixelsAsPng(strPath, reinterpret_cast<const uint8_t*>(capture.vecPixels.data()),
                           capture.nWidth, capture.nHeight, capture.nWidth * 4);
}

bool SaveWindowPng(HWND hWnd, const std::string& strPath) {
    return SavePng(CaptureWindow(hWnd), strPath);
}

// True only when SDL video started and is running on the offscreen driver.
bool IsHeadless() { return Backend::EnsureInit() && Backend::IsHeadless(); }

}  // namespace DuiLib::UITest
