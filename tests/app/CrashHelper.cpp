// A program that installs the crash handler and then fails in the way its
// argument names: segv, throw, thread-throw, abort, or none (exits 0).

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/ExceptionHandler.h"

namespace {

[[gnu::noinline]] void WriteThroughNull(int* p) { *p = 42; }

}  // namespace

int main(int argc, char** argv) {
  if (!InstallUnhandledExceptionHandler()) return 3;
  const std::string strMode = argc > 1 ? argv[1] : "";
  if (strMode == "segv") {
    WriteThroughNull(reinterpret_cast<int*>(std::strtoul("0", nullptr, 10)));
  } else if (strMode == "throw") {
    throw std::runtime_error("boom in main");
  } else if (strMode == "thread-throw") {
    std::thread([] { throw std::logic_error("boom in a worker"); }).join();
  } else if (strMode == "abort") {
    std::abort();
  }
  return 0;
}
