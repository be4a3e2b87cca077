/*
 * Exercises putting an object into a frame, taking it out again, deleting it and purging deleted
 * records, by looking at the records left behind rather than at return values alone. A test builds
 * records on the page list, runs an operation, then reads the records again by key from the page
 * list and the contents list. A frame and its content point at each other through contentKey and
 * frameKey, and a text block also leaves a counterpart record on the page that is linked to the
 * content. The object from Calls() works in both directions: tests set answers such as consent,
 * update and blockCount in it beforehand, and read from it afterwards which alerts, redraws and
 * removals took place. Selection commands find their objects by flags, so records must be marked
 * before such a command runs.
 */
#include "store/FrameContent.h"

#include "store/FrameInternal.h"
#include "store/FrameOptions.h"
#include "store/FrameRefit.h"
#include "store/PointLists.h"
#include "store/tests/FrameTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using frametest::Calls;
using frametest::ExpectRect;
using frametest::Framed;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

// Used both to set and to test. Comparing flags & kPicked with 0 demands that both bits are gone,
// so a record that lost its selection but kept its handles fails.
constexpr std::uint16_t kPicked = kSegSelected | kSegHandlesShown;

// Adds whole-list comparison and small builders to the shared fixture. The selection tests rely on
// a fresh page for exact counts such as one content record or one remaining key.
class FrameContent : public frametest::FrameTest {
protected:
    // Every record of both lists, to show that nothing changed.
    struct Snapshot {
        // Copies, not pointers into the lists, so a snapshot keeps its values while the operation
        // under test rewrites or moves the records.
        std::vector<SEGMENT> page;
        std::vector<SEGMENT> contents;
    };
    // Records are taken in the order KeysOf gives, and two snapshots are compared by position. A
    // change in that order would therefore show up as a difference too.
    Snapshot Take()
    {
        Snapshot s;
        for (const std::int32_t key : m_pub.KeysOf(Page()))
            s.page.push_back(Read(Page(), key));
        for (const std::int32_t key : m_pub.KeysOf(Contents()))
            s.contents.push_back(Read(Contents(), key));
        return s;
    }
    // The sizes are asserted first because the loops index b with a's range. A failed ASSERT
    // leaves just this helper, not the calling test, so the statements after the call still run.
    // memcmp covers the whole record, including fields the tests do not name, so a value changed
    // and not restored is caught.
    static void ExpectSame(const Snapshot& a, const Snapshot& b)
    {
        ASSERT_EQ(a.page.size(), b.page.size());
        ASSERT_EQ(a.contents.size(), b.contents.size());
        for (std::size_t i = 0; i < a.page.size(); ++i)
            EXPECT_EQ(std::memcmp(&a.page[i], &b.page[i], sizeof(SEGMENT)), 0) << "page " << i;
        for (std::size_t i = 0; i < a.contents.size(); ++i)
            EXPECT_EQ(std::memcmp(&a.contents[i], &b.contents[i], sizeof(SEGMENT)), 0)
                << "content " << i;
    }
    // A selected empty box frame and a selected image beside it.
    std::pair<std::int32_t, std::int32_t> FrameAndImage()
    {
        // The frame is 400 by 300 and the image 100 by 50, lying apart from it. The image fits
        // inside at its own size, which the round trip test uses to predict the refitted
        // rectangle.
        const std::int32_t frame = EmptyFrame(kSegKindBox, MakeRect(1000, 1000, 1400, 1300),
                                              [](SEGMENT& s) { s.flags |= kPicked; });
        const std::int32_t image = Append(Page(), kSegKindImage, MakeRect(0, 0, 100, 50),
                                          [](SEGMENT& s) { s.flags |= kPicked; });
        return {frame, image};
    }
    // Opens the list just to learn whether it is there and closes it at once, so the probe leaves
    // no handle open. Whatever error the open gives counts as absent.
    bool ListExists(std::int16_t id)
    {
        HSTORELIST list = 0;
        if (FSOpenList(m_pub.Store(), id, 0, &list) != lc::kNoErr)
            return false;
        lc::IgnoreCode(FSCloseList(list), "test");
        return true;
    }
    // Returns the id of a closed list holding count copies of the point (1, 2), for a record to
    // own. The checks are EXPECT because a gtest ASSERT cannot be used in a function that returns
    // a value; if the creation fails, the id may still be -1.
    std::int16_t NewPointListWith(std::uint32_t count)
    {
        std::int16_t id = -1;
        HSTORELIST list = 0;
        EXPECT_EQ(NewPointList(m_pub.Store(), 1, &id, &list), lc::kNoErr);
        std::vector<ShortPoint> points(count, ShortPoint(1, 2));
        EXPECT_EQ(FSInsertBytes(list, -2, count, 0, points.data()), lc::kNoErr);
        EXPECT_EQ(CloseListHandle(&list), lc::kNoErr);
        return id;
    }
};

// ---- Round trips -----------------------------------------------------------------------------

