// What the layout tells its views after an edit (the band that changed, not the whole view),
// and its questions about where text is: shown or not, the lines of a range, the ends of a
// line, a range brought into view, a resize and a reset.
#include "storyeditor/tests/LayoutFixture.h"

#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/win/Gdi.h"
#include "text/GenStory.h"
#include "text/Paragraphs.h"
#include "text/StoryObject.h"
#include "text/StoryTextBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps what a layout announces, in the order it was heard, so a test can clear the log, make one
// edit and look at just the bands that edit caused. The three values of the message are narrowed
// to 16 bits and stored in the order kind, count, detail.
struct BandLog : lc::toolbox::Dependent {
    std::vector<LayoutDirtyBand> bands;
    // A static function, because the listener is registered as an object and a function pointer.
    // The cast holds because OpenWithLog pairs this function with a BandLog and nothing else.
    static void Heard(lc::toolbox::Dependent& self, const lc::toolbox::DependentMessage& m)
    {
        static_cast<BandLog&>(self).bands.push_back(
            {static_cast<std::int16_t>(m.kind), static_cast<std::int16_t>(m.count),
             static_cast<std::int16_t>(m.detail)});
    }
};

// Opens a layout on known text with a log attached, then compares its answers with the offsets the
// text was built from. Most of the expected numbers come from the size of one paragraph: 11 words
// of four letters, ten spaces and a mark make 55 bytes, so paragraph p, counted from 0, starts at
// byte 55 * p.
class StoryLayoutBandsTest : public LayoutFixture {
protected:
    // Paragraphs of `words` four-letter words each.
    static std::string Paragraphs(int count, int words)
    {
        std::string out;
        for (int p = 0; p < count; ++p) {
            // The last word gets no space, so the mark follows it directly. With 11 words that is
            // 11 * 4 + 10 + 1 = 55 bytes, which the tests use as a literal: change the word length
            // here and their offsets are wrong. The letter depends on p + w, so neighbouring words
            // differ, and so do the starts of neighbouring paragraphs.
            for (int w = 0; w < words; ++w)
                out += std::string(4, static_cast<char>('a' + (p + w) % 26)) + (w + 1 < words ? " " : "");
            out += '\r';
        }
        return out;
    }
    // The log is attached after the layout is made, so bands announced during construction are not
    // in it. The checks are EXPECT because a fatal gtest assertion cannot be used in a function
    // that returns a value; the tests check the pointer themselves.
    StoryTextLayout* OpenWithLog(std::uint32_t at, std::int16_t height)
    {
        StoryTextLayout* layout = Open(at, 300, height, kMonoFont);
        EXPECT_TRUE(lc::toolbox::IsObjectConstructed(layout));
        EXPECT_EQ(layout->Listeners().Add(&m_log, &BandLog::Heard), lc::kNoErr);
        return layout;
    }
    // The line tops the layout keeps against those of its table's records.
    static void ExpectTopsFollowTheRecords(StoryTextLayout* layout)
    {
        // Adds up the record heights independently of the layout. With heights 16, 16 and 20 the
        // tops must be 0, 16 and 32. A repair that changed a record but not the stored tops below
        // it fails at the first line after the change.
        std::int16_t y = 0;
        for (std::int16_t n = 0; n < layout->LineTable()->VisibleCount(); ++n) {
            ASSERT_EQ(layout->LineTop(n), y) << n;
            y = static_cast<std::int16_t>(y + layout->LineTable()->VisibleRecord(n).height);
        }
    }
    BandLog m_log;
};

