/*
 * Works out how a link's file and holder stand at the moment and packs the answer into the status
 * flags. ComputeLinkStatus looks at the file on disk and rewrites the whole status;
 * UpdateLinkState then adds the holder bits, and reads the file-found flag on the way, so it has
 * to run second. IsLinkFileChanged and IsLinkModified compare the time found there with the one in
 * the record. Questions about embedded objects go through the ExchangeServices table, whose
 * entries may be null.
 */
#include "exchange/links/LinkStatus.h"

#include "platform/store/Store.h"
#include "store/services/ExchangeServices.h"
#include "store/Scopes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Offsets into a story element. 26 is not a multiple of four, so the ids are copied out with
// memcpy instead of being read through a pointer.
constexpr std::size_t kStoryLinkOffset = 26;
constexpr std::size_t kStoryIdOffset = 36;

}  // namespace

// Returns true for a regular file only. Each output may be null; the code is written on every
// call, but time and size stay untouched on false, so callers preset them.
bool GetSpecFileState(const _FILESPEC& spec, std::uint8_t* code, std::uint32_t* time,
                      std::uint32_t* size)
{
    std::uint8_t state = kFileStateOther;
    bool found = false;
    // The path comes from the publication: never trusted to be terminated.
    const void* end = std::memchr(spec.path, '\0', sizeof spec.path);
    struct stat info {};
    // An empty path counts as not found, while one without a terminator never reaches stat and
    // keeps kFileStateOther.
    if (end && spec.path[0] != '\0') {
        // ENOENT and ENOTDIR prove that nothing exists at the path. Other errors, such as a denied
        // directory, leave that open and give kFileStateOther, as a directory does.
        if (::stat(spec.path, &info) != 0)
            state = errno == ENOENT || errno == ENOTDIR ? kFileStateNotFound : kFileStateOther;
        else if (S_ISREG(info.st_mode)) {
            state = kFileStateFound;
            found = true;
        }
    } else if (end) {
        state = kFileStateNotFound;
    }
    if (code)
        *code = state;
    if (found && time)
        *time = static_cast<std::uint32_t>(info.st_mtime);
    // Clamped, not truncated: a 5 GiB file gives 0xFFFFFFFF, where a plain cast would give 1 GiB.
    if (found && size)
        *size = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(static_cast<std::uint64_t>(info.st_size), 0xFFFFFFFFu));
    return found;
}

bool IsFileLockedByOther(const std::string& path)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; the regular-file test
    // comes only after it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st {};
    bool locked = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        struct flock lock {};
        // F_GETLK places no lock; it tells whether this one could be placed. A read lock conflicts
        // with another process's write lock only, so other readers do not count as a lock.
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0;
        lock.l_len = 0;   // the whole file
        locked = ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    }
    ::close(fd);
    return locked;
}

std::uint16_t LinkKindOf(const LINKREC& link)
{
    return static_cast<std::uint16_t>(link.kindWord >> 12);
}

// The state is a three-bit field, not a flag: 0x0200 is linked, but 0x0600 is not, although it
// contains that bit.
bool IsLinkLinked(const LINKREC& link)
{
    return (link.flags & kLinkStateMask) == kLinkStateLinked;
}

bool HasLinkSource(const LINKREC& link)
{
    return (link.flags & kLinkHasSpec) != 0;
}

// False in one case only, a stored copy without auto update: 0x0080 gives false, 0x00A0 and 0 give
// true.
bool LinkReadsFile(const LINKREC& link)
{
    return (link.flags & (kLinkAutoUpdate | kLinkStoreCopy)) != kLinkStoreCopy;
}

void ComputeLinkStatus(const LINKREC& link, LINKSTATUS* status)
{
    std::memset(status, 0, sizeof *status);
    status->fileTime = 0xFFFFFFFF;
    std::memset(status->holder, 0xFF, sizeof status->holder);
    const std::uint16_t kind = LinkKindOf(link);
    // A link whose file is not looked at keeps this code although kStatusFileFound stays clear, so
    // the two must be read separately.
    std::uint8_t code = kFileStateFound;
    bool found = false;
    std::uint32_t time = 0;
    std::uint32_t size = 0;
    // The embedded kind is tested first, so its path is never looked up even when the record has
    // one. A linked object is looked up even without kLinkHasSpec, but its size then stays 0.
    if (kind == kLinkKindEmbeddedObject)
        found = false;
    else if (kind == kLinkKindLinkedObject || (HasLinkSource(link) && IsLinkLinked(link)))
        found = GetSpecFileState(link.spec, &code, &time, &size);
    status->flags = static_cast<std::uint16_t>(code << kStatusFileStateShift);
    if (!found)
        return;
    status->flags |= kStatusFileFound;
    status->fileTime = time;
    if (HasLinkSource(link))
        status->size = size;
}

