/*
 * Builds a small publication with pages and one story, and gives tests the means to add text and
 * blocks, compose, and read the results back. A block exists twice, as a record in the story and
 * as an object on a page, tied together by the record's key. Line records carry no block number:
 * they lie in block order, and the line counts of the blocks divide them up. Build must succeed
 * before anything else is used, and blocks and text must be in place before composing. The readers
 * return copies, so their results stay valid while the story changes.
 */
#include "compose/tests/ComposeFixture.h"

#include "compose/CodePages.h"
#include "compose/FontCache.h"

#include "store/FrameInternal.h"
#include "store/PageObjectLists.h"
#include "store/PageRecords.h"
#include "store/Segment.h"
#include "store/services/ServiceRegistry.h"
#include "store/tests/ServiceDoubles.h"
#include "text/StoryEdit.h"

#include <cstring>
#include <ostream>
#include <sstream>

// Runs before the members are destroyed, so the store reached through m_fonts still exists while
// lists are closed in it. It also copes with a Build that failed halfway: the story, the lists and
// the tables are released only if they were obtained.
ComposeFixture::~ComposeFixture()
{
    ClearRunFont();
    if (m_story)
        lc::IgnoreCode(CloseStoryStorage(m_story), "the fixture's story");
    // Starts at 1 because entry 0 is the publication fixture's own list, which was not opened
    // here.
    for (std::size_t i = 1; i < m_pageLists.size(); ++i)
        lc::IgnoreCode(FSCloseList(m_pageLists[i]), "the fixture's page lists");
    if (m_codePages)
        ResetCodePageTables();
}

// Sets up fonts, code page tables, services, pages and the story, in that order, and returns at
// the first failure. What was obtained by then is left to the destructor.
lc::ErrCode ComposeFixture::Build(int pages, const char* face)
{
    if (lc::ErrCode err = m_fonts.Build(); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = InitCodePageTables(); err != lc::kNoErr)
        return err;
    // Set only after the tables have loaded, so the destructor resets them just when this fixture
    // put them there.
    m_codePages = true;
    m_fonts.UseTwipsTarget();
    // The tables a pass reaches: redraws, the removal of empty text blocks, the selection.
    if (lc::ErrCode err = RegisterServices(servicetest::QuietTools()); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = RegisterServices(servicetest::QuietHyperlinks()); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = RegisterServices(servicetest::QuietEdit()); err != lc::kNoErr)
        return err;
    m_font = m_fonts.AddFont(face);
    if (m_font < 0)
        return lc::Fail(kErrStoreFailed);

    PubFixture& pub = m_fonts.Pub();
    // Zero or a negative count still gives one page, since the rest of the fixture relies on page
    // 0.
    m_pageIds = pub.AddPages(std::max(pages, 1), kNoMasterPageId);
    if (m_pageIds.size() != static_cast<std::size_t>(std::max(pages, 1)))
        return lc::Fail(kErrStoreFailed);
    HSTORELIST records = 0;
    if (lc::ErrCode err = FSOpenList(pub.Store(), CurrentPub().settings.pageListId, 1, &records);
        err != lc::kNoErr)
        return err;
    for (std::size_t i = 0; i < m_pageIds.size(); ++i) {
        // The first page takes over the object list that the publication fixture already has open;
        // later pages get a new list each.
        HSTORELIST list = pub.PageObjects();
        std::int16_t listId = pub.PageObjectsId();
        if (i > 0) {
            if (lc::ErrCode err = FSNewList(pub.Store(), kSegmentRecordType, &listId);
                err != lc::kNoErr)
                return err;
            if (lc::ErrCode err = FSOpenList(pub.Store(), listId, 1, &list); err != lc::kNoErr)
                return err;
        }
        // Stored before the steps that may still fail, so that the destructor can close it. The
        // order matches m_pageIds, so one page number indexes both.
        m_pageLists.push_back(list);
        const std::int32_t at = FSIndexOfId(records, m_pageIds[i]);
        auto* page = reinterpret_cast<PageRecord*>(FSLockElement(records, at, 0));
        if (!page)
            return lc::Fail(kErrStoreFailed);
        // Ties the list to its page record, through which code outside the fixture can find the
        // page's objects.
        page->objectListId = listId;
        // The current publication holds its own copy of the page record. It is copied after the
        // list id is set, or the copy would name a different list.
        if (i == 0)
            CurrentPubChange()->page = *page;
        lc::IgnoreCode(MarkListDirty(records), "a fixture list");
        lc::IgnoreCode(FSReleaseElement(records), "a fixture list");
    }
    lc::IgnoreCode(FSCloseList(records), "the page records");

    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    return CreateStory(&ctx, &m_story);
}

