// The three confirmation dialogs on their own: the answer of each button, the
// system close that leaves the answer alone, and the installation check in the
// context's language.
#include <memory>

#include "context/InstallPublic.h"
#include "i18n/LanguageManager.h"
#include "platform/Singleton.h"
#include "platform/Utf8.h"
#include "tests/ui/UiFixture.h"
#include "ui/CloseDialog.h"
#include "ui/InstallCheckDialog.h"
#include "ui/QuitDialog.h"

using namespace DuiLib;

namespace {

// The shared context where each dialog writes its answer.
CInstallPublic* Context() { return CSingleton<CInstallPublic>::GetInstance(); }

// Unlike the borderless windows, the dialogs are created here with a system caption and already
// visible.
constexpr UINT kDialogStyle =
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

// Kind 0 gives the quit dialog and 1 the close dialog; anything else gives the install check.
// ShowDialog indexes its names with the same value, so callers keep it between 0 and 2.
std::unique_ptr<CConfirmDialog> MakeDialog(int nKind) {
    switch (nKind) {
        case 0:
            return std::make_unique<CQuitDialog>();
        case 1:
            return std::make_unique<CCloseDialog>();
        default:
            return std::make_unique<CInstallCheckDialog>();
    }
}

HWND ShowDialog(CConfirmDialog& dlg, int nKind) {
    const wchar_t* pNames[] = {L"CQuitDialog", L"CCloseDialog", L"CInstallCheckDialog"};
    // Only the install check dialog uses the large 650 x 520 size; the other two are 454 x 242.
    bool bBig = nKind == 2;
    HWND hWnd = dlg.Create(nullptr, pNames[nKind], kDialogStyle, 0, 0, 0, bBig ? 650 : 454,
                           bBig ? 520 : 242);
    dlg.ShowWindow(true, true);
    // Pumped so the dialog is laid out before any click lands on a control's position.
    UITest::PumpPending();
    return hWnd;
}

std::wstring TextOf(CConfirmDialog& dlg, const wchar_t* pName) {
    CControlUI* p = dlg.GetPaintManager().FindControl(pName);
    // "<missing>" keeps a lookup failure from dereferencing null and makes any comparison fail
    // readably.
    return p ? p->GetText().Str() : L"<missing>";
}

class DialogTest : public CUiFixture {};

}  // namespace

TEST_F(DialogTest, EachButtonWritesItsAnswerAndCloses) {
    const struct {
        const wchar_t* pButton;
        int nResult;
    } buttons[] = {{L"closebtn", 0}, {L"Quitbtn", 1}, {L"Cancelbtn", 2}};
    for (int nKind = 0; nKind < 3; ++nKind) {
        for (const auto& b : buttons) {
            SCOPED_TRACE(testing::Message()
                         << "dialog " << nKind << ", " << testing::PrintToString(b.pButton));
            // 7 is a value no button writes, so a stale result cannot pass.
            Context()->SetResult(7);
            auto pDialog = MakeDialog(nKind);
            HWND hWnd = ShowDialog(*pDialog, nKind);
            ASSERT_TRUE(ClickControl(hWnd, pDialog->GetPaintManager(), b.pButton));
            EXPECT_TRUE(PumpUntilClosed(hWnd));
            EXPECT_EQ(Context()->GetResult(), b.nResult);
        }
    }
}

