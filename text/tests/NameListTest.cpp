/*
 * Checks the sorted name list and the views that mirror it: the styles palette, the style menu and
 * a dialog list. Each view is a vector of rows, filled by service callbacks that RegisterViews
 * installs, so a test can compare what would be shown with what is stored. Entries live in a store
 * list, while fixed entries such as "None" are given to the NameList when it is bound and take the
 * first rows. A view position is therefore the stored index plus the number of fixed entries.
 */
#include "text/NameList.h"

#include "text/Styles.h"

#include "store/NeutralServices.h"
#include "store/services/PaletteServices.h"
#include "store/services/ShellServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace {

// What the views show: the styles palette's rows, the style menu's items and one dialog list.
struct Views {
    std::vector<std::string> palette;
    std::vector<std::string> menu;
    std::vector<std::string> dialog;
    std::int32_t paletteSelection = -1;
    std::int16_t menuCheck = -1;
    int dialogSelection = -1;
    // Makes the dialog turn down the next rows, to test that the stored entry is then withdrawn.
    bool dialogRefuses = false;
};

// The callbacks are lambdas without captures, so they reach the views through this one shared
// object, and RegisterViews has to reset it for each test.
Views& Shown()
{
    static Views views;
    return views;
}

template <typename Rows>
void InsertRow(Rows& rows, std::int32_t at, const char* text)
{
    // A position equal to the row count appends. One beyond it is dropped, and the test then sees
    // a row missing from its comparison.
    if (at >= 0 && at <= static_cast<std::int32_t>(rows.size()))
        rows.insert(rows.begin() + at, text);
}

template <typename Rows>
void EraseRow(Rows& rows, std::int32_t at)
{
    if (at >= 0 && at < static_cast<std::int32_t>(rows.size()))
        rows.erase(rows.begin() + at);
}

// A made-up address that only has to differ from null: the dialog callbacks here ignore it.
DialogContext* const kDialog = reinterpret_cast<DialogContext*>(0x10);

void RegisterViews()
{
    Shown() = Views{};
    // Callbacks that are not replaced below keep what the quiet double supplies.
    ShellServices shell = servicetest::QuietShell();
    shell.dlgListInsert = [](DialogContext*, int, int at, const char* text) {
        if (Shown().dialogRefuses)
            return false;
        InsertRow(Shown().dialog, at, text);
        return true;
    };
    shell.dlgListDelete = [](DialogContext*, int, int at) {
        EraseRow(Shown().dialog, at);
        return true;
    };
    shell.dlgListReset = [](DialogContext*, int) { Shown().dialog.clear(); };
    shell.dlgListGetSel = [](DialogContext*, int) { return Shown().dialogSelection; };
    shell.dlgListSetSel = [](DialogContext*, int, int at) {
        Shown().dialogSelection = at;
        return true;
    };
    shell.insertStyleMenuItem = [](std::int16_t at, const char* text) {
        InsertRow(Shown().menu, at, text);
    };
    shell.renameStyleMenuItem = [](std::int16_t at, const char* text) {
        // at() throws on a position without a row, so a wrong rename cannot go unnoticed.
        Shown().menu.at(static_cast<std::size_t>(at)) = text;
    };
    shell.removeStyleMenuItem = [](std::int16_t at) { EraseRow(Shown().menu, at); };
    shell.clearStyleMenu = [] { Shown().menu.clear(); };
    shell.checkStyleMenuItem = [](std::int16_t at) { Shown().menuCheck = at; };
    ASSERT_EQ(RegisterServices(shell), lc::kNoErr);

    PaletteServices palettes = servicetest::QuietPalettes();
    palettes.insertPaletteRow = [](std::int16_t kind, std::int32_t at, const char* text) {
        // Rows for other kinds of palette are ignored, so the vector holds the styles palette
        // alone.
        if (kind == kPaletteKindStyles)
            InsertRow(Shown().palette, at, text);
    };
    palettes.deletePaletteRow = [](std::int16_t, std::int32_t at) { EraseRow(Shown().palette, at); };
    palettes.renamePaletteRow = [](std::int16_t, std::int32_t at, const char* text) {
        Shown().palette.at(static_cast<std::size_t>(at)) = text;
    };
    palettes.clearPaletteRows = [](std::int16_t) { Shown().palette.clear(); };
    palettes.selectPaletteRow = [](std::int16_t, std::int32_t at) {
        Shown().paletteSelection = at;
    };
    palettes.getPaletteSelection = [](std::int16_t) { return Shown().paletteSelection; };
    ASSERT_EQ(RegisterServices(palettes), lc::kNoErr);
}

