// The record-type tables are data: one row per type with its extended and plain values. A
// plain table is the same rows cut at its own count, so a type that only the extended set has
// sits at the end of the list.
#include "store/StoreDescription.h"

#include "store/DefaultsRecord.h"
#include "store/TextSpecSizes.h"
#include "store/TranslateRecord.h"
#include "store/services/ConvertServices.h"
#include "store/services/ExchangeServices.h"
#include "store/services/ShellServices.h"

#include "platform/base/ByteOrder.h"
#include "platform/base/CodePage.h"
#include "platform/memory/FileSpecOps.h"
#include "platform/memory/Memory.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <span>
#include <string>

namespace {

// One set of sizes for a record type. In many rows recordsPerBlock is 8000 divided by recordSize,
// rounded down, and growth is a quarter of that, also rounded down: a size of 104 gives 76 and 19.
// Other rows depart from this, such as type 5 (472, 10, 3), so the three numbers are stored and
// cannot be recomputed from the size.
struct TypeValues {
    std::uint16_t recordSize;
    std::uint16_t recordsPerBlock;
    std::uint16_t growth;
};

// The type number serves only the compile-time checks: BuildTable does not copy it, so in the
// finished table an entry is known by its position alone. The flags belong to both sets, while the
// sizes may differ between them.
struct TypeRow {
    std::uint8_t type;
    std::uint16_t flags;
    TypeValues extended;
    // All zero for a type that only the extended set has. Such a row lies beyond the plain count,
    // so its zeros never reach a table as long as the count and the extended flag are chosen
    // together.
    TypeValues plain;
};

// Publication stores. Plain type 50 is the default entry; 51 and 52 are extended only.
constexpr TypeRow kPublicationTypes[] = {
    // Print option selections fill all 104 bytes (choice and keyword): no record id.
    {4, 0x000A, {104, 76, 19}, {104, 76, 19}},
    {5, 0x000B, {472, 10, 3}, {472, 10, 3}},
    {6, 0x000B, {22, 363, 90}, {22, 363, 90}},
    {7, 0x000B, {52, 153, 38}, {52, 153, 38}},
    {8, 0x0002, {1, 8000, 2000}, {1, 8000, 2000}},
    {9, 0x000A, {16, 500, 125}, {16, 500, 125}},
    {10, 0x000A, {1, 8000, 2000}, {1, 8000, 2000}},
    {11, 0x000A, {92, 86, 21}, {80, 100, 25}},
    {12, 0x000A, {164, 48, 12}, {164, 48, 12}},
    {13, 0x000A, {1, 8000, 2000}, {1, 8000, 2000}},
    {14, 0x0006, {1, 49152, 1}, {1, 49152, 1}},
    {15, 0x0006, {1, 16384, 1}, {1, 16384, 1}},
    {16, 0x000B, {332, 24, 6}, {332, 24, 6}},
    {17, 0x000A, {4, 2000, 500}, {4, 2000, 500}},
    {18, 0x000A, {294, 27, 6}, {294, 27, 6}},
    {19, 0x000A, {94, 85, 21}, {94, 85, 21}},
    {20, 0x000B, {354, 22, 5}, {334, 23, 5}},
    {21, 0x000A, {210, 38, 9}, {210, 38, 9}},
    {22, 0x0003, {298, 26, 6}, {298, 26, 6}},
    {23, 0x0002, {38, 210, 52}, {38, 210, 52}},
    {24, 0x000A, {2474, 3, 0}, {2450, 3, 0}},
    {25, 0x000B, {258, 31, 7}, {258, 31, 7}},
    {26, 0x000B, {40, 200, 50}, {36, 222, 55}},
    {27, 0x000B, {24, 333, 83}, {24, 333, 83}},
    {28, 0x000A, {38, 210, 52}, {30, 266, 66}},
    {29, 0x0002, {1, 16384, 1}, {1, 16384, 1}},
    {30, 0x000A, {294, 27, 6}, {294, 27, 6}},
    {31, 0x000B, {62, 129, 32}, {62, 129, 32}},
    {32, 0x000B, {14, 571, 142}, {14, 571, 142}},
    {33, 0x000B, {28, 285, 71}, {28, 285, 71}},
    {34, 0x0002, {26, 307, 76}, {26, 307, 76}},
    {35, 0x0002, {20, 400, 100}, {20, 400, 100}},
    {36, 0x0002, {1, 61440, 1}, {1, 61440, 1}},
    {37, 0x000B, {562, 14, 3}, {562, 14, 3}},
    {38, 0x0002, {310, 25, 6}, {310, 25, 6}},
    {39, 0x000A, {22, 363, 90}, {22, 363, 90}},
    {40, 0x000B, {26, 307, 76}, {26, 307, 76}},
    {41, 0x000A, {1, 61440, 1}, {1, 61440, 1}},
    {42, 0x000B, {162, 49, 12}, {162, 49, 12}},
    {43, 0x0002, {1, 8000, 2000}, {1, 8000, 2000}},
    {44, 0x000B, {31, 258, 64}, {31, 258, 64}},
    {45, 0x000A, {524, 15, 3}, {524, 15, 3}},
    {46, 0x0006, {1, 16384, 1}, {1, 16384, 1}},
    {47, 0x000B, {508, 10, 3}, {508, 10, 3}},
    {48, 0x000B, {64, 125, 31}, {64, 125, 31}},
    {49, 0x000B, {46, 173, 43}, {46, 173, 43}},
    {50, 0x000A, {64, 125, 31}, {1, 8000, 2000}},
    {51, 0x000A, {72, 111, 27}, {}},
    {52, 0x000A, {34, 235, 58}, {}},
};

// The catalogue agrees with the layouts the records are read by.
constexpr const TypeRow& PublicationRow(std::uint8_t type)
{
    // Type 11 is read from index 7. The function is used in static_asserts, where an index outside
    // the array stops the build.
    return kPublicationTypes[type - kFirstRecordType];
}
// A paragraph record is 92 bytes in the extended set and 80 in the plain one. Changing a layout
// constant without its row, or the row without the constant, breaks the build here instead of
// giving the store a wrong record size.
static_assert(PublicationRow(11).extended.recordSize == kParaSpecSize &&
              PublicationRow(11).plain.recordSize == kPlainParaSpecSize);
static_assert(PublicationRow(12).extended.recordSize == kTabSpecSize &&
              PublicationRow(12).plain.recordSize == kPlainTabSpecSize);
// Row 28 holds 38 bytes extended and 30 plain; both must follow the layout constants.
static_assert(PublicationRow(28).extended.recordSize == kTypeSpecSize &&
              PublicationRow(28).plain.recordSize == kPlainTypeSpecSize);
static_assert(PublicationRow(kDefaultsRecordType).extended.recordSize == kDefaultsRecordSize &&
              PublicationRow(kDefaultsRecordType).plain.recordSize == kDefaultsRecordSizePlain);

// The intermediate store of a 4.x conversion. Types 47 and 48 are extended only.
constexpr TypeRow kOldTypes[] = {
    {4, 0x000A, {1, 8000, 2000}, {1, 8000, 2000}},
    {5, 0x000B, {290, 10, 3}, {290, 10, 3}},
    {6, 0x000A, {1, 8000, 2000}, {1, 8000, 2000}},
    {7, 0x000A, {1, 8000, 2000}, {1, 8000, 2000}},
    {8, 0x000A, {1, 8000, 2000}, {1, 8000, 2000}},
    {9, 0x000A, {16, 500, 125}, {16, 500, 125}},
    {10, 0x000A, {1, 8000, 2000}, {1, 8000, 2000}},
    {11, 0x000A, {88, 90, 22}, {76, 105, 26}},
    {12, 0x000A, {164, 48, 12}, {164, 48, 12}},
    {13, 0x000A, {1, 8000, 2000}, {1, 8000, 2000}},
    {14, 0x0006, {1, 16384, 1}, {1, 16384, 1}},
    {15, 0x0006, {1, 16384, 1}, {1, 16384, 1}},
    {16, 0x000B, {180, 44, 11}, {180, 44, 11}},
    {17, 0x000A, {4, 2000, 500}, {4, 2000, 500}},
    {18, 0x000A, {114, 70, 17}, {114, 70, 17}},
    {19, 0x000A, {94, 85, 21}, {94, 85, 21}},
    {20, 0x000B, {346, 23, 5}, {346, 23, 5}},
    {21, 0x000A, {86, 93, 23}, {86, 93, 23}},
    {22, 0x0003, {290, 27, 6}, {290, 27, 6}},
    {23, 0x0002, {38, 210, 52}, {38, 210, 52}},
    {24, 0x000A, {1376, 5, 1}, {1356, 5, 1}},
    {25, 0x000B, {78, 102, 25}, {78, 102, 25}},
    {26, 0x000B, {40, 200, 50}, {36, 222, 55}},
    {27, 0x000B, {24, 333, 83}, {24, 333, 83}},
    {28, 0x000A, {34, 235, 58}, {30, 266, 66}},
    {29, 0x0002, {1, 2048, 1}, {1, 2048, 1}},
    {30, 0x000A, {144, 55, 13}, {144, 55, 13}},
    {31, 0x000B, {62, 129, 32}, {62, 129, 32}},
    {32, 0x000B, {14, 571, 142}, {14, 571, 142}},
    {33, 0x000B, {18, 444, 111}, {18, 444, 111}},
    {34, 0x0002, {26, 307, 76}, {26, 307, 76}},
    {35, 0x0002, {20, 400, 100}, {20, 400, 100}},
    {36, 0x0002, {1, 61440, 1}, {1, 61440, 1}},
    {37, 0x000B, {64, 125, 31}, {64, 125, 31}},
    {38, 0x0002, {160, 50, 12}, {160, 50, 12}},
    {39, 0x000A, {22, 363, 90}, {22, 363, 90}},
    {40, 0x000B, {26, 307, 76}, {26, 307, 76}},
    {41, 0x000A, {1, 61440, 1}, {1, 61440, 1}},
    {42, 0x000A, {24, 333, 83}, {24, 333, 83}},
    {43, 0x0002, {1, 2048, 128}, {1, 2048, 128}},
    {44, 0x000B, {31, 258, 64}, {31, 258, 64}},
    {45, 0x000A, {494, 16, 4}, {494, 16, 4}},
    {46, 0x0002, {62, 129, 32}, {1, 8000, 2000}},
    {47, 0x000A, {72, 111, 27}, {}},
    {48, 0x000A, {30, 266, 66}, {}},
};

// The 6.0 layout, the intermediate store of a 5.x or 4.x conversion and the layout of 6.0
// publications. Types 50 and 51 are extended only; the flag words are those of the same
// types in the current catalogue (42 and 49, of one byte in the plain set, and 50 and 51 carry no record id).
constexpr TypeRow kOld6Types[] = {
    {4, 0x000A, {104, 76, 19}, {104, 76, 19}},
    {5, 0x000B, {472, 10, 3}, {472, 10, 3}},
    {6, 0x000B, {22, 363, 90}, {22, 363, 90}},
    {7, 0x000B, {52, 153, 38}, {52, 153, 38}},
    {8, 0x0002, {1, 8000, 2000}, {1, 8000, 2000}},
    {9, 0x000A, {16, 500, 125}, {16, 500, 125}},
    {10, 0x000A, {1, 8000, 2000}, {1, 8000, 2000}},
    {11, 0x000A, {92, 86, 21}, {80, 100, 25}},
    {12, 0x000A, {164, 48, 12}, {164, 48, 12}},
    {13, 0x000A, {1, 8000, 2000}, {1, 8000, 2000}},
    {14, 0x0006, {1, 16384, 1}, {1, 16384, 1}},
    {15, 0x0006, {1, 16384, 1}, {1, 16384, 1}},
    {16, 0x000B, {332, 24, 6}, {332, 24, 6}},
    {17, 0x000A, {4, 2000, 500}, {4, 2000, 500}},
    {18, 0x000A, {172, 46, 11}, {172, 46, 11}},
    {19, 0x000A, {94, 85, 21}, {94, 85, 21}},
    {20, 0x000B, {354, 22, 5}, {334, 23, 5}},
    {21, 0x000A, {210, 38, 9}, {210, 38, 9}},
    {22, 0x0003, {298, 26, 6}, {298, 26, 6}},
    {23, 0x0002, {38, 210, 52}, {38, 210, 52}},
    {24, 0x000A, {2432, 3, 0}, {2408, 3, 0}},
    {25, 0x000B, {136, 58, 14}, {136, 58, 14}},
    {26, 0x000B, {40, 200, 50}, {36, 222, 55}},
    {27, 0x000B, {24, 333, 83}, {24, 333, 83}},
    {28, 0x000A, {38, 210, 52}, {30, 266, 66}},
    {29, 0x0002, {1, 16384, 1}, {1, 16384, 1}},
    {30, 0x000A, {294, 27, 6}, {294, 27, 6}},
    {31, 0x000B, {62, 129, 32}, {62, 129, 32}},
    {32, 0x000B, {14, 571, 142}, {14, 571, 142}},
    {33, 0x000B, {28, 285, 71}, {28, 285, 71}},
    {34, 0x0002, {26, 307, 76}, {26, 307, 76}},
    {35, 0x0002, {20, 400, 100}, {20, 400, 100}},
    {36, 0x0002, {1, 61440, 1}, {1, 61440, 1}},
    {37, 0x000B, {562, 14, 3}, {562, 14, 3}},
    {38, 0x0002, {310, 25, 6}, {310, 25, 6}},
    {39, 0x000A, {22, 363, 90}, {22, 363, 90}},
    {40, 0x000B, {26, 307, 76}, {26, 307, 76}},
    {41, 0x000A, {1, 61440, 1}, {1, 61440, 1}},
    {42, 0x0002, {1, 8000, 2000}, {1, 8000, 2000}},
    {43, 0x0002, {1, 8000, 2000}, {1, 8000, 2000}},
    {44, 0x000B, {31, 258, 64}, {31, 258, 64}},
    {45, 0x000A, {524, 15, 3}, {524, 15, 3}},
    {46, 0x0006, {1, 16384, 1}, {1, 16384, 1}},
    {47, 0x000B, {508, 10, 3}, {508, 10, 3}},
    {48, 0x000B, {64, 125, 31}, {64, 125, 31}},
    {49, 0x000A, {64, 125, 31}, {1, 8000, 2000}},
    {50, 0x000A, {72, 111, 27}, {}},
    {51, 0x000A, {34, 235, 58}, {}},
};

// BuildTable reads as many rows as the count it is given and has no bounds check of its own, so
// each list must hold exactly its extended count: 49 rows here for types 4 to 52. A type added to
// a list needs its count raised with it.
static_assert(std::size(kPublicationTypes) == kStoreTypeCountExtended);
static_assert(std::size(kOld6Types) == kOld6StoreTypeCountExtended);
static_assert(std::size(kOldTypes) == kOldStoreTypeCountExtended);

// Checks that row i describes type kFirstRecordType + i. Two swapped rows or a gap would otherwise
// hand one type the sizes of another, since the built table carries no type numbers. With a first
// type of 4, row 24 has to be type 28.
constexpr bool RowsRunFromFirstType(std::span<const TypeRow> rows)
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].type != kFirstRecordType + i)
            return false;
    }
    return true;
}
static_assert(RowsRunFromFirstType(kPublicationTypes));
static_assert(RowsRunFromFirstType(kOldTypes));
static_assert(RowsRunFromFirstType(kOld6Types));

