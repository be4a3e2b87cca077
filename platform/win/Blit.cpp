// BitBlt and StretchBlt: sampling, monochrome and colour conversion, and the ternary raster
// operation. An unscaled blit between surfaces of the same depth reads the source rows in
// place; every other blit builds each source row first (sampled and converted), then runs
// the same kernel. When source and destination are one surface, the source is copied first so
// that an overlapping blit (a scroll) reads pixels from before the blit.
#include "platform/win/Gdi.h"

#include "platform/win/GdiInternal.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lc::win {
namespace {

// The source column (or row) sampled for destination pixel i of a run of `count`, or -1.
struct Sampler {
    std::vector<int> index;
    int first = 0;  // the valid destination pixels are [first, last)
    int last = 0;
};

// Destination pixels [lo, hi) of an extent starting at d0 with signed length dw map onto the
// source extent starting at s0 with signed length sw (pixels 0..limit-1 exist).
Sampler MakeSampler(int lo, int hi, int d0, int dw, int s0, int sw, int limit)
{
    Sampler s;
    s.index.resize(static_cast<std::size_t>(std::max(0, hi - lo)));
    s.first = hi - lo;
    s.last = 0;
    for (int i = lo; i < hi; ++i) {
        const double u = (i + 0.5 - d0) / dw;
        const int v = static_cast<int>(std::floor(s0 + u * sw));
        const bool ok = v >= 0 && v < limit;
        s.index[static_cast<std::size_t>(i - lo)] = ok ? v : -1;
        if (ok) {
            s.first = std::min(s.first, i - lo);
            s.last = std::max(s.last, i - lo + 1);
        }
    }
    return s;
}

}  // namespace

SignedRect SurfaceCorners(const DcState& s, const Target& target, int x, int y, int w, int h)
{
    const POINT a = ToDevice(s, {x, y});
    const POINT b = ToDevice(s, {x + w, y + h});
    return {a.x + target.originX, a.y + target.originY, b.x - a.x, b.y - a.y};
}

void BlitImage(const DeviceContext& dc, Target& target, SignedRect to, const SourceImage* source,
               SignedRect from, std::uint8_t rop3)
{
    if (to.w == 0 || to.h == 0)
        return;
    PatternSource pattern;
    if (UsesPattern(rop3) && !GetPatternOf(dc, target, dc.state.brush, &pattern))
        return;  // a null brush paints nothing
    const RECT destRect{std::min(to.x, to.x + to.w), std::min(to.y, to.y + to.h),
                        std::max(to.x, to.x + to.w), std::max(to.y, to.y + to.h)};
    PixRegion area(destRect);
    area.Intersect(target.clip);
    if (area.IsEmpty())
        return;
    const RECT box = area.Box();

    if (!source || !UsesSource(rop3)) {
        FillArea(target, area, rop3, pattern);
        return;
    }
    if (from.w == 0 || from.h == 0)
        return;

    const Sampler columns =
        MakeSampler(box.left, box.right, to.x, to.w, from.x, from.w, source->width);
    const Sampler rows = MakeSampler(box.top, box.bottom, to.y, to.h, from.y, from.h,
                                     source->height);
    if (columns.first >= columns.last || rows.first >= rows.last)
        return;
    area.Intersect(PixRegion(RECT{box.left + columns.first, box.top + rows.first,
                                  box.left + columns.last, box.top + rows.last}));

    // An overlapping source is read from a copy taken before any pixel changes.
    SourceImage src = *source;
    std::vector<std::uint32_t> snapshot;
    if (src.pixels == target.pixels) {
        snapshot.assign(src.pixels,
                        src.pixels + static_cast<std::ptrdiff_t>(src.stride) * src.height);
        src.pixels = snapshot.data();
    }

    const bool identityX = to.w == from.w && to.w > 0;
    const bool convert = src.mono != target.mono;
    const std::uint32_t fore = PixelOf(dc.state.textColor, false);
    const std::uint32_t back = PixelOf(dc.state.bkColor, false);
    std::vector<std::uint32_t> rowBuffer(static_cast<std::size_t>(box.right - box.left));

    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(area.Raw(), &count);
    for (int b = 0; b < count; ++b) {
        const int x1 = boxes[b].x1, x2 = boxes[b].x2;
        for (int y = boxes[b].y1; y < boxes[b].y2; ++y) {
            const int sy = rows.index[static_cast<std::size_t>(y - box.top)];
            const std::uint32_t* srcRow = src.pixels + static_cast<std::ptrdiff_t>(sy) * src.stride;
            std::uint32_t* dst = target.pixels + static_cast<std::ptrdiff_t>(y) * target.stride;
            const std::uint32_t* in = nullptr;
            if (identityX && !convert) {
                in = srcRow + columns.index[static_cast<std::size_t>(x1 - box.left)];
            } else {
                for (int x = x1; x < x2; ++x) {
                    std::uint32_t p = srcRow[columns.index[static_cast<std::size_t>(x - box.left)]];
                    if (convert) {
                        if (src.mono)
                            p = (p & 0x00FFFFFFu) == 0 ? fore : back;
                        else
                            p = (p & 0x00FFFFFFu) == (src.bkPixel & 0x00FFFFFFu) ? 0xFFFFFFFFu
                                                                                 : 0xFF000000u;
                    }
                    rowBuffer[static_cast<std::size_t>(x - x1)] = p;
                }
                in = rowBuffer.data();
            }
            ApplyRopRow(rop3, dst + x1, in, pattern, x1, y, x2 - x1);
        }
    }
}

