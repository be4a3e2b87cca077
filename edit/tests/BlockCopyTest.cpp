// Text blocks through the clipboard: a copied block takes the text it shows into a plain story
// of the slot, a paste makes a story of the publication's own with a block entry on the page
// and composes it, and the same goes through the transfer block as another instance reads it.
#include "edit/clipboard/CopyPaste.h"

#include "compose/FontList.h"
#include "compose/Recompose.h"
#include "compose/tests/ComposeFixture.h"
#include "edit/StyleReformat.h"
#include "edit/TextSelection.h"
#include "edit/clipboard/EditOps.h"
#include "edit/clipboard/TransferBlock.h"
#include "store/AppDefaults.h"
#include "store/FrameContent.h"
#include "store/Groups.h"
#include "store/ObjectRecords.h"
#include "store/PageRecords.h"
#include "store/Segment.h"
#include "store/services/PaletteServices.h"
#include "store/services/ShellServices.h"
#include "store/services/StoryServices.h"
#include "store/services/ViewServices.h"
#include "store/tests/ServiceDoubles.h"
#include "text/AttrRuns.h"
#include "text/RangeAttrs.h"
#include "text/Story.h"
#include "tools/TextWrap.h"
#include "tools/ToolState.h"
#include "tools/Undo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

const ShortRect kBlock{1440, 1440, 10080, 14400};
const ShortRect kSecond{1440, 15000, 10080, 20000};
const std::string kText = "A story copied with its block.\rIts second paragraph.\r";

class BlockCopyTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetEditOps();
        ASSERT_EQ(f.Build(1), lc::kNoErr);
        ASSERT_EQ(f.Fonts().Pub().AddLayerAndTransformLists(), lc::kNoErr);
        {
            CurrentPubChange change;
            change->settings.pasteboardLimit = ShortRect{-30000, -20000, 30000, 30000};
        }
        ASSERT_EQ(f.Append(kText), lc::kNoErr);
        f.AddBlock(0, kBlock);
        ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
        ASSERT_EQ(RegisterEditServices(), lc::kNoErr);
        CurrentToolState() = 7;
        ViewServices view = servicetest::QuietView();
        view.deviceToPageLengthX = [](std::int32_t length) { return length * 3; };
        view.deviceToPageLengthY = [](std::int32_t length) { return length * 3; };
        ASSERT_EQ(RegisterServices(view), lc::kNoErr);
    }
    void TearDown() override { ResetClipboardForTests(); }

    std::vector<SEGMENT> Objects() const
    {
        const HSTORELIST list = f.PageList(0);
        std::vector<SEGMENT> out(FSGetListElementCount(list));
        if (!out.empty()) {
            EXPECT_EQ(FSReadBytes(list, 0, static_cast<std::uint32_t>(out.size()), out.data()),
                      lc::kNoErr);
        }
        return out;
    }
    void SelectAt(std::int32_t index, bool selected)
    {
        const HSTORELIST list = f.PageList(0);
        auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(list, index, 0));
        ASSERT_NE(seg, nullptr);
        if (selected)
            seg->flags |= kSegSelected | kSegShown;
        else
            seg->flags &= static_cast<std::uint16_t>(~kSegSelected);
        ASSERT_EQ(MarkListDirty(list), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(list), lc::kNoErr);
    }
    // The text, the block entries' character total and their number of a story of `ctx`.
    static void ReadStory(const PUBCONTEXT& ctx, std::int32_t storyId, std::string* text,
                          std::uint32_t* placed, std::uint32_t* blocks)
    {
        StoryStorage* story = nullptr;
        ASSERT_EQ(OpenStoryStorage(&ctx, storyId, 0, &story), lc::kNoErr);
        text->assign(StoryCharCount(story), '\0');
        if (!text->empty()) {
            EXPECT_EQ(FSReadBytes(story->lists[kSlotChars], 0,
                                  static_cast<std::uint32_t>(text->size()), text->data()),
                      lc::kNoErr);
        }
        *placed = 0;
        *blocks = story->lists[kSlotBlocks] ? FSGetListElementCount(story->lists[kSlotBlocks]) : 0;
        for (std::uint32_t i = 0; i < *blocks; ++i) {
            BlockEntry entry{};
            EXPECT_EQ(FSReadBytes(story->lists[kSlotBlocks], static_cast<std::int32_t>(i), 1, &entry),
                      lc::kNoErr);
            *placed += entry.charCount;
        }
        EXPECT_EQ(CheckStoryStreams(story), lc::kNoErr);
        EXPECT_EQ(CloseStoryStorage(story), lc::kNoErr);
    }
    // The text blocks of the page other than the fixture's own.
    std::vector<SEGMENT> PastedBlocks() const
    {
        std::vector<SEGMENT> out;
        for (const SEGMENT& seg : Objects())
            if (GetSegKind(seg) == kSegKindText && seg.text.storyId != f.StoryId())
                out.push_back(seg);
        return out;
    }
    // Every pasted block names a story of its own holding `text`, composed into it (what
    // does not fit stays overset unless `fits`); the last paste is the selection.
    void ExpectPastedCopies(std::size_t count, const std::string& text, bool fits = true)
    {
        PUBCONTEXT pub{};
        GetPubContext(&pub);
        const std::vector<SEGMENT> pasted = PastedBlocks();
        ASSERT_EQ(pasted.size(), count);
        std::size_t selected = 0;
        for (const SEGMENT& seg : pasted) {
            selected += IsSegmentSelected(seg) ? 1 : 0;
            std::string copied;
            std::uint32_t placed = 0, blocks = 0;
            ReadStory(pub, seg.text.storyId, &copied, &placed, &blocks);
            EXPECT_EQ(copied, text);
            EXPECT_EQ(blocks, 1u);
            if (fits)
                EXPECT_EQ(placed, text.size()) << "the pasted story is composed into its block";
            else
                EXPECT_TRUE(placed > 0 && placed < text.size()) << placed;
        }
        EXPECT_EQ(selected, 1u);
        // The original keeps its story untouched.
        EXPECT_EQ(f.Text().substr(0, kText.size()), kText);
        EXPECT_TRUE(f.CheckInvariants()) << f.Dump();
    }

    ComposeFixture f;
};

