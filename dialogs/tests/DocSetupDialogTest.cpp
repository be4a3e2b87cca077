// The Document setup dialog worked as a user would: the page-size pop-up against the paper
// sizes libpaper knows, a page found in the table in either orientation, the OK checks with
// their alerts on the item and the dialog kept open, the orientation swap, the facing-pages
// limits, the numbering dialog, and the span routine.
#include "dialogs/DocSetupDialog.h"

#include "app/framework/DialogItems.h"
#include "app/framework/tests/DialogFixture.h"
#include "foundation/Units.h"
#include "platform/win/ListControls.h"
#include "store/PageRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using dialogtest::Click;
using dialogtest::Drive;
using dialogtest::ItemText;
using dialogtest::NoteAlert;
using dialogtest::Pump;

// Typed into the item as a person would: the focus first, then the text.
void Type(HWND dialog, int item, const std::string& text)
{
    // The messages are handled after each step, so the dialog has dealt with the change of focus
    // before the text arrives.
    SetFocus(GetDlgItem(dialog, item));
    Pump();
    SetDlgItemTextA(dialog, item, text.c_str());
    Pump();
}

// A length typed in the publication's unit, as the dialog writes it.
std::string Length(std::int32_t twips, bool vertical = false)
{
    char text[64] = {};
    FormatRulerLength(twips, vertical, text, sizeof text);
    return text;
}

// Entries count from 1 here and in the dialog's record, while the combo box counts from 0.
// CB_SETCURSEL sends no CBN_SELCHANGE, so the notification is sent by hand as a user's choice
// would cause it.
void Pick(HWND dialog, int item, int entry)
{
    const HWND combo = GetDlgItem(dialog, item);
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(entry - 1), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(item, CBN_SELCHANGE), static_cast<LPARAM>(combo));
    Pump();
}

// The counterpart of Pick. With nothing selected CB_GETCURSEL gives -1, which becomes 0 here, a
// number no entry has.
int Selected(HWND dialog, int item)
{
    return static_cast<int>(SendDlgItemMessageA(dialog, item, CB_GETCURSEL, 0, 0)) + 1;
}

bool Enabled(HWND dialog, int item)
{
    return IsWindowEnabled(GetDlgItem(dialog, item)) != 0;
}
bool Checked(HWND dialog, int item)
{
    return IsDlgButtonChecked(dialog, item) == BST_CHECKED;
}

// The paper sizes of `paperconf -a -n -w -h`, in points.
std::map<std::string, std::pair<double, double>> PaperSizes()
{
    // The map stays empty if the pipe cannot be opened or the program is not installed, and the
    // test that uses it checks for that. Lines that do not hold a name and two numbers are
    // skipped.
    std::map<std::string, std::pair<double, double>> sizes;
    FILE* pipe = popen("paperconf -a -n -w -h 2>/dev/null", "r");
    if (!pipe)
        return sizes;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
        std::istringstream in(line);
        std::string name;
        double w = 0;
        double h = 0;
        if (in >> name >> w >> h)
            sizes[name] = {w, h};
    }
    pclose(pipe);
    return sizes;
}

class DocSetupDialogTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The tests change units and guide options in the current publication, so its settings are
        // kept here and put back in TearDown.
        m_saved = CurrentPub().settings;
        // Lengths are typed and compared as text, so both units are fixed and do not depend on
        // what an earlier test left.
        CurrentPubChange()->settings.horizontalUnit = lc::kUnitPicas;
        CurrentPubChange()->settings.verticalUnit = lc::kUnitPicas;
        // This record is dropped when SetUp ends. The tests call the dialog's functions directly,
        // and of the installation they need only the dialog procedures.
        ShellServices shell{};
        InstallDocSetupDialogs(shell);
        m_setup = Letter();
    }
    void TearDown() override
    {
        // A responder still waiting means that a dialog the test expected never opened.
        EXPECT_EQ(lc::win::PendingModalResponders(lc::win::ModalKind::Dialog), 0u);
        SetDialogProc(kDocSetupDialog, nullptr);
        SetDialogProc(kNumberingDialog, nullptr);
        CurrentPubChange()->settings = m_saved;
        DialogFixture::TearDown();
    }

    // A letter page in twips, 1440 to the inch: 8.5 x 11 inches is 12240 x 15840, with margins of
    // 0.75 inch and 1 inch on the inside. It is double-sided with facing pages on, which the tests
    // of those two boxes start from.
    static DOCSETUP Letter()
    {
        DOCSETUP s{};
        s.width = 12240;
        s.height = 15840;
        s.orientation = kSetupPortrait;
        s.firstPage = 1;
        s.pageCount = 1;
        s.topMargin = 1080;
        s.bottomMargin = 1080;
        s.insideMargin = 1440;
        s.outsideMargin = 1080;
        s.doubleSided = 1;
        s.facingPages = 1;
        return s;
    }

    // Dialog 30 on m_setup, worked by `act`, with the numbers of `alertCount` alerts shown
    // meanwhile noted in *alerts; true for OK. An alert that did not come is forgotten.
    bool Run(std::function<void(HWND)> act, int alertCount = 0,
             std::vector<std::string>* alerts = nullptr)
    {
        // A fresh record for each run, so that the size entry, resolution and numbering read
        // afterwards come from this run and not from the one before.
        m_record = DocSetupDialogRecord{};
        // The dialog works on m_setup through this pointer, so the tests read the accepted values
        // from there.
        m_record.setup = &m_setup;
        // Responders are used in the order queued. The dialog opens first and takes the driver,
        // and alerts raised while it is open take the ones queued after it.
        Drive(std::move(act));
        for (int i = 0; i < alertCount; ++i)
            NoteAlert(alerts);
        const bool ok = RunDocSetupRecord(&m_record);
        if (lc::win::PendingModalResponders(lc::win::ModalKind::Dialog) != 0) {
            ADD_FAILURE() << "an alert did not come";
            // Forgotten at once, because a leftover alert responder would otherwise answer the
            // next dialog in a loop of cases and upset that one too.
            lc::win::ResetModalResponders();
        }
        return ok;
    }

    DEFAULTSREC m_saved{};
    DOCSETUP m_setup{};
    DocSetupDialogRecord m_record;
};

TEST_F(DocSetupDialogTest, TheFirstSevenEntriesAreThePaperSizesOfLibpaper)
{
    const auto papers = PaperSizes();
    // Without paper sizes there is nothing to compare with, so a missing paperconf fails the test
    // and does not let it pass unnoticed.
    ASSERT_FALSE(papers.empty()) << "paperconf (libpaper-utils) gave no paper sizes";
    const char* names[] = {"letter", "legal", "tabloid", "a3", "a4", "a5", "a6"};
    for (int entry = 1; entry <= 7; ++entry) {
        SCOPED_TRACE(names[entry - 1]);
        ASSERT_EQ(papers.count(names[entry - 1]), 1u);
        const auto [w, h] = papers.at(names[entry - 1]);
        m_setup = Letter();
        // Letter is itself the first entry. Starting from a size outside the table makes each pick
        // a real change, the first one included.
        m_setup.width = 10000;   // a typed size to start from
        m_setup.height = 14000;
        ASSERT_TRUE(Run([&](HWND dialog) {
            EXPECT_EQ(Selected(dialog, kSetupItemPageSize), kPageSizeCustom);
            Pick(dialog, kSetupItemPageSize, entry);
            Click(dialog, IDOK);
        }));
        // libpaper gives points and the setup holds twips, 20 to the point. Letter's 612 x 792
        // points become 12240 x 15840; sizes defined in millimetres do not come out whole and are
        // rounded to the nearest twip.
        EXPECT_EQ(m_setup.width, std::lround(w * 20));
        EXPECT_EQ(m_setup.height, std::lround(h * 20));
        EXPECT_EQ(m_setup.orientation, kSetupPortrait);
        EXPECT_EQ(m_record.sizeEntry, entry);
    }
    // A4 with its margins.
    EXPECT_TRUE(Run([](HWND dialog) {
        // The setup still holds A6 from the last pass of the loop, so this pick has to replace
        // both the size and the margins.
        Pick(dialog, kSetupItemPageSize, 5);
        EXPECT_EQ(ItemText(dialog, kSetupItemWidth), Length(11906));
        Click(dialog, IDOK);
    }));
    EXPECT_EQ(m_setup.width, 11906);
    EXPECT_EQ(m_setup.height, 16838);
    // The metric entry brings round metric margins: 1134 twips are 20 mm and the inside margin's
    // 1417 are 25 mm.
    EXPECT_EQ(m_setup.outsideMargin, 1134);
    EXPECT_EQ(m_setup.insideMargin, 1417);
    EXPECT_EQ(m_setup.topMargin, 1134);
    EXPECT_EQ(m_setup.bottomMargin, 1134);
}

