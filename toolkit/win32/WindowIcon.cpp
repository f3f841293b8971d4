// The icons of the toolkit's windows on Win32: the program's icon resource at the
// system's small and large icon sizes, else pictures registered for the number.
#include <map>

#include "toolkit/win32/WindowRecord.h"
// GDI+'s headers want min and max in their namespace (NOMINMAX is set).
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

using namespace DuiLib;
using namespace DuiLib::win32;

namespace {

std::map<UINT, std::vector<std::wstring>> g_mapIconImages;  // UI thread only

HICON LoadResourceIcon(UINT nResId, int nMetricX, int nMetricY) {
    return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(nResId),
                                           IMAGE_ICON, ::GetSystemMetrics(nMetricX),
                                           ::GetSystemMetrics(nMetricY), LR_DEFAULTCOLOR));
}

bool StartGdiplus() {
    static bool s_bStarted = [] {
        ULONG_PTR nToken = 0;
        Gdiplus::GdiplusStartupInput input;
        return Gdiplus::GdiplusStartup(&nToken, &input, nullptr) == Gdiplus::Ok;
    }();
    return s_bStarted;
}

// The registered picture nearest in width to the size, as an icon; null without one.
HICON LoadPictureIcon(const std::vector<std::wstring>& vecNames, int nSize) {
    if (vecNames.empty() || !StartGdiplus()) return nullptr;
    Gdiplus::GpBitmap* pBest = nullptr;
    UINT nBestWidth = 0;
    for (const std::wstring& strName : vecNames) {
        Gdiplus::GpBitmap* pBitmap = nullptr;
        if (Gdiplus::DllExports::GdipCreateBitmapFromFile(strName.c_str(), &pBitmap) !=
                Gdiplus::Ok ||
            !pBitmap)
            continue;
        UINT nWidth = 0;
        Gdiplus::DllExports::GdipGetImageWidth(pBitmap, &nWidth);
        auto distance = [nSize](UINT n) { return std::abs(static_cast<int>(n) - nSize); };
        if (!pBest || distance(nWidth) < distance(nBestWidth)) {
            if (pBest) Gdiplus::DllExports::GdipDisposeImage(pBest);
            pBest = pBitmap;
            nBestWidth = nWidth;
        } else {
            Gdiplus::DllExports::GdipDisposeImage(pBitmap);
        }
    }
    HICON hIcon = nullptr;
    if (pBest) {
        Gdiplus::DllExports::GdipCreateHICONFromBitmap(pBest, &hIcon);
        Gdiplus::DllExports::GdipDisposeImage(pBest);
    }
    return hIcon;
}

}  // namespace

void RegisterIconResource(UINT nResId, const std::vector<std::wstring>& vecImageNames) {
    g_mapIconImages[nResId] = vecImageNames;
}

BOOL SetWindowIconResource(HWND hWnd, UINT nResId) {
    CToolkitWindow* pWindow = FindToolkitWindow(hWnd);
    if (!pWindow) return FALSE;
    pWindow->m_nIconRes = nResId;
    HICON hSmall = LoadResourceIcon(nResId, SM_CXSMICON, SM_CYSMICON);
    HICON hBig = LoadResourceIcon(nResId, SM_CXICON, SM_CYICON);
    if (!hSmall && !hBig) {
        auto it = g_mapIconImages.find(nResId);
        if (it != g_mapIconImages.end()) {
            hSmall = LoadPictureIcon(it->second, ::GetSystemMetrics(SM_CXSMICON));
            hBig = LoadPictureIcon(it->second, ::GetSystemMetrics(SM_CXICON));
        }
    }
    if (!hSmall && !hBig) return TRUE;
    ::SendMessageW(hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(hSmall ? hSmall : hBig));
    ::SendMessageW(hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(hBig ? hBig : hSmall));
    // The window keeps using the icons it was given: the old ones go only now.
    if (pWindow->m_hIconSmall) ::DestroyIcon(pWindow->m_hIconSmall);
    if (pWindow->m_hIconBig) ::DestroyIcon(pWindow->m_hIconBig);
    pWindow->m_hIconSmall = hSmall;
    pWindow->m_hIconBig = hBig;
    return TRUE;
}

UINT GetWindowIconResource(HWND hWnd) {
    CToolkitWindow* pWindow = FindToolkitWindow(hWnd);
    return pWindow ? pWindow->m_nIconRes : 0;
}
