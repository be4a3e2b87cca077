// Inks and the ink setup (Inks.h).
#include "color/Inks.h"

#include "color/ColorList.h"
#include "color/ColorRecords.h"
#include "color/TintChains.h"

#include "store/PageRecords.h"
#include "store/StoreLists.h"

#include "foundation/ResourceStrings.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads and edits the publication's ink and colour records through an InkSetup over three store
// lists, builds the table of output inks, merges inks into a list and opens the lists for writing.
// Work on a trial basis goes through Clone, which copies the colour, name and ink lists; setters
// then change the copies, and Commit writes them back to the lists they came from. Record access
// goes mostly through ReadRecord and ChangeRecord, which refuse a bad index or record size. Inks
// and colours are tied by name rather than by position. The parallel arrays in the clone code keep
// the order colours, names, inks.
enum : std::size_t { kColorsAt, kNamesAt, kInksAt };

// The element size must equal the record's, because the read fills *out with one whole element. A
// negative index is turned away before the cast to unsigned.
template <typename Record>
bool ReadRecord(HSTORELIST list, std::int32_t index, Record* out)
{
    return list != 0 && index >= 0 && FSGetListElementSize(list) == sizeof(Record) &&
           static_cast<std::uint32_t>(index) < FSGetListElementCount(list) &&
           FSReadBytes(list, index, 1, out) == lc::kNoErr;
}

// Record `index` changed in place by `change` and marked; false when it cannot be.
template <typename Record, typename Change>
bool ChangeRecord(HSTORELIST list, std::int32_t index, Change change)
{
    // The probe's contents are not used: reading it checks the list, the index and the record size
    // before the raw element pointer is cast to Record.
    Record probe;
    if (!ReadRecord(list, index, &probe))
        return false;
    std::uint8_t* stored = nullptr;
    if (FSReadElement(list, index, &stored, nullptr) != lc::kNoErr)
        return false;
    change(reinterpret_cast<Record*>(stored));
    FSSetListChanged(list);
    // The block is marked while the element is still held, and the result is kept so that the
    // release runs whether or not marking worked.
    const lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(list));
    lc::IgnoreCode(FSReleaseElement(list), "the record changed above");
    return err == lc::kNoErr;
}

// `to` must have room for 32 bytes. At most 31 characters are copied over zeros, so the result is
// terminated and a 40-character name keeps its first 31.
void CopyName(char* to, const char* from)
{
    std::memset(to, 0, 32);
    std::memcpy(to, from, strnlen(from, 31));
}

// Clearing the whole field first leaves no tail of a longer old text behind a shorter new one.
// `to` needs kScreenTextMax + 1 bytes.
void CopyScreenText(char* to, const char* from)
{
    std::memset(to, 0, kScreenTextMax + 1);
    std::memcpy(to, from, strnlen(from, kScreenTextMax));
}

void ReadScreenTexts(const char* angleField, const char* rulingField, char* angle, char* ruling)
{
    if (angle)
        CopyScreenText(angle, angleField);
    if (ruling)
        CopyScreenText(ruling, rulingField);
}

// A spot colour that prints on a plate of its own: from index 4 on, no tint, no ink mix, not
// a free slot or removed.
bool IsOwnPlateSpot(const ColorRecord& color, std::int32_t index)
{
    // The kind is a field of several bits, so it is shifted down and compared, not tested as a
    // flag. The name must not be empty because callers find or create the ink by it.
    return index >= kFirstAddedColor &&
           ((color.flags & kColorKindMask) >> kColorKindShift) == kColorKindSpot &&
           (color.flags & (kColorIsTint | kColorFreeSlot | kColorRemoved)) == 0 &&
           color.model != kColorModelInkMix && color.name[0] != '\0';
}

// The name search gives an ink id, which is then turned into the ink's current position in the
// list; -1 means no ink has the name.
std::int32_t InkIndexOf(HSTORELIST inks, const char* name)
{
    std::int32_t id = -1;
    return FindInkIdByName(inks, name, &id) ? FSIndexOfId(inks, id) : -1;
}

