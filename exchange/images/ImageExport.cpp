/*
 * Turns raster pixels into a TIFF, JPEG or GIF, starting from pixels that can first be read out of
 * a stored metafile. ExportRasterImage drives the export: it refuses unsuitable requests, works
 * out the crop and scale, then either hands the source straight to a writer or builds a resampled
 * copy and converts its colours. Resampling goes through one of three readers chosen from the
 * sizes alone. The converters work in place and keep the pixel buffer, planes and mode of an image
 * in step, because later steps check or rely on all three. Apart from the output file, state lives
 * in locals and in the caller's result.
 */
#include "exchange/images/ImageExport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <new>
#include <unordered_map>

using lc::image::GifPicture;
using lc::image::Image;
using lc::image::PixelMode;

namespace {

constexpr std::uint16_t kStretchDibFunction = 0x0F43;
// Upper limit for the output bytes of one band; ResampleRect derives the rows per band from it.
constexpr std::size_t kBandBytes = 8192;

// Builds the value byte by byte, so neither the alignment of p nor the byte order of the machine
// matters. The caller must have checked that four bytes are there.
std::uint32_t Le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t Le16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
void PutBe16(std::vector<std::uint8_t>* out, std::uint32_t v)
{
    out->push_back(static_cast<std::uint8_t>(v >> 8));
    out->push_back(static_cast<std::uint8_t>(v));
}
void PutBe32(std::vector<std::uint8_t>* out, std::uint32_t v)
{
    PutBe16(out, v >> 16);
    PutBe16(out, v & 0xFFFF);
}

std::uint16_t PlanesOf(PixelMode mode)
{
    return mode == PixelMode::Grey ? 1 : mode == PixelMode::Rgb ? 3 : 4;
}

}  // namespace

lc::ErrCode ReadStoredCopyPixels(const std::uint8_t* bytes, std::size_t size, Image* out)
{
    // A standard metafile header takes 18 bytes. It is skipped, not checked, and the records are
    // walked from directly behind it.
    constexpr std::size_t kHeader = 18;
    if (!bytes || !out || size < kHeader)
        return lc::Fail(kErrStoredCopyUnreadable);
    // Each pass needs the 6 bytes that start a record: a 32-bit size and a 16-bit function number.
    for (std::size_t at = kHeader; at + 6 <= size;) {
        // Record sizes count 16-bit words, hence the doubling, done in 64 bits so that a huge size
        // cannot wrap round to a small one.
        const std::uint64_t recordBytes = std::uint64_t{Le32(bytes + at)} * 2;
        // A size below 6 bytes could not hold its own start, and a size of zero would keep the
        // loop on the same record for ever. The second test keeps the record inside the buffer.
        if (recordBytes < 6 || recordBytes > size - at)
            break;
        if (Le16(bytes + at + 4) == kStretchDibFunction) {
            // size, function, rop, usage, eight coordinates, then the DIB's header and bits.
            const std::size_t header = at + 6 + 4 + 2 + 16;
            // Also guarantees that the subtraction in the later size check, at + recordBytes -
            // bits, cannot go below zero.
            if (header + 40 > at + recordBytes)
                break;
            const std::int32_t width = static_cast<std::int32_t>(Le32(bytes + header + 4));
            const std::int32_t height = static_cast<std::int32_t>(Le32(bytes + header + 8));
            // Accepts only a 40-byte header with uncompressed 24-bit pixels. A negative height,
            // which marks a DIB stored top row first, is refused, so the flip below is right for
            // whatever passes. With both sides at most 32767, the largest stride times height is
            // 98304 * 32767, which still fits in 32 bits.
            if (Le32(bytes + header) != 40 || Le16(bytes + header + 14) != 24 ||
                Le32(bytes + header + 16) != 0 || width <= 0 || height <= 0 || width > 32767 ||
                height > 32767)
                break;
            // DIB rows are padded to a multiple of four bytes: a width of 5 gives 15 bytes of
            // pixels and a stride of 16.
            const std::size_t stride = (std::size_t(width) * 3 + 3) & ~std::size_t{3};
            const std::size_t bits = header + 40;
            if (stride * std::size_t(height) > at + recordBytes - bits)
                break;
            // Filled as a local and moved to *out at the end, so a refusal leaves the caller's
            // image alone.
            Image image;
            image.width = width;
            image.height = height;
            image.planes = 3;
            image.mode = PixelMode::Rgb;
            image.pixels.resize(std::size_t(width) * std::size_t(height) * 3);
            for (std::int32_t y = 0; y < height; ++y) {
                // The rows are stored bottom first, so output row 0 comes from stored row height -
                // 1.
                const std::uint8_t* s = bytes + bits + std::size_t(height - 1 - y) * stride;
                std::uint8_t* d = image.pixels.data() + std::size_t(y) * std::size_t(width) * 3;
                for (std::int32_t x = 0; x < width; ++x) {
                    // A DIB stores blue, green, red; the outer two components change places.
                    d[3 * x] = s[3 * x + 2];
                    d[3 * x + 1] = s[3 * x + 1];
                    d[3 * x + 2] = s[3 * x];
                }
            }
            *out = std::move(image);
            return lc::kNoErr;
        }
        at += static_cast<std::size_t>(recordBytes);
    }
    return lc::Fail(kErrStoredCopyUnreadable);
}

