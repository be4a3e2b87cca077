// The character format dialog (8) with its options dialog (41), and the leading and track
// dialog (55) that takes its place for a range of frozen runs. Each edits a TypeSpec of the
// caller and its mask: the dialog shows the known values, leaves the mixed ones blank, marks in
// the mask every field the user changes (-1, or the bit for the bit fields) and on OK checks the
// marked fields and stores them.
//
//   InstallTypeSpecsDialogs(fillers);                      // at start-up, by the shell
//   if (RunTypeSpecsDialog(0, &spec, &mask) == 1) ...      // OK: spec and mask written back
#pragma once

#include "app/framework/DialogRunner.h"
#include "platform/base/PlatformTypes.h"
#include "platform/win/Fonts.h"
#include "text/TextSpecs.h"

#include <cstdint>
#include <vector>

inline constexpr int kTypeSpecsDialog = 8;
inline constexpr int kTypeOptionsDialog = 41;
inline constexpr int kLeadingTrackDialog = 55;

// Items of dialog 8.
inline constexpr int kTypeItemOptions = 3;
inline constexpr int kTypeItemSize = 4;
inline constexpr int kTypeItemLeading = 6;
inline constexpr int kTypeItemSetWidth = 8;
inline constexpr int kTypeItemFont = 10;
inline constexpr int kTypeItemCase = 12;
inline constexpr int kTypeItemPosition = 13;
inline constexpr int kTypeItemTrack = 14;
inline constexpr int kTypeItemColor = 15;
inline constexpr int kTypeItemNormal = 16;
inline constexpr int kTypeItemFirstStyle = 17;   // .. 22: bold, italic, shadow, underline,
inline constexpr int kTypeItemLastStyle = 22;    //    strikethru, outline
inline constexpr int kTypeItemReverse = 23;
inline constexpr int kTypeItemNoBreak = 24;
inline constexpr int kTypeItemTint = 26;
inline constexpr int kTypeItemOption1 = 27;
inline constexpr int kTypeItemOption2 = 28;
inline constexpr int kTypeItemRuleSet = 29;
inline constexpr int kTypeItemDecimal1 = 30;
inline constexpr int kTypeItemDecimal2 = 31;

// Items of dialog 41: small capitals size, super/subscript size, subscript and superscript
// positions (tenths of a percent shown as percent), baseline shift (points), kerning.
inline constexpr int kOptionsItemSmallCaps = 4;
inline constexpr int kOptionsItemScriptSize = 5;
inline constexpr int kOptionsItemSubPosition = 6;
inline constexpr int kOptionsItemSuperPosition = 7;
inline constexpr int kOptionsItemBaseline = 8;
inline constexpr int kOptionsItemKerning = 9;

// Items of dialog 55: leading (the pop-up of dialog 8's leading) and track.
inline constexpr int kLeadTrackItemLeading = 4;
inline constexpr int kLeadTrackItemTrack = 5;

// Alerts: the context of every refused field, and the reason of each field.
inline constexpr std::int16_t kTypeSpecsAlert = 8507;
inline constexpr std::int16_t kReasonTypeSize = 5207;
inline constexpr std::int16_t kReasonLeading = 5209;
inline constexpr std::int16_t kReasonSetWidth = 5241;
inline constexpr std::int16_t kReasonTint = 5283;
inline constexpr std::int16_t kReasonTypeOption = 5215;

// Ranges.
inline constexpr std::int32_t kTypeSizeMin = 40;       // tenths of a point
inline constexpr std::int32_t kTypeSizeMax = 6500;
inline constexpr std::int32_t kLeadingMax = 13000;
inline constexpr std::int32_t kSetWidthMin = 50;       // tenths of a percent
inline constexpr std::int32_t kSetWidthMax = 2500;
inline constexpr std::int32_t kSetWidthPlain = 1000;   // 100 %: stored as normal
inline constexpr std::int32_t kTintMax = 100;

// The normal width's text (the leading's automatic text is kAutoLeadingString of the sizes).
inline constexpr std::uint16_t kNormalWidthString = 10092;
inline constexpr std::uint16_t kAutoLeadingText = 10010;

// What dialog 8 runs on: the values, their mask, and whether the colour is the paper colour.
struct TypeSpecsRecord {
    lc::TypeSpec value;
    lc::TypeSpec mask;
    std::uint16_t paper;
};

// The lists only the shell can fill: the size pop-up for a font (null: the standard sizes),
// the leading pop-up for a size, and the font pop-up with the publication's font names. Each
// answers 0, or 0xFFFF when it could not fill the list; a null entry leaves the list as bound.
struct TypeDialogFillers {
    std::uint16_t (*fillSizePopup)(HWND dialog, int item, const LOGFONTA* font) = nullptr;
    std::uint16_t (*fillLeadingPopup)(HWND dialog, std::uint16_t size, int item) = nullptr;
    std::uint16_t (*fillFontPopup)(HWND dialog, int item) = nullptr;
};

// Installs the procedures of dialogs 8, 41 and 55 and keeps the fillers.
void InstallTypeSpecsDialogs(const TypeDialogFillers& fillers);

// Dialog 8 (dialog 55 with leadingTrackOnly) on *spec and *mask: 1 for OK with both written
// back, 0 for Cancel (nothing changed).
std::int16_t RunTypeSpecsDialog(std::int16_t leadingTrackOnly, lc::TypeSpec* spec,
                                lc::TypeSpec* mask);


// The colour pop-up `item` filled with the named colours of the publication's colour list:
// entry n + 1 stands for colour colors[n] of the answer.
std::vector<std::int16_t> FillColorPopup(DialogContext* context, int item);
// The entry of colour `color` selected; none when the list does not hold it.
void SelectColorEntry(DialogContext* context, int item, const std::vector<std::int16_t>& colors,
                      std::int16_t color);