// Gives each test an empty name list in its own store, with the recording views registered.
class NameListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        RegisterViews();
        std::int16_t id = -1;
        ASSERT_EQ(FSNewList(m_pub.Store(), kNameEntryType, &id), lc::kNoErr);
        ASSERT_EQ(FSOpenList(m_pub.Store(), id, 1, &m_list), lc::kNoErr);
    }
    void TearDown() override
    {
        lc::IgnoreCode(FSCloseList(m_list), "test");
        // The recording callbacks are taken out again so that whatever runs next does not write
        // into the views.
        ASSERT_EQ(RegisterServices(servicetest::QuietShell()), lc::kNoErr);
        ASSERT_EQ(RegisterServices(servicetest::QuietPalettes()), lc::kNoErr);
    }

    // Reads the store list directly, past the name functions, and so sees fixed entries only if
    // they were stored.
    std::vector<std::string> StoredNames()
    {
        std::vector<std::string> out;
        for (std::uint32_t i = 0; i < FSGetListElementCount(m_list); ++i) {
            NameEntry entry;
            EXPECT_EQ(FSReadBytes(m_list, static_cast<std::int32_t>(i), 1, &entry), lc::kNoErr);
            out.emplace_back(entry.name);
        }
        return out;
    }

    PubFixture m_pub;
    HSTORELIST m_list = 0;
};

using Strings = std::vector<std::string>;

TEST(NameOrderTest, LettersCompareWithoutCaseFirstAndDoubleByteCharactersAsBytes)
{
    // The literals with a lead byte are split because a hex escape takes in all hex digits that
    // follow, and both 'B' and 'a' would be read as part of it.
    const struct {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"apple", "Banana", -1},     // case-insensitive first
        {"Body", "body", -1},        // then bytewise: names differing in case differ
        {"body", "Body", 1},
        {"Body", "Body", 0},
        {"Bod", "Body", -1},
        {"", "A", -1},
        {"\xB0" "B", "\xB0" "a", -1},   // a trail byte is never folded: 'B' < 'a'
        {"\xB0" "a", "\xB0" "B", 1},
        {"Z", "\xB0\xA1", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareNames(c.a, c.b), c.order) << c.a << " / " << c.b;
}

TEST(NameOrderTest, DisplayStringsCarryTheMarksInTheirOrder)
{
    // The star comes before the plus, and the brackets of a fixed entry enclose both marks.
    const struct {
        std::uint16_t flags;
        const char* shown;
    } cases[] = {
        {0, "Body"},
        {kNameEntryFixed, "[Body]"},
        {kNameEntryStar, "Body*"},
        {kNameEntryPlus, "Body+"},
        {kNameEntryFixed | kNameEntryStar | kNameEntryPlus, "[Body*+]"},
    };
    for (const auto& c : cases) {
        char text[kNameDisplaySize];
        FormatNameEntry(c.flags, "Body", text, sizeof text);
        EXPECT_STREQ(text, c.shown);
    }
}

TEST_F(NameListTest, EntriesStaySortedAfterTheFixedOnesAndNamesDifferingInCaseDiffer)
{
    // "None" alone has a flag set, and it ends up first although its name sorts after "caption".
    for (const auto& [name, value, flags] :
         {std::tuple{"Title", 1, 0}, std::tuple{"body", 2, 0}, std::tuple{"None", -1, 2},
          std::tuple{"Body", 3, 0}, std::tuple{"caption", 4, 0}, std::tuple{"Body", 5, 0}})
        ASSERT_EQ(InsertNameEntry(m_list, name, value, static_cast<std::uint16_t>(flags), nullptr),
                  lc::kNoErr)
            << name;
    EXPECT_EQ(StoredNames(), (Strings{"None", "Body", "Body", "body", "caption", "Title"}));
    // A name may repeat with another value, as "Body" does with 3 and 5, but the same name and
    // value together are refused.
    EXPECT_EQ(InsertNameEntry(m_list, "Body", 3, 0, nullptr), kErrNameEntryExists);

    // On a miss the index is where the name would go: "BODY" at 1, ahead of "Body" because upper
    // case comes first, and "Zebra" at 6, the end. "A" gets 1, not 0, since nothing sorts before
    // the fixed entry.
    const struct {
        const char* name;
        bool found;
        std::int32_t index;
        std::int32_t value;
    } lookups[] = {
        {"None", true, 0, -1},   {"Body", true, 1, 5},     {"body", true, 3, 2},
        {"BODY", false, 1, 0},   {"Caption", false, 4, 0}, {"Zebra", false, 6, 0},
        {"A", false, 1, 0},
    };
    for (const auto& c : lookups) {
        std::int32_t index = -9;
        NameEntry entry{};
        bool found = false;
        ASSERT_EQ(FindNameEntry(m_list, c.name, &index, &entry, &found), lc::kNoErr);
        EXPECT_EQ(found, c.found) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
        if (found) {
            const std::int32_t value = entry.value;
            EXPECT_EQ(value, c.value) << c.name;
        }
    }
    std::int32_t index = -1;
    bool found = false;
    ASSERT_EQ(FindNameEntryWithValue(m_list, "Body", 3, &index, nullptr, &found), lc::kNoErr);
    EXPECT_TRUE(found);
    // The entry added last stands ahead of its equal, so value 5 is at index 1 and value 3 at 2.
    EXPECT_EQ(index, 2);
    std::int32_t value = 0;
    EXPECT_EQ(FindNameValue(m_list, "Body", nullptr, &value), kErrNameArgument);
}

