// Reads a fuzzed defaults file as the start-up does, into a defaults store of its own. No input
// may make the reader touch memory outside the image or leave lists behind: an image is either
// refused as damaged with the store unchanged, or read whole, with every list holding the
// number of records its header counts.
//
// Input: the file image itself. It is copied into a buffer of exactly its size, so the
// sanitizers see any access past it. The seeds in defaults_corpus/ are written by the store
// tests (AppDefaultsTest.WritesTheSeedCorpusWhenAsked, with LC_DEFAULTS_CORPUS set).
#include "store/AppDefaults.h"

#include "store/fuzz/FuzzColorServices.h"

#include "platform/store/Store.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

HSTORE TheStore()
{
    static const HSTORE store = [] {
        // The reader hands the settings block to the colour engine.
        Check(RegisterServices(FuzzColorServices()) == lc::kNoErr);
        HSTORE s = 0;
        Check(CreateDefaultsStore(&s) == lc::kNoErr);
        return s;
    }();
    return store;
}

std::uint32_t CountOf(HSTORE store, std::int16_t id)
{
    HSTORELIST list = 0;
    Check(FSOpenList(store, id, 0, &list) == lc::kNoErr);
    const std::uint32_t count = FSGetListElementCount(list);
    Check(FSCloseList(list) == lc::kNoErr);
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> image(data, data + size);
    const HSTORE store = TheStore();
    DEFAULTSLISTS lists{};
    for (std::size_t pos = 0; pos < kDefaultListCount; ++pos)
        lists.listIds[pos] = -1;
    lists.settingsListId = -1;
    lists.changed = 1;
    bool engineFailed = true;
    const lc::ErrCode err =
        ReadDefaultsImage(store, &lists, image.data(), image.size(), &engineFailed);
    Check(!engineFailed);
    Check(lists.changed == 0);
    if (err != lc::kNoErr) {
        Check(err == kErrDefaultsHeader || err == kErrDefaultsDamaged);
        for (std::size_t pos = 0; pos < kDefaultListCount; ++pos)
            Check(lists.listIds[pos] == -1);
        return 0;
    }
    for (std::size_t pos = 0; pos < kDefaultListCount; ++pos)
        Check(CountOf(store, lists.listIds[pos]) == lists.counts[pos]);
    Check(CountOf(store, lists.settingsListId) == lists.settingsLength);
    DeleteDefaultLists(store, &lists);
    for (std::size_t pos = 0; pos < kDefaultListCount; ++pos)
        Check(lists.listIds[pos] == -1);
    Check(lists.settingsListId == -1);
    return 0;
}
