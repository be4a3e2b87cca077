/*
 * Handles the six private-data commands. CmdPrivateData parses the first four arguments into a
 * Target, checks that the publication and the manager can be used, and switches on the row's
 * command id. Delete, read and list collect matching entries through Blocks, which closes its walk
 * before returning. Delete and read then select the exact key of a block before acting on it,
 * while a store selects a key per item without a walk. The write, read and delete calls take no
 * key, so each must follow its own SelectPData.
 */
#include "plugins/privatedata/PrivateDataCommands.h"

#include "plugins/commands/HandlerFrame.h"

#include "platform/memory/Memory.h"
#include "platform/plugmgr/ParamBlock.h"
#include "store/PageRecords.h"
#include "store/PrivateData.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Must stay the size of the std::uint32_t that codes are copied into and out of, or the memcpy
// calls would run past it.
constexpr std::size_t kCodeMax = 4;

// The key pattern and target of a command's first four arguments.
struct Target {
    // The item number in here stays open; Store fills it in on a copy of its own.
    PDataKey pattern{};
    // The id as given, before ObjectOf maps it. It may be kPDataAnyObject, which only listing
    // accepts from here.
    std::int32_t id = 0;
};

// Argument indexes count from 0 and ReportBadArg from 1, so a bad type code at index 1 is reported
// as argument 2. After an error `out` may be half filled and must not be used.
lc::ErrCode ReadTarget(const CMDCONTEXT* c, Target* out)
{
    for (std::int16_t i = 0; i < 2; ++i) {
        const char* text = StringArg(c, i);
        std::uint32_t code = 0;
        if (!text || !PrivateDataCode(text, &code))
            return ReportBadArg(static_cast<std::int16_t>(i + 1));
        (i == 0 ? out->pattern.creator : out->pattern.dataType) = code;
    }
    std::int16_t kind = 0;
    if (ShortArg(c, 2, &kind) != lc::kNoErr)
        return ReportBadArg(3);
    if (LongArg(c, 3, &out->id) != lc::kNoErr)
        return ReportBadArg(4);
    out->pattern.recordType = kind;
    out->pattern.qualifier = kPDataAnyQualifier;
    return lc::kNoErr;
}

// The object id a target kind stores its data under: the publication has one set of its own.
std::int32_t ObjectOf(std::int16_t kind, std::int32_t id)
{
    // Ids 5 and 77 of the publication kind both land on object 0, so a block stored under one is
    // found under the other.
    return kind == kPDataPublication ? 0 : id;
}

// Reverses PrivateDataCode by copying the bytes in memory order. The extra zero byte ends a
// four-character code, and a shorter one ends at its padding.
std::string CodeText(std::uint32_t code)
{
    char text[kCodeMax + 1] = {};
    std::memcpy(text, &code, kCodeMax);
    return text;
}

// The item number is left out of the comparison, so blocks that differ only in it all match.
bool Matches(const PDataKey& pattern, const PDataEntry& entry)
{
    return (pattern.creator == kPDataAnyCode || pattern.creator == entry.creator) &&
           (pattern.dataType == kPDataAnyCode || pattern.dataType == entry.dataType) &&
           (pattern.recordType == kPDataAnyRecordType || pattern.recordType == entry.recordType);
}

// Every block of `target` under its codes and kind, the walk closed again. The manager's walk
// reads an open creator as "every record" only when the rest is open too, so the walk takes
// every record and the codes are compared here, each on its own.
lc::ErrCode Blocks(PDataManager* manager, const Target& target, std::vector<PDataEntry>* out)
{
    // An open id is passed on before ObjectOf can see it; for the publication kind it would
    // otherwise turn into object 0.
    const std::int32_t object = target.id == kPDataAnyObject
                                    ? kPDataAnyObject
                                    : ObjectOf(target.pattern.recordType, target.id);
    const PDataKey every{kPDataAnyCode, kPDataAnyCode, kPDataAnyRecordType, kPDataAnyQualifier};
    PDataEntry entry{};
    lc::ErrCode err = manager->EnumeratePData(&every, object, kPDataEnumFirst, &entry);
    // Any code but kNoErr ends the loop; whether it was the regular end or a failure is sorted out
    // after the walk is closed.
    while (err == lc::kNoErr) {
        if (Matches(target.pattern, entry))
            out->push_back(entry);
        err = manager->EnumeratePData(&every, object, kPDataEnumNext, &entry);
    }
    // Sent on every path, even when the first step found nothing. Its result is dropped so that
    // `err` still tells how the walk ended.
    lc::IgnoreCode(manager->EnumeratePData(&every, object, kPDataEnumEnd, &entry),
                   "the walk is over either way");
    // Running out of entries is success, so no match gives kNoErr and an empty `out`, which
    // callers test for themselves. With any other error `out` may hold part of the blocks.
    return err == kErrPDataNotFound ? lc::kNoErr : err;
}

