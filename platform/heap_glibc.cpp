// Block sizes from glibc's malloc: malloc_usable_size reads the size that
// the chunk's own header keeps.
#include <malloc.h>

#include "platform/heap.h"

namespace heap {

std::size_t BlockSize(void* block) noexcept { return block ? malloc_usable_size(block) : 0; }

}  // namespace heap
