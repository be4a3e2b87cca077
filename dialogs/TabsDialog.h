// The Indents/Tabs dialog (15; 117 for vertical text) and its ruler window. The ruler spans
// the usable line width (running down dialog 117) and shows ticks every eighth of an inch, the left and first-line
// indent markers on its left, the right indent on its right and each tab stop as a marker of
// its kind. A press on a marker drags it (the first-line indent follows the left one unless
// Shift is held); a press elsewhere sets a stop of the current kind there and drags it; a
// stop dropped above or below the ruler is removed. A dragged marker shows its guide line
// across the text block in the layout view. A line the layout view shows longer than the
// ruler scrolls under it with the two arrows at its ends (held, they repeat), and when a drag
// passes an end. Item 1058 shows the position being dragged or typed; the position buttons
// (and menu 7100's second pop-up) add, delete, move and repeat a stop at the typed position;
// the leader pop-up gives the current stop and the new ones a leader, a custom one taking an
// entry of the leader table.
//
//   TabsDialogRecord record;                   // the tabs, indents and line width to edit
//   if (RunWinDialog(&record, kTabsDialog) == 1) ... write record.tabs and the indents ...
//   IndentsTabsCommand(&toolState);            // the command that does all of it (1291)
#pragma once

#include "dialogs/TabRuler.h"
#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"
#include "platform/win/Dialog.h"
#include "text/TextSpecs.h"

#include <cstdint>

inline constexpr int kTabsDialog = 15;
inline constexpr int kVerticalTabsDialog = 117;

// Items.
inline constexpr int kTabsItemKindLeft = 1051;   // .. 1054 right, centre, decimal
inline constexpr int kTabsItemKindDecimal = 1054;
inline constexpr int kTabsItemLeaderMenu = 1055;   // sub-menu 0 of menu 7100: 1071-1075
inline constexpr int kTabsItemLeaderText = 1056;   // the custom leader, two characters at most
inline constexpr int kTabsItemPositionMenu = 1057; // sub-menu 1 of menu 7100: 1076-1079
inline constexpr int kTabsItemPosition = 1058;
inline constexpr int kTabsItemRuler = 1060;
// The ruler's two scroll arrows, made beside it (before and after it along its positions).
inline constexpr int kTabsItemArrowBack = 1061;
inline constexpr int kTabsItemArrowForward = 1062;
inline constexpr int kTabsItemApply = 1066;
inline constexpr int kTabsItemClearAll = 1070;
inline constexpr int kTabsItemLeaderNone = 1071;   // .. 1074 dots, dashes, line
inline constexpr int kTabsItemLeaderCustom = 1075;
inline constexpr int kTabsMenu = 7100;
inline constexpr int kTabsItemAddAt = 1076;
inline constexpr int kTabsItemDeleteAt = 1077;
inline constexpr int kTabsItemMoveTo = 1078;
inline constexpr int kTabsItemRepeat = 1079;

// Alerts of the position field: the context, a text that is no number, a position off the
// ruler.
inline constexpr std::int16_t kTabsPositionAlert = 8527;
inline constexpr std::int16_t kTabsReasonNotNumber = 5205;
inline constexpr std::int16_t kTabsReasonOffRuler = 5255;

inline constexpr std::int32_t kMaxTabLineWidth = 30240;

struct TabsDialogRecord;
// Writes tabs and indents to the text while the dialog is open (Apply); a code the dialog shows
// in alert 8527, keeping itself open.
using TabsApplyProc = lc::ErrCode (*)(void* context, const TabsDialogRecord& record);

// What the dialog edits; OK writes the edited values back, Cancel leaves the record as it was
// and, after an Apply, applies it again so that the text is as it was before the dialog.
struct TabsDialogRecord {
    lc::TabSpec tabs{};
    char leaders[lc::kMaxLeaders][2] = {};   // 0-3 fixed, a custom one in each used entry after
    std::int16_t leftIndent = 0;
    std::int16_t firstIndent = 0;    // relative to the left indent, as in the ParaSpec
    std::int16_t rightIndent = 0;
    std::int32_t lineWidth = 0;      // twips, 1 .. kMaxTabLineWidth
    std::int16_t unit = 0;           // the measurement system of the position texts
    char decimal = '.';
    TabsApplyProc apply = nullptr;   // null: Apply is not offered
    void* applyContext = nullptr;
    // The line as long as the layout view shows it, in pixels; a line longer than the ruler
    // scrolls under it with the arrows (0: the ruler fits the whole line).
    std::int32_t linePixels = 0;
    // Where a dragged marker's guide line is drawn: the text block's rectangle in that
    // window's client pixels (0: no guide line).
    HWND guideWindow = 0;
    RECT guideBlock{};
};

// The dialog procedure of 15 and 117 and the ruler's window procedure (class
// "OrrinTabRulerClass"); InstallTabsDialog puts the first into the dialog table.
INT_PTR DlgTabsSpec(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT TabRulerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void InstallTabsDialog();

// The ruler's geometry, for its users and tests: the ruler client x of a position and back (y
// on a ruler taller than wide, as dialog 117's for vertical text: its positions run downwards),
// and the first position shown at its start (0 until its arrows scroll it).
[[nodiscard]] int TabRulerX(HWND ruler, std::int32_t twips);
[[nodiscard]] std::int32_t TabRulerTwips(HWND ruler, int x);
[[nodiscard]] std::int32_t TabRulerOrigin(HWND ruler);

// The line the ruler spans for the selection of `kind`: for selected text (kinds 3 and 5) the
// width of the text block holding the selection start, its height for vertical text (at most
// kMaxTabLineWidth); kMaxTabLineWidth, horizontal, when that block is not on the page on show
// and for the other kinds.
struct TabLine {
    std::int32_t width = kMaxTabLineWidth;
    bool vertical = false;
    // The block as the layout view shows it (window 0: not known).
    HWND window = 0;
    RECT block{};
};
[[nodiscard]] TabLine TabLineOfSelection(std::int16_t kind);

// Indents/Tabs on the selection (or the typing attributes, or the defaults, as `kind` says):
// the paragraph and tab formats read, the dialog run, and after OK the three indents and the
// tab stops written back (plug-in event 53). Errors are shown (8104 reading, 8105 writing).
[[nodiscard]] lc::ErrCode IndentsTabsCommand(std::int16_t* kind);
