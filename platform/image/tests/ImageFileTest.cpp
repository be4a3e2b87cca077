/*
 * Tests reading PNG and TIFF files into 8-bit images and writing such images back. Raw files come
 * from libpng and libtiff through WriteRawPng and WriteRawTiff, driven by tables that pair a
 * layout with the pixels expected from it. The same tables are used twice, against fixed answers
 * and against ImageMagick where it is installed. Other tests feed damaged or oversize input, break
 * writes at successive steps, and check the error code, the message and what is left on disk. Each
 * test works in its own temporary folder, and LastImageError has to be read before the next image
 * call.
 */
#include "platform/image/ImageFile.h"

#include "platform/image/ImageFileInternal.h"
#include "platform/image/tests/ImageTestSupport.h"
#include "platform/base/ByteOrder.h"

#include <gtest/gtest.h>

#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using lc::ErrCode;
using lc::kNoErr;
using namespace lc::image;
using namespace lc::image::testing;

// ---------------------------------------------------------------------------------------------
// Inputs written with libpng and libtiff directly, in layouts our writer never produces.

struct PngInput {
    // The colour type and depth are passed to libpng as they are, so a case must pick a pair PNG
    // permits, such as a palette with at most 8 bits.
    int colourType;
    int depth;
    std::vector<png_color> palette;
    Bytes transparency;         // palette alphas, or one grey value (two bytes, big-endian)
    bool interlaced = false;
};

void WriteRawPng(const std::string& path, std::uint32_t width, std::uint32_t height,
                 const PngInput& input, const std::vector<Bytes>& rows)
{
    // The ASSERT below returns from this helper only. The calling test goes on and fails at its
    // own read.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // With null handlers and no setjmp, a libpng error aborts the test program, so the inputs
    // given here must be ones libpng accepts.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    // The header fields come first, because libpng checks the palette and the transparency against
    // the colour type set here.
    png_set_IHDR(png, info, width, height, input.depth, input.colourType,
                 input.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!input.palette.empty())
        png_set_PLTE(png, info, input.palette.data(), static_cast<int>(input.palette.size()));
    if (!input.transparency.empty()) {
        // A palette image stores one alpha per entry, in order. A grey image instead names a
        // single value that counts as clear.
        if (input.colourType == PNG_COLOR_TYPE_PALETTE) {
            png_set_tRNS(png, info, input.transparency.data(),
                         static_cast<int>(input.transparency.size()), nullptr);
        } else {
            png_color_16 grey{};
            // PNG keeps this value in 16 bits whatever the depth, so the bytes {0, 7} name grey 7.
            grey.gray = lc::LoadBE16(input.transparency.data());
            png_set_tRNS(png, info, nullptr, 0, &grey);
        }
    }
    png_write_info(png, info);
    std::vector<png_bytep> pointers;
    // libpng wants pointers to writable rows, so the rows are copied. The copies must live until
    // png_write_image returns, since the pointers lead into them.
    std::vector<Bytes> copies = rows;
    for (Bytes& row : copies)
        pointers.push_back(row.data());
    // Takes all rows at once and runs the interlace passes itself, so interlaced and plain images
    // share this call.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// The defaults describe an uncompressed 8-bit grey image in strips. A case changes just the fields
// that make its layout different.
struct TiffInput {
    std::uint16_t bits = 8;
    std::uint16_t samples = 1;
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::vector<std::uint16_t> extras;     // extra-sample kinds
    std::vector<std::uint16_t> colourMap;  // red, green, blue entries one after the other
    bool tiled = false;
    bool bigEndian = false;
    std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    std::uint16_t compression = COMPRESSION_NONE;
};

// `planes` holds the image's rows packed as the file stores them, one buffer for contiguous
// samples or one per sample for separate planes; 16-bit samples are in host order.
void WriteRawTiff(const std::string& path, std::uint32_t width, std::uint32_t height,
                  const TiffInput& input, const std::vector<Bytes>& planes)
{
    // The letter after w forces the byte order of the file whatever the host uses. When the two
    // differ, libtiff swaps 16-bit samples on the way out, which is why callers pass them in host
    // order.
    TIFF* tiff = TIFFOpen(path.c_str(), input.bigEndian ? "wb" : "wl");
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, input.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, input.samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, input.photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, input.planar);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, input.sampleFormat);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, input.compression);
    // Lets the caller hand over RGB samples while libtiff converts them to YCbCr. The tag belongs
    // to the JPEG codec, so it can be set only after the compression has been.
    if (input.compression == COMPRESSION_JPEG)
        TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    if (!input.extras.empty())
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, static_cast<std::uint16_t>(input.extras.size()),
                     input.extras.data());
    if (!input.colourMap.empty()) {
        // The map is cut into three equal parts: 768 values give 256 each of red, green and blue.
        const std::size_t n = input.colourMap.size() / 3;
        TIFFSetField(tiff, TIFFTAG_COLORMAP, input.colourMap.data(), input.colourMap.data() + n,
                     input.colourMap.data() + 2 * n);
    }
    // In separate planes a row holds one sample per pixel; otherwise it holds all samples of the
    // pixel side by side.
    const std::size_t perPlane = input.planar == PLANARCONFIG_SEPARATE ? 1 : input.samples;
    // Rows end on a whole byte: three 1-bit pixels take 1 byte, and three 4-bit pixels take 12
    // bits, so 2 bytes.
    const std::size_t rowBytes = (std::size_t(width) * perPlane * input.bits + 7) / 8;
    if (!input.tiled) {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 2u);  // several strips
        // The rows of one plane are written top to bottom before the next plane starts. Contiguous
        // data has a single buffer, so p stays 0.
        for (std::size_t p = 0; p < planes.size(); ++p)
            for (std::uint32_t y = 0; y < height; ++y)
                ASSERT_GE(TIFFWriteScanline(tiff, const_cast<std::uint8_t*>(planes[p].data()) +
                                                      y * rowBytes,
                                            y, static_cast<std::uint16_t>(p)),
                          0);
    } else {
        // TIFF wants tile sides in multiples of 16, so this is the smallest tile and keeps the
        // test images small.
        constexpr std::uint32_t kTile = 16;
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, kTile);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, kTile);
        // Tiles need pixels of whole bytes: a single 4-bit sample would give 0 here, so tiled
        // inputs must use 8 or 16 bits.
        const std::size_t pixelBytes = perPlane * input.bits / 8;
        for (std::size_t p = 0; p < planes.size(); ++p)
            for (std::uint32_t top = 0; top < height; top += kTile)
                for (std::uint32_t left = 0; left < width; left += kTile) {
                    // Starts as zeros, so the part of an edge tile that lies outside the image has
                    // a fixed content.
                    Bytes tile(kTile * kTile * pixelBytes, 0);
                    for (std::uint32_t r = 0; r < kTile && top + r < height; ++r) {
                        // Limits the copy at the right edge: in an image 20 wide, the tile at left
                        // 16 gets 4 columns.
                        const std::size_t columns = std::min(kTile, width - left);
                        // The tile and the image have different row lengths, so each row is copied
                        // on its own, from its place in the plane to the start of a tile row.
                        std::memcpy(tile.data() + r * kTile * pixelBytes,
                                    planes[p].data() + (top + r) * rowBytes + left * pixelBytes,
                                    columns * pixelBytes);
                    }
                    ASSERT_GE(TIFFWriteTile(tiff, tile.data(), left, top, 0,
                                            static_cast<std::uint16_t>(p)),
                              0);
                }
    }
    // Closing flushes the last strip and writes the directory. Before that the file cannot be read
    // back.
    TIFFClose(tiff);
}