TEST_F(FrameContent, AttachDetachAndDeleteLeaveNoOrphanContent)
{
    const auto [frame, image] = FrameAndImage();
    // With false as first argument the command answers whether it could run; with true it does the
    // work. The count after it shows that asking moved nothing.
    EXPECT_TRUE(AttachFrameContent(false, false));
    EXPECT_EQ(Count(Contents()), 0u);   // the test changes nothing

    ASSERT_TRUE(AttachFrameContent(true, false));
    ASSERT_EQ(Count(Contents()), 1u);
    // The size was asserted just before, so taking element 0 is valid.
    const std::int32_t content = m_pub.KeysOf(Contents())[0];
    // f and c are copies of the stored records. They have to be read again after each command, as
    // is done below once the content is detached.
    SEGMENT f = Read(Page(), frame);
    SEGMENT c = Read(Contents(), content);
    EXPECT_EQ(V(f.contentKey), content);
    EXPECT_NE(f.frameFlags & kFrameContentNotText, 0);
    EXPECT_EQ(V(c.frameKey), frame);
    EXPECT_NE(c.frameFlags & kFrameIsContent, 0);
    EXPECT_NE(c.frameFlags & kFrameHolderSelected, 0);   // its frame is selected
    EXPECT_EQ(c.flags & kPicked, 0);
    EXPECT_EQ(V(c.wrapMode), 1);
    // The image keeps its size of 100 by 50 and moves from (0, 0) to the frame's corner: 1000 +
    // 100 = 1100 and 1000 + 50 = 1050. Text is treated differently, being reshaped to the frame's
    // interior.
    ExpectRect(c.bounds, 1000, 1000, 1100, 1050);   // refitted into the frame's corner
    EXPECT_FALSE(Has(Page(), image));   // its record went into the frame
    EXPECT_THAT(Calls().redrawn, Contains(frame));

    EXPECT_TRUE(DetachSelFrameContent(false, false));
    ASSERT_TRUE(DetachSelFrameContent(true, false));
    EXPECT_EQ(Count(Contents()), 0u);
    ASSERT_TRUE(Has(Page(), content));   // it kept its key
    c = Read(Page(), content);
    f = Read(Page(), frame);
    // Both directions of the link must be cut. A key left on either side would name a partner that
    // no longer belongs to it.
    EXPECT_EQ(V(f.contentKey), -1);
    EXPECT_EQ(f.flags & kPicked, 0);
    EXPECT_EQ(V(c.frameKey), -1);
    EXPECT_EQ(c.frameFlags & (kFrameIsContent | kFrameHolderSelected), 0);
    EXPECT_EQ(c.flags & 0x8000, 0);   // the command's mark is gone again
    // The old selection is dropped once and the detached object alone is selected, so the frame
    // ends up unselected.
    EXPECT_EQ(Calls().deselectAll, 1);
    EXPECT_THAT(Calls().selected, ElementsAre(content));

    // In again, then deleted: nothing of it stays behind.
    Change(Page(), content, [](SEGMENT& s) { s.flags |= kPicked; });
    // Detaching took the selection flags off the frame, and attaching works on the selection, so
    // both records must be marked again.
    Change(Page(), frame, [](SEGMENT& s) { s.flags |= kPicked; });
    ASSERT_TRUE(AttachFrameContent(true, false));
    ASSERT_EQ(Count(Contents()), 1u);
    EXPECT_TRUE(DeleteSelFrameContent(false));
    ASSERT_TRUE(DeleteSelFrameContent(true));
    EXPECT_EQ(Count(Contents()), 0u);
    EXPECT_EQ(V(Read(Page(), frame).contentKey), -1);
    EXPECT_THAT(m_pub.KeysOf(Page()), ElementsAre(frame));
    // The frame is still there but empty, so asking again finds nothing to delete.
    EXPECT_FALSE(DeleteSelFrameContent(false));
}

// Walks through selections of one, two and three objects. Two objects are not enough in
// themselves: two empty frames are refused, and the selection passes once it is one empty frame
// and one image.
TEST_F(FrameContent, AttachNeedsOneEmptyFrameAndOneOtherObject)
{
    const auto [frame, image] = FrameAndImage();
    // The ~ operator widens the 16-bit mask to int; the cast brings it back to the width of flags.
    Change(Page(), image, [](SEGMENT& s) { s.flags &= static_cast<std::uint16_t>(~kPicked); });
    EXPECT_FALSE(AttachFrameContent(false, false));   // the frame alone
    const std::int32_t second =
        EmptyFrame(kSegKindEllipse, MakeRect(0, 0, 10, 10), [](SEGMENT& s) { s.flags |= kPicked; });
    EXPECT_FALSE(AttachFrameContent(false, false));   // two frames
    Change(Page(), image, [](SEGMENT& s) { s.flags |= kPicked; });
    // This call would do the work if it were accepted, unlike the calls around it. The empty
    // contents list at the end therefore also proves that this refusal moved nothing.
    EXPECT_FALSE(AttachFrameContent(true, false));   // three objects
    Change(Page(), second, [](SEGMENT& s) { s.flags &= static_cast<std::uint16_t>(~kPicked); });
    EXPECT_TRUE(AttachFrameContent(false, false));
    EXPECT_EQ(Count(Contents()), 0u);
}

// ---- Refusals ----------------------------------------------------------------------------------

