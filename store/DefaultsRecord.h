// The publication state record DEFAULTSREC (store record type 24), the built-in defaults
// every new set of application defaults starts from, and the locale switches they depend on.
//
// One DEFAULTSREC sits in every publication store: the page setup, the ids of the
// publication's lists, the attributes new objects and new text get, and the preferences.
// While no publication is open the same record holds the application defaults. It is stored
// in files and read by byte offset, so the layout is exact: little-endian, packed, 2,474 bytes
// (a 2,472-byte body and a trailing word); stores of the plain record table keep only its
// first 2,450 bytes. Distances are twips (1/1440 inch).
//
//   lc::IgnoreCode(InitLocaleSwitches(), "letter and inches without the table");  // start-up
//   DEFAULTSREC defaults;
//   if (lc::ErrCode err = BuildDefaultsRecord(&defaults); err != lc::kNoErr) return err;
//
// Never bind a reference or pointer to a field of this packed record: copy it out.
#pragma once

#include "store/TextSpecSizes.h"

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "stored records are little-endian and read in place");

inline constexpr std::uint8_t kDefaultsRecordType = 24;
inline constexpr std::size_t kDefaultsRecordSize = 2474;        // extended record table
inline constexpr std::size_t kDefaultsRecordSizePlain = 2450;   // plain record table

#pragma pack(push, 1)