// The list emptied and given every record of `from`.
lc::ErrCode ReplaceRecords(HSTORELIST list, HSTORELIST from)
{
    // Empty lists skip their step, so an empty source simply leaves the target empty. The target
    // keeps its handle; only its records are replaced.
    if (const std::uint32_t count = FSGetListElementCount(list); count != 0)
        if (lc::ErrCode err = FSChangeElements(list, 1, 0, count, 0, 0); err != lc::kNoErr)
            return err;
    if (const std::uint32_t count = FSGetListElementCount(from); count != 0)
        if (lc::ErrCode err = FSChangeElements(from, 2, 0, count, list, -2); err != lc::kNoErr)
            return err;
    FSSetListChanged(list);
    return lc::kNoErr;
}

}  // namespace

// On success the caller owns *block; on failure it is 0. Null data is accepted only with size 0,
// which still makes a block but skips the lock and copy.
lc::ErrCode CopyToNewBlock(const void* data, std::uint32_t size, HGLOBAL* block)
{
    if (!block || (!data && size != 0))
        return lc::Fail(lc::kErrRefused);
    *block = 0;
    HGLOBAL copy = 0;
    if (lc::ErrCode err = VMNewHandle(size, &copy); err != lc::kNoErr)
        return err;
    if (size != 0) {
        void* to = nullptr;
        if (lc::ErrCode err = VMLockHandle(copy, &to); err != lc::kNoErr) {
            lc::IgnoreCode(VMDisposeHandle(copy), "never handed out");
            return err;
        }
        std::memcpy(to, data, size);
        lc::IgnoreCode(VMUnlockHandle(copy), "locked above");
    }
    *block = copy;
    return lc::kNoErr;
}

// Only the handles are stored. The lists still belong to the caller, and the destructor leaves
// them alone unless this setup is a clone.
InkSetup::InkSetup(HSTORELIST colors, HSTORELIST inks, HSTORELIST names)
    : m_colors(colors), m_inks(inks), m_names(names)
{
}

InkSetup::~InkSetup()
{
    if (!IsClone())
        return;
    // Each working copy is closed before it is deleted from the store by its id, so handles and
    // ids must stay in the same order.
    HSTORELIST* lists[] = {&m_colors, &m_names, &m_inks};
    std::int16_t* ids[] = {&m_colorsId, &m_namesId, &m_inksId};
    for (std::size_t k = 0; k < 3; ++k) {
        lc::IgnoreCode(CloseStoreList(lists[k]), "a working copy");
        lc::IgnoreCode(DeleteStoreList(m_owner, ids[k]), "a working copy");
    }
}

std::unique_ptr<InkSetup> InkSetup::Clone(HSTORE store) const
{
    if (store == 0)
        return nullptr;
    auto clone = std::make_unique<InkSetup>(0, 0, 0);
    // The owner is set before the first copy, so when a later copy fails the destructor knows
    // which store to delete the finished ones from.
    clone->m_owner = store;
    const HSTORELIST sources[] = {m_colors, m_names, m_inks};
    HSTORELIST* copies[] = {&clone->m_colors, &clone->m_names, &clone->m_inks};
    std::int16_t* ids[] = {&clone->m_colorsId, &clone->m_namesId, &clone->m_inksId};
    for (std::size_t k = 0; k < 3; ++k) {
        if (sources[k] == 0 || CopyRecordList(sources[k], store, ids[k], copies[k]) != lc::kNoErr)
            return nullptr;   // the clone deletes what was made
        // Remembers the list each copy was made from, which is where Commit writes the records
        // back.
        clone->m_targets[k] = sources[k];
    }
    return clone;
}

// Works on a clone only; a setup over the caller's own lists has nothing to write back. Without
// this call, the changes made in the clone disappear with it. The lists are replaced one after
// another, and the first error ends the run.
lc::ErrCode InkSetup::Commit()
{
    if (!IsClone())
        return lc::Fail(lc::kErrRefused);
    const HSTORELIST working[] = {m_colors, m_names, m_inks};
    for (std::size_t k = 0; k < 3; ++k)
        if (lc::ErrCode err = ReplaceRecords(m_targets[k], working[k]); err != lc::kNoErr)
            return err;
    return lc::kNoErr;
}

// Returns 1 with the name, or 0 with `name` untouched. The buffer needs 32 bytes.
int InkSetup::ColorName(std::int32_t index, char* name) const
{
    ColorRecord color;
    if (!name || !ReadRecord(m_colors, index, &color))
        return 0;
    CopyName(name, color.name);
    return 1;
}

