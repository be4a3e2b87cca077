// Icons: PNG resources decoded by cairo into premultiplied ARGB pixels, kept in a table of
// their own, and drawn onto a DC's surface blended through their alpha in our own loop (the
// surfaces are RGB24; monochrome ones keep only black and white).
#include "platform/win/Gdi.h"

#include "platform/base/HandleSeeds.h"
#include "platform/win/GdiInternal.h"
#include "platform/win/Window.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace lc::win {
namespace {

constexpr int kMaxIconSide = 256;

// Premultiplied 0xAARRGGBB pixels, rows top first, no padding. Shared by an icon's copies.
struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

struct Icon {
    std::shared_ptr<const IconImage> image;
};

struct IconState : StatePart {
    static constexpr PartId kPart = PartId::Icons;
    HandleTable<Icon> icons{lc::kIconSeed};
};

IconState& Icons()
{
    return State().Part<IconState>();
}

std::uint32_t BigEndian32(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

// The size a PNG's header gives, read before anything is decoded so that a picture too
// large for an icon is refused without being unpacked; false when the bytes are no PNG.
bool PngSize(std::span<const std::uint8_t> bytes, int* width, int* height)
{
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // Signature, then the IHDR chunk: length 13, type, width, height.
    if (bytes.size() < 24 || std::memcmp(bytes.data(), kSignature, 8) != 0 ||
        BigEndian32(bytes.data() + 8) != 13 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
        return false;
    const std::uint32_t w = BigEndian32(bytes.data() + 16);
    const std::uint32_t h = BigEndian32(bytes.data() + 20);
    if (w < 1 || h < 1 || w > kMaxIconSide || h > kMaxIconSide)
        return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

struct PngReader {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
};

cairo_status_t ReadPngBytes(void* closure, unsigned char* out, unsigned int length)
{
    auto* reader = static_cast<PngReader*>(closure);
    if (length > reader->bytes.size() - reader->at)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, reader->bytes.data() + reader->at, length);
    reader->at += length;
    return CAIRO_STATUS_SUCCESS;
}

// Decodes a PNG of at most kMaxIconSide pixels a side; null when it is not one or is damaged.
std::shared_ptr<IconImage> DecodePng(std::span<const std::uint8_t> bytes)
{
    int width = 0, height = 0;
    if (!PngSize(bytes, &width, &height))
        return nullptr;
    PngReader reader{bytes, 0};
    cairo_surface_t* decoded = cairo_image_surface_create_from_png_stream(ReadPngBytes, &reader);
    std::shared_ptr<IconImage> image;
    if (cairo_surface_status(decoded) == CAIRO_STATUS_SUCCESS &&
        cairo_image_surface_get_width(decoded) == width &&
        cairo_image_surface_get_height(decoded) == height) {
        // Whatever layout cairo chose (opaque pictures come back without alpha), painted
        // onto premultiplied ARGB.
        cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        if (cairo_surface_status(argb) == CAIRO_STATUS_SUCCESS) {
            cairo_t* cr = cairo_create(argb);
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_set_source_surface(cr, decoded, 0, 0);
            cairo_paint(cr);
            const bool painted = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
            cairo_destroy(cr);
            cairo_surface_flush(argb);
            if (painted) {
                image = std::make_shared<IconImage>();
                image->width = width;
                image->height = height;
                image->pixels.resize(static_cast<std::size_t>(width) * height);
                const unsigned char* data = cairo_image_surface_get_data(argb);
                const int stride = cairo_image_surface_get_stride(argb);
                for (int y = 0; y < height; ++y)
                    std::memcpy(image->pixels.data() + static_cast<std::size_t>(y) * width,
                                data + static_cast<std::ptrdiff_t>(y) * stride,
                                static_cast<std::size_t>(width) * 4);
            }
        }
        cairo_surface_destroy(argb);
    }
    cairo_surface_destroy(decoded);
    return image;
}

HICON AddIcon(std::shared_ptr<const IconImage> image)
{
    auto icon = std::make_unique<Icon>();
    icon->image = std::move(image);
    const HICON handle = Icons().icons.Add(std::move(icon));
    if (handle == 0)
        IgnoreCode(Fail(kErrNoMemory), "the icon answers 0");
    return handle;
}

// One channel of a premultiplied source over an opaque destination.
std::uint32_t Over(std::uint32_t source, std::uint32_t destination, std::uint32_t alpha)
{
    return source + (destination * (255 - alpha) + 127) / 255;
}

std::uint32_t Blend(std::uint32_t source, std::uint32_t destination)
{
    const std::uint32_t a = source >> 24;
    if (a == 255)
        return 0xFF000000u | source;
    if (a == 0)
        return destination;
    std::uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= Over((source >> shift) & 0xFF, (destination >> shift) & 0xFF, a) << shift;
    return out;
}

// The source pixel of destination pixel `offset` of an extent `extent` pixels long, of a
// source `size` pixels long; nearest pixel centre.
int Sample(int offset, int extent, int size)
{
    return static_cast<int>((2LL * offset + 1) * size / (2LL * extent));
}

}  // namespace

int CountIcons()
{
    return static_cast<int>(Icons().icons.Count());
}

}  // namespace lc::win

using namespace lc::win;

HICON LoadIconA(HMODULE module, ResName name)
{
    const HRSRC found = FindResourceA(module, name, RT_ICON);
    if (found == 0) {
        lc::IgnoreCode(lc::Fail(lc::kErrRefused), "the icon answers 0");
        return 0;
    }
    const HGLOBAL loaded = LoadResource(module, found);
    const auto* bytes = static_cast<const std::uint8_t*>(LockResource(loaded));
    const DWORD size = SizeofResource(module, found);
    // The bytes stay with the module: the handle is only the way to them.
    std::shared_ptr<IconImage> image =
        bytes != nullptr ? DecodePng(std::span<const std::uint8_t>(bytes, size)) : nullptr;
    if (loaded != 0)
        FreeResource(loaded);
    if (!image) {
        lc::IgnoreCode(lc::Fail(lc::kErrRefused), "the icon answers 0");
        return 0;
    }
    return AddIcon(std::move(image));
}

HICON CopyIcon(HICON icon)
{
    Icon* found = nullptr;
    if (Icons().icons.Find(icon, &found) != lc::kNoErr)
        return 0;
    return AddIcon(found->image);
}

BOOL DestroyIcon(HICON icon)
{
    return Icons().icons.Remove(icon) == lc::kNoErr ? TRUE : FALSE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon)
{
    return DrawIconEx(dc, x, y, icon, 0, 0, 0, 0, DI_NORMAL | DI_DEFAULTSIZE);
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step,
                HBRUSH flickerFreeBrush, UINT flags)
{
    Icon* found = nullptr;
    if (Icons().icons.Find(icon, &found) != lc::kNoErr)
        return FALSE;
    if ((flags & DI_IMAGE) == 0 || (flags & ~(DI_NORMAL | DI_DEFAULTSIZE)) != 0 || step != 0 ||
        flickerFreeBrush != 0) {
        lc::IgnoreCode(lc::Fail(lc::kErrRefused), "the call answers FALSE");
        return FALSE;
    }
    const IconImage& image = *found->image;
    const bool systemSize = (flags & DI_DEFAULTSIZE) != 0;
    if (width == 0)
        width = systemSize ? GetSystemMetrics(SM_CXICON) : image.width;
    if (height == 0)
        height = systemSize ? GetSystemMetrics(SM_CYICON) : image.height;

    Canvas c;
    const Begin begin = BeginDrawing(dc, &c);
    if (begin != Begin::Draw)
        return begin == Begin::Nothing ? TRUE : FALSE;
    const SignedRect to = SurfaceCorners(c.dc->state, c.target, x, y, width, height);
    if (to.w == 0 || to.h == 0)
        return TRUE;
    PixRegion area(Covered(to));
    area.Intersect(c.target.clip);
    const int extentX = std::abs(to.w), extentY = std::abs(to.h);
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(area.Raw(), &count);
    for (int b = 0; b < count; ++b) {
        for (int py = boxes[b].y1; py < boxes[b].y2; ++py) {
            // A negative extent runs left or up from the corner and mirrors the icon.
            const int offsetY = to.h > 0 ? py - to.y : to.y - 1 - py;
            const std::uint32_t* row =
                image.pixels.data() +
                static_cast<std::size_t>(Sample(offsetY, extentY, image.height)) * image.width;
            std::uint32_t* dst =
                c.target.pixels + static_cast<std::ptrdiff_t>(py) * c.target.stride;
            for (int px = boxes[b].x1; px < boxes[b].x2; ++px) {
                const int offsetX = to.w > 0 ? px - to.x : to.x - 1 - px;
                const std::uint32_t blended =
                    Blend(row[Sample(offsetX, extentX, image.width)], dst[px]);
                dst[px] = c.target.mono ? PixelOf(ColorOf(blended), true) : blended;
            }
        }
    }
    return TRUE;
}
