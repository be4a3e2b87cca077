// The player of format 15: the enhanced metafile. Each record is a 32-bit type and a 32-bit
// size in bytes (a multiple of 4, the eight header bytes included), then its parameters.
// Coordinates go through the picture's own mapping (world transform, map mode, window and
// viewport) to its reference device, and from its frame there onto the caller's rectangle;
// the player does that arithmetic itself and hands the DC finished logical coordinates.
#include "platform/metafile/MetafileInternal.h"

#include "platform/win/Fonts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lc::metafile {
namespace {

using namespace lc::metafile::emr;

// Set in an object number that names a stock object instead of a slot in the picture's own table:
// 0x80000005 means stock object 5.
constexpr std::uint32_t kStockObjectFlag = 0x80000000u;
// Objects a picture can name; the header's count beyond this is refused as absurd.
constexpr std::uint32_t kMaxObjects = 65535;

// The picture's mapping state, which is kept here and not set on the DC. The w fields are the
// window origin and extents, the v fields those of the viewport, and m11 to dy the world
// transform. The defaults leave a coordinate unchanged. It is copied whole when the picture saves
// its state.
struct Mapping {
    int mapMode = MM_TEXT;
    double wox = 0, woy = 0, wex = 1, wey = 1;
    double vox = 0, voy = 0, vex = 1, vey = 1;
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
};

// The width of [lo, hi] in 64 bits: a hostile frame or target spans more than a LONG holds.
double Span(LONG lo, LONG hi)
{
    // Widened before the subtraction: from -2000000000 to 2000000000 is 4000000000, which a 32-bit
    // LONG cannot hold. The result is negative when the edges are reversed.
    return static_cast<double>(static_cast<std::int64_t>(hi) - lo);
}

// Plays one picture onto one DC. Play walks the records and hands each to Record; mapping records
// change m_map, and drawing records send their coordinates through Map before the DC sees them.
// The mapping and the object table carry over from record to record, so an instance serves a
// single run.
class EmfPlayer {
public:
    EmfPlayer(HDC dc, std::size_t objects, const RECT& frame, const RECT& target,
              double pixelsPerMmX, double pixelsPerMmY)
        : m_dc(dc), m_objects(objects), m_frame(frame), m_target(target), m_ppmX(pixelsPerMmX),
          m_ppmY(pixelsPerMmY)
    {
    }

    ErrCode Play(const std::uint8_t* data, std::size_t size, InterruptClock& clock);

private:
    ErrCode Record(std::uint32_t type, const Params& p);
    POINT Map(double x, double y) const;
    // Scale of a logical length along x and y to the DC's units.
    double ScaleX() const;
    double ScaleY() const;
    void Unit(double* sx, double* sy) const;
    ErrCode Points(const Params& p, std::size_t offset, std::size_t count, bool small,
                   std::vector<POINT>* out) const;
    ErrCode Poly(std::uint32_t type, const Params& p, bool small);
    ErrCode PolyPoly(std::uint32_t type, const Params& p, bool small);
    RECT MapRect(const Params& p, std::size_t offset) const;

