// The layers palette's rows over a publication of three layers (the default layer on top, B,
// C at the bottom) with a box of each on page 1, page 2 and the right master: rows as stored,
// an eye drag over two rows, the rows after a layer write fails at every point, the keys the
// menu commands get, selected rows dropped below the last, the current layer following the
// selection, and the layers that refuse the tools.
#include "color/LayersList.h"
#include "color/LayersPane.h"

#include "store/LayerCommands.h"
#include "store/Layers.h"
#include "store/services/ShellServices.h"
#include "store/services/ToolsServices.h"
#include "store/tests/LayeredPubFixture.h"

#include "platform/store/Store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Names()
{
    std::string out;
    for (const LayerRow& r : LayersList().rows)
        out += (out.empty() ? "" : " ") + r.name;
    return out;
}

// Every row shows the state its layer record holds.
void ExpectRowsAsStored()
{
    const auto& rows = LayersList().rows;
    ASSERT_EQ(static_cast<std::int32_t>(rows.size()), CountLayers());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        LAYERREC rec;
        ASSERT_EQ(ReadLayerRecord(CurrentPub().store, CurrentPub().settings.layerListId,
                                  static_cast<std::int32_t>(i), &rec),
                  lc::kNoErr);
        const std::int32_t key = rec.key;
        EXPECT_EQ(rows[i].key, key);
        EXPECT_EQ(rows[i].hidden != 0, (rec.flags & kLayerShown) == 0) << "row " << i;
        EXPECT_EQ(rows[i].locked != 0, (rec.flags & kLayerLocked) != 0) << "row " << i;
    }
}

class LayersListTest : public LayeredPubFixture {
protected:
    void SetUp() override
    {
        savetest::SaveCloseFixture::SetUp();
        if (HasFatalFailure())
            return;
        MakeLayers("Default");
        if (HasFatalFailure())
            return;
        ASSERT_EQ(RegisterLayersList(), lc::kNoErr);
        ASSERT_EQ(ReloadLayerRows(0, -1), lc::kNoErr);
    }

    void TearDown() override
    {
        RemoveLayerRows(-1);
        LayeredPubFixture::TearDown();
    }

    void Select(std::initializer_list<int> rows)
    {
        for (LayerRow& r : LayersList().rows)
            r.selected = false;
        for (const int r : rows)
            LayersList().rows[static_cast<std::size_t>(r)].selected = true;
    }

    std::int32_t KeyOf(int row) const { return LayersList().rows[static_cast<std::size_t>(row)].key; }
};

TEST_F(LayersListTest, RowsFollowTheStoredLayersAndTheCurrentLayer)
{
    EXPECT_EQ(Names(), "Default B C");
    EXPECT_EQ(LayersList().rows[0].key, kDefaultLayerKey);
    EXPECT_EQ(LayersList().current, 0);
    ExpectRowsAsStored();
    // A layer written by the store's operations shows in its row at once.
    ASSERT_EQ(SetLayerLocked(m_c, 1), lc::kNoErr);
    EXPECT_EQ(LayersList().rows[2].locked, 1);
    ASSERT_EQ(SelectLayerRow(m_b), lc::kNoErr);
    EXPECT_EQ(GetCurLayer(), m_b);
    EXPECT_EQ(LayersList().current, 1);
}

TEST_F(LayersListTest, AnEyeDragOverTwoRowsHidesBothLayers)
{
    EXPECT_EQ(SetLayerRowsState(1, 2, kLayerEye, false), 2);
    // Dragging again over rows already hidden changes nothing.
    EXPECT_EQ(SetLayerRowsState(2, 1, kLayerEye, false), 0);
    ASSERT_EQ(ApplyRowFlagsToLayers(kLayerEye), lc::kNoErr);
    EXPECT_EQ(IsLayerShown(kDefaultLayerKey), 1);
    EXPECT_EQ(IsLayerShown(m_b), 0);
    EXPECT_EQ(IsLayerShown(m_c), 0);
    ExpectRowsAsStored();
    // The lock column, from a click on the top row dragged to the last.
    ASSERT_EQ(ToggleLayerColumn(0, kLayerLock, 2), lc::kNoErr);
    for (const std::int32_t key : {kDefaultLayerKey, m_b, m_c})
        EXPECT_EQ(IsLayerLocked(key), 1);
}

