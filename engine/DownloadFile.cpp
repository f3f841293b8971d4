#include "engine/DownloadFile.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <optional>

#include "context/FileUtil.h"
#include "engine/RemoteFile.h"
#include "engine/TransferSettings.h"
#include "platform/Log.h"

namespace {

// libcurl's read buffer. Larger chunks mean fewer write calls per segment.
constexpr long TRANSFER_BUFFER = 512 * 1024;

void SleepMs(long nMs) { std::this_thread::sleep_for(std::chrono::milliseconds(nMs)); }

// First byte of a "bytes F-E/T" Content-Range value; nullopt when unreadable.
std::optional<uint64_t> ContentRangeFirst(const char* pValue) {
    std::string_view text(pValue);
    constexpr std::string_view unit = "bytes";
    if (text.substr(0, unit.size()) != unit) return std::nullopt;
    text.remove_prefix(unit.size());
    while (!text.empty() && (text.front() == ' ' || text.front() == '=')) text.remove_prefix(1);
    uint64_t nFirst = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), nFirst);
    if (ec != std::errc() || end == text.data() || end == text.data() + text.size() || *end != '-')
        return std::nullopt;
    return nFirst;
}

}  // namespace

CDownloadFile::CDownloadFile(const std::string& url, const std::wstring& targetPath)
    : m_strTargetPath(targetPath), m_strUrl(url) {}

CDownloadFile::~CDownloadFile() {
    if (m_thread.joinable()) Stop();
    Reset();
}

void CDownloadFile::Init(const unsigned& start, const unsigned& length, const unsigned& blockSize) {
    m_nStart = start;
    m_nIndex = blockSize ? start / blockSize : 0;
    m_strPartPath = m_strTargetPath + L"_" + std::to_wstring(m_nIndex);
    CFileUtil::RemoveFile(m_strPartPath);
    m_nLength = length;
    m_nBlockSize = blockSize;
}

void CDownloadFile::SetCallbacks(const ProgressFn& progress, const FinishedFn& finished,
                                 const ErrorFn& error) {
    m_fnProgress = progress;
    m_fnFinished = finished;
    m_fnError = error;
}

bool CDownloadFile::Start() {
    if (m_nState == JobState::Finished) return false;
    // A worker that has not been asked to stop is still fetching: leave it.
    if (m_thread.joinable() && !m_bStop) return true;
    if (m_thread.joinable()) m_thread.join();
    // The worker may have completed the segment while it was ending.
    if (m_nState == JobState::Finished) return false;
    m_nState = JobState::Running;
    m_bStop = false;
    m_nRetry = 0;
    m_nFailures = 0;
    m_nAttempt = 0;
    m_thread = std::thread(&CDownloadFile::WorkerLoop, this);
    return true;
}

bool CDownloadFile::Stop() {
    if (!m_thread.joinable()) return false;
    // Finished is final: a stopped finished job must not be fetched again.
    JobState expected = JobState::Running;
    m_nState.compare_exchange_strong(expected, JobState::Stopped);
    expected = JobState::New;
    m_nState.compare_exchange_strong(expected, JobState::Stopped);
    m_bStop = true;
    m_thread.join();
    Reset();
    return true;
}

void CDownloadFile::GetProgress(double& percent, double& speed, unsigned& done) {
    uint32_t nTotal = m_nTotalSize;
    uint32_t nDownloaded = m_nDownloaded;
    if (m_nState == JobState::Finished) {
        if (nTotal > 0) {
            percent = static_cast<double>(m_nLength) / nTotal * 100.0;
            m_dLastPercent = percent;
        } else {
            percent = m_dLastPercent;
        }
        speed = 0.0;
        done = m_nLength;
    } else if (nDownloaded != 0 && m_nLength != 0 && nTotal != 0) {
        percent = (static_cast<double>(nDownloaded) * 100.0 / m_nLength) *
                  (static_cast<double>(m_nLength) / nTotal);
        m_dLastPercent = percent;
        speed = m_dSpeed;
        done = nDownloaded;
    } else {
        percent = m_dLastPercent;
    }
}

