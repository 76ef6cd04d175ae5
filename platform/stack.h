// The calling thread's stack: how much of it is left below the caller's frame,
// one implementation per platform (the thread's stack bounds as pthreads
// reports them on Linux, the stack's reservation as Windows holds it), so that
// an engine can stop a deep recursion before the stack runs out.
#pragma once

#include <cstddef>

namespace stack {

// The bytes between the caller's frame and the end of its thread's stack
// (stacks grow down on every supported machine); 0 when that is not known.
std::size_t RoomLeft() noexcept;

}  // namespace stack
