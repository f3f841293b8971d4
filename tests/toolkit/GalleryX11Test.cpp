// The gallery as a real SDL2 window on an X server (run under Xvfb): the screen's
// pixels, read back from the X server, show the gallery's controls where the toolkit
// painted them, and the window's corners are cut. The screenshot is kept as
// gallery_x11.png beside the test programs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GalleryWindow.h"
#include "TestPng.h"
#include "toolkit/Gdi.h"
#include "toolkit/Win32.h"

// Xlib's macros (None, Bool, Status) would clash with the headers above: last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace DuiLib;

namespace {

bool Near(uint32_t a, uint32_t b, int nTolerance) {
    for (int s = 0; s < 24; s += 8) {
        if (std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)) >
            nTolerance)
            return false;
    }
    return true;
}

// The screen's pixels over a rectangle, as 0xFFRRGGBB.
UITest::CCapture ScreenShot(Display* pDisplay, const RECT& rc) {
    UITest::CCapture shot;
    XImage* pImage = XGetImage(pDisplay, DefaultRootWindow(pDisplay), rc.left, rc.top,
                               static_cast<unsigned>(rc.right - rc.left),
                               static_cast<unsigned>(rc.bottom - rc.top), AllPlanes, ZPixmap);
    if (!pImage) return shot;
    shot.nWidth = rc.right - rc.left;
    shot.nHeight = rc.bottom - rc.top;
    shot.vecPixels.resize(static_cast<size_t>(shot.nWidth) * static_cast<size_t>(shot.nHeight));
    for (int y = 0; y < shot.nHeight; ++y)
        for (int x = 0; x < shot.nWidth; ++x)
            shot.vecPixels[static_cast<size_t>(y * shot.nWidth + x)] =
                0xFF000000u | static_cast<uint32_t>(XGetPixel(pImage, x, y) & 0xFFFFFF);
    XDestroyImage(pImage);
    return shot;
}

TEST(GalleryX11Test, TheScreenShowsTheGalleryWithItsRoundedOutline) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    ASSERT_FALSE(UITest::IsHeadless());
    std::filesystem::path dir = rwtest::MakeGalleryFolder("x11");
    CPaintManagerUI::SetResourcePath((dir.wstring() + L"/").c_str());
    rwtest::CTestWindow wnd(L"Gallery.xml");
    ASSERT_NE(wnd.CreateAt(120, 90, 650, 520), nullptr);
    ::SetWindowRgn(wnd, CreateRoundRectRgn(0, 0, 651, 521, 16, 16), TRUE);
    Display* pDisplay = XOpenDisplay(nullptr);
    ASSERT_NE(pDisplay, nullptr);
    RECT rc;
    ::GetWindowRect(wnd, &rc);
    POINT ptInstall = wnd.CentreOf(L"installbtn");
    const RECT rcBar = wnd.Find(L"progress")->GetPos();
    // Wait until the X server shows the painted window.
    UITest::CCapture shot;
    bool bShown = UITest::PumpUntil(
        [&] {
            XSync(pDisplay, False);
            shot = ScreenShot(pDisplay, rc);
            return Near(shot.At(ptInstall.x - 70, ptInstall.y - 12), 0x3D7BFF, 4);
        },
        10000);
    ASSERT_TRUE(bShown);
    UITest::SavePng(shot, "gallery_x11.png");
    UITest::CCapture painted = UITest::CaptureWindow(wnd);
    // Controls the toolkit painted are on the screen at the same places.
    const POINT probes[] = {{40, 160},
                            {ptInstall.x - 70, ptInstall.y - 12},
                            {rcBar.left + 40, (rcBar.top + rcBar.bottom) / 2},
                            {rcBar.right - 20, (rcBar.top + rcBar.bottom) / 2},
                            {wnd.CentreOf(L"pathedit").x, wnd.Find(L"pathedit")->GetPos().top + 1}};
    for (const POINT& pt : probes) {
        SCOPED_TRACE(::testing::Message() << pt.x << "," << pt.y);
        EXPECT_TRUE(Near(shot.At(pt.x, pt.y), painted.At(pt.x, pt.y), 6));
    }
    // The corner shows what lies under the window (Xvfb's black root), not the banner.
    EXPECT_TRUE(Near(shot.At(0, 0), 0x000000, 8));
    EXPECT_TRUE(Near(shot.At(649, 519), 0x000000, 8));
    // Dragging the banner moves the real window on the screen.
    wnd.m_fnHitTest = [](POINT pt) { return pt.y < 150 ? HTCAPTION : HTCLIENT; };
    UITest::Drag(wnd, 300, 100, 40, 30);
    ::GetWindowRect(wnd, &rc);
    EXPECT_EQ(rc.left, 160);
    EXPECT_EQ(rc.top, 120);
    ASSERT_TRUE(UITest::PumpUntil(
        [&] {
            XSync(pDisplay, False);
            shot = ScreenShot(pDisplay, rc);
            return Near(shot.At(ptInstall.x - 70, ptInstall.y - 12), 0x3D7BFF, 4);
        },
        10000));
    XCloseDisplay(pDisplay);
    ::DestroyWindow(wnd);
    std::filesystem::remove_all(dir);
}

