// The Element menu's Mask and Unmask of the selected objects, and the colour an object's
// selection handles are drawn in (its layer's colour).
#pragma once

#include "platform/base/ErrCode.h"
#include <cstdint>

struct SEGMENT;

// The Element menu's Mask and Unmask commands.
inline constexpr std::uint16_t kCmdMaskSelection = 1554;
inline constexpr std::uint16_t kCmdUnmaskSelection = 1555;

// mask 1: the object `key` masks the other selected objects when it is a box, ellipse or
// polygon; with key 0 (or another kind) the frontmost selected box, ellipse or polygon that is
// not a frame does. mask 0: the selected objects lose their mask, and so do the objects a
// selected box, ellipse or polygon masks. Plug-in event 65 either way. A change clears the
// undo. kErrRefused without a publication, or for mask 1 without a masking object (nothing
// changes); the store's code.
[[nodiscard]] lc::ErrCode MaskSelectionCommand(std::int16_t mask, std::int32_t key);

// The layer colour index the handles of `seg` are drawn in (GetLayerBrushColor): an inline
// graphic of the current page takes the layer of the story it is composed in, any other object
// its own layer (byte 230). -1 when the layer record cannot be read.
[[nodiscard]] std::int16_t GetSegLayerColor(const SEGMENT& seg);
