/*
 * Copies fonts, colours, inks, styles and rule sets from one publication's lists to another's and
 * rewrites the numbers in copied records to the target's. Begin opens the lists and makes a map
 * for each one both sides have. The mapping calls then transfer a record when its number is first
 * met, looking for its name in the target before appending, and later answer from the map. Styles
 * and colours pull in the records they refer to, so one call may append to several lists. End
 * enters appended colours and styles into the name lists; Abort, which the destructor also runs,
 * takes appended records out again.
 */
#include "store/ListTransfer.h"

#include "platform/base/ByteOrder.h"
#include "platform/memory/Memory.h"
#include "store/PubContext.h"
#include "store/PubDocument.h"
#include "store/StyleRecord.h"
#include "store/TextSpecSizes.h"
#include "store/services/ColorServices.h"
#include "store/services/ComposeServices.h"
#include "store/services/PaletteServices.h"
#include "store/services/TextServices.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Serves two purposes: in an index map it marks a source record not transferred yet, and as a
// 16-bit number it is -1, the "none" that MapIndex passes through. No real index may therefore
// take this value.
constexpr std::uint16_t kUnmapped = 0xFFFF;
// Indexed by ListTransfer::List, so the order must follow that enumeration. Begin compares each
// open list's type with its entry here and refuses the transfer when they differ.
constexpr std::uint8_t kRecordTypes[ListTransfer::kListCount] = {
    kFontRecordType, kColorRecordType, kInkRecordType, kStyleRecordType, kRuleSetRecordType};

// Style record fields beyond store/StyleRecord.h's.
constexpr std::size_t kStyleBodyAt = kStyleTripleAt;   // the three specs, 294 bytes
constexpr std::size_t kStyleBodyBytes = kStyleTripleSize;
constexpr std::size_t kMaxBasedOnDepth = 64;            // a based-on cycle in the source ends here

// A TypeSpec's numbered references.
constexpr std::size_t kTypeFontAt = 2;
constexpr std::size_t kTypeColorAt = 8;
constexpr std::size_t kTypeRuleSetAt = 30;

// The ink fields a new ink takes from its source (offset, size).
constexpr std::size_t kInkNameSize = 32;
constexpr std::size_t kInkValueAt = 32;
constexpr std::size_t kInkValue2At = 42;

std::int32_t IdAt(const std::uint8_t* record, std::size_t at)
{
    return static_cast<std::int32_t>(lc::LoadLE32(record + at));
}

// Reads a fixed-width name field. The length stops at the first NUL or at `size`, whichever comes
// first, so a field filled to its last byte still gives a bounded string.
std::string NameOf(const std::uint8_t* record, std::size_t at, std::size_t size)
{
    const auto* begin = reinterpret_cast<const char*>(record + at);
    return std::string(begin, strnlen(begin, size));
}

// Copies `size` bytes of element `index` out; the element is released again.
lc::ErrCode ReadCopy(HSTORELIST list, std::int32_t index, std::uint8_t* out, std::size_t size)
{
    std::uint8_t* element = nullptr;
    if (lc::ErrCode err = FSReadElement(list, index, &element, nullptr); err != lc::kNoErr)
        return err;
    // The caller picks a `size` that the list's elements really have. Working on a copy lets
    // callers insert into the same or other lists afterwards without holding a pointer into list
    // memory.
    std::memcpy(out, element, size);
    return FSReleaseElement(list);
}

// Overwrites an existing element in place. The element is released even when marking the block
// modified fails, and the marking error is then the one reported.
lc::ErrCode WriteRecord(HSTORELIST list, std::int32_t index, const std::uint8_t* data,
                        std::size_t size)
{
    std::uint8_t* element = nullptr;
    if (lc::ErrCode err = FSReadElement(list, index, &element, nullptr); err != lc::kNoErr)
        return err;
    std::memcpy(element, data, size);
    // The mark goes on the list's current block, so it has to come while the element just written
    // is still held.
    lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(list));
    const lc::ErrCode release = FSReleaseElement(list);
    return err != lc::kNoErr ? err : release;
}

// Appends a copy of `data`; *index the new last index.
lc::ErrCode AppendRecord(HSTORELIST list, const std::uint8_t* data, std::int32_t* index)
{
    // Position -2 appends. The new index is read from the count afterwards: a list that grows from
    // 12 to 13 elements gives index 12.
    if (lc::ErrCode err = FSInsertBytes(list, -2, 1, 0, data); err != lc::kNoErr)
        return err;
    *index = static_cast<std::int32_t>(FSGetListElementCount(list)) - 1;
    return lc::kNoErr;
}

// The index of the first record whose leading name equals `name`; -1 when none. `skip`
// refuses records that never match.
template <typename Skip>
lc::ErrCode FindByLeadingName(HSTORELIST list, const std::string& name, std::size_t nameSize,
                              Skip skip, std::int32_t* found)
{
    *found = -1;
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
    lc::ErrCode err = lc::kNoErr;
    // The scan is linear and stops at the first match, so with duplicate names the lowest index
    // wins. FSLockElement moves from one element to the next, and the single release after the
    // loop ends the walk for a match, a failure or a list walked to its end.
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t* r = FSLockElement(list, i, 0);
        if (!r) {
            err = FSIterStatus(list);
            break;
        }
        // Names are compared byte for byte, so names differing only in case are different records.
        if (!skip(r) && NameOf(r, 0, nameSize) == name) {
            *found = i;
            break;
        }
    }
    const lc::ErrCode release = FSReleaseElement(list);
    return err != lc::kNoErr ? lc::Fail(err) : release;
}

// Inserts a name entry {flags, value, name} into a type-23 name list: after the fixed
// entries, before the first greater name; nothing when the name is there with that value.
struct InsertedName {
    HSTORELIST names;
    std::int32_t value;
    std::string name;
};

// Works in two passes: the scan finds the position or decides that nothing is needed, then the
// entry is built and inserted. Each entry really added is noted in `inserted`, so that End can
// take out exactly those if a later step fails; an entry that was already there is not noted and
// survives.
lc::ErrCode InsertNameEntry(HSTORELIST names, std::uint16_t flags, std::int32_t value,
                            const std::string& name, std::vector<InsertedName>* inserted)
{
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(names));
    std::int32_t at = count;
    lc::ErrCode err = lc::kNoErr;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = FSLockElement(names, i, 0);
        if (!entry) {
            err = FSIterStatus(names);
            break;
        }
        // Fixed entries take no part in the ordering, so a new name never lands in front of one
        // because of its spelling.
        if (lc::LoadLE16(entry) & kNameEntryFixed)
            continue;
        // With "Blue" and "Green" in the list, "Cyan" passes "Blue" and stops at "Green", taking
        // its position. An equal name with another value does not stop the scan, so the new entry
        // goes behind it; an equal name with the same value ends the scan with nothing to insert.
        const int order = NameOf(entry, kNameEntryNameAt, kStyleNameSize).compare(name);
        if (order == 0 && IdAt(entry, kNameEntryValueAt) == value) {
            at = -1;
            break;
        }
        if (order > 0) {
            at = i;
            break;
        }
    }
    // The walk has to be over before the insertion below changes the list.
    lc::IgnoreCode(FSReleaseElement(names), "nothing or the entry looked at");
    if (err != lc::kNoErr)
        return lc::Fail(err);
    if (at < 0)
        return lc::kNoErr;
    // The entry starts zeroed and at most kStyleNameSize - 1 characters are copied, so the stored
    // name always ends in a NUL.
    std::uint8_t entry[kNameEntrySize]{};
    lc::StoreLE16(entry, flags);
    lc::StoreLE32(entry + kNameEntryValueAt, static_cast<std::uint32_t>(value));
    std::memcpy(entry + kNameEntryNameAt, name.data(), std::min(name.size(), kStyleNameSize - 1));
    if (lc::ErrCode err = FSInsertBytes(names, at, 1, 0, entry); err != lc::kNoErr)
        return err;
    // The name is noted as shortened in the entry. RemoveInsertedNames compares it with the stored
    // text, and a longer original would never be found again.
    inserted->push_back({names, value, name.substr(0, kStyleNameSize - 1)});
    return lc::kNoErr;
}

