// The whole toolkit on Win32, under Wine: memory contexts that draw through a
// canvas, the canvas blend, regions, the measuring context, the clipboard, and layout
// windows driven by the test seam's input. Needs no X display: Wine's null driver
// serves where there is none.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Win32Dpi.h"
#include "toolkit/Canvas.h"
#include "toolkit/Clipboard.h"
#include "toolkit/DialogBuilder.h"
#include "toolkit/DisplayScale.h"
#include "toolkit/Edit.h"
#include "toolkit/Gdi.h"
#include "toolkit/PaintManager.h"
#include "toolkit/ResourceCache.h"
#include "toolkit/UITest.h"
#include "toolkit/Window.h"
#include "toolkit/WindowChrome.h"

using namespace DuiLib;

namespace {

// One pixel of premultiplied BGRA memory as 0xAARRGGBB.
uint32_t PixelAt(const void* pBits, int nStride, int x, int y) {
    uint32_t n = 0;
    std::memcpy(&n, static_cast<const uint8_t*>(pBits) + static_cast<size_t>(y) * nStride + x * 4,
                4);
    return n;
}

// Whether two 0xAARRGGBB pixels agree within nTolerance on every channel.
bool Near(uint32_t a, uint32_t b, int nTolerance = 2) {
    for (int nShift = 0; nShift < 32; nShift += 8) {
        int d = static_cast<int>((a >> nShift) & 0xFF) - static_cast<int>((b >> nShift) & 0xFF);
        if (std::abs(d) > nTolerance) return false;
    }
    return true;
}

std::string Hex(uint32_t n) {
    char sz[16];
    std::snprintf(sz, sizeof(sz), "%08X", n);
    return sz;
}

// True when the windows are on an X display (Xvfb), not on Wine's null driver.
bool HasRealDisplay() { return std::getenv("DISPLAY") && *std::getenv("DISPLAY"); }

// A window that builds a layout from XML text and records notifications.
class CLayoutWnd : public CWindowWnd, public INotifyUI {
public:
    explicit CLayoutWnd(std::wstring strXml) : m_strXml(std::move(strXml)) {}
    CPaintManagerUI m_pm;
    std::vector<std::wstring> m_vecNotify;  // "type:sender"
    // Runs first for every message; returning true takes it with the result given.
    std::function<bool(UINT, WPARAM, LPARAM, LRESULT&)> m_fnOnMessage;

    void Notify(TNotifyUI& msg) override {
        m_vecNotify.push_back(msg.sType.Str() + L":" +
                              (msg.pSender ? msg.pSender->GetName().Str() : std::wstring()));
    }
    bool Saw(const std::wstring& strEntry) const {
        for (const auto& s : m_vecNotify)
            if (s == strEntry) return true;
        return false;
    }
    POINT CentreOf(const wchar_t* pszName) {
        m_pm.UpdateLayout();
        CControlUI* p = m_pm.FindControl(pszName);
        if (!p) return POINT{-1, -1};
        const RECT& rc = p->GetPos();
        return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    }

protected:
    LPCTSTR GetWindowClassName() const override { return L"Win32LayoutWnd"; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        if (m_fnOnMessage) {
            LRESULT lRes = 0;
            if (m_fnOnMessage(uMsg, wParam, lParam, lRes)) return lRes;
        }
        if (uMsg == WM_SIZE) WindowChrome::Size(m_pm);
        if (uMsg == WM_CREATE) {
            m_pm.Init(m_hWnd);
            CDialogBuilder builder;
            CControlUI* pRoot = builder.Create(m_strXml.c_str(), nullptr, nullptr, &m_pm);
            if (pRoot) m_pm.AttachDialog(pRoot);
            m_pm.AddNotifier(this);
            return 0;
        }
        LRESULT lRes = 0;
        if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
        return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    }

private:
    std::wstring m_strXml;
};

// A bitmap of one premultiplied colour, selected into a new memory context.
struct TMemoryBitmap {
    HDC hDC = nullptr;
    HBITMAP hBitmap = nullptr;
    HGDIOBJ hOld = nullptr;
    void* pBits = nullptr;
    TMemoryBitmap(int w, int h, uint32_t nColour) {
        hBitmap = CreateBitmap32(w, h, &pBits);
        hDC = ::CreateCompatibleDC(nullptr);
        hOld = ::SelectObject(hDC, hBitmap);
        for (int i = 0; i < w * h; ++i)
            std::memcpy(static_cast<uint8_t*>(pBits) + i * 4, &nColour, 4);
    }
    ~TMemoryBitmap() {
        ::SelectObject(hDC, hOld);
        ::DeleteDC(hDC);
        ::DeleteObject(hBitmap);
    }
};

}  // namespace