TEST_F(BlockCopyTest, ACopiedBlockPastesWithAStoryOfItsOwnComposedBesideTheOriginal)
{
    SelectAt(0, true);
    ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
    ASSERT_EQ(ClipboardObjectCount(), 1);
    const PUBCONTEXT* slot = CurrentClipboardSlot();
    EXPECT_NE(slot->flags & kSlotHasTextBlocks, 0);
    {
        // The slot holds a plain story of the text.
        HSTORELIST list = 0;
        ASSERT_EQ(FSOpenList(slot->store, slot->pageListId, 0, &list), lc::kNoErr);
        SEGMENT copy{};
        ASSERT_EQ(FSReadBytes(list, 0, 1, &copy), lc::kNoErr);
        ASSERT_EQ(FSCloseList(list), lc::kNoErr);
        std::string text;
        std::uint32_t placed = 0, blocks = 0;
        ReadStory(*slot, copy.text.storyId, &text, &placed, &blocks);
        EXPECT_EQ(text, kText);
        EXPECT_EQ(blocks, 0u);
    }
    ASSERT_EQ(PasteObjects(kPasteNudged, 0, 0), lc::kNoErr);
    ExpectPastedCopies(1, kText);
    const SEGMENT pasted = PastedBlocks().at(0);
    EXPECT_EQ(std::int16_t{pasted.bounds.left}, kBlock.left + 15);
    // A second paste makes another story again.
    ASSERT_EQ(PasteObjects(kPasteNudged, 0, 0), lc::kNoErr);
    ExpectPastedCopies(2, kText);
    const std::vector<SEGMENT> both = PastedBlocks();
    EXPECT_NE(std::int32_t{both[0].text.storyId}, std::int32_t{both[1].text.storyId});
}

