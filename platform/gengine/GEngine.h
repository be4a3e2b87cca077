// The graphics engine's interface: the two entries of its library, its sessions and its path
// objects. The engine is a library the program loads by name at run time ("Tresvik32.dll",
// the file libTresvik32.so); the program reaches it only through the entries below, found by
// name, and through the objects they answer. Sits on platform/base.
//
//   lc::ErrCode err = lc::kNoErr;
//   GSession* session = newSession(&err);            // the GNewSession entry
//   GPath* path = nullptr;
//   if (session && session->NewPath(&path) == lc::kNoErr) {
//       err = path->AddSegment(segment);             // a target takes segments ...
//       GContourIterator* it = nullptr;              // ... a source yields them again
//       if (err == lc::kNoErr && path->NewIterator(&it) == lc::kNoErr) { ...; it->Release(); }
//       path->Release();
//   }
//   if (session) session->Release();
//
// The objects are abstract classes shared by our own libraries only: every value has a fixed
// width, and the order of the operations in each class is part of the interface (new
// operations go at the end). Objects are made and destroyed inside the engine: a caller
// ends each one it was given with Release, never with delete, and releases all of them
// before the engine's library is unloaded, since their code lives there. The drawing port
// (GPort, below) draws lines, rectangles, ellipses and rounded rectangles with a solid paint
// and a plain pen, and shapes with paint and pen objects (dashed and compound strokes,
// pattern paints); it clips to rectangles and shapes.
#pragma once

#include "platform/base/ErrCode.h"

#include <cstddef>
#include <cstdint>

// A coordinate: 16.16 fixed point, 1.0 = 0x10000.
using GReal = std::int32_t;

struct GPoint {
    GReal x;
    GReal y;
};
static_assert(sizeof(GPoint) == 8);

// One segment of an outline: a straight line or a quadratic curve with one control point.
//   offset  size  meaning
//   0       4     kind: 0 not yet classified, 1 line, 2 curve
//   4       8     p0, the start
//   12      8     p1, the control point (a line's is the midpoint of its ends)
//   20      8     p2, the end
//   28      4     extraLong  } values that travel with the segment; the engine keeps them
//   32      2     extraWord  } and hands them back unchanged, but never reads them
//   34      2     padding
struct GSegment {
    std::int32_t kind;
    GPoint p0;
    GPoint p1;
    GPoint p2;
    std::int32_t extraLong;
    std::int16_t extraWord;
};
static_assert(sizeof(GSegment) == 36);
static_assert(offsetof(GSegment, p0) == 4);
static_assert(offsetof(GSegment, p1) == 12);
static_assert(offsetof(GSegment, p2) == 20);
static_assert(offsetof(GSegment, extraLong) == 28);
static_assert(offsetof(GSegment, extraWord) == 32);

inline constexpr std::int32_t kGSegUnclassified = 0;
inline constexpr std::int32_t kGSegLine = 1;
inline constexpr std::int32_t kGSegCurve = 2;

// Walks the contours of a source path once, in order, and the segments of each contour.
//
//   while (it->NextContour())
//       while (it->NextSegment(&segment)) ...
//   it->Release();
class GContourIterator {
public:
    virtual void Release() = 0;
    // Moves to the next contour (the first one on the first call): 1, or 0 after the last
    // and on every call from then on.
    [[nodiscard]] virtual std::int32_t NextContour() = 0;
    // The next segment of the current contour into *segment: 1, or 0 at the contour's end,
    // before the first NextContour, or for a null segment (nothing is written then).
    [[nodiscard]] virtual std::int32_t NextSegment(GSegment* segment) = 0;

protected:
    ~GContourIterator() = default;
};

// A path that offers its outline: closed contours of segments.
class GPathSource {
public:
    // A new iterator over the path's contours, in *iterator; on failure (kErrRefused for a
    // null iterator, kErrNoMemory) *iterator is null. The iterator stays usable after the
    // path is released; segments added to the path meanwhile are met when the walk gets
    // there.
    [[nodiscard]] virtual lc::ErrCode NewIterator(GContourIterator** iterator) = 0;

protected:
    ~GPathSource() = default;
};