    // Borrowed from the caller, who saves its state before Play and restores it afterwards.
    HDC m_dc;
    ObjectTable m_objects;
    RECT m_frame;
    RECT m_target;
    // Pixels per millimetre of the reference device; the fixed map modes need them to turn
    // physical lengths into device units.
    double m_ppmX, m_ppmY;
    Mapping m_map;
    // One entry for each SaveDC the picture has made and not yet restored. It must stay in step
    // with the DC's own stack, or a restore would pair the wrong mapping with the DC state.
    std::vector<Mapping> m_saved;
};

// Gives the signed number of device units per logical unit for the current map mode, without the
// world transform and without the step from frame to target.
void EmfPlayer::Unit(double* sx, double* sy) const
{
    // Fixed map modes: logical units per millimetre; y runs upwards.
    double perMm = 0;
    switch (m_map.mapMode) {
    case 2: perMm = 10; break;             // 0.1 mm
    case 3: perMm = 100; break;            // 0.01 mm
    case 4: perMm = 100 / 25.4; break;     // 0.01 inch
    case 5: perMm = 1000 / 25.4; break;    // 0.001 inch
    case 6: perMm = 1440 / 25.4; break;    // twips
    default: break;
    }
    // At 96 pixels per inch the device has about 3.78 pixels per millimetre, so mode 2 gives about
    // 0.378 pixels per unit. Modes outside 2 to 6 leave perMm at 0 and are handled by the branches
    // below.
    if (perMm > 0) {
        *sx = m_ppmX / perMm;
        *sy = -m_ppmY / perMm;
    } else if (m_map.mapMode == MM_ANISOTROPIC || m_map.mapMode == 7) {
        *sx = m_map.vex / m_map.wex;
        *sy = m_map.vey / m_map.wey;
        if (m_map.mapMode == 7) {  // isotropic: the smaller scale on both axes
            // The sizes are made equal but each axis keeps its direction: scales of 2 and -0.5
            // become 0.5 and -0.5.
            const double s = std::min(std::abs(*sx), std::abs(*sy));
            *sx = std::copysign(s, *sx);
            *sy = std::copysign(s, *sy);
        }
    } else {
        *sx = 1;
        *sy = 1;
    }
}

// Takes a logical point through the world transform, then from window to viewport, then from frame
// to target. With the default mapping, a frame from 0 to 100 and a target from 200 to 400, x = 50
// becomes 200 + 50 * 200 / 100 = 300.
POINT EmfPlayer::Map(double x, double y) const
{
    const Mapping& m = m_map;
    const double wx = x * m.m11 + y * m.m21 + m.dx;
    const double wy = x * m.m12 + y * m.m22 + m.dy;
    double sx = 1, sy = 1;
    Unit(&sx, &sy);
    const double devX = (wx - m.wox) * sx + m.vox;
    const double devY = (wy - m.woy) * sy + m.voy;
    // An empty or reversed frame counts as 1 wide, since it is a divisor below. The target is
    // taken as it is, so a reversed target mirrors the picture.
    const double fw = std::max(Span(m_frame.left, m_frame.right), 1.0);
    const double fh = std::max(Span(m_frame.top, m_frame.bottom), 1.0);
    const double tw = Span(m_target.left, m_target.right);
    const double th = Span(m_target.top, m_target.bottom);
    const double tx = m_target.left + (devX - m_frame.left) * tw / fw;
    const double ty = m_target.top + (devY - m_frame.top) * th / fh;
    // Limited before rounding, because lround has no defined result for a value outside the range
    // of long. One million either way fits a LONG.
    auto clampTo = [](double v) {
        return static_cast<LONG>(std::lround(std::clamp(v, -1.0e6, 1.0e6)));
    };
    return {clampTo(tx), clampTo(ty)};
}

// A length has no origin, so just the factors of Map count here. hypot gives the length of the
// transformed unit x vector, which keeps a quarter turn (m11 = 0, m12 = 1) at scale 1 where m11
// alone would give 0.
double EmfPlayer::ScaleX() const
{
    double sx = 1, sy = 1;
    Unit(&sx, &sy);
    const double fw = std::max(Span(m_frame.left, m_frame.right), 1.0);
    const double tw = Span(m_target.left, m_target.right);
    return std::abs(sx * std::hypot(m_map.m11, m_map.m12) * tw / fw);
}

// The counterpart for y, built from the second row of the transform. The absolute value matters
// because the fixed map modes have a negative y scale: a font height must keep the sign it has in
// its record.
double EmfPlayer::ScaleY() const
{
    double sx = 1, sy = 1;
    Unit(&sx, &sy);
    const double fh = std::max(Span(m_frame.top, m_frame.bottom), 1.0);
    const double th = Span(m_target.top, m_target.bottom);
    return std::abs(sy * std::hypot(m_map.m21, m_map.m22) * th / fh);
}

// Reads count points starting at offset, as pairs of 16-bit values when small is set and of 32-bit
// values otherwise, and maps each one. On an error, out is left as it was.
ErrCode EmfPlayer::Points(const Params& p, std::size_t offset, std::size_t count, bool small,
                          std::vector<POINT>* out) const
{
    const std::size_t each = small ? 4 : 8;
    // The division comes first so that the product cannot wrap: with a 32-bit size_t, 0x40000000
    // points of 4 bytes would multiply to 0 and pass the range check. It also bounds the resize by
    // the size of the record.
    if (count > p.Size() / each || !p.Has(offset, count * each))
        return Fail(kErrMetafileBadCount);
    out->resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = offset + i * each;
        (*out)[i] = small ? Map(p.S16(at), p.S16(at + 2)) : Map(p.S32(at), p.S32(at + 4));
    }
    return kNoErr;
}

