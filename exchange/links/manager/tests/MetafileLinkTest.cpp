// A placed metafile's link updated from its changed file: new bits and stored copy, the old
// lists gone, the object where it was; a file of the other metafile kind refused.
#include "exchange/links/LinkRecords.h"
#include "exchange/links/LinkStatus.h"
#include "exchange/links/manager/LinkUpdate.h"
#include "exchange/place/tests/GraphicPlaceFixture.h"
#include "exchange/place/tests/SampleMetafiles.h"

#include "platform/metafile/tests/MetafileWriter.h"

#include <gtest/gtest.h>

#include <utime.h>

#include <string>
#include <vector>

namespace {

using lc::metafile::testing::EmfWriter;
using lc::metafile::testing::WmfWriter;

std::vector<std::uint8_t> Wmf()
{
    return SampleWmf();
}

std::vector<std::uint8_t> Emf()
{
    return SampleEmf();
}

class MetafileLinkTest : public GraphicPlaceFixture {
protected:
};

TEST_F(MetafileLinkTest, AChangedMetafileIsReadAgainByItsLinksUpdate)
{
    WmfWriter wider;
    wider.WindowExt(300, 100);
    wider.Brush(0, 0xFF0000, 0);
    wider.Select(0);
    wider.Rectangle(0, 0, 300, 100);
    EmfWriter longer;
    longer.Record(27, {20, 20});
    longer.Record(54, {90, 60});
    // Each case has two contents of one metafile kind and one of the other kind, which its update
    // has to refuse.
    const struct {
        const char* name;
        std::vector<std::uint8_t> first, second, otherKind;
    } cases[] = {
        {"blue.wmf", Wmf(), wider.Bytes(true, {0, 0, 300, 100}, 100), Emf()},
        {"line.emf", Emf(), longer.Bytes(192, 96, 0), Wmf()},
    };
    LINKOPTIONS options{};
    InitLinkOptions(&options, nullptr);
    // A stored copy is asked for so that the link has a list of its own, whose replacement can be
    // checked further down.
    options.store = 1;
    std::uint32_t placed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = File(c.name, c.first);
        ASSERT_EQ(Place(path, &options), lc::kNoErr);
        // Counts on each placing adding one object at the end: the WMF is read at index 0, the EMF
        // at index 1.
        const auto index = static_cast<std::int32_t>(placed++);
        SEGMENT before{};
        ASSERT_EQ(FSReadBytes(CurrentPub().pageObjects, index, 1, &before), lc::kNoErr);
        const std::int32_t link = before.graphic.linkId;
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        LINKREC rec{};
        ASSERT_EQ(GetLinkRecord(&ctx, -1, link, &rec), lc::kNoErr);
        const std::int16_t oldCopy = rec.dataListId;
        ASSERT_NE(oldCopy, -1);
        // Sets the file's time 60 seconds past the recorded one, so it counts as changed however
        // fast the test runs. The time is set after writing because writing would renew it.
        const auto rewrite = [&](const std::vector<std::uint8_t>& bytes) {
            File(c.name, bytes);
            const utimbuf later{rec.fileTime + 60, rec.fileTime + 60};
            ASSERT_EQ(::utime(path.c_str(), &later), 0);
        };

        // The refusal comes first, while object and link are untouched, so the same starting
        // segment serves both updates.
        rewrite(c.otherKind);
        bool changed = false;
        EXPECT_EQ(UpdateLink(&ctx, link, &changed), kErrNoLink);
        EXPECT_FALSE(changed);
        SEGMENT same{};
        ASSERT_EQ(FSReadBytes(CurrentPub().pageObjects, index, 1, &same), lc::kNoErr);
        EXPECT_EQ(same.graphic.dataListId, before.graphic.dataListId);

        rewrite(c.second);
        // The flag is still false from the refused update, so a true value below was set by this
        // call.
        ASSERT_EQ(UpdateLink(&ctx, link, &changed), lc::kNoErr);
        EXPECT_TRUE(changed);
        SEGMENT after{};
        ASSERT_EQ(FSReadBytes(CurrentPub().pageObjects, index, 1, &after), lc::kNoErr);
        EXPECT_EQ(GetSegKind(after), GetSegKind(before));
        EXPECT_EQ(after.bounds, before.bounds);
        // The object's list and the link's stored copy are separate lists, and both must hold the
        // new file's bytes.
        EXPECT_EQ(StoredBits(after.graphic.dataListId), c.second);
        ASSERT_EQ(GetLinkRecord(&ctx, -1, link, &rec), lc::kNoErr);
        EXPECT_EQ(StoredBits(rec.dataListId), c.second);
        // Opening by the old ids has to fail, which also requires that the new lists did not take
        // over those ids.
        HSTORELIST gone = 0;
        EXPECT_NE(FSOpenList(CurrentPub().store, before.graphic.dataListId, 0, &gone), lc::kNoErr);
        EXPECT_NE(FSOpenList(CurrentPub().store, oldCopy, 0, &gone), lc::kNoErr);
        LINKINFO info;
        ASSERT_EQ(GetLinkSpec(&ctx, link, &info), lc::kNoErr);
        // The info is read afresh, so this compares the file with the time the update recorded.
        EXPECT_FALSE(IsLinkModified(info));
    }
}

}  // namespace
