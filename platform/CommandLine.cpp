/*
 * Splits command lines into arguments using the runtime's quoting rules, and quotes values so they
 * split back unchanged. The program name is read by simpler rules than the arguments that follow
 * it.
 */
#include "platform/CommandLine.h"

namespace platform {
namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r'; }

// Reads the arguments from position i on with the runtime's escape rules.
void SplitArguments(const std::wstring& s, size_t i, std::vector<std::wstring>& out) {
    const size_t n = s.size();
    for (;;) {
        while (i < n && IsBlank(s[i])) ++i;
        if (i >= n) return;
        std::wstring arg;
        bool bQuoted = false;
        while (i < n) {
            if (!bQuoted && IsBlank(s[i])) break;
            if (s[i] == L'\\') {
                size_t nSlashes = 0;
                while (i < n && s[i] == L'\\') {
                    ++nSlashes;
                    ++i;
                }
                // Before a quote, 2n backslashes give n backslashes and the quote still toggles
                // quoting; 2n+1 give n backslashes and a literal quote. For example, a\\"b c"
                // yields a\b c.
                if (i < n && s[i] == L'"') {
                    arg.append(nSlashes / 2, L'\\');
                    if (nSlashes % 2 == 1) {
                        arg.push_back(L'"');
                        ++i;
                    }
                    // An even count leaves the quote to the code below.
                } else {
                    arg.append(nSlashes, L'\\');
                }
                continue;
            }
            if (s[i] == L'"') {
                // Inside quotes, "" gives one literal quote and quoting stays on; an empty ""
                // argument yields an empty string.
                if (bQuoted && i + 1 < n && s[i + 1] == L'"') {
                    arg.push_back(L'"');
                    i += 2;
                    continue;
                }
                bQuoted = !bQuoted;
                ++i;
                continue;
            }
            arg.push_back(s[i]);
            ++i;
        }
        out.push_back(std::move(arg));
    }
}

}  // namespace

std::vector<std::wstring> SplitCommandLine(const std::wstring& strLine) {
    std::vector<std::wstring> out;
    size_t i = 0;
    const size_t n = strLine.size();
    while (i < n && IsBlank(strLine[i])) ++i;
    if (i >= n) return out;
    std::wstring program;
    // A quoted program name ends at the next quote, and backslashes in it are kept as they stand.
    if (strLine[i] == L'"') {
        ++i;
        while (i < n && strLine[i] != L'"') program.push_back(strLine[i++]);
        if (i < n) ++i;  // the closing quote
    } else {
        while (i < n && !IsBlank(strLine[i])) program.push_back(strLine[i++]);
    }
    out.push_back(std::move(program));
    SplitArguments(strLine, i, out);
    return out;
}

std::vector<std::wstring> SplitParameters(const std::wstring& strParams) {
    std::vector<std::wstring> out;
    SplitArguments(strParams, 0, out);
    return out;
}

std::wstring QuoteArgument(const std::wstring& strArg) {
    // An empty argument is quoted as "" so it is not lost when split again.
    bool bNeeds = strArg.empty();
    for (wchar_t c : strArg) {
        if (IsBlank(c) || c == L'"') bNeeds = true;
    }
    if (!bNeeds) return strArg;
    return QuoteSwitchValue(L"", strArg);
}

std::wstring QuoteSwitchValue(const std::wstring& strSwitch, const std::wstring& strValue) {
    std::wstring out = strSwitch + L"\"";
    size_t nSlashes = 0;
    for (wchar_t c : strValue) {
        if (c == L'\\') {
            ++nSlashes;
            continue;
        }
        if (c == L'"') {
            out.append(nSlashes * 2 + 1, L'\\');
            out.push_back(L'"');
        } else {
            out.append(nSlashes, L'\\');
            out.push_back(c);
        }
        nSlashes = 0;
    }
    // The closing quote follows: backslashes before it are doubled.
    out.append(nSlashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

}  // namespace platform