// Takes out again the name entries a failed end put in: they would name records the
// roll-back removes.
void RemoveInsertedNames(const std::vector<InsertedName>& inserted)
{
    for (const InsertedName& item : inserted) {
        const auto count = static_cast<std::int32_t>(FSGetListElementCount(item.names));
        // The entry is looked up again by value and name instead of by a remembered index, because
        // each later insertion may have moved it.
        for (std::int32_t i = 0; i < count; ++i) {
            const std::uint8_t* entry = FSLockElement(item.names, i, 0);
            if (!entry)
                break;
            if ((lc::LoadLE16(entry) & kNameEntryFixed) == 0 &&
                IdAt(entry, kNameEntryValueAt) == item.value &&
                NameOf(entry, kNameEntryNameAt, kStyleNameSize) == item.name) {
                // The element is let go before the list is changed under it. The release after the
                // loop then covers the other ways out: a failed lock or no match.
                lc::IgnoreCode(FSReleaseElement(item.names), "the entry found");
                lc::IgnoreCode(FSChangeElements(item.names, 1, i, 1, 0, 0),
                               "the roll-back's own failure is not the answer");
                break;
            }
        }
        lc::IgnoreCode(FSReleaseElement(item.names), "nothing or the entry looked at");
    }
}

// An id map block: a 16-bit count, two spare bytes, then {source, target} pairs.
struct IdPair {
    std::int32_t source;
    std::int32_t target;
};
constexpr std::size_t kIdMapHeader = 4;

// How many pairs the block can hold, from its size: 28 bytes give (28 - 4) / 8 = 3. A block
// shorter than the header holds none, which also keeps the unsigned subtraction from wrapping.
std::uint32_t IdMapCapacity(HGLOBAL map)
{
    const std::uint32_t size = VMGetHandleSize(map);
    return size < kIdMapHeader ? 0 : (size - kIdMapHeader) / sizeof(IdPair);
}

}  // namespace

// ---- Id maps -----------------------------------------------------------------------------

lc::ErrCode SetIdMapEntry(HGLOBAL map, std::int32_t sourceId, std::int32_t targetId)
{
    if (!map)
        return lc::Fail(lc::kErrRefused);
    void* data = nullptr;
    if (lc::ErrCode err = VMLockHandle(map, &data); err != lc::kNoErr)
        return err;
    auto* bytes = static_cast<std::uint8_t*>(data);
    const std::uint16_t count = lc::LoadLE16(bytes);
    IdPair* pairs = reinterpret_cast<IdPair*>(bytes + kIdMapHeader);
    IdPair* end = pairs + count;
    // The pairs stay sorted by source id, which the binary search here and in LookupIdMap depends
    // on. Setting 5 in a map with sources 3 and 7 lands on 7; that pair moves up one place and 5
    // takes its slot, giving 3, 5, 7.
    IdPair* at = std::lower_bound(pairs, end, sourceId,
                                  [](const IdPair& p, std::int32_t id) { return p.source < id; });
    lc::ErrCode err = lc::kNoErr;
    // A source id occurs once at most: setting it again replaces the target and leaves the count
    // alone, so this works in a full map too.
    if (at != end && at->source == sourceId) {
        at->target = targetId;
    } else if (count >= IdMapCapacity(map)) {
        // The block is never enlarged; its size was fixed when Begin allocated it. The error is
        // kept until after the unlock below.
        err = lc::Fail(kErrTransferMapFull);
    } else {
        std::memmove(at + 1, at, static_cast<std::size_t>(end - at) * sizeof(IdPair));
        *at = {sourceId, targetId};
        lc::StoreLE16(bytes, static_cast<std::uint16_t>(count + 1));
    }
    lc::IgnoreCode(VMUnlockHandle(map), "locked above");
    return err;
}

// A missing map and an id without an entry both give -1 with no error, so callers must test the
// target and not just the return code.
lc::ErrCode LookupIdMap(HGLOBAL map, std::int32_t sourceId, std::int32_t* targetId)
{
    *targetId = -1;
    if (!map)
        return lc::kNoErr;
    void* data = nullptr;
    if (lc::ErrCode err = VMLockHandle(map, &data); err != lc::kNoErr)
        return err;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // The stored count is cut to what the block can hold, so the search stays inside the block
    // whatever the header says.
    const auto count = static_cast<std::uint16_t>(
        std::min<std::uint32_t>(lc::LoadLE16(bytes), IdMapCapacity(map)));
    const IdPair* pairs = reinterpret_cast<const IdPair*>(bytes + kIdMapHeader);
    const IdPair* end = pairs + count;
    const IdPair* at = std::lower_bound(
        pairs, end, sourceId, [](const IdPair& p, std::int32_t id) { return p.source < id; });
    if (at != end && at->source == sourceId)
        *targetId = at->target;
    lc::IgnoreCode(VMUnlockHandle(map), "locked above");
    return lc::kNoErr;
}

// ---- Colour-management data --------------------------------------------------------------

lc::ErrCode CopyColorCmsData(std::uint32_t sourceProfile, std::uint32_t targetProfile,
                             std::uint32_t* handle)
{
    // The handle is both input and output: it names data under the source profile on entry and a
    // copy under the target profile on success. Zero means no data and is left alone. On failure
    // the handle keeps its source value, so the caller must not store it in a target record.
    if (!handle)
        return lc::Fail(lc::kErrRefused);
    if (*handle == 0)
        return lc::kNoErr;
    const ColorServices* color = nullptr;
    if (lc::ErrCode err = GetServices(&color); err != lc::kNoErr)
        return err;
    // The colour services work on one profile at a time, and the calls below switch it. The
    // profile in force on entry is remembered, and both ways out from here on set it again.
    const std::uint32_t current = GetPubCmsProfile();
    color->setCmsProfile(sourceProfile);
    std::uint32_t size = 0;
    lc::ErrCode err = color->cmsDataSize(*handle, &size);
    if (err == lc::kNoErr && size == 0) {
        // The source holds no data behind the handle: the copy has none either.
        *handle = 0;
        color->setCmsProfile(current);
        return lc::kNoErr;
    }
    HGLOBAL block = 0;
    if (err == lc::kNoErr)
        err = VMNewHandle(size, &block);
    void* data = nullptr;
    if (err == lc::kNoErr && (err = VMLockHandle(block, &data)) == lc::kNoErr) {
        auto* bytes = static_cast<std::uint8_t*>(data);
        err = color->readCmsData(*handle, bytes, size);
        if (err == lc::kNoErr) {
            // The bytes are read under the source profile and written under the target profile, so
            // the switch belongs exactly between the two calls.
            color->setCmsProfile(targetProfile);
            std::uint32_t copy = 0;
            if ((err = color->writeCmsData(bytes, size, &copy)) == lc::kNoErr)
                *handle = copy;
        }
        lc::IgnoreCode(VMUnlockHandle(block), "locked above");
    }
    if (block)
        lc::IgnoreCode(VMDisposeHandle(block), "unlocked above");
    color->setCmsProfile(current);
    return err;
}

