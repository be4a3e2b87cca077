/*
 * Runs one in-memory file through the storage calls and checks that a rewrite keeps its contents.
 * WalkFile opens the file read-only and turns its tree into a sorted list of Seen records, Rewrite
 * adds one stream in a transaction and commits, and CheckStrict parses the result with the strict
 * rules. Exercise then expects the second walk to equal the first plus the added stream. The
 * storage calls reach the file through the file system set by SetOleFileSystem, so
 * ExerciseCompoundFile installs its own for the run and puts the former one back.
 */
#include "platform/ole/CompoundFileExercise.h"

#include "platform/ole/CompoundFormatInternal.h"
#include "platform/ole/MemoryFileSystem.h"
#include "platform/ole/OleFile.h"
#include "platform/ole/Storage.h"

#include <algorithm>
#include <deque>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace lc::ole {
namespace {

constexpr const char* kPath = "/exercise/input";
// The literal is in two pieces because a hex escape takes every hex digit that follows it; joined,
// the E of the name would become part of the escape.
constexpr const char* kAddedName = "\x01" "ExerciseAddedStream";
constexpr std::uint8_t kAddedBytes[] = {'a', 'd', 'd', 'e', 'd'};
constexpr std::uint32_t kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;

struct Seen {
    std::string path;
    std::uint32_t type;
    std::uint64_t size;
    std::uint64_t hash;
    // Orders by every field, so two lists with the same records sort into the same sequence and
    // can be compared element by element.
    bool operator<(const Seen& o) const
    {
        return std::tie(path, type, size, hash) < std::tie(o.path, o.type, o.size, o.hash);
    }
    bool operator==(const Seen& o) const = default;
};

struct Walk {
    std::vector<Seen> seen;
    // Two names of one storage that open the same element: which one a name opens may change
    // with the order of a rewrite, so such a file is not compared.
    bool ambiguous = false;
};

// Takes the running hash as a parameter, so hashing a stream chunk by chunk gives the same value
// as hashing it in one call. That holds only while ReadStream and Exercise start from the same
// seed.
std::uint64_t Hash(const std::uint8_t* bytes, std::size_t count, std::uint64_t hash)
{
    for (std::size_t i = 0; i < count; ++i)
        hash = (hash ^ bytes[i]) * 0x100000001B3ull;
    return hash;
}

std::string Folded(std::string name)
{
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return name;
}

// Reads every stream it can open; a stream that reads differently from what it says is a fault.
bool ReadStream(HSTREAM stream, std::uint64_t size, std::uint64_t* hash)
{
    std::vector<std::uint8_t> chunk(64 * 1024);
    *hash = 0xCBF29CE484222325ull;
    std::uint64_t total = 0;
    for (;;) {
        std::uint32_t done = 0;
        if (FAILED(StreamRead(stream, chunk.data(), static_cast<std::uint32_t>(chunk.size()), &done)))
            return false;
        if (done == 0)
            break;
        *hash = Hash(chunk.data(), done, *hash);
        total += done;
    }
    std::uint64_t end = 0;
    // Three sizes must agree: the bytes actually read, the size the enumeration listed, and the
    // position of the stream's end.
    return total == size && SUCCEEDED(StreamSeek(stream, 0, STREAM_SEEK_END, &end)) && end == size;
}

// Walks the tree breadth first; every storage stays open until the end, since releasing a
// storage reverts what was opened inside it.
bool WalkTree(HSTORAGE root, Walk* walk)
{
    std::deque<std::pair<HSTORAGE, std::string>> pending{{root, ""}};
    std::vector<HSTORAGE> opened;
    bool ok = true;
    while (ok && !pending.empty()) {
        const auto [storage, prefix] = pending.front();
        pending.pop_front();
        std::vector<StorageElementInfo> elements;
        if (FAILED(StorageEnumElements(storage, &elements))) {
            ok = false;
            break;
        }
        // Counts the folded names before anything is opened, since a clash such as "Data" and
        // "DATA" has to be known when the first of the two is reached.
        std::multiset<std::string> names;
        for (const StorageElementInfo& info : elements)
            names.insert(Folded(info.name));
        for (const StorageElementInfo& info : elements) {
            Seen seen{prefix + "/" + info.name, info.type, info.size, 0};
            if (names.count(Folded(info.name)) > 1) {
                walk->ambiguous = true;   // the name opens only one of them
            } else if (info.type == STGTY_STORAGE) {
                HSTORAGE child = 0;
                // An element that does not open is no fault here: it is still recorded, with hash
                // 0, and so still takes part in the comparison.
                if (SUCCEEDED(StorageOpenStorage(storage, info.name.c_str(), kRead, &child))) {
                    opened.push_back(child);
                    pending.emplace_back(child, seen.path);
                }
            } else {
                HSTREAM stream = 0;
                if (SUCCEEDED(StorageOpenStream(storage, info.name.c_str(), kRead, &stream))) {
                    ok = ReadStream(stream, info.size, &seen.hash);
                    IgnoreResult(StreamRelease(stream), "read only");
                }
            }
            walk->seen.push_back(std::move(seen));
        }
    }
    // A child is appended after the storage it was opened from, so going backwards releases the
    // inner storages first.
    for (auto it = opened.rbegin(); it != opened.rend(); ++it)
        IgnoreResult(StorageRelease(*it), "read only");
    std::sort(walk->seen.begin(), walk->seen.end());
    return ok;
}

bool WalkFile(Walk* walk, bool* opened)
{
    HSTORAGE root = 0;
    *opened = SUCCEEDED(StgOpenStorage(kPath, kRead, &root));
    // Answers true with *opened false, because a refused file is a valid outcome on the first
    // walk; the second walk's caller treats it as a fault.
    if (!*opened)
        return true;
    const bool ok = WalkTree(root, walk);
    IgnoreResult(StorageRelease(root), "read only");
    return ok;
}

bool Rewrite(bool* compared)
{
    *compared = false;
    HSTORAGE root = 0;
    if (FAILED(StgOpenStorage(kPath, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED, &root)))
        return false;
    HSTREAM added = 0;
    const HRESULT hr = StorageCreateStream(root, kAddedName, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &added);
    // The input already holds the added name. Nothing is committed, and *compared stays false so
    // that Exercise stops without comparing.
    if (hr == STG_E_FILEALREADYEXISTS) {
        IgnoreResult(StorageRelease(root), "nothing changed");
        return true;
    }
    bool ok = SUCCEEDED(hr) && SUCCEEDED(StreamWrite(added, kAddedBytes, sizeof kAddedBytes, nullptr));
    IgnoreResult(StreamRelease(added), "written above");
    ok = ok && SUCCEEDED(StorageCommit(root, STGC_DEFAULT));
    IgnoreResult(StorageRelease(root), "committed above");
    *compared = ok;
    return ok;
}

bool CheckStrict(MemoryFileSystem& fs)
{
    std::unique_ptr<OleFile> file;
    // Opens through the file system directly, so the committed bytes are parsed afresh in strict
    // mode and not through a storage handle.
    if (FAILED(fs.Open(kPath, FileAccess::Read, FileLock::None, &file)))
        return false;
    std::vector<Node> nodes;
    return SUCCEEDED(ParseCompoundFile(*file, ParseMode::Strict, &nodes));
}

bool Exercise(MemoryFileSystem& fs)
{
    IgnoreResult(StgIsStorageFile(kPath), "only exercised");
    Walk before;
    bool opened = false;
    if (!WalkFile(&before, &opened))
        return false;
    if (!opened)
        return true;
    bool compared = false;
    if (!Rewrite(&compared))
        return false;
    if (!compared)
        return true;
    if (!CheckStrict(fs))
        return false;
    Walk after;
    if (!WalkFile(&after, &opened) || !opened)
        return false;
    if (before.ambiguous)
        return true;
    // The record the second walk should produce for the new stream. The root's prefix is empty, so
    // the path is a slash and the name.
    before.seen.push_back(Seen{std::string("/") + kAddedName, STGTY_STREAM, sizeof kAddedBytes,
                               Hash(kAddedBytes, sizeof kAddedBytes, 0xCBF29CE484222325ull)});
    std::sort(before.seen.begin(), before.seen.end());
    return before.seen == after.seen;
}

}  // namespace

bool ExerciseCompoundFile(MemoryFileSystem& fs, const std::uint8_t* data, std::size_t size)
{
    fs.Clear();
    fs.PutFile(kPath, std::vector<std::uint8_t>(data, data + size));
    OleFileSystem* before = SetOleFileSystem(&fs);
    const bool ok = Exercise(fs);
    SetOleFileSystem(before);
    fs.Clear();
    return ok;
}

}  // namespace lc::ole
