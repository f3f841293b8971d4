// Windows command lines: any line splits, and quoting what a split gave
// (alone or after a switch) splits back to the same arguments.
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/CommandLine.h"
#include "platform/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    const std::string_view bytes = rwfuzz::AsText(pData, nSize);
    std::wstring strLine = platform::FromUtf8(bytes);
    if (strLine.empty())
        for (char c : bytes) strLine += static_cast<wchar_t>(static_cast<unsigned char>(c));

    const std::vector<std::wstring> vecWhole = platform::SplitCommandLine(strLine);
    const std::vector<std::wstring> vecArgs = platform::SplitParameters(strLine);
    std::wstring strQuoted;
    std::wstring strSwitched;
    for (const std::wstring& strArg : vecArgs) {
        strQuoted += platform::QuoteArgument(strArg) + L" ";
        strSwitched += platform::QuoteSwitchValue(L"/DIR=", strArg) + L"\t";
    }
    RW_FUZZ_CHECK(platform::SplitParameters(strQuoted) == vecArgs);
    std::vector<std::wstring> vecSwitched = platform::SplitParameters(strSwitched);
    RW_FUZZ_CHECK(vecSwitched.size() == vecArgs.size());
    for (size_t i = 0; i < vecArgs.size(); ++i)
        RW_FUZZ_CHECK(vecSwitched[i] == L"/DIR=" + vecArgs[i]);
    // A line of blanks alone names no program.
    RW_FUZZ_CHECK(vecWhole.empty() ==
                  (strLine.find_first_not_of(L" \t\n\r") == std::wstring::npos));
    return 0;
}