// Any difference counts, not just a later time: recorded 1000 and now 900 is a change, as when an
// older file is put back.
bool IsLinkFileChanged(const LINKINFO& info)
{
    const std::uint32_t recorded = info.rec.fileTime;
    const std::uint32_t now = info.status.fileTime;
    return HasLinkSource(info.rec) && IsLinkLinked(info.rec) &&
           (info.status.flags & kStatusFileFound) != 0 && now != recorded;
}

bool IsLinkModified(const LINKINFO& info)
{
    return IsLinkFileChanged(info) && LinkReadsFile(info.rec);
}

// Scans the story list from the start. A link id of -1 is refused up front because stories without
// a link hold -1 and the first of them would match.
lc::ErrCode FindStoryOfLink(const PUBCONTEXT* ctx, std::int32_t linkId, std::int32_t* storyId)
{
    *storyId = -1;
    if (!ctx || !ctx->store || ctx->storyListId == -1 || linkId == -1)
        return lc::Fail(kErrStoreNoId);
    HSTORELIST stories = 0;
    if (lc::ErrCode err = FSOpenList(ctx->store, ctx->storyListId, 0, &stories);
        err != lc::kNoErr)
        return err;
    ListCloser closer(stories);
    const std::uint32_t count = FSGetListElementCount(stories);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t* record = FSLockElement(stories, static_cast<std::int32_t>(i), 0);
        if (!record)
            continue;
        // Both ids are copied before the element is released, so the return on a match leaves
        // nothing locked.
        std::int32_t key = -1;
        std::int32_t id = -1;
        std::memcpy(&key, record + kStoryLinkOffset, sizeof key);
        std::memcpy(&id, record + kStoryIdOffset, sizeof id);
        lc::IgnoreCode(FSReleaseElement(stories), "locked just above");
        if (key == linkId) {
            *storyId = id;
            return lc::kNoErr;
        }
    }
    return lc::Fail(kErrStoreNoId);
}

namespace {

// Picture data begins with its size word and frame, then the version opcode: 0x1101 for the
// first version, 0x001102FF for the second.
bool IsPictData(const PUBCONTEXT* ctx, std::int16_t listId)
{
    HSTORELIST list = 0;
    if (!ctx || !ctx->store || FSOpenList(ctx->store, listId, 0, &list) != lc::kNoErr)
        return false;
    ListCloser closer(list);
    std::uint8_t head[14] = {};
    if (FSGetListElementCount(list) < sizeof head ||
        FSReadBytes(list, 0, sizeof head, head) != lc::kNoErr)
        return false;
    // Two bytes of size and eight of frame put the opcode at byte 10, high byte first. The longer
    // form ends at byte 13, hence the 14 bytes read.
    return (head[10] == 0x11 && head[11] == 0x01) ||
           (head[10] == 0x00 && head[11] == 0x11 && head[12] == 0x02 && head[13] == 0xFF);
}

const ExchangeServices* ObjectServices(const PUBCONTEXT* ctx)
{
    const ExchangeServices* services = nullptr;
    if (!ctx || !ctx->store || GetServices(&services) != lc::kNoErr)
        return nullptr;
    return services;
}

// The embedded-object code's answer, when it is built in.
bool IsObjectServerMissing(const PUBCONTEXT* ctx, const LINKREC& link)
{
    // Without the service the answer is false, so the object's server is taken as present.
    const ExchangeServices* services = ObjectServices(ctx);
    return services && services->isOleServerMissing &&
           services->isOleServerMissing(ctx->store, link);
}

bool IsPictureHolder(std::uint8_t kind)
{
    return kind == 9 || kind == kSegKindPlacedPicture || kind == kSegKindPlacedEnhMetafile;
}

}  // namespace

bool IsLinkHolderKind(std::uint8_t kind)
{
    return kind == kSegKindEmbedded || kind == kSegKindImage || kind == kSegKindBuiltInGraphic ||
           IsPictureHolder(kind);
}

namespace {

LinkFilterQuery& FilterQuery()
{
    static LinkFilterQuery query = nullptr;
    return query;
}

// The filter test: `code` stands unless the link's filter is no longer offered.
std::uint8_t FilterTest(const PUBCONTEXT* ctx, const LINKREC& link, std::uint8_t code)
{
    return IsLinkFilterAvailable(ctx, link) ? code : kHolderStateFilterMissing;
}

}  // namespace

void SetLinkFilterQuery(LinkFilterQuery query)
{
    FilterQuery() = query;
}

