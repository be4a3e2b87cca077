// Index markers, cross-references, the sorted work list, the measuring of page references and
// the collection of a publication and of a three-file book.
#include "text/IndexRefs.h"

#include "text/BookList.h"
#include "text/IndexTopics.h"
#include "text/Paragraphs.h"
#include "text/Story.h"
#include "text/StoryEdit.h"
#include "text/TextSpecs.h"
#include "text/tests/BookFixture.h"
#include "text/tests/CharClassFixture.h"

#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/CodePage.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/memory/FileSpecOps.h"
#include "platform/resources/Resources.h"
#include "store/BookNumbering.h"
#include "store/NeutralServices.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/Progress.h"
#include "store/PubContext.h"
#include "store/StoreLists.h"
#include "store/services/ComposeServices.h"
#include "store/services/ShellServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// ---- Building stories --------------------------------------------------------------------------

// A page reference of `kind` to `topic`.
INDEXMARKER Marker(std::int32_t topic, std::int16_t kind = kRefCurrentPage, std::uint8_t paras = 1,
                   std::int32_t style = -1, std::uint16_t styleBits = 0)
{
    INDEXMARKER m{};
    m.kind = kMarkerKindPresent;
    m.subtype = kMarkerIndexRef;
    m.paraCount = paras;
    m.flags = styleBits;
    m.topicId = topic;
    m.styleKey = style;
    // The subtype and the style bits have to be in place before this call. SetMarkerKind refuses a
    // marker that is not an index reference, and it replaces the kind bits in `flags` while
    // leaving the other bits of that word as they are.
    EXPECT_TRUE(SetMarkerKind(&m, kind));
    return m;
}

// A stretch of a story: its text, where '#' stands for the next marker, in paragraphs of the
// style `style`.
struct Piece {
    std::string text;
    std::int32_t style = -1;
};
// A text block: `chars` characters on page `page` (an index into the page list, or of the
// master list with `master`; -1 the pasteboard).
struct Block {
    std::uint16_t chars;
    int page;
    bool master = false;
};
// The markers are used up in order by the '#' characters of all pieces together, not piece by
// piece, so there must be at least as many markers as '#'. The block character counts count each
// marker as one character of the text.
struct StorySpec {
    std::vector<Piece> pieces = {};
    std::vector<INDEXMARKER> markers = {};
    std::vector<Block> blocks = {};   // none: the story is not placed
};

// Makes the story in the current publication; answers its id.
std::int32_t MakeStory(const StorySpec& spec, const std::vector<std::int32_t>& pageIds,
                       const std::vector<std::int32_t>& masterIds)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    StoryStorage* story = nullptr;
    EXPECT_EQ(CreateStory(&ctx, &story), lc::kNoErr);
    if (!story)
        return -1;
    // Declared outside the loop over the pieces so that a '#' in a later piece takes up where the
    // earlier pieces stopped in the marker list.
    std::size_t marker = 0;
    for (const Piece& piece : spec.pieces) {
        lc::ParaSpec para{};
        para.styleKey = piece.style;
        const auto* paraBytes = reinterpret_cast<const std::uint8_t*>(&para);
        std::size_t at = 0;
        while (at < piece.text.size()) {
            if (piece.text[at] == '#') {
                EXPECT_LT(marker, spec.markers.size());
                // Position -2 appends, here and in the two other insertions below, which is why
                // text, markers and blocks come out in the order the spec lists them.
                EXPECT_EQ(InsertIndexMarker(story, -2, &spec.markers[marker++], nullptr, paraBytes,
                                            nullptr),
                          lc::kNoErr);
                ++at;
                continue;
            }
            // Finds the end of the plain run before the next marker. With no '#' left, find()
            // answers npos, which min() cuts to the text's size. "ab#cd" gives the run 0-2, the
            // marker at 2 and the run 3-5.
            const std::size_t end = std::min(piece.text.find('#', at), piece.text.size());
            EXPECT_EQ(InsertStoryText(story, -2, static_cast<std::uint16_t>(end - at),
                                      piece.text.data() + at, nullptr, paraBytes, nullptr, nullptr,
                                      nullptr, nullptr, nullptr),
                      lc::kNoErr);
            at = end;
        }
    }
    for (const Block& b : spec.blocks) {
        BlockEntry entry{};
        entry.charCount = b.chars;
        // The pasteboard is tested first because a page of -1 cast to size_t would index far past
        // either list. Otherwise `page` indexes the master list or the page list, whichever the
        // block names.
        entry.pageId = b.page < 0 ? kPasteboardPageId
                                  : (b.master ? masterIds : pageIds)[static_cast<std::size_t>(b.page)];
        entry.flags = b.master ? kBlockEntryOnMaster : 0;
        EXPECT_EQ(FSInsertBytes(story->lists[kSlotBlocks], -2, 1, 0, &entry), lc::kNoErr);
    }
    // A story without blocks skips this as well as the block entries. That is the state the tests
    // below call unplaced.
    if (!spec.blocks.empty()) {
        EXPECT_EQ(SetStoryStateBits(story, 1, 0, 0), lc::kNoErr);
    }
    // The id is copied out while the storage is open; nothing reads through `story` after it has
    // been closed.
    const std::int32_t id = story->storyId;
    EXPECT_EQ(CloseStoryStorage(story), lc::kNoErr);
    return id;
}

// The keys of the index markers of a story, in text order.
std::vector<std::int32_t> MarkerKeys(std::int32_t storyId)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    StoryStorage* story = nullptr;
    std::vector<std::int32_t> keys;
    EXPECT_EQ(OpenStoryStorage(&ctx, storyId, 0, &story), lc::kNoErr);
    if (!story)
        return keys;
    const HSTORELIST markers = story->lists[kSlotLinkMarkers];
    // A story that has lost its last marker has no marker list at all, so the handle is tested
    // before the count is asked for. The loop reads the list run by run, not character by
    // character.
    for (std::uint32_t i = 0; markers && i < FSGetListElementCount(markers); ++i) {
        INDEXMARKER run{};
        EXPECT_EQ(FSReadBytes(markers, static_cast<std::int32_t>(i), 1, &run), lc::kNoErr);
        // Runs that carry no marker, and runs of length zero, are left out. The subtype is not
        // looked at, so the keys of hypertext markers are in the result too, in their place in the
        // text.
        if (run.kind == kMarkerKindPresent && run.length > 0)
            keys.push_back(run.key);
    }
    EXPECT_EQ(CloseStoryStorage(story), lc::kNoErr);
    return keys;
}

std::string StoryText(std::int32_t storyId)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    StoryStorage* story = nullptr;
    EXPECT_EQ(OpenStoryStorage(&ctx, storyId, 0, &story), lc::kNoErr);
    if (!story)
        return {};
    std::string text(StoryCharCount(story), '\0');
    EXPECT_EQ(FSReadBytes(story->lists[kSlotChars], 0, static_cast<std::uint32_t>(text.size()),
                          text.data()),
              lc::kNoErr);
    EXPECT_EQ(CloseStoryStorage(story), lc::kNoErr);
    // Turning the marker characters back into '#' lets a result be compared with text written the
    // way a Piece is. MakeStory puts no literal '#' into a story, so the two cannot be confused.
    for (char& c : text)
        if (c == static_cast<char>(kMarkerChar))
            c = '#';
    return text;
}

// A topic that cannot be read shows as "?", so an item naming a lost topic appears in the failed
// comparison instead of ending the test. The second level is added only when it is there: "pear"
// with "ripe" gives "pear/ripe", "apple" alone gives "apple".
std::string TopicText(HSTORELIST topics, std::int32_t id)
{
    char l1[kTopicTextSize], l2[kTopicTextSize];
    if (ReadTopic(topics, id, l1, l2, nullptr, nullptr, nullptr, nullptr) != lc::kNoErr)
        return "?";
    return l2[0] ? std::string(l1) + "/" + l2 : std::string(l1);
}

