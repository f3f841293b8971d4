// The failure sorting of a range job: one table of attempt facts and what
// must happen next.
#include <gtest/gtest.h>

#include "engine/AttemptOutcome.h"

namespace {

using N = E_ATTEMPT_NEXT;
using R = E_REFUSAL;

// One row of the sorting table: the facts handed to SortAttempt and the verdict expected back,
// that is the next step, the code it reports and the failure count afterwards.
struct _tagCase {
    const char* szWhat;
    int nCurl;
    // Bytes stored by this attempt. In the rows, a time-out or a normal end with bytes stored
    // resumes without counting a failure, while a reset with bytes stored still counts one,
    // starting again from 1.
    uint64_t nStored;
    bool bComplete;
    bool bStop;
    R nRefusal;
    int nExtra;  // 1: the file was started over meanwhile, 2: no retry can mend it
    // Counted failures before this attempt. With the limit at 3, a counted failure that brings the
    // count to 3 becomes GiveUp, as in "third counted failure" (2 before, 3 after).
    int nBefore;
    N nNext;
    // The expected code often replaces curl's: a normal end with nothing stored reports a partial
    // file, an error status reports an HTTP error, and the other refusals report a range error.
    int nCode;
    int nAfter;
};

}  // namespace

// The rows also fix the order of the rules: completion wins over stop, stop wins over a restart,
// and a restart resumes uncounted and sets the count back to 0.
TEST(AttemptOutcomeTest, EveryKindOfAttemptIsSortedByWhatHappensNext) {
    // clang-format off
    const _tagCase cases[] = {
        // What ended the attempt                 curl code               stored  done   stop   refusal            before next                 code                       after
        {"segment complete (last chunk refused)", platform::TRANSFER_WRITE_ERROR, 500, true, false, R::None, 0, 2, N::Complete, 0, 2},
        {"complete even when stop was asked", platform::TRANSFER_OK, 10, true, true, R::None, 0, 0, N::Complete, 0, 0},
        {"stopped mid-transfer", platform::TRANSFER_ABORTED_BY_CALLBACK, 300, false, true, R::None, 0, 1, N::Stopped, platform::TRANSFER_ABORTED_BY_CALLBACK, 1},
        {"stopped before anything came", platform::TRANSFER_WRITE_ERROR, 0, false, true, R::None, 0, 0, N::Stopped, platform::TRANSFER_WRITE_ERROR, 0},
        {"transfer limit after progress", platform::TRANSFER_OPERATION_TIMEDOUT, 4096, false, false, R::None, 0, 2, N::ResumeUncounted, platform::TRANSFER_OPERATION_TIMEDOUT, 2},
        {"normal end after progress", platform::TRANSFER_OK, 1, false, false, R::None, 0, 0, N::ResumeUncounted, platform::TRANSFER_OK, 0},
        {"time-out with nothing stored", platform::TRANSFER_OPERATION_TIMEDOUT, 0, false, false, R::None, 0, 0, N::CountedFailure, platform::TRANSFER_OPERATION_TIMEDOUT, 1},
        {"normal end with nothing stored", platform::TRANSFER_OK, 0, false, false, R::None, 0, 1, N::CountedFailure, platform::TRANSFER_PARTIAL_FILE, 2},
        {"reset after progress", platform::TRANSFER_RECV_ERROR, 600000, false, false, R::None, 0, 0, N::CountedFailure, platform::TRANSFER_RECV_ERROR, 1},
        {"connection refused", platform::TRANSFER_COULDNT_CONNECT, 0, false, false, R::None, 0, 0, N::CountedFailure, platform::TRANSFER_COULDNT_CONNECT, 1},
        {"third counted failure", platform::TRANSFER_COULDNT_CONNECT, 0, false, false, R::None, 0, 2, N::GiveUp, platform::TRANSFER_COULDNT_CONNECT, 3},
        {"error status", platform::TRANSFER_WRITE_ERROR, 0, false, false, R::ErrorStatus, 0, 0, N::CountedFailure, platform::TRANSFER_HTTP_RETURNED_ERROR, 1},
        {"error status without a body", platform::TRANSFER_OK, 0, false, false, R::ErrorStatus, 0, 2, N::GiveUp, platform::TRANSFER_HTTP_RETURNED_ERROR, 3},
        {"206 at a wrong byte", platform::TRANSFER_WRITE_ERROR, 0, false, false, R::WrongFirstByte, 0, 0, N::CountedFailure, platform::TRANSFER_RANGE_ERROR, 1},
        {"whole file for a later range", platform::TRANSFER_WRITE_ERROR, 0, false, false, R::WholeFile, 0, 1, N::CountedFailure, platform::TRANSFER_RANGE_ERROR, 2},
        {"206 without Content-Range", platform::TRANSFER_WRITE_ERROR, 0, false, false, R::NoContentRange, 0, 2, N::GiveUp, platform::TRANSFER_RANGE_ERROR, 3},
        {"204", platform::TRANSFER_OK, 0, false, false, R::NotPartial, 0, 0, N::CountedFailure, platform::TRANSFER_RANGE_ERROR, 1},
        {"refused answer is never a resume", platform::TRANSFER_OK, 0, false, false, R::WrongFirstByte, 0, 0, N::CountedFailure, platform::TRANSFER_RANGE_ERROR, 1},
        {"no size, no request", platform::TRANSFER_FAILED_INIT, 0, false, false, R::None, 0, 2, N::GiveUp, platform::TRANSFER_FAILED_INIT, 3},
        {"write error", platform::TRANSFER_WRITE_ERROR, 0, false, false, R::None, 0, 0, N::CountedFailure, platform::TRANSFER_WRITE_ERROR, 1},
        {"disk full", platform::TRANSFER_WRITE_ERROR, 0, false, false, R::None, 2, 0, N::GiveUp, platform::TRANSFER_WRITE_ERROR, 1},
        {"file changed twice", platform::TRANSFER_WRITE_ERROR, 0, false, false, R::Changed, 2, 1, N::GiveUp, platform::TRANSFER_RANGE_ERROR, 2},
        {"file started over", platform::TRANSFER_WRITE_ERROR, 0, false, false, R::Changed, 1, 2, N::ResumeUncounted, platform::TRANSFER_RANGE_ERROR, 0},
        {"another job started it over", platform::TRANSFER_WRITE_ERROR, 9000, false, false, R::None, 1, 1, N::ResumeUncounted, platform::TRANSFER_WRITE_ERROR, 0},
        {"stop beats a change", platform::TRANSFER_WRITE_ERROR, 0, false, true, R::Changed, 1, 1, N::Stopped, platform::TRANSFER_RANGE_ERROR, 1},
        {"failure after progress starts the count afresh", platform::TRANSFER_RECV_ERROR, 600000, false, false, R::None, 0, 2, N::CountedFailure, platform::TRANSFER_RECV_ERROR, 1},
        {"silent connection (low-speed limit)", platform::TRANSFER_OPERATION_TIMEDOUT, 0, false, false, R::None, 0, 2, N::GiveUp, platform::TRANSFER_OPERATION_TIMEDOUT, 3},
    };
    // clang-format on
    for (const _tagCase& c : cases) {
        // The facts are built anew for each row, and nExtra becomes two flags that are never both
        // set.
        _tagAttemptFacts facts;
        facts.nCurlCode = c.nCurl;
        facts.nStored = c.nStored;
        facts.bComplete = c.bComplete;
        facts.bStopRequested = c.bStop;
        facts.nRefusal = c.nRefusal;
        facts.bRestart = c.nExtra == 1;
        facts.bFatal = c.nExtra == 2;
        facts.nFailuresBefore = c.nBefore;
        // The same limit holds for every row. A fatal row gives up at once, with one failure
        // added, whatever the count: "disk full" goes from 0 to 1 and "file changed twice" from 1
        // to 2.
        facts.nMaxFailures = 3;
        const _tagAttemptVerdict verdict = SortAttempt(facts);
        // Comparing the names rather than the enum values makes a failing row print readable steps
        // next to its description.
        EXPECT_EQ(AttemptNextName(verdict.nNext), std::string(AttemptNextName(c.nNext)))
            << c.szWhat;
        // The code of a Complete verdict is not compared. The table lists 0 for those rows, even
        // for the one where curl itself ended with a write error.
        if (c.nNext != N::Complete) {
            EXPECT_EQ(verdict.nCode, c.nCode) << c.szWhat;
        }
        // The count is checked on every row. Complete and Stopped keep it as it was, as in
        // "stopped mid-transfer" (1 before, 1 after).
        EXPECT_EQ(verdict.nFailuresAfter, c.nAfter) << c.szWhat;
    }
}

