#include "exchange/links/manager/LinkUpdate.h"

#include "exchange/links/LinkRecords.h"
#include "exchange/links/LinkStatus.h"
#include "exchange/place/PlaceCommand.h"
#include "platform/plugmgr/EventDispatch.h"
#include "text/Story.h"
#include "text/StoryEdit.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// A story storage closed whatever the path out.
struct StoryCloser {
    StoryStorage* storage = nullptr;
    ~StoryCloser()
    {
        if (storage)
            lc::IgnoreCode(CloseStoryStorage(storage), "an earlier code is answered");
    }
    lc::ErrCode Close()
    {
        const lc::ErrCode err = CloseStoryStorage(storage);
        storage = nullptr;
        return err;
    }
};

// A composed story (placed, with a block list and line runs) keeps its blocks' and lines'
// counts in step with its text; a plain one has none.
bool IsComposedStory(const StoryStorage* storage)
{
    return (static_cast<std::uint16_t>(storage->flags) & kStoryPlaced) != 0 &&
           storage->lists[kSlotBlocks] != 0 && storage->lists[kSlotLineRuns] != 0;
}

}  // namespace

lc::ErrCode ReplaceStoryTextFrom(const PUBCONTEXT* ctx, std::int32_t targetId,
                                 std::int32_t sourceId)
{
    if (targetId == sourceId)
        return lc::Fail(lc::kErrRefused);
    StoryCloser target;
    StoryCloser source;
    if (lc::ErrCode err = OpenStoryStorage(ctx, targetId, 1, &target.storage); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = OpenStoryStorage(ctx, sourceId, 0, &source.storage); err != lc::kNoErr)
        return err;
    const auto old = static_cast<std::int32_t>(StoryCharCount(target.storage));
    const auto fresh = static_cast<std::int32_t>(StoryCharCount(source.storage));
    const bool composed = IsComposedStory(target.storage);
    // The new text goes in after the old before the old goes: the story is never empty on
    // the way, and a failed copy leaves the old text as it was.
    if (fresh > 0) {
        lc::ErrCode err = CopyStoryText(source.storage, target.storage, 0, fresh, old);
        if (err == lc::kNoErr && composed)
            err = GrowRunsForInsert(target.storage, old, static_cast<std::uint32_t>(fresh));
        if (err != lc::kNoErr) {
            if (StoryCharCount(target.storage) > static_cast<std::uint32_t>(old))
                lc::IgnoreCode(DeleteStoryText(target.storage, old,
                                               StoryCharCount(target.storage) -
                                                   static_cast<std::uint32_t>(old)),
                               "the copy's own code is answered");
            return err;
        }
    }
    if (old > 0) {
        if (composed) {
            if (lc::ErrCode err =
                    ShrinkRunsForDelete(target.storage, 0, static_cast<std::uint32_t>(old));
                err != lc::kNoErr)
                return err;
        }
        if (lc::ErrCode err = DeleteStoryText(target.storage, 0, static_cast<std::uint32_t>(old));
            err != lc::kNoErr)
            return err;
    }
    lc::IgnoreCode(source.Close(), "read only");
    return target.Close();
}

lc::ErrCode ReimportStoryLink(PUBCONTEXT* ctx, std::int32_t linkId, std::int32_t storyId,
                              bool* changed)
{
    LINKINFO info;
    if (lc::ErrCode err = GetLinkSpec(ctx, linkId, &info); err != lc::kNoErr)
        return err;
    if ((info.status.flags & kStatusFileFound) == 0)
        return lc::Fail(kErrLinkFileMissing);
    auto spec = std::make_unique<_FILESPEC>(info.rec.spec);
    PLACEREQ request = NewPlaceRequest(spec.get(), 0);
    request.askForFilter = 0;
    request.linkOptions = nullptr;  // the story keeps the link it has
    PLACEINFO* place = nullptr;
    if (lc::ErrCode err = NewPlaceInfo(ctx, &request, &place); err != lc::kNoErr)
        return err;
    lc::ErrCode err = RunImport(spec.get(), 1, place);
    std::int32_t fresh = -1;
    FreePlaceInfo(&place, &fresh, nullptr);
    if (err == lc::kNoErr && fresh == -1)
        err = lc::Fail(kErrNoLink);
    if (err == lc::kNoErr) {
        *changed = true;
        err = ReplaceStoryTextFrom(ctx, storyId, fresh);
    }
    if (fresh != -1)
        lc::IgnoreCode(DeleteStory(ctx, fresh), "the imported copy is not kept");
    if (err != lc::kNoErr)
        return err;
    // The time of the file as read now, not as it was when the dialog listed it.
    LINKSTATUS now{};
    ComputeLinkStatus(info.rec, &now);
    info.rec.fileTime = now.fileTime;
    return WriteLinkRecord(ctx, linkId, info.rec);
}

bool IsQuietLinkError(lc::ErrCode err)
{
    return err == lc::kNoErr || err == kErrLinkKept || err == 6506 || err == 6805 || err == 29770;
}

std::vector<std::int32_t> CollectLinkIds(const PUBCONTEXT* ctx)
{
    std::vector<std::int32_t> ids;
    const std::int32_t count = GetLinkCount(ctx);
    for (std::int32_t i = 0; i < count; ++i) {
        LINKREC rec{};
        if (GetLinkRecord(ctx, i, -1, &rec) == lc::kNoErr)
            ids.push_back(rec.id);
    }
    return ids;
}

lc::ErrCode UpdateLink(PUBCONTEXT* ctx, std::int32_t linkId, bool* changed)
{
    LINKREC rec{};
    if (lc::ErrCode err = GetLinkRecord(ctx, -1, linkId, &rec); err != lc::kNoErr)
        return err;
    if ((rec.flags & kLinkSourceMask) != kLinkSourceStory)
        // FIXME(placed graphics): a graphic's link is read again into its page object.
        return lc::Fail(kErrNoLink);
    std::int32_t storyId = -1;
    if (lc::ErrCode err = FindStoryOfLink(ctx, linkId, &storyId); err != lc::kNoErr)
        return err;
    return ReimportStoryLink(ctx, linkId, storyId, changed);
}

lc::ErrCode UnlinkLink(const PUBCONTEXT* ctx, std::int32_t linkId,
                       const std::function<bool(const LINKINFO&)>& confirm)
{
    LINKINFO info;
    if (lc::ErrCode err = GetLinkSpec(ctx, linkId, &info); err != lc::kNoErr)
        return err;
    const std::uint16_t kind = LinkKindOf(info.rec);
    if (!HasLinkSource(info.rec) || kind == kLinkKindLinkedObject ||
        kind == kLinkKindEmbeddedObject)
        return lc::Fail(kErrNoLink);
    std::string path(info.rec.spec.path, strnlen(info.rec.spec.path, sizeof info.rec.spec.path));
    if (LCEventVetoed(LCSetupAndDispatchEvent(kEventBeforeUnlink, path.data())))
        return kErrLinkKept;
    const bool objectLink = (info.rec.flags & kLinkSourceMask) == kLinkSourceObject;
    const bool kept = (info.rec.flags & (kLinkStoreCopy | kLinkHeldByObject)) != 0;
    if (objectLink && !kept && !(confirm && confirm(info)))
        return kErrLinkKept;
    if (lc::ErrCode err = UnlinkRecord(ctx, &info.rec); err != lc::kNoErr)
        return err;
    LCSetupAndDispatchEvent(kEventAfterUnlink, path.data());
    return lc::kNoErr;
}
