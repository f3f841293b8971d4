/*
 * Tests named shared memory, CFileMapping and CNamedSegment, both across processes and inside this
 * one. Helper processes started from RW_PLATFORM_HELPER either hold a name or probe it, and each
 * answers with one line of output. The tests then check three things: a name stays while any
 * holder lives, the backing file under /dev/shm is gone after the last holder ends, and a probe
 * clears a file left by a killed holder. The in-process cases cover the creator's size, name
 * rules, object kinds, the one-time init callback, data alignment and moves.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>

#include "platform/FileMapping.h"
#include "platform/NamedSegment.h"
#include "tests/platform/ChildProcess.h"
#include "tests/platform/MachineFixture.h"

using platform::CFileMapping;
using platform::CNamedSegment;

// The fixture comes from CMachineFixture, whose m_strRoot gives each test its own folder.
class FileMappingTest : public CMachineFixture {
protected:
    // Starts a helper that creates or opens the mapping and holds it.
    std::string Hold(CChildProcess& child, const std::string& strName) {
        // The helper asks for 12 bytes and answers "created" or "existed". It keeps holding the
        // name while the caller's CChildProcess lives, until its stdin is closed or it is killed.
        if (!child.Start({RW_PLATFORM_HELPER, "map-hold", strName, "12"})) return "not started";
        return child.ReadLine().value_or("no answer");
    }
    std::string Probe(const std::string& strName) {
        // The probe's child is local, so its destructor kills and reaps it on return.
        CChildProcess child;
        if (!child.Start({RW_PLATFORM_HELPER, "map-probe", strName})) return "not started";
        return child.ReadLine().value_or("no answer");
    }
    static bool SegmentFileExists(const std::wstring& strName) {
        // Looks for the backing file directly under /dev/shm, using the name SegmentNameOf
        // derives.
        return std::filesystem::exists("/dev/shm" + CNamedSegment::SegmentNameOf(strName));
    }
};

TEST_F(FileMappingTest, FirstHolderKeepsTheNameUntilItEnds) {
    CChildProcess first;
    ASSERT_EQ(Hold(first, "PullwayApp"), "created");
    {
        // Destroying the second holder at the end of this block kills it; the first holder still
        // keeps the name present.
        CChildProcess second;
        EXPECT_EQ(Hold(second, "PullwayApp"), "existed");
    }
    EXPECT_EQ(Probe("PullwayApp"), "present");
    // With its input closed the holder ends by itself, and it must exit with status 0.
    first.CloseStdin();
    const auto status = first.Wait();
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_EQ(Probe("PullwayApp"), "absent");
    EXPECT_FALSE(SegmentFileExists(L"PullwayApp"));  // the last holder removed it
    CChildProcess again;
    EXPECT_EQ(Hold(again, "PullwayApp"), "created");
}

TEST_F(FileMappingTest, NameOfAKilledHolderIsGone) {
    CChildProcess holder;
    ASSERT_EQ(Hold(holder, "PullwayApp"), "created");
    // SIGKILL gives the holder no chance to remove the file, so the file stays until the probe
    // below finds no live holder.
    holder.Kill();
    const auto status = holder.Wait();
    ASSERT_TRUE(status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL);
    EXPECT_TRUE(SegmentFileExists(L"PullwayApp"));  // left behind by the dead process
    EXPECT_EQ(Probe("PullwayApp"), "absent");
    EXPECT_FALSE(SegmentFileExists(L"PullwayApp"));  // the probe cleared the leftover
    CChildProcess next;
    EXPECT_EQ(Hold(next, "PullwayApp"), "created");
}

TEST_F(FileMappingTest, NameLivesWhileAnyHolderLives) {
    CChildProcess first;
    CChildProcess second;
    ASSERT_EQ(Hold(first, "Shared"), "created");
    ASSERT_EQ(Hold(second, "Shared"), "existed");
    // The first holder is killed while the second still holds the name; the name ends only after
    // both are gone.
    first.Kill();
    ASSERT_TRUE(first.Wait());
    EXPECT_EQ(Probe("Shared"), "present");
    second.Kill();
    ASSERT_TRUE(second.Wait());
    EXPECT_EQ(Probe("Shared"), "absent");
}

TEST_F(FileMappingTest, ViewsShareMemoryAndKeepTheCreatorsSize) {
    CFileMapping creator;
    bool bExisted = true;
    ASSERT_TRUE(creator.Create(L"TheSectionName", 12, &bExisted));
    EXPECT_FALSE(bExisted);
    EXPECT_EQ(creator.GetSize(), 12u);
    // The 12 bytes include the terminating zero, so the opener can compare the view as a C string.
    std::memcpy(creator.GetView(), "ShareMemory", 12);

    CFileMapping opener;
    ASSERT_TRUE(opener.Open(L"TheSectionName"));
    EXPECT_EQ(opener.GetSize(), 12u);
    EXPECT_STREQ(static_cast<const char*>(opener.GetView()), "ShareMemory");

    CFileMapping other;
    // Creating an existing name reports bExisted and keeps the first creator's size of 12, not
    // 4096.
    ASSERT_TRUE(other.Create(L"TheSectionName", 4096, &bExisted));
    EXPECT_TRUE(bExisted);
    EXPECT_EQ(other.GetSize(), 12u);

    creator.Close();
    opener.Close();
    // The temporary mapping is opened and closed at once, so it does not keep the name alive.
    EXPECT_TRUE(CFileMapping().Open(L"TheSectionName"));  // "other" still holds it
    other.Close();
    EXPECT_FALSE(CFileMapping().Open(L"TheSectionName"));
    EXPECT_FALSE(SegmentFileExists(L"TheSectionName"));
}

TEST_F(FileMappingTest, NamesAndKinds) {
    CFileMapping mapping;
    // An empty name, a size of zero, a 300-character name and opening a name that was never
    // created all fail.
    EXPECT_FALSE(mapping.Create(L"", 12));
    EXPECT_FALSE(mapping.Create(L"Zero", 0));
    EXPECT_FALSE(mapping.Create(std::wstring(300, L'x'), 12));
    EXPECT_FALSE(mapping.Open(L"Never created"));

    // Slashes and "Local\" are fine; "Local\X" is X.
    ASSERT_TRUE(mapping.Create(L"Local\\a/b%c", 16));
    CFileMapping same;
    bool bExisted = false;
    // The name without "Local\" reaches the segment created above.
    ASSERT_TRUE(same.Create(L"a/b%c", 16, &bExisted));
    EXPECT_TRUE(bExisted);

    // A name held by another kind of object cannot be opened as a mapping.
    CNamedSegment event;
    ASSERT_EQ(event.Open(L"TheEventName", platform::E_NAMED_EVENT, 8, true),
              platform::E_SEGMENT_CREATED);
    // The name already belongs to an event, so creating a mapping with it fails, and opening it as
    // a mutex reports the wrong kind.
    EXPECT_FALSE(CFileMapping().Create(L"TheEventName", 8));
    EXPECT_EQ(CNamedSegment().Open(L"TheEventName", platform::E_NAMED_MUTEX, 8, false),
              platform::E_SEGMENT_WRONG_KIND);
}

TEST_F(FileMappingTest, InitRunsOnlyForTheCreatorAndDataIsAligned) {
    int nInits = 0;
    // The callback counts its runs, marks the first byte and checks it was given the full 64
    // bytes.
    auto fnInit = [&](void* p, size_t n) {
        ++nInits;
        static_cast<unsigned char*>(p)[0] = 42;
        EXPECT_EQ(n, 64u);
    };
    CNamedSegment first;
    ASSERT_EQ(first.Open(L"Obj", platform::E_NAMED_MUTEX, 64, true, fnInit),
              platform::E_SEGMENT_CREATED);
    CNamedSegment second;
    ASSERT_EQ(second.Open(L"Obj", platform::E_NAMED_MUTEX, 64, true, fnInit),
              platform::E_SEGMENT_OPENED);
    EXPECT_EQ(nInits, 1);
    // The opener sees the byte that only the creator's init wrote.
    EXPECT_EQ(static_cast<unsigned char*>(second.GetData())[0], 42);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(second.GetData()) % 64, 0u);
    // Moving transfers the open segment and leaves the source closed.
    CNamedSegment moved(std::move(first));
    EXPECT_FALSE(first.IsOpen());
    EXPECT_TRUE(moved.IsOpen());
}

TEST_F(FileMappingTest, MachineFoldersDoNotShareNames) {
    const std::string strHere = CNamedSegment::SegmentNameOf(L"PullwayApp");
    // A different RW_MACHINE_DIR must give a different segment name for the same object name.
    setenv("RW_MACHINE_DIR", (m_strRoot + "/other").c_str(), 1);
    const std::string strThere = CNamedSegment::SegmentNameOf(L"PullwayApp");
    EXPECT_NE(strHere, strThere);
    EXPECT_TRUE(strHere.ends_with("-PullwayApp"));
    // A slash in the name is escaped, so "a/b" ends in "-a%2Fb".
    EXPECT_TRUE(CNamedSegment::SegmentNameOf(L"a/b").ends_with("-a%2Fb"));
}
