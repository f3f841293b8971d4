// The parts of FileOps.h that both targets share.
#include "platform/FileOps.h"

#include <cerrno>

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

CFileError ReadSmallFile(const std::wstring& strPath, uint64_t nMaxSize, std::string& bytes) {
    bytes.clear();
    CFile file;
    if (CFileError error = file.OpenForRead(strPath)) return error;
    _tagFileInfo info;
    if (CFileError error = file.Stat(info)) return error;
    if (info.bIsFolder) return CFileError("read", strPath, EISDIR);
    if (info.nSize > nMaxSize) return CFileError("read", strPath, EFBIG);
    std::string buffer(static_cast<size_t>(info.nSize), '\0');
    // A file that shrinks meanwhile gives what is left of it, one that grows
    // the bytes it had when it was looked at.
    size_t nDone = 0;
    while (nDone < buffer.size()) {
        size_t nRead = 0;
        if (CFileError error =
                file.ReadAt(nDone, buffer.data() + nDone, buffer.size() - nDone, nRead))
            return error;
        if (nRead == 0) break;
        nDone += nRead;
    }
    buffer.resize(nDone);
    bytes = std::move(buffer);
    return {};
}

}  // namespace platform
