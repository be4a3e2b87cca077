// Writes the fuzz seeds with our own writer: small compound files of every shape the reader
// has to walk. Usage: platform_ole_make_corpus <folder>
#include "platform/ole/Storage.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The mode for every element and, with STGM_CREATE added, for the root. It has no STGM_TRANSACTED,
// so the seeds are written without a commit.
constexpr std::uint32_t kElement = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

std::vector<std::uint8_t> Bytes(std::size_t size, std::uint8_t seed)
{
    std::vector<std::uint8_t> bytes(size);
    // Since 7 * 256 is a multiple of 256, i * 7 alone would repeat every 256 bytes; the i >> 8
    // term makes neighbouring blocks differ. With seed 1, byte 0 is 1 and byte 256 is 2.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
    return bytes;
}

bool AddStream(HSTORAGE storage, const char* name, std::size_t size, std::uint8_t seed)
{
    HSTREAM stream = 0;
    if (FAILED(StorageCreateStream(storage, name, kElement, &stream)))
        return false;
    const std::vector<std::uint8_t> bytes = Bytes(size, seed);
    const bool ok = SUCCEEDED(StreamWrite(stream, bytes.data(), static_cast<std::uint32_t>(size), nullptr));
    // The release comes first so that the stream is closed even after a failed write.
    return SUCCEEDED(StreamRelease(stream)) && ok;
}

bool AddStorage(HSTORAGE storage, const char* name, HSTORAGE* out)
{
    return SUCCEEDED(StorageCreateStorage(storage, name, kElement, out));
}

// Each seed fills a fresh root.
bool Empty(HSTORAGE)
{
    return true;
}

bool OneMiniStream(HSTORAGE root)
{
    // 100 bytes are below the 4096-byte cutoff, so they go to the mini stream and take two 64-byte
    // mini sectors.
    return AddStream(root, "Leafcraft", 100, 1);
}

bool MiniAndRegular(HSTORAGE root)
{
    HSTORAGE pool = 0;
    // One stream on each side of the cutoff: 4200 bytes take nine regular 512-byte sectors, 64
    // bytes exactly one mini sector, and 0 bytes none at all.
    bool ok = AddStream(root, "Leafcraft", 4200, 2) && AddStream(root, "small", 64, 3) &&
              AddStream(root, "empty", 0, 4) && AddStorage(root, "Pool", &pool);
    // The literal is split because a hex escape takes every hex digit after it: unsplit, the C
    // would become part of the character code.
    ok = ok && AddStream(pool, "\x01" "CompObj", 30, 5);
    return SUCCEEDED(StorageRelease(pool)) && ok;
}

bool ManyEntries(HSTORAGE root)
{
    // Twelve streams and the root make 13 directory entries. At four to a 512-byte sector, the
    // directory becomes a chain of four sectors.
    for (int i = 0; i < 12; ++i) {
        const std::string name = "Stream " + std::to_string(i);
        if (!AddStream(root, name.c_str(), 20 + i * 3, static_cast<std::uint8_t>(i)))
            return false;
    }
    return true;
}

bool Nested(HSTORAGE root)
{
    std::vector<HSTORAGE> chain{root};
    bool ok = true;
    for (int depth = 0; ok && depth < 5; ++depth) {
        HSTORAGE child = 0;
        ok = AddStorage(chain.back(), ("Level " + std::to_string(depth)).c_str(), &child) &&
             AddStream(child, "data", 40 + depth, static_cast<std::uint8_t>(depth));
        if (ok)
            chain.push_back(child);
    }
    // Releases the deepest storage first and stops before index 0, which is the root: main owns
    // that one and releases it itself.
    for (std::size_t i = chain.size(); i-- > 1;)
        ok = SUCCEEDED(StorageRelease(chain[i])) && ok;
    return ok;
}

bool NonAsciiNames(HSTORAGE root)
{
    // The last name has 31 characters, the most a directory entry holds: 32 UTF-16 units with the
    // terminating zero.
    return AddStream(root, "\xEB\xB6\x80\xED\x92\x88", 50, 6) && AddStream(root, "LEAFCRAFT", 10, 7) &&
           AddStream(root, "1234567890123456789012345678901", 5, 8);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    struct Seed {
        const char* name;
        bool (*fill)(HSTORAGE);
    };
    const Seed seeds[] = {
        {"empty-root.cfb", Empty},
        {"one-mini-stream.cfb", OneMiniStream},
        {"mini-and-regular.cfb", MiniAndRegular},
        {"many-entries.cfb", ManyEntries},
        {"nested.cfb", Nested},
        {"non-ascii-names.cfb", NonAsciiNames},
    };
    for (const Seed& seed : seeds) {
        const std::string path = std::string(argv[1]) + "/" + seed.name;
        HSTORAGE root = 0;
        if (FAILED(StgCreateDocfile(path.c_str(), STGM_CREATE | kElement, &root))) {
            std::fprintf(stderr, "cannot create %s\n", path.c_str());
            return 1;
        }
        const bool ok = seed.fill(root);
        // A seed counts as written only when the release of its root succeeds as well.
        if (!ok || FAILED(StorageRelease(root))) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
