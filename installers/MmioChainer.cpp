/*
 * Implements the caller's side of the chainer section. The constructor creates the mapping and the
 * three named objects, then presets the caller's fields under the mutex. Run then loops on the
 * installer's process and event until the done flags are set or the process ends. Every read or
 * write of the section is bracketed by LockSection and UnlockSection, and each reader checks the
 * view size first, so an unmapped or short view yields a fixed fallback value instead of an
 * out-of-range access.
 */
#include "installers/MmioChainer.h"

#include <cstring>
#include <vector>

namespace {

constexpr size_t kSectionSize = 65536;
constexpr size_t kHrDownload = 4, kHrInstall = 8, kHrInternal = 12, kDownloadSoFar = 536,
                 kInstallSoFar = 537, kEventName = 538, kEventNameChars = 260, kVersion = 1058,
                 kMessageCode = 1060, kMessageResponse = 1064, kMessageDataLength = 1068,
                 kMessageData = 1072;

// memcpy moves four bytes at any offset without alignment or aliasing concerns; the value keeps
// host byte order.
void Put32(uint8_t* p, size_t off, int32_t v) { std::memcpy(p + off, &v, 4); }
int32_t Get32(const uint8_t* p, size_t off) {
    int32_t v;
    std::memcpy(&v, p + off, 4);
    return v;
}

}  // namespace

// Only the pointer is cleared here: the mapping itself is closed by MmioChainer's destructor,
// which runs before this one.
MmioChainerBase::~MmioChainerBase() {
    m_pView = nullptr;
    m_nViewSize = 0;
    m_event.Close();
    m_sendEvent.Close();
    m_mutex.Close();
}

bool MmioChainerBase::LockSection() {
    const uint32_t r = m_mutex.Lock(platform::INFINITE);
    // An abandoned mutex means the other side ended while holding it; ownership still passes, so
    // the section is used anyway.
    return r == platform::WAIT_OBJECT_0 || r == platform::WAIT_ABANDONED_0;
}

void MmioChainerBase::UnlockSection() { m_mutex.Unlock(); }

bool MmioChainerBase::IsDone() {
    if (m_pView == nullptr || m_nViewSize < 2) return true;
    if (!LockSection()) return true;
    // Both flags are needed: a finished download alone keeps Run's loop going.
    const bool bDone = m_pView[0] != 0 && m_pView[1] != 0;
    UnlockSection();
    return bDone;
}

int32_t MmioChainerBase::GetResult() {
    if (m_pView == nullptr || m_nViewSize < 12) return 1;
    if (!LockSection()) return E_FAIL_HR;
    const int32_t hrInstall = Get32(m_pView, kHrInstall);
    // The install result is preset to E_PENDING, which is nonzero and wins, so a download stored
    // as 0 still reports E_PENDING until the install phase stores its own result.
    const int32_t hr = hrInstall != 0 ? hrInstall : Get32(m_pView, kHrDownload);
    UnlockSection();
    return hr;
}

unsigned char MmioChainerBase::GetProgress() {
    if (m_pView == nullptr || m_nViewSize < kEventName) return 255;
    if (!LockSection()) return 0;
    // The bytes are widened before adding so the sum cannot wrap: 200 and 100 give 300, halved to
    // 150.
    const unsigned n =
        (static_cast<unsigned>(m_pView[kDownloadSoFar]) + m_pView[kInstallSoFar]) / 2;
    UnlockSection();
    return static_cast<unsigned char>(n);
}

