// The clipboard on Windows: the system's, with CF_UNICODETEXT.
#include "toolkit/Clipboard.h"

#include <cstring>

#include "toolkit/WinDef.h"

namespace DuiLib {

namespace {

// Another program may hold the clipboard for a moment: a few tries, briefly apart.
bool OpenClipboardBriefly() {
    for (int i = 0; i < 10; ++i) {
        if (::OpenClipboard(::GetActiveWindow())) return true;
        ::Sleep(5);
    }
    return false;
}

}  // namespace

bool SetSystemClipboardText(const std::wstring& strText) {
    const size_t nBytes = (strText.size() + 1) * sizeof(wchar_t);
    HGLOBAL hMem = ::GlobalAlloc(GMEM_MOVEABLE, nBytes);
    if (!hMem) return false;
    void* pMem = ::GlobalLock(hMem);
    if (!pMem) {
        ::GlobalFree(hMem);
        return false;
    }
    std::memcpy(pMem, strText.c_str(), nBytes);
    ::GlobalUnlock(hMem);
    if (!OpenClipboardBriefly()) {
        ::GlobalFree(hMem);
        return false;
    }
    ::EmptyClipboard();
    // On success the memory belongs to the clipboard.
    const bool bSet = ::SetClipboardData(CF_UNICODETEXT, hMem) != nullptr;
    ::CloseClipboard();
    if (!bSet) ::GlobalFree(hMem);
    return bSet;
}

bool GetSystemClipboardText(std::wstring* pText) {
    if (!pText || !::IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboardBriefly())
        return false;
    bool bRead = false;
    if (HANDLE hData = ::GetClipboardData(CF_UNICODETEXT)) {
        const size_t nChars = ::GlobalSize(hData) / sizeof(wchar_t);
        if (const auto* pData = static_cast<const wchar_t*>(::GlobalLock(hData))) {
            // The text ends at its terminator, never past the block.
            pText->assign(pData, wcsnlen(pData, nChars));
            ::GlobalUnlock(hData);
            bRead = true;
        }
    }
    ::CloseClipboard();
    return bRead;
}

}  // namespace DuiLib
