/*
 * Builds Windows metafiles in memory, byte by byte, for use as test input. The drawing calls pack
 * their arguments into 16-bit words, and RecordWords appends them to a growing record buffer while
 * tracking the largest record. The enhanced writer does the same with 32-bit values and a record
 * count. Taking the bytes comes last: it copies the buffer between a header and an end record, and
 * being const it leaves the writer usable for more records.
 */
#include "platform/metafile/tests/MetafileWriter.h"

#include <algorithm>
#include <cstring>

namespace lc::metafile::testing {
namespace {

void Put16(std::vector<std::uint8_t>* out, std::uint32_t v)
{
    // Low byte first, whatever the host's byte order. Bits above 16 are dropped, so callers can
    // pass wider values.
    out->push_back(static_cast<std::uint8_t>(v & 0xFF));
    out->push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void Put32(std::vector<std::uint8_t>* out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

}  // namespace

void WmfWriter::RecordWords(std::uint16_t function, const std::vector<std::uint16_t>& words)
{
    // The size is in 16-bit words and includes the record's own prefix: two words of size and one
    // of function. A pen with five parameter words gives 8.
    const std::uint32_t size = static_cast<std::uint32_t>(3 + words.size());
    Put32(&m_records, size);
    Put16(&m_records, function);
    for (std::uint16_t w : words)
        Put16(&m_records, w);
    // The header needs this maximum. It starts at 3, the size of the end record, so a file with no
    // records is also right.
    m_largest = std::max(m_largest, size);
}

void WmfWriter::Record(std::uint16_t function, std::initializer_list<std::int32_t> words)
{
    std::vector<std::uint16_t> w;
    // Negative coordinates keep their two's complement pattern: -1 is stored as 0xFFFF.
    for (std::int32_t v : words)
        w.push_back(static_cast<std::uint16_t>(v));
    RecordWords(function, w);
}

void WmfWriter::Pen(int style, int width, std::uint32_t colour)
{
    // The width is a point whose y is unused, hence the 0. The colour follows low word first.
    Record(0x02FA, {style, width, 0, static_cast<std::int32_t>(colour & 0xFFFF),
                    static_cast<std::int32_t>(colour >> 16)});
    // Counts objects created, not objects alive: Delete doesn't lower it, so a reused slot counts
    // again in the header.
    ++m_objects;
}

void WmfWriter::Brush(int style, std::uint32_t colour, int hatch)
{
    Record(0x02FC, {style, static_cast<std::int32_t>(colour & 0xFFFF),
                    static_cast<std::int32_t>(colour >> 16), hatch});
    ++m_objects;
}

void WmfWriter::Font(int height, const std::string& face)
{
    // Height, width, escapement, orientation and weight (400 is normal), then four words that pack
    // eight single-byte font attributes, all zero.
    std::vector<std::uint16_t> w{static_cast<std::uint16_t>(height), 0, 0, 0, 400, 0, 0, 0, 0};
    std::vector<std::uint8_t> name(face.begin(), face.end());
    // The face name field has a fixed 32 bytes, so "Arial" gets 27 zeros and the record is 3 + 9 +
    // 16 = 28 words for any name.
    name.resize(32, 0);
    for (std::size_t i = 0; i < name.size(); i += 2)
        w.push_back(static_cast<std::uint16_t>(name[i] | (name[i + 1] << 8)));
    RecordWords(0x02FB, w);
    ++m_objects;
}

void WmfWriter::Poly(std::uint16_t function, const std::vector<std::pair<int, int>>& points)
{
    // The braces make one element holding the count, not a vector of that length. Points (1,2) and
    // (3,4) give 2, 1, 2, 3, 4.
    std::vector<std::uint16_t> w{static_cast<std::uint16_t>(points.size())};
    for (auto [x, y] : points) {
        w.push_back(static_cast<std::uint16_t>(x));
        w.push_back(static_cast<std::uint16_t>(y));
    }
    RecordWords(function, w);
}

void WmfWriter::PolyPolygon(const std::vector<std::vector<std::pair<int, int>>>& polygons)
{
    std::vector<std::uint16_t> w{static_cast<std::uint16_t>(polygons.size())};
    for (const auto& p : polygons)
        w.push_back(static_cast<std::uint16_t>(p.size()));
    // A second pass, because all the counts come before the first point. A triangle and a square
    // give 2, 3, 4 and then 14 coordinate words.
    for (const auto& p : polygons)
        for (auto [x, y] : p) {
            w.push_back(static_cast<std::uint16_t>(x));
            w.push_back(static_cast<std::uint16_t>(y));
        }
    RecordWords(0x0538, w);
}

void WmfWriter::SetPixel(int x, int y, std::uint32_t colour)
{
    Record(0x041F, {static_cast<std::int32_t>(colour & 0xFFFF),
                    static_cast<std::int32_t>(colour >> 16), y, x});
}

void WmfWriter::TextColor(std::uint32_t colour)
{
    Record(0x0209, {static_cast<std::int32_t>(colour & 0xFFFF),
                    static_cast<std::int32_t>(colour >> 16)});
}

void WmfWriter::TextOut(int x, int y, const std::string& text)
{
    // The count is the text's real length, taken before padding. "abc" is stored as 3, 0x6261,
    // 0x0063.
    std::vector<std::uint16_t> w{static_cast<std::uint16_t>(text.size())};
    std::string padded = text;
    if (padded.size() % 2)
        padded.push_back('\0');
    // The casts to an unsigned byte stop characters above 0x7F from sign-extending into the other
    // half of the word.
    for (std::size_t i = 0; i < padded.size(); i += 2)
        w.push_back(static_cast<std::uint16_t>(static_cast<std::uint8_t>(padded[i]) |
                                               (static_cast<std::uint8_t>(padded[i + 1]) << 8)));
    w.push_back(static_cast<std::uint16_t>(y));
    w.push_back(static_cast<std::uint16_t>(x));
    RecordWords(0x0521, w);
}

void WmfWriter::StretchDib(int x, int y, int w, int h, int pixelsW, int pixelsH,
                           std::uint32_t colour)
{
    std::vector<std::uint8_t> dib;
    // Rows are padded to four bytes: 3 pixels take 9 bytes, so the stride is 12.
    const std::uint32_t stride = static_cast<std::uint32_t>((pixelsW * 3 + 3) & ~3);
    Put32(&dib, 40);
    Put32(&dib, static_cast<std::uint32_t>(pixelsW));
    Put32(&dib, static_cast<std::uint32_t>(pixelsH));
    Put16(&dib, 1);
    Put16(&dib, 24);
    Put32(&dib, 0);
    Put32(&dib, stride * static_cast<std::uint32_t>(pixelsH));
    Put32(&dib, 0);
    Put32(&dib, 0);
    Put32(&dib, 0);
    Put32(&dib, 0);
    for (int row = 0; row < pixelsH; ++row) {
        for (int col = 0; col < pixelsW; ++col) {
            // The colour has red in its low byte while the DIB stores blue first, so 0x0000FF
            // becomes 0, 0, 255.
            dib.push_back(static_cast<std::uint8_t>((colour >> 16) & 0xFF));
            dib.push_back(static_cast<std::uint8_t>((colour >> 8) & 0xFF));
            dib.push_back(static_cast<std::uint8_t>(colour & 0xFF));
        }
        for (std::uint32_t pad = static_cast<std::uint32_t>(pixelsW) * 3; pad < stride; ++pad)
            dib.push_back(0);
    }
    // rop SRCCOPY, usage, source h, w, y, x, destination h, w, y, x, DIB
    std::vector<std::uint16_t> words{0x0020, 0x00CC, 0, static_cast<std::uint16_t>(pixelsH),
                                     static_cast<std::uint16_t>(pixelsW), 0, 0,
                                     static_cast<std::uint16_t>(h), static_cast<std::uint16_t>(w),
                                     static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(x)};
    for (std::size_t i = 0; i < dib.size(); i += 2)
        words.push_back(static_cast<std::uint16_t>(dib[i] | (i + 1 < dib.size() ? dib[i + 1] << 8 : 0)));
    RecordWords(0x0F43, words);
}

std::vector<std::uint8_t> WmfWriter::Bytes(bool placeable, Box box, int unitsPerInch) const
{
    std::vector<std::uint8_t> out;
    if (placeable) {
        std::vector<std::uint16_t> words{0xCDD7, 0x9AC6, 0,
                                         static_cast<std::uint16_t>(box.left),
                                         static_cast<std::uint16_t>(box.top),
                                         static_cast<std::uint16_t>(box.right),
                                         static_cast<std::uint16_t>(box.bottom),
                                         static_cast<std::uint16_t>(unitsPerInch), 0, 0};
        // The checksum is the XOR of the ten words before it, so it must be computed before it is
        // appended.
        std::uint16_t sum = 0;
        for (std::uint16_t w : words)
            sum ^= w;
        words.push_back(sum);
        for (std::uint16_t w : words)
            Put16(&out, w);
    }
    // Counted in words: 9 for the header, the records, 3 for the end record. The placeable header
    // is left out. A lone pen record gives 9 + 8 + 3 = 20.
    const std::uint32_t totalWords = static_cast<std::uint32_t>(9 + m_records.size() / 2 + 3);
    Put16(&out, 1);
    Put16(&out, 9);
    Put16(&out, 0x0300);
    Put32(&out, totalWords);
    Put16(&out, static_cast<std::uint32_t>(m_objects));
    Put32(&out, m_largest);
    Put16(&out, 0);
    out.insert(out.end(), m_records.begin(), m_records.end());
    Put32(&out, 3);
    Put16(&out, 0);
    return out;
}

void EmfWriter::Record(std::uint32_t type, const std::vector<std::int32_t>& values)
{
    Put32(&m_records, type);
    // Here the size is in bytes and includes the type and size fields: two values give 16.
    Put32(&m_records, static_cast<std::uint32_t>(8 + 4 * values.size()));
    for (std::int32_t v : values)
        Put32(&m_records, static_cast<std::uint32_t>(v));
    ++m_count;
}

std::vector<std::uint8_t> EmfWriter::Bytes(int widthPx, int heightPx, int objects) const
{
    std::vector<std::uint8_t> out;
    Put32(&out, 1);
    Put32(&out, 88);
    // bounds (inclusive pixels), frame (0.01 mm at 96 dpi)
    for (int v : {0, 0, widthPx - 1, heightPx - 1})
        Put32(&out, static_cast<std::uint32_t>(v));
    // An inch is 2540 hundredths of a millimetre, so 96 pixels give 2540. The division truncates:
    // 100 pixels give 2645.
    auto hundredths = [](int px) { return static_cast<std::uint32_t>(px * 2540 / 96); };
    Put32(&out, 0);
    Put32(&out, 0);
    Put32(&out, hundredths(widthPx));
    Put32(&out, hundredths(heightPx));
    Put32(&out, 0x464D4520u);
    Put32(&out, 0x00010000u);
    Put32(&out, 0);  // total bytes, set below
    // The header and the end record count as records too.
    Put32(&out, static_cast<std::uint32_t>(m_count + 2));
    // Handle 0 is reserved for the metafile itself, so the count is one more than the objects.
    Put16(&out, static_cast<std::uint32_t>(objects + 1));
    Put16(&out, 0);
    Put32(&out, 0);
    Put32(&out, 0);
    Put32(&out, 0);
    // reference device: 96 dpi
    Put32(&out, 960);
    // 960 pixels over 254 mm, which is 10 inches, make 96 per inch, matching the frame computed
    // above.
    Put32(&out, 960);
    Put32(&out, 254);
    Put32(&out, 254);
    out.insert(out.end(), m_records.begin(), m_records.end());
    // the end record: no palette entries
    Put32(&out, 14);
    Put32(&out, 20);
    Put32(&out, 0);
    Put32(&out, 16);
    Put32(&out, 20);
    const std::uint32_t total = static_cast<std::uint32_t>(out.size());
    // The total is known only now. Its field is at 48: 8 bytes of type and size, 32 of bounds and
    // frame, 8 of signature and version.
    std::memcpy(out.data() + 48, &total, 4);
    return out;
}

}  // namespace lc::metafile::testing
