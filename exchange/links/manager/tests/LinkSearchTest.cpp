// The search for missing linked files: the search-path text, the publication's folder first,
// and a moved file found in a search folder without a question, its new path kept.
#include "exchange/filters/FilterSetup.h"
#include "exchange/links/LinkRecords.h"
#include "exchange/links/LinkStatus.h"
#include "exchange/links/manager/LinkCheck.h"
#include "exchange/links/manager/LinkSearch.h"
#include "exchange/links/manager/LinksDialog.h"
#include "exchange/place/LoadedCursor.h"
#include "exchange/place/PlaceCommand.h"

#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/CodePage.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/win/ModalResponder.h"
#include "store/tests/PubFixture.h"
#include "tools/ToolState.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Joins the test temp directory, the given word, the process id and the running test's name, so
// two tests or two processes never share a folder. It works only while a test runs, because
// current_test_info() is null outside one. The path is made normal first, since later checks
// compare paths as plain text and a doubled slash would fail them. Nothing is created here.
std::string TempFolder(const char* what)
{
    return (fs::path(testing::TempDir()) /
            (std::string(what) + "_" + std::to_string(::getpid()) + "_" +
             testing::UnitTest::GetInstance()->current_test_info()->name()))
        .lexically_normal()
        .string();
}

TEST(SearchPath, FoldersAreKeptUpToTheFirstThatIsNotThere)
{
    const std::string root = TempFolder("searchpath");
    fs::create_directories(root + "/a");
    fs::create_directories(root + "/b");
    fs::create_directories(root + "/c");
    const std::string a = root + "/a", b = root + "/b", c = root + "/c";
    const std::string gone = root + "/gone";
    // Expected folders end in one slash, whether or not the text had it. An empty entry is passed
    // over, while an entry that is not a folder ends the list: of a, gone and b, b is lost
    // although it exists.
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> expected;
    } cases[] = {
        {"one folder", a, {a + "/"}},
        {"a trailing slash kept once", a + "/", {a + "/"}},
        {"semicolons, commas and blanks", "  " + a + ";" + b + "," + c, {a + "/", b + "/", c + "/"}},
        {"empty entries passed over", a + ";;" + b + ";", {a + "/", b + "/"}},
        {"a missing second folder ends the list", a + ";" + gone + ";" + b, {a + "/"}},
        {"a file is no folder", a + ";" + root + "/file;" + b, {a + "/"}},
        {"a path too long ends the list", a + ";/" + std::string(kSearchFolderMaxLength, 'x'),
         {a + "/"}},
        {"nothing", "", {}},
    };
    // The file must exist before the loop parses the cases. Otherwise the entry for it would end
    // the list as a missing path, and the case would show nothing about plain files.
    std::ofstream(root + "/file") << "x";
    for (const auto& c : cases)
        EXPECT_EQ(ParseSearchPath(c.text), c.expected) << c.what;

    // The kept text stays within 1,300 bytes: folders past it are dropped.
    std::string many;
    // Counts the budget as the parser is expected to: the folder's length plus two bytes for each
    // entry. With a folder path of 98 bytes each entry takes 100, so 13 of them fit in 1,300.
    std::size_t kept = 0;
    std::size_t expected = 0;
    // The text grows to twice the limit, so some entries must be dropped. It repeats one folder,
    // so the count also requires that duplicates are kept.
    while (many.size() < 2 * kSearchPathMaxBytes) {
        many += a + ";";
        if (kept + a.size() + 2 <= kSearchPathMaxBytes) {
            kept += a.size() + 2;
            ++expected;
        }
    }
    EXPECT_EQ(ParseSearchPath(many).size(), expected);
    fs::remove_all(root);
}

