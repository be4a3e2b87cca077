// Screen drawing services: colours, greeking, page fills, off-screen buffers and the area
// buffer, the text blocks under an area, scripts of character sets and the typing pointer.
//
// The area buffer is one program-wide off-screen buffer that stands in for the current
// drawing DC between BeginAreaBuffer and EndAreaBuffer. It is kept between uses and resized
// (a smaller area keeps the buffer), so a run of redraws while typing makes it once; it is
// freed by DiscardAreaBuffer (the edited block is cleared, the view changes).
#include "view/ScreenServices.h"

#include "view/AppPalette.h"
#include "view/DrawDC.h"
#include "view/DrawPipeline.h"
#include "view/PageGuides.h"
#include "view/ScreenText.h"
#include "view/ViewTransform.h"

#include "foundation/Scripts.h"
#include "store/PageRecords.h"
#include "store/services/StoryEditorServices.h"
#include "store/services/ViewServices.h"

#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/Palette.h"
#include "platform/win/Region.h"

#include <algorithm>

namespace {

constexpr std::uint16_t kSegDrawable = 0x0100;          // drawn by the object loop
constexpr std::uint16_t kPageShowsMasterItems = 0x0008;
constexpr std::int32_t kAreaBufferSlack = 10;           // extra rows a new buffer is made with
constexpr std::int32_t kMasterSpill = 1440;             // master items may spill one inch

// One program-wide instance. areaCurrent and realDC belong together: BeginAreaBuffer sets both and
// EndAreaBuffer clears both, while the buffer in area lives on between uses.
struct ScreenState {
    // The last screen text colour, and the COLORREF it was set with.
    std::int16_t lastColor = kNoScreenTextColor;
    std::int16_t lastTint = kNoScreenTextTint;
    COLORREF lastColorRef = 0;
    // The area buffer: the buffer, the DC and window it stands in for, the area.
    OffscreenBuffer area{};
    bool areaCurrent = false;
    HDC realDC = 0;
    RECT areaRect{};
    // The pointer hidden by ObscureCursor.
    std::int16_t cursorHidden = 0;
    POINT cursorAt{};
    ScreenCursorHooks cursorHooks{};
    std::int16_t systemScript = -1;   // -1: not set, the code page's script serves
};

// The state is built on the first call, so nothing here depends on the order in which statics of
// other source files are initialised.
ScreenState& State()
{
    static ScreenState state;
    return state;
}

// Sorts the corners after the conversion, so the result runs left to right and top to bottom even
// if the view transform swaps them: device edges 300 and 120 give left 120, right 300.
RECT DeviceRectOf(const ShortRect& page)
{
    ShortRect device{};
    PageRectToDevice(&page, &device);
    return RECT{std::min(device.left, device.right), std::min(device.top, device.bottom),
                std::max(device.left, device.right), std::max(device.top, device.bottom)};
}

// Inverted rectangles count as empty too, which is how a failed intersection from IntersectRects
// is recognised.
bool IsEmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Disjoint inputs give an inverted rectangle, not a zero one: 0..100 with 150..200 gives left 150,
// right 100. Callers must test the result with IsEmptyRect before drawing.
RECT IntersectRects(const RECT& a, const RECT& b)
{
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

// A DC to learn the display's depth from: the current drawing DC, else the screen's.
struct DepthOf {
    // These values stand when no DC can be had, so a size estimate is still possible.
    int planes = 1;
    int bits = 32;
    DepthOf()
    {
        HDC dc = CurrentDrawDC();
        HDC own = 0;
        if (dc == 0)
            dc = own = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
        if (dc != 0) {
            planes = std::max(GetDeviceCaps(dc, PLANES), 1);
            bits = std::max(GetDeviceCaps(dc, BITSPIXEL), 1);
        }
        // Only the information context made here is deleted; the current drawing DC is borrowed.
        if (own != 0)
            DeleteDC(own);
    }
};

// Visits every SEGMENT of `list`; the visitor answers false to stop. The element is locked
// while visited (the visitor may change it and mark the list dirty).
template <typename Visit>
lc::ErrCode ForEachSegment(HSTORELIST list, Visit visit)
{
    // A null list counts as an empty one, so callers may pass a publication's list without testing
    // it.
    if (list == 0)
        return lc::kNoErr;
    // The count is read once, so a visitor may change elements but must not add or remove any.
    const std::int32_t count = static_cast<std::int32_t>(FSGetListElementCount(list));
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint8_t* element = nullptr;
        if (lc::ErrCode err = FSReadElement(list, i, &element, nullptr); err != lc::kNoErr)
            return err;
        const bool goOn = visit(reinterpret_cast<SEGMENT*>(element));
        // Released before goOn is tested, so a visitor that stops early leaves no element locked.
        // The SEGMENT pointer must not be kept after the visit; visitors copy what they need.
        lc::IgnoreCode(FSReleaseElement(list), "the element locked just above");
        if (!goOn)
            break;
    }
    return lc::kNoErr;
}

bool IsPictureKind(std::uint8_t kind)
{
    // The middle test relies on the numeric order of the kinds: whatever lies from kSegKindImage
    // to kSegKindBuiltInGraphic counts as a picture.
    return kind == kSegKindEmbedded || (kind >= kSegKindImage && kind <= kSegKindBuiltInGraphic) ||
           kind == kSegKindLast;
}

// The pages of the spread on show (one or two rectangles).
int PagesOnShow(ShortRect pages[2])
{
    const DocumentState& pub = CurrentPub();
    const ShortRect both[2] = {pub.settings.leftPage, pub.settings.rightPage};
    // The two flags become indexes into both. With both pages present they are 0 and 1 and two
    // rectangles are filled; a lone left page gives 0 and 0, a lone right page 1 and 1, and then
    // pages[1] is not written.
    const int first = pub.leftPageAbsent != 0 ? 1 : 0;
    const int last = pub.rightPagePresent != 0 ? 1 : 0;
    pages[0] = both[first];
    if (last == first)
        return 1;
    pages[1] = both[last];
    return 2;
}

// The display colour of the paper, white when it cannot be read.
COLORREF PaperColor(HDC dc)
{
    COLORREF fg = RGB(255, 255, 255);
    COLORREF bg = RGB(255, 255, 255);
    if (GetDrawColors(lc::kColorPaper, kFullTint, &fg, &bg) != lc::kNoErr)
        return RGB(255, 255, 255);
    return ToPaletteColor(fg, dc);
}

}  // namespace

