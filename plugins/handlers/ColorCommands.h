// The colour and tint commands of scripts and plug-ins, and the queries of the publication's
// colours and inks.
//
//   definecolor "Leaf", 3, 80, 0, 100, 0   -- a CMYK colour in percent (row 61, forwarded here)
//   color "Leaf", 50.0                     -- applied with a tint of 50 % (what the recorder writes)
//   applytint 99.4                         -- tints arrive in tenths of a percent: 99
//   colordefinition? 5, "Leaf"             -- the components in model 5 (RGB 0-2550)
//
// A colour applies to the first of: the story editor's selection, the style definition an
// Addition has open, the selected objects, the text selection of the layout view.
#pragma once

#include "color/ColorRecords.h"

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"
#include "platform/store/Store.h"

#include <cstdint>

// The colour's index by name in the current publication's colour name index; -1 when none.
[[nodiscard]] std::int32_t ColorIndexByName(const char* name);
// A script tint in tenths of a percent as the percent stored: (value + 5) / 10, 0..100;
// false outside.
[[nodiscard]] bool ScriptTintPercent(std::int16_t tenths, std::int16_t* percent);

// The colour record named `name` in `colors` (not a free slot, not empty), following records
// that stand for another one (flag 0x20, index at 182) for no more steps than the list has
// records. *index and *record the colour reached; kErrBadValue (7209) when no record has the
// name, a step leads past the list or to a free or empty record, or the steps do not end.
[[nodiscard]] lc::ErrCode ResolveColorByName(HSTORELIST colors, const char* name,
                                             std::int32_t* index, ColorRecord* record);

// The row handlers.
lc::ErrCode CmdDefineColor(CMDCONTEXT* c);          // 0 name, 1 kind, 2 model, 3 -, 4-7 values
lc::ErrCode CmdApplyColor(CMDCONTEXT* c);           // 0 name, 1 tint (tenths)
lc::ErrCode CmdApplyTint(CMDCONTEXT* c);            // 0 tint (tenths)
lc::ErrCode QueryColorNames(CMDCONTEXT* c);
lc::ErrCode QueryInkNames(CMDCONTEXT* c);
// An ink of the ink list by name (argument 1, else out of range): its screen angle and ruling,
// whether it has a value of its own, and the value in force (its own, else the default).
lc::ErrCode QueryInkSettings(CMDCONTEXT* c);
// setinkvalue NAME, OWN, VALUE: a process ink's output value (OWN 1: VALUE, 0..10000; OWN 0: the
// program's default) with its ink record's own value; else an ink's own value, else a spot
// colour's (OWN 0 clears it). A name neither has is argument 1 out of range.
lc::ErrCode CmdSetInkValue(CMDCONTEXT* c);
lc::ErrCode QueryColorDefinition(CMDCONTEXT* c);    // 0 model 0-5, 1 name
