/*
 * Rewrites a story's character, paragraph and tab runs when its style changes, and spreads
 * paragraph formats after text has been inserted. RestyleRange cuts a range into pieces of one
 * style key: a piece whose old style can be read goes through RestyleRuns, which replaces what
 * still matches that style, and the others go through ApplyStyleBody, which lays the new style
 * over them. The changes to single runs are made by callbacks on raw run bytes, driven by
 * ForEachRunInRange. The paragraph format functions build on SpreadSpec, which enters the style
 * path through SetParaStyleOverRange before it writes the paragraph record. Run pointers hold only
 * while their element is locked, so values are copied out before a list is changed.
 */
#include "text/Restyle.h"

#include "text/AttrRuns.h"
#include "text/Paragraphs.h"
#include "text/RunLists.h"
#include "text/Story.h"

#include "platform/base/ByteOrder.h"
#include "store/StoreLists.h"
#include "store/StyleRecord.h"

#include <algorithm>
#include <cstring>

namespace {

using Byte = std::uint8_t;

// Runs arrive as raw bytes of the list's element size, so the callbacks reach fields by offset
// rather than through a TypeSpec pointer.
constexpr std::size_t kStyleBitsAt = offsetof(lc::TypeSpec, styleBits);
constexpr std::size_t kSizeAt = offsetof(lc::TypeSpec, size);
constexpr std::size_t kLeadingAt = offsetof(lc::TypeSpec, leading);
// The two two-bit settings of the style bit word; every other bit is a flag of its own.
constexpr std::uint16_t kScriptPair = lc::kStyleSuperscript | lc::kStyleSubscript;
constexpr std::uint16_t kCapsPair = lc::kStyleAllCaps | lc::kStyleSmallCaps;
constexpr std::uint16_t kPairBits = kScriptPair | kCapsPair;

// A lock can fail with no error recorded in the list. Passing that status on would report success,
// so it becomes kErrStoreDamaged.
lc::ErrCode StatusOf(HSTORELIST list)
{
    const lc::ErrCode status = FSIterStatus(list);
    return lc::Fail(status != lc::kNoErr ? status : kErrStoreDamaged);
}

// The mask of the words in which `run` equals `old`: NOT (old XOR run), into a record of
// `Spec` (zeros past `size`) for normalising.
template <typename Spec>
Spec SameAsOldMask(const Byte* run, std::size_t size, const Byte* old)
{
    // The zeroed record matters: words that are not compared, the leading length word and whatever
    // lies past the run's size, keep a mask of 0.
    Spec mask{};
    auto* m = reinterpret_cast<Byte*>(&mask);
    const std::size_t n = std::min(size, sizeof(Spec));
    // Starts at byte 2 because the first word is the run's length. As an example, old 0x000C and
    // run 0x000A differ in 0x0006, which gives the mask 0xFFF9; equal words give 0xFFFF. The bound
    // at + 1 < n keeps an odd last byte from being read as half a word.
    for (std::size_t at = 2; at + 1 < n; at += 2)
        lc::StoreLE16(m + at, static_cast<std::uint16_t>(
                                  ~(lc::LoadLE16(old + at) ^ lc::LoadLE16(run + at))));
    return mask;
}

// Needs a record of at least kParaStyleKeyAt + 4 bytes; it makes no check itself.
std::int32_t StyleKeyOf(const Byte* paraRun)
{
    return static_cast<std::int32_t>(lc::LoadLE32(paraRun + kParaStyleKeyAt));
}

// The run of `list` at `position` copied into `out` (the list's element size, at most
// `capacity`).
lc::ErrCode CopyRunAt(HSTORELIST list, RunCache* cache, std::int32_t position, Byte* out,
                      std::size_t capacity)
{
    std::int32_t index = 0, offset = 0;
    Byte* run = nullptr;
    if (lc::ErrCode err = FindRunAt(list, cache, position, &index, &offset, &run);
        err != lc::kNoErr)
        return err;
    // The smaller of the two sizes is copied, so a short element leaves the tail of `out` as the
    // caller set it; the callers in ApplyStyleTypeSpec pass zeroed records. The copy has to come
    // before the release, after which the pointer no longer holds.
    std::memcpy(out, run, std::min<std::size_t>(FSGetListElementSize(list), capacity));
    return FSReleaseElement(list);
}

// *same 1 when the run of `list` holding `position` (before: the character before it) has
// the body of `spec`; *runStart the run's first position.
lc::ErrCode RunHasBody(HSTORELIST list, RunCache* cache, std::int32_t position, bool before,
                       const Byte* spec, bool* same, std::int32_t* runStart,
                       std::int32_t* key)
{
    std::int32_t index = 0, offset = 0;
    Byte* run = nullptr;
    // Looking at the character before `position` lets a caller test the end of a range, which is
    // exclusive, without meeting the run that starts there.
    const lc::ErrCode err = before ? FindRunBefore(list, cache, position, &index, &offset, &run)
                                   : FindRunAt(list, cache, position, &index, &offset, &run);
    if (err != lc::kNoErr)
        return err;
    const std::size_t size = FSGetListElementSize(list);
    *same = SameSpecBody(run, spec, size) != 0;
    *runStart = position - offset;
    // The key is read only when asked for and when the element is long enough to hold one;
    // otherwise *key keeps its value.
    if (key && size >= kParaStyleKeyAt + 4)
        *key = StyleKeyOf(run);
    return FSReleaseElement(list);
}

// Gives [p, next paragraph start) of one list the record `spec`, walking the end back over runs
// that carry it already: *end the end of the change (p when nothing changed). For the paragraph
// list the style of the range is set first when the record names another one.
lc::ErrCode SpreadSpec(StoryStorage* storage, int slot, std::int32_t p, const Byte* spec,
                       std::int32_t* end)
{
    *end = p;
    HSTORELIST list = storage->lists[slot];
    RunCache* cache = CacheOfSlot(storage, slot);
    const bool isPara = slot == kSlotParaSpecs;
    bool same = false;
    std::int32_t runStart = 0;
    std::int32_t lastKey = lc::kStyleKeyNone;
    // The run at p decides: if it already has the wanted body, the paragraph is taken as done and
    // *end stays at p.
    if (lc::ErrCode err = RunHasBody(list, cache, p, false, spec, &same, &runStart,
                                     isPara ? &lastKey : nullptr);
        err != lc::kNoErr)
        return err;
    if (same)
        return lc::kNoErr;
    std::int32_t e = 0;
    if (lc::ErrCode err = FindParaBoundary(storage, p, 1, &e); err != lc::kNoErr)
        return err;
    // For a paragraph [100, 150) whose run [130, 150) already has the body, e moves from 150 to
    // 130. The next run back differs, the loop stops, and only [100, 130) is written and reported.
    while (p < e) {
        if (lc::ErrCode err = RunHasBody(list, cache, e, true, spec, &same, &runStart,
                                         isPara ? &lastKey : nullptr);
            err != lc::kNoErr)
            return err;
        if (!same)
            break;
        e = runStart;
    }
    if (p >= e)
        return lc::kNoErr;
    if (isPara) {
        // The style has to be changed before the record is written. RestyleRange finds the old
        // style through the key still in the paragraph runs; with the new key already there, the
        // character runs would be compared with the new style instead of the old one.
        const std::int32_t key = StyleKeyOf(spec);
        // A key naming no style still goes with the record below.
        if (key != lastKey)
            if (lc::ErrCode err = SetParaStyleOverRange(storage, p, e - p, key);
                err != lc::kNoErr && err != kErrStoreNoId)
                return err;
    }
    // Written after any restyling, so the paragraph runs end up with exactly the given record and
    // not with a merge of old and new values.
    if (lc::ErrCode err = SetRunsInRange(list, cache, p, e - p, spec); err != lc::kNoErr)
        return err;
    *end = e;
    return lc::kNoErr;
}

// The style record of `key` read into `record` (kStyleRecordSize bytes).
lc::ErrCode ReadStyleRecord(HSTORELIST styles, std::int32_t key, Byte* record)
{
    const std::int32_t index = FSIndexOfId(styles, key);
    // A missing key without a recorded list error becomes kErrStoreNoId. Callers rely on that code
    // to tell a key naming no style, which they tolerate, from a failed read, which ends their
    // work.
    if (index < 0) {
        const lc::ErrCode status = FSIterStatus(styles);
        return lc::Fail(status != lc::kNoErr ? status : kErrStoreNoId);
    }
    return FSReadBytes(styles, index, 1, record);
}

}  // namespace

