#include "platform/image/ImageFile.h"

#include "platform/image/ImageFileInternal.h"
#include "platform/image/tests/ImageTestSupport.h"
#include "platform/base/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

using lc::ErrCode;
using lc::kNoErr;
using namespace lc::image;
using namespace lc::image::testing;

// ---------------------------------------------------------------------------------------------
// Inputs: JPEG files made by ImageMagick, and by libjpeg directly for the layouts ImageMagick
// does not write (YCCK, arithmetic coding, restart markers, hand-made Exif segments).

// Smooth shading in every colour with two edges of brightness: what JPEG is for, so that what
// it loses stays small and two decoders agree closely.
Image Picture(std::int32_t width, std::int32_t height, PixelMode mode)
{
    Image image = Pattern(width, height, mode);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            for (int p = 0; p < image.planes; ++p) {
                const int edge = (x > width / 2) != (y > height / 3) ? 40 : 0;
                image.pixels[(std::size_t(y) * width + x) * image.planes + p] = static_cast<std::uint8_t>(
                    20 + x * 100 / width + (p % 2 ? height - 1 - y : y) * 50 / height + p * 20 + edge);
            }
    return image;
}

struct JpegInput {
    const Image* image = nullptr;
    J_COLOR_SPACE stored = JCS_UNKNOWN;  // the file's colour space; libjpeg's default if unknown
    int quality = 92;
    bool progressive = false;
    bool arithmetic = false;
    bool fullChroma = false;              // 4:4:4
    unsigned restartRows = 0;
    std::vector<Bytes> app1;              // APP1 segments, written after the JFIF or Adobe marker
    bool invertInks = false;              // CMYK stored inverted, as files with an Adobe marker are
};

