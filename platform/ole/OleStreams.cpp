// The presentation and packaged-file streams, little-endian as OLE writes them.
//
// "\2OlePres000": clipboard format {0xFFFFFFFF, standard format}, target device size (4: none),
// aspect, lindex (-1), advise flags, reserved, width, height (HIMETRIC), data size, data.
// "\1Ole10Native": native size, then the package: signature 2, label NUL, source path NUL,
// {0, 3}, temporary path length and the path with its NUL, data size, data.
#include "platform/ole/OleStreams.h"

#include <algorithm>
#include <cstring>

namespace {

// Turns presentations and packages into stream bytes and back, and moves whole streams in and out
// of a storage. Writing encodes the full image in memory before WriteWholeStream touches the
// storage; reading loads the stream with ReadWholeStream and then parses the vector. Both parsers
// pull their fields through Reader, whose failure sticks, so a run of reads needs one test at its
// end. The parsers fill a local value and move it to the caller only when all of it was read.
// IsDrawableDib stands apart: it examines bytes already in memory. No state is kept between calls.
constexpr std::uint32_t kStandardFormatMarker = 0xFFFFFFFFu;
constexpr std::uint32_t kNoTargetDevice = 4;
constexpr std::uint16_t kPackageSignature = 2;
constexpr std::uint32_t kMaxDibSide = 4096;
constexpr std::uint32_t kStreamMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
// The largest single transfer, 1 MiB. Taking the minimum with it also makes the casts to a 32-bit
// count below lossless.
constexpr std::uint32_t kChunk = 1u << 20;

void Put16(std::vector<std::uint8_t>* out, std::uint16_t v)
{
    out->push_back(static_cast<std::uint8_t>(v));
    out->push_back(static_cast<std::uint8_t>(v >> 8));
}

// Low byte first whatever the host's byte order: 0x00000102 goes out as 02 01 00 00.
void Put32(std::vector<std::uint8_t>* out, std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out->push_back(static_cast<std::uint8_t>(v >> shift));
}

void PutText(std::vector<std::uint8_t>* out, const std::string& text)
{
    out->insert(out->end(), text.begin(), text.end());
    out->push_back(0);
}

// Reads fields off a byte range; a read past the end sets the failure and yields zeros.
class Reader {
public:
    // Borrows the bytes and copies none, so the range must outlive the reader and each pointer
    // Bytes hands out.
    Reader(const std::uint8_t* bytes, std::size_t size) : m_bytes(bytes), m_size(size) {}
    bool ok() const { return m_ok; }
    std::size_t left() const { return m_ok ? m_size - m_at : 0; }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Take(4)); }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Take(2)); }
    // A NUL-terminated text within the range.
    std::string Text()
    {
        if (!m_ok)
            return {};
        // The search is bounded by the bytes left. With none left it finds nothing, which counts
        // as a failure, not as an empty text.
        const void* nul = std::memchr(m_bytes + m_at, 0, m_size - m_at);
        if (!nul) {
            m_ok = false;
            return {};
        }
        const auto* end = static_cast<const std::uint8_t*>(nul);
        std::string text(reinterpret_cast<const char*>(m_bytes + m_at),
                         static_cast<std::size_t>(end - (m_bytes + m_at)));
        // The extra one steps over the NUL, so an empty text still uses up a byte.
        m_at += text.size() + 1;
        return text;
    }
    const std::uint8_t* Bytes(std::size_t count)
    {
        // Compared with what is left, because m_at + count could wrap for a huge count. A count of
        // 0 succeeds even at the very end and gives a non-null pointer, so null means failure to
        // the parsers.
        if (!m_ok || count > m_size - m_at) {
            m_ok = false;
            return nullptr;
        }
        const std::uint8_t* at = m_bytes + m_at;
        m_at += count;
        return at;
    }

private:
    // Goes from the last byte down so that the first ends up lowest: 02 01 gives 0x01, then
    // 0x0102. After a failed read the loop does not run and the value is 0.
    std::uint64_t Take(int count)
    {
        const std::uint8_t* at = Bytes(static_cast<std::size_t>(count));
        std::uint64_t v = 0;
        for (int i = count - 1; at && i >= 0; --i)
            v = (v << 8) | at[i];
        return v;
    }

    const std::uint8_t* m_bytes;
    std::size_t m_size;
    // Never passes m_size, so m_size - m_at cannot wrap.
    std::size_t m_at = 0;
    // Goes false once and is never set back; every later read then gives zero, null or an empty
    // text.
    bool m_ok = true;
};

// The caller vouches for four readable bytes. Each byte is widened before its shift, as a top byte
// of 0x80 or more shifted as an int would reach the sign bit.
std::uint32_t Le32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

