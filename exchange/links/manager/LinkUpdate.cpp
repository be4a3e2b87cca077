/*
 * Reads linked files again into the publication, finds the object that shows a link, and unlinks
 * links. UpdateLink sends object links to ReimportPictureLink and story links to
 * ReimportStoryLink. The picture paths share one order: build the new lists, write the segment
 * through the LinkHolder, then let RecordReimport update the link record and delete the old lists.
 * A story is imported as a second story whose text then replaces the old text. UnlinkLink may run
 * the picture path first, to gain a stored copy before the link goes.
 */
#include "exchange/links/manager/LinkUpdate.h"

#include "exchange/filters/EpsFile.h"
#include "exchange/filters/EpsImport.h"
#include "exchange/filters/ImageImport.h"
#include "exchange/filters/MetafileImport.h"
#include "exchange/filters/PlacedFiles.h"
#include "exchange/links/LinkRecords.h"
#include "exchange/links/LinkStatus.h"
#include "exchange/links/manager/LinkCheck.h"
#include "exchange/place/PlaceCommand.h"
#include "platform/image/ImageFile.h"
#include "platform/plugmgr/EventDispatch.h"
#include "platform/win/CommonDialogs.h"
#include "store/PageRecords.h"
#include "text/Story.h"
#include "text/StoryEdit.h"
#include "tools/Invalidate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <type_traits>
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
    // Gives the close's own code to a caller that needs it. The pointer is cleared even when the
    // close fails, so the destructor does not close the storage a second time.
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

// A placed picture whose stored screen copy is the 16-bit metafile of the image handler.
constexpr std::uint8_t kPlacedPictureKind = 10;
// Compared with the segment's createdKind, not with its kind, though both constants are 10.
constexpr std::uint8_t kScreenMetafileCopy = 10;
// Stored copies of placed pictures are byte lists.
constexpr std::uint8_t kStoredCopyListType = 14;

// Whether `list` holds the live holder of `linkId`; its index in *index.
bool FindHolderIn(HSTORELIST list, std::int32_t linkId, std::int32_t* index, SEGMENT* seg)
{
    // The element size is checked before any read, because each read fills a whole SEGMENT.
    if (!list || FSGetListElementSize(list) != sizeof(SEGMENT))
        return false;
    const std::uint32_t count = FSGetListElementCount(list);
    for (std::uint32_t i = 0; i < count; ++i) {
        SEGMENT s{};
        if (FSReadBytes(list, static_cast<std::int32_t>(i), 1, &s) != lc::kNoErr)
            return false;
        // Deleted segments are passed over even when their link id matches, and below so are
        // segments of a kind that cannot hold a link.
        if ((s.flags & kSegDeleted) != 0 || s.graphic.linkId != linkId)
            continue;
        if (!IsLinkHolderKind(GetSegKind(s)))
            continue;
        *index = static_cast<std::int32_t>(i);
        *seg = s;
        return true;
    }
    return false;
}

// The object list ids of the records of list `id` (pages or master pages), read by their
// fixed layout; a list of another record size gives none.
template <typename Record>
std::vector<std::int16_t> ObjectListsOf(HSTORE store, std::int16_t id)
{
    std::vector<std::int16_t> ids;
    HSTORELIST list = 0;
    if (id == -1 || FSOpenList(store, id, 0, &list) != lc::kNoErr)
        return ids;
    if (FSGetListElementSize(list) == sizeof(Record)) {
        const std::uint32_t count = FSGetListElementCount(list);
        for (std::uint32_t i = 0; i < count; ++i) {
            Record r{};
            // Stops instead of skipping the record: FindLinkHolder counts page numbers from the
            // positions in this vector, and a gap would move every later page down by one.
            if (FSReadBytes(list, static_cast<std::int32_t>(i), 1, &r) != lc::kNoErr)
                break;
            if constexpr (std::is_same_v<Record, MasterPageRecord>)
                ids.push_back(r.page.objectListId);
            else
                ids.push_back(r.objectListId);
        }
    }
    lc::IgnoreCode(FSCloseList(list), "read only");
    return ids;
}

