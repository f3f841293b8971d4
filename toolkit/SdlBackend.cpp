#include "toolkit/SdlBackend.h"

#include <SDL.h>
#include <SDL_shape.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <unordered_map>

#include "toolkit/DisplayScale.h"
#include "toolkit/Gdi.h"
#include "toolkit/TextLayout.h"
#include "toolkit/WindowSystem.h"
#include "toolkit/X11Desktop.h"
#include "toolkit/X11ErrorFilter.h"
#include "toolkit/X11Properties.h"

namespace DuiLib::Backend {

namespace {

bool g_bInit = false;
bool g_bHeadless = false;
bool g_bShapes = false;  // the driver can cut windows to a shape (X11)

// The outline last given to a shaped window, so it is rebuilt only when it changes.
struct TShapeState {
    RECT rcRegion;
    SIZE szCorner;
    int nWidth = 0;
    int nHeight = 0;
    bool bApplied = false;
};
std::unordered_map<SDL_Window*, TShapeState> g_mapShapes;  // UI thread only

// Positions recently asked of the display per window: the display reports each
// move back later, and an old report must not undo a newer move.
std::unordered_map<SDL_Window*, std::deque<POINT>> g_mapRequestedMoves;  // UI thread only
// The X windows behind the SDL windows (X11 only).
std::unordered_map<unsigned long, SDL_Window*> g_mapX11Windows;  // UI thread only

void NoteRequestedMove(SDL_Window* pWindow, int x, int y) {
    std::deque<POINT>& que = g_mapRequestedMoves[pWindow];
    que.push_back(POINT{x, y});
    if (que.size() > 64) que.pop_front();
}

// True when a reported position is one of ours (the window is, or will be, where we put it).
bool IsOwnMove(SDL_Window* pWindow, int x, int y) {
    auto it = g_mapRequestedMoves.find(pWindow);
    if (it == g_mapRequestedMoves.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(),
                       [&](const POINT& pt) { return pt.x == x && pt.y == y; });
}

void ApplyShape(SDL_Window* pWindow, HRGN hRgn, int w, int h) {
    auto it = g_mapShapes.find(pWindow);
    if (it == g_mapShapes.end()) return;
    TShapeState& state = it->second;
    // The region is in layout pixels; the mask is cut from it at the display scale.
    RECT rcRegion{0, 0, w, h};
    SIZE szCorner{};
    if (hRgn) {
        GetRgnBox(hRgn, &rcRegion);
        szCorner = GetRgnCorner(hRgn);
        rcRegion = RECT{ToScreenPixels(rcRegion.left), ToScreenPixels(rcRegion.top),
                        ToScreenPixels(rcRegion.right), ToScreenPixels(rcRegion.bottom)};
        szCorner = SIZE{ToScreenPixels(szCorner.cx), ToScreenPixels(szCorner.cy)};
    }
    if (state.bApplied && state.nWidth == w && state.nHeight == h &&
        state.rcRegion.left == rcRegion.left && state.rcRegion.top == rcRegion.top &&
        state.rcRegion.right == rcRegion.right && state.rcRegion.bottom == rcRegion.bottom &&
        state.szCorner.cx == szCorner.cx && state.szCorner.cy == szCorner.cy)
        return;
    SDL_Surface* pMask = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!pMask) return;
    HRGN hScreenRgn = hRgn ? CreateRoundRectRgn(rcRegion.left, rcRegion.top, rcRegion.right,
                                                rcRegion.bottom, szCorner.cx, szCorner.cy)
                           : nullptr;
    for (int y = 0; y < h; ++y) {
        auto* pRow =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pMask->pixels) + y * pMask->pitch);
        for (int x = 0; x < w; ++x)
            pRow[x] = (!hScreenRgn || PtInRegion(hScreenRgn, x, y)) ? 0xFFFFFFFFu : 0u;
    }
    if (hScreenRgn) DeleteObject(hScreenRgn);
    SDL_WindowShapeMode mode;
    mode.mode = ShapeModeBinarizeAlpha;
    mode.parameters.binarizationCutoff = 128;
    // Where the window belongs: SDL parks a shaped window off the screen
    // while it is resized, until its next shape, so the display's idea of
    // the position may be that parking place.
    int x = 0;
    int yPos = 0;
    SDL_GetWindowPosition(pWindow, &x, &yPos);
    if (HWND hWnd = FindWindowOfNative(pWindow)) {
        x = ToScreenPixels(hWnd->m_rcWindow.left);
        yPos = ToScreenPixels(hWnd->m_rcWindow.top);
    }
    if (SDL_SetWindowShape(pWindow, pMask, &mode) == 0) {
        state = TShapeState{rcRegion, szCorner, w, h, true};
        // The first shape moves the window to where it was created; keep it where it is.
        NoteRequestedMove(pWindow, x, yPos);
        SDL_SetWindowPosition(pWindow, x, yPos);
    }
    SDL_FreeSurface(pMask);
}
// The application's names for the desktop; by default the program's file name.
std::string g_strInstance;  // UI thread only
std::string g_strClass;     // UI thread only

