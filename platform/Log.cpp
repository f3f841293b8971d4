// The parts of Log.h that both targets share.
#include "platform/Log.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/KnownFolders.h"

namespace platform {

// GetTempFolder ends in a backslash, so the file name is appended directly; an empty temporary
// folder leaves only the bare name.
std::wstring GetLogPath() { return GetTempFolder() + L"reelwright-setup.log"; }

void LogF(const char* szArea, const char* szFormat, ...) {
    va_list args;
    va_start(args, szFormat);
    va_list copy;
    va_copy(copy, args);
    // The first pass only measures; it uses a copy because a va_list consumed by one vsnprintf
    // cannot be reused for the second.
    int nLength = std::vsnprintf(nullptr, 0, szFormat, copy);
    va_end(copy);
    // A negative length from a bad format leaves a one-byte buffer and an empty text, so the line
    // is still logged with its area.
    std::vector<char> buffer(nLength > 0 ? static_cast<size_t>(nLength) + 1 : 1, '\0');
    if (nLength > 0) std::vsnprintf(buffer.data(), buffer.size(), szFormat, args);
    va_end(args);
    WriteLog(szArea,
             std::string_view(buffer.data(), nLength > 0 ? static_cast<size_t>(nLength) : 0));
}

}  // namespace platform
