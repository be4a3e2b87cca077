// The print settings a publication keeps (PRINTREC), what the target printer and its
// description allow (PRINTERCAPS), and the rules that derive and reconcile the settings from a
// compiled printer description.
//
//   PRINTREC record;
//   PRINTERCAPS caps{};
//   DefaultPrintRecord(pub, &record);                    // or LoadPrintRecord(store, ...)
//   PrintDefaultsContext context{pageSizeKind};          // DEFAULTSREC word at 54
//   if (lc::ErrCode err = ApplyPPDDefaults(ppd, context, &record, &caps); err != lc::kNoErr)
//       return err;                                      // the description lacks a paper size
//   ReconcilePrintRecord(ppd, {}, wordAt30, &record, &caps);
//
// Never bind a reference or pointer to a field of the packed PRINTREC: copy it out.
#pragma once

#include "print/PPDData.h"

#include "platform/base/ErrCode.h"
#include "platform/memory/FileSpec.h"
#include "platform/store/Store.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

struct DEFAULTSREC;

inline constexpr std::uint8_t kPrintRecordType = 45;
inline constexpr std::uint8_t kFeatureRecordType = 4;

// jobFlags
inline constexpr std::uint16_t kJobPostScript = 0x0001;
inline constexpr std::uint16_t kJobAllPages = 0x0002;
inline constexpr std::uint16_t kJobOddPages = 0x0004;
inline constexpr std::uint16_t kJobEvenPages = 0x0008;
inline constexpr std::uint16_t kJobDuplex = 0x0010;
inline constexpr std::uint16_t kJobTumble = 0x0020;
inline constexpr std::uint16_t kJobProgramCopies = 0x0080;  // the program makes the copies
inline constexpr std::uint16_t kJobReverse = 0x0100;
inline constexpr std::uint16_t kJobBookList = 0x0200;
inline constexpr std::uint16_t kJobOption400 = 0x0400;
inline constexpr std::uint16_t kJobThumbnails = 0x1000;
inline constexpr std::uint16_t kJobTiling = 0x2000;
inline constexpr std::uint16_t kJobManualTiling = 0x4000;
inline constexpr std::uint16_t kJobOption8000 = 0x8000;
// outputFlags
inline constexpr std::uint16_t kOutputPageOptions = 0x000F;
inline constexpr std::uint16_t kOutputComposite = 0x0010;
inline constexpr std::uint16_t kOutputCompositeOption = 0x0020;
inline constexpr std::uint16_t kOutputSpotsToProcess = 0x0080;  // separations: spots on CMYK plates
inline constexpr std::uint16_t kOutputDefaults = 0x3F10;
inline constexpr std::uint16_t kOutputProcessPlates = 0x0F00;  // 0x0100 << ink: the plate prints
inline constexpr std::uint16_t kOutputReduceToFit = 0x0001;
inline constexpr std::uint16_t kOutputPrintNegative = 0x0004;   // the sheet prints as a negative
inline constexpr std::uint16_t kOutputPrintMirrored = 0x0008;   // the page prints mirrored
inline constexpr std::uint16_t kOutputPrinterMarks = 0x4000;
inline constexpr std::uint16_t kOutputPageInfo = 0x8000;
// fileFlags
inline constexpr std::uint16_t kFileToFile = 0x0001;
inline constexpr std::uint16_t kFileModeMask = 0x0006;
inline constexpr std::uint16_t kFilePlaceholders = 0x0008;   // placed graphics print as boxes (a proof)
inline constexpr std::uint16_t kFileImageModeMask = 0x0030;
inline constexpr std::uint16_t kFileOption40 = 0x0040;
inline constexpr std::uint16_t kFileOptionsRead = 0x0100;
inline constexpr std::uint16_t kFileSpreads = 0x0200;
inline constexpr std::uint16_t kFileCodePageOption = 0x1000;  // also: marks in the CJK style
// colorFlags
inline constexpr std::uint16_t kColorManualFeed = 0x0001;
inline constexpr std::uint16_t kColorCustomPaper = 0x0002;
inline constexpr std::uint16_t kColorOption08 = 0x0008;
inline constexpr std::uint16_t kColorOption10 = 0x0010;
inline constexpr std::uint16_t kColorScreensSet = 0x0080;
inline constexpr std::uint16_t kColorScreenDefaults = 0x0100;
inline constexpr std::uint16_t kColorOption200 = 0x0200;
inline constexpr std::uint16_t kColorModeMask = 0x7000;
inline constexpr std::uint16_t kColorModeChosen = 0x4000;
// capFlags
inline constexpr std::uint32_t kCapManualFeed = 0x1;
inline constexpr std::uint32_t kCapCustomPage = 0x2;
inline constexpr std::uint32_t kCapDuplex = 0x4;
inline constexpr std::uint32_t kCapColor = 0x8;
inline constexpr std::uint32_t kCapCopies = 0x10;
inline constexpr std::uint32_t kCapCollate = 0x20;
inline constexpr std::uint32_t kCapOption40 = 0x40;
inline constexpr std::uint32_t kCapNormalOrder = 0x100;
inline constexpr std::uint32_t kCapOption200 = 0x200;
inline constexpr std::uint32_t kCapPlus90 = 0x400;
inline constexpr std::uint32_t kCapLevel2 = 0x800;
inline constexpr std::uint32_t kCapTumble = 0x1000;
inline constexpr std::uint32_t kCapAccept68K = 0x4000;
inline constexpr std::uint32_t kCapType42 = 0x8000;
inline constexpr std::uint32_t kCapSeparations = 0x10000;

