// The raster export: band readers, the colour conversions, JPEG quality and resource segments,
// GIF palettes, and whole exports read back through libtiff and libjpeg (platform/image's
// readers), timed at 12 megapixels, and failing without harm.
#include "exchange/images/ImageExport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

using lc::kNoErr;
using lc::image::Image;
using lc::image::PixelMode;

namespace fs = std::filesystem;

// A folder for one test that is deleted with the object, also when an assertion leaves the test
// early.
class TempFolder {
public:
    TempFolder()
    {
        char pattern[] = "/tmp/lc-imgexport-XXXXXX";
        // mkdtemp replaces the X characters in the array itself, so the array must be writable and
        // holds the real name afterwards.
        m_path = ::mkdtemp(pattern) ? pattern : "";
    }
    ~TempFolder()
    {
        std::error_code error;
        // A test may have stopped while the folder was read-only, and its files could not be
        // deleted then. The error argument keeps both calls from throwing inside the destructor.
        fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(m_path, error);
    }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

std::vector<std::uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A sample is column * 3 + row * 5 + channel * 70 modulo 256: green at column 2, row 1 is 6 + 5 +
// 70 = 81. The channels of a pixel always differ, so the picture never passes for a grey one,
// which the export treats differently.
Image Rgb(std::int32_t width, std::int32_t height)
{
    Image image;
    image.width = width;
    image.height = height;
    image.planes = 3;
    image.mode = PixelMode::Rgb;
    image.pixels.resize(std::size_t(width) * std::size_t(height) * 3);
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<std::uint8_t>((i / 3) % std::size_t(width) * 3 + (i / 3 / std::size_t(width)) * 5 + (i % 3) * 70);
    return image;
}

ImageExportOptions Options(std::uint16_t format)
{
    ImageExportOptions options{};
    SetImageExportDefaults(&options);
    // The format is set after the defaults, which could otherwise overwrite it.
    options.format = format;
    return options;
}

// Equal sizes copy the rectangle. Averaging serves a picture that shrinks, even when only one side
// does. As soon as a side grows, sampling is chosen, also when the other side shrinks, as in 100 x
// 80 to 200 x 40.
TEST(ImageExportBands, TheReaderFollowsTheSizes)
{
    EXPECT_EQ(ChooseBandReader(100, 80, 100, 80), BandReader::Rect);
    EXPECT_EQ(ChooseBandReader(100, 80, 50, 40), BandReader::Averaging);
    EXPECT_EQ(ChooseBandReader(100, 80, 50, 80), BandReader::Averaging);
    EXPECT_EQ(ChooseBandReader(100, 80, 200, 40), BandReader::Sampling);
    EXPECT_EQ(ChooseBandReader(100, 80, 101, 81), BandReader::Sampling);
}

TEST(ImageExportBands, HalvingAveragesEachTwoByTwoAndSamplingRepeats)
{
    // Bands of 8 KB: 700-pixel-wide rows give bands of 3 rows, so several bands are read.
    const Image source = Rgb(1400, 37 * 2);
    Image half;
    ASSERT_EQ(ResampleRect(source, 0, 0, 1400, 74, 700, 37, &half), kNoErr);
    // The points include both ends of the picture and row 3, the first row of the second band. Row
    // 36 stands alone in the last band, as twelve bands of three rows come before it.
    for (const auto& [x, y] : {std::pair{0, 0}, {699, 36}, {350, 20}, {13, 3}})
        for (int c = 0; c < 3; ++c) {
            auto at = [&](int sx, int sy) { return int(source.pixels[(std::size_t(sy) * 1400 + sx) * 3 + c]); };
            const int sum = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1);
            // Adding 2 before the division rounds to the nearest value with halves going up: a sum
            // of 10 gives 3, not 2.
            EXPECT_EQ(int(half.pixels[(std::size_t(y) * 700 + x) * 3 + c]), (sum + 2) / 4) << x << "," << y;
        }
    // A crop at the same size is the rectangle itself; doubling repeats each pixel.
    Image part;
    ASSERT_EQ(ResampleRect(source, 10, 5, 4, 3, 4, 3, &part), kNoErr);
    // Twelve bytes are the first row of the crop, four pixels of three samples. They are compared
    // with the source from row 5, column 10.
    EXPECT_TRUE(std::equal(part.pixels.begin(), part.pixels.begin() + 12,
                           source.pixels.begin() + (5 * 1400 + 10) * 3));
    Image twice;
    ASSERT_EQ(ResampleRect(part, 0, 0, 4, 3, 8, 6, &twice), kNoErr);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(twice.pixels[(y * 8 + x) * 3 + c], part.pixels[((y / 2) * 4 + x / 2) * 3 + c]);
    // A rectangle outside the image is refused.
    EXPECT_NE(ResampleRect(source, 1399, 0, 2, 1, 2, 1, &part), kNoErr);
    // A width of 0 is refused too; the call above fails because columns 1399 and 1400 are asked of
    // an image whose last column is 1399.
    EXPECT_NE(ResampleRect(source, 0, 0, 0, 1, 2, 1, &part), kNoErr);
}