int InkSetup::InkName(std::int32_t index, char* name) const
{
    InkRecord ink;
    if (!name || !ReadRecord(m_inks, index, &ink))
        return 0;
    CopyName(name, ink.name);
    return 1;
}

// The kind comes back shifted down, so it compares directly with values such as kColorKindSpot.
int InkSetup::ColorKind(std::int32_t index, std::uint16_t* kind) const
{
    ColorRecord color;
    if (!kind || !ReadRecord(m_colors, index, &color))
        return 0;
    *kind = static_cast<std::uint16_t>((color.flags & kColorKindMask) >> kColorKindShift);
    return 1;
}

int InkSetup::SpotPrints(std::int32_t index, bool* prints) const
{
    ColorRecord color;
    if (!prints || !ReadRecord(m_colors, index, &color))
        return 0;
    *prints = (color.flags & kColorSpotPrints) != 0;
    return 1;
}

int InkSetup::IsTint(std::int32_t index, bool* tint) const
{
    ColorRecord color;
    if (!tint || !ReadRecord(m_colors, index, &color))
        return 0;
    *tint = (color.flags & kColorIsTint) != 0;
    return 1;
}

int InkSetup::InkPrints(std::int32_t index, bool* prints) const
{
    InkRecord ink;
    if (!prints || !ReadRecord(m_inks, index, &ink))
        return 0;
    *prints = (ink.flags & kInkPrints) != 0;
    return 1;
}

// Either text may be null when the caller wants just the other one; a given buffer needs
// kScreenTextMax + 1 bytes.
int InkSetup::ColorScreen(std::int32_t index, char* angle, char* ruling) const
{
    ColorRecord color;
    if (!ReadRecord(m_colors, index, &color))
        return 0;
    ReadScreenTexts(color.screenAngle, color.screenRuling, angle, ruling);
    return 1;
}

int InkSetup::InkScreen(std::int32_t index, char* angle, char* ruling) const
{
    InkRecord ink;
    if (!ReadRecord(m_inks, index, &ink))
        return 0;
    ReadScreenTexts(ink.screenAngle, ink.screenRuling, angle, ruling);
    return 1;
}

// Only the one flag bit changes. The cast is there because the bit operations widen the 16-bit
// flags to int.
int InkSetup::SetSpotPrints(std::int32_t index, bool prints)
{
    return ChangeRecord<ColorRecord>(m_colors, index, [&](ColorRecord* color) {
        color->flags = static_cast<std::uint16_t>(prints ? color->flags | kColorSpotPrints
                                                         : color->flags & ~kColorSpotPrints);
    });
}

int InkSetup::SetInkPrints(std::int32_t index, bool prints)
{
    return ChangeRecord<InkRecord>(m_inks, index, [&](InkRecord* ink) {
        ink->flags = static_cast<std::uint16_t>(prints ? ink->flags | kInkPrints
                                                       : ink->flags & ~kInkPrints);
    });
}

// A null text leaves the stored one as it is, while an empty string clears it.
int InkSetup::SetColorScreen(std::int32_t index, const char* angle, const char* ruling)
{
    return ChangeRecord<ColorRecord>(m_colors, index, [&](ColorRecord* color) {
        if (angle)
            CopyScreenText(color->screenAngle, angle);
        if (ruling)
            CopyScreenText(color->screenRuling, ruling);
    });
}

int InkSetup::SetInkScreen(std::int32_t index, const char* angle, const char* ruling)
{
    return ChangeRecord<InkRecord>(m_inks, index, [&](InkRecord* ink) {
        if (angle)
            CopyScreenText(ink->screenAngle, angle);
        if (ruling)
            CopyScreenText(ink->screenRuling, ruling);
    });
}

// The 16-bit value is split over two byte fields, low byte first: 300 is 0x012C, so copiedByte
// gets 0x2C (44) and reserved57 gets 1. With `own` false both bytes become 0 and the flag is
// cleared, whatever `value` holds.
int InkSetup::SetInkOwnValue(std::int32_t index, bool own, std::int16_t value)
{
    return ChangeRecord<InkRecord>(m_inks, index, [&](InkRecord* ink) {
        const auto word = static_cast<std::uint16_t>(own ? value : 0);
        ink->copiedByte = static_cast<std::uint8_t>(word & 0xFF);
        ink->reserved57 = static_cast<std::uint8_t>(word >> 8);
        ink->flags = static_cast<std::uint16_t>(own ? ink->flags | kInkCopiedBit
                                                    : ink->flags & ~kInkCopiedBit);
    });
}

