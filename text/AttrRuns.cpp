/*
 * Reads and changes the text attributes a story keeps as lists of runs, where a run is a record
 * with its length in the first word and its settings after it. Range readers give values plus a
 * mask whose set bits mark what the range shares; range writers take such a pair and change masked
 * bits only. A write splits runs at the range's ends, works on those between, and leaves merging,
 * invalidation or recomposition to its caller. Selection calls first choose between an active
 * story editor and the layout view, where a kind picks text, typing attributes or publication
 * defaults.
 */
#include "text/AttrRuns.h"

#include "text/OpenStoryList.h"
#include "text/Paragraphs.h"
#include "text/Story.h"
#include "text/TypeCommands.h"

#include "platform/base/ByteOrder.h"
#include "store/PageRecords.h"
#include "store/WaitCursor.h"
#include "store/services/EditServices.h"
#include "store/services/PaletteServices.h"
#include "store/services/ShellServices.h"
#include "store/services/StoryEditorServices.h"
#include "store/services/ToolsServices.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

namespace {

using Byte = std::uint8_t;

constexpr std::uint16_t kAllOnes16 = 0xFFFF;

// ---- mask normalisation helpers --------------------------------------------------------------

void WholeWord(Byte* mask, std::size_t at)
{
    // A mask word that is only partly ones says nothing useful about a number. Values 0x0010 and
    // 0x0014 differ in one bit and leave 0xFFFB; the field as a whole differs, so the word becomes
    // 0.
    if (lc::LoadLE16(mask + at) != kAllOnes16)
        lc::StoreLE16(mask + at, 0);
}

void WholeByte(Byte* mask, std::size_t at)
{
    // Judged on its own, so that the other byte of the same mask word keeps its own answer.
    if (mask[at] != 0xFF)
        mask[at] = 0;
}

void WholeLong(Byte* mask, std::size_t at)
{
    // Both halves are judged at once. With 0xFFFF in one half and 0xFFFB in the other, two
    // WholeWord calls would keep the first half and report part of a 32-bit value as shared.
    if (lc::LoadLE32(mask + at) != 0xFFFFFFFFu)
        lc::StoreLE32(mask + at, 0);
}

// A two-bit setting inside a word: both bits or neither.
void WholePair(Byte* mask, std::size_t at, std::uint16_t pair)
{
    const std::uint16_t w = lc::LoadLE16(mask + at);
    // With pair 0x0006 and w 0xFFFD, w & pair is 0x0004, so both bits go and 0xFFF9 is stored.
    // Bits outside the pair keep their own answers.
    if ((w & pair) != pair)
        lc::StoreLE16(mask + at, static_cast<std::uint16_t>(w & ~pair));
}

// ---- the walk --------------------------------------------------------------------------------

// The run at `index` of the list copied out (element size bytes).
lc::ErrCode ReadRun(HSTORELIST list, std::int32_t index, std::vector<Byte>* out)
{
    const Byte* run = FSLockElement(list, index, 0);
    if (run == nullptr) {
        // When the list has no error of its own to report, kErrStoreDamaged is returned instead,
        // so a null run never reaches the caller as success.
        const lc::ErrCode status = FSIterStatus(list);
        return lc::Fail(status != lc::kNoErr ? status : kErrStoreDamaged);
    }
    // The copy lets the element be released at once, which is how GetRunsVaryMask can keep the
    // first run while it visits the later ones. If the release fails, the copy is filled but the
    // call still reports the error.
    out->assign(run, run + FSGetListElementSize(list));
    return FSReleaseElement(list);
}

// The record of the run holding `position` (FindRunAt), copied into `out` (size bytes).
lc::ErrCode ReadRunAt(HSTORELIST list, RunCache* cache, std::int32_t position, void* out,
                      std::size_t size)
{
    std::int32_t index = 0, offset = 0;
    Byte* run = nullptr;
    if (lc::ErrCode err = FindRunAt(list, cache, position, &index, &offset, &run);
        err != lc::kNoErr)
        return err;
    // Cleared first, so that a record longer than the list's element, or a position that yields no
    // run, ends in zero bytes and not in leftovers. The copied bytes include the run length word,
    // which is not an attribute.
    std::memset(out, 0, size);
    if (run != nullptr)
        std::memcpy(out, run, std::min<std::size_t>(size, FSGetListElementSize(list)));
    return FSReleaseElement(list);
}

// ---- services --------------------------------------------------------------------------------

struct LayoutTables {
    const EditServices* edit = nullptr;
    const PaletteServices* palettes = nullptr;
    const ShellServices* shell = nullptr;
    const ToolsServices* tools = nullptr;
};

// The callers use the four pointers without testing them, so each must return at once when this
// reports an error.
lc::ErrCode GetLayoutTables(LayoutTables* t)
{
    return GetServices(&t->edit, &t->palettes, &t->shell, &t->tools);
}

// The layout view's text selection: kErrNoTextSelection without one.
struct TextSel {
    std::int32_t start = 0;
    std::int32_t length = 0;
    std::int32_t storyId = -1;
};

// Having no text selection is an error here, which keeps it apart from a caret: that is a
// selection of length 0, and several writers give it a branch of their own.
lc::ErrCode GetTextSel(const EditServices& edit, TextSel* sel)
{
    if (!edit.getTextSelRange(&sel->start, &sel->length, &sel->storyId))
        return lc::Fail(kErrNoTextSelection);
    return lc::kNoErr;
}

lc::ErrCode OpenSelStory(const EditServices& edit, StoryStorage** storage)
{
    *storage = nullptr;
    if (lc::ErrCode err = edit.openSelectionStory(storage); err != lc::kNoErr)
        return err;
    // A null storage that comes with a success code is turned into a refusal, because the callers
    // go straight on to storage->lists without a test.
    return *storage != nullptr ? lc::kNoErr : lc::Fail(lc::kErrRefused);
}

// The typing attributes.
struct Typing {
    lc::TypeSpec type{};
    lc::ParaSpec para{};
    lc::TabSpec tab{};
};

// The three records are fetched together even when one is wanted; callers pick theirs by member,
// GetLayoutParaOrTab through a pointer to member.
Typing ReadTyping(const EditServices& edit)
{
    Typing t;
    edit.getTypingSpecs(reinterpret_cast<Byte*>(&t.type), reinterpret_cast<Byte*>(&t.para),
                        reinterpret_cast<Byte*>(&t.tab));
    return t;
}

// The publication defaults: the three records at the defaults record's text specs.
template <typename Spec>
void ReadDefaults(Spec* out)
{
    const DEFAULTSREC& s = CurrentPub().settings;
    // The record type decides at compile time which defaults are copied. Anything that is neither
    // TypeSpec nor ParaSpec falls to the tab branch, so a fourth record type would need its own
    // test here and in WriteDefaults.
    if constexpr (std::is_same_v<Spec, lc::TypeSpec>)
        std::memcpy(out, s.typeSpec, sizeof *out);
    else if constexpr (std::is_same_v<Spec, lc::ParaSpec>)
        std::memcpy(out, s.paraSpec, sizeof *out);
    else
        std::memcpy(out, s.tabSpec, sizeof *out);
}

// Takes no mask: the whole record replaces the default, so callers must pass a complete spec and
// not just the fields they mean to change.
template <typename Spec>
lc::ErrCode WriteDefaults(std::int16_t kind, const Spec& spec)
{
    {
        // The inner block ends the life of this change object before the store is marked as
        // modified below. Without the block its destructor would run after FSMarkModified.
        CurrentPubChange change;
        if constexpr (std::is_same_v<Spec, lc::TypeSpec>)
            std::memcpy(change->settings.typeSpec, &spec, sizeof spec);
        else if constexpr (std::is_same_v<Spec, lc::ParaSpec>)
            std::memcpy(change->settings.paraSpec, &spec, sizeof spec);
        else
            std::memcpy(change->settings.tabSpec, &spec, sizeof spec);
    }
    // The settings have been changed for this kind too; only the marking of the store is left out.
    if (kind == kSpecSourceDefaultsOnly)
        return lc::kNoErr;
    return FSMarkModified(CurrentPub().store);
}

// A failure to get the service counts as no active story editor, so the selection calls then go to
// the layout view instead of returning an error.
bool StoryEditorInFront()
{
    const StoryEditorServices* editor = nullptr;
    return GetServices(&editor) == lc::kNoErr && editor->isStoryEditorActive();
}

// The story editor half of the readers: its selection in its current story's storage.
template <typename Spec, typename Reader>
lc::ErrCode ReadStoryEditorSpec(Reader reader, Spec* spec, Spec* mask)
{
    std::int32_t start = 0, end = 0;
    // A missing selection, a missing storage and a failing reader all come back as kErrRefused, so
    // the precise code is lost to callers of the readers. The selection writers do pass on the
    // code from GetStoryEdSelection.
    if (GetStoryEdSelection(&start, &end) != lc::kNoErr)
        return lc::Fail(lc::kErrRefused);
    StoryStorage* storage = GetCurrentStoryStorage();
    if (storage == nullptr || reader(storage, start, end, spec, mask) != lc::kNoErr)
        return lc::Fail(lc::kErrRefused);
    return lc::kNoErr;
}

// The slot must be the one that holds runs of type Spec. GetRunsVaryMask compares sizes and
// refuses an element of another size, but it can't tell two record types of equal size apart.
template <typename Spec>
lc::ErrCode GetSpecMaskOf(StoryStorage* storage, int slot, std::int32_t start,
                          std::int32_t length, Spec* mask)
{
    if (storage == nullptr || mask == nullptr)
        return lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err = GetRunsVaryMask(storage->lists[slot], CacheOfSlot(storage, slot), start,
                                          length, reinterpret_cast<Byte*>(mask), sizeof *mask);
        err != lc::kNoErr)
        return err;
    // The mask arrives as a plain bit-by-bit comparison. Each record has its own layout of
    // numbers, bytes and flags, so each needs its own normaliser before the mask can be read field
    // by field.
    if constexpr (std::is_same_v<Spec, lc::TypeSpec>)
        NormalizeTypeSpecMask(*mask);
    else if constexpr (std::is_same_v<Spec, lc::ParaSpec>)
        NormalizeParaSpecMask(*mask);
    else
        NormalizeTabSpecMask(*mask);
    return lc::kNoErr;
}

