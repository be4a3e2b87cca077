// Embedded and linked objects in the links manager: the Links list names their kind by their
// user type and marks one whose server cannot be had; Link info and the search for missing
// files point a linked object at another file through the object's own code.
#include "exchange/ExchangeServices.h"
#include "exchange/links/LinkRecords.h"
#include "exchange/links/LinkStatus.h"
#include "exchange/links/manager/LinkInfo.h"
#include "exchange/links/manager/LinkSearch.h"
#include "exchange/links/manager/LinkUpdate.h"
#include "exchange/links/manager/LinksDialog.h"
#include "exchange/ole/objects/OleObjects.h"

#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/CodePage.h"
#include "platform/base/tests/TestPaths.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Gives each test a publication on file beside two small text files to embed or link to, with the
// exchange and object services registered. m_ctx is the context the tests pass on, and it is
// refreshed after each insert.
class ObjectLinksTest : public testing::Test {
protected:
    void SetUp() override
    {
        lc::SetSystemCodePage(949);
        // mkdtemp writes the finished name over the X's, so the pattern must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/lc-objlinks-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
        fs::create_directories(m_dir + "/elsewhere");
        std::ofstream(m_dir + "/a.txt") << "the first file";
        std::ofstream(m_dir + "/b.txt") << "the second file, longer than the first";
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        ASSERT_EQ(m_pub.BuildOnFile(m_dir + "/pub.g65"), lc::kNoErr);
        ASSERT_EQ(m_pub.AddLayerAndTransformLists(), lc::kNoErr);
        ASSERT_EQ(RegisterExchangeServices(), lc::kNoErr);
        ASSERT_EQ(RegisterOleObjectServices(), lc::kNoErr);
        GetPubContext(&m_ctx);
    }
    void TearDown() override
    {
        // The overload with an error code does not throw when a file cannot be removed, so
        // clean-up does not fail a test.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    std::int32_t Insert(std::int16_t kind, const char* name)
    {
        std::int32_t id = -1;
        EXPECT_EQ(CreateOleObjectFromFile(&m_ctx, kind, (m_dir + "/" + name).c_str(), &id),
                  lc::kNoErr);
        // Read again after the insert, so that the calls that follow work from the publication as
        // it now stands.
        GetPubContext(&m_ctx);
        return id;
    }
    LINKINFO Info(std::int32_t id)
    {
        LINKINFO info;
        EXPECT_EQ(GetLinkSpec(&m_ctx, id, &info), lc::kNoErr);
        return info;
    }

    lc::testres::ScopedResourceModule m_resources;
    std::string m_dir;
    PubFixture m_pub;
    PUBCONTEXT m_ctx{};
};

TEST_F(ObjectLinksTest, TheKindColumnNamesAnObjectByItsUserType)
{
    for (const std::int16_t kind : {kOleKindFromFile, kOleKindLinkToFile}) {
        const LINKINFO info = Info(Insert(kind, "a.txt"));
        // The holder is made on the spot and is not the segment on the page; the facts need only a
        // holder of the embedded kind.
        const SEGMENT holder = NewSegment(kSegKindEmbedded);
        EXPECT_EQ(LinkKindName(info, ReadLinkKindFacts(&m_ctx, info.rec, &holder)),
                  kOlePackageUserType);
    }
    // An object whose class record does not read is of an unknown kind.
    LINKINFO lost = Info(Insert(kOleKindFromFile, "a.txt"));
    // Only this copy of the record is changed. With -1 for the class record the kind falls back to
    // the string for an unknown one.
    lost.rec.list326 = -1;
    EXPECT_EQ(LinkKindName(lost, ReadLinkKindFacts(&m_ctx, lost.rec, nullptr)), lc::ResText(50006));
}

TEST_F(ObjectLinksTest, AnObjectOfAServerNotHereIsMarkedInTheList)
{
    const std::int32_t id = Insert(kOleKindLinkToFile, "a.txt");
    LINKINFO info = Info(id);
    const SEGMENT holder = NewSegment(kSegKindEmbedded);
    UpdateLinkState(&m_ctx, &holder, &info);
    EXPECT_NE(LinkHolderState(info.status), kHolderStateServerMissing);   // the package server's

    // Makes the object look like another server's: a class record with a different class id, and
    // the flag that says the server is foreign. Both go into the local info, so the link record in
    // the store stays as it was.
    std::int16_t foreign = -1;
    ASSERT_EQ(WriteOleClassRecord(m_ctx.store, "{00020906-0000-0000-C000-000000000046}",
                                  "Document", &foreign),
              lc::kNoErr);
    info.rec.kindWord = static_cast<std::uint16_t>(info.rec.kindWord | kOleForeignServer);
    info.rec.list326 = foreign;
    UpdateLinkState(&m_ctx, &holder, &info);
    EXPECT_EQ(LinkHolderState(info.status), kHolderStateServerMissing);
    EXPECT_EQ(LinkStatusMark(info), lc::ResText(50058));
    // The line has to begin with the string for a missing server; what follows it is left open.
    EXPECT_EQ(LinkInfoLine(info).rfind(lc::ResText(50059), 0), 0u) << LinkInfoLine(info);
    // A placed picture is never an object of another server.
    const SEGMENT picture = NewSegment(kSegKindPlacedPicture);
    // info still carries the foreign flag and the missing state from the check above, so this also
    // shows that the update takes an old state away.
    UpdateLinkState(&m_ctx, &picture, &info);
    EXPECT_NE(LinkHolderState(info.status), kHolderStateServerMissing);
}

TEST_F(ObjectLinksTest, LinkInfoPointsALinkedObjectAtTheChosenFile)
{
    const std::int32_t id = Insert(kOleKindLinkToFile, "a.txt");
    bool changed = false;
    // Stands in for the user's choice in the dialog: it fills in the path and returns true to
    // accept it.
    const auto chooseB = [this](const LINKINFO&, RelinkChoice* choice) {
        choice->path = m_dir + "/b.txt";
        return true;
    };
    ASSERT_EQ(RelinkLink(&m_ctx, id, chooseB, &changed), lc::kNoErr);
    EXPECT_TRUE(changed);
    const LINKINFO info = Info(id);
    EXPECT_EQ(std::string(info.rec.spec.path), m_dir + "/b.txt");
    EXPECT_FALSE(IsLinkFileChanged(info));   // the new file's time was read
    // An embedded object has no file to point at.
    const std::int32_t embedded = Insert(kOleKindFromFile, "a.txt");
    // The same chooser is passed, so the refusal comes from the kind of object and not from the
    // choice.
    EXPECT_EQ(RelinkLink(&m_ctx, embedded, chooseB, &changed), kErrNoLink);
}

TEST_F(ObjectLinksTest, AMovedLinkedObjectsFileIsFoundInASearchFolder)
{
    const std::int32_t id = Insert(kOleKindLinkToFile, "a.txt");
    fs::rename(m_dir + "/a.txt", m_dir + "/elsewhere/a.txt");
    SearchFolders folders;
    // The folders end in a slash. The first is where the file used to be and no longer holds it,
    // so the search has to go on to the second.
    folders.folders = {m_dir + "/", m_dir + "/elsewhere/"};
    bool moved = false;
    EXPECT_TRUE(FindLinkFile(&m_ctx, id, folders, &moved));
    EXPECT_TRUE(moved);
    EXPECT_EQ(std::string(Info(id).rec.spec.path), m_dir + "/elsewhere/a.txt");
    // An embedded object is never searched.
    const std::int32_t embedded = Insert(kOleKindFromFile, "b.txt");
    // b.txt is still in the first search folder, so the false result is not for want of a file.
    EXPECT_FALSE(FindLinkFile(&m_ctx, embedded, folders, &moved));
}

}  // namespace
