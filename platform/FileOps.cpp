// The parts of FileOps.h that both targets share.
#include "platform/FileOps.h"

#include "platform/Utf8.h"

namespace platform {

CFileError::CFileError(const char* szOperation, std::wstring strPath, int nCode,
                       uint32_t nSystemCode)
    : m_szOperation(szOperation ? szOperation : ""),
      m_strPath(std::move(strPath)),
      m_nCode(nCode),
      m_nSystemCode(nSystemCode) {}

std::string CFileError::Describe() const {
    if (m_nCode == 0) return {};
    return std::string(m_szOperation) + " " + ToUtf8(m_strPath) + ": " + GetReason();
}

}  // namespace platform
