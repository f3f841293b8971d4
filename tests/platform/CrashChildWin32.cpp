// Windows child of the crash test: installs the program's own crash handler
// (app/ExceptionHandler, the dump path of the entry) and then touches a page
// that may not be touched. Exits 3 when the dump path does not map, 0 when
// the fault somehow did not end it.
#include <windows.h>

#include <cstdio>

#include "app/ExceptionHandler.h"

int main() {
    if (!InstallUnhandledExceptionHandler()) return 3;
    void* p = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS);
    std::printf("%p\n", p);
    std::fflush(stdout);
    static_cast<volatile int*>(p)[0] = 42;
    return 0;
}
