// Line images built from story text: what is imaged, the kerning rule of the screen and the
// printer, fixed spaces, hyphens, page numbers, leaders, positions of mixed Latin and Korean
// text, and whole stories composed and imaged line by line.
#include "compose/LineImageBuild.h"

#include "compose/ComposedRecords.h"
#include "compose/CompositeFonts.h"
#include "compose/FontCache.h"
#include "compose/FontObjects.h"
#include "compose/TrackTable.h"
#include "compose/tests/ComposeFixture.h"

#include "foundation/DoubleByte.h"
#include "foundation/PageNumbers.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/CodePage.h"
#include "platform/memory/Memory.h"
#include "store/PageRecords.h"
#include "store/StoreLists.h"
#include "store/services/ViewServices.h"
#include "text/RunLists.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace {

// Checks line images by building them from short stories and comparing bytes, runs and x positions
// with values worked out separately from the fonts. A test appends text to the fixture's story,
// describes a line by hand with Line, has Image build and lock it, and reads the locked header
// until Unlock or the next Image. The last tests compose whole stories instead and run the
// composed line records through ImageAllLines. The printing flag, the system code page and the
// shared image block are global, so SetUp and TearDown reset them around the tests. PrintingFlag
// holds its flag in a function so that the view callback reaches it without a capture.
bool& PrintingFlag()
{
    static bool printing = false;
    return printing;
}

// The page display's conversions over the test's view transform: to nearest, halves up.
std::int32_t Scaled(std::int64_t v, std::int64_t num, std::int64_t den)
{
    // Adding half the divisor and then taking the floor rounds to nearest. The negative branch is
    // needed because C++ division truncates toward zero: with 96 over 1440, -8 twips gives n =
    // -48, which must become -1 and not 0.
    const std::int64_t n = v * num + den / 2;
    return static_cast<std::int32_t>(n >= 0 ? n / den : -((-n + den - 1) / den));
}
// The device x of a composed twips x from a line at the page's left.
std::int32_t DeviceOfTwips(std::int32_t x)
{
    // Leaves out the view's origin, so the result compares directly with x positions counted from
    // the start of a line image.
    const ViewTransform& t = CurrentPub().view;
    return Scaled(x, t.numX, t.denX);
}
// The advances of the first `n` slots.
std::int32_t AdvancesBefore(const LineImageHeader* h, std::int32_t n)
{
    // Sums raw slots, so `n` counts bytes and not characters. It may equal the slot count, which
    // gives the end of the last slot.
    return std::accumulate(h->advances, h->advances + n, std::int32_t{0});
}
void TestPageToDevice(const ShortPoint* page, ShortPoint* device)
{
    // Applies the origin after scaling, so the origin is in device units and is not zoomed.
    const ViewTransform& t = CurrentPub().view;
    const ShortPoint p = *page;
    device->h = static_cast<std::int16_t>(t.originX + Scaled(p.h, t.numX, t.denX));
    device->v = static_cast<std::int16_t>(t.originY + Scaled(p.v, t.numY, t.denY));
}

// One line piece to image: its record, first position and page rectangle.
struct Piece {
    LineRecord line{};
    std::int32_t first = 0;
    ShortRect rect{};
};

class LineImageBuildTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old code page is saved before anything can fail, because TearDown restores it even
        // when an ASSERT below ends the setup early.
        m_codePage = lc::GetSystemCodePage();
        lc::SetSystemCodePage(1252);
        ASSERT_EQ(f.Build(1), lc::kNoErr);
        // The screen at its pixels per inch, 100 %: device units are display pixels, as the
        // display fonts measure.
        const std::int16_t dpi = f.Fonts().Display()->DpiX();
        {
            // With the pixels per inch over 1440, one inch of twips becomes one inch of display
            // pixels: at 96 dpi, 2400 twips are 160 pixels. Widths from the display font can then
            // be compared with the image without scaling. The inner braces end the change before
            // the services are set up.
            CurrentPubChange change;
            change->view = ViewTransform{};
            change->view.numX = dpi;
            change->view.numY = dpi;
            change->view.denX = 1440;
            change->view.denY = 1440;
        }
        const ViewServices* view = nullptr;
        ASSERT_EQ(GetServices(&view), lc::kNoErr);
        // Working on a copy of the registered services keeps the entries that are not replaced
        // below; a fresh structure would lose them.
        ViewServices copy = *view;
        copy.isPrinting = [] { return PrintingFlag(); };
        copy.pageToDevicePoint = &TestPageToDevice;
        copy.pageToDeviceLengthY = [](std::int32_t v) {
            return Scaled(v, CurrentPub().view.numY, CurrentPub().view.denY);
        };
        // The inverse conversion swaps numerator and denominator: at 96 dpi, 10 pixels give 150
        // twips. Rounding means that a length taken to the device and back need not return
        // unchanged.
        copy.deviceToPageLengthX = [](std::int32_t v) {
            return Scaled(v, CurrentPub().view.denX, CurrentPub().view.numX);
        };
        copy.getViewScale = [](std::int16_t* zoom, std::int16_t* numY, std::int16_t* denY) {
            const ViewTransform& t = CurrentPub().view;
            *zoom = t.zoom;
            *numY = t.numY;
            *denY = static_cast<std::int16_t>(t.denY);
        };
        ASSERT_EQ(RegisterServices(copy), lc::kNoErr);
        PrintingFlag() = false;
        m_handles = VMGetHandleCount();
    }
    void TearDown() override
    {
        // Private images have no other owner, so they are freed here, also when a failed ASSERT
        // left a test before its end. The shared block goes separately, and the check confirms
        // that no handle to it remains.
        for (HGLOBAL h : m_own)
            FreeLineImage(h);
        FreeSharedLineImage();
        EXPECT_EQ(SharedLineImage(), 0u);
        PrintingFlag() = false;
        lc::SetSystemCodePage(m_codePage);
    }

    // A line of all the story's characters from `first`, `count` of them, `trailing` of them
    // trailing spaces, `width` twips wide and `height` high.
    Piece Line(std::int32_t first, std::int32_t count, std::uint16_t flagsA = 0,
               std::int32_t trailing = 0, std::int16_t width = 7200, std::int16_t height = 288)
    {
        // `count` includes the trailing spaces; their number is packed into flagsB above the other
        // bits. The baseline is put at four fifths of the height, so 288 twips gives 230. The
        // rectangle starts at the page's origin, which makes x positions in the image equal device
        // positions.
        Piece p;
        p.first = first;
        p.line.charCount = static_cast<std::uint16_t>(count);
        p.line.flagsA = flagsA;
        p.line.flagsB = static_cast<std::uint16_t>(trailing << kLineBSpacesShift);
        p.line.height = height;
        p.line.baseline = static_cast<std::int16_t>(height * 4 / 5);
        p.line.width = width;
        p.rect = ShortRect(0, 0, width, height);
        return p;
    }

    // Builds the image of the piece (the shared block) and locks it; null when it failed.
    LineImageHeader* Image(const Piece& p, StoryBlockRecord block = {})
    {
        // The previous image is unlocked first because the builder reuses the shared block and
        // cannot resize it while it is locked. A header pointer from an earlier call must
        // therefore not be used after this one.
        if (m_locked)
            UnlockLineImage(m_locked);
        m_locked = BuildLineImage(f.Story(), p.line, p.first, p.rect, block);
        return m_locked ? LockLineImage(m_locked) : nullptr;
    }
    void Unlock()
    {
        // Clearing the handle makes a second call harmless and stops the next Image from unlocking
        // the block twice.
        if (m_locked)
            UnlockLineImage(m_locked);
        m_locked = 0;
    }

    // Takes the length from the slot count and not from a terminator, so replaced codes and
    // control bytes in the line compare exactly.
    static std::string Bytes(const LineImageHeader* h)
    {
        return std::string(reinterpret_cast<const char*>(h->bytes),
                           static_cast<std::size_t>(h->slotCount));
    }
    // Adds the runs' shifts to their widths, since a shift moves everything after it. The total is
    // where the line ends, which is what justification and alignment are checked against.
    static std::int32_t Widths(const LineImageHeader* h)
    {
        std::int32_t w = 0;
        for (std::int32_t r = 0; r < h->runCount; ++r)
            w += h->runs[r].width + h->runs[r].xShift;
        return w;
    }
    // Counts entries up to the end mark. There is one entry per character, holding the slots it
    // takes, so in double-byte text this is smaller than slotCount.
    static std::int32_t Chars(const LineImageHeader* h)
    {
        std::int32_t n = 0;
        while (h->slotCounts[n] != kSlotCountEnd)
            ++n;
        return n;
    }

    // The x of every character by the slot advances, run by run, and the line's end.
    static std::vector<std::int32_t> XsByAdvances(const LineImageHeader* h)
    {
        std::vector<std::int32_t> xs;
        std::int32_t x = 0;
        for (std::int32_t r = 0; r < h->runCount; ++r) {
            x += h->runs[r].xShift;
            const std::int32_t first = RunFirstSlot(h, r);
            std::int32_t slot = first;
            while (slot < first + h->runs[r].spec.runLength) {
                xs.push_back(x);
                const std::int32_t a = AdvanceAt(h, r, slot);
                std::int32_t n = 1;
                if ((h->runs[r].flags & kRunDoubleByte) && slot + 1 < h->slotCount &&
                    AdvanceAt(h, r, slot + 1) == a && h->bytes[slot] >= 0x80)
                    n = 2;
                x += a;
                slot += n;
            }
        }
        xs.push_back(x);
        return xs;
    }

    ComposeFixture f;
    // Handle of the image that Image last locked, or 0 when nothing is locked.
    HGLOBAL m_locked = 0;
    // Images that the test owns itself, which TearDown frees. They must be unlocked by then and
    // must not be freed by the test as well.
    std::vector<HGLOBAL> m_own;
    std::int32_t m_handles = 0;
    std::uint32_t m_codePage = 0;
};