// A write that fails part way leaves some layers changed and others not: whichever store
// operation fails, the rows end showing what is stored.
TEST_F(LayersListTest, RowsShowTheStoredStatesAfterAFailedWrite)
{
    int failures = 0;
    for (int n = 1; n <= 40; ++n) {
        for (const std::int32_t key : {kDefaultLayerKey, m_b, m_c})
            ASSERT_EQ(SetLayerShown(key, 1), lc::kNoErr);
        ASSERT_EQ(ReloadLayerRows(0, -1), lc::kNoErr);
        SetLayerRowsState(0, 2, kLayerEye, false);
        FSFaults().Arm(n, lc::FaultRepeat::Once);
        const lc::ErrCode err = ApplyRowFlagsToLayers(kLayerEye);
        const int injected = FSFaults().Disarm();
        if (injected == 0) {
            EXPECT_EQ(err, lc::kNoErr);
            break;
        }
        if (err != lc::kNoErr)
            ++failures;
        SCOPED_TRACE("failing store operation " + std::to_string(n));
        ExpectRowsAsStored();
    }
    EXPECT_GT(failures, 0);
}

TEST_F(LayersListTest, SelectedKeysStartWithTheCurrentLayer)
{
    ASSERT_EQ(SelectLayerRow(m_b), lc::kNoErr);
    Select({0, 1, 2});
    std::vector<std::int32_t> keys = SelectedLayerKeys();
    EXPECT_EQ(keys, (std::vector<std::int32_t>{m_b, kDefaultLayerKey, m_c, 0}));
    // The current layer's row not selected: nothing.
    Select({0, 2});
    EXPECT_EQ(SelectedLayerKeys(), (std::vector<std::int32_t>{0}));

    struct Case {
        std::initializer_list<int> rows;
        bool noDeletable;
    };
    const Case cases[] = {{{}, true}, {{0}, true}, {{1}, false}, {{0, 2}, false}};
    for (const Case& c : cases) {
        Select(c.rows);
        EXPECT_EQ(NoDeletableLayerSelected(), c.noDeletable) << c.rows.size();
    }
}

TEST_F(LayersListTest, TwoRowsDroppedBelowTheLastKeepTheirOrder)
{
    Select({0, 1});
    ASSERT_EQ(DropLayerRows(3), lc::kNoErr);
    EXPECT_EQ(Order(), "C Default B");
    EXPECT_EQ(Names(), "C Default B");
    EXPECT_EQ(LayersList().rows[1].selected, true);
    EXPECT_EQ(LayersList().rows[2].selected, true);
    // Back on top, dropped at row 0.
    ASSERT_EQ(DropLayerRows(0), lc::kNoErr);
    EXPECT_EQ(Order(), "Default B C");
    ExpectRowsAsStored();
}

TEST_F(LayersListTest, TheCurrentLayerFollowsASelectionOnOneOtherLayer)
{
    const HSTORELIST page = CurrentPub().pageObjects;
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(page));
    const auto selectLayers = [&](std::vector<std::int32_t> layers) {
        for (std::int32_t i = 0; i < count; ++i) {
            std::uint8_t* e = nullptr;
            ASSERT_EQ(FSReadElement(page, i, &e, nullptr), lc::kNoErr);
            auto* seg = reinterpret_cast<SEGMENT*>(e);
            const std::int32_t key = seg->layerKey;
            const bool on = std::find(layers.begin(), layers.end(), key) != layers.end();
            seg->flags = static_cast<std::uint16_t>(on ? seg->flags | kSegSelected
                                                       : seg->flags & ~kSegSelected);
            ASSERT_EQ(FSMarkModified(page), lc::kNoErr);
            lc::IgnoreCode(FSReleaseElement(page), "written");
        }
    };
    // Objects on two layers: both marked, the current layer stays.
    selectLayers({m_b, m_c});
    UpdateLayersPalette();
    EXPECT_EQ(LayersList().rows[1].holdsSelection, 1);
    EXPECT_EQ(LayersList().rows[2].holdsSelection, 1);
    EXPECT_EQ(GetCurLayer(), kDefaultLayerKey);
    // On C alone: C becomes current.
    selectLayers({m_c});
    UpdateLayersPalette();
    EXPECT_EQ(GetCurLayer(), m_c);
    EXPECT_EQ(LayersList().current, 2);
    // Not while the list itself selects (an Alt+Ctrl click on a row).
    ASSERT_EQ(SelectLayerRow(kDefaultLayerKey), lc::kNoErr);
    LayersList().followSelection = 0;
    selectLayers({m_b});
    UpdateLayersPalette();
    LayersList().followSelection = 1;
    EXPECT_EQ(GetCurLayer(), kDefaultLayerKey);
}

