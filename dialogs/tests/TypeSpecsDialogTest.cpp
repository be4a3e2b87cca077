// The character format dialog and the paragraph format dialog worked as a user
// would, through scripted responders: what they show of known and mixed values, what the mask
// records of the user's changes, what OK refuses and what it stores, and that a sub-dialog
// edits a copy.
#include "dialogs/ParaDialogs.h"
#include "dialogs/TypeSpecsDialog.h"

#include "app/framework/tests/DialogFixture.h"
#include "app/framework/tests/PopupEntries.h"
#include "app/framework/tests/TestLanguages.h"
#include "app/framework/DialogItems.h"
#include "app/framework/PopupLists.h"
#include "platform/win/Controls.h"
#include "platform/win/ListControls.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using dialogtest::Click;
using dialogtest::Drive;
using dialogtest::ItemText;
using dialogtest::NoteAlert;
using dialogtest::Pump;

// The user types `text` into the field of pop-up or edit item `item`.
void TypeInto(HWND dialog, int item, const char* text)
{
    const HWND control = GetDlgItem(dialog, item);
    SetDlgItemTextA(dialog, item, text);
    char cls[16] = {};
    GetClassNameA(control, cls, sizeof cls);
    const WORD code = std::strcmp(cls, "COMBOBOX") == 0 || std::strcmp(cls, "ComboBox") == 0
                          ? CBN_EDITCHANGE
                          : EN_CHANGE;
    if (code == EN_CHANGE)
        return;   // the edit announces its own change
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(item, code), static_cast<LPARAM>(control));
    Pump();
}

// A 12 pt selection of known values but for its mixed leading, with mixed bold and italic.
struct TypeCase {
    lc::TypeSpec value{};
    lc::TypeSpec mask{};
};
TypeCase KnownSelection()
{
    TypeCase c;
    c.value.font = lc::kFontNone;
    c.value.size = 120;
    c.value.leading = 150;
    c.value.color = lc::kColorBlack;
    c.value.setWidth = 800;
    c.value.track = lc::kTrackNone;
    c.value.tint = 100;
    c.value.styleBits = lc::kStyleBold;
    c.value.smallCapsSize = 700;
    c.value.scriptSize = 583;
    c.value.subscriptPosition = 333;
    c.value.superscriptPosition = 333;
    std::memset(&c.mask, 0xFF, sizeof c.mask);
    c.mask.runLength = 0;
    c.mask.leading = 0;
    c.mask.styleBits = static_cast<std::uint16_t>(~(lc::kStyleBold | lc::kStyleItalic));
    return c;
}

class TypeSpecsDialogTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        if (HasFatalFailure())
            return;
        InstallTypeSpecsDialogs({});
        InstallParaDialogs();
    }
    void TearDown() override
    {
        for (int id : {kTypeSpecsDialog, kTypeOptionsDialog, kLeadingTrackDialog, kParaSpecsDialog,
                       kParaSpacingDialog, kParaRulesDialog, kParaRuleOptionsDialog,
                       kParaDoubleByteDialog})
            SetDialogProc(id, nullptr);
        EXPECT_EQ(lc::win::PendingModalResponders(lc::win::ModalKind::Dialog), 0u);
        DialogFixture::TearDown();
    }
};

