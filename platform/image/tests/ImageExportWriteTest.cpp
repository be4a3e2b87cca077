/*
 * Writes export files in TIFF, JPEG and GIF and reads them back through libtiff, libjpeg and
 * giflib, so that the judge of a file is not the code that wrote it. Small helpers turn a file
 * into plain values (tags, segment lengths, palette indices) which the tests compare with what
 * they asked for. TIFF and JPEG results also go through the project's own image reader. The last
 * test arms the shared write-fault counter before each write and checks that the earlier file
 * survives; it ends by disarming the counter, since that state outlives a single call.
 */
#include "platform/image/ImageExportWrite.h"

#include "platform/image/tests/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <gif_lib.h>
#include <jpeglib.h>
#include <tiffio.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using lc::kNoErr;
using namespace lc::image;
using namespace lc::image::testing;

// ---- TIFF: the tags libtiff reads back, and the pixels --------------------------------------

struct TiffTags {
    // TIFFGetField leaves its target alone when a tag is absent, so these defaults show through.
    // The predictor starts at 1, meaning none, because an uncompressed file has no such tag to
    // read.
    std::uint16_t compression = 0, predictor = 1, planar = 0, bits = 0;
    bool tiled = false;
    std::uint32_t rowsPerStrip = 0;
    float xres = 0;
};

TiffTags ReadTiffTags(const std::string& path)
{
    TiffTags tags;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    // The defaults go back to the caller, whose check on the resolution (150, not 0) or on the
    // bits (1, not 0) then fails.
    if (!tiff)
        return tags;
    TIFFGetField(tiff, TIFFTAG_COMPRESSION, &tags.compression);
    TIFFGetField(tiff, TIFFTAG_PREDICTOR, &tags.predictor);
    TIFFGetField(tiff, TIFFTAG_PLANARCONFIG, &tags.planar);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &tags.bits);
    TIFFGetField(tiff, TIFFTAG_ROWSPERSTRIP, &tags.rowsPerStrip);
    TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &tags.xres);
    tags.tiled = TIFFIsTiled(tiff) != 0;
    TIFFClose(tiff);
    return tags;
}