// Another program's text becomes a story of the next slot with one block, pasted as a new
// block where the slot's block stands; a text past one insertion's 16-bit count goes whole.
TEST_F(BlockCopyTest, AnotherProgramsTextPastesAsANewBlockOfAStoryOfItsOwn)
{
    std::string large;
    while (large.size() < 70000)
        large += "Another program's paragraph of text, long enough to run on.\r";
    struct Case {
        const char* name;
        std::string text;
        bool fits;
    };
    const Case cases[] = {
        {"short", "GPL\rthree\r", true},
        {"past 65535 characters", large, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = PastedBlocks().size();
        ASSERT_EQ(ReadStoryTextIntoNextSlot(c.text.data(), c.text.size(), kSecond), lc::kNoErr);
        EXPECT_EQ(ClipboardObjectCount(), 1);
        ASSERT_EQ(PasteObjects(kPasteInPlace, 0, 0), lc::kNoErr);
        const std::vector<SEGMENT> pasted = PastedBlocks();
        ASSERT_EQ(pasted.size(), before + 1);
        const SEGMENT& block = pasted.back();
        EXPECT_TRUE(IsSegmentSelected(block));
        EXPECT_EQ(std::int16_t{block.bounds.left}, kSecond.left);
        EXPECT_EQ(std::int16_t{block.bounds.top}, kSecond.top);
        PUBCONTEXT pub{};
        GetPubContext(&pub);
        std::string text;
        std::uint32_t placed = 0, blocks = 0;
        ReadStory(pub, block.text.storyId, &text, &placed, &blocks);
        EXPECT_TRUE(text == c.text) << text.size();
        EXPECT_EQ(blocks, 1u);
        if (c.fits)
            EXPECT_EQ(placed, c.text.size());
        else
            EXPECT_TRUE(placed > 0 && placed < c.text.size()) << placed;
        // The text takes the publication's default type.
        StoryStorage* story = nullptr;
        ASSERT_EQ(OpenStoryStorage(&pub, block.text.storyId, 0, &story), lc::kNoErr);
        std::vector<std::uint8_t> run(FSGetListElementSize(story->lists[kSlotTypeSpecs]));
        ASSERT_EQ(FSReadBytes(story->lists[kSlotTypeSpecs], 0, 1, run.data()), lc::kNoErr);
        EXPECT_EQ(CloseStoryStorage(story), lc::kNoErr);
        EXPECT_EQ(std::memcmp(run.data() + 2, CurrentPub().settings.typeSpec + 2, run.size() - 2), 0);
        EXPECT_TRUE(f.CheckInvariants()) << f.Dump();
    }
    // No text: refused, the slot before stays current.
    EXPECT_EQ(ReadStoryTextIntoNextSlot("", 0, kSecond), lc::kErrRefused);
    EXPECT_EQ(ClipboardObjectCount(), 1);
}

TEST_F(BlockCopyTest, EachBlockOfAThreadTakesTheTextItShows)
{
    // More text than the first block holds.
    for (int i = 0; i < 80; ++i)
        ASSERT_EQ(f.Append("Another line of the story.\r"), lc::kNoErr);
    f.AddBlock(0, kSecond);
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    const std::vector<StoryBlockRecord> blocks = f.Blocks();
    ASSERT_EQ(blocks.size(), 2u);
    const std::uint32_t first = blocks[0].charCount;
    SelectAt(1, true);
    ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
    ASSERT_EQ(PasteObjects(kPasteNudged, 0, 0), lc::kNoErr);
    // The last block of the thread takes the text from its start to the end of the story.
    ExpectPastedCopies(1, f.Text().substr(first), false);
}

// Another program's text pasted where a picture pushes text: the new block runs around it
// at once, as a block the text tool draws there does.
TEST_F(BlockCopyTest, TextPastedInPlaceWrapsAroundWhatPushesText)
{
    f.Fonts().Pub().AddObject(f.PageList(0), kSegKindBox, [](SEGMENT* seg) {
        seg->flags |= kSegShown;
        seg->bounds = ShortRect{4000, 14800, 6000, 15600};
        seg->wrapMode = kWrapModeRect;
        seg->wrapOption = 4;
        seg->wrapListId = -1;
    });
    const std::string text = "Text around the box.\r";
    ASSERT_EQ(ReadStoryTextIntoNextSlot(text.data(), text.size(), kSecond), lc::kNoErr);
    ASSERT_EQ(PasteObjects(kPasteInPlace, 0, 0), lc::kNoErr);
    const std::vector<SEGMENT> pasted = PastedBlocks();
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_NE(std::int16_t{pasted[0].text.frameShapeListId}, -1) << "the block has a wrap area";
    EXPECT_FALSE(TextWrapPending());
    EXPECT_TRUE(f.CheckInvariants()) << f.Dump();
}

TEST_F(BlockCopyTest, TwoHundredObjectsGoThroughTheTransferBlockIntoAnotherInstance)
{
    // A realistic page: the text block and 199 boxes, every one selected.
    for (int i = 0; i < 199; ++i) {
        f.Fonts().Pub().AddObject(f.PageList(0), kSegKindBox, [](SEGMENT* seg) {
            seg->flags |= kSegSelected | kSegShown;
            seg->bounds = ShortRect{100, 200, 300, 400};
        });
    }
    SelectAt(0, true);
    ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
    ASSERT_EQ(ClipboardObjectCount(), 200);
    std::vector<std::uint8_t> block;
    ASSERT_EQ(WriteTransferBlock(*CurrentClipboardSlot(), &block), lc::kNoErr);

    // Another instance: its own clipboard, the block read into it (the slot counts as filled
    // by another publication, so the text's fonts and styles are mapped by name).
    ResetClipboardForTests();
    bool fetched = false;
    ASSERT_EQ(ReadIntoNextSlot(block.data(), block.size(), &fetched), lc::kNoErr);
    ASSERT_TRUE(fetched);
    ASSERT_EQ(ClipboardObjectCount(), 200);
    ASSERT_EQ(PasteObjects(kPasteNudged, 0, 0), lc::kNoErr);
    EXPECT_EQ(Objects().size(), 400u);
    ExpectPastedCopies(1, kText);
    std::int32_t selected = 0;
    for (const SEGMENT& seg : Objects())
        selected += IsSegmentSelected(seg) ? 1 : 0;
    EXPECT_EQ(selected, 200);
}

}  // namespace

