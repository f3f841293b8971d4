#include "tests/platform/MachineFixture.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

void CMachineFixture::SetUp() {
    std::string strTemplate =
        (std::filesystem::temp_directory_path() / "rw-platform-XXXXXX").string();
    ASSERT_NE(mkdtemp(strTemplate.data()), nullptr);
    m_strRoot = strTemplate;
    m_strMachine = m_strRoot + "/machine";
    setenv("RW_MACHINE_DIR", m_strMachine.c_str(), 1);
}

void CMachineFixture::TearDown() {
    unsetenv("RW_MACHINE_DIR");
    std::error_code ec;
    std::filesystem::remove_all(m_strRoot, ec);
}

void CMachineFixture::WriteFile(const std::string& strPath, const std::string& strBytes) {
    std::filesystem::create_directories(std::filesystem::path(strPath).parent_path());
    std::ofstream out(strPath, std::ios::binary | std::ios::trunc);
    out.write(strBytes.data(), static_cast<std::streamsize>(strBytes.size()));
}

std::string CMachineFixture::ReadFile(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
