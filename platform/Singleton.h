#pragma once
// CSingleton<T>: one lazily created instance of T per process.
//
// GetInstance() creates the instance on its first call (value-initialising
// new: members of a type without a user-provided constructor start at zero;
// a type with its own constructor initialises its members) and returns it;
// never null. Any thread may make the first call: creation runs under the
// type's mutex and the pointer is published atomically, so concurrent first
// callers all get the one instance. DestroyInstance() deletes the instance
// under the same mutex; a later GetInstance() creates a new one. Callers
// must not keep using a pointer across DestroyInstance(). Whatever is still
// alive at process exit is deleted by the owning static.
//
// A type with a private constructor declares `friend class CSingleton<T>;`.
// Header-only, so that every layer may use it.

#include <atomic>
#include <memory>
#include <mutex>

template <typename T>
class CSingleton {
public:
    static T* GetInstance() {
        if (T* p = m_pPublished.load(std::memory_order_acquire)) return p;
        std::lock_guard<std::mutex> lock(m_mtxInstance);
        if (!m_pInstance) {
            m_pInstance.reset(new T());
            m_pPublished.store(m_pInstance.get(), std::memory_order_release);
        }
        return m_pInstance.get();
    }

    static void DestroyInstance() {
        std::lock_guard<std::mutex> lock(m_mtxInstance);
        m_pPublished.store(nullptr, std::memory_order_release);
        m_pInstance.reset();
    }

    CSingleton() = delete;

private:
    // Sole owner of the instance; guarded by m_mtxInstance.
    static inline std::unique_ptr<T> m_pInstance;
    // The instance as seen outside the lock; written under m_mtxInstance.
    static inline std::atomic<T*> m_pPublished{nullptr};
    static inline std::mutex m_mtxInstance;
};