// A path that takes an outline segment by segment.
class GPathTarget {
public:
    // Appends the segment to the contour in progress (starting one when none is open). A
    // kind other than 0, 1 and 2 gives kErrRefused; kErrNoMemory when the path cannot grow.
    // The path is unchanged after a failure.
    [[nodiscard]] virtual lc::ErrCode AddSegment(const GSegment& segment) = 0;
    // Ends the contour in progress. Ending a contour without segments does nothing. The
    // segments are kept as given: joining the end to the start is the caller's business.
    [[nodiscard]] virtual lc::ErrCode CloseContour() = 0;

protected:
    ~GPathTarget() = default;
};

// The engine's path object: a target that collects contours and a source that yields them.
// Its iterators see the closed contours, then the contour in progress when it has segments.
class GPath : public GPathSource, public GPathTarget {
public:
    virtual void Release() = 0;

protected:
    ~GPath() = default;
};

// The classes of the session's error report.
inline constexpr std::uint32_t kGErrClassWorkspace = 262;   // working space is exhausted
inline constexpr std::uint32_t kGErrClassGeometry = 263;    // an outline could not be processed

struct GErrorReport {
    std::uint32_t errClass;
    std::uint32_t code;
};

// The session's states.
inline constexpr std::int32_t kGStateReady = 0;
inline constexpr std::int32_t kGStateAbortPending = 5;

// Asked by the session whether the user wants the work in progress stopped: nonzero for yes.
using GInterruptProc = std::int32_t (*)(void* context);

// Told of every drawing error (1-512) of the session's ports as it happens.
using GErrorProc = void (*)(std::int32_t code, void* context);

class GDrawContext;

// One client's session with the engine.
class GSession {
public:
    // Ends the session. Paths made by it stay valid until they are released.
    virtual void Release() = 0;

    // Records a problem met by the engine's clients while they work on its objects. The
    // work goes on; the report keeps the first problem since the last ClearErrors.
    virtual void ReportError(std::uint32_t errClass, std::uint32_t code) = 0;
    // How many problems were reported since the last ClearErrors; the first of them into
    // *first when there was one and first is not null (else *first is untouched).
    [[nodiscard]] virtual std::uint32_t GetErrors(GErrorReport* first) = 0;
    virtual void ClearErrors() = 0;

    // kGStateAbortPending once the interrupt procedure has asked for an abort (it is asked
    // on every call while no abort is pending), until ClearAbort; else kGStateReady.
    [[nodiscard]] virtual std::int32_t GetState() = 0;
    // Installs the interrupt procedure and the context it is called with; null removes it.
    virtual void SetInterruptProc(GInterruptProc proc, void* context) = 0;
    virtual void ClearAbort() = 0;

    // A new empty path in *path; on failure (kErrRefused for a null path, kErrNoMemory)
    // *path is null.
    [[nodiscard]] virtual lc::ErrCode NewPath(GPath** path) = 0;

    // The session's drawing context in *context, which makes the drawing port; on failure
    // (kErrRefused for a null context, kErrNoMemory) *context is null.
    [[nodiscard]] virtual lc::ErrCode NewDrawContext(GDrawContext** context) = 0;

    // Installs the procedure told of the drawing errors of the ports made through this
    // session's contexts (null removes it).
    virtual void SetErrorProc(GErrorProc proc, void* context) = 0;

protected:
    ~GSession() = default;
};

// ---- drawing ----------------------------------------------------------------------------

