// The shared window behaviour: the creation procedure, localised texts, the hit test
// of both variants with its strict bounds, dragging, the maximise and restore
// buttons, the maximised size and the rounded outline after every resize.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "tests/ui/TestSystem.h"
#include "toolkit/UITest.h"
#include "ui/BaseImpi.h"

using namespace DuiLib;

namespace {

// Caption bounds: left 10, top 20, right 10 (bottom is not used).
const wchar_t* kLayout =
    L"<Window size=\"400,300\" caption=\"10,20,10,5\" roundcorner=\"16,16\">"
    L"<VerticalLayout name=\"root\" bkcolor=\"#FFFFFFFF\">"
    L"<HorizontalLayout height=\"100\">"
    L"<Control name=\"picture\" bkcolor=\"#FF8899AA\"/>"
    L"<Button name=\"maxbtn\" width=\"30\" text=\"+\"/><Button name=\"restorebtn\" width=\"30\" "
    L"visible=\"false\"/>"
    L"</HorizontalLayout>"
    L"<HorizontalLayout height=\"40\"><Button name=\"btn\" text=\"Key\" userdata=\"Install Now\"/>"
    L"<Option name=\"opt\"/><Text name=\"txt\" text=\"t\" userdata=\"and\"/><CheckBox "
    L"name=\"chk\"/>"
    L"<Combo name=\"combo\"/><Edit name=\"edit\"/><Label name=\"lbl\" "
    L"text=\"l\"/></HorizontalLayout>"
    L"<Control name=\"filler\" bkcolor=\"#FF8899AA\"/>"
    L"</VerticalLayout></Window>";

// A plain CWindowWnd that routes WM_NCHITTEST, WM_SYSCOMMAND, WM_GETMINMAXINFO and WM_SIZE to the
// CBaseImpi handlers by hand. It loads its layout from an XML string, not from a file.
class CTestMain : public CWindowWnd, public INotifyUI, public CBaseImpi {
public:
    // Registered names have their text replaced by the translation of their user data in
    // ApplyTexts. "nosuchcontrol" is absent from the layout, to show a missing control is skipped.
    // "lbl" is not registered, so it keeps its layout text.
    explicit CTestMain(const wchar_t* pLayout) : m_pLayout(pLayout) {
        AddTextControl(L"btn");
        AddTextControl(L"nosuchcontrol");
        AddTextControl(L"txt");
    }
    // Records each notification type in order, so the creation test can check that "windowinit"
    // comes first.
    void Notify(TNotifyUI& msg) override { m_vecTypes.push_back(msg.sType.Str()); }
    std::vector<std::wstring> m_vecTypes;
    // True only if RunCreationProcedure succeeded during WM_CREATE.
    bool m_bCreated = false;

protected:
    LPCTSTR GetWindowClassName() const override { return L"TestMain"; }
    // bHandled starts TRUE and a handler may clear it. Unhandled messages go to the paint manager
    // first, then to the default window procedure.
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        BOOL bHandled = TRUE;
        LRESULT lRes = 0;
        switch (uMsg) {
            case WM_CREATE:
                // The creation procedure runs first because ApplyTexts works on the controls it
                // builds. Returning 0 lets window creation go on.
                m_bCreated = RunCreationProcedure(*this, m_pLayout, nullptr, this);
                ApplyTexts();
                return 0;
            case WM_NCHITTEST:
                lRes = OnNcHitTest(uMsg, wParam, lParam, bHandled);
                break;
            case WM_SYSCOMMAND:
                lRes = OnSysCommand(uMsg, wParam, lParam, bHandled);
                break;
            case WM_GETMINMAXINFO:
                lRes = OnGetMinMaxInfo(uMsg, wParam, lParam, bHandled);
                break;
            case WM_SIZE:
                lRes = OnSize(uMsg, wParam, lParam, bHandled);
                break;
            // Swallowed so that a double click on a caption area does not reach the default
            // maximise; the drag test relies on this.
            case WM_NCLBUTTONDBLCLK:
                return 0;
            default:
                bHandled = FALSE;
        }
        if (bHandled) return lRes;
        if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
        return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    }

private:
    // Not owned: the layout string must outlive the window. The tests pass literals.
    const wchar_t* m_pLayout;
};

