// Rule sets of double-byte composition.
//
// Loaded files live from LoadRuleSets to FreeRuleSets (or the next LoadRuleSets): the spacing
// tables sorted by name, the rule sets in folder order after the two built-in sets. Each file
// is validated whole before it is kept (ValidateRuleFile), so every lookup below reads inside
// its file through the offsets the validation returned.
//
// The current rule state is program-wide: SelectRuleSet copies the run's values, resolves the
// run's rule-set number through the publication's list to a loaded set (or the built-in rules)
// and picks the spacing method; the classification, break and spacing questions read only that
// state. Loading files or compacting the list resets it (number kNoRuleSet).
#include "compose/RuleSets.h"

#include "compose/CjkChars.h"
#include "compose/CodePages.h"
#include "compose/LineImageCache.h"

#include "foundation/DoubleByte.h"
#include "foundation/ResourceStrings.h"
#include "foundation/Scripts.h"
#include "platform/base/ByteOrder.h"
#include "platform/win/Files.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "store/NeutralServices.h"
#include "store/PageRecords.h"
#include "store/services/ComposeServices.h"
#include "text/Story.h"
#include "text/TextSpecs.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

// The table offsets count from the start of `bytes`, so a LoadedFile can be moved into a vector or
// sorted without any of them going stale.
struct LoadedFile {
    std::vector<std::uint8_t> bytes;
    // An offset of 0 means that the file has no such table, and every lookup tests for it before
    // reading.
    RuleFileTables tables;
};

// The run holds indexes into the two vectors instead of pointers. Clearing or reordering a vector
// changes what an index means, so the run part has to be reset whenever that happens.
struct RuleState {
    RuleSetSources sources;
    std::vector<LoadedFile> spacingTables;   // sorted by name
    // Position matters here: the set at position n has entry index n + 2, because the two built-in
    // sets take 0 and 1. Hence these are not sorted as the spacing tables are.
    std::vector<LoadedFile> ruleSets;

    // The current run.
    std::int16_t number = kNoRuleSet;
    std::int32_t loaded = -1;          // index into ruleSets, -1 the built-in rules
    // 0 when the run's number is negative or nothing is selected, 2 when the loaded set brings its
    // own second pair table, and 1 otherwise, where pair spacing uses the built-in matrix.
    std::int16_t kind = 0;
    SpacingMethod method = SpacingMethod::None0;
    std::int32_t spacingTable = -1;    // index into spacingTables for method 4
    std::int16_t script = 0;           // of the run's font
    std::int16_t compression = 0;      // -100..100
    // Interpolation factors of pair spacing, clamped to -100..100 and indexed by the result of
    // QuoteClassOf.
    std::int8_t spacing[4] = {};
    std::uint8_t runOptions = 0;

    // Widths of Shift-JIS rows 0x81-0x83 in thousandths of an em, for `measuredFace`.
    std::string measuredFace;
    // Stays false after a failed measurement, so the next selection of the same face measures
    // again, and until then CharSpacing answers 0 for the measured method.
    bool measuredValid = false;
    // One width for each code from 0x8100 to 0x83FF, at index code - 0x8100.
    std::array<int, 0x300> measured{};
};

RuleState& State()
{
    static RuleState state;
    return state;
}

// Byte offsets of fields in the file header. The last one read ends at byte 104, so
// kRuleFileHeaderSize must not be smaller than that.
constexpr std::size_t kClassOverrideAt = 80;
constexpr std::size_t kPairFirstAt = 84;
constexpr std::size_t kPairSecondAt = 88;
constexpr std::size_t kSpacingIndexAt = 92;
constexpr std::size_t kPairSpacingAt = 96;
constexpr std::size_t kBreakTableAt = 100;
constexpr std::size_t kScriptAt = 68;
constexpr std::size_t kNameAt = 4;

// Run option bits (TypeSpec optionFlags) and request option bits.
constexpr std::uint8_t kRunFaceSpacing = 0x01;
constexpr std::uint8_t kRunNumerals = 0x04;
constexpr std::uint8_t kRunStopKeepsSpacing = 0x40;
constexpr std::uint8_t kRunClassifyStops = 0x80;
// Chooses the second of two stored variants: another class byte, break mask, pair amount, triple
// or pair of spacing bytes, depending on the table read.
constexpr std::int16_t kOptionOtherSide = 0x01;
constexpr std::int16_t kOptionMinimum = 0x04;
// Changes only the before half of class 0x26 in the built-in rows.
constexpr std::int16_t kOptionAltRows = 0x08;
constexpr std::int16_t kOptionBuiltIn = 0x10;

constexpr std::int32_t kClassFullStopWord = 0x27;

// Subtracts instead of adding offset and length, so huge values from a file can't wrap around.
// With size 100 and offset 90, a length of 10 passes and 20 fails.
bool Fits(std::uint64_t offset, std::uint64_t length, std::size_t size)
{
    return offset <= size && length <= size - offset;
}

// Has no bounds check of its own; callers rely on ValidateRuleFile having covered the position.
std::uint16_t Word(const std::uint8_t* data, std::size_t at) { return lc::LoadLE16(data + at); }

// The name of a file's set: at most 63 bytes of the 64-byte field.
std::string SetName(const LoadedFile& file)
{
    const char* name = reinterpret_cast<const char*>(file.bytes.data() + kNameAt);
    return std::string(name, strnlen(name, kRuleSetNameSize - 1));
}

// The entry of `code` in a table of `count` (at `table`) entries of `entrySize` bytes after
// the 2-byte count, sorted by their first word; null when absent.
const std::uint8_t* FindCodeEntry(const LoadedFile& file, std::uint32_t table,
                                  std::size_t entrySize, std::uint16_t code)
{
    // Expects ascending codes. Validation checks bounds but not order, so a table out of order can
    // miss an entry but is still read inside its extent. The result points at the whole entry,
    // with its payload starting at byte 2.
    if (table == 0)
        return nullptr;
    const std::uint8_t* data = file.bytes.data();
    std::size_t low = 0, high = Word(data, table);
    while (low < high) {
        const std::size_t mid = (low + high) / 2;
        const std::uint8_t* entry = data + table + 2 + mid * entrySize;
        const std::uint16_t key = Word(entry, 0);
        if (key == code)
            return entry;
        if (key < code)
            low = mid + 1;
        else
            high = mid;
    }
    return nullptr;
}

