// Playback of both stored formats into a memory DC: what the records draw, where the mapping
// puts it, the interrupt callback, and damaged data refused without leaks or reads past the end;
// an enhanced metafile turned into 16-bit bits draws the same picture.
#include "platform/metafile/Metafile.h"
#include "platform/metafile/MetafileHandles.h"
#include "platform/metafile/tests/MetafileWriter.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/tests/GdiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using lc::metafile::testing::EmfWriter;
using lc::metafile::testing::WmfWriter;
using lc::win::testing::MemoryDc;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);

// Places a picture of logical extent (w, h) onto the whole of a MemoryDc.
void Place(const MemoryDc& m, int w, int h)
{
    // GDI lets the extents be chosen only in the isotropic and anisotropic modes, so the mode is
    // set first. With w = 200 on a DC 100 pixels wide, one unit becomes half a pixel.
    SetMapMode(m.dc(), MM_ANISOTROPIC);
    SetWindowExtEx(m.dc(), w, h, nullptr);
    SetViewportExtEx(m.dc(), m.width(), m.height(), nullptr);
}

COLORREF PixelAt(const MemoryDc& m, int x, int y)
{
    // GetPixel takes logical coordinates. MM_TEXT with both origins at zero makes x and y plain
    // device pixels, whatever mapping the test has set, and RestoreDC puts that mapping back so
    // that a test can still check it after probing.
    const int saved = SaveDC(m.dc());
    SetMapMode(m.dc(), MM_TEXT);
    SetViewportOrgEx(m.dc(), 0, 0, nullptr);
    SetWindowOrgEx(m.dc(), 0, 0, nullptr);
    const COLORREF c = GetPixel(m.dc(), x, y);
    RestoreDC(m.dc(), saved);
    return c;
}

// Creates the stock objects up front. They are made on first use, so one that a picture touches
// first would otherwise raise CountGdiObjects and look like a leak. Call it before taking the
// count to compare with.
void WarmStockObjects()
{
    for (int i = 0; i <= DEFAULT_GUI_FONT; ++i)
        static_cast<void>(GetStockObject(i));
}

// A picture of 200 x 100 units: a red-filled rectangle with a blue pen, a green ellipse, and
// a poly-polygon with a hole.
WmfWriter ShapesPicture()
{
    // Objects have no explicit numbers in this format: each creation takes the lowest free slot.
    // The slot comments below therefore depend on the order of the Pen and Brush calls, and a
    // creation inserted earlier shifts every later Select.
    WmfWriter w;
    w.WindowOrg(0, 0);
    w.WindowExt(200, 100);
    w.Pen(0, 1, kBlue);        // slot 0
    w.Brush(0, kRed, 0);       // slot 1
    w.Select(0);
    w.Select(1);
    w.Rectangle(10, 10, 90, 60);
    w.Brush(0, kGreen, 0);     // slot 2
    w.Select(2);
    w.Pen(5, 1, 0);            // slot 3: the null pen
    w.Select(3);
    w.Ellipse(110, 10, 190, 90);
    // Back to the red brush of slot 1; the null pen stays selected, so the poly-polygon has no
    // outline.
    w.Select(1);
    w.PolyPolygon({{{10, 70}, {90, 70}, {90, 98}, {10, 98}}, {{30, 76}, {70, 76}, {70, 92}, {30, 92}}});
    return w;
}

