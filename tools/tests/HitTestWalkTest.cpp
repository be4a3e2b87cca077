// The hit-test walk over a page of boxes, a line, a group, a frame with content and a box on
// a locked layer: which object a press reports, with which hit code, as the selection and the
// modifier keys change.
#include "tools/HitTestWalk.h"

#include "foundation/ItemTransform.h"
#include "store/Layers.h"
#include "store/PointLists.h"
#include "store/tests/ServiceDoubles.h"
#include "store/services/PaletteServices.h"
#include "view/ViewTransform.h"
#include "store/SegXformStore.h"
#include "tools/Invalidate.h"
#include "tools/TextWrap.h"
#include "tools/ToolState.h"
#include "tools/HitTest.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include <set>
#include <string>

namespace {

// The slack around outlines that Press hands to the walk, in the same units as the page points. A
// press at (201, 50) is 1 off the hollow box's left outline at 200 and counts; one at (420, 80) is
// about 42 off the diagonal line and does not.
constexpr std::int16_t kTol = 5;
constexpr std::uint16_t kCtrl = kLayoutFlagCtrl;
constexpr std::uint16_t kAlt = kLayoutFlagAlt;

// Takes ints so that the tables can use plain literals. The casts narrow without a check, so a
// coordinate must fit in 16 bits, -32768 to 32767.
ShortRect Rect(int left, int top, int right, int bottom)
{
    return ShortRect(static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                     static_cast<std::int16_t>(right), static_cast<std::int16_t>(bottom));
}

class HitTestWalkTest : public ::testing::Test {
protected:
    // Builds the page for each test afresh. A fatal assertion here makes gtest skip the test body,
    // so the tests may take every key below as filled in.
    void SetUp() override
    {
        ASSERT_EQ(pub.Build(), lc::kNoErr);
        ASSERT_EQ(pub.AddLayerAndTransformLists(), lc::kNoErr);
        const HSTORELIST page = pub.PageObjects();
        // Bottom to top.
        filled = Add(page, kSegKindBox, Rect(0, 0, 100, 100), [](SEGMENT* s) { s->box.fill = 1; });
        // Overlaps the filled box from x = 50 to 100 and lies above it, so a press at x = 75 has
        // two candidates while one at x = 20 has just the lower box.
        over = Add(page, kSegKindBox, Rect(50, 0, 150, 100), [](SEGMENT* s) { s->box.fill = 1; });
        // Has a stroke and no fill, so its interior does not answer a press; its outline does.
        hollow = Add(page, kSegKindBox, Rect(200, 0, 300, 100), [](SEGMENT* s) { s->box.strokeWeight = 128; });
        line = Add(page, kSegKindLine, Rect(400, 0, 500, 100), [](SEGMENT* s) {
            s->line.start = ShortPoint(400, 0);
            s->line.end = ShortPoint(500, 100);
            s->line.strokeWeight = 64;
        });
        // A group of two boxes: header, members, end record.
        header = Add(page, kSegKindGroup, Rect(600, 0, 750, 100), [](SEGMENT* s) {
            // The index is an offset in the whole record, 40, less the offset at which the kind
            // part starts. Header and end record share the kind kSegKindGroup, and this word tells
            // them apart.
            s->kindBytes[40 - kSegKindPartOffset] = static_cast<std::uint8_t>(kGroupHeaderWord);
            s->flags2 |= kSeg2GroupMember;
        });
        member1 = Add(page, kSegKindBox, Rect(600, 0, 650, 100), [](SEGMENT* s) { s->box.fill = 1; });
        member2 = Add(page, kSegKindBox, Rect(700, 0, 750, 100), [](SEGMENT* s) { s->box.fill = 1; });
        // The end record carries kSeg2GroupSelected from the start, and the per-case reset in the
        // table test leaves this record out, so the bit stays set there whether or not the group
        // is selected.
        groupEnd = Add(page, kSegKindGroup, Rect(600, 0, 750, 100), [](SEGMENT* s) {
            s->kindBytes[40 - kSegKindPartOffset] = static_cast<std::uint8_t>(kGroupEndWord);
            s->flags2 |= kSeg2GroupMember | kSeg2GroupSelected;
        });
        // Runs after all four records are added because they share the header's key, which exists
        // only once the header has been added. The header names itself too.
        for (const std::int32_t key : {header, member1, member2, groupEnd})
            Edit(page, key, [this](SEGMENT* s) { s->groupKey = header; });
        Edit(page, member1, [](SEGMENT* s) { s->flags2 |= kSeg2GroupMember; });
        Edit(page, member2, [](SEGMENT* s) { s->flags2 |= kSeg2GroupMember; });
        // A frame holding an image.
        const auto [f, c] = pub.AddFrame(page, kSegKindImage);
        frame = f;
        content = c;
        // Frame and content get the same bounds, so a press at (850, 50) lies in both and the
        // modifier keys alone decide which is reported. They live in different lists: the frame
        // among the page objects, the image in the frame contents.
        Edit(page, frame, [](SEGMENT* s) { Shown(s); s->bounds = Rect(800, 0, 900, 100); });
        Edit(pub.FrameContents(), content, [](SEGMENT* s) { Shown(s); s->bounds = Rect(800, 0, 900, 100); });
        // A box on a locked layer.
        LAYERREC rec;
        std::memset(&rec, 0, sizeof rec);
        std::strcpy(rec.name, "Locked");
        rec.flags = kLayerShown | kLayerLocked;
        ASSERT_EQ(AddLayerRecord(CurrentPub().store, CurrentPub().settings.layerListId, -2, &rec, 0),
                  lc::kNoErr);
        locked = Add(page, kSegKindBox, Rect(1000, 0, 1100, 100), [](SEGMENT* s) { s->box.fill = 1; });
        // The key is read from the record after AddLayerRecord has had it by pointer; before that
        // call it is still the zero from memset.
        const std::int32_t lockedLayer = rec.key;
        Edit(page, locked, [lockedLayer](SEGMENT* s) { s->layerKey = lockedLayer; });
        // Comes after the layer has been added and the box moved to it, so that the walk does not
        // judge the box by layer data cached earlier.
        InvalidateLayerCache();
    }