Bytes Words16(std::initializer_list<std::uint16_t> values)
{
    Bytes bytes(values.size() * 2);
    // Copies the words as they lie in memory, which gives the host order WriteRawTiff asks for.
    std::memcpy(bytes.data(), std::data(values), bytes.size());
    return bytes;
}

// ---------------------------------------------------------------------------------------------
// Round trips.

struct RoundTripCase {
    PixelMode mode;
    const char* name;
    const char* colourSpace;  // as ImageMagick names it
};

// The writer picks the format from the extension, so the names cover both spellings of TIFF and an
// upper-case PNG. CMYK appears as TIFF only, because PNG has no such colour type.
constexpr RoundTripCase kRoundTrips[] = {
    {PixelMode::Grey, "grey.png", "Gray"},   {PixelMode::Rgb, "rgb.png", "sRGB"},
    {PixelMode::Grey, "grey.tif", "Gray"},   {PixelMode::Rgb, "rgb.tiff", "sRGB"},
    {PixelMode::Cmyk, "cmyk.tif", "CMYK"},   {PixelMode::Rgb, "upper.PNG", "sRGB"},
};

TEST(ImageFile, RoundTripsEveryModeAndFormat)
{
    TempFolder folder;
    for (const RoundTripCase& c : kRoundTrips) {
        SCOPED_TRACE(c.name);
        const Image written = Pattern(37, 13, c.mode);  // odd sizes: no row padding hides
        ASSERT_EQ(WriteImageFile(folder.File(c.name), written), kNoErr) << LastImageError();
        // A successful call must leave an empty message, so that an old reason is not taken for a
        // new one.
        EXPECT_STREQ(LastImageError(), "");
        EXPECT_EQ(written.pixels, Pattern(37, 13, c.mode).pixels);  // the writer only reads them
        Image read;
        ASSERT_EQ(ReadImageFile(folder.File(c.name), {}, &read), kNoErr) << LastImageError();
        EXPECT_EQ(read.width, written.width);
        EXPECT_EQ(read.height, written.height);
        EXPECT_EQ(read.mode, written.mode);
        EXPECT_EQ(read.planes, written.planes);
        EXPECT_EQ(read.pixels, written.pixels);
    }
}

TEST(ImageFile, ImageMagickReadsWhatWeWrite)
{
    // The shell's command -v prints a path when the tool exists and nothing when it does not, so
    // empty output means the test has to be skipped.
    if (RunCommand("command -v identify").empty())
        GTEST_SKIP() << "ImageMagick's identify is not installed";
    TempFolder folder;
    for (const RoundTripCase& c : kRoundTrips) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(WriteImageFile(folder.File(c.name), Pattern(37, 13, c.mode)), kNoErr);
        const std::string said =
            RunCommand("identify -format '%w %h %[colorspace] %z' '" + folder.File(c.name) + "' 2>&1");
        // The exact match also catches a warning, since stderr is merged into the output. For an
        // RGB file it expects 37 13 sRGB 8.
        EXPECT_EQ(said, std::string("37 13 ") + c.colourSpace + " 8");
    }
}

TEST(ImageFile, ImageMagickSeesTheSamePixels)
{
    if (RunCommand("command -v identify").empty())
        GTEST_SKIP() << "ImageMagick is not installed";
    TempFolder folder;
    for (const char* name : {"p.png", "p.tif"}) {
        SCOPED_TRACE(name);
        const Image written = Pattern(5, 4, PixelMode::Rgb);
        ASSERT_EQ(WriteImageFile(folder.File(name), written), kNoErr);
        // Pixel (3, 2), as 8-bit RGB integers.
        const std::string said = RunCommand("identify -format '%[fx:int(255*p{3,2}.r+.5)],"
                                            "%[fx:int(255*p{3,2}.g+.5)],%[fx:int(255*p{3,2}.b+.5)]' '" +
                                            folder.File(name) + "'");
        // Row 2 of a picture 5 wide, column 3, three samples per pixel: (10 + 3) * 3 = 39, the red
        // sample of that pixel.
        const std::size_t at = (2 * 5 + 3) * 3;
        EXPECT_EQ(said, std::to_string(written.pixels[at]) + "," +
                            std::to_string(written.pixels[at + 1]) + "," +
                            std::to_string(written.pixels[at + 2]));
    }
}

// ---------------------------------------------------------------------------------------------
// PNG inputs.

struct PngCase {
    // One PNG layout with the pixels it must decode to. The rows are packed as the file stores
    // them, so several pixels can share a byte.
    const char* what;
    std::uint32_t width, height;
    PngInput input;
    std::vector<Bytes> rows;
    PixelMode mode;
    Bytes expected;  // with the default options: alpha over white
};

