// Master records over a two-page publication on a file (the document master's two records
// first): the master list's order, the name check's refusals, a master record whose name
// fills its 32-byte field, and new, applied and deleted masters leaving pages and masters that
// the integrity pass finds sound.
#include "color/MasterRecords.h"

#include "color/tests/MasterNameStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "store/Integrity.h"
#include "store/PageSwitching.h"
#include "store/Predicates.h"
#include "store/tests/SaveCloseFixture.h"
#include "store/tests/TestRecords.h"
#include "store/PageRecords.h"
#include "store/Segment.h"
#include "store/services/StoryServices.h"
#include "store/tests/ServiceDoubles.h"

#include "platform/store/Store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Tests start from the fixture's publication with the fixed entries' strings loaded and records 0
// and 1 named, so the first master a test creates has its records from index 2 on. Masters are
// made and looked up through the calls under test, while RenameRecord writes to the store directly
// and so can leave a name that CheckMasterName would have cut.
class MasterRecordsTest : public savetest::SaveCloseFixture {
protected:
    void SetUp() override
    {
        savetest::SaveCloseFixture::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the lines below would go on after a failed start.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(mastertest::LoadMasterNameStrings(&m_resources), lc::kNoErr);
        // The document master's records carry its name.
        RenameRecord(0, "Document master");
        RenameRecord(1, "Document master");
    }

    void TearDown() override
    {
        // Released before the base class tears down its part, the reverse of the order in SetUp.
        ASSERT_EQ(m_resources.Release(), lc::kNoErr);
        savetest::SaveCloseFixture::TearDown();
    }

    // Writes raw name bytes into master record `index` (all 32 bytes: no terminator needed).
    static void RenameRecord(std::int32_t index, const char* name, std::size_t size = 0)
    {
        HSTORELIST list = 0;
        // Opened with 1 because the record is changed; the places that only read the master list
        // pass 0.
        ASSERT_EQ(FSOpenList(CurrentPub().store, CurrentPub().settings.masterListId, 1, &list),
                  lc::kNoErr);
        std::uint8_t* e = nullptr;
        ASSERT_EQ(FSReadElement(list, index, &e, nullptr), lc::kNoErr);
        // Clearing the whole field removes the tail of a longer old name and gives a shorter new
        // one its terminator, as the copy below takes strlen bytes without the NUL. With a size of
        // 32 the field is left with no zero at all.
        std::memset(e, 0, kMasterNameField);
        std::memcpy(e, name, size ? size : std::strlen(name));
        ASSERT_EQ(FSMarkModified(list), lc::kNoErr);
        lc::IgnoreCode(FSReleaseElement(list), "written");
        ASSERT_EQ(FSCloseList(list), lc::kNoErr);
    }

    // The caller supplies only a name and the page count; CreateMasterFromInfo fills in the ids
    // and indexes, which the tests then compare with or pass on to other calls. The check is an
    // EXPECT because a fatal assertion cannot be used in a function that returns a value.
    static MasterInfo NewMaster(const char* name, bool onePage)
    {
        MasterInfo info{};
        CopyMasterName(info.leftName, name);
        info.onePage = onePage ? 1 : 0;
        EXPECT_EQ(CreateMasterFromInfo(&info), lc::kNoErr) << name;
        return info;
    }

    static std::vector<std::string> ListNames()
    {
        std::vector<MasterListEntry> list;
        EXPECT_EQ(BuildMasterList(0, -1, &list), lc::kNoErr);
        std::vector<std::string> names;
        for (const MasterListEntry& e : list)
            names.push_back(e.name);
        return names;
    }

    // The integrity pass can succeed and still list faults: its code says only that the check ran.
    // Each fault is therefore reported as a failure of its own, with its text.
    static void ExpectSound()
    {
        PubListIds lists;
        GetCurrentPubLists(&lists);
        std::vector<IntegrityFault> faults;
        ASSERT_EQ(CheckPubIntegrity(CurrentPub().store, lists, &faults, nullptr), lc::kNoErr);
        for (const IntegrityFault& f : faults)
            ADD_FAILURE() << f.text;
    }

