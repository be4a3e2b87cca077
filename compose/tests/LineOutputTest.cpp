// Line output: where runs, leaders, rules and range boxes land, the PostScript split of NEC
// extension characters, and the colours a line reports. Page and device units are the same
// under the tests' view table, so device x and page x can be compared directly.
#include "compose/LineOutput.h"

#include "compose/LineImageBuild.h"
#include "compose/TextBlockDraw.h"
#include "compose/tests/ComposeFixture.h"

#include "foundation/DoubleByte.h"
#include "platform/base/ByteOrder.h"
#include "store/PageRecords.h"
#include "store/services/ViewServices.h"
#include "store/tests/ServiceDoubles.h"
#include "text/RunLists.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// ---- a hand-made line image ----

struct RunSpec {
    std::vector<std::uint8_t> bytes;
    std::vector<std::int32_t> advances;   // one per slot
    bool doubleByte = false;
    std::int16_t font = 0;
    std::uint16_t runFlags = 0;
    std::int32_t xShift = 0;
    std::int16_t baselineShift = 0;
};

// Builds a locked line image straight from run specs, so output functions can be tested with
// chosen widths and shifts without composing text. It owns the memory handle; h is valid only
// while the object lives, and null if the lock failed.
class TestImage {
public:
    explicit TestImage(const std::vector<RunSpec>& runs, std::int32_t leftX = 1000,
                       std::int32_t baselineY = 2000)
    {
        std::int32_t slots = 0;
        for (const RunSpec& r : runs)
            slots += static_cast<std::int32_t>(r.bytes.size());
        m_handle = AllocLineImage(0, slots + kLineImageSpareSlots, kLineImageRuns, 1);
        h = LockLineImage(m_handle);
        if (!h)
            return;
        h->leftX = leftX;
        h->baselineY = baselineY;
        h->height = 300;
        h->ascent = 240;
        std::int32_t slot = 0;
        std::int32_t chars = 0;
        for (const RunSpec& r : runs) {
            LineImageRun& run = h->runs[h->runCount++];
            run.spec.runLength = static_cast<std::uint16_t>(r.bytes.size());
            run.spec.font = r.font;
            // Tenths of a point: 120 is 12 point, which the PostScript size test expects back as
            // 240 twips.
            run.spec.size = 120;
            run.spec.setWidth = lc::kSetWidthNormal;
            run.flags = static_cast<std::uint16_t>(r.runFlags | (r.doubleByte ? kRunDoubleByte : 0));
            run.xShift = r.xShift;
            run.baselineShift = r.baselineShift;
            const std::int32_t step = r.doubleByte ? 2 : 1;
            for (std::size_t i = 0; i < r.bytes.size(); ++i) {
                h->bytes[slot + static_cast<std::int32_t>(i)] = r.bytes[i];
                h->advances[slot + static_cast<std::int32_t>(i)] = r.advances[i];
                run.width += r.advances[i];
            }
            // slotCounts has one entry per character, holding how many slots it takes. Eight bytes
            // of a double-byte run give four entries of 2, eight single bytes give eight entries
            // of 1, so chars and slot move on at different rates.
            for (std::size_t i = 0; i < r.bytes.size(); i += static_cast<std::size_t>(step))
                h->slotCounts[chars++] = static_cast<std::uint8_t>(step);
            slot += static_cast<std::int32_t>(r.bytes.size());
        }
        h->slotCounts[chars] = kSlotCountEnd;
        h->slotCount = slot;
        // Run 0 carries the character count of the whole line: 4 for a single run of four pairs,
        // where slotCount is 8.
        h->runs[0].lineCharCount = static_cast<std::int16_t>(chars);
    }
    ~TestImage()
    {
        if (h)
            UnlockLineImage(m_handle);
        FreeLineImage(m_handle);
    }
    // A copy would unlock and free the same handle a second time.
    TestImage(const TestImage&) = delete;
    TestImage& operator=(const TestImage&) = delete;

