// A machine of its own for each test: RW_MACHINE_DIR points at a fresh
// temporary folder, removed afterwards. Helpers write host files and the
// machine's settings.
#pragma once

#include <gtest/gtest.h>

#include <string>

class CContextFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a host file (creating its folder), bytes as given.
    static void WriteHostFile(const std::string& strPath, const std::string& strBytes);
    static bool HostExists(const std::string& strPath);
    // Sets the architecture machine.ini reports ("amd64", "x86", ...).
    void SetArchitecture(const std::string& strArchitecture);
    // Host folder of drive C: of this machine.
    std::string DriveC() const { return m_strMachine + "/drive_c"; }

    std::string m_strRoot;     // temporary folder of this test
    std::string m_strMachine;  // m_strRoot + "/machine"
};
