// What happens after one attempt of a range job, decided from the attempt's
// facts alone (no I/O, any thread): the failure sorting of CDownloadFile.
//
//  - Complete: the segment is on disk.
//  - Stopped: Stop asked the attempt to end; not the server's failure.
//  - ResumeUncounted: the transfer ended normally or by the time-out after
//    storing bytes of the segment (a long segment cut by the transfer limit);
//    the next attempt continues behind them.
//  - CountedFailure: anything else (no connection, an error status, an
//    answer that was refused, an attempt that stored nothing); pause, then
//    try again.
//  - GiveUp: the counted failure that reaches the limit of failures in a
//    row, or a failure that no retry can mend (a full disk, a file that
//    changed twice); the job reports nCode through its error hook and ends
//    its worker.
// An attempt that stored new bytes starts the count of failures in a row
// afresh. An attempt cut because the host's file was started over (a change
// found by this job or another) resumes without counting.
#pragma once

#include <cstdint>
#include <string>

#include "platform/HttpTransfer.h"

// Why an answer of the server was not written. Only an answer that belongs
// to the asked range may be: a 206 that starts at the asked byte, or a 200
// for a range that starts at byte 0 of the file.
enum class E_REFUSAL : int32_t {
    None = 0,
    ErrorStatus,     // a status outside 2xx
    NotPartial,      // a 2xx that is neither 206 nor 200
    WholeFile,       // 200 with the whole file for a range that starts later
    NoContentRange,  // 206 without a readable Content-Range
    WrongFirstByte,  // 206 that starts elsewhere than asked
    WrongLength,     // 200 without the measured length
    Changed,         // another version of the file: other size or validator
};

// The facts of an answer check, kept for the log.
struct _tagAnswerCheck {
    E_REFUSAL nRefusal = E_REFUSAL::None;
    long nStatus = 0;             // HTTP status of the answer
    uint64_t nAskedFirst = 0;     // first byte the request asked for
    int64_t nReceivedFirst = -1;  // first byte the answer said it holds; -1 unknown
    uint64_t nMeasuredSize = 0;   // size of the file from the header request
    int64_t nReceivedTotal = -1;  // total (206) or length (200) of the answer; -1 unknown
    std::string strValidator;     // the answer's validator when it differs from the measured one
};

// What failed, as the user is told: the network (connect, TLS, reset,
// time-out), the host (error status, an answer that does not belong to the
// file, a changed file), or the local disk (folder not writable, no space).
enum class E_FAILURE_KIND : int32_t { None = 0, Network = 1, Host = 2, Disk = 3 };

struct _tagFailure {
    E_FAILURE_KIND nKind = E_FAILURE_KIND::None;
    int nCurlCode = 0;
    std::string strDetail;      // one line with its context, for the log and the window
    std::wstring strFolder;     // disk failures: the folder that could not take the file
    uint64_t nNeededBytes = 0;  // disk failures: the space the file needs there
};

// "network", "host", "disk" or "none".
const char* FailureKindName(E_FAILURE_KIND nKind);

// The transfer code for a refusal: TRANSFER_HTTP_RETURNED_ERROR for an
// error status, TRANSFER_RANGE_ERROR for the others, 0 for none.
int RefusalCode(E_REFUSAL nRefusal);
// "answer 206 starts at byte 1001, asked 1000" and the like; empty for none.
std::string DescribeAnswerCheck(const _tagAnswerCheck& check);

enum class E_ATTEMPT_NEXT : int32_t { Complete, Stopped, ResumeUncounted, CountedFailure, GiveUp };

struct _tagAttemptFacts {
    int nCurlCode = 0;       // the exchange's code; TRANSFER_FAILED_INIT without a request
    long nHttpStatus = 0;    // status of the last answer, 0 when none came
    uint64_t nStored = 0;    // bytes of the segment stored by this attempt
    bool bComplete = false;  // the whole segment is on disk
    bool bStopRequested = false;
    E_REFUSAL nRefusal = E_REFUSAL::None;
    bool bRestart = false;    // the host's file was started over during the attempt
    bool bFatal = false;      // no retry can mend it
    int nFailuresBefore = 0;  // counted failures in a row before this attempt
    int nMaxFailures = 3;
};

struct _tagAttemptVerdict {
    E_ATTEMPT_NEXT nNext = E_ATTEMPT_NEXT::CountedFailure;
    // The transfer code that stands for the attempt: the refusal's code, the
    // transfer's code, or platform::TRANSFER_PARTIAL_FILE for an answer that brought
    // nothing; 0 for Complete.
    int nCode = 0;
    int nFailuresAfter = 0;  // counted failures in a row after this attempt
};

_tagAttemptVerdict SortAttempt(const _tagAttemptFacts& facts);

const char* AttemptNextName(E_ATTEMPT_NEXT nNext);
