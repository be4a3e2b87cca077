// The print style dialog (template 151): the printer styles listed after the publication's own
// settings, a one-paragraph summary of the selected entry, and New, Edit, Rename and Remove; and the
// style name dialog (template 153) that names a new style or renames one. Additions and
// removals reach the styles file at once; OK keeps them, Cancel puts the file back as it was.
//
//   PrintStyleDialogData data{.record = pubRecord, .device = pubPrinter};
//   RunPrintStyleDialog(&data);
#pragma once

#include "print/PrintRecord.h"

#include "store/services/PrintServices.h"

#include "platform/base/ErrCode.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

inline constexpr int kPrintStyleDialog = 151;
inline constexpr int kNameStyleDialog = 153;

// Items of dialog 151.
inline constexpr int kStyleItemOK = 1;
inline constexpr int kStyleItemCancel = 2;
inline constexpr int kStyleItemNew = 3;
inline constexpr int kStyleItemEdit = 4;
inline constexpr int kStyleItemRemove = 5;
inline constexpr int kStyleItemList = 6;
inline constexpr int kStyleItemFirstLine = 7;    // the summary, one line an item
inline constexpr int kStyleItemLastLine = 17;
inline constexpr int kStyleItemRename = 18;      // names the selected style anew
// Items of dialog 153.
inline constexpr int kNameItemOK = 1;
inline constexpr int kNameItemCancel = 2;
inline constexpr int kNameItemText = 3;

// The strings of the summary and the titles (the resource library keeps every string in group 0).
inline constexpr std::uint16_t kStyleStringGroup = 0;
inline constexpr std::uint32_t kStyleSeparatorString = 11552;
inline constexpr std::uint32_t kStyleOwnSettingsString = 11578;   // list entry 0
inline constexpr std::uint32_t kNameNewTitleString = 11576;
inline constexpr std::uint32_t kNameEditTitleString = 11577;

// Alerts of the dialogs and the reasons of a refused name.
inline constexpr std::int16_t kStyleWriteAlert = 8320;
inline constexpr std::int16_t kStyleDeleteAlert = 8321;
inline constexpr std::int16_t kStyleNameAlert = 8322;
inline constexpr std::int16_t kStyleReadAlert = 8323;
inline constexpr int kStyleReplaceQuery = 61;
inline constexpr lc::ErrCode kErrStyleNameDash = 5419;     // would be a menu separator
inline constexpr lc::ErrCode kErrStyleNameLength = 5842;   // empty, or 32 bytes or more

// 0 for a name a style may have; kErrStyleNameDash for one that starts with "-",
// kErrStyleNameLength for an empty one or one of 32 bytes or more (the directory's name field
// keeps 31 and its end).
[[nodiscard]] lc::ErrCode CheckPrintStyleName(const std::string& name);

// What the summary of a style or of the publication's own settings is made from. The texts
// that the printer description gives are looked up by the caller.
struct PrintStyleFacts {
    PRINTREC record{};
    PRINTERDEV device{};
    bool postScript = false;       // a PostScript printer with a printer description
    std::string ppdName;           // the description's name as shown
    std::string paperName;
    bool slotOffered = false;      // the description offers a choice of input slot
    std::string slotName;          // the chosen slot ("" for the description's own choice)
    bool slotAutomatic = false;    // which text an empty slot name shows
    std::string separationsText;   // the plates to print, for a PostScript printer
    // Each description option selected: its choice's text and its option's text.
    std::vector<std::pair<std::string, std::string>> options;
};

// The summary's items in order, each one label and its value; items whose condition does
// not hold are left out.
std::vector<std::string> PrintStyleSummaryItems(const PrintStyleFacts& facts);
// The items joined, each after the first preceded by " ", string 11552 and " ".
std::string JoinPrintStyleSummary(const std::vector<std::string>& items);
// The summary broken into at most `maxLines` lines of at most `width` as `measure` answers:
// a line ends after a separator (its first character followed by a space); a first piece too
// wide for a line loses characters from its end (never half a double-byte one) until it fits.
std::vector<std::string> BreakPrintStyleSummary(const std::string& text, int width,
                                                const std::function<int(const std::string&)>& measure,
                                                std::size_t maxLines);

// The publication's side of the dialog; the dialog works on copies.
struct PrintStyleDialogData {
    PRINTREC record{};                     // the publication's own settings
    PRINTERDEV device{};                   // the publication's printer
    std::vector<FEATURESEL> features;      // its description's option selections
    std::int16_t firstPage = 1;            // for editing a style in the Print dialog
    std::int16_t pageCount = 1;
    std::vector<std::string> printers;     // the Print dialog's printer pop-up
};

// Runs dialog 151. True when it closed with OK.
bool RunPrintStyleDialog(PrintStyleDialogData* data);
