// Windows used from the keyboard alone: the default button has the focus from the
// first picture on and Enter presses it, also after a page change; Tab starts in
// the content and reaches the frame's buttons last; Escape answers a dialog as its
// close command does (after an open drop-down list has taken it); the focus ring
// shows on a filled button and on a light one.
#include <gtest/gtest.h>

#include <memory>

#include "TestWindow.h"
#include "toolkit/Button.h"
#include "toolkit/Combo.h"
#include "toolkit/Win32.h"
#include "toolkit/WindowImplBase.h"

using namespace DuiLib;
using rwtest::CTestWindow;

namespace {

// A dialog's shape: the frame's buttons first in the tree, then a text, a light
// button and the filled default answer; a second page whose default button shows
// when the first page is hidden.
const wchar_t* kDialog =
    L"<Window size=\"400,240\"><Font id=\"0\" name=\"DejaVu Sans\" size=\"13\" default=\"true\"/>"
    L"<VerticalLayout bkcolor=\"#FFFFFFFF\">"
    L"<HorizontalLayout height=\"36\"><Control/>"
    L"<Button name=\"minbtn\" width=\"32\" text=\"_\"/><Button name=\"closebtn\" width=\"32\" "
    L"text=\"x\"/></HorizontalLayout>"
    L"<Text name=\"question\" height=\"60\" text=\"Quit?\"/>"
    L"<HorizontalLayout name=\"page1\" height=\"44\" inset=\"20,0,20,0\" childpadding=\"20\">"
    L"<Button name=\"no\" width=\"120\" textcolor=\"#FF1B1E28\" bkcolor=\"#FFF2F3F5\" text=\"No\"/>"
    L"<Button name=\"yes\" width=\"120\" default=\"true\" textcolor=\"#FFFFFFFF\" "
    L"bkcolor=\"#FF5B3DF5\" text=\"Yes\"/></HorizontalLayout>"
    L"<HorizontalLayout name=\"page2\" height=\"44\" visible=\"false\">"
    L"<Button name=\"retry\" width=\"120\" default=\"true\" text=\"Retry\"/></HorizontalLayout>"
    L"<Combo name=\"combo\" height=\"28\" dropboxsize=\"0,100\"><ListLabelElement text=\"A\"/>"
    L"<ListLabelElement text=\"B\"/></Combo>"
    L"</VerticalLayout></Window>";

const wchar_t* kNoDefault =
    L"<Window size=\"300,200\"><VerticalLayout bkcolor=\"#FFFFFFFF\">"
    L"<HorizontalLayout height=\"36\"><Control/><Button name=\"closebtn\" width=\"32\"/>"
    L"</HorizontalLayout><Button name=\"first\" height=\"30\" text=\"First\"/>"
    L"<Button name=\"second\" height=\"30\" text=\"Second\"/></VerticalLayout></Window>";

// A WindowImplBase dialog over the layout text, which records its system commands.
class CKeyDialog : public WindowImplBase {
public:
    explicit CKeyDialog(const wchar_t* pLayout) : m_pLayout(pLayout) {}
    std::vector<WPARAM> m_vecSysCommands;
    bool m_bGone = false;

protected:
    CDuiString GetSkinFile() override { return m_pLayout; }
    LPCTSTR GetWindowClassName() const override { return L"KeyDialog"; }
    LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override {
        m_vecSysCommands.push_back(wParam & 0xFFF0);
        return WindowImplBase::OnSysCommand(uMsg, wParam, lParam, bHandled);
    }
    void OnFinalMessage(HWND hWnd) override {
        WindowImplBase::OnFinalMessage(hWnd);
        m_bGone = true;
    }

private:
    const wchar_t* m_pLayout;
};

bool Near(uint32_t a, uint32_t b, int nTolerance) {
    for (int s = 0; s < 24; s += 8) {
        if (std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)) >
            nTolerance)
            return false;
    }
    return true;
}

// Whether a pixel near the colour lies in the band just inside a control's left
// edge, at its middle height (where the ring runs).
bool RingAt(HWND hWnd, CControlUI* pControl, uint32_t dwColour) {
    UITest::CCapture shot = UITest::CaptureWindow(hWnd);
    const RECT& rc = pControl->GetPos();
    int y = (rc.top + rc.bottom) / 2;
    for (int x = rc.left + 1; x < rc.left + 8; ++x) {
        if (Near(shot.At(x, y), dwColour, 40)) return true;
    }
    return false;
}

class KeyboardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { rwtest::UseOffscreenDisplay(); }
    void TearDown() override {
        if (m_pDialog && ::IsWindow(m_pDialog->GetHWND())) ::DestroyWindow(m_pDialog->GetHWND());
        if (m_pWnd && ::IsWindow(*m_pWnd)) ::DestroyWindow(*m_pWnd);
        UITest::PumpPending();
    }
    CKeyDialog& OpenDialog() {
        m_pDialog = std::make_unique<CKeyDialog>(kDialog);
        m_pDialog->Create(nullptr, L"dialog", WS_POPUP | WS_VISIBLE, 0, 40, 40, 400, 240);
        EXPECT_TRUE(::IsWindow(m_pDialog->GetHWND()));
        UITest::PumpPending();
        return *m_pDialog;
    }
    CControlUI* Find(const wchar_t* pName) {
        return m_pDialog->GetPaintManager().FindControl(pName);
    }
    CControlUI* Focus() { return m_pDialog->GetPaintManager().GetFocus(); }
    void Press(WPARAM vk, uint32_t nMods = 0) {
        UITest::Key(m_pDialog->GetHWND(), vk, nMods);
        UITest::PumpPending();
    }

    std::unique_ptr<CKeyDialog> m_pDialog;
    std::unique_ptr<CTestWindow> m_pWnd;
};

