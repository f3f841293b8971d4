// The parts of the fixture that both targets share.
#include "tests/platform/MachineFixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Builds the path from UTF-8 bytes through u8string, so non-ASCII names are not read in the local
// code page on Windows.
std::filesystem::path HostPath(const std::string& strPath) {
    return std::filesystem::path(std::u8string(strPath.begin(), strPath.end()));
}

}  // namespace

void CMachineFixture::WriteFile(const std::string& strPath, const std::string& strBytes) {
    std::filesystem::create_directories(HostPath(strPath).parent_path());
    // Binary mode keeps each "\n" as one byte on Windows, and trunc replaces any earlier content.
    std::ofstream out(HostPath(strPath), std::ios::binary | std::ios::trunc);
    out.write(strBytes.data(), static_cast<std::streamsize>(strBytes.size()));
}

std::string CMachineFixture::ReadFile(const std::string& strPath) {
    // Binary mode returns the bytes unchanged, including line endings.
    std::ifstream in(HostPath(strPath), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