template <typename Spec, typename TypingReader>
lc::ErrCode GetRangeSpecOf(StoryStorage* storage, int slot, std::int32_t start, std::int32_t end,
                           Spec* spec, Spec* mask, TypingReader typing)
{
    if (storage == nullptr || spec == nullptr || mask == nullptr || end < start || start < 0)
        return lc::Fail(lc::kErrRefused);
    // An empty range has no characters to ask, so the typing attributes answer for it. They are
    // one single record, hence the mask that calls everything shared.
    if (start == end) {
        if (lc::ErrCode err = typing(spec); err != lc::kNoErr)
            return err;
        lc::SetUniformMask(*mask);
        return lc::kNoErr;
    }
    // The values are those of the run at start, whatever follows. If a field is 10 there and 12 in
    // a later run, spec says 10 and the mask has 0 for that field, so spec must not be read
    // without the mask.
    if (lc::ErrCode err = ReadRunAt(storage->lists[slot], CacheOfSlot(storage, slot), start, spec,
                                    sizeof *spec);
        err != lc::kNoErr)
        return err;
    return GetSpecMaskOf(storage, slot, start, end - start, mask);
}

lc::ErrCode InvalStory(StoryStorage* storage, std::int32_t start, std::int32_t length)
{
    const EditServices* edit = nullptr;
    if (lc::ErrCode err = GetServices(&edit); err != lc::kNoErr)
        return err;
    return edit->invalStoryRange(storage->context.store, storage->storyId, start, length);
}

// Whether a ParaSpec write over [start, start + length) must remove the marker characters
// first: it applies a language or marker setting that differs from the range's.
lc::ErrCode ParaWriteDropsMarkers(StoryStorage* storage, std::int32_t start, std::int32_t length,
                                  const lc::ParaSpec& spec, const lc::ParaSpec& mask, bool* drops)
{
    *drops = false;
    // A zero mask field means the write leaves the language alone and no lookup is needed. For a
    // range entirely in language 2, writing 2 gives no reason to drop markers, while writing 5
    // does.
    if (mask.language != 0) {
        std::int16_t common = 0;
        if (lc::ErrCode err = CommonParaLanguage(storage, start, length, &common);
            err != lc::kNoErr)
            return err;
        if (common != spec.language) {
            *drops = true;
            return lc::kNoErr;
        }
    }
    // Reached only when the language gave no reason to drop the markers; one reason is enough, so
    // the runs aren't walked a second time after a hit above.
    if ((mask.flags & lc::kParaFlagsMarkerSetting) != 0) {
        std::int16_t common = 0;
        if (lc::ErrCode err = CommonParaBits30(storage, start, length, &common);
            err != lc::kNoErr)
            return err;
        if (common != (spec.flags & lc::kParaFlagsMarkerSetting))
            *drops = true;
    }
    return lc::kNoErr;
}

