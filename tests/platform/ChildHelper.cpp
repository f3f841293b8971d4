// A scripted child for the process, wait and named-object tests.
//   exit N                  ends with code N
//   sleep MS                sleeps, then ends with 0
//   args FILE ...           writes its arguments after FILE, one a line, then ends
//   env NAME FILE           writes the variable's value to FILE
//   pwd FILE                writes its working folder to FILE
//   set-event NAME          signals the named auto-reset event, then ends
//   hold-mutex NAME FILE    takes the named mutex, writes FILE, then sleeps until killed
//   hold-event NAME FILE    opens the named event, writes FILE, then sleeps until killed
//   wait-event NAME FILE    opens the named event, writes FILE, then waits for it
//   hold-mapping NAME SIZE FILE
//                           creates or opens the named mapping, writes "created" or
//                           "existed" to FILE, then sleeps until killed
//   reg-write KEY PREFIX COUNT
//                           writes COUNT DWORD values PREFIX<i> = i into the HKLM
//                           key (default view), then ends with 0
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/FileMapping.h"
#include "platform/NamedEvent.h"
#include "platform/NamedMutex.h"
#include "platform/Registry.h"
#include "platform/Utf8.h"

namespace {

void Touch(const char* path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

bool HasConsoleWindow();

[[noreturn]] void SleepForever() {
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 100;
    const std::string mode = argv[1];
    if (mode == "exit" && argc > 2) return std::atoi(argv[2]);
    // 1 when the child was given a console window, else 0.
    if (mode == "console") return HasConsoleWindow() ? 1 : 0;
    if (mode == "sleep" && argc > 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
        return 0;
    }
    if (mode == "args" && argc > 2) {
        std::string text;
        for (int i = 3; i < argc; ++i) text += std::string(argv[i]) + "\n";
        Touch(argv[2], text);
        return 0;
    }
    if (mode == "env" && argc > 3) {
        const char* v = std::getenv(argv[2]);
        Touch(argv[3], v != nullptr ? v : "");
        return 0;
    }
    if (mode == "pwd" && argc > 2) {
        std::error_code ec;
        Touch(argv[2], std::filesystem::current_path(ec).string());
        return 0;
    }
    if (mode == "set-event" && argc > 2) {
        platform::CNamedEvent event;
        if (!event.Open(platform::FromUtf8(argv[2]))) return 3;
        return event.Set() ? 0 : 4;
    }
    if (mode == "hold-mutex" && argc > 3) {
        platform::CNamedMutex mutex;
        if (!mutex.Create(platform::FromUtf8(argv[2]))) return 3;
        if (mutex.Lock(platform::INFINITE) == platform::WAIT_FAILED) return 4;
        Touch(argv[3], "held");
        SleepForever();
    }
    if (mode == "hold-event" && argc > 3) {
        platform::CNamedEvent event;
        if (!event.Create(platform::FromUtf8(argv[2]))) return 3;
        Touch(argv[3], "open");
        SleepForever();
    }
    if (mode == "wait-event" && argc > 3) {
        platform::CNamedEvent event;
        if (!event.Create(platform::FromUtf8(argv[2]))) return 3;
        Touch(argv[3], "waiting");
        return event.Take(platform::INFINITE) == platform::WAIT_OBJECT_0 ? 0 : 4;
    }
    if (mode == "hold-mapping" && argc > 4) {
        platform::CFileMapping mapping;
        bool bExisted = false;
        if (!mapping.Create(platform::FromUtf8(argv[2]), std::strtoul(argv[3], nullptr, 10),
                            &bExisted)) {
            return 3;
        }
        Touch(argv[4], bExisted ? "existed" : "created");
        SleepForever();
    }
    if (mode == "reg-write" && argc > 4) {
        const auto key = platform::CRegistryKey::Create(platform::E_HKEY_LOCAL_MACHINE,
                                                        platform::FromUtf8(argv[2]));
        const std::wstring strPrefix = platform::FromUtf8(argv[3]);
        const int nCount = std::atoi(argv[4]);
        for (int i = 0; i < nCount; ++i) {
            if (!key || !key->SetDword(strPrefix + std::to_wstring(i), static_cast<uint32_t>(i)))
                return 3;
        }
        return 0;
    }
    return 100;
}

// Last: <windows.h> would turn the platform's names above (INFINITE, WAIT_FAILED)
// into its macros.
#ifdef _WIN32
#include <windows.h>
namespace {
bool HasConsoleWindow() { return GetConsoleWindow() != nullptr; }
}  // namespace
#else
namespace {
bool HasConsoleWindow() { return false; }
}  // namespace
#endif
