// The catalogue of printer descriptions and its cache file.
#include "print/PPDCatalogue.h"

#include "print/PPDData.h"
#include "print/PPDParser.h"
#include "store/Progress.h"
#include "store/SettingsKeys.h"

#include "foundation/ResourceStrings.h"
#include "platform/base/ByteOrder.h"
#include "platform/memory/Memory.h"
#include "platform/win/Settings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <sys/stat.h>
#include <system_error>

namespace {

namespace fs = std::filesystem;

constexpr const char* kProgramKey = kProgramSettingsKey;
constexpr char kTag[4] = {'P', 'P', 'D', 'F'};
constexpr std::uint32_t kSharedFolderSection = 10103;
constexpr std::uint32_t kNetworkFolderSection = 10107;
constexpr std::uint32_t kSharedFolderKey = 10044;
constexpr std::uint32_t kReadingNicknamesString = 10791;
// Reading this many nicknames or more shows the progress indicator.
constexpr int kProgressFrom = 9;
// A failed allocation and a failed lock of the name block get separate codes, so the caller of
// PPDCatalogueCommand can tell them apart.
constexpr lc::ErrCode kErrNameBlockMemory = 0x4001;
constexpr lc::ErrCode kErrNameBlockLock = 0x4002;

// The one catalogue behind all functions here. EnsurePPDCatalogue fills it from the directory and
// the cache file, SortCatalogue gives it its display order, WriteCache stores it. Callers speak in
// display positions, while `current` and `optionEntry` hold entry indexes, so a change of display
// order leaves them pointing at the same description. A rebuild replaces the entries and therefore
// has to reset or translate both.
struct Catalogue {
    lc::ErrCode state = 0;
    std::string directory;
    std::string cachePath;
    // Makes the next EnsurePPDCatalogue rebuild instead of answering from memory. A new directory
    // sets it; a completed cache write clears it, as does a rebuild in which every cached entry
    // still matches.
    bool changed = false;
    bool built = false;
    std::vector<PPDCATENTRY> entries;
    // A permutation of the entry indexes. With order {2, 0, 1}, display position 0 shows entry 2;
    // the entries themselves are never moved.
    std::vector<int> order;           // display position -> entry index
    // Entries point into it by word, not by byte: a list starts at optionListIndex * 2.
    std::vector<std::uint8_t> data;   // option lists of the cache
    int current = -1;                 // entry index
    bool byFileName = false;          // display order by file name
    int optionEntry = -1;             // entry index whose option list is loaded
    // A working copy of one entry's list. Edits stay here until SavePPDOptionList copies them into
    // `data`.
    std::vector<PPDOptionPair> options;
};

Catalogue& Cat()
{
    static Catalogue catalogue;
    return catalogue;
}

std::string ProgramString(std::uint32_t id, const char* fallback)
{
    char text[260] = {};
    if (lc::GetResString(0, id, text, sizeof text) == 0)
        return fallback;
    return text;
}

std::string SettingsText(const char* valueName)
{
    // The user's own value wins over the machine's. A value that is missing, empty or not a plain
    // string counts as not set, and the search goes on to the next root.
    for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        HKEY key = kNullHandle;
        if (RegOpenKeyExA(root, kProgramKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            continue;
        char text[261] = {};
        // One byte less than the buffer is offered, because a registry string may be stored
        // without its terminator; the last byte then stays zero from the initialisation.
        DWORD type = 0, size = sizeof text - 1;
        const LONG err = RegQueryValueExA(key, valueName, nullptr, &type,
                                          reinterpret_cast<BYTE*>(text), &size);
        static_cast<void>(RegCloseKey(key));   // opened above
        if (err == ERROR_SUCCESS && type == REG_SZ && text[0])
            return text;
    }
    return {};
}

// The shared folder kept in the profile (section string `section`, key string 10044), with
// the descriptions' subfolder (string 11400) below it; empty when none is kept.
std::string ProfileFolder(std::uint32_t section)
{
    const std::string sectionName = ProgramString(section, "");
    const std::string keyName = ProgramString(kSharedFolderKey, "");
    if (sectionName.empty() || keyName.empty())
        return {};
    char text[261] = {};
    if (GetProfileStringA(sectionName.c_str(), keyName.c_str(), "", text, sizeof text) == 0)
        return {};
    return std::string(text) + "/" + ProgramString(kPPDDirectoryValueString, "PPDDirectory");
}

// One regular file of any name is enough; the names are filtered later by ListFiles. The
// error_code overloads keep a missing or unreadable folder from throwing, and it simply counts as
// holding nothing.
bool HoldsAFile(const std::string& folder)
{
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec))
        return false;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec))
            return true;
    return false;
}

