// CRenderEngine: the drawing operations of the controls over a device context:
// colours, borders and rounded shapes, images with their attribute text, text in a
// font of the paint manager, and rendering a control into a bitmap.
// Colours are 0xAARRGGBB. UI thread only.
#pragma once

#include <string>

#include "toolkit/WinDef.h"

namespace DuiLib {

class CControlUI;
class CPaintManagerUI;

class CRenderEngine {
public:
    static void DrawColor(HDC hDC, const RECT& rc, ARGBCOLOR color);
    static void DrawGradient(HDC hDC, const RECT& rc, ARGBCOLOR dwFirst, ARGBCOLOR dwSecond,
                             bool bVertical);
    static void DrawRect(HDC hDC, const RECT& rc, int nSize, ARGBCOLOR dwPenColor);
    static void DrawRoundRect(HDC hDC, const RECT& rc, int nSize, int width, int height,
                              ARGBCOLOR dwPenColor);
    static void FillRoundRect(HDC hDC, const RECT& rc, int width, int height, ARGBCOLOR dwColor);
    static void DrawLine(HDC hDC, const RECT& rc, int nSize, ARGBCOLOR dwPenColor);
    // Draws an image attribute text: a bare name, or key='value' pairs among file,
    // source (l,t,r,b part of the image), dest (l,t,r,b inside rcItem), corner
    // (l,t,r,b kept unscaled), fade (0-255), hole (true: skip the middle), xtiled,
    // ytiled. False when the image cannot be loaded.
    static bool DrawImageString(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem,
                                const RECT& rcPaint, LPCTSTR pStrImage,
                                LPCTSTR pStrModify = nullptr);
    static void DrawText(HDC hDC, CPaintManagerUI* pManager, const RECT& rc, LPCTSTR pstrText,
                         ARGBCOLOR dwTextColor, int iFont, UINT uStyle);
    // Renders the control over rc into a new 32-bit top-down bitmap of rc's size in
    // screen pixels (times the display scale); the caller frees it with
    // DeleteObject. Null when the size is empty.
    static HBITMAP GenerateBitmap(CPaintManagerUI* pManager, CControlUI* pControl, RECT rc);
    static HBITMAP GenerateBitmap(CPaintManagerUI* pManager, RECT rc);
};

}  // namespace DuiLib