// A size matches an entry as it stands or with its sides exchanged, but the orientation must agree
// with the sides. 15840 x 12240 as landscape is letter turned, while A4's upright sides marked
// landscape match nothing and give 0.
TEST_F(DocSetupDialogTest, APageOfATableSizeSelectsItsEntryInEitherOrientation)
{
    struct Case {
        std::uint16_t width, height, orientation;
        int entry;
    };
    const Case cases[] = {
        {12240, 15840, kSetupPortrait, 1},
        {15840, 12240, kSetupLandscape, 1},    // letter turned
        {6700, 10000, kSetupPortrait, 12},     // a wide entry turned
        {11906, 16838, kSetupLandscape, 0},    // A4's sides, but not turned to match
        {12345, 15840, kSetupPortrait, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        EXPECT_EQ(FindPageSizeEntry(c.width, c.height, c.orientation), c.entry);
        m_setup = Letter();
        m_setup.width = c.width;
        m_setup.height = c.height;
        m_setup.orientation = c.orientation;
        m_setup.doubleSided = 0;
        Run([&](HWND dialog) {
            // No entry found, 0, appears in the pop-up as the custom entry.
            EXPECT_EQ(Selected(dialog, kSetupItemPageSize), c.entry ? c.entry : kPageSizeCustom);
            Click(dialog, IDCANCEL);
        });
    }
}

// Each bad answer is refused with its alert on its item and the dialog stays open; the last
// answer of each row is taken.
TEST_F(DocSetupDialogTest, TheOkChecksRefuseBadAnswersInOrder)
{
    struct Case {
        const char* what;
        // Pairs of an item and the text typed into it; a check on the sum of two margins needs
        // both typed before OK.
        std::vector<std::pair<int, std::string>> typed;   // then OK: refused
        std::string alert;
    };
    // The margin rows fall one twip short of what must remain between the margins. Across, 12000 -
    // 6000 - 5761 leaves 239 where 240 are needed; down, 15840 - 7560 - 7561 leaves 719 where 720
    // are needed. The row with a width of 240 expects the alert for the side, not the one for the
    // margins, so the sides are checked first.
    const Case cases[] = {
        {"start page 0", {{kSetupItemStartPage, "0"}}, "8501:5203"},
        {"start page 1000", {{kSetupItemStartPage, "1000"}}, "8501:5203"},
        {"start page not a number", {{kSetupItemStartPage, "x"}}, "8501:5205"},
        {"no pages", {{kSetupItemPages, "0"}}, "8501:5206"},
        {"more pages than a publication holds", {{kSetupItemPages, "1000"}}, "8501:5206"},
        {"a side of 60481", {{kSetupItemWidth, Length(60481)}}, "8501:5259"},
        {"a height below 720", {{kSetupItemHeight, Length(700, true)}}, "8501:5202"},
        {"a width of 240", {{kSetupItemWidth, Length(240)}}, "8501:5202"},
        {"margins leaving 239 across",
         {{kSetupItemInside, Length(6000)}, {kSetupItemOutside, Length(5761)}}, "8501:5204"},
        {"margins leaving 719 down",
         {{kSetupItemTop, Length(7560, true)}, {kSetupItemBottom, Length(7561, true)}},
         "8501:5204"},
        {"a margin beyond the page", {{kSetupItemTop, Length(15841, true)}}, "8501:5206"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_setup = Letter();
        m_setup.width = 12000;   // a typed size, so that the size fields count
        std::vector<std::string> alerts;
        const bool ok = Run(
            [&](HWND dialog) {
                for (const auto& [item, text] : c.typed)
                    Type(dialog, item, text);
                Click(dialog, IDOK);
                // A refused OK must leave the dialog up. The Cancel that follows then ends the
                // run, which is why Run returns false for each row.
                EXPECT_TRUE(IsWindow(dialog)) << "the dialog stays open";
                Click(dialog, IDCANCEL);
            },
            1, &alerts);
        EXPECT_FALSE(ok);
        EXPECT_EQ(alerts, std::vector<std::string>{c.alert});
    }
}

// The accepting side of the checks above: sides of 60480, 999 for both page fields, and margins
// that leave exactly the least room allowed.
TEST_F(DocSetupDialogTest, TheLimitsThemselvesAreTaken)
{
    m_setup = Letter();
    m_setup.doubleSided = 0;
    ASSERT_TRUE(Run([](HWND dialog) {
        Type(dialog, kSetupItemWidth, Length(60480));
        EXPECT_EQ(Selected(dialog, kSetupItemPageSize), kPageSizeCustom) << "typed: custom";
        Type(dialog, kSetupItemHeight, Length(60480, true));
        Type(dialog, kSetupItemStartPage, "999");
        Type(dialog, kSetupItemPages, "999");
        Type(dialog, kSetupItemInside, Length(30000));
        Type(dialog, kSetupItemOutside, Length(30240));
        Type(dialog, kSetupItemTop, Length(30000, true));
        Type(dialog, kSetupItemBottom, Length(29760, true));
        Click(dialog, IDOK);
    }));
    EXPECT_EQ(m_setup.width, 60480);
    EXPECT_EQ(m_setup.height, 60480);
    EXPECT_EQ(m_setup.firstPage, 999);
    EXPECT_EQ(m_setup.pageCount, 999);
    EXPECT_EQ(m_setup.insideMargin + m_setup.outsideMargin, 60240);
    EXPECT_EQ(m_setup.topMargin + m_setup.bottomMargin, 59760);
    EXPECT_EQ(m_record.sizeEntry, 0);
}

// The target resolution is a field with a pop-up: a resolution the list does not hold, typed
// key by key into it, is the one OK stores; one below 72 is refused.
TEST_F(DocSetupDialogTest, ATypedResolutionOutsideTheListIsTaken)
{
    const auto typeKeys = [](HWND dialog, const char* text) {
        SetFocus(GetDlgItem(dialog, kSetupItemResolution));
        Pump();
        // Focus given to the combo box passes to the edit field inside it, and that field is the
        // window that takes the characters.
        const HWND field = GetFocus();
        // Selects the old text, so that the first key replaces it. Without this the digits would
        // be added to the resolution already shown.
        SendMessageA(field, EM_SETSEL, 0, -1);
        for (const char* c = text; *c != '\0'; ++c)
            SendMessageA(field, WM_CHAR, static_cast<WPARAM>(*c), 0);
        Pump();
    };
    m_setup = Letter();
    std::vector<std::string> alerts;
    std::string shown;
    ASSERT_TRUE(Run(
        [&](HWND dialog) {
            // The refused value and the accepted one are typed in the same run, so this also shows
            // that the dialog can still be used after the alert.
            typeKeys(dialog, "71");
            Click(dialog, IDOK);
            typeKeys(dialog, "1750");
            // Read before OK, because the dialog and its fields are gone afterwards.
            shown = ItemText(dialog, kSetupItemResolution);
            Click(dialog, IDOK);
        },
        1, &alerts));
    EXPECT_EQ(alerts, std::vector<std::string>{"8501:5278"});
    EXPECT_EQ(shown, "1750");
    EXPECT_EQ(m_record.resolution, 1750);
}

TEST_F(DocSetupDialogTest, TurningThePageSwapsItsSides)
{
    struct Case {
        const char* what;
        bool typed;
    };
    // Both kinds of size are turned, because one comes from the table and the other from the typed
    // fields: letter becomes 15840 x 12240, and 10000 x 14000 becomes 14000 x 10000.
    for (const Case c : {Case{"a table size", false}, Case{"a typed size", true}}) {
        SCOPED_TRACE(c.what);
        m_setup = Letter();
        ASSERT_TRUE(Run([&](HWND dialog) {
            if (c.typed) {
                Type(dialog, kSetupItemWidth, Length(10000));
                Type(dialog, kSetupItemHeight, Length(14000, true));
            }
            Click(dialog, kSetupItemWide);
            EXPECT_TRUE(Checked(dialog, kSetupItemWide));
            Click(dialog, kSetupItemWide);   // a second click turns nothing
            Click(dialog, IDOK);
        }));
        EXPECT_EQ(m_setup.orientation, kSetupLandscape);
        EXPECT_EQ(m_setup.width, c.typed ? 14000 : 15840);
        EXPECT_EQ(m_setup.height, c.typed ? 10000 : 12240);
    }
}

// Facing pages are offered up to 24480 x 31680 twips, 17 x 22 inches, in either orientation. One
// twip more on either side is too much.
TEST_F(DocSetupDialogTest, FacingPagesOnlyWithinTheirLimits)
{
    struct Case {
        std::uint16_t width, height;
        bool facingOffered;
    };
    for (const Case c : {Case{24480, 31680, true}, Case{24481, 31680, false},
                         Case{31680, 24480, true}, Case{24480, 31681, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        m_setup = Letter();
        m_setup.width = c.width;
        m_setup.height = c.height;
        // The orientation has to agree with the sides, as a size is matched and turned by both
        // together.
        m_setup.orientation = c.width > c.height ? kSetupLandscape : kSetupPortrait;
        ASSERT_TRUE(Run([&](HWND dialog) {
            EXPECT_EQ(Enabled(dialog, kSetupItemFacing), c.facingOffered);
            // Letter() has facing pages on, so an empty box here means that the dialog itself
            // turned them off for a page that is too large.
            EXPECT_EQ(Checked(dialog, kSetupItemFacing), c.facingOffered);
            Click(dialog, IDOK);
        }));
        // What the box showed is also what OK stores.
        EXPECT_EQ(m_setup.facingPages != 0, c.facingOffered);
    }
    // Off and on again: facing comes back as it was chosen; single-sided it is off.
    m_setup = Letter();
    ASSERT_TRUE(Run([](HWND dialog) {
        Click(dialog, kSetupItemFacing);
        EXPECT_FALSE(Checked(dialog, kSetupItemFacing));
        Click(dialog, kSetupItemDoubleSided);
        EXPECT_FALSE(Enabled(dialog, kSetupItemFacing));
        // Without double-sided pages there is no inside or outside, so the label of the same
        // margin changes to left.
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, kSetupItemLeftLabel)));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kSetupItemInsideLabel)));
        Click(dialog, kSetupItemDoubleSided);
        EXPECT_TRUE(Enabled(dialog, kSetupItemFacing));
        // Turning double-sided off disables the box but does not lose the choice, which returns as
        // it was last made, here off.
        EXPECT_FALSE(Checked(dialog, kSetupItemFacing)) << "the last choice was off";
        Click(dialog, kSetupItemFacing);
        Click(dialog, IDOK);
    }));
    EXPECT_EQ(m_setup.doubleSided, 1);
    EXPECT_EQ(m_setup.facingPages, 1);

    // A typed page too large for facing pages: a warning, and the page is taken without them.
    m_setup = Letter();
    std::vector<std::string> alerts;
    // Unlike the refusals, this alert does not keep the dialog open: a single OK shows it and is
    // still accepted.
    ASSERT_TRUE(Run(
        [](HWND dialog) {
            Type(dialog, kSetupItemWidth, Length(30000));
            Type(dialog, kSetupItemHeight, Length(40000, true));
            Click(dialog, IDOK);
        },
        1, &alerts));
    EXPECT_EQ(alerts, std::vector<std::string>{"8532:5272"});
    EXPECT_EQ(m_setup.width, 30000);
    EXPECT_EQ(m_setup.facingPages, 0);
}