lc::TypeSpec ComposeFixture::Type(std::uint16_t tenths) const
{
    return FontFixture::Spec(m_font, tenths);
}

// Starts from the library's defaults, so a test needs to change only the field it is about, as
// with spaceAfter.
lc::ParaSpec ComposeFixture::Para()
{
    lc::ParaSpec para{};
    lc::InitDefaultParaSpec(para, 0, lc::MeasureSystem::Inch);
    para.alignment = lc::kAlignLeft;
    para.flags = static_cast<std::uint8_t>(para.flags & ~0x08);   // no hyphenation
    return para;
}

lc::TabSpec ComposeFixture::Tabs(const std::vector<std::pair<std::int16_t, std::uint8_t>>& stops)
{
    lc::TabSpec tabs{};
    lc::ClearTabSpec(tabs);
    // Stops beyond kMaxTabStops are dropped. The loop below runs to this limited count and not to
    // stops.size(), which keeps it inside the array.
    tabs.count = static_cast<std::uint8_t>(std::min<std::size_t>(stops.size(), lc::kMaxTabStops));
    for (std::size_t i = 0; i < tabs.count; ++i) {
        tabs.stops[i].position = stops[i].first;
        tabs.stops[i].kind = stops[i].second;
    }
    return tabs;
}

std::int32_t ComposeFixture::StoryId() const
{
    return m_story ? m_story->storyId : -1;
}