// Turns the first `count` rows into a newly allocated table, taking the extended or the plain
// values of each. `count` must not exceed the number of rows and must belong to the same set as
// `extended`. The description owns the table afterwards, and FreeStoreDesc gives it back.
lc::ErrCode BuildTable(STOREDESC* desc, std::span<const TypeRow> rows, std::uint8_t count,
                       bool extended)
{
    if (!desc)
        return lc::Fail(lc::kErrRefused);
    // The contents of the new memory do not matter, because the loop assigns each of the `count`
    // entries as a whole.
    auto* table = static_cast<STORETYPEENTRY*>(VMAllocate(sizeof(STORETYPEENTRY) * count));
    if (!table)
        return lc::Fail(lc::kErrNoMemory);
    for (std::uint8_t i = 0; i < count; ++i) {
        const TypeRow& row = rows[i];
        const TypeValues& values = extended ? row.extended : row.plain;
        // Starting from the default entry gives the fields that a row does not carry a defined
        // value; the four assignments below replace the rest.
        STORETYPEENTRY entry = kDefaultStoreTypeEntry;
        entry.flags = row.flags;
        entry.recordSize = values.recordSize;
        entry.recordsPerBlock = values.recordsPerBlock;
        entry.growth = values.growth;
        table[i] = entry;
    }
    // The description is touched only once the table is complete, so a failed allocation leaves it
    // as it was.
    desc->typeCount = count;
    desc->types = table;
    return lc::kNoErr;
}

