// Opens a story whose streams are built from fuzzed bytes. No input may make the story code
// read outside a stream or leave a list open: a story either opens with every run list
// covering its characters, or is refused, with nothing left open.
//
// Input: byte 0 bit 0 makes the story plain; then, for slots 2 to 9 in turn, a type byte
// (0: the slot's own record type, 1 to 3: another one of the story's types) and a count
// byte (elements, at most 255); the rest fills the elements in order, those past its end
// staying zero.
#include "text/RunLists.h"
#include "text/Story.h"

#include "platform/base/ByteOrder.h"
#include "platform/store/Store.h"
#include "store/StoreDescription.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::uint8_t Byte() { return at < size ? data[at++] : 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    STOREDESC desc;
    Check(InitStoreDesc(&desc, false, true) == lc::kNoErr);
    HSTORE store = 0;
    Check(FSCreateStore(&desc, &store) == lc::kNoErr);
    FreeStoreDesc(&desc);

    Reader in{data, size};
    const bool plain = (in.Byte() & 1) != 0;
    StoryRecord record{};
    for (std::int16_t& id : record.listIds)
        id = -1;
    record.flags = plain ? kStoryPlain : 0;
    record.linkKey = -1;
    std::uint8_t types[kStorySlotCount] = {};
    std::uint8_t counts[kStorySlotCount] = {};
    for (int slot = kSlotChars; slot < kStorySlotCount; ++slot) {
        const std::uint8_t pick = in.Byte() & 3;
        types[slot] = kStorySlotTypes[pick == 0 ? slot : (slot + pick * 3) % kStorySlotCount];
        counts[slot] = in.Byte();
    }
    for (int slot = kSlotChars; slot < kStorySlotCount; ++slot) {
        if (counts[slot] == 0 && slot != kSlotChars)
            continue;
        std::int16_t id = -1;
        Check(FSNewList(store, types[slot], &id) == lc::kNoErr);
        HSTORELIST list = 0;
        Check(FSOpenList(store, id, 1, &list) == lc::kNoErr);
        std::vector<std::uint8_t> element(FSGetListElementSize(list), 0);
        for (int i = 0; i < counts[slot]; ++i) {
            std::fill(element.begin(), element.end(), 0);
            const std::size_t take = std::min(element.size(), in.size - std::min(in.at, in.size));
            if (take > 0)
                std::memcpy(element.data(), in.data + in.at, take);
            in.at += take;
            // An element whose id reaches the top of the id range leaves no id for the next
            // one: the store refuses it, and the stream ends there.
            if (FSInsertBytes(list, -2, 1, 0, element.data()) != lc::kNoErr)
                break;
        }
        Check(FSCloseList(list) == lc::kNoErr);
        record.listIds[slot] = id;
    }

    std::int16_t storiesId = -1;
    Check(FSNewList(store, kStoryRecordType, &storiesId) == lc::kNoErr);
    HSTORELIST stories = 0;
    Check(FSOpenList(store, storiesId, 1, &stories) == lc::kNoErr);
    std::uint8_t* element = nullptr;
    if (FSInsertElements(stories, -2, 1, 1, &element) != lc::kNoErr) {
        // No id is left for the story record (an element took the last one).
        Check(FSCloseList(stories) == lc::kNoErr);
        Check(FSCloseStore(store, 1) == lc::kNoErr);
        return 0;
    }
    record.id = static_cast<std::int32_t>(lc::LoadLE32(element + offsetof(StoryRecord, id)));
    std::memcpy(element, &record, sizeof record);
    FSSetListChanged(stories);
    Check(FSMarkModified(FSGetListCurrentBlock(stories)) == lc::kNoErr);
    Check(FSCloseList(stories) == lc::kNoErr);

    PUBCONTEXT ctx{};
    ctx.store = store;
    ctx.storyListId = storiesId;
    StoryStorage* story = nullptr;
    const lc::ErrCode err = OpenStoryStorage(&ctx, record.id, 1, &story);
    Check((err == lc::kNoErr) == (story != nullptr));
    if (story) {
        Check(CheckStoryStreams(story) == lc::kNoErr);
        const auto chars = static_cast<std::int32_t>(StoryCharCount(story));
        for (int slot = kFirstRunSlot; slot < kStorySlotCount; ++slot) {
            const HSTORELIST list = story->lists[slot];
            if (!list)
                continue;
            RunSpan span;
            Check(FindRunSpan(list, CacheOfSlot(story, slot), chars / 3, chars / 2, &span) ==
                  lc::kNoErr);
            Check(span.first <= span.last);
            Check(MergeListRunsAround(list, CacheOfSlot(story, slot), 0, chars) == lc::kNoErr);
        }
        Check(CheckStoryStreams(story) == lc::kNoErr);
        Check(CloseStoryStorage(story) == lc::kNoErr);
    }
    // Nothing stays open: every list of the story can be deleted (closing may have dropped an
    // empty marker list from the record).
    Check(FSOpenList(store, storiesId, 0, &stories) == lc::kNoErr);
    std::memcpy(&record, FSLockElement(stories, 0, 0), sizeof record);
    Check(FSCloseList(stories) == lc::kNoErr);
    for (std::int16_t id : record.listIds) {
        if (id != -1)
            Check(FSDeleteList(store, id) == lc::kNoErr);
    }
    Check(FSCloseStore(store, 1) == lc::kNoErr);
    return 0;
}