std::vector<PngCase> PngCases()
{
    // Three colours that differ in each channel, so a wrong index or swapped channels change the
    // result.
    const std::vector<png_color> palette = {{255, 0, 0}, {0, 128, 255}, {10, 20, 30}};
    // Small depths are stretched to the full range: 2-bit values are multiplied by 85, 4-bit
    // values by 17. Alpha mixes with white: 200 at alpha 128 is 200 * 128 / 255 + 255 * 127 / 255
    // = 100.39 + 127, so 227. The 2-bit palette byte 0b10010000 reads from the left as entries 2,
    // 1 and 0.
    std::vector<PngCase> cases = {
        {"1-bit grey is scaled to 0 and 255", 3, 2, {PNG_COLOR_TYPE_GRAY, 1, {}, {}},
         {{0b10100000}, {0b01000000}}, PixelMode::Grey, {255, 0, 255, 0, 255, 0}},
        {"2-bit grey is scaled", 4, 1, {PNG_COLOR_TYPE_GRAY, 2, {}, {}}, {{0b00011011}},
         PixelMode::Grey, {0, 85, 170, 255}},
        {"4-bit grey is scaled", 3, 1, {PNG_COLOR_TYPE_GRAY, 4, {}, {}}, {{0x05, 0xF0}},
         PixelMode::Grey, {0, 85, 255}},
        // Rounded, not the high byte: 0x12FF is 18.92 x 257, 0xFF00 is 254.0 x 257 + 2.
        {"16-bit grey is rounded to the nearest 8-bit value", 3, 1,
         {PNG_COLOR_TYPE_GRAY, 16, {}, {}}, {{0x12, 0xFF, 0xAB, 0xCD, 0xFF, 0x00}},
         PixelMode::Grey, {0x13, 0xAB, 0xFE}},
        {"16-bit RGB is rounded", 1, 1, {PNG_COLOR_TYPE_RGB, 16, {}, {}},
         {{0x01, 0xFF, 0x80, 0x00, 0xFF, 0xFF}}, PixelMode::Rgb, {0x02, 0x80, 0xFF}},
        {"2-bit palette is expanded to RGB", 3, 1, {PNG_COLOR_TYPE_PALETTE, 2, palette, {}},
         {{0b10010000}}, PixelMode::Rgb, {10, 20, 30, 0, 128, 255, 255, 0, 0}},
        {"palette transparency is filled", 3, 1,
         {PNG_COLOR_TYPE_PALETTE, 8, palette, {0, 255, 128}}, {{0, 1, 2}}, PixelMode::Rgb,
         {255, 255, 255, 0, 128, 255, 132, 137, 142}},
        {"a transparent grey value is filled", 2, 1, {PNG_COLOR_TYPE_GRAY, 8, {}, {0, 7}},
         {{7, 9}}, PixelMode::Grey, {255, 9}},
        {"grey and alpha", 3, 1, {PNG_COLOR_TYPE_GRAY_ALPHA, 8, {}, {}},
         {{100, 0, 100, 255, 100, 128}}, PixelMode::Grey, {255, 100, 177}},
        {"16-bit grey and alpha", 1, 1, {PNG_COLOR_TYPE_GRAY_ALPHA, 16, {}, {}},
         {{100, 1, 128, 200}}, PixelMode::Grey, {177}},
        {"RGBA", 2, 1, {PNG_COLOR_TYPE_RGB_ALPHA, 8, {}, {}},
         {{200, 100, 50, 255, 200, 100, 50, 128}}, PixelMode::Rgb, {200, 100, 50, 227, 177, 152}},
    };
    // Interlaced: seven passes put back together.
    PngCase interlaced{"interlaced RGB", 9, 7, {PNG_COLOR_TYPE_RGB, 8, {}, {}, true}, {},
                       PixelMode::Rgb, {}};
    // At 9 x 7 none of the seven interlace passes is empty, so each of them has to be placed
    // correctly.
    const Image pattern = Pattern(9, 7, PixelMode::Rgb);
    // A row is 9 pixels of 3 bytes, which gives the 27.
    for (int y = 0; y < 7; ++y)
        interlaced.rows.emplace_back(pattern.pixels.begin() + y * 27, pattern.pixels.begin() + y * 27 + 27);
    interlaced.expected = pattern.pixels;
    cases.push_back(interlaced);
    return cases;
}

TEST(ImageFile, ReadsPngLayouts)
{
    TempFolder folder;
    for (const PngCase& c : PngCases()) {
        SCOPED_TRACE(c.what);
        // The same path is overwritten for each case, so the file must be read before the next one
        // is written.
        const std::string path = folder.File("in.png");
        WriteRawPng(path, c.width, c.height, c.input, c.rows);
        Image read;
        ASSERT_EQ(ReadImageFile(path, {}, &read), kNoErr) << LastImageError();
        EXPECT_EQ(read.width, static_cast<std::int32_t>(c.width));
        EXPECT_EQ(read.height, static_cast<std::int32_t>(c.height));
        EXPECT_EQ(read.mode, c.mode);
        // The plane count has to follow from the mode alone, so a dropped alpha channel must not
        // be counted.
        EXPECT_EQ(read.planes, PlanesFor(c.mode));
        EXPECT_EQ(read.pixels, c.expected);
    }
}

// ---------------------------------------------------------------------------------------------
// TIFF inputs.

struct TiffCase {
    // One TIFF layout with its expected pixels. planes holds one buffer for contiguous samples or
    // one per sample for separate planes, as WriteRawTiff expects.
    const char* what;
    std::uint32_t width, height;
    TiffInput input;
    std::vector<Bytes> planes;
    PixelMode mode;
    Bytes expected;
};

