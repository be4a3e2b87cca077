// The range-attribute commands on text selected in a text block of the layout view: the same
// dialogs as in a story window, the record written into the selection's story inside a text
// change, one step for Undo.
//
//   std::int16_t state = kToolTextRange;
//   lc::IgnoreCode(LayoutRangeAttrCommand(23297, &state), "shown in the command's alert");
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>

struct RangeAttrRun;
struct RangeAttrSpec;
struct StoryStorage;

// What each range-attribute command writes: the run kind, its dialog and the context of its
// error alert.
struct RangeAttrCommandInfo {
    std::uint16_t command;
    std::int16_t kind;
    std::int16_t dialog;
    std::int16_t errorContext;
};
// The row of commands 23297-23300; null for any other.
[[nodiscard]] const RangeAttrCommandInfo* FindRangeAttrCommand(std::uint16_t command);
// What the command of that kind (1-4) wrote last, in a story window or the layout: the next
// one starts from it (zero before the first).
[[nodiscard]] RangeAttrRun& RangeAttrDefaults(std::int16_t kind);
// The record of a command of `kind` over [start, end) of `storage`, as its dialog opens on it:
// the runs there gathered, or the kind's defaults when they are of another kind. With
// `wantsRange` false a marker of that kind under the caret (start) is the one edited.
[[nodiscard]] lc::ErrCode GatherRangeAttrSpec(StoryStorage* storage, std::uint32_t start,
                                              std::uint32_t end, std::int16_t kind,
                                              bool wantsRange, RangeAttrSpec* spec);
// The command's dialog on `spec`: true when it ended with OK.
[[nodiscard]] bool RunRangeAttrCommandDialog(const RangeAttrCommandInfo& info,
                                             RangeAttrSpec* spec);

// Commands 23297-23303 at the layout's text selection (23301 does nothing; 23302 clears the
// annotations and marks of the selected text; 23303 puts the text of each marker of kinds 2
// and 4 there in its place, each marker one text change, the selection growing over the
// inserted text): 23297 and 23299
// need a range in a story, 23298 and 23300 an insertion point (a marker of the command's kind
// under it is edited instead of a new one put in). The record is gathered from the selection,
// the command's dialog run and, after OK, written; the story is recomposed over the range.
// The change is one Undo step (Undo puts the runs back as they were; Redo writes them again;
// a marker put in goes with the typing undo). kErrRefused for a selection of the wrong shape,
// another tool state or another command; other failures are shown in the command's error
// alert (8117-8119) and change nothing.
lc::ErrCode LayoutRangeAttrCommand(std::uint16_t command, std::int16_t* toolState);

// The menu entry of the text-feature commands: LayoutRangeAttrCommand with its failure shown.
void TextFeatureCommand(std::uint16_t command, std::int16_t* toolState);