void DefaultIdentity() {
    if (!g_strInstance.empty()) return;
    char szPath[4096];
    const ssize_t n = readlink("/proc/self/exe", szPath, sizeof(szPath) - 1);
    std::string strName = n > 0 ? std::string(szPath, static_cast<size_t>(n)) : std::string();
    strName = strName.substr(strName.find_last_of('/') + 1);
    if (strName.empty()) strName = "toolkit";
    g_strInstance = strName;
    g_strClass = strName;
    g_strClass[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(g_strClass[0])));
}

std::atomic<uint32_t> g_nWakeEvent{0};
std::atomic<bool> g_bReady{false};

HWND WindowOfId(uint32_t nId) {
    SDL_Window* pWindow = SDL_GetWindowFromID(nId);
    return pWindow ? FindWindowOfNative(pWindow) : nullptr;
}

uint32_t ModsOf(uint16_t nKeyMod) {
    uint32_t nMods = 0;
    if (nKeyMod & KMOD_SHIFT) nMods |= KEYMOD_SHIFT;
    if (nKeyMod & KMOD_CTRL) nMods |= KEYMOD_CONTROL;
    if (nKeyMod & KMOD_ALT) nMods |= KEYMOD_ALT;
    return nMods;
}

uint32_t CurrentMods() { return ModsOf(static_cast<uint16_t>(SDL_GetModState())); }

WPARAM VirtualKeyOf(SDL_Keycode nKey) {
    switch (nKey) {
        case SDLK_BACKSPACE:
            return VK_BACK;
        case SDLK_TAB:
            return VK_TAB;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return VK_RETURN;
        case SDLK_ESCAPE:
            return VK_ESCAPE;
        case SDLK_SPACE:
            return VK_SPACE;
        case SDLK_PAGEUP:
            return VK_PRIOR;
        case SDLK_PAGEDOWN:
            return VK_NEXT;
        case SDLK_END:
            return VK_END;
        case SDLK_HOME:
            return VK_HOME;
        case SDLK_LEFT:
            return VK_LEFT;
        case SDLK_UP:
            return VK_UP;
        case SDLK_RIGHT:
            return VK_RIGHT;
        case SDLK_DOWN:
            return VK_DOWN;
        case SDLK_DELETE:
            return VK_DELETE;
        case SDLK_F4:
            return VK_F4;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return VK_SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return VK_CONTROL;
        case SDLK_LALT:
        case SDLK_RALT:
            return VK_MENU;
        default:
            break;
    }
    if (nKey >= SDLK_a && nKey <= SDLK_z) return static_cast<WPARAM>('A' + (nKey - SDLK_a));
    if (nKey >= SDLK_0 && nKey <= SDLK_9) return static_cast<WPARAM>('0' + (nKey - SDLK_0));
    return 0;
}

