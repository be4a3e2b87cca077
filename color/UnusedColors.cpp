/*
 * Finds the colours of a publication that nothing uses and removes them, then removes the inks
 * that no remaining colour needs. RemoveUnusedColors loads the colour table, has MarkUsedColors
 * set one flag per colour while it walks objects, stories, styles and defaults, and extends the
 * flags along tint chains. Colours left unflagged are removed, after a question for each unless
 * all are to go. The ink pass comes last because it judges inks by the colours that remain. The
 * question and the summary are callbacks kept in file-wide variables, so SetUnusedColorDialogs has
 * to run before they can appear.
 */
#include "color/UnusedColors.h"

#include "color/ColorList.h"
#include "color/ColorRecords.h"

#include "exchange/InkList.h"
#include "platform/base/ByteOrder.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/Scopes.h"
#include "store/Segment.h"
#include "store/StyleRecord.h"
#include "text/NameList.h"
#include "text/RunLists.h"
#include "text/Story.h"

#include <algorithm>
#include <cstring>

namespace {

// While this is null, a colour that would need a question is kept.
UnusedColorQuestion g_question = nullptr;
UnusedColorSummary g_summary = nullptr;

// Where the colours stand in the records the scan reads (byte offsets).
constexpr std::size_t kMasterObjectListAt = 38;   // master page record: its object list
constexpr std::size_t kTypeColorAt = 8;           // TypeSpec
// The rule's colour counts only when bit 0 of the byte at enableAt is set; the colour is a
// two-byte index at colorAt.
struct RuleColor {
    std::size_t enableAt, colorAt;                 // in a ParaSpec
};
// The last colour ends at byte 72, which is the least record size MarkStories accepts for
// paragraph specs.
constexpr RuleColor kRuleColors[] = {{44, 52}, {62, 70}};
constexpr std::size_t kRangeFlagsAt = 50;         // range-attribute run
constexpr std::uint16_t kRangeColorGiven = 0x0002;
constexpr std::size_t kRangeColorAt = 54;

// The records of a list read in one go (a missing list, id 0 or less, holds none).
lc::ErrCode ReadAll(HSTORE store, std::int16_t id, HSTORELIST open, std::vector<std::uint8_t>* out,
                    std::size_t* size)
{
    // Cleared before anything can fail, so the callers' buffers, which are reused from list to
    // list, hold no records of an earlier one.
    out->clear();
    *size = 0;
    if (!open && id <= 0)
        return lc::kNoErr;
    // A handle passed in is used as it is, whatever the id, and stays open. The closer owns the
    // list only when it was opened here.
    HSTORELIST list = open;
    ListCloser closer;
    if (!list) {
        if (lc::ErrCode err = FSOpenList(store, id, 0, &list); err != lc::kNoErr)
            return err;
        closer.Own(list);
    }
    const std::uint32_t count = FSGetListElementCount(list);
    *size = FSGetListElementSize(list);
    out->resize(static_cast<std::size_t>(count) * *size);
    if (count == 0)
        return lc::kNoErr;
    return FSReadBytes(list, 0, count, out->data());
}

// Sets flags in a vector the caller owns, which must outlive the marker. Flags are only ever set,
// so the sources can be scanned in any order and a colour may be met many times.
class Marker {
public:
    explicit Marker(std::vector<bool>* used) : m_used(used) {}
    // An index past the colour list is passed over: with 12 colours, index 12 or 65535 marks
    // nothing instead of writing outside the vector.
    void Mark(std::uint16_t color)
    {
        if (color < m_used->size())
            (*m_used)[color] = true;
    }
    void MarkAt(const std::uint8_t* at) { Mark(lc::LoadLE16(at)); }
    // Needs a paragraph spec of at least 72 bytes; a rule that is switched off does not keep its
    // colour in use.
    void MarkRules(const std::uint8_t* para)
    {
        for (const RuleColor& rule : kRuleColors)
            if (para[rule.enableAt] & 1u)
                MarkAt(para + rule.colorAt);
    }
    // The bytes come from a raw buffer at an arbitrary offset, so they are copied into a SEGMENT
    // rather than read through a cast pointer. The caller makes sure that sizeof(SEGMENT) bytes
    // are there.
    void MarkObject(const std::uint8_t* bytes)
    {
        SEGMENT seg;
        std::memcpy(&seg, bytes, sizeof seg);
        if (seg.flags & kSegDeleted)
            return;
        const std::uint8_t kind = GetSegKind(seg);
        if (kind == kSegKindText || kind == kSegKindGroup || kind == kSegKindNone)
            return;   // text marks through its story; a group has no colours of its own
        // Each kind that gets this far has its attr4 marked. The second colour, attr40, is read
        // only through the member that belongs to the shape's kind.
        Mark(seg.attr4);
        if (kind == kSegKindBox || kind == kSegKindEllipse)
            Mark(seg.box.attr40);
        else if (kind == kSegKindPolygon)
            Mark(seg.polygon.attr40);
    }

private:
    std::vector<bool>* m_used;
};

// Gathers the object list ids first and reads the lists afterwards, as the page and master records
// name lists rather than hold objects.
lc::ErrCode MarkObjectLists(const PUBCONTEXT& ctx, const DEFAULTSREC& state, Marker* marker)
{
    std::vector<std::uint8_t> records;
    std::size_t size = 0;
    std::vector<std::int16_t> lists;
    // Takes the two-byte list id at offset `at` of each record. The size test also ends the loop
    // for records of size 0, which would otherwise never advance: with 60-byte records and 120
    // bytes read, off takes 0 and 60.
    const auto collect = [&](std::int16_t id, std::size_t at) {
        if (lc::ErrCode err = ReadAll(ctx.store, id, 0, &records, &size); err != lc::kNoErr)
            return err;
        for (std::size_t off = 0; size >= at + 2 && off + size <= records.size(); off += size)
            lists.push_back(static_cast<std::int16_t>(lc::LoadLE16(records.data() + off + at)));
        return lc::kNoErr;
    };
    if (lc::ErrCode err = collect(state.pageListId, 2); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = collect(state.masterListId, kMasterObjectListAt); err != lc::kNoErr)
        return err;
    lists.push_back(ctx.pageListId);
    lists.push_back(ctx.contentListId);
    // The current page's list is usually among the gathered ids already; sorting and dropping
    // duplicates has each list read once.
    std::sort(lists.begin(), lists.end());
    lists.erase(std::unique(lists.begin(), lists.end()), lists.end());
    // The current master's objects, open beside the page's.
    if (ctx.masterObjects) {
        if (lc::ErrCode err = ReadAll(ctx.store, 0, ctx.masterObjects, &records, &size);
            err != lc::kNoErr)
            return err;
        for (std::size_t off = 0; size >= sizeof(SEGMENT) && off + size <= records.size();
             off += size)
            marker->MarkObject(records.data() + off);
    }
    for (const std::int16_t id : lists) {
        if (id <= 0)
            continue;
        // The current page's objects are read through the handle the context holds open, other
        // lists by their id.
        const HSTORELIST open = id == ctx.pageListId ? ctx.pageObjects : 0;
        if (lc::ErrCode err = ReadAll(ctx.store, id, open, &records, &size); err != lc::kNoErr)
            return err;
        if (size < sizeof(SEGMENT))
            continue;
        for (std::size_t off = 0; off + size <= records.size(); off += size)
            marker->MarkObject(records.data() + off);
    }
    return lc::kNoErr;
}

// Reads the story records in one go, then opens each story's storage in turn, scans its lists and
// closes it before the next.
lc::ErrCode MarkStories(const PUBCONTEXT& ctx, bool scanObjects, Marker* marker)
{
    std::vector<std::uint8_t> stories;
    std::size_t size = 0;
    if (lc::ErrCode err = ReadAll(ctx.store, ctx.storyListId, 0, &stories, &size);
        err != lc::kNoErr)
        return err;
    std::vector<std::uint8_t> runs;
    std::size_t runSize = 0;
    for (std::size_t off = 0; size >= kStoryIdAt + 4 && off + size <= stories.size();
         off += size) {
        const auto id = static_cast<std::int32_t>(lc::LoadLE32(stories.data() + off + kStoryIdAt));
        StoryStorage* story = nullptr;
        if (lc::ErrCode err = OpenStoryStorage(&ctx, id, 0, &story); err != lc::kNoErr)
            return err;
        lc::ErrCode err = lc::kNoErr;
        // Runs mark on each record of one of the story's lists. A missing list, or records shorter
        // than `least`, mark nothing. After the first failure the remaining calls do nothing, so
        // err keeps that first code until the story is closed.
        const auto each = [&](int slot, std::size_t least, auto mark) {
            if (err != lc::kNoErr || !story->lists[slot])
                return;
            err = ReadAll(ctx.store, 0, story->lists[slot], &runs, &runSize);
            for (std::size_t r = 0; err == lc::kNoErr && runSize >= least &&
                                    r + runSize <= runs.size();
                 r += runSize)
                mark(runs.data() + r);
        };
        each(kSlotTypeSpecs, kTypeColorAt + 2,
             [&](const std::uint8_t* r) { marker->MarkAt(r + kTypeColorAt); });
        each(kSlotParaSpecs, 72, [&](const std::uint8_t* r) { marker->MarkRules(r); });
        each(kSlotRangeAttrs, kRangeAttrRunSize, [&](const std::uint8_t* r) {
            // The run's colour field is used only when the flag says a colour was given; otherwise
            // its bytes are no use of a colour.
            if (lc::LoadLE16(r + kRangeFlagsAt) & kRangeColorGiven)
                marker->MarkAt(r + kRangeColorAt);
        });
        if (scanObjects)
            each(kSlotInlineObjects, kInlineRunSegmentAt + sizeof(SEGMENT),
                 [&](const std::uint8_t* r) {
                     if (r[kInlineRunPresentAt] != 0)
                         marker->MarkObject(r + kInlineRunSegmentAt);
                 });
        // The story is closed before either code is looked at, so a failed read does not leave it
        // open. The read's failure is answered ahead of the close's.
        const lc::ErrCode closed = CloseStoryStorage(story);
        if (err != lc::kNoErr)
            return err;
        if (closed != lc::kNoErr)
            return closed;
    }
    return lc::kNoErr;
}

// The defaults count as uses because new objects and text take them up. Their specs and those
// inside each style record have the layout of the story lists, so the same offsets serve for all
// three.
lc::ErrCode MarkStylesAndDefaults(const PUBCONTEXT& ctx, const DEFAULTSREC& state,
                                  Marker* marker)
{
    marker->Mark(state.fillColor);
    marker->Mark(state.lineColor);
    marker->MarkAt(state.typeSpec + kTypeColorAt);
    marker->MarkRules(state.paraSpec);
    std::vector<std::uint8_t> styles;
    std::size_t size = 0;
    if (lc::ErrCode err = ReadAll(ctx.store, ctx.styleListId, 0, &styles, &size);
        err != lc::kNoErr)
        return err;
    for (std::size_t off = 0; size >= sizeof(StyleRecord) && off + size <= styles.size();
         off += size) {
        marker->MarkAt(styles.data() + off + kStyleTypeSpecAt + kTypeColorAt);
        marker->MarkRules(styles.data() + off + kStyleParaSpecAt);
    }
    return lc::kNoErr;
}

// The inks no live colour names: neither a spot colour of its name nor an ink mix holding
// its id. The process inks always stay.
lc::ErrCode RemoveUnusedInks(HSTORELIST colors, HSTORELIST inks, std::uint16_t* removed)
{
    // Loaded afresh, because the caller's table dates from before the colours were removed and
    // would still show them as live.
    ColorTable table;
    if (lc::ErrCode err = LoadColorTable(colors, &table); err != lc::kNoErr)
        return err;
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(inks));
    // Goes from the end because a removal moves the later inks down by one: after ink 4 of 6 goes,
    // old ink 5 stands at 4 and has been judged already.
    for (std::int32_t i = count - 1; i >= 0; --i) {
        InkRecord ink{};
        if (lc::ErrCode err = FSReadBytes(inks, i, 1, &ink); err != lc::kNoErr)
            return err;
        const std::int32_t id = ink.id;
        std::int32_t process = -1;
        // A process ink is recognised by its name or by its id, either being enough to keep it.
        if (GetProcessInkId(ink.name, &process) || (id >= kProcessInkCyan && id <= kProcessInkBlack))
            continue;
        bool used = false;
        for (std::size_t c = kFirstAddedColor; c < table.size() && !used; ++c) {
            const ColorRecord& r = table[c];
            if (r.flags & (kColorFreeSlot | kColorRemoved))
                continue;
            if (r.model == kColorModelInkMix) {
                // The stored count is capped so that a wrong one cannot lead the loop past the
                // entries. Each entry takes 6 bytes and begins with a four-byte ink id, so entry 2
                // is read at byte 12.
                const std::uint16_t n = std::min<std::uint16_t>(r.inkCount, kMaxColorInks);
                for (std::uint16_t k = 0; k < n && !used; ++k)
                    used = static_cast<std::int32_t>(lc::LoadLE32(r.inkEntries + 6 * k)) == id;
            } else if ((r.flags & kColorKindMask) == 0 && !(r.flags & kColorIsTint)) {
                // The comparison is bounded by the name field, since a name that fills it has no
                // terminating zero.
                used = std::strncmp(r.name, ink.name, sizeof r.name) == 0;
            }
        }
        if (used)
            continue;
        if (lc::ErrCode err = FSChangeElements(inks, 1, i, 1, 0, 0); err != lc::kNoErr)
            return err;
        // Counted after each removal that succeeded, so on a later failure the caller's result
        // still tells how many inks are gone.
        ++*removed;
    }
    return lc::kNoErr;
}

}  // namespace