// Ten 32-bit fields, 40 bytes, come before the picture, so 100 bytes of data make a stream of 140.
// ParseOlePresentation reads the fields in this same order; change both together.
std::vector<std::uint8_t> EncodeOlePresentation(const OlePresentation& pres)
{
    std::vector<std::uint8_t> out;
    Put32(&out, kStandardFormatMarker);
    Put32(&out, pres.format);
    Put32(&out, kNoTargetDevice);
    Put32(&out, pres.aspect);
    Put32(&out, 0xFFFFFFFFu);   // lindex
    Put32(&out, 0);             // advise flags
    Put32(&out, 0);             // reserved
    Put32(&out, pres.width);
    Put32(&out, pres.height);
    Put32(&out, static_cast<std::uint32_t>(pres.data.size()));
    out.insert(out.end(), pres.data.begin(), pres.data.end());
    return out;
}

// *out is cleared before the bytes are looked at, so each refusal after that leaves an empty
// presentation.
HRESULT ParseOlePresentation(const std::uint8_t* bytes, std::size_t size, OlePresentation* out)
{
    if (!out)
        return E_INVALIDARG;
    *out = {};
    if (!bytes)
        return STG_E_DOCFILECORRUPT;
    Reader in(bytes, size);
    OlePresentation pres;
    const std::uint32_t marker = in.U32();
    pres.format = in.U32();
    const std::uint32_t deviceSize = in.U32();
    pres.aspect = in.U32();
    in.U32();   // lindex
    in.U32();   // advise flags
    in.U32();   // reserved
    pres.width = in.U32();
    pres.height = in.U32();
    const std::uint32_t dataSize = in.U32();
    // Tested before dataSize is used. A target device block of another size would push the fields
    // after it out of place, so what was read for them could not be relied on.
    if (!in.ok() || marker != kStandardFormatMarker || deviceSize != kNoTargetDevice)
        return STG_E_DOCFILECORRUPT;
    // Bytes after the data are ignored, and a data size of 0 is accepted.
    const std::uint8_t* data = in.Bytes(dataSize);
    if (!data)
        return STG_E_DOCFILECORRUPT;
    pres.data.assign(data, data + dataSize);
    *out = std::move(pres);
    return S_OK;
}

