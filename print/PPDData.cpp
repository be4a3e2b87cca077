// Queries of compiled printer descriptions, and the one description cached program-wide.
#include "print/PPDData.h"

#include "print/PPDParser.h"

#include "platform/base/ByteOrder.h"
#include "platform/memory/Memory.h"
#include "platform/win/Settings.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/stat.h>

namespace {

// ---- Reading the layout ----------------------------------------------------------------

struct KeywordEntry {
    std::int16_t id;
    std::int16_t listId;
    std::uint16_t defaultChoice;
    std::uint16_t kind;
    std::uint16_t valueCount;
    std::uint32_t valueOffset;
};

bool Fits(PPDView ppd, std::uint64_t offset, std::uint64_t length)
{
    return ppd.base && offset + length <= ppd.size;
}

bool FindEntryById(PPDView ppd, std::int16_t id, KeywordEntry* out)
{
    if (!Fits(ppd, 0, kPPDHeaderSize))
        return false;
    const std::uint16_t count = lc::LoadLE16(ppd.base);
    const std::uint32_t offset = lc::LoadLE32(ppd.base + 2);
    if (!Fits(ppd, offset, std::uint64_t{count} * kPPDKeywordEntrySize))
        return false;
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint8_t* e = ppd.base + offset + std::uint32_t{i} * kPPDKeywordEntrySize;
        if (static_cast<std::int16_t>(lc::LoadLE16(e)) != id)
            continue;
        *out = {id, static_cast<std::int16_t>(lc::LoadLE16(e + 2)), lc::LoadLE16(e + 4),
                lc::LoadLE16(e + 6), lc::LoadLE16(e + 8), lc::LoadLE32(e + 10)};
        return true;
    }
    return false;
}

bool FindList(PPDView ppd, std::int16_t listId, PPDLIST* out)
{
    if (!Fits(ppd, 0, kPPDHeaderSize))
        return false;
    const std::uint16_t count = lc::LoadLE16(ppd.base + 6);
    const std::uint32_t offset = lc::LoadLE32(ppd.base + 8);
    if (!Fits(ppd, offset, std::uint64_t{count} * kPPDListEntrySize))
        return false;
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint8_t* e = ppd.base + offset + std::uint32_t{i} * kPPDListEntrySize;
        if (static_cast<std::int16_t>(lc::LoadLE16(e)) != listId)
            continue;
        out->count = lc::LoadLE16(e + 2);
        out->itemOffset = lc::LoadLE32(e + 4);
        if (!Fits(ppd, out->itemOffset, std::uint64_t{out->count} * 8))
            *out = {};
        return true;
    }
    return false;
}

PPDITEM ItemAt(PPDView ppd, const PPDLIST& list, std::uint16_t index)
{
    if (!list.itemOffset || index >= list.count)
        return {};
    const std::uint8_t* at = ppd.base + list.itemOffset + std::uint32_t{index} * 8;
    return {lc::LoadLE32(at), lc::LoadLE32(at + 4)};
}

// The entry of a keyword id; an OpenUI option without an entry of its own reaches the table
// keyword it names.
bool FindEntry(PPDView ppd, std::int16_t id, KeywordEntry* out)
{
    if (FindEntryById(ppd, id, out))
        return true;
    if (id < kPPDFirstOption)
        return false;
    PPDLIST options{};
    if (!FindList(ppd, kPPDOptionList, &options))
        return false;
    const PPDITEM item =
        ItemAt(ppd, options, static_cast<std::uint16_t>(id - kPPDFirstOption));
    const char* name = PPDString(ppd, item.name);
    if (!name)
        return false;
    const std::int16_t tableId = FindPPDTableKeyword(name, std::strlen(name));
    return tableId >= 0 && FindEntryById(ppd, tableId, out);
}

bool SameText(PPDView ppd, std::uint32_t offset, const char* text)
{
    const char* s = PPDString(ppd, offset);
    return s && std::strcmp(s, text) == 0;
}

// The position of the item of the keyword's list whose name (or translation) is `text`.
lc::ErrCode FindChoicePosition(PPDView ppd, std::int16_t id, bool byTranslation,
                               const char* text, KeywordEntry* entry, PPDLIST* list,
                               std::uint16_t* position)
{
    if (!text || !*text || !FindEntry(ppd, id, entry) || !FindList(ppd, entry->listId, list))
        return lc::kErrRefused;
    for (std::uint16_t i = 0; i < list->count; ++i) {
        const PPDITEM item = ItemAt(ppd, *list, i);
        if (SameText(ppd, byTranslation ? item.translation : item.name, text)) {
            *position = i;
            return lc::kNoErr;
        }
    }
    return lc::kErrRefused;
}