// ---- The transfer ------------------------------------------------------------------------

ListTransfer::~ListTransfer()
{
    // End and Abort both clear m_active, so this acts only on a transfer that was begun and
    // neither finished nor aborted.
    if (m_active)
        lc::IgnoreCode(Abort(), "an unfinished transfer leaves nothing behind");
}

// Returns a reference into the publication's context. Begin opens a list straight into that slot
// and CloseOpened clears it there, so other users of the context see the same handle. The style
// list's handle is kept in nullSlot44, and `default` stands for the rule sets.
HSTORELIST& ListTransfer::Slot(PUBCONTEXT* ctx, List list) const
{
    switch (list) {
    case kFonts: return ctx->fontList;
    case kColors: return ctx->colors;
    case kInks: return ctx->inks;
    case kStyles: return ctx->nullSlot44;
    default: return ctx->ruleSets;
    }
}

std::int16_t ListTransfer::ListId(const PUBCONTEXT* ctx, List list) const
{
    switch (list) {
    case kFonts: return ctx->fontListId;
    case kColors: return ctx->colorListId;
    case kInks: return ctx->inkListId;
    case kStyles: return ctx->styleListId;
    default: return ctx->ruleSetListId;
    }
}

lc::ErrCode ListTransfer::Begin(PUBCONTEXT* source, PUBCONTEXT* target)
{
    // One object runs one transfer at a time. A second Begin is refused before any member is
    // touched, so the running transfer keeps its maps and counts.
    if (m_active || !source || !target || !source->store || !target->store)
        return lc::Fail(lc::kErrRefused);
    m_source = source;
    m_target = target;
    m_maps.fill(0);
    m_sourceCount.fill(0);
    m_targetCount.fill(0);
    m_openedSource.fill(false);
    m_openedTarget.fill(false);
    m_counted.fill(false);
    // Set before the first list is opened: Abort does nothing while this is false, and a failure
    // halfway through the loop relies on Abort to close lists and free maps.
    m_active = true;

    lc::ErrCode err = lc::kNoErr;
    for (std::size_t i = 0; i < kListCount && err == lc::kNoErr; ++i) {
        const auto list = static_cast<List>(i);
        for (int side = 0; side < 2 && err == lc::kNoErr; ++side) {
            PUBCONTEXT* ctx = side == 0 ? m_source : m_target;
            HSTORELIST& slot = Slot(ctx, list);
            // A list the context already has open is used as it is. Only one opened here is
            // flagged, and only flagged lists are closed at the end. An id of zero or less means
            // the publication has no such list, and the slot stays 0.
            if (slot == 0 && ListId(ctx, list) > 0) {
                err = FSOpenList(ctx->store, ListId(ctx, list), side == 0 ? 0 : 1, &slot);
                if (err == lc::kNoErr)
                    (side == 0 ? m_openedSource : m_openedTarget)[i] = true;
            }
            if (err == lc::kNoErr && slot != 0 && FSGetListType(slot) != kRecordTypes[i])
                err = lc::Fail(kErrStoreWrongType);
        }
        if (err != lc::kNoErr)
            break;
        const HSTORELIST from = Slot(m_source, list);
        const HSTORELIST into = Slot(m_target, list);
        if (!from || !into)
            continue;   // a publication without the list: its numbers pass unchanged
        m_sourceCount[i] = static_cast<std::int32_t>(FSGetListElementCount(from));
        // The target's length at this point is the mark Abort cuts back to, and End treats every
        // element from this index on as appended by the transfer.
        m_targetCount[i] = static_cast<std::int32_t>(FSGetListElementCount(into));
        m_counted[i] = true;
        // Inks and styles are referred to by a lasting id, so their maps are sorted id pairs;
        // fonts, colours and rule sets are referred to by position, so theirs are plain arrays
        // indexed by the source number.
        const bool byId = list == kInks || list == kStyles;
        const std::int32_t limit = byId ? kTransferIdMapLimit : kTransferIndexMapLimit;
        if (m_sourceCount[i] > limit) {
            err = lc::Fail(kErrTransferMapFull);
            break;
        }
        // Each map has room for one entry per source record. Three inks need 4 + 3 * 8 = 28 bytes,
        // three fonts need 3 * 2 = 6.
        const std::uint32_t size =
            byId ? static_cast<std::uint32_t>(kIdMapHeader + sizeof(IdPair) * m_sourceCount[i])
                 : static_cast<std::uint32_t>(2 * m_sourceCount[i]);
        if ((err = VMNewHandle(size, &m_maps[i])) != lc::kNoErr)
            break;
        if (!byId) {
            void* data = nullptr;
            if ((err = VMLockHandle(m_maps[i], &data)) != lc::kNoErr)
                break;
            // Filling with 0xFF makes each 16-bit entry equal to kUnmapped.
            std::memset(data, 0xFF, size);
            lc::IgnoreCode(VMUnlockHandle(m_maps[i]), "locked above");
        }
    }
    if (err != lc::kNoErr)
        lc::IgnoreCode(Abort(), "the failure of Begin is the answer");
    return err;
}

// Closes only the lists Begin opened, on one side, and clears their slots in the context so that
// no closed handle stays behind there. Clearing the flag as well makes a second call harmless,
// which matters when End has closed the source side and then falls back on Abort.
void ListTransfer::CloseOpened(bool source)
{
    PUBCONTEXT* ctx = source ? m_source : m_target;
    auto& opened = source ? m_openedSource : m_openedTarget;
    for (std::size_t i = 0; i < kListCount; ++i) {
        if (!opened[i])
            continue;
        HSTORELIST& slot = Slot(ctx, static_cast<List>(i));
        lc::IgnoreCode(FSCloseList(slot), "a list the transfer opened");
        slot = 0;
        opened[i] = false;
    }
}

void ListTransfer::FreeMaps()
{
    for (HGLOBAL& map : m_maps) {
        if (map)
            lc::IgnoreCode(VMDisposeHandle(map), "never left locked");
        map = 0;
    }
}