void MmioChainerBase::AnswerPendingQuestion(IProgressObserver& observer) {
    if (m_pView == nullptr || m_nViewSize < kMessageData) return;
    if (!LockSection()) return;
    const uint32_t nCode = static_cast<uint32_t>(Get32(m_pView, kMessageCode));
    std::vector<uint8_t> vecData;
    if (nCode != 0) {
        // Only data that lies wholly inside the section is read; the length is
        // the installer's word and is checked against what is mapped.
        const uint32_t nLength = static_cast<uint32_t>(Get32(m_pView, kMessageDataLength));
        if (nLength <= m_nViewSize - kMessageData)
            vecData.assign(m_pView + kMessageData, m_pView + kMessageData + nLength);
    }
    // The lock is released before the observer runs, so the installer is not kept out of the
    // section while the answer is worked out.
    UnlockSection();
    if (nCode == 0) return;

    const uint32_t nAnswer = observer.Send(nCode, vecData.empty() ? nullptr : vecData.data(),
                                           static_cast<uint32_t>(vecData.size()));
    if (!LockSection()) return;
    Put32(m_pView, kMessageCode, 0);
    Put32(m_pView, kMessageResponse, static_cast<int32_t>(nAnswer));
    UnlockSection();
    // The event is set only after both fields are written and the lock is released, so the
    // installer finds the answer when it wakes.
    m_sendEvent.Set();
}

MmioChainer::MmioChainer(const std::wstring& strSectionName, const std::wstring& strEventName) {
    if (m_mapping.Create(strSectionName, kSectionSize)) {
        m_pView = static_cast<uint8_t*>(m_mapping.GetView());
        m_nViewSize = m_pView != nullptr ? m_mapping.GetSize() : 0;
    }
    if (m_pView == nullptr) return;
    m_event.Create(strEventName);
    m_sendEvent.Create(strEventName + L"_send");
    m_mutex.Create(strEventName + L"_mutex");
    if (m_nViewSize < kMessageData || !LockSection()) return;
    // Zeroing the whole field first keeps the name zero-ended; names of 260 or more characters are
    // cut to 259, stored low byte first.
    std::memset(m_pView + kEventName, 0, kEventNameChars * 2);
    for (size_t i = 0; i < strEventName.size() && i + 1 < kEventNameChars; ++i) {
        const uint16_t c = static_cast<uint16_t>(strEventName[i]);
        m_pView[kEventName + 2 * i] = static_cast<uint8_t>(c & 0xFF);
        m_pView[kEventName + 2 * i + 1] = static_cast<uint8_t>(c >> 8);
    }
    // Clears both finished flags and both abort requests.
    std::memset(m_pView, 0, 4);
    // Presetting E_PENDING lets Run tell a stored result from none.
    Put32(m_pView, kHrDownload, E_PENDING_HR);
    Put32(m_pView, kHrInstall, E_PENDING_HR);
    Put32(m_pView, kHrInternal, 0);
    m_pView[kDownloadSoFar] = 0;
    m_pView[kInstallSoFar] = 0;
    m_pView[kVersion] = 1;
    Put32(m_pView, kMessageCode, 0);
    Put32(m_pView, kMessageResponse, 0);
    Put32(m_pView, kMessageDataLength, 0);
    UnlockSection();
}

MmioChainer::~MmioChainer() { m_mapping.Close(); }

void MmioChainer::Run(platform::CProcess& process, IProgressObserver& observer) {
    while (!IsDone()) {
        // A timeout falls through, and the loop looks at IsDone again.
        const uint32_t r = platform::WaitForObjects({&process, &m_event}, kWaitMs);
        if (r == platform::WAIT_OBJECT_0) {
            // The flags may have been set just before the process ended; that case takes the
            // normal report below.
            if (IsDone()) break;
            int32_t hr = GetResult();
            if (hr == E_PENDING_HR) hr = E_FAIL_HR;
            observer.Finished(hr);
            return;
        }
        if (r == platform::WAIT_OBJECT_0 + 1) {
            // Each signal reports progress first, then answers any question it carries.
            observer.OnProgress(GetProgress());
            AnswerPendingQuestion(observer);
        } else if (r == platform::WAIT_FAILED) {
            // No event to wait on (the objects could not be made): watch the
            // process alone.
            if (process.Wait(kWaitMs)) continue;
        }
    }
    // Reached only once IsDone holds, so Finished is reported once on this path too.
    observer.Finished(GetResult());
}
