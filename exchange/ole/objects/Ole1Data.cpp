/*
 * Turns an OLE 1 byte stream into the two streams of an object's sub-storage. ParseOle1Stream
 * walks the bytes once, front to back, through a bounds-checked cursor and fills an Ole1Object;
 * WriteOle1Object then stores that object. The fields have no offsets of their own, so each read
 * depends on the ones before it having consumed the right number of bytes.
 */
#include "exchange/ole/objects/Ole1Data.h"

#include "exchange/ole/ObjectPool.h"
#include "platform/base/ByteOrder.h"
#include "platform/ole/OleStreams.h"

#include <cstring>

namespace {

constexpr std::uint32_t kOle1Embedded = 2;
constexpr std::uint32_t kOle1Presentation = 5;
// No class name of a real object comes near this; a longer one is taken for damage.
constexpr std::uint32_t kMostNameLength = 1024;

class Reader {
public:
    Reader(const std::uint8_t* bytes, std::size_t size) : m_bytes(bytes), m_size(size) {}

    bool U32(std::uint32_t* value)
    {
        // m_at never passes m_size, so this subtraction cannot wrap; adding the count to m_at
        // instead could overflow for a damaged length.
        if (m_size - m_at < 4)
            return false;
        *value = lc::LoadLE32(m_bytes + m_at);
        m_at += 4;
        return true;
    }
    bool Bytes(std::uint32_t count, std::vector<std::uint8_t>* out)
    {
        // Checked before the copy, so a damaged length cannot ask for a huge allocation.
        if (m_size - m_at < count)
            return false;
        out->assign(m_bytes + m_at, m_bytes + m_at + count);
        m_at += count;
        return true;
    }
    bool Skip(std::uint32_t count)
    {
        if (m_size - m_at < count)
            return false;
        m_at += count;
        return true;
    }
    // A length-prefixed string whose length counts its terminator (0 for none).
    bool Name(std::string* out)
    {
        std::uint32_t length = 0;
        // A length of 4 with the bytes "abc" and a zero gives "abc" and moves the cursor by 4. The
        // cursor moves by the stated length even when a zero comes earlier.
        if (!U32(&length) || length > kMostNameLength || m_size - m_at < length)
            return false;
        const char* text = reinterpret_cast<const char*>(m_bytes + m_at);
        out->assign(text, ::strnlen(text, length));
        m_at += length;
        return true;
    }
    bool AtEnd() const { return m_at == m_size; }

private:
    const std::uint8_t* m_bytes;
    std::size_t m_size;
    std::size_t m_at = 0;
};

}  // namespace

lc::ErrCode ParseOle1Stream(const std::uint8_t* bytes, std::size_t size, Ole1Object* out)
{
    if (!out)
        return lc::Fail(lc::kErrRefused);
    *out = Ole1Object{};
    if (!bytes)
        return lc::Fail(lc::kErrRefused);
    Reader in(bytes, size);
    // Filled as a local and moved out at the end, so a failure half-way leaves *out cleared.
    Ole1Object object;
    std::uint32_t version = 0;
    std::uint32_t format = 0;
    std::string topic;
    std::string item;
    std::uint32_t nativeSize = 0;
    if (!in.U32(&version) || !in.U32(&format) || format != kOle1Embedded ||
        !in.Name(&object.className) || object.className.empty() || !in.Name(&topic) ||
        !in.Name(&item) || !in.U32(&nativeSize) || !in.Bytes(nativeSize, &object.native))
        return lc::Fail(lc::kErrRefused);
    // The presentation object: none (format 0) ends the stream.
    std::uint32_t presFormat = 0;
    if (!in.U32(&version) || !in.U32(&presFormat))
        return lc::Fail(lc::kErrRefused);
    if (presFormat == kOle1Presentation) {
        std::string presClass;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::uint32_t dataSize = 0;
        if (!in.Name(&presClass) || !in.U32(&width) || !in.U32(&height) || !in.U32(&dataSize))
            return lc::Fail(lc::kErrRefused);
        // The data is kept only for a DIB that can be drawn; a damaged DIB refuses the whole
        // stream, native data included.
        if (presClass == "DIB") {
            if (!in.Bytes(dataSize, &object.dib) || !IsDrawableDib(object.dib.data(), object.dib.size()))
                return lc::Fail(lc::kErrRefused);
            object.width = width;
            object.height = height;
        } else if (!in.Skip(dataSize)) {
            return lc::Fail(lc::kErrRefused);   // another format is not kept, but must fit
        }
    } else if (presFormat != 0) {
        return lc::Fail(lc::kErrRefused);
    }
    *out = std::move(object);
    return lc::kNoErr;
}

lc::ErrCode WriteOle1Object(HSTORAGE storage, const Ole1Object& object)
{
    if (!storage)
        return lc::Fail(lc::kErrRefused);
    // The native stream starts with its data size as four little-endian bytes: three bytes of data
    // make a stream of seven.
    std::vector<std::uint8_t> native(4 + object.native.size());
    lc::StoreLE32(native.data(), static_cast<std::uint32_t>(object.native.size()));
    if (!object.native.empty())
        std::memcpy(native.data() + 4, object.native.data(), object.native.size());
    HRESULT hr = WriteWholeStream(storage, kOle10NativeStreamName, native);
    // Without a DIB no presentation stream is written and the object still counts as converted.
    if (SUCCEEDED(hr) && !object.dib.empty()) {
        OlePresentation pres;
        pres.format = kOleFormatDib;
        pres.aspect = DVASPECT_CONTENT;
        pres.width = object.width;
        pres.height = object.height;
        pres.data = object.dib;
        hr = WriteOlePresentation(storage, pres);
    }
    return SUCCEEDED(hr) ? lc::kNoErr : lc::Fail(MapStorageError(hr));
}
