/*
 * Checks how the target printer pop-up is filled, read and released, with the print and dialog
 * services replaced by doubles. A fill fetches a block of printer entries, has display texts built
 * from it, inserts them in the dialog and keeps the block's handle in the setup record. Reading
 * the choice later turns the selected position back into an entry of that same block, so a fill
 * must come first and the release last. The doubles take their answers from one static log and
 * write what they were told into it. The fixture compares the number of memory handles before and
 * after, so a block left behind fails the test that left it.
 */
#include "store/TargetPrinter.h"

#include "store/services/DialogsServices.h"
#include "store/services/PrintServices.h"
#include "store/tests/ServiceDoubles.h"

#include "platform/base/ByteOrder.h"
#include "platform/memory/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kDialog = 0x00420007;

PRINTERDEV Printer(const char* device, const char* driver, const char* port)
{
    // Zeroed before the names go in, so the bytes behind each name are zero and whole records can
    // be compared with memcmp.
    PRINTERDEV p{};
    std::strcpy(p.device, device);
    std::strcpy(p.driver, driver);
    std::strcpy(p.port, port);
    return p;
}

// What the doubles hand out and what the pop-up was told.
struct PopupLog {
    // Real printers only: the getPrinterList double adds the empty end entry itself.
    std::vector<PRINTERDEV> printers;
    // An answer other than kNoErr here or in stringsAnswer makes that double fail, after it has
    // set its output to 0.
    lc::ErrCode listAnswer = lc::kNoErr;
    lc::ErrCode stringsAnswer = lc::kNoErr;
    // The current printer as a zero-based entry index; pop-up positions count from 1.
    std::int16_t index = 0;
    // The display block as bytes, when a test gives its own; empty: built from the printers.
    std::string stringsBlock;
    // The pointer itself, so a test can tell that its own record was passed on and not a copy.
    const PRINTERDEV* currentSeen = nullptr;
    std::uint32_t listSeen = 0;
    std::vector<std::string> inserted;   // "dialog item position text"
    std::vector<std::string> selected;   // "dialog item index force"
    // The position the pop-up reports as selected, counted from 1, with 0 for no choice.
    std::int16_t chosen = 0;
};

// The doubles are lambdas without captures, so they need a place like this to reach. It outlives a
// single test, which is why SetUp assigns a fresh log.
PopupLog& Log()
{
    static PopupLog log;
    return log;
}

// Copies the bytes into a new block and leaves it unlocked. If the lock fails, the block is
// disposed of and *block set to 0, so on an error the caller has nothing to free. The doubles
// allocate through here, so the fault tests reach these steps too.
lc::ErrCode NewBlock(const void* bytes, std::size_t size, std::uint32_t* block)
{
    if (lc::ErrCode err = VMNewHandle(static_cast<std::uint32_t>(size), block); err != lc::kNoErr)
        return err;
    void* data = nullptr;
    if (lc::ErrCode err = VMLockHandle(*block, &data); err != lc::kNoErr) {
        lc::IgnoreCode(VMDisposeHandle(*block), "test");
        *block = 0;
        return err;
    }
    std::memcpy(data, bytes, size);
    lc::IgnoreCode(VMUnlockHandle(*block), "test");
    return lc::kNoErr;
}