// The bit of outputFlags that prints process ink `ink` (0-3: cyan, magenta, yellow, black).
constexpr std::uint16_t ProcessPlateBit(int ink)
{
    return static_cast<std::uint16_t>(0x0100 << ink);
}

// Twips limits of paper and custom sizes.
inline constexpr std::uint16_t kPaperMaxTwips = 65520;
inline constexpr std::uint16_t kOffsetMaxTwips = 64800;

// The text of the input slot while paper is fed by hand (program string 10143).
inline constexpr std::uint32_t kManualFeedSlotString = 10143;
// A description whose PageSize choice has no PaperDimension.
inline constexpr lc::ErrCode kErrPPDNoPaper = 5826;

#pragma pack(push, 1)
struct PRINTREC {
    std::uint16_t jobFlags;           // 0
    std::uint16_t outputFlags;        // 2
    std::uint16_t fileFlags;          // 4
    std::int16_t copies;              // 6
    std::int16_t thumbnailsPerSheet;  // 8
    std::int16_t tileOverlap;         // 10: twips
    std::int16_t scale;               // 12: tenths of a percent
    std::uint16_t reserved14;         // 14
    char pageRanges[64];              // 16
    char ppdName[64];                 // 80
    char paperName[64];               // 144
    std::uint16_t customHeight;       // 208
    std::uint16_t customWidth;        // 210
    std::uint16_t customWidthOffset;  // 212
    std::uint16_t customHeightOffset; // 214
    std::uint16_t customTransverse;   // 216
    char screenSetSuffix[64];         // 218
    char inkAngle[4][10];             // 282
    char inkRuling[4][10];            // 322
    std::int16_t resolution;          // 362
    char inputSlot[64];               // 364
    char reserved428[64];             // 428
    std::uint16_t colorFlags;         // 492
    char defaultRuling[10];           // 494
    char defaultAngle[10];            // 504
    std::int16_t featureListId;       // 514
    std::uint8_t reserved516[8];      // 516
};
static_assert(sizeof(PRINTREC) == 524);
static_assert(offsetof(PRINTREC, pageRanges) == 16);
static_assert(offsetof(PRINTREC, customHeight) == 208);
static_assert(offsetof(PRINTREC, screenSetSuffix) == 218);
static_assert(offsetof(PRINTREC, resolution) == 362);
static_assert(offsetof(PRINTREC, colorFlags) == 492);
static_assert(offsetof(PRINTREC, featureListId) == 514);

// One selected option of the description: its choice and its keyword (without "*").
struct FEATURESEL {
    char choice[64];
    char keyword[40];
};
static_assert(sizeof(FEATURESEL) == 104);
#pragma pack(pop)

// What the target printer allows; never stored.
struct PRINTERCAPS {
    std::uint32_t capFlags = 0;
    double psVersion = 0;
    std::int32_t psRevision = 0;
    std::uint16_t paperWidth = 0;
    std::uint16_t paperHeight = 0;
    // Twips from the sheet's lower-left corner: left, top (upper edge), right, bottom.
    std::int16_t areaLeft = 0, areaTop = 0, areaRight = 0, areaBottom = 0;
    std::uint16_t maxCustomHeight = 0, maxCustomWidth = 0;
    std::uint16_t maxCustomWidthOffset = 0, maxCustomHeightOffset = 0;
    std::uint16_t one = 0;
    _FILESPEC outputFile{};
};

