// The printer styles file.
#include "print/PrinterStyles.h"

#include "foundation/ResourceStrings.h"
#include "platform/win/Menu.h"
#include "platform/win/Settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

constexpr char kMagic[4] = {'Y', 'T', 'S', 'P'};
// Four bytes of magic and the 16-bit count; the directory follows directly.
constexpr std::size_t kHeaderSize = 6;
constexpr std::uint16_t kSeparatorCommand = 17153;
constexpr std::uint16_t kFirstStyleCommand = 17152;

// `opened` tells a file that cannot be opened from one that is empty. A read error just ends the
// bytes early, so callers check sizes before they use an offset.
std::vector<std::uint8_t> ReadAll(const std::string& path, bool* opened)
{
    std::vector<std::uint8_t> bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    *opened = file != nullptr;
    if (!file)
        return bytes;
    std::uint8_t piece[2048];
    std::size_t got = 0;
    while ((got = std::fread(piece, 1, sizeof piece, file)) > 0 && bytes.size() < (64u << 20))
        bytes.insert(bytes.end(), piece, piece + got);
    std::fclose(file);
    return bytes;
}

// Writes `bytes` beside the file and puts it in the file's place; the file stays as it was
// when any write fails.
lc::ErrCode Replace(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return kErrStylesRead;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing writes out what is still buffered, so its failure counts as a failed write. It
    // stands before the && so that the file is closed even after a short write.
    ok = std::fclose(file) == 0 && ok;
    std::error_code ec;
    if (ok)
        fs::rename(temporary, path, ec);
    if (!ok || ec) {
        fs::remove(temporary, ec);
        return kErrStylesRead;
    }
    return lc::kNoErr;
}

// Writes the header and directory over the front of `bytes`, growing the buffer if needed but
// never shrinking it. Data behind the directory survives only if the number of entries is
// unchanged; with two entries the directory ends at 6 + 2 x 42 = 90. Into an empty vector it
// builds a new file's front.
void PutDirectory(std::vector<std::uint8_t>* bytes, const std::vector<PrinterStyleEntry>& entries)
{
    bytes->resize(std::max(bytes->size(), kHeaderSize + entries.size() * sizeof(PrinterStyleEntry)));
    std::memcpy(bytes->data(), kMagic, 4);
    const auto count = static_cast<std::uint16_t>(entries.size());
    std::memcpy(bytes->data() + 4, &count, 2);
    if (!entries.empty())
        std::memcpy(bytes->data() + kHeaderSize, entries.data(),
                    entries.size() * sizeof(PrinterStyleEntry));
}

void SortByName(std::vector<PrinterStyleEntry>* entries)
{
    // The sort is stable, so a deleted style stays ahead of the one added later under the same
    // name.
    std::stable_sort(entries->begin(), entries->end(),
                     [](const PrinterStyleEntry& a, const PrinterStyleEntry& b) {
                         return std::strncmp(a.name, b.name, sizeof a.name) < 0;
                     });
}

// The pointer leads into the directory's vector and is valid only until entries are added or
// replaced.
PrinterStyleEntry* FindLive(PrinterStyleDir* dir, const char* name)
{
    for (PrinterStyleEntry& e : dir->entries)
        if (IsLivePrinterStyle(e) && std::strncmp(e.name, name, sizeof e.name) == 0)
            return &e;
    return nullptr;
}

}  // namespace

std::string PrinterStylesPath()
{
    char name[260] = {};
    if (lc::GetResString(0, kPrinterStylesFileString, name, sizeof name) == 0)
        std::strcpy(name, "printstyles.dat");
    return (fs::path(lc::win::GetSettingsPath()).parent_path() / name).string();
}

lc::ErrCode ReadPrinterStyles(PrinterStyleDir* dir)
{
    // The entries are filled in only at the very end, so after any error the directory is empty.
    dir->entries.clear();
    const std::string path = PrinterStylesPath();
    bool opened = false;
    const std::vector<std::uint8_t> bytes = ReadAll(path, &opened);
    if (!opened) {
        std::vector<std::uint8_t> empty;
        // A new file is just six bytes: the magic and a count of 0.
        PutDirectory(&empty, {});
        return Replace(path, empty) == lc::kNoErr ? lc::kNoErr : kErrStylesRead;
    }
    // The size is tested first, so that the magic and the count can be read.
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, 4) != 0)
        return kErrStylesMagic;
    std::uint16_t count = 0;
    std::memcpy(&count, bytes.data() + 4, 2);
    const std::size_t directoryEnd = kHeaderSize + std::size_t{count} * sizeof(PrinterStyleEntry);
    if (directoryEnd > bytes.size())
        return kErrStylesMagic;
    std::vector<PrinterStyleEntry> entries(count);
    if (count)
        std::memcpy(entries.data(), bytes.data() + kHeaderSize, count * sizeof(PrinterStyleEntry));
    for (PrinterStyleEntry& e : entries) {
        // The name is later used as a plain C string, for the menu among others, so it must end
        // within its 32 bytes.
        e.name[sizeof e.name - 1] = 0;
        // The length has to follow from the option count: two options give 1292 + 2 x 104 = 1500
        // bytes. LoadPrinterStyle depends on this when it copies options by their count.
        const std::size_t length = kPrinterStyleDataSize + std::size_t{e.optionCount} * sizeof(FEATURESEL);
        // Data may not reach into the directory or past the file's end. The sum is made in 64 bits
        // because offset plus length could wrap in 32.
        if (e.length != length || e.offset < directoryEnd ||
            std::uint64_t{e.offset} + e.length > bytes.size() || e.state < 0 || e.state > 3)
            return kErrStylesMagic;
    }
    dir->entries = std::move(entries);
    return lc::kNoErr;
}