// The steps InitStoreDesc and InitOldStoreDesc4 share: a cleared description with its table,
// signature, format word, callbacks, the word at 24 and an unmarked spec of `fileType`.
lc::ErrCode InitCommon(STOREDESC* desc, lc::ErrCode (*build)(STOREDESC*, bool), bool extended,
                       std::uint16_t formatWord, STORECONVERTPROC convert,
                       STORETRANSLATEPROC translate, std::uint32_t fileType)
{
    // The clearing below drops a table pointer the description may still hold without freeing it,
    // so a description that was filled before has to go through FreeStoreDesc first. Clearing also
    // has to come before the build, or it would wipe the new table's pointer.
    if (!desc)
        return lc::Fail(lc::kErrRefused);
    *desc = STOREDESC{};
    // Nothing needs undoing when the build fails: no table exists and the description is still
    // cleared.
    if (lc::ErrCode err = build(desc, extended); err != lc::kNoErr)
        return err;
    desc->signature = kStoreSignature;
    desc->formatWord = formatWord;
    desc->convert = convert;
    desc->translate = translate;
    desc->word24 = kStoreDescWord24;
    // This is the one step that can fail after the table exists, so the table is released here.
    // Whichever step fails, the caller gets a cleared description and has nothing to free.
    if (lc::ErrCode err = VMMakeFileSpec(&desc->spec, "", fileType); err != lc::kNoErr) {
        FreeStoreDesc(desc);
        return err;
    }
    return lc::kNoErr;
}

