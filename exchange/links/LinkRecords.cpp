/*
 * Keeps the link records of a publication, the filter records they share and their saved import
 * settings, all in store lists. CreateLink saves the settings and registers the filter before it
 * appends the record that refers to them, and takes them back on failure; DeleteLink releases what
 * a record owns and then removes it. Records are copied out, changed and written back by id, so a
 * caller's copy can go stale. The link and filter lists are made on first use, and -1 stands for
 * no list or no link. Stories point at their link by an id inside the story record.
 */
#include "exchange/links/LinkRecords.h"

#include "exchange/links/LinkStatus.h"

#include "platform/store/Store.h"
#include "store/DefaultsRecord.h"
#include "store/PrivateData.h"
#include "store/Scopes.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace {

// Of the file record's flag byte only these bits are kept in a link record.
constexpr std::uint8_t kStoredSpecFlags = 0x01 | 0x02 | 0x10 | 0x40 | 0x80;
// The link id in a story record starts at byte 26, which is not a multiple of 4, so it is read and
// written with memcpy.
constexpr std::size_t kStoryLinkOffset = 26;
// Five 16-bit words: three settings, the length of the private bytes, and a word written as 0.
constexpr std::size_t kSettingsHeaderBytes = 10;

// One switch for the whole process, on at the start.
bool g_linkPrompts = true;

// Applied when a record is read as well as when it is written, so such bits neither reach the
// store nor come back from it. The mask is 0xD3: flags of 0xFF become 0xD3.
void ClearRunTimeBits(LINKREC* record)
{
    record->spec.flags &= kStoredSpecFlags;
    record->spec.reserved7 = 0;
}

std::uint32_t Now()
{
    return static_cast<std::uint32_t>(std::time(nullptr));
}

// Opens a list of the context's store; kErrStoreNoId for -1.
lc::ErrCode OpenList(const PUBCONTEXT* ctx, std::int16_t id, std::int16_t writable,
                     HSTORELIST* list)
{
    *list = 0;
    // An id of -1 is the mark of a list that was never made, so callers can pass the context's id
    // without testing it first.
    if (!ctx || !ctx->store || id == -1)
        return lc::Fail(kErrStoreNoId);
    return FSOpenList(ctx->store, id, writable, list);
}

// The list at `offset` of the state record, made when it does not exist yet.
lc::ErrCode EnsureList(PUBCONTEXT* ctx, std::int16_t* id, std::uint8_t recordType,
                       std::size_t offset)
{
    if (*id != -1)
        return lc::kNoErr;
    std::int16_t made = -1;
    if (lc::ErrCode err = FSNewList(ctx->store, recordType, &made); err != lc::kNoErr)
        return err;
    // The new id goes into the state record before the context gets it. If that write fails, the
    // list is deleted and *id stays -1, so a later call starts afresh.
    if (lc::ErrCode err = WriteStateListId(ctx->store, offset, made); err != lc::kNoErr) {
        lc::IgnoreCode(FSDeleteList(ctx->store, made), "the list was made just above");
        return err;
    }
    *id = made;
    return lc::kNoErr;
}

lc::ErrCode DeleteListIfAny(const PUBCONTEXT* ctx, std::int16_t* id)
{
    if (*id == -1)
        return lc::kNoErr;
    // The id becomes -1 even when the delete fails, so a second call on the same field does
    // nothing.
    const lc::ErrCode err = FSDeleteList(ctx->store, *id);
    *id = -1;
    return err;
}

// Two filters are the same when all three texts agree, letter case included.
bool SameFilter(const LINKFILTER& record, const ImportRecord& import)
{
    return std::strncmp(record.name, import.filterName.c_str(), sizeof record.name) == 0 &&
           std::strncmp(record.second, import.filterSecond.c_str(), sizeof record.second) == 0 &&
           std::strncmp(record.third, import.filterThird.c_str(), 255) == 0;
}

void CopyText(char* to, std::size_t size, const std::string& text)
{
    // The whole field is zeroed first, so no stray bytes are stored behind the text and the last
    // byte stays 0. A field of 4 bytes given "ABCDE" holds "ABC" and a null.
    std::memset(to, 0, size);
    std::memcpy(to, text.data(), std::min(text.size(), size - 1));
}

