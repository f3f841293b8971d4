/*
 * Turns an attempt's facts into the next step and a transfer code, and turns answer checks and
 * enums into log text. SortAttempt tests the facts in a fixed order: completion, stop, fatal,
 * restart, uncounted cut, and only then a failure counted against the limit. RefusalCode supplies
 * the code for refused answers.
 */
#include "engine/AttemptOutcome.h"

#include <cstdio>

int RefusalCode(E_REFUSAL nRefusal) {
    switch (nRefusal) {
        case E_REFUSAL::None:
            return platform::TRANSFER_OK;
        case E_REFUSAL::ErrorStatus:
            return platform::TRANSFER_HTTP_RETURNED_ERROR;
        default:
            return platform::TRANSFER_RANGE_ERROR;
    }
}

std::string DescribeAnswerCheck(const _tagAnswerCheck& check) {
    char buffer[400];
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
        case E_REFUSAL::WrongLength:
            std::snprintf(buffer, sizeof(buffer), "status 200 without the length %llu",
                          static_cast<unsigned long long>(check.nMeasuredSize));
            break;
        // The validator and its label are appended only when one was kept, which happens when the
        // answer's version differed from the measured one.
        case E_REFUSAL::Changed:
            std::snprintf(buffer, sizeof(buffer),
                          "status %ld for byte %llu is another version: size %lld, measured "
                          "%llu%s%s",
                          check.nStatus, nAsked, static_cast<long long>(check.nReceivedTotal),
                          static_cast<unsigned long long>(check.nMeasuredSize),
                          check.strValidator.empty() ? "" : ", validator ",
                          check.strValidator.c_str());
            break;
    }
    return buffer;
}

_tagAttemptVerdict SortAttempt(const _tagAttemptFacts& facts) {
    _tagAttemptVerdict verdict;
    // The failure count carries over unchanged unless a branch below sets it.
    verdict.nFailuresAfter = facts.nFailuresBefore;
    if (facts.bComplete) {
        verdict.nNext = E_ATTEMPT_NEXT::Complete;
        return verdict;
    }
    // A refusal gives its own code. Otherwise a transfer that reported success without completing
    // becomes TRANSFER_PARTIAL_FILE, and any other transfer code passes through. Stopped, fatal
    // and restart verdicts keep this code.
    verdict.nCode = facts.nRefusal != E_REFUSAL::None          ? RefusalCode(facts.nRefusal)
                    : facts.nCurlCode == platform::TRANSFER_OK ? platform::TRANSFER_PARTIAL_FILE
                                                               : facts.nCurlCode;
    // A stop outranks every failure, so a stopped attempt neither counts nor gives up.
    if (facts.bStopRequested) {
        verdict.nNext = E_ATTEMPT_NEXT::Stopped;
        return verdict;
    }
    // A fatal fault gives up at once, whatever the limit, still counting itself in nFailuresAfter.
    if (facts.bFatal) {
        verdict.nFailuresAfter = facts.nFailuresBefore + 1;
        verdict.nNext = E_ATTEMPT_NEXT::GiveUp;
        return verdict;
    }
    // A restart resumes and clears the count, since the file begins afresh.
    if (facts.bRestart) {
        verdict.nNext = E_ATTEMPT_NEXT::ResumeUncounted;
        verdict.nFailuresAfter = 0;
        return verdict;
    }
    // A cut is a transfer that ended normally or by time-out, with bytes stored and no refusal. It
    // resumes uncounted and reports the transfer's own code, so a normal end reports TRANSFER_OK.
    const bool bCut = facts.nCurlCode == platform::TRANSFER_OK ||
                      facts.nCurlCode == platform::TRANSFER_OPERATION_TIMEDOUT;
    if (facts.nRefusal == E_REFUSAL::None && facts.nStored > 0 && bCut) {
        verdict.nNext = E_ATTEMPT_NEXT::ResumeUncounted;
        verdict.nCode = facts.nCurlCode;
        return verdict;
    }
    // Progress shows the host is serving: earlier failures no longer count.
    verdict.nFailuresAfter = (facts.nStored > 0 ? 0 : facts.nFailuresBefore) + 1;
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
    // A value outside the enumerators falls through to "?".
    return "?";
}

const char* FailureKindName(E_FAILURE_KIND nKind) {
    switch (nKind) {
        case E_FAILURE_KIND::Network:
            return "network";
        case E_FAILURE_KIND::Host:
            return "host";
        case E_FAILURE_KIND::Disk:
            return "disk";
        case E_FAILURE_KIND::None:
            break;
    }
    return "none";
}
