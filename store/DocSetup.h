// The document setup of the current publication: the record the Document Setup dialog, New and
// the page-numbering code read and write (DOCSETUP), filled from the publication's state record
// (GetDocSetup) and written back into it (ApplyDocSetup).
//
//   DOCSETUP setup;
//   if (lc::ErrCode err = GetDocSetup(&setup); err != lc::kNoErr) return err;
//   setup.firstPage = 5;
//   if (lc::ErrCode err = ApplyDocSetup(&setup); err != lc::kNoErr) return err;
//
// The page geometry of the state record (DEFAULTSREC) is a two-page spread whose spine lies at
// x = 0 and whose vertical centre lies at y = 0: the right page runs from the spine to the page
// width, the left page from minus the width to the spine. A single-sided publication uses the
// right page. Every page rule of the folder (the pasteboard, the page sides, the spread masters
// and the guides, whose x is measured from the spine) reads the rectangles that way, whatever
// the facing-pages bit says. Margins are kept as the text-area rectangles of both pages.
//
// Moving the page and master records to a changed geometry (ApplyDocSetup): a ruler guide keeps
// its place relative to the edges and margins of its page. Along each axis a page is cut into
// three spans, the start margin, the text area and the end margin, and a guide inside one of
// them goes to the same fraction of the new span (rounded to the nearest twip), so a guide on a
// page edge or on a margin stays on it, one in the middle of the text area stays in the
// middle, and guides never change their order. A guide beyond the page keeps its distance from
// the page edge it lies beyond. A vertical guide belongs to the left page at or left of the
// spine (x <= 0) and to the right page right of it; horizontal guides to the height of the
// pages. The layout entries and the side values of the records are carried as they stand
// (their meaning belongs to the column-guide code of the tools), and no page object moves.
#pragma once

#include "platform/base/ErrCode.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#pragma pack(push, 1)

// The document setup record, 840 bytes, in memory only. Other parts of the program address it
// by byte offset (the setup dialog, the plug-in setup commands), so the layout is fixed:
//   offset  size  meaning
//   0       2     page width, twips (unsigned)
//   2       2     page height, twips (unsigned)
//   4       2     a word of the setup dialog (0 here)
//   6       2     orientation: 14 portrait (height at least width), 15 landscape
//   8       2     number of the first page
//   10      2     number of pages: GetDocSetup reads the pages the publication has (state
//                 word 50); ApplyDocSetup keeps the number asked for in the state's setup
//                 word 54 and leaves word 50 to the page list (InsertPages counts the pages
//                 it makes there)
//   12      2     the page-numbering word of the setup commands (0 here)
//   14      2     top margin, twips (unsigned)
//   16      2     bottom margin
//   18      2     inside margin (the left margin of a single page)
//   20      2     outside margin
//   22      4     double-sided: nonzero on
//   26      4     facing pages: nonzero on (only with double-sided)
//   30      34    the setup commands' resolution, numbering style and prefix and layout
//                 adjustment (0 here)
//   64      256   target device name, NUL-terminated
//   320     256   target driver name
//   576     256   target port name
//   832     8     the printer list of the setup dialog and the page-side word (0 here)
// GetDocSetup clears the whole record before it fills the fields it knows; ApplyDocSetup reads
// only those fields.
struct DOCSETUP {
    std::uint16_t width;
    std::uint16_t height;
    std::uint16_t dialogWord;
    std::uint16_t orientation;
    std::int16_t firstPage;
    std::int16_t pageCount;
    std::uint16_t numberingWord;
    std::uint16_t topMargin;
    std::uint16_t bottomMargin;
    std::uint16_t insideMargin;
    std::uint16_t outsideMargin;
    std::int32_t doubleSided;
    std::int32_t facingPages;
    std::uint8_t reserved30[34];
    char targetDevice[256];
    char targetDriver[256];
    char targetPort[256];
    std::uint8_t reserved832[8];
};

#pragma pack(pop)

static_assert(sizeof(DOCSETUP) == 840);
static_assert(offsetof(DOCSETUP, height) == 2);
static_assert(offsetof(DOCSETUP, orientation) == 6);
static_assert(offsetof(DOCSETUP, firstPage) == 8);
static_assert(offsetof(DOCSETUP, pageCount) == 10);
static_assert(offsetof(DOCSETUP, topMargin) == 14);
static_assert(offsetof(DOCSETUP, bottomMargin) == 16);
static_assert(offsetof(DOCSETUP, insideMargin) == 18);
static_assert(offsetof(DOCSETUP, outsideMargin) == 20);
static_assert(offsetof(DOCSETUP, doubleSided) == 22);
static_assert(offsetof(DOCSETUP, facingPages) == 26);
static_assert(offsetof(DOCSETUP, targetDevice) == 64);
static_assert(offsetof(DOCSETUP, targetDriver) == 320);
static_assert(offsetof(DOCSETUP, targetPort) == 576);
static_assert(offsetof(DOCSETUP, reserved832) == 832);

