// File and folder utilities on Windows paths of a drive of the test's own:
// existence, write times, removal and folder chains.
#include <filesystem>

#include "context/FileUtil.h"
#include "tests/context/ContextFixture.h"
#include "tests/support/HostFile.h"

namespace {

class FileUtilTest : public CContextFixture {};

// The drive followed by components of 40 characters, exactly nLength
// characters long and not ending in a backslash.
std::wstring MakeLongPath(const std::wstring& strDrive, size_t nLength) {
    std::wstring strPath = strDrive + L"\\";
    const size_t nBase = strPath.size();
    while (strPath.size() < nLength)
        strPath += ((strPath.size() - nBase) % 41 == 40) ? L'\\' : L'x';
    if (strPath.back() == L'\\') strPath.back() = L'y';
    return strPath;
}

std::string HostOf(const std::string& strDriveC, const std::wstring& strDrive,
                   const std::wstring& strPath) {
    std::string strHost = strDriveC;
    for (size_t i = strDrive.size(); i < strPath.size(); ++i)
        strHost += strPath[i] == L'\\' ? '/' : static_cast<char>(strPath[i]);
    return strHost;
}

}  // namespace

TEST_F(FileUtilTest, ExistenceOfFilesFoldersAndUnmappedPaths) {
    WriteHostFile(DriveC() + "/Temp/file.bin", "data");
    EXPECT_TRUE(CFileUtil::PathExists(Drive() + L"\\Temp"));
    EXPECT_FALSE(CFileUtil::IsExistingFile(Drive() + L"\\Temp"));
    EXPECT_TRUE(CFileUtil::PathExists(Drive() + L"\\Temp\\file.bin"));
    EXPECT_TRUE(CFileUtil::IsExistingFile(Drive() + L"/Temp/file.bin"));
    EXPECT_FALSE(CFileUtil::PathExists(Drive() + L"\\Temp\\missing.bin"));
    EXPECT_FALSE(CFileUtil::IsExistingFile(Drive() + L"\\Temp\\missing.bin"));
    // Paths that do not map read as missing.
    for (const wchar_t* p : {L"", L"\\\\server\\share\\file.bin", L"Temp\\file.bin"}) {
        EXPECT_FALSE(CFileUtil::PathExists(p)) << p;
        EXPECT_FALSE(CFileUtil::IsExistingFile(p)) << p;
    }
}

TEST_F(FileUtilTest, WriteTimeIsReadAndStampedOnlyOnFiles) {
    WriteHostFile(DriveC() + "/Temp/file.bin", "data");
    const int64_t nTime = 1700000000;
    EXPECT_TRUE(CFileUtil::SetFileWriteTime(Drive() + L"\\Temp\\file.bin", nTime));
    EXPECT_EQ(CFileUtil::GetFileWriteTime(Drive() + L"\\Temp\\file.bin"), nTime);

    // A folder or a missing file is neither read nor stamped, and the stamp
    // creates nothing.
    EXPECT_EQ(CFileUtil::GetFileWriteTime(Drive() + L"\\Temp"), 0);
    EXPECT_FALSE(CFileUtil::SetFileWriteTime(Drive() + L"\\Temp", nTime));
    EXPECT_EQ(CFileUtil::GetFileWriteTime(Drive() + L"\\Temp\\missing.bin"), 0);
    EXPECT_FALSE(CFileUtil::SetFileWriteTime(Drive() + L"\\Temp\\missing.bin", nTime));
    EXPECT_FALSE(HostExists(DriveC() + "/Temp/missing.bin"));
}

TEST_F(FileUtilTest, RemoveFileRemovesFilesOnly) {
    WriteHostFile(DriveC() + "/Temp/file.bin", "data");
    EXPECT_TRUE(CFileUtil::RemoveFile(Drive() + L"\\Temp\\file.bin"));
    EXPECT_FALSE(HostExists(DriveC() + "/Temp/file.bin"));
    EXPECT_FALSE(CFileUtil::RemoveFile(Drive() + L"\\Temp\\file.bin"));
    // An empty folder is not a file: it stays.
    EXPECT_FALSE(CFileUtil::RemoveFile(Drive() + L"\\Temp"));
    EXPECT_TRUE(HostExists(DriveC() + "/Temp"));
}

