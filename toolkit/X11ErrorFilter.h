// Keeps a harmless X11 error from ending the process.
//
// SDL wakes a thread that waits for events by sending an event, over a
// second display connection, to one of its windows. When another thread
// posts a message just as that window is destroyed, the server answers the
// send with BadWindow, and Xlib's default handler ends the process. The
// filter drops exactly that error and passes every other one on to the
// handler it replaces.
#pragma once

namespace DuiLib::Backend {

// Installs the filter once the X11 video driver is running (Xlib is loaded);
// does nothing when it is not. UI thread, after SDL_Init.
void InstallX11ErrorFilter();

}  // namespace DuiLib::Backend
