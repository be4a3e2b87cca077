/*
 * Runs the pop-up list functions on a combo box in a modeless dialog, built anew for each test,
 * and reads the results back from the control itself. Positions and selections are counted from
 * one and 0 means no selection, while the control counts from zero, so much of the checking is
 * about that shift and its edges. The later tests register the quiet services first and the
 * dialogs services after them. The last one also puts in a print service with two printers and
 * follows its list into the pop-up and back to the printer chosen.
 */
#include "app/framework/PopupLists.h"
#include "app/framework/tests/PopupEntries.h"

#include "dialogs/DialogsServices.h"

#include "store/DocSetup.h"
#include "store/TargetPrinter.h"
#include "store/services/DialogsServices.h"
#include "store/services/PrintServices.h"
#include "store/tests/ServiceDoubles.h"

#include "platform/memory/Memory.h"
#include "platform/resources/Templates.h"
#include "platform/win/Controls.h"
#include "platform/win/Dialog.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/Window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::int16_t kPopup = 11;
constexpr std::int16_t kButton = 12;
// Left out of the template on purpose, to stand for an item the dialog lacks.
constexpr std::int16_t kMissing = 13;

// TRUE for WM_INITDIALOG leaves the first focus to the system, and FALSE for the rest leaves each
// message to the default handling.
INT_PTR QuietDialogProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// The CB_SETCURSEL requests the pop-up received, counted by a procedure put in front of its own.
struct Watch {
    // The procedure that was replaced. CountingProc hands each message on to it, so it must be set
    // before the pop-up gets a message.
    WNDPROC previous = nullptr;
    int setSelections = 0;
};
// A window procedure has no parameter for a test's own data, so the count is kept in a static. It
// outlives the test, and a test that uses it has to reset it first.
Watch& Watched()
{
    static Watch watch;
    return watch;
}
LRESULT CountingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == CB_SETCURSEL)
        ++Watched().setSelections;
    // Passed on after counting, so that the pop-up still changes its selection as usual.
    return CallWindowProcA(Watched().previous, hwnd, message, wParam, lParam);
}

// A modeless dialog with a pop-up list (item 11), a push button (12) and no item 13.
class PopupListsTest : public testing::Test {
protected:
    void SetUp() override
    {
        lc::win::ResetWindowManager();
        // The classes must exist before the dialog is created, as its template names COMBOBOX and
        // BUTTON.
        ASSERT_TRUE(lc::win::EnsureControlClasses());
        lc::DialogTemplate dialog;
        dialog.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
        dialog.cx = 200;
        dialog.cy = 100;
        dialog.caption = "Setup";
        dialog.items = {
            {WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, kPopup, "COMBOBOX", 5, 5, 120, 60, ""},
            {WS_VISIBLE | WS_TABSTOP, kButton, "BUTTON", 5, 70, 50, 14, "OK"},
        };
        m_dialog = CreateDialogIndirectParamA(0, &dialog, 0, QuietDialogProc, 0);
        ASSERT_NE(m_dialog, 0u);
        m_popup = GetDlgItem(m_dialog, kPopup);
        ASSERT_NE(m_popup, 0u);
    }
    void TearDown() override
    {
        lc::win::ResetWindowManager();
        // Some tests register services, and those tables would otherwise still be there for the
        // next test.
        UnregisterAllServices();
    }

    std::vector<std::string> Entries() const { return popuptest::Entries(m_popup); }

    void Fill(const std::vector<const char*>& texts)
    {
        // Starts at 1 and rises with each text, which keeps the given order in an empty pop-up. In
        // one that has entries the new ones would go in front.
        std::int16_t position = 1;
        for (const char* text : texts)
            InsertPopupItem(m_dialog, kPopup, position++, text);
    }

    HWND m_dialog = 0;
    HWND m_popup = 0;
};

// ---- Inserting ---------------------------------------------------------------------------

TEST_F(PopupListsTest, EntriesGoInAtTheirPositionCountedFromOne)
{
    Fill({"first", "third"});
    // Inserting moves the later entries down: "second" at 2 pushes "third" to 3, so 4 is the place
    // after the last, and "zeroth" at 1 then shifts all four.
    InsertPopupItem(m_dialog, kPopup, 2, "second");
    InsertPopupItem(m_dialog, kPopup, 4, "fourth");   // the place after the last
    InsertPopupItem(m_dialog, kPopup, 1, "zeroth");
    EXPECT_EQ(Entries(),
              (std::vector<std::string>{"zeroth", "first", "second", "third", "fourth"}));
}

