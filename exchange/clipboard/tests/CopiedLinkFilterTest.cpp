// A copied picture's link names the filter that read its file by the filter record's place in
// its own publication: pasted into another publication, the link names an equal record of that
// publication's (made there when it has none), and every pasted link holds a use of it.
#include "edit/clipboard/CopyPaste.h"

#include "edit/StyleReformat.h"
#include "edit/clipboard/EditOps.h"
#include "edit/clipboard/TransferBlock.h"
#include "exchange/links/LinkRecords.h"
#include "exchange/links/LinkTable.h"
#include "store/PageRecords.h"
#include "store/tests/PubFixture.h"
#include "tools/ToolState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint8_t kPictureKind = 10;

class CopiedLinkFilterTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetEditOps();
        m_folder = testing::TempDir() + "/linkfilter_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(m_folder);
        ASSERT_EQ(m_pub.BuildOnFile(m_folder + "/a.g65"), lc::kNoErr);
        ASSERT_EQ(m_pub.AddLayerAndTransformLists(), lc::kNoErr);
        ASSERT_EQ(RegisterLinkServices(), lc::kNoErr);
        ASSERT_EQ(RegisterEditServices(), lc::kNoErr);
        CurrentToolState() = kToolPointer;
    }
    void TearDown() override
    {
        ResetClipboardForTests();
        std::filesystem::remove_all(m_folder);
    }
    static PUBCONTEXT Pub()
    {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        return ctx;
    }
    static ImportRecord Through(const char* filter)
    {
        ImportRecord import;
        import.filterName = filter;
        import.filterSecond = "PIC";
        import.filterThird = "third";
        import.filterKind = 3;
        return import;
    }
    // A link of a picture read through `filter`; its id.
    static std::int32_t LinkThrough(const char* filter)
    {
        PUBCONTEXT ctx = Pub();
        const ImportRecord import = Through(filter);
        std::int32_t id = -1;
        EXPECT_EQ(CreateLink(&ctx, kLinkSourceObject, kLinkFormatFilter, -1, nullptr, nullptr,
                             &import, kPictureKind, &id),
                  lc::kNoErr);
        return id;
    }
    // A selected picture naming link `link`.
    void AddPicture(std::int32_t link)
    {
        static std::int32_t s_link;
        s_link = link;
        m_pub.AddObject(m_pub.PageObjects(), kPictureKind, [](SEGMENT* seg) {
            seg->flags |= kSegSelected | kSegShown;
            seg->bounds = ShortRect{100, 200, 300, 400};
            seg->graphic.dataListId = -1;
            seg->graphic.linkId = s_link;
        });
    }
    std::vector<SEGMENT> Objects() const
    {
        std::vector<SEGMENT> out(FSGetListElementCount(m_pub.PageObjects()));
        if (!out.empty()) {
            EXPECT_EQ(FSReadBytes(m_pub.PageObjects(), 0, static_cast<std::uint32_t>(out.size()),
                                  out.data()),
                      lc::kNoErr);
        }
        return out;
    }
    static LINKREC Link(std::int32_t id)
    {
        const PUBCONTEXT ctx = Pub();
        LINKREC rec{};
        EXPECT_EQ(GetLinkRecord(&ctx, -1, id, &rec), lc::kNoErr);
        return rec;
    }
    // The name of the filter record link `id` names, and that record's use count; "" and 0
    // when it names none the publication holds.
    static std::string FilterOf(std::int32_t id, std::int32_t* uses)
    {
        *uses = 0;
        const std::uint16_t format = Link(id).format;
        const PUBCONTEXT ctx = Pub();
        LINKFILTER filter{};
        if (format <= kLinkFormatFilter ||
            GetLinkFilter(&ctx, format - kLinkFormatFilter, &filter) != lc::kNoErr)
            return {};
        *uses = filter.useCount;
        return std::string(filter.name, strnlen(filter.name, sizeof filter.name));
    }

    PubFixture m_pub;
    std::string m_folder;
};