TEST(ImageExportJpeg, QualityFactorsAndLibjpegQualities)
{
    // A quality outside 1 to 4 takes the nearest end: 0 behaves as 1 and 9 as 4. The factor scales
    // the quantisation tables, and libjpeg's own scale is solved backwards for it: from 1.0 up the
    // quality is 50 / factor, 50 / 1.3 = 38, and below it 100 - 50 * factor, 100 - 20 = 80 for
    // 0.4.
    const struct {
        std::uint16_t quality;
        double factor;
        int libjpeg;
    } cases[] = {{1, 1.3, 38}, {2, 0.76, 62}, {3, 0.4, 80}, {4, 0.15, 93}, {0, 1.3, 38}, {9, 0.15, 93}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(JpegQualityFactor(c.quality), c.factor) << c.quality;
        EXPECT_EQ(LibjpegQuality(JpegQualityFactor(c.quality)), c.libjpeg) << c.quality;
    }
    EXPECT_EQ(LibjpegQuality(1.0), 50);
}

TEST(ImageExportJpeg, ResourcesSplitIntoApp13SegmentsOf32000)
{
    const auto segments = SplitApp13(std::vector<std::uint8_t>(70000, 7));
    // 70,000 bytes split into 32,000, 32,000 and 6,000. Each segment starts with 14 bytes of its
    // own, the signature's 13 characters and a zero, so the first holds 32,014.
    ASSERT_EQ(segments.size(), 3u);
    // libjpeg's length word adds 2: 32,016, 32,016 and 6,016.
    EXPECT_EQ(segments[0].size() + 2, 32016u);
    EXPECT_EQ(segments[1].size() + 2, 32016u);
    EXPECT_EQ(segments[2].size() + 2, 6016u);
    // The string is built up to the first zero byte, so this also checks that the signature is
    // terminated before the data begins.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(segments[2].data())), "Lumenedit 3.0");
    // No resources must give no segment at all, not one that holds only the signature.
    EXPECT_TRUE(SplitApp13({}).empty());

    const auto blocks = JpegResourceBlocks(0, 150, 4);
    // 1005: 12 bytes of header and 16 of data; 1030: 12 and 2.
    ASSERT_EQ(blocks.size(), 28u + 14u);
    EXPECT_EQ(std::string(blocks.begin(), blocks.begin() + 4), "8BIM");
    // Numbers are stored with the high byte first. A block's header is the four-character mark,
    // two bytes of id, two for an empty name and four of length, so the data begins at 12.
    EXPECT_EQ(blocks[4] << 8 | blocks[5], 1005);
    EXPECT_EQ(blocks[12] << 8 | blocks[13], 72);   // 0 is written as 72.0
    EXPECT_EQ(blocks[20] << 8 | blocks[21], 150);
    // The second block starts at 28, after 12 + 16 bytes; its id is therefore at 32 and its data
    // at 40.
    EXPECT_EQ(blocks[28 + 4] << 8 | blocks[28 + 5], 1030);
    EXPECT_EQ(blocks[40] << 8 | blocks[41], 4);
}

