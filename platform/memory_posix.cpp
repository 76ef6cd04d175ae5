// Linux: MemAvailable in /proc/meminfo, and the address-space limit
// (RLIMIT_AS) less the program's virtual size (/proc/self/statm).
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/memory.h"

namespace memory {

// Starts from UINT64_MAX and only ever lowers it, so a source that cannot be read leaves the other
// bound in force.
std::uint64_t Left() {
    std::uint64_t left = UINT64_MAX;
    if (std::FILE* info = std::fopen("/proc/meminfo", "re")) {
        char line[256];
        unsigned long long kib = 0;
        while (std::fgets(line, sizeof line, info)) {
            // Lines with another label convert nothing and are passed over; 2048 kB gives 2097152
            // bytes.
            if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
                left = static_cast<std::uint64_t>(kib) * 1024;
                break;
            }
        }
        std::fclose(info);
    }
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        unsigned long long pages = 0;
        if (std::FILE* statm = std::fopen("/proc/self/statm", "re")) {
            // With no page count, the whole limit is taken as room.
            if (std::fscanf(statm, "%llu", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        const std::uint64_t used = pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
        // The values are unsigned, so use above the limit must give 0 rather than wrap to a huge
        // number.
        const std::uint64_t room = limit.rlim_cur > used ? limit.rlim_cur - used : 0;
        if (room < left) left = room;
    }
    return left;
}

}  // namespace memory