// Writes `seg` over element `index` of `list` and marks it changed.
lc::ErrCode WriteHolder(HSTORELIST list, std::int32_t index, const SEGMENT& seg)
{
    std::uint8_t* element = FSLockElement(list, index, 0);
    if (!element)
        return lc::Fail(kErrStoreNoId);
    // The list and its block are both marked while the element is still locked. The release
    // follows whether or not the marking succeeded, and the marking's code is the one answered.
    std::memcpy(element, &seg, sizeof seg);
    FSSetListChanged(list);
    const lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(list));
    lc::IgnoreCode(FSReleaseElement(list), "the element was written");
    return err;
}

}  // namespace

LinkHolder::~LinkHolder()
{
    // Only a list that FindLinkHolder opened itself is closed here; the lists taken from the
    // context stay open for their owner.
    if (owned && list)
        lc::IgnoreCode(FSCloseList(list), "changes were marked before the close");
}

// Looks first in the lists the context already has open, then opens the remaining page, master and
// pasteboard lists one at a time. On success the segment in out is a copy, and list and index say
// where to write it back.
lc::ErrCode FindLinkHolder(const PUBCONTEXT* ctx, std::int32_t linkId, LinkHolder* out)
{
    if (!ctx || !ctx->store || !out || linkId < 0)
        return lc::Fail(lc::kErrRefused);
    const DEFAULTSREC& settings = CurrentPub().settings;
    const std::vector<std::int16_t> pages = ObjectListsOf<PageRecord>(ctx->store, settings.pageListId);
    const std::vector<std::int16_t> masters =
        ObjectListsOf<MasterPageRecord>(ctx->store, settings.masterListId);
    // Turns a list id into a page number by its position: with firstPageNumber 5, the third page's
    // list gives 5 + 2 = 7, and the second master's gives kFirstMasterNumber + 1. An id found
    // nowhere leaves the page at -1.
    const auto pageOf = [&](std::int16_t id, LinkHolder* holder) {
        holder->page = -1;
        holder->onMaster = false;
        if (const auto at = std::find(pages.begin(), pages.end(), id); at != pages.end()) {
            holder->page = settings.firstPageNumber + static_cast<std::int32_t>(at - pages.begin());
        } else if (const auto m = std::find(masters.begin(), masters.end(), id);
                   m != masters.end()) {
            holder->page = kFirstMasterNumber + static_cast<std::int32_t>(m - masters.begin());
            holder->onMaster = true;
        } else if (id == settings.pasteboardListId) {
            holder->page = kHolderOnPasteboard;
        }
    };
    std::vector<std::int16_t> open;
    for (const HSTORELIST list : {ctx->pageObjects, ctx->masterObjects, ctx->frameContents}) {
        if (!list)
            continue;
        // Noted so that the second pass does not open the same list again beside the context's
        // handle.
        open.push_back(FSGetListId(list));
        if (FindHolderIn(list, linkId, &out->index, &out->seg)) {
            out->list = list;
            out->owned = false;
            // A holder among the frame contents gets no page here: page and onMaster keep what the
            // caller's LinkHolder already had.
            if (list != ctx->frameContents)
                pageOf(FSGetListId(list), out);
            return lc::kNoErr;
        }
    }
    std::vector<std::int16_t> lists = pages;
    lists.insert(lists.end(), masters.begin(), masters.end());
    lists.push_back(settings.pasteboardListId);
    for (const std::int16_t id : lists) {
        // Passes over missing ids and lists already searched, including an id that occurs twice
        // among the pages.
        if (id == -1 || id == 0 || std::find(open.begin(), open.end(), id) != open.end())
            continue;
        open.push_back(id);
        HSTORELIST list = 0;
        if (FSOpenList(ctx->store, id, 1, &list) != lc::kNoErr)
            continue;
        if (FindHolderIn(list, linkId, &out->index, &out->seg)) {
            out->list = list;
            // The list stays open with the holder, because WriteHolder still needs it; the
            // LinkHolder's destructor closes it.
            out->owned = true;
            pageOf(id, out);
            return lc::kNoErr;
        }
        lc::IgnoreCode(FSCloseList(list), "nothing was changed");
    }
    return lc::Fail(kErrStoreNoId);
}