// A case checks what has to stay as much as what has to change: a TIFF must leave the GIF palette
// and colour count alone, and a GIF the TIFF compression.
TEST(ImageExportOptionsOfCallers, TheFormatAndThePictureAdjustTheChoices)
{
    // format, grey, compression, palette, colours -> compression, palette, colours, file type
    const struct {
        std::uint16_t format;
        bool grey;
        std::uint16_t compression, palette, colours;
        std::uint16_t wantCompression, wantPalette, wantColours;
        const char* type;
    } cases[] = {
        {kExportTiff, false, 4, 3, 5, 4, 3, 5, "TIF "},   // colour keeps the predictor
        {kExportTiff, true, 4, 3, 5, 3, 3, 5, "TIF "},    // greys: LZW without it
        {kExportTiff, true, 2, 3, 5, 2, 3, 5, "TIF "},
        {kExportGif, false, 4, 3, 5, 4, 3, 5, "GIF "},    // a built palette keeps its count
        {kExportGif, false, 4, 2, 5, 4, 2, 5, "GIF "},
        {kExportGif, false, 4, 4, 5, 4, 4, 0, "GIF "},    // a fixed palette takes none
        {kExportGif, false, 4, 1, 5, 4, 1, 0, "GIF "},
        {kExportGif, true, 4, 3, 5, 4, 0, 0, "GIF "},     // greys: their own
        {kExportJpeg, true, 4, 1, 5, 4, 1, 5, "JPG "},    // other formats: the type only
        {kExportDcs, false, 4, 1, 5, 4, 1, 5, "EPS "},
    };
    for (const auto& c : cases) {
        ImageExportOptions options{};
        SetImageExportDefaults(&options);
        // A visible filler, so that a file type the adjustment forgot to write cannot look like a
        // result.
        std::memcpy(options.spec.fileType, "????", 4);
        options.format = c.format;
        options.tifCompression = c.compression;
        options.gifPalette = c.palette;
        options.gifColours = c.colours;
        AdjustCallerExportOptions(&options, c.grey);
        const std::string what = std::to_string(c.format) + (c.grey ? " grey" : " colour") +
                                 " palette " + std::to_string(c.palette);
        EXPECT_EQ(options.tifCompression, c.wantCompression) << what;
        EXPECT_EQ(options.gifPalette, c.wantPalette) << what;
        EXPECT_EQ(options.gifColours, c.wantColours) << what;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(options.spec.fileType), 4), c.type)
            << what;
    }
    // A format a caller made up has no file type: zeros, nothing read past the name.
    ImageExportOptions odd{};
    std::memcpy(odd.spec.fileType, "????", 4);
    odd.format = 9;
    AdjustCallerExportOptions(&odd, false);
    // The length 4 is given on both sides because a string built from zeros without it would be
    // empty.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(odd.spec.fileType), 4), std::string(4, '\0'));
}