// The WindowImplBase variant: hit testing and system commands are forwarded to CBaseImpiEx, and no
// text controls are registered.
class CTestDialog : public WindowImplBase, public CBaseImpiEx {
public:
    // m_PaintManager belongs to WindowImplBase, which is listed first and so is built before
    // CBaseImpiEx takes its address.
    CTestDialog() : CBaseImpiEx(&m_PaintManager) {}

protected:
    // Returns the layout XML itself rather than a file name.
    CDuiString GetSkinFile() override { return kLayout; }
    LPCTSTR GetWindowClassName() const override { return L"TestDialog"; }
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&) override {
        RunCreationProcedure(*this, kLayout, nullptr, this);
        return 0;
    }
    LRESULT OnNcHitTest(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override {
        return CBaseImpiEx::OnNcHitTest(uMsg, wParam, lParam, bHandled);
    }
    LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override {
        return CBaseImpiEx::OnSysCommand(uMsg, wParam, lParam, bHandled);
    }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        if (uMsg == WM_NCLBUTTONDBLCLK) return 0;
        return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
    }
};

class BaseImpiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { rwtest::UseOffscreenDisplay(); }
    void SetUp() override {
        // The main window sits at screen (100,100) with a 400 x 300 client area; the drag test
        // starts from that origin.
        m_pMain = std::make_unique<CTestMain>(kLayout);
        ASSERT_NE(m_pMain->Create(nullptr, L"main", UI_WNDSTYLE_DIALOG, 0, 100, 100, 400, 300),
                  nullptr);
        // Pumped so that messages posted during creation, such as the "windowinit" notification,
        // are handled before a test starts.
        UITest::PumpPending();
    }
    void TearDown() override {
        if (::IsWindow(m_pMain->GetHWND())) ::DestroyWindow(m_pMain->GetHWND());
        UITest::PumpPending();
    }
    // WM_NCHITTEST carries screen coordinates, so the client point is converted first.
    // SendMessageW returns the hit code directly.
    static LRESULT HitAt(HWND hWnd, int x, int y) {
        POINT pt{x, y};
        ::ClientToScreen(hWnd, &pt);
        return ::SendMessageW(hWnd, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
    }
    // The layout is updated first so that GetPos reflects the current size. FindControl is not
    // null-checked, so the name must exist. For example, a control spanning 0..30 by 0..100 gives
    // (15,50).
    static POINT CentreOf(CPaintManagerUI& pm, const wchar_t* pName) {
        pm.UpdateLayout();
        const RECT& rc = pm.FindControl(pName)->GetPos();
        return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    }
    std::unique_ptr<CTestMain> m_pMain;
};

TEST_F(BaseImpiTest, CreationMakesABorderlessToolkitWindowWithTextsAndIcon) {
    HWND hWnd = m_pMain->GetHWND();
    EXPECT_TRUE(m_pMain->m_bCreated);
    auto nStyle = static_cast<UINT>(::GetWindowLongW(hWnd, GWL_STYLE));
    // The window must have no system caption; it draws its own.
    EXPECT_EQ(nStyle & WS_CAPTION, 0u);
    // The style bits are long on Windows: compared as the UINT the style is.
    const auto nClip = static_cast<UINT>(WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    const auto nPopup = static_cast<UINT>(WS_POPUP | WS_SYSMENU);
    EXPECT_EQ(nStyle & nClip, nClip);
    EXPECT_EQ(nStyle & nPopup, nPopup);
    EXPECT_EQ(::GetWindowIconResource(hWnd), 129u);
    // The layout's text is replaced by the translation of the user data (here the
    // key itself, no catalogue being loaded); a missing control is skipped.
    EXPECT_EQ(m_pMain->m_pm.FindControl(L"btn")->GetText().Str(), L"Install Now");
    EXPECT_EQ(m_pMain->m_pm.FindControl(L"txt")->GetText().Str(), L"and");
    EXPECT_EQ(m_pMain->m_pm.FindControl(L"lbl")->GetText().Str(), L"l");
    UITest::PumpPending();
    ASSERT_FALSE(m_pMain->m_vecTypes.empty());
    EXPECT_EQ(m_pMain->m_vecTypes.front(), L"windowinit");
}

TEST_F(BaseImpiTest, HitTestKeepsInteractiveControlsAndDragsElsewhereInBothVariants) {
    // The dialog shares kLayout and the 400 x 300 size, so a client point taken from the main
    // window's layout hits the same control in both windows.
    CTestDialog dialog;
    ASSERT_NE(dialog.Create(nullptr, L"dlg", UI_WNDSTYLE_DIALOG, 0, 600, 100, 400, 300), nullptr);
    UITest::PumpPending();
    struct TCase {
        const wchar_t* pName;
        LRESULT nMain;
        LRESULT nDialog;
    };
    // Each case lists the expected answers for the main window and for the dialog. Only txt
    // differs between them: client in the main window, caption in the dialog.
    const TCase cases[] = {
        {L"picture", HTCAPTION, HTCAPTION}, {L"filler", HTCAPTION, HTCAPTION},
        {L"btn", HTCLIENT, HTCLIENT},       {L"opt", HTCLIENT, HTCLIENT},
        {L"chk", HTCLIENT, HTCLIENT},       {L"combo", HTCLIENT, HTCLIENT},
        {L"edit", HTCLIENT, HTCLIENT},      {L"txt", HTCLIENT, HTCAPTION},
        {L"lbl", HTCAPTION, HTCAPTION},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.pName);
        POINT pt = CentreOf(m_pMain->m_pm, c.pName);
        EXPECT_EQ(HitAt(m_pMain->GetHWND(), pt.x, pt.y), c.nMain);
        EXPECT_EQ(HitAt(dialog.GetHWND(), pt.x, pt.y), c.nDialog);
    }
    ::DestroyWindow(dialog.GetHWND());
}

