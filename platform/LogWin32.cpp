// The program log of Log.h on Windows. The file is opened for appending only
// for each line, so that every line is one atomic append at the end, also
// between processes.
#include "platform/Log.h"

#include <windows.h>

#include <cstdio>
#include <mutex>

namespace platform {
namespace {

// Serialises the lines of this process and the rotation.
std::mutex g_mtxLog;

std::string TimeStamp() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%04u-%02u-%02u %02u:%02u:%02u.%03u", now.wYear,
                  now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
    return buffer;
}

void WriteHandle(HANDLE h, const std::string& strLine) {
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
    DWORD nWritten = 0;
    WriteFile(h, strLine.data(), static_cast<DWORD>(strLine.size()), &nWritten, nullptr);
}

// Appends the line to the log file, rotating it first when it is full.
void AppendToFile(const std::string& strLine) {
    const std::wstring strPath = GetLogPath();
    if (strPath.empty()) return;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExW(strPath.c_str(), GetFileExInfoStandard, &data)) {
        const uint64_t nSize =
            (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        if (nSize + strLine.size() > LOG_ROTATE_BYTES)
            MoveFileExW(strPath.c_str(), (strPath + L".1").c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    HANDLE h = CreateFileW(strPath.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    WriteHandle(h, strLine);
    CloseHandle(h);
}

}  // namespace

void WriteLog(std::string_view strArea, std::string_view strText) {
    std::string strLine = TimeStamp();
    strLine += " [";
    strLine += std::to_string(GetCurrentThreadId());
    strLine += "] ";
    strLine += strArea;
    strLine += ": ";
    for (char c : strText) strLine.push_back(c == '\n' || c == '\r' ? ' ' : c);
    strLine += '\n';
    std::lock_guard<std::mutex> lock(g_mtxLog);
    WriteHandle(GetStdHandle(STD_ERROR_HANDLE), strLine);
    AppendToFile(strLine);
}

}  // namespace platform
