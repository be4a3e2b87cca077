#include "text/Restyle.h"

#include "text/RunLists.h"
#include "text/Story.h"
#include "text/StoryEdit.h"
#include "text/tests/StylePubFixture.h"

#include "platform/base/ByteOrder.h"
#include "platform/store/Store.h"
#include "store/PubContext.h"
#include "store/StoreLists.h"
#include "store/StyleRecord.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using Byte = std::uint8_t;

class RestyleTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        GetPubContext(&m_ctx);
        ASSERT_EQ(NewStoreList(m_ctx.store, kStyleRecordType, &m_ctx.styleListId), lc::kNoErr);
        ASSERT_EQ(OpenStoreList(m_ctx.store, m_ctx.styleListId, 1, &m_styles), lc::kNoErr);
        ASSERT_EQ(CreateStory(&m_ctx, &m_story), lc::kNoErr);
        m_story->context.styleListId = m_ctx.styleListId;
    }
    void TearDown() override
    {
        EXPECT_EQ(CloseStoryStorage(m_story), lc::kNoErr);
        EXPECT_EQ(CloseStoreList(&m_styles), lc::kNoErr);
    }

    // A style of type size `size`, style bits `bits` and leading `leading`; its key.
    std::int32_t AddStyle(std::uint16_t size, std::uint16_t bits,
                          std::uint16_t leading = lc::kLeadingAuto)
    {
        Byte* record = nullptr;
        EXPECT_EQ(FSInsertElements(m_styles, -2, 1, 1, &record), lc::kNoErr);
        const auto key = static_cast<std::int32_t>(lc::LoadLE32(record + kStyleKeyAt));
        lc::TypeSpec type{};
        type.size = size;
        type.leading = leading;
        type.styleBits = bits;
        lc::ParaSpec para{};
        para.styleKey = key;
        para.leftIndent = static_cast<std::int16_t>(size);   // tells the styles apart
        std::memcpy(record + kStyleTripleAt + kStyleBodyTypeAt, &type, sizeof type);
        std::memcpy(record + kStyleTripleAt + kStyleBodyParaAt, &para, sizeof para);
        FSSetListChanged(m_styles);
        EXPECT_EQ(FSMarkModified(FSGetListCurrentBlock(m_styles)), lc::kNoErr);
        EXPECT_EQ(FSReleaseElement(m_styles), lc::kNoErr);
        return key;
    }
    std::vector<Byte> Body(std::int32_t key)
    {
        std::vector<Byte> body(kStyleTripleSize);
        EXPECT_EQ(ReadStyleBody(m_styles, key, body.data()), lc::kNoErr);
        return body;
    }
    static lc::TypeSpec TypeOf(const std::vector<Byte>& body)
    {
        lc::TypeSpec t{};
        std::memcpy(&t, body.data() + kStyleBodyTypeAt, sizeof t);
        return t;
    }
    static lc::ParaSpec ParaOf(const std::vector<Byte>& body)
    {
        lc::ParaSpec p{};
        std::memcpy(&p, body.data() + kStyleBodyParaAt, sizeof p);
        return p;
    }

    // Appends `text` with its own runs.
    void Append(const std::string& text, const lc::TypeSpec& type, const lc::ParaSpec& para,
                const lc::TabSpec& tab = lc::TabSpec{})
    {
        ASSERT_EQ(InsertStoryText(m_story, -2, static_cast<std::uint16_t>(text.size()),
                                  text.data(), reinterpret_cast<const Byte*>(&type),
                                  reinterpret_cast<const Byte*>(&para),
                                  reinterpret_cast<const Byte*>(&tab), nullptr, nullptr,
                                  nullptr, nullptr),
                  lc::kNoErr);
    }
    // The text of a list as {length, the value `field` reads} for every stretch of one value.
    template <typename Spec, typename Field>
    styletest::Stretches RunValues(int slot, Field field)
    {
        return styletest::RunStretches<Spec>(m_story, slot, field);
    }
    std::vector<std::pair<int, long>> StyleBits()
    {
        return RunValues<lc::TypeSpec>(kSlotTypeSpecs, [](const lc::TypeSpec& t) { return t.styleBits; });
    }
    std::vector<std::pair<int, long>> ParaKeys()
    {
        return RunValues<lc::ParaSpec>(kSlotParaSpecs, [](const lc::ParaSpec& p) { return p.styleKey; });
    }
    std::int32_t Count() { return static_cast<std::int32_t>(StoryCharCount(m_story)); }

    PubFixture m_pub;
    PUBCONTEXT m_ctx{};
    HSTORELIST m_styles = 0;
    StoryStorage* m_story = nullptr;
};