// ---- Run callbacks ---------------------------------------------------------------------------

void SetRunStyleKey(std::uint8_t* run, std::size_t size, const void* key, const void*,
                    const void*)
{
    // Elements too short to hold a key are left alone. The unnamed parameters are there to fit the
    // callback form ForEachRunInRange takes.
    if (size >= kParaStyleKeyAt + 4)
        lc::StoreLE32(run + kParaStyleKeyAt,
                      static_cast<std::uint32_t>(*static_cast<const std::int32_t*>(key)));
}

// Moves one character run from the old style to the new one. Words that still equal the old style
// take the new value and words set by hand stay, while the style bits are then merged flag by
// flag. The run's old size and bits must be read before MergeMaskedWords overwrites them.
void RestyleTypeRun(std::uint8_t* run, std::size_t size, const void* oldSpec,
                    const void* newSpec, const void*)
{
    const auto* oldRec = static_cast<const Byte*>(oldSpec);
    const auto* newRec = static_cast<const Byte*>(newSpec);
    // The run must reach through the whole two-byte style bit word, which is written at the end; a
    // shorter one is left unchanged.
    if (size <= kStyleBitsAt + 1)
        return;
    lc::TypeSpec mask = SameAsOldMask<lc::TypeSpec>(run, size, oldRec);
    NormalizeTypeSpecMask(mask);
    // Automatic leading with a size set by hand stays automatic.
    const std::uint16_t runSize = lc::LoadLE16(run + kSizeAt);
    // Say the old style has size 100, the new one 120 and the run 110 with automatic leading: the
    // size was set by hand, so the leading mask is cleared and the leading stays automatic. With a
    // run size of 100 the mask alone decides.
    if (lc::LoadLE16(run + kLeadingAt) == lc::kLeadingAuto &&
        runSize != lc::LoadLE16(oldRec + kSizeAt) && runSize != lc::LoadLE16(newRec + kSizeAt))
        mask.leading = 0;
    const std::uint16_t runBits = lc::LoadLE16(run + kStyleBitsAt);
    const std::uint16_t oldBits = lc::LoadLE16(oldRec + kStyleBitsAt);
    const std::uint16_t newBits = lc::LoadLE16(newRec + kStyleBitsAt);
    MergeMaskedWords(run, size, newRec, &mask, nullptr);
    // A flag toggled against the old style stays toggled against the new one; the two-bit
    // settings follow the masked merge.
    const std::uint16_t merged = lc::LoadLE16(run + kStyleBitsAt);
    // With plain flags 1, 2 and 4, run 3, old style 1 and new style 4 give 3 ^ 1 ^ 4 = 6: the
    // locally added 2 stays, 1 goes with the old style and 4 comes with the new. The pairs are
    // kept out because a bitwise toggle could set both halves, such as superscript and subscript
    // together.
    lc::StoreLE16(run + kStyleBitsAt,
                  static_cast<std::uint16_t>((merged & kPairBits) |
                                             ((runBits ^ oldBits ^ newBits) & ~kPairBits)));
}