TEST_F(LineImageBuildTest, TrailingSpacesAreNotImagedAndTheLineComesOutAsWideAsItsRectangle)
{
    // The line covers 14 characters: 11 of "Hello world" and three trailing spaces. Only the inner
    // space is left to count as a space of the line, so lineSpaceCount is 1.
    ASSERT_EQ(f.Append("Hello world   next", f.Type(120), ComposeFixture::Para()), lc::kNoErr);
    const Piece p = Line(0, 14, 0, 3, 2400);
    LineImageHeader* h = Image(p);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Bytes(h), "Hello world");
    EXPECT_EQ(Chars(h), 11);
    EXPECT_EQ(h->runs[0].lineSpaceCount, 1);
    EXPECT_EQ(h->runs[0].lineCharCount, 11);
    // Justification takes it to the rectangle's device width exactly.
    const std::int32_t device = MulDivRound(2400, f.Fonts().Display()->DpiX(), 1440);
    EXPECT_EQ(Widths(h), device);
    EXPECT_EQ(ImageXOfChar(h, 11), device);
    EXPECT_EQ(ImageXOfChar(h, 99), device) << "clipped to the line's end";
    Unlock();
}

TEST_F(LineImageBuildTest, PairKerningNeedsTwelvePixelsOnTheScreenButNotWhenPrinting)
{
    // The text is nothing but the pairs AV and VA, so each inner position depends on whether
    // kerning was applied.
    ASSERT_EQ(f.Append("AVAVAV", f.Type(60), ComposeFixture::Para()), lc::kNoErr);
    // A 6-point line is 7 pixels high at 96 dpi, a 14.4-point one 19.
    struct Case {
        std::int16_t height;
        bool printing;
        bool kerned;
    };
    // The first two cases differ only in height and show the screen's limit; the third repeats the
    // low line while printing, where the limit does not hold.
    for (const Case c : {Case{108, false, false}, Case{288, false, true}, Case{108, true, true}}) {
        PrintingFlag() = c.printing;
        Piece p = Line(0, 6, kLineAKerned, 0, 7200, c.height);
        LineImageHeader* h = Image(p);
        ASSERT_NE(h, nullptr);
        // The characters stand where composition measured them, kerned or not: the measuring
        // font's widths and pairs at the twips target.
        lc::TypeSpec spec = h->runs[0].spec;
        // The run's length is not part of the type, so it is cleared before the spec is used to
        // ask for the measuring font.
        spec.runLength = 0;
        FontObject* font = GetMeasuringFont(spec);
        ASSERT_NE(font, nullptr);
        const std::int32_t* w = font->Widths()->Lock();
        std::int32_t amount = 0;
        // The pair lookup takes no font argument, so it depends on the measuring font fetched just
        // before. Checking that the face kerns this pair keeps the kerned cases from passing with
        // nothing to kern.
        ASSERT_EQ(FindMeasuringKern('A', 'V', &amount), 1) << "the face kerns AV";
        ASSERT_NE(amount, 0);
        const std::string text = "AVAVAV";
        std::int32_t x = 0, plain = 0;
        // The sum runs in twips and only the position is rounded, not the single widths. Three
        // letters of 100 twips at 96 dpi end at 7, 13 and 20 pixels, so their advances are 7, 6
        // and 7, where rounding each width would drift to 21. A pair is added before the check at
        // its second letter, so it belongs to the advance of the first; the line's end at 6 has no
        // pair.
        for (std::int32_t k = 0; k <= 6; ++k) {
            if (k > 0 && k < 6 && c.kerned) {
                std::int32_t pair = 0;
                ASSERT_EQ(FindMeasuringKern(static_cast<std::uint8_t>(text[k - 1]),
                                            static_cast<std::uint8_t>(text[k]), &pair),
                          1);
                x += pair;
            }
            EXPECT_EQ(AdvancesBefore(h, k), DeviceOfTwips(x))
                << "char " << k << " height " << c.height << " printing " << c.printing;
            if (k < 6) {
                x += w[static_cast<std::uint8_t>(text[k])];
                plain += w[static_cast<std::uint8_t>(text[k])];
            }
        }
        // Kerning must also show in the total, or a face whose pairs round away would let the
        // position checks pass unnoticed.
        if (c.kerned) {
            EXPECT_LT(AdvancesBefore(h, 6), DeviceOfTwips(plain)) << "the pairs close up";
        }
        // Without the kerned mark of composition nothing is kerned.
        p.line.flagsA = 0;
        // The width table is unlocked before the font's use is given back, and `w` is not read
        // after this. The same order holds wherever a font is fetched in these tests.
        font->Widths()->Unlock();
        font->ReleaseUse();
        h = Image(p);
        ASSERT_NE(h, nullptr);
        FontObject* again = GetDisplayFont(h->runs[0].spec);
        const std::int32_t* w2 = again->Widths()->Lock();
        // With the mark gone the first advance comes straight from the display font's table and no
        // longer from a rounded measured position.
        EXPECT_EQ(h->advances[0], w2['A']);
        again->Widths()->Unlock();
        again->ReleaseUse();
    }
    Unlock();
}