// The four signed bytes of `code` in a character spacing index, null when absent.
const std::uint8_t* FindSpacingValues(const LoadedFile& file, std::uint16_t code)
{
    const std::uint32_t table = file.tables.spacingIndex;
    if (table == 0)
        return nullptr;
    const std::uint8_t* data = file.bytes.data();
    // The table holds the entry count, the count of value groups, then 6-byte entries {first,
    // last, base}, then the 4-byte groups. Validation has compared the second count, so it is not
    // read again here.
    const std::uint16_t entries = Word(data, table);
    const std::uint8_t* values = data + table + 4 + std::size_t{entries} * 6;
    // The last entry starting at or below the code.
    std::size_t low = 0, high = entries;
    // When the loop ends, low is the number of entries that start at or below the code, so the
    // candidate is entry low - 1, and low == 0 means the code lies before the first range.
    while (low < high) {
        const std::size_t mid = (low + high) / 2;
        if (Word(data, table + 4 + mid * 6) <= code)
            low = mid + 1;
        else
            high = mid;
    }
    if (low == 0)
        return nullptr;
    const std::uint8_t* entry = data + table + 4 + (low - 1) * 6;
    const std::uint16_t first = Word(entry, 0), last = Word(entry, 2), base = Word(entry, 4);
    // The candidate range may end before the code, as ranges can have gaps between them.
    if (code < first || code > last)
        return nullptr;
    // For an entry {0x8140, 0x8145, 10}, code 0x8142 gives group 10 + 2 = 12, which is 48 bytes
    // into the values.
    return values + (std::size_t{base} + (code - first)) * 4;
}

// The extra amount of the pair in a pair spacing table (option bit 0 picks the second), 0
// when the pair is absent.
std::int32_t FindPairExtra(const LoadedFile& file, std::uint16_t first, std::uint16_t second,
                           std::int16_t options)
{
    const std::uint32_t table = file.tables.pairSpacing;
    if (table == 0)
        return 0;
    const std::uint8_t* data = file.bytes.data();
    // Joining both codes into one number makes the search order the first code, then the second,
    // and the table must be sorted the same way.
    const std::uint32_t key = std::uint32_t{first} << 16 | second;
    std::size_t low = 0, high = Word(data, table);
    while (low < high) {
        const std::size_t mid = (low + high) / 2;
        const std::uint8_t* entry = data + table + 2 + mid * 6;
        const std::uint32_t k = std::uint32_t{Word(entry, 0)} << 16 | Word(entry, 2);
        // The amounts are signed bytes at positions 4 and 5 of the entry; without the cast a
        // negative amount would come back as a large positive one.
        if (k == key)
            return static_cast<std::int8_t>(entry[(options & kOptionOtherSide) ? 5 : 4]);
        if (k < key)
            low = mid + 1;
        else
            high = mid;
    }
    return 0;
}

// The value of triple {a, n, b} at factor p (-100..100).
std::int32_t Interpolate(std::int32_t a, std::int32_t n, std::int32_t b, std::int32_t p)
{
    // p = -100 yields a, 0 yields n and +100 yields b, with straight lines between. For {-60, -50,
    // -40}, p = -50 gives (-2500 - 3000) / 100 = -55 and p = 50 gives -45. The division drops the
    // fraction toward zero.
    if (p < 0)
        return (n * (p + 100) - a * p) / 100;
    if (p > 0)
        return (n * (100 - p) + b * p) / 100;
    return n;
}

std::int32_t InterpolateBytes(const std::uint8_t* triple, std::int32_t p)
{
    // File bytes are stored unsigned, so each is cast to signed before the arithmetic. The fourth
    // byte of a triple is not read.
    return Interpolate(static_cast<std::int8_t>(triple[0]), static_cast<std::int8_t>(triple[1]),
                       static_cast<std::int8_t>(triple[2]), p);
}

// The 8-byte triple block of cell (row, column) of a class-pair table; classes at or above the
// table's class count count as class 2.
const std::uint8_t* PairTableBlock(const LoadedFile& file, std::uint32_t table, int row,
                                   int column)
{
    const std::uint8_t* data = file.bytes.data();
    // The table starts with the 4-byte offset of its triples, counted from the start of the file
    // and not of the table, followed by the 2-byte class count and the square of cell indexes.
    const std::uint32_t triples = lc::LoadLE32(data + table);
    const int t = Word(data, table + 4);
    if (row < 0 || column < 0 || t == 0)
        return nullptr;
    // With fewer than three classes, class 2 doesn't exist either, so the test after these two
    // lines returns null. For t = 2, row 5 becomes 2, which is still out of range.
    if (row >= t) row = 2;
    if (column >= t) column = 2;
    if (row >= t || column >= t)
        return nullptr;
    // Cells are stored row by row. With t = 17, row 3 and column 7 is cell 3 * 17 + 7 = 58, whose
    // index word is at table + 122. Several cells may share a block.
    const std::uint16_t index = Word(data, table + 6 + (std::size_t(row) * t + column) * 2);
    return data + triples + std::size_t{index} * 8;
}

// ---- built-in rules ----------------------------------------------------------------------

