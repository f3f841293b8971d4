// Linux: the rules of the posix reader where Windows' own reader (the Win32
// back end's) has rules of its own: a header without its "]", zero bytes,
// broken UTF-16, a list that fills the buffer exactly, and fifos.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

#include "platform/ProfileFile.h"
#include "tests/platform/MachineFixture.h"

using platform::ReadProfileSectionHost;

class ProfileFilePosixTest : public CMachineFixture {
protected:
    std::wstring Section(const std::string& strBytes, uint32_t nSize = 1024,
                         uint32_t* pnResult = nullptr) {
        const std::string strFile = m_strRoot + "/test.ini";
        WriteFile(strFile, strBytes);
        std::vector<wchar_t> vec(nSize + 8, L'#');
        const uint32_t nResult = ReadProfileSectionHost(L"Config", vec.data(), nSize, strFile);
        if (pnResult) *pnResult = nResult;
        EXPECT_EQ(vec[nSize], L'#') << "written past the buffer";
        std::wstring strOut;
        for (size_t i = 0; i < nSize && vec[i] != L'\0'; i += wcslen(vec.data() + i) + 1) {
            if (!strOut.empty()) strOut += L'|';
            strOut += vec.data() + i;
        }
        return strOut;
    }
};

TEST_F(ProfileFilePosixTest, ItsOwnRules) {
    EXPECT_EQ(Section("[Config\na=1\n"), L"a=1") << "unclosed header";
    EXPECT_EQ(Section(std::string("[Config]\na=1\0b=2\n", 17)), L"a=1|b=2") << "zero bytes";
    // A cut last character and a lone surrogate do no harm.
    const std::string strUtf16("\xFF\xFE[\0C\0o\0n\0f\0i\0g\0]\0\n\0k\0=\0v\0\x00\xD8x\0\n\0\x41",
                               33);
    EXPECT_EQ(Section(strUtf16), L"k=v\uFFFDx");

    // Exactly fitting: "a=1\0b=2\0\0" is 9 characters.
    uint32_t nResult = 0;
    EXPECT_EQ(Section("[Config]\na=1\nb=2\n", 9, &nResult), L"a=1|b=2");
    EXPECT_EQ(nResult, 8u);
    EXPECT_EQ(Section("[Config]\na=1\nb=2\n", 8, &nResult), L"a=1|b=");
    EXPECT_EQ(nResult, 6u);
}

TEST_F(ProfileFilePosixTest, AFifoReadsAsEmptyWithoutHanging) {
    const std::string strFifo = m_strRoot + "/fifo.ini";
    ASSERT_EQ(mkfifo(strFifo.c_str(), 0600), 0);
    wchar_t szBuffer[64] = {L'#'};
    // No writer, and still no hang.
    EXPECT_EQ(platform::ReadProfileSectionHost(L"Config", szBuffer, 64, strFifo), 0u);
    EXPECT_EQ(szBuffer[0], L'\0');
}
