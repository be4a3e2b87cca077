// The document page's rows of the control-state table: the job and file flags they carry both
// ways, where spreads cannot print, the orientation a spread takes and the first page a job
// prints.
#include "dialogs/PrintDocumentPage.h"

#include "dialogs/PrintDialog.h"
#include "dialogs/PrintPSOptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Rows 0-16 as the resource library holds them: pane 103's controls and pane 110's state rows.
std::vector<std::uint8_t> DocumentRows()
{
    // Each row starts visible and enabled, so a row found disabled later was disabled by the code
    // under test. Rows 0 to 16 are followed by a closing row that begins with -1.
    constexpr std::uint16_t on = kRowVisible | kRowEnabled;
    std::vector<ControlRow> rows = {
        {110, 0, 3, 0, on, 0, 0},  {103, 2, 2, 0, on, 0, 0},  {103, 3, 2, 0, on, 0, 0},
        {110, 3, 3, 0, on, 0, 0},  {103, 8, 0, 0, on, 0, 0},  {110, 5, 3, 0, on, 0, 0},
        {103, 10, 0, 0, on, 0, 0}, {103, 11, 0, 0, on, 0, 0}, {103, 12, 4, 0, on, 0, 0},
        {103, 16, 0, 0, on, 0, 0}, {103, 15, 2, 0, on, 0, 0}, {110, 11, 3, 0, on, 0, 0},
        {110, 12, 3, 0, on, 0, 0}, {110, 13, 3, 0, on, 0, 0}, {110, 14, 3, 0, on, 0, 0},
        {103, 20, 0, 0, on, 0, 0}, {103, 21, 0, 0, on, 0, 0}, {-1, 0, 0, 0, 0, 0, 0}};
    // Load takes raw bytes, so the rows are copied in the memory layout of ControlRow. A change to
    // that struct's fields has to be carried through the initialisers above.
    std::vector<std::uint8_t> bytes(rows.size() * sizeof(ControlRow));
    std::memcpy(bytes.data(), rows.data(), bytes.size());
    return bytes;
}

ControlStates LoadedStates()
{
    ControlStates states;
    const std::vector<std::uint8_t> rows = DocumentRows();
    std::vector<std::uint8_t> rules(sizeof(ControlRule), 0xFF);
    // EXPECT is used because ASSERT needs a function returning void. A failed load is therefore
    // reported, but the calling test goes on with whatever states it got.
    EXPECT_EQ(states.Load(rows, rules), lc::kNoErr);
    return states;
}

// Double-sided is the setup in which spreads can apply; tests that need another condition change
// it on top of this.
DocumentSetup DoubleSided()
{
    DocumentSetup setup;
    setup.doubleSided = true;
    return setup;
}

TEST(PrintDocumentRows, TheRowsCarryTheRecordsFlagsBothWays)
{
    struct Case {
        std::uint16_t job, file;
        int row;
        std::int16_t value;
    };
    // Ranges and portrait have no bit of their own: they are 1 when kJobAllPages and
    // kJobOption8000 are clear, which is why two cases use no flags at all.
    const Case cases[] = {
        {kJobProgramCopies, 0, kDocRowProgramCopies, 1},
        {kJobReverse, 0, kDocRowReverse, 1},
        {kJobAllPages, 0, kDocRowAllPages, 1},
        {0, 0, kDocRowRanges, 1},
        {kJobOddPages | kJobEvenPages, 0, kDocRowOddEven, 0},
        {kJobEvenPages, 0, kDocRowOddEven, 1},
        {kJobOddPages, 0, kDocRowOddEven, 2},
        {0, kFileSpreads, kDocRowSpreads, 1},
        {0, 0x0080, kDocRowFile80, 1},
        {0x0800, 0, kDocRowJob800, 1},
        {kJobOption8000, 0, kDocRowLandscape, 1},
        {0, 0, kDocRowPortrait, 1},
    };
    for (const Case& c : cases) {
        PRINTREC record{};
        record.jobFlags = c.job;
        record.fileFlags = c.file;
        ControlStates states = LoadedStates();
        LoadDocumentRows(record, DoubleSided(), &states);
        EXPECT_EQ(states.Value(c.row), c.value) << "row " << c.row << " job " << c.job;
        EXPECT_NE(states.Row(c.row).flags & kRowPending, 0) << c.row;
        // Stored over a record of the opposite flags, the loaded rows give the first again
        // (odd and even: both set stand for both).
        PRINTREC other{};
        // Starting from the complement means each bit the rows own has to be written, including
        // those that must become 0. For kJobReverse the other record starts with reverse off and
        // the other job bits on, apart from the two book list bits. Those are left clear because
        // they apply only with a book list, which this setup does not have.
        other.jobFlags = static_cast<std::uint16_t>(~c.job & ~kJobBookList & ~kJobOption400);
        other.fileFlags = static_cast<std::uint16_t>(~c.file);
        StoreDocumentRows(states, &other);
        // Limits the comparison to bits the rows carry. The remaining bits still hold the
        // complement and would never match.
        const std::uint16_t mask = kJobProgramCopies | kJobReverse | kJobAllPages | 0x0800 | kJobOption8000;
        EXPECT_EQ(other.jobFlags & mask, c.job & mask) << "row " << c.row;
        EXPECT_EQ(OddEvenChoice(other.jobFlags), OddEvenChoice(c.job)) << "row " << c.row;
        EXPECT_EQ(other.fileFlags & (kFileSpreads | 0x0080), c.file & (kFileSpreads | 0x0080)) << c.row;
    }
}

