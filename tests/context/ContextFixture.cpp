#include "tests/context/ContextFixture.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

void CContextFixture::SetUp() {
    std::string strTemplate =
        (std::filesystem::temp_directory_path() / "rw-context-XXXXXX").string();
    ASSERT_NE(mkdtemp(strTemplate.data()), nullptr);
    m_strRoot = strTemplate;
    m_strMachine = m_strRoot + "/machine";
    std::filesystem::create_directories(DriveC());
    setenv("RW_MACHINE_DIR", m_strMachine.c_str(), 1);
}

void CContextFixture::TearDown() {
    unsetenv("RW_MACHINE_DIR");
    std::error_code ec;
    std::filesystem::remove_all(m_strRoot, ec);
}

void CContextFixture::WriteHostFile(const std::string& strPath, const std::string& strBytes) {
    std::filesystem::create_directories(std::filesystem::path(strPath).parent_path());
    std::ofstream out(strPath, std::ios::binary | std::ios::trunc);
    out.write(strBytes.data(), static_cast<std::streamsize>(strBytes.size()));
}

bool CContextFixture::HostExists(const std::string& strPath) {
    struct stat st;
    return ::lstat(strPath.c_str(), &st) == 0;
}

void CContextFixture::SetArchitecture(const std::string& strArchitecture) {
    WriteHostFile(m_strMachine + "/machine.ini",
                  "[Machine]\nArchitecture=" + strArchitecture + "\n");
}
