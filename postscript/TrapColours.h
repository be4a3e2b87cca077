// The colour side of trapping: a colour as the trap decisions see it (PSColorSpec), the trap
// inks of a page with their neutral densities, and the neutral density of a colour at a
// percentage, which decides which way two colours trap.
//
//   const double d = ColourDensity(spec, 50, processDensities, inks);   // 50 % of the colour
#pragma once

#include <cstdint>
#include <span>

// One ink of the page's trap ink table: entries 0-3 Cyan, Magenta, Yellow, Black.
struct TrapInk {
    std::int16_t source = 0;        // 1 process ink, 0 spot colour, 2 ink of the ink list
    char name[32] = {};
    std::int32_t custom = 0;        // the density was set by the user
    std::uint16_t customDensity = 0;   // thousandths
    std::uint16_t defaultDensity = 0;  // thousandths
    double density = 0;             // in effect
};

// A colour as the trap decisions see it. Amounts of components hold the colour's tint.
struct PSColorSpec {
    std::uint32_t colorIndex = 0;   // 0: no colour
    float cyan = 0, magenta = 0, yellow = 0, black = 0;   // 0..1
    float tint = 1;                 // 0..1; 1 for a colour that is no tint
    std::uint8_t kind = 0;          // 0 spot, 1 process, 2 multi-ink
    std::uint32_t flags[6] = {};
    std::uint32_t customDensitySet = 0;
    std::uint16_t customDensity = 0;   // thousandths
    char name[32] = {};
    char secondName[32] = {};
    std::uint16_t componentCount = 0;
    std::uint8_t componentInks[8] = {};   // entries of the trap ink table
    float componentAmounts[8] = {};       // 0..1, the tint included
};

inline constexpr std::uint8_t kSpecSpot = 0;
inline constexpr std::uint8_t kSpecProcess = 1;
inline constexpr std::uint8_t kSpecMultiInk = 2;

// The neutral density of `spec` at `percent` of it. `process` holds the process inks'
// densities in thousandths (Cyan, Magenta, Yellow, Black); `inks` the page's trap ink table
// for the components of a multi-ink colour. The colour's coverage counts once: its tint for a
// process or spot colour, and for a multi-ink colour its component amounts, which hold the
// tint already.
[[nodiscard]] double ColourDensity(const PSColorSpec& spec, double percent,
                                   const std::uint16_t process[4],
                                   std::span<const TrapInk> inks);

// (density + 0.0005) x 1000 truncated; 0xFFFF for a density below 0 or above 65.
[[nodiscard]] std::uint16_t DensityToThousandths(double density);