// Writes the story record's link key.
lc::ErrCode WriteStoryLinkKey(const PUBCONTEXT* ctx, std::int32_t storyId, std::int32_t linkId)
{
    HSTORELIST stories = 0;
    if (lc::ErrCode err = OpenList(ctx, ctx->storyListId, 1, &stories); err != lc::kNoErr)
        return err;
    ListCloser closer(stories);
    const std::int32_t index = FSIndexOfId(stories, storyId);
    // A story that is not in the list and one whose element cannot be locked are answered alike,
    // with kErrStoreNoId.
    std::uint8_t* record = index < 0 ? nullptr : FSLockElement(stories, index, 0);
    if (!record)
        return lc::Fail(kErrStoreNoId);
    std::memcpy(record + kStoryLinkOffset, &linkId, sizeof linkId);
    FSSetListChanged(stories);
    // The mark goes by the current block, so it comes before the release.
    const lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(stories));
    lc::IgnoreCode(FSReleaseElement(stories), "locked just above");
    return err;
}

lc::ErrCode AppendLinkRecord(PUBCONTEXT* ctx, LINKREC* record)
{
    if (lc::ErrCode err = EnsureList(ctx, &ctx->linkListId, kLinkRecordType,
                                     offsetof(DEFAULTSREC, linkListId));
        err != lc::kNoErr)
        return err;
    HSTORELIST links = 0;
    if (lc::ErrCode err = OpenList(ctx, ctx->linkListId, 1, &links); err != lc::kNoErr)
        return err;
    ListCloser closer(links);
    std::uint8_t* fresh = nullptr;
    if (lc::ErrCode err = FSInsertElements(links, -2, 1, 1, &fresh); err != lc::kNoErr)
        return err;
    // The new element already carries its id. It has to be taken into the record before the record
    // is copied over the element, or the id would be overwritten; the caller reads it from
    // record->id.
    std::memcpy(&record->id, fresh + offsetof(LINKREC, id), sizeof record->id);
    ClearRunTimeBits(record);
    std::memcpy(fresh, record, sizeof *record);
    FSSetListChanged(links);
    const lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(links));
    lc::IgnoreCode(FSReleaseElement(links), "locked by the insert");
    return err;
}

}  // namespace

void InitLinkOptions(LINKOPTIONS* options, const std::uint16_t* prefs)
{
    *options = LINKOPTIONS{};
    options->store = 1;
    for (int i = 0; i < 3; ++i)
        options->prefs[i] = prefs ? prefs[i] : 0;
    options->keepLink = 1;
}

// Answers 0 also when the list was never made or cannot be opened.
std::int32_t GetLinkCount(const PUBCONTEXT* ctx)
{
    HSTORELIST links = 0;
    if (OpenList(ctx, ctx->linkListId, 0, &links) != lc::kNoErr)
        return 0;
    ListCloser closer(links);
    return static_cast<std::int32_t>(FSGetListElementCount(links));
}

// Looks the record up by id, or by index when id is -1. On success *out is a copy, and changes to
// it reach the store through WriteLinkRecord.
lc::ErrCode GetLinkRecord(const PUBCONTEXT* ctx, std::int32_t index, std::int32_t id,
                          LINKREC* out)
{
    std::memset(out, 0, sizeof *out);
    out->id = -1;
    // Neither an id nor an index means there is no link: the answer is success, with a zeroed
    // record whose id is -1. Callers tell this case by the id, not by the error code.
    if (id == -1 && index < 0)
        return lc::kNoErr;
    HSTORELIST links = 0;
    if (lc::ErrCode err = OpenList(ctx, ctx->linkListId, 0, &links); err != lc::kNoErr)
        return err;
    ListCloser closer(links);
    const std::int32_t at = id == -1 ? index : FSIndexOfId(links, id);
    // FSIndexOfId gives a negative index for an unknown id, so this one test covers both ways of
    // asking.
    if (at < 0 || static_cast<std::uint32_t>(at) >= FSGetListElementCount(links))
        return lc::Fail(kErrStoreNoId);
    if (lc::ErrCode err = FSReadBytes(links, at, 1, out); err != lc::kNoErr)
        return err;
    ClearRunTimeBits(out);
    return lc::kNoErr;
}

