#include <windows.h>

#include <cstdint>

#include "platform/stack.h"

namespace stack {

// A thread's stack is one reservation: the region that holds the caller's
// frame starts at the reservation's base, the stack's lowest address (its
// guard pages and the last page Windows keeps for the overflow's own handling
// are left out by the caller's margin).
std::size_t RoomLeft() noexcept {
    MEMORY_BASIC_INFORMATION region{};
    const void* here = __builtin_frame_address(0);
    if (VirtualQuery(here, &region, sizeof region) != sizeof region) return 0;
    const auto top = reinterpret_cast<std::uintptr_t>(here);
    const auto bottom = reinterpret_cast<std::uintptr_t>(region.AllocationBase);
    return top > bottom ? top - bottom : 0;
}

}  // namespace stack
