// Where the screen puts each character of a composed line against where composition measured
// it: Latin and Korean paragraphs are composed on the twips target, every line piece is imaged
// for the screen (96 pixels per inch at 100 % and at 200 %), and the device x of every imaged
// character must lie within one pixel of the composer's x for it (the measuring font's
// advances, word spaces as the paragraph sets them, the rule set's double-byte spacing and the
// pair kerning composition applied, taken through the view transform). No paragraph is
// justified, so the composer's x is the natural one; the model of it must add up to the width
// composed for every piece.
#include "compose/CodePages.h"
#include "compose/ComposedRecords.h"
#include "compose/ComposeState.h"
#include "compose/FontCache.h"
#include "compose/FontObjects.h"
#include "compose/LineImageBuild.h"
#include "compose/ParaSettings.h"
#include "compose/RuleSets.h"
#include "compose/tests/ComposeFixture.h"
#include "compose/tests/WordSamples.h"

#include "foundation/DoubleByte.h"
#include "platform/base/CodePage.h"
#include "store/PubContext.h"
#include "store/services/ViewServices.h"
#include "text/TextSpecs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::uint8_t kHangulCharset = 129;
constexpr std::uint8_t kParaKerning = 0x01;   // ParaSpec flags: kern above the size threshold

// The page display's conversions over the test's view transform: to nearest, halves up.
std::int32_t Scaled(std::int64_t v, std::int64_t num, std::int64_t den)
{
    const std::int64_t n = v * num + den / 2;
    return static_cast<std::int32_t>(n >= 0 ? n / den : -((-n + den - 1) / den));
}
std::int32_t PageToDeviceX(std::int32_t x)
{
    const ViewTransform& t = CurrentPub().view;
    return t.originX + Scaled(x, t.numX, t.denX);
}
void TestPageToDevice(const ShortPoint* page, ShortPoint* device)
{
    const ViewTransform& t = CurrentPub().view;
    const ShortPoint p = *page;
    device->h = static_cast<std::int16_t>(PageToDeviceX(p.h));
    device->v = static_cast<std::int16_t>(t.originY + Scaled(p.v, t.numY, t.denY));
}

// Latin words, some of them with pairs the faces kern ("AV", "To", "Wa", "y.").
std::string LatinWords(int count, unsigned seed)
{
    static const char* const kWords[] = {
        "AVA",  "Wolf",  "Today", "Type",   "yacht", "Vowel",  "LAYER", "quick", "brown",
        "fox",  "jumps", "over",  "lazy",   "dog",   "every",  "column", "of",   "page",
        "takes", "its",  "lines", "Water",  "Pay.",  "Tokyo,", "AWAY"};
    return PickWords(kWords, count, seed);
}

// Korean words with Latin words among them, some of them kerned.
std::string MixedWords(int count, unsigned seed)
{
    return MixedKoreanWords(count, seed, "Layout", "AVAWA");
}

class GlyphPositionsTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_codePage = lc::GetSystemCodePage();
        lc::SetSystemCodePage(949);
        ASSERT_EQ(f.Build(1), lc::kNoErr);
        korean = f.Fonts().AddFont("NanumBarunGothic", kHangulCharset);
        ASSERT_GE(korean, 0);
        dpi = f.Fonts().Display()->DpiX();
        ASSERT_EQ(dpi, 96) << "the display of these tests";
        SetZoom(256);
        const ViewServices* view = nullptr;
        ASSERT_EQ(GetServices(&view), lc::kNoErr);
        ViewServices copy = *view;
        copy.isPrinting = [] { return false; };
        copy.pageToDevicePoint = &TestPageToDevice;
        copy.pageToDeviceLengthY = [](std::int32_t v) {
            return Scaled(v, CurrentPub().view.numY, CurrentPub().view.denY);
        };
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
    }
    void TearDown() override
    {
        FreeSharedLineImage();
        lc::SetSystemCodePage(m_codePage);
    }

    // The view at `zoom` (256 / zoom of actual size) with its origin off the page's corner.
    void SetZoom(std::int16_t zoom)
    {
        CurrentPubChange change;
        change->view = ViewTransform{};
        change->view.zoom = zoom;
        change->view.numX = change->view.numY = static_cast<std::int16_t>(dpi * 256 / zoom);
        change->view.denX = change->view.denY = 1440;
        change->view.originX = 37;
        change->view.originY = 11;
    }

    // Appends a paragraph of runs {text, font}, remembering every byte's TypeSpec.
    void Paragraph(const std::vector<std::pair<std::string, std::int16_t>>& runs,
                   std::uint8_t alignment)
    {
        lc::ParaSpec para = ComposeFixture::Para();
        para.alignment = alignment;
        for (std::size_t k = 0; k < runs.size(); ++k) {
            lc::TypeSpec type = f.Type(120);
            type.font = runs[k].second;
            const std::string text = runs[k].first + (k + 1 == runs.size() ? "\r" : "");
            ASSERT_EQ(f.Append(text, type, para), lc::kNoErr);
            specs.insert(specs.end(), text.size(), type);
            paras.insert(paras.end(), text.size(), para);
        }
    }

    ComposeFixture f;
    std::int16_t korean = -1;
    std::int16_t dpi = 96;
    std::vector<lc::TypeSpec> specs;   // of every story byte
    std::vector<lc::ParaSpec> paras;
    std::uint32_t m_codePage = 0;
};

// The composer's x (twips from the piece's left) of every character of the piece from `first`
// that is imaged (`count` bytes, the trailing spaces left out) and of their end, and the width
// composition gives the piece (all its `total` bytes), measured as composition measures:
// measuring-font widths at the target, word spaces at the paragraph's desired width, a
// double-byte character an em with its rule set's spacing around it, the rule set's spacing
// between a double-byte character and its neighbour (the class of a single-byte face's word
// space is not taken), and pair kerning (the partner is the character before, a space too).
// The spacing between two characters and the kerning of a pair move the second character;
// trailing spaces add to the width only when spacing follows them.
struct ComposerLine {
    std::vector<std::int32_t> xs;       // one per character, then the end
    std::vector<std::int32_t> bytes;    // the story position of each character
    std::int32_t width = 0;             // the composed width of the piece
};

constexpr std::int32_t kSpecialClassBase = 0x00200000;   // classified single-byte codes
constexpr std::int32_t kCjkClassFloor = 0x00210000;      // classes 33 and up