// Cell (before, after) of the built-in pair matrix: an index into kBuiltInTriples.
constexpr std::uint8_t kBuiltInPairs[17][17] = {
    {0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 3, 0, 0, 0},
    {0, 0, 4, 1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 4, 4, 0, 0},
    {0, 4, 0, 1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {1, 1, 1, 1, 0, 1, 1, 3, 0, 1, 1, 1, 0, 1, 1, 1, 1},
    {0, 4, 0, 1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 4, 0, 1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {3, 4, 3, 3, 3, 3, 3, 1, 3, 3, 3, 3, 3, 3, 3, 3, 3},
    {1, 1, 1, 1, 0, 1, 1, 2, 0, 1, 1, 1, 1, 1, 1, 1, 1},
    {0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {3, 4, 0, 1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 4, 0, 1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};
// {value at p = -100, at p = 0, at p = +100, 0}.
constexpr std::int8_t kBuiltInTriples[5][4] = {
    {0, 0, 0, 0}, {0, 50, 75, 0}, {0, 75, 100, 0}, {0, 25, 33, 0}, {0, 20, 33, 0}};

// Spacing rows of classes 0x22-0x27: a before half and an after half, each {p = -100, 0, +100}.
struct SpacingRow {
    std::int8_t before[3];
    std::int8_t after[3];
};
// Indexed by class - 0x22, so the order of the rows is fixed and callers must have checked the
// class range first.
constexpr SpacingRow kSpacingRows[6] = {
    {{-60, -50, -40}, {0, 0, 0}},       // 0x22 opening
    {{0, 0, 0}, {-60, -50, -40}},       // 0x23 closing
    {{0, 0, 0}, {0, 0, 0}},             // 0x24
    {{0, 0, 0}, {0, 0, 0}},             // 0x25
    {{-30, -25, -20}, {-30, -25, -20}}, // 0x26 colon
    {{0, 0, 0}, {-60, -50, -40}},       // 0x27 full stop
};
// The alternative set differs only in the before half of class 0x26.
constexpr std::int8_t kAltColonBefore[3] = {-20, -10, 0};

const LoadedFile* CurrentSet()
{
    // Null stands for the built-in rules. The pointer goes into the vector, so it must not be kept
    // across a load or a free.
    const RuleState& s = State();
    return s.loaded >= 0 && static_cast<std::size_t>(s.loaded) < s.ruleSets.size()
               ? &s.ruleSets[static_cast<std::size_t>(s.loaded)]
               : nullptr;
}

// The current set when it is made for the script of the run's font.
const LoadedFile* CurrentSetForScript()
{
    // Classification, break rules and the set's spacing index go through this script test. The
    // pair tables are read through CurrentSet instead and apply whatever the script of the font.
    const LoadedFile* set = CurrentSet();
    return set && set->tables.script == State().script ? set : nullptr;
}

std::int32_t CompressionFactor(std::int16_t options)
{
    // The minimum option overrides the run's compression and selects the first value of each
    // triple.
    return (options & kOptionMinimum) ? -100 : State().compression;
}

std::int32_t BuiltInCharSpacing(std::int32_t cls, std::int16_t after, std::int16_t options)
{
    const RuleState& s = State();
    const std::int32_t p = CompressionFactor(options);
    const LoadedFile* set = CurrentSet();
    // The kind follows from the second pair table alone, so the first one is tested separately. A
    // set that lacks it falls through to the built-in rows.
    if (s.kind == 2 && set && set->tables.pairFirst != 0) {
        // A single character uses the diagonal cell of its class: class 0x22 is index 3, thus cell
        // (3, 3). The block's first triple is the space before the character, and the one at byte
        // 4 is the space after it.
        const std::uint8_t* block =
            PairTableBlock(*set, set->tables.pairFirst, cls - 31, cls - 31);
        return block ? InterpolateBytes(block + (after ? 4 : 0), p) : 0;
    }
    if (cls < 0x22 || cls > 0x27)
        return 0;
    const SpacingRow& row = kSpacingRows[cls - 0x22];
    const std::int8_t* half = after ? row.after : row.before;
    if (!after && cls == 0x26 && (options & kOptionAltRows))
        half = kAltColonBefore;
    return Interpolate(half[0], half[1], half[2], p);
}

void PrepareMeasuredWidths(const std::string& face)
{
    RuleState& s = State();
    // One face is cached at a time, so selecting runs of the same face in a row measures only
    // once.
    if (s.measuredValid && s.measuredFace == face)
        return;
    // Cleared before any GDI call, so a failure on the way leaves no widths of the previous face
    // marked as valid for the new one.
    s.measuredValid = false;
    s.measuredFace = face;
    LOGFONTA logFont{};
    // A negative height asks GDI for the em height and not the cell height, which makes the
    // returned widths thousandths of an em.
    logFont.lfHeight = -1000;
    logFont.lfCharSet = SHIFTJIS_CHARSET;
    // Copies at most 31 characters; the zeroed structure supplies the terminator when a longer
    // name is cut.
    std::strncpy(logFont.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    const HFONT font = CreateFontIndirectA(&logFont);
    if (font == 0)
        return;
    const HDC dc = GetDC(0);
    if (dc != 0) {
        const HGDIOBJ old = SelectObject(dc, font);
        s.measuredValid = GetCharWidthA(dc, 0x8100, 0x83FF, s.measured.data()) != 0;
        // The old font goes back first, because GDI must not be asked to delete a font that is
        // still selected into a device context.
        SelectObject(dc, old);
        ReleaseDC(0, dc);
    }
    DeleteObject(font);
}

// ---- the publication's list --------------------------------------------------------------

bool NameIsLoaded(const char* name)
{
    // The search starts at 2 to skip the built-in sets and ends when GetRuleSetEntry answers 0
    // past the last loaded set.
    RuleSetEntry entry{};
    for (std::int32_t i = 2; GetRuleSetEntry(i, &entry) != 0; ++i)
        if (std::strncmp(entry.name, name, kRuleSetNameSize) == 0)
            return true;
    return false;
}

lc::ErrCode ReadRecord(HSTORELIST list, std::int32_t index, RuleSetEntry* out)
{
    // Reads copy a whole element into `out`, so a list with any other element size is refused
    // before its bytes can be taken for a RuleSetEntry.
    if (FSGetListElementSize(list) != sizeof(RuleSetEntry))
        return lc::Fail(lc::kErrRefused);
    return FSReadBytes(list, index, 1, out);
}

lc::ErrCode WriteRecordFlags(HSTORELIST list, std::int32_t index, std::uint16_t flags)
{
    std::uint8_t* element = nullptr;
    if (lc::ErrCode err = FSReadElement(list, index, &element, nullptr); err != lc::kNoErr)
        return err;
    // The list is marked modified only when the flags really differ, so a check that finds nothing
    // new leaves it unchanged.
    if (lc::LoadLE16(element + offsetof(RuleSetEntry, listFlags)) != flags) {
        lc::StoreLE16(element + offsetof(RuleSetEntry, listFlags), flags);
        if (lc::ErrCode err = FSMarkModified(list); err != lc::kNoErr)
            return err;
    }
    return FSReleaseElement(list);
}

// Calls `visit` with the rule-set number of every element of list `id` whose records hold one
// at `at` (a TypeSpec run or a style); a nonzero answer is written back.
lc::ErrCode VisitNumbers(HSTORE store, std::int16_t id, std::size_t at, bool writable,
                         const std::function<std::int16_t(std::int16_t)>& visit)
{
    // A negative id means there is no list, which counts as success with nothing to visit.
    if (id < 0)
        return lc::kNoErr;
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(store, id, writable ? 1 : 0, &list); err != lc::kNoErr)
        return err;
    lc::ErrCode result = lc::kNoErr;
    // Elements too short to hold the 2-byte number at this offset are passed over without an
    // error.
    if (FSGetListElementSize(list) >= at + 2) {
        const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
        for (std::int32_t i = 0; i < count && result == lc::kNoErr; ++i) {
            std::uint8_t* element = nullptr;
            result = FSReadElement(list, i, &element, nullptr);
            if (result != lc::kNoErr)
                break;
            const auto number = static_cast<std::int16_t>(lc::LoadLE16(element + at));
            const std::int16_t renumbered = visit(number);
            // On a read-only walk the visitor's answer is ignored, so it may simply return the
            // number it was given.
            if (writable && renumbered != number) {
                lc::StoreLE16(element + at, static_cast<std::uint16_t>(renumbered));
                result = FSMarkModified(list);
            }
        }
        lc::IgnoreCode(FSReleaseElement(list), "the walk's own lock");
    }
    // The list is closed after a failed walk too, and the walk's error takes precedence over one
    // from closing.
    const lc::ErrCode closed = FSCloseList(list);
    return result != lc::kNoErr ? result : closed;
}

constexpr std::size_t kStyleRuleSetAt = 288;   // the style's TypeSpec at 258, rule set word 30

// Every rule-set number of the publication's runs and styles through `visit`.
lc::ErrCode VisitPublicationNumbers(const DocumentState& pub, bool writable,
                                    const std::function<std::int16_t(std::int16_t)>& visit)
{
    HSTORELIST stories = 0;
    if (lc::ErrCode err = FSOpenList(pub.store, pub.settings.storyListId, 0, &stories);
        err != lc::kNoErr)
        return err;
    // The ids are collected first, so the story list is closed again before the run lists are
    // opened, possibly for writing.
    std::vector<std::int16_t> runLists;
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(stories));
    lc::ErrCode result = lc::kNoErr;
    if (FSGetListElementSize(stories) == sizeof(StoryRecord)) {
        for (std::int32_t i = 0; i < count && result == lc::kNoErr; ++i) {
            StoryRecord record{};
            result = FSReadBytes(stories, i, 1, &record);
            const std::int16_t id = record.listIds[kSlotTypeSpecs];
            runLists.push_back(id);
        }
    }
    lc::IgnoreCode(FSCloseList(stories), "read only");
    for (const std::int16_t id : runLists) {
        // A failed story read has still pushed an id, taken from the zeroed record; this test
        // keeps it from being opened.
        if (result != lc::kNoErr)
            break;
        result = VisitNumbers(pub.store, id, offsetof(lc::TypeSpec, ruleSet), writable, visit);
    }
    if (result == lc::kNoErr)
        result = VisitNumbers(pub.store, pub.settings.styleListId, kStyleRuleSetAt, writable,
                              visit);
    return result;
}

bool HasSuffix(const char* name, const char* suffix)
{
    const std::size_t n = std::strlen(name), k = std::strlen(suffix);
    // Requires at least one character before a 4-character suffix, so a file named just ".KEX" is
    // not taken. Only the name is folded to capitals, so the suffix must be passed in capitals.
    if (n < 5 || n < k)
        return false;
    for (std::size_t i = 0; i < k; ++i) {
        auto c = static_cast<unsigned char>(name[n - k + i]);
        if (c >= 'a' && c <= 'z')
            c = static_cast<unsigned char>(c - 32);
        if (c != static_cast<unsigned char>(suffix[i]))
            return false;
    }
    return true;
}

// Reads the sound files of `folder` whose names end in `suffix` into *out.
void LoadPass(const std::string& folder, const char* suffix, std::vector<LoadedFile>* out)
{
    WIN32_FIND_DATAA found{};
    const HANDLE find = FindFirstFileA((folder + "/*.*").c_str(), &found);
    // A folder that can't be searched, or has no match, simply adds no files.
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
            !HasSuffix(found.cFileName, suffix))
            continue;
        // Asked after the suffix test, so only files that would really be read count toward an
        // injected fault.
        if (RuleSetFileFaults().ShouldFail())
            continue;
        std::ifstream file(folder + "/" + found.cFileName, std::ios::binary);
        if (!file)
            continue;
        LoadedFile loaded;
        loaded.bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        // A file that can't be read or validated is left out without an error, and the remaining
        // files still load. The tables are filled in by the same validation call.
        if (file.bad() || !ValidateRuleFile(loaded.bytes.data(), loaded.bytes.size(),
                                            &loaded.tables))
            continue;
        out->push_back(std::move(loaded));
    } while (FindNextFileA(find, &found));
    FindClose(find);
}

void ResetRunState()
{
    // Touches only the run part. The sources, the loaded files and the measured widths stay;
    // FreeRuleSets drops the last two itself.
    RuleState& s = State();
    s.number = kNoRuleSet;
    s.loaded = -1;
    s.kind = 0;
    s.method = SpacingMethod::None0;
    s.spacingTable = -1;
    s.script = 0;
    s.compression = 0;
    std::fill(std::begin(s.spacing), std::end(s.spacing), std::int8_t{0});
    s.runOptions = 0;
}

}  // namespace

