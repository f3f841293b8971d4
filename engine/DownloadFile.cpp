#include "engine/DownloadFile.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <limits>
#include <optional>

#include "engine/RemoteFile.h"
#include "engine/TransferSettings.h"
#include "platform/Log.h"

namespace {

// The transfer's read buffer. Larger chunks mean fewer write calls per
// segment.
constexpr size_t TRANSFER_BUFFER = 512 * 1024;
// The body arrives in pieces of one TLS record (16 KiB); they are gathered
// into writes of this size, a sixty-fourth of the system calls.
constexpr size_t WRITE_PIECE = 1024 * 1024;
// Gathered bytes older than this are written at the next progress call.
constexpr auto PENDING_AGE = std::chrono::milliseconds(250);

using namespace platform;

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

// The kind of failure a transfer code stands for when nothing more is known.
E_FAILURE_KIND KindOfCode(int nCode) {
    switch (nCode) {
        case TRANSFER_HTTP_RETURNED_ERROR:
        case TRANSFER_RANGE_ERROR:
        case TRANSFER_PARTIAL_FILE:
        case TRANSFER_TOO_MANY_REDIRECTS:
            return E_FAILURE_KIND::Host;
        case TRANSFER_WRITE_ERROR:
            return E_FAILURE_KIND::Disk;
        default:
            return E_FAILURE_KIND::Network;
    }
}

}  // namespace

// The sink of one attempt's exchange: hands the body and the progress to
// the job, on the worker thread.
class CDownloadFile::CRangeSink : public IHttpSink {
public:
    explicit CRangeSink(CDownloadFile& job) : m_job(job) {}
    bool OnBody(const _tagHttpAnswer& answer, const char* pData, size_t nCount) override {
        return m_job.OnBody(answer, pData, nCount);
    }
    bool OnProgress(uint64_t nReceived, uint64_t nExpected, double dSpeed) override {
        return m_job.OnProgress(nReceived, nExpected, dSpeed);
    }

private:
    CDownloadFile& m_job;
};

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

_tagHttpRequest CDownloadFile::RangeRequest() const {
    const _tagTransferLimits& limits = GetTransferLimits();
    uint64_t nFirst = static_cast<uint64_t>(m_nStart) + m_nExisting;
    uint64_t nLast = static_cast<uint64_t>(m_nStart) + m_nLength - 1;
    _tagHttpRequest request = MakeTransferRequest(m_strUrl);
    request.strRange = std::to_string(nFirst) + "-" + std::to_string(nLast);
    // The range belongs to the file that was measured, or the host sends the
    // whole new file (which CheckAnswer recognises as a change).
    request.strIfRange = m_strValidator;
    request.nMaxRedirects = 5;
    request.nTimeoutMs = limits.nRangeTimeoutMs;
    request.nConnectTimeoutMs = limits.nRangeConnectTimeoutMs;
    // A connection that delivers nothing ends as a time-out long before the
    // transfer limit.
    request.nLowSpeedTimeS = limits.nLowSpeedTimeS;
    request.nBufferSize = TRANSFER_BUFFER;
    return request;
}