TEST(Win32Toolkit, Bitmap32IsATopDownSectionClearedToTransparent) {
    void* pBits = nullptr;
    HBITMAP hBitmap = CreateBitmap32(7, 3, &pBits);
    ASSERT_NE(hBitmap, nullptr);
    ASSERT_NE(pBits, nullptr);
    DIBSECTION ds{};
    ASSERT_EQ(::GetObjectW(hBitmap, sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
    EXPECT_EQ(ds.dsBm.bmWidth, 7);
    EXPECT_EQ(ds.dsBm.bmHeight, 3);
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 32);
    for (int i = 0; i < 7 * 3; ++i) EXPECT_EQ(PixelAt(pBits, 28, i % 7, i / 7), 0u);
    // Top-down, as the canvas lays out its rows: the system's pixel (0, 0) is the
    // memory's first.
    HDC hDC = ::CreateCompatibleDC(nullptr);
    HGDIOBJ hOld = ::SelectObject(hDC, hBitmap);
    ::SetPixelV(hDC, 0, 0, RGB(0x11, 0x22, 0x33));
    ::GdiFlush();
    EXPECT_EQ(PixelAt(pBits, 28, 0, 0) & 0xFFFFFF, 0x112233u);
    ::SelectObject(hDC, hOld);
    ::DeleteDC(hDC);
    ::DeleteObject(hBitmap);
    for (auto [w, h] : {std::pair{0, 5}, std::pair{5, -1}, std::pair{16385, 1}})
        EXPECT_EQ(CreateBitmap32(w, h, nullptr), nullptr) << w << " x " << h;
}

// A memory context draws through a canvas over the bitmap selected into it, follows
// a change of bitmap, and has none without one or once it is gone.
TEST(Win32Toolkit, MemoryContextDrawsIntoItsSelectedBitmap) {
    void* pFirst = nullptr;
    void* pSecond = nullptr;
    HBITMAP hFirst = CreateBitmap32(20, 10, &pFirst);
    HBITMAP hSecond = CreateBitmap32(6, 6, &pSecond);
    HDC hDC = ::CreateCompatibleDC(nullptr);
    ASSERT_NE(hDC, nullptr);
    EXPECT_EQ(GetDCCanvas(hDC), nullptr) << "the context's own 1-bit bitmap has no canvas";
    HGDIOBJ hOld = ::SelectObject(hDC, hFirst);
    ICanvas* pCanvas = GetDCCanvas(hDC);
    ASSERT_NE(pCanvas, nullptr);
    EXPECT_EQ(GetDCCanvas(hDC), pCanvas) << "one canvas while the bitmap stays";
    pCanvas->FillRect(TRectF{2, 2, 8, 6}, 0xFFCC3300);
    pCanvas->Flush();
    EXPECT_EQ(PixelAt(pFirst, 80, 4, 4), 0xFFCC3300u);
    EXPECT_EQ(PixelAt(pFirst, 80, 12, 4), 0u);

    ::SelectObject(hDC, hSecond);
    ICanvas* pSecondCanvas = GetDCCanvas(hDC);
    ASSERT_NE(pSecondCanvas, nullptr);
    pSecondCanvas->FillRect(TRectF{0, 0, 6, 6}, 0x80004080);
    pSecondCanvas->Flush();
    EXPECT_TRUE(Near(PixelAt(pSecond, 24, 3, 3), 0x80002040u)) << Hex(PixelAt(pSecond, 24, 3, 3));
    EXPECT_EQ(PixelAt(pFirst, 80, 4, 4), 0xFFCC3300u) << "the first bitmap kept its pixels";

    ::SelectObject(hDC, hOld);
    EXPECT_EQ(GetDCCanvas(hDC), nullptr);
    ::DeleteDC(hDC);
    EXPECT_EQ(GetDCCanvas(hDC), nullptr);
    ::DeleteObject(hFirst);
    ::DeleteObject(hSecond);
}

// A context made for a canvas owns it; both go with the owner, and a moved-from
// owner frees nothing twice.
TEST(Win32Toolkit, CanvasContextOwnsItsCanvas) {
    std::vector<uint8_t> vecPixels(8 * 8 * 4, 0);
    CCanvasDC dc = CreateDCForCanvas(CreatePixelCanvas(vecPixels.data(), 8, 8, 32, 1.0));
    ASSERT_TRUE(dc);
    HDC hDC = dc.Get();
    EXPECT_EQ(GetDCCanvas(hDC), dc.Canvas());
    EXPECT_EQ(::GetObjectType(hDC), static_cast<DWORD>(OBJ_MEMDC));
    CCanvasDC moved = std::move(dc);
    EXPECT_FALSE(dc);
    EXPECT_EQ(moved.Get(), hDC);
    moved.Reset();
    EXPECT_EQ(GetDCCanvas(hDC), nullptr);
    EXPECT_EQ(::GetObjectType(hDC), 0u) << "the system context was deleted";
    EXPECT_FALSE(CreateDCForCanvas(nullptr));
}

// The blend onto a canvas context goes through the canvas: its scale and place
// count, its clip holds, and the source's alpha and the constant alpha mix in.
TEST(Win32Toolkit, CanvasBlendUsesTheCanvasScaleAndAlpha) {
    struct TCase {
        const char* pszName;
        uint32_t nSource;    // premultiplied
        uint8_t nConstant;   // constant alpha
        uint32_t nExpected;  // over opaque white
    };
    const TCase aCases[] = {
        {"opaque", 0xFF0000FF, 255, 0xFF0000FF},
        {"half transparent source", 0x80000080, 255, 0xFF7F7FFF},
        {"half constant alpha", 0xFF0000FF, 128, 0xFF7F7FFF},
    };
    for (const TCase& c : aCases) {
        SCOPED_TRACE(c.pszName);
        // A 40 x 40 pixel destination drawing at 2x, moved by (5, 0) layout pixels.
        std::vector<uint8_t> vecDest(40 * 40 * 4, 0xFF);
        CCanvasDC dc = CreateDCForCanvas(CreatePixelCanvas(vecDest.data(), 40, 40, 160, 2.0));
        ASSERT_TRUE(dc);
        dc.Canvas()->Translate(5, 0);
        TMemoryBitmap source(10, 10, c.nSource);
        // 10 x 10 source pixels over 5 x 5 layout pixels at (2, 2): device 14..24, 4..14.
        ASSERT_TRUE(AlphaBlendCanvas(dc.Get(), 2, 2, 5, 5, source.hDC, 0, 0, 10, 10, c.nConstant));
        dc.Canvas()->Flush();
        EXPECT_TRUE(Near(PixelAt(vecDest.data(), 160, 18, 8), c.nExpected))
            << Hex(PixelAt(vecDest.data(), 160, 18, 8));
        for (auto [x, y] :
             {std::pair{12, 8}, std::pair{25, 8}, std::pair{18, 2}, std::pair{18, 15}})
            EXPECT_EQ(PixelAt(vecDest.data(), 160, x, y), 0xFFFFFFFFu) << x << "," << y;
    }
    // Without a canvas on either side nothing is drawn and the answer says so.
    TMemoryBitmap source(4, 4, 0xFF00FF00);
    HDC hPlain = ::CreateCompatibleDC(nullptr);
    EXPECT_FALSE(AlphaBlendCanvas(hPlain, 0, 0, 4, 4, source.hDC, 0, 0, 4, 4, 255));
    std::vector<uint8_t> vecDest(4 * 4 * 4, 0);
    CCanvasDC dc = CreateDCForCanvas(CreatePixelCanvas(vecDest.data(), 4, 4, 16, 1.0));
    EXPECT_FALSE(AlphaBlendCanvas(dc.Get(), 0, 0, 4, 4, hPlain, 0, 0, 4, 4, 255));
    ::DeleteDC(hPlain);
}

// The system's regions keep no corner; the toolkit finds the round rectangle a
// region is: the very corner for round ones, and for others a corner that makes the
// same region (pixels cannot tell some corners apart).
TEST(Win32Toolkit, RegionCornerOfSystemRegions) {
    struct TCase {
        RECT rc;
        int w, h;
        bool bExact;
    };
    const TCase aCases[] = {{{0, 0, 651, 521}, 16, 16, true},
                            {{0, 0, 300, 200}, 64, 64, true},
                            {{10, 20, 210, 120}, 24, 12, false},
                            {{0, 0, 101, 51}, 6, 40, false}};
    for (const TCase& c : aCases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        HRGN hRgn = ::CreateRoundRectRgn(c.rc.left, c.rc.top, c.rc.right, c.rc.bottom, c.w, c.h);
        SIZE sz = GetRgnCorner(hRgn);
        if (c.bExact) {
            EXPECT_EQ(sz.cx, c.w);
            EXPECT_EQ(sz.cy, c.h);
        }
        HRGN hAgain =
            ::CreateRoundRectRgn(c.rc.left, c.rc.top, c.rc.right, c.rc.bottom, sz.cx, sz.cy);
        EXPECT_TRUE(::EqualRgn(hRgn, hAgain)) << sz.cx << " x " << sz.cy;
        ::DeleteObject(hAgain);
        ::DeleteObject(hRgn);
    }
    HRGN hRect = ::CreateRectRgn(0, 0, 50, 50);
    EXPECT_EQ(GetRgnCorner(hRect).cx, 0);
    ::DeleteObject(hRect);
    EXPECT_EQ(GetRgnCorner(nullptr).cx, 0);
}

// The paint manager's measuring context gives the font's real extents: longer text
// is wider, a bigger font taller, and GDI's measure is near the canvas' own.
TEST(Win32Toolkit, MeasuringContextGivesRealTextExtents) {
    CPaintManagerUI pm;
    HDC hDC = pm.GetPaintDC();
    ASSERT_NE(hDC, nullptr);
    HFONT hSmall = CreateUIFont(L"DejaVu Sans", 12, false, false, false);
    HFONT hBig = CreateUIFont(L"DejaVu Sans", 24, false, false, false);
    HGDIOBJ hOld = ::SelectObject(hDC, hSmall);
    EXPECT_EQ(GetDCFont(hDC), hSmall);
    SIZE szShort{}, szLong{}, szBig{};
    ASSERT_TRUE(::GetTextExtentPoint32W(hDC, L"Install", 7, &szShort));
    ASSERT_TRUE(::GetTextExtentPoint32W(hDC, L"Install Now", 11, &szLong));
    ::SelectObject(hDC, hBig);
    ASSERT_TRUE(::GetTextExtentPoint32W(hDC, L"Install", 7, &szBig));
    ::SelectObject(hDC, hOld);
    EXPECT_EQ(GetDCFont(hDC), nullptr);
    EXPECT_GT(szShort.cx, 20);
    EXPECT_GT(szLong.cx, szShort.cx);
    EXPECT_GE(szShort.cy, 12);
    EXPECT_GT(szBig.cy, szShort.cy * 3 / 2);
    const SIZE szCanvas = MeasureTextSingleLine(L"Install Now", hSmall);
    EXPECT_NEAR(szLong.cx, szCanvas.cx, szCanvas.cx * 0.15 + 2);
    ::DeleteObject(hSmall);
    ::DeleteObject(hBig);
}

TEST(Win32Toolkit, SystemClipboardRoundTrip) {
    const std::wstring strText = L"C:\\Spiele \u2713 \U0001D11E";
    ASSERT_TRUE(SetSystemClipboardText(strText));
    std::wstring strRead;
    ASSERT_TRUE(GetSystemClipboardText(&strRead));
    EXPECT_EQ(strRead, strText);
    // What another program put there as plain Unicode text reads back the same.
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    const wchar_t szOther[] = L"D:\\Other";
    HGLOBAL hMem = ::GlobalAlloc(GMEM_MOVEABLE, sizeof(szOther));
    std::memcpy(::GlobalLock(hMem), szOther, sizeof(szOther));
    ::GlobalUnlock(hMem);
    ASSERT_NE(::SetClipboardData(CF_UNICODETEXT, hMem), nullptr);
    ::CloseClipboard();
    ASSERT_TRUE(GetSystemClipboardText(&strRead));
    EXPECT_EQ(strRead, L"D:\\Other");
}

// A layout window on Win32, driven by the test seam: a click reaches the button, the
// keyboard's modifiers reach the edit (select all, copy, paste through the system's
// clipboard), and Shift+Tab moves the focus back.
TEST(Win32Toolkit, LayoutWindowTakesClicksKeysAndTheClipboard) {
    CLayoutWnd wnd(
        L"<Window size=\"300,160\"><Font id=\"0\" name=\"DejaVu Sans\" size=\"13\" "
        L"default=\"true\"/>"
        L"<VerticalLayout bkcolor=\"#FFFFFFFF\" inset=\"10,10,10,10\" childpadding=\"10\">"
        L"<Button name=\"go\" text=\"Go\" height=\"40\" bkcolor=\"#FF3D7BFF\"/>"
        L"<Edit name=\"path\" text=\"C:\\Games\" height=\"30\"/>"
        L"</VerticalLayout></Window>");
    HWND hWnd = wnd.Create(nullptr, L"layout", WS_POPUP | WS_VISIBLE, 0, 50, 50, 300, 160);
    ASSERT_NE(hWnd, nullptr);
    UITest::PumpPending();
    POINT ptGo = wnd.CentreOf(L"go");
    UITest::Click(hWnd, ptGo.x, ptGo.y);
    ASSERT_TRUE(UITest::PumpUntil([&] { return wnd.Saw(L"click:go"); }, 3000));
    // Every control sits inside the window: no part of a layout is left unset.
    const RECT& rcGo = wnd.m_pm.FindControl(L"go")->GetPos();
    EXPECT_EQ(rcGo.top, 10);
    EXPECT_EQ(rcGo.bottom, 50);

    auto* pEdit = static_cast<CEditUI*>(wnd.m_pm.FindControl(L"path"));
    ASSERT_NE(pEdit, nullptr);
    POINT ptEdit = wnd.CentreOf(L"path");
    UITest::Click(hWnd, ptEdit.x, ptEdit.y);
    UITest::Key(hWnd, 'A', UITest::WITH_CONTROL);
    UITest::Key(hWnd, 'C', UITest::WITH_CONTROL);
    UITest::PumpPending();
    std::wstring strClip;
    ASSERT_TRUE(GetSystemClipboardText(&strClip));
    EXPECT_EQ(strClip, L"C:\\Games");
    ASSERT_TRUE(SetSystemClipboardText(L"E:\\Elsewhere"));
    UITest::Key(hWnd, 'A', UITest::WITH_CONTROL);
    UITest::Key(hWnd, 'V', UITest::WITH_CONTROL);
    UITest::PumpPending();
    EXPECT_EQ(pEdit->GetText().Str(), L"E:\\Elsewhere");
    EXPECT_GE(::GetKeyState(VK_CONTROL), 0) << "the modifier was let go after the keys";

    UITest::Key(hWnd, VK_TAB, UITest::WITH_SHIFT);
    UITest::PumpPending();
    ASSERT_NE(wnd.m_pm.GetFocus(), nullptr);
    EXPECT_EQ(wnd.m_pm.GetFocus()->GetName().Str(), L"go");

    // The picture: the button's blue where it is, the background's white elsewhere.
    UITest::CCapture capture = UITest::CaptureWindow(hWnd);
    const double dScale = ::GetWindowDisplayScale(hWnd);
    ASSERT_EQ(capture.nWidth, static_cast<int>(std::lround(300 * dScale)));
    EXPECT_EQ(capture.At(static_cast<int>(25 * dScale), static_cast<int>(30 * dScale)),
              0xFF3D7BFFu);
    EXPECT_EQ(capture.At(static_cast<int>(5 * dScale), static_cast<int>(155 * dScale)),
              0xFFFFFFFFu);
    ::DestroyWindow(hWnd);
}

// Icons from pictures registered by name: the names are found as the layouts'
// images are, relative to the resource path.
TEST(Win32Toolkit, RegisteredIconNamesResolveAgainstTheResourcePath) {
    wchar_t szTemp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, szTemp);
    const std::wstring strFolder =
        std::wstring(szTemp) + L"rw-icon-" + std::to_wstring(::GetCurrentProcessId());
    ASSERT_TRUE(::CreateDirectoryW(strFolder.c_str(), nullptr));
    std::vector<uint8_t> vecPixels(32 * 32 * 4);
    for (size_t i = 0; i < vecPixels.size(); i += 4) {
        vecPixels[i] = 0x30;      // B
        vecPixels[i + 1] = 0x60;  // G
        vecPixels[i + 2] = 0xC0;  // R
        vecPixels[i + 3] = 0xFF;
    }
    const std::wstring strPng = strFolder + L"\\AppIcon32.png";
    char szPng[MAX_PATH * 3];
    ::WideCharToMultiByte(CP_UTF8, 0, strPng.c_str(), -1, szPng, sizeof(szPng), nullptr, nullptr);
    ASSERT_TRUE(SavePixelsAsPng(szPng, vecPixels.data(), 32, 32, 32 * 4));
    const CDuiString sOldPath = CResourceCache::GetResourcePath();
    CResourceCache::SetResourcePath((strFolder + L"\\").c_str());
    RegisterIconResource(4242, {L"AppIcon32.png"});
    RegisterIconResource(4243, {L"NoSuchPicture.png"});

    CLayoutWnd wnd(L"<Window size=\"100,60\"><VerticalLayout/></Window>");
    HWND hWnd = wnd.Create(nullptr, L"icon", WS_POPUP, 0, 0, 0, 100, 60);
    ASSERT_NE(hWnd, nullptr);
    EXPECT_TRUE(::SetWindowIconResource(hWnd, 4243));
    EXPECT_EQ(::SendMessageW(hWnd, WM_GETICON, ICON_BIG, 0), 0) << "a missing picture gives none";
    EXPECT_TRUE(::SetWindowIconResource(hWnd, 4242));
    auto hIcon = reinterpret_cast<HICON>(::SendMessageW(hWnd, WM_GETICON, ICON_BIG, 0));
    ASSERT_NE(hIcon, nullptr);
    // The icon has the picture's colour.
    ICONINFO info{};
    ASSERT_TRUE(::GetIconInfo(hIcon, &info));
    BITMAP bm{};
    ::GetObjectW(info.hbmColor, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 32);
    HDC hDC = ::CreateCompatibleDC(nullptr);
    HGDIOBJ hOld = ::SelectObject(hDC, info.hbmColor);
    EXPECT_EQ(::GetPixel(hDC, 16, 16), RGB(0xC0, 0x60, 0x30));
    ::SelectObject(hDC, hOld);
    ::DeleteDC(hDC);
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    ::DestroyWindow(hWnd);
    CResourceCache::SetResourcePath(sOldPath.Str().c_str());
    ::DeleteFileW(strPng.c_str());
    ::RemoveDirectoryW(strFolder.c_str());
}