// A stamp that changes with the file's time or size; the low five bits clear.
std::uint32_t StampOf(const std::string& path)
{
    struct stat info {};
    // A file that cannot be examined has stamp 0.
    if (stat(path.c_str(), &info) != 0)
        return 0;
    std::uint64_t h = 1469598103934665603ull;
    for (const std::uint64_t part :
         {static_cast<std::uint64_t>(info.st_mtim.tv_sec),
          static_cast<std::uint64_t>(info.st_mtim.tv_nsec), static_cast<std::uint64_t>(info.st_size)}) {
        // Each part is mixed in and then multiplied, so the result depends on the order of the
        // parts as well as on their values.
        h ^= part;
        h *= 1099511628211ull;
    }
    // The upper half is folded into the lower so that both count. A folded value of 0x1234567F,
    // for example, becomes 0x12345660.
    return static_cast<std::uint32_t>(h ^ (h >> 32)) & ~std::uint32_t{0x1F};
}

// Returns the names, without the folder, in byte order. `error` may be null and is written only on
// failure, so the caller must set it to 0 beforehand; names gathered before a failure are still
// returned.
std::vector<std::string> ListFiles(const std::string& folder, lc::ErrCode* error)
{
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    // An error on a single file does not end the walk, because increment sets `ec` anew before the
    // loop tests it again.
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (it->is_regular_file(ec) && IsPPDFileName(name.c_str()))
            names.push_back(name);
    }
    if (ec && error)
        *error = kErrNoPPDCatalogue;
    // A directory lists in no fixed order: take the first files by name.
    std::sort(names.begin(), names.end());
    if (names.size() > static_cast<std::size_t>(kPPDCatalogueMax))
        names.resize(kPPDCatalogueMax);
    return names;
}

// Fills the whole field: the text cut to N - 1 bytes, then zeros. The terminator is therefore
// always there, and no old bytes are left behind to reach the cache file.
template <std::size_t N>
void SetField(char (&field)[N], std::string_view text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// Reads at most `size` bytes, so a field without a terminator is harmless here. The view borrows
// the entry's memory and must not outlive a change to the entries. Where `.data()` of it is used
// as a C string, the code relies on the terminator that SetField and ReadPPDCacheImage put in.
std::string_view Field(const char* field, std::size_t size)
{
    return std::string_view(field, strnlen(field, size));
}

// The text between the quotes of the first "*NickName" line; empty when none.
std::string ReadNickName(const std::string& path, bool* opened)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    *opened = file != nullptr;
    if (!file)
        return {};
    std::string line, nick;
    char piece[512];
    bool found = false;
    // Returns true when the line settles the search. A nickname line without an opening quote does
    // not, so a later line can still supply the name.
    auto scan = [&](const std::string& l) {
        // Nine characters are the star and the eight letters, compared without regard to case.
        if (l.size() < 9 || l[0] != '*' || strncasecmp(l.c_str() + 1, "NICKNAME", 8) != 0)
            return false;
        const auto open = l.find('"', 9);
        if (open == std::string::npos)
            return false;
        // In the line *NickName: "Foo 3" the quotes stand at 11 and 17, which gives 17 - 11 - 1 =
        // 5 characters. Without a closing quote the rest of the line is taken.
        const auto close = l.find('"', open + 1);
        nick = l.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
        // The name must fit a field of 64 bytes with its terminator.
        if (nick.size() > 63)
            nick.resize(63);
        return true;
    };
    std::size_t got = 0;
    while (!found && (got = std::fread(piece, 1, sizeof piece, file)) > 0) {
        for (std::size_t i = 0; i < got && !found; ++i) {
            // Either character ends a line, so all three line-end styles work; a CR LF pair only
            // adds an empty line, which `scan` rejects. A line can run across two pieces because
            // `line` survives from one read to the next.
            if (piece[i] == '\r' || piece[i] == '\n') {
                found = scan(line);
                // Characters after the first 1024 of a line are dropped, which bounds the memory
                // used for a file without line ends.
                line.clear();
            } else if (line.size() < 1024) {
                line.push_back(piece[i]);
            }
        }
    }
    // The last line may end with the file instead of a line end, and the loop has not examined it
    // then.
    if (!found)
        scan(line);
    std::fclose(file);
    return nick;
}

