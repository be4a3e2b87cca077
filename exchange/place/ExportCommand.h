// File > Export > Text: the story of the selection written to a file through a text export
// filter, chosen by the file's extension (".tag" tagged text, else plain text), after the
// export dialog. Failures are told with alert 8606; a cancelled dialog, a plug-in's veto and
// code 6203 end quietly.
//
//   ExportStoryThroughFilter(&toolState);   // the menu command
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>

inline constexpr std::int16_t kAlertExportFailed = 8606;
inline constexpr lc::ErrCode kErrExportQuiet = 6203;
// No story is selected to export.
inline constexpr lc::ErrCode kErrNoStoryToExport = 5381;

// The range "the selected text only" exports of story `storyId`: the layout text selection's
// [*start, *start + *count) when it lies in that story, is not empty and the tool word is not
// 3 (an insertion point); false otherwise, with the whole story (0, -1).
bool SelectedExportRange(std::int16_t toolWord, std::int32_t storyId, std::int32_t* start,
                         std::int32_t* count);

void ExportStoryThroughFilter(std::int16_t* toolState);