// A matrix as the port takes it, 25 packed bytes:
//   offset  size  meaning
//   0       1     kind: 0 not yet determined, 1 general, 2 scale and translation,
//                 3 translation only, 4 identity (the port treats them all as general)
//   1       4     a   \   20 fraction bits (1.0 = 0x100000)
//   5       4     b    |
//   9       4     c    |
//   13      4     d   /
//   17      4     tx  \   in device pixels x 4096
//   21      4     ty  /
// A point maps as x' = a x + c y + tx, y' = b x + d y + ty. Engine coordinates (page units
// x 4096) map through it to device pixels x 4096. The fields are unaligned: copy them out.
struct [[gnu::packed]] GMatrix {
    std::uint8_t kind;
    std::int32_t a;
    std::int32_t b;
    std::int32_t c;
    std::int32_t d;
    std::int32_t tx;
    std::int32_t ty;
};
static_assert(sizeof(GMatrix) == 25);
static_assert(offsetof(GMatrix, a) == 1 && offsetof(GMatrix, d) == 13 &&
              offsetof(GMatrix, tx) == 17 && offsetof(GMatrix, ty) == 21);

inline constexpr std::int32_t kGMatrixOne = 0x100000;

// A rectangle of 32-bit values: engine coordinates for shapes, 16.16 device pixels for clips,
// whole surface pixels for a device's clip rectangles. Normalised by the port when drawn.
struct GRect {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};
static_assert(sizeof(GRect) == 16);

// A solid paint: colour 0x00BBGGRR (the order of a COLORREF).
struct GPaint {
    std::uint32_t color;
};

// A plain pen: its width in engine coordinates (drawn through the matrix; 0 draws one
// device pixel wide) and its colour 0x00BBGGRR.
struct GPen {
    std::int32_t width;
    std::uint32_t color;
};

// Where a bound DC's pixels are for one drawing, filled by the program's GDeviceAccess.
//   surface     a cairo image surface (cairo_surface_t*), RGB24 or ARGB32
//   originX/Y   where device (0, 0) lies in the surface
//   clipRects   where drawing may go, surface pixels (left/top inside, right/bottom outside);
//               clipCount 0 means nothing may be drawn
struct GDeviceView {
    void* surface;
    std::int32_t originX;
    std::int32_t originY;
    const GRect* clipRects;
    std::int32_t clipCount;
    // Surface pixels to one device unit of the port, across and down: a DC whose map mode
    // scales (a reduced off-screen copy) draws the port's shapes scaled by it, about
    // (originX, originY). Negative turns the axis over.
    double scaleX = 1;
    double scaleY = 1;
};

// The program's side of a binding: how the port reaches the pixels of a DC it is bound to.
// The port asks for them afresh for every drawing, so the DC's clip and a resized window are
// followed.
class GDeviceAccess {
public:
    // Fills *view for drawing on dc: 1, or 0 when there is nothing to draw on (the drawing is
    // then skipped and counts as done). The view stays valid until EndDrawing.
    [[nodiscard]] virtual std::int32_t BeginDrawing(std::uint32_t dc, GDeviceView* view) = 0;
    // The drawing is done; `drawn` is the surface area it may have changed.
    virtual void EndDrawing(std::uint32_t dc, const GDeviceView& view, const GRect& drawn) = 0;

protected:
    ~GDeviceAccess() = default;
};

// ---- shapes, pens and paints ---------------------------------------------------------------

// A paint: what fills a shape or colours a stroke. Solid, or an 8 x 8 pattern of two colours
// repeated from the device origin (one row per byte, bit 7 the leftmost pixel; a set bit takes
// the foreground colour). Colours are 0x00BBGGRR.
class GPaintObject {
public:
    virtual void Release() = 0;

protected:
    ~GPaintObject() = default;
};

// End styles and joins of a stroke.
inline constexpr std::int32_t kGCapButt = 0;
inline constexpr std::int32_t kGCapRound = 1;
inline constexpr std::int32_t kGCapSquare = 2;
inline constexpr std::int32_t kGJoinMiter = 0;
inline constexpr std::int32_t kGJoinRound = 1;
inline constexpr std::int32_t kGJoinBevel = 2;