// ---- Band readers ------------------------------------------------------------------------

BandReader ChooseBandReader(std::uint32_t sourceWidth, std::uint32_t sourceHeight,
                            std::uint32_t outWidth, std::uint32_t outHeight)
{
    if (sourceWidth == outWidth && sourceHeight == outHeight)
        return BandReader::Rect;
    // Both directions must shrink or stay equal. If one grows, both are sampled: 100 x 100 to 50 x
    // 200 uses Sampling even for the narrower width.
    if (outWidth <= sourceWidth && outHeight <= sourceHeight)
        return BandReader::Averaging;
    return BandReader::Sampling;
}

namespace {

// Output rows [top, top + rows) of the resampled rectangle.
void ReadBand(const Image& source, BandReader reader, std::uint32_t left, std::uint32_t srcTop,
              std::uint32_t width, std::uint32_t height, std::uint32_t outWidth,
              std::uint32_t outHeight, std::uint32_t top, std::uint32_t rows, std::uint8_t* out)
{
    const std::size_t planes = source.planes;
    const std::size_t stride = std::size_t(source.width) * planes;
    // Points at the rectangle's top left pixel, so the row and column numbers below count from the
    // rectangle, while stride still steps over full source rows.
    const std::uint8_t* base = source.pixels.data() + std::size_t(srcTop) * stride + left * planes;
    for (std::uint32_t y = top; y < top + rows; ++y) {
        // `out` is the start of this band, not of the whole image, so rows are placed relative to
        // top.
        std::uint8_t* d = out + std::size_t(y - top) * outWidth * planes;
        switch (reader) {
        case BandReader::Rect:
            std::memcpy(d, base + std::size_t(y) * stride, outWidth * planes);
            break;
        case BandReader::Sampling: {
            // Takes the source row under the centre of the output row. From 2 rows to 4, y = 0..3
            // gives 2/8, 6/8, 10/8 and 14/8, that is rows 0, 0, 1, 1. The quotient stays below
            // height, so the last row never reads past the rectangle.
            const std::uint64_t sy = (std::uint64_t{y} * 2 + 1) * height / (std::uint64_t{outHeight} * 2);
            const std::uint8_t* row = base + std::size_t(sy) * stride;
            for (std::uint32_t x = 0; x < outWidth; ++x) {
                const std::uint64_t sx = (std::uint64_t{x} * 2 + 1) * width / (std::uint64_t{outWidth} * 2);
                std::memcpy(d + x * planes, row + sx * planes, planes);
            }
            break;
        }
        case BandReader::Averaging: {
            // The source rows of output row y run from y0 up to but not including y1. From 5 rows
            // to 2, row 0 averages source rows 0-1 and row 1 averages rows 2-4; neighbouring
            // ranges meet without gap or overlap.
            const std::uint32_t y0 = static_cast<std::uint32_t>(std::uint64_t{y} * height / outHeight);
            // At least one source row is taken, which keeps the divisor `count` above zero.
            const std::uint32_t y1 = std::max<std::uint32_t>(
                y0 + 1, static_cast<std::uint32_t>(std::uint64_t{y + 1} * height / outHeight));
            for (std::uint32_t x = 0; x < outWidth; ++x) {
                const std::uint32_t x0 = static_cast<std::uint32_t>(std::uint64_t{x} * width / outWidth);
                const std::uint32_t x1 = std::max<std::uint32_t>(
                    x0 + 1, static_cast<std::uint32_t>(std::uint64_t{x + 1} * width / outWidth));
                // One sum a component; four is enough for Cmyk, the widest mode.
                std::uint32_t sum[4] = {};
                for (std::uint32_t sy = y0; sy < y1; ++sy) {
                    const std::uint8_t* p = base + std::size_t(sy) * stride + std::size_t(x0) * planes;
                    for (std::uint32_t sx = x0; sx < x1; ++sx, p += planes)
                        for (std::size_t c = 0; c < planes; ++c)
                            sum[c] += p[c];
                }
                // Half the count is added before dividing so the mean is rounded: 10 and 11 sum to
                // 21, and (21 + 1) / 2 = 11.
                const std::uint32_t count = (y1 - y0) * (x1 - x0);
                for (std::size_t c = 0; c < planes; ++c)
                    d[x * planes + c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
            }
            break;
        }
        }
    }
}

}  // namespace

// Checks everything before reading a pixel, then fills a separate result band by band. *out is
// replaced only at the end, so it keeps its value on failure and may be the source itself.
lc::ErrCode ResampleRect(const Image& source, std::uint32_t left, std::uint32_t top,
                         std::uint32_t width, std::uint32_t height, std::uint32_t outWidth,
                         std::uint32_t outHeight, Image* out)
{
    const std::uint16_t planes = PlanesOf(source.mode);
    // The order of the tests matters: the source sizes are known to be positive before they are
    // multiplied, and left and top are known to be inside before they are subtracted, so neither
    // step can wrap.
    if (!out || source.planes != planes || source.width <= 0 || source.height <= 0 ||
        source.pixels.size() != std::size_t(source.width) * std::size_t(source.height) * planes ||
        width == 0 || height == 0 || outWidth == 0 || outHeight == 0 || outWidth > 65535 ||
        outHeight > 65535 || left >= std::uint32_t(source.width) ||
        top >= std::uint32_t(source.height) || width > std::uint32_t(source.width) - left ||
        height > std::uint32_t(source.height) - top)
        return lc::Fail(lc::image::kErrImageBadImage);
    const BandReader reader = ChooseBandReader(width, height, outWidth, outHeight);
    Image result;
    result.width = static_cast<std::int32_t>(outWidth);
    result.height = static_cast<std::int32_t>(outHeight);
    result.planes = planes;
    result.mode = source.mode;
    try {
        result.pixels.resize(std::size_t(outWidth) * outHeight * planes);
    } catch (const std::bad_alloc&) {
        return lc::Fail(lc::kErrNoMemory);
    }
    const std::size_t rowBytes = std::size_t(outWidth) * planes;
    // A row longer than a band still gets a band of its own. An Rgb output 1000 pixels wide has
    // 3000 bytes a row, so a band holds 2 rows.
    const std::uint32_t bandRows = static_cast<std::uint32_t>(std::max<std::size_t>(1, kBandBytes / rowBytes));
    for (std::uint32_t y = 0; y < outHeight; y += bandRows)
        ReadBand(source, reader, left, top, width, height, outWidth, outHeight, y,
                 std::min(bandRows, outHeight - y), result.pixels.data() + std::size_t(y) * rowBytes);
    *out = std::move(result);
    return lc::kNoErr;
}

// ---- Colour conversion -------------------------------------------------------------------

bool HoldsOnlyGrey(const Image& image)
{
    // A Grey image gives false too. ExportRasterImage depends on this: true means a conversion is
    // due, and would keep a Grey source from being written as it is.
    if (image.mode != PixelMode::Rgb)
        return false;
    for (std::size_t i = 0; i + 2 < image.pixels.size(); i += 3)
        if (image.pixels[i] != image.pixels[i + 1] || image.pixels[i] != image.pixels[i + 2])
            return false;
    return true;
}

void ConvertToGrey(Image* image)
{
    // Anything but an Rgb image of greys is left alone, so this can be called on every resampled
    // image without asking first.
    if (!HoldsOnlyGrey(*image))
        return;
    // Works in place from the front: pixel i is written at i and read from i * 3, so no unread
    // pixel is overwritten. The buffer may only be shortened afterwards.
    const std::size_t count = image->pixels.size() / 3;
    for (std::size_t i = 0; i < count; ++i)
        image->pixels[i] = image->pixels[i * 3];
    image->pixels.resize(count);
    image->planes = 1;
    image->mode = PixelMode::Grey;
}

void ConvertToRgb(Image* image)
{
    if (image->mode != PixelMode::Cmyk)
        return;
    const std::size_t count = image->pixels.size() / 4;
    // In place again: pixel i is read from i * 4 and written at i * 3, and its three components
    // are complete before they are copied over the old data.
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = image->pixels.data() + i * 4;
        // What the black ink leaves of the light, by which each component is scaled. Cyan 55 with
        // black 55 gives red 200 * 200 / 255 = 156, the fraction dropped.
        const unsigned k = 255u - p[3];
        const std::uint8_t rgb[3] = {static_cast<std::uint8_t>((255u - p[0]) * k / 255u),
                                     static_cast<std::uint8_t>((255u - p[1]) * k / 255u),
                                     static_cast<std::uint8_t>((255u - p[2]) * k / 255u)};
        std::memcpy(image->pixels.data() + i * 3, rgb, 3);
    }
    image->pixels.resize(count * 3);
    image->planes = 3;
    image->mode = PixelMode::Rgb;
}

