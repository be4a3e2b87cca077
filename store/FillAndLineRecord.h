// The record the fill-and-line dialog (54) edits: the fill and the line of the selected
// objects, or of the publication defaults when nothing that carries them is selected.
//
// Every field is -1 when the selection mixes it; the dialog then shows it blank (grey for a
// check box) and leaves it -1 unless the user gives a value, and the command changes only the
// fields that differ from what it put in. The record never leaves the process.
#pragma once

#include <cstdint>

struct FillAndLineRecord {
    std::int16_t fillPattern = -1;     // 0-10: the fill menu's entries (command 8449 + pattern)
    std::int16_t fillTint = -1;        // percent, 0-100
    std::int16_t fillOverprint = -1;   // 0 or 1
    std::int16_t lineEntry = -1;       // 1-18: the line menu's entries; 0: a custom line, kept
    std::int16_t lineTint = -1;        // percent, 0-100
    std::int16_t lineOverprint = -1;   // 0 or 1
    std::int16_t lineFlag = -1;        // word 2 bit 1 of lines and shapes, 0 or 1 (shown
                                       // inverted as the reverse line)
    std::int16_t lineOption = -1;      // the line option byte: transparent background, 0 or 1
    std::int16_t fillColour = -1;      // colour ids of the publication's colour list
    std::int16_t lineColour = -1;
};

inline constexpr int kFillAndLineDialog = 54;
inline constexpr std::int16_t kFillPatternEntries = 11;   // 0 none .. 10 vertical lines
inline constexpr std::int16_t kLineEntries = 19;          // 0 custom, 1-18 the line menu's
