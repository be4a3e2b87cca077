/*
 * Mirrors in memory the save levels that the job has open in the printer, and keeps a budget of
 * the printer memory they use. OpenSaveLevel pushes a record and CloseSaveLevel pops down to the
 * one named, each writing the matching PostScript line; ChargeVM books bytes to the top record so
 * that closing can give them back. All functions work on one shared stack, which InitSaveLevels
 * must reset before a job.
 */
#include "postscript/SaveLevels.h"

#include "postscript/PSChannel.h"
#include "postscript/PSColorState.h"
#include "postscript/PSFontTables.h"

#include <algorithm>
#include <array>

namespace {

struct Level {
    std::uint32_t id = 0;
    std::uint32_t kind = 0;
    std::uint32_t used = 0;
    std::uint16_t page = 0;
};

// A top of -1 means no open level. The counter is raised before it is used, so ids start at 1 and
// 0 can stand for no level.
struct Stack {
    std::uint8_t depth = kSaveDepthJob;
    std::int16_t top = -1;
    std::uint32_t counter = 0;
    std::uint32_t freeMemory = 0;
    std::uint16_t page = 0;
    std::array<Level, kSaveDepthJob> levels{};
};

Stack& TheStack()
{
    static Stack stack;
    return stack;
}

// The most levels open at once.
std::int16_t Capacity(const Stack& s)
{
    return static_cast<std::int16_t>(std::min<int>(s.depth, kSaveDepthJob) - 1);
}

}  // namespace

void InitSaveLevels(std::uint32_t printerMemory, std::uint8_t depth, bool fileMode4)
{
    Stack& s = TheStack();
    s = Stack{};
    s.depth = std::clamp<std::uint8_t>(depth, 1, kSaveDepthJob);
    const std::uint32_t reserve = fileMode4 ? 145000 : 125000;
    // The comparison keeps the unsigned subtraction from wrapping. With a reserve of 125000, a
    // memory of 180000 leaves 55000, which the next line lifts to 75000.
    const std::uint32_t left = printerMemory > reserve ? printerMemory - reserve : 0;
    s.freeMemory = std::max<std::uint32_t>(left, 75000);
}

void SetSaveLevelPage(std::uint16_t page) { TheStack().page = page; }

lc::ErrCode OpenSaveLevel(std::uint32_t* id, std::uint32_t kind)
{
    *id = 0;
    Stack& s = TheStack();
    if (s.top + 1 >= Capacity(s))
        return kErrSaveLevel;
    ++s.top;
    // The index is reused once a level closes but the id is not, so an old id cannot match a newer
    // level of the same job.
    s.levels[static_cast<std::size_t>(s.top)] = Level{++s.counter, kind, 0, s.page};
    *id = s.counter;
    return PSPrintf("/$%d %s\n", s.top, "bmt^65");
}

lc::ErrCode CloseSaveLevel(std::uint32_t id)
{
    Stack& s = TheStack();
    const std::int16_t index = FindSaveLevel(id);
    if (index < 0)
        return kErrSaveLevel;
    const std::uint32_t kind = s.levels[static_cast<std::size_t>(index)].kind;
    // Closing index 1 with top at 3 returns what levels 3, 2 and 1 were charged; level 0 keeps its
    // charge.
    for (std::int16_t i = s.top; i >= index; --i)
        s.freeMemory += s.levels[static_cast<std::size_t>(i)].used;
    s.top = static_cast<std::int16_t>(index - 1);
    // The restore brings back the colours of the save and forgets the fonts loaded since.
    ResetPSColorState();
    // Runs after top has dropped, so the closed levels no longer count as existing.
    ForgetDiscardedFonts();
    return PSPrintf("$%d %s\n", index, kind == kSaveKindPage ? "seni^65" : "tsi^65");
}

lc::ErrCode CloseSaveLevelOfKind(std::uint32_t kind)
{
    const std::int16_t index = FindSaveLevelOfKind(kind);
    if (index < 0)
        return kErrSaveLevel;
    return CloseSaveLevel(TheStack().levels[static_cast<std::size_t>(index)].id);
}

void UnwindSaveLevels()
{
    Stack& s = TheStack();
    for (; s.top >= 0; --s.top)
        s.freeMemory += s.levels[static_cast<std::size_t>(s.top)].used;
}

std::uint32_t GetFreeVM() { return TheStack().freeMemory; }
bool HasFreeVM(std::uint32_t bytes) { return TheStack().freeMemory >= bytes; }

void ChargeVM(std::uint32_t bytes)
{
    Stack& s = TheStack();
    // Only what is really taken gets booked: with 3000 free, a charge of 5000 books 3000, and
    // closing the level gives back no more than that.
    const std::uint32_t charged = std::min(bytes, s.freeMemory);
    s.freeMemory -= charged;
    if (s.top >= 0)
        s.levels[static_cast<std::size_t>(s.top)].used += charged;
}

std::int16_t LevelsLeft()
{
    const Stack& s = TheStack();
    return static_cast<std::int16_t>(Capacity(s) - (s.top + 1));
}

std::int16_t GetSaveDepth() { return static_cast<std::int16_t>(TheStack().top + 1); }

bool SaveLevelExists(std::uint32_t id) { return FindSaveLevel(id) >= 0; }

std::int16_t FindSaveLevel(std::uint32_t id)
{
    const Stack& s = TheStack();
    for (std::int16_t i = s.top; i >= 0; --i)
        if (s.levels[static_cast<std::size_t>(i)].id == id)
            return i;
    return -1;
}

std::int16_t FindSaveLevelOfKind(std::uint32_t kind)
{
    const Stack& s = TheStack();
    for (std::int16_t i = s.top; i >= 0; --i)
        if (s.levels[static_cast<std::size_t>(i)].kind == kind)
            return i;
    return -1;
}

namespace {

const Level* LevelAt(std::int16_t index)
{
    const Stack& s = TheStack();
    return index >= 0 && index <= s.top ? &s.levels[static_cast<std::size_t>(index)] : nullptr;
}

}  // namespace

std::uint32_t SaveLevelIdAt(std::int16_t index)
{
    const Level* l = LevelAt(index);
    return l ? l->id : 0;
}

// An answer of 0 is ambiguous here, as it is also the value of kSaveKindFont; check the index
// against GetSaveDepth first.
std::uint32_t SaveLevelKindAt(std::int16_t index)
{
    const Level* l = LevelAt(index);
    return l ? l->kind : 0;
}

std::uint32_t SaveLevelUsedAt(std::int16_t index)
{
    const Level* l = LevelAt(index);
    return l ? l->used : 0;
}
