#include "ui/FailureText.h"

namespace FailureText {

namespace {

// Puts strWith in the place of strWhat; a translation that lost the place gets
// the value at its end, so the value is never dropped.
std::wstring Fill(std::wstring strText, const std::wstring& strWhat, const std::wstring& strWith) {
    const size_t nAt = strText.find(strWhat);
    if (nAt == std::wstring::npos) return strText + L" " + strWith;
    return strText.replace(nAt, strWhat.size(), strWith);
}

}  // namespace

std::wstring InstallFailure(const _tagInstallFailure& failure, const std::wstring& strLogPath,
                            const ProgressText::TranslateFn& translate) {
    std::wstring strReason;
    switch (failure.nKind) {
        case E_INSTALL_FAILURE::Refused:
            strReason = translate(
                L"The installer was not run because its signature could not be verified.");
            break;
        case E_INSTALL_FAILURE::NotStarted:
            strReason = translate(L"The installer could not be started.");
            break;
        case E_INSTALL_FAILURE::ExitCode:
            strReason = Fill(translate(L"The installer ended with exit code %s."), L"%s",
                             std::to_wstring(failure.nExitCode));
            break;
        case E_INSTALL_FAILURE::None:
            strReason = translate(L"Failed to install Corvanta Reelwright to your computer.");
            break;
    }
    if (strLogPath.empty()) return strReason;
    return strReason + L"\n" + Fill(translate(L"Details are in the log: %s"), L"%s", strLogPath);
}

std::wstring DiskFailure(const std::wstring& strFolder, uint64_t nNeededBytes,
                         const std::string& strLanguage,
                         const ProgressText::TranslateFn& translate) {
    std::wstring strText = translate(
        L"The folder %1 has too little free space or cannot be written to. The "
        L"download needs %2 there. Free up space or check the folder, then click Retry.");
    // The folder goes in last, so that nothing in its name is taken for a place.
    strText = Fill(strText, L"%2", ProgressText::FormatSize(nNeededBytes, strLanguage));
    return Fill(strText, L"%1", strFolder);
}

TPageText DownloadFailure(const _tagFailure& failure, const std::wstring& strDisplayFolder,
                          const std::string& strLanguage,
                          const ProgressText::TranslateFn& translate) {
    switch (failure.nKind) {
        case E_FAILURE_KIND::Disk:
            return TPageText{
                translate(L"The download could not be saved"),
                DiskFailure(strDisplayFolder, failure.nNeededBytes, strLanguage, translate)};
        case E_FAILURE_KIND::Host:
            // The user's connection works: asking them to check it would send them
            // the wrong way.
            return TPageText{translate(L"Download failed"),
                             translate(L"The download server could not deliver the file. Please "
                                       L"try again later, or download the installer manually.")};
        case E_FAILURE_KIND::Network:
        case E_FAILURE_KIND::None:
            break;
    }
    return TPageText{translate(L"Download failed"),
                     translate(L"Please check the network connection.")};
}

}  // namespace FailureText
