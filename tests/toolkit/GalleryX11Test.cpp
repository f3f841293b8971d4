// The gallery as a real SDL2 window on an X server (run under Xvfb): the screen's
// pixels, read back from the X server, show the gallery's controls where the toolkit
// painted them, and the window's corners are cut. The screenshot is kept as
// gallery_x11.png beside the test programs.
#include <gtest/gtest.h>

#include "GalleryWindow.h"
#include "toolkit/Gdi.h"
#include "toolkit/Win32.h"

// Xlib's macros (None, Bool, Status) would clash with the headers above: last.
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

}  // namespace
