#pragma once
// A fresh machine folder per test: RW_MACHINE_DIR points at a temporary
// folder of its own, removed afterwards; HOME and TMPDIR are left alone.

#include <gtest/gtest.h>

#include <string>

class CMachineFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a host file (creating its folder), bytes as given.
    static void WriteFile(const std::string& strPath, const std::string& strBytes);
    static std::string ReadFile(const std::string& strPath);

    std::string m_strRoot;     // temporary folder of this test
    std::string m_strMachine;  // m_strRoot + "/machine"
};
