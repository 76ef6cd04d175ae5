// Windows: the physical memory and page file available, and the program's
// free address space (GlobalMemoryStatusEx).
#include <windows.h>

#include <algorithm>

#include "platform/memory.h"

namespace memory {

std::uint64_t Left() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return UINT64_MAX;
    return std::min<std::uint64_t>(status.ullAvailPageFile, status.ullAvailVirtual);
}

}  // namespace memory
