// Tint chains: a tint (flag bit 13) names its base colour at 178 and scales it by the factor
// at 176; a removed colour (bit 5) names the colour that replaces it at 182. Both kinds of
// chain are followed here, each at most as many steps as the list has records: a list whose
// records name each other in a loop, or name a colour past its end, is damaged
// (kErrColorListDamaged), and nothing is changed in it.
//
//   std::int32_t base = 0;
//   std::uint16_t factor = 0;
//   if (ResolveTintChain(colors, index, &base, &factor) == lc::kNoErr) ...
//   err = FlattenTintChains(colors);     // after colours were removed or replaced
#pragma once

#include "color/ColorRecords.h"

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <cstdint>
#include <vector>

// A colour list whose records name each other in a loop, or name a colour past its end.
inline constexpr lc::ErrCode kErrColorListDamaged = kErrStoreDamaged;

// The records of a colour list in memory, in list order: the chains are worked out on a copy
// and only the records that changed are written back.
using ColorTable = std::vector<ColorRecord>;
// Every record of `colors` as stored (no derived values filled in). kErrRefused for a list
// that is not a colour list; the store's code.
[[nodiscard]] lc::ErrCode LoadColorTable(HSTORELIST colors, ColorTable* table);
// Writes back each record of `table` that differs from the same record of `before` (both of
// the list's length), marking the list changed. A write that fails puts the records already
// written back as they were in `before`: the list holds one table or the other, never a mix.
[[nodiscard]] lc::ErrCode StoreColorTable(HSTORELIST colors, const ColorTable& before,
                                          const ColorTable& table);
// The operations below on a table in memory: the same answers, the table changed in place
// only when they succeed.
[[nodiscard]] lc::ErrCode ResolveTintChainIn(const ColorTable& table, std::int32_t index,
                                             std::int32_t* base, std::uint16_t* factor);
[[nodiscard]] lc::ErrCode RecomputeTintsIn(ColorTable* table);
[[nodiscard]] lc::ErrCode FlattenTintChainsIn(ColorTable* table);

// The colour at the end of colour `index`'s chain of bases (the colour itself when it is no
// tint) and the product of the factors along it ((a x b + 0x7FFF) / 0xFFFF; 65535 for no
// tint). kErrRefused for an index outside the list or a null out; kErrColorListDamaged for a
// loop or a base past the end of the list.
[[nodiscard]] lc::ErrCode ResolveTintChain(HSTORELIST colors, std::int32_t index,
                                           std::int32_t* base, std::uint16_t* factor);

// Record `tint` given its kind, model and values from `base` scaled by `factor`: CMYK scaled,
// L*a*b* moved toward white, RGB lightened (the definition and the stored RGB values).
void ApplyTintToRecord(const ColorRecord& base, std::uint16_t factor, ColorRecord* tint);

// Every tint of the list worked out again from the base at the end of its chain. Nothing is
// written when any chain is damaged.
[[nodiscard]] lc::ErrCode RecomputeTints(HSTORELIST colors);

// Every removed colour made to name, at 182, the first colour of its replacement chain that is
// not removed itself; a replacement index of 3 is left alone. Nothing is written when any
// chain loops or runs past the list.
[[nodiscard]] lc::ErrCode FlattenTintChains(HSTORELIST colors);

// A new list in `store` of `source`'s record type holding a copy of all its records; *listId
// its id and *copy (may be null) an open writable handle on it. On failure the new list is
// deleted, *listId is -1 and *copy 0.
[[nodiscard]] lc::ErrCode CopyRecordList(HSTORELIST source, HSTORE store, std::int16_t* listId,
                                         HSTORELIST* copy);