TEST_F(FileUtilTest, CreateFolderChainRefusesRootsAndNetworkPaths) {
    // Each of these gives false and leaves drive C: as it was.
    for (const wchar_t* p : {L"C:\\", L"C:/", L"C:", L"C", L"", L"\\\\server\\share\\dir"}) {
        EXPECT_FALSE(CFileUtil::CreateFolderChain(p)) << p;
    }
    EXPECT_TRUE(HostIsEmptyFolder(DriveC()));
}

TEST_F(FileUtilTest, CreateFolderChainCreatesMissingLevels) {
    EXPECT_TRUE(CFileUtil::CreateFolderChain(Drive() + L"/Temp/a/b"));
    EXPECT_TRUE(HostIsFolder(DriveC() + "/Temp/a/b"));

    // An existing chain, with or without its trailing separator, is fine and
    // creates nothing more.
    EXPECT_TRUE(CFileUtil::CreateFolderChain(Drive() + L"\\Temp\\a\\b"));
    EXPECT_TRUE(CFileUtil::CreateFolderChain(Drive() + L"\\Temp\\a\\b\\"));
    EXPECT_TRUE(HostIsEmptyFolder(DriveC() + "/Temp/a/b"));

    // A level that is a file counts as existing, so the level below it fails.
    WriteHostFile(DriveC() + "/Temp/file", "x");
    EXPECT_FALSE(CFileUtil::CreateFolderChain(Drive() + L"\\Temp\\file\\sub"));
}

TEST_F(FileUtilTest, CreateFolderChainBufferLimit) {
    // 258 characters plus the appended separator and the terminator fill the
    // 260-character buffer exactly; so do 259 that already end in "\".
    std::wstring str258 = MakeLongPath(Drive(), 258);
    EXPECT_TRUE(CFileUtil::CreateFolderChain(str258));
    EXPECT_TRUE(HostIsFolder(HostOf(DriveC(), Drive(), str258)));

    std::wstring str259 = MakeLongPath(Drive(), 258) + L"\\";
    EXPECT_TRUE(CFileUtil::CreateFolderChain(str259));

    // One character more, or a far longer path, is refused before any level
    // is created.
    std::filesystem::remove_all(rwtest::HostFsPath(DriveC() + "/" + std::string(40, 'x')));
    for (size_t n : {259u, 260u, 1000u, 40000u}) {
        EXPECT_FALSE(CFileUtil::CreateFolderChain(MakeLongPath(Drive(), n))) << n;
        EXPECT_TRUE(HostIsEmptyFolder(DriveC())) << n;
    }
}

TEST_F(FileUtilTest, NamesOutsideAsciiWorkThroughout) {
    const std::string strFolder =
        "/\xC3\x9C"
        "bung \xE6\x97\xA5\xE6\x9C\xAC";                                // "Übung 日本"
    WriteHostFile(DriveC() + strFolder + "/\xE3\x83\x95.bin", "data");  // "フ.bin"
    const std::wstring strFile = Drive() + L"\\\u00DCbung \u65E5\u672C\\\u30D5.bin";
    EXPECT_TRUE(CFileUtil::IsExistingFile(strFile));
    EXPECT_TRUE(CFileUtil::SetFileWriteTime(strFile, 1700000000));
    EXPECT_EQ(CFileUtil::GetFileWriteTime(strFile), 1700000000);
    EXPECT_TRUE(CFileUtil::RemoveFile(strFile));
    EXPECT_FALSE(HostExists(DriveC() + strFolder + "/\xE3\x83\x95.bin"));

    EXPECT_TRUE(
        CFileUtil::CreateFolderChain(Drive() + L"\\\u00DCbung \u65E5\u672C\\\U0001F600\\b"));
    EXPECT_TRUE(HostIsFolder(DriveC() + strFolder + "/\xF0\x9F\x98\x80/b"));
}
