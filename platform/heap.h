// The C runtime's heap: how much a block that malloc or realloc gave really
// holds, one implementation per C runtime (glibc's malloc_usable_size, the
// Windows runtime's _msize), so that a heap can be counted without a header
// of its own in front of each block.
#pragma once

#include <cstddef>

namespace heap {

// The usable size of a block from std::malloc, std::calloc or std::realloc:
// at least what was asked for, plus whatever the runtime's rounding gave on
// top. 0 for a null block.
std::size_t BlockSize(void* block) noexcept;

}  // namespace heap
