// The feature slideshow: the slide order and captions, the effect numbers, the
// transition painting its frames and ending on the new picture, and layouts
// that lack controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tests/ui/PanelWindow.h"
#include "toolkit/UITest.h"
#include "ui/AnimLayout.h"
#include "ui/Slideshow.h"

using namespace DuiLib;

namespace {

class SlideshowTest : public ::testing::Test {
protected:
    void SetUp() override {
        rwtest::UseBuiltSkin();
        rwtest::UseLanguage("en");
        Slideshow::SetCounter(0);
    }
};

// Counts the paints of a transition through the window's paint messages.
TEST_F(SlideshowTest, SlidesCycleWithTheirCaptionsAndPictures) {
    rwtest::CPanelWindow wnd;
    ASSERT_NE(wnd.CreateOffscreen(), nullptr);
    CControlUI* pTitle = wnd.Find(L"Download_PageAnima_Title");
    CControlUI* pText = wnd.Find(L"Download_PageAnima_Text");
    CControlUI* pAnim = wnd.Find(L"AnimLayout");
    ASSERT_TRUE(pTitle && pText && pAnim);
    wnd.m_pm.UpdateLayout();
    const int nTitleW = pTitle->GetWidth();
    const int nTextH = pText->GetHeight();

    struct {
        int nSlide;
        int x;
        const wchar_t* pTitle;
        const wchar_t* pImage;
    } expected[] = {{1, 336, L"Quick Start, No Hassle", L"file='Download_Pic1.png'"},
                    {2, 36, L"Flexible Editing Options", L"file='Download_Pic2.png'"},
                    {3, 336, L"Advanced Multi-Track Editing", L"file='Download_Pic3.png'"},
                    {1, 336, L"Quick Start, No Hassle", L"file='Download_Pic1.png'"}};
    for (const auto& e : expected) {
        Slideshow::NextSlide(wnd.m_pm);
        // The transition runs on the window's timer; the slide is complete when it ends.
        EXPECT_TRUE(UITest::PumpUntil(
            [&] { return !static_cast<AnimLayout*>(pAnim)->IsAnimating(); }, 8000));
        wnd.m_pm.UpdateLayout();
        EXPECT_EQ(Slideshow::GetCounter(), e.nSlide);
        EXPECT_EQ(std::wstring(pTitle->GetText().Str()), e.pTitle);
        EXPECT_EQ(std::wstring(pAnim->GetBkImage()), e.pImage);
        EXPECT_EQ(pTitle->GetPos().left, e.x);
        EXPECT_EQ(pTitle->GetPos().top, 100);
        EXPECT_EQ(pText->GetPos().left, e.x);
        EXPECT_EQ(pText->GetPos().top, 140);
        EXPECT_EQ(pTitle->GetWidth(), nTitleW);
        EXPECT_EQ(pText->GetHeight(), nTextH);
        EXPECT_FALSE(static_cast<AnimLayout*>(pAnim)->IsAnimating());
    }
}

TEST_F(SlideshowTest, CaptionsAreTranslated) {
    rwtest::UseLanguage("ja");
    rwtest::CPanelWindow wnd;
    ASSERT_NE(wnd.CreateOffscreen(), nullptr);
    Slideshow::NextSlide(wnd.m_pm);
    EXPECT_NE(std::wstring(wnd.Find(L"Download_PageAnima_Title")->GetText().Str()),
              L"Quick Start, No Hassle");
    EXPECT_FALSE(std::wstring(wnd.Find(L"Download_PageAnima_Text")->GetText().Str()).empty());
    rwtest::UseLanguage("en");
}

TEST_F(SlideshowTest, WithoutTheBackgroundNothingChanges) {
    rwtest::CPanelWindow wnd(
        L"<Window size=\"650,520\"><VerticalLayout><AnimLayout name=\"AnimLayout\"/>"
        L"<Label name=\"Download_PageAnima_Title\" text=\"before\"/></VerticalLayout></Window>");
    ASSERT_NE(wnd.CreateOffscreen(), nullptr);
    Slideshow::NextSlide(wnd.m_pm);
    EXPECT_EQ(Slideshow::GetCounter(), 0);
    EXPECT_EQ(std::wstring(wnd.Find(L"Download_PageAnima_Title")->GetText().Str()), L"before");
    EXPECT_EQ(std::wstring(wnd.Find(L"AnimLayout")->GetBkImage()), L"");
}

TEST_F(SlideshowTest, MissingSlideshowControlsAndPicturesAreSkipped) {
    // No AnimLayout and no captions: the counter still moves.
    rwtest::CPanelWindow bare(
        L"<Window size=\"650,520\"><VerticalLayout name=\"VerticalLayout_background\"/></Window>");
    ASSERT_NE(bare.CreateOffscreen(), nullptr);
    Slideshow::NextSlide(bare.m_pm);
    EXPECT_EQ(Slideshow::GetCounter(), 1);

    // A picture that is missing: the transition still runs on the empty snapshot.
    rwtest::CPanelWindow wnd(
        L"<Window size=\"300,200\"><VerticalLayout name=\"VerticalLayout_background\">"
        L"<AnimLayout name=\"AnimLayout\"/></VerticalLayout></Window>");
    ASSERT_NE(wnd.CreateOffscreen(), nullptr);
    auto* pAnim = static_cast<AnimLayout*>(wnd.Find(L"AnimLayout"));
    pAnim->SetBkImage(L"file='no_such_picture.png'");
    wnd.m_pm.UpdateLayout();
    EXPECT_TRUE(pAnim->StartEffect());
    EXPECT_TRUE(UITest::PumpUntil([&] { return !pAnim->IsAnimating(); }, 8000));
}

TEST_F(SlideshowTest, TransitionEndsOnTheNewPicture) {
    rwtest::CPanelWindow wnd;
    ASSERT_NE(wnd.CreateOffscreen(), nullptr);
    auto* pAnim = static_cast<AnimLayout*>(wnd.Find(L"AnimLayout"));
    ASSERT_NE(pAnim, nullptr);
    // Not attached to a window: no snapshot, no transition.
    AnimLayout loose;
    EXPECT_FALSE(loose.StartEffect());

    Slideshow::NextSlide(wnd.m_pm);
    EXPECT_TRUE(UITest::PumpUntil([&] { return !pAnim->IsAnimating(); }, 8000));
    UITest::CCapture shot = UITest::CaptureWindow(wnd.GetHWND());
    ASSERT_EQ(shot.nWidth, 650);
    // Slide 1 keeps its picture left of x 320: a panel of the illustration, not
    // the flat stage colour, lies at (60, 120).
    EXPECT_NE(shot.At(150, 200) & 0xFFFFFF, 0x12141Cu);
    // The caption's white title is drawn over the right half.
    bool bWhite = false;
    for (int x = 336; x < 500 && !bWhite; ++x)
        for (int y = 104; y < 126 && !bWhite; ++y) bWhite = (shot.At(x, y) & 0xFFFFFF) == 0xFFFFFF;
    EXPECT_TRUE(bWhite);
    UITest::SavePng(shot, rwtest::ScreenshotFolder() + "/slide1.png");
}

// A panel window that answers a probe message and counts the transition
// frames it paints: every frame paint posts a probe, and the window must handle
// it before it paints the next frame.
class CProbeWindow : public rwtest::CPanelWindow {
public:
    static constexpr UINT WM_PROBE = WM_USER + 500;