// Store-copy progress: the running count of kind 1 messages since the last kind 0, and
// whether the copy's level of the indicator is open. A level that did not open is neither
// stepped nor closed: closing it would close a level that another operation opened.
struct CopyProgressState {
    // Kept between calls because each kind 1 message brings only an increment, while the indicator
    // is stepped to an absolute position.
    std::int32_t count = 0;
    bool levelOpen = false;
};

// One state for the whole process, created at the first call. The progress messages of a copy
// arrive as separate calls with no context of their own, so what links them has to live here.
CopyProgressState& CopyProgress()
{
    static CopyProgressState state;
    return state;
}

// Adds in 64 bits, where two 32-bit values cannot overflow, and then limits the sum to the 32-bit
// range: 2147483647 + 10 gives 2147483647 instead of undefined behaviour. A negative `b` lowers
// the count, down to the 32-bit minimum.
std::int32_t AddClamped(std::int32_t a, std::int32_t b)
{
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()));
}

// The copy's level of the progress indicator: shown after three seconds, so that a short copy
// shows nothing, and without a Cancel button, since the store library's copy is not stopped
// by the user (the copy's progress answers 0).
constexpr std::uint16_t kCopyingFileString = 10763;
constexpr std::int16_t kCopyProgressNoCancel = 1;
constexpr std::int16_t kCopyProgressDelaySeconds = 3;

