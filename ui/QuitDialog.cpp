/*
 * Gives the quit dialog its title key, texts and inquiry image.
 */
#include "ui/QuitDialog.h"

void CQuitDialog::InitDialogContent() {
    SetTitleKey(L"Quit Corvanta Reelwright Setup");
    ApplyTexts();
    SetMessageImage(L"file='inquiry.png'");
}