// ---- Files -----------------------------------------------------------------------------------

bool ValidateRuleFile(const std::uint8_t* data, std::size_t size, RuleFileTables* tables)
{
    // The size test comes before any read, so the header fields at fixed offsets can then be
    // loaded without further checks.
    if (!data || size < kRuleFileHeaderSize || lc::LoadLE32(data) != kRuleFileSignature)
        return false;
    RuleFileTables t;
    t.classOverride = lc::LoadLE32(data + kClassOverrideAt);
    t.pairFirst = lc::LoadLE32(data + kPairFirstAt);
    t.pairSecond = lc::LoadLE32(data + kPairSecondAt);
    t.spacingIndex = lc::LoadLE32(data + kSpacingIndexAt);
    t.pairSpacing = lc::LoadLE32(data + kPairSpacingAt);
    t.breakTable = lc::LoadLE32(data + kBreakTableAt);
    t.script = static_cast<std::int16_t>(lc::LoadLE16(data + kScriptAt));

    // Tables of a count and fixed-size entries.
    const auto countedFits = [&](std::uint32_t at, std::size_t entrySize) {
        // The count must fit before it can be read, and then the entries after it. At offset 200,
        // a count of 3 with 4-byte entries takes 2 + 12 bytes, so the file needs at least 214.
        return at == 0 || (Fits(at, 2, size) &&
                           Fits(std::uint64_t{at} + 2, std::uint64_t{Word(data, at)} * entrySize,
                                size));
    };
    if (!countedFits(t.classOverride, 4) || !countedFits(t.breakTable, 4) ||
        !countedFits(t.pairSpacing, 6))
        return false;
    for (const std::uint32_t at : {t.pairFirst, t.pairSecond}) {
        if (at == 0)
            continue;
        if (!Fits(at, 6, size))
            return false;
        const std::uint32_t triples = lc::LoadLE32(data + at);
        // Held in 64 bits because the square of a 16-bit count, doubled, exceeds 32 bits: 65535
        // classes need more than 8 billion bytes, which must fail the test and not wrap to a small
        // number.
        const std::uint64_t classes = Word(data, at + 4);
        if (!Fits(std::uint64_t{at} + 6, classes * classes * 2, size))
            return false;
        // Each cell's index is checked here once, which is why PairTableBlock can follow any of
        // them unchecked. An index of 4 needs 40 bytes from the start of the triples.
        for (std::uint64_t cell = 0; cell < classes * classes; ++cell) {
            const std::uint16_t index = Word(data, at + 6 + cell * 2);
            if (!Fits(triples, (std::uint64_t{index} + 1) * 8, size))
                return false;
        }
    }
    if (t.spacingIndex != 0) {
        const std::uint32_t at = t.spacingIndex;
        if (!Fits(at, 4, size))
            return false;
        const std::uint64_t entries = Word(data, at), values = Word(data, at + 2);
        // The ranges and the value groups are adjacent, so one test covers both.
        if (!Fits(std::uint64_t{at} + 4, entries * 6 + values * 4, size))
            return false;
        for (std::uint64_t i = 0; i < entries; ++i) {
            const std::uint8_t* entry = data + at + 4 + i * 6;
            const std::uint16_t first = Word(entry, 0), last = Word(entry, 2);
            const std::uint16_t base = Word(entry, 4);
            // The first test keeps last - first from going negative. A range of six codes with
            // base 10 uses groups 10 to 15, so `values` must be at least 16.
            if (first > last || std::uint64_t{base} + (last - first) >= values)
                return false;
        }
    }
    // Written only on success, so a rejected file leaves the caller's tables as they were. Null is
    // allowed when just the verdict is wanted.
    if (tables)
        *tables = t;
    return true;
}