// The file's path as the indicator shows it: in the system code page, or as it stands when it
// is not UTF-8.
std::string CopyingFileText(const char* fileText)
{
    // A null text becomes an empty string, since constructing a std::string from a null pointer is
    // undefined.
    std::string file = fileText ? fileText : "";
    std::string converted;
    // The conversion writes to a separate string, so a failure leaves the original bytes in `file`
    // to be returned.
    if (lc::Utf8ToCodePage(file, lc::GetSystemCodePage(), &converted) == lc::kNoErr)
        file = std::move(converted);
    return file;
}

}  // namespace

// The one flag selects both the count and the column of values. The plain call stops after 47
// rows, at type 50, and so leaves out the empty plain values of types 51 and 52.
lc::ErrCode BuildStoreTypeTable(STOREDESC* desc, bool extended)
{
    return BuildTable(desc, kPublicationTypes,
                      extended ? kStoreTypeCountExtended : kStoreTypeCountPlain, extended);
}

// The plain set stops after 43 rows, at type 46, before the two extended-only types 47 and 48.
lc::ErrCode BuildOldStoreTypeTable(STOREDESC* desc, bool extended)
{
    return BuildTable(desc, kOldTypes,
                      extended ? kOldStoreTypeCountExtended : kOldStoreTypeCountPlain, extended);
}