namespace {

// The link's record once its holder shows the file's new copies: the file's time and, when
// the link keeps one, the new stored copy (deleted again when the record cannot be written);
// then the lists the holder no longer names and the old stored copy go, and the object is
// drawn again.
lc::ErrCode RecordReimport(PUBCONTEXT* ctx, std::int32_t linkId, LINKINFO info,
                           std::int16_t storedList, std::initializer_list<std::int16_t> replaced,
                           const LinkHolder& holder, SEGMENT* seg)
{
    const bool stores = (info.rec.flags & kLinkStoreCopy) != 0;
    LINKSTATUS now{};
    // The status is worked out again, so the recorded time is the file's time after this read and
    // not the one in the caller's info.
    ComputeLinkStatus(info.rec, &now);
    // Taken before dataListId is overwritten; afterwards the old copy's id would be lost and its
    // list could not be deleted.
    const std::int16_t oldStored = info.rec.dataListId;
    info.rec.fileTime = now.fileTime;
    if (stores)
        info.rec.dataListId = storedList;
    // On failure only the new stored copy is deleted. The lists now named by the segment must
    // stay, since the segment has already been written.
    if (lc::ErrCode err = WriteLinkRecord(ctx, linkId, info.rec); err != lc::kNoErr) {
        DeleteListIfAny(ctx->store, storedList);
        return err;
    }
    for (const std::int16_t id : replaced)
        DeleteListIfAny(ctx->store, id);
    if (stores && oldStored >= 0)
        DeleteListIfAny(ctx->store, oldStored);
    // Only a holder in the context's own page or master list is drawn again; one in a list opened
    // just for the search, or in the frame contents, is not.
    if (!holder.owned && holder.list != ctx->frameContents)
        InvalSegment(seg);
    return lc::kNoErr;
}

// A placed EPS (kind 11) read again from its file: new kept EPS data and a new screen
// preview over the object's own extent (its place, size and crop stay), a new stored copy
// when the link keeps one; the old lists go last, nothing changes before every piece is made.
lc::ErrCode ReimportEpsLink(PUBCONTEXT* ctx, std::int32_t linkId, LINKINFO info,
                            LinkHolder* holder, bool* changed)
{
    // A working copy: the stored segment stays as it was until WriteHolder.
    SEGMENT seg = holder->seg;
    const std::string path = info.rec.spec.path;
    EpsInfo eps;
    if (lc::ErrCode err = ReadEpsFile(path, &eps); err != lc::kNoErr)
        return err;
    std::int16_t dataList = -1, previewList = -1, storedList = -1;
    // Captures by reference, so it sees the ids as they stand when it is called; an id still at -1
    // was not made yet.
    auto undo = [&] {
        DeleteListIfAny(ctx->store, dataList);
        DeleteListIfAny(ctx->store, previewList);
        DeleteListIfAny(ctx->store, storedList);
    };
    if (lc::ErrCode err = BuildEPSData(ctx->store, path.c_str(), &dataList); err != lc::kNoErr)
        return err;
    // The preview at 72 per inch, its longest side at most kEpsPreviewSide, as the place
    // makes it.
    const double pointsW = eps.x2 - eps.x1, pointsH = eps.y2 - eps.y1;
    const double larger = std::max(pointsW, pointsH);
    // Both sides shrink by the same factor. When the longer side is twice kEpsPreviewSide, k is
    // 0.5 and both are halved; a smaller picture keeps k = 1.0 and is not enlarged.
    const double k = larger > kEpsPreviewSide ? kEpsPreviewSide / larger : 1.0;
    // A very thin picture still gets one pixel: a side of 0.3 rounds to 0 and is raised to 1.
    const ShortRect pixels(0, 0, static_cast<std::int16_t>(std::max(1L, std::lround(pointsW * k))),
                           static_cast<std::int16_t>(std::max(1L, std::lround(pointsH * k))));
    const ShortRect extent = seg.builtIn.rect40;
    if (const std::uint16_t code =
            MakeEpsPreview(ctx, &pixels, 72, 32, path.c_str(), &extent, &previewList);
        code != 0) {
        undo();
        return static_cast<lc::ErrCode>(code);
    }
    const bool stores = (info.rec.flags & kLinkStoreCopy) != 0;
    if (stores) {
        if (lc::ErrCode err = CopyFileToList(ctx->store, kEpsDataListType, path, &storedList);
            err != lc::kNoErr) {
            undo();
            return err;
        }
    }
    // The old ids are saved before the fields are overwritten, so that RecordReimport can delete
    // those lists. word48 holds the id of the preview list.
    const std::int16_t oldData = seg.builtIn.dataListId;
    const std::int16_t oldPreview = seg.builtIn.word48;
    seg.builtIn.dataListId = dataList;
    seg.builtIn.word48 = previewList;
    // This write is the turning point: until it succeeds nothing refers to the new lists and undo
    // may delete them, but afterwards the segment depends on them.
    if (lc::ErrCode err = WriteHolder(holder->list, holder->index, seg); err != lc::kNoErr) {
        undo();
        return err;
    }
    *changed = true;
    return RecordReimport(ctx, linkId, info, storedList, {oldData, oldPreview}, *holder, &seg);
}

// The handles of a metafile read from its file, deleted with it.
struct ReadMetafile {
    // ReimportPictureLink keeps this object alive until ReimportMetafileLink has returned, because
    // the description passed on still uses the handles.
    MetafileDescription mf;
    ~ReadMetafile()
    {
        if (mf.emf)
            lc::IgnoreCode(DeleteEnhMetaFile(mf.emf) ? lc::kNoErr : lc::kErrRefused, "read here");
        if (mf.wmf)
            lc::IgnoreCode(DeleteMetaFile(mf.wmf) ? lc::kNoErr : lc::kErrRefused, "read here");
    }
};

// A placed metafile (kind 10 or 15) read again from its file as the place reads it: new bits,
// or a bitmap preview of bits past the preview limit, and a new stored copy when the link
// keeps one. The object keeps its place and size, and its crop while the picture's frame is
// the one it had; a file of the other metafile kind is refused (kErrNoLink), nothing changed.
lc::ErrCode ReimportMetafileLink(PUBCONTEXT* ctx, std::int32_t linkId, const LINKINFO& info,
                                 const MetafileDescription& mf, LinkHolder* holder, bool* changed)
{
    SEGMENT seg = holder->seg;
    // Compares two yes-or-no facts: a file without an emf handle read for an enhanced-metafile
    // segment gives false != true and is refused. This comes before any list is made, so there is
    // nothing to undo.
    if ((mf.emf != 0) != (GetSegKind(seg) == kSegKindPlacedEnhMetafile))
        return lc::Fail(kErrNoLink);
    const std::string path = info.rec.spec.path;
    ShortRect twips{};
    if (lc::ErrCode err = MetafileExtentTwips(mf.bounds, mf.unitsPerInch, &twips);
        err != lc::kNoErr)
        return err;
    // Crop, frame and data list are copied now because MakeMetafileData is handed the segment
    // itself and may change them.
    const ShortRect crop = seg.graphic.rect32;
    const ShortRect frame = seg.graphic.rect40;
    const std::int16_t oldData = seg.graphic.dataListId;
    std::int16_t dataList = -1, storedList = -1;
    if (lc::ErrCode err = MakeMetafileData(ctx, mf, path.c_str(), twips, &seg, &dataList);
        err != lc::kNoErr) {
        DeleteListIfAny(ctx->store, dataList);
        return err;
    }
    // An equal frame means the old crop still fits the picture, so it is put back; with a
    // different frame the segment keeps the crop it has after MakeMetafileData.
    if (seg.graphic.rect40 == frame)
        seg.graphic.rect32 = crop;
    if ((info.rec.flags & kLinkStoreCopy) != 0) {
        if (lc::ErrCode err = CopyFileToList(ctx->store, kMetafileBitsListType, path, &storedList);
            err != lc::kNoErr) {
            DeleteListIfAny(ctx->store, dataList);
            return err;
        }
    }
    if (lc::ErrCode err = WriteHolder(holder->list, holder->index, seg); err != lc::kNoErr) {
        DeleteListIfAny(ctx->store, dataList);
        DeleteListIfAny(ctx->store, storedList);
        return err;
    }
    *changed = true;
    return RecordReimport(ctx, linkId, info, storedList, {oldData}, *holder, &seg);
}

}  // namespace

