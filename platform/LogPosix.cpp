// The program log of Log.h on a posix host.
#include "platform/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <optional>

#include "platform/Path.h"

namespace platform {
namespace {

// Serialises the lines of this process and the rotation.
std::mutex g_mtxLog;

std::string TimeStamp() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct tm local {};
    ::localtime_r(&now.tv_sec, &local);
    char buffer[64];
    size_t n = std::strftime(buffer, sizeof(buffer), "%Y-%m-%d %H:%M:%S", &local);
    // Milliseconds are the nanoseconds divided by 1000000; for example, 512345678 ns gives ".512".
    std::snprintf(buffer + n, sizeof(buffer) - n, ".%03ld", now.tv_nsec / 1000000);
    return buffer;
}

void WriteFd(int nFd, const std::string& strLine) {
    const char* p = strLine.data();
    size_t nLeft = strLine.size();
    while (nLeft > 0) {
        ssize_t n = ::write(nFd, p, nLeft);
        // A write interrupted by a signal is retried, while a failure or a zero-byte write drops
        // the rest of the line instead of looping.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        // A partial write advances past the bytes taken, and the loop writes the rest.
        p += n;
        nLeft -= static_cast<size_t>(n);
    }
}

// Appends the line to the log file, rotating it first when it is full.
void AppendToFile(const std::string& strLine) {
    std::optional<std::string> host = ToHostPath(GetLogPath());
    if (!host) return;
    struct stat st {};
    // The check counts the file plus this line: with the 4194304-byte limit, a 4194200-byte file
    // and a 300-byte line make 4194500, so the file is renamed to ".1" first, replacing any older
    // one.
    if (::stat(host->c_str(), &st) == 0 &&
        static_cast<size_t>(st.st_size) + strLine.size() > LOG_ROTATE_BYTES)
        ::rename(host->c_str(), (*host + ".1").c_str());
    // O_APPEND places each write at the current end even when another process appends too; mode
    // 0600 keeps a new file to its owner.
    int nFd = ::open(host->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (nFd < 0) return;
    WriteFd(nFd, strLine);
    ::close(nFd);
}

}  // namespace

void WriteLog(std::string_view strArea, std::string_view strText) {
    std::string strLine = TimeStamp();
    strLine += " [";
    // The kernel's thread id is used, so threads of one process get distinct numbers.
    strLine += std::to_string(static_cast<long>(::syscall(SYS_gettid)));
    strLine += "] ";
    strLine += strArea;
    strLine += ": ";
    for (char c : strText) strLine.push_back(c == '\n' || c == '\r' ? ' ' : c);
    strLine += '\n';
    // The line is built before the lock, which covers only the output and the rotation, so stderr
    // and the file see lines in the same order.
    std::lock_guard<std::mutex> lock(g_mtxLog);
    WriteFd(STDERR_FILENO, strLine);
    AppendToFile(strLine);
}

}  // namespace platform
