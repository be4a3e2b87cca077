// The program's side of fonts and text rules at start-up and shutdown: the track table, the
// line-composition rule sets, the composite fonts and the font caches. The start-up services
// (AppServices.h) call them; the rule sets and the composite fonts read the language folder's
// files.
//
//   MarkTrackTableUnloaded();                     // loaded when composition first asks
//   InitProgramCompositeFonts(); LoadProgramRuleSets();
//   FreeProgramFontCaches();                      // at the end
#pragma once

#include "platform/base/ErrCode.h"

// The track table's sources set (the target device, the font list, the language folder) and
// the table marked not loaded.
void MarkTrackTableUnloaded();
// The font caches, the target information contexts and the device cache released.
void FreeProgramFontCaches();
// The composite-font definitions of the language folder read (always kNoErr: a folder
// without them leaves the built-in ones).
[[nodiscard]] lc::ErrCode InitProgramCompositeFonts();
// The rule-set and spacing-table files of the language folder's rule-set folder loaded
// (compose/RuleSets.h, LoadRuleSets): kNoErr, or the store's code when the publication's
// rule-set list cannot take the built-in sets.
[[nodiscard]] lc::ErrCode LoadProgramRuleSets();
