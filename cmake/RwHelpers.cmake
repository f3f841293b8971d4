include(GoogleTest)

# rw_add_library(<name> [DEPS <targets>...])
# One static library from every .cpp file of the calling folder (not its
# subfolders).
function(rw_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# rw_add_gtest(<name> LABELS <labels>... SOURCES <files>... LIBS <targets>...
#              [FIXTURES <fixture names>...] [RESOURCE_LOCK <resources>...]
#              [TIMEOUT <seconds>])
# A GoogleTest executable whose cases CTest lists one by one. Cases of
# programs that name the same resource never run at the same time.
function(rw_add_gtest name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LABELS;SOURCES;LIBS;FIXTURES;RESOURCE_LOCK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  # Instrumented code runs several times slower (pixel loops the most).
  if(RW_TEST_TIMEOUT_FACTOR)
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * ${RW_TEST_TIMEOUT_FACTOR}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
    PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT})
  # Discovery flattens the properties it is given into one list, so values that
  # are lists (several fixtures, locks or variables) are set on the discovered
  # cases by a script of their own that CTest reads after the discovery's.
  set(script "")
  foreach(pair FIXTURES_REQUIRED:ARG_FIXTURES RESOURCE_LOCK:ARG_RESOURCE_LOCK
               ENVIRONMENT:RW_TEST_ENVIRONMENT)
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 property)
    list(GET pair 1 variable)
    if(${variable})
      string(APPEND script "  set_tests_properties(\${${name}_TESTS} PROPERTIES "
                           "${property} [==[${${variable}}]==])\n")
    endif()
  endforeach()
  if(script)
    set(file "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
    file(WRITE "${file}" "if(${name}_TESTS)\n${script}endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
  endif()
endfunction()

# rw_test_environment(<tests>...)
# Gives tests made with add_test the environment every test of a sanitizer
# build runs in (RW_TEST_ENVIRONMENT; rw_add_gtest sets it by itself).
function(rw_test_environment)
  if(RW_TEST_ENVIRONMENT)
    set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT "${RW_TEST_ENVIRONMENT}")
  endif()
endfunction()

# rw_sanitizer_attach(<dir>)
# Links the sanitizer support objects into every executable defined in <dir>
# and the folders below it, so that programs a test starts (helpers, peers,
# tools) check with the same suppressions as the test programs.
function(rw_sanitizer_attach dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_link_libraries(${t} PRIVATE rw_sanitizer_support)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(d IN LISTS subdirs)
    rw_sanitizer_attach(${d})
  endforeach()
endfunction()