lc::ErrCode GetLinkSpec(const PUBCONTEXT* ctx, std::int32_t id, LINKINFO* out)
{
    std::memset(out, 0, sizeof *out);
    if (lc::ErrCode err = GetLinkRecord(ctx, -1, id, &out->rec); err != lc::kNoErr)
        return err;
    // The status is worked out before the file test, which is given the whole LINKINFO and adds
    // its flag to the finished status.
    ComputeLinkStatus(out->rec, &out->status);
    if (IsLinkFileChanged(*out))
        out->status.flags |= kStatusFileNewer;
    return lc::kNoErr;
}

lc::ErrCode GetObjectLink(const PUBCONTEXT* ctx, const SEGMENT& object, LINKINFO* out)
{
    std::memset(out, 0, sizeof *out);
    out->rec.id = -1;
    // The graphic part of the segment is read just for the kinds listed here. Any other kind
    // succeeds with a zeroed result and id -1, the same answer as an object without a link.
    switch (GetSegKind(object)) {
    case kSegKindEmbedded:
    case kSegKindImage:
    case 9:   // a linked object
    case kSegKindPlacedPicture:
    case kSegKindBuiltInGraphic:
    case kSegKindPlacedEnhMetafile:
        break;
    default:
        return lc::kNoErr;
    }
    const std::int32_t id = object.graphic.linkId;
    return id == -1 ? lc::kNoErr : GetLinkSpec(ctx, id, out);
}

// Answers -1 when the list cannot be opened, so a caller can treat any negative index as not
// found.
std::int32_t LinkIndexOfId(const PUBCONTEXT* ctx, std::int32_t id)
{
    HSTORELIST links = 0;
    if (OpenList(ctx, ctx->linkListId, 0, &links) != lc::kNoErr)
        return -1;
    ListCloser closer(links);
    return FSIndexOfId(links, id);
}

// Everything the record refers to is made first and the record appended last, so a stored record
// does not point at a list that failed to be made. The data list is the caller's: after a failure
// it is not deleted here.
lc::ErrCode CreateLink(PUBCONTEXT* ctx, std::uint16_t sourceKind, std::uint16_t format,
                       std::int16_t dataListId, const _FILESPEC* source,
                       const LINKOPTIONS* options, const ImportRecord* import,
                       std::uint8_t holderKind, std::int32_t* id)
{
    *id = -1;
    if (!ctx || !ctx->store)
        return lc::Fail(lc::kErrRefused);
    LINKREC rec{};
    // 0xFFFFFFFF stands for an unknown time. It stays when there is no source, and is put back
    // below when the file's state cannot be read.
    rec.fileTime = 0xFFFFFFFF;
    rec.flags = static_cast<std::uint16_t>((sourceKind & kLinkSourceMask) | kLinkStateLinked);
    rec.format = format;
    rec.dataListId = dataListId;
    rec.list314 = -1;
    rec.settingsListId = -1;
    rec.list326 = -1;
    rec.holderKind = holderKind;
    rec.createdTime = Now();
    rec.editedTime = 0xFFFFFFFF;
    if (options) {
        rec.flags |= (options->store ? kLinkStoreCopy : 0) | (options->update ? kLinkAutoUpdate : 0) |
                     (options->alert ? kLinkAlert : 0) | (options->heldByObject ? kLinkHeldByObject : 0);
    } else {
        // Without options a copy is stored, and a missing data list is taken to mean that the
        // object holds the data itself.
        rec.flags |= kLinkStoreCopy | (dataListId == -1 ? kLinkHeldByObject : 0);
    }
    if (import && import->cannotReadCopy)
        rec.kindWord |= 0x80;
    // Updating needs a stored copy and alerting needs updating. The order matters: with store 0,
    // update 1 and alert 1, the first test clears update and the second then clears alert as well.
    if ((rec.flags & kLinkStoreCopy) == 0)
        rec.flags &= static_cast<std::uint16_t>(~kLinkAutoUpdate);
    if ((rec.flags & kLinkAutoUpdate) == 0)
        rec.flags &= static_cast<std::uint16_t>(~kLinkAlert);
    // Nothing else has been made yet at this point, so a failure can return without undoing
    // anything.
    if (import) {
        if (lc::ErrCode err = SaveImportSettings(ctx, *import, &rec.settingsListId);
            err != lc::kNoErr)
            return err;
    }
    // The source and its filter.
    std::int32_t filterId = -1;
    if (source) {
        rec.flags |= kLinkHasSpec;
        rec.spec = *source;
        std::uint32_t size = 0;
        if (!GetSpecFileState(rec.spec, nullptr, &rec.fileTime, &size))
            rec.fileTime = 0xFFFFFFFF;
    }
    lc::ErrCode err = lc::kNoErr;
    // The format word carries the filter's id on top of kLinkFormatFilter: filter 3 is stored as
    // kLinkFormatFilter + 3. ReleaseLinkData subtracts the base again to find the filter.
    if (format == kLinkFormatFilter && import) {
        err = RegisterLinkFilter(ctx, *import, &filterId);
        rec.format = static_cast<std::uint16_t>(
            err == lc::kNoErr && filterId > 0 ? kLinkFormatFilter + filterId : 0);
        rec.flags |= static_cast<std::uint16_t>((import->filterKind & 0x0F) << kLinkFilterKindShift);
        if (err != lc::kNoErr)
            filterId = -1;
        // A filter that could not be registered does not stop the link: the record is made with
        // format 0, and filterId is -1 so that the undo below leaves the filters alone.
        err = lc::kNoErr;
    }
    if (err == lc::kNoErr)
        err = AppendLinkRecord(ctx, &rec);
    if (err != lc::kNoErr) {
        // Gives back the use that RegisterLinkFilter counted for this link; otherwise the filter
        // record would outlive its last link.
        if (filterId != -1)
            lc::IgnoreCode(ReleaseLinkFilter(ctx, filterId), "the first error is answered");
        lc::IgnoreCode(DeleteListIfAny(ctx, &rec.settingsListId), "the first error is answered");
        lc::IgnoreCode(DeleteListIfAny(ctx, &rec.list326), "the first error is answered");
        return err;
    }
    *id = rec.id;
    // The record stays in the list without its source, and *id is already set, even if this last
    // write fails.
    if (options && options->keepLink == 0)
        return UnlinkRecord(ctx, &rec);
    return lc::kNoErr;
}