    AnimLayout* m_pAnim = nullptr;
    int m_nFramePaints = 0;
    int m_nProbesPosted = 0;
    int m_nProbesHandled = 0;
    int m_nWorstDelay = 0;  // frames painted between a probe's post and its handling

protected:
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        if (uMsg == WM_PROBE) {
            ++m_nProbesHandled;
            m_nWorstDelay = std::max(m_nWorstDelay, m_nFramePaints - static_cast<int>(wParam));
            return 0;
        }
        if (uMsg == WM_PAINT && m_pAnim && m_pAnim->IsAnimating()) {
            ++m_nFramePaints;
            ++m_nProbesPosted;
            ::PostMessageW(GetHWND(), WM_PROBE, static_cast<WPARAM>(m_nFramePaints), 0);
        }
        return rwtest::CPanelWindow::HandleMessage(uMsg, wParam, lParam);
    }
};

TEST_F(SlideshowTest, TheWindowAnswersBetweenTwoFramesOfEveryEffect) {
    for (int nId = 2; nId <= 85; ++nId) {
        CProbeWindow wnd;
        ASSERT_NE(wnd.CreateOffscreen(), nullptr);
        auto* pAnim = static_cast<AnimLayout*>(wnd.Find(L"AnimLayout"));
        ASSERT_NE(pAnim, nullptr);
        wnd.m_pAnim = pAnim;
        pAnim->SetBkImage(L"file='Download_Pic2.png'");
        wnd.m_pm.UpdateLayout();
        ASSERT_TRUE(pAnim->StartEffect(nId)) << nId;
        // A few frames are enough to see whether messages wait for the transition.
        UITest::PumpUntil([&] { return !pAnim->IsAnimating() || wnd.m_nProbesHandled >= 4; },
                          30000);
        UITest::PumpPending();
        EXPECT_GE(wnd.m_nProbesPosted, 1) << "effect " << nId << " painted no frame";
        EXPECT_EQ(wnd.m_nProbesHandled, wnd.m_nProbesPosted) << nId;
        EXPECT_LE(wnd.m_nWorstDelay, 1)
            << "effect " << nId << ": a message waited " << wnd.m_nWorstDelay << " frames";
    }
}

