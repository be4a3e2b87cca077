/*
 * Keeps one process-wide table of 256 four-byte entries and the kind of code page it was built
 * for. Start-up loads the resource, checks its size, picks a kind from the system code page and
 * copies two 512-byte tables side by side, so lookups index by byte value without asking for the
 * code page again. Bit changes are made in that same copy, so later lookups see them until the
 * next selection or reset overwrites them.
 */
#include "compose/CodePages.h"

#include "foundation/ResourceStrings.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/CodePage.h"

#include <array>
#include <cstring>

namespace {

struct CodePageState {
    std::uint8_t kind = 0;
    std::array<std::uint8_t, 256 * kCharClassEntrySize> table{};
};

CodePageState& State()
{
    static CodePageState state;
    return state;
}

// The language ids of the code pages the program knows, for the low word of
// GetSystemCodePageWord.
std::uint16_t LanguageOfCodePage(std::uint32_t codePage)
{
    switch (codePage) {
    case 932: return 0x0411;
    case 936: return 0x0804;
    case 949: return 0x0412;
    case 950: return 0x0404;
    case 1250: return 0x0405;
    case 1251: return 0x0419;
    case 1253: return 0x0408;
    case 1254: return 0x041F;
    case 1255: return 0x040D;
    case 1256: return 0x0401;
    default: return 0x0409;
    }
}

}  // namespace

std::uint32_t GetSystemCodePageWord()
{
    const std::uint32_t codePage = lc::GetSystemCodePage();
    // The code page has to fit the high 16 bits of the result: 932 gives 0x03A40411.
    if (codePage == 0 || codePage > 0xFFFF)
        return 0;
    return (codePage << 16) | LanguageOfCodePage(codePage);
}

std::uint8_t CodePageKindOf(std::uint32_t codePage)
{
    switch (codePage) {
    case 1250: return kCodePageKindCentral;
    case 1251: return kCodePageKindCyrillic;
    case 1253: return kCodePageKindGreek;
    case 1254: return kCodePageKindTurkish;
    default: return kCodePageKindWestern;
    }
}

lc::ErrCode SelectCodePageTables(const void* tables, std::size_t size)
{
    if (!tables || size < 2)
        return lc::Fail(lc::kErrRefused);
    const auto* bytes = static_cast<const std::uint8_t*>(tables);
    // Readable because at least 2 bytes were checked above. A count of 6 then needs 2 + 6 * 512 =
    // 3074 bytes; extra bytes after the tables are accepted.
    const std::uint16_t count = lc::LoadLE16(bytes);
    // Table 0 and the table of kind 1 at least, and every table the count names.
    if (count < 2 || size < 2 + std::size_t{count} * kCodePageTableSize)
        return lc::Fail(lc::kErrRefused);
    std::uint8_t kind = CodePageKindOf(GetSystemCodePageWord() >> 16);
    // Valid table indexes end at count - 1. With 4 tables, code page 1253 (kind 5) falls back to
    // kind 1, which the minimum count of 2 guarantees.
    if (count <= kind)
        kind = kCodePageKindWestern;
    CodePageState& s = State();
    s.kind = kind;
    std::memcpy(s.table.data(), bytes + 2, kCodePageTableSize);
    // Kind 2 is read from byte 1026 of the resource, but the destination is the upper half
    // whatever the kind.
    std::memcpy(s.table.data() + kCodePageTableSize, bytes + 2 + kind * kCodePageTableSize,
                kCodePageTableSize);
    return lc::kNoErr;
}

lc::ErrCode InitCodePageTables()
{
    std::uint32_t handle = 0;
    const void* data = nullptr;
    if (lc::ErrCode err = lc::LoadResData(kCodePageTablesType, kCodePageTablesId, &handle, &data);
        err != lc::kNoErr)
        return err;
    // The error is held, not returned at once, so the resource is freed on failure too; the
    // selected tables are copies and outlive it.
    const lc::ErrCode err =
        SelectCodePageTables(data, lc::GetResDataSize(kCodePageTablesType, kCodePageTablesId));
    lc::IgnoreCode(lc::FreeResData(handle), "always succeeds");
    return err;
}

std::uint8_t GetCodePageKind()
{
    return State().kind;
}

std::uint16_t CharClassWord(std::uint8_t c)
{
    // Byte 255 reads offsets 1022 and 1023, the last two of the table.
    return lc::LoadLE16(State().table.data() + c * kCharClassEntrySize + 2);
}

void SetCharClassBits(std::uint8_t c, std::uint16_t mask, bool on)
{
    std::uint8_t* entry = State().table.data() + c * kCharClassEntrySize + 2;
    const std::uint16_t word = lc::LoadLE16(entry);
    // The operands widen to int, so the cast brings the result back to 16 bits. Clearing mask
    // 0x0004 in 0x0005 leaves 0x0001.
    const auto changed = static_cast<std::uint16_t>(on ? word | mask : word & ~mask);
    lc::StoreLE16(entry, changed);
}

void ResetCodePageTables()
{
    State() = CodePageState{};
}