// Without callbacks this description gets the inert functions, whereas the two older layouts get
// null pointers. The extended flag selects the table and the format word together, so the word
// agrees with the record sizes.
lc::ErrCode InitStoreDesc(STOREDESC* desc, bool withCallbacks, bool extended)
{
    const lc::ErrCode err = InitCommon(
        desc, &BuildStoreTypeTable, extended, extended ? kFormatWordExtended : kFormatWordPlain,
        withCallbacks ? &ForwardConvertFile : &NoConvertFile,
        withCallbacks ? &TranslateRecord : &NoTranslateRecord, VMMakeFileType("G65"));
    if (err != lc::kNoErr)
        return err;
    // These fields are set after InitCommon because it clears the whole description and then
    // builds the file spec without a mark; set earlier, they would be lost.
    desc->kind = kPublicationDescKind;
    desc->copy = &StoreCopyCallback;
    desc->spec.mark = kFileSpecMark;
    return lc::kNoErr;
}

// Nothing is added after InitCommon, so the kind, the copy callback and the spec's mark stay as it
// left them. The records are shorter than the current ones in places: type 24 takes 1376 bytes
// here and 2474 in the extended publication table.
lc::ErrCode InitOldStoreDesc4(STOREDESC* desc, bool withCallbacks, bool extended)
{
    return InitCommon(desc, &BuildOldStoreTypeTable, extended,
                      extended ? kOldFormatWordExtended : kOldFormatWordPlain,
                      withCallbacks ? &ForwardConvertFile : nullptr,
                      withCallbacks ? &NoTranslateRecord : nullptr, VMMakeFileType("LC5"));
}

// The plain set stops after 46 rows, at type 49, before the extended-only types 50 and 51.
lc::ErrCode BuildOldStoreTypeTable5(STOREDESC* desc, bool extended)
{
    return BuildTable(desc, kOld6Types,
                      extended ? kOld6StoreTypeCountExtended : kOld6StoreTypeCountPlain,
                      extended);
}

