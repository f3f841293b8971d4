#pragma once
// CNamedSegment: the building block of every named object of the emulated
// machine (file mappings; later events and mutexes). A named object is one
// POSIX shared-memory segment with Windows lifetime:
//
//  - Name: "/rw-<uid>-<machine>-<name>", where <machine> is a short hash of
//    the machine folder (so tests with their own machine folder never meet)
//    and <name> is the object's name with "/", "%" and unprintable bytes
//    escaped as %XX. The prefix "Local\" is dropped, as on Windows. Mode 0600.
//  - Holders: every process that has the object open holds a shared flock on
//    its own descriptor of the segment. The kernel drops that lock when the
//    process ends, by SIGKILL too. A segment whose lock nobody holds is a
//    leftover of dead processes and reads as absent: the next Open removes
//    it. The last holder to Close removes the segment itself.
//  - Kinds: a small header at the start of the segment records the kind of
//    object (mapping, event, mutex) and the size asked for; opening a name
//    that lives as another kind fails with E_SEGMENT_WRONG_KIND, as Windows
//    fails a name held by another type of object. GetData() points after
//    the header, 64-byte aligned (room for futex words and robust mutexes).
//  - Races: create, open and the last close of any object run under one
//    exclusive flock on "<machine folder>/objects.lock", so that the
//    liveness test and the removal of a leftover are never raced by a
//    process that is opening the same name. The init callback of Open runs
//    under that lock, before any other process can see the segment: the
//    place to set up a process-shared robust mutex or a futex word.
//
// To build an event or a mutex: Open(name, E_NAMED_EVENT, sizeof(state),
// bCreate, init); keep the CNamedSegment as the handle; place the state at
// GetData(). The holder lock needs nothing more from the object.
//
// A CNamedSegment is one handle of one process: move-only, not for use from
// several threads at once. The descriptor is close-on-exec. Failures are
// return values; nothing throws.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

enum E_NAMED_KIND : uint32_t { E_NAMED_MAPPING = 1, E_NAMED_EVENT = 2, E_NAMED_MUTEX = 3 };

enum E_SEGMENT_RESULT {
    E_SEGMENT_CREATED,     // no live object had the name; this handle made it
    E_SEGMENT_OPENED,      // a live object of the same kind was opened
    E_SEGMENT_NOT_FOUND,   // no live object and creation was not asked
    E_SEGMENT_WRONG_KIND,  // the name lives as another kind of object
    E_SEGMENT_FAILED       // bad name or a system call failed
};

class CNamedSegment {
public:
    CNamedSegment() = default;
    ~CNamedSegment();
    CNamedSegment(CNamedSegment&& other) noexcept;
    CNamedSegment& operator=(CNamedSegment&& other) noexcept;
    CNamedSegment(const CNamedSegment&) = delete;
    CNamedSegment& operator=(const CNamedSegment&) = delete;

    // Opens the live object of that name, or (bCreate) creates it with nSize
    // zero bytes and runs fnInit on them first. An opened object keeps the
    // size its creator gave it. Closes what this handle held before.
    E_SEGMENT_RESULT Open(const std::wstring& strName, E_NAMED_KIND eKind, size_t nSize,
                          bool bCreate,
                          const std::function<void(void* pData, size_t nSize)>& fnInit = {});

    // Releases the handle; the last holder removes the name.
    void Close();

    bool IsOpen() const { return m_pBase != nullptr; }
    void* GetData() const;
    size_t GetSize() const { return m_nSize; }

    // The shared-memory name for an object name in the current machine
    // folder; empty when the name cannot be used (empty, too long, invalid).
    static std::string SegmentNameOf(const std::wstring& strName);

private:
    void* m_pBase = nullptr;  // start of the mapped segment (header first)
    size_t m_nMapped = 0;     // bytes mapped
    size_t m_nSize = 0;       // usable bytes after the header
    int m_nFd = -1;           // holds the shared holder lock
    std::string m_strShmName;
};

}  // namespace platform
