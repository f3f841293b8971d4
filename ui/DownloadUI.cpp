#include "ui/DownloadUI.h"

#include <cstdio>
#include <string>

#include "i18n/LanguageManager.h"
#include "platform/Singleton.h"
#include "platform/Utf8.h"
#include "toolkit/DialogBuilder.h"
#include "toolkit/Progress.h"

using namespace DuiLib;

namespace {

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

CControlUI* ChildAt(CControlUI* pRoot, int nIndex) {
    if (!pRoot) return nullptr;
    auto* pContainer = static_cast<IContainerUI*>(pRoot->GetInterface(L"IContainer"));
    return pContainer ? pContainer->GetItemAt(nIndex) : nullptr;
}

void SetChildText(CControlUI* pRoot, int nIndex, const std::wstring& strText) {
    if (CControlUI* p = ChildAt(pRoot, nIndex)) p->SetText(strText.c_str());
}

void SetBar(CControlUI* pRoot, int nValue) {
    CControlUI* p = ChildAt(pRoot, CHILD_BAR);
    if (auto* pBar = p ? static_cast<CProgressUI*>(p->GetInterface(L"Progress")) : nullptr)
        pBar->SetValue(nValue);
}

std::wstring PercentText(int nPercent) {
    wchar_t buf[32];
    std::swprintf(buf, 32, L"%d%%", nPercent);
    return buf;
}

// Widens a control by nExtra pixels to the right. A floating control keeps
// the new width through later layout passes because its pos is moved too.
void Widen(CControlUI* pControl, int nExtra) {
    RECT rc = pControl->GetPos();
    rc.right += nExtra;
    if (pControl->IsFloat()) {
        RECT rcFloat = pControl->GetFloatPos();
        wchar_t buf[80];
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
    wchar_t buf[32];
    std::swprintf(buf, 32, L"%02d:%02d:%02d", 0, 0, 0);
    SetChildText(pRoot, CHILD_TIME, buf);
    SetChildText(pRoot, CHILD_SPEED, L"0KB/s");
    SetChildText(pRoot, CHILD_PERCENT, L"0%");
    Add(pRoot);
}

namespace ProgressPanel {

CControlUI* GetRoot(CControlUI* pDownloadCtrl) { return ChildAt(pDownloadCtrl, 0); }

void Update(CControlUI* pRoot, const _tagDownloadInfo& info) {
    if (!pRoot) return;
    const int nPercent = static_cast<int>(info.dPercent);
    SetBar(pRoot, nPercent);
    SetChildText(
        pRoot, CHILD_STATUS,
        Translated(info.nType == INFO_TYPE_DOWNLOAD ? L"Downloading..." : L"Installing..."));
    if (CControlUI* pTime = ChildAt(pRoot, CHILD_TIME)) {
        if (info.wstrName.empty()) {
            pTime->SetText(platform::FromUtf8(info.strTime).c_str());
        } else {
            if (!pTime->IsVisible()) {
                Widen(pTime, 100);
                pTime->SetVisible(true);
            }
            pTime->SetText(info.wstrName.c_str());
        }
    }
    SetChildText(pRoot, CHILD_SPEED, platform::FromUtf8(info.strSpeed));
    SetChildText(pRoot, CHILD_PERCENT, PercentText(nPercent));
}

void Reset(CControlUI* pRoot) {
    if (!pRoot) return;
    SetChildText(pRoot, CHILD_STATUS, Translated(L"Please wait a moment..."));
    SetBar(pRoot, 0);
    if (CControlUI* p = ChildAt(pRoot, CHILD_TIME)) p->SetVisible(false);
    if (CControlUI* p = ChildAt(pRoot, CHILD_SPEED)) p->SetVisible(false);
    SetChildText(pRoot, CHILD_PERCENT, L"0%");
}

void ShowWait(CControlUI* pRoot) {
    SetChildText(pRoot, CHILD_STATUS, Translated(L"Please wait a moment..."));
}

}  // namespace ProgressPanel