// Removes the marker characters from the range when the write needs it: *length shortened
// and *removed their number.
lc::ErrCode DropMarkersForParaWrite(const EditServices& edit, StoryStorage* storage,
                                    std::int32_t start, std::int32_t* length,
                                    const lc::ParaSpec& spec, const lc::ParaSpec& mask,
                                    std::int32_t* removed)
{
    *removed = 0;
    bool drops = false;
    // This also returns with kNoErr when nothing has to go; *length is then untouched and *removed
    // stays 0.
    if (lc::ErrCode err = ParaWriteDropsMarkers(storage, start, *length, spec, mask, &drops);
        err != lc::kNoErr || !drops)
        return err;
    if (lc::ErrCode err = edit.removeMarkerChars(storage, start, *length, removed);
        err != lc::kNoErr)
        return err;
    *length = std::max(0, *length - *removed);
    // The caller must go on with the new length: 40 characters with 3 removed leave 37. With the
    // old length its write would reach 3 characters beyond the range. The clamp keeps the length
    // from going below 0.
    return lc::kNoErr;
}

// The value shared by every ParaSpec run of a range, or `differs`.
template <typename Field>
lc::ErrCode CommonParaField(StoryStorage* storage, std::int32_t start, std::int32_t length,
                            Field field, std::int16_t differs, std::int16_t* out)
{
    if (storage == nullptr || out == nullptr || start < 0 || length < 0)
        return lc::Fail(lc::kErrRefused);
    const HSTORELIST list = storage->lists[kSlotParaSpecs];
    RunSpan span;
    if (lc::ErrCode err =
            FindRunSpan(list, CacheOfSlot(storage, kSlotParaSpecs), start, length, &span);
        err != lc::kNoErr)
        return err;
    std::vector<Byte> run;
    for (std::int32_t i = span.first; i <= span.last; ++i) {
        if (lc::ErrCode err = ReadRun(list, i, &run); err != lc::kNoErr)
            return err;
        // The first run sets the value to compare with. Values 3, 3, 5 end the walk at the third
        // run with `differs`, and later runs aren't read.
        const std::int16_t value = field(run.data());
        if (i == span.first)
            *out = value;
        else if (value != *out) {
            *out = differs;
            return lc::kNoErr;
        }
    }
    return lc::kNoErr;
}

}  // namespace

// ---- runs over a range -----------------------------------------------------------------------

lc::ErrCode ForEachRunInRange(HSTORELIST list, RunCache* cache, std::int32_t start,
                              std::int32_t length, RunOperation operation, const void* a,
                              const void* b, const void* c)
{
    if (start < 0 || length < 0 || operation == nullptr)
        return lc::Fail(kErrStoreBadArgument);
    // The two splits put run borders at both ends of the range, so the operation can treat whole
    // runs. One run of 20 characters with start 5 and length 10 becomes 5, 10 and 5, and the
    // middle one is changed.
    if (lc::ErrCode err = SplitRunAtPos(list, cache, start); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = SplitRunAtPos(list, cache, start + length); err != lc::kNoErr)
        return err;
    RunSpan span;
    // The span is looked up only after both splits, since a split adds a run and moves the indexes
    // of those behind it.
    if (lc::ErrCode err = FindRunSpan(list, cache, start, length, &span); err != lc::kNoErr)
        return err;
    const std::size_t size = FSGetListElementSize(list);
    for (std::int32_t i = span.first; i <= span.last; ++i) {
        Byte* run = FSLockElement(list, i, 0);
        if (run == nullptr) {
            const lc::ErrCode status = FSIterStatus(list);
            return lc::Fail(status != lc::kNoErr ? status : kErrStoreDamaged);
        }
        operation(run, size, a, b, c);
        FSSetListChanged(list);
        // The mark goes to the block that is current for this run, so it's made in each turn and
        // not once after the loop.
        if (lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(list)); err != lc::kNoErr) {
            // The element is still released, but the code of that release is dropped so that the
            // caller sees the error that came first.
            lc::IgnoreCode(FSReleaseElement(list), "the mark failed");
            return err;
        }
    }
    return FSReleaseElement(list);
}

// The first two bytes are the run's own length. Copying them from the source would change how many
// characters this run covers and so shift every run behind it. The two unnamed parameters are
// there to match RunOperation.
void CopyRunAttrs(std::uint8_t* run, std::size_t size, const void* source, const void*,
                  const void*)
{
    if (size > 2)
        std::memcpy(run + 2, static_cast<const Byte*>(source) + 2, size - 2);
}

// Takes masked bits from the source and keeps the rest: run 0x1234, source 0xABCD and mask 0x00FF
// give 0x12CD. Source and mask must both be as long as a list element, because size is that of the
// run.
void MergeMaskedWords(std::uint8_t* run, std::size_t size, const void* source, const void* mask,
                      const void*)
{
    const auto* s = static_cast<const Byte*>(source);
    const auto* m = static_cast<const Byte*>(mask);
    // Starting at 2 protects the run length even if the caller's mask has bits set in its first
    // word.
    for (std::size_t at = 2; at + 1 < size; at += 2) {
        const std::uint16_t w = lc::LoadLE16(m + at);
        lc::StoreLE16(run + at, static_cast<std::uint16_t>((lc::LoadLE16(s + at) & w) |
                                                           (lc::LoadLE16(run + at) & ~w)));
    }
}

// The source must hold a full list element; its size is neither passed nor checked. The runs split
// for the range are not joined again here.
lc::ErrCode SetRunsInRange(HSTORELIST list, RunCache* cache, std::int32_t start,
                           std::int32_t length, const std::uint8_t* source)
{
    return ForEachRunInRange(list, cache, start, length, &CopyRunAttrs, source, nullptr, nullptr);
}

// Only changes the runs. Callers that want equal neighbours joined call MergeListRunsAround
// afterwards, and redisplay is theirs to request as well.
lc::ErrCode MaskRunsInRange(HSTORELIST list, RunCache* cache, std::int32_t start,
                            std::int32_t length, const std::uint8_t* source,
                            const std::uint8_t* mask)
{
    return ForEachRunInRange(list, cache, start, length, &MergeMaskedWords, source, mask,
                             nullptr);
}

// ---- masks -----------------------------------------------------------------------------------

