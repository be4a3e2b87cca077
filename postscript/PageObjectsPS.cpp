#include "postscript/PageObjectsPS.h"

#include "postscript/PSChannel.h"
#include "postscript/PSImages.h"
#include "postscript/PlacedGraphicPS.h"
#include "postscript/PSJob.h"
#include "postscript/PSShapes.h"
#include "postscript/TrapPass.h"

#include "compose/LineOutput.h"
#include "compose/TextBlockDraw.h"
#include "print/PrintDevice.h"
#include "print/PrintJob.h"
#include "store/Layers.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/Segment.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

// While a text block prints, page units map to device units one to one with the device
// origin at page point (0, 0): the line output's runs then come in page units, the units of
// the page frame. The screen's transform comes back when the block is done.
class PrintViewTransform {
public:
    PrintViewTransform() : m_saved(CurrentPub().view), m_savedStamp(CurrentPub().zoomStamp)
    {
        CurrentPubChange change;
        ViewTransform& t = change->view;
        t = ViewTransform{};
        t.numX = t.numY = 1;
        t.denX = t.denY = 1;
        t.originX = t.originY = 0;
        t.zoom = 256;
        change->zoomStamp = 8;
    }
    ~PrintViewTransform()
    {
        CurrentPubChange change;
        change->view = m_saved;
        change->zoomStamp = m_savedStamp;
    }
    PrintViewTransform(const PrintViewTransform&) = delete;
    PrintViewTransform& operator=(const PrintViewTransform&) = delete;

private:
    ViewTransform m_saved;
    std::int16_t m_savedStamp;
};

lc::ErrCode WriteTextBlock(const SEGMENT& seg, const ShortRect& visible)
{
    SEGMENT copy;
    std::memcpy(&copy, &seg, sizeof copy);
    const PrintViewTransform view;
    ShortRect clip = visible;
    return DrawTextBlockPS(&copy, &clip);
}

// The line output's object writer: an object flowing inside text (an inline graphic).
lc::ErrCode WriteInlineObject(SEGMENT* object)
{
    if (!object)
        return lc::kNoErr;
    return DispatchObjectPS(*object, object->bounds);
}

// The content of a frame, clipped to the frame's outline and to the part of the frame that
// prints.
lc::ErrCode WriteFrameContent(const SEGMENT& frame, const ShortRect& visible)
{
    SEGMENT content;
    if (lc::ErrCode err = GetFrameContentPS(frame, &content); err != lc::kNoErr)
        return err == lc::kErrRefused ? lc::kNoErr : err;   // an empty frame prints nothing
    lc::ErrCode err = BeginFrameClipPS(frame);
    if (err == lc::kNoErr)
        err = DispatchObjectPS(content, content.bounds * visible);
    const lc::ErrCode ended = EndFrameClipPS();
    return err != lc::kNoErr ? err : ended;
}

// The objects whose visible part takes in a bleed beyond the page: images and the placed
// pictures that print their stored copy.
bool IsImageObject(const SEGMENT& seg)
{
    const std::uint8_t kind = GetSegKind(seg);
    return kind == kSegKindImage || kind == kSegKindImage + 1 || IsStoredPicturePS(seg) ||
           IsLinkedPicturePS(seg);
}

// Thumbnails show the page alone.
bool UsesImageClip(const SEGMENT& seg, const PRINTREC* record)
{
    return IsImageObject(seg) && !(record && (record->jobFlags & kJobThumbnails) != 0);
}

// The settings of the job whose page lists are being written; null outside them.
const PRINTREC*& JobRecord()
{
    static const PRINTREC* record = nullptr;
    return record;
}

bool IsPlacedKind(std::uint8_t kind)
{
    return kind == kSegKindEmbedded || (kind >= kSegKindImage && kind <= kSegKindBuiltInGraphic) ||
           kind == kSegKindLast;
}

// The placeholder of a placed graphic: an EPS graphic's names its file.
lc::ErrCode WritePlaceholder(const SEGMENT& seg)
{
    PSEpsData eps;
    if (IsPlacedEpsPS(seg) && ReadPlacedEpsPS(seg, &eps) == lc::kNoErr)
        return WritePlaceholderNamedPS(seg, std::filesystem::path(eps.path).filename().string());
    return WritePlaceholderBoxPS(seg);
}

}  // namespace

ShortRect CurrentPrintPageRect()
{
    const DocumentState& state = CurrentPub();
    return state.leftPageAbsent == 0 ? state.settings.leftPage : state.settings.rightPage;
}

