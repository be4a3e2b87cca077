// Regions on pixman: sets of pixels kept as sorted bands of rectangles. Polygons are scan
// converted here (pixel centres inside the outline, by the fill rule), since pixman regions
// hold rectangles only.
#include "platform/win/Region.h"

#include "platform/win/GdiInternal.h"
#include "platform/win/WindowSurfaceInternal.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lc::win {

PixRegion::PixRegion(const RECT& r)
{
    // The extents go to pixman as unsigned sizes, so a reversed rectangle must be turned away
    // first: left 5 and right 3 would otherwise become a width of 4294967294. Both branches
    // initialise m_region, which the other members rely on.
    if (r.right > r.left && r.bottom > r.top)
        pixman_region32_init_rect(&m_region, r.left, r.top,
                                  static_cast<unsigned>(r.right - r.left),
                                  static_cast<unsigned>(r.bottom - r.top));
    else
        pixman_region32_init(&m_region);
}

PixRegion::PixRegion(const PixRegion& other)
{
    // pixman's copy writes into a region that is already initialised, because it may reuse or free
    // the storage found there. Copying into a raw m_region would read garbage.
    pixman_region32_init(&m_region);
    pixman_region32_copy(&m_region, other.Raw());
}

PixRegion& PixRegion::operator=(const PixRegion& other)
{
    if (this != &other)
        pixman_region32_copy(&m_region, other.Raw());
    return *this;
}

bool PixRegion::IsEmpty() const
{
    return !pixman_region32_not_empty(const_cast<pixman_region32_t*>(&m_region));
}

RECT PixRegion::Box() const
{
    // The extents of an empty pixman region can keep the position where it became empty, so
    // callers get zeros instead.
    if (IsEmpty())
        return {0, 0, 0, 0};
    const pixman_box32_t* box = pixman_region32_extents(const_cast<pixman_region32_t*>(&m_region));
    return {box->x1, box->y1, box->x2, box->y2};
}

int PixRegion::Kind() const
{
    if (IsEmpty())
        return NULLREGION;
    // The count is of rectangles after pixman's banding, not of the shapes put in: two boxes that
    // join into one rectangle are SIMPLEREGION, while an L shape needs two bands and is
    // COMPLEXREGION.
    return pixman_region32_n_rects(const_cast<pixman_region32_t*>(&m_region)) == 1
               ? SIMPLEREGION
               : COMPLEXREGION;
}

void PixRegion::Intersect(const PixRegion& other)
{
    // pixman lets the result be one of the operands, so the region is updated in place here and in
    // the members below.
    pixman_region32_intersect(&m_region, &m_region, other.Raw());
}

void PixRegion::Subtract(const PixRegion& other)
{
    pixman_region32_subtract(&m_region, &m_region, other.Raw());
}

void PixRegion::Unite(const PixRegion& other)
{
    pixman_region32_union(&m_region, &m_region, other.Raw());
}

void PixRegion::Translate(int dx, int dy)
{
    pixman_region32_translate(&m_region, dx, dy);
}

// Copies the handle's region into `out`, which the caller must have initialised. A bad handle
// leaves `out` empty, so no earlier contents can be taken for the answer.
bool RegionOf(HRGN region, pixman_region32_t* out)
{
    RegionObject* object = nullptr;
    if (FindObject(region, ObjectKind::Region, &object) != kNoErr) {
        pixman_region32_clear(out);
        return false;
    }
    pixman_region32_copy(out, object->region.Raw());
    return true;
}

// Replaces the pixels behind an existing handle. The handle stays the same and the caller keeps
// `in`, since its contents are copied.
bool SetRegionOf(HRGN region, const pixman_region32_t* in)
{
    RegionObject* object = nullptr;
    if (FindObject(region, ObjectKind::Region, &object) != kNoErr)
        return false;
    pixman_region32_copy(object->region.Raw(), const_cast<pixman_region32_t*>(in));
    return true;
}