// The items of the work list, section by section: "<section> <topic> p<pub> <first>-<last>"
// for a page reference (pages of master pages and the others in hexadecimal), and
// "<section> <topic> x<kind> <target>" for a cross-reference.
std::vector<std::string> Items(HSTORELIST work, HSTORELIST topics)
{
    std::vector<std::string> out;
    std::int16_t sections = 0;
    EXPECT_EQ(CountItemSections(&sections), lc::kNoErr);
    // Sections are numbered from 1, and the range each one answers is half open: `end` is the
    // index after its last item. An empty section therefore adds no lines.
    for (std::int16_t s = 1; s <= sections; ++s) {
        std::int32_t first = 0, end = 0;
        EXPECT_EQ(ItemSectionRange(work, s, &first, &end), lc::kNoErr);
        for (std::int32_t i = first; i < end; ++i) {
            INDEXITEM item{};
            EXPECT_EQ(FSReadBytes(work, i, 1, &item), lc::kNoErr);
            std::string line = std::to_string(s) + " ";
            // The flag has to be read first, because it decides whether the item's `xref` or its
            // `page` fields are the ones that mean something.
            if (item.flags & kItemXref) {
                line += TopicText(topics, item.xref.topicId) + " x" +
                        std::to_string(item.xref.kind) + " " +
                        TopicText(topics, item.xref.targetId);
            } else {
                // The values from 0x7FF0 up mark places that have no page number. Printed as 7FF0
                // or 7FF4 they are easy to tell from real pages, where 32752 would look like one.
                const auto page = [](std::uint16_t p) {
                    char text[16];
                    std::snprintf(text, sizeof text, p >= 0x7FF0 ? "%X" : "%u", p);
                    return std::string(text);
                };
                line += TopicText(topics, item.page.topicId) + " p" +
                        std::to_string(item.page.pubNumber) + " " + page(item.page.firstPage) +
                        "-" + page(item.page.lastPage);
            }
            // An item marked as removed still has its place in the list, so it is shown with a
            // suffix rather than skipped; the sorting test depends on seeing where it stands.
            if (item.flags & kItemRemoved)
                line += " removed";
            out.push_back(line);
        }
    }
    return out;
}

// Starts from the neutral services and replaces the one function the tests need. ASSERT_EQ returns
// from this function alone, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
void RegisterCharClasses()
{
    ComposeServices compose = NeutralCompose();
    compose.charClassFlags = &CharClassFixture::Flags;
    ASSERT_EQ(RegisterServices(compose), lc::kNoErr);
}

// A list made by `open` in the current publication and named by its state at `field`.
HSTORELIST MakeIndexList(lc::ErrCode (*open)(HSTORE, std::int16_t*, HSTORELIST*),
                         std::int16_t DEFAULTSREC::*field)
{
    // An id of -1 goes in and the id of the new list comes back through the same variable.
    std::int16_t id = -1;
    HSTORELIST list = 0;
    EXPECT_EQ(open(CurrentPub().store, &id, &list), lc::kNoErr);
    // The temporary change object lives to the end of this statement, so the setting is written
    // and the change is over before the handle is returned. Collect() later finds the topic list
    // again through the id stored here.
    CurrentPubChange()->settings.*field = id;
    return list;
}

// The caller owns the open handle and has to close it. Closing does not take away the list, whose
// id stays in the publication's settings.
HSTORELIST MakeTopicList()
{
    return MakeIndexList(&OpenTopicList, &DEFAULTSREC::indexTopicListId);
}

// Both texts are taken by value and padded with NULs to kTopicTextSize, the size of the buffers
// TopicText reads into, so that AddTopic gets whole fixed-size fields and not just the bytes of a
// short string. Answers the id of the new topic.
std::int32_t AddTopicText(HSTORELIST list, std::string l1, std::string l2 = "")
{
    l1.resize(kTopicTextSize);
    l2.resize(kTopicTextSize);
    std::int32_t id = -1;
    EXPECT_EQ(AddTopic(list, l1.data(), l2.data(), nullptr, nullptr, nullptr, nullptr, nullptr,
                       &id),
              lc::kNoErr);
    return id;
}

// Unlike the fixture's topic list, this one has no member to hold it, so each user closes the
// handle itself.
HSTORELIST MakeXrefList()
{
    return MakeIndexList(&OpenXrefList, &DEFAULTSREC::indexXrefListId);
}

// ---- One publication ----------------------------------------------------------------------------

class IndexRefsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.BuildPaged({.options = 0, .pages = 3}), lc::kNoErr);
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        ASSERT_NO_FATAL_FAILURE(RegisterCharClasses());
        {
            // The braces end the change before the assertion below reads the settings back. With
            // the first page number at 1, the page at index 0 is page 1, and the expected ranges
            // in the tests count from there.
            CurrentPubChange change;
            change->settings.firstPageNumber = 1;
            change->settings.pageCount = static_cast<std::int16_t>(m_pub.PageIds().size());
        }
        // The + makes a plain copy of the value, so that the macro's reference binds to the copy
        // and not to the field inside the record. The same form recurs below wherever a record
        // field is compared directly.
        ASSERT_EQ(+CurrentPub().settings.pageCount, 3);
        m_topics = MakeTopicList();
    }
    void TearDown() override
    {
        // The handle can be 0 here, when a collection has removed the whole topic list. Closing is
        // expected to answer no error in that case too.
        EXPECT_EQ(CloseStoreList(&m_topics), lc::kNoErr);
        EXPECT_EQ(m_resources.Release(), lc::kNoErr);
    }

    std::int32_t Story(const StorySpec& spec)
    {
        return MakeStory(spec, m_pub.PageIds(), m_pub.MasterIds());
    }

    // Collects the publication; the items as Items() shows them. The work list's topics are the
    // publication's own.
    std::vector<std::string> Collect(std::int16_t removeUnreferenced, std::int16_t keep,
                                     std::int16_t all, INDEXCOLLECT* out = nullptr)
    {
        // The collection may remove topics or the whole list, so the fixture gives up its own
        // handle first. Closing sets m_topics to 0, and it stays 0 if the publication has no topic
        // list afterwards.
        lc::IgnoreCode(CloseStoreList(&m_topics), "reopened below");
        INDEXCOLLECT collect;
        // The 0 after removeUnreferenced asks for this publication alone and not for its book. The
        // book tests pass 1 there.
        EXPECT_EQ(InitIndexCollect(removeUnreferenced, 0, keep, all, &collect), lc::kNoErr);
        EXPECT_EQ(CollectIndex(nullptr, &collect), lc::kNoErr);
        std::int16_t id = CurrentPub().settings.indexTopicListId;
        std::vector<std::string> items;
        if (id != -1) {
            EXPECT_EQ(OpenTopicList(CurrentPub().store, &id, &m_topics), lc::kNoErr);
            // The items are turned into text now, because the work list may be closed a few lines
            // further on. The topics come from the reopened list, so topics taken away by the
            // collection would show as "?".
            items = Items(collect.workList, m_topics);
        }
        // With `out` the open lists pass to the caller, who must then call CloseCollectLists.
        // Without it they are closed here, and just the strings survive.
        if (out)
            *out = collect;
        else
            CloseCollectLists(&collect);
        return items;
    }

    PubFixture m_pub;
    lc::testres::ScopedResourceModule m_resources;
    // Open between SetUp and TearDown, but closed and reopened by every call of Collect(), so a
    // handle copied from it before such a call is no longer good after it.
    HSTORELIST m_topics = 0;
};

// ---- Markers -----------------------------------------------------------------------------------