// What OK does with a typed field: refuses it with the field's reason (the dialog stays), or
// stores it.
TEST_F(TypeSpecsDialogTest, OkChecksTheTypedFieldsAgainstTheirRanges)
{
    struct Case {
        int item;
        const char* typed;
        const char* alert;             // "" when OK takes it
        std::uint16_t lc::TypeSpec::*field;
        std::uint16_t stored;
    };
    const Case cases[] = {
        {kTypeItemSize, "3.9", "8507:5207", &lc::TypeSpec::size, 0},
        {kTypeItemSize, "650.1", "8507:5207", &lc::TypeSpec::size, 0},
        {kTypeItemSize, "4", "", &lc::TypeSpec::size, 40},
        {kTypeItemSize, "650", "", &lc::TypeSpec::size, 6500},
        {kTypeItemLeading, "1300.1", "8507:5209", &lc::TypeSpec::leading, 0},
        {kTypeItemLeading, "14.5", "", &lc::TypeSpec::leading, 145},
        {kTypeItemSetWidth, "4.9", "8507:5241", &lc::TypeSpec::setWidth, 0},
        {kTypeItemSetWidth, "100", "", &lc::TypeSpec::setWidth, lc::kSetWidthNormal},
        {kTypeItemSetWidth, "99.9", "", &lc::TypeSpec::setWidth, 999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in item " + std::to_string(c.item));
        TypeCase sel = KnownSelection();
        const TypeCase before = sel;
        std::vector<std::string> alerts;
        bool stayed = false;
        const bool refused = c.alert[0] != '\0';
        Drive([&](HWND dialog) {
            TypeInto(dialog, c.item, c.typed);
            if (refused)
                NoteAlert(&alerts);
            Click(dialog, IDOK);
            stayed = IsWindow(dialog) && IsWindowVisible(dialog);
            if (stayed)
                Click(dialog, IDCANCEL);
        });
        const std::int16_t answer = RunTypeSpecsDialog(0, &sel.value, &sel.mask);
        if (refused) {
            EXPECT_EQ(answer, 0);
            EXPECT_TRUE(stayed);
            EXPECT_EQ(alerts, std::vector<std::string>{c.alert});
            EXPECT_EQ(std::memcmp(&sel, &before, sizeof sel), 0) << "a refused OK changed the record";
        } else {
            EXPECT_EQ(answer, 1);
            EXPECT_EQ(sel.value.*c.field, c.stored);
            EXPECT_EQ(sel.mask.*c.field, 0xFFFF);
        }
    }
    // The tint's range.
    TypeCase sel = KnownSelection();
    std::vector<std::string> alerts;
    Drive([&](HWND dialog) {
        TypeInto(dialog, kTypeItemTint, "101");
        NoteAlert(&alerts);
        Click(dialog, IDOK);
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(RunTypeSpecsDialog(0, &sel.value, &sel.mask), 0);
    EXPECT_EQ(alerts, std::vector<std::string>{"8507:5283"});
}

// Known values show, mixed ones are blank, and OK leaves what the user did not touch as it was:
// a mixed size stays mixed and keeps its value.
TEST_F(TypeSpecsDialogTest, MixedValuesShowBlankAndOkLeavesThemUntouched)
{
    TypeCase sel = KnownSelection();
    sel.mask.size = 0;
    sel.value.size = 123;
    const TypeCase before = sel;
    std::vector<std::string> shown;
    int bold = -1, italic = -1, underline = -1;
    Drive([&](HWND dialog) {
        for (int item : {kTypeItemSize, kTypeItemLeading, kTypeItemSetWidth, kTypeItemTint})
            shown.push_back(ItemText(dialog, item));
        bold = static_cast<int>(SendDlgItemMessageA(dialog, kTypeItemFirstStyle, BM_GETCHECK, 0, 0));
        italic = static_cast<int>(SendDlgItemMessageA(dialog, kTypeItemFirstStyle + 1, BM_GETCHECK, 0, 0));
        underline = static_cast<int>(SendDlgItemMessageA(dialog, kTypeItemFirstStyle + 3, BM_GETCHECK, 0, 0));
        Click(dialog, IDOK);
    });
    ASSERT_EQ(RunTypeSpecsDialog(0, &sel.value, &sel.mask), 1);
    EXPECT_EQ(shown, (std::vector<std::string>{"", "", "80", "100"}));
    EXPECT_EQ(bold, 2) << "a mixed style shows its third state";
    EXPECT_EQ(italic, 2);
    EXPECT_EQ(underline, 0);
    EXPECT_EQ(std::memcmp(&sel, &before, sizeof sel), 0);
}

// The mask records what the user touches: a typed size, and a style box toggled over mixed
// styles, which makes that style known and drops the other mixed style bits.
TEST_F(TypeSpecsDialogTest, TheMaskRecordsTheFieldsTheUserChanges)
{
    TypeCase sel = KnownSelection();
    sel.mask.size = 0;
    sel.value.styleBits = lc::kStyleBold | lc::kStyleItalic | lc::kStyleUnderline;
    Drive([&](HWND dialog) {
        TypeInto(dialog, kTypeItemSize, "18");
        Click(dialog, kTypeItemFirstStyle);   // bold: mixed, now set
        Click(dialog, IDOK);
    });
    ASSERT_EQ(RunTypeSpecsDialog(0, &sel.value, &sel.mask), 1);
    EXPECT_EQ(sel.value.size, 180);
    EXPECT_EQ(sel.mask.size, 0xFFFF);
    EXPECT_EQ(sel.mask.styleBits & (lc::kStyleBold | lc::kStyleItalic), lc::kStyleBold);
    EXPECT_EQ(sel.value.styleBits & (lc::kStyleBold | lc::kStyleItalic | lc::kStyleUnderline),
              lc::kStyleBold | lc::kStyleUnderline)
        << "bold set, the mixed italic dropped, the known underline kept";
    EXPECT_EQ(sel.mask.leading, 0) << "a field not touched stays mixed";
}

// Options opens dialog 41 on a copy: its Cancel changes nothing, its OK reaches the record only
// through dialog 8's OK.
TEST_F(TypeSpecsDialogTest, OptionsEditsACopyThatOnlyItsOkTakesBack)
{
    struct Case {
        int optionsButton;   // how dialog 41 ends
        int typeButton;      // how dialog 8 ends
        std::int16_t answer;
        std::int16_t kerning;
    };
    const Case cases[] = {{IDCANCEL, IDOK, 1, 5}, {IDOK, IDCANCEL, 0, 5}, {IDOK, IDOK, 1, -40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.optionsButton) + "/" + std::to_string(c.typeButton));
        TypeCase sel = KnownSelection();
        sel.value.kerning = 5;
        std::string smallCaps;
        Drive([&](HWND dialog) {
            Drive([&](HWND options) {
                smallCaps = ItemText(options, kOptionsItemSmallCaps);
                SetDlgItemTextA(options, kOptionsItemKerning, "-40");
                Click(options, c.optionsButton);
            });
            Click(dialog, kTypeItemOptions);
            Click(dialog, c.typeButton);
        });
        EXPECT_EQ(RunTypeSpecsDialog(0, &sel.value, &sel.mask), c.answer);
        EXPECT_EQ(smallCaps, "70");
        EXPECT_EQ(sel.value.kerning, c.kerning);
    }
}

// Paragraph format: the known indents show; a changed first indent and alignment are
// stored with their masks, the rest of the record is as it was.
TEST_F(TypeSpecsDialogTest, ParagraphSpecsRoundTrip)
{
    lc::ParaSpec value{};
    lc::ParaSpec mask{};
    value.leftIndent = 720;
    value.firstIndent = 0;
    value.spaceBefore = 144;
    mask.leftIndent = -1;
    mask.firstIndent = -1;
    mask.spaceAfter = 0;
    const lc::ParaSpec before = value;
    std::string left, after;
    Drive([&](HWND dialog) {
        left = ItemText(dialog, kParaItemLeftIndent);
        after = ItemText(dialog, kParaItemSpaceAfter);
        HWND field = GetDlgItem(dialog, kParaItemFirstIndent);
        SetFocus(field);
        Pump();
        SendMessageA(field, WM_CHAR, '1', 0);
        Pump();
        Click(dialog, IDOK);
    });
    ASSERT_EQ(RunParaSpecsDialog(0, &value, &mask), 1);
    EXPECT_FALSE(left.empty());
    EXPECT_EQ(after, "");
    EXPECT_NE(value.firstIndent, 0) << "the typed first indent is stored";
    EXPECT_EQ(mask.firstIndent, -1);
    EXPECT_EQ(value.leftIndent, before.leftIndent);
    EXPECT_EQ(value.spaceBefore, before.spaceBefore) << "a mixed field is not read";
    EXPECT_EQ(mask.spaceBefore, 0);
}

// Leading and track (55) on its own: a typed leading within its range, the automatic leading
// by its text and a track picked are stored on OK; a leading out of range is refused with the
// dialog left open, and Cancel stores nothing.
TEST_F(TypeSpecsDialogTest, LeadingAndTrackTakeTheTypedLeadingAndThePickedTrack)
{
    char autoText[32] = {};
    ASSERT_GT(lc::GetResString(0, kAutoLeadingText, autoText, sizeof autoText), 0);
    struct Case {
        const char* leading;   // typed; null: not touched
        int track;             // the entry picked (from 1), 0 none
        const char* alert;     // "" none
        int button;
        std::int16_t answer;
        std::uint16_t storedLeading;
        std::int8_t storedTrack;
    };
    const Case cases[] = {
        {"14.5", 0, "", IDOK, 1, 145, lc::kTrackNormal},
        {autoText, 0, "", IDOK, 1, lc::kLeadingAuto, lc::kTrackNormal},
        {nullptr, 5, "", IDOK, 1, 150, lc::kTrackTight},
        {"1300.1", 0, "8507:5209", IDCANCEL, 0, 150, lc::kTrackNormal},
        {"20", 2, "", IDCANCEL, 0, 150, lc::kTrackNormal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.leading ? c.leading : "-") << " track " << c.track);
        TypeCase sel = KnownSelection();
        sel.mask.leading = 0xFFFF;
        sel.value.track = lc::kTrackNormal;
        std::string shown;
        std::vector<std::string> alerts;
        bool stayed = false;
        Drive([&](HWND dialog) {
            shown = ItemText(dialog, kLeadTrackItemLeading);
            if (c.leading)
                TypeInto(dialog, kLeadTrackItemLeading, c.leading);
            if (c.track > 0) {
                const HWND popup = GetDlgItem(dialog, kLeadTrackItemTrack);
                SendMessageA(popup, CB_SETCURSEL, static_cast<WPARAM>(c.track - 1), 0);
                SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kLeadTrackItemTrack, CBN_SELCHANGE),
                             static_cast<LPARAM>(popup));
                Pump();
            }
            if (c.alert[0] != '\0') {
                NoteAlert(&alerts);
                Click(dialog, IDOK);
                stayed = IsWindow(dialog) && IsWindowVisible(dialog);
            }
            Click(dialog, c.button);
        });
        EXPECT_EQ(RunTypeSpecsDialog(1, &sel.value, &sel.mask), c.answer);
        EXPECT_EQ(shown, "15");
        EXPECT_EQ(alerts, c.alert[0] ? std::vector<std::string>{c.alert} : std::vector<std::string>{});
        EXPECT_EQ(stayed, c.alert[0] != '\0');
        EXPECT_EQ(int(sel.value.leading), int(c.storedLeading));
        EXPECT_EQ(int(sel.value.track), int(c.storedTrack));
    }
}