// Offsets are given in the static_asserts below the struct; fields called reserved, and every
// gap, are 0 in the built-in record and kept by every copy. "List id" fields hold the 16-bit
// id of one of the publication's stored lists, -1 when it has none.
struct DEFAULTSREC {
    std::uint16_t options;              // 0: bit 0 double-sided, bit 1 facing pages; bit 15 a
                                        //    preference
    std::int16_t pageListId;            // 2: page records (type 5)
    std::int16_t masterListId;          // 4: master pages (type 47)
    std::int16_t storyListId;           // 6: stories (type 26)
    std::int16_t fontListId;            // 8: type 19
    std::int16_t linkListId;            // 10: type 16
    std::int16_t pasteboardListId;      // 12: objects on the shared pasteboard (type 25)
    std::int16_t styleListId;           // 14: styles (type 20)
    std::int16_t colorListId;           // 16: colours (type 21)
    std::int16_t inkListId;             // 18: inks (type 48)
    std::int16_t type46ListId;          // 20: a byte stream (type 46)
    std::uint32_t reserved22;           // 22
    std::int16_t type37ListId;          // 26: type 37
    std::int16_t ruleSetListId;         // 28: line-breaking rule sets (type 51)
    std::int16_t bookListId;            // 30: book list (type 30)
    std::int16_t indexTopicListId;      // 32: index topics (type 31)
    std::int16_t indexXrefListId;       // 34: index cross-references (type 32)
    std::int32_t indexStoryId;          // 36: the generated index story; -1 none
    std::int32_t tocStoryId;            // 40: the generated table-of-contents story; -1 none
    std::int16_t transformListId;       // 44: transforms (type 40)
    std::int16_t type7ListId;           // 46: type 7
    std::int16_t currentPage;           // 48: number of the current page
    std::int16_t pageCount;             // 50
    std::int16_t firstPageNumber;       // 52: added to a page's index to give its number
    std::uint16_t setupWord54;          // 54: document setup
    ShortRect leftPage;                 // 56: left page of the spread, spine at x = 0
    ShortRect rightPage;                // 64: right page
    ShortRect pasteboardLimit;          // 72: its right and bottom limit kept objects
    char targetDevice[256];             // 80: target device name
    char targetDriver[256];             // 336: target driver name
    char targetPort[256];               // 592: target port name
    std::uint8_t reserved848[64];       // 848
    std::uint16_t targetDeviceWord912;  // 912
    std::uint16_t targetDeviceWord914;  // 914
    std::uint16_t options916;           // 916
    std::uint16_t reserved918;          // 918
    std::uint16_t prefWord920;          // 920
    std::uint16_t prefWord922;          // 922
    std::uint16_t prefWord924;          // 924
    std::uint16_t prefWord926;          // 926
    std::uint8_t prefByte928;           // 928
    std::uint8_t nextLayerColor;        // 929: colour index (0-26) of the next new layer
    std::uint8_t reserved930[12];       // 930
    std::uint8_t lineStyle;             // 942: default line style of new objects
    std::uint8_t fillStyle;             // 943: default fill style
    std::uint32_t lineWeight;           // 944: default line weight
    std::uint8_t fillMode;              // 948: default fill mode
    std::uint8_t cornerStyle;           // 949: default box corner style
    std::uint16_t fillColor;            // 950: default fill colour number
    std::uint16_t lineColor;            // 952: default line colour number (3 black)
    std::uint16_t columnCount;          // 954: default number of columns
    std::uint16_t columnGutter;         // 956: default column gutter
    std::uint8_t options958;            // 958
    std::uint8_t reserved959;           // 959
    // 960, 998, 1090: the publication's default type, paragraph and tab specs. Their
    // layouts belong to the text model, which this folder may not include: they are kept
    // here as bytes of the right sizes and filled through the text model's initialisers
    // (the text table of Services.h).
    std::uint8_t typeSpec[kTypeSpecSize];
    std::uint8_t paraSpec[kParaSpecSize];
    std::uint8_t tabSpec[kTabSpecSize];
    std::uint8_t textWrapOption;        // 1254: default text-wrap option of new objects
    std::uint8_t textFlowOption;        // 1255: default text-flow option
    std::int16_t wrapStandoffs[4];      // 1256: default text-wrap standoffs
    std::uint16_t options1264;          // 1264: read by placing and command availability
    std::uint16_t pageNumberStyle;      // 1266: 0 arabic ... 6 ideographic numerals
    char setupText[16];                 // 1268: document setup text, zero-terminated
    std::uint16_t importOption1284;     // 1284
    std::uint16_t importOption1286;     // 1286
    std::uint16_t importOption1288;     // 1288
    char tocTitle[32];                  // 1290: string 10551
    char tocSeparator[8];               // 1322: string 10552
    std::uint16_t indexOption1330;      // 1330
    std::uint16_t indexOption1332;      // 1332
    std::uint16_t indexOption1334;      // 1334
    std::uint16_t indexOption1336;      // 1336
    char indexTitle[32];                // 1338: string 10553
    std::uint16_t indexOption1370;      // 1370
    char indexSeparators[6][8];         // 1372: strings 10554-10559
    std::uint16_t options1420;          // 1420: bits 4-11 are preferences
    std::uint16_t options1422;          // 1422: bit 6 paste remembers layers
    std::uint16_t setupWord1424;        // 1424
    std::uint16_t prefWord1426;         // 1426
    std::uint16_t word1428;             // 1428
    std::uint16_t prefWord1430;         // 1430: read by drawing and hit testing
    std::uint16_t word1432;             // 1432
    std::uint16_t storyWindowCount;     // 1434: story editor windows open at the last save
    std::int32_t storyWindowIds[16];    // 1436: their stories, the first storyWindowCount used
    std::uint8_t reserved1500[200];     // 1500
    char languageDirectory[256];        // 1700: set by start-up around loading the defaults
    std::uint8_t reserved1956[4];       // 1956
    char helpPath[256];                 // 1960: path used by the help code
    std::uint8_t reserved2216[4];       // 2216
    std::int16_t prefFontNumber;        // 2220: copy of the default font number (byte 962)
    std::uint16_t prefTypeSize;         // 2222: copy of the default type size (byte 964)
    std::uint16_t word2224;             // 2224
    std::uint16_t indexOption2226;      // 2226
    std::uint16_t indexOption2228;      // 2228
    std::uint8_t reserved2230[2];       // 2230
    std::uint16_t bookIndexOptions;     // 2232
    std::int32_t distance2234;          // 2234
    std::int32_t distance2238;          // 2238
    std::uint16_t prefDistance2242;     // 2242
    std::uint16_t prefDistance2244;     // 2244
    std::uint16_t unit2246;             // 2246: measurement unit of the distance at 2242
    std::uint16_t unit2248;             // 2248: measurement unit of the distance at 2244
    std::uint16_t fillTint;             // 2250: default fill tint, percent
    std::uint16_t lineTint;             // 2252: default line tint, percent
    std::uint8_t polygonSides;          // 2254
    std::uint8_t polygonStarInset;      // 2255
    std::uint16_t polygonWord;          // 2256
    ShortRect leftMargins;              // 2258: left page's margin rectangle
    ShortRect rightMargins;             // 2266: right page's margin rectangle
    std::int16_t frameInsets[4];        // 2274: default frame insets left, top, right, bottom
    std::uint16_t frameDefaults[8];     // 2282: further words of the frame defaults
    std::uint8_t frameHAlign;           // 2298: default content alignment, horizontal
    std::uint8_t frameVAlign;           // 2299: vertical
    std::uint8_t frameFitting;          // 2300: default fitting
    std::uint8_t frameProportional;     // 2301: default proportional scaling of content
    std::uint8_t reserved2302[4];       // 2302
    std::uint16_t inkOptions;           // 2306: ink-setup option bits
    std::int32_t inkValue2308;          // 2308
    std::int32_t inkValue2312;          // 2312
    std::uint16_t inkWords[5];          // 2316
    std::uint16_t processInkDefaults[4];  // 2326: cyan, magenta, yellow, black
    std::uint8_t reserved2334[4];       // 2334
    std::uint16_t guideOptions;         // 2338: column-guide and setup bits
    std::uint16_t word2340;             // 2340
    std::uint8_t reserved2342[4];       // 2342
    std::uint16_t viewWord2346;         // 2346
    std::uint16_t viewWord2348;         // 2348
    std::uint16_t horizontalUnit;       // 2350: horizontal measurement unit
    std::uint16_t prefWord2352;         // 2352
    std::uint16_t prefWord2354;         // 2354
    std::uint16_t verticalUnit;         // 2356: vertical ruler unit
    std::uint16_t verticalRulerStep;    // 2358: custom vertical ruler step
    char tabLeaders[32][2];             // 2360: 32 two-character tab leaders
    ShortRect pendingWrapRect;          // 2424: pending re-application of master text wrap
    std::uint16_t pendingWrapKind;      // 2432: its kind, 0 none
    std::uint16_t windowWords[4];       // 2434: cleared by document setup
    std::int16_t pdataListId;           // 2442: plug-in private-data index (type 6)
    std::int16_t layerListId;           // 2444: layers (type 49)
    std::uint8_t reserved2446[2];       // 2446
    std::uint8_t newOpenByte2448;       // 2448: set by new and open
    std::uint8_t newOpenByte2449;       // 2449: set by new and open
    // The plain record ends here.
    std::int16_t printListId;           // 2450: print records (type 45)
    std::uint16_t pageSideBits;         // 2452: bit 1 right-to-left page order
    std::int32_t currentLayerKey;       // 2454: key of the current layer
    std::int16_t frameContentListId;    // 2458: frame contents (type 25)
    std::int16_t frameOptionsListId;    // 2460: named frame options (type 42)
    std::int16_t contextListId;         // 2462: the list id a PUBCONTEXT carries
    std::uint8_t reserved2464[8];       // 2464
    std::uint16_t trailingWord;         // 2472
};