// Chooses the reader by the segment that shows the link, not by the file's name: a built-in
// graphic is read as EPS, a placed picture is tried as a metafile and then as an image. *changed
// is set once the new segment is written, so it can be true even when a later step returns an
// error.
lc::ErrCode ReimportPictureLink(PUBCONTEXT* ctx, std::int32_t linkId, bool* changed)
{
    LINKINFO info;
    if (lc::ErrCode err = GetLinkSpec(ctx, linkId, &info); err != lc::kNoErr)
        return err;
    if ((info.status.flags & kStatusFileFound) == 0)
        return lc::Fail(kErrLinkFileMissing);
    // The path is turned into strings further on, which needs a NUL inside the array.
    if (!std::memchr(info.rec.spec.path, 0, sizeof info.rec.spec.path))
        return lc::Fail(kErrLinkFileMissing);
    LinkHolder holder;
    // A link that no object shows is reported as kErrNoLink; other codes pass through unchanged.
    if (lc::ErrCode err = FindLinkHolder(ctx, linkId, &holder); err != lc::kNoErr)
        return err == kErrStoreNoId ? lc::Fail(kErrNoLink) : err;
    SEGMENT seg = holder.seg;
    if (GetSegKind(seg) == kSegKindBuiltInGraphic)
        return ReimportEpsLink(ctx, linkId, info, &holder, changed);
    const std::string path = info.rec.spec.path;
    // A placed metafile is read as one whatever its data kind; a placed picture of another
    // file is an image with its screen copy.
    if (GetSegKind(seg) == kPlacedPictureKind || GetSegKind(seg) == kSegKindPlacedEnhMetafile) {
        ReadMetafile read;
        // A failed read is no error yet: the file may be an image, so control falls through to the
        // test below. An enhanced-metafile segment is refused there, as it has no image form.
        if (ReadMetafileFile(path, &read.mf) == lc::kNoErr)
            return ReimportMetafileLink(ctx, linkId, info, read.mf, &holder, changed);
    }
    if (GetSegKind(seg) != kPlacedPictureKind || seg.graphic.createdKind != kScreenMetafileCopy)
        return lc::Fail(kErrNoLink);

    lc::image::Image picture;
    if (lc::ErrCode err = lc::image::ReadImageFile(path, {}, &picture); err != lc::kNoErr)
        return err;
    lc::image::Image copy;
    if (lc::ErrCode err = MakeScreenCopy(picture, kScreenCopyMaxSide, &copy); err != lc::kNoErr)
        return err;
    // The metafile draws over the object's whole extent, as the one made at the place did.
    const ShortRect whole = seg.graphic.rect40;
    // An extent with no width, such as left 100 and right 100, still gives 1, so the metafile is
    // not made with an empty side.
    const auto width = static_cast<std::int16_t>(std::max(whole.right - whole.left, 1));
    const auto height = static_cast<std::int16_t>(std::max(whole.bottom - whole.top, 1));
    std::vector<std::uint8_t> metafile;
    if (lc::ErrCode err = MakeImageMetafile(copy, width, height, &metafile); err != lc::kNoErr)
        return err;
    std::int16_t screenList = -1;
    if (lc::ErrCode err = StoreScreenCopy(ctx->store, metafile, &screenList); err != lc::kNoErr)
        return err;
    const bool stores = (info.rec.flags & kLinkStoreCopy) != 0;
    std::int16_t storedList = -1;
    if (stores) {
        if (lc::ErrCode err = CopyFileToList(ctx->store, kStoredCopyListType, path, &storedList);
            err != lc::kNoErr) {
            DeleteListIfAny(ctx->store, screenList);
            return err;
        }
    }
    const std::int16_t oldScreen = seg.graphic.dataListId;
    // Only the data list changes; the segment's rectangles are left alone, so the object keeps its
    // place, size and crop.
    seg.graphic.dataListId = screenList;
    if (lc::ErrCode err = WriteHolder(holder.list, holder.index, seg); err != lc::kNoErr) {
        DeleteListIfAny(ctx->store, screenList);
        DeleteListIfAny(ctx->store, storedList);
        return err;
    }
    *changed = true;
    return RecordReimport(ctx, linkId, info, storedList, {oldScreen}, holder, &seg);
}

