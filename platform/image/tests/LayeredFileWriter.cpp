/*
 * Builds a layered image file in memory, field by field in big-endian order, from a plain
 * description of its parts. GreyLayeredFile fills such a description from pixels, packing each row
 * through PackBitsRow when asked, and EncodeLayeredFile turns it into bytes. The header fields are
 * written as given, with no check against the pixel data.
 */
#include "platform/image/tests/LayeredFileWriter.h"

#include "platform/base/ByteOrder.h"

namespace lc::image::testing {

namespace {

// Only the low 16 bits are kept: 70000 goes out as 4464.
void PutShort(std::vector<std::uint8_t>* bytes, std::uint32_t value)
{
    std::uint8_t field[2];
    StoreBE16(field, static_cast<std::uint16_t>(value));
    bytes->insert(bytes->end(), field, field + 2);
}

void PutLong(std::vector<std::uint8_t>* bytes, std::uint32_t value)
{
    std::uint8_t field[4];
    StoreBE32(field, value);
    bytes->insert(bytes->end(), field, field + 4);
}

}  // namespace

std::vector<std::uint8_t> EncodeLayeredFile(const LayeredFile& file)
{
    std::vector<std::uint8_t> b(file.signature.begin(), file.signature.end());
    PutShort(&b, file.version);
    b.insert(b.end(), 6, 0);
    PutShort(&b, file.channels);
    PutLong(&b, file.rows);
    PutLong(&b, file.columns);
    PutShort(&b, file.depth);
    PutShort(&b, file.mode);
    PutLong(&b, file.colourBytes);
    b.insert(b.end(), file.colourBytes, 0);
    PutLong(&b, file.resourceBytes);
    b.insert(b.end(), file.resourceBytes, 0xEE);
    PutLong(&b, 0);  // layers and masks
    PutShort(&b, file.compression);
    if (file.compression == 1) {
        // All row lengths come before the first row's data: rows of 2 and 5 bytes give 00 02 00
        // 05, then 7 bytes.
        for (const std::vector<std::uint8_t>& row : file.packedRows)
            PutShort(&b, static_cast<std::uint32_t>(row.size()));
        for (const std::vector<std::uint8_t>& row : file.packedRows)
            b.insert(b.end(), row.begin(), row.end());
    } else {
        b.insert(b.end(), file.raw.begin(), file.raw.end());
    }
    return b;
}

std::vector<std::uint8_t> PackBitsRow(const std::uint8_t* row, std::int32_t count)
{
    std::vector<std::uint8_t> out;
    std::int32_t i = 0;
    while (i < count) {
        std::int32_t run = 1;
        while (i + run < count && run < 128 && row[i + run] == row[i])
            ++run;
        if (run >= 3) {
            // A run of 3 to 128 becomes a negative count and one byte: 5 equal bytes give -4,
            // stored as 0xFC.
            out.push_back(static_cast<std::uint8_t>(1 - run));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        const std::int32_t start = i;
        // Literals stop at 128 bytes or where three equal bytes begin. The run test above has just
        // failed at this position, so at least one byte is taken and the count below cannot be
        // negative.
        while (i < count && i - start < 128 &&
               !(i + 2 < count && row[i] == row[i + 1] && row[i] == row[i + 2]))
            ++i;
        out.push_back(static_cast<std::uint8_t>(i - start - 1));
        out.insert(out.end(), row + start, row + i);
    }
    return out;
}

LayeredFile GreyLayeredFile(std::int32_t width, std::int32_t height,
                            const std::vector<std::uint8_t>& pixels, bool packed)
{
    LayeredFile file;
    file.rows = static_cast<std::uint32_t>(height);
    file.columns = static_cast<std::uint32_t>(width);
    file.compression = packed ? 1 : 0;
    // Rows are packed separately, so no run crosses a row's end; `pixels` must hold width * height
    // bytes.
    if (packed)
        for (std::int32_t y = 0; y < height; ++y)
            file.packedRows.push_back(
                PackBitsRow(pixels.data() + static_cast<std::size_t>(y) * width, width));
    else
        file.raw = pixels;
    return file;
}

}  // namespace lc::image::testing
