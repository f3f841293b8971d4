// CInstallCheckDialog: asks before installing over a registered previous
// installation, from the options window's install button. "Quitbtn" (result
// 1) lets the installation go on; "Cancelbtn" (2) and "closebtn" (0) keep the
// options window open. Its texts are in the context's language, whatever the
// options window showed last. See CConfirmDialog.
#pragma once

#include "ui/ConfirmDialog.h"

class CInstallCheckDialog : public CConfirmDialog {
protected:
    LPCTSTR GetWindowClassName() const override { return L"reelwright-install-check-dialog"; }
    DuiLib::CDuiString GetSkinFile() override { return L"InstallCheckUI.xml"; }
    void InitDialogContent() override;
};
