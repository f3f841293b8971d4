/*
 * Tests that the Architecture and ProcessorCount settings in machine.ini override what
 * GetNativeSystemInfo and GetSystemInfo report. Unknown, empty or out-of-range settings fall back
 * to the host's own values. The section and key names match regardless of case.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/SystemInfo.h"
#include "tests/platform/MachineFixture.h"

using namespace platform;

class SystemInfoTest : public CMachineFixture {};

// Names and numeric codes are both accepted, and names match regardless of case: "AMD64", "x64"
// and "9" all give AMD64, as the table shows.
TEST_F(SystemInfoTest, MachineIniOverridesTheArchitecture) {
    const struct {
        const char* szSetting;
        uint16_t nNative;
        bool b64;
    } cases[] = {
        {"x86", PROCESSOR_ARCHITECTURE_INTEL, false},
        {"0", PROCESSOR_ARCHITECTURE_INTEL, false},
        {"AMD64", PROCESSOR_ARCHITECTURE_AMD64, true},
        {"x64", PROCESSOR_ARCHITECTURE_AMD64, true},
        {"9", PROCESSOR_ARCHITECTURE_AMD64, true},
        {"6", PROCESSOR_ARCHITECTURE_IA64, true},
        {"ia64", PROCESSOR_ARCHITECTURE_IA64, true},
        {"arm64", PROCESSOR_ARCHITECTURE_ARM64, true},
        {"arm", PROCESSOR_ARCHITECTURE_ARM, false},
        {"5", PROCESSOR_ARCHITECTURE_ARM, false},
    };
    for (const auto& c : cases) {
        WriteFile(m_strMachine + "/machine.ini",
                  std::string("[Machine]\nArchitecture=") + c.szSetting + "\n");
        EXPECT_EQ(GetNativeSystemInfo().m_nProcessorArchitecture, c.nNative) << c.szSetting;
        EXPECT_EQ(Is64BitMachine(), c.b64) << c.szSetting;
        // A 32-bit program on a 64-bit machine sees an x86 machine.
        EXPECT_EQ(GetSystemInfo().m_nProcessorArchitecture,
                  c.b64 ? PROCESSOR_ARCHITECTURE_INTEL : c.nNative);
    }
}

TEST_F(SystemInfoTest, HostValuesWithoutOrWithBadSettings) {
    const _tagSystemInfo host = GetNativeSystemInfo();
#if defined(__x86_64__)
    EXPECT_EQ(host.m_nProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
#endif
    // With no setting, the processor count is the host's count of online processors.
    EXPECT_EQ(host.m_nNumberOfProcessors, static_cast<uint32_t>(sysconf(_SC_NPROCESSORS_ONLN)));
    EXPECT_GE(host.m_nPageSize, 4096u);
    // Each line pairs a bad architecture (an unknown name, an empty value, an out-of-range number)
    // with a bad count (negative, zero, non-numeric); each falls back to the host value on its
    // own.
    for (const char* szBad :
         {"Architecture=banana\nProcessorCount=-3\n", "Architecture=\nProcessorCount=0\n",
          "Architecture=99999999\nProcessorCount=lots\n"}) {
        WriteFile(m_strMachine + "/machine.ini", std::string("[Machine]\n") + szBad);
        EXPECT_EQ(GetNativeSystemInfo().m_nProcessorArchitecture, host.m_nProcessorArchitecture)
            << szBad;
        EXPECT_EQ(GetNativeSystemInfo().m_nNumberOfProcessors, host.m_nNumberOfProcessors) << szBad;
    }
    // A lowercase section and key are still honoured, and GetSystemInfo sees the overridden count
    // too.
    WriteFile(m_strMachine + "/machine.ini", "[machine]\nprocessorcount=3\n");
    EXPECT_EQ(GetSystemInfo().m_nNumberOfProcessors, 3u);
}