TEST_F(FrameContent, WhatAFrameCannotHoldIsRefusedWithItsAlertAndNothingChanges)
{
    // One unfit object: what labels the failure message, kind and fill shape the record, and code
    // is both the returned error and the alert expected when not quiet.
    struct Case {
        const char* what;
        std::uint8_t kind;
        // May be empty, for kinds that are refused as they stand.
        std::function<void(SEGMENT&)> fill;
        lc::ErrCode code;
    };
    // Each row has one property that rules the object out. The plain box gets 7413 with an alert,
    // while a box that is itself a frame is refused with kErrRefused and no alert, as the next
    // test shows.
    const Case cases[] = {
        {"a line", kSegKindLine, nullptr, 7413},
        {"a box", kSegKindBox, nullptr, 7413},
        {"a masked image", kSegKindImage, [](SEGMENT& s) { s.maskKey = 9; }, 7414},
        {"a group member", kSegKindImage, [](SEGMENT& s) { s.flags2 |= kSeg2GroupMember; }, 7412},
        {"never framed", kSegKindImage, [](SEGMENT& s) { s.flags |= kSegNoFraming; }, 7411},
        {"a deleted image", kSegKindImage, [](SEGMENT& s) { s.flags |= kSegDeleted; }, 7409},
    };
    // One frame serves every round, because each refusal must leave it empty for the next.
    const std::int32_t frame = EmptyFrame(kSegKindBox, MakeRect(0, 0, 400, 300));
    for (const Case& c : cases) {
        for (const bool quiet : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (quiet ? " quietly" : ""));
            // The exact match on the alerts below would otherwise also see those of earlier
            // rounds.
            Calls().alerts.clear();
            const std::int32_t object = Append(Page(), c.kind, MakeRect(0, 0, 10, 10), c.fill);
            // Taken after the object is appended. Objects of earlier rounds stay on the page, so
            // each round has its own starting state, with twelve objects beside the frame in the
            // last one.
            const Snapshot before = Take();
            PUBCONTEXT ctx = Context();
            EXPECT_EQ(PlaceIntoFrame(&ctx, frame, object, quiet), c.code);
            ExpectSame(before, Take());
            if (quiet)
                EXPECT_THAT(Calls().alerts, IsEmpty());
            else
                EXPECT_THAT(Calls().alerts, ElementsAre(c.code));
        }
    }
}

TEST_F(FrameContent, OtherRefusalsOfPlacing)
{
    const std::int32_t frame = EmptyFrame(kSegKindBox, MakeRect(0, 0, 400, 300));
    const std::int32_t image = Append(Page(), kSegKindImage, MakeRect(0, 0, 10, 10));
    PUBCONTEXT ctx = Context();
    const Snapshot before = Take();
    // The hyper-content manager's refusal stops it without an alert.
    Calls().consent = kErrHyperContentRefused;
    EXPECT_EQ(PlaceIntoFrame(&ctx, frame, image, false), kErrHyperContentRefused);
    // Consent is given again so that the refusals that follow have their own cause and not this
    // one.
    Calls().consent = lc::kNoErr;
    // A frame sized to its content that carries the counterpart flag.
    Change(Page(), frame, [](SEGMENT& s) {
        s.box.fitting = 1;
        s.flags |= kSegCounterpart;
    });
    // The frame was just changed on purpose, so the refusal is compared with this state. The
    // comparison with the first snapshot further down confirms that the change was fully undone.
    const Snapshot marked = Take();
    EXPECT_EQ(PlaceIntoFrame(&ctx, frame, image, false), lc::kErrRefused);
    ExpectSame(marked, Take());
    Change(Page(), frame, [](SEGMENT& s) {
        s.box.fitting = 0;
        s.flags = static_cast<std::uint16_t>(s.flags & ~kSegCounterpart);
    });
    ExpectSame(before, Take());
    // Keys that are not there, the object itself, a frame as content, a frame that is full.
    EXPECT_EQ(PlaceIntoFrame(&ctx, frame, 999999, false), lc::kErrRefused);
    EXPECT_EQ(PlaceIntoFrame(&ctx, frame, frame, false), lc::kErrRefused);
    const std::int32_t other = EmptyFrame(kSegKindEllipse, MakeRect(0, 0, 10, 10));
    EXPECT_EQ(PlaceIntoFrame(&ctx, frame, other, false), lc::kErrRefused);
    // Built this late so that the snapshot comparisons above do not see its records.
    const Framed full =
        FrameWithContent(kSegKindImage, MakeRect(0, 0, 10, 10), MakeRect(0, 0, 10, 10));
    EXPECT_EQ(PlaceIntoFrame(&ctx, full.frame, image, false), lc::kErrRefused);
    // None of the calls above was quiet, so this shows that kErrRefused and the manager's refusal
    // come without an alert even when alerts are allowed.
    EXPECT_THAT(Calls().alerts, IsEmpty());
    // Without the hyperlinks table nothing is asked and nothing changes.
    UnregisterAllServices();
    // Comes last because the services stay unregistered for the rest of the test. Frame and image
    // are a pair that nothing above made unfit, so the missing table is the sole reason for
    // failing.
    EXPECT_EQ(PlaceIntoFrame(&ctx, frame, image, false), kErrServiceMissing);
    EXPECT_EQ(V(Read(Page(), frame).contentKey), -1);
}