TEST(MetafilePlayer, DrawsShapesThroughTheCallersMapping)
{
    WarmStockObjects();
    MemoryDc m(100, 50);
    m.Fill(kWhite);
    Place(m, 200, 100);
    // Counted after the DC and its bitmap exist, so that only objects made during playback can
    // change the number.
    const int objectsBefore = lc::win::CountGdiObjects();
    const std::vector<std::uint8_t> bytes = ShapesPicture().Bytes(true, {0, 0, 200, 100});
    ASSERT_EQ(PlayMetafileBits(m.dc(), bytes.data(), bytes.size(), nullptr, 0), lc::kNoErr);
    // Half scale: the rectangle (10,10)-(90,60) covers pixels (5,5)-(45,30).
    EXPECT_EQ(PixelAt(m, 25, 15), kRed);
    EXPECT_EQ(PixelAt(m, 5, 15), kBlue);   // its left edge, the pen
    EXPECT_EQ(PixelAt(m, 3, 15), kWhite);
    // The ellipse's box is 110 to 190 by 10 to 90, so its centre (150,50) lands on pixel (75,25).
    EXPECT_EQ(PixelAt(m, 75, 25), kGreen);  // the ellipse's centre
    // The box's corner is pixel (55,5). One pixel further in is still outside the curve, which
    // tells an ellipse from a filled rectangle.
    EXPECT_EQ(PixelAt(m, 56, 6), kWhite);   // outside the ellipse at its box's corner
    EXPECT_EQ(PixelAt(m, 8, 44), kRed);     // the outer ring of the poly-polygon
    // The inner polygon (30,76)-(70,92) covers about pixels (15,38)-(35,46). Alternate fill leaves
    // it unpainted because a ray from there crosses two outlines.
    EXPECT_EQ(PixelAt(m, 25, 42), kWhite);  // its hole (alternate fill)
    // Every object the picture made is gone, and the DC is as it was.
    EXPECT_EQ(lc::win::CountGdiObjects(), objectsBefore);
    EXPECT_EQ(GetMapMode(m.dc()), MM_ANISOTROPIC);
    SIZE ext{};
    GetWindowExtEx(m.dc(), &ext);
    EXPECT_EQ(ext.cx, 200);
}

TEST(MetafilePlayer, PlaysWithoutThePlaceableHeaderAndReadsItsFrame)
{
    MemoryDc m(100, 50);
    m.Fill(kWhite);
    Place(m, 200, 100);
    const WmfWriter w = ShapesPicture();
    const std::vector<std::uint8_t> plain = w.Bytes(false);
    ASSERT_EQ(PlayMetafileBits(m.dc(), plain.data(), plain.size(), nullptr, 0), lc::kNoErr);
    EXPECT_EQ(PixelAt(m, 25, 15), kRed);
    RECT frame{};
    // Only the placeable header carries a box, so the plain form has no frame to report.
    EXPECT_FALSE(GetMetafileFrame(plain.data(), plain.size(), kMetafileFormatWmf, &frame));
    // The negative corner shows that the box is read as signed 16-bit values; read unsigned, -5
    // would come back as 65531.
    const std::vector<std::uint8_t> placeable = w.Bytes(true, {-5, -6, 200, 100});
    ASSERT_TRUE(GetMetafileFrame(placeable.data(), placeable.size(), kMetafileFormatWmf, &frame));
    EXPECT_EQ(frame.left, -5);
    EXPECT_EQ(frame.top, -6);
    EXPECT_EQ(frame.right, 200);
    EXPECT_EQ(frame.bottom, 100);
}

TEST(MetafilePlayer, HatchesTextPixelsAndDibs)
{
    MemoryDc m(100, 100);
    m.Fill(kWhite);
    Place(m, 100, 100);
    WmfWriter w;
    w.Pen(5, 1, 0);            // 0: null pen
    w.Select(0);
    w.Brush(2, kBlue, 4);      // 1: a blue cross hatch
    w.Select(1);
    w.Rectangle(0, 0, 41, 41);
    w.SetPixel(60, 5, kRed);
    // The small green bitmap is stretched to 40 x 20 at (50,50), so it covers rows 50 to 69. The
    // probes at (70,60) and (70,72) fall inside it and just below it.
    w.StretchDib(50, 50, 40, 20, 2, 2, kGreen);
    w.TextColor(kBlue);
    w.BkMode(TRANSPARENT);
    w.TextOut(50, 80, "Hi");
    const std::vector<std::uint8_t> bytes = w.Bytes(false);
    ASSERT_EQ(PlayMetafileBits(m.dc(), bytes.data(), bytes.size(), nullptr, 0), lc::kNoErr);
    // In a 40 x 40 area, lines every eight pixels give 5 rows and 5 columns: 5 * 40 + 5 * 40 - 25
    // crossings = 375 blue pixels and 1225 others. The limits of 300 and 1000 leave some room, and
    // a solid or an empty fill fails one of them. Every pixel that is not exactly blue counts as
    // white.
    int blue = 0, white = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            (PixelAt(m, x, y) == kBlue ? blue : white) += 1;
    EXPECT_GT(blue, 300);   // hatch lines, one pixel wide every eight
    EXPECT_GT(white, 1000);
    EXPECT_EQ(PixelAt(m, 60, 5), kRed);
    EXPECT_EQ(PixelAt(m, 70, 60), kGreen);
    EXPECT_EQ(PixelAt(m, 70, 72), kWhite);
    // Glyph shapes depend on the font, so the test asks only for a few pixels of the exact text
    // colour near the text's origin.
    int text = 0;
    for (int y = 75; y < 100; ++y)
        for (int x = 50; x < 80; ++x)
            text += PixelAt(m, x, y) == kBlue ? 1 : 0;
    EXPECT_GT(text, 5);
}

