#include "compose/LineImageCache.h"

#include "compose/DigestTable.h"
#include "compose/FontCache.h"
#include "compose/FontDevice.h"
#include "compose/LineImageBuild.h"

#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/services/ViewServices.h"
#include "text/RunLists.h"
#include "text/Story.h"

#include "platform/store/Store.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// A 64-bit digest: of the story's bytes under a piece (its characters and run records, which
// are longer than the rest of the key together), and twice, with two seeds, of the whole key.
class Digest {
public:
    explicit Digest(std::uint64_t seed = 0x243F6A8885A308D3ull) : m_h(seed) {}
    void Add(const std::uint8_t* bytes, std::size_t count)
    {
        std::size_t i = 0;
        for (; i + 8 <= count; i += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes + i, sizeof word);
            Mix(word);
        }
        std::uint64_t tail = count;   // the length, so that trailing zero bytes count
        for (; i < count; ++i)
            tail = (tail << 8) | bytes[i];
        Mix(tail);
    }
    // The same bytes into this digest and `other`, whose chains run side by side.
    void AddPair(Digest* other, const std::uint8_t* bytes, std::size_t count)
    {
        std::size_t i = 0;
        for (; i + 8 <= count; i += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes + i, sizeof word);
            Mix(word);
            other->Mix(word);
        }
        std::uint64_t tail = count;
        for (; i < count; ++i)
            tail = (tail << 8) | bytes[i];
        Mix(tail);
        other->Mix(tail);
    }
    template <typename T>
    void Add(const T& value)
    {
        Add(reinterpret_cast<const std::uint8_t*>(&value), sizeof value);
    }
    [[nodiscard]] std::uint64_t Value() const
    {
        std::uint64_t h = m_h;
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        return h;
    }

private:
    void Mix(std::uint64_t word)
    {
        m_h = (m_h ^ word) * 0x9E3779B97F4A7C15ull;
        m_h ^= m_h >> 29;
    }
    std::uint64_t m_h;
};

// A piece's key, digested: two independent 64-bit digests of its bytes.
using Key = DigestKey;

// Both digests of the key's bytes in one pass, word by word side by side.
Key DigestOf(const std::string& bytes)
{
    Digest a(0x243F6A8885A308D3ull);
    Digest b(0x13198A2E03707344ull);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    a.AddPair(&b, data, bytes.size());
    return Key{a.Value(), b.Value()};
}

// The stamps of the lists a piece's image reads (its characters and the seven run lists): while
// none of them changed, neither did the bytes under the piece.
struct ListStamps {
    std::uint64_t of[1 + kRunListCount] = {};
    bool operator==(const ListStamps&) const = default;
};

ListStamps StampsOf(const StoryStorage* storage)
{
    ListStamps stamps;
    stamps.of[0] = FSListStamp(storage->lists[kSlotChars]);
    for (int i = 0; i < kRunListCount; ++i)
        stamps.of[1 + i] = FSListStamp(storage->lists[kFirstRunSlot + i]);
    return stamps;
}

struct Entry {
    std::shared_ptr<KeptLineImage> image;
    ShortPoint origin;   // where the page origin lay on the device when it was built
    std::uint64_t used = 0;   // the cache's use count at its last use
    ListStamps stamps;        // the lists as the image last matched them
    std::uint64_t content = 0;   // the digest of the bytes under the piece (ContentOf)
};

// The images by key, each with the moment of its last use: a hit touches its own entry alone.
struct Cache {
    DigestTable<Entry> byKey;
    std::size_t bytes = 0;
    std::uint64_t uses = 0;
    std::uint64_t generation = 0;
    std::uint64_t builds = 0;
    std::uint64_t hits = 0;
};

Cache& TheCache()
{
    static Cache cache;
    return cache;
}

template <typename T>
void Put(std::string* key, T value)  // by value: the fields handed are often packed
{
    key->append(reinterpret_cast<const char*>(&value), sizeof value);
}

