// Image file objects over the I/O callback: TIFFs written into a publication's byte array, a
// file or memory read back with their rows, their reduced-resolution child and the flag byte an
// image segment keeps; bytes that are no TIFF and a source that cannot take the image refused.
#include "exchange/images/ImageObjects.h"

#include "platform/image/ImageFile.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using lc::image::TiffFacts;
using lc::image::TiffLayout;
using lc::image::TiffObject;

// A byte array of the publication, open for the test's length.
class StoreArray {
public:
    // ASSERT macros cannot be used in a constructor, so the outcome goes into built, which a test
    // has to check before it uses open. The && chain stops at the first failing step, and list
    // then stays 0.
    StoreArray()
    {
        built = pub.Build() == lc::kNoErr && FSNewList(pub.Store(), 14, &id) == lc::kNoErr &&
                FSOpenList(pub.Store(), id, 1, &list) == lc::kNoErr;
        open.io.kind = kImageIoStore;
        open.io.list = list;
    }
    ~StoreArray()
    {
        // The destructor body runs before the members are destroyed, so the list is closed while
        // the publication still exists. A list that was never opened is 0 and is skipped.
        if (list)
            lc::IgnoreCode(FSCloseList(list), "test teardown");
    }
    PubFixture pub;
    std::int16_t id = -1;
    HSTORELIST list = 0;
    IMAGEOPENREC open{};
    bool built = false;
};

// Each row starts 31 further on than the one before, and each byte adds 7: row 1, byte 2 is 31 +
// 14 = 45. Swapped or shifted rows therefore differ from what a test expects.
std::vector<std::uint8_t> RowOf(std::uint32_t row, std::uint64_t bytes)
{
    std::vector<std::uint8_t> out(bytes);
    for (std::uint64_t i = 0; i < bytes; ++i)
        out[i] = static_cast<std::uint8_t>(row * 31 + i * 7);
    return out;
}

// Writes a width x height image of the layout (rows from RowOf), committed.
lc::ErrCode WriteImage(IMAGEOPENREC* open, TiffLayout layout, TiffLayout* child = nullptr)
{
    TiffObject* image = nullptr;
    // When the open fails there is no object to close, so this is the one early return; later
    // errors run on to the close below.
    if (lc::ErrCode err = OpenImageFileObject(kImageOpenCreate, open, &image, false, nullptr);
        err != lc::kNoErr)
        return err;
    lc::ErrCode err = lc::kNoErr;
    // The main image comes first and the child second. A null child, or a part that follows an
    // error, is skipped.
    for (const TiffLayout* part : {&layout, child}) {
        if (!part || err != lc::kNoErr)
            continue;
        // The first image needs no start call, as the new file is already at it; the child must be
        // started before its layout is set.
        if (part == child)
            err = lc::image::StartNextTiffImage(image);
        if (err == lc::kNoErr)
            err = lc::image::SetTiffLayout(image, *part);
        // These three fields are filled in just to work out the row length. A row 40 pixels wide
        // with three 8-bit samples takes 120 bytes.
        TiffFacts facts;
        facts.width = part->width;
        facts.bitsPerSample = part->bitsPerSample;
        facts.samplesPerPixel = part->samplesPerPixel;
        // Rows are written in ascending order, and the test of err in the condition ends the loop
        // at the first one that fails.
        for (std::uint32_t row = 0; err == lc::kNoErr && row < part->height; ++row)
            err = lc::image::WriteTiffRow(image, row,
                                          RowOf(row, lc::image::TiffRowBytes(facts)).data());
    }
    // The object is closed after a failure too, but the last argument asks for a commit only if
    // all went well.
    const lc::ErrCode closed = CloseImageFileObject(kImageOpenCreate, image, nullptr, err == lc::kNoErr);
    // The first error wins over the result of closing. With no earlier error the close decides, so
    // a failed commit is not reported as success.
    return err != lc::kNoErr ? err : closed;
}