TEST_F(NameListTest, ThePaletteAndTheMenuFollowTheEntries)
{
    ASSERT_EQ(InsertNameEntry(m_list, "Body", 7, kNameEntryStar, nullptr), lc::kNoErr);
    // This entry is handed to the list when it is bound and is not stored, yet it takes row 0 and
    // shifts each stored entry by one.
    NameEntry none{kNameEntryFixed, -1, "None"};
    NameList names;
    ASSERT_EQ(InitNameList(&names, nullptr, kNameViewStylesPalette, m_list, &none, 1), lc::kNoErr);
    EXPECT_EQ(Shown().palette, (Strings{"[None]", "Body*"}));

    ASSERT_EQ(AddNameListItem(&names, "Caption", 8, 0), lc::kNoErr);
    ASSERT_EQ(AddNameListItem(&names, "Apple", 9, 0), lc::kNoErr);
    EXPECT_EQ(Shown().palette, (Strings{"[None]", "Apple", "Body*", "Caption"}));
    EXPECT_EQ(Shown().menu, Shown().palette);

    // Selection goes by value. 8 is "Caption", row 3 after the fixed entry, "Apple" and "Body*".
    ASSERT_EQ(SelectNameInList(&names, nullptr, 8), lc::kNoErr);
    EXPECT_EQ(Shown().paletteSelection, 3);
    EXPECT_EQ(Shown().menuCheck, 3);
    EXPECT_EQ(CachedStylesPaletteValue(), 8);
    std::int32_t value = 0;
    ASSERT_EQ(GetSelectedNameValue(&names, &value), lc::kNoErr);
    EXPECT_EQ(value, 8);

    // The last argument sets or clears the given mark, and the row's text is rebuilt from the
    // entry in both views.
    ASSERT_EQ(SetNameListFlags(&names, 8, kNameEntryPlus, true), lc::kNoErr);
    EXPECT_EQ(Shown().palette[3], "Caption+");
    ASSERT_EQ(SetNameListFlags(&names, 7, kNameEntryStar, false), lc::kNoErr);
    EXPECT_EQ(Shown().menu[2], "Body");
    EXPECT_EQ(SetNameListFlags(&names, 99, kNameEntryPlus, true), kErrNameNotListed);

    ASSERT_EQ(DeleteNameListItem(&names, 9), lc::kNoErr);
    EXPECT_EQ(CachedStylesPaletteValue(), kPaletteValueUnknown) << "a change forgets the cache";
    EXPECT_EQ(Shown().palette, (Strings{"[None]", "Body", "Caption+"}));
    EXPECT_EQ(DeleteNameListItem(&names, 9), kErrNameValueMissing);
    EXPECT_EQ(SelectNameInList(&names, nullptr, 9), kErrNameNotListed);

    const struct {
        std::int32_t position;
        std::int32_t value;
    } values[] = {{0, -1}, {1, 7}, {2, 8}, {3, -1}, {-1, -1}};
    // Positions outside the list succeed with -1, the same value the fixed entry has, so a caller
    // cannot tell the two apart by value.
    for (const auto& c : values) {
        ASSERT_EQ(GetNameListValue(&names, c.position, &value), lc::kNoErr);
        EXPECT_EQ(value, c.value) << c.position;
    }
    std::int32_t position = 0;
    // Without a name the search goes by value alone and also covers the fixed entries.
    ASSERT_EQ(FindNameListPos(&names, nullptr, -1, &position, nullptr), lc::kNoErr);
    EXPECT_EQ(position, 0);
    ASSERT_EQ(FindNameListPos(&names, "Caption", 8, &position, nullptr), lc::kNoErr);
    EXPECT_EQ(position, 2);
    // "Caption" exists and so does value 7, but not in one entry. A miss is a position of -1, not
    // an error code.
    ASSERT_EQ(FindNameListPos(&names, "Caption", 7, &position, nullptr), lc::kNoErr);
    EXPECT_EQ(position, -1);
}

