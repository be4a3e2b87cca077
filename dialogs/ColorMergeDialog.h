// The name-clash question (dialog 79): a colour arrives under a name the publication's colour
// list has with another definition. The user keeps the stored definition or replaces it, for
// this colour or for the rest of the batch; the colour list (color/ColorList.h) remembers the
// two "all" answers.
//
//   InstallColorMergeDialog();                   // at start-up: the colour list asks through it
//   ColorMergeRecord record{};
//   std::strcpy(record.name, "Teal");
//   RunDialog(&record, kColorMergeDialog);       // record.answer: 1 keep .. 4 keep all
#pragma once

#include "color/ColorList.h"

#include <cstdint>

inline constexpr int kColorMergeDialog = 79;
inline constexpr int kColorMergeItemKeep = 1;
inline constexpr int kColorMergeItemReplace = 2;
inline constexpr int kColorMergeItemReplaceAll = 3;
inline constexpr int kColorMergeItemKeepAll = 4;
inline constexpr int kColorMergeItemText = 5;   // its text is a format: the colour's name

struct ColorMergeRecord {
    char name[32];          // the colour's name, NUL-terminated
    std::int16_t answer;    // in: 1; out: the id of the button chosen (1-4)
};

// Installs the dialog's procedure and makes it the colour list's name-clash question.
void InstallColorMergeDialog();

// Runs dialog 79 for the name and answers what the user chose; Keep when the dialog cannot
// run.
[[nodiscard]] ColorClashAnswer AskColorMerge(const char* name);