TEST_F(StoryLayoutBandsTest, AnEditRepaintsItsLinesAndWhatFollowsOnlyWhenLinesComeOrGo)
{
    // Twelve paragraphs of two or three lines; the view shows the first few.
    ASSERT_NO_FATAL_FAILURE(SetText(Paragraphs(12, 11), kMonoFont));
    StoryTextLayout* layout = OpenWithLog(0, 200);
    ASSERT_NE(layout, nullptr);
    // Bands name their last pixel row, not the row after it, so the bottom of the view is its
    // height less one.
    const std::int16_t bottom = static_cast<std::int16_t>(layout->ViewHeight() - 1);
    const std::uint32_t para = 55;   // each paragraph is 11 * 5 bytes
    // The last line of the second paragraph has room for a few characters more.
    const std::uint32_t mark = 2 * para - 1;
    const std::int16_t line = layout->LineOfOffset(mark);
    ASSERT_GT(line, 0);
    ASSERT_LT(layout->LineBottom(line), bottom);
    // The line starts before any edit, compared again once the cases have cancelled each other
    // out.
    std::vector<std::uint32_t> starts;
    for (std::int16_t n = 0; n < layout->VisibleLineCount(); ++n)
        starts.push_back(layout->LineStartOffset(n));

    struct Case {
        const char* name;
        std::uint32_t at;
        std::string text;
        bool wholeTail;   // the line count changes: everything below repaints
    };
    // The order matters: each deletion removes what the case before it inserted at the same
    // offset, so the text is back to its first state after the second case and again after the
    // fourth.
    const std::vector<Case> cases = {
        {"a character at the end of a paragraph", mark, "z", false},
        {"a character deleted there", mark, "", false},
        {"a new line's worth of text", mark, std::string(40, 'q'), true},
        {"the line it made taken away", mark, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The line holding the point is broken again from the line before, which may take
        // text back.
        const std::int16_t at = layout->LineOfOffset(c.at);
        // Both edges are read before the edit, since the edit itself may move the lines they
        // belong to.
        const std::int16_t top = layout->LineTop(static_cast<std::int16_t>(at - 1));
        const std::int16_t lineBottom = layout->LineBottom(at);
        m_log.bands.clear();
        if (c.text.empty()) {
            // The number of bytes the preceding case inserted: 40 for the row of q, 1 for the z.
            const std::uint32_t count = c.wholeTail ? 40 : 1;
            ASSERT_EQ(DeleteStoryRange(m_story, c.at, count, true, 0), lc::kNoErr);
        } else {
            ASSERT_EQ(InsertIntoStory(m_story, c.at, c.text.data(),
                                      static_cast<std::uint32_t>(c.text.size()), 0),
                      lc::kNoErr);
        }
        // One edit, one band: a second announcement would mean that something is painted twice.
        ASSERT_EQ(m_log.bands.size(), 1u);
        const LayoutDirtyBand band = m_log.bands[0];
        EXPECT_EQ(band.code, kBandRepaint);
        EXPECT_EQ(band.top, top) << "the band starts at the line before the edited one";
        EXPECT_EQ(band.bottom, c.wholeTail ? bottom : lineBottom);
        ASSERT_NO_FATAL_FAILURE(ExpectTopsFollowTheRecords(layout));
    }
    // Every edit undone: the lines are as they were (a word that moved down comes back).
    for (std::int16_t n = 0; n < static_cast<std::int16_t>(starts.size()); ++n)
        EXPECT_EQ(layout->LineStartOffset(n), starts[n]) << n;

    // An edit in a paragraph below the view changes nothing shown.
    m_log.bands.clear();
    // Byte 11 * 55 - 3 = 602 lies inside the last word of the eleventh paragraph, which fills
    // bytes 600 to 603. The loop accepts no band at all, or bands whose top is greater than their
    // bottom, which cover no pixel row.
    ASSERT_EQ(InsertIntoStory(m_story, 11 * para - 3, "zz", 2, 0), lc::kNoErr);
    for (const LayoutDirtyBand& band : m_log.bands)
        EXPECT_GT(band.top, band.bottom) << "an empty band only";
}

TEST_F(StoryLayoutBandsTest, WhereTextIsShownAndTheLinesOfARange)
{
    ASSERT_NO_FATAL_FAILURE(SetText(Paragraphs(30, 11), kMonoFont));
    // A height that cuts the last line shown.
    StoryTextLayout* layout = OpenWithLog(0, 205);
    ASSERT_NE(layout, nullptr);
    const std::int16_t n = layout->VisibleLineCount();
    ASSERT_GE(n, 6);
    const std::int16_t last = static_cast<std::int16_t>(n - 1);
    ASSERT_GE(layout->LineBottom(last), layout->ViewHeight()) << "the last line is cut";
    const std::uint32_t cutStart = layout->LineStartOffset(last);
    // The flag asks for the whole line. The start of the cut line is shown, but not wholly; the
    // byte before it belongs to the line above, which is complete. The cut line's end offset is
    // already the start of the next line, so it is not shown even in part.
    EXPECT_TRUE(layout->IsOffsetShown(cutStart, false));
    EXPECT_FALSE(layout->IsOffsetShown(cutStart, true));
    EXPECT_TRUE(layout->IsOffsetShown(cutStart - 1, true));
    EXPECT_FALSE(layout->IsOffsetShown(layout->LineEndOffset(last), false));

    const std::uint32_t s1 = layout->LineStartOffset(1);
    const std::uint32_t s3 = layout->LineStartOffset(3);
    struct Range {
        std::uint32_t start, end;
        std::int16_t first, last;
    };
    const std::vector<Range> ranges = {
        {s1 + 2, s1 + 2, 1, 1},                          // empty: the line of its offset
        {s1, s3, 1, 2},                                  // ends at a line start: not that line
        {s1, s3 + 1, 1, 3},
        {s1 + 1, m_story->Length(), 1, last},            // past the last line
        {m_story->Length() - 5, m_story->Length(), -1, -1},
    };
    for (const Range& r : ranges) {
        // Both start at 0, so the -1 expected for the range out of view has to be written by the
        // call.
        std::int16_t first = 0, to = 0;
        layout->LinesOfOffsets(r.start, r.end, &first, &to);
        EXPECT_EQ(first, r.first) << r.start << ".." << r.end;
        EXPECT_EQ(to, r.last) << r.start << ".." << r.end;
    }

    // Bands of pixels to lines.
    EXPECT_EQ(layout->FirstLineInBand(layout->LineTop(2), layout->LineTop(4)), 2);
    EXPECT_EQ(layout->LastLineInBand(layout->LineTop(2), layout->LineTop(4)), 4);
    EXPECT_EQ(layout->LastLineInBand(0, 30000), last);
    // An inverted band holds no line, and neither does one starting below the text shown; both
    // give -1.
    EXPECT_EQ(layout->FirstLineInBand(5, 4), -1);
    EXPECT_EQ(layout->FirstLineInBand(30000, 30001), -1);
    EXPECT_EQ(layout->ClampToView(layout->ViewHeight()), layout->ViewHeight() - 1);

    // A line's bytes and ends.
    const char* bytes = layout->LineBytes(1);
    ASSERT_NE(bytes, nullptr);
    // The first string is built up to the first zero byte, the second from the line's length. They
    // are equal only if the bytes end in a zero exactly at that length and hold none before it.
    EXPECT_EQ(std::string(bytes), std::string(bytes, layout->LineLength(1)));
    StoryCharReader reader = layout->MakeReader();
    for (std::uint32_t i = 0; i < layout->LineLength(1); ++i)
        ASSERT_EQ(static_cast<std::uint8_t>(bytes[i]), reader.Byte(s1 + i)) << i;
    // The flag chooses the origin: with it the end is measured from the view's edge, without it
    // from where the line's text starts.
    EXPECT_EQ(layout->LineTextEnd(1, true), layout->LineTextEnd(1, false) + layout->LineStartX(1));
    // The first paragraph's last line ends with its mark: the end stops before it.
    const std::int16_t markLine = layout->LineOfOffset(54);
    // The first paragraph's mark is byte 54. Asked from the line's start, the end stops before the
    // mark, at 54. Asked again from 54 with the flag set, it goes on to the end of the next line,
    // so repeated calls do not stick.
    EXPECT_EQ(layout->LineEndFrom(layout->LineStartOffset(markLine), false), 54u);
    EXPECT_EQ(layout->LineEndFrom(54, true), layout->LineEndOffset(static_cast<std::int16_t>(markLine + 1)));
    EXPECT_EQ(layout->LineStartFrom(s1 + 3, false), s1);
    EXPECT_EQ(layout->LineStartFrom(s1, true), 0u);
    EXPECT_EQ(layout->LineStartFrom(0, true), 0u) << "nothing before the story start";
}

TEST_F(StoryLayoutBandsTest, ARangeComesIntoViewAtTheBandAsked)
{
    ASSERT_NO_FATAL_FAILURE(SetText(Paragraphs(200, 11), kMonoFont));
    StoryTextLayout* layout = OpenWithLog(0, 290);
    ASSERT_NE(layout, nullptr);
    const std::int16_t half = static_cast<std::int16_t>(layout->ViewHeight() / 2);
    // Seven bytes into paragraph 120, offset 6607 of a story of 200 * 55 = 11000 bytes, so there
    // is plenty of text on both sides to fill the view.
    const std::uint32_t far = 120 * 55 + 7;
    ASSERT_FALSE(layout->IsOffsetShown(far, false));
    m_log.bands.clear();
    ASSERT_EQ(layout->ShowOffset(far, 0, half), lc::kNoErr);
    std::int16_t line = layout->LineOfOffset(far);
    ASSERT_GE(line, 0);
    // The view moves by whole lines, so the line can only come near half height; two line heights
    // are allowed.
    EXPECT_NEAR(layout->LineTop(line), half, 2 * layout->LineHeight()) << "its line sits at half height";
    ASSERT_FALSE(m_log.bands.empty());
    EXPECT_EQ(m_log.bands.back().code, kBandRepaint);
    EXPECT_EQ(m_log.bands.back().bottom, layout->ViewHeight() - 1);
    // With band bottom 0 the range's first line goes to the top.
    const std::uint32_t near = layout->LineStartOffset(3) + 2;
    ASSERT_EQ(layout->ShowOffset(near, 0, 0), lc::kNoErr);
    EXPECT_EQ(layout->LineOfOffset(near), 0);
    // Scrolling one line to show what lies just below.
    std::int16_t cut = 0;
    while (layout->LineBottom(cut) < layout->ViewHeight())
        ++cut;
    ASSERT_LT(cut, layout->VisibleLineCount()) << "the view's last line is cut";
    // The start of the cut line counts as shown but not wholly shown, so scrolling down has to
    // bring in the rest of it. Scrolling up to the old top must then restore the same first line.
    const std::uint32_t below = layout->LineStartOffset(cut);
    const std::uint32_t top = layout->LineStartOffset(0);
    ASSERT_EQ(layout->ScrollDownToShow(below), lc::kNoErr);
    EXPECT_TRUE(layout->IsOffsetShown(below, true));
    EXPECT_GT(layout->LineStartOffset(0), top);
    ASSERT_EQ(layout->ScrollUpToShow(top), lc::kNoErr);
    EXPECT_EQ(layout->LineStartOffset(0), top);
}

TEST_F(StoryLayoutBandsTest, AResizeKeepsTheTopLineAndAResetStartsAfresh)
{
    ASSERT_NO_FATAL_FAILURE(SetText(Paragraphs(60, 11), kMonoFont));
    StoryTextLayout* layout = OpenWithLog(20 * 55, 300);
    ASSERT_NE(layout, nullptr);
    ASSERT_EQ(layout->ScrollLinesDown(1, false), lc::kNoErr);
    const std::uint32_t top = layout->LineStartOffset(0);
    ASSERT_GT(top, 0u);
    const std::int16_t lines = layout->LineTable()->VisibleCount();
    m_log.bands.clear();
    ASSERT_EQ(layout->ResizeLayout(200, 400, -1, nullptr), lc::kNoErr);
    EXPECT_EQ(layout->WrapWidth(), 200);
    EXPECT_EQ(layout->ViewHeight(), 400);
    // At 200 pixels the text wraps elsewhere, so the old top need not start a line any more. The
    // new first line must only contain it: its start is at or before the old top and its end after
    // it.
    EXPECT_LE(layout->LineStartOffset(0), top);
    EXPECT_GT(layout->LineEndOffset(0), top) << "the line that was on top holds the old top";
    EXPECT_GT(layout->LineTable()->VisibleCount(), lines);
    ASSERT_FALSE(m_log.bands.empty());
    EXPECT_EQ(m_log.bands.back().top, 0);
    EXPECT_EQ(m_log.bands.back().bottom, 399);
    ASSERT_NO_FATAL_FAILURE(ExpectTopsFollowTheRecords(layout));
    // A position not shown comes in at half height.
    const std::uint32_t far = 50 * 55;
    ASSERT_EQ(layout->ResizeLayout(300, -1, -1, &far), lc::kNoErr);
    EXPECT_TRUE(layout->IsOffsetShown(far, true));
    // A width of 0 is refused through the return value alone. The error state must stay clear,
    // because the reset below uses the same layout.
    EXPECT_NE(layout->ResizeLayout(0, -1, -1, nullptr), lc::kNoErr) << "no width";
    EXPECT_EQ(layout->ErrorState(), lc::kNoErr) << "a refused size leaves the layout usable";

    m_log.bands.clear();
    ASSERT_EQ(layout->ResetLayout(m_story->Length()), lc::kNoErr);
    // The order is part of the contract: the reset is announced before the repaint.
    ASSERT_EQ(m_log.bands.size(), 2u);
    EXPECT_EQ(m_log.bands[0].code, kBandReset);
    EXPECT_EQ(m_log.bands[1].code, kBandRepaint);
    EXPECT_TRUE(layout->IsOffsetShown(m_story->Length(), true)) << "the story end is shown";
}

}  // namespace