// With choice 33 the two side margins change places on screen while their values in the setup stay
// put. The field that showed the inside margin of 1440 now shows the outside one of 1080, so 720
// typed there must be stored as the outside margin.
TEST_F(DocSetupDialogTest, SingleSidedPagesBoundOnTheRightShowTheOutsideMarginFirst)
{
    m_setup = Letter();
    m_setup.doubleSided = 0;
    ASSERT_TRUE(Run([](HWND dialog) {
        EXPECT_EQ(ItemText(dialog, kSetupItemInside), Length(1440));
        Click(dialog, kSetupItemChoice33);
        EXPECT_EQ(ItemText(dialog, kSetupItemInside), Length(1080));
        EXPECT_FALSE(Enabled(dialog, kSetupItemOption29));
        Type(dialog, kSetupItemInside, Length(720));   // the outside margin
        Click(dialog, IDOK);
    }));
    EXPECT_EQ(m_setup.outsideMargin, 720);
    // The inside margin was not touched. A changed value here would mean that the fields were
    // exchanged but not exchanged back on OK.
    EXPECT_EQ(m_setup.insideMargin, 1440);
    EXPECT_EQ(m_record.choice32, kSetupItemChoice33);
}

// Check box 34 shows the setup's adjust flag (bytes 60-63) and gives it back on OK; the shell's
// entry keeps the choice as bit 5 of the publication's guide options, the other bits kept.
TEST_F(DocSetupDialogTest, TheAdjustBoxShowsTheLayoutAdjustmentAndKeepsTheChoice)
{
    for (const std::int32_t start : {0, 1}) {
        SCOPED_TRACE(start);
        m_setup = Letter();
        SetSetupAdjust(&m_setup, start);
        bool shown = false;
        ASSERT_TRUE(Run([&](HWND dialog) {
            // Read before the click, which turns the box to the opposite of what the setup held.
            shown = Checked(dialog, kSetupItemAdjust);
            Click(dialog, kSetupItemAdjust);
            Click(dialog, IDOK);
        }));
        EXPECT_EQ(shown, start != 0);
        EXPECT_EQ(GetSetupAdjust(m_setup), start != 0 ? 0 : 1);
    }

    // Bit 5 (0x0020) starts clear with two other bits set. The first pass switches it on, 0x0041
    // to 0x0061, and the second starts from that and switches it off again. The other two bits
    // have to survive both.
    CurrentPubChange()->settings.guideOptions = 0x0041;
    for (const std::uint16_t want : {0x0061, 0x0041}) {
        m_setup = Letter();
        // The box shows the flag in the setup and not the publication's option, so the option is
        // copied into the setup before the dialog opens.
        SetSetupAdjust(&m_setup, (CurrentPub().settings.guideOptions & 0x0020) != 0 ? 1 : 0);
        // The driver is queued directly because Run uses the record, while the guide options are
        // kept by RunDocSetupDialog.
        Drive([](HWND dialog) {
            Click(dialog, kSetupItemAdjust);
            Click(dialog, IDOK);
        });
        ASSERT_TRUE(RunDocSetupDialog(&m_setup));
        const std::uint16_t options = CurrentPub().settings.guideOptions;
        EXPECT_EQ(options, want);
    }
    // Cancel keeps the state as it was.
    m_setup = Letter();
    Drive([](HWND dialog) {
        Click(dialog, kSetupItemAdjust);
        Click(dialog, IDCANCEL);
    });
    EXPECT_FALSE(RunDocSetupDialog(&m_setup));
    const std::uint16_t options = CurrentPub().settings.guideOptions;
    EXPECT_EQ(options, 0x0041);
}