    // Sets the two flags the walk's candidates start with. Add passes it to AddObject as the
    // initialiser, while the frame and its image, which AddFrame makes, get it through Edit.
    static void Shown(SEGMENT* s) { s->flags |= kSegShown | kSegMarqueeSelectable; }

    // Adds in two steps: AddObject makes the record and returns its key, then Edit finds it by
    // that key. The bounds are set before `fill` runs, so `fill` can read or replace them. Later
    // additions to the same list lie above earlier ones.
    template <typename F>
    std::int32_t Add(HSTORELIST list, std::uint8_t kind, ShortRect bounds, F fill)
    {
        const std::int32_t key = pub.AddObject(list, kind, &Shown);
        Edit(list, key, [&](SEGMENT* s) {
            s->bounds = bounds;
            fill(s);
        });
        return key;
    }

    // Finds the record by a linear scan and runs `f` on it in place. The pointer given to `f` is
    // good only during the call, as the element is unlocked straight after. A key that is not in
    // the list changes nothing and reports no failure. The return type must stay void because
    // ASSERT_ macros return from the function.
    template <typename F>
    void Edit(HSTORELIST list, std::int32_t key, F f)
    {
        const std::uint32_t n = FSGetListElementCount(list);
        for (std::uint32_t i = 0; i < n; ++i) {
            auto* s = reinterpret_cast<SEGMENT*>(FSLockElement(list, static_cast<std::int32_t>(i), 0));
            ASSERT_NE(s, nullptr);
            if (s->key == key) {
                f(s);
                // The mark goes to the list's current block, so it has to come while the element
                // just changed is still the locked one, before the unlock below.
                ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(list)), lc::kNoErr);
            }
            lc::IgnoreCode(UnlockListRecord(list), "the lock just taken");
        }
    }

    // Adds to the selection without clearing what was selected before; a test that wants one
    // object selected alone must clear the others first. It searches the page list, so it cannot
    // select the content of a frame.
    void Select(std::int32_t key)
    {
        Edit(pub.PageObjects(), key, [](SEGMENT* s) { s->flags |= kSegSelected | kSegHandlesShown; });
    }
    // A selected group is marked in two ways: the header has the ordinary selection flags, and its
    // members have kSeg2GroupSelected instead.
    void SelectGroup()
    {
        Select(header);
        for (const std::int32_t key : {member1, member2})
            Edit(pub.PageObjects(), key, [](SEGMENT* s) { s->flags2 |= kSeg2GroupSelected; });
    }

    // The press at (x, y) with `flags`: the hit code and the key of the object reported (-1
    // none).
    std::pair<std::uint16_t, std::int32_t> Press(int x, int y, std::uint16_t flags = 0,
                                                 std::uint16_t* part = nullptr)
    {
        // Value-initialised, so nothing but the modifier flags is set. The point travels as
        // separate arguments in page coordinates, not in the event.
        LayoutEvent event{};
        event.flags = flags;
        const HitResult r = HitTestSegments(&event, static_cast<std::int16_t>(x),
                                            static_cast<std::int16_t>(y), kTol);
        // Written on a miss as well, so a caller's earlier part value does not survive.
        if (part)
            *part = r.part;
        std::int32_t key = -1;
        // A list id of -1 means nothing was hit, and the key stays -1. Otherwise the position is
        // turned into a key without descending into a frame, so a frame names itself; content
        // picked with Alt is named because the position then points at the content. EXPECT is used
        // since ASSERT cannot return from a function that yields a value.
        if (r.pos.listId != -1) {
            EXPECT_NE(GetSegKindAtPos(&r.pos, false, &key), 0);
        }
        return {r.code, key};
    }