TEST_F(CopiedLinkFilterTest, APastedLinkNamesItsFilterInThePublicationPastedInto)
{
    const std::int32_t other = LinkThrough("Drawing filter");
    const std::int32_t link = LinkThrough("Picture filter");
    AddPicture(link);
    ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
    std::vector<std::uint8_t> block;
    ASSERT_EQ(WriteTransferBlock(*CurrentClipboardSlot(), &block), lc::kNoErr);

    // The publication pasted into holds no record of the picture's filter: the original and
    // its link go, and another filter takes a record of its own.
    {
        PUBCONTEXT ctx = Pub();
        ASSERT_EQ(DeleteLink(&ctx, link), lc::kNoErr);
        auto* original = reinterpret_cast<SEGMENT*>(FSLockElement(m_pub.PageObjects(), 0, 1));
        ASSERT_NE(original, nullptr);
        original->flags = static_cast<std::uint16_t>(original->flags & ~kSegSelected);
        original->graphic.linkId = -1;
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(m_pub.PageObjects())), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(m_pub.PageObjects()), lc::kNoErr);
    }
    const std::int32_t third = LinkThrough("Chart filter");
    ResetClipboardForTests();
    bool fetched = false;
    ASSERT_EQ(ReadIntoNextSlot(block.data(), block.size(), &fetched), lc::kNoErr);
    ASSERT_TRUE(fetched);
    ASSERT_EQ(PasteObjects(kPasteInPlace, 0, 0), lc::kNoErr);

    std::vector<SEGMENT> objects = Objects();
    ASSERT_EQ(objects.size(), 2u);
    const std::int32_t pasted = objects[1].graphic.linkId;
    ASSERT_NE(pasted, -1);
    std::int32_t uses = 0;
    EXPECT_EQ(FilterOf(pasted, &uses), "Picture filter");
    EXPECT_EQ(uses, 1);
    EXPECT_EQ(Link(pasted).flags >> kLinkFilterKindShift, 3) << "the filter's kind stays";
    EXPECT_EQ(FilterOf(other, &uses), "Drawing filter");
    EXPECT_EQ(uses, 1);
    EXPECT_EQ(FilterOf(third, &uses), "Chart filter");
    EXPECT_EQ(uses, 1);

    // Copied again within the publication, the copy holds a use of the same record: deleting
    // it leaves the record for the link it was copied from.
    ASSERT_EQ(PasteObjects(kPasteInPlace, 0, 0), lc::kNoErr);
    objects = Objects();
    ASSERT_EQ(objects.size(), 3u);
    const std::int32_t again = objects[2].graphic.linkId;
    EXPECT_EQ(Link(again).format, Link(pasted).format);
    EXPECT_EQ(FilterOf(pasted, &uses), "Picture filter");
    EXPECT_EQ(uses, 2);
    {
        PUBCONTEXT ctx = Pub();
        ASSERT_EQ(DeleteLink(&ctx, again), lc::kNoErr);
    }
    EXPECT_EQ(FilterOf(pasted, &uses), "Picture filter");
    EXPECT_EQ(uses, 1);
}

// A link naming a filter record its publication lacks pastes as a link through no filter.
TEST_F(CopiedLinkFilterTest, AFilterTheSourceLacksIsNoFilterInTheCopy)
{
    const std::int32_t link = LinkThrough("Picture filter");
    AddPicture(link);
    {
        PUBCONTEXT ctx = Pub();
        LINKREC rec = Link(link);
        const std::int32_t filter = rec.format - kLinkFormatFilter;
        ASSERT_EQ(ReleaseLinkFilter(&ctx, filter), lc::kNoErr);
    }
    ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
    ASSERT_EQ(PasteObjects(kPasteInPlace, 0, 0), lc::kNoErr);
    const std::vector<SEGMENT> objects = Objects();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(Link(objects[1].graphic.linkId).format, 0);
}

}  // namespace
