// The index topic list over fuzzed elements. No list may make the topic code read outside the
// list, loop without end or leave an element locked: every operation either works or answers a
// code, and a list that starts malformed may be refused but never grows inconsistent counts
// from a sweep.
//
// Input: the bytes fill 62-byte topic elements in order (at most 128; the last one zero-padded);
// byte 58-61 of each, its record id, is kept by the store unless it repeats or is no issued id.
#include "text/IndexRefs.h"
#include "text/IndexTopics.h"

#include "platform/store/Store.h"
#include "store/NeutralServices.h"
#include "store/StoreDescription.h"
#include "store/services/ServiceRegistry.h"

#include <algorithm>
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

bool Unlocked(HSTORELIST list)
{
    return (FSGetListFlags(list) & kListLocked) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = RegisterServices(NeutralCompose()) == lc::kNoErr;
    Check(registered);
    STOREDESC desc;
    Check(InitStoreDesc(&desc, false, true) == lc::kNoErr);
    HSTORE store = 0;
    Check(FSCreateStore(&desc, &store) == lc::kNoErr);
    FreeStoreDesc(&desc);
    std::int16_t id = -1;
    Check(FSNewList(store, kIndexTopicType, &id) == lc::kNoErr);
    HSTORELIST list = 0;
    Check(FSOpenList(store, id, 1, &list) == lc::kNoErr);
    const std::size_t count = std::min<std::size_t>((size + 61) / 62, 128);
    for (std::size_t i = 0; i < count; ++i) {
        INDEXTOPIC element{};
        std::memcpy(&element, data + 62 * i, std::min<std::size_t>(62, size - 62 * i));
        // The store may refuse an element (an id it cannot take): the list is what it took.
        if (FSInsertBytes(list, -2, 1, 0, &element) != lc::kNoErr)
            break;
    }

    const auto n = static_cast<std::int32_t>(FSGetListElementCount(list));
    char texts[6][kTopicTextSize];
    std::vector<std::int32_t> ids;
    for (std::int32_t i = 0; i < n; ++i) {
        std::int32_t at = i;
        std::int32_t topicId = -1;
        std::int16_t elements = 0;
        if (ReadTopicAt(list, 1, &at, &topicId, &elements, texts[0], texts[1], texts[2], texts[3],
                        texts[4], texts[5]) == lc::kNoErr) {
            Check(at <= i && at > i - kMaxTopicElements && elements >= 1 && at + elements <= n);
            for (const char* text : texts)
                Check(strnlen(text, kTopicTextSize) < kTopicTextSize);
            ids.push_back(topicId);
        }
        lc::IgnoreCode(MarkTopicReferenced(list, i), "a continuation or directory is refused");
        Check(Unlocked(list));
    }
    for (std::int16_t section = -1; section < 64; ++section) {
        std::int32_t first = 0;
        std::int32_t end = 0;
        if (SectionRange(list, section, &first, &end) == lc::kNoErr)
            Check(first >= 0 && first <= end);
    }
    for (const std::int32_t topicId : ids) {
        INDEXITEM item{};
        item.flags = kItemPageRef;
        item.page.topicId = topicId;
        std::uint16_t levels = kCapitaliseLevels;
        lc::IgnoreCode(CapitaliseTopic(list, &item, &levels), "malformed topics are refused");
        lc::IgnoreCode(UncapitaliseTopic(list, &item), "the same");
        Check(Unlocked(list));
    }
    lc::IgnoreCode(ClearTopicMarks(list, 1, 0), "a malformed list is refused");
    const std::uint32_t before = FSGetListElementCount(list);
    lc::IgnoreCode(RemoveMarkedTopics(list, 0, 1), "the same");
    Check(FSGetListElementCount(list) <= before && Unlocked(list));
    static_cast<void>(TopicListIsEmpty(list));
    Check(FSCloseList(list) == lc::kNoErr);
    Check(FSDeleteList(store, id) == lc::kNoErr);
    Check(FSCloseStore(store, 1) == lc::kNoErr);
    return 0;
}