namespace {

HRGN AddRegion(PixRegion region)
{
    auto object = std::make_unique<RegionObject>();
    object->region = std::move(region);
    // The table owns the object from here on. Callers hold the handle alone, and a null handle is
    // passed on to them as the failure value.
    const HRGN handle = Gdi().objects.Add(std::move(object));
    if (handle == kNullHandle)
        IgnoreCode(Fail(kErrNoMemory), "the object table is full");
    return handle;
}

RegionObject* RegionOrNull(HRGN region)
{
    RegionObject* object = nullptr;
    IgnoreCode(FindObject(region, ObjectKind::Region, &object), "answered as a failure value");
    return object;
}

// The spans of row `y` inside the polygon: the pixels whose sample point (the pixel's
// corner moved by `centre` both ways) lies inside it.
void RowSpans(const POINT* points, int count, int y, bool winding, double centre,
              std::vector<std::pair<double, int>>& crossings, std::vector<pixman_box32_t>& out)
{
    crossings.clear();
    const double cy = y + centre;
    for (int i = 0; i < count; ++i) {
        const POINT& a = points[i];
        const POINT& b = points[(i + 1) % count];
        // A horizontal edge has no single crossing with the row, and the division by b.y - a.y
        // below would be by zero. The edges next to it bound the span.
        if (a.y == b.y)
            continue;
        const bool down = b.y > a.y;
        const double y0 = down ? a.y : b.y;
        const double y1 = down ? b.y : a.y;
        // The edge holds its upper end but not its lower one, so a sample line through a vertex
        // shared by two descending edges meets it once. Counting it twice would flip the even-odd
        // test for the rest of the row.
        if (cy < y0 || cy >= y1)
            continue;
        const double x = a.x + (cy - a.y) * (static_cast<double>(b.x) - a.x) / (b.y - a.y);
        crossings.emplace_back(x, down ? 1 : -1);
    }
    // The walk below goes left to right, so crossings must be in order of x. The direction travels
    // with its x as the pair's second member.
    std::sort(crossings.begin(), crossings.end());
    int wind = 0;
    for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
        // For the rectangle (0,0) (4,0) (4,3) (0,3), row 0 sorts to crossings (0, -1) and (4, +1).
        // The sum is -1 after the first, which is inside, and with centre 0.5 the span runs from
        // ceil(-0.5) = 0 to ceil(3.5) = 4: pixels 0 to 3.
        wind += winding ? crossings[i].second : 1;
        const bool inside = winding ? wind != 0 : (wind & 1) != 0;
        if (!inside)
            continue;
        // Pixels whose sample point x + centre lies in [xa, xb).
        const int x0 = static_cast<int>(std::ceil(crossings[i].first - centre));
        const int x1 = static_cast<int>(std::ceil(crossings[i + 1].first - centre));
        if (x1 > x0)
            out.push_back({x0, y, x1, y + 1});
    }
}

}  // namespace

PixRegion PolygonRegion(const POINT* points, int count, bool winding, bool insideOutline)
{
    PixRegion result;
    if (count < 3)
        return result;
    LONG top = points[0].y, bottom = points[0].y;
    for (int i = 1; i < count; ++i) {
        top = std::min(top, points[i].y);
        bottom = std::max(bottom, points[i].y);
    }
    std::vector<std::pair<double, int>> crossings;
    std::vector<pixman_box32_t> boxes;
    // A point's pixel has its centre half a pixel further on: sampling the pixels at their
    // corners is sampling their centres against the polygon through the points' pixels.
    const double centre = insideOutline ? 0.0 : 0.5;
    // Row `bottom` can be left out for either sampling: its sample line lies on or below the
    // lowest point, and RowSpans excludes an edge's lower end.
    for (int y = top; y < bottom; ++y)
        RowSpans(points, count, y, winding, centre, crossings, boxes);
    // Spans of one row may overlap under the winding rule; pixman merges them while it
    // builds the region.
    if (!boxes.empty()) {
        // init_rects overwrites the structure without freeing it, so the empty region is finished
        // first. If it fails, the region is initialised again, so the destructor and the caller
        // still get a valid, empty one.
        pixman_region32_fini(result.Raw());
        if (!pixman_region32_init_rects(result.Raw(), boxes.data(),
                                        static_cast<int>(boxes.size())))
            pixman_region32_init(result.Raw());
    }
    return result;
}

