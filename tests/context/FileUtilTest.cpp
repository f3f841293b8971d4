// File and folder utilities on Windows paths of a machine folder of the test's
// own: existence, write times, removal and folder chains.
#include <utime.h>

#include <filesystem>

#include "context/FileUtil.h"
#include "tests/context/ContextFixture.h"

namespace {

class FileUtilTest : public CContextFixture {};

// "C:\" followed by components of 40 characters, exactly nLength characters
// long and not ending in a backslash.
std::wstring MakeLongPath(size_t nLength) {
    std::wstring strPath = L"C:\\";
    while (strPath.size() < nLength) strPath += (strPath.size() % 41 == 2) ? L'\\' : L'x';
    if (strPath.back() == L'\\') strPath.back() = L'y';
    return strPath;
}

std::string HostOf(const std::string& strDriveC, const std::wstring& strPath) {
    std::string strHost = strDriveC;
    for (size_t i = 2; i < strPath.size(); ++i)
        strHost += strPath[i] == L'\\' ? '/' : static_cast<char>(strPath[i]);
    return strHost;
}

}  // namespace

TEST_F(FileUtilTest, ExistenceOfFilesFoldersAndUnmappedPaths) {
    WriteHostFile(DriveC() + "/Temp/file.bin", "data");
    EXPECT_TRUE(CFileUtil::PathExists(L"C:\\Temp"));
    EXPECT_FALSE(CFileUtil::IsExistingFile(L"C:\\Temp"));
    EXPECT_TRUE(CFileUtil::PathExists(L"C:\\Temp\\file.bin"));
    EXPECT_TRUE(CFileUtil::IsExistingFile(L"C:/Temp/file.bin"));
    EXPECT_FALSE(CFileUtil::PathExists(L"C:\\Temp\\missing.bin"));
    EXPECT_FALSE(CFileUtil::IsExistingFile(L"C:\\Temp\\missing.bin"));
    // Paths that do not map read as missing.
    for (const wchar_t* p : {L"", L"\\\\server\\share\\file.bin", L"Temp\\file.bin"}) {
        EXPECT_FALSE(CFileUtil::PathExists(p)) << p;
        EXPECT_FALSE(CFileUtil::IsExistingFile(p)) << p;
    }
}

TEST_F(FileUtilTest, WriteTimeIsReadAndStampedOnlyOnFiles) {
    WriteHostFile(DriveC() + "/Temp/file.bin", "data");
    const int64_t nTime = 1700000000;
    EXPECT_TRUE(CFileUtil::SetFileWriteTime(L"C:\\Temp\\file.bin", nTime));
    EXPECT_EQ(CFileUtil::GetFileWriteTime(L"C:\\Temp\\file.bin"), nTime);

    // A folder or a missing file is neither read nor stamped, and the stamp
    // creates nothing.
    EXPECT_EQ(CFileUtil::GetFileWriteTime(L"C:\\Temp"), 0);
    EXPECT_FALSE(CFileUtil::SetFileWriteTime(L"C:\\Temp", nTime));
    EXPECT_EQ(CFileUtil::GetFileWriteTime(L"C:\\Temp\\missing.bin"), 0);
    EXPECT_FALSE(CFileUtil::SetFileWriteTime(L"C:\\Temp\\missing.bin", nTime));
    EXPECT_FALSE(HostExists(DriveC() + "/Temp/missing.bin"));
}

TEST_F(FileUtilTest, RemoveFileRemovesFilesOnly) {
    WriteHostFile(DriveC() + "/Temp/file.bin", "data");
    EXPECT_TRUE(CFileUtil::RemoveFile(L"C:\\Temp\\file.bin"));
    EXPECT_FALSE(HostExists(DriveC() + "/Temp/file.bin"));
    EXPECT_FALSE(CFileUtil::RemoveFile(L"C:\\Temp\\file.bin"));
    // An empty folder is not a file: it stays.
    EXPECT_FALSE(CFileUtil::RemoveFile(L"C:\\Temp"));
    EXPECT_TRUE(HostExists(DriveC() + "/Temp"));
}

TEST_F(FileUtilTest, CreateFolderChainRefusesRootsAndNetworkPaths) {
    // Each of these gives false and leaves drive C: as it was.
    for (const wchar_t* p : {L"C:\\", L"C:/", L"C:", L"C", L"", L"\\\\server\\share\\dir"}) {
        EXPECT_FALSE(CFileUtil::CreateFolderChain(p)) << p;
    }
    EXPECT_TRUE(std::filesystem::is_empty(DriveC()));
}

TEST_F(FileUtilTest, CreateFolderChainCreatesMissingLevels) {
    EXPECT_TRUE(CFileUtil::CreateFolderChain(L"C:/Temp/a/b"));
    EXPECT_TRUE(std::filesystem::is_directory(DriveC() + "/Temp/a/b"));

    // An existing chain, with or without its trailing separator, is fine and
    // creates nothing more.
    EXPECT_TRUE(CFileUtil::CreateFolderChain(L"C:\\Temp\\a\\b"));
    EXPECT_TRUE(CFileUtil::CreateFolderChain(L"C:\\Temp\\a\\b\\"));
    EXPECT_TRUE(std::filesystem::is_empty(DriveC() + "/Temp/a/b"));

    // A level that is a file counts as existing, so the level below it fails.
    WriteHostFile(DriveC() + "/Temp/file", "x");
    EXPECT_FALSE(CFileUtil::CreateFolderChain(L"C:\\Temp\\file\\sub"));
}

TEST_F(FileUtilTest, CreateFolderChainBufferLimit) {
    // 258 characters plus the appended separator and the terminator fill the
    // 260-character buffer exactly; so do 259 that already end in "\".
    std::wstring str258 = MakeLongPath(258);
    EXPECT_TRUE(CFileUtil::CreateFolderChain(str258));
    EXPECT_TRUE(std::filesystem::is_directory(HostOf(DriveC(), str258)));

    std::wstring str259 = MakeLongPath(258) + L"\\";
    EXPECT_TRUE(CFileUtil::CreateFolderChain(str259));

    // One character more, or a far longer path, is refused before any level
    // is created.
    std::filesystem::remove_all(DriveC() + "/xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
    for (size_t n : {259u, 260u, 1000u, 40000u}) {
        EXPECT_FALSE(CFileUtil::CreateFolderChain(MakeLongPath(n))) << n;
        EXPECT_TRUE(std::filesystem::is_empty(DriveC())) << n;
    }
}
