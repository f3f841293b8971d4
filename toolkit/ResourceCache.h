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

#include "toolkit/Canvas.h"
#include "toolkit/UIString.h"
#include "toolkit/WinDef.h"

namespace DuiLib {

// nX, nY: the image's size in whole layout pixels. The image may hold more pixels
// than that (a picture drawn for a higher display scale): a part of it in layout
// pixels is the same part of its pixels scaled by Width() / nX and Height() / nY,
// so drawing it in layout pixels shows it at its full resolution.
struct TImageInfo {
    const IRenderImage* pImage = nullptr;  // owned by the image cache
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
    // For a scale above 1 (by default the display's), the picture drawn for that
    // scale is taken when the folder has one beside the image ("Main@2x.png" for
    // "Main.png"; steps 1.25, 1.5 and 2, the next one up, else the largest);
    // otherwise the image itself, which then is scaled up as it is drawn.
    static const TImageInfo* GetImage(LPCTSTR pstrName, double dScale = 0);
    // The name of the picture drawn for a scale step, "" for 1x: "Main@2x.png".
    static std::wstring ScaledImageName(const std::wstring& strName, double dScale);
    static void ClearImageCache();
};

}  // namespace DuiLib
