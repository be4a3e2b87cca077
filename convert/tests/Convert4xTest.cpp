// The 4.x pass over built 4.x publications, into the 5.0 layout alone and chained through
// the 5.x and 6.0 passes into the current layout, and its record rules.
#include "convert/Convert4x.h"
#include "convert/Convert5x.h"
#include "convert/Convert60.h"
#include "convert/ConvertDriver.h"
#include "convert/fixture/Old4xFixture.h"
#include "convert/tests/ConvTestKit.h"

#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"
#include "store/StoreDescription.h"
#include "store/tests/ServiceDoubles.h"

#include "platform/base/ByteOrder.h"
#include "platform/filtermgr/FilterManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using convtest::Bytes;
using convtest::Records;
using convtest::TextAt;
using convtest::W16;
using convtest::W32;

struct Seen4x {
    int alerts = 0;
    std::int16_t reason = 0;
    int colourAlerts = 0;
};

Seen4x& TheSeen()
{
    static Seen4x seen;
    return seen;
}

class Convert4xTest : public testing::Test {
protected:
    void SetUp() override
    {
        servicetest::RegisterQuietServices();
        ShellServices shell = servicetest::QuietShell();
        shell.errorAlertWithReason = [](std::int16_t message, std::int16_t reason) {
            if (message == kColorNameMendedAlert && reason == kColorNameMendedReason)
                ++TheSeen().colourAlerts;
            if (message == kErrConversionAlert) {
                ++TheSeen().alerts;
                if (TheSeen().reason == 0)
                    TheSeen().reason = reason;
            }
        };
        shell.queryAlert = [](std::int16_t, const char*) -> std::int16_t { return 6; };
        ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
        ColorServices colors = servicetest::QuietColor();
        // The colour list's check, as far as these names need it: leading blanks go with
        // `trim`, "(" and "^" are refused or, with `replaceBad`, become blanks.
        colors.checkColorName = [](char* name, bool trim, bool replaceBad) -> lc::ErrCode {
            if (trim)
                std::memmove(name, name + std::strspn(name, " "), std::strlen(name) + 1);
            for (char* c = name; *c; ++c) {
                if (*c != '(' && *c != '^')
                    continue;
                if (!replaceBad)
                    return 5238;
                *c = ' ';
            }
            return lc::kNoErr;
        };
        ASSERT_EQ(RegisterServices(colors), lc::kNoErr);
        TheSeen() = Seen4x{};
        *CurrentPubChange() = DocumentState{};
    }
    void TearDown() override
    {
        for (HSTORE* store : {&m_source, &m_target})
            if (*store)
                lc::IgnoreCode(FSCloseStore(*store, 1), "test stores");
        m_source = m_target = 0;
        *CurrentPubChange() = DocumentState{};
        UnregisterAllServices();
    }

    // The 4.x pass alone, into a store of the 5.0 layout.
    lc::ErrCode ConvertTo50(const Old4xOptions& options)
    {
        EXPECT_EQ(BuildOld4xStore(options, &m_source, &m_made), lc::kNoErr);
        STOREDESC desc;
        EXPECT_EQ(InitOldStoreDesc4(&desc, false, true), lc::kNoErr);
        EXPECT_EQ(FSCreateStore(&desc, &m_target), lc::kNoErr);
        FreeStoreDesc(&desc);
        return ConvertFrom4x(m_source, m_target);
    }
    // The whole run into the current layout.
    lc::ErrCode Convert(const Old4xOptions& options)
    {
        EXPECT_EQ(BuildOld4xStore(options, &m_source, &m_made), lc::kNoErr);
        m_target = convtest::NewStore();
        return ConvertFile(m_source, m_target);
    }
    Bytes Document() { return Records(m_target, FSRootListId(m_target)).at(0); }

    HSTORE m_source = 0;
    HSTORE m_target = 0;
    Old4xMade m_made;
};

