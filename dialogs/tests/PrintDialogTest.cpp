// The Print dialog's main page worked as a user would: the values shown for a record, Print
// storing what was set, Cancel and refused entries leaving the record alone, and the checks
// behind the alerts.
#include "dialogs/PrintDialog.h"
#include "dialogs/PrintPaperPage.h"

#include "app/framework/tests/DialogFixture.h"
#include "platform/win/ListControls.h"
#include "print/PrintDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// BrokenProof answers with this code, and both unavailable-printer tests look for it after the
// colon of alert 8513.
constexpr lc::ErrCode kErrBrokenProof = 5282;   // printer or driver unavailable

using dialogtest::Click;
using dialogtest::Drive;
using dialogtest::ItemText;
using dialogtest::NoteAlert;
using dialogtest::Pump;

TEST(PrintDialogChecks, IntegerTextsAndTheirReasons)
{
    struct Case {
        const char* text;
        std::int16_t reason;
    };
    // Blanks around a number are accepted, blanks inside it are not. A minus sign counts as a
    // wrong character, so "-3" gives the not-a-number reason instead of the range one. Empty text
    // goes the other way and is out of range. 32000 passes and 32001 does not, and the
    // eleven-digit entry has to end as out of range although it does not fit in 32 bits.
    const Case cases[] = {
        {"12", 0},   {"  12 ", 0},  {"1", 0},      {"32000", 0},
        {"1 2", kPrintReasonNotNumber},  {"12a", kPrintReasonNotNumber},
        {"3a", kPrintReasonNotNumber},   {"-3", kPrintReasonNotNumber},
        {"", kPrintReasonOutOfRange},    {"0", kPrintReasonOutOfRange},
        {"32001", kPrintReasonOutOfRange}, {"99999999999", kPrintReasonOutOfRange},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckIntegerText(c.text, 1, kPrintCopiesMax), c.reason) << '"' << c.text << '"';
    // A null text is "not a number", while the empty text above is "out of range", so the two must
    // stay separate cases.
    EXPECT_EQ(CheckIntegerText(nullptr, 1, 10), kPrintReasonNotNumber);
}

TEST(PrintDialogChecks, ReasonsBecomeTheAlertsMessages)
{
    // Two groups of reasons fold into one message each, and a reason outside them passes through
    // unchanged: 98 becomes 5206, 100 becomes 5205, 110 stays 110. The message is the number after
    // the colon in the alerts, as in "8503:5206" for zero copies.
    const std::pair<std::int16_t, std::int16_t> cases[] = {
        {98, 5206}, {99, 5206}, {101, 5206}, {102, 5206}, {100, 5205},
        {103, 5205}, {109, 5205}, {110, 110}, {97, 97}, {5810, 5810},
    };
    for (const auto& [reason, message] : cases)
        EXPECT_EQ(PrintDialogReason(reason), message) << reason;
}

TEST(PrintDialogChecks, OddAndEvenPagesRoundTripThroughTheJobFlags)
{
    // Both bits set and neither bit set mean the same, no filter, so choice 0 has two spellings in
    // the flags. Code that compares flags directly instead of through OddEvenChoice would see a
    // difference where there is none.
    EXPECT_EQ(OddEvenChoice(kJobOddPages | kJobEvenPages), 0);
    EXPECT_EQ(OddEvenChoice(0), 0);
    EXPECT_EQ(OddEvenChoice(kJobEvenPages), 1);
    EXPECT_EQ(OddEvenChoice(kJobOddPages | kJobReverse), 2);
    for (int choice = 0; choice < 3; ++choice) {
        // The starting flags already hold the odd bit, so choice 1 has to clear it as well as set
        // the even one. With the even bit merely added, both would be set and OddEvenChoice would
        // read 0.
        const std::uint16_t flags = WithOddEvenChoice(kJobReverse | kJobOddPages, choice);
        EXPECT_EQ(OddEvenChoice(flags), choice);
        EXPECT_NE(flags & kJobReverse, 0) << "other flags are kept";
    }
}

