// A master duplicated from the masters palette shows what the master shows: its objects copied
// onto the copy's pages with lists of their own, a mask naming the mask's copy, and a story
// threading the master's two pages copied once, its copy threading the copy's blocks with its
// block entries on the copy's pages; all of it read back after a save and a reopen. A copy
// that fails part way answers its failure and leaves neither a master nor a story behind.
#include "color/MasterRecords.h"
#include "color/MastersPalette.h"

#include "color/tests/MasterNameStrings.h"
#include "edit/StyleReformat.h"
#include "edit/clipboard/CopyPaste.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "store/Layers.h"
#include "store/NeutralServices.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/SaveClose.h"
#include "store/SegXformStore.h"
#include "store/services/EditServices.h"
#include "store/services/HyperlinkServices.h"
#include "store/tests/SaveCloseFixture.h"
#include "text/Story.h"
#include "text/StoryEdit.h"

#include "platform/store/Store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

const std::string kLeftText = "Left page's running head.\r";
const std::string kRightText = "Right page's folio.\r";

// A packed field's value (never a reference to it).
template <typename T>
T V(T v)
{
    return v;
}

// What a master's two pages hold, as a test reads them back.
struct MasterImage {
    std::vector<SEGMENT> objects[2];   // left, right
    std::int32_t pageIds[2] = {-1, -1};
};

class MasterCopyTest : public savetest::SaveCloseFixture {
protected:
    void SetUp() override
    {
        savetest::SaveCloseFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(mastertest::LoadMasterNameStrings(&m_resources), lc::kNoErr);
        ASSERT_EQ(RegisterMastersPalette(), lc::kNoErr);
        ASSERT_EQ(RegisterEditServices(), lc::kNoErr);
        MasterInfo info{};
        CopyMasterName(info.leftName, "Spread");
        ASSERT_EQ(CreateMasterFromInfo(&info), lc::kNoErr);
        m_spread = Image(info.leftIndex);
        // A story threading the left page's block and the right page's.
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        StoryStorage* story = nullptr;
        ASSERT_EQ(CreateStory(&ctx, &story), lc::kNoErr);
        const std::string text = kLeftText + kRightText;
        ASSERT_EQ(InsertStoryText(story, 0, static_cast<std::uint16_t>(text.size()), text.data(),
                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
                  lc::kNoErr);
        std::int32_t blocks[2] = {-1, -1};
        for (int side = 0; side < 2; ++side) {
            BlockEntry entry{};
            entry.charCount =
                static_cast<std::uint16_t>((side == 0 ? kLeftText : kRightText).size());
            entry.pageId = m_spread.pageIds[side];
            entry.flags = kBlockEntryOnMaster;
            ASSERT_EQ(FSInsertBytes(story->lists[kSlotBlocks], -2, 1, 0, &entry), lc::kNoErr);
            blocks[side] = FSIdAtIndex(story->lists[kSlotBlocks], side);
        }
        ASSERT_EQ(SetStoryStateBits(story, 1, 0, 0), lc::kNoErr);
        m_storyId = story->storyId;
        ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);
        // Left: a box, the text's first block and a box masked by the first; a deleted box that
        // no copy takes. Right: the text's second block.
        HSTORELIST lists[2] = {};
        for (int side = 0; side < 2; ++side)
            ASSERT_EQ(FSOpenList(CurrentPub().store, m_listIds[side], 1, &lists[side]), lc::kNoErr);
        const std::int32_t mask = m_pub.AddObject(lists[0], kSegKindBox);
        m_pub.AddTextBlock(lists[0], m_storyId, blocks[0], -1);
        const std::int32_t masked = m_pub.AddObject(lists[0], kSegKindEllipse);
        m_pub.AddObject(lists[0], kSegKindBox, [](SEGMENT* seg) { seg->flags |= kSegDeleted; });
        m_pub.AddTextBlock(lists[1], m_storyId, blocks[1], -1);
        // Every object is shown, as stored objects are; the ellipse is masked by the box.
        for (const HSTORELIST list : lists) {
            for (std::int32_t at = 0; at < static_cast<std::int32_t>(FSGetListElementCount(list));
                 ++at) {
                SEGMENT seg{};
                ASSERT_EQ(FSReadBytes(list, at, 1, &seg), lc::kNoErr);
                seg.flags |= kSegShown;
                if (seg.key == masked)
                    seg.maskKey = mask;
                std::uint8_t* element = nullptr;
                ASSERT_EQ(FSReadElement(list, at, &element, nullptr), lc::kNoErr);
                std::memcpy(element, &seg, sizeof seg);
                ASSERT_EQ(FSMarkModified(list), lc::kNoErr);
                ASSERT_EQ(FSReleaseElement(list), lc::kNoErr);
            }
        }
        for (const HSTORELIST list : lists)
            ASSERT_EQ(FSCloseList(list), lc::kNoErr);
        m_spread = Image(info.leftIndex);
        m_spreadListIds[0] = m_listIds[0];
        m_spreadListIds[1] = m_listIds[1];
        ASSERT_EQ(ReloadMasterPalette(0, -1), lc::kNoErr);
    }
    void TearDown() override
    {
        ASSERT_EQ(m_resources.Release(), lc::kNoErr);
        savetest::SaveCloseFixture::TearDown();
    }