// The top-level window whose WM_WINDOW_ROLE is strRole, or 0.
Window WindowWithRole(Display* pDisplay, const std::string& strRole) {
    Window root = 0;
    Window parent = 0;
    Window* pChildren = nullptr;
    unsigned nChildren = 0;
    if (!XQueryTree(pDisplay, DefaultRootWindow(pDisplay), &root, &parent, &pChildren, &nChildren))
        return 0;
    Window found = 0;
    const Atom atomRole = XInternAtom(pDisplay, "WM_WINDOW_ROLE", False);
    for (unsigned i = 0; i < nChildren && !found; ++i) {
        Atom type = 0;
        int nFormat = 0;
        unsigned long nItems = 0;
        unsigned long nAfter = 0;
        unsigned char* pData = nullptr;
        if (XGetWindowProperty(pDisplay, pChildren[i], atomRole, 0, 256, False, XA_STRING, &type,
                               &nFormat, &nItems, &nAfter, &pData) == Success &&
            pData) {
            if (std::string(reinterpret_cast<char*>(pData), nItems) == strRole)
                found = pChildren[i];
            XFree(pData);
        }
    }
    if (pChildren) XFree(pChildren);
    return found;
}

// Writes a square PNG of the size in one colour.
void WriteIcon(const std::filesystem::path& path, int nSize) {
    const double dSize = nSize;
    ASSERT_TRUE(rwtest::WriteBlocksPng(path, nSize, nSize, {{{0, 0, dSize, dSize}, 0xFF5C3DF5}}));
}

// What a desktop reads to name and show a window: the class (instance and
// class), the role a tool finds it by whatever its title, and every icon size.
TEST(GalleryX11Test, AWindowCarriesItsClassRoleAndIconSizes) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    std::filesystem::path dir = rwtest::MakeGalleryFolder("x11-identity");
    CPaintManagerUI::SetResourcePath((dir.wstring() + L"/").c_str());
    std::vector<std::wstring> vecIcons;
    for (int nSize : {16, 32, 48}) {
        WriteIcon(dir / ("icon_" + std::to_string(nSize) + ".png"), nSize);
        vecIcons.push_back(L"icon_" + std::to_wstring(nSize) + L".png");
    }
    vecIcons.push_back(L"missing.png");
    ::RegisterIconResource(901, vecIcons);
    ::SetApplicationIdentity(L"rw-gallery", L"Rw-gallery");
    rwtest::CTestWindow wnd(L"Gallery.xml");
    ASSERT_NE(wnd.CreateAt(100, 100, 650, 520), nullptr);
    ::SetWindowIconResource(wnd, 901);
    Display* pDisplay = XOpenDisplay(nullptr);
    ASSERT_NE(pDisplay, nullptr);
    Window xWindow = 0;
    ASSERT_TRUE(UITest::PumpUntil(
        [&] {
            XSync(pDisplay, False);
            return (xWindow = WindowWithRole(pDisplay, "TestWindow")) != 0;
        },
        10000));
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(pDisplay, xWindow, &hint));
    EXPECT_STREQ(hint.res_name, "rw-gallery");
    EXPECT_STREQ(hint.res_class, "Rw-gallery");
    XFree(hint.res_name);
    XFree(hint.res_class);

    Atom type = 0;
    int nFormat = 0;
    unsigned long nItems = 0;
    unsigned long nAfter = 0;
    unsigned char* pData = nullptr;
    ASSERT_EQ(
        XGetWindowProperty(pDisplay, xWindow, XInternAtom(pDisplay, "_NET_WM_ICON", False), 0,
                           1 << 20, False, XA_CARDINAL, &type, &nFormat, &nItems, &nAfter, &pData),
        Success);
    ASSERT_NE(pData, nullptr);
    const auto* pValues = reinterpret_cast<const unsigned long*>(pData);
    std::vector<std::pair<unsigned long, unsigned long>> vecSizes;
    unsigned long nPixel = 0;
    for (unsigned long i = 0; i + 2 <= nItems;) {
        const unsigned long w = pValues[i];
        const unsigned long h = pValues[i + 1];
        vecSizes.emplace_back(w, h);
        if (vecSizes.size() == 1) nPixel = pValues[i + 2];
        i += 2 + w * h;
    }
    XFree(pData);
    const std::vector<std::pair<unsigned long, unsigned long>> vecExpected = {
        {16, 16}, {32, 32}, {48, 48}};
    EXPECT_EQ(vecSizes, vecExpected) << "every picture that exists, in order";
    EXPECT_EQ(nPixel & 0xFFFFFFFFu, 0xFF5C3DF5u) << "straight ARGB";

    XCloseDisplay(pDisplay);
    ::DestroyWindow(wnd);
    std::filesystem::remove_all(dir);
}

}  // namespace
