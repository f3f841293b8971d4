// CConfirmDialog: what the three confirmation dialogs share (CQuitDialog,
// CCloseDialog, CInstallCheckDialog). A borderless toolkit window built from
// its own layout with five localised controls ("TipTitle", "TipstextTitle",
// "Tipstext", "Quitbtn", "Cancelbtn"), a message picture ("msg_img") and three
// buttons whose answer goes into the installation context's result before the
// dialog closes: 0 "closebtn", 1 "Quitbtn", 2 "Cancelbtn". A dialog dismissed
// without a button (Alt+F4, the window manager's close) answers 0, "no".
//
// The caller creates the dialog with new (or owns it otherwise), shows it with
// ShowModal and reads CInstallPublic::GetResult afterwards; the dialog's final
// step does not delete it. UI thread only.
#pragma once

#include "toolkit/WindowImplBase.h"
#include "ui/BaseImpi.h"

class CConfirmDialog : public DuiLib::WindowImplBase, public CBaseImpiEx {
public:
    CConfirmDialog();

    // Creates the dialog owned by hOwner (first title, style and size as given; the
    // dialog then takes its translated title), puts it in the middle of the owner's
    // window rectangle and runs it modally. Returns the modal result; the answer
    // the caller wants is the context's result.
    UINT ShowCentredOver(HWND hOwner, LPCTSTR pstrTitle, UINT dwStyle, int cx, int cy);

    void OnFinalMessage(HWND hWnd) override;
    void Notify(DuiLib::TNotifyUI& msg) override;
    void OnClick(DuiLib::TNotifyUI& msg) override;

protected:
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
    LRESULT OnNcHitTest(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
    LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
    LRESULT ResponseDefaultKeyEvent(WPARAM wParam) override;
    DuiLib::CDuiString GetSkinFolder() override { return L""; }
    DuiLib::UILIB_RESOURCETYPE GetResourceType() const override { return DuiLib::UILIB_FILE; }
    // The dialog's own content step, run after the layout is built.
    virtual void InitDialogContent() = 0;
    // Shows a picture of the skin on "msg_img" when the layout has it.
    void SetMessageImage(LPCTSTR pstrFile);

private:
    bool m_bAnswered = false;  // a button gave the answer
};