TEST_F(IndexRefsTest, MarkersAreFoundUpdatedAndDeletedByKey)
{
    const std::int32_t apple = AddTopicText(m_topics, "apple");
    const std::int32_t pear = AddTopicText(m_topics, "pear");
    INDEXMARKER other = Marker(apple);
    other.subtype = 2;   // a hypertext marker the index leaves alone
    // The characters stand at a0 b1 #2 c3 d4 #5 e6 #7 f8. The positions expected below are these
    // character offsets, not indexes into the marker list.
    const std::int32_t story =
        Story({.pieces = {{"ab#cd#e#f"}}, .markers = {Marker(apple), Marker(pear), other}});
    const std::vector<std::int32_t> keys = MarkerKeys(story);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_NE(keys[0], keys[1]);

    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    StoryStorage* s = nullptr;
    ASSERT_EQ(OpenStoryStorage(&ctx, story, 1, &s), lc::kNoErr);
    const HSTORELIST markers = s->lists[kSlotLinkMarkers];
    std::int32_t position = -1;
    INDEXMARKER record{};
    EXPECT_EQ(FindMarkerByKey(markers, keys[1], &position, &record), lc::kNoErr);
    EXPECT_EQ(position, 5);
    EXPECT_EQ(+record.topicId, pear);
    std::int32_t key = 0;
    EXPECT_EQ(IndexMarkerAt(markers, 2, &key, &record), lc::kNoErr);
    EXPECT_EQ(key, keys[0]);
    EXPECT_EQ(IndexMarkerAt(markers, 3, &key, nullptr), kErrStoreNoId);   // a plain character
    EXPECT_EQ(IndexMarkerAt(markers, 7, &key, nullptr), kErrStoreNoId);   // not an index marker
    // A key that no marker of the story has. The record pointer may be null when only the
    // position, or only the result code, is wanted.
    EXPECT_EQ(FindMarkerByKey(markers, keys[2] + 1000, &position, nullptr), kErrStoreNoId);
    ASSERT_EQ(CloseStoryStorage(s), lc::kNoErr);

    // The review changes the second marker's topic and kind, then deletes the first.
    INDEXITEM item{};
    // The story has been closed by now: updating and deleting take the context and a story id and
    // reach the story themselves. The item names its marker by story and key, which still fits
    // after the text has moved, as a position would not.
    item.flags = kItemPageRef | kItemBold | kItemNextParas;
    item.page.topicId = apple;
    item.page.paraCount = 3;
    item.page.storyId = story;
    item.page.markerKey = keys[1];
    ASSERT_EQ(UpdateIndexMarker(&ctx, &item), lc::kNoErr);
    ASSERT_EQ(DeleteIndexMarker(&ctx, story, keys[0]), lc::kNoErr);
    // The marker character left the text along with its record, so the second marker moves from 5
    // to 4, while its key stays the same.
    EXPECT_EQ(StoryText(story), "abcd#e#f");
    EXPECT_EQ(DeleteIndexMarker(&ctx, story, keys[0]), kErrStoreNoId);
    ASSERT_EQ(OpenStoryStorage(&ctx, story, 1, &s), lc::kNoErr);
    ASSERT_EQ(FindMarkerByKey(s->lists[kSlotLinkMarkers], keys[1], &position, &record), lc::kNoErr);
    EXPECT_EQ(position, 4);
    EXPECT_EQ(+record.topicId, apple);
    // Item bits and marker bits are separate sets, so the update has to translate them:
    // kItemNextParas arrives as the marker's kind and kItemBold as kMarkerBold. Italic, which the
    // item did not have, must be off.
    EXPECT_EQ(MarkerKind(record), kRefNextParas);
    EXPECT_EQ(+record.paraCount, 3);
    EXPECT_EQ(record.flags & (kMarkerBold | kMarkerItalic), kMarkerBold);

    // Removing the index markers keeps the hypertext marker and its list.
    ASSERT_EQ(RemoveIndexMarkers(s), lc::kNoErr);
    ASSERT_EQ(CloseStoryStorage(s), lc::kNoErr);
    EXPECT_EQ(StoryText(story), "abcde#f");
    EXPECT_EQ(MarkerKeys(story), std::vector<std::int32_t>{keys[2]});
}

TEST_F(IndexRefsTest, AStoryLosesItsMarkerListWithItsLastMarker)
{
    const std::int32_t apple = AddTopicText(m_topics, "apple");
    const std::int32_t story = Story({.pieces = {{"a#b#"}}, .markers = {Marker(apple), Marker(apple)}});
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    StoryStorage* s = nullptr;
    ASSERT_EQ(OpenStoryStorage(&ctx, story, 1, &s), lc::kNoErr);
    ASSERT_EQ(RemoveIndexMarkers(s), lc::kNoErr);
    ASSERT_EQ(CloseStoryStorage(s), lc::kNoErr);
    EXPECT_EQ(StoryText(story), "ab");
    HSTORELIST stories = 0;
    // The story's record in the publication's story list is read after the close, since it shows
    // what was kept. An id of -1 in the slot means that the list itself is gone, not just that it
    // is empty.
    ASSERT_EQ(OpenStoreList(ctx.store, ctx.storyListId, 0, &stories), lc::kNoErr);
    StoryRecord record{};
    ASSERT_EQ(FSReadBytes(stories, FSIndexOfId(stories, story), 1, &record), lc::kNoErr);
    EXPECT_EQ(+record.listIds[kSlotLinkMarkers], -1);
    EXPECT_EQ(CloseStoreList(&stories), lc::kNoErr);
}

TEST(IndexKinds, MarkerItemAndCrossReferenceKindsConvert)
{
    struct Case {
        std::int16_t kind;
        std::uint16_t markerBit;
        std::uint16_t itemBit;
    };
    for (const Case c : {Case{kRefCurrentPage, kMarkerCurrentPage, kItemCurrentPage},
                         Case{kRefNextParas, kMarkerNextParas, kItemNextParas},
                         Case{kRefNoPageNumber, kMarkerNoPageNumber, kItemNoPageNumber},
                         Case{kRefNextStyleUse, kMarkerNextStyleUse, kItemNextStyleUse},
                         Case{kRefNextStyleChange, kMarkerNextStyleChange, kItemNextStyleChange}}) {
        SCOPED_TRACE(c.kind);
        INDEXMARKER m{};
        m.subtype = kMarkerIndexRef;
        // Starting with all kind bits set shows that setting a kind clears the old one first. Were
        // the new bit merely added, the equality below would fail. The underline bit has to come
        // through untouched.
        m.flags = kMarkerUnderline | kMarkerKindBits;   // every kind bit set before
        ASSERT_TRUE(SetMarkerKind(&m, c.kind));
        EXPECT_EQ(+m.flags, kMarkerUnderline | c.markerBit);
        EXPECT_EQ(MarkerKind(m), c.kind);
        INDEXITEM item{};
        // The same for items, with kItemPageRef as the bit that must survive. The kind numbers are
        // shared by markers and items; the bits that stand for them are not.
        item.flags = kItemPageRef | kItemKindBits;
        ASSERT_TRUE(SetItemKind(&item, c.kind));
        EXPECT_EQ(+item.flags, kItemPageRef | c.itemBit);
        EXPECT_EQ(ItemKind(item), c.kind);
    }
    INDEXMARKER link{};
    // A marker of another subtype has no reference kind: setting one is refused and reading
    // answers 0, a value that is none of the five kinds.
    link.subtype = 5;
    EXPECT_FALSE(SetMarkerKind(&link, kRefCurrentPage));
    EXPECT_EQ(MarkerKind(link), 0);
    INDEXMARKER m{};
    m.subtype = kMarkerIndexRef;
    EXPECT_FALSE(SetMarkerKind(&m, 6));

    // Each cross-reference kind has its own bit, and reads back from it.
    std::uint16_t seen = 0;
    for (std::int16_t kind = kFirstXrefKind; kind <= kLastXrefKind; ++kind) {
        // Begins as 0xFFFF so that a call which answers true without writing the bit is caught by
        // the test against kXrefKindBits.
        std::uint16_t bit = 0xFFFF;
        ASSERT_TRUE(XrefFlagsOfKind(kind, &bit));
        // `seen` gathers the bits of the kinds tried so far, so an overlap with any earlier kind
        // shows here. Without that, two kinds could share a bit and reading one back would answer
        // the other.
        EXPECT_EQ(bit & seen, 0) << kind;
        EXPECT_EQ(bit & ~kXrefKindBits, 0) << kind;
        seen |= bit;
        // The italic bit is mixed in to show that reading the kind ignores the style bits stored
        // in the same word.
        const INDEXXREF record{1, 2, static_cast<std::uint16_t>(bit | kXrefItalic), 3};
        EXPECT_EQ(XrefKindOfFlags(record), kind);
    }
    EXPECT_FALSE(XrefFlagsOfKind(7, nullptr));
    EXPECT_FALSE(XrefFlagsOfKind(18, nullptr));
    INDEXITEM xref{};
    // kItemXref switches the item to the other set of kind numbers. With it 12 is accepted and
    // kRefCurrentPage, a page reference's kind, is refused.
    xref.flags = kItemXref;
    EXPECT_TRUE(SetItemKind(&xref, 12));
    EXPECT_EQ(ItemKind(xref), 12);
    EXPECT_FALSE(SetItemKind(&xref, kRefCurrentPage));
}