// A 4.x publication opens through three passes: its pages, page 1's objects, its story with
// the text-block link and its characters mapped, and no alert.
TEST_F(Convert4xTest, OpensThroughThreePassesIntoTheCurrentLayout)
{
    Old4xOptions options;
    ASSERT_EQ(Convert(options), lc::kNoErr);
    EXPECT_EQ(TheSeen().alerts, 0) << TheSeen().reason;
    const Bytes doc = Document();
    ASSERT_EQ(doc.size(), kDefaultsRecordSize);
    EXPECT_EQ(W16(doc, 50), 4) << "the page count";
    const auto pages = Records(m_target, W16(doc, 2));
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(Records(m_target, W16(doc, 4)).size(), 2u) << "two master pages";
    const auto objects = Records(m_target, W16(pages[0], 2));
    ASSERT_EQ(objects.size(), m_made.objectCount);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(objects[i][0], m_made.objectKinds[i]);
        EXPECT_EQ(W16(objects[i], 6), 720 + (i < 3 ? 360 * static_cast<int>(i) : 0));
    }
    EXPECT_EQ(W32(objects[3], 32), m_made.storyKey) << "the text block's story";
    const auto stories = Records(m_target, W16(doc, 6));
    ASSERT_EQ(stories.size(), 1u);
    EXPECT_EQ(W32(stories[0], 36), m_made.storyKey);
    const auto text = Records(m_target, W16(stories[0], 4));
    ASSERT_EQ(text.size(), 100u);
    const std::uint8_t mapped[] = {149, 150, 151, 147, 148};
    for (std::size_t i = 0; i < std::size(mapped); ++i)
        EXPECT_EQ(text[i + 1][0], mapped[i]) << i;
    EXPECT_EQ(text[24][0], 13) << "paragraph ends stay";
    const auto blocks = Records(m_target, W16(stories[0], 0));
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(W16(blocks[0], 18) & 0x0024, 0x0024);
    for (const auto& run : Records(m_target, W16(stories[0], 6)))
        EXPECT_EQ(W16(run, 4), 120) << "12-point type";
    const auto fonts = Records(m_target, W16(doc, 8));
    ASSERT_GE(fonts.size(), 2u);
    EXPECT_EQ(TextAt(fonts[0], 0), "Batang");
    // The placed graphic's link names its file (the name alone: the store has no file).
    const auto links = Records(m_target, W16(doc, 10));
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(TextAt(links[0], 16), "harbour.pic");
    EXPECT_EQ(std::memcmp(links[0].data() + 8, "PICZ", 4), 0) << "its file type";
}

// The 5.0 records the pass writes: page codes, flags, the document defaults' line weight, the
// fonts' flag, the third colour's fixed values.
TEST_F(Convert4xTest, WritesThe50Records)
{
    Old4xOptions options;
    options.pageCount = 17;
    ASSERT_EQ(ConvertTo50(options), lc::kNoErr);
    EXPECT_EQ(TheSeen().alerts, 0) << TheSeen().reason;
    const Bytes doc = Records(m_target, FSRootListId(m_target)).at(0);
    ASSERT_EQ(doc.size(), 1376u);
    EXPECT_EQ(W16(doc, 38), 17);
    EXPECT_EQ(W16(doc, 312), 0x0025) << "bits 0-5 of the flags";
    EXPECT_EQ(doc[333], 0x80);
    EXPECT_EQ(W32(doc, 334), 640) << "line-weight code 2";
    EXPECT_EQ(W16(doc, 806), 300);
    EXPECT_EQ(W16(doc, 1358), -1);
    const auto pages = Records(m_target, W16(doc, 2));
    ASSERT_EQ(pages.size(), 19u);
    const std::uint16_t kinds[] = {7, 5, 4, 3, 2, 1, 0, 7, 7, 7, 7, 7, 7, 7, 7, 7, 6};
    for (std::size_t p = 0; p < std::size(kinds); ++p) {
        SCOPED_TRACE(1281 + p);
        EXPECT_EQ(W16(pages[p + 2], 4), kinds[p]);
        EXPECT_EQ(W16(pages[p + 2], 0), 0x0044) << "bits 0-6 of the flags";
        EXPECT_EQ(W16(pages[p + 2], 200), 720) << "the guides";
    }
    const auto objects = Records(m_target, W16(pages[2], 2));
    ASSERT_EQ(objects.size(), m_made.objectCount);
    EXPECT_EQ(W32(objects[0], 34), 320) << "the line's weight code 1";
    EXPECT_EQ(W16(objects[0], 40), 720) << "the line's first point";
    EXPECT_EQ(W16(objects[1], 40), 2) << "the box's colour";
    EXPECT_EQ(W16(objects[0], 2), 2);
    EXPECT_EQ(W32(objects[0], 28), -1);
    const auto fonts = Records(m_target, W16(doc, 6));
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(W16(fonts[0], 86) & 0x0020, 0x0020);
    EXPECT_EQ(W16(fonts[1], 86) & 0x0020, 0);
    const auto colours = Records(m_target, W16(doc, 14));
    ASSERT_EQ(colours.size(), 4u);
    EXPECT_EQ(static_cast<std::uint16_t>(W16(colours[0], 32)), 0xC001) << "bits 7, 8 to 14, 15";
    EXPECT_EQ(static_cast<std::uint16_t>(W16(colours[2], 32)), 0xC501);
    EXPECT_EQ(W16(colours[2], 40), -1);
    EXPECT_EQ(W16(colours[3], 40), 1000);
    const auto stories = Records(m_target, W16(doc, 4));
    ASSERT_EQ(stories.size(), 1u);
    EXPECT_EQ(W16(stories[0], 24) & 0x0025, 0x0025) << "text flags and the extra bit";
    EXPECT_EQ(W32(stories[0], 26), 77);
    const auto blocks = Records(m_target, W16(stories[0], 0));
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_NE(W16(objects[3], 44), -1) << "the text block's wrap boundary";
    EXPECT_EQ(W16(blocks[0], 16), W16(objects[3], 44)) << "the placing text block's word 44";
    const auto paras = Records(m_target, W16(stories[0], 8));
    ASSERT_FALSE(paras.empty());
    EXPECT_EQ(paras[0][5], 4) << "code 2";
    EXPECT_EQ(W32(paras[0], 48), 1280) << "the rule's weight code 3";
}