// The corners are sorted after mapping, because an upward y axis or a mirrored target swaps them:
// mapped corners (10, 80) and (60, 20) give left 10, top 20, right 60, bottom 80.
RECT EmfPlayer::MapRect(const Params& p, std::size_t offset) const
{
    const POINT a = Map(p.S32(offset), p.S32(offset + 4));
    const POINT b = Map(p.S32(offset + 8), p.S32(offset + 12));
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Handles the single-figure records, in both point sizes. A figure with too few points is skipped
// without an error, so the rest of the picture still plays.
ErrCode EmfPlayer::Poly(std::uint32_t type, const Params& p, bool small)
{
    // bounds (16 bytes), count, points
    if (!p.Has(0, 20))
        return Fail(kErrMetafileDamaged);
    std::vector<POINT> points;
    const std::size_t count = p.U32(16);
    if (ErrCode err = Points(p, 20, count, small, &points); err != kNoErr)
        return err;
    if (points.empty())
        return kNoErr;
    // Fits an int: a record is shorter than 2^32 bytes and a point takes at least 4, so there are
    // fewer than 2^30.
    const int n = static_cast<int>(points.size());
    if (type == kPolygon || type == kPolygon16) {
        if (n >= 2)  // through PolyPolygon, which cuts one far larger than the surface
            PolyPolygon(m_dc, points.data(), &n, 1);
    } else if (type == kPolyline || type == kPolyline16) {
        if (n >= 2)
            Polyline(m_dc, points.data(), n);
    } else {  // from the current position
        POINT at{};
        MoveToEx(m_dc, 0, 0, &at);
        MoveToEx(m_dc, at.x, at.y, nullptr);
        // Each LineTo also moves the current position, so a following record that starts from it
        // continues at the last point.
        for (const POINT& q : points)
            LineTo(m_dc, q.x, q.y);
    }
    return kNoErr;
}

// Handles records with several figures, whose points lie in one array behind a list of counts. The
// counts are checked against the stated total before any point is read, since they later serve as
// steps through that array.
ErrCode EmfPlayer::PolyPoly(std::uint32_t type, const Params& p, bool small)
{
    // bounds (16), polygon count, total point count, counts, points
    if (!p.Has(0, 24))
        return Fail(kErrMetafileDamaged);
    const std::size_t polygons = p.U32(16);
    const std::size_t total = p.U32(20);
    if (polygons > p.Size() / 4 || !p.Has(24, polygons * 4))
        return Fail(kErrMetafileBadCount);
    std::vector<int> counts;
    std::size_t sum = 0;
    for (std::size_t i = 0; i < polygons; ++i) {
        const std::uint32_t c = p.U32(24 + 4 * i);
        // Compares with what is left instead of adding first, so the sum cannot pass the total.
        // With a total of 10 and counts 6 and 5, the second fails because 5 > 10 - 6.
        if (c > total - std::min(sum, total))
            return Fail(kErrMetafileBadCount);
        sum += c;
        counts.push_back(static_cast<int>(c));
    }
    // Too few is refused as well: counts 6 and 3 against a total of 10 would leave a point that
    // belongs to no figure.
    if (sum != total)
        return Fail(kErrMetafileBadCount);
    std::vector<POINT> points;
    if (ErrCode err = Points(p, 24 + polygons * 4, total, small, &points); err != kNoErr)
        return err;
    std::vector<POINT> kept;
    std::vector<int> keptCounts;
    // From here on kept and keptCounts belong together; the original arrays must not be mixed with
    // them, as the figures may no longer line up.
    KeepDrawablePolygons(points, counts, &kept, &keptCounts);
    if (keptCounts.empty())
        return kNoErr;
    if (type == kPolyPolygon || type == kPolyPolygon16) {
        PolyPolygon(m_dc, kept.data(), keptCounts.data(), static_cast<int>(keptCounts.size()));
    } else {
        // Polyline draws a single figure, so from steps through the shared array by the count of
        // each figure drawn.
        std::size_t from = 0;
        for (int c : keptCounts) {
            Polyline(m_dc, kept.data() + from, c);
            from += static_cast<std::size_t>(c);
        }
    }
    return kNoErr;
}

// Walks the records until the end record, the first error or an interruption. What was drawn
// before an error stays on the DC.
ErrCode EmfPlayer::Play(const std::uint8_t* data, std::size_t size, InterruptClock& clock)
{
    std::size_t at = 0;
    while (true) {
        // Cannot wrap below zero, because at moves on just by sizes that were checked against the
        // bytes left. Running out of data before an end record is an error of its own.
        if (size - at < 8)
            return Fail(kErrMetafileNoEnd);
        const Params head(data + at, 8);
        const std::uint32_t type = head.U32(0);
        const std::uint32_t bytes = head.U32(4);
        // A minimum of 8 also guarantees progress; a size of 0 would keep the loop on the same
        // record for ever.
        if (bytes < 8 || bytes > size - at || bytes % 4 != 0)
            return Fail(kErrMetafileDamaged);
        if (type == kEof)
            return kNoErr;
        // Params starts behind the eight header bytes, so offsets in Record are 8 less than
        // offsets counted from the record's start.
        if (at != 0)  // the header was read by the caller
            if (ErrCode err = Record(type, Params(data + at + 8, bytes - 8)); err != kNoErr)
                return err;
        at += bytes;
        // Asked after each record, the header included, once the record has been carried out in
        // full.
        if (clock.Tick())
            return kErrMetafileStopped;
    }
}

// Carries out one record. Setting records that are too short are mostly ignored, while a drawing
// or object record that is too short ends the playback with an error. Each case checks the length
// before it reads the parameters.
ErrCode EmfPlayer::Record(std::uint32_t type, const Params& p)
{
    auto need = [&](std::size_t bytes) { return p.Has(0, bytes); };
    // Drops the top byte, which in a COLORREF can select a palette entry, and leaves plain red,
    // green and blue.
    auto colour = [&](std::size_t offset) { return p.U32(offset) & 0x00FFFFFFu; };
    switch (type) {
    case kSetWindowExtEx:
    case kSetViewportExtEx:
        // Both extents are taken or neither. A zero is ignored because Unit divides by the window
        // extents, and a zero viewport extent would collapse the picture.
        if (need(8) && p.S32(0) != 0 && p.S32(4) != 0) {
            (type == kSetWindowExtEx ? m_map.wex : m_map.vex) = p.S32(0);
            (type == kSetWindowExtEx ? m_map.wey : m_map.vey) = p.S32(4);
        }
        return kNoErr;
    case kSetWindowOrgEx:
    case kSetViewportOrgEx:
        if (need(8)) {
            (type == kSetWindowOrgEx ? m_map.wox : m_map.vox) = p.S32(0);
            (type == kSetWindowOrgEx ? m_map.woy : m_map.voy) = p.S32(4);
        }
        return kNoErr;
    case kSetMapMode:
        if (need(4) && p.U32(0) >= 1 && p.U32(0) <= 8)
            m_map.mapMode = static_cast<int>(p.U32(0));
        return kNoErr;
    case kSetWorldTransform:
    case kModifyWorldTransform: {
        if (!need(type == kSetWorldTransform ? 24 : 28))
            return Fail(kErrMetafileDamaged);
        float f[6];
        // Copied as bytes, since the record data need not be aligned for float.
        std::memcpy(f, p.Data(), sizeof f);
        // One infinity or NaN would spread through Map into the points of later records, so such a
        // transform is dropped and the current one stays.
        for (float v : f)
            if (!std::isfinite(v))
                return kNoErr;
        // Setting a transform is treated as modification mode 4, which replaces the current
        // matrix.
        const std::uint32_t mode = type == kSetWorldTransform ? 4 : p.U32(24);
        Mapping& m = m_map;
        if (mode == 1) {
            m.m11 = 1, m.m12 = 0, m.m21 = 0, m.m22 = 1, m.dx = 0, m.dy = 0;
        } else if (mode == 4) {
            m.m11 = f[0], m.m12 = f[1], m.m21 = f[2], m.m22 = f[3], m.dx = f[4], m.dy = f[5];
        } else if (mode == 2 || mode == 3) {
            // 2: the new transform applies first (left multiply), 3: after the current one.
            const double a[6] = {f[0], f[1], f[2], f[3], f[4], f[5]};
            // A copy of the current matrix is needed, because the assignments below overwrite m
            // while its old values are still in use.
            const double b[6] = {m.m11, m.m12, m.m21, m.m22, m.dx, m.dy};
            // The order matters. With a current scale of 2 and a new shift of 5, mode 2 shifts
            // first and ends with dx = 5 * 2 = 10; mode 3 scales first and ends with dx = 5.
            const double* first = mode == 2 ? a : b;
            const double* second = mode == 2 ? b : a;
            m.m11 = first[0] * second[0] + first[1] * second[2];
            m.m12 = first[0] * second[1] + first[1] * second[3];
            m.m21 = first[2] * second[0] + first[3] * second[2];
            m.m22 = first[2] * second[1] + first[3] * second[3];
            m.dx = first[4] * second[0] + first[5] * second[2] + second[4];
            m.dy = first[4] * second[1] + first[5] * second[3] + second[5];
        }
        return kNoErr;
    }
    case kSaveDC:
        // The mapping is pushed just when the DC really saved its state, which keeps the two
        // stacks the same height.
        if (SaveDC(m_dc) != 0)
            m_saved.push_back(m_map);
        return kNoErr;
    case kRestoreDC: {
        if (!need(4))
            return kNoErr;
        const std::int32_t rel = p.S32(0);
        // Widened before the negation, as the lowest 32-bit value has no positive counterpart. A
        // value of 0 or above counts as one level.
        const std::size_t back = rel < 0 ? static_cast<std::size_t>(-static_cast<std::int64_t>(rel)) : 1;
        // The limit keeps the picture to levels it saved itself; going further back would undo the
        // save made in PlayEnhMetafileBits. With three levels saved and a value of -2, the mapping
        // comes from entry 1 and one level remains.
        if (back <= m_saved.size() && RestoreDC(m_dc, -static_cast<int>(back))) {
            m_map = m_saved[m_saved.size() - back];
            m_saved.resize(m_saved.size() - back);
        }
        return kNoErr;
    }
    case kSetBkMode:
        if (need(4))
            SetBkMode(m_dc, p.U32(0) == TRANSPARENT ? TRANSPARENT : OPAQUE);
        return kNoErr;
    case kSetPolyFillMode:
        if (need(4))
            SetPolyFillMode(m_dc, p.U32(0) == WINDING ? WINDING : ALTERNATE);
        return kNoErr;
    case kSetRop2:
        if (need(4))
            SetROP2(m_dc, p.U32(0) >= 1 && p.U32(0) <= 16 ? static_cast<int>(p.U32(0)) : R2_COPYPEN);
        return kNoErr;
    case kSetStretchBltMode:
        if (need(4))
            SetStretchBltMode(m_dc, static_cast<int>(p.U32(0) & 0xFF));
        return kNoErr;
    case kSetTextAlign:
        // TA_CENTER contains the bit of TA_RIGHT, and TA_BASELINE that of TA_BOTTOM, so this mask
        // lets those alignments through too.
        if (need(4))
            SetTextAlign(m_dc, p.U32(0) & (TA_UPDATECP | TA_CENTER | TA_BASELINE));
        return kNoErr;
    case kSetTextColor:
        if (need(4))
            SetTextColor(m_dc, colour(0));
        return kNoErr;
    case kSetBkColor:
        if (need(4))
            SetBkColor(m_dc, colour(0));
        return kNoErr;
    case kMoveToEx:
    case kLineTo:
    case kSetPixelV: {
        if (!need(8))
            return Fail(kErrMetafileDamaged);
        const POINT q = Map(p.S32(0), p.S32(4));
        if (type == kMoveToEx)
            MoveToEx(m_dc, q.x, q.y, nullptr);
        else if (type == kLineTo)
            LineTo(m_dc, q.x, q.y);
        else if (need(12))
            SetPixel(m_dc, q.x, q.y, colour(8));
        return kNoErr;
    }
    case kExcludeClipRect:
    case kIntersectClipRect:
    case kEllipse:
    case kRectangle: {
        if (!need(16))
            return Fail(kErrMetafileDamaged);
        const RECT r = MapRect(p, 0);
        if (type == kExcludeClipRect)
            ExcludeClipRect(m_dc, r.left, r.top, r.right, r.bottom);
        else if (type == kIntersectClipRect)
            IntersectClipRect(m_dc, r.left, r.top, r.right, r.bottom);
        else if (type == kEllipse)
            Ellipse(m_dc, r.left, r.top, r.right, r.bottom);
        else
            Rectangle(m_dc, r.left, r.top, r.right, r.bottom);
        return kNoErr;
    }
    case kRoundRect: {
        if (!need(24))
            return Fail(kErrMetafileDamaged);
        const RECT r = MapRect(p, 0);
        // The corner sizes are lengths, not points, so they are scaled without the origin that Map
        // would add.
        RoundRect(m_dc, r.left, r.top, r.right, r.bottom,
                  static_cast<int>(std::lround(p.S32(16) * ScaleX())),
                  static_cast<int>(std::lround(p.S32(20) * ScaleY())));
        return kNoErr;
    }
    case kArc:
    case kChord:
    case kPie: {
        if (!need(32))
            return Fail(kErrMetafileDamaged);
        const RECT r = MapRect(p, 0);
        const POINT s = Map(p.S32(16), p.S32(20));
        const POINT e = Map(p.S32(24), p.S32(28));
        if (type == kArc)
            Arc(m_dc, r.left, r.top, r.right, r.bottom, s.x, s.y, e.x, e.y);
        else if (type == kChord)
            Chord(m_dc, r.left, r.top, r.right, r.bottom, s.x, s.y, e.x, e.y);
        else
            Pie(m_dc, r.left, r.top, r.right, r.bottom, s.x, s.y, e.x, e.y);
        return kNoErr;
    }
    case kPolygon:
    case kPolyline:
    case kPolylineTo:
        return Poly(type, p, false);
    case kPolygon16:
    case kPolyline16:
    case kPolylineTo16:
        return Poly(type, p, true);
    case kPolyPolygon:
    case kPolyPolyline:
        return PolyPoly(type, p, false);
    case kPolyPolygon16:
    case kPolyPolyline16:
        return PolyPoly(type, p, true);
    case kCreatePen: {
        // slot, style, width (x, y), colour
        if (!need(20))
            return Fail(kErrMetafileDamaged);
        if (!m_objects.InRange(p.U32(0)))
            return Fail(kErrMetafileBadObject);
        // The upper limit is applied while the width is still a double, so a huge scale cannot
        // overflow the conversion to int.
        const int width = static_cast<int>(std::lround(std::min(p.S32(8) * ScaleX(), 32767.0)));
        IgnoreCode(m_objects.Put(p.U32(0), MakePen(p.U32(4), width, colour(16))) ? kNoErr
                                                                                  : kErrRefused,
                   "the slot was checked above");
        return kNoErr;
    }
    case kExtCreatePen: {
        // slot, offBmi, cbBmi, offBits, cbBits, style, width, brush style, colour, hatch
        if (!need(36))
            return Fail(kErrMetafileDamaged);
        if (!m_objects.InRange(p.U32(0)))
            return Fail(kErrMetafileBadObject);
        // The type bits of the style tell a cosmetic pen, which is one device unit wide whatever
        // the mapping, from a geometric one, whose width scales with the picture.
        const bool cosmetic = (p.U32(20) & 0x000F0000u) == 0;
        const int width = cosmetic ? 1 : static_cast<int>(std::lround(std::min(p.U32(24) * ScaleX(), 32767.0)));
        // Brush style 1 is the null brush, so the pen draws nothing; the stock pen for that goes
        // into the slot in place of a created one.
        const HPEN pen = p.U32(28) == 1 ? static_cast<HPEN>(GetStockObject(NULL_PEN))
                                        : MakePen(p.U32(20), width, colour(32));
        IgnoreCode(m_objects.Put(p.U32(0), pen) ? kNoErr : kErrRefused, "checked above");
        return kNoErr;
    }
    case kCreateBrushIndirect:
        // slot, style, colour, hatch
        if (!need(16))
            return Fail(kErrMetafileDamaged);
        if (!m_objects.InRange(p.U32(0)))
            return Fail(kErrMetafileBadObject);
        IgnoreCode(m_objects.Put(p.U32(0), MakeBrush(p.U32(4), colour(8), p.U32(12))) ? kNoErr
                                                                                      : kErrRefused,
                   "checked above");
        return kNoErr;
    case kCreateDibPatternBrushPt: {
        // slot, usage, offBmi, cbBmi, offBits, cbBits; offsets count from the record's start
        if (!need(24))
            return Fail(kErrMetafileDamaged);
        if (!m_objects.InRange(p.U32(0)))
            return Fail(kErrMetafileBadObject);
        const std::uint32_t offBmi = p.U32(8);
        HBRUSH brush = 0;
        // Needs room for the 40 bytes of a BITMAPINFOHEADER. If that fails the brush stays 0, and
        // selecting the slot later leaves the DC's current brush in place.
        if (offBmi >= 8 && p.Has(offBmi - 8, 40))
            brush = MakeDibPatternBrush(m_dc, p.Data() + offBmi - 8, p.Size() - (offBmi - 8));
        IgnoreCode(m_objects.Put(p.U32(0), brush) ? kNoErr : kErrRefused, "checked above");
        return kNoErr;
    }
    case kExtCreateFontIndirectW: {
        // slot, LOGFONTW (92 bytes at least the 28 + 64 of the name)
        if (!need(4 + 28))
            return Fail(kErrMetafileDamaged);
        if (!m_objects.InRange(p.U32(0)))
            return Fail(kErrMetafileBadObject);
        LOGFONTA font{};
        // The sign is kept, since it tells a character height from a cell height: -20 at a scale
        // of 1.5 becomes -30.
        font.lfHeight = static_cast<LONG>(std::lround(std::clamp(p.S32(4) * ScaleY(), -32767.0, 32767.0)));
        font.lfWidth = static_cast<LONG>(std::lround(std::clamp(p.S32(8) * ScaleX(), -32767.0, 32767.0)));
        font.lfEscapement = p.S32(12);
        font.lfOrientation = p.S32(16);
        font.lfWeight = p.S32(20);
        // The eight one-byte fields from lfItalic to lfPitchAndFamily are the same in the wide and
        // the narrow structure, so they are copied as one run.
        std::memcpy(&font.lfItalic, p.Data() + 24, 8);
        // The subtraction cannot wrap, as 32 bytes were required above. A full name field gives 64
        // / 2 = 32 characters and is cut to 31, so the zeroed structure keeps its terminator.
        const std::size_t nameChars = std::min<std::size_t>((p.Size() - 32) / 2, LF_FACESIZE - 1);
        std::vector<char> name = NarrowText(p.Data() + 32, nameChars);
        for (std::size_t i = 0; i < name.size() && name[i] != 0; ++i)
            font.lfFaceName[i] = name[i];
        IgnoreCode(m_objects.Put(p.U32(0), CreateFontIndirectA(&font)) ? kNoErr : kErrRefused,
                   "checked above");
        return kNoErr;
    }
    case kSelectObject:
    case kDeleteObject: {
        if (!need(4))
            return Fail(kErrMetafileDamaged);
        const std::uint32_t slot = p.U32(0);
        // Stock objects do not belong to the picture: they can be selected, but a request to
        // delete one is ignored.
        if (slot & kStockObjectFlag) {
            if (type == kSelectObject) {
                const HGDIOBJ stock = GetStockObject(static_cast<int>(slot & 0xFF));
                if (stock)
                    SelectObject(m_dc, stock);
            }
            return kNoErr;
        }
        if (!m_objects.InRange(slot))
            return Fail(kErrMetafileBadObject);
        if (type == kDeleteObject)
            m_objects.Delete(slot);
        else if (m_objects.Used(slot) && m_objects.Get(slot))
            SelectObject(m_dc, m_objects.Get(slot));
        return kNoErr;
    }
    case kExtTextOutW: {
        // bounds (16), graphics mode, exScale, eyScale, then EMRTEXT: reference point, chars,
        // offString, options, rectangle, offDx; offsets count from the record's start.
        if (!need(16 + 12 + 40))
            return Fail(kErrMetafileDamaged);
        // Position of the text block within the parameters: 16 bytes of bounds, then 12 for the
        // graphics mode and the two scales.
        const std::size_t t = 28;
        const POINT ref = Map(p.S32(t), p.S32(t + 4));
        const std::size_t count = p.U32(t + 8);
        const std::uint32_t offString = p.U32(t + 12);
        const UINT options = p.U32(t + 16) & (ETO_OPAQUE | ETO_CLIPPED);
        const RECT rect = MapRect(p, t + 20);
        const std::uint32_t offDx = p.U32(t + 36);
        if (count == 0)
            return kNoErr;
        // Offsets start at the record's own header, so 8 is taken off: a string right behind the
        // fixed part has offset 76 and lies at 68 here. The count is limited first so that
        // doubling it cannot wrap.
        if (offString < 8 || count > p.Size() / 2 || !p.Has(offString - 8, count * 2))
            return Fail(kErrMetafileBadCount);
        std::vector<char> text = NarrowText(p.Data() + offString - 8, count);
        std::vector<int> dx;
        // The spacing array is optional. If it is absent or does not fit in the record, the text
        // is still drawn, with the font's own advances.
        if (offDx >= 8 && p.Has(offDx - 8, count * 4)) {
            dx.resize(count);
            for (std::size_t i = 0; i < count; ++i)
                dx[i] = static_cast<int>(std::lround(p.S32(offDx - 8 + 4 * i) * ScaleX()));
        }
        ExtTextOutA(m_dc, ref.x, ref.y, options, options ? &rect : nullptr, text.data(),
                    static_cast<UINT>(count), dx.empty() ? nullptr : dx.data());
        return kNoErr;
    }
    case kStretchDIBits: {
        // bounds (16), xDest, yDest, xSrc, ySrc, cxSrc, cySrc, offBmi, cbBmi, offBits, cbBits,
        // usage, rop, cxDest, cyDest
        if (!need(16 + 56))
            return Fail(kErrMetafileDamaged);
        const std::uint32_t offBmi = p.U32(40), cbBmi = p.U32(44);
        const std::uint32_t offBits = p.U32(48), cbBits = p.U32(52);
        // Both parts are checked for offset and length before the copies below take their ranges
        // from them.
        if (offBmi < 8 || offBits < 8 || !p.Has(offBmi - 8, cbBmi) || !p.Has(offBits - 8, cbBits))
            return Fail(kErrMetafileDamaged);
        // The header and colours, then the bits, as one packed DIB.
        std::vector<std::uint8_t> dib(p.Data() + offBmi - 8, p.Data() + offBmi - 8 + cbBmi);
        // The two parts may lie apart in the record, while CheckDib and DrawDib take a single
        // block.
        dib.insert(dib.end(), p.Data() + offBits - 8, p.Data() + offBits - 8 + cbBits);
        const POINT a = Map(p.S32(16), p.S32(20));
        // The far corner is mapped and the size taken as a difference, so a flipped axis gives a
        // negative extent and neighbouring images share the same rounded edge. The sum is made in
        // double because two 32-bit values can overflow.
        const POINT b = Map(static_cast<double>(p.S32(16)) + p.S32(64),
                            static_cast<double>(p.S32(20)) + p.S32(68));
        if (!CheckDib(dib.data(), dib.size(), nullptr))
            return Fail(kErrMetafileDamaged);
        DrawDib(m_dc, dib.data(), dib.size(), a.x, a.y, b.x - a.x, b.y - a.y, p.S32(24), p.S32(28),
                p.S32(32), p.S32(36), p.U32(60));
        return kNoErr;
    }
    // A record type not handled above is skipped without an error; Play steps over it by its size.
    default:
        return kNoErr;
    }
}

}  // namespace
}  // namespace lc::metafile