// Each refusal's text must carry both the byte that was asked for and the byte that came back, so
// a log line explains the refusal.
TEST(AttemptOutcomeTest, RefusalsKeepTheAskedAndTheReceivedFirstByte) {
    // Judging by the expected texts, a check holds the refusal, the status, the asked byte, the
    // received first byte, the measured length, the size and a validator. Here -1 marks a value
    // the answer did not give, and an empty validator leaves its clause out.
    const struct {
        _tagAnswerCheck check;
        const char* szText;
    } cases[] = {
        {{R::None, 206, 1000, 1000, 4000, 4000, ""}, ""},
        {{R::WrongFirstByte, 206, 1000, 1001, 4000, 4000, ""},
         "status 206 starts at byte 1001, asked byte 1000"},
        {{R::WholeFile, 200, 2000, 0, 4000, 4000, ""},
         "status 200 starts at byte 0, asked byte 2000"},
        {{R::ErrorStatus, 503, 0, -1, 4000, -1, ""}, "error status 503"},
        {{R::NoContentRange, 206, 77, -1, 4000, -1, ""},
         "status 206 without a readable Content-Range, asked byte 77"},
        {{R::NotPartial, 204, 0, -1, 4000, -1, ""}, "status 204 is not a range answer"},
        {{R::WrongLength, 200, 0, 0, 4000, -1, ""}, "status 200 without the length 4000"},
        {{R::Changed, 206, 0, 0, 1000, 67108864, ""},
         "status 206 for byte 0 is another version: size 67108864, measured 1000"},
        {{R::Changed, 200, 500, 0, 4000, 4000, "\"v2\""},
         "status 200 for byte 500 is another version: size 4000, measured 4000, validator \"v2\""},
    };
    // A check with no refusal describes itself as the empty string.
    for (const auto& c : cases) EXPECT_EQ(DescribeAnswerCheck(c.check), c.szText);
}
