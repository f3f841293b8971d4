// The browser of the Windows ui tests: adds the address it is given, and a
// line break, to the file that RW_TEST_PAGES_FILE names.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const char* pFile = std::getenv("RW_TEST_PAGES_FILE");
    if (argc < 2 || !pFile || !*pFile) return 2;
    std::FILE* f = std::fopen(pFile, "ab");
    if (!f) return 1;
    std::fprintf(f, "%s\n", argv[1]);
    return std::fclose(f) == 0 ? 0 : 1;
}
