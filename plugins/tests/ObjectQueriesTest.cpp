// The object queries over a page of placed graphics, boxes and a group.
#include "plugins/handlers/ObjectQueries.h"

#include "plugins/commands/HandlerFrame.h"

#include "platform/plugmgr/ParamBlock.h"
#include "store/tests/FrameTestSupport.h"
#include "tools/ToolState.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Puts segments on a fixture page, calls the query handlers directly with a hand-built CMDCONTEXT,
// and compares the error code and the reply written out as comma-separated text. The selection
// queries depend on two pieces of shared state, the kSegSelected flag of each segment and the
// global tool state, so a test sets both before it asks. The queries by key take the key that
// Append returned, passed as the first parameter. Where selected objects disagree on a value, the
// expected answer is -2.
void Pick(SEGMENT& s)
{
    s.flags |= kSegSelected;
}

class ObjectQueries : public frametest::FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // The tool state is global and the bounds test leaves it at 6, so it is set again before
        // each test; at 6 the selection queries refuse.
        CurrentToolState() = 7;   // the pointer tool with objects selected
    }
    // Runs `handler` as row id `id` with an optional key; the replies in *reply.
    lc::ErrCode Run(lc::ErrCode (*handler)(CMDCONTEXT*), std::int16_t id, std::string* reply,
                    const std::int32_t* key = nullptr)
    {
        XLCData params;
        XLCData answers;
        // Without a key the parameter block stays empty, which is how a call with its argument
        // missing is made.
        if (key) {
            EXPECT_EQ(params.PutNextParm(kXLong, key, 0), lc::kNoErr);
        }
        CMDCONTEXT c{};
        // One handler serves several rows and picks what to answer by this id: for the selection
        // bounds, 4922 answers rect32 and kIdSelectionBoundsSecond answers rect40.
        c.row.id = id;
        c.params = &params;
        c.reply = &answers;
        const lc::ErrCode err = handler(&c);
        *reply = answers.Describe();
        return err;
    }
    // Gives the two rectangles different values, so that the reply shows which of them the handler
    // read.
    static void Graphic(SEGMENT& s)
    {
        s.graphic.rect32 = MakeRect(100, 200, 300, 400);
        s.graphic.rect40 = MakeRect(10, 20, 30, 40);
    }
};

TEST_F(ObjectQueries, BoundsOfTheSelectedGraphicFromEitherPlace)
{
    // The frame 0,0,1,1 matches neither graphic rectangle, so a handler that answered the frame
    // instead would fail the comparisons below.
    const std::int32_t image = Append(Page(), kSegKindImage, MakeRect(0, 0, 1, 1), [](SEGMENT& s) {
        Graphic(s);
        Pick(s);
    });
    std::string reply;
    ASSERT_EQ(Run(&QuerySelectionBounds, 4922, &reply), lc::kNoErr);
    EXPECT_EQ(reply, "100,200,300,400");
    ASSERT_EQ(Run(&QuerySelectionBounds, kIdSelectionBoundsSecond, &reply), lc::kNoErr);
    EXPECT_EQ(reply, "10,20,30,40");
    ASSERT_EQ(Run(&QueryObjectBounds, kIdObjectBoundsSecond, &reply, &image), lc::kNoErr);
    EXPECT_EQ(reply, "10,20,30,40");

    // A second selected object, an idle tool: refused.
    Append(Page(), kSegKindBox, MakeRect(0, 0, 50, 50), Pick);
    EXPECT_EQ(Run(&QuerySelectionBounds, 4922, &reply), kErrNotAvailable);
    CurrentToolState() = 6;
    EXPECT_EQ(Run(&QuerySelectionBounds, 4922, &reply), kErrNotAvailable);
}

TEST_F(ObjectQueries, ObjectBoundsOfOtherKindsAndUnknownKeys)
{
    const std::int32_t group = Append(Page(), kSegKindGroup, MakeRect(0, 0, 50, 50));
    std::string reply;
    ASSERT_EQ(Run(&QueryObjectBounds, 4924, &reply, &group), lc::kNoErr);
    EXPECT_EQ(reply, "");   // a group: nothing replied
    // The group is the only object placed here, so a key 1000 above its own belongs to nothing.
    const std::int32_t missing = group + 1000;
    EXPECT_EQ(Run(&QueryObjectBounds, 4924, &reply, &missing), kErrNoObjectOfKey);
    // A missing key is a bad value, an error distinct from that of a key that no object has.
    EXPECT_EQ(Run(&QueryObjectBounds, 4924, &reply), kErrBadValue);
}

TEST_F(ObjectQueries, TheNonPrintingFlagOverTheSelection)
{
    std::string reply;
    EXPECT_EQ(Run(&QuerySelectionFlag, 5001, &reply), kErrNotAvailable);   // nothing selected
    const std::int32_t a = Append(Page(), kSegKindBox, MakeRect(0, 0, 50, 50), [](SEGMENT& s) {
        Pick(s);
        // The mark lives in flags2 while the selection lives in flags; setting one leaves the
        // other alone.
        s.flags2 |= kSeg2NonPrinting;
    });
    ASSERT_EQ(Run(&QuerySelectionFlag, 5001, &reply), lc::kNoErr);
    EXPECT_EQ(reply, "1");
    Append(Page(), kSegKindBox, MakeRect(60, 0, 90, 50), Pick);
    ASSERT_EQ(Run(&QuerySelectionFlag, 5001, &reply), lc::kNoErr);
    // The first box carries the mark and the second does not, so the answer is -2, neither 1 nor
    // 0.
    EXPECT_EQ(reply, "-2");
    // With the mark taken off the first box both selected boxes agree again, and the answer goes
    // from -2 to 0.
    Change(Page(), a, [](SEGMENT& s) { s.flags2 &= static_cast<std::uint16_t>(~kSeg2NonPrinting); });
    ASSERT_EQ(Run(&QuerySelectionFlag, 5001, &reply), lc::kNoErr);
    EXPECT_EQ(reply, "0");
}