// ---- JPEG --------------------------------------------------------------------------------

double JpegQualityFactor(std::uint16_t quality)
{
    static constexpr double kFactors[7] = {1.3, 1.0, 0.76, 0.65, 0.4, 0.25, 0.15};
    // Out of range options are pulled in, 0 to 1 and 9 to 4, so the index is 0, 2, 4 or 6 and
    // stays inside the table.
    const int index = 2 * std::clamp<int>(quality, 1, 4) - 2;
    return kFactors[index];
}

int LibjpegQuality(double factor)
{
    // Undoes libjpeg's own scaling, which changes formula at quality 50; both branches give 50 at
    // factor 1. Option 2, factor 0.76, gives 100 - 38 = 62.
    const double quality = factor > 1.0 ? 50.0 / factor : 100.0 - 50.0 * factor;
    return std::clamp(static_cast<int>(std::lround(quality)), 1, 100);
}

void AppendResourceBlock(std::vector<std::uint8_t>* buffer, const char signature[4],
                         std::uint16_t id, const std::uint8_t* data, std::uint32_t size)
{
    // Copies exactly four characters; the signature needs no closing zero.
    buffer->insert(buffer->end(), signature, signature + 4);
    PutBe16(buffer, id);
    PutBe16(buffer, 0);  // the empty name, padded to an even length
    PutBe32(buffer, size);
    // The data goes out as given, without padding. JpegResourceBlocks passes the even sizes 16 and
    // 2.
    buffer->insert(buffer->end(), data, data + size);
}

