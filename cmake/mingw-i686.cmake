# 32-bit Windows (the product's target: stdcall entry points) with Debian's
# MinGW-w64 cross compiler.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(ZAL_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
