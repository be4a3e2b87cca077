// Copy, paste and duplicate of page objects through the clipboard slots: the copies get their
// own point lists and keys, land selected beside the originals (or by the last move when
// duplicated), and copies take turns between the slots.
#include "edit/clipboard/CopyPaste.h"

#include "edit/StyleReformat.h"
#include "edit/clipboard/EditOps.h"
#include "edit/clipboard/TransferBlock.h"
#include "store/Groups.h"
#include "store/Layers.h"
#include "store/ListTransfer.h"
#include "store/PageRecords.h"
#include "store/StoreLists.h"
#include "store/NeutralServices.h"
#include "store/services/HyperlinkServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"
#include "tools/ToolState.h"
#include "tools/Undo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The list type the tests give to a polygon's point list. One element is one point, an x and a y
// of 16 bits each, so four numbers go in as two elements.
constexpr std::uint8_t kPointType = 17;
// The factor 3 is the one the view lambdas in SetUp multiply by, so the two must change together.
// A box at left 100 is expected at 100 + 15 = 115 after one nudged paste.
constexpr std::int32_t kNudge = 5 * 3;   // 5 pixels of 3 page units each

// Builds a publication with one page of objects for each test and drives the clipboard calls on it
// directly. Objects are selected by setting flags in their records, and results are read back from
// the page list, where copies follow the originals, so tests can address them by index. The tool
// state, undo record, services and clipboard slots are reached through free functions and outlive
// the fixture object, so SetUp and TearDown have to put them into a known state.
class CopyPasteTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetEditOps();
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        ASSERT_EQ(m_pub.AddLayerAndTransformLists(), lc::kNoErr);
        {
            // The braces end the life of the change object before the services are registered. The
            // limit leaves ample room around objects placed at a few hundred units, so a nudged
            // paste lands at its exact offset and just the test that aims past the edge meets the
            // limit.
            CurrentPubChange change;
            change->settings.pasteboardLimit = ShortRect{-30000, -20000, 30000, 20000};
        }
        ASSERT_EQ(RegisterEditServices(), lc::kNoErr);
        CurrentToolState() = 7;   // the pointer with a selection
        // Starts from the quiet double and replaces the two length conversions. With 3 page units
        // for each pixel, a converted length differs from the pixel count, so an offset left
        // unconverted would show as 5 instead of 15.
        ViewServices view = servicetest::QuietView();
        view.deviceToPageLengthX = [](std::int32_t length) { return length * 3; };
        view.deviceToPageLengthY = [](std::int32_t length) { return length * 3; };
        ASSERT_EQ(RegisterServices(view), lc::kNoErr);
    }
    // The slots outlive the test, so a copy left in one would be there for the next test to paste,
    // and the slot index would not start where the tests expect it.
    void TearDown() override { ResetClipboardForTests(); }

    // Static and taking just the record, so that it can be handed to AddObject as it is or called
    // from a lambda without captures. It also sets the bounds, so a caller wanting others must
    // assign them after this call, not before.
    static void Select(SEGMENT* seg)
    {
        seg->flags |= kSegSelected | kSegShown;
        seg->bounds = ShortRect{100, 200, 300, 400};
    }

    // Returns the page's records as a snapshot by value, in list order. Later pastes do not show
    // in it, so tests call it again after each change. An empty list skips the read, since there
    // would be no element to read into.
    std::vector<SEGMENT> Objects() const
    {
        std::vector<SEGMENT> out(FSGetListElementCount(m_pub.PageObjects()));
        if (!out.empty()) {
            EXPECT_EQ(FSReadBytes(m_pub.PageObjects(), 0, static_cast<std::uint32_t>(out.size()),
                                  out.data()),
                      lc::kNoErr);
        }
        return out;
    }

    PubFixture m_pub;
};

TEST_F(CopyPasteTest, APasteLandsSelectedBesideTheOriginalsWithListsOfItsOwn)
{
    const std::int32_t box = m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, &Select);
    std::int16_t points = -1;
    ASSERT_EQ(NewStoreList(m_pub.Store(), kPointType, &points), lc::kNoErr);
    {
        HSTORELIST list = 0;
        // Throughout these tests the third argument is 1 where the list is about to be changed and
        // 0 where it is just read.
        ASSERT_EQ(FSOpenList(m_pub.Store(), points, 1, &list), lc::kNoErr);
        const std::int16_t xy[4] = {100, 200, 300, 400};
        // The index -2 adds at the end of the list. The count is in elements, not in numbers: the
        // four values make two points, and the pasted copy's list is later expected to count 2.
        ASSERT_EQ(FSInsertBytes(list, -2, 2, 0, xy), lc::kNoErr);
        ASSERT_EQ(FSCloseList(list), lc::kNoErr);
    }
    static std::int16_t s_points;
    // The callback below has no captures, so the list id reaches it through a static. It is
    // assigned apart from the declaration because a static's initializer runs once, while the
    // assignment runs each time the test does.
    s_points = points;
    m_pub.AddObject(m_pub.PageObjects(), kSegKindPolygon, [](SEGMENT* seg) {
        Select(seg);
        seg->polygon.pointListId = s_points;
    });
    // Not selected: stays behind.
    m_pub.AddObject(m_pub.PageObjects(), kSegKindEllipse);

    ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
    EXPECT_EQ(ClipboardObjectCount(), 2);
    EXPECT_EQ(GetEditOpState(), kEditStateOwner);
    ASSERT_EQ(PasteObjects(kPasteNudged, 0, 0), lc::kNoErr);

    const std::vector<SEGMENT> objects = Objects();
    // Three originals plus copies of the two selected ones; the ellipse without the selected flag
    // adds none.
    ASSERT_EQ(objects.size(), 5u);
    int selected = 0;
    // Looks at selected objects alone. The count of 2 after the loop also shows that the paste
    // deselected the originals, as box and polygon would otherwise bring it to 4.
    for (const SEGMENT& seg : objects) {
        if (!IsSegmentSelected(seg))
            continue;
        ++selected;
        EXPECT_NE(std::int32_t{seg.key}, box);
        EXPECT_EQ(std::int16_t{seg.bounds.left}, 100 + kNudge);
        EXPECT_EQ(std::int16_t{seg.bounds.top}, 200 + kNudge);
        if (GetSegKind(seg) == kSegKindPolygon) {
            // The copy must name another list than the original, or editing one polygon would
            // reshape both. Opening the new id in the publication's store and counting two points
            // shows that the list was really made there and filled.
            const std::int16_t copied = seg.polygon.pointListId;
            EXPECT_NE(copied, points);
            HSTORELIST list = 0;
            ASSERT_EQ(FSOpenList(m_pub.Store(), copied, 0, &list), lc::kNoErr);
            EXPECT_EQ(FSGetListElementCount(list), 2u);
            EXPECT_EQ(FSCloseList(list), lc::kNoErr);
        }
    }
    EXPECT_EQ(selected, 2);
    // Text being edited takes the objects in line, never onto the page: with no story open
    // for them they are refused.
    CurrentToolState() = 5;
    EXPECT_EQ(PasteObjects(kPasteNudged, 0, 0), lc::kErrRefused);
    EXPECT_EQ(Objects().size(), 5u);
    CurrentToolState() = 7;
    // Pasting keeps the state; the slot is still there for another paste.
    EXPECT_EQ(GetEditOpState(), kEditStateOwner);
    EXPECT_EQ(ClipboardObjectCount(), 2);
}

