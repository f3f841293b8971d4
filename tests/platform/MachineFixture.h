#pragma once
// A fresh temporary folder per test, removed afterwards. On Linux it also
// holds the test's own machine folder (RW_MACHINE_DIR points at it); HOME
// and TMPDIR are left alone. MachineFixturePosix.cpp and
// MachineFixtureWin32.cpp do what differs between the targets.

#include <gtest/gtest.h>

#include <functional>
#include <string>

class CMachineFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a host file (creating its folder), bytes as given. Host paths
    // are UTF-8.
    static void WriteFile(const std::string& strPath, const std::string& strBytes);
    static std::string ReadFile(const std::string& strPath);
    // Who may open the file or folder: "0600" (or "0700" for a folder) when
    // only this user may, as the mode bits say on Linux; on Windows when the
    // access list allows this user and nobody but the system, else what it is.
    static std::string AccessOf(const std::string& strPath);

    // Points the system's temporary folder (TMPDIR, TMP) at a host folder
    // until RestoreTempFolder (or TearDown).
    void PointTempFolderAt(const std::string& strFolder);
    void RestoreTempFolder();

    // Runs fnWork with the process's standard error thrown away.
    static void WithoutStderr(const std::function<void()>& fnWork);

    std::string m_strRoot;     // temporary folder of this test
    std::string m_strMachine;  // m_strRoot + "/machine" (Linux)

private:
    bool m_bTempPointed = false;
    bool m_bHadTemp = false;
    std::string m_strOldTemp;
};
