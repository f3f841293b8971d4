/*
 * Builds the download window's progress panel and holds the ProgressPanel writes into it. Every
 * write reaches a child through the root's IContainer interface by position, so a missing root, a
 * non-container root or a child of the wrong kind is skipped quietly. Download records are turned
 * into texts by ProgressText::Compose in the current UI language. Install records write the bar
 * and percent themselves and reuse the time column for the installer's name. Reset hides the time
 * and speed columns, and Update shows the time column again only when an install record brings a
 * name.
 */
#include "ui/DownloadUI.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "i18n/LanguageManager.h"
#include "platform/Singleton.h"
#include "platform/Utf8.h"
#include "toolkit/DialogBuilder.h"
#include "toolkit/Progress.h"
#include "ui/ProgressText.h"

using namespace DuiLib;

namespace {

// The indices follow the order of the root's children in the layout; if the layout is reordered,
// each write lands in the wrong control.
enum E_PANEL_CHILD {
    CHILD_STATUS = 0,
    CHILD_BAR = 1,
    CHILD_TIME = 2,
    CHILD_SPEED = 3,
    CHILD_PERCENT = 4
};

std::wstring Translated(const wchar_t* pKey) {
    return CSingleton<CLanguageManager>::GetInstance()->Translate(pKey);
}

// Returns null when pRoot is null or does not answer the IContainer interface; every writer below
// relies on this to skip.
CControlUI* ChildAt(CControlUI* pRoot, int nIndex) {
    if (!pRoot) return nullptr;
    auto* pContainer = static_cast<IContainerUI*>(pRoot->GetInterface(L"IContainer"));
    return pContainer ? pContainer->GetItemAt(nIndex) : nullptr;
}

void SetChildText(CControlUI* pRoot, int nIndex, const std::wstring& strText) {
    if (CControlUI* p = ChildAt(pRoot, nIndex)) p->SetText(strText.c_str());
}

// The value is written only when child 1 answers the "Progress" interface, so a plain control in
// that place is left untouched.
void SetBar(CControlUI* pRoot, int nValue) {
    CControlUI* p = ChildAt(pRoot, CHILD_BAR);
    if (auto* pBar = p ? static_cast<CProgressUI*>(p->GetInterface(L"Progress")) : nullptr)
        pBar->SetValue(nValue);
}

// The language is read on each call, so a language change shows in the next record written.
std::string Language() { return CSingleton<CLanguageManager>::GetInstance()->GetCurrentLanguage(); }

std::wstring PercentText(int nPercent) { return ProgressText::FormatPercent(nPercent, Language()); }

// Widens a control by nExtra pixels to the right. A floating control keeps
// the new width through later layout passes because its pos is moved too.
void Widen(CControlUI* pControl, int nExtra) {
    RECT rc = pControl->GetPos();
    rc.right += nExtra;
    if (pControl->IsFloat()) {
        RECT rcFloat = pControl->GetFloatPos();
        wchar_t buf[80];
        // Only the right edge of the float pos moves. For example, a float pos of 10,20,110,40
        // widened by 100 becomes "10,20,210,40".
        std::swprintf(buf, 80, L"%d,%d,%d,%d", rcFloat.left, rcFloat.top, rcFloat.right + nExtra,
                      rcFloat.bottom);
        pControl->SetAttribute(L"pos", buf);
    } else if (pControl->GetFixedWidth() > 0) {
        pControl->SetFixedWidth(pControl->GetFixedWidth() + nExtra);
    }
    pControl->SetPos(rc);
}

}  // namespace

void CDownloadUI::Init(CDuiString strName, CDuiString /*strExtra*/) {
    CDialogBuilder builder;
    CControlUI* pRoot = builder.Create(L"Download_SubUI.xml", nullptr, nullptr, nullptr, nullptr);
    if (!pRoot) return;
    pRoot->SetName(strName.GetData());
    SetChildText(pRoot, CHILD_STATUS, Translated(L"Downloading..."));
    SetBar(pRoot, 0);
    SetChildText(pRoot, CHILD_TIME, Translated(L"Calculating..."));
    SetChildText(pRoot, CHILD_SPEED, L"");
    SetChildText(pRoot, CHILD_PERCENT, ProgressText::FormatPercent(0, Language()));
    Add(pRoot);
}

namespace ProgressPanel {

CControlUI* GetRoot(CControlUI* pDownloadCtrl) { return ChildAt(pDownloadCtrl, 0); }

void Update(CControlUI* pRoot, const _tagDownloadInfo& info, bool bStalled) {
    if (!pRoot) return;
    if (info.nType == INFO_TYPE_DOWNLOAD) {
        ProgressText::Figures figures;
        figures.dPercent = info.dPercent;
        figures.dSpeed = info.dSpeed;
        // When done exceeds total (total 100, done 120), the result is 0 rather than a negative or
        // wrapped count.
        figures.nBytesLeft =
            info.nBytesTotal > info.nBytesDone ? info.nBytesTotal - info.nBytesDone : 0;
        figures.bStalled = bStalled;
        const ProgressText::Texts texts = ProgressText::Compose(
            figures, Language(), [](const wchar_t* pKey) { return Translated(pKey); });
        SetBar(pRoot, texts.nBar);
        SetChildText(
            pRoot, CHILD_STATUS,
            Translated(bStalled && texts.nBar < 100 ? L"Download stalled, waiting for data..."
                                                    : L"Downloading..."));
        SetChildText(pRoot, CHILD_TIME, texts.strTime);
        SetChildText(pRoot, CHILD_SPEED, texts.strSpeed);
        SetChildText(pRoot, CHILD_PERCENT, texts.strPercent);
        return;
    }
    // Install percents are clamped and then truncated: 57.9 gives 57, -3 gives 0, and 140 gives
    // 100.
    const int nPercent = static_cast<int>(std::clamp(info.dPercent, 0.0, 100.0));
    SetBar(pRoot, nPercent);
    SetChildText(pRoot, CHILD_STATUS, Translated(L"Installing..."));
    if (CControlUI* pTime = ChildAt(pRoot, CHILD_TIME)) {
        // An empty name clears the text but leaves the column's visibility as it is.
        if (info.wstrName.empty()) {
            pTime->SetText(L"");
        } else {
            // A column that is already visible, as Init leaves it, is never widened, so repeated
            // names do not keep growing it.
            if (!pTime->IsVisible()) {
                Widen(pTime, 100);
                pTime->SetVisible(true);
            }
            pTime->SetText(info.wstrName.c_str());
        }
    }
    SetChildText(pRoot, CHILD_SPEED, L"");
    SetChildText(pRoot, CHILD_PERCENT, PercentText(nPercent));
}

void Complete(CControlUI* pRoot) {
    SetBar(pRoot, 100);
    SetChildText(pRoot, CHILD_PERCENT, PercentText(100));
}

void Reset(CControlUI* pRoot) {
    if (!pRoot) return;
    SetChildText(pRoot, CHILD_STATUS, Translated(L"Please wait a moment..."));
    SetBar(pRoot, 0);
    // Nothing in this file makes the speed column visible again after this.
    if (CControlUI* p = ChildAt(pRoot, CHILD_TIME)) p->SetVisible(false);
    if (CControlUI* p = ChildAt(pRoot, CHILD_SPEED)) p->SetVisible(false);
    SetChildText(pRoot, CHILD_PERCENT, PercentText(0));
}

void ShowWait(CControlUI* pRoot) {
    SetChildText(pRoot, CHILD_STATUS, Translated(L"Please wait a moment..."));
}

}  // namespace ProgressPanel
