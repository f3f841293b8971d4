// CQuitDialog: asks whether to quit the installation, from the options
// window's close button. "Quitbtn" (result 1) quits; "Cancelbtn" (2) and
// "closebtn" (0) keep the options window open. See CConfirmDialog.
#pragma once

#include "ui/ConfirmDialog.h"

class CQuitDialog : public CConfirmDialog {
protected:
    LPCTSTR GetWindowClassName() const override { return L"reelwright-quit-dialog"; }
    DuiLib::CDuiString GetSkinFile() override { return L"QuitUI.xml"; }
    void InitDialogContent() override;
};