void RestyleParaRun(std::uint8_t* run, std::size_t size, const void* oldSpec,
                    const void* newSpec, const void*)
{
    const auto* newRec = static_cast<const Byte*>(newSpec);
    lc::ParaSpec mask = SameAsOldMask<lc::ParaSpec>(run, size, static_cast<const Byte*>(oldSpec));
    NormalizeParaSpecMask(mask);
    MergeMaskedWords(run, size, newRec, &mask, nullptr);
    // Written whatever the mask says, so the run names the new style even if the merge left the
    // key words alone.
    const std::int32_t key = StyleKeyOf(newRec);
    SetRunStyleKey(run, size, &key, nullptr, nullptr);
}

void RestyleTabRun(std::uint8_t* run, std::size_t size, const void* oldSpec, const void* newSpec,
                   const void*)
{
    // A tab run needs no step after the merge, since it carries neither a style key nor style
    // bits.
    lc::TabSpec mask = SameAsOldMask<lc::TabSpec>(run, size, static_cast<const Byte*>(oldSpec));
    NormalizeTabSpecMask(mask);
    MergeMaskedWords(run, size, newSpec, &mask, nullptr);
}

// Lays a complete character record over a run but keeps local emphasis and the frozen flag.
// `styleBits` points at the bits the paragraph is measured against, and `varyBits` at a mask whose
// set bits are the same throughout the paragraph.
void ApplyTypeRun(std::uint8_t* run, std::size_t size, const void* newSpec,
                  const void* styleBits, const void* varyBits)
{
    if (size <= kStyleBitsAt + 1)
        return;
    // Both values are read now because CopyRunAttrs replaces the run's attributes.
    const std::uint16_t oldBits = lc::LoadLE16(run + kStyleBitsAt);
    const bool frozen = (run[kTypeRunFlagsAt] & kTypeRunFrozen) != 0;
    CopyRunAttrs(run, size, newSpec, nullptr, nullptr);
    // The flag is only ever put back, not cleared, when the run did not have it.
    if (frozen)
        run[kTypeRunFlagsAt] |= kTypeRunFrozen;
    const std::uint16_t s = *static_cast<const std::uint16_t*>(styleBits);
    // Inverted here, so that set bits now mark the settings that vary within the paragraph. A
    // setting that is uniform there is not taken for emphasis and gives way to the new record.
    const std::uint16_t vary = static_cast<std::uint16_t>(
        ~*static_cast<const std::uint16_t*>(varyBits));
    // The run's departures from the base bits. If the base lacks a flag that one word has, and the
    // new record sets that flag everywhere, the toggle below clears it for that word, which so
    // still stands out.
    const std::uint16_t differs = oldBits ^ s;
    std::uint16_t bits = lc::LoadLE16(run + kStyleBitsAt);
    // A local emphasis: a flag that differs from the style and varies over the paragraph.
    bits ^= static_cast<std::uint16_t>(differs & vary & ~kPairBits);
    // A pair holds one setting in two bits, so both are copied from the run together instead of
    // being toggled one at a time.
    for (const std::uint16_t pair : {kScriptPair, kCapsPair})
        if ((differs & pair) != 0 && (vary & pair) != 0)
            bits = static_cast<std::uint16_t>((bits & ~pair) | (oldBits & pair));
    lc::StoreLE16(run + kStyleBitsAt, bits);
}

