#include "ui/CloseDialog.h"

void CCloseDialog::InitDialogContent() {
    ApplyTexts();
    SetMessageImage(L"file='inquiry.png'");
}