lc::ErrCode GetFrameContentPS(const SEGMENT& frame, SEGMENT* content)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    HSTORELIST contents = ctx.frameContents;
    const bool opened = contents == 0 && ctx.contentListId != -1;
    if (opened) {
        if (lc::ErrCode err = FSOpenList(ctx.store, ctx.contentListId, 0, &contents);
            err != lc::kNoErr)
            return err;
    }
    bool found = false;
    if (SEGMENT* locked = LockFrameContent(&frame, contents)) {
        std::memcpy(content, locked, sizeof *content);
        lc::IgnoreCode(UnlockListRecord(contents), "the lock taken just above");
        found = true;
    }
    if (opened)
        lc::IgnoreCode(FSCloseList(contents), "read only");
    return found && (content->flags & kSegDeleted) == 0 ? lc::kNoErr : lc::kErrRefused;
}

ShortRect GetImageClipRect(const ShortRect& page, const SEGMENT& seg, const PRINTREC* record)
{
    std::int32_t bleed = kImageBleed;
    std::int32_t scale = 1000;
    if (record) {
        const std::uint16_t mode = record->fileFlags & kFileModeMask;
        if ((record->fileFlags & kFileToFile) != 0 && (mode == 2 || mode == 4) &&
            (record->colorFlags & kColorFileBleed) != 0)
            bleed = kImageFileBleed;
        if (record->scale > 0)
            scale = record->scale;
    }
    const std::int32_t grow = (bleed * 1000 + scale / 2) / scale;
    auto clamp = [](std::int32_t v) {
        return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32767, 32767));
    };
    const ShortRect grown{clamp(page.left - grow), clamp(page.top - grow),
                          clamp(page.right + grow), clamp(page.bottom + grow)};
    ShortRect visible = seg.bounds * grown;
    if (!Intersect(seg.bounds, grown))
        visible.SetEmpty();
    return visible;
}

bool PrintsOnPage(const SEGMENT& seg, const ShortRect& page, const PRINTREC* record)
{
    if ((seg.flags & kSegDeleted) != 0 || (seg.flags & kSegShown) == 0 || GetSegKind(seg) == 0)
        return false;
    if ((seg.flags2 & kSeg2NonPrinting) != 0 &&
        (!record || (record->fileFlags & kFilePrintNonPrinting) == 0))
        return false;
    if (UsesImageClip(seg, record))
        return !GetImageClipRect(page, seg, record).Empty();
    return Intersect(seg.bounds, page);
}

lc::ErrCode DispatchObjectPS(const SEGMENT& seg, const ShortRect& visible)
{
    if (lc::ErrCode err = TrapSegmentPS(seg); err != lc::kNoErr)
        return err;
    switch (GetSegKind(seg)) {
    case kSegKindText:
        // The page list's counterpart of a frame's text: the text prints with its frame.
        if ((seg.frameFlags & kFrameIsContent) != 0 && seg.frameKey == -1)
            return lc::kNoErr;
        return WriteTextBlock(seg, visible);
    case kSegKindLine:
    case kSegKindBox:
    case kSegKindEllipse:
    case kSegKindPolygon: {
        // An object of a style or fill this output does not know is left out.
        if (!HasShapeStylePS(seg))
            return lc::kNoErr;
        lc::ErrCode err = WriteSegmentPS(seg);
        if (err == lc::kNoErr && (seg.frameFlags & kFrameIsFrame) != 0 && seg.contentKey != -1)
            err = WriteFrameContent(seg, visible);
        return err;
    }
    default: {
        const PRINTREC* record = JobRecord();
        if (record && (record->fileFlags & kFilePlaceholders) != 0 && IsPlacedKind(GetSegKind(seg)))
            return WritePlaceholder(seg);
        const bool separated = record && (record->outputFlags & kOutputComposite) == 0;
        if (IsStoredPicturePS(seg))
            return separated ? WritePlaceholderBoxPS(seg) : WriteStoredPicturePS(seg, visible);
        // An embedded or linked object prints the picture it keeps of itself.
        if (GetSegKind(seg) == kSegKindEmbedded && !separated)
            if (lc::ErrCode err = WriteEmbeddedObjectPS(seg, visible); err != lc::kErrRefused)
                return err;
        // A picture whose copy is of another kind, or gone: its linked file, else the
        // placeholder.
        if (IsLinkedPicturePS(seg)) {
            if (separated)
                return WritePlaceholderBoxPS(seg);
            if (lc::ErrCode err = WriteLinkedPicturePS(seg, visible); err != lc::kErrRefused)
                return err;
            return WritePlaceholderBoxPS(seg);
        }
        if (IsRenderedGraphicPS(seg))
            return WritePlacedGraphicToPS(seg);
        if (IsPlacedEpsPS(seg))
            return WritePlacedEpsPS(seg, visible);
        // A kind without a writer shows where it lies; the page goes on.
        const lc::ErrCode err = PSPrintf("%s\n", "%%Unknown segment");
        return err == lc::kNoErr ? WritePlaceholderBoxPS(seg) : err;
    }
    }
}