// Bytes 60-63 (inside the setup commands' block at 30): nonzero asks Document Setup to adjust
// the layout to the change. Dialog 30's check box shows it; the state record keeps the choice
// as bit 5 of its guide-option word (2338).
inline constexpr std::size_t kDocSetupAdjustAt = 60;
// The guide-option word (2338): the layout adjustment's preferences (bits 0-4 travel to the
// layout rules) and when it runs (Document Setup, Column Guides).
inline constexpr std::uint16_t kGuideOptionStretchGraphics = 0x0001;
inline constexpr std::uint16_t kGuideOptionMoveGuides = 0x0002;
inline constexpr std::uint16_t kGuideOptionLoosenLocks = 0x0004;
inline constexpr std::uint16_t kGuideOptionStickyGuides = 0x0008;
inline constexpr std::uint16_t kGuideOptionIgnoreGuides = 0x0010;
inline constexpr std::uint16_t kGuideOptionAdjustOnSetup = 0x0020;
inline constexpr std::uint16_t kGuideOptionAdjustOnColumns = 0x0040;
inline constexpr std::uint16_t kGuideOptionRulesBits = 0x001F;
inline std::int32_t GetSetupAdjust(const DOCSETUP& setup)
{
    std::int32_t adjust = 0;
    std::memcpy(&adjust, reinterpret_cast<const std::uint8_t*>(&setup) + kDocSetupAdjustAt,
                sizeof adjust);
    return adjust;
}
inline void SetSetupAdjust(DOCSETUP* setup, std::int32_t adjust)
{
    std::memcpy(reinterpret_cast<std::uint8_t*>(setup) + kDocSetupAdjustAt, &adjust, sizeof adjust);
}

inline constexpr std::uint16_t kSetupPortrait = 14;
inline constexpr std::uint16_t kSetupLandscape = 15;

// Bit 2 of the state record's word 0: the page is portrait (its height at least its width).
inline constexpr std::uint16_t kDefaultsPortrait = 0x0004;

// The limits of page numbering: page numbers run from 1 to 9999, a publication has at most 999
// pages.
inline constexpr std::int32_t kMaxPageNumber = 9999;
inline constexpr std::int32_t kMaxPubPages = 999;

// The widest page a spread around the spine holds: the left page runs to minus its width.
inline constexpr std::uint16_t kMaxSetupWidth = 32767;

// Fills *setup from the current publication's state record (or, with no publication current,
// from the defaults it holds): the record cleared, then the page size from the right page
// rectangle, the orientation from the portrait bit, the first page number (word 52), the
// number of pages (word 50), the margins from the right page's margin rectangle (a
// margin that a damaged record makes negative reads as 0), the double-sided and facing-pages
// bits, and the three target printer names. kErrRefused for a null setup.
[[nodiscard]] lc::ErrCode GetDocSetup(DOCSETUP* setup);

// Whether ApplyDocSetup takes the setup: a width of 1..32767, a height of at least 1, margins
// that leave a text area (inside + outside below the width, top + bottom below the height), a
// first page in 1..9999 and a page count in 0..999.
[[nodiscard]] bool IsDocSetupUsable(const DOCSETUP& setup);

// Writes *setup into the current publication's state record: the first page number (word 52),
// the number of pages asked for (word 54; word 50, the pages the publication has, is not
// touched), the double-sided, facing-pages (cleared when not double-sided) and portrait bits
// of word 0, both page rectangles (the right page from the spine to the width, the left page
// mirrored, both vertically centred: top = -(height - height / 2), bottom = height / 2), both
// margin rectangles, and the target printer names (each cut to 255 bytes and terminated).
// When the page rectangles or the margins change, every master record and page record of the
// current store and the current page and master copies are moved to the new geometry (rule
// above; a record is written only when its bytes change). Last the view scale is limited
// again (the tools' computeMaxViewScale).
// Refused with kErrRefused, nothing changed: a null setup, or one IsDocSetupUsable refuses.
// kErrServiceMissing while the tools' table is not registered. A store failure while the
// records move is answered after the records moved so far are put back; the state record is
// then as it was.
[[nodiscard]] lc::ErrCode ApplyDocSetup(const DOCSETUP* setup);
