// The frame command handlers over the store's frame operations, on a page of boxes, ellipses
// and frames: their checks (refused arguments named by their 1-based position), what they
// leave on a refusal, and the replies of the frame queries.
#include "plugins/handlers/FrameCommands.h"
#include "plugins/interfaces/FrameInterface.h"
#include "plugins/handlers/FrameRefs.h"

#include "plugins/commands/CmdTable.h"
#include "plugins/commands/HandlerFrame.h"

#include "platform/plugmgr/ParamBlock.h"
#include "platform/plugmgr/XvtMgr.h"
#include "store/FrameOptions.h"
#include "store/PageRecords.h"
#include "store/tests/FrameTestSupport.h"
#include "tools/ToolState.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

using frametest::FrameTest;

// Drives the frame command handlers and the frame interface against pages built by the shared
// FrameTest fixture, and checks error codes, reply texts and the stored records afterwards. The
// first fixture packs arguments into a parameter block and calls a handler, which finds its
// objects through the selection. The second goes through an interface object, where a reference
// names the object by its key and a null reference can stand for the selection. Pick is handed
// over when an object is created and marks it selected, so a test chooses what the commands act
// on. Most refusals are followed by a second read, since a refused call must leave the page as it
// was.
void Pick(SEGMENT& s)
{
    s.flags |= kSegSelected | kSegHandlesShown;
}

// One handler argument. The value is held in 32 bits for both types and cut to 16 bits when it is
// packed as kXShort.
struct Arg {
    std::int16_t type;
    std::int32_t value;
};

class FrameCommands : public FrameTest {
protected:
    // Runs `handler` with the arguments; the reply block's text in *reply.
    lc::ErrCode Run(CmdHandler handler, std::initializer_list<Arg> args, std::string* reply = nullptr)
    {
        XLCData params;
        XLCData answers;
        for (const Arg& a : args) {
            if (a.type == kXLong) {
                EXPECT_EQ(params.PutNextParm(kXLong, &a.value, 0), lc::kNoErr);
            } else {
                // PutNextParm reads the value through a pointer, so a short needs a 16-bit
                // variable of its own; the address of the 32-bit value would give the right half
                // only on some byte orders.
                const auto v = static_cast<std::int16_t>(a.value);
                EXPECT_EQ(params.PutNextParm(kXShort, &v, 0), lc::kNoErr);
            }
        }
        CMDCONTEXT c{};
        c.params = &params;
        c.reply = &answers;
        // Cleared ahead of the handler so that an argument number read after Run belongs to this
        // call and not to an earlier refusal in the same test.
        LCXvtMgr_clearErr();
        const lc::ErrCode err = handler(&c);
        // The reply is copied out on failure too, because a handler may fill it and still return
        // an error, as the content kind query does with -1.
        if (reply)
            *reply = answers.Describe();
        return err;
    }
    // S and L fix the width under which an argument is packed. The tests use S for options and
    // counts and L for insets and object keys.
    static Arg S(std::int32_t v) { return {kXShort, v}; }
    static Arg L(std::int32_t v) { return {kXLong, v}; }
};