namespace {

// The marker ending a link's source is neither drawn nor measured; another link marker is
// measured as its icon glyph.
TEST_F(StoryLayoutBandsTest, TheMarkerEndingALinkSourceMeasuresNothing)
{
    struct Case {
        std::uint8_t subtype;
        bool measured;
    };
    for (const Case c : {Case{9, false}, Case{8, false}, Case{12, false}, Case{1, true}, Case{13, true}}) {
        SCOPED_TRACE(static_cast<int>(c.subtype));
        // The old layout goes before the text is replaced, so that it does not follow the writing
        // of the new one. The pointer is cleared as well, or it would be left pointing at a
        // deleted object.
        delete m_layout;
        m_layout = nullptr;
        ASSERT_NO_FATAL_FAILURE(SetText("abcd\r", kMonoFont));
        ASSERT_EQ(InsertLinkSourceMarker(m_story->Storage(), nullptr, nullptr, nullptr, 2, 0, 0, 0,
                                         0, 0, 0, c.subtype),
                  lc::kNoErr);
        // The marker was written straight to the storage, beneath the text buffer, so the buffer
        // must drop its cached block or it would go on serving the text without the marker. The
        // story is now a, b, marker, c, d and paragraph mark, at offsets 0 to 5.
        m_story->TextBuffer()->DropBlockCache();
        ASSERT_EQ(m_story->Length(), 6u);
        EXPECT_TRUE(IsLinkMarkerAt(m_story->Storage(), 2) != c.measured);
        EXPECT_FALSE(IsLinkMarkerAt(m_story->Storage(), 1)) << "no marker there";
        EXPECT_FALSE(IsLinkMarkerAt(m_story->Storage(), 600)) << "past the text";
        StoryTextLayout* layout = OpenWithLog(0, 100);
        ASSERT_NE(layout, nullptr);
        const std::int16_t marker = static_cast<std::int16_t>(layout->XOfOffset(0, 3) - layout->XOfOffset(0, 2));
        // Without this check a marker width of 0 would let the measured and unmeasured cases pass
        // alike.
        ASSERT_GT(layout->MarkerWidth(kMarkerChar), 0);
        StoryCharReader reader = layout->MakeReader();
        EXPECT_EQ(marker, c.measured ? layout->MarkerWidth(kMarkerChar) : 0);
        // Measuring all six bytes at once must equal the distance to offset 5 plus the width of
        // the paragraph mark there, so both ways of measuring have to treat the marker alike.
        EXPECT_EQ(layout->MeasureSpan(reader, 0, 6, 0),
                  layout->XOfOffset(0, 5) - layout->LineStartX(0) +
                      layout->MeasureSpan(reader, 5, 1, 0));
    }
}

}  // namespace