int InkSetup::SetColorOutputValue(std::int32_t index, bool own, std::uint16_t value)
{
    return ChangeRecord<ColorRecord>(m_colors, index, [&](ColorRecord* color) {
        // Turning the own value off also zeroes the number, so no old value stays behind the
        // cleared flag. This flag lives in flags2, not in flags.
        color->outputValue = own ? value : 0;
        color->flags2 = static_cast<std::uint16_t>(own ? color->flags2 | kColorOwnOutputValue
                                                       : color->flags2 & ~kColorOwnOutputValue);
    });
}

// *ink is set to -1 before anything can fail. The result 0 covers both an unreadable colour and a
// colour with no ink of its name.
int InkSetup::FindColorInk(std::int32_t index, std::int32_t* ink) const
{
    if (ink)
        *ink = -1;
    ColorRecord color;
    if (!ink || !ReadRecord(m_colors, index, &color))
        return 0;
    // The name is searched as a C string, so the local copy is terminated in case the stored field
    // is full.
    color.name[sizeof color.name - 1] = '\0';
    *ink = InkIndexOf(m_inks, color.name);
    return *ink >= 0 ? 1 : 0;
}

// The table has three parts in order: one entry per process ink, the list's other inks by index,
// then own-plate spot colours that have no ink yet. For a list holding only a non-process ink
// "Gold", and one such spot colour "Ruby", that makes kProcessInkCount + 2 entries. The caller
// owns the block; on failure *table is 0 and *count is 0.
lc::ErrCode BuildInkTable(const InkSetup& setup, HGLOBAL* table, std::int32_t* count)
{
    if (!table || !count)
        return lc::Fail(lc::kErrRefused);
    *table = 0;
    *count = 0;
    std::vector<InkTableEntry> entries;
    const HSTORELIST inks = setup.Inks();
    for (int k = 0; k < kProcessInkCount; ++k) {
        char name[33] = {};
        static_cast<void>(lc::GetResString(
            0, kProcessInkNameFirst + static_cast<std::uint32_t>(k), name, sizeof name));
        // A process ink gets its entry even when its name cannot be loaded or the list lacks it;
        // its list index is then -1.
        const std::int32_t ink = name[0] ? InkIndexOf(inks, name) : -1;
        entries.push_back({kInkEntryProcess, kProcessInkCyan + k, ink});
    }
    const std::uint32_t inkCount = FSGetListElementCount(inks);
    for (std::uint32_t i = 0; i < inkCount; ++i) {
        InkRecord ink;
        // ReadRecord only answers true or false, so the error code is taken from the list's
        // status, with kErrRefused when the list reports none.
        if (!ReadRecord(inks, static_cast<std::int32_t>(i), &ink))
            return lc::Fail(FSIterStatus(inks) ? FSIterStatus(inks) : lc::kErrRefused);
        ink.name[sizeof ink.name - 1] = '\0';
        std::int32_t process = -1;
        // Process inks already have their entries from the first loop and would otherwise appear
        // twice.
        if (!GetProcessInkId(ink.name, &process))
            entries.push_back({kInkEntryInk, static_cast<std::int32_t>(i), -1});
    }
    const HSTORELIST colors = setup.Colors();
    const std::uint32_t colorCount = FSGetListElementCount(colors);
    for (std::uint32_t i = 0; i < colorCount; ++i) {
        ColorRecord color;
        if (!ReadRecord(colors, static_cast<std::int32_t>(i), &color))
            return lc::Fail(FSIterStatus(colors) ? FSIterStatus(colors) : lc::kErrRefused);
        color.name[sizeof color.name - 1] = '\0';
        // A spot colour whose name is in the ink list is already represented by that ink's entry.
        if (IsOwnPlateSpot(color, static_cast<std::int32_t>(i)) && InkIndexOf(inks, color.name) < 0)
            entries.push_back({kInkEntrySpot, static_cast<std::int32_t>(i), -1});
    }
    const auto bytes = static_cast<std::uint32_t>(entries.size() * sizeof(InkTableEntry));
    HGLOBAL block = 0;
    if (lc::ErrCode err = CopyToNewBlock(entries.data(), bytes, &block); err != lc::kNoErr)
        return err;
    *table = block;
    *count = static_cast<std::int32_t>(entries.size());
    return lc::kNoErr;
}