// Each block has 12 bytes before its data, so the result is always 28 + 14 = 42 bytes, which
// SplitApp13 puts into a single segment.
std::vector<std::uint8_t> JpegResourceBlocks(double xResolution, double yResolution,
                                             std::uint16_t qualityIndex)
{
    // Resolutions are stored as 16.16 fixed point, so 72 becomes 72 * 65536 = 0x00480000. Zero or
    // a negative value counts as 72.
    auto fixed = [](double v) {
        return static_cast<std::uint32_t>(std::lround((v > 0 ? v : 72.0) * 65536.0));
    };
    std::vector<std::uint8_t> resolution;
    PutBe32(&resolution, fixed(xResolution));
    PutBe16(&resolution, 1);
    PutBe16(&resolution, 1);
    PutBe32(&resolution, fixed(yResolution));
    PutBe16(&resolution, 1);
    PutBe16(&resolution, 1);
    std::vector<std::uint8_t> quality;
    PutBe16(&quality, qualityIndex);
    std::vector<std::uint8_t> blocks;
    AppendResourceBlock(&blocks, "8BIM", 1005, resolution.data(), 16);
    AppendResourceBlock(&blocks, "8BIM", 1030, quality.data(), 2);
    return blocks;
}

std::vector<std::vector<std::uint8_t>> SplitApp13(const std::vector<std::uint8_t>& resources)
{
    static constexpr char kIdentifier[14] = "Lumenedit 3.0";
    constexpr std::size_t kPiece = 32000;
    std::vector<std::vector<std::uint8_t>> segments;
    // Cuts by length only, so a resource block may run on into the next segment. 70,000 bytes give
    // pieces of 32,000, 32,000 and 6,000; an empty buffer gives no segment.
    for (std::size_t at = 0; at < resources.size(); at += kPiece) {
        const std::size_t n = std::min(kPiece, resources.size() - at);
        std::vector<std::uint8_t> segment(sizeof kIdentifier + n);
        std::memcpy(segment.data(), kIdentifier, sizeof kIdentifier);
        std::memcpy(segment.data() + sizeof kIdentifier, resources.data() + at, n);
        segments.push_back(std::move(segment));
    }
    return segments;
}