// ---- The cache -------------------------------------------------------------------------

struct FileStamp {
    std::int64_t seconds = 0, nanoseconds = 0, size = -1;
    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const char* path)
{
    struct stat info {};
    if (stat(path, &info) != 0)
        return {};
    return {info.st_mtim.tv_sec, info.st_mtim.tv_nsec, info.st_size};
}

struct Cache {
    HGLOBAL block = 0;
    std::uint8_t* locked = nullptr;
    std::string name;
    FileStamp stamp;
};

Cache& TheCache()
{
    static Cache cache;
    return cache;
}

lc::ErrCode Current(PPDView* view)
{
    const std::uint8_t* base = nullptr;
    if (lc::ErrCode err = GetCachedPPD(nullptr, &base); err != lc::kNoErr)
        return err;
    *view = {base, VMGetHandleSize(TheCache().block)};
    return lc::kNoErr;
}

}  // namespace

lc::ErrCode GetCachedPPDView(PPDView* view)
{
    if (!view)
        return lc::Fail(lc::kErrRefused);
    *view = {};
    return Current(view);
}

const char* PPDString(PPDView ppd, std::uint32_t offset)
{
    if (!offset || !ppd.base || offset >= ppd.size)
        return nullptr;
    const void* end = std::memchr(ppd.base + offset, 0, ppd.size - offset);
    return end ? reinterpret_cast<const char*>(ppd.base + offset) : nullptr;
}

lc::ErrCode GetPPDList(PPDView ppd, std::int16_t listId, PPDLIST* out)
{
    *out = {};
    return FindList(ppd, listId, out) ? lc::kNoErr : lc::kErrRefused;
}

lc::ErrCode GetPPDListItem(PPDView ppd, std::int16_t listId, std::uint16_t index, PPDITEM* out)
{
    *out = {};
    PPDLIST list{};
    if (!FindList(ppd, listId, &list))
        return lc::kErrRefused;
    *out = ItemAt(ppd, list, index);
    return lc::kNoErr;
}

lc::ErrCode FindPPDListChoice(PPDView ppd, std::int16_t id, bool byTranslation, const char* text,
                              PPDITEM* out)
{
    *out = {};
    KeywordEntry entry{};
    PPDLIST list{};
    std::uint16_t position = 0;
    if (lc::ErrCode err =
            FindChoicePosition(ppd, id, byTranslation, text, &entry, &list, &position);
        err != lc::kNoErr)
        return err;
    *out = ItemAt(ppd, list, position);
    return lc::kNoErr;
}

lc::ErrCode GetPPDKeywordList(PPDView ppd, std::int16_t id, std::int16_t* listId)
{
    *listId = kPPDOptionList;
    KeywordEntry entry{};
    if (!FindEntry(ppd, id, &entry))
        return lc::kErrRefused;
    *listId = entry.listId;
    return lc::kNoErr;
}

lc::ErrCode GetPPDValueArray(PPDView ppd, std::int16_t id, PPDVALUEARRAY* out)
{
    *out = {};
    KeywordEntry entry{};
    if (!FindEntry(ppd, id, &entry))
        return lc::kErrRefused;
    if (Fits(ppd, entry.valueOffset, std::uint64_t{entry.valueCount} * 8))
        *out = {entry.valueCount, entry.valueOffset};
    return lc::kNoErr;
}

lc::ErrCode GetPPDValue(PPDView ppd, std::int16_t id, std::uint16_t index, PPDVALUE* out)
{
    PPDVALUEARRAY values{};
    if (lc::ErrCode err = GetPPDValueArray(ppd, id, &values); err != lc::kNoErr) {
        *out = {};
        return err;
    }
    *out = {};
    if (values.valueOffset && index < values.count) {
        const std::uint8_t* at = ppd.base + values.valueOffset + std::uint32_t{index} * 8;
        *out = {lc::LoadLE32(at), lc::LoadLE32(at + 4)};
    }
    return lc::kNoErr;
}

lc::ErrCode FindPPDChoice(PPDView ppd, std::int16_t id, bool byTranslation, const char* text,
                          PPDVALUE* out)
{
    *out = {};
    KeywordEntry entry{};
    PPDLIST list{};
    std::uint16_t position = 0;
    if (lc::ErrCode err =
            FindChoicePosition(ppd, id, byTranslation, text, &entry, &list, &position);
        err != lc::kNoErr)
        return err;
    return GetPPDValue(ppd, entry.id, position, out);
}

