// Controls driven by injected input: buttons, check boxes and options, keyboard
// focus, the edit field, the combo box and its list, the progress bar and labels.
#include <gtest/gtest.h>

#include "TestWindow.h"
#include "toolkit/Combo.h"
#include "toolkit/Edit.h"
#include "toolkit/Label.h"
#include "toolkit/ListLabelElement.h"
#include "toolkit/Progress.h"
#include "toolkit/Win32.h"

using namespace DuiLib;
using rwtest::CTestWindow;

namespace {

// The layout every test builds: controls stacked in a 400 by 400 window with a 10-pixel inset,
// "off" disabled, "chk" and option "a" selected at the start, an edit of at most 10 characters, a
// three-item combo whose items carry user data, and two labels sharing a row.
const wchar_t* kLayout =
    L"<Window size=\"400,400\"><Font id=\"0\" name=\"DejaVu Sans\" size=\"13\" default=\"true\"/>"
    L"<VerticalLayout bkcolor=\"#FFFFFFFF\" inset=\"10,10,10,10\" childpadding=\"6\">"
    L"<Button name=\"ok\" height=\"32\" text=\"OK\"/>"
    L"<Button name=\"off\" height=\"32\" text=\"Off\" enabled=\"false\"/>"
    L"<CheckBox name=\"chk\" height=\"24\" text=\"Accept\" selected=\"true\"/>"
    L"<HorizontalLayout height=\"24\">"
    L"<Option name=\"a\" group=\"g\" text=\"A\" selected=\"true\"/><Option name=\"b\" group=\"g\" "
    L"text=\"B\"/>"
    L"</HorizontalLayout>"
    L"<Edit name=\"edit\" height=\"32\" maxchar=\"10\"/>"
    L"<Combo name=\"combo\" height=\"32\" dropboxsize=\"0,200\">"
    L"<ListLabelElement text=\"English\" userdata=\"en\"/><ListLabelElement text=\"Deutsch\" "
    L"userdata=\"de\"/>"
    L"<ListLabelElement text=\"日本語\" userdata=\"ja\"/></Combo>"
    L"<Progress name=\"bar\" height=\"8\" value=\"10\"/>"
    L"<HorizontalLayout height=\"24\"><Label name=\"auto\" autocalcwidth=\"true\" text=\"Hi\"/>"
    L"<Label name=\"after\" text=\"x\"/></HorizontalLayout>"
    L"</VerticalLayout></Window>";

// Each test gets its own window, made in SetUp and destroyed in TearDown, so focus, selection and
// recorded notifications never carry over from one test to the next.
class ControlsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { rwtest::UseOffscreenDisplay(); }
    void SetUp() override {
        m_pWnd = std::make_unique<CTestWindow>(kLayout);
        // The window is placed at 50,50 with the layout's own 400 by 400 size; a null handle stops
        // the test here.
        ASSERT_NE(m_pWnd->CreateAt(50, 50, 400, 400), nullptr);
        UITest::PumpPending();
        // Clearing what creation may have reported lets each test count only what its own input
        // caused, and makes front() in the check box test its first click.
        m_pWnd->m_vecNotify.clear();
    }
    void TearDown() override {
        ::DestroyWindow(*m_pWnd);
        UITest::PumpPending();
    }
    void ClickOn(const wchar_t* pName) {
        POINT pt = m_pWnd->CentreOf(pName);
        UITest::Click(*m_pWnd, pt.x, pt.y);
        UITest::PumpPending();
    }
    std::unique_ptr<CTestWindow> m_pWnd;
};

TEST_F(ControlsTest, ButtonsReportClicksOnlyWhenPressedAndReleasedOnThemWhileEnabled) {
    ClickOn(L"ok");
    EXPECT_EQ(m_pWnd->CountNotify(L"click", L"ok"), 1u);
    ClickOn(L"off");
    EXPECT_EQ(m_pWnd->CountNotify(L"click", L"off"), 0u);
    // Pressed on the button, released elsewhere: no click.
    POINT pt = m_pWnd->CentreOf(L"ok");
    UITest::MouseDown(*m_pWnd, pt.x, pt.y);
    // Drags 100 pixels below the centre, well off the 32-pixel-high button, before releasing
    // there.
    UITest::MouseMove(*m_pWnd, pt.x, pt.y + 100, true);
    UITest::MouseUp(*m_pWnd, pt.x, pt.y + 100);
    UITest::PumpPending();
    EXPECT_EQ(m_pWnd->CountNotify(L"click", L"ok"), 1u);
}