// Each test starts from a four-page publication, one copy of all pages, and two printers with the
// second chosen. A byte copy of the record is kept beside the data, so a test can tell whether the
// dialog stored anything.
class PrintDialogTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        // With these bits the dialog opens on the all-pages radio and on entry 0 of the odd/even
        // list, and reverse is off.
        m_data.record.jobFlags = kJobAllPages | kJobOddPages | kJobEvenPages;
        m_data.record.copies = 1;
        SetRecordText(m_data.record.pageRanges, "1-4");
        // Pages 1 to 4 exist, so the record's "1-4" fits and is shown as it stands, while an entry
        // such as "3-9" reaches past the end.
        m_data.firstPage = 1;
        m_data.pageCount = 4;
        m_data.printers = {"Proof - LPT1:", "File - FILE:"};
        m_data.printer = 1;
        // The copy comes after the record is filled in. A test that changes the record later and
        // then asks RecordUnchanged would get false without the dialog having done anything.
        std::memcpy(&m_before, &m_data.record, sizeof m_before);
    }
    // Compares the bytes of the record alone. The chosen printer, the document setup and the paper
    // data lie outside it and need checks of their own.
    bool RecordUnchanged() const
    {
        return std::memcmp(&m_before, &m_data.record, sizeof m_before) == 0;
    }
    static void Pick(HWND dialog, int item, int entry)
    {
        // CB_SETCURSEL moves the selection without sending CBN_SELCHANGE, so the dialog gets no
        // notice of the pick. A test that needs the dialog to react sends the notification itself.
        SendDlgItemMessageA(dialog, item, CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
    }
    PrintDialogData m_data;
    PRINTREC m_before{};
};

TEST_F(PrintDialogTest, PrintStoresWhatTheUserSet)
{
    std::string shownCopies, shownRanges;
    int shownPrinter = -1;
    // The steps are handed over first and run while RunPrintDialog has the dialog open. What they
    // read goes into locals declared outside, because the controls are gone once the call returns.
    Drive([&](HWND dialog) {
        shownCopies = ItemText(dialog, kPrintItemCopies);
        shownRanges = ItemText(dialog, kPrintItemRangeText);
        shownPrinter = static_cast<int>(SendDlgItemMessageA(dialog, kPrintItemPrinter, CB_GETCURSEL, 0, 0));
        EXPECT_EQ(IsDlgButtonChecked(dialog, kPrintItemAllPages), BST_CHECKED);
        // The blanks are deliberate input: the entry must be stored as 3, in line with what
        // CheckIntegerText accepts.
        SetDlgItemTextA(dialog, kPrintItemCopies, " 3 ");
        Click(dialog, kPrintItemRanges);
        SetDlgItemTextA(dialog, kPrintItemRangeText, "2-3");
        // Entry 2 is odd pages, since the list positions are the same numbers that OddEvenChoice
        // returns.
        Pick(dialog, kPrintItemOddEven, 2);
        // No change notification follows this pick, yet printer 0 is expected at the end, so Print
        // has to take the selection from the list itself.
        Pick(dialog, kPrintItemPrinter, 0);
        Click(dialog, kPrintItemReverse);
        Click(dialog, kPrintItemPrint);
    });
    ASSERT_TRUE(RunPrintDialog(&m_data));
    EXPECT_EQ(shownCopies, "1");
    EXPECT_EQ(shownRanges, "1-4");
    EXPECT_EQ(shownPrinter, 1);
    const std::int16_t copies = m_data.record.copies;
    EXPECT_EQ(copies, 3);
    EXPECT_STREQ(m_data.record.pageRanges, "2-3");
    const std::uint16_t flags = m_data.record.jobFlags;
    EXPECT_EQ(flags & kJobAllPages, 0);
    EXPECT_EQ(OddEvenChoice(flags), 2);
    EXPECT_NE(flags & kJobReverse, 0);
    EXPECT_EQ(m_data.printer, 0);
}

// The ranges radio checked without a click (its partner left checked, as a driver sets it)
// prints the ranges: the main values and the document rows make one choice of the two radios.
TEST_F(PrintDialogTest, TheRangesRadioDecidesWhenBothPageRadiosAreChecked)
{
    Drive([&](HWND dialog) {
        // CheckDlgButton sets this one button and raises no click, so the all-pages radio, checked
        // from the fixture's flags, stays checked as well. A Click here would take the ordinary
        // path and miss the case.
        CheckDlgButton(dialog, kPrintItemRanges, BST_CHECKED);
        SetDlgItemTextA(dialog, kPrintItemRangeText, "2-3");
        Click(dialog, kPrintItemPrint);
    });
    ASSERT_TRUE(RunPrintDialog(&m_data));
    const std::uint16_t flags = m_data.record.jobFlags;
    EXPECT_EQ(flags & kJobAllPages, 0);
    EXPECT_STREQ(m_data.record.pageRanges, "2-3");
}