    lc::testres::ScopedResourceModule m_resources;
};

// The masters are created as b, B, ab, a, so a list left in creation order would fail. Names
// compare by character value: "B" (0x42) comes before "a" (0x61), and "a" before the longer "ab".
// Only "ab" is given two pages.
TEST_F(MasterRecordsTest, TheListSortsMastersByNameAfterTheFixedEntries)
{
    for (const char* name : {"b", "B", "ab", "a"})
        NewMaster(name, std::strcmp(name, "ab") != 0);
    // Case counts: "B" and "b" are two masters.
    EXPECT_EQ(ListNames(),
              (std::vector<std::string>{"None", "Document master", "B", "a", "ab", "b"}));
    std::vector<MasterListEntry> list;
    ASSERT_EQ(BuildMasterList(0, -1, &list), lc::kNoErr);
    EXPECT_EQ(list[0].leftId, kNoneMasterId);
    // The document master's entry carries the ids of the list's first two records.
    {
        HSTORELIST masters = 0;
        ASSERT_EQ(FSOpenList(CurrentPub().store, CurrentPub().settings.masterListId, 0, &masters),
                  lc::kNoErr);
        MasterPageRecord first{}, second{};
        EXPECT_EQ(FSReadBytes(masters, 0, 1, &first), lc::kNoErr);
        EXPECT_EQ(FSReadBytes(masters, 1, 1, &second), lc::kNoErr);
        // The two records were copied into locals, so the list can be closed before their ids are
        // compared.
        ASSERT_EQ(FSCloseList(masters), lc::kNoErr);
        EXPECT_EQ(list[1].leftId, V(first.page.id));
        EXPECT_EQ(list[1].rightId, V(second.page.id));
    }
    EXPECT_EQ(list[4].onePage, 0);   // "ab", two pages
    EXPECT_EQ(list[5].onePage, 1);
    std::int32_t left = 0, right = 0;
    // The list has six entries, so 9 lies past its end; left starts at 0, which shows that the -1
    // was written by the call.
    GetMasterEntryIds(list, 9, &left, &right);
    EXPECT_EQ(left, -1);
    // Entry 4 is "ab", whose two records were made in one call and have consecutive ids.
    GetMasterEntryIds(list, 4, &left, &right);
    EXPECT_EQ(right, left + 1);
    ExpectSound();
}

TEST_F(MasterRecordsTest, TheNameCheckRefusesReservedUsedAndUnusableNames)
{
    const MasterInfo chapter = NewMaster("Chapter", true);
    // The except field is the id of a record whose master the in-use check passes over, with -1
    // for none; cleaned is what the caller's buffer must hold afterwards, whether the name was
    // accepted or refused. Outer spaces go before the name is judged: "  Chapter  " is in use as
    // "Chapter", and four spaces become an empty, unusable name. "chapter" is accepted because
    // case counts.
    struct Case {
        const char* name;
        std::int32_t except;
        lc::ErrCode want;
        const char* cleaned;
    };
    const Case cases[] = {
        {"[x", -1, kErrMasterNameUnusable, "[x"},
        {"x]", -1, kErrMasterNameUnusable, "x]"},
        {"    ", -1, kErrMasterNameUnusable, ""},
        {"None", -1, kErrMasterNameReserved, "None"},
        {"Document master", -1, kErrMasterNameReserved, "Document master"},
        {"Chapter", -1, kErrMasterNameInUse, "Chapter"},
        {"  Chapter  ", -1, kErrMasterNameInUse, "Chapter"},
        {"chapter", -1, lc::kNoErr, "chapter"},
        // Renaming a master to its own name: its records are left out.
        {"Chapter", chapter.leftId, lc::kNoErr, "Chapter"},
        {"Chapter", chapter.rightId, lc::kNoErr, "Chapter"},
    };
    for (const Case& c : cases) {
        // CheckMasterName edits the name in place, so each case gets a fresh writable buffer. It
        // starts as zeros and at most 31 characters are copied, which keeps it terminated.
        char name[32] = {};
        std::strncpy(name, c.name, sizeof name - 1);
        EXPECT_EQ(CheckMasterName(name, c.except, false, nullptr), c.want) << c.name;
        EXPECT_STREQ(name, c.cleaned) << c.name;
    }
    // A name that fills the whole field is cut to 31 characters, inside the field.
    char full[32];
    // All 32 bytes are 'm', with no NUL. The check has to put one at index 31, and the std::string
    // built below relies on it to stop inside the array.
    std::memset(full, 'm', sizeof full);
    EXPECT_EQ(CheckMasterName(full, -1, false, nullptr), lc::kNoErr);
    EXPECT_EQ(full[31], '\0');
    EXPECT_EQ(std::string(full), std::string(31, 'm'));
}