TEST(PrintDocumentRows, SpreadsAreOffAndDisabledWhereTheyCannotPrint)
{
    struct Case {
        std::uint16_t job, file;
        bool doubleSided, editingStyle;
        bool enabled;
    };
    // File mode 1 rules spreads out and mode 2 does not, so the test needs both and not just the
    // print-to-file flag.
    const std::uint16_t eps = WithPrintFileMode(kFileToFile, 1);
    // kFileSpreads is set in each case, so a row that reads 0 was turned off by the job or the
    // setup and not by the record.
    const Case cases[] = {
        {0, kFileSpreads, true, false, true},
        {kJobTiling, kFileSpreads, true, false, false},
        {kJobThumbnails, kFileSpreads, true, false, false},
        {0, kFileSpreads, false, false, false},      // single-sided
        {0, kFileSpreads, false, true, true},        // a style has no sides of its own
        {0, static_cast<std::uint16_t>(kFileSpreads | eps), true, false, false},
        {0, static_cast<std::uint16_t>(kFileSpreads | WithPrintFileMode(kFileToFile, 2)), true, false, true},
    };
    for (const Case& c : cases) {
        PRINTREC record{};
        record.jobFlags = c.job;
        record.fileFlags = c.file;
        DocumentSetup setup;
        setup.doubleSided = c.doubleSided;
        setup.editingStyle = c.editingStyle;
        ControlStates states = LoadedStates();
        LoadDocumentRows(record, setup, &states);
        EXPECT_EQ(states.Enabled(kDocRowSpreads), c.enabled) << c.job << " " << c.file;
        EXPECT_EQ(states.Value(kDocRowSpreads), c.enabled ? 1 : 0) << c.job << " " << c.file;
        // A spreads row that does not apply leaves the record's bit: the job does not read it.
        PRINTREC stored = record;
        // A disabled row reads 0, so storing it like an ordinary row would erase kFileSpreads. The
        // user's choice would then be lost once tiling or thumbnails were turned off again.
        StoreDocumentRows(states, &stored);
        EXPECT_EQ(stored.fileFlags & kFileSpreads, kFileSpreads) << c.job << " " << c.file;
    }
}

