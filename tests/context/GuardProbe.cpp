// Helper process of the guard tests: calls IsAlreadyRunning(name) on a context
// of its own, prints "running=0" or "running=1" and keeps the context (and so
// the name) until its standard input reaches end of file; then it ends
// normally, releasing the name.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "context/InstallPublic.h"
#include "platform/Utf8.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <mapping name>\n", argv[0]);
        return 2;
    }
    {
        CInstallPublic ctx;
        bool bRunning = ctx.IsAlreadyRunning(platform::FromUtf8(argv[1]));
        std::printf("running=%d\n", bRunning ? 1 : 0);
        std::fflush(stdout);
        char c;
        while (::read(STDIN_FILENO, &c, 1) > 0) {
        }
    }
    return 0;
}