TEST_F(IndexRefsTest, CrossReferencesAreAddedChangedAndDeleted)
{
    HSTORELIST xrefs = MakeXrefList();
    std::int32_t id = 0;
    // The ids 11 and 12 belong to no topic in this publication. AddXref takes them all the same,
    // so it does not check the ids against the topic list; that both ends exist is up to the
    // caller.
    ASSERT_EQ(AddXref(xrefs, 11, 12, 1, 0, 0, 10, &id), lc::kNoErr);
    std::int32_t other = 0;
    ASSERT_EQ(AddXref(xrefs, 13, 11, 0, 1, 1, 8, &other), lc::kNoErr);
    // The two refusals are a missing topic id, -1, and a kind outside the range. The null id
    // pointer is allowed because the new id is optional.
    EXPECT_EQ(AddXref(xrefs, -1, 12, 0, 0, 0, 9, nullptr), lc::kErrRefused);
    EXPECT_EQ(AddXref(xrefs, 11, 12, 0, 0, 0, 18, nullptr), lc::kErrRefused);
    // A change replaces the whole content and keeps the id: both ends, the kind and all three
    // style switches. The record was made with the first switch on, and afterwards underline alone
    // is set.
    ASSERT_EQ(ChangeXref(xrefs, id, 14, 15, 0, 0, 1, 16), lc::kNoErr);
    INDEXXREF record{};
    ASSERT_EQ(FSReadBytes(xrefs, FSIndexOfId(xrefs, id), 1, &record), lc::kNoErr);
    EXPECT_EQ(+record.fromId, 14);
    EXPECT_EQ(+record.toId, 15);
    EXPECT_EQ(XrefKindOfFlags(record), 16);
    EXPECT_EQ(record.flags & (kXrefBold | kXrefItalic | kXrefUnderline), kXrefUnderline);
    ASSERT_EQ(DeleteXref(xrefs, id), lc::kNoErr);
    EXPECT_EQ(DeleteXref(xrefs, id), kErrStoreNoId);
    EXPECT_EQ(ChangeXref(xrefs, id, 1, 2, 0, 0, 0, 9), kErrStoreNoId);
    // Two references were added and one deleted. One element left also proves that the two refused
    // additions wrote nothing.
    EXPECT_EQ(FSGetListElementCount(xrefs), 1u);
    EXPECT_EQ(CloseStoreList(&xrefs), lc::kNoErr);
}

// ---- The work list -------------------------------------------------------------------------------

TEST_F(IndexRefsTest, TheWorkListHasADirectoryAndANamedHeaderForEverySection)
{
    std::int16_t id = -1;
    HSTORELIST work = 0;
    ASSERT_EQ(CreateIndexItemList(CurrentPub().defaultsStore, &id, &work), lc::kNoErr);
    std::int16_t sections = 0;
    ASSERT_EQ(CountItemSections(&sections), lc::kNoErr);
    EXPECT_EQ(sections, 42);   // 41 topic sections and one group heading
    // Four elements come before the section headers, at indexes 0 to 3. Section 1 therefore has
    // its header at 4 and section 42 at 45, the last index of the empty list, which is the 3 + s
    // checked below.
    EXPECT_EQ(FSGetListElementCount(work), 4u + 42u);
    for (std::int16_t s = 1; s <= sections; ++s) {
        // The item count starts at -1, so that the 0 expected for an empty section must have been
        // written by the call.
        std::int32_t header = 0, items = -1;
        ASSERT_EQ(ItemSectionHeader(work, s, &header, &items), lc::kNoErr);
        EXPECT_EQ(header, 3 + s);
        EXPECT_EQ(items, 0);
        INDEXITEM h{};
        ASSERT_EQ(FSReadBytes(work, header, 1, &h), lc::kNoErr);
        char name[kSectionNameSize] = {};
        lc::GetResString(0, kFirstSectionNameString + static_cast<std::uint32_t>(s) - 1, name,
                         sizeof name);
        EXPECT_STREQ(h.header.name, name);
        // Without this, a resource string that failed to load could match an equally empty header
        // name and the comparison above would prove nothing.
        EXPECT_NE(name[0], 0);
    }
    // `live` goes in as the section to start from and comes back as the one found. In an empty
    // list the search runs on to the last section and answers -1 for the header.
    std::int16_t live = 1;
    std::int32_t header = 0;
    ASSERT_EQ(NextLiveSection(work, &live, &header), lc::kNoErr);
    EXPECT_EQ(live, sections);
    EXPECT_EQ(header, -1);
    std::int32_t first = 0, end = 0;
    EXPECT_EQ(ItemSectionRange(work, 43, &first, &end), kErrIndexListMalformed);
    // The handle is closed before the list is deleted by id. The work list lives in the defaults
    // store and not in the publication's store, so the deletion has to name that store.
    EXPECT_EQ(CloseStoreList(&work), lc::kNoErr);
    EXPECT_EQ(DeleteStoreList(CurrentPub().defaultsStore, &id), lc::kNoErr);
}