// A stored name without its NUL is read as its 32 bytes, never past them into the kind.
TEST_F(MasterRecordsTest, ANameFillingItsFieldIsReadWithinIt)
{
    const MasterInfo m = NewMaster("Filled", true);
    const std::string filled(32, 'Z');
    static_cast<void>(m);
    // Records 0 and 1 belong to the document master. Only record 3 is renamed here, yet the list
    // and both lookups by name must answer with the new name, so this is the record a one-page
    // master's name is read from.
    RenameRecord(3, filled.c_str(), 32);
    EXPECT_EQ(ListNames().back(), filled);
    MasterInfo info{};
    // Copied as raw bytes so that the name searched for has no NUL in its 32 bytes either; both
    // sides of the comparison must stop at the field's width.
    std::memcpy(info.leftName, filled.data(), 32);
    ASSERT_EQ(GetMasterInfo(&info), lc::kNoErr);
    EXPECT_EQ(V(info.rightId), V(m.rightId));
    std::int32_t left = 0;
    char field[32];
    std::memcpy(field, filled.data(), sizeof field);
    ASSERT_EQ(FindMasterByName(field, &left, nullptr, nullptr, nullptr), lc::kNoErr);
    EXPECT_EQ(left, V(m.leftId));
    char name[32];
    // The list returned all 32 characters, but this call fills a 32-byte buffer with a terminated
    // string, so the last 'Z' gives way to the NUL and 31 remain.
    ASSERT_EQ(GetMasterName(name, V(m.rightId), -1), lc::kNoErr);
    EXPECT_EQ(std::string(name), std::string(31, 'Z'));
}

TEST_F(MasterRecordsTest, NewAppliedAndDeletedMastersKeepPagesAndMastersConsistent)
{
    const MasterInfo spread = NewMaster("Spread", false);
    ExpectSound();
    MasterInfo info{};
    CopyMasterName(info.leftName, "Spread");
    ASSERT_EQ(GetMasterInfo(&info), lc::kNoErr);
    EXPECT_EQ(V(info.leftId), V(spread.leftId));
    EXPECT_EQ(V(info.onePage), 0);
    // The document master holds indexes 0 and 1, so the first new master starts at 2.
    EXPECT_EQ(V(info.leftIndex), 2);
    const std::int32_t first = CurrentPub().settings.firstPageNumber;
    // The publication has two pages, so first to first + 1 covers it whole.
    ASSERT_EQ(ApplyMastersToPages(first, first + 1, info), lc::kNoErr);
    // A right page takes the master's right record and a left page its left one. The id is read
    // from CurrentPub().page without a ReloadCurPage between, so applying must also update the
    // state held for the current page.
    EXPECT_EQ(V(CurrentPub().page.masterId),
              IsRightPageNum(&CurrentPub().settings, CurrentPub().settings.currentPage)
                  ? V(info.rightId)
                  : V(info.leftId));
    ExpectSound();
    // The master is still in use by both pages. Deleting it must turn them back to "None" rather
    // than leave ids of records that are gone, which the integrity pass would find.
    ASSERT_EQ(DeleteMasterByInfo(info), lc::kNoErr);
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"None", "Document master"}));
    EXPECT_EQ(V(CurrentPub().page.masterId), kNoneMasterId);
    ExpectSound();
    // The fixed entries cannot be deleted; an unknown master is 6051.
    MasterInfo doc{};
    CopyMasterName(doc.leftName, "Document master");
    EXPECT_NE(DeleteMasterByInfo(doc), lc::kNoErr);
    MasterInfo unknown{};
    CopyMasterName(unknown.leftName, "Nowhere");
    EXPECT_EQ(GetMasterInfo(&unknown), kErrMasterNotFound);
    MasterInfo none{};
    CopyMasterName(none.leftName, "None");
    ASSERT_EQ(GetMasterInfo(&none), lc::kNoErr);
    EXPECT_EQ(V(none.leftId), kNoneMasterId);
}

