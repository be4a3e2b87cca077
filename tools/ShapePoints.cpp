/*
 * Gives the shape tools checked access to stored point lists and object records, and turns mouse
 * positions into page points. Point lists pass one type and record-size check before any point is
 * read, and an object is handed over as a copy. A drag polls the mouse until the buttons are up
 * and puts each device position through the same snap and clamp.
 */
#include "tools/ShapePoints.h"

#include "tools/ToolTransform.h"

#include "view/DrawDC.h"
#include "view/MouseTracking.h"
#include "view/Rulers.h"
#include "view/ViewTransform.h"

#include "store/PageRecords.h"
#include "store/PointLists.h"
#include "store/PubContext.h"

#include <algorithm>

lc::ErrCode OpenStoredPoints(std::int16_t id, std::int16_t writable, HSTORELIST* list)
{
    *list = 0;
    if (lc::ErrCode err = FSOpenList(CurrentPub().store, id, writable, list))
        return err;
    // Both must match, because the records end up as ShortPoint elements. On a mismatch the handle
    // is closed here, so the caller has nothing to release.
    if (FSGetListType(*list) != kPointRecordType || FSGetListElementSize(*list) != kPointRecordSize) {
        lc::IgnoreCode(CloseListHandle(list), "the list is refused unread");
        return lc::Fail(kErrStoreWrongType);
    }
    return lc::kNoErr;
}

lc::ErrCode ReadStoredPoints(std::int16_t id, std::vector<ShortPoint>* out)
{
    out->clear();
    HSTORELIST list = 0;
    if (lc::ErrCode err = OpenStoredPoints(id, 0, &list))
        return err;
    const lc::ErrCode err = ReadPointList(list, out);
    lc::IgnoreCode(CloseListHandle(&list), "a read-only list");
    if (err != lc::kNoErr)
        out->clear();
    return err;
}

bool FindShapeRecord(const SEGPOS& pos, SEGMENT* out)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.pageObjects == 0)
        return false;
    SEGITER it;
    const SEGMENT* seg = SegmentAtPos(&it, &ctx, &pos);
    // seg is reached through the iterator, so the record is copied before the iterator ends.
    if (seg)
        *out = *seg;
    EndSegIter(&it);
    return seg != nullptr;
}

ShortPoint SnappedPagePoint(ShortPoint device)
{
    ShortPoint s = device;
    static_cast<void>(SnapDevicePoint(&device, &s, kSnapModeAll));
    const ShortRect lim = PasteboardLessMargins();
    return {std::clamp(DeviceToPageX(s.h), lim.left, lim.right),
            std::clamp(DeviceToPageY(s.v), lim.top, lim.bottom)};
}

ShortPoint TrackPagePoint(ShortPoint press, const std::function<void(ShortPoint)>& redraw)
{
    const HWND window = CurrentPub().windowParts.window;
    const bool drawing = window != 0 && PushWindowDC(window) != 0;
    ShortPoint page = SnappedPagePoint(press);
    if (drawing)
        redraw(page);
    ShortPoint device = press;
    while (window != 0 && GetDragState(window, &device) != 0) {
        const ShortPoint next = SnappedPagePoint(device);
        if (next.h == page.h && next.v == page.v)
            continue;
        // The callback toggles: the old point is passed again to take its feedback away before the
        // new one is shown.
        if (drawing)
            redraw(page);
        page = next;
        if (drawing)
            redraw(page);
    }
    if (drawing) {
        redraw(page);
        PopWindowDC(window);
    }
    return page;
}
