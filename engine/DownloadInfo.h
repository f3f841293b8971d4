// The progress record and the step numbers that travel from the download
// engine to the download window through the orchestrator's signals.
//
// Plain values, copied on every hop: a record emitted on a work thread is
// copied by the window's slot before it is posted to the window's thread.
#pragma once

#include <cstdint>
#include <string>

// nType of a record.
enum : int32_t {
    INFO_TYPE_DOWNLOAD = 1,  // percent, speed and remaining time of the downloads
    INFO_TYPE_INSTALL = 2,   // display name and percent of the installer that runs
};

struct _tagDownloadInfo {
    std::string strUrl;        // URL of a range transfer (per-range records only)
    std::wstring wstrName;     // installer's display name (install records only)
    double dPercent = 0.0;     // 0 to 100
    std::string strSpeed;      // speed text, e.g. "1.25MB/s" (download records)
    std::string strTime;       // remaining time "hh:mm:ss" (download records)
    double dSpeed = 0.0;       // bytes per second, 0 while unknown (download records)
    uint64_t nBytesDone = 0;   // bytes received so far (download records)
    uint64_t nBytesTotal = 0;  // bytes of the whole download (download records)
    int32_t nIndex = 0;        // range index (per-range records only)
    int32_t nType = 0;         // INFO_TYPE_DOWNLOAD or INFO_TYPE_INSTALL
};

// Steps the orchestrator reports to the window. 0 is never sent; the window
// uses it internally.
enum E_MSG_STEP : int32_t {
    MSG_STEP_DOWNLOAD = 1,        // step: merged, installing; error: a range job gave up
    MSG_STEP_INSTALL_DONE = 2,    // the installers ran and the product executable exists
    MSG_STEP_INSTALL_FAILED = 3,  // the installers ran and the product executable is missing
    MSG_STEP_MERGE = 4,           // every range job finished; the part files are being joined
};
