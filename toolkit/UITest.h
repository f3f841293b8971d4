// The test seam of the toolkit: input injected at client coordinates as the display
// would deliver it (queued behind what is already there, so the window handles it in
// order, with the hit test and caption dragging), bounded pumping of the calling
// thread's messages, and the window's pixels as an image. The program never uses it.
// UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/WinDef.h"

namespace DuiLib::UITest {

// Modifier bits for key input. (Windows defines MOD_SHIFT, MOD_CONTROL and MOD_ALT
// as macros, hence these names.)
constexpr uint32_t WITH_SHIFT = 1;
constexpr uint32_t WITH_CONTROL = 2;
constexpr uint32_t WITH_ALT = 4;
#ifndef _WIN32
// The former names, kept on Linux until every caller uses the ones above.
constexpr uint32_t MOD_SHIFT = WITH_SHIFT;
constexpr uint32_t MOD_CONTROL = WITH_CONTROL;
constexpr uint32_t MOD_ALT = WITH_ALT;
#endif

void MouseMove(HWND hWnd, int x, int y, bool bLeftDown = false);
void MouseDown(HWND hWnd, int x, int y);
void MouseUp(HWND hWnd, int x, int y);
// Move, press and release at one point.
void Click(HWND hWnd, int x, int y);
void DoubleClick(HWND hWnd, int x, int y);
void Wheel(HWND hWnd, int x, int y, int nDelta);
// Presses at (x, y) and moves the mouse by (dx, dy) in screen terms in nSteps, then
// releases: what a user's drag does, whatever the window does meanwhile.
void Drag(HWND hWnd, int x, int y, int dx, int dy, int nSteps = 4);
void KeyDown(HWND hWnd, WPARAM vk, uint32_t nMods = 0);
void KeyUp(HWND hWnd, WPARAM vk, uint32_t nMods = 0);
void Key(HWND hWnd, WPARAM vk, uint32_t nMods = 0);
void Type(HWND hWnd, const std::wstring& strText);
void LeaveWindow(HWND hWnd);
// Puts the system's pointer in the screen's bottom-right corner, where no test
// window lies, so a pointer an earlier program left over a test's window gives
// it no hover of its own. Linux: nothing; the windows take only the test's input.
void ParkPointer();

// Handles every message waiting now (painting and due timers included); returns
// the number handled. False-free: a WM_QUIT taken here is put back.
int PumpPending();
// Pumps messages until the condition holds or nTimeoutMs passes; true when it held.
bool PumpUntil(const std::function<bool()>& fnDone, int nTimeoutMs);

struct CCapture {
    int nWidth = 0;
    int nHeight = 0;
    std::vector<uint32_t> vecPixels;  // 0xAARRGGBB, premultiplied, row by row
    uint32_t At(int x, int y) const;
};

// Paints the window now and returns its client pixels (screen pixels: the client
// size times the display scale); pixels outside the window's region are transparent. Empty for a
// window that is gone.
CCapture CaptureWindow(HWND hWnd);
bool SavePng(const CCapture& capture, const std::string& strPath);
bool SaveWindowPng(HWND hWnd, const std::string& strPath);
// Whether the toolkit runs without a display (SDL's offscreen driver).
bool IsHeadless();

}  // namespace DuiLib::UITest
