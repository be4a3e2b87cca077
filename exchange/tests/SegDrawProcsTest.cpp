/*
 * Checks how InitSegDrawProcs fills a table of drawing procedures from the registered view
 * service, which it asks by slot and kind. The placed graphic slots take the fallback procedure,
 * the picture and EPS slots take the stored copy procedure when the view has one, and without a
 * view the whole table is empty. The fixture registers quiet services before each test and removes
 * them afterwards. The first two tests then register a view of their own, which has to happen
 * before the table is filled.
 */
#include "exchange/SegDrawProcs.h"

#include "store/services/ViewServices.h"
#include "store/tests/ServiceDoubles.h"

#include <gtest/gtest.h>

namespace {

// This procedure and the two after it do nothing and are told apart by address alone, so they must
// stay separate functions even though their bodies are the same.
std::uint16_t Line(SEGMENT*, const ShortRect*) { return 0; }
std::uint16_t Fallback(SEGMENT*, const ShortRect*) { return 0; }
std::uint16_t PrinterLine(SEGMENT*, const ShortRect*) { return 0; }

class SegDrawProcsTest : public ::testing::Test {
protected:
    void SetUp() override { servicetest::RegisterQuietServices(); }
    void TearDown() override { UnregisterAllServices(); }
};

TEST_F(SegDrawProcsTest, TheDisplaysProceduresAndThePlacedGraphicEntries)
{
    ViewServices view = servicetest::QuietView();
    // The return type is spelled out because the branches return a function pointer and nullptr,
    // from which a lambda cannot deduce a single type.
    view.segDrawProc = [](std::int16_t slot, std::int16_t kind) -> SegDrawProc {
        if (slot == 0)
            return kind == kSegDrawScreen ? &Line : &PrinterLine;
        if (slot == kSegDrawFallback)
            return &Fallback;
        return nullptr;
    };
    ASSERT_EQ(RegisterServices(view), lc::kNoErr);
    // The third kind, 0, is there to show that a kind gets the procedure the view names for that
    // same kind.
    for (std::int16_t kind : {kSegDrawScreen, kSegDrawPostScript, std::int16_t{0}}) {
        SCOPED_TRACE(kind);
        SegDrawProcTable table{};
        InitSegDrawProcs(&table, kind);
        EXPECT_EQ(table.slot[0], kind == kSegDrawScreen ? &Line : &PrinterLine);
        EXPECT_EQ(table.slot[kSegDrawFallback], &Fallback);
        // The view above answers these slots with nullptr unless one is slot 0 or the fallback
        // slot itself, so the fallback found here was put in by InitSegDrawProcs.
        for (int slot : kPlacedGraphicSlots)
            EXPECT_EQ(table.slot[slot], &Fallback) << slot;
        // The fallback is not spread over the whole table: these slots stay null when the view has
        // nothing for them, so code that draws through the table has to expect null entries.
        for (int slot : {1, 2, 4, 7, 9, 10, 11, 12, 13, 14, 17})
            EXPECT_EQ(table.slot[slot], nullptr) << slot;
    }
}

// The view offers its own procedure for the picture slot as well as one for the stored copy.
// Finding Line in that slot shows that the stored copy takes precedence over the view's answer.
TEST_F(SegDrawProcsTest, PlacedPicturesPlayTheirStoredCopy)
{
    ViewServices view = servicetest::QuietView();
    view.segDrawProc = [](std::int16_t slot, std::int16_t) -> SegDrawProc {
        if (slot == kSegDrawStoredCopy)
            return &Line;
        if (slot == kSegDrawFallback || slot == kPlacedPictureSlot)
            return &Fallback;
        return nullptr;
    };
    ASSERT_EQ(RegisterServices(view), lc::kNoErr);
    SegDrawProcTable table{};
    InitSegDrawProcs(&table, kSegDrawScreen);
    EXPECT_EQ(table.slot[kPlacedPictureSlot], &Line);
    EXPECT_EQ(table.slot[kPlacedEpsSlot], &Line);
    // Having a stored copy procedure does not change these slots; they keep the fallback.
    for (int slot : {3, 5, 16})
        EXPECT_EQ(table.slot[slot], &Fallback) << slot;
}

TEST_F(SegDrawProcsTest, WithoutAViewTableEverySlotIsEmpty)
{
    UnregisterAllServices();
    SegDrawProcTable table{};
    // Set beforehand so that the test passes only if InitSegDrawProcs clears old entries, and not
    // merely because the table began empty.
    table.slot[3] = &Line;
    InitSegDrawProcs(&table, kSegDrawScreen);
    for (SegDrawProc proc : table.slot)
        EXPECT_EQ(proc, nullptr);
    InitSegDrawProcs(nullptr, kSegDrawScreen);   // nothing to fill
}

}  // namespace
