// The book list over real publication files in a folder of their own: the Book command
// renumbering a three-file book, the list copied into every publication of the book, the
// verification with files missing, damaged or of another kind and every answer of the locate
// dialog, the walks that name a bad file and go on, and the list edits of the dialog.
#include "text/BookList.h"

#include "text/tests/BookFixture.h"

#include "store/BookNumbering.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/StorageCallbacks.h"
#include "store/StoreLists.h"
#include "store/services/LinkServices.h"
#include "store/services/ShellServices.h"
#include "store/services/ToolsServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Alert {
    std::int16_t context;
    std::int16_t reason;
    bool operator==(const Alert&) const = default;
};
struct FileTold {
    std::int16_t what;
    std::string name;   // the file's name, without its folder
    bool operator==(const FileTold&) const = default;
};

struct Seen {
    std::deque<std::int16_t> locateAnswers;   // none left: the dialog cannot be shown (-1)
    std::string locateChoice;                 // the file a kLocateChosen answer picks
    std::vector<std::string> locateAsked;     // names of the files the dialog was shown for
    std::vector<FileTold> filesTold;
    std::vector<Alert> alerts;
    std::int16_t queryAnswer = 6;
    std::vector<std::int16_t> queries;
    std::deque<std::int16_t> linkChecks;
    std::int16_t (*bookDialog)(BookDialogRecord*) = nullptr;
    void (*undo)() = nullptr;
    void (*finalise)() = nullptr;
    std::vector<std::int16_t> undoStrings;
};
Seen& Log()
{
    static Seen seen;
    return seen;
}

std::string NameOf(const char* path)
{
    return fs::path(path).filename().string();
}

void WatchServices()
{
    ShellServices shell = servicetest::QuietShell();
    shell.runBookLocateDialog = [](const _FILESPEC* missing, _FILESPEC* chosen) -> std::int16_t {
        Log().locateAsked.push_back(NameOf(missing->path));
        // A verification that asked again after a failed dialog would never end: it is
        // cancelled here, and the count of the asks shows it.
        if (Log().locateAsked.size() > 8)
            return kLocateCancel;
        if (Log().locateAnswers.empty())
            return -1;
        const std::int16_t answer = Log().locateAnswers.front();
        Log().locateAnswers.pop_front();
        if (answer == kLocateChosen &&
            MakeBookFileSpec(Log().locateChoice.c_str(), chosen) != lc::kNoErr)
            return -1;
        return answer;
    };
    shell.bookFileAlert = [](std::int16_t what, const char* path) {
        Log().filesTold.push_back({what, NameOf(path)});
    };
    shell.errorAlertWithReason = [](std::int16_t context, std::int16_t reason) {
        Log().alerts.push_back({context, reason});
    };
    shell.queryAlert = [](std::int16_t question, const char*) {
        Log().queries.push_back(question);
        return Log().queryAnswer;
    };
    shell.runBookDialog = [](void* record) -> std::int16_t {
        return Log().bookDialog ? Log().bookDialog(static_cast<BookDialogRecord*>(record)) : 0;
    };
    ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
    LinkServices links = servicetest::QuietLinks();
    links.checkBookPubLinks = []() -> std::int16_t {
        if (Log().linkChecks.empty())
            return 0;
        const std::int16_t answer = Log().linkChecks.front();
        Log().linkChecks.pop_front();
        return answer;
    };
    ASSERT_EQ(RegisterServices(links), lc::kNoErr);
    ToolsServices tools = servicetest::QuietTools();
    tools.setUndo = [](std::int16_t, std::int16_t text, void (*undo)(), void (*finalise)()) {
        Log().undoStrings.push_back(text);
        Log().undo = undo;
        Log().finalise = finalise;
    };
    tools.clearUndo = [] {
        Log().undo = nullptr;
        Log().finalise = nullptr;
    };
    ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
}