namespace {

// A font of the copied text stands at another index in the publication pasted into: the
// range-attribute runs of the pasted story follow it by its name, as the character runs do.
TEST_F(BlockCopyTest, RangeAttributesTakeTheFontOfTheirNameInThePublicationPastedInto)
{
    const HSTORELIST ranges = f.Story()->lists[kSlotRangeAttrs];
    ASSERT_NE(ranges, 0u);
    lc::TypeSpec spec{};
    lc::TypeSpec mask{};
    ASSERT_EQ(GetRangeTypeSpec(f.Story(), 0, 1, &spec, &mask), lc::kNoErr);
    const std::int16_t font = spec.font;
    {
        auto* run = reinterpret_cast<RangeAttrRun*>(FSLockElement(ranges, 0, 1));
        ASSERT_NE(run, nullptr);
        run->kind = kRangeAttrOverText;
        run->font = font;
        ASSERT_EQ(MarkListDirty(ranges), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(ranges), lc::kNoErr);
    }
    SelectAt(0, true);
    ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
    std::vector<std::uint8_t> block;
    ASSERT_EQ(WriteTransferBlock(*CurrentClipboardSlot(), &block), lc::kNoErr);

    // Another instance, whose publication has one more font in front of the others.
    ResetClipboardForTests();
    {
        HSTORELIST fonts = 0;
        ASSERT_EQ(FSOpenList(CurrentPub().store, CurrentPub().settings.fontListId, 1, &fonts),
                  lc::kNoErr);
        FontRecord front{};
        std::strcpy(front.faceName, "Front Face");
        ASSERT_EQ(FSInsertBytes(fonts, 0, 1, 0, &front), lc::kNoErr);
        ASSERT_EQ(FSCloseList(fonts), lc::kNoErr);
    }
    bool fetched = false;
    ASSERT_EQ(ReadIntoNextSlot(block.data(), block.size(), &fetched), lc::kNoErr);
    ASSERT_EQ(PasteObjects(kPasteNudged, 0, 0), lc::kNoErr);
    const std::vector<SEGMENT> pasted = PastedBlocks();
    ASSERT_EQ(pasted.size(), 1u);
    PUBCONTEXT pub{};
    GetPubContext(&pub);
    StoryStorage* story = nullptr;
    ASSERT_EQ(OpenStoryStorage(&pub, pasted[0].text.storyId, 0, &story), lc::kNoErr);
    RangeAttrRun run{};
    EXPECT_EQ(ReadRangeAttrRun(story, 0, &run), lc::kNoErr);
    lc::TypeSpec pastedSpec{};
    EXPECT_EQ(GetRangeTypeSpec(story, 0, 1, &pastedSpec, &mask), lc::kNoErr);
    EXPECT_EQ(CloseStoryStorage(story), lc::kNoErr);
    EXPECT_EQ(pastedSpec.font, font + 1) << "the characters' font moved on by one";
    EXPECT_EQ(run.kind, kRangeAttrOverText);
    EXPECT_EQ(run.font, font + 1) << "and the range attribute's with it";
}

// A frame holding text is copied with the text its block shows and pasted as a frame of its
// own whose content block has a story of its own, composed into it; the original keeps its.
TEST_F(BlockCopyTest, AFrameIsCopiedWithItsText)
{
    ASSERT_EQ(RegisterServices(servicetest::QuietShell()), lc::kNoErr);
    ASSERT_EQ(RegisterServices(servicetest::QuietPalettes()), lc::kNoErr);
    StoryServices stories = servicetest::QuietStories();
    SetStoryStorageEntries(&stories);
    ASSERT_EQ(RegisterServices(stories), lc::kNoErr);
    ASSERT_EQ(RegisterRecomposeServices(), lc::kNoErr);
    const std::int32_t frameKey = f.AddEmptyFrame(0, ShortRect{1440, 16000, 10080, 22000});
    {
        // On the block's layer, as a frame drawn there is.
        const HSTORELIST list = f.PageList(0);
        auto* frame = reinterpret_cast<SEGMENT*>(FSLockElement(list, FSIndexOfId(list, frameKey), 0));
        ASSERT_NE(frame, nullptr);
        frame->layerKey = Objects().at(0).layerKey;
        ASSERT_EQ(MarkListDirty(list), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(list), lc::kNoErr);
    }
    const std::int32_t blockKey = Objects().at(0).key;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    ASSERT_EQ(PlaceIntoFrame(&ctx, frameKey, blockKey, true), lc::kNoErr);
    const std::vector<SEGMENT> before = Objects();
    for (std::size_t i = 0; i < before.size(); ++i)
        SelectAt(static_cast<std::int32_t>(i), std::int32_t{before[i].key} == frameKey);
    ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
    ASSERT_EQ(ClipboardObjectCount(), 1);
    ASSERT_EQ(PasteObjects(kPasteNudged, 0, 0), lc::kNoErr);
    // And again as another instance reads the slot's transfer block.
    std::vector<std::uint8_t> block;
    ASSERT_EQ(WriteTransferBlock(*CurrentClipboardSlot(), &block), lc::kNoErr);
    bool fetched = false;
    ASSERT_EQ(ReadIntoNextSlot(block.data(), block.size(), &fetched), lc::kNoErr);
    ASSERT_TRUE(fetched);
    ASSERT_EQ(PasteObjects(kPasteNudged, 0, 0), lc::kNoErr);

    GetPubContext(&ctx);
    std::vector<SEGMENT> pastedFrames;
    for (const SEGMENT& seg : Objects())
        if ((seg.frameFlags & kFrameIsFrame) != 0 && std::int32_t{seg.key} != frameKey)
            pastedFrames.push_back(seg);
    ASSERT_EQ(pastedFrames.size(), 2u);
    std::vector<std::int32_t> storyIds = {f.StoryId()};
    for (const SEGMENT& pasted : pastedFrames) {
        ASSERT_NE(std::int32_t{pasted.contentKey}, -1);
        HSTORELIST contents = f.Fonts().Pub().FrameContents();
        SEGMENT content{};
        ASSERT_EQ(FSReadBytes(contents, FSIndexOfId(contents, pasted.contentKey), 1, &content),
                  lc::kNoErr);
        ASSERT_EQ(GetSegKind(content), kSegKindText);
        const std::int32_t storyId = content.text.storyId;
        EXPECT_EQ(std::count(storyIds.begin(), storyIds.end(), storyId), 0) << "a story of its own";
        storyIds.push_back(storyId);
        std::string text;
        std::uint32_t placed = 0, blocks = 0;
        ReadStory(ctx, storyId, &text, &placed, &blocks);
        EXPECT_EQ(text, kText);
        EXPECT_EQ(blocks, 1u);
        EXPECT_EQ(placed, kText.size()) << "the pasted text is composed into the frame";
    }
    EXPECT_EQ(f.Text().substr(0, kText.size()), kText);
}

// With the text tool's insertion point in a story, pasted objects go into the text in line at
// the caret, one after the other, and the page gets no new object; a frame among them is
// refused and the text stays as it was.
class PasteIntoTextTest : public BlockCopyTest {
protected:
    void SetUp() override
    {
        BlockCopyTest::SetUp();
        if (CurrentPub().defaultsStore == 0) {
            ASSERT_EQ(CreateDefaultsStore(&m_defaults), lc::kNoErr);
            CurrentPubChange()->defaultsStore = m_defaults;
        }
        lc::IgnoreCode(ClearUndo(), "each test starts with no undo");
        ResetTextEdit();
    }
    void TearDown() override
    {
        TextEditState& t = TextEdit();
        if (t.selStory != nullptr && t.selStory != f.Story()) {
            EXPECT_EQ(CloseSelectionStory(), lc::kNoErr);
        }
        lc::IgnoreCode(CommitUndo(nullptr), "the typing record goes with its story");
        ResetTextEdit();
        if (m_defaults != 0) {
            CurrentPubChange()->defaultsStore = 0;
            EXPECT_EQ(FSCloseStore(m_defaults, 1), lc::kNoErr);
        }
        BlockCopyTest::TearDown();
    }
    // A selected box on the page (a frame when asked), the block deselected.
    void AddSelectedBox(const ShortRect& bounds, bool frame)
    {
        SEGMENT box{};
        box.flags = kSegKindBox | kSegShown | kSegMarqueeSelectable;
        box.bounds = bounds;
        box.wrapMode = 1;
        box.wrapListId = -1;
        box.transformRef = -1;
        box.groupKey = -1;
        box.contentKey = -1;
        box.frameKey = -1;
        box.key = -1;
        if (frame)
            box.frameFlags = kFrameIsFrame;
        ASSERT_EQ(AddNewSegment(&box), lc::kNoErr);
        const std::int32_t last = static_cast<std::int32_t>(Objects().size()) - 1;
        for (std::int32_t i = 0; i <= last; ++i)
            SelectAt(i, i == last);
    }
    void CaretAt(std::uint32_t position)
    {
        TextEditState& t = TextEdit();
        t.selStoryId = f.StoryId();
        t.selStory = f.Story();
        t.anchor.position = t.extAnchor.position = t.active.position = position;
        CurrentToolState() = kToolTextCaret;
    }