// Dismissed without a button (Alt+F4, or the window manager's close, which
// arrives as the system close command): the answer is "no", whatever the
// result held before, such as the options window's 1 when the close dialog
// asks on the complete page.
TEST_F(DialogTest, DismissingWithoutAButtonAnswersNo) {
    for (int nKind = 0; nKind < 3; ++nKind) {
        for (bool bWindowManager : {false, true}) {
            SCOPED_TRACE(testing::Message() << "dialog " << nKind
                                            << (bWindowManager ? ", window manager" : ", Alt+F4"));
            // Both non-zero answers must be overwritten with 0.
            for (int nBefore : {1, 2}) {
                Context()->SetResult(nBefore);
                auto pDialog = MakeDialog(nKind);
                HWND hWnd = ShowDialog(*pDialog, nKind);
                if (bWindowManager)
                    ::PostMessageW(hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
                else
                    UITest::Key(hWnd, VK_F4, UITest::WITH_ALT);
                EXPECT_TRUE(PumpUntilClosed(hWnd));
                EXPECT_EQ(Context()->GetResult(), 0) << "before: " << nBefore;
            }
        }
    }
}

TEST_F(DialogTest, TextsPicturesAndScreenshotsInEnglishAndJapanese) {
    const char* pShots[] = {"dialog_quit", "dialog_close", "dialog_installcheck"};
    // The quit and close dialogs share one picture.
    const wchar_t* pImages[] = {L"file='inquiry.png'", L"file='inquiry.png'", L"file='Sigh.png'"};
    const std::wstring strLang =
        std::wstring(CPaintManagerUI::GetInstancePath().Str()) + L"skin_anima\\lang";
    for (const char* pCode : {"en", "ja"}) {
        // The language is set on the context, the language manager and the toolkit alike, so each
        // dialog sees one language whichever of them it reads.
        Context()->SetLanguage(platform::FromUtf8(pCode));
        CSingleton<CLanguageManager>::GetInstance()->SetLocale(pCode, strLang);
        CPaintManagerUI::SetTextLanguage(pCode);
        for (int nKind = 0; nKind < 3; ++nKind) {
            SCOPED_TRACE(testing::Message() << pCode << " " << pShots[nKind]);
            auto pDialog = MakeDialog(nKind);
            HWND hWnd = ShowDialog(*pDialog, nKind);
            CControlUI* pImage = pDialog->GetPaintManager().FindControl(L"msg_img");
            ASSERT_NE(pImage, nullptr);
            EXPECT_EQ(std::wstring(pImage->GetBkImage()), pImages[nKind]);
            for (const wchar_t* pName : {L"TipTitle", L"TipstextTitle", L"Quitbtn", L"Cancelbtn"}) {
                CControlUI* p = pDialog->GetPaintManager().FindControl(pName);
                ASSERT_NE(p, nullptr);
                // Each text must be non-empty and equal to the translation of the control's
                // user-data key.
                EXPECT_FALSE(p->GetText().IsEmpty()) << testing::PrintToString(pName);
                EXPECT_EQ(
                    p->GetText().Str(),
                    CSingleton<CLanguageManager>::GetInstance()->Translate(p->GetUserData().Str()));
            }
            // Saved as, for example, "dialog_quit_ja".
            SaveScreenshot(hWnd, std::string(pShots[nKind]) + "_" + pCode);
            ::DestroyWindow(hWnd);
            UITest::PumpPending();
        }
    }
}

TEST_F(DialogTest, InstallCheckSpeaksTheContextsLanguage) {
    // The options window showed German texts last, but the context says Japanese.
    const std::wstring strLang =
        std::wstring(CPaintManagerUI::GetInstancePath().Str()) + L"skin_anima\\lang";
    // The language manager is left on German; the dialog has to follow the context instead.
    CSingleton<CLanguageManager>::GetInstance()->SetLocale("de", strLang);
    Context()->SetLanguage(L"ja");
    CInstallCheckDialog dlg;
    HWND hWnd = ShowDialog(dlg, 2);
    std::wstring strYes = TextOf(dlg, L"Quitbtn");
    EXPECT_EQ(strYes, CSingleton<CLanguageManager>::GetInstance()->Translate(L"Yes"));
    EXPECT_EQ(strYes, L"\x306F\x3044");  // "hai"
    // The caution text must contain this substring of the Japanese wording.
    EXPECT_NE(TextOf(dlg, L"Tipstext").find(L"\x30C7\x30FC\x30BF"), std::wstring::npos)
        << "no Japanese caution";
    ::DestroyWindow(hWnd);
    UITest::PumpPending();
}