// A mark dropped on its own row, or on a layer both hidden and locked, moves nothing.
TEST_F(LayersListTest, AMarkDroppedOnItsOwnRowOrARefusingLayerDoesNothing)
{
    const auto objectsOn = [](std::int32_t key) {
        const HSTORELIST page = CurrentPub().pageObjects;
        int n = 0;
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(FSGetListElementCount(page)); ++i) {
            std::uint8_t* e = nullptr;
            EXPECT_EQ(FSReadElement(page, i, &e, nullptr), lc::kNoErr);
            SEGMENT seg;
            std::memcpy(&seg, e, sizeof seg);
            lc::IgnoreCode(FSReleaseElement(page), "read only");
            n += seg.layerKey == key ? 1 : 0;
        }
        return n;
    };
    // B's box on the page is selected.
    const HSTORELIST page = CurrentPub().pageObjects;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(FSGetListElementCount(page)); ++i) {
        std::uint8_t* e = nullptr;
        ASSERT_EQ(FSReadElement(page, i, &e, nullptr), lc::kNoErr);
        auto* seg = reinterpret_cast<SEGMENT*>(e);
        if (seg->layerKey == m_b)
            seg->flags = static_cast<std::uint16_t>(seg->flags | kSegSelected);
        ASSERT_EQ(FSMarkModified(page), lc::kNoErr);
        lc::IgnoreCode(FSReleaseElement(page), "written");
    }
    const int before = objectsOn(m_b);
    ASSERT_GT(before, 0);
    EXPECT_EQ(MoveOrCopySelectionToLayer(1, 1, false), lc::kNoErr);
    EXPECT_EQ(MoveOrCopySelectionToLayer(1, 7, false), lc::kNoErr);
    ASSERT_EQ(SetLayerShown(m_c, 0), lc::kNoErr);
    ASSERT_EQ(SetLayerLocked(m_c, 1), lc::kNoErr);
    EXPECT_EQ(MoveOrCopySelectionToLayer(1, 2, false), lc::kNoErr);
    EXPECT_EQ(objectsOn(m_b), before);
    ExpectRowsAsStored();
    // Dropped on an editable layer, it moves.
    EXPECT_EQ(MoveOrCopySelectionToLayer(1, 0, false), lc::kNoErr);
    EXPECT_EQ(objectsOn(m_b), 0);
}

TEST_F(LayersListTest, HiddenOrLockedLayersRefuseTheTools)
{
    EXPECT_EQ(ToolBlockedByLayers(8), 0);
    ASSERT_EQ(SetLayerShown(kDefaultLayerKey, 0), lc::kNoErr);
    // The current layer hidden: the drawing tools are refused, the pointer is not while
    // another layer is shown and unlocked.
    EXPECT_EQ(ToolBlockedByLayers(8), 1);
    EXPECT_EQ(ToolBlockedByLayers(6), 0);
    EXPECT_EQ(ToolBlockedByLayers(13), 0);
    for (const std::int32_t key : {m_b, m_c})
        ASSERT_EQ(SetLayerShown(key, 0), lc::kNoErr);
    EXPECT_EQ(ToolBlockedByLayers(6), 1);
    // The copy filter passes only its layer's objects.
    SEGMENT seg{};
    seg.layerKey = m_b;
    EXPECT_TRUE(IsSegOnCopyFilterLayer(seg));
    SetCopyFilterLayer(m_c);
    EXPECT_FALSE(IsSegOnCopyFilterLayer(seg));
    SetCopyFilterLayer(-1);
}

// A palette command whose dialog is open takes no second one: a New layer chosen again while
// the first New layer's dialog shows adds nothing; the first adds its layer.
TEST_F(LayersListTest, ACommandStartedWhileAnotherRunsDoesNothing)
{
    const ShellServices* current = nullptr;
    ASSERT_EQ(GetServices(&current), lc::kNoErr);
    const ShellServices saved = *current;
    ShellServices shell = saved;
    static int s_nestedLayers = -1;
    static bool s_runningSeen = false;
    shell.runLayerDialog = [](std::int16_t, void*) -> std::int16_t {
        s_runningSeen = IsLayersCommandRunning();
        const std::int32_t before = CountLayers();
        lc::IgnoreCode(DoLayersCommand(kLayersMenuNew, true, false), "refused");
        s_nestedLayers = CountLayers() - before;
        return kLayerButtonOk;
    };
    ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
    const std::int32_t before = CountLayers();
    const lc::ErrCode err = DoLayersCommand(kLayersMenuNew, false, false);
    ASSERT_EQ(RegisterServices(saved), lc::kNoErr);
    ASSERT_EQ(err, lc::kNoErr);
    EXPECT_TRUE(s_runningSeen);
    EXPECT_EQ(s_nestedLayers, 0) << "the second New layer ran inside the first one's dialog";
    EXPECT_EQ(CountLayers(), before + 1);
    EXPECT_FALSE(IsLayersCommandRunning());
    ExpectRowsAsStored();
}

}  // namespace
