// Moving the current publication's state in and out of the blocks that open publications keep
// while another one is current.
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>

// Saves the current state into `leave` (kDocumentStateSize bytes; null: nothing saved), then
// loads the state kept in `enter` (null: the state is only saved, and stays as it was), and
// tells the palettes: mode 32 when no publication is entered or the one entered has no window,
// else mode 16, after the styles, colours and layers palettes have taken the entered
// publication's lists (the text and colour tables' rebind and reload) and the toolbox its tool
// (ShowToolStateInToolbox with the host's tool state). keepPalettes 1 (quiet: a publication made current only for a while) always
// gives 16. `flag` is carried for the palettes. When `leave` is the stored copy of the current
// publication object (CurrentPubDocument), that object is marked as saved into.
void SwitchDocumentState(std::int16_t flag, std::uint8_t* leave, const std::uint8_t* enter,
                         std::int16_t keepPalettes);

// Work on the current publication that survives nested switches: the outermost push remembers
// the current publication, an inner one makes it current again; each pop makes the remembered
// one current again when another became current, and the last pop forgets it. Restore does
// the pop's switch without changing the nesting. Nothing happens without a palette manager
// whose host can name and restore the current publication.
std::int32_t PushCurrentPubWindow();
void PopCurrentPubWindow();
void RestorePushedPubWindow();

// Copies the registered palettes table (or the neutral one when none is registered), sets the
// entries the palettes provide (switchDocumentState, the shown queries, hide and show) and
// registers it; the other entries stay.
[[nodiscard]] lc::ErrCode RegisterPaletteServices();