// Damaged input: two invalid styles rebuilt and numbered 1 and 2, unterminated texts cut in
// their fields, alignment code 17 taken as 0; two document records refused.
TEST_F(Convert4xTest, DamagedRecordsAreMendedOrRefused)
{
    Old4xOptions options;
    options.damaged = true;
    ASSERT_EQ(ConvertTo50(options), lc::kNoErr);
    EXPECT_EQ(TheSeen().alerts, 1);
    EXPECT_EQ(TheSeen().reason, kErrStyleRebuilt);
    const Bytes doc = Records(m_target, FSRootListId(m_target)).at(0);
    EXPECT_EQ(TextAt(doc, 84).size(), 63u);
    EXPECT_EQ(TextAt(doc, 276).size(), 31u);
    const auto styles = Records(m_target, W16(doc, 12));
    ASSERT_EQ(styles.size(), 3u);
    EXPECT_EQ(TextAt(styles[0], 288), "Body");
    const std::string first = TextAt(styles[1], 288);
    const std::string second = TextAt(styles[2], 288);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.back(), '1');
    EXPECT_EQ(second.back(), '2');
    EXPECT_EQ(W32(styles[1], 320), -1);
    EXPECT_EQ(W16(styles[1], 258), 120);
    const auto stories = Records(m_target, W16(doc, 4));
    ASSERT_EQ(stories.size(), 1u);
    const auto paras = Records(m_target, W16(stories[0], 8));
    ASSERT_FALSE(paras.empty());
    EXPECT_EQ(paras[0][5], 0) << "code 17 counts as 0";

    TearDown();
    SetUp();
    Old4xOptions two;
    two.twoDocRecords = true;
    EXPECT_EQ(ConvertTo50(two), kErrNotConvertible);
    EXPECT_TRUE(Records(m_target, 1).empty() || Records(m_target, 2).empty())
        << "no page converted";
}

