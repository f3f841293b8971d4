// Windows: the system's own answers; the program is a 64-bit one.
#include <gtest/gtest.h>

#include "platform/SystemInfo.h"

using namespace platform;

TEST(SystemInfo, TheSystemsOwnAnswers) {
    const _tagSystemInfo native = GetNativeSystemInfo();
    EXPECT_EQ(native.m_nProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
    EXPECT_GE(native.m_nNumberOfProcessors, 1u);
    EXPECT_GE(native.m_nPageSize, 4096u);
    EXPECT_TRUE(Is64BitMachine());
    // For a 64-bit program, its own view matches the native one, unlike a 32-bit program on a
    // 64-bit machine, which is told Intel.
    const _tagSystemInfo own = GetSystemInfo();
    EXPECT_EQ(own.m_nProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
    EXPECT_EQ(own.m_nNumberOfProcessors, native.m_nNumberOfProcessors);
}
