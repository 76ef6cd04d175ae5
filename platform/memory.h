// How much more memory the program can take, so that a control can refuse a
// text it could not hold instead of running out of memory in the middle of
// taking it (a toolkit that cannot recover from that would end the program).
#pragma once

#include <cstdint>

namespace memory {

// The bytes the program may still allocate: the lesser of the memory the
// system has available and what the program's address space leaves.
// UINT64_MAX when the system does not say.
std::uint64_t Left();

}  // namespace memory
