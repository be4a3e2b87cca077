// Bringing every palette up to date after a change that reaches across the publication (an
// open, a new publication, a tool chosen, the publication window brought to the front).
// RefreshPalettes is the one entry the rest of the program calls; each pane that has something
// to refresh registers its step here once at start-up (the colours, layers and master pages
// panes, the hyperlinks pane, the control palette, the Additions' palettes). The style list
// and the current type and paragraph settings are brought up to date by RefreshCurrentSpecs.
#pragma once

#include "platform/base/ErrCode.h"

// The steps, in the order RefreshPalettes runs them.
enum class PaletteRefreshStep {
    Hyperlinks,       // the hyperlinks pane read again
    Colors,           // the colours pane selects the selection's colour
    ControlPalette,   // the control palette rebuilt (run only while it is shown)
    Layers,           // the layers pane read again
    Masters,          // the master pages pane brought to the current page
    Additions,        // the Additions' palettes enabled or not for the current tool
};
inline constexpr int kPaletteRefreshSteps = 6;

// The step's entry (null: the step does nothing). kErrBadRefreshStep for a step out of range.
inline constexpr lc::ErrCode kErrBadRefreshStep = 3;
lc::ErrCode RegisterPaletteRefresh(PaletteRefreshStep step, void (*entry)());

// Nothing without a current publication store, or when that store failed its state check.
// Otherwise: a general mode refresh (mode 0), the hyperlinks pane, the type and paragraph
// settings and the style list, the colours pane, the control palette when it is shown, the
// layers pane, the master pages pane and the Additions' palettes.
void RefreshPalettes();
