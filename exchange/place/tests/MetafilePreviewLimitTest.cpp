// The preview limit of placed metafiles follows the publication's preview size (the More
// preferences dialog's value), never above 64 KB: bits above it become a bitmap preview, bits
// below it are kept as they are.
#include "exchange/filters/MetafileImport.h"
#include "exchange/place/tests/GraphicPlaceFixture.h"

#include "platform/metafile/tests/MetafileWriter.h"
#include "store/ObjectRecords.h"
#include "store/PageRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lc::metafile::testing::WmfWriter;

// A placeable 2 x 1 inch metafile of about `bytes` bytes of bits (14 a rectangle record).
std::vector<std::uint8_t> WmfOfAbout(std::size_t bytes)
{
    WmfWriter w;
    w.WindowExt(200, 100);
    w.Brush(0, 0x00FF0000, 0);
    w.Select(0);
    for (std::size_t i = 0; i < bytes / 14; ++i)
        w.Rectangle(0, 0, 100, 100);
    return w.Bytes(true, {0, 0, 200, 100}, 100);
}

class MetafilePreviewLimitTest : public GraphicPlaceFixture {};

TEST_F(MetafilePreviewLimitTest, ThePublicationsPreviewSizeDecidesBitsOrBitmap)
{
    const struct {
        std::uint16_t preference;   // KB
        std::size_t bits;
        bool preview;
    } cases[] = {
        {64, 30000, false},   // the built-in value: 30 KB of bits are kept
        {0, 60000, false},    // never set: the most, 64
        {0, 70000, true},
        {16, 30000, true},    // a smaller preview size makes them a bitmap
        {16, 12000, false},
        {200, 60000, false},  // above 64 the limit stays 64
        {200, 70000, true},
    };
    int index = 0;
    for (const auto& c : cases) {
        CurrentPubChange()->settings.prefWord920 = c.preference;
        EXPECT_EQ(MetafilePreviewLimitKb(CurrentPub().store),
                  c.preference == 0 ? 64u : std::min<std::uint32_t>(c.preference, 64));
        const std::string name = "m" + std::to_string(index) + ".wmf";
        ASSERT_EQ(Place(File(name, WmfOfAbout(c.bits))), lc::kNoErr) << c.preference << " " << c.bits;
        SEGMENT seg{};
        ASSERT_EQ(FSReadBytes(CurrentPub().pageObjects, static_cast<std::uint32_t>(index), 1, &seg),
                  lc::kNoErr);
        EXPECT_EQ(GetSegKind(seg), 10);
        EXPECT_EQ(seg.graphic.createdKind, c.preview ? kMetafilePreviewKind : 10)
            << c.preference << " KB, " << c.bits << " bytes";
        ++index;
    }
    // Another store than the current publication's has the most.
    EXPECT_EQ(MetafilePreviewLimitKb(HSTORE{}), kMetafilePreviewLimitKb);
}

}  // namespace