TEST_F(PrintDialogTest, CancelLeavesTheRecordAsItWas)
{
    Drive([&](HWND dialog) {
        // 7 is a valid number of copies, so nothing but Cancel keeps it out of the record.
        SetDlgItemTextA(dialog, kPrintItemCopies, "7");
        Click(dialog, kPrintItemCancel);
    });
    EXPECT_FALSE(RunPrintDialog(&m_data));
    EXPECT_TRUE(RecordUnchanged());
    // No steps are waiting for this call, so nothing would close a dialog if one came up. Null
    // data must be turned down before that.
    EXPECT_FALSE(RunPrintDialog(nullptr));
}

// A refused entry alerts 8503 with its reason, keeps the dialog open on the item and stores
// nothing.
TEST_F(PrintDialogTest, BadEntriesAreRefusedWithTheirAlert)
{
    struct Case {
        const char* copies;
        const char* ranges;   // null: all pages
        const char* alert;
        int focus;
    };
    // The range cases use 2 copies, a valid entry, so that the refusal comes from the range text.
    // "3-9" runs past page 4, "2,," has empty parts, and an empty text is refused once the ranges
    // radio is chosen.
    const Case cases[] = {
        {"0", nullptr, "8503:5206", kPrintItemCopies},
        {"32001", nullptr, "8503:5206", kPrintItemCopies},
        {"3a", nullptr, "8503:5205", kPrintItemCopies},
        {"2", "3-9", "8503:5206", kPrintItemRangeText},
        {"2", "2,,", "8503:5206", kPrintItemRangeText},
        {"2", "", "8503:5206", kPrintItemRangeText},
    };
    for (const Case& c : cases) {
        std::vector<std::string> alerts;
        bool open = false, focused = false;
        Drive([&](HWND dialog) {
            SetDlgItemTextA(dialog, kPrintItemCopies, c.copies);
            if (c.ranges) {
                Click(dialog, kPrintItemRanges);
                SetDlgItemTextA(dialog, kPrintItemRangeText, c.ranges);
            }
            // Set up before Print is clicked, because the alert appears during that click and has
            // to be noted and answered there.
            NoteAlert(&alerts);
            Click(dialog, kPrintItemPrint);
            // Window state and focus are read before Cancel, which closes the dialog and would
            // make both checks fail.
            open = IsWindow(dialog) && IsWindowVisible(dialog);
            focused = GetFocus() == GetDlgItem(dialog, c.focus);
            Click(dialog, kPrintItemCancel);
        });
        // The cases share one m_data without a reset. Each relies on the refusals before it having
        // stored nothing, so one stray store also fails the cases after it.
        EXPECT_FALSE(RunPrintDialog(&m_data)) << c.copies;
        // Comparing the whole list demands exactly one alert; a second one for the same entry
        // would fail too.
        EXPECT_EQ(alerts, std::vector<std::string>{c.alert}) << c.copies;
        EXPECT_TRUE(open) << c.copies;
        EXPECT_TRUE(focused) << c.copies;
        EXPECT_TRUE(RecordUnchanged()) << c.copies;
    }
}

// The spreads and orientation controls work on the document rows: spreads of two letter pages
// turn landscape, the portrait radio takes it back, and Print stores both; a record that tiles
// shows spreads off and greyed.
TEST_F(PrintDialogTest, SpreadsAndOrientationReachTheRecord)
{
    // The spread is 24480 wide and 15840 high, wider than high, which is why turning spreads on
    // selects landscape. Double-sided matters as well, since a single-sided publication has the
    // spreads control disabled.
    m_data.document.doubleSided = true;
    m_data.document.spreadWidth = 2 * 12240;
    m_data.document.spreadHeight = 15840;
    bool landscapeWithSpreads = false, portraitAfter = false;
    Drive([&](HWND dialog) {
        EXPECT_EQ(IsDlgButtonChecked(dialog, kPrintItemPortrait), BST_CHECKED);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kPrintItemSpreads)));
        Click(dialog, kPrintItemSpreads);
        landscapeWithSpreads = IsDlgButtonChecked(dialog, kPrintItemLandscape) == BST_CHECKED &&
                               IsDlgButtonChecked(dialog, kPrintItemPortrait) != BST_CHECKED;
        // Landscape is already selected at this point. The click on it must change nothing, and
        // the portrait click after it must still win while spreads stay on.
        Click(dialog, kPrintItemLandscape);
        Click(dialog, kPrintItemPortrait);
        portraitAfter = IsDlgButtonChecked(dialog, kPrintItemLandscape) != BST_CHECKED;
        // Ends on landscape so that Print has a set bit to store: kJobOption8000 is the flag
        // behind the landscape row.
        Click(dialog, kPrintItemLandscape);
        Click(dialog, kPrintItemPrint);
    });
    ASSERT_TRUE(RunPrintDialog(&m_data));
    EXPECT_TRUE(landscapeWithSpreads);
    EXPECT_TRUE(portraitAfter);
    const std::uint16_t file = m_data.record.fileFlags;
    const std::uint16_t job = m_data.record.jobFlags;
    EXPECT_NE(file & kFileSpreads, 0);
    EXPECT_NE(job & kJobOption8000, 0);

    // The first run left kFileSpreads set in the record, so a control shown off in the second run
    // is the effect of tiling and not of a cleared bit.
    m_data.record.jobFlags = static_cast<std::uint16_t>(m_data.record.jobFlags | kJobTiling);
    bool greyed = false, shownOff = false;
    Drive([&](HWND dialog) {
        greyed = !IsWindowEnabled(GetDlgItem(dialog, kPrintItemSpreads));
        shownOff = IsDlgButtonChecked(dialog, kPrintItemSpreads) != BST_CHECKED;
        Click(dialog, kPrintItemCancel);
    });
    EXPECT_FALSE(RunPrintDialog(&m_data));
    EXPECT_TRUE(greyed);
    EXPECT_TRUE(shownOff);
}