// ---- GIF ---------------------------------------------------------------------------------

std::uint32_t GifColourCount(std::uint16_t colourOption)
{
    return colourOption >= 1 && colourOption <= 6 ? 2u << colourOption : 256u;
}

std::vector<std::uint8_t> FixedGifPalette(std::uint16_t paletteOption)
{
    std::vector<std::uint8_t> palette;
    // Red varies slowest and blue fastest, so levels r, g, b stand at entry 36r + 6g + b.
    // QuantiseForGif computes indices by that formula without searching, so the loop order must
    // not change. Levels are 51 apart, from 0 to 255.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                for (const int v : {r, g, b})
                    palette.push_back(static_cast<std::uint8_t>(v * 51));
    if (paletteOption == 5) {
        for (int i = 0; i < 38; ++i) {
            // Spreads the 38 greys from 6 to 249 in whole numbers: i = 1 gives 6 + 243 / 37 = 12.
            const auto v = static_cast<std::uint8_t>(6 + i * 243 / 37);
            palette.insert(palette.end(), {v, v, v});
        }
        // 216 + 38 entries make 254; the resize adds the last two as zeros.
        palette.resize(256 * 3, 0);
    }
    return palette;
}

namespace {

// Compares squared distances, which order the entries as true distances would. On a tie the
// earlier entry stays. The palette may hold at most 256 entries, since the index is a byte.
std::uint8_t NearestEntry(const std::vector<std::uint8_t>& palette, int r, int g, int b)
{
    std::uint32_t best = ~0u;
    std::uint8_t index = 0;
    for (std::size_t i = 0; i * 3 < palette.size(); ++i) {
        const int dr = r - palette[i * 3], dg = g - palette[i * 3 + 1], db = b - palette[i * 3 + 2];
        const auto d = static_cast<std::uint32_t>(dr * dr + dg * dg + db * db);
        if (d < best) {
            best = d;
            index = static_cast<std::uint8_t>(i);
        }
    }
    return index;
}

}  // namespace