// One of the parallel strokes of a compound stroke, as fractions of the pen's width (16.16):
// its centre's offset from the outline (negative: to the left of the outline's direction, for
// a closed contour drawn clockwise on the page that is outwards) and its own width.
struct GStrokePart {
    GReal offset;
    GReal width;
};
static_assert(sizeof(GStrokePart) == 8);

inline constexpr std::int32_t kGMaxStrokeParts = 8;
inline constexpr std::int32_t kGMaxDashes = 16;

// A pen: how an outline is stroked. A new pen is plain, of width 0 (one device pixel), butt
// ends, miter joins with a limit of 10.0, no paint (it then strokes nothing) and no gap paint.
class GPenObject {
public:
    virtual void Release() = 0;
    // The width in engine coordinates (0: one device pixel, whatever the matrix).
    virtual void SetWidth(std::int32_t width) = 0;
    [[nodiscard]] virtual std::int32_t Width() = 0;
    virtual void SetCapsAndJoin(std::int32_t cap, std::int32_t join) = 0;
    // The miter limit, 16.16 (as a multiple of the half width; below 1.0 counts as 1.0).
    virtual void SetMiterLimit(GReal limit) = 0;
    // The paint of the strokes (null: none; the pen keeps its own reference, so the caller
    // may release its paint at once).
    virtual void SetPaint(GPaintObject* paint) = 0;
    // The paint laid under a dashed stroke's gaps (null: the gaps stay clear).
    virtual void SetGapPaint(GPaintObject* paint) = 0;
    // A dashed stroke: `count` (even, 2-kGMaxDashes) alternate dash and gap lengths, each a
    // multiple of the pen's width (16.16, above 0), starting `phase` (the same unit) into the
    // pattern. count 0 makes the stroke solid again. kErrRefused for another count or a
    // length not above 0 (the pen is then unchanged).
    [[nodiscard]] virtual lc::ErrCode SetDash(const GReal* lengths, std::int32_t count,
                                              GReal phase) = 0;
    // A compound stroke of `count` (2-kGMaxStrokeParts) parallel strokes; count 0 or 1 makes
    // it single again. kErrRefused for another count or a part of width not above 0.
    [[nodiscard]] virtual lc::ErrCode SetCompound(const GStrokePart* parts,
                                                  std::int32_t count) = 0;

protected:
    ~GPenObject() = default;
};

// Shape kinds.
inline constexpr std::int32_t kGShapeRect = 1;
inline constexpr std::int32_t kGShapeRoundRect = 2;
inline constexpr std::int32_t kGShapeEllipse = 3;
inline constexpr std::int32_t kGShapePath = 4;     // contours of a path, closed or open
inline constexpr std::int32_t kGShapeLine = 5;
inline constexpr std::int32_t kGShapeOutline = 6;  // an area made by the engine (stroked shapes)

// A shape in engine coordinates. Filling uses the non-zero winding rule.
class GShape : public GPathSource {
public:
    virtual void Release() = 0;
    [[nodiscard]] virtual std::int32_t Kind() = 0;
    // The bounds of the shape's outline (not of any stroke), engine coordinates.
    virtual void GetBounds(GRect* bounds) = 0;
    // The outline as flattened contours of line segments (GPathSource::NewIterator; a closed
    // contour's last segment returns to its start); curves are cut so that no point strays
    // more than `tolerance` engine coordinates from the true outline (0: 1/4 of a page unit).
    // Drawing flattens on its own, within a quarter of a device pixel.
    virtual void SetFlatness(std::int32_t tolerance) = 0;

protected:
    ~GShape() = default;
};

// The engine's drawing errors, as they reach the session's error procedure.
inline constexpr std::int32_t kGErrNoWorkspace = 262;      // out of working memory
inline constexpr std::int32_t kGErrBadGeometry = 263;      // a shape could not be processed
inline constexpr std::int32_t kGErrClipTooComplex = 264;   // a clip shape is too complex for the
                                                           // clip area: clip a smaller area

