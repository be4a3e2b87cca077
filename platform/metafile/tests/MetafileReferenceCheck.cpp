// Pictures of our own writer played by our player and by an independent renderer (wmf2svg,
// its SVG rasterised by rsvg-convert), compared pixel by pixel. Edges may differ by a pixel
// (antialiasing, rounding of pen widths); the count of clearly different pixels must stay
// small. Skipped when the tools are not installed.
#include "platform/metafile/Metafile.h"
#include "platform/metafile/tests/MetafileWriter.h"
#include "platform/win/Gdi.h"
#include "platform/win/tests/GdiTestSupport.h"
#include "platform/win/tests/PngReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using lc::metafile::testing::WmfWriter;
using lc::win::testing::MemoryDc;

constexpr int kWidth = 400;
constexpr int kHeight = 300;

bool HaveTool(const char* name)
{
    const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::string TempDir()
{
    char pattern[] = "/tmp/lcmfrefXXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? dir : "";
}

// The reference renderer fits the drawn extent, not the header's box, to its output, and
// names colours by the nearest named colour: every picture starts with a white background
// over the whole box and uses named colours only. The background uses slots 0 and 1, deleted
// again.
WmfWriter Start()
{
    WmfWriter w;
    w.WindowOrg(0, 0);
    w.WindowExt(kWidth, kHeight);
    w.Pen(5, 1, 0);
    w.Brush(0, RGB(255, 255, 255), 0);
    w.Select(0);
    w.Select(1);
    w.Rectangle(0, 0, kWidth, kHeight);
    w.Delete(0);
    w.Delete(1);
    return w;
}

WmfWriter Boxes()
{
    WmfWriter w = Start();
    const std::uint32_t colours[] = {RGB(255, 0, 0), RGB(0, 128, 0), RGB(0, 0, 255)};
    const int widths[] = {1, 4, 9};
    int slot = 0;
    for (int i = 0; i < 3; ++i) {
        w.Pen(0, widths[i], colours[(i + 1) % 3]);
        w.Brush(0, colours[i], 0);
        w.Select(slot);
        w.Select(slot + 1);
        w.Rectangle(20 + i * 125, 30, 120 + i * 125, 130);
        slot += 2;
    }
    // Ellipses with thin pens: our Ellipse draws a wide pen inside the rectangle, where the
    // reference centres it on the outline.
    for (int i = 0; i < 3; ++i) {
        w.Pen(0, i == 2 ? 2 : 1, colours[(i + 2) % 3]);
        w.Brush(0, colours[i], 0);
        w.Select(slot);
        w.Select(slot + 1);
        w.Ellipse(20 + i * 125, 160, 120 + i * 125, 270);
        slot += 2;
    }
    return w;
}

WmfWriter PolygonsAndLines()
{
    WmfWriter w = Start();
    w.Pen(0, 3, RGB(0, 0, 0));
    w.Brush(0, RGB(255, 255, 0), 0);
    w.Select(0);
    w.Select(1);
    w.Polygon({{30, 30}, {180, 50}, {120, 140}, {40, 120}});
    // The reference fills open polylines of three or more points: two-point ones here.
    w.Pen(0, 6, RGB(255, 0, 255));
    w.Brush(1, 0, 0);
    w.Select(2);
    w.Select(3);
    w.Polyline({{220, 40}, {380, 60}});
    w.Polyline({{380, 70}, {260, 140}});
    w.Pen(0, 1, RGB(0, 0, 128));
    w.Select(4);
    for (int i = 0; i < 6; ++i) {
        w.MoveTo(220, 170 + i * 20);
        w.LineTo(380, 180 + i * 20);
    }
    w.Brush(0, RGB(0, 255, 255), 0);
    w.Select(5);
    w.Select(0);
    w.PolyPolygon({{{30, 170}, {190, 170}, {190, 280}, {30, 280}},
                   {{70, 200}, {150, 200}, {150, 250}, {70, 250}}});
    return w;
}

struct Comparison {
    int differing = 0;
    int inked = 0;  // pixels the reference draws (not white)
};

bool Near(std::uint32_t a, std::uint32_t b)
{
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 64)
            return false;
    return true;
}