// The stories the story services were asked to delete.
std::vector<std::int32_t> g_deletedStories;

// Deleting a master takes the stories of its text blocks with it, each once; its other objects
// have none to take.
TEST_F(MasterRecordsTest, ADeletedMasterTakesItsTextBlocksStories)
{
    // Starts from the quiet double and replaces only the delete call. The lambda captures nothing,
    // so it records into the file-level vector, which outlives a test and is cleared before use.
    StoryServices stories = servicetest::QuietStories();
    stories.deleteStory = [](HSTORE, std::int32_t id) {
        g_deletedStories.push_back(id);
        return lc::kNoErr;
    };
    ASSERT_EQ(RegisterServices(stories), lc::kNoErr);
    g_deletedStories.clear();
    NewMaster("Spread", false);
    MasterInfo info{};
    CopyMasterName(info.leftName, "Spread");
    ASSERT_EQ(GetMasterInfo(&info), lc::kNoErr);
    // The left page: a story's two blocks and a box; the right page: another story's block.
    const struct {
        std::int32_t index;
        std::uint8_t kind;
        std::int32_t story;
    } objects[] = {{info.leftIndex, kSegKindText, 41},
                   {info.leftIndex, kSegKindBox, 0},
                   {info.leftIndex, kSegKindText, 41},
                   {info.rightIndex, kSegKindText, 52}};
    HSTORELIST masters = 0;
    ASSERT_EQ(FSOpenList(CurrentPub().store, CurrentPub().settings.masterListId, 0, &masters),
              lc::kNoErr);
    for (const auto& o : objects) {
        MasterPageRecord record{};
        ASSERT_EQ(FSReadBytes(masters, o.index, 1, &record), lc::kNoErr);
        // Each master page record names its own object list, so the record is read first to learn
        // which list the object goes into.
        const std::int16_t listId = record.page.objectListId;
        HSTORELIST list = 0;
        ASSERT_EQ(FSOpenList(CurrentPub().store, listId, 1, &list), lc::kNoErr);
        SEGMENT seg{};
        // The kind is set first, and the story id is written only for a text block, since it lies
        // in the text part of the segment; the box keeps zeros there.
        SetSegKind(&seg, o.kind);
        if (o.kind == kSegKindText)
            seg.text.storyId = o.story;
        EXPECT_EQ(FSInsertBytes(list, -2, 1, 0, &seg), lc::kNoErr);
        ASSERT_EQ(FSCloseList(list), lc::kNoErr);
    }
    // Every list opened here is closed again before the master that owns the objects is deleted.
    ASSERT_EQ(FSCloseList(masters), lc::kNoErr);
    ASSERT_EQ(DeleteMasterByInfo(info), lc::kNoErr);
    EXPECT_EQ(g_deletedStories, (std::vector<std::int32_t>{41, 52}));
    // Without this the recording double would stay registered for whatever runs after this test.
    EXPECT_EQ(RegisterServices(servicetest::QuietStories()), lc::kNoErr);
}

