// Layered image files ("8BLM", every number big-endian): the grey or RGB pictures that the
// texture effects take as a texture. Only the merged image is read: the header, three blocks
// that are skipped, then the planes, raw or PackBits-compressed. Every size the header claims
// (planes, rows, columns, the row byte counts) is held against the bytes the file really has
// before anything is allocated, so a short file that claims a large image costs nothing. Sits
// on platform/base and libc.
//
//   lc::image::LayeredImageReader reader;
//   lc::image::LayeredImageInfo info;
//   std::int16_t code = reader.OpenFile(path);
//   if (code == 0) code = reader.ReadHeader(&info);
//   ... allocate info.pixelBytes bytes ...
//   if (code == 0) code = reader.ReadImageData(pixels, info.pixelBytes);
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace lc::image {

// Reader result codes, 0 for success: the signed 16-bit codes the texture loader tells apart.
inline constexpr std::int16_t kLayeredNoSignature = -25040;  // not even four bytes
inline constexpr std::int16_t kLayeredBadHeader = -25090;    // another signature, a bad field,
                                                             // a header cut short
inline constexpr std::int16_t kLayeredUnsupported = -25050;  // version or compression unknown
inline constexpr std::int16_t kLayeredNoMemory = -108;       // more than 2^31 - 1 pixel bytes, or
                                                             // no memory for a buffer
inline constexpr std::int16_t kLayeredCannotOpen = -23;      // no such regular file
inline constexpr std::int16_t kLayeredBadPixels = 1;         // pixel data that ends early or
                                                             // does not decode

// Rows and columns lie in 1 ... 30000 (an empty image is refused: rows are taken modulo the
// height). A PackBits row is at most 65534 bytes, the size of the piece rows are read in.
inline constexpr std::uint32_t kLayeredMaxLength = 30000;
inline constexpr std::size_t kLayeredReadPiece = 65534;

// What the header says, once ReadHeader has checked it.
struct LayeredImageInfo {
    std::int16_t channels = 0;  // at least 1
    std::int16_t depth = 0;     // bits per sample as stored, 8 or more; samples are read as bytes
    std::int16_t mode = 0;      // 1 grey, 3 RGB, others as stored
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    std::uint8_t compressed = 0;   // the planes are PackBits rows
    std::uint32_t pixelBytes = 0;  // channels x rows x columns, planar
};

class LayeredImageReader {
public:
    // A reader of nothing: every read fails until OpenFile.
    LayeredImageReader() = default;
    // A reader of `size` bytes at `data`, which must outlive it.
    LayeredImageReader(const std::uint8_t* data, std::size_t size);
    LayeredImageReader(const LayeredImageReader&) = delete;
    LayeredImageReader& operator=(const LayeredImageReader&) = delete;
    ~LayeredImageReader();

    // Opens `path` read-only. Only a regular file is taken, and the open never blocks (a pipe
    // or a device named as the path cannot hang the caller). kLayeredCannotOpen on failure.
    [[nodiscard]] std::int16_t OpenFile(const char* path);
    // The open file's descriptor, -1 for bytes in memory or before OpenFile.
    [[nodiscard]] int Descriptor() const { return m_fd; }

    // Reads the header up to and including the compression field and, for PackBits data, the
    // table of row byte counts; 0 with *info filled, or a code with *info untouched. Raw data
    // must be all there and every PackBits row count must be one that could hold its row, so
    // that pixelBytes is at most 64 times the bytes the file has.
    [[nodiscard]] std::int16_t ReadHeader(LayeredImageInfo* info);
    // After a successful ReadHeader: the planes into `pixels`, which holds `size` bytes (the
    // info's pixelBytes). kLayeredBadPixels when the data ends early, does not decode or `size`
    // is not pixelBytes (the pixels are then partly written and must not be used);
    // kLayeredNoMemory when the piece buffer cannot be had.
    [[nodiscard]] std::int16_t ReadImageData(std::uint8_t* pixels, std::size_t size);

private:
    struct FreeDeleter {
        void operator()(void* block) const { std::free(block); }
    };

    bool ReadBytes(void* to, std::size_t count);
    bool ReadBigEndianShort(std::uint16_t* value);
    bool ReadBigEndianLong(std::uint32_t* value);
    bool SkipBytes(std::uint64_t count);
    bool SkipBlock();
    [[nodiscard]] std::uint64_t Remaining() const { return m_size - m_at; }
    std::int16_t ReadRowCounts(std::uint32_t rowCount, std::int32_t columns);
    std::int16_t ReadRleRows(std::uint8_t* pixels);

    const std::uint8_t* m_data = nullptr;  // bytes in memory, or null for a file
    int m_fd = -1;
    std::uint64_t m_size = 0;  // of the bytes or the file
    std::uint64_t m_at = 0;
    LayeredImageInfo m_info;
    bool m_haveHeader = false;
    std::unique_ptr<std::uint16_t[], FreeDeleter> m_rowBytes;  // PackBits: one per plane row
};

// One PackBits row into exactly `columns` bytes; false for a run past the row's end, a control
// byte of -128, or compressed bytes that run out first.
[[nodiscard]] bool UnpackRleRow(const std::uint8_t* from, std::size_t fromBytes, std::uint8_t* to,
                                std::int32_t columns);

}  // namespace lc::image
