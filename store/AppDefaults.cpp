// The application defaults on the defaults store's side: the default lists and the built-in
// defaults, the working copies, reading the defaults into the current state, storing them
// back. The defaults file is AppDefaultsFile.cpp's.
//
// Who owns what:
//  - DEFAULTSLISTS (TheState().lists) names every default list; only LoadAppDefaults fills it
//    (from a DEFAULTSLISTS it built whole) and only DiscardAppDefaults empties it.
//  - The handles ReadDefaults opens are recorded in TheState().handles; the current state gets
//    copies of four of them, and CloseDefaultsHandles clears those copies only where they are
//    still ours.
//  - Loading is all or nothing: every list made on the way is deleted again on a failure, so
//    the defaults store is as it was.
#include "store/AppDefaults.h"

#include "store/AppDefaultsInternal.h"
#include "store/DefaultsRecord.h"
#include "store/FrameOptions.h"
#include "store/Layers.h"
#include "store/NewOpen.h"
#include "store/PageRecords.h"
#include "store/PrivateData.h"
#include "store/StoreDescription.h"
#include "store/StoreLists.h"
#include "store/StyleRecord.h"
#include "store/services/ColorServices.h"
#include "store/services/ComposeServices.h"
#include "store/services/DialogsServices.h"
#include "store/services/PaletteServices.h"
#include "store/services/ShellServices.h"
#include "store/services/TextServices.h"
#include "store/services/ToolsServices.h"
#include "store/services/ViewServices.h"

#include "foundation/ResourceStrings.h"
#include "platform/base/ByteOrder.h"
#include "platform/memory/Memory.h"

#include <cstring>

