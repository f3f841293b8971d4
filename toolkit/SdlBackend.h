// Inside the toolkit only: the display back end on SDL2. Real windows when a display
// is there; SDL's offscreen driver when there is none (tests, CI), where windows
// exist, keep their geometry and paint into their back buffers, but show nothing.
// Every call runs on the UI thread, except Wake, which any thread may call.
// Geometry and input cross this line in layout pixels; the back end alone turns
// them into the display's pixels and back (DisplayScale.h).
#pragma once

#include <string>
#include <vector>

#include "toolkit/Gdi.h"
#include "toolkit/WinDef.h"

namespace DuiLib::Backend {

// Starts SDL's video once; false when neither a display nor the offscreen driver works.
bool EnsureInit();
bool IsHeadless();

// A hidden window; one with an owner is the owner's dialog for the desktop.
void* CreateNativeWindow(HWND hWnd, const std::wstring& strTitle, const RECT& rc);
void DestroyNativeWindow(void* pNative);
void SetNativeBounds(void* pNative, const RECT& rc);
void SetNativeTitle(void* pNative, const std::wstring& strTitle);
// A steady name of the window for the desktop and its tools (the title is translated).
void SetNativeRole(void* pNative, const std::wstring& strRole);
// Marks an owned window modal for the desktop (best before it is first shown).
void SetNativeModal(void* pNative, bool bModal);
// The pictures of the window's icon, one per size.
void SetNativeIcon(void* pNative, const std::vector<TPixelBuffer>& vecImages);
// The application's instance and class names for windows created from now on.
void SetApplicationIdentity(const std::string& strInstance, const std::string& strClass);
void ShowNativeWindow(void* pNative, bool bShow, bool bActivate);
void MinimizeNativeWindow(void* pNative);
void RestoreNativeWindow(void* pNative);
// Copies the back buffer to the screen; pixels outside the region are cut away.
void PresentNativeWindow(void* pNative, const TPixelBuffer* pBuffer, HRGN hRgn);

// Moves the display's pending events into the thread queue as window messages.
void PumpEvents();
// Waits up to nMs for a display event or a Wake, and pumps what came.
void WaitEvents(int nMs);
void Wake();

int GetDisplayCount();
bool GetDisplayAreas(int nIndex, RECT* pMonitor, RECT* pWork);

}  // namespace DuiLib::Backend