void CDownloadFile::WorkerLoop() {
    const _tagTransferLimits& limits = GetTransferLimits();
    while (!m_bStop) {
        while (m_nRetry < limits.nMaxFailures && !m_bStop) {
            if (m_nState == JobState::Running) DoAttempt();
            SleepMs(limits.nPassPauseMs);
        }
        m_nRetry = 0;
        SleepMs(limits.nPassPauseMs);
    }
}

uint32_t CDownloadFile::PartFileLength() const {
    platform::_tagFileInfo info;
    if (platform::StatPath(m_strPartPath, info) || !info.bIsFile) return 0;
    return static_cast<uint32_t>(std::min<uint64_t>(info.nSize, UINT32_MAX));
}

bool CDownloadFile::PrepareFile() {
    m_nExisting = PartFileLength();
    if (m_nTotalSize == 0) m_nTotalSize = QueryRemoteFile(m_strUrl);
    {
        std::lock_guard<std::mutex> lock(m_mtxFile);
        m_writeError = {};
        if (!m_file.IsOpen()) {
            platform::CFileError error = m_file.OpenForWrite(m_strPartPath);
            if (error) Log("cannot open the part file", error.Describe());
        }
        if (m_file.IsOpen() && m_nExisting > m_nLength) {
            // Bytes past the segment can only be damage; the merge must
            // never see them.
            if (!m_file.SetSize(m_nLength)) m_nExisting = m_nLength;
        }
    }
    m_dSpeed = 0.0;
    m_nDownloaded = std::min(m_nExisting, m_nLength);
    if (m_nExisting >= m_nLength) {
        m_nDownloaded = m_nLength;
        return false;
    }
    return true;
}

bool CDownloadFile::SetRangeOptions() {
    const _tagTransferLimits& limits = GetTransferLimits();
    uint64_t nFirst = static_cast<uint64_t>(m_nStart) + m_nExisting;
    uint64_t nLast = static_cast<uint64_t>(m_nStart) + m_nLength - 1;
    char szRange[64];
    std::snprintf(szRange, sizeof(szRange), "%llu-%llu", static_cast<unsigned long long>(nFirst),
                  static_cast<unsigned long long>(nLast));
    CURL* h = m_hCurl;
    bool bOk =
        curl_easy_setopt(h, CURLOPT_URL, m_strUrl.c_str()) == CURLE_OK && ApplyTransferSecurity(h);
    if (!bOk) return false;
    curl_easy_setopt(h, CURLOPT_HEADER, 0L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, limits.nRangeTimeoutMs);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, limits.nRangeConnectTimeoutMs);
    curl_easy_setopt(h, CURLOPT_DNS_CACHE_TIMEOUT, 5L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &CDownloadFile::WriteCallback);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_RANGE, szRange);
    curl_easy_setopt(h, CURLOPT_USERAGENT, DOWNLOAD_USER_AGENT);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &CDownloadFile::ProgressCallback);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, TRANSFER_BUFFER);
    return true;
}