// Unlike the 4.x description, this one also gets a kind, the copy callback and the mark. The
// record-translation callback stays inert because sizes differ from the current layout: type 24
// has 2432 bytes here against 2474.
lc::ErrCode InitOldStoreDesc5(STOREDESC* desc, bool withCallbacks, bool extended)
{
    const lc::ErrCode err = InitCommon(
        desc, &BuildOldStoreTypeTable5, extended,
        extended ? kOld6FormatWordExtended : kOld6FormatWordPlain,
        withCallbacks ? &ForwardConvertFile : nullptr,
        withCallbacks ? &NoTranslateRecord : nullptr, VMMakeFileType("LC6"));
    if (err != lc::kNoErr)
        return err;
    desc->kind = kOld6DescKind;
    desc->copy = &StoreCopyCallback;
    desc->spec.mark = kFileSpecMark;
    return lc::kNoErr;
}

// Releases only what the description owns, not the description itself. Clearing it afterwards
// removes the pointer along with the count, so a second call finds no table and frees nothing.
void FreeStoreDesc(STOREDESC* desc)
{
    if (!desc)
        return;
    if (desc->types)
        VMFree(desc->types);
    *desc = STOREDESC{};
}

std::int16_t NoConvertFile(HSTORE, HSTORE)
{
    return lc::Fail(kErrCallbackInert);
}

std::int16_t NoTranslateRecord(std::uint8_t, void*, std::uint16_t)
{
    return lc::Fail(kErrCallbackInert);
}

std::int16_t ForwardConvertFile(HSTORE source, HSTORE target)
{
    const ConvertServices* convert = nullptr;
    // The table pointer is used only after a successful lookup; until then it is null.
    if (lc::ErrCode err = GetServices(&convert); err != lc::kNoErr)
        return err;
    return convert->convertFile(source, target);
}

std::int16_t StoreCopyCallback(_FILESPEC* source, void* other)
{
    // The null source decides what `other` points to, so this test has to come before either cast.
    // A null message is passed on as it is, because StoreCopyProgress accepts one.
    if (!source)
        return StoreCopyProgress(static_cast<const StoreCopyMessage*>(other));
    auto* target = static_cast<_FILESPEC*>(other);
    if (!target)
        return lc::Fail(lc::kErrRefused);
    const ExchangeServices* pool = nullptr;
    // Looked up before the source is opened, so that a missing table leaves nothing to close.
    if (lc::ErrCode err = GetServices(&pool); err != lc::kNoErr)
        return err;

    const StorageCallbacks* storage = nullptr;
    // Decided once and used again at the end: a source the caller had open stays open, and one
    // opened here is closed here. `storage` stays null in the first case and is not used then.
    const bool openHere = (source->flags & kSpecAlreadyOpen) == 0;
    if (openHere) {
        storage = VMGetStorageCallbacks();
        if (!storage)
            return lc::Fail(lc::kErrRefused);
        // A failed open returns at once, before the target is touched and with nothing to close.
        if (lc::ErrCode err = storage->open(source, 0); err != lc::kNoErr)
            return err;
    }

    // This code is kept as the answer. The steps after it run for their effect, and their failures
    // do not replace it.
    const lc::ErrCode result = pool->copyObjectPool(source, target);
    // The target's pool is closed whether or not the copy succeeded. The finishing step follows
    // the close and runs only after a good copy, while the source is still open.
    lc::IgnoreCode(pool->closeObjectPool(target), "the copy's code is the answer");
    if (result == lc::kNoErr)
        lc::IgnoreCode(pool->finishPoolCopy(source, target), "the copy's code is the answer");

    if (openHere)
        lc::IgnoreCode(storage->close(source), "opened read-only here: nothing to lose");
    return result;
}

