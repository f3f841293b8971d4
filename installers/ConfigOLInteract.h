// CConfigOLInteract: the runner of the product's own installer. Run ends a
// running copy of the product, starts the installer hidden with its fixed
// silent command line, follows its progress file on a poll thread (every
// 100 ms, until a value of 100 or the installer's end) and returns when the
// installer process has ended. Each run has a progress file of its own, in
// a new folder beside the given progress file that only this user can open;
// Wait (or destruction) removes that folder, so no other user can feed the
// poll and no later runner reads this one's last value. The run has failed when the installer was
// refused, could not be started or ended with a code other than 0; the
// orchestrator also requires the product executable afterwards, so a failed
// run over an earlier installation is not taken for a new one.
//
// Threads: Run on the install thread; PollProgress and the progress
// callback on the poll thread while Run waits.
#pragma once

#include <optional>
#include <string>

#include "installers/OLInteract.h"

class CConfigOLInteract : public IOLInteract {
public:
    using IOLInteract::IOLInteract;
    ~CConfigOLInteract() override;

    bool Run() override;
    // Joins the poll thread, then removes the run's progress folder.
    void Wait() override;
    bool HasFailed() const override { return m_bFailed; }
    // One poll of the progress file (through its copy, the progress file's
    // path followed by "1"): the leading decimal number of its first bytes,
    // clamped to 0..100 and reported through the callback; 0.0 and no report
    // when nothing was read or the text starts with no finite number.
    double PollProgress() override;
    // The progress file the installer is told to write: after Run, the one
    // in the run's own folder.
    const std::wstring& GetProgressFile() const { return m_strProgressFile; }

    // The installer's parameters. tempDir ends with a backslash; the language
    // is passed in lower case; " /installnet" is added when the framework
    // step is not switched off (bNetFrameFlag false).
    static std::wstring BuildParameters(const std::wstring& strTempDir,
                                        const std::wstring& strInstallDir, bool bAgree,
                                        const std::wstring& strLanguage, bool bNetFrameFlag);

    // Ends (SIGKILL, exit code 0) the first process in the snapshot whose
    // executable name is strExeName without regard to case. True when one
    // was found and ended.
    static bool TerminateFirstProcessNamed(const std::wstring& strExeName);

    // The leading decimal number of a text in the "C" locale: leading blanks,
    // a sign, digits with an optional point, an optional exponent. Nothing
    // when the text does not start so, or when the number is not finite
    // ("nan", "inf" and hexadecimal forms are no decimal numbers; "1e999"
    // is too large).
    static std::optional<double> ParseLeadingNumber(const std::string& strText);

private:
    void PollLoop();
    void RemoveProgressFolder();

    bool m_bFailed = false;
    std::wstring m_strProgressFolder;  // the run's own folder; empty when none
};