// Spreads turned the sheet; thumbnails chosen on the paper page exclude them, and the dialog
// shows spreads off and greyed with the publication's own (portrait) orientation back.
TEST_F(PrintDialogTest, SpreadsAPageExcludesGiveTheOrientationBack)
{
    m_data.document.doubleSided = true;
    m_data.document.spreadWidth = 2 * 12240;
    m_data.document.spreadHeight = 15840;
    PaperSize letter;
    letter.name = letter.label = "Letter";
    letter.width = 12240;
    letter.height = 15840;
    // The area lies 360 inside each edge of the sheet: 12240 - 360 = 11880 across and 15840 - 360
    // = 15480 up.
    const std::int16_t area[4] = {360, 15480, 11880, 360};
    std::copy(std::begin(area), std::end(area), letter.area);
    m_data.paper.papers = {letter};
    std::vector<std::string> alerts;
    bool landscapeWithSpreads = false, greyed = false, portraitBack = false;
    Drive([&](HWND dialog) {
        Click(dialog, kPrintItemSpreads);
        landscapeWithSpreads = IsDlgButtonChecked(dialog, kPrintItemLandscape) == BST_CHECKED;
        // The steps for the paper page are queued from inside the dialog's own steps, ahead of the
        // click that opens the page. That click does not return until the page has closed, so
        // queuing them afterwards would be too late.
        Drive([&](HWND page) {
            NoteAlert(&alerts);
            Click(page, kPaperItemThumbnails);
            SetDlgItemTextA(page, kPaperItemThumbnailCount, "4");
            Click(page, kPaperItemOK);
            // The page is still there if it refused the entry. Cancel then closes it, and the test
            // fails on its expectations instead of waiting for ever.
            if (IsWindow(page))
                Click(page, kPaperItemCancel);
        });
        Click(dialog, kPrintItemPaper);
        greyed = !IsWindowEnabled(GetDlgItem(dialog, kPrintItemSpreads)) &&
                 IsDlgButtonChecked(dialog, kPrintItemSpreads) != BST_CHECKED;
        portraitBack = IsDlgButtonChecked(dialog, kPrintItemPortrait) == BST_CHECKED &&
                       IsDlgButtonChecked(dialog, kPrintItemLandscape) != BST_CHECKED;
        Click(dialog, kPrintItemPrint);
    });
    ASSERT_TRUE(RunPrintDialog(&m_data));
    EXPECT_EQ(alerts, std::vector<std::string>{});
    EXPECT_TRUE(landscapeWithSpreads);
    EXPECT_TRUE(greyed);
    EXPECT_TRUE(portraitBack);
    EXPECT_NE(m_data.record.jobFlags & kJobThumbnails, 0);
    // The landscape bit must be clear in the stored record too, not just on the radios, because
    // the sheet had been turned before the paper page was opened.
    EXPECT_EQ(m_data.record.jobFlags & kJobOption8000, 0);
}

