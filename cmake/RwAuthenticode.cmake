# Authenticode signing of the Windows build's test and demo programs, with a
# throwaway code-signing CA of the build (tools/signtool/make-test-ca.sh with
# RSA keys: Wine verifies RSA signatures only).
#
# rw_authenticode_ca(<folder>)
#   A custom command that makes the CA in <folder> (ca.pem, signer, server,
#   rogue, selfsigned); <folder>/ca.pem is its output.
# rw_authenticode_sign(<out.exe> <target> <ca folder> <who>)
#   A custom command that writes <out.exe>: the program of <target> signed by
#   the certificate <who> of the CA.

find_program(RW_OSSLSIGNCODE osslsigncode)
if(NOT RW_OSSLSIGNCODE)
  message(FATAL_ERROR "osslsigncode is needed to sign the Windows test programs (scripts/install-deps.sh)")
endif()

function(rw_authenticode_ca folder)
  add_custom_command(OUTPUT ${folder}/ca.pem
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${folder}
    COMMAND sh ${CMAKE_SOURCE_DIR}/tools/signtool/make-test-ca.sh ${folder} rsa
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/signtool/make-test-ca.sh
    COMMENT "Making the throwaway code-signing CA in ${folder}"
    VERBATIM)
endfunction()

function(rw_authenticode_sign out target ca who)
  add_custom_command(OUTPUT ${out}
    COMMAND sh ${CMAKE_SOURCE_DIR}/tools/signtool/authenticode-sign.sh ${ca} ${who}
            $<TARGET_FILE:${target}> ${out}
    DEPENDS ${target} ${ca}/ca.pem ${CMAKE_SOURCE_DIR}/tools/signtool/authenticode-sign.sh
    COMMENT "Signing ${target} as ${who}"
    VERBATIM)
endfunction()