PrintServices FakePrint()
{
    PrintServices t = servicetest::QuietPrint();
    t.getPrinterList = [](std::uint32_t* list, std::int32_t) {
        *list = 0;
        if (Log().listAnswer != lc::kNoErr)
            return Log().listAnswer;
        std::vector<PRINTERDEV> entries = Log().printers;
        // An entry of zeros ends the list: three printers give a block of four entries, and no
        // printers still give a block of one.
        entries.push_back(PRINTERDEV{});
        return NewBlock(entries.data(), entries.size() * sizeof(PRINTERDEV), list);
    };
    t.buildPrinterMenuList = [](std::uint32_t list, const PRINTERDEV* current,
                                std::uint32_t* strings, std::int16_t* index) {
        Log().listSeen = list;
        Log().currentSeen = current;
        *strings = 0;
        *index = 0;
        if (Log().stringsAnswer != lc::kNoErr)
            return Log().stringsAnswer;
        std::string block = Log().stringsBlock;
        // Each text ends in a NUL and one more NUL ends the block: "Proof on LPT1:", NUL, "Plotter
        // on COM2:", NUL, "Office on FILE:", NUL, NUL. Without printers the block is that single
        // last NUL.
        if (block.empty()) {
            for (const PRINTERDEV& p : Log().printers)
                block += std::string(p.device) + " on " + p.port + '\0';
            block += '\0';
        }
        *index = Log().index;
        return NewBlock(block.data(), block.size(), strings);
    };
    return t;
}

DialogsServices FakeDialogs()
{
    DialogsServices t = servicetest::QuietDialogs();
    t.insertPopupItem = [](std::uint32_t dialog, std::int16_t item, std::int16_t position,
                           const char* text) {
        Log().inserted.push_back(std::to_string(dialog) + " " + std::to_string(item) + " " +
                                 std::to_string(position) + " " + text);
    };
    t.setPopupSel = [](std::uint32_t dialog, std::int16_t item, std::int16_t index,
                       std::int16_t force) {
        Log().selected.push_back(std::to_string(dialog) + " " + std::to_string(item) + " " +
                                 std::to_string(index) + " " + std::to_string(force));
    };
    t.getPopupSel = [](std::uint32_t, std::int16_t item) {
        // Any other item answers 0, so code that asked the wrong item would see no choice at all.
        return item == kTargetPrinterPopupItem ? Log().chosen : std::int16_t{0};
    };
    return t;
}

std::string Item(std::int16_t position, const std::string& text)
{
    // The line expected in the log for one insertion, with the item number written out. Position 1
    // with "Proof on LPT1:" gives "4325383 11 1 Proof on LPT1:", the first number being kDialog in
    // decimal.
    return std::to_string(kDialog) + " 11 " + std::to_string(position) + " " + text;
}

class TargetPrinterTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the log is emptied before anything can write to it, the two fakes go
        // in after the quiet services they replace, and the handles are counted last so that only
        // what the test itself allocates shows up.
        Log() = PopupLog{};
        Log().printers = {Printer("Proof", "PSCRIPT5", "LPT1:"),
                          Printer("Plotter", "HPGL", "COM2:"),
                          Printer("Office", "PCL5", "FILE:")};
        servicetest::RegisterQuietServices();
        ASSERT_EQ(RegisterServices(FakePrint()), lc::kNoErr);
        ASSERT_EQ(RegisterServices(FakeDialogs()), lc::kNoErr);
        m_handles = VMGetHandleCount();
    }
    void TearDown() override
    {
        // Releasing comes before the count, since a filled record rightly owns one block. The
        // injectors are disarmed here as well, so a test that stopped early leaves no fault
        // waiting for the next one.
        ReleaseTargetPrinterList(&m_setup);
        VMAllocationFaults().Disarm();
        VMLockFaults().Disarm();
        EXPECT_EQ(VMGetHandleCount(), m_handles) << "every block freed";
        UnregisterAllServices();
    }

    // The setup record's printer list, at byte 832.
    std::uint32_t List() const
    {
        // Read by byte offset and not by a field's name, so the tests also pin where the handle
        // lies in the record.
        return lc::LoadLE32(reinterpret_cast<const std::uint8_t*>(&m_setup) + 832);
    }
    void SetList(std::uint32_t list)
    {
        lc::StoreLE32(reinterpret_cast<std::uint8_t*>(&m_setup) + 832, list);
    }

    DOCSETUP m_setup{};
    std::size_t m_handles = 0;
};

// ---- Filling the pop-up ------------------------------------------------------------------

