#include "postscript/TrapColours.h"

#include <cmath>

namespace {

// The density one ink adds at `coverage` (0..1) of it, its solid density in thousandths.
double InkTerm(std::uint16_t densityThousandths, double coverage)
{
    const double solid = 1.0 - std::pow(0.1, 0.6 * densityThousandths * 0.001);
    return -1.7 * std::log10(1.0 - solid * coverage);
}

}  // namespace

double ColourDensity(const PSColorSpec& spec, double percent, const std::uint16_t process[4],
                     std::span<const TrapInk> inks)
{
    const double share = percent * 0.01;
    if (spec.customDensitySet != 0)
        return spec.customDensity * share * spec.tint * 0.001;
    if (spec.kind == kSpecProcess || spec.kind == kSpecSpot) {
        const double coverage = share * spec.tint;
        // Black, Yellow, Cyan, Magenta.
        double sum = InkTerm(process[3], spec.black * coverage);
        sum += InkTerm(process[2], spec.yellow * coverage);
        sum += InkTerm(process[0], spec.cyan * coverage);
        sum += InkTerm(process[1], spec.magenta * coverage);
        return std::fabs(sum);
    }
    if (spec.kind != kSpecMultiInk)
        return 0;
    double sum = 0;
    const unsigned count = spec.componentCount < 8 ? spec.componentCount : 8u;
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t entry = spec.componentInks[i];
        if (entry >= inks.size())
            continue;
        const TrapInk& ink = inks[entry];
        const std::uint16_t density = ink.custom != 0 ? ink.customDensity : ink.defaultDensity;
        sum += InkTerm(density, spec.componentAmounts[i] * share);
    }
    return std::fabs(sum);
}

std::uint16_t DensityToThousandths(double density)
{
    if (!(density >= 0) || density > 65)
        return 0xFFFF;
    return static_cast<std::uint16_t>((density + 0.0005) * 1000);
}