TEST_F(LineImageBuildTest, HyphenationPointAddsAHyphenAndTurnsCkIntoKk)
{
    ASSERT_EQ(f.Append("Dackel Zuc", f.Type(120), ComposeFixture::Para()), lc::kNoErr);
    struct Case {
        std::uint16_t flags;
        const char* bytes;
    };
    // The ck rule applies only together with the hyphen, as in German "Zucker" broken as
    // "Zuk-ker". It changes just the last c, in slot 9; the ck inside "Dackel" stays. With the ck
    // mark alone, the text is imaged as it stands.
    for (const Case c : {Case{kLineAHyphen | kLineAGermanCk, "Dackel Zuk-"},
                         Case{kLineAHyphen, "Dackel Zuc-"}, Case{kLineAGermanCk, "Dackel Zuc"}}) {
        LineImageHeader* h = Image(Line(0, 10, c.flags));
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(Bytes(h), c.bytes);
        EXPECT_EQ(Chars(h), static_cast<std::int32_t>(std::strlen(c.bytes)));
        FontObject* font = GetDisplayFont(h->runs[0].spec);
        const std::int32_t* w = font->Widths()->Lock();
        // Slot 9 holds k in the first case and c in the others, so its width has to be looked up
        // after the replacement.
        EXPECT_EQ(h->advances[9], w[h->bytes[9]]) << "the advance follows the byte";
        font->Widths()->Unlock();
        font->ReleaseUse();
    }
    Unlock();
}

TEST_F(LineImageBuildTest, FixedSpacesAreBlankRunsWithTheirWidthTableWidths)
{
    const std::string text = std::string("a") + char(25) + "b" + char(26) + char(27) + "c" +
                             char(20) + "d";
    ASSERT_EQ(f.Append(text, f.Type(120), ComposeFixture::Para()), lc::kNoErr);
    LineImageHeader* h = Image(Line(0, static_cast<std::int32_t>(text.size())));
    ASSERT_NE(h, nullptr);
    FontObject* font = GetDisplayFont(h->runs[0].spec);
    const std::int32_t* w = font->Widths()->Lock();
    // Runs: a | em | b | en thin | c | 20 | d.
    ASSERT_EQ(h->runCount, 7);
    // Neighbouring fixed spaces share a run, which is why 26 and 27 stand together. Blank and
    // letter runs alternate, so the blanks are runs 1, 3 and 5 and the letters before them are
    // runs 0, 2 and 4.
    const std::vector<std::vector<std::uint8_t>> codes = {{25}, {26, 27}, {20}};
    for (int k = 0; k < 3; ++k) {
        const LineImageRun& run = h->runs[1 + 2 * k];
        EXPECT_NE(run.flags & kRunFixedSpace, 0) << k;
        EXPECT_EQ(run.letterSpacing, 0);
        const std::int32_t first = RunFirstSlot(h, 1 + 2 * k);
        ASSERT_EQ(run.spec.runLength, codes[k].size());
        for (std::size_t j = 0; j < codes[k].size(); ++j) {
            EXPECT_EQ(h->bytes[first + j], 'M');
            EXPECT_EQ(h->advances[first + j], w[codes[k][j]]);
        }
        EXPECT_EQ(h->runs[2 * k].flags & kRunFixedSpace, 0);
    }
    // The en is rounded up when the em is odd: an em of 17 gives an en of 9, and 2 * 9 - 1 is 17
    // again.
    EXPECT_EQ(w[25], 2 * w[26] - (w[25] % 2 ? 1 : 0)) << "an en is half an em";
    EXPECT_EQ(h->runs[0].letterSpacing, 0) << "the line's letter spacing is off";
    font->Widths()->Unlock();
    font->ReleaseUse();
    Unlock();
}

TEST_F(LineImageBuildTest, SpecialCodesAreReplacedAndAnInlineGraphicTakesARunOfItsOwn)
{
    const std::string text = std::string("a") + char(4) + char(5) + char(6) + char(15) +
                             char(16) + char(9) + "b" + char(17) + "c";
    ASSERT_EQ(f.Append(text, f.Type(120), ComposeFixture::Para()), lc::kNoErr);
    LineImageHeader* h = Image(Line(0, static_cast<std::int32_t>(text.size())));
    ASSERT_NE(h, nullptr);
    // In code page 1252 the bytes 0x95, 0x96 and 0x97 are the bullet, the en dash and the em dash.
    // Codes 15 and 16 become a slash and a hyphen, while the tab and the graphic's code keep their
    // own bytes.
    const std::string expected = std::string("a\x95\x96\x97/-") + char(9) + "b" + char(17) + "c";
    EXPECT_EQ(Bytes(h), expected);
    // The bullet and the slash take what composition measured for their codes; the
    // discretionary hyphen, which composition gives no width, is shown with the hyphen's.
    lc::TypeSpec spec = h->runs[0].spec;
    spec.runLength = 0;
    FontObject* measuring = GetMeasuringFont(spec);
    ASSERT_NE(measuring, nullptr);
    const std::int32_t* m = measuring->Widths()->Lock();
    // An advance is the difference of two rounded positions, not the rounded width, so the width
    // of the "a" before the bullet has to enter on both sides.
    EXPECT_EQ(h->advances[1], DeviceOfTwips(m['a'] + m[4]) - DeviceOfTwips(m['a']));
    const std::int32_t before = m['a'] + m[4] + m[5] + m[6];
    EXPECT_EQ(h->advances[4], DeviceOfTwips(before + m[15]) - DeviceOfTwips(before));
    measuring->Widths()->Unlock();
    measuring->ReleaseUse();
    FontObject* font = GetDisplayFont(h->runs[0].spec);
    const std::int32_t* w = font->Widths()->Lock();
    // Composition gives code 16 no width, so no measured position can supply one and the display
    // font's hyphen is used.
    EXPECT_EQ(h->advances[5], w['-']);
    EXPECT_EQ(h->advances[6], 0) << "a tab takes no room in its piece";
    font->Widths()->Unlock();
    font->ReleaseUse();
    // a...b | the graphic | c; no object is anchored in this story.
    ASSERT_EQ(h->runCount, 3);
    EXPECT_NE(h->runs[1].flags & kRunInlineGraphic, 0);
    EXPECT_EQ(h->runs[1].spec.runLength, 1);
    // A key of -1 marks a graphic run for which no anchored object was found; the run is still
    // made, so the slots stay in step with the text.
    EXPECT_EQ(h->runs[1].anchorKey, -1);
    EXPECT_EQ(h->runs[0].flags & kRunInlineGraphic, 0);
    EXPECT_EQ(h->runs[2].flags & kRunInlineGraphic, 0);
    Unlock();
}