using namespace lc;
using namespace lc::metafile;

// Plays the picture onto target, or onto the DC's window rectangle when target is null. The header
// is read here and the remaining records by EmfPlayer; the DC's saved state is restored whether or
// not playback succeeds.
ErrCode PlayEnhMetafileBits(HDC dc, const std::uint8_t* data, std::size_t size,
                            const RECT* target, MetafileInterruptProc interrupt,
                            std::int32_t interruptData)
{
    RECT frame{};
    if (!data || !GetMetafileFrame(data, size, kMetafileFormatEmf, &frame))
        return Fail(kErrMetafileNotMetafile);
    const Params h(data, size);
    const std::uint32_t headerBytes = h.U32(4);
    const std::uint32_t objects = h.U16(56);
    // 88 bytes reach to the end of the device size in millimetres, the last header field read
    // below.
    if (headerBytes < 88 || headerBytes > size || objects > kMaxObjects)
        return Fail(kErrMetafileDamaged);
    RECT to{};
    if (target) {
        to = *target;
    } else {
        POINT org{};
        SIZE ext{};
        if (!GetWindowOrgEx(dc, &org) || !GetWindowExtEx(dc, &ext))
            return Fail(kErrBadHandle);
        to = {org.x, org.y, org.x + ext.cx, org.y + ext.cy};
    }
    const std::int32_t devX = h.S32(72), devY = h.S32(76), mmX = h.S32(80), mmY = h.S32(84);
    // Example: 1920 pixels over 508 mm are about 3.78 pixels per millimetre. If either value is
    // not positive, 96 pixels per inch are assumed, which also avoids a division by zero.
    const double ppmX = devX > 0 && mmX > 0 ? static_cast<double>(devX) / mmX : 96 / 25.4;
    const double ppmY = devY > 0 && mmY > 0 ? static_cast<double>(devY) / mmY : 96 / 25.4;
    const int saved = SaveDC(dc);
    if (saved == 0)
        return Fail(kErrBadHandle);
    ErrCode err = kNoErr;
    {
        EmfPlayer player(dc, objects + 1, frame, to, ppmX, ppmY);
        InterruptClock clock(interrupt, interruptData);
        err = player.Play(data, size, clock);
        // Going back to the absolute level also drops saves the picture left open. It happens
        // while the player still exists, so the picture's pens, brushes and fonts are out of the
        // DC before their table goes away.
        RestoreDC(dc, saved);
    }
    return err;
}
