#pragma once
// The one part of Shell.h that differs between the targets: starting a
// program file (a Windows path) with arguments already in UTF-8, in the
// folder strDir (empty: this process's folder). ShellPosix.cpp and
// ShellWin32.cpp each define it; Shell.cpp builds the shared operations on
// it. False, and no child, with the reason in *pstrReason.

#include <string>
#include <vector>

#include "platform/Process.h"

namespace platform {

bool StartShellProgram(const std::wstring& strProgram, const std::vector<std::string>& vecArgs,
                       const std::wstring& strDir, CProcess& process, std::string* pstrReason);

}  // namespace platform