// Compares without regard to case and gives -1, 0 or 1. A name that is the beginning of another
// sorts first: "abc" against "ABCD" gives -1.
int CompareNames(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // The cast is needed because toupper is undefined for negative values, which a plain char
        // above 127 can have.
        const int x = std::toupper(static_cast<unsigned char>(a[i]));
        const int y = std::toupper(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// The display order, by nickname; equal nicknames become "nickname/file name".
void SortCatalogue(Catalogue& c)
{
    // The name being displayed, read from the entry at each call; sorting and duplicate marking
    // must use the same one.
    auto key = [&](int i) {
        const PPDCATENTRY& e = c.entries[static_cast<std::size_t>(i)];
        return Field(c.byFileName ? e.fileName : e.nickName, 64);
    };
    c.order.resize(c.entries.size());
    for (std::size_t i = 0; i < c.order.size(); ++i)
        c.order[i] = static_cast<int>(i);
    // A stable sort keeps equal names in entry order, which is the order of their file names.
    std::stable_sort(c.order.begin(), c.order.end(),
                     [&](int a, int b) { return CompareNames(key(a), key(b)) < 0; });
    // Equal names are neighbours after the sort, so comparing neighbours finds them all. Renaming
    // waits for the second loop: with three equal names, renaming the first pair at once would
    // make the third look unique.
    for (std::size_t i = 1; i < c.order.size(); ++i)
        if (CompareNames(key(c.order[i - 1]), key(c.order[i])) == 0) {
            c.entries[static_cast<std::size_t>(c.order[i - 1])].catFlags |= kCatDuplicate;
            c.entries[static_cast<std::size_t>(c.order[i])].catFlags |= kCatDuplicate;
        }
    for (PPDCATENTRY& e : c.entries) {
        if (!(e.catFlags & kCatDuplicate))
            continue;
        // The duplicate mark is used up here, so a later sort does not lengthen the name again.
        // The made-unique mark stays and tells a rebuild to read the real nickname from the file.
        e.catFlags = static_cast<std::uint16_t>((e.catFlags & ~kCatDuplicate) | kCatMadeUnique);
        std::string nick(Field(e.nickName, 64));
        const std::string file(Field(e.fileName, 64));
        std::string unique = nick + "/" + file;
        // The nickname is shortened and the file name kept, since the file name makes the
        // difference. With a file name of 12 characters, 62 - 12 - 4 = 46 characters of the
        // nickname remain, and 46 + 4 + 12 is 62 again. From 58 characters on, nothing of the
        // nickname is left.
        if (unique.size() > 62) {
            const std::size_t keep = 62 > file.size() + 4 ? 62 - file.size() - 4 : 0;
            unique = nick.substr(0, keep) + ".../" + file;
            if (unique.size() > 63)
                unique.resize(63);
        }
        SetField(e.nickName, unique);
    }
}

// Returns nothing for a missing file as well as for an empty one. Reading stops at 64 MB; a cache
// cut off that way no longer has the size its header states, and ReadPPDCacheImage refuses it.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    std::uint8_t piece[65536];
    std::size_t got = 0;
    while ((got = std::fread(piece, 1, sizeof piece, file)) > 0 && bytes.size() < (64u << 20))
        bytes.insert(bytes.end(), piece, piece + got);
    std::fclose(file);
    return bytes;
}

// Writes the image beside the cache and renames it into place, so a write that fails part way
// leaves the previous cache as it was. `changed` is cleared only once the rename has succeeded.
void WriteCache(Catalogue& c)
{
    PPDCacheImage image;
    image.current = static_cast<std::int16_t>(c.current);
    image.entries = c.entries;
    image.data = c.data;
    const std::vector<std::uint8_t> bytes = WritePPDCacheImage(image);
    const std::string temporary = c.cachePath + ".new";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first in the expression so that the file is closed even after a failed write.
    // Its result counts too, because buffered bytes may reach the disk only then.
    if (file)
        written = std::fclose(file) == 0 && written;
    std::error_code ec;
    if (written)
        fs::rename(temporary, c.cachePath, ec);
    if (!written || ec)
        fs::remove(temporary, ec);
    else
        c.changed = false;
}

// The entry's option list in the data area; false when it has none or it does not lie inside.
bool StoredOptionList(const Catalogue& c, const PPDCATENTRY& e, std::vector<PPDOptionPair>* out)
{
    const std::size_t at = std::size_t{e.optionListIndex} * 2;
    // The count itself must lie inside the data before it is read; the pairs are checked once it
    // is known.
    if (!(e.catFlags & kCatHasOptions) || at + 2 > c.data.size())
        return false;
    const std::size_t count = lc::LoadLE16(c.data.data() + at);
    if (at + 2 + count * 4 > c.data.size())
        return false;
    if (out) {
        out->resize(count);
        for (std::size_t i = 0; i < count; ++i)
            (*out)[i] = {lc::LoadLE16(c.data.data() + at + 2 + 4 * i),
                         lc::LoadLE16(c.data.data() + at + 4 + 4 * i)};
    }
    return true;
}

// Turns a display position into an entry index, with -1 for anything outside the list; the public
// functions rely on this for checking the positions they are given.
int IndexAt(int position)
{
    const Catalogue& c = Cat();
    if (position < 0 || static_cast<std::size_t>(position) >= c.order.size())
        return -1;
    return c.order[static_cast<std::size_t>(position)];
}

// The inverse of IndexAt. Index -1 is never in `order`, so "no current description" comes out as
// position -1.
int PositionOf(int index)
{
    const Catalogue& c = Cat();
    for (std::size_t p = 0; p < c.order.size(); ++p)
        if (c.order[p] == index)
            return static_cast<int>(p);
    return -1;
}

// Returns a display position. The catalogue is brought up to date first, so a lookup can rebuild
// it, and positions or entry pointers obtained earlier may then no longer hold.
int FindBy(const char* name, bool nick)
{
    if (!name || EnsurePPDCatalogue(false) < 0)
        return -1;
    const Catalogue& c = Cat();
    // The whole list is searched for the exact spelling before case is ignored, so an exact match
    // far down beats a looser one near the top.
    for (const bool exact : {true, false})
        for (std::size_t p = 0; p < c.order.size(); ++p) {
            const PPDCATENTRY& e = c.entries[static_cast<std::size_t>(c.order[p])];
            const std::string field(Field(nick ? e.nickName : e.fileName, 64));
            if (exact ? field == name : strcasecmp(field.c_str(), name) == 0)
                return static_cast<int>(p);
        }
    return -1;
}

}  // namespace