// ---- Entries and the list --------------------------------------------------------------------

void SetRuleSetSources(const RuleSetSources& sources)
{
    // The sources outlive FreeRuleSets. LoadRuleSets takes the folder from them, and SelectRuleSet
    // the face name of a font.
    State().sources = sources;
}

lc::ErrCode LoadRuleSets()
{
    DiscardLineImages();
    const RuleSetSources& sources = State().sources;
    char sub[260] = {};
    // Without a folder callback or folder name, sets loaded earlier are still dropped, and the
    // call succeeds.
    if (!sources.dataFolder || lc::GetResString(0, kRuleSetFolderString, sub, sizeof sub) == 0) {
        FreeRuleSets();
        return lc::kNoErr;   // no folder: the built-in sets alone
    }
    std::string folder = sources.dataFolder();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return LoadRuleSetsFromFolder(folder + sub);
}

lc::FaultInjector& RuleSetFileFaults()
{
    // One shared injector for the program. When it reports a failure, LoadPass skips that file as
    // if it could not be read.
    static lc::FaultInjector faults;
    return faults;
}

lc::ErrCode LoadRuleSetsFromFolder(const std::string& folder)
{
    DiscardLineImages();
    // Empties both vectors first, since LoadPass appends to them.
    FreeRuleSets();
    RuleState& s = State();
    LoadPass(folder, ".SBX", &s.spacingTables);
    LoadPass(folder, ".KEX", &s.ruleSets);
    // Compares the whole 64-byte name field, including bytes after a terminator. Equal names keep
    // their folder order, and SelectRuleSet then takes the first of them.
    std::stable_sort(s.spacingTables.begin(), s.spacingTables.end(),
                     [](const LoadedFile& a, const LoadedFile& b) {
                         return std::memcmp(a.bytes.data() + kNameAt, b.bytes.data() + kNameAt,
                                            kRuleSetNameSize) < 0;
                     });
    lc::ErrCode result = lc::kNoErr;
    const HSTORELIST list = CurrentPub().ruleSets;
    if (list != 0 && FSGetListElementSize(list) == sizeof(RuleSetEntry)) {
        RuleSetEntry entry{};
        // Adds a record for each loaded set whose name the list lacks. Existing records are
        // neither moved nor removed here, even when their file is gone, because runs and styles
        // refer to them by number.
        for (std::int32_t i = 2; result == lc::kNoErr && GetRuleSetEntry(i, &entry) != 0; ++i) {
            if (ListRecordOfRuleSet(list, i) != 0)
                continue;
            result = FSInsertBytes(list, -2, 1, 0, &entry);
        }
    }
    // The next run must resolve its number afresh: SelectRuleSet skips that step when the number
    // is unchanged, although the same number may now lead to another file.
    SelectRuleSet(nullptr, false);
    return result;
}

void FreeRuleSets()
{
    DiscardLineImages();
    RuleState& s = State();
    s.spacingTables.clear();
    s.ruleSets.clear();
    s.measuredValid = false;
    s.measuredFace.clear();
    // The run's indexes pointed into the vectors just cleared, so they go back to -1 along with
    // them.
    ResetRunState();
}

std::size_t LoadedRuleSetCount() { return State().ruleSets.size(); }
std::size_t LoadedSpacingTableCount() { return State().spacingTables.size(); }

std::int16_t GetRuleSetEntry(std::int32_t index, RuleSetEntry* entry)
{
    if (!entry || index < 0)
        return 0;
    // Indexes 0 and 1 are the built-in sets, and index n from 2 up is ruleSets[n - 2]. The answer
    // 0 past the end doubles as the stop signal for loops over all sets, and in that case `entry`
    // is left untouched.
    const RuleState& s = State();
    if (index >= 2 && static_cast<std::size_t>(index - 2) >= s.ruleSets.size())
        return 0;
    *entry = RuleSetEntry{};
    if (index < 2) {
        // A missing name leaves it empty.
        lc::GetResString(0, kBuiltInRuleSetString + static_cast<std::uint32_t>(index), entry->name,
                         static_cast<std::int32_t>(kRuleSetNameSize));
        // Note the sense of this field: 0 marks the two built-in sets and 1 a set from a file.
        // CheckRuleSetList relies on it to treat records with 0 as known.
        entry->builtIn = 0;
        entry->setScript = -1;
        return 1;
    }
    const LoadedFile& file = s.ruleSets[static_cast<std::size_t>(index - 2)];
    const std::string name = SetName(file);
    // SetName returns at most 63 bytes and the entry was zeroed, so the copied name stays
    // terminated.
    std::memcpy(entry->name, name.data(), name.size());
    entry->builtIn = 1;
    entry->setScript = file.tables.script;
    return 1;
}