// A pixel differs when neither image has a near colour within one pixel of it in the other:
// an edge one pixel off, or a line spread over two rows by antialiasing, does not count.
Comparison Compare(const MemoryDc& ours, const lc::win::testing::PngImage& reference)
{
    std::vector<std::uint32_t> mine(static_cast<std::size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            mine[static_cast<std::size_t>(y) * kWidth + x] =
                lc::win::testing::AsRgb(GetPixel(ours.dc(), x, y));
    auto matchesAround = [](auto&& image, int x, int y, std::uint32_t colour) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < kWidth && ny < kHeight && Near(image(nx, ny), colour))
                    return true;
            }
        return false;
    };
    auto mineAt = [&](int x, int y) { return mine[static_cast<std::size_t>(y) * kWidth + x]; };
    auto refAt = [&](int x, int y) { return reference.Rgb(x, y); };
    Comparison c;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t r = refAt(x, y);
            const std::uint32_t o = mineAt(x, y);
            if (r != 0xFFFFFF)
                ++c.inked;
            if (!matchesAround(refAt, x, y, o) && !matchesAround(mineAt, x, y, r))
                ++c.differing;
        }
    return c;
}

TEST(MetafileReference, OurPlaybackMatchesAnIndependentRenderer)
{
    if (!HaveTool("wmf2svg") || !HaveTool("rsvg-convert"))
        GTEST_SKIP() << "wmf2svg or rsvg-convert is not installed";
    const std::string dir = TempDir();
    ASSERT_FALSE(dir.empty());
    struct Picture {
        const char* name;
        WmfWriter writer;
    };
    const Picture pictures[] = {{"boxes", Boxes()}, {"polygons", PolygonsAndLines()}};
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.name);
        const std::vector<std::uint8_t> bytes =
            p.writer.Bytes(true, {0, 0, kWidth, kHeight}, 1440);
        const std::string wmf = dir + "/" + p.name + ".wmf";
        const std::string svg = dir + "/" + p.name + ".svg";
        const std::string png = dir + "/" + p.name + ".png";
        {
            std::ofstream out(wmf, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        }
        ASSERT_EQ(std::system(("wmf2svg -o '" + svg + "' '" + wmf + "' >/dev/null 2>&1").c_str()), 0);
        ASSERT_EQ(std::system(("rsvg-convert -b white -w " + std::to_string(kWidth) + " -h " +
                               std::to_string(kHeight) + " -o '" + png + "' '" + svg +
                               "' >/dev/null 2>&1")
                                  .c_str()),
                  0);
        lc::win::testing::PngImage reference;
        ASSERT_TRUE(lc::win::testing::ReadPng(png, &reference));
        ASSERT_EQ(reference.width, kWidth);
        ASSERT_EQ(reference.height, kHeight);

        MemoryDc ours(kWidth, kHeight);
        ours.Fill(RGB(255, 255, 255));
        SetMapMode(ours.dc(), MM_ANISOTROPIC);
        SetWindowExtEx(ours.dc(), kWidth, kHeight, nullptr);
        SetViewportExtEx(ours.dc(), kWidth, kHeight, nullptr);
        ASSERT_EQ(PlayMetafileBits(ours.dc(), bytes.data(), bytes.size(), nullptr, 0), lc::kNoErr);
        SetMapMode(ours.dc(), MM_TEXT);

        const Comparison c = Compare(ours, reference);
        RecordProperty(std::string(p.name) + "_differing", c.differing);
        // The reference drew something, and we drew the same within edge pixels.
        EXPECT_GT(c.inked, kWidth * kHeight / 10);
        EXPECT_LT(c.differing, kWidth * kHeight / 200) << "of " << c.inked << " inked pixels";
        if (std::getenv("LC_KEEP_METAFILE_REFERENCE")) {
            // For a look at a failure: the files stay, beside our own rendering.
            lc::IgnoreCode(lc::win::SaveBitmapPng(ours.bitmap(), (dir + "/" + p.name + "-ours.png").c_str()),
                           "only for looking");
            continue;
        }
        std::remove(wmf.c_str());
        std::remove(svg.c_str());
        std::remove(png.c_str());
    }
    rmdir(dir.c_str());
}

}  // namespace