#pragma pack(pop)

static_assert(sizeof(DEFAULTSREC) == kDefaultsRecordSize);
static_assert(offsetof(DEFAULTSREC, pageListId) == 2);
static_assert(offsetof(DEFAULTSREC, masterListId) == 4);
static_assert(offsetof(DEFAULTSREC, storyListId) == 6);
static_assert(offsetof(DEFAULTSREC, fontListId) == 8);
static_assert(offsetof(DEFAULTSREC, linkListId) == 10);
static_assert(offsetof(DEFAULTSREC, pasteboardListId) == 12);
static_assert(offsetof(DEFAULTSREC, styleListId) == 14);
static_assert(offsetof(DEFAULTSREC, colorListId) == 16);
static_assert(offsetof(DEFAULTSREC, inkListId) == 18);
static_assert(offsetof(DEFAULTSREC, type46ListId) == 20);
static_assert(offsetof(DEFAULTSREC, reserved22) == 22);
static_assert(offsetof(DEFAULTSREC, type37ListId) == 26);
static_assert(offsetof(DEFAULTSREC, ruleSetListId) == 28);
static_assert(offsetof(DEFAULTSREC, bookListId) == 30);
static_assert(offsetof(DEFAULTSREC, indexTopicListId) == 32);
static_assert(offsetof(DEFAULTSREC, indexXrefListId) == 34);
static_assert(offsetof(DEFAULTSREC, indexStoryId) == 36);
static_assert(offsetof(DEFAULTSREC, tocStoryId) == 40);
static_assert(offsetof(DEFAULTSREC, transformListId) == 44);
static_assert(offsetof(DEFAULTSREC, type7ListId) == 46);
static_assert(offsetof(DEFAULTSREC, currentPage) == 48);
static_assert(offsetof(DEFAULTSREC, pageCount) == 50);
static_assert(offsetof(DEFAULTSREC, firstPageNumber) == 52);
static_assert(offsetof(DEFAULTSREC, setupWord54) == 54);
static_assert(offsetof(DEFAULTSREC, leftPage) == 56);
static_assert(offsetof(DEFAULTSREC, rightPage) == 64);
static_assert(offsetof(DEFAULTSREC, pasteboardLimit) == 72);
static_assert(offsetof(DEFAULTSREC, targetDevice) == 80);
static_assert(offsetof(DEFAULTSREC, targetDriver) == 336);
static_assert(offsetof(DEFAULTSREC, targetPort) == 592);
static_assert(offsetof(DEFAULTSREC, reserved848) == 848);
static_assert(offsetof(DEFAULTSREC, targetDeviceWord912) == 912);
static_assert(offsetof(DEFAULTSREC, targetDeviceWord914) == 914);
static_assert(offsetof(DEFAULTSREC, options916) == 916);
static_assert(offsetof(DEFAULTSREC, prefWord920) == 920);
static_assert(offsetof(DEFAULTSREC, prefWord922) == 922);
static_assert(offsetof(DEFAULTSREC, prefWord924) == 924);
static_assert(offsetof(DEFAULTSREC, prefWord926) == 926);
static_assert(offsetof(DEFAULTSREC, prefByte928) == 928);
static_assert(offsetof(DEFAULTSREC, nextLayerColor) == 929);
static_assert(offsetof(DEFAULTSREC, lineStyle) == 942);
static_assert(offsetof(DEFAULTSREC, fillStyle) == 943);
static_assert(offsetof(DEFAULTSREC, lineWeight) == 944);
static_assert(offsetof(DEFAULTSREC, fillMode) == 948);
static_assert(offsetof(DEFAULTSREC, cornerStyle) == 949);
static_assert(offsetof(DEFAULTSREC, fillColor) == 950);
static_assert(offsetof(DEFAULTSREC, lineColor) == 952);
static_assert(offsetof(DEFAULTSREC, columnCount) == 954);
static_assert(offsetof(DEFAULTSREC, columnGutter) == 956);
static_assert(offsetof(DEFAULTSREC, options958) == 958);
static_assert(offsetof(DEFAULTSREC, typeSpec) == 960);
static_assert(offsetof(DEFAULTSREC, paraSpec) == 998);
static_assert(offsetof(DEFAULTSREC, tabSpec) == 1090);
static_assert(offsetof(DEFAULTSREC, textWrapOption) == 1254);
static_assert(offsetof(DEFAULTSREC, textFlowOption) == 1255);
static_assert(offsetof(DEFAULTSREC, wrapStandoffs) == 1256);
static_assert(offsetof(DEFAULTSREC, options1264) == 1264);
static_assert(offsetof(DEFAULTSREC, pageNumberStyle) == 1266);
static_assert(offsetof(DEFAULTSREC, setupText) == 1268);
static_assert(offsetof(DEFAULTSREC, importOption1284) == 1284);
static_assert(offsetof(DEFAULTSREC, importOption1286) == 1286);
static_assert(offsetof(DEFAULTSREC, importOption1288) == 1288);
static_assert(offsetof(DEFAULTSREC, tocTitle) == 1290);
static_assert(offsetof(DEFAULTSREC, tocSeparator) == 1322);
static_assert(offsetof(DEFAULTSREC, indexOption1330) == 1330);
static_assert(offsetof(DEFAULTSREC, indexOption1332) == 1332);
static_assert(offsetof(DEFAULTSREC, indexOption1334) == 1334);
static_assert(offsetof(DEFAULTSREC, indexTitle) == 1338);
static_assert(offsetof(DEFAULTSREC, indexOption1336) == 1336);
static_assert(offsetof(DEFAULTSREC, indexOption1370) == 1370);
static_assert(offsetof(DEFAULTSREC, indexSeparators) == 1372);
static_assert(offsetof(DEFAULTSREC, options1420) == 1420);
static_assert(offsetof(DEFAULTSREC, options1422) == 1422);
static_assert(offsetof(DEFAULTSREC, setupWord1424) == 1424);
static_assert(offsetof(DEFAULTSREC, prefWord1426) == 1426);
static_assert(offsetof(DEFAULTSREC, word1428) == 1428);
static_assert(offsetof(DEFAULTSREC, prefWord1430) == 1430);
static_assert(offsetof(DEFAULTSREC, word1432) == 1432);
static_assert(offsetof(DEFAULTSREC, storyWindowCount) == 1434);
static_assert(offsetof(DEFAULTSREC, storyWindowIds) == 1436);
static_assert(offsetof(DEFAULTSREC, languageDirectory) == 1700);
static_assert(offsetof(DEFAULTSREC, helpPath) == 1960);
static_assert(offsetof(DEFAULTSREC, prefFontNumber) == 2220);
static_assert(offsetof(DEFAULTSREC, prefTypeSize) == 2222);
static_assert(offsetof(DEFAULTSREC, word2224) == 2224);
static_assert(offsetof(DEFAULTSREC, indexOption2226) == 2226);
static_assert(offsetof(DEFAULTSREC, indexOption2228) == 2228);
static_assert(offsetof(DEFAULTSREC, bookIndexOptions) == 2232);
static_assert(offsetof(DEFAULTSREC, distance2234) == 2234);
static_assert(offsetof(DEFAULTSREC, distance2238) == 2238);
static_assert(offsetof(DEFAULTSREC, prefDistance2242) == 2242);
static_assert(offsetof(DEFAULTSREC, prefDistance2244) == 2244);
static_assert(offsetof(DEFAULTSREC, unit2246) == 2246);
static_assert(offsetof(DEFAULTSREC, unit2248) == 2248);
static_assert(offsetof(DEFAULTSREC, fillTint) == 2250);
static_assert(offsetof(DEFAULTSREC, lineTint) == 2252);
static_assert(offsetof(DEFAULTSREC, polygonSides) == 2254);
static_assert(offsetof(DEFAULTSREC, polygonStarInset) == 2255);
static_assert(offsetof(DEFAULTSREC, polygonWord) == 2256);
static_assert(offsetof(DEFAULTSREC, leftMargins) == 2258);
static_assert(offsetof(DEFAULTSREC, rightMargins) == 2266);
static_assert(offsetof(DEFAULTSREC, frameInsets) == 2274);
static_assert(offsetof(DEFAULTSREC, frameDefaults) == 2282);
static_assert(offsetof(DEFAULTSREC, frameHAlign) == 2298);
static_assert(offsetof(DEFAULTSREC, frameVAlign) == 2299);
static_assert(offsetof(DEFAULTSREC, frameFitting) == 2300);
static_assert(offsetof(DEFAULTSREC, frameProportional) == 2301);
static_assert(offsetof(DEFAULTSREC, inkOptions) == 2306);
static_assert(offsetof(DEFAULTSREC, inkValue2308) == 2308);
static_assert(offsetof(DEFAULTSREC, inkValue2312) == 2312);
static_assert(offsetof(DEFAULTSREC, inkWords) == 2316);
static_assert(offsetof(DEFAULTSREC, processInkDefaults) == 2326);
static_assert(offsetof(DEFAULTSREC, guideOptions) == 2338);
static_assert(offsetof(DEFAULTSREC, word2340) == 2340);
static_assert(offsetof(DEFAULTSREC, viewWord2346) == 2346);
static_assert(offsetof(DEFAULTSREC, viewWord2348) == 2348);
static_assert(offsetof(DEFAULTSREC, horizontalUnit) == 2350);
static_assert(offsetof(DEFAULTSREC, prefWord2352) == 2352);
static_assert(offsetof(DEFAULTSREC, prefWord2354) == 2354);
static_assert(offsetof(DEFAULTSREC, verticalUnit) == 2356);
static_assert(offsetof(DEFAULTSREC, verticalRulerStep) == 2358);
static_assert(offsetof(DEFAULTSREC, tabLeaders) == 2360);
static_assert(offsetof(DEFAULTSREC, pendingWrapRect) == 2424);
static_assert(offsetof(DEFAULTSREC, pendingWrapKind) == 2432);
static_assert(offsetof(DEFAULTSREC, windowWords) == 2434);
static_assert(offsetof(DEFAULTSREC, pdataListId) == 2442);
static_assert(offsetof(DEFAULTSREC, layerListId) == 2444);
static_assert(offsetof(DEFAULTSREC, newOpenByte2448) == 2448);
static_assert(offsetof(DEFAULTSREC, newOpenByte2449) == 2449);
static_assert(offsetof(DEFAULTSREC, printListId) == kDefaultsRecordSizePlain);
static_assert(offsetof(DEFAULTSREC, pageSideBits) == 2452);
static_assert(offsetof(DEFAULTSREC, currentLayerKey) == 2454);
static_assert(offsetof(DEFAULTSREC, frameContentListId) == 2458);
static_assert(offsetof(DEFAULTSREC, frameOptionsListId) == 2460);
static_assert(offsetof(DEFAULTSREC, contextListId) == 2462);
static_assert(offsetof(DEFAULTSREC, trailingWord) == 2472);

