// The Windows dump: a real minidump that carries the reason.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "app/ExceptionHandler.h"
#include "platform/CrashDump.h"
#include "platform/Process.h"
#include "platform/Utf8.h"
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

// The one crash through a real process (a minidump takes seconds under
// Wine): the child crashes after the handler is installed, and a minidump
// appears at the path the entry names. That path is the machine's own
// (C:\), so the test holds the resource lock "rw_machine_state".
TEST_F(CrashDumpTest, ACrashingChildLeavesAMinidumpWhereTheEntrySays) {
    const std::filesystem::path dump(kDumpFilePath);
    std::error_code ec;
    std::filesystem::remove(dump, ec);
    platform::CProcess child;
    ASSERT_TRUE(child.Start(RW_CRASH_CHILD, {RW_CRASH_CHILD}, ""));
    ASSERT_TRUE(child.Wait(60000)) << "the crashed child ends";
    uint32_t nCode = 0;
    ASSERT_TRUE(child.GetExitCode(nCode));
    EXPECT_EQ(nCode, 0xC0000005u) << "ends with the access violation's code";
    const std::string strDump = ReadFile(platform::ToUtf8(dump.wstring()));
    EXPECT_EQ(strDump.substr(0, 4), "MDMP");
    EXPECT_GT(strDump.size(), 1024u);
    std::filesystem::remove(dump, ec);
}