// ---- Paragraph formats -----------------------------------------------------------------------

lc::ErrCode SetParagraphSpecs(StoryStorage* storage, std::int32_t position,
                              const lc::ParaSpec& para, const lc::TabSpec& tab,
                              std::int32_t* end)
{
    // Gives the paragraph text from `position` on both records and reports in *end the farther end
    // of the two changes. After a failure *end is `position`, though runs changed before the error
    // stay changed.
    if (!storage || !end || position < 0)
        return lc::Fail(lc::kErrRefused);
    *end = position;
    std::int32_t paraEnd = position, tabEnd = position;
    // The paragraph list goes first: a change of style there also restyles the tab runs, and the
    // tab record written afterwards then has the last word.
    if (lc::ErrCode err = SpreadSpec(storage, kSlotParaSpecs, position,
                                     reinterpret_cast<const Byte*>(&para), &paraEnd);
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = SpreadSpec(storage, kSlotTabSpecs, position,
                                     reinterpret_cast<const Byte*>(&tab), &tabEnd);
        err != lc::kNoErr)
        return err;
    *end = std::max(paraEnd, tabEnd);
    return lc::kNoErr;
}

lc::ErrCode ExtendParaFormatRange(StoryStorage* storage, std::int32_t* end, std::int16_t* flag,
                                  lc::ParaSpec* para, lc::TabSpec* tab, std::int32_t position,
                                  bool copy)
{
    if (!storage || !end || !flag || (copy && (!para || !tab)))
        return lc::Fail(lc::kErrRefused);
    // A position outside the text, such as the end of the story, is no error: nothing changes and
    // the outputs keep their values.
    if (position < 0 || static_cast<std::uint32_t>(position) >= StoryCharCount(storage))
        return lc::kNoErr;
    lc::ParaSpec foundPara{};
    lc::TabSpec foundTab{};
    // The formats found at `position` are copied out and then spread over the rest of its
    // paragraph, so the first character decides for those after it.
    lc::ErrCode err = GetParaSpecsAt(storage, position, &foundPara, &foundTab);
    std::int32_t reached = position;
    if (err == lc::kNoErr)
        err = SetParagraphSpecs(storage, position, foundPara, foundTab, &reached);
    if (err == lc::kNoErr) {
        // *end only ever grows, which lets a caller pass the same variable through several calls;
        // *flag is cleared just when it does grow.
        if (reached > *end) {
            *end = reached;
            *flag = 0;
        }
        if (copy) {
            *para = foundPara;
            *tab = foundTab;
        }
    }
    // Reached after success and failure alike, so the locks taken above do not outlive the call.
    ReleaseStoryLocks(storage);
    return err;
}

