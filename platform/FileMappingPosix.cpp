/*
 * Maps CFileMapping onto a CNamedSegment of kind E_NAMED_MAPPING: Create opens or creates (last
 * argument true), Open only attaches to an existing segment (size 0), and view, size and open
 * state come from the segment.
 */
#include "platform/FileMapping.h"

namespace platform {

bool CFileMapping::Create(const std::wstring& strName, size_t nSize, bool* pbExisted) {
    const E_SEGMENT_RESULT eResult = m_segment.Open(strName, E_NAMED_MAPPING, nSize, true);
    if (pbExisted) *pbExisted = eResult == E_SEGMENT_OPENED;
    return eResult == E_SEGMENT_CREATED || eResult == E_SEGMENT_OPENED;
}

void CFileMapping::Close() { m_segment.Close(); }
bool CFileMapping::IsOpen() const { return m_segment.IsOpen(); }
void* CFileMapping::GetView() const { return m_segment.GetData(); }
size_t CFileMapping::GetSize() const { return m_segment.GetSize(); }

bool CFileMapping::Open(const std::wstring& strName) {
    return m_segment.Open(strName, E_NAMED_MAPPING, 0, false) == E_SEGMENT_OPENED;
}

}  // namespace platform