TEST_F(NameListTest, ARowTheDialogRefusesLeavesNoEntry)
{
    NameList names;
    ASSERT_EQ(InitNameList(&names, kDialog, 8, m_list, nullptr, 0), lc::kNoErr);
    ASSERT_EQ(AddNameListItem(&names, "Body", 1, 0), lc::kNoErr);
    Shown().dialogRefuses = true;
    // The entry must be gone from the store as well as from the dialog, or later positions in the
    // two would differ.
    EXPECT_EQ(AddNameListItem(&names, "Caption", 2, 0), kErrViewInsertRefused);
    EXPECT_EQ(StoredNames(), (Strings{"Body"}));
    EXPECT_EQ(Shown().dialog, (Strings{"Body"}));

    NameEntry four[4] = {};
    // Four fixed entries are more than a NameList takes, and the binding fails as a whole.
    EXPECT_EQ(InitNameList(&names, kDialog, 8, m_list, four, 4), kErrTooManyFixedNames);
    NameList noView;
    noView.view = -1;
    std::int32_t value = 0;
    EXPECT_EQ(GetSelectedNameValue(&noView, &value), kErrNoViewSelection);
}

TEST_F(NameListTest, AListOfOtherRecordsIsNeverReadAsNames)
{
    // The style records themselves are 354 bytes: binding them shows the fixed entry alone.
    std::int16_t id = -1;
    HSTORELIST styles = 0;
    ASSERT_EQ(FSNewList(m_pub.Store(), kStyleRecordType, &id), lc::kNoErr);
    ASSERT_EQ(FSOpenList(m_pub.Store(), id, 1, &styles), lc::kNoErr);
    // Two records are needed so that there is something that could be misread as names.
    ASSERT_EQ(FSInsertElements(styles, -2, 2, 0, nullptr), lc::kNoErr);
    EXPECT_EQ(RebindStyleNameList(styles), kErrStoreWrongType);
    EXPECT_EQ(Shown().palette.size(), 1u);
    NameList names;
    EXPECT_EQ(InitNameList(&names, nullptr, kNameViewNone, styles, nullptr, 0), kErrStoreWrongType);
    EXPECT_EQ(InsertNameEntry(styles, "Body", 1, 0, nullptr), kErrStoreWrongType);
    // The refused insertion must not have added a record to the foreign list.
    EXPECT_EQ(FSGetListElementCount(styles), 2u);
    lc::IgnoreCode(FSCloseList(styles), "test");

    ASSERT_EQ(InsertNameEntry(m_list, "Body", 1, 0, nullptr), lc::kNoErr);
    // A proper list binds normally after the refusal, so the failed attempt leaves no lasting
    // effect.
    ASSERT_EQ(RebindStyleNameList(m_list), lc::kNoErr);
    ASSERT_EQ(Shown().palette.size(), 2u);
    EXPECT_EQ(Shown().palette[0].front(), '[') << "the fixed entry for no style";
    EXPECT_EQ(Shown().palette[1], "Body");
    EXPECT_EQ(CurrentStyleNames().view, kNameViewStylesPalette);
    EXPECT_EQ(CachedStylesPaletteValue(), kPaletteValueUnknown);
}

TEST_F(NameListTest, RowsStopAt32767)
{
    // One fixed entry and 32,765 stored ones: one more fits, the next does not.
    std::vector<NameEntry> entries(32765);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i].value = static_cast<std::int32_t>(i);
        // The five padded digits keep the names in sorted order. The bulk insert below does no
        // sorting, and the later search relies on it.
        std::snprintf(entries[i].name, sizeof entries[i].name, "n%05zu", i);
    }
    ASSERT_EQ(FSInsertBytes(m_list, -2, static_cast<std::uint32_t>(entries.size()), 0,
                            entries.data()),
              lc::kNoErr);
    NameList names;
    // Without a view no rows are drawn, so the limit is tested on the counts alone.
    names.view = kNameViewNone;
    names.list = m_list;
    names.fixedCount = 1;
    // 1 fixed entry and 32,765 stored ones make 32,766 rows, so this one is the 32,767th and last.
    EXPECT_EQ(AddNameListItem(&names, "z1", 40000, 0), lc::kNoErr);
    EXPECT_EQ(AddNameListItem(&names, "z2", 40001, 0), kErrTooManyNames);
    EXPECT_EQ(FSGetListElementCount(m_list), 32766u);
    std::int32_t position = 0;
    ASSERT_EQ(FindNameListPos(&names, "z1", 40000, &position, nullptr), lc::kNoErr);
    // "z1" sorts after the "n" names at stored index 32765, and the fixed entry moves it on by
    // one.
    EXPECT_EQ(position, 32766);
}

}  // namespace
