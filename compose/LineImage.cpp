// The line image's block: allocation, locking with the array places recomputed, growth that
// moves the arrays, and the run-extra stepper that spreads justification units.
#include "compose/LineImage.h"

#include "platform/memory/Memory.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr std::size_t kAlign = 8;

constexpr std::size_t AlignUp(std::size_t n)
{
    return (n + kAlign - 1) / kAlign * kAlign;
}

// Byte offsets of the five arrays in a block of the given capacities, and its whole size.
struct LineImageLayout {
    std::size_t slotCounts;
    std::size_t advances;
    std::size_t bytes;
    std::size_t annotations;
    std::size_t runs;
    std::size_t size;
};

// The largest capacity of each array: keeps every offset well inside 32 bits.
constexpr std::int32_t kMaxCapacity = 1 << 20;

bool CapacitiesValid(std::int32_t slots, std::int32_t runs, std::int32_t annotations)
{
    return slots >= 0 && runs >= 0 && annotations >= 0 && slots <= kMaxCapacity &&
           runs <= kMaxCapacity && annotations <= kMaxCapacity;
}

LineImageLayout LayoutFor(std::int32_t slots, std::int32_t runs, std::int32_t annotations)
{
    LineImageLayout l{};
    l.slotCounts = AlignUp(sizeof(LineImageHeader));
    l.advances = AlignUp(l.slotCounts + static_cast<std::size_t>(slots));
    l.bytes = AlignUp(l.advances + static_cast<std::size_t>(slots) * sizeof(std::int32_t));
    l.annotations = AlignUp(l.bytes + static_cast<std::size_t>(slots));
    l.runs = AlignUp(l.annotations +
                     static_cast<std::size_t>(annotations) * sizeof(LineAnnotation));
    l.size = l.runs + static_cast<std::size_t>(runs) * sizeof(LineImageRun);
    return l;
}

void SetArrayPlaces(LineImageHeader* h)
{
    const LineImageLayout l = LayoutFor(h->slotCapacity, h->runCapacity, h->annotationCapacity);
    auto* base = reinterpret_cast<std::uint8_t*>(h);
    h->slotCounts = base + l.slotCounts;
    h->advances = reinterpret_cast<std::int32_t*>(base + l.advances);
    h->bytes = base + l.bytes;
    h->annotations = reinterpret_cast<LineAnnotation*>(base + l.annotations);
    h->runs = reinterpret_cast<LineImageRun*>(base + l.runs);
}

void ClearArrayPlaces(LineImageHeader* h)
{
    h->slotCounts = nullptr;
    h->advances = nullptr;
    h->bytes = nullptr;
    h->annotations = nullptr;
    h->runs = nullptr;
}

}  // namespace

KeptLineImage::KeptLineImage(const LineImageHeader* h)
{
    if (!h || !h->slotCounts || h->slotCount < 0 || h->slotCount > h->slotCapacity ||
        h->runCount < 0 || h->runCount > h->runCapacity || h->annotationCount < 0 ||
        h->annotationCount > h->annotationCapacity)
        return;
    // One slot-count byte per character and the end mark: never more than the slots plus one.
    const std::int32_t slots = std::min(h->slotCount + 1, h->slotCapacity);
    const LineImageLayout l = LayoutFor(slots, h->runCount, h->annotationCount);
    m_words.assign((l.size + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t), 0);
    auto* copy = reinterpret_cast<LineImageHeader*>(m_words.data());
    std::memcpy(static_cast<void*>(copy), h, sizeof(LineImageHeader));
    copy->slotCapacity = slots;
    copy->runCapacity = h->runCount;
    copy->annotationCapacity = h->annotationCount;
    copy->spareSlots = slots - h->slotCount;
    static std::uint32_t serial = 0;
    copy->keptSerial = ++serial != 0 ? serial : ++serial;
    SetArrayPlaces(copy);
    std::memcpy(copy->slotCounts, h->slotCounts, static_cast<std::size_t>(slots));
    std::memcpy(copy->advances, h->advances,
                static_cast<std::size_t>(h->slotCount) * sizeof(std::int32_t));
    std::memcpy(copy->bytes, h->bytes, static_cast<std::size_t>(h->slotCount));
    std::memcpy(static_cast<void*>(copy->annotations), h->annotations,
                static_cast<std::size_t>(h->annotationCount) * sizeof(LineAnnotation));
    std::memcpy(static_cast<void*>(copy->runs), h->runs,
                static_cast<std::size_t>(h->runCount) * sizeof(LineImageRun));
}

LineImageHeader* KeptLineImage::Header()
{
    if (m_words.empty())
        return nullptr;
    auto* h = reinterpret_cast<LineImageHeader*>(m_words.data());
    SetArrayPlaces(h);
    return h;
}

std::int32_t LineImageSlotCapacity(std::int32_t charCount, std::int32_t trailing)
{
    std::int32_t slots = std::max(charCount, 0) - std::max(trailing, 0);
    slots = std::max(slots, 0) + 1;
    if (slots % 2 != 0)
        ++slots;
    return slots + kLineImageSpareSlots;
}