std::int32_t RuleSetOfListRecord(HSTORELIST list, std::int32_t record)
{
    // The first two numbers mean the same in the list and among the entries, and a negative one
    // passes through unchanged, so none of them need a search.
    if (record < 2)
        return record;
    RuleSetEntry stored{};
    if (list == 0 || record >= static_cast<std::int32_t>(FSGetListElementCount(list)) ||
        ReadRecord(list, record, &stored) != lc::kNoErr)
        return 0;
    // Numbers are matched by name because the list order belongs to the publication and the entry
    // order to the folder. Record 3 becomes entry 2 when its name is that of the first loaded set.
    RuleSetEntry entry{};
    for (std::int32_t i = 2; GetRuleSetEntry(i, &entry) != 0; ++i)
        if (std::strncmp(entry.name, stored.name, kRuleSetNameSize) == 0)
            return i;
    // A record whose set isn't loaded resolves to entry 0, so its runs are composed with the
    // built-in rules.
    return 0;
}

std::int32_t ListRecordOfRuleSet(HSTORELIST list, std::int32_t entryIndex)
{
    if (entryIndex < 2)
        return entryIndex;
    RuleSetEntry entry{};
    // The reverse of RuleSetOfListRecord. Here 0 reports that no record was found, which
    // LoadRuleSetsFromFolder takes as the cue to add one.
    if (list == 0 || GetRuleSetEntry(entryIndex, &entry) == 0)
        return 0;
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
    for (std::int32_t i = 0; i < count; ++i) {
        RuleSetEntry stored{};
        if (ReadRecord(list, i, &stored) != lc::kNoErr)
            return 0;
        if (std::strncmp(entry.name, stored.name, kRuleSetNameSize) == 0)
            return i;
    }
    return 0;
}

