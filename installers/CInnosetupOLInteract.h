// CCInnosetupOLInteract: the runner of the .NET Framework installer,
// driven through the chainer protocol (MmioChainer.h) with the fixed
// names "TheSectionName" and "TheEventName". The section and its objects
// exist from construction to destruction, so only one such runner can
// work at a time.
//
// Run does nothing (false) when the framework is present already or the
// configuration switches the step off; otherwise it checks the installer's
// signature, starts it with "/q /verysilent /norestart /pipe
// TheSectionName" and follows it to its end. Progress reaches the callback
// at most once per 100 ms, on the install thread; Finished reports 100.
//
// The files-in-use question (code 0x1070001) is answered at once with 7,
// "do not close the programs": the user's programs are never closed behind
// their back by a silent install, and the framework completes its update
// of the files in use at the next restart. Other codes are answered 0.
#pragma once

#include <atomic>
#include <cstdint>

#include "installers/MmioChainer.h"
#include "installers/OLInteract.h"

class CCInnosetupOLInteract : public IOLInteract, public MmioChainer, public IProgressObserver {
public:
    static constexpr uint32_t FILES_IN_USE_CODE = 0x1070001;
    static constexpr uint32_t ANSWER_CLOSE = 6, ANSWER_DO_NOT_CLOSE = 7, ANSWER_RETRY = 4;

    CCInnosetupOLInteract(const std::wstring& strInstaller, const std::wstring& strProgressFile,
                          const std::wstring& strDisplayName, const RunnerProgressFn& fnProgress);

    bool Run() override;
    double PollProgress() override { return m_dProgress.load(); }

    void OnProgress(unsigned char soFar) override;
    void Finished(int32_t hrResult) override;
    uint32_t Send(uint32_t nCode, const void* pData, uint32_t nLength) override;

private:
    std::atomic<double> m_dProgress{0.0};
};