public:
    PubFixture pub;
    // These have to be public: each TEST_F body is a class derived from this one, and forming
    // &HitTestWalkTest::over there would not compile for a protected member.
    std::int32_t filled = 0, over = 0, hollow = 0, line = 0, header = 0, member1 = 0,
                 member2 = 0, groupEnd = 0, frame = 0, content = 0, locked = 0;
};

// Each row is independent of the one before: the loop clears the selection, applies the row's own,
// presses once and compares code and key.
TEST_F(HitTestWalkTest, PressesReportTheObjectAndCodeAsTheSelectionHas)
{
    enum Sel { kNone, kFilled, kGroup, kFrame, kHollow };
    // Some rows turn on small distances. At x = 451 the line is at y = 51, so (451, 49) is about
    // 1.4 away and hits. The point (675, 50) is inside the group's bounds, 600 to 750, but in the
    // gap between members that end at 650 and start at 700, so it hits nothing.
    struct Case {
        const char* what;
        Sel selected;
        int x, y;
        std::uint16_t flags;
        std::uint16_t code;
        std::int32_t HitTestWalkTest::*key;   // null: nothing
    } cases[] = {
        {"empty space", kNone, 170, 50, 0, kHitNothing, nullptr},
        {"the upper of two filled boxes", kNone, 75, 50, 0, kHitBody, &HitTestWalkTest::over},
        {"the lower box where it shows", kNone, 20, 50, 0, kHitBody, &HitTestWalkTest::filled},
        {"an unselected box above a selected one", kFilled, 75, 50, 0, kHitBody, &HitTestWalkTest::over},
        {"a selected box", kFilled, 20, 50, 0, kHitSelectedBody, &HitTestWalkTest::filled},
        {"a hollow box's middle", kNone, 250, 50, 0, kHitNothing, nullptr},
        {"a hollow box's outline", kNone, 201, 50, 0, kHitBody, &HitTestWalkTest::hollow},
        {"a selected hollow box's handle", kHollow, 300, 100, 0, kHitSelectedBody, &HitTestWalkTest::hollow},
        {"a line", kNone, 451, 49, 0, kHitBody, &HitTestWalkTest::line},
        {"beside a line", kNone, 420, 80, 0, kHitNothing, nullptr},
        {"a group member answers for its group", kNone, 620, 50, 0, kHitBody, &HitTestWalkTest::header},
        {"between a group's members", kNone, 675, 50, 0, kHitNothing, nullptr},
        {"a member with Ctrl alone", kNone, 720, 50, kCtrl, kHitBody, &HitTestWalkTest::member2},
        {"a selected group", kGroup, 720, 50, 0, kHitSelectedBody, &HitTestWalkTest::header},
        {"a frame", kNone, 850, 50, 0, kHitBody, &HitTestWalkTest::frame},
        {"a frame's content with Alt", kNone, 850, 50, kAlt, kHitFixedBody, &HitTestWalkTest::content},
        {"a selected frame's port", kFrame, 850, 0, 0, kHitHandle, &HitTestWalkTest::frame},
        {"a box on a locked layer", kNone, 1050, 50, 0, kHitNothing, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes the previous row's selection. The list has to cover whatever the switch below can
        // select, including both group members, or a later row would run with a leftover
        // selection.
        for (const std::int32_t key : {filled, over, hollow, line, header, member1, member2, frame})
            Edit(pub.PageObjects(), key, [](SEGMENT* s) {
                // The bit operations promote to int, hence the cast back to 16 bits.
                s->flags = static_cast<std::uint16_t>((s->flags & ~(kSegSelected | kSegHandlesShown)) |
                                                      kSegMarqueeSelectable);
                s->flags2 = static_cast<std::uint16_t>(s->flags2 & ~kSeg2GroupSelected);
            });
        switch (c.selected) {
        case kNone: break;
        case kFilled: Select(filled); break;
        case kGroup: SelectGroup(); break;
        case kFrame: Select(frame); break;
        case kHollow: Select(hollow); break;
        }
        const auto [code, key] = Press(c.x, c.y, c.flags);
        EXPECT_EQ(code, c.code);
        // A null member pointer stands for a miss, which Press reports as -1.
        EXPECT_EQ(key, c.key ? this->*c.key : -1);
    }
}

// With nothing selected the first press gives the top box. With that one selected the second goes
// to the box beneath, and with the lowest selected the third starts again at the top. The step
// depends on the selection, so the test must update it between presses as a real click would.
TEST_F(HitTestWalkTest, RepeatedCtrlClicksStepDownThroughTheStackAndStartAgain)
{
    std::vector<std::int32_t> order;
    for (int i = 0; i < 3; ++i) {
        const auto [code, key] = Press(75, 50, kCtrl);
        EXPECT_EQ(code, kHitBody) << i;
        order.push_back(key);
        // The click selects what it hit, alone.
        for (const std::int32_t k : {filled, over})
            Edit(pub.PageObjects(), k, [](SEGMENT* s) {
                s->flags = static_cast<std::uint16_t>(s->flags & ~(kSegSelected | kSegHandlesShown));
            });
        Select(key);
    }
    EXPECT_EQ(order, (std::vector<std::int32_t>{over, filled, over}));
}

TEST_F(HitTestWalkTest, HandlesOfSelectedObjectsAndBadPositions)
{
    Select(filled);
    std::uint16_t part = 0;
    // A corner handle of a box counts only for a held press: the body is reported, the handle
    // kept in the part word.
    EXPECT_EQ(Press(0, 0, 0, &part), std::make_pair(kHitSelectedBody, filled));
    EXPECT_EQ(part, static_cast<std::uint16_t>(MakeHitHandle(0, 0)));
    // Added to the selection; the filled box stays selected too, but lies far from the frame's
    // handles.
    Select(frame);
    EXPECT_EQ(Press(850, 100, 0, &part), std::make_pair(kHitHandle, frame));
    // The handle is given as column, then row, each 0 to 2. For the frame (800, 0, 900, 100) the
    // point (850, 100) is the middle column, 1, and the bottom row, 2.
    EXPECT_EQ(part, static_cast<std::uint16_t>(MakeHitHandle(1, 2)));

    // With the control palette shown, the handle found is handed to it.
    static std::int16_t handed;
    // The variable is static so that the captureless lambda below can write it, and therefore
    // keeps its value between runs. It is set to -1 before each check that relies on it, so that a
    // remaining -1 shows the callback was not called.
    handed = -1;
    PaletteServices palettes = servicetest::QuietPalettes();
    palettes.isPaletteShown = [](std::int16_t type) { return type == kControlPaletteType; };
    palettes.setControlPaletteHandle = [](std::int16_t handle) { handed = handle; };
    ASSERT_EQ(RegisterServices(palettes), lc::kNoErr);
    EXPECT_EQ(Press(850, 100, 0, &part), std::make_pair(kHitHandle, frame));
    EXPECT_EQ(handed, static_cast<std::int16_t>(MakeHitHandle(1, 2)));
    handed = -1;
    EXPECT_EQ(Press(850, 50).second, frame);
    EXPECT_EQ(handed, -1) << "a press on the body hands no handle";
    palettes.isPaletteShown = [](std::int16_t) { return false; };
    ASSERT_EQ(RegisterServices(palettes), lc::kNoErr);
    EXPECT_EQ(Press(850, 100, 0, &part), std::make_pair(kHitHandle, frame));
    EXPECT_EQ(handed, -1) << "a hidden control palette is told nothing";

    // The kind at a position: into the frame when asked; nothing for a stale or empty one.
    LayoutEvent event{};
    const HitResult r = HitTestSegments(&event, 850, 50, kTol);
    std::int32_t key = 0;
    // The same position answers in two ways: with false it names the frame, a box, and with true
    // the image inside it.
    EXPECT_EQ(GetSegKindAtPos(&r.pos, false, &key), kSegKindBox);
    EXPECT_EQ(key, frame);
    EXPECT_EQ(GetSegKindAtPos(&r.pos, true, &key), kSegKindImage);
    EXPECT_EQ(key, content);
    SEGPOS stale = r.pos;
    // Keeps the valid list id and spoils just the index, so the list is found but the element is
    // not.
    stale.index = 999;
    const SEGPOS none{-1, -1, 0};
    for (const SEGPOS& pos : {stale, none}) {
        EXPECT_EQ(GetSegKindAtPos(&pos, true, &key), 0);
        // The key is overwritten with -1 on failure, so the content's key from the call above does
        // not linger.
        EXPECT_EQ(key, -1);
    }
}

TEST_F(HitTestWalkTest, AMaskedObjectIsHitOnlyInsideItsMask)
{
    // The hollow box masked by the filled box: its left outline lies outside the mask.
    Edit(pub.PageObjects(), hollow, [this](SEGMENT* s) { s->maskKey = filled; });
    // The same press hits the hollow box in the table test; here the mask ends at x = 100, so the
    // outline at 200 is cut away.
    EXPECT_EQ(Press(201, 50).first, kHitNothing);
    EXPECT_TRUE(PointInMask(filled, 20, 20));
    EXPECT_FALSE(PointInMask(filled, 201, 50));
    EXPECT_TRUE(PointInMask(123456, 201, 50));   // no such mask: inside
}

// A point list holding `points`; its id.
std::int16_t NewPoints(const std::vector<ShortPoint>& points)
{
    std::int16_t id = -1;
    HSTORELIST list = 0;
    EXPECT_EQ(NewPointList(CurrentPub().store, 1, &id, &list), lc::kNoErr);
    EXPECT_EQ(FSInsertBytes(list, -2, static_cast<std::uint32_t>(points.size()), 0, points.data()),
              lc::kNoErr);
    // The handle is closed but the list stays in the store; the id is what a record keeps to refer
    // to it.
    EXPECT_EQ(CloseListHandle(&list), lc::kNoErr);
    return id;
}

TEST_F(HitTestWalkTest, TurnedObjectsAndPolygonsAreHitByTheirShapeNotTheirBounds)
{
    const HSTORELIST page = pub.PageObjects();
    // A filled 200 x 40 box turned by 45 degrees about its top-left corner (3000, 1000).
    SEGXFORM x{};
    // Angles are in thousandths of a degree, so 45000 is 45 degrees.
    x.rotation = 45000;
    x.baseRect = Rect(3000, 1000, 3200, 1040);
    x.refPoint = ShortPoint(3000, 1000);
    const std::int32_t turned = Add(page, kSegKindBox, Rect(3000, 1000, 3200, 1040),
                                    [](SEGMENT* s) { s->box.fill = 1; });
    DMATRIX m{};
    // The record and its transform are set up inside one edit because CreateSegXformRecord needs
    // the live segment. The matrix must be built before the bounds are derived from it. Those
    // bounds replace the unturned rectangle given to Add: 200 by 40 at 45 degrees spans about (200
    // + 40) x 0.707 = 170 each way.
    Edit(page, turned, [&](SEGMENT* s) {
        ASSERT_EQ(CreateSegXformRecord(GetCurrentSegXformContext(), &x, s), lc::kNoErr);
        BuildSegDMatrix(x, m);
        ShortRect b{};
        ASSERT_TRUE(XformRectBoundsCheckedD(m, x.baseRect, b, PasteboardLimits{ShortRect(-32000, -32000, 32000, 32000), 0, 0}));
        s->bounds = b;
    });
    // Maps a point from the box's own coordinates to the page. The origin there is the box's
    // centre, so the shape covers -100 to 100 across and -20 to 20 down: (95, 15) is just inside a
    // corner and (60, -60) is 40 beyond a long side.
    const auto onPage = [&m](int bx, int by) {
        ShortPoint p(static_cast<std::int16_t>(bx), static_cast<std::int16_t>(by));
        EXPECT_TRUE(XformPointD(p, m));
        return p;
    };
    ShortRect turnedBounds{};
    Edit(page, turned, [&](SEGMENT* s) { turnedBounds = s->bounds; });

    // An L-shaped polygon, filled, and a hollow triangle drawn 2 units wide.
    const std::int16_t ell = NewPoints({{5000, 0}, {5300, 0}, {5300, 100}, {5100, 100},
                                        {5100, 300}, {5000, 300}});
    const std::int32_t filledPolygon = Add(page, kSegKindPolygon, Rect(5000, 0, 5300, 300),
                                           [ell](SEGMENT* s) {
                                               s->polygon.pointListId = ell;
                                               s->polygon.outlineSelector = 1;
                                               s->polygon.fill = 1;
                                           });
    const std::int16_t tri = NewPoints({{6000, 0}, {6400, 0}, {6000, 400}});
    const std::int32_t hollowPolygon = Add(page, kSegKindPolygon, Rect(6000, 0, 6400, 400),
                                           [tri](SEGMENT* s) {
                                               s->polygon.pointListId = tri;
                                               s->polygon.outlineSelector = 1;
                                               s->polygon.strokeWeight = 128;
                                           });

    // The slanted edge of the triangle is where h + v, counted from (6000, 0), equals 400. The
    // point (6203, 200) gives 403, about 2 off the edge, and hits; (6100, 100) and (6300, 300) are
    // each about 141 away, one on either side. The L's missing corner, (5200, 200), is 100 from
    // both inner edges.
    struct Case {
        const char* what;
        ShortPoint at;
        std::uint16_t code;
        std::int32_t key;
    } cases[] = {
        {"the middle of the turned box", onPage(0, 0), kHitBody, turned},
        {"near its far end", onPage(95, 15), kHitBody, turned},
        {"inside its bounds, off its shape", onPage(60, -60), kHitNothing, -1},
        {"the foot of the L", ShortPoint(5050, 250), kHitBody, filledPolygon},
        {"the arm of the L", ShortPoint(5250, 50), kHitBody, filledPolygon},
        {"the L's missing corner", ShortPoint(5200, 200), kHitNothing, -1},
        {"the hollow triangle's edge", ShortPoint(6200, 3), kHitBody, hollowPolygon},
        {"its slanted edge", ShortPoint(6203, 200), kHitBody, hollowPolygon},
        {"inside the hollow triangle", ShortPoint(6100, 100), kHitNothing, -1},
        {"outside it, inside its bounds", ShortPoint(6300, 300), kHitNothing, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Press(c.at.h, c.at.v), std::make_pair(c.code, c.key));
    }
    // Tested with no tolerance, which shows that the earlier miss came from the shape and not from
    // a bounds check. The point sits about 85 from the centre along one axis, which is also half
    // the width of the bounds.
    EXPECT_EQ(RectHitsPoint(turnedBounds, onPage(60, -60).h, onPage(60, -60).v, 0), 1)
        << "the miss lies inside the bounds";

    // A polygon mask clips by its shape.
    const std::int32_t under = Add(page, kSegKindBox, Rect(5000, 0, 5300, 300),
                                   [](SEGMENT* s) { s->box.fill = 1; });
    // Hidden so that it cannot answer a press itself; the hits below then come from the masked
    // box. A mask goes on clipping when it is not shown.
    Edit(page, filledPolygon, [](SEGMENT* s) { s->flags = static_cast<std::uint16_t>(s->flags & ~kSegShown); });
    Edit(page, under, [filledPolygon](SEGMENT* s) { s->maskKey = filledPolygon; });
    EXPECT_EQ(Press(5050, 250), std::make_pair(kHitBody, under));
    EXPECT_EQ(Press(5200, 200).first, kHitNothing);
}

// A text block in a shaped frame is hit inside its frame-shape outline only, by the pointer's
// walk and by the text tool's; one without an outline (or with a list that cannot be read) by
// its text area.
TEST_F(HitTestWalkTest, ATextBlockInAShapedFrameIsHitInsideItsOutline)
{
    const HSTORELIST page = pub.PageObjects();
    // A triangle standing on the block's bottom edge, its apex at the top middle.
    const std::int16_t tri = NewPoints({{7000, 2000}, {7200, 2200}, {6800, 2200}});
    const std::int32_t shaped = Add(page, kSegKindText, Rect(6800, 2000, 7200, 2200),
                                    [tri](SEGMENT* s) {
                                        s->text.frameShapeListId = tri;
                                        s->text.depth = 200;
                                    });
    const std::int32_t plain = Add(page, kSegKindText, Rect(8000, 2000, 8400, 2200),
                                   [](SEGMENT* s) {
                                       s->text.frameShapeListId = -1;
                                       s->text.depth = 200;
                                   });
    // At height y the triangle reaches y - 2000 to either side of x = 7000. At y = 2010 it covers
    // 6990 to 7010, so (7000, 2010) is inside and (6810, 2010) is far outside. The plain block is
    // pressed at the same relative corner and hits, since nothing narrows its area.
    struct Case {
        const char* what;
        int x, y;
        std::int32_t key;   // -1: nothing
    } cases[] = {
        {"inside the triangle", 7000, 2150, shaped},
        {"near the apex, inside", 7000, 2010, shaped},
        {"a top corner of the rectangle, outside the triangle", 6810, 2010, -1},
        {"the other top corner", 7190, 2010, -1},
        {"a corner of the plain block", 8010, 2010, plain},
    };
    const std::int16_t savedState = CurrentToolState();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [code, key] = Press(c.x, c.y);
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(code, c.key == -1 ? kHitNothing : kHitBody);
        // The text tool's walk.
        LayoutEvent event{};
        const ShortPoint at(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y));
        ShortPoint device{};
        // The text tool's walk reads a device point from the event, unlike HitTestSegments, which
        // takes page coordinates, so the point has to be converted first.
        PagePointToDevice(&at, &device);
        event.x = device.h;
        event.y = device.v;
        // The text tool's state is set for this one call and put back at once, so the next row's
        // Press runs under the original tool.
        CurrentToolState() = kToolTextIdle;
        HitTestTextBlocks(&event);
        CurrentToolState() = savedState;
        EXPECT_EQ(event.kind, c.key == -1 ? kHitNothing : kHitBody);
    }
    // A frame-shape list id that names no list: the text area decides.
    Edit(page, shaped, [](SEGMENT* s) { s->text.frameShapeListId = 9999; });
    // The same corner missed while the triangle could be read.
    EXPECT_EQ(Press(6810, 2010), std::make_pair(kHitBody, shaped));
}

