// The failure sorting of a range job: one table of attempt facts and what
// must happen next.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include "engine/AttemptOutcome.h"

namespace {

using N = E_ATTEMPT_NEXT;
using R = E_REFUSAL;

struct _tagCase {
    const char* szWhat;
    int nCurl;
    uint64_t nStored;
    bool bComplete;
    bool bStop;
    R nRefusal;
    int nBefore;
    N nNext;
    int nCode;
    int nAfter;
};

}  // namespace

TEST(AttemptOutcomeTest, EveryKindOfAttemptIsSortedByWhatHappensNext) {
    // clang-format off
    const _tagCase cases[] = {
        // What ended the attempt                 curl code               stored  done   stop   refusal            before next                 code                       after
        {"segment complete (last chunk refused)", CURLE_WRITE_ERROR, 500, true, false, R::None, 2, N::Complete, 0, 2},
        {"complete even when stop was asked", CURLE_OK, 10, true, true, R::None, 0, N::Complete, 0, 0},
        {"stopped mid-transfer", CURLE_ABORTED_BY_CALLBACK, 300, false, true, R::None, 1, N::Stopped, CURLE_ABORTED_BY_CALLBACK, 1},
        {"stopped before anything came", CURLE_WRITE_ERROR, 0, false, true, R::None, 0, N::Stopped, CURLE_WRITE_ERROR, 0},
        {"transfer limit after progress", CURLE_OPERATION_TIMEDOUT, 4096, false, false, R::None, 2, N::ResumeUncounted, CURLE_OPERATION_TIMEDOUT, 2},
        {"normal end after progress", CURLE_OK, 1, false, false, R::None, 0, N::ResumeUncounted, CURLE_OK, 0},
        {"time-out with nothing stored", CURLE_OPERATION_TIMEDOUT, 0, false, false, R::None, 0, N::CountedFailure, CURLE_OPERATION_TIMEDOUT, 1},
        {"normal end with nothing stored", CURLE_OK, 0, false, false, R::None, 1, N::CountedFailure, CURLE_PARTIAL_FILE, 2},
        {"reset after progress", CURLE_RECV_ERROR, 600000, false, false, R::None, 0, N::CountedFailure, CURLE_RECV_ERROR, 1},
        {"connection refused", CURLE_COULDNT_CONNECT, 0, false, false, R::None, 0, N::CountedFailure, CURLE_COULDNT_CONNECT, 1},
        {"third counted failure", CURLE_COULDNT_CONNECT, 0, false, false, R::None, 2, N::GiveUp, CURLE_COULDNT_CONNECT, 3},
        {"error status", CURLE_WRITE_ERROR, 0, false, false, R::ErrorStatus, 0, N::CountedFailure, CURLE_HTTP_RETURNED_ERROR, 1},
        {"error status without a body", CURLE_OK, 0, false, false, R::ErrorStatus, 2, N::GiveUp, CURLE_HTTP_RETURNED_ERROR, 3},
        {"206 at a wrong byte", CURLE_WRITE_ERROR, 0, false, false, R::WrongFirstByte, 0, N::CountedFailure, CURLE_RANGE_ERROR, 1},
        {"whole file for a later range", CURLE_WRITE_ERROR, 0, false, false, R::WholeFile, 1, N::CountedFailure, CURLE_RANGE_ERROR, 2},
        {"206 without Content-Range", CURLE_WRITE_ERROR, 0, false, false, R::NoContentRange, 2, N::GiveUp, CURLE_RANGE_ERROR, 3},
        {"204", CURLE_OK, 0, false, false, R::NotPartial, 0, N::CountedFailure, CURLE_RANGE_ERROR, 1},
        {"refused answer is never a resume", CURLE_OK, 0, false, false, R::WrongFirstByte, 0, N::CountedFailure, CURLE_RANGE_ERROR, 1},
        {"no size, no request", CURLE_FAILED_INIT, 0, false, false, R::None, 2, N::GiveUp, CURLE_FAILED_INIT, 3},
        {"disk full", CURLE_WRITE_ERROR, 0, false, false, R::None, 0, N::CountedFailure, CURLE_WRITE_ERROR, 1},
    };
    // clang-format on
    for (const _tagCase& c : cases) {
        _tagAttemptFacts facts;
        facts.nCurlCode = c.nCurl;
        facts.nStored = c.nStored;
        facts.bComplete = c.bComplete;
        facts.bStopRequested = c.bStop;
        facts.nRefusal = c.nRefusal;
        facts.nFailuresBefore = c.nBefore;
        facts.nMaxFailures = 3;
        const _tagAttemptVerdict verdict = SortAttempt(facts);
        EXPECT_EQ(AttemptNextName(verdict.nNext), std::string(AttemptNextName(c.nNext)))
            << c.szWhat;
        if (c.nNext != N::Complete) {
            EXPECT_EQ(verdict.nCode, c.nCode) << c.szWhat;
        }
        EXPECT_EQ(verdict.nFailuresAfter, c.nAfter) << c.szWhat;
    }
}

TEST(AttemptOutcomeTest, RefusalsKeepTheAskedAndTheReceivedFirstByte) {
    const struct {
        _tagAnswerCheck check;
        const char* szText;
    } cases[] = {
        {{R::None, 206, 1000, 1000}, ""},
        {{R::WrongFirstByte, 206, 1000, 1001}, "status 206 starts at byte 1001, asked byte 1000"},
        {{R::WholeFile, 200, 2000, 0}, "status 200 starts at byte 0, asked byte 2000"},
        {{R::ErrorStatus, 503, 0, -1}, "error status 503"},
        {{R::NoContentRange, 206, 77, -1},
         "status 206 without a readable Content-Range, asked byte 77"},
        {{R::NotPartial, 204, 0, -1}, "status 204 is not a range answer"},
    };
    for (const auto& c : cases) EXPECT_EQ(DescribeAnswerCheck(c.check), c.szText);
}