// What a publication file holds, read from the file.
struct PubFacts {
    std::int16_t firstPage = 0;
    std::int16_t pages = 0;
    std::uint16_t options = 0;
    std::vector<std::string> book;   // file names of its book list, in order
    std::vector<std::uint16_t> bookFlags;
};

class BookListTest : public testing::Test {
protected:
    void SetUp() override
    {
        Log() = Seen{};
        ASSERT_EQ(m_folder.Open("booklist"), lc::kNoErr);
    }
    void TearDown() override
    {
        CloseFirst();
        m_folder.Close();
    }

    std::string PathOf(const std::string& name) const { return m_folder.PathOf(name); }

    // A single-sided publication of `pages` pages numbered from 1 in the file `name`, its own
    // book options `options`. The last one built stays current on its first page.
    void BuildPub(PubFixture& pub, const std::string& name, int pages, std::uint16_t options)
    {
        ASSERT_EQ(m_folder.BuildPub(pub, name, pages), lc::kNoErr);
        CurrentPubChange()->settings.bookIndexOptions = options;
        ASSERT_EQ(OpenPageLists(1, 0, 0, 0, 0), lc::kNoErr);
        ASSERT_EQ(pub.SaveToFile(), lc::kNoErr);
    }

    // Three publications: a.g65 (3 pages, current), b.g65 (4 pages), c.g65 (2 pages).
    void BuildBook(std::uint16_t options = 0, std::uint16_t ownOfB = 0)
    {
        for (const auto& [name, pages, own] :
             {std::tuple{"b.g65", 4, ownOfB}, std::tuple{"c.g65", 2, std::uint16_t{0}}}) {
            PubFixture other;
            ASSERT_NO_FATAL_FAILURE(BuildPub(other, name, pages, own));
            std::int16_t state = 6;
            ASSERT_EQ(SavePageRecord(&state), lc::kNoErr);
        }
        m_first = std::make_unique<PubFixture>();
        ASSERT_NO_FATAL_FAILURE(BuildPub(*m_first, "a.g65", 3, options));
        WatchServices();
    }

    void CloseFirst() { booktest::ClosePub(m_first); }

    // The file spec of a file of the folder, as a list would hold it (booktest::BookFileSpec).
    _FILESPEC Spec(const std::string& name) const
    {
        _FILESPEC spec{};
        EXPECT_EQ(booktest::BookFileSpec(PathOf(name), &spec), lc::kNoErr);
        return spec;
    }

    // A book list of the files named, installed in the current publication.
    std::int16_t MakeBookList(const std::vector<std::string>& names)
    {
        std::vector<std::string> paths;
        for (const std::string& name : names)
            paths.push_back(PathOf(name));
        std::int16_t id = -1;
        EXPECT_EQ(booktest::MakeBookList(paths, &id), lc::kNoErr);
        return id;
    }

    // Something of every entry of list `id`, in order.
    template <typename Of>
    static auto EachEntry(HSTORE store, std::int16_t id, Of of)
    {
        std::vector<BookEntry> entries;
        EXPECT_EQ(ReadBookList(store, id, &entries), lc::kNoErr);
        std::vector<decltype(of(entries.front()))> out;
        for (const BookEntry& e : entries)
            out.push_back(of(e));
        return out;
    }
    static std::vector<std::string> EntryNames(HSTORE store, std::int16_t id)
    {
        return EachEntry(store, id,
                         [](const BookEntry& e) { return std::string(BookEntryName(e)); });
    }
    static std::vector<std::uint16_t> EntryFlags(HSTORE store, std::int16_t id)
    {
        return EachEntry(store, id, [](const BookEntry& e) { return std::uint16_t{e.flags}; });
    }

