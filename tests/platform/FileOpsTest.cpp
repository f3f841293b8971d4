// The file operations on a real file system: errors that name the operation,
// the path and the reason; positioned writes from many threads into one
// file; the space reserve; rename over; the private temporary file and
// folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "platform/FileOps.h"
#include "platform/Path.h"
#include "platform/PrivateFolder.h"
#include "platform/Utf8.h"
#include "tests/platform/MachineFixture.h"

using namespace platform;

// Win gives a Windows-style path under the test's folder, which is the form the file API under
// test takes. Host gives the matching host path, used to prepare and check files directly.
class FileOpsTest : public CMachineFixture {
protected:
    std::wstring Win(const std::string& strRel) const {
        return ToWindowsPath(m_strRoot + "/" + strRel);
    }
    std::string Host(const std::string& strRel) const { return m_strRoot + "/" + strRel; }
};

// Each call in the table runs while the array is built, and each is expected to fail. A CFileError
// tests false on success, which is why the success cases below use ASSERT_FALSE.
TEST_F(FileOpsTest, ErrorsNameTheOperationThePathAndTheReason) {
    CFile file;
    const struct {
        const char* szWhat;
        CFileError error;
        const char* szOperation;
        std::wstring strPath;
        int nCode;
    } cases[] = {
        {"missing folder", file.OpenForWrite(Win("no/such/file")), "open", Win("no/such/file"),
         ENOENT},
        {"read a missing file", CFile().OpenForRead(Win("absent")), "open", Win("absent"), ENOENT},
        {"unmapped path", CFile().OpenForWrite(L"\\\\server\\share\\a"), "open",
         L"\\\\server\\share\\a", ENOENT},
        {"remove missing", RemoveFile(Win("absent")), "remove", Win("absent"), ENOENT},
        {"rename missing", RenameOver(Win("absent"), Win("b")), "rename", Win("absent"), ENOENT},
        {"write unopened", CFile().WriteAt(0, "x", 1), "write", L"", EBADF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szWhat);
        ASSERT_TRUE(c.error.IsError());
        EXPECT_STREQ(c.error.GetOperation(), c.szOperation);
        EXPECT_EQ(c.error.GetPath(), c.strPath);
        EXPECT_EQ(c.error.GetCode(), c.nCode);
        EXPECT_EQ(c.error.IsMissing(), c.nCode == ENOENT);
        // Describe is the operation, a space, the path, a colon and the reason. For the unopened
        // write the path is empty, which gives "write : " followed by the reason.
        EXPECT_EQ(c.error.Describe(), std::string(c.szOperation) + " " + ToUtf8(c.strPath) + ": " +
                                          c.error.GetReason());
        EXPECT_FALSE(c.error.GetReason().empty());
    }
    // A default CFileError is not an error, and its description is empty.
    EXPECT_FALSE(CFileError().IsError());
    EXPECT_EQ(CFileError().Describe(), "");
}

TEST_F(FileOpsTest, ThreadsWriteDisjointRangesOfOneFile) {
    const std::wstring strPath = Win("parallel.bin");
    CFile file;
    ASSERT_FALSE(file.OpenForWrite(strPath));
    constexpr size_t nThreads = 8, nChunk = 4096, nChunks = 64;
    // 8 threads times 64 chunks of 4096 bytes gives 2,097,152 bytes.
    const uint64_t nSize = nThreads * nChunk * nChunks;
    // Preallocating sets the file's size in advance, so Stat already reports the full size before
    // any write.
    ASSERT_FALSE(file.Preallocate(nSize));
    _tagFileInfo info;
    ASSERT_FALSE(file.Stat(info));
    EXPECT_EQ(info.nSize, nSize);

    // Each thread owns a stripe and writes it chunk by chunk with its own
    // byte value: a shared file position would put chunks in wrong places.
    std::vector<std::thread> threads;
    for (size_t t = 0; t < nThreads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<char> chunk(nChunk, static_cast<char>('a' + t));
            for (size_t i = 0; i < nChunks; ++i) {
                // Thread t owns bytes from t*64*4096 on. For example, t=1 and i=0 give offset
                // 262144, the start of the second stripe.
                uint64_t nOffset = (t * nChunks + i) * nChunk;
                EXPECT_FALSE(file.WriteAt(nOffset, chunk.data(), chunk.size()));
            }
        });
    }
    for (auto& t : threads) t.join();
    ASSERT_FALSE(file.Flush());
    ASSERT_FALSE(file.Close());

    std::string strData = ReadFile(Host("parallel.bin"));
    ASSERT_EQ(strData.size(), nSize);
    for (size_t t = 0; t < nThreads; ++t) {
        const size_t nStripe = nChunk * nChunks;
        // Each stripe must hold only its own thread's letter, from 'a' to 'h'.
        EXPECT_EQ(strData.substr(t * nStripe, nStripe), std::string(nStripe, 'a' + t)) << t;
    }
}

TEST_F(FileOpsTest, ExistingBytesStayAndSizeCutsOrExtends) {
    WriteFile(Host("keep.bin"), "0123456789");
    CFile file;
    ASSERT_FALSE(file.OpenForWrite(Win("keep.bin")));
    // Writing "xy" at offset 3 over "0123456789" leaves "012xy56789" in place, with no truncation.
    ASSERT_FALSE(file.WriteAt(3, "xy", 2));
    char buffer[16] = {};
    size_t nRead = 0;
    // The 16-byte buffer is larger than what is left from offset 2, so nRead is 8 and the result
    // is "2xy56789".
    ASSERT_FALSE(file.ReadAt(2, buffer, sizeof(buffer), nRead));
    EXPECT_EQ(std::string(buffer, nRead), "2xy56789");
    // Cutting to 4 bytes leaves "012x"; growing to 6 adds two zero bytes.
    ASSERT_FALSE(file.SetSize(4));
    ASSERT_FALSE(file.SetSize(6));
    ASSERT_FALSE(file.Close());
    EXPECT_EQ(ReadFile(Host("keep.bin")), std::string("012x\0\0", 6));
}

