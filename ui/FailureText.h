// The texts of the failure pages that tell the user what went wrong and what to
// do: why an installation failed (with the program's log to look in) and that the
// Downloads folder could not take a download. Pure functions of the reasons; the
// translated words come in through the caller's translate function. Any thread.
#pragma once

#include <cstdint>
#include <string>

#include "engine/AttemptOutcome.h"
#include "installers/OLInteract.h"
#include "ui/ProgressText.h"

namespace FailureText {

// The reason of a failed installation in one or two sentences, followed by the
// sentence that names the log file (strLogPath as the user knows it).
std::wstring InstallFailure(const _tagInstallFailure& failure, const std::wstring& strLogPath,
                            const ProgressText::TranslateFn& translate);

// The disk message: the folder that could not take the download and the space the
// download needs there, in the numbers of strLanguage.
std::wstring DiskFailure(const std::wstring& strFolder, uint64_t nNeededBytes,
                         const std::string& strLanguage,
                         const ProgressText::TranslateFn& translate);

struct TPageText {
    std::wstring strTitle;
    std::wstring strText;
};

// The title and text of the download-failure page for what failed: the disk
// message (strDisplayFolder is the failure's folder as the user knows it), the
// download server's (it answered with an error, or with something that is not
// the file), or the network's for everything else.
TPageText DownloadFailure(const _tagFailure& failure, const std::wstring& strDisplayFolder,
                          const std::string& strLanguage,
                          const ProgressText::TranslateFn& translate);

}  // namespace FailureText