TEST_F(TargetPrinterTest, FillInsertsEveryTextInOrderAndSelectsTheCurrentPrinter)
{
    // Entry 1, counted from zero, is the Plotter, so the selection expected below is position 2.
    Log().index = 1;
    const PRINTERDEV current = Printer("Plotter", "HPGL", "COM2:");
    ASSERT_TRUE(FillTargetPrinterPopup(kDialog, &m_setup, &current));
    EXPECT_EQ(Log().inserted, (std::vector<std::string>{Item(1, "Proof on LPT1:"),
                                                        Item(2, "Plotter on COM2:"),
                                                        Item(3, "Office on FILE:")}));
    EXPECT_EQ(Log().selected, std::vector<std::string>{std::to_string(kDialog) + " 11 2 1"})
        << "entry index + 1, forced";
    EXPECT_EQ(Log().currentSeen, &current);
    // The list stays for reading the choice, unlocked; the texts are gone.
    ASSERT_NE(List(), 0u);
    EXPECT_EQ(Log().listSeen, List());
    EXPECT_EQ(VMGetLockCount(List()), 0);
    // Nothing else of the record changes.
    DOCSETUP blank{};
    // The bytes before the handle are compared with a blank record; the next line looks at the
    // four bytes right behind it, 832 + 4 = 836.
    EXPECT_EQ(std::memcmp(&m_setup, &blank, kSetupPrinterListAt), 0);
    EXPECT_EQ(lc::LoadLE32(reinterpret_cast<const std::uint8_t*>(&m_setup) + 836), 0u);
    // One block more than at the start: the list is kept and the block of texts has been freed.
    EXPECT_EQ(VMGetHandleCount(), m_handles + 1);
}

TEST_F(TargetPrinterTest, NoPrintersGiveAnEmptyPopupWithItsFirstPlaceSelected)
{
    Log().printers.clear();
    ASSERT_TRUE(FillTargetPrinterPopup(kDialog, &m_setup, nullptr));
    EXPECT_TRUE(Log().inserted.empty());
    // With no entries the index is still 0, so position 1 is selected in an empty pop-up.
    EXPECT_EQ(Log().selected, std::vector<std::string>{std::to_string(kDialog) + " 11 1 1"});
}

// A text block without its final NUL: what is whole is shown, nothing is read past the block.
TEST_F(TargetPrinterTest, ATextWithoutItsEndIsNotShown)
{
    // The length is given because a plain C string would stop at the first NUL. The first text
    // takes 14 bytes and its NUL one, then "Plot" takes four: 19 bytes, the last four with no NUL
    // behind them.
    Log().stringsBlock = std::string("Proof on LPT1:\0Plot", 19);
    ASSERT_TRUE(FillTargetPrinterPopup(kDialog, &m_setup, nullptr));
    EXPECT_EQ(Log().inserted, std::vector<std::string>{Item(1, "Proof on LPT1:")});
}

TEST_F(TargetPrinterTest, ASecondFillReplacesTheListItKept)
{
    ASSERT_TRUE(FillTargetPrinterPopup(kDialog, &m_setup, nullptr));
    const std::uint32_t first = List();
    ASSERT_TRUE(FillTargetPrinterPopup(kDialog, &m_setup, nullptr));
    EXPECT_NE(List(), first);
    // A size of 0 is how a handle that no longer exists shows itself.
    EXPECT_EQ(VMGetHandleSize(first), 0u) << "the first list was freed";
    EXPECT_EQ(VMGetHandleCount(), m_handles + 1);
}

// The answers of the two print services for one failing fill.
struct FillFailure {
    lc::ErrCode listAnswer;
    lc::ErrCode stringsAnswer;
    const char* what;
};
constexpr FillFailure kFillFailures[] = {
    {lc::kErrNoMemory, lc::kNoErr, "no printer list"},
    {lc::kErrLockFailed, lc::kNoErr, "a printer list that would not lock"},
    {lc::kNoErr, lc::kErrNoMemory, "no display texts: the list is freed"},
};