// Rebuilds an image from the bytes of a cache file. When the header is refused, `out` is left
// empty, never half filled.
bool ReadPPDCacheImage(const std::uint8_t* bytes, std::size_t size, PPDCacheImage* out)
{
    *out = {};
    // The length is tested first because the other tests read from the header. The size stored in
    // the file must equal the real one, which catches a file that was cut short or added to.
    if (!bytes || size < kPPDCacheHeaderSize || lc::LoadLE16(bytes) != kPPDCacheFormat ||
        std::memcmp(bytes + 270, kTag, 4) != 0 || lc::LoadLE32(bytes + 6) != size)
        return false;
    const std::uint16_t count = lc::LoadLE16(bytes + 4);
    // Computed in 64 bits and checked against the size before anything is copied.
    const std::uint64_t entriesEnd = kPPDCacheHeaderSize + std::uint64_t{count} * sizeof(PPDCATENTRY);
    if (count > kPPDCatalogueMax || entriesEnd > size)
        return false;
    // Stored as 16 bits, so 0xFFFF reads back as -1, none. An index beyond the entries is also
    // turned into none instead of failing the whole cache.
    out->current = static_cast<std::int16_t>(lc::LoadLE16(bytes + 2));
    if (out->current < -1 || out->current >= count)
        out->current = -1;
    out->entries.resize(count);
    // Entries are copied just as they lie in memory, here and in WritePPDCacheImage. A change to
    // the layout of PPDCATENTRY therefore changes the file format as well.
    if (count > 0)
        std::memcpy(out->entries.data(), bytes + kPPDCacheHeaderSize, count * sizeof(PPDCATENTRY));
    // Names from a file may lack a terminator, and later code uses these fields as C strings.
    for (PPDCATENTRY& e : out->entries) {
        e.fileName[63] = 0;
        e.nickName[63] = 0;
    }
    out->data.assign(bytes + entriesEnd, bytes + size);
    return true;
}

std::vector<std::uint8_t> WritePPDCacheImage(const PPDCacheImage& image)
{
    const std::size_t size =
        kPPDCacheHeaderSize + image.entries.size() * sizeof(PPDCATENTRY) + image.data.size();
    // The buffer starts as zeros, so header bytes that are not set below are written as zero.
    std::vector<std::uint8_t> bytes(size, 0);
    lc::StoreLE16(bytes.data(), kPPDCacheFormat);
    lc::StoreLE16(bytes.data() + 2, static_cast<std::uint16_t>(image.current));
    lc::StoreLE16(bytes.data() + 4, static_cast<std::uint16_t>(image.entries.size()));
    lc::StoreLE32(bytes.data() + 6, static_cast<std::uint32_t>(size));
    std::memcpy(bytes.data() + 270, kTag, 4);
    if (!image.entries.empty())
        std::memcpy(bytes.data() + kPPDCacheHeaderSize, image.entries.data(),
                    image.entries.size() * sizeof(PPDCATENTRY));
    std::copy(image.data.begin(), image.data.end(),
              bytes.begin() + static_cast<std::ptrdiff_t>(kPPDCacheHeaderSize +
                                                          image.entries.size() * sizeof(PPDCATENTRY)));
    return bytes;
}

bool IsPPDFileName(const char* name)
{
    if (!name)
        return false;
    // Looking at 64 bytes is enough to tell that a name is too long: 63 characters still fit the
    // entry's field with the terminator, 64 do not.
    const std::size_t length = strnlen(name, 64);
    return length >= 4 && length <= 63 && strcasecmp(name + length - 4, ".ppd") == 0;
}

// Takes the first of four places that holds a file. EnsurePPDCatalogue runs this on each call, so
// a changed setting is noticed without a restart. When no place qualifies, the state is set, and
// the directory and cache path keep their earlier values.
lc::ErrCode LocatePPDDirectory()
{
    Catalogue& c = Cat();
    // The settings value, the two shared folders of the profile, the second settings value.
    auto fromSettings = [](std::uint32_t id, const char* fallback) {
        return SettingsText(ProgramString(id, fallback).c_str());
    };
    std::string found;
    for (int step = 0; step < 4 && found.empty(); ++step) {
        const std::string folder =
            step == 0   ? fromSettings(kPPDDirectoryValueString, "PPDDirectory")
            : step == 1 ? ProfileFolder(kSharedFolderSection)
            : step == 2 ? ProfileFolder(kNetworkFolderSection)
                        : fromSettings(kPPDDirectoryValue2String, "PPDDirectory2");
        if (HoldsAFile(folder))
            found = folder;
    }
    if (found.empty()) {
        c.state = kErrNoPPDDirectory;
        return c.state;
    }
    // Another directory makes the catalogue in memory out of date; the mark forces the rebuild.
    if (found != c.directory) {
        c.directory = found;
        c.changed = true;
    }
    // The cache is kept beside the settings file, not among the descriptions.
    const fs::path settings = lc::win::GetSettingsPath();
    c.cachePath = (settings.parent_path() / ProgramString(kPPDCacheFileString, "ppdcat.dat")).string();
    // Only this function's own error is cleared; a failure recorded by the scan stays.
    if (c.state == kErrNoPPDDirectory)
        c.state = 0;
    return 0;
}