ComposerLine MeasureLikeComposition(const std::string& text, std::int32_t first,
                                    std::int32_t count, std::int32_t total,
                                    const std::vector<lc::TypeSpec>& specs,
                                    const std::vector<lc::ParaSpec>& paras)
{
    ComposerLine out;
    std::int32_t x = 0;
    std::int32_t prevChar = -1;   // the character composition kerns the next one with
    std::int32_t prevClass = 0;   // the classified code spacing is looked up with, 0 none
    std::uint16_t prevClassWord = 0;
    std::int32_t at = first;
    while (at < first + total) {
        const bool imaged = at < first + count;
        const lc::TypeSpec spec = specs[static_cast<std::size_t>(at)];
        const lc::ParaSpec para = paras[static_cast<std::size_t>(at)];
        FontObject* font = GetMeasuringFont(spec);   // its pairs become the measuring kerns
        if (!font) {
            ADD_FAILURE() << "no measuring font at " << at;
            return out;
        }
        SelectRuleSet(&spec, font->ProportionalDbcs() != 0);
        const std::int32_t* widths = font->Widths()->Lock();
        const std::int32_t em = widths[kDbcsWidthEntry];
        ComposeState state{};
        state.format.font.widths = widths;
        state.format.para = para;
        SetSpacingFractions(&state);
        const bool kerning = font->GetKernTable() != nullptr && (para.flags & kParaKerning) &&
                             static_cast<std::int32_t>(spec.size) > para.sizeThreshold;
        const std::int16_t script = lc::GetFontCodePage(spec.font);
        const bool cjkFont = script != 0;
        const auto c = static_cast<std::uint8_t>(text[static_cast<std::size_t>(at)]);
        const bool dbcs = cjkFont && lc::IsLeadByteOfScript(script, c) && at + 1 < first + total;
        const auto code = static_cast<std::uint16_t>(
            dbcs ? c << 8 | static_cast<std::uint8_t>(text[static_cast<std::size_t>(at + 1)]) : c);
        const std::uint16_t cw = dbcs ? 0 : CharClassWord(c);
        const bool space = (cw & (kCharClassWordSpace | kCharClassSpaceNoWidth)) != 0;
        // A letter or digit of a single-byte face takes no class spacing.
        const bool plainLetter = !cjkFont && (cw & (kCharClassLetter | kCharClassDigit)) != 0 &&
                                 (cw & kCharClassBreakAfter) == 0;
        std::int32_t classified = kSpecialClassBase | code;
        if (cjkFont && (dbcs || c >= 32))
            classified = ClassifyWithRules(spec.font, code, 0);
        std::int32_t pair = 0;
        if (!plainLetter && prevClass != 0 &&
            (prevClass >= kCjkClassFloor || classified >= kCjkClassFloor) &&
            (prevClassWord & kCharClassNoLetterSpace) == 0)
            pair = MulDivRound(em, PairSpacing(prevClass, classified, 0), 1000);
        x += pair;
        if (pair != 0)
            out.width = x;   // spacing makes the spaces before it part of the width
        if (imaged)
            out.bytes.push_back(at);
        if (dbcs) {
            if (imaged)
                out.xs.push_back(x);
            x += em + MulDivRound(em, CharSpacing(classified, 0, 0), 1000) +
                 MulDivRound(em, CharSpacing(classified, 1, 0), 1000);
            prevChar = -1;
            at += 2;
        } else if (space) {
            if (imaged)
                out.xs.push_back(x);
            if (cw & kCharClassWordSpace)
                x += state.format.wordDesired;
            if ((cw & (kCharClassHyphen | kCharClassNoLetterSpace)) == 0)
                prevChar = c;   // the space is the next character's kerning partner
            at += 1;
        } else {
            std::int32_t kern = 0;
            if (kerning && prevChar >= 0 && widths[c] != 0)
                FindMeasuringKern(static_cast<std::uint8_t>(prevChar), c, &kern);
            x += kern;
            if (imaged)
                out.xs.push_back(x);
            x += widths[c];
            if ((cw & (kCharClassHyphen | kCharClassNoLetterSpace)) == 0)
                prevChar = c;
            at += 1;
        }
        if (!space)
            out.width = x;
        if (!space || cjkFont) {
            prevClass = classified;
            prevClassWord = cw;
        }
        if (at == first + count)
            out.xs.push_back(x);   // the end of the imaged characters
        font->Widths()->Unlock();
        font->ReleaseUse();
    }
    if (out.xs.size() == out.bytes.size())
        out.xs.push_back(x);
    return out;
}

std::string Shown(const std::string& text, std::int32_t at, std::int32_t n)
{
    std::string s;
    for (std::int32_t k = std::max(at, 0); k < at + n && k < static_cast<std::int32_t>(text.size());
         ++k) {
        const auto c = static_cast<unsigned char>(text[static_cast<std::size_t>(k)]);
        if (c >= 32 && c < 127) {
            s += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            s += hex;
        }
    }
    return s;
}

// A character whose screen x is more than a pixel from the composer's.
struct Miss {
    std::size_t line;
    std::int32_t index;      // of the character in the piece; the count for the piece's end
    std::int32_t position;   // in the story
    std::int32_t screen;     // device x
    std::int32_t composer;   // device x of the composed page x
    std::int32_t pageX;      // the composed x, twips from the page's left
};

struct Compared {
    std::vector<Miss> misses;
    int pieces = 0;
    int characters = 0;
    int kernedPieces = 0;
    std::int32_t worst = 0;
};

