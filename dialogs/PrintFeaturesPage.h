// The features page of the Print dialog (pane 109, template 10109): one labelled pop-up for
// every option the printer description declares with OpenUI, built when the page opens, five
// rows at a time with a scroll bar beyond five. The choices become the job's option
// selections, one FEATURESEL a row in the description's order.
//
//   std::vector<FeatureRow> rows = BuildFeatureRows(ppd, saved);
//   rows[2].selected = 1;
//   HGLOBAL block = 0; std::uint16_t count = 0;
//   if (StoreFeatureRows(rows, &block, &count) == lc::kNoErr) ... FeatureSelectionsOf(block, count)
#pragma once

#include "print/PPDData.h"
#include "print/PrintRecord.h"

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr int kFeaturesPage = 10109;       // pane 109 of the Print dialog
inline constexpr int kFeaturesPageButton = 11;    // its button in dialog 101

// Items of pane 109: OK and Cancel, the title over the rows and the group box around them;
// the rows are made when the page opens: pop-up i is kFeaturesFirstItem + i, its label
// kFeaturesFirstItem + n + i and the scroll bar kFeaturesFirstItem + 2n.
inline constexpr int kFeaturesItemOK = 1;
inline constexpr int kFeaturesItemCancel = 2;
inline constexpr int kFeaturesItemTitle = 3;
inline constexpr int kFeaturesItemGroup = 4;
inline constexpr int kFeaturesItemNote1 = 5;      // the two lines shown without options
inline constexpr int kFeaturesItemNote2 = 6;
inline constexpr int kFeaturesFirstItem = 100;
inline constexpr int kFeaturesVisibleRows = 5;

// Strings of the page: the pop-up item of no choice, the two lines without options for a
// PostScript printer and for another one, the title of a printer not used as PostScript.
inline constexpr std::uint32_t kFeatureNoChoiceString = 10160;
inline constexpr std::uint32_t kFeaturesNoOptionsString = 10161;   // and 10162
inline constexpr std::uint32_t kFeaturesNotPostScriptString = 10163;   // and 10164
inline constexpr std::uint32_t kFeaturesNotPostScriptTitle = 10165;

// One option of the description as its row shows it.
struct FeatureRow {
    std::uint16_t option = 0;         // the OpenUI option's number (0 the first)
    std::string keyword;              // without "*"
    std::string label;                // its translation (else the keyword) and ":"
    std::uint16_t kind = 0;           // the compiled description's kind word
    std::vector<std::string> items;   // the pop-up's texts
    std::vector<std::string> names;   // the choice each item stores ("" for no choice)
    std::vector<bool> disabled;       // items a constraint forbids (ApplyFeatureConstraints)
    int selected = 0;
};

// The rows of the description's options. An ordinary option (kind 0) begins with the
// no-choice item; a row shows `saved`'s choice for its keyword (by name or shown text), else
// the description's default choice for JCL and installable options, else its first item.
// With `remembered` (the catalogue's option list of the description loaded, SelectPPDOptionList)
// an installable option shows the choice remembered for it, before all of these.
std::vector<FeatureRow> BuildFeatureRows(PPDView ppd, std::span<const FEATURESEL> saved,
                                         bool remembered = false);
// Remembers the installable options' choices in the loaded option list of the catalogue and
// writes it into the catalogue's cache.
[[nodiscard]] lc::ErrCode RememberInstallableChoices(std::span<const FeatureRow> rows);

// Applies the description's UIConstraints ("*Key1 Choice1 *Key2 Choice2"; a side without a
// choice stands for any choice but None, False and Off, and no choice at all never matches)
// to the rows, both ways: an item is disabled when choosing it would conflict with another
// row's current choice. A row whose choice became disabled takes its first enabled item, and
// the constraints of that choice take effect in turn; row `kept` (-1: none) keeps its choice.
void ApplyFeatureConstraints(PPDView ppd, std::vector<FeatureRow>* rows, int kept);

// The PageSize choices (by name) the constraints forbid beside the other options' choices in
// `features` (as the features page would show them).
std::vector<std::string> ForbiddenPageSizes(PPDView ppd, std::span<const FEATURESEL> features);

// The option selections block: n zero-filled FEATURESEL entries, one a row, each with the
// selected item's choice name and the row's keyword. Without memory for the block *block is
// 0, *count 0 and the answer kErrNoMemory: no reader is left with entries that are not there.
[[nodiscard]] lc::ErrCode StoreFeatureRows(std::span<const FeatureRow> rows, HGLOBAL* block,
                                           std::uint16_t* count);
// The entries of a selections block (none for block 0 or count 0, or when it cannot be read);
// the block is freed.
std::vector<FEATURESEL> TakeFeatureSelections(HGLOBAL block, std::uint16_t count);

struct PrintFeaturesPageData {
    PPDView ppd;                       // the description chosen (empty: none)
    bool postScript = true;            // the printer is used as PostScript
    std::string title;                 // the description's name as the dialog shows it
    int catalogued = -1;               // its catalogue position (-1: installable choices not remembered)
    std::vector<FEATURESEL> features;  // in: the saved selections; out: the chosen ones
};
// Runs the page as a dialog of its own: true when it closed with OK and data->features holds
// the choices. When the selections cannot be stored the alert of kErrNoMemory is shown and
// the page ends with no selections (data->features empty).
bool RunPrintFeaturesPage(PrintFeaturesPageData* data);