// At 192 DPI (2x) the toolkit works in layout pixels as on Linux: these cases run in a
// child process started while the prefix says 192 DPI (the scale is decided once per
// process); in the normal run they skip.
bool RunningAt2x() { return std::getenv("RW_WIN32_TOOLKIT_AT_2X") != nullptr; }

TEST(Win32Toolkit, At192DpiLayoutsStayInLayoutPixels) {
    if (RunningAt2x()) GTEST_SKIP() << "this is the child";
    int nRc = -1;
    {
        // The prefix gets its setting back before anything is checked.
        rwtest::CSystemDpi dpi(192);
        ASSERT_TRUE(dpi.IsSet());
        // The child takes the system's DPI: an explicit scale would win over it.
        wchar_t szSetting[64] = {};
        const bool bHadSetting = ::GetEnvironmentVariableW(L"RW_SCALE", szSetting, 64) > 0;
        ::SetEnvironmentVariableW(L"RW_SCALE", nullptr);
        ::SetEnvironmentVariableW(L"RW_WIN32_TOOLKIT_AT_2X", L"1");
        nRc = rwtest::RunSelf(L"Win32ToolkitAt2x.*");
        ::SetEnvironmentVariableW(L"RW_WIN32_TOOLKIT_AT_2X", nullptr);
        ::SetEnvironmentVariableW(L"RW_SCALE", bHadSetting ? szSetting : nullptr);
    }
    EXPECT_EQ(nRc, 0) << "the cases at 2x failed (their output is above)";
}

