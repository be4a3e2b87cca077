#include "foundation/CaretCodes.h"

#include "foundation/DoubleByte.h"
#include "foundation/ResourceStrings.h"
#include "platform/memory/Memory.h"

#include <cstring>

namespace lc {
namespace {

constexpr DWORD kCodeTableSize = 256;

// A loaded code table, freed when it goes out of scope.
class CodeTable {
public:
    CodeTable() = default;
    CodeTable(const CodeTable&) = delete;
    CodeTable& operator=(const CodeTable&) = delete;
    ~CodeTable()
    {
        if (m_handle != 0)
            IgnoreCode(FreeResData(m_handle), "always succeeds");
    }

    // A table shorter than 256 bytes would be read past its end: it counts as missing.
    [[nodiscard]] ErrCode Load(std::uint16_t id)
    {
        const void* data = nullptr;
        if (const ErrCode err = LoadResData(kCaretCodeResType, id, &m_handle, &data);
            err != kNoErr)
            return err;
        if (GetResDataSize(kCaretCodeResType, id) < kCodeTableSize)
            return Fail(kErrRefused);
        m_bytes = static_cast<const std::uint8_t*>(data);
        return kNoErr;
    }

    std::uint8_t operator[](std::uint8_t byte) const { return m_bytes[byte]; }

private:
    std::uint32_t m_handle = 0;
    const std::uint8_t* m_bytes = nullptr;
};

bool StartsDoubleByte(std::int16_t script, const std::uint8_t* at)
{
    return IsLeadByteOfScript(script, at[0]) && at[1] != 0;
}

ErrCode Decode(std::uint16_t tableId, const char* source, char* destination, std::int32_t size)
{
    if (!source || !destination || size <= 0)
        return Fail(kErrRefused);
    CodeTable table;
    if (const ErrCode err = table.Load(tableId); err != kNoErr)
        return err;
    const std::int16_t script = GetCurCodePage();
    const auto* in = reinterpret_cast<const std::uint8_t*>(source);
    auto* out = reinterpret_cast<std::uint8_t*>(destination);
    const std::int32_t room = size - 1;
    std::int32_t written = 0;
    while (*in != 0 && written < room) {
        // A caret before a double-byte character stands for nothing: the character is
        // copied whole, as it would be without the caret.
        if (*in == '^' && !StartsDoubleByte(script, in + 1)) {
            if (in[1] == 0)
                break;
            out[written++] = table[in[1]];
            in += 2;
            continue;
        }
        if (*in == '^')
            ++in;
        if (StartsDoubleByte(script, in)) {
            if (written + 2 > room)
                break;
            out[written++] = in[0];
            out[written++] = in[1];
            in += 2;
            continue;
        }
        out[written++] = *in++;
    }
    out[written] = 0;
    return kNoErr;
}

}  // namespace

ErrCode EncodeCaretCodes(const char* source, char* destination, std::int32_t size)
{
    if (!source || !destination || size <= 0)
        return Fail(kErrRefused);
    auto* work = static_cast<std::uint8_t*>(VMAllocate(static_cast<std::uint32_t>(size)));
    if (!work)
        return Fail(kErrRefused);
    std::memset(work, 0, static_cast<std::size_t>(size));
    CodeTable table;
    if (const ErrCode err = table.Load(kCaretEncodeTable); err != kNoErr) {
        VMFree(work);
        return err;
    }
    const std::int16_t script = GetCurCodePage();
    const auto* in = reinterpret_cast<const std::uint8_t*>(source);
    const std::int32_t room = size - 1;
    std::int32_t written = 0;
    while (*in != 0 && written < room) {
        if (StartsDoubleByte(script, in)) {
            if (written + 2 > room)
                break;
            work[written++] = in[0];
            work[written++] = in[1];
            in += 2;
            continue;
        }
        if (const std::uint8_t letter = table[*in]; letter != 0) {
            // Half a code would read back as something else: it is left out whole.
            if (written + 2 > room)
                break;
            work[written++] = '^';
            work[written++] = letter;
            ++in;
            continue;
        }
        work[written++] = *in++;
    }
    std::memcpy(destination, work, static_cast<std::size_t>(size));
    VMFree(work);
    return kNoErr;
}

ErrCode DecodeCaretCodes(const char* source, char* destination, std::int32_t size)
{
    return Decode(kCaretDecodeTable, source, destination, size);
}

ErrCode DecodeCaretCodesIndex(const char* source, char* destination, std::int32_t size)
{
    return Decode(kCaretDecodeIndexTable, source, destination, size);
}

ErrCode DecodeCaretCodesFind(const char* source, char* destination, std::int32_t size)
{
    return Decode(kCaretDecodeFindTable, source, destination, size);
}

}  // namespace lc