// ---- output state ----

bool IsOutputPrinting()
{
    // When the view services or their isPrinting entry are missing, the answer is "not printing",
    // so screen drawing goes ahead.
    const ViewServices* view = nullptr;
    if (GetServices(&view) != lc::kNoErr || view->isPrinting == nullptr)
        return false;
    return view->isPrinting();
}

// ---- colours and simple shapes ----

void DrawColouredLine(HDC dc, std::int16_t colorId, std::int16_t tint, std::int32_t width,
                      ShortPoint from, ShortPoint to, const FIXMATRIX* transform)
{
    if (dc == 0 || IsOutputPrinting())
        return;
    // The transform works in page space and so comes before the conversion to device coordinates.
    // Both points are by-value copies, and the caller's stay as they were.
    if (transform != nullptr) {
        // A point off the page space is drawn at its clamped place.
        static_cast<void>(XformPointChecked(from, *transform));
        static_cast<void>(XformPointChecked(to, *transform));
    }
    ShortPoint a{};
    ShortPoint b{};
    PagePointToDevice(&from, &a);
    PagePointToDevice(&to, &b);
    COLORREF fg = 0;
    COLORREF bg = 0;
    lc::IgnoreCode(GetDrawColors(colorId, tint, &fg, &bg), "black when it cannot be read");
    // The width goes to the pen as given, without the view scale that the end points get; zero or
    // negative widths become 1.
    const HPEN pen = CreatePen(PS_SOLID, std::max(width, 1), ToPaletteColor(fg, dc));
    if (pen == 0)
        return;
    const HGDIOBJ oldPen = SelectObject(dc, pen);
    const int oldRop = SetROP2(dc, R2_COPYPEN);
    MoveToEx(dc, a.h, a.v, nullptr);
    // LineTo stops short of its end point, so the pixel at b is not drawn.
    LineTo(dc, b.h, b.v);
    SetROP2(dc, oldRop);
    // The pen has to leave the DC before DeleteObject, because GDI does not delete a pen that is
    // still selected.
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

void FillLightGrey(HDC dc, const RECT& area)
{
    if (dc == 0 || IsOutputPrinting())
        return;
    // A stock brush is shared by the system and needs no DeleteObject.
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
}

// Sets the text colour and records it for EnsureScreenTextColor. An error from GetDrawColors is
// returned only at the end, after a colour has been set and recorded, so the DC and the record
// agree even then.
lc::ErrCode SetScreenTextColor(HDC dc, std::int16_t colorId, std::int16_t tint)
{
    if (dc == 0)
        return lc::Fail(lc::kErrRefused);
    COLORREF fg = RGB(0, 0, 0);
    COLORREF bg = RGB(255, 255, 255);
    const lc::ErrCode err = GetDrawColors(colorId, tint, &fg, &bg);
    // Palette-relative colours are resolved through the palette selected in the DC, so the
    // application's palette goes in before SetTextColor. It is still selected on return.
    if (IsPaletteDisplay() && GetAppPalette() != 0)
        SelectPalette(dc, GetAppPalette(), FALSE);
    const COLORREF colour = ToPaletteColor(fg, dc);
    SetTextColor(dc, colour);
    ScreenState& s = State();
    s.lastColor = colorId;
    s.lastTint = tint;
    s.lastColorRef = colour;
    return err;
}

// Skips the work when colour and tint match the last ones set. The GetTextColor test also catches
// a different DC, or one whose text colour was changed or restored elsewhere, where the record
// alone would wrongly report a match.
lc::ErrCode EnsureScreenTextColor(HDC dc, std::int16_t colorId, std::int16_t tint)
{
    const ScreenState& s = State();
    if (s.lastColor == colorId && s.lastTint == tint && dc != 0 &&
        GetTextColor(dc) == s.lastColorRef)
        return lc::kNoErr;
    return SetScreenTextColor(dc, colorId, tint);
}

void GetLastScreenTextColor(std::int16_t* colorId, std::int16_t* tint)
{
    if (colorId)
        *colorId = State().lastColor;
    if (tint)
        *tint = State().lastTint;
}

// Puts the "none" values back, so the next EnsureScreenTextColor for a real colour sets it afresh
// whatever the DC holds.
void ForgetScreenTextColor()
{
    State().lastColor = kNoScreenTextColor;
    State().lastTint = kNoScreenTextTint;
    State().lastColorRef = 0;
}

// Only ever raises: a limit of 12 stays 12 for value 9 and becomes 15 for value 15. A null limit
// is ignored.
void RaiseAtLeast(std::int16_t* limit, std::int16_t value)
{
    if (limit && *limit < value)
        *limit = value;
}

// Decides whether text is too small on screen to be drawn as letters. Printing, and any zoom of
// 256 or less, answers false before sizes are looked at.
bool IsGreeked(const lc::TypeSpec& spec)
{
    if (IsOutputPrinting() || CurrentViewTransform().zoom <= 256)
        return false;
    // Doubled in 32 bits and clamped, so the cast to 16 bits below cannot wrap: a size of 20000
    // gives 40000, held to 32767.
    const std::int32_t twice = std::min<std::int32_t>(2 * static_cast<std::int32_t>(spec.size),
                                                      32767);
    const std::int32_t device = PageToDeviceDistY(static_cast<std::int16_t>(twice));
    // The test is strict: text whose doubled device height equals the preference is still drawn in
    // full.
    return device < static_cast<std::int32_t>(CurrentPub().settings.prefWord1426);
}

// Fills with the brush the caller has selected in dc; none is chosen here. A frame takes
// precedence over area, and with both null nothing is drawn.
void FillFrameInterior(const SEGMENT* frame, HDC dc, const RECT* area)
{
    if (dc == 0 || IsOutputPrinting())
        return;
    RECT r{};
    if (frame != nullptr) {
        const ShortRect bounds = frame->bounds;
        r = DeviceRectOf(bounds);
    } else if (area != nullptr) {
        r = *area;
    } else {
        return;
    }
    if (IsEmptyRect(r))
        return;
    if (frame != nullptr && GetSegKind(*frame) == kSegKindEllipse) {
        const HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
        // A null pen leaves the right and bottom edge uncovered, hence the extra pixel on each;
        // the ellipse then spans the rectangle that PatBlt would fill.
        Ellipse(dc, r.left, r.top, r.right + 1, r.bottom + 1);
        SelectObject(dc, oldPen);
        return;
    }
    PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, PATCOPY);
}