// The stories of at most this many story editor windows are kept in the state record at a
// save (storyWindowCount, storyWindowIds) and get their windows again when it is opened.
inline constexpr std::uint16_t kMaxKeptStoryWindows = 16;

// Bits of the record's option words that other code reads by name.
inline constexpr std::uint16_t kDefaultsDoubleSided = 0x0001;        // word 0
inline constexpr std::uint16_t kDefaultsFacingPages = 0x0002;        // word 0
inline constexpr std::uint16_t kDefaultsPasteKeepsLayers = 0x0040;   // word 1422
inline constexpr std::uint16_t kDefaultsRightToLeftPages = 0x0002;   // word 2452
inline constexpr std::uint16_t kDefaultsVerticalText = 0x0001;       // word 2452: new text vertical
// Bit 8 of word 916: non-printing objects are shown.
inline constexpr std::uint16_t kViewNonPrintingShown = 0x0100;

// The page arrangement the record's option words give.
inline bool IsDoubleSided(const DEFAULTSREC& s)
{
    return (s.options & kDefaultsDoubleSided) != 0;
}
inline bool IsFacing(const DEFAULTSREC& s)
{
    return (s.options & kDefaultsFacingPages) != 0;
}
inline bool IsRightToLeft(const DEFAULTSREC& s)
{
    return (s.pageSideBits & kDefaultsRightToLeftPages) != 0;
}
inline bool IsVerticalTextPub(const DEFAULTSREC& s)
{
    return (s.pageSideBits & kDefaultsVerticalText) != 0;
}