    static std::vector<MasterPageRecord> Masters()
    {
        std::vector<MasterPageRecord> out;
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(CurrentPub().store, CurrentPub().settings.masterListId, 0, &list),
                  lc::kNoErr);
        out.resize(FSGetListElementCount(list));
        if (!out.empty()) {
            EXPECT_EQ(FSReadBytes(list, 0, static_cast<std::uint32_t>(out.size()), out.data()),
                      lc::kNoErr);
        }
        EXPECT_EQ(FSCloseList(list), lc::kNoErr);
        return out;
    }
    // The pages of the master whose left record stands at `leftIndex`.
    MasterImage Image(std::int32_t leftIndex)
    {
        MasterImage image;
        const std::vector<MasterPageRecord> masters = Masters();
        for (int side = 0; side < 2; ++side) {
            const PageRecord& page = masters.at(static_cast<std::size_t>(leftIndex + side)).page;
            image.pageIds[side] = page.id;
            m_listIds[side] = page.objectListId;
            HSTORELIST list = 0;
            EXPECT_EQ(FSOpenList(CurrentPub().store, page.objectListId, 0, &list), lc::kNoErr);
            std::vector<SEGMENT>& objects = image.objects[side];
            objects.resize(FSGetListElementCount(list));
            if (!objects.empty()) {
                EXPECT_EQ(FSReadBytes(list, 0, static_cast<std::uint32_t>(objects.size()),
                                      objects.data()),
                          lc::kNoErr);
            }
            EXPECT_EQ(FSCloseList(list), lc::kNoErr);
        }
        return image;
    }
    static std::uint32_t StoryCount()
    {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(ctx.store, ctx.storyListId, 0, &list), lc::kNoErr);
        const std::uint32_t count = FSGetListElementCount(list);
        EXPECT_EQ(FSCloseList(list), lc::kNoErr);
        return count;
    }
    // The text and block entries of story `id`.
    static void ReadStory(std::int32_t id, std::string* text, std::vector<BlockEntry>* blocks)
    {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        StoryStorage* story = nullptr;
        ASSERT_EQ(OpenStoryStorage(&ctx, id, 0, &story), lc::kNoErr);
        text->assign(StoryCharCount(story), '\0');
        ASSERT_EQ(FSReadBytes(story->lists[kSlotChars], 0, static_cast<std::uint32_t>(text->size()),
                              text->data()),
                  lc::kNoErr);
        blocks->resize(FSGetListElementCount(story->lists[kSlotBlocks]));
        ASSERT_EQ(FSReadBytes(story->lists[kSlotBlocks], 0,
                              static_cast<std::uint32_t>(blocks->size()), blocks->data()),
                  lc::kNoErr);
        EXPECT_EQ(CheckStoryStreams(story), lc::kNoErr);
        EXPECT_EQ(CloseStoryStorage(story), lc::kNoErr);
    }
    std::int32_t EntryOf(const char* name) const
    {
        const MastersPaletteState& s = MastersPalette();
        for (std::size_t i = 0; i < s.entries.size(); ++i)
            if (s.entries[i].name == name)
                return static_cast<std::int32_t>(i);
        return -1;
    }
    // The copy (the last master) holds the spread's objects, its text in a story of its own.
    void ExpectCopied()
    {
        const std::vector<MasterPageRecord> masters = Masters();
        ASSERT_GE(masters.size(), 6u);
        const MasterImage copy = Image(static_cast<std::int32_t>(masters.size()) - 2);
        ASSERT_EQ(copy.objects[0].size(), 3u) << "the deleted box stays behind";
        ASSERT_EQ(copy.objects[1].size(), 1u);
        for (int side = 0; side < 2; ++side) {
            EXPECT_NE(copy.pageIds[side], m_spread.pageIds[side]);
            for (std::size_t i = 0; i < copy.objects[side].size(); ++i)
                EXPECT_EQ(GetSegKind(copy.objects[side][i]), GetSegKind(m_spread.objects[side][i]));
        }
        EXPECT_EQ(V(copy.objects[0][2].maskKey), V(copy.objects[0][0].key));
        const SEGMENT& left = copy.objects[0][1];
        const SEGMENT& right = copy.objects[1][0];
        EXPECT_EQ(V(left.text.storyId), V(right.text.storyId)) << "one story threads both";
        EXPECT_NE(V(left.text.storyId), m_storyId);
        std::string text;
        std::vector<BlockEntry> blocks;
        ReadStory(left.text.storyId, &text, &blocks);
        EXPECT_EQ(text, kLeftText + kRightText);
        ASSERT_EQ(blocks.size(), 2u);
        EXPECT_EQ(V(blocks[0].id), V(left.text.blockEntryId));
        EXPECT_EQ(V(blocks[1].id), V(right.text.blockEntryId));
        for (int side = 0; side < 2; ++side) {
            EXPECT_EQ(V(blocks[static_cast<std::size_t>(side)].pageId), copy.pageIds[side]);
            EXPECT_NE(blocks[static_cast<std::size_t>(side)].flags & kBlockEntryOnMaster, 0);
        }
        // The master's own story still stands on the master's pages.
        ReadStory(m_storyId, &text, &blocks);
        ASSERT_EQ(blocks.size(), 2u);
        EXPECT_EQ(V(blocks[0].pageId), m_spread.pageIds[0]);
        EXPECT_EQ(V(blocks[1].pageId), m_spread.pageIds[1]);
    }

    // A new master of no objects named `name`; m_listIds name its pages' lists.
    MasterImage NewMaster(const char* name)
    {
        MasterInfo info{};
        CopyMasterName(info.leftName, name);
        EXPECT_EQ(CreateMasterFromInfo(&info), lc::kNoErr);
        return Image(info.leftIndex);
    }
    // The objects of page `from` copied onto page `to` twice, through the edit table.
    static void CopyTwice(const PageObjectsPlace& from, const PageObjectsPlace& to)
    {
        const EditServices* edit = nullptr;
        ASSERT_EQ(GetServices(&edit), lc::kNoErr);
        for (int copy = 0; copy < 2; ++copy)
            ASSERT_EQ(edit->copyItemsBetweenPages(&from, &to, 1), lc::kNoErr);
    }

    // Rewrites record `key` of `list` through `change`.
    template <typename F>
    static void Patch(HSTORELIST list, std::int32_t key, F change)
    {
        const std::int32_t at = FSIndexOfId(list, key);
        ASSERT_GE(at, 0);
        SEGMENT seg{};
        ASSERT_EQ(FSReadBytes(list, at, 1, &seg), lc::kNoErr);
        change(&seg);
        std::uint8_t* element = nullptr;
        ASSERT_EQ(FSReadElement(list, at, &element, nullptr), lc::kNoErr);
        std::memcpy(element, &seg, sizeof seg);
        ASSERT_EQ(FSMarkModified(list), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(list), lc::kNoErr);
    }
    static std::vector<SEGMENT> Records(HSTORELIST list)
    {
        std::vector<SEGMENT> out(FSGetListElementCount(list));
        if (!out.empty()) {
            EXPECT_EQ(FSReadBytes(list, 0, static_cast<std::uint32_t>(out.size()), out.data()),
                      lc::kNoErr);
        }
        return out;
    }

    lc::testres::ScopedResourceModule m_resources;
    MasterImage m_spread;
    std::int16_t m_listIds[2] = {-1, -1};
    std::int16_t m_spreadListIds[2] = {-1, -1};
    std::int32_t m_storyId = -1;
};

