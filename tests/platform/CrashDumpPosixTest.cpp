// The posix dump: a text of the reason, the signal, the back trace and the
// memory map.
#include <gtest/gtest.h>

#include "platform/CrashDump.h"
#include "tests/platform/MachineFixture.h"

class CrashDumpTest : public CMachineFixture {};

TEST_F(CrashDumpTest, DumpHoldsReasonTraceAndMap) {
    const std::string strFile = m_strRoot + "/dump.dmp";
    WriteFile(strFile, std::string(100000, 'o'));  // an earlier, larger dump
    platform::_tagCrashInfo info;
    info.m_nSignal = SIGSEGV;
    info.m_pAddress = reinterpret_cast<const void*>(0x1234);
    info.m_szReason = "fatal signal";
    ASSERT_TRUE(platform::WriteCrashDump(strFile.c_str(), info));
    const std::string strDump = ReadFile(strFile);
    EXPECT_NE(strDump.find("signal: 11 (SIGSEGV)"), std::string::npos);
    EXPECT_NE(strDump.find("address: 0x1234"), std::string::npos);
    EXPECT_NE(strDump.find("back trace:\n"), std::string::npos);
    EXPECT_NE(strDump.find("platform_integration_tests"), std::string::npos);  // in the memory map
    EXPECT_EQ(strDump.find("ooo"), std::string::npos);
    EXPECT_FALSE(platform::WriteCrashDump((m_strRoot + "/missing/dump.dmp").c_str(), info));
    EXPECT_FALSE(platform::WriteCrashDump(nullptr, info));
}
