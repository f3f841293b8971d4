// How files are cut into range jobs, the download totals that the progress
// arithmetic reads, and the test that finds a complete file of an earlier
// run.
//
// Threads: CreateRangeJobs writes the totals on the manifest thread (the
// download window decides there what to fetch), before any job of the batch
// starts and before CMsgManager::StartMonitor starts the tick thread that
// reads them; nothing writes them while that thread runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDownloadFile;

// Sum of the sizes of all files split so far (not reset with the batch).
extern uint32_t g_nTotalDownloadBytes;
// Number of files split since the last reset of the batch.
extern int32_t g_nDownloadFileCount;
// 1 / g_nDownloadFileCount.
extern float g_fDownloadFileWeight;

// Files above this size are fetched in parallel ranges.
inline constexpr uint32_t SPLIT_THRESHOLD = 419430400u;  // 400 MiB

struct _tagByteRange {
    uint32_t nStart = 0;
    uint32_t nLength = 0;
    bool operator==(const _tagByteRange&) const = default;
};

// The split rule, free of I/O: block size = size, or size / processors for
// a file above SPLIT_THRESHOLD; one range per block, the last one short.
// Fills ranges and returns the block size; 0 and no ranges for size 0.
uint32_t PlanRanges(uint32_t size, uint32_t processors, std::vector<_tagByteRange>& ranges);

// Appends the initialised (not started) jobs of one file of size bytes,
// stored as <Downloads folder><fileName>, and adds the file to the totals.
// False and nothing appended for an empty file name or a size of 0.
bool CreateRangeJobs(const std::string& url, const std::wstring& fileName, unsigned size,
                     std::vector<std::shared_ptr<CDownloadFile>>& jobs);

// True when a file (not a folder) exists at path with exactly size bytes
// and the last-write time remoteTime (seconds since 1970): a file that an
// earlier run completed and stamped with the server's time.
bool IsDownloadReusable(const std::wstring& path, const unsigned& size, const int64_t& remoteTime);