// The current page's master described, and the page icon bar's pop-up marking it, as the
// page's master changes from a two-page master to "None".
TEST_F(MasterRecordsTest, TheCurrentMasterAndItsPopUpFollowThePage)
{
    const MasterInfo spread = NewMaster("Spread", false);
    // A second master that the page does not use. It is created after "Spread" but sorts before
    // it, so the checked position must follow the sorted list, not the order of creation.
    static_cast<void>(NewMaster("Alone", true));
    const std::int32_t first = CurrentPub().settings.firstPageNumber;
    ASSERT_EQ(ApplyMastersToPages(first, first + 1, spread), lc::kNoErr);
    ASSERT_EQ(ReloadCurPage(), lc::kNoErr);

    MasterInfo current{};
    ASSERT_EQ(GetCurrentMasterInfo(&current), lc::kNoErr);
    EXPECT_STREQ(current.leftName, "Spread");
    EXPECT_EQ(V(current.leftId), V(spread.leftId));
    EXPECT_EQ(V(current.rightId), V(spread.rightId));
    EXPECT_EQ(V(current.onePage), 0);
    const std::int32_t page = CurrentPub().settings.currentPage;
    // The range must contain the current page, and its text must be built from the same two
    // numbers: pages 1 and 2, for instance, give "1-2".
    EXPECT_LE(V(current.firstPage), page);
    EXPECT_GE(V(current.lastPage), page);
    EXPECT_EQ(std::string(current.rangeText), std::to_string(V(current.firstPage)) + "-" +
                                                  std::to_string(V(current.lastPage)));

    const std::vector<std::string> names = ListNames();
    ASSERT_EQ(names, (std::vector<std::string>{"None", "Document master", "Alone", "Spread"}));
    // Checks the pop-up against the name list: one item per entry, the first grayed whatever is
    // checked, and exactly one check mark, at the position the builder reports. The position
    // starts at -2 so that a value left unwritten shows up.
    const auto expectMenu = [&](std::int32_t checked, std::int32_t checkedId) {
        std::int32_t pos = -2;
        HMENU menu = BuildMasterPopupMenu(&pos);
        ASSERT_NE(menu, HMENU{0});
        EXPECT_EQ(pos, checked);
        ASSERT_EQ(GetMenuItemCount(menu), static_cast<int>(names.size()));
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            SCOPED_TRACE(i);
            const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
            EXPECT_EQ((state & MF_GRAYED) != 0, i == 0);
            EXPECT_EQ((state & MF_CHECKED) != 0, i == checked);
        }
        // The item's command id is the master's right record id, the value by which a chosen
        // command is traced back to its master.
        EXPECT_EQ(GetMenuItemID(menu, checked), static_cast<UINT>(checkedId));
        // The caller owns the menu that BuildMasterPopupMenu returns and must destroy it.
        DestroyMenu(menu);
    };
    expectMenu(3, spread.rightId);

    // A page without a master: described as the document master, "None" checked.
    ASSERT_EQ(DeleteMasterByInfo(spread), lc::kNoErr);
    ASSERT_EQ(ReloadCurPage(), lc::kNoErr);
    ASSERT_EQ(V(CurrentPub().page.masterId), kNoneMasterId);
    ASSERT_EQ(GetCurrentMasterInfo(&current), lc::kNoErr);
    EXPECT_STREQ(current.leftName, "Document master");
    EXPECT_EQ(V(current.leftIndex), 0);
    EXPECT_EQ(V(current.rightIndex), 1);
    ASSERT_EQ(ListNames().size(), 3u);
    // The two answers differ on purpose: the description above falls back to the document master's
    // records 0 and 1, while the pop-up checks "None" at position 0.
    std::int32_t pos = -2;
    HMENU menu = BuildMasterPopupMenu(&pos);
    EXPECT_EQ(pos, 0);
    DestroyMenu(menu);
}

}  // namespace
