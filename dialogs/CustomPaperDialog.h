// The custom paper size dialog (template 201): the width and height of a custom sheet, its
// offsets across and along the feed, and whether it is fed transversely. The sides are checked
// as the job sends them: across the feed runs the width, or the height of a transverse sheet,
// with the offset across; along the feed the other side.
//
//   CustomPaperValues values = CustomPaperOf(record);
//   if (int item = CheckCustomPaper(values, CustomPaperLimitsOf(caps))) ... focus item ...
#pragma once

#include "print/PrintRecord.h"

#include <cstdint>

inline constexpr int kCustomPaperDialog = 201;

// Items of dialog 201.
inline constexpr int kCustomItemOK = 1;
inline constexpr int kCustomItemCancel = 2;
inline constexpr int kCustomItemWidth = 3;
inline constexpr int kCustomItemHeight = 4;
inline constexpr int kCustomItemFirstUnit = 5;     // 5-8: the unit's name
inline constexpr int kCustomItemLastUnit = 8;
inline constexpr int kCustomItemOffsetAcross = 9;
inline constexpr int kCustomItemOffsetAlong = 10;
inline constexpr int kCustomItemTransverse = 12;

// Twips.
struct CustomPaperValues {
    std::uint16_t width = 0, height = 0;
    std::uint16_t offsetAcross = 0, offsetAlong = 0;
    bool transverse = false;
};
// The greatest width across the feed, height along it and offsets the printer accepts.
struct CustomPaperLimits {
    std::uint16_t width = kPaperMaxTwips, height = kPaperMaxTwips;
    std::uint16_t offsetAcross = kOffsetMaxTwips, offsetAlong = kOffsetMaxTwips;
};

// The record's custom sheet (its width offset runs across the feed).
CustomPaperValues CustomPaperOf(const PRINTREC& record);
void StoreCustomPaper(const CustomPaperValues& values, PRINTREC* record);
// The printer's limits; a limit it does not know (0) is the largest a record holds.
CustomPaperLimits CustomPaperLimitsOf(const PRINTERCAPS& caps);
// 0 when the sheet fits, else the item that is wrong: the side along the feed when it is too
// long, else (the side across the feed and its offset too wide) the offset when it is not 0,
// else the side across.
int CheckCustomPaper(const CustomPaperValues& values, const CustomPaperLimits& limits);

// Runs dialog 201 over the record's custom sheet with lengths in `unit` (foundation/Units.h):
// true when OK stored checked values; Cancel leaves the record alone.
bool RunCustomPaperDialog(PRINTREC* record, const PRINTERCAPS& caps, std::int16_t unit);