std::vector<TiffCase> TiffCases()
{
    // The layouts are built by copying a base and changing a field or two. A change to a base such
    // as rgb or cmyk therefore reaches the cases derived from it.
    TiffInput grey16;
    grey16.bits = 16;
    grey16.bigEndian = true;
    TiffInput minIsWhite;
    minIsWhite.photometric = PHOTOMETRIC_MINISWHITE;
    // A copy of min-is-white, so a set bit is black: the bits 1, 0, 1 must read as 0, 255, 0.
    TiffInput bilevel = minIsWhite;
    bilevel.bits = 1;
    TiffInput grey4;
    grey4.bits = 4;
    TiffInput rgb;
    rgb.samples = 3;
    rgb.photometric = PHOTOMETRIC_RGB;
    TiffInput rgbSeparate = rgb;
    rgbSeparate.planar = PLANARCONFIG_SEPARATE;
    TiffInput rgb16 = rgb;
    rgb16.bits = 16;
    TiffInput rgba = rgb;
    rgba.samples = 4;
    rgba.extras = {EXTRASAMPLE_UNASSALPHA};
    TiffInput greyPremultiplied;
    greyPremultiplied.samples = 2;
    greyPremultiplied.planar = PLANARCONFIG_SEPARATE;
    // The stored colour is already multiplied by its alpha, so only the white share is added: 50
    // at alpha 128 gives 50 + 127 = 177, and the clear pixel gives 255.
    greyPremultiplied.extras = {EXTRASAMPLE_ASSOCALPHA};
    TiffInput greyUnknownExtra;
    greyUnknownExtra.samples = 2;
    // The second sample has no stated meaning and must not be used as cover: grey 10 beside a 0
    // stays 10 and does not turn white.
    greyUnknownExtra.extras = {EXTRASAMPLE_UNSPECIFIED};
    TiffInput palette8;
    palette8.photometric = PHOTOMETRIC_PALETTE;
    // 256 reds, then 256 greens, then 256 blues, so entry 1 sits at indices 1, 257 and 513.
    palette8.colourMap.assign(3 * 256, 0);
    palette8.colourMap[0] = 0xFFFF;                                        // red of 0
    palette8.colourMap[1] = 0x1234, palette8.colourMap[256 + 1] = 0x5678,  // entry 1
        palette8.colourMap[512 + 1] = 0x9ABC;
    TiffInput palette4 = palette8;
    palette4.bits = 4;
    // A map has as many entries as the depth can address, so 4 bits need 16 per colour and the
    // last entry is at 15, 31 and 47.
    palette4.colourMap.assign(3 * 16, 0);
    // The blue 0xFF00 tells rounding from taking the high byte: 65,280 / 257 = 254.01, so 0xFE and
    // not 0xFF.
    palette4.colourMap[15] = 0x8000, palette4.colourMap[16 + 15] = 0x4000,
        palette4.colourMap[32 + 15] = 0xFF00;
    TiffInput cmyk;
    cmyk.samples = 4;
    cmyk.photometric = PHOTOMETRIC_SEPARATED;
    TiffInput cmykAlpha = cmyk;
    cmykAlpha.samples = 5;
    // Alpha acts on ink here. White paper has no ink, so cover only scales it: 200 * 128 / 255 =
    // 100.39, which gives 100.
    cmykAlpha.extras = {EXTRASAMPLE_UNASSALPHA};
    TiffInput cmykSeparate = cmyk;
    cmykSeparate.planar = PLANARCONFIG_SEPARATE;

    std::vector<TiffCase> cases = {
        {"8-bit grey", 3, 2, {}, {{0, 1, 2, 253, 254, 255}}, PixelMode::Grey, {0, 1, 2, 253, 254, 255}},
        {"16-bit grey from a big-endian file is rounded", 2, 1, grey16,
         {Words16({0x12FF, 0xABCD})}, PixelMode::Grey, {0x13, 0xAB}},
        {"min-is-white is inverted", 3, 1, minIsWhite, {{0, 55, 255}}, PixelMode::Grey,
         {255, 200, 0}},
        {"1-bit min-is-white", 3, 1, bilevel, {{0b10100000}}, PixelMode::Grey, {0, 255, 0}},
        {"4-bit grey is scaled", 3, 1, grey4, {{0x05, 0xF0}}, PixelMode::Grey, {0, 85, 255}},
        {"RGB contiguous", 2, 1, rgb, {{1, 2, 3, 4, 5, 6}}, PixelMode::Rgb, {1, 2, 3, 4, 5, 6}},
        {"RGB in separate planes", 2, 1, rgbSeparate, {{1, 4}, {2, 5}, {3, 6}}, PixelMode::Rgb,
         {1, 2, 3, 4, 5, 6}},
        {"16-bit RGB is rounded", 1, 1, rgb16, {Words16({0x01FF, 0x8000, 0xFF00})}, PixelMode::Rgb,
         {0x02, 0x80, 0xFE}},
        {"RGBA with unassociated alpha", 2, 1, rgba, {{200, 100, 50, 255, 200, 100, 50, 128}},
         PixelMode::Rgb, {200, 100, 50, 227, 177, 152}},
        {"grey with premultiplied alpha in separate planes", 2, 1, greyPremultiplied,
         {{50, 0}, {128, 0}}, PixelMode::Grey, {177, 255}},
        {"an extra sample that is not alpha is ignored", 2, 1, greyUnknownExtra,
         {{10, 0, 20, 255}}, PixelMode::Grey, {10, 20}},
        {"8-bit palette with a 16-bit map", 2, 1, palette8, {{0, 1}}, PixelMode::Rgb,
         {255, 0, 0, 0x12, 0x56, 0x9A}},
        {"4-bit palette, its 16-bit map rounded", 2, 1, palette4, {{0x0F}}, PixelMode::Rgb,
         {0, 0, 0, 0x80, 0x40, 0xFE}},
        {"CMYK stays CMYK", 2, 1, cmyk, {{1, 2, 3, 4, 5, 6, 7, 8}}, PixelMode::Cmyk,
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"CMYK alpha over white paper is less ink", 1, 1, cmykAlpha, {{200, 100, 50, 20, 128}},
         PixelMode::Cmyk, {100, 50, 25, 10}},
        {"CMYK in separate planes", 2, 1, cmykSeparate, {{1, 5}, {2, 6}, {3, 7}, {4, 8}},
         PixelMode::Cmyk, {1, 2, 3, 4, 5, 6, 7, 8}},
    };

    // Tiles that overhang the right and bottom edges, interleaved and in planes.
    const Image pattern = Pattern(20, 18, PixelMode::Rgb);
    // With tiles of 16, an image of 20 x 18 needs two by two. The right ones hold 4 image columns
    // and the bottom ones 2 image rows.
    TiffInput tiled = rgb;
    tiled.tiled = true;
    cases.push_back({"tiled RGB with partial edge tiles", 20, 18, tiled, {pattern.pixels},
                     PixelMode::Rgb, pattern.pixels});
    TiffInput tiledSeparate = rgbSeparate;
    tiledSeparate.tiled = true;
    std::vector<Bytes> planes(3);
    // Takes the interleaved samples apart: sample i belongs to colour i % 3, so each plane ends up
    // with 360 bytes.
    for (std::size_t i = 0; i < pattern.pixels.size(); ++i)
        planes[i % 3].push_back(pattern.pixels[i]);
    cases.push_back({"tiled RGB in separate planes", 20, 18, tiledSeparate, planes,
                     PixelMode::Rgb, pattern.pixels});
    return cases;
}

TEST(ImageFile, ReadsTiffLayouts)
{
    TempFolder folder;
    for (const TiffCase& c : TiffCases()) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.File("in.tif");
        // The data is written in the layout under test and read back with default options, so
        // alpha goes over white as the expected values assume.
        WriteRawTiff(path, c.width, c.height, c.input, c.planes);
        Image read;
        ASSERT_EQ(ReadImageFile(path, {}, &read), kNoErr) << LastImageError();
        EXPECT_EQ(read.width, static_cast<std::int32_t>(c.width));
        EXPECT_EQ(read.height, static_cast<std::int32_t>(c.height));
        EXPECT_EQ(read.mode, c.mode);
        EXPECT_EQ(read.planes, PlanesFor(c.mode));
        EXPECT_EQ(read.pixels, c.expected);
    }
}

TEST(ImageFile, ImageMagickDecodesOurInputsAlike)
{
    // The layouts with no 16-bit values and no alpha, where there is only one right answer.
    // ImageMagick takes floor(v / 257) of a 16-bit value where we round it (see
    // SixteenBitSamplesRoundToTheNearest), and how alpha meets the background is the caller's
    // choice.
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick is not installed";
    TempFolder folder;
    // Counts the comparisons really made, for the check at the end.
    int judged = 0;
    for (const TiffCase& c : TiffCases()) {
        // Colour maps are left out because their entries are 16-bit values, which the two programs
        // reduce differently.
        if (c.input.bits > 8 || !c.input.extras.empty() || !c.input.colourMap.empty())
            continue;
        SCOPED_TRACE(c.what);
        const std::string path = folder.File("judged.tif");
        WriteRawTiff(path, c.width, c.height, c.input, c.planes);
        Image read;
        ASSERT_EQ(ReadImageFile(path, {}, &read), kNoErr) << LastImageError();
        EXPECT_EQ(read.pixels, DecodedByImageMagick(path, read.mode));
        ++judged;
    }
    for (const PngCase& c : PngCases()) {
        // PNG palettes hold 8-bit colours, so a palette image stays in as long as it has no
        // transparency.
        if (c.input.depth > 8 || !c.input.transparency.empty() ||
            c.input.colourType == PNG_COLOR_TYPE_GRAY_ALPHA ||
            c.input.colourType == PNG_COLOR_TYPE_RGB_ALPHA)
            continue;
        SCOPED_TRACE(c.what);
        const std::string path = folder.File("judged.png");
        WriteRawPng(path, c.width, c.height, c.input, c.rows);
        Image read;
        ASSERT_EQ(ReadImageFile(path, {}, &read), kNoErr) << LastImageError();
        EXPECT_EQ(read.pixels, DecodedByImageMagick(path, read.mode));
        ++judged;
    }
    // Fails if the filters ever drop too much and the test passes by judging little. The tables
    // now give 10 TIFF and 5 PNG layouts, so a few may go.
    EXPECT_GE(judged, 12);
}

