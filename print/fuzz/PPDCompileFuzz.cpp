// Compiles fuzzed bytes as a printer description and walks every keyword and list of the
// result through the queries. No input may make the compiler or a query touch memory outside
// the image or the block, hang, or keep anything after a refusal: a refused image leaves no
// block, an accepted one answers every query with offsets inside its block.
//
// Input: the description itself, copied into a buffer of exactly its size. It has no folder,
// so an Include is always refused.
#include "print/PPDData.h"
#include "print/PPDParser.h"

#include "platform/base/ByteOrder.h"
#include "platform/memory/Memory.h"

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

void CheckString(PPDView ppd, std::uint32_t offset)
{
    if (offset)
        Check(PPDString(ppd, offset) != nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> image(data, data + size);
    const std::size_t handles = VMGetHandleCount();
    HGLOBAL block = 0;
    PPDDiagnostics found;
    const lc::ErrCode err = CompilePPDImage(image.data(), image.size(), "", &block, &found);
    if (err != lc::kNoErr) {
        Check(block == 0 && found.fatal.reason == err);
        Check(VMGetHandleCount() == handles);
        return 0;
    }
    void* locked = nullptr;
    Check(VMLockHandle(block, &locked) == lc::kNoErr);
    const PPDView ppd{static_cast<const std::uint8_t*>(locked), VMGetHandleSize(block)};
    const std::uint16_t keywords = lc::LoadLE16(ppd.base);
    const std::uint32_t keywordOffset = lc::LoadLE32(ppd.base + 2);
    Check(keywordOffset + std::uint64_t{keywords} * kPPDKeywordEntrySize <= ppd.size);
    for (std::uint16_t k = 0; k < keywords; ++k) {
        const auto id = static_cast<std::int16_t>(
            lc::LoadLE16(ppd.base + keywordOffset + std::uint32_t{k} * kPPDKeywordEntrySize));
        PPDVALUEARRAY values{};
        Check(GetPPDValueArray(ppd, id, &values) == lc::kNoErr);
        for (std::uint16_t v = 0; v <= values.count; ++v) {
            PPDVALUE value{};
            Check(GetPPDValue(ppd, id, v, &value) == lc::kNoErr);
            CheckString(ppd, value.value);
            CheckString(ppd, value.second);
        }
        PPDITEM item{};
        if (GetPPDDefaultChoice(ppd, id, &item) == lc::kNoErr)
            CheckString(ppd, item.name);
        std::int16_t listId = 0;
        Check(GetPPDKeywordList(ppd, id, &listId) == lc::kNoErr);
        PPDLIST list{};
        if (GetPPDList(ppd, listId, &list) == lc::kNoErr) {
            for (std::uint16_t i = 0; i < list.count; ++i) {
                Check(GetPPDListItem(ppd, listId, i, &item) == lc::kNoErr);
                const char* name = PPDString(ppd, item.name);
                Check(name != nullptr);
                PPDVALUE value{};
                if (*name)
                    Check(FindPPDChoice(ppd, id, false, name, &value) == lc::kNoErr);
            }
        }
        (void)GetPPDKeywordName(ppd, id);
    }
    Check(VMUnlockHandle(block) == lc::kNoErr);
    Check(VMDisposeHandle(block) == lc::kNoErr);
    Check(VMGetHandleCount() == handles);
    return 0;
}