lc::ErrCode ListTransfer::Abort()
{
    if (!m_active)
        return lc::kNoErr;
    // Nothing in the roll-back reads the source, so it can close at once. The target lists have to
    // stay open until their appended records are out.
    CloseOpened(true);
    lc::ErrCode first = lc::kNoErr;
    for (std::size_t i = 0; i < kListCount; ++i) {
        const HSTORELIST list = Slot(m_target, static_cast<List>(i));
        // A list Begin did not get to count has a recorded length of 0, and cutting it back to
        // that would empty it. m_counted keeps such lists out.
        if (!list || !m_counted[i])
            continue;
        const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
        if (count > m_targetCount[i]) {
            // With 12 elements at Begin and 15 now, this removes 3 starting at index 12. A failure
            // here does not stop the other lists from being cut back; the first error is the one
            // returned.
            const lc::ErrCode err = FSChangeElements(
                list, 1, m_targetCount[i], static_cast<std::uint32_t>(count - m_targetCount[i]),
                0, 0);
            if (first == lc::kNoErr)
                first = err;
        }
    }
    CloseOpened(false);
    FreeMaps();
    m_active = false;
    return first;
}

lc::ErrCode ListTransfer::End(HSTORELIST colorNames, HSTORELIST styleNames)
{
    if (!m_active)
        return lc::Fail(lc::kErrRefused);
    // From here on steps are chained through `err`: once one fails the later blocks are skipped,
    // and control reaches the common roll-back near the end.
    lc::ErrCode err = lc::kNoErr;
    std::vector<InsertedName> inserted;

    // A font appended for this transfer that the system lacks: the font list is brought up to
    // date with the system's fonts.
    if (const HSTORELIST fonts = Slot(m_target, kFonts);
        fonts && static_cast<std::int32_t>(FSGetListElementCount(fonts)) > m_targetCount[kFonts]) {
        std::uint8_t last[kFontRecordSize];
        err = ReadCopy(fonts, static_cast<std::int32_t>(FSGetListElementCount(fonts)) - 1, last,
                       sizeof last);
        // TransferNamedRecord has set bit 0x04 and cleared 0x08 in each font it appended, so for
        // such a record the outcome depends on bit 0x20, which came over from the source.
        if (err == lc::kNoErr && (last[kFontFlagsAt] & 0x2C) == 0x24) {
            const ComposeServices* compose = nullptr;
            if ((err = GetServices(&compose)) == lc::kNoErr)
                compose->checkFontList(1);
        }
    }
    // What remains needs only the maps and the target lists, so the source side can close here.
    CloseOpened(true);

    // The colours appended: into the colour name list, with the colours palette hidden.
    if (const HSTORELIST colors = Slot(m_target, kColors); err == lc::kNoErr && colors) {
        const auto count = static_cast<std::int32_t>(FSGetListElementCount(colors));
        bool replaces = false;
        if (colorNames && count > m_targetCount[kColors]) {
            const PaletteServices* palettes = nullptr;
            if ((err = GetServices(&palettes)) == lc::kNoErr) {
                // Only the inner loop is left on an error, never this block, so the matching show
                // call runs whatever happens in between.
                palettes->hideColorsPalette();
                for (std::int32_t i = m_targetCount[kColors]; i < count && err == lc::kNoErr;
                     ++i) {
                    std::uint8_t color[kColorRecordSize];
                    if ((err = ReadCopy(colors, i, color, sizeof color)) != lc::kNoErr)
                        break;
                    // Gathered over all appended colours so that the list is reloaded at most
                    // once, after the name entries are in.
                    replaces = replaces || (color[kColorReplaceAt] & kColorReplaces) != 0;
                    // A colour's name entry carries its index in the colour list as its value,
                    // while a style's entry below carries the style's key.
                    err = InsertNameEntry(colorNames, 0, i, NameOf(color, 0, kColorNameSize),
                                          &inserted);
                }
                palettes->showColorsPalette();
            }
        }
        if (err == lc::kNoErr && replaces) {
            const ColorServices* color = nullptr;
            if ((err = GetServices(&color)) == lc::kNoErr)
                err = color->reloadColorList(colorNames);
        }
    }

    // The styles appended: into the style name list; their next-style keys follow the map.
    if (const HSTORELIST styles = Slot(m_target, kStyles);
        err == lc::kNoErr && styles && styleNames) {
        const auto count = static_cast<std::int32_t>(FSGetListElementCount(styles));
        for (std::int32_t i = m_targetCount[kStyles]; i < count && err == lc::kNoErr; ++i) {
            std::uint8_t style[kStyleRecordSize];
            if ((err = ReadCopy(styles, i, style, sizeof style)) != lc::kNoErr)
                break;
            const std::uint16_t flags = lc::LoadLE16(style);
            err = InsertNameEntry(styleNames, static_cast<std::uint16_t>(flags & 1u),
                                  IdAt(style, kStyleKeyAt),
                                  NameOf(style, kStyleNameAt, kStyleNameSize), &inserted);
            if (err != lc::kNoErr)
                break;
            // TransferStyleAt stores the new record with kStyleNew set and its next-style key
            // still in the source's numbering. Both are settled here and not at copy time, because
            // the next style may be transferred after the one that names it.
            lc::StoreLE16(style, static_cast<std::uint16_t>(flags & ~kStyleNew));
            std::int32_t next = IdAt(style, kStyleNextAt);
            if (next != -1) {
                std::int32_t mapped = -1;
                if ((err = LookupIdMap(m_maps[kStyles], next, &mapped)) != lc::kNoErr)
                    break;
                // A next style that never came over has no map entry, so the reference becomes -1.
                next = mapped;
            }
            lc::StoreLE32(style + kStyleNextAt, static_cast<std::uint32_t>(next));
            err = WriteRecord(styles, i, style, sizeof style);
        }
    }

    if (err != lc::kNoErr) {
        // Name entries go first, while the records they name still exist; then Abort removes the
        // records, closes the target lists and frees the maps.
        RemoveInsertedNames(inserted);
        lc::IgnoreCode(Abort(), "the failure of End is the answer");
        return err;
    }
    CloseOpened(false);
    FreeMaps();
    // Marks the transfer as finished, so the destructor leaves the appended records in place.
    m_active = false;
    return lc::kNoErr;
}

// ---- Index maps --------------------------------------------------------------------------

lc::ErrCode ListTransfer::MapTransferredFont(std::int16_t* index)
{
    return MapIndex(kFonts, index);
}
lc::ErrCode ListTransfer::MapTransferredColor(std::int16_t* index)
{
    return MapIndex(kColors, index);
}
lc::ErrCode ListTransfer::MapTransferredOption(std::int16_t* index)
{
    return MapIndex(kRuleSets, index);
}