TEST(ImageExportGif, PalettesByOption)
{
    // The option counts powers of two, 2^(n + 1): 1 gives 4 colours, 6 gives 128 and 7 gives 256.
    // Palettes hold three bytes an entry, hence the factor 3 in the sizes.
    EXPECT_EQ(GifColourCount(1), 4u);
    EXPECT_EQ(GifColourCount(6), 128u);
    EXPECT_EQ(GifColourCount(7), 256u);
    EXPECT_EQ(FixedGifPalette(4).size(), 216u * 3);
    EXPECT_EQ(FixedGifPalette(5).size(), 256u * 3);

    // Every channel follows from 3 * column + 5 * row modulo 256, so this picture has no more than
    // 256 different colours and a table of 256 can come close to all of them.
    const Image many = Rgb(64, 64);
    ImageExportOptions options = Options(kExportGif);
    lc::image::GifPicture picture;
    options.gifPalette = 4;
    options.gifColours = 1;  // the fixed palette overrides the colour option
    ASSERT_EQ(QuantiseForGif(many, options, &picture), kNoErr);
    EXPECT_EQ(picture.palette.size(), 216u * 3);
    options.gifPalette = 3;
    options.gifColours = 7;
    ASSERT_EQ(QuantiseForGif(many, options, &picture), kNoErr);
    EXPECT_EQ(picture.palette.size(), 256u * 3);
    // Every pixel lands near its colour.
    for (std::size_t i = 0; i < picture.indices.size(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_LE(std::abs(int(picture.palette[picture.indices[i] * 3 + c]) - int(many.pixels[i * 3 + c])), 24);
    // Few colours are kept exactly.
    Image two = Rgb(10, 1);
    // The first fifteen samples are five pixels of 200, the other fifteen five pixels of 10.
    for (std::size_t i = 0; i < 30; ++i)
        two.pixels[i] = i < 15 ? 200 : 10;
    options.gifColours = 1;
    ASSERT_EQ(QuantiseForGif(two, options, &picture), kNoErr);
    // Colour option 1 allows four entries, but the table shrinks to the two colours in use, with
    // 200 as entry 0 and 10 as entry 1.
    EXPECT_EQ(picture.palette.size(), 2u * 3);
    EXPECT_EQ(picture.indices, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 1, 1, 1, 1, 1}));
}

// ---- Whole exports --------------------------------------------------------------------------

TEST(ImageExportRaster, RoundTripsThroughTheReaders)
{
    TempFolder folder;
    const Image source = Rgb(90, 60);
    ExportRequest request;
    request.source = &source;
    ExportResult result;

    // TIFF: the pixels whole, in every layout.
    for (const std::uint16_t style : {1, 2, 3, 4}) {
        ImageExportOptions options = Options(kExportTiff);
        options.tifStyle = style;
        options.tifCompression = 4;
        request.path = folder.File("out.tif");
        ASSERT_EQ(ExportRasterImage(request, options, &result), kNoErr) << lc::image::LastImageError();
        Image back;
        ASSERT_EQ(lc::image::ReadImageFile(request.path, {}, &back), kNoErr);
        // Equality is exact because the TIFF path must not lose anything, whatever the layout.
        EXPECT_EQ(back.pixels, source.pixels) << style;
    }

    // JPEG of a crop of a smooth picture: the cropped size, pixels close to the source's.
    Image smooth = Rgb(90, 60);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 90; ++x)
            for (int c = 0; c < 3; ++c)
                smooth.pixels[(y * 90 + x) * 3 + c] = static_cast<std::uint8_t>(x * 2 + y * (c + 1));
    request.source = &smooth;
    ImageExportOptions jpeg = Options(kExportJpeg);
    jpeg.jpgQuality = 4;
    request.cropped = true;
    // The edges are rounded to whole pixels before the size is taken: 10.4 becomes 10 and 5.5
    // becomes 6, which leaves 70 - 10 = 60 columns and 45 - 6 = 39 rows. The comparison below
    // shifts by the same 10 and 6.
    request.crop[0] = 10.4;
    request.crop[1] = 5.5;
    request.crop[2] = 70;
    request.crop[3] = 45;
    request.path = folder.File("out.jpg");
    ASSERT_EQ(ExportRasterImage(request, jpeg, &result), kNoErr) << lc::image::LastImageError();
    EXPECT_EQ(result.width, 60u);
    EXPECT_EQ(result.height, 39u);
    Image back;
    ASSERT_EQ(lc::image::ReadImageFile(request.path, {}, &back), kNoErr);
    ASSERT_EQ(back.width, 60);
    ASSERT_EQ(back.height, 39);
    double error = 0;
    for (int y = 0; y < 39; ++y)
        for (int x = 0; x < 60; ++x)
            for (int c = 0; c < 3; ++c)
                error += std::abs(int(back.pixels[(y * 60 + x) * 3 + c]) -
                                  int(smooth.pixels[((y + 6) * 90 + x + 10) * 3 + c]));
    // The mean difference of a sample, as JPEG does not return exact values. The bound still
    // catches a crop that is off by one: the gradient changes by 2 a column and by 2 a row on
    // average, more than 1.5.
    EXPECT_LT(error / (60 * 39 * 3), 1.5);

    // A grey picture comes out grey, and as a 1-bit TIFF when it is black and white.
    Image grey = Rgb(8, 8);
    // i / 3 is the pixel number, so the three channels get the same value and every third pixel is
    // white, the others black.
    for (std::size_t i = 0; i < grey.pixels.size(); ++i)
        grey.pixels[i] = (i / 3) % 3 == 0 ? 255 : 0;
    request.source = &grey;
    // The request is reused, and the earlier crop would lie outside this 8 x 8 picture.
    request.cropped = false;
    request.path = folder.File("grey.jpg");
    ASSERT_EQ(ExportRasterImage(request, jpeg, &result), kNoErr);
    ASSERT_EQ(lc::image::ReadImageFile(request.path, {}, &back), kNoErr);
    EXPECT_EQ(back.mode, PixelMode::Grey);

    // GIF: the header names the picture's size and a table of two colours.
    request.path = folder.File("out.gif");
    ASSERT_EQ(ExportRasterImage(request, Options(kExportGif), &result), kNoErr);
    const auto gif = FileBytes(request.path);
    // The signature and the screen descriptor take 13 bytes, which the checks below index into.
    ASSERT_GT(gif.size(), 13u);
    EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), "GIF89a");
    EXPECT_EQ(gif[6], 8);
    // Bit 0x80 says that a global colour table follows, and the low three bits give its size as
    // 2^(n + 1), so 7 stands for 256 entries.
    EXPECT_EQ(gif[10] & 0x87, 0x80 | 7);  // a grey picture keeps its 256 greys
}