// Paragraph spacing (27) and double-byte spacing (115), opened from dialog 9: each typed
// percentage is checked against its range (alert 8508 with 5215, the sub-dialog left open) and
// stored through the two OKs; the sub-dialog's Cancel takes nothing back.
TEST_F(TypeSpecsDialogTest, SpacingDialogsCheckTheirPercentagesAndEditACopy)
{
    struct Case {
        int button;      // of dialog 9 that opens the sub-dialog
        int item;
        const char* typed;
        bool refused;
        int subButton;   // how the sub-dialog ends
        std::size_t at;  // the 16-bit field of the ParaSpec
        std::int16_t stored;
    };
    constexpr std::size_t kWordMin = offsetof(lc::ParaSpec, wordSpacing) + 0;
    constexpr std::size_t kWordDesired = offsetof(lc::ParaSpec, wordSpacing) + 4;
    constexpr std::size_t kLetterMax = offsetof(lc::ParaSpec, letterSpacing) + 2;
    constexpr std::size_t kPercent = offsetof(lc::ParaSpec, spacingPercent);
    constexpr std::size_t kDoubleDesired = offsetof(lc::ParaSpec, doubleByteSpacing) + 4;
    const Case cases[] = {
        {kParaItemSpacing, kSpacingItemWordMin, "501", true, IDCANCEL, kWordMin, 0},
        {kParaItemSpacing, kSpacingItemWordDesired, "90", false, IDOK, kWordDesired, 90},
        {kParaItemSpacing, kSpacingItemWordDesired, "90", false, IDCANCEL, kWordDesired, 0},
        {kParaItemSpacing, kSpacingItemLetterMax, "-201", true, IDCANCEL, kLetterMax, 0},
        {kParaItemSpacing, kSpacingItemLetterMax, "-200", false, IDOK, kLetterMax, -200},
        {kParaItemSpacing, kSpacingItemPercent, "201", true, IDCANCEL, kPercent, 0},
        {kParaItemSpacing, kSpacingItemPercent, "150", false, IDOK, kPercent, 150},
        {kParaItemDoubleByte, kDoubleByteItemDesired, "201", true, IDCANCEL, kDoubleDesired, 0},
        {kParaItemDoubleByte, kDoubleByteItemDesired, "15", false, IDOK, kDoubleDesired, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.typed << " in item " << c.item << " of "
                                        << (c.button == kParaItemSpacing ? 27 : 115));
        lc::ParaSpec value{};
        lc::ParaSpec mask{};
        std::memset(&mask, 0xFF, sizeof mask);
        std::vector<std::string> alerts;
        bool stayed = false;
        Drive([&](HWND dialog) {
            Drive([&](HWND sub) {
                SetDlgItemTextA(sub, c.item, c.typed);
                if (c.refused) {
                    NoteAlert(&alerts);
                    Click(sub, IDOK);
                    stayed = IsWindow(sub) && IsWindowVisible(sub);
                }
                Click(sub, c.subButton);
            });
            Click(dialog, c.button);
            Click(dialog, IDOK);
        });
        ASSERT_EQ(RunParaSpecsDialog(0, &value, &mask), 1);
        EXPECT_EQ(alerts, c.refused ? std::vector<std::string>{"8508:5215"}
                                    : std::vector<std::string>{});
        EXPECT_EQ(stayed, c.refused);
        std::int16_t field = 0;
        std::memcpy(&field, reinterpret_cast<const std::uint8_t*>(&value) + c.at, sizeof field);
        EXPECT_EQ(field, c.stored);
    }
}

