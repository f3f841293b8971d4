#include "platform/FileMapping.h"

#include <utility>

#include "platform/NamedObjectsWin32.h"

// The system's headers come last: their macros take the names of the
// platform's constants (WAIT_OBJECT_0, REG_SZ, ...), declared above.
#include <windows.h>

namespace platform {
namespace {

// The size of a section opened by name: the system keeps it in whole pages,
// so an opener sees the creator's size rounded up to the page.
size_t ViewSize(void* pView) {
    MEMORY_BASIC_INFORMATION mbi{};
    if (VirtualQuery(pView, &mbi, sizeof(mbi)) == 0) return 0;
    return mbi.RegionSize;
}

}  // namespace

CFileMapping::_tagView::_tagView(_tagView&& other) noexcept
    : m_pData(std::exchange(other.m_pData, nullptr)) {}

CFileMapping::_tagView& CFileMapping::_tagView::operator=(_tagView&& other) noexcept {
    if (this != &other) {
        if (m_pData != nullptr) UnmapViewOfFile(m_pData);
        m_pData = std::exchange(other.m_pData, nullptr);
    }
    return *this;
}

CFileMapping::_tagView::~_tagView() {
    if (m_pData != nullptr) UnmapViewOfFile(m_pData);
}

bool CFileMapping::Create(const std::wstring& strName, size_t nSize, bool* pbExisted) {
    Close();
    if (!IsUsableObjectName(strName) || nSize == 0) return false;
    const uint64_t nSize64 = nSize;
    HANDLE h = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                  static_cast<DWORD>(nSize64 >> 32), static_cast<DWORD>(nSize64),
                                  strName.c_str());
    if (h == nullptr) return false;  // the name is another kind of object, or no memory
    const bool bExisted = GetLastError() == ERROR_ALREADY_EXISTS;
    CWinHandle hMapping(h);
    void* pView = MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (pView == nullptr) return false;
    m_view.m_pData = pView;
    m_hMapping = std::move(hMapping);
    m_nSize = bExisted ? ViewSize(pView) : nSize;
    if (pbExisted != nullptr) *pbExisted = bExisted;
    return true;
}

bool CFileMapping::Open(const std::wstring& strName) {
    Close();
    if (!IsUsableObjectName(strName)) return false;
    HANDLE h = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, strName.c_str());
    if (h == nullptr) return false;
    CWinHandle hMapping(h);
    void* pView = MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (pView == nullptr) return false;
    m_view.m_pData = pView;
    m_hMapping = std::move(hMapping);
    m_nSize = ViewSize(pView);
    return true;
}

void CFileMapping::Close() {
    m_view = _tagView();
    m_hMapping.Reset();
    m_nSize = 0;
}

bool CFileMapping::IsOpen() const { return m_view.m_pData != nullptr; }
void* CFileMapping::GetView() const { return m_view.m_pData; }
size_t CFileMapping::GetSize() const { return m_nSize; }

}  // namespace platform