TEST(ImageFileObjects, TheFlagByteFollowsTheImagesTags)
{
    std::vector<std::uint16_t> greys(256), reds(256), zeros(256);
    for (int i = 0; i < 256; ++i) {
        // Multiplying by 257 spreads 0 to 255 over the full 16-bit range: 255 * 257 = 65535.
        greys[i] = static_cast<std::uint16_t>(i * 257);
        reds[i] = static_cast<std::uint16_t>(65535 - i);
    }
    struct Case {
        const char* what;
        std::uint16_t bits, samples, photometric, extra;
        const std::uint16_t *red, *green, *blue;
        std::uint8_t flags;
    };
    // In the expected values, 0x80 goes with images that hold no colour, including a palette whose
    // three columns are equal. 0x40 is set for more than one bit per sample, 0x20 for an extra
    // sample and 0x10 for a palette; the low bits repeat the photometric value. The grey palette
    // thus gives 0x80 + 0x40 + 0x10 + 3 = 0xD3.
    const Case cases[] = {
        {"1-bit min-is-white", 1, 1, 0, 0, nullptr, nullptr, nullptr, 0x80},
        {"8-bit grey", 8, 1, 1, 0, nullptr, nullptr, nullptr, 0x80 | 0x40 | 1},
        {"RGB", 8, 3, 2, 0, nullptr, nullptr, nullptr, 0x40 | 2},
        {"RGB with an extra sample", 8, 4, 2, 1, nullptr, nullptr, nullptr, 0x40 | 0x20 | 2},
        {"palette of greys", 8, 1, 3, 0, greys.data(), greys.data(), greys.data(), 0x80 | 0x40 | 0x10 | 3},
        {"palette of colours", 4, 1, 3, 0, reds.data(), zeros.data(), greys.data(), 0x40 | 0x10 | 3},
        {"CMYK", 8, 4, 5, 0, nullptr, nullptr, nullptr, 0x40 | 5},
    };
    for (const Case& c : cases) {
        // A new publication and array for each case keep the bytes of one image from being left
        // behind in the next.
        StoreArray store;
        ASSERT_TRUE(store.built);
        TiffLayout layout;
        layout.width = 13;
        layout.height = 5;
        layout.bitsPerSample = c.bits;
        layout.samplesPerPixel = c.samples;
        layout.photometric = c.photometric;
        layout.extraSamples = c.extra;
        layout.red = c.red;
        layout.green = c.green;
        layout.blue = c.blue;
        ASSERT_EQ(WriteImage(&store.open, layout), lc::kNoErr) << c.what;
        // The record started out zeroed, so the type code was filled in while the image was
        // written. The same record is then used for opening it again.
        EXPECT_EQ(std::string(store.open.io.typeCode), "TIF") << c.what;

        TiffObject* image = nullptr;
        ASSERT_EQ(OpenImageFileObject(kImageOpenTags, &store.open, &image, false, nullptr), lc::kNoErr)
            << c.what;
        std::uint8_t flags = 0;
        EXPECT_EQ(GetImageFlags(image, &flags), lc::kNoErr) << c.what;
        EXPECT_EQ(flags, c.flags) << c.what;
        // An image is closed with the mode it was opened with; nothing was written here, so no
        // commit is asked for.
        EXPECT_EQ(CloseImageFileObject(kImageOpenTags, image, nullptr, false), lc::kNoErr);
    }
}

TEST(ImageFileObjects, RowsAndTheReducedChildComeBackFromAStoredArrayAndAFile)
{
    TiffLayout parent;
    parent.width = 40;
    parent.height = 30;
    parent.samplesPerPixel = 3;
    parent.photometric = 2;
    parent.compression = 5;
    parent.predictor = 2;
    // Neither height is a multiple of 7, so both images end in a partial strip: 30 rows make four
    // full strips and 2 rows, 8 rows make one full strip and 1 row.
    parent.rowsPerStrip = 7;
    parent.xResolution = parent.yResolution = 300;
    // The child takes over the parent's samples, compression, predictor and strip height; size,
    // subfile type and resolution differ, so the checks below can tell the two apart.
    TiffLayout child = parent;
    child.width = 10;
    child.height = 8;
    child.subfileType = 1;
    child.xResolution = child.yResolution = 72;

    StoreArray store;
    ASSERT_TRUE(store.built);
    ASSERT_EQ(WriteImage(&store.open, parent, &child), lc::kNoErr);

    TiffObject* image = nullptr;
    TiffObject* reduced = nullptr;
    ASSERT_EQ(OpenImageFileObject(kImageOpenRead, &store.open, &image, true, &reduced), lc::kNoErr);
    ASSERT_NE(reduced, nullptr);
    // Both objects stay open together and are read one after the other, so reading one must not
    // depend on the other being closed.
    for (auto [object, layout] : {std::pair{image, &parent}, std::pair{reduced, &child}}) {
        TiffFacts facts;
        ASSERT_EQ(lc::image::ReadTiffFacts(object, &facts), lc::kNoErr);
        EXPECT_EQ(facts.width, layout->width);
        EXPECT_EQ(facts.height, layout->height);
        EXPECT_EQ(facts.compression, 5);
        EXPECT_EQ(facts.predictor, 2);
        EXPECT_EQ(facts.subfileType, layout->subfileType);
        EXPECT_DOUBLE_EQ(facts.xResolution, layout->xResolution);
        const std::uint64_t bytes = lc::image::TiffRowBytes(facts);
        std::vector<std::uint8_t> row(bytes);
        for (std::uint32_t r = 0; r < layout->height; ++r) {
            ASSERT_EQ(lc::image::ReadTiffRow(object, r, row.data(), row.size()), lc::kNoErr) << r;
            ASSERT_EQ(row, RowOf(r, bytes)) << layout->width << " row " << r;
        }
        // Rows count from 0, so the height itself is the first row that does not exist. It has to
        // give an error, not stale data.
        EXPECT_EQ(lc::image::ReadTiffRow(object, layout->height, row.data(), row.size()),
                  lc::image::kErrImageDamaged);
    }
    // One call closes the image and its reduced child together.
    EXPECT_EQ(CloseImageFileObject(kImageOpenRead, image, reduced, false), lc::kNoErr);

    // An image without a reduced child gives none; the image itself is open.
    StoreArray single;
    ASSERT_TRUE(single.built);
    // The child layout is written alone here, so its subfile type of 1 must not keep it from being
    // opened as the main image.
    ASSERT_EQ(WriteImage(&single.open, child), lc::kNoErr);
    // reduced still holds the pointer closed above, so the null expected next shows that the call
    // resets it.
    ASSERT_EQ(OpenImageFileObject(kImageOpenRead, &single.open, &image, true, &reduced), lc::kNoErr);
    EXPECT_EQ(reduced, nullptr);
    EXPECT_NE(image, nullptr);
    EXPECT_EQ(CloseImageFileObject(kImageOpenRead, image, reduced, false), lc::kNoErr);

    // Written to a file through the same callback, the image reads as any TIFF does.
    char path[] = "/tmp/imageobjectXXXXXX";
    // mkstemp writes the chosen name over the X characters, which is why path is a writable array.
    // It is used again for decoding and removal.
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    IMAGEOPENREC file{};
    file.io.kind = kImageIoFile;
    file.io.file = fd;
    ASSERT_EQ(WriteImage(&file, parent, &child), lc::kNoErr);
    ::close(fd);
    lc::image::Image decoded;
    // This reads by path through the general image reader, not the I/O callback, so the file has
    // to be valid on its own. The size of 40 x 30 also shows that the main image is decoded, not
    // the child.
    ASSERT_EQ(lc::image::ReadImageFile(path, {}, &decoded), lc::kNoErr);
    EXPECT_EQ(decoded.width, 40);
    EXPECT_EQ(decoded.height, 30);
    // A decoded row has 40 * 3 = 120 bytes, so skipping 29 rows starts at byte 3480. Comparing
    // everything up to the end also fails if there are bytes after the last row.
    EXPECT_EQ(std::vector<std::uint8_t>(decoded.pixels.begin() + 120 * 29, decoded.pixels.end()),
              RowOf(29, 120));
    std::remove(path);
}

