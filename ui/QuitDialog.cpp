#include "ui/QuitDialog.h"

void CQuitDialog::InitDialogContent() {
    ApplyTexts();
    SetMessageImage(L"file='inquiry.png'");
}
