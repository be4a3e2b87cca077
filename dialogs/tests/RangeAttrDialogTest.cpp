// The range-attribute dialogs run as a user works them: the gathered values shown, the fields
// changed and read back into the run on OK; Cancel leaves the record as it was.
#include "dialogs/RangeAttrDialog.h"

#include "app/framework/PopupLists.h"
#include "app/framework/tests/DialogFixture.h"
#include "app/framework/tests/PopupEntries.h"
#include "compose/tests/FontFixture.h"
#include "platform/win/Gdi.h"
#include "platform/win/Paint.h"
#include "foundation/ResourceStrings.h"
#include "text/RangeAttrs.h"
#include "text/TextSpecs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class RangeAttrDialogTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so it is asked for
        // here before more is set up.
        if (HasFatalFailure())
            return;
        InstallRangeAttrDialogs();
    }
    void TearDown() override
    {
        // A null procedure takes each dialog's procedure away again, so the next test starts
        // without those of this one.
        for (const int dialog : {kRangeAttrOverTextDialog, kRangeAttrMarkerDialog,
                                 kRangeAttrMarker4Dialog, kRangeAttrMarkDialog, kCharChooserDialog})
            SetDialogProc(dialog, nullptr);
        DialogFixture::TearDown();
    }
};

// A run with a known value in each field the annotation dialog shows. Sizes and offset are in
// tenths: 120 appears as "12", the offset -30 as "3" with Below checked, and the base size 100 as
// "10". A set width of -1 appears as the word for normal.
RangeAttrSpec Gathered()
{
    RangeAttrSpec spec{};
    spec.run.kind = kRangeAttrOverText;
    std::memcpy(spec.run.text, "old", 3);
    spec.run.textLength = 3;
    spec.run.size = 120;
    spec.run.setWidth = -1;
    spec.run.offset = -30;
    spec.run.styleBits = 1;
    // The flags say which of the values above count as given. No font flag is set; the font test
    // adds it for itself.
    spec.run.flags = kRangeAttrSizeGiven | kRangeAttrSetWidthGiven | kRangeAttrStyleGiven |
                     kRangeAttrPlaceBit5;
    lc::TypeSpec type{};
    type.size = 100;
    // The type specification is kept in the record as raw bytes, so it is copied in and not
    // assigned, as many bytes as the record's field has.
    std::memcpy(spec.typeSpec, &type, sizeof spec.typeSpec);
    std::memcpy(spec.chars, "base", 4);
    spec.distinct = 1;
    return spec;
}