// Either callback may be null, and both stay in force for later runs until set again.
void SetUnusedColorDialogs(UnusedColorQuestion question, UnusedColorSummary summary)
{
    g_question = question;
    g_summary = summary;
}

// count is the length of the colour list and so of the flag vector. Without scanObjects, page,
// master and inline objects are left out, while text, styles and defaults are still read. After a
// failure the flags are incomplete and must not be taken as a list of unused colours.
lc::ErrCode MarkUsedColors(std::uint32_t count, bool scanObjects, std::vector<bool>* used)
{
    if (!used)
        return lc::Fail(lc::kErrRefused);
    used->assign(count, false);
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (!ctx.store)
        return lc::Fail(kErrColorListOpen);
    const DEFAULTSREC& state = CurrentPub().settings;
    Marker marker(used);
    if (scanObjects) {
        if (lc::ErrCode err = MarkObjectLists(ctx, state, &marker); err != lc::kNoErr)
            return err;
    }
    if (lc::ErrCode err = MarkStories(ctx, scanObjects, &marker); err != lc::kNoErr)
        return err;
    return MarkStylesAndDefaults(ctx, state, &marker);
}

lc::ErrCode RemoveUnusedColors(HSTORELIST colors, HSTORELIST inks, NameList* names,
                               std::int16_t toolState, std::int16_t all,
                               UnusedColorsResult* result)
{
    UnusedColorsResult local;
    // The result is optional; a local one stands in for it so that the counting below needs no
    // null tests.
    UnusedColorsResult* r = result ? result : &local;
    *r = {};
    ColorTable table;
    if (LoadColorTable(colors, &table) != lc::kNoErr)
        return lc::Fail(kErrColorListOpen);
    std::vector<bool> used;
    if (lc::ErrCode err = MarkUsedColors(static_cast<std::uint32_t>(table.size()),
                                         toolState != kToolStateNoObjectScan, &used);
        err != lc::kNoErr)
        return err;
    // A used tint keeps the colours along its chain of bases: removing one would rebase the
    // tint on black. A chain is followed at most as many steps as the list has records.
    for (std::size_t i = 0; i < table.size(); ++i) {
        // If tint 9 is used and stands on 7, which stands on 5, then 7 and 5 are flagged as well.
        // A base past the end of the table ends the walk without an error.
        std::size_t at = i;
        for (std::size_t steps = 0; used[i] && steps < table.size() &&
                                    (table[at].flags & kColorIsTint) &&
                                    table[at].tintBase < table.size();
             ++steps) {
            at = table[at].tintBase;
            used[at] = true;
        }
    }
    bool removeAll = all != 0;
    for (std::size_t i = kFirstAddedColor; i < table.size(); ++i) {
        const ColorRecord& c = table[i];
        // A colour with a use count other than zero is kept even when the scan found no use of it.
        if (used[i] || (c.flags & (kColorFreeSlot | kColorRemoved)) || c.useCount != 0)
            continue;
        if (!removeAll) {
            // One byte longer than the field and filled with zeros, so the name handed to the
            // question is terminated even when it fills the field.
            char name[sizeof c.name + 1] = {};
            std::memcpy(name, c.name, sizeof c.name);
            const std::int16_t answer = g_question ? g_question(name) : kUnusedKeep;
            // Stopping keeps the removals made so far, and skips both the ink pass and the
            // summary.
            if (answer == kUnusedStop) {
                r->stopped = true;
                break;
            }
            // This colour and the later unused ones go without further questions.
            if (answer == kUnusedRemoveAll)
                removeAll = true;
            else if (answer != kUnusedRemove)
                continue;
        }
        if (lc::ErrCode err = RemoveColor(colors, names, static_cast<std::int32_t>(i));
            err != lc::kNoErr)
            return err;
        ++r->colorsRemoved;
    }
    if (!r->stopped && inks) {
        if (lc::ErrCode err = RemoveUnusedInks(colors, inks, &r->inksRemoved); err != lc::kNoErr)
            return err;
    }
    // Tests the argument and not removeAll, so a run that began with questions still ends with the
    // summary after the answer to remove all.
    if (all == 0 && !r->stopped && g_summary)
        g_summary(r->colorsRemoved, r->inksRemoved);
    return lc::kNoErr;
}
