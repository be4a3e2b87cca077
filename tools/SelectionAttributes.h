// The setters that give every selected object that can carry it one line, fill, corner or
// colour attribute, and the small commands of the line and fill menus, the box-corner dialog
// and the colour edit built on them.
//
// Each setter walks the current page only in the odd tool states (objects selected); when
// the tool state is even, or nothing selected carries the attribute, the value goes into the
// publication defaults instead, so that the next object drawn gets it. Every changed object
// is redrawn and its store block marked changed.
#pragma once

#include "platform/base/ErrCode.h"
#include "tools/SelectionSummary.h"

#include <cstdint>

struct DialogContext;
struct LayoutEvent;

// Which part a colour or tint goes to; kColorPartFromPalette or-ed in when the colours
// palette applies it.
inline constexpr std::uint16_t kColorPartLine = 0;
inline constexpr std::uint16_t kColorPartFill = 1;
inline constexpr std::uint16_t kColorPartBoth = 2;
inline constexpr std::uint16_t kColorPartFromPalette = 0x8000;

// The alert of a line too thick for an object (context 8412 one object changed, 8413 more;
// reason 5610).
inline constexpr std::int16_t kAlertLineTooThickOne = 8412;
inline constexpr std::int16_t kAlertLineTooThickMany = 8413;
inline constexpr std::int16_t kReasonLineTooThick = 5610;

// The line style (unless the summary's style is mixed) and weight (unless mixed) of lines and
// shapes; style 255 / weight -1 keep the object's. A shape twice as thick as the stroke is
// not wide or high keeps its weight and the command shows the alert. Null summary: nothing.
// Answers the number of objects changed.
std::int32_t SetSelectionLine(std::int16_t toolState, const SelectionSummary* summary,
                              std::uint8_t style, std::int32_t weight);
// The line flag and the line option byte where the summary marks them common.
void SetSelectionLineOptions(std::int16_t toolState, const SelectionSummary* summary);
// The fill pattern: the low byte of mode minus 1 (a fill-menu command id works as it is).
void SetShapeFillMode(std::int16_t toolState, std::uint16_t mode);
void SetSelectionFillOverprint(std::int16_t toolState, bool on);
void SetSelectionLineOverprint(std::int16_t toolState, bool on);
// The corner style of boxes. Boxes whose corner changed take it back with Undo (10224, and
// again with Redo, 10225); with no box selected the default changes, with no undo.
inline constexpr std::uint16_t kUndoStringCorner = 10224;
inline constexpr std::uint16_t kRedoStringCorner = 10225;
void SetSelectionBoxStyle(std::int16_t toolState, std::uint8_t corner);
// The undo hook of a corner style change (installed by SetSelectionBoxStyle).
void UndoBoxStyle(std::int16_t* toolState);
// The colour `colourId` on part (kColorPart*). kErrRefused, nothing changed, for a colour id
// the publication's colour list does not hold (0, none, is always accepted).
lc::ErrCode SetSelectionColor(std::int16_t toolState, std::uint16_t colourId, std::uint16_t part);
// The tint on part; *changed (may be null) tells whether any stored tint differed.
void SetSelectionTint(std::int16_t toolState, std::uint16_t tint, std::uint16_t part,
                      bool* changed);

// The line menu (commands 8193-8214): the entry chosen (custom through the dialog), or the
// line flag (8213) and option (8214) toggled; plug-in event 59.
void LineMenuCommand(const LayoutEvent* record, std::int16_t* toolState);
// The fill menu (8449 + pattern); plug-in event 60.
void FillMenuCommand(const LayoutEvent* record, std::int16_t* toolState);
// Box corners (dialog 29 on the common corner, 255 mixed); plug-in event 63.
void BoxStyleCommand(std::int16_t* toolState);
// The sides (unless 255), inset (unless 255) and third parameter (unless 255) of the
// selected regular polygons, their points generated again; a polygon whose points cannot be
// made keeps its three values. With no regular polygon selected the values become the
// defaults. Null summary: nothing. Answers the number of polygons changed.
std::int32_t SetSelectionPolygonShape(std::int16_t toolState, const SelectionSummary* summary,
                                      std::uint8_t sides, std::uint8_t inset, std::uint16_t param);
// Polygon settings (dialog 80 on the common sides and inset, 255 mixed); plug-in event 62.
void PolygonShapeCommand(std::int16_t* toolState);

// The four feature words of the selection (colour, line colour, tint, line tint) that a
// text selection's character features show; the common values, else 0 and 100.
void GetSelectionFeatureWords(std::int16_t toolState, std::uint16_t words[4]);

// The colour edit: `editColour` runs the colour dialog on a colour id and answers whether the
// colour was changed (kNoErr) or its error; the edited colour is applied to the selection
// (fill and line). `paletteColour` is the colours palette's selected colour (0 none): it is
// edited, else the selection's common colour.
using EditColorFn = lc::ErrCode (*)(std::uint16_t colourId, bool* changed);
lc::ErrCode EditSelectionColorCommand(std::int16_t toolState, std::uint16_t paletteColour,
                                      EditColorFn editColour);

// The polygon settings dialog (dialog 80) on {sides, inset, param}, 255 for a mixed value;
// replaceable by tests (null puts the dialog back); true for OK.
struct PolygonShapeRecord {
    std::uint8_t sides;
    std::uint8_t inset;
    std::uint16_t param;
};
using PolygonShapeDialogFn = bool (*)(PolygonShapeRecord* record);
void SetPolygonShapeDialog(PolygonShapeDialogFn fn);
// Dialog 80's procedure (installed by InstallElementDialogs).
std::int16_t PolygonShapeDialogProc(DialogContext* context, void* data, std::uintptr_t event);
// Dialog 76's procedure on the custom line's 16-byte record (tools/SelectionSummary.h): the
// style pop-up, the weight in points, the reverse-line and transparent-background check
// boxes; a field left empty or grey is reported unknown.
std::int16_t CustomLineDialogProc(DialogContext* context, void* data, std::uintptr_t event);
// Installs the Element menu dialogs' procedures (once, at start-up); false when one is not
// taken.
bool InstallElementDialogs();

// The box-corner dialog (dialog 29, the six-way choice, dialogs/BoxCornerDialog's
// RunBoxCornerDialog, set by the program's start-up; tests set their own): *corner in (255
// mixed), out; true for OK. Without one (null) the command does nothing.
using BoxStyleDialogFn = bool (*)(std::uint8_t* corner);
void SetBoxStyleDialog(BoxStyleDialogFn fn);
