// Byte-order translation of stored records.
//
// Every converter works on one record as bytes at fixed offsets, because the records are
// packed with fields at odd offsets and the store hands us a run of them back to back. Each
// record type has one converter that lists the record's multi-byte fields by width; records
// that embed others (a style record holds the three text specs, an inline-object run holds a
// page object and a transform, a master page holds a page record) call the embedded record's
// converter at its offset, so each layout is written down once.
//
// The conversions:
//   word       two bytes exchanged
//   long       four bytes reversed; a rectangle or a pair of points is converted as two or
//              one long, which on the other platform also keeps the coordinate halves of
//              each pair in the opposite order
//   flag       a word of single-bit flags mirrored: bit i of the stored word becomes bit 15-i
//   bit fields a word of fields of several widths: the other platform allocates fields from
//              the high bit down, we from bit 0 up, so each field moves to its mirrored place
//              and keeps its own bit order. A layout lists the widths from bit 0 upward.
//
// Fields that belong to a folder above store/ are handed to that folder's table
// (Services.h) after store/ has converted its own fields of the record. TranslateRecord asks
// for the one table a record type needs before it touches the run.
//
// Bounds: a converter touches only the bytes of its record (every offset below is checked
// against the record size at compile time), and nothing a record holds -- a count, a kind,
// a model -- can make it reach further: tables inside records are converted slot by slot
// over their fixed capacity, never by a stored count.
#include "store/TranslateRecord.h"

#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"
#include "store/Segment.h"
#include "store/TextSpecSizes.h"
#include "store/services/ColorServices.h"
#include "store/services/DialogsServices.h"
#include "store/services/ExchangeServices.h"
#include "store/services/FontMapServices.h"

#include "foundation/ItemTransform.h"

#include "platform/base/ByteOrder.h"
#include "platform/memory/Memory.h"
#include "platform/memory/SpecNameSwap.h"
#include "platform/store/Store.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace {

using Byte = std::uint8_t;

// The tables of the folders that own fields of some record types; each converter that hands
// fields over gets the one it needs, already asked for.
struct Owners {
    const ColorServices* color = nullptr;
    const DialogsServices* dialogs = nullptr;
    const ExchangeServices* exchange = nullptr;
};

// ---- Primitive conversions ---------------------------------------------------------------

void Word(Byte* record, std::size_t at, std::size_t count = 1)
{
    VMSwapWords(record + at, static_cast<std::uint32_t>(2 * count));
}

// The words first, first + 2, ..., last.
void WordRange(Byte* record, std::size_t first, std::size_t last)
{
    Word(record, first, (last - first) / 2 + 1);
}

void Long(Byte* record, std::size_t at, std::size_t count = 1)
{
    VMSwapLongs(record + at, static_cast<std::uint32_t>(4 * count));
}

void Flag(Byte* record, std::size_t at)
{
    std::uint16_t word;
    std::memcpy(&word, record + at, sizeof word);
    VMMirrorFlagWord(&word);
    std::memcpy(record + at, &word, sizeof word);
}

template <std::size_t N>
constexpr bool FillsOneWord(const std::uint8_t (&widths)[N])
{
    unsigned total = 0;
    for (std::uint8_t width : widths) {
        if (width == 0)
            return false;
        total += width;
    }
    return total == 16;
}

void RebuildBitFields(Byte* record, std::size_t at, std::span<const std::uint8_t> widths)
{
    // The other platform wrote its word high byte first.
    const unsigned stored = (unsigned{record[at]} << 8) | record[at + 1];
    unsigned rebuilt = 0;
    unsigned low = 0;
    for (const std::uint8_t width : widths) {
        const unsigned from = 16 - low - width;
        const unsigned field = (stored >> from) & ((1u << width) - 1);
        rebuilt |= field << low;
        low += width;
    }
    record[at] = static_cast<Byte>(rebuilt & 0xFF);
    record[at + 1] = static_cast<Byte>(rebuilt >> 8);
}

// ---- Bit-field layouts (widths from bit 0 upward) ----------------------------------------