TEST_F(ControlsTest, HoverAndPressedStatesFollowTheMouse) {
    auto* pOk = static_cast<CButtonUI*>(m_pWnd->Find(L"ok"));
    POINT pt = m_pWnd->CentreOf(L"ok");
    UITest::MouseMove(*m_pWnd, pt.x, pt.y);
    UITest::PumpPending();
    EXPECT_TRUE(pOk->GetButtonState() & UISTATE_HOT);
    UITest::MouseDown(*m_pWnd, pt.x, pt.y);
    UITest::PumpPending();
    EXPECT_TRUE(pOk->GetButtonState() & UISTATE_PUSHED);
    UITest::MouseUp(*m_pWnd, pt.x, pt.y);
    // 395,395 lies in the window's inset and off the button, so the button is neither hot nor
    // pressed.
    UITest::MouseMove(*m_pWnd, 395, 395);
    UITest::PumpPending();
    EXPECT_FALSE(pOk->GetButtonState() & (UISTATE_HOT | UISTATE_PUSHED));
}

// Disabling a window (a modal dialog opened over it) leaves nothing hot or pressed in
// it, and the press it cancelled gives no click when the button comes up later.
TEST_F(ControlsTest, DisablingTheWindowCancelsHoverAndPress) {
    auto* pOk = static_cast<CButtonUI*>(m_pWnd->Find(L"ok"));
    POINT pt = m_pWnd->CentreOf(L"ok");
    UITest::MouseMove(*m_pWnd, pt.x, pt.y);
    UITest::MouseDown(*m_pWnd, pt.x, pt.y);
    UITest::PumpPending();
    ASSERT_TRUE(pOk->GetButtonState() & UISTATE_PUSHED);
    ::EnableWindow(*m_pWnd, FALSE);
    UITest::PumpPending();
    EXPECT_FALSE(pOk->GetButtonState() & (UISTATE_HOT | UISTATE_PUSHED | UISTATE_CAPTURED));
    ::EnableWindow(*m_pWnd, TRUE);
    UITest::MouseUp(*m_pWnd, pt.x, pt.y);
    UITest::PumpPending();
    // The release comes after re-enabling, over the same button, and still gives no click because
    // the press was cancelled.
    EXPECT_EQ(m_pWnd->CountNotify(L"click", L"ok"), 0u);
    // The next move over the button makes it hot again.
    UITest::MouseMove(*m_pWnd, pt.x + 1, pt.y);
    UITest::PumpPending();
    EXPECT_TRUE(pOk->GetButtonState() & UISTATE_HOT);
}

TEST_F(ControlsTest, CheckBoxReportsItsClickBeforeItsStateChanges) {
    auto* pChk = static_cast<CCheckBoxUI*>(m_pWnd->Find(L"chk"));
    ASSERT_TRUE(pChk->GetCheck());
    ClickOn(L"chk");
    ASSERT_EQ(m_pWnd->CountNotify(L"click", L"chk"), 1u);
    // bSenderChecked is true: the click was reported while the box still had its initial checked
    // state.
    EXPECT_TRUE(m_pWnd->m_vecNotify.front().bSenderChecked);  // still checked when reported
    EXPECT_FALSE(pChk->GetCheck());
    ClickOn(L"chk");
    EXPECT_TRUE(pChk->GetCheck());
}

TEST_F(ControlsTest, OptionsOfAGroupAreExclusive) {
    auto* pA = static_cast<COptionUI*>(m_pWnd->Find(L"a"));
    auto* pB = static_cast<COptionUI*>(m_pWnd->Find(L"b"));
    ClickOn(L"b");
    EXPECT_FALSE(pA->IsSelected());
    EXPECT_TRUE(pB->IsSelected());
    // Clicking the already selected option of a group leaves it selected rather than toggling it
    // off.
    ClickOn(L"b");
    EXPECT_TRUE(pB->IsSelected());
}

