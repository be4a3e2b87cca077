// In-line graphics that tagged text carries: a named file or the tag's own bytes placed and
// put into the imported story as one in-line graphic character, sized and offset as the tag
// asks; a graphic that cannot be placed leaves its placeholder text, asking once per import.

#include "exchange/place/tests/GraphicPlaceFixture.h"
#include "exchange/place/tests/PlaceTestHelpers.h"

#include "exchange/filters/TextImport.h"
#include "platform/filtermgr/TaggedText.h"
#include "platform/metafile/tests/MetafileWriter.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModalResponder.h"
#include "store/PageRecords.h"
#include "text/Story.h"
#include "text/StoryEdit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using lc::metafile::testing::WmfWriter;

// A placeable metafile of 2 x 1 inches (2880 x 1440 units).
std::vector<std::uint8_t> Wmf()
{
    WmfWriter w;
    w.WindowExt(200, 100);
    w.Brush(0, 0x0000FF, 0);
    w.Select(0);
    w.Rectangle(0, 0, 200, 100);
    return w.Bytes(true, {0, 0, 200, 100}, 100);
}

std::string Token(int code, int value, const std::string& payload)
{
    return "<" + std::to_string(code) + " " + std::to_string(value) + " #" +
           std::to_string(payload.size()) + " " + TaggedHex(payload) + ">";
}

// Token 68's payload: width, height, crop, proportional.
std::string Size(std::uint32_t w, std::uint32_t h, std::uint32_t proportional)
{
    const std::uint32_t words[4] = {w, h, 0, proportional};
    return std::string(reinterpret_cast<const char*>(words), sizeof words);
}

class InlineTagGraphicTest : public GraphicPlaceFixture {
protected:
    void SetUp() override
    {
        GraphicPlaceFixture::SetUp();
        InstallInlineGraphicHooks();
        lc::win::ResetModalResponders();
    }
    void TearDown() override
    {
        lc::win::ResetModalResponders();
        GraphicPlaceFixture::TearDown();
    }
    // The story of a tagged file placed as a new item (-1 on failure, with *code).
    std::int32_t PlaceTagged(const std::string& body, lc::ErrCode* code = nullptr)
    {
        const lc::ErrCode err =
            Place(File("g.tag", std::string(lc::filtermgr::kTaggedSignature) + body));
        if (code)
            *code = err;
        const std::int32_t story = err == lc::kNoErr ? ThePendingPlace().storyId : -1;
        ThePendingPlace() = PendingPlace{};
        return story;
    }
    // The story's text, and the in-line graphics' records in order.
    std::string Text(std::int32_t storyId, std::vector<SEGMENT>* graphics)
    {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        StoryStorage* story = nullptr;
        EXPECT_EQ(OpenStoryStorage(&ctx, storyId, 0, &story), lc::kNoErr);
        if (!story)
            return {};
        const auto length = static_cast<std::int32_t>(StoryCharCount(story));
        std::string text(static_cast<std::size_t>(length), '\0');
        if (length > 0) {
            EXPECT_EQ(FSReadBytes(story->lists[kSlotChars], 0, static_cast<std::uint32_t>(length),
                                  text.data()),
                      lc::kNoErr);
        }
        for (std::int32_t at = 0; at < length; ++at) {
            if (text[static_cast<std::size_t>(at)] != 17)
                continue;
            StoryRunRecords r{};
            std::uint32_t piece = 0;
            EXPECT_EQ(GetRunSpecsAt(story, at, 0xFFFF, &r, &piece), lc::kNoErr);
            SEGMENT seg{};
            std::memcpy(&seg, r.inlineObject + 4, sizeof seg);
            graphics->push_back(seg);
        }
        EXPECT_EQ(CloseStoryStorage(story), lc::kNoErr);
        return text;
    }
};

TEST_F(InlineTagGraphicTest, ANamedFileOrTheTagsBytesBecomeAnInlineGraphic)
{
    const std::string wmfPath = File("blue.wmf", Wmf());
    const std::vector<std::uint8_t> bytes = Wmf();
    const std::string wmf(bytes.begin(), bytes.end());
    const std::uint32_t pageObjects = FSGetListElementCount(CurrentPub().pageObjects);
    const std::string body =
        "A<65>" + Token(63, 0, wmfPath) + "<66>B" +
        // Sized to 720 x 720, proportionally, with an offset of its own.
        "<65>" + Token(63, 0, wmfPath) + Token(68, 0, Size(720, 720, 1)) + "<69 100><66>C" +
        // The graphic's bytes in two chunks, named for their extension.
        "<65>" + Token(67, 0, "wmf") + Token(64, 0, wmf.substr(0, 40)) +
        Token(64, 0, wmf.substr(40)) + "<66>\\x0D";
    const std::int32_t story = PlaceTagged(body);
    ASSERT_NE(story, -1);
    std::vector<SEGMENT> graphics;
    EXPECT_EQ(Text(story, &graphics), "A\x11" "B\x11" "C\x11\r");
    ASSERT_EQ(graphics.size(), 3u);
    struct Want {
        std::int32_t width, height;
        std::uint16_t offset;
    } const want[] = {{2880, 1440, 480}, {720, 360, 100}, {2880, 1440, 480}};
    for (std::size_t i = 0; i < graphics.size(); ++i) {
        SCOPED_TRACE(i);
        const SEGMENT& g = graphics[i];
        EXPECT_EQ(g.flags & kSegKindMask, 10);
        EXPECT_EQ(std::int32_t{g.bounds.right} - g.bounds.left, want[i].width);
        EXPECT_EQ(std::int32_t{g.bounds.bottom} - g.bounds.top, want[i].height);
        const std::uint16_t offset = g.reserved24;
        EXPECT_EQ(offset, want[i].offset);
        const std::uint16_t attr4 = g.attr4, attr224 = g.attr224;
        EXPECT_EQ(attr4, 3);
        EXPECT_EQ(attr224, 100);
        const std::int32_t frame = g.frameKey, content = g.contentKey;
        EXPECT_EQ(frame, -1);
        EXPECT_EQ(content, -1);
    }
    // Nothing lands on the page, and no message box asked anything.
    EXPECT_EQ(FSGetListElementCount(CurrentPub().pageObjects), pageObjects);
    EXPECT_TRUE(lc::win::ModalLog().empty());
}