Bytes EncodeWithLibjpeg(const JpegInput& input)
{
    const Image& image = *input.image;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(image.width);
    info.image_height = static_cast<JDIMENSION>(image.height);
    info.input_components = image.planes;
    info.in_color_space = image.mode == PixelMode::Grey  ? JCS_GRAYSCALE
                          : image.mode == PixelMode::Rgb ? JCS_RGB
                                                         : JCS_CMYK;
    jpeg_set_defaults(&info);
    if (input.stored != JCS_UNKNOWN)
        jpeg_set_colorspace(&info, input.stored);
    jpeg_set_quality(&info, input.quality, TRUE);
    if (input.fullChroma)
        for (int c = 0; c < info.num_components; ++c)
            info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    if (input.progressive)
        jpeg_simple_progression(&info);
    info.arith_code = input.arithmetic ? TRUE : FALSE;
    info.restart_in_rows = static_cast<int>(input.restartRows);
    jpeg_start_compress(&info, TRUE);
    for (const Bytes& segment : input.app1)
        jpeg_write_marker(&info, JPEG_APP0 + 1, segment.data(), static_cast<unsigned>(segment.size()));
    const std::size_t stride = std::size_t(image.width) * image.planes;
    Bytes row(stride);
    for (std::int32_t y = 0; y < image.height; ++y) {
        for (std::size_t i = 0; i < stride; ++i) {
            const std::uint8_t v = image.pixels[std::size_t(y) * stride + i];
            row[i] = input.invertInks ? static_cast<std::uint8_t>(255 - v) : v;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

// An Exif segment whose first directory holds `entries` 12-byte entries, the orientation among
// them when `orientation` is not 0, in the byte order asked for.
//   offset  size  meaning
//   0       6     "Exif\0\0"
//   6       8     "II" or "MM", 42, first directory at 8
//   14      2     entry count, then the entries: tag, type, count, value (a SHORT fills the
//                 first two bytes of the value field), then 4 bytes: no next directory
Bytes ExifSegment(int orientation, bool bigEndian, std::uint16_t type = 3)
{
    Bytes bytes = {'E', 'x', 'i', 'f', 0, 0};
    auto put16 = [&](std::uint16_t v) {
        std::uint8_t b[2];
        bigEndian ? lc::StoreBE16(b, v) : lc::StoreLE16(b, v);
        bytes.insert(bytes.end(), b, b + 2);
    };
    auto put32 = [&](std::uint32_t v) {
        std::uint8_t b[4];
        bigEndian ? lc::StoreBE32(b, v) : lc::StoreLE32(b, v);
        bytes.insert(bytes.end(), b, b + 4);
    };
    bytes.push_back(bigEndian ? 'M' : 'I');
    bytes.push_back(bigEndian ? 'M' : 'I');
    put16(42);
    put32(8);
    put16(2);
    put16(0x010F);  // the camera's maker, an ASCII string elsewhere: skipped
    put16(2);
    put32(6);
    put32(38);
    put16(0x0112);  // the orientation
    put16(type);
    put32(1);
    if (type == 3) {
        put16(static_cast<std::uint16_t>(orientation));
        put16(0);
    } else {
        put32(static_cast<std::uint32_t>(orientation));
    }
    put32(0);
    bytes.insert(bytes.end(), {'M', 'a', 'k', 'e', 'r', 0});
    return bytes;
}

void ExpectClose(const Bytes& ours, const Bytes& theirs, double meanLimit, int maxLimit)
{
    const Difference difference = Compare(ours, theirs);
    EXPECT_LT(difference.mean, meanLimit);
    EXPECT_LE(difference.max, maxLimit);
}

// ---------------------------------------------------------------------------------------------
// Reading what others write.

struct MagickCase {
    const char* what;
    const char* options;     // for ImageMagick's convert, from an RGB PNG
    PixelMode mode;
    const char* colourSpace; // as identify names it
};

constexpr MagickCase kMagickCases[] = {
    {"baseline, 4:4:4 (ImageMagick's choice from quality 90 up)", "-quality 90", PixelMode::Rgb, "sRGB"},
    {"baseline, 4:2:0", "-quality 90 -sampling-factor 2x2", PixelMode::Rgb, "sRGB"},
    {"progressive", "-quality 90 -interlace JPEG", PixelMode::Rgb, "sRGB"},
    {"4:2:2 at a low quality", "-quality 40 -sampling-factor 2x1", PixelMode::Rgb, "sRGB"},
    {"optimised Huffman tables", "-quality 85 -define jpeg:optimize-coding=true", PixelMode::Rgb, "sRGB"},
    {"grey", "-colorspace Gray -quality 90", PixelMode::Grey, "Gray"},
    {"grey, progressive", "-colorspace Gray -interlace JPEG", PixelMode::Grey, "Gray"},
    {"CMYK", "-colorspace CMYK -quality 90", PixelMode::Cmyk, "CMYK"},
    {"CMYK, progressive", "-colorspace CMYK -interlace JPEG", PixelMode::Cmyk, "CMYK"},
};

TEST(JpegFile, ReadsWhatImageMagickWritesAsImageMagickDoes)
{
    // Two decoders of one file differ only by their inverse transforms and upsampling, so the
    // pictures agree to within a level on average and a few levels at worst.
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick is not installed";
    TempFolder folder;
    const std::string source = folder.File("source.png");
    ASSERT_EQ(WriteImageFile(source, Picture(67, 45, PixelMode::Rgb)), kNoErr) << LastImageError();
    for (const MagickCase& c : kMagickCases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.File("made.jpg");
        RunCommand("convert '" + source + "' " + c.options + " '" + path + "'");
        ASSERT_EQ(RunCommand("identify -format '%w %h %[colorspace]' '" + path + "'"),
                  std::string("67 45 ") + c.colourSpace);
        Image read;
        ::testing::internal::CaptureStderr();
        ASSERT_EQ(ReadImageFile(path, {}, &read), kNoErr) << LastImageError();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(read.width, 67);
        EXPECT_EQ(read.height, 45);
        EXPECT_EQ(read.mode, c.mode);
        EXPECT_EQ(read.planes, PlanesFor(c.mode));
        ExpectClose(read.pixels, DecodedByImageMagick(path, c.mode), 1.0, 8);
    }
}

struct LibjpegCase {
    const char* what;
    PixelMode mode;
    J_COLOR_SPACE stored;
    bool progressive, arithmetic;
    unsigned restartRows;
};

constexpr LibjpegCase kLibjpegCases[] = {
    {"YCCK with an Adobe marker", PixelMode::Cmyk, JCS_YCCK, false, false, 0},
    {"YCCK, progressive", PixelMode::Cmyk, JCS_YCCK, true, false, 0},
    {"RGB stored as RGB (Adobe transform 0)", PixelMode::Rgb, JCS_RGB, false, false, 0},
    {"arithmetic coding", PixelMode::Rgb, JCS_UNKNOWN, false, true, 0},
    {"arithmetic coding, progressive", PixelMode::Rgb, JCS_UNKNOWN, true, true, 0},
    {"restart markers every row", PixelMode::Rgb, JCS_UNKNOWN, false, false, 1},
    {"grey with restart markers", PixelMode::Grey, JCS_UNKNOWN, false, false, 2},
};

TEST(JpegFile, ReadsOtherLayoutsAsWrittenAndAsImageMagickDoes)
{
    TempFolder folder;
    for (const LibjpegCase& c : kLibjpegCases) {
        SCOPED_TRACE(c.what);
        const Image written = Picture(53, 38, c.mode);
        JpegInput input;
        input.image = &written;
        input.stored = c.stored;
        input.quality = 95;
        input.progressive = c.progressive;
        input.arithmetic = c.arithmetic;
        input.restartRows = c.restartRows;
        input.invertInks = c.mode == PixelMode::Cmyk;  // the Adobe marker's convention
        const std::string path = folder.File("libjpeg.jpg");
        WriteBytes(path, EncodeWithLibjpeg(input));
        Image read;
        ASSERT_EQ(ReadImageFile(path, {}, &read), kNoErr) << LastImageError();
        EXPECT_EQ(read.mode, c.mode);
        ASSERT_EQ(read.pixels.size(), written.pixels.size());
        ExpectClose(read.pixels, written.pixels, 3.0, 40);  // what JPEG loses at quality 95
        if (HaveImageMagick()) {
            ExpectClose(read.pixels, DecodedByImageMagick(path, c.mode), 1.0, 8);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The Exif orientation.

// A picture of 3 x 2 blocks of 8 x 8 pixels, each block one flat colour, stored at full chroma
// and high quality, so that each block's centre survives the compression nearly exactly.
constexpr std::uint8_t kBlockColours[6][3] = {
    {250, 20, 20}, {20, 250, 20}, {20, 20, 250},     // top row: red, green, blue
    {250, 250, 20}, {20, 250, 250}, {250, 20, 250},  // bottom row: yellow, cyan, magenta
};

Image BlockPicture()
{
    Image image;
    image.width = 24;
    image.height = 16;
    image.mode = PixelMode::Rgb;
    image.planes = 3;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            image.pixels.insert(image.pixels.end(), kBlockColours[(y / 8) * 3 + x / 8],
                                kBlockColours[(y / 8) * 3 + x / 8] + 3);
    return image;
}

Bytes JpegWithExif(const Image& image, const std::vector<Bytes>& app1)
{
    JpegInput input;
    input.image = &image;
    input.quality = 100;
    input.fullChroma = true;
    input.app1 = app1;
    return EncodeWithLibjpeg(input);
}

enum Corner { TopLeft, TopRight, BottomRight, BottomLeft };

// The colour at the centre of the 8 x 8 block in `corner` of the upright picture.
Bytes CornerColour(const Image& image, Corner corner)
{
    const int x = corner == TopLeft || corner == BottomLeft ? 4 : image.width - 5;
    const int y = corner == TopLeft || corner == TopRight ? 4 : image.height - 5;
    const std::size_t at = (std::size_t(y) * image.width + x) * 3;
    return Bytes(image.pixels.begin() + at, image.pixels.begin() + at + 3);
}

struct OrientationCase {
    int orientation;
    const char* what;
    Corner firstPixel;   // where the stored top-left pixel is seen
    Corner endOfRow;     // where the end of the stored first row is seen
};

constexpr OrientationCase kOrientations[] = {
    {1, "as stored", TopLeft, TopRight},
    {2, "mirrored", TopRight, TopLeft},
    {3, "half turn", BottomRight, BottomLeft},
    {4, "flipped", BottomLeft, BottomRight},
    {5, "transposed", TopLeft, BottomLeft},
    {6, "a turn clockwise", TopRight, BottomRight},
    {7, "transverse", BottomRight, TopRight},
    {8, "a turn counter-clockwise", BottomLeft, TopLeft},
};

TEST(JpegFile, TheExifOrientationTurnsThePictureUpright)
{
    TempFolder folder;
    const Image stored = BlockPicture();
    const Bytes red(kBlockColours[0], kBlockColours[0] + 3);
    const Bytes blue(kBlockColours[2], kBlockColours[2] + 3);
    for (const bool bigEndian : {false, true}) {
        for (const OrientationCase& c : kOrientations) {
            SCOPED_TRACE(std::string(c.what) + (bigEndian ? ", big-endian" : ", little-endian"));
            const std::string path = folder.File("oriented.jpg");
            WriteBytes(path, JpegWithExif(stored, {ExifSegment(c.orientation, bigEndian)}));
            Image read;
            ASSERT_EQ(ReadImageFile(path, {}, &read), kNoErr) << LastImageError();
            const bool turned = c.orientation >= 5;
            EXPECT_EQ(read.width, turned ? 16 : 24);
            EXPECT_EQ(read.height, turned ? 24 : 16);
            ExpectClose(CornerColour(read, c.firstPixel), red, 3.0, 6);
            ExpectClose(CornerColour(read, c.endOfRow), blue, 3.0, 6);
            if (HaveImageMagick()) {
                ExpectClose(read.pixels, DecodedByImageMagick(path, PixelMode::Rgb, "-auto-orient"),
                            0.5, 4);
            }
        }
    }
}

TEST(JpegFile, OnlyAWellFormedOrientationTurnsThePicture)
{
    TempFolder folder;
    const Image stored = BlockPicture();
    Bytes shortDirectory = ExifSegment(6, false);
    shortDirectory.resize(6 + 8 + 2 + 12 + 6);  // cut inside the orientation entry
    Bytes hugeCount = ExifSegment(6, true);
    lc::StoreBE16(hugeCount.data() + 14, 0xFFFF);
    Bytes directoryPastEnd = ExifSegment(6, false);
    lc::StoreLE32(directoryPastEnd.data() + 10, 0xFFFFFFF0u);
    Bytes badOrder = ExifSegment(6, false);
    badOrder[6] = 'X';
    Bytes badMagic = ExifSegment(6, true);
    badMagic[9] = 43;
    const Bytes xmp = {'h', 't', 't', 'p', ':', '/', '/', 'n', 's', 0, '<', 'x', '/', '>'};

    struct ExifCase { const char* what; std::vector<Bytes> app1; bool turned; };
    const ExifCase cases[] = {
        {"no Exif segment", {}, false},
        {"orientation 0", {ExifSegment(0, false)}, false},
        {"orientation 9", {ExifSegment(9, true)}, false},
        {"the directory cut short", {shortDirectory}, false},
        {"an entry count past the segment: the entries inside it count", {hugeCount}, true},
        {"a directory offset past the segment", {directoryPastEnd}, false},
        {"an unknown byte order", {badOrder}, false},
        {"a header that is not 42", {badMagic}, false},
        {"a bare Exif name", {Bytes{'E', 'x', 'i', 'f', 0, 0}}, false},
        {"the orientation as a LONG", {ExifSegment(6, false, 4)}, true},
        {"an XMP segment before the Exif one", {xmp, ExifSegment(6, true)}, true},
    };
    for (const ExifCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.File("exif.jpg");
        WriteBytes(path, JpegWithExif(stored, c.app1));
        Image read;
        ASSERT_EQ(ReadImageFile(path, {}, &read), kNoErr) << LastImageError();
        EXPECT_EQ(read.width, c.turned ? 16 : 24);
        EXPECT_EQ(read.height, c.turned ? 24 : 16);
    }
}

// ---------------------------------------------------------------------------------------------
// Damaged and oversize input.

// The offset of the first marker `code` (the byte after 0xFF) in a JPEG stream.
std::size_t MarkerAt(const Bytes& jpeg, std::uint8_t code)
{
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == code)
            return i;
    return 0;
}

// A copy with the start-of-frame's precision and size (offsets 4, 5 and 7 after the marker)
// replaced.
Bytes WithFrame(Bytes jpeg, int precision, std::uint16_t width, std::uint16_t height,
                std::uint8_t frameMarker = 0xC0)
{
    const std::size_t frame = MarkerAt(jpeg, frameMarker);
    EXPECT_NE(frame, 0u);
    jpeg[frame + 4] = static_cast<std::uint8_t>(precision);
    lc::StoreBE16(jpeg.data() + frame + 5, height);
    lc::StoreBE16(jpeg.data() + frame + 7, width);
    return jpeg;
}

TEST(JpegFile, RefusesDamagedFilesWithAReasonAndLeavesTheImageAlone)
{
    TempFolder folder;
    const Image picture = Picture(64, 48, PixelMode::Rgb);
    JpegInput input;
    input.image = &picture;
    const Bytes good = EncodeWithLibjpeg(input);
    JpegInput restartInput = input;
    restartInput.restartRows = 1;
    const Bytes restarts = EncodeWithLibjpeg(restartInput);
    const std::size_t scan = MarkerAt(good, 0xDA);
    ASSERT_GT(scan, 0u);

    Bytes extraneous = good;  // stray bytes between two markers of the header
    extraneous.insert(extraneous.begin() + static_cast<std::ptrdiff_t>(MarkerAt(good, 0xC0)),
                      {0x12, 0x34, 0x56});
    Bytes wrongRestart = restarts;  // the first restart marker numbered 5 instead of 0
    const std::size_t restart = MarkerAt(restarts, 0xD0);
    ASSERT_GT(restart, 0u);
    wrongRestart[restart + 1] = 0xD5;

    const BadCase cases[] = {
        {"the start marker alone", {0xFF, 0xD8, 0xFF}, kErrImageDamaged, "damaged JPEG"},
        {"cut inside the header", Bytes(good.begin(), good.begin() + scan / 2), kErrImageDamaged,
         "damaged JPEG"},
        {"cut right after the scan header", Bytes(good.begin(), good.begin() + scan + 20),
         kErrImageDamaged, "damaged JPEG"},
        {"cut in half", Bytes(good.begin(), good.begin() + good.size() / 2), kErrImageDamaged,
         "damaged JPEG"},
        {"without its end marker", Bytes(good.begin(), good.end() - 2), kErrImageDamaged,
         "damaged JPEG"},
        {"extraneous bytes before a marker", extraneous, kErrImageDamaged, "damaged JPEG"},
        {"a restart marker out of order", wrongRestart, kErrImageDamaged, "damaged JPEG"},
        {"a height of 0", WithFrame(good, 8, 64, 0), kErrImageDamaged, "damaged JPEG"},
        {"12-bit samples", WithFrame(good, 12, 64, 48), kErrImageUnsupported, "unsupported JPEG"},
        {"65000 x 65000 RGB", WithFrame(good, 8, 65000, 65000), kErrImageTooLarge, "2^31"},
    };
    for (const BadCase& c : cases)
        ExpectRefused(c, folder.File("bad.jpg"));
}

TEST(JpegFile, AProgressiveFileCountsItsCoefficientsAgainstTheLimit)
{
    // A narrow progressive picture: its pixels fit a limit of 100 KB, but the coefficients
    // libjpeg keeps while the scans come in (one 8 x 8 block of 128 bytes per 8 pixels of
    // height) do not.
    Image tall;
    tall.width = 1;
    tall.height = 20000;
    tall.mode = PixelMode::Grey;
    tall.planes = 1;
    tall.pixels.assign(20000, 128);
    JpegInput input;
    input.image = &tall;
    input.progressive = true;
    const Bytes progressive = EncodeWithLibjpeg(input);
    input.progressive = false;
    const Bytes baseline = EncodeWithLibjpeg(input);
    constexpr std::uint64_t kLimit = 100 * 1024;
    Image read;
    EXPECT_EQ(ReadImageBytes(progressive.data(), progressive.size(), "tall.jpg", {}, &read, kLimit),
              kErrImageTooLarge);
    EXPECT_EQ(NamedTimes(LastImageError(), "tall.jpg"), 1) << LastImageError();
    EXPECT_EQ(ReadImageBytes(baseline.data(), baseline.size(), "tall.jpg", {}, &read, kLimit), kNoErr)
        << LastImageError();
    EXPECT_EQ(read.height, 20000);
    EXPECT_EQ(ReadImageBytes(progressive.data(), progressive.size(), "tall.jpg", {}, &read), kNoErr)
        << LastImageError();
}

// ---------------------------------------------------------------------------------------------
// Writing.

struct WriteCase {
    const char* name;
    PixelMode mode;
    const char* colourSpace;  // as identify names it
};

constexpr WriteCase kWrites[] = {
    {"rgb.jpg", PixelMode::Rgb, "sRGB"},      {"grey.jpeg", PixelMode::Grey, "Gray"},
    {"cmyk.jpg", PixelMode::Cmyk, "CMYK"},    {"upper.JPG", PixelMode::Rgb, "sRGB"},
    {"upper.JPEG", PixelMode::Grey, "Gray"},
};

TEST(JpegFile, WritesByTheExtensionAndReadsBackClose)
{
    TempFolder folder;
    for (const WriteCase& c : kWrites) {
        SCOPED_TRACE(c.name);
        const Image written = Picture(61, 37, c.mode);
        ASSERT_EQ(WriteImageFile(folder.File(c.name), written), kNoErr) << LastImageError();
        EXPECT_EQ(written.pixels, Picture(61, 37, c.mode).pixels);
        const Bytes file = ReadBytes(folder.File(c.name));
        ASSERT_GE(file.size(), 3u);
        EXPECT_EQ(file[0], 0xFF);
        EXPECT_EQ(file[1], 0xD8);
        Image read;
        ASSERT_EQ(ReadImageFile(folder.File(c.name), {}, &read), kNoErr) << LastImageError();
        EXPECT_EQ(read.width, 61);
        EXPECT_EQ(read.height, 37);
        EXPECT_EQ(read.mode, c.mode);
        ExpectClose(read.pixels, written.pixels, 2.5, 48);  // quality 90, chroma at a quarter
    }
}

TEST(JpegFile, ImageMagickReadsWhatWeWriteAsWeMeantIt)
{
    // The settings (quality 90, 4:2:0 for colour) and, for CMYK, the inversion that goes with
    // the Adobe marker: ImageMagick reads the same inks back.
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick is not installed";
    TempFolder folder;
    for (const WriteCase& c : kWrites) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File(c.name);
        const Image written = Picture(61, 37, c.mode);
        ASSERT_EQ(WriteImageFile(path, written), kNoErr) << LastImageError();
        EXPECT_EQ(RunCommand("identify -format '%w %h %[colorspace] %z %Q' '" + path + "' 2>&1"),
                  std::string("61 37 ") + c.colourSpace + " 8 90");
        if (c.mode == PixelMode::Rgb) {
            EXPECT_EQ(RunCommand("identify -format '%[jpeg:sampling-factor]' '" + path + "'"),
                      "2x2,1x1,1x1");
        }
        Image read;
        ASSERT_EQ(ReadImageFile(path, {}, &read), kNoErr) << LastImageError();
        ExpectClose(DecodedByImageMagick(path, c.mode), read.pixels, 1.0, 8);
        ExpectClose(DecodedByImageMagick(path, c.mode), written.pixels, 2.5, 48);
    }
}

TEST(JpegFile, RefusesWhatJpegCannotHoldAndLeavesTheOldFile)
{
    TempFolder folder;
    const std::string path = folder.File("old.jpg");
    ASSERT_EQ(WriteImageFile(path, Picture(8, 8, PixelMode::Grey)), kNoErr);
    const Bytes old = ReadBytes(path);
    Image wide;
    wide.width = 70000;
    wide.height = 1;
    wide.mode = PixelMode::Grey;
    wide.planes = 1;
    wide.pixels.assign(70000, 0);
    EXPECT_EQ(WriteImageFile(path, wide), kErrImageUnsupported);
    EXPECT_EQ(NamedTimes(LastImageError(), path), 1) << LastImageError();
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"old.jpg"});
}

TEST(JpegFile, AFailedWriteAtAnyStepLeavesTheOldFile)
{
    // The JPEG writer hands libjpeg's output to the file 64 KB at a time: a picture of noise
    // makes several writes, and each of them, the creation, the flush and the rename fail in
    // turn.
    TempFolder folder;
    Image newImage = Pattern(600, 400, PixelMode::Rgb);
    std::uint32_t state = 7;
    for (std::uint8_t& sample : newImage.pixels) {
        state = state * 1103515245u + 12345u;
        sample = static_cast<std::uint8_t>(state >> 24);
    }
    const int failures =
        FailEveryWriteStep(folder, "target.jpg", Picture(40, 30, PixelMode::Grey), newImage, false);
    EXPECT_GE(failures, 5);  // the creation, two data writes or more, the flush and the rename
}

TEST(JpegFile, ReadsTheContentNotTheName)
{
    TempFolder folder;
    ASSERT_EQ(WriteImageFile(folder.File("a.jpg"), Picture(16, 16, PixelMode::Rgb)), kNoErr);
    std::rename(folder.File("a.jpg").c_str(), folder.File("a.tif").c_str());
    Image read;
    ASSERT_EQ(ReadImageFile(folder.File("a.tif"), {}, &read), kNoErr) << LastImageError();
    EXPECT_EQ(read.mode, PixelMode::Rgb);
}

}  // namespace
