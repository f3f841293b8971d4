#include "engine/DownloadFile.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <optional>

#include "engine/RemoteFile.h"
#include "engine/TransferSettings.h"
#include "platform/Log.h"

namespace {

// libcurl's read buffer. Larger chunks mean fewer write calls per segment.
constexpr long TRANSFER_BUFFER = 512 * 1024;

struct _tagContentRange {
    uint64_t nFirst = 0;
    uint64_t nLast = 0;
    int64_t nTotal = -1;  // -1 for "*"
};

// A "bytes F-E/T" Content-Range value; nullopt when unreadable.
std::optional<_tagContentRange> ParseContentRange(const char* pValue) {
    std::string_view text(pValue);
    constexpr std::string_view unit = "bytes";
    if (text.substr(0, unit.size()) != unit) return std::nullopt;
    text.remove_prefix(unit.size());
    while (!text.empty() && (text.front() == ' ' || text.front() == '=')) text.remove_prefix(1);
    _tagContentRange range;
    const char* p = text.data();
    const char* end = text.data() + text.size();
    auto [afterFirst, ec1] = std::from_chars(p, end, range.nFirst);
    if (ec1 != std::errc() || afterFirst == end || *afterFirst != '-') return std::nullopt;
    auto [afterLast, ec2] = std::from_chars(afterFirst + 1, end, range.nLast);
    if (ec2 != std::errc() || afterLast == end || *afterLast != '/') return std::nullopt;
    if (afterLast + 1 < end && afterLast[1] == '*') return range;
    uint64_t nTotal = 0;
    auto [afterTotal, ec3] = std::from_chars(afterLast + 1, end, nTotal);
    if (ec3 != std::errc() || afterTotal == afterLast + 1) return std::nullopt;
    range.nTotal = static_cast<int64_t>(nTotal);
    return range;
}

// The kind of failure a libcurl code stands for when nothing more is known.
E_FAILURE_KIND KindOfCode(int nCode) {
    switch (nCode) {
        case CURLE_HTTP_RETURNED_ERROR:
        case CURLE_RANGE_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_TOO_MANY_REDIRECTS:
            return E_FAILURE_KIND::Host;
        case CURLE_WRITE_ERROR:
            return E_FAILURE_KIND::Disk;
        default:
            return E_FAILURE_KIND::Network;
    }
}

}  // namespace

CDownloadFile::CDownloadFile(const std::string& url, const std::wstring& targetPath)
    : m_strTargetPath(targetPath), m_strUrl(url) {}

CDownloadFile::~CDownloadFile() {
    Stop();
    Reset();
}

void CDownloadFile::Init(const unsigned& start, const unsigned& length, const unsigned& blockSize) {
    m_nStart = start;
    m_nIndex = blockSize ? start / blockSize : 0;
    m_pTarget = CPartialFile::ForTarget(m_strTargetPath);
    m_strPartPath = m_pTarget->GetWorkingPath();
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
    std::lock_guard<std::mutex> control(m_mtxControl);
    if (m_nState == JobState::Finished) return false;
    // A worker that has not been asked to stop is still fetching: leave it.
    if (m_thread.joinable() && !m_bStop) return true;
    if (m_thread.joinable()) m_thread.join();
    // The worker may have completed the segment while it was ending.
    if (m_nState == JobState::Finished) return false;
    if (!m_pTarget) return false;
    // A download that failed because the host's file changed is measured
    // afresh when the user tries again.
    m_pTarget->ResetFailure();
    {
        // Together, so that a RequestStop from another thread sees either
        // the old worker's end or the new worker's start, never half of each.
        std::lock_guard<std::mutex> lock(m_mtxPause);
        m_nState = JobState::Running;
        m_bStop = false;
    }
    m_bHadWorker = true;
    m_nRetry = 0;
    m_nFailures = 0;
    m_nAttempt = 0;
    m_thread = std::thread(&CDownloadFile::WorkerLoop, this);
    return true;
}