// An image's record leaves the page when it is placed, but a text block's record stays under its
// old key and becomes the counterpart, while the content is a second record in the contents list.
TEST_F(FrameContent, ATextBlockGoesInAndStaysAsItsCounterpart)
{
    const std::int32_t frame = EmptyFrame(kSegKindBox, MakeRect(100, 100, 500, 400));
    const std::int32_t block = Append(Page(), kSegKindText, MakeRect(0, 0, 50, 20),
                                      [](SEGMENT& s) { s.flags |= kPicked; });
    PUBCONTEXT ctx = Context();
    // A block whose story holds more than one block is one of several: refused.
    Calls().blockCount = 2;
    // The call is quiet, so the alert's number is seen as the return value.
    EXPECT_EQ(PlaceIntoFrame(&ctx, frame, block, true), kAlertContentSharedStory);
    EXPECT_EQ(Count(Contents()), 0u);

    Calls().blockCount = 1;
    ASSERT_EQ(PlaceIntoFrame(&ctx, frame, block, true), lc::kNoErr);
    ASSERT_EQ(Count(Contents()), 1u);
    const std::int32_t content = m_pub.KeysOf(Contents())[0];
    const SEGMENT text = Read(Contents(), content);
    const SEGMENT counterpart = Read(Page(), block);
    // The content names its counterpart by list id and key, and the counterpart names the content
    // by key. Detaching and deleting have to find one from the other, so both directions are
    // checked.
    EXPECT_EQ(V(text.text.counterpartListId), FSGetListId(Page()));
    EXPECT_EQ(V(text.text.counterpartKey), block);
    EXPECT_NE(counterpart.flags & kSegCounterpart, 0);
    EXPECT_NE(counterpart.frameFlags & kFrameIsContent, 0);
    EXPECT_EQ(counterpart.flags & kPicked, 0);
    EXPECT_EQ(V(counterpart.text.counterpartKey), content);
    // The frame itself tells text from other content by this flag: set for the image in the round
    // trip test, clear here.
    EXPECT_EQ(Read(Page(), frame).frameFlags & kFrameContentNotText, 0);
    // Reshaped to the frame: its interior within the edge of 1.
    ExpectRect(text.bounds, 101, 101, 499, 399);
    // Both records carry the same rectangle: 100 + 1 = 101 at the left and top, 500 - 1 = 499 at
    // the right and 400 - 1 = 399 at the bottom.
    ExpectRect(counterpart.bounds, 101, 101, 499, 399);
    // Recomposition is recorded by the record's index, not its key, so the key is translated
    // first.
    EXPECT_THAT(Calls().recomposed, Contains(FSIndexOfId(Page(), block)));
}

// ---- Detaching ---------------------------------------------------------------------------------

TEST_F(FrameContent, DetachingFromAThreadedFrameShowsTheAlertAndChangesNothing)
{
    const Framed f =
        FrameWithContent(kSegKindText, MakeRect(0, 0, 400, 300), MakeRect(0, 0, 10, 10),
                         [](SEGMENT& s) { s.flags |= kPicked; });
    // Both frames must exist before either link is set, since each link is a reference to the
    // other record.
    const std::int32_t next = EmptyFrame(kSegKindBox, MakeRect(500, 0, 900, 300));
    Change(Page(), f.frame,
           [&](SEGMENT& s) { s.box.nextLink = frameinternal::RefOnPage(Context(), next); });
    Change(Page(), next,
           [&](SEGMENT& s) { s.box.prevLink = frameinternal::RefOnPage(Context(), f.frame); });
    const Snapshot before = Take();
    // Asking and running quietly are both refused without a word. The alert appears only when the
    // command really runs and is not quiet, and in each case the records stay as they were.
    EXPECT_FALSE(DetachSelFrameContent(false, false));
    EXPECT_THAT(Calls().alerts, IsEmpty());
    EXPECT_FALSE(DetachSelFrameContent(true, true));
    EXPECT_THAT(Calls().alerts, IsEmpty());
    EXPECT_FALSE(DetachSelFrameContent(true, false));
    EXPECT_THAT(Calls().alerts, ElementsAre(kAlertThreadedDetach));
    ExpectSame(before, Take());
}

// The command takes the selection as a whole: one empty frame in it makes it refuse, and the frame
// beside it that could be detached keeps its content as well.
TEST_F(FrameContent, AnEmptyFrameInTheSelectionDetachesNothing)
{
    const Framed f =
        FrameWithContent(kSegKindImage, MakeRect(0, 0, 400, 300), MakeRect(0, 0, 10, 10),
                         [](SEGMENT& s) { s.flags |= kPicked; });
    EmptyFrame(kSegKindBox, MakeRect(500, 0, 900, 300), [](SEGMENT& s) { s.flags |= kPicked; });
    const Snapshot before = Take();
    EXPECT_FALSE(DetachSelFrameContent(true, false));
    ExpectSame(before, Take());
    EXPECT_EQ(V(Read(Page(), f.frame).contentKey), f.content);
}

