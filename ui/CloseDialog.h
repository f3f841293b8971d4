// CCloseDialog: asks what to do when the download window is closed on its
// complete page. "Quitbtn" (result 1) closes the window; "Cancelbtn" (2)
// starts the product and closes; "closebtn" (0) keeps the window open. See
// CConfirmDialog.
#pragma once

#include "ui/ConfirmDialog.h"

class CCloseDialog : public CConfirmDialog {
protected:
    LPCTSTR GetWindowClassName() const override { return L"reelwright-close-dialog"; }
    DuiLib::CDuiString GetSkinFile() override { return L"CloseUI.xml"; }
    void InitDialogContent() override;
};
