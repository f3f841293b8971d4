/*
 * Holds the three slides (title and text keys plus a caption position) and a file-wide counter of
 * the slide shown last. NextSlide advances the counter with wraparound, translates the slide's
 * keys through the language manager, places the caption with SetCaption, and then sets the picture
 * and starts its transition. SetCaption measures the title so that a wrapping title pushes the
 * text down. MoveTo keeps a floating control's pos attribute in step with its new rectangle.
 */
#include "ui/Slideshow.h"

#include <algorithm>
#include <cstdio>

#include "i18n/LanguageManager.h"
#include "platform/Singleton.h"
#include "toolkit/Label.h"
#include "toolkit/TextLayout.h"
#include "ui/AnimLayout.h"

using namespace DuiLib;

namespace Slideshow {

namespace {

constexpr int SLIDE_COUNT = 3;
constexpr int TEXT_LINE_OFFSET = 40;
constexpr int TITLE_LINE_HEIGHT = 30;  // the title's one line; the text starts 10 below it

// Each entry holds a title key, a text key and the caption's top-left corner in client pixels; the
// keys go to the language manager as they stand.
const _tagSlide g_slides[SLIDE_COUNT] = {
    {L"Quick Start, No Hassle",
     L"Kickstart your creativity with stunning templates or dive into custom editing-fast and "
     L"easy!",
     336, 100},
    {L"Flexible Editing Options",
     L"Split, trim, crop, and rotate with precision. Adjust colors, change speed, and perfect your "
     L"aspect ratio in "
     L"seconds!",
     36, 100},
    {L"Advanced Multi-Track Editing",
     L"Unleash your imagination by layering pictures, videos, audio, text, effects, and animations "
     L"seamlessly on "
     L"multiple tracks!",
     336, 100},
};

// Starts at 0, so the first NextSlide shows slide 1; values above 3 set through SetCounter fold
// back to 1 on the next NextSlide.
int g_nCounter = 0;

// Places a control's top-left corner at client (x, y) with its width kept and the
// given height (-1: kept). A floating control's pos (relative to its parent) moves
// too, so that the next layout pass keeps the place.
void MoveTo(CControlUI* pControl, int x, int y, int nHeight = -1) {
    // Runs any pending layout first, so that GetPos and the parent's position are current before
    // the new rectangle is worked out.
    if (CPaintManagerUI* pm = pControl->GetManager()) pm->UpdateLayout();
    const RECT& rcOld = pControl->GetPos();
    if (nHeight < 0) nHeight = rcOld.bottom - rcOld.top;
    RECT rc{x, y, x + (rcOld.right - rcOld.left), y + nHeight};
    // Without this update, the next layout pass would move a floating control back to where its
    // pos says. Example: parent at (20, 50), target (336, 100), width 300 and height 30 give pos
    // "316,50,616,80".
    if (pControl->IsFloat()) {
        RECT rcFloat = pControl->GetFloatPos();
        int nParentX = 0;
        int nParentY = 0;
        if (CControlUI* pParent = pControl->GetParent()) {
            nParentX = pParent->GetPos().left;
            nParentY = pParent->GetPos().top;
        }
        const int w = rcFloat.right - rcFloat.left;
        const int h = nHeight;
        wchar_t buf[80];
        std::swprintf(buf, 80, L"%d,%d,%d,%d", x - nParentX, y - nParentY, x - nParentX + w,
                      y - nParentY + h);
        pControl->SetAttribute(L"pos", buf);
    }
    pControl->SetPos(rc);
}

std::wstring Translated(const wchar_t* pKey) {
    return CSingleton<CLanguageManager>::GetInstance()->Translate(pKey);
}

}  // namespace

const _tagSlide& GetSlide(int nSlide) {
    // Out-of-range numbers, 0 included, fall back to slide 1.
    if (nSlide < 1 || nSlide > SLIDE_COUNT) nSlide = 1;
    return g_slides[nSlide - 1];
}

int GetCounter() { return g_nCounter; }
void SetCounter(int nCounter) { g_nCounter = nCounter; }

void SetCaption(CPaintManagerUI& pm, const std::wstring& strTitle, const std::wstring& strText,
                const int& x, const int& y) {
    // A title too long for one line takes two, and the text moves down by the
    // extra height.
    int nExtra = 0;
    if (CControlUI* pTitle = pm.FindControl(L"Download_PageAnima_Title")) {
        const RECT rcLayout = pTitle->GetFloatPos();
        // The title is never shorter than one line; for a label it grows to the word-wrapped
        // height of the text in the pos width minus the horizontal text padding, plus the vertical
        // padding.
        int nHeight = TITLE_LINE_HEIGHT;
        if (auto* pLabel = static_cast<CLabelUI*>(pTitle->GetInterface(L"Label"))) {
            const RECT rcPad = pLabel->GetTextPadding();
            const int nWidth = rcLayout.right - rcLayout.left - rcPad.left - rcPad.right;
            const SIZE sz =
                MeasureText(strTitle, pm.GetFont(pLabel->GetFont()), nWidth, DT_WORDBREAK);
            nHeight = std::max(nHeight, static_cast<int>(sz.cy + rcPad.top + rcPad.bottom));
        }
        // Example: a title measuring 50 pixels with 5 pixels of padding above and below gets 60,
        // so nExtra is 30 and the text goes to y + 70.
        nExtra = nHeight - TITLE_LINE_HEIGHT;
        MoveTo(pTitle, x, y, nHeight);
        pTitle->SetText(strTitle.c_str());
    }
    if (CControlUI* pText = pm.FindControl(L"Download_PageAnima_Text")) {
        MoveTo(pText, x, y + TEXT_LINE_OFFSET + nExtra);
        pText->SetText(strText.c_str());
    }
}

void NextSlide(CPaintManagerUI& pm) {
    CControlUI* pBackground = pm.FindControl(L"VerticalLayout_background");
    CControlUI* pAnim = pm.FindControl(L"AnimLayout");
    if (!pBackground) return;
    // The counter moves only after the background check passes, and it wraps from 3 back to 1.
    if (++g_nCounter > SLIDE_COUNT) g_nCounter = 1;
    const _tagSlide& slide = GetSlide(g_nCounter);
    SetCaption(pm, Translated(slide.pTitleKey), Translated(slide.pTextKey), slide.nCaptionX,
               slide.nCaptionY);
    // Without AnimLayout the caption is still updated; only the picture and its transition are
    // skipped.
    if (!pAnim) return;
    wchar_t szName[256];
    std::swprintf(szName, 256, L"Download_Pic%d.png", g_nCounter);
    wchar_t szImage[260];
    std::swprintf(szImage, 260, L"file='%ls'", szName);
    pAnim->SetBkImage(szImage);
    // The transition starts only when the control answers to the AnimLayout interface.
    if (auto* pLayout = static_cast<AnimLayout*>(pAnim->GetInterface(L"AnimLayout")))
        pLayout->StartEffect();
}

}  // namespace Slideshow