TEST(ImageFile, ReadsOtherTiffLayoutsAsRgb)
{
    // JPEG-compressed YCbCr is not ours to decode sample by sample; the general reader gives
    // RGB, close to what was written (the compression loses a little).
    if (!TIFFIsCODECConfigured(COMPRESSION_JPEG))
        GTEST_SKIP() << "libtiff without JPEG";
    TempFolder folder;
    TiffInput ycbcr;
    ycbcr.samples = 3;
    ycbcr.photometric = PHOTOMETRIC_YCBCR;
    ycbcr.compression = COMPRESSION_JPEG;
    Bytes flat;
    // A single flat colour has no edges for the compression to blur, which leaves just the small
    // errors of the colour conversion.
    for (int i = 0; i < 16 * 16; ++i)
        flat.insert(flat.end(), {200, 60, 90});
    const std::string path = folder.File("ycbcr.tif");
    TiffInput tiled = ycbcr;
    // JPEG works in whole blocks, and the two-row strips WriteRawTiff makes are too low for that.
    // One 16 x 16 tile holds the entire image.
    tiled.tiled = true;
    WriteRawTiff(path, 16, 16, tiled, {flat});
    Image read;
    ASSERT_EQ(ReadImageFile(path, {}, &read), kNoErr) << LastImageError();
    EXPECT_EQ(read.mode, PixelMode::Rgb);
    // An ASSERT, because the loop below indexes both buffers up to the size of flat.
    ASSERT_EQ(read.pixels.size(), flat.size());
    for (std::size_t i = 0; i < flat.size(); ++i)
        ASSERT_NEAR(read.pixels[i], flat[i], 6) << "sample " << i;
}

TEST(ImageFile, RefusesFloatingPointTiff)
{
    TempFolder folder;
    TiffInput floats;
    floats.bits = 32;
    floats.sampleFormat = SAMPLEFORMAT_IEEEFP;
    // Values between 0 and 1 are ordinary for float images. The refusal must come from the sample
    // format, not from odd data.
    const float values[2] = {0.25f, 0.75f};
    Bytes bytes(sizeof values);
    std::memcpy(bytes.data(), values, sizeof values);
    const std::string path = folder.File("float.tif");
    WriteRawTiff(path, 2, 1, floats, {bytes});
    Image read;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ReadImageFile(path, {}, &read), kErrImageUnsupported);
    // libtiff prints its complaints to stderr unless its handlers are replaced. The capture must
    // be empty, with the reason reported through LastImageError instead.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_NE(std::string(LastImageError()).find("unsupported TIFF"), std::string::npos)
        << LastImageError();
}

// ---------------------------------------------------------------------------------------------
// Alpha.

TEST(ImageFile, AlphaIsFilledWithTheGivenColourOrDropped)
{
    TempFolder folder;
    const std::string rgbaPath = folder.File("rgba.png");
    const std::string greyPath = folder.File("grey.png");
    // Opaque, clear and half-covered pixels.
    WriteRawPng(rgbaPath, 3, 1, {PNG_COLOR_TYPE_RGB_ALPHA, 8, {}, {}},
                {{200, 100, 50, 255, 200, 100, 50, 0, 200, 100, 50, 128}});
    WriteRawPng(greyPath, 2, 1, {PNG_COLOR_TYPE_GRAY_ALPHA, 8, {}, {}}, {{100, 0, 100, 128}});

    // Three different values, so a fill applied to the wrong channel shows. The half-covered red
    // is 200 * 128 / 255 + 10 * 127 / 255 = 105.4, so 105. A grey image takes the first value:
    // 50.2 + 5.0 gives 55.
    ReadOptions filled;
    filled.fill[0] = 10, filled.fill[1] = 20, filled.fill[2] = 30;
    ReadOptions dropped;
    // Without the fill, the stored colour comes through as it is, even where the pixel is fully
    // clear.
    dropped.fillAlpha = false;

    // The path is held by reference, so the two path strings must outlive the table.
    struct AlphaCase { const char* what; const std::string& path; ReadOptions options; Bytes expected; };
    const AlphaCase cases[] = {
        {"RGB over the fill", rgbaPath, filled, {200, 100, 50, 10, 20, 30, 105, 60, 40}},
        {"grey over the fill's first value", greyPath, filled, {10, 55}},
        {"RGB with alpha dropped", rgbaPath, dropped, {200, 100, 50, 200, 100, 50, 200, 100, 50}},
        {"grey with alpha dropped", greyPath, dropped, {100, 100}},
    };
    for (const AlphaCase& c : cases) {
        SCOPED_TRACE(c.what);
        Image read;
        ASSERT_EQ(ReadImageFile(c.path, c.options, &read), kNoErr) << LastImageError();
        EXPECT_EQ(read.pixels, c.expected);
    }
}

TEST(ImageFile, DroppedPremultipliedAlphaGivesTheStraightColour)
{
    TempFolder folder;
    TiffInput rgba;
    rgba.samples = 4;
    rgba.photometric = PHOTOMETRIC_RGB;
    // Associated alpha: the file holds colours already multiplied by their cover.
    rgba.extras = {EXTRASAMPLE_ASSOCALPHA};
    const std::string path = folder.File("premultiplied.tif");
    // (100, 50, 0) at half cover, stored multiplied; and a clear pixel.
    WriteRawTiff(path, 2, 1, rgba, {{50, 25, 0, 128, 0, 0, 0, 0}});
    // Dropping the alpha means dividing it out again: 50 * 255 / 128 = 99.6 gives 100, and 25
    // gives 50. A clear pixel has nothing to divide by and is expected as 0.
    ReadOptions dropped;
    dropped.fillAlpha = false;
    Image read;
    ASSERT_EQ(ReadImageFile(path, dropped, &read), kNoErr) << LastImageError();
    EXPECT_EQ(read.pixels, (Bytes{100, 50, 0, 0, 0, 0}));
}

// ---------------------------------------------------------------------------------------------
// Damaged and oversize input.