TEST_F(CopyPasteTest, CopiesFillSlotsOneAndZeroAndACopyOfNothingKeepsTheLast)
{
    m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, &Select);
    ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
    EXPECT_EQ(ClipboardSlotIndex(), 1);
    ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
    EXPECT_EQ(ClipboardSlotIndex(), 0);
    std::int16_t state = 7;
    ASSERT_EQ(ClearSelection(&state, -1), lc::kNoErr);
    // With nothing selected the copy still answers success, but it does not advance to the other
    // slot: the index stays 0 and the one box copied before can still be pasted.
    ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
    EXPECT_EQ(ClipboardSlotIndex(), 0);
    EXPECT_EQ(ClipboardObjectCount(), 1);
}

TEST_F(CopyPasteTest, ADuplicateAfterAMoveLandsAtTwiceItsOffset)
{
    m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, &Select);
    // The undo record is filled by hand as a finished move of 40 right and 20 down. The box itself
    // is not moved and still stands at 100, 200, so the expected positions count from there.
    UndoState& u = CurrentUndo();
    u.undoString = kUndoStringMove;
    u.move.delta[0] = 40;
    u.move.delta[1] = 20;
    u.move.negated[0] = -40;
    u.move.negated[1] = -20;
    u.undoA = &MoveUndoHook;
    ASSERT_EQ(DuplicateSelection(), lc::kNoErr);
    std::vector<SEGMENT> objects = Objects();
    ASSERT_EQ(objects.size(), 2u);
    // The first duplicate goes twice the move: 2 * 40 = 80 across and 2 * 20 = 40 down, giving
    // left 180 and top 240.
    EXPECT_EQ(std::int16_t{objects[1].bounds.left}, 100 + 80);
    EXPECT_EQ(std::int16_t{objects[1].bounds.top}, 200 + 40);
    // The paste clears the undo but commits nothing: the move is still the last one made
    // final, so the next duplicate of the new copy goes its saved delta plus the move again.
    ASSERT_EQ(DuplicateSelection(), lc::kNoErr);
    objects = Objects();
    ASSERT_EQ(objects.size(), 3u);
    // The first copy is now the selection, so the offset counts from it. The saved 80, 40 plus the
    // move's 40, 20 makes 120, 60, which puts this copy at 300, 300.
    EXPECT_EQ(std::int16_t{objects[2].bounds.left}, 180 + 120);
    EXPECT_EQ(std::int16_t{objects[2].bounds.top}, 240 + 60);
}

// A duplicate or a paste by an offset that would take the copies off the pasteboard stops them
// at its edge as one, so they stay where the user can reach them, as they were arranged.
TEST_F(CopyPasteTest, CopiesPastedPastThePasteboardStopAtItsEdgeAsOne)
{
    m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, &Select);
    m_pub.AddObject(m_pub.PageObjects(), kSegKindEllipse, [](SEGMENT* seg) {
        Select(seg);
        seg->bounds = ShortRect{400, 600, 500, 700};
    });
    const std::vector<SEGMENT> originals = Objects();
    // The distance between the upper left corners of two objects, 300 across and 400 down for the
    // originals. Comparing it for each pasted pair shows whether the pair was shifted as a whole.
    const auto apart = [](const SEGMENT& a, const SEGMENT& b) {
        return std::make_pair(b.bounds.left - a.bounds.left, b.bounds.top - a.bounds.top);
    };
    UndoState& u = CurrentUndo();
    // A move of 20000, -15000 is doubled by the duplicate. The box's left edge would come to 100 +
    // 40000 = 40100, past the board's right limit of 30000 and also more than a signed 16-bit edge
    // can hold.
    u.undoString = kUndoStringMove;
    u.move.delta[0] = 20000;
    u.move.delta[1] = -15000;
    u.move.negated[0] = -20000;
    u.move.negated[1] = 15000;
    u.undoA = &MoveUndoHook;
    ASSERT_EQ(DuplicateSelection(), lc::kNoErr);   // 40000 right, 30000 up
    // No copy is made here by hand, so the paste takes what DuplicateSelection left in the
    // clipboard. The offset is larger than the whole board, which is 60000 wide and 40000 high, so
    // it leads past the left and bottom edges from wherever the objects stand on it.
    ASSERT_EQ(PasteObjects(kPasteOffset, -70000, 45000), lc::kNoErr);
    const std::vector<SEGMENT> objects = Objects();
    ASSERT_EQ(objects.size(), 6u);
    const ShortRect board = CurrentPub().settings.pasteboardLimit;
    // Index 2 and 3 are the duplicate's box and ellipse, 4 and 5 those of the paste. Each must lie
    // wholly inside the limit on all four sides.
    for (std::size_t i = 2; i < objects.size(); ++i) {
        SCOPED_TRACE(i);
        const ShortRect b = objects[i].bounds;
        EXPECT_GE(b.left, board.left);
        EXPECT_LE(b.right, board.right);
        EXPECT_GE(b.top, board.top);
        EXPECT_LE(b.bottom, board.bottom);
    }
    // Steps by pairs, box and ellipse. Had each object been stopped at the right edge by itself,
    // their left edges would stand at 29800 and 29900, 100 apart instead of 300, and the
    // arrangement would be lost.
    for (std::size_t i = 2; i < objects.size(); i += 2)
        EXPECT_EQ(apart(objects[i], objects[i + 1]), apart(originals[0], originals[1])) << i;
    // Each copy stands at the edges it was sent past: right and top, then left and bottom.
    EXPECT_GT(objects[3].bounds.right, board.right - 200);
    // Each check takes the object that is outermost on that side: the box lies further left and
    // higher, the ellipse further right and lower. The 200 units of slack keep the test from
    // fixing the exact resting place while still showing that the copies went to the edge.
    EXPECT_LT(objects[2].bounds.top, board.top + 200);
    EXPECT_LT(objects[4].bounds.left, board.left + 200);
    EXPECT_GT(objects[5].bounds.bottom, board.bottom - 200);
}

}  // namespace

namespace {

TEST_F(CopyPasteTest, ABlockFromAnotherInstanceIsPastedFromTheNextSlot)
{
    m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, &Select);
    ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
    std::vector<std::uint8_t> block;
    // The block is a byte vector of the test's own, so it can be damaged, kept and read back
    // whatever happens to the slots afterwards.
    ASSERT_EQ(WriteTransferBlock(*CurrentClipboardSlot(), &block), lc::kNoErr);
    const std::int16_t before = ClipboardSlotIndex();

