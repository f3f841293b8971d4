// CResourceCache: what the toolkit keeps for the whole process rather than per
// window: the program instance, the resource folder that layouts and images are
// named relative to, and the images loaded from it (each PNG read once and kept,
// a missing one remembered as missing). CPaintManagerUI offers these under its own
// names (SetResourcePath, GetImage, ...).
//
// The resource folder: a host folder ("/opt/app/skin_anima/") or a Windows path
// ("Z:\opt\app\skin_anima\", "C:\...") that the platform's drive table maps.
// UI thread only.
#pragma once

#include <string>

#include "toolkit/UIString.h"
#include "toolkit/WinDef.h"

typedef struct _cairo_surface cairo_surface_t;

namespace DuiLib {

struct TImageInfo {
    cairo_surface_t* pSurface = nullptr;  // owned by the image cache
    int nX = 0;
    int nY = 0;
};

class CResourceCache {
public:
    static void SetInstance(HINSTANCE hInst);
    static HINSTANCE GetInstance();
    // The executable's folder as a Windows path ending in a backslash.
    static CDuiString GetInstancePath();
    static void SetResourcePath(LPCTSTR pStrPath);
    static const CDuiString& GetResourcePath();
    // The host path of a resource name (relative to the resource path unless
    // absolute); empty when a Windows path does not map.
    static std::string ResolveResourcePath(LPCTSTR pstrName);
    // An image of the resource folder, loaded on first use; null when missing.
    static const TImageInfo* GetImage(LPCTSTR pstrName);
    static void ClearImageCache();
};

}  // namespace DuiLib