namespace {

// Only names are given: the other fields stay zero, except `value`, which is -1 as in the ink
// entries made for placed graphics. Names longer than 31 characters are cut.
lc::ErrCode MergeNames(HSTORELIST inks, const std::vector<std::string>& names)
{
    std::vector<InkTransfer> entries(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        entries[i].value = -1;
        CopyName(entries[i].name, names[i].c_str());
    }
    return MergeInkEntries(inks, entries.data(), entries.size());
}

}  // namespace

// The merge takes its entries in a memory block, so they are copied into a temporary one that is
// disposed of here. With no entries the list is not touched.
lc::ErrCode MergeInkEntries(HSTORELIST inks, const InkTransfer* entries, std::size_t count)
{
    if (count == 0)
        return lc::kNoErr;
    HGLOBAL block = 0;
    lc::ErrCode err =
        CopyToNewBlock(entries, static_cast<std::uint32_t>(count * sizeof(InkTransfer)), &block);
    if (err == lc::kNoErr)
        err = MergeInksIntoList(inks, block, 0);
    lc::IgnoreCode(VMDisposeHandle(block), "merged");
    return err;
}

// Merges the process inks by their names from the string resources; a name that cannot be loaded
// is left out.
lc::ErrCode MergeEngineInks(HSTORELIST inks)
{
    std::vector<std::string> names;
    for (int k = 0; k < kProcessInkCount; ++k) {
        char name[33] = {};
        if (lc::GetResString(0, kProcessInkNameFirst + static_cast<std::uint32_t>(k), name,
                             sizeof name) > 0)
            names.emplace_back(name);
    }
    return MergeNames(inks, names);
}

// Merges an ink for each spot colour with a plate of its own. The inks already in the list are not
// cleared here. Both record sizes are checked first because FSReadBytes fills a ColorRecord
// directly.
lc::ErrCode RebuildInksFromColors(HSTORELIST colors, HSTORELIST inks)
{
    if (colors == 0 || FSGetListElementSize(colors) != sizeof(ColorRecord) || inks == 0 ||
        FSGetListElementSize(inks) != sizeof(InkRecord))
        return lc::Fail(lc::kErrRefused);
    std::vector<std::string> names;
    const std::uint32_t count = FSGetListElementCount(colors);
    for (std::uint32_t i = 0; i < count; ++i) {
        ColorRecord color;
        if (lc::ErrCode err = FSReadBytes(colors, static_cast<std::int32_t>(i), 1, &color);
            err != lc::kNoErr)
            return err;
        color.name[sizeof color.name - 1] = '\0';
        if (IsOwnPlateSpot(color, static_cast<std::int32_t>(i)))
            names.emplace_back(color.name);
    }
    // The names are merged in one call after all colours have been read, so a read error leaves
    // the ink list unchanged.
    return MergeNames(inks, names);
}

// Closes the two lists Open opened. `names` is left alone because it is the publication's own
// handle.
WritablePubColorLists::~WritablePubColorLists()
{
    lc::IgnoreCode(CloseStoreList(&colors), "opened here");
    lc::IgnoreCode(CloseStoreList(&inks), "opened here");
}

// The error code tells which list failed to open. If the ink list fails, the colour list stays
// open until the destructor closes it.
lc::ErrCode WritablePubColorLists::Open()
{
    const DocumentState& state = CurrentPub();
    if (state.store == 0 || OpenStoreList(state.store, state.settings.colorListId, 1, &colors) !=
                                lc::kNoErr)
        return lc::Fail(kErrColorListOpen);
    if (OpenStoreList(state.store, state.settings.inkListId, 1, &inks) != lc::kNoErr)
        return lc::Fail(kErrInkListOpen);
    names = state.tempListHandles[kTempColorArray];
    return lc::kNoErr;
}