const std::string& PPDDirectory() { return Cat().directory; }
const std::string& PPDCacheFilePath() { return Cat().cachePath; }

// Counts from the directory without building the catalogue, and never gives more than
// kPPDCatalogueMax.
int CountPPDFiles()
{
    if (LocatePPDDirectory() != 0)
        return 0;
    return static_cast<int>(ListFiles(Cat().directory, nullptr).size());
}

int NoPPDFiles() { return CountPPDFiles() == 0 ? 1 : 0; }

// Returns -1 on failure, 0 when the catalogue in memory still serves and 1 after a rebuild. A
// rebuild lists the directory, takes over what the cache knows about unchanged files, reads the
// remaining nicknames, sorts and writes the cache. With `force` the cache is not read, so the
// remembered description and the stored option lists are dropped as well.
int EnsurePPDCatalogue(bool force)
{
    Catalogue& c = Cat();
    if (LocatePPDDirectory() != 0)
        return -1;
    lc::ErrCode scan = 0;
    const std::vector<std::string> files = ListFiles(c.directory, &scan);
    std::error_code ec;
    // Only the number of files is compared, which keeps the frequent calls cheap. The stamps are
    // compared in a rebuild, and for a single file by PPDFileChanged.
    if (!force && c.built && !c.changed && !c.entries.empty() && fs::exists(c.cachePath, ec) &&
        files.size() == c.entries.size())
        return 0;
    // Indexes and the loaded option list refer to the old entries, so they have to go together
    // with them.
    c.entries.clear();
    c.order.clear();
    c.data.clear();
    c.current = -1;
    c.optionEntry = -1;
    c.options.clear();
    c.state = scan;
    c.changed = true;
    c.built = false;
    if (scan != 0)
        return -1;
    for (const std::string& name : files) {
        // Each file starts as one whose nickname must be read; a match in the cache takes the mark
        // away again.
        PPDCATENTRY e{};
        e.catFlags = kCatReadNick;
        SetField(e.fileName, name);
        e.fileStamp = StampOf(c.directory + "/" + name);
        c.entries.push_back(e);
    }
    // The cache: cached entries of unchanged files keep their nicknames and option lists.
    PPDCacheImage cache;
    bool usable = false;
    if (!force) {
        const std::vector<std::uint8_t> bytes = ReadWholeFile(c.cachePath);
        usable = !bytes.empty() && ReadPPDCacheImage(bytes.data(), bytes.size(), &cache);
        // A cache that cannot be used is removed, and the rebuild continues as if there had been
        // none.
        if (!bytes.empty() && !usable)
            fs::remove(c.cachePath, ec);
    }
    bool allMatched = usable && !cache.entries.empty();
    if (usable) {
        // The data area is taken over whole, because the matched entries keep their offsets into
        // it. It must be in place before StoredOptionList checks those offsets below.
        c.data = cache.data;
        std::size_t from = 0;
        std::vector<bool> matched(c.entries.size(), false);
        for (std::size_t k = 0; k < cache.entries.size(); ++k) {
            const PPDCATENTRY& old = cache.entries[k];
            // Both lists are normally in file name order, so the search resumes after the last
            // match and usually succeeds at once. With files A, B, C and a cache of A, C, the
            // match of A sets `from` to 1, and C is found on the second step. The modulo lets the
            // search wrap around to the start.
            for (std::size_t step = 0; step < c.entries.size(); ++step) {
                const std::size_t i = (from + step) % c.entries.size();
                PPDCATENTRY& e = c.entries[i];
                // Name and stamp must both agree; a file changed since the cache was written
                // counts as new.
                if (matched[i] || Field(e.fileName, 64) != Field(old.fileName, 64) ||
                    e.fileStamp != old.fileStamp)
                    continue;
                e = old;
                e.catFlags = static_cast<std::uint16_t>(e.catFlags & ~kCatReadNick);
                // An offset that leads outside the data costs the entry its option list but not
                // its nickname.
                if ((e.catFlags & kCatHasOptions) && !StoredOptionList(c, e, nullptr))
                    e.catFlags = static_cast<std::uint16_t>(e.catFlags & ~kCatHasOptions);
                matched[i] = true;
                // The remembered description is an index into the cached entries and must be
                // translated to the new one.
                if (static_cast<int>(k) == cache.current)
                    c.current = static_cast<int>(i);
                from = i + 1;
                break;
            }
        }
        for (const bool m : matched)
            allMatched = allMatched && m;
        // Equal counts also show that no cached file has gone. Only then does the cache on disk
        // still describe the directory, and nothing is read or written.
        allMatched = allMatched && cache.entries.size() == c.entries.size();
    }
    c.changed = !allMatched;
    // If two files named X became X/a.ppd and X/b.ppd and the second has been deleted, reading the
    // first again gives back plain X.
    if (c.changed) {
        // Made-unique and unreadable entries are read again; so are the new ones.
        for (PPDCATENTRY& e : c.entries)
            if (e.catFlags & (kCatUnreadable | kCatMadeUnique))
                e.catFlags |= kCatReadNick;
        const auto toRead = std::count_if(c.entries.begin(), c.entries.end(), [](const PPDCATENTRY& e) {
            return (e.catFlags & kCatReadNick) != 0;
        });
        PROGRESSREC progress{};
        if (toRead >= kProgressFrom &&
            StartProgressRec(0, static_cast<std::int32_t>(toRead), 1, 0, &progress) == lc::kNoErr)
            lc::IgnoreCode(SetProgressRecText(&progress, kReadingNicknamesString, nullptr, 0, nullptr),
                           "the reading cannot be cancelled");
        for (PPDCATENTRY& e : c.entries) {
            if (!(e.catFlags & kCatReadNick))
                continue;
            lc::IgnoreCode(StepProgressRec(&progress, 0, 1, 0), "the reading cannot be cancelled");
            bool opened = false;
            const std::string nick = ReadNickName(c.directory + "/" + Field(e.fileName, 64).data(),
                                                  &opened);
            e.catFlags = static_cast<std::uint16_t>(e.catFlags &
                                                    ~(kCatReadNick | kCatUnreadable | kCatMadeUnique));
            if (!opened)
                e.catFlags |= kCatUnreadable;
            // A file that could not be opened or has no nickname is shown under its file name, so
            // no entry has an empty name.
            SetField(e.nickName, nick.empty() ? std::string(Field(e.fileName, 64)) : nick);
        }
        lc::IgnoreCode(EndProgressRec(&progress), "the reading cannot be cancelled");
    }
    // Sorting comes before the cache is written because it can rename entries and change their
    // flags, and both are stored.
    SortCatalogue(c);
    if (c.entries.empty()) {
        c.state = kErrNoPPDCatalogue;
        return -1;
    }
    c.built = true;
    if (c.changed)
        WriteCache(c);
    return 1;
}