// Counts callback calls. It is a global because a callback receives nothing but two 32-bit
// numbers; a test must set it to 0 before each playback it wants to count.
int g_calls = 0;
// Also checks that the caller's data value, 77 here, reaches the callback unchanged.
std::int32_t StopAtOnce(std::int32_t event, std::int32_t data)
{
    ++g_calls;
    EXPECT_EQ(event, kMetafileEventProgress);
    EXPECT_EQ(data, 77);
    return kMetafileStop;
}
// Zero lets playback continue.
std::int32_t GoOn(std::int32_t, std::int32_t)
{
    ++g_calls;
    return 0;
}

TEST(MetafilePlayer, TheInterruptCallbackStopsPlayback)
{
    // 64 one-pixel marks, then a rectangle the stopped playback never reaches.
    WmfWriter w;
    // One record per mark fills exactly one interval between callback calls. The brush, its
    // selection and the rectangle come after it, so a stop at the first call must leave them
    // unplayed.
    for (int i = 0; i < kMetafileInterruptRecords; ++i)
        w.SetPixel(i, 0, kRed);
    w.Brush(0, kBlue, 0);
    w.Select(0);
    w.Rectangle(0, 10, 50, 40);
    const std::vector<std::uint8_t> bytes = w.Bytes(false);
    WarmStockObjects();
    MemoryDc m(100, 50);
    m.Fill(kWhite);
    const int objectsBefore = lc::win::CountGdiObjects();
    g_calls = 0;
    EXPECT_EQ(PlayMetafileBits(m.dc(), bytes.data(), bytes.size(), StopAtOnce, 77),
              kErrMetafileStopped);
    // Stopping ends the calls too: the callback is not asked again after it has answered
    // kMetafileStop.
    EXPECT_EQ(g_calls, 1);
    // The last mark, x = 63, is drawn, so the call comes after the 64th record and not before it.
    EXPECT_EQ(PixelAt(m, 63, 0), kRed);
    EXPECT_EQ(PixelAt(m, 20, 20), kWhite);
    EXPECT_EQ(lc::win::CountGdiObjects(), objectsBefore);
    g_calls = 0;
    EXPECT_EQ(PlayMetafileBits(m.dc(), bytes.data(), bytes.size(), GoOn, 0), lc::kNoErr);
    // The few records after the marks do not fill a second interval, so a full playback makes one
    // call as well.
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(PixelAt(m, 20, 20), kBlue);
}

// A picture with its records replaced from byte `at` of the records on by `tail`.
std::vector<std::uint8_t> WithRecords(const std::vector<std::uint8_t>& records, bool withEnd)
{
    // Raw puts the given bytes where records go, and Bytes adds the header before and the end
    // record after them. Without withEnd the last 6 bytes, which are the end record's three words,
    // are cut off again.
    WmfWriter w;
    w.Raw(records);
    std::vector<std::uint8_t> bytes = w.Bytes(false);
    if (!withEnd)
        bytes.resize(bytes.size() - 6);
    return bytes;
}

