// Inside the toolkit only: the X11 properties that tell a window manager and a
// desktop what a window is. The application's identity (WM_CLASS, instance and
// class), the window's role (WM_WINDOW_ROLE, stable across languages, so tools
// and tests find a window whatever its title) and the application icon
// (_NET_WM_ICON, every size given, so a panel or a switcher picks the size it
// shows). On a display that is not X11 (the offscreen driver) the calls do
// nothing and return false. UI thread only.
#pragma once

#include <string>
#include <vector>

#include "toolkit/Gdi.h"

struct SDL_Window;

namespace DuiLib::Backend {

bool SetX11Identity(SDL_Window* pWindow, const std::string& strInstance,
                    const std::string& strClass, const std::string& strRole);
// The images are premultiplied pixels (Gdi.h); an empty list removes the icon.
bool SetX11Icon(SDL_Window* pWindow, const std::vector<TPixelBuffer>& vecImages);

}  // namespace DuiLib::Backend