TEST_F(FrameContent, ADetachedTextBlockLeavesItsCounterpartDeleted)
{
    const Framed f = FrameWithContent(
        kSegKindText, MakeRect(0, 0, 400, 300), MakeRect(10, 10, 390, 290),
        [](SEGMENT& s) { s.flags |= kPicked; },
        [](SEGMENT& s) { s.frameFlags |= kFrameLeftPage | kFrameOnPasteboard; });
    const std::int16_t shape = NewPointListWith(4);
    // The direction flag is set on the counterpart, not on the content. Finding it on the detached
    // block later proves that it was carried over from there.
    Change(Page(), f.counterpart, [&](SEGMENT& s) {
        s.flags2 |= kSeg2VerticalText;
        s.text.frameShapeListId = shape;
    });
    ASSERT_TRUE(DetachSelFrameContent(true, false));
    const SEGMENT moved = Read(Page(), f.content);
    EXPECT_NE(moved.flags2 & kSeg2VerticalText, 0);   // the direction the counterpart had
    EXPECT_EQ(V(moved.text.counterpartListId), -1);
    // These bits were set when the content was built and are valid no longer once the block is a
    // page object of its own.
    EXPECT_EQ(moved.frameFlags & (kFrameLeftPage | kFrameOnPasteboard), 0);
    const SEGMENT counterpart = Read(Page(), f.counterpart);
    // Detaching marks the counterpart as deleted but leaves its record on the page. The shape list
    // it owned is freed at once and the reference reset to -1, so that a later purge cannot free
    // the same list twice.
    EXPECT_NE(counterpart.flags & kSegDeleted, 0);
    EXPECT_EQ(V(counterpart.text.frameShapeListId), -1);
    EXPECT_FALSE(ListExists(shape));
    EXPECT_THAT(Calls().selected, ElementsAre(f.content));
    EXPECT_THAT(Calls().recomposed, ElementsAre(FSIndexOfId(Page(), f.content)));
    EXPECT_GE(Calls().wrapRecomputed, 1);
    // The deleted counterpart goes with the next purge of proxies, the block stays.
    PUBCONTEXT ctx = Context();
    ASSERT_EQ(PurgeDeletedProxies(&ctx), lc::kNoErr);
    // The purge is what finally takes the counterpart's record away. The block has the same kind
    // but is not deleted, so it remains.
    EXPECT_FALSE(Has(Page(), f.counterpart));
    EXPECT_TRUE(Has(Page(), f.content));
}

TEST_F(FrameContent, ADetachedRecordWithoutHeightGetsOne)
{
    const Framed f =
        FrameWithContent(kSegKindImage, MakeRect(0, 0, 400, 300), MakeRect(0, 0, 10, 10),
                         [](SEGMENT& s) { s.flags |= kPicked; });
    // Bottom 40 lies above top 50, which makes the height -10. Left, top and right are kept and
    // the bottom becomes 50 + 240 = 290.
    Change(Contents(), f.content, [](SEGMENT& s) { s.bounds = MakeRect(10, 50, 60, 40); });
    PUBCONTEXT ctx = Context();
    ASSERT_EQ(DetachContent(&ctx, f.frame), lc::kNoErr);
    ExpectRect(Read(Page(), f.content).bounds, 10, 50, 60, 50 + 240);
    EXPECT_EQ(DetachContent(&ctx, f.frame), lc::kErrRefused);   // empty now
}

// ---- Deleting ---------------------------------------------------------------------------------

TEST_F(FrameContent, DeletingTextRemovesTheStoryAndTheCounterpart)
{
    const Framed f =
        FrameWithContent(kSegKindText, MakeRect(0, 0, 400, 300), MakeRect(0, 0, 10, 10),
                         [](SEGMENT& s) { s.flags |= kPicked; });
    ASSERT_TRUE(DeleteSelFrameContent(true));
    EXPECT_EQ(Count(Contents()), 0u);
    // Unlike detaching, this command purges the counterpart itself, so no deleted record waits on
    // the page afterwards.
    EXPECT_THAT(m_pub.KeysOf(Page()), ElementsAre(f.frame));   // the counterpart was purged
    EXPECT_EQ(V(Read(Page(), f.frame).contentKey), -1);
    // 5 is the story and 50 the block entry of the text that FrameWithContent builds; the item
    // removed is named by the content's key.
    EXPECT_THAT(Calls().storiesDeleted, ElementsAre(5));
    EXPECT_THAT(Calls().entriesRemoved, ElementsAre(50));
    EXPECT_THAT(Calls().itemsRemoved, ElementsAre(f.content));
    EXPECT_GE(Calls().wrapRecomputed, 1);
}

// Two frames are selected, so the refusal must come before the first change to either. Had one
// been emptied before the manager was asked, the snapshots would differ.
TEST_F(FrameContent, TheHyperContentManagerCanStopTheDelete)
{
    FrameWithContent(kSegKindImage, MakeRect(0, 0, 400, 300), MakeRect(0, 0, 10, 10),
                     [](SEGMENT& s) { s.flags |= kPicked; });
    FrameWithContent(kSegKindText, MakeRect(500, 0, 900, 300), MakeRect(0, 0, 10, 10),
                     [](SEGMENT& s) { s.flags |= kPicked; });
    const Snapshot before = Take();
    Calls().update = kErrHyperContentRefused;
    EXPECT_FALSE(DeleteSelFrameContent(true));
    ExpectSame(before, Take());
    EXPECT_THAT(Calls().storiesDeleted, IsEmpty());
}

