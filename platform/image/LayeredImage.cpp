#include "platform/image/LayeredImage.h"

#include "platform/base/ByteOrder.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The file, every number big-endian:
//   offset  size   field
//   0       4      signature "8BLM"
//   4       2      version, 1
//   6       6      reserved
//   12      2      channels, signed, at least 1
//   14      4      rows, 1 ... 30000
//   18      4      columns, 1 ... 30000
//   22      2      depth, 8 or more
//   24      2      mode; 2 (indexed) needs exactly 768 bytes of colour data
//   26      4 + n  colour mode data: its length, then n bytes, skipped
//   then    4 + n  image resources, skipped
//   then    4 + n  layer and mask information, skipped
//   then    2      compression: 0 raw, 1 PackBits
//   then           raw: the planes one after another, row after row; PackBits: a table of
//                  channels x rows row byte counts (16 bits each), then the rows in that order
//
// The bounds, all checked before the caller allocates the pixels: a skipped block must lie
// inside the file; raw planes must all be there; the count table must be there, every count
// must lie between the fewest bytes that can make a row (two for every 128 columns) and the
// piece size, and the counts together must be there. A PackBits pair makes at most 128 bytes,
// so the pixels asked for are never more than 64 times the file.

namespace lc::image {

namespace {

// The fewest PackBits bytes that make a row of `columns`: one repeat pair per 128 bytes.
std::uint64_t FewestRowBytes(std::int32_t columns)
{
    return 2 * ((static_cast<std::uint64_t>(columns) + 127) / 128);
}

bool IsValidImageSize(std::uint32_t length)
{
    return length >= 1 && length <= kLayeredMaxLength;
}

}  // namespace

LayeredImageReader::LayeredImageReader(const std::uint8_t* data, std::size_t size)
    : m_data(data), m_size(data ? size : 0)
{
}

LayeredImageReader::~LayeredImageReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::int16_t LayeredImageReader::OpenFile(const char* path)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_data = nullptr;
    m_size = 0;
    m_at = 0;
    m_haveHeader = false;
    m_rowBytes.reset();
    if (!path || !path[0])
        return kLayeredCannotOpen;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
        if (fd >= 0)
            ::close(fd);
        return kLayeredCannotOpen;
    }
    m_fd = fd;
    m_size = static_cast<std::uint64_t>(info.st_size);
    return 0;
}

bool LayeredImageReader::ReadBytes(void* to, std::size_t count)
{
    if (count > Remaining())
        return false;
    if (m_data) {
        std::memcpy(to, m_data + m_at, count);
        m_at += count;
        return true;
    }
    if (m_fd < 0)
        return count == 0;
    auto* bytes = static_cast<std::uint8_t*>(to);
    std::size_t left = count;
    while (left > 0) {
        const ssize_t got = ::read(m_fd, bytes, left);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        left -= static_cast<std::size_t>(got);
    }
    m_at += count;
    return true;
}

bool LayeredImageReader::ReadBigEndianShort(std::uint16_t* value)
{
    std::uint8_t bytes[2];
    const bool ok = ReadBytes(bytes, sizeof bytes);
    *value = ok ? LoadBE16(bytes) : 0;
    return ok;
}

bool LayeredImageReader::ReadBigEndianLong(std::uint32_t* value)
{
    std::uint8_t bytes[4];
    const bool ok = ReadBytes(bytes, sizeof bytes);
    *value = ok ? LoadBE32(bytes) : 0;
    return ok;
}

bool LayeredImageReader::SkipBytes(std::uint64_t count)
{
    if (count > Remaining())
        return false;
    if (count == 0)
        return true;
    if (!m_data && ::lseek(m_fd, static_cast<off_t>(count), SEEK_CUR) == static_cast<off_t>(-1))
        return false;
    m_at += count;
    return true;
}

bool LayeredImageReader::SkipBlock()
{
    std::uint32_t length = 0;
    return ReadBigEndianLong(&length) && SkipBytes(length);
}

std::int16_t LayeredImageReader::ReadHeader(LayeredImageInfo* info)
{
    m_haveHeader = false;
    m_rowBytes.reset();
    char signature[4];
    if (!ReadBytes(signature, sizeof signature))
        return kLayeredNoSignature;
    if (std::memcmp(signature, "8BLM", 4) != 0)
        return kLayeredBadHeader;
    std::uint16_t version = 0;
    if (!ReadBigEndianShort(&version))
        return kLayeredBadHeader;
    if (version != 1)
        return kLayeredUnsupported;
    std::uint16_t channels = 0;
    std::uint32_t rows = 0;
    std::uint32_t columns = 0;
    std::uint16_t depth = 0;
    std::uint16_t mode = 0;
    if (!SkipBytes(6) || !ReadBigEndianShort(&channels) || !ReadBigEndianLong(&rows) ||
        !ReadBigEndianLong(&columns) || !ReadBigEndianShort(&depth) ||
        !ReadBigEndianShort(&mode))
        return kLayeredBadHeader;
    if (static_cast<std::int16_t>(channels) < 1 || !IsValidImageSize(rows) ||
        !IsValidImageSize(columns) || depth < 8)
        return kLayeredBadHeader;
    std::uint32_t colourBytes = 0;
    if (!ReadBigEndianLong(&colourBytes) || (mode == 2 && colourBytes != 768) ||
        !SkipBytes(colourBytes) || !SkipBlock() || !SkipBlock())
        return kLayeredBadHeader;
    std::uint16_t compression = 0;
    if (!ReadBigEndianShort(&compression))
        return kLayeredBadHeader;
    if (compression > 1)
        return kLayeredUnsupported;

    // Below 32767 x 30000 x 30000, so the product cannot wrap.
    const std::uint64_t size = std::uint64_t{channels} * rows * columns;
    if (size > INT32_MAX)
        return kLayeredNoMemory;
    if (compression == 0 && size > Remaining())
        return kLayeredBadPixels;
    if (compression == 1) {
        if (const std::int16_t code = ReadRowCounts(std::uint32_t{channels} * rows,
                                                    static_cast<std::int32_t>(columns));
            code != 0)
            return code;
    }

    LayeredImageInfo read;
    read.channels = static_cast<std::int16_t>(channels);
    read.depth = static_cast<std::int16_t>(depth);
    read.mode = static_cast<std::int16_t>(mode);
    read.rows = static_cast<std::int32_t>(rows);
    read.columns = static_cast<std::int32_t>(columns);
    read.compressed = static_cast<std::uint8_t>(compression);
    read.pixelBytes = static_cast<std::uint32_t>(size);
    m_info = read;
    m_haveHeader = true;
    *info = read;
    return 0;
}