lc::ErrCode PPDCatalogueState() { return Cat().state; }

void FreePPDCatalogue()
{
    const bool byFileName = Cat().byFileName;
    Cat() = Catalogue{};
    Cat().byFileName = byFileName;   // a setting of the publication, not of the catalogue
}

// Counts the display order, so the answer is 0 until the catalogue has been built.
int PPDCatalogueCount() { return static_cast<int>(Cat().order.size()); }

// The pointer belongs to the catalogue and holds only until the next rebuild or FreePPDCatalogue.
// This function does not build the catalogue itself.
const PPDCATENTRY* GetPPDEntry(int position)
{
    const int index = IndexAt(position);
    return index < 0 ? nullptr : &Cat().entries[static_cast<std::size_t>(index)];
}

int FindPPDByFileName(const char* name) { return FindBy(name, false); }
int FindPPDByNickName(const char* name) { return FindBy(name, true); }

bool GetPPDFileName(int position, char* out, std::size_t size)
{
    const PPDCATENTRY* e = GetPPDEntry(position);
    if (!e || !out || !size)
        return false;
    std::snprintf(out, size, "%.*s", 63, e->fileName);
    return true;
}

// Looks the name up as a nickname first and loads that entry's file. If there is no such entry or
// its file does not load, `ppdName` itself is passed to GetCachedPPD. Unlike ChoosePPD, it does
// not call UnlockCachedPPD after a success.
lc::ErrCode GetRecordPPD(const char* ppdName, const std::uint8_t** base)
{
    if (!ppdName || !*ppdName || !base)
        return lc::Fail(lc::kErrRefused);
    if (EnsurePPDCatalogue(false) >= 0)
        if (const PPDCATENTRY* entry = GetPPDEntry(FindPPDByNickName(ppdName))) {
            const std::string path = MakePPDFilePath(entry->fileName);
            if (!path.empty() && GetCachedPPD(path.c_str(), base) == lc::kNoErr)
                return lc::kNoErr;
        }
    return GetCachedPPD(ppdName, base);
}

std::string MakePPDFilePath(const char* fileName)
{
    if (FindPPDByFileName(fileName) < 0)
        return {};
    // The name is taken from the entry, not the argument, because the lookup may have ignored
    // case: asking for laser.ppd can give a path ending in LASER.PPD.
    return Cat().directory + "/" + GetPPDEntry(FindPPDByFileName(fileName))->fileName;
}

// Also answers 1 for a name that is not in the catalogue. A file that has gone has stamp 0 and so
// differs from any other stored stamp.
int PPDFileChanged(const char* fileName)
{
    const int position = FindPPDByFileName(fileName);
    if (position < 0)
        return 1;
    const PPDCATENTRY* e = GetPPDEntry(position);
    return StampOf(Cat().directory + "/" + Field(e->fileName, 64).data()) == e->fileStamp ? 0 : 1;
}

void RememberCurrentPPD(int position)
{
    Catalogue& c = Cat();
    const int index = IndexAt(position);
    // An invalid position or the description already remembered causes no write to disk.
    if (index < 0 || index == c.current)
        return;
    c.current = index;
    WriteCache(c);
}

int GetCurrentPPD() { return PositionOf(Cat().current); }

