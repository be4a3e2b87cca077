// The GIF89a writer: one image with a global colour table, LZW-coded as the format says (codes
// of 3-12 bits, a clear code when the table fills), published whole through WriteFileDurably.
#include "platform/image/ImageExportWrite.h"

#include "platform/base/DurableWrite.h"
#include "platform/image/ImageCodecInternal.h"

#include <cstring>
#include <new>

namespace lc::image {
namespace {

constexpr int kMaxCodeBits = 12;
constexpr int kTableSize = 1 << kMaxCodeBits;

// Packs codes least significant bit first into 255-byte data sub-blocks.
class CodeStream {
public:
    explicit CodeStream(std::vector<std::uint8_t>* out) : m_out(out) {}
    void Put(unsigned code, int bits)
    {
        m_bits |= std::uint32_t(code) << m_count;
        m_count += bits;
        while (m_count >= 8) {
            Byte(static_cast<std::uint8_t>(m_bits));
            m_bits >>= 8;
            m_count -= 8;
        }
    }
    void Finish()
    {
        if (m_count > 0)
            Byte(static_cast<std::uint8_t>(m_bits));
        if (m_used > 0)
            Flush();
        m_out->push_back(0);  // block terminator
    }

private:
    void Byte(std::uint8_t b)
    {
        m_block[m_used++] = b;
        if (m_used == 255)
            Flush();
    }
    void Flush()
    {
        m_out->push_back(static_cast<std::uint8_t>(m_used));
        m_out->insert(m_out->end(), m_block, m_block + m_used);
        m_used = 0;
    }
    std::vector<std::uint8_t>* m_out;
    std::uint32_t m_bits = 0;
    int m_count = 0;
    std::uint8_t m_block[255] = {};
    int m_used = 0;
};

void Put16(std::vector<std::uint8_t>* out, unsigned v)
{
    out->push_back(static_cast<std::uint8_t>(v));
    out->push_back(static_cast<std::uint8_t>(v >> 8));
}

// LZW of the indices: the string table is a trie held as (prefix code, next index) -> code in
// an open-addressed hash.
void CompressIndices(const std::vector<std::uint8_t>& indices, int minBits,
                     std::vector<std::uint8_t>* out)
{
    const unsigned clear = 1u << minBits;
    const unsigned end = clear + 1;
    constexpr unsigned kHashSize = 5003 * 2;
    std::vector<std::int32_t> keys(kHashSize, -1);
    std::vector<std::uint16_t> codes(kHashSize, 0);
    CodeStream stream(out);
    unsigned next = clear + 2;
    int bits = minBits + 1;
    // Each code goes out at the width in force; the width grows once the next free code needs
    // another bit, after the code is out, which is when decoders widen theirs.
    auto emit = [&](unsigned code) {
        stream.Put(code, bits);
        if (next >= (1u << bits) && bits < kMaxCodeBits)
            ++bits;
    };
    emit(clear);
    unsigned prefix = indices[0];
    for (std::size_t i = 1; i < indices.size(); ++i) {
        const unsigned c = indices[i];
        const std::int32_t key = static_cast<std::int32_t>((prefix << 8) | c);
        unsigned h = (unsigned(key) * 2654435761u) % kHashSize;
        while (keys[h] != -1 && keys[h] != key)
            h = (h + 1) % kHashSize;
        if (keys[h] == key) {
            prefix = codes[h];
            continue;
        }
        emit(prefix);
        if (next < kTableSize) {
            keys[h] = key;
            codes[h] = static_cast<std::uint16_t>(next++);
        } else {
            emit(clear);
            std::fill(keys.begin(), keys.end(), -1);
            next = clear + 2;
            bits = minBits + 1;
        }
        prefix = c;
    }
    emit(prefix);
    emit(end);
    stream.Finish();
}

}  // namespace

ErrCode EncodeGif(const GifPicture& picture, std::vector<std::uint8_t>* out)
{
    const std::size_t entries = picture.palette.size() / 3;
    if (!out || picture.width <= 0 || picture.height <= 0 || picture.width > 65535 ||
        picture.height > 65535 || entries == 0 || entries > 256 || picture.palette.size() % 3 != 0 ||
        picture.indices.size() != std::size_t(picture.width) * std::size_t(picture.height))
        return Refuse(kErrImageBadImage, "GIF: the picture is inconsistent");
    for (const std::uint8_t index : picture.indices)
        if (index >= entries)
            return Refuse(kErrImageBadImage, "GIF: index %u past a palette of %zu", index, entries);
    int tableBits = 1;
    while ((std::size_t{1} << tableBits) < entries)
        ++tableBits;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(picture.indices.size() / 2 + 1024);
    const char* signature = "GIF89a";
    bytes.insert(bytes.end(), signature, signature + 6);
    Put16(&bytes, static_cast<unsigned>(picture.width));
    Put16(&bytes, static_cast<unsigned>(picture.height));
    bytes.push_back(static_cast<std::uint8_t>(0x80 | ((tableBits - 1) << 4) | (tableBits - 1)));
    bytes.push_back(0);  // background colour index
    bytes.push_back(0);  // no aspect ratio
    bytes.insert(bytes.end(), picture.palette.begin(), picture.palette.end());
    bytes.resize(bytes.size() + ((std::size_t{1} << tableBits) - entries) * 3, 0);
    bytes.push_back(0x2C);  // image descriptor
    Put16(&bytes, 0);
    Put16(&bytes, 0);
    Put16(&bytes, static_cast<unsigned>(picture.width));
    Put16(&bytes, static_cast<unsigned>(picture.height));
    bytes.push_back(0);  // no local table, not interlaced
    const int minBits = tableBits < 2 ? 2 : tableBits;
    bytes.push_back(static_cast<std::uint8_t>(minBits));
    CompressIndices(picture.indices, minBits, &bytes);
    bytes.push_back(0x3B);  // trailer
    *out = std::move(bytes);
    return kNoErr;
}

ErrCode WriteGifExport(const std::string& path, const GifPicture& picture)
{
    std::vector<std::uint8_t> bytes;
    try {
        if (ErrCode err = EncodeGif(picture, &bytes); err != kNoErr)
            return err;
    } catch (const std::bad_alloc&) {
        return Refuse(kErrNoMemory, "%s: out of memory", path.c_str());
    }
    if (WriteFileDurably(path, bytes.data(), bytes.size(), 0666, &ImageWriteFaults()) != kNoErr)
        return Refuse(kErrImageWrite, "%s: cannot write the file", path.c_str());
    return kNoErr;
}

}  // namespace lc::image