    PubFacts FactsOf(const std::string& name) const
    {
        PubFacts facts;
        const HSTORE store = OpenStoreFile(PathOf(name));
        EXPECT_NE(store, 0u) << name << " is still held, or damaged";
        if (!store)
            return facts;
        HSTORELIST root = 0;
        DEFAULTSREC record{};
        EXPECT_EQ(FSOpenList(store, FSRootListId(store), 0, &root), lc::kNoErr);
        EXPECT_EQ(FSReadBytes(root, 0, 1, &record), lc::kNoErr);
        lc::IgnoreCode(FSCloseList(root), "test");
        facts.firstPage = record.firstPageNumber;
        facts.pages = record.pageCount;
        facts.options = record.bookIndexOptions;
        if (record.bookListId != -1) {
            facts.book = EntryNames(store, record.bookListId);
            facts.bookFlags = EntryFlags(store, record.bookListId);
        }
        EXPECT_EQ(FSCloseStore(store, 1), lc::kNoErr);
        return facts;
    }

    void Damage(const std::string& name)
    {
        std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
        out << "not a publication, only a few bytes of text";
    }

    booktest::BookFolder m_folder;
    std::unique_ptr<PubFixture> m_first;
};

// ---- Renumbering a three-file book through the Book command ----------------------------------

struct RenumberCase {
    const char* what;
    std::uint16_t storedOptions;   // the publication's book options before the command
    std::uint16_t choice;          // the numbering the command is given
    std::int16_t first[3];         // first page numbers of a, b, c afterwards
    std::int16_t pages[3];         // and their page counts
};

class RenumberTest : public BookListTest, public testing::WithParamInterface<RenumberCase> {};

TEST_P(RenumberTest, PageNumbersContinueAcrossTheBook)
{
    const RenumberCase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(BuildBook(c.storedOptions));
    const _FILESPEC specs[] = {Spec("a.g65"), Spec("b.g65"), Spec("c.g65")};
    ASSERT_EQ(BookCommand(0, 0, c.choice, 3, specs, 6), lc::kNoErr);

    // a is the current publication; b and c were saved and closed by the walk.
    EXPECT_EQ(CurrentPub().store, m_first->Store());
    EXPECT_EQ(+CurrentPub().settings.firstPageNumber, c.first[0]);
    EXPECT_EQ(+CurrentPub().settings.pageCount, c.pages[0]);
    EXPECT_EQ(CurrentPub().settings.bookIndexOptions, WithBookNumbering(c.storedOptions, c.choice));
    EXPECT_EQ(EntryNames(m_first->Store(), CurrentPub().settings.bookListId),
              (std::vector<std::string>{"a.g65", "b.g65", "c.g65"}));
    const PubFacts b = FactsOf("b.g65");
    const PubFacts c2 = FactsOf("c.g65");
    EXPECT_EQ(b.firstPage, c.first[1]);
    EXPECT_EQ(b.pages, c.pages[1]);
    EXPECT_EQ(c2.firstPage, c.first[2]);
    EXPECT_EQ(c2.pages, c.pages[2]);
    EXPECT_TRUE(Log().queries.empty()) << "a command without the dialog asks nothing";
    EXPECT_EQ(Log().undo, nullptr) << "renumbering cannot be undone";
}

INSTANTIATE_TEST_SUITE_P(
    Book, RenumberTest,
    testing::Values(
        // a 1-3, b 4-7, c 8-9: no page is added.
        RenumberCase{"next page", 0x0002, kBookNextPage, {1, 4, 8}, {3, 4, 2}},
        // a 1-3 and a blank 4, b 5-8, c 9-10.
        RenumberCase{"odd starts", kBookAddBlankPage, kBookNextOddPage, {1, 5, 9}, {4, 4, 2}},
        // a starts on 2: 2-4 and a blank 5, b 6-9, c 10-11.
        RenumberCase{"even starts", kBookAddBlankPage, kBookNextEvenPage, {2, 6, 10}, {4, 4, 2}},
        // Odd starts without blank pages: a 1-3, b 5-8 (4 is skipped), c 9-10.
        RenumberCase{"odd without blanks", 0x0002, kBookNextOddPage, {1, 5, 9}, {3, 4, 2}}),
    [](const testing::TestParamInfo<RenumberCase>& info) {
        return "Case" + std::to_string(info.index);
    });

