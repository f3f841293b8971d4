// The Windows programs of the build as the system reads them: the version
// record, the manifest with its execution level, icon group 129 with its
// sizes, and the Authenticode signature by the build's demo CA, which
// passes the platform's trust check and fails once a byte is altered.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/TrustCheck.h"
#include "platform/Utf8.h"
#include "toolkit/xml/XmlDocument.h"

// The system's headers last (see platform/TrustCheckWin32.cpp).
#include <windows.h>

namespace {

// Windows' answer to starting a program whose manifest asks for rights the
// caller lacks (the cross compiler's headers do not name it).
constexpr DWORD kErrorElevationRequired = 740;

// One program of the build, as listed in RW_PROGRAMS.
struct TProgram {
    std::string strPath;  // host path (UTF-8)
    std::string strDescription;
    // The level its manifest must ask for; "requireAdministrator" together with the file name also
    // picks out the probe in the signature test.
    std::string strLevel;  // requestedExecutionLevel
};

// Splits RW_PROGRAMS into entries at '*' and each entry into path, description and level at its
// first and last '|', so a description may itself hold '|'.
// "a.exe|Tool|asInvoker*b.exe|Setup|requireAdministrator" yields two programs.
std::vector<TProgram> Programs() {
    std::vector<TProgram> vec;
    std::string strAll = RW_PROGRAMS;
    size_t nStart = 0;
    while (nStart <= strAll.size()) {
        size_t nEnd = strAll.find('*', nStart);
        // The last entry has no '*' after it and runs to the end of the string.
        if (nEnd == std::string::npos) nEnd = strAll.size();
        std::string strEntry = strAll.substr(nStart, nEnd - nStart);
        size_t a = strEntry.find('|'), b = strEntry.rfind('|');
        vec.push_back(
            {strEntry.substr(0, a), strEntry.substr(a + 1, b - a - 1), strEntry.substr(b + 1)});
        // Steps past the '*'; past the last entry nStart exceeds the size and the loop ends.
        nStart = nEnd + 1;
    }
    return vec;
}

// Win32's wide calls take UTF-16, while paths are kept as UTF-8.
std::wstring W(const std::string& s) { return platform::FromUtf8(s); }

// The name part of a path; compared with the record's OriginalFilename and used to name the
// altered copy.
std::string FileName(const std::string& strPath) {
    return std::filesystem::path(W(strPath)).filename().string();
}

// A program's resources, read without running it.
class CResources {
public:
    // Loaded as a data file and image resource, the program is mapped but none of its code runs;
    // m_h stays null when loading fails, which each test checks through Get.
    explicit CResources(const std::string& strPath)
        : m_h(LoadLibraryExW(W(strPath).c_str(), nullptr,
                             LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ~CResources() {
        if (m_h) FreeLibrary(m_h);
    }
    HMODULE Get() const { return m_h; }
    // The bytes of one resource, empty when it is missing.
    std::string Read(LPCWSTR pszType, WORD nId) const {
        HRSRC hRes = FindResourceW(m_h, MAKEINTRESOURCEW(nId), pszType);
        if (!hRes) return std::string();
        HGLOBAL hData = LoadResource(m_h, hRes);
        const void* p = hData ? LockResource(hData) : nullptr;
        return p ? std::string(static_cast<const char*>(p), SizeofResource(m_h, hRes))
                 : std::string();
    }

private:
    HMODULE m_h;
};

// The element at a path of names below the root; prefixes ("asmv3:") are
// not part of the names compared.
const DuiLib::CXmlElement* Find(const DuiLib::CXmlElement* p,
                                std::initializer_list<std::string> path) {
    // Descends one level per name, taking the first child whose local name matches; any step
    // without a match makes the result null.
    for (const std::string& strName : path) {
        if (!p) return nullptr;
        const DuiLib::CXmlElement* pNext = nullptr;
        for (const DuiLib::CXmlElement& child : p->GetChildren()) {
            // A name without ':' makes find return npos, and npos + 1 wraps to 0, so the whole
            // name is compared; "asmv3:application" is compared as "application".
            std::string strLocal = child.GetName().substr(child.GetName().find(':') + 1);
            if (strLocal == strName) {
                pNext = &child;
                break;
            }
        }
        p = pNext;
    }
    return p;
}

TEST(WindowsProgramTest, VersionRecordNamesTheProductAndTheProgram) {
    for (const TProgram& program : Programs()) {
        SCOPED_TRACE(program.strPath);
        const std::wstring strPath = W(program.strPath);
        DWORD nHandle = 0;
        // A size of 0 means no version record; the system's error code is shown with the failure.
        const DWORD nSize = GetFileVersionInfoSizeW(strPath.c_str(), &nHandle);
        ASSERT_GT(nSize, 0u) << GetLastError();
        std::vector<BYTE> data(nSize);
        ASSERT_TRUE(GetFileVersionInfoW(strPath.c_str(), 0, nSize, data.data()));
        VS_FIXEDFILEINFO* pFixed = nullptr;
        UINT nLen = 0;
        ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&pFixed), &nLen));
        EXPECT_EQ(pFixed->dwSignature, 0xFEEF04BDu);
        char szFixed[64];
        std::snprintf(szFixed, sizeof(szFixed), "%u.%u.%u.%u",
                      static_cast<unsigned>(HIWORD(pFixed->dwFileVersionMS)),
                      static_cast<unsigned>(LOWORD(pFixed->dwFileVersionMS)),
                      static_cast<unsigned>(HIWORD(pFixed->dwFileVersionLS)),
                      static_cast<unsigned>(LOWORD(pFixed->dwFileVersionLS)));
        EXPECT_EQ(std::string(szFixed), RW_PROJECT_VERSION);
        // The product version's high half must equal the file version's.
        EXPECT_EQ(pFixed->dwProductVersionMS, pFixed->dwFileVersionMS);
        // The strings of the record's first language, as Explorer shows them.
        WORD* pTranslation = nullptr;
        ASSERT_TRUE(VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                                   reinterpret_cast<void**>(&pTranslation), &nLen));
        // At least one language and code page pair: two WORDs, 4 bytes.
        ASSERT_GE(nLen, 4u);
        wchar_t szBlock[64];
        // The first pair picks the string block: language 0x0409 with code page 0x04B0 gives
        // "\StringFileInfo\040904b0\".
        std::swprintf(szBlock, 64, L"\\StringFileInfo\\%04x%04x\\", pTranslation[0],
                      pTranslation[1]);
        // Gives "<missing>" instead of failing, so a mismatch shows which string is absent.
        auto value = [&](const wchar_t* pszName) {
            wchar_t* pszValue = nullptr;
            UINT nChars = 0;
            std::wstring strQuery = std::wstring(szBlock) + pszName;
            if (!VerQueryValueW(data.data(), strQuery.c_str(), reinterpret_cast<void**>(&pszValue),
                                &nChars) ||
                !pszValue)
                return std::string("<missing>");
            return platform::ToUtf8(pszValue);
        };
        EXPECT_EQ(value(L"ProductName"), "Corvanta Reelwright");
        EXPECT_EQ(value(L"CompanyName"), "Corvanta");
        EXPECT_EQ(value(L"FileDescription"), program.strDescription);
        // The record's file name must match the file's real name.
        EXPECT_EQ(value(L"OriginalFilename"), FileName(program.strPath));
        EXPECT_EQ(value(L"ProductVersion"), RW_PROJECT_VERSION);
        EXPECT_EQ(value(L"FileVersion"), RW_PROJECT_VERSION);
    }
}