lc::ErrCode CheckRuleSetList(std::int16_t mode)
{
    const DocumentState& pub = CurrentPub();
    const HSTORELIST list = pub.ruleSets;
    if (list == 0)
        return lc::kNoErr;
    if (FSGetListElementSize(list) != sizeof(RuleSetEntry))
        return lc::Fail(lc::kErrRefused);
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
    std::vector<bool> known(static_cast<std::size_t>(count), false);
    std::vector<std::uint16_t> flags(static_cast<std::size_t>(count), 0);
    for (std::int32_t i = 0; i < count; ++i) {
        RuleSetEntry record{};
        if (lc::ErrCode err = ReadRecord(list, i, &record); err != lc::kNoErr)
            return err;
        // The stored name may fill its field, so it is cut at 63 bytes to match the names
        // GetRuleSetEntry produces.
        record.name[kRuleSetNameSize - 1] = '\0';
        known[static_cast<std::size_t>(i)] = record.builtIn == 0 || NameIsLoaded(record.name);
        // Only the known bit is replaced; other bits of the record's flags survive.
        flags[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(
            (record.listFlags & ~kRuleSetKnown) | (known[static_cast<std::size_t>(i)] ? kRuleSetKnown : 0));
    }
    // The use of a set can be found only by walking a publication's own store. With no store, or
    // with the defaults store, only the known flags are refreshed and no record is removed, even
    // in compact mode.
    const bool walk = (mode & (kCheckRuleSetUse | kCheckRuleSetCompact)) != 0 && pub.store != 0 &&
                      pub.store != pub.defaultsStore;
    if (walk) {
        std::vector<bool> used(static_cast<std::size_t>(count), false);
        // The two built-in records count as used even if no run names them, so compaction can't
        // remove them.
        for (std::int32_t i = 0; i < std::min(count, 2); ++i)
            used[static_cast<std::size_t>(i)] = true;
        if (lc::ErrCode err = VisitPublicationNumbers(pub, false, [&](std::int16_t n) {
                // Numbers outside the list are ignored, which also keeps them from indexing past
                // the vector.
                if (n >= 0 && n < count)
                    used[static_cast<std::size_t>(n)] = true;
                return n;
            });
            err != lc::kNoErr)
            return err;
        for (std::int32_t i = 0; i < count; ++i) {
            auto& f = flags[static_cast<std::size_t>(i)];
            f = static_cast<std::uint16_t>((f & ~kRuleSetInUse) |
                                           (used[static_cast<std::size_t>(i)] ? kRuleSetInUse : 0));
        }
        if ((mode & kCheckRuleSetCompact) != 0) {
            // The new number of each record, -1 for one to be removed. If record 2 of five is
            // neither used nor known, this becomes {0, 1, -1, 2, 3}, so a run with number 4 gets
            // 3.
            std::vector<std::int16_t> renumber(static_cast<std::size_t>(count), -1);
            std::int16_t next = 0;
            bool moved = false;
            for (std::int32_t i = 0; i < count; ++i) {
                const auto at = static_cast<std::size_t>(i);
                if (used[at] || known[at]) {
                    renumber[at] = next++;
                    // Removing only records at the end shifts nothing, and the writing walk over
                    // all runs and styles is then skipped.
                    moved = moved || renumber[at] != i;
                }
            }
            if (moved) {
                // Runs and styles are renumbered before any record goes, so a failure here leaves
                // the list itself whole. Numbers outside the list are kept as they are.
                if (lc::ErrCode err = VisitPublicationNumbers(pub, true, [&](std::int16_t n) {
                        return n >= 0 && n < count && renumber[static_cast<std::size_t>(n)] >= 0
                                   ? renumber[static_cast<std::size_t>(n)]
                                   : n;
                    });
                    err != lc::kNoErr)
                    return err;
            }
            // The flags are indexed by the old record numbers, so they have to be written before
            // the removals shift the records.
            for (std::int32_t i = 0; i < count; ++i)
                if (renumber[static_cast<std::size_t>(i)] >= 0)
                    if (lc::ErrCode err = WriteRecordFlags(list, i, flags[static_cast<std::size_t>(i)]);
                        err != lc::kNoErr)
                        return err;
            // Going from the end keeps the indexes of the records still to be examined valid after
            // each removal.
            for (std::int32_t i = count - 1; i >= 0; --i)
                if (renumber[static_cast<std::size_t>(i)] < 0)
                    if (lc::ErrCode err = FSChangeElements(list, 1, i, 1, 0, 0); err != lc::kNoErr)
                        return err;
            // A number may now mean another record, and SelectRuleSet would otherwise keep the old
            // resolution for an equal number.
            SelectRuleSet(nullptr, false);
            return lc::kNoErr;
        }
    }
    // Reached when nothing was compacted: records are only brought up to date here.
    for (std::int32_t i = 0; i < count; ++i)
        if (lc::ErrCode err = WriteRecordFlags(list, i, flags[static_cast<std::size_t>(i)]);
            err != lc::kNoErr)
            return err;
    return lc::kNoErr;
}

// ---- The current run -------------------------------------------------------------------------

void SelectRuleSet(const lc::TypeSpec* spec, bool variablePitch)
{
    RuleState& s = State();
    if (!spec) {
        ResetRunState();
        return;
    }
    // The first adjustment is the compression and the next four are the pair factors. Clamping
    // keeps Interpolate within its end points, and lets the pair factors fit in a signed byte.
    s.compression = std::clamp<std::int16_t>(spec->adjustments[0], -100, 100);
    for (int i = 0; i < 4; ++i)
        s.spacing[i] = static_cast<std::int8_t>(std::clamp<int>(spec->adjustments[i + 1], -100, 100));
    s.runOptions = spec->optionFlags;
    s.script = lc::GetFontCodePage(spec->font);
    // The search by name runs only when the number changes. Whatever reloads files or renumbers
    // the list must therefore reset the state, as the loading and compacting code does.
    if (spec->ruleSet != s.number) {
        s.number = spec->ruleSet;
        const std::int32_t entry =
            s.number < 0 ? -1 : RuleSetOfListRecord(CurrentPub().ruleSets, s.number);
        // Entries 0 and 1 leave no loaded set, so both of them lead to the same built-in tables.
        s.loaded = entry >= 2 ? entry - 2 : -1;
        s.kind = entry < 0 ? 0 : 1;
    }
    const LoadedFile* set = CurrentSet();
    // Derived from the set again on each call, also when the number is unchanged.
    if (set)
        s.kind = set->tables.pairSecond != 0 ? 2 : 1;

    s.spacingTable = -1;
    const LoadedFile* scripted = CurrentSetForScript();
    // The order of the cases is the priority: a spacing index of a set made for the font's script
    // wins over measured widths, and those over the built-in rows and a table named after the
    // face.
    if (scripted && scripted->tables.spacingIndex != 0) {
        s.method = SpacingMethod::SetTable;
    } else if (variablePitch) {
        s.method = SpacingMethod::Measured;
        if (s.script == lc::kScriptJapanese && s.sources.faceNameOfFont)
            PrepareMeasuredWidths(s.sources.faceNameOfFont(spec->font));
    } else if ((s.runOptions & kRunFaceSpacing) == 0) {
        s.method = s.kind != 0 ? SpacingMethod::BuiltIn : SpacingMethod::None0;
    } else {
        // The built-in rows are the fallback when the face name is empty or no table bears it,
        // here even with kind 0.
        s.method = SpacingMethod::BuiltIn;
        const std::string face =
            s.sources.faceNameOfFont ? s.sources.faceNameOfFont(spec->font) : std::string();
        for (std::size_t i = 0; !face.empty() && i < s.spacingTables.size(); ++i) {
            if (SetName(s.spacingTables[i]) == face) {
                s.method = SpacingMethod::FontTable;
                s.spacingTable = static_cast<std::int32_t>(i);
                break;
            }
        }
    }
}

std::int16_t CurrentRuleSetNumber() { return State().number; }
std::int16_t CurrentRuleSetKind() { return State().kind; }
SpacingMethod CurrentSpacingMethod() { return State().method; }

std::int32_t ClassifyWithRules(std::int16_t font, std::uint16_t code, std::int16_t options)
{
    if (const LoadedFile* set = CurrentSetForScript()) {
        // A character listed by the set takes its class from byte 2 or 3 of the entry; one that
        // isn't listed falls through to the general classification.
        if (const std::uint8_t* entry = FindCodeEntry(*set, set->tables.classOverride, 4, code)) {
            const std::int32_t cls = entry[(options & kOptionOtherSide) ? 3 : 2];
            // Class in the high word and code in the low one: class 0x27 with code 0x8144 gives
            // 0x00278144. ClassOf and CodeOf take it apart again.
            return cls << 16 | code;
        }
    }
    const std::int16_t flags = static_cast<std::int16_t>(
        options | ((State().runOptions & kRunClassifyStops) ? lc::kClassifyStops : 0));
    return lc::ClassifyChar(font, code, flags);
}

std::int16_t IsBreakProhibited(std::int32_t classified, std::int16_t options)
{
    const LoadedFile* set = CurrentSetForScript();
    if (set && set->tables.breakTable != 0) {
        const std::uint8_t* entry = FindCodeEntry(*set, set->tables.breakTable, 4,
                                                  static_cast<std::uint16_t>(lc::CodeOf(classified)));
        // A set with a break table decides alone: a character missing from it may break, without
        // asking the built-in class test.
        if (!entry)
            return 0;
        // One byte holds the masks for both sides. A value of 0x04 prohibits the break with the
        // other-side option and allows it without.
        return (entry[2] & ((options & kOptionOtherSide) ? 0x0C : 0x03)) != 0 ? 1 : 0;
    }
    return lc::IsSpecialClassPair(classified, options & kOptionOtherSide);
}

std::int32_t CharSpacing(std::int32_t classified, std::int16_t after, std::int16_t options)
{
    // The class sits in the high word, so this one comparison sorts out all classes below 0x21.
    if (classified < 0x00210000)
        return 0;
    const RuleState& s = State();
    const std::int32_t cls = lc::ClassOf(classified);
    // The built-in option can force the built-in rows in place of measured widths or a table, but
    // only for classes 0x22 to 0x27 and a kind other than 0. The comparison relies on the order of
    // the SpacingMethod values.
    const bool builtIn =
        s.method == SpacingMethod::BuiltIn ||
        ((options & kOptionBuiltIn) && s.method > SpacingMethod::Off && s.kind != 0 &&
         cls >= 0x22 && cls <= 0x27);
    // Table amounts are multiplied by 10 on the way out. A closing mark of class 0x23 at
    // compression 0 has -50 after it, hence -500.
    if (builtIn)
        return BuiltInCharSpacing(cls, after, options) * 10;
    switch (s.method) {
    case SpacingMethod::Measured: {
        const std::int32_t code = lc::CodeOf(classified);
        // Only the measured rows have widths, and other codes, as well as a failed measurement,
        // get no spacing.
        if (!s.measuredValid || code < 0x8100 || code > 0x83FF)
            return 0;
        const int w = s.measured[static_cast<std::size_t>(code - 0x8100)];
        const std::int32_t value = w < 500 ? (500 - w) / 2 : (w - 1000) / 2;
        // An opening mark is adjusted only before it, a closing mark or full stop only after it,
        // and the other classes on both sides.
        if (cls == 0x22)
            return after ? 0 : value * 10;
        if (cls == 0x23 || cls == kClassFullStopWord)
            return after ? value * 10 : 0;
        return value * 10;
    }
    case SpacingMethod::FontTable:
    case SpacingMethod::SetTable: {
        const LoadedFile* file =
            s.method == SpacingMethod::FontTable
                ? (s.spacingTable >= 0 ? &s.spacingTables[static_cast<std::size_t>(s.spacingTable)]
                                       : nullptr)
                : CurrentSetForScript();
        const std::uint8_t* values =
            file ? FindSpacingValues(*file, static_cast<std::uint16_t>(lc::CodeOf(classified)))
                 : nullptr;
        if (!values)
            return 0;
        // The four bytes are before and after, then before and after again for the other-side
        // option.
        std::int32_t v = static_cast<std::int8_t>(
            values[((options & kOptionOtherSide) ? 2 : 0) + (after ? 1 : 0)]);
        // Compression scales the table's amount: 100 removes it, 50 turns -40 into -20, and -100
        // doubles it to -80.
        if (s.compression != 0)
            v = v * (100 - s.compression) / 100;
        return v * 10;
    }
    default:
        return 0;
    }
}

std::int32_t PairSpacing(std::int32_t before, std::int32_t after, std::int16_t options)
{
    const RuleState& s = State();
    const auto codeB = static_cast<std::uint16_t>(lc::CodeOf(before));
    const auto codeA = static_cast<std::uint16_t>(lc::CodeOf(after));
    const std::int32_t clsB = lc::ClassOf(before), clsA = lc::ClassOf(after);
    // No spacing next to an inline graphic, nor before a marker.
    if (codeB == 17 || codeA == 17 || codeA == 18)
        return 0;
    bool numeralB = false, numeralA = false;
    if (s.runOptions & kRunNumerals) {
        numeralB = IsNumeralChar(s.script, codeB, 0) != 0;
        numeralA = IsNumeralChar(s.script, codeA, 0) != 0;
    }
    // Next to a full stop, a run with this option ignores the request for the minimum, so the
    // run's own factor applies below.
    if ((s.runOptions & kRunStopKeepsSpacing) &&
        (clsB == kClassFullStopWord || clsA == kClassFullStopWord))
        options = static_cast<std::int16_t>(options & ~kOptionMinimum);
    // The factor comes from the characters around the gap and not from their classes; the minimum
    // option overrides it with -100.
    const std::int32_t p =
        (options & kOptionMinimum) ? -100 : s.spacing[QuoteClassOf(codeB, codeA)];
    if (s.method == SpacingMethod::Off || s.method == SpacingMethod::None0)
        return 0;
    // Table rows and columns start at class 31, so class 0x22 is index 3. Lower classes give
    // negative indexes, which both lookups below turn into no spacing.
    std::int32_t indexB = clsB - 31, indexA = clsA - 31;
    std::int32_t extra = 0;
    if (s.method == SpacingMethod::FontTable || s.method == SpacingMethod::SetTable) {
        const LoadedFile* file =
            s.method == SpacingMethod::FontTable
                ? (s.spacingTable >= 0 ? &s.spacingTables[static_cast<std::size_t>(s.spacingTable)]
                                       : nullptr)
                : CurrentSetForScript();
        if (file) {
            // The pair amount of the spacing table is added to the class-based value below, and
            // compression scales it just as CharSpacing scales its amounts.
            extra = FindPairExtra(*file, codeB, codeA, options);
            if (s.compression != 0)
                extra = extra * (100 - s.compression) / 100;
        }
    }
    const auto singleByte = [](std::uint16_t code) { return code >= 33 && code <= 255; };
    // A single-byte character with a class index above 1, or a gap between two numerals, gets no
    // class-based spacing; only the table's own pair amount remains.
    if ((singleByte(codeB) && indexB > 1) || (singleByte(codeA) && indexA > 1) ||
        (numeralB && numeralA))
        return extra * 10;
    if ((options & kOptionOtherSide) == 0) {
        if (numeralB)
            indexB = 1;
        if (numeralA)
            indexA += 1;
    }
    std::int32_t value = 0;
    const LoadedFile* set = CurrentSet();
    // The set's own matrix replaces the built-in one entirely. A cell it can't supply gives 0 and
    // isn't looked up in the built-in rules.
    if (s.kind == 2 && set && set->tables.pairSecond != 0) {
        if (const std::uint8_t* block =
                PairTableBlock(*set, set->tables.pairSecond, indexB, indexA))
            value = InterpolateBytes(block + ((options & kOptionOtherSide) ? 4 : 0), p);
    } else if (indexB >= 0 && indexB <= 16 && indexA >= 0 && indexA <= 16) {
        // Index 1 followed by index 2 selects triple 4, {0, 20, 33}: 20 at p = 0 and 33 at p =
        // 100, so 200 and 330 are returned when there is no extra amount.
        const std::int8_t* triple = kBuiltInTriples[kBuiltInPairs[indexB][indexA]];
        value = Interpolate(triple[0], triple[1], triple[2], p);
    }
    return (value + extra) * 10;
}

std::int32_t SpacingUnit(std::int32_t size)
{
    // A twentieth of the size, rounded to nearest but never below 1: 240 gives 12, 29 gives 1 and
    // 30 gives 2, while 5 and any negative size are raised to 1.
    const std::int32_t unit = size >= 0 ? (size + 10) / 20 : (size - 10) / 20;
    return std::max(unit, 1);
}

std::int16_t QuoteClassOf(std::uint16_t before, std::uint16_t after)
{
    // The order of the tests settles overlaps: an ampersand on either side beats everything, and
    // an apostrophe before a double quote gives 2, not 1. The result must stay in 0..3, since it
    // indexes the run's four factors.
    if (before == '&' || after == '&')
        return 3;
    if (before == '\'')
        return 2;
    if (before == '#' || after == '"')
        return 1;
    if (before < 33 || after < 33)
        return 0;
    return 3;
}

std::uint8_t BuiltInPairCell(int before, int after)
{
    // Out-of-range classes answer 0, which is also a regular cell value, so a caller can't tell
    // the two apart.
    return before >= 0 && before <= 16 && after >= 0 && after <= 16 ? kBuiltInPairs[before][after]
                                                                    : 0;
}

lc::ErrCode RegisterRuleServices()
{
    const ComposeServices* registered = nullptr;
    // Starts from the table already registered, if there is one, so that the services other code
    // put there survive; only the two entries set below are replaced.
    ComposeServices table =
        GetServices(&registered) == lc::kNoErr ? *registered : NeutralCompose();
    table.charClassFlags = &CharClassWord;
    // The caller's buffer must hold a full RuleSetEntry, and it isn't written when the index has
    // no set.
    table.getRuleSetEntry = [](std::int32_t index, std::uint8_t* entry) {
        RuleSetEntry e{};
        if (!entry || GetRuleSetEntry(index, &e) == 0)
            return false;
        std::memcpy(entry, &e, sizeof e);
        return true;
    };
    return RegisterServices(table);
}
