// Moving the current publication's state in and out of the blocks that open publications keep
// while another one is current.
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>

// Saves the current state into `leave` (kDocumentStateSize bytes; null: nothing saved), then
// loads the state kept in `enter` (null: the state is only saved, and stays as it was). With
// keepPalettes 0 the palettes are rebuilt for the publication entered; with 1 they stay as they
// are (a publication made current only for a while). `flag` is carried for the palettes.
void SwitchDocumentState(std::int16_t flag, std::uint8_t* leave, const std::uint8_t* enter,
                         std::int16_t keepPalettes);

// Copies the registered palettes table (or the neutral one when none is registered), sets the
// entries the palettes provide (switchDocumentState) and registers it; the other entries stay.
[[nodiscard]] lc::ErrCode RegisterPaletteServices();