lc::ErrCode WriteLinkRecord(const PUBCONTEXT* ctx, std::int32_t id, const LINKREC& record)
{
    HSTORELIST links = 0;
    if (lc::ErrCode err = OpenList(ctx, ctx->linkListId, 1, &links); err != lc::kNoErr)
        return err;
    ListCloser closer(links);
    const std::int32_t index = FSIndexOfId(links, id);
    std::uint8_t* stored = index < 0 ? nullptr : FSLockElement(links, index, 0);
    if (!stored)
        return lc::Fail(kErrStoreNoId);
    // Works on a copy, so the caller's record keeps its run-time bits. The id is set from the
    // argument, so a record cannot be stored under an id that differs from its own.
    LINKREC copy = record;
    copy.id = id;
    ClearRunTimeBits(&copy);
    std::memcpy(stored, &copy, sizeof copy);
    FSSetListChanged(links);
    const lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(links));
    lc::IgnoreCode(FSReleaseElement(links), "locked just above");
    return err;
}

// Takes away the source but keeps the record: its id, its data list and the store-copy flag are
// unchanged, so the data can still be found and released later.
lc::ErrCode UnlinkRecord(const PUBCONTEXT* ctx, LINKREC* record)
{
    std::memset(&record->spec, 0, sizeof record->spec);
    record->kindWord &= 0x0FFF;
    record->flags &= static_cast<std::uint16_t>(~(kLinkHasSpec | kLinkAutoUpdate | kLinkAlert));
    return WriteLinkRecord(ctx, record->id, *record);
}

lc::ErrCode ReleaseStoredCopy(const PUBCONTEXT* ctx, LINKREC* record)
{
    // Data held by the object is not the link's to delete; the call succeeds and dataListId keeps
    // its value.
    if ((record->flags & kLinkHeldByObject) != 0)
        return lc::kNoErr;
    return DeleteListIfAny(ctx, &record->dataListId);
}

