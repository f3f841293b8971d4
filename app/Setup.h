#pragma once
// The online installer's run, called by the program's entry on the main
// thread: prepares the process, refuses to run twice, then runs the
// install-options window and, when the user chose to install, the download
// window, each with its own message loop on this thread. A termination
// request (Linux: SIGTERM, SIGHUP, SIGINT; Windows: a console's close or
// break) reaches the window of the moment as WM_ENDSESSION, which ends it at
// once; none comes in between. Reads no arguments; returns 0 on every path.

int RunSetup();
