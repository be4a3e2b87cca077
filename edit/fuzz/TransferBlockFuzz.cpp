// Reads fuzzed transfer blocks into a fresh clipboard context: no input may make the reader
// touch bytes outside the block, and a block it refuses must leave the destination's lists
// as they were (empty here).
//
// The block is copied into a buffer of exactly its size, so the sanitizers see any access
// past it. The destination has an object list, a frame-content list, a stories list and a
// links list, as a clipboard slot has.
#include "edit/clipboard/TransferBlock.h"

#include "store/StoreDescription.h"
#include "store/StoreLists.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

std::uint32_t Count(HSTORE store, std::int16_t id)
{
    HSTORELIST list = 0;
    if (FSOpenList(store, id, 0, &list) != lc::kNoErr)
        return 0xFFFFFFFFu;
    const std::uint32_t n = FSGetListElementCount(list);
    lc::IgnoreCode(FSCloseList(list), "read-only");
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    STOREDESC desc;
    if (InitStoreDesc(&desc, false, true) != lc::kNoErr)
        return 0;
    HSTORE store = 0;
    const lc::ErrCode made = FSCreateStore(&desc, &store);
    FreeStoreDesc(&desc);
    if (made != lc::kNoErr)
        return 0;
    PUBCONTEXT dest{};
    dest.store = store;
    for (std::int16_t PUBCONTEXT::*slot :
         {&PUBCONTEXT::fontListId, &PUBCONTEXT::styleListId, &PUBCONTEXT::colorListId,
          &PUBCONTEXT::inkListId, &PUBCONTEXT::word16ListId, &PUBCONTEXT::layerListId,
          &PUBCONTEXT::type37ListId, &PUBCONTEXT::transformListId, &PUBCONTEXT::type7ListId,
          &PUBCONTEXT::ruleSetListId})
        dest.*slot = -1;
    Check(NewStoreList(store, 25, &dest.pageListId) == lc::kNoErr);
    Check(NewStoreList(store, 25, &dest.contentListId) == lc::kNoErr);
    Check(NewStoreList(store, 26, &dest.storyListId) == lc::kNoErr);
    Check(NewStoreList(store, 16, &dest.linkListId) == lc::kNoErr);
    const std::vector<std::uint8_t> block(data, data + size);
    const lc::ErrCode err = ReadTransferBlock(block.data(), block.size(), &dest);
    if (err != lc::kNoErr) {
        for (std::int16_t id : {dest.pageListId, dest.contentListId, dest.storyListId,
                                dest.linkListId})
            Check(Count(store, id) == 0);
        Check(dest.word16ListId == -1);
    }
    lc::IgnoreCode(FSCloseStore(store, 1), "a scratch store");
    return 0;
}
