#include "store/Segment.h"

#include <cstring>

namespace {

// Boxes, ellipses and polygons: the kinds that can be frames, and so carry thread links and a
// content offset.
bool IsFrameShapeKind(std::uint8_t kind)
{
    return kind == kSegKindBox || kind == kSegKindEllipse || kind == kSegKindPolygon;
}

// Locks the record whose key is `key` in a list of SEGMENT records. A list of any other
// record size is refused: its elements are shorter or longer than the 258 bytes every
// caller reads through the answer.
SEGMENT* LockSegmentByKey(HSTORELIST list, std::int32_t key)
{
    if (key == -1)
        return nullptr;
    const StoreListFields* fields = FSGetListFields(list);
    if (!fields || fields->elementSize != sizeof(SEGMENT))
        return nullptr;
    const std::int32_t index = FSIndexOfId(list, key);
    if (index < 0)
        return nullptr;
    return reinterpret_cast<SEGMENT*>(FSLockElement(list, index, 0));
}

}  // namespace

SEGMENT NewSegment(std::uint8_t kind)
{
    SEGMENT seg;
    std::memset(&seg, 0, sizeof seg);
    SetSegKind(&seg, kind);
    seg.wrapListId = -1;
    seg.transformRef = kNoTransform;
    seg.groupKey = -1;
    seg.contentKey = -1;
    seg.frameKey = -1;
    return seg;
}

SEGMENT* LockFrameContent(const SEGMENT* frame, HSTORELIST contentList)
{
    if (!frame || (frame->frameFlags & kFrameIsFrame) == 0)
        return nullptr;
    return LockSegmentByKey(contentList, frame->contentKey);
}

SEGMENT* LockContentFrame(const SEGMENT* content, HSTORELIST list)
{
    if (!content)
        return nullptr;
    return LockSegmentByKey(list, content->frameKey);
}

lc::ErrCode MarkListDirty(HSTORELIST list)
{
    if (!FSGetListFields(list))
        return lc::Fail(lc::kErrBadHandle);
    FSSetListChanged(list);
    return FSMarkModified(FSGetListCurrentBlock(list));
}

lc::ErrCode UnlockListRecord(HSTORELIST list)
{
    return FSReleaseElement(list);
}

bool IsSquareBox(const SEGMENT* seg)
{
    return seg && GetSegKind(*seg) == kSegKindBox && seg->box.corner == 0;
}

bool GetFrameLinkRef(const SEGMENT* seg, SEGREF* ref, bool next)
{
    if (!ref)
        return false;
    if (seg) {
        switch (GetSegKind(*seg)) {
        case kSegKindBox:
        case kSegKindEllipse:
            *ref = next ? seg->box.nextLink : seg->box.prevLink;
            break;
        case kSegKindPolygon:
            *ref = next ? seg->polygon.nextLink : seg->polygon.prevLink;
            break;
        default:
            break;
        }
    }
    return ref->key != -1;
}

void OffsetRect16(ShortRect* rect, ShortPoint delta)
{
    if (rect)
        rect->Offset(delta.h, delta.v);
}

bool RectContains16(const ShortRect* outer, const ShortRect* inner)
{
    if (!outer || !inner)
        return false;
    return inner->left >= outer->left && inner->top >= outer->top &&
           inner->right <= outer->right && inner->bottom <= outer->bottom;
}

bool SetFrameContentOffset(SEGMENT* seg, ShortPoint value)
{
    if (!seg || !IsFrameShapeKind(GetSegKind(*seg)))
        return false;
    if (GetSegKind(*seg) == kSegKindPolygon)
        seg->polygon.contentOffset = value;
    else
        seg->box.contentOffset = value;
    return true;
}
