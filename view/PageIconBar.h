// The page icon bar: the strip at the bottom left of the publication window with one icon per
// page and the master-page icons at its left end. A click turns to a page, a right click offers
// the page commands, and two arrow buttons scroll the icons when they do not all fit.
//
//   RegisterPageIconBarClass();                     // once, at start-up
//   HWND bar = CreateWindowExA(0, kPageIconBarClassName, "", WS_CHILD, ...);
//   RefreshPageIconBar(12);                          // page 12 became current
//
// The bar's state words are per publication (PageIconBarState, kept in DocumentState); its
// handle is the current publication's PubWindowParts::iconBar. Icon width and bar height are
// the publication window's metrics (WindowChildren.h).
//
// Icons are drawn glyph by glyph (kGlyph*): masters 33 (left) and 34 (right), pages 37 (left-
// hand) and 38 (right-hand), a highlighted icon the code plus 2, scroll arrows 41 (towards the
// start) and 42 (towards the end); the alternate icon set adds 106 to the master glyphs.
#pragma once

#include "view/Rulers.h"

#include "platform/base/PlatformTypes.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"

#include <cstddef>
#include <cstdint>

inline constexpr const char* kPageIconBarClassName = "OrrinPTClass";

inline constexpr std::int16_t kLeftMasterId = 0x7FF0;
inline constexpr std::int16_t kRightMasterId = 0x7FF1;
[[nodiscard]] constexpr bool IsMasterIconId(std::int32_t id)
{
    return id == kLeftMasterId || id == kRightMasterId;
}

inline constexpr int kGlyphLeftMaster = 33;
inline constexpr int kGlyphRightMaster = 34;
inline constexpr int kGlyphLeftPage = 37;
inline constexpr int kGlyphRightPage = 38;
inline constexpr int kGlyphHighlight = 2;
inline constexpr int kGlyphArrowStart = 41;
inline constexpr int kGlyphArrowEnd = 42;
inline constexpr int kGlyphAlternateSet = 106;

// Milliseconds between the scroll steps of an arrow held down.
inline constexpr std::uint32_t kIconArrowRepeatMs = 350;

// The bar's state words.
struct PageIconBarState {
    std::int16_t firstShown = 0;    // number of the first page icon shown
    std::int16_t endShown = 0;      // one past the last page icon shown
    std::int16_t savedFirst = 0;    // the page the bar was last centred on
    std::int16_t highlighted = 0;   // page number or master id drawn highlighted
    std::int16_t iconsX = 0;        // x of the first page icon
    std::int16_t stripWidth = 0;    // icon width x page count
    std::int16_t roomWidth = 0;     // width available for page icons
    std::int16_t arrowsShown = 0;   // the icons do not all fit
};
static_assert(sizeof(PageIconBarState) == 16);
static_assert(sizeof(PageIconBarState) == sizeof(DocumentState::pageIconBarState));

[[nodiscard]] PageIconBarState GetPageIconBarState();
void PutPageIconBarState(const PageIconBarState& state);

// The program's alternate icon-set word (nonzero: the master glyphs plus 106).
void SetAlternateIconSet(std::int16_t on);
// The font the page numbers are written in (0: a small sans face made here).
void SetPageIconFont(HFONT font);

// What the bar asks of the master pages (color/MastersPalette fills these when it registers);
// unset hooks do nothing. A click commits the pending undo (the tools' table) and turns the
// page through the store's GoToPageCmd (tool state 0); the page menu is the shell's
// (showPageIconMenu).
struct PageIconBarHooks {
    // The left and right master record ids of a master pair (ids as they stand when single);
    // the icon id of a master record id in the publication's master list (0: not found), and
    // of a master-page pop-up command id; the master-page pop-up owned by the bar, at a
    // screen point.
    void (*spreadMasters)(std::int32_t masterId, std::int32_t* left, std::int32_t* right) = nullptr;
    std::int16_t (*masterIconOf)(std::int32_t masterRecordId) = nullptr;
    std::int16_t (*masterIconOfCommand)(std::uint16_t commandId) = nullptr;
    void (*masterMenu)(HWND bar, POINT screen) = nullptr;
};
void SetPageIconBarHooks(const PageIconBarHooks& hooks);

// The poll of an arrow held down: the buttons held (0: released) and the pointer in client
// coordinates of `window`. Null: GetDragState.
void SetPageIconBarPoll(RulerDragPoll poll);

// ---- the window ----
std::int16_t RegisterPageIconBarClass();
LRESULT PTWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PaintPageIconBar(HWND window);

// ---- drawing into the bar's dc ----
void DrawPageIcon(HDC dc, std::int16_t id, bool highlighted);
// Works out the shown range centred on `page` (0 and the master ids: the saved centre) and
// draws its icons.
void DrawPageIconRange(HDC dc, std::int16_t page);
// With a point: whether it is inside the arrow (redrawn pressed or released when that changed);
// null: released, 0.
bool DrawIconBarArrow(HDC dc, bool towardsStart, const POINT* point);
// One scroll of the arrows: `buttons` as the drag state reports them (kDrag*), *step the
// left button's step (grown for the next repeat).
void ScrollPageIcons(HDC dc, bool towardsStart, std::uint16_t buttons, std::int16_t* step);
// The label written over a page icon: its decimal digits, only the last three of four or more.
void PageIconLabel(std::int32_t number, char out[8]);

// ---- page changes and clicks ----
// The page (or master) `id` became current: the highlight moves, or the range is redrawn
// around it when it is scrolled out. The entry the store calls.
void RefreshPageIconBar(std::int16_t id);
// What a press at lParam (client coordinates; screen coordinates for WM_CONTEXTMENU) names:
// a page number, a master id (*master set) or 0.
std::int16_t PageIconBarClick(UINT message, WPARAM wParam, LPARAM lParam, std::int16_t* master);
// Whether the right-click menu keeps its insert commands, and how many pages they add.
bool PageMenuInsertAllowed(std::int16_t pageCount, std::int16_t firstPage, bool facing,
                           std::int16_t* pagesToAdd);
// Turns to page or master `id` as a page-icon command; with `pick` a master id is replaced by
// the master of the current page.
void TurnToPageFromBar(std::int16_t id, std::int16_t pick);
