# Read by CPack in a cross build: this machine's dpkg-shlibdeps sees no
# foreign sysroot, so the package's Depends is what the target system's own
# dpkg-shlibdeps (scripts/arm64/shlibdeps.sh, run inside the sysroot) finds
# for the program.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()
execute_process(COMMAND ${CPACK_HOLLOWGATE_SHLIBDEPS} OUTPUT_VARIABLE depends ERROR_VARIABLE failure
                RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0 OR NOT depends MATCHES "(^|, )libwebkit2gtk-4\\.1-0 ")
    message(FATAL_ERROR "dpkg-shlibdeps inside the sysroot found no dependency on the engine's library "
                        "(status ${status}): ${depends}${failure}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
