# Shared part of the MinGW-w64 toolchain files: Debian's cross compilers for
# the target named by ZAL_MINGW_TRIPLE, with the POSIX thread model.
#
# Every program and DLL links its compiler runtime (libgcc, libstdc++ and, with
# the POSIX thread model, winpthread) statically, so that it needs no DLL
# besides the system's and ZAL.dll.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${ZAL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZAL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZAL_MINGW_TRIPLE}-windres)

# The target's headers and libraries live under /usr/<triple> on Debian; host
# programs (the build's own tools) come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${ZAL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)
