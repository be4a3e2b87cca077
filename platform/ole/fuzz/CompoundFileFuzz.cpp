// Fuzz target over the compound-file reader: every input is opened, read whole, rewritten and
// read again in memory (see ExerciseCompoundFile). A crash, a hang, a leak or a rewrite that
// changes what was read is a finding; keep each one under tests/data/damaged/.
#include "platform/ole/CompoundFileExercise.h"
#include "platform/ole/MemoryFileSystem.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static lc::ole::MemoryFileSystem files;
    if (!lc::ole::ExerciseCompoundFile(files, data, size))
        __builtin_trap();
    return 0;
}