lc::ErrCode ForEachPrintedObjectPS(HSTORELIST list, const ShortRect& page,
                                   const PRINTREC* record, bool selectedOnly,
                                   const PrintedObjectVisit& visit)
{
    if (list == 0)
        return lc::kNoErr;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    ctx.pageObjects = list;
    ctx.masterObjects = 0;
    bool haveLayer = false;
    std::int32_t layerKey = 0;
    bool layerShown = true;
    SEGITER it;
    InitSegIter(&it, ctx.store);
    for (SEGMENT* current = FirstSegment(&it, &ctx, kWalkObjects | kWalkReadOnly, 0, 1); current;
         current = NextSegment(&it, 1)) {
        // Writing a text block walks other lists: the object is worked on as a copy.
        SEGMENT seg;
        std::memcpy(&seg, current, sizeof seg);
        const std::int32_t key = seg.layerKey;
        // A run of objects on one layer asks for its visibility once.
        if (!haveLayer || key != layerKey) {
            layerKey = key;
            haveLayer = true;
            layerShown = IsLayerShown(key) != 0;
        }
        if (!layerShown || !PrintsOnPage(seg, page, record) ||
            (selectedOnly && !IsSegmentSelected(seg)))
            continue;
        const ShortRect visible =
            UsesImageClip(seg, record) ? GetImageClipRect(page, seg, record) : seg.bounds * page;
        if (lc::ErrCode err = visit(seg, visible, it.index); err != lc::kNoErr) {
            EndSegIter(&it);
            return err;
        }
    }
    return it.error;
}

lc::ErrCode WritePageObjectsPS(HSTORELIST list, const ShortRect& page, const PRINTREC* record,
                               bool selectedOnly)
{
    const std::int32_t listId = list != 0 ? FSGetListId(list) : 0;
    return ForEachPrintedObjectPS(
        list, page, record, selectedOnly,
        [listId](const SEGMENT& seg, const ShortRect& visible, std::int32_t index) {
            lc::ErrCode err = PollPrintCancel() ? kErrPrintCancelled : lc::kNoErr;
            PrintObjectEvent event{listId, index, seg.key};
            if (err == lc::kNoErr && SendPSSection(kEventBeforeObjectPrint, &event) == 0) {
                err = DispatchObjectPS(seg, visible);
                if (err == lc::kNoErr)
                    err = SendPSSection(kEventObjectPrinted, &event);
            }
            return err;
        });
}

HSTORELIST PrintedMasterObjectsPS()
{
    const DocumentState& pub = CurrentPub();
    const HSTORELIST masters = pub.masterObjects;
    return (pub.page.flags & kPageMasterItemsShown) != 0 && masters != 0 &&
                   masters != pub.pageObjects && FSGetListElementCount(masters) != 0
               ? masters
               : 0;
}

lc::ErrCode WritePageListsPS(const PRINTREC* record, bool selectedOnly)
{
    const ShortRect page = CurrentPrintPageRect();
    // The objects inside text and frames come back to the dispatch with the job's settings.
    struct RecordScope {
        const PRINTREC* saved = JobRecord();
        explicit RecordScope(const PRINTREC* r) { JobRecord() = r; }
        ~RecordScope() { JobRecord() = saved; }
        RecordScope(const RecordScope&) = delete;
        RecordScope& operator=(const RecordScope&) = delete;
    } scope(record);
    // Objects inside text come back here.
    CurrentPSTextOutput().writeObject = &WriteInlineObject;
    return ForEachPrintedPageListPS([&](HSTORELIST list) {
        return WritePageObjectsPS(list, page, record, selectedOnly);
    });
}

lc::ErrCode ForEachPrintedPageListPS(const std::function<lc::ErrCode(HSTORELIST list)>& walk)
{
    lc::ErrCode err = lc::kNoErr;
    if (const HSTORELIST masters = PrintedMasterObjectsPS(); masters != 0)
        err = walk(masters);
    return err == lc::kNoErr ? walk(CurrentPub().pageObjects) : err;
}