// Story flags: ten single bits, then a six-bit field.
constexpr std::uint8_t kStoryFlagFields[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 6};
// Line-run kind word: a three-bit field, two single bits, the three-bit kind (bits 5-7),
// three single bits, a five-bit field.
constexpr std::uint8_t kLineRunKindFields[] = {3, 1, 1, 3, 1, 1, 1, 5};
// Line-run flags: five single bits, a three-bit field, an eight-bit field.
constexpr std::uint8_t kLineRunFlagFields[] = {1, 1, 1, 1, 1, 3, 8};
// First word of a page object: the kind byte, then eight single flags.
constexpr std::uint8_t kSegmentFirstWordFields[] = {8, 1, 1, 1, 1, 1, 1, 1, 1};
// Colour flags: eight single bits, the colour kind (bits 8-9) and its copy (bits 10-11),
// four single bits.
constexpr std::uint8_t kColorFlagFields[] = {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 1, 1, 1, 1};
// Second colour flag word: three single bits, the three-bit origin (bits 3-5), ten single
// bits.
constexpr std::uint8_t kColorSecondFlagFields[] = {1, 1, 1, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
// Print record file flags: to file (bit 0), the file mode (bits 1-2), a single bit, the image
// mode (bits 4-5), seven single bits, the double-byte font mode (bits 13-15). Mirroring the
// word and then mapping each two-bit mode through {0, 2, 1, 3} gives the same result for
// the two modes; the font mode must be rebuilt the same way, or mode 1 comes out as bit 15.
constexpr std::uint8_t kPrintFileFlagFields[] = {1, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 3};
// Print record colour flags: twelve single bits, the colour mode (bits 12-13), two single
// bits. A plain mirror would swap colour modes 1 and 2.
constexpr std::uint8_t kPrintColorFlagFields[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1};

static_assert(FillsOneWord(kStoryFlagFields) && FillsOneWord(kLineRunKindFields) &&
              FillsOneWord(kLineRunFlagFields) && FillsOneWord(kSegmentFirstWordFields) &&
              FillsOneWord(kColorFlagFields) && FillsOneWord(kColorSecondFlagFields) &&
              FillsOneWord(kPrintFileFlagFields) && FillsOneWord(kPrintColorFlagFields));

// ---- Record sizes (extended record set) ----------------------------------------------------

// Records laid out by their own headers; the others are converted here alone.
constexpr std::size_t kPageRecordSize = sizeof(PageRecord);
constexpr std::size_t kSegmentSize = sizeof(SEGMENT);
constexpr std::size_t kSegXformSize = sizeof(SEGXFORM);
constexpr std::size_t kFontRecordSize = 94;
constexpr std::size_t kFontNameSize = 64;
constexpr std::size_t kColorRecordSize = 210;
constexpr std::size_t kStateRecordSize = kDefaultsRecordSize;
constexpr std::size_t kLinkRecordSize = 332;
constexpr std::size_t kPrintRecordSize = 524;
constexpr std::size_t kFileSpecSize = sizeof(_FILESPEC);

// ---- Embedded records --------------------------------------------------------------------

void ConvertTypeSpec(Byte* r)
{
    WordRange(r, 0, 12);
    // 14, 15 bytes
    WordRange(r, 16, 30);
    // 32-37 bytes
}

void ConvertParaSpec(Byte* r)
{
    Word(r, 0);
    // 2-5 bytes
    Long(r, 6);
    WordRange(r, 10, 34);
    Word(r, 36);
    // 38, 39 bytes
    Word(r, 40);
    Word(r, 42);
    // The two paragraph rules at 44 and 62, 18 bytes each: word, two bytes, long, five words.
    for (const std::size_t rule : {std::size_t{44}, std::size_t{62}}) {
        Word(r, rule);
        Long(r, rule + 4);
        WordRange(r, rule + 8, rule + 16);
    }
    WordRange(r, 80, 90);
    static_assert(90 + 2 == kParaSpecSize);
}

void ConvertTabSpec(Byte* r)
{
    Word(r, 0);
    // 2, 3 bytes; then 40 stops of {word position, byte, byte}
    for (std::size_t stop = 0; stop < 40; ++stop)
        Word(r, 4 + 4 * stop);
    static_assert(4 + 4 * 40 == kTabSpecSize);
}

void ConvertSegXform(Byte* r)
{
    Long(r, 0);   // rotation
    Long(r, 4);   // skew
    Word(r, 8);   // flip
    Long(r, 10, 2);  // base rectangle
    Long(r, 18);  // reference point
    Long(r, 22);  // record id
    static_assert(22 + 4 == kSegXformSize);
}

void ConvertPageRecord(Byte* r)
{
    Flag(r, 0);
    Word(r, 2);
    Word(r, 4);
    Word(r, 6);
    Long(r, 8);
    Long(r, 12);
    WordRange(r, 16, 30);
    Word(r, 32, 84);
    Word(r, 200, 120);
    Word(r, 440);
    Word(r, 442);
    Long(r, 444);
    Long(r, 448, 4);
    Long(r, 464);
    Long(r, 468);
    static_assert(468 + 4 == kPageRecordSize);
}

// A thread link: list id, element index, iterator state, key.
void ConvertSegRef(Byte* r, std::size_t at)
{
    Word(r, at);
    Long(r, at + 2);
    Word(r, at + 6);
    Long(r, at + 8);
}

void ConvertSegmentKindFields(Byte* r)
{
    switch (r[0]) {
    case 1:  // text block
        Long(r, 32);  // story id
        Long(r, 36);  // block entry
        // 40-43 option bytes
        WordRange(r, 44, 52);
        Long(r, 54, 2);  // rectangle
        Long(r, 62);     // point
        Word(r, 66);
        Long(r, 68);
        // 72-217 not interpreted
        break;
    case 3:  // line
        // 32, 33 bytes
        Long(r, 34);  // stroke weight
        Long(r, 40);  // end points
        Long(r, 44);
        break;
    case 4:  // box
    case 5:  // ellipse
        // 32, 33 bytes
        Long(r, 34);
        // 38, 39 bytes
        WordRange(r, 40, 44);
        Flag(r, 46);
        Flag(r, 48);
        Word(r, 50, 4);  // frame insets
        // 58-63 bytes
        WordRange(r, 64, 68);
        Long(r, 70, 21);  // 21 pairs
        Long(r, 154);
        Long(r, 158);
        Long(r, 162);
        ConvertSegRef(r, 166);
        ConvertSegRef(r, 178);
        Long(r, 190, 2);  // content offset
        // 198-217 not interpreted
        break;
    case 12:  // polygon
        Long(r, 34);
        // 38, 39 bytes
        WordRange(r, 40, 46);
        Long(r, 48);
        Long(r, 52);
        // 56, 57 bytes
        Word(r, 58);
        Long(r, 60);
        // 64, 65 bytes
        Flag(r, 66);
        Flag(r, 68);
        Word(r, 70, 4);  // frame insets
        // 78-83 bytes
        WordRange(r, 84, 88);
        Long(r, 90, 21);
        Long(r, 174);
        Long(r, 178);
        Long(r, 182);
        ConvertSegRef(r, 186);
        ConvertSegRef(r, 198);
        Long(r, 210, 2);  // content offset
        break;
    case 14:  // group
        Long(r, 32);
        Long(r, 36);
        Word(r, 40);
        Long(r, 42);
        break;
    case 2:
    case 6:  // image
    case 7:
    case 8:
    case 9:
    case 10:
    case 15:
        Long(r, 32, 2);
        Long(r, 40, 2);
        Word(r, 48);
        // 50 byte
        Long(r, 52);
        // 63 byte
        Word(r, 64);
        Word(r, 66);
        if (r[0] == 6) {
            Long(r, 68);  // colour-engine handles
            Long(r, 72);
        }
        Long(r, 76);
        if (r[0] == 6) {
            Word(r, 80);
            Word(r, 82);
            // 84-115 bytes
        }
        break;
    case 11:  // placed graphic with the built-in renderer
        Long(r, 32, 2);
        Long(r, 40, 2);
        Word(r, 48);
        Long(r, 52);
        Word(r, 60);
        break;
    default:  // 13 has no kind fields; 0 and kinds above 15 are not objects
        break;
    }
}

void ConvertSegment(Byte* r)
{
    // The kind byte stays at byte 0 either way, so the kind fields can be chosen after it.
    RebuildBitFields(r, 0, kSegmentFirstWordFields);
    Flag(r, 2);
    Word(r, 4);
    Long(r, 6, 2);  // bounds
    // 14, 15 bytes
    WordRange(r, 16, 26);
    Long(r, 28);
    ConvertSegmentKindFields(r);
    Flag(r, 218);
    Long(r, 220);
    Word(r, 224);
    for (std::size_t at = 226; at <= 254; at += 4)
        Long(r, at);
    static_assert(254 + 4 == kSegmentSize);
}

// The defaults of new objects and new text inside the publication state record, 942-2305.
void ConvertStateDefaultsBlock(Byte* r)
{
    // 942, 943 bytes
    Long(r, 944);
    // 948, 949 bytes
    WordRange(r, 950, 956);
    // 958, 959 bytes
    ConvertTypeSpec(r + 960);
    ConvertParaSpec(r + 998);
    ConvertTabSpec(r + 1090);
    static_assert(960 + kTypeSpecSize == 998 && 998 + kParaSpecSize == 1090 &&
                  1090 + kTabSpecSize == 1254);
    // 1254, 1255 bytes
    Word(r, 1256, 4);
    Word(r, 1264);
    Word(r, 1266);
    // 1268-1283 text
    WordRange(r, 1284, 1288);
    // 1290-1329 texts
    WordRange(r, 1330, 1336);   // the index options, 1336 included
    // 1338-1369 text
    Word(r, 1370);
    // 1372-1419 six separators
    Flag(r, 1420);
    Flag(r, 1422);
    WordRange(r, 1424, 1432);
    // 1700-2215 two paths
    WordRange(r, 2220, 2228);   // 2226 and 2228: index options
    Word(r, 2232);
    Long(r, 2234);
    Long(r, 2238);
    WordRange(r, 2242, 2252);
    // 2254, 2255 bytes
    Word(r, 2256);
    Long(r, 2258, 2);  // left margin rectangle
    Long(r, 2266, 2);  // right margin rectangle
    Word(r, 2274, 4);  // frame insets
    Word(r, 2282, 8);
    // 2298-2301 bytes
}

// ---- Converters by record type ------------------------------------------------------------

void ConvertPrivateDataIndex(Byte* r)  // 6
{
    // 0-7 creator and type codes
    Word(r, 8);
    Long(r, 10);
    Word(r, 14);
    Word(r, 16);
    Long(r, 18);
}

void ConvertType7(Byte* r, const Owners& owners)
{
    WordRange(r, 0, 12);
    Word(r, 14, 16);
    owners.exchange->convertImageFields(r);
    Long(r, 48);
}

void ConvertLineRun(Byte* r)  // 9
{
    Word(r, 0);
    RebuildBitFields(r, 2, kLineRunKindFields);
    RebuildBitFields(r, 4, kLineRunFlagFields);
    WordRange(r, 6, 14);
}

void ConvertLinkRecord(Byte* r, const Owners& owners)  // 16
{
    Long(r, 292);
    Long(r, 296);
    Long(r, 300);
    owners.exchange->convertLinkFields(r);
    WordRange(r, 306, 316);
    Word(r, 326);
    Long(r, 328);
    static_assert(328 + 4 == kLinkRecordSize);
}

void ConvertPoint(Byte* r)  // 17
{
    Long(r, 0);
}

void ConvertInlineObjectRun(Byte* r)  // 18
{
    Word(r, 0);
    // 2, 3 bytes
    ConvertSegment(r + 4);
    Long(r, 262);
    Word(r, 266);
    ConvertSegXform(r + 268);
    static_assert(4 + kSegmentSize == 262 && 268 + kSegXformSize == 294);
}

void ConvertFontRecordFields(Byte* r)  // 19; the fix-up follows over the whole run
{
    // 0-63 the face name is character data and stays.
    Word(r, 66);
    Word(r, 88);
    Word(r, 90);
}

void ConvertStyleRecord(Byte* r)  // 20
{
    Flag(r, 0);
    ConvertTabSpec(r + 2);
    ConvertParaSpec(r + 166);
    ConvertTypeSpec(r + 258);
    static_assert(2 + kTabSpecSize == 166 && 166 + kParaSpecSize == 258);
    // 296-327 name
    Long(r, 328);
    Long(r, 332);
    Word(r, 336);
    for (std::size_t at = 338; at <= 350; at += 4)
        Long(r, at);
}

// Colour models.
constexpr std::uint16_t kColorModelCmyk = 0;
constexpr std::uint16_t kColorModelInkMix = 4;
// Both ink tables hold eight {long ink id, word amount} slots.
constexpr std::size_t kInkSlots = 8;
constexpr std::size_t kInkSlotSize = 6;

void ConvertInkSlots(Byte* r, std::size_t at)
{
    for (std::size_t slot = 0; slot < kInkSlots; ++slot) {
        Long(r, at + slot * kInkSlotSize);
        Word(r, at + slot * kInkSlotSize + 4);
    }
}

void ConvertColorRecord(Byte* r)  // 21
{
    // 0-31 name
    RebuildBitFields(r, 32, kColorFlagFields);
    RebuildBitFields(r, 34, kColorSecondFlagFields);
    Word(r, 36);
    // The component area 38-87 by model; the RGB-like and L*a*b* models keep bytes there, and
    // a model this program does not know is left alone. The ink-mix table is converted over
    // all its slots whatever its count says, so a damaged count cannot reach past the area.
    switch (lc::LoadLE16(r + 36)) {
    case kColorModelCmyk:
        Word(r, 38, 4);
        break;
    case kColorModelInkMix:
        Word(r, 38);
        ConvertInkSlots(r, 40);
        static_assert(40 + kInkSlots * kInkSlotSize == 88);
        break;
    default:
        break;
    }
    Word(r, 88, 4);  // separation CMYK
    Word(r, 96, 4);  // CMYK of the definition
    // 104-115 screen and output RGB bytes
    Word(r, 116);
    ConvertInkSlots(r, 118);
    static_assert(118 + kInkSlots * kInkSlotSize == 166);
    // 166-169 L*a*b* bytes
    Long(r, 170);
    WordRange(r, 174, 182);
    // 184-203 screen texts
    Word(r, 204);
    Long(r, 206);
    static_assert(206 + 4 == kColorRecordSize);
}

void ConvertStateRecord(Byte* r, const Owners& owners)  // 24
{
    Flag(r, 0);
    WordRange(r, 2, 20);
    Long(r, 22);
    Word(r, 26);
    Word(r, 28);
    Word(r, 30);
    Word(r, 32);
    Word(r, 34);
    Long(r, 36);
    Long(r, 40);
    WordRange(r, 44, 54);
    Long(r, 56, 4);  // left and right page rectangles
    Long(r, 72, 2);  // pasteboard limit
    owners.dialogs->convertPrintFields(r);
    Word(r, 912);
    Word(r, 914);
    Flag(r, 916);
    WordRange(r, 918, 926);
    // 928, 929 bytes
    Long(r, 930);
    Long(r, 934);
    Long(r, 938);
    ConvertStateDefaultsBlock(r);
    Flag(r, 2306);
    Long(r, 2308);
    Long(r, 2312);
    WordRange(r, 2316, 2332);
    Long(r, 2334);
    Flag(r, 2338);
    Word(r, 2340);
    Long(r, 2342);
    Long(r, 2346);
    WordRange(r, 2350, 2358);
    // 2360-2423 tab leaders
    Long(r, 2424, 2);
    Word(r, 2432);
    Word(r, 2442);
    Word(r, 2444);
    Word(r, 2446);
    Word(r, 2450);
    Flag(r, 2452);
    Long(r, 2454);
    WordRange(r, 2458, 2462);
    Word(r, 2464, 5);
    static_assert(2464 + 2 * 5 == kStateRecordSize);
}

void ConvertStoryRecord(Byte* r)  // 26
{
    WordRange(r, 0, 18);
    Long(r, 20);
    RebuildBitFields(r, 24, kStoryFlagFields);
    Long(r, 26);
    WordRange(r, 30, 34);
    Long(r, 36);
}

void ConvertBlockEntry(Byte* r)  // 27
{
    WordRange(r, 0, 4);
    Long(r, 6);
    WordRange(r, 10, 16);
    Flag(r, 18);
    Long(r, 20);
}

void ConvertBookEntry(Byte* r)  // 30
{
    Flag(r, 0);
    VMSwapSpecName(r + 2);
    static_assert(2 + kFileSpecSize == 294);
}

constexpr std::uint16_t kTopicDirectory = 0x0001;

void ConvertIndexTopic(Byte* r)  // 31
{
    Flag(r, 0);
    if (lc::LoadLE16(r) & kTopicDirectory) {
        Word(r, 2, 28);  // the section counts fill bytes 2-57
    } else {
        Word(r, 2);  // element count
        Word(r, 4);  // section
        // 6-57 text
    }
    Long(r, 58);
}

void ConvertIndexXref(Byte* r)  // 32
{
    Long(r, 0);
    Long(r, 4);
    Flag(r, 8);
    Long(r, 10);
}

void ConvertLinkMarkerRun(Byte* r)  // 33
{
    Word(r, 0);
    switch (r[3]) {  // subtype
    case 1:
        Flag(r, 6);
        Long(r, 8);
        Long(r, 12);
        break;
    case 2:
    case 3:
    case 5:
    case 6:
        Word(r, 4);
        Word(r, 6);
        Long(r, 8);
        break;
    case 4:
    case 7:
        Word(r, 4);
        Word(r, 6);
        for (std::size_t at = 8; at <= 20; at += 4)
            Long(r, at);
        break;
    default:
        break;
    }
    Long(r, 24);
}

void ConvertType37(Byte* r)
{
    Word(r, 298);
    Word(r, 300, 128);
    Word(r, 556);
    Long(r, 558);
}

void ConvertType44(Byte* r)
{
    Word(r, 1);
    Long(r, 3);
    Long(r, 23);
    Long(r, 27);
}

void ConvertPrintRecord(Byte* r)  // 45
{
    Flag(r, 0);  // job flags
    Flag(r, 2);  // output flags
    RebuildBitFields(r, 4, kPrintFileFlagFields);
    WordRange(r, 6, 14);
    WordRange(r, 208, 216);
    Word(r, 362);
    RebuildBitFields(r, 492, kPrintColorFlagFields);
    Word(r, 514);
    // The last four bytes of the reserved tail; a long at 521 would end on the next record's
    // first byte, or past the run (PrintRecordConversionStaysInsideTheRecord).
    Long(r, 520);
    static_assert(520 + 4 == kPrintRecordSize);
}

void ConvertMasterPage(Byte* r)  // 47
{
    // 0-31 name
    Word(r, 32);
    Word(r, 34);
    ConvertPageRecord(r + 36);
    static_assert(36 + kPageRecordSize == 508);
}

void ConvertInkRecord(Byte* r)  // 48
{
    Flag(r, 52);
    WordRange(r, 54, 58);
    Long(r, 60);
}

constexpr std::uint16_t kLayerCustomColor = 27;

void ConvertLayerRecord(Byte* r, const Owners& owners)  // 49
{
    Flag(r, 32);
    Word(r, 34);
    Long(r, 42);
    Word(r, 36, 3);
    if (lc::LoadLE16(r + 34) != kLayerCustomColor)
        return;
    // A custom colour comes with 16-bit components and is kept as one byte a component.
    Byte reduced[4] = {};
    owners.color->rgbTo8Bit(reduced, lc::LoadLE16(r + 36), lc::LoadLE16(r + 38),
                            lc::LoadLE16(r + 40));
    lc::StoreLE16(r + 36, reduced[0]);
    lc::StoreLE16(r + 38, reduced[1]);
    lc::StoreLE16(r + 40, reduced[2]);
}

void ConvertRangeAttrRun(Byte* r)  // 50
{
    WordRange(r, 0, 4);
    // 6-45 bytes
    Word(r, 46);
    Word(r, 48);
    Flag(r, 50);
    WordRange(r, 52, 60);
}

void ConvertRuleSet(Byte* r)  // 51
{
    WordRange(r, 64, 70);
}

void ConvertCharFeatureRun(Byte* r)  // 52
{
    Word(r, 0);
    Word(r, 2);
    // 4-9 bytes
    WordRange(r, 10, 16);
    // 18, 19 bytes
    Long(r, 20);
    Long(r, 24);
    Long(r, 28);
    Word(r, 32);
}

// The folder whose table a record type's converter needs.
enum class Owner { None, Color, Dialogs, Exchange };

struct RecordConverter {
    std::uint16_t size;
    void (*convert)(Byte* record, const Owners& owners);
    Owner owner = Owner::None;
};

// A converter of fields store/ owns alone, in the table's form.
template <void (*Convert)(Byte*)>
void Own(Byte* record, const Owners&)
{
    Convert(record);
}

constexpr std::uint8_t kLastConvertedType = 52;

// Indexed by record type; a null converter leaves the type as it is.
constexpr RecordConverter kConverters[kLastConvertedType + 1] = {
    {}, {}, {}, {},
    {},                                         // 4: feature selections are character data
    {472, Own<ConvertPageRecord>},              // 5
    {22, Own<ConvertPrivateDataIndex>},         // 6
    {52, ConvertType7, Owner::Exchange},        // 7
    {},                                         // 8: private data, the plug-ins' own bytes
    {16, Own<ConvertLineRun>},                  // 9
    {},                                         // 10
    {92, Own<ConvertParaSpec>},                 // 11
    {164, Own<ConvertTabSpec>},                 // 12
    {}, {}, {},                                 // 13-15: character and byte streams
    {332, ConvertLinkRecord, Owner::Exchange},  // 16
    {4, Own<ConvertPoint>},                     // 17
    {294, Own<ConvertInlineObjectRun>},         // 18
    {94, Own<ConvertFontRecordFields>},         // 19
    {354, Own<ConvertStyleRecord>},             // 20
    {210, Own<ConvertColorRecord>},             // 21
    {}, {},                                     // 22, 23
    {2474, ConvertStateRecord, Owner::Dialogs}, // 24
    {258, Own<ConvertSegment>},                 // 25
    {40, Own<ConvertStoryRecord>},              // 26
    {24, Own<ConvertBlockEntry>},               // 27
    {38, Own<ConvertTypeSpec>},                 // 28
    {},                                         // 29
    {294, Own<ConvertBookEntry>},               // 30
    {62, Own<ConvertIndexTopic>},               // 31
    {14, Own<ConvertIndexXref>},                // 32
    {28, Own<ConvertLinkMarkerRun>},            // 33
    {}, {}, {},                                 // 34-36
    {562, Own<ConvertType37>},                  // 37
    {}, {},                                     // 38, 39
    {26, Own<ConvertSegXform>},                 // 40
    {},                                         // 41: a byte stream, see TranslateRecord
    {}, {},                                     // 42, 43
    {31, Own<ConvertType44>},                   // 44
    {524, Own<ConvertPrintRecord>},             // 45
    {},                                         // 46
    {508, Own<ConvertMasterPage>},              // 47
    {64, Own<ConvertInkRecord>},                // 48
    {46, ConvertLayerRecord, Owner::Color},     // 49
    {64, Own<ConvertRangeAttrRun>},             // 50
    {72, Own<ConvertRuleSet>},                  // 51
    {34, Own<ConvertCharFeatureRun>},           // 52
};

static_assert(kConverters[45].size == kPrintRecordSize &&
              kConverters[24].size == kStateRecordSize &&
              kConverters[19].size == kFontRecordSize && kConverters[16].size == kLinkRecordSize &&
              kConverters[21].size == kColorRecordSize && kConverters[25].size == kSegmentSize);

constexpr std::uint8_t kTypeFontRecord = 19;
constexpr std::uint8_t kTypeLinkRecord = 16;
constexpr std::uint8_t kTypeByteStreamWithHeader = 41;

bool IsKnownCharSet(Byte charSet)
{
    constexpr Byte kCharSets[] = {0, 1, 2, 128, 129, 136, 255};
    return std::find(std::begin(kCharSets), std::end(kCharSets), charSet) != std::end(kCharSets);
}

// Hands the names of the run to the font mapping and copies each mapped name back. A failure
// of the mapping ends the fix-up: names not yet copied stay as they are. A mapping that cannot
// run at all -- its table not registered, the failure recorded -- fails the same way, before
// the first name.
void MapFontNames(Byte* records, std::uint16_t count)
{
    static_assert(kFontNameSize == kFontMapNameSize);
    const FontMapServices* fontMap = nullptr;
    if (GetServices(&fontMap) != lc::kNoErr)
        return;
    std::uint32_t context = 0;
    if (fontMap->openContext(&context) != lc::kNoErr)
        return;
    bool mapped = true;
    for (std::uint16_t i = 0; i < count && mapped; ++i) {
        const Byte* record = records + std::size_t{i} * kFontRecordSize;
        // A name from a file need not be terminated within its field.
        char name[kFontNameSize + 1] = {};
        std::memcpy(name, record, kFontNameSize);
        mapped = fontMap->addFont(context, name, record + kFontNameSize) == lc::kNoErr;
    }
    if (mapped)
        mapped = fontMap->mapFonts(context) == lc::kNoErr;
    for (std::uint16_t i = 0; i < count && mapped; ++i) {
        char name[kFontMapNameSize] = {};
        if (fontMap->getMappedName(context, i, name) != lc::kNoErr)
            break;
        Byte* record = records + std::size_t{i} * kFontRecordSize;
        const auto* end = static_cast<const char*>(std::memchr(name, 0, kFontNameSize - 1));
        const std::size_t length = end ? static_cast<std::size_t>(end - name) : kFontNameSize - 1;
        std::memset(record, 0, kFontNameSize);
        std::memcpy(record, name, length);
    }
    fontMap->closeContext(context);
}

void FixFontRecords(Byte* records, std::uint16_t count)
{
    for (std::uint16_t i = 0; i < count; ++i) {
        Byte* record = records + std::size_t{i} * kFontRecordSize;
        const unsigned family = record[65] & 0xF0u;
        if (family < 0x10 || family > 0x50)
            record[65] = 0x20;
        if (!IsKnownCharSet(record[64]))
            record[64] = 0;
    }
    MapFontNames(records, count);
}

}  // namespace