HGLOBAL AllocLineImage(HGLOBAL reuse, std::int32_t slots, std::int32_t runs,
                       std::int32_t annotations)
{
    if (!CapacitiesValid(slots, runs, annotations))
        return 0;
    const LineImageLayout l = LayoutFor(slots, runs, annotations);
    const auto size = static_cast<std::uint32_t>(l.size);
    HGLOBAL block = 0;
    if (reuse != 0) {
        // A block already of the size wanted is taken as it is: resizing it would only move
        // it for nothing.
        if (VMGetLockCount(reuse) != 0 ||
            (VMGetHandleSize(reuse) != size && VMSetHandleSize(reuse, size) != lc::kNoErr))
            return 0;
        block = reuse;
    } else if (VMNewHandle(size, &block) != lc::kNoErr) {
        return 0;
    }
    void* data = nullptr;
    if (VMLockHandle(block, &data) != lc::kNoErr) {
        if (block != reuse)
            lc::IgnoreCode(VMDisposeHandle(block), "never handed out");
        return 0;
    }
    // A reused block keeps its old bytes where it did not grow.
    std::memset(data, 0, size);
    auto* h = static_cast<LineImageHeader*>(data);
    h->slotCapacity = slots;
    h->runCapacity = runs;
    h->annotationCapacity = annotations;
    lc::IgnoreCode(VMUnlockHandle(block), "locked above");
    return block;
}

LineImageHeader* LockLineImage(HGLOBAL image)
{
    void* data = nullptr;
    if (image == 0 || VMLockHandle(image, &data) != lc::kNoErr)
        return nullptr;
    auto* h = static_cast<LineImageHeader*>(data);
    const std::uint32_t size = VMGetHandleSize(image);
    // A block too small for its own capacities is not a line image: refuse it rather than
    // hand out array places beyond its end.
    if (size < sizeof(LineImageHeader) ||
        !CapacitiesValid(h->slotCapacity, h->runCapacity, h->annotationCapacity) ||
        LayoutFor(h->slotCapacity, h->runCapacity, h->annotationCapacity).size > size) {
        lc::IgnoreCode(VMUnlockHandle(image), "locked above");
        return nullptr;
    }
    SetArrayPlaces(h);
    return h;
}

void UnlockLineImage(HGLOBAL image)
{
    if (image != 0)
        lc::IgnoreCode(VMUnlockHandle(image), "an unlocked image stays unlocked");
}

lc::ErrCode GrowLineImage(HGLOBAL image, LineImageGrowth kind)
{
    if (VMGetLockCount(image) < 0)
        return lc::Fail(lc::kErrBadHandle);
    if (VMGetLockCount(image) != 0)
        return lc::Fail(lc::kErrLockFailed);
    // Read the capacities without setting the array places: a growth that fails leaves
    // every byte of the block as it was.
    void* current = nullptr;
    if (lc::ErrCode err = VMLockHandle(image, &current); err != lc::kNoErr)
        return err;
    const auto* h = static_cast<const LineImageHeader*>(current);
    const bool valid = VMGetHandleSize(image) >= sizeof(LineImageHeader) &&
                       CapacitiesValid(h->slotCapacity, h->runCapacity, h->annotationCapacity);
    const std::int32_t slots = valid ? h->slotCapacity : 0;
    const std::int32_t runs = valid ? h->runCapacity : 0;
    const std::int32_t annotations = valid ? h->annotationCapacity : 0;
    lc::IgnoreCode(VMUnlockHandle(image), "locked above");
    if (!valid || LayoutFor(slots, runs, annotations).size > VMGetHandleSize(image))
        return lc::Fail(lc::kErrBadHandle);

    std::int32_t newSlots = slots, newRuns = runs, newAnnotations = annotations;
    switch (kind) {
    case LineImageGrowth::Slots: newSlots += kLineImageSpareSlots; break;
    case LineImageGrowth::Runs: newRuns += kLineImageRuns; break;
    case LineImageGrowth::Annotations: newAnnotations += kLineImageAnnotationStep; break;
    }
    if (!CapacitiesValid(newSlots, newRuns, newAnnotations))
        return lc::Fail(lc::kErrNoMemory);
    const LineImageLayout from = LayoutFor(slots, runs, annotations);
    const LineImageLayout to = LayoutFor(newSlots, newRuns, newAnnotations);
    if (lc::ErrCode err = VMSetHandleSize(image, static_cast<std::uint32_t>(to.size));
        err != lc::kNoErr)
        return err;

    void* data = nullptr;
    if (lc::ErrCode err = VMLockHandle(image, &data); err != lc::kNoErr)
        return err;
    auto* base = static_cast<std::uint8_t*>(data);
    // Every array moves toward the end or stays, so move the last one first; each gap left
    // behind is cleared so that new entries read zero.
    struct Move {
        std::size_t from, to, bytes, newBytes;
    };
    const Move moves[] = {
        {from.runs, to.runs, static_cast<std::size_t>(runs) * sizeof(LineImageRun),
         static_cast<std::size_t>(newRuns) * sizeof(LineImageRun)},
        {from.annotations, to.annotations,
         static_cast<std::size_t>(annotations) * sizeof(LineAnnotation),
         static_cast<std::size_t>(newAnnotations) * sizeof(LineAnnotation)},
        {from.bytes, to.bytes, static_cast<std::size_t>(slots),
         static_cast<std::size_t>(newSlots)},
        {from.advances, to.advances, static_cast<std::size_t>(slots) * sizeof(std::int32_t),
         static_cast<std::size_t>(newSlots) * sizeof(std::int32_t)},
        {from.slotCounts, to.slotCounts, static_cast<std::size_t>(slots),
         static_cast<std::size_t>(newSlots)},
    };
    for (const Move& m : moves) {
        if (m.from != m.to && m.bytes != 0)
            std::memmove(base + m.to, base + m.from, m.bytes);
        // From the end of the moved entries to the start of the next array (or the block's
        // end) everything is new.
        const std::size_t clearFrom = m.to + m.bytes;
        const std::size_t clearTo = m.to + m.newBytes;
        if (clearTo > clearFrom)
            std::memset(base + clearFrom, 0, clearTo - clearFrom);
    }
    auto* h2 = static_cast<LineImageHeader*>(data);
    h2->slotCapacity = newSlots;
    h2->runCapacity = newRuns;
    h2->annotationCapacity = newAnnotations;
    ClearArrayPlaces(h2);
    lc::IgnoreCode(VMUnlockHandle(image), "locked above");
    return lc::kNoErr;
}