lc::ErrCode StoreCopyProgress(const StoreCopyMessage* message)
{
    // Kinds outside 0 to 2 are answered before the indicator is looked up, so they give kNoErr
    // even while its table is not registered. The check also means that the default branch below
    // can only be kind 2.
    if (!message || message->kind < 0 || message->kind > 2)
        return lc::kNoErr;
    const ShellServices* shell = nullptr;
    if (lc::ErrCode err = GetServices(&shell); err != lc::kNoErr)
        return err;
    CopyProgressState& state = CopyProgress();
    // The indicator's answers are not passed on: the level has no Cancel button, and a cancel
    // of an outer level stays with the indicator for that level's owner to meet.
    switch (message->kind) {
    // The count restarts even when the level does not open, so an earlier copy's total never
    // carries over.
    case 0: {
        state.count = 0;
        const lc::ErrCode err = shell->beginProgress(kCopyProgressNoCancel,
                                                     kCopyProgressDelaySeconds, message->value);
        lc::IgnoreCode(err, "the copy goes on without its indicator");
        // Remembers whether this copy has a level of its own; the later messages of the copy go by
        // this flag.
        state.levelOpen = err == lc::kNoErr;
        // The converted text is a temporary that lives until the call has ended, so the pointer is
        // valid during the call but not after it.
        if (state.levelOpen)
            shell->setProgressLine1(kCopyingFileString, CopyingFileText(message->text).c_str(),
                                    nullptr);
        break;
    }
    // `value` is an increment here, while the indicator is given the total: messages of 10 and 15
    // step it to 10 and then to 25. Counting goes on even without an open level.
    case 1:
        state.count = AddClamped(state.count, message->value);
        if (state.levelOpen)
            shell->stepProgress(state.count);
        break;
    // In this message `value` is the final position itself and is not added to the running count.
    default:
        if (state.levelOpen) {
            shell->stepProgress(message->value);
            shell->endProgress();
        }
        // Cleared after the close, so that a stray kind 1 or 2 message before the next kind 0
        // cannot step or close a level belonging to another operation.
        state.levelOpen = false;
        break;
    }
    return lc::kNoErr;
}

// Adds up the leading 16-bit count of each block record and compares the sum with the number of
// elements in the character stream: blocks of 5, 7 and 3 match a stream of 15.
std::int16_t CheckBlockListTotal(HSTORELIST blockList, HSTORELIST charStream)
{
    const StoreListFields* blocks = FSGetListFields(blockList);
    const StoreListFields* chars = FSGetListFields(charStream);
    // The size test keeps the 16-bit read inside a record and also rules out a step of 0, with
    // which the walk would never advance. No element has been fetched yet, so returning here
    // leaves nothing to release.
    if (!blocks || !chars || blocks->elementSize < sizeof(std::uint16_t))
        return 0;
    const std::uint16_t step = blocks->elementSize;

    // 64 bits keep a long list from wrapping round to a false match: 65,537 records of 65,535
    // characters already fill 32 bits exactly.
    std::uint64_t total = 0;
    // With no first element the loop is skipped and the total stays 0. Whether the list was empty
    // or the fetch failed is settled by the status check after the loop.
    std::uint8_t* element = FSFirstElement(blockList, 0);
    while (element) {
        total += lc::LoadLE16(element);
        std::uint8_t* next = element + step;   // at most one past the block's end
        // Steps inside the block while another whole record fits, and asks the library only at the
        // block's end. With 24-byte records and 72 bytes in the block, 48 and then 24 bytes
        // remain, so the walk goes on directly; at 0 it calls FSNextElement.
        if (FSGetListBlockEnd(blockList) - next >= step) {
            // The list has to be told of each direct step, so that its own position matches the
            // record being read when FSNextElement is asked to go on from there.
            FSSetListCurrentElement(blockList, next);
            element = next;
        } else {
            element = FSNextElement(blockList);
        }
    }
    // A null element ends the loop both at the end of the list and on an error, and the status
    // tells the two apart. It is taken before the release, so it describes the walk itself.
    const bool walkEnded = FSIterStatus(blockList) == lc::kNoErr;
    lc::IgnoreCode(FSReleaseElement(blockList), "the walk's own lock");
    // A matching total counts only after a complete walk, since a walk cut short by an error could
    // reach the right sum by chance.
    return walkEnded && total == chars->elementCount ? 1 : 0;
}