TEST(MetafilePlayer, RefusesDamagedData)
{
    // One malformed record stream with the exact error it must give, so that a case refused for
    // some other reason fails as well.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> records;
        bool withEnd;
        lc::ErrCode expected;
    };
    // Each record is little-endian: a 32-bit size in words, a 16-bit function, then its
    // parameters. The first case claims 0x1000 words, 8192 bytes, in a file of a few dozen. A size
    // of zero would never advance the reader. The polygon claims 0x7FFF points in a record of 10
    // bytes. The DIB record is 34 words long, its 40-byte header included, but announces 4096 x
    // 4096 pixels of 24 bits, about 50 million bytes, with none behind it.
    const std::vector<Case> cases = {
        {"a record past the end", {0x00, 0x10, 0x00, 0x00, 0x1B, 0x04, 1, 0, 2, 0}, true,
         kErrMetafileDamaged},
        {"a record of size zero", {0, 0, 0, 0, 0x1B, 0x04}, true, kErrMetafileDamaged},
        {"a record smaller than its header", {2, 0, 0, 0, 0x1B, 0x04}, true, kErrMetafileDamaged},
        {"an object index outside the table", {4, 0, 0, 0, 0x2D, 0x01, 5, 0}, true,
         kErrMetafileBadObject},
        {"a polygon count past its record", {5, 0, 0, 0, 0x24, 0x03, 0xFF, 0x7F, 1, 0}, true,
         kErrMetafileBadCount},
        {"a poly-polygon of absurd counts",
         {6, 0, 0, 0, 0x38, 0x05, 1, 0, 0xFF, 0xFF, 0, 0}, true, kErrMetafileBadCount},
        {"a text count past its record", {5, 0, 0, 0, 0x21, 0x05, 0x00, 0x40, 0, 0}, true,
         kErrMetafileBadCount},
        {"a pen record cut short", {4, 0, 0, 0, 0xFA, 0x02, 0, 0}, true, kErrMetafileDamaged},
        {"a DIB of sizes past its record",
         {3 + 11 + 20, 0, 0, 0, 0x43, 0x0F, 0x20, 0, 0xCC, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0,
          1, 0, 1, 0, 0, 0, 0, 0, 40, 0, 0, 0, 0x00, 0x10, 0, 0, 0x00, 0x10, 0, 0, 1, 0, 24, 0,
          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         true, kErrMetafileDamaged},
        {"no end record", {4, 0, 0, 0, 0x1E, 0x00, 0, 0}, false, kErrMetafileNoEnd},
    };
    WarmStockObjects();
    MemoryDc m(20, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Counted anew for each case, so a leak is blamed on the case that made it.
        const int objectsBefore = lc::win::CountGdiObjects();
        // The bytes live in a buffer of exactly their size, so ASan sees any read past it.
        const std::vector<std::uint8_t> bytes = WithRecords(c.records, c.withEnd);
        auto exact = std::make_unique<std::uint8_t[]>(bytes.size());
        std::memcpy(exact.get(), bytes.data(), bytes.size());
        EXPECT_EQ(PlayMetafileBits(m.dc(), exact.get(), bytes.size(), nullptr, 0), c.expected);
        EXPECT_EQ(lc::win::CountGdiObjects(), objectsBefore);
    }
    // Not a metafile at all, or cut inside its header.
    const std::vector<std::uint8_t> good = ShapesPicture().Bytes(true, {0, 0, 200, 100});
    // The placeable header is 22 bytes and the standard one 18, so playable data needs at least
    // 40. Length 22 stops between the two headers and 30 stops inside the second.
    for (std::size_t size : {std::size_t{0}, std::size_t{10}, std::size_t{22}, std::size_t{30}})
        EXPECT_EQ(PlayMetafileBits(m.dc(), good.data(), size, nullptr, 0), kErrMetafileNotMetafile);
    const std::uint8_t text[] = "not a metafile at all, just text";
    EXPECT_EQ(PlayMetafileBits(m.dc(), text, sizeof text, nullptr, 0), kErrMetafileNotMetafile);
    // An unknown format number is refused even though the bytes are a sound picture.
    EXPECT_EQ(PlayStoredMetafile(m.dc(), 7, good.data(), good.size(), nullptr, 0),
              kErrMetafileBadFormat);
    // Any cut of a good picture is refused or played, never read past.
    for (std::size_t size = 0; size < good.size(); ++size) {
        auto exact = std::make_unique<std::uint8_t[]>(size + 1);
        std::memcpy(exact.get(), good.data(), size);
        // Even the longest cut loses the last byte of the end record, so every length in this loop
        // has to end in an error.
        EXPECT_NE(PlayMetafileBits(m.dc(), exact.get(), size, nullptr, 0), lc::kNoErr);
    }
}