TEST_F(FrameContent, TheContentRecordGoesWithItsCounterpartsTransform)
{
    const Framed f =
        FrameWithContent(kSegKindText, MakeRect(0, 0, 400, 300), MakeRect(0, 0, 10, 10));
    // Turning the counterpart adds one entry to the transform list. The count of 1 checked below
    // makes the later 0 meaningful: the entry was released and not merely unlinked.
    Turn(Page(), f.counterpart, 45000, MakeRect(-5, -5, 5, 5), ShortPoint(0, 0));
    const std::int16_t shape = NewPointListWith(3);
    Change(Contents(), f.content, [&](SEGMENT& s) { s.text.frameShapeListId = shape; });
    const std::uint32_t transforms = [&] {
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(m_pub.Store(), m_xctx.xformListId, 0, &list), lc::kNoErr);
        const std::uint32_t n = FSGetListElementCount(list);
        lc::IgnoreCode(FSCloseList(list), "test");
        return n;
    }();
    ASSERT_EQ(transforms, 1u);
    PUBCONTEXT ctx = Context();
    // The call works on the locked record itself, so contentKey is checked through the same
    // pointer before the element is released. After the release the pointer must not be used.
    SEGMENT* frame = Lock(Page(), f.frame);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(DeleteFrameContentRec(&ctx, frame, true), lc::kNoErr);
    EXPECT_EQ(V(frame->contentKey), -1);
    lc::IgnoreCode(FSReleaseElement(Page()), "test");
    EXPECT_FALSE(Has(Contents(), f.content));
    const SEGMENT counterpart = Read(Page(), f.counterpart);
    EXPECT_NE(counterpart.flags & kSegDeleted, 0);
    // The counterpart's record stays until a purge, so its reference must be reset; otherwise it
    // would point at a transform entry that is gone.
    EXPECT_EQ(V(counterpart.transformRef), kNoTransform);
    EXPECT_FALSE(ListExists(shape));
    HSTORELIST list = 0;
    ASSERT_EQ(FSOpenList(m_pub.Store(), m_xctx.xformListId, 0, &list), lc::kNoErr);
    EXPECT_EQ(FSGetListElementCount(list), 0u);
    lc::IgnoreCode(FSCloseList(list), "test");
    EXPECT_THAT(Calls().itemsRemoved, ElementsAre(f.content));
    // An empty frame: nothing; what is not a frame: refused.
    SEGMENT empty = Read(Page(), f.frame);
    // empty and plain are local copies, so clearing frameFlags to make a non-frame touches nothing
    // in the store. Having no content is a success with nothing to do, while not being a frame is
    // an error.
    EXPECT_EQ(DeleteFrameContentRec(&ctx, &empty, true), lc::kNoErr);
    SEGMENT plain = empty;
    plain.frameFlags = 0;
    EXPECT_EQ(DeleteFrameContentRec(&ctx, &plain, true), lc::kErrRefused);
}

// ---- Composition into frames --------------------------------------------------------------------

TEST_F(FrameContent, ANewTextBlockGoesIntoThePendingFrame)
{
    const std::int32_t frame = EmptyFrame(kSegKindBox, MakeRect(100, 100, 500, 400));
    const std::int32_t block = Append(Page(), kSegKindText, MakeRect(0, 0, 50, 20),
                                      [](SEGMENT& s) { s.flags |= kPicked | kSegShown; });
    SEGREF pending = frameinternal::RefOnPage(Context(), frame);
    SEGMENT* stored = Lock(Page(), block);
    ASSERT_NE(stored, nullptr);
    // The block is passed as a locked record, and its own fields are updated in place: it becomes
    // the counterpart. The lock is held until the call returns.
    ASSERT_EQ(PlaceNewIntoFrame(stored, &pending), lc::kNoErr);
    lc::IgnoreCode(FSReleaseElement(Page()), "test");
    ASSERT_EQ(Count(Contents()), 1u);
    const std::int32_t content = m_pub.KeysOf(Contents())[0];
    const SEGMENT text = Read(Contents(), content);
    const SEGMENT page = Read(Page(), block);
    EXPECT_EQ(page.flags & kPicked, 0);
    EXPECT_NE(page.flags & kSegCounterpart, 0);
    // Placing clears the selection bits and leaves the shown bit, so the flags are changed bit by
    // bit and not overwritten.
    EXPECT_NE(page.flags & kSegShown, 0);
    EXPECT_EQ(V(page.text.counterpartKey), content);
    ExpectRect(page.bounds, 101, 101, 499, 399);   // taken back from the placed content
    ExpectRect(text.bounds, 101, 101, 499, 399);
    EXPECT_EQ(V(Read(Page(), frame).contentKey), content);

    // A frame that is not on this page (or not there at all) is refused.
    SEGREF gone = pending;
    // No record on the page has this key, so the reference leads nowhere.
    gone.key = 777777;
    SEGMENT other = page;
    EXPECT_EQ(PlaceNewIntoFrame(&other, &gone), lc::kErrRefused);
    EXPECT_EQ(PlaceNewIntoFrame(nullptr, &pending), lc::kErrRefused);
}

// ---- Finding empty frames ---------------------------------------------------------------------

TEST_F(FrameContent, AnEmptyFrameIsFoundAtItsPosition)
{
    const std::int32_t empty = EmptyFrame(kSegKindEllipse, MakeRect(0, 0, 10, 10));
    const Framed full =
        FrameWithContent(kSegKindImage, MakeRect(0, 0, 10, 10), MakeRect(0, 0, 5, 5));
    SEGREF out{};
    const SEGREF at = frameinternal::RefOnPage(Context(), empty);
    // The caller supplies a position alone; the key in the result comes from the record found
    // there.
    ASSERT_TRUE(GetEmptyFrameRef(&out, &at.pos));
    EXPECT_EQ(V(out.key), empty);
    EXPECT_EQ(V(out.pos.index), V(at.pos.index));
    const SEGREF fullAt = frameinternal::RefOnPage(Context(), full.frame);
    // out still holds the frame found before. A failed search must reset it to -1 and 0xFFFF, so
    // that a caller who ignores the result does not go on with the earlier frame.
    EXPECT_FALSE(GetEmptyFrameRef(&out, &fullAt.pos));
    EXPECT_EQ(V(out.key), -1);
    EXPECT_EQ(V(out.pos.listId), -1);
    EXPECT_EQ(V(out.pos.index), -1);
    EXPECT_EQ(V(out.pos.state), 0xFFFF);
    EXPECT_FALSE(GetEmptyFrameRef(nullptr, &at.pos));
}

