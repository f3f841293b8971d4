// The progress panel: its initial texts, how records, the reset and the merge
// wait write into it, and that a panel layout missing children never crashes.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/ui/PanelWindow.h"
#include "ui/DownloadUI.h"

using namespace DuiLib;

namespace {

// The fixture builds an offscreen window from the built-in skin in English, finds DownloadCtrl and
// runs Init with empty arguments so the panel root exists. The tests read the root's children by
// index: 0 status line, 1 progress bar, 2 time left or install name, 3 speed, 4 percent.
class PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        rwtest::UseBuiltSkin();
        rwtest::UseLanguage("en");
        ASSERT_NE(m_wnd.CreateOffscreen(), nullptr);
        m_pCtrl = static_cast<CDownloadUI*>(m_wnd.Find(L"DownloadCtrl"));
        ASSERT_NE(m_pCtrl, nullptr);
        m_pCtrl->Init(L"", L"");
        m_pRoot = ProgressPanel::GetRoot(m_pCtrl);
        ASSERT_NE(m_pRoot, nullptr);
        // Layout runs here so that widths read later, as in the reset test, are laid-out sizes
        // before any record changes them.
        m_wnd.m_pm.UpdateLayout();
    }

    // There is no null check here, so this relies on SetUp having asserted the root and on the
    // root being a container.
    CControlUI* Child(int n) {
        return static_cast<IContainerUI*>(m_pRoot->GetInterface(L"IContainer"))->GetItemAt(n);
    }
    std::wstring Text(int n) { return Child(n)->GetText().Str(); }
    // Child 1 must expose the Progress interface, and its value is an int, so the panel has
    // already cut any fraction.
    int Bar() { return static_cast<CProgressUI*>(Child(1)->GetInterface(L"Progress"))->GetValue(); }

    rwtest::CPanelWindow m_wnd;
    CDownloadUI* m_pCtrl = nullptr;
    CControlUI* m_pRoot = nullptr;
};

_tagDownloadInfo DownloadRecord(double dPercent, double dSpeed, uint64_t nDone, uint64_t nTotal) {
    _tagDownloadInfo info;
    info.nType = INFO_TYPE_DOWNLOAD;
    info.dPercent = dPercent;
    info.dSpeed = dSpeed;
    info.nBytesDone = nDone;
    info.nBytesTotal = nTotal;
    return info;
}

_tagDownloadInfo InstallRecord(double dPercent, const wchar_t* pName) {
    _tagDownloadInfo info;
    info.nType = INFO_TYPE_INSTALL;
    info.dPercent = dPercent;
    info.wstrName = pName;
    return info;
}

TEST_F(PanelTest, InitialTextsBeforeTheFirstRecord) {
    EXPECT_EQ(Text(0), L"Downloading...");
    EXPECT_EQ(Bar(), 0);
    // No speed is known yet: no made-up zero time or speed.
    EXPECT_EQ(Text(2), L"Calculating...");
    EXPECT_EQ(Text(3), L"");
    EXPECT_EQ(Text(4), L"0%");
    // The control holds exactly one child, the panel root that Init created.
    EXPECT_EQ(m_pCtrl->GetCount(), 1);
}

TEST_F(PanelTest, InitTranslatesTheStatusLine) {
    rwtest::UseLanguage("ja");
    // This is a standalone control outside any window. Init's first argument becomes the root's
    // name, and the status text is translated by whatever language is active when Init runs.
    CDownloadUI panel;
    panel.Init(L"root", L"");
    ASSERT_EQ(panel.GetCount(), 1);
    EXPECT_EQ(panel.GetItemAt(0)->GetName(), CDuiString(L"root"));
    auto* pRoot = static_cast<IContainerUI*>(panel.GetItemAt(0)->GetInterface(L"IContainer"));
    EXPECT_EQ(std::wstring(pRoot->GetItemAt(0)->GetText().Str()), L"ダウンロード中…");
    rwtest::UseLanguage("en");
}

TEST_F(PanelTest, DownloadRecordsTruncateThePercent) {
    struct {
        double dPercent;
        int nBar;
        const wchar_t* pPercent;
    } cases[] = {{99.9, 99, L"99%"}, {0.4, 0, L"0%"}, {57.99, 57, L"57%"}, {100.0, 100, L"100%"}};
    for (const auto& c : cases) {
        ProgressPanel::Update(m_pRoot, DownloadRecord(c.dPercent, 1.5 * 1048576, 0, 5 * 1048576));
        EXPECT_EQ(Bar(), c.nBar) << c.dPercent;
        EXPECT_EQ(Text(4), c.pPercent) << c.dPercent;
    }
    // 1.5 MiB/s with 5.5 MiB left: 3 s.
    ProgressPanel::Update(m_pRoot, DownloadRecord(45.0, 1.5 * 1048576, 1048576, 6.5 * 1048576));
    EXPECT_EQ(Text(0), L"Downloading...");
    // 6.5 MiB minus the 1 MiB done leaves 5.5 MiB, and 5.5 / 1.5 is about 3.67 s, shown as
    // 00:00:03, so seconds are cut, not rounded.
    EXPECT_EQ(Text(2), L"Time left: 00:00:03");
    EXPECT_EQ(Text(3), L"1.5\u00A0MB/s");
}