// Goes through all the steps even when one fails and answers the first error. Just the caller's
// copy of the record is changed, so the stored record has to be removed or rewritten afterwards.
lc::ErrCode ReleaseLinkData(PUBCONTEXT* ctx, LINKREC* record)
{
    lc::ErrCode first = lc::kNoErr;
    const auto keep = [&first](lc::ErrCode err) {
        if (first == lc::kNoErr)
            first = err;
    };
    if ((record->flags & kLinkStoreCopy) != 0)
        keep(ReleaseStoredCopy(ctx, record));
    keep(DeleteListIfAny(ctx, &record->list314));
    keep(DeleteListIfAny(ctx, &record->settingsListId));
    keep(DeleteListIfAny(ctx, &record->list326));
    // The bare value kLinkFormatFilter names no filter, so the test is for greater. Setting the
    // format to 0 keeps a second call from giving the same use back twice.
    if (record->format > kLinkFormatFilter) {
        keep(ReleaseLinkFilter(ctx, record->format - kLinkFormatFilter));
        record->format = 0;
    }
    return first;
}

lc::ErrCode DeleteLink(PUBCONTEXT* ctx, std::int32_t id)
{
    if (id == -1)
        return lc::kNoErr;
    LINKREC rec{};
    if (lc::ErrCode err = GetLinkRecord(ctx, -1, id, &rec); err != lc::kNoErr)
        return err;
    // The result is kept for the end: the record is removed even if part of its data could not be,
    // and the caller still learns of that failure.
    const lc::ErrCode released = ReleaseLinkData(ctx, &rec);
    HSTORELIST links = 0;
    if (lc::ErrCode err = OpenList(ctx, ctx->linkListId, 1, &links); err != lc::kNoErr)
        return err;
    ListCloser closer(links);
    // The index is looked up by id in the list as it is now opened, right before the removal that
    // depends on it.
    const std::int32_t index = FSIndexOfId(links, id);
    if (index < 0)
        return lc::Fail(kErrStoreNoId);
    if (lc::ErrCode err = FSChangeElements(links, 1, index, 1, 0, 0); err != lc::kNoErr)
        return err;
    FSSetListChanged(links);
    return released;
}

lc::ErrCode SetLinkEditedTime(const PUBCONTEXT* ctx, std::int32_t id)
{
    LINKREC rec{};
    if (lc::ErrCode err = GetLinkRecord(ctx, -1, id, &rec); err != lc::kNoErr)
        return err;
    // Changes a fresh copy and writes the whole record back, so the other fields keep their stored
    // values.
    rec.editedTime = Now();
    return WriteLinkRecord(ctx, id, rec);
}

// An existing link decides the options by its own flags; the preferences count when there is no
// link yet. Stories use preference bits 0x01 and 0x02, other sources 0x04, 0x08 and 0x10.
void GetLinkOptions(std::uint16_t sourceKind, const LINKREC* link, std::uint16_t preferences,
                    const std::uint16_t* prefWords, LINKOPTIONS* out)
{
    InitLinkOptions(out, nullptr);
    if (sourceKind == kLinkSourceStory) {
        out->store = 1;
        if (link) {
            out->update = (link->flags & kLinkAutoUpdate) != 0;
            out->alert = (link->flags & kLinkAlert) != 0;
        } else {
            // The alert needs the update bit too: preferences of 0x02 alone give neither, 0x03
            // gives both.
            out->update = (preferences & 0x01) != 0;
            out->alert = (preferences & 0x03) == 0x03;
        }
        // Leaves before the preference words are copied, so a story's prefs stay 0 whatever
        // prefWords holds.
        return;
    }
    if (link) {
        out->store = (link->flags & kLinkStoreCopy) != 0;
        out->update = (link->flags & kLinkAutoUpdate) != 0;
        out->alert = (link->flags & kLinkAlert) != 0;
    } else {
        // Each choice requires the one before it. Preferences of 0x14 give store alone, because
        // 0x08 is missing; 0x1C gives all three.
        out->store = (preferences & 0x04) != 0;
        out->update = (preferences & 0x0C) == 0x0C;
        out->alert = (preferences & 0x1C) == 0x1C;
    }
    for (int i = 0; i < 3; ++i)
        out->prefs[i] = prefWords ? prefWords[i] : 0;
}