bool Checked(HWND dialog, int item)
{
    // Only BST_CHECKED counts, so a button in the indeterminate state is reported as not checked.
    return SendMessageA(GetDlgItem(dialog, item), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

TEST_F(RangeAttrDialogTest, TheAnnotationDialogShowsTheRunAndTakesWhatIsTyped)
{
    RangeAttrSpec spec = Gathered();
    std::vector<std::string> shown;
    bool bold = false, below = false, styleBitsEnabled = false, placeBit5 = false;
    dialogtest::Drive([&](HWND dialog) {
        // Everything is read before the first change, so these texts and states are what the
        // dialog made of the gathered run alone.
        for (const int item : {kRangeAttrItemText, kRangeAttrItemChars, kRangeAttrItemSize,
                               kRangeAttrItemSetWidth, kRangeAttrItemOffset, kRangeAttrItemBaseSize})
            shown.push_back(dialogtest::ItemText(dialog, item));
        // The style buttons are counted from the "no style" item; style bits of 1 show as the
        // second button after it.
        bold = Checked(dialog, kRangeAttrItemNoStyle + 2);
        below = Checked(dialog, kRangeAttrItemBelow);
        placeBit5 = Checked(dialog, kRangeAttrItemPlaceBit5);
        styleBitsEnabled = IsWindowEnabled(GetDlgItem(dialog, kRangeAttrItemStyleBit1)) != 0;
        SetDlgItemTextA(dialog, kRangeAttrItemText, "new");
        // The typed figures come back times ten: 14 becomes 140, 80 becomes 800 and 2 becomes 20.
        SetDlgItemTextA(dialog, kRangeAttrItemSize, "14");
        SetDlgItemTextA(dialog, kRangeAttrItemSetWidth, "80");
        SetDlgItemTextA(dialog, kRangeAttrItemOffset, "2");
        // The offset field holds only the distance and the Above or Below button gives the sign:
        // -30 was shown as 3 with Below, and 2 with Above is read back as +20.
        dialogtest::Click(dialog, kRangeAttrItemAbove);
        // This must take away the style flag the gathered run came with, while Option8 adds one.
        // The place bit is not touched and has to survive the round trip.
        dialogtest::Click(dialog, kRangeAttrItemNoStyle);   // no style given
        dialogtest::Click(dialog, kRangeAttrItemOption8);
        dialogtest::Click(dialog, IDOK);
    });
    ASSERT_EQ(RunRangeAttrDialog(kRangeAttrOverTextDialog, reinterpret_cast<std::uint8_t*>(&spec)), 1);
    char normal[64] = {};
    // The word for the normal set width is fetched from the resources, so the test does not depend
    // on their language. The assertion keeps a missing string from being compared as an empty one.
    ASSERT_GT(lc::GetResString(0, 10092, normal, sizeof normal), 0);   // "normal" set width
    EXPECT_EQ(shown, (std::vector<std::string>{"old", "base", "12", normal, "3", "10"}));
    EXPECT_TRUE(bold);
    EXPECT_TRUE(below);
    EXPECT_TRUE(placeBit5);
    EXPECT_TRUE(styleBitsEnabled);
    // The unary plus makes a plain int copy of the field: EXPECT_EQ takes its arguments by
    // reference, and a byte would be printed as a character.
    EXPECT_EQ(+spec.ended, 1);
    EXPECT_EQ(std::string(spec.run.text, RangeAttrTextLength(spec.run)), "new");
    EXPECT_EQ(+spec.run.size, 140);
    EXPECT_EQ(+spec.run.setWidth, 800);
    EXPECT_EQ(+spec.run.offset, 20);
    // Compared as a whole, so a flag too many fails the test as surely as a missing one. The style
    // flag is absent because "no style" was chosen.
    const std::uint16_t flags = spec.run.flags;
    EXPECT_EQ(flags, kRangeAttrSizeGiven | kRangeAttrSetWidthGiven | kRangeAttrPlaceBit5 |
                         kRangeAttrOption8);
}

TEST_F(RangeAttrDialogTest, TheMarkDialogPicksACharacterAndCancelChangesNothing)
{
    RangeAttrSpec spec{};
    spec.run.kind = kRangeAttrMark;
    std::size_t entries = 0;
    bool placementHidden = false;
    dialogtest::Drive([&](HWND dialog) {
        const HWND marks = GetDlgItem(dialog, kRangeAttrItemMarkChar);
        entries = popuptest::Entries(marks).size();
        // The mark dialog is expected to hide the placement choice, so its button must exist but
        // not be visible.
        placementHidden = !IsWindowVisible(GetDlgItem(dialog, kRangeAttrItemPlaceNone));
        // CB_SETCURSEL changes the selection without notifying the parent, so CBN_SELCHANGE is
        // sent by hand for the dialog to take up the pick. Index 2 is the third entry.
        SendMessageA(marks, CB_SETCURSEL, 2, 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kRangeAttrItemMarkChar, CBN_SELCHANGE),
                     static_cast<LPARAM>(marks));
        dialogtest::Click(dialog, IDOK);
    });
    ASSERT_EQ(RunRangeAttrDialog(kRangeAttrMarkDialog, reinterpret_cast<std::uint8_t*>(&spec)), 1);
    EXPECT_EQ(entries, 8u);
    EXPECT_TRUE(placementHidden);
    EXPECT_EQ(spec.run.text[0], 'A');   // entry 3: character 65
    EXPECT_EQ(RangeAttrTextLength(spec.run), 1);
    const std::uint16_t flags = spec.run.flags;
    // Size and set width were neither in the zeroed record nor typed, so their flags must stay
    // clear after OK.
    EXPECT_EQ(flags & (kRangeAttrSizeGiven | kRangeAttrSetWidthGiven), 0);

    // A copy of the same record is compared byte for byte after Cancel, so a change to any field,
    // and not just to the text typed here, would be noticed.
    const RangeAttrSpec before = Gathered();
    RangeAttrSpec cancelled = before;
    dialogtest::Drive([&](HWND dialog) {
        SetDlgItemTextA(dialog, kRangeAttrItemText, "changed");
        dialogtest::Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(RunRangeAttrDialog(kRangeAttrOverTextDialog, reinterpret_cast<std::uint8_t*>(&cancelled)), 0);
    EXPECT_EQ(std::memcmp(&cancelled, &before, sizeof before), 0);
    // No user is queued for this dialog number; the call must return 0 by itself.
    EXPECT_EQ(RunRangeAttrDialog(117, reinterpret_cast<std::uint8_t*>(&cancelled)), 0);
}

// Dialog 118's font: the run's font shown among the publication's, a pick read back as its
// font number with the flag; the first entry ("no change") takes the flag away.
TEST_F(RangeAttrDialogTest, TheAnnotationDialogPicksAFontOfThePublication)
{
    FontFixture fonts;
    // The fonts can be added only to a publication that has been built, so a failure here ends the
    // test.
    ASSERT_EQ(fonts.Build(), lc::kNoErr);
    const std::int16_t alpha = fonts.AddFont("Alpha");
    const std::int16_t beta = fonts.AddFont("Beta");
    // Installs the procedures again, this time with a callback that fills a font pop-up. In the
    // annotation dialog the list has a "no change" entry ahead of these two, so Alpha is at index
    // 1 and Beta at index 2.
    InstallRangeAttrDialogs([](HWND dialog, int item) -> std::uint16_t {
        InsertPopupItem(static_cast<std::uint32_t>(dialog), static_cast<std::int16_t>(item), 1,
                        "Alpha");
        InsertPopupItem(static_cast<std::uint32_t>(dialog), static_cast<std::int16_t>(item), 2,
                        "Beta");
        return 0;
    });
    // "no change" takes only the flag away: the font number in the record stays alpha, but no
    // longer counts as given.
    const struct {
        const char* what;
        int pick;   // 0-based entry picked, -1 none
        bool given;
        std::int16_t font;
    } cases[] = {
        {"kept", -1, true, alpha},
        {"another font", 2, true, beta},
        {"no change", 0, false, alpha},
    };
    for (const auto& c : cases) {
        RangeAttrSpec spec = Gathered();
        spec.run.font = alpha;
        // The | promotes both operands to int, so the result is cast back to the field's 16 bits.
        spec.run.flags = static_cast<std::uint16_t>(spec.run.flags | kRangeAttrFontGiven);
        std::vector<std::string> entries;
        std::string shown;
        dialogtest::Drive([&](HWND dialog) {
            const HWND list = GetDlgItem(dialog, kRangeAttrItemFont);
            entries = popuptest::Entries(list);
            shown = dialogtest::ItemText(dialog, kRangeAttrItemFont);
            if (c.pick >= 0) {
                SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(c.pick), 0);
                SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kRangeAttrItemFont, CBN_SELCHANGE),
                             static_cast<LPARAM>(list));
            }
            dialogtest::Click(dialog, IDOK);
        });
        ASSERT_EQ(RunRangeAttrDialog(kRangeAttrOverTextDialog, reinterpret_cast<std::uint8_t*>(&spec)),
                  1)
            << c.what;
        // Asserted before entries[1] is read, which would be out of range in a shorter list.
        ASSERT_EQ(entries.size(), 3u) << c.what;
        EXPECT_EQ(entries[1], "Alpha") << c.what;
        EXPECT_EQ(shown, "Alpha") << c.what;
        const std::uint16_t flags = spec.run.flags;
        EXPECT_EQ((flags & kRangeAttrFontGiven) != 0, c.given) << c.what;
        EXPECT_EQ(+spec.run.font, c.font) << c.what;
    }
    // Puts back the installation without the callback, which names fonts only this test has made.
    InstallRangeAttrDialogs();
}