lc::ErrCode QuantiseForGif(const Image& image, const ImageExportOptions& options, GifPicture* out)
{
    const std::size_t count = std::size_t(image.width) * std::size_t(image.height);
    if (!out || image.width <= 0 || image.height <= 0 ||
        (image.mode != PixelMode::Grey && image.mode != PixelMode::Rgb) ||
        image.pixels.size() != count * image.planes)
        return lc::Fail(lc::image::kErrImageBadImage);
    GifPicture picture;
    picture.width = image.width;
    picture.height = image.height;
    // Entry v of the palette is grey v, so the pixels serve as indices unchanged. The palette and
    // colour options play no part for Grey.
    if (image.mode == PixelMode::Grey) {
        for (int v = 0; v < 256; ++v)
            picture.palette.insert(picture.palette.end(), {std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)});
        picture.indices = image.pixels;
        *out = std::move(picture);
        return lc::kNoErr;
    }
    picture.indices.resize(count);
    const std::uint8_t* p = image.pixels.data();
    if (options.gifPalette == 4 || options.gifPalette == 5) {
        picture.palette = FixedGifPalette(options.gifPalette);
        // Each component goes to the nearest of the six levels: 127 gives 152 / 51 = 2 and 128
        // gives 153 / 51 = 3. Pixel (255, 128, 0) becomes 5 * 36 + 3 * 6 + 0 = 198.
        for (std::size_t i = 0; i < count; ++i, p += 3)
            picture.indices[i] = static_cast<std::uint8_t>(((p[0] + 25) / 51) * 36 +
                                                           ((p[1] + 25) / 51) * 6 + (p[2] + 25) / 51);
        *out = std::move(picture);
        return lc::kNoErr;
    }
    const std::uint32_t colours = GifColourCount(options.gifColours);
    // The image's own colours when it has few enough.
    std::unordered_map<std::uint32_t, std::uint8_t> exact;
    // Stops as soon as one colour too many turns up, so an image rich in colours is not scanned to
    // its end here.
    for (std::size_t i = 0; i < count && exact.size() <= colours; ++i) {
        const std::uint32_t key = std::uint32_t(p[i * 3]) << 16 | std::uint32_t(p[i * 3 + 1]) << 8 | p[i * 3 + 2];
        // The size is read before the insertion, so a new colour's number equals its position in
        // the palette. The colour that goes over the limit enters the map but not the palette; the
        // map is then not used for indices.
        if (exact.emplace(key, static_cast<std::uint8_t>(exact.size())).second && exact.size() <= colours)
            picture.palette.insert(picture.palette.end(), {p[i * 3], p[i * 3 + 1], p[i * 3 + 2]});
    }
    if (exact.size() <= colours) {
        for (std::size_t i = 0; i < count; ++i)
            picture.indices[i] = exact[std::uint32_t(p[i * 3]) << 16 | std::uint32_t(p[i * 3 + 1]) << 8 | p[i * 3 + 2]];
        *out = std::move(picture);
        return lc::kNoErr;
    }
    // The most used 4-bit-a-component colours, each the mean of its pixels.
    std::vector<std::uint64_t> sums(4096 * 4, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* q = p + i * 3;
        // The top four bits of each component form a bucket number from 0 to 4095, times four for
        // the three sums and the pixel count. (0x12, 0x34, 0x56) falls into bucket 0x135.
        const std::size_t bucket = (std::size_t(q[0] >> 4) << 8 | std::size_t(q[1] >> 4) << 4 | (q[2] >> 4)) * 4;
        sums[bucket] += q[0];
        sums[bucket + 1] += q[1];
        sums[bucket + 2] += q[2];
        ++sums[bucket + 3];
    }
    std::vector<std::uint32_t> order(4096);
    for (std::uint32_t i = 0; i < 4096; ++i)
        order[i] = i;
    // Stable, so buckets with equal counts stay in number order and the same image always gets the
    // same palette.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return sums[a * 4 + 3] > sums[b * 4 + 3]; });
    // Drops the colours gathered by the exact attempt, which would otherwise stand in front of the
    // new ones.
    picture.palette.clear();
    // Empty buckets sort last, so the first one ends the palette early; this also keeps n above
    // zero in the division.
    for (std::uint32_t i = 0; i < colours && sums[order[i] * 4 + 3] > 0; ++i) {
        const std::uint64_t n = sums[order[i] * 4 + 3];
        for (int c = 0; c < 3; ++c)
            picture.palette.push_back(static_cast<std::uint8_t>((sums[order[i] * 4 + c] + n / 2) / n));
    }
    // Remembers the entry found for each bucket, so the palette is searched at most once a bucket
    // instead of once a pixel. The 16-bit type leaves room for -1, not searched yet, beside 0-255.
    std::vector<std::int16_t> lookup(4096, -1);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* q = p + i * 3;
        const std::size_t bucket = std::size_t(q[0] >> 4) << 8 | std::size_t(q[1] >> 4) << 4 | (q[2] >> 4);
        // The search uses the middle of the bucket, 0x18 for components 0x10 to 0x1F, so the
        // pixels of a bucket share one entry whichever comes first.
        if (lookup[bucket] < 0)
            lookup[bucket] = NearestEntry(picture.palette, int(q[0] & 0xF0) + 8, int(q[1] & 0xF0) + 8,
                                          int(q[2] & 0xF0) + 8);
        picture.indices[i] = static_cast<std::uint8_t>(lookup[bucket]);
    }
    *out = std::move(picture);
    return lc::kNoErr;
}

// ---- The whole export --------------------------------------------------------------------

bool IsExportSource(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return false;
    std::error_code error;
    // Finds the same file behind links and different spellings, but needs files that exist. The
    // error_code form reports a missing target without throwing, and the path comparison below
    // then decides.
    if (std::filesystem::equivalent(a, b, error))
        return true;
    return std::filesystem::weakly_canonical(a, error) == std::filesystem::weakly_canonical(b, error);
}