std::int16_t LayeredImageReader::ReadRowCounts(std::uint32_t rowCount, std::int32_t columns)
{
    // The table is read whole only once the file is known to hold it.
    const std::uint64_t tableBytes = 2 * std::uint64_t{rowCount};
    if (tableBytes > Remaining())
        return kLayeredBadPixels;
    auto* counts = static_cast<std::uint16_t*>(std::malloc(static_cast<std::size_t>(tableBytes)));
    if (!counts)
        return kLayeredNoMemory;
    m_rowBytes.reset(counts);
    if (!ReadBytes(counts, static_cast<std::size_t>(tableBytes)))
        return kLayeredBadPixels;
    const std::uint64_t fewest = FewestRowBytes(columns);
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < rowCount; ++i) {
        counts[i] = LoadBE16(counts + i);  // in place: the two bytes are read before written
        if (counts[i] < fewest || counts[i] > kLayeredReadPiece)
            return kLayeredBadPixels;
        total += counts[i];
    }
    if (total > Remaining())
        return kLayeredBadPixels;
    return 0;
}

std::int16_t LayeredImageReader::ReadImageData(std::uint8_t* pixels, std::size_t size)
{
    if (!m_haveHeader || !pixels || size != m_info.pixelBytes)
        return kLayeredBadPixels;
    if (!m_info.compressed) {
        for (std::size_t done = 0; done < size;) {
            const std::size_t piece = std::min(kLayeredReadPiece, size - done);
            if (!ReadBytes(pixels + done, piece))
                return kLayeredBadPixels;
            done += piece;
        }
        return 0;
    }
    return ReadRleRows(pixels);
}

std::int16_t LayeredImageReader::ReadRleRows(std::uint8_t* pixels)
{
    if (!m_rowBytes)
        return kLayeredBadPixels;
    auto* buffer = static_cast<std::uint8_t*>(std::malloc(kLayeredReadPiece));
    if (!buffer)
        return kLayeredNoMemory;
    std::unique_ptr<std::uint8_t[], FreeDeleter> bufferOwner(buffer);
    const std::uint16_t* counts = m_rowBytes.get();
    const auto rowCount = static_cast<std::int32_t>(m_info.channels) * m_info.rows;
    const auto columns = static_cast<std::size_t>(m_info.columns);
    std::int32_t row = 0;
    while (row < rowCount) {
        // As many rows as fit one piece; every count fits one on its own (ReadHeader).
        std::size_t bytes = 0;
        std::int32_t last = row;
        while (last < rowCount && bytes + counts[last] <= kLayeredReadPiece)
            bytes += counts[last++];
        if (last == row || !ReadBytes(buffer, bytes))
            return kLayeredBadPixels;
        std::size_t at = 0;
        for (; row < last; ++row) {
            std::uint8_t* to = pixels + static_cast<std::size_t>(row) * columns;
            if (!UnpackRleRow(buffer + at, counts[row], to, m_info.columns))
                return kLayeredBadPixels;
            at += counts[row];
        }
    }
    return 0;
}

bool UnpackRleRow(const std::uint8_t* from, std::size_t fromBytes, std::uint8_t* to,
                  std::int32_t columns)
{
    std::size_t at = 0;
    std::int32_t done = 0;
    while (done < columns) {
        if (at >= fromBytes)
            return false;
        const auto control = static_cast<std::int8_t>(from[at++]);
        const std::int32_t missing = columns - done;
        if (control >= 0) {
            const std::int32_t count = control + 1;
            if (count > missing || at + static_cast<std::size_t>(count) > fromBytes)
                return false;
            std::memcpy(to + done, from + at, static_cast<std::size_t>(count));
            at += static_cast<std::size_t>(count);
            done += count;
        } else {
            if (control == -128)
                return false;
            const std::int32_t count = 1 - control;
            if (count > missing || at >= fromBytes)
                return false;
            std::memset(to + done, from[at++], static_cast<std::size_t>(count));
            done += count;
        }
    }
    return true;
}

}  // namespace lc::image