    LineImageHeader* h = nullptr;

private:
    HGLOBAL m_handle = 0;
};

RunSpec SingleByte(const std::string& text, std::int32_t advance)
{
    RunSpec r;
    r.bytes.assign(text.begin(), text.end());
    r.advances.assign(text.size(), advance);
    return r;
}

// ---- what reaches the output ----

struct DrawnRun {
    std::int32_t run;
    std::int32_t x;
    std::int32_t y;
    std::uint8_t firstByte;
    std::uint16_t size;
};
// The recording hooks are functions without captures and cannot reach the fixture, so they write
// to globals. SetUp empties these four before each test, otherwise counts would include the output
// of the test before.
std::vector<DrawnRun> g_runs;
std::vector<SEGMENT> g_objects;
std::vector<PSTextRun> g_psRuns;
std::vector<std::vector<std::uint8_t>> g_psBytes;

// Notes the run and draws nothing. firstSlot counts from the start of the run, so the run's own
// first slot is added to find the byte in the image. The result, the slots from firstSlot to the
// run's end, reports the whole rest as handled.
std::int32_t RecordRun(LineImageHeader* image, std::int32_t run, std::int32_t firstSlot,
                       std::int32_t x, std::int32_t y, const SEGMENT*)
{
    const std::int32_t first = RunFirstSlot(image, run) + firstSlot;
    g_runs.push_back({run, x, y, image->bytes[first], image->runs[run].spec.size});
    return image->runs[run].spec.runLength - firstSlot;
}

// Puts recorders in place of the screen. The current device, the PostScript output, the
// suppression switch, the charset lookup and the colour sink outlive a test, so TearDown resets
// them.
class LineOutputTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_runs.clear();
        g_objects.clear();
        g_psRuns.clear();
        g_psBytes.clear();
        ASSERT_EQ(f.Build(1), lc::kNoErr);
        const ViewServices* registered = nullptr;
        ASSERT_EQ(GetServices(&registered), lc::kNoErr);
        // The registered table is copied and only drawSegment is exchanged, so the other view
        // services stay as they were.
        ViewServices view = *registered;
        view.drawSegment = [](const SEGMENT* seg) { g_objects.push_back(*seg); };
        ASSERT_EQ(RegisterServices(view), lc::kNoErr);
        ASSERT_EQ(RegisterServices(servicetest::QuietStoryEditor()), lc::kNoErr);
        m_device.drawRun = &RecordRun;
        m_onDevice.emplace(m_device);
        ResetPSTextOutput();
        SetTextOutputSuppressed(false);
    }
    void TearDown() override
    {
        m_onDevice.reset();
        ResetPSTextOutput();
        SetTextOutputSuppressed(false);
        lc::SetFontCharsetLookup(nullptr);
        CurrentTextColourSink() = [](std::int16_t, std::int16_t, std::int16_t) {
            return lc::kNoErr;
        };
    }

    // A box of the character-feature runs over [from, to) of the story.
    void SetBox(std::int32_t from, std::int32_t to, std::uint8_t fill,
                const std::int16_t insets[4], std::int16_t fillColor = 0)
    {
        StoryStorage* s = f.Story();
        const HSTORELIST list = s->lists[kSlotCharFeatures];
        ASSERT_NE(list, 0u);
        // Splitting at both ends first makes runs begin exactly at from and to. Without it the box
        // would spread to characters that share a run with the range: for 2 to 5 it could also
        // cover 0, 1 and those from 5 on.
        ASSERT_EQ(SplitRunAtPos(list, CacheOfSlot(s, kSlotCharFeatures), from), lc::kNoErr);
        ASSERT_EQ(SplitRunAtPos(list, CacheOfSlot(s, kSlotCharFeatures), to), lc::kNoErr);
        for (std::int32_t at = from; at < to;) {
            std::int32_t index = 0;
            std::int32_t offset = 0;
            ASSERT_EQ(FindRunAt(list, CacheOfSlot(s, kSlotCharFeatures), at, &index, &offset,
                                nullptr),
                      lc::kNoErr);
            std::uint8_t* run = FSLockElement(list, index, 0);
            ASSERT_NE(run, nullptr);
            const std::int32_t length = lc::LoadLE16(run);
            run[kBoxFillAt] = fill;
            lc::StoreLE16(run + kBoxFillColorAt, static_cast<std::uint16_t>(fillColor));
            for (int i = 0; i < 4; ++i)
                lc::StoreLE16(run + kBoxInsetsAt + 2 * i, static_cast<std::uint16_t>(insets[i]));
            ASSERT_EQ(MarkListDirty(list), lc::kNoErr);
            ASSERT_EQ(FSReleaseElement(list), lc::kNoErr);
            // A step of zero would leave the position where it is and the loop would never end.
            ASSERT_GT(length - offset, 0);
            at += length - offset;
        }
        // Runs now alike join, as editing leaves them.
        ASSERT_EQ(MergeListRunsAround(list, CacheOfSlot(s, kSlotCharFeatures), from, to - from),
                  lc::kNoErr);
    }

    ComposeFixture f;
    TextDrawDevice m_device = NoTextDrawDevice();
    std::optional<ScopedTextDrawDevice> m_onDevice;   // for the line output called alone
};