// The bytes of [start, start + count) of a list of one-byte elements, block by block.
bool PutChars(Digest* key, HSTORELIST chars, std::int32_t start, std::int32_t count)
{
    if (chars == 0 || count <= 0)
        return true;
    const StoreListFields* fields = FSGetListFields(chars);
    if (!fields || static_cast<std::uint32_t>(start) >= fields->elementCount)
        return true;
    const std::uint8_t* at = FSLockElement(chars, start, 0);
    std::int32_t left = std::min<std::int32_t>(
        count, static_cast<std::int32_t>(fields->elementCount) - start);
    while (at && left > 0) {
        const auto inBlock = static_cast<std::int32_t>(
            std::min<std::ptrdiff_t>(fields->blockEnd - at, left));
        if (inBlock <= 0)
            break;
        key->Add(at, static_cast<std::size_t>(inBlock));
        left -= inBlock;
        if (left == 0)
            break;
        FSSetListCurrentElement(chars, const_cast<std::uint8_t*>(fields->blockEnd) -
                                           fields->elementSize);
        at = FSNextElement(chars);
    }
    lc::IgnoreCode(FSReleaseElement(chars), "read only");
    return left == 0;
}

// The run records of one run list that reach over [start, start + length), with the offset
// into the first.
bool PutRuns(Digest* key, StoryStorage* storage, int slot, std::int32_t start,
             std::int32_t length)
{
    const HSTORELIST list = storage->lists[slot];
    if (list == 0)
        return true;
    RunSpan span{};
    if (FindRunSpan(list, CacheOfSlot(storage, slot), start, std::max(length, 1), &span) !=
        lc::kNoErr)
        return false;
    key->Add(span.startOffset);
    key->Add(span.last - span.first);
    const std::uint16_t size = FSGetListElementSize(list);
    for (std::int32_t i = span.first; i <= span.last; ++i) {
        const std::uint8_t* run = FSLockElement(list, i, 0);
        if (!run)
            return false;
        key->Add(run, size);
    }
    lc::IgnoreCode(FSReleaseElement(list), "read only");
    return true;
}

// What the piece's image is built from (the list at the top of the header) but the bytes of
// its characters and runs, which the entry holds the stamps and digest of.
void KeyOf(StoryStorage* storage, const LineRecord& line, std::int32_t firstPos,
           const ShortRect& rect, const StoryBlockRecord& block, std::string* key,
           ShortPoint* origin)
{
    const Cache& cache = TheCache();
    key->clear();
    Put(key, cache.generation);
    Put(key, storage->context.store);
    Put(key, storage->storyId);
    Put(key, firstPos);
    Put(key, line);
    Put(key, rect);
    Put(key, block);
    Put(key, storage->flags);
    const OutputDevice* device = GetViewDevice();
    Put(key, device ? device->Dc() : HDC{0});
    // The view's scale, not its origin: a scroll moves the images (KeptLine).
    const DocumentState& pub = CurrentPub();
    ViewTransform scale = pub.view;
    scale.originX = 0;
    scale.originY = 0;
    Put(key, scale);
    Put(key, pub.settings.targetDeviceWord914);
    *origin = ShortPoint{0, 0};
    const ViewServices* view = nullptr;
    if (GetServices(&view) == lc::kNoErr && view->pageToDevicePoint) {
        const ShortPoint zero{0, 0};
        const ShortPoint far{14400, 14400};
        ShortPoint atFar{};
        view->pageToDevicePoint(&zero, origin);
        view->pageToDevicePoint(&far, &atFar);
        Put(key, static_cast<std::int32_t>(atFar.h - origin->h));
        Put(key, static_cast<std::int32_t>(atFar.v - origin->v));
    }
}

// The digest of the bytes under the piece: its characters and the run records over it. Read
// only when a list the piece reads has changed since its image last matched, so that an edit
// elsewhere in the story keeps the images of the lines it did not touch.
bool ContentOf(StoryStorage* storage, const LineRecord& line, std::int32_t firstPos,
               std::uint64_t* out)
{
    const std::int32_t count = line.charCount;
    Digest content;
    if (!PutChars(&content, storage->lists[kSlotChars], firstPos, count))
        return false;
    for (int slot = kFirstRunSlot; slot < kFirstRunSlot + kRunListCount; ++slot)
        if (!PutRuns(&content, storage, slot, firstPos, count))
            return false;
    *out = content.Value();
    return true;
}

