// The Windows dump: a real minidump that carries the reason.
#include <gtest/gtest.h>

#include "platform/CrashDump.h"
#include "tests/platform/MachineFixture.h"

class CrashDumpTest : public CMachineFixture {};

TEST_F(CrashDumpTest, DumpIsAMinidumpWithTheReason) {
    const std::string strFile = m_strRoot + "\\dump.dmp";
    WriteFile(strFile, std::string(1 << 20, 'o'));  // an earlier, larger dump
    platform::_tagCrashInfo info;
    info.m_pAddress = reinterpret_cast<const void*>(0x1234);
    info.m_szReason = "uncaught exception std::runtime_error: boom";
    ASSERT_TRUE(platform::WriteCrashDump(strFile.c_str(), info));
    const std::string strDump = ReadFile(strFile);
    EXPECT_EQ(strDump.substr(0, 4), "MDMP");
    EXPECT_NE(strDump.find("reason: uncaught exception std::runtime_error: boom"),
              std::string::npos);
    EXPECT_LT(strDump.size(), size_t{1} << 20) << "the earlier dump is replaced, not overwritten";
    EXPECT_FALSE(platform::WriteCrashDump((m_strRoot + "\\missing\\dump.dmp").c_str(), info));
    EXPECT_FALSE(platform::WriteCrashDump(nullptr, info));
}
