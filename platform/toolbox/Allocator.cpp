/*
 * Forwards the toolbox's allocations and frees to the memory library, which never sees a null
 * free.
 */
#include "platform/toolbox/Allocator.h"

#include "platform/memory/Memory.h"

namespace lc::toolbox {

void* Allocate(std::uint32_t byteCount)
{
    return VMAllocate(byteCount);
}

void Free(void* block)
{
    if (block)
        VMFree(block);
}

}  // namespace lc::toolbox
