// The system clipboard's text, for the text controls: SDL's clipboard on Linux
// (while SDL's video runs; otherwise there is none), the Win32 clipboard on Windows.
// UI thread only. Failures are return values: false when the clipboard could not be
// used or, for reading, holds no text.
#pragma once

#include <string>

namespace DuiLib {

bool SetSystemClipboardText(const std::wstring& strText);
bool GetSystemClipboardText(std::wstring* pText);

}  // namespace DuiLib
