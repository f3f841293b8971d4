#include "engine/AttemptOutcome.h"

#include <curl/curl.h>

#include <cstdio>

int RefusalCode(E_REFUSAL nRefusal) {
    switch (nRefusal) {
        case E_REFUSAL::None:
            return CURLE_OK;
        case E_REFUSAL::ErrorStatus:
            return CURLE_HTTP_RETURNED_ERROR;
        default:
            return CURLE_RANGE_ERROR;
    }
}

std::string DescribeAnswerCheck(const _tagAnswerCheck& check) {
    char buffer[160];
    const unsigned long long nAsked = check.nAskedFirst;
    const long long nGot = check.nReceivedFirst;
    switch (check.nRefusal) {
        case E_REFUSAL::None:
            return {};
        case E_REFUSAL::ErrorStatus:
            std::snprintf(buffer, sizeof(buffer), "error status %ld", check.nStatus);
            break;
        case E_REFUSAL::NotPartial:
            std::snprintf(buffer, sizeof(buffer), "status %ld is not a range answer",
                          check.nStatus);
            break;
        case E_REFUSAL::WholeFile:
            std::snprintf(buffer, sizeof(buffer), "status 200 starts at byte 0, asked byte %llu",
                          nAsked);
            break;
        case E_REFUSAL::NoContentRange:
            std::snprintf(buffer, sizeof(buffer),
                          "status 206 without a readable Content-Range, asked byte %llu", nAsked);
            break;
        case E_REFUSAL::WrongFirstByte:
            std::snprintf(buffer, sizeof(buffer), "status 206 starts at byte %lld, asked byte %llu",
                          nGot, nAsked);
            break;
    }
    return buffer;
}

_tagAttemptVerdict SortAttempt(const _tagAttemptFacts& facts) {
    _tagAttemptVerdict verdict;
    verdict.nFailuresAfter = facts.nFailuresBefore;
    if (facts.bComplete) {
        verdict.nNext = E_ATTEMPT_NEXT::Complete;
        return verdict;
    }
    verdict.nCode = facts.nRefusal != E_REFUSAL::None ? RefusalCode(facts.nRefusal)
                    : facts.nCurlCode == CURLE_OK     ? CURLE_PARTIAL_FILE
                                                      : facts.nCurlCode;
    if (facts.bStopRequested) {
        verdict.nNext = E_ATTEMPT_NEXT::Stopped;
        return verdict;
    }
    const bool bCut = facts.nCurlCode == CURLE_OK || facts.nCurlCode == CURLE_OPERATION_TIMEDOUT;
    if (facts.nRefusal == E_REFUSAL::None && facts.nStored > 0 && bCut) {
        verdict.nNext = E_ATTEMPT_NEXT::ResumeUncounted;
        verdict.nCode = facts.nCurlCode;
        return verdict;
    }
    verdict.nFailuresAfter = facts.nFailuresBefore + 1;
    verdict.nNext = verdict.nFailuresAfter >= facts.nMaxFailures ? E_ATTEMPT_NEXT::GiveUp
                                                                 : E_ATTEMPT_NEXT::CountedFailure;
    return verdict;
}

const char* AttemptNextName(E_ATTEMPT_NEXT nNext) {
    switch (nNext) {
        case E_ATTEMPT_NEXT::Complete:
            return "complete";
        case E_ATTEMPT_NEXT::Stopped:
            return "stopped";
        case E_ATTEMPT_NEXT::ResumeUncounted:
            return "resume";
        case E_ATTEMPT_NEXT::CountedFailure:
            return "counted failure";
        case E_ATTEMPT_NEXT::GiveUp:
            return "give up";
    }
    return "?";
}