TEST_F(TargetPrinterTest, AFailedFillInsertsNothingAndKeepsNoBlock)
{
    for (const FillFailure& c : kFillFailures) {
        SCOPED_TRACE(c.what);
        Log().listAnswer = c.listAnswer;
        Log().stringsAnswer = c.stringsAnswer;
        Log().inserted.clear();
        Log().selected.clear();
        EXPECT_FALSE(FillTargetPrinterPopup(kDialog, &m_setup, nullptr));
        // As each failed fill leaves 0 here, the next row starts from an empty record without any
        // clean-up.
        EXPECT_EQ(List(), 0u);
        EXPECT_TRUE(Log().inserted.empty());
        EXPECT_TRUE(Log().selected.empty());
        EXPECT_EQ(VMGetHandleCount(), m_handles);
    }
    EXPECT_FALSE(FillTargetPrinterPopup(kDialog, nullptr, nullptr));
    UnregisterAllServices();
    EXPECT_FALSE(FillTargetPrinterPopup(kDialog, &m_setup, nullptr)) << "no tables";
}

// Every allocation and every lock on the way fails once in turn: either the pop-up is filled
// and one list kept, or nothing is shown and nothing kept.
TEST_F(TargetPrinterTest, FaultsAtEachStepLeakNothing)
{
    for (lc::FaultInjector* faults : {&VMAllocationFaults(), &VMLockFaults()}) {
        // The nth allocation or lock fails, with n going up from 1. When Disarm reports that no
        // fault was injected, n has passed the last such call of a whole fill, so that final round
        // is a plain success and the loop ends.
        for (int n = 1;; ++n) {
            SCOPED_TRACE(n);
            Log().inserted.clear();
            faults->Arm(n, lc::FaultRepeat::Once);
            const bool filled = FillTargetPrinterPopup(kDialog, &m_setup, nullptr);
            const int injected = faults->Disarm();
            // Checked both ways: success without a list kept is as wrong as failure with one. The
            // texts come as all three or none.
            EXPECT_EQ(filled, List() != 0);
            EXPECT_EQ(Log().inserted.size(), filled ? 3u : 0u);
            // Gives back the list of a successful round, so the count below holds for both
            // outcomes and the next round starts empty.
            ReleaseTargetPrinterList(&m_setup);
            EXPECT_EQ(VMGetHandleCount(), m_handles);
            if (injected == 0)
                break;
        }
    }
}

// ---- Reading the choice ------------------------------------------------------------------

struct ChoiceCase {
    std::int16_t chosen;
    const char* device;   // null: the output stays as it was
    const char* what;
};
// Position n names entry n - 1. In the enlarged block entries 0 to 2 are printers, 3 is the end
// entry and 4 is the stray one: position 5 would reach the stray if only the block's size were
// checked, and position 400 lies outside the six entries.
constexpr ChoiceCase kChoiceCases[] = {
    {0, nullptr, "nothing chosen: no entry before the first is read"},
    {-3, nullptr, "a negative answer"},
    {1, "Proof", "the first entry"},
    {3, "Office", "the last printer"},
    {4, nullptr, "the end entry is empty: never copied"},
    {5, nullptr, "past the end entry, still inside a larger block"},
    {400, nullptr, "past the block"},
};

