// A second process for the platform's cross-process tests. Commands:
//   map-hold NAME SIZE   create or open a named mapping; print "created",
//                        "existed" or "failed"; hold it until stdin closes
//   map-probe NAME       print "present" or "absent"
//   reg-write KEY PREFIX COUNT
//                        write COUNT DWORD values PREFIX<i> = i into the
//                        HKLM key; print "ok" or "failed <i>"
// The machine folder comes from the environment, as for the program.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/FileMapping.h"
#include "platform/Registry.h"
#include "platform/Utf8.h"

namespace {

void WaitForStdinToClose() {
    char c;
    while (read(0, &c, 1) > 0) {
    }
}

}  // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IONBF, 0);
    const std::string strCommand = argc > 1 ? argv[1] : "";
    if (strCommand == "map-hold" && argc == 4) {
        platform::CFileMapping mapping;
        bool bExisted = false;
        if (!mapping.Create(platform::FromUtf8(argv[2]), std::strtoul(argv[3], nullptr, 10),
                            &bExisted)) {
            std::puts("failed");
            return 1;
        }
        std::puts(bExisted ? "existed" : "created");
        WaitForStdinToClose();
        return 0;
    }
    if (strCommand == "map-probe" && argc == 3) {
        platform::CFileMapping mapping;
        std::puts(mapping.Open(platform::FromUtf8(argv[2])) ? "present" : "absent");
        return 0;
    }
    if (strCommand == "reg-write" && argc == 5) {
        const auto key = platform::CRegistryKey::Create(platform::E_HKEY_LOCAL_MACHINE,
                                                        platform::FromUtf8(argv[2]));
        const std::wstring strPrefix = platform::FromUtf8(argv[3]);
        const int nCount = std::atoi(argv[4]);
        for (int i = 0; i < nCount; ++i) {
            if (!key || !key->SetDword(strPrefix + std::to_wstring(i), static_cast<uint32_t>(i))) {
                std::printf("failed %d\n", i);
                return 1;
            }
        }
        std::puts("ok");
        return 0;
    }
    std::fprintf(stderr, "usage: %s map-hold|map-probe|reg-write ...\n", argv[0]);
    return 2;
}