// Images every line piece of block 0 at the current view and sets the screen x of each of its
// characters (and of its end) against the composer's.
Compared CompareBlockLines(ComposeFixture& f, const std::vector<lc::TypeSpec>& specs,
                           const std::vector<lc::ParaSpec>& paras)
{
    Compared out;
    const std::string text = f.Text();
    const std::vector<StoryBlockRecord> blocks = f.Blocks();
    const ShortRect bounds = f.BlockObject(0).bounds;
    const std::vector<LineRecord> lines = f.Lines();
    std::int32_t first = 0, y = 0, rowHeight = 0;
    for (std::size_t i = 0; i < lines.size() && i < static_cast<std::size_t>(blocks[0].lineCount);
         ++i) {
        const LineRecord r = lines[i];
        if (r.height != 0)
            rowHeight = r.height;
        const std::int32_t count = r.charCount - LineTrailingSpaces(r);
        if (LineRecordKind(r) == kRecordText && count > 0) {
            const auto left = static_cast<std::int16_t>(bounds.left + r.x);
            const auto top = static_cast<std::int16_t>(bounds.top + y);
            const ShortRect rect(left, top, static_cast<std::int16_t>(left + r.width),
                                 static_cast<std::int16_t>(top + rowHeight));
            const ComposerLine composer =
                MeasureLikeComposition(text, first, count, r.charCount, specs, paras);
            const auto characters = static_cast<std::int32_t>(composer.bytes.size());
            // The model is composition's own measure: it adds up to the width composed for
            // the piece.
            EXPECT_EQ(composer.width, r.width)
                << "line " << i << ": [" << Shown(text, first, count) << "]";

            const HGLOBAL image = BuildLineImage(f.Story(), r, first, rect, blocks[0]);
            LineImageHeader* h = image ? LockLineImage(image) : nullptr;
            if (!h) {
                ADD_FAILURE() << "line " << i << " was not imaged";
                break;
            }
            std::int32_t imaged = 0;
            while (h->slotCounts[imaged] != kSlotCountEnd)
                ++imaged;
            EXPECT_EQ(imaged, characters) << "line " << i << ": [" << Shown(text, first, count)
                                          << "]";
            EXPECT_EQ(h->leftX, PageToDeviceX(left)) << "line " << i;
            for (std::int32_t k = 0; k <= std::min(imaged, characters); ++k) {
                const std::int32_t pageX = left + composer.xs[static_cast<std::size_t>(k)];
                const std::int32_t want = PageToDeviceX(pageX);
                const std::int32_t got = h->leftX + ImageXOfChar(h, k);
                out.worst = std::max(out.worst, std::abs(got - want));
                if (std::abs(got - want) > 1) {
                    const std::int32_t at = k < characters
                                                ? composer.bytes[static_cast<std::size_t>(k)]
                                                : first + count;
                    out.misses.push_back({i, k, at, got, want, pageX});
                }
            }
            UnlockLineImage(image);
            ++out.pieces;
            out.characters += characters;
            if (r.flagsA & kLineAKerned)
                ++out.kernedPieces;
        }
        first += r.charCount;
        if (!LineContinuesRow(r))
            y += rowHeight;
    }
    return out;
}

// The first misses, each with the text of its line up to the character.
std::string Describe(const Compared& c, const ComposeFixture& f, std::size_t most = 12)
{
    const std::string text = f.Text();
    const std::vector<LineRecord> lines = f.Lines();
    std::vector<std::int32_t> starts(1, 0);
    for (const LineRecord& r : lines)
        starts.push_back(starts.back() + r.charCount);
    std::ostringstream s;
    s << c.misses.size() << " of " << c.characters << " characters in " << c.pieces
      << " pieces more than a pixel off the composed x, the worst by " << c.worst << " px:";
    for (std::size_t k = 0; k < c.misses.size() && k < most; ++k) {
        const Miss& m = c.misses[k];
        const std::int32_t from = starts[m.line];
        s << "\n  line " << m.line << " char " << m.index << " [" << Shown(text, m.position, 2)
          << "] after [" << Shown(text, from, m.position - from) << "]: screen " << m.screen
          << ", composed " << m.composer << " (page x " << m.pageX << "): "
          << (m.screen > m.composer ? "+" : "") << m.screen - m.composer << " px";
    }
    return s.str();
}

struct Zoom {
    std::int16_t zoom;     // 256 / zoom of actual size
    const char* what;
};
constexpr Zoom kZooms[] = {{256, "100 %"}, {128, "200 %"}};