TEST_F(IndexRefsTest, ItemsSortByTopicThenPageReferencesBeforeCrossReferences)
{
    const std::int32_t apple = AddTopicText(m_topics, "apple");
    const std::int32_t apricot = AddTopicText(m_topics, "apricot");
    const std::int32_t banana = AddTopicText(m_topics, "banana");
    std::int16_t workId = -1;
    HSTORELIST work = 0;
    ASSERT_EQ(CreateIndexItemList(CurrentPub().defaultsStore, &workId, &work), lc::kNoErr);
    const auto page = [&](std::int32_t topic, std::uint16_t pub, std::uint16_t first,
                          std::uint16_t last, std::uint16_t flags = 0, std::int16_t keep = 0) {
        INDEXITEM item{};
        item.flags = static_cast<std::uint16_t>(kItemPageRef | flags);
        item.page.topicId = topic;
        item.page.pubNumber = pub;
        item.page.firstPage = first;
        item.page.lastPage = last;
        // AddPageRefItem answers -1 for a duplicate that it leaves out. Starting at -2 keeps that
        // apart from an index that was not written at all; the cross-reference helper does the
        // same.
        std::int32_t index = -2;
        EXPECT_EQ(AddPageRefItem(work, m_topics, &item, keep, &index), lc::kNoErr);
        return index;
    };
    const auto xref = [&](std::int32_t from, std::int32_t to, std::int16_t kind,
                          std::int16_t keep = 0) {
        std::int32_t index = -2;
        EXPECT_EQ(AddXrefItem(work, m_topics, from, to, -1, 0, 0, 0, kind, 0, keep, 0, &index,
                              nullptr),
                  lc::kNoErr);
        return index;
    };
    // The items go in out of order on purpose. Expected below: topics by text, then page
    // references by publication and first page, then cross-references by kind and target. So
    // apple's p0 7-9 comes before p1 2-2, and x9 apricot before x10 apricot.
    xref(apple, banana, 10);
    page(apricot, 0, 4, 4);
    page(apple, 1, 2, 2);
    xref(apple, apricot, 10);
    xref(apple, apricot, 9);
    page(apple, 0, 7, 9);
    page(apple, 0, 3, 3);
    page(banana, 0, 1, 1);
    EXPECT_EQ(page(apple, 0, 3, 3), -1);       // a duplicate
    EXPECT_GE(page(apple, 0, 3, 3, 0, 1), 0);  // kept
    EXPECT_EQ(xref(apple, apricot, 9), -1);
    EXPECT_EQ(Items(work, m_topics), (std::vector<std::string>{
                                         "2 apple p0 3-3", "2 apple p0 3-3", "2 apple p0 7-9",
                                         "2 apple p1 2-2", "2 apple x9 apricot",
                                         "2 apple x10 apricot", "2 apple x10 banana",
                                         "2 apricot p0 4-4", "3 banana p0 1-1"}));

    // An equal reference after one without a page number still counts.
    page(banana, 0, 5, 5, kItemNoPageNumber);
    // The no-page-number flag is part of what makes two references equal: 5-5 without it is new,
    // and 5-5 with it is the duplicate of the item just added. Items() does not show the flag, so
    // both print as "3 banana p0 5-5".
    EXPECT_GE(page(banana, 0, 5, 5), 0);
    EXPECT_EQ(page(banana, 0, 5, 5, kItemNoPageNumber), -1);

    // A cross-reference equal to one removed in the review goes in before it.
    std::int32_t first = 0, end = 0;
    ASSERT_EQ(ItemSectionRange(work, 2, &first, &end), lc::kNoErr);
    std::int32_t removed = -1;
    for (std::int32_t i = first; i < end; ++i) {
        INDEXITEM item{};
        ASSERT_EQ(FSReadBytes(work, i, 1, &item), lc::kNoErr);
        if ((item.flags & kItemXref) && item.xref.kind == 9)
            removed = i;
    }
    ASSERT_GE(removed, 0);
    std::uint8_t* element = FSLockElement(work, removed, 0);
    ASSERT_NE(element, nullptr);
    // The flags are the first word of the stored item. It is written whole, so the item stays a
    // cross-reference and gains the removed mark.
    lc::StoreLE16(element, kItemXref | kItemRemoved);
    // The list and its current block are marked as changed while the element is still locked, and
    // released after that. The same three steps follow the second direct edit below.
    FSSetListChanged(work);
    ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(work)), lc::kNoErr);
    ASSERT_EQ(FSReleaseElement(work), lc::kNoErr);
    // An item marked as removed does not make a new one a duplicate. The new reference takes over
    // index `removed` and pushes the old one down by one, so the two stand side by side in the
    // list shown below.
    EXPECT_EQ(xref(apple, apricot, 9), removed);

    // The review renames the banana reference's topic to "apricot": it moves to its place.
    ASSERT_EQ(ItemSectionRange(work, 3, &first, &end), lc::kNoErr);
    element = FSLockElement(work, first, 0);
    ASSERT_NE(element, nullptr);
    // The topic id sits right after the flags word. Overwriting it leaves a reference to apricot
    // under section 3, out of order until ResortIndexItem moves it.
    lc::StoreLE32(element + 2, static_cast<std::uint32_t>(apricot));
    lc::StoreLE16(element + 8, 1);
    FSSetListChanged(work);
    ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(work)), lc::kNoErr);
    ASSERT_EQ(FSReleaseElement(work), lc::kNoErr);
    // `index` goes in as the item's present place in section 3 and comes back as its new one.
    // `section` answers the section it went to: 2, since apricot files there with apple.
    std::int32_t index = first;
    std::int16_t section = 0;
    ASSERT_EQ(ResortIndexItem(work, m_topics, 3, &index, &section), lc::kNoErr);
    EXPECT_EQ(section, 2);
    EXPECT_EQ(Items(work, m_topics), (std::vector<std::string>{
                                         "2 apple p0 3-3", "2 apple p0 3-3", "2 apple p0 7-9",
                                         "2 apple p1 2-2", "2 apple x9 apricot",
                                         "2 apple x9 apricot removed", "2 apple x10 apricot",
                                         "2 apple x10 banana", "2 apricot p0 1-1",
                                         "2 apricot p0 4-4", "3 banana p0 5-5",
                                         "3 banana p0 5-5"}));
    // Reading at the returned index shows that it is the item's final position, counted after the
    // move and not before it.
    INDEXITEM moved{};
    ASSERT_EQ(FSReadBytes(work, index, 1, &moved), lc::kNoErr);
    EXPECT_EQ(+moved.page.firstPage, 1);

    // Deleting the last two banana items leaves section 3 without live items.
    ASSERT_EQ(ItemSectionRange(work, 3, &first, &end), lc::kNoErr);
    // Two banana items are left. The first goes here; `first - 1` is the section's header, which
    // must not be deletable as an item.
    EXPECT_EQ(DeleteIndexItem(work, 3, first), lc::kNoErr);
    EXPECT_EQ(DeleteIndexItem(work, 3, first - 1), kErrIndexListMalformed);   // the header
    std::int16_t live = 3;
    std::int32_t header = 0;
    ASSERT_EQ(NextLiveSection(work, &live, &header), lc::kNoErr);
    EXPECT_EQ(live, 3);
    // The same index again, because the second item moved up into the place of the first. Section
    // 3 was still live with one item; now the search from 3 runs through to 42.
    ASSERT_EQ(DeleteIndexItem(work, 3, first), lc::kNoErr);
    ASSERT_EQ(NextLiveSection(work, &live, &header), lc::kNoErr);
    EXPECT_EQ(live, 42);
    EXPECT_EQ(CloseStoreList(&work), lc::kNoErr);
    EXPECT_EQ(DeleteStoreList(CurrentPub().defaultsStore, &workId), lc::kNoErr);
}

// ---- Measuring ---------------------------------------------------------------------------------

