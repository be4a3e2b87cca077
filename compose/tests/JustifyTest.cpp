// Line justification over line images built by hand: exact widths over many random lines, the
// word and letter shares, the Korean rule, shrinking past the minimum, and failures that leave
// the line as it was.
//
// Letter gaps are every slot with an advance but the line's last (spaces included: a space
// takes the letter units as well as the word units); a double-byte run's gaps are its
// characters, and their units sit in the run's per-space increment.
#include "compose/Justify.h"

#include "compose/LineImage.h"

#include "platform/base/CodePage.h"
#include "platform/memory/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

// One run of a hand-made image. Single-byte runs take one slot per byte with `advance` (a
// space takes `spaceWidth`); a double-byte run takes its text as pairs, each one character of
// two slots with slot values 0 and the full width `spaceWidth`.
struct RunDesc {
    std::string text;
    std::int32_t advance = 50;
    std::int32_t spaceWidth = 50;
    std::uint16_t flags = 0;
    std::int32_t track = 0;   // tracking per character, already inside `advance`
};

// Word spacing 80/150/100 (min, max, desired), letter spacing -5/10/0, double-byte -10/20/0.
LineParaDrawInfo Para(std::int16_t wMin = 80, std::int16_t wMax = 150, std::int16_t wDes = 100,
                      std::int16_t lMin = -5, std::int16_t lMax = 10, std::int16_t lDes = 0,
                      std::int16_t cMin = -10, std::int16_t cMax = 20, std::int16_t cDes = 0)
{
    LineParaDrawInfo p{};
    p.spacing[kWordSpacingMin] = wMin;
    p.spacing[kWordSpacingMax] = wMax;
    p.spacing[kWordSpacingDesired] = wDes;
    p.spacing[kLetterSpacingMin] = lMin;
    p.spacing[kLetterSpacingMax] = lMax;
    p.spacing[kLetterSpacingDesired] = lDes;
    p.cjk[kCjkSpacingMin] = cMin;
    p.cjk[kCjkSpacingMax] = cMax;
    p.cjk[kCjkSpacingDesired] = cDes;
    return p;
}