void CDownloadFile::DoAttempt() {
    int nResult = CURLE_FAILED_INIT;
    {
        std::lock_guard<std::mutex> lock(m_mtxCurl);
        m_hCurl = curl_easy_init();
    }
    m_bAnswerChecked = false;
    m_nAnswerError = 0;
    m_answer = {};
    ++m_nAttempt;

    if (!PrepareFile()) {
        // The part file already holds the whole segment.
        m_bStop = true;
        m_nState = JobState::Finished;
        m_nExisting = PartFileLength();
        m_nDownloaded = std::min(m_nExisting, m_nLength);
        Reset();
        if (m_fnFinished) m_fnFinished(m_strTargetPath);
        return;
    }

    if (m_hCurl && m_nTotalSize >= 1 && SetRangeOptions()) {
        nResult = curl_easy_perform(m_hCurl);
        // An answer without a body never reached the write function.
        if (nResult == CURLE_OK && !m_bAnswerChecked) m_nAnswerError = CheckAnswer();
    }
    long nStatus = 0;
    if (m_hCurl) curl_easy_getinfo(m_hCurl, CURLINFO_RESPONSE_CODE, &nStatus);
    if (m_answer.nRefusal != E_REFUSAL::None) Log("refused answer", DescribeAnswerCheck(m_answer));
    {
        std::lock_guard<std::mutex> lock(m_mtxFile);
        if (m_writeError) Log("cannot write the part file", m_writeError.Describe());
    }

    const _tagTransferLimits& limits = GetTransferLimits();
    _tagAttemptFacts facts;
    facts.nCurlCode = nResult;
    facts.nHttpStatus = nStatus;
    facts.nStored = m_nDownloaded > m_nExisting ? m_nDownloaded - m_nExisting : 0;
    facts.bStopRequested = m_bStop;
    facts.nRefusal = m_answer.nRefusal;
    facts.nFailuresBefore = m_nRetry;
    facts.nMaxFailures = limits.nMaxFailures;
    if (m_nDownloaded >= m_nLength) {
        CloseFile();
        // The count says complete; the part file must agree before the job
        // may be merged.
        uint32_t nOnDisk = PartFileLength();
        facts.bComplete = nOnDisk == m_nLength;
        if (!facts.bComplete) {
            Log("part file is short",
                std::to_string(nOnDisk) + " of " + std::to_string(m_nLength) + " bytes on disk");
            m_nDownloaded = std::min(nOnDisk, m_nLength);
            facts.nCurlCode = CURLE_WRITE_ERROR;
        }
    }
    const _tagAttemptVerdict verdict = SortAttempt(facts);
    switch (verdict.nNext) {
        case E_ATTEMPT_NEXT::Complete:
            Complete();
            break;
        case E_ATTEMPT_NEXT::Stopped:
            break;  // Stop closes the file
        case E_ATTEMPT_NEXT::ResumeUncounted:
            // Cut after progress: resume behind the stored bytes. A normal
            // end closes the file; after a time-out it stays open.
            if (nResult == CURLE_OK) CloseFile();
            break;
        case E_ATTEMPT_NEXT::CountedFailure:
        case E_ATTEMPT_NEXT::GiveUp: {
            char szDetail[240];
            std::snprintf(szDetail, sizeof(szDetail), "%d/%d: libcurl %d (%s), HTTP %ld%s",
                          verdict.nFailuresAfter, limits.nMaxFailures, verdict.nCode,
                          curl_easy_strerror(static_cast<CURLcode>(verdict.nCode)), nStatus,
                          m_nTotalSize == 0 ? ", no request: the header request gave no size" : "");
            Log("counted failure", szDetail);
            m_nRetry = verdict.nFailuresAfter;
            ++m_nFailures;
            SleepMs(limits.nRetryPauseMs);
            if (verdict.nNext == E_ATTEMPT_NEXT::GiveUp) {
                Log("giving up", "after " + std::to_string(verdict.nFailuresAfter) +
                                     " counted failures in a row, reporting libcurl " +
                                     std::to_string(verdict.nCode));
                CloseFile();
                if (m_fnError) m_fnError(verdict.nCode);
                m_bStop = true;
            }
            break;
        }
    }

    std::lock_guard<std::mutex> lock(m_mtxCurl);
    if (m_hCurl) curl_easy_cleanup(m_hCurl);
    m_hCurl = nullptr;
}

void CDownloadFile::Complete() {
    m_nState = JobState::Finished;
    m_bStop = true;
    if (m_fnFinished) m_fnFinished(m_strTargetPath);
}

void CDownloadFile::Reset() {
    {
        std::lock_guard<std::mutex> lock(m_mtxCurl);
        if (m_hCurl) curl_easy_cleanup(m_hCurl);
        m_hCurl = nullptr;
    }
    m_bStop = true;
    CloseFile();
}

void CDownloadFile::CloseFile() {
    std::lock_guard<std::mutex> lock(m_mtxFile);
    m_file.Close();
}

void CDownloadFile::Log(const char* szEvent, const std::string& strDetail) const {
    uint64_t nFirst = static_cast<uint64_t>(m_nStart) + m_nExisting;
    uint64_t nLast = static_cast<uint64_t>(m_nStart) + m_nLength - (m_nLength ? 1 : 0);
    platform::LogF("download", "%s: %s range %llu-%llu (segment %u+%u) attempt %d: %s", szEvent,
                   m_strUrl.c_str(), static_cast<unsigned long long>(nFirst),
                   static_cast<unsigned long long>(nLast), m_nStart, m_nLength, m_nAttempt,
                   strDetail.c_str());
}