// Writes `text` (null: nothing) into a text field of a record, cut to leave its NUL and
// zero-filled to the field's end.
template <std::size_t N>
void SetRecordText(char (&field)[N], const char* text)
{
    std::memset(field, 0, N);
    if (text)
        std::memcpy(field, text, strnlen(text, N - 1));
}

// What a new record is made from: the publication's pages and two of its switches.
struct PrintRecordBasis {
    std::int16_t firstPage = 1;
    std::int16_t pageCount = 1;
    bool stateBit2 = false;   // bit 2 of the publication state's first word
    bool metric = false;      // the program's metric flag
};

// All 524 bytes of a new record (see the flag constants for the defaults).
void DefaultPrintRecord(const PrintRecordBasis& basis, PRINTREC* out);

// The printing system's "sides" of the record's two-sided flags: one-sided,
// two-sided-short-edge (turned on the short edge), two-sided-long-edge.
const char* SidesOfJobFlags(std::uint16_t jobFlags);

// The record of the publication: its list's first element, or the defaults when the list id
// (DEFAULTSREC byte 2450) is -1 or the list is empty. The store's code of opening the list.
[[nodiscard]] lc::ErrCode LoadPrintRecord(HSTORE store, const DEFAULTSREC* defaults,
                                          const PrintRecordBasis& basis, PRINTREC* out);
// Stores the record as the list's only element, making the list (and writing its id into
// *defaults) on first use; on a failure to make it the id stays -1.
[[nodiscard]] lc::ErrCode SavePrintRecord(HSTORE store, DEFAULTSREC* defaults,
                                          const PRINTREC* record);

// The publication's option selections: the records of list `listId` (record type 4) in
// order; none without a list (-1) or on the store's failure (its code).
[[nodiscard]] lc::ErrCode LoadFeatureSelections(HSTORE store, std::int16_t listId,
                                                std::vector<FEATURESEL>* out);
// Replaces the list *listId (deleted, the id -1) with a new one holding `features` (none for
// an empty span). On a failure the new list is deleted again, the id stays -1 and the store's
// code is answered.
[[nodiscard]] lc::ErrCode SaveFeatureSelections(HSTORE store, std::int16_t* listId,
                                                std::span<const FEATURESEL> features);

// What ApplyPPDDefaults reads beside the description and the two records.
struct PrintDefaultsContext {
    std::uint16_t pageSizeKind = 0;   // DEFAULTSREC word at 54: 0 Letter .. 9 ISOB5
    // For output to a file: the publication's file name without folder or extension (null:
    // untitled) and its pages, which name the file of the first page printed.
    const char* fileBase = nullptr;
    std::int16_t firstPage = 1;
    std::int16_t pageCount = 1;
};

// Derives paper, resolution, input slot, screens and the capabilities from the description's
// defaults (runs when a description was selected and its options are not read yet). A
// description that asks for PostScript Level 1 switches the colour engine off; its code is
// returned. kErrPPDNoPaper when the chosen paper has no dimension.
[[nodiscard]] lc::ErrCode ApplyPPDDefaults(PPDView ppd, const PrintDefaultsContext& context,
                                           PRINTREC* record, PRINTERCAPS* caps);
// Whether a description set the colour engine off because of its language level, and the
// engine was on before.
bool ColourEngineWasOnForLevel1();

// Clears settings the printer cannot honour; `features` are the stored option selections
// (empty without a feature list); `defaultsWord30` the DEFAULTSREC word at byte 30.
void ReconcilePrintRecord(PPDView ppd, std::span<const FEATURESEL> features,
                          std::uint16_t defaultsWord30, PRINTREC* record, PRINTERCAPS* caps);

// The sheet of a PageSize choice: by index (when nonzero), else by translation, else by name;
// twips; {0, 0} when there is none.
void GetPaperDimension(PPDView ppd, const char* paper, std::uint16_t index, std::uint16_t* width,
                       std::uint16_t* height);
// Its imageable area: left = llx, top = ury, right = urx, bottom = lly, twips; zeros for none.
void GetImageableArea(PPDView ppd, const char* paper, std::uint16_t index, std::int16_t area[4]);
// The default ScreenAngle and ScreenFreq texts ("45.0" and "60.0" without them).
void GetDefaultScreen(PPDView ppd, char angle[10], char ruling[10]);
// The ColorSepScreenFreq (or Angle) value of ink 0-4 with the screen-set suffix.
void GetProcessInkScreen(PPDView ppd, const char* suffix, int ink, char out[10],
                         std::int16_t keyword);
// The id of the OpenUI option whose keyword is `name` ("Collate"); -1 when none.
std::int16_t FindPPDOptionId(PPDView ppd, const char* name);