// ---- runs ----

TEST_F(LineOutputTest, RunsAreDrawnAtTheirShiftsAndFixedSpacesOnlyAdvance)
{
    RunSpec first = SingleByte("ab", 100);
    first.xShift = 5;
    RunSpec space = SingleByte(" ", 60);
    space.runFlags = kRunFixedSpace;
    RunSpec raised = SingleByte("cd", 80);
    raised.baselineShift = -30;
    TestImage image({first, space, raised});
    ASSERT_NE(image.h, nullptr);
    image.h->firstGlyphX = 7;
    const ShortRect clip{-32000, -32000, 32000, 32000};
    DrawImageRuns(image.h, clip, f.Story(), nullptr, 0, 1, nullptr);
    ASSERT_EQ(g_runs.size(), 2u) << "the fixed space is not drawn";
    EXPECT_EQ(g_runs[0].x, 1000 + 7 + 5);
    EXPECT_EQ(g_runs[0].y, 2000);
    EXPECT_EQ(g_runs[1].run, 2);
    // The position runs on through everything before: 1000 + 7 + 5 is the start, the first run
    // adds 200 and the undrawn space 60, which gives 1272. The first run's shift of 5 is kept for
    // the runs behind it.
    EXPECT_EQ(g_runs[1].x, 1000 + 7 + 5 + 200 + 60);
    EXPECT_EQ(g_runs[1].y, 2000 - 30);

    g_runs.clear();
    SetTextOutputSuppressed(true);
    DrawImageRuns(image.h, clip, f.Story(), nullptr, 0, 1, nullptr);
    EXPECT_TRUE(g_runs.empty());
}

// ---- rules ----