TEST_F(LineImageBuildTest, CaseAndShiftsFollowTheTypeSpec)
{
    lc::TypeSpec caps = f.Type(120);
    caps.styleBits |= kFontStyleAllCaps;
    lc::TypeSpec small = f.Type(120);
    small.styleBits |= kFontStyleSmallCaps;
    lc::TypeSpec super = f.Type(120);
    super.styleBits |= kFontStyleSuperior;
    super.superscriptPosition = 333;
    // The sharp s has no single capital here and grows to two letters, so nine characters of text
    // give ten bytes in the image. Slot numbers and text positions differ from there on.
    ASSERT_EQ(f.Append("ab\xDF", caps, ComposeFixture::Para()), lc::kNoErr);
    ASSERT_EQ(f.Append("Small", small, ComposeFixture::Para()), lc::kNoErr);
    ASSERT_EQ(f.Append("x", super, ComposeFixture::Para()), lc::kNoErr);
    LineImageHeader* h = Image(Line(0, 9));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Bytes(h), "ABSSSMALLx");
    // All caps | S | MALL (small caps part) | superscript.
    ASSERT_EQ(h->runCount, 4);
    // Letters that were capitals already lose the small caps bit and are set at full size; only
    // the ones raised from lower case keep it. That difference is what splits "Small" into two
    // runs.
    EXPECT_EQ(h->runs[1].spec.styleBits & kFontStyleSmallCaps, 0);
    EXPECT_NE(h->runs[2].spec.styleBits & kFontStyleSmallCaps, 0);
    // 12 pt x 2 x 333 / 1000 = 79.92 -> 80 twips up, about 5 pixels.
    const std::int32_t up = MulDivRound(80, f.Fonts().Display()->DpiY(), 1440);
    // Device y grows downward, so a raised run has a negative shift.
    EXPECT_EQ(h->runs[3].baselineShift, -up);
    EXPECT_EQ(h->runs[0].baselineShift, 0);
    Unlock();
}

// Story text: a page-number marker in a right-aligned piece on a master page.
TEST_F(LineImageBuildTest, PageNumberOnAMasterShowsTheMarkerAndRightAlignmentMovesIt)
{
    ASSERT_EQ(f.Append(std::string("p") + char(24), f.Type(120), ComposeFixture::Para()),
              lc::kNoErr);
    // A master list with a right master.
    std::int16_t listId = -1;
    // The marker's text depends on the page that the block is on, so the publication needs a real
    // master record before the image is built. The list is created, filled and closed first, and
    // only then entered in the settings.
    ASSERT_EQ(FSNewList(CurrentPub().store, kMasterPageRecordType, &listId), lc::kNoErr);
    HSTORELIST masters = 0;
    ASSERT_EQ(OpenStoreList(CurrentPub().store, listId, 1, &masters), lc::kNoErr);
    MasterPageRecord master{};
    master.kind = 3;
    // Index -2 adds at the end of the list. As the list is new, the record lands at index 0, where
    // its id is read next.
    ASSERT_EQ(FSInsertBytes(masters, -2, 1, 0, &master), lc::kNoErr);
    const std::int32_t masterId = FSIdAtIndex(masters, 0);
    lc::IgnoreCode(CloseStoreList(&masters), "test");
    {
        CurrentPubChange change;
        change->settings.masterListId = listId;
    }
    StoryBlockRecord block{};
    block.pageId = masterId;
    block.flags = kBlockOnMaster;

    char expected[32] = {};
    lc::FormatPageNumber(lc::kPageRightMaster, 0, "", expected, sizeof expected, true);
    // An empty marker would make the byte comparison below pass without showing any replacement.
    ASSERT_GT(std::strlen(expected), 0u);

    Piece p = Line(0, 2, lc::kAlignRight, 0, 2880);
    LineImageHeader* h = Image(p, block);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Bytes(h), std::string("p") + expected);
    const std::int32_t device = MulDivRound(2880, f.Fonts().Display()->DpiX(), 1440);
    // The shifts are left out of this sum on purpose: what the widths leave of the 2880 twips, 192
    // pixels at 96 dpi, is exactly the shift expected on the first run.
    std::int32_t natural = 0;
    for (std::int32_t r = 0; r < h->runCount; ++r)
        natural += h->runs[r].width;
    EXPECT_EQ(h->runs[0].xShift, device - natural) << "moved right by what is left over";
    EXPECT_EQ(h->runs[0].charExtra, 0) << "not spread over the letters";
    EXPECT_EQ(ImageXOfChar(h, Chars(h)), device);
    // Left aligned: no move, nothing spread.
    p.line.flagsA = lc::kAlignLeft;
    h = Image(p, block);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->runs[0].xShift, 0);
    EXPECT_EQ(h->runs[0].charExtra, 0);
    Unlock();
}

TEST_F(LineImageBuildTest, LeaderKeepsOnePointFreeOnBothSides)
{
    {
        CurrentPubChange change;
        // A leader is a pair of bytes without a terminator, and a tab stop's `leader` is the index
        // into this table.
        std::memcpy(change->settings.tabLeaders[1], "..", 2);
        std::memcpy(change->settings.tabLeaders[2], "  ", 2);
    }
    lc::TabStop stop{};
    stop.leader = 1;
    const std::int32_t point = MulDivRound(20, f.Fonts().Display()->DpiX(), 1440);
    // The tab is at 100 and the stop at 400. The three text ends lie well before the tab, on it,
    // and one pixel before it. If a dot is 4 pixels wide and a point is 1, an end at 99 lets the
    // leader start at 100, while an end at 100 pushes it to the next grid place, 104.
    for (const std::int32_t textEnd : {10, 100, 99}) {
        // `start` carries the end of the text in and the leader's first x out, so it has to be set
        // again before each call.
        std::int32_t start = textEnd;
        HGLOBAL image = BuildLeaderImage(stop, f.Type(120), 100, &start, 400);
        ASSERT_NE(image, 0u);
        LineImageHeader* h = LockLineImage(image);
        ASSERT_NE(h, nullptr);
        const std::int32_t d = h->advances[0];
        ASSERT_GT(d, 0);
        EXPECT_EQ(h->slotCount, h->runs[0].spec.runLength);
        EXPECT_EQ(h->bytes[0], '.');
        EXPECT_GE(start, std::max(100, textEnd + point)) << textEnd;
        // Counting the grid from the tab and not from the text makes dots line up between lines
        // whose text ends at different places.
        EXPECT_EQ((start - 100) % d, 0) << "on the pattern's grid from the tab";
        EXPECT_LE(start + h->runs[0].width, 400 - point);
        // One more dot would cross the free point before the stop; together with the check above
        // this fixes the number of dots.
        EXPECT_GT(start + h->runs[0].width + d, 400 - point) << "as many as fit";
        UnlockLineImage(image);
        FreeLineImage(image);
    }
    std::int32_t start = 10;
    stop.leader = 2;
    EXPECT_EQ(BuildLeaderImage(stop, f.Type(120), 100, &start, 400), 0u) << "spaces: none";
    stop.leader = 1;
    // From 396, the first place allowed after the text, only 3 pixels remain up to 399, so no dot
    // on the grid fits.
    start = 395;
    EXPECT_EQ(BuildLeaderImage(stop, f.Type(120), 100, &start, 400), 0u) << "no room";
}

