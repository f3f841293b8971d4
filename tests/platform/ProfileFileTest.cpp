/*
 * Checks the profile reader, which copies a named section into a caller's buffer as
 * zero-terminated "key=value" entries followed by one more zero, and returns the count of
 * characters before that final zero. The Section helper surrounds the buffer with '#' sentinels to
 * catch writes past nSize, then splits the result back into "|"-joined text. The tests cover
 * parsing rules, UTF-8, Latin-1 and UTF-16 input, where and how a list is cut for every buffer
 * size, damaged, missing and very large files, single-string reads, and Windows path forms mapped
 * to host files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/Path.h"
#include "platform/ProfileFile.h"
#include "platform/Utf8.h"
#include "tests/platform/MachineFixture.h"

using platform::ReadProfileSection;
using platform::ReadProfileSectionHost;
using platform::ReadProfileString;

class ProfileFileTest : public CMachineFixture {
protected:
    // The section read into a buffer of nSize characters, entries joined by
    // "|"; pnResult gets the reader's count.
    std::wstring Section(const std::string& strFile, const std::wstring& strSection,
                         uint32_t nSize = 1024, uint32_t* pnResult = nullptr) {
        // Eight extra sentinels make a write at vec[nSize] detectable, and give a valid pointer
        // even when nSize is 0.
        std::vector<wchar_t> vec(nSize + 8, L'#');
        const uint32_t nResult = ReadProfileSectionHost(strSection, vec.data(), nSize, strFile);
        if (pnResult) *pnResult = nResult;
        EXPECT_EQ(vec[nSize], L'#') << "written past the buffer";
        std::wstring strOut;
        // The walk moves from entry to entry past each zero and stops at an empty entry, which is
        // the list's closing zero, or at nSize.
        for (size_t i = 0; i < nSize && vec[i] != L'\0'; i += wcslen(vec.data() + i) + 1) {
            if (!strOut.empty()) strOut += L'|';
            strOut += vec.data() + i;
        }
        return strOut;
    }
    // Writes a byte order mark, then the low 16 bits of each character in the chosen order, so
    // only characters up to U+FFFF survive.
    static std::string Utf16(const std::wstring& str, bool bLittle) {
        std::string strOut = bLittle ? "\xFF\xFE" : "\xFE\xFF";
        for (wchar_t c : str) {
            const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
            strOut += bLittle ? std::string{lo, hi} : std::string{hi, lo};
        }
        return strOut;
    }
    // Every call overwrites the same test.ini in the machine folder.
    std::string File(const std::string& strBytes) {
        const std::string strPath = m_strRoot + "/test.ini";
        WriteFile(strPath, strBytes);
        return strPath;
    }
};

TEST_F(ProfileFileTest, WindowsRules) {
    const struct {
        const char* szCase;
        std::string strText;
        const wchar_t* szSection;
        const wchar_t* szExpected;
    } cases[] = {
        {"plain", "[Config]\na=1\nb=2\n", L"Config", L"a=1|b=2"},
        {"section without regard to case", "[CONFIG]\na=1\n", L"config", L"a=1"},
        {"blanks around names and values", "  [ Config ]  \n  key  =  value with  blanks  \n",
         L"Config", L"key=value with  blanks"},
        {"comments and blank lines", "[Config]\n; note\n\n   \na=1\n;b=2\n", L"Config", L"a=1"},
        {"duplicates kept in order", "[Config]\nk=first\nk=second\nK=third\n", L"Config",
         L"k=first|k=second|K=third"},
        {"value keeps further equals", "[Config]\nexe=a=b=c\n&cv_edition=free\n", L"Config",
         L"exe=a=b=c|&cv_edition=free"},
        {"lines without equals kept", "[Config]\njust text\n=lead\n", L"Config",
         L"just text|=lead"},
        {"other sections ignored", "a=0\n[Other]\nx=1\n[Config]\ny=2\n[Next]\nz=3\n", L"Config",
         L"y=2"},
        {"first section of a name", "[Config]\na=1\n[Other]\n[config]\nb=2\n", L"Config", L"a=1"},
        {"CRLF", "[Config]\r\na=1\r\nb=2\r\n", L"Config", L"a=1|b=2"},
        {"no final newline", "[Config]\na=1", L"Config", L"a=1"},
        {"missing section", "[Other]\na=1\n", L"Config", L""},
        {"UTF-8 with BOM", "\xEF\xBB\xBF[Config]\nname=\xE6\x97\xA5\xE6\x9C\xAC\n", L"Config",
         L"name=\u65e5\u672c"},
        {"8-bit Latin-1", "[Config]\nname=caf\xE9\n", L"Config", L"name=caf\u00e9"},
    };
    // Each case writes its own file and reads one section, naming the case if it fails.
    for (const auto& c : cases) {
        EXPECT_EQ(Section(File(c.strText), c.szSection), c.szExpected) << c.szCase;
    }
}

TEST_F(ProfileFileTest, Utf16WithByteOrderMark) {
    const std::wstring strText = L"[Config]\r\n; comment\r\nname=\u65e5\u672c\u8a9e\r\nexe=X,Y\r\n";
    // The same text is read in both byte orders and must give the same entries.
    EXPECT_EQ(Section(File(Utf16(strText, true)), L"config"), L"name=\u65e5\u672c\u8a9e|exe=X,Y");
    EXPECT_EQ(Section(File(Utf16(strText, false)), L"config"), L"name=\u65e5\u672c\u8a9e|exe=X,Y");
}

TEST_F(ProfileFileTest, BufferLimits) {
    std::string strText = "[Config]\n";
    for (int i = 0; i < 200; ++i) strText += "key" + std::to_string(i) + "=value\n";
    const std::string strFile = File(strText);
    uint32_t nResult = 0;
    // 200 entries overflow 1024 characters. A cut list reports nSize - 2, here 1022, and ends in
    // two zeros.
    const std::wstring strCut = Section(strFile, L"Config", 1024, &nResult);
    EXPECT_EQ(nResult, 1022u);
    EXPECT_TRUE(strCut.starts_with(L"key0=value|key1=value|"));

    const std::string strSmall = File("[Config]\na=1\nb=2\n");
    // With sizes 0 to 2 there is no room for a cut list, so 0 is returned. Size 3 holds "a", a
    // zero and the closing zero, so the count is 3 - 2 = 1.
    for (uint32_t nSize : {0u, 1u, 2u, 3u}) {
        std::vector<wchar_t> vec(nSize + 1, L'#');
        EXPECT_EQ(ReadProfileSectionHost(L"Config", vec.data(), nSize, strSmall),
                  nSize < 3 ? 0u : 1u);
        EXPECT_EQ(vec[nSize], L'#');
    }
    // A null buffer returns 0 instead of being written.
    EXPECT_EQ(ReadProfileSectionHost(L"Config", nullptr, 10, strSmall), 0u);
}

// Every buffer size, from none to more than enough: nothing is written past
// the buffer, a cut list ends in two zeros with the count nSize - 2, and the
// whole-entry reader gives a leading run of whole entries and nothing cut.
// A buffer that holds the list exactly may read as whole or as cut: Windows'
// own reader (Wine's at least) calls it cut, the posix reader whole
// (ProfileFilePosixTest).
TEST_F(ProfileFileTest, EveryBufferSizeStaysInside) {
    // nFull counts each entry plus its zero: 4 + 10 + 2 + 46 = 62. The whole list needs nFull + 1
    // = 63 characters with the closing zero.
    const std::vector<std::wstring> vecAll = {L"a=1", L"key=value", L"x",
                                              L"long=" + std::wstring(40, L'v')};
    std::wstring strJoined;
    uint32_t nFull = 0;
    for (const std::wstring& s : vecAll) {
        strJoined += (strJoined.empty() ? L"" : L"|") + s;
        nFull += static_cast<uint32_t>(s.size()) + 1;
    }
    const std::string strFile =
        File("[Config]\na=1\nkey=value\nx\nlong=" + std::string(40, 'v') + "\n[Next]\nz=1\n");
    for (uint32_t nSize = 0; nSize <= nFull + 3; ++nSize) {
        SCOPED_TRACE(nSize);
        uint32_t nResult = 0;
        const std::wstring strCut = Section(strFile, L"Config", nSize, &nResult);
        if (nSize < 3) {
            EXPECT_EQ(nResult, 0u);
        } else if (nFull + 1 == nSize && nResult == nSize - 2) {
            EXPECT_TRUE(strJoined.starts_with(strCut)) << platform::ToUtf8(strCut);
        } else if (nFull + 1 <= nSize) {
            EXPECT_EQ(nResult, nFull);
            EXPECT_EQ(strCut, strJoined);
        } else {
            EXPECT_EQ(nResult, nSize - 2);
            EXPECT_TRUE(strJoined.starts_with(strCut)) << platform::ToUtf8(strCut);
        }

        std::vector<wchar_t> vec(nSize + 8, L'#');
        const uint32_t nWhole = platform::ReadProfileSectionWhole(L"Config", vec.data(), nSize,
                                                                  platform::ToWindowsPath(strFile));
        EXPECT_EQ(vec[nSize], L'#') << "written past the buffer";
        uint32_t nExpected = 0;
        size_t nEntries = 0;
        for (const std::wstring& s : vecAll) {
            // An entry counts only if its characters, its zero and the closing zero all fit. For
            // example, at nSize 6, "a=1" needs 0 + 3 + 2 = 5, which fits, but "key=value" needs 4
            // + 9 + 2 = 15, so nWhole is 4.
            if (nSize < 3 || nExpected + s.size() + 2 > nSize) break;
            nExpected += static_cast<uint32_t>(s.size()) + 1;
            ++nEntries;
        }
        EXPECT_EQ(nWhole, nExpected);
        size_t nPos = 0;
        for (size_t i = 0; i < nEntries; ++i) {
            EXPECT_EQ(std::wstring(vec.data() + nPos), vecAll[i]);
            nPos += vecAll[i].size() + 1;
        }
        if (nSize >= 3) {
            EXPECT_EQ(vec[nPos], L'\0') << "the list ends after the whole entries";
        }
    }
}

// An earlier entry fills the buffer to its size minus one, and one more
// follows: the cut reader has room for none of it.
TEST_F(ProfileFileTest, BufferFilledToItsSizeMinusOneThenOneMoreEntry) {
    // "k=" plus 1020 characters is 1022 characters, and with its zero it fills 1023 of 1024. Only
    // the closing zero fits after it, so nothing of "x=1" appears and the count is 1022.
    const std::string strFile = File("[Config]\nk=" + std::string(1020, 'v') + "\nx=1\n");
    uint32_t nResult = 0;
    const std::wstring strRead = Section(strFile, L"Config", 1024, &nResult);
    EXPECT_EQ(nResult, 1022u);
    EXPECT_EQ(strRead, L"k=" + std::wstring(1020, L'v'));
}

TEST_F(ProfileFileTest, BadFilesReadAsEmptyOrWhatCanBeRead) {
    // The fixed seed gives the same 256 KiB of junk bytes on every run.
    std::mt19937 rng(7);
    std::string strBinary(256 * 1024, '\0');
    for (auto& c : strBinary) c = static_cast<char>(rng());
    EXPECT_NO_FATAL_FAILURE(Section(File(strBinary), L"Config"));
    // Junk before a newline must not stop the reader from finding the section that follows.
    EXPECT_EQ(Section(File(strBinary + "\n[Config]\nok=1\n"), L"Config"), L"ok=1");
    EXPECT_EQ(Section(File(""), L"Config"), L"");
    EXPECT_EQ(Section(m_strRoot + "/missing.ini", L"Config"), L"");
    EXPECT_EQ(Section(m_strRoot, L"Config"), L"");  // a folder
}

TEST_F(ProfileFileTest, FarLargerThanTheBuffer) {
    // 12 MB: a huge section first, then the one we want after it.
    std::string strText = "[Big]\n" + std::string(4 << 20, 'x') + "\n";
    std::string strLine = "k=" + std::string(1000, 'v') + "\n";
    for (int i = 0; i < 8 * 1024; ++i) strText += strLine;
    strText += "[Config]\na=1\n";
    const std::string strFile = File(strText);
    EXPECT_EQ(Section(strFile, L"Config"), L"a=1");
    uint32_t nResult = 0;
    const std::wstring strBig = Section(strFile, L"Big", 1024, &nResult);
    EXPECT_EQ(nResult, 1022u);
    // The "Big" section's first line has no "=" but is kept as an entry, cut to 1022 characters.
    EXPECT_EQ(strBig.size(), 1022u);  // the overlong line, cut to the buffer
}

TEST_F(ProfileFileTest, StringsAndWindowsPaths) {
    // The quotes around "x86" and 'q' are stripped by ReadProfileString but kept by
    // ReadProfileSection.
    WriteFile(m_strRoot + "/cfg.ini", "[Machine]\nArchitecture = \"x86\"\nName='q'\nEmpty=\n");
    const std::wstring strIni = platform::ToWindowsPath(m_strRoot + "/cfg.ini");
    std::wstring strSlashes = strIni;
    std::replace(strSlashes.begin(), strSlashes.end(), L'\\', L'/');
    wchar_t szBuf[8];
    // The section and key match without regard to case. The return value counts the characters
    // copied, here 3.
    EXPECT_EQ(ReadProfileString(L"machine", L"ARCHITECTURE", L"dflt", szBuf, 8, strIni), 3u);
    EXPECT_STREQ(szBuf, L"x86");
    ReadProfileString(L"Machine", L"name", L"", szBuf, 8, strSlashes);
    EXPECT_STREQ(szBuf, L"q");
    // A key that is present but empty returns 0 and does not fall back to the default.
    EXPECT_EQ(ReadProfileString(L"Machine", L"Empty", L"dflt", szBuf, 8, strIni), 0u);
    // A default longer than the 8-character buffer is cut to 7 characters plus a zero.
    EXPECT_EQ(ReadProfileString(L"Machine", L"Missing", L"a long default", szBuf, 8, strIni), 7u);
    EXPECT_STREQ(szBuf, L"a long ");
    // A UNC path with no host file gives the default "d", a count of 1.
    EXPECT_EQ(
        ReadProfileString(L"Machine", L"x", L"d", szBuf, 8, std::wstring(L"\\\\server\\cfg.ini")),
        1u);

    wchar_t szSection[64];
    // 35 = 19 for Architecture="x86" + 9 for Name='q' + 7 for Empty=, each entry counted with its
    // zero.
    EXPECT_EQ(ReadProfileSection(L"Machine", szSection, 64, strIni), 35u);
    // A relative Windows path does not resolve to a file here, so the section is empty.
    EXPECT_EQ(ReadProfileSection(L"Machine", szSection, 64, L"relative.ini"), 0u);
    EXPECT_EQ(platform::ReadProfileEntries(L"machine", m_strRoot + "/cfg.ini"),
              (std::vector<std::wstring>{L"Architecture=\"x86\"", L"Name='q'", L"Empty="}));
}