TEST(WindowsProgramTest, ManifestAsksForItsExecutionLevelScalingAndSystems) {
    for (const TProgram& program : Programs()) {
        SCOPED_TRACE(program.strPath);
        CResources res(program.strPath);
        ASSERT_NE(res.Get(), nullptr) << GetLastError();
        // Type 24 (manifest), id 1: the manifest the loader reads for a program.
        const std::string strManifest = res.Read(MAKEINTRESOURCEW(24), 1);
        ASSERT_FALSE(strManifest.empty());
        DuiLib::CXmlDocument doc;
        // Read with the toolkit's own XML reader, which must also accept the manifest.
        ASSERT_EQ(doc.LoadText(strManifest), DuiLib::E_XmlStatus::Ok) << doc.GetError();
        const DuiLib::CXmlElement* pRoot = doc.GetRoot();
        const DuiLib::CXmlElement* pLevel = Find(
            pRoot, {"trustInfo", "security", "requestedPrivileges", "requestedExecutionLevel"});
        ASSERT_NE(pLevel, nullptr);
        ASSERT_NE(pLevel->FindAttribute("level"), nullptr);
        EXPECT_EQ(*pLevel->FindAttribute("level"), program.strLevel);
        // The level element must also say uiAccess is false.
        EXPECT_EQ(*pLevel->FindAttribute("uiAccess"), "false");
        const DuiLib::CXmlElement* pAwareness =
            Find(pRoot, {"application", "windowsSettings", "dpiAwareness"});
        ASSERT_NE(pAwareness, nullptr);
        // The reader keeps elements and attributes but not text, so the awareness value is sought
        // in the raw manifest right after a '>'.
        EXPECT_NE(strManifest.find(">PerMonitorV2"), std::string::npos);
        std::set<std::string> setSystems;
        // Without a compatibility section the set stays empty and the comparison fails.
        if (const auto* pApp = Find(pRoot, {"compatibility", "application"}))
            for (const DuiLib::CXmlElement& os : pApp->GetChildren())
                if (const std::string* pId = os.FindAttribute("Id")) setSystems.insert(*pId);
        EXPECT_EQ(setSystems,
                  (std::set<std::string>{"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",     // 7
                                         "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",     // 8
                                         "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",     // 8.1
                                         "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}));  // 10, 11
    }
}

TEST(WindowsProgramTest, Icon129HoldsEachSizeAndLoads) {
    for (const TProgram& program : Programs()) {
        SCOPED_TRACE(program.strPath);
        CResources res(program.strPath);
        ASSERT_NE(res.Get(), nullptr) << GetLastError();
        // The icon group's directory: reserved, type 1, count, then one
        // 14-byte entry per image whose first byte is its width (0 for 256).
        const std::string strGroup = res.Read(RT_GROUP_ICON, 129);
        // The 6 header bytes must be there before the count can be read.
        ASSERT_GE(strGroup.size(), 6u);
        // The count is little-endian in bytes 4 and 5.
        const unsigned nCount =
            static_cast<unsigned char>(strGroup[4]) | static_cast<unsigned char>(strGroup[5]) << 8;
        // The size must match exactly: four images give 6 + 14 * 4 = 62 bytes.
        ASSERT_EQ(strGroup.size(), 6u + 14u * nCount);
        std::set<int> setSizes;
        for (unsigned i = 0; i < nCount; ++i) {
            const int nWidth = static_cast<unsigned char>(strGroup[6 + 14 * i]);
            setSizes.insert(nWidth == 0 ? 256 : nWidth);
        }
        EXPECT_EQ(setSizes, (std::set<int>{16, 32, 48, 256}));
        // Each size is loaded from the group and checked by the width of the bitmap the system
        // picked.
        for (int nSize : {16, 32, 48, 256}) {
            HICON hIcon = static_cast<HICON>(
                LoadImageW(res.Get(), MAKEINTRESOURCEW(129), IMAGE_ICON, nSize, nSize, 0));
            ASSERT_NE(hIcon, nullptr) << nSize << ": " << GetLastError();
            ICONINFO info{};
            ASSERT_TRUE(GetIconInfo(hIcon, &info));
            BITMAP bm{};
            // A monochrome icon has no colour bitmap, so then the mask's width is read.
            GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bm), &bm);
            EXPECT_EQ(bm.bmWidth, nSize);
            // GetIconInfo hands back bitmaps the caller must delete, besides destroying the icon
            // itself.
            if (info.hbmColor) DeleteObject(info.hbmColor);
            if (info.hbmMask) DeleteObject(info.hbmMask);
            DestroyIcon(hIcon);
        }
    }
}

TEST(WindowsProgramTest, SignaturePassesWithTheCaTrustedAndFailsWhenAByteChanges) {
    // Named by process id so runs side by side do not share copies.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("rw_program_" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(dir);
    for (const TProgram& program : Programs()) {
        if (program.strLevel == "requireAdministrator" &&
            FileName(program.strPath) == FileName(RW_ELEVATED_PROBE))
            continue;  // the probe is not signed
        SCOPED_TRACE(program.strPath);
        std::string strWhy;
        // Trusting the build's CA, the untouched program must pass.
        EXPECT_TRUE(platform::VerifyFileTrust(program.strPath, RW_SIGNING_CA, &strWhy)) << strWhy;
        // Without the demo CA among the trusted roots nothing vouches for it.
        EXPECT_FALSE(platform::VerifyFileTrust(program.strPath, "", &strWhy));
        // One byte in the middle of the code, in a copy.
        const auto altered = dir / FileName(program.strPath);
        std::filesystem::copy_file(std::filesystem::path(W(program.strPath)), altered,
                                   std::filesystem::copy_options::overwrite_existing);
        {
            // The block closes the stream, writing the change out, before the copy is verified.
            std::fstream f(altered, std::ios::in | std::ios::out | std::ios::binary);
            const auto nSize = std::filesystem::file_size(altered);
            // The byte a third of the way in, e.g. offset 100000 of a 300000-byte file; XOR with
            // 0x01 flips its lowest bit so it surely differs.
            f.seekg(static_cast<std::streamoff>(nSize / 3));
            char c = 0;
            f.read(&c, 1);
            c ^= 0x01;
            f.seekp(static_cast<std::streamoff>(nSize / 3));
            f.write(&c, 1);
        }
        // VerifyFileTrust takes UTF-8, so the copy's path is converted.
        const std::u8string strAltered = altered.u8string();
        EXPECT_FALSE(platform::VerifyFileTrust(std::string(strAltered.begin(), strAltered.end()),
                                               RW_SIGNING_CA, &strWhy));
        // The failure must come with a reason.
        EXPECT_FALSE(strWhy.empty());
    }
    std::filesystem::remove_all(dir);
}

// A program that asks for administrator rights starts for an elevated
// caller; Windows refuses it to one that is not (ERROR_ELEVATION_REQUIRED)
// rather than asking from inside CreateProcess. Wine runs every program as
// an administrator, so there it starts.
TEST(WindowsProgramTest, AProgramThatAsksForAdministratorRightsStartsWhenTheCallerHasThem) {
    // Stays false when the token cannot be opened or queried.
    bool bElevated = false;
    HANDLE hToken = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken)) {
        TOKEN_ELEVATION elevation{};
        DWORD nLen = 0;
        if (GetTokenInformation(hToken, TokenElevation, &elevation, sizeof(elevation), &nLen))
            bElevated = elevation.TokenIsElevated != 0;
        CloseHandle(hToken);
    }
    // Quoted so a path with spaces stays one argument; CreateProcessW may write to the command
    // buffer, so a mutable string is passed.
    std::wstring strCommand = L"\"" + W(RW_ELEVATED_PROBE) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    // A refusal passes only for a caller that is not elevated, and only with error 740.
    if (!CreateProcessW(nullptr, strCommand.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &pi)) {
        const DWORD nError = GetLastError();
        EXPECT_FALSE(bElevated) << "refused although the caller is elevated: " << nError;
        EXPECT_EQ(nError, kErrorElevationRequired);
        return;
    }
    // Both outcomes can pass, so the report notes whether the probe started elevated.
    RecordProperty("started_with_elevation", bElevated ? "yes" : "no");
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
    // Starts at 1 so a failed GetExitCodeProcess still fails the check.
    DWORD nExit = 1;
    GetExitCodeProcess(pi.hProcess, &nExit);
    EXPECT_EQ(nExit, 0u);
    // CreateProcessW returns both handles, and each must be closed.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

}  // namespace