TEST_F(GlyphPositionsTest, ScreenXOfEveryCharacterOfAPageIsTheComposersWithinOnePixel)
{
    // A page: Latin prose in the Latin face, Korean with Latin words in the Korean face, and
    // runs of both faces taking turns within the lines; left, right and centred.
    const std::int16_t latin = f.Font();
    Paragraph({{LatinWords(120, 5), latin}}, lc::kAlignLeft);
    Paragraph({{MixedWords(140, 3), korean}}, lc::kAlignLeft);
    std::vector<std::pair<std::string, std::int16_t>> turns;
    for (unsigned k = 0; k < 24; ++k)
        turns.push_back({k % 2 ? MixedWords(3, 40 + k) + ' ' : LatinWords(3, 70 + k) + ' ',
                         k % 2 ? korean : latin});
    Paragraph(turns, lc::kAlignLeft);
    Paragraph({{LatinWords(60, 9), latin}}, lc::kAlignRight);
    Paragraph({{MixedWords(60, 13), korean}}, lc::kAlignCenter);
    ASSERT_EQ(specs.size(), f.Text().size());
    f.AddBlock(0, {1440, 1440, 1440 + 6480, 15840});   // 4.5 inches by 10
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    ASSERT_TRUE(f.CheckInvariants()) << f.Dump();

    for (const Zoom& z : kZooms) {
        SCOPED_TRACE(z.what);
        SetZoom(z.zoom);
        const Compared c = CompareBlockLines(f, specs, paras);
        EXPECT_GT(c.pieces, 30);
        EXPECT_GT(c.kernedPieces, 0) << "some lines kern";
        EXPECT_TRUE(c.misses.empty()) << Describe(c, f);
    }
}

// One line each, the smallest text that shows each way of measuring: a case and the runs of
// its paragraph.
TEST_F(GlyphPositionsTest, EachKindOfSpacingLandsWhereComposed)
{
    const std::int16_t latin = f.Font();
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::int16_t>> runs;
    };
    const std::string hangul = "\xC7\xD1\xB1\xB9\xBE\xEE";   // three syllables
    // Korean text is followed by a Latin word of the Latin face, except where the paragraph's
    // end after a syllable is the case.
    const std::vector<Case> cases = {
        {"letters without pairs", {{"minimum ninth", latin}}},
        {"kerned pairs inside words", {{"AVAWA Today", latin}}},
        {"a kerned pair across a word space", {{"AVA Today over the lazy dog", latin}}},
        {"Korean syllables", {{hangul + hangul + hangul + hangul + ' ', korean}, {"end", latin}}},
        {"Latin letters of the Korean face", {{"Layout " + hangul + " column", korean}}},
        {"a Latin-face stop, a space, then Korean",
         {{"fox. ", latin}, {hangul + ' ', korean}, {"end", latin}}},
        {"a Korean-face stop, a space, then Korean",
         {{"fox. " + hangul + ' ', korean}, {"end", latin}}},
        {"Korean before the paragraph's end", {{"end " + hangul, korean}}},
    };
    for (std::size_t k = 0; k < cases.size(); ++k)
        Paragraph(cases[k].runs, lc::kAlignLeft);
    f.AddBlock(0, {1440, 1440, 1440 + 6480, 15840});
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    ASSERT_EQ(f.Lines().size(), cases.size()) << "one line each: " << f.Dump();

    for (const Zoom& z : kZooms) {
        SCOPED_TRACE(z.what);
        SetZoom(z.zoom);
        const Compared c = CompareBlockLines(f, specs, paras);
        std::vector<std::vector<Miss>> byCase(cases.size());
        for (const Miss& m : c.misses)
            byCase[m.line].push_back(m);
        for (std::size_t k = 0; k < cases.size(); ++k) {
            Compared one;
            one.misses = byCase[k];
            one.characters = static_cast<int>(f.Lines()[k].charCount);
            one.pieces = 1;
            for (const Miss& m : one.misses)
                one.worst = std::max(one.worst, std::abs(m.screen - m.composer));
            EXPECT_TRUE(one.misses.empty()) << cases[k].what << ": " << Describe(one, f, 4);
        }
    }
}

}  // namespace