// Binding modes of GPort::BindDC.
inline constexpr std::int32_t kGBindScreen = 256;
inline constexpr std::int32_t kGBindOutput = 512;
inline constexpr std::int32_t kGBindPostScriptOutput = 513;

// The interface id of the drawing port (GDrawContext::NewPort).
inline constexpr std::int32_t kGPortInterface = 131329;

// Draws into the DC it is bound to, through its matrix and clip. A new port has the identity
// matrix, no clip of its own and no DC. Drawing while unbound does nothing and answers 0.
// Drawings answer kErrRefused for a null shape argument; a shape with neither paint nor pen
// draws nothing. Shapes are filled by the paint (when not null) and then stroked along their
// outline by the pen (when not null), centred on it.
class GPort {
public:
    virtual void Release() = 0;

    virtual void SetMatrix(const GMatrix& matrix) = 0;
    virtual void GetMatrix(GMatrix* matrix) = 0;
    // The matrix becomes `matrix` followed by the current one (an object's own transform,
    // then the view's).
    virtual void ConcatMatrix(const GMatrix& matrix) = 0;

    // Binds the port to dc in a mode above (kErrRefused for another mode, a null access or
    // dc 0); dc 0 with mode 0 unbinds. The access must outlive the binding.
    [[nodiscard]] virtual lc::ErrCode BindDC(std::uint32_t dc, std::int32_t mode,
                                             GDeviceAccess* access) = 0;
    // The bound DC, 0 when none.
    [[nodiscard]] virtual std::uint32_t BoundDC() = 0;

    // Drawing is kept inside this rectangle, 16.16 device pixels (besides the DC's own clip).
    virtual void SetClipRect(const GRect& clip) = 0;

    // Saves the matrix and clip on a stack; RestoreState brings back the last saved ones
    // (kErrRefused with nothing saved).
    [[nodiscard]] virtual lc::ErrCode SaveState() = 0;
    [[nodiscard]] virtual lc::ErrCode RestoreState() = 0;

    // A straight line from `from` to `to` (engine coordinates) with butt ends; a null pen
    // draws nothing.
    [[nodiscard]] virtual lc::ErrCode DrawLine(const GPoint& from, const GPoint& to,
                                               const GPen* pen) = 0;
    [[nodiscard]] virtual lc::ErrCode DrawRect(const GRect* rect, const GPaint* paint,
                                               const GPen* pen) = 0;
    // The ellipse inscribed in rect.
    [[nodiscard]] virtual lc::ErrCode DrawEllipse(const GRect* rect, const GPaint* paint,
                                                  const GPen* pen) = 0;
    // A rectangle whose corners are quarter ellipses of radii rx, ry (engine coordinates;
    // each at most half the rectangle's side; 0 gives square corners).
    [[nodiscard]] virtual lc::ErrCode DrawRoundRect(const GRect* rect, std::int32_t rx,
                                                    std::int32_t ry, const GPaint* paint,
                                                    const GPen* pen) = 0;

    // Fills the shape with the paint (when not null; open contours are not filled) and strokes
    // its outline with the pen (when not null): a plain, dashed or compound stroke, with the
    // dashes' gaps in the gap paint. Before drawing, the port asks the session's interrupt
    // procedure; when an abort is pending nothing is drawn (kNoErr). A failure also goes to
    // the session's error procedure (kGErrNoWorkspace, kGErrBadGeometry).
    [[nodiscard]] virtual lc::ErrCode DrawShape(GShape* shape, GPaintObject* paint,
                                                GPenObject* pen) = 0;
    // Drawing is kept inside the shape as well (through the current matrix), until the clip is
    // reset or a saved state restored. With a pen, the area its stroke covers is added to the
    // shape's. A line or an open path encloses nothing: everything is clipped away.
    // kGErrClipTooComplex (also told to the error procedure) when more edges of the flattened
    // clip shape meet the current clip rectangle than the port's complexity limit; the clip
    // is then unchanged.
    [[nodiscard]] virtual lc::ErrCode ClipToShape(GShape* shape, GPenObject* widen) = 0;
    // Removes the shape clips and the clip rectangle (drawing limited by the DC only).
    virtual void ResetClip() = 0;
    // The clip complexity limit: edges of a clip shape (after flattening) that may cross the
    // clip rectangle; 0 (the default) means no limit.
    virtual void SetClipComplexityLimit(std::int32_t edges) = 0;

protected:
    ~GPort() = default;
};

