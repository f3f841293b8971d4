# What the Windows build needs beyond the toolchain file (mingw-w64.cmake):
#  - GoogleTest and GMock built for the target from Debian's sources, under
#    the names the Linux build gets from find_package(GTest);
#  - header-only Boost from an include folder that holds only a link to the
#    host's Boost headers (the host's /usr/include itself breaks the cross
#    compiler);
#  - pugixml compiled from Debian's source package, the version the Linux
#    build links (scripts/install-deps.sh fetches it);
#  - the Wine prefix the tests run in and the runner CTest starts every test
#    program through (scripts/wine-run.sh). scripts/wine-prefix.sh prepares
#    the prefix and starts and stops its server around a test run.

set(RW_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources (Debian's googletest package)")
if(NOT EXISTS ${RW_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${RW_GOOGLETEST_SOURCE} (scripts/install-deps.sh installs them)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(${RW_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(t gtest gtest_main gmock gmock_main)
  target_compile_options(${t} PRIVATE -Wno-error)
  if(NOT TARGET GTest::${t})
    add_library(GTest::${t} ALIAS ${t})
  endif()
endforeach()

set(RW_BOOST_INCLUDE ${CMAKE_BINARY_DIR}/boost-include)
file(MAKE_DIRECTORY ${RW_BOOST_INCLUDE})
if(EXISTS /usr/include/boost AND NOT EXISTS ${RW_BOOST_INCLUDE}/boost)
  file(CREATE_LINK /usr/include/boost ${RW_BOOST_INCLUDE}/boost SYMBOLIC)
endif()
add_library(rw_boost_headers INTERFACE)
target_include_directories(rw_boost_headers SYSTEM INTERFACE ${RW_BOOST_INCLUDE})
add_library(Boost::headers ALIAS rw_boost_headers)

set(RW_PUGIXML_SOURCE /usr/local/src/rw-pugixml CACHE PATH "pugixml's source (scripts/install-deps.sh)")
if(NOT EXISTS ${RW_PUGIXML_SOURCE}/pugixml.cpp)
  message(FATAL_ERROR "No pugixml source in ${RW_PUGIXML_SOURCE} (scripts/install-deps.sh fetches it)")
endif()
add_library(pugixml_source STATIC ${RW_PUGIXML_SOURCE}/pugixml.cpp)
target_include_directories(pugixml_source SYSTEM PUBLIC ${RW_PUGIXML_SOURCE})
target_compile_options(pugixml_source PRIVATE -Wno-error)

# The prefix lives in the build folder; every test program runs in it.
set(RW_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine/prefix CACHE INTERNAL "Wine prefix of the tests")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh ${RW_WINE_PREFIX})

# Resources, manifest, icon and signature of the Windows programs.
include(RwWindowsProgram)