TEST(PrintDocumentRows, ABookListsFlagsApplyOnlyWithABookListOrToAStyle)
{
    PRINTREC record{};
    record.jobFlags = kJobBookList;   // 0x0400 clear: the book's own save
    // The record is the same in both rounds and only the setup differs. Without a book list both
    // rows read 0, although the flags alone would make both 1.
    for (const bool listed : {false, true}) {
        DocumentSetup setup = DoubleSided();
        setup.bookListed = listed;
        ControlStates states = LoadedStates();
        LoadDocumentRows(record, setup, &states);
        EXPECT_EQ(states.Value(kDocRowBookList), listed ? 1 : 0);
        // This row is the inverse of kJobOption400: the clear bit shows as 1.
        EXPECT_EQ(states.Value(kDocRowBookListShared), listed ? 1 : 0);
        PRINTREC stored = record;
        StoreDocumentRows(states, &stored);
        EXPECT_EQ(stored.jobFlags & (kJobBookList | kJobOption400), kJobBookList) << listed;
        if (listed) {
            states.SetValue(kDocRowBookList, 0);
            // Setting both rows to 0 moves the bits in opposite directions: kJobBookList is
            // cleared and kJobOption400 is set.
            states.SetValue(kDocRowBookListShared, 0);
            StoreDocumentRows(states, &stored);
            EXPECT_EQ(stored.jobFlags & (kJobBookList | kJobOption400), kJobOption400);
        }
    }
}

TEST(PrintDocumentRows, SpreadsTakeTheirOwnOrientationAndGiveThePublicationsBack)
{
    struct Case {
        std::int32_t spreadWidth, spreadHeight;
        bool portraitPublication;
        bool spreads;
        bool landscape;
    };
    // A spread is landscape only when it is wider than high: 10000 by 12000 is portrait, 24480 by
    // 15840 landscape, and equal sides count as portrait. The publication's orientation in the
    // first two cases is the opposite of the result, so it cannot be the source of it.
    const Case cases[] = {
        {2 * 5000, 12000, false, true, false},    // single-sided, the page taller than twice its width
        {2 * 12240, 15840, true, true, true},     // two letter pages side by side
        {15840, 15840, false, true, false},       // square: portrait
        {2 * 12240, 15840, true, false, false},   // spreads off: the publication's own
        {2 * 12240, 15840, false, false, true},
    };
    for (const Case& c : cases) {
        DocumentSetup setup = DoubleSided();
        setup.spreadWidth = c.spreadWidth;
        setup.spreadHeight = c.spreadHeight;
        setup.portrait = c.portraitPublication;
        ControlStates states = LoadedStates();
        // The empty record loads as portrait. In the last case landscape must therefore come from
        // the setup when SpreadsChanged runs.
        LoadDocumentRows(PRINTREC{}, setup, &states);
        states.SetValue(kDocRowSpreads, c.spreads);
        // Called after the spreads row has its new value, since the orientation is chosen from
        // that row.
        SpreadsChanged(setup, &states);
        EXPECT_EQ(states.Value(kDocRowLandscape), c.landscape ? 1 : 0) << c.spreadWidth << " " << c.spreads;
        EXPECT_EQ(states.Value(kDocRowPortrait), c.landscape ? 0 : 1) << c.spreadWidth << " " << c.spreads;
    }
    // With no height the width is the larger side, so the answer is landscape, by the same rule as
    // above.
    EXPECT_FALSE(SpreadIsPortrait(100, 0));
}

TEST(PrintDocumentRows, TheFirstPageToPrintFollowsTheSelectionAndItsOrder)
{
    struct Case {
        bool all;
        const char* ranges;
        bool reverse;
        std::int16_t page;
    };
    // The job has pages 5 to 12. Ranges count in the order written, so "7-9,6" starts at 7 and not
    // at the lower 6, and in reverse it starts at the end of the last range, 6. An open end takes
    // the publication's limit: "8-" reversed starts at 12, "-6" at 5. Null ranges act like all
    // pages.
    const Case cases[] = {
        {true, "", false, 5},      {true, "", true, 12},
        {false, "7-9,6", false, 7}, {false, "7-9,6", true, 6},
        {false, "8-", true, 12},   {false, "-6", false, 5},
        {false, "3-4", false, 5},  // outside pages 5-12: all pages
        {false, "3-4", true, 12},  {false, nullptr, false, 5},
    };
    // The message swaps a null text for "(null)", because streaming a null character pointer is
    // undefined.
    for (const Case& c : cases)
        EXPECT_EQ(FirstPageToPrint(c.all, c.ranges, c.reverse, 5, 8), c.page)
            << (c.ranges ? c.ranges : "(null)") << " " << c.reverse;
}

}  // namespace