TEST_F(LineOutputTest, RulesSitAtTheirPlaceAndAreLeftOutWhenTheIndentsDoNotFit)
{
    // Left, top, right, bottom. Column, line and interval have different left and right edges, so
    // the ends of a drawn rule tell which of the three it was measured from.
    const ShortRect base{1440, 1440, 10080, 14400};
    const ShortRect line{2000, 3000, 6000, 3300};
    const ShortRect interval{1800, 3000, 7000, 3300};
    const std::int16_t baseline = 3240;
    auto rule = [](std::int16_t position, std::int16_t left, std::int16_t right,
                   std::uint16_t flags) {
        lc::ParaRule r{};
        r.flags = static_cast<std::uint16_t>(lc::kRuleOn | flags);
        r.lineCode = 64;
        r.color = 3;
        r.tint = 100;
        r.distance12 = left;
        r.distance14 = right;
        r.distance16 = position;
        return r;
    };
    struct Case {
        const char* name;
        lc::ParaRule rule;
        bool above;
        bool drawn;
        std::int16_t y;
        std::int16_t x0;
        std::int16_t x1;
    };
    // Indents come off the interval 1800 to 7000: 100 and 200 leave 1900 to 6800. A distance
    // counts from the baseline at 3240, up for a rule above (3240 - 180 = 3060) and down for one
    // below (3240 + 90 = 3330). kRuleChoice changes the base to the column, 1440 to 10080. In the
    // last case the indents add up to 5201, one more than the 5200 the interval is wide, so the
    // rule is dropped.
    const Case cases[] = {
        {"above, automatic: at the interval's top", rule(lc::kRuleDistanceAuto, 100, 200, 0),
         true, true, 3000, 1900, 6800},
        {"below, automatic: a line height lower", rule(lc::kRuleDistanceAuto, 0, 0, 0), false,
         true, 3300, 1800, 7000},
        {"above at a distance from the baseline", rule(180, 0, 0, 0), true, true, 3060, 1800,
         7000},
        {"below at a distance from the baseline", rule(90, 0, 0, 0), false, true, 3330, 1800,
         7000},
        {"the column's width", rule(lc::kRuleDistanceAuto, 0, 0, lc::kRuleChoice), true, true,
         3000, 1440, 10080},
        {"indents wider than the text", rule(lc::kRuleDistanceAuto, 3000, 2201, 0), true,
         false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_objects.clear();
        ASSERT_EQ(DrawRule(c.rule, base, line, interval, base, c.above, baseline, nullptr),
                  lc::kNoErr);
        // A rule that does not fit is no error: the call above still answers kNoErr and just draws
        // nothing.
        if (!c.drawn) {
            EXPECT_TRUE(g_objects.empty());
            continue;
        }
        ASSERT_EQ(g_objects.size(), 1u);
        const SEGMENT& seg = g_objects[0];
        EXPECT_EQ(GetSegKind(seg), kSegKindLine);
        const ShortPoint start = seg.line.start;
        const ShortPoint end = seg.line.end;
        EXPECT_EQ(start.v, c.y);
        EXPECT_EQ(end.v, c.y);
        EXPECT_EQ(start.h, c.x0);
        EXPECT_EQ(end.h, c.x1);
        const std::uint16_t color = seg.attr4;
        const std::uint32_t weight = seg.line.strokeWeight;
        EXPECT_EQ(color, 3) << "the rule's colour";
        EXPECT_EQ(weight, 64u);
    }
}

TEST_F(LineOutputTest, ARuleAboveIsDrawnOnTheFirstLineOfItsParagraphOnly)
{
    lc::ParaSpec para = ComposeFixture::Para();
    para.ruleAbove.flags = lc::kRuleOn;
    para.ruleAbove.lineCode = 64;
    para.ruleAbove.distance16 = lc::kRuleDistanceAuto;
    std::string text;
    while (text.size() < 300)
        text += "a paragraph long enough for several lines ";
    ASSERT_EQ(f.Append(text + "\r", f.Type(), para), lc::kNoErr);
    f.AddBlock(0, {1440, 1440, 5760, 14400});
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    // Guards the setup: with a single line the count of one rule would prove nothing.
    ASSERT_GE(f.BlockLines(0).size(), 3u);
    SEGMENT seg = f.BlockObject(0);
    const ShortRect everything{-32000, -32000, 32000, 32000};
    ASSERT_EQ(DrawTextBlockLines(&seg, &everything, f.Story(), 1, m_device), lc::kNoErr);
    ASSERT_EQ(g_objects.size(), 1u);
    const ShortPoint start = g_objects[0].line.start;
    EXPECT_EQ(start.v, 1440) << "the top of the first line's interval";
    EXPECT_EQ(start.h, 1440);
}

// Space around a paragraph can become a line record of its own, without characters, that stands
// between the two texts. The second paragraph's first line then no longer follows directly on the
// text of the first, and its rule must still be found.
TEST_F(LineOutputTest, SpaceBetweenParagraphsDoesNotHideTheNextParagraphsRuleAbove)
{
    lc::ParaSpec para = ComposeFixture::Para();
    para.ruleAbove.flags = lc::kRuleOn;
    para.ruleAbove.lineCode = 64;
    para.ruleAbove.distance16 = lc::kRuleDistanceAuto;
    para.spaceBefore = 240;
    para.spaceAfter = 120;
    ASSERT_EQ(f.Append("First paragraph\rSecond paragraph\r", f.Type(), para), lc::kNoErr);
    f.AddBlock(0, {1440, 1440, 10080, 14400});
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    // Checks that composing really made such a record; without one the two rules below would not
    // test the case.
    bool spaceRecord = false;
    for (const LineRecord& r : f.BlockLines(0))
        spaceRecord = spaceRecord || (r.charCount == 0 && LineRecordKind(r) != kRecordText);
    ASSERT_TRUE(spaceRecord) << f.Dump();
    SEGMENT seg = f.BlockObject(0);
    const ShortRect everything{-32000, -32000, 32000, 32000};
    ASSERT_EQ(DrawTextBlockLines(&seg, &everything, f.Story(), 1, m_device), lc::kNoErr);
    EXPECT_EQ(g_objects.size(), 2u) << "one rule above each paragraph\n" << f.Dump();
}

// ---- range boxes ----

TEST_F(LineOutputTest, RangeBoxesOverPartOfAPieceAndOverAWholePiece)
{
    const std::string text = "boxed text";
    ASSERT_EQ(f.Append(text + "\r"), lc::kNoErr);   // 12 point type
    // Left, top, right, bottom, as the expected edges below show; four different values keep a
    // mix-up from passing.
    const std::int16_t insets[4] = {10, 20, 30, 40};
    SetBox(2, 5, 1, insets);
    TestImage image({SingleByte(text, 100)}, 1440, 1800);
    ASSERT_NE(image.h, nullptr);
    LineRecord line{};
    line.charCount = static_cast<std::uint16_t>(text.size());
    line.width = static_cast<std::int16_t>(text.size() * 100);
    const ShortRect rect{1440, 1600, static_cast<std::int16_t>(1440 + line.width), 1900};
    ASSERT_EQ(DrawRangeBoxes(f.Story(), image.h, line, 0, rect, nullptr), lc::kNoErr);
    ASSERT_EQ(g_objects.size(), 1u);
    // 110 % of 240 twips is 264 high, five sixths of it (220) above the baseline.
    const ShortRect box = g_objects[0].bounds;
    EXPECT_EQ(GetSegKind(g_objects[0]), kSegKindBox);
    EXPECT_EQ(box.left, 1440 + 200 + 10);
    EXPECT_EQ(box.right, 1440 + 500 - 30);
    // The top inset moves the whole box down and the bottom inset shortens it: the top is 1800 -
    // 220 + 20 = 1600, the height 264 - 40 = 224, the bottom 1824. Sideways the characters 2 to 4
    // span 1640 to 1940, and the insets leave 1650 to 1910.
    EXPECT_EQ(box.top, 1800 - 220 + 20);
    EXPECT_EQ(box.bottom, 1800 - 220 + 20 + 264 - 40);
    EXPECT_EQ(g_objects[0].box.fill, 1);

    // Boxed text that fills the whole piece keeps its box.
    g_objects.clear();
    const std::int16_t none[4] = {0, 0, 0, 0};
    // The new box overwrites the inset one on characters 2 to 4 as well, so the split runs are
    // alike again and join. That is why a single box from 1440 to 2440 comes out, not three.
    SetBox(0, static_cast<std::int32_t>(text.size()), 1, none);
    ASSERT_EQ(DrawRangeBoxes(f.Story(), image.h, line, 0, rect, nullptr), lc::kNoErr);
    ASSERT_EQ(g_objects.size(), 1u);
    const ShortRect whole = g_objects[0].bounds;
    EXPECT_EQ(whole.left, 1440);
    EXPECT_EQ(whole.right, 1440 + line.width);

    // A piece without boxed characters draws none.
    g_objects.clear();
    LineRecord later = line;
    // The story still has its box at this position, but a piece with no characters covers none of
    // it.
    later.charCount = 0;
    ASSERT_EQ(DrawRangeBoxes(f.Story(), image.h, later, 0, rect, nullptr), lc::kNoErr);
    EXPECT_TRUE(g_objects.empty());
}

// ---- tab leaders ----

TEST_F(LineOutputTest, ALeaderRunsFromTheTextBeforeTheTabToTheNextPieceInItsType)
{
    CurrentPubChange()->settings.tabLeaders[1][0] = '.';
    CurrentPubChange()->settings.tabLeaders[1][1] = '.';
    lc::TabSpec tabs = ComposeFixture::Tabs({{5760, 0}});
    tabs.stops[0].leader = 1;
    const lc::ParaSpec para = ComposeFixture::Para();
    // The text before the tab is 18 point and the tab itself 12 point. The two sizes let the test
    // tell whose type the leader takes: 180 stands for the character before the tab, 120 would be
    // the tab's own.
    ASSERT_EQ(f.Append("Name", f.Type(180), para, &tabs), lc::kNoErr);
    ASSERT_EQ(f.Append("\tPage\r", f.Type(120), para, &tabs), lc::kNoErr);
    f.AddBlock(0, {1440, 1440, 10080, 14400});
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    const std::vector<LineRecord> lines = f.BlockLines(0);
    ASSERT_GE(lines.size(), 2u) << f.Dump();
    ASSERT_EQ(LineEndKind(lines[0]), kEndTab) << f.Dump();
    // The field counts stops from 1, so the stop at index 0 reads as 1.
    ASSERT_EQ((lines[1].flagsA & kLineATabMask) >> kLineATabShift, 1) << "placed by stop 1";
    SEGMENT seg = f.BlockObject(0);
    const ShortRect everything{-32000, -32000, 32000, 32000};
    ASSERT_EQ(DrawTextBlockLines(&seg, &everything, f.Story(), 1, m_device), lc::kNoErr);
    std::vector<DrawnRun> dots;
    std::vector<DrawnRun> text;
    for (const DrawnRun& r : g_runs)
        (r.firstByte == '.' ? dots : text).push_back(r);
    ASSERT_EQ(dots.size(), 1u);
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(dots[0].size, 180) << "the type of the character before the tab";
    EXPECT_EQ(text[0].size, 180);
    EXPECT_GT(dots[0].x, text[0].x) << "after the text before the tab";
    EXPECT_EQ(text.back().firstByte, 'P');
    EXPECT_LT(dots[0].x, text.back().x) << "before the next piece";
}

// ---- PostScript ----

lc::ErrCode RecordPS(const PSTextRun& run)
{
    g_psRuns.push_back(run);
    g_psBytes.emplace_back(run.bytes, run.bytes + run.byteCount);
    return lc::kNoErr;
}

TEST_F(LineOutputTest, NecExtensionPairsOfAShiftJisRunAreWrittenAsRunsOfTheirOwn)
{
    lc::SetFontCharsetLookup([](std::int16_t font, std::uint8_t* charset) {
        *charset = font == 7 ? 128 : 0;   // font 7 is a Shift-JIS face
        return true;
    });
    // Comes after the new lookup is set, so that a code page found through the earlier one is not
    // used again.
    lc::ForgetFontCodePage();
    CurrentPSTextOutput().writeText = &RecordPS;
    RunSpec run;
    run.bytes = {0x88, 0x9F, 0x87, 0x40, 0x87, 0x41, 0x88, 0xA0};
    // Zero advances make sure that the widths checked at the end come from the run's spaceWidth.
    run.advances = {0, 0, 0, 0, 0, 0, 0, 0};
    run.doubleByte = true;
    run.font = 7;
    struct Case {
        const char* name;
        std::int16_t font;
        std::uint8_t optionFlags;
        std::vector<std::vector<std::uint8_t>> parts;
    };
    // A part ends where the lead byte changes to or from 0x87 (135). Neighbouring pairs with that
    // lead byte stay together, so four pairs give parts of 2, 4 and 2 bytes. The split needs a
    // Shift-JIS font and option 0x20 unset; each of the other cases takes away one of the two.
    const Case cases[] = {
        {"split at every change of lead byte 135", 7, 0,
         {{0x88, 0x9F}, {0x87, 0x40, 0x87, 0x41}, {0x88, 0xA0}}},
        {"the type's option 0x20 keeps the run whole", 7, 0x20,
         {{0x88, 0x9F, 0x87, 0x40, 0x87, 0x41, 0x88, 0xA0}}},
        {"a font of another code page is not split", 8, 0,
         {{0x88, 0x9F, 0x87, 0x40, 0x87, 0x41, 0x88, 0xA0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_psRuns.clear();
        g_psBytes.clear();
        RunSpec r = run;
        r.font = c.font;
        TestImage image({r});
        ASSERT_NE(image.h, nullptr);
        image.h->runs[0].spec.optionFlags = c.optionFlags;
        image.h->runs[0].spaceWidth = 240;   // the full width of each pair
        EXPECT_EQ(WriteRunPSSplit(image.h, 0, 0, 500, 700, nullptr), 8);
        EXPECT_EQ(g_psBytes, c.parts);
        // Each part has to start where the one before ended. For the split run, with 240 a pair,
        // the parts start at 500, 740 and 1220 and the last ends at 1460.
        std::int32_t x = 500;
        for (const PSTextRun& written : g_psRuns) {
            EXPECT_EQ(written.x, x);
            EXPECT_EQ(written.y, 700);
            EXPECT_TRUE(written.doubleByte);
            x += written.width;
        }
        EXPECT_EQ(x, 500 + 4 * 240) << "the parts' widths add up to the run's";
    }
}

TEST_F(LineOutputTest, PostScriptRunSizesFollowScriptAndSmallCapsSizes)
{
    CurrentPSTextOutput().writeText = &RecordPS;
    struct Case {
        const char* name;
        std::uint16_t style;
        std::uint16_t setWidth;
        std::int32_t size;
        std::int32_t horizontal;
    };
    // The script size fits scaling in tenths of a point: 120 x 0.583 = 69.96, cut to 69 and
    // doubled to 138 twips. Scaling the 240 twips directly would give 139. Small capitals come to
    // 84 and so 168. Set width is in thousandths and changes only the horizontal size: 240 x 0.8 =
    // 192.
    const Case cases[] = {
        {"plain 12 point: 240 twips", 0, lc::kSetWidthNormal, 240, 240},
        {"superscript at 58.3 %", lc::kStyleSuperscript, lc::kSetWidthNormal, 138, 138},
        {"small capitals at 70 %", lc::kStyleSmallCaps, lc::kSetWidthNormal, 168, 168},
        {"set width 80 %", 0, 800, 240, 192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_psRuns.clear();
        TestImage image({SingleByte("Aa", 100)});
        ASSERT_NE(image.h, nullptr);
        lc::TypeSpec& spec = image.h->runs[0].spec;
        spec.styleBits = c.style;
        // Both sizes are set in every case, so only the style bits decide whether one is used; the
        // plain case must stay at 240.
        spec.scriptSize = 583;
        spec.smallCapsSize = 700;
        spec.setWidth = c.setWidth;
        EXPECT_EQ(WriteRunPS(image.h, 0, 0, 0, 0, nullptr), 2);
        ASSERT_EQ(g_psRuns.size(), 1u);
        EXPECT_EQ(g_psRuns[0].size, c.size);
        EXPECT_EQ(g_psRuns[0].horizontalSize, c.horizontal);
        EXPECT_STREQ(g_psRuns[0].faceName, "Nimbus Sans");
    }
    g_psRuns.clear();
    TestImage image({SingleByte("Aa", 100)});
    ASSERT_NE(image.h, nullptr);
    image.h->runs[0].spec.font = 99;
    EXPECT_EQ(WriteRunPS(image.h, 0, 0, 0, 0, nullptr), 2);
    ASSERT_EQ(g_psRuns.size(), 1u);
    EXPECT_STREQ(g_psRuns[0].faceName, "Courier") << "a font the list lacks";
}

TEST_F(LineOutputTest, PostScriptDrawingInstallsItsWritersForOneBlock)
{
    ASSERT_EQ(f.Append("PostScript text\r"), lc::kNoErr);
    f.AddBlock(0, {1440, 1440, 10080, 14400});
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    CurrentPSTextOutput().writeText = &RecordPS;
    SEGMENT seg = f.BlockObject(0);
    const ShortRect everything{-32000, -32000, 32000, 32000};
    // While this runs, the PostScript device takes the place of the recording one from SetUp,
    // which must be current again afterwards without having received a run.
    ASSERT_EQ(DrawTextBlockPS(&seg, &everything), lc::kNoErr);
    EXPECT_FALSE(g_psRuns.empty()) << "the runs went to the PostScript writer";
    EXPECT_TRUE(g_runs.empty()) << "not to the screen's";
    EXPECT_EQ(CurrentTextDrawDevice().drawRun, &RecordRun) << "the device before it is back";
    EXPECT_FALSE(IsPSTextOutput());
}

// ---- colours ----

std::set<std::pair<std::int16_t, std::int16_t>> g_colours;

// The colours come from two types and a box fill. The box covers only "red" and not the space
// behind it, which splits the red run, so colour 5 may be reported more than once; collecting in a
// set makes repeats and order irrelevant.
TEST_F(LineOutputTest, ALineReportsTheColoursOfItsTypeAndItsBoxes)
{
    lc::TypeSpec red = f.Type();
    red.color = 5;
    red.tint = 50;
    ASSERT_EQ(f.Append("red ", red, ComposeFixture::Para()), lc::kNoErr);
    ASSERT_EQ(f.Append("black\r"), lc::kNoErr);
    const std::int16_t none[4] = {0, 0, 0, 0};
    SetBox(0, 3, 1, none, 9);
    f.AddBlock(0, {1440, 1440, 10080, 14400});
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    // SetUp does not empty this set, so the test does.
    g_colours.clear();
    CurrentTextColourSink() = [](std::int16_t color, std::int16_t tint, std::int16_t) {
        g_colours.insert({color, tint});
        return lc::kNoErr;
    };
    const std::vector<LineRecord> lines = f.BlockLines(0);
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(ForEachLineColour(f.Story(), lines[0], 0, 1), lc::kNoErr);
    const lc::TypeSpec plain = f.Type();
    EXPECT_EQ(g_colours, (std::set<std::pair<std::int16_t, std::int16_t>>{
                             {5, 50}, {plain.color, plain.tint}, {9, 0}}));

    // The walk stops at the first refusal and answers it.
    CurrentTextColourSink() = [](std::int16_t, std::int16_t, std::int16_t) {
        // An arbitrary code that has to come back unchanged through the walk over the block's
        // lines.
        return lc::ErrCode{4321};
    };
    SEGMENT seg = f.BlockObject(0);
    EXPECT_EQ(ForEachTextBlockColour(&seg, 0), 4321);
}

}  // namespace
