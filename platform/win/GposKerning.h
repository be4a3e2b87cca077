// Pair kerning read from a face's glyph-positioning ('GPOS') table, for faces that have no
// kerning ('kern') table: the pair adjustments (lookup type 2, formats 1 and 2, also behind
// extension lookups) of the 'kern' feature of the Latin script (else the default script,
// else the first one). Only the first glyph's advance change counts; device tables and the
// other value fields are ignored.
//
// The table is outside input: every offset and count is checked against its size, a damaged
// part is skipped (the rest still answers), and reading stops after 1,024 pair subtables
// (real faces have a few dozen at most), so a damaged count cannot make it run for long.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lc::win {

struct GlyphPairKerning {
    std::uint16_t first = 0;   // glyph ids
    std::uint16_t second = 0;
    int amount = 0;            // design units, negative: closer
};

// The nonzero adjustments of the table between the glyphs of `glyphs` (both members of a
// pair from it), summed over the feature's lookups (within a lookup the first subtable
// that applies to a pair decides), ordered by first then second glyph.
[[nodiscard]] std::vector<GlyphPairKerning> ReadGposPairKerning(
    const std::uint8_t* table, std::size_t size, const std::vector<std::uint16_t>& glyphs);

}  // namespace lc::win