lc::ErrCode GetRunsVaryMask(HSTORELIST list, RunCache* cache, std::int32_t start,
                            std::int32_t length, std::uint8_t* mask, std::size_t maskSize)
{
    // The sizes must match exactly, because the comparison below reads every copied run up to
    // maskSize.
    if (mask == nullptr || start < 0 || length < 0 || maskSize != FSGetListElementSize(list))
        return lc::Fail(kErrStoreBadArgument);
    RunSpan span;
    if (length != 0) {
        if (lc::ErrCode err = FindRunSpan(list, cache, start, length, &span); err != lc::kNoErr)
            return err;
    } else {
        // An empty range is answered by the run before start. With a single run the loop below
        // makes no turn, so everything but the length word comes out as shared.
        if (lc::ErrCode err = FindRunBefore(list, cache, start, &span.first, &span.startOffset,
                                            nullptr);
            err != lc::kNoErr)
            return err;
        span.last = span.first;
    }
    std::memset(mask, 0xFF, maskSize);
    // The length word is never reported as shared, since run lengths aren't attributes; the
    // comparison skips it for the same reason.
    lc::StoreLE16(mask, 0);
    std::vector<Byte> first;
    if (lc::ErrCode err = ReadRun(list, span.first, &first); err != lc::kNoErr)
        return err;
    std::vector<Byte> run;
    for (std::int32_t i = span.first + 1; i <= span.last; ++i) {
        if (lc::ErrCode err = ReadRun(list, i, &run); err != lc::kNoErr)
            return err;
        for (std::size_t at = 2; at + 1 < maskSize; at += 2) {
            // Comparing with the first run alone is enough, as bits are only ever cleared. Words
            // 0x0010, 0x0014 and 0x0011 differ from the first by 0x0004 and then 0x0001, which
            // leaves 0xFFFA.
            const auto differ =
                static_cast<std::uint16_t>(lc::LoadLE16(first.data() + at) ^
                                           lc::LoadLE16(run.data() + at));
            lc::StoreLE16(mask + at, static_cast<std::uint16_t>(lc::LoadLE16(mask + at) & ~differ));
        }
    }
    return lc::kNoErr;
}

void NormalizeTypeSpecMask(lc::TypeSpec& mask)
{
    Byte* m = reinterpret_cast<Byte*>(&mask);
    // These offsets follow the byte layout of TypeSpec and must change with it. Offsets not named,
    // such as the style word at 10, keep a separate answer for each bit.
    for (std::size_t at : {2, 4, 6, 8, 12, 16, 18, 20, 24, 26, 30})
        WholeWord(m, at);
    for (std::size_t at : {14, 32, 33, 34, 35, 36})
        WholeByte(m, at);
    // Byte 15 is flag bits; a mask of exactly 0xF6 is what runs differing in their merge
    // bits alone give, and says nothing is the same.
    if (m[15] == 0xF6)
        m[15] = 0;
    // Each pair is one choice. A superscript run and a plain run agree that the subscript bit is
    // off, but reporting that alone would show half a choice, so both bits are cleared.
    WholePair(m, 10, lc::kStyleSuperscript | lc::kStyleSubscript);
    WholePair(m, 10, lc::kStyleAllCaps | lc::kStyleSmallCaps);
}

void NormalizeParaSpecMask(lc::ParaSpec& mask)
{
    Byte* m = reinterpret_cast<Byte*>(&mask);
    for (std::size_t at : {3, 4, 5})
        WholeByte(m, at);
    // Each of these covers two words, so the word offsets below step over 6 to 9, 48 to 51 and 66
    // to 69. Treating them as words could leave one half of a value marked as shared.
    for (std::size_t at : {6, 48, 66})
        WholeLong(m, at);
    for (std::size_t at = 10; at <= 38; at += 2)
        WholeWord(m, at);
    for (std::size_t at : {42, 46, 52, 54, 56, 58, 60, 64, 70, 72, 74, 76, 78, 80, 82, 84, 88, 90})
        WholeWord(m, at);
    // Three two-bit settings share the word at 40. For 0x0030 a mask of 0xFFEF becomes 0xFFCF,
    // while the remaining flags in the word are left as they are.
    for (std::uint16_t pair : {0x0006, 0x0030, 0x0180})
        WholePair(m, 40, pair);
    WholePair(m, 86, 0x0018);
}

void NormalizeTabSpecMask(lc::TabSpec& mask)
{
    Byte* m = reinterpret_cast<Byte*>(&mask);
    // The stops are one field: every word of all forty of them.
    bool same = m[3] == 0xFF;
    // The first word that isn't all ones ends the search, and then byte 3 and everything from byte
    // 4 on are cleared together. Byte 2 isn't part of this field and keeps its bits.
    for (std::size_t at = 4; same && at + 1 < sizeof mask; at += 2)
        same = lc::LoadLE16(m + at) == kAllOnes16;
    if (!same) {
        m[3] = 0;
        std::memset(m + 4, 0, sizeof mask - 4);
    }
}

lc::ErrCode GetTypeSpecMask(StoryStorage* storage, std::int32_t start, std::int32_t length,
                            lc::TypeSpec* mask)
{
    return GetSpecMaskOf(storage, kSlotTypeSpecs, start, length, mask);
}

lc::ErrCode GetParaSpecMask(StoryStorage* storage, std::int32_t start, std::int32_t length,
                            lc::ParaSpec* mask)
{
    return GetSpecMaskOf(storage, kSlotParaSpecs, start, length, mask);
}

lc::ErrCode GetTabSpecMask(StoryStorage* storage, std::int32_t start, std::int32_t length,
                           lc::TabSpec* mask)
{
    return GetSpecMaskOf(storage, kSlotTabSpecs, start, length, mask);
}

// Gives the language byte shared by the range, or -1 when runs differ. The byte is widened as
// unsigned, so real values are 0 to 255 and can't be mistaken for -1.
lc::ErrCode CommonParaLanguage(StoryStorage* storage, std::int32_t start, std::int32_t length,
                               std::int16_t* language)
{
    return CommonParaField(
        storage, start, length,
        [](const Byte* run) { return static_cast<std::int16_t>(run[offsetof(lc::ParaSpec, language)]); },
        -1, language);
}

// Reads one byte of the flags and keeps only the marker setting; 0xFF is the answer for a range
// whose runs differ.
lc::ErrCode CommonParaBits30(StoryStorage* storage, std::int32_t start, std::int32_t length,
                             std::int16_t* bits)
{
    return CommonParaField(
        storage, start, length,
        [](const Byte* run) {
            return static_cast<std::int16_t>(run[offsetof(lc::ParaSpec, flags)] &
                                             lc::kParaFlagsMarkerSetting);
        },
        0xFF, bits);
}

// ---- range readers and writers ---------------------------------------------------------------

lc::ErrCode GetRangeTypeSpec(StoryStorage* storage, std::int32_t start, std::int32_t end,
                             lc::TypeSpec* spec, lc::TypeSpec* mask)
{
    // The callback is used only when start equals end, where the story editor's typing attributes
    // stand in for the runs.
    return GetRangeSpecOf(storage, kSlotTypeSpecs, start, end, spec, mask,
                          [](lc::TypeSpec* out) { return GetStoryEdTypeSpec(reinterpret_cast<Byte*>(out)); });
}

lc::ErrCode GetRangeParaSpec(StoryStorage* storage, std::int32_t start, std::int32_t end,
                             lc::ParaSpec* spec, lc::ParaSpec* mask)
{
    return GetRangeSpecOf(storage, kSlotParaSpecs, start, end, spec, mask,
                          [](lc::ParaSpec* out) { return GetStoryEdParaSpec(reinterpret_cast<Byte*>(out)); });
}