TEST_F(BaseImpiTest, CaptionBoundsAreStrict) {
    HWND hWnd = m_pMain->GetHWND();
    // Client 400 x 300; caption left 10, top 20, right 10. Row 300 is below the
    // window: on Windows outside the outline, which nothing there answers.
#ifdef _WIN32
    constexpr LRESULT kBelow = HTNOWHERE;
#else
    constexpr LRESULT kBelow = HTCLIENT;
#endif
    struct TCase {
        int x, y;
        LRESULT nWant;
    };
    // Worked bounds: a caption hit needs x > 10, x < 390 (400 − 10) and y > 20. So x 10 and 390
    // and y 20 answer client, while 11, 389 and 21 answer caption. The bottom bound is unused, so
    // y 299 is still caption.
    const TCase cases[] = {
        {10, 50, HTCLIENT}, {11, 50, HTCAPTION}, {390, 250, HTCLIENT}, {389, 250, HTCAPTION},
        {50, 20, HTCLIENT}, {50, 21, HTCAPTION}, {50, 300, kBelow},    {50, 299, HTCAPTION},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(HitAt(hWnd, c.x, c.y), c.nWant);
    }
}

TEST_F(BaseImpiTest, DraggingMovesTheWindowOnlyFromDragAreas) {
    HWND hWnd = m_pMain->GetHWND();
    POINT ptPicture = CentreOf(m_pMain->m_pm, L"picture");
    // Dragging the picture by (70,40) moves the window origin from (100,100) to (170,140).
    UITest::Drag(hWnd, ptPicture.x, ptPicture.y, 70, 40);
    RECT rc;
    ::GetWindowRect(hWnd, &rc);
    EXPECT_EQ(rc.left, 170);
    EXPECT_EQ(rc.top, 140);
    // Each drag starts on a control that answers client, so the (50,50) moves must leave the
    // window where it is.
    for (const wchar_t* pName : {L"btn", L"txt", L"edit"}) {
        POINT pt = CentreOf(m_pMain->m_pm, pName);
        UITest::Drag(hWnd, pt.x, pt.y, 50, 50);
        ::GetWindowRect(hWnd, &rc);
        EXPECT_EQ(rc.left, 170) << "dragged from " << pName;
    }
    // A double click on a drag area does not maximise.
    UITest::DoubleClick(hWnd, ptPicture.x, ptPicture.y);
    UITest::PumpPending();
    EXPECT_FALSE(::IsZoomed(hWnd));
}