void CDownloadFile::DoAttempt() {
    m_bAnswerChecked = false;
    m_nAnswerError = 0;
    m_answer = {};
    m_writeError = {};
    m_bStale = false;
    ++m_nAttempt;

    const _tagTransferLimits& limits = GetTransferLimits();
    _tagAttemptFacts facts;
    facts.nCurlCode = TRANSFER_FAILED_INIT;
    facts.nFailuresBefore = m_nRetry;
    facts.nMaxFailures = limits.nMaxFailures;
    _tagFailure failure;

    // Bytes of an earlier attempt are not new in this one, also when no
    // request is made.
    m_nExisting = m_nDownloaded;
    uint64_t nDone = 0;
    long nStatus = 0;
    CPartialFile::E_PREPARE nPrepared =
        m_pTarget->Prepare(m_strUrl, m_nStart, m_nLength, nDone, m_nGeneration, failure);
    if (nPrepared == CPartialFile::E_PREPARE::Ready &&
        m_pTarget->GetSize() > std::numeric_limits<uint32_t>::max()) {
        // The host's file grew beyond what a range job can address.
        failure = {};
        failure.nKind = E_FAILURE_KIND::Host;
        failure.nCurlCode = TRANSFER_RANGE_ERROR;
        failure.strDetail = "the host's file has " + std::to_string(m_pTarget->GetSize()) +
                            " bytes, more than a download can be";
        facts.nCurlCode = TRANSFER_RANGE_ERROR;
        facts.bFatal = true;
    } else if (nPrepared == CPartialFile::E_PREPARE::Ready) {
        m_nTotalSize = static_cast<uint32_t>(m_pTarget->GetSize());
        m_strValidator = m_pTarget->GetValidator();
        m_nExisting = static_cast<uint32_t>(std::min<uint64_t>(nDone, m_nLength));
        m_nDownloaded = m_nExisting;
        m_dSpeed = 0.0;
        if (m_nExisting >= m_nLength) {
            // The working file already holds the whole segment.
            Complete();
            return;
        }
        CRangeSink sink(*this);
        _tagHttpAnswer answer;
        facts.nCurlCode = GetHttpTransfer().Perform(RangeRequest(), &sink, answer);
        nStatus = answer.nStatus;
        // An answer without a body never reached the sink.
        if (facts.nCurlCode == TRANSFER_OK && !m_bAnswerChecked)
            m_nAnswerError = CheckAnswer(answer);
        // What was gathered belongs to the checked answer, however the
        // exchange ended.
        WritePending();
        m_pPending.reset();
        m_pTarget->Stored(m_nGeneration, m_nStart, m_nDownloaded, true);
    } else {
        facts.nCurlCode = failure.nCurlCode;
        // Only a size that the host did not give may come with a later try;
        // a full disk or a file that changed twice does not.
        facts.bFatal = failure.nCurlCode != TRANSFER_FAILED_INIT;
    }

    if (m_answer.nRefusal != E_REFUSAL::None) Log("refused answer", DescribeAnswerCheck(m_answer));

    facts.nHttpStatus = nStatus;
    facts.nStored = m_nDownloaded > m_nExisting ? m_nDownloaded - m_nExisting : 0;
    facts.bStopRequested = m_bStop;
    facts.nRefusal = m_answer.nRefusal;
    facts.bComplete = m_nDownloaded >= m_nLength;
    if (m_writeError) {
        Log("cannot write the working file", m_writeError.Describe());
        facts.nCurlCode = TRANSFER_WRITE_ERROR;
        facts.bFatal = m_writeError.IsNoSpace();
        failure = {};
        failure.nKind = E_FAILURE_KIND::Disk;
        failure.nCurlCode = TRANSFER_WRITE_ERROR;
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
                                : DescribeTransferCode(verdict.nCode);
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
            std::snprintf(szDetail, sizeof(szDetail), "%d/%d: code %d (%s), HTTP %ld, %s: %s",
                          verdict.nFailuresAfter, limits.nMaxFailures, verdict.nCode,
                          DescribeTransferCode(verdict.nCode), nStatus,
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
                                     " counted failures in a row, reporting code " +
                                     std::to_string(verdict.nCode));
                // The worker ends: the job no longer runs, and whoever hears
                // of the error must already see that.
                JobState expected = JobState::Running;
                m_nState.compare_exchange_strong(expected, JobState::Stopped);
                m_bStop = true;
                if (m_fnError) m_fnError(verdict.nCode);
            } else {
                PauseMs(limits.nRetryPauseMs);
            }
            break;
        }
    }
}

void CDownloadFile::Complete() {
    m_nState = JobState::Finished;
    m_bStop = true;
    if (m_fnFinished) m_fnFinished(m_strTargetPath);
}

void CDownloadFile::Reset() { m_bStop = true; }

void CDownloadFile::Log(const char* szEvent, const std::string& strDetail) const {
    uint64_t nFirst = static_cast<uint64_t>(m_nStart) + m_nExisting;
    uint64_t nLast = static_cast<uint64_t>(m_nStart) + m_nLength - (m_nLength ? 1 : 0);
    platform::LogF("download", "%s: %s range %llu-%llu (segment %u+%u) attempt %d: %s", szEvent,
                   m_strUrl.c_str(), static_cast<unsigned long long>(nFirst),
                   static_cast<unsigned long long>(nLast), m_nStart, m_nLength, m_nAttempt,
                   strDetail.c_str());
}