lc::ErrCode GetStoryLink(const PUBCONTEXT* ctx, std::int32_t storyId, LINKINFO* out)
{
    std::memset(out, 0, sizeof *out);
    out->rec.id = -1;
    HSTORELIST stories = 0;
    if (lc::ErrCode err = OpenList(ctx, ctx->storyListId, 0, &stories); err != lc::kNoErr)
        return err;
    ListCloser closer(stories);
    const std::int32_t index = FSIndexOfId(stories, storyId);
    std::uint8_t* record = index < 0 ? nullptr : FSLockElement(stories, index, 0);
    if (!record)
        return lc::Fail(kErrStoreNoId);
    std::int32_t linkId = -1;
    // The id is copied out before the release, since the record pointer is not to be used
    // afterwards.
    std::memcpy(&linkId, record + kStoryLinkOffset, sizeof linkId);
    lc::IgnoreCode(FSReleaseElement(stories), "locked just above");
    // A story without a link is a success, with id -1 in the zeroed result.
    if (linkId == -1)
        return lc::kNoErr;
    return GetLinkSpec(ctx, linkId, out);
}

lc::ErrCode CreateStoryLink(PUBCONTEXT* ctx, std::int32_t storyId, const _FILESPEC* source,
                            const LINKOPTIONS* options, const ImportRecord* import,
                            std::int32_t* id)
{
    // The first or second text makes a named filter; a third text alone does not.
    const bool named = import && (!import->filterName.empty() || !import->filterSecond.empty());
    // No data list is passed, so with null options CreateLink sets both the store-copy and the
    // held-by-object flag.
    if (lc::ErrCode err = CreateLink(ctx, kLinkSourceStory,
                                     named ? kLinkFormatFilter : kLinkFormatNone, -1, source,
                                     options, import, 1, id);
        err != lc::kNoErr)
        return err;
    // The link is made first because its id goes into the story record. If the story cannot take
    // it, DeleteLink also gives back the filter use and the settings list, so no link is left
    // without a holder.
    if (lc::ErrCode err = WriteStoryLinkKey(ctx, storyId, *id); err != lc::kNoErr) {
        lc::IgnoreCode(DeleteLink(ctx, *id), "the story's own error is answered");
        *id = -1;
        return err;
    }
    return lc::kNoErr;
}

// Links with the same filter share one record that counts its uses. Each successful call adds one
// use, to be given back with ReleaseLinkFilter.
lc::ErrCode RegisterLinkFilter(PUBCONTEXT* ctx, const ImportRecord& import, std::int32_t* id)
{
    *id = -1;
    if (lc::ErrCode err = EnsureList(ctx, &ctx->type37ListId, kLinkFilterRecordType,
                                     offsetof(DEFAULTSREC, type37ListId));
        err != lc::kNoErr)
        return err;
    HSTORELIST filters = 0;
    if (lc::ErrCode err = OpenList(ctx, ctx->type37ListId, 1, &filters); err != lc::kNoErr)
        return err;
    ListCloser closer(filters);
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(filters));
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint8_t* element = FSLockElement(filters, i, 0);
        if (!element)
            return FSIterStatus(filters);
        LINKFILTER record{};
        std::memcpy(&record, element, sizeof record);
        if (SameFilter(record, import)) {
            const auto uses = static_cast<std::uint16_t>(record.useCount + 1);
            // Just the count is written back in place; the rest of the stored record stays as it
            // is.
            std::memcpy(element + offsetof(LINKFILTER, useCount), &uses, sizeof uses);
            FSSetListChanged(filters);
            *id = record.id;
            const lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(filters));
            lc::IgnoreCode(FSReleaseElement(filters), "locked just above");
            return err;
        }
    }
    lc::IgnoreCode(FSReleaseElement(filters), "nothing or the last record locked");
    LINKFILTER record{};
    CopyText(record.name, sizeof record.name, import.filterName);
    CopyText(record.second, sizeof record.second, import.filterSecond);
    CopyText(record.third, sizeof record.third, import.filterThird);
    record.useCount = 1;
    std::uint8_t* fresh = nullptr;
    if (lc::ErrCode err = FSInsertElements(filters, -2, 1, 1, &fresh); err != lc::kNoErr)
        return err;
    // As with link records, the id has to be taken from the new element before the copy overwrites
    // it.
    std::memcpy(&record.id, fresh + offsetof(LINKFILTER, id), sizeof record.id);
    std::memcpy(fresh, &record, sizeof record);
    FSSetListChanged(filters);
    *id = record.id;
    const lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(filters));
    lc::IgnoreCode(FSReleaseElement(filters), "locked by the insert");
    return err;
}