// Builds a publication in a real file under pub, because the search begins in that file's folder.
// The sibling folders away and other hold files before and after a move.
class LinkSearchTest : public testing::Test {
protected:
    void SetUp() override
    {
        lc::SetSystemCodePage(949);
        m_folder = TempFolder("linksearch");
        fs::create_directories(m_folder + "/pub");
        fs::create_directories(m_folder + "/away");
        fs::create_directories(m_folder + "/other");
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        ASSERT_EQ(m_pub.BuildOnFile(m_folder + "/pub/a.g65"), lc::kNoErr);
        ASSERT_EQ(InitFilterManager(), lc::kNoErr);
    }
    void TearDown() override
    {
        // A place left pending or an unused dialog answer would otherwise carry over into the next
        // test of this process. The folder goes last, after the filter manager is closed.
        ThePendingPlace() = PendingPlace{};
        CloseFilterManager();
        lc::win::ResetModalResponders();
        fs::remove_all(m_folder);
    }
    // Places `path` (a text file) and answers its link's id.
    std::int32_t Place(const std::string& path)
    {
        std::ofstream(path) << "linked text\n";
        _FILESPEC spec{};
        // Copying one byte less than the field into a zeroed spec keeps the end byte, even for a
        // path that is too long.
        std::strncpy(spec.path, path.c_str(), sizeof spec.path - 1);
        PLACEREQ request = NewPlaceRequest(&spec, CurrentToolState());
        EXPECT_EQ(PlaceFileIntoPub(&request), lc::kNoErr);
        // The new story's id is known from the pending place, so it is read before that is
        // cleared. Clearing it lets the next call start with nothing waiting to be put down.
        const std::int32_t story = ThePendingPlace().storyId;
        ThePendingPlace() = PendingPlace{};
        PUBCONTEXT ctx = Ctx();
        LINKINFO info{};
        EXPECT_EQ(GetStoryLink(&ctx, story, &info), lc::kNoErr);
        return info.rec.id;
    }
    static PUBCONTEXT Ctx()
    {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        return ctx;
    }
    // Reads the link again on each call, so a check sees what the store holds now and not an
    // earlier copy.
    static LINKINFO Link(std::int32_t id)
    {
        const PUBCONTEXT ctx = Ctx();
        LINKINFO info{};
        EXPECT_EQ(GetLinkSpec(&ctx, id, &info), lc::kNoErr);
        return info;
    }

    lc::testres::ScopedResourceModule m_resources;
    PubFixture m_pub;
    std::string m_folder;
};

TEST_F(LinkSearchTest, TheSearchFoldersStartWithThePublicationsFolder)
{
    const PUBCONTEXT ctx = Ctx();
    const SearchFolders folders = BuildSearchFolders(&ctx);
    ASSERT_FALSE(folders.folders.empty());
    EXPECT_EQ(folders.folders.front(), m_folder + "/pub/");
}

TEST_F(LinkSearchTest, AMovedFileIsFoundInASearchFolderWithoutAQuestion)
{
    const std::int32_t first = Place(m_folder + "/away/first.txt");
    const std::int32_t second = Place(m_folder + "/away/second.txt");
    const std::int32_t third = Place(m_folder + "/away/third.txt");
    // first goes into the publication's folder, second into another search folder, third
    // nowhere.
    fs::rename(m_folder + "/away/first.txt", m_folder + "/pub/first.txt");
    fs::rename(m_folder + "/away/second.txt", m_folder + "/other/second.txt");
    fs::remove(m_folder + "/away/third.txt");
    // Confirms that the recorded paths are dead before the search, so a path that changes later
    // was changed by the search.
    for (const std::int32_t id : {first, second, third})
        ASSERT_FALSE(GetSpecFileState(Link(id).rec.spec, nullptr)) << id;

    PUBCONTEXT ctx = Ctx();
    SearchFolders folders = BuildSearchFolders(&ctx);
    // Added by hand in the form BuildSearchFolders gives its own entries, with the slash at the
    // end.
    folders.folders.push_back(m_folder + "/other/");
    std::int32_t found = 0;
    ASSERT_EQ(FindMissingLinkFiles(&ctx, folders, &found), lc::kNoErr);
    // Two of the three are found. The third stays missing without turning the result into an
    // error, and its old path is kept.
    EXPECT_EQ(found, 2);
    EXPECT_STREQ(Link(first).rec.spec.path, (m_folder + "/pub/first.txt").c_str());
    EXPECT_STREQ(Link(second).rec.spec.path, (m_folder + "/other/second.txt").c_str());
    EXPECT_STREQ(Link(third).rec.spec.path, (m_folder + "/away/third.txt").c_str());
    EXPECT_TRUE(Link(first).status.flags & kStatusFileFound);
    EXPECT_FALSE(Link(third).status.flags & kStatusFileFound);
    EXPECT_TRUE(lc::win::ModalLog().empty());

    // A file at its path is not looked for elsewhere, even when a search folder has one too.
    std::ofstream(m_folder + "/other/first.txt") << "another";
    // Starts as true so that the call itself has to clear it. The result says that the file is
    // there; this flag says whether the link's path had to change.
    bool moved = true;
    EXPECT_TRUE(FindLinkFile(&ctx, first, folders, &moved));
    EXPECT_FALSE(moved);
    EXPECT_STREQ(Link(first).rec.spec.path, (m_folder + "/pub/first.txt").c_str());
}