TEST_F(DocSetupDialogTest, TheNumberingDialogEditsACopyTakenBackOnOk)
{
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        m_setup = Letter();
        ASSERT_TRUE(Run([ok](HWND dialog) {
            // Queued before the click on the numbering button, since that click does not return
            // until the numbering dialog has closed.
            Drive([ok](HWND numbering) {
                EXPECT_TRUE(Checked(numbering, kNumberingItemFirstStyle));
                // The style buttons have consecutive item numbers, so the first one plus 2 selects
                // style 2.
                Click(numbering, kNumberingItemFirstStyle + 2);
                // 14 letters and one double-byte character make 16 bytes. Cutting at 15 would
                // leave the character's first byte alone, so the whole character goes and 14 bytes
                // remain.
                Type(numbering, kNumberingItemText, "ABCDEFGHIJKLMN\xB0\xA1");
                Click(numbering, ok ? IDOK : IDCANCEL);
            });
            Click(dialog, kSetupItemNumbering);
            // The outer dialog is accepted in both passes, so when nothing changed it was the
            // numbering dialog's own Cancel that discarded the edits.
            Click(dialog, IDOK);
        }));
        EXPECT_EQ(m_record.numbering.style, ok ? 2 : 0);
        // 15 bytes at most, never half a double-byte character.
        EXPECT_EQ(std::string(m_record.numbering.text), ok ? "ABCDEFGHIJKLMN" : "");
    }
}

// The distance from the anchor is limited to the extent on each axis by itself, and the result is
// put in order as left, top, right, bottom. In the second case 190 across is cut to 100, giving
// 110, and -310 down is cut to -50, giving -40. The third case takes the coordinates to the ends
// of the 16-bit range, where -32768 is drawn in to -32767. In the last, an extent of -3 acts like
// 0 and the span shrinks to the anchor.
TEST(ClampedSpanTest, TheDraggedPointIsDrawnInOnEachAxis)
{
    struct Case {
        ShortPoint anchor, dragged, extent;
        ShortRect expected;
    };
    const Case cases[] = {
        {{10, 10}, {50, 40}, {100, 100}, ShortRect(10, 10, 50, 40)},
        {{10, 10}, {200, -300}, {100, 50}, ShortRect(10, -40, 110, 10)},
        {{0, 0}, {-32768, 32767}, {32767, 32767}, ShortRect(-32767, 0, 0, 32767)},
        {{5, 5}, {9, 9}, {-3, 0}, ShortRect(5, 5, 5, 5)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClampedSpan(c.anchor, c.dragged, c.extent), c.expected);
}

}  // namespace
