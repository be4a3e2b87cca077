// The filter test of a link's holder: a link whose filter is no longer offered gets holder
// code 9 and the filter-missing mark; links of the built-in formats are never asked.
#include "exchange/links/LinkRecords.h"
#include "exchange/links/LinkStatus.h"
#include "exchange/links/manager/LinkCheck.h"
#include "exchange/links/manager/LinksDialog.h"

#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/CodePage.h"
#include "platform/base/tests/TestPaths.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Checks how a link's state changes when the filter that read its file is no longer offered.
// Linked makes a link in a real publication and, given a filter name, turns it into a filter link;
// StateOf then runs the state update on it with an image as holder. The installed filter query
// decides the outcome, and this counter shows whether it was asked. The query is shared by the
// whole process, so each test must start without one.
int g_asked = 0;
// Denies whatever filter it is asked about and counts the question.
bool NoFilter(const PUBCONTEXT*, const LINKREC&)
{
    ++g_asked;
    return false;
}

class LinkFilterTest : public testing::Test {
protected:
    void SetUp() override
    {
        lc::SetSystemCodePage(949);
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        m_file = testing::TempDir() + "/linkfilter_" + std::to_string(::getpid()) + ".tif";
        std::ofstream(m_file) << "image";
        ASSERT_EQ(m_pub.BuildOnFile(m_file + ".g65"), lc::kNoErr);
        g_asked = 0;
    }
    void TearDown() override
    {
        // A query left installed would make the next test see its filters as missing.
        SetLinkFilterQuery(nullptr);
        std::filesystem::remove(m_file);
        std::filesystem::remove(m_file + ".g65");
    }
    // An empty name leaves the link in the built-in image format. Otherwise the filter is
    // registered and the stored record rewritten, and the info is read last so that it carries the
    // new format.
    LINKINFO Linked(const char* filterName)
    {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        _FILESPEC spec{};
        std::strncpy(spec.path, m_file.c_str(), sizeof spec.path - 1);
        LINKOPTIONS options{};
        InitLinkOptions(&options, nullptr);
        options.store = 0;
        std::int32_t id = -1;
        EXPECT_EQ(CreateLink(&ctx, kLinkSourceObject, kLinkFormatImage, -1, &spec, &options,
                             nullptr, kSegKindImage, &id),
                  lc::kNoErr);
        if (filterName[0]) {
            // The record of the filter that read the file, named by the format.
            ImportRecord import;
            import.filterName = filterName;
            std::int32_t filter = -1;
            EXPECT_EQ(RegisterLinkFilter(&ctx, import, &filter), lc::kNoErr);
            LINKREC rec{};
            EXPECT_EQ(GetLinkRecord(&ctx, -1, id, &rec), lc::kNoErr);
            // The format holds the filter's number on top of a base: number 1 gives
            // kLinkFormatFilter + 1.
            rec.format = static_cast<std::uint16_t>(kLinkFormatFilter + filter);
            EXPECT_EQ(WriteLinkRecord(&ctx, id, rec), lc::kNoErr);
        }
        LINKINFO info;
        EXPECT_EQ(GetLinkSpec(&ctx, id, &info), lc::kNoErr);
        return info;
    }
    // Writes the new status into *info, so the caller can check the flags as well as the returned
    // holder code.
    std::uint16_t StateOf(LINKINFO* info)
    {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        SEGMENT holder{};
        SetSegKind(&holder, kSegKindImage);
        UpdateLinkState(&ctx, &holder, info);
        return LinkHolderState(info->status);
    }

    lc::testres::ScopedResourceModule m_resources;
    PubFixture m_pub;
    std::string m_file;
};

TEST_F(LinkFilterTest, ALinkWhoseFilterIsGoneGetsCodeNineAndTheFilterMark)
{
    LINKINFO filtered = Linked("Gone filter");
    ASSERT_GT(filtered.rec.format, kLinkFormatFilter);
    EXPECT_EQ(StateOf(&filtered), 0) << "no question installed: the filter counts as there";

    SetLinkFilterQuery(&NoFilter);
    EXPECT_EQ(StateOf(&filtered), kHolderStateFilterMissing);
    EXPECT_NE(filtered.status.flags & kStatusFilterMissing, 0);
    const std::string kind = LinkKindName(filtered, {});
    // Compares only the end of the name: with 20 bytes and a text of 8, substr starts at 12.
    EXPECT_EQ(kind.substr(kind.size() - lc::ResText(50022).size()), lc::ResText(50022));
    EXPECT_EQ(LinkUpdateMark(filtered), lc::ResText(50075));

    // A built-in format is not asked about.
    g_asked = 0;
    LINKINFO builtIn = Linked("");
    EXPECT_EQ(StateOf(&builtIn), 0);
    EXPECT_EQ(g_asked, 0);
}

TEST_F(LinkFilterTest, WithoutAFilterManagerEveryFilterCountsAsOffered)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    // No query is installed here, and that alone must make a registered filter count as offered.
    EXPECT_TRUE(LinkFilterOffered(&ctx, Linked("Any filter").rec));
}

}  // namespace