// The body is built first because the leading size counts everything after itself. Label "a", path
// "b" and one data byte give 2 + 2 + 2 + 4 + 4 + 2 + 4 + 1 = 21 body bytes, and a stream of 25.
std::vector<std::uint8_t> EncodeOlePackage(const OlePackage& package)
{
    std::vector<std::uint8_t> body;
    Put16(&body, kPackageSignature);
    PutText(&body, package.label);
    PutText(&body, package.path);
    Put16(&body, 0);
    Put16(&body, 3);
    // Counts the NUL as well, since the parser skips this second copy of the path by its length
    // and not by its terminator.
    Put32(&body, static_cast<std::uint32_t>(package.path.size() + 1));
    PutText(&body, package.path);
    Put32(&body, static_cast<std::uint32_t>(package.bytes.size()));
    body.insert(body.end(), package.bytes.begin(), package.bytes.end());
    std::vector<std::uint8_t> out;
    Put32(&out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

HRESULT ParseOlePackage(const std::uint8_t* bytes, std::size_t size, OlePackage* out)
{
    if (!out)
        return E_INVALIDARG;
    *out = {};
    if (!bytes)
        return STG_E_DOCFILECORRUPT;
    Reader outer(bytes, size);
    const std::uint32_t nativeSize = outer.U32();
    const std::uint8_t* native = outer.Bytes(nativeSize);
    if (!native)
        return STG_E_DOCFILECORRUPT;
    // A second reader limited to the native size, so that no length inside the package can reach
    // bytes that follow it in the stream.
    Reader in(native, nativeSize);
    OlePackage package;
    const std::uint16_t signature = in.U16();
    package.label = in.Text();
    package.path = in.Text();
    // These two values are stepped over and not checked.
    in.U16();
    in.U16();
    const std::uint32_t tempLength = in.U32();
    // Read only to get past it; package.path comes from the earlier text.
    const std::uint8_t* temp = in.Bytes(tempLength);
    const std::uint32_t dataSize = in.U32();
    const std::uint8_t* data = in.Bytes(dataSize);
    // One test covers all the reads above, because after the first failure the later lengths are 0
    // and the later pointers null.
    if (!in.ok() || signature != kPackageSignature || !temp || !data)
        return STG_E_DOCFILECORRUPT;
    package.bytes.assign(data, data + dataSize);
    *out = std::move(package);
    return S_OK;
}

bool IsDrawableDib(const std::uint8_t* dib, std::size_t size)
{
    // Covers the fixed offsets read below, the last of which ends at byte 36.
    if (!dib || size < 40)
        return false;
    const std::uint32_t headerSize = Le32(dib);
    const auto width = static_cast<std::int32_t>(Le32(dib + 4));
    const auto height = static_cast<std::int32_t>(Le32(dib + 8));
    const std::uint16_t planes = static_cast<std::uint16_t>(dib[12] | (dib[13] << 8));
    const std::uint16_t bits = static_cast<std::uint16_t>(dib[14] | (dib[15] << 8));
    const std::uint32_t compression = Le32(dib + 16);
    const std::uint32_t used = Le32(dib + 32);
    if (headerSize < 40 || headerSize > size || planes != 1 || compression != 0)
        return false;
    if (bits != 1 && bits != 8 && bits != 24 && bits != 32)
        return false;
    const std::uint64_t w = width < 0 ? 0 : static_cast<std::uint64_t>(width);
    // A negative height counts by its magnitude: -2 gives 2 rows. Widening to 64 bits first lets
    // even the lowest 32-bit value be negated. A negative width became 0 above and is refused.
    const std::uint64_t h = height < 0 ? 0u - static_cast<std::uint64_t>(static_cast<std::int64_t>(height))
                                       : static_cast<std::uint64_t>(height);
    if (w == 0 || h == 0 || w > kMaxDibSide || h > kMaxDibSide)
        return false;
    // At 24 and 32 bits the limit is 0, so a header that claims colours there is refused.
    const std::uint64_t maxColours = bits <= 8 ? (std::uint64_t{1} << bits) : 0;
    if (used > maxColours)
        return false;
    // A count of 0 means the full table: 256 entries, or 1024 bytes, at 8 bits.
    const std::uint64_t colours = bits <= 8 ? (used ? used : maxColours) : 0;
    // Rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words, 12
    // bytes.
    const std::uint64_t stride = (w * bits + 31) / 32 * 4;
    return headerSize + colours * 4 + stride * h <= size;
}

HRESULT ReadWholeStream(HSTORAGE storage, const char* name, std::vector<std::uint8_t>* out)
{
    if (!out)
        return E_INVALIDARG;
    out->clear();
    HSTREAM stream = 0;
    HRESULT hr = StorageOpenStream(storage, name, STGM_READ | STGM_SHARE_EXCLUSIVE, &stream);
    if (FAILED(hr))
        return hr;
    std::uint64_t size = 0;
    hr = StreamGetSize(stream, &size);
    // Checked before the resize, so that a size field alone cannot ask for a buffer of 2 GiB or
    // more.
    if (SUCCEEDED(hr) && size > 0x7FFFFFFFu)
        hr = STG_E_DOCFILECORRUPT;
    if (SUCCEEDED(hr)) {
        out->resize(static_cast<std::size_t>(size));
        std::size_t at = 0;
        while (SUCCEEDED(hr) && at < out->size()) {
            const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(out->size() - at, kChunk));
            std::uint32_t done = 0;
            hr = StreamRead(stream, out->data() + at, count, &done);
            // A short count is a fault, since the size was asked for just before. Without this
            // test a count of 0 would keep the loop going for ever.
            if (SUCCEEDED(hr) && done != count)
                hr = STG_E_READFAULT;
            at += done;
        }
    }
    IgnoreResult(StreamRelease(stream), "read only");
    if (FAILED(hr))
        out->clear();
    return hr;
}

HRESULT WriteWholeStream(HSTORAGE storage, const char* name, const std::vector<std::uint8_t>& bytes)
{
    HSTREAM stream = 0;
    // The create drops an old element of that name before a byte is written, so a later failure
    // does not leave its content in the storage. An empty vector makes an empty stream.
    HRESULT hr = StorageCreateStream(storage, name, kStreamMode | STGM_CREATE, &stream);
    if (FAILED(hr))
        return hr;
    std::size_t at = 0;
    while (SUCCEEDED(hr) && at < bytes.size()) {
        const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size() - at, kChunk));
        std::uint32_t done = 0;
        hr = StreamWrite(stream, bytes.data() + at, count, &done);
        if (SUCCEEDED(hr) && done != count)
            hr = STG_E_WRITEFAULT;
        at += count;
    }
    // Released on failure too, or the stream would stay marked open. The write's error wins over
    // the release's.
    const HRESULT released = StreamRelease(stream);
    return FAILED(hr) ? hr : released;
}

HRESULT WriteOlePresentation(HSTORAGE object, const OlePresentation& pres)
{
    return WriteWholeStream(object, kOlePresStreamName, EncodeOlePresentation(pres));
}

HRESULT ReadOlePresentation(HSTORAGE object, OlePresentation* out)
{
    if (!out)
        return E_INVALIDARG;
    *out = {};
    std::vector<std::uint8_t> bytes;
    // The code passes through unchanged, so a caller can tell a missing stream from a corrupt one.
    if (HRESULT hr = ReadWholeStream(object, kOlePresStreamName, &bytes); FAILED(hr))
        return hr;
    return ParseOlePresentation(bytes.data(), bytes.size(), out);
}

HRESULT WriteOlePackage(HSTORAGE object, const OlePackage& package)
{
    return WriteWholeStream(object, kOle10NativeStreamName, EncodeOlePackage(package));
}

HRESULT ReadOlePackage(HSTORAGE object, OlePackage* out)
{
    if (!out)
        return E_INVALIDARG;
    *out = {};
    std::vector<std::uint8_t> bytes;
    if (HRESULT hr = ReadWholeStream(object, kOle10NativeStreamName, &bytes); FAILED(hr))
        return hr;
    return ParseOlePackage(bytes.data(), bytes.size(), out);
}
