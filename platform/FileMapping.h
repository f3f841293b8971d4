#pragma once
// Named file mappings backed by memory, with the Windows lifetime: the name
// exists while at least one process holds the mapping open, also when a
// holder is killed. The view is the whole mapping, read-write, zero-filled
// when created. On Windows the view is the system's section itself (no
// header of ours), so a peer built by anyone else shares it.
//
// Windows: the system's section (CreateFileMappingW on the paging file) in
// the session's namespace. Linux: a segment of NamedSegment.h.
//
// One CFileMapping is one handle plus its view: move-only; one thread at a
// time. Failures are return values.

#include <cstddef>
#include <string>

#ifdef _WIN32
#include "platform/WinHandle.h"
#else
#include "platform/NamedSegment.h"
#endif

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
    void Close();

    bool IsOpen() const;
    void* GetView() const;
    // The size its creator gave it; on Windows an opener sees it rounded up
    // to whole pages, all of them usable, since the system keeps no other.
    size_t GetSize() const;

private:
#ifdef _WIN32
    // Unmaps the view when the handle goes (the handle closes itself).
    struct _tagView {
        _tagView() = default;
        _tagView(_tagView&& other) noexcept;
        _tagView& operator=(_tagView&& other) noexcept;
        ~_tagView();
        void* m_pData = nullptr;
    };
    CWinHandle m_hMapping;
    _tagView m_view;
    size_t m_nSize = 0;
#else
    CNamedSegment m_segment;
#endif
};

}  // namespace platform
