/*
 * Turns page objects into rectangles that can be hit and outlined. AddObjectFrameRect stores a
 * rectangle with its matrix; HitTest takes the page point back through the inverse matrix, while
 * OutlineQuads takes the rectangle forward through the matrix. Both ask about the layer first, and
 * -1 there counts as shown.
 */
#include "hyperlinks/links/LinkFrames.h"

#include "foundation/ItemTransform.h"
#include "store/Layers.h"
#include "store/SegXformStore.h"

namespace {

bool Inside(const ShortRect& r, double x, double y)
{
    // With left 10 and right 20, x = 10 is inside and x = 20 is not, so rectangles sharing an edge
    // never both claim a point.
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace

void LinkSourceFrame::Offset(std::int16_t dx, std::int16_t dy)
{
    for (LinkFrameRect& r : rects) {
        r.rect.left = static_cast<std::int16_t>(r.rect.left + dx);
        r.rect.right = static_cast<std::int16_t>(r.rect.right + dx);
        r.rect.top = static_cast<std::int16_t>(r.rect.top + dy);
        r.rect.bottom = static_cast<std::int16_t>(r.rect.bottom + dy);
    }
}

bool LinkSourceFrame::HitTest(ShortPoint point) const
{
    if (layer != -1 && IsLayerShown(layer) == 0)
        return false;
    for (const LinkFrameRect& r : rects) {
        double x = point.h, y = point.v;
        if (r.transformed) {
            DMATRIX inverse{};
            FixToDMatrixInverse(r.matrix, inverse);
            // Both formulas need the original point, and x is overwritten before y is computed.
            const double px = x, py = y;
            x = inverse.a * px + inverse.c * py + inverse.tx;
            y = inverse.b * px + inverse.d * py + inverse.ty;
        }
        if (Inside(r.rect, x, y))
            return true;
    }
    return false;
}

std::vector<Quad> LinkSourceFrame::OutlineQuads() const
{
    std::vector<Quad> out;
    if (layer != -1 && IsLayerShown(layer) == 0)
        return out;
    for (const LinkFrameRect& r : rects) {
        Quad q{};
        if (r.transformed) {
            if (!XformRectToQuadChecked(r.rect, q, r.matrix))
                continue;
        } else {
            // The corners go round the edge in order, because DrawLinkFrames joins each to the
            // next.
            q.points[0] = {r.rect.left, r.rect.top};
            q.points[1] = {r.rect.left, r.rect.bottom};
            q.points[2] = {r.rect.right, r.rect.bottom};
            q.points[3] = {r.rect.right, r.rect.top};
        }
        out.push_back(q);
    }
    return out;
}

void AddObjectFrameRect(LinkSourceFrame* frame, const SEGMENT& seg, std::int16_t page)
{
    LinkFrameRect r;
    r.page = page;
    r.rect = seg.bounds;
    InitFixMatrix(r.matrix);
    if (SegHasXform(seg)) {
        SEGXFORM x{};
        // If the transform cannot be read, the bounds and the untransformed state set above stay.
        if (GetSegXform(GetCurrentSegXformContext(), &x, &seg) == lc::kNoErr) {
            r.rect = x.baseRect;
            BuildSegMatrix(x, r.matrix);
            r.transformed = true;
        }
    }
    frame->rects.push_back(r);
}