// The placed graphics in the 5.0 layout, byte by byte: the placed-graphic record with its stored
// copy (a kind that keeps the header alone), and the image and the picture that place it.
TEST_F(Convert4xTest, PlacedGraphicsKeepTheirRecordAndStoredCopy)
{
    Old4xOptions options;
    ASSERT_EQ(ConvertTo50(options), lc::kNoErr);
    EXPECT_EQ(TheSeen().alerts, 0) << TheSeen().reason;
    const Bytes oldDoc = Records(m_source, FSRootListId(m_source)).at(0);
    const auto oldGraphics = Records(m_source, W16(oldDoc, 8));
    ASSERT_EQ(oldGraphics.size(), 1u);
    const Bytes& old = oldGraphics[0];
    const Bytes doc = Records(m_target, FSRootListId(m_target)).at(0);
    const auto graphics = Records(m_target, W16(doc, 8));
    ASSERT_EQ(graphics.size(), 1u);
    const Bytes& rec = graphics[0];
    ASSERT_EQ(rec.size(), kGraphicSize5x);
    Bytes expected(kGraphicSize5x, 0);
    // The file reference in the 5.0 form: the type code at 0, the name at 14.
    std::memcpy(expected.data(), old.data() + 8, 4);
    std::memcpy(expected.data() + kOldSpecNameAt, "/pictures/harbour.pic", 21);
    std::memcpy(expected.data() + 154, old.data() + 154, 6);
    for (std::size_t at : {160, 162, 174})
        expected[at] = expected[at + 1] = 0xFF;
    const std::int16_t copyId = W16(rec, 164);
    ASSERT_NE(copyId, -1);
    std::memcpy(expected.data() + 164, &rec[164], 2);
    std::memcpy(expected.data() + 168, &old[168], 2);
    expected[170] = 9;   // the kind of the last object that places it
    std::memcpy(expected.data() + 176, &old[170], 4);
    EXPECT_EQ(rec, expected);
    EXPECT_EQ(W32(rec, 176), m_made.graphicKey);
    const auto copy = Records(m_target, copyId);
    Bytes block;
    for (const Bytes& b : copy)
        block.insert(block.end(), b.begin(), b.end());
    const Bytes header = {7, 0, 0, 0, 11, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(block, header) << "words 0 and 4 kept, no data for this kind";

    const auto oldPages = Records(m_source, W16(oldDoc, 2));
    const auto oldObjects = Records(m_source, W16(oldPages.at(2), 2));
    const auto pages = Records(m_target, W16(doc, 2));
    const auto objects = Records(m_target, W16(pages.at(2), 2));
    ASSERT_EQ(objects.size(), m_made.objectCount);
    for (std::size_t i = 4; i < 6; ++i) {
        SCOPED_TRACE(i);
        const Bytes& o = oldObjects.at(i);
        Bytes want(kObjectSize5x, 0);
        std::memcpy(want.data(), o.data(), 2);
        want[2] = 2;
        want[4] = want[5] = 0xFF;   // an image's word, and a picture's value 2
        std::memcpy(want.data() + 6, o.data() + 4, 8);
        std::memcpy(want.data() + 14, o.data() + 12, 12);
        for (std::size_t at : {26, 28, 30, 48})
            want[at] = want[at + 1] = 0xFF;
        std::memcpy(want.data() + 32, o.data() + 26, 16);
        want[50] = o[44];
        want[51] = o[45];
        std::memcpy(want.data() + 52, o.data() + 46, 4);
        want[60] = o[50];
        want[61] = o[0] == 9 ? 9 : o[51];   // a picture whose record keeps its copy
        std::memcpy(want.data() + 62, o.data() + 52, 4);
        std::memcpy(want.data() + 74, &objects[i][74], 4);   // the id the store gives it
        ASSERT_EQ(objects[i].size(), want.size());
        for (std::size_t at = 0; at < want.size(); ++at)
            EXPECT_EQ(objects[i][at], want[at]) << "byte " << at;
    }

    // The story's in-line box: its run fitted to the text, its object converted as on a page,
    // its id after it, its bounds twice, the old record's dword 62 and word 66.
    const auto stories = Records(m_target, W16(doc, 4));
    ASSERT_EQ(stories.size(), 1u);
    const auto inlines = Records(m_target, W16(stories[0], 12));
    ASSERT_EQ(inlines.size(), 1u);
    const Bytes& in = inlines[0];
    ASSERT_EQ(in.size(), kInlineGraphicSize5x);
    EXPECT_EQ(W16(in, 0), 100) << "a run over the whole text";
    EXPECT_EQ(in[2], 1);
    EXPECT_EQ(in[4], 4);
    EXPECT_EQ(W32(in, 4 + 34), 320) << "the box's weight code 1";
    EXPECT_NE(W32(in, 78), 0) << "the object's id";
    EXPECT_EQ(W32(in, 82), 360);
    EXPECT_EQ(W16(in, 86), 0);
    EXPECT_EQ(Bytes(in.begin() + 88, in.begin() + 98), Bytes(10, 0));
    EXPECT_EQ(Bytes(in.begin() + 98, in.begin() + 106), Bytes(in.begin() + 10, in.begin() + 18));
    EXPECT_EQ(Bytes(in.begin() + 106, in.begin() + 110), Bytes(in.begin() + 98, in.begin() + 102));
}

// A text block turned by quarters gets a transform record: the angle, the unturned rectangle
// centred on the origin (extents swapped for a quarter turn either way), the corner it turns
// about; the block names the record, which reaches the current layout.
TEST_F(Convert4xTest, TurnedTextBlocksGetTransformRecords)
{
    // The block's bounds: (720, 2160) to (2160, 2880).
    const struct {
        std::uint8_t quarter;
        std::int16_t rect[4];
        std::int16_t corner[2];
    } kCases[] = {
        {1, {-360, -720, 360, 720}, {2160, 2160}},
        {2, {-720, -360, 720, 360}, {2160, 2880}},
        {3, {-360, -720, 360, 720}, {720, 2880}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(int{c.quarter});
        TearDown();
        SetUp();
        Old4xOptions options;
        options.textBlockQuarter = c.quarter;
        ASSERT_EQ(ConvertTo50(options), lc::kNoErr);
        EXPECT_EQ(TheSeen().alerts, 0) << TheSeen().reason;
        const Bytes doc = Records(m_target, FSRootListId(m_target)).at(0);
        const auto xforms = Records(m_target, W16(doc, 34));
        ASSERT_EQ(xforms.size(), 1u);
        const Bytes& x = xforms[0];
        Bytes want(26, 0);
        lc::StoreLE32(want.data(), 90000u * c.quarter);
        for (std::size_t i = 0; i < 4; ++i)
            lc::StoreLE16(want.data() + 10 + 2 * i, static_cast<std::uint16_t>(c.rect[i]));
        lc::StoreLE16(want.data() + 18, static_cast<std::uint16_t>(c.corner[0]));
        lc::StoreLE16(want.data() + 20, static_cast<std::uint16_t>(c.corner[1]));
        std::memcpy(want.data() + 22, &x[22], 4);
        EXPECT_EQ(x, want);
        const auto pages = Records(m_target, W16(doc, 2));
        const auto objects = Records(m_target, W16(pages.at(2), 2));
        ASSERT_GT(objects.size(), 3u);
        EXPECT_EQ(W32(objects[3], 28), W32(x, 22)) << "the block names its record";
        EXPECT_EQ(W32(objects[0], 28), -1) << "an unturned object names none";
    }
    TearDown();
    SetUp();
    Old4xOptions options;
    options.textBlockQuarter = 1;
    ASSERT_EQ(Convert(options), lc::kNoErr);
    EXPECT_EQ(TheSeen().alerts, 0) << TheSeen().reason;
}

// A bitmap's stored copy goes through the filter manager's conversion, which is not there: the
// record stays without a copy and the loss is shown once.
TEST_F(Convert4xTest, AStoredCopyThatCannotBeCarriedIsReported)
{
    Old4xOptions options;
    options.bitmapCopy = true;
    ASSERT_EQ(ConvertTo50(options), lc::kNoErr);
    EXPECT_EQ(TheSeen().alerts, 1);
    EXPECT_EQ(TheSeen().reason, kErrGraphicDataLost);
    const Bytes doc = Records(m_target, FSRootListId(m_target)).at(0);
    const auto graphics = Records(m_target, W16(doc, 8));
    ASSERT_EQ(graphics.size(), 2u);
    EXPECT_NE(W16(graphics[0], 164), -1);
    EXPECT_EQ(W16(graphics[1], 164), -1);
    EXPECT_EQ(TextAt(graphics[1], kOldSpecNameAt), "/pictures/logo.bmp") << "its link stays";
}

// Colour names with forbidden characters are mended, with one alert for the list.
TEST_F(Convert4xTest, ColourNamesAreMendedWithOneAlert)
{
    Old4xOptions options;
    options.damaged = true;
    ASSERT_EQ(ConvertTo50(options), lc::kNoErr);
    EXPECT_EQ(TheSeen().colourAlerts, 1);
    const Bytes doc = Records(m_target, FSRootListId(m_target)).at(0);
    const auto colours = Records(m_target, W16(doc, 14));
    ASSERT_EQ(colours.size(), 6u);
    EXPECT_EQ(TextAt(colours[3], 0), "Black");
    EXPECT_EQ(TextAt(colours[4], 0), "Sea green");
    EXPECT_EQ(TextAt(colours[5], 0), "Sand ");
    TearDown();
    SetUp();
    ASSERT_EQ(ConvertTo50(Old4xOptions{}), lc::kNoErr);
    EXPECT_EQ(TheSeen().colourAlerts, 0);
}

// The stored copy's conversion by kind: bitmaps by their type code, else their file name.
// The bytes of a byte list, whole.
Bytes ListBytes(HSTORE store, std::int16_t id)
{
    Bytes all;
    for (const Bytes& b : Records(store, id))
        all.insert(all.end(), b.begin(), b.end());
    return all;
}

Bytes BytesOf(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

std::string& EpsTextSeen()
{
    static std::string seen;
    return seen;
}

// The PostScript import as far as these tests need it: it keeps what it was given, marked.
lc::ErrCode KeepEpsText(const std::uint8_t* data, std::uint32_t size, std::vector<std::uint8_t>* out)
{
    EpsTextSeen().assign(reinterpret_cast<const char*>(data), size);
    out->assign({'K', 'E', 'P', 'T'});
    out->insert(out->end(), data, data + size);
    return lc::kNoErr;
}

class Convert4xEpsTest : public Convert4xTest {
protected:
    void SetUp() override
    {
        Convert4xTest::SetUp();
        EpsTextSeen().clear();
    }
    void TearDown() override
    {
        if (m_fm) {
            EXPECT_EQ(lc::filtermgr::FmClose(m_fm), lc::kNoErr);
        }
        Convert4xTest::TearDown();
    }
    void OpenFilterManager()
    {
        using namespace lc::filtermgr;
        ASSERT_EQ(FmOpen(kFmVersion, 0, 1, nullptr, nullptr, &m_fm), lc::kNoErr);
        FileTypeCode eps;
        std::memcpy(eps.code, "EPSF", 4);
        ASSERT_EQ(FmRegisterDataConverter(m_fm, kImportByFileType, &eps, &KeepEpsText),
                  lc::kNoErr);
        FileTypeCode bmp;
        std::memcpy(bmp.code, ".BMP", 4);
        ASSERT_EQ(FmRegisterDataConverter(m_fm, kConvertByFileType, &bmp, &KeepEpsText),
                  lc::kNoErr);
        ASSERT_EQ(FmFinishRegistration(m_fm), lc::kNoErr);
    }
    // Page 1's PostScript graphic (the last object) and its placed-graphic record, whose id is
    // at `keyAt` (170 in the 4.x layout, 176 in the 5.0 one).
    void FindEps(HSTORE store, std::size_t keyAt, Bytes* object, Bytes* graphic)
    {
        constexpr std::size_t graphicsAt = 8;
        const Bytes doc = Records(store, FSRootListId(store)).at(0);
        const auto objects = Records(store, W16(Records(store, W16(doc, 2)).at(2), 2));
        ASSERT_EQ(objects.size(), m_made.objectCount);
        *object = objects.back();
        for (const Bytes& g : Records(store, W16(doc, graphicsAt)))
            if (W32(g, keyAt) == m_made.epsKey)
                *graphic = g;
    }

    lc::filtermgr::HFILTERMGR m_fm = 0;
};

std::string StrippedEpsText()
{
    std::string text = kOld4xEpsText;
    const std::string line = "100 200 translate\r\n";
    text.erase(text.find(line), line.size());
    return text;
}

// A placed PostScript graphic converts with its kept EPS data made by the filter manager's
// PostScript import from its text, less the translation before the bounding box; the text goes
// into its placed-graphic record; the file being opened keeps its text as it was.
TEST_F(Convert4xEpsTest, APostScriptGraphicKeepsItsDataAndText)
{
    OpenFilterManager();
    Old4xOptions options;
    options.eps = true;
    ASSERT_EQ(ConvertTo50(options), lc::kNoErr);
    EXPECT_EQ(TheSeen().alerts, 0) << TheSeen().reason;
    EXPECT_EQ(EpsTextSeen(), StrippedEpsText());

    Bytes oldObject, oldGraphic;
    FindEps(m_source, 170, &oldObject, &oldGraphic);
    EXPECT_EQ(ListBytes(m_source, W16(oldObject, 50)), BytesOf(kOld4xEpsText)) << "only read";
    Bytes object, graphic;
    FindEps(m_target, 176, &object, &graphic);
    ASSERT_EQ(object.size(), kObjectSize5x);
    EXPECT_EQ(object[0], 11);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(W32(object, 32 + 4 * i), W32(oldObject, 26 + 4 * i));
    EXPECT_EQ(object[50], 2);
    EXPECT_EQ(object[51], 0x11);
    EXPECT_EQ(W32(object, 52), m_made.epsKey);
    EXPECT_EQ(W16(object, 48), -1) << "it had no preview";
    ASSERT_NE(W16(object, 60), -1);
    EXPECT_EQ(ListBytes(m_target, W16(object, 60)), BytesOf("KEPT" + StrippedEpsText()));
    ASSERT_EQ(graphic.size(), kGraphicSize5x);
    EXPECT_EQ(graphic[158] & 0x80, 0x80);
    EXPECT_EQ(graphic[159] & 0x01, 0);
    EXPECT_EQ(graphic[170], 11);
    ASSERT_NE(W16(graphic, 160), -1);
    EXPECT_EQ(ListBytes(m_target, W16(graphic, 160)), BytesOf(StrippedEpsText()));
    EXPECT_EQ(TextAt(graphic, kOldSpecNameAt), "/pictures/seal.eps");
}

// Opened through the three passes, the graphic comes up with its kept data, and its link keeps
// the text and names the file.
TEST_F(Convert4xEpsTest, APostScriptGraphicOpensWithItsLink)
{
    OpenFilterManager();
    Old4xOptions options;
    options.eps = true;
    ASSERT_EQ(Convert(options), lc::kNoErr);
    EXPECT_EQ(TheSeen().alerts, 0) << TheSeen().reason;
    const Bytes doc = Document();
    const auto objects = Records(m_target, W16(Records(m_target, W16(doc, 2)).at(0), 2));
    ASSERT_EQ(objects.size(), m_made.objectCount);
    const Bytes& eps = objects.back();
    EXPECT_EQ(eps[0], 11);
    EXPECT_EQ(ListBytes(m_target, W16(eps, 60)), BytesOf("KEPT" + StrippedEpsText()));
    const Bytes* link = nullptr;
    const auto links = Records(m_target, W16(doc, 10));
    for (const Bytes& l : links)
        if (W32(l, 328) == W32(eps, 52))
            link = &l;
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(TextAt(*link, 16), "seal.eps");
    EXPECT_EQ(ListBytes(m_target, W16(*link, 312)), BytesOf(StrippedEpsText()));
}

// Without the PostScript import the graphic keeps neither list nor format, the loss is
// reported once, and its record takes no text.
TEST_F(Convert4xEpsTest, WithoutTheImportTheGraphicKeepsNoData)
{
    Old4xOptions options;
    options.eps = true;
    ASSERT_EQ(ConvertTo50(options), lc::kNoErr);
    EXPECT_EQ(TheSeen().alerts, 1);
    EXPECT_EQ(TheSeen().reason, kErrGraphicDataLost);
    Bytes object, graphic;
    FindEps(m_target, 176, &object, &graphic);
    EXPECT_EQ(object[0], 11) << "still a PostScript graphic";
    EXPECT_EQ(W16(object, 48), -1);
    EXPECT_EQ(W16(object, 60), -1);
    EXPECT_EQ(object[50], 0);
    ASSERT_EQ(graphic.size(), kGraphicSize5x);
    EXPECT_EQ(W16(graphic, 160), -1);
    const Bytes doc = Records(m_target, FSRootListId(m_target)).at(0);
    std::uint32_t lists = 0;
    for (std::int16_t id = 1; id < 400; ++id) {
        HSTORELIST list = 0;
        if (FSOpenList(m_target, id, 0, &list) == lc::kNoErr) {
            lists += FSGetListType(list) == 29 ? 1 : 0;
            EXPECT_EQ(FSCloseList(list), lc::kNoErr);
        }
    }
    EXPECT_EQ(lists, 0u) << "no list of PostScript text or kept data is left";
}

// A stored copy of a kind the filter manager converts is carried in the 5.0 block: words 0 and
// 4 kept, the new length at 6, the converted data from 10.
TEST_F(Convert4xEpsTest, AStoredCopyTheFilterManagerConvertsIsCarried)
{
    OpenFilterManager();
    Old4xOptions options;
    options.bitmapCopy = true;
    ASSERT_EQ(ConvertTo50(options), lc::kNoErr);
    EXPECT_EQ(TheSeen().alerts, 0) << TheSeen().reason;
    EXPECT_EQ(EpsTextSeen(), std::string(2, '\0')) << "the bitmap's two bytes";
    const Bytes doc = Records(m_target, FSRootListId(m_target)).at(0);
    const auto graphics = Records(m_target, W16(doc, 8));
    ASSERT_EQ(graphics.size(), 2u);
    ASSERT_NE(W16(graphics[1], 164), -1);
    const Bytes want = {0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 'K', 'E', 'P', 'T', 0, 0, 0};
    EXPECT_EQ(ListBytes(m_target, W16(graphics[1], 164)), want);
}

std::vector<std::string>& ProgressSeen()
{
    static std::vector<std::string> seen;
    return seen;
}

// The pages go by with their own level of the progress indicator: the masters and the first
// page named 1 of the four pages, a step after each record, the level closed; a cancel while
// the pages are converted ends the pass.
TEST_F(Convert4xTest, PagesShowTheirProgress)
{
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel);
        ProgressSeen().clear();
        ShellServices shell = servicetest::QuietShell();
        shell.beginProgress = [](std::int16_t, std::int16_t, std::int32_t total) -> lc::ErrCode {
            ProgressSeen().push_back("begin " + std::to_string(total));
            return lc::kNoErr;
        };
        shell.setProgressLine2 = [](std::uint16_t id, const char* a, const char* b) {
            if (id == kConvertingPageString)
                ProgressSeen().push_back(std::string(a) + "/" + b);
            return true;
        };
        shell.stepProgress = [](std::int32_t done) {
            ProgressSeen().push_back("step " + std::to_string(done));
            return true;
        };
        shell.endProgress = [] {
            ProgressSeen().push_back("end");
            return true;
        };
        shell.pollProgressCancel = cancel ? +[] { return ProgressSeen().size() < 8; }
                                          : +[] { return true; };
        ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
        if (m_source)
            lc::IgnoreCode(FSCloseStore(m_source, 1), "the last round's store");
        if (m_target)
            lc::IgnoreCode(FSCloseStore(m_target, 1), "the last round's store");
        m_source = m_target = 0;
        const lc::ErrCode err = ConvertTo50(Old4xOptions{});
        std::vector<std::string> pages;
        bool inPages = false;
        for (const std::string& line : ProgressSeen()) {
            if (line == "begin 6")
                inPages = true;
            if (inPages)
                pages.push_back(line);
            if (inPages && line == "end")
                break;
        }
        if (!cancel) {
            EXPECT_EQ(err, lc::kNoErr);
            const std::vector<std::string> want = {
                "begin 6", "1/4", "step 1", "1/4", "step 2", "1/4", "step 3",
                "2/4",     "step 4", "3/4", "step 5", "4/4", "step 6", "end"};
            EXPECT_EQ(pages, want);
        } else {
            EXPECT_EQ(err, kErrUserCancelled);
            ASSERT_FALSE(pages.empty());
            EXPECT_EQ(pages.back(), "end") << "the level is closed";
            EXPECT_LT(pages.size(), 14u);
        }
    }
}

// Neighbouring type runs of the same formatting become one; runs that differ stay apart.
TEST_F(Convert4xTest, EqualNeighbouringRunsAreMerged)
{
    Old4xOptions options;
    options.typeRunSplit = 40;
    ASSERT_EQ(ConvertTo50(options), lc::kNoErr);
    EXPECT_EQ(TheSeen().alerts, 0) << TheSeen().reason;
    const Bytes doc = Records(m_target, FSRootListId(m_target)).at(0);
    const auto stories = Records(m_target, W16(doc, 4));
    ASSERT_EQ(stories.size(), 1u);
    const auto runs = Records(m_target, W16(stories[0], 6));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(W16(runs[0], 0), 100);
    for (const std::size_t at : {8, 10, 16, 18}) {
        SCOPED_TRACE(at);
        EXPECT_EQ(Records(m_target, W16(stories[0], at)).size(), 1u);
    }
}

// The translation line before the bounding box: found only where a line that translates stands
// just before the comment, within windows cut at their last line end.
TEST(Convert4xRules, TheTranslationBeforeTheBoundingBoxIsFound)
{
    const std::string far(300, 'x');
    const struct {
        std::string text;
        std::size_t offset, length;
    } cases[] = {
        {"%!PS\n1 2 translate\n%%BoundingBox: 0 0 1 1\n", 5, 14},
        {"%!PS\r\n1 2 translate\r\n\r\n%%BoundingBox: 0 0 1 1\r\n", 6, 17},
        {"%!PS\n%% 1 2 translate\n%%BoundingBox: 0 0 1 1\n", 0, 0},
        {"%!PS\n1 2 scale\n%%BoundingBox: 0 0 1 1\n", 0, 0},
        {"%%BoundingBox: 0 0 1 1\n", 0, 0},
        {"%!PS\n1 2 translate\n%%EndComments\n", 0, 0},
        // In a later window.
        {"%!PS\n" + std::string(250, '%') + "\n1 2 translate\n%%BoundingBox: 0 0 1 1\n", 256, 14},
        // A first window without a line end ends the search.
        {far + "\n1 2 translate\n%%BoundingBox: 0 0 1 1\n", 0, 0},
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        std::size_t offset = 99, length = 99;
        ASSERT_EQ(FindEpsBoundingBox4(reinterpret_cast<const std::uint8_t*>(c.text.data()),
                                      c.text.size(), &offset, &length),
                  lc::kNoErr);
        EXPECT_EQ(length, c.length);
        if (c.length != 0) {
            EXPECT_EQ(offset, c.offset);
        }
        std::vector<std::uint8_t> text(c.text.begin(), c.text.end());
        ASSERT_EQ(StripEpsTranslate4(&text), lc::kNoErr);
        EXPECT_EQ(text.size(), c.text.size() - c.length);
    }
}

TEST(Convert4xRules, GraphicFormatByKindTypeAndName)
{
    const struct {
        std::uint16_t kind;
        const char* type;
        const char* name;
        Graphic4Format format;
    } kCases[] = {
        {2, "", "a", Graphic4Format::kPict},
        {3, "", "a", Graphic4Format::kMetafile},
        {5, "", "a", Graphic4Format::kEps},
        {4, "TIFF", "a.bmp", Graphic4Format::kTiff},
        {4, "PNT ", "a", Graphic4Format::kPntg},
        {4, "PCC", "a", Graphic4Format::kPcx},
        {4, "ABCD", "C:\\ART\\LOGO.BMP", Graphic4Format::kBmp},
        {4, "ABCD", "logo.pcx", Graphic4Format::kPcx},
        {4, "ABCD", "dir.bmp/logo", Graphic4Format::kTiff},
        {4, "", "", Graphic4Format::kTiff},
        {1, "TIFF", "a.tif", Graphic4Format::kNone},
        {6, "", "", Graphic4Format::kNone},
        {499, "", "", Graphic4Format::kNone},
        {500, "", "", Graphic4Format::kImportFilter},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.type + " " + c.name);
        Bytes rec(kGraphicSize4x, 0);
        lc::StoreLE16(rec.data() + 156, c.kind);
        std::memcpy(rec.data() + 8, c.type, std::strlen(c.type));
        std::memcpy(rec.data() + 16, c.name, std::strlen(c.name));
        EXPECT_EQ(GraphicFormat4(rec.data()), c.format);
    }
}

