// Inside the toolkit only: what the X11 desktop needs to know of a window that SDL
// does not tell it, and what the toolkit needs to know of the desktop. The role
// names a window steadily (its title is translated); an owned window is marked
// transient for its owner and typed as a dialog, so a window manager keeps it above
// its owner; a modal window says so. Whether a window manager runs that moves
// windows on request decides who moves a window dragged by its caption.
//
// UI thread only. Every call does nothing, or answers false, when the window is not
// an X11 window (the offscreen driver, another platform).
#pragma once

#include <string>

typedef struct SDL_Window SDL_Window;
struct SDL_SysWMmsg;

namespace DuiLib::Backend::X11Desktop {

// The text of the desktop's X resources (what xrdb loaded); false when there is
// no X display or no resources.
bool ReadResources(std::string* pOut);
// WM_WINDOW_ROLE, as UTF-8.
void SetRole(SDL_Window* pWindow, const char* pszRole);
// WM_TRANSIENT_FOR pOwner and the dialog window type. Call before the window is
// first shown: a window manager reads the type when it takes the window on.
void SetOwner(SDL_Window* pWindow, SDL_Window* pOwner);
// Adds or removes the modal state; before the window is shown it is written
// directly, afterwards it is asked of the window manager.
void SetModal(SDL_Window* pWindow, bool bModal);
// True when a window manager runs on the window's screen that moves windows on
// request (it announces _NET_WM_MOVERESIZE through a live check window).
bool ManagerMovesWindows(SDL_Window* pWindow);
// The pointer's position on the screen, asked of the X server (SDL's own idea of
// the global position lags behind input it has not seen move).
bool QueryPointer(SDL_Window* pWindow, int* pX, int* pY);
// The X window behind an SDL window (0 when there is none).
unsigned long WindowIdOf(SDL_Window* pWindow);
// Reads a pointer motion out of a display event that SDL passed on as it came
// (SDL_SYSWMEVENT): the X window it went to and the pointer's screen position
// when it moved. False for every other event.
bool MotionOf(const SDL_SysWMmsg* pMsg, unsigned long* pWindowId, int* pRootX, int* pRootY);

}  // namespace DuiLib::Backend::X11Desktop
