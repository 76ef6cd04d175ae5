// Block sizes from the Windows C runtime's heap: _msize gives the size of a
// block that the runtime's malloc or realloc returned.
#include <malloc.h>

#include "platform/heap.h"

namespace heap {

std::size_t BlockSize(void* block) noexcept { return block ? _msize(block) : 0; }

}  // namespace heap