    HSTORE m_defaults = 0;
};

TEST_F(PasteIntoTextTest, ObjectsGoInLineAtTheCaret)
{
    AddSelectedBox(ShortRect{1000, 16000, 2000, 16600}, false);
    AddSelectedBox(ShortRect{3000, 16000, 3500, 17000}, false);
    SelectAt(1, true);   // both boxes
    ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
    ASSERT_EQ(ClipboardObjectCount(), 2);
    const std::size_t objects = Objects().size();
    CaretAt(2);
    ASSERT_EQ(PasteObjects(kPasteNudged, 0, 0), lc::kNoErr);
    EXPECT_EQ(f.Text().substr(0, 4), std::string("A \x11\x11"));
    EXPECT_EQ(f.Text().substr(4), kText.substr(2));
    const std::uint32_t caret = TextEdit().active.position;
    EXPECT_EQ(caret, 4u) << "the caret follows what went in";
    EXPECT_EQ(CurrentToolState(), kToolTextCaret);
    EXPECT_EQ(Objects().size(), objects) << "nothing new on the page";
    EXPECT_TRUE(f.CheckInvariants()) << f.Dump();
}

// What cannot go in line is refused with the text kept: a frame, and a slot holding only a
// text block (nothing that could go in line; the paste did nothing and answered success).
TEST_F(PasteIntoTextTest, AFrameOrNothingInLineIsRefusedAndTheTextKept)
{
    const struct {
        const char* what;
        bool frame;
        bool blockOnly;
        lc::ErrCode code;
    } cases[] = {{"a frame", true, false, kErrFrameIntoText},
                 {"a text block only", false, true, kErrNoObjectsIntoText}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.blockOnly) {
            for (std::int32_t i = 0; i < static_cast<std::int32_t>(Objects().size()); ++i)
                SelectAt(i, i == 0);
        } else {
            AddSelectedBox(ShortRect{1000, 16000, 2000, 16600}, c.frame);
        }
        ASSERT_EQ(GetSegKind(Objects()[0]), kSegKindText);
        CurrentToolState() = 7;
        ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
        ASSERT_EQ(ClipboardObjectCount(), 1);
        const std::size_t objects = Objects().size();
        CaretAt(2);
        EXPECT_EQ(PasteObjects(kPasteNudged, 0, 0), c.code);
        EXPECT_EQ(f.Text(), kText);
        EXPECT_EQ(Objects().size(), objects);
    }
}