    // A damaged block leaves the last copy current.
    std::vector<std::uint8_t> bad = block;
    bad[6] = 0;
    // Starts as true so that the check below proves the refused read itself set it to false.
    bool fetched = true;
    EXPECT_EQ(ReadIntoNextSlot(bad.data(), bad.size(), &fetched), kErrTransferBlock);
    EXPECT_FALSE(fetched);
    EXPECT_EQ(ClipboardSlotIndex(), before);

    ASSERT_EQ(ReadIntoNextSlot(block.data(), block.size(), &fetched), lc::kNoErr);
    EXPECT_TRUE(fetched);
    // The good block goes into the other slot, whereas the damaged one left the index alone. The
    // paste after this therefore takes its object from the block and not from the earlier copy.
    EXPECT_NE(ClipboardSlotIndex(), before);
    EXPECT_EQ(ClipboardObjectCount(), 1);
    ASSERT_EQ(PasteObjects(kPasteNudged, 0, 0), lc::kNoErr);
    const std::vector<SEGMENT> objects = Objects();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(std::int16_t{objects[1].bounds.left}, 100 + kNudge);
    EXPECT_TRUE(IsSegmentSelected(objects[1]));
    EXPECT_FALSE(IsSegmentSelected(objects[0]));
}

// The hyperlinks table's double: object `linkedKey` leads to "Top"; the links made are noted.
struct CarriedLinks {
    // The value -1 stands for no object until a test stores a key here. The lambdas read it at the
    // moment they are called, so it can be set after the services are registered.
    std::int32_t linkedKey = -1;
    // One entry for each link made, in the order of the calls: the key of the object that got it
    // and the name it leads to.
    std::vector<std::pair<std::int32_t, std::string>> made;
};
// One shared record, reachable from the service lambdas, which have no captures. It keeps its
// contents from one test to the next, so each test using it assigns an empty one first.
CarriedLinks& Carried()
{
    static CarriedLinks links;
    return links;
}

TEST_F(CopyPasteTest, ACopiedObjectsHyperlinkGoesWithEachPastedCopy)
{
    Carried() = {};
    HyperlinkServices links = NeutralHyperlinks();
    links.objectHyperlinkTarget = [](const SEGMENT* seg, char* name, std::size_t size) {
        // The name needs four bytes with its terminator, so a smaller buffer gets the answer that
        // there is no link instead of being overrun.
        if (std::int32_t{seg->key} != Carried().linkedKey || size < 4)
            return false;
        std::strcpy(name, "Top");
        return true;
    };
    links.linkObjectToNamed = [](const SEGMENT* seg, const char* name, bool* linked) {
        Carried().made.emplace_back(std::int32_t{seg->key}, name);
        *linked = true;
        return lc::kNoErr;
    };
    ASSERT_EQ(RegisterServices(links), lc::kNoErr);
    Carried().linkedKey = m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, &Select);
    m_pub.AddObject(m_pub.PageObjects(), kSegKindEllipse, &Select);
    ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
    std::vector<std::uint8_t> block;
    // Written while the slot holds the linked box itself, so the later paste from this block shows
    // that the transfer drops the hyperlink and not that there was none to carry.
    ASSERT_EQ(WriteTransferBlock(*CurrentClipboardSlot(), &block), lc::kNoErr);
    ASSERT_EQ(PasteObjects(kPasteNudged, 0, 0), lc::kNoErr);
    ASSERT_EQ(PasteObjects(kPasteNudged, 0, 0), lc::kNoErr);
    std::vector<std::int32_t> boxes;
    for (const SEGMENT& seg : Objects())
        if (GetSegKind(seg) == kSegKindBox && std::int32_t{seg.key} != Carried().linkedKey)
            boxes.push_back(std::int32_t{seg.key});
    ASSERT_EQ(boxes.size(), 2u);
    ASSERT_EQ(Carried().made.size(), 2u) << "the ellipse has none";
    // The links are made in the order of the pastes, which is also the order of the copies on the
    // page. Matching the keys shows that the service is handed the pasted record with its new key
    // and not the one kept in the slot.
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(Carried().made[i].first, boxes[i]);
        EXPECT_EQ(Carried().made[i].second, "Top");
    }

    // Another copy fills the other slot; the block of another instance then comes into the
    // first slot again, with the same keys, and carries no hyperlinks.
    ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
    bool fetched = false;
    ASSERT_EQ(ReadIntoNextSlot(block.data(), block.size(), &fetched), lc::kNoErr);
    ASSERT_TRUE(fetched);
    // A target remembered for the slot by object key would match the keys of the block just read.
    // An empty list after the next paste shows that the earlier copy's target does not pass to
    // what now fills the slot.
    Carried().made.clear();
    ASSERT_EQ(PasteObjects(kPasteNudged, 0, 0), lc::kNoErr);
    EXPECT_TRUE(Carried().made.empty());
    // TearDown does not undo a registration, so the recording doubles are replaced here; otherwise
    // later tests would go on calling them.
    ASSERT_EQ(RegisterServices(NeutralHyperlinks()), lc::kNoErr);
}

TEST_F(CopyPasteTest, AMaskBetweenCopiedObjectsGoesWithTheCopiesAndOneLeftBehindGoes)
{
    // The mask is added first because the ellipse's record has to name its key.
    const std::int32_t mask = m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, &Select);
    static std::int32_t s_mask;
    s_mask = mask;
    m_pub.AddObject(m_pub.PageObjects(), kSegKindEllipse, [](SEGMENT* seg) {
        Select(seg);
        seg->maskKey = s_mask;
    });
    struct Case {
        bool maskCopied;
        const char* what;
    };
    for (const Case& c : {Case{true, "both copied"}, Case{false, "the mask left behind"}}) {
        SCOPED_TRACE(c.what);
        std::int16_t state = 7;
        // The second round runs on the page the first one left, where the pasted copies are still
        // selected. Without this they would be copied along with the objects chosen below.
        ASSERT_EQ(ClearSelection(&state, -1), lc::kNoErr);
        // The original box and ellipse are the first two objects.
        for (std::int32_t i = 0; i < 2; ++i) {
            auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(m_pub.PageObjects(), i, 0));
            ASSERT_NE(seg, nullptr);
            // The ellipse is selected in both rounds, the box just where the case copies the mask
            // too.
            if (i == 1 || c.maskCopied)
                seg->flags |= kSegSelected;
            ASSERT_EQ(MarkListDirty(m_pub.PageObjects()), lc::kNoErr);
            ASSERT_EQ(FSReleaseElement(m_pub.PageObjects()), lc::kNoErr);
        }
        ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
        ASSERT_EQ(PasteObjects(kPasteNudged, 0, 0), lc::kNoErr);
        // The starting values tell the outcomes apart: ellipseMask stays at -1 if no ellipse was
        // pasted, which equals neither a copied mask's key nor the 0 expected when the mask stays
        // behind.
        std::int32_t boxCopy = 0, ellipseMask = -1;
        for (const SEGMENT& seg : Objects()) {
            if (!IsSegmentSelected(seg))
                continue;
            if (GetSegKind(seg) == kSegKindBox)
                boxCopy = seg.key;
            else
                ellipseMask = seg.maskKey;
        }
        // A mask copied along is followed to its copy: the pasted ellipse names the key of the
        // pasted box. A mask left behind becomes 0, no mask, and does not tie the copy to the
        // original box.
        EXPECT_EQ(ellipseMask, c.maskCopied ? boxCopy : 0);
        EXPECT_NE(ellipseMask, mask);
    }
}

}  // namespace

