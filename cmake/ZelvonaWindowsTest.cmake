# Windows test programs: GoogleTest built from Debian's sources with the MinGW
# toolchain, and the list of test programs that scripts/test-windows.sh runs
# under Wine.
#
#   zelvona_add_windows_test(<target> [NEEDS_DISPLAY])
#
# registers the GoogleTest executable <target>. The build writes
# <build>/windows-tests.txt, one line per registered program:
#   <path of the .exe><TAB>display|nodisplay
# NEEDS_DISPLAY: the program opens windows and is run with an X server (Xvfb).
# Each registered program gets unbuffered standard output, so the log shows how
# far a program got that hangs or crashes.

set(ZELVONA_GTEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH "GoogleTest sources built for Windows")
if(NOT EXISTS "${ZELVONA_GTEST_SOURCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "GoogleTest sources not found in ${ZELVONA_GTEST_SOURCE_DIR} (Debian package googletest)")
endif()

set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
add_subdirectory("${ZELVONA_GTEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
foreach(lib gtest gtest_main gmock gmock_main)
    if(TARGET ${lib} AND NOT TARGET GTest::${lib})
        # Their own code is not ours to warn about.
        target_compile_options(${lib} PRIVATE -w)
        add_library(GTest::${lib} ALIAS ${lib})
    endif()
endforeach()

set_property(GLOBAL PROPERTY ZELVONA_WINDOWS_TESTS "")

function(zelvona_add_windows_test target)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "NEEDS_DISPLAY" "" "")
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "zelvona_add_windows_test: unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT TARGET ${target})
        message(FATAL_ERROR "zelvona_add_windows_test: ${target} is not a target")
    endif()
    target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tests/windows/UnbufferedOutput.cpp")
    if(ARG_NEEDS_DISPLAY)
        set(display display)
    else()
        set(display nodisplay)
    endif()
    set_property(GLOBAL APPEND PROPERTY ZELVONA_WINDOWS_TESTS "$<TARGET_FILE:${target}>\t${display}")
endfunction()

function(_zelvona_write_windows_test_manifest)
    get_property(entries GLOBAL PROPERTY ZELVONA_WINDOWS_TESTS)
    set(content "")
    foreach(entry IN LISTS entries)
        string(APPEND content "${entry}\n")
    endforeach()
    file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/windows-tests.txt" CONTENT "${content}")
endfunction()
# Written once every directory has registered its programs.
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _zelvona_write_windows_test_manifest)
