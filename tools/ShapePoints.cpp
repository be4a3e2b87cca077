#include "tools/ShapePoints.h"

#include "tools/ToolTransform.h"

#include "store/PageRecords.h"
#include "store/PointLists.h"
#include "store/PubContext.h"

lc::ErrCode OpenStoredPoints(std::int16_t id, std::int16_t writable, HSTORELIST* list)
{
    *list = 0;
    if (lc::ErrCode err = FSOpenList(CurrentPub().store, id, writable, list))
        return err;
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
    if (seg)
        *out = *seg;
    EndSegIter(&it);
    return seg != nullptr;
}
