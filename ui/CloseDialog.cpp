/*
 * Fills the close dialog after its layout: translated title and texts, inquiry picture.
 */
#include "ui/CloseDialog.h"

void CCloseDialog::InitDialogContent() {
    SetTitleKey(L"Close Corvanta Reelwright Setup");
    ApplyTexts();
    SetMessageImage(L"file='inquiry.png'");
}