// The common path for fonts, colours and rule sets. The first request for a number transfers the
// record and stores the result in the map; later ones just read it. The caller's number changes
// only on success.
lc::ErrCode ListTransfer::MapIndex(List list, std::int16_t* index)
{
    if (!index)
        return lc::Fail(lc::kErrRefused);
    const HGLOBAL map = m_maps[list];
    // Without a transfer, or when either publication lacks the list, the number stays as it is and
    // the call succeeds; so does 0xFFFF, "none".
    if (!m_active || !map || static_cast<std::uint16_t>(*index) == kUnmapped)
        return lc::kNoErr;
    // A number from a copied record is outside input: the map holds entries for the source
    // list's records only.
    if (*index < 0 || *index >= m_sourceCount[list])
        return lc::Fail(kErrTransferBadIndex);
    void* data = nullptr;
    if (VMLockHandle(map, &data) != lc::kNoErr)
        return lc::Fail(lc::kErrLockFailed);
    auto* entries = static_cast<std::uint8_t*>(data);
    // Entry n occupies bytes 2n and 2n + 1, so source font 3 is read at offset 6.
    std::uint16_t entry = lc::LoadLE16(entries + 2 * *index);
    lc::ErrCode err = lc::kNoErr;
    if (entry == kUnmapped) {
        std::int32_t target = -1;
        // The map stays locked while the record is transferred. For a colour, TransferBaseColor
        // may lock this same map again and fill in other entries, so locks on a block have to
        // nest.
        err = list == kColors ? TransferColor(*index, &target)
                              : TransferNamedRecord(list, *index, &target);
        // The answer must fit a 16-bit entry and stay distinct from kUnmapped; an index beyond the
        // limit is refused and not cut short.
        if (err == lc::kNoErr && (target < 0 || target > kTransferIndexMapLimit))
            err = lc::Fail(kErrTransferMapFull);
        if (err == lc::kNoErr) {
            entry = static_cast<std::uint16_t>(target);
            lc::StoreLE16(entries + 2 * *index, entry);
        }
    }
    lc::IgnoreCode(VMUnlockHandle(map), "locked above");
    if (err == lc::kNoErr)
        *index = static_cast<std::int16_t>(entry);
    return err;
}

// Fonts and rule sets refer to no other list, so a name search followed by an append is all they
// need.
lc::ErrCode ListTransfer::TransferNamedRecord(List list, std::int32_t sourceIndex,
                                              std::int32_t* targetIndex)
{
    const HSTORELIST from = Slot(m_source, list);
    const HSTORELIST into = Slot(m_target, list);
    const std::size_t size = list == kFonts ? kFontRecordSize : kRuleSetRecordSize;
    std::uint8_t record[kRuleSetRecordSize > kFontRecordSize ? kRuleSetRecordSize
                                                             : kFontRecordSize]{};
    if (lc::ErrCode err = ReadCopy(from, sourceIndex, record, size); err != lc::kNoErr)
        return err;
    // The leading name: a NUL-terminated string at the record's start.
    const std::string name = NameOf(record, 0, size);
    // This return also covers a match: the code is then kNoErr and *targetIndex already holds the
    // index found, so the target's own record of that name is used unchanged.
    if (lc::ErrCode err = FindByLeadingName(
            into, name, size, [](const std::uint8_t*) { return false; }, targetIndex);
        err != lc::kNoErr || *targetIndex >= 0)
        return err;
    // Sets bit 0x04 and clears 0x01 and 0x08, leaving the other bits alone: 0x29 becomes 0x24, the
    // pattern End looks for.
    if (list == kFonts)
        record[kFontFlagsAt] = static_cast<std::uint8_t>((record[kFontFlagsAt] | 0x04) & ~0x09);
    return AppendRecord(into, record, targetIndex);
}

// ---- Colours -----------------------------------------------------------------------------

lc::ErrCode ListTransfer::MapColorInks(std::uint8_t* color)
{
    // A colour record has two arrays of ink ids, each with its own count. The counts come from the
    // copied record, so each is capped at its array's size before any id is touched.
    const struct {
        std::size_t countAt, idsAt, max;
    } arrays[] = {{kColorInkCountAt, kColorInksAt, kColorInksMax},
                  {kColorInkCount2At, kColorInks2At, kColorInks2Max}};
    for (const auto& a : arrays) {
        const std::size_t count = std::min<std::size_t>(lc::LoadLE16(color + a.countAt), a.max);
        for (std::size_t k = 0; k < count; ++k) {
            std::int32_t id = IdAt(color, a.idsAt + 4 * k);
            // Ids are replaced in place, and an ink the target lacks is appended on the way. An id
            // of -1 stays -1.
            if (lc::ErrCode err = MapTransferredInk(&id, nullptr); err != lc::kNoErr)
                return err;
            lc::StoreLE32(color + a.idsAt + 4 * k, static_cast<std::uint32_t>(id));
        }
    }
    return lc::kNoErr;
}

// Turns a source colour's bytes into ones fit for the target list. It must run before the record
// is written there, because until then the colour-management handle and the ink ids belong to the
// source publication.
lc::ErrCode ListTransfer::PrepareColorCopy(std::uint8_t* copy, bool namesInks)
{
    std::uint32_t cms = lc::LoadLE32(copy + kColorCmsAt);
    if (lc::ErrCode err = CopyColorCmsData(m_source->cmsProfile, m_target->cmsProfile, &cms);
        err != lc::kNoErr)
        return err;
    lc::StoreLE32(copy + kColorCmsAt, cms);
    return namesInks ? MapColorInks(copy) : lc::kNoErr;
}

// There are three outcomes: use the target's colour of the same name as it is, overwrite it when
// the source record is marked as replacing, or append a copy. After the last two a tint still
// needs its base colour, which TransferBaseColor brings over.
lc::ErrCode ListTransfer::TransferColor(std::int32_t sourceIndex, std::int32_t* targetIndex)
{
    const HSTORELIST from = Slot(m_source, kColors);
    const HSTORELIST into = Slot(m_target, kColors);
    std::uint8_t color[kColorRecordSize];
    if (lc::ErrCode err = ReadCopy(from, sourceIndex, color, sizeof color); err != lc::kNoErr)
        return err;
    const std::uint16_t flags = lc::LoadLE16(color + kColorFlagsAt);
    const auto neverMatches = [](const std::uint8_t* r) {
        return (lc::LoadLE16(r + kColorFlagsAt) & kColorNeverMatches) != 0;
    };
    std::int32_t found = -1;
    // A colour with this flag skips the name search and is appended. The same flag on a target
    // record keeps that record from being picked by name.
    if ((flags & kColorNeverMatches) == 0) {
        if (lc::ErrCode err = FindByLeadingName(into, NameOf(color, 0, kColorNameSize),
                                                kColorNameSize, neverMatches, &found);
            err != lc::kNoErr)
            return err;
    }
    const bool isTint = (flags & kColorIsTint) != 0;
    // Ink ids are remapped only for kind 2 colours that are not tints; for others the two arrays
    // are copied as they stand.
    const bool namesInks = ColorKind(flags) == 2 && !isTint;
    std::uint8_t copy[kColorRecordSize];
    std::memcpy(copy, color, sizeof copy);
    if (found >= 0) {
        *targetIndex = found;
        if ((color[kColorReplaceAt] & kColorReplaces) == 0)
            return lc::kNoErr;
        // The source replaces the target's colour of that name: its inks are the target's
        // inks, and the target's old colour-management data is let go.
        std::uint8_t old[kColorRecordSize];
        if (lc::ErrCode err = ReadCopy(into, found, old, sizeof old); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = PrepareColorCopy(copy, namesInks); err != lc::kNoErr)
            return err;
        if (isTint)   // the base index is set below; until then the tint keeps its own
            lc::StoreLE16(copy + kColorBaseAt, lc::LoadLE16(old + kColorBaseAt));
        // The new record is in place before the old data is released, so the target colour never
        // refers to data that is already gone.
        if (lc::ErrCode err = WriteRecord(into, found, copy, sizeof copy); err != lc::kNoErr)
            return err;
        if (const std::uint32_t oldCms = lc::LoadLE32(old + kColorCmsAt); oldCms != 0) {
            const ColorServices* services = nullptr;
            if (lc::ErrCode err = GetServices(&services); err != lc::kNoErr)
                return err;
            services->releaseCmsData(oldCms, m_target->cmsProfile);
        }
    } else {
        lc::StoreLE16(copy + kColorFlagsAt, static_cast<std::uint16_t>(flags & ~kColorFlag1000));
        lc::StoreLE16(copy + kColorWord180At, 0);
        if (lc::ErrCode err = PrepareColorCopy(copy, namesInks); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = AppendRecord(into, copy, targetIndex); err != lc::kNoErr)
            return err;
    }
    // The tint's own record has to exist first: TransferBaseColor reads it back from the target
    // list and writes the base index into it.
    if (isTint)
        return TransferBaseColor(sourceIndex, *targetIndex);
    return lc::kNoErr;
}