TEST_F(LineImageBuildTest, SmallOperations)
{
    std::int32_t length = 0;
    const std::uint8_t* one = CharCodeBytes(65, &length);
    EXPECT_EQ(length, 1);
    EXPECT_EQ(one[0], 65);
    // A code above 255 is split with the high byte first, which is the order of lead and trail
    // byte in text.
    const std::uint8_t* two = CharCodeBytes(0xB0A1, &length);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(two[0], 0xB0);
    EXPECT_EQ(two[1], 0xA1);
    EXPECT_EQ(IsParenPair(40, 33), 1);
    EXPECT_EQ(IsParenPair(40, 40), 0);
    EXPECT_EQ(IsParenPair(33, 34), 0);
    EXPECT_EQ(SpecialCharGlyph(15, 0), '/');
    EXPECT_EQ(SpecialCharGlyph(4, 0), 149);
    EXPECT_EQ(SpecialCharGlyph(10, 0), 147);
    // Code 147 is a curly quote in 1252, but a lead byte in a double-byte code page, where it
    // would swallow the byte after it. The plain quote avoids that.
    EXPECT_EQ(SpecialCharGlyph(10, 3), '"') << "no lone lead byte in a double-byte font";
    EXPECT_EQ(SpecialCharGlyph(9, 0), ' ');
    EXPECT_EQ(IsLowerCaseLetter('a', 0), 1);
    EXPECT_EQ(IsLowerCaseLetter('A', 0), 0);
    EXPECT_EQ(IsLowerCaseLetter(0xE9, 0), 1);
    // The same byte is a lower-case e acute in a single-byte font and half a character in a
    // double-byte one, so it must not be changed by all caps or small caps there.
    EXPECT_EQ(IsLowerCaseLetter(0xE9, 3), 0);
}

// Korean and Latin on one line: x positions by the image agree with its advances and runs.
TEST_F(LineImageBuildTest, MixedLatinAndKoreanPositionsAgreeWithTheAdvances)
{
    lc::SetSystemCodePage(949);
    const std::int16_t font = f.Fonts().AddFont("NanumGothic", 129);
    ASSERT_GE(font, 0);
    std::string text;
    // In code page 949 the text takes 23 bytes for 18 characters, because the five Hangul
    // syllables take two bytes each. The line's charCount is given in bytes, while ImageXOfChar
    // counts characters.
    ASSERT_EQ(lc::Utf8ToCodePage("Seoul \xEC\x84\x9C\xEC\x9A\xB8(\xED\x95\x9C\xEA\xB5\xAD) "
                                 "abc \xEB\x8B\xA4",
                                 949, &text),
              lc::kNoErr);
    lc::ParaSpec para = ComposeFixture::Para();
    ASSERT_EQ(f.Append(text, FontFixture::Spec(font, 120), para), lc::kNoErr);
    const auto n = static_cast<std::int32_t>(text.size());
    for (const std::int16_t width : {std::int16_t{3000}, std::int16_t{5000}}) {
        Piece p = Line(0, n, lc::kAlignJustify, 0, width);
        LineImageHeader* h = Image(p);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(Bytes(h), text);
        bool sawDouble = false;
        for (std::int32_t r = 0; r < h->runCount; ++r)
            sawDouble = sawDouble || (h->runs[r].flags & kRunDoubleByte) != 0;
        EXPECT_TRUE(sawDouble);
        // Character by character.
        std::vector<std::int32_t> byImage;
        // Goes one past the last character, so the end of the line is compared as well.
        for (std::int32_t c = 0; c <= Chars(h); ++c)
            byImage.push_back(ImageXOfChar(h, c));
        std::vector<std::int32_t> bySums;
        std::int32_t x = 0;
        for (std::int32_t r = 0; r < h->runCount; ++r) {
            x += h->runs[r].xShift;
            const std::int32_t first = RunFirstSlot(h, r);
            // The characters of the run, by their slot counts.
            std::int32_t ch = 0, slot = 0;
            // Slots and characters run apart after the first double-byte letter, so the run's
            // first character is found by adding up slot counts from the start of the line until
            // its first slot is reached.
            while (slot < first) {
                slot += h->slotCounts[ch];
                ++ch;
            }
            std::int32_t offset = 0;
            while (offset < h->runs[r].spec.runLength) {
                // Steps by whole characters, so a sum is never taken in the middle of a
                // double-byte one. The run's shift is in x already and SumAdvances supplies only
                // the part within the run.
                bySums.push_back(x + SumAdvances(h, r, first, offset));
                offset += h->slotCounts[ch++];
            }
            EXPECT_EQ(SumAdvances(h, r, first, h->runs[r].spec.runLength), h->runs[r].width)
                << "run " << r;
            x += h->runs[r].width;
        }
        bySums.push_back(x);
        EXPECT_EQ(byImage, bySums) << "width " << width;
        EXPECT_EQ(x, MulDivRound(width, f.Fonts().Display()->DpiX(), 1440));
        // LineImageOffsetAt takes the handle instead of the header and must give the same
        // position.
        EXPECT_EQ(LineImageOffsetAt(m_locked, 3), byImage[3]);
    }
    Unlock();
}

// A range-attribute run of `length` characters: kind, text, flags, spacing and the kind-2
// percentage.
std::vector<std::uint8_t> RangeRun(std::uint16_t length, std::uint16_t kind, const char* text,
                                   std::uint16_t flags = 0, std::int16_t spacing = 0,
                                   std::int16_t percent = 0)
{
    // The record holds 16-bit little-endian words: length at 0, kind at 2, text length at 4, the
    // text from 6, spacing at 46, percentage at 48 and flags at 50. The text must fit the 40 bytes
    // before the spacing. All else stays zero, including the font at 52, for which the image then
    // takes the base font.
    std::vector<std::uint8_t> r(kRangeRecordSize, 0);
    lc::StoreLE16(r.data(), length);
    lc::StoreLE16(r.data() + 2, kind);
    const std::size_t n = std::strlen(text);
    lc::StoreLE16(r.data() + 4, static_cast<std::uint16_t>(n));
    std::memcpy(r.data() + 6, text, n);
    lc::StoreLE16(r.data() + 46, static_cast<std::uint16_t>(spacing));
    lc::StoreLE16(r.data() + 48, static_cast<std::uint16_t>(percent));
    lc::StoreLE16(r.data() + 50, flags);
    return r;
}