TEST_F(FileOpsTest, CopyFromAppendsAnotherFile) {
    WriteFile(Host("a.bin"), "head-");
    std::string strTail(3 << 20, 'q');
    // The 3 MiB source gets one different byte, so a copy that reorders or drops data is caught.
    strTail[12345] = 'Z';
    WriteFile(Host("b.bin"), strTail);
    CFile out, in;
    ASSERT_FALSE(out.OpenForWrite(Win("a.bin")));
    ASSERT_FALSE(in.OpenForRead(Win("b.bin")));
    uint64_t nCopied = 0;
    ASSERT_FALSE(out.CopyFrom(in, 5, nCopied));
    EXPECT_EQ(nCopied, strTail.size());
    ASSERT_FALSE(out.Close());
    // The result must be "head-" followed by every byte of b.bin.
    EXPECT_EQ(ReadFile(Host("a.bin")), "head-" + strTail);
}

TEST_F(FileOpsTest, StatRenameOverRemoveAndTimes) {
    WriteFile(Host("old.bin"), "old");
    WriteFile(Host("new.bin"), "brand new");
    std::filesystem::create_directories(Host("folder"));

    _tagFileInfo info;
    ASSERT_FALSE(StatPath(Win("folder"), info));
    EXPECT_TRUE(info.bIsFolder);
    EXPECT_FALSE(info.bIsFile);
    EXPECT_TRUE(StatPath(Win("absent"), info).IsMissing());

    // The time set on new.bin must survive the rename, which replaces old.bin with the 9 bytes of
    // new.bin.
    ASSERT_FALSE(SetWriteTime(Win("new.bin"), 1234567890));
    ASSERT_FALSE(RenameOver(Win("new.bin"), Win("old.bin")));
    ASSERT_FALSE(StatPath(Win("old.bin"), info));
    EXPECT_TRUE(info.bIsFile);
    EXPECT_EQ(info.nSize, 9u);
    EXPECT_EQ(info.nWriteTime, 1234567890);
    EXPECT_FALSE(PathExists(Win("new.bin")));

    // RemoveFile must refuse a folder and leave it in place.
    EXPECT_TRUE(RemoveFile(Win("folder")).IsError()) << "never a folder";
    EXPECT_TRUE(PathExists(Win("folder")));
    ASSERT_FALSE(RemoveFile(Win("old.bin")));
    EXPECT_FALSE(PathExists(Win("old.bin")));

    ASSERT_FALSE(CreateFolder(Win("made")));
    // Creating a folder that already exists counts as success.
    ASSERT_FALSE(CreateFolder(Win("made"))) << "an existing folder is success";
    uint64_t nFree = 0;
    ASSERT_FALSE(GetVolumeFreeBytes(Win("made"), nFree));
    EXPECT_GT(nFree, 0u);
}

TEST_F(FileOpsTest, PrivateTemporaryFilesAreUniqueAndOwnerOnly) {
    const std::wstring strFolder = ToWindowsPath(m_strRoot) + L"\\";
    CFile a, b;
    std::wstring strA, strB;
    // Two calls with the same folder, prefix and suffix must give different names.
    ASSERT_FALSE(CreatePrivateTempFile(strFolder, L"work-", L".ini", a, strA));
    ASSERT_FALSE(CreatePrivateTempFile(strFolder, L"work-", L".ini", b, strB));
    EXPECT_NE(strA, strB);
    // The name starts with the folder and prefix and ends with ".ini".
    EXPECT_EQ(strA.rfind(strFolder + L"work-", 0), 0u);
    EXPECT_EQ(strA.substr(strA.size() - 4), L".ini");
    ASSERT_FALSE(a.WriteAt(0, "[free]\n", 7));
    ASSERT_FALSE(a.Close());
    std::string strHost = *ToHostPath(strA);
    EXPECT_EQ(ReadFile(strHost), "[free]\n");
    // The file is readable and writable by its owner only, mode 0600.
    EXPECT_EQ(AccessOf(strHost), "0600");
}

TEST_F(FileOpsTest, PrivateFoldersAreUniqueOwnerOnlyAndRemovedWhole) {
    const std::wstring strParent = ToWindowsPath(m_strRoot);
    const std::wstring strA = CreatePrivateFolder(strParent, L"run-");
    // A parent given with a trailing backslash must work the same as one without.
    const std::wstring strB = CreatePrivateFolder(strParent + L"\\", L"run-");
    ASSERT_FALSE(strA.empty());
    ASSERT_FALSE(strB.empty());
    EXPECT_NE(strA, strB);
    EXPECT_EQ(strA.rfind(strParent + L"\\run-", 0), 0u);
    // The folder is open to its owner only, mode 0700.
    EXPECT_EQ(AccessOf(*ToHostPath(strA)), "0700");

    // A nested file shows that RemovePrivateFolder removes the folder with everything in it and
    // leaves the other folder alone.
    WriteFile(*ToHostPath(strA + L"\\inner\\deep.bin"), "x");
    EXPECT_TRUE(RemovePrivateFolder(strA));
    EXPECT_FALSE(PathExists(strA));
    EXPECT_TRUE(PathExists(strB));
    // A parent folder that does not exist gives an empty path.
    EXPECT_TRUE(CreatePrivateFolder(strParent + L"\\absent", L"run-").empty());
}
