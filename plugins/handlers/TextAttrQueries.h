// Queries of the current text's attributes (the selection in the layout or the story editor,
// or the style definition a plug-in is building) and of measurements in a unit. An attribute
// that differs across the selection answers -2 (numbers) or an empty string (texts).
//
//   charcaseflags?          -- 1 all capitals, 2 small capitals, 0 neither
//   fontname?               -- the face of the selection
//   parsemeasure? "1i",0    -- 1440
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

#include <cstdint>
#include <string>

// Slot 0 the text's colour name (empty when mixed or deleted), slot 1 its tint in tenths of a
// per cent (-2 mixed); without a text tool, of the selected objects' fill.
lc::ErrCode QueryTextColor(CMDCONTEXT* c);
// The name of colour `index` of the current publication; empty for -1 or a free (deleted) record.
[[nodiscard]] std::string GetColorNameByIndex(std::int32_t index);
// Slot 0 the tint alone, from the same source (the story editor's selection not asked first).
lc::ErrCode QueryTextTint(CMDCONTEXT* c);
// The paragraph alignment 0 left, 1 centre, 2 right, 3 justify, 4 force justify.
lc::ErrCode QueryParaAlignment(CMDCONTEXT* c);
lc::ErrCode QueryCharCaseFlags(CMDCONTEXT* c);
// The font's name, at most 64 characters; empty when mixed. 7212 when the attributes cannot be
// read.
lc::ErrCode QueryFontName(CMDCONTEXT* c);
// Slot 0 the name of the based-on style of the pending definition, else of the paragraphs'
// style; empty when mixed, without one or for an unknown style.
lc::ErrCode QueryParaStyleLink(CMDCONTEXT* c);
// Slot 0 the paragraphs' language name (the no-language name for 0); empty when mixed.
lc::ErrCode QueryParaLanguage(CMDCONTEXT* c);
// Slot 0 always -2; slot 1 1 when bit 1 of the preferences' first nudge unit is clear.
lc::ErrCode QueryPrefsFlag(CMDCONTEXT* c);
// Slot 0 (long) the text's value in internal units in the unit (0-4, 6; -1 and -2 the current
// unit); another unit answers 7209.
lc::ErrCode QueryParseMeasure(CMDCONTEXT* c);
// Slot 0 (string) the value formatted in the unit (as QueryParseMeasure).
lc::ErrCode QueryFormatMeasure(CMDCONTEXT* c);
