# No Brotli library is packaged for mingw-w64: the Windows build compiles the
# library from Debian's source package (scripts/fetch-brotli-source.sh), the
# same release the Linux build links.
set(HOLLOWGATE_BROTLI_SOURCE "" CACHE PATH "Brotli's source tree, for the Windows build")
if(NOT EXISTS "${HOLLOWGATE_BROTLI_SOURCE}/c/include/brotli/decode.h")
    message(FATAL_ERROR "Set HOLLOWGATE_BROTLI_SOURCE to Brotli's source tree")
endif()
enable_language(C)
set(BROTLI_C ${HOLLOWGATE_BROTLI_SOURCE}/c)
file(GLOB BROTLI_DECODER_SOURCES ${BROTLI_C}/common/*.c ${BROTLI_C}/dec/*.c)
file(GLOB BROTLI_ENCODER_SOURCES ${BROTLI_C}/enc/*.c)
add_library(hollowgate_brotlidec STATIC ${BROTLI_DECODER_SOURCES})
target_include_directories(hollowgate_brotlidec SYSTEM PUBLIC ${BROTLI_C}/include)
# Only the tests compress.
add_library(hollowgate_brotlienc STATIC EXCLUDE_FROM_ALL ${BROTLI_ENCODER_SOURCES})
target_link_libraries(hollowgate_brotlienc PUBLIC hollowgate_brotlidec)
