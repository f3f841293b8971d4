#pragma once
// Shared rules of the Windows back end's named objects (events, mutexes,
// file mappings): which names are accepted, and the wait on one handle.
// Pure helpers; any thread.

#include <cstdint>
#include <string>

namespace platform {

// True when strName can name an object: not empty, at most MAX_PATH
// characters, no zero character. The system takes the rest as it is
// ("Local\" and "Global\" prefixes included).
bool IsUsableObjectName(const std::wstring& strName);

// WaitForSingleObject with the platform's result values.
uint32_t WaitOnHandle(void* hObject, uint32_t nTimeoutMs);

}  // namespace platform