// Replaces the story's range-attribute runs.
void SetRanges(StoryStorage* story, const std::vector<std::vector<std::uint8_t>>& runs)
{
    const HSTORELIST list = story->lists[kSlotRangeAttrs];
    ASSERT_NE(list, 0u);
    const std::uint32_t old = FSGetListElementCount(list);
    if (old > 0) {
        ASSERT_EQ(FSChangeElements(list, 1, 0, old, 0, 0), lc::kNoErr);
    }
    // A record gives only its length, so the runs cover the text end to end in this order and a
    // stretch without annotation needs a kind 0 run. The cache is reset afterwards because it
    // could still describe the old runs.
    for (const auto& r : runs) {
        ASSERT_EQ(FSInsertBytes(list, -2, 1, 0, r.data()), lc::kNoErr);
    }
    *CacheOfSlot(story, kSlotRangeAttrs) = RunCache{};
}

TEST_F(LineImageBuildTest, AnnotationSpansAndTheirImages)
{
    ASSERT_EQ(f.Append("The Mountains here", f.Type(200), ComposeFixture::Para()), lc::kNoErr);
    // The three runs cover "The ", "Mountains" and " here", 4 + 9 + 5 = 18 characters. The kind 0
    // run only fills the gap, so two annotations are expected, starting at bytes 4 and 13.
    SetRanges(f.Story(), {RangeRun(4, 0, ""), RangeRun(9, 1, "ab", 0, 10),
                          RangeRun(5, 3, "*")});
    LineImageHeader* h = Image(Line(0, 18, 0, 0, 7200, 480));
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->annotationCount, 2);
    const LineAnnotation above = h->annotations[0];
    const LineAnnotation marks = h->annotations[1];
    EXPECT_EQ(above.firstByte, 4);
    EXPECT_EQ(lc::LoadLE16(above.range), 9) << "the length word holds the base bytes";
    EXPECT_EQ(lc::LoadLE16(above.range + 52), static_cast<std::uint16_t>(f.Font()))
        << "the base font where the record gives none";
    EXPECT_EQ(marks.firstByte, 13);
    EXPECT_EQ(lc::LoadLE16(marks.range), 5);
    // Automatic leading, kind 1: half of 20 points plus 1 point of spacing, 11 points.
    EXPECT_GE(h->annotationHeight, MulDivRound(220, f.Fonts().Display()->DpiY(), 1440));

    const std::int32_t base = AnnotationBaseWidth(h, above.runIndex, above, above.firstByte);
    EXPECT_EQ(base, ImageXOfChar(h, 13) - ImageXOfChar(h, 4));

    // The base image `h` has to stay locked throughout, since every annotation image is measured
    // from it. The new image is recorded in m_own before it is locked, so m_own.back() is the
    // handle to unlock after each check.
    auto build = [&](const LineAnnotation& a) {
        const HGLOBAL image = BuildAnnotationImage(h, a.runIndex, a, a.firstByte);
        EXPECT_NE(image, 0u);
        m_own.push_back(image);
        return LockLineImage(image);
    };
    // Kind 1, centred over the base.
    LineImageHeader* a = build(above);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Bytes(a), "ab");
    EXPECT_NE(a->flags & kLineImageAnnotation, 0);
    EXPECT_EQ(a->firstGlyphX, (base - Widths(a)) / 2);
    UnlockLineImage(m_own.back());
    // Spread over the base: exactly as wide, from its left.
    LineAnnotation spread = above;
    lc::StoreLE16(spread.range + 50, 0x0020);
    a = build(spread);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->firstGlyphX, 0);
    // The last letter must end at the base's right edge, so it starts one advance before it. All
    // the room goes between the letters and none after the last.
    EXPECT_EQ(ImageXOfChar(a, 1), base - AdvanceAt(a, 0, 1));
    UnlockLineImage(m_own.back());
    // Kind 3: one mark per base character, centre over centre.
    a = build(marks);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(Chars(a), 5);
    // The glyph's own width is needed here, because a mark's advance also carries the gap to the
    // next mark.
    const std::int32_t markWidth = [&] {
        FontObject* font = GetDisplayFont(a->runs[0].spec);
        const std::int32_t w = font->Widths()->Lock()['*'];
        font->Widths()->Unlock();
        font->ReleaseUse();
        return w;
    }();
    for (std::int32_t k = 0; k < 5; ++k) {
        const std::int32_t baseLeft = ImageXOfChar(h, 13 + k) - ImageXOfChar(h, 13);
        // The centres are compared doubled, which avoids half pixels; a tolerance of 2 is
        // therefore one pixel. The base is single-byte text, so 13 + k serves as both character
        // and slot index. The space before "here" gets a mark too.
        const std::int32_t baseCentre = baseLeft * 2 + AdvanceAt(h, marks.runIndex, 13 + k);
        const std::int32_t markCentre = (a->firstGlyphX + ImageXOfChar(a, k)) * 2 + markWidth;
        EXPECT_LE(std::abs(markCentre - baseCentre), 2) << "mark " << k;
    }
    UnlockLineImage(m_own.back());
    // Kind 4: two lines split at the last space, each spread over the base.
    LineAnnotation two = above;
    // The spread flag stays clear in this copy, yet both lines must fill the base: kind 4 spreads
    // by itself.
    lc::StoreLE16(two.range + 2, 4);
    lc::StoreLE16(two.range + 4, 5);
    std::memcpy(two.range + 6, "ab cd", 5);
    a = build(two);
    ASSERT_NE(a, nullptr);
    ASSERT_GE(a->runCount, 2);
    EXPECT_LT(a->runs[0].baselineShift, 0);
    EXPECT_EQ(a->runs[a->runCount - 1].baselineShift, 0);
    // Character positions run back to 0 where the second line begins, so in such an image x does
    // not grow steadily with the character index.
    const std::int32_t second = ImageXOfChar(a, 2);
    EXPECT_EQ(second, 0) << "the second line starts at the base's left again";
    EXPECT_EQ(ImageXOfChar(a, 5), base) << "the second line spread to the base width";
    UnlockLineImage(m_own.back());
    // Kind 2: beside the base, each advance but the last widened by the percentage.
    LineAnnotation beside = above;
    lc::StoreLE16(beside.range + 2, 2);
    lc::StoreLE16(beside.range + 48, 50);
    a = build(beside);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a->flags & kLineImageAnnotationKind2, 0);
    FontObject* font = GetDisplayFont(a->runs[0].spec);
    const std::int32_t* w = font->Widths()->Lock();
    // A percentage of 50 makes an advance one and a half times as wide, 10 pixels becoming 15. The
    // last letter keeps its width, so no gap follows it.
    EXPECT_EQ(a->advances[0], MulDivRound(w['a'], 150, 100));
    EXPECT_EQ(a->advances[1], w['b']);
    font->Widths()->Unlock();
    font->ReleaseUse();
    UnlockLineImage(m_own.back());
    Unlock();
}

