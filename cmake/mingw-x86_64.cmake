# 64-bit Windows with Debian's MinGW-w64 cross compiler: the same code as the
# 32-bit build, and the one that runs under Wine's 64-bit loader.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(ZAL_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
