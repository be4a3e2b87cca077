// Opens the input as a store file in every retry mode, reads every list through the walk
// fields and the id index, saves what opened and opens it again: no input may crash, leak or
// change what a store reads back.
#include "platform/store/Store.h"

#include "platform/base/ByteOrder.h"
#include "platform/store/StoreInternal.h"
#include "platform/store/tests/MemoryStorage.h"

#include <cstdint>
#include <vector>

namespace {

const char kPath[] = "/fuzz/input.g65";

std::int16_t Untranslated(std::uint8_t, void*, std::uint16_t)
{
    return 0;   // a foreign file's records are read as they are
}

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

struct Snapshot {
    std::vector<std::int16_t> ids;
    std::vector<std::vector<std::uint8_t>> bytes;
    bool operator==(const Snapshot&) const = default;
};

// Reads every list of the store; checks the walk, the id index and the counts as it goes.
Snapshot Read(HSTORE store)
{
    Snapshot snap;
    lc::store::Store* s = lc::store::TheRegistry().stores.Lookup(store);
    Check(s != nullptr);
    for (const auto& [id, list] : s->lists)
        snap.ids.push_back(id);
    for (std::int16_t id : snap.ids) {
        HSTORELIST list = 0;
        Check(FSOpenList(store, id, 0, &list) == lc::kNoErr);
        const std::uint16_t size = FSGetListElementSize(list);
        const std::uint32_t count = FSGetListElementCount(list);
        std::vector<std::uint8_t> all;
        for (std::uint8_t* p = FSFirstElement(list, 0); p; p = FSNextElement(list)) {
            std::uint8_t* end = FSGetListBlockEnd(list);
            Check(p < end && (end - p) % size == 0);
            all.insert(all.end(), p, end);
        }
        Check(FSIterStatus(list) == lc::kNoErr);
        Check(all.size() == std::size_t{count} * size);
        if (FSIdAtIndex(list, 0) != 0) {
            for (std::uint32_t i = 0; i < count; ++i) {
                const auto key = static_cast<std::int32_t>(
                    lc::LoadLE32(all.data() + (std::size_t{i} + 1) * size - 4));
                Check(FSIndexOfId(list, key) == static_cast<std::int32_t>(i));
            }
        }
        Check(FSCloseList(list) == lc::kNoErr);
        snap.bytes.push_back(std::move(all));
    }
    return snap;
}

STOREDESC Description()
{
    STOREDESC desc{};
    desc.signature = kStoreSignature;
    desc.formatWord = 0x8632;
    desc.translate = &Untranslated;
    desc.spec.mark = kFileSpecMark;
    return desc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    storetest::MemoryStorage& storage = storetest::MemoryStorage::Instance();
    storage.Reset();
    storage.Install();
    storage.PutFile(kPath, std::vector<std::uint8_t>(data, data + size));
    const STOREDESC desc = Description();
    const _FILESPEC spec = storetest::MakeSpec(kPath);

    for (std::int16_t mode : {0, 2}) {
        HSTORE store = 0;
        if (FSOpenStore(&spec, mode, 0, &desc, &store, nullptr) != lc::kNoErr) {
            Check(store == 0 && storage.OpenCount() == 0);
            Check(storage.FileBytes(kPath) == std::vector<std::uint8_t>(data, data + size));
            continue;
        }
        const Snapshot before = Read(store);
        // What opened must save and read back the same.
        Check(FSSaveStore(store, 1, 0) == lc::kNoErr);
        Check(FSCloseStore(store, 0) == lc::kNoErr);
        Check(FSOpenStore(&spec, 0, 0, &desc, &store, nullptr) == lc::kNoErr);
        Check(Read(store) == before);
        Check(FSCloseStore(store, 1) == lc::kNoErr);
        storage.PutFile(kPath, std::vector<std::uint8_t>(data, data + size));
    }
    storage.Uninstall();
    return 0;
}