// Tracking: the letter-space word in thousandths of the em, truncated, on every letter.
TEST_F(LineImageBuildTest, TrackingAddsItsAdvanceToEveryCharacter)
{
    lc::TypeSpec spec = f.Type(120);
    spec.kerning = 250;
    ASSERT_EQ(f.Append("wide", spec, ComposeFixture::Para()), lc::kNoErr);
    LineImageHeader* h = Image(Line(0, 4));
    ASSERT_NE(h, nullptr);
    FontObject* font = GetDisplayFont(h->runs[0].spec);
    const std::int32_t* w = font->Widths()->Lock();
    // Code 25 is the em space, so its width is the em in pixels. An em of 16 gives 16 * 250 / 1000
    // = 4 pixels a letter; with 17 the result would be 4 and a remainder of 250, which the run
    // keeps beside it.
    const std::int32_t track = w[25] * 250 / 1000;
    EXPECT_EQ(h->runs[0].trackAdvance, track);
    EXPECT_EQ(h->runs[0].trackRemainder, w[25] * 250 % 1000);
    EXPECT_EQ(h->runs[0].trackWidth, 4 * track);
    // The characters stand where composition measured them: the measuring font's widths and
    // the track of its em (a quarter of 240 twips, no fraction to carry).
    lc::TypeSpec measured = h->runs[0].spec;
    measured.runLength = 0;
    FontObject* measuring = GetMeasuringFont(measured);
    ASSERT_NE(measuring, nullptr);
    const std::int32_t* m = measuring->Widths()->Lock();
    PerMilleSplit split{};
    ASSERT_TRUE(ApplyTracking(spec.kerning, spec.track, spec.styleBits, spec.font,
                              static_cast<std::int16_t>(spec.size / 10), 240, &split));
    // The expected positions below add only the whole part, which is right only when nothing is
    // left over to carry between letters.
    ASSERT_EQ(split.remainder, 0);
    std::int32_t x = 0;
    for (int k = 0; k < 4; ++k) {
        const std::int32_t next = x + m[static_cast<std::uint8_t>("wide"[k])] + split.whole;
        EXPECT_EQ(h->advances[k], DeviceOfTwips(next) - DeviceOfTwips(x)) << k;
        x = next;
    }
    measuring->Widths()->Unlock();
    measuring->ReleaseUse();
    font->Widths()->Unlock();
    font->ReleaseUse();
    Unlock();
}

// A piece that reaches past the story's text cannot be read: no image, nothing left behind.
TEST_F(LineImageBuildTest, UnreadableTextGivesNoImage)
{
    ASSERT_EQ(f.Append("short", f.Type(120), ComposeFixture::Para()), lc::kNoErr);
    const Piece good = Line(0, 5);
    // A good line comes first so that a shared block exists; otherwise the later check could not
    // tell that the failed build released it.
    ASSERT_NE(BuildLineImage(f.Story(), good.line, good.first, good.rect, {}), 0u);
    const Piece bad = Line(2, 40);
    EXPECT_EQ(BuildLineImage(f.Story(), bad.line, bad.first, bad.rect, {}), 0u);
    EXPECT_EQ(SharedLineImage(), 0u) << "the shared block went with the failure";
    EXPECT_EQ(BuildLineImage(nullptr, good.line, 0, good.rect, {}), 0u);
    // Later lines build again.
    EXPECT_NE(BuildLineImage(f.Story(), good.line, good.first, good.rect, {}), 0u);
}

// Growing: a piece longer than the first capacities (runs and slots) images whole.
TEST_F(LineImageBuildTest, LongPiecesWithManyRunsGrowTheImage)
{
    lc::ParaSpec para = ComposeFixture::Para();
    std::string all;
    for (int k = 0; k < 60; ++k) {
        // The alternating sizes keep neighbouring words from joining into one run, so 60 words
        // must give 60 runs.
        lc::TypeSpec spec = f.Type(static_cast<std::uint16_t>(100 + (k % 2) * 20));
        const std::string word = "ab" + std::to_string(k) + " ";
        ASSERT_EQ(f.Append(word, spec, para), lc::kNoErr);
        all += word;
    }
    const auto n = static_cast<std::int32_t>(all.size());
    // No trailing spaces are declared, so the space after the last word is imaged too and the
    // bytes match the whole text. The width of 30000 still fits the record's 16 bits.
    LineImageHeader* h = Image(Line(0, n, 0, 0, 30000));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->runCount, 60);
    EXPECT_EQ(Bytes(h), all);
    EXPECT_GE(h->runCapacity, 60);
    std::int32_t slots = 0;
    for (std::int32_t r = 0; r < h->runCount; ++r)
        slots += h->runs[r].spec.runLength;
    // The run lengths must add up to the slot count; a growth step that lost or doubled slots
    // would break this even where the bytes look right.
    EXPECT_EQ(slots, h->slotCount);
    Unlock();
}

TEST_F(LineImageBuildTest, PrivateImagesBelongToTheCallerAndTheSharedOneIsReused)
{
    ASSERT_EQ(f.Append("shared", f.Type(120), ComposeFixture::Para()), lc::kNoErr);
    const Piece p = Line(0, 6);
    const HGLOBAL a = BuildLineImage(f.Story(), p.line, p.first, p.rect, {});
    const HGLOBAL b = BuildLineImage(f.Story(), p.line, p.first, p.rect, {});
    ASSERT_NE(a, 0u);
    // Equal handles mean that a second build overwrites the first image, so a caller that needs
    // two lines at once has to ask for private ones.
    EXPECT_EQ(a, b);
    EXPECT_EQ(SharedLineImage(), a);
    f.Story()->flags = static_cast<std::int16_t>(f.Story()->flags | kStoryPrivateLineImages);
    const HGLOBAL own = BuildLineImage(f.Story(), p.line, p.first, p.rect, {});
    ASSERT_NE(own, 0u);
    EXPECT_NE(own, a);
    m_own.push_back(own);
    // The flag is cleared again so that the build below goes back to the shared block.
    f.Story()->flags = static_cast<std::int16_t>(f.Story()->flags & ~kStoryPrivateLineImages);
    // A shared block left locked cannot be resized: it is let go and the line gives none.
    LineImageHeader* locked = LockLineImage(a);
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(BuildLineImage(f.Story(), p.line, p.first, p.rect, {}), 0u);
    // After the failed build nothing else refers to this block, so the test unlocks it and frees
    // it itself, in that order.
    UnlockLineImage(a);
    FreeLineImage(a);
    EXPECT_EQ(SharedLineImage(), 0u);
}

// Whole stories: compose, then image every line of the block; each comes out as wide as its
// piece (justified pieces up to the interval), with positions that add up.
std::string Prose(std::size_t bytes)
{
    static const char* words[] = {"layout", "of", "the", "page", "composes", "text", "into",
                                  "lines", "AVA", "Wolf", "quick", "brown", "typeface"};
    std::string s;
    // The fixed seed gives the same text on every run, so a failure can be repeated. The words are
    // picked from the high bits because the low bits of such a generator repeat after a short
    // cycle. About one word in eleven ends its paragraph, and "AVA" and "Wolf" bring in kerning
    // pairs.
    std::uint32_t seed = 7;
    while (s.size() < bytes) {
        seed = seed * 1103515245u + 12345u;
        s += words[(seed >> 16) % 13];
        s += (seed >> 8) % 11 == 0 ? "\r" : " ";
    }
    s += "\r";
    return s;
}

std::int32_t LengthOf(std::int32_t twips)
{
    // Scales the width by itself, not as the difference of two rounded edges, so the expected
    // width does not depend on where the piece stands in its block.
    const ViewTransform& t = CurrentPub().view;
    return MulDivRound(twips, t.numX, t.denX);
}