TEST_F(ControlsTest, TabMovesTheFocusAndEnterPressesTheFocusedButton) {
    // With no focus yet, the first Tab lands on "ok", the first control in the layout.
    UITest::Key(*m_pWnd, VK_TAB);
    UITest::PumpPending();
    EXPECT_EQ(m_pWnd->m_pm.GetFocus(), m_pWnd->Find(L"ok"));
    UITest::Key(*m_pWnd, VK_RETURN);
    UITest::PumpPending();
    EXPECT_EQ(m_pWnd->CountNotify(L"click", L"ok"), 1u);
    // The disabled button is skipped; Shift+Tab goes back.
    UITest::Key(*m_pWnd, VK_TAB);
    UITest::PumpPending();
    EXPECT_EQ(m_pWnd->m_pm.GetFocus(), m_pWnd->Find(L"chk"));
    // Space on the focused check box toggles it from its initial checked state to unchecked.
    UITest::Key(*m_pWnd, VK_SPACE);
    UITest::PumpPending();
    EXPECT_FALSE(static_cast<CCheckBoxUI*>(m_pWnd->Find(L"chk"))->GetCheck());
    UITest::Key(*m_pWnd, VK_TAB, UITest::WITH_SHIFT);
    UITest::PumpPending();
    EXPECT_EQ(m_pWnd->m_pm.GetFocus(), m_pWnd->Find(L"ok"));
}

TEST_F(ControlsTest, EditTakesTypingCaretMovesSelectionAndClipboard) {
    auto* pEdit = static_cast<CEditUI*>(m_pWnd->Find(L"edit"));
    ClickOn(L"edit");
    EXPECT_EQ(m_pWnd->m_pm.GetFocus(), pEdit);
    UITest::Type(*m_pWnd, L"abcdef");
    UITest::PumpPending();
    EXPECT_EQ(pEdit->GetText().Str(), L"abcdef");
    EXPECT_EQ(pEdit->GetCaret(), 6);
    UITest::Key(*m_pWnd, VK_LEFT);
    UITest::Key(*m_pWnd, VK_LEFT);
    // Trace: after typing, the caret is at 6; two Left keys bring it to 4, and Backspace removes
    // the character before it, "d", leaving "abcef" with the caret at 3.
    UITest::Key(*m_pWnd, VK_BACK);
    UITest::PumpPending();
    EXPECT_EQ(pEdit->GetText().Str(), L"abcef");
    // Shift+Home selects "abc" from the caret back to 0; Ctrl+C copies it, End moves the caret to
    // 5, and Ctrl+V inserts "abc" there, giving "abcefabc".
    UITest::Key(*m_pWnd, VK_HOME, UITest::WITH_SHIFT);
    UITest::Key(*m_pWnd, 'C', UITest::WITH_CONTROL);
    UITest::Key(*m_pWnd, VK_END);
    UITest::Key(*m_pWnd, 'V', UITest::WITH_CONTROL);
    UITest::PumpPending();
    EXPECT_EQ(pEdit->GetText().Str(), L"abcefabc");
    // maxchar 10 cuts a paste; line breaks become spaces.
    CEditUI::SetClipboardText(L"x\ny\r\nzzzz");
    UITest::Key(*m_pWnd, 'V', UITest::WITH_CONTROL);
    UITest::PumpPending();
    EXPECT_EQ(pEdit->GetText().Str(), L"abcefabcx ");
    UITest::Key(*m_pWnd, 'A', UITest::WITH_CONTROL);
    UITest::Type(*m_pWnd, L"Z");
    UITest::PumpPending();
    EXPECT_EQ(pEdit->GetText().Str(), L"Z");
    EXPECT_GE(m_pWnd->CountNotify(L"textchanged", L"edit"), 1u);
    // A click places the caret by position: at the far left it goes before the text.
    RECT rc = pEdit->GetPos();
    UITest::Click(*m_pWnd, rc.left + 2, (rc.top + rc.bottom) / 2);
    UITest::PumpPending();
    EXPECT_EQ(pEdit->GetCaret(), 0);
}