// Traced with 10 old and 4 new characters: the copy goes in at position 10 and makes 14, the runs
// grow by 4 at 10, then the first 10 go from runs and text, which leaves the 4 new ones. An empty
// source just empties the target.
lc::ErrCode ReplaceStoryTextFrom(const PUBCONTEXT* ctx, std::int32_t targetId,
                                 std::int32_t sourceId)
{
    // One story as both source and target would be opened twice, and its own text would be copied
    // and then deleted.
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
            // A copy that failed partway may have left some characters: with 10 old and 13 now,
            // the 3 from position 10 on are deleted.
            if (StoryCharCount(target.storage) > static_cast<std::uint32_t>(old))
                lc::IgnoreCode(DeleteStoryText(target.storage, old,
                                               StoryCharCount(target.storage) -
                                                   static_cast<std::uint32_t>(old)),
                               "the copy's own code is answered");
            return err;
        }
    }
    if (old > 0) {
        // A composed story's runs shrink over the same range as the text, 0 to old, so that both
        // counts agree again after the delete.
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
    // The target was written to, so the code of its close is the answer; the source was only read.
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
    // The import works on a copy of the file spec, so info.rec goes back into the link with its
    // own path. The copy has to live until the place info is freed.
    auto spec = std::make_unique<_FILESPEC>(info.rec.spec);
    PLACEREQ request = NewPlaceRequest(spec.get(), 0);
    request.askForFilter = 0;
    request.linkOptions = nullptr;  // the story keeps the link it has
    PLACEINFO* place = nullptr;
    if (lc::ErrCode err = NewPlaceInfo(ctx, &request, &place); err != lc::kNoErr)
        return err;
    lc::ErrCode err = RunImport(spec.get(), 1, place);
    std::int32_t fresh = -1;
    // Runs after a failed import too, and hands over the id of the story that was made. That lets
    // the cleanup below delete it on every path.
    FreePlaceInfo(&place, &fresh, nullptr);
    // An import that reports success but made no story has no text to give, so it becomes
    // kErrNoLink and the old text stays.
    if (err == lc::kNoErr && fresh == -1)
        err = lc::Fail(kErrNoLink);
    // *changed is set before the text is replaced, so a replacement that fails halfway is still
    // reported as a change.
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

// Success is in the set as well, so a true answer does not mean that something failed.
bool IsQuietLinkError(lc::ErrCode err)
{
    return err == lc::kNoErr || err == kErrLinkKept || err == 6506 || err == 6805 || err == 29770;
}

// Callers get the ids as a list of their own and may rewrite link records while they walk it. A
// record that cannot be read is left out without an error.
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
    const std::string path(rec.spec.path, strnlen(rec.spec.path, sizeof rec.spec.path));
    // The lock is tested again after each yes, so the loop ends only when the file is free or the
    // user gives up. Links that are not linked, or have no path, skip the wait.
    while (IsLinkLinked(rec) && !path.empty() && IsFileLockedByOther(path)) {
        const std::size_t slash = path.find_last_of('/');
        if (!AskFileInUse(slash == std::string::npos ? path : path.substr(slash + 1)))
            return lc::Fail(kErrLinkFileInUse);
    }
    const std::uint16_t kind = LinkKindOf(rec);
    // Linked and embedded objects are kept out here and end at the kErrNoLink below, since their
    // source is not the story source.
    if ((rec.flags & kLinkSourceMask) == kLinkSourceObject && kind != kLinkKindLinkedObject &&
        kind != kLinkKindEmbeddedObject)
        return ReimportPictureLink(ctx, linkId, changed);
    if ((rec.flags & kLinkSourceMask) != kLinkSourceStory)
        return lc::Fail(kErrNoLink);
    std::int32_t storyId = -1;
    if (lc::ErrCode err = FindStoryOfLink(ctx, linkId, &storyId); err != lc::kNoErr)
        return err;
    return ReimportStoryLink(ctx, linkId, storyId, changed);
}