// In these four arguments -2 means "leave as it is". The first ends up in vAlign and the second in
// hAlign, as the record read at the end shows with 1 and 2.
TEST_F(FrameCommands, OptionsAreCheckedByTheirPositionAndReadBack)
{
    const std::int32_t box = EmptyFrame(kSegKindBox, MakeRect(0, 0, 2000, 1000), Pick);
    std::string reply;
    ASSERT_EQ(Run(&CmdSetFrameOptions, {S(1), S(2), S(0), S(1)}), lc::kNoErr);
    ASSERT_EQ(Run(&QueryFrameOptions, {}, &reply), lc::kNoErr);
    EXPECT_EQ(reply, "1,2,0,1");

    // Each refused value names its own argument, counted from 1; nothing changes.
    struct Case {
        std::int16_t v[4];
        std::int16_t argument;
    };
    // Each row has one bad value and -2 in the other places, so the reported position can come
    // only from that value. In the second row -1 is refused, which shows that it is not another
    // way to say "leave".
    const Case refused[] = {
        {{3, -2, -2, -2}, 1}, {{-2, -1, -2, -2}, 2}, {{-2, -2, 3, -2}, 3}, {{-2, -2, -2, 2}, 4}};
    for (const Case& c : refused) {
        EXPECT_EQ(Run(&CmdSetFrameOptions, {S(c.v[0]), S(c.v[1]), S(c.v[2]), S(c.v[3])}),
                  kErrOutOfRange);
        EXPECT_EQ(LCXvtMgr_lastErrArgument(), c.argument);
    }
    // All four left as they are: nothing applied, and still success.
    EXPECT_EQ(Run(&CmdSetFrameOptions, {S(-2), S(-2), S(-2), S(-2)}), lc::kNoErr);
    // The reply still reads 1,2,0,1 after four refusals and one call that changes nothing, so a
    // single query covers all five.
    ASSERT_EQ(Run(&QueryFrameOptions, {}, &reply), lc::kNoErr);
    EXPECT_EQ(reply, "1,2,0,1");
    const SEGMENT frame = Read(Page(), box);
    EXPECT_EQ(frame.box.vAlign, 1);
    EXPECT_EQ(frame.box.hAlign, 2);
}

TEST_F(FrameCommands, InsetsOfBoxesTakeAllSidesAndOfEllipsesOnlyTheTop)
{
    // The frame is 2000 wide and 1000 high, so the 1001 and 2001 below are each one unit over the
    // limit of their own argument.
    const std::int32_t box = EmptyFrame(kSegKindBox, MakeRect(0, 0, 2000, 1000), Pick);
    std::string reply;
    ASSERT_EQ(Run(&CmdSetFrameInsets, {L(10), L(20), L(30), L(40)}), lc::kNoErr);
    ASSERT_EQ(Run(&QueryFrameInsets, {}, &reply), lc::kNoErr);
    EXPECT_EQ(reply, "10,20,30,40");
    // An inset beyond the frame's height is argument 3, beyond its width argument 4.
    EXPECT_EQ(Run(&CmdSetFrameInsets, {L(-2), L(-2), L(1001), L(-2)}), kErrOutOfRange);
    EXPECT_EQ(LCXvtMgr_lastErrArgument(), 3);
    EXPECT_EQ(Run(&CmdSetFrameInsets, {L(-2), L(-2), L(-2), L(2001)}), kErrOutOfRange);
    EXPECT_EQ(LCXvtMgr_lastErrArgument(), 4);
    ASSERT_EQ(Run(&QueryFrameInsets, {}, &reply), lc::kNoErr);
    EXPECT_EQ(reply, "10,20,30,40");

    // The box is taken out of the selection so that the ellipse created next is the only object
    // the inset commands and the query work on.
    Change(Page(), box, [](SEGMENT& s) { s.flags &= static_cast<std::uint16_t>(~kSegSelected); });
    const std::int32_t ellipse = EmptyFrame(kSegKindEllipse, MakeRect(0, 0, 2000, 1000), Pick);
    ASSERT_EQ(Run(&CmdSetFrameInsets, {L(50), L(60), L(70), L(80)}), lc::kNoErr);
    const SEGMENT e = Read(Page(), ellipse);
    // The first argument is the top inset, yet it lands in insets[1]: the order of the arguments
    // is not the order of the record. The other three are dropped for an ellipse, and the query
    // answers 0 for them.
    EXPECT_EQ(e.box.insets[1], 50);
    EXPECT_NE(e.box.insets[0], 60);
    ASSERT_EQ(Run(&QueryFrameInsets, {}, &reply), lc::kNoErr);
    EXPECT_EQ(reply, "50,0,0,0");
}

