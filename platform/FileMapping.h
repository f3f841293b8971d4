#pragma once
// Named file mappings backed by memory, with the Windows lifetime: the name
// exists while at least one process holds the mapping open, also when a
// holder dies by SIGKILL (see NamedSegment.h for how). The view is the
// whole mapping, read-write, zero-filled when created.
//
// One CFileMapping is one handle plus its view: move-only; one thread at a
// time. Failures are return values.

#include <cstddef>
#include <string>

#include "platform/NamedSegment.h"

namespace platform {

class CFileMapping {
public:
    // As CreateFileMapping with a name: opens the live mapping of that name,
    // or creates one of nSize bytes. *pbExisted tells which happened (the
    // ERROR_ALREADY_EXISTS case). False when the name is held by another kind
    // of object or the system refuses.
    bool Create(const std::wstring& strName, size_t nSize, bool* pbExisted = nullptr);

    // As OpenFileMapping: only a mapping that a live process holds.
    bool Open(const std::wstring& strName);

    // Unmaps the view and releases the handle.
    void Close() { m_segment.Close(); }

    bool IsOpen() const { return m_segment.IsOpen(); }
    void* GetView() const { return m_segment.GetData(); }
    size_t GetSize() const { return m_segment.GetSize(); }

private:
    CNamedSegment m_segment;
};

}  // namespace platform
