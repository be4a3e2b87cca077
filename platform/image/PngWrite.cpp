// Our PNG writer: 8-bit grey or RGB, not interlaced, one zlib stream cut into IDAT chunks.
//
// Writing dominated every run of a filter over a large image while it went through libpng at
// zlib's default level: 3 to 8 s for a 4000 x 3000 picture, where the effect itself took a
// fraction of a second. Two things cost the time, and both are done differently here:
//   - The row filter. libpng tries all five filters on every row and keeps the one whose bytes,
//     taken as signed, have the smallest sum of magnitudes. We keep that rule but compute the
//     candidates in loops the compiler vectorises (this file is built with -O3): 0.04 s for the
//     whole picture instead of about 0.4 s.
//   - The compressor. The whole filtered picture goes through libdeflate at level 3 in one
//     call: on our effects' results it is about as small as zlib's default level and eight
//     times faster. zlib's run-length strategy, as fast, grew the results of some effects
//     (emboss, charcoal) by half; zlib's fastest levels and libdeflate's first are a tenth
//     larger everywhere.
// Measured on one core for 4000 x 3000 RGB (six effects' results on a blurred-noise picture, a
// plasma photograph and a graphic): written in 0.1 to 0.7 s instead of 0.4 to 6.1 s, read back
// at least as fast as before, and in all 2 % smaller, the largest growth 6 % (oil paint), the
// largest saving 20 % (emboss).
//
// The file is standard PNG: signature, IHDR, IDAT chunks of at most 256 KB, IEND, each chunk
// with its CRC. Every byte goes to the FileSink; its first failure ends the write. The filtered
// rows and the compressed stream are whole-picture buffers (libdeflate compresses in one call),
// so writing needs about twice the picture's size in memory for a moment.
#include "platform/image/ImageCodecInternal.h"

#include "platform/base/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <libdeflate.h>

namespace lc::image {
namespace {

constexpr int kFilterTypes = 5;  // none, sub, up, average, Paeth
constexpr int kCompressionLevel = 3;
constexpr std::size_t kChunkData = 256 * 1024;

// The sum of magnitudes of the filtered bytes taken as signed: the smaller, the better the row
// compresses, as a rule.
unsigned Cost(const std::uint8_t* __restrict bytes, std::size_t count)
{
    unsigned sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int v = static_cast<std::int8_t>(bytes[i]);
        sum += static_cast<unsigned>(v < 0 ? -v : v);
    }
    return sum;
}

// Each filter writes `count` filtered bytes of `row` to `out`; `above` is the row above (zeros
// for the first). The first `bpp` bytes have no left neighbour, which counts as zero.
void FilterSub(const std::uint8_t* __restrict row, std::size_t count, std::size_t bpp,
               std::uint8_t* __restrict out)
{
    for (std::size_t i = 0; i < bpp; ++i)
        out[i] = row[i];
    for (std::size_t i = bpp; i < count; ++i)
        out[i] = static_cast<std::uint8_t>(row[i] - row[i - bpp]);
}

void FilterUp(const std::uint8_t* __restrict row, const std::uint8_t* __restrict above,
              std::size_t count, std::uint8_t* __restrict out)
{
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<std::uint8_t>(row[i] - above[i]);
}

void FilterAverage(const std::uint8_t* __restrict row, const std::uint8_t* __restrict above,
                   std::size_t count, std::size_t bpp, std::uint8_t* __restrict out)
{
    for (std::size_t i = 0; i < bpp; ++i)
        out[i] = static_cast<std::uint8_t>(row[i] - (above[i] >> 1));
    for (std::size_t i = bpp; i < count; ++i)
        out[i] = static_cast<std::uint8_t>(row[i] - ((row[i - bpp] + above[i]) >> 1));
}

// The Paeth predictor picks whichever of left (a), above (b) and above-left (c) is nearest to
// a + b - c, preferring a, then b. In 16-bit lanes so that the loop vectorises.
void FilterPaeth(const std::uint8_t* __restrict row, const std::uint8_t* __restrict above,
                 std::size_t count, std::size_t bpp, std::uint8_t* __restrict out)
{
    for (std::size_t i = 0; i < bpp; ++i)
        out[i] = static_cast<std::uint8_t>(row[i] - above[i]);  // a = c = 0: the nearest is b
    for (std::size_t i = bpp; i < count; ++i) {
        const std::int16_t a = row[i - bpp], b = above[i], c = above[i - bpp];
        const std::int16_t towardA = static_cast<std::int16_t>(b - c);  // p - a
        const std::int16_t towardB = static_cast<std::int16_t>(a - c);  // p - b
        const std::int16_t towardC = static_cast<std::int16_t>(towardA + towardB);
        const std::int16_t pa = static_cast<std::int16_t>(towardA < 0 ? -towardA : towardA);
        const std::int16_t pb = static_cast<std::int16_t>(towardB < 0 ? -towardB : towardB);
        const std::int16_t pc = static_cast<std::int16_t>(towardC < 0 ? -towardC : towardC);
        const std::int16_t predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        out[i] = static_cast<std::uint8_t>(row[i] - predicted);
    }
}

// Filters rows into the image data stream: each row led by its filter type byte.
class RowFilter {
public:
    RowFilter(std::size_t rowBytes, std::size_t bpp)
        : m_rowBytes(rowBytes), m_bpp(bpp), m_zeros(rowBytes, 0)
    {
        for (int type = 1; type < kFilterTypes; ++type)
            m_candidates[type].resize(rowBytes);
    }