// Enhanced pictures of 100 x 50 pixels.
TEST(EnhMetafilePlayer, DrawsOntoTheTargetRectangle)
{
    // Unlike the 16-bit format, an enhanced record names the slot it fills. Slot 0 belongs to the
    // metafile itself, so objects start at 1.
    EmfWriter e;
    e.Record(39, {1, 0, static_cast<std::int32_t>(kRed), 0});         // brush in slot 1
    e.Record(37, {1});
    // The high bit marks the index of a stock object instead of a slot, so nothing has to be
    // created for it.
    e.Record(37, {static_cast<std::int32_t>(0x80000000u | NULL_PEN)});  // the stock null pen
    e.Record(43, {10, 10, 50, 40});                                     // rectangle
    e.Record(38, {2, 0, 3, 0, static_cast<std::int32_t>(kBlue)});       // pen in slot 2
    e.Record(37, {2});
    // Four values of bounds, the point count, then one 32-bit value per point with x in the low
    // half and y in the high half: a line from (60,5) to (90,5).
    e.Record(87, {0, 0, 0, 0, 2, (60 & 0xFFFF) | (5 << 16), (90 & 0xFFFF) | (5 << 16)});  // polyline16
    // The last argument matches the highest slot the records use, here 2.
    const std::vector<std::uint8_t> bytes = e.Bytes(100, 50, 2);
    RECT frame{};
    ASSERT_TRUE(GetMetafileFrame(bytes.data(), bytes.size(), kMetafileFormatEmf, &frame));
    EXPECT_EQ(frame.right - frame.left, 100);
    WarmStockObjects();
    MemoryDc m(200, 100);
    m.Fill(kWhite);
    const int objectsBefore = lc::win::CountGdiObjects();
    // At double size the red rectangle (10,10)-(50,40) covers about (20,20)-(100,80), so pixel
    // (60,50) is inside and (110,50) outside. The line at y = 5 moves to y = 10 and runs from x =
    // 120 to 180.
    const RECT target{0, 0, 200, 100};  // twice the size
    ASSERT_EQ(PlayEnhMetafileBits(m.dc(), bytes.data(), bytes.size(), &target, nullptr, 0),
              lc::kNoErr);
    EXPECT_EQ(PixelAt(m, 60, 50), kRed);
    EXPECT_EQ(PixelAt(m, 110, 50), kWhite);
    EXPECT_EQ(PixelAt(m, 150, 10), kBlue);
    EXPECT_EQ(lc::win::CountGdiObjects(), objectsBefore);

    // The same bytes, damaged.
    struct Case {
        const char* what;
        std::size_t offset;
        std::uint32_t value;
        lc::ErrCode expected;
    };
    const std::size_t first = 88;  // the first record after the header
    // In the first record, offset 4 is the byte size and offset 8 the slot of the brush it
    // creates. Offsets 4 and 40 from the start of the file are the header's own size and its
    // signature.
    const std::vector<Case> cases = {
        {"a record size past the end", first + 4, 0x7FFFFFF0u, kErrMetafileDamaged},
        {"a record size of zero", first + 4, 0, kErrMetafileDamaged},
        {"a size not a multiple of 4", first + 4, 18, kErrMetafileDamaged},
        {"an object slot outside the table", first + 8, 9, kErrMetafileBadObject},
        {"a header without the signature", 40, 0, kErrMetafileNotMetafile},
        {"a header size past the end", 4, 0x10000, kErrMetafileDamaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> damaged = bytes;
        std::memcpy(damaged.data() + c.offset, &c.value, 4);
        auto exact = std::make_unique<std::uint8_t[]>(damaged.size());
        std::memcpy(exact.get(), damaged.data(), damaged.size());
        EXPECT_EQ(PlayEnhMetafileBits(m.dc(), exact.get(), damaged.size(), &target, nullptr, 0),
                  c.expected);
        EXPECT_EQ(lc::win::CountGdiObjects(), objectsBefore);
    }
    // A polyline whose count runs past its record.
    EmfWriter bad;
    // At 4 bytes per point, 0x40000000 points need 2^32 bytes, which becomes 0 in 32-bit
    // arithmetic. The count must be refused all the same, so a check on a 32-bit product would not
    // do.
    bad.Record(87, {0, 0, 0, 0, 0x40000000, 0});
    const std::vector<std::uint8_t> badBytes = bad.Bytes(100, 50, 0);
    EXPECT_EQ(PlayEnhMetafileBits(m.dc(), badBytes.data(), badBytes.size(), &target, nullptr, 0),
              kErrMetafileBadCount);
    // Every shorter length lacks at least part of the closing record and must give an error.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        auto exact = std::make_unique<std::uint8_t[]>(size + 1);
        std::memcpy(exact.get(), bytes.data(), size);
        EXPECT_NE(PlayEnhMetafileBits(m.dc(), exact.get(), size, &target, nullptr, 0), lc::kNoErr);
    }
}