namespace {

// Inverts the pixels of a shape's interior or outline, so a second call with the same shape and
// view restores them. Any kind but an ellipse is treated as its bounding rectangle.
void InvertShape(const SEGMENT* shape, bool fill)
{
    const HDC dc = CurrentDrawDC();
    if (dc == 0 || shape == nullptr || IsOutputPrinting())
        return;
    const ShortRect bounds = shape->bounds;
    const RECT r = DeviceRectOf(bounds);
    // Under R2_NOT the colours of pen and brush do not matter; choosing the null pen or the null
    // brush only decides which pixels are touched.
    const HGDIOBJ oldPen = SelectObject(dc, GetStockObject(fill ? NULL_PEN : BLACK_PEN));
    const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(fill ? BLACK_BRUSH : NULL_BRUSH));
    const int oldRop = SetROP2(dc, R2_NOT);
    // With no pen a filled shape covers its rectangle less the right and bottom edges.
    const int grow = fill ? 1 : 0;
    if (GetSegKind(*shape) == kSegKindEllipse)
        Ellipse(dc, r.left, r.top, r.right + grow, r.bottom + grow);
    else
        Rectangle(dc, r.left, r.top, r.right + grow, r.bottom + grow);
    SetROP2(dc, oldRop);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
}

}  // namespace

