// The parts of CrashDump.h that both targets share.
#include "platform/CrashDump.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <typeinfo>

namespace platform {

// Demangles the type of the exception in flight through the C++ ABI, keeping the mangled name when
// that fails, and rethrows the exception only to read what() of a std::exception; other types add
// no text.
void DescribeUncaughtException(char* szBuffer, size_t nSize) {
    const char* szType = nullptr;
    int nStatus = -1;
    char* szDemangled = nullptr;
    if (const std::type_info* pType = abi::__cxa_current_exception_type()) {
        szDemangled = abi::__cxa_demangle(pType->name(), nullptr, nullptr, &nStatus);
        szType = nStatus == 0 && szDemangled ? szDemangled : pType->name();
    }
    const char* szWhat = "";
    if (std::exception_ptr p = std::current_exception()) {
        try {
            std::rethrow_exception(p);
        } catch (const std::exception& e) {
            szWhat = e.what();
        } catch (...) {
        }
    }
    if (szType) {
        // The ": " separator appears only when what() is not empty, as in "uncaught exception
        // std::runtime_error: boom"; snprintf truncates to nSize.
        std::snprintf(szBuffer, nSize, "uncaught exception %s%s%s", szType, *szWhat ? ": " : "",
                      szWhat);
    } else {
        std::snprintf(szBuffer, nSize, "terminate called without an active exception");
    }
    std::free(szDemangled);
}

}  // namespace platform