// ---- Stories and purges
// --------------------------------------------------------------------------

TEST_F(FrameContent, ABlockEntryIsRemovedFromItsStory)
{
    SEGMENT text;
    // Zeroed before the kind is set, because the memset would wipe the kind again. The record
    // lives on the stack and belongs to no list, and the context is null: story and entry ids are
    // enough for this call.
    std::memset(&text, 0, sizeof text);
    SetSegKind(&text, kSegKindText);
    text.text.storyId = 31;
    text.text.blockEntryId = 310;
    std::int32_t story = -1;
    ASSERT_EQ(RemoveTextBlockFromStory(nullptr, &text, &story), lc::kNoErr);
    EXPECT_EQ(story, 31);
    EXPECT_THAT(Calls().entriesRemoved, ElementsAre(310));
    SetSegKind(&text, kSegKindImage);
    EXPECT_EQ(RemoveTextBlockFromStory(nullptr, &text, &story), lc::kErrRefused);
}

// The argument decides about lists owned by the purged records. With true the record goes but its
// wrap list stays; with false the list is freed along with it. The undeleted box survives both
// purges.
TEST_F(FrameContent, PurgesRemoveDeletedRecordsAndWhatTheyOwnUnlessKept)
{
    const std::int16_t kept = NewPointListWith(3);
    const std::int16_t freed = NewPointListWith(3);
    const std::int32_t alive = Append(Page(), kSegKindBox, MakeRect(0, 0, 10, 10));
    const std::int32_t first = Append(Page(), kSegKindBox, MakeRect(0, 0, 10, 10), [&](SEGMENT& s) {
        s.flags |= kSegDeleted;
        s.wrapListId = kept;
    });
    ASSERT_EQ(PurgeDeletedSegments(true), lc::kNoErr);
    EXPECT_FALSE(Has(Page(), first));
    EXPECT_TRUE(ListExists(kept));
    const std::int32_t second =
        Append(Page(), kSegKindBox, MakeRect(0, 0, 10, 10), [&](SEGMENT& s) {
            s.flags |= kSegDeleted;
            s.wrapListId = freed;
        });
    ASSERT_EQ(PurgeDeletedSegments(false), lc::kNoErr);
    EXPECT_FALSE(Has(Page(), second));
    EXPECT_FALSE(ListExists(freed));
    EXPECT_THAT(m_pub.KeysOf(Page()), ElementsAre(alive));
}

// Each of the other two records lacks something the proxy has: one is deleted but no counterpart,
// the other is marked as content but not deleted. Neither may be removed here.
TEST_F(FrameContent, OnlyDeletedProxiesArePurgedAsProxies)
{
    const std::int32_t proxy = Append(Page(), kSegKindText, MakeRect(0, 0, 10, 10), [](SEGMENT& s) {
        s.flags |= kSegDeleted | kSegCounterpart;
        s.frameFlags = kFrameIsContent;
    });
    const std::int32_t deleted = Append(Page(), kSegKindText, MakeRect(0, 0, 10, 10),
                                        [](SEGMENT& s) { s.flags |= kSegDeleted; });
    const std::int32_t live = Append(Page(), kSegKindText, MakeRect(0, 0, 10, 10),
                                     [](SEGMENT& s) { s.frameFlags = kFrameIsContent; });
    ASSERT_EQ(PurgeDeletedProxies(nullptr), lc::kNoErr);
    EXPECT_FALSE(Has(Page(), proxy));
    EXPECT_TRUE(Has(Page(), deleted));
    EXPECT_TRUE(Has(Page(), live));
}

TEST_F(FrameContent, ADeletedInlineObjectGoesThroughItsStory)
{
    const PubFixture::Story story = m_pub.AddStory({{3, true, 50, kInlinePlaced}});
    ASSERT_EQ(story.keys.size(), 1u);
    m_pub.AddTextBlock(Page(), story.id, 50, story.inlineId);
    HSTORELIST runs = 0;
    ASSERT_EQ(FSOpenList(m_pub.Store(), story.inlineId, 1, &runs), lc::kNoErr);
    std::uint8_t* run = FSLockElement(runs, 0, 0);
    ASSERT_NE(run, nullptr);
    // The object's record is embedded in the run at a fixed offset, so it is reached by pointer
    // arithmetic. The list is then marked dirty because the change was written straight into its
    // memory.
    reinterpret_cast<SEGMENT*>(run + kInlineRunSegmentAt)->flags |= kSegDeleted;
    lc::IgnoreCode(MarkListDirty(runs), "test");
    lc::IgnoreCode(FSCloseList(runs), "test");

    // Static, so that the lambda can use it without a capture and still convert to a plain
    // function pointer. It outlives the test, hence the clear in case the test is repeated in the
    // same process.
    static std::vector<SEGPOS> removed;
    removed.clear();
    ComposeServices compose = servicetest::QuietCompose();
    compose.removeInlineObjectAt = [](const SEGPOS* pos, PUBCONTEXT*) {
        // Records the position and removes nothing. The run therefore keeps its deleted flag, and
        // the second purge below meets the same object again.
        removed.push_back(*pos);
        return lc::kNoErr;
    };
    ASSERT_EQ(RegisterServices(compose), lc::kNoErr);
    ASSERT_EQ(PurgeDeletedSegments(true), lc::kNoErr);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(V(removed[0].listId), story.inlineId);
    EXPECT_EQ(V(removed[0].index), 0);
    // Without the compose table an inline object cannot go: nothing is purged.
    const std::int32_t page = Append(Page(), kSegKindBox, MakeRect(0, 0, 1, 1),
                                     [](SEGMENT& s) { s.flags |= kSegDeleted; });
    UnregisterAllServices();
    // The box could be purged without the compose table, yet it stays: the missing service is
    // noticed before the first record is removed.
    EXPECT_EQ(PurgeDeletedSegments(true), kErrServiceMissing);
    EXPECT_TRUE(Has(Page(), page));
}

}   // namespace