lc::ErrCode GetPPDDefaultChoice(PPDView ppd, std::int16_t id, PPDITEM* out)
{
    *out = {};
    KeywordEntry entry{};
    if (!FindEntry(ppd, id, &entry))
        return lc::kErrRefused;
    if (entry.defaultChoice == 0xFFFF)
        return lc::kNoErr;
    PPDLIST list{};
    if (FindList(ppd, entry.listId, &list))
        *out = ItemAt(ppd, list, entry.defaultChoice);
    return lc::kNoErr;
}

const char* GetPPDKeywordName(PPDView ppd, std::int16_t id)
{
    KeywordEntry entry{};
    if (id < kPPDFirstOption) {
        return FindEntry(ppd, id, &entry) ? GetPPDTableKeywordName(id) : nullptr;
    }
    PPDLIST options{};
    if (!FindList(ppd, kPPDOptionList, &options))
        return nullptr;
    return PPDString(ppd,
                     ItemAt(ppd, options, static_cast<std::uint16_t>(id - kPPDFirstOption)).name);
}

std::uint16_t GetPPDKeywordKind(PPDView ppd, std::int16_t id)
{
    KeywordEntry entry{};
    return FindEntry(ppd, id, &entry) ? entry.kind : 0;
}

// ---- The cached description ------------------------------------------------------------

lc::ErrCode GetCachedPPD(const char* name, const std::uint8_t** base)
{
    if (!base)
        return lc::Fail(lc::kErrRefused);
    *base = nullptr;
    Cache& cache = TheCache();
    const bool current = !name || !*name;
    if (current && !cache.block)
        return kErrNoPPD;
    if (current || (cache.block && cache.name == name && StampOf(name) == cache.stamp)) {
        if (!cache.locked) {
            void* data = nullptr;
            if (lc::ErrCode err = VMLockHandle(cache.block, &data); err != lc::kNoErr) {
                FreeCachedPPD();
                return lc::Fail(err);
            }
            cache.locked = static_cast<std::uint8_t*>(data);
        }
        *base = cache.locked;
        return lc::kNoErr;
    }
    UnlockCachedPPD();
    const FileStamp stamp = StampOf(name);
    HGLOBAL block = 0;
    PPDDiagnostics found;
    const lc::ErrCode compiled = CompilePPD(name, &block, &found);
    ShowPPDAlerts(found);
    if (compiled != lc::kNoErr)
        return compiled;
    void* data = nullptr;
    if (lc::ErrCode err = VMLockHandle(block, &data); err != lc::kNoErr) {
        lc::IgnoreCode(VMDisposeHandle(block), "never handed out");
        return lc::Fail(err);
    }
    if (found.dumpKeywords) {
        const std::filesystem::path folder =
            std::filesystem::path(lc::win::GetSettingsPath()).parent_path();
        lc::IgnoreCode(WritePPDKeywordDump({static_cast<const std::uint8_t*>(data),
                                            VMGetHandleSize(block)},
                                           name, folder.string().c_str()),
                       "the dump is a diagnostic");
    }
    FreeCachedPPD();
    cache.block = block;
    cache.locked = static_cast<std::uint8_t*>(data);
    cache.name = name;
    cache.stamp = stamp;
    *base = cache.locked;
    return lc::kNoErr;
}

void UnlockCachedPPD()
{
    Cache& cache = TheCache();
    if (cache.locked) {
        lc::IgnoreCode(VMUnlockHandle(cache.block), "locked by GetCachedPPD");
        cache.locked = nullptr;
    }
}

void FreeCachedPPD()
{
    UnlockCachedPPD();
    Cache& cache = TheCache();
    if (cache.block)
        lc::IgnoreCode(VMDisposeHandle(cache.block), "unlocked above");
    cache.block = 0;
    cache.name.clear();
    cache.stamp = {};
}

const char* GetCachedPPDName() { return TheCache().name.c_str(); }

namespace {

// Runs a query over the current description; its out-parameter is zeroed when there is none.
template <typename Out, typename Query>
lc::ErrCode OnCurrent(Out* out, Query query)
{
    PPDView view;
    if (lc::ErrCode err = Current(&view); err != lc::kNoErr) {
        *out = {};
        return err;
    }
    return query(view);
}

}  // namespace