// A little-endian TIFF of one 8-bit strip whose header claims `width` x `height`; a palette
// image carries an all-black colour map.
//   offset  size  meaning
//   0       8     "II", 42, first directory at 8
//   8       2     9 or 10 entries of 12 bytes: tag, type, count, value or offset
//   then    4     no next directory
//   then    1     the one byte of pixel data
//   then    1536  the colour map, 3 x 256 16-bit values (palette only)
Bytes TinyTiffClaiming(std::uint32_t width, std::uint32_t height, std::uint16_t photometric)
{
    const bool palette = photometric == PHOTOMETRIC_PALETTE;
    const std::uint16_t entries = palette ? 10 : 9;
    // Adds up the parts listed above: 8 + 2 + 12 * 9 + 4 = 122 for grey and 134 with the tenth
    // entry of a palette image.
    const std::uint32_t pixelAt = 8 + 2 + 12u * entries + 4;
    // The header and the entry count, low byte first. The count takes two bytes, and 9 or 10 fits
    // in the first.
    Bytes bytes = {'I', 'I', 42, 0, 8, 0, 0, 0, static_cast<std::uint8_t>(entries), 0};
    // Appends the 12 bytes of one directory entry. A short value sits in the first two bytes of
    // its field, so writing it as four little-endian bytes suits both types.
    auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t value,
                     std::uint32_t count = 1) {
        for (int i = 0; i < 2; ++i) bytes.push_back(static_cast<std::uint8_t>(tag >> (8 * i)));
        for (int i = 0; i < 2; ++i) bytes.push_back(static_cast<std::uint8_t>(type >> (8 * i)));
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(count >> (8 * i)));
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    constexpr std::uint16_t kShort = 3, kLong = 4;
    // TIFF wants the directory sorted by tag, so a new entry has to go in at its numeric place,
    // and the entry count above must grow with it.
    entry(256, kLong, width);
    entry(257, kLong, height);
    entry(258, kShort, 8);        // bits per sample
    entry(259, kShort, 1);        // no compression
    entry(262, kShort, photometric);
    entry(273, kLong, pixelAt);   // strip offset
    entry(277, kShort, 1);        // samples per pixel
    // One strip spans the whole claimed height, so a single offset and byte count are enough.
    entry(278, kLong, height);    // rows per strip
    // The promise the file does not keep: one byte stands for width times height samples.
    entry(279, kLong, 1);         // strip byte count
    // 768 values do not fit in the four-byte field, so it holds their offset instead, just past
    // the single pixel byte.
    if (palette)
        entry(320, kShort, pixelAt + 1, 3 * 256);  // colour map
    // The order matters: the zero link to a next directory comes first, and then 0x80 lands
    // exactly at pixelAt.
    bytes.insert(bytes.end(), {0, 0, 0, 0, 0x80});
    if (palette)
        bytes.resize(bytes.size() + 3 * 256 * 2, 0);
    return bytes;
}

// A PNG whose header claims `width` x `height` RGB, with image data for one row only.
Bytes PngHeaderClaiming(const std::string& path, std::uint32_t width, std::uint32_t height)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Raises libpng's own limits to the largest side a PNG may claim, so they cannot stop the
    // writer before the file exists.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // One row of noise: it does not compress, so libpng writes image data chunks at once.
    Bytes row(std::size_t(width) * 3);
    std::uint32_t state = 1;
    for (std::uint8_t& b : row) {
        state = state * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(state >> 24);
    }
    png_write_row(png, row.data());
    // Freed without png_write_end, so the file stops after the first row's data and has no end
    // chunk. The refusal must come from the claimed size before that is noticed.
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return ReadBytes(path);
}

TEST(ImageFile, RefusesBadInputWithAReasonAndLeavesTheImageAlone)
{
    TempFolder folder;
    // Good files are written first, and the damaged ones are made by cutting or changing their
    // bytes.
    ASSERT_EQ(WriteImageFile(folder.File("good.png"), Pattern(64, 64, PixelMode::Rgb)), kNoErr);
    ASSERT_EQ(WriteImageFile(folder.File("good.tif"), Pattern(64, 64, PixelMode::Rgb)), kNoErr);
    const Bytes png = ReadBytes(folder.File("good.png"));
    const Bytes tif = ReadBytes(folder.File("good.tif"));
    Bytes pngFlipped = png;
    pngFlipped[pngFlipped.size() / 2] ^= 0x5A;  // inside the image data: its check fails

    // The sizes sit on chosen sides of the limit of 2,147,483,648 bytes. 70000 x 70000 grey is 4.9
    // billion. 40000 x 40000 palette indices are 1.6 billion and would pass, but as RGB they come
    // to 4.8 billion. 30000 x 30000 RGB is 2.7 billion.
    const BadCase cases[] = {
        {"an empty file", {}, kErrImageFormat, "not a PNG, TIFF or JPEG"},
        {"text", {'h', 'e', 'l', 'l', 'o'}, kErrImageFormat, "not a PNG, TIFF or JPEG"},
        {"a PNG signature alone", Bytes(png.begin(), png.begin() + 8), kErrImageDamaged, "damaged PNG"},
        {"a PNG cut in half", Bytes(png.begin(), png.begin() + png.size() / 2), kErrImageDamaged,
         "damaged PNG"},
        {"a PNG with a flipped byte", pngFlipped, kErrImageDamaged, "damaged PNG"},
        {"a TIFF header alone", Bytes(tif.begin(), tif.begin() + 8), kErrImageDamaged, "damaged TIFF"},
        // libtiff names the file in this message itself; the name is given once all the same.
        {"a TIFF signature alone", Bytes(tif.begin(), tif.begin() + 4), kErrImageDamaged,
         "damaged TIFF"},
        {"a TIFF whose directory is past the end", {'I', 'I', 42, 0, 0, 0xFF, 0xFF, 0x7F},
         kErrImageDamaged, "damaged TIFF"},
        {"a TIFF cut short", Bytes(tif.begin(), tif.begin() + tif.size() / 2), kErrImageDamaged,
         "damaged TIFF"},
        {"a TIFF of 70000 x 70000 grey", TinyTiffClaiming(70000, 70000, PHOTOMETRIC_MINISBLACK),
         kErrImageTooLarge, "2^31"},
        {"a palette TIFF whose RGB would pass 2^31 bytes",
         TinyTiffClaiming(40000, 40000, PHOTOMETRIC_PALETTE), kErrImageTooLarge, "2^31"},
        {"a TIFF of 4 x 4 grey with one byte of data", TinyTiffClaiming(4, 4, PHOTOMETRIC_MINISBLACK),
         kErrImageDamaged, "damaged TIFF"},
        {"a PNG of 30000 x 30000 RGB", PngHeaderClaiming(folder.File("big.png"), 30000, 30000),
         kErrImageTooLarge, "2^31"},
    };
    // The extension names no known format, so the verdict depends on the content alone.
    for (const BadCase& c : cases)
        ExpectRefused(c, folder.File("bad.img"));
}

TEST(ImageFile, RefusesWhatIsNotAFile)
{
    TempFolder folder;
    Image read;
    EXPECT_EQ(ReadImageFile(folder.File("missing.png"), {}, &read), kErrImageOpen);
    // The message has to name the file exactly once, even when a library adds the name to its own
    // text.
    EXPECT_EQ(NamedTimes(LastImageError(), "missing.png"), 1) << LastImageError();
    EXPECT_EQ(ReadImageFile(folder.File(""), {}, &read), kErrImageOpen);  // the folder itself
    // A null output pointer is answered with a code and not followed.
    EXPECT_EQ(ReadImageFile(folder.File("x.png"), {}, nullptr), kErrImageOpen);
}

TEST(ImageFile, ReadsTheContentNotTheName)
{
    TempFolder folder;
    const Image written = Pattern(3, 3, PixelMode::Grey);
    ASSERT_EQ(WriteImageFile(folder.File("a.tif"), written), kNoErr);
    // After the rename a TIFF carries a PNG name. The reader has to go by the first bytes, unlike
    // the writer, which goes by the extension.
    std::filesystem::rename(folder.File("a.tif"), folder.File("a.png"));
    Image read;
    ASSERT_EQ(ReadImageFile(folder.File("a.png"), {}, &read), kNoErr) << LastImageError();
    EXPECT_EQ(read.pixels, written.pixels);
}

// ---------------------------------------------------------------------------------------------
// Writing failures.

