// The publication's ink list as the exchange code keeps it (InkList.h).
#include "exchange/InkList.h"

#include "foundation/ResourceStrings.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kInkNameSize = sizeof(InkRecord::name);

// The text of a field of at most `size` bytes (NUL-terminated or not), cut to size - 1.
void CopyText(char* to, std::size_t size, const char* from, std::size_t fromSize)
{
    // Clearing the target first supplies the terminator and zero padding. The source is read for
    // at most fromSize bytes, so a field without a NUL is fine: 32 such bytes into a 32-byte name
    // yield 31 characters. size must be at least 1, as size - 1 would wrap.
    std::memset(to, 0, size);
    std::memcpy(to, from, strnlen(from, std::min(fromSize, size - 1)));
}

bool SameName(const char* a, const char* b)
{
    return std::strncmp(a, b, kInkNameSize) == 0;
}

// The index of the first ink of that name, -1 when none (or on a read failure).
std::int32_t FindInk(HSTORELIST inks, const char* name)
{
    const std::uint32_t count = FSGetListElementCount(inks);
    for (std::uint32_t i = 0; i < count; ++i) {
        InkRecord ink;
        if (FSReadBytes(inks, static_cast<std::int32_t>(i), 1, &ink) != lc::kNoErr)
            return -1;
        if (SameName(ink.name, name))
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

bool IsInkList(HSTORELIST inks)
{
    // The element size is checked as well as the type because FindInk reads an element straight
    // into a 64-byte InkRecord on the stack.
    return inks != 0 && FSGetListType(inks) == kInkListType &&
           FSGetListElementSize(inks) == sizeof(InkRecord);
}

}  // namespace

int GetProcessInkId(const char* name, std::int32_t* id)
{
    if (id)
        *id = -1;
    if (!name || !id)
        return 0;
    for (int k = 0; k < kProcessInkCount; ++k) {
        char process[kInkNameSize + 1] = {};
        // A string that yields no text is skipped, since an empty name would otherwise match the
        // zeroed buffer.
        if (lc::GetResString(0, kProcessInkNameFirst + static_cast<std::uint32_t>(k), process,
                             sizeof process) == 0)
            continue;
        if (SameName(name, process)) {
            *id = kProcessInkCyan + k;
            return 1;
        }
    }
    return 0;
}

void InitInkRecord(InkRecord* ink, const char* name, const char* angle, const char* ruling,
                   std::int16_t value, std::uint8_t byte, bool flag)
{
    if (!ink)
        return;
    // Clears bytes 0 to 59 only; the id at 60 keeps what the caller had there.
    std::memset(ink, 0, offsetof(InkRecord, id));
    if (name)
        CopyText(ink->name, sizeof ink->name, name, kInkNameSize);
    if (angle && angle[0] != '\0')
        CopyText(ink->screenAngle, sizeof ink->screenAngle, angle, sizeof ink->screenAngle);
    if (ruling && ruling[0] != '\0')
        CopyText(ink->screenRuling, sizeof ink->screenRuling, ruling, sizeof ink->screenRuling);
    // byte counts only with flag set: 255 with false, as the merge passes, leaves the bit clear.
    if (flag && (byte & 1))
        ink->flags |= kInkCopiedBit;
    if (value != -1)
        ink->value = value;
}

int FindInkIdByName(HSTORELIST inks, const char* name, std::int32_t* id)
{
    if (id)
        *id = -1;
    if (!id || !name || !IsInkList(inks))
        return 0;
    const std::int32_t at = FindInk(inks, name);
    if (at < 0)
        return 0;
    *id = FSIdAtIndex(inks, at);
    return 1;
}

lc::ErrCode MergeInksIntoList(HSTORELIST inks, HGLOBAL block, std::uint32_t entrySize)
{
    if (!IsInkList(inks) || block == 0)
        return lc::Fail(lc::kErrRefused);
    const bool transfer = entrySize == 0;
    const std::uint32_t size = transfer ? sizeof(InkTransfer) : entrySize;
    // A trailing partial entry is dropped: 120 bytes at 54 each give 2 entries, and the last 12
    // bytes are ignored. size cannot be 0 here, so the division is defined.
    const std::uint32_t entries = VMGetHandleSize(block) / size;
    void* locked = nullptr;
    if (entries == 0)
        return lc::kNoErr;
    if (lc::ErrCode err = VMLockHandle(block, &locked); err != lc::kNoErr)
        return err;
    const auto* bytes = static_cast<const std::uint8_t*>(locked);
    lc::ErrCode err = lc::kNoErr;
    for (std::uint32_t i = 0; i < entries && err == lc::kNoErr; ++i) {
        const std::uint8_t* entry = bytes + static_cast<std::size_t>(i) * size;
        // Name-only entries keep these defaults, empty texts and -1, which mean no change to an
        // ink already listed.
        InkTransfer given{};
        given.value = -1;
        if (transfer)
            std::memcpy(&given, entry, sizeof given);
        else
            std::memcpy(given.name, entry, std::min<std::size_t>(size, kInkNameSize));
        // The block's bytes may fill a field completely, so each text is made to end in a NUL
        // before it is used as a string.
        given.name[kInkNameSize - 1] = '\0';
        given.screenAngle[sizeof given.screenAngle - 1] = '\0';
        given.screenRuling[sizeof given.screenRuling - 1] = '\0';
        if (given.name[0] == '\0')
            continue;
        // The list is searched afresh for each named entry, so a name repeated in the block
        // updates the ink that its first occurrence inserted.
        const std::int32_t at = FindInk(inks, given.name);
        if (at < 0) {
            InkRecord ink{};
            InitInkRecord(&ink, given.name, given.screenAngle, given.screenRuling, given.value,
                          255, false);
            err = FSInsertBytes(inks, -2, 1, 0, &ink);
            if (err == lc::kNoErr)
                FSSetListChanged(inks);
            continue;
        }
        std::uint8_t* stored = nullptr;
        if ((err = FSReadElement(inks, at, &stored, nullptr)) != lc::kNoErr)
            break;
        // The record is edited in place through this pointer, so the list and its block are marked
        // changed before the element is released.
        auto* ink = reinterpret_cast<InkRecord*>(stored);
        if (given.screenAngle[0] != '\0')
            CopyText(ink->screenAngle, sizeof ink->screenAngle, given.screenAngle,
                     sizeof given.screenAngle);
        if (given.screenRuling[0] != '\0')
            CopyText(ink->screenRuling, sizeof ink->screenRuling, given.screenRuling,
                     sizeof given.screenRuling);
        if (given.value != -1)
            ink->value = given.value;
        FSSetListChanged(inks);
        err = FSMarkModified(FSGetListCurrentBlock(inks));
        lc::IgnoreCode(FSReleaseElement(inks), "the record changed above");
    }
    // Errors inside the loop leave it by break or by its condition, not by return, so that this
    // unlock is still reached.
    lc::IgnoreCode(VMUnlockHandle(block), "locked above");
    return err;
}