void CDownloadFile::RequestStop() {
    {
        std::lock_guard<std::mutex> lock(m_mtxPause);
        // Finished is final: a stopped finished job must not be fetched again.
        JobState expected = JobState::Running;
        m_nState.compare_exchange_strong(expected, JobState::Stopped);
        expected = JobState::New;
        m_nState.compare_exchange_strong(expected, JobState::Stopped);
        m_bStop = true;
    }
    // The worker's pauses end at once.
    m_cvPause.notify_all();
}

bool CDownloadFile::Stop() {
    // Asked before the lock: while another thread holds it to join the
    // worker, this request still reaches the worker at once.
    if (m_bHadWorker) RequestStop();
    std::lock_guard<std::mutex> control(m_mtxControl);
    if (!m_bHadWorker) return false;
    RequestStop();
    if (m_thread.joinable()) m_thread.join();
    Reset();
    return true;
}

bool CDownloadFile::PauseMs(long nMs) {
    std::unique_lock<std::mutex> lock(m_mtxPause);
    return !m_cvPause.wait_for(lock, std::chrono::milliseconds(nMs),
                               [this] { return m_bStop.load(); });
}

_tagFailure CDownloadFile::GetLastFailure() const {
    std::lock_guard<std::mutex> lock(m_mtxFailure);
    return m_lastFailure;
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
            PauseMs(limits.nPassPauseMs);
        }
        m_nRetry = 0;
        PauseMs(limits.nPassPauseMs);
    }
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
    // A connection that delivers nothing ends as a time-out long before the
    // transfer limit.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, limits.nLowSpeedTimeS);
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
    // The range belongs to the file that was measured, or the host sends the
    // whole new file (which CheckAnswer recognises as a change).
    if (m_pHeaders) curl_slist_free_all(m_pHeaders);
    m_pHeaders = nullptr;
    if (!m_strValidator.empty())
        m_pHeaders = curl_slist_append(nullptr, ("If-Range: " + m_strValidator).c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, m_pHeaders);
    return true;
}

