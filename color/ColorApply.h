// Colours and tints applied from the colours palette, and what the palette shows of the
// selection: the selected page objects of the current page (by target: fill, line or both),
// the selected text or typing attributes in the layout view, or the selection of the front
// story editor.
//
//   SelectionColours s;
//   GatherSelectionColours(&s);
//   const PaletteTargets t = ChooseTargets(s, toolState, GetColourTarget());
//   err = SetSelectionColor(color, kTargetFill, &changed);
//
// The colour words of the objects: a line's colour is word 4 with its tint at 224; a box, an
// ellipse or a polygon fills with word 4 and tint 224 and strokes with word 40 and tint 44;
// other objects (colourable images) take word 4 and tint 224 as their line colour.
#pragma once

#include "platform/base/ErrCode.h"
#include "tools/ToolState.h"

#include <cstdint>

// The targets of the palette's buttons.
inline constexpr std::int16_t kTargetFill = 0;
inline constexpr std::int16_t kTargetLine = 1;
inline constexpr std::int16_t kTargetBoth = 2;
// The tint value that means none (rows 0 and 2, and the tint field without a value).
inline constexpr std::uint16_t kNoTint = 0xEEEE;
// A colour or tint that is not the same over the selection.
inline constexpr std::int32_t kMixed = -1;

// What the selection of the current page holds, for the palette.
struct SelectionColours {
    std::int32_t objects = 0;       // selected objects (members of a selected group each)
    std::int32_t boxes = 0;         // boxes, ellipses and polygons
    std::int32_t lines = 0;
    std::int32_t colourable = 0;    // colourable images
    std::int32_t images = 0;        // other placed graphics
    std::int32_t colourless = 0;    // text blocks, groups and other objects without colour
    // Common values over the objects that have them (kMixed when they differ or none has
    // one): the line colour and tint (a line's own colour, a shape's stroke), the fill colour
    // and tint (of the boxes), and whether some box fills with another colour (or tint) than
    // it strokes with.
    std::int32_t lineColor = kMixed, lineTint = kMixed;
    std::int32_t fillColor = kMixed, fillTint = kMixed;
    bool fillDiffersFromLine = false;
    bool fillTintDiffersFromLine = false;
};

// The current page's selected objects read. Nothing selected (or no publication): all 0.
void GatherSelectionColours(SelectionColours* out);

// What the palette shows for a selection of page objects: the buttons' target (-1 none) and
// which are enabled, the row colour and tint field (kMixed: no row, field cleared; kNoTint:
// field disabled), and the buttons' swatches (kMixed: none).
struct PaletteTargets {
    std::int16_t target = kTargetBoth;
    bool keepTarget = false;        // the target stays as the buttons have it
    bool fillEnabled = true, lineEnabled = true;
    std::int32_t color = kMixed;
    std::int32_t tint = kMixed;
    std::int32_t fillSwatch = kMixed, lineSwatch = kMixed;
    bool setSwatches = false;
};
// `current` is the buttons' target now; `toolState` the tool's state (8-11: a line tool).
[[nodiscard]] PaletteTargets ChooseTargets(const SelectionColours& s, std::int16_t toolState,
                                           std::int16_t current);

// The selected objects of the current page given colour `color` (or tint `tint`, a
// percentage) on `target`; with nothing selected the publication's defaults for new objects
// take it. *changed (may be null) tells whether any word changed. Each changed object is
// redrawn and the change committed to the undo state first. kErrRefused for a target
// outside 0-2 or a colour past the colour list; the store's code.
[[nodiscard]] lc::ErrCode SetSelectionColor(std::int16_t color, std::int16_t target,
                                            bool* changed);
[[nodiscard]] lc::ErrCode SetSelectionTint(std::int16_t tint, std::int16_t target,
                                           bool* changed);

// The plug-in event sent after a colour or tint was applied from the palette.
inline constexpr std::int32_t kEventColourApplied = 3;
// The error contexts of the alerts shown for a failed application.
inline constexpr std::uint16_t kContextStoryColour = 8212;
inline constexpr std::uint16_t kContextObjectColour = 8409;
inline constexpr std::uint16_t kContextEditColour = 8410;
inline constexpr std::uint16_t kContextTint = 8221;

// Colour `color` applied where the palette's click sends it: the front story editor's
// selection, the selected text or typing attributes (text tool states), or the selected page
// objects by `target`. Then plug-in event 3. *context is the alert context of a failure.
[[nodiscard]] lc::ErrCode ApplyColourTo(std::int16_t color, std::int16_t target,
                                        std::int16_t toolState, std::uint16_t* context);
// Tint `tint` the same way; *changed whether anything changed (event 3 only then).
[[nodiscard]] lc::ErrCode ApplyTintTo(std::int16_t tint, std::int16_t target,
                                      std::int16_t toolState, std::int32_t paletteColor,
                                      bool* changed);