int CDownloadFile::CheckAnswer() {
    m_bAnswerChecked = true;
    _tagAnswerCheck& check = m_answer;
    check = {};
    curl_easy_getinfo(m_hCurl, CURLINFO_RESPONSE_CODE, &check.nStatus);
    check.nAskedFirst = static_cast<uint64_t>(m_nStart) + m_nExisting;
    const long nCode = check.nStatus;
    if (nCode == 206) {
        curl_header* pHeader = nullptr;
        std::optional<uint64_t> nFirst;
        if (curl_easy_header(m_hCurl, "Content-Range", 0, CURLH_HEADER, -1, &pHeader) ==
                CURLHE_OK &&
            pHeader)
            nFirst = ContentRangeFirst(pHeader->value);
        if (!nFirst) {
            check.nRefusal = E_REFUSAL::NoContentRange;
        } else {
            check.nReceivedFirst = static_cast<int64_t>(*nFirst);
            if (*nFirst != check.nAskedFirst) check.nRefusal = E_REFUSAL::WrongFirstByte;
        }
    } else if (nCode == 200) {
        check.nReceivedFirst = 0;
        if (check.nAskedFirst != 0) check.nRefusal = E_REFUSAL::WholeFile;
    } else {
        check.nRefusal =
            nCode >= 200 && nCode < 300 ? E_REFUSAL::NotPartial : E_REFUSAL::ErrorStatus;
    }
    return RefusalCode(check.nRefusal);
}

size_t CDownloadFile::WriteCallback(char* data, size_t size, size_t count, void* job) {
    auto* self = static_cast<CDownloadFile*>(job);
    size_t n = size * count;
    std::lock_guard<std::mutex> lock(self->m_mtxFile);
    if (self->m_bStop) return 0;
    if (!self->m_bAnswerChecked) self->m_nAnswerError = self->CheckAnswer();
    if (self->m_nAnswerError != 0) return 0;
    uint32_t nDownloaded = self->m_nDownloaded;
    if (nDownloaded >= self->m_nLength) return 0;
    // Bytes beyond the segment belong to the next job (or to no one).
    if (n > self->m_nLength - nDownloaded) n = self->m_nLength - nDownloaded;
    if (!self->m_file.IsOpen()) return 0;
    // Only bytes that reached the file count: the part file's length is the
    // resume point. A failed write may leave a partial tail; the next attempt
    // measures the file and continues behind what is there.
    platform::CFileError error = self->m_file.WriteAt(nDownloaded, data, n);
    if (error) {
        self->m_writeError = error;
        return 0;
    }
    self->m_nDownloaded = nDownloaded + static_cast<uint32_t>(n);
    if (n == 0) return 0;
    // Refusing the chunk that completes the segment ends the transfer.
    if (nDownloaded + n == self->m_nLength) return 0;
    return n;
}

int CDownloadFile::ProgressCallback(void* job, curl_off_t dltotal, curl_off_t dlnow, curl_off_t,
                                    curl_off_t) {
    auto* self = static_cast<CDownloadFile*>(job);
    // Called at least once a second even when nothing arrives, so a stop
    // request ends a stalled transfer without waiting for its time-out.
    if (self->m_bStop) return 1;
    curl_off_t nSpeed = 0;
    curl_easy_getinfo(self->m_hCurl, CURLINFO_SPEED_DOWNLOAD_T, &nSpeed);
    if (dlnow <= 0) return 0;
    self->m_dSpeed = static_cast<double>(nSpeed);
    if (self->m_fnProgress) {
        _tagDownloadInfo info;
        info.strUrl = self->m_strUrl;
        info.nIndex = static_cast<int32_t>(self->m_nIndex);
        double dTotal = self->m_nTotalSize;
        if (dTotal > 0)
            info.dPercent = static_cast<double>(static_cast<int64_t>(
                (dTotal - static_cast<double>(dltotal - dlnow)) * 100.0 / dTotal));
        self->m_fnProgress(info);
    }
    return 0;
}