TEST_F(MasterCopyTest, ADuplicateCopiesTheObjectsAndThreadsAStoryOfItsOwnThroughASaveAndReopen)
{
    const std::uint32_t stories = StoryCount();
    ASSERT_EQ(MasterPaletteCommand(kMastersMenuDuplicate, EntryOf("Spread"), true), lc::kNoErr);
    EXPECT_EQ(StoryCount(), stories + 1);
    ExpectCopied();
    ASSERT_EQ(SavePub(&m_toolState), lc::kNoErr);
    ASSERT_EQ(ReopenPubStore(&m_toolState), lc::kNoErr);
    ASSERT_NE(CurrentPub().store, m_pub.Store());
    EXPECT_EQ(StoryCount(), stories + 1);
    ExpectCopied();
}

// Each store call of the copy failing in turn: the failure is answered and the copy's pages
// and the stories stay as they were, until the copy goes through whole.
TEST_F(MasterCopyTest, AFailureAnywhereInTheCopyIsAnsweredAndLeavesNothing)
{
    MasterInfo source{};
    CopyMasterName(source.leftName, "Spread");
    ASSERT_EQ(GetMasterInfo(&source), lc::kNoErr);
    const std::uint32_t stories = StoryCount();
    lc::ErrCode err = lc::kNoErr;
    int failures = 0;
    for (int call = 1; call < 2000; ++call) {
        MasterInfo copy{};
        CopyMasterName(copy.leftName, "Copy");
        ASSERT_EQ(CreateMasterFromInfo(&copy), lc::kNoErr);
        FSFaults().Arm(call, lc::FaultRepeat::Once);
        err = CopyMasterObjects(source, copy);
        const int injected = FSFaults().Disarm();
        if (err == lc::kNoErr && injected != 0) {
            // A failure passed over (a read-only list's close): the copy is whole.
            const MasterImage image = Image(copy.leftIndex);
            ASSERT_EQ(image.objects[0].size(), 3u) << "call " << call;
            ASSERT_EQ(image.objects[1].size(), 1u) << "call " << call;
            PUBCONTEXT ctx{};
            GetPubContext(&ctx);
            ASSERT_EQ(DeleteStory(&ctx, image.objects[0][1].text.storyId), lc::kNoErr);
            ASSERT_EQ(DeleteMasterByInfo(copy), lc::kNoErr);
            continue;
        }
        if (err == lc::kNoErr)
            break;
        ++failures;
        const MasterImage image = Image(copy.leftIndex);
        EXPECT_TRUE(image.objects[0].empty() && image.objects[1].empty()) << "call " << call;
        EXPECT_EQ(StoryCount(), stories) << "call " << call;
        ASSERT_EQ(DeleteMasterByInfo(copy), lc::kNoErr);
    }
    EXPECT_EQ(err, lc::kNoErr);
    EXPECT_GT(failures, 10);
    ExpectCopied();
}