// ---- Locale switches ---------------------------------------------------------------------------

// Words 1 and 2 of the resource library's locale record (RCDATA 3): metric measures
// (millimetre rulers, metric margins, gutters and standoffs) and A4 paper. Independent.
struct LocaleSwitches {
    bool metric = false;
    bool a4 = false;
};

// Reads the switches from RCDATA 3 of the loaded resource modules into the process-wide
// copy that GetLocaleSwitches answers; start-up calls it once, after loading the resource
// library. kErrRefused when the record is missing or shorter than its first three words:
// the copy is then both off (letter paper, inches). A word counts as on when it is not 0.
[[nodiscard]] lc::ErrCode InitLocaleSwitches();
// The switches InitLocaleSwitches read; both off until it has succeeded.
LocaleSwitches GetLocaleSwitches();

// ---- The built-in defaults ---------------------------------------------------------------------

// Fills *out with the built-in defaults for `switches`: clears all 2,474 bytes, sets the
// built-in values, fills the three text specs through the text model's initialisers (the text
// table of Services.h, with the metric switch) and copies their font number and size into
// words 2220 and 2222, takes the table-of-contents and index texts from resource strings
// 10551-10559 (empty when missing), the process-ink defaults from the postscript table (left
// 0 when its lookup fails), and last the target device names from the dialogs table; when
// those leave the device name empty, no printer is known: "DISPLAY", "DISPLAY" and "None".
// kErrRefused for a null out; kErrServiceMissing, *out untouched, while one of the text,
// postscript and dialogs tables is not registered.
[[nodiscard]] lc::ErrCode BuildDefaultsRecord(DEFAULTSREC* out, LocaleSwitches switches);
// The same with GetLocaleSwitches().
[[nodiscard]] lc::ErrCode BuildDefaultsRecord(DEFAULTSREC* out);

// Appends one built-in record (GetLocaleSwitches()) at the end of an open, writable list of
// type 24 and marks its block changed. A list of the plain record table gets the first 2,450
// bytes. kErrBadHandle for an unknown list, kErrStoreWrongType for a list of another type or
// record size, the code of BuildDefaultsRecord; otherwise the store's code, and on failure
// the list is as it was.
[[nodiscard]] lc::ErrCode AppendDefaultsRecord(HSTORELIST list);