// Adds text at the end of the story in pieces of at most kMaxInsertCount, each with the same
// formatting. Empty text inserts nothing and succeeds. If a later piece fails, the earlier ones
// stay in the story.
lc::ErrCode ComposeFixture::Append(const std::string& text, const lc::TypeSpec& type,
                                   const lc::ParaSpec& para, const lc::TabSpec* tabs)
{
    // Without tabs, a cleared specification is passed in place of a null pointer, so the new text
    // gets explicit, empty tab settings.
    lc::TabSpec none{};
    lc::ClearTabSpec(none);
    for (std::size_t at = 0; at < text.size(); at += kMaxInsertCount) {
        const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(text.size() - at,
                                                                        kMaxInsertCount));
        // The position -2 stands for the end of the story, so pieces follow one another without a
        // running position.
        if (lc::ErrCode err = InsertTextWithRuns(
                m_story, -2, n, text.data() + at, reinterpret_cast<const std::uint8_t*>(&type),
                reinterpret_cast<const std::uint8_t*>(&para),
                reinterpret_cast<const std::uint8_t*>(tabs ? tabs : &none), nullptr, nullptr);
            err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

lc::ErrCode ComposeFixture::Append(const std::string& text)
{
    return Append(text, Type(), Para());
}

// Adds a block record to the story and a matching text object to the page, and returns the
// record's index, or -1 if the record can't be inserted. Text threads through blocks in the order
// of these calls, whatever their pages. The page must exist, as at() throws otherwise.
std::int32_t ComposeFixture::AddBlock(int page, const ShortRect& bounds)
{
    StoryBlockRecord record{};
    record.pageId = m_pageIds.at(static_cast<std::size_t>(page));
    // Bounds of {1440, 1440, 10080, 14400} give a width of 8640 and a height of 12960.
    record.width = static_cast<std::int16_t>(bounds.right - bounds.left);
    record.height = static_cast<std::int16_t>(bounds.bottom - bounds.top);
    // No wrap region yet; SetBlockWrap puts a list id here.
    record.blockListId = -1;
    const HSTORELIST blocks = m_story->lists[kSlotBlocks];
    if (FSInsertBytes(blocks, -2, 1, 0, &record) != lc::kNoErr)
        return -1;
    // The record was appended, so it is the last one. Its key is read back because the list
    // assigns it, and the page object needs it to refer to the record.
    const auto index = static_cast<std::int32_t>(FSGetListElementCount(blocks)) - 1;
    const std::int32_t key = FSIdAtIndex(blocks, index);
    const HSTORELIST list = m_pageLists.at(static_cast<std::size_t>(page));
    const std::int32_t objectKey =
        m_fonts.Pub().AddTextBlock(list, m_story->storyId, key, -1);
    // The object was created without its bounds, so they are filled in through a lock, then marked
    // as changed and released.
    if (auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(list, FSIndexOfId(list, objectKey), 0))) {
        seg->bounds = bounds;
        lc::IgnoreCode(MarkListDirty(list), "a fixture list");
        lc::IgnoreCode(FSReleaseElement(list), "a fixture list");
    }
    return index;
}

HSTORELIST ComposeFixture::PageList(int page) const
{
    return m_pageLists.at(static_cast<std::size_t>(page));
}

// Stores a finished wrap region and enters its list id in both the block record and the page
// object, which have to agree. It serves blocks on the first page only. The assertions return from
// this function but not from the calling test, which goes on after a failure.
void ComposeFixture::SetBlockWrap(std::int32_t index, WrapWorkRecord* work)
{
    std::int16_t listId = -1;
    ASSERT_EQ(FinishWrapRegion(work, m_fonts.Pub().Store(), &listId), lc::kNoErr);
    ASSERT_NE(listId, -1);
    StoryBlockRecord record{};
    ASSERT_EQ(ReadBlockRecord(m_story, index, &record), lc::kNoErr);
    record.blockListId = listId;
    ASSERT_EQ(WriteBlockRecord(m_story, index, record), lc::kNoErr);
    const SEGMENT seg = BlockObject(index);
    // BlockObject returns a zeroed segment when it finds nothing; the key comparison catches that
    // before the object is locked.
    ASSERT_EQ(seg.text.blockEntryId, record.key);
    const HSTORELIST list = PageList(0);
    auto* object = reinterpret_cast<SEGMENT*>(FSLockElement(list, FSIndexOfId(list, seg.key), 0));
    ASSERT_NE(object, nullptr);
    object->text.frameShapeListId = listId;
    ASSERT_EQ(MarkListDirty(list), lc::kNoErr);
    ASSERT_EQ(FSReleaseElement(list), lc::kNoErr);
}

// Finds the object of a block by way of its record: the page id selects the page's list, and the
// story id and record key pick the object in it. The result is a copy, so changing it leaves the
// page as it was; it is zeroed if the record can't be read or no page matches.
SEGMENT ComposeFixture::BlockObject(std::int32_t index) const
{
    SEGMENT seg{};
    StoryBlockRecord record{};
    if (ReadBlockRecord(m_story, index, &record) != lc::kNoErr)
        return seg;
    for (std::size_t p = 0; p < m_pageIds.size(); ++p) {
        if (m_pageIds[p] != record.pageId)
            continue;
        std::int32_t at = -1;
        lc::IgnoreCode(FindStoryTextBlock(m_story->storyId, record.key, m_pageLists[p], &at, &seg),
                       "an empty record when not found");
    }
    return seg;
}

namespace {

// Looks up the index anew from the key, since keys stay with an element while indexes may shift.
// The caller ends the lock with ReleaseChanged on the same list.
SEGMENT* LockByKey(HSTORELIST list, std::int32_t key)
{
    return reinterpret_cast<SEGMENT*>(FSLockElement(list, FSIndexOfId(list, key), 0));
}

// Uses EXPECT and not ASSERT, so the element is still released when marking fails.
void ReleaseChanged(HSTORELIST list)
{
    EXPECT_EQ(MarkListDirty(list), lc::kNoErr);
    EXPECT_EQ(FSReleaseElement(list), lc::kNoErr);
}

}  // namespace

// Appends a frame without content or neighbours to a page and returns its key, or -1 if the
// insertion fails.
std::int32_t ComposeFixture::AddEmptyFrame(int page, const ShortRect& bounds)
{
    const HSTORELIST list = PageList(page);
    std::uint8_t* element = nullptr;
    EXPECT_EQ(FSInsertElements(list, -2, 1, 1, &element), lc::kNoErr);
    if (!element)
        return -1;
    auto* seg = reinterpret_cast<SEGMENT*>(element);
    // The list has already given the new element its key, which must survive the copy below.
    const std::int32_t key = seg->key;
    SEGMENT frame = NewSegment(kSegKindBox);
    frame.bounds = bounds;
    frame.frameFlags = kFrameIsFrame;
    frame.box.prevLink = kClearedSegRef;
    frame.box.nextLink = kClearedSegRef;
    // Copies just the part of the segment in front of the key, so the key assigned by the list is
    // not overwritten.
    std::memcpy(seg, &frame, offsetof(SEGMENT, key));
    ReleaseChanged(list);
    return key;
}

// Turns a block on the first page into the content of a new frame and returns the frame's key. The
// content then exists as two segments, one on the page and one in the frame contents list. Each
// names the other by list id and key, and both name the frame. If the content can't be inserted
// the result is -1, but the empty frame stays on the page.
std::int32_t ComposeFixture::FrameBlock(std::int32_t index, const ShortRect& bounds)
{
    const HSTORELIST page = PageList(0);
    const HSTORELIST contents = m_fonts.Pub().FrameContents();
    const std::int32_t frame = AddEmptyFrame(0, bounds);
    const SEGMENT object = BlockObject(index);
    std::uint8_t* element = nullptr;
    EXPECT_EQ(FSInsertElements(contents, -2, 1, 1, &element), lc::kNoErr);
    if (!element)
        return -1;
    auto* content = reinterpret_cast<SEGMENT*>(element);
    const std::int32_t contentKey = content->key;
    // The content starts as a copy of the page object, so it keeps the same story, block record
    // and bounds; only the links differ.
    SEGMENT copy = object;
    copy.frameFlags = kFrameIsContent;
    copy.frameKey = frame;
    copy.text.counterpartListId = FSGetListId(page);
    copy.text.counterpartKey = object.key;
    std::memcpy(content, &copy, offsetof(SEGMENT, key));
    ReleaseChanged(contents);
    SEGMENT* seg = LockByKey(page, object.key);
    seg->flags |= kSegCounterpart;
    seg->frameFlags |= kFrameIsContent;
    seg->frameKey = frame;
    seg->text.counterpartListId = FSGetListId(contents);
    seg->text.counterpartKey = contentKey;
    ReleaseChanged(page);
    // The frame refers to the segment in the contents list, not to the one on the page. The page
    // list was released just before, so one element is locked at a time.
    LockByKey(page, frame)->contentKey = contentKey;
    ReleaseChanged(page);
    return frame;
}

// Links two frames of the first page in both directions: "from" gets its next link and "to" its
// previous one. Both references are made before either frame is locked.
void ComposeFixture::LinkFrames(std::int32_t from, std::int32_t to)
{
    const HSTORELIST page = PageList(0);
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    const SEGREF next = frameinternal::RefOnPage(ctx, to);
    const SEGREF prev = frameinternal::RefOnPage(ctx, from);
    LockByKey(page, from)->box.nextLink = next;
    ReleaseChanged(page);
    LockByKey(page, to)->box.prevLink = prev;
    ReleaseChanged(page);
}

// Composes the story from block 0 with nothing left of earlier results, which makes it the
// yardstick for incremental passes.
lc::ErrCode ComposeFixture::ComposeAll(std::uint16_t mode, std::int32_t* stop)
{
    const std::int32_t lines = LineRecordCount(m_story);
    // The lines are cleared along with the block counts below, because only those counts say which
    // block a line belongs to.
    if (lines > 0) {
        if (lc::ErrCode err = FSChangeElements(m_story->lists[kSlotLineRuns], 1, 0,
                                               static_cast<std::uint32_t>(lines), 0, 0);
            err != lc::kNoErr)
            return err;
    }
    for (std::int32_t b = 0; b < BlockRecordCount(m_story); ++b) {
        StoryBlockRecord record{};
        if (lc::ErrCode err = ReadBlockRecord(m_story, b, &record); err != lc::kNoErr)
            return err;
        // Clears the results of composition but keeps page, size and wrap region, then flags the
        // block so that the pass can't take it for valid.
        record.charCount = 0;
        record.lineCount = 0;
        record.usedDepth = 0;
        record.flags |= kBlockRecompose;
        if (lc::ErrCode err = WriteBlockRecord(m_story, b, record); err != lc::kNoErr)
            return err;
    }
    std::int32_t stopped = -1;
    const lc::ErrCode err = ComposeStory(m_story, mode, -1, -1, -1, kReasonCompose, nullptr,
                                         ComposeStart{.block = 0}, &stopped, 0);
    // The stop is handed out even if the pass failed; it is then -1 unless the pass had set it.
    if (stop)
        *stop = stopped;
    return err;
}

// Runs an incremental pass from the first flagged block, which is both the start and the
// must-reach block. With flags on blocks 1 and 3, both are 1, and the pass itself has to carry on
// to block 3. If no block is flagged, no pass runs and the stop is -1.
lc::ErrCode ComposeFixture::Recompose(std::uint16_t mode, std::int32_t* stop)
{
    std::int32_t first = -1;
    const std::vector<StoryBlockRecord> blocks = Blocks();
    for (std::size_t b = 0; b < blocks.size() && first < 0; ++b)
        if (blocks[b].flags & kBlockRecompose)
            first = static_cast<std::int32_t>(b);
    if (stop)
        *stop = -1;
    if (first < 0)
        return lc::kNoErr;
    std::int32_t stopped = -1;
    const lc::ErrCode err = ComposeStory(m_story, mode, first, -1, -1, kReasonCompose, nullptr,
                                         ComposeStart{.block = first}, &stopped, 0);
    if (stop)
        *stop = stopped;
    return err;
}

// Inserts characters without formatting of their own, then lengthens the runs around them to
// match. Both steps are needed: with the first alone, the runs would cover fewer characters than
// the story has. Unlike Append, it does not split the text, so the length must fit a single
// insertion and its 16-bit count.
lc::ErrCode ComposeFixture::InsertText(std::int32_t position, const std::string& text)
{
    if (lc::ErrCode err = InsertTextWithRuns(m_story, position,
                                             static_cast<std::uint16_t>(text.size()), text.data(),
                                             nullptr, nullptr, nullptr, nullptr, nullptr);
        err != lc::kNoErr)
        return err;
    return GrowRunsForInsert(m_story, position, static_cast<std::uint32_t>(text.size()));
}

lc::ErrCode ComposeFixture::DeleteText(std::int32_t position, std::int32_t count)
{
    // The reverse of the order in InsertText: the runs shrink while the characters to be deleted
    // are still in the story.
    if (lc::ErrCode err = ShrinkRunsForDelete(m_story, position, static_cast<std::uint32_t>(count));
        err != lc::kNoErr)
        return err;
    return DeleteStoryText(m_story, position, static_cast<std::uint32_t>(count));
}

// Reads all block records in one go. The count is taken first, and a story without blocks skips
// the read.
std::vector<StoryBlockRecord> ComposeFixture::Blocks() const
{
    std::vector<StoryBlockRecord> out(static_cast<std::size_t>(BlockRecordCount(m_story)));
    if (!out.empty())
        lc::IgnoreCode(FSReadBytes(m_story->lists[kSlotBlocks], 0,
                                   static_cast<std::uint32_t>(out.size()), out.data()),
                       "empty on failure");
    return out;
}

std::vector<LineRecord> ComposeFixture::Lines() const
{
    std::vector<LineRecord> out(static_cast<std::size_t>(LineRecordCount(m_story)));
    if (!out.empty())
        lc::IgnoreCode(FSReadBytes(m_story->lists[kSlotLineRuns], 0,
                                   static_cast<std::uint32_t>(out.size()), out.data()),
                       "empty on failure");
    return out;
}

std::vector<LineRecord> ComposeFixture::BlockLines(std::int32_t index) const
{
    const std::vector<StoryBlockRecord> blocks = Blocks();
    const std::vector<LineRecord> lines = Lines();
    std::size_t first = 0;
    for (std::int32_t b = 0; b < index && b < static_cast<std::int32_t>(blocks.size()); ++b)
        first += blocks[static_cast<std::size_t>(b)].lineCount;
    const std::size_t n = index < static_cast<std::int32_t>(blocks.size())
                              ? blocks[static_cast<std::size_t>(index)].lineCount
                              : 0;
    // Counts that run past the line list give an empty result, not a range beyond its end.
    if (first + n > lines.size())
        return {};
    return {lines.begin() + static_cast<std::ptrdiff_t>(first),
            lines.begin() + static_cast<std::ptrdiff_t>(first + n)};
}

// Offsets in the returned string are story positions, with returns included, so tests can search
// it for a place to edit.
std::string ComposeFixture::Text() const
{
    std::string text(StoryCharCount(m_story), '\0');
    if (!text.empty())
        lc::IgnoreCode(FSReadBytes(m_story->lists[kSlotChars], 0,
                                   static_cast<std::uint32_t>(text.size()), text.data()),
                       "empty on failure");
    return text;
}

std::string ComposeFixture::Dump() const
{
    std::ostringstream os;
    const std::vector<StoryBlockRecord> blocks = Blocks();
    const std::vector<LineRecord> lines = Lines();
    os << StoryCharCount(m_story) << " characters, " << blocks.size() << " blocks, "
       << lines.size() << " lines\n";
    std::size_t line = 0;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const StoryBlockRecord& r = blocks[b];
        os << "block " << b << ": chars " << r.charCount << " lines " << r.lineCount << " page "
           << r.pageId << " w " << r.width << " h " << r.height << " used " << r.usedDepth
           << " flags 0x" << std::hex << r.flags << std::dec << "\n";
        // Also stops at the end of the line list, so a story whose counts are wrong can still be
        // printed, which is when the dump is wanted.
        for (std::uint16_t k = 0; k < r.lineCount && line < lines.size(); ++k, ++line) {
            os << "  " << line << ": ";
            PrintTo(lines[line], &os);
            os << "\n";
        }
    }
    // Lines that no block accounts for are listed separately, which makes a mismatch in the counts
    // visible.
    for (; line < lines.size(); ++line) {
        os << "  (no block) " << line << ": ";
        PrintTo(lines[line], &os);
        os << "\n";
    }
    return os.str();
}