lc::ErrCode ReleaseLinkFilter(const PUBCONTEXT* ctx, std::int32_t id)
{
    HSTORELIST filters = 0;
    if (lc::ErrCode err = OpenList(ctx, ctx->type37ListId, 1, &filters); err != lc::kNoErr)
        return err;
    ListCloser closer(filters);
    const std::int32_t index = FSIndexOfId(filters, id);
    std::uint8_t* element = index < 0 ? nullptr : FSLockElement(filters, index, 0);
    if (!element)
        return lc::Fail(kErrStoreNoId);
    std::uint16_t uses = 0;
    std::memcpy(&uses, element + offsetof(LINKFILTER, useCount), sizeof uses);
    FSSetListChanged(filters);
    // The last use removes the record, so its id is no longer found afterwards. A count of 2
    // becomes 1 and the record stays. The element is released before the list is changed.
    if (uses <= 1) {
        lc::IgnoreCode(FSReleaseElement(filters), "locked just above");
        return FSChangeElements(filters, 1, index, 1, 0, 0);
    }
    --uses;
    std::memcpy(element + offsetof(LINKFILTER, useCount), &uses, sizeof uses);
    const lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(filters));
    lc::IgnoreCode(FSReleaseElement(filters), "locked just above");
    return err;
}

// For an unknown id *out is left untouched and kErrStoreNoId is answered, which CarryLinkFilter
// relies on.
lc::ErrCode GetLinkFilter(const PUBCONTEXT* ctx, std::int32_t id, LINKFILTER* out)
{
    HSTORELIST filters = 0;
    if (lc::ErrCode err = OpenList(ctx, ctx->type37ListId, 0, &filters); err != lc::kNoErr)
        return err;
    ListCloser closer(filters);
    const std::int32_t index = FSIndexOfId(filters, id);
    if (index < 0)
        return lc::Fail(kErrStoreNoId);
    return FSReadBytes(filters, index, 1, out);
}

// Filter ids belong to one publication, so a format that names a filter is translated: the filter
// is read from the source, registered in the target and its new id put into the format. Formats up
// to kLinkFormatFilter carry no id and pass unchanged.
lc::ErrCode CarryLinkFilter(const PUBCONTEXT* from, PUBCONTEXT* to, std::uint16_t format,
                            std::uint16_t* carried)
{
    *carried = format;
    if (format <= kLinkFormatFilter)
        return lc::kNoErr;
    *carried = 0;
    LINKFILTER filter{};
    // A filter record missing from the source is no error: the link is carried with format 0.
    if (lc::ErrCode err = GetLinkFilter(from, format - kLinkFormatFilter, &filter);
        err != lc::kNoErr)
        return err == kErrStoreNoId ? lc::kNoErr : err;
    // The lengths are bounded by the fields, so a text that fills its field without a null is not
    // read past its end.
    ImportRecord import;
    import.filterName.assign(filter.name, strnlen(filter.name, sizeof filter.name));
    import.filterSecond.assign(filter.second, strnlen(filter.second, sizeof filter.second));
    import.filterThird.assign(filter.third, strnlen(filter.third, sizeof filter.third));
    std::int32_t id = -1;
    // This counts a use in the target that belongs to the carried format. If the id does not fit
    // in the format word, that use is given back below.
    if (lc::ErrCode err = RegisterLinkFilter(to, import, &id); err != lc::kNoErr)
        return err;
    // A filter id past what the format word holds names no filter.
    if (id <= 0 || id > 0xFFFF - kLinkFormatFilter)
        return ReleaseLinkFilter(to, id);
    *carried = static_cast<std::uint16_t>(kLinkFormatFilter + id);
    return lc::kNoErr;
}