TEST_F(ControlsTest, ComboDropsDownSelectsWithMouseAndArrowKeysAndReportsEachChange) {
    auto* pCombo = static_cast<CComboUI*>(m_pWnd->Find(L"combo"));
    EXPECT_EQ(pCombo->GetCurSel(), -1);
    ClickOn(L"combo");
    ASSERT_TRUE(pCombo->IsDropped());
    RECT rcList = pCombo->GetDropListRect();
    // The second row of the list.
    int nRow = (rcList.bottom - rcList.top - 8) / 3;
    int y = rcList.top + 4 + nRow + nRow / 2;
    UITest::MouseMove(*m_pWnd, rcList.left + 20, y);
    UITest::MouseDown(*m_pWnd, rcList.left + 20, y);
    UITest::MouseUp(*m_pWnd, rcList.left + 20, y);
    UITest::PumpPending();
    EXPECT_FALSE(pCombo->IsDropped());
    EXPECT_EQ(pCombo->GetCurSel(), 1);
    ASSERT_EQ(m_pWnd->CountNotify(L"itemselect", L"combo"), 1u);
    EXPECT_EQ(pCombo->GetText().Str(), L"Deutsch");
    // Arrow keys while focused and closed.
    UITest::Key(*m_pWnd, VK_DOWN);
    UITest::PumpPending();
    EXPECT_EQ(pCombo->GetCurSel(), 2);
    UITest::Key(*m_pWnd, VK_DOWN);
    UITest::Key(*m_pWnd, VK_UP);
    UITest::Key(*m_pWnd, VK_UP);
    UITest::PumpPending();
    EXPECT_EQ(pCombo->GetCurSel(), 0);
    // Count trace: the mouse gives 1, Down to 2 gives 2, the second Down at the last item changes
    // nothing, and the two Ups to 1 and 0 give 3 and 4.
    EXPECT_EQ(m_pWnd->CountNotify(L"itemselect", L"combo"), 4u);
    // Selecting the selected item reports nothing; Escape closes an open list.
    pCombo->SelectItem(0);
    EXPECT_EQ(m_pWnd->CountNotify(L"itemselect", L"combo"), 4u);
    pCombo->OpenDropList();
    UITest::Key(*m_pWnd, VK_ESCAPE);
    UITest::PumpPending();
    EXPECT_FALSE(pCombo->IsDropped());
    // Inserting before the selection keeps the same item selected; user data stays.
    auto* pItem = new CListLabelElementUI;
    pItem->SetText(L"Français");
    pItem->SetUserData(L"fr");
    ASSERT_TRUE(pCombo->AddAt(pItem, 0));
    // The new item at index 0 pushes "English" from 0 to 1, and the selection follows it.
    EXPECT_EQ(pCombo->GetCurSel(), 1);
    EXPECT_EQ(pCombo->GetItemAt(1)->GetUserData().Str(), L"en");
    // A click outside the open list closes it without selecting.
    pCombo->OpenDropList();
    // This point lies in the window's top right inset, away from the combo and its list.
    UITest::Click(*m_pWnd, 395, 5);
    UITest::PumpPending();
    EXPECT_FALSE(pCombo->IsDropped());
    EXPECT_EQ(pCombo->GetCurSel(), 1);
}

TEST_F(ControlsTest, ProgressClampsItsValueAndLabelsCanSizeToTheirText) {
    auto* pBar = static_cast<CProgressUI*>(m_pWnd->Find(L"bar"));
    pBar->SetValue(150);
    // The test expects values above 100 to be clamped to 100 and negative ones to 0.
    EXPECT_EQ(pBar->GetValue(), 100);
    pBar->SetValue(-5);
    EXPECT_EQ(pBar->GetValue(), 0);
    auto* pAuto = static_cast<CLabelUI*>(m_pWnd->Find(L"auto"));
    m_pWnd->m_pm.UpdateLayout();
    int nShort = pAuto->GetWidth();
    pAuto->SetText(L"A much longer text than before");
    m_pWnd->m_pm.UpdateLayout();
    EXPECT_GT(pAuto->GetWidth(), nShort + 50);
    // The labels share a row with no child padding, so "after" starts exactly where the grown
    // "auto" ends.
    EXPECT_EQ(m_pWnd->Find(L"after")->GetPos().left, pAuto->GetPos().right);
}

}  // namespace
