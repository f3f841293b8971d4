/*
 * Maps Windows error codes to errno values and fetches the system's message text for one as UTF-8.
 * ErrnoOfWinError groups related codes onto one errno and sends every other code to EIO.
 * WinErrorText lets FormatMessageW allocate the text, copies it into a wide string and frees the
 * buffer with LocalFree before trimming and converting it.
 */
#include "platform/WinError.h"

#include <windows.h>

#include <cerrno>

#include "platform/Utf8.h"

namespace platform {

int ErrnoOfWinError(uint32_t nError) {
    switch (nError) {
        case ERROR_SUCCESS:
            return 0;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_PATHNAME:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_DIRECTORY:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
            return EACCES;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_INVALID_HANDLE:
            return EBADF;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_DIR_NOT_EMPTY:
            return ENOTEMPTY;
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        default:
            return EIO;
    }
}

std::string WinErrorText(uint32_t nError) {
    wchar_t* pText = nullptr;
    // No insert arguments are passed, so IGNORE_INSERTS keeps placeholders in the text as written
    // instead of reading arguments.
    const DWORD nLength = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, nError, 0, reinterpret_cast<wchar_t*>(&pText), 0, nullptr);
    // When the call fails pText stays null, which gives an empty text and so the fallback below.
    std::wstring strText(pText ? pText : L"", pText ? nLength : 0);
    if (pText) LocalFree(pText);
    // A message ending ".\r\n" loses all three characters.
    while (!strText.empty() && (strText.back() == L'\n' || strText.back() == L'\r' ||
                                strText.back() == L' ' || strText.back() == L'.'))
        strText.pop_back();
    std::string strOut = ToUtf8(strText);
    // Also taken when ToUtf8 rejects the text; error 5 with no text gives "system error 5".
    if (strOut.empty()) strOut = "system error " + std::to_string(nError);
    return strOut;
}

}  // namespace platform