TEST_F(LinkSearchTest, TheCheckAtOpenAndTheLinksListFindFilesInThePublicationsFolder)
{
    const std::int32_t id = Place(m_folder + "/away/moved.txt");
    fs::rename(m_folder + "/away/moved.txt", m_folder + "/pub/moved.txt");
    PUBCONTEXT ctx = Ctx();
    const LinkCheckResult result = CheckPubLinks(&ctx, kLinkCheckAtOpen);
    EXPECT_EQ(result.found, 1);
    EXPECT_STREQ(Link(id).rec.spec.path, (m_folder + "/pub/moved.txt").c_str());

    // Moved again: the Links dialog's list finds it before it shows the rows.
    fs::create_directories(m_folder + "/pub/sub");
    fs::rename(m_folder + "/pub/moved.txt", m_folder + "/away/moved.txt");
    std::ofstream(m_folder + "/pub/moved.txt") << "linked text\n";
    fs::remove(m_folder + "/away/moved.txt");
    // The record is pointed back at the away folder by hand, where no file is left, while a file
    // of the same name waits in pub. The path field is zeroed first so no byte of the earlier path
    // stays behind the new end byte.
    LINKREC rec = Link(id).rec;
    std::memset(rec.spec.path, 0, sizeof rec.spec.path);
    std::strcpy(rec.spec.path, (m_folder + "/away/moved.txt").c_str());
    ASSERT_EQ(WriteLinkRecord(&ctx, id, rec), lc::kNoErr);
    std::vector<LinkRow> rows;
    std::int32_t modified = 0;
    ASSERT_EQ(CollectLinkRows(&rows, &modified), lc::kNoErr);
    EXPECT_STREQ(Link(id).rec.spec.path, (m_folder + "/pub/moved.txt").c_str());
    ASSERT_EQ(rows.size(), 1u);
    // A search with rfind from position 0 matches at the start alone, so this checks that the row
    // begins with the link's status mark.
    EXPECT_EQ(rows[0].text.rfind(LinkStatusMark(Link(id)), 0), 0u);
}

TEST_F(LinkSearchTest, BadRecordsAreNotSearched)
{
    const std::int32_t id = Place(m_folder + "/away/bad.txt");
    PUBCONTEXT ctx = Ctx();
    const SearchFolders folders = BuildSearchFolders(&ctx);
    // A file with the link's original name waits in the first search folder. The embedded object
    // further down could therefore be found by name, and its unchanged path shows that no search
    // took place.
    std::ofstream(m_folder + "/pub/bad.txt") << "x";
    LINKREC rec = Link(id).rec;
    // A path that fills its field without an end byte names nothing to search for.
    std::memset(rec.spec.path, 'a', sizeof rec.spec.path);
    ASSERT_EQ(WriteLinkRecord(&ctx, id, rec), lc::kNoErr);
    bool moved = true;
    EXPECT_FALSE(FindLinkFile(&ctx, id, folders, &moved));
    EXPECT_FALSE(moved);
    // An embedded object is never searched.
    rec = Link(id).rec;
    std::memset(rec.spec.path, 0, sizeof rec.spec.path);
    std::strcpy(rec.spec.path, (m_folder + "/away/bad.txt").c_str());
    // The kind sits in the top four bits of the word, hence the shift by 12.
    rec.kindWord = static_cast<std::uint16_t>(kLinkKindEmbeddedObject << 12);
    ASSERT_EQ(WriteLinkRecord(&ctx, id, rec), lc::kNoErr);
    EXPECT_FALSE(FindLinkFile(&ctx, id, folders, &moved));
    EXPECT_STREQ(Link(id).rec.spec.path, (m_folder + "/away/bad.txt").c_str());
}

}  // namespace