using Runs = std::vector<std::pair<int, long>>;
constexpr long kBold = lc::kStyleBold;
constexpr long kItalic = lc::kStyleItalic;

// A paragraph of a plain style with one word made bold by hand (or all of it) takes an italic
// style: re-styled (replace off) every flag toggled by hand stays toggled; replaced, only a
// local emphasis -- one that varies over the paragraph -- stays.
TEST_F(RestyleTest, ABoldWordStaysBoldWhenThePlainStyleBecomesItalic)
{
    struct Case {
        bool replace;
        bool allBold;
        Runs bits;
    };
    const Case cases[] = {
        {false, false, {{4, kItalic}, {4, kItalic | kBold}, {4, kItalic}}},
        {true, false, {{4, kItalic}, {4, kItalic | kBold}, {4, kItalic}}},
        {false, true, {{12, kItalic | kBold}}},
        {true, true, {{12, kItalic}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "replace " << c.replace << " all bold " << c.allBold);
        TearDown();
        m_styles = 0;
        m_story = nullptr;
        SetUp();
        const std::int32_t plain = AddStyle(120, 0);
        const std::int32_t italic = AddStyle(120, lc::kStyleItalic);
        const std::vector<Byte> plainBody = Body(plain);
        lc::TypeSpec type = TypeOf(plainBody);
        lc::TypeSpec bold = type;
        bold.styleBits = lc::kStyleBold;
        const lc::ParaSpec para = ParaOf(plainBody);
        Append("one ", c.allBold ? bold : type, para);
        Append("two ", bold, para);
        Append("thr\r", c.allBold ? bold : type, para);

        ASSERT_EQ(RestyleRange(m_styles, m_story, 0, Count(), Body(italic).data(), c.replace),
                  lc::kNoErr);
        EXPECT_EQ(StyleBits(), c.bits);
        EXPECT_EQ(ParaKeys(), (Runs{{12, italic}}));
    }
}

// Automatic leading with a type size set by hand stays automatic when the style's leading
// changes; text of the style's size takes the new leading.
TEST_F(RestyleTest, AutomaticLeadingWithAHandSetSizeStaysAutomatic)
{
    const std::int32_t autoLead = AddStyle(120, 0, lc::kLeadingAuto);
    const std::int32_t fixedLead = AddStyle(120, 0, 144);
    const std::vector<Byte> body = Body(autoLead);
    lc::TypeSpec type = TypeOf(body);
    lc::TypeSpec large = type;
    large.size = 180;
    Append("style ", type, ParaOf(body));
    Append("hand\r", large, ParaOf(body));

    ASSERT_EQ(SetParaStyleOverRange(m_story, 0, Count(), fixedLead), lc::kNoErr);
    EXPECT_EQ((RunValues<lc::TypeSpec>(kSlotTypeSpecs, [](const lc::TypeSpec& t) { return t.leading; })),
              (Runs{{6, 144}, {5, lc::kLeadingAuto}}));
    EXPECT_EQ((RunValues<lc::TypeSpec>(kSlotTypeSpecs, [](const lc::TypeSpec& t) { return t.size; })),
              (Runs{{6, 120}, {5, 180}}));
    EXPECT_EQ(ParaKeys(), (Runs{{11, fixedLead}}));
}

// Key -1 takes the style away and nothing else: the text keeps every format; a key that names
// no style is refused.
TEST_F(RestyleTest, KeyMinusOneChangesOnlyTheParagraphKeys)
{
    const std::int32_t plain = AddStyle(120, 0);
    const std::int32_t big = AddStyle(240, lc::kStyleBold);
    const std::vector<Byte> body = Body(plain);
    Append("first\r", TypeOf(body), ParaOf(body));
    Append("second\r", TypeOf(body), ParaOf(body));

    ASSERT_EQ(SetParaStyleOverRange(m_story, 0, 6, lc::kStyleKeyNone), lc::kNoErr);
    EXPECT_EQ(ParaKeys(), (Runs{{6, -1}, {7, plain}}));
    EXPECT_EQ(StyleBits(), (Runs{{13, 0}}));
    EXPECT_EQ((RunValues<lc::ParaSpec>(kSlotParaSpecs,
                                  [](const lc::ParaSpec& p) { return p.leftIndent; })),
              (Runs{{13, 120}}));

    // A paragraph without a style takes a new one whole.
    ASSERT_EQ(SetParaStyleOverRange(m_story, 0, 6, big), lc::kNoErr);
    EXPECT_EQ(ParaKeys(), (Runs{{6, big}, {7, plain}}));
    EXPECT_EQ(StyleBits(), (Runs{{6, kBold}, {7, 0}}));

    EXPECT_EQ(SetParaStyleOverRange(m_story, 0, 6, big + 1000), kErrStoreNoId);
}

// A paragraph whose runs carry the specs already is left alone and the end is the position;
// otherwise the end is the start of the next paragraph, and a style key the paragraph did not
// have re-styles its text.
TEST_F(RestyleTest, SetParagraphSpecsChangesOnlyWhatDiffers)
{
    const std::int32_t plain = AddStyle(120, 0);
    const std::int32_t italic = AddStyle(120, lc::kStyleItalic);
    const std::vector<Byte> body = Body(plain);
    const lc::ParaSpec para = ParaOf(body);
    Append("first\r", TypeOf(body), para);
    Append("second\r", TypeOf(body), para);

    std::int32_t end = -1;
    ASSERT_EQ(SetParagraphSpecs(m_story, 6, para, lc::TabSpec{}, &end), lc::kNoErr);
    EXPECT_EQ(end, 6);

    lc::TabSpec tabs{};
    tabs.count = 1;
    tabs.stops[0].position = 720;
    ASSERT_EQ(SetParagraphSpecs(m_story, 6, ParaOf(Body(italic)), tabs, &end), lc::kNoErr);
    EXPECT_EQ(end, 13);
    EXPECT_EQ(ParaKeys(), (Runs{{6, plain}, {7, italic}}));
    EXPECT_EQ(StyleBits(), (Runs{{6, 0}, {7, kItalic}}));
    EXPECT_EQ((RunValues<lc::TabSpec>(kSlotTabSpecs, [](const lc::TabSpec& t) { return t.count; })),
              (Runs{{6, 0}, {7, 1}}));
}

// After a deletion joined two paragraphs, the joined tail takes the formats of the text before
// it; the end grows and the flag is cleared, and positions at the end do nothing.
TEST_F(RestyleTest, ExtendParaFormatRangeSpreadsTheFormatsFoundThere)
{
    const std::int32_t plain = AddStyle(120, 0);
    const std::vector<Byte> body = Body(plain);
    lc::ParaSpec centred = ParaOf(body);
    centred.alignment = lc::kAlignCenter;
    Append("head", TypeOf(body), centred);
    Append("tail\r", TypeOf(body), ParaOf(body));

    std::int32_t end = 4;
    std::int16_t flag = 1;
    lc::ParaSpec para{};
    lc::TabSpec tab{};
    ASSERT_EQ(ExtendParaFormatRange(m_story, &end, &flag, &para, &tab, 4, true), lc::kNoErr);
    EXPECT_EQ(end, 9);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(para.alignment, lc::kAlignCenter);
    EXPECT_EQ((RunValues<lc::ParaSpec>(kSlotParaSpecs, [](const lc::ParaSpec& p) { return p.alignment; })),
              (Runs{{9, lc::kAlignCenter}}));

    flag = 1;
    ASSERT_EQ(ExtendParaFormatRange(m_story, &end, &flag, nullptr, nullptr, Count(), false),
              lc::kNoErr);
    EXPECT_EQ(flag, 1);
}

}  // namespace