// Maps a region in logical units to the surface through a DC's mapping.
PixRegion MapRegionToSurface(const DcState& s, const PixRegion& region, const Target& target)
{
    PixRegion out;
    // Equal extents mean a scale of 1, so moving the region whole is exact. With windowOrg.x 10,
    // viewportOrg.x 30 and originX 5, x = 12 lands on 12 + 30 - 10 + 5 = 37.
    if (s.windowExt.cx == s.viewportExt.cx && s.windowExt.cy == s.viewportExt.cy) {
        out = region;
        out.Translate(s.viewportOrg.x - s.windowOrg.x + target.originX,
                      s.viewportOrg.y - s.windowOrg.y + target.originY);
        return out;
    }
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(region.Raw(), &count);
    for (int i = 0; i < count; ++i) {
        RECT r = ToDeviceRect(s, boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2);
        r.left += target.originX;
        r.right += target.originX;
        r.top += target.originY;
        r.bottom += target.originY;
        // Boxes are mapped one by one and may meet or overlap once scaled; uniting them merges
        // that. A box left without width or height adds nothing, as PixRegion makes it empty.
        out.Unite(PixRegion(r));
    }
    return out;
}

}  // namespace lc::win

using namespace lc;
using namespace lc::win;

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    return AddRegion(PixRegion(RECT{left, top, right, bottom}));
}

HRGN CreateRectRgnIndirect(const RECT* rect)
{
    if (!rect) {
        IgnoreCode(Fail(kErrRefused), "null rectangle");
        return kNullHandle;
    }
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode)
{
    // A null list passes only with a count of 0, which PolygonRegion answers with an empty region.
    if ((count > 0 && !points) || count < 0 || (fillMode != ALTERNATE && fillMode != WINDING)) {
        IgnoreCode(Fail(kErrRefused), "bad polygon");
        return kNullHandle;
    }
    return AddRegion(PolygonRegion(points, count, fillMode == WINDING));
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode)
{
    RegionObject* d = RegionOrNull(dest);
    RegionObject* a = RegionOrNull(src1);
    // RGN_COPY lets the first source stand in for the second, so src2 is not looked up and a stale
    // or null handle there does no harm.
    RegionObject* b = mode == RGN_COPY ? a : RegionOrNull(src2);
    // The handles are all resolved before anything is written, so a failure leaves dest as it was.
    if (!d || !a || !b)
        return RGN_ERROR;
    pixman_region32_t* out = d->region.Raw();
    pixman_region32_t* ra = a->region.Raw();
    pixman_region32_t* rb = b->region.Raw();
    switch (mode) {
    case RGN_AND: pixman_region32_intersect(out, ra, rb); break;
    case RGN_OR: pixman_region32_union(out, ra, rb); break;
    case RGN_DIFF: pixman_region32_subtract(out, ra, rb); break;
    case RGN_COPY: pixman_region32_copy(out, ra); break;
    case RGN_XOR: {
        PixRegion both;
        // The overlap is taken before `out` is written, because dest may be the same region as a
        // source and the union would then destroy an operand.
        pixman_region32_intersect(both.Raw(), ra, rb);
        pixman_region32_union(out, ra, rb);
        pixman_region32_subtract(out, out, both.Raw());
        break;
    }
    default:
        IgnoreCode(Fail(kErrRefused), "unknown combine mode");
        return RGN_ERROR;
    }
    return d->region.Kind();
}

int OffsetRgn(HRGN region, int dx, int dy)
{
    RegionObject* object = RegionOrNull(region);
    if (!object)
        return RGN_ERROR;
    object->region.Translate(dx, dy);
    return object->region.Kind();
}

int GetRgnBox(HRGN region, RECT* out)
{
    RegionObject* object = RegionOrNull(region);
    if (!object || !out)
        return RGN_ERROR;
    *out = object->region.Box();
    return object->region.Kind();
}

BOOL PtInRegion(HRGN region, int x, int y)
{
    RegionObject* object = RegionOrNull(region);
    if (!object)
        return FALSE;
    return pixman_region32_contains_point(object->region.Raw(), x, y, nullptr) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN region, const RECT* rect)
{
    RegionObject* object = RegionOrNull(region);
    if (!object || !rect)
        return FALSE;
    // The rectangle is cut down to the region and anything left counts. Rectangles sharing just an
    // edge do not meet: (10,0,20,10) against a region of (0,0,10,10) answers FALSE.
    PixRegion probe(*rect);
    probe.Intersect(object->region);
    return probe.IsEmpty() ? FALSE : TRUE;
}