// The session's drawing context: the maker of drawing objects.
class GDrawContext {
public:
    virtual void Release() = 0;
    // A new port in *port for kGPortInterface; kErrRefused for another id or a null port,
    // kErrNoMemory; *port is null on failure. A port stays usable after its context is
    // released.
    [[nodiscard]] virtual lc::ErrCode NewPort(std::int32_t interfaceId, GPort** port) = 0;

    // Makers of shapes, pens and paints: kErrRefused for a null out pointer (or the argument
    // named), kErrNoMemory; the out pointer is null on failure. The objects stay usable after
    // the context is released.
    [[nodiscard]] virtual lc::ErrCode NewRectShape(const GRect& rect, GShape** shape) = 0;
    // rx, ry as for GPort::DrawRoundRect.
    [[nodiscard]] virtual lc::ErrCode NewRoundRectShape(const GRect& rect, std::int32_t rx,
                                                        std::int32_t ry, GShape** shape) = 0;
    [[nodiscard]] virtual lc::ErrCode NewEllipseShape(const GRect& rect, GShape** shape) = 0;
    [[nodiscard]] virtual lc::ErrCode NewLineShape(const GPoint& from, const GPoint& to,
                                                   GShape** shape) = 0;
    // A shape of the path's contours as they are now (later changes to the path do not reach
    // it); closed nonzero joins each contour's end to its start. kErrRefused for a null path.
    [[nodiscard]] virtual lc::ErrCode NewPathShape(GPathSource* path, std::int32_t closed,
                                                   GShape** shape) = 0;
    // The area the pen's stroke of `shape` covers (its outline, dashes and compound parts
    // included, through no matrix), as a shape of kind kGShapeOutline: closed contours, the
    // outer ones clockwise on the page, holes the other way. With fill nonzero the shape's own
    // area is added. A pen of width 0 (one device pixel at any scale) covers no area.
    // kErrRefused for a null shape or pen; kGErrBadGeometry (coordinates too large, more
    // dashes than can be cut).
    [[nodiscard]] virtual lc::ErrCode NewStrokedShape(GShape* shape, GPenObject* pen,
                                                      std::int32_t fill, GShape** outline) = 0;
    [[nodiscard]] virtual lc::ErrCode NewPen(GPenObject** pen) = 0;
    [[nodiscard]] virtual lc::ErrCode NewSolidPaint(std::uint32_t color,
                                                    GPaintObject** paint) = 0;
    // rows: 8 bytes, the top row first. kErrRefused for null rows.
    [[nodiscard]] virtual lc::ErrCode NewPatternPaint(const std::uint8_t* rows,
                                                      std::uint32_t foreground,
                                                      std::uint32_t background,
                                                      GPaintObject** paint) = 0;

protected:
    ~GDrawContext() = default;
};

// The entries of the engine's library, found by these names with C linkage.
//   GGetEngineVersion: *version = the engine's version, *oldest = the oldest version whose
//     clients it still serves; answers 0, or kErrRefused for a null pointer.
//   GNewSession: a new session, or null with the reason in *error (0 otherwise; error may
//     be null).
inline constexpr const char kGGetEngineVersionEntry[] = "GGetEngineVersion";
inline constexpr const char kGNewSessionEntry[] = "GNewSession";
using GGetEngineVersionProc = std::int16_t (*)(std::uint32_t* version, std::uint32_t* oldest);
using GNewSessionProc = GSession* (*)(std::int16_t* error);