// Frames, bounds and targets at the ends of the 32-bit range: the spans between them are worked
// wide, a frame whose edges no coordinate holds is refused, and what plays draws in bounds.
TEST(EnhMetafilePlayer, HostileFramesAndTargets)
{
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    // The header values and the target rectangle that one playback is given. An accepted case
    // needs only to finish without an error and without leaving objects behind; its pixels are not
    // checked.
    struct Case {
        const char* what;
        std::int32_t frame[4];    // 0.01 mm, or the bounds when the device is 0
        std::int32_t device[4];   // pixels x, y; millimetres x, y
        RECT target;
        lc::ErrCode expected;
    };
    const RECT plain{0, 0, 100, 50};
    // A pixel edge is frame * device pixels / (millimetres * 100). With 100 pixels on 1 mm the
    // factor is 1, so the whole range still fits; with kMax pixels on 1 mm it does not. Bounds
    // include their last pixel, so the right edge is one more: kMax - 1 gives kMax, which fits,
    // while kMax gives a value no 32-bit coordinate holds. In the last case 2646 * 960 / 25400 is
    // about 100 pixels, an ordinary frame on an extreme target.
    const std::vector<Case> cases = {
        {"a frame over the whole range", {kMin, kMin, kMax, kMax}, {100, 100, 1, 1}, plain,
         lc::kNoErr},
        {"a frame past the range once scaled", {0, 0, kMax, kMax}, {kMax, kMax, 1, 1}, plain,
         kErrMetafileNotMetafile},
        {"bounds ending at the last coordinate", {0, 0, kMax, kMax}, {0, 0, 0, 0}, plain,
         kErrMetafileNotMetafile},
        {"bounds over the whole range", {kMin, kMin, kMax - 1, kMax - 1}, {0, 0, 0, 0}, plain,
         lc::kNoErr},
        {"a target over the whole range", {0, 0, 2646, 1323}, {960, 960, 254, 254},
         {kMin, kMin, kMax, kMax}, lc::kNoErr},
    };
    EmfWriter e;
    e.Record(43, {10, 10, 50, 40});  // rectangle
    const std::vector<std::uint8_t> bytes = e.Bytes(100, 50, 0);
    WarmStockObjects();
    MemoryDc m(100, 50);
    const int objectsBefore = lc::win::CountGdiObjects();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> hostile = bytes;
        // The header keeps rclBounds at 8 and rclFrame at 24. With a device size of zero the frame
        // cannot be scaled to pixels, so such a case puts its rectangle into the bounds.
        const std::size_t frameAt = c.device[0] == 0 ? 8 : 24;
        std::memcpy(hostile.data() + frameAt, c.frame, sizeof c.frame);
        // Writes szlDevice at 72 and szlMillimeters at 80 in one go, 16 bytes up to the end of the
        // header.
        std::memcpy(hostile.data() + 72, c.device, sizeof c.device);
        EXPECT_EQ(PlayEnhMetafileBits(m.dc(), hostile.data(), hostile.size(), &c.target, nullptr, 0),
                  c.expected);
        EXPECT_EQ(lc::win::CountGdiObjects(), objectsBefore);
    }
}