TEST_F(InlineTagGraphicTest, AGraphicThatCannotBePlacedLeavesItsPlaceholder)
{
    // A tag without a file, a path to no file and a file that is no graphic: three
    // placeholders, one question.
    const std::string text = File("plain.txt", "just text\n");
    lc::win::PushModalAnswer(lc::win::ModalKind::MessageBox, IDOK);
    const std::string body = "a<65><66>b<65>" + Token(63, 0, m_folder + "/missing.wmf") +
                             "<66>c<65>" + Token(63, 0, text) + "<66>d\\x0D";
    const std::int32_t story = PlaceTagged(body);
    ASSERT_NE(story, -1);
    std::vector<SEGMENT> graphics;
    const std::string placed = Text(story, &graphics);
    EXPECT_TRUE(graphics.empty());
    EXPECT_EQ(lc::win::PendingModalResponders(lc::win::ModalKind::MessageBox), 0u);
    EXPECT_EQ(lc::win::ModalLog().size(), 1u);
    const std::size_t first = placed.find("[* ");
    ASSERT_EQ(placed.substr(0, 1), "a");
    ASSERT_NE(first, std::string::npos) << placed;
    EXPECT_NE(placed.find(" | Unnamed In-line Graphic *]b"), std::string::npos) << placed;
    EXPECT_NE(placed.find(" | Unnamed In-line Graphic *]c"), std::string::npos)
        << "a path to no file names no graphic: " << placed;
    EXPECT_NE(placed.find(" | plain.txt *]d\r"), std::string::npos) << placed;
    // No story of the text file is left behind.
    EXPECT_EQ(placed.find("just text"), std::string::npos);

    // Cancel at the question ends the import: no story.
    lc::win::ResetModalResponders();
    lc::win::PushModalAnswer(lc::win::ModalKind::MessageBox, IDCANCEL);
    lc::ErrCode code = lc::kNoErr;
    EXPECT_EQ(PlaceTagged("x<65><66>y\\x0D", &code), -1);
    EXPECT_EQ(code, kErrImportCancelledByQuestion);
}

TEST_F(InlineTagGraphicTest, APathToAPipeIsNoGraphic)
{
    // Opening a pipe waits for a writer: the import would never end.
    const std::string pipe = m_folder + "/pipe.wmf";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    lc::win::PushModalAnswer(lc::win::ModalKind::MessageBox, IDOK);
    const std::int32_t story = PlaceTagged("a<65>" + Token(63, 0, pipe) + "<66>b\\x0D");
    ASSERT_NE(story, -1);
    std::vector<SEGMENT> graphics;
    const std::string placed = Text(story, &graphics);
    EXPECT_TRUE(graphics.empty());
    EXPECT_NE(placed.find(" | Unnamed In-line Graphic *]b"), std::string::npos) << placed;
}

TEST(InlineTagGraphic, SizesAndNames)
{
    const struct {
        std::int32_t w, h;
        bool proportional;
        ShortRect want;
    } cases[] = {
        {720, 720, false, ShortRect(-360, -360, 360, 360)},
        {720, 720, true, ShortRect(-360, -180, 360, 180)},     // 2:1, the width decides
        {2880, 360, true, ShortRect(-360, -180, 360, 180)},    // the height decides
        {0, 720, false, ShortRect(0, 0, 2880, 1440)},          // not both positive: kept
        {721, 3, false, ShortRect(-360, -1, 361, 2)},
    };
    for (const auto& c : cases) {
        ShortRect r(0, 0, 2880, 1440);
        ScaleInlineGraphic(c.w, c.h, c.proportional, &r);
        EXPECT_EQ(r.left, c.want.left) << c.w << "x" << c.h;
        EXPECT_EQ(r.top, c.want.top) << c.w << "x" << c.h;
        EXPECT_EQ(r.right, c.want.right) << c.w << "x" << c.h;
        EXPECT_EQ(r.bottom, c.want.bottom) << c.w << "x" << c.h;
    }
    const std::string base = InlineDataFileName("");
    EXPECT_FALSE(base.empty());
    EXPECT_EQ(InlineDataFileName("tif"), base + ".tif");
    EXPECT_EQ(InlineDataFileName(".wmf"), base + ".wmf");
    EXPECT_EQ(InlineDataFileName("jpeg"), base + ".jpe");
    EXPECT_EQ(InlinePlaceholderText(-1, "").substr(0, 3), "[* ");
    const std::string t = InlinePlaceholderText(-1, "a.tif");
    EXPECT_EQ(t.substr(t.size() - 11), " | a.tif *]");
}

}  // namespace