TEST_F(IndexRefsTest, PageRangesAreMeasuredByKind)
{
    const std::int32_t t = AddTopicText(m_topics, "topic");
    constexpr std::int32_t kHeading = 501;
    constexpr std::int32_t kBody = 502;
    struct Case {
        const char* what;
        INDEXMARKER marker;
        // The page range expected. The first page is 1 in all cases, as the marker stands at 3 in
        // the first block; the kind decides how far the end reaches.
        std::uint16_t first, last;
    };
    // Paragraphs: "p1\r" (0-2) "#body\r" (3-8) "more\r" (9-13) "head\r" (14-18, style
    // kHeading) "tail" (19-22); blocks: 0-7 on page 1, 8-15 on page 2, 16-22 on page 3.
    const Case cases[] = {
        {"current page", Marker(t, kRefCurrentPage), 1, 1},
        {"no page number", Marker(t, kRefNoPageNumber), 1, 1},
        {"the next paragraph", Marker(t, kRefNextParas, 1), 1, 2},   // ends at 8, page 2
        {"the next two", Marker(t, kRefNextParas, 2), 1, 2},         // ends at 13
        {"more than the story has", Marker(t, kRefNextParas, 9), 1, 3},
        {"to the next heading", Marker(t, kRefNextStyleUse, 1, kHeading), 1, 2},   // ends at 13
        {"to a style never used", Marker(t, kRefNextStyleUse, 1, 777), 1, 3},
        {"to the next style change", Marker(t, kRefNextStyleChange), 1, 2},   // ends at 13
    };
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The 23 characters fill the three blocks exactly, 8 + 8 + 7. The heading starts at 14 on
        // page 2 and its paragraph ends at 18 on page 3, so a range that wrongly took in the
        // heading would answer page 3 instead of 2.
        const std::int32_t story = Story({.pieces = {{"p1\r", kBody},
                                                     {"#body\rmore\r", kBody},
                                                     {"head\r", kHeading},
                                                     {"tail", kBody}},
                                          .markers = {c.marker},
                                          .blocks = {{8, 0}, {8, 1}, {7, 2}}});
        StoryStorage* s = nullptr;
        ASSERT_EQ(OpenStoryStorage(&ctx, story, 0, &s), lc::kNoErr);
        INDEXMARKER run{};
        std::int32_t position = -1;
        // MarkerKeys opens and closes the same story while `s` has it open, so the storage has to
        // stand being opened twice, and the inner close must leave `s` usable.
        ASSERT_EQ(FindMarkerByKey(s->lists[kSlotLinkMarkers], MarkerKeys(story)[0], &position, &run),
                  lc::kNoErr);
        EXPECT_EQ(position, 3);
        INDEXITEM item{};
        // Measuring starts at the character after the marker, here 4. The 4 and the 1 that follow
        // are the publication number and the book flag; they come back in the item just as they
        // were given.
        ASSERT_EQ(MakePageRefItem(&ctx, s, run, position + 1, 4, 1, &item), lc::kNoErr);
        EXPECT_EQ(+item.page.firstPage, c.first);
        EXPECT_EQ(+item.page.lastPage, c.last);
        EXPECT_EQ(+item.page.pubNumber, 4);
        EXPECT_EQ(+item.page.bookFlag, 1);
        EXPECT_EQ(+item.page.storyId, story);
        EXPECT_EQ(+item.page.markerKey, +run.key);
        EXPECT_EQ(ItemKind(item), MarkerKind(c.marker));
        ASSERT_EQ(CloseStoryStorage(s), lc::kNoErr);
    }
}

TEST_F(IndexRefsTest, PagesOffTheNumberedPages)
{
    const std::int32_t t = AddTopicText(m_topics, "topic");
    struct Case {
        const char* what;
        std::vector<Block> blocks;
        std::uint16_t page;
    };
    // The text is "abc#e" with the marker at 3. In the last-page case the blocks cover 0-0 and
    // 1-4, so the marker falls on the page at index 2, which is page 3. In the overset case the
    // block ends at 1, before the marker.
    const Case cases[] = {
        {"an unplaced story", {}, kItemUnplacedPage},
        {"the first master", {{5, 0, true}}, kItemLeftMasterPage},
        {"the second master", {{5, 1, true}}, kItemRightMasterPage},
        {"the pasteboard", {{5, -1}}, kItemPasteboardPage},
        {"the last page", {{1, 0}, {4, 2}}, 3},
        {"overset text takes the last block's page", {{2, 1}}, 2},
    };
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int32_t story =
            Story({.pieces = {{"abc#e"}}, .markers = {Marker(t)}, .blocks = c.blocks});
        StoryStorage* s = nullptr;
        ASSERT_EQ(OpenStoryStorage(&ctx, story, 0, &s), lc::kNoErr);
        INDEXMARKER run{};
        std::int32_t position = -1;
        ASSERT_EQ(FindMarkerByKey(s->lists[kSlotLinkMarkers], MarkerKeys(story)[0], &position, &run),
                  lc::kNoErr);
        INDEXITEM item{};
        ASSERT_EQ(MakePageRefItem(&ctx, s, run, position + 1, 0, 0, &item), lc::kNoErr);
        // First and last agree because the marker is of the current-page kind; a place without a
        // page number fills both fields in the same way.
        EXPECT_EQ(+item.page.firstPage, c.page);
        EXPECT_EQ(+item.page.lastPage, c.page);
        ASSERT_EQ(CloseStoryStorage(s), lc::kNoErr);
    }
}

// ---- Collecting a publication -------------------------------------------------------------------

TEST_F(IndexRefsTest, CollectingAPublication)
{
    const std::int32_t apple = AddTopicText(m_topics, "apple");
    const std::int32_t pear = AddTopicText(m_topics, "pear", "ripe");
    const std::int32_t plum = AddTopicText(m_topics, "plum");        // only a cross-reference's
    const std::int32_t quince = AddTopicText(m_topics, "quince");    // named by nothing
    const std::int32_t tree = AddTopicText(m_topics, "tree");        // only in unplaced text
    const std::int32_t index = AddTopicText(m_topics, "walnut");     // only in the index story
    const std::int32_t maple = AddTopicText(m_topics, "maple");      // only on a master page
    // The markers stand at 1, 3, 7, 9 and 13, and the blocks cover 0-5, 6-10 and 11-14. So both
    // plain apples are on page 1 and the pears on pages 2 and 3. The last apple begins at 9 on
    // page 2 and runs to its paragraph's end at 11, on page 3, hence 2-3.
    Story({.pieces = {{"a#b#c\rd#e#f\rg#h"}},
           .markers = {Marker(apple), Marker(apple), Marker(pear), Marker(apple, kRefNextParas),
                       Marker(pear)},
           .blocks = {{6, 0}, {5, 1}, {4, 2}}});
    Story({.pieces = {{"x#y"}}, .markers = {Marker(tree)}});
    Story({.pieces = {{"m#"}}, .markers = {Marker(maple)}, .blocks = {{2, 0, true}}});
    const std::int32_t indexStory =
        Story({.pieces = {{"w#"}}, .markers = {Marker(index)}, .blocks = {{2, 0}}});
    // Naming the story as the index story keeps its markers out of the collection: walnut is in
    // neither list below, although its story is placed on page 1. Otherwise a generated index
    // would refer to itself.
    CurrentPubChange()->settings.indexStoryId = indexStory;
    HSTORELIST xrefs = MakeXrefList();
    ASSERT_EQ(AddXref(xrefs, pear, plum, 0, 0, 0, 10, nullptr), lc::kNoErr);
    ASSERT_EQ(CloseStoreList(&xrefs), lc::kNoErr);

    // For the generated index: on the pages only, two references on one page are one.
    EXPECT_EQ(Collect(0, 0, 0), (std::vector<std::string>{"2 apple p0 1-1", "2 apple p0 2-3",
                                                           "17 pear/ripe p0 2-2",
                                                           "17 pear/ripe p0 3-3",
                                                           "17 pear/ripe x10 plum"}));
    // For the review: every reference, unplaced and off the pages too, duplicates kept.
    EXPECT_EQ(Collect(0, 1, 1),
              (std::vector<std::string>{"2 apple p0 1-1", "2 apple p0 1-1", "2 apple p0 2-3",
                                        "14 maple p0 7FF0-7FF0", "17 pear/ripe p0 2-2",
                                        "17 pear/ripe p0 3-3", "17 pear/ripe x10 plum",
                                        "21 tree p0 7FF4-7FF4"}));
    // Removing what nothing names: the topic of a cross-reference's target stays, and so do
    // the topics of unplaced text and of the index story, which markers name.
    Collect(1, 0, 0);
    // m_topics is the handle Collect() has just reopened, so this looks at the list as the
    // collection left it. FSIndexOfId answers a negative index for an id that is not in the list.
    for (const std::int32_t kept : {apple, pear, plum, tree, index, maple})
        EXPECT_GE(FSIndexOfId(m_topics, kept), 0) << kept;
    EXPECT_LT(FSIndexOfId(m_topics, quince), 0);
}