namespace {

// Markers drawn into a port at its pen: the glyph's pixels right of the pen, the pen past it
// (back at the start for a tab), the port's own font selected again.
TEST_F(StoryLayoutBandsTest, MarkersAreDrawnAtThePenInTheIconFont)
{
    ASSERT_NO_FATAL_FAILURE(SetText("x\r", kMonoFont));
    StoryTextLayout* layout = OpenWithLog(0, 100);
    ASSERT_NE(layout, nullptr);
    StoryIconFont* icons = EnsureStoryIconFont(&m_port);
    ASSERT_NE(icons, nullptr);
    const HBITMAP bitmap = CreateCompatibleBitmap(m_port.dc, 200, 40);
    // The earlier bitmap is kept to be selected again at the end, because GDI does not delete a
    // bitmap that is still selected into a device context.
    const HGDIOBJ old = SelectObject(m_port.dc, bitmap);
    lc::toolbox::FontObject* portFont = m_port.font;
    // MoveToEx hands back the position it leaves, so the pen is read by moving it to the origin
    // and is then put back where it was.
    const auto pen = [&] {
        POINT at{};
        MoveToEx(m_port.dc, 0, 0, &at);
        MoveToEx(m_port.dc, at.x, at.y, nullptr);
        return at.x;
    };
    const auto inkBetween = [&](int from, int to) {
        int dark = 0;
        for (int x = from; x < to; ++x)
            for (int y = 0; y < 40; ++y)
                dark += GetPixel(m_port.dc, x, y) == RGB(0, 0, 0) ? 1 : 0;
        return dark;
    };
    struct Case {
        std::int16_t index;
        std::int32_t advance;   // -1: the substitute's width in the port's font
    };
    // The paragraph glyph advances by its own width, the tab leaves the pen at 20, and the third
    // marker is drawn with a substitute whose width the layout supplies.
    for (const Case c : {Case{kMarkerParagraph, icons->glyphWidths[kMarkerParagraph]},
                         Case{kMarkerTab, 0}, Case{MarkerIndex(6), -1}}) {
        SCOPED_TRACE(c.index);
        const RECT all{0, 0, 200, 40};
        // Painted white in every round, or ink from the marker before would be counted again.
        FillRect(m_port.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // The alignment is set without TA_UPDATECP, so moving the pen is the drawing code's own
        // task, and the check below can tell whether this value was put back.
        SetTextAlign(m_port.dc, TA_BASELINE);
        MoveToEx(m_port.dc, 20, 30, nullptr);
        DrawMarkerGlyph(&m_port, c.index, false);
        const std::int32_t advance = c.advance >= 0 ? c.advance : layout->MarkerWidth(6);
        EXPECT_EQ(pen(), 20 + advance);
        // A tab advances by 0, which would leave no columns to search, so at least the width of
        // glyph 0 is looked at.
        EXPECT_GT(inkBetween(20, 20 + std::max<std::int32_t>(advance, icons->glyphWidths[0])), 0) << "drawn right of the pen";
        EXPECT_EQ(inkBetween(0, 20), 0);
        EXPECT_EQ(m_port.font, portFont) << "the port's font again";
        EXPECT_EQ(GetTextAlign(m_port.dc), static_cast<UINT>(TA_BASELINE));
    }
    const RECT all{0, 0, 200, 40};
    FillRect(m_port.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    MoveToEx(m_port.dc, 20, 30, nullptr);
    DrawStoryEndMark(&m_port);
    EXPECT_GT(pen(), 20);
    EXPECT_GT(inkBetween(20, pen()), 0);
    SelectObject(m_port.dc, old);
    DeleteObject(bitmap);
}

// An empty name, a null name and a face that no string holds all fall back to the default height.
// Only the name read from the resource library gives 13.
TEST(StoryIconGlyphHeight, FollowsThePaletteFont)
{
    lc::testres::ScopedResourceModule library;
    ASSERT_EQ(library.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
    char high[256] = {};
    EXPECT_EQ(IconGlyphHeightFor(""), kDefaultIconGlyphHeight);
    EXPECT_EQ(IconGlyphHeightFor(nullptr), kDefaultIconGlyphHeight);
    EXPECT_EQ(IconGlyphHeightFor("A Face No String Names"), kDefaultIconGlyphHeight);
    // The string must not be empty: an empty name gives the default height, and the check after
    // this one would then be testing the fallback.
    ASSERT_GT(lc::GetResString(0, 10101, high, sizeof high), 0);
    EXPECT_EQ(IconGlyphHeightFor(high), 13) << "the palette font of screens above 119 pixels to the inch";
}

}  // namespace