TEST_F(BookListTest, KeptNumbersInstallTheListWithAnUndoThatSwapsItBack)
{
    ASSERT_NO_FATAL_FAILURE(BuildBook(kBookAddBlankPage | kBookKeepPageNumbers));
    const std::int16_t old = MakeBookList({"a.g65", "b.g65"});
    const _FILESPEC specs[] = {Spec("a.g65"), Spec("c.g65"), Spec("b.g65")};
    ASSERT_EQ(BookCommand(0, 0, kBookKeepPageNumbers, 3, specs, 6), lc::kNoErr);
    const std::int16_t installed = CurrentPub().settings.bookListId;
    EXPECT_NE(installed, old);
    EXPECT_EQ(EntryNames(m_first->Store(), installed),
              (std::vector<std::string>{"a.g65", "c.g65", "b.g65"}));
    EXPECT_EQ(FactsOf("b.g65").firstPage, 1) << "kept numbers touch no publication";
    ASSERT_NE(Log().undo, nullptr);
    EXPECT_EQ(Log().undoStrings.back(), static_cast<std::int16_t>(kBookUndoString));

    Log().undo();
    EXPECT_EQ(CurrentPub().settings.bookListId, old);
    EXPECT_EQ(Log().undoStrings.back(), static_cast<std::int16_t>(kBookRedoString));
    Log().undo();
    EXPECT_EQ(CurrentPub().settings.bookListId, installed);
    // Made final: the list not in use is gone, the one in use stays.
    Log().finalise();
    HSTORELIST list = 0;
    EXPECT_NE(OpenStoreList(m_first->Store(), old, 0, &list), lc::kNoErr);
    EXPECT_EQ(EntryNames(m_first->Store(), installed).size(), 3u);
}

TEST_F(BookListTest, ABookOfThePublicationAloneIsRemovedWhenTheDialogEndsWithOk)
{
    ASSERT_NO_FATAL_FAILURE(BuildBook());
    MakeBookList({"a.g65", "b.g65"});
    // The user removes b and presses OK.
    Log().bookDialog = [](BookDialogRecord* record) -> std::int16_t {
        std::int32_t selected = 1;
        EXPECT_EQ(BookDialogRemove(record, &selected), lc::kNoErr);
        EXPECT_EQ(selected, 0);
        return 1;
    };
    ASSERT_EQ(BookCommand(0, 1, 0, 0, nullptr, 6), lc::kNoErr);
    EXPECT_EQ(CurrentPub().settings.bookListId, -1);

    // Cancel leaves the book as it was, whatever the dialog did to its copy.
    const std::int16_t kept = MakeBookList({"a.g65", "b.g65"});
    Log().bookDialog = [](BookDialogRecord* record) -> std::int16_t {
        std::int32_t selected = 0;
        EXPECT_EQ(BookDialogRemove(record, &selected), lc::kNoErr);
        return 0;
    };
    EXPECT_EQ(BookCommand(0, 1, 0, 0, nullptr, 6), kErrBookCancelled);
    EXPECT_EQ(CurrentPub().settings.bookListId, kept);
    EXPECT_EQ(EntryNames(m_first->Store(), kept),
              (std::vector<std::string>{"a.g65", "b.g65"}));
}

TEST_F(BookListTest, ARenumberingRefusedAtTheQuestionInstallsTheListAlone)
{
    ASSERT_NO_FATAL_FAILURE(BuildBook(kBookAddBlankPage | kBookNextOddPage));
    MakeBookList({"a.g65"});
    Log().bookDialog = [](BookDialogRecord* record) -> std::int16_t {
        std::int32_t selected = 0;
        const std::string path = Log().locateChoice;
        _FILESPEC b{};
        EXPECT_EQ(MakeBookFileSpec(path.c_str(), &b), lc::kNoErr);
        EXPECT_EQ(BookDialogInsert(record, &b, &selected), lc::kNoErr);
        return 1;
    };
    Log().locateChoice = PathOf("b.g65");
    Log().queryAnswer = 7;   // No
    ASSERT_EQ(BookCommand(0, 1, 0, 0, nullptr, 6), lc::kNoErr);
    EXPECT_EQ(Log().queries, (std::vector<std::int16_t>{kBookRenumberQuery}));
    EXPECT_EQ(EntryNames(m_first->Store(), CurrentPub().settings.bookListId),
              (std::vector<std::string>{"a.g65", "b.g65"}));
    EXPECT_EQ(FactsOf("b.g65").firstPage, 1);
}