TEST_F(IndexRefsTest, CollectingRecordsThePublicationAndLosesAnEmptyTopicList)
{
    const std::int32_t apple = AddTopicText(m_topics, "apple");
    AddTopicText(m_topics, "pear");
    static_cast<void>(apple);
    // Passed to Collect() as `out`, so its lists stay open for the checks below and are closed by
    // this test.
    INDEXCOLLECT collect;
    EXPECT_TRUE(Collect(1, 0, 0, &collect).empty());
    ASSERT_EQ(FSGetListElementCount(collect.pubList), 1u);
    INDEXPUB pub{};
    ASSERT_EQ(FSReadBytes(collect.pubList, 0, 1, &pub), lc::kNoErr);
    EXPECT_EQ(+pub.pageNumberStyle, static_cast<std::int16_t>(CurrentPub().settings.pageNumberStyle));
    EXPECT_EQ(+pub.spec.storage, 0u);
    EXPECT_EQ(collect.currentPubIndex, 0);
    CloseCollectLists(&collect);
    // Closing also resets the ids to -1, so the record no longer names lists that are gone.
    EXPECT_EQ(collect.workListId, -1);
    EXPECT_EQ(collect.pubListId, -1);
    // Nothing named either topic: the list went, and the publication has no index now.
    EXPECT_EQ(+CurrentPub().settings.indexTopicListId, -1);
    EXPECT_EQ(m_topics, 0u);
}

TEST_F(IndexRefsTest, ABookCollectionWithoutABookListCollectsThePublicationAlone)
{
    const std::int32_t apple = AddTopicText(m_topics, "apple");
    Story({.pieces = {{"a#b"}}, .markers = {Marker(apple)}, .blocks = {{3, 1}}});
    INDEXCOLLECT collect;
    ASSERT_EQ(InitIndexCollect(0, 1, 0, 0, &collect), lc::kNoErr);
    ASSERT_EQ(CollectIndex(nullptr, &collect), lc::kNoErr);
    // A collection asked for as a book's names its topics by ids of the merged list, even when it
    // covers one publication. The ids of m_topics must not be used to read these items.
    EXPECT_EQ(Items(collect.workList, collect.mergedTopics),
              std::vector<std::string>{"2 apple p0 2-2"});
    EXPECT_EQ(collect.pubCounter, 1);
    EXPECT_EQ(collect.currentPubIndex, 0);
    CloseCollectLists(&collect);
}

TEST_F(IndexRefsTest, AFailedCollectionLeavesNoScratchListsAndThePublicationWhole)
{
    const std::int32_t apple = AddTopicText(m_topics, "apple");
    Story({.pieces = {{"a#b"}}, .markers = {Marker(apple)}, .blocks = {{3, 0}}});
    // Remembered before the loop, as the value the setting must still have after each failed
    // collection.
    const std::int16_t topicListId = CurrentPub().settings.indexTopicListId;
    ASSERT_EQ(CloseStoreList(&m_topics), lc::kNoErr);
    // Makes the nth store operation fail, for n = 1, 2, 3 and so on, so that each step of the
    // collection gets its turn. The loop ends with the first run that succeeds without a failure
    // having been injected, because n is then beyond its last operation.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        INDEXCOLLECT collect;
        ASSERT_EQ(InitIndexCollect(0, 0, 0, 0, &collect), lc::kNoErr);
        // Armed after InitIndexCollect and disarmed before anything is checked, so that the
        // operations counted are those of CollectIndex and the checks do not run into the failure
        // themselves.
        FSFaults().Arm(n, lc::FaultRepeat::Once);
        const lc::ErrCode err = CollectIndex(nullptr, &collect);
        const int injected = FSFaults().Disarm();
        if (err == lc::kNoErr) {
            // A run may succeed although an operation failed in it. It then has to be complete: 4
            // leading elements, 42 headers and the one reference. Such a run does not end the
            // loop.
            EXPECT_EQ(FSGetListElementCount(collect.workList), 4u + 42u + 1u);
            CloseCollectLists(&collect);
            if (injected == 0)
                break;
            continue;
        }
        // On failure CollectIndex has closed its lists itself, and the record must show it, so no
        // CloseCollectLists follows here.
        EXPECT_EQ(collect.workList, 0u);
        EXPECT_EQ(collect.workListId, -1);
        EXPECT_EQ(collect.pubList, 0u);
        EXPECT_EQ(collect.topicList, 0u);
        EXPECT_EQ(+CurrentPub().settings.indexTopicListId, topicListId);
    }
    std::int16_t id = topicListId;
    ASSERT_EQ(OpenTopicList(CurrentPub().store, &id, &m_topics), lc::kNoErr);
    EXPECT_GE(FSIndexOfId(m_topics, apple), 0);
}

TEST_F(IndexRefsTest, TheProgressRunsOncePerPublicationAndACancelStopsTheCollection)
{
    const std::int32_t apple = AddTopicText(m_topics, "apple");
    Story({.pieces = {{"a#b"}}, .markers = {Marker(apple)}, .blocks = {{3, 0}}});
    // A lambda without captures can reach static locals, and the service is set from such a
    // lambda. Statics keep their values from one run of the test to the next, hence the clear().
    static std::vector<std::int32_t> steps;
    static bool cancel = false;
    steps.clear();
    ShellServices shell = servicetest::QuietShell();
    shell.stepProgress = [](std::int32_t done) {
        steps.push_back(done);
        // Answering false is how the shell asks to stop; CollectIndex then ends with
        // kErrUserCancelled.
        return !cancel;
    };
    ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled);
        cancel = cancelled;
        PROGRESSREC progress;
        ASSERT_EQ(StartProgressRec(1, 0, 0, 0, &progress), lc::kNoErr);
        INDEXCOLLECT collect;
        ASSERT_EQ(InitIndexCollect(0, 0, 0, 0, &collect), lc::kNoErr);
        const lc::ErrCode err = CollectIndex(&progress, &collect);
        EXPECT_EQ(err, cancelled ? kErrUserCancelled : lc::kNoErr);
        // A cancelled collection leaves no work list behind. CloseCollectLists is called in both
        // cases, so it has to accept a record whose lists are already gone.
        EXPECT_EQ(collect.workList == 0, cancelled);
        CloseCollectLists(&collect);
        lc::IgnoreCode(EndProgressRec(&progress), "test");
        if (!cancelled) {
            ASSERT_FALSE(steps.empty());
            // The steps may repeat but must not go back, which is_sorted allows. Only the run that
            // completes is held to this and to the final value.
            EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
            EXPECT_EQ(steps.back(), 320);
        }
    }
}

// ---- Collecting a book ----------------------------------------------------------------------------