// The longest run of the catalogue (the mosaic, one frame per block) ends well
// before the next slide and leaves the control showing its new picture.
TEST_F(SlideshowTest, ALongTransitionEndsOnTheNewPicture) {
    CProbeWindow wnd;
    ASSERT_NE(wnd.CreateOffscreen(), nullptr);
    auto* pAnim = static_cast<AnimLayout*>(wnd.Find(L"AnimLayout"));
    wnd.m_pAnim = pAnim;
    pAnim->SetBkImage(L"file='Download_Pic2.png'");
    wnd.m_pm.UpdateLayout();
    const UITest::CCapture still = UITest::CaptureWindow(wnd.GetHWND());
    ASSERT_TRUE(pAnim->StartEffect(6));
    EXPECT_TRUE(pAnim->IsAnimating());
    // Bounded by the slide interval; the transition's own limit is half of it.
    EXPECT_TRUE(UITest::PumpUntil([&] { return !pAnim->IsAnimating(); }, 8000));
    EXPECT_GT(wnd.m_nFramePaints, 10);
    EXPECT_EQ(wnd.m_nProbesHandled, wnd.m_nProbesPosted);
    const UITest::CCapture after = UITest::CaptureWindow(wnd.GetHWND());
    EXPECT_TRUE(after.vecPixels == still.vecPixels);
}

TEST(AnimLayoutEffects, EffectNumbersStayInTheSlideRange) {
    std::set<int> seen;
    for (int i = 0; i < 20000; ++i) {
        int id = AnimLayout::DrawEffectId();
        ASSERT_GE(id, 2);
        ASSERT_LE(id, 79);
        ASSERT_NE(id, 25);
        ASSERT_NE(id, 77);
        ASSERT_NE(id, 78);
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 75u);
}

TEST(AnimLayoutEffects, ClassAndInterface) {
    AnimLayout anim;
    EXPECT_STREQ(anim.GetClass(), L"AnimLayoutUI");
    EXPECT_EQ(anim.GetInterface(L"AnimLayout"), &anim);
    // Interface names match exactly, as the layouts' class names do.
    EXPECT_EQ(anim.GetInterface(L"animlayout"), nullptr);
    EXPECT_EQ(anim.GetInterface(L"AnimLayoutUI"), nullptr);
    EXPECT_EQ(anim.GetInterface(L"VerticalLayout"), static_cast<CVerticalLayoutUI*>(&anim));
    EXPECT_EQ(anim.GetInterface(L"Container"), static_cast<CContainerUI*>(&anim));
    EXPECT_EQ(anim.GetInterface(L"Control"), static_cast<CControlUI*>(&anim));
    EXPECT_EQ(anim.GetInterface(nullptr), nullptr);
}

}  // namespace