// Walks up the chain of bases, one level per step. Say source tint 5 is based on tint 3, which is
// based on colour 1, and the target holds tint 5 at 8 and colour 1 at 0. Step 0 finds no colour
// named like 3, appends it at 9 and points 8 at 9. Step 1 finds colour 1 by name and points 9 at
// 0, which ends the walk.
lc::ErrCode ListTransfer::TransferBaseColor(std::int32_t sourceTint, std::int32_t targetTint)
{
    const HSTORELIST from = Slot(m_source, kColors);
    const HSTORELIST into = Slot(m_target, kColors);
    // A chain of tints of tints in the source ends at its length; a cycle ends there too.
    for (std::int32_t step = 0; step <= m_sourceCount[kColors]; ++step) {
        std::uint8_t tint[kColorRecordSize];
        if (lc::ErrCode err = ReadCopy(from, sourceTint, tint, sizeof tint); err != lc::kNoErr)
            return err;
        // The base number is read as signed, so 0xFFFF becomes -1 and is refused along with
        // anything past the end of the source list.
        const std::int32_t sourceBase =
            static_cast<std::int16_t>(lc::LoadLE16(tint + kColorBaseAt));
        if (sourceBase < 0 || sourceBase >= m_sourceCount[kColors])
            return lc::Fail(kErrTransferBadIndex);
        std::uint8_t base[kColorRecordSize];
        if (lc::ErrCode err = ReadCopy(from, sourceBase, base, sizeof base); err != lc::kNoErr)
            return err;
        const auto neverMatches = [](const std::uint8_t* r) {
            return (lc::LoadLE16(r + kColorFlagsAt) & kColorNeverMatches) != 0;
        };
        std::int32_t found = -1;
        if (lc::ErrCode err = FindByLeadingName(into, NameOf(base, 0, kColorNameSize),
                                                kColorNameSize, neverMatches, &found);
            err != lc::kNoErr)
            return err;
        std::uint8_t target[kColorRecordSize];
        if (lc::ErrCode err = ReadCopy(into, targetTint, target, sizeof target); err != lc::kNoErr)
            return err;
        const std::uint16_t tflags = lc::LoadLE16(target + kColorFlagsAt);
        lc::StoreLE16(target + kColorFlagsAt, static_cast<std::uint16_t>(tflags & ~kColorFlag1000));
        // A base the target already has is used as it stands, whatever its own base is, so the
        // walk ends here.
        if (found >= 0) {
            lc::StoreLE16(target + kColorBaseAt, static_cast<std::uint16_t>(found));
            return WriteRecord(into, targetTint, target, sizeof target);
        }
        std::uint8_t copy[kColorRecordSize];
        std::memcpy(copy, base, sizeof copy);
        const std::uint16_t bflags = lc::LoadLE16(base + kColorFlagsAt);
        lc::StoreLE16(copy + kColorFlagsAt, static_cast<std::uint16_t>(bflags & ~kColorFlag1000));
        lc::StoreLE16(copy + kColorWord180At, 0);
        if (lc::ErrCode err =
                PrepareColorCopy(copy, ColorKind(bflags) == 2 && (bflags & kColorIsTint) == 0);
            err != lc::kNoErr)
            return err;
        std::int32_t copyIndex = -1;
        if (lc::ErrCode err = AppendRecord(into, copy, &copyIndex); err != lc::kNoErr)
            return err;
        // The base is appended before the tint is rewritten, so the index stored here already
        // names an existing record.
        lc::StoreLE16(target + kColorBaseAt, static_cast<std::uint16_t>(copyIndex));
        if (lc::ErrCode err = WriteRecord(into, targetTint, target, sizeof target);
            err != lc::kNoErr)
            return err;
        // The base found its target: later lookups of it need no second copy.
        if (m_maps[kColors]) {
            void* data = nullptr;
            // A failed lock is no error: the entry just stays unmapped, and a later request for
            // this base goes through TransferColor.
            if (VMLockHandle(m_maps[kColors], &data) == lc::kNoErr) {
                auto* entries = static_cast<std::uint8_t*>(data);
                if (lc::LoadLE16(entries + 2 * sourceBase) == kUnmapped)
                    lc::StoreLE16(entries + 2 * sourceBase, static_cast<std::uint16_t>(copyIndex));
                lc::IgnoreCode(VMUnlockHandle(m_maps[kColors]), "locked above");
            }
        }
        // The copy of a plain colour completes the chain. A copied tint still holds the source's
        // base number, and the next step replaces it.
        if ((bflags & kColorIsTint) == 0)
            return lc::kNoErr;
        sourceTint = sourceBase;
        targetTint = copyIndex;
    }
    return lc::Fail(kErrTransferBadIndex);
}

// ---- Inks --------------------------------------------------------------------------------