lc::ErrCode SetParaSpecsOverRange(StoryStorage* storage, std::int32_t start,
                                  std::int32_t insertedEnd, std::int32_t* end,
                                  std::int16_t* flag, lc::ParaSpec* para, lc::TabSpec* tab)
{
    if (!storage || !end || !flag || start < 0 || insertedEnd < start)
        return lc::Fail(lc::kErrRefused);
    // The two outputs are used together or not at all. The scratch records stand in otherwise,
    // because ExtendParaFormatRange is called with copy set and refuses null records.
    const bool copy = para && tab;
    lc::ParaSpec scratchPara{};
    lc::TabSpec scratchTab{};
    lc::ParaSpec* outPara = copy ? para : &scratchPara;
    lc::TabSpec* outTab = copy ? tab : &scratchTab;
    std::int16_t startsParagraph = 0;
    if (lc::ErrCode err = IsParagraphStart(storage, start, &startsParagraph); err != lc::kNoErr)
        return err;
    std::int32_t paraEnd = 0;
    if (lc::ErrCode err = FindParaBoundary(storage, start, 1, &paraEnd); err != lc::kNoErr)
        return err;
    // With start 10 and insertedEnd 20, this holds when the paragraph reaches past 21, so that
    // position 21 still belongs to it. The formats found there are then spread from 10 on.
    if (startsParagraph && paraEnd > insertedEnd + 1) {
        // The inserted text took the formats of the paragraph it went into.
        lc::ErrCode err = GetParaSpecsAt(storage, insertedEnd + 1, outPara, outTab);
        std::int32_t reached = start;
        if (err == lc::kNoErr)
            err = SetParagraphSpecs(storage, start, *outPara, *outTab, &reached);
        if (err == lc::kNoErr && reached > *end) {
            *end = reached;
            *flag = 0;
        }
        ReleaseStoryLocks(storage);
        return err;
    }
    // In the other cases the paragraphs at both ends of the insertion are evened out separately.
    // The second call overwrites the returned formats with those at insertedEnd, unless that lies
    // past the text, in which case those of `start` remain.
    if (lc::ErrCode err = ExtendParaFormatRange(storage, end, flag, outPara, outTab, start, true);
        err != lc::kNoErr)
        return err;
    return ExtendParaFormatRange(storage, end, flag, outPara, outTab, insertedEnd, true);
}

// ---- Styles ----------------------------------------------------------------------------------

