// A drive of its own for each test, under a fresh temporary folder that is
// removed afterwards. On Linux the drive is C: of a machine folder of the
// test's own (RW_MACHINE_DIR points at it); on Windows, where C: is the real
// one, it is a folder whose name holds characters outside ASCII, so that
// every test also shows such paths working.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/TempMachine.h"

class CContextFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a host file (creating its folder), bytes as given. Host paths
    // are UTF-8 on both targets.
    static void WriteHostFile(const std::string& strPath, const std::string& strBytes);
    static bool HostExists(const std::string& strPath);
    static bool HostIsFolder(const std::string& strPath);
    static bool HostIsEmptyFolder(const std::string& strPath);
    // Windows path of the test's drive, without a trailing separator: "C:"
    // on Linux.
    const std::wstring& Drive() const { return m_strDrive; }
    // Host folder of that drive.
    std::string DriveC() const { return m_strDriveHost; }

    std::string m_strRoot;     // temporary folder of this test (host path)
    std::string m_strMachine;  // m_strRoot + "/machine" (Linux)

private:
    std::optional<rwtest::CTempMachine> m_machine;
    std::wstring m_strDrive;
    std::string m_strDriveHost;
};
