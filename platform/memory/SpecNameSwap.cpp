// Byte-order conversion of a stored file spec. The file spec is handled as bytes at
// their fixed offsets, because it sits unaligned inside the records that carry it.
#include "platform/memory/SpecNameSwap.h"

#include "platform/memory/FileSpec.h"
#include "platform/memory/Memory.h"

#include <cstddef>
#include <cstring>

namespace {

struct ClearedRange {
    std::size_t offset;
    std::size_t size;
};

// Everything of the file spec that is neither the mark nor byte data of the file's name.
constexpr ClearedRange kClearedRanges[] = {
    {offsetof(_FILESPEC, reserved2), sizeof(_FILESPEC::reserved2)},
    {offsetof(_FILESPEC, reserved7), sizeof(_FILESPEC::reserved7)},
    {offsetof(_FILESPEC, reserved12), sizeof(_FILESPEC::reserved12)},
    {offsetof(_FILESPEC, reserved276), sizeof(_FILESPEC::reserved276)},
    {offsetof(_FILESPEC, storage), sizeof(_FILESPEC::storage)},
    {offsetof(_FILESPEC, stream), sizeof(_FILESPEC::stream)},
    {offsetof(_FILESPEC, pool), sizeof(_FILESPEC::pool)},
};

static_assert(offsetof(_FILESPEC, mark) == 0 && sizeof(_FILESPEC::mark) == 2);
static_assert(offsetof(_FILESPEC, pool) + sizeof(_FILESPEC::pool) == sizeof(_FILESPEC),
              "the run-time fields end the file spec");

}  // namespace

void VMSwapSpecName(void* spec)
{
    if (!spec)
        return;
    auto* bytes = static_cast<unsigned char*>(spec);
    VMSwapWords(bytes + offsetof(_FILESPEC, mark), sizeof(_FILESPEC::mark));
    for (const ClearedRange& range : kClearedRanges)
        std::memset(bytes + range.offset, 0, range.size);
}