namespace {

// With "paste remembers layers" pasted objects go back to layers of their own layers' names:
// within the publication a name it lacks gives the current layer, from another publication
// the layer is made, at the front of the layer list.
class PasteLayersTest : public CopyPasteTest {
protected:
    // The option is not part of the publication built for each test, so it is switched off here
    // before the base class tears the rest down.
    void TearDown() override
    {
        SetPasteRemembersLayers(0);
        CopyPasteTest::TearDown();
    }
    static std::int16_t LayerList() { return CurrentPub().settings.layerListId; }
    // A layer named `name` added at the end of the publication's layers; its key.
    static std::int32_t AddLayer(const char* name)
    {
        LAYERREC layer{};
        layer.flags = kLayerShown;
        // The record starts zeroed and at most size - 1 characters are copied, so a name that is
        // too long is cut and still ends with a zero.
        std::strncpy(layer.name, name, sizeof layer.name - 1);
        // The record is passed by address because its key is assigned during the call; it is read
        // back just below.
        EXPECT_EQ(AddLayerRecord(CurrentPub().store, LayerList(), -2, &layer, 0), lc::kNoErr);
        return layer.key;
    }
    static std::int32_t KeyOf(const char* name)
    {
        // Starts as kNoLayerKey, the value callers compare with to tell that no layer has the
        // name.
        std::int32_t key = kNoLayerKey;
        EXPECT_EQ(FindLayerKeyByName(CurrentPub().store, LayerList(), name, &key), lc::kNoErr);
        return key;
    }
    // The box selected on layer `layer`.
    void AddBoxOn(std::int32_t layer)
    {
        static std::int32_t s_layer;
        s_layer = layer;
        m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, [](SEGMENT* seg) {
            Select(seg);
            seg->layerKey = s_layer;
        });
    }
    std::int32_t PastedLayer() const
    {
        // Takes the first selected object in list order. That is the pasted one as long as the
        // paste has deselected everything before it, and the page holds a single copied object.
        for (const SEGMENT& seg : Objects())
            if (IsSegmentSelected(seg))
                return seg.layerKey;
        return kNoLayerKey;
    }
};

TEST_F(PasteLayersTest, PastedObjectsGoBackToTheLayersOfTheirNames)
{
    const std::int32_t two = AddLayer("Two");
    AddBoxOn(two);
    ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
    // The box's layer must differ from the current one, or the two pastes below would give the
    // same layer with the option on and off.
    ASSERT_EQ(GetCurLayer(), kDefaultLayerKey);

    SetPasteRemembersLayers(0);
    ASSERT_EQ(PasteObjects(kPasteNudged, 0, 0), lc::kNoErr);
    EXPECT_EQ(PastedLayer(), kDefaultLayerKey) << "without the option: the current layer";

    SetPasteRemembersLayers(1);
    // The same slot is pasted again with just the option changed, so the choice of the layer is
    // made at the paste and not fixed when the object is copied.
    ASSERT_EQ(PasteObjects(kPasteNudged, 0, 0), lc::kNoErr);
    EXPECT_EQ(PastedLayer(), two);
    EXPECT_EQ(GetCurLayer(), kDefaultLayerKey) << "the current layer stays";
}

TEST_F(PasteLayersTest, ALayerTheOtherPublicationLacksIsMadeAtTheFront)
{
    const std::int32_t extra = AddLayer("Extra");
    AddBoxOn(extra);
    ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
    std::vector<std::uint8_t> block;
    ASSERT_EQ(WriteTransferBlock(*CurrentClipboardSlot(), &block), lc::kNoErr);
    // The publication pasted into has no layer of that name.
    std::int32_t at = -1;
    // Records are deleted by their index in the list, so the key is turned into one first.
    ASSERT_EQ(FindLayerIndex(CurrentPub().store, LayerList(), extra, &at), lc::kNoErr);
    ASSERT_EQ(DeleteLayerRecord(CurrentPub().store, LayerList(), at), lc::kNoErr);
    // The record was removed straight from the list, so layer data cached earlier has to be
    // dropped before anything asks for layers again.
    InvalidateLayerCache();
    {
        auto* original = reinterpret_cast<SEGMENT*>(FSLockElement(m_pub.PageObjects(), 0, 1));
        ASSERT_NE(original, nullptr);
        // The original is moved off the deleted layer so that no object on the page names a layer
        // that is gone. It is deselected as well, which leaves PastedLayer just the pasted copy to
        // find.
        original->layerKey = kDefaultLayerKey;
        original->flags = static_cast<std::uint16_t>(original->flags & ~kSegSelected);
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(m_pub.PageObjects())), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(m_pub.PageObjects()), lc::kNoErr);
    }

    SetPasteRemembersLayers(1);
    bool fetched = false;
    // Pasting from the earlier copy would count as staying within the publication, where a missing
    // name gives the current layer. Read from the block, the slot counts as another publication's,
    // and the layer is made instead.
    ASSERT_EQ(ReadIntoNextSlot(block.data(), block.size(), &fetched), lc::kNoErr);
    ASSERT_TRUE(fetched);
    ASSERT_EQ(PasteObjects(kPasteNudged, 0, 0), lc::kNoErr);
    const std::int32_t made = KeyOf("Extra");
    ASSERT_NE(made, kNoLayerKey);
    EXPECT_EQ(PastedLayer(), made);
    std::int32_t index = -1;
    ASSERT_EQ(FindLayerIndex(CurrentPub().store, LayerList(), made, &index), lc::kNoErr);
    EXPECT_EQ(index, 0) << "at the front of the layer list";
    // A second paste finds it by its name and makes no other.
    ASSERT_EQ(PasteObjects(kPasteNudged, 0, 0), lc::kNoErr);
    EXPECT_EQ(PastedLayer(), made);
    // The publication's default layer and the one made by the first paste. A second layer called
    // Extra would make it 3.
    EXPECT_EQ(CountLayers(), 2);
}

}  // namespace