namespace {

// ---- Record fields written here -----------------------------------------------------------
// Colour records (type 21, 210 bytes): name 0 (32 bytes), flag word 32 (bit 3, bit 4, the
// two-bit fields of bits 8-9 and 10-11), origin in bits 3-5 of byte 34 (1 process, 3 RGB),
// model word 36 (0 process, 2 RGB), components from 38: four 16-bit process values, or the
// three RGB bytes.
constexpr std::size_t kColorRecordSize = 210;
// The name field is a fixed 32 bytes. AddColors zero-fills it before the string goes in, and
// BuildColorNameArray copies 31 bytes of it so that its own entry ends in a zero.
constexpr std::size_t kColorNameSize = 32;
constexpr std::size_t kColorFlagsAt = 32;
constexpr std::size_t kColorOriginAt = 34;
constexpr std::size_t kColorModelAt = 36;
constexpr std::size_t kColorComponentsAt = 38;
constexpr std::uint16_t kColorModelProcess = 0;
constexpr std::uint16_t kColorModelRgb = 2;
constexpr std::uint8_t kColorOriginProcess = 1 << 3;
constexpr std::uint8_t kColorOriginRgb = 3 << 3;
constexpr std::int16_t kEngineModelProcess = 2;
constexpr std::int16_t kEngineModelRgb = 1;
static_assert(kColorRecordSize == kDefaultListSizes[kDefaultColorsPos]);

// Style records (StyleRecord.h) and the text specs inside them, by offset in the record: the
// tab spec at 2 (stop count at +3, stops of four bytes from +4), the paragraph spec at 166
// (flags byte +2, style key +6, left and first indents +10 and +12), the type spec at 258
// (font +2, size +4, style bits +10, the word at +30).
constexpr std::size_t kStyleTabSpecAt = 2;
constexpr std::size_t kStyleParaSpecAt = 166;
constexpr std::size_t kStyleTypeSpecAt = 258;
constexpr std::size_t kStyleBasedOnAt = 328;
// These offsets count from the start of the style record, so the spec's own offset is already
// added: the tab count falls at byte 5, the first stop at 6, the paragraph flags at 168, the type
// size at 262.
constexpr std::size_t kTabCountAt = kStyleTabSpecAt + 3;
constexpr std::size_t kFirstTabStopAt = kStyleTabSpecAt + 4;
constexpr std::size_t kParaFlagsAt = kStyleParaSpecAt + 2;
constexpr std::size_t kParaStyleKeyAt = kStyleParaSpecAt + 6;
constexpr std::size_t kParaLeftIndentAt = kStyleParaSpecAt + 10;
constexpr std::size_t kParaFirstIndentAt = kStyleParaSpecAt + 12;
constexpr std::size_t kTypeFontAt = kStyleTypeSpecAt + 2;
constexpr std::size_t kTypeSizeAt = kStyleTypeSpecAt + 4;
constexpr std::size_t kTypeStyleBitsAt = kStyleTypeSpecAt + 10;
constexpr std::size_t kTypeWord30At = kStyleTypeSpecAt + 30;
// The words of a new style that name no style, no backup and no replacement.
constexpr std::size_t kStyleNoneLongs[] = {328, 332, 338, 342, 346};
// This one is a 16-bit word lying between the 32-bit ones at 332 and 338, so AddStyles fills it
// with a separate two-byte store. A four-byte store here would run on into 338.
constexpr std::size_t kStyleNoneWordAt = 336;
constexpr std::uint8_t kParaFlag08 = 0x08;
constexpr std::uint8_t kParaFlag40 = 0x40;
constexpr std::uint16_t kTypeStyleItalic = 0x0002;
static_assert(kStyleRecordSize == kDefaultListSizes[kDefaultStylesPos]);

// Master records: the name in the header's first 32 bytes.
constexpr std::size_t kMasterNameSize = 32;

// Resource strings of the built-in records.
constexpr std::uint32_t kMasterNameString = 11309;
constexpr std::uint32_t kFrameOptsNameString = 10524;

// At most this many rule sets are asked for: the file counts no more.
constexpr std::int32_t kMaxRuleSets = 0xFFFF;

// ---- The built-in colours and styles --------------------------------------------------------

struct BuiltInColor {
    // A resource string id, not text: AddColors looks the string up when it makes the record, so
    // the stored name is the one the resources hold at that moment.
    std::uint32_t name;
    bool process;
    // Full range is 0 to 65535. Process colours use all four values. RGB rows use the first three,
    // which are brought down to one byte each on storing, and leave the fourth at 0.
    std::uint16_t components[4];
    std::uint8_t a, b, c;   // flag bit 3, flag bit 4, the two-bit fields of bits 8-9 and 10-11
};
// The row order becomes the order of records in the colour list, and BuildColorNameArray takes a
// colour's index in its list as the entry's value. Moving a row therefore moves the index of each
// colour after it.
constexpr BuiltInColor kBuiltInColors[] = {
    {10385, false, {65535, 65535, 65535, 0}, 1, 0, 0},   // no colour
    {10372, true, {65535, 65535, 65535, 65535}, 1, 0, 0},  // registration
    {10370, false, {65535, 65535, 65535, 0}, 1, 1, 0},   // paper
    {10371, true, {0, 0, 0, 65535}, 1, 0, 1},            // black
    {10373, false, {65535, 0, 0, 0}, 0, 0, 0},           // red
    {10374, false, {0, 65535, 0, 0}, 0, 0, 0},           // green
    {10375, false, {0, 0, 65535, 0}, 0, 0, 0},           // blue
    {10376, true, {65535, 0, 0, 0}, 0, 0, 1},            // cyan
    {10377, true, {0, 65535, 0, 0}, 0, 0, 1},            // magenta
    {10378, true, {0, 0, 65535, 0}, 0, 0, 1},            // yellow
};

struct BuiltInStyle {
    std::uint32_t name;
    // A value of 120 is 12 points, 240 is 24 points.
    std::uint16_t size;          // tenths of a point
    bool italic;
    bool clearFlag08;
    bool setFlag40;
    bool hangingIndent;          // indents 240 and -240 and a tab stop at 240
    bool basedOnPrevious;
};
// The order matters for the rows with basedOnPrevious set, which take the key of the row just
// above. The first row must not set it, because no key is known yet at that point.
constexpr BuiltInStyle kBuiltInStyles[] = {
    {10501, 120, false, false, false, false, false},   // body text
    {10506, 100, true, true, false, false, false},     // caption
    {10513, 120, false, false, false, true, false},    // hanging indent
    {10507, 240, false, true, true, false, false},     // headline
    {10508, 180, false, true, true, false, true},      // subhead 1, on the headline
    {10509, 120, false, true, true, false, true},      // subhead 2, on subhead 1
};
constexpr std::int16_t kHangingIndent = 240;

// ---- The state ------------------------------------------------------------------------------

void ClearLists(DEFAULTSLISTS* lists)
{
    // Zeroing alone is not enough: the code tests for -1 to mean "no list", so an id left at 0
    // would count as a list that exists. The counts, sums and the changed mark do start at 0.
    std::memset(lists, 0, sizeof *lists);
    for (std::size_t pos = 0; pos < kDefaultListCount; ++pos)
        lists->listIds[pos] = -1;
    lists->settingsListId = -1;
    lists->colorArrayId = lists->stylesCopyId = lists->frameOptsCopyId = -1;
}

// True while even one id is set. LoadAppDefaults uses this to refuse a second load on top of a
// first, which would otherwise lose the ids of the lists already made.
bool AnyListNamed(const DEFAULTSLISTS& lists)
{
    for (std::size_t pos = 0; pos < kDefaultListCount; ++pos)
        if (lists.listIds[pos] != -1)
            return true;
    return lists.settingsListId != -1 || lists.colorArrayId != -1 || lists.stylesCopyId != -1 ||
           lists.frameOptsCopyId != -1;
}

// The lists are the ids of what lies in the defaults store; the handles are those of the lists
// currently open. Ids outlive handles: CloseDefaultsHandles drops the handles and leaves the lists
// in place.
struct State {
    DEFAULTSLISTS lists;
    DefaultsHandles handles{};
};

State& TheState();

State& TheState()
{
    // Built once, on the first call. The lambda runs ClearLists before anyone can see the object,
    // so AnyListNamed answers false until a load has succeeded.
    static State state = [] {
        State s;
        ClearLists(&s.lists);
        return s;
    }();
    return state;
}

// ---- Lists ----------------------------------------------------------------------------------

// Marks what was written into the handle's current element.
lc::ErrCode MarkWritten(HSTORELIST list)
{
    // Works on the block the handle stands in, so it has to be called while the handle is still on
    // the element just written, before another element is read or inserted through it.
    FSSetListChanged(list);
    return FSMarkModified(FSGetListCurrentBlock(list));
}

// Appends a zeroed record to `list`, lets `fill` write it (its store id is in place) and marks
// it. A failed mark takes the record out again.
template <typename Fill>
lc::ErrCode AppendRecord(HSTORELIST list, Fill fill)
{
    // The record is filled in place in the store's memory. It is valid for `fill` only until the
    // release below, so `fill` must not keep the pointer.
    std::uint8_t* record = nullptr;
    if (lc::ErrCode err = FSInsertElements(list, -2, 1, 1, &record); err != lc::kNoErr)
        return err;
    lc::ErrCode err = fill(record);
    if (err == lc::kNoErr)
        err = MarkWritten(list);
    // The index is taken while the new element is still the current one. The removal below needs
    // it after the lock has been given up.
    const std::int32_t index = FSCurrentIndex(list);
    lc::IgnoreCode(FSReleaseElement(list), "the lock taken above");
    if (err != lc::kNoErr)
        lc::IgnoreCode(FSChangeElements(list, 1, index, 1, 0, 0), "the first failure wins");
    return err;
}

void CopyResName(std::uint32_t id, char* field, std::size_t size)
{
    // Zeroing the whole field first means the bytes behind a short name are 0 and not leftovers.
    // They are part of the record and so count in the sums ComputeDefaultListSums makes.
    std::memset(field, 0, size);
    // A missing string leaves the name empty.
    static_cast<void>(lc::GetResString(0, id, field, static_cast<std::int32_t>(size)));
}

// Makes a new list of the given type and copies all elements of the source into it. `copyId` is
// written only on success, so a caller that set it to -1 beforehand can tell from it whether a
// copy exists.
lc::ErrCode CopyWholeList(HSTORE store, std::int16_t sourceId, std::uint8_t type,
                          std::int16_t* copyId)
{
    std::int16_t id = -1;
    if (lc::ErrCode err = NewStoreList(store, type, &id); err != lc::kNoErr)
        return err;
    ScopedList source;
    ScopedList target;
    lc::ErrCode err = source.Open(store, sourceId, 0);
    if (err == lc::kNoErr)
        err = target.Open(store, id, 1);
    const std::uint32_t count = FSGetListElementCount(source.Handle());
    // An empty source skips this step and gives an empty copy, which is a success. Otherwise
    // elements 0 to count - 1 go to the end of the target in one call.
    if (err == lc::kNoErr && count != 0)
        err = FSChangeElements(source.Handle(), 2, 0, count, target.Handle(), -2);
    // The close of the written list counts as part of the copy: if it fails, the copy is deleted
    // like one that failed half way.
    if (err == lc::kNoErr)
        err = target.Close();
    if (err != lc::kNoErr) {
        // Closed before the delete, so that the list is not still open through our handle when it
        // goes.
        lc::IgnoreCode(target.Close(), "the first failure is answered");
        lc::IgnoreCode(DeleteStoreList(store, &id), "the first failure is answered");
        return err;
    }
    *copyId = id;
    return lc::kNoErr;
}

// Deletes the list `id` names; -1 afterwards unless the delete fails.
std::int16_t DeletedOrKept(HSTORE store, std::int16_t id)
{
    // `id` is a local copy of the argument; what DeleteStoreList leaves in it is the answer. The
    // caller must store the result back, or it keeps naming a list that is gone.
    lc::IgnoreCode(DeleteStoreList(store, &id), "a list that stays keeps its id");
    return id;
}

void DeleteWorkingCopies(HSTORE store, DEFAULTSLISTS* lists)
{
    lists->colorArrayId = DeletedOrKept(store, lists->colorArrayId);
    lists->stylesCopyId = DeletedOrKept(store, lists->stylesCopyId);
    lists->frameOptsCopyId = DeletedOrKept(store, lists->frameOptsCopyId);
}

// The copies stand beside the default lists: ReadDefaults opens both, and SetAppDefaults does not
// run without the handles of all three copies. The lists themselves must be complete before this
// is called, since their contents are duplicated here.
lc::ErrCode MakeWorkingCopies(HSTORE store, DEFAULTSLISTS* lists, const ColorServices& color)
{
    std::int16_t colors = -1;
    std::int16_t styles = -1;
    std::int16_t frameOpts = -1;
    lc::ErrCode err = color.duplicateColorArray(store, lists->listIds[kDefaultColorsPos], &colors);
    if (err == lc::kNoErr)
        err = CopyWholeList(store, lists->listIds[kDefaultStylesPos], kStyleRecordType, &styles);
    if (err == lc::kNoErr)
        err = CopyWholeList(store, lists->listIds[kDefaultFrameOptsPos], kNamedFrameOptsType,
                            &frameOpts);
    // The ids are stored before the failure is looked at, because DeleteWorkingCopies finds the
    // copies through `lists`. If the styles copy fails, the colour array's id is there to be
    // deleted and the other two are still -1.
    lists->colorArrayId = colors;
    lists->stylesCopyId = styles;
    lists->frameOptsCopyId = frameOpts;
    if (err != lc::kNoErr)
        DeleteWorkingCopies(store, lists);
    return err;
}

// ---- The built-in lists ---------------------------------------------------------------------

lc::ErrCode AddColors(HSTORELIST colors, const ColorServices& color)
{
    for (const BuiltInColor& c : kBuiltInColors) {
        // Each colour is its own AppendRecord, so a failure takes out only the colour being made.
        // Those before it stay in the list until BuildBuiltInDefaults deletes the lists as a
        // whole.
        lc::ErrCode err = AppendRecord(colors, [&](std::uint8_t* r) {
            CopyResName(c.name, reinterpret_cast<char*>(r), kColorNameSize);
            std::uint16_t flags = 0;
            if (c.a)
                flags |= 0x0008;
            if (c.b)
                flags |= 0x0010;
            // The same two-bit value goes into both fields: 1 gives 0x0100 and 0x0400, together
            // 0x0500. Black, which also has bit 3, ends as 0x0508, cyan as 0x0500 and paper, with
            // bits 3 and 4, as 0x0018.
            flags |= static_cast<std::uint16_t>((c.c & 3u) << 8 | (c.c & 3u) << 10);
            // The built-in spot colours print their own plates until Ink setup turns one off:
            // without the flag a red object would print on no plate of a separation.
            if (!c.process && c.a == 0 && c.c == 0)
                flags |= 0x1000;
            lc::StoreLE16(r + kColorFlagsAt, flags);
            r[kColorOriginAt] = c.process ? kColorOriginProcess : kColorOriginRgb;
            lc::StoreLE16(r + kColorModelAt, c.process ? kColorModelProcess : kColorModelRgb);
            // The model word decides how the bytes from 38 on are read. Process fills bytes 38 to
            // 45 with four little-endian words; RGB fills only 38 to 40, and the rest stays zero
            // from the insert.
            if (c.process) {
                for (std::size_t k = 0; k < 4; ++k)
                    lc::StoreLE16(r + kColorComponentsAt + 2 * k, c.components[k]);
            } else {
                color.rgbTo8Bit(r + kColorComponentsAt, c.components[0], c.components[1],
                                c.components[2]);
            }
            // Comes last because it is handed the record with its model and components already in
            // place. Its result is the result of `fill`, so a colour the engine refuses is taken
            // out of the list again.
            return color.setColorEngineValue(
                r, c.process ? kEngineModelProcess : kEngineModelRgb);
        });
        if (err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

// The colour settings come as one flat memory block and are stored byte for byte. The length is
// kept in `settingsLength`, and only once the bytes are in the list.
lc::ErrCode AddSettingsBlock(HSTORE store, DEFAULTSLISTS* lists, const ColorServices& color)
{
    HGLOBAL flat = 0;
    if (lc::ErrCode err = color.flattenColorSettings(&flat); err != lc::kNoErr)
        return err;
    const std::uint32_t size = VMGetHandleSize(flat);
    void* data = nullptr;
    lc::ErrCode err = VMLockHandle(flat, &data);
    ScopedList list;
    // An empty block is no failure: the list stays empty, nothing is opened, and the length
    // recorded below is 0.
    if (err == lc::kNoErr && size != 0)
        err = list.Open(store, lists->settingsListId, 1);
    // The count passed is the number of bytes, where the record lists pass a number of records:
    // this list takes the block as a run of single bytes.
    if (err == lc::kNoErr && size != 0)
        err = FSInsertBytes(list.Handle(), -2, size, 0, data);
    // `data` is set only if the lock succeeded, so it tells whether there is a lock to give back.
    // The handle itself is disposed of on success and failure alike.
    if (data)
        lc::IgnoreCode(VMUnlockHandle(flat), "locked above");
    lc::IgnoreCode(VMDisposeHandle(flat), "ours");
    if (err == lc::kNoErr)
        lists->settingsLength = size;
    return err;
}

lc::ErrCode AddRuleSets(HSTORELIST ruleSets, const ComposeServices& compose)
{
    const std::size_t size = kDefaultListSizes[kDefaultRuleSetsPos];
    std::uint8_t entry[72];
    static_assert(sizeof entry == size);
    // Indices are asked for from 0 upwards until the composer answers that there is none. The
    // first missing index ends the list, so a gap would hide what comes after it.
    for (std::int32_t index = 0; index < kMaxRuleSets; ++index) {
        // Cleared on every turn, so that bytes the composer does not write are 0 instead of those
        // of the rule set before.
        std::memset(entry, 0, sizeof entry);
        if (!compose.getRuleSetEntry(index, entry))
            break;
        if (lc::ErrCode err = FSInsertBytes(ruleSets, -2, 1, 0, entry); err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

lc::ErrCode AddStyles(HSTORELIST styles, const DEFAULTSREC& defaults)
{
    // Carries the key from one style to the next for basedOnPrevious. It is -1 before the first
    // style, the same "none" that the based-on field gets by default.
    std::int32_t previousKey = -1;
    for (const BuiltInStyle& s : kBuiltInStyles) {
        std::int32_t key = -1;
        lc::ErrCode err = AppendRecord(styles, [&](std::uint8_t* r) {
            // The store has already put the key into the new record. It is read first because it
            // is needed twice: in the paragraph spec below and as the base of the following style.
            key = static_cast<std::int32_t>(lc::LoadLE32(r + kStyleKeyAt));
            // The based-on field at 328 is among these. Each style therefore starts out based on
            // nothing, and the step at the end overwrites that for the subheads.
            for (const std::size_t at : kStyleNoneLongs)
                lc::StoreLE32(r + at, 0xFFFFFFFFu);
            lc::StoreLE16(r + kStyleNoneWordAt, 0xFFFF);
            // All three specs start as copies of the defaults record's. The changes for the single
            // style must follow these copies, or they would be overwritten by them.
            std::memcpy(r + kStyleTypeSpecAt, defaults.typeSpec, sizeof defaults.typeSpec);
            std::memcpy(r + kStyleParaSpecAt, defaults.paraSpec, sizeof defaults.paraSpec);
            std::memcpy(r + kStyleTabSpecAt, defaults.tabSpec, sizeof defaults.tabSpec);
            // This field lies inside the paragraph spec just copied, so it holds whatever the
            // defaults had there. Each style's paragraph spec has to name the style's own key
            // instead.
            lc::StoreLE32(r + kParaStyleKeyAt, static_cast<std::uint32_t>(key));
            lc::StoreLE16(r + kTypeFontAt, lc::LoadLE16(defaults.typeSpec + 2));
            lc::StoreLE16(r + kTypeWord30At, 1);
            CopyResName(s.name, reinterpret_cast<char*>(r + kStyleNameAt), kStyleNameSize);
            lc::StoreLE16(r + kTypeSizeAt, s.size);
            if (s.italic)
                lc::StoreLE16(r + kTypeStyleBitsAt,
                              lc::LoadLE16(r + kTypeStyleBitsAt) | kTypeStyleItalic);
            if (s.clearFlag08)
                r[kParaFlagsAt] &= static_cast<std::uint8_t>(~kParaFlag08);
            if (s.setFlag40)
                r[kParaFlagsAt] |= kParaFlag40;
            if (s.hangingIndent) {
                // The negative indent is stored as a 16-bit two's complement value: -240 becomes
                // 0xFF10. Left indent 240 plus first-line indent -240 puts the first line at 0 and
                // the lines after it at 240, where the tab stop also stands.
                lc::StoreLE16(r + kParaLeftIndentAt, static_cast<std::uint16_t>(kHangingIndent));
                lc::StoreLE16(r + kParaFirstIndentAt,
                              static_cast<std::uint16_t>(-kHangingIndent));
                // The count is set to one, not raised by one: stops copied from the defaults no
                // longer count for this style. Of the stop's four bytes the first two hold the
                // position and the others are cleared.
                r[kTabCountAt] = 1;
                std::memset(r + kFirstTabStopAt, 0, 4);
                lc::StoreLE16(r + kFirstTabStopAt, static_cast<std::uint16_t>(kHangingIndent));
            }
            // Based on the style made just before it, by that style's own key (which is the
            // key one below its own while the store gives keys in turn).
            if (s.basedOnPrevious)
                lc::StoreLE32(r + kStyleBasedOnAt, static_cast<std::uint32_t>(previousKey));
            return lc::kNoErr;
        });
        if (err != lc::kNoErr)
            return err;
        // Set only after the style is safely in the list. If the keys ran from 1 to 6, the
        // headline would have 4, subhead 1 key 5 based on 4, and subhead 2 key 6 based on 5.
        previousKey = key;
    }
    return lc::kNoErr;
}

lc::ErrCode AddFrameOptions(HSTORELIST frameOpts, const DEFAULTSREC& defaults)
{
    // The options are worked out in the unnamed form first and then carried over field by field,
    // because the named record has an id and a name of its own that must not be overwritten.
    FRAMEOPTS opts{};
    InitFrameOptsFromDefaults(&defaults, &opts);
    return AppendRecord(frameOpts, [&](std::uint8_t* r) {
        NAMEDFRAMEOPTS named;
        std::memcpy(&named, r, sizeof named);   // keeps the record id the store gave
        named.stroke32 = opts.stroke32;
        named.stroke33 = opts.stroke33;
        named.strokeWeight = opts.strokeWeight;
        named.fill = opts.fill;
        named.corner = opts.corner;
        named.attr40 = opts.attr40;
        named.attr42 = opts.attr42;
        named.attr44 = opts.attr44;
        for (std::size_t k = 0; k < 4; ++k)
            named.insets[k] = opts.insets[k];
        named.option58 = opts.option58;
        named.hAlign = opts.hAlign;
        named.vAlign = opts.vAlign;
        named.fitting = opts.fitting;
        CopyResName(kFrameOptsNameString, named.name, sizeof named.name);
        named.optionWord1 = opts.optionWord1;
        named.optionWord2 = opts.optionWord2;
        named.proportional = opts.proportional;
        // The record is edited in a local struct and copied back whole, so the store's bytes are
        // never accessed through a struct pointer and their alignment does not matter.
        std::memcpy(r, &named, sizeof named);
        return lc::kNoErr;
    });
}

lc::ErrCode AddMasters(HSTORELIST masters, const DEFAULTSREC* defaults, const ToolsServices& tools)
{
    MasterPageRecord pair[2];
    // Whatever is not set below stays zero, padding included, so the two records are the same
    // bytes each time they are built.
    std::memset(pair, 0, sizeof pair);
    const std::uint16_t kinds[2] = {kMasterKindLeft, kMasterKindRight};
    for (std::size_t k = 0; k < 2; ++k) {
        CopyResName(kMasterNameString, reinterpret_cast<char*>(pair[k].header), kMasterNameSize);
        pair[k].kind = kinds[k];
        pair[k].page.flags = kPageIsMaster;
        pair[k].page.objectListId = -1;
        pair[k].page.masterId = kNoMasterPageId;
        pair[k].page.id = 0;   // the store gives each its id
    }
    // Without a defaults record the pages get one column and no gutter. FillBuiltInLists passes
    // the stored record, so there its column values apply.
    const std::uint16_t columns = defaults ? defaults->columnCount : 1;
    const std::uint16_t gutter = defaults ? defaults->columnGutter : 0;
    tools.setColumnGuides(defaults, columns, gutter, &pair[0], &pair[1]);
    // The column guide call was given both records to write to, so the ids are set back to 0
    // before the insert.
    pair[0].page.id = pair[1].page.id = 0;
    // Both pages go in with one call, left before right. ReadDefaults reads element 0 as the
    // current state's master, so the order here decides which page that is.
    return FSInsertBytes(masters, -2, 2, 0, pair);
}

lc::ErrCode AddDefaultLayer(HSTORELIST layers)
{
    LAYERREC layer;
    std::memset(&layer, 0, sizeof layer);
    CopyResName(kDefaultLayerNameString, layer.name, sizeof layer.name);
    layer.flags = kLayerShown;
    // The index and the three colour values stored below must describe the same colour, so both
    // use entry 0 of the layer colours. The next new layer starts from the entry after it, as
    // ReadDefaults works out.
    layer.colorIndex = 0;
    LayerRGB rgb{};
    GetLayerColor(0, &rgb);
    layer.rgb[0] = rgb.red;
    layer.rgb[1] = rgb.green;
    layer.rgb[2] = rgb.blue;
    // Every publication's first layer has the key 1 (ReadDefaults makes it the current layer),
    // whatever keys the store gave before.
    layer.key = kDefaultLayerKey;
    return FSInsertBytes(layers, -2, 1, 0, &layer);
}

// The tables the built-in lists are made with.
struct BuiltInServices {
    // Null until GetBuiltInServices has succeeded. FillBuiltInLists uses them without a test, so
    // it may only be called after that.
    const ColorServices* color = nullptr;
    const ComposeServices* compose = nullptr;
    const ToolsServices* tools = nullptr;
};

lc::ErrCode GetBuiltInServices(BuiltInServices* s)
{
    return GetServices(&s->color, &s->compose, &s->tools);
}

lc::ErrCode FillBuiltInLists(HSTORE store, DEFAULTSLISTS* lists, const BuiltInServices& s)
{
    const ColorServices& color = *s.color;
    ScopedList list;
    // One ScopedList serves one list after the other, opened for writing. A step that fails simply
    // returns: the handle goes with `list`, and the lists already made are deleted by
    // BuildBuiltInDefaults.
    auto open = [&](std::size_t pos) { return list.Open(store, lists->listIds[pos], 1); };

    // The defaults record comes first because the styles, frame options and masters are derived
    // from it. A list without a step here, such as the private data index, stays empty.
    if (lc::ErrCode err = open(kDefaultsRecordPos); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = AppendDefaultsRecord(list.Handle()); err != lc::kNoErr)
        return err;
    // The styles, frame options and masters are made from the record as stored.
    DEFAULTSREC defaults;
    std::uint8_t* stored = nullptr;
    if (lc::ErrCode err = FSReadElement(list.Handle(), 0, &stored, nullptr); err != lc::kNoErr)
        return err;
    // Copied out so that the lock can be given back at once. The list handle is about to be used
    // for other lists, while `defaults` is needed until the masters are made.
    std::memcpy(&defaults, stored, sizeof defaults);
    lc::IgnoreCode(FSReleaseElement(list.Handle()), "the lock taken above");

    // The engine is checked before the inks and colours, since both steps ask it for their values.
    // Its failure is shown to the user here and then answered as a refusal, so the engine's own
    // code does not reach the caller.
    if (lc::ErrCode err = color.checkColorEngine(); err != lc::kNoErr) {
        ShowDefaultsAlert(kAlertColorEngine, err);
        return lc::Fail(lc::kErrRefused);
    }
    if (lc::ErrCode err = color.adoptEngineSettings(); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = open(kDefaultInksPos); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = color.mergeEngineInks(list.Handle()); err != lc::kNoErr)
        return err;

    if (lc::ErrCode err = open(kDefaultColorsPos); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = AddColors(list.Handle(), color); err != lc::kNoErr)
        return err;
    // Closed explicitly so that a failure to finish the colour list is seen, and so that it is not
    // open while AddSettingsBlock works through a handle of its own.
    if (lc::ErrCode err = list.Close(); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = AddSettingsBlock(store, lists, color); err != lc::kNoErr)
        return err;
    // Nothing for the font records.
    if (lc::ErrCode err = open(kDefaultRuleSetsPos); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = AddRuleSets(list.Handle(), *s.compose); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = open(kDefaultStylesPos); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = AddStyles(list.Handle(), defaults); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = open(kDefaultFrameOptsPos); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = AddFrameOptions(list.Handle(), defaults); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = open(kDefaultMastersPos); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = AddMasters(list.Handle(), &defaults, *s.tools); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = open(kDefaultLayersPos); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = AddDefaultLayer(list.Handle()); err != lc::kNoErr)
        return err;
    // The last close is part of the result: a failure here makes the caller delete the lists like
    // any earlier one.
    return list.Close();
}

// Closes *handle when it is open and clears it; the current state's copy `stateSlot` too when
// it still holds the same handle.
void CloseHandle(HSTORELIST* handle, HSTORELIST* stateSlot)
{
    if (*handle == 0)
        return;
    // Compared before the close, while `*handle` still has its value. A publication opened in the
    // meantime may have put its own handle into the slot, and that one must stay.
    if (stateSlot && *stateSlot == *handle)
        *stateSlot = 0;
    lc::IgnoreCode(CloseStoreList(handle), "the defaults handles write through marks");
}

std::uint32_t CountRecords(HSTORE store, std::int16_t id)
{
    ScopedList list;
    // A list that cannot be opened counts as empty. For the one use in ReadDefaults this only
    // means that the next layer colour starts again at 0.
    if (list.Open(store, id, 0) != lc::kNoErr)
        return 0;
    return FSGetListElementCount(list.Handle());
}

}  // namespace

// ---- The colour array of a colour list ----------------------------------------------------

lc::ErrCode BuildColorNameArray(HSTORE store, std::int16_t colorListId, std::int16_t* arrayId)
{
    // Builds one entry per colour, holding the colour's index in the list and its name. `arrayId`
    // is -1 on any failure past this test, and the half-made list is deleted.
    if (!arrayId)
        return lc::Fail(lc::kErrRefused);
    *arrayId = -1;
    HSTORELIST colors = 0;
    if (lc::ErrCode err = OpenStoreList(store, colorListId, 0, &colors); err != lc::kNoErr)
        return err;
    std::int16_t id = -1;
    lc::ErrCode err = NewStoreList(store, kNameEntryType, &id);
    HSTORELIST array = 0;
    if (err == lc::kNoErr)
        err = OpenStoreList(store, id, 1, &array);
    const std::uint32_t count = FSGetListElementCount(colors);
    for (std::uint32_t k = 0; k < count && err == lc::kNoErr; ++k) {
        std::uint8_t* color = nullptr;
        if (err = FSReadElement(colors, static_cast<std::int32_t>(k), &color, nullptr);
            err != lc::kNoErr)
            break;
        std::uint8_t entry[kNameEntrySize] = {};
        // The value is the position in the colour list, so the array matches only as long as no
        // colour is added, removed or moved. After such a change it has to be built again.
        lc::StoreLE32(entry + kNameEntryValueAt, k);
        // One byte less than the field, into an entry that is all zero: a name that fills all 32
        // bytes is cut to 31 and still ends in a zero.
        std::memcpy(entry + kNameEntryNameAt, color, kColorNameSize - 1);
        err = FSInsertBytes(array, -2, 1, 0, entry);
    }
    lc::IgnoreCode(FSReleaseElement(colors), "the lock taken above");
    lc::IgnoreCode(CloseStoreList(&colors), "read only");
    // The array was written to, so the result of its close counts, unless something failed
    // earlier. The colour list was only read, and its close is ignored.
    const lc::ErrCode closed = CloseStoreList(&array);
    if (err == lc::kNoErr)
        err = closed;
    if (err != lc::kNoErr) {
        lc::IgnoreCode(DeleteStoreList(store, &id), "the first failure is answered");
        return err;
    }
    *arrayId = id;
    return lc::kNoErr;
}

// ---- State ----------------------------------------------------------------------------------

const DEFAULTSLISTS& GetAppDefaultsLists()
{
    // A reference to the live state, not a snapshot: what it shows changes with the next load,
    // store or discard. Copy it if the values must last longer.
    return TheState().lists;
}

const DefaultsHandles& GetDefaultsHandles()
{
    return TheState().handles;
}

// ---- Lists ----------------------------------------------------------------------------------

lc::ErrCode CreateDefaultsStore(HSTORE* store)
{
    if (!store)
        return lc::Fail(lc::kErrRefused);
    *store = 0;
    // The description is needed only for the creation and is freed whether or not that worked,
    // with the creation's code kept for the answer.
    STOREDESC desc;
    if (lc::ErrCode err = InitStoreDesc(&desc, false, true); err != lc::kNoErr)
        return err;
    const lc::ErrCode err = FSCreateStore(&desc, store);
    FreeStoreDesc(&desc);
    return err;
}

lc::ErrCode CreateDefaultLists(HSTORE store, DEFAULTSLISTS* lists)
{
    if (!lists)
        return lc::Fail(lc::kErrRefused);
    // All ids are set to -1 before the first list is made. If making one fails, the ids then tell
    // exactly which lists exist, and DeleteDefaultLists can clear them away; this function leaves
    // that to its caller.
    for (std::size_t pos = 0; pos < kDefaultListCount; ++pos)
        lists->listIds[pos] = -1;
    lists->settingsListId = -1;
    for (std::size_t pos = 0; pos < kDefaultListCount; ++pos) {
        std::int16_t id = -1;
        if (lc::ErrCode err = NewStoreList(store, kDefaultListTypes[pos], &id); err != lc::kNoErr)
            return err;
        lists->listIds[pos] = id;
    }
    std::int16_t id = -1;
    if (lc::ErrCode err = NewStoreList(store, kDefaultsSettingsType, &id); err != lc::kNoErr)
        return err;
    lists->settingsListId = id;
    return lc::kNoErr;
}

void DeleteDefaultLists(HSTORE store, DEFAULTSLISTS* lists)
{
    if (!lists)
        return;
    // The private data lists are named only by the records of this index. They must be deleted
    // before the index itself, or nothing would know their ids any more.
    if (lists->listIds[kDefaultPDataPos] != -1) {
        ScopedList index;
        if (index.Open(store, lists->listIds[kDefaultPDataPos], 0) == lc::kNoErr) {
            const std::uint32_t count = FSGetListElementCount(index.Handle());
            for (std::uint32_t k = 0; k < count; ++k) {
                std::uint8_t* record = nullptr;
                // A record that cannot be read is passed over and the rest still handled: this is
                // cleaning up, and one failure should not leave the other lists behind.
                if (FSReadElement(index.Handle(), static_cast<std::int32_t>(k), &record,
                                  nullptr) != lc::kNoErr)
                    continue;
                // The id is copied out before the release, because `record` points into the
                // element that is locked until then.
                std::int16_t dataId = static_cast<std::int16_t>(
                    lc::LoadLE16(record + offsetof(PDATAINDEX, dataListId)));
                lc::IgnoreCode(FSReleaseElement(index.Handle()), "the lock taken above");
                lc::IgnoreCode(DeleteStoreList(store, &dataId), "recorded by lc::Fail");
            }
        }
    }
    for (std::size_t pos = 0; pos < kDefaultListCount; ++pos) {
        // The delete works on a copy of the id. If it fails, the id in `lists` still names the
        // list that stayed.
        std::int16_t id = lists->listIds[pos];
        if (DeleteStoreList(store, &id) == lc::kNoErr)
            lists->listIds[pos] = -1;
    }
    std::int16_t id = lists->settingsListId;
    if (DeleteStoreList(store, &id) == lc::kNoErr)
        lists->settingsListId = -1;
}

lc::ErrCode ComputeDefaultListSums(HSTORE store, DEFAULTSLISTS* lists)
{
    if (!lists)
        return lc::Fail(lc::kErrRefused);
    // All work is done on a copy that replaces `*lists` only at the end. A failure on a later list
    // therefore leaves the old counts and sums untouched, not a mixture of old and new.
    DEFAULTSLISTS next = *lists;
    next.word106 = 0;
    for (std::size_t pos = 0; pos < kDefaultListCount; ++pos) {
        next.counts[pos] = 0;
        next.sums[pos] = 0;
        // A list that does not exist has count 0 and sum 0, the same as an empty one.
        if (next.listIds[pos] == -1)
            continue;
        ScopedList list;
        if (lc::ErrCode err = list.Open(store, next.listIds[pos], 0); err != lc::kNoErr)
            return err;
        const std::uint32_t count = FSGetListElementCount(list.Handle());
        if (count > 0xFFFF)   // the file's count is 16 bits: refused, never wrapped
            return lc::Fail(kErrStoreTooLarge);
        // A plain sum of the bytes in 32 bits, which wraps on overflow. The bytes 0x10 and 0xFF
        // add up to 271. SetAppDefaults compares it with the sum kept from before to see whether a
        // list changed.
        std::uint32_t sum = 0;
        if (lc::ErrCode err = ForEachListBlock(
                list.Handle(),
                [&](const std::uint8_t* begin, const std::uint8_t* end) {
                    for (const std::uint8_t* p = begin; p != end; ++p)
                        sum += *p;
                });
            err != lc::kNoErr)
            return err;
        next.counts[pos] = static_cast<std::uint16_t>(count);
        next.sums[pos] = sum;
    }
    *lists = next;
    return lc::kNoErr;
}

lc::ErrCode BuildBuiltInDefaults(HSTORE store, DEFAULTSLISTS* lists)
{
    if (!lists)
        return lc::Fail(lc::kErrRefused);
    // The tables are fetched before any list is made, so a missing one is answered with nothing to
    // undo.
    BuiltInServices services;
    if (lc::ErrCode err = GetBuiltInServices(&services); err != lc::kNoErr)
        return err;
    // Marks the lists as not yet in any file. SetAppDefaults then writes them even if the user has
    // altered nothing.
    lists->changed = 1;
    lc::ErrCode err = CreateDefaultLists(store, lists);
    if (err == lc::kNoErr)
        err = FillBuiltInLists(store, lists, services);
    // The only place where a half-built set is taken back: the functions called above leave their
    // lists where they are and rely on this.
    if (err != lc::kNoErr)
        DeleteDefaultLists(store, lists);
    return err;
}

// ---- Handles --------------------------------------------------------------------------------

void CloseDefaultsHandles()
{
    DefaultsHandles& h = TheState().handles;
    // One change object covers all the closes, so the four slots of the current state are cleared
    // together with the handles they were copied from.
    CurrentPubChange change;
    DocumentState& g = *change;
    CloseHandle(&h.colors, &g.colors);
    CloseHandle(&h.inks, &g.inks);
    CloseHandle(&h.fonts, &g.fontList);
    CloseHandle(&h.ruleSets, &g.ruleSets);
    // The current state has no slot for this handle and the three after it, so there is no copy to
    // clear.
    CloseHandle(&h.colorArray, nullptr);
    CloseHandle(&h.stylesCopy, nullptr);
    CloseHandle(&h.frameOptsCopy, nullptr);
    CloseHandle(&h.styleNames, nullptr);
    // The names list is made anew on each opening read, so it is deleted here and not just closed.
    // Its handle was closed a line earlier. The id is forgotten even if the delete fails.
    if (h.styleNamesId != -1 && g.defaultsStore)
        lc::IgnoreCode(DeleteStoreList(g.defaultsStore, &h.styleNamesId),
                       "a names list left over is only a scratch list of the defaults store");
    h.styleNamesId = -1;
}

// ---- Reading into the current state ---------------------------------------------------------

lc::ErrCode ReadDefaults(DEFAULTSREC* out, std::int16_t open)
{
    if (!out)
        return lc::Fail(lc::kErrRefused);
    // Fetched first, so that a missing table is answered before the current state or `out` is
    // touched.
    const ViewServices* view = nullptr;
    const PaletteServices* palettes = nullptr;
    const TextServices* text = nullptr;
    const ColorServices* color = nullptr;
    if (lc::ErrCode err = GetServices(&view, &palettes, &text, &color); err != lc::kNoErr)
        return err;
    const DEFAULTSLISTS& lists = TheState().lists;
    const HSTORE store = CurrentPub().defaultsStore;

    // Only a record that is not there is replaced by the built-in one. A record the store
    // fails to give is a failure: answered with the built-in record, it would be stored over
    // the user's at the next exit.
    {
        ScopedList list;
        std::uint8_t* record = nullptr;
        lc::ErrCode err = lc::kNoErr;
        if (lists.listIds[kDefaultsRecordPos] != -1)
            err = list.Open(store, lists.listIds[kDefaultsRecordPos], 0);
        // `record` stays null in two cases, no such list and an empty list, and only then is the
        // built-in record made below. A failed open or read leaves through `err` instead.
        if (err == lc::kNoErr && FSGetListElementCount(list.Handle()) != 0)
            err = FSReadElement(list.Handle(), 0, &record, nullptr);
        if (err != lc::kNoErr)
            return err;
        if (record) {
            std::memcpy(out, record, sizeof *out);
            lc::IgnoreCode(FSReleaseElement(list.Handle()), "the lock taken above");
        } else if (lc::ErrCode built = BuildDefaultsRecord(out); built != lc::kNoErr) {
            return built;
        }
    }
    {
        ScopedList list;
        std::uint8_t* master = nullptr;
        // Unlike the record, the master is optional: if the list is missing or cannot be read, the
        // current state keeps the master it has and the read goes on.
        if (lists.listIds[kDefaultMastersPos] != -1 &&
            list.Open(store, lists.listIds[kDefaultMastersPos], 0) == lc::kNoErr &&
            FSReadElement(list.Handle(), 0, &master, nullptr) == lc::kNoErr) {
            std::memcpy(&CurrentPubChange()->master, master, sizeof(MasterPageRecord));
            lc::IgnoreCode(FSReleaseElement(list.Handle()), "the lock taken above");
        }
    }
    // From here on the current state works on the defaults store. SetAppDefaults later stores
    // nothing unless this is still so.
    CurrentPubChange()->store = store;

    // The ids in the record just read are those of an earlier run, and SetAppDefaults stores five
    // of them as -1. They are replaced by the ids the lists have now, which the opening steps
    // below depend on.
    out->colorListId = lists.listIds[kDefaultColorsPos];
    out->inkListId = lists.listIds[kDefaultInksPos];
    out->styleListId = lists.listIds[kDefaultStylesPos];
    out->frameOptionsListId = lists.listIds[kDefaultFrameOptsPos];
    out->fontListId = lists.listIds[kDefaultFontsPos];
    out->masterListId = lists.listIds[kDefaultMastersPos];
    out->pdataListId = lists.listIds[kDefaultPDataPos];
    out->ruleSetListId = lists.listIds[kDefaultRuleSetsPos];
    out->layerListId = lists.listIds[kDefaultLayersPos];

    // The units are passed on to the rulers and the control palette, which otherwise would go on
    // showing those used before this read.
    view->setRulerUnits(out->horizontalUnit, out->verticalUnit);
    palettes->setControlPaletteUnits(out->horizontalUnit, out->verticalUnit);
    InvalidateLayerCache();
    out->currentLayerKey = kDefaultLayerKey;
    // The remainder wraps round the fixed set of layer colours. One layer, which has colour 0,
    // gives 1 as the next, and as many layers as there are colours give 0 again.
    out->nextLayerColor = static_cast<std::uint8_t>(
        CountRecords(store, lists.listIds[kDefaultLayersPos]) % kLayerColorCount);

    DefaultsHandles& h = TheState().handles;
    if (open) {
        // Handles of an earlier read must be closed first. The steps below write into the same
        // fields, and the old handles could then no longer be closed.
        CloseDefaultsHandles();
        // A list without an id is passed over. As all handles were closed just before, its field
        // is 0 then, the same as after a failed open, so users of the handles test for 0.
        auto openInto = [&](std::int16_t id, HSTORELIST* handle) {
            if (id != -1)
                lc::IgnoreCode(OpenStoreList(store, id, 1, handle), "left 0 when it fails");
        };
        openInto(out->colorListId, &h.colors);
        openInto(out->inkListId, &h.inks);
        openInto(out->fontListId, &h.fonts);
        openInto(lists.colorArrayId, &h.colorArray);
        openInto(lists.stylesCopyId, &h.stylesCopy);
        openInto(lists.frameOptsCopyId, &h.frameOptsCopy);
        // The palette and menu list names, not style records: they get the names of the
        // styles copy.
        if (BuildStyleNameList(store, lists.stylesCopyId, store, &h.styleNamesId) == lc::kNoErr)
            openInto(h.styleNamesId, &h.styleNames);
        // Done even when the names list could not be built. The text side then gets 0 and does not
        // keep a handle that was closed above.
        text->rebindStyleNameList(h.styleNames);
        color->bindLayersPalette(store, out->layerListId);
        openInto(out->ruleSetListId, &h.ruleSets);
        CurrentPubChange change;
        // The current state gets its copies only after the opening is done. They must equal the
        // recorded handles, since CloseDefaultsHandles clears a slot only if the two match.
        change->colors = h.colors;
        change->inks = h.inks;
        change->fontList = h.fonts;
        change->ruleSets = h.ruleSets;
    }
    // Runs with `open` zero as well and then uses the handle recorded by an earlier read. Its
    // failure is the result of the whole read, although the lists are already open by then.
    return color->reloadColorList(h.colorArray);
}

lc::ErrCode ReadAppDefaults(DEFAULTSREC* out, std::int16_t* openPubs)
{
    if (openPubs)
        *openPubs = 0;
    const ShellServices* shell = nullptr;
    if (lc::ErrCode err = GetServices(&shell); err != lc::kNoErr)
        return err;
    // With publications open the answer is success, but `out` is not touched. A caller has to look
    // at `openPubs` before using the record, and one that passes null cannot tell the two cases
    // apart.
    if (const std::int16_t count = shell->countOpenPubs(); count > 0) {
        if (openPubs)
            *openPubs = count;
        return lc::kNoErr;
    }
    return ReadDefaults(out, 1);
}

// ---- Loading --------------------------------------------------------------------------------

lc::ErrCode LoadAppDefaults(DEFAULTSREC* out, DefaultsLoadReport* report)
{
    DefaultsLoadReport ignored;
    DefaultsLoadReport& r = report ? *report : ignored;
    r = DefaultsLoadReport{};
    // A second load needs a DiscardAppDefaults first. The report has already been reset at this
    // point, so it never shows the result of an earlier load.
    if (!out || AnyListNamed(TheState().lists))
        return lc::Fail(lc::kErrRefused);
    // Every table the steps below use, asked for before anything changes.
    BuiltInServices services;
    const DialogsServices* dialogs = nullptr;
    const ViewServices* view = nullptr;
    const PaletteServices* palettes = nullptr;
    const TextServices* text = nullptr;
    if (lc::ErrCode err = GetBuiltInServices(&services); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = GetServices(&dialogs, &view, &palettes, &text); err != lc::kNoErr)
        return err;
    const HSTORE store = CurrentPub().defaultsStore;
    if (!store)
        return lc::Fail(lc::kErrRefused);

    // The load works on a local copy. TheState() is not changed until the lists and working copies
    // are complete, so the failures before that leave it as it was.
    DEFAULTSLISTS lists = TheState().lists;
    char path[kDefaultsPathSize];
    DefaultsReadFailure failure = DefaultsReadFailure::None;
    const lc::ErrCode fileErr = LoadDefaultsFileAt(store, &lists, path, sizeof path, &failure);
    if (fileErr == lc::kNoErr) {
        r.source = DefaultsSource::File;
    } else {
        switch (failure) {
        // No file to be found is the ordinary first start: nothing has to be put aside, and later
        // writes are allowed.
        case DefaultsReadFailure::Path:
        case DefaultsReadFailure::NoFile:
            r.source = DefaultsSource::BuiltIn;
            break;
        case DefaultsReadFailure::File:
        case DefaultsReadFailure::Damaged:
            // The file is there and cannot be used: out of the way before anything may write
            // a new one in its place.
            r.source = DefaultsSource::BuiltInFileSetAside;
            // If the file cannot be moved, writing is blocked altogether: a later store would
            // otherwise replace the user's file with the built-in defaults.
            if (SetDefaultsFileAside(path, r.keptAs, sizeof r.keptAs) != lc::kNoErr)
                DefaultsWritesRefused() = true;
            break;
        case DefaultsReadFailure::None:
        case DefaultsReadFailure::Store:
        case DefaultsReadFailure::Engine:
            // The file may well be good; nothing stands in for it.
            return fileErr;
        }
        // The file's code is kept for the report although the load goes on and may succeed. The
        // caller learns from it why the built-in defaults are in use.
        r.fileCode = fileErr;
        // The attempt to read the file may have left values in the local copy. The built-in lists
        // must start from a clear one.
        ClearLists(&lists);
        if (lc::ErrCode err = BuildBuiltInDefaults(store, &lists); err != lc::kNoErr)
            return err;
    }
    // MakeWorkingCopies removes its own copies on failure, so only the default lists are left to
    // delete here.
    if (lc::ErrCode err = MakeWorkingCopies(store, &lists, *services.color); err != lc::kNoErr) {
        DeleteDefaultLists(store, &lists);
        return err;
    }
    // Has to come before the read, because ReadDefaults takes the list ids from TheState() and not
    // from an argument. From here a failure is undone by DiscardAppDefaults, which also works on
    // TheState().
    TheState().lists = lists;
    if (lc::ErrCode err = ReadDefaults(out, 1); err != lc::kNoErr) {
        DiscardAppDefaults();
        return err;
    }
    return lc::kNoErr;
}

void DiscardAppDefaults()
{
    // Handles first, then the copies and lists they stood on. The store handle is read from the
    // current state, which ReadDefaults and this function both use.
    CloseDefaultsHandles();
    const HSTORE store = CurrentPub().defaultsStore;
    DEFAULTSLISTS& lists = TheState().lists;
    DeleteWorkingCopies(store, &lists);
    DeleteDefaultLists(store, &lists);
    // Forgets the ids of lists that could not be deleted too. If one remained, AnyListNamed would
    // refuse every later load.
    ClearLists(&lists);
}

// ---- Storing --------------------------------------------------------------------------------

std::int16_t SetAppDefaults(DEFAULTSREC* record, bool writeUnchanged)
{
    // The answer 0 covers a refusal, a failure and "nothing to write" alike; 1 means that the file
    // was written.
    if (!record)
        return 0;
    const ShellServices* shell = nullptr;
    if (GetServices(&shell) != lc::kNoErr || shell->countOpenPubs() > 0)
        return 0;
    const DocumentState& g = CurrentPub();
    const HSTORE store = g.defaultsStore;
    const DefaultsHandles& h = TheState().handles;
    // Storing needs a complete opening read behind it: the current state on the defaults store and
    // the lists and copies open. A colour list of two colours or fewer is not taken for a usable
    // one.
    if (!store || g.store != store || !g.colors || !g.inks || !h.colorArray || !h.stylesCopy ||
        !h.frameOptsCopy || FSGetListElementCount(g.colors) <= 2)
        return 0;

    DEFAULTSLISTS& lists = TheState().lists;
    // Comes after the tests above, which need the handles. They stay closed on return, so another
    // call answers 0 until ReadDefaults has opened them again.
    CloseDefaultsHandles();
    // The record may name other lists than those loaded, so its ids are taken over before they are
    // cleared in it. The caller's record is changed by this and must be read anew before its list
    // ids are used.
    lists.listIds[kDefaultColorsPos] = record->colorListId;
    lists.listIds[kDefaultInksPos] = record->inkListId;
    lists.listIds[kDefaultStylesPos] = record->styleListId;
    lists.listIds[kDefaultFrameOptsPos] = record->frameOptionsListId;
    lists.listIds[kDefaultFontsPos] = record->fontListId;
    lists.listIds[kDefaultRuleSetsPos] = record->ruleSetListId;
    record->colorListId = -1;
    record->inkListId = -1;
    record->styleListId = -1;
    record->frameOptionsListId = -1;
    record->fontListId = -1;

    // The record is stored whole when any byte differs, its default font above all; the ids
    // just cleared are not worth keeping in it.
    bool changed = false;
    lc::ErrCode err = lc::kNoErr;
    {
        ScopedList list;
        err = list.Open(store, lists.listIds[kDefaultsRecordPos], 1);
        std::uint8_t* stored = nullptr;
        if (err == lc::kNoErr) {
            // An empty list gets a zeroed record first, so both cases go on with one to compare.
            // The zeroed one differs from the real record and is filled by the step below.
            if (FSGetListElementCount(list.Handle()) == 0)
                err = FSInsertElements(list.Handle(), -2, 1, 1, &stored);
            else
                err = FSReadElement(list.Handle(), 0, &stored, nullptr);
        }
        // Written and marked only if a byte differs, so that storing unchanged defaults does not
        // touch the store.
        if (err == lc::kNoErr && std::memcmp(stored, record, sizeof *record) != 0) {
            std::memcpy(stored, record, sizeof *record);
            changed = true;
            err = MarkWritten(list.Handle());
        }
        lc::IgnoreCode(FSReleaseElement(list.Handle()), "the lock taken above");
        if (err == lc::kNoErr)
            err = list.Close();
    }
    // The mark was set by BuildBuiltInDefaults or by a store that failed earlier. It settles the
    // question without reading all the lists.
    if (err == lc::kNoErr && !changed && lists.changed)
        changed = true;
    if (err == lc::kNoErr && !changed) {
        // Reading through each list is the costly test and so comes last. The fresh figures go
        // into a copy and are compared with those kept in `lists`: one differing count or sum is
        // enough.
        DEFAULTSLISTS now = lists;
        err = ComputeDefaultListSums(store, &now);
        for (std::size_t pos = 0; pos < kDefaultListCount && err == lc::kNoErr; ++pos)
            if (now.sums[pos] != lists.sums[pos] || now.counts[pos] != lists.counts[pos])
                changed = true;
    }
    if (err != lc::kNoErr) {
        // What was changed is not in the file, so the mark stays set and the next attempt writes
        // even if it finds no difference of its own.
        lists.changed = 1;
        return 0;
    }
    if (!changed && !writeUnchanged)
        return 0;
    // `writeUnchanged` gets here with nothing changed, but not past a failure: that case has
    // already returned.
    return WriteDefaultsFile(store, &lists) == lc::kNoErr ? 1 : 0;
}
