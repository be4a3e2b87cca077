/*
 * Fills, loads and saves one fixed-size settings record together with a variable-length extra
 * block held as a global memory handle. Loading starts from the defaults and lays the stored
 * fields over them, so a refused or unreadable file still leaves a usable record. Saving first
 * builds the whole image in memory and then writes it in one go. The handle is the only thing the
 * record owns: loading creates it, FreeAppSettings releases it, and a write normally ends by
 * releasing it too. It has to be freed before the record is initialised or loaded again.
 */
#include "print/AppSettings.h"

#include "platform/base/ByteOrder.h"
#include "platform/memory/FileSpecOps.h"
#include "platform/win/GlobalMemory.h"
#include "store/services/DialogsServices.h"
#include "store/services/ServiceRegistry.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// The image export options' defaults, at their record offsets less the leading file path.
void SetExportDefaults(std::uint8_t* d)
{
    std::memset(d, 0, kAppSettingsExportSize);
    // Offsets are given as in the full options record, so 292 lands on byte 0 and 613 on byte 321.
    // The bytes from 322 to 611 of the array stay zero.
    auto at = [d](std::size_t recordOffset) { return d + (recordOffset - kExportOptionsSpecSize); };
    lc::StoreLE32(at(292), 1);   // remember the options
    lc::StoreLE32(at(296), 1);   // show the exported file in place
    lc::StoreLE16(at(320), 1);   // TIFF
    lc::StoreLE16(at(322), 2);   // TIFF compression
    lc::StoreLE16(at(324), 1);   // chunky strips
    lc::StoreLE16(at(326), 3);   // preview at 72 per inch
    lc::StoreLE16(at(328), 4);   // 24-bit colour
    lc::StoreLE16(at(334), 3);   // JPEG quality
    lc::StoreLE16(at(336), 1);   // JPEG resolution as is
    lc::StoreLE16(at(342), 7);   // GIF: 256 colours
    lc::StoreLE16(at(344), 3);   // GIF palette
    lc::StoreLE16(at(346), 1);   // GIF transparency
    lc::StoreLE16(at(348), 2);   // GIF at 72 per inch
    lc::StoreLE32(at(605), 1);   // GIF check box 15
    lc::StoreLE16(at(609), 3);   // DCS preview
    lc::StoreLE16(at(611), 2);   // DCS composite, low resolution
    *at(613) = 0x02;             // DCS: text data, separate plate files
}

// A text of the stored record up to its first NUL, always ending in one.
template <std::size_t N>
void CopyText(char (&to)[N], const char (&from)[N])
{
    // At most N - 1 characters are taken, so a 1024-byte field without a NUL keeps its first 1023.
    // The rest is zeroed, which keeps leftover bytes behind the stored NUL out of the live record.
    const std::size_t length = strnlen(from, N - 1);
    std::memcpy(to, from, length);
    std::memset(to + length, 0, N - length);
}

// Has to run straight after the failed fopen, because any later library call may overwrite errno.
lc::ErrCode OpenCode()
{
    return errno == ENOENT ? kErrSpecNoFile : kErrSpecRefused;
}

// A short read counts as a failure, yet may already have changed part of the target buffer.
bool ReadAt(std::FILE* file, std::uint64_t offset, void* into, std::size_t size)
{
    return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 &&
           std::fread(into, 1, size, file) == size;
}

bool WriteAt(std::FILE* file, std::uint64_t offset, const void* from, std::size_t size)
{
    return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 &&
           std::fwrite(from, 1, size, file) == size;
}

// Reads the extra block of `length` bytes at `offset` into a new movable block; 0 when it
// cannot be made or read.
HGLOBAL ReadExtraBlock(std::FILE* file, std::uint64_t offset, std::uint32_t length)
{
    // A movable block has no fixed address: the handle is what is kept, and the bytes are
    // reachable only between GlobalLock and GlobalUnlock.
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, length);
    if (block == 0)
        return 0;
    void* bytes = GlobalLock(block);
    const bool read = bytes && ReadAt(file, offset, bytes, length);
    if (bytes)
        GlobalUnlock(block);
    // The caller receives the block unlocked and owns it from here on.
    if (read)
        return block;
    GlobalFree(block);
    return 0;
}

}  // namespace

void InitAppSettings(APPSETTINGS* s)
{
    if (!s)
        return;
    // This also zeroes the extra block handle without freeing it, so a record that still holds a
    // block must go through FreeAppSettings first.
    std::memset(s, 0, sizeof *s);
    s->version = kAppSettingsVersion;
    constexpr std::int32_t kWords[10] = {1, 1, 0, 0, 1, 1, 1, 1, 1, 0};
    std::copy(std::begin(kWords), std::end(kWords), s->words);
    SetExportDefaults(s->exportDefaults);
    s->flags[0] = 1;
    s->flags[1] = 1;
    s->number = 80;
}

