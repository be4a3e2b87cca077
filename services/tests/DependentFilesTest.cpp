// The files a placed illustration depends on: found beside the publication or missing, shown
// by the Links dialog's status mark and information line, and copied along at Save as with
// copy mode 2's support files of composition.
#include "exchange/links/LinkRecords.h"
#include "exchange/links/LinkTable.h"
#include "exchange/links/manager/DependentFiles.h"
#include "exchange/links/manager/LinksDialog.h"
#include "exchange/links/manager/SaveAsLinks.h"

#include "compose/CompositeFonts.h"
#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/CodePage.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/store/Store.h"
#include "postscript/GraphicRenderer.h"
#include "services/BuiltFolders.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A description (in this machine's order) whose linked image is `image`.
std::vector<std::uint8_t> DescriptionWithImage(const std::string& image)
{
    // The list is a run of blocks, each a four-byte head (type, then payload length, both 16-bit
    // little-endian) and its payload. The length leaves out the head, and no ending zero is
    // written. For "gone.tif" the middle block is 14 00 08 00 and eight name bytes, and the whole
    // is 4 + 12 + 4 = 20 bytes.
    std::vector<std::uint8_t> bytes;
    const auto block = [&bytes](std::uint16_t type, const std::string& payload) {
        std::uint8_t head[4];
        lc::StoreLE16(head, type);
        lc::StoreLE16(head + 2, static_cast<std::uint16_t>(payload.size()));
        bytes.insert(bytes.end(), head, head + 4);
        bytes.insert(bytes.end(), payload.begin(), payload.end());
    };
    block(kBlockNativeOrder, "");
    block(20, image);
    block(kBlockEnd, "");
    return bytes;
}

// The ids of the description list and the link that Place made last. Illustration receives only
// the segment, so Place must set both before AddObject is given it. The next Place overwrites
// them.
std::int16_t g_description = -1;
std::int32_t g_link = -1;
void Illustration(SEGMENT* seg)
{
    SetSegKind(seg, kSegKindBuiltInGraphic);
    seg->graphic.linkId = g_link;
    seg->builtIn.dataListId = g_description;
}

// Puts the publication on a real file in a folder of its own, since the lister takes the folder it
// searches from the publication's path. RegisterBuiltFolderServices is not called here, so SetUp
// installs the lister itself.
class DependentFilesBase : public testing::Test {
protected:
    void SetUp() override
    {
        lc::SetSystemCodePage(949);
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        // The process id and the test's name keep apart the folders of tests that run side by
        // side.
        m_folder = testing::TempDir() + "/dependent_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(m_folder + "/target");
        ASSERT_EQ(m_pub.BuildOnFile(m_folder + "/a.g65"), lc::kNoErr);
        ASSERT_EQ(RegisterLinkServices(), lc::kNoErr);
        SetDependentFileLister(&ListRendererDependentFiles);
        std::memset(&m_target, 0, sizeof m_target);
        std::strcpy(m_target.path, (m_folder + "/target/b.g65").c_str());
    }
    void TearDown() override
    {
        // The composite-font folder and the lister are set outside the fixture and would outlast
        // it. Clearing them keeps one test's settings out of the next.
        SetCompositeFontFolder(nullptr);
        SetDependentFileLister(nullptr);
        fs::remove_all(m_folder);
    }
    // A placed illustration linked to art.eps beside the publication, naming `image`.
    std::int32_t Place(const std::string& image)
    {
        std::ofstream(m_folder + "/art.eps") << "%!PS-Adobe-3.0 EPSF-3.0\n";
        const std::vector<std::uint8_t> bytes = DescriptionWithImage(image);
        EXPECT_EQ(FSNewList(m_pub.Store(), 29, &g_description), lc::kNoErr);
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(m_pub.Store(), g_description, 1, &list), lc::kNoErr);
        EXPECT_EQ(FSInsertBytes(list, -2, static_cast<std::uint32_t>(bytes.size()), 0, bytes.data()),
                  lc::kNoErr);
        EXPECT_EQ(FSCloseList(list), lc::kNoErr);
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        _FILESPEC spec{};
        // One byte less than the field is copied into a zeroed spec, so the path ends in a zero
        // even when it is cut.
        std::strncpy(spec.path, (m_folder + "/art.eps").c_str(), sizeof spec.path - 1);
        LINKOPTIONS options{};
        InitLinkOptions(&options, nullptr);
        options.store = 0;
        EXPECT_EQ(CreateLink(&ctx, kLinkSourceObject, kLinkFormatEps, -1, &spec, &options, nullptr,
                             kSegKindBuiltInGraphic, &g_link),
                  lc::kNoErr);
        // Comes after CreateLink, because Illustration copies g_link into the segment.
        m_pub.AddObject(m_pub.PageObjects(), kSegKindBuiltInGraphic, &Illustration);
        return g_link;
    }
    LINKINFO Info(std::int32_t id, LinkKindFacts* facts)
    {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        LINKINFO info;
        std::int32_t page = 0;
        bool onMaster = false;
        EXPECT_EQ(ReadListedLink(&ctx, id, &info, &page, &onMaster, facts), lc::kNoErr);
        return info;
    }
    std::vector<std::string> Names(const SaveAsFileList& list) const
    {
        std::vector<std::string> names;
        // A path without a slash is kept whole, as npos + 1 is 0.
        for (const std::string& path : list.files)
            names.push_back(path.substr(path.find_last_of('/') + 1));
        return names;
    }

    lc::testres::ScopedResourceModule m_resources;
    PubFixture m_pub;
    std::string m_folder;
    _FILESPEC m_target{};
};

