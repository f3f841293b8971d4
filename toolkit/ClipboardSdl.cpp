// The clipboard on Linux: SDL's, which the display's clipboard stands behind.
#include <SDL.h>

#include "toolkit/Clipboard.h"
#include "toolkit/TextLayout.h"

namespace DuiLib {

bool SetSystemClipboardText(const std::wstring& strText) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    return SDL_SetClipboardText(WideToUtf8(strText).c_str()) == 0;
}

bool GetSystemClipboardText(std::wstring* pText) {
    if (!pText || !SDL_WasInit(SDL_INIT_VIDEO) || !SDL_HasClipboardText()) return false;
    char* pUtf8 = SDL_GetClipboardText();
    if (!pUtf8) return false;
    *pText = Utf8ToWide(pUtf8);
    SDL_free(pUtf8);
    return true;
}

}  // namespace DuiLib