// The screen point of a mouse event at client point (x, y), both in layout pixels. A press, a
// release and a move without a button are where the window was when they came; a move with a button
// held may drag the window, which then moves under the pointer, so it takes the pointer's position
// from the display.
POINT GlobalMouse(HWND hWnd, int x, int y, bool bButtonHeld) {
    POINT pt{x, y};
    if (!g_bHeadless && bButtonHeld) {
        auto* pWindow = static_cast<SDL_Window*>(hWnd->m_pNative);
        int gx = 0;
        int gy = 0;
        if (!X11Desktop::QueryPointer(pWindow, &gx, &gy)) SDL_GetGlobalMouseState(&gx, &gy);
        return POINT{ToLayoutPixels(gx), ToLayoutPixels(gy)};
    }
    ClientToScreen(hWnd, &pt);
    return pt;
}

// A press where the window's hit test says caption, under a window manager that
// moves windows on request: SDL hands the press to the manager, which moves the
// window with the pointer (it then never reaches the window). Everywhere else, and
// without such a manager, the press comes through and the toolkit drags itself.
SDL_HitTestResult OnHitTest(SDL_Window* pWindow, const SDL_Point* pArea, void*) {
    HWND hWnd = FindWindowOfNative(pWindow);
    // A disabled window (the owner of a modal dialog) takes its presses to raise the
    // dialog; a maximised one stays where it is.
    if (!hWnd || !pArea || !hWnd->m_bEnabled || hWnd->m_bZoomed) return SDL_HITTEST_NORMAL;
    POINT pt{ToLayoutPixels(pArea->x), ToLayoutPixels(pArea->y)};
    ClientToScreen(hWnd, &pt);
    if (SendMessageW(hWnd, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y)) != HTCAPTION)
        return SDL_HITTEST_NORMAL;
    return X11Desktop::ManagerMovesWindows(pWindow) ? SDL_HITTEST_DRAGGABLE : SDL_HITTEST_NORMAL;
}

// The window whose X window is nXWindow, or null.
HWND WindowOfX11(unsigned long nXWindow) {
    auto it = g_mapX11Windows.find(nXWindow);
    return it == g_mapX11Windows.end() ? nullptr : FindWindowOfNative(it->second);
}