BOOL EqualRgn(HRGN a, HRGN b)
{
    RegionObject* ra = RegionOrNull(a);
    RegionObject* rb = RegionOrNull(b);
    if (!ra || !rb)
        return FALSE;
    return pixman_region32_equal(ra->region.Raw(), rb->region.Raw()) ? TRUE : FALSE;
}

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom)
{
    RegionObject* object = RegionOrNull(region);
    if (!object)
        return FALSE;
    object->region = PixRegion(RECT{left, top, right, bottom});
    return TRUE;
}

namespace {

// Applies `rop3` with `brush` (0: no pattern needed) over the region on the DC.
BOOL DrawRegion(HDC dc, const PixRegion& region, HBRUSH brush, std::uint8_t rop3)
{
    DeviceContext* context = nullptr;
    if (FindDc(dc, &context) != kNoErr)
        return FALSE;
    Target target;
    // A DC with no pixels behind it draws nothing, and for an information DC that counts as
    // success.
    if (!GetTarget(*context, &target))
        return context->kind == DcKind::Information ? TRUE : FALSE;
    PatternSource pattern;
    // GetPatternOf also answers false for a null-style brush, so drawing nothing is a success when
    // the handle is 0 or still names an object. A stale handle fails.
    if (UsesPattern(rop3) && !GetPatternOf(*context, target, brush, &pattern))
        return brush == kNullHandle || Gdi().objects.Lookup(brush) ? TRUE : FALSE;
    PixRegion area = MapRegionToSurface(context->state, region, target);
    // The clip must be applied before FillArea, which writes the pixels of the boxes it is given
    // without checking them against the surface.
    area.Intersect(target.clip);
    // FillArea passes no source row, so rop3 must not depend on the source. 0xF0, 0x55 and the
    // bytes from Rop3OfRop2 all meet this.
    FillArea(target, area, rop3, pattern);
    const RECT covered = area.Box();
    NoteDrawn(*context, target, &covered);
    return TRUE;
}

}  // namespace

BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush)
{
    RegionObject* object = RegionOrNull(region);
    Brush* b = nullptr;
    // The brush is checked here because DrawRegion would answer TRUE, with nothing drawn, for a
    // null handle or a live object of another kind.
    if (!object || FindObject(brush, ObjectKind::Brush, &b) != kNoErr)
        return FALSE;
    return DrawRegion(dc, object->region, brush, 0xF0);
}

BOOL PaintRgn(HDC dc, HRGN region)
{
    RegionObject* object = RegionOrNull(region);
    DeviceContext* context = nullptr;
    if (!object || FindDc(dc, &context) != kNoErr)
        return FALSE;
    // The binary mode is widened to a ternary byte: mode 13 gives table 12, whose bits 2 and 3 are
    // the pen's, and so 0xF0, a plain pattern copy.
    return DrawRegion(dc, object->region, context->state.brush,
                      Rop3OfRop2(context->state.rop2));
}

BOOL InvertRgn(HDC dc, HRGN region)
{
    RegionObject* object = RegionOrNull(region);
    if (!object)
        return FALSE;
    // 0x55 is the inverse of the destination whatever the pattern, so no brush is needed.
    return DrawRegion(dc, object->region, kNullHandle, 0x55);
}

BOOL FrameRgn(HDC dc, HRGN region, HBRUSH brush, int width, int height)
{
    RegionObject* object = RegionOrNull(region);
    Brush* b = nullptr;
    if (!object || FindObject(brush, ObjectKind::Brush, &b) != kNoErr || width < 1 ||
        height < 1) {
        IgnoreCode(Fail(kErrRefused), "bad frame");
        return FALSE;
    }
    // The interior is what stays inside after moving the region by the frame's width and
    // height each way; the frame is the rest.
    PixRegion interior = object->region;
    // On a 10 x 10 region with width 2 and height 1, the moves sideways leave x from 2 to 8 and
    // the moves up and down leave y from 1 to 9. A region no wider than twice the width has no
    // interior and is painted whole.
    const int shifts[4][2] = {{width, 0}, {-width, 0}, {0, height}, {0, -height}};
    for (const auto& shift : shifts) {
        PixRegion moved = object->region;
        moved.Translate(shift[0], shift[1]);
        interior.Intersect(moved);
    }
    PixRegion frame = object->region;
    frame.Subtract(interior);
    return DrawRegion(dc, frame, brush, 0xF0);
}