namespace {

// The type used for lists of plain bytes: one element is one byte, so ByteList and ListBytes use
// the length of a vector as the element count.
constexpr std::uint8_t kByteType = 13;

// Groups and placed pictures go through the clipboard whole: a group with its members and end
// record, a picture with its stored copy and its link record with the link's own copy.
class CopyPasteRecordsTest : public CopyPasteTest {
protected:
    // A group of a box and an ellipse, selected as a whole; the header's key.
    std::int32_t AddSelectedGroup()
    {
        // Builds four records in a fixed order that the tests rely on: header, box, ellipse, end
        // record. The header's key is known to the later callbacks through this static, as it is
        // assigned when the first AddObject returns; the header's own callback runs before that
        // and so reads the key from its record.
        static std::int32_t s_header;
        s_header = m_pub.AddObject(m_pub.PageObjects(), kSegKindGroup, [](SEGMENT* seg) {
            Select(seg);
            seg->group.hiddenFromKeySearch = kGroupHeaderWord;
            seg->groupKey = seg->key;
            seg->flags2 |= kSeg2GroupMember;
        });
        // Members and end record are marked as selected through their group in flags2, while
        // kSegSelected itself is set on the header alone. The copy has to gather the whole group
        // from that one selected record.
        for (const std::uint8_t kind : {kSegKindBox, kSegKindEllipse})
            m_pub.AddObject(m_pub.PageObjects(), kind, [](SEGMENT* seg) {
                seg->flags |= kSegShown;
                seg->bounds = ShortRect{100, 200, 300, 400};
                seg->groupKey = s_header;
                seg->flags2 |= kSeg2GroupMember | kSeg2GroupSelected;
            });
        m_pub.AddObject(m_pub.PageObjects(), kSegKindGroup, [](SEGMENT* seg) {
            seg->flags |= kSegShown;
            seg->bounds = ShortRect{100, 200, 300, 400};
            seg->group.hiddenFromKeySearch = kGroupEndWord;
            seg->groupKey = s_header;
            seg->group.reserved32 = seg->key;
            seg->flags2 |= kSeg2GroupMember | kSeg2GroupSelected;
        });
        // The header names its end record, whose key exists only after that record has been added,
        // so this is filled in last. The end record is the newest object and therefore the last of
        // the list.
        LockedObject(s_header)->group.reserved32 = Objects().back().key;
        return s_header;
    }
    // A list of type `type` of `store` holding `bytes`; its id.
    static std::int16_t ByteList(HSTORE store, const std::vector<std::uint8_t>& bytes)
    {
        std::int16_t id = -1;
        EXPECT_EQ(NewStoreList(store, kByteType, &id), lc::kNoErr);
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(store, id, 1, &list), lc::kNoErr);
        EXPECT_EQ(FSInsertBytes(list, -2, static_cast<std::uint32_t>(bytes.size()), 0, bytes.data()),
                  lc::kNoErr);
        EXPECT_EQ(FSCloseList(list), lc::kNoErr);
        return id;
    }
    static std::vector<std::uint8_t> ListBytes(HSTORE store, std::int16_t id)
    {
        HSTORELIST list = 0;
        // A list that cannot be opened gives an empty vector and no failure of its own. Comparing
        // the result with bytes that are not empty then fails, so a missing list is still noticed
        // by the caller.
        if (FSOpenList(store, id, 0, &list) != lc::kNoErr)
            return {};
        std::vector<std::uint8_t> out(FSGetListElementCount(list));
        if (!out.empty()) {
            EXPECT_EQ(FSReadBytes(list, 0, static_cast<std::uint32_t>(out.size()), out.data()),
                      lc::kNoErr);
        }
        EXPECT_EQ(FSCloseList(list), lc::kNoErr);
        return out;
    }
    // The link list of the publication with one record naming a stored copy; its id.
    std::int32_t AddLink(std::int16_t copyList)
    {
        std::int16_t links = -1;
        EXPECT_EQ(NewStoreList(m_pub.Store(), 16, &links), lc::kNoErr);
        {
            CurrentPubChange change;
            // The new list takes the place of the publication's former link list, so a second call
            // would leave just the newer link to be found through the settings.
            change->settings.linkListId = links;
        }
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(m_pub.Store(), links, 1, &list), lc::kNoErr);
        std::uint8_t* fresh = nullptr;
        // Adds one element and leaves it locked, with `fresh` pointing into it. The writes below
        // must therefore come before FSReleaseElement, after which the pointer is no longer to be
        // used.
        EXPECT_EQ(FSInsertElements(list, -2, 1, 1, &fresh), lc::kNoErr);
        std::int32_t id = -1;
        // The record's id fills its last four bytes, 328 to 331, and is there once the element is
        // inserted. The fields are copied with memcpy because the record is handled as raw bytes
        // at fixed offsets.
        std::memcpy(&id, fresh + 328, sizeof id);
        const std::uint16_t flags = 0x0080;   // the publication keeps a copy of the file
        std::memcpy(fresh + 304, &flags, sizeof flags);
        std::memcpy(fresh + 312, &copyList, sizeof copyList);
        const std::int16_t none = -1;
        for (const std::size_t at : {314u, 316u, 326u})
            std::memcpy(fresh + at, &none, sizeof none);
        fresh[318] = 10;
        FSSetListChanged(list);
        EXPECT_EQ(FSMarkModified(FSGetListCurrentBlock(list)), lc::kNoErr);
        EXPECT_EQ(FSReleaseElement(list), lc::kNoErr);
        EXPECT_EQ(FSCloseList(list), lc::kNoErr);
        return id;
    }
    // The link record `id` of the current publication: its copy list.
    static std::int16_t LinkCopyList(std::int32_t id)
    {
        HSTORELIST list = 0;
        if (FSOpenList(CurrentPub().store, CurrentPub().settings.linkListId, 0, &list) != lc::kNoErr)
            return -2;
        std::uint8_t rec[332] = {};
        // A negative index means that no record has the id. The function then answers -2, as it
        // does when the list cannot be opened, which keeps both apart from the -1 written in
        // records for no list.
        const std::int32_t at = FSIndexOfId(list, id);
        if (at >= 0) {
            EXPECT_EQ(FSReadBytes(list, at, 1, rec), lc::kNoErr);
        }
        EXPECT_EQ(FSCloseList(list), lc::kNoErr);
        std::int16_t copy = -2;
        if (at >= 0)
            std::memcpy(&copy, rec + 312, sizeof copy);
        return copy;
    }
    // The one selected object copied, pasted, and pasted again from another instance that
    // read the copy's transfer block.
    static void CopyAndPasteTwice()
    {
        // Leaves the original at index 0, the copy pasted within the publication at 1 and the one
        // from the transfer block at 2. The assertions end just this helper when they fail, so
        // callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
        ASSERT_EQ(ClipboardObjectCount(), 1);
        std::vector<std::uint8_t> block;
        ASSERT_EQ(WriteTransferBlock(*CurrentClipboardSlot(), &block), lc::kNoErr);
        ASSERT_EQ(PasteObjects(kPasteNudged, 0, 0), lc::kNoErr);
        bool fetched = false;
        ASSERT_EQ(ReadIntoNextSlot(block.data(), block.size(), &fetched), lc::kNoErr);
        ASSERT_TRUE(fetched);
        ASSERT_EQ(PasteObjects(kPasteNudged, 0, 0), lc::kNoErr);
    }
    SEGMENT* LockedObject(std::int32_t key)
    {
        auto* seg = reinterpret_cast<SEGMENT*>(
            FSLockElement(m_pub.PageObjects(), FSIndexOfId(m_pub.PageObjects(), key), 1));
        if (seg) {
            EXPECT_EQ(FSMarkModified(FSGetListCurrentBlock(m_pub.PageObjects())), lc::kNoErr);
            EXPECT_EQ(FSReleaseElement(m_pub.PageObjects()), lc::kNoErr);
        }
        return seg;
    }
};

