// The commands that change the page geometry and, when the user asks for it, adjust the layout
// to the change through the layout rules: Document Setup (File command 529) and Column Guides
// (Layout menu command 1033, dialog 5).
//
// Each takes a checkpoint, snapshots the page and master records, makes the change, then
// visits the affected pages one page or spread at a time: describe (LayoutDescribe.h), consult
// the rules (LayoutRules.h), store the guides and apply the objects (LayoutApply.h). A
// successful command leaves one undo item that reopens the checkpoint; a failed or cancelled
// one reverts the publication at once. Every failure is shown as alert 8041 once.
//
//   ColumnGuidesCommand(&toolState, 1, 0, 0, 0, 0);   // the menu command: dialog 5
//   AdjustLayoutToSetup(&toolState, nullptr, 0);      // the menu command: dialog 30
#pragma once

#include "platform/base/ErrCode.h"
#include "tools/adjust/LayoutDescribe.h"
#include "tools/adjust/LayoutFacts.h"
#include "tools/adjust/LayoutRules.h"

#include <cstddef>
#include <cstdint>

struct DOCSETUP;
struct DialogContext;
struct PROGRESSREC;
struct ToolsServices;

inline constexpr int kColumnGuidesDialog = 5;
inline constexpr int kColumnItemCount = 3;
inline constexpr int kColumnItemGutter = 4;
inline constexpr int kColumnItemAdjust = 5;
inline constexpr int kColumnItemUnit = 6;
inline constexpr std::uint16_t kUndoStringAdjustSetup = 10234;
inline constexpr std::uint16_t kUndoStringAdjustColumns = 10235;
inline constexpr std::uint16_t kUndoStringAdjustMaster = 10266;
inline constexpr std::uint16_t kUndoStringAdjustMastersApplied = 10267;
inline constexpr std::uint16_t kProgressStringAdjust = 10796;
// Field alert of dialog 5: the number of columns (1-20) or the gutter (0-2 inches).
inline constexpr std::int16_t kAlertColumnField = 8505;
inline constexpr std::int32_t kMaxColumnGutter = 2880;

#pragma pack(push, 1)
// The column guides of the current page as the command and dialog 5 change them.
struct ColumnGuideSpec {
    std::int32_t leftPresent;
    std::int32_t rightPresent;
    std::int32_t separate;
    std::int16_t leftCount;
    std::int16_t rightCount;
    std::int16_t leftGutter;
    std::int16_t rightGutter;
    std::int32_t keepLeft;
    std::int32_t keepRight;
    std::int16_t leftWidth;
    std::int16_t rightWidth;
    std::uint16_t unitWord;
    std::uint8_t reserved34[4];
    std::int32_t adjust;
};
#pragma pack(pop)
static_assert(sizeof(ColumnGuideSpec) == 42);
static_assert(offsetof(ColumnGuideSpec, leftCount) == 12 && offsetof(ColumnGuideSpec, adjust) == 38);

// The column settings of the current page: both sides' counts and gutters, the adjust flag from preference
// bit 6.
[[nodiscard]] ColumnGuideSpec CurrentColumnGuideSpec();
// The procedure of dialog 5 on a ColumnGuideSpec (one count and gutter for the sides present).
std::int16_t ColumnGuidesDialogProc(DialogContext* context, void* data, std::uintptr_t event);
bool InstallColumnGuidesDialog();

// Column Guides: with `dialog` dialog 5 on the current page's spec; else `count` columns
// `gutter` apart on both sides (which 0), the left (1) or the right (2) page, adjusted when
// `adjust` is nonzero.
void ColumnGuidesCommand(std::int16_t* toolState, std::int16_t dialog, std::uint16_t count,
                         std::int16_t gutter, std::int16_t which, std::int16_t adjust);
// Document Setup: kind 0 the dialog; the command kinds take their values from `record`
// (view/PageManagement.h's setup kinds). The layout is adjusted when preference bit 5 is on and
// the page size, a margin, the parity of the first page or the sides changed.
void AdjustLayoutToSetup(std::int16_t* toolState, const DOCSETUP* record, std::int16_t kind);

// The change a master command makes (the master records or the pages' masters), run between
// the snapshot and the adjustment; its code.
using MasterChange = lc::ErrCode (*)(void* context);
// A master spread's settings changed with adjustment: `change` (with `context`) changes master
// records `leftId` and `rightId`; then those master pages and every page that shows one of them
// are adjusted. One undo item (10266) reverts the whole publication; a failure reverts it at
// once (shown as alert 8041). Without a publication the change alone. The first failure.
[[nodiscard]] lc::ErrCode ApplyMasterAdjusted(std::int16_t* toolState, std::int32_t leftId,
                                              std::int32_t rightId, MasterChange change,
                                              void* context);
// Masters applied to page numbers first..last with adjustment: `change` then the adjustment of
// those pages (a spread as one); undo item 10267, as ApplyMasterAdjusted otherwise.
[[nodiscard]] lc::ErrCode AdjustLayoutToMaster(std::int16_t* toolState, std::int32_t first,
                                               std::int32_t last, MasterChange change,
                                               void* context);

// Sets the tools table's adjustLayoutToMaster (ApplyMasterAdjusted, AdjustLayoutToMaster).
void SetLayoutAdjustEntries(ToolsServices* table);

// The current page (or spread) adjusted: page number p just made current.
[[nodiscard]] lc::ErrCode AdjustPageLayout(SpreadFacts* spread, std::int32_t p,
                                           const PageSnapshot& snapshot, LayoutRulesIface& rules);
// Pages from the first for `count` pages in steps of `step`, each made current and adjusted;
// the progress record's cancel ends it with 6506.
[[nodiscard]] lc::ErrCode AdjustPages(std::int32_t count, std::int32_t step,
                                      std::int16_t* toolState, SpreadFacts* spread,
                                      const PageSnapshot& snapshot, LayoutRulesIface& rules,
                                      PROGRESSREC* progress);
