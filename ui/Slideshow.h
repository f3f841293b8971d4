// The feature slideshow of the download window: three slides cycling 1, 2, 3,
// 1, ... each a picture on "AnimLayout" that enters with a random transition
// and a two-line caption ("Download_PageAnima_Title" and
// "Download_PageAnima_Text") placed over the plain half of the picture.
//
// The slide counter is one process-wide value, 0 at start. UI thread only.
#pragma once

#include <string>

#include "toolkit/PaintManager.h"

namespace Slideshow {

struct _tagSlide {
    const wchar_t* pTitleKey;
    const wchar_t* pTextKey;
    int nCaptionX;
    int nCaptionY;
};

// The slide with number 1 to 3.
const _tagSlide& GetSlide(int nSlide);
// The number of the slide shown last (0 before the first).
int GetCounter();
void SetCounter(int nCounter);

// Moves the two caption controls (title at (x, y), text 40 pixels lower, sizes
// kept; client coordinates) and sets their texts. A missing control is skipped.
void SetCaption(DuiLib::CPaintManagerUI& pm, const std::wstring& strTitle,
                const std::wstring& strText, const int& x, const int& y);
// Shows the next slide: counter forward, caption, picture "Download_Pic<n>.png"
// on "AnimLayout" and its transition. Does nothing (the counter stays) when the
// layout has no "VerticalLayout_background".
void NextSlide(DuiLib::CPaintManagerUI& pm);

}  // namespace Slideshow