lc::ErrCode GetPPDList(std::int16_t listId, PPDLIST* out)
{
    return OnCurrent(out, [&](PPDView view) { return GetPPDList(view, listId, out); });
}
lc::ErrCode GetPPDListItem(std::int16_t listId, std::uint16_t index, PPDITEM* out)
{
    return OnCurrent(out, [&](PPDView view) { return GetPPDListItem(view, listId, index, out); });
}
lc::ErrCode FindPPDListChoice(std::int16_t id, bool byTranslation, const char* text,
                              PPDITEM* out)
{
    return OnCurrent(out, [&](PPDView view) { return FindPPDListChoice(view, id, byTranslation, text, out); });
}
lc::ErrCode GetPPDValueArray(std::int16_t id, PPDVALUEARRAY* out)
{
    return OnCurrent(out, [&](PPDView view) { return GetPPDValueArray(view, id, out); });
}
lc::ErrCode GetPPDValue(std::int16_t id, std::uint16_t index, PPDVALUE* out)
{
    return OnCurrent(out, [&](PPDView view) { return GetPPDValue(view, id, index, out); });
}
lc::ErrCode FindPPDChoice(std::int16_t id, bool byTranslation, const char* text, PPDVALUE* out)
{
    return OnCurrent(out, [&](PPDView view) { return FindPPDChoice(view, id, byTranslation, text, out); });
}
lc::ErrCode GetPPDDefaultChoice(std::int16_t id, PPDITEM* out)
{
    return OnCurrent(out, [&](PPDView view) { return GetPPDDefaultChoice(view, id, out); });
}

lc::ErrCode GetPPDKeywordList(std::int16_t id, std::int16_t* listId)
{
    *listId = kPPDOptionList;
    PPDView view;
    if (lc::ErrCode err = Current(&view); err != lc::kNoErr)
        return err;
    return GetPPDKeywordList(view, id, listId);
}

const char* GetPPDKeywordName(std::int16_t id)
{
    PPDView view;
    return Current(&view) == lc::kNoErr ? GetPPDKeywordName(view, id) : nullptr;
}

std::uint16_t GetPPDKeywordKind(std::int16_t id)
{
    PPDView view;
    return Current(&view) == lc::kNoErr ? GetPPDKeywordKind(view, id) : 0;
}

lc::ErrCode WritePPDKeywordDump(PPDView ppd, const char* ppdPath, const char* folder)
{
    if (!ppd.base || !ppdPath || !folder || !*folder)
        return lc::Fail(lc::kErrRefused);
    const std::string stem = std::filesystem::path(ppdPath).stem().string();
    if (stem.empty())
        return lc::Fail(lc::kErrRefused);
    const std::filesystem::path path = std::filesystem::path(folder) / (stem + ".KWD");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return lc::Fail(lc::kErrRefused);
    auto text = [&](std::uint32_t offset) {
        const char* s = PPDString(ppd, offset);
        return s ? s : "";
    };
    PPDLIST options{};
    const std::uint16_t optionCount =
        GetPPDList(ppd, kPPDOptionList, &options) == lc::kNoErr ? options.count : 0;
    for (int id = 0; id < kPPDFirstOption + optionCount; ++id) {
        const auto key = static_cast<std::int16_t>(id);
        PPDVALUEARRAY values{};
        if (GetPPDValueArray(ppd, key, &values) != lc::kNoErr)
            continue;
        const char* name = GetPPDKeywordName(ppd, key);
        std::fprintf(file, "*%s id=%d kind=%u values=%u\n", name ? name : "?", id,
                     unsigned{GetPPDKeywordKind(ppd, key)}, unsigned{values.count});
        PPDITEM def{};
        if (GetPPDDefaultChoice(ppd, key, &def) == lc::kNoErr && def.name)
            std::fprintf(file, "  default: %s\n", text(def.name));
        std::int16_t listId = -1;
        const bool listed = GetPPDKeywordList(ppd, key, &listId) == lc::kNoErr;
        for (std::uint16_t i = 0; i < values.count; ++i) {
            PPDVALUE value{};
            if (GetPPDValue(ppd, key, i, &value) != lc::kNoErr)
                break;
            PPDITEM item{};
            if (listed && GetPPDListItem(ppd, listId, i, &item) == lc::kNoErr && item.name)
                std::fprintf(file, "  %s/%s: ", text(item.name), text(item.translation));
            else
                std::fprintf(file, "  [%u]: ", unsigned{i});
            std::fprintf(file, "\"%s\"\n", text(value.value));
        }
    }
    const bool failed = std::ferror(file) != 0;
    return std::fclose(file) != 0 || failed ? lc::Fail(lc::kErrRefused) : lc::kNoErr;
}