// A group and a frame copied twice onto a page: the second copy's records get keys of their own,
// and each copy's group, closing record and frame content name that copy's records.
TEST_F(MasterCopyTest, GroupsAndFramesNameTheirCopiesWhenKeysAreTakenAlready)
{
    const MasterImage plain = NewMaster("Plain");
    ASSERT_FALSE(HasFatalFailure());
    const std::int16_t leftId = m_listIds[0], rightId = m_listIds[1];
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    HSTORELIST right = 0, contents = 0;
    ASSERT_EQ(FSOpenList(ctx.store, rightId, 1, &right), lc::kNoErr);
    ASSERT_EQ(FSOpenList(ctx.store, ctx.contentListId, 1, &contents), lc::kNoErr);
    const std::int32_t header = m_pub.AddObject(right, kSegKindGroup);
    const std::int32_t member = m_pub.AddObject(right, kSegKindBox);
    const std::int32_t end = m_pub.AddObject(right, kSegKindGroup);
    const std::int32_t frame = m_pub.AddObject(right, kSegKindBox);
    const std::int32_t content = m_pub.AddObject(contents, kSegKindEllipse);
    for (const std::int32_t key : {header, member, end, frame}) {
        Patch(right, key, [&](SEGMENT* seg) {
            seg->flags |= kSegShown;
            seg->groupKey = key == frame ? -1 : header;
            if (key == header || key == end) {
                seg->group.hiddenFromKeySearch = key == header ? kGroupHeaderWord : kGroupEndWord;
                seg->group.reserved32 = end;
            }
            if (key == frame) {
                seg->frameFlags |= kFrameIsFrame;
                seg->contentKey = content;
            }
        });
    }
    // The group is turned: it keeps its transform at byte 42.
    SEGMENT turned = NewSegment(kSegKindBox);
    turned.bounds = ShortRect{0, 0, 100, 100};
    SEGXFORM x{};
    x.rotation = 90 * 256;
    x.baseRect = turned.bounds;
    ASSERT_EQ(CreateSegXformRecord(GetCurrentSegXformContext(), &x, &turned), lc::kNoErr);
    const std::int32_t xform = turned.transformRef;
    Patch(right, header, [&](SEGMENT* seg) {
        seg->transformRef = kNoTransform;
        seg->group.transformRef = xform;
    });
    Patch(contents, content, [&](SEGMENT* seg) {
        seg->frameKey = frame;
        seg->frameFlags |= kFrameIsContent;
    });
    ASSERT_EQ(FSCloseList(right), lc::kNoErr);
    const PageObjectsPlace from{rightId, plain.pageIds[1]};
    const PageObjectsPlace to{leftId, plain.pageIds[0]};
    const EditServices* edit = nullptr;
    ASSERT_EQ(GetServices(&edit), lc::kNoErr);
    CopyTwice(from, to);
    ASSERT_FALSE(HasFatalFailure());
    // A list onto itself and a story reaching past the pages copied are refused.
    EXPECT_EQ(edit->copyItemsBetweenPages(&from, &from, 1), lc::kErrRefused);
    const PageObjectsPlace spreadLeft{m_spreadListIds[0], m_spread.pageIds[0]};
    EXPECT_EQ(edit->copyItemsBetweenPages(&spreadLeft, &to, 1), lc::kErrRefused);

    HSTORELIST left = 0;
    ASSERT_EQ(FSOpenList(ctx.store, leftId, 0, &left), lc::kNoErr);
    const std::vector<SEGMENT> copies = Records(left);
    ASSERT_EQ(FSCloseList(left), lc::kNoErr);
    ASSERT_EQ(copies.size(), 8u) << "two copies of four records, nothing of the refusals";
    std::vector<std::int32_t> keys, contentKeys, groupXforms;
    for (std::size_t run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const SEGMENT* r = &copies[run * 4];
        for (int i = 0; i < 4; ++i)
            keys.push_back(V(r[i].key));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(V(r[i].groupKey), V(r[0].key));
        EXPECT_EQ(V(r[0].group.reserved32), V(r[2].key));
        EXPECT_EQ(V(r[2].group.reserved32), V(r[2].key));
        EXPECT_EQ(V(r[3].groupKey), -1);
        // The copy's group has a transform of its own, as turned as the original's.
        SEGMENT probe = r[0];
        probe.transformRef = r[0].group.transformRef;
        EXPECT_NE(V(probe.transformRef), xform);
        groupXforms.push_back(V(probe.transformRef));
        SEGXFORM read{};
        ASSERT_EQ(GetSegXform(GetCurrentSegXformContext(), &read, &probe), lc::kNoErr);
        EXPECT_EQ(V(read.rotation), V(x.rotation));
        const std::int32_t at = FSIndexOfId(contents, r[3].contentKey);
        ASSERT_GE(at, 0);
        SEGMENT held{};
        ASSERT_EQ(FSReadBytes(contents, at, 1, &held), lc::kNoErr);
        EXPECT_EQ(V(held.frameKey), V(r[3].key));
        EXPECT_EQ(GetSegKind(held), kSegKindEllipse);
        contentKeys.push_back(V(r[3].contentKey));
    }
    ASSERT_EQ(FSCloseList(contents), lc::kNoErr);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::unique(keys.begin(), keys.end()), keys.end()) << "every copy has a key of its own";
    EXPECT_NE(contentKeys[0], contentKeys[1]);
    EXPECT_NE(contentKeys[0], content);
    EXPECT_NE(groupXforms[0], groupXforms[1]);
}

