/*
 * Builds, reads back and compares whole compound files for the tests. A tree is a flat list of
 * elements with slash-separated paths; writing walks it in order and keeps a handle for each
 * storage it creates, and reading recurses through the API and sorts the result by path so that
 * two trees can be compared directly. Storage calls report failure as an HRESULT, and handles
 * opened on the way are released before it is returned. Beside this stand helpers for scratch
 * folders, raw file bytes, shell commands and the strict parse.
 */
#include "platform/ole/tests/OleTestSupport.h"

#include "platform/ole/CompoundFormatInternal.h"
#include "platform/ole/MemoryFileSystem.h"
#include "platform/ole/OleFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <map>
#include <memory>
#include <sys/wait.h>

namespace oletest {

namespace fs = std::filesystem;

ScratchDir::ScratchDir()
{
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string.
    // What it leaves there is the path of the folder it made.
    std::string pattern = (fs::temp_directory_path() / "lc-ole-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        std::abort();
    m_path = pattern;
}

ScratchDir::~ScratchDir()
{
    // The error code overload reports a failed removal here instead of throwing out of the
    // destructor.
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

std::vector<std::string> ScratchDir::Names() const
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_path))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so without the sort a comparison with an expected
    // list could fail by chance.
    std::sort(names.begin(), names.end());
    return names;
}

void PrintTo(const Element& element, std::ostream* out)
{
    // This is the 32-bit FNV-1a hash: xor the byte, then multiply. It makes two streams of equal
    // size but different content look different in a failure message. An empty stream prints the
    // starting value, 811c9dc5.
    std::uint32_t digest = 2166136261u;
    for (std::uint8_t b : element.bytes)
        digest = (digest ^ b) * 16777619u;
    *out << '"' << element.path << (element.storage ? "\" storage" : "\" stream of ") << element.bytes.size()
         << " bytes, digest " << std::hex << digest << std::dec << ", class byte " << int(element.clsidByte);
}

// Fills a buffer from a xorshift generator, so the same size and seed give the same bytes and a
// shorter pattern is the beginning of a longer one with that seed. Pattern(1, 0) is the single
// byte 0x21.
std::vector<std::uint8_t> Pattern(std::size_t size, std::uint32_t seed)
{
    std::vector<std::uint8_t> bytes(size);
    // A xorshift state of zero stays zero for good; adding 1 gives seed 0 a state of 1 instead.
    std::uint32_t x = seed * 2654435761u + 1;
    for (std::uint8_t& b : bytes) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        b = static_cast<std::uint8_t>(x);
    }
    return bytes;
}

namespace {

constexpr std::uint32_t kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;
constexpr std::uint32_t kWrite = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

// "Pool/Nested/Deep" gives "Pool/Nested". A top-level name gives the empty string, the key under
// which WriteTree keeps the root.
std::string Parent(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string Leaf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Appends the elements below a storage, depth first. A storage is added after its contents, so the
// list is unsorted until ReadTree orders it. On failure the tree keeps what was gathered so far.
HRESULT ReadInto(HSTORAGE storage, const std::string& prefix, Tree* tree)
{
    std::vector<StorageElementInfo> elements;
    if (HRESULT hr = StorageEnumElements(storage, &elements); FAILED(hr))
        return hr;
    for (const StorageElementInfo& info : elements) {
        Element element;
        element.path = prefix.empty() ? info.name : prefix + "/" + info.name;
        element.storage = info.type == STGTY_STORAGE;
        // One byte stands for the whole class id, as Element expects all sixteen to be equal.
        element.clsidByte = info.clsid[0];
        if (element.storage) {
            HSTORAGE child = 0;
            if (HRESULT hr = StorageOpenStorage(storage, info.name.c_str(), kRead, &child); FAILED(hr))
                return hr;
            const HRESULT hr = ReadInto(child, element.path, tree);
            IgnoreResult(StorageRelease(child), "read only");
            if (FAILED(hr))
                return hr;
        } else {
            HSTREAM stream = 0;
            if (HRESULT hr = StorageOpenStream(storage, info.name.c_str(), kRead, &stream); FAILED(hr))
                return hr;
            std::uint64_t size = 0;
            HRESULT hr = StreamGetSize(stream, &size);
            element.bytes.resize(static_cast<std::size_t>(size));
            std::uint32_t done = 0;
            if (SUCCEEDED(hr))
                hr = StreamRead(stream, element.bytes.data(), static_cast<std::uint32_t>(size), &done);
            IgnoreResult(StreamRelease(stream), "read only");
            if (FAILED(hr))
                return hr;
            // The count read, the size the stream reports and the size in the enumeration must all
            // agree, so a wrong directory entry fails the read even when the bytes arrive.
            if (done != size || size != info.size)
                return E_FAIL;
        }
        tree->push_back(std::move(element));
    }
    return S_OK;
}

}  // namespace

// Orders by the bytes of the path. A path sorts before any longer one that begins with it, so
// "Pool" precedes "Pool/Object" and a sorted tree can still be given to WriteTree.
Tree Sorted(Tree tree)
{
    std::sort(tree.begin(), tree.end(), [](const Element& a, const Element& b) { return a.path < b.path; });
    return tree;
}

HRESULT WriteTree(HSTORAGE root, const Tree& tree)
{
    // Maps a path to its open handle. The keys are sorted, so the backward walk at the end meets
    // "Pool/Nested" before "Pool".
    std::map<std::string, HSTORAGE> storages{{"", root}};
    HRESULT result = S_OK;
    for (const Element& element : tree) {
        const auto parent = storages.find(Parent(element.path));
        if (parent == storages.end()) {
            // Reached when a child is listed before its storage or without it. Leaving the loop
            // rather than the function lets the handles made so far be released.
            result = E_INVALIDARG;
            break;
        }
        const std::string name = Leaf(element.path);
        if (element.storage) {
            HSTORAGE child = 0;
            result = StorageCreateStorage(parent->second, name.c_str(), kWrite, &child);
            if (FAILED(result))
                break;
            // The handle stays open until the whole tree is written, since later elements may need
            // it as their parent.
            storages[element.path] = child;
            continue;
        }
        HSTREAM stream = 0;
        result = StorageCreateStream(parent->second, name.c_str(), kWrite, &stream);
        if (FAILED(result))
            break;
        std::uint32_t done = 0;
        result = StreamWrite(stream, element.bytes.data(), static_cast<std::uint32_t>(element.bytes.size()), &done);
        IgnoreResult(StreamRelease(stream), "written");
        if (FAILED(result))
            break;
    }
    // Children before parents, so that no release reverts a handle still to be released.
    for (auto it = storages.rbegin(); it != storages.rend(); ++it)
        if (it->second != root)
            IgnoreResult(StorageRelease(it->second), "written");
    return result;
}

// Clears the tree first and sorts it even after a failure, so a caller gets the partial result in
// order, along with the error.
HRESULT ReadTree(HSTORAGE root, Tree* tree)
{
    tree->clear();
    const HRESULT hr = ReadInto(root, "", tree);
    *tree = Sorted(std::move(*tree));
    return hr;
}

HRESULT MakeFile(const std::string& path, const Tree& tree)
{
    HSTORAGE root = 0;
    if (HRESULT hr = StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED, &root);
        FAILED(hr))
        return hr;
    // The root is transacted, so a tree that fails halfway is never committed, and the release
    // drops it.
    HRESULT hr = WriteTree(root, tree);
    if (SUCCEEDED(hr))
        hr = StorageCommit(root, STGC_DEFAULT);
    IgnoreResult(StorageRelease(root), "committed above");
    return hr;
}