void InvertShapeInterior(const SEGMENT* shape) { InvertShape(shape, true); }
void InvertShapeOutline(const SEGMENT* shape) { InvertShape(shape, false); }

// Unlike FillPageBackground, this does not test for printing and fills whatever DC is current.
void FillWhiteNoPen(const RECT& area)
{
    const HDC dc = CurrentDrawDC();
    if (dc == 0 || IsEmptyRect(area))
        return;
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

// ---- off-screen buffers ----

lc::ErrCode InitOffscreen(OffscreenBuffer* buffer, std::int16_t kind, std::int16_t width,
                          std::int16_t height)
{
    // A buffer that still holds a DC is refused, since overwriting it would lose the handles.
    // FreeOffscreen or ResizeOffscreen is the way to reuse one.
    if (buffer == nullptr || buffer->dc != 0 || width <= 0 || height <= 0)
        return lc::Fail(lc::kErrRefused);
    const HDC target = CurrentDrawDC();
    // Everything is built in a local and copied out only on success, so a failure leaves the
    // caller's buffer untouched.
    OffscreenBuffer made{};
    made.target = target;
    made.kind = kind;
    made.width = width;
    made.height = height;
    made.dc = CreateCompatibleDC(target);
    if (made.dc == 0)
        return lc::Fail(lc::kErrNoMemory);
    if (kind == kOffscreenMono) {
        // The memory DC holds a monochrome bitmap, so its compatible bitmap is one too.
        made.bitmap = CreateCompatibleBitmap(made.dc, width, height);
    } else if (target != 0) {
        // The bitmap is made from the target and not from made.dc: a new memory DC holds a
        // monochrome bitmap, and one compatible with it would have no colour.
        made.bitmap = CreateCompatibleBitmap(target, width, height);
    } else {
        // With no drawing DC to match, the display's own format is used.
        const HDC screen = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
        made.bitmap = screen != 0 ? CreateCompatibleBitmap(screen, width, height) : 0;
        if (screen != 0)
            DeleteDC(screen);
    }
    made.replaced = made.bitmap != 0 ? SelectObject(made.dc, made.bitmap) : 0;
    // One test covers both failures: a bitmap that could not be made and one that could not be
    // selected.
    if (made.replaced == 0) {
        if (made.bitmap != 0)
            DeleteObject(made.bitmap);
        DeleteDC(made.dc);
        return lc::Fail(lc::kErrNoMemory);
    }
    *buffer = made;
    return lc::kNoErr;
}

// The caller owns the result and gives it back to DeleteOffscreen. Null means the size was refused
// or GDI had no room.
OffscreenBuffer* NewOffscreen(std::int16_t kind, std::int16_t width, std::int16_t height)
{
    auto* buffer = new OffscreenBuffer{};
    if (InitOffscreen(buffer, kind, width, height) != lc::kNoErr) {
        delete buffer;
        return nullptr;
    }
    return buffer;
}

void FreeOffscreen(OffscreenBuffer* buffer)
{
    if (buffer == nullptr || buffer->dc == 0)
        return;
    // The original bitmap goes back first, because a bitmap still selected in a DC cannot be
    // deleted. The buffer is then reset, so a second call does nothing and InitOffscreen accepts
    // it again.
    SelectObject(buffer->dc, buffer->replaced);
    DeleteObject(buffer->bitmap);
    DeleteDC(buffer->dc);
    *buffer = OffscreenBuffer{};
}

// Only for buffers from NewOffscreen; one embedded in another object is released with
// FreeOffscreen. Null is accepted.
void DeleteOffscreen(OffscreenBuffer* buffer)
{
    FreeOffscreen(buffer);
    delete buffer;
}

lc::ErrCode ResizeOffscreen(OffscreenBuffer* buffer, std::int16_t kind, std::int16_t width,
                            std::int16_t height)
{
    if (buffer == nullptr || width <= 0 || height <= 0)
        return lc::Fail(lc::kErrRefused);
    // A large enough buffer of the same kind is kept with its old image and size. From 400 by 250,
    // a request for 300 by 200 changes nothing, while 420 by 100 makes a new buffer exactly 420 by
    // 100. The target is not compared, so a caller that switches DCs must check it, as
    // BeginAreaBuffer does.
    if (buffer->dc != 0 && buffer->kind == kind && width <= buffer->width &&
        height <= buffer->height)
        return lc::kNoErr;
    // The new buffer is made before the old one is freed: a failure leaves the old one usable, at
    // the cost of both existing for a moment. The old image is not carried over.
    OffscreenBuffer fresh{};
    if (lc::ErrCode err = InitOffscreen(&fresh, kind, width, height); err != lc::kNoErr)
        return err;
    FreeOffscreen(buffer);
    *buffer = fresh;
    return lc::kNoErr;
}

std::int64_t OffscreenBufferBytes(std::int32_t width, std::int32_t height)
{
    const DepthOf depth;
    return EstimateColorBitmapSize(width, height, depth.planes, depth.bits);
}

// True means the area fits as it is. False means it was changed: either cut at the bottom to the
// rows that fit, or emptied when those are fewer than minimumHeight, so callers must look at the
// rectangle. A budget of 0 sets no limit.
bool FitAreaToBudget(RECT* area, std::int32_t minimumHeight)
{
    if (area == nullptr)
        return false;
    const std::int32_t budget = GetOffscreenMemoryBudget();
    const std::int32_t width = area->right - area->left;
    const std::int32_t height = area->bottom - area->top;
    if (width <= 0 || height <= 0) {
        *area = RECT{0, 0, 0, 0};
        return false;
    }
    if (budget == 0 || OffscreenBufferBytes(width, height) <= budget)
        return true;
    // With a budget of 1,000,000 and rows of 4,000 bytes, 250 rows fit: an area from 100 to 500
    // then ends at 350, or is emptied if minimumHeight is 300.
    const std::int64_t row = OffscreenBufferBytes(width, 1);
    const std::int64_t fits = row > 0 ? budget / row : 0;
    if (fits < std::max(minimumHeight, 1))
        *area = RECT{0, 0, 0, 0};
    else
        area->bottom = area->top + static_cast<std::int32_t>(fits);
    return false;
}

// ---- the area buffer ----

bool BeginAreaBuffer(const RECT& area)
{
    ScreenState& s = State();
    // A buffer still open is ended first, which copies its image back. This must come before
    // areaRect is overwritten, since EndAreaBuffer copies to the old rectangle.
    if (s.areaCurrent)
        EndAreaBuffer(false, 0);
    s.areaRect = area;
    const HDC real = CurrentDrawDC();
    const std::int32_t width = area.right - area.left;
    const std::int32_t height = area.bottom - area.top;
    // The height limit leaves room for the slack: 32757 + 10 is 32767, the largest 16-bit value.
    // On false the current drawing DC has not been switched, so the caller can go on drawing
    // straight into it.
    if (real == 0 || width <= 0 || height <= 0 || width > 32767 || height > 32767 - 10 ||
        IsOutputPrinting())
        return false;
    const std::int32_t budget = GetOffscreenMemoryBudget();
    if (budget != 0 && OffscreenBufferBytes(width, height + kAreaBufferSlack) > budget)
        return false;
    // A buffer made for another DC is made again: its bitmap has that DC's depth.
    if (s.area.dc != 0 && s.area.target != real)
        FreeOffscreen(&s.area);
    const auto w16 = static_cast<std::int16_t>(width);
    const auto h16 = static_cast<std::int16_t>(height + kAreaBufferSlack);
    const lc::ErrCode err = s.area.dc != 0
                                ? ResizeOffscreen(&s.area, kOffscreenColor, w16, h16)
                                : InitOffscreen(&s.area, kOffscreenColor, w16, h16);
    if (err != lc::kNoErr)
        return false;
    // The buffer starts as what the DC shows there (as an off-screen drawing does), so a
    // part the drawing leaves alone is copied back unchanged, never a kept buffer's old image.
    BitBlt(s.area.dc, 0, 0, width, height, real, area.left, area.top, SRCCOPY);
    // Shifts the origin so that drawing code keeps using the real DC's coordinates: with area.left
    // 200, x 200 lands in buffer column 0. The copy above needs the unshifted origin and so comes
    // first.
    SetViewportOrgEx(s.area.dc, -area.left, -area.top, nullptr);
    s.realDC = SetCurrentDrawDC(s.area.dc);
    s.areaCurrent = true;
    return true;
}

// Puts the real DC back as the current one and copies the area to it, limited to shape when asked.
// Without an open buffer it does nothing; the caller keeps the region.
void EndAreaBuffer(bool clipToShape, HRGN shape)
{
    ScreenState& s = State();
    if (!s.areaCurrent)
        return;
    s.areaCurrent = false;
    // Back to an unshifted origin, so that 0, 0 is the buffer's corner for the copy below and for
    // the next BeginAreaBuffer.
    SetViewportOrgEx(s.area.dc, 0, 0, nullptr);
    SetCurrentDrawDC(s.realDC);
    const HDC real = s.realDC;
    s.realDC = 0;
    if (real == 0)
        return;
    const RECT& a = s.areaRect;
    int saved = 0;
    if (clipToShape && shape != 0) {
        // SelectClipRgn replaces the DC's clipping, so the state is saved here and restored after
        // the copy.
        saved = SaveDC(real);
        SelectClipRgn(real, shape);
    }
    // Copies only the area's own size; slack rows and the rest of a larger kept buffer stay
    // behind.
    BitBlt(real, a.left, a.top, a.right - a.left, a.bottom - a.top, s.area.dc, 0, 0, SRCCOPY);
    if (saved != 0)
        RestoreDC(real, saved);
}

// Both tests are needed: another DC may have been made current while the buffer is open, and
// drawing then does not go into it.
bool IsDrawingIntoAreaBuffer()
{
    const ScreenState& s = State();
    return s.areaCurrent && CurrentDrawDC() == s.area.dc;
}

void DiscardAreaBuffer()
{
    ScreenState& s = State();
    // An open buffer is ended before it is freed, otherwise the current drawing DC would be one
    // that has been deleted.
    if (s.areaCurrent)
        EndAreaBuffer(false, 0);
    FreeOffscreen(&s.area);
}

// ---- page fills ----

void FillPageBackground(const RECT& area)
{
    const HDC dc = CurrentDrawDC();
    if (dc == 0 || IsEmptyRect(area) || IsOutputPrinting())
        return;
    // The whole area turns white first, then the parts on a page get the paper colour over it.
    // With no publication open the white is all there is.
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (CurrentPub().store == 0)
        return;
    const HBRUSH paper = CreateSolidBrush(PaperColor(dc));
    if (paper == 0)
        return;
    ShortRect pages[2];
    const int count = PagesOnShow(pages);
    for (int i = 0; i < count; ++i) {
        const RECT part = IntersectRects(area, DeviceRectOf(pages[i]));
        if (!IsEmptyRect(part))
            FillRect(dc, &part, paper);
    }
    DeleteObject(paper);
}

void FillPageRegionBackground(HRGN region, const RECT& area)
{
    const HDC dc = CurrentDrawDC();
    if (dc == 0)
        return;
    // Without a region the whole area is filled. With one, area still bounds the fill and the
    // region only clips it further.
    if (region == 0) {
        FillPageBackground(area);
        return;
    }
    const int saved = SaveDC(dc);
    SelectClipRgn(dc, region);
    FillPageBackground(area);
    RestoreDC(dc, saved);
}

namespace {

// The drawing callback of RenderAreaImage. The layers go from back to front: page background,
// pasteboard, then the page's objects. The no-interrupt count is raised and lowered in pairs, so a
// return added between them would leave it raised.
lc::ErrCode DrawAreaImage(const OffscreenTarget& target, void*)
{
    RaiseRedrawNoInterrupt();
    FillPageBackground(target.deviceRect);
    DrawPasteboard(target.deviceRect);
    const ShortRect device(target.deviceRect);
    DrawPageRect(&device, nullptr, nullptr, 0);
    LowerRedrawNoInterrupt();
    return lc::kNoErr;
}

}  // namespace

lc::ErrCode RenderAreaImage(const ShortRect& pageArea, OffscreenImage* image)
{
    if (image == nullptr)
        return lc::Fail(lc::kErrRefused);
    *image = OffscreenImage{};
    if (CurrentPub().store == 0)
        return lc::Fail(lc::kErrRefused);
    const RECT device = DeviceRectOf(pageArea);
    if (IsEmptyRect(device))
        return lc::Fail(lc::kErrRefused);
    // An area over the budget is refused outright here, not trimmed as FitAreaToBudget does.
    const std::int32_t budget = GetOffscreenMemoryBudget();
    if (budget != 0 &&
        OffscreenBufferBytes(device.right - device.left, device.bottom - device.top) > budget)
        return lc::Fail(lc::kErrNoMemory);
    return RenderToBitmap(PubWindow(), device, &DrawAreaImage, nullptr, true, false, false,
                          image);
}

// ---- text blocks under an area ----

bool IsOutsideFrameInset(const SEGMENT* object, const ShortRect& rect)
{
    // Only a square box's interior is its rectangle.
    if (object == nullptr || !IsSquareBox(object) || (object->frameFlags & kFrameIsFrame) == 0)
        return true;
    const std::uint32_t weight = object->box.strokeWeight;
    // Rounds the stroke weight to the nearest 64th part: 95 gives 1 and 96 gives 2. The cap of
    // 16000 keeps the value within 16 bits.
    const auto inset =
        static_cast<std::int16_t>(std::min<std::uint32_t>((weight + 32) >> 6, 16000));
    ShortRect inner = object->bounds;
    inner.Inset(inset, inset);
    if (inner.Empty())
        return true;
    // Touching the inner edge still counts as inside. Bounds of 100 to 500 with weight 640 give an
    // inset of 10, so text from 110 to 490 is inside, while text starting at 109 is outside.
    return !(rect.left >= inner.left && rect.right <= inner.right && rect.top >= inner.top &&
             rect.bottom <= inner.bottom);
}

// Adds to unionRect and kind without clearing them, so UnionTextUnder can run it over two lists in
// turn. A picture only sets kind; text adds its full bounds, so the union may reach beyond area.
lc::ErrCode CollectTextUnder(HSTORELIST list, const ShortRect& area, ShortRect* unionRect,
                             std::int16_t* kind)
{
    if (unionRect == nullptr || kind == nullptr)
        return lc::Fail(lc::kErrRefused);
    const HSTORELIST contents = CurrentPub().frameContents;
    return ForEachSegment(list, [&](SEGMENT* seg) {
        if ((seg->flags & kSegDeleted) != 0)
            return true;
        const ShortRect bounds = seg->bounds;
        if (!Intersect(bounds, area))
            return true;
        const std::uint8_t segKind = GetSegKind(*seg);
        if (IsPictureKind(segKind)) {
            *kind = kUnderPicture;
            return true;
        }
        if (segKind == kSegKindText) {
            if ((seg->flags & kSegDrawable) != 0)
                *unionRect += bounds;
            return true;
        }
        // A frame holding text: its text counts unless it lies inside the frame's inset,
        // on the frame's own fill.
        const std::uint16_t frameFlags = seg->frameFlags;
        if ((frameFlags & kFrameIsFrame) == 0 || (frameFlags & kFrameContentNotText) != 0 ||
            contents == 0)
            return true;
        if (SEGMENT* content = LockFrameContent(seg, contents)) {
            // Bounds and tests are read while the content is locked; after the unlock only these
            // copies are used.
            const ShortRect textBounds = content->bounds;
            const bool counts = GetSegKind(*content) == kSegKindText &&
                                (content->flags & kSegDeleted) == 0 &&
                                (content->flags & kSegDrawable) != 0 &&
                                Intersect(textBounds, area) && IsOutsideFrameInset(seg, textBounds);
            lc::IgnoreCode(UnlockListRecord(contents), "the content locked just above");
            if (counts)
                *unionRect += textBounds;
        }
        return true;
    });
}

lc::ErrCode UnionTextUnder(const ShortRect& area, ShortRect* unionRect, std::int16_t* kind)
{
    if (unionRect == nullptr || kind == nullptr)
        return lc::Fail(lc::kErrRefused);
    unionRect->SetEmpty();
    *kind = kUnderNothing;
    const DocumentState& pub = CurrentPub();
    if (lc::ErrCode err = CollectTextUnder(pub.pageObjects, area, unionRect, kind);
        err != lc::kNoErr)
        return err;
    // Master items are looked at only when the page shows them, and not when both handles name the
    // same list, which has been walked already.
    if ((pub.page.flags & kPageShowsMasterItems) == 0 || pub.masterObjects == 0 ||
        pub.masterObjects == pub.pageObjects)
        return lc::kNoErr;
    ShortRect pages[2];
    const int count = PagesOnShow(pages);
    ShortRect spread = pages[0];
    if (count == 2)
        spread += pages[1];
    // A negative inset grows the rectangle: a page from 0 to 12240 becomes -1440 to 13680. An area
    // wholly outside that skips the walk over the master items.
    spread.Inset(-kMasterSpill, -kMasterSpill);
    if (!Intersect(spread, area))
        return lc::kNoErr;
    return CollectTextUnder(pub.masterObjects, area, unionRect, kind);
}

// Sets or clears the drawable flag on the story's text blocks, both on the page and inside frames.
// CollectTextUnder leaves out blocks without the flag, so switching a story off also takes its
// text out of the union.
lc::ErrCode MarkStoryBlocks(std::int32_t storyKey, bool on)
{
    const DocumentState& pub = CurrentPub();
    const HSTORELIST lists[2] = {pub.pageObjects, pub.frameContents};
    for (HSTORELIST list : lists) {
        if (list == 0)
            continue;
        bool changed = false;
        lc::ErrCode markErr = lc::kNoErr;
        const lc::ErrCode err = ForEachSegment(list, [&](SEGMENT* seg) {
            if (GetSegKind(*seg) != kSegKindText || seg->text.storyId != storyKey)
                return true;
            const std::uint16_t flags = seg->flags;
            const auto next = static_cast<std::uint16_t>(on ? flags | kSegDrawable
                                                            : flags & ~kSegDrawable);
            // Blocks already in the wanted state are left alone, so an unchanged list is not
            // marked dirty.
            if (next != flags) {
                seg->flags = next;
                changed = true;
                // The first failure is kept and the walk goes on; it is reported after the list is
                // finished, before the other list is touched.
                if (lc::ErrCode e = MarkListDirty(list); e != lc::kNoErr && markErr == lc::kNoErr)
                    markErr = e;
            }
            return true;
        });
        if (err != lc::kNoErr)
            return err;
        if (markErr != lc::kNoErr)
            return markErr;
        if (changed)
            FSSetListChanged(list);
    }
    return lc::kNoErr;
}

// Answers 0 with the bounds of the first match, page objects before frame contents, or -1 with
// bounds left as they were.
std::int16_t FindTextBlockBounds(std::int32_t storyKey, std::int32_t blockKey, ShortRect* bounds)
{
    if (bounds == nullptr)
        return -1;
    const DocumentState& pub = CurrentPub();
    const HSTORELIST lists[2] = {pub.pageObjects, pub.frameContents};
    bool found = false;
    for (HSTORELIST list : lists) {
        lc::IgnoreCode(ForEachSegment(list, [&](SEGMENT* seg) {
                           if (GetSegKind(*seg) != kSegKindText ||
                               (seg->flags & kSegDeleted) != 0 ||
                               seg->text.storyId != storyKey ||
                               seg->text.blockEntryId != blockKey)
                               return true;
                           *bounds = seg->bounds;
                           found = true;
                           return false;
                       }),
                       "a list that cannot be read holds no block");
        if (found)
            return 0;
    }
    return -1;
}

// ---- scripts ----

std::int16_t ScriptOfCharset(std::uint8_t charSet)
{
    // Character sets below 128, such as ANSI (0) and symbol (2), count as Roman. So do the higher
    // ones without a case of their own, such as Greek (161).
    if ((charSet & 0x80) == 0)
        return lc::kScriptRoman;
    switch (charSet) {
    case SHIFTJIS_CHARSET:
        return lc::kScriptJapanese;
    case HANGUL_CHARSET:
        return lc::kScriptKorean;
    case GB2312_CHARSET:
        return lc::kScriptSimplifiedChinese;
    case CHINESEBIG5_CHARSET:
        return lc::kScriptTraditionalChinese;
    case OEM_CHARSET:
        return SystemScript();
    default:
        return lc::kScriptRoman;
    }
}

void InitSystemScript()
{
    ScreenState& s = State();
    const HDC ic = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
    if (ic != 0) {
        const HGDIOBJ old = SelectObject(ic, GetStockObject(SYSTEM_FONT));
        TEXTMETRICA tm{};
        // If the metrics cannot be read, systemScript keeps its value and SystemScript goes on as
        // before.
        if (GetTextMetricsA(ic, &tm)) {
            // The OEM set names the system script itself: the code page's then.
            s.systemScript = tm.tmCharSet == OEM_CHARSET ? lc::CurrentScript()
                                                         : ScriptOfCharset(tm.tmCharSet);
        }
        SelectObject(ic, old);
        DeleteDC(ic);
    }
    // Done even when no display context could be had, so text drawn from here on sets its colour
    // and fonts afresh.
    ForgetScreenTextColor();
    ResetScreenRunFonts();
}

std::int16_t SystemScript()
{
    const std::int16_t script = State().systemScript;
    return script >= 0 ? script : lc::CurrentScript();
}

// ---- the pointer while typing ----

void SetScreenCursorHooks(const ScreenCursorHooks& hooks) { State().cursorHooks = hooks; }

void ObscureCursor()
{
    ScreenState& s = State();
    // ShowCursor changes a counter and the pointer is hidden only below zero, so the loop runs
    // until it gets there: one call from 0, three from 2.
    while (ShowCursor(FALSE) >= 0) {
    }
    GetCursorPos(&s.cursorAt);
    // With the capture set, mouse messages go to the publication window, so it can notice the
    // movement that should bring the pointer back.
    if (const HWND window = PubWindow())
        SetCapture(window);
    ++s.cursorHidden;
}

void RevealCursor()
{
    ScreenState& s = State();
    // While the story editor is active only the toolbox hook runs; the pointer, its count and the
    // capture stay as they are.
    if (const StoryEditorServices* story = nullptr;
        GetServices(&story) == lc::kNoErr && story->isStoryEditorActive()) {
        if (s.cursorHooks.endToolboxTracking != nullptr)
            s.cursorHooks.endToolboxTracking();
        return;
    }
    // Only a pointer hidden here is shown: each show call raises the count, and a reveal
    // with nothing hidden must not leave it above zero.
    if (s.cursorHidden == 0)
        return;
    while (ShowCursor(TRUE) < 0) {
    }
    // One reveal undoes several hides. Two calls of ObscureCursor from 0 leave the system count at
    // -2 and this one at 2; the loop above brings the first to 0, and this clears the second.
    s.cursorHidden = 0;
    // The capture is released only if the publication window still holds it; one taken by another
    // window since then is left alone.
    if (const HWND window = PubWindow(); window != 0 && GetCapture() == window)
        ReleaseCapture();
}

std::int16_t CursorHiddenCount() { return State().cursorHidden; }