// Three publications in files of a folder: a.g65 (3 pages), b.g65 (4) and c.g65 (2), each
// with its topics, a placed story of index markers and, in b, a cross-reference.
class IndexBookTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_folder.Open("indexbook"), lc::kNoErr);
        ASSERT_EQ(ResLoadModuleFile(lc::testpaths::KoResourceLibrary().c_str(), &m_library),
                  lc::kNoErr);
    }
    void TearDown() override
    {
        // The publication is closed before the folder that holds its file, and the resource module
        // is taken out of use before it is freed.
        booktest::ClosePub(m_first);
        m_folder.Close();
        lc::SetResourceModules(kNullHandle, kNullHandle);
        EXPECT_EQ(ResFreeModule(m_library), lc::kNoErr);
    }

    // The publication `name` of `pages` pages, its stories made by `fill` on its first page.
    template <typename Fill>
    void BuildPub(PubFixture& pub, const std::string& name, int pages, Fill fill)
    {
        ASSERT_EQ(m_folder.BuildPub(pub, name, pages), lc::kNoErr);
        lc::SetResourceModules(m_library, kNullHandle);
        ASSERT_NO_FATAL_FAILURE(RegisterCharClasses());
        ASSERT_EQ(OpenPageLists(1, 0, 0, 0, 0), lc::kNoErr);
        ASSERT_EQ(+CurrentPub().settings.pageCount, pages);
        HSTORELIST topics = MakeTopicList();
        // The topic list is open while `fill` runs and closed before the save, so what the stories
        // and topics hold is complete when the file is written.
        fill(topics, pub);
        EXPECT_EQ(CloseStoreList(&topics), lc::kNoErr);
        ASSERT_EQ(pub.SaveToFile(), lc::kNoErr);
    }

    // b and c are built first, and each is saved and gone at the end of its block. a is built last
    // and kept in m_first, so it is the current publication when the book is collected. With
    // `listStart` false the book list leaves a out.
    void BuildBook(bool listStart = true)
    {
        {
            PubFixture b;
            ASSERT_NO_FATAL_FAILURE(BuildPub(b, "b.g65", 4, [](HSTORELIST topics, PubFixture& p) {
                const std::int32_t apple = AddTopicText(topics, "apple");
                const std::int32_t cherry = AddTopicText(topics, "cherry");
                // The markers stand at 0, 4 and 8, and the blocks cover 0-3, 4-7 and 8 on b's
                // first, third and fourth page. In the full book b starts at page 4, so they come
                // out as 4, 6 and 7.
                MakeStory({.pieces = {{"#b1\r#b2\r#"}},
                           .markers = {Marker(cherry), Marker(apple), Marker(apple)},
                           .blocks = {{4, 0}, {4, 2}, {1, 3}}},
                          p.PageIds(), p.MasterIds());
                HSTORELIST xrefs = MakeXrefList();
                EXPECT_EQ(AddXref(xrefs, cherry, apple, 0, 0, 0, 9, nullptr), lc::kNoErr);
                EXPECT_EQ(CloseStoreList(&xrefs), lc::kNoErr);
            }));
            std::int16_t state = 6;
            ASSERT_EQ(SavePageRecord(&state), lc::kNoErr);
        }
        {
            PubFixture c;
            ASSERT_NO_FATAL_FAILURE(BuildPub(c, "c.g65", 2, [](HSTORELIST topics, PubFixture& p) {
                const std::int32_t banana = AddTopicText(topics, "banana");
                std::string tree = Convert("나무");
                const std::int32_t korean = AddTopicText(topics, tree);
                // The markers stand at 0 and 3 and the blocks cover 0-1 and 2-3, so the Korean
                // topic is on c's first page and banana on its second: 8 and 9 in the full book.
                // Banana's range has nothing left to reach beyond that page.
                MakeStory({.pieces = {{"#c\r#"}},
                           .markers = {Marker(korean), Marker(banana, kRefNextParas, 1)},
                           .blocks = {{2, 0}, {2, 1}}},
                          p.PageIds(), p.MasterIds());
            }));
            std::int16_t state = 6;
            ASSERT_EQ(SavePageRecord(&state), lc::kNoErr);
        }
        m_first = std::make_unique<PubFixture>();
        ASSERT_NO_FATAL_FAILURE(BuildPub(*m_first, "a.g65", 3, [](HSTORELIST topics, PubFixture& p) {
            const std::int32_t apple = AddTopicText(topics, "apple");
            const std::int32_t banana = AddTopicText(topics, "banana");
            // The first marker covers two paragraphs, from 0 to the end of the text at 5, and the
            // second block is on page 3: apple gets 1-3, though no text lies on page 2. Banana's
            // marker at 3 gives 3-3.
            MakeStory({.pieces = {{"#a\r#a\r"}},
                       .markers = {Marker(apple, kRefNextParas, 2), Marker(banana)},
                       .blocks = {{3, 0}, {3, 2}}},
                      p.PageIds(), p.MasterIds());
        }));
        // With this option the numbering runs on from one publication to the next. It is set in
        // the open publication after a's file has been saved, so the collection has to take it
        // from there.
        CurrentPubChange()->settings.bookIndexOptions = kBookNextPage;
        // The book list, with a missing file among the publications.
        std::vector<std::string> paths;
        // gone.g65 is never built, so the collection must pass over a listed file that does not
        // exist and carry on with c. The string conversion makes the comparison one of text and
        // not of pointers.
        for (const char* name : {"a.g65", "b.g65", "gone.g65", "c.g65"})
            if (listStart || name != std::string("a.g65"))
                paths.push_back(m_folder.PathOf(name));
        ASSERT_EQ(booktest::MakeBookList(paths), lc::kNoErr);
    }

    static std::string Convert(const char* utf8)
    {
        std::string out;
        // Topic texts are bytes in the code page, not UTF-8, so expected strings with Korean text
        // have to go through the same conversion as the topics themselves.
        EXPECT_EQ(lc::Utf8ToCodePage(utf8, 949, &out), lc::kNoErr);
        return out;
    }

    booktest::BookFolder m_folder;
    HMODULE m_library = kNullHandle;
    std::unique_ptr<PubFixture> m_first;
};

TEST_F(IndexBookTest, CollectingAThreeFileBook)
{
    ASSERT_NO_FATAL_FAILURE(BuildBook());
    const HSTORE start = CurrentPub().store;
    INDEXCOLLECT collect;
    ASSERT_EQ(InitIndexCollect(0, 1, 0, 0, &collect), lc::kNoErr);
    ASSERT_EQ(CollectIndex(nullptr, &collect), lc::kNoErr);
    // Collecting makes the other publications current in turn; afterwards the one it started from
    // has to be current again.
    EXPECT_EQ(CurrentPub().store, start);

    // a is pages 1-3, b 4-7 and c 8-9; the topics of all three are merged.
    const std::string tree = Convert("나무");
    // The apples of a and b are separate topics in separate files, yet they stand here under one
    // merged topic and sort by publication number. p1 is b and p2 is c: the missing file takes up
    // no number.
    EXPECT_EQ(Items(collect.workList, collect.mergedTopics),
              (std::vector<std::string>{"2 apple p0 1-3", "2 apple p1 6-6", "2 apple p1 7-7",
                                        "3 banana p0 3-3", "3 banana p2 9-9",
                                        "4 cherry p1 4-4", "4 cherry x9 apple",
                                        "29 " + tree + " p2 8-8"}));
    EXPECT_EQ(collect.currentPubIndex, 0);
    // Counts the three publications found, not the four paths listed.
    EXPECT_EQ(collect.pubCounter, 3);
    std::vector<std::string> pubs;
    for (std::uint32_t i = 0; i < FSGetListElementCount(collect.pubList); ++i) {
        INDEXPUB pub{};
        ASSERT_EQ(FSReadBytes(collect.pubList, static_cast<std::int32_t>(i), 1, &pub), lc::kNoErr);
        pubs.push_back(fs::path(pub.spec.path).filename().string());
    }
    EXPECT_EQ(pubs, (std::vector<std::string>{"a.g65", "b.g65", "c.g65"}));
    // Every page reference says it came from a book.
    std::int32_t first = 0, end = 0;
    ASSERT_EQ(ItemSectionRange(collect.workList, 2, &first, &end), lc::kNoErr);
    INDEXITEM item{};
    ASSERT_EQ(FSReadBytes(collect.workList, first, 1, &item), lc::kNoErr);
    EXPECT_EQ(+item.page.bookFlag, 1);
    CloseCollectLists(&collect);
}

TEST_F(IndexBookTest, APublicationOutsideItsBookIsRecordedLastAndNotCollected)
{
    ASSERT_NO_FATAL_FAILURE(BuildBook(false));
    INDEXCOLLECT collect;
    ASSERT_EQ(InitIndexCollect(0, 1, 0, 0, &collect), lc::kNoErr);
    ASSERT_EQ(CollectIndex(nullptr, &collect), lc::kNoErr);
    const std::string tree = Convert("나무");
    // b starts at its own first page, 1.
    EXPECT_EQ(Items(collect.workList, collect.mergedTopics),
              (std::vector<std::string>{"2 apple p0 3-3", "2 apple p0 4-4", "3 banana p1 6-6",
                                        "4 cherry p0 1-1", "4 cherry x9 apple",
                                        "29 " + tree + " p1 5-5"}));
    // The open publication is counted and has index 2, after b at 0 and c at 1, although none of
    // its references were collected.
    EXPECT_EQ(collect.pubCounter, 3);
    EXPECT_EQ(collect.currentPubIndex, 2);
    CloseCollectLists(&collect);
}

}  // namespace
