// The regression run of a fuzz target in the normal build: every file named
// on the command line, or found in a folder named there, goes through the
// target once, in name order. Exit code 0 when all went through.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* pArgc, char*** pArgv);

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::filesystem::path> vecFiles;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path = argv[i];
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file()) vecFiles.push_back(entry.path());
        } else {
            vecFiles.push_back(path);
        }
    }
    std::sort(vecFiles.begin(), vecFiles.end());
    if (vecFiles.empty()) {
        std::fprintf(stderr, "%s: no corpus files\n", argv[0]);
        return 1;
    }
    for (const auto& file : vecFiles) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], file.c_str());
            return 1;
        }
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("%s: %zu inputs went through\n", argv[0], vecFiles.size());
    return 0;
}