TEST(ImageFile, RefusesToWriteBadImagesAndLeavesTheOldFile)
{
    TempFolder folder;
    const std::string png = folder.File("old.png");
    const std::string tif = folder.File("old.tif");
    ASSERT_EQ(WriteImageFile(png, Pattern(4, 4, PixelMode::Grey)), kNoErr);
    ASSERT_EQ(WriteImageFile(tif, Pattern(4, 4, PixelMode::Grey)), kNoErr);
    const Bytes oldPng = ReadBytes(png);
    const Bytes oldTif = ReadBytes(tif);

    Image wrongPlanes = Pattern(4, 4, PixelMode::Rgb);
    // Three samples per pixel are still stored, so only the plane count contradicts the mode.
    wrongPlanes.planes = 1;
    Image shortPixels = Pattern(4, 4, PixelMode::Rgb);
    // Leaves 47 of the 48 bytes that 4 x 4 RGB needs.
    shortPixels.pixels.pop_back();
    Image empty;
    empty.mode = PixelMode::Grey;
    empty.planes = 1;
    Image huge;
    // 2.5 billion bytes are claimed with no pixels attached. The answer must be the size code, so
    // the limit has to be tested before the length of the buffer.
    huge.width = 50000, huge.height = 50000, huge.planes = 1;

    // Holds a path and an image to write there, with the code expected back. The table mixes
    // targets that exist with one that has no folder.
    struct WriteCase { const char* what; std::string path; Image image; ErrCode code; };
    const WriteCase cases[] = {
        {"planes that do not match the mode", png, wrongPlanes, kErrImageBadImage},
        {"too few pixels", tif, shortPixels, kErrImageBadImage},
        {"an empty image", png, empty, kErrImageBadImage},
        {"an image above 2^31 bytes", tif, huge, kErrImageTooLarge},
        {"CMYK as PNG", png, Pattern(4, 4, PixelMode::Cmyk), kErrImageUnsupported},
        {"an unknown extension", folder.File("old.bmp"), Pattern(4, 4, PixelMode::Grey), kErrImageFormat},
        {"a missing folder", folder.File("no/such.png"), Pattern(4, 4, PixelMode::Grey), kErrImageWrite},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WriteImageFile(c.path, c.image), c.code);
        // The path is looked for in full, so the message must give it as the caller did, and not a
        // temporary name.
        EXPECT_EQ(NamedTimes(LastImageError(), c.path), 1) << LastImageError();
        // Both files are compared after each case, so a refused write to one format must not touch
        // the other either.
        EXPECT_EQ(ReadBytes(png), oldPng);
        EXPECT_EQ(ReadBytes(tif), oldTif);
    }
    const std::vector<std::string> expectedNames = {"old.png", "old.tif"};
    // Listing the folder shows any leftover, temporary files included. The names are sorted
    // because their order is not what is tested.
    std::vector<std::string> names = folder.Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, expectedNames);
}

TEST(ImageFile, AFailedWriteAtAnyStepLeavesTheOldFile)
{
    // Fail the Nth disk operation (the creation beside the target, each write, the flush, the
    // rename) until a write runs through without reaching N: every time the target holds the
    // old image or the new one, and no temporary file is left behind.
    for (const char* name : {"target.png", "target.tif"}) {
        SCOPED_TRACE(name);
        // A fresh folder for each format, so a file left by the first round cannot disturb the
        // second.
        TempFolder folder;
        // The old image is grey and the new one RGB, so the two outcomes cannot be mistaken for
        // each other.
        const int failures = FailEveryWriteStep(folder, name, Pattern(300, 200, PixelMode::Grey),
                                                Pattern(300, 200, PixelMode::Rgb), true);
        EXPECT_GE(failures, 4);  // the creation, a data write, the flush and the rename
    }
}

TEST(ImageFile, WrittenFilesGetTheUsualPermissions)
{
    // A new file gets what the umask allows (not the temporary file's private mode); a
    // replaced file keeps the mode it had.
    TempFolder folder;
    // The mask belongs to the whole process, so the old one is kept here and put back after the
    // first check.
    const mode_t oldMask = ::umask(027);
    const std::string path = folder.File("kept.png");
    ASSERT_EQ(WriteImageFile(path, Pattern(2, 2, PixelMode::Grey)), kNoErr);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // New files start from 0666, and 0666 without the bits of 027 is 0640. The & 0777 removes the
    // file type bits that stat puts in the same field.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    ::umask(oldMask);

    // An unusual mode on purpose: a usual mask such as 022 would give a new file 0644, so 0604 can
    // only have been carried over from the replaced file.
    ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
    ASSERT_EQ(WriteImageFile(path, Pattern(3, 3, PixelMode::Grey)), kNoErr);
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0604u);
}

// ---------------------------------------------------------------------------------------------
// 16-bit samples.

// A 16-bit sample rounds to the nearest 8-bit value, round(v * 255 / 65535), the exact
// reduction PNG's own rules give and libpng's accurate scaling makes. ImageMagick (6.9 at
// Q16) takes floor(v / 257) instead, one lower for half the values; the tests hold us to the
// rounding and ImageMagick to within one of it.
std::uint8_t Nearest8(unsigned v)
{
    // Adding half the divisor turns the rounding down into rounding to the nearest: 0x12FF is
    // 4,863, and (4,863 * 255 + 32,767) / 65,535 = 19.4, so 19. The largest sum is about 16.7
    // million, which fits easily, and no value falls exactly between two results.
    return static_cast<std::uint8_t>((v * 255 + 32767) / 65535);
}

void ExpectWithinOne(const Bytes& ours, const Bytes& theirs)
{
    // Must stop the helper when it fails, since the loop reads both buffers by the same index.
    ASSERT_EQ(ours.size(), theirs.size());
    for (std::size_t i = 0; i < ours.size(); ++i)
        ASSERT_LE(std::abs(int(ours[i]) - int(theirs[i])), 1) << "sample " << i;
}

TEST(ImageFile, SixteenBitSamplesRoundToTheNearest)
{
    // Every 16-bit value once, in a grey PNG and a grey TIFF.
    TempFolder folder;
    // 65,536 values fill a square of 256 x 256: the row is v / 256 and the column v % 256.
    std::vector<Bytes> pngRows(256);
    Bytes tiffSamples;
    Bytes expected;
    for (unsigned v = 0; v < 65536; ++v) {
        // PNG stores the high byte first on any host.
        pngRows[v / 256].push_back(static_cast<std::uint8_t>(v >> 8));
        pngRows[v / 256].push_back(static_cast<std::uint8_t>(v));
        // The TIFF helper wants host order, so the word's own bytes are copied and not shifted
        // out.
        const std::uint16_t word = static_cast<std::uint16_t>(v);
        tiffSamples.insert(tiffSamples.end(), reinterpret_cast<const std::uint8_t*>(&word),
                           reinterpret_cast<const std::uint8_t*>(&word) + 2);
        expected.push_back(Nearest8(v));
    }
    WriteRawPng(folder.File("all.png"), 256, 256, {PNG_COLOR_TYPE_GRAY, 16, {}, {}}, pngRows);
    TiffInput grey16;
    grey16.bits = 16;
    WriteRawTiff(folder.File("all.tif"), 256, 256, grey16, {tiffSamples});
    for (const char* name : {"all.png", "all.tif"}) {
        SCOPED_TRACE(name);
        Image read;
        ASSERT_EQ(ReadImageFile(folder.File(name), {}, &read), kNoErr) << LastImageError();
        EXPECT_EQ(read.pixels, expected);
        // Rounding down and rounding to the nearest can differ by one but not by more.
        if (HaveImageMagick()) {
            ExpectWithinOne(read.pixels, DecodedByImageMagick(folder.File(name), PixelMode::Grey));
        }
    }
}