lc::ErrCode ReadStyleBody(HSTORELIST styles, std::int32_t key, std::uint8_t* body)
{
    if (!body)
        return lc::Fail(lc::kErrRefused);
    // The store reads whole elements, so the full record goes into a local buffer and the caller
    // needs room only for the kStyleTripleSize bytes of the three specs.
    Byte record[kStyleRecordSize] = {};
    if (lc::ErrCode err = ReadStyleRecord(styles, key, record); err != lc::kNoErr)
        return err;
    std::memcpy(body, record + kStyleTripleAt, kStyleTripleSize);
    return lc::kNoErr;
}

lc::ErrCode SetParaStyleOverRange(StoryStorage* storage, std::int32_t position,
                                  std::int32_t length, std::int32_t styleKey)
{
    if (!storage || position < 0 || length < 0)
        return lc::Fail(lc::kErrRefused);
    // Taking the style away changes only the key in the paragraph runs; the formatting itself
    // stays as it looks now.
    if (styleKey == lc::kStyleKeyNone)
        return ForEachRunInRange(storage->lists[kSlotParaSpecs],
                                 CacheOfSlot(storage, kSlotParaSpecs), position, length,
                                 SetRunStyleKey, &styleKey, nullptr, nullptr);
    HSTORELIST styles = 0;
    if (lc::ErrCode err = OpenStoreList(storage->context.store, storage->context.styleListId, 0,
                                        &styles);
        err != lc::kNoErr)
        return err;
    // The style is read before any run is touched, so a key that names no style returns
    // kErrStoreNoId with the story unchanged. SpreadSpec depends on this when it goes on after
    // that code.
    Byte body[kStyleTripleSize] = {};
    lc::ErrCode err = ReadStyleBody(styles, styleKey, body);
    if (err == lc::kNoErr)
        err = RestyleRange(styles, storage, position, length, body, false);
    lc::IgnoreCode(CloseStoreList(&styles), "read only");
    return err;
}