void Translate(const SDL_Event& ev) {
    if (ev.type == g_nWakeEvent.load()) return;
    switch (ev.type) {
        case SDL_SYSWMEVENT: {
            // While the toolkit drags a window, the window moves with the pointer, so
            // the pointer's place in the window repeats and SDL drops such motions:
            // the display's own motion, with its screen position, keeps the drag
            // with the pointer to its last step.
            unsigned long nXWindow = 0;
            int x = 0;
            int y = 0;
            if (!X11Desktop::MotionOf(ev.syswm.msg, &nXWindow, &x, &y)) return;
            HWND hWnd = WindowOfX11(nXWindow);
            if (!hWnd || !hWnd->m_bDragging) return;
            x = ToLayoutPixels(x);
            y = ToLayoutPixels(y);
            PostInputMessage(hWnd, WM_MOUSEMOVE, MK_LBUTTON,
                             MAKELPARAM(x - hWnd->m_rcWindow.left, y - hWnd->m_rcWindow.top),
                             POINT{x, y}, CurrentMods());
            return;
        }
        case SDL_MOUSEMOTION: {
            HWND hWnd = WindowOfId(ev.motion.windowID);
            if (!hWnd) return;
            WPARAM wp = (ev.motion.state & SDL_BUTTON_LMASK) ? MK_LBUTTON : 0;
            int x = ToLayoutPixels(ev.motion.x);
            int y = ToLayoutPixels(ev.motion.y);
            PostInputMessage(hWnd, WM_MOUSEMOVE, wp, MAKELPARAM(x, y),
                             GlobalMouse(hWnd, x, y, wp != 0), CurrentMods());
            return;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            HWND hWnd = WindowOfId(ev.button.windowID);
            if (!hWnd) return;
            bool bDown = ev.type == SDL_MOUSEBUTTONDOWN;
            UINT uMsg = 0;
            if (ev.button.button == SDL_BUTTON_LEFT)
                uMsg = bDown ? (ev.button.clicks >= 2 ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN)
                             : WM_LBUTTONUP;
            else if (ev.button.button == SDL_BUTTON_RIGHT)
                uMsg = bDown ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            if (uMsg == 0) return;
            int x = ToLayoutPixels(ev.button.x);
            int y = ToLayoutPixels(ev.button.y);
            PostInputMessage(hWnd, uMsg, bDown ? MK_LBUTTON : 0, MAKELPARAM(x, y),
                             GlobalMouse(hWnd, x, y, false), CurrentMods());
            return;
        }
        case SDL_MOUSEWHEEL: {
            HWND hWnd = WindowOfId(ev.wheel.windowID);
            if (!hWnd) return;
            int x = 0;
            int y = 0;
            SDL_GetMouseState(&x, &y);
            POINT pt = GlobalMouse(hWnd, ToLayoutPixels(x), ToLayoutPixels(y), false);
            int nDelta = ev.wheel.y * 120;
            PostInputMessage(hWnd, WM_MOUSEWHEEL,
                             static_cast<WPARAM>(static_cast<uint16_t>(nDelta)) << 16,
                             MAKELPARAM(pt.x, pt.y), pt, CurrentMods());
            return;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            HWND hWnd = WindowOfId(ev.key.windowID);
            WPARAM vk = VirtualKeyOf(ev.key.keysym.sym);
            if (!hWnd || vk == 0) return;
            uint32_t nMods = ModsOf(ev.key.keysym.mod);
            bool bDown = ev.type == SDL_KEYDOWN;
            UINT uMsg = (nMods & KEYMOD_ALT) ? (bDown ? WM_SYSKEYDOWN : WM_SYSKEYUP)
                                             : (bDown ? WM_KEYDOWN : WM_KEYUP);
            PostInputMessage(hWnd, uMsg, vk, 1, POINT{}, nMods);
            return;
        }
        case SDL_TEXTINPUT: {
            HWND hWnd = WindowOfId(ev.text.windowID);
            if (!hWnd) return;
            std::wstring strText = Utf8ToWide(ev.text.text);
            for (wchar_t ch : strText)
                PostInputMessage(hWnd, WM_CHAR, static_cast<WPARAM>(ch), 1, POINT{}, CurrentMods());
            return;
        }
        case SDL_WINDOWEVENT: {
            HWND hWnd = WindowOfId(ev.window.windowID);
            if (!hWnd) return;
            switch (ev.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    PostMessageW(hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                    InvalidateRect(hWnd, nullptr, FALSE);
                    break;
                case SDL_WINDOWEVENT_LEAVE:
                    PostInputMessage(hWnd, WM_MOUSELEAVE, 0, 0, POINT{}, 0);
                    break;
                case SDL_WINDOWEVENT_MOVED:
                    // A window manager moved the window: keep the geometry in step.
                    if (!hWnd->m_bDragging && !IsOwnMove(static_cast<SDL_Window*>(hWnd->m_pNative),
                                                         ev.window.data1, ev.window.data2)) {
                        int w = hWnd->m_rcWindow.right - hWnd->m_rcWindow.left;
                        int h = hWnd->m_rcWindow.bottom - hWnd->m_rcWindow.top;
                        int x = ToLayoutPixels(ev.window.data1);
                        int y = ToLayoutPixels(ev.window.data2);
                        hWnd->m_rcWindow = RECT{x, y, x + w, y + h};
                    }
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    PostMessageW(hWnd, WM_ACTIVATE, 1, 0);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    PostMessageW(hWnd, WM_ACTIVATE, 0, 0);
                    break;
                default:
                    break;
            }
            return;
        }
        default:
            return;
    }
}

}  // namespace