// The block's own values replace whatever the pattern left open, so selecting this key names one
// item instead of a group.
PDataKey KeyOf(const PDataEntry& entry)
{
    return PDataKey{entry.creator, entry.dataType, entry.recordType, entry.qualifier};
}

// Items from argument 5 on (index 4 the count): per item a target id, an item number, the data
// (a handle and its length, or a text).
lc::ErrCode Store(PDataManager* manager, const CMDCONTEXT* c, const Target& target, bool text)
{
    // A count of 0 is accepted and stores nothing.
    std::int16_t count = 0;
    if (ShortArg(c, 4, &count) != lc::kNoErr || count < 0)
        return ReportBadArg(5);
    // Index of the next unread argument, moved on after each good read so that at + 1 is the
    // number to report. A text item takes three arguments and a handle item four, so a second item
    // starts at index 8 or 9.
    std::int16_t at = 5;
    for (std::int16_t i = 0; i < count; ++i) {
        std::int32_t id = 0;
        // Each item names its own object, and target.id plays no part here. A write needs one
        // definite object, so the open id is refused.
        if (LongArg(c, at, &id) != lc::kNoErr || id == kPDataAnyObject)
            return ReportBadArg(static_cast<std::int16_t>(at + 1));
        ++at;
        std::int16_t item = 0;
        if (ShortArg(c, at, &item) != lc::kNoErr)
            return ReportBadArg(static_cast<std::int16_t>(at + 1));
        ++at;
        // A fresh copy per item keeps the shared pattern unchanged.
        PDataKey key = target.pattern;
        key.qualifier = item;
        const std::int32_t object = ObjectOf(key.recordType, id);
        if (text) {
            const char* data = StringArg(c, at);
            if (!data)
                return ReportBadArg(static_cast<std::int16_t>(at + 1));
            ++at;
            if (lc::ErrCode err = manager->SelectPData(&key, 0); err != lc::kNoErr)
                return err;
            // The terminator is stored too: "abc" takes 4 bytes and an empty text 1.
            const auto length = static_cast<std::uint32_t>(std::strlen(data) + 1);
            // An error ends the command at once; items written earlier in the loop stay written.
            if (lc::ErrCode err = manager->WritePData(object, data, length, 0); err != lc::kNoErr)
                return err;
            continue;
        }
        std::int32_t handle = 0;
        if (c->params->GetParm(at, kXHandle, &handle, sizeof handle) != lc::kNoErr || handle == 0)
            return ReportBadArg(static_cast<std::int16_t>(at + 1));
        ++at;
        std::int32_t length = 0;
        // WritePData reads `length` bytes from the locked memory, so the length may not exceed the
        // handle's size. Testing for less than 1 first keeps a negative value from becoming a huge
        // unsigned one. For the first item this is index 8, reported as argument 9.
        if (LongArg(c, at, &length) != lc::kNoErr || length < 1 ||
            static_cast<std::uint32_t>(length) > VMGetHandleSize(static_cast<HGLOBAL>(handle)))
            return ReportBadArg(static_cast<std::int16_t>(at + 1));
        ++at;
        // Selected before locking, so a refused key leaves no lock behind.
        if (lc::ErrCode err = manager->SelectPData(&key, 0); err != lc::kNoErr)
            return err;
        void* data = nullptr;
        if (lc::ErrCode err = VMLockHandle(static_cast<HGLOBAL>(handle), &data); err != lc::kNoErr)
            return err;
        // The result is held until the handle is unlocked again. The handle stays the caller's and
        // is not disposed here.
        const lc::ErrCode err =
            manager->WritePData(object, data, static_cast<std::uint32_t>(length), 0);
        lc::IgnoreCode(VMUnlockHandle(static_cast<HGLOBAL>(handle)), "locked above");
        if (err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

// Deletes every block of one object that fits the codes and kind, whatever its item number.
// `target` is a copy because its id is replaced. The open id is refused, so one call cannot reach
// across all objects.
lc::ErrCode DeleteOf(PDataManager* manager, Target target, std::int32_t id)
{
    if (id == kPDataAnyObject)
        return ReportBadArg(6);
    target.id = id;
    // Collected in full first, so no block is deleted while a walk is open.
    std::vector<PDataEntry> blocks;
    if (lc::ErrCode err = Blocks(manager, target, &blocks); err != lc::kNoErr)
        return err;
    // Unlike listing, deleting nothing is an error.
    if (blocks.empty())
        return kErrPDataNotFound;
    for (const PDataEntry& block : blocks) {
        const PDataKey key = KeyOf(block);
        if (lc::ErrCode err = manager->SelectPData(&key, 1); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = manager->DeletePDataBlock(block.objectId); err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

lc::ErrCode Delete(PDataManager* manager, const CMDCONTEXT* c, const Target& target)
{
    std::int16_t count = 0;
    if (ShortArg(c, 4, &count) != lc::kNoErr)
        return ReportBadArg(5);
    // A count below 2 still means one id, at argument 6; a count of 3 reads arguments 6, 7 and 8.
    // The id in argument 4 is not used for deleting.
    const std::int16_t targets = count < 2 ? 1 : count;
    for (std::int16_t i = 0; i < targets; ++i) {
        std::int32_t id = 0;
        if (LongArg(c, static_cast<std::int16_t>(5 + i), &id) != lc::kNoErr)
            return ReportBadArg(static_cast<std::int16_t>(6 + i));
        // Ids are read and handled one at a time, so the blocks of earlier ids are already gone
        // when a later one fails.
        if (lc::ErrCode err = DeleteOf(manager, target, id); err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

// The first block of the target (any item).
lc::ErrCode Read(PDataManager* manager, const Target& target, PDataEntry* entry, HGLOBAL* data)
{
    // Reading replies with a single block, so it wants one definite object.
    if (target.id == kPDataAnyObject)
        return ReportBadArg(4);
    std::vector<PDataEntry> blocks;
    if (lc::ErrCode err = Blocks(manager, target, &blocks); err != lc::kNoErr)
        return err;
    if (blocks.empty())
        return kErrPDataNotFound;
    *entry = blocks.front();
    const PDataKey key = KeyOf(*entry);
    if (lc::ErrCode err = manager->SelectPData(&key, 1); err != lc::kNoErr)
        return err;
    std::uint32_t length = 0;
    std::uint16_t flags = 0;
    if (lc::ErrCode err = manager->ReadPData(entry->objectId, data, &length, &flags);
        err != lc::kNoErr)
        return err;
    // Success with a zero handle counts as out of memory, so ReplyRead can rely on a real handle.
    if (*data == 0)
        return kErrCmdNoMemory;
    // The length just read replaces the one from the walk, since it describes the memory now in
    // `data`.
    entry->length = length;
    return lc::kNoErr;
}

// Takes over `data`. As a handle it passes to whoever receives the reply; as text it is copied out
// and disposed here.
lc::ErrCode ReplyRead(const CMDCONTEXT* c, const PDataEntry& entry, HGLOBAL data, bool text)
{
    const auto length = static_cast<std::int32_t>(entry.length);
    const auto item = static_cast<std::int16_t>(entry.qualifier);
    if (!text) {
        const std::uint32_t handle = data;
        lc::ErrCode err = c->reply->PutParm(0, kXLong, &length, 0);
        if (err == lc::kNoErr)
            err = c->reply->PutParm(1, kXShort, &item, 0);
        // The handle goes in last: an error at any step then means the reply does not hold it, and
        // it can be disposed.
        if (err == lc::kNoErr)
            err = c->reply->PutParm(2, kXHandle, &handle, 0);
        if (err != lc::kNoErr)
            lc::IgnoreCode(VMDisposeHandle(data), "never handed out");
        return err;
    }
    void* bytes = nullptr;
    lc::ErrCode err = VMLockHandle(data, &bytes);
    if (err == lc::kNoErr) {
        // The stored text without its terminator (or whatever bytes were stored, cut at a zero).
        const std::string shown(static_cast<const char*>(bytes),
                                strnlen(static_cast<const char*>(bytes), entry.length));
        // `shown` is a copy, so the memory is not needed locked while the reply is filled.
        lc::IgnoreCode(VMUnlockHandle(data), "locked above");
        err = c->reply->PutParm(0, kXShort, &item, 0);
        if (err == lc::kNoErr)
            err = c->reply->PutParm(1, kXString, shown.c_str(), 0);
    }
    // Reached on failure too, so the handle is released even when locking or replying went wrong.
    lc::IgnoreCode(VMDisposeHandle(data), "replied as text");
    return err;
}

// Replies with the count in slot 0 and then seven values per block, so the third block starts at
// slot 15. No match is a plain count of 0.
lc::ErrCode List(PDataManager* manager, const CMDCONTEXT* c, const Target& target)
{
    std::vector<PDataEntry> blocks;
    if (lc::ErrCode err = Blocks(manager, target, &blocks); err != lc::kNoErr)
        return err;
    const auto count = static_cast<std::int16_t>(blocks.size());
    if (lc::ErrCode err = c->reply->PutParm(0, kXShort, &count, 0); err != lc::kNoErr)
        return err;
    std::int16_t slot = 1;
    for (const PDataEntry& block : blocks) {
        const std::string creator = CodeText(block.creator);
        const std::string type = CodeText(block.dataType);
        const auto item = static_cast<std::int16_t>(block.qualifier);
        const std::int32_t id = block.objectId;
        const auto length = static_cast<std::int32_t>(block.length);
        const std::int16_t kind = block.recordType;
        const std::int32_t offset = block.offset;
        lc::ErrCode err = c->reply->PutParm(slot++, kXString, creator.c_str(), 0);
        if (err == lc::kNoErr)
            err = c->reply->PutParm(slot++, kXString, type.c_str(), 0);
        if (err == lc::kNoErr)
            err = c->reply->PutParm(slot++, kXShort, &item, 0);
        if (err == lc::kNoErr)
            err = c->reply->PutParm(slot++, kXLong, &id, 0);
        if (err == lc::kNoErr)
            err = c->reply->PutParm(slot++, kXLong, &length, 0);
        if (err == lc::kNoErr)
            err = c->reply->PutParm(slot++, kXShort, &kind, 0);
        if (err == lc::kNoErr)
            err = c->reply->PutParm(slot++, kXLong, &offset, 0);
        if (err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

}  // namespace

// `text` must not be null; ReadTarget tests that first. On false `code` is left as it was.
bool PrivateDataCode(const char* text, std::uint32_t* code)
{
    // Only the whole word leaves a code open: "d" or "dont" are codes of their own.
    if (std::strcmp(text, "dontcare") == 0 || text[0] == '\0') {
        *code = kPDataAnyCode;
        return true;
    }
    // Looking at five characters is enough to tell a code that fits from one that is too long.
    const std::size_t length = strnlen(text, kCodeMax + 1);
    if (length > kCodeMax)
        return false;
    // Zero padding gives a short code one fixed value: "AB" becomes 'A', 'B', 0, 0 and compares
    // equal each time.
    char field[kCodeMax] = {};
    std::memcpy(field, text, length);
    std::memcpy(code, field, kCodeMax);
    return true;
}

lc::ErrCode CmdPrivateData(CMDCONTEXT* c)
{
    if (!c || !c->params)
        return kErrNoParamBlock;
    Target target;
    if (lc::ErrCode err = ReadTarget(c, &target); err != lc::kNoErr)
        return err;
    // Publication data needs no open store; every other kind does.
    if (target.pattern.recordType != kPDataPublication && CurrentPub().store == 0)
        return kErrNotAvailable;
    PDataManager* manager = GetPDataManager();
    if (!manager)
        return kErrCmdFailed;
    const std::int16_t id = c->row.id;
    // Tested before any work, so a read does not fetch data it has nowhere to put. Store and
    // delete run without a reply block.
    if ((id == kIdReadPrivateData || id == kIdReadPrivateText || id == kIdListPrivateData) &&
        !c->reply)
        return kErrNoReplyBlock;
    switch (id) {
    case kIdStorePrivateData:
    case kIdStorePrivateText:
        // An open target is refused here although each item carries its own id.
        if (target.id == kPDataAnyObject)
            return ReportBadArg(4);
        return Store(manager, c, target, id == kIdStorePrivateText);
    case kIdDeletePrivateData:
        return Delete(manager, c, target);
    case kIdReadPrivateData:
    case kIdReadPrivateText: {
        PDataEntry entry{};
        HGLOBAL data = 0;
        if (lc::ErrCode err = Read(manager, target, &entry, &data); err != lc::kNoErr)
            return err;
        return ReplyRead(c, entry, data, id == kIdReadPrivateText);
    }
    case kIdListPrivateData:
        return List(manager, c, target);
    default:
        return kErrCmdFailed;
    }
}