lc::ErrCode GetRangeTabSpec(StoryStorage* storage, std::int32_t start, std::int32_t end,
                            lc::TabSpec* spec, lc::TabSpec* mask)
{
    return GetRangeSpecOf(storage, kSlotTabSpecs, start, end, spec, mask,
                          [](lc::TabSpec* out) { return GetStoryEdTabSpec(reinterpret_cast<Byte*>(out)); });
}

lc::ErrCode SetRangeTypeSpec(StoryStorage* storage, std::int32_t start, std::int32_t end,
                             const lc::TypeSpec& spec, const lc::TypeSpec& mask)
{
    if (storage == nullptr || end < start || start < 0)
        return lc::Fail(lc::kErrRefused);
    // A caret in a story with text has no characters to change, so this succeeds without doing
    // anything. An empty story goes on, which lets its attributes be set before any text exists.
    if (start == end && StoryCharCount(storage) != 0)
        return lc::kNoErr;
    const HSTORELIST list = storage->lists[kSlotTypeSpecs];
    RunCache* cache = CacheOfSlot(storage, kSlotTypeSpecs);
    if (lc::ErrCode err = MaskRunsInRange(list, cache, start, end - start,
                                          reinterpret_cast<const Byte*>(&spec),
                                          reinterpret_cast<const Byte*>(&mask));
        err != lc::kNoErr)
        return err;
    // Runs split or changed by the write may now equal their neighbours; joining them here keeps
    // the list from growing with each format change.
    if (lc::ErrCode err = MergeListRunsAround(list, cache, start, end - start); err != lc::kNoErr)
        return err;
    return InvalStory(storage, start, end - start);
}

lc::ErrCode SetRangeParaSpec(StoryStorage* storage, std::int32_t start, std::int32_t end,
                             const lc::ParaSpec& spec, const lc::ParaSpec& mask,
                             std::int32_t* shortened)
{
    // Set before the first check, so the caller can read it even when the call is refused.
    if (shortened)
        *shortened = 0;
    if (storage == nullptr || end < start || start < 0)
        return lc::Fail(lc::kErrRefused);
    const EditServices* edit = nullptr;
    if (lc::ErrCode err = GetServices(&edit); err != lc::kNoErr)
        return err;
    std::int32_t length = end - start;
    std::int32_t removed = 0;
    if (lc::ErrCode err =
            DropMarkersForParaWrite(*edit, storage, start, &length, spec, mask, &removed);
        err != lc::kNoErr)
        return err;
    // Reported before the runs are written: the characters are already gone, and the caller learns
    // of it even if the write then fails.
    if (shortened)
        *shortened = removed;
    if (lc::ErrCode err = MaskRunsInRange(storage->lists[kSlotParaSpecs],
                                          CacheOfSlot(storage, kSlotParaSpecs), start, length,
                                          reinterpret_cast<const Byte*>(&spec),
                                          reinterpret_cast<const Byte*>(&mask));
        err != lc::kNoErr)
        return err;
    // Uses the length left after the markers were removed, not end - start.
    return edit->invalStoryRange(storage->context.store, storage->storyId, start, length);
}

// ---- selection readers -----------------------------------------------------------------------

lc::ErrCode GetLayoutTypeSpec(std::int16_t kind, lc::TypeSpec* spec, lc::TypeSpec* mask)
{
    if (spec == nullptr || mask == nullptr)
        return lc::Fail(lc::kErrRefused);
    LayoutTables t;
    if (lc::ErrCode err = GetLayoutTables(&t); err != lc::kNoErr)
        return err;
    TextSel sel;
    switch (kind) {
    case kSpecSourceTextSelection: {
        if (lc::ErrCode err = GetTextSel(*t.edit, &sel); err != lc::kNoErr)
            return err;
        *spec = ReadTyping(*t.edit).type;
        lc::SetUniformMask(*mask);
        // With this palette shown, the kerning comes from the run before the caret and not from
        // the typing attributes. The other fields remain those read above.
        if (t.palettes->isPaletteShown(2)) {
            StoryStorage* storage = nullptr;
            if (lc::ErrCode err = OpenSelStory(*t.edit, &storage); err != lc::kNoErr)
                return err;
            // This value stands when the caret is at position 0, where no character comes before
            // it.
            spec->kerning = 0;
            if (sel.start > 0) {
                lc::TypeSpec before{};
                const HSTORELIST list = storage->lists[kSlotTypeSpecs];
                std::int32_t index = 0, offset = 0;
                Byte* run = nullptr;
                if (lc::ErrCode err = FindRunBefore(list, CacheOfSlot(storage, kSlotTypeSpecs),
                                                    sel.start, &index, &offset, &run);
                    err != lc::kNoErr)
                    return err;
                if (run != nullptr)
                    std::memcpy(&before, run, std::min<std::size_t>(sizeof before,
                                                                    FSGetListElementSize(list)));
                if (lc::ErrCode err = FSReleaseElement(list); err != lc::kNoErr)
                    return err;
                spec->kerning = before.kerning;
            }
        }
        return lc::kNoErr;
    }
    case kSpecSourceTyping:
        *spec = ReadTyping(*t.edit).type;
        lc::SetUniformMask(*mask);
        return lc::kNoErr;
    case kSpecSourceTextRange: {
        if (lc::ErrCode err = GetTextSel(*t.edit, &sel); err != lc::kNoErr)
            return err;
        StoryStorage* storage = nullptr;
        if (lc::ErrCode err = OpenSelStory(*t.edit, &storage); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = ReadRunAt(storage->lists[kSlotTypeSpecs],
                                        CacheOfSlot(storage, kSlotTypeSpecs), sel.start, spec,
                                        sizeof *spec);
            err != lc::kNoErr)
            return err;
        // The values come from the run at the selection's start, the mask from the whole
        // selection. For length 0 the mask is made from the run before the start and calls every
        // attribute shared.
        return GetTypeSpecMask(storage, sel.start, sel.length, mask);
    }
    default:
        ReadDefaults(spec);
        lc::SetUniformMask(*mask);
        return lc::kNoErr;
    }
}