TEST(ImageFileObjects, BadSourcesAreRefusedAndNothingStaysOpen)
{
    TiffLayout layout;
    layout.width = 64;
    layout.height = 64;
    StoreArray store;
    ASSERT_TRUE(store.built);
    ASSERT_EQ(WriteImage(&store.open, layout), lc::kNoErr);
    // The array grows in steps, so this length can be more than the TIFF itself uses.
    std::vector<std::uint8_t> whole(FSGetListElementCount(store.list));
    ASSERT_EQ(ReadStoreBytes(store.list, 0, static_cast<std::uint32_t>(whole.size()), whole.data()),
              lc::kNoErr);

    // The third case keeps the 8 bytes of a real TIFF header and cuts off the directory it points
    // to. The fourth has a header of the right form, but its offset leads out of the block.
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } damaged[] = {
        {"empty", {}},
        {"no TIFF", std::vector<std::uint8_t>(200, 'x')},
        {"a header only", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 8)},
        {"a directory offset past the end", {'I', 'I', 42, 0, 0xF0, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& d : damaged) {
        std::vector<std::uint8_t> bytes = d.bytes;
        IMAGEOPENREC open{};
        open.io.kind = kImageIoMemory;
        open.io.memory = bytes.data();
        open.io.memorySize = static_cast<std::uint32_t>(bytes.size());
        // Both pointers start out non-null, so finding them null afterwards proves that the failed
        // open cleared them. The made-up address is never dereferenced here.
        TiffObject* image = reinterpret_cast<TiffObject*>(&open);
        TiffObject* reduced = image;
        EXPECT_EQ(OpenImageFileObject(kImageOpenRead, &open, &image, true, &reduced),
                  lc::image::kErrImageDamaged)
            << d.what;
        EXPECT_EQ(image, nullptr) << d.what;
        EXPECT_EQ(reduced, nullptr) << d.what;
    }

    // Another type of image, an unknown kind, no record.
    IMAGEOPENREC jpeg = store.open;
    // Four bytes include the terminating null. The array behind the record still holds a good
    // TIFF, so the type code alone brings about the refusal.
    std::memcpy(jpeg.io.typeCode, "JPG", 4);
    TiffObject* image = nullptr;
    EXPECT_EQ(OpenImageFileObject(kImageOpenRead, &jpeg, &image, false, nullptr), kErrImageNotTiff);
    EXPECT_EQ(OpenImageFileObject(5, &store.open, &image, false, nullptr), lc::kErrRefused);
    EXPECT_EQ(OpenImageFileObject(kImageOpenRead, nullptr, &image, false, nullptr), lc::kErrRefused);
    EXPECT_EQ(image, nullptr);

    // A memory block too small for the image: the commit answers the failed write, not success.
    std::vector<std::uint8_t> small(1000);
    // This relies on a 64 x 64 image with the layout's default settings taking more than the 1000
    // bytes there are.
    IMAGEOPENREC tight{};
    tight.io.kind = kImageIoMemory;
    tight.io.memory = small.data();
    tight.io.memorySize = static_cast<std::uint32_t>(small.size());
    EXPECT_EQ(WriteImage(&tight, layout), lc::image::kErrImageWrite);
}

}  // namespace