// Lets the least recently used images go until `room` more bytes fit under the bound, and an
// eighth of the bound more, so that the entries are not walked again at the next image.
void MakeRoom(Cache* cache, std::size_t room)
{
    if (cache->bytes + room <= kLineImageCacheBytes)
        return;
    std::vector<std::pair<std::uint64_t, Key>> byUse;
    byUse.reserve(cache->byKey.Size());
    for (const auto& item : cache->byKey.Items())
        byUse.emplace_back(item.value.used, item.key);
    std::sort(byUse.begin(), byUse.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    const std::size_t target = kLineImageCacheBytes - kLineImageCacheBytes / 8;
    for (const auto& [used, key] : byUse) {
        if (cache->bytes + room <= target)
            break;
        cache->bytes -= cache->byKey.Find(key)->image->Bytes();
        cache->byKey.Erase(key);
    }
}

}  // namespace

bool KeptImageOfLine(StoryStorage* storage, const LineRecord& line, std::int32_t firstPos,
                     const ShortRect& rect, const StoryBlockRecord& block, KeptLine* out)
{
    if (!storage || firstPos < 0 || !out)
        return false;
    Cache& cache = TheCache();
    static std::string bytes;   // the key's bytes, its room kept from piece to piece
    ShortPoint origin{};
    KeyOf(storage, line, firstPos, rect, block, &bytes, &origin);
    const Key key = DigestOf(bytes);
    const ListStamps stamps = StampsOf(storage);
    std::uint64_t content = 0;
    bool read = false;    // ContentOf ran
    bool keyed = false;   // and answered
    Entry* found = cache.byKey.Find(key);
    if (found && found->stamps != stamps) {
        read = true;
        keyed = ContentOf(storage, line, firstPos, &content);
        if (keyed && content == found->content) {
            found->stamps = stamps;
        } else {
            cache.bytes -= found->image->Bytes();
            cache.byKey.Erase(key);
            found = nullptr;
        }
    }
    if (found) {
        ++cache.hits;
        Entry& entry = *found;
        entry.used = ++cache.uses;
        out->image = entry.image;
        out->header = *entry.image->Header();
        out->header.leftX += origin.h - entry.origin.h;
        out->header.baselineY += origin.v - entry.origin.v;
        return true;
    }
    if (!read)
        keyed = ContentOf(storage, line, firstPos, &content);
    const HGLOBAL built = BuildLineImage(storage, line, firstPos, rect, block);
    ++cache.builds;
    LineImageHeader* h = built ? LockLineImage(built) : nullptr;
    auto kept = h ? std::make_shared<KeptLineImage>(h) : nullptr;
    const bool pageNumber = h && (h->flags & kLineImagePageNumber) != 0;
    if (h)
        UnlockLineImage(built);
    if (built && (storage->flags & kStoryPrivateLineImages) != 0)
        FreeLineImage(built);
    if (!kept || kept->Empty())
        return false;
    out->image = kept;
    out->header = *kept->Header();
    if (!keyed || pageNumber || kept->Bytes() > kLineImageCacheBytes / 4)
        return true;
    MakeRoom(&cache, kept->Bytes());
    cache.byKey.Insert(key, Entry{kept, origin, ++cache.uses, stamps, content});
    cache.bytes += kept->Bytes();
    return true;
}

void DiscardLineImages()
{
    Cache& cache = TheCache();
    cache.byKey.Clear();
    cache.bytes = 0;
    ++cache.generation;
}

LineImageCacheStats GetLineImageCacheStats()
{
    const Cache& cache = TheCache();
    return LineImageCacheStats{cache.byKey.Size(), cache.bytes, cache.builds, cache.hits};
}