// The panel in the user's language, and a stalled download's state and speed.
TEST_F(PanelTest, LanguageAndStalledState) {
    // German formats the same record with a comma as the decimal mark and a non-breaking space
    // before the percent sign.
    rwtest::UseLanguage("de");
    ProgressPanel::Update(m_pRoot, DownloadRecord(45.0, 1.5 * 1048576, 1048576, 6.5 * 1048576));
    EXPECT_EQ(Text(0), L"Wird heruntergeladen...");
    EXPECT_EQ(Text(2), L"Restzeit: 00:00:03");
    EXPECT_EQ(Text(3), L"1,5\u00A0MB/s");
    EXPECT_EQ(Text(4), L"45\u00A0%");

    // The extra true marks the download as stalled. The status switches, the time left is emptied
    // and the speed reads zero, while the bar and the percent keep 45.
    ProgressPanel::Update(m_pRoot, DownloadRecord(45.0, 1.5 * 1048576, 1048576, 6.5 * 1048576),
                          true);
    EXPECT_EQ(Text(0), L"Download stockt, warte auf Daten...");
    EXPECT_EQ(Text(2), L"");
    EXPECT_EQ(Text(3), L"0\u00A0KB/s");
    EXPECT_EQ(Text(4), L"45\u00A0%");
    EXPECT_EQ(Bar(), 45);

    // The end of a phase fills the bar whatever the last record said.
    ProgressPanel::Complete(m_pRoot);
    EXPECT_EQ(Bar(), 100);
    EXPECT_EQ(Text(4), L"100\u00A0%");
    rwtest::UseLanguage("en");
}

TEST_F(PanelTest, ResetThenInstallRecordsShowTheNameWidenedOncePerReset) {
    // Child 2 is kept so the test can check that the install name reuses the control that showed
    // the time left.
    CControlUI* pName = Child(2);
    const int nWidth = pName->GetWidth();
    ProgressPanel::Reset(m_pRoot);
    EXPECT_EQ(Text(0), L"Please wait a moment...");
    EXPECT_EQ(Bar(), 0);
    EXPECT_FALSE(Child(2)->IsVisible());
    EXPECT_FALSE(Child(3)->IsVisible());
    EXPECT_EQ(Text(4), L"0%");

    // A record without a name keeps the column hidden with the empty time text.
    ProgressPanel::Update(m_pRoot, InstallRecord(3, L""));
    EXPECT_FALSE(pName->IsVisible());
    EXPECT_EQ(Text(2), L"");

    ProgressPanel::Update(m_pRoot, InstallRecord(57.9, L"Corvanta Reelwright"));
    m_wnd.m_pm.UpdateLayout();
    EXPECT_EQ(Text(0), L"Installing...");
    EXPECT_TRUE(pName->IsVisible());
    EXPECT_EQ(Text(2), L"Corvanta Reelwright");
    // The first named record after a reset adds 100 to the name column's width.
    EXPECT_EQ(pName->GetWidth(), nWidth + 100);
    EXPECT_EQ(Bar(), 57);
    EXPECT_EQ(Text(4), L"57%");
    EXPECT_EQ(Text(3), L"");

    ProgressPanel::Update(m_pRoot, InstallRecord(80, L"Corvanta Reelwright"));
    m_wnd.m_pm.UpdateLayout();
    EXPECT_EQ(pName->GetWidth(), nWidth + 100) << "widened once per reset";

    // The next reset hides it; the next name widens it again.
    ProgressPanel::Reset(m_pRoot);
    ProgressPanel::Update(m_pRoot, InstallRecord(1, L".NET Framework"));
    m_wnd.m_pm.UpdateLayout();
    // A second reset followed by a name widens the column again, so it grows by 100 per reset,
    // which gives nWidth + 200 here.
    EXPECT_EQ(pName->GetWidth(), nWidth + 200);
}

TEST_F(PanelTest, WaitStatusChangesOnlyTheStatusLine) {
    ProgressPanel::Update(m_pRoot, DownloadRecord(100.0, 0.0, 100, 100));
    ProgressPanel::ShowWait(m_pRoot);
    EXPECT_EQ(Text(0), L"Please wait a moment...");
    EXPECT_EQ(Bar(), 100);
    EXPECT_EQ(Text(2), L"");
    EXPECT_EQ(Text(3), L"");
    EXPECT_EQ(Text(4), L"100%");
}

TEST(PanelBadInput, MissingRootOrChildrenAreSkipped) {
    rwtest::UseBuiltSkin();
    // Every entry point accepts a null root and does nothing, and GetRoot of null answers null.
    ProgressPanel::Update(nullptr, _tagDownloadInfo{});
    ProgressPanel::Reset(nullptr);
    ProgressPanel::ShowWait(nullptr);
    EXPECT_EQ(ProgressPanel::GetRoot(nullptr), nullptr);

    // A root with only a status line and a label where the bar should be.
    CDialogBuilder builder;
    // Child 1 is a plain label, so Update finds no Progress interface there and must skip the bar;
    // children 2 to 4 do not exist at all.
    CControlUI* pRoot = builder.Create(L"<Container><Label/><Label/></Container>");
    ASSERT_NE(pRoot, nullptr);
    _tagDownloadInfo info;
    info.nType = INFO_TYPE_INSTALL;
    info.wstrName = L"x";
    info.dPercent = 50;
    ProgressPanel::Update(pRoot, info);
    ProgressPanel::Reset(pRoot);
    ProgressPanel::ShowWait(pRoot);
    auto* pContainer = static_cast<IContainerUI*>(pRoot->GetInterface(L"IContainer"));
    // ShowWait ran last, and it still wrote its text into the one status line present.
    EXPECT_EQ(std::wstring(pContainer->GetItemAt(0)->GetText().Str()), L"Please wait a moment...");
    // This control is attached to no window, so the test frees it itself.
    delete pRoot;

    // A control without any root.
    CDownloadUI empty;
    // A control whose Init never ran has no root.
    EXPECT_EQ(ProgressPanel::GetRoot(&empty), nullptr);
}

}  // namespace
