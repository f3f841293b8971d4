# What makes a program of the Windows build a Windows program:
#
# rw_windows_program(<target> DESCRIPTION <text> [ADMINISTRATOR] [SIGNED <out.exe>])
#   Gives <target> its resources:
#   - the version record: product "Corvanta Reelwright", company, the file
#     description <text>, the project's version, the original file name;
#   - the application manifest (resource type 24, id 1): execution level
#     requireAdministrator with ADMINISTRATOR (the setup program writes
#     Program Files and the machine's uninstall entry), asInvoker otherwise;
#     per-monitor DPI awareness (PerMonitorV2); Windows 7, 8, 8.1 and 10/11
#     as supported systems; the common controls, version 6;
#   - the product icon as icon group 129: 16, 32, 48 and 256 pixels, drawn
#     at build time from the skin's pictures (skin_anima/art);
#   and with SIGNED, a copy <out.exe> signed with Authenticode by the
#   certificate "signer" of the build's demo code-signing CA (RW_TOOLS_CA_DIR,
#   its root RW_TOOLS_CA_DIR/ca.pem), built with the default target.

enable_language(RC)
include(RwAuthenticode)

# The demo's code-signing CA, one for the build: the Windows programs, the
# demo installers and the tests that check them share it. Nothing signed
# with it is ever shipped.
set(RW_SIGNED_TOOLS_DIR ${CMAKE_BINARY_DIR}/signed-tools CACHE INTERNAL "signed Windows programs")
set(RW_TOOLS_CA_DIR ${RW_SIGNED_TOOLS_DIR}/ca CACHE INTERNAL "the build's demo code-signing CA")
rw_authenticode_ca(${RW_TOOLS_CA_DIR})
add_custom_target(rw_demo_ca DEPENDS ${RW_TOOLS_CA_DIR}/ca.pem)

# The product icon, drawn from the skin's SVG pictures at each size (the
# small sizes from the drawing made for them) and packed by tools/appicon.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(RW_PROGRAM_ICON ${CMAKE_BINARY_DIR}/windows-program/reelwright.ico)
set(rw_icon_dir ${CMAKE_BINARY_DIR}/windows-program/icon)
set(rw_icon_art ${CMAKE_SOURCE_DIR}/skin_anima/art)
set(rw_icon_pngs "")
set(rw_icon_cmds "")
foreach(entry 16:AppIcon_small.svg 32:AppIcon_small.svg 48:parts/logo_mark.svg
              256:parts/logo_mark.svg)
  string(REPLACE ":" ";" parts ${entry})
  list(GET parts 0 size)
  list(GET parts 1 svg)
  list(APPEND rw_icon_pngs ${rw_icon_dir}/${size}.png)
  list(APPEND rw_icon_cmds COMMAND ${RSVG_CONVERT} -w ${size} -h ${size}
       -o ${rw_icon_dir}/${size}.png ${rw_icon_art}/${svg})
endforeach()
add_custom_command(OUTPUT ${RW_PROGRAM_ICON}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${rw_icon_dir}
  ${rw_icon_cmds}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/appicon/make-ico.py ${RW_PROGRAM_ICON}
          ${rw_icon_pngs}
  DEPENDS ${rw_icon_art}/AppIcon_small.svg ${rw_icon_art}/parts/logo_mark.svg
          ${CMAKE_SOURCE_DIR}/tools/appicon/make-ico.py
  WORKING_DIRECTORY ${rw_icon_art}
  COMMENT "Drawing the product icon (16, 32, 48, 256 pixels)"
  VERBATIM)
add_custom_target(rw_program_icon DEPENDS ${RW_PROGRAM_ICON})

function(rw_windows_program target)
  cmake_parse_arguments(ARG "ADMINISTRATOR" "DESCRIPTION;SIGNED" "" ${ARGN})
  if(NOT ARG_DESCRIPTION)
    message(FATAL_ERROR "rw_windows_program(${target}): DESCRIPTION is needed")
  endif()
  set(dir ${CMAKE_BINARY_DIR}/windows-program/${target})
  set(RW_PROGRAM_NAME ${target})
  set(RW_PROGRAM_DESCRIPTION "${ARG_DESCRIPTION}")
  get_target_property(output_name ${target} OUTPUT_NAME)
  if(NOT output_name)
    set(output_name ${target})
  endif()
  set(RW_PROGRAM_FILE ${output_name}.exe)
  set(RW_PROGRAM_VERSION4 "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
  set(RW_PROGRAM_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  if(ARG_ADMINISTRATOR)
    set(RW_PROGRAM_LEVEL requireAdministrator)
  else()
    set(RW_PROGRAM_LEVEL asInvoker)
  endif()
  set(RW_PROGRAM_MANIFEST ${dir}/program.manifest)
  set(RW_PROGRAM_ICON ${RW_PROGRAM_ICON})
  configure_file(${CMAKE_SOURCE_DIR}/cmake/windows/program.manifest.in ${RW_PROGRAM_MANIFEST} @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/windows/program.rc.in ${dir}/program.rc @ONLY)
  target_sources(${target} PRIVATE ${dir}/program.rc)
  set_source_files_properties(${dir}/program.rc TARGET_DIRECTORY ${target} PROPERTIES
    OBJECT_DEPENDS "${RW_PROGRAM_MANIFEST};${RW_PROGRAM_ICON}")
  add_dependencies(${target} rw_program_icon)
  if(ARG_SIGNED)
    rw_authenticode_sign(${ARG_SIGNED} ${target} ${RW_TOOLS_CA_DIR} signer)
    add_custom_target(${target}_signed ALL DEPENDS ${ARG_SIGNED})
    add_dependencies(${target}_signed rw_demo_ca)
  endif()
endfunction()