TEST_F(CopyPasteRecordsTest, AGroupIsPastedWholeAsAGroupOfItsOwn)
{
    const std::int32_t header = AddSelectedGroup();
    ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
    EXPECT_EQ(ClipboardObjectCount(), 4) << "header, two members and the end record";
    EXPECT_NE(CurrentClipboardSlot()->flags & kSlotHasGroup, 0);
    ASSERT_EQ(PasteObjects(kPasteNudged, 0, 0), lc::kNoErr);

    const std::vector<SEGMENT> objects = Objects();
    ASSERT_EQ(objects.size(), 8u);
    // The originals fill index 0 to 3 and the copies 4 to 7 in the same order, so index 4 is the
    // new header and 7 the new end record.
    const SEGMENT& copy = objects[4];
    const std::int32_t group = copy.key;
    ASSERT_NE(group, header);
    EXPECT_EQ(GetSegKind(copy), kSegKindGroup);
    EXPECT_EQ(std::int32_t{copy.groupKey}, group);
    EXPECT_TRUE(IsSegmentSelected(copy));
    EXPECT_EQ(std::int32_t{copy.group.reserved32}, std::int32_t{objects[7].key})
        << "the header names the copied end record";
    for (std::size_t i = 5; i < 8; ++i) {
        EXPECT_EQ(std::int32_t{objects[i].groupKey}, group) << i;
        // Just the pasted header carries the selection flag. The other three are selected through
        // the group, so a further copy or move takes the group as a whole.
        EXPECT_EQ(objects[i].flags & kSegSelected, 0) << i;
        EXPECT_EQ(objects[i].flags2 & (kSeg2GroupMember | kSeg2GroupSelected),
                  kSeg2GroupMember | kSeg2GroupSelected)
            << i;
        EXPECT_EQ(std::int16_t{objects[i].bounds.left}, 100 + kNudge) << "moved with the group";
    }
    // The end record refers to itself, as in the original group. Had the field been copied without
    // mapping it, it would still hold the key of the original's end record.
    EXPECT_EQ(std::int32_t{objects[7].group.reserved32}, std::int32_t{objects[7].key});
    // The originals keep their own group.
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_EQ(std::int32_t{objects[i].groupKey}, header);
}

TEST_F(CopyPasteRecordsTest, AMemberSelectedInsideItsGroupIsCopiedWithoutIt)
{
    AddSelectedGroup();
    // Only the ellipse selected, inside its group.
    std::vector<SEGMENT> objects = Objects();
    // The group is opened by hand: the header loses its selection, the members and end record lose
    // the group selection, and the ellipse at index 2 alone is selected. The membership itself
    // stays in the records.
    LockedObject(objects[0].key)->flags &= static_cast<std::uint16_t>(~kSegSelected);
    for (std::size_t i = 1; i < 4; ++i)
        LockedObject(objects[i].key)->flags2 &= static_cast<std::uint16_t>(~kSeg2GroupSelected);
    LockedObject(objects[2].key)->flags |= kSegSelected;
    ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
    ASSERT_EQ(ClipboardObjectCount(), 1);
    ASSERT_EQ(PasteObjects(kPasteNudged, 0, 0), lc::kNoErr);
    objects = Objects();
    ASSERT_EQ(objects.size(), 5u);
    EXPECT_EQ(GetSegKind(objects[4]), kSegKindEllipse);
    // With its header not copied, the ellipse would otherwise name a group in which it has no
    // place. The copy therefore loses both the group key and the member flag and stands on its own
    // as the fifth object.
    EXPECT_EQ(std::int32_t{objects[4].groupKey}, -1);
    EXPECT_EQ(objects[4].flags2 & kSeg2GroupMember, 0);
    EXPECT_TRUE(IsSegmentSelected(objects[4]));
}

// Within the publication and from another instance through the transfer block: the pasted
// picture has a stored copy of its own with the same bytes and a link record of its own whose
// copy of the file is a list of its own.
TEST_F(CopyPasteRecordsTest, APlacedPictureGoesWithItsStoredCopyAndItsLink)
{
    const std::vector<std::uint8_t> screen = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::vector<std::uint8_t> file = {'P', 'N', 'G', 0, 42};
    static std::int16_t s_data;
    static std::int32_t s_link;
    // The stored picture and the linked file's copy get different bytes, so a paste that mixed up
    // the two lists would fail the comparisons below.
    s_data = ByteList(m_pub.Store(), screen);
    const std::int16_t fileCopy = ByteList(m_pub.Store(), file);
    s_link = AddLink(fileCopy);
    m_pub.AddObject(m_pub.PageObjects(), 10, [](SEGMENT* seg) {
        Select(seg);
        seg->graphic.dataListId = s_data;
        seg->graphic.linkId = s_link;
    });
    ASSERT_NO_FATAL_FAILURE(CopyAndPasteTwice());

    const std::vector<SEGMENT> objects = Objects();
    ASSERT_EQ(objects.size(), 3u);
    // These start with the original's ids, and each pasted copy adds its own. The second copy is
    // thus compared with the first as well as with the original, which shows that no two of them
    // share a list or a link.
    std::vector<std::int16_t> dataLists = {s_data};
    std::vector<std::int32_t> links = {s_link};
    std::vector<std::int16_t> fileCopies = {fileCopy};
    for (std::size_t i = 1; i < 3; ++i) {
        const SEGMENT& pasted = objects[i];
        ASSERT_EQ(GetSegKind(pasted), 10);
        const std::int16_t data = pasted.graphic.dataListId;
        const std::int32_t link = pasted.graphic.linkId;
        EXPECT_EQ(std::count(dataLists.begin(), dataLists.end(), data), 0) << i;
        EXPECT_EQ(ListBytes(m_pub.Store(), data), screen) << i;
        ASSERT_NE(link, -1) << i;
        EXPECT_EQ(std::count(links.begin(), links.end(), link), 0) << i;
        const std::int16_t copy = LinkCopyList(link);
        // An id that LinkCopyList could not find also passes this check, since -2 is not in the
        // vector. The comparison of the bytes on the next line is what shows that the list exists.
        EXPECT_EQ(std::count(fileCopies.begin(), fileCopies.end(), copy), 0) << i;
        EXPECT_EQ(ListBytes(m_pub.Store(), copy), file) << i;
        dataLists.push_back(data);
        links.push_back(link);
        fileCopies.push_back(copy);
    }
    // Emptied, the slot lets go of the picture's stored copy and of its link's copy.
    PUBCONTEXT* slot = CurrentClipboardSlot();
    // The ids have to be read out before the slot is cleared, because its records are the only
    // place that names them. They belong to the slot's own store and mean nothing in the
    // publication's.
    std::vector<SEGMENT> held(1);
    {
        HSTORELIST list = 0;
        ASSERT_EQ(FSOpenList(slot->store, slot->pageListId, 0, &list), lc::kNoErr);
        ASSERT_EQ(FSReadBytes(list, 0, 1, held.data()), lc::kNoErr);
        ASSERT_EQ(FSCloseList(list), lc::kNoErr);
    }
    std::uint8_t link[332] = {};
    {
        HSTORELIST list = 0;
        ASSERT_EQ(FSOpenList(slot->store, slot->linkListId, 0, &list), lc::kNoErr);
        ASSERT_EQ(FSReadBytes(list, FSIndexOfId(list, held[0].graphic.linkId), 1, link), lc::kNoErr);
        ASSERT_EQ(FSCloseList(list), lc::kNoErr);
    }
    std::int16_t linkCopy = -1;
    std::memcpy(&linkCopy, link + 312, sizeof linkCopy);
    // Proves that the list is there and filled beforehand, so that the failing opens after the
    // clearing mean it was released and not that the id was wrong from the start.
    ASSERT_EQ(ListBytes(slot->store, linkCopy), file);
    ASSERT_EQ(ClearClipboardSlot(slot), lc::kNoErr);
    HSTORELIST gone = 0;
    EXPECT_NE(FSOpenList(slot->store, held[0].graphic.dataListId, 0, &gone), lc::kNoErr);
    EXPECT_NE(FSOpenList(slot->store, linkCopy, 0, &gone), lc::kNoErr);
}

