// What the frame files (FrameContent, FrameSelection, FrameRefit, FrameMaintenance,
// FrameDrawing) share: finding records by key without disturbing a caller's lock, walks over
// the page's objects that copy what they find, the frame tests a content mirrors, and the
// geometry of a frame's own space. Used only inside store/.
//
// A frame's space is its placed base space: the base rectangle of its transform with its
// (left, top) corner on the reference point, before the rotation, skew and flip turn it
// about that point. Alignment, fitting and text shapes are worked out there; a page point
// p and a space point q are related by p = ref + L (q - ref), L the transform's angles. For
// an object without a transform the space is the page and its rectangle its bounds.
#pragma once

#include "foundation/Geometry.h"
#include "foundation/Matrix.h"
#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "store/SegXformStore.h"
#include "store/Segment.h"

#include <cstdint>
#include <vector>

struct PUBCONTEXT;

namespace frameinternal {

// The caller's context, or the current publication's copied into *local.
PUBCONTEXT* ContextOr(PUBCONTEXT* ctx, PUBCONTEXT* local);

// The element of `list` whose key is `key`, locked in that handle; null when there is none.
SEGMENT* LockByKey(HSTORELIST list, std::int32_t key);
// A copy of the element with `key`; false when there is none.
bool ReadByKey(HSTORELIST list, std::int32_t key, SEGMENT* out);

// Releases the element a handle holds locked when the scope ends.
class ElementLock {
public:
    ElementLock(HSTORELIST list, SEGMENT* seg) : m_list(list), m_seg(seg) {}
    ~ElementLock() { Release(); }
    ElementLock(const ElementLock&) = delete;
    ElementLock& operator=(const ElementLock&) = delete;
    SEGMENT* Get() const { return m_seg; }
    void Release();
    // Takes over an element locked in the same list since.
    void Hold(SEGMENT* seg) { m_seg = seg; }

private:
    HSTORELIST m_list;
    SEGMENT* m_seg;
};

// A handle of its own on an open list, so that one element can be locked while the caller
// keeps another of the same list locked through its handle; closed when the scope ends.
//
//   OwnHandle page(ctx->store, ctx->pageObjects);
//   if (page.Error() != lc::kNoErr) return page.Error();
//   SEGMENT* counterpart = LockSegCounterpart(content, page.Get());
class OwnHandle {
public:
    // `store` is the store that holds the list.
    OwnHandle(HSTORE store, HSTORELIST list);
    ~OwnHandle();
    OwnHandle(const OwnHandle&) = delete;
    OwnHandle& operator=(const OwnHandle&) = delete;
    HSTORELIST Get() const { return m_list; }
    lc::ErrCode Error() const { return m_error; }

private:
    HSTORELIST m_list = 0;
    lc::ErrCode m_error = lc::kNoErr;
};

// The list that holds a frame's content: the context's frame-content list, or the internal
// clipboard slot's for a frame the clipboard holds (the edit table; kErrServiceMissing
// without it).
lc::ErrCode GetContentListOf(const SEGMENT& frame, const PUBCONTEXT& ctx, HSTORELIST* list);

// A reference to the object `key` of ctx's page list: its list id, its index there (-1 when
// it is not there) and the state of an object position.
SEGREF RefOnPage(const PUBCONTEXT& ctx, std::int32_t key);

// Refits the content of the frame `key` of ctx's page list (RefitFrameContent) and marks the
// frame's record changed, locking it again by key since the refit may lock other records of
// the list. kErrRefused when the frame is not there.
lc::ErrCode RefitFrameByKey(PUBCONTEXT* ctx, std::int32_t key);

// The kinds that may be frames: boxes, ellipses and polygons.
bool IsFrameShapeKind(std::uint8_t kind);
// A frame holding a content (its key is not -1).
bool HasFrameContent(const SEGMENT& seg);

// What a frame's content mirrors of the frame: frame-flag bits 8 (on the pasteboard) and 9
// (on the left page) from the frame's own tests.
std::uint16_t FrameTestBits(const SEGMENT& frame);
// Gives `content` the bits above.
void TakeFrameTestBits(SEGMENT* content, const SEGMENT& frame);

// Copies of the objects of ctx's page list (not inline objects, not frame contents) that
// `accept` takes, in list order or backwards; the walk's store error.
lc::ErrCode CollectPageObjects(PUBCONTEXT* ctx, bool (*accept)(const SEGMENT&), bool backwards,
                               std::vector<SEGMENT>* out);
// A selected frame: the frame bit on a box, ellipse or polygon that is selected on its own or
// as a member of a selected group.
bool IsSelectedFrame(const SEGMENT& seg);

// ---- A frame's space ------------------------------------------------------------------------

struct PlacedSpace {
    ShortRect rect;   // the placed base rectangle
    ShortPoint ref;   // its (left, top) corner, the transform's reference point
    bool turned = false;   // the object has a transform: the matrices below are not identities
    FIXMATRIX linear;   // the transform's angles
    FIXMATRIX inverse;
};
// The store's code of the transform list.
lc::ErrCode GetPlacedSpace(const SegXformContext& xctx, const SEGMENT& seg, PlacedSpace* out);
ShortPoint SpaceToPage(const PlacedSpace& space, ShortPoint q);
ShortPoint PageToSpace(const PlacedSpace& space, ShortPoint p);
// A vector through the linear part of m.
ShortPoint MapVector(const FIXMATRIX& m, ShortPoint v);
// The (left, top) corner of seg's placed base rectangle, on the page.
lc::ErrCode GetPlacedTopLeft(const SegXformContext& xctx, const SEGMENT& seg, ShortPoint* out);

// Moves an object on the page by `delta`: its bounds, a line's end points, a polygon's points
// when it has no transform, a stored transform's reference point, an implicit transform's
// rectangle and point. The store's code; nothing of the record is changed when the transform
// or the points cannot be written.
lc::ErrCode OffsetSegOnPage(const SegXformContext& xctx, SEGMENT* seg, ShortPoint delta);

// The interior of a frame in its space: its placed base rectangle less the edge of its stroke
// and the insets (a square-cornered box each inset on its side, other shapes the top inset on
// every side). The edge is (weight + 32) >> 6 for a weight above 63, else 1; without
// `withEdge` it is 0.
ShortRect FrameInterior(const SEGMENT& frame, const ShortRect& placed, bool withEdge);

// 16-bit helpers.
inline std::int16_t Coord(std::int32_t value)
{
    return static_cast<std::int16_t>(value);
}
inline ShortPoint Minus(ShortPoint a, ShortPoint b)
{
    return ShortPoint(Coord(a.h - b.h), Coord(a.v - b.v));
}
inline ShortPoint Plus(ShortPoint a, ShortPoint b)
{
    return ShortPoint(Coord(a.h + b.h), Coord(a.v + b.v));
}

}   // namespace frameinternal