int CDownloadFile::CheckAnswer(const _tagHttpAnswer& answer) {
    m_bAnswerChecked = true;
    _tagAnswerCheck& check = m_answer;
    check = {};
    check.nStatus = answer.nStatus;
    check.nAskedFirst = static_cast<uint64_t>(m_nStart) + m_nExisting;
    check.nMeasuredSize = m_nTotalSize;
    const long nCode = check.nStatus;
    const bool bOtherVersion = !IsSameVersion(answer, m_strValidator);
    if (bOtherVersion) check.strValidator = AnswerValidator(answer);
    if (nCode == 206) {
        std::optional<_tagContentRange> range;
        if (!answer.strContentRange.empty())
            range = ParseContentRange(answer.strContentRange.c_str());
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
        const int64_t nLength = answer.nContentLength;
        check.nReceivedTotal = nLength;
        if (bOtherVersion)
            check.nRefusal = E_REFUSAL::Changed;  // If-Range found another version
        else if (check.nAskedFirst != 0)
            check.nRefusal = E_REFUSAL::WholeFile;
        else if (nLength != static_cast<int64_t>(m_nTotalSize))
            check.nRefusal = nLength < 0 ? E_REFUSAL::WrongLength : E_REFUSAL::Changed;
    } else {
        check.nRefusal =
            nCode >= 200 && nCode < 300 ? E_REFUSAL::NotPartial : E_REFUSAL::ErrorStatus;
    }
    return RefusalCode(check.nRefusal);
}

bool CDownloadFile::OnBody(const _tagHttpAnswer& answer, const char* pData, size_t nCount) {
    if (m_bStop) return false;
    if (!m_bAnswerChecked) m_nAnswerError = CheckAnswer(answer);
    if (m_nAnswerError != 0) return false;
    const uint64_t nReceived = static_cast<uint64_t>(m_nDownloaded) + m_nPending;
    if (nReceived >= m_nLength) return false;
    // Bytes beyond the segment belong to the next job (or to no one).
    size_t n = static_cast<size_t>(std::min<uint64_t>(nCount, m_nLength - nReceived));
    const bool bLast = nReceived + n == m_nLength;
    if (m_nPending == 0 && (n >= WRITE_PIECE || bLast)) {
        if (!WriteStored(pData, n)) return false;
    } else {
        if (!m_pPending) m_pPending = std::make_unique<char[]>(WRITE_PIECE);
        while (n != 0) {
            const size_t nTake = std::min(n, WRITE_PIECE - m_nPending);
            if (m_nPending == 0) m_tPendingSince = std::chrono::steady_clock::now();
            std::memcpy(m_pPending.get() + m_nPending, pData, nTake);
            m_nPending += nTake;
            pData += nTake;
            n -= nTake;
            if (m_nPending == WRITE_PIECE && !WritePending()) return false;
        }
        if (bLast && !WritePending()) return false;
    }
    // Refusing the chunk that completes the segment ends the transfer.
    return !bLast;
}

bool CDownloadFile::WritePending() {
    const size_t n = m_nPending;
    m_nPending = 0;
    return n == 0 || WriteStored(m_pPending.get(), n);
}

bool CDownloadFile::WriteStored(const char* pData, size_t n) {
    const uint32_t nDownloaded = m_nDownloaded;
    const uint64_t nOffset = static_cast<uint64_t>(m_nStart) + nDownloaded;
    bool bStale = false;
    CFileError error;
    if (!m_pTarget->Write(m_nGeneration, nOffset, pData, n, bStale, error)) {
        if (bStale)
            m_bStale = true;
        else
            m_writeError = error;
        return false;
    }
    // Only bytes that reached the file count: the record's count is the
    // resume point.
    m_nDownloaded = nDownloaded + static_cast<uint32_t>(n);
    m_pTarget->Stored(m_nGeneration, m_nStart, m_nDownloaded, false);
    return true;
}

bool CDownloadFile::OnProgress(uint64_t nReceived, uint64_t nExpected, double dSpeed) {
    // Called at least once a second even when nothing arrives, so a stop
    // request ends a stalled transfer without waiting for its time-out.
    if (m_bStop) return false;
    // Gathered bytes of a slow or stalled answer reach the file, the record
    // and the progress without waiting for a whole write piece.
    if (m_nPending != 0 && std::chrono::steady_clock::now() - m_tPendingSince > PENDING_AGE &&
        !WritePending())
        return false;
    if (nReceived == 0) return true;
    m_dSpeed = dSpeed;
    if (m_fnProgress) {
        _tagDownloadInfo info;
        info.strUrl = m_strUrl;
        info.nIndex = static_cast<int32_t>(m_nIndex);
        double dTotal = m_nTotalSize;
        if (dTotal > 0)
            info.dPercent = static_cast<double>(static_cast<int64_t>(
                (dTotal - static_cast<double>(nExpected - std::min(nExpected, nReceived))) * 100.0 /
                dTotal));
        m_fnProgress(info);
    }
    return true;
}
