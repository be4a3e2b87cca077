// The paragraph dialogs: paragraph format (9) with its spacing (27) and double-byte
// spacing (115) dialogs, and the paragraph rules (50) with their options (51). Each edits a
// ParaSpec of the caller and its mask as the character format dialog does a TypeSpec: known
// values shown, mixed ones blank, every field the user changes marked in the mask (-1), and on
// OK the marked fields checked and stored. The sub-dialogs run on a copy that only their OK
// takes back.
//
//   InstallParaDialogs();                                     // at start-up, by the shell
//   if (RunParaSpecsDialog(0, &spec, &mask) == 1) ...         // OK: spec and mask written back
#pragma once

#include "text/TextSpecs.h"

#include <cstdint>

inline constexpr int kParaSpecsDialog = 9;
inline constexpr int kParaSpacingDialog = 27;
inline constexpr int kParaRulesDialog = 50;
inline constexpr int kParaRuleOptionsDialog = 51;
inline constexpr int kParaDoubleByteDialog = 115;

// Items of dialog 9: lengths in the ruler units (indents horizontal, spaces vertical).
inline constexpr int kParaItemSpacing = 3;       // opens 27
inline constexpr int kParaItemLeftIndent = 4;
inline constexpr int kParaItemFirstIndent = 5;
inline constexpr int kParaItemRightIndent = 6;
inline constexpr int kParaItemSpaceBefore = 7;
inline constexpr int kParaItemSpaceAfter = 8;
inline constexpr int kParaItemAlignment = 10;    // entries 1 .. 5: kAlignLeft .. kAlignForceJustify
inline constexpr int kParaItemRules = 11;        // opens 50
inline constexpr int kParaItemDoubleByte = 12;   // opens 115
inline constexpr int kParaItemLanguage = 13;     // the installed languages by name

// Items of dialog 27 (percent): word spacing minimum, desired, maximum; letter spacing the
// same; the spacing percentage.
inline constexpr int kSpacingItemWordMin = 4;
inline constexpr int kSpacingItemWordDesired = 5;
inline constexpr int kSpacingItemWordMax = 6;
inline constexpr int kSpacingItemLetterMin = 7;
inline constexpr int kSpacingItemLetterDesired = 8;
inline constexpr int kSpacingItemLetterMax = 9;
inline constexpr int kSpacingItemPercent = 10;
// Items of dialog 115 (percent): the spacing between double-byte characters.
inline constexpr int kDoubleByteItemMin = 4;
inline constexpr int kDoubleByteItemDesired = 5;
inline constexpr int kDoubleByteItemMax = 6;

// Items of dialog 50: each rule's line (entry 1 none, entry n + 1 line n), colour and tint.
inline constexpr int kRulesItemOptions = 3;      // opens 51
inline constexpr int kRulesItemTopLine = 4;
inline constexpr int kRulesItemTopColor = 5;
inline constexpr int kRulesItemTopTint = 6;
inline constexpr int kRulesItemBottomLine = 8;
inline constexpr int kRulesItemBottomColor = 9;
inline constexpr int kRulesItemBottomTint = 10;
// Items of dialog 51: each rule's distance from the text (vertical length, blank: automatic),
// the grid size (points) and the align-to-grid box.
inline constexpr int kRuleOptionsItemTopDistance = 4;
inline constexpr int kRuleOptionsItemBottomDistance = 5;
inline constexpr int kRuleOptionsItemGrid = 6;
inline constexpr int kRuleOptionsItemAlignGrid = 7;

// Alerts of refused fields: the context, and the reason of a value out of range.
inline constexpr std::int16_t kParaSpecsAlert = 8508;
inline constexpr std::int16_t kReasonParaRange = 5215;

// Ranges.
inline constexpr std::int32_t kWordSpacingMin = 0;        // percent
inline constexpr std::int32_t kWordSpacingMax = 500;
inline constexpr std::int32_t kLetterSpacingMin = -200;
inline constexpr std::int32_t kLetterSpacingMax = 200;
inline constexpr std::int32_t kSpacingPercentMax = 200;
inline constexpr std::int32_t kGridSizeMax = 13000;       // tenths of a point
inline constexpr std::int32_t kParaLengthLimit = 32767;   // twips, either way

// What the paragraph dialogs run on.
struct ParaSpecsRecord {
    lc::ParaSpec value;
    lc::ParaSpec mask;
    std::int16_t editingDefaults;
};

// Installs the procedures of dialogs 9, 27, 50, 51 and 115.
void InstallParaDialogs();

// Dialog 9 and dialog 50 on *spec and *mask: 1 for OK with both written back, 0 for Cancel
// (nothing changed).
std::int16_t RunParaSpecsDialog(std::int16_t editingDefaults, lc::ParaSpec* spec,
                                lc::ParaSpec* mask);
std::int16_t RunParaRulesDialog(lc::ParaSpec* spec, lc::ParaSpec* mask);