namespace {

// The layout half of the ParaSpec and TabSpec readers: kind 5 takes the range's mask.
template <typename Spec, typename MaskReader>
lc::ErrCode GetLayoutParaOrTab(std::int16_t kind, Spec* spec, Spec* mask, Spec Typing::*field,
                               MaskReader maskReader)
{
    if (spec == nullptr || mask == nullptr)
        return lc::Fail(lc::kErrRefused);
    LayoutTables t;
    if (lc::ErrCode err = GetLayoutTables(&t); err != lc::kNoErr)
        return err;
    TextSel sel;
    switch (kind) {
    case kSpecSourceTextSelection:
        // Only confirms that a text selection exists; the values are then the typing attributes,
        // as for the next kind.
        if (lc::ErrCode err = GetTextSel(*t.edit, &sel); err != lc::kNoErr)
            return err;
        [[fallthrough]];
    case kSpecSourceTyping:
        *spec = ReadTyping(*t.edit).*field;
        lc::SetUniformMask(*mask);
        return lc::kNoErr;
    case kSpecSourceTextRange: {
        if (lc::ErrCode err = GetTextSel(*t.edit, &sel); err != lc::kNoErr)
            return err;
        StoryStorage* storage = nullptr;
        if (lc::ErrCode err = OpenSelStory(*t.edit, &storage); err != lc::kNoErr)
            return err;
        *spec = ReadTyping(*t.edit).*field;
        // Only the mask looks at the runs here. The values are the typing attributes, unlike
        // GetLayoutTypeSpec, which reads the run at the selection's start.
        return maskReader(storage, sel.start, sel.length, mask);
    }
    default:
        ReadDefaults(spec);
        lc::SetUniformMask(*mask);
        return lc::kNoErr;
    }
}

}  // namespace

lc::ErrCode GetLayoutParaSpec(std::int16_t kind, lc::ParaSpec* spec, lc::ParaSpec* mask)
{
    return GetLayoutParaOrTab(kind, spec, mask, &Typing::para, &GetParaSpecMask);
}

lc::ErrCode GetLayoutTabSpec(std::int16_t kind, lc::TabSpec* spec, lc::TabSpec* mask)
{
    return GetLayoutParaOrTab(kind, spec, mask, &Typing::tab, &GetTabSpecMask);
}

lc::ErrCode GetSelTypeSpec(std::int16_t kind, lc::TypeSpec* spec, lc::TypeSpec* mask)
{
    // While the story editor is active its own selection decides, and kind isn't consulted.
    if (StoryEditorInFront())
        return ReadStoryEditorSpec(&GetRangeTypeSpec, spec, mask);
    return GetLayoutTypeSpec(kind, spec, mask);
}

lc::ErrCode GetSelParaSpec(std::int16_t kind, lc::ParaSpec* spec, lc::ParaSpec* mask)
{
    if (StoryEditorInFront())
        return ReadStoryEditorSpec(&GetRangeParaSpec, spec, mask);
    return GetLayoutParaSpec(kind, spec, mask);
}

lc::ErrCode GetSelTabSpec(std::int16_t kind, lc::TabSpec* spec, lc::TabSpec* mask)
{
    if (StoryEditorInFront())
        return ReadStoryEditorSpec(&GetRangeTabSpec, spec, mask);
    return GetLayoutTabSpec(kind, spec, mask);
}

// ---- selection writers -----------------------------------------------------------------------

lc::ErrCode SetLayoutTypeSpec(std::int16_t kind, const lc::TypeSpec& spec,
                              const lc::TypeSpec& mask, std::int16_t compose)
{
    LayoutTables t;
    if (lc::ErrCode err = GetLayoutTables(&t); err != lc::kNoErr)
        return err;
    const Byte* bytes = reinterpret_cast<const Byte*>(&spec);
    TextSel sel;
    switch (kind) {
    case kSpecSourceTextSelection:
        if (lc::ErrCode err = GetTextSel(*t.edit, &sel); err != lc::kNoErr)
            return err;
        t.edit->setTypingSpecs(bytes, nullptr, nullptr);
        t.edit->refreshTypingSpecs();
        if (lc::ErrCode err = t.edit->locateTextSelection(); err != lc::kNoErr)
            return err;
        t.edit->startCaret();
        return lc::kNoErr;
    case kSpecSourceTyping:
        t.edit->setTypingSpecs(bytes, nullptr, nullptr);
        t.edit->refreshTypingSpecs();
        t.edit->prepareCaretGeometry();
        t.edit->startCaret();
        return lc::kNoErr;
    case kSpecSourceTextRange:
        if (lc::ErrCode err = GetTextSel(*t.edit, &sel); err != lc::kNoErr)
            return err;
        // With a caret there are no runs to write, so only the typing attributes below are set.
        // The wait cursor lasts as long as this block.
        if (sel.length != 0) {
            ScopedWaitCursor wait(*t.shell);
            StoryStorage* storage = nullptr;
            if (lc::ErrCode err = OpenSelStory(*t.edit, &storage); err != lc::kNoErr)
                return err;
            const HSTORELIST list = storage->lists[kSlotTypeSpecs];
            RunCache* cache = CacheOfSlot(storage, kSlotTypeSpecs);
            if (lc::ErrCode err = MaskRunsInRange(list, cache, sel.start, sel.length, bytes,
                                                  reinterpret_cast<const Byte*>(&mask));
                err != lc::kNoErr)
                return err;
            if (lc::ErrCode err = MergeListRunsAround(list, cache, sel.start, sel.length);
                err != lc::kNoErr)
                return err;
            // Comes last, so that composition works on runs that are already changed and joined.
            if (lc::ErrCode err = t.edit->recomposeSpecRange(sel.start, sel.length, compose);
                err != lc::kNoErr)
                return err;
        }
        // Any error above returns earlier, so the typing attributes change only after the range
        // was written. They are given the whole spec, where the runs took its masked bits.
        t.edit->setTypingSpecs(bytes, nullptr, nullptr);
        t.edit->refreshTypingSpecs();
        return lc::kNoErr;
    default:
        return WriteDefaults(kind, spec);
    }
}

namespace {

// The layout's text selection widened to whole paragraphs, and its story opened.
lc::ErrCode SelectedParagraphs(const EditServices& edit, TextSel* sel, StoryStorage** storage)
{
    if (lc::ErrCode err = GetTextSel(edit, sel); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = OpenSelStory(edit, storage); err != lc::kNoErr)
        return err;
    // Start and length are widened in place, so callers must use the new values and not the
    // selection as the user made it.
    return edit.expandToParagraphs(*storage, &sel->start, &sel->length);
}

}  // namespace