// A layout window at 2x: client size, control places and input in layout pixels, the
// picture at twice the size, and the rounded outline in the picture's alpha, smooth,
// with the hit test missing outside it.
TEST(Win32ToolkitAt2x, LayoutWindowAtTwiceTheScale) {
    if (!RunningAt2x()) GTEST_SKIP() << "runs in the child at 192 DPI";
    CLayoutWnd wnd(
        L"<Window size=\"300,160\" roundcorner=\"24,24\"><Font id=\"0\" name=\"DejaVu Sans\" "
        L"size=\"13\" default=\"true\"/>"
        L"<VerticalLayout bkcolor=\"#FFFFFFFF\" inset=\"10,10,10,10\" childpadding=\"10\">"
        L"<Button name=\"go\" text=\"Go\" height=\"40\" bkcolor=\"#FF3D7BFF\"/>"
        L"</VerticalLayout></Window>");
    HWND hWnd = wnd.Create(nullptr, L"layout 2x", WS_POPUP | WS_VISIBLE, 0, 40, 40, 300, 160);
    ASSERT_NE(hWnd, nullptr);
    UITest::PumpPending();
    ASSERT_EQ(::GetWindowDisplayScale(hWnd), 2.0);
    RECT rcWindow{};
    ::GetWindowRect(hWnd, &rcWindow);
    EXPECT_EQ(rcWindow.right - rcWindow.left, 600);
    RECT rcLayout{};
    ASSERT_TRUE(::GetClientLayoutRect(hWnd, &rcLayout));
    EXPECT_EQ(rcLayout.right, 300);
    EXPECT_EQ(rcLayout.bottom, 160);
    EXPECT_EQ(wnd.m_pm.GetClientSize().cx, 300);
    wnd.m_pm.UpdateLayout();
    const RECT& rcRoot = wnd.m_pm.GetRoot()->GetPos();
    EXPECT_EQ(rcRoot.right, 300);
    EXPECT_EQ(rcRoot.bottom, 160);
    const RECT& rcGo = wnd.m_pm.FindControl(L"go")->GetPos();
    EXPECT_EQ(rcGo.left, 10);
    EXPECT_EQ(rcGo.top, 10);
    EXPECT_EQ(rcGo.right, 290);
    EXPECT_EQ(rcGo.bottom, 50);
    POINT ptGo = wnd.CentreOf(L"go");
    UITest::Click(hWnd, ptGo.x, ptGo.y);
    EXPECT_TRUE(UITest::PumpUntil([&] { return wnd.Saw(L"click:go"); }, 3000));
    // The outline reaches the hit test.
    EXPECT_EQ(::GetWindowOutline(hWnd).cx, 24);
    EXPECT_EQ(
        ::SendMessageW(hWnd, WM_NCHITTEST, 0, MAKELPARAM(rcWindow.left + 1, rcWindow.top + 1)),
        HTNOWHERE);
    EXPECT_EQ(
        ::SendMessageW(hWnd, WM_NCHITTEST, 0, MAKELPARAM(rcWindow.left + 300, rcWindow.top + 200)),
        HTCLIENT);
    EXPECT_EQ(
        ::SendMessageW(hWnd, WM_NCHITTEST, 0, MAKELPARAM(rcWindow.right - 2, rcWindow.bottom - 2)),
        HTNOWHERE);

    UITest::CCapture capture = UITest::CaptureWindow(hWnd);
    ASSERT_EQ(capture.nWidth, 600);
    ASSERT_EQ(capture.nHeight, 320);
    EXPECT_EQ(capture.At(50, 60), 0xFF3D7BFFu) << "the button at twice its layout place";
    EXPECT_EQ(capture.At(300, 300), 0xFFFFFFFFu);
    // Corners transparent, the edge of the arc partly covered, the inside opaque.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{599, 0}, std::pair{0, 319}, std::pair{599, 319}})
        EXPECT_EQ(capture.At(x, y) >> 24, 0u) << x << "," << y;
    // The corner ellipse's square (24 device pixels): transparent outside the arc,
    // partly covered along it.
    int nPartial = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const uint32_t nAlpha = capture.At(x, y) >> 24;
            nPartial += nAlpha > 0 && nAlpha < 255;
        }
    EXPECT_GT(nPartial, 10) << "the outline's edge is not anti-aliased";
    EXPECT_EQ(capture.At(8, 0) >> 24, 0u) << "above the arc";
    EXPECT_EQ(capture.At(300, 0) >> 24, 255u) << "the top edge between the corners";
    EXPECT_EQ(capture.At(0, 160) >> 24, 255u) << "the left edge between the corners";

    if (HasRealDisplay()) {
        // What the screen shows: the inside painted, the corner not.
        HDC hScreen = ::GetDC(nullptr);
        COLORREF crInside = CLR_INVALID;
        COLORREF crCorner = CLR_INVALID;
        UITest::PumpUntil(
            [&] {
                crInside = ::GetPixel(hScreen, rcWindow.left + 300, rcWindow.top + 300);
                crCorner = ::GetPixel(hScreen, rcWindow.left, rcWindow.top);
                return crInside == RGB(0xFF, 0xFF, 0xFF);
            },
            3000);
        ::ReleaseDC(nullptr, hScreen);
        EXPECT_EQ(crInside, RGB(0xFF, 0xFF, 0xFF));
        EXPECT_NE(crCorner, RGB(0xFF, 0xFF, 0xFF)) << "the corner outside the outline shows";
    }
    ::DestroyWindow(hWnd);
}