TEST_F(KeyboardTest, TheDefaultButtonHasTheFocusFromTheStartAndEnterPressesIt) {
    CKeyDialog& dlg = OpenDialog();
    EXPECT_EQ(Focus(), Find(L"yes"));
    // No ring before the keyboard is used.
    EXPECT_FALSE(dlg.GetPaintManager().IsFocusVisible());
    int nClicks = 0;
    struct CCount : INotifyUI {
        int* p;
        void Notify(TNotifyUI& msg) override {
            if (msg.sType == DUI_MSGTYPE_CLICK && msg.pSender->GetName() == L"yes") ++*p;
        }
    } count;
    count.p = &nClicks;
    dlg.GetPaintManager().AddNotifier(&count);
    Press(VK_RETURN);
    EXPECT_EQ(nClicks, 1);
    // A page change hides the focused button: the new page's default takes the focus.
    Find(L"page1")->SetVisible(false);
    Find(L"page2")->SetVisible(true);
    UITest::PumpPending();
    EXPECT_EQ(Focus(), Find(L"retry"));
    dlg.GetPaintManager().RemoveNotifier(&count);
}

TEST_F(KeyboardTest, TabStartsInTheContentAndReachesTheFrameButtonsLast) {
    OpenDialog();
    // From the default answer on: the combo, then the frame's buttons, then the
    // content from its start.
    const wchar_t* pOrder[] = {L"combo", L"minbtn", L"closebtn", L"no", L"yes"};
    for (const wchar_t* pName : pOrder) {
        Press(VK_TAB);
        EXPECT_EQ(Focus(), Find(pName)) << "Tab to " << pName;
    }
    Press(VK_TAB, UITest::WITH_SHIFT);
    EXPECT_EQ(Focus(), Find(L"no"));

    // Without a default button the first Tab lands in the content, not on a frame button.
    m_pWnd = std::make_unique<CTestWindow>(kNoDefault);
    ASSERT_NE(m_pWnd->CreateAt(60, 60, 300, 200), nullptr);
    UITest::PumpPending();
    EXPECT_EQ(m_pWnd->m_pm.GetFocus(), nullptr);
    UITest::Key(*m_pWnd, VK_TAB);
    UITest::PumpPending();
    EXPECT_EQ(m_pWnd->m_pm.GetFocus(), m_pWnd->Find(L"first"));
    UITest::Key(*m_pWnd, VK_TAB, UITest::WITH_SHIFT);
    UITest::Key(*m_pWnd, VK_TAB, UITest::WITH_SHIFT);
    UITest::PumpPending();
    EXPECT_EQ(m_pWnd->m_pm.GetFocus(), m_pWnd->Find(L"second"));
}

TEST_F(KeyboardTest, EscapeAnswersTheDialogAsItsCloseCommandAfterAnOpenListTookIt) {
    CKeyDialog& dlg = OpenDialog();
    auto* pCombo = static_cast<CComboUI*>(Find(L"combo"));
    pCombo->SetFocus();
    Press(VK_SPACE);  // opens the list
    ASSERT_EQ(dlg.GetPaintManager().GetDropDown(), pCombo);
    Press(VK_ESCAPE);
    EXPECT_EQ(dlg.GetPaintManager().GetDropDown(), nullptr);
    EXPECT_TRUE(dlg.m_vecSysCommands.empty());
    EXPECT_FALSE(dlg.m_bGone);
    Press(VK_ESCAPE);
    EXPECT_TRUE(UITest::PumpUntil([&] { return dlg.m_bGone; }, 5000));
    ASSERT_EQ(dlg.m_vecSysCommands.size(), 1u);
    EXPECT_EQ(dlg.m_vecSysCommands[0], static_cast<WPARAM>(SC_CLOSE));
}

TEST_F(KeyboardTest, TheFocusRingShowsOnFilledAndOnLightButtons) {
    CKeyDialog& dlg = OpenDialog();
    HWND hWnd = dlg.GetHWND();
    // Focused but not by keyboard: the filled button shows no white ring.
    EXPECT_FALSE(RingAt(hWnd, Find(L"yes"), 0xFFFFFF));
    Press(VK_TAB, UITest::WITH_SHIFT);  // to "no", then back by keyboard
    EXPECT_TRUE(RingAt(hWnd, Find(L"no"), 0x1B1E28)) << "a dark ring on the light button";
    Press(VK_TAB);
    EXPECT_EQ(Focus(), Find(L"yes"));
    EXPECT_TRUE(RingAt(hWnd, Find(L"yes"), 0xFFFFFF)) << "a white ring on the filled button";
    EXPECT_FALSE(RingAt(hWnd, Find(L"no"), 0x1B1E28)) << "no ring where the focus left";
}

}  // namespace