lc::ErrCode LoadAppSettings(APPSETTINGS* live, const char* path)
{
    if (!live || !path)
        return lc::Fail(lc::kErrRefused);
    // The defaults go in before the file is opened, so each early return below leaves a complete
    // record.
    InitAppSettings(live);
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return OpenCode();
    std::uint8_t header[kAppSettingsHeaderSize];
    if (!ReadAt(file, 0, header, sizeof header)) {
        std::fclose(file);
        return lc::Fail(kErrSeekFailed);
    }
    const std::uint32_t offset = lc::LoadLE32(header + kAppSettingsOffsetAt);
    if (offset == 0 || lc::LoadLE16(header + kAppSettingsHeaderLengthAt) != kAppSettingsHeaderSize) {
        std::fclose(file);
        return lc::kNoErr;
    }
    // The record is read into a local copy first; a read that stops halfway therefore never
    // reaches *live.
    APPSETTINGS stored;
    if (!ReadAt(file, offset, &stored, sizeof stored)) {
        std::fclose(file);
        return kErrSeekFailed;
    }
    if (stored.version == live->version) {
        // Fields are copied one by one rather than as a whole, because the stored bytes also
        // contain the handle value of the run that wrote them, which means nothing in this
        // process.
        std::memcpy(live->points, stored.points, sizeof live->points);
        std::memcpy(live->words, stored.words, sizeof live->words);
        std::memcpy(live->exportDefaults, stored.exportDefaults, sizeof live->exportDefaults);
        live->word674 = stored.word674;
        std::memcpy(live->flags, stored.flags, sizeof live->flags);
        live->number = stored.number;
        CopyText(live->text1, stored.text1);
        CopyText(live->text2, stored.text2);
        CopyText(live->text3, stored.text3);
        CopyText(live->text4, stored.text4);
        std::memcpy(live->words3254, stored.words3254, sizeof live->words3254);
        const std::int16_t count = stored.recentCount;
        // A stored count of 12 becomes 8 and one of -3 becomes 0, so the count can serve as a loop
        // bound over the recent entries.
        live->recentCount = static_cast<std::int16_t>(
            std::clamp<int>(count, 0, static_cast<int>(kAppSettingsRecentCapacity)));
        std::memcpy(live->recent, stored.recent, sizeof live->recent);
    }
    live->extraBlock = 0;
    std::uint8_t lengthBytes[4];
    lc::ErrCode code = lc::kNoErr;
    // A file that ends after the record has no extra block.
    if (ReadAt(file, std::uint64_t{offset} + kAppSettingsRecordSize, lengthBytes, 4)) {
        const std::uint32_t length = lc::LoadLE32(lengthBytes);
        // With the record at offset 128, the length is at 5736 and the bytes start at 5740.
        // Lengths of 0 or from 65535 up are passed over without an error, which leaves the handle
        // 0.
        if (length > 0 && length < kAppSettingsExtraLimit) {
            live->extraBlock =
                ReadExtraBlock(file, std::uint64_t{offset} + kAppSettingsRecordSize + 4, length);
            // The stored settings are already in *live at this point and stay there; the error
            // concerns only the extra block.
            if (live->extraBlock == 0)
                code = kErrSeekFailed;
        }
    }
    std::fclose(file);
    return code;
}

lc::ErrCode LoadAppSettingsFromDefaults(APPSETTINGS* live)
{
    if (!live)
        return lc::Fail(lc::kErrRefused);
    // LoadAppSettings does this again, but the two returns before it must also leave the defaults
    // behind.
    InitAppSettings(live);
    const DialogsServices* dialogs = nullptr;
    if (lc::ErrCode err = GetServices(&dialogs); err != lc::kNoErr)
        return err;
    char path[kFileSpecPathSize] = {};
    if (lc::ErrCode err = dialogs->openDefaultsFile(path, sizeof path); err != lc::kNoErr)
        return err;
    return LoadAppSettings(live, path);
}

void AppendAppSettingsImage(const APPSETTINGS* s, std::vector<std::uint8_t>* out)
{
    if (!s || !out)
        return;
    const auto* fixed = reinterpret_cast<const std::uint8_t*>(s);
    // The image is added behind whatever *out already holds. It includes the current handle value
    // at bytes 2 to 5, which loading ignores.
    out->insert(out->end(), fixed, fixed + sizeof *s);
    if (s->extraBlock == 0)
        return;
    const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(s->extraBlock));
    const std::size_t size = GlobalSize(s->extraBlock);
    // When the block cannot be locked or its size is out of range, the image ends after the fixed
    // part, the same form as a record without an extra block.
    if (bytes && size > 0 && size < kAppSettingsExtraLimit) {
        std::uint8_t lengthBytes[4];
        lc::StoreLE32(lengthBytes, static_cast<std::uint32_t>(size));
        out->insert(out->end(), lengthBytes, lengthBytes + 4);
        out->insert(out->end(), bytes, bytes + size);
    }
    if (bytes)
        GlobalUnlock(s->extraBlock);
}

lc::ErrCode WriteAppSettings(APPSETTINGS* s, std::FILE* file, std::uint32_t offset)
{
    if (!s || !file)
        return lc::Fail(lc::kErrRefused);
    std::vector<std::uint8_t> image;
    AppendAppSettingsImage(s, &image);
    const lc::ErrCode code =
        WriteAt(file, offset, image.data(), image.size()) ? lc::kNoErr : lc::Fail(kErrSeekFailed);
    // A longer image means the extra block was part of it. Such a block is released even when the
    // write failed, so a second attempt would write the fixed part alone.
    if (code == lc::kNoErr || image.size() > sizeof *s)
        FreeAppSettings(s);
    return code;
}

bool SetRecentAppSetting(APPSETTINGS* s, std::size_t index, const _FILESPEC* spec)
{
    if (!s || !spec || index >= kAppSettingsRecentCapacity)
        return false;
    std::memcpy(&s->recent[index], spec, sizeof *spec);
    return true;
}

void UpdateExportDefaults(APPSETTINGS* s, const std::uint8_t* options)
{
    if (!s || !options)
        return;
    // Copies 614 - 292 = 322 bytes; the remaining 290 bytes of the array keep their contents.
    std::memcpy(s->exportDefaults, options + kExportOptionsSpecSize,
                kExportOptionsSize - kExportOptionsSpecSize);
}

void FreeAppSettings(APPSETTINGS* s)
{
    if (!s || s->extraBlock == 0)
        return;
    GlobalFree(s->extraBlock);
    // Clearing the handle makes a second call harmless and lets later saves see that there is no
    // block.
    s->extraBlock = 0;
}