TEST_F(BaseImpiTest, MaximiseAndRestoreButtonsFollowTheState) {
    HWND hWnd = m_pMain->GetHWND();
    CControlUI* pMax = m_pMain->m_pm.FindControl(L"maxbtn");
    CControlUI* pRestore = m_pMain->m_pm.FindControl(L"restorebtn");
    ::SendMessageW(hWnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(::IsZoomed(hWnd));
    EXPECT_FALSE(pMax->IsVisible());
    EXPECT_TRUE(pRestore->IsVisible());
    // The maximised window covers the monitor's work area.
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromWindow(hWnd, MONITOR_DEFAULTTOPRIMARY), &mi));
    RECT rc;
    ::GetWindowRect(hWnd, &rc);
    EXPECT_EQ(rc.left, mi.rcWork.left);
    EXPECT_EQ(rc.top, mi.rcWork.top);
    EXPECT_EQ(rc.right, mi.rcWork.right);
    EXPECT_EQ(rc.bottom, mi.rcWork.bottom);
    // A command that leaves the maximised state changes neither button.
    pMax->SetVisible(true);
    ::SendMessageW(hWnd, WM_SYSCOMMAND, SC_MOVE, 0);
    EXPECT_TRUE(pMax->IsVisible());
    // Hidden again so that the restore below is what shows it.
    pMax->SetVisible(false);
    ::SendMessageW(hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(::IsZoomed(hWnd));
    EXPECT_TRUE(pMax->IsVisible());
    EXPECT_FALSE(pRestore->IsVisible());
    ::SendMessageW(hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(::IsIconic(hWnd));
    EXPECT_TRUE(pMax->IsVisible());
    EXPECT_FALSE(pRestore->IsVisible());
}

// The layout has no maxbtn, restorebtn or roundcorner, so maximising and restoring must cope with
// absent buttons and set no region.
TEST_F(BaseImpiTest, LayoutWithoutTheButtonsOrARoundCornerIsFine) {
    CTestMain plain(L"<Window size=\"200,100\"><VerticalLayout/></Window>");
    ASSERT_NE(plain.Create(nullptr, L"plain", UI_WNDSTYLE_DIALOG, 0, 0, 0, 200, 100), nullptr);
    ::SendMessageW(plain.GetHWND(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    ::SendMessageW(plain.GetHWND(), WM_SYSCOMMAND, SC_RESTORE, 0);
    HRGN hRgn = CreateRectRgn(0, 0, 0, 0);
    // GetWindowRgn returns 0 when the window has no region.
    EXPECT_EQ(::GetWindowRgn(plain.GetHWND(), hRgn), 0);
    DeleteObject(hRgn);
    ::DestroyWindow(plain.GetHWND());
}

// On Linux the outline is a window region, made one pixel wider and taller than
// the window as Windows' round-rectangle regions leave out their last column and
// row. On Windows it is the toolkit's outline (a region would clip a layered
// window with hard edges): the painted alpha is cut to it.
TEST_F(BaseImpiTest, OutlineIsTheRoundedRectangleOfEveryNewSize) {
    HWND hWnd = m_pMain->GetHWND();
    // Covers the original size, a taller window and a smaller one, since the outline must be
    // rebuilt on every resize.
    for (SIZE sz : {SIZE{400, 300}, SIZE{400, 420}, SIZE{250, 180}}) {
        SCOPED_TRACE(sz.cy);
        ::SetWindowPos(hWnd, nullptr, 0, 0, sz.cx, sz.cy, SWP_NOMOVE | SWP_NOACTIVATE);
#ifdef _WIN32
        const SIZE szCorner = GetWindowOutline(hWnd);
        EXPECT_EQ(szCorner.cx, 16);
        EXPECT_EQ(szCorner.cy, 16);
#else
        HRGN hRgn = CreateRectRgn(0, 0, 0, 0);
        ASSERT_NE(::GetWindowRgn(hWnd, hRgn), 0);
        RECT rcBox;
        GetRgnBox(hRgn, &rcBox);
        EXPECT_EQ(rcBox.left, 0);
        EXPECT_EQ(rcBox.top, 0);
        EXPECT_EQ(rcBox.right, sz.cx + 1);
        EXPECT_EQ(rcBox.bottom, sz.cy + 1);
        EXPECT_EQ(GetRgnCorner(hRgn).cx, 16);
        DeleteObject(hRgn);
#endif
        UITest::CCapture cap = UITest::CaptureWindow(hWnd);
        ASSERT_EQ(cap.nHeight, sz.cy);
        // With 250 x 180, the corner pixels (0,0), (0,179) and (249,179) must be transparent while
        // (125,179), mid-bottom, is painted.
        EXPECT_EQ(cap.At(0, 0), 0u);
        EXPECT_EQ(cap.At(0, sz.cy - 1), 0u);
        EXPECT_EQ(cap.At(sz.cx - 1, sz.cy - 1), 0u);
        EXPECT_NE(cap.At(sz.cx / 2, sz.cy - 1), 0u);
    }
}

}  // namespace
