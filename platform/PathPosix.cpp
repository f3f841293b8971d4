/*
 * Maps Windows paths to host paths and back through a drive table: Z: is the host root, and the
 * other letters are drive_ folders of the machine folder. ToHostPath strips the long-path prefix,
 * splits the rest on either separator, resolves . and .. lexically, and joins the parts under the
 * drive root. ToWindowsPath normalizes a host path and looks for the drive folder it lies in.
 */
#include "platform/Path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "platform/Machine.h"
#include "platform/Utf8.h"

namespace platform {
namespace {

bool IsLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
bool IsSep(wchar_t c) { return c == L'\\' || c == L'/'; }

std::string DriveRoot(wchar_t cLetter) {
    // OR with 0x20 makes an ASCII capital lower case. Z: maps to the host root, so its root is
    // empty and the slash before the first part starts the path.
    const char cLower = static_cast<char>(cLetter | 0x20);
    if (cLower == 'z') return {};
    if (cLower == 'c') EnsureMachineDir();
    return GetMachineDir() + "/drive_" + cLower;
}

}  // namespace

std::optional<std::string> ToHostPath(std::wstring_view strPath) {
    if (strPath.find(L'\0') != std::wstring_view::npos) return std::nullopt;
    // "\\?\C:\..." is the long-path form of "C:\...".
    if (strPath.size() >= 4 && IsSep(strPath[0]) && IsSep(strPath[1]) && strPath[2] == L'?' &&
        IsSep(strPath[3])) {
        strPath.remove_prefix(4);
    }
    if (strPath.size() < 2 || !IsLetter(strPath[0]) || strPath[1] != L':') return std::nullopt;
    const wchar_t cLetter = strPath[0];
    const std::wstring_view strRest = strPath.substr(2);

    std::vector<std::wstring_view> vecParts;
    size_t nStart = 0;
    // The bound includes the end, so a final empty part is seen too. Empty parts and "." are
    // dropped, and ".." at the drive root pops nothing.
    while (nStart <= strRest.size()) {
        size_t nEnd = nStart;
        while (nEnd < strRest.size() && !IsSep(strRest[nEnd])) ++nEnd;
        const std::wstring_view strPart = strRest.substr(nStart, nEnd - nStart);
        if (strPart == L"..") {
            if (!vecParts.empty()) vecParts.pop_back();
        } else if (!strPart.empty() && strPart != L".") {
            vecParts.push_back(strPart);
        }
        nStart = nEnd + 1;
    }

    std::string strHost = DriveRoot(cLetter);
    for (const auto& strPart : vecParts) {
        const std::string strUtf8 = ToUtf8(strPart);
        if (strUtf8.empty()) return std::nullopt;
        strHost += '/';
        strHost += strUtf8;
    }
    const bool bTrailing = !strRest.empty() && IsSep(strRest.back());
    if (strHost.empty() || (bTrailing && !vecParts.empty())) strHost += '/';
    return strHost;
}

std::wstring ToWindowsPath(std::string_view strHostPath) {
    if (strHostPath.empty() || !IsValidUtf8(strHostPath)) return {};
    std::filesystem::path path{std::string(strHostPath)};
    if (path.is_relative()) {
        std::error_code ec;
        path = std::filesystem::current_path(ec) / path;
        if (ec) return {};
    }
    std::string strNorm = path.lexically_normal().string();
    const bool bTrailing = strNorm.size() > 1 && strNorm.back() == '/';
    while (strNorm.size() > 1 && strNorm.back() == '/') strNorm.pop_back();

    std::wstring strDrive = L"Z:";
    std::string strRest = strNorm == "/" ? std::string() : strNorm;
    const std::string strDrivePrefix = GetMachineDir() + "/drive_";
    if (strNorm.starts_with(strDrivePrefix) && strNorm.size() > strDrivePrefix.size()) {
        const char cLetter = strNorm[strDrivePrefix.size()];
        const size_t nAfter = strDrivePrefix.size() + 1;
        // Only a to y count as drive folders, and the letter must end the component, so drive_cx
        // stays in the Z: form.
        if (cLetter >= 'a' && cLetter < 'z' &&
            (strNorm.size() == nAfter || strNorm[nAfter] == '/')) {
            strDrive = std::wstring(1, static_cast<wchar_t>(cLetter - 'a' + 'A')) + L":";
            strRest = strNorm.substr(nAfter);
        }
    }
    std::wstring strOut = strDrive + FromUtf8(strRest);
    for (auto& c : strOut) {
        if (c == L'/') c = L'\\';
    }
    // A bare drive gets its root separator, so the host root / becomes Z:\.
    if (strOut.size() == 2 || bTrailing) strOut += L'\\';
    return strOut;
}

std::wstring ToDisplayPath(std::wstring_view strWindowsPath) {
    if (std::optional<std::string> host = ToHostPath(strWindowsPath))
        return platform::FromUtf8(*host);
    return std::wstring(strWindowsPath);
}

}  // namespace platform