TEST_F(ObjectQueries, FillStyleOfTheSelectionAsScriptsNumberIt)
{
    struct Case {
        std::uint8_t fill;
        const char* reply;
    };
    // Scripts number the fills differently from the stored byte: 0 and 2 come back unchanged,
    // while 3 answers 9 and 10 answers 16.
    for (const Case& c : {Case{0, "0"}, Case{2, "2"}, Case{3, "9"}, Case{10, "16"}}) {
        const std::int32_t box = Append(Page(), kSegKindBox, MakeRect(0, 0, 50, 50),
                                        [&](SEGMENT& s) {
                                            Pick(s);
                                            s.box.fill = c.fill;
                                        });
        std::string reply;
        ASSERT_EQ(Run(&QueryFillStyle, 4940, &reply), lc::kNoErr);
        EXPECT_EQ(reply, c.reply) << int(c.fill);
        // The box stays on the page, so it has to be deselected; otherwise the next round would
        // have two selected boxes with different fills and answer -2.
        Change(Page(), box, [](SEGMENT& s) { s.flags &= static_cast<std::uint16_t>(~kSegSelected); });
    }
    // Two selected boxes of different fills: mixed.
    Append(Page(), kSegKindBox, MakeRect(0, 0, 50, 50), [](SEGMENT& s) { Pick(s); s.box.fill = 1; });
    Append(Page(), kSegKindBox, MakeRect(60, 0, 90, 50), [](SEGMENT& s) { Pick(s); s.box.fill = 4; });
    std::string reply;
    ASSERT_EQ(Run(&QueryFillStyle, 4940, &reply), lc::kNoErr);
    EXPECT_EQ(reply, "-2");
}

// Runs the mapped-bounds query for `key`, mapped onto `onto` when given; *reply the replies.
lc::ErrCode MappedBounds(std::int32_t key, const std::int32_t* onto, std::string* reply,
                         int arguments = 6)
{
    XLCData params;
    XLCData answers;
    const std::int16_t map = onto ? 1 : 0;
    const std::int32_t none[4] = {};
    const std::int32_t* rect = onto ? onto : none;
    EXPECT_EQ(params.PutNextParm(kXLong, &key, 0), lc::kNoErr);
    // The parameters go in by position: the key, the mapping flag, then the four edges of the
    // target rectangle. With arguments at 1 the flag is left out too.
    if (arguments > 1) {
        EXPECT_EQ(params.PutNextParm(kXShort, &map, 0), lc::kNoErr);
    }
    // Pushes arguments - 2 edges: 6 gives all four, 4 only the first two. More than 6 would read
    // past the end of the four-element array.
    for (int i = 0; i + 2 < arguments; ++i) {
        EXPECT_EQ(params.PutNextParm(kXLong, &rect[i], 0), lc::kNoErr);
    }
    CMDCONTEXT c{};
    c.row.id = 4923;
    c.params = &params;
    c.reply = &answers;
    const lc::ErrCode err = QueryObjectBoundsMapped(&c);
    *reply = answers.Describe();
    return err;
}

TEST_F(ObjectQueries, MappedBoundsOfPlainAndTransformedObjects)
{
    const std::int32_t box = Append(Page(), kSegKindBox, MakeRect(100, 200, 300, 600));
    const std::int32_t turned = Append(Page(), kSegKindBox, MakeRect(0, 0, 1, 1));
    Turn(Page(), turned, 90000, MakeRect(-100, -50, 100, 50), ShortPoint(1000, 2000));
    std::string reply;
    ASSERT_EQ(MappedBounds(box, nullptr, &reply), lc::kNoErr);
    EXPECT_EQ(reply, "100,200,300,600");
    const std::int32_t onto[4] = {0, 0, 400, 800};
    ASSERT_EQ(MappedBounds(box, onto, &reply), lc::kNoErr);
    EXPECT_EQ(reply, "0,0,400,800");   // the bounds are the frame mapped from
    // A turned object answers its base rectangle at its reference point, not its bounds.
    ASSERT_EQ(MappedBounds(turned, nullptr, &reply), lc::kNoErr);
    // The base rectangle runs from -100,-50 to 100,50, so it is 200 wide and 100 high; with its
    // top left at 1000,2000 it ends at 1200,2100.
    EXPECT_EQ(reply, "1000,2000,1200,2100");

    EXPECT_EQ(MappedBounds(box + turned + 1000, nullptr, &reply), kErrNoObjectOfKey);
    EXPECT_EQ(MappedBounds(box, onto, &reply, 4), kErrBadValue);   // a rectangle cut short
    // The mapping flag is required even when nothing is to be mapped: a key alone is refused.
    EXPECT_EQ(MappedBounds(box, nullptr, &reply, 1), kErrBadValue);
}

}  // namespace