namespace {

BOOL Blit(HDC dc, int x, int y, int width, int height, HDC sourceDc, int sourceX, int sourceY,
          int sourceWidth, int sourceHeight, DWORD rop, bool stretch)
{
    const auto rop3 = static_cast<std::uint8_t>((rop >> 16) & 0xFF);
    DeviceContext* context = nullptr;
    if (FindDc(dc, &context) != kNoErr)
        return FALSE;
    DeviceContext* sourceContext = nullptr;
    if (UsesSource(rop3) && FindDc(sourceDc, &sourceContext) != kNoErr)
        return FALSE;
    Target target;
    if (!GetTarget(*context, &target)) {
        if (context->kind == DcKind::Information)
            return TRUE;
        IgnoreCode(Fail(kErrBadHandle), "the window or bitmap behind the DC is gone");
        return FALSE;
    }
    SignedRect to = SurfaceCorners(context->state, target, x, y, width, height);
    if (!sourceContext) {
        BlitImage(*context, target, to, nullptr, {}, rop3);
        const RECT covered = Covered(to);
        NoteDrawn(*context, target, &covered);
        return TRUE;
    }
    Target sourceTarget;
    if (!GetTarget(*sourceContext, &sourceTarget)) {
        IgnoreCode(Fail(kErrRefused), "the source DC has no pixels");
        return FALSE;
    }
    SignedRect from = SurfaceCorners(sourceContext->state, sourceTarget, sourceX, sourceY,
                                     sourceWidth, sourceHeight);
    if (!stretch) {
        // BitBlt never mirrors: both rectangles are normalised.
        auto normalise = [](SignedRect& r) {
            if (r.w < 0) {
                r.x += r.w;
                r.w = -r.w;
            }
            if (r.h < 0) {
                r.y += r.h;
                r.h = -r.h;
            }
        };
        normalise(to);
        normalise(from);
        from.w = to.w;
        from.h = to.h;
    }
    SourceImage image;
    image.pixels = sourceTarget.pixels;
    image.stride = sourceTarget.stride;
    image.width = sourceTarget.width;
    image.height = sourceTarget.height;
    image.mono = sourceTarget.mono;
    image.bkPixel = PixelOf(sourceContext->state.bkColor, false);
    BlitImage(*context, target, to, &image, from, rop3);
    const RECT covered = Covered(to);
    NoteDrawn(*context, target, &covered);
    return TRUE;
}

}  // namespace

}  // namespace lc::win

using namespace lc;
using namespace lc::win;

BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD rop)
{
    return Blit(dc, x, y, width, height, source, sourceX, sourceY, width, height, rop, false);
}

BOOL StretchBlt(HDC dc, int x, int y, int width, int height, HDC source, int sourceX,
                int sourceY, int sourceWidth, int sourceHeight, DWORD rop)
{
    return Blit(dc, x, y, width, height, source, sourceX, sourceY, sourceWidth, sourceHeight,
                rop, true);
}