struct Imaged {
    std::int32_t lines = 0;
    // Lines that gave no image, or whose end, run sum or character count is wrong. A line can be
    // counted here and still be exact, as `exact` looks only at the end position.
    std::int32_t mismatched = 0;
    std::int32_t exact = 0;      // as wide as the piece to the unit
    // Time for the whole loop, the checks included, and not for building alone.
    double seconds = 0;
};

Imaged ImageAllLines(ComposeFixture& f, std::int32_t block)
{
    Imaged out;
    const std::vector<StoryBlockRecord> blocks = f.Blocks();
    const SEGMENT seg = f.BlockObject(block);
    const ShortRect bounds = seg.bounds;
    std::int32_t firstLine = 0, first = 0;
    // Blocks store only their own counts, so the first line and first character of this one are
    // the sums over the blocks before it.
    for (std::int32_t k = 0; k < block; ++k) {
        firstLine += blocks[static_cast<std::size_t>(k)].lineCount;
        first += blocks[static_cast<std::size_t>(k)].charCount;
    }
    const std::vector<LineRecord> lines = f.Lines();
    std::int32_t y = 0, rowHeight = 0;
    const auto start = std::chrono::steady_clock::now();
    for (std::int32_t i = 0; i < blocks[static_cast<std::size_t>(block)].lineCount; ++i) {
        const LineRecord& r = lines[static_cast<std::size_t>(firstLine + i)];
        // A row can consist of several pieces. A record with height 0 takes the height already set
        // for its row, so rowHeight is kept from record to record.
        if (r.height != 0)
            rowHeight = r.height;
        if (LineRecordKind(r) == kRecordText && r.charCount > 0) {
            const auto left = static_cast<std::int16_t>(bounds.left + r.x);
            const auto top = static_cast<std::int16_t>(bounds.top + y);
            const ShortRect rect(left, top, static_cast<std::int16_t>(left + r.width),
                                 static_cast<std::int16_t>(top + rowHeight));
            const HGLOBAL image =
                BuildLineImage(f.Story(), r, first, rect, blocks[static_cast<std::size_t>(block)]);
            ++out.lines;
            LineImageHeader* h = image ? LockLineImage(image) : nullptr;
            if (!h) {
                ++out.mismatched;
            } else {
                const std::int32_t device = LengthOf(r.width);
                std::int32_t chars = 0;
                while (h->slotCounts[chars] != kSlotCountEnd)
                    ++chars;
                // Justification takes every line to its piece's width, kerned or not.
                std::int32_t sum = 0;
                for (std::int32_t k = 0; k < h->runCount; ++k)
                    sum += h->runs[k].width + h->runs[k].xShift;
                const std::int32_t x = ImageXOfChar(h, chars);
                if (x == device)
                    ++out.exact;
                // The image must hold the line's characters without trailing spaces, plus an added
                // hyphen: 40 characters with no trailing space and a hyphen give 41. The
                // comparison with charCount holds because the prose is single-byte text.
                if (x != sum || x != device ||
                    chars != r.charCount - LineTrailingSpaces(r) +
                                 ((r.flagsA & kLineAHyphen) ? 1 : 0)) {
                    // Only the first five are reported in full, so a general error does not flood
                    // the output; the rest are still counted.
                    if (out.mismatched < 5)
                        ADD_FAILURE() << "line " << i << ": x " << x << " runs " << sum
                                      << " for " << device << ", " << chars << " characters of "
                                      << r.charCount << " flags " << std::hex << r.flagsA << " "
                                      << r.flagsB;
                    ++out.mismatched;
                }
                // Unlocking before the next line lets the builder use the shared block again.
                UnlockLineImage(image);
            }
        }
        // Records that are not imaged still cover characters, so the position moves on for them as
        // well. The y position moves only when the row is complete.
        first += r.charCount;
        if (!LineContinuesRow(r))
            y += rowHeight;
    }
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return out;
}

TEST_F(LineImageBuildTest, ComposedJustifiedStoryImagesEveryLineToItsWidth)
{
    lc::ParaSpec para = ComposeFixture::Para();
    para.alignment = lc::kAlignJustify;
    ASSERT_EQ(f.Append(Prose(6000), f.Type(100), para), lc::kNoErr);
    f.AddBlock(0, {1440, 1440, 8640, 30000});
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    // 100 %, 200 % and 25 % (where the lines are too low to kern on the screen), and printing.
    const std::int16_t dpi = f.Fonts().Display()->DpiX();
    struct Case {
        std::int16_t zoom;
        bool printing;
    };
    for (const Case c : {Case{256, false}, Case{128, false}, Case{1024, false}, Case{256, true}}) {
        {
            CurrentPubChange change;
            change->view.zoom = c.zoom;
            // The zoom divides, with 256 standing for 100 %: at 96 dpi, 128 gives 192 pixels per
            // inch and 1024 gives 24. The story is composed once and not again for the other
            // views, so the same twips widths must work at every scale.
            change->view.numX = change->view.numY = static_cast<std::int16_t>(dpi * 256 / c.zoom);
        }
        PrintingFlag() = c.printing;
        const Imaged result = ImageAllLines(f, 0);
        // Without a lower limit on the lines, a story that failed to flow into the block would
        // pass with no mismatches.
        EXPECT_GT(result.lines, 50);
        EXPECT_EQ(result.mismatched, 0) << "zoom " << c.zoom << " printing " << c.printing;
    }
}

// One run at full size: every line of a story of about a megabyte (LC_LINE_IMAGE_BENCH=1).
TEST_F(LineImageBuildTest, FullSizeStoryTimePerLine)
{
    if (!std::getenv("LC_LINE_IMAGE_BENCH"))
        GTEST_SKIP() << "set LC_LINE_IMAGE_BENCH=1 to image a 1 MB story";
    lc::ParaSpec para = ComposeFixture::Para();
    para.alignment = lc::kAlignJustify;
    ASSERT_EQ(f.Append(Prose(1 << 20), f.Type(100), para), lc::kNoErr);
    f.AddBlock(0, {720, 720, 11520, 32000});
    // With the block above this makes 801 blocks. Text that does not fit them stays unplaced and
    // is not imaged.
    for (int k = 0; k < 800; ++k)
        f.AddBlock(0, {720, 720, 11520, 32000});
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    Imaged all;
    const auto blocks = static_cast<std::int32_t>(f.Blocks().size());
    for (std::int32_t b = 0; b < blocks; ++b) {
        const Imaged one = ImageAllLines(f, b);
        all.lines += one.lines;
        all.mismatched += one.mismatched;
        all.exact += one.exact;
        all.seconds += one.seconds;
    }
    // Counts the characters that reached a block, so the printed line shows how much of the story
    // the timing covers.
    std::int64_t placed = 0;
    for (const StoryBlockRecord& b : f.Blocks())
        placed += b.charCount;
    std::printf("imaged %d lines (%lld of %u characters, %d exactly as wide as composed) in "
                "%.3f s: %.2f us per line\n",
                all.lines, static_cast<long long>(placed), StoryCharCount(f.Story()), all.exact,
                all.seconds,
                all.lines ? all.seconds * 1e6 / all.lines : 0.0);
    EXPECT_EQ(all.mismatched, 0);
}

}  // namespace