namespace {

std::uint32_t RoundHalfUp(double v)
{
    // Negative values become 0 before the conversion to unsigned; 2.5 becomes 3.
    return static_cast<std::uint32_t>(std::floor(std::max(v, 0.0) + 0.5));
}

bool Bilevel(const Image& image)
{
    // An Rgb image of pure black and white gives false here, but ExportRasterImage has turned such
    // an image into Grey before asking.
    if (image.mode != PixelMode::Grey)
        return false;
    return std::all_of(image.pixels.begin(), image.pixels.end(),
                       [](std::uint8_t v) { return v == 0 || v == 255; });
}

lc::image::TiffWriteOptions TiffChoices(const Image& image, const ImageExportOptions& options,
                                        double xResolution, double yResolution)
{
    lc::image::TiffWriteOptions tiff;
    // Settled first, because the compression and predictor choices below read it.
    tiff.bilevel = Bilevel(image);
    switch (options.tifCompression) {
    case 1: tiff.compression = lc::image::kTiffNone; break;
    case 2: tiff.compression = tiff.bilevel ? lc::image::kTiffPackBits : lc::image::kTiffLzw; break;
    case 3:
        tiff.compression = lc::image::kTiffLzw;
        // Predictor 2 stores differences between neighbouring samples, which is meant for
        // whole-byte samples and not for two-level pixels; 1 means no prediction.
        tiff.predictor = tiff.bilevel ? 1 : 2;
        break;
    default:
        tiff.compression = lc::image::kTiffLzw;
        tiff.predictor = 2;
        break;
    }
    // Styles 2 and 4 store each component as a separate plane, styles 3 and 4 use tiles; any other
    // style is interleaved without tiles.
    tiff.planar = options.tifStyle == 2 || options.tifStyle == 4 ? 2 : 1;
    tiff.tiles = options.tifStyle == 3 || options.tifStyle == 4;
    tiff.budget = 20480;
    tiff.xResolution = xResolution > 0 ? xResolution : 72;
    tiff.yResolution = yResolution > 0 ? yResolution : 72;
    return tiff;
}

}  // namespace

