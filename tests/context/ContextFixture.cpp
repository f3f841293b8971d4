/*
 * Sets up and removes each test's own drive under a temporary machine, and answers host-side
 * questions about paths. SetUp derives the drive's host folder and Windows name from the machine
 * root, so the drive accessors are empty until it has run.
 */
#include "tests/context/ContextFixture.h"

#include <filesystem>

#include "platform/Path.h"
#include "tests/support/HostFile.h"

void CContextFixture::SetUp() {
    m_machine.emplace();
    ASSERT_FALSE(m_machine->Root().empty());
    m_strRoot = rwtest::Utf8Of(m_machine->Root());
#ifdef _WIN32
    m_strDriveHost = m_strRoot + "\\drive \xC3\xBC\xE6\x97\xA5\xE6\x9C\xAC";  // "drive ü日本"
    m_strDrive = platform::ToWindowsPath(m_strDriveHost);
#else
    m_strMachine = m_strRoot + "/machine";
    m_strDriveHost = m_strMachine + "/drive_c";
    m_strDrive = L"C:";
#endif
    // Both targets need the host folder to exist before any test writes to the drive.
    std::filesystem::create_directories(rwtest::HostFsPath(m_strDriveHost));
}

void CContextFixture::TearDown() {
    // The variable is cleared before the machine's folder is removed.
    rwtest::SetEnv("RW_MACHINE_DIR", std::nullopt);
    m_machine.reset();
}

void CContextFixture::WriteHostFile(const std::string& strPath, const std::string& strBytes) {
    rwtest::WriteHostFile(rwtest::HostFsPath(strPath), strBytes);
}

bool CContextFixture::HostExists(const std::string& strPath) {
    std::error_code ec;
    // symlink_status counts a link whose target is missing as existing.
    return std::filesystem::exists(
        std::filesystem::symlink_status(rwtest::HostFsPath(strPath), ec));
}

bool CContextFixture::HostIsFolder(const std::string& strPath) {
    std::error_code ec;
    return std::filesystem::is_directory(rwtest::HostFsPath(strPath), ec);
}

bool CContextFixture::HostIsEmptyFolder(const std::string& strPath) {
    std::error_code ec;
    // A missing path sets ec; the check keeps that from reading as an empty folder.
    return std::filesystem::is_empty(rwtest::HostFsPath(strPath), ec) && !ec;
}
