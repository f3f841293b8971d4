// The caller's side of the framework installer's chainer protocol.
//
// The caller creates a 65,536-byte named section and three named objects:
// the event <name> (the installer signals it after updating the section or
// when it asks a question), the event <name>_send (the caller signals it
// after answering) and the mutex <name>_mutex (held by both sides for
// every access to the section). The installer is started with
// "/pipe <section name>" and reads the event name from the section.
//
// Section layout (offsets in bytes; written by I = installer, C = caller):
//     0  1  downloadFinished    I  nonzero when its download phase is over
//     1  1  installFinished     I  nonzero when its install phase is over
//     2  1  downloadAbort       C  abort request (always 0 here)
//     3  1  installAbort        C  abort request (always 0 here)
//     4  4  hrDownloadFinished  I  result of the download phase (preset E_PENDING)
//     8  4  hrInstallFinished   I  result of the install phase (preset E_PENDING)
//    12  4  hrInternalError     I  (preset 0)
//    16 520 currentItemStep     I  UTF-16 text of the current step (not read)
//   536  1  downloadSoFar       I  download progress 0..255
//   537  1  installSoFar        I  install progress 0..255
//   538 520 eventName           C  UTF-16 name of the caller's event, zero-ended
//  1058  1  version             C  protocol version 1
//  1060  4  messageCode         I/C code of a pending question, 0 when none;
//                                   cleared by the caller when it answers
//  1064  4  messageResponse     C  the answer
//  1068  4  messageDataLength   I  length of the question's data
//  1072  n  messageData         I  the question's data
//
// Questions: the caller passes a question's data to the observer only when
// the whole of it lies inside the section; a length or offset running past
// it is never followed (the observer then gets no data). Every question is
// answered, with the observer's answer.
//
// Threads: one thread drives a chainer (Run and the observer calls run on
// it); the installer process is the other party.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/FileMapping.h"
#include "platform/NamedEvent.h"
#include "platform/NamedMutex.h"
#include "platform/Process.h"

constexpr int32_t E_PENDING_HR = static_cast<int32_t>(0x8000000A);
constexpr int32_t E_FAIL_HR = static_cast<int32_t>(0x80004005);

// What the caller learns while the installer runs.
class IProgressObserver {
public:
    virtual ~IProgressObserver() = default;
    // Combined progress 0..255.
    virtual void OnProgress(unsigned char soFar) = 0;
    // The installer is done (or has ended); its result.
    virtual void Finished(int32_t hrResult) = 0;
    // A question from the installer; returns the answer.
    virtual uint32_t Send(uint32_t nCode, const void* pData, uint32_t nLength) = 0;
};

class MmioChainerBase {
public:
    virtual ~MmioChainerBase();
    MmioChainerBase(const MmioChainerBase&) = delete;
    MmioChainerBase& operator=(const MmioChainerBase&) = delete;

protected:
    MmioChainerBase() = default;

    // Whether the installer is done: no usable view, or both finished flags set.
    bool IsDone();
    // hrInstallFinished when not 0, else hrDownloadFinished (1 without a view).
    int32_t GetResult();
    // (downloadSoFar + installSoFar) / 2; 255 without a usable view.
    unsigned char GetProgress();
    // Passes a pending question to the observer and writes its answer.
    void AnswerPendingQuestion(IProgressObserver& observer);

    // Takes the section's mutex (an abandoned one counts as taken).
    bool LockSection();
    void UnlockSection();

    platform::CFileMapping m_mapping;
    platform::CNamedEvent m_event;
    platform::CNamedEvent m_sendEvent;
    platform::CNamedMutex m_mutex;
    uint8_t* m_pView = nullptr;
    size_t m_nViewSize = 0;
};

class MmioChainer : public MmioChainerBase {
public:
    // Creates the section and the three objects and fills the caller's part
    // of the section. When the section cannot be made there is no view: Run
    // then reports Finished(1) at once.
    MmioChainer(const std::wstring& strSectionName, const std::wstring& strEventName);
    ~MmioChainer() override;

    // Follows the installer until it is done or its process has ended, then
    // reports Finished exactly once. The process ending before both finished
    // flags are set gives its stored result, or E_FAIL when it stored none.
    void Run(platform::CProcess& process, IProgressObserver& observer);

private:
    // Longest wait for the installer between two looks at the section.
    static constexpr uint32_t kWaitMs = 100;
};