lc::ErrCode SetLayoutParaSpec(std::int16_t kind, const lc::ParaSpec& spec,
                              const lc::ParaSpec& mask, std::int16_t compose)
{
    LayoutTables t;
    if (lc::ErrCode err = GetLayoutTables(&t); err != lc::kNoErr)
        return err;
    const Byte* bytes = reinterpret_cast<const Byte*>(&spec);
    switch (kind) {
    case kSpecSourceTextSelection:
    case kSpecSourceTextRange: {
        TextSel sel;
        StoryStorage* storage = nullptr;
        if (lc::ErrCode err = SelectedParagraphs(*t.edit, &sel, &storage); err != lc::kNoErr)
            return err;
        std::int32_t removed = 0;
        // Has to precede the length test: removing markers can bring the length down to 0, and the
        // write then continues as one for a caret.
        if (lc::ErrCode err = DropMarkersForParaWrite(*t.edit, storage, sel.start, &sel.length,
                                                      spec, mask, &removed);
            err != lc::kNoErr)
            return err;
        // Nothing is left to write in the runs, so the spec goes to the typing attributes and the
        // caret is set up again.
        if (sel.length == 0) {
            t.edit->setTypingSpecs(nullptr, bytes, nullptr);
            if (lc::ErrCode err = t.edit->locateTextSelection(); err != lc::kNoErr)
                return err;
            t.edit->startCaret();
            return lc::kNoErr;
        }
        ScopedWaitCursor wait(*t.shell);
        if (lc::ErrCode err = MaskRunsInRange(storage->lists[kSlotParaSpecs],
                                              CacheOfSlot(storage, kSlotParaSpecs), sel.start,
                                              sel.length, bytes,
                                              reinterpret_cast<const Byte*>(&mask));
            err != lc::kNoErr)
            return err;
        t.edit->setTypingSpecs(nullptr, bytes, nullptr);
        return t.edit->recomposeSpecRange(sel.start, sel.length, compose);
    }
    case kSpecSourceTyping:
        t.edit->setTypingSpecs(nullptr, bytes, nullptr);
        t.edit->prepareCaretGeometry();
        t.edit->startCaret();
        return lc::kNoErr;
    default:
        return WriteDefaults(kind, spec);
    }
}

lc::ErrCode SetLayoutTabSpec(std::int16_t kind, const lc::TabSpec& spec)
{
    LayoutTables t;
    if (lc::ErrCode err = GetLayoutTables(&t); err != lc::kNoErr)
        return err;
    const Byte* bytes = reinterpret_cast<const Byte*>(&spec);
    switch (kind) {
    case kSpecSourceTextSelection:
    case kSpecSourceTextRange: {
        TextSel sel;
        StoryStorage* storage = nullptr;
        if (lc::ErrCode err = SelectedParagraphs(*t.edit, &sel, &storage); err != lc::kNoErr)
            return err;
        // Done before the runs are touched, so the typing attributes hold the new tabs even if
        // writing the range fails below.
        t.edit->setTypingSpecs(nullptr, nullptr, bytes);
        if (sel.length == 0)
            return lc::kNoErr;
        // A tab write has no mask from its caller and replaces every setting. The run length is
        // left out of the mask, as in the masks GetRunsVaryMask makes.
        lc::TabSpec mask{};
        lc::SetUniformMask(mask);
        mask.runLength = 0;
        ScopedWaitCursor wait(*t.shell);
        if (lc::ErrCode err = MaskRunsInRange(storage->lists[kSlotTabSpecs],
                                              CacheOfSlot(storage, kSlotTabSpecs), sel.start,
                                              sel.length, bytes,
                                              reinterpret_cast<const Byte*>(&mask));
            err != lc::kNoErr)
            return err;
        return t.edit->recomposeSpecRange(sel.start, sel.length, 1);
    }
    case kSpecSourceTyping:
        t.edit->setTypingSpecs(nullptr, nullptr, bytes);
        return lc::kNoErr;
    default:
        return WriteDefaults(kind, spec);
    }
}

lc::ErrCode SetSelTypeSpec(std::int16_t kind, const lc::TypeSpec& spec, const lc::TypeSpec& mask,
                           std::int16_t compose)
{
    if (!StoryEditorInFront())
        return SetLayoutTypeSpec(kind, spec, mask, compose);
    std::int32_t start = 0, end = 0;
    if (lc::ErrCode err = GetStoryEdSelection(&start, &end); err != lc::kNoErr)
        return err;
    // In a story with text a caret's format goes to the typing spec. An empty story continues to
    // SetRangeTypeSpec, which writes an empty range only in that case.
    if (start == end && !IsCurrentStoryEmpty())
        return SetStoryEdTypingSpec(reinterpret_cast<const Byte*>(&spec),
                                    reinterpret_cast<const Byte*>(&mask));
    StoryStorage* storage = GetCurrentStoryStorage();
    if (storage == nullptr)
        return lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err = SetRangeTypeSpec(storage, start, end, spec, mask); err != lc::kNoErr)
        return err;
    // Dropped only once the runs carry the new attributes; if the write fails, an earlier typing
    // spec is left in place.
    DropStoryEdTypingSpec();
    return compose != 0
               ? NotifyStoryRangeFormat(storage->context.store, storage->storyId, start, end)
               : lc::kNoErr;
}

lc::ErrCode SetSelParaSpec(std::int16_t kind, const lc::ParaSpec& spec, const lc::ParaSpec& mask,
                           std::int16_t compose)
{
    if (!StoryEditorInFront())
        return SetLayoutParaSpec(kind, spec, mask, compose);
    const EditServices* edit = nullptr;
    if (lc::ErrCode err = GetServices(&edit); err != lc::kNoErr)
        return err;
    std::int32_t start = 0, end = 0;
    if (lc::ErrCode err = GetStoryEdSelection(&start, &end); err != lc::kNoErr)
        return err;
    StoryStorage* storage = GetCurrentStoryStorage();
    if (storage == nullptr)
        return lc::Fail(lc::kErrRefused);
    std::int32_t length = end - start;
    // From here on start and length describe whole paragraphs; end still belongs to the original
    // selection and isn't used again.
    if (lc::ErrCode err = edit->expandToParagraphs(storage, &start, &length); err != lc::kNoErr)
        return err;
    std::int32_t shortened = 0;
    // If widening still gives length 0 there are no runs to write, and the spec goes to the end
    // format instead, whole and without the mask.
    if (length != 0) {
        if (lc::ErrCode err = SetRangeParaSpec(storage, start, start + length, spec, mask,
                                               &shortened);
            err != lc::kNoErr)
            return err;
    } else if (lc::ErrCode err =
                   SetCurrentEndFormat(nullptr, reinterpret_cast<const Byte*>(&spec), nullptr);
               err != lc::kNoErr) {
        return err;
    }
    // Removed markers changed the text and not just its format, so the open stories are refreshed
    // even when compose is 0, and the range notification is skipped.
    if (shortened != 0)
        return RefreshOpenStories(0, -1);
    return compose != 0 ? NotifyStoryRangeFormat(storage->context.store, storage->storyId, start,
                                                 start + length - shortened)
                        : lc::kNoErr;
}

// ---- character features and kerning ----------------------------------------------------------