lc::ErrCode ExportRasterImage(const ExportRequest& request, const ImageExportOptions& options,
                              ExportResult* result)
{
    if (!request.source || !result)
        return lc::Fail(kErrExportNothing);
    if (options.format != kExportTiff && options.format != kExportJpeg && options.format != kExportGif)
        return lc::Fail(kErrExportFormat);
    // Refused before anything is written, since the output would replace the file the picture came
    // from.
    if (IsExportSource(request.path, request.sourcePath))
        return lc::Fail(kErrExportSameFile);
    const Image& source = *request.source;
    // Named inks stop a Cmyk source only for JPEG and GIF. Without names it goes on and is
    // converted where the format or option needs Rgb.
    if (source.mode == PixelMode::Cmyk && request.inkNames && options.format != kExportTiff)
        return lc::Fail(options.format == kExportJpeg ? kErrJpegColourModel : kErrGifColourModel);
    // Scale: 1, or down to 72 pixels per inch when the format's resolution option asks.
    const bool reduce = (options.format == kExportJpeg && options.jpgResolution == 2) ||
                        (options.format == kExportGif && options.gifResolution == 2);
    // A 300 pixel-per-inch source gives 72 / 300 = 0.24. The directions are scaled separately, so
    // unequal resolutions change the pixel proportions.
    const double fx = reduce ? (request.xResolution > 0 ? 72.0 / request.xResolution : 0.75) : 1.0;
    const double fy = reduce ? (request.yResolution > 0 ? 72.0 / request.yResolution : 0.75) : 1.0;
    std::uint32_t left = 0, top = 0;
    std::uint32_t width = static_cast<std::uint32_t>(std::max(source.width, 0));
    std::uint32_t height = static_cast<std::uint32_t>(std::max(source.height, 0));
    if (request.cropped) {
        // Edges are rounded, then held inside the image: a crop from 10.4 to 20.5 covers pixels 10
        // up to 21, a width of 11. A crop left empty by this is ignored and the whole image is
        // exported.
        const std::uint32_t l = std::min(RoundHalfUp(request.crop[0]), width);
        const std::uint32_t t = std::min(RoundHalfUp(request.crop[1]), height);
        const std::uint32_t r = std::min(RoundHalfUp(request.crop[2]), width);
        const std::uint32_t b = std::min(RoundHalfUp(request.crop[3]), height);
        if (r > l && b > t) {
            left = l;
            top = t;
            width = r - l;
            height = b - t;
        }
    }
    // At least one pixel remains: 2 * 0.24 rounds to 0 and becomes 1. For a source with a zero
    // side this makes the sizes differ, so it goes to ResampleRect and is refused there.
    const std::uint32_t outWidth = std::max<std::uint32_t>(1, RoundHalfUp(width * fx));
    const std::uint32_t outHeight = std::max<std::uint32_t>(1, RoundHalfUp(height * fy));
    // Filled in before the pixels are converted or written, so these fields can be set even when
    // an error is returned.
    result->width = outWidth;
    result->height = outHeight;
    result->reader = ChooseBandReader(width, height, outWidth, outHeight);
    // The whole source at its size, in a model the format takes, is written as it is; anything
    // else through a converted copy.
    const bool asItIs = result->reader == BandReader::Rect && width == std::uint32_t(source.width) &&
                        height == std::uint32_t(source.height) && !HoldsOnlyGrey(source) &&
                        (source.mode != PixelMode::Cmyk ||
                         (options.format == kExportTiff ||
                          (options.format == kExportJpeg && options.jpgRgb == 0)));
    Image converted;
    // Even at equal size this makes a copy, because the colour converters change the image they
    // get and the source is const.
    if (!asItIs) {
        if (lc::ErrCode err = ResampleRect(source, left, top, width, height, outWidth, outHeight,
                                           &converted);
            err != lc::kNoErr)
            return err;
        ConvertToGrey(&converted);
    }
    // A reference, not a copy: when it names `converted`, the ConvertToRgb calls below change what
    // `pixels` shows as well.
    const Image& pixels = asItIs ? source : converted;
    // Scaled with the pixels so that the printed size stays: 300 * 0.24 = 72.
    const double xres = request.xResolution * fx, yres = request.yResolution * fy;
    switch (options.format) {
    case kExportTiff:
        return lc::image::WriteTiffExport(request.path, pixels, TiffChoices(pixels, options, xres, yres));
    case kExportJpeg: {
        if (pixels.mode == PixelMode::Cmyk && options.jpgRgb != 0)
            ConvertToRgb(&converted);  // a CMYK source with the RGB flag is never written as it is
        lc::image::JpegWriteOptions jpeg;
        // Clamped here as well as in JpegQualityFactor, because the index 2 * quality - 2 is also
        // stored in the file; option 3 stores 4.
        const std::uint16_t quality = std::clamp<std::uint16_t>(options.jpgQuality, 1, 4);
        jpeg.quality = LibjpegQuality(JpegQualityFactor(quality));
        // Fractions are cut off, so 299.9 is written as 299.
        auto density = [](double v) { return static_cast<std::uint16_t>(std::clamp(v, 0.0, 65535.0)); };
        jpeg.xResolution = density(xres);
        jpeg.yResolution = density(yres);
        // Applies only when both are zero; a single zero is passed on.
        if (jpeg.xResolution == 0 && jpeg.yResolution == 0)
            jpeg.xResolution = jpeg.yResolution = 96;
        jpeg.app13 = SplitApp13(JpegResourceBlocks(xres, yres, static_cast<std::uint16_t>(2 * quality - 2)));
        return lc::image::WriteJpegExport(request.path, pixels, jpeg);
    }
    // Only GIF gets here, as other formats were refused at the start.
    default: {
        if (pixels.mode == PixelMode::Cmyk)
            ConvertToRgb(&converted);  // a CMYK source is never written as it is
        GifPicture picture;
        if (lc::ErrCode err = QuantiseForGif(pixels, options, &picture); err != lc::kNoErr)
            return err;
        Image& shown = result->written;
        // Copied for its size, planes and mode; each pixel is then replaced by its palette colour.
        // For Grey only the first component of the entry is taken. This is done before the file is
        // written, so `written` is filled even if writing fails.
        shown = pixels;
        for (std::size_t i = 0; i < picture.indices.size(); ++i)
            for (std::size_t c = 0; c < shown.planes; ++c)
                shown.pixels[i * shown.planes + c] = picture.palette[picture.indices[i] * 3 + c];
        return lc::image::WriteGifExport(request.path, picture);
    }
    }
}
