// Removing the colours nothing in the publication uses, as the define-colours dialog, the
// colours palette, the ink dialog and the print code ask for it.
//
//   UnusedColorsResult result;
//   err = RemoveUnusedColors(colors, inks, &names, toolState, all, &result);
//   ... result.colorsRemoved, result.inksRemoved ...
//
// A colour is used when an object on a page or a master page names it (boxes, ellipses and
// polygons their fill and line colours, the other objects the colour at word 4; frame contents
// and objects anchored in text included), when text names it (type runs, enabled paragraph
// rules, range attributes given a colour), when a style names it the same way, or when the
// publication's defaults do (fill, line and type colour, paragraph rules). The fixed entries
// 0-3, free slots, removed colours and colours placed graphics use are never removed.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <cstdint>
#include <vector>

struct NameList;

// The answers of the question asked about each unused colour (dialog 93's question form),
// and the summary form's mode.
inline constexpr std::int16_t kUnusedKeep = 1500;
inline constexpr std::int16_t kUnusedRemove = 1501;
inline constexpr std::int16_t kUnusedRemoveAll = 1502;
inline constexpr std::int16_t kUnusedStop = 1503;
inline constexpr std::int16_t kUnusedSummary = 1510;

// The question, given the colour's name; the summary, given the two counts. Without a
// question installed every unused colour is kept unless "all" is in force.
using UnusedColorQuestion = std::int16_t (*)(const char* name);
using UnusedColorSummary = void (*)(std::uint16_t colors, std::uint16_t inks);
void SetUnusedColorDialogs(UnusedColorQuestion question, UnusedColorSummary summary);

// The tool state in which nothing on the pages is looked at (every object counts as using
// nothing, so only the defaults and the styles keep colours).
inline constexpr std::int16_t kToolStateNoObjectScan = 1;

// used[i] set for every colour index something of the current publication names; `count` is
// the colour list's record count (indexes at or past it are ignored). With `scanObjects`
// false the objects on the pages are passed over. The store's code, or kErrColorListOpen when
// a list of the publication cannot be read.
[[nodiscard]] lc::ErrCode MarkUsedColors(std::uint32_t count, bool scanObjects,
                                         std::vector<bool>* used);

struct UnusedColorsResult {
    std::uint16_t colorsRemoved = 0;
    std::uint16_t inksRemoved = 0;
    bool stopped = false;     // the question was answered "stop"
};

// Every unused colour from index 4 on removed (RemoveColor, ColorList.h): with `all` not 0
// without asking, else as the question answers (1502 removes it and all that follow without
// asking again, 1503 ends the scan). Unless stopped, the inks no colour names are removed
// from `inks` (0: none looked at). With `all` 0 the summary is shown. `colors`, `inks` and
// `names` may be the publication's lists or working copies of them; nothing changes on
// failure of the scan, and the colours removed before a later failure stay removed.
[[nodiscard]] lc::ErrCode RemoveUnusedColors(HSTORELIST colors, HSTORELIST inks,
                                             NameList* names, std::int16_t toolState,
                                             std::int16_t all, UnusedColorsResult* result);