void FreeLineImage(HGLOBAL image)
{
    if (image != 0)
        lc::IgnoreCode(VMDisposeHandle(image), "a stale or locked handle is refused");
}

void GetParaDrawInfo(const lc::ParaSpec& para, LineParaDrawInfo* out)
{
    if (!out)
        return;
    *out = LineParaDrawInfo{};
    // Copy the packed fields out by value; never bind to them.
    const lc::SpacingTriple word = para.wordSpacing;
    const lc::SpacingTriple letter = para.letterSpacing;
    const lc::SpacingTriple cjk = para.doubleByteSpacing;
    out->spacing[kWordSpacingMin] = word.minimum;
    out->spacing[kWordSpacingMax] = word.maximum;
    out->spacing[kWordSpacingDesired] = word.desired;
    out->spacing[kLetterSpacingMin] = letter.minimum;
    out->spacing[kLetterSpacingMax] = letter.maximum;
    out->spacing[kLetterSpacingDesired] = letter.desired;
    out->cjk[kCjkSpacingMin] = cjk.minimum;
    out->cjk[kCjkSpacingMax] = cjk.maximum;
    out->cjk[kCjkSpacingDesired] = cjk.desired;
    out->cjk[kCjkBreakOptions] = static_cast<std::int16_t>(para.breakOptions);
    out->word88Twips = static_cast<std::int16_t>(para.optionCount88 * 2);
    out->gridTwips = static_cast<std::int16_t>(para.optionCount90 * 2);
    out->modeBits = static_cast<std::uint8_t>(lc::GetParaModeBits(para));
}

void StartRunExtras(const LineImageRun& run, RunExtraStepper* out)
{
    if (!out)
        return;
    out->space = run.spaceStep;
    out->gap = run.charStep;
    // The 16.16 increments are truncated toward zero, so their integer parts are the
    // truncated quotients the steppers were set up with.
    out->spaceWhole = run.spaceExtra / 0x10000;
    out->gapWhole = run.charExtra / 0x10000;
    out->spacesLeft = std::max(run.spaceStep.divisor, 0);
    out->gapsLeft = std::max(run.charStep.divisor, 0);
    out->doubleByte = (run.flags & kRunDoubleByte) != 0;
}

std::int32_t NextCharExtra(RunExtraStepper* step, const std::uint8_t* bytes,
                           const std::int32_t* advances, std::int32_t slots)
{
    if (!step || !bytes || !advances || slots <= 0)
        return 0;
    if (step->doubleByte) {
        if (step->spacesLeft <= 0)
            return 0;
        --step->spacesLeft;
        return step->spaceWhole + lc::TakeSpreadStep(&step->space);
    }
    // Slot by slot, as line justification measured the run: a slot without advance takes
    // nothing, a space takes the word units besides the letter units.
    std::int32_t extra = 0;
    for (std::int32_t k = 0; k < slots; ++k) {
        if (advances[k] == 0 || step->gapsLeft <= 0)
            continue;
        --step->gapsLeft;
        extra += step->gapWhole + lc::TakeSpreadStep(&step->gap);
        if (bytes[k] == ' ' && step->spacesLeft > 0) {
            --step->spacesLeft;
            extra += step->spaceWhole + lc::TakeSpreadStep(&step->space);
        }
    }
    return extra;
}