// An image goes as a placed picture does, with a stored copy and a link of its own; its
// colour-engine entries stay the original's (the copy gets its own when it is drawn).
TEST_F(CopyPasteRecordsTest, AnImageGoesWithItsStoredCopyAndLinkButNotItsEngineEntries)
{
    const std::vector<std::uint8_t> screen = {9, 8, 7, 6};
    static std::int16_t s_data;
    static std::int32_t s_link;
    s_data = ByteList(m_pub.Store(), screen);
    s_link = AddLink(ByteList(m_pub.Store(), {'T', 'I', 'F'}));
    m_pub.AddObject(m_pub.PageObjects(), kSegKindImage, [](SEGMENT* seg) {
        Select(seg);
        seg->graphic.dataListId = s_data;
        seg->graphic.linkId = s_link;
        // Two marker values that are easy to tell from 0. The pasted copies must hold 0 in both
        // fields, and the original must still have 72 at the end, so the copying clears the copy's
        // record and leaves the source alone.
        seg->graphic.cmsHandle68 = 68;
        seg->graphic.cmsHandle72 = 72;
        seg->graphic.imageRef = -1;
    });
    ASSERT_NO_FATAL_FAILURE(CopyAndPasteTwice());

    const std::vector<SEGMENT> objects = Objects();
    ASSERT_EQ(objects.size(), 3u);
    for (std::size_t i = 1; i < 3; ++i) {
        const SEGMENT& pasted = objects[i];
        ASSERT_EQ(GetSegKind(pasted), kSegKindImage) << i;
        const std::int16_t data = pasted.graphic.dataListId;
        const std::int32_t link = pasted.graphic.linkId;
        EXPECT_NE(data, s_data) << i;
        EXPECT_EQ(ListBytes(m_pub.Store(), data), screen) << i;
        EXPECT_NE(link, s_link) << i;
        EXPECT_EQ(ListBytes(m_pub.Store(), LinkCopyList(link)),
                  (std::vector<std::uint8_t>{'T', 'I', 'F'})) << i;
        EXPECT_EQ(std::uint32_t{pasted.graphic.cmsHandle68}, 0u) << i;
        EXPECT_EQ(std::uint32_t{pasted.graphic.cmsHandle72}, 0u) << i;
    }
    // Read from the page after both pastes, so a clearing done on the source record instead of the
    // copy would show here.
    EXPECT_EQ(std::uint32_t{objects[0].graphic.cmsHandle72}, 72u) << "the original keeps its own";
}

// The inks an image names, pasted into a publication whose inks lie elsewhere, are that
// publication's inks of the same names; a count past the eight ids the record holds reads as
// eight.
TEST_F(CopyPasteRecordsTest, AnImagesInksAreMappedByNameIntoAnotherPublication)
{
    std::int16_t inks = -1;
    ASSERT_EQ(NewStoreList(m_pub.Store(), kInkRecordType, &inks), lc::kNoErr);
    CurrentPubChange()->settings.inkListId = inks;
    // Appends an ink and returns its id, which the list has placed in the last four bytes of the
    // record. The name is written at the start of the record, where the mapping by name finds it.
    auto addInk = [inks](const char* name) {
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(CurrentPub().store, inks, 1, &list), lc::kNoErr);
        std::uint8_t* fresh = nullptr;
        EXPECT_EQ(FSInsertElements(list, -2, 1, 1, &fresh), lc::kNoErr);
        std::int32_t id = -1;
        std::memcpy(&id, fresh + kInkRecordSize - 4, sizeof id);
        std::strcpy(reinterpret_cast<char*>(fresh), name);
        EXPECT_EQ(FSMarkModified(FSGetListCurrentBlock(list)), lc::kNoErr);
        EXPECT_EQ(FSReleaseElement(list), lc::kNoErr);
        EXPECT_EQ(FSCloseList(list), lc::kNoErr);
        return id;
    };
    addInk("Cyan");
    static std::int32_t s_gold;
    s_gold = addInk("Gold");
    m_pub.AddObject(m_pub.PageObjects(), kSegKindImage, [](SEGMENT* seg) {
        Select(seg);
        seg->graphic.dataListId = -1;
        seg->graphic.linkId = -1;
        seg->graphic.imageRef = -1;
        // The count is deliberately far above the eight ids filled in below. Taken at its word,
        // 200 ids of four bytes would be read from a record with room for eight.
        seg->graphic.word82 = 200;
        for (std::size_t i = 0; i < 8; ++i)
            std::memcpy(seg->graphic.imageData84 + 4 * i, &s_gold, sizeof s_gold);
    });
    ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
    std::vector<std::uint8_t> block;
    ASSERT_EQ(WriteTransferBlock(*CurrentClipboardSlot(), &block), lc::kNoErr);

    // The publication pasted into holds its gold ink under another id.
    {
        HSTORELIST list = 0;
        ASSERT_EQ(FSOpenList(CurrentPub().store, inks, 1, &list), lc::kNoErr);
        // Index 1 is the Gold added second. It is removed just now, after the block was written,
        // so the block still names the old id while the publication no longer has it.
        ASSERT_EQ(FSChangeElements(list, 1, 1, 1, 0, 0), lc::kNoErr);
        ASSERT_EQ(FSCloseList(list), lc::kNoErr);
    }
    // Another ink is added ahead of the new Gold, so a mapping that went by position instead of by
    // name would end at the wrong ink.
    addInk("Magenta");
    const std::int32_t gold = addInk("Gold");
    // If both ids were equal, an id copied without any mapping would pass the checks below and the
    // test would prove nothing.
    ASSERT_NE(gold, s_gold);
    bool fetched = false;
    ASSERT_EQ(ReadIntoNextSlot(block.data(), block.size(), &fetched), lc::kNoErr);
    ASSERT_TRUE(fetched);
    ASSERT_EQ(PasteObjects(kPasteNudged, 0, 0), lc::kNoErr);

    const std::vector<SEGMENT> objects = Objects();
    ASSERT_EQ(objects.size(), 2u);
    const SEGMENT& pasted = objects[1];
    // The count of 200 comes out as 8, and each of the eight ids is expected to be the new Gold's.
    EXPECT_EQ(std::uint16_t{pasted.graphic.word82}, 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        std::int32_t ink = -1;
        std::memcpy(&ink, pasted.graphic.imageData84 + 4 * i, sizeof ink);
        EXPECT_EQ(ink, gold) << i;
    }
}

}  // namespace

