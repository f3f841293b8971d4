#include "toolkit/ResourceCache.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unordered_map>

#include "platform/KnownFolders.h"
#include "platform/Path.h"
#include "platform/Utf8.h"

namespace DuiLib {

namespace {

HINSTANCE g_hInstance = nullptr;
CDuiString g_sResourcePath;  // UI thread only

struct TSurfaceRelease {
    void operator()(cairo_surface_t* pSurface) const { cairo_surface_destroy(pSurface); }
};
// The cache owns its surfaces, so that they go with it when the process ends.
struct TCachedImage {
    TImageInfo info;  // info.pSurface is the surface below
    std::unique_ptr<cairo_surface_t, TSurfaceRelease> pOwned;
    bool bMissing = false;
};
std::unordered_map<std::string, TCachedImage> g_mapImages;  // UI thread only

bool IsWindowsAbsolute(const std::wstring& s) { return s.size() >= 2 && s[1] == L':'; }

// Windows paths (with a drive letter, or the "\\?\" long form) go through the
// platform's drive table; host paths ("/opt/...") and relative names are taken as
// they are, which the drive table does not do.
std::string HostPathOf(const std::wstring& strPath) {
    if (IsWindowsAbsolute(strPath) || (strPath.size() > 1 && strPath[0] == L'\\'))
        return platform::ToHostPath(strPath).value_or(std::string());
    return platform::ToUtf8(strPath);
}

}  // namespace

void CResourceCache::SetInstance(HINSTANCE hInst) { g_hInstance = hInst; }

HINSTANCE CResourceCache::GetInstance() { return g_hInstance; }

CDuiString CResourceCache::GetInstancePath() {
    std::wstring strExe = platform::GetExecutablePath();
    size_t nPos = strExe.find_last_of(L"\\/");
    if (nPos == std::wstring::npos) return CDuiString();
    return CDuiString(strExe.substr(0, nPos + 1));
}

void CResourceCache::SetResourcePath(LPCTSTR pStrPath) {
    g_sResourcePath = pStrPath;
    if (!g_sResourcePath.IsEmpty()) {
        wchar_t ch = g_sResourcePath[g_sResourcePath.GetLength() - 1];
        if (ch != L'\\' && ch != L'/') g_sResourcePath += g_sResourcePath[0] == L'/' ? L'/' : L'\\';
    }
}

const CDuiString& CResourceCache::GetResourcePath() { return g_sResourcePath; }

std::string CResourceCache::ResolveResourcePath(LPCTSTR pstrName) {
    std::wstring strName = pstrName ? pstrName : L"";
    if (strName.empty()) return std::string();
    if (strName[0] == L'/' || IsWindowsAbsolute(strName)) return HostPathOf(strName);
    std::wstring strBase = g_sResourcePath.Str();
    if (!strBase.empty() && strBase[0] == L'/') {
        std::replace(strName.begin(), strName.end(), L'\\', L'/');
        return HostPathOf(strBase + strName);
    }
    if (strBase.empty()) return HostPathOf(strName);
    return HostPathOf(strBase + strName);
}

const TImageInfo* CResourceCache::GetImage(LPCTSTR pstrName) {
    std::string strPath = ResolveResourcePath(pstrName);
    if (strPath.empty()) return nullptr;
    auto it = g_mapImages.find(strPath);
    if (it == g_mapImages.end()) {
        TCachedImage cached;
        cairo_surface_t* pSurface = cairo_image_surface_create_from_png(strPath.c_str());
        if (cairo_surface_status(pSurface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(pSurface);
            cached.bMissing = true;
            std::fprintf(stderr, "toolkit: cannot load image %s\n", strPath.c_str());
        } else {
            cached.pOwned.reset(pSurface);
            cached.info.pSurface = pSurface;
            cached.info.nX = cairo_image_surface_get_width(pSurface);
            cached.info.nY = cairo_image_surface_get_height(pSurface);
        }
        it = g_mapImages.emplace(strPath, std::move(cached)).first;
    }
    return it->second.bMissing ? nullptr : &it->second.info;
}

void CResourceCache::ClearImageCache() { g_mapImages.clear(); }

}  // namespace DuiLib
