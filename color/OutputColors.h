// A colour of the publication as output writes it (store/services/ColorServices.h's
// OutputColor): a tint is followed along its chain of bases to the colour it tints, whose
// name and CMYK it takes, with the product of the tints along the chain; the fixed entries
// read as what they are for output (black always process black); a colour mixed of inks
// carries its inks.
//
//   OutputColor c{};
//   if (LoadOutputColor(CurrentPub().colors, index, &c) == lc::kNoErr) ...
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "store/services/ColorServices.h"

#include <cstdint>

// Colour flag bit 7: the colour overprints what lies under it.
inline constexpr std::uint16_t kColorOverprints = 0x0080;

// Colour `index` of the open list `colors` as *out; kErrRefused for an index outside the list,
// kErrColorListDamaged for a tint chain that loops or leaves the list, the store's code.
[[nodiscard]] lc::ErrCode LoadOutputColor(HSTORELIST colors, std::int32_t index,
                                          OutputColor* out);
