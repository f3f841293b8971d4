// Helper process of the guard tests:
//   context_guard_probe <mapping name> <event prefix>
// calls IsAlreadyRunning(name) on a context of its own, tells the answer by
// setting the named event "<prefix>-free" or "<prefix>-running", and keeps
// the context (and so the name) until the event "<prefix>-end" is set; then
// it ends normally, releasing the name. It gives up waiting after a minute,
// so that a test that failed leaves no process behind.
#include <cstdio>
#include <string>

#include "context/InstallPublic.h"
#include "platform/NamedEvent.h"
#include "platform/Process.h"
#include "platform/Utf8.h"

int main(int argc, char** argv) {
    const std::vector<std::string> vecArgs = platform::GetOwnArguments(argc, argv);
    if (vecArgs.size() != 3) {
        std::fprintf(stderr, "usage: context_guard_probe <mapping name> <event prefix>\n");
        return 2;
    }
    const std::wstring strPrefix = platform::FromUtf8(vecArgs[2]);
    platform::CNamedEvent end;
    if (!end.Create(strPrefix + L"-end")) return 3;
    {
        CInstallPublic ctx;
        const bool bRunning = ctx.IsAlreadyRunning(platform::FromUtf8(vecArgs[1]));
        platform::CNamedEvent answer;
        if (!answer.Create(strPrefix + (bRunning ? L"-running" : L"-free")) || !answer.Set())
            return 4;
        end.Take(60000);
    }
    return 0;
}