// WM_GETMINMAXINFO reaches the window in layout pixels; what it sets goes back to the
// system in device pixels, and what it leaves keeps the system's exact figures.
TEST(Win32ToolkitAt2x, MinMaxInfoInLayoutPixels) {
    if (!RunningAt2x()) GTEST_SKIP() << "runs in the child at 192 DPI";
    CLayoutWnd wnd(L"<Window size=\"200,100\"><VerticalLayout/></Window>");
    MINMAXINFO seen{};
    wnd.m_fnOnMessage = [&](UINT uMsg, WPARAM, LPARAM lParam, LRESULT& lRes) {
        if (uMsg != WM_GETMINMAXINFO) return false;
        auto* pInfo = reinterpret_cast<MINMAXINFO*>(lParam);
        seen = *pInfo;
        pInfo->ptMinTrackSize = POINT{150, 90};
        lRes = 0;
        return true;
    };
    HWND hWnd = wnd.Create(nullptr, L"minmax", WS_POPUP, 0, 0, 0, 200, 100);
    ASSERT_NE(hWnd, nullptr);
    MINMAXINFO info{};
    info.ptMaxSize = POINT{1001, 800};
    info.ptMaxPosition = POINT{-4, -4};
    info.ptMinTrackSize = POINT{20, 20};
    info.ptMaxTrackSize = POINT{1001, 800};
    ::SendMessageW(hWnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(seen.ptMaxSize.x, 500);
    EXPECT_EQ(seen.ptMaxSize.y, 400);
    EXPECT_EQ(seen.ptMinTrackSize.x, 10);
    EXPECT_EQ(info.ptMinTrackSize.x, 300);
    EXPECT_EQ(info.ptMinTrackSize.y, 180);
    EXPECT_EQ(info.ptMaxSize.x, 1001) << "an untouched figure keeps its device pixels";
    EXPECT_EQ(info.ptMaxPosition.x, -4);

    // The chrome's maximised size: the monitor's work area, whatever the scale.
    wnd.m_fnOnMessage = [&](UINT uMsg, WPARAM, LPARAM lParam, LRESULT& lRes) {
        if (uMsg != WM_GETMINMAXINFO) return false;
        lRes = WindowChrome::GetMinMaxInfo(wnd.GetHWND(), lParam);
        return true;
    };
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromWindow(hWnd, MONITOR_DEFAULTTOPRIMARY), &mi));
    info = MINMAXINFO{};
    ::SendMessageW(hWnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_NEAR(info.ptMaxSize.x, mi.rcWork.right - mi.rcWork.left, 2);
    EXPECT_NEAR(info.ptMaxSize.y, mi.rcWork.bottom - mi.rcWork.top, 2);
    ::DestroyWindow(hWnd);
}