bool EnsureInit() {
    if (g_bInit) return true;
    // A window shape survives on X11 only when SDL keeps its own framebuffer path.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        // No display: run the windows offscreen rather than not at all.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            SDL_Log("toolkit: cannot start the display back end: %s", SDL_GetError());
            return false;
        }
    }
    const char* pDriver = SDL_GetCurrentVideoDriver();
    g_bHeadless =
        pDriver && (std::strcmp(pDriver, "offscreen") == 0 || std::strcmp(pDriver, "dummy") == 0);
    g_bShapes = pDriver && std::strcmp(pDriver, "x11") == 0;
    if (!IsDisplayScaleSet() && !ApplyDisplayScaleSetting()) {
        // Without an explicit setting the desktop's resources decide.
        std::string strResources;
        if (g_bShapes && X11Desktop::ReadResources(&strResources))
            SetDesktopDisplayScale(DisplayScaleOfResources(strResources));
        else
            SetDesktopDisplayScale(1.0);
    }
    if (g_bShapes) {
        InstallX11ErrorFilter();
        // The display's pointer motions, for dragging (see Translate).
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }
    g_nWakeEvent = SDL_RegisterEvents(1);
    SDL_StartTextInput();
    g_bInit = true;
    g_bReady = true;
    return true;
}

bool IsHeadless() { return g_bHeadless; }

void* CreateNativeWindow(HWND hWnd, const std::wstring& strTitle, const RECT& rc) {
    if (!EnsureInit()) return nullptr;
    uint32_t nFlags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
    // The display's window is the layout's size and place times the display scale.
    int w = std::max(1, ToScreenPixels(rc.right - rc.left));
    int h = std::max(1, ToScreenPixels(rc.bottom - rc.top));
    int x = ToScreenPixels(rc.left);
    int y = ToScreenPixels(rc.top);
    SDL_Window* pWindow = nullptr;
    if (g_bShapes) {
        // A shaped window can take the rounded outline; it starts off screen until shaped.
        pWindow = SDL_CreateShapedWindow(WideToUtf8(strTitle).c_str(), x, y, w, h, nFlags);
        if (pWindow) {
            g_mapShapes[pWindow] = TShapeState{};
            NoteRequestedMove(pWindow, x, y);
            SDL_SetWindowPosition(pWindow, x, y);
        }
    }
    if (!pWindow) pWindow = SDL_CreateWindow(WideToUtf8(strTitle).c_str(), x, y, w, h, nFlags);
    if (!pWindow) {
        SDL_Log("toolkit: cannot create a window: %s", SDL_GetError());
        return nullptr;
    }
    SDL_SetWindowData(pWindow, "hwnd", hWnd);
    if (g_bShapes) {
        if (unsigned long nXWindow = X11Desktop::WindowIdOf(pWindow))
            g_mapX11Windows[nXWindow] = pWindow;
        SDL_SetWindowHitTest(pWindow, &OnHitTest, nullptr);
        // An owned window is the owner's dialog for the window manager, above it.
        if (hWnd->m_hOwner)
            X11Desktop::SetOwner(pWindow, static_cast<SDL_Window*>(hWnd->m_hOwner->m_pNative));
    }
    // Before the window is first mapped, so the window manager sees it from the start.
    DefaultIdentity();
    SetX11Identity(pWindow, g_strInstance, g_strClass, std::string());
    return pWindow;
}

void DestroyNativeWindow(void* pNative) {
    if (!pNative) return;
    g_mapShapes.erase(static_cast<SDL_Window*>(pNative));
    g_mapRequestedMoves.erase(static_cast<SDL_Window*>(pNative));
    std::erase_if(g_mapX11Windows, [pNative](const auto& kv) { return kv.second == pNative; });
    SDL_DestroyWindow(static_cast<SDL_Window*>(pNative));
}

void SetNativeBounds(void* pNative, const RECT& rc) {
    if (!pNative) return;
    auto* pWindow = static_cast<SDL_Window*>(pNative);
    int x = ToScreenPixels(rc.left);
    int y = ToScreenPixels(rc.top);
    NoteRequestedMove(pWindow, x, y);
    SDL_SetWindowPosition(pWindow, x, y);
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(pWindow, &w, &h);
    int nWant = std::max(1, ToScreenPixels(rc.right - rc.left));
    int nWantH = std::max(1, ToScreenPixels(rc.bottom - rc.top));
    if (w != nWant || h != nWantH) SDL_SetWindowSize(pWindow, nWant, nWantH);
}

void SetNativeTitle(void* pNative, const std::wstring& strTitle) {
    if (pNative)
        SDL_SetWindowTitle(static_cast<SDL_Window*>(pNative), WideToUtf8(strTitle).c_str());
}

