#include <pthread.h>

#include <cstdint>

#include "platform/stack.h"

namespace stack {

std::size_t RoomLeft() noexcept {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
    void* low = nullptr;
    std::size_t size = 0;
    const bool known = pthread_attr_getstack(&attr, &low, &size) == 0;
    pthread_attr_destroy(&attr);
    if (!known) return 0;
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    const auto bottom = reinterpret_cast<std::uintptr_t>(low);
    // The guard page below the stack is not part of it.
    return here > bottom && here - bottom <= size ? here - bottom : 0;
}

}  // namespace stack