TEST(ImageExportRaster, BadRequestsAreRefusedAndLeaveNoFile)
{
    TempFolder folder;
    const Image source = Rgb(20, 10);
    ExportRequest request;
    request.source = &source;
    ExportResult result;

    // The source file as the target.
    request.path = folder.File("same.tif");
    { std::ofstream(request.path) << "x"; }
    // Another spelling of the target's path, so the refusal has to compare files and not strings.
    request.sourcePath = folder.Path() + "/./same.tif";
    EXPECT_EQ(ExportRasterImage(request, Options(kExportTiff), &result), kErrExportSameFile);
    // The single byte written before is still there, so the target was not emptied before the
    // refusal.
    EXPECT_EQ(FileBytes(request.path).size(), 1u);
    // Without this the following requests would still carry a source file that has nothing to do
    // with them.
    request.sourcePath.clear();

    // CMYK with named inks as JPEG or GIF.
    Image cmyk;
    cmyk.width = 2;
    cmyk.height = 2;
    cmyk.planes = 4;
    cmyk.mode = PixelMode::Cmyk;
    cmyk.pixels.assign(16, 40);
    request.source = &cmyk;
    // With named inks the picture cannot simply be turned into the colours of a JPEG or GIF, and
    // each format answers with its own error.
    request.inkNames = true;
    request.path = folder.File("inks.jpg");
    EXPECT_EQ(ExportRasterImage(request, Options(kExportJpeg), &result), kErrJpegColourModel);
    request.path = folder.File("inks.gif");
    EXPECT_EQ(ExportRasterImage(request, Options(kExportGif), &result), kErrGifColourModel);
    EXPECT_FALSE(fs::exists(folder.File("inks.jpg")));
    EXPECT_FALSE(fs::exists(folder.File("inks.gif")));
    // DCS is not a raster export.
    EXPECT_EQ(ExportRasterImage(request, Options(kExportDcs), &result), kErrExportFormat);
}