// A locked image made of the runs; freed (and its handle count checked) by the fixture.
class JustifyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_codePage = lc::GetSystemCodePage();
        lc::SetSystemCodePage(1252);   // a single-byte current script unless a test says
        m_handles = VMGetHandleCount();
    }
    void TearDown() override
    {
        for (HGLOBAL h : m_images) {
            UnlockLineImage(h);
            FreeLineImage(h);
        }
        EXPECT_EQ(VMGetHandleCount(), m_handles) << "a block leaked";
        lc::SetSystemCodePage(m_codePage);
    }

    LineImageHeader* Build(const std::vector<RunDesc>& runs, const LineParaDrawInfo& para)
    {
        std::int32_t slots = 0;
        for (const RunDesc& r : runs)
            slots += static_cast<std::int32_t>(r.text.size());
        const auto runCount = static_cast<std::int32_t>(runs.size());
        const HGLOBAL h = AllocLineImage(0, LineImageSlotCapacity(slots, 0),
                                         std::max(kLineImageRuns, runCount), 1);
        EXPECT_NE(h, 0u);
        LineImageHeader* image = LockLineImage(h);
        EXPECT_NE(image, nullptr);
        m_images.push_back(h);
        m_handle = h;
        image->para = para;
        std::int32_t slot = 0, ch = 0;
        for (std::size_t r = 0; r < runs.size(); ++r) {
            const RunDesc& d = runs[r];
            LineImageRun& run = image->runs[r];
            run.spec.runLength = static_cast<std::uint16_t>(d.text.size());
            run.flags = d.flags;
            run.spaceWidth = d.spaceWidth;
            run.trackAdvance = d.track;
            const bool db = (d.flags & kRunDoubleByte) != 0;
            for (std::size_t i = 0; i < d.text.size();) {
                if (db && d.text[i] != ' ') {
                    image->slotCounts[ch++] = 2;
                    image->bytes[slot] = static_cast<std::uint8_t>(d.text[i]);
                    image->bytes[slot + 1] = static_cast<std::uint8_t>(d.text[i + 1]);
                    image->advances[slot] = 0;
                    image->advances[slot + 1] = 0;
                    run.width += d.spaceWidth;
                    slot += 2;
                    i += 2;
                } else {
                    image->slotCounts[ch++] = 1;
                    image->bytes[slot] = static_cast<std::uint8_t>(d.text[i]);
                    const std::int32_t adv = d.text[i] == ' ' ? d.spaceWidth : d.advance;
                    image->advances[slot] = adv;
                    run.width += adv;
                    if (d.text[i] == ' ')
                        ++run.spaceCount;
                    else
                        run.trackWidth += d.track;
                    ++slot;
                    ++i;
                }
            }
        }
        image->slotCounts[ch] = kSlotCountEnd;
        image->slotCount = slot;
        image->runCount = static_cast<std::int32_t>(runs.size());
        return image;
    }

    static std::int64_t TotalWidth(const LineImageHeader* image)
    {
        std::int64_t w = 0;
        for (std::int32_t r = 0; r < image->runCount; ++r)
            w += image->runs[r].width;
        return w;
    }

    // The line as the drawing code will place it: every character's advance plus what the
    // run's steppers give it, in order. Also checks each run's width against that walk.
    static std::int64_t DrawnWidth(const LineImageHeader* image)
    {
        std::int64_t x = 0;
        std::int32_t slot = 0, ch = 0;
        for (std::int32_t r = 0; r < image->runCount; ++r) {
            const LineImageRun& run = image->runs[r];
            RunExtraStepper step{};
            StartRunExtras(run, &step);
            std::int64_t runX = 0;
            for (std::int32_t used = 0; used < run.spec.runLength; ++ch) {
                const std::uint8_t count = image->slotCounts[ch];
                std::int64_t adv = image->advances[slot];
                if (count == 2)
                    adv += image->advances[slot + 1] + run.spaceWidth;
                runX += adv + NextCharExtra(&step, &image->bytes[slot], &image->advances[slot],
                                            count);
                slot += count;
                used += count;
            }
            EXPECT_EQ(runX, run.width) << "run " << r << " width matches its drawing";
            x += runX;
        }
        return x;
    }

    // The word units each word space of run r receives (spaces), or the letter units each of
    // its letter gaps receives, in order. A double-byte run has no word spaces; its letter
    // units are in its per-space increment.
    static std::vector<std::int32_t> Extras(const LineImageHeader* image, std::int32_t r,
                                            bool spaces)
    {
        const LineImageRun& run = image->runs[r];
        const bool db = (run.flags & kRunDoubleByte) != 0;
        if (db && spaces)
            return {};
        lc::SpreadStep step = spaces || db ? run.spaceStep : run.charStep;
        const std::int32_t whole = (spaces || db ? run.spaceExtra : run.charExtra) / 0x10000;
        std::vector<std::int32_t> out;
        for (std::int32_t i = 0; i < step.divisor; ++i)
            out.push_back(whole + lc::TakeSpreadStep(&step));
        return out;
    }

    // The characters that can take a unit: slots with an advance in single-byte runs, the
    // characters of double-byte runs, never the line's last one nor a fixed space.
    static std::int32_t Takers(const LineImageHeader* image)
    {
        std::int32_t takers = 0, slot = 0, ch = 0;
        for (std::int32_t r = 0; r < image->runCount; ++r) {
            const LineImageRun& run = image->runs[r];
            for (std::int32_t used = 0; used < run.spec.runLength; ++ch) {
                const std::uint8_t count = image->slotCounts[ch];
                const bool last = slot + count == image->slotCount;
                if (!last && (run.flags & kRunFixedSpace) == 0 &&
                    ((run.flags & kRunDoubleByte) != 0 || image->advances[slot] != 0))
                    ++takers;
                slot += count;
                used += count;
            }
        }
        return takers;
    }

    static std::int32_t Sum(const std::vector<std::int32_t>& v)
    {
        return std::accumulate(v.begin(), v.end(), 0);
    }

    HGLOBAL m_handle = 0;
    std::vector<HGLOBAL> m_images;
    std::uint32_t m_codePage = 0;
    std::size_t m_handles = 0;
};