// A copied group goes into the text as its members, one in-line graphic each, no longer of a
// group; the group's own records stay out of the text.
TEST_F(PasteIntoTextTest, AGroupGoesInLineAsItsMembers)
{
    AddSelectedBox(ShortRect{1000, 16000, 2000, 16600}, false);
    AddSelectedBox(ShortRect{3000, 16000, 3500, 17000}, false);
    SelectAt(1, true);   // both boxes
    ASSERT_EQ(GroupSelection(1), lc::kNoErr);
    std::size_t members = 0;
    for (const SEGMENT& seg : Objects())
        members += GetSegKind(seg) == kSegKindBox && std::int32_t{seg.groupKey} != -1 ? 1 : 0;
    ASSERT_EQ(members, 2u);
    ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
    const std::size_t objects = Objects().size();
    CaretAt(2);
    ASSERT_EQ(PasteObjects(kPasteNudged, 0, 0), lc::kNoErr);
    EXPECT_EQ(f.Text().substr(0, 4), std::string("A \x11\x11"));
    EXPECT_EQ(f.Text().substr(4), kText.substr(2));
    EXPECT_EQ(Objects().size(), objects) << "nothing new on the page";
    EXPECT_TRUE(f.CheckInvariants()) << f.Dump();
}

// A frame holding a content, pasted over a selected range, is refused with its own code; the
// text stays.
TEST_F(PasteIntoTextTest, AFrameWithAContentOverARangeIsRefused)
{
    AddSelectedBox(ShortRect{1000, 16000, 2000, 16600}, true);
    const std::int32_t frameAt = static_cast<std::int32_t>(Objects().size()) - 1;
    {
        // Its content: a box of the frame-content list, linked to the frame both ways.
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        HSTORELIST contents = 0;
        ASSERT_EQ(FSOpenList(ctx.store, ctx.contentListId, 1, &contents), lc::kNoErr);
        SEGMENT content = Objects()[static_cast<std::size_t>(frameAt)];
        content.frameFlags = 0;
        content.frameKey = Objects()[static_cast<std::size_t>(frameAt)].key;
        ASSERT_EQ(FSInsertBytes(contents, -2, 1, 0, &content), lc::kNoErr);
        const std::int32_t key = FSIdAtIndex(contents, 0);
        FSSetListChanged(contents);
        ASSERT_EQ(FSCloseList(contents), lc::kNoErr);
        auto* frame = reinterpret_cast<SEGMENT*>(FSLockElement(f.PageList(0), frameAt, 0));
        ASSERT_NE(frame, nullptr);
        frame->contentKey = key;
        ASSERT_EQ(MarkListDirty(f.PageList(0)), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(f.PageList(0)), lc::kNoErr);
    }
    ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
    ASSERT_EQ(ClipboardObjectCount(), 1);
    const struct {
        std::uint32_t anchor;
        lc::ErrCode code;
    } cases[] = {{2, kErrFrameIntoText}, {0, kErrFrameContentIntoText}};
    for (const auto& c : cases) {
        CaretAt(2);
        TextEdit().anchor.position = TextEdit().extAnchor.position = c.anchor;
        if (c.anchor != 2)
            CurrentToolState() = kToolTextRange;
        EXPECT_EQ(PasteObjects(kPasteNudged, 0, 0), c.code) << c.anchor;
        EXPECT_EQ(f.Text(), kText);
    }
}

}  // namespace