TEST(ImageExportRaster, AnUnwritableFolderKeepsTheEarlierFile)
{
    // Permission bits do not stop root, so the export would succeed and the expected error would
    // not appear.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    TempFolder folder;
    const Image first = Rgb(30, 20), second = Rgb(40, 10);
    ExportRequest request;
    request.source = &first;
    ExportResult result;
    for (const std::uint16_t format : {kExportTiff, kExportJpeg, kExportGif}) {
        SCOPED_TRACE(format);
        request.source = &first;
        request.path = folder.File(std::string("kept.") + (format == kExportTiff ? "tif" : format == kExportJpeg ? "jpg" : "gif"));
        ASSERT_EQ(ExportRasterImage(request, Options(format), &result), kNoErr);
        const auto before = FileBytes(request.path);
        // Without the write permission no file can be created or renamed in the folder, while the
        // earlier export stays readable for the comparison.
        fs::permissions(folder.Path(), fs::perms::owner_write, fs::perm_options::remove);
        request.source = &second;
        EXPECT_EQ(ExportRasterImage(request, Options(format), &result), lc::image::kErrImageWrite);
        // Given back before the next round, which has to create its own file in the same folder.
        fs::permissions(folder.Path(), fs::perms::owner_write, fs::perm_options::add);
        EXPECT_EQ(FileBytes(request.path), before);
        // Each round adds one kept file, so the number of files equals the format's number as long
        // as the three constants are 1, 2 and 3 in the order of the loop.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()),
                  format);  // no temporary file left beside the earlier ones
    }
}

TEST(ImageExportRaster, AFailingDiskKeepsTheEarlierFile)
{
    // Each disk step of the write (create, write, flush, rename) failing in turn, as a full
    // disk or a folder that refuses new files would.
    TempFolder folder;
    const Image first = Rgb(30, 20), second = Rgb(40, 10);
    ExportRequest request;
    ExportResult result;
    for (const std::uint16_t format : {kExportTiff, kExportJpeg, kExportGif}) {
        SCOPED_TRACE(format);
        request.source = &first;
        request.path = folder.File(std::string("kept.") + (format == kExportTiff ? "tif" : format == kExportJpeg ? "jpg" : "gif"));
        ASSERT_EQ(ExportRasterImage(request, Options(format), &result), kNoErr);
        const auto before = FileBytes(request.path);
        request.source = &second;
        for (int step = 1; step <= 4; ++step) {
            // The fault strikes once, at the given step, so anything the export does afterwards to
            // clean up is not disturbed by it.
            lc::image::ImageWriteFaults().Arm(step, lc::FaultRepeat::Once);
            EXPECT_EQ(ExportRasterImage(request, Options(format), &result), lc::image::kErrImageWrite) << step;
            // Checked after every step, since a failure at any of them must leave the old file
            // complete, not replaced by a part of the new one.
            EXPECT_EQ(FileBytes(request.path), before) << step;
        }
        lc::image::ImageWriteFaults().Disarm();
        // Counted after all four failures: a temporary file left by one of them would raise the
        // number above one file for each format so far.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), format);
    }
}

TEST(ImageExportRaster, TwelveMegapixelsExportInTime)
{
    TempFolder folder;
    // 4000 x 3000 pixels of three samples, 36 million bytes.
    const Image source = Rgb(4000, 3000);
    ExportRequest request;
    request.source = &source;
    ExportResult result;
    const struct {
        std::uint16_t format;
        const char* name;
        double seconds;  // generous bounds on a shared machine; the writers take a fraction
    } cases[] = {{kExportJpeg, "big.jpg", 4.0}, {kExportTiff, "big.tif", 6.0}, {kExportGif, "big.gif", 8.0}};
    for (const auto& c : cases) {
        request.path = folder.File(c.name);
        // The steady clock is not moved by changes of the system time, which could otherwise
        // distort the measured span.
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(ExportRasterImage(request, Options(c.format), &result), kNoErr) << c.name;
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
#if !defined(__SANITIZE_ADDRESS__)
        // The sanitizer build's unoptimised writers are timed by no bound: the export is still run.
        EXPECT_LT(took, c.seconds) << c.name;
#endif
        // Printed in every build, so the times can be read where no bound is checked.
        std::printf("%s: %.3f s\n", c.name, took);
    }
}

}  // namespace
