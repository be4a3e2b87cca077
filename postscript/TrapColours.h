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
    std::int32_t inkId = 0;         // the ink list's record id (ink entries)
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

struct OutputColor;

// The trapping settings of a page as the decisions use them (the publication's ink setup).
struct TrapLimits {
    float blackLimit = 0;      // black fraction at or above which a colour counts as black
    float centreline = 0;      // the density ratio above which a trap straddles the edge
    float stepLimit = 0;       // percent: the relative ink step that makes two colours trap
    float defaultWidth = 0;    // page units
    float blackWidth = 0;
    std::uint16_t process[4] = {};   // neutral densities of C, M, Y, K in thousandths
};

// What the trapping knows of an output colour. `inks`: the page's trap ink table (entries 0-3 the
// process inks, then spot colours and inks by name); `spotsAsProcess` makes every spot
// colour trap as its process equivalent.
void BuildPSColorSpec(PSColorSpec* out, std::uint16_t colorIndex, const OutputColor& color,
                      std::span<const TrapInk> inks, bool spotsAsProcess);

// A process colour whose black reaches the limit and that has some cyan, magenta or yellow.
[[nodiscard]] bool IsRichBlack(const PSColorSpec& s, const TrapLimits& limits);
// Whether each of the two colours has some ink the other lacks or holds by a step of at
// least the step limit.
[[nodiscard]] bool ColoursNeedTrap(const PSColorSpec& r, const PSColorSpec& q, float stepLimit);

inline constexpr std::int16_t kTrapSpread = 0;      // the lower colour spreads over the upper
inline constexpr std::int16_t kTrapChoke = 1;       // the upper colour spreads over the lower
inline constexpr std::int16_t kTrapCentreline = 2;  // both, straddling the edge
inline constexpr std::int16_t kTrapRichBlack = 3;
inline constexpr std::int16_t kTrapNone = 4;
// Which way upper colour `a` (density `da`) and lower colour `b` trap.
[[nodiscard]] std::int16_t ChooseTrapDirection(const PSColorSpec& a, double da,
                                               const PSColorSpec& b, double db,
                                               const TrapLimits& limits);
[[nodiscard]] float TrapWidthFor(const PSColorSpec& a, const PSColorSpec& b,
                                 const TrapLimits& limits);

// The colours of one trap: the first stroke's and, with `twice`, a second stroke's.
struct TrapPaint {
    std::int16_t direction = kTrapNone;
    float width = 0;          // in effect: doubled for a spread or a choke
    bool twice = false;
    PSColorSpec first{}, second{};
};
// The trap colours of upper colour `a` at `percentA` over lower colour `b` at `percentB`;
// false when the pair gets no trap.
[[nodiscard]] bool SetupTrapColours(const PSColorSpec& a, double percentA, const PSColorSpec& b,
                                    double percentB, std::int16_t direction, float width,
                                    const TrapLimits& limits, TrapPaint* out);