struct InsertCase {
    std::int16_t item;
    std::int16_t position;
    const char* text;
    const char* what;
};
// The pop-up holds two entries, so 1 to 3 are valid and 4 is the first refused. Position 0 needs
// its own check: less one it is -1, which CB_INSERTSTRING takes as a request to append.
constexpr InsertCase kRefusedInserts[] = {
    {kPopup, 0, "x", "position 0 is not the end"},
    {kPopup, -1, "x", "a negative position"},
    {kPopup, 4, "x", "two past the last"},
    {kPopup, 2, nullptr, "no text"},
    {kButton, 1, "x", "an item of another kind"},
    {kMissing, 1, "x", "an item the dialog lacks"},
};

TEST_F(PopupListsTest, InsertsOutsideTheEntriesChangeNothing)
{
    Fill({"a", "b"});
    for (const InsertCase& c : kRefusedInserts) {
        SCOPED_TRACE(c.what);
        InsertPopupItem(m_dialog, c.item, c.position, c.text);
        EXPECT_EQ(Entries(), (std::vector<std::string>{"a", "b"}));
    }
    // The button was also the target of an insert, so its caption is checked to show that the call
    // left it alone.
    char caption[16] = {};
    GetWindowTextA(GetDlgItem(m_dialog, kButton), caption, sizeof caption);
    EXPECT_STREQ(caption, "OK");
    InsertPopupItem(0x7FFF1234u, kPopup, 1, "x");   // no such dialog
}

// ---- Selecting ---------------------------------------------------------------------------

TEST_F(PopupListsTest, TheSelectionIsCountedFromOneAndZeroIsNone)
{
    // The control reports no selection as -1, and counting from one turns that into 0.
    EXPECT_EQ(GetPopupSel(m_dialog, kPopup), 0) << "an empty pop-up";
    Fill({"a", "b", "c"});
    EXPECT_EQ(GetPopupSel(m_dialog, kPopup), 0) << "nothing selected yet";
    SetPopupSel(m_dialog, kPopup, 3, 0);
    EXPECT_EQ(GetPopupSel(m_dialog, kPopup), 3);
    EXPECT_EQ(SendMessageA(m_popup, CB_GETCURSEL, 0, 0), 2) << "the control's own index";
    SetPopupSel(m_dialog, kPopup, 1, 1);
    EXPECT_EQ(GetPopupSel(m_dialog, kPopup), 1);
    // Zero is a valid request here and clears the selection, unlike position 0 when inserting.
    SetPopupSel(m_dialog, kPopup, 0, 1);
    EXPECT_EQ(GetPopupSel(m_dialog, kPopup), 0);
}

TEST_F(PopupListsTest, ASelectionOutsideTheEntriesKeepsTheOneThereIs)
{
    Fill({"a", "b"});
    SetPopupSel(m_dialog, kPopup, 2, 1);
    // With two entries, 3 is the first index outside. It has to be stopped before it reaches the
    // control, since CB_SETCURSEL clears the selection when its index is too high.
    for (const std::int16_t index : {std::int16_t{3}, std::int16_t{-1}, std::int16_t{32767}}) {
        SCOPED_TRACE(index);
        SetPopupSel(m_dialog, kPopup, index, 1);
        EXPECT_EQ(GetPopupSel(m_dialog, kPopup), 2);
    }
}

TEST_F(PopupListsTest, WithoutForceTheSelectedEntryIsLeftAlone)
{
    Fill({"a", "b"});
    Watched() = Watch{};
    // SetWindowLongPtrA returns the procedure it replaces, which is the one CountingProc has to
    // call.
    Watched().previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(m_popup, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingProc)));
    ASSERT_NE(Watched().previous, nullptr);
    SetPopupSel(m_dialog, kPopup, 2, 0);
    EXPECT_EQ(Watched().setSelections, 1);
    // Without force the current selection is compared first and no message is sent when it already
    // matches, so the count stays at 1.
    SetPopupSel(m_dialog, kPopup, 2, 0);
    EXPECT_EQ(Watched().setSelections, 1) << "already selected";
    SetPopupSel(m_dialog, kPopup, 2, 1);
    EXPECT_EQ(Watched().setSelections, 2) << "forced";
    SetPopupSel(m_dialog, kPopup, 1, 0);
    EXPECT_EQ(Watched().setSelections, 3);
    EXPECT_EQ(GetPopupSel(m_dialog, kPopup), 1);
}

// A list message to a missing item or to a button answers 0, which read as a selection would
// name the first entry.
TEST_F(PopupListsTest, WhatIsNoPopUpHasNoSelection)
{
    Fill({"a"});
    SetPopupSel(m_dialog, kPopup, 1, 1);
    EXPECT_EQ(GetPopupSel(m_dialog, kButton), 0);
    EXPECT_EQ(GetPopupSel(m_dialog, kMissing), 0);
    EXPECT_EQ(GetPopupSel(0x7FFF1234u, kPopup), 0);
    // Neither call may fall back on the pop-up or disturb it, so its selection is read again
    // afterwards.
    SetPopupSel(m_dialog, kButton, 1, 1);
    SetPopupSel(m_dialog, kMissing, 1, 1);
    EXPECT_EQ(GetPopupSel(m_dialog, kPopup), 1);
}

