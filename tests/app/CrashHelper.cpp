// A program that installs the crash handler and then fails in the way its
// argument names: segv, throw, thread-throw, abort, or none (exits 0).

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/ExceptionHandler.h"

namespace {

// A real fault at a known address, without undefined behaviour that a
// sanitizer would report first: a page that may not be touched.
[[gnu::noinline]] void WriteToForbiddenPage() {
    void* p = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    std::printf("%p\n", p);
    static_cast<volatile int*>(p)[0] = 42;
}

}  // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IONBF, 0);
    if (!InstallUnhandledExceptionHandler()) return 3;
    const std::string strMode = argc > 1 ? argv[1] : "";
    if (strMode == "segv") {
        WriteToForbiddenPage();
    } else if (strMode == "throw") {
        throw std::runtime_error("boom in main");
    } else if (strMode == "thread-throw") {
        std::thread([] { throw std::logic_error("boom in a worker"); }).join();
    } else if (strMode == "abort") {
        std::abort();
    }
    return 0;
}