namespace {

// Adds linked frames to the fixture, so that operations can be tested that start at one frame and
// reach others of its chain.
class FrameThreads : public FrameContent {
protected:
    // Links `earlier` to `later` both ways.
    void Thread(std::int32_t earlier, std::int32_t later)
    {
        // References name records by place and key, so both frames must already be on the page.
        // Each call sets one link per frame; a longer chain takes one call per neighbouring pair.
        const PUBCONTEXT ctx = Context();
        Change(Page(), earlier,
               [&](SEGMENT& s) { s.box.nextLink = frameinternal::RefOnPage(ctx, later); });
        Change(Page(), later,
               [&](SEGMENT& s) { s.box.prevLink = frameinternal::RefOnPage(ctx, earlier); });
    }
};

TEST_F(FrameThreads, TextPlacedAtAChainGoesIntoItsLastFrame)
{
    const std::int32_t first = EmptyFrame(kSegKindBox, MakeRect(0, 0, 400, 300));
    const std::int32_t last = EmptyFrame(kSegKindBox, MakeRect(500, 0, 900, 300));
    Thread(first, last);
    const std::int32_t block = Append(Page(), kSegKindText, MakeRect(0, 0, 50, 20));
    // Points at the first frame on purpose. The text still ends up in the last one, whose interior
    // is 500 + 1 = 501 and 0 + 1 = 1 up to 900 - 1 = 899 and 300 - 1 = 299.
    SEGREF at = frameinternal::RefOnPage(Context(), first);
    SEGMENT* stored = Lock(Page(), block);
    ASSERT_NE(stored, nullptr);
    PUBCONTEXT ctx = Context();
    ASSERT_EQ(PlaceTextIntoFrameAt(stored, &at, &ctx), lc::kNoErr);
    lc::IgnoreCode(FSReleaseElement(Page()), "test");
    EXPECT_EQ(V(Read(Page(), first).contentKey), -1);
    ASSERT_NE(V(Read(Page(), last).contentKey), -1);
    EXPECT_THAT(Calls().redrawn, Contains(last));
    ExpectRect(Read(Page(), block).bounds, 501, 1, 899, 299);
}

TEST_F(FrameThreads, DeletingTheTextOfAThreadClearsEveryFrameOfIt)
{
    const Framed a = FrameWithContent(kSegKindText, MakeRect(0, 0, 400, 300), MakeRect(0, 0, 5, 5),
                                      [](SEGMENT& s) { s.flags |= kPicked; });
    // Not selected and given block entry 51, while the first frame's text has entry 50 of the same
    // story. It must be emptied because it is threaded to the selected frame, not because it was
    // picked.
    const Framed b =
        FrameWithContent(kSegKindText, MakeRect(500, 0, 900, 300), MakeRect(0, 0, 5, 5), nullptr,
                         [](SEGMENT& s) { s.text.blockEntryId = 51; });
    Thread(a.frame, b.frame);
    ASSERT_TRUE(DeleteSelFrameContent(true));
    EXPECT_EQ(Count(Contents()), 0u);
    EXPECT_EQ(V(Read(Page(), a.frame).contentKey), -1);
    EXPECT_EQ(V(Read(Page(), b.frame).contentKey), -1);
    // Both entries must go, but their order is not part of the rule. The story they share is
    // deleted once, not once for each frame.
    EXPECT_THAT(Calls().entriesRemoved, testing::UnorderedElementsAre(50, 51));
    EXPECT_THAT(Calls().storiesDeleted, ElementsAre(5));
    EXPECT_FALSE(Has(Page(), a.counterpart));
    EXPECT_FALSE(Has(Page(), b.counterpart));
    // The thread itself stays.
    EXPECT_EQ(V(Read(Page(), a.frame).box.nextLink.key), b.frame);
}

TEST_F(FrameThreads, TextThatCannotBeMappedIntoItsTurnedFrameIsAnAlert)
{
    const Framed f = FrameWithContent(kSegKindText, MakeRect(0, 0, 10, 10), MakeRect(0, 0, 5, 5),
                                      [](SEGMENT& s) { s.frameFlags |= kFrameRefit; });
    // Its base rectangle reaches to 32700 across; turned by 45 degrees its far corner would lie
    // beyond the page space.
    Turn(Page(), f.frame, 45000, MakeRect(-1350, -1350, 1350, 1350), ShortPoint(30000, 10000));
    SEGMENT* frame = Lock(Page(), f.frame);
    ASSERT_NE(frame, nullptr);
    PUBCONTEXT ctx = Context();
    EXPECT_EQ(RefitFrameContent(&frame, nullptr, &ctx, 0), kAlertTextNotMapped);
    lc::IgnoreCode(FSReleaseElement(Page()), "test");
    // Two alerts are expected in this order, the failure first and then its reason, though the
    // call returns just the first code.
    EXPECT_THAT(Calls().alerts, ElementsAre(kAlertTextNotMapped, kAlertTextNotMappedReason));
}

}   // namespace