// The record rules as tables: line weights, characters, text flags, the paragraph rule.
TEST(Convert4xRules, MapCodesAsTheLayoutGives)
{
    const std::uint32_t weights[] = {0, 320, 640, 1280, 2560, 3840, 5120, 6400, 7680, 10240, 15360, 0};
    for (std::uint8_t code = 0; code < std::size(weights); ++code)
        EXPECT_EQ(LineWeightFromCode4(code), weights[code]) << int{code};
    for (int c = 0; c < 256; ++c) {
        const std::uint8_t expected = c == 4 ? 149 : c == 5 ? 150 : c == 6 ? 151 : c == 10 ? 147
                                    : c == 11 ? 148 : static_cast<std::uint8_t>(c);
        EXPECT_EQ(MapCharacter4(static_cast<std::uint8_t>(c)), expected) << c;
    }
    EXPECT_EQ(ConvertTextFlags4(0x0783, 0xFE18, false), 0xFFFB);
    EXPECT_EQ(ConvertTextFlags4(0x0000, 0x0000, true), 0x0004);
    Bytes old(kParaSpecSize4x, 0);
    old[53] = 0x01;
    old[2] = 0x00;
    Bytes rec(kParaSpecSize5x, 0);
    ConvertParaSpec4(old.data(), rec.data());
    EXPECT_EQ(rec[39], 0x01) << "bits 0-1 already set";
    old[53] = 0x00;
    ConvertParaSpec4(old.data(), rec.data());
    EXPECT_EQ(rec[39], 0x02);
    old[2] = 0x80;
    ConvertParaSpec4(old.data(), rec.data());
    EXPECT_EQ(rec[39], 0x00);
}

}  // namespace