// The directory is the one read earlier, but the data comes from the file as it is now, so `dir`
// must be kept in step with the file by the functions here. The outputs are untouched when it
// fails.
lc::ErrCode LoadPrinterStyle(const PrinterStyleDir& dir, const char* name, PRINTREC* record,
                             PRINTERDEV* device, std::vector<FEATURESEL>* options)
{
    if (!name)
        return lc::kErrRefused;
    const PrinterStyleEntry* found = nullptr;
    for (const PrinterStyleEntry& e : dir.entries)
        if (IsLivePrinterStyle(e) && std::strncmp(e.name, name, sizeof e.name) == 0) {
            found = &e;
            break;
        }
    if (!found)
        return lc::kErrRefused;
    bool opened = false;
    const std::vector<std::uint8_t> bytes = ReadAll(PrinterStylesPath(), &opened);
    // The file is read again after the directory was checked, so the range is checked against its
    // present size.
    if (!opened || std::uint64_t{found->offset} + found->length > bytes.size())
        return kErrStylesRead;
    const std::uint8_t* at = bytes.data() + found->offset;
    std::memcpy(record, at, sizeof *record);
    // A stored list id means nothing to the caller; the selections are handed over in `options`
    // instead.
    record->featureListId = -1;
    std::memcpy(device, at + sizeof(PRINTREC), sizeof *device);
    options->resize(found->optionCount);
    if (found->optionCount)
        std::memcpy(options->data(), at + kPrinterStyleDataSize,
                    options->size() * sizeof(FEATURESEL));
    return lc::kNoErr;
}

lc::ErrCode WritePrinterStyles(PrinterStyleDir* dir, bool isNew, const char* name,
                               const PRINTREC& record, const PRINTERDEV& device,
                               const std::vector<FEATURESEL>& options)
{
    // 500 options make 1292 + 52000 = 53292 bytes, which fits the entry's 16-bit length. The entry
    // limit lets the count, after one more, still fit its 16 bits.
    if (!name || options.size() > 500 || dir->entries.size() >= 0xFFFF)
        return lc::kErrRefused;
    // The replaced style stays in the directory as deleted, data included, so Cancel can bring
    // back a committed one. The deletion is written to the file in its own step.
    if (!isNew)
        if (lc::ErrCode err = DeletePrinterStyle(dir, name); err != lc::kNoErr)
            return err;
    bool opened = false;
    const std::string path = PrinterStylesPath();
    std::vector<std::uint8_t> old = ReadAll(path, &opened);
    // The size of the directory in memory tells where the data starts in the file, so both must
    // hold the same number of entries.
    const std::size_t oldDirectoryEnd = kHeaderSize + dir->entries.size() * sizeof(PrinterStyleEntry);
    if (!opened || old.size() < oldDirectoryEnd)
        return kErrStylesRead;
    std::vector<PrinterStyleEntry> entries = dir->entries;
    std::uint32_t end = 0;
    for (PrinterStyleEntry& e : entries) {
        // The directory grows by one 42-byte record, which moves all the data behind it by as
        // much. A style at 48 with 1292 bytes moves to 90 and ends at 1382, where the new data
        // goes.
        e.offset += sizeof(PrinterStyleEntry);
        end = std::max(end, e.offset + e.length);
    }
    PrinterStyleEntry added{};
    // Names are cut at 31 characters; the entry was zeroed, so the last byte is the NUL.
    std::strncpy(added.name, name, sizeof added.name - 1);
    added.optionCount = static_cast<std::uint16_t>(options.size());
    added.length = static_cast<std::uint16_t>(kPrinterStyleDataSize + options.size() * sizeof(FEATURESEL));
    added.state = 2;
    added.offset = entries.empty() ? kHeaderSize + sizeof(PrinterStyleEntry) : end;
    entries.push_back(added);
    // Only the directory is sorted; the data stays in the order it was added, found by its offset.
    SortByName(&entries);

    std::vector<std::uint8_t> bytes;
    PutDirectory(&bytes, entries);
    bytes.insert(bytes.end(), old.begin() + static_cast<std::ptrdiff_t>(oldDirectoryEnd), old.end());
    PRINTREC stored = record;
    if (options.empty())
        stored.featureListId = -1;
    // Cuts or pads the file to the place the new entry names, so that its data begins exactly
    // there.
    bytes.resize(added.offset);
    const auto* r = reinterpret_cast<const std::uint8_t*>(&stored);
    bytes.insert(bytes.end(), r, r + sizeof stored);
    const auto* d = reinterpret_cast<const std::uint8_t*>(&device);
    bytes.insert(bytes.end(), d, d + sizeof device);
    if (!options.empty()) {
        const auto* o = reinterpret_cast<const std::uint8_t*>(options.data());
        bytes.insert(bytes.end(), o, o + options.size() * sizeof(FEATURESEL));
    }
    if (lc::ErrCode err = Replace(path, bytes); err != lc::kNoErr)
        return err;
    // The caller's directory changes only once the file has been replaced.
    dir->entries = std::move(entries);
    return lc::kNoErr;
}