// ---- Copying the list into the book ------------------------------------------------------------

TEST_F(BookListTest, TheListIsCopiedIntoEveryOtherPublicationOfTheBook)
{
    // b keeps its own first page (0x80); a's options 0x44 travel.
    ASSERT_NO_FATAL_FAILURE(BuildBook(kBookAddBlankPage | kBookNextOddPage, kBookOwnFirstPage));
    const std::int16_t id = MakeBookList({"a.g65", "b.g65", "c.g65"});
    ASSERT_EQ(SetBookEntryNotFound(m_first->Store(), id, 2, true), lc::kNoErr);
    // Verified first: c was flagged by an earlier verification, and is there now.
    ASSERT_EQ(BookCommand(kBookCommandCopyToBook, 0, 0, 0, nullptr, 6), lc::kNoErr);
    EXPECT_TRUE(Log().alerts.empty());

    for (const char* name : {"b.g65", "c.g65"}) {
        SCOPED_TRACE(name);
        const PubFacts facts = FactsOf(name);
        EXPECT_EQ(facts.book, (std::vector<std::string>{"a.g65", "b.g65", "c.g65"}));
        EXPECT_EQ(facts.bookFlags, (std::vector<std::uint16_t>{0, 0, 0}));
    }
    EXPECT_EQ(FactsOf("b.g65").options, kBookOwnFirstPage | kBookAddBlankPage | kBookNextOddPage);
    EXPECT_EQ(FactsOf("c.g65").options, kBookAddBlankPage | kBookNextOddPage);
    EXPECT_EQ(CurrentPub().settings.bookListId, id) << "this publication keeps its own list";
}

// ---- Verification ------------------------------------------------------------------------------

TEST_F(BookListTest, AMissingAndADamagedFileAreNamedAndTheOthersCount)
{
    ASSERT_NO_FATAL_FAILURE(BuildBook());
    // d is damaged and e missing; the user skips e when asked.
    fs::copy_file(PathOf("c.g65"), PathOf("d.g65"));
    const std::int16_t id = MakeBookList({"a.g65", "d.g65", "e.g65", "c.g65"});
    Damage("d.g65");
    Log().locateAnswers = {kLocateSkip};
    std::int16_t count = -1;
    ASSERT_EQ(VerifyBookList(m_first->Store(), id, &count, 0), lc::kNoErr);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Log().filesTold, (std::vector<FileTold>{{kBookFileDamaged, "d.g65"}}));
    EXPECT_EQ(Log().locateAsked, (std::vector<std::string>{"e.g65"}));
    EXPECT_EQ(EntryFlags(m_first->Store(), id),
              (std::vector<std::uint16_t>{0, kBookEntryNotFound, kBookEntryNotFound, 0}));

    // The renumbering that follows skips both, clearing their flags: c continues after a.
    ASSERT_EQ(RenumberBookPages(kBookNextPage, id, m_first->Store(), 6, 0), lc::kNoErr);
    EXPECT_EQ(FactsOf("c.g65").firstPage, 4);
    EXPECT_EQ(EntryFlags(m_first->Store(), id), (std::vector<std::uint16_t>{0, 0, 0, 0}));
}