// Objects of two layers copied twice onto a page: the destination stays in layer order, each
// copy at the top of its own layer's objects, and a copy leads where its original leads.
TEST_F(MasterCopyTest, CopiesKeepTheLayerOrderAndTheHyperlinksOfTheirOriginals)
{
    struct Links {
        std::int32_t linked = -1;
        std::vector<std::pair<std::int32_t, std::string>> made;
    };
    static Links links;
    links = {};
    HyperlinkServices hyperlinks = NeutralHyperlinks();
    hyperlinks.objectHyperlinkTarget = [](const SEGMENT* seg, char* name, std::size_t size) {
        if (std::int32_t{seg->key} != links.linked || size < 6)
            return false;
        std::strcpy(name, "Index");
        return true;
    };
    hyperlinks.linkObjectToNamed = [](const SEGMENT* seg, const char* name, bool* linked) {
        links.made.emplace_back(std::int32_t{seg->key}, name);
        *linked = true;
        return lc::kNoErr;
    };
    ASSERT_EQ(RegisterServices(hyperlinks), lc::kNoErr);

    const MasterImage plain = NewMaster("Layered");
    ASSERT_FALSE(HasFatalFailure());
    const std::int16_t leftId = m_listIds[0], rightId = m_listIds[1];
    // A layer above the default one; the right page holds a box below and an ellipse on it.
    LAYERREC top{};
    top.flags = kLayerShown;
    std::strncpy(top.name, "Above", sizeof top.name - 1);
    ASSERT_EQ(AddLayerRecord(CurrentPub().store, CurrentPub().settings.layerListId, 0, &top, 0),
              lc::kNoErr);
    InvalidateLayerCache();
    HSTORELIST right = 0;
    ASSERT_EQ(FSOpenList(CurrentPub().store, rightId, 1, &right), lc::kNoErr);
    const std::int32_t box = m_pub.AddObject(right, kSegKindBox);
    const std::int32_t ellipse = m_pub.AddObject(right, kSegKindEllipse);
    for (const std::int32_t key : {box, ellipse})
        Patch(right, key, [&](SEGMENT* seg) {
            seg->flags |= kSegShown;
            seg->layerKey = key == ellipse ? std::int32_t{top.key} : kDefaultLayerKey;
        });
    ASSERT_EQ(FSCloseList(right), lc::kNoErr);
    links.linked = ellipse;

    CopyTwice({rightId, plain.pageIds[1]}, {leftId, plain.pageIds[0]});
    ASSERT_FALSE(HasFatalFailure());
    HSTORELIST left = 0;
    ASSERT_EQ(FSOpenList(CurrentPub().store, leftId, 0, &left), lc::kNoErr);
    const std::vector<SEGMENT> copies = Records(left);
    ASSERT_EQ(FSCloseList(left), lc::kNoErr);
    ASSERT_EQ(copies.size(), 4u);
    const std::uint8_t kinds[] = {kSegKindBox, kSegKindBox, kSegKindEllipse, kSegKindEllipse};
    for (std::size_t i = 0; i < copies.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(GetSegKind(copies[i]), kinds[i]);
        EXPECT_EQ(V(copies[i].layerKey), i < 2 ? kDefaultLayerKey : std::int32_t{top.key});
    }
    ASSERT_EQ(links.made.size(), 2u) << "the box has no hyperlink";
    EXPECT_EQ(links.made[0], std::make_pair(V(copies[2].key), std::string("Index")));
    EXPECT_EQ(links.made[1], std::make_pair(V(copies[3].key), std::string("Index")));
    ASSERT_EQ(RegisterServices(NeutralHyperlinks()), lc::kNoErr);
}

}  // namespace
