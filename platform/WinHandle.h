#pragma once
// CWinHandle: owns one kernel object handle of the Windows back end and
// closes it when destroyed. Move-only; one thread at a time. Kept free of
// <windows.h> so that the platform headers, whose constants share the
// system's names, never see the system's macros.

#include <utility>

namespace platform {

class CWinHandle {
public:
    CWinHandle() = default;
    explicit CWinHandle(void* h) : m_h(h) {}
    ~CWinHandle() { Reset(); }
    CWinHandle(CWinHandle&& other) noexcept : m_h(std::exchange(other.m_h, nullptr)) {}
    CWinHandle& operator=(CWinHandle&& other) noexcept {
        if (this != &other) {
            Reset();
            m_h = std::exchange(other.m_h, nullptr);
        }
        return *this;
    }
    CWinHandle(const CWinHandle&) = delete;
    CWinHandle& operator=(const CWinHandle&) = delete;

    // Closes the handle held (if any) and takes h.
    void Reset(void* h = nullptr);
    void* Get() const { return m_h; }
    explicit operator bool() const { return m_h != nullptr; }

private:
    void* m_h = nullptr;  // never INVALID_HANDLE_VALUE: callers store null instead
};

}  // namespace platform
