# Cross build of the Windows program (x86-64) with Debian's mingw-w64.
#
# The posix thread model of the compiler is the one with std::thread and
# std::mutex. Programs link the C and C++ runtimes statically, so that they
# import system DLLs only and run from any folder. -municode is not set for
# all: the test programs have GoogleTest's main; a program whose entry is
# wmain or wWinMain links with it itself (target_link_options).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(RW_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${RW_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RW_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${RW_MINGW_TRIPLE}-windres)

# Libraries and headers of the target only; programs of the build machine
# (openssl, python3, sh) are still found on the host's path.
set(CMAKE_FIND_ROOT_PATH /usr/${RW_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
# Windows 10 and later: the APIs the platform layer calls.
set(CMAKE_C_FLAGS_INIT "-D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00 -DUNICODE -D_UNICODE")
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00 -DUNICODE -D_UNICODE")