lc::ErrCode ListTransfer::MapTransferredInk(std::int32_t* id, bool* hasValues)
{
    if (!id)
        return lc::Fail(lc::kErrRefused);
    if (hasValues)
        *hasValues = false;
    // The number -1, or a list missing on either side, leaves the id as it is and reports success.
    if (!m_active || !m_maps[kInks] || *id == -1)
        return lc::kNoErr;
    const HSTORELIST from = Slot(m_source, kInks);
    const HSTORELIST into = Slot(m_target, kInks);
    // Ids are not positions: the id is first turned into the source list's index. An id the source
    // does not know is an error here, whereas TransferStyleAt turns such a key into -1.
    const std::int32_t sourceIndex = FSIndexOfId(from, *id);
    if (sourceIndex < 0)
        return lc::Fail(kErrTransferInkMissing);
    std::uint8_t ink[kInkRecordSize];
    if (lc::ErrCode err = ReadCopy(from, sourceIndex, ink, sizeof ink); err != lc::kNoErr)
        return err;
    // Taken from the source record before the map is asked, so the caller gets the same answer for
    // an ink transferred earlier. Either word being nonzero is enough.
    if (hasValues)
        *hasValues = lc::LoadLE16(ink + kInkValueAt) != 0 || lc::LoadLE16(ink + kInkValue2At) != 0;
    std::int32_t mapped = -1;
    if (lc::ErrCode err = LookupIdMap(m_maps[kInks], *id, &mapped); err != lc::kNoErr)
        return err;
    if (mapped == -1) {
        std::int32_t found = -1;
        if (lc::ErrCode err = FindByLeadingName(into, NameOf(ink, 0, kInkNameSize), kInkNameSize,
                                                [](const std::uint8_t*) { return false; }, &found);
            err != lc::kNoErr)
            return err;
        if (found >= 0) {
            mapped = FSIdAtIndex(into, found);
        } else {
            // The new element is made by the list, which also gives it its id. Only the fields
            // copied below come from the source; the rest stay as the insertion left them.
            std::uint8_t* fresh = nullptr;
            if (lc::ErrCode err = FSInsertElements(into, -2, 1, 1, &fresh); err != lc::kNoErr)
                return err;
            // The name and the values the ink's output needs; its id is its own.
            std::memcpy(fresh, ink, kInkNameSize);
            std::memcpy(fresh + 32, ink + 32, 2);
            std::memcpy(fresh + 42, ink + 42, 2);
            // Moves bit 0x08 alone: the new record keeps its other seven bits. With 0x41 in the
            // new byte and 0x0A in the source's, the result is 0x49.
            fresh[52] = static_cast<std::uint8_t>((fresh[52] & ~0x08) | (ink[52] & 0x08));
            std::memcpy(fresh + 56, ink + 56, 2);
            std::memcpy(fresh + 58, ink + 58, 2);
            lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(into));
            // The id is read while the new element is still the current one; after the release
            // there is no current index to rely on.
            mapped = FSIdAtIndex(into, FSCurrentIndex(into));
            const lc::ErrCode release = FSReleaseElement(into);
            if (err == lc::kNoErr)
                err = release;
            if (err != lc::kNoErr)
                return err;
        }
        // An ink matched by name is entered in the map as well, so the name search runs once per
        // source id.
        if (lc::ErrCode err = SetIdMapEntry(m_maps[kInks], *id, mapped); err != lc::kNoErr)
            return err;
    }
    *id = mapped;
    return lc::kNoErr;
}

lc::ErrCode ListTransfer::LookupInkMap(std::int32_t id, std::int32_t* target) const
{
    if (!target)
        return lc::Fail(lc::kErrRefused);
    // Only looks: unlike MapTransferredInk it transfers nothing, and an ink that has not come over
    // gives -1.
    return LookupIdMap(m_maps[kInks], id, target);
}

// ---- Styles ------------------------------------------------------------------------------

lc::ErrCode ListTransfer::LookupStyleMap(std::int32_t id, std::int32_t* target) const
{
    if (!target)
        return lc::Fail(lc::kErrRefused);
    return LookupIdMap(m_maps[kStyles], id, target);
}

lc::ErrCode ListTransfer::RecordStyleKeyPair(std::int32_t sourceKey, std::int32_t targetKey)
{
    // Lets a caller enter a pair of its own, after which TransferStyle takes the given target key
    // without a name search. Unlike the mapping calls, this one reports an error when there is no
    // transfer or no style map.
    if (!m_active || !m_maps[kStyles])
        return lc::Fail(lc::kErrRefused);
    return SetIdMapEntry(m_maps[kStyles], sourceKey, targetKey);
}

// Rewrites a type spec's font, colour and rule-set numbers for the target. With both based-on
// specs given, a number equal to the source style's counts as inherited and takes the target
// style's value; any other goes through its index map. With either one missing, all three go
// through the maps.
lc::ErrCode ListTransfer::RemapTransferredTypeSpec(std::uint8_t* spec,
                                                   const std::uint8_t* sourceBasedOn,
                                                   const std::uint8_t* targetBasedOn)
{
    if (!spec)
        return lc::Fail(lc::kErrRefused);
    const bool pair = sourceBasedOn && targetBasedOn;
    // The fields taken from the style it is based on follow the target's based-on style; the
    // three numbers below are judged on the type spec as it came.
    std::uint8_t original[kTypeSpecSize];
    // restyleTypeRun may change `spec`, the three numbers included, so the inherited test needs
    // the values as they were before.
    std::memcpy(original, spec, sizeof original);
    if (pair) {
        const TextServices* text = nullptr;
        if (lc::ErrCode err = GetServices(&text); err != lc::kNoErr)
            return err;
        text->restyleTypeRun(spec, kTypeSpecSize, sourceBasedOn, targetBasedOn, nullptr);
    }
    // The rule-set number is a byte (0xFF: none), the others 16-bit words.
    const auto read = [](const std::uint8_t* from, std::size_t at, bool isByte) {
        // Widening 0xFF to -1 lets a byte number use the same mapper as the words: MapIndex leaves
        // -1 alone, and the cast back to a byte gives 0xFF again.
        if (isByte)
            return static_cast<std::int16_t>(from[at] == 0xFF ? -1 : from[at]);
        return static_cast<std::int16_t>(lc::LoadLE16(from + at));
    };
    const auto remap = [&](std::size_t at, bool isByte, auto mapper) -> lc::ErrCode {
        std::int16_t value = read(original, at, isByte);
        if (pair) {
            const std::int16_t based = read(sourceBasedOn, at, isByte);
            // Suppose the style has font 4, its source based-on style also has 4 and the target's
            // based-on style has 7: the result is 7 and font 4 is not transferred for it. With
            // font 5 instead, MapTransferredFont decides.
            if (value == based) {
                // Taken from the style it is based on: the target's based-on value.
                if (isByte)
                    spec[at] = targetBasedOn[at];
                else
                    std::memcpy(spec + at, targetBasedOn + at, 2);
                return lc::kNoErr;
            }
        }
        if (lc::ErrCode err = (this->*mapper)(&value); err != lc::kNoErr)
            return err;
        if (isByte)
            spec[at] = static_cast<std::uint8_t>(value);
        else
            lc::StoreLE16(spec + at, static_cast<std::uint16_t>(value));
        return lc::kNoErr;
    };
    if (lc::ErrCode err = remap(kTypeFontAt, false, &ListTransfer::MapTransferredFont);
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = remap(kTypeColorAt, false, &ListTransfer::MapTransferredColor);
        err != lc::kNoErr)
        return err;
    return remap(kTypeRuleSetAt, true, &ListTransfer::MapTransferredOption);
}

lc::ErrCode ListTransfer::TransferStyle(std::int32_t* key, std::uint8_t* sourceBody,
                                        std::uint8_t* targetBody)
{
    if (!key)
        return lc::Fail(lc::kErrRefused);
    // The chain starts empty for each outside call; TransferStyleAt fills it as it climbs the
    // based-on styles.
    std::vector<std::int32_t> chain;
    return TransferStyleAt(key, sourceBody, targetBody, &chain);
}