void SetNativeIcon(void* pNative, const std::vector<TPixelBuffer>& vecImages) {
    if (pNative) SetX11Icon(static_cast<SDL_Window*>(pNative), vecImages);
}

void SetApplicationIdentity(const std::string& strInstance, const std::string& strClass) {
    g_strInstance = strInstance;
    g_strClass = strClass;
}

void SetNativeRole(void* pNative, const std::wstring& strRole) {
    X11Desktop::SetRole(static_cast<SDL_Window*>(pNative), WideToUtf8(strRole).c_str());
}

void SetNativeModal(void* pNative, bool bModal) {
    X11Desktop::SetModal(static_cast<SDL_Window*>(pNative), bModal);
}

void ShowNativeWindow(void* pNative, bool bShow, bool bActivate) {
    if (!pNative) return;
    auto* pWindow = static_cast<SDL_Window*>(pNative);
    if (!bShow) {
        SDL_HideWindow(pWindow);
        return;
    }
    SDL_ShowWindow(pWindow);
    if (bActivate) SDL_RaiseWindow(pWindow);
}

void MinimizeNativeWindow(void* pNative) {
    if (pNative) SDL_MinimizeWindow(static_cast<SDL_Window*>(pNative));
}

void RestoreNativeWindow(void* pNative) {
    if (pNative) SDL_RestoreWindow(static_cast<SDL_Window*>(pNative));
}

void PresentNativeWindow(void* pNative, const TPixelBuffer* pBuffer, HRGN hRgn) {
    if (!pNative || !pBuffer || pBuffer->IsEmpty() || g_bHeadless) return;
    auto* pWindow = static_cast<SDL_Window*>(pNative);
    SDL_Surface* pTarget = SDL_GetWindowSurface(pWindow);
    if (!pTarget) return;
    int w = std::min(pTarget->w, pBuffer->nWidth);
    int h = std::min(pTarget->h, pBuffer->nHeight);
    const uint8_t* pSrc = pBuffer->vecPixels.data();
    int nSrcStride = pBuffer->Stride();
    SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, pSrc, nSrcStride, pTarget->format->format,
                      pTarget->pixels, pTarget->pitch);
    SDL_UpdateWindowSurface(pWindow);
    // Cut the outline where the display can; elsewhere the corners stay square.
    int nWindowW = 0;
    int nWindowH = 0;
    SDL_GetWindowSize(pWindow, &nWindowW, &nWindowH);
    ApplyShape(pWindow, hRgn, nWindowW, nWindowH);
}

void PumpEvents() {
    if (!g_bInit) return;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) Translate(ev);
}

void WaitEvents(int nMs) {
    if (!g_bInit) return;
    SDL_Event ev;
    if (SDL_WaitEventTimeout(&ev, std::max(0, nMs))) Translate(ev);
    PumpEvents();
}

void Wake() {
    if (!g_bReady.load()) return;
    SDL_Event ev;
    std::memset(&ev, 0, sizeof(ev));
    ev.type = g_nWakeEvent.load();
    SDL_PushEvent(&ev);
}

int GetDisplayCount() {
    if (!EnsureInit()) return 0;
    return std::max(0, SDL_GetNumVideoDisplays());
}

bool GetDisplayAreas(int nIndex, RECT* pMonitor, RECT* pWork) {
    if (!EnsureInit()) return false;
    SDL_Rect rcFull;
    SDL_Rect rcUsable;
    if (SDL_GetDisplayBounds(nIndex, &rcFull) != 0) return false;
    if (SDL_GetDisplayUsableBounds(nIndex, &rcUsable) != 0) rcUsable = rcFull;
    // In layout pixels, as every window's geometry.
    auto logical = [](const SDL_Rect& r) {
        return RECT{ToLayoutPixels(r.x), ToLayoutPixels(r.y), ToLayoutPixels(r.x + r.w),
                    ToLayoutPixels(r.y + r.h)};
    };
    if (pMonitor) *pMonitor = logical(rcFull);
    if (pWork) *pWork = logical(rcUsable);
    return true;
}

}  // namespace DuiLib::Backend
