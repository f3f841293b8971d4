// A second process for the platform's cross-process tests. Commands:
//   map-hold NAME SIZE   create or open a named mapping; print "created",
//                        "existed" or "failed"; hold it until stdin closes
//   map-probe NAME       print "present" or "absent"
// The machine folder comes from the environment, as for the program.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/FileMapping.h"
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
    std::fprintf(stderr, "usage: %s map-hold|map-probe ...\n", argv[0]);
    return 2;
}