TEST_F(FrameCommands, PlacingAnUnknownKeyLeavesTheSelection)
{
    const std::int32_t frame = EmptyFrame(kSegKindBox, MakeRect(0, 0, 2000, 1000), Pick);
    const std::int32_t ellipse = Append(Page(), kSegKindEllipse, MakeRect(100, 100, 300, 300));
    // Adding 1000 to the key of the newest object gives a key that nothing on this small page has.
    // The selection must survive the failed lookup, so the frame stays selected and the ellipse
    // unselected.
    EXPECT_EQ(Run(&CmdPlaceInFrame, {L(ellipse + 1000)}), kErrNoSuchKey);
    EXPECT_NE(Read(Page(), frame).flags & kSegSelected, 0);
    EXPECT_EQ(Read(Page(), ellipse).flags & kSegSelected, 0);
}

TEST_F(FrameCommands, SelectionQueriesAnswerWhatIsSelected)
{
    std::string reply;
    ASSERT_EQ(Run(&QuerySelectionIsFrame, {}, &reply), lc::kNoErr);
    EXPECT_EQ(reply, "0");   // nothing selected
    // With nothing selected the handler returns an error and still writes -1 to the reply, so a
    // caller can tell this from the 0 of an empty frame.
    EXPECT_EQ(Run(&QueryFrameContentKind, {}, &reply), kErrNoSuchObject);
    EXPECT_EQ(reply, "-1");

    const std::int32_t box = Append(Page(), kSegKindBox, MakeRect(0, 0, 500, 500), Pick);
    ASSERT_EQ(Run(&QuerySelectionIsFrame, {}, &reply), lc::kNoErr);
    EXPECT_EQ(reply, "0");   // a box, not a frame
    // The box is still selected from its creation and is turned into a frame in place: the same
    // key is read back with kFrameIsFrame set.
    ASSERT_EQ(Run(&CmdMakeFrames, {}), lc::kNoErr);
    EXPECT_NE(Read(Page(), box).frameFlags & kFrameIsFrame, 0);
    ASSERT_EQ(Run(&QuerySelectionIsFrame, {}, &reply), lc::kNoErr);
    EXPECT_EQ(reply, "1");
    ASSERT_EQ(Run(&QueryFrameContentKind, {}, &reply), lc::kNoErr);
    EXPECT_EQ(reply, "0");   // empty

    // Now two objects are selected, the new frame and this box. The query that answered 0 for no
    // selection refuses a selection of two.
    Append(Page(), kSegKindBox, MakeRect(600, 0, 900, 500), Pick);
    EXPECT_EQ(Run(&QuerySelectionIsFrame, {}), kErrNoSuchObject);
    EXPECT_EQ(Run(&CmdMakeFrames, {}), kErrNoSuchObject);   // a frame and a plain box
}

TEST_F(FrameCommands, ThreadingRefusesAnUnknownKeyByItsPosition)
{
    const std::int32_t a = EmptyFrame(kSegKindBox, MakeRect(0, 0, 500, 500));
    // The first argument is the count of keys that follow, so the two keys are arguments 2 and 3
    // and the unknown one is reported as 3. A count of 0 with no keys is accepted as nothing to
    // do.
    EXPECT_EQ(Run(&CmdThreadFrames, {S(2), L(a), L(a + 1000)}), kErrNoSuchKey);
    EXPECT_EQ(LCXvtMgr_lastErrArgument(), 3);
    EXPECT_EQ(Run(&CmdThreadFrames, {S(0)}), lc::kNoErr);
    // The frame was created without Pick, so the selection is empty and there is nothing to
    // unthread.
    EXPECT_EQ(Run(&CmdUnthreadFrames, {}), kErrNoSuchObject);
}

// ---- The frame interface ------------------------------------------------------------------

class FrameInterface : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        m_frames = MakeFrameInterface();
        ASSERT_NE(m_frames, nullptr);
    }
    void TearDown() override
    {
        // The interface is given back through its own Release, before the base fixture takes down
        // what the frames live in.
        m_frames->Release(0);
        FrameTest::TearDown();
    }
    // Builds a reference that carries only a key; its position part is filled with -1, -1 and 0,
    // so the interface has to find the object by the key.
    static SEGREF RefOf(std::int32_t key) { return SEGREF{{-1, -1, 0}, key}; }

    ObjectQueryIface* m_frames = nullptr;
};