// Changes a range to the style in `newBody`, one stretch of equal style keys at a time. With
// `replace` false, formatting that departs from the old style is kept; with it true, every piece
// is laid over as if it had no style before.
lc::ErrCode RestyleRange(HSTORELIST styles, StoryStorage* storage, std::int32_t position,
                         std::int32_t length, const std::uint8_t* newBody, bool replace)
{
    if (!storage || !newBody || position < 0 || length < 0)
        return lc::Fail(lc::kErrRefused);
    HSTORELIST paras = storage->lists[kSlotParaSpecs];
    RunCache* cache = CacheOfSlot(storage, kSlotParaSpecs);
    const std::int32_t count = static_cast<std::int32_t>(StoryCharCount(storage));
    const std::int32_t from = position;
    std::int32_t p = position;
    // With 50 characters, position 40 and length 30 become 10. A position past the text gives 0
    // and the loop is skipped.
    std::int32_t n = std::min(length, std::max(0, count - position));
    // Holds the last old style read, so consecutive pieces that need the same key do not read it
    // again; haveOld tells whether the buffer is filled.
    Byte oldBody[kStyleTripleSize] = {};
    std::int32_t oldKey = lc::kStyleKeyNone;
    bool haveOld = false;
    while (n > 0) {
        // One piece: the run at p and the runs after it with the same style key.
        std::int32_t index = 0, offset = 0;
        Byte* run = nullptr;
        if (lc::ErrCode err = FindRunAt(paras, cache, p, &index, &offset, &run);
            err != lc::kNoErr)
            return err;
        // Only text before p has been rewritten so far, so the runs from p on still carry their
        // old keys.
        const std::int32_t key = StyleKeyOf(run);
        // Counts from p, not from the start of the run: a run of 30 entered at offset 10 gives 20,
        // and a following run of 15 with the same key makes it 35.
        std::int32_t piece = lc::LoadLE16(run) - offset;
        const auto runs = static_cast<std::int32_t>(FSGetListElementCount(paras));
        for (std::int32_t i = index + 1; i < runs && piece < n; ++i) {
            run = FSLockElement(paras, i, 0);
            if (!run)
                return StatusOf(paras);
            if (StyleKeyOf(run) != key)
                break;
            piece += lc::LoadLE16(run);
        }
        // The element must be let go before the list changes, as the calls below split and rewrite
        // runs. The key and the length have been copied out by then.
        if (lc::ErrCode err = FSReleaseElement(paras); err != lc::kNoErr)
            return err;
        // The last run added may reach past the requested range, so the piece is cut to what is
        // left.
        piece = std::min(piece, n);
        // Without this exit a piece of length 0 would leave p and n as they are and the loop would
        // never end.
        if (piece <= 0)
            break;   // only empty runs are left
        // Without an old style there is nothing to compare the runs with, so the new style is laid
        // over them as a whole.
        bool whole = replace || key == lc::kStyleKeyNone;
        if (!whole && (!haveOld || key != oldKey)) {
            const lc::ErrCode err = ReadStyleBody(styles, key, oldBody);
            if (err == kErrStoreNoId) {
                // A key naming no style: the text takes the new style as if it had none.
                whole = true;
                haveOld = false;
            } else if (err != lc::kNoErr) {
                return err;
            } else {
                oldKey = key;
                haveOld = true;
            }
        }
        // Both branches also write the new style key into the paragraph runs, the first as part of
        // the paragraph record and the second through RestyleParaRun.
        const lc::ErrCode err = whole ? ApplyStyleBody(styles, storage, p, piece, newBody)
                                      : RestyleRuns(storage, p, piece, oldBody, newBody);
        if (err != lc::kNoErr)
            return err;
        p += piece;
        n -= piece;
    }
    // The walks leave runs split at every piece; equal neighbours become one again.
    for (const int slot : {kSlotTypeSpecs, kSlotParaSpecs, kSlotTabSpecs})
        if (lc::ErrCode err = MergeListRunsAround(storage->lists[slot], CacheOfSlot(storage, slot),
                                                  from, p - from);
            err != lc::kNoErr)
            return err;
    return lc::kNoErr;
}

// Runs the comparing callbacks over the three run lists of a range. A failure ends the sequence,
// and lists already treated keep their new values.
lc::ErrCode RestyleRuns(StoryStorage* storage, std::int32_t position, std::int32_t length,
                        const std::uint8_t* oldBody, const std::uint8_t* newBody)
{
    if (!storage || !oldBody || !newBody)
        return lc::Fail(lc::kErrRefused);
    struct Pass {
        int slot;
        RunOperation operation;
        // Where the list's spec starts within a style body; the same offset applies to the old and
        // the new body.
        std::size_t at;
    };
    const Pass passes[3] = {{kSlotTypeSpecs, RestyleTypeRun, kStyleBodyTypeAt},
                            {kSlotParaSpecs, RestyleParaRun, kStyleBodyParaAt},
                            {kSlotTabSpecs, RestyleTabRun, kStyleBodyTabAt}};
    for (const Pass& pass : passes)
        if (lc::ErrCode err = ForEachRunInRange(storage->lists[pass.slot],
                                                CacheOfSlot(storage, pass.slot), position,
                                                length, pass.operation, oldBody + pass.at,
                                                newBody + pass.at, nullptr);
            err != lc::kNoErr)
            return err;
    return lc::kNoErr;
}

lc::ErrCode ApplyStyleBody(HSTORELIST styles, StoryStorage* storage, std::int32_t position,
                           std::int32_t length, const std::uint8_t* body)
{
    if (!storage || !body)
        return lc::Fail(lc::kErrRefused);
    // Must come before the paragraph runs are written: ApplyStyleTypeSpec takes the old style key
    // from them to tell local emphasis from what the style gave, and the last step replaces that
    // key.
    if (lc::ErrCode err = ApplyStyleTypeSpec(storage, styles, position, length,
                                             body + kStyleBodyTypeAt);
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = SetRunsInRange(storage->lists[kSlotTabSpecs],
                                         CacheOfSlot(storage, kSlotTabSpecs), position, length,
                                         body + kStyleBodyTabAt);
        err != lc::kNoErr)
        return err;
    return SetRunsInRange(storage->lists[kSlotParaSpecs], CacheOfSlot(storage, kSlotParaSpecs),
                          position, length, body + kStyleBodyParaAt);
}