lc::ErrCode SaveImportSettings(const PUBCONTEXT* ctx, const ImportRecord& import,
                               std::int16_t* listId)
{
    *listId = -1;
    // The length is stored in 16 bits, so 65535 private bytes are the most a blob can describe.
    if (import.privateBytes.size() > 0xFFFF)
        return lc::Fail(lc::kErrRefused);
    // Twenty private bytes make a blob of 30: the settings in bytes 0 to 5, the length in 6 and 7,
    // zero in 8 and 9, and the private bytes from 10 on.
    std::vector<std::uint8_t> blob(kSettingsHeaderBytes + import.privateBytes.size());
    const std::uint16_t words[5] = {import.settings[0], import.settings[1], import.settings[2],
                                    static_cast<std::uint16_t>(import.privateBytes.size()), 0};
    std::memcpy(blob.data(), words, sizeof words);
    if (!import.privateBytes.empty())
        std::memcpy(blob.data() + kSettingsHeaderBytes, import.privateBytes.data(),
                    import.privateBytes.size());
    std::int16_t id = -1;
    if (lc::ErrCode err = FSNewList(ctx->store, kImportSettingsRecordType, &id); err != lc::kNoErr)
        return err;
    HSTORELIST list = 0;
    lc::ErrCode err = FSOpenList(ctx->store, id, 1, &list);
    if (err == lc::kNoErr) {
        err = FSInsertBytes(list, -2, static_cast<std::uint32_t>(blob.size()), 0, blob.data());
        if (err == lc::kNoErr)
            FSSetListChanged(list);
        // The list is closed even when the insert failed, and an error from closing counts as a
        // failure of the save.
        const lc::ErrCode closed = FSCloseList(list);
        if (err == lc::kNoErr)
            err = closed;
    }
    // A list that was not completely written is deleted, and *listId stays -1, so the link record
    // cannot refer to it.
    if (err != lc::kNoErr) {
        lc::IgnoreCode(FSDeleteList(ctx->store, id), "the first error is answered");
        return err;
    }
    *listId = id;
    return lc::kNoErr;
}

// Reads a blob whose words may be in either byte order. False is answered just for a missing or
// incomplete header; a header without usable private bytes still gives its settings.
bool ParseImportSettings(const std::uint8_t* blob, std::size_t size, ImportSettings* out)
{
    *out = ImportSettings{};
    if (!blob || size < kSettingsHeaderBytes)
        return false;
    std::uint16_t words[5];
    std::memcpy(words, blob, sizeof words);
    // Reducing the settings to 0 or 1 makes them independent of byte order: 0x0001 and 0x0100 both
    // give 1.
    for (int i = 0; i < 3; ++i)
        out->settings[i] = words[i] != 0 ? 1 : 0;
    const std::uint16_t stored = words[3];
    if (stored == 0 || words[4] != 0)
        return true;
    // The length itself shows the byte order by which reading fits. With 20 bytes of room, a
    // stored 0x0014 could be 20 or 5120; 5120 does not fit, so 20 is taken. A stored 0x1400 also
    // leads to 20, but then otherByteOrder is set. When both fit, the larger is taken.
    const auto swapped = static_cast<std::uint16_t>((stored >> 8) | (stored << 8));
    const std::size_t room = size - kSettingsHeaderBytes;
    const std::uint16_t larger = std::max(stored, swapped);
    const std::uint16_t smaller = std::min(stored, swapped);
    std::uint16_t taken = 0;
    if (larger <= room)
        taken = larger;
    else if (smaller <= room)
        taken = smaller;
    else
        return true;   // neither fits: the blob carries no private bytes
    out->privateBytes.assign(blob + kSettingsHeaderBytes, blob + kSettingsHeaderBytes + taken);
    out->otherByteOrder = taken != stored;
    return true;
}

lc::ErrCode LoadImportSettings(const PUBCONTEXT* ctx, const LINKREC& link, ImportSettings* out)
{
    *out = ImportSettings{};
    // A link without saved settings is a success with the default ImportSettings.
    if (link.settingsListId == -1)
        return lc::kNoErr;
    HSTORELIST list = 0;
    if (lc::ErrCode err = OpenList(ctx, link.settingsListId, 0, &list); err != lc::kNoErr)
        return err;
    ListCloser closer(list);
    // The list has one element per byte, so its element count is the size of the blob.
    std::vector<std::uint8_t> blob(FSGetListElementCount(list));
    if (!blob.empty())
        if (lc::ErrCode err = FSReadBytes(list, 0, static_cast<std::uint32_t>(blob.size()),
                                          blob.data());
            err != lc::kNoErr)
            return err;
    // A blob too short to parse, an empty list included, gives the defaults and no error, so a
    // damaged settings list does not keep the link from being used.
    if (!ParseImportSettings(blob.data(), blob.size(), out))
        *out = ImportSettings{};
    return lc::kNoErr;
}

void EnableLinkPrompts(bool on)
{
    g_linkPrompts = on;
}

bool AreLinkPromptsEnabled()
{
    return g_linkPrompts;
}
