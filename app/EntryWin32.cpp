// The program's entry on Windows: a window program (no console) whose
// command line and show command are not read; the windows decide how they
// show themselves.
#include "app/Setup.h"

// The system's headers last: their macros would rename our declarations.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return RunSetup(); }
