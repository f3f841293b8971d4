// The icons of the toolkit's windows on Win32: the program's icon resource at the
// system's small and large icon sizes, else pictures registered for the number,
// found as the layouts' images are (relative to the resource path, as on Linux).
#include <cstdlib>
#include <cstring>
#include <map>

#include "toolkit/Gdi.h"
#include "toolkit/ResourceCache.h"
#include "toolkit/win32/WindowRecord.h"

using namespace DuiLib;
using namespace DuiLib::win32;

namespace {

std::map<UINT, std::vector<std::wstring>> g_mapIconImages;  // UI thread only

HICON LoadResourceIcon(UINT nResId, int nMetricX, int nMetricY) {
    return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(nResId),
                                           IMAGE_ICON, ::GetSystemMetrics(nMetricX),
                                           ::GetSystemMetrics(nMetricY), LR_DEFAULTCOLOR));
}

// An icon of the image's own pixels (straight alpha, as icons take them).
HICON IconOfImage(const IRenderImage& image) {
    const int w = image.Width();
    const int h = image.Height();
    void* pBits = nullptr;
    HBITMAP hColour = CreateBitmap32(w, h, &pBits);
    if (!hColour) return nullptr;
    {
        std::unique_ptr<ICanvas> pCanvas =
            CreatePixelCanvas(static_cast<uint8_t*>(pBits), w, h, w * 4, 1.0);
        if (pCanvas) {
            const TRectF rcAll{0, 0, static_cast<double>(w), static_cast<double>(h)};
            pCanvas->DrawImage(image, rcAll, rcAll, 1.0);
            pCanvas->Flush();
        }
    }
    UnpremultiplyPixels(static_cast<uint8_t*>(pBits), static_cast<size_t>(w) * h);
    HBITMAP hMask = ::CreateBitmap(w, h, 1, 1, nullptr);
    HICON hIcon = nullptr;
    if (hMask) {
        ICONINFO info{};
        info.fIcon = TRUE;
        info.hbmMask = hMask;
        info.hbmColor = hColour;
        hIcon = ::CreateIconIndirect(&info);
        ::DeleteObject(hMask);
    }
    ::DeleteObject(hColour);
    return hIcon;
}

// The registered picture nearest in width to the size, as an icon; null without one.
HICON LoadPictureIcon(const std::vector<std::wstring>& vecNames, int nSize) {
    const IRenderImage* pBest = nullptr;
    for (const std::wstring& strName : vecNames) {
        // The icon's sizes are pixels of the desktop, whatever the display scale.
        const TImageInfo* pInfo = CResourceCache::GetImage(strName.c_str(), 1.0);
        if (!pInfo || !pInfo->pImage) continue;
        const auto Distance = [nSize](int n) { return std::abs(n - nSize); };
        if (!pBest || Distance(pInfo->pImage->Width()) < Distance(pBest->Width()))
            pBest = pInfo->pImage;
    }
    return pBest ? IconOfImage(*pBest) : nullptr;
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