// Lays a character record over a range paragraph by paragraph, since whether a style bit counts as
// emphasis depends on how it varies within its own paragraph. At the ends of the range only the
// part inside it is looked at.
lc::ErrCode ApplyStyleTypeSpec(StoryStorage* storage, HSTORELIST styles, std::int32_t position,
                               std::int32_t length, const std::uint8_t* typeSpec)
{
    if (!storage || !typeSpec || position < 0 || length < 0)
        return lc::Fail(lc::kErrRefused);
    HSTORELIST types = storage->lists[kSlotTypeSpecs];
    RunCache* typeCache = CacheOfSlot(storage, kSlotTypeSpecs);
    const std::int32_t end =
        std::min(position + length, static_cast<std::int32_t>(StoryCharCount(storage)));
    std::int32_t keptKey = lc::kStyleKeyNone;
    std::uint16_t keptBits = 0;
    bool readStyles = false;
    lc::ErrCode result = lc::kNoErr;
    for (std::int32_t p = position; p < end && result == lc::kNoErr;) {
        std::int32_t next = 0;
        if ((result = FindParaBoundary(storage, p, 1, &next)) != lc::kNoErr)
            break;
        // Cuts the last piece to the range. It also forces progress: a boundary that is not past p
        // would otherwise repeat the same piece for ever.
        if (next <= p || next > end)
            next = end;
        const std::int32_t piece = next - p;
        lc::TypeSpec mask{};
        if ((result = GetTypeSpecMask(storage, p, piece, &mask)) != lc::kNoErr)
            break;
        lc::TypeSpec first{};
        if ((result = CopyRunAt(types, typeCache, p, reinterpret_cast<Byte*>(&first),
                                sizeof first)) != lc::kNoErr)
            break;
        lc::ParaSpec para{};
        if ((result = CopyRunAt(storage->lists[kSlotParaSpecs],
                                CacheOfSlot(storage, kSlotParaSpecs), p,
                                reinterpret_cast<Byte*>(&para), sizeof para)) != lc::kNoErr)
            break;
        // The bits the paragraph's style gives, or those common to the paragraph.
        std::uint16_t bits = static_cast<std::uint16_t>(first.styleBits & mask.styleBits);
        const std::int32_t key = para.styleKey;
        if (key != lc::kStyleKeyNone) {
            // Neighbouring paragraphs often share a style, so the bits of the last one read are
            // kept and the record is read again only when the key changes.
            if (!readStyles || key != keptKey) {
                Byte record[kStyleRecordSize] = {};
                const lc::ErrCode err = ReadStyleRecord(styles, key, record);
                readStyles = true;
                keptKey = key;
                if (err == lc::kNoErr) {
                    keptBits = lc::LoadLE16(record + kStyleTripleAt + kStyleBodyTypeAt +
                                            kStyleBitsAt);
                } else if (err == kErrStoreNoId) {
                    // Resetting the key makes the test after this block fail, so the paragraph
                    // keeps the common bits as its base and the next one looks its style up
                    // afresh.
                    keptKey = lc::kStyleKeyNone;   // a dangling key: no style to keep to
                    readStyles = false;
                } else {
                    result = err;
                    break;
                }
            }
            if (keptKey == key)
                bits = keptBits;
        }
        const std::uint16_t vary = mask.styleBits;
        // The callbacks receive the addresses of these locals, which stay alive for the whole
        // call. A failure ends the loop through its condition, with earlier paragraphs already
        // changed.
        result = ForEachRunInRange(types, typeCache, p, piece, ApplyTypeRun, typeSpec, &bits,
                                   &vary);
        p = next;
    }
    if (readStyles)
        ReleaseStoryLocks(storage);
    return result;
}
