// The linked files of a save as: which files each copy mode takes, the questions about
// missing and stale files, and the copies into the new file's folder, a file already there
// asked about and the same file never copied onto itself.
#include "exchange/links/LinkRecords.h"
#include "exchange/links/LinkStatus.h"
#include "exchange/links/manager/SaveAsLinks.h"

#include "app/framework/tests/DialogFixture.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/CodePage.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModalResponder.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using lc::win::ModalKind;

// A file that cannot be opened gives an empty string, so a missing copy shows up as a failed
// comparison.
std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Keeps the linked files and the folder saved into apart, under one test folder. The open
// publication lies beside both, so a copy found in target was put there by the code under test or
// by the test itself.
class SaveAsLinksBase : public testing::Test {
protected:
    void SetUp() override
    {
        lc::SetSystemCodePage(949);
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        m_folder = testing::TempDir() + "/saveaslinks_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(m_folder + "/files");
        fs::create_directories(m_folder + "/target");
        ASSERT_EQ(m_pub.BuildOnFile(m_folder + "/a.g65"), lc::kNoErr);
        std::memset(&m_target, 0, sizeof m_target);
        std::strcpy(m_target.path, (m_folder + "/target/b.g65").c_str());
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // A link to files/<name> (written with `bytes` unless empty), its copy kept or not, of
    // link kind `kind` (0 a plain file).
    std::int32_t Link(const std::string& name, const std::string& bytes, bool stored,
                      std::uint16_t kind = 0, bool autoUpdate = false)
    {
        const std::string path = m_folder + "/files/" + name;
        // Empty content leaves the disk alone. Tests use this to link a file that does not exist,
        // or to link one a second time.
        if (!bytes.empty())
            Write(path, bytes);
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        _FILESPEC spec{};
        std::strncpy(spec.path, path.c_str(), sizeof spec.path - 1);
        LINKOPTIONS options{};
        InitLinkOptions(&options, nullptr);
        options.store = stored ? 1 : 0;
        options.update = autoUpdate ? 1 : 0;
        std::int32_t id = -1;
        EXPECT_EQ(CreateLink(&ctx, kLinkSourceObject, 4, -1, &spec, &options, nullptr, 10, &id),
                  lc::kNoErr);
        if (kind != 0) {
            LINKREC rec{};
            EXPECT_EQ(GetLinkRecord(&ctx, -1, id, &rec), lc::kNoErr);
            // The kind sits in the top four bits, so kind 1 gives 0x1000. The whole word is
            // replaced, which clears the lower twelve bits.
            rec.kindWord = static_cast<std::uint16_t>(kind << 12);
            EXPECT_EQ(WriteLinkRecord(&ctx, id, rec), lc::kNoErr);
        }
        return id;
    }
    std::vector<std::string> Names(const SaveAsFileList& list) const
    {
        std::vector<std::string> names;
        // Keeps what follows the last slash. A path without one is kept whole, because npos + 1
        // wraps to 0.
        for (const std::string& path : list.files)
            names.push_back(path.substr(path.find_last_of('/') + 1));
        return names;
    }
    bool Process(std::int16_t mode, SaveAsFileList* list, bool* fits)
    {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        return ProcessLinksForSaveAs(&ctx, &m_target, mode, list, fits);
    }

    lc::testres::ScopedResourceModule m_resources;
    PubFixture m_pub;
    std::string m_folder;
    _FILESPEC m_target{};
};

class SaveAsLinksTest : public DialogFixtureOn<SaveAsLinksBase> {
protected:
    void TearDown() override
    {
        // An answer left in the queue means that an expected question was not asked.
        EXPECT_EQ(lc::win::PendingModalResponders(ModalKind::MessageBox), 0u);
        DialogFixtureOn<SaveAsLinksBase>::TearDown();
    }
};

TEST_F(SaveAsLinksTest, EachModeTakesItsFilesOnceAndCopiesThemIntoTheTargetFolder)
{
    Link("one.png", "picture one", false);
    // One file with two links, one without a stored copy and one with: it is listed once, and the
    // unstored link is enough for the mode that takes unstored files.
    Link("one.png", "", true);                     // the same file again
    Link("kept.tif", "kept picture", true);
    Link("object.doc", "embedded", false, kLinkKindEmbeddedObject);
    Link("linked.doc", "linked object", false, kLinkKindLinkedObject);

    SaveAsFileList list;
    bool fits = false;
    ASSERT_TRUE(Process(kSaveAsCopyAll, &list, &fits));
    EXPECT_TRUE(fits);
    // The files come in the order their links were made. The embedded object's file is left out
    // although it exists on disk.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"one.png", "kept.tif", "linked.doc"}));
    // The lengths of the three contents, with one.png counted once: 36 bytes. More is accepted, as
    // a file can take more room on disk than its length.
    EXPECT_GE(list.bytesNeeded, std::uint32_t{11 + 12 + 13});

    ASSERT_TRUE(Process(kSaveAsCopyUnstored, &list, &fits));
    // The list is filled anew and not added to. The linked object is not taken in this mode,
    // although it was made without a stored copy.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"one.png"}));

    ASSERT_TRUE(Process(kSaveAsCopyAll, &list, &fits));
    std::int32_t copied = 0;
    CopyLinkedFiles(&list, &copied);
    EXPECT_EQ(copied, 3);
    // Copying empties the list, so another copy needs a new call of Process first.
    EXPECT_TRUE(list.files.empty());
    EXPECT_EQ(Bytes(m_folder + "/target/one.png"), "picture one");
    EXPECT_EQ(Bytes(m_folder + "/target/kept.tif"), "kept picture");
    EXPECT_EQ(Bytes(m_folder + "/target/linked.doc"), "linked object");
    EXPECT_FALSE(fs::exists(m_folder + "/target/object.doc"));
}

TEST_F(SaveAsLinksTest, AMissingOrStaleFileAsksAndCancelStopsTheSave)
{
    Link("here.png", "here", false);
    Link("gone.png", "", false);
    SaveAsFileList list;
    bool fits = false;
    lc::win::PushModalAnswer(ModalKind::MessageBox, IDCANCEL);   // 24
    EXPECT_FALSE(Process(kSaveAsCopyAll, &list, &fits));
    // Cancel leaves nothing to copy, not even the file that was found.
    EXPECT_TRUE(list.files.empty());
    lc::win::PushModalAnswer(ModalKind::MessageBox, IDOK);
    ASSERT_TRUE(Process(kSaveAsCopyAll, &list, &fits));
    // OK goes on without the missing file.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"here.png"}));

    // Mode 2 leaves a stored, automatically updated link behind: out of date, it asks 27.
    fs::remove_all(m_folder + "/files");
    fs::create_directories(m_folder + "/files");
    Write(m_folder + "/files/here.png", "here");
    // The file missing above now exists, so no question about missing files can use up the answer
    // meant for the stale one.
    Write(m_folder + "/files/gone.png", "back");
    const std::int32_t stale = Link("auto.png", "old", true, 0, true);
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    LINKREC rec{};
    ASSERT_EQ(GetLinkRecord(&ctx, -1, stale, &rec), lc::kNoErr);
    // Moving the recorded time back by 100 seconds makes the link stale without touching the file.
    rec.fileTime -= 100;   // the file was written after the publication read it
    ASSERT_EQ(WriteLinkRecord(&ctx, stale, rec), lc::kNoErr);
    lc::win::PushModalAnswer(ModalKind::MessageBox, IDCANCEL);   // 27
    EXPECT_FALSE(Process(kSaveAsCopyUnstored, &list, &fits));
    // Shows that the question really was asked; the false result alone could have another cause.
    EXPECT_EQ(lc::win::PendingModalResponders(ModalKind::MessageBox), 0u);
    ASSERT_TRUE(Process(kSaveAsCopyAll, &list, &fits)) << "mode 1 takes it and asks nothing";
}

TEST_F(SaveAsLinksTest, AFileAlreadyInTheTargetIsReplacedOnlyWhenTheUserSaysSo)
{
    Link("one.png", "new picture", false);
    Write(m_folder + "/target/one.png", "theirs");
    SaveAsFileList list;
    bool fits = false;
    ASSERT_TRUE(Process(kSaveAsCopyAll, &list, &fits));
    // This answer is queued after Process because the question about replacing a file comes from
    // CopyLinkedFiles.
    lc::win::PushModalAnswer(ModalKind::MessageBox, IDCANCEL);   // 25
    std::int32_t copied = 0;
    CopyLinkedFiles(&list, &copied);
    EXPECT_EQ(copied, 0);
    EXPECT_EQ(Bytes(m_folder + "/target/one.png"), "theirs");

    // The list was used up by the refused copy, so it is collected again before the second try.
    ASSERT_TRUE(Process(kSaveAsCopyAll, &list, &fits));
    lc::win::PushModalAnswer(ModalKind::MessageBox, IDOK);
    CopyLinkedFiles(&list, &copied);
    EXPECT_EQ(copied, 1);
    EXPECT_EQ(Bytes(m_folder + "/target/one.png"), "new picture");

    // Saved into the files' own folder: nothing asked, the file as it was.
    std::strcpy(m_target.path, (m_folder + "/files/b.g65").c_str());
    // Source and destination are now the same path. No answer is queued, since copying must pass
    // over the file without a question.
    ASSERT_TRUE(Process(kSaveAsCopyAll, &list, &fits));
    CopyLinkedFiles(&list, &copied);
    // The count was 1 after the last copy, so 0 shows that it is set by each call and not added
    // up.
    EXPECT_EQ(copied, 0);
    EXPECT_EQ(Bytes(m_folder + "/files/one.png"), "new picture");
}

// A disk without room for the files and the publication asks query 23 with the bytes short:
// OK saves without copies, Cancel stops the save.
TEST_F(SaveAsLinksTest, ATargetWithoutRoomAsksWithTheBytesShortAndCopiesNothing)
{
    Link("big.png", std::string(5000, 'x'), false);
    // Replaces the disk query with fixed numbers: 4096 bytes free in clusters of 1024. The result
    // then does not depend on the machine's disk.
    SetSaveAsFreeSpaceQuery([](const char*, std::uint64_t* freeBytes, std::uint32_t* cluster) {
        *freeBytes = 4096;
        *cluster = 1024;
        return true;
    });
    std::string asked;
    lc::win::PushModalResponder(ModalKind::MessageBox, [&asked](const lc::win::ModalCall& call) {
        // Keeps the text for the check below. A null text is turned into an empty one, because a
        // std::string must not be assigned from a null pointer.
        asked = call.text ? call.text : "";
        return LRESULT{IDOK};
    });
    SaveAsFileList list;
    // Starts as true, so the false expected below has to be written by the call.
    bool fits = true;
    // OK lets the save go on, so the result is true; the lack of room is reported through fits
    // alone.
    EXPECT_TRUE(Process(kSaveAsCopyAll, &list, &fits));
    EXPECT_FALSE(fits);
    EXPECT_TRUE(list.files.empty()) << "nothing is copied";
    // 5000 bytes take five clusters of 1024; the publication's own file comes on top.
    const std::uint64_t own = fs::file_size(m_folder + "/a.g65");
    // Each file is rounded up to whole clusters by itself. A publication of 3000 bytes would take
    // 3072, which with the 5120 for the picture makes 8192, so the question would name 4096 bytes.
    // The picture alone is already over the free space, whatever the publication's size.
    const std::uint64_t need = 5 * 1024 + (own + 1023) / 1024 * 1024;
    EXPECT_NE(asked.find(std::to_string(need - 4096)), std::string::npos) << asked;

    lc::win::PushModalAnswer(ModalKind::MessageBox, IDCANCEL);
    EXPECT_FALSE(Process(kSaveAsCopyAll, &list, &fits));
    // The replaced query outlives the test object, so it is taken out here; later tests in the
    // same process would otherwise still see the small disk.
    SetSaveAsFreeSpaceQuery(nullptr);
}

}  // namespace
