// The gallery: every control built from one layout, laid out inside the window and
// painted; the picture is kept as gallery_offscreen.png beside the test programs.
#include <gtest/gtest.h>

#include "GalleryWindow.h"
#include "toolkit/Combo.h"
#include "toolkit/DialogBuilder.h"
#include "toolkit/Gdi.h"
#include "toolkit/Win32.h"

using namespace DuiLib;

namespace {

uint32_t Rgb(uint32_t argb) { return argb & 0xFFFFFF; }

bool Near(uint32_t a, uint32_t b, int nTolerance) {
    for (int s = 0; s < 24; s += 8) {
        if (std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)) >
            nTolerance)
            return false;
    }
    return true;
}

TEST(GalleryTest, EveryControlIsPlacedAndPaintedAndThePictureIsSaved) {
    rwtest::UseOffscreenDisplay();
    std::filesystem::path dir = rwtest::MakeGalleryFolder("offscreen");
    CPaintManagerUI::SetResourcePath((dir.wstring() + L"/").c_str());
    rwtest::CTestWindow wnd(L"Gallery.xml");
    ASSERT_NE(wnd.CreateAt(100, 100, 650, 520), nullptr);
    ::SetWindowRgn(wnd, CreateRoundRectRgn(0, 0, 651, 521, 16, 16), TRUE);
    UITest::PumpPending();
    RECT rcClient;
    ::GetClientRect(wnd, &rcClient);
    for (const wchar_t* pName : rwtest::GalleryControlNames()) {
        SCOPED_TRACE(std::wstring(pName).size());
        CControlUI* p = wnd.Find(pName);
        ASSERT_NE(p, nullptr);
        const RECT& rc = p->GetPos();
        EXPECT_GT(rc.right - rc.left, 8);
        EXPECT_GT(rc.bottom - rc.top, 6);
        EXPECT_GE(rc.left, 0);
        EXPECT_LE(rc.right, rcClient.right);
        EXPECT_LE(rc.bottom, rcClient.bottom);
    }
    UITest::CCapture cap = UITest::CaptureWindow(wnd);
    ASSERT_TRUE(UITest::SavePng(cap, "gallery_offscreen.png"));
    // The banner image, the primary button's colour, the progress fill and the check mark.
    POINT ptInstall = wnd.CentreOf(L"installbtn");
    EXPECT_TRUE(Near(Rgb(cap.At(ptInstall.x - 70, ptInstall.y - 12)), 0x3D7BFF, 2));
    EXPECT_TRUE(Near(Rgb(cap.At(40, 160)), 0x2D3A9F, 40));
    const RECT& rcBar = wnd.Find(L"progress")->GetPos();
    EXPECT_TRUE(Near(Rgb(cap.At(rcBar.left + 40, (rcBar.top + rcBar.bottom) / 2)), 0x3D7BFF, 2));
    EXPECT_TRUE(Near(Rgb(cap.At(rcBar.right - 20, (rcBar.top + rcBar.bottom) / 2)), 0xE6E9EF, 2));
    const RECT& rcChk = wnd.Find(L"chkshortcut")->GetPos();
    EXPECT_TRUE(Near(Rgb(cap.At(rcChk.left + 3, (rcChk.top + rcChk.bottom) / 2 - 5)), 0x3D7BFF, 8));
    // The corners are cut.
    EXPECT_EQ(cap.At(0, 0), 0u);
    // Hovering the primary button shows its hot colour.
    UITest::MouseMove(wnd, ptInstall.x, ptInstall.y);
    UITest::PumpPending();
    cap = UITest::CaptureWindow(wnd);
    EXPECT_TRUE(Near(Rgb(cap.At(ptInstall.x - 70, ptInstall.y - 12)), 0x2F6AF0, 2));
    // An open drop-down list draws over what lies below the combo.
    static_cast<CComboUI*>(wnd.Find(L"langcombo"))->OpenDropList();
    ASSERT_TRUE(UITest::SavePng(UITest::CaptureWindow(wnd), "gallery_offscreen_dropdown.png"));
    ::DestroyWindow(wnd);
    std::filesystem::remove_all(dir);
}

}  // namespace