// ---- Through the dialogs table -------------------------------------------------------------

TEST_F(PopupListsTest, TheDialogsTableHoldsThePopUpOperations)
{
    servicetest::RegisterQuietServices();
    ASSERT_EQ(RegisterDialogsServices(), lc::kNoErr);
    const DialogsServices* dialogs = nullptr;
    ASSERT_EQ(GetServices(&dialogs), lc::kNoErr);
    // The cast gives the function the exact pointer type of the table's member, so that the two
    // can be compared as pointers.
    EXPECT_EQ(dialogs->insertPopupItem,
              static_cast<decltype(dialogs->insertPopupItem)>(&InsertPopupItem));
    EXPECT_EQ(dialogs->setPopupSel, static_cast<decltype(dialogs->setPopupSel)>(&SetPopupSel));
    EXPECT_EQ(dialogs->getPopupSel, static_cast<decltype(dialogs->getPopupSel)>(&GetPopupSel));
}

// Two printers, the second current: the pop-up shows both with the second selected, and the
// entry the user picks is the printer read back.
PrintServices TwoPrinters()
{
    // Starts from the quiet table and replaces two entries. The lambdas capture nothing, as they
    // must to become plain function pointers.
    PrintServices t = servicetest::QuietPrint();
    t.getPrinterList = [](std::uint32_t* list, std::int32_t) {
        PRINTERDEV entries[3]{};
        std::strcpy(entries[0].device, "Proof");
        std::strcpy(entries[0].port, "LPT1:");
        std::strcpy(entries[1].device, "Plotter");
        std::strcpy(entries[1].port, "COM2:");
        // The memory is allocated here and its handle passes to the caller. It is locked for the
        // copy and unlocked again, so the list is handed over unlocked.
        if (lc::ErrCode err = VMNewHandle(sizeof entries, list); err != lc::kNoErr)
            return err;
        void* data = nullptr;
        if (lc::ErrCode err = VMLockHandle(*list, &data); err != lc::kNoErr)
            return err;
        std::memcpy(data, entries, sizeof entries);
        return VMUnlockHandle(*list);
    };
    t.buildPrinterMenuList = [](std::uint32_t, const PRINTERDEV*, std::uint32_t* strings,
                                std::int16_t* index) {
        // Texts that each end in a zero, with the literal's own zero as the empty string that ends
        // the list. The index counts from zero, so 1 means the Plotter, which the pop-up reports
        // as selection 2.
        static const char kTexts[] = "Proof - LPT1:\0Plotter - COM2:\0";
        *index = 1;
        if (lc::ErrCode err = VMNewHandle(sizeof kTexts, strings); err != lc::kNoErr)
            return err;
        void* data = nullptr;
        if (lc::ErrCode err = VMLockHandle(*strings, &data); err != lc::kNoErr)
            return err;
        std::memcpy(data, kTexts, sizeof kTexts);
        return VMUnlockHandle(*strings);
    };
    return t;
}

TEST_F(PopupListsTest, TheTargetPrinterPopUpShowsAndReturnsThePrinters)
{
    servicetest::RegisterQuietServices();
    ASSERT_EQ(RegisterDialogsServices(), lc::kNoErr);
    // Registered after the quiet services, so that this print table is the one in use when the
    // pop-up is filled.
    ASSERT_EQ(RegisterServices(TwoPrinters()), lc::kNoErr);
    DOCSETUP setup{};
    ASSERT_TRUE(FillTargetPrinterPopup(m_dialog, &setup, nullptr));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Proof - LPT1:", "Plotter - COM2:"}));
    EXPECT_EQ(GetPopupSel(m_dialog, kPopup), 2);

    PRINTERDEV chosen{};
    ASSERT_TRUE(GetChosenTargetPrinter(m_dialog, &setup, &chosen));
    EXPECT_STREQ(chosen.device, "Plotter");
    SetPopupSel(m_dialog, kPopup, 1, 0);
    ASSERT_TRUE(GetChosenTargetPrinter(m_dialog, &setup, &chosen));
    EXPECT_STREQ(chosen.device, "Proof");
    // chosen still holds Proof from the call before. With the selection cleared the call must
    // succeed and leave that printer in place, not blank it.
    SetPopupSel(m_dialog, kPopup, 0, 0);
    ASSERT_TRUE(GetChosenTargetPrinter(m_dialog, &setup, &chosen));
    EXPECT_STREQ(chosen.device, "Proof") << "nothing chosen: the printer stays";
    // The setup was passed to the fill and to each read, so it is released once, after the last of
    // them.
    ReleaseTargetPrinterList(&setup);
}

}  // namespace