std::int16_t TranslateRecord(std::uint8_t recordType, void* records, std::uint16_t count)
{
    if (!records || count == 0)
        return 0;
    auto* bytes = static_cast<Byte*>(records);
    if (recordType == kTypeByteStreamWithHeader) {
        // Only the stream's leading two words have a width. The store library hands a long
        // stream over a block at a time: a run converts the words of the header that lie
        // whole inside it, so a later block converts none.
        const std::uint32_t start = FSTranslateRunStart();
        for (std::uint32_t at = 0; at < 4; at += 2) {   // the words' offsets in the stream
            if (at >= start && at + 2 <= start + std::uint32_t{count})
                VMSwapWords(bytes + (at - start), 2);
        }
        return 0;
    }
    if (recordType > kLastConvertedType || !kConverters[recordType].convert)
        return 0;
    const RecordConverter& converter = kConverters[recordType];
    Owners owners;
    lc::ErrCode asked = lc::kNoErr;
    switch (converter.owner) {
    case Owner::None:
        break;
    case Owner::Color:
        asked = GetServices(&owners.color);
        break;
    case Owner::Dialogs:
        asked = GetServices(&owners.dialogs);
        break;
    case Owner::Exchange:
        asked = GetServices(&owners.exchange);
        break;
    }
    if (asked != lc::kNoErr)
        return asked;
    if (recordType == kTypeLinkRecord)
        owners.exchange->setLinkConvertMode(kLinkConvertByteOrder);
    for (std::uint16_t i = 0; i < count; ++i)
        converter.convert(bytes + std::size_t{i} * converter.size, owners);
    if (recordType == kTypeFontRecord)
        FixFontRecords(bytes, count);
    return 0;
}