namespace {

// A frame goes with its picture: the pasted frame holds a content of its own, linked both
// ways, with a stored copy of its own; from another instance as well.
TEST_F(CopyPasteRecordsTest, AFrameIsPastedWithItsContent)
{
    const std::vector<std::uint8_t> screen = {9, 8, 7, 6};
    const std::int16_t data = ByteList(m_pub.Store(), screen);
    const auto [frame, content] = m_pub.AddFrame(m_pub.PageObjects(), 10);
    {
        SEGMENT* seg = LockedObject(frame);
        ASSERT_NE(seg, nullptr);
        // Just the frame is selected. Its content stands in a list of its own, apart from the page
        // objects, and the clipboard counts the pair as one object.
        Select(seg);
        auto* held = reinterpret_cast<SEGMENT*>(FSLockElement(
            m_pub.FrameContents(), FSIndexOfId(m_pub.FrameContents(), content), 1));
        ASSERT_NE(held, nullptr);
        // The content gets a stored copy but no link, so the list of bytes is the one thing
        // besides the records that has to be duplicated.
        held->graphic.dataListId = data;
        held->graphic.linkId = -1;
        held->bounds = ShortRect{110, 210, 290, 390};
        held->maskKey = 0;
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(m_pub.FrameContents())), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(m_pub.FrameContents()), lc::kNoErr);
    }
    ASSERT_NO_FATAL_FAILURE(CopyAndPasteTwice());

    const std::vector<SEGMENT> objects = Objects();
    ASSERT_EQ(objects.size(), 3u);
    std::vector<std::int16_t> dataLists = {data};
    for (std::size_t i = 1; i < 3; ++i) {
        const SEGMENT& pasted = objects[i];
        ASSERT_NE(pasted.frameFlags & kFrameIsFrame, 0) << i;
        const std::int32_t key = pasted.contentKey;
        ASSERT_NE(key, -1) << i;
        ASSERT_NE(key, content) << i;
        // The content is looked up in the publication's content list and not on the page. A
        // negative index would mean that the pasted frame names a content that was never added
        // there.
        const std::int32_t at = FSIndexOfId(m_pub.FrameContents(), key);
        ASSERT_GE(at, 0) << i;
        SEGMENT held{};
        ASSERT_EQ(FSReadBytes(m_pub.FrameContents(), at, 1, &held), lc::kNoErr);
        // The link back: the frame names the content by contentKey, and the content must name the
        // pasted frame here, not the original one.
        EXPECT_EQ(std::int32_t{held.frameKey}, std::int32_t{pasted.key}) << i;
        EXPECT_EQ(GetSegKind(held), 10) << i;
        const std::int16_t list = held.graphic.dataListId;
        EXPECT_EQ(std::count(dataLists.begin(), dataLists.end(), list), 0) << i;
        EXPECT_EQ(ListBytes(m_pub.Store(), list), screen) << i;
        dataLists.push_back(list);
    }
    // The original's content and one for each of the two pastes, so neither a shared content nor a
    // leftover one goes unnoticed.
    EXPECT_EQ(FSGetListElementCount(m_pub.FrameContents()), 3u);
}

// A frame content's hyperlink goes with the content pasted into the frame's copy; a copy from
// another instance (the transfer block) carries none.
TEST_F(CopyPasteRecordsTest, AFrameContentsHyperlinkGoesWithTheContent)
{
    Carried() = {};
    HyperlinkServices links = NeutralHyperlinks();
    links.objectHyperlinkTarget = [](const SEGMENT* seg, char* name, std::size_t size) {
        if (std::int32_t{seg->key} != Carried().linkedKey || size < 4)
            return false;
        std::strcpy(name, "Top");
        return true;
    };
    links.linkObjectToNamed = [](const SEGMENT* seg, const char* name, bool* linked) {
        Carried().made.emplace_back(std::int32_t{seg->key}, name);
        *linked = true;
        return lc::kNoErr;
    };
    ASSERT_EQ(RegisterServices(links), lc::kNoErr);
    const auto [frame, content] = m_pub.AddFrame(m_pub.PageObjects(), 10);
    // The link belongs to the content's key, not to that of the selected frame, so the copy has to
    // ask for the hyperlink of the content as well.
    Carried().linkedKey = content;
    {
        SEGMENT* seg = LockedObject(frame);
        ASSERT_NE(seg, nullptr);
        Select(seg);
        auto* held = reinterpret_cast<SEGMENT*>(FSLockElement(
            m_pub.FrameContents(), FSIndexOfId(m_pub.FrameContents(), content), 1));
        ASSERT_NE(held, nullptr);
        // No stored copy and no link record, which keeps this test to the hyperlink alone.
        held->graphic.dataListId = -1;
        held->graphic.linkId = -1;
        held->maskKey = 0;
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(m_pub.FrameContents())), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(m_pub.FrameContents()), lc::kNoErr);
    }
    ASSERT_NO_FATAL_FAILURE(CopyAndPasteTwice());
    const std::vector<SEGMENT> objects = Objects();
    ASSERT_EQ(objects.size(), 3u);
    // Index 1 is the frame pasted within the publication. The single link made must name its
    // content, since the second paste, at index 2, came from the transfer block.
    const std::int32_t pastedContent = objects[1].contentKey;
    ASSERT_NE(pastedContent, -1);
    ASSERT_EQ(Carried().made.size(), 1u) << "the frame itself has none; the block carries none";
    EXPECT_EQ(Carried().made[0].first, pastedContent);
    EXPECT_EQ(Carried().made[0].second, "Top");
    ASSERT_EQ(RegisterServices(NeutralHyperlinks()), lc::kNoErr);
}

}  // namespace
