// The script keyword hash table.
#include "print/ScriptKeywords.h"

#include "foundation/ResourceStrings.h"

#include <array>
#include <cstring>
#include <vector>

namespace {

struct Table {
    // Chains run through the records by index, from a bucket's head along each next, so records
    // must keep their places once linked.
    std::vector<SCRIPTKEYWORD> records;
    // All zero until the first load or free fills in -1; FindScriptKeyword tests for an empty
    // record list before it reads a head.
    std::array<std::int16_t, kScriptKeywordBuckets> heads{};
};

Table& TheTable()
{
    static Table table;
    return table;
}

int Compare(const SCRIPTKEYWORD& record, const char* name)
{
    return std::strncmp(record.name, name, sizeof record.name);
}

}  // namespace

int ScriptKeywordBucket(const char* name)
{
    // Both counters wrap at 256. For "print" the terms are 15, 34, 24, 52 and 95, so sum and
    // bucket are 220. The mask gives 'a' and 'A' the same term, though Compare tells them apart.
    std::uint8_t sum = 0;
    std::uint8_t position = 0;
    for (const char* p = name; *p; ++p) {
        ++position;
        const auto c = static_cast<std::uint8_t>(*p);
        sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(((c - 1) & 31) * position));
    }
    return sum % kScriptKeywordBuckets;
}

lc::ErrCode LoadScriptKeywordTable()
{
    // With the old table dropped first, a failed load leaves no table and lookups answer -1.
    FreeScriptKeywordTable();
    const std::size_t count = lc::GetResDataSize(kScriptKeywordType, kScriptKeywordId) / sizeof(SCRIPTKEYWORD);
    std::uint32_t handle = 0;
    const void* data = nullptr;
    // Indexes are signed 16-bit and a negative one ends a chain, hence the 0x7FFF limit.
    if (count == 0 || count > 0x7FFF ||
        lc::LoadResData(kScriptKeywordType, kScriptKeywordId, &handle, &data) != lc::kNoErr)
        return lc::Fail(lc::kErrRefused);
    Table& t = TheTable();
    t.records.resize(count);
    std::memcpy(t.records.data(), data, count * sizeof(SCRIPTKEYWORD));
    lc::IgnoreCode(lc::FreeResData(handle), "copied");
    t.heads.fill(-1);
    for (std::size_t i = 0; i < count; ++i) {
        SCRIPTKEYWORD& record = t.records[i];
        record.name[sizeof record.name - 1] = 0;
        // Into the chain before the first record whose name is not smaller.
        std::int16_t* link = &t.heads[static_cast<std::size_t>(ScriptKeywordBucket(record.name))];
        // link addresses either a head or a next field, so inserting at the front needs no special
        // case. Of equal names the later record goes in front and is the one found.
        while (*link >= 0 && Compare(t.records[static_cast<std::size_t>(*link)], record.name) < 0)
            link = &t.records[static_cast<std::size_t>(*link)].next;
        record.next = *link;
        *link = static_cast<std::int16_t>(i);
    }
    return lc::kNoErr;
}

int FindScriptKeyword(const char* name, SCRIPTKEYWORD* out)
{
    const Table& t = TheTable();
    // Stored names have at most 21 characters before their NUL, so a longer one cannot match.
    if (!name || t.records.empty() || std::strlen(name) >= sizeof(SCRIPTKEYWORD::name))
        return -1;
    for (std::int16_t at = t.heads[static_cast<std::size_t>(ScriptKeywordBucket(name))]; at >= 0;
         at = t.records[static_cast<std::size_t>(at)].next) {
        const int order = Compare(t.records[static_cast<std::size_t>(at)], name);
        if (order == 0) {
            if (out)
                *out = t.records[static_cast<std::size_t>(at)];
            return at;
        }
        if (order > 0)
            break;   // the chain is sorted
    }
    return -1;
}

void FreeScriptKeywordTable()
{
    Table& t = TheTable();
    t.records.clear();
    t.heads.fill(-1);
}