TEST_F(HitTestWalkTest, WrapBoundariesOfSelectedObjectsAreHitWhenShownToThePointer)
{
    const HSTORELIST page = pub.PageObjects();
    // The filled box (0, 0, 100, 100) pushes text 20 units away on every side; the hollow one
    // (200, 0, 300, 100) by a triangle around it, relative to its top-left.
    Edit(page, filled, [](SEGMENT* s) {
        s->wrapMode = kWrapModeRect;
        for (std::int16_t& standoff : s->wrapStandoffs)
            standoff = 20;
    });
    // Relative to the hollow box's top-left (200, 0), so on the page the vertices are (170, -30),
    // (330, -30) and (250, 160).
    const std::int16_t tri = NewPoints({{-30, -30}, {130, -30}, {50, 160}});
    Edit(page, hollow, [tri](SEGMENT* s) {
        s->wrapMode = kWrapModePolygon;
        s->wrapListId = tri;
    });
    Select(filled);
    Select(hollow);
    const std::int16_t savedState = CurrentToolState();
    const std::uint16_t savedOptions = CurrentPub().settings.options;
    // Both this tool state and the option below are needed for boundaries to be hit; the end of
    // the test takes them away one at a time.
    CurrentToolState() = kToolPointerSelection;
    CurrentPubChange()->settings.options |= kShowWrapBoundaries;

    // Vertices count from the first point, clockwise from the top-left for the rectangle. Edge n
    // ends at vertex n, so edge 0 is the closing one, from the last vertex to the first: the
    // rectangle's left side, or the triangle's side from (250, 160) to (170, -30). At y = 65 that
    // side is at x = 170 + 80 x 95 / 190 = 210, the point pressed.
    struct Case {
        const char* what;
        int x, y;
        std::uint16_t flags;
        std::uint16_t code;
        std::uint16_t part;
        std::int32_t HitTestWalkTest::*key;
    } cases[] = {
        {"the top-left vertex", -21, -18, 0, kHitWrapVertex, 0, &HitTestWalkTest::filled},
        {"the bottom-left vertex", -20, 120, 0, kHitWrapVertex, 3, &HitTestWalkTest::filled},
        {"the left edge", -22, 50, 0, kHitWrapEdge, 0, &HitTestWalkTest::filled},
        {"the top edge", 40, -17, 0, kHitWrapEdge, 1, &HitTestWalkTest::filled},
        {"the right edge", 120, 60, 0, kHitWrapEdge, 2, &HitTestWalkTest::filled},
        {"the polygon's apex", 252, 158, 0, kHitWrapVertex, 2, &HitTestWalkTest::hollow},
        {"its closing edge", 210, 65, 0, kHitWrapEdge, 0, &HitTestWalkTest::hollow},
        {"with Ctrl no boundary", -21, -18, kCtrl, kHitNothing, 0, nullptr},
        {"the box's corner handle still counts first", 0, 0, 0, kHitSelectedBody, 0,
         &HitTestWalkTest::filled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint16_t part = 0;
        EXPECT_EQ(Press(c.x, c.y, c.flags, &part),
                  std::make_pair(c.code, c.key ? this->*c.key : -1));
        // The part is compared for boundary hits alone, as for the corner handle it holds a handle
        // number and for a miss the table gives no meaning to it.
        if (c.code == kHitWrapEdge || c.code == kHitWrapVertex) {
            EXPECT_EQ(part, c.part);
        }
    }
    // Another tool, or the boundaries hidden: the press is on nothing.
    CurrentToolState() = kToolPointer;
    EXPECT_EQ(Press(-21, -18).first, kHitNothing);
    // The tool goes back first, so that the option is the one thing that differs from the rows
    // that hit.
    CurrentToolState() = kToolPointerSelection;
    CurrentPubChange()->settings.options = savedOptions;
    EXPECT_EQ(Press(-21, -18).first, kHitNothing);
    CurrentToolState() = savedState;
}

}  // namespace
