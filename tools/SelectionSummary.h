// The selection summary: the selected objects of the current page condensed into one record
// (counts by kind, and for every line, fill and shape attribute the OR of the values with a
// flag that says whether all objects agree), which the menus, the palettes and the plug-in
// queries read; and the line-menu table.
//
//   SelectionSummary s;
//   GetSelectionSummary(CurrentToolState(), &s);
//   if (s.weightCommon != 0) ... s.weight is the weight of every selected line and shape ...
//
// An object counts as selected when it is selected on its own or as a member of a selected
// group; an object inside a frame only when it is selected on its own. The walk runs only in
// the odd tool states 7-29 (objects selected); with nothing of a kind counted, the fields of
// that kind hold the publication defaults and read common.
#pragma once

#include "platform/base/ErrCode.h"
#include "store/Segment.h"

#include <cstdint>

struct SelectionSummary {
    std::int16_t count;
    std::int16_t frameContentCount;
    std::int16_t textBlocks;
    std::int16_t lines;
    std::uint16_t shapes;   // boxes, ellipses and polygons
    std::int16_t colourableImages;
    std::int16_t otherImages;
    std::int16_t placedGraphics;
    std::int16_t fillLineColourDiffer;
    std::int16_t tintsDiffer;
    std::uint8_t storiesDiffer;
    std::uint8_t verticalText;
    std::uint16_t lineFlag;
    std::uint16_t colour;
    std::uint16_t lineColour;
    std::uint16_t tint;
    std::uint16_t lineTint;
    std::uint32_t fillOverprint;
    std::uint32_t lineOverprint;
    std::uint8_t fillPattern;
    std::uint8_t lineStyle;
    std::uint8_t lineOption;
    std::uint8_t corner;
    std::uint32_t weight;
    std::uint8_t polySides;
    std::uint8_t polyInset;
    std::uint16_t polyParam;
    // The common flags: all ones when every counted object has the same value, 0 when not.
    std::uint16_t lineFlagCommon;
    std::uint16_t colourCommon;
    std::uint16_t lineColourCommon;
    std::uint16_t tintCommon;
    std::uint16_t lineTintCommon;
    std::uint16_t fillOverprintCommon;
    std::uint16_t lineOverprintCommon;
    std::uint8_t fillPatternCommon;
    std::uint8_t lineStyleCommon;
    std::uint8_t lineOptionCommon;
    std::uint8_t cornerCommon;
    std::uint32_t weightCommon;
    std::uint8_t polySidesCommon;
    std::uint8_t polyInsetCommon;
    std::uint16_t polyParamCommon;   // 0x00FF common
    // Beside them, what the Element menu's rules count: objects by kind (groups once, as
    // their records), locked and unlocked, members selected within their group, objects with
    // a wrap boundary of their own, frames, and the kind of a single selected object (0
    // otherwise).
    std::int16_t boxes;
    std::int16_t ellipses;
    std::int16_t polygons;
    std::int16_t groups;
    std::int16_t locked;
    std::int16_t unlocked;
    std::int16_t members;
    std::int16_t wrapBoundaries;
    std::int16_t frames;
    std::uint8_t singleKind;
};

// True when `seg` counts as selected for the summary and the setters (see above).
[[nodiscard]] bool CountsAsSelected(const SEGMENT& seg);

// The summary of the current page's selection in `toolState` (null out: nothing). Answers the
// walk's store error word (0 when no walk ran).
lc::ErrCode GetSelectionSummary(std::int16_t toolState, SelectionSummary* out);

// ---- The line and fill menus --------------------------------------------------------------

inline constexpr std::uint16_t kLineMenuFirst = 8193;    // the custom line
inline constexpr std::uint16_t kLineMenuNone = 8194;
inline constexpr std::uint16_t kLineMenuLast = 8211;
inline constexpr std::uint16_t kLineMenuFlag = 8213;      // the line flag toggled
inline constexpr std::uint16_t kLineMenuOption = 8214;    // the line option toggled
inline constexpr std::uint16_t kFillMenuFirst = 8449;     // pattern 0
inline constexpr int kLineMenuEntries = 19;               // index 0 the custom line

// The line-menu item that the selection shows checked: 0 mixed, kLineMenuNone for weight 0,
// the first entry with the common style and weight, kLineMenuFirst (custom) for none.
[[nodiscard]] std::uint16_t GetLineMenuItem(const SelectionSummary& summary);
// The fill-menu item of the common pattern; 0 when mixed.
[[nodiscard]] std::uint16_t GetFillMenuItem(const SelectionSummary& summary);
// The first entry 1-18 with that style and weight; 0 none.
[[nodiscard]] int FindLineMenuIndex(std::uint8_t style, std::uint32_t weight);
// Entry `index` of the line menu. Index 0 is the custom line: with a summary and runCustom
// it runs the custom-line dialog on the summary's common values and writes what the dialog
// knows back into the summary (the option byte only when keepOption is 0); Cancel answers
// 0xFFFF. Without runCustom it gives the summary's common style and weight (style 255 and
// 0xFFFF without a summary). Entries 1-18 mark the summary's style and weight common; any
// other index answers style 255 and 0xFFFF. 0 otherwise.
std::uint16_t GetLineStyleEntry(int index, std::uint8_t* style, std::uint32_t* weight,
                                SelectionSummary* summary, bool runCustom, bool keepOption);
// The custom-line dialog (dialog 76), replaceable by tests. `record` is the 16-byte record
// {style, option, weight (32), line flag word, known flags of flag, style, option, weight,
// keepOption (32)}; answers true for OK.
using CustomLineDialogFn = bool (*)(std::uint8_t record[16]);
void SetCustomLineDialog(CustomLineDialogFn fn);