// A record whose range text does not fit the publication shows its first page onwards.
TEST(PrintDialogValues, ARangeOutsideThePublicationShowsItsFirstPageOnwards)
{
    PRINTREC record{};
    // Zero copies is not a printable number, and the dialog shows "1" in its place.
    record.copies = 0;
    SetRecordText(record.pageRanges, "7-9");
    // The publication has pages 5 to 7. "7-9" starts inside it but ends beyond it, and the text is
    // replaced as a whole by "5-" rather than cut down to "7". The ranges radio is on because the
    // empty record has kJobAllPages clear.
    const PrintMainValues values = MainValuesOf(record, 5, 3);
    EXPECT_EQ(values.rangeText, "5-");
    EXPECT_EQ(values.copies, "1");
    EXPECT_TRUE(values.ranges);
}

// A printer whose device answers that it is unavailable.
lc::ErrCode BrokenProof(const PRINTERDEV& printer, std::unique_ptr<PrintDevice>*)
{
    // The file printer gets kErrUnknownPrinter from this source, and the dialog can still open and
    // print on it in the test below. The output pointer is left untouched in both cases.
    return std::strcmp(printer.device, "Proof") == 0 ? kErrBrokenProof : kErrUnknownPrinter;
}

// A printer chosen that cannot be opened: alert 8513 with the device's code, the printer
// chosen before is shown again and Print prints on it.
TEST_F(PrintDialogTest, APrinterThatCannotBeOpenedIsRefused)
{
    PRINTERDEV proof{};
    SetRecordText(proof.device, "Proof");
    SetRecordText(proof.port, "LPT1:");
    // The devices stand in the same order as the names in m_data.printers, so index 0 is Proof and
    // index 1 the file printer in both lists.
    m_data.devices = {proof, FilePrinter()};
    AddPrintDeviceSource(&BrokenProof);
    std::vector<std::string> alerts;
    int shownAfter = -1;
    Drive([&](HWND dialog) {
        NoteAlert(&alerts);
        Pick(dialog, kPrintItemPrinter, 0);
        // Sends the notice a user's pick would cause, with the list's handle in LPARAM. The device
        // is tried in answer to it, and the selection read afterwards must be 1 again.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kPrintItemPrinter, CBN_SELCHANGE),
                     static_cast<LPARAM>(GetDlgItem(dialog, kPrintItemPrinter)));
        Pump();
        shownAfter = static_cast<int>(SendDlgItemMessageA(dialog, kPrintItemPrinter, CB_GETCURSEL, 0, 0));
        Click(dialog, kPrintItemPrint);
    });
    const bool printed = RunPrintDialog(&m_data);
    // Removed before the first ASSERT, which leaves the test on failure and would otherwise keep
    // the source registered for later tests.
    RemovePrintDeviceSource(&BrokenProof);
    ASSERT_TRUE(printed);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "8513:" + std::to_string(kErrBrokenProof));
    EXPECT_EQ(shownAfter, 1);
    EXPECT_EQ(m_data.printer, 1);
}

// The printer of the publication cannot be opened: alert 8513 names its device and port with
// the device's code, and the dialog does not open (nothing stored).
TEST_F(PrintDialogTest, APrinterThatCannotBeOpenedAtOpeningIsNamedAndTheDialogStaysShut)
{
    PRINTERDEV proof{};
    SetRecordText(proof.device, "Proof");
    SetRecordText(proof.port, "LPT1:");
    m_data.devices = {proof, FilePrinter()};
    // The broken printer is now the one already chosen, so it fails while the dialog is being
    // opened, before there is a window to drive.
    m_data.printer = 0;
    AddPrintDeviceSource(&BrokenProof);
    std::vector<std::string> alerts, texts;
    // Since no Print dialog appears, the responder works on the alert directly. It reads the
    // alert's two texts while that window exists and then answers OK so that RunPrintDialog can
    // return.
    lc::win::PushModalResponder(lc::win::ModalKind::Dialog, [&](const lc::win::ModalCall& call) -> LRESULT {
        Pump();
        alerts.push_back(ItemText(call.owner, kErrorAlertNumbersItem));
        texts.push_back(ItemText(call.owner, kErrorAlertContextItem));
        return IDOK;
    });
    const bool printed = RunPrintDialog(&m_data);
    RemovePrintDeviceSource(&BrokenProof);
    EXPECT_FALSE(printed);
    // Stops here on a wrong count, as the lines below index the first entry of both lists.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "8513:" + std::to_string(kErrBrokenProof));
    // The alert joins device and port with a space, unlike the list's "Proof - LPT1:". A search is
    // used because other words may surround the name.
    EXPECT_NE(texts[0].find("Proof LPT1:"), std::string::npos) << texts[0];
    EXPECT_TRUE(RecordUnchanged());
}

}  // namespace