void CDownloadFile::DoAttempt() {
    {
        std::lock_guard<std::mutex> lock(m_mtxCurl);
        m_hCurl = curl_easy_init();
    }
    m_bAnswerChecked = false;
    m_nAnswerError = 0;
    m_answer = {};
    m_writeError = {};
    m_bStale = false;
    ++m_nAttempt;

    const _tagTransferLimits& limits = GetTransferLimits();
    _tagAttemptFacts facts;
    facts.nCurlCode = CURLE_FAILED_INIT;
    facts.nFailuresBefore = m_nRetry;
    facts.nMaxFailures = limits.nMaxFailures;
    _tagFailure failure;

    uint32_t nDone = 0;
    CPartialFile::E_PREPARE nPrepared =
        m_hCurl ? m_pTarget->Prepare(m_strUrl, m_nStart, m_nLength, nDone, m_nGeneration, failure)
                : CPartialFile::E_PREPARE::Failed;
    if (nPrepared == CPartialFile::E_PREPARE::Ready) {
        m_nTotalSize = m_pTarget->GetSize();
        m_strValidator = m_pTarget->GetValidator();
        m_nExisting = std::min(nDone, m_nLength);
        m_nDownloaded = m_nExisting;
        m_dSpeed = 0.0;
        if (m_nExisting >= m_nLength) {
            // The working file already holds the whole segment.
            Complete();
            std::lock_guard<std::mutex> lock(m_mtxCurl);
            if (m_hCurl) curl_easy_cleanup(m_hCurl);
            m_hCurl = nullptr;
            return;
        }
        if (SetRangeOptions()) {
            facts.nCurlCode = curl_easy_perform(m_hCurl);
            // An answer without a body never reached the write function.
            if (facts.nCurlCode == CURLE_OK && !m_bAnswerChecked) m_nAnswerError = CheckAnswer();
        }
        m_pTarget->Stored(m_nGeneration, m_nStart, m_nDownloaded, true);
    } else {
        facts.nCurlCode = failure.nCurlCode;
        // Only a size that the host did not give may come with a later try;
        // a full disk or a file that changed twice does not.
        facts.bFatal = failure.nCurlCode != CURLE_FAILED_INIT;
    }

    long nStatus = 0;
    if (m_hCurl && nPrepared == CPartialFile::E_PREPARE::Ready)
        curl_easy_getinfo(m_hCurl, CURLINFO_RESPONSE_CODE, &nStatus);
    if (m_answer.nRefusal != E_REFUSAL::None) Log("refused answer", DescribeAnswerCheck(m_answer));

    facts.nHttpStatus = nStatus;
    facts.nStored = m_nDownloaded > m_nExisting ? m_nDownloaded - m_nExisting : 0;
    facts.bStopRequested = m_bStop;
    facts.nRefusal = m_answer.nRefusal;
    facts.bComplete = m_nDownloaded >= m_nLength;
    if (m_writeError) {
        Log("cannot write the working file", m_writeError.Describe());
        facts.nCurlCode = CURLE_WRITE_ERROR;
        facts.bFatal = m_writeError.IsNoSpace();
        failure = {};
        failure.nKind = E_FAILURE_KIND::Disk;
        failure.nCurlCode = CURLE_WRITE_ERROR;
        failure.strDetail = m_writeError.Describe();
        size_t nSep = m_strTargetPath.find_last_of(L"\\/");
        failure.strFolder = m_strTargetPath.substr(0, nSep == std::wstring::npos ? 0 : nSep + 1);
        failure.nNeededBytes = m_nTotalSize;
    }
    if (m_bStale) {
        facts.bRestart = true;  // another job started the file over
    } else if (m_answer.nRefusal == E_REFUSAL::Changed && !m_bStop) {
        if (m_pTarget->OnChanged(m_nGeneration, DescribeAnswerCheck(m_answer), failure) ==
            CPartialFile::E_CHANGE::Restart) {
            facts.bRestart = true;
        } else {
            facts.bFatal = true;
        }
    }

    const _tagAttemptVerdict verdict = SortAttempt(facts);
    if (failure.nKind == E_FAILURE_KIND::None && verdict.nNext != E_ATTEMPT_NEXT::Complete) {
        failure.nKind = KindOfCode(verdict.nCode);
        failure.nCurlCode = verdict.nCode;
        failure.strDetail = m_answer.nRefusal != E_REFUSAL::None
                                ? DescribeAnswerCheck(m_answer)
                                : curl_easy_strerror(static_cast<CURLcode>(verdict.nCode));
    }
    switch (verdict.nNext) {
        case E_ATTEMPT_NEXT::Complete:
            Complete();
            break;
        case E_ATTEMPT_NEXT::Stopped:
        case E_ATTEMPT_NEXT::ResumeUncounted:
            break;
        case E_ATTEMPT_NEXT::CountedFailure:
        case E_ATTEMPT_NEXT::GiveUp: {
            char szDetail[320];
            std::snprintf(szDetail, sizeof(szDetail), "%d/%d: libcurl %d (%s), HTTP %ld, %s: %s",
                          verdict.nFailuresAfter, limits.nMaxFailures, verdict.nCode,
                          curl_easy_strerror(static_cast<CURLcode>(verdict.nCode)), nStatus,
                          FailureKindName(failure.nKind), failure.strDetail.c_str());
            Log("counted failure", szDetail);
            m_nRetry = verdict.nFailuresAfter;
            ++m_nFailures;
            {
                std::lock_guard<std::mutex> lock(m_mtxFailure);
                m_lastFailure = failure;
                m_lastFailure.nCurlCode = verdict.nCode;
            }
            if (verdict.nNext == E_ATTEMPT_NEXT::GiveUp) {
                Log("giving up", "after " + std::to_string(verdict.nFailuresAfter) +
                                     " counted failures in a row, reporting libcurl " +
                                     std::to_string(verdict.nCode));
                if (m_fnError) m_fnError(verdict.nCode);
                m_bStop = true;
            } else {
                PauseMs(limits.nRetryPauseMs);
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
    std::lock_guard<std::mutex> lock(m_mtxCurl);
    if (m_hCurl) curl_easy_cleanup(m_hCurl);
    m_hCurl = nullptr;
    if (m_pHeaders) curl_slist_free_all(m_pHeaders);
    m_pHeaders = nullptr;
    m_bStop = true;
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
    check.nMeasuredSize = m_nTotalSize;
    const long nCode = check.nStatus;
    const bool bOtherVersion = !IsSameVersion(m_hCurl, m_strValidator);
    if (bOtherVersion) check.strValidator = AnswerValidator(m_hCurl);
    if (nCode == 206) {
        curl_header* pHeader = nullptr;
        std::optional<_tagContentRange> range;
        if (curl_easy_header(m_hCurl, "Content-Range", 0, CURLH_HEADER, -1, &pHeader) ==
                CURLHE_OK &&
            pHeader)
            range = ParseContentRange(pHeader->value);
        if (!range) {
            check.nRefusal = E_REFUSAL::NoContentRange;
        } else {
            check.nReceivedFirst = static_cast<int64_t>(range->nFirst);
            check.nReceivedTotal = range->nTotal;
            if (range->nFirst != check.nAskedFirst)
                check.nRefusal = E_REFUSAL::WrongFirstByte;
            else if (range->nTotal != static_cast<int64_t>(m_nTotalSize) || bOtherVersion)
                check.nRefusal = E_REFUSAL::Changed;
        }
    } else if (nCode == 200) {
        check.nReceivedFirst = 0;
        curl_off_t nLength = -1;
        curl_easy_getinfo(m_hCurl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &nLength);
        check.nReceivedTotal = nLength;
        if (bOtherVersion)
            check.nRefusal = E_REFUSAL::Changed;  // If-Range found another version
        else if (check.nAskedFirst != 0)
            check.nRefusal = E_REFUSAL::WholeFile;
        else if (nLength != static_cast<curl_off_t>(m_nTotalSize))
            check.nRefusal = nLength < 0 ? E_REFUSAL::WrongLength : E_REFUSAL::Changed;
    } else {
        check.nRefusal =
            nCode >= 200 && nCode < 300 ? E_REFUSAL::NotPartial : E_REFUSAL::ErrorStatus;
    }
    return RefusalCode(check.nRefusal);
}

size_t CDownloadFile::WriteCallback(char* data, size_t size, size_t count, void* job) {
    auto* self = static_cast<CDownloadFile*>(job);
    size_t n = size * count;
    if (self->m_bStop) return 0;
    if (!self->m_bAnswerChecked) self->m_nAnswerError = self->CheckAnswer();
    if (self->m_nAnswerError != 0) return 0;
    uint32_t nDownloaded = self->m_nDownloaded;
    if (nDownloaded >= self->m_nLength) return 0;
    // Bytes beyond the segment belong to the next job (or to no one).
    if (n > self->m_nLength - nDownloaded) n = self->m_nLength - nDownloaded;
    const uint64_t nOffset = static_cast<uint64_t>(self->m_nStart) + nDownloaded;
    bool bStale = false;
    platform::CFileError error;
    if (!self->m_pTarget->Write(self->m_nGeneration, nOffset, data, n, bStale, error)) {
        if (bStale)
            self->m_bStale = true;
        else
            self->m_writeError = error;
        return 0;
    }
    // Only bytes that reached the file count: the record's count is the
    // resume point.
    self->m_nDownloaded = nDownloaded + static_cast<uint32_t>(n);
    self->m_pTarget->Stored(self->m_nGeneration, self->m_nStart, self->m_nDownloaded, false);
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