// Transfers one style, its based-on style first. That order matters, because working out which
// fields are inherited needs the based-on style's bodies from both publications. The two body
// buffers are optional and receive the three specs as they stand in the source and in the target.
lc::ErrCode ListTransfer::TransferStyleAt(std::int32_t* key, std::uint8_t* sourceBody,
                                          std::uint8_t* targetBody,
                                          std::vector<std::int32_t>* chain)
{
    if (!m_active || !m_maps[kStyles] || *key == -1)
        return lc::kNoErr;
    const HSTORELIST from = Slot(m_source, kStyles);
    const HSTORELIST into = Slot(m_target, kStyles);
    const std::int32_t sourceIndex = FSIndexOfId(from, *key);
    // A key that names no source style is not an error: the reference becomes -1 and neither body
    // is written, so a caller must check the key before reading them.
    if (sourceIndex < 0) {
        *key = -1;
        return lc::kNoErr;
    }
    std::uint8_t source[kStyleRecordSize];
    if (lc::ErrCode err = ReadCopy(from, sourceIndex, source, sizeof source); err != lc::kNoErr)
        return err;
    // Filled before the map is asked, so the caller gets the source body even for a style
    // transferred earlier.
    if (sourceBody)
        std::memcpy(sourceBody, source + kStyleBodyAt, kStyleBodyBytes);

    std::int32_t targetKey = -1;
    if (lc::ErrCode err = LookupIdMap(m_maps[kStyles], *key, &targetKey); err != lc::kNoErr)
        return err;
    if (targetKey == -1) {
        const TextServices* text = nullptr;
        if (lc::ErrCode err = GetServices(&text); err != lc::kNoErr)
            return err;
        std::int32_t found = -1;
        const std::string name = NameOf(source, kStyleNameAt, kStyleNameSize);
        if (lc::ErrCode err = text->findStyleByName(into, name.c_str(), &found); err != lc::kNoErr)
            return err;
        // A target style of the same name is taken over unchanged, and its based-on style is then
        // not transferred for its sake.
        if (found >= 0) {
            targetKey = FSIdAtIndex(into, found);
        } else {
            std::uint8_t copy[kStyleRecordSize];
            std::memcpy(copy, source, sizeof copy);
            std::int32_t basedOn = IdAt(source, kStyleBasedOnAt);
            // A based-on chain that comes back to a style under way is cut there (the copy is
            // based on nothing), and so is one deeper than any real hierarchy.
            const bool cut = std::find(chain->begin(), chain->end(), basedOn) != chain->end() ||
                             chain->size() >= kMaxBasedOnDepth || basedOn == *key;
            if (basedOn != -1 && !cut) {
                std::uint8_t basedSource[kStyleBodyBytes];
                std::uint8_t basedTarget[kStyleBodyBytes];
                chain->push_back(*key);
                // On return basedOn is the target's key, or -1 if the source has no such style.
                // Both buffers are filled whenever it is not -1, which the test below relies on.
                const lc::ErrCode err = TransferStyleAt(&basedOn, basedSource, basedTarget, chain);
                chain->pop_back();
                if (err != lc::kNoErr)
                    return err;
                if (basedOn != -1) {
                    constexpr std::size_t kTypeInBody = kStyleTypeSpecAt - kStyleBodyAt;
                    if (lc::ErrCode err =
                            RemapTransferredTypeSpec(copy + kStyleTypeSpecAt,
                                                     basedSource + kTypeInBody,
                                                     basedTarget + kTypeInBody);
                        err != lc::kNoErr)
                        return err;
                    // The paragraph and tab fields taken from the based-on style follow the
                    // target's based-on style.
                    const std::size_t areas[][2] = {{kStyleParaSpecAt, kParaSpecSize},
                                                    {kStyleTabSpecAt, kTabSpecSize}};
                    // Fields are compared in 16-bit steps: a word equal to the source's based-on
                    // style counts as inherited and takes the target's word, any other stays as
                    // the style's own. The offsets into the body buffers count from kStyleBodyAt,
                    // those into the copy from the record's start.
                    for (const auto& area : areas) {
                        const std::size_t off = area[0] - kStyleBodyAt;
                        for (std::size_t w = 0; w + 1 < area[1]; w += 2) {
                            if (std::memcmp(copy + area[0] + w, basedSource + off + w, 2) == 0)
                                std::memcpy(copy + area[0] + w, basedTarget + off + w, 2);
                        }
                    }
                } else if (lc::ErrCode err = RemapTransferredTypeSpec(copy + kStyleTypeSpecAt,
                                                                      nullptr, nullptr);
                           err != lc::kNoErr) {
                    return err;
                }
            } else {
                basedOn = -1;
                if (lc::ErrCode err = RemapTransferredTypeSpec(copy + kStyleTypeSpecAt, nullptr,
                                                               nullptr);
                    err != lc::kNoErr)
                    return err;
            }
            // The paragraph's own key is the new record's key: set below.
            std::uint8_t* fresh = nullptr;
            // The insertion comes after the recursion, which may add styles to this same list; no
            // pointer into the list is held while that happens.
            if (lc::ErrCode err = FSInsertElements(into, -2, 1, 1, &fresh); err != lc::kNoErr)
                return err;
            // The list has already put the new record's key into it. It must be read now, because
            // the whole element is overwritten below and gets the key back from `record`.
            targetKey = IdAt(fresh, kStyleKeyAt);
            StyleRecord record;
            InitStyleRecord(&record);
            record.flags = static_cast<std::uint16_t>(kStyleNew | (lc::LoadLE16(source) & 1u));
            std::memcpy(reinterpret_cast<std::uint8_t*>(&record) + kStyleBodyAt, copy + kStyleBodyAt,
                        kStyleBodyBytes);
            lc::StoreLE32(record.paraSpec + 6, static_cast<std::uint32_t>(targetKey));
            std::memcpy(record.name, copy + kStyleNameAt, kStyleNameSize);
            record.name[kStyleNameSize - 1] = 0;
            record.basedOn = basedOn;
            // Still the source's key at this point; End translates it through the style map.
            record.next = static_cast<std::int32_t>(lc::LoadLE32(copy + kStyleNextAt));
            record.key = targetKey;
            std::memcpy(fresh, &record, sizeof record);
            lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(into));
            const lc::ErrCode release = FSReleaseElement(into);
            if (err == lc::kNoErr)
                err = release;
            if (err != lc::kNoErr)
                return err;
        }
        // Entered only once the style is complete, or was found by name, so a failure on the way
        // leaves no pair for an unfinished record.
        if (lc::ErrCode err = SetIdMapEntry(m_maps[kStyles], *key, targetKey); err != lc::kNoErr)
            return err;
    }
    if (targetBody) {
        // The body is read back from the target list, so one path serves a style just copied, one
        // matched by name and one already in the map. For a matched style it gives the target's
        // own formatting, not the source's.
        const std::int32_t targetIndex = FSIndexOfId(into, targetKey);
        if (targetIndex < 0)
            return lc::Fail(kErrStoreNoId);
        std::uint8_t target[kStyleRecordSize];
        if (lc::ErrCode err = ReadCopy(into, targetIndex, target, sizeof target); err != lc::kNoErr)
            return err;
        std::memcpy(targetBody, target + kStyleBodyAt, kStyleBodyBytes);
    }
    *key = targetKey;
    return lc::kNoErr;
}