// The fuzz seeds our writer made play to their end; the damaged ones are refused.
TEST(MetafileSeeds, PlayOrAreRefusedAsNamed)
{
    // The format is given by hand since PlayStoredMetafile is told which player to use.
    struct Seed {
        const char* file;
        std::uint8_t format;
        bool plays;
    };
    const Seed seeds[] = {
        {"shapes.wmf", kMetafileFormatWmf, true},      {"shapes-plain.wmf", kMetafileFormatWmf, true},
        {"text.wmf", kMetafileFormatWmf, true},        {"dib.wmf", kMetafileFormatWmf, true},
        {"shapes.emf", kMetafileFormatEmf, true},      {"cut.wmf", kMetafileFormatWmf, false},
        {"hugerecord.wmf", kMetafileFormatWmf, false}, {"badobject.wmf", kMetafileFormatWmf, false},
        {"hugerecord.emf", kMetafileFormatEmf, false},
    };
    WarmStockObjects();
    MemoryDc m(100, 80);
    // Maps 1000 x 800 units onto 100 x 80 pixels, a tenth of the size in both directions.
    Place(m, 1000, 800);
    for (const Seed& seed : seeds) {
        SCOPED_TRACE(seed.file);
        // The path is relative, so the test has to run from the directory that holds
        // fuzz/metafiles.
        std::FILE* f = std::fopen((std::string("fuzz/metafiles/") + seed.file).c_str(), "rb");
        ASSERT_NE(f, nullptr);
        // Room for 4096 bytes, then shrunk to what was read. A longer seed would be cut here and
        // fail as damaged.
        std::vector<std::uint8_t> bytes(4096);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
        const int objectsBefore = lc::win::CountGdiObjects();
        const lc::ErrCode err = PlayStoredMetafile(m.dc(), seed.format, bytes.data(), bytes.size(), nullptr, 0);
        // Only success or refusal is compared; a damaged seed may give any error, which is printed
        // on a mismatch.
        EXPECT_EQ(err == lc::kNoErr, seed.plays) << err;
        EXPECT_EQ(lc::win::CountGdiObjects(), objectsBefore);
    }
}

// Two 16-bit coordinates in one 32-bit value of EmfWriter's records.
std::int32_t Pair16(int x, int y)
{
    // The mask keeps a negative x from spreading its sign bits over y, and the shift is done
    // unsigned so that a negative y is fine too. Pair16(95, 45) gives 0x002D005F.
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(y) << 16) | (static_cast<std::uint32_t>(x) & 0xFFFF));
}

// 100 x 50 pixels: a red rectangle with a blue pen, a green triangle without a pen (stock),
// a black line (stock pen).
std::vector<std::uint8_t> EnhancedShapes()
{
    // The shapes are set apart so that each can be probed alone: the rectangle ends at x = 60, the
    // triangle starts at x = 70 and the line runs along y = 48. Slots 1 to 3 are filled in order,
    // and the stock pens take none.
    EmfWriter w;
    w.Record(38, {1, 0, 1, 0, static_cast<std::int32_t>(kBlue)});   // CreatePen 1
    w.Record(37, {1});
    w.Record(39, {2, 0, static_cast<std::int32_t>(kRed), 0});       // CreateBrushIndirect 2
    w.Record(37, {2});
    w.Record(43, {10, 10, 60, 40});                                  // Rectangle
    w.Record(39, {3, 0, static_cast<std::int32_t>(kGreen), 0});
    w.Record(37, {3});
    w.Record(37, {static_cast<std::int32_t>(0x80000008u)});          // NULL_PEN
    // The box around the triangle, the count 3, then its corners. The right angle is at (95,5), so
    // the filled part lies above and to the right of the slanting side.
    w.Record(86, {70, 5, 95, 45, 3, Pair16(70, 5), Pair16(95, 5), Pair16(95, 45)});   // Polygon16
    w.Record(37, {static_cast<std::int32_t>(0x80000007u)});          // BLACK_PEN
    w.Record(27, {0, 48});                                           // MoveToEx
    w.Record(54, {99, 48});                                          // LineTo
    w.Record(40, {1});
    w.Record(40, {2});
    w.Record(40, {3});
    return w.Bytes(100, 50, 3);
}

