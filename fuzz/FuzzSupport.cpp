/*
 * Makes one private temporary folder per process on first call. It builds a machine subfolder with
 * drive_c inside it and points the platform's machine-folder variable there before
 * EnsureMachineDir runs. WriteScratchFile then places each input below that folder, and the folder
 * is removed at exit.
 */
#include "fuzz/FuzzSupport.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/Machine.h"

namespace rwfuzz {

namespace {

void RemoveScratch() {
    std::error_code ec;
    std::filesystem::remove_all(ScratchFolder(), ec);
}

}  // namespace

const std::string& ScratchFolder() {
    static const std::string s_strFolder = [] {
        std::string strTemplate =
            (std::filesystem::temp_directory_path() / "rw-fuzz-XXXXXX").string();
        std::vector<char> name(strTemplate.begin(), strTemplate.end());
        name.push_back('\0');
        // mkdtemp rewrites the trailing XXXXXX in place and needs a zero-terminated buffer. No
        // target can run without the folder, so a failure stops the process.
        if (!mkdtemp(name.data())) {
            std::perror("rw-fuzz: no scratch folder");
            std::abort();
        }
        const std::string strFolder = name.data();
        const std::string strMachine = strFolder + "/machine";
        std::filesystem::create_directories(strMachine + "/drive_c");
        setenv(platform::kMachineDirEnv, strMachine.c_str(), 1);
        platform::EnsureMachineDir();
        return strFolder;
    }();
    // This is registered after s_strFolder is built, so at exit the removal runs before that
    // string is destroyed. The static makes the registration happen only once.
    static const bool s_bCleanUp = [] { return std::atexit(&RemoveScratch) == 0; }();
    (void)s_bCleanUp;
    return s_strFolder;
}

std::string WriteScratchFile(const std::string& strRelative, std::string_view bytes) {
    const std::filesystem::path path = std::filesystem::path(ScratchFolder()) / strRelative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

}  // namespace rwfuzz