// Formats up to 500 never reach the query; 501 is the first that does. With no query set, every
// filter counts as available.
bool IsLinkFilterAvailable(const PUBCONTEXT* ctx, const LINKREC& link)
{
    if (link.format <= kLinkFormatFilter || !FilterQuery())
        return true;
    return FilterQuery()(ctx, link);
}

// The first matching test decides, so the order matters. The status must already come from
// ComputeLinkStatus, because the file-missing test reads its flag.
std::uint8_t ComputeHolderState(const PUBCONTEXT* ctx, const SEGMENT& holder, const LINKREC& link,
                                const LINKSTATUS& status, bool* heldCopyOk)
{
    if (heldCopyOk)
        *heldCopyOk = false;
    const std::uint8_t kind = GetSegKind(holder);
    if (kind == kSegKindEmbedded && IsObjectServerMissing(ctx, link))
        return kHolderStateServerMissing;
    // The top four bits of the flags: 0x1080 gives 1.
    const auto filterKind = static_cast<std::uint8_t>(link.flags >> kLinkFilterKindShift);
    // Without a stored copy the holder depends on the source file, so source, link state and file
    // are tested in turn.
    if ((link.flags & kLinkStoreCopy) == 0) {
        if (!HasLinkSource(link))
            return kHolderStateNothingToCheck;
        if (IsPictureHolder(kind) && (link.format == 2 || filterKind == 1))
            return kHolderStateNotChecked;
        if (!IsLinkLinked(link))
            return FilterTest(ctx, link, kHolderStateNotLinked);
        if ((status.flags & kStatusFileFound) == 0)
            return FilterTest(ctx, link, kHolderStateFileMissing);
        return FilterTest(ctx, link, 0);
    }
    // When the object itself holds the data, its created kind alone decides; neither the list nor
    // the filter is consulted.
    if ((link.flags & kLinkHeldByObject) != 0) {
        switch (holder.graphic.createdKind) {
        case 9: return kHolderStateHeldPict;
        case 6:
        case 10:
        case 15:
            if (heldCopyOk)
                *heldCopyOk = true;
            return 0;
        default: return kHolderStateNothingToCheck;
        }
    }
    if (link.dataListId < 0)
        return kHolderStateNothingToCheck;
    if (IsPictureHolder(kind)) {
        const std::uint8_t stored = holder.graphic.byte63;
        // These kinds are settled without opening the stored list; IsPictData reads it only when
        // the byte does not answer.
        if (stored == 10 || stored == 15)
            return 0;
        if (stored == 9 || IsPictData(ctx, link.dataListId))
            return kHolderStateStoredPict;
    }
    return FilterTest(ctx, link, 0);
}

void UpdateLinkState(const PUBCONTEXT* ctx, const SEGMENT* holder, LINKINFO* info)
{
    // Cleared before the early return, so a repeated call or a missing holder leaves no old holder
    // state behind. The file bits survive.
    info->status.flags &= static_cast<std::uint16_t>(~(kStatusHolderMask | kStatusFilterMissing));
    if ((info->rec.flags & kLinkSourceMask) == kLinkSourceStory || !holder)
        return;
    const std::uint8_t code = ComputeHolderState(ctx, *holder, info->rec, info->status);
    info->status.flags |= static_cast<std::uint16_t>((code << kStatusHolderShift) & kStatusHolderMask);
    if (code == kHolderStateFilterMissing)
        info->status.flags |= kStatusFilterMissing;
}

std::uint8_t LinkHolderState(const LINKSTATUS& status)
{
    return static_cast<std::uint8_t>((status.flags & kStatusHolderMask) >> kStatusHolderShift);
}

std::string ObjectUserType(const PUBCONTEXT* ctx, const LINKREC& link)
{
    const ExchangeServices* services = ObjectServices(ctx);
    char type[64] = {};
    if (!services || !services->oleUserType ||
        !services->oleUserType(ctx->store, link, type, sizeof type))
        return {};
    // Bounded by the buffer, in case the service fills all 64 bytes without a terminator.
    return std::string(type, strnlen(type, sizeof type));
}

std::uint32_t ObjectDataSize(const PUBCONTEXT* ctx, std::int32_t linkId)
{
    const ExchangeServices* services = ObjectServices(ctx);
    return services && services->oleObjectDataSize ? services->oleObjectDataSize(ctx, linkId) : 0;
}

// A missing service is an error here, unlike in the queries above, which fall back to false, empty
// or 0.
lc::ErrCode PointLinkedObjectAt(const PUBCONTEXT* ctx, std::int32_t linkId, const _FILESPEC& spec,
                                bool update)
{
    const ExchangeServices* services = ObjectServices(ctx);
    if (!services || !services->changeOleLinkSource)
        return lc::Fail(kErrServiceMissing);
    return services->changeOleLinkSource(ctx, linkId, spec, update);
}