lc::ErrCode DeletePrinterStyle(PrinterStyleDir* dir, const char* name)
{
    PrinterStyleEntry* e = name ? FindLive(dir, name) : nullptr;
    if (!e)
        return kErrNoSuchStyle;
    bool opened = false;
    const std::string path = PrinterStylesPath();
    std::vector<std::uint8_t> bytes = ReadAll(path, &opened);
    if (!opened || bytes.size() < kHeaderSize + dir->entries.size() * sizeof(PrinterStyleEntry))
        return kErrStylesRead;
    const std::int16_t before = e->state;
    // Only live entries get here, so state 0 becomes 3 and state 2 becomes 1. The difference lets
    // Cancel restore the one and drop the other.
    e->state = before == 0 ? 3 : 1;
    // The count is the same, so this overwrites the directory in place and leaves the data and
    // offsets as they are.
    PutDirectory(&bytes, dir->entries);
    if (lc::ErrCode err = Replace(path, bytes); err != lc::kNoErr) {
        // The file still has the old state, so the entry in memory goes back to it.
        e->state = before;
        return err;
    }
    return lc::kNoErr;
}

lc::ErrCode CommitPrinterStyles(PrinterStyleDir* dir, bool keep)
{
    bool opened = false;
    const std::string path = PrinterStylesPath();
    const std::vector<std::uint8_t> old = ReadAll(path, &opened);
    if (!opened)
        return kErrStylesRead;
    std::vector<PrinterStyleEntry> kept;
    for (const PrinterStyleEntry& e : dir->entries) {
        // OK keeps states 0 and 2, Cancel 0 and 3; a style added and deleted since the last
        // commit, state 1, goes either way.
        const bool stays = keep ? IsLivePrinterStyle(e) : (e.state == 0 || e.state == 3);
        if (stays)
            kept.push_back(e);
    }
    std::vector<std::uint8_t> bytes;
    // This first directory only takes up its room, so that the data appended below gets its final
    // offsets.
    PutDirectory(&bytes, kept);
    for (PrinterStyleEntry& e : kept) {
        if (std::uint64_t{e.offset} + e.length > old.size())
            return kErrStylesRead;
        // The old place must be taken before the next line overwrites the offset with the new one.
        const auto from = old.begin() + static_cast<std::ptrdiff_t>(e.offset);
        e.offset = static_cast<std::uint32_t>(bytes.size());
        e.state = 0;
        bytes.insert(bytes.end(), from, from + e.length);
    }
    SortByName(&kept);
    // Written again over the first one, now with the new offsets, states and order; the count is
    // the same, so no data is touched.
    PutDirectory(&bytes, kept);
    if (lc::ErrCode err = Replace(path, bytes); err != lc::kNoErr)
        return err;
    dir->entries = std::move(kept);
    return lc::kNoErr;
}

lc::ErrCode BuildPrinterStylesMenu(HMENU menu, bool enabled)
{
    if (!menu || GetMenuItemCount(menu) < 0)
        return lc::kErrRefused;
    // Deleting from the end keeps the positions of the remaining items valid; item 0 stays.
    for (int n = GetMenuItemCount(menu); n > 1; --n)
        static_cast<void>(DeleteMenu(menu, static_cast<UINT>(n - 1), MF_BYPOSITION));
    // Opening a menu makes no file: without one there are no styles.
    std::error_code ec;
    // ReadPrinterStyles would create a missing file, so its existence is tested before calling it.
    if (!fs::exists(PrinterStylesPath(), ec))
        return lc::kNoErr;
    PrinterStyleDir dir;
    if (ReadPrinterStyles(&dir) != lc::kNoErr)
        return lc::kErrRefused;
    if (dir.entries.empty())
        return lc::kNoErr;
    static_cast<void>(AppendMenuA(menu, MF_SEPARATOR, kSeparatorCommand, nullptr));
    // The first style gets 17152 + 3 = 17155. Deleted entries use up no number, so the commands
    // count the live styles in directory order.
    std::uint16_t position = 3;
    for (const PrinterStyleEntry& e : dir.entries) {
        if (!IsLivePrinterStyle(e))
            continue;
        static_cast<void>(AppendMenuA(menu, MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED),
                                      kFirstStyleCommand + position, e.name));
        ++position;
    }
    return lc::kNoErr;
}
