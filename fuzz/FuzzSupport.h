// What the fuzz targets share: a scratch machine folder of the process's own
// (removed at exit) with files written into it, and a check that stops the
// run when a parser breaks its own contract.
//
// Every target defines LLVMFuzzerTestOneInput and, when it needs set-up,
// LLVMFuzzerInitialize. Under the fuzz preset libFuzzer calls them; in the
// normal build CorpusDriver.cpp feeds them every file of a corpus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace rwfuzz {

// Ends the run with a message when a property of the parser does not hold.
#define RW_FUZZ_CHECK(cond)                                                               \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)

// The process's scratch folder (made on first use; RW_MACHINE_DIR points at
// its "machine" subfolder, so C: is "<scratch>/machine/drive_c").
const std::string& ScratchFolder();

// Writes bytes to a host file under the scratch folder (parents made);
// returns its host path.
std::string WriteScratchFile(const std::string& strRelative, std::string_view bytes);

inline std::string_view AsText(const uint8_t* pData, size_t nSize) {
    return std::string_view(reinterpret_cast<const char*>(pData), nSize);
}

}  // namespace rwfuzz