namespace {

// Byte offsets of the four words that the readers below fill. The last one occupies bytes 16 and
// 17, so a record needs at least 18 bytes.
constexpr std::size_t kFeatureWordsAt[4] = {10, 12, 14, 16};

// An empty record isn't all zero: the words at 14 and 16 hold 100. GetSelCharFeatures relies on
// this to tell a cleared record from one that was never set.
void EmptyFeatures(Byte* record)
{
    std::memset(record, 0, kCharFeatureSize);
    lc::StoreLE16(record + 14, 100);
    lc::StoreLE16(record + 16, 100);
}

}  // namespace

lc::ErrCode GetSelCharFeatures(std::int16_t kind, std::uint8_t* record, std::uint8_t* mask)
{
    if (record == nullptr || mask == nullptr)
        return lc::Fail(lc::kErrRefused);
    LayoutTables t;
    if (lc::ErrCode err = GetLayoutTables(&t); err != lc::kNoErr)
        return err;
    // Both outputs are filled before the switch, so kinds that read no run still return a complete
    // record. The mask is all ones for every kind.
    EmptyFeatures(record);
    std::memset(mask, 0xFF, kCharFeatureSize);
    TextSel sel;
    switch (kind) {
    case kSpecSourceTextSelection:
        if (lc::ErrCode err = GetTextSel(*t.edit, &sel); err != lc::kNoErr)
            return err;
        if (t.palettes->isPaletteShown(2)) {
            StoryStorage* storage = nullptr;
            if (lc::ErrCode err = OpenSelStory(*t.edit, &storage); err != lc::kNoErr)
                return err;
        }
        return lc::kNoErr;
    case kSpecSourceTextRange: {
        if (lc::ErrCode err = GetTextSel(*t.edit, &sel); err != lc::kNoErr)
            return err;
        StoryStorage* storage = nullptr;
        if (lc::ErrCode err = OpenSelStory(*t.edit, &storage); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = ReadRunAt(storage->lists[kSlotCharFeatures],
                                        CacheOfSlot(storage, kSlotCharFeatures), sel.start,
                                        record, kCharFeatureSize);
            err != lc::kNoErr)
            return err;
        // A run counts as unset when bytes 6 and 8 and all four words are 0; it then reads as 3,
        // 3, 100, 100. A record written by EmptyFeatures has 0, 0, 100, 100, so it isn't unset and
        // is returned unchanged.
        bool unset = record[6] == 0 && record[8] == 0;
        for (std::size_t at : kFeatureWordsAt)
            unset = unset && lc::LoadLE16(record + at) == 0;
        if (unset) {
            const std::uint16_t words[4] = {3, 3, 100, 100};
            for (int i = 0; i < 4; ++i)
                lc::StoreLE16(record + kFeatureWordsAt[i], words[i]);
        }
        return lc::kNoErr;
    }
    default: {
        // The same starting values as in EmptyFeatures, handed to the tools service before its
        // words go into the record.
        std::uint16_t words[4] = {0, 0, 100, 100};
        t.tools->getSelectionFeatureWords(t.tools->toolState(), words);
        for (int i = 0; i < 4; ++i)
            lc::StoreLE16(record + kFeatureWordsAt[i], words[i]);
        return lc::kNoErr;
    }
    }
}

lc::ErrCode SetSelCharFeatures(std::int16_t kind, const std::uint8_t* record,
                               const std::uint8_t* mask, std::int16_t compose, std::int16_t clear)
{
    if (record == nullptr || mask == nullptr)
        return lc::Fail(lc::kErrRefused);
    LayoutTables t;
    if (lc::ErrCode err = GetLayoutTables(&t); err != lc::kNoErr)
        return err;
    switch (kind) {
    case kSpecSourceTextSelection:
    case kSpecSourceTextRange: {
        TextSel sel;
        if (lc::ErrCode err = GetTextSel(*t.edit, &sel); err != lc::kNoErr)
            return err;
        // A caret has no runs to change, and the typing attributes consist of type, paragraph and
        // tab records only, so nothing is stored for it.
        if (sel.length == 0) {
            if (lc::ErrCode err = t.edit->locateTextSelection(); err != lc::kNoErr)
                return err;
            t.edit->startCaret();
            return lc::kNoErr;
        }
        ScopedWaitCursor wait(*t.shell);
        StoryStorage* storage = nullptr;
        if (lc::ErrCode err = OpenSelStory(*t.edit, &storage); err != lc::kNoErr)
            return err;
        Byte source[kCharFeatureSize];
        std::memcpy(source, record, kCharFeatureSize);
        // Clearing replaces the values but not the mask: only the masked bits of the runs go back
        // to the empty record.
        if (clear != 0)
            EmptyFeatures(source);
        const HSTORELIST list = storage->lists[kSlotCharFeatures];
        RunCache* cache = CacheOfSlot(storage, kSlotCharFeatures);
        // MergeMaskedWords reads source and mask for a full list element, so a larger element
        // would make it run past this local buffer.
        if (FSGetListElementSize(list) != kCharFeatureSize)
            return lc::Fail(kErrStoreDamaged);
        if (lc::ErrCode err = MaskRunsInRange(list, cache, sel.start, sel.length, source, mask);
            err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = MergeListRunsAround(list, cache, sel.start, sel.length);
            err != lc::kNoErr)
            return err;
        return t.edit->recomposeSpecRange(sel.start, sel.length, compose);
    }
    case kSpecSourceTyping:
        t.edit->prepareCaretGeometry();
        t.edit->startCaret();
        return lc::kNoErr;
    default:
        return lc::kNoErr;
    }
}

lc::ErrCode SetSelKerning(std::int16_t commandId, std::int16_t setFlag, std::int16_t kerning)
{
    if (!StoryEditorInFront())
        return KernLayoutSelection(static_cast<std::uint16_t>(commandId), setFlag, kerning,
                                   false);
    std::int32_t start = 0, end = 0;
    if (lc::ErrCode err = GetStoryEdSelection(&start, &end); err != lc::kNoErr)
        return err;
    StoryStorage* storage = GetCurrentStoryStorage();
    if (storage == nullptr)
        return lc::Fail(lc::kErrRefused);
    if (start != end) {
        lc::TypeSpec spec{}, mask{};
        if (lc::ErrCode err = GetRangeTypeSpec(storage, start, end, &spec, &mask);
            err != lc::kNoErr)
            return err;
        spec.kerning = kerning;
        // Only the kerning field is left selected; -1 sets all its bits. The other values read
        // into spec therefore never reach the runs, and mixed fonts or sizes in the range stay
        // mixed.
        std::memset(&mask, 0, sizeof mask);
        mask.kerning = -1;
        return SetSelTypeSpec(kSpecSourceTextRange, spec, mask, 1);
    }
    // A caret kerns the one character before it: at position 5 that is the character at 4. At
    // position 0 there is none, and the call succeeds without a change.
    if (start > 0)
        return KernRange(storage, start - 1, 1, static_cast<std::uint16_t>(commandId), setFlag,
                         kerning);
    return lc::kNoErr;
}
