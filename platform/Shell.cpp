// The parts of Shell.h that both targets share: the two ways of naming what
// to start. The start itself is ShellStart.h's, per target.
#include "platform/Shell.h"

#include "platform/CommandLine.h"
#include "platform/ShellStart.h"
#include "platform/Utf8.h"

namespace platform {
namespace {

bool Fail(std::string* pstrReason, const std::string& strWhy) {
    if (pstrReason != nullptr) *pstrReason = strWhy;
    return false;
}

// The arguments in UTF-8. An argument that is not Unicode (a lone surrogate)
// is refused: passed on as empty text it would change what the program is
// told.
bool Start(const std::wstring& strProgram, const std::vector<std::wstring>& vecArgs,
           const std::wstring& strDir, CProcess& process, std::string* pstrReason) {
    std::vector<std::string> vecUtf8;
    vecUtf8.reserve(vecArgs.size());
    for (const std::wstring& strArg : vecArgs) {
        std::string strUtf8 = ToUtf8(strArg);
        if (strUtf8.empty() && !strArg.empty())
            return Fail(pstrReason, "an argument for " + ToUtf8(strProgram) + " is not Unicode");
        vecUtf8.push_back(std::move(strUtf8));
    }
    return StartShellProgram(strProgram, vecUtf8, strDir, process, pstrReason);
}

}  // namespace

bool ShellStartFile(const std::wstring& strFile, const std::wstring& strParams,
                    const std::wstring& strDir, int nShow, CProcess& process,
                    std::string* pstrReason) {
    (void)nShow;
    return Start(strFile, SplitParameters(strParams), strDir, process, pstrReason);
}

bool StartCommandLine(const std::wstring& strCommandLine, const std::wstring& strDir,
                      CProcess& process, std::string* pstrReason) {
    std::vector<std::wstring> vecArgs = SplitCommandLine(strCommandLine);
    if (vecArgs.empty()) return Fail(pstrReason, "empty command line");
    const std::wstring strProgram = vecArgs.front();
    vecArgs.erase(vecArgs.begin());
    return Start(strProgram, vecArgs, strDir, process, pstrReason);
}

}  // namespace platform