TEST_F(FrameInterface, EmptinessAndContentByReference)
{
    const std::int32_t box = Append(Page(), kSegKindBox, MakeRect(0, 0, 500, 500));
    const std::int32_t empty = EmptyFrame(kSegKindBox, MakeRect(600, 0, 900, 500));
    const frametest::Framed full =
        FrameWithContent(kSegKindImage, MakeRect(0, 600, 500, 900), MakeRect(0, 600, 100, 700));
    struct Case {
        const char* what;
        // -2 is a marker of this table and never reaches the interface: the loop passes a null
        // pointer in its place.
        std::int32_t key;   // -2: a null reference
        std::int32_t isFrame, isEmpty, hasContent;
    };
    // IsFrameEmpty answers 1 for a null reference and for a plain box, neither of which is a
    // frame, but 0 for a key without an object. An answer of 1 is therefore no proof that there is
    // a frame; IsFrameRef has to be asked for that.
    const Case cases[] = {
        {"null", -2, 0, 1, 0},
        {"a plain box", box, 0, 1, 0},
        {"an empty frame", empty, 1, 1, 0},
        {"a frame with content", full.frame, 1, 0, 1},
        {"a key no object has", full.frame + 1000, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const SEGREF ref = RefOf(c.key);
        const SEGREF* r = c.key == -2 ? nullptr : &ref;
        EXPECT_EQ(m_frames->IsFrameRef(r), c.isFrame) << c.what;
        EXPECT_EQ(m_frames->IsFrameEmpty(r), c.isEmpty) << c.what;
        EXPECT_EQ(m_frames->FrameHasContent(r), c.hasContent) << c.what;
    }
    // Starts at 9 so that the 2 expected for image content must have been written by the call.
    std::uint8_t kind = 9;
    const SEGREF fullRef = RefOf(full.frame);
    ASSERT_EQ(m_frames->GetFrameContentKind(&fullRef, &kind), lc::kNoErr);
    EXPECT_EQ(kind, 2);
    // The two failures differ: an object that exists but is no frame gives kErrBadValue, a key
    // without an object gives kErrFrameNotLocked.
    const SEGREF boxRef = RefOf(box);
    EXPECT_EQ(m_frames->GetFrameContentKind(&boxRef, &kind), kErrBadValue);
    const SEGREF gone = RefOf(full.frame + 1000);
    EXPECT_EQ(m_frames->GetFrameContentKind(&gone, &kind), kErrFrameNotLocked);
}

TEST_F(FrameInterface, OptionSettersLeave255AndRefitOnlyBoxes)
{
    const std::int32_t box = EmptyFrame(kSegKindBox, MakeRect(0, 0, 500, 500));
    const std::int32_t polygon = EmptyFrame(kSegKindPolygon, MakeRect(600, 0, 900, 500));
    const SEGREF boxRef = RefOf(box);
    const SEGREF polyRef = RefOf(polygon);
    ASSERT_EQ(m_frames->SetFrameOption59(&boxRef, 2), lc::kNoErr);
    // 255 means "leave as it is" for this setter: the call succeeds and the 2 stored just before
    // is read back.
    ASSERT_EQ(m_frames->SetFrameOption59(&boxRef, 255), lc::kNoErr);
    std::uint8_t value = 0;
    ASSERT_EQ(m_frames->GetFrameOption59(&boxRef, &value), lc::kNoErr);
    EXPECT_EQ(value, 2);

    // Setting this option marks a box for refitting. The polygon below stores the value 1 in the
    // same way but does not get the kFrameRefit flag.
    ASSERT_EQ(m_frames->SetFrameOption60(&boxRef, 1), lc::kNoErr);
    EXPECT_NE(Read(Page(), box).frameFlags & kFrameRefit, 0);
    ASSERT_EQ(m_frames->SetFrameOption60(&polyRef, 1), lc::kNoErr);
    EXPECT_EQ(Read(Page(), polygon).frameFlags & kFrameRefit, 0);
    ASSERT_EQ(m_frames->GetFrameOption60(&polyRef, &value), lc::kNoErr);
    EXPECT_EQ(value, 1);

    const std::int32_t insets[4] = {10, 255, 30, 40};
    ASSERT_EQ(m_frames->SetFrameInsets(&boxRef, insets), lc::kNoErr);
    std::int32_t read[4] = {};
    ASSERT_EQ(m_frames->GetFrameInsets(&boxRef, read), lc::kNoErr);
    EXPECT_EQ(read[0], 10);
    EXPECT_EQ(read[2], 30);
    EXPECT_EQ(read[3], 40);
    EXPECT_EQ(m_frames->GetFrameInsets(&boxRef, nullptr), kErrBadValue);

    std::int32_t flag = -1;
    // The option is kept as a yes or no, so 7 comes back as 1. The flag starts at -1 to show that
    // the getter wrote it.
    ASSERT_EQ(m_frames->SetFrameOption62(&boxRef, 7), lc::kNoErr);
    ASSERT_EQ(m_frames->GetFrameOption62(&boxRef, &flag), lc::kNoErr);
    EXPECT_EQ(flag, 1);
}

TEST_F(FrameInterface, RefusalsChangeNothing)
{
    const std::int32_t rect[4] = {0, 0, 100, 100};
    // 0 and 5 are both refused as shapes; the two polygon shapes, 3 and 4, are the highest that
    // the tests create.
    EXPECT_EQ(m_frames->CreateFrame(rect, 0, nullptr), kErrBadValue);
    EXPECT_EQ(m_frames->CreateFrame(rect, 5, nullptr), kErrBadValue);
    const std::int32_t box = EmptyFrame(kSegKindBox, MakeRect(0, 0, 500, 500));
    const SEGREF ref = RefOf(box);
    SEGREF link{};
    // The frame exists and is valid, but it was never threaded, so asking for its link fails with
    // a code of its own.
    EXPECT_EQ(m_frames->GetThreadLink(&ref, &link, 1), kErrNoThreadLink);
    EXPECT_EQ(m_frames->MakeSelectionFrames(), kErrFrameRefused);   // nothing selected
}

// The content slots by reference: the content named in the frame-content list, placed at an
// offset (refused beyond 16 bits rather than wrapped), fitted by a mode, deleted; empty frames,
// missing outs and bad values refused with the frame as it was.
TEST_F(FrameInterface, ContentIsNamedOffsetFittedAndDeletedByReference)
{
    const std::int32_t empty = EmptyFrame(kSegKindBox, MakeRect(600, 0, 900, 500));
    const frametest::Framed full =
        FrameWithContent(kSegKindImage, MakeRect(0, 600, 500, 900), MakeRect(0, 600, 100, 700));
    const SEGREF emptyRef = RefOf(empty);
    const SEGREF fullRef = RefOf(full.frame);
    const SEGREF gone = RefOf(full.frame + 1000);

    SEGREF content = kClearedSegRef;
    ASSERT_EQ(m_frames->GetFrameContent(&content, &fullRef), lc::kNoErr);
    EXPECT_EQ(V(content.key), full.content);
    // Content is not kept in the page's list. The reference handed back names the list of contents
    // and carries kIterContent, so its key has to be looked up there.
    EXPECT_EQ(V(content.pos.listId), FSGetListId(Contents()));
    EXPECT_NE(V(content.pos.state) & kIterContent, 0);

    const SEGMENT before = Read(Page(), full.frame);
    struct Case {
        const char* what;
        lc::ErrCode got, want;
    };
    SEGREF out = kClearedSegRef;
    // The calls run while this table is being filled, from top to bottom, and the loop only
    // compares their results. One snapshot before and one after therefore cover all the refusals.
    // The offsets are chosen to look harmless if cut to 16 bits: 70000 would become 4464 and
    // -40000 would become 25536.
    const Case refused[] = {
        {"content of an empty frame", m_frames->GetFrameContent(&out, &emptyRef), kErrFrameEmpty},
        {"content into no out", m_frames->GetFrameContent(nullptr, &fullRef), kErrBadValue},
        {"content of a key no object has", m_frames->GetFrameContent(&out, &gone), kErrFrameNotLocked},
        {"offset in an empty frame", m_frames->SetContentOffset(&emptyRef, 10, 10), kErrNoObjectOfKey},
        {"offset past 16 bits", m_frames->SetContentOffset(&fullRef, 70000, 10), kErrBadValue},
        {"offset below 16 bits", m_frames->SetContentOffset(&fullRef, 10, -40000), kErrBadValue},
        {"fit of an empty frame", m_frames->FitContentToFrame(&emptyRef, 1), kErrNoObjectOfKey},
        {"fit mode 3", m_frames->FitContentToFrame(&fullRef, 3), kErrBadValue},
        {"fit mode -1", m_frames->FitContentToFrame(&fullRef, -1), kErrBadValue},
        {"placing with one null", m_frames->PlaceInFrame(nullptr, &content), kErrBadValue},
        {"placing into no frame", m_frames->PlaceInFrame(&content, nullptr), kErrBadValue},
        {"typing no text", m_frames->TypeTextInFrame(&emptyRef, nullptr), kErrBadValue},
        {"typing into a full frame", m_frames->TypeTextInFrame(&fullRef, "x"), kErrFrameNotEmpty},
        {"starting text in a full frame", m_frames->StartTextInFrame(&fullRef), kErrFrameNotEmpty},
    };
    for (const Case& c : refused)
        EXPECT_EQ(c.got, c.want) << c.what;
    const SEGMENT after = Read(Page(), full.frame);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << "a refusal changed the frame";
    // The refused text calls must not leave a frame noted for the text tool either; -1 is the key
    // for none.
    EXPECT_EQ(V(CurrentPub().flow.textToolFrame.key), -1);

    ASSERT_EQ(m_frames->SetContentOffset(&fullRef, 40, 30), lc::kNoErr);
    const SEGMENT placed = Read(Page(), full.frame);
    // Giving an explicit offset also switches both alignments to 3, and the offset itself is
    // stored in the frame's record.
    EXPECT_EQ(GetFrameHAlign(&placed), 3);
    EXPECT_EQ(GetFrameVAlign(&placed), 3);
    const ShortPoint offset = placed.box.contentOffset;
    EXPECT_EQ(offset.h, 40);
    EXPECT_EQ(offset.v, 30);
    const ShortRect moved = Read(Contents(), full.content).bounds;
    EXPECT_EQ(moved.left, 40);    // the frame's left and top plus the offset
    EXPECT_EQ(moved.top, 630);
    // Mode 2 is the last one accepted, next to the refused 3. The fitting is applied to the
    // content once; the frame's stored fit setting is compared with the snapshot taken before any
    // change.
    ASSERT_EQ(m_frames->FitContentToFrame(&fullRef, 2), lc::kNoErr);
    const SEGMENT fitted = Read(Page(), full.frame);
    EXPECT_EQ(GetFrameFit(&fitted), GetFrameFit(&before)) << "the frame keeps its own fitting";

    ASSERT_EQ(m_frames->DeleteFrameContent(&fullRef), lc::kNoErr);
    EXPECT_EQ(V(Read(Page(), full.frame).contentKey), -1);
    // kErrFrameEmpty and not kErrFrameNotLocked: the frame outlives its content and can still be
    // found by its key.
    EXPECT_EQ(m_frames->GetFrameContent(&out, &fullRef), kErrFrameEmpty);
    EXPECT_EQ(m_frames->DeleteFrameContent(&fullRef), lc::kNoErr);   // empty: nothing to do
}

// A frame moved by reference takes its content along; one given new bounds takes them from the
// zero point. What would leave the pasteboard (a move past 16 bits wrapped before) or is no
// rectangle is refused with the frame and its content as they were.
TEST_F(FrameInterface, FramesAreMovedAndResizedByReference)
{
    const frametest::Framed full =
        FrameWithContent(kSegKindImage, MakeRect(0, 600, 500, 900), MakeRect(0, 600, 100, 700));
    const SEGREF ref = RefOf(full.frame);
    const SEGREF gone = RefOf(full.frame + 1000);
    const SEGMENT before = Read(Page(), full.frame);
    // The content is a separate record in another list, so it needs a snapshot of its own;
    // comparing only the frame would miss content that moved during a refused call.
    const SEGMENT contentBefore = Read(Contents(), full.content);

    // The four numbers are left, top, right and bottom. Here right 100 lies before left 500; in
    // the next one top and bottom are both 500; in the third the bottom, 40000, does not fit in 16
    // bits.
    const std::int32_t inverted[4] = {500, 500, 100, 900};
    const std::int32_t flat[4] = {100, 500, 900, 500};
    const std::int32_t offBoard[4] = {0, 0, 100, 40000};
    const std::int32_t rect[4] = {1000, 2000, 3000, 2600};
    struct Case {
        const char* what;
        lc::ErrCode got, want;
    };
    // These calls also run while the table is filled, before the loop. The unknown key is paired
    // with a good rectangle, so only the key can be the reason for that refusal.
    const Case refused[] = {
        {"move of no reference", m_frames->MoveFrame(nullptr, 10, 10), kErrBadValue},
        {"move of a key no object has", m_frames->MoveFrame(&gone, 10, 10), kErrFrameNotLocked},
        {"move past 16 bits", m_frames->MoveFrame(&ref, 70000, 0), kErrBadValue},
        {"move off the pasteboard", m_frames->MoveFrame(&ref, 0, -40000), kErrBadValue},
        {"bounds of no rectangle", m_frames->SetFrameBounds(&ref, nullptr), kErrBadValue},
        {"bounds turned over", m_frames->SetFrameBounds(&ref, inverted), kErrBadValue},
        {"bounds without depth", m_frames->SetFrameBounds(&ref, flat), kErrBadValue},
        {"bounds off the pasteboard", m_frames->SetFrameBounds(&ref, offBoard), kErrBadValue},
        {"bounds of an unknown key", m_frames->SetFrameBounds(&gone, rect), kErrFrameNotLocked},
    };
    for (const Case& c : refused)
        EXPECT_EQ(c.got, c.want) << c.what;
    const SEGMENT after = Read(Page(), full.frame);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << "a refusal changed the frame";
    const SEGMENT contentAfter = Read(Contents(), full.content);
    EXPECT_EQ(std::memcmp(&contentBefore, &contentAfter, sizeof contentBefore), 0);

    ASSERT_EQ(m_frames->MoveFrame(&ref, 100, -50), lc::kNoErr);
    const ShortRect moved = Read(Page(), full.frame).bounds;
    EXPECT_EQ(moved.left, 100);
    EXPECT_EQ(moved.top, 550);
    EXPECT_EQ(moved.right, 600);
    EXPECT_EQ(moved.bottom, 850);
    const ShortRect content = Read(Contents(), full.content).bounds;
    // The distance between content and frame is compared, not fixed coordinates, so the check
    // holds wherever the content was placed in the frame at first.
    EXPECT_EQ(content.left - moved.left, contentBefore.bounds.left - before.bounds.left);
    EXPECT_EQ(content.top - moved.top, contentBefore.bounds.top - before.bounds.top);

    // Script coordinates count from the zero point while the record holds page coordinates, so a
    // left of 1000 is stored as 1000 + zero.h. MoveFrame above takes distances, to which the zero
    // point does not apply.
    const ShortPoint zero = ScriptZeroPoint();
    ASSERT_EQ(m_frames->SetFrameBounds(&ref, rect), lc::kNoErr);
    const ShortRect sized = Read(Page(), full.frame).bounds;
    EXPECT_EQ(sized.left, 1000 + zero.h);
    EXPECT_EQ(sized.top, 2000 + zero.v);
    EXPECT_EQ(sized.right, 3000 + zero.h);
    EXPECT_EQ(sized.bottom, 2600 + zero.v);
}

// The selected object placed into the selected empty frame (both references null), then
// taken out of the frame a reference names: the frame is empty after it and the content is an
// object of the page again; an empty frame has nothing to give.
TEST_F(FrameInterface, ContentIsPlacedAndDetachedByReference)
{
    // Both the empty frame and the image are picked, because two null references make PlaceInFrame
    // take its frame and its object from the selection. The third frame stays unselected and empty
    // for the refusal below.
    const std::int32_t frame = EmptyFrame(kSegKindBox, MakeRect(1000, 1000, 3000, 2000), Pick);
    const std::int32_t image = Append(Page(), kSegKindImage, MakeRect(0, 0, 100, 50), Pick);
    const std::int32_t other = EmptyFrame(kSegKindBox, MakeRect(4000, 0, 5000, 500));
    CurrentToolState() = kToolPointerSelection;
    const SEGREF frameRef = RefOf(frame);
    const SEGREF otherRef = RefOf(other);
    ASSERT_EQ(m_frames->PlaceInFrame(nullptr, nullptr), lc::kNoErr);
    ASSERT_EQ(Count(Contents()), 1u);
    // The reference is asked from the frame and not built from the image's key: the image is gone
    // from the page after placing, and the content is found through the frame.
    SEGREF content = kClearedSegRef;
    ASSERT_EQ(m_frames->GetFrameContent(&content, &frameRef), lc::kNoErr);
    EXPECT_NE(V(content.key), -1);
    EXPECT_FALSE(Has(Page(), image));

    ASSERT_EQ(m_frames->DetachFrameContent(&frameRef), lc::kNoErr);
    EXPECT_EQ(V(Read(Page(), frame).contentKey), -1);
    EXPECT_EQ(Count(Contents()), 0u);
    EXPECT_TRUE(Has(Page(), content.key));   // the content kept its key
    EXPECT_EQ(m_frames->DetachFrameContent(&otherRef), kErrFrameRefused);
    // With no publication open the call is refused before the reference matters, so null gives
    // kErrNotAvailable here.
    CurrentToolState() = kToolNoPub;
    EXPECT_EQ(m_frames->DetachFrameContent(nullptr), kErrNotAvailable);
}

// A new frame's corners must lie on the pasteboard; a shape that is none is refused too.
// A new frame of each shape: a box and an ellipse as frames, a polygon drawn as a frame (3)
// and a polygon drawn as a plain shape (4), each named by the reference handed back.
TEST_F(FrameInterface, NewFramesTakeTheirShape)
{
    CurrentToolState() = 6;
    struct Case {
        std::int16_t shape;
        std::uint8_t kind;
        bool frame;
    };
    // Both polygon shapes give an object of the same kind; only the frame mark separates them,
    // which is why the kind and the mark are checked apart.
    const Case cases[] = {
        {kFrameShapeBox, kSegKindBox, true},
        {kFrameShapeEllipse, kSegKindEllipse, true},
        {kFrameShapePolygonFrame, kSegKindPolygon, true},
        {kFrameShapePolygon, kSegKindPolygon, false},
    };
    std::int32_t left = 0;
    for (const Case& c : cases) {
        const std::int32_t rect[4] = {left, 0, left + 400, 300};
        // Each shape is 400 wide and the next starts 500 further on, so no two of them overlap.
        left += 500;
        // Cleared on every pass, so the key read below must have been set by this call and not by
        // the one before.
        SEGREF ref = kClearedSegRef;
        ASSERT_EQ(m_frames->CreateFrame(rect, c.shape, &ref), lc::kNoErr) << c.shape;
        const SEGMENT seg = Read(Page(), ref.key);
        EXPECT_EQ(GetSegKind(seg), c.kind) << c.shape;
        EXPECT_EQ(IsFrame(&seg), c.frame) << c.shape;
        EXPECT_EQ(m_frames->IsFrameRef(&ref), c.frame ? 1 : 0) << c.shape;
    }
    EXPECT_EQ(Count(Page()), 4u);
}

TEST_F(FrameInterface, NewFramesOffThePasteboardAreRefused)
{
    const std::int32_t far[4] = {0, 0, 100, 40000};
    EXPECT_EQ(m_frames->CreateFrame(far, kFrameShapeBox, nullptr), kErrBadValue);
    EXPECT_EQ(m_frames->CreateFrame(nullptr, kFrameShapeBox, nullptr), kErrBadValue);
    // The page is still empty, so neither refusal left a half-made object behind.
    EXPECT_EQ(Count(Page()), 0u);
}

}  // namespace