TEST(EnhancedToWmf, TheSixteenBitFormDrawsTheSamePicture)
{
    WarmStockObjects();
    const std::vector<std::uint8_t> emfBits = EnhancedShapes();
    const HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<std::uint32_t>(emfBits.size()), emfBits.data());
    ASSERT_NE(emf, 0u);
    // A null buffer asks for the size. The later calls rely on this number being exact: one byte
    // less is refused, and the full size is returned on success.
    const std::uint32_t size = GetWinMetaFileBits(emf, 0, nullptr, MM_ANISOTROPIC);
    // 18 bytes are the 16-bit header alone, so anything useful has to be larger.
    ASSERT_GT(size, 18u);
    std::vector<std::uint8_t> wmf(size);
    EXPECT_EQ(GetWinMetaFileBits(emf, size - 1, wmf.data(), MM_ANISOTROPIC), 0u);   // too small
    ASSERT_EQ(GetWinMetaFileBits(emf, size, wmf.data(), MM_ANISOTROPIC), size);
    // The converted bits are the caller's own copy and stay usable below after the source handle
    // is gone.
    EXPECT_TRUE(DeleteEnhMetaFile(emf));
    EXPECT_EQ(GetWinMetaFileBits(emf, size, wmf.data(), MM_ANISOTROPIC), 0u);       // deleted
    // Sound bits: the handles take them.
    const HMETAFILE handle = SetMetaFileBitsEx(size, wmf.data());
    ASSERT_NE(handle, 0u);
    EXPECT_TRUE(DeleteMetaFile(handle));

    // Both DCs get the same size and mapping, one unit to a pixel, so equal coordinates can be
    // compared directly.
    MemoryDc enhanced(100, 50), sixteen(100, 50);
    for (MemoryDc* m : {&enhanced, &sixteen}) {
        m->Fill(kWhite);
        Place(*m, 100, 50);
    }
    // Taken once both handles are deleted and both DCs exist, so the count covers the two
    // playbacks alone.
    const int objectsBefore = lc::win::CountGdiObjects();
    ASSERT_EQ(PlayEnhMetafileBits(enhanced.dc(), emfBits.data(), emfBits.size(), nullptr, nullptr, 0),
              lc::kNoErr);
    ASSERT_EQ(PlayMetafileBits(sixteen.dc(), wmf.data(), wmf.size(), nullptr, 0), lc::kNoErr);
    // One point for each thing drawn, (10,25) being the rectangle's left edge, and two on bare
    // background. At x = 90 the triangle's slanting side is at y = 5 + 20 * 40 / 25 = 37, so
    // (90,30) is inside.
    const struct {
        int x, y;
        COLORREF want;
    } probes[] = {{35, 25, kRed}, {10, 25, kBlue}, {90, 30, kGreen}, {5, 5, kWhite},
                  {50, 48, RGB(0, 0, 0)}, {65, 25, kWhite}};
    for (const auto& p : probes) {
        // Both checks are needed: the fixed colour catches an error the two players share, and the
        // comparison catches a difference between them.
        EXPECT_EQ(PixelAt(sixteen, p.x, p.y), p.want) << p.x << "," << p.y;
        EXPECT_EQ(PixelAt(sixteen, p.x, p.y), PixelAt(enhanced, p.x, p.y)) << p.x << "," << p.y;
    }
    EXPECT_EQ(lc::win::CountGdiObjects(), objectsBefore);

    // An independent reader of 16-bit metafiles takes the bits.
    if (std::system("command -v wmf2svg >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "wmf2svg is not installed (scripts/setup installs libwmf-bin)";
    // The process id keeps test runs going on at the same time from overwriting each other's
    // files.
    const std::string base = ::testing::TempDir() + "/emftowmf_" + std::to_string(::getpid());
    {
        // The file is closed before the tool starts, since buffered bytes might not have reached
        // the disk yet.
        std::FILE* f = std::fopen((base + ".wmf").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(wmf.data(), 1, wmf.size(), f), wmf.size());
        std::fclose(f);
    }
    const std::string command = "wmf2svg -o '" + base + ".svg' '" + base + ".wmf' >/dev/null 2>&1";
    // EXPECT rather than ASSERT, so that a failing tool still lets the test reach the removal of
    // both files.
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::string svg;
    // If the tool wrote no file, svg stays empty and the two searches below report the failure.
    if (std::FILE* f = std::fopen((base + ".svg").c_str(), "rb")) {
        char chunk[4096];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
            svg.append(chunk, n);
        std::fclose(f);
    }
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    // The filled shapes must have survived as polygons in the other reader's output; on failure
    // the start of that output is printed.
    EXPECT_NE(svg.find("polygon"), std::string::npos) << svg.substr(0, 400);
    std::remove((base + ".wmf").c_str());
    std::remove((base + ".svg").c_str());
}

}  // namespace