TEST(ImageExportWrite, TiffLayoutsAndCompressionsReadBackWhole)
{
    TempFolder folder;
    // TIFF tile sides are multiples of 16, and neither 131 nor 200 is one, so the tiled cases have
    // partly filled tiles at the right and bottom edges.
    const Image rgb = Pattern(131, 200, PixelMode::Rgb);
    struct Case {
        const char* what;
        std::uint16_t compression, predictor, planar;
        bool tiles;
    } cases[] = {
        {"none, chunky strips", kTiffNone, 1, 1, false},
        {"LZW, planar strips", kTiffLzw, 1, 2, false},
        {"LZW + predictor, chunky tiles", kTiffLzw, 2, 1, true},
        {"LZW + predictor, planar tiles", kTiffLzw, 2, 2, true},
        {"PackBits, chunky strips", kTiffPackBits, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TiffWriteOptions options;
        options.compression = c.compression;
        options.predictor = c.predictor;
        options.planar = c.planar;
        options.tiles = c.tiles;
        options.xResolution = 150;
        const std::string path = folder.File("out.tif");
        ASSERT_EQ(WriteTiffExport(path, rgb, options), kNoErr) << LastImageError();
        const TiffTags tags = ReadTiffTags(path);
        EXPECT_EQ(tags.compression, c.compression);
        EXPECT_EQ(tags.predictor, c.predictor);
        EXPECT_EQ(tags.planar, c.planar);
        EXPECT_EQ(tags.tiled, c.tiles);
        EXPECT_FLOAT_EQ(tags.xres, 150.0f);
        if (!c.tiles) {  // strips of about the 20,480-byte budget
            // The division rounds down to whole rows: a chunky row takes 131 * 3 = 393 bytes,
            // giving 52 rows, and a planar row takes 131 bytes, giving 156. With 200 rows, both
            // layouts therefore need more than one strip.
            EXPECT_EQ(tags.rowsPerStrip, 20480u / (131u * (c.planar == 2 ? 1u : 3u)));
        }
        Image back;
        ASSERT_EQ(ReadImageFile(path, {}, &back), kNoErr) << LastImageError();
        EXPECT_EQ(back.width, rgb.width);
        EXPECT_EQ(back.height, rgb.height);
        EXPECT_EQ(back.pixels, rgb.pixels);
    }
}

TEST(ImageExportWrite, BilevelGreyIsOneBitPackBits)
{
    TempFolder folder;
    Image grey;
    grey.width = 21;
    grey.height = 5;
    grey.planes = 1;
    grey.mode = PixelMode::Grey;
    // The samples are only 0 or 255, so one bit each keeps them exactly. A row of 21 bits ends
    // inside its third byte, which brings the padding bits into play.
    for (int i = 0; i < 21 * 5; ++i)
        grey.pixels.push_back((i % 3) == 0 ? 255 : 0);
    TiffWriteOptions options;
    options.compression = kTiffPackBits;
    options.bilevel = true;
    const std::string path = folder.File("bw.tif");
    ASSERT_EQ(WriteTiffExport(path, grey, options), kNoErr) << LastImageError();
    const TiffTags tags = ReadTiffTags(path);
    EXPECT_EQ(tags.bits, 1);
    EXPECT_EQ(tags.compression, kTiffPackBits);
    Image back;
    ASSERT_EQ(ReadImageFile(path, {}, &back), kNoErr) << LastImageError();
    EXPECT_EQ(back.pixels, grey.pixels);
}

// ---- JPEG: the APP13 segments and the quality, as libjpeg reads them -----------------------

struct JpegError {
    // This has to stay the first member: JpegExit receives a pointer to the manager and casts it
    // back to the whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void JpegExit(j_common_ptr info)
{
    // libjpeg requires that its error_exit does not return, and the default one ends the process.
    // The jump lands in the setjmp branch of ReadJpegMarkers, which releases the decoder and the
    // file.
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// The lengths of the APP13 segments' data and the file's density; false when libjpeg fails.
bool ReadJpegMarkers(const std::string& path, std::vector<unsigned>* app13, unsigned* density)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    // Zeroed before the jump point is set, so that jpeg_destroy_decompress also works if creating
    // the decoder is what fails.
    jpeg_decompress_struct info{};
    JpegError error{};
    // The error manager must be in place before jpeg_create_decompress, which may already report
    // errors through it.
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegExit;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    // libjpeg skips application markers unless told to keep them, so this must come before
    // jpeg_read_header. The limit of 0xFFFF is above the longest segment, so no length is cut.
    jpeg_save_markers(&info, JPEG_APP0 + 13, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    // The list follows the order in the file, so the caller can check the order of the segments as
    // well as their sizes.
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 13)
            app13->push_back(m->data_length);
    *density = info.X_density;
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return true;
}

TEST(ImageExportWrite, JpegCarriesItsSegmentsAndDensity)
{
    TempFolder folder;
    const Image rgb = Pattern(64, 48, PixelMode::Rgb);
    JpegWriteOptions options;
    options.quality = 80;
    options.xResolution = options.yResolution = 300;
    // Both lengths fit in a single JPEG segment, which holds at most 65,533 bytes of data. They
    // differ, so segments that were swapped or joined would show.
    options.app13 = {std::vector<std::uint8_t>(32014, 1), std::vector<std::uint8_t>(6014, 2)};
    const std::string path = folder.File("out.jpg");
    ASSERT_EQ(WriteJpegExport(path, rgb, options), kNoErr) << LastImageError();
    std::vector<unsigned> app13;
    unsigned density = 0;
    ASSERT_TRUE(ReadJpegMarkers(path, &app13, &density));
    EXPECT_EQ(app13, (std::vector<unsigned>{32014, 6014}));
    EXPECT_EQ(density, 300u);
    Image back;
    ASSERT_EQ(ReadImageFile(path, {}, &back), kNoErr) << LastImageError();
    // JPEG is lossy, so the size and the mode are compared here but not the pixels.
    EXPECT_EQ(back.width, 64);
    EXPECT_EQ(back.mode, PixelMode::Rgb);

    // A lower quality gives a smaller file of the same picture.
    const auto high = std::filesystem::file_size(path);
    options.quality = 38;
    ASSERT_EQ(WriteJpegExport(path, rgb, options), kNoErr);
    EXPECT_LT(std::filesystem::file_size(path), high);

    // Zero is below the accepted range and must be refused before a file appears under the target
    // name.
    options.quality = 0;
    EXPECT_EQ(WriteJpegExport(folder.File("bad.jpg"), rgb, options), kErrImageBadImage);
    EXPECT_FALSE(std::filesystem::exists(folder.File("bad.jpg")));
}

// ---- GIF: giflib decodes our LZW -------------------------------------------------------------

struct GifRead {
    int width = 0, height = 0, colours = 0;
    std::vector<std::uint8_t> indices, palette;
};

bool ReadGif(const std::string& path, GifRead* out)
{
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif)
        return false;
    // DGifSlurp decodes the whole file, and SavedImages and SColorMap may be used only once it has
    // succeeded and the remaining conditions hold.
    const bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1 && gif->SColorMap;
    if (ok) {
        out->width = gif->SWidth;
        out->height = gif->SHeight;
        out->colours = gif->SColorMap->ColorCount;
        const SavedImage& image = gif->SavedImages[0];
        // The raster belongs to giflib and goes away with DGifCloseFile, so it is copied out
        // first.
        out->indices.assign(image.RasterBits,
                            image.RasterBits + image.ImageDesc.Width * image.ImageDesc.Height);
        for (int i = 0; i < out->colours; ++i)
            out->palette.insert(out->palette.end(), {gif->SColorMap->Colors[i].Red,
                                                     gif->SColorMap->Colors[i].Green,
                                                     gif->SColorMap->Colors[i].Blue});
    }
    DGifCloseFile(gif, &error);
    return ok;
}

TEST(ImageExportWrite, GifIndicesDecodeAsWrittenForEveryTableSize)
{
    TempFolder folder;
    // Palettes of 2 to 256 entries; a picture large enough to fill the 4096-code table (and
    // clear it) several times, with runs and noise.
    for (const int entries : {2, 3, 16, 216, 256}) {
        SCOPED_TRACE(entries);
        GifPicture picture;
        picture.width = 300;
        picture.height = 211;
        std::uint32_t seed = 12345;
        // Of every 35 pixels, 7 are noise and the rest follow runs of 13 equal indices, 63,300
        // pixels in all. The modulo keeps each index inside the palette.
        for (int i = 0; i < picture.width * picture.height; ++i) {
            seed = seed * 1103515245u + 12345u;
            picture.indices.push_back(static_cast<std::uint8_t>(
                (i / 7) % 5 == 0 ? (seed >> 16) % entries : (i / 13) % entries));
        }
        for (int i = 0; i < entries; ++i)
            picture.palette.insert(picture.palette.end(),
                                   {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7)});
        const std::string path = folder.File("out.gif");
        ASSERT_EQ(WriteGifExport(path, picture), kNoErr) << LastImageError();
        GifRead back;
        ASSERT_TRUE(ReadGif(path, &back));
        EXPECT_EQ(back.width, 300);
        EXPECT_EQ(back.height, 211);
        // A GIF colour table has a power of two of entries, so 3 colours are stored in a table of
        // 4 and 216 in one of 256.
        int table = 2;
        while (table < entries)
            table *= 2;
        EXPECT_EQ(back.colours, table);
        EXPECT_EQ(back.indices, picture.indices);
        // Cuts off the padding entries, whose colours are not checked: with 3 colours, the 12
        // bytes read become 9.
        back.palette.resize(picture.palette.size());
        EXPECT_EQ(back.palette, picture.palette);
    }
}