TEST_F(BookListTest, AWalkNamesEachFileItCannotOpenAndGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(BuildBook());
    fs::copy_file(PathOf("c.g65"), PathOf("d.g65"));
    const std::int16_t id = MakeBookList({"e.g65", "b.g65", "d.g65", "a.g65", "c.g65"});
    Damage("d.g65");
    const HSTORE start = CurrentPub().store;
    std::vector<std::string> visited;
    std::vector<bool> startFlags;
    ASSERT_EQ(ForEachBookPub(start, id, 6, BookWalkSave::Discard,
                             [&](const BookPubVisit& visit) {
                                 visited.push_back(BookEntryName(*visit.entry));
                                 startFlags.push_back(visit.isStartPub);
                                 EXPECT_EQ(CurrentPub().store, visit.store);
                                 return lc::kNoErr;
                             }),
              lc::kNoErr);
    EXPECT_EQ(visited, (std::vector<std::string>{"b.g65", "a.g65", "c.g65"}));
    EXPECT_EQ(startFlags, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(Log().filesTold,
              (std::vector<FileTold>{{kBookFileMissing, "e.g65"}, {kBookFileDamaged, "d.g65"}}));
    EXPECT_EQ(CurrentPub().store, start) << "the walk ends where it began";

    // A visit's failure stops the walk with its code, back on the start publication.
    int visits = 0;
    EXPECT_EQ(ForEachBookPub(start, id, 6, BookWalkSave::Discard,
                             [&](const BookPubVisit&) {
                                 ++visits;
                                 return lc::ErrCode{777};
                             }),
              777);
    EXPECT_EQ(visits, 1);
    EXPECT_EQ(CurrentPub().store, start);
}

// The answers of the locate dialog for a book of a, two missing files (e, f) and c.
struct LocateCase {
    const char* what;
    std::vector<std::int16_t> answers;
    lc::ErrCode result;
    std::vector<std::string> asked;
    std::int16_t count;
    std::vector<std::uint16_t> flags;
    std::vector<FileTold> told;
    std::vector<Alert> alerts;
};

class LocateTest : public BookListTest, public testing::WithParamInterface<LocateCase> {};

TEST_P(LocateTest, EachAnswerOfTheLocateDialog)
{
    const LocateCase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(BuildBook());
    const std::int16_t id = MakeBookList({"a.g65", "e.g65", "f.g65", "c.g65"});
    Log().locateAnswers.assign(c.answers.begin(), c.answers.end());
    Log().locateChoice = PathOf("b.g65");
    std::int16_t count = -1;
    EXPECT_EQ(VerifyBookList(m_first->Store(), id, &count, 0), c.result);
    EXPECT_EQ(Log().locateAsked, c.asked);
    if (c.result == lc::kNoErr) {
        EXPECT_EQ(count, c.count);
    }
    EXPECT_EQ(EntryFlags(m_first->Store(), id), c.flags);
    EXPECT_EQ(Log().filesTold, c.told);
    EXPECT_EQ(Log().alerts, c.alerts);
}

constexpr std::uint16_t kNF = kBookEntryNotFound;
const std::vector<std::uint16_t> kNoFlags = {0, 0, 0, 0};

INSTANTIATE_TEST_SUITE_P(
    Book, LocateTest,
    testing::Values(
        LocateCase{"skip each", {kLocateSkip, kLocateSkip}, lc::kNoErr, {"e.g65", "f.g65"}, 2,
                   {0, kNF, kNF, 0}, {}, {}},
        LocateCase{"skip all asks once", {kLocateSkipAll}, lc::kNoErr, {"e.g65"}, 2,
                   {0, kNF, kNF, 0}, {}, {}},
        LocateCase{"retry asks again", {kLocateRetry, kLocateSkip, kLocateSkip}, lc::kNoErr,
                   {"e.g65", "e.g65", "f.g65"}, 2, {0, kNF, kNF, 0}, {}, {}},
        LocateCase{"cancel stops", {kLocateCancel}, kErrBookCancelled, {"e.g65"}, 0, kNoFlags,
                   {}, {}},
        LocateCase{"a dialog that cannot be shown stops at once", {-1}, kErrBookCancelled,
                   {"e.g65"}, 0, kNoFlags, {{kBookFileNoDialog, "e.g65"}}, {}},
        LocateCase{"a dialog that answers 0 stops at once", {0}, kErrBookCancelled, {"e.g65"},
                   0, kNoFlags, {{kBookFileNoDialog, "e.g65"}}, {}},
        // b found for e; then b again for f is refused, and f is skipped.
        LocateCase{"a chosen file replaces the entry", {kLocateChosen, kLocateChosen, kLocateSkip},
                   lc::kNoErr, {"e.g65", "f.g65", "f.g65"}, 3, {0, 0, kNF, 0}, {},
                   {{kAlertBookDuplicate, kErrBookAlreadyListed}}}),
    [](const testing::TestParamInfo<LocateCase>& info) {
        return "Case" + std::to_string(info.index);
    });

TEST_F(BookListTest, AChosenFileIsKeptInTheEntry)
{
    ASSERT_NO_FATAL_FAILURE(BuildBook());
    const std::int16_t id = MakeBookList({"a.g65", "e.g65"});
    Log().locateAnswers = {kLocateChosen};
    Log().locateChoice = PathOf("b.g65");
    std::int16_t count = 0;
    ASSERT_EQ(VerifyBookList(m_first->Store(), id, &count, 0), lc::kNoErr);
    EXPECT_EQ(EntryNames(m_first->Store(), id), (std::vector<std::string>{"a.g65", "b.g65"}));
}

TEST_F(BookListTest, AnEntryOfAnotherFileTypeStopsTheVerificationBeforeAnythingChanges)
{
    ASSERT_NO_FATAL_FAILURE(BuildBook());
    const std::int16_t id = MakeBookList({"a.g65", "e.g65", "b.g65"});
    {
        HSTORELIST list = 0;
        ASSERT_EQ(OpenStoreList(m_first->Store(), id, 1, &list), lc::kNoErr);
        BookEntry entry;
        ASSERT_EQ(ReadBookEntry(list, 2, &entry), lc::kNoErr);
        std::memcpy(entry.spec.fileType, "TXT", 4);
        ASSERT_EQ(WriteBookEntry(list, 2, entry), lc::kNoErr);
        ASSERT_EQ(CloseStoreList(&list), lc::kNoErr);
    }
    Log().locateAnswers = {kLocateSkip};
    std::int16_t count = -1;
    EXPECT_EQ(VerifyBookList(m_first->Store(), id, &count, 0), kErrBookCancelled);
    EXPECT_EQ(Log().alerts, (std::vector<Alert>{{kAlertBookFileType, kErrBookNotPublication}}));
    EXPECT_TRUE(Log().locateAsked.empty()) << "e is not looked for";
    EXPECT_EQ(EntryFlags(m_first->Store(), id), (std::vector<std::uint16_t>{0, 0, 0}));
}

TEST_F(BookListTest, WithTheOpenFlagEachPublicationsLinksAreChecked)
{
    ASSERT_NO_FATAL_FAILURE(BuildBook());
    const std::int16_t id = MakeBookList({"a.g65", "b.g65", "c.g65"});
    const HSTORE start = CurrentPub().store;
    // b's links count as missing; c is fine.
    Log().linkChecks = {0, kBookLinksMissing, 0};
    std::int16_t count = 0;
    ASSERT_EQ(VerifyBookList(start, id, &count, 1), lc::kNoErr);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(EntryFlags(start, id), (std::vector<std::uint16_t>{0, kNF, 0}));
    EXPECT_EQ(CurrentPub().store, start);
    // The user stops at b's check.
    Log().linkChecks = {0, kBookLinksStop};
    EXPECT_EQ(VerifyBookList(start, id, &count, 1), kErrBookCancelled);
    EXPECT_EQ(CurrentPub().store, start);
}

// ---- The dialog's edits ------------------------------------------------------------------------

TEST_F(BookListTest, TheDialogsEditsOfTheWorkingList)
{
    ASSERT_NO_FATAL_FAILURE(BuildBook());
    std::int16_t id = -1;
    ASSERT_EQ(NewStoreList(CurrentPub().store, kBookListType, &id), lc::kNoErr);
    HSTORELIST list = 0;
    ASSERT_EQ(OpenStoreList(CurrentPub().store, id, 1, &list), lc::kNoErr);
    const _FILESPEC own = *FSGetFileSpec(CurrentPub().store);
    BookDialogRecord record{list, 0, kBookDefaultOptions, &own};
    auto names = [&] { return EntryNames(CurrentPub().store, id); };

    std::int32_t selected = -1;
    for (const char* name : {"a.g65", "c.g65"}) {
        const _FILESPEC spec = Spec(name);
        ASSERT_EQ(BookDialogInsert(&record, &spec, &selected), lc::kNoErr);
    }
    // Inserted after the selection: b between a and c.
    selected = 0;
    const _FILESPEC b = Spec("b.g65");
    ASSERT_EQ(BookDialogInsert(&record, &b, &selected), lc::kNoErr);
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"a.g65", "b.g65", "c.g65"}));
    EXPECT_EQ(record.changed, 1);
    // The same file again is refused with its alert.
    const _FILESPEC again = Spec("b.g65");
    EXPECT_EQ(BookDialogInsert(&record, &again, &selected), kErrBookAlreadyListed);
    EXPECT_EQ(Log().alerts, (std::vector<Alert>{{kAlertBookDuplicate, kErrBookAlreadyListed}}));

    // The first entry up and the last one down change nothing.
    record.changed = 0;
    selected = 0;
    ASSERT_EQ(BookDialogMove(&record, -1, &selected), lc::kNoErr);
    selected = 2;
    ASSERT_EQ(BookDialogMove(&record, 1, &selected), lc::kNoErr);
    EXPECT_EQ(record.changed, 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"a.g65", "b.g65", "c.g65"}));
    // Down and up across the list.
    selected = 0;
    ASSERT_EQ(BookDialogMove(&record, 1, &selected), lc::kNoErr);
    ASSERT_EQ(BookDialogMove(&record, 1, &selected), lc::kNoErr);
    EXPECT_EQ(selected, 2);
    EXPECT_EQ(names(), (std::vector<std::string>{"b.g65", "c.g65", "a.g65"}));
    ASSERT_EQ(BookDialogMove(&record, -1, &selected), lc::kNoErr);
    EXPECT_EQ(names(), (std::vector<std::string>{"b.g65", "a.g65", "c.g65"}));
    // MoveBookEntry takes an index past the end as the last entry.
    ASSERT_EQ(MoveBookEntry(list, 99, 0), lc::kNoErr);
    EXPECT_EQ(names(), (std::vector<std::string>{"c.g65", "b.g65", "a.g65"}));

    // Removing the last entry selects the new last one; the list empties.
    selected = 2;
    ASSERT_EQ(BookDialogRemove(&record, &selected), lc::kNoErr);
    EXPECT_EQ(selected, 1);
    ASSERT_EQ(BookDialogRemove(&record, &selected), lc::kNoErr);
    ASSERT_EQ(BookDialogRemove(&record, &selected), lc::kNoErr);
    EXPECT_EQ(selected, -1);
    EXPECT_TRUE(names().empty());

    // A numbering choice keeps the high bits.
    record.changed = 0;
    BookDialogSetNumbering(&record, kBookNextEvenPage);
    EXPECT_EQ(record.options, kBookAddBlankPage | kBookNextEvenPage);
    EXPECT_EQ(record.changed, 1);
    ASSERT_EQ(CloseStoreList(&list), lc::kNoErr);
}

TEST(BookOptionsTest, AStoredZeroReadsAsTheDefault)
{
    DEFAULTSREC settings{};
    EXPECT_EQ(BookOptionsOf(&settings), kBookDefaultOptions);
    EXPECT_EQ(BookOptionsOf(nullptr), kBookDefaultOptions);
    settings.bookIndexOptions = 0x84;
    EXPECT_EQ(BookOptionsOf(&settings), 0x84);
    EXPECT_EQ(WithBookNumbering(0xC4, kBookNextPage), 0xC2);
}

}  // namespace