TEST_F(JustifyTest, RandomLinesComeOutExactlyAsWideAsAsked)
{
    std::mt19937 rng(20240611);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int justified = 0;
    for (int line = 0; line < 3000; ++line) {
        SCOPED_TRACE(line);
        lc::SetSystemCodePage(line % 3 == 0 ? 949 : 1252);
        std::vector<RunDesc> runs;
        const int runCount = pick(1, 7);
        for (int r = 0; r < runCount; ++r) {
            RunDesc d;
            d.advance = pick(3, 40);
            d.spaceWidth = pick(2, 30);
            const int kind = pick(0, 9);
            d.flags = kind == 0 ? kRunDoubleByte : kind == 1 ? kRunFixedSpace : 0;
            if (d.flags == kRunDoubleByte)
                d.spaceWidth = pick(20, 60);
            const int chars = pick(1, 30);
            for (int c = 0; c < chars; ++c) {
                const bool space = pick(0, 4) == 0;
                if (space)
                    d.text += ' ';
                else if (d.flags == kRunDoubleByte)
                    d.text += "\xB0\xA1";
                else
                    d.text += static_cast<char>('a' + pick(0, 25));
            }
            runs.push_back(d);
        }
        const auto wMin = static_cast<std::int16_t>(pick(0, 100));
        const auto wDes = static_cast<std::int16_t>(pick(wMin, 200));
        const auto wMax = static_cast<std::int16_t>(pick(wDes, 500));
        const auto lMin = static_cast<std::int16_t>(pick(-50, 0));
        const auto lDes = static_cast<std::int16_t>(pick(lMin, 20));
        const auto lMax = static_cast<std::int16_t>(pick(lDes, 100));
        const auto cMin = static_cast<std::int16_t>(pick(-50, 0));
        const auto cDes = static_cast<std::int16_t>(pick(cMin, 20));
        const auto cMax = static_cast<std::int16_t>(pick(cDes, 100));
        LineImageHeader* image =
            Build(runs, Para(wMin, wMax, wDes, lMin, lMax, lDes, cMin, cMax, cDes));
        // Now and then a letter without advance (a zero-width glyph): it takes no unit.
        if (pick(0, 3) == 0) {
            const std::int32_t slot = pick(0, image->slotCount - 1);
            std::int32_t r = 0;
            for (std::int32_t first = 0; first + image->runs[r].spec.runLength <= slot;)
                first += image->runs[r++].spec.runLength;
            if ((image->runs[r].flags & kRunDoubleByte) == 0 && image->bytes[slot] != ' ') {
                image->runs[r].width -= image->advances[slot];
                image->advances[slot] = 0;
            }
        }
        const std::int64_t before = TotalWidth(image);
        const std::int32_t extra = pick(-static_cast<int>(before / 3), static_cast<int>(before));
        ASSERT_EQ(JustifyLineImage(image, extra), lc::kNoErr);
        const std::int64_t after = TotalWidth(image);
        if (after != before)
            ++justified;
        // A line with neither spaces nor gaps (all fixed spaces, one character) stays as it
        // is; every other line is exactly `extra` wider.
        if (after == before && extra != 0) {
            ASSERT_EQ(Takers(image), 0) << "only a line with nothing to spread";
        } else {
            ASSERT_EQ(after, before + extra);
        }
        ASSERT_EQ(DrawnWidth(image), after);
        // The units of each run's spaces (and of its gaps) differ by at most one.
        for (std::int32_t r = 0; r < image->runCount; ++r) {
            for (bool spaces : {true, false}) {
                const std::vector<std::int32_t> e = Extras(image, r, spaces);
                if (!e.empty()) {
                    const auto [lo, hi] = std::minmax_element(e.begin(), e.end());
                    ASSERT_LE(*hi - *lo, 1) << "run " << r;
                }
            }
        }
        UnlockLineImage(m_handle);
        FreeLineImage(m_handle);
        m_images.pop_back();
    }
    EXPECT_GT(justified, 2500) << "most random lines have something to spread";
}