TEST(ImageFile, SixteenBitFilesMadeByImageMagickRoundWhatItReads)
{
    // ImageMagick writes 16-bit files and reports their 16-bit samples; ours are those values
    // rounded, and within one of ImageMagick's own 8-bit reduction.
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick is not installed";
    TempFolder folder;
    for (const char* name : {"plasma16.png", "plasma16.tif"}) {
        SCOPED_TRACE(name);
        const std::string path = folder.File(name);
        // The fixed seed makes the picture repeatable, and the fractal spreads its samples over
        // many 16-bit values.
        RunCommand("convert -seed 5 -size 67x41 plasma:fractal -depth 16 '" + path + "'");
        // Makes sure the file really holds 16-bit samples. With 8 bits there would be nothing to
        // round.
        ASSERT_EQ(RunCommand("identify -format '%z' '" + path + "'"), "16");
        // Asks for the samples at full depth with the high byte first, to match the LoadBE16 calls
        // below.
        const Bytes wide = DecodedByImageMagick(path, PixelMode::Rgb, "-endian MSB", 16);
        ASSERT_EQ(wide.size(), 67u * 41u * 3u * 2u);
        Bytes expected;
        // Steps over byte pairs, so two bytes of the wide data give one expected sample.
        for (std::size_t i = 0; i < wide.size(); i += 2)
            expected.push_back(Nearest8(lc::LoadBE16(wide.data() + i)));
        Image read;
        ASSERT_EQ(ReadImageFile(path, {}, &read), kNoErr) << LastImageError();
        ASSERT_EQ(read.mode, PixelMode::Rgb);
        EXPECT_EQ(read.pixels, expected);
        ExpectWithinOne(read.pixels, DecodedByImageMagick(path, PixelMode::Rgb));
    }
}

// ---------------------------------------------------------------------------------------------
// What the writers produce.

// Noise that deflate cannot shrink, smooth stretches, flat runs and edges, so that every row
// filter wins somewhere.
Image MixedPicture(std::int32_t width, std::int32_t height, PixelMode mode)
{
    // The picture starts as the plain pattern. The bands below overwrite the first three quarters,
    // and the last quarter keeps it.
    Image image = Pattern(width, height, mode);
    std::uint32_t state = 12345;
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            for (int p = 0; p < image.planes; ++p) {
                // A reference into the interleaved buffer. The index is widened to size_t before
                // it is multiplied, so a large picture cannot overflow an int.
                std::uint8_t& sample = image.pixels[(std::size_t(y) * width + x) * image.planes + p];
                state = state * 1103515245u + 12345u;
                // Bands by height: with 200 rows, 0 to 49 are noise, 50 to 99 smooth, 100 to 149
                // flat, and the rest keep the pattern. In the smooth band the cast wraps sums
                // above 255 back to 0.
                if (y < height / 4)
                    sample = static_cast<std::uint8_t>(state >> 24);           // noise
                else if (y < height / 2)
                    sample = static_cast<std::uint8_t>((x + y) / 3 + p * 40);  // smooth
                else if (y < 3 * height / 4)
                    sample = x < width / 2 ? 200 : 30;                         // flat with an edge
            }
        }
    }
    return image;
}

TEST(ImageFile, LargePngsSpanSeveralChunksAndOthersReadThem)
{
    // The noise alone compresses to more than one 256 KB chunk of image data.
    TempFolder folder;
    for (const PixelMode mode : {PixelMode::Rgb, PixelMode::Grey}) {
        SCOPED_TRACE(static_cast<int>(mode));
        const std::string path = folder.File("mixed.png");
        // The noise band is 275 rows of 1200 pixels, which is 990,000 bytes in RGB and 330,000 in
        // grey. Both are above 262,144, so making the picture much smaller would leave a single
        // chunk.
        const Image written = MixedPicture(1200, 1100, mode);
        ASSERT_EQ(WriteImageFile(path, written), kNoErr) << LastImageError();
        Image read;
        ASSERT_EQ(ReadImageFile(path, {}, &read), kNoErr) << LastImageError();
        EXPECT_EQ(read.pixels, written.pixels);
        const Bytes file = ReadBytes(path);
        // Each chunk of image data carries the type name IDAT, so counting that text in the raw
        // file counts the chunks.
        EXPECT_GE(NamedTimes(std::string(file.begin(), file.end()), "IDAT"), 2);
        if (HaveImageMagick()) {
            // A second decoder must get exact equality here: the samples are 8-bit and there is no
            // alpha, so no rounding or background enters.
            EXPECT_EQ(DecodedByImageMagick(path, mode), written.pixels);
        }
    }
}

TEST(ImageFile, TiffsAreDeflatedWithDifferencingAndLibtiffsToolReadsThem)
{
    if (RunCommand("command -v tiffinfo").empty())
        GTEST_SKIP() << "libtiff's tiffinfo is not installed";
    TempFolder folder;
    const std::string path = folder.File("mixed.tif");
    const Image written = MixedPicture(300, 200, PixelMode::Rgb);
    ASSERT_EQ(WriteImageFile(path, written), kNoErr) << LastImageError();
    // The -D option makes tiffinfo decode the image data too, so a fault in the compressed strips
    // would be reported and not just one in the tags. stderr is merged in to catch it.
    const std::string said = RunCommand("tiffinfo -D '" + path + "' 2>&1");
    EXPECT_NE(said.find("Compression Scheme: AdobeDeflate"), std::string::npos) << said;
    EXPECT_NE(said.find("Predictor: horizontal differencing"), std::string::npos) << said;
    // Without its first letter the word matches both Error and error.
    EXPECT_EQ(said.find("rror"), std::string::npos) << said;
    Image read;
    ASSERT_EQ(ReadImageFile(path, {}, &read), kNoErr) << LastImageError();
    EXPECT_EQ(read.pixels, written.pixels);
}

// ---------------------------------------------------------------------------------------------
// The memory entry the fuzz target uses decodes exactly as the file entry does.

TEST(ImageFile, BytesDecodeAsTheFileDoes)
{
    TempFolder folder;
    const Image written = Pattern(6, 5, PixelMode::Rgb);
    ASSERT_EQ(WriteImageFile(folder.File("m.tif"), written), kNoErr);
    // The very bytes of the written file, so the two entries get identical input.
    const Bytes bytes = ReadBytes(folder.File("m.tif"));
    Image read;
    // The name is a label for messages and not a path; no such file has to exist.
    ASSERT_EQ(ReadImageBytes(bytes.data(), bytes.size(), "memory", {}, &read), kNoErr);
    EXPECT_EQ(read.pixels, written.pixels);
}

}  // namespace