    // Writes the type byte and the row filtered by the cheapest filter, rowBytes + 1 bytes, to
    // `out`. `above` is null for the first row.
    void Filter(const std::uint8_t* row, const std::uint8_t* above, std::uint8_t* out)
    {
        if (!above)
            above = m_zeros.data();
        FilterSub(row, m_rowBytes, m_bpp, m_candidates[1].data());
        FilterUp(row, above, m_rowBytes, m_candidates[2].data());
        FilterAverage(row, above, m_rowBytes, m_bpp, m_candidates[3].data());
        FilterPaeth(row, above, m_rowBytes, m_bpp, m_candidates[4].data());
        int best = 0;
        unsigned bestCost = Cost(row, m_rowBytes);
        for (int type = 1; type < kFilterTypes; ++type) {
            const unsigned cost = Cost(m_candidates[type].data(), m_rowBytes);
            if (cost < bestCost) {
                bestCost = cost;
                best = type;
            }
        }
        out[0] = static_cast<std::uint8_t>(best);
        std::memcpy(out + 1, best == 0 ? row : m_candidates[best].data(), m_rowBytes);
    }

private:
    std::size_t m_rowBytes, m_bpp;
    std::vector<std::uint8_t> m_zeros;
    std::vector<std::uint8_t> m_candidates[kFilterTypes];  // [0] unused: "none" is the row
};

// Writes whole chunks: length, type, data, CRC of type and data, in one write each.
class ChunkWriter {
public:
    explicit ChunkWriter(FileSink* file) : m_file(file), m_buffer(8 + kChunkData + 4) {}

    bool Write(const char type[4], const void* data, std::size_t size)
    {
        StoreBE32(m_buffer.data(), static_cast<std::uint32_t>(size));
        std::memcpy(m_buffer.data() + 4, type, 4);
        if (size > 0)
            std::memcpy(m_buffer.data() + 8, data, size);
        StoreBE32(m_buffer.data() + 8 + size, libdeflate_crc32(0, m_buffer.data() + 4, size + 4));
        return m_file->Write(m_buffer.data(), 8 + size + 4);
    }

private:
    FileSink* m_file;
    std::vector<std::uint8_t> m_buffer;
};

struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

}  // namespace

ErrCode EncodePng(const Image& image, const std::string& path, FileSink* file)
{
    const std::size_t bpp = image.planes;
    const std::size_t rowBytes = std::size_t(image.width) * bpp;
    const std::size_t height = std::size_t(image.height);
    auto noMemory = [&] {
        return Refuse(kErrNoMemory, "%s: no memory for the PNG writer", path.c_str());
    };

    // The image data stream before compression: every row filtered, led by its type byte.
    const std::size_t streamSize = (rowBytes + 1) * height;
    std::unique_ptr<std::uint8_t[]> stream(new (std::nothrow) std::uint8_t[streamSize]);
    if (!stream)
        return noMemory();
    RowFilter filter(rowBytes, bpp);
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* row = image.pixels.data() + y * rowBytes;
        filter.Filter(row, y == 0 ? nullptr : row - rowBytes, stream.get() + y * (rowBytes + 1));
    }

    const std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
        libdeflate_alloc_compressor(kCompressionLevel));
    if (!compressor)
        return noMemory();
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), streamSize);
    std::unique_ptr<std::uint8_t[]> compressed(new (std::nothrow) std::uint8_t[bound]);
    if (!compressed)
        return noMemory();
    const std::size_t compressedSize =
        libdeflate_zlib_compress(compressor.get(), stream.get(), streamSize, compressed.get(), bound);
    if (compressedSize == 0)
        return Refuse(kErrImageWrite, "%s: cannot write: the image data did not compress",
                      path.c_str());
    stream.reset();

    auto writeFailed = [&] {
        return Refuse(kErrImageWrite, "%s: cannot write: %s", path.c_str(), file->message);
    };
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!file->Write(kSignature, sizeof kSignature))
        return writeFailed();
    ChunkWriter chunks(file);
    // IHDR: width, height, bit depth 8, colour type (0 grey, 2 RGB), deflate, adaptive
    // filtering, no interlace.
    std::uint8_t header[13] = {};
    StoreBE32(header, static_cast<std::uint32_t>(image.width));
    StoreBE32(header + 4, static_cast<std::uint32_t>(image.height));
    header[8] = 8;
    header[9] = image.mode == PixelMode::Grey ? 0 : 2;
    if (!chunks.Write("IHDR", header, sizeof header))
        return writeFailed();
    for (std::size_t at = 0; at < compressedSize; at += kChunkData) {
        const std::size_t size = std::min(kChunkData, compressedSize - at);
        if (!chunks.Write("IDAT", compressed.get() + at, size))
            return writeFailed();
    }
    if (!chunks.Write("IEND", nullptr, 0))
        return writeFailed();
    return kNoErr;
}

}  // namespace lc::image
