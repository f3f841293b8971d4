// The progress panel: its initial texts, how records, the reset and the merge
// wait write into it, and that a panel layout missing children never crashes.
#include <gtest/gtest.h>

#include "tests/ui/PanelWindow.h"
#include "ui/DownloadUI.h"

using namespace DuiLib;

namespace {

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
        m_wnd.m_pm.UpdateLayout();
    }

    CControlUI* Child(int n) {
        return static_cast<IContainerUI*>(m_pRoot->GetInterface(L"IContainer"))->GetItemAt(n);
    }
    std::wstring Text(int n) { return Child(n)->GetText().Str(); }
    int Bar() { return static_cast<CProgressUI*>(Child(1)->GetInterface(L"Progress"))->GetValue(); }

    rwtest::CPanelWindow m_wnd;
    CDownloadUI* m_pCtrl = nullptr;
    CControlUI* m_pRoot = nullptr;
};

_tagDownloadInfo DownloadRecord(double dPercent, const char* pTime, const char* pSpeed) {
    _tagDownloadInfo info;
    info.nType = INFO_TYPE_DOWNLOAD;
    info.dPercent = dPercent;
    info.strTime = pTime;
    info.strSpeed = pSpeed;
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
    EXPECT_EQ(Text(2), L"00:00:00");
    EXPECT_EQ(Text(3), L"0KB/s");
    EXPECT_EQ(Text(4), L"0%");
    EXPECT_EQ(m_pCtrl->GetCount(), 1);
}

TEST_F(PanelTest, InitTranslatesTheStatusLine) {
    rwtest::UseLanguage("ja");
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
        ProgressPanel::Update(m_pRoot, DownloadRecord(c.dPercent, "01:02:05", "1.50MB/s"));
        EXPECT_EQ(Bar(), c.nBar) << c.dPercent;
        EXPECT_EQ(Text(4), c.pPercent) << c.dPercent;
    }
    EXPECT_EQ(Text(0), L"Downloading...");
    EXPECT_EQ(Text(2), L"01:02:05");
    EXPECT_EQ(Text(3), L"1.50MB/s");
}

TEST_F(PanelTest, ResetThenInstallRecordsShowTheNameWidenedOncePerReset) {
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
    EXPECT_EQ(pName->GetWidth(), nWidth + 200);
}

TEST_F(PanelTest, WaitStatusChangesOnlyTheStatusLine) {
    ProgressPanel::Update(m_pRoot, DownloadRecord(100.0, "00:00:00", "0.00B/s"));
    ProgressPanel::ShowWait(m_pRoot);
    EXPECT_EQ(Text(0), L"Please wait a moment...");
    EXPECT_EQ(Bar(), 100);
    EXPECT_EQ(Text(2), L"00:00:00");
    EXPECT_EQ(Text(3), L"0.00B/s");
    EXPECT_EQ(Text(4), L"100%");
}

TEST(PanelBadInput, MissingRootOrChildrenAreSkipped) {
    rwtest::UseBuiltSkin();
    ProgressPanel::Update(nullptr, _tagDownloadInfo{});
    ProgressPanel::Reset(nullptr);
    ProgressPanel::ShowWait(nullptr);
    EXPECT_EQ(ProgressPanel::GetRoot(nullptr), nullptr);

    // A root with only a status line and a label where the bar should be.
    CDialogBuilder builder;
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
    EXPECT_EQ(std::wstring(pContainer->GetItemAt(0)->GetText().Str()), L"Please wait a moment...");
    delete pRoot;

    // A control without any root.
    CDownloadUI empty;
    EXPECT_EQ(ProgressPanel::GetRoot(&empty), nullptr);
}

}  // namespace
