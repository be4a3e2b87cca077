// The Document setup dialog (30) and its page-numbering dialog (53): page size from a table of
// named sizes or typed, orientation, sides, margins, pages, start page, numbering, target
// resolution and target printer of a publication. The dialog works on a record of its own
// around the caller's DOCSETUP and writes back only on OK, after every check has passed.
//
//   InstallDocSetupDialogs(shell);   // at start-up, before the shell's table is registered
//   ...
//   DOCSETUP setup;                  // GetDocSetup
//   if (RunDocSetupDialog(&setup)) ApplyDocSetup(&setup) ...
//
// Lengths are twips (1/1440 inch), unsigned 16-bit. Pages fit the facing-pages limits when
// their shorter side is at most 24480 (17 inches) and their longer side at most 31680
// (22 inches); no side may exceed 60480 (42 inches).
#pragma once

#include "app/framework/DialogRunner.h"
#include "foundation/Geometry.h"
#include "store/DocSetup.h"

#include <cstddef>
#include <cstdint>

struct ShellServices;

inline constexpr int kDocSetupDialog = 30;
inline constexpr int kNumberingDialog = 53;

// Items of dialog 30.
inline constexpr int kSetupItemNumbering = 3;    // button: opens dialog 53
inline constexpr int kSetupItemStartPage = 4;
inline constexpr int kSetupItemPages = 5;
inline constexpr int kSetupItemInside = 6;
inline constexpr int kSetupItemOutside = 7;
inline constexpr int kSetupItemTop = 8;
inline constexpr int kSetupItemBottom = 9;
inline constexpr int kSetupItemResolution = 10;  // text field with the "resolut" pop-up
inline constexpr int kSetupItemPrinter = 11;     // the target printer pop-up
inline constexpr int kSetupItemWidth = 12;
inline constexpr int kSetupItemHeight = 13;
inline constexpr int kSetupItemTall = 14;
inline constexpr int kSetupItemWide = 15;
inline constexpr int kSetupItemDoubleSided = 16;
inline constexpr int kSetupItemFacing = 17;
inline constexpr int kSetupItemFlag80 = 18;      // bit 7 of the record's flags word
inline constexpr int kSetupItemPageSize = 19;    // the "pagesize" pop-up
inline constexpr int kSetupItemInsideLabel = 22; // labels of double-sided margins
inline constexpr int kSetupItemLeftLabel = 23;   // labels of single-sided margins
inline constexpr int kSetupItemOutsideLabel = 24;
inline constexpr int kSetupItemRightLabel = 25;
inline constexpr int kSetupItemOption29 = 29;
inline constexpr int kSetupItemChoice30 = 30;    // radio pair 30/31
inline constexpr int kSetupItemChoice31 = 31;
inline constexpr int kSetupItemChoice32 = 32;    // radio pair 32/33
inline constexpr int kSetupItemChoice33 = 33;
inline constexpr int kSetupItemAdjust = 34;     // check box: adjust the layout (setup bytes 60-63)

// Items of dialog 53: radios 3..9 for styles 0..6, the text in 10.
inline constexpr int kNumberingItemFirstStyle = 3;
inline constexpr int kNumberingItemText = 10;
inline constexpr std::uint16_t kNumberingStyleCount = 7;

// The page-size table: entries 1..20; pop-up entry 21 is a typed (custom) size.
inline constexpr int kPageSizeCount = 20;
inline constexpr int kPageSizeCustom = 21;

// Limits, twips.
inline constexpr std::uint32_t kFacingShortSide = 24480;
inline constexpr std::uint32_t kFacingLongSide = 31680;
inline constexpr std::uint32_t kMaxPageSide = 60480;
inline constexpr std::uint32_t kMinTextWidth = 240;    // width left between the margins
inline constexpr std::uint32_t kMinTextHeight = 720;
inline constexpr std::uint16_t kMinResolution = 72;
inline constexpr std::int32_t kMaxStartPage = 999;

// Alerts and reasons of the checks.
inline constexpr std::int16_t kAlertSetupField = 8501;
inline constexpr std::int16_t kAlertSetupFacing = 8532;
inline constexpr std::int16_t kReasonSideTooLong = 5201;        // inches and other units
inline constexpr std::int16_t kReasonSideTooShort = 5202;
inline constexpr std::int16_t kReasonStartPage = 5203;
inline constexpr std::int16_t kReasonMarginsTooWide = 5204;
inline constexpr std::int16_t kReasonSetupRange = 5206;
inline constexpr std::int16_t kReasonResolution = 5278;

struct PageSizeEntry {
    std::uint16_t width;
    std::uint16_t height;
    std::uint16_t orientation;   // kSetupPortrait, kSetupLandscape
    std::uint16_t outside, inside, top, bottom;
};
// Entry n (1..20) of the table; null for any other n.
[[nodiscard]] const PageSizeEntry* PageSizeTableEntry(int n);
// The first entry whose size is width x height, compared as they stand when the entry's
// orientation is `orientation` and swapped otherwise; 0 when none is.
[[nodiscard]] int FindPageSizeEntry(std::uint16_t width, std::uint16_t height,
                                    std::uint16_t orientation);
// Whether a page of that size may have facing pages.
[[nodiscard]] bool FitsFacingLimits(std::uint32_t width, std::uint32_t height);

// The page-numbering choice dialog 53 edits: a style 0..6 and its text (NUL-terminated).
#pragma pack(push, 1)
struct NumberingChoice {
    std::uint16_t style;
    char text[16];
    std::uint16_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(NumberingChoice) == 20);

// What dialog 30 works on: the caller's setup (page, margins, sides, first page, pages and the
// target printer names) and the dialog's own fields.
struct DocSetupDialogRecord {
    DOCSETUP* setup = nullptr;
    std::int16_t sizeEntry = 0;       // the table entry chosen, 1..20; 0 a typed size
    std::uint16_t flags = 0;          // bit 7 (0x80) shown by check box 18
    std::int32_t startPageOnly = 0;   // the focus starts in the start page, box 29 is off
    std::uint16_t resolution = 300;   // target resolution, dots per inch
    NumberingChoice numbering{};
    std::int32_t option29 = 0;        // check box 29
    std::int16_t choice30 = kSetupItemChoice30;   // 30 or 31
    std::int16_t choice32 = kSetupItemChoice32;   // 32 or 33
    std::int32_t lastFacing = 0;      // the facing choice kept while double-sided is off
};

// The procedures of dialogs 30 and 53 (framework dialog procedures; 53 on a NumberingChoice).
std::int16_t DocSetupDialogProc(DialogContext* context, void* data, std::uintptr_t event);
std::int16_t NumberingDialogProc(DialogContext* context, void* data, std::uintptr_t event);

// Dialog 30 on `record`: true for OK, the record then holds the answer.
bool RunDocSetupRecord(DocSetupDialogRecord* record);
// The shell's runDocSetupDialog: dialog 30 on `setup`, with the current publication's
// numbering style and text and its layout-adjustment choice (guide-option bit 5) written back
// into its state on OK; false for Cancel or a null setup.
bool RunDocSetupDialog(DOCSETUP* setup);

// Installs both procedures and the shell's runDocSetupDialog.
void InstallDocSetupDialogs(ShellServices& shell);

// The rectangle spanned by `anchor` and `dragged`, the dragged point first drawn in on each
// axis so that the span never exceeds `extent` (negative extents count as 0).
[[nodiscard]] ShortRect ClampedSpan(ShortPoint anchor, ShortPoint dragged, ShortPoint extent);