TEST_F(JustifyTest, ThreeSpacesReceivingTenUnitsGetExactlyTen)
{
    // Letter spacing fixed at 0: the word spaces take it all.
    for (const std::int32_t extra : {10, -10}) {
        SCOPED_TRACE(extra);
        LineImageHeader* image = Build({{"a b c d"}}, Para(0, 500, 100, 0, 0, 0));
        ASSERT_EQ(JustifyLineImage(image, extra), lc::kNoErr);
        const LineImageRun& run = image->runs[0];
        EXPECT_EQ(run.spaceStep.divisor, 3);
        EXPECT_EQ(run.spaceExtra, extra * 0x10000 / 3) << "10/3 in 16.16, truncated";
        const std::vector<std::int32_t> units = Extras(image, 0, true);
        ASSERT_EQ(units.size(), 3u);
        EXPECT_EQ(Sum(units), extra);
        EXPECT_EQ(Sum(Extras(image, 0, false)), 0) << "the letter gaps keep their width";
        EXPECT_EQ(TotalWidth(image), 7 * 50 + extra);
    }
}

TEST_F(JustifyTest, LineWithoutWordSpacesSpreadsOverTheLetterGapsOnly)
{
    LineImageHeader* image = Build({{"abcdef"}}, Para());
    ASSERT_EQ(JustifyLineImage(image, 23), lc::kNoErr);
    const LineImageRun& run = image->runs[0];
    EXPECT_EQ(run.spaceStep.divisor, 0);
    EXPECT_EQ(run.spaceExtra, 0);
    EXPECT_EQ(run.charStep.divisor, 5) << "no gap after the line's last character";
    EXPECT_EQ(Sum(Extras(image, 0, false)), 23);
    EXPECT_EQ(TotalWidth(image), 6 * 50 + 23);
}

TEST_F(JustifyTest, ExtraWidthOfExactlyTheDesiredSpacingKeepsTheDesiredSpacing)
{
    // Word spacing desired 120 %: 4 spaces of 50 want 40 more. Letter spacing desired 5 %:
    // 14 gaps (all but the last of 15 characters) of 50 want 35 more.
    LineImageHeader* image =
        Build({{"abc de fgh ij k"}}, Para(80, 150, 120, -5, 10, 5));
    ASSERT_EQ(JustifyLineImage(image, 75), lc::kNoErr);
    EXPECT_EQ(Sum(Extras(image, 0, true)), 40);
    EXPECT_EQ(Sum(Extras(image, 0, false)), 35);
    EXPECT_EQ(image->runs[0].spaceStep.divisor, 4);
    EXPECT_EQ(image->runs[0].charStep.divisor, 14);
    EXPECT_EQ(image->runs[0].spaceExtra, 10 * 0x10000);
    EXPECT_EQ(image->runs[0].charExtra, 0x28000) << "2.5 in 16.16";
}