HRESULT ReadFile(const std::string& path, Tree* tree)
{
    tree->clear();
    HSTORAGE root = 0;
    if (HRESULT hr = StgOpenStorage(path.c_str(), kRead, &root); FAILED(hr))
        return hr;
    const HRESULT hr = ReadTree(root, tree);
    IgnoreResult(StorageRelease(root), "read only");
    return hr;
}

namespace {

// Only the verdict of the parse is returned; the nodes are dropped. The file system is a parameter
// so that disk and memory files go through the same check.
HRESULT CheckStrictIn(lc::ole::OleFileSystem& files, const std::string& path)
{
    std::unique_ptr<lc::ole::OleFile> file;
    if (HRESULT hr = files.Open(path, lc::ole::FileAccess::Read, lc::ole::FileLock::None, &file); FAILED(hr))
        return hr;
    std::vector<lc::ole::Node> nodes;
    return lc::ole::ParseCompoundFile(*file, lc::ole::ParseMode::Strict, &nodes);
}

}  // namespace

HRESULT CheckStrict(const std::string& path)
{
    // Names the disk's file system explicitly, whichever one the API has been set to use.
    return CheckStrictIn(lc::ole::PosixFileSystem(), path);
}

HRESULT CheckStrict(lc::ole::MemoryFileSystem& fs, const std::string& path)
{
    return CheckStrictIn(fs, path);
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

int RunCommand(const std::string& command, std::string* out)
{
    out->clear();
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    std::size_t n;
    // Reads until the command closes its output. Closing the pipe earlier could cut off a command
    // that is still printing.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out->append(buffer, n);
    const int status = ::pclose(pipe);
    // A command ended by a signal has no exit status and gives -1, as does a pipe that could not
    // be opened.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The list puts parents before children, as WriteTree needs, but is not sorted, so it has to pass
// through Sorted before it is compared with what ReadTree gives.
Tree BoundaryTree()
{
    Tree tree;
    auto stream = [&](const std::string& path, std::size_t size) {
        // The seed mixes name length and size so that streams differ in content: "one" with 1 byte
        // gets 3 * 131 + 1 = 394.
        tree.push_back(Element{path, false, Pattern(size, static_cast<std::uint32_t>(path.size() * 131 + size)), 0});
    };
    stream("Leafcraft", 70000);
    stream("empty", 0);
    stream("one", 1);
    // The sizes lie on both sides of the format's units: mini sectors of 64 bytes, sectors of 512,
    // and the cutoff of 4096, below which a stream is kept in the mini stream.
    stream("mini63", 63);
    stream("mini64", 64);
    stream("mini65", 65);
    stream("below cutoff", 4095);
    stream("at cutoff", 4096);
    stream("above cutoff", 4097);
    stream("sector plus one", 513);
    tree.push_back(Element{"Pool", true, {}, 0});
    stream("Pool/Object 1", 10);
    tree.push_back(Element{"Pool/Nested", true, {}, 0});
    stream("Pool/Nested/Deep", 5000);
    tree.push_back(Element{"Pool/Empty storage", true, {}, 0});
    stream("\u6587\u66f8 \ud55c\uae00", 300);   // CJK and Hangul name
    stream("\u0001CompObj", 20);                   // a control character, as embedded objects use
    // The directory entry has room for 32 UTF-16 units, one of which is the terminator.
    stream("1234567890123456789012345678901", 7);  // 31 units, the longest name
    return tree;
}

}  // namespace oletest
