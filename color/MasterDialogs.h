// The master page dialogs, each run with a MasterInfo (color/MasterRecords.h) as its data: 87
// a new master, 88 a master's options, 89 applying masters to pages, 90 duplicating a master,
// 91 choosing a master, 92 naming a master. Margins are shown as distances from the page edges
// (vertical ruler unit), gutters in the horizontal ruler unit, column counts as integers whose
// bit 15 a pair of radio buttons chooses.
//
//   MasterInfo info{};            // margins as distances, names, counts ...
//   if (RunDialog(&info, kNewMasterDialog) == kDlgEndOk) ... CreateMasterFromInfo(&info);
#pragma once

#include "color/MasterRecords.h"

#include "platform/base/ErrCode.h"

#include <cstdint>

inline constexpr std::int16_t kNewMasterDialog = 87;
inline constexpr std::int16_t kMasterOptionsDialog = 88;
inline constexpr std::int16_t kApplyMasterDialog = 89;
inline constexpr std::int16_t kDuplicateMasterDialog = 90;
inline constexpr std::int16_t kChooseMasterDialog = 91;
inline constexpr std::int16_t kNameMasterDialog = 92;

// Items of dialog 87.
inline constexpr int kMasterItemOnePage = 4;
inline constexpr int kMasterItemTwoPages = 5;
inline constexpr int kMasterItemName = 6;
inline constexpr int kMasterItemLeftMargin = 12;
inline constexpr int kMasterItemRightMargin = 13;
inline constexpr int kMasterItemTopMargin = 14;
inline constexpr int kMasterItemBottomMargin = 15;
inline constexpr int kMasterItemLeftColumns = 18;
inline constexpr int kMasterItemRightColumns = 19;
inline constexpr int kMasterItemLeftGutter = 20;
inline constexpr int kMasterItemRightGutter = 21;
// Items of dialog 89.
inline constexpr int kApplyItemLeft = 6;
inline constexpr int kApplyItemRight = 7;
inline constexpr int kApplyItemRange = 8;
inline constexpr int kApplyItemAll = 9;
inline constexpr int kApplyItemRangeText = 10;
inline constexpr int kApplyItemSeparate = 14;
inline constexpr int kApplyItemAdjust = 17;
// The name field of dialog 90 and of dialog 92, the pop-up of 90 and 91.
inline constexpr int kDuplicateItemName = 8;
inline constexpr int kNameItemName = 5;
inline constexpr int kChooseItemPopup = 5;

// The fields of dialogs 87 and 88 as read: margins as distances from the page edges
// (left, top, right, bottom), the column counts without their direction bit, the gutters.
struct MasterLayoutFields {
    std::int32_t margins[4];
    std::int32_t columns[2];
    std::int32_t gutters[2];
    bool twoPages;
};
// The first field that does not fit a page of `width` x `height` (internal units): its index
// (0-3 the margins left, top, right, bottom; 4 and 5 the column counts; 6 and 7 the gutters)
// with the message and the reason the dialog shows, or -1 when every field fits. In order:
// top 0..height - 720, left 0..width - 240, right 0..width - left - 240, bottom 0..height -
// top - 720 (8501, 5206); each column count 1..min(text width / 240, 20) (8502, 5208); each
// gutter 0..32767, and the columns and gutters within the text width (8502, 5210).
struct MasterFieldFault {
    int field = -1;
    std::int16_t message = 0;
    std::int16_t reason = 0;
};
[[nodiscard]] MasterFieldFault CheckMasterLayoutFields(const MasterLayoutFields& fields,
                                                       std::int32_t width,
                                                       std::int32_t height);

// Installs the procedures of dialogs 87-92 with the dialog runner.
[[nodiscard]] lc::ErrCode RegisterMasterDialogs();