// Returns the position of a description that really loads, tried in this order: the given
// nickname, the given file name, the remembered one, then all in display order. Both buffers are
// input and output and must hold 64 bytes; either may be null. The choice is not remembered, which
// is left to RememberCurrentPPD.
int ChoosePPD(char* nickName, char* fileName)
{
    if (EnsurePPDCatalogue(false) < 0)
        return -1;
    std::vector<bool> tried(static_cast<std::size_t>(PPDCatalogueCount()), false);
    auto loads = [&](int position) {
        // One description can be reached by several routes, and the marks keep a failing one from
        // being loaded again.
        if (position < 0 || tried[static_cast<std::size_t>(position)])
            return false;
        tried[static_cast<std::size_t>(position)] = true;
        const QuietPPDParser quiet;
        const std::string path = Cat().directory + "/" + GetPPDEntry(position)->fileName;
        const std::uint8_t* base = nullptr;
        if (GetCachedPPD(path.c_str(), &base) != lc::kNoErr)
            return false;
        // The load was only a test, so the description is released at once.
        UnlockCachedPPD();
        return true;
    };
    int chosen = -1;
    if (nickName && *nickName && loads(FindPPDByNickName(nickName)))
        chosen = FindPPDByNickName(nickName);
    else if (fileName && *fileName && loads(FindPPDByFileName(fileName)))
        chosen = FindPPDByFileName(fileName);
    else if (loads(GetCurrentPPD()))
        chosen = GetCurrentPPD();
    for (int p = 0; chosen < 0 && p < PPDCatalogueCount(); ++p)
        if (loads(p))
            chosen = p;
    if (chosen < 0)
        return -1;
    const PPDCATENTRY* e = GetPPDEntry(chosen);
    if (nickName)
        std::snprintf(nickName, 64, "%.*s", 63, e->nickName);
    if (fileName)
        std::snprintf(fileName, 64, "%.*s", 63, e->fileName);
    return chosen;
}

// Sorting again changes the positions callers may be holding, but not which description is
// remembered or selected.
void SetPPDDisplayByFileName(bool byFileName)
{
    Catalogue& c = Cat();
    if (c.byFileName == byFileName)
        return;
    c.byFileName = byFileName;
    if (c.built)
        SortCatalogue(c);
}

bool PPDDisplayByFileName() { return Cat().byFileName; }

// Loads an entry's stored options for GetPPDOption, SetPPDOption and SetPPDOptionCount. Choosing
// another entry discards edits that SavePPDOptionList has not stored.
int SelectPPDOptionList(int position)
{
    Catalogue& c = Cat();
    const int index = IndexAt(position);
    if (index < 0)
        return -1;
    // Selecting the same entry again does not reload it, so unsaved edits survive.
    if (index == c.optionEntry)
        return 0;
    c.optionEntry = index;
    c.options.clear();
    // An entry without a stored list is no error; the list was cleared above and stays empty.
    static_cast<void>(StoredOptionList(c, c.entries[static_cast<std::size_t>(index)], &c.options));
    return 0;
}

// Uses the key's own slot if there is one, else the first free slot, else a new one at the end.
// With the keys 5, free, 7, setting 7 overwrites the third slot and setting 9 fills the second.
// The free marker is refused as a key, because its slot would count as empty.
lc::ErrCode SetPPDOption(std::uint16_t key, std::uint16_t value)
{
    Catalogue& c = Cat();
    if (c.optionEntry < 0 || key == kPPDFreeOption)
        return lc::kErrRefused;
    PPDOptionPair* slot = nullptr;
    for (PPDOptionPair& pair : c.options)
        if (pair.key == key) {
            slot = &pair;
            break;
        }
    for (PPDOptionPair& pair : c.options)
        if (!slot && pair.key == kPPDFreeOption)
            slot = &pair;
    if (!slot) {
        // The number of options is stored in 16 bits.
        if (c.options.size() >= 0xFFFF)
            return lc::kErrRefused;
        slot = &c.options.emplace_back();
    }
    *slot = {key, value};
    return lc::kNoErr;
}

// `out` may be null when only the presence of the key matters.
lc::ErrCode GetPPDOption(std::uint16_t key, std::uint16_t* out)
{
    const Catalogue& c = Cat();
    if (c.optionEntry < 0 || key == kPPDFreeOption)
        return lc::kErrRefused;
    for (const PPDOptionPair& pair : c.options)
        if (pair.key == key) {
            if (out)
                *out = pair.value;
            return lc::kNoErr;
        }
    return lc::kErrRefused;
}

// Returns -1 when the list grows, otherwise the old count: from 3 options, asking for 5 gives -1
// and asking for 2 gives 3. New slots are free ones, and shrinking drops the options at the end.
// Without a selected list the answer is 0.
int SetPPDOptionCount(int n)
{
    Catalogue& c = Cat();
    if (c.optionEntry < 0)
        return 0;
    n = std::clamp(n, 0, 0xFFFF);
    const int old = static_cast<int>(c.options.size());
    c.options.resize(static_cast<std::size_t>(n), {kPPDFreeOption, kPPDFreeOption});
    return n > old ? -1 : old;
}