TEST_F(TargetPrinterTest, TheChosenItemNamesTheEntryBeforeIt)
{
    ASSERT_TRUE(FillTargetPrinterPopup(kDialog, &m_setup, nullptr));
    // Room after the end entry, as a block kept larger than its list may have.
    ASSERT_EQ(VMSetHandleSize(List(), 6 * sizeof(PRINTERDEV)), lc::kNoErr);
    {
        void* data = nullptr;
        ASSERT_EQ(VMLockHandle(List(), &data), lc::kNoErr);
        const PRINTERDEV stray = Printer("Stray", "X", "Y");
        // Put at entry 4, directly behind the end entry, where a reader that does not stop at the
        // end would find a believable printer.
        std::memcpy(static_cast<std::uint8_t*>(data) + 4 * sizeof(PRINTERDEV), &stray,
                    sizeof stray);
        ASSERT_EQ(VMUnlockHandle(List()), lc::kNoErr);
    }
    const PRINTERDEV before = Printer("Before", "DRV", "PORT");
    for (const ChoiceCase& c : kChoiceCases) {
        SCOPED_TRACE(c.what);
        Log().chosen = c.chosen;
        PRINTERDEV out = before;
        // True even when nothing is copied: the answer tells that the list could be read, and only
        // the output tells whether a printer was chosen.
        EXPECT_TRUE(GetChosenTargetPrinter(kDialog, &m_setup, &out));
        if (c.device) {
            const PRINTERDEV* expected = nullptr;
            for (const PRINTERDEV& p : Log().printers)
                if (std::strcmp(p.device, c.device) == 0)
                    expected = &p;
            ASSERT_NE(expected, nullptr);
            EXPECT_EQ(std::memcmp(&out, expected, sizeof out), 0) << "all 768 bytes";
        } else {
            EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0);
        }
        EXPECT_EQ(VMGetLockCount(List()), 0);
    }
}

// A damaged list without its end entry: the block's end is the end.
TEST_F(TargetPrinterTest, AListWithoutItsEndEntryIsReadToTheBlocksEnd)
{
    // Two entries fill the block exactly. Position 2 gives entry 1, which is B; position 3 would
    // start at the block's last byte plus one, so nothing is copied.
    const PRINTERDEV entries[2] = {Printer("A", "a", "1"), Printer("B", "b", "2")};
    std::uint32_t list = 0;
    ASSERT_EQ(NewBlock(entries, sizeof entries, &list), lc::kNoErr);
    // Owned by the record from here on, so the release in TearDown frees it.
    SetList(list);
    PRINTERDEV out{};
    Log().chosen = 2;
    EXPECT_TRUE(GetChosenTargetPrinter(kDialog, &m_setup, &out));
    EXPECT_STREQ(out.device, "B");
    out = PRINTERDEV{};
    Log().chosen = 3;
    EXPECT_TRUE(GetChosenTargetPrinter(kDialog, &m_setup, &out));
    EXPECT_EQ(out.device[0], '\0');
}

TEST_F(TargetPrinterTest, AListThatCannotBeLockedIsZero)
{
    PRINTERDEV out = Printer("Kept", "K", "K");
    Log().chosen = 1;
    EXPECT_FALSE(GetChosenTargetPrinter(kDialog, &m_setup, &out)) << "no list";
    EXPECT_FALSE(GetChosenTargetPrinter(kDialog, nullptr, &out)) << "no setup";
    ASSERT_TRUE(FillTargetPrinterPopup(kDialog, &m_setup, nullptr));
    // Armed only after the fill, so the lock that fails is the one taken for reading. Disarm
    // answering 1 proves that the fault was really met.
    VMLockFaults().Arm(1, lc::FaultRepeat::Once);
    EXPECT_FALSE(GetChosenTargetPrinter(kDialog, &m_setup, &out));
    EXPECT_EQ(VMLockFaults().Disarm(), 1);
    EXPECT_STREQ(out.device, "Kept");
    EXPECT_FALSE(GetChosenTargetPrinter(kDialog, &m_setup, nullptr));
    UnregisterAllServices();
    EXPECT_FALSE(GetChosenTargetPrinter(kDialog, &m_setup, &out)) << "no dialogs table";
    EXPECT_EQ(VMGetLockCount(List()), 0);
}

TEST_F(TargetPrinterTest, ReleasingFreesTheListOnce)
{
    ASSERT_TRUE(FillTargetPrinterPopup(kDialog, &m_setup, nullptr));
    ReleaseTargetPrinterList(&m_setup);
    EXPECT_EQ(List(), 0u);
    EXPECT_EQ(VMGetHandleCount(), m_handles);
    // The first release has set the record's handle to 0, so this one finds nothing to free; a
    // null record is accepted too.
    ReleaseTargetPrinterList(&m_setup);
    ReleaseTargetPrinterList(nullptr);
}

}  // namespace