// Paragraph rules (50) and their options (51): a line picked turns its rule on (entry 1 none
// turns it off), a typed tint is checked and stored; in 51 a blank distance is automatic, a
// typed one and the grid size are stored, out-of-range values refused, and align-to-grid goes
// to both rules. Cancel in either dialog takes nothing back.
TEST_F(TypeSpecsDialogTest, ParagraphRulesAndTheirOptions)
{
    struct Case {
        const char* what;
        std::function<void(HWND)> rules;    // works dialog 50 before it ends
        std::function<void(HWND)> options;  // works dialog 51 (opened from 50) when set
        int optionsButton;
        int rulesButton;
        std::vector<std::string> alerts;
        std::function<void(const lc::ParaSpec&)> check;
    };
    const auto pick = [](HWND dialog, int item, int entry) {
        const HWND popup = GetDlgItem(dialog, item);
        SendMessageA(popup, CB_SETCURSEL, static_cast<WPARAM>(entry - 1), 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(item, CBN_SELCHANGE), static_cast<LPARAM>(popup));
        Pump();
    };
    std::vector<std::string> alerts;
    const auto refuse = [&](HWND dialog, int item, const char* text) {
        TypeInto(dialog, item, text);
        NoteAlert(&alerts);
        Click(dialog, IDOK);
        EXPECT_TRUE(IsWindow(dialog) && IsWindowVisible(dialog)) << text << " closed the dialog";
    };
    const Case cases[] = {
        {"a line picked and a tint typed",
         [&](HWND d) {
             pick(d, kRulesItemTopLine, 3);
             pick(d, kRulesItemBottomLine, 1);
             TypeInto(d, kRulesItemTopTint, "55");
         },
         nullptr, 0, IDOK, {},
         [](const lc::ParaSpec& v) {
             EXPECT_EQ(int(v.ruleAbove.lineCode), 2);
             EXPECT_NE(v.ruleAbove.flags & lc::kRuleOn, 0);
             EXPECT_EQ(v.ruleBelow.flags & lc::kRuleOn, 0);
             EXPECT_EQ(int(v.ruleAbove.tint), 55);
         }},
        {"a tint out of range", [&](HWND d) { refuse(d, kRulesItemBottomTint, "101"); }, nullptr,
         0, IDCANCEL, {"8508:5215"}, nullptr},
        {"the options taken",
         nullptr,
         [&](HWND o) {
             SetDlgItemTextA(o, kRuleOptionsItemTopDistance, "");
             refuse(o, kRuleOptionsItemGrid, "1300.1");
             TypeInto(o, kRuleOptionsItemGrid, "12.5");
             Click(o, kRuleOptionsItemAlignGrid);
         },
         IDOK, IDOK, {"8508:5215"},
         [](const lc::ParaSpec& v) {
             EXPECT_EQ(int(v.ruleAbove.distance16), int(lc::kRuleDistanceAuto));
             EXPECT_EQ(int(v.ruleBelow.distance16), 0);
             EXPECT_EQ(int(v.gridSize), 125);
             EXPECT_NE(v.ruleAbove.flags & lc::kRuleAlignToGrid, 0);
             EXPECT_NE(v.ruleBelow.flags & lc::kRuleAlignToGrid, 0);
         }},
        {"the options cancelled",
         nullptr, [&](HWND o) { TypeInto(o, kRuleOptionsItemGrid, "12.5"); }, IDCANCEL, IDOK, {},
         [](const lc::ParaSpec& v) { EXPECT_EQ(int(v.gridSize), 0); }},
        {"the rules cancelled after the options' OK",
         nullptr, [&](HWND o) { TypeInto(o, kRuleOptionsItemGrid, "12.5"); }, IDOK, IDCANCEL, {},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lc::ParaSpec value{};
        lc::ParaSpec mask{};
        std::memset(&mask, 0xFF, sizeof mask);
        const lc::ParaSpec before = value;
        alerts.clear();
        Drive([&](HWND dialog) {
            if (c.rules)
                c.rules(dialog);
            if (c.options) {
                Drive([&](HWND options) {
                    c.options(options);
                    Click(options, c.optionsButton);
                });
                Click(dialog, kRulesItemOptions);
            }
            Click(dialog, c.rulesButton);
        });
        const std::int16_t answer = RunParaRulesDialog(&value, &mask);
        EXPECT_EQ(answer, c.rulesButton == IDOK ? 1 : 0);
        EXPECT_EQ(alerts, c.alerts);
        if (c.check)
            c.check(value);
        else
            EXPECT_EQ(std::memcmp(&value, &before, sizeof value), 0);
    }
}

// The paragraph's language among the installed languages (English 1, German 4; Latin 7
// listed but not installed): shown by its name, a language not installed in braces, and the
// one picked stored by its number.
class ParaLanguageTest : public TypeSpecsDialogTest {
protected:
    void SetUp() override
    {
        TypeSpecsDialogTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(RegisterServices(popuptest::TestLanguages()), lc::kNoErr);
        ASSERT_GT(lc::GetResString(0, kNoLanguageString, m_none, sizeof m_none), 0);
    }
    void TearDown() override
    {
        UnregisterAllServices();
        TypeSpecsDialogTest::TearDown();
    }
    char m_none[kLanguageNameSize] = {};
};

TEST_F(ParaLanguageTest, TheLanguageIsShownAndStoredByItsNumber)
{
    struct Case {
        std::uint8_t language;
        bool known;         // the mask's language byte set
        int pick;           // the entry the user picks (0-based), -1 none
        const char* shown;  // the entry selected when the dialog opens ("" none; null: the
                            // no-language entry)
        std::uint8_t stored;
        bool marked;        // the mask marks the language after OK
    };
    const Case cases[] = {
        {4, true, -1, "German", 4, true},
        {4, true, 1, "German", 1, true},
        {0, true, 2, nullptr, 4, true},
        {7, true, -1, "{Latin}", 7, true},
        {7, true, 3, "{Latin}", 7, true},   // the braced entry picked keeps the language
        {1, false, -1, "", 1, false},
        {1, false, 2, "", 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "language " << int(c.language) << " pick " << c.pick);
        lc::ParaSpec value{};
        lc::ParaSpec mask{};
        value.language = c.language;
        mask.language = c.known ? 0xFF : 0;
        std::vector<std::string> entries;
        std::string shown = "?";
        Drive([&](HWND dialog) {
            const HWND popup = GetDlgItem(dialog, kParaItemLanguage);
            entries = popuptest::Entries(popup);
            const LRESULT selected = SendMessageA(popup, CB_GETCURSEL, 0, 0);
            shown = selected >= 0 && selected < static_cast<LRESULT>(entries.size())
                        ? entries[static_cast<std::size_t>(selected)]
                        : std::string();
            if (c.pick >= 0) {
                SendMessageA(popup, CB_SETCURSEL, static_cast<WPARAM>(c.pick), 0);
                SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kParaItemLanguage, CBN_SELCHANGE),
                             static_cast<LPARAM>(popup));
                Pump();
            }
            Click(dialog, IDOK);
        });
        ASSERT_EQ(RunParaSpecsDialog(0, &value, &mask), 1);
        std::vector<std::string> listed{m_none, "English", "German"};
        if (c.language == 7)
            listed.emplace_back("{Latin}");
        EXPECT_EQ(entries, listed);
        EXPECT_EQ(shown, c.shown ? c.shown : m_none);
        EXPECT_EQ(value.language, c.stored);
        EXPECT_EQ(mask.language, c.marked ? 0xFF : 0);
    }
}

}  // namespace
