/*
 * Works out whether two touching colours need a trap, which way it goes and what it is painted
 * with. BuildPSColorSpec turns an output colour into a spec whose component amounts already
 * include the tint, and the other functions compare and mix those specs. ColourDensity supplies
 * the densities that ChooseTrapDirection weighs, and the direction it answers selects the branch
 * that SetupTrapColours takes. Component numbers index the ink list, where entries 0 to 3 are
 * cyan, magenta, yellow and black and the further inks start at 4.
 */
#include "postscript/TrapColours.h"

#include "store/services/ColorServices.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The density one ink adds at `coverage` (0..1) of it, its solid density in thousandths.
double InkTerm(std::uint16_t densityThousandths, double coverage)
{
    // A solid density of 1000 gives 1 - 0.1^0.6, about 0.749. Full coverage then yields 1.7 * 0.6
    // = 1.02, half coverage only about 0.35, so density does not grow in proportion to coverage.
    const double solid = 1.0 - std::pow(0.1, 0.6 * densityThousandths * 0.001);
    return -1.7 * std::log10(1.0 - solid * coverage);
}

}  // namespace

double ColourDensity(const PSColorSpec& spec, double percent, const std::uint16_t process[4],
                     std::span<const TrapInk> inks)
{
    const double share = percent * 0.01;
    // A custom density replaces the ink model altogether and does scale in proportion: 1500 at 50
    // percent and tint 1 gives 0.75.
    if (spec.customDensitySet != 0)
        return spec.customDensity * share * spec.tint * 0.001;
    if (spec.kind == kSpecProcess || spec.kind == kSpecSpot) {
        // The CMYK fields are stored without the tint, so it is applied here; the multi-ink branch
        // below leaves it out because its amounts hold it already.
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
        // An entry outside the ink list adds nothing to the sum, but the remaining components
        // still count.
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
    // Written as a negation so that NaN is caught as well as negative values. The limit of 65
    // keeps the result within 16 bits and apart from the 0xFFFF marker.
    if (!(density >= 0) || density > 65)
        return 0xFFFF;
    // Half a thousandth is added because the cast truncates: 1.2346 becomes 1235, and 1.2344
    // becomes 1234.
    return static_cast<std::uint16_t>((density + 0.0005) * 1000);
}

namespace {

// Numbers the components in the order of the first four ink entries, so that a process colour can
// be matched ink by ink with others. The tint is left to the caller.
void ProcessComponents(PSColorSpec* s)
{
    s->componentCount = 4;
    const float v[4] = {s->cyan, s->magenta, s->yellow, s->black};
    for (int i = 0; i < 4; ++i) {
        s->componentInks[i] = static_cast<std::uint8_t>(i);
        s->componentAmounts[i] = v[i];
    }
}

// Starts after the four process entries, so a spot colour that bears a process ink's name does not
// match one of them.
int InkEntryNamed(std::span<const TrapInk> inks, const char* name)
{
    for (std::size_t i = 4; i < inks.size(); ++i)
        if (std::strncmp(inks[i].name, name, sizeof inks[i].name) == 0)
            return static_cast<int>(i);
    return -1;
}

// Compares position by position: inks 4, 5 and inks 5, 4 count as different. CountSteps relies on
// this, since it pairs amounts by index.
bool SameComponents(const PSColorSpec& a, const PSColorSpec& b)
{
    if (a.componentCount != b.componentCount)
        return false;
    for (unsigned i = 0; i < a.componentCount && i < 8; ++i)
        if (a.componentInks[i] != b.componentInks[i])
            return false;
    return true;
}

int NonZero(const PSColorSpec& s)
{
    int n = 0;
    for (unsigned i = 0; i < s.componentCount && i < 8; ++i)
        n += s.componentAmounts[i] > 0 ? 1 : 0;
    return n;
}

// The per-ink rule of two colours of the same inks: counts where each one is stronger.
void CountSteps(const PSColorSpec& r, const PSColorSpec& q, float f, int* rc, int* qc)
{
    for (unsigned i = 0; i < r.componentCount && i < 8; ++i) {
        const float ri = r.componentAmounts[i], qi = q.componentAmounts[i];
        const float m = std::min(ri, qi);
        // Amounts within 0.05 of each other count for neither side. Beyond that the gap is
        // measured against the weaker amount: 0.5 against 0.3 is 0.2 / 0.3, about 0.67, which
        // counts for r when f is 0.5. An ink present on one side only counts for that side,
        // however small it is.
        if (ri > 0 && qi > 0 && std::fabs(ri - qi) <= 0.05f)
            continue;
        if (ri > 0 && qi == 0)
            ++*rc;
        else if (m > 0 && (ri - qi) / m >= f)
            ++*rc;
        else if (qi > 0 && ri == 0)
            ++*qc;
        else if (m > 0 && (qi - ri) / m >= f)
            ++*qc;
    }
}

void CopyName(char (&to)[32], const char (&from)[32]) { std::memcpy(to, from, sizeof to); }

// A trap colour of `kind` after `s`, its name kept for a spot colour.
PSColorSpec TrapColourOf(const PSColorSpec& s, float tint)
{
    PSColorSpec t{};
    t.colorIndex = s.colorIndex;
    t.kind = s.kind;
    if (s.kind == kSpecSpot)
        CopyName(t.name, s.name);
    t.tint = tint;
    return t;
}

// The CMYK of a trap colour from its components: a process colour's four amounts; otherwise
// those of the colour it came from.
void MixTrapColour(const PSColorSpec& from, PSColorSpec* t)
{
    if (t->kind == kSpecProcess) {
        t->cyan = t->componentAmounts[0];
        t->magenta = t->componentAmounts[1];
        t->yellow = t->componentAmounts[2];
        t->black = t->componentAmounts[3];
    } else {
        t->cyan = from.cyan;
        t->magenta = from.magenta;
        t->yellow = from.yellow;
        t->black = from.black;
    }
}

// The amounts are tiny but not zero, so the AllZero test at the end of SetupTrapColours does not
// drop this paint.
PSColorSpec NearWhite()
{
    PSColorSpec t{};
    t.kind = kSpecProcess;
    t.cyan = t.magenta = t.yellow = 0.002f;
    t.tint = 1;
    return t;
}

void FillComponents(PSColorSpec* t)
{
    if (t->kind == kSpecProcess) {
        ProcessComponents(t);
    } else {
        t->componentCount = 1;
        t->componentAmounts[0] = t->tint;
    }
}

bool AllZero(const PSColorSpec& t)
{
    return t.cyan == 0 && t.magenta == 0 && t.yellow == 0 && t.black == 0;
}

}  // namespace

void BuildPSColorSpec(PSColorSpec* out, std::uint16_t colorIndex, const OutputColor& color,
                      std::span<const TrapInk> inks, bool spotsAsProcess)
{
    if (!out)
        return;
    *out = PSColorSpec{};
    out->colorIndex = colorIndex;
    out->cyan = color.cmyk[0] / 65535.0f;
    out->magenta = color.cmyk[1] / 65535.0f;
    out->yellow = color.cmyk[2] / 65535.0f;
    out->black = color.cmyk[3] / 65535.0f;
    out->tint = color.tint == 0xFFFF ? 1.0f : color.tint / 65535.0f;
    // The ink list takes precedence: a colour with inks is multi-ink even if its process flag is
    // set.
    out->kind = color.inkCount != 0 ? kSpecMultiInk : color.process != 0 ? kSpecProcess : kSpecSpot;
    out->flags[1] = colorIndex == 1 ? 1 : 0;
    out->flags[4] = color.tint == 0xFFFF ? 0 : 1;
    std::memcpy(out->name, color.name, sizeof out->name);
    out->name[31] = '\0';
    // Colour index 1 is made a spot whatever its data says. This must stay ahead of the next test,
    // which can still turn it into a process colour.
    if (out->flags[1] != 0)
        out->kind = kSpecSpot;
    if (out->kind == kSpecSpot && spotsAsProcess)
        out->kind = kSpecProcess;
    switch (out->kind) {
    case kSpecProcess:
        ProcessComponents(out);
        if (out->tint != 1.0f)
            for (int i = 0; i < 4; ++i)
                out->componentAmounts[i] *= out->tint;
        break;
    case kSpecSpot: {
        out->componentCount = 1;
        const int entry = InkEntryNamed(inks, out->name);
        // A name that is not in the list leaves the entry and amount as initialised, though the
        // component count stays 1.
        if (entry >= 0) {
            out->componentInks[0] = static_cast<std::uint8_t>(entry);
            out->componentAmounts[0] = out->tint;
        }
        break;
    }
    default: {
        const unsigned count = std::min<unsigned>(color.inkCount, 8);
        out->componentCount = static_cast<std::uint16_t>(count);
        for (unsigned i = 0; i < count; ++i) {
            const std::int32_t id = color.inks[i].id;
            int entry = -1;
            // These four ids map straight to the process entries, 0xFF22 to entry 2 for instance.
            // Other ids are looked up from entry 4 on, among inks of source 2, and the first match
            // wins.
            if (id >= 0xFF20 && id <= 0xFF23)
                entry = static_cast<int>(id - 0xFF20);
            for (std::size_t e = 4; e < inks.size() && entry < 0; ++e)
                if (inks[e].source == 2 && inks[e].inkId == id)
                    entry = static_cast<int>(e);
            if (entry >= 0) {
                out->componentInks[i] = static_cast<std::uint8_t>(entry);
                out->componentAmounts[i] = color.inks[i].amount / 65535.0f * out->tint;
            }
        }
        break;
    }
    }
}

// Needs black at or above the limit and some other process ink with it; black alone does not
// qualify. The amounts tested include the tint.
bool IsRichBlack(const PSColorSpec& s, const TrapLimits& limits)
{
    if (s.kind != kSpecProcess || s.componentCount < 4)
        return false;
    return s.componentAmounts[3] >= limits.blackLimit &&
           (s.componentAmounts[0] > 0 || s.componentAmounts[1] > 0 || s.componentAmounts[2] > 0);
}

bool ColoursNeedTrap(const PSColorSpec& r, const PSColorSpec& q, float stepLimit)
{
    const float f = stepLimit * 0.01f;
    int rc = 0, qc = 0;
    const bool rMulti = r.kind == kSpecMultiInk, qMulti = q.kind == kSpecMultiInk;
    if (r.kind == kSpecProcess && q.kind == kSpecProcess) {
        CountSteps(r, q, f, &rc, &qc);
    } else if (r.kind == kSpecSpot && q.kind == kSpecSpot) {
        // Two spots differ by name alone: r always counts, so the result hangs on qc.
        rc = 1;
        qc = std::strncmp(r.name, q.name, sizeof r.name) != 0 ? 1 : 0;
    } else if (rMulti && qMulti && SameComponents(r, q)) {
        CountSteps(r, q, f, &rc, &qc);
    } else {
        // Colours of unlike make-up cannot be compared ink by ink, so each side simply counts the
        // inks it uses.
        rc = r.kind == kSpecSpot ? 1 : NonZero(r);
        qc = q.kind == kSpecSpot ? 1 : NonZero(q);
    }
    // A trap is needed only if each colour is stronger somewhere. If one colour holds at least as
    // much of each ink, a misregistered edge still shows ink and no gap.
    return rc >= 1 && qc >= 1;
}

std::int16_t ChooseTrapDirection(const PSColorSpec& a, double da, const PSColorSpec& b,
                                 double db, const TrapLimits& limits)
{
    // Two process colours with equal amounts are exempt, so a rich black beside itself goes on to
    // the step test, which finds no difference.
    const bool sameProcess = a.kind == kSpecProcess && b.kind == kSpecProcess &&
                             std::memcmp(a.componentAmounts, b.componentAmounts,
                                         4 * sizeof(float)) == 0;
    if (!sameProcess && (IsRichBlack(a, limits) || IsRichBlack(b, limits)))
        return kTrapRichBlack;
    if (!ColoursNeedTrap(a, b, limits.stepLimit))
        return kTrapNone;
    const double g = std::max(da, db);
    // Densities that lie close together share the trap. With centreline 0.7, densities 0.8 and 1.0
    // pass as 0.8 > 0.7, while 0.6 and 1.0 do not; a colour with heavy black is kept out either
    // way.
    if (std::min(da, db) > g * limits.centreline && a.black < limits.blackLimit &&
        b.black < limits.blackLimit)
        return kTrapCentreline;
    // The lighter colour moves into the darker one. Equal densities give a spread.
    return db > da ? kTrapChoke : kTrapSpread;
}

float TrapWidthFor(const PSColorSpec& a, const PSColorSpec& b, const TrapLimits& limits)
{
    return a.black >= limits.blackLimit || b.black >= limits.blackLimit ? limits.blackWidth
                                                                         : limits.defaultWidth;
}

bool SetupTrapColours(const PSColorSpec& aIn, double percentA, const PSColorSpec& bIn,
                      double percentB, std::int16_t direction, float width,
                      const TrapLimits& limits, TrapPaint* out)
{
    PSColorSpec a = aIn, b = bIn;
    float fa = static_cast<float>(percentA * 0.01 * a.tint);
    float fb = static_cast<float>(percentB * 0.01 * b.tint);
    // These refusals come before *out is reset, so the caller's paint is left untouched; the later
    // ones leave it partly filled. Flag 1 is what BuildPSColorSpec sets for colour index 1.
    if ((a.flags[1] != 0 && a.flags[0] == 0) || a.colorIndex == 0 || b.colorIndex == 0)
        return false;
    *out = TrapPaint{};
    out->direction = direction;
    // A width of 0.25 is passed on as 0.5 except for a centreline trap, which keeps 0.25.
    out->width = direction == kTrapCentreline ? width : 2 * width;
    PSColorSpec& t1 = out->first;
    PSColorSpec& t2 = out->second;
    switch (direction) {
    case kTrapChoke:
        // After the swap b is the spreading colour in both cases, so one branch serves both. The
        // percentages are not swapped, which is why the tint further down picks one by direction.
        std::swap(a, b);
        std::swap(fa, fb);
        [[fallthrough]];
    case kTrapSpread: {
        // The lower colour spreads, less what the upper colour holds as much of already.
        t1 = TrapColourOf(b, fb);
        t1.componentCount = b.componentCount;
        for (unsigned i = 0; i < b.componentCount && i < 8; ++i) {
            t1.componentInks[i] = b.componentInks[i];
            t1.componentAmounts[i] = b.componentAmounts[i];
            // Takes out ink that the upper colour already covers: 0.8 of an ink against 0.9 of it
            // in a becomes 0, against 0.5 it stays 0.8.
            for (unsigned j = 0; j < a.componentCount && j < 8; ++j)
                if (a.componentInks[j] == b.componentInks[i] &&
                    a.componentAmounts[j] >= b.componentAmounts[i])
                    t1.componentAmounts[i] = 0;
        }
        // Must follow the removal above, so that the CMYK of a process trap shows only what is
        // left. If nothing is left, the final test answers false and no trap is painted.
        MixTrapColour(b, &t1);
        // A process trap's amounts hold the colour's tint already: only the share is left.
        if (t1.kind == kSpecProcess)
            t1.tint = static_cast<float>((direction == kTrapChoke ? percentA : percentB) * 0.01);
        break;
    }
    case kTrapCentreline:
        t1 = TrapColourOf(b, fb);
        t2 = TrapColourOf(a, fa);
        // With the same inks one paint is enough, holding the greater amount of each: 0.2 and 0.7
        // against 0.6 and 0.1 give 0.6 and 0.7. Otherwise both colours are kept whole and painted
        // one after the other.
        if (SameComponents(a, b)) {
            t1.componentCount = b.componentCount;
            for (unsigned i = 0; i < b.componentCount && i < 8; ++i) {
                t1.componentInks[i] = b.componentInks[i];
                t1.componentAmounts[i] = std::max(a.componentAmounts[i], b.componentAmounts[i]);
            }
            MixTrapColour(b, &t1);
            if (t1.kind == kSpecProcess)
                t1.tint = static_cast<float>(std::max(percentA, percentB) * 0.01);
        } else {
            t1 = b;
            t1.tint = fb;
            t2 = a;
            t2.tint = fa;
            out->twice = true;
        }
        break;
    case kTrapRichBlack:
        if (a.kind == kSpecMultiInk || b.kind == kSpecMultiInk)
            break;
        if (a.kind == kSpecSpot) {
            t1 = NearWhite();
            out->twice = true;
            t2 = TrapColourOf(a, fa);
            t2.kind = kSpecSpot;
            t2.cyan = a.cyan, t2.magenta = a.magenta, t2.yellow = a.yellow, t2.black = a.black;
        } else if (b.kind == kSpecProcess) {
            t1 = PSColorSpec{};
            t1.colorIndex = a.colorIndex;
            t1.kind = kSpecProcess;
            t1.tint = 1;
            // The source is the colour beside the rich black; when both are rich black it is a.
            // Its black is left out of the trap.
            const bool fromA = IsRichBlack(b, limits);
            const PSColorSpec& src = fromA ? a : b;
            const double pct = fromA ? percentA : percentB;
            const float f = pct == 100 ? 1.0f : (fromA ? fa : fb);
            // The floor keeps each amount above zero: cyan 0.4 at a share of 0.5 gives 0.2, while
            // an absent ink gives 0.002.
            t1.cyan = std::max(src.cyan * f, 0.002f);
            t1.magenta = std::max(src.magenta * f, 0.002f);
            t1.yellow = std::max(src.yellow * f, 0.002f);
        } else {
            t1 = TrapColourOf(b, fb);
            t1.kind = kSpecSpot;
            t1.cyan = b.cyan, t1.magenta = b.magenta, t1.yellow = b.yellow, t1.black = b.black;
            out->twice = true;
            t2 = NearWhite();
        }
        FillComponents(&t1);
        if (out->twice)
            FillComponents(&t2);
        break;
    default:
        return false;
    }
    // Only process paints are tested; a spot may have zero CMYK and still print with its own ink.
    if (t1.kind == kSpecProcess && AllZero(t1))
        return false;
    if (out->twice && t2.kind == kSpecProcess && AllZero(t2))
        return false;
    return true;
}