lc::ErrCode SavePPDOptionList()
{
    Catalogue& c = Cat();
    if (c.optionEntry < 0 || static_cast<std::size_t>(c.optionEntry) >= c.entries.size())
        return lc::kErrRefused;
    PPDCATENTRY& e = c.entries[static_cast<std::size_t>(c.optionEntry)];
    std::vector<PPDOptionPair> stored;
    // A list no longer than the stored one is written over it. A longer one would run into
    // whatever follows, so it goes to the end, and the old space stays unused.
    const bool inPlace = StoredOptionList(c, e, &stored) && c.options.size() <= stored.size();
    if (!inPlace) {
        // After the data area, on a word boundary.
        if (c.data.size() % 2)
            c.data.push_back(0);
        // The offset is kept as a 16-bit word number, so a list can start no further than byte
        // 131070. For 13 bytes of data, one is added, the index is 7, and two options extend the
        // area from 14 to 24 bytes.
        if (c.data.size() / 2 > 0xFFFF)
            return lc::kErrRefused;
        e.optionListIndex = static_cast<std::uint16_t>(c.data.size() / 2);
        c.data.resize(c.data.size() + 2 + 4 * c.options.size(), 0);
    }
    // Taken only after the resize, which may move the data.
    std::uint8_t* at = c.data.data() + std::size_t{e.optionListIndex} * 2;
    lc::StoreLE16(at, static_cast<std::uint16_t>(c.options.size()));
    for (std::size_t i = 0; i < c.options.size(); ++i) {
        lc::StoreLE16(at + 2 + 4 * i, c.options[i].key);
        lc::StoreLE16(at + 4 + 4 * i, c.options[i].value);
    }
    e.catFlags |= kCatHasOptions;
    WriteCache(c);
    return lc::kNoErr;
}

// The low byte of `kind` selects the command, the higher bits modify it. A non-empty `name` must
// be in the catalogue, whatever the command, and `out`, at least 64 bytes, receives its other
// name: the nickname for a file name and the reverse.
lc::ErrCode PPDCatalogueCommand(std::uint16_t kind, const char* name, char* out,
                                PPDNameCallback callback, void* data, std::int32_t* answer,
                                HGLOBAL* names)
{
    const std::uint16_t what = kind & 0xFF;
    const bool byFile = (kind & kPPDCommandByFileName) != 0;
    if (answer)
        *answer = 0;
    // Command 1 forces a rebuild; the others use the catalogue as it stands when it is up to date.
    if (EnsurePPDCatalogue(what == 1) < 0)
        return PPDCatalogueState() ? PPDCatalogueState() : kErrNoPPDCatalogue;
    auto nameOf = [&](int position, bool file) {
        const PPDCATENTRY* e = GetPPDEntry(position);
        return std::string(Field(file ? e->fileName : e->nickName, 64));
    };
    int found = -1;
    if (name && *name) {
        found = byFile ? FindPPDByFileName(name) : FindPPDByNickName(name);
        if (found < 0)
            return kErrPPDNameNotCatalogued;
        if (out)
            std::snprintf(out, 64, "%s", nameOf(found, !byFile).c_str());
    }
    switch (what) {
    case 1:
    case 2:
        if (answer)
            *answer = PPDDisplayByFileName() ? 1 : 0;
        return lc::kNoErr;
    case 3: {
        if (!callback)
            return lc::kErrRefused;
        // Without a name, or with the walk-all flag, every entry is visited. Otherwise the loop
        // runs once: with `found` 4, from 4 to below 5.
        const bool all = found < 0 || (kind & kPPDCommandWalkAll);
        for (int p = all ? 0 : found; p < (all ? PPDCatalogueCount() : found + 1); ++p) {
            // The text lives only during the call, so a callback that needs the name later must
            // copy it. A nonzero answer stops the walk and is the one left in `answer`.
            const int said = callback(nameOf(p, byFile).c_str(), data);
            if (answer)
                *answer = said;
            if (said)
                break;
        }
        return lc::kNoErr;
    }
    case 4: {
        if (!names)
            return lc::kErrRefused;
        std::string block;
        // Each name ends with a zero and the block with one more: the names A and B make the five
        // bytes A, 0, B, 0, 0.
        for (int p = 0; p < PPDCatalogueCount(); ++p)
            block += nameOf(p, byFile) + '\0';
        block += '\0';
        HGLOBAL handle = 0;
        if (VMNewHandle(static_cast<std::uint32_t>(block.size()), &handle) != lc::kNoErr)
            return kErrNameBlockMemory;
        void* bytes = nullptr;
        if (VMLockHandle(handle, &bytes) != lc::kNoErr) {
            // The handle has not been passed on yet, so it must be released here.
            lc::IgnoreCode(VMDisposeHandle(handle), "made above");
            return kErrNameBlockLock;
        }
        std::memcpy(bytes, block.data(), block.size());
        // The caller receives the block unlocked, and the handle is then its own to dispose of.
        lc::IgnoreCode(VMUnlockHandle(handle), "locked above");
        *names = handle;
        return lc::kNoErr;
    }
    default:
        return lc::kErrRefused;
    }
}