TEST(ImageExportWrite, BadGifPicturesAreRefused)
{
    GifPicture picture;
    picture.width = 2;
    picture.height = 1;
    picture.indices = {0, 2};  // index 2 past a palette of two
    picture.palette = {0, 0, 0, 255, 255, 255};
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(EncodeGif(picture, &bytes), kErrImageBadImage);
    // One index for a picture of two pixels: the count must match width times height.
    picture.indices = {0};
    EXPECT_EQ(EncodeGif(picture, &bytes), kErrImageBadImage);
    picture.indices = {0, 1};
    // The indices are right again here, so the empty palette alone must cause the refusal.
    picture.palette.clear();
    EXPECT_EQ(EncodeGif(picture, &bytes), kErrImageBadImage);
}

// ---- A failure keeps the file that was there --------------------------------------------------

TEST(ImageExportWrite, FailuresLeaveTheEarlierFileIntact)
{
    TempFolder folder;
    const std::string path = folder.File("kept.tif");
    const Image first = Pattern(40, 30, PixelMode::Rgb);
    ASSERT_EQ(WriteTiffExport(path, first, {}), kNoErr);
    const Bytes before = ReadBytes(path);
    // Differs from the first picture in size and mode, so a replaced or half-written target could
    // not pass the byte comparison.
    const Image second = Pattern(50, 20, PixelMode::Grey);
    GifPicture gif;
    gif.width = gif.height = 1;
    gif.indices = {0};
    gif.palette = {1, 2, 3};
    // Each write fails at its Nth disk step: create, write, flush, rename.
    for (int step = 1; step <= 4; ++step) {
        SCOPED_TRACE(step);
        // Armed again before each write, because a fault set to Once is used up by the write it
        // breaks.
        ImageWriteFaults().Arm(step, lc::FaultRepeat::Once);
        EXPECT_EQ(WriteTiffExport(path, second, {}), kErrImageWrite);
        ImageWriteFaults().Arm(step, lc::FaultRepeat::Once);
        EXPECT_EQ(WriteGifExport(path, gif), kErrImageWrite);
        EXPECT_EQ(ReadBytes(path), before);
        EXPECT_EQ(folder.Names().size(), 1u);  // no temporary file left beside it
    }
    EXPECT_EQ(ImageWriteFaults().Disarm(), 1);  // the last armed failure was used too
}

}  // namespace