// Asks and stores first, unlinks last. The before event can veto, then an object link without a
// copy in the publication needs the user's consent, and only then does UnlinkRecord run. A refusal
// at either point returns kErrLinkKept.
lc::ErrCode UnlinkLink(PUBCONTEXT* ctx, std::int32_t linkId,
                       const std::function<bool(const LINKINFO&)>& confirm,
                       const std::function<int(const LINKINFO&)>& storeFirst)
{
    LINKINFO info;
    if (lc::ErrCode err = GetLinkSpec(ctx, linkId, &info); err != lc::kNoErr)
        return err;
    const std::uint16_t kind = LinkKindOf(info.rec);
    if (!HasLinkSource(info.rec) || kind == kLinkKindLinkedObject ||
        kind == kLinkKindEmbeddedObject)
        return lc::Fail(kErrNoLink);
    // A copy of its own, because both events take a writable pointer and the second is sent after
    // the record has been unlinked.
    std::string path(info.rec.spec.path, strnlen(info.rec.spec.path, sizeof info.rec.spec.path));
    if (LCEventVetoed(LCSetupAndDispatchEvent(kEventBeforeUnlink, path.data())))
        return kErrLinkKept;
    const bool objectLink = (info.rec.flags & kLinkSourceMask) == kLinkSourceObject;
    const bool kept = (info.rec.flags & (kLinkStoreCopy | kLinkHeldByObject)) != 0;
    // storeFirst is asked only while the file is there to be read. With a missing file, or without
    // that callback, confirm decides instead, and an empty confirm counts as a no.
    if (objectLink && !kept && storeFirst && (info.status.flags & kStatusFileFound) != 0) {
        const int answer = storeFirst(info);
        if (answer != kAnswerStoreFirst && answer != kAnswerUnlinkAsIs)
            return kErrLinkKept;
        if (answer == kAnswerStoreFirst) {
            // The flag has to be in the stored record before the reimport, which loads the record
            // again and makes a copy only when it finds the flag set.
            info.rec.flags = static_cast<std::uint16_t>(info.rec.flags | kLinkStoreCopy);
            if (lc::ErrCode err = WriteLinkRecord(ctx, linkId, info.rec); err != lc::kNoErr)
                return err;
            bool changed = false;
            // The earlier state is remembered and put back right after the reimport, before its
            // code is looked at, so a failure does not leave prompts switched off.
            const bool prompts = AreLinkPromptsEnabled();
            EnableLinkPrompts(false);
            lc::ErrCode err = ReimportPictureLink(ctx, linkId, &changed);
            EnableLinkPrompts(prompts);
            // The reimport changed the stored record, so info is loaded again; UnlinkRecord must
            // not work with the old dataListId.
            if (err == lc::kNoErr)
                err = GetLinkSpec(ctx, linkId, &info);
            if (err != lc::kNoErr) {
                LINKREC back{};
                // The flag is taken back only when the record has no stored copy. If the reimport
                // worked and just the reload failed, dataListId is 0 or more and the flag stays
                // true to the record.
                if (GetLinkRecord(ctx, -1, linkId, &back) == lc::kNoErr && back.dataListId < 0) {
                    back.flags = static_cast<std::uint16_t>(back.flags & ~kLinkStoreCopy);
                    lc::IgnoreCode(WriteLinkRecord(ctx, linkId, back), "the link is kept");
                }
                return err;
            }
        }
    } else if (objectLink && !kept && !(confirm && confirm(info))) {
        return kErrLinkKept;
    }
    if (lc::ErrCode err = UnlinkRecord(ctx, &info.rec); err != lc::kNoErr)
        return err;
    // The result is ignored because the link is already gone and a veto could change nothing.
    LCSetupAndDispatchEvent(kEventAfterUnlink, path.data());
    return lc::kNoErr;
}

// chosen is read as well as written: the dialog takes its contents as the first file name, so the
// caller must pass an initialised, NUL-ended buffer.
bool ChooseAnyFile(char* chosen, std::size_t size, const std::string& folder)
{
    // One pair of label and pattern, both "*". The list must end with two NULs; the literal writes
    // one and the compiler adds the other.
    static const char kFilter[] = "*\0*\0";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = kFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = chosen;
    ofn.nMaxFile = static_cast<DWORD>(size);
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    // A cancel and a dialog error both give FALSE and are not told apart.
    return GetOpenFileNameA(&ofn) != FALSE;
}