TEST_F(JustifyTest, StretchAndShrinkFollowTheRangesOfTheirDirection)
{
    // 4 spaces of 50 (W 200): word desired +0, max +100, min -40. 15 gaps of 50 (L 750):
    // letter desired +0, max +75, min -38 (-37.5 rounded away from zero).
    struct Case {
        std::int32_t extra, word, letter;
        const char* what;
    };
    constexpr Case kCases[] = {
        {175, 100, 75, "stretch to both maxima"},
        {35, 20, 15, "stretch in proportion 100 : 75"},
        {-78, -40, -38, "shrink to both minima"},
        {-20, -10, -10, "shrink in proportion 40 : 38, rounded"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        LineImageHeader* image = Build({{"abc de fg hi jkl"}}, Para(80, 150, 100, -5, 10, 0));
        ASSERT_EQ(JustifyLineImage(image, c.extra), lc::kNoErr);
        EXPECT_EQ(Sum(Extras(image, 0, true)), c.word);
        EXPECT_EQ(Sum(Extras(image, 0, false)), c.letter);
        EXPECT_EQ(TotalWidth(image), 16 * 50 + c.extra);
    }
}

TEST_F(JustifyTest, KoreanScriptDoesNotSplitTheLetterShareAgain)
{
    // No word spaces: the letter share is all of it. A double-byte run of 3 characters (3
    // gaps, weighing 6) and a single-byte run of 5 (4 gaps; its last is the line's last).
    const std::vector<RunDesc> runs = {
        {"\xB0\xA1\xB0\xA1\xB0\xA1", 0, 100, kRunDoubleByte},
        {"abcde", 50, 50, 0},
    };
    // Single-byte range: 4 x 50 x 10 % = 20; double-byte range: 3 x 100 x 50 % = 150.
    const LineParaDrawInfo para = Para(80, 150, 100, -5, 10, 0, -10, 50, 0);
    struct Case {
        std::uint32_t codePage;
        std::int32_t cjk, single;
        const char* what;
    };
    constexpr Case kCases[] = {
        {949, 36, 24, "Korean: by weight 6 : 4"},
        {1252, 53, 7, "other scripts: by range 150 : 20"},
        {932, 53, 7, "Japanese splits too"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        lc::SetSystemCodePage(c.codePage);
        LineImageHeader* image = Build(runs, para);
        ASSERT_EQ(JustifyLineImage(image, 60), lc::kNoErr);
        EXPECT_EQ(Sum(Extras(image, 0, false)), c.cjk);
        EXPECT_EQ(Sum(Extras(image, 1, false)), c.single);
        EXPECT_EQ(TotalWidth(image), 300 + 250 + 60);
        EXPECT_EQ(DrawnWidth(image), 300 + 250 + 60);
    }
}

TEST_F(JustifyTest, KoreanScriptOnlyClampsTheShares)
{
    lc::SetSystemCodePage(949);
    // 2 spaces of 50 (W 100): word min -20, max +50. 8 gaps of 50 (L 400): letter desired +0,
    // max +40. The word share is kept to its limits and the letters take the rest; what is
    // beyond their maximum as well goes back to the word spaces.
    struct Case {
        std::int32_t extra, word, letter;
        const char* what;
    };
    constexpr Case kCases[] = {
        {30, 30, 0, "within the word limits: the words take it all"},
        {60, 50, 10, "words at their maximum, letters the rest"},
        {200, 160, 40, "letters at their maximum too"},
        {-30, -20, -10, "shrinking: words at their minimum"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        LineImageHeader* image = Build({{"abc de fg"}}, Para(80, 150, 100, -5, 10, 0));
        ASSERT_EQ(JustifyLineImage(image, c.extra), lc::kNoErr);
        EXPECT_EQ(Sum(Extras(image, 0, true)), c.word);
        EXPECT_EQ(Sum(Extras(image, 0, false)), c.letter);
        EXPECT_EQ(DrawnWidth(image), 9 * 50 + c.extra);
    }
}

TEST_F(JustifyTest, ShrinkingBeyondTheMinimumTakesTheSpaceEndingTheLineFirst)
{
    // "ab cd" and a space ending the line. Minimum: 1 word space of 50 at 80 % (-10), 5 gaps
    // of 50 at -5 % (-12.5, rounded away from zero to -13): -23.
    struct Case {
        std::int32_t extra, lastSpace, word, letter;
        const char* what;
    };
    constexpr Case kCases[] = {
        {-60, 13, -10, -13, "the space gives 37, the rest shrinks to the minimum"},
        {-100, 0, -22, -28, "the space gives all it has, the rest shrinks past the minimum"},
        {-23, 50, -10, -13, "the minimum itself needs no space"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        LineImageHeader* image = Build({{"ab cd "}}, Para(80, 150, 100, -5, 10, 0));
        const std::int64_t before = TotalWidth(image);
        ASSERT_EQ(JustifyLineImage(image, c.extra), lc::kNoErr);
        EXPECT_EQ(image->advances[5], c.lastSpace);
        EXPECT_EQ(Sum(Extras(image, 0, true)), c.word);
        EXPECT_EQ(Sum(Extras(image, 0, false)), c.letter);
        EXPECT_EQ(image->runs[0].spaceStep.divisor, 1) << "the space ending the line is none";
        EXPECT_EQ(TotalWidth(image), before + c.extra);
        EXPECT_EQ(DrawnWidth(image), before + c.extra);
    }
}

TEST_F(JustifyTest, ShrinkingBeyondTheMinimumTakesTheLastLettersTracking)
{
    // Tracking of 4 per letter: the line's last letter gives its 4 and keeps its glyph; what
    // is left shrinks the spacing past its minimum, still to the exact width.
    LineImageHeader* image = Build({{"ab cd", 54, 50, 0, 4}}, Para(80, 150, 100, -5, 10, 0));
    const std::int64_t before = TotalWidth(image);
    ASSERT_EQ(JustifyLineImage(image, -100), lc::kNoErr);
    EXPECT_EQ(image->advances[4], 50);
    EXPECT_EQ(image->runs[0].trackWidth, 3 * 4) << "the tracking that is left";
    EXPECT_EQ(TotalWidth(image), before - 100);
    EXPECT_EQ(DrawnWidth(image), before - 100);
}

TEST_F(JustifyTest, JustifyingAgainReplacesTheEarlierIncrements)
{
    LineImageHeader* once = Build({{"abc de fg"}, {"hi jk", 30, 20}}, Para());
    ASSERT_EQ(JustifyLineImage(once, 37), lc::kNoErr);
    LineImageHeader* twice = Build({{"abc de fg"}, {"hi jk", 30, 20}}, Para());
    ASSERT_EQ(JustifyLineImage(twice, 80), lc::kNoErr);
    // Asked again against its present width: 43 narrower.
    ASSERT_EQ(JustifyLineImage(twice, -43), lc::kNoErr);
    for (std::int32_t r = 0; r < 2; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(twice->runs[r].width, once->runs[r].width);
        EXPECT_EQ(twice->runs[r].spaceExtra, once->runs[r].spaceExtra);
        EXPECT_EQ(twice->runs[r].charExtra, once->runs[r].charExtra);
        EXPECT_EQ(Extras(twice, r, true), Extras(once, r, true));
        EXPECT_EQ(Extras(twice, r, false), Extras(once, r, false));
    }
}

TEST_F(JustifyTest, FailuresLeaveTheLineExactlyAsItWas)
{
    auto bytes = [](HGLOBAL h) {
        void* data = nullptr;
        EXPECT_EQ(VMLockHandle(h, &data), lc::kNoErr);
        const auto* p = static_cast<const std::uint8_t*>(data);
        std::vector<std::uint8_t> out(p, p + VMGetHandleSize(h));
        lc::IgnoreCode(VMUnlockHandle(h), "locked above");
        return out;
    };
    LineImageHeader* image = Build({{"abc de fg"}, {"hi jk"}}, Para());
    const std::vector<std::uint8_t> before = bytes(m_handle);

    // The work table cannot be had.
    VMAllocationFaults().Arm(1, lc::FaultRepeat::Once);
    EXPECT_EQ(JustifyLineImage(image, 30), lc::kErrNoMemory);
    EXPECT_EQ(VMAllocationFaults().Disarm(), 1);
    EXPECT_EQ(bytes(m_handle), before);

    // More than a 16-bit device coordinate can hold.
    EXPECT_EQ(JustifyLineImage(image, 40000), lc::kErrRefused);
    EXPECT_EQ(JustifyLineImage(image, -40000), lc::kErrRefused);
    EXPECT_EQ(JustifyLineImage(nullptr, 10), lc::kErrRefused);
    EXPECT_EQ(bytes(m_handle), before);

    // An advance beyond a 16-bit device coordinate.
    image->advances[1] = 40000;
    const std::vector<std::uint8_t> wide = bytes(m_handle);
    EXPECT_EQ(JustifyLineImage(image, 30), lc::kErrRefused);
    EXPECT_EQ(bytes(m_handle), wide);
    image->advances[1] = 50;

    // Counts that do not agree: a run claims more slots than the image holds, a slot count
    // of 3.
    image->runs[1].spec.runLength = 40;
    const std::vector<std::uint8_t> damaged = bytes(m_handle);
    EXPECT_EQ(JustifyLineImage(image, 30), lc::kErrRefused);
    EXPECT_EQ(bytes(m_handle), damaged);
    image->runs[1].spec.runLength = 5;
    image->slotCounts[2] = 3;
    const std::vector<std::uint8_t> damaged2 = bytes(m_handle);
    EXPECT_EQ(JustifyLineImage(image, 30), lc::kErrRefused);
    EXPECT_EQ(bytes(m_handle), damaged2);
}

TEST_F(JustifyTest, NothingToSpreadChangesNothing)
{
    struct Case {
        std::vector<RunDesc> runs;
        std::int32_t extra;
        const char* what;
    };
    const Case kCases[] = {
        {{{"x"}}, 20, "one character: no gap, no space"},
        {{{"MM", 50, 50, kRunFixedSpace}}, 20, "fixed spaces only"},
        {{{"ab cd"}}, 0, "no extra width"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        LineImageHeader* image = Build(c.runs, Para());
        const std::int64_t before = TotalWidth(image);
        ASSERT_EQ(JustifyLineImage(image, c.extra), lc::kNoErr);
        EXPECT_EQ(TotalWidth(image), before);
        EXPECT_EQ(image->runs[0].spaceExtra, 0);
        EXPECT_EQ(image->runs[0].charExtra, 0);
    }
}

TEST_F(JustifyTest, RunsTakeTheirPartsInProportionDoubleByteGapsTwice)
{
    lc::SetSystemCodePage(949);   // one letter pool over both kinds of run
    // Run 0: 7 gaps, 3 of them spaces. Run 1 (double-byte): 2 gaps, weighing 4. Run 2: 4 gaps
    // (its last character is the line's last), 1 a space. Words fixed at 100 %: letters take
    // all.
    LineImageHeader* image = Build({{"ab c d "},
                                    {"\xB0\xA1\xB0\xA1", 0, 80, kRunDoubleByte},
                                    {"ef gh"}},
                                   Para(100, 100, 100, -5, 100, 0, -10, 100, 0));
    ASSERT_EQ(JustifyLineImage(image, 150), lc::kNoErr);
    EXPECT_EQ(image->runs[0].charStep.divisor, 7);
    EXPECT_EQ(image->runs[0].spaceStep.divisor, 3) << "the spaces inside the line";
    EXPECT_EQ(image->runs[1].spaceStep.divisor, 2) << "a double-byte run's gaps";
    EXPECT_EQ(image->runs[1].charStep.divisor, 0);
    EXPECT_EQ(image->runs[2].charStep.divisor, 4);
    // Weights 7 : 4 : 4 of 150.
    EXPECT_EQ(Sum(Extras(image, 0, false)), 70);
    EXPECT_EQ(Sum(Extras(image, 1, false)), 40);
    EXPECT_EQ(Sum(Extras(image, 2, false)), 40);
    EXPECT_EQ(Sum(Extras(image, 0, true)) + Sum(Extras(image, 2, true)), 0);
    EXPECT_EQ(DrawnWidth(image), 7 * 50 + 2 * 80 + 5 * 50 + 150);
}

}  // namespace