// Checks that blocks and lines agree, first in total and then block by block, and reports the
// first rule that is broken. It holds for overset stories as well.
testing::AssertionResult ComposeFixture::CheckInvariants() const
{
    const std::vector<StoryBlockRecord> blocks = Blocks();
    const std::vector<LineRecord> lines = Lines();
    std::size_t totalLines = 0;
    std::size_t totalChars = 0;
    for (const StoryBlockRecord& b : blocks) {
        totalLines += b.lineCount;
        totalChars += b.charCount;
    }
    // Must come before the walk below, which indexes the lines by these counts without a check of
    // its own.
    if (totalLines != lines.size())
        return testing::AssertionFailure() << "block line counts add up to " << totalLines
                                           << ", the line list holds " << lines.size();
    // Fewer characters than the story has is allowed, since overset text belongs to no block.
    if (totalChars > StoryCharCount(m_story))
        return testing::AssertionFailure() << "blocks hold " << totalChars << " of "
                                           << StoryCharCount(m_story) << " characters";
    std::size_t line = 0;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        std::size_t chars = 0;
        bool rowStart = true;
        std::int16_t baseline = 0;
        for (std::uint16_t k = 0; k < blocks[b].lineCount; ++k, ++line) {
            const LineRecord& r = lines[line];
            chars += r.charCount;
            const std::uint16_t kind = LineRecordKind(r);
            // Kinds from kRecordParaSpace upwards stand for vertical space, so characters in them
            // would be counted as text.
            if (kind >= kRecordParaSpace && r.charCount != 0)
                return testing::AssertionFailure() << "space record " << line << " holds "
                                                   << r.charCount << " characters";
            if (r.flagsB & (kLineBObsolete | kLineBRecompose))
                return testing::AssertionFailure() << "line " << line << " is left marked";
            // Several records can share a row. The first carries the height and the others have
            // height 0 and the same baseline, so adding up the heights counts a row once: 200, 0
            // and 0 make 200.
            if (!rowStart && (r.height != 0 || r.baseline != baseline))
                return testing::AssertionFailure()
                       << "line " << line << " continues a row with height " << r.height
                       << " and baseline " << r.baseline;
            if (rowStart)
                baseline = r.baseline;
            // A space record always ends a row, whatever its continuation bit says.
            rowStart = !LineContinuesRow(r) || kind >= kRecordParaSpace;
            // A row can't be split between blocks, so the last record of a block has to finish its
            // row.
            if (!rowStart && k + 1 == blocks[b].lineCount)
                return testing::AssertionFailure() << "block " << b << " ends inside a row";
        }
        if (chars != blocks[b].charCount)
            return testing::AssertionFailure() << "block " << b << " says " << blocks[b].charCount
                                               << " characters, its lines hold " << chars;
        // Blocks after the end of the text wait for their removal, flagged.
        if ((blocks[b].flags & kBlockRecompose) && (blocks[b].charCount > 0 || blocks[b].lineCount > 0))
            return testing::AssertionFailure() << "block " << b << " is still flagged";
    }
    return testing::AssertionSuccess();
}

// Works on a copy, so the caller's lines keep their marks. Other flags stay, and a difference in
// them still counts.
std::vector<LineRecord> WithoutRedrawMarks(std::vector<LineRecord> lines)
{
    for (LineRecord& r : lines)
        r.flagsB = static_cast<std::uint16_t>(r.flagsB & ~kLineBRedraw);
    return lines;
}

// Compares all bytes, so a field added to the record is covered without a change here. Padding, if
// there is any, counts too.
bool operator==(const LineRecord& a, const LineRecord& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// GoogleTest picks this overload to show a record in a failure message, and Dump uses it for its
// lines. The stream belongs to the caller, so it is set back to decimal after the hexadecimal
// flags.
void PrintTo(const LineRecord& r, std::ostream* os)
{
    *os << "{chars " << r.charCount << " kind " << LineRecordKind(r) << " end " << LineEndKind(r)
        << " align " << LineAlignment(r) << " A 0x" << std::hex << r.flagsA << " B 0x"
        << r.flagsB << std::dec << " h " << r.height << " base " << r.baseline << " x " << r.x
        << " w " << r.width << " iw " << r.intervalWidth << "}";
}