using DependentFilesTest = DependentFilesBase;

TEST_F(DependentFilesTest, AnImageBesideThePublicationIsFoundShownAndCopiedOnce)
{
    std::ofstream(m_folder + "/photo.tif") << "image bytes";
    // The illustration names the image by another folder's full path, as another machine wrote it.
    const std::int32_t id = Place("C:\\art\\photo.tif");
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    DependentFileCheck check;
    EXPECT_TRUE(CheckDependentFiles(&ctx, Info(id, nullptr), &check));
    EXPECT_TRUE(check.hasFiles);
    ASSERT_EQ(check.found.size(), 1u);
    // Compared as paths and not as strings: TempDir may end in a slash, and the doubled separator
    // that m_folder then holds makes no difference between paths.
    EXPECT_EQ(fs::path(check.found[0]), fs::path(m_folder) / "photo.tif");

    LinkKindFacts facts;
    const LINKINFO info = Info(id, &facts);
    EXPECT_TRUE(facts.dependentFiles);
    EXPECT_FALSE(facts.dependentMissing);
    EXPECT_EQ(LinkStatusMark(info, facts), lc::ResText(50019));
    // Without this the next comparison could pass on two empty strings.
    ASSERT_FALSE(lc::ResText(50090).empty());
    EXPECT_EQ(LinkInfoLine(info, facts), lc::ResText(50090));

    SaveAsFileList list;
    bool fits = false;
    ASSERT_TRUE(ProcessLinksForSaveAs(&ctx, &m_target, kSaveAsCopyAll, &list, &fits));
    EXPECT_TRUE(fits);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"art.eps", "photo.tif"}));
    // The list says what is to be copied; this call does the copying, which the check on the
    // target folder then confirms.
    CopyLinkedFiles(&list);
    EXPECT_TRUE(fs::exists(m_folder + "/target/photo.tif"));
}

TEST_F(DependentFilesTest, AMissingImageMarksTheRowAndTheLineAndIsNotCopied)
{
    const std::int32_t id = Place("gone.tif");
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    DependentFileCheck check;
    EXPECT_FALSE(CheckDependentFiles(&ctx, Info(id, nullptr), &check));
    // The entry is the name as the illustration gives it, since there is no resolved path to
    // report.
    EXPECT_EQ(check.missing, (std::vector<std::string>{"gone.tif"}));

    LinkKindFacts facts;
    const LINKINFO info = Info(id, &facts);
    EXPECT_TRUE(facts.dependentMissing);
    // The two marks must differ, or the next check could not tell this row from one whose files
    // are all found.
    ASSERT_NE(lc::ResText(50080), lc::ResText(50019));
    EXPECT_EQ(LinkStatusMark(info, facts), lc::ResText(50080));
    EXPECT_EQ(LinkInfoLine(info, facts), lc::ResText(50069) + lc::ResText(50089));
    // rfind from position 0 can match only at the start, so this asks that the row begins with the
    // mark.
    EXPECT_EQ(LinkRowText(info, 1, false, facts).rfind(lc::ResText(50080), 0), 0u);

    SaveAsFileList list;
    bool fits = false;
    ASSERT_TRUE(ProcessLinksForSaveAs(&ctx, &m_target, kSaveAsCopyAll, &list, &fits));
    // The missing image does not stop the save: the call succeeds, and the illustration's own file
    // is still listed.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"art.eps"}));
}

// Copy mode 2 takes the composite-font definitions from their folder; copy mode 1 does not.
TEST_F(DependentFilesTest, CopyModeTwoTakesTheSupportFilesThatAreThere)
{
    fs::create_directories(m_folder + "/rules");
    std::ofstream(m_folder + "/rules/" + lc::ResText(kStringCompositeFile)) << "definitions";
    SetCompositeFontFolder((m_folder + "/rules").c_str());
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    SaveAsFileList list;
    bool fits = false;
    ASSERT_TRUE(ProcessLinksForSaveAs(&ctx, &m_target, kSaveAsCopyUnstored, &list, &fits));
    // This test places no illustration, so the support file is the only entry expected.
    EXPECT_EQ(Names(list), (std::vector<std::string>{lc::ResText(kStringCompositeFile)}));
    // The file written above holds "definitions", which is 11 bytes, and at least those must be
    // counted.
    EXPECT_GE(list.bytesNeeded, 11u);
    // The same list goes in again still holding the support file, so the empty result also shows
    // that the call starts the list afresh.
    ASSERT_TRUE(ProcessLinksForSaveAs(&ctx, &m_target, kSaveAsCopyAll, &list, &fits));
    EXPECT_TRUE(list.files.empty());
}

}  // namespace
