/*
 * Cuts a file into byte ranges, creates one initialised range job per range, and adds the file to
 * the global totals that the progress arithmetic reads. It also tests whether a finished file from
 * an earlier run can be reused.
 */
#include "engine/DownloadPlan.h"

#include "context/FileUtil.h"
#include "context/InstallPublic.h"
#include "engine/DownloadFile.h"
#include "platform/FileOps.h"
#include "platform/Singleton.h"

uint32_t g_nTotalDownloadBytes = 0;
int32_t g_nDownloadFileCount = 0;
float g_fDownloadFileWeight = 0.0f;

uint32_t PlanRanges(uint32_t size, uint32_t processors, std::vector<_tagByteRange>& ranges) {
    ranges.clear();
    if (size == 0) return 0;
    uint32_t nBlock = size;
    if (size > SPLIT_THRESHOLD && processors > 1)
        nBlock = static_cast<uint32_t>(static_cast<double>(size) / static_cast<double>(processors));
    uint32_t nCount = size / nBlock + (size % nBlock != 0 ? 1 : 0);
    for (uint32_t i = 0; i < nCount; ++i) {
        uint64_t nStart = static_cast<uint64_t>(i) * nBlock;
        // Computed in 64 bits so that nStart + nBlock cannot wrap for sizes near the 32-bit limit.
        uint64_t nLength = nStart + nBlock < size ? nBlock : size - nStart;
        ranges.push_back({static_cast<uint32_t>(nStart), static_cast<uint32_t>(nLength)});
    }
    return nBlock;
}

bool CreateRangeJobs(const std::string& url, const std::wstring& fileName, unsigned size,
                     std::vector<std::shared_ptr<CDownloadFile>>& jobs) {
    if (fileName.empty() || size == 0) return false;
    CInstallPublic* pContext = CSingleton<CInstallPublic>::GetInstance();

    g_nTotalDownloadBytes += size;
    g_nDownloadFileCount += 1;
    // The weight is recomputed from the running count, so each split shrinks every file's share.
    g_fDownloadFileWeight = static_cast<float>(1.0 / g_nDownloadFileCount);

    std::vector<_tagByteRange> ranges;
    uint32_t nBlock = PlanRanges(size, pContext->GetProcessorCount(), ranges);
    std::wstring strTarget = pContext->GetDownloadsDir() + fileName;
    for (const _tagByteRange& range : ranges) {
        auto job = std::make_shared<CDownloadFile>(url, strTarget);
        jobs.push_back(job);
        job->Init(range.nStart, range.nLength, nBlock);
    }
    return true;
}

bool IsDownloadReusable(const std::wstring& path, const unsigned& size, const int64_t& remoteTime) {
    platform::_tagFileInfo info;
    // A nonzero StatPath result counts as failure, as does a path that is not a regular file.
    if (platform::StatPath(path, info) || !info.bIsFile) return false;
    return info.nWriteTime == remoteTime && info.nSize == size;
}
