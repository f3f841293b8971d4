#include "toolkit/ResourceCache.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <unordered_map>

#include "platform/KnownFolders.h"
#include "platform/Path.h"
#include "platform/Utf8.h"
#include "toolkit/DisplayScale.h"

namespace DuiLib {

namespace {

HINSTANCE g_hInstance = nullptr;
CDuiString g_sResourcePath;  // UI thread only

// The cache owns its images, so that they go with it when the process ends.
struct TCachedImage {
    TImageInfo info;  // info.pImage is the image below
    std::unique_ptr<IRenderImage> pOwned;
    bool bMissing = false;
};
std::unordered_map<std::string, TCachedImage> g_mapImages;  // UI thread only

// The scales that skins draw pictures for, beside the 1x picture.
struct TArtStep {
    double dScale;
    const wchar_t* pszSuffix;
};
constexpr TArtStep kArtSteps[] = {{1.25, L"@1.25x"}, {1.5, L"@1.5x"}, {2.0, L"@2x"}};

TCachedImage LoadPng(const std::string& strPath, bool bQuiet = false) {
    TCachedImage cached;
    std::unique_ptr<IRenderImage> pImage = LoadPngImage(strPath, 1.0);
    if (!pImage) {
        cached.bMissing = true;
        if (!bQuiet) std::fprintf(stderr, "toolkit: cannot load image %s\n", strPath.c_str());
        return cached;
    }
    cached.info.pImage = pImage.get();
    cached.info.nX = pImage->Width();
    cached.info.nY = pImage->Height();
    cached.pOwned = std::move(pImage);
    return cached;
}

// A picture drawn for a scale step: its layout size is its pixel size over the
// step, rounded (a 650 px wide picture is 813 px wide at 1.25x); drawing maps that
// layout size exactly onto its pixels. Missing: no image.
TCachedImage LoadScaled(const std::string& strPath, double dScale) {
    TCachedImage cached;
    if (strPath.empty()) return cached;
    cached = LoadPng(strPath, true);
    if (!cached.info.pImage) return TCachedImage{};
    const TArtStep* pStep = &kArtSteps[std::size(kArtSteps) - 1];
    for (const TArtStep& step : kArtSteps) {
        if (dScale <= step.dScale) {
            pStep = &step;
            break;
        }
    }
    int nPixelsX = cached.info.nX;
    int nPixelsY = cached.info.nY;
    cached.info.nX = std::max(1, static_cast<int>(std::lround(nPixelsX / pStep->dScale)));
    cached.info.nY = std::max(1, static_cast<int>(std::lround(nPixelsY / pStep->dScale)));
    return cached;
}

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

std::wstring CResourceCache::ScaledImageName(const std::wstring& strName, double dScale) {
    if (dScale <= 1.0) return std::wstring();
    const wchar_t* pszSuffix = L"@2x";
    for (const TArtStep& step : kArtSteps) {
        if (dScale <= step.dScale) {
            pszSuffix = step.pszSuffix;
            break;
        }
    }
    size_t nDot = strName.find_last_of(L'.');
    size_t nSlash = strName.find_last_of(L"\\/");
    if (nDot == std::wstring::npos || (nSlash != std::wstring::npos && nDot < nSlash))
        nDot = strName.size();
    return strName.substr(0, nDot) + pszSuffix + strName.substr(nDot);
}

const TImageInfo* CResourceCache::GetImage(LPCTSTR pstrName, double dScale) {
    std::string strPath = ResolveResourcePath(pstrName);
    if (strPath.empty()) return nullptr;
    if (dScale <= 0) dScale = GetDisplayScale();
    std::wstring strScaled = ScaledImageName(pstrName, dScale);
    std::string strKey =
        strPath + (strScaled.empty() ? std::string() : "@" + platform::ToUtf8(strScaled));
    auto it = g_mapImages.find(strKey);
    if (it == g_mapImages.end()) {
        TCachedImage cached;
        if (!strScaled.empty()) cached = LoadScaled(ResolveResourcePath(strScaled.c_str()), dScale);
        if (!cached.info.pImage) cached = LoadPng(strPath);
        it = g_mapImages.emplace(strKey, std::move(cached)).first;
    }
    return it->second.bMissing ? nullptr : &it->second.info;
}

void CResourceCache::ClearImageCache() { g_mapImages.clear(); }

}  // namespace DuiLib