// Dialog 120's character button opens the chooser (dialog 122): the character typed there, a
// double-byte one, is drawn in its preview box; OK puts it into the marker's text and the
// font picked becomes the marker's. Cancel in the chooser leaves the field as it was.
TEST_F(RangeAttrDialogTest, TheCharacterChooserGivesTheSymbolMarkerItsCharacterAndFont)
{
    FontFixture fonts;
    ASSERT_EQ(fonts.Build(), lc::kNoErr);
    fonts.AddFont("Alpha");
    const std::int16_t beta = fonts.AddFont("Beta");
    InstallRangeAttrDialogs([](HWND dialog, int item) -> std::uint16_t {
        InsertPopupItem(static_cast<std::uint32_t>(dialog), static_cast<std::int16_t>(item), 1,
                        "Alpha");
        InsertPopupItem(static_cast<std::uint32_t>(dialog), static_cast<std::int16_t>(item), 2,
                        "Beta");
        return 0;
    });
    // Written as escapes so that the bytes do not depend on the encoding of this source. It is one
    // character but two bytes, and the chooser must carry both.
    const std::string star = "\xA1\xDA";   // a double-byte character of code page 949
    RangeAttrSpec spec{};
    spec.run.kind = kRangeAttrMarker4;
    std::memcpy(spec.run.text, "x", 1);
    spec.run.textLength = 1;
    std::string afterCancel, afterOk;
    int inked = 0, blank = 0;
    dialogtest::Drive([&](HWND dialog) {
        // Cancel first: the field keeps its text.
        dialogtest::Drive([](HWND chooser) {
            SetDlgItemTextA(chooser, kCharItemChar, "z");
            dialogtest::Click(chooser, IDCANCEL);
        });
        // The click returns only when the chooser has closed, so the field read next already shows
        // the outcome. The second chooser's user is queued after this, so that the two cannot be
        // mixed up.
        dialogtest::Click(dialog, kRangeAttrItemChooseChar);
        afterCancel = dialogtest::ItemText(dialog, kRangeAttrItemText);
        dialogtest::Drive([&](HWND chooser) {
            // The empty field draws only the box.
            SetDlgItemTextA(chooser, kCharItemChar, "");
            // Invalidating only marks the box for painting; Pump lets the paint message through,
            // so that the pixels read afterwards are those of the current field.
            InvalidateRect(GetDlgItem(chooser, kCharItemPreview), nullptr, FALSE);
            dialogtest::Pump();
            // Counts the pixels that are not white, staying 2 pixels inside each edge so that the
            // frame of the box is not taken for ink. The mask drops the high byte, so a failed
            // GetPixel, 0xFFFFFFFF, reads as white and adds nothing.
            const auto dark = [&] {
                const HWND preview = GetDlgItem(chooser, kCharItemPreview);
                RECT box{};
                GetClientRect(preview, &box);
                const HDC dc = GetDC(preview);
                int count = 0;
                for (int y = box.top + 2; y < box.bottom - 2; ++y)
                    for (int x = box.left + 2; x < box.right - 2; ++x)
                        count += (GetPixel(dc, x, y) & 0xFFFFFF) != 0xFFFFFF ? 1 : 0;
                ReleaseDC(preview, dc);
                return count;
            };
            // Measured while the field is empty, as the baseline: 0 here shows that pixels counted
            // later come from the character and not from the box.
            blank = dark();
            const HWND list = GetDlgItem(chooser, kCharItemFont);
            // This list has no "no change" entry, so index 1 is Beta here, where it was Alpha in
            // the annotation dialog.
            SendMessageA(list, CB_SETCURSEL, 1, 0);
            SendMessageA(chooser, WM_COMMAND, MAKEWPARAM(kCharItemFont, CBN_SELCHANGE),
                         static_cast<LPARAM>(list));
            SetDlgItemTextA(chooser, kCharItemChar, star.c_str());
            InvalidateRect(GetDlgItem(chooser, kCharItemPreview), nullptr, FALSE);
            dialogtest::Pump();
            inked = dark();
            dialogtest::Click(chooser, IDOK);
        });
        dialogtest::Click(dialog, kRangeAttrItemChooseChar);
        afterOk = dialogtest::ItemText(dialog, kRangeAttrItemText);
        // The chooser's OK has only filled the field so far; this OK reads the field back into the
        // run's text.
        dialogtest::Click(dialog, IDOK);
    });
    ASSERT_EQ(RunRangeAttrDialog(kRangeAttrMarker4Dialog, reinterpret_cast<std::uint8_t*>(&spec)), 1);
    EXPECT_EQ(afterCancel, "x");
    EXPECT_EQ(afterOk, star);
    EXPECT_EQ(blank, 0) << "the preview of no character holds ink";
    EXPECT_GT(inked, 0) << "the chosen character was not drawn";
    // The text is taken by its stored length, so a length that counted characters instead of bytes
    // would cut the star in half and fail.
    EXPECT_EQ(std::string(spec.run.text, RangeAttrTextLength(spec.run)), star);
    EXPECT_EQ(+spec.run.font, beta);
    const std::uint16_t flags = spec.run.flags;
    // The number alone is not enough: the run's font counts only with this flag, which the zeroed
    // record did not have.
    EXPECT_NE(flags & kRangeAttrFontGiven, 0);
    InstallRangeAttrDialogs();
}

}  // namespace
