/*
 * Prepares the install-check question before it is shown: it loads the catalogue for the context's
 * language from the skin's lang folder, makes that language the text language when it is set, then
 * sets the warning image and title key and applies the texts.
 */
#include "ui/InstallCheckDialog.h"

#include "context/InstallPublic.h"
#include "i18n/LanguageManager.h"
#include "platform/Singleton.h"
#include "platform/Utf8.h"
#include "toolkit/PaintManager.h"

void CInstallCheckDialog::InitDialogContent() {
    std::string strCode =
        platform::ToUtf8(CSingleton<CInstallPublic>::GetInstance()->GetLanguage());
    CSingleton<CLanguageManager>::GetInstance()->SetLocale(
        strCode,
        std::wstring(DuiLib::CPaintManagerUI::GetInstancePath().Str()) + L"skin_anima\\lang");
    if (!strCode.empty()) DuiLib::CPaintManagerUI::SetTextLanguage(strCode);
    SetMessageImage(L"file='Sigh.png'");
    SetTitleKey(L"Previous installation of Corvanta Reelwright");
    ApplyTexts();
}
