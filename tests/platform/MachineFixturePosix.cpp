/*
 * Implements the fixture with POSIX calls. SetUp gives each test a fresh mkdtemp folder under the
 * system temp directory and points RW_MACHINE_DIR at its "machine" subfolder. TearDown undoes any
 * TMPDIR change, unsets RW_MACHINE_DIR and deletes the folder. PointTempFolderAt saves TMPDIR only
 * on its first call, so repeated calls still restore the value from before the test.
 */
#include "tests/platform/MachineFixture.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

void CMachineFixture::SetUp() {
    std::string strTemplate =
        (std::filesystem::temp_directory_path() / "rw-platform-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer in place and creates the folder with mode 0700.
    ASSERT_NE(mkdtemp(strTemplate.data()), nullptr);
    m_strRoot = strTemplate;
    m_strMachine = m_strRoot + "/machine";
    // Overrides any outer RW_MACHINE_DIR. TearDown unsets it rather than restoring the earlier
    // value.
    setenv("RW_MACHINE_DIR", m_strMachine.c_str(), 1);
}

void CMachineFixture::TearDown() {
    RestoreTempFolder();
    unsetenv("RW_MACHINE_DIR");
    std::error_code ec;
    std::filesystem::remove_all(m_strRoot, ec);
}

std::string CMachineFixture::AccessOf(const std::string& strPath) {
    struct stat st {};
    if (::stat(strPath.c_str(), &st) != 0) return "missing";
    char buffer[8];
    // Keeps only the permission bits, as four octal digits: mode 0100600 gives "0600".
    std::snprintf(buffer, sizeof buffer, "%04o", st.st_mode & 0777);
    return buffer;
}

void CMachineFixture::PointTempFolderAt(const std::string& strFolder) {
    if (!m_bTempPointed) {
        const char* szOld = std::getenv("TMPDIR");
        m_bHadTemp = szOld != nullptr;
        m_strOldTemp = szOld ? szOld : "";
        m_bTempPointed = true;
    }
    ::setenv("TMPDIR", strFolder.c_str(), 1);
}

void CMachineFixture::RestoreTempFolder() {
    if (!m_bTempPointed) return;
    if (m_bHadTemp)
        ::setenv("TMPDIR", m_strOldTemp.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    m_bTempPointed = false;
}

void CMachineFixture::WithoutStderr(const std::function<void()>& fnWork) {
    // Keeps a duplicate of the real stderr so it can be put back after fnWork returns.
    const int nStderr = ::dup(STDERR_FILENO);
    const int nNull = ::open("/dev/null", O_WRONLY);
    ::dup2(nNull, STDERR_FILENO);
    fnWork();
    ::dup2(nStderr, STDERR_FILENO);
    ::close(nNull);
    ::close(nStderr);
}
