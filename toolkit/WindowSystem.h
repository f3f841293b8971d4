// Inside the toolkit only: the record behind a window handle, the thread message
// queues and the glue between them and the display back end. WindowSystem.cpp holds
// the records, queues and messaging; WindowState.cpp the geometry, states and
// painting of Win32.h; the operations below are what the two halves share.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/Gdi.h"
#include "toolkit/Win32.h"

namespace DuiLib {

// Modifier bits carried in MSG::lPrivate.
enum E_KEY_MOD : uint32_t { KEYMOD_SHIFT = 1, KEYMOD_CONTROL = 2, KEYMOD_ALT = 4 };

struct CThreadTimer {
    HWND m_hWnd = nullptr;
    UINT_PTR m_nId = 0;
    UINT m_nInterval = 0;
    std::chrono::steady_clock::time_point m_tpDue;
};

// The message queue of one thread.
struct CThreadQueue {
    std::mutex m_mtx;
    std::condition_variable m_cv;
    std::deque<MSG> m_queMessages;          // guarded by m_mtx
    bool m_bQuit = false;                   // guarded by m_mtx
    int m_nQuitCode = 0;                    // guarded by m_mtx
    bool m_bUiThread = false;               // set once at creation
    std::vector<CThreadTimer> m_vecTimers;  // owner thread only
    std::vector<HWND> m_vecWindows;         // owner thread only, creation order
};

}  // namespace DuiLib

struct HWND__ {
    std::shared_ptr<DuiLib::CThreadQueue> m_pQueue;
    WNDPROC m_fnProc = nullptr;
    void* m_pUserData = nullptr;
    HWND m_hOwner = nullptr;
    std::wstring m_strClass;
    std::wstring m_strTitle;
    UINT m_nStyle = 0;
    UINT m_nExStyle = 0;
    RECT m_rcWindow;
    RECT m_rcRestore;
    bool m_bVisible = false;
    bool m_bEnabled = true;
    bool m_bZoomed = false;
    bool m_bIconic = false;
    bool m_bDestroying = false;
    bool m_bInvalid = true;
    bool m_bMouseInside = false;
    bool m_bShowPending = false;  // shown, but the display waits for the first picture
    bool m_bShowActivate = false;
    HRGN m_hRgn = nullptr;
    UINT m_nIconRes = 0;
    bool m_bDragging = false;
    POINT m_ptDragStart;
    POINT m_ptDragOrigin;
    std::unique_ptr<DuiLib::TPixelBuffer> m_pBackBuffer;  // client size times the display scale
    DuiLib::CCanvasDC m_dcPaint;  // between BeginPaint and EndPaint: the context over it
    void* m_pNative = nullptr;
};

namespace DuiLib {

// Queues an input message as the display delivered it (screen point and modifiers),
// behind everything already queued. Used by the back end and by the test seam.
void PostInputMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, POINT ptScreen,
                      uint32_t nMods);
// The back buffer of a window at its client size (made on first use).
TPixelBuffer* GetWindowBackBuffer(HWND hWnd);
// The window whose native counterpart is pNative, or null.
HWND FindWindowOfNative(void* pNative);

// The calling thread's message queue, made on first use.
std::shared_ptr<CThreadQueue> ThisThreadQueue();
// True while hWnd names a window that exists (any thread).
bool IsLiveWindow(HWND hWnd);
// Moves and sizes a window to rc (screen coordinates), with WM_MOVE and WM_SIZE
// when the position or the size changed; a new size drops the back buffer.
void ApplyBounds(HWND hWnd, const RECT& rc);
// Sends WM_SIZE with the window's present state and size.
void SendSize(HWND hWnd);
// Shows a window whose display waited for its first picture.
void FinishPaint(HWND hWnd);
// A window being destroyed keeps neither the focus nor the activation.
void ForgetActivation(HWND hWnd);

}  // namespace DuiLib
