# The choice of the Windows build the tests run, with stand-in loaders:
#   cmake -DWORK=<scratch folder> -P windows_run_test.cmake
# A loader the kernel cannot execute (a file of the wrong format, as a 32-bit
# loader is on a machine that runs no 32-bit code), one that fails, one that
# prints something else and one missing, against one that answers as Wine does.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/windows_run.cmake)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(permissions FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(WRITE ${WORK}/stage/runs "#!/bin/sh\necho wine-8.0 \\(stand-in\\)\n")
# An ELF header for a machine no kernel here runs.
string(ASCII 127 elf_start)
file(WRITE ${WORK}/stage/foreign "${elf_start}ELF\ngarbage that is no program of this machine\n")
file(WRITE ${WORK}/stage/fails "#!/bin/sh\necho 'cannot start' >&2\nexit 1\n")
file(WRITE ${WORK}/stage/other "#!/bin/sh\necho 'some other program'\n")
file(COPY ${WORK}/stage/ DESTINATION ${WORK}/loaders ${permissions})

set(runs ${WORK}/loaders/runs)
set(foreign ${WORK}/loaders/foreign)
set(fails ${WORK}/loaders/fails)
set(other ${WORK}/loaders/other)
set(missing ${WORK}/loaders/missing)

set(failures 0)
# case: name | loader32 | loader64 | force | expected arch | expected reason start
foreach(case
        "32-bit runs|${runs}|${runs}|OFF|i686|i686 under 32-bit Wine"
        "32-bit refused by the kernel|${foreign}|${runs}|OFF|x86_64|x86_64 under wine64: this machine runs no 32-bit"
        "32-bit fails|${fails}|${runs}|OFF|x86_64|x86_64 under wine64: this machine runs no 32-bit"
        "32-bit is no Wine|${other}|${runs}|OFF|x86_64|x86_64 under wine64"
        "32-bit missing|${missing}|${runs}|OFF|x86_64|x86_64 under wine64"
        "32-bit not found|||OFF|none|none"
        "x86_64 asked for|${runs}|${runs}|ON|x86_64|x86_64 under wine64: the x86_64 path was asked for"
        "x86_64 asked for, no wine64|${runs}|${foreign}|ON|none|none"
        "nothing runs|${foreign}|${fails}|OFF|none|none")
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 name)
    list(GET fields 1 loader32)
    list(GET fields 2 loader64)
    list(GET fields 3 force)
    list(GET fields 4 expected_arch)
    list(GET fields 5 expected_reason)
    zal_choose_windows_run("${loader32}" "${loader64}" ${force} arch reason)
    string(FIND "${reason}" "${expected_reason}" at)
    if(NOT arch STREQUAL expected_arch OR NOT at EQUAL 0)
        message(SEND_ERROR "${name}: got ${arch} (${reason}), expected ${expected_arch} (${expected_reason}...)")
        math(EXPR failures "${failures} + 1")
    else()
        message(STATUS "${name}: ${reason}")
    endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
if(failures)
    message(FATAL_ERROR "${failures} case(s) chose the wrong Windows build")
endif()
