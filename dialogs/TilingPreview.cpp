/*
 * Draws a small picture of how a publication page lies on the printer's paper, with its margins,
 * marks and tile count, or instead a text legend of the sizes or a list of credits.
 * ComputeTilingPreview turns the print settings and the view's size into pixel rectangles, a print
 * scale and a factor of pixels per twip. The painting and text functions only read that layout, so
 * it has to be computed from the same input before they run. The PNG function runs both steps on a
 * memory bitmap.
 */
#include "dialogs/TilingPreview.h"

#include "print/PrintJob.h"

#include "app/framework/MeasureField.h"
#include "foundation/ResourceStrings.h"
#include "foundation/Units.h"

#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The least a sheet with marks shows (twips); the room for the marks around the page is the
// job's (kMarksMargin, kCjkMarksMargin), which FitPageScale keeps too.
constexpr double kPreviewMarksLeast = 8900;
constexpr double kCropMarkLength = 360;
constexpr double kCropMarkGap = 180;
// Registration marks: their distance from the page (the CJK style's farther), the two circles'
// radii and the cross's half-length; the density strip's and the page-information line's
// distance from the page, the strip's boxes and the line's length (twips).
constexpr double kRegistrationDistance = 360;
constexpr double kRegistrationDistanceCjk = 566.92914;
constexpr double kRegistrationOuter = 100;
constexpr double kRegistrationInner = 60;
constexpr double kRegistrationCross = 180;
constexpr double kMarksStripDistance = 280;
constexpr int kDensityBoxes = 11;
constexpr double kDensityBox = 240;
constexpr double kPageInfoLength = 7280;
constexpr double kPageInfoHeight = 160;
const char* const kPageInfoLabels[] = {"Pub Name", "Time Stamp", "Product Name(LC6)"};

// An upright "F": a stem, a top bar and a shorter middle bar, so that both its turn and its
// mirror image show. Units of 1/100 of a third of the page's smaller side, y down.
const std::vector<std::vector<POINT>> kGlyph = {
    {{-18, 30}, {-18, -30}, {18, -30}},
    {{-18, -6}, {10, -6}},
};

int Px(double twips, double factor)
{
    return static_cast<int>(std::lround(twips * factor));
}

std::string Text(std::uint32_t id, const char* fallback) { return TilingPreviewString(id, fallback); }

// Reads a layout number from a string resource. An empty text, one with no leading number, zero
// and a negative number give the fallback.
int Number(std::uint32_t id, int fallback)
{
    const std::string text = lc::ResText(id);
    const int value = text.empty() ? 0 : std::atoi(text.c_str());
    return value > 0 ? value : fallback;
}

// The preview's font (string 11431) at `points` (the text block's size is string 11430, the
// legend's and the offset controls' 11432), bold or regular; null when it cannot be made.
HFONT PreviewFont(int points, bool bold)
{
    const std::string face = Text(11431, "Arial");
    // The height is negative to ask for the character height rather than the cell height. The 36
    // rounds points to the nearest pixel at 96 dots per inch: 9 points give 900 / 72, cut to 12,
    // and 8 points give 804 / 72, cut to 11.
    return CreateFontA(-(points * 96 + 36) / 72, 0, 0, 0, bold ? 700 : 400, 0, 0, 0, 0, 0, 0, 0, 0,
                       face.c_str());
}

// Selects a font into a context for as long as it lives.
class ScopedFont {
public:
    ScopedFont(HDC dc, int points, bool bold) : dc_(dc), font_(PreviewFont(points, bold))
    {
        if (font_)
            old_ = SelectObject(dc_, font_);
    }
    // The old font goes back first because a font still selected into a context must not be
    // deleted. When no font could be made, the context was never changed and keeps its own.
    ~ScopedFont()
    {
        if (font_) {
            SelectObject(dc_, old_);
            DeleteObject(font_);
        }
    }
    ScopedFont(const ScopedFont&) = delete;
    ScopedFont& operator=(const ScopedFont&) = delete;

private:
    HDC dc_;
    HFONT font_;
    HGDIOBJ old_{};
};

// The right and bottom edges are counted from the rounded left and top, so an odd size loses no
// pixel: width 5 around x 50 runs from 48 to 53.
RECT Centred(const RECT& box, int width, int height)
{
    const int cx = (box.left + box.right) / 2;
    const int cy = (box.top + box.bottom) / 2;
    return RECT{cx - width / 2, cy - height / 2, cx - width / 2 + width, cy - height / 2 + height};
}

}  // namespace

std::string TilingPreviewString(std::uint32_t id, const char* fallback)
{
    std::string text = lc::ResText(id);
    return text.empty() ? std::string(fallback) : text;
}

TilingPreviewLayout ComputeTilingPreview(const TilingPreviewInput& in, int viewWidth, int viewHeight)
{
    TilingPreviewLayout out;
    // 0 is upright, 1 a wide page, 2 transverse paper, 3 both. From 2 on the paper is drawn with
    // its sides exchanged; with 1 and 2 the page lies sideways on the paper as drawn.
    out.orientation = in.wide && in.transverse ? 3 : in.wide ? 1 : in.transverse ? 2 : 0;
    const bool exchangePaper = out.orientation >= 2;
    const bool marked = in.marks || in.pageInfo;
    const std::array<std::int32_t, 4> area =
        in.usePaperSize ? std::array<std::int32_t, 4>{0, 0, in.paperWidth, in.paperHeight} : in.printable;
    double areaAcross = std::abs(area[2] - area[0]);
    double areaDown = std::abs(area[3] - area[1]);
    double paperAcross = exchangePaper ? areaDown : areaAcross;
    double paperDown = exchangePaper ? areaAcross : areaDown;
    // The scale that prints: reduce-to-fit is the job's own fit of each side, the smaller one.
    out.scale = in.scale;
    if (in.reduceToFit) {
        // Finds the paper side each page side runs along. The two exchanges together leave the
        // wide setting alone to decide it: a wide page's width is fitted to the area's height,
        // whether or not the paper is transverse.
        const bool sideways = out.orientation == 1 || out.orientation == 2;
        const auto across = static_cast<std::int32_t>(sideways ? paperDown : paperAcross);
        const auto down = static_cast<std::int32_t>(sideways ? paperAcross : paperDown);
        // FitPageScale's result is divided by 1000 to give a plain factor; the smaller of the two
        // lets both sides fit.
        out.scale = std::min(FitPageScale(across, in.pageWidth, marked, in.cjkMarks),
                             FitPageScale(down, in.pageHeight, marked, in.cjkMarks)) / 1000.0;
    }
    // The room for marks is added after scaling, so a reduced page still needs the whole of it.
    const double margin = marked ? (in.cjkMarks ? kCjkMarksMargin : kMarksMargin) : 0;
    double neededAcross = std::abs(in.pageWidth) * out.scale + margin;
    double neededDown = std::abs(in.pageHeight) * out.scale + margin;
    if (marked) {
        neededAcross = std::max(neededAcross, kPreviewMarksLeast);
        neededDown = std::max(neededDown, kPreviewMarksLeast);
    }
    if (out.orientation == 1 || out.orientation == 2)
        std::swap(neededAcross, neededDown);

    // A view of 300 by 400 gets insets of 28 and 25 and a band of 63 below for the text lines,
    // which leaves a drawing from (28, 25) to (272, 312).
    const int insetX = static_cast<int>(0.0962 * viewWidth);
    const int insetY = static_cast<int>(0.0625 * viewHeight);
    out.drawing = RECT{insetX, insetY, viewWidth - insetX,
                       viewHeight - insetY - static_cast<int>(0.158 * viewHeight)};
    // At least 1, so that a tiny view can neither divide by zero nor turn the factor negative.
    const double W = std::max<LONG>(out.drawing.right - out.drawing.left, 1);
    const double H = std::max<LONG>(out.drawing.bottom - out.drawing.top, 1);
    // Gives the pixels per twip at which a sheet just fits the drawing. In a drawing of 244 by
    // 287, a sheet of 12240 by 15840 is limited by its height, since 15840 * 244 / 287 is about
    // 13467 and more than 12240: the factor is 287 / 15840, about 0.018. An empty sheet gives 0.
    const auto fit = [&](double across, double down) {
        if (across <= 0 || down <= 0)
            return 0.0;
        return down * W / H <= across ? W / across : H / down;
    };
    out.factor = fit(paperAcross, paperDown);
    if (in.tiling == 0) {
        // A page larger than its paper shrinks the whole picture, so that it still lies within the
        // drawing.
        out.factor = std::min(out.factor, fit(neededAcross, neededDown));
        // The margins are given for the paper as it is, not as drawn, so a transverse sheet's
        // exchange is undone first.
        const double needAcross = exchangePaper ? neededDown : neededAcross;
        const double needDown = exchangePaper ? neededAcross : neededDown;
        // Half of what is left over goes to each side. An area 12240 wide holding 10000 leaves
        // 1120 left and right; holding 13000 it gives -380, which the text below the picture shows
        // in red.
        const auto across = static_cast<std::int32_t>((areaAcross - needAcross) / 2);
        const auto down = static_cast<std::int32_t>((areaDown - needDown) / 2);
        out.margins = {across, down, across, down};
    }
    out.paper = Centred(out.drawing, static_cast<int>(std::lround(paperAcross * out.factor)),
                        static_cast<int>(std::lround(paperDown * out.factor)));
    double pageAcross = std::abs(in.pageWidth) * out.scale * out.factor;
    double pageDown = std::abs(in.pageHeight) * out.scale * out.factor;
    if (out.orientation == 1 || out.orientation == 2)
        std::swap(pageAcross, pageDown);
    out.page = Centred(out.drawing, static_cast<int>(std::lround(pageAcross)),
                       static_cast<int>(std::lround(pageDown)));
    if (in.tiling == 1) {
        // Tiles are counted on the whole paper, not the printable area, with the page at its
        // printed size. If either count fails, both become 0.
        const auto pageW = static_cast<std::int32_t>(std::lround(std::abs(in.pageWidth) * out.scale));
        const auto pageH = static_cast<std::int32_t>(std::lround(std::abs(in.pageHeight) * out.scale));
        if (TileCount(in.paperWidth, pageW, in.overlap, marked, in.cjkMarks, &out.tilesAcross) !=
                lc::kNoErr ||
            TileCount(in.paperHeight, pageH, in.overlap, marked, in.cjkMarks, &out.tilesDown) !=
                lc::kNoErr)
            out.tilesAcross = out.tilesDown = 0;
    }
    return out;
}

// Builds the lines shown under the picture. Without tiling there are five, a heading and then the
// four margins in the order of layout.margins; the painter relies on that to match lines with
// margins.
std::vector<std::string> TilingPreviewText(const TilingPreviewInput& in,
                                           const TilingPreviewLayout& layout, std::int16_t unit)
{
    std::vector<std::string> lines;
    if (in.tiling == 1) {
        lines.push_back(std::to_string(static_cast<int>(layout.tilesAcross) * layout.tilesDown) +
                        Text(11447, " Tiles per Publication Page."));
        lines.push_back(Text(11448, "Assembled Tiles Represent the"));
        lines.push_back(Text(11449, "Entire Publication Page."));
        return lines;
    }
    if (in.tiling == 2) {
        lines.push_back(Text(11450, "Using Menual Tile to Print."));
        return lines;
    }
    lines.push_back(in.usePaperSize ? Text(11451, "Offset Using Paper Size:")
                                    : Text(11452, "Offset Using Printable Area:"));
    lc::MeasureField field(lc::kMeasureValueLong, lc::kMeasureLongLength);
    field.SetUnit(unit == lc::kUnitInches ? lc::kUnitInchesDecimal : unit);
    // The margins are held left, top, right, bottom; their labels are strings 11438-11441
    // in the order L, R, T, B.
    const std::string labels[] = {Text(11438, "L: "), Text(11440, "T: "), Text(11439, "R: "),
                                  Text(11441, "B: ")};
    for (std::size_t i = 0; i < 4; ++i) {
        char value[lc::kMeasureTextMax] = {};
        lc::IgnoreCode(lc::SetMeasureFieldLong(&field, layout.margins[i], value, sizeof value),
                       "a buffer is given");
        lines.push_back(labels[i] + value);
    }
    return lines;
}

// Lists label, width and height in threes: paper, printable area and, without tiling, the marking
// area. With tiling the lines of TilingPreviewText follow the first two groups instead.
// PaintTilingPreview finds the bold labels by these positions, so a new order here needs a change
// there.
std::vector<std::string> TilingPreviewLegend(const TilingPreviewInput& in,
                                             const TilingPreviewLayout& layout, std::int16_t unit)
{
    lc::MeasureField field(lc::kMeasureValueLong, lc::kMeasureLongLength);
    field.SetUnit(unit == lc::kUnitInches ? lc::kUnitInchesDecimal : unit);
    auto length = [&](double twips) {
        char value[lc::kMeasureTextMax] = {};
        lc::IgnoreCode(lc::SetMeasureFieldLong(&field, static_cast<std::int32_t>(std::lround(twips)),
                                               value, sizeof value),
                       "a buffer is given");
        return std::string(value);
    };
    const std::string width = Text(11436, "Width : ");
    const std::string height = Text(11437, "Height : ");
    std::vector<std::string> lines;
    auto sizes = [&](const std::string& label, double across, double down) {
        lines.push_back(label);
        lines.push_back(width + length(across));
        lines.push_back(height + length(down));
    };
    sizes(Text(11433, "Paper Size:"), in.paperWidth, in.paperHeight);
    sizes(Text(11434, "Printable Area:"), std::abs(in.printable[2] - in.printable[0]),
          std::abs(in.printable[3] - in.printable[1]));
    if (in.tiling != 0) {
        for (std::string& line : TilingPreviewText(in, layout, unit))
            lines.push_back(std::move(line));
        return lines;
    }
    const double margin = in.marks || in.pageInfo ? (in.cjkMarks ? kCjkMarksMargin : kMarksMargin) : 0;
    double across = std::abs(in.pageWidth) + margin, down = std::abs(in.pageHeight) + margin;
    if (in.wide)
        std::swap(across, down);
    sizes(Text(11435, "Marking Area:"), across * layout.scale, down * layout.scale);
    return lines;
}

// The registration marks' distance follows the picture's factor alone, while the information line
// also follows the print scale. At a factor of 0.02 and full scale the marks lie 7 pixels out, or
// 11 in the CJK style, and the line is 3 pixels high with a gap of 6.
TilingPreviewMarks TilingPreviewMarksOf(const TilingPreviewInput& in, const TilingPreviewLayout& layout)
{
    TilingPreviewMarks marks;
    const RECT& p = layout.page;
    const int distance = Px(in.cjkMarks ? kRegistrationDistanceCjk : kRegistrationDistance,
                            layout.factor);
    const int cx = (p.left + p.right) / 2, cy = (p.top + p.bottom) / 2;
    marks.registration = {POINT{p.left - distance, cy}, POINT{cx, p.top - distance},
                          POINT{p.right - 1 + distance, cy}, POINT{cx, p.bottom - 1 + distance}};
    const double zoom = layout.scale * layout.factor;
    const int gap = Px(kMarksStripDistance, zoom);
    const int height = std::max(Px(kPageInfoHeight, zoom), 1);
    marks.pageInfo = RECT{p.left, p.top - gap - height, p.left + Px(kPageInfoLength, zoom), p.top - gap};
    return marks;
}

// The mirroring is done on the upright shape, before any turn. With orientation 3 both coordinates
// change sign, a half turn: the stem's foot at (-18, 30) lands at (18, -30).
std::vector<std::vector<POINT>> OrientationGlyph(int orientation, bool mirrored)
{
    std::vector<std::vector<POINT>> strokes = kGlyph;
    for (auto& stroke : strokes)
        for (POINT& at : stroke) {
            LONG x = mirrored ? -at.x : at.x;
            LONG y = at.y;
            // Wide pages and transverse paper show the page turned; both together turn it round.
            if (orientation == 1 || orientation == 2)
                std::swap(x, y);
            if (orientation == 3) {
                x = -x;
                y = -y;
            }
            at = POINT{x, y};
        }
    return strokes;
}

namespace {

void Circle(HDC dc, POINT c, int r)
{
    // Ellipse leaves out the right and bottom edges, so the + 1 keeps the circle centred on c.
    Ellipse(dc, c.x - r, c.y - r, c.x + r + 1, c.y + r + 1);
}

void PaintRegistrationMarks(HDC dc, const TilingPreviewMarks& marks, double factor)
{
    const int outer = Px(kRegistrationOuter, factor);
    const int inner = Px(kRegistrationInner, factor);
    const int cross = std::max(Px(kRegistrationCross, factor), 1);
    const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    for (const POINT& c : marks.registration) {
        // Circles of very few pixels are left out: at a factor of 0.02 the radii are 2 and 1 and
        // just the cross is drawn; at 0.04 they are 4 and 2 and the outer circle joins it.
        if (outer > 2)
            Circle(dc, c, outer);
        if (inner > 3)
            Circle(dc, c, inner);
        MoveToEx(dc, c.x - cross, c.y, nullptr);
        LineTo(dc, c.x + cross + 1, c.y);
        MoveToEx(dc, c.x, c.y - cross, nullptr);
        LineTo(dc, c.x, c.y + cross + 1);
    }
    SelectObject(dc, oldBrush);
}

// Eleven boxes in a row below the page.
void PaintDensityStrip(HDC dc, const RECT& page, double zoom)
{
    const int box = std::max(Px(kDensityBox, zoom), 2);
    const int top = page.bottom - 1 + Px(kMarksStripDistance, zoom);
    const int left = (page.left + page.right) / 2 - box * kDensityBoxes / 2;
    const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    // The extra pixel on the right makes neighbours share one border line instead of drawing two
    // side by side.
    for (int i = 0; i < kDensityBoxes; ++i)
        Rectangle(dc, left + i * box, top, left + (i + 1) * box + 1, top + box);
    SelectObject(dc, oldBrush);
}

// Writes the labels at the thirds of the strip. The text colour stays changed afterwards; the
// caller sets it again for each line it writes later.
void PaintPageInfo(HDC dc, const RECT& strip, COLORREF ink)
{
    const int height = std::max<int>(strip.bottom - strip.top, 1);
    const HFONT font = CreateFontA(-height, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    const HGDIOBJ oldFont = font ? SelectObject(dc, font) : HGDIOBJ{0};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ink);
    const int step = std::max<int>((strip.right - strip.left) / 3, 1);
    for (int i = 0; i < 3; ++i) {
        const char* label = kPageInfoLabels[i];
        TextOutA(dc, strip.left + i * step, strip.top, label, static_cast<int>(std::strlen(label)));
    }
    if (oldFont)
        SelectObject(dc, oldFont);
    if (font)
        DeleteObject(font);
}

void PaintGlyph(HDC dc, const TilingPreviewInput& in, const TilingPreviewLayout& layout)
{
    // With tiling the letter is sized by the paper, otherwise by the page. A smaller side of 150
    // pixels makes a unit of 0.5, so the upright F is 18 pixels wide and 30 high.
    const RECT& box = in.tiling != 0 ? layout.paper : layout.page;
    const double unit = std::min(box.right - box.left, box.bottom - box.top) / 300.0;
    if (unit <= 0)
        return;
    const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    for (const auto& stroke : OrientationGlyph(layout.orientation, in.mirrored)) {
        for (std::size_t i = 0; i < stroke.size(); ++i) {
            const int x = cx + static_cast<int>(std::lround(stroke[i].x * unit));
            const int y = cy + static_cast<int>(std::lround(stroke[i].y * unit));
            if (i == 0)
                MoveToEx(dc, x, y, nullptr);
            else
                LineTo(dc, x, y);
        }
    }
}

}  // namespace

// Paints one of three views: the credits if asked for, else the legend if asked for, else the
// picture. The grey background goes down before the early returns, so all three have it.
void PaintTilingPreview(HDC dc, const TilingPreviewInput& in, const TilingPreviewLayout& layout,
                        std::int16_t unit)
{
    const RECT& d = layout.drawing;
    const int width = d.right + d.left;
    const int height = static_cast<int>((d.bottom + d.top + 0.158 * (d.bottom + d.top)) + 1);
    const HBRUSH grey = CreateSolidBrush(RGB(238, 238, 238));
    const RECT all{0, 0, width, height};
    FillRect(dc, &all, grey);
    DeleteObject(grey);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    if (in.credits) {
        // A box of headings in bold, each followed by its names.
        const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, d.left, d.top, d.right, d.bottom);
        SelectObject(dc, oldBrush);
        int y = d.top + 4;
        for (const std::string& line : TilingPreviewCredits()) {
            const bool heading = !line.empty() && line.back() == ':';
            const ScopedFont font(dc, 9, heading);
            TextOutA(dc, d.left + (heading ? 4 : 10), y, line.c_str(), static_cast<int>(line.size()));
            y += heading ? 14 : 13;
        }
        return;
    }
    if (in.legend) {
        // Each label in bold with its two values below it in regular type.
        const int labelStep = Number(11442, 15), valueStep = Number(11443, 10);
        const int size = Number(11432, 8);
        const std::vector<std::string> lines = TilingPreviewLegend(in, layout, unit);
        // With tiling, six lines form the two groups of three and the seventh heads the tiling
        // text, so it is bold as well; without it the whole list is in threes.
        const std::size_t sized = in.tiling != 0 ? 6 : lines.size();
        int y = d.top;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const bool label = i < sized ? i % 3 == 0 : i == sized;
            const ScopedFont font(dc, size, label);
            TextOutA(dc, d.left, y, lines[i].c_str(), static_cast<int>(lines[i].size()));
            const bool nextLabel = i + 1 < sized ? (i + 1) % 3 == 0 : i + 1 == sized;
            // The step depends on the next line, so a label stands apart from the group above it.
            // With the default numbers, a value follows after 11 pixels (8 + 3, more than 10) and
            // a label after 15.
            y += std::max(nextLabel ? labelStep : valueStep, size + 3);
        }
        return;
    }
    const HBRUSH paper = CreateSolidBrush(in.blackPaper ? RGB(0, 0, 0) : RGB(255, 255, 255));
    FillRect(dc, &layout.paper, paper);
    DeleteObject(paper);
    // The page in blue, one corner cut by a tenth of its larger side.
    const HPEN blue = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    const HGDIOBJ oldPen = SelectObject(dc, blue);
    const RECT& p = layout.page;
    const int cut = std::max<int>(1, std::max(p.right - p.left, p.bottom - p.top) / 10);
    MoveToEx(dc, p.left, p.top, nullptr);
    LineTo(dc, p.right - cut, p.top);
    LineTo(dc, p.right - 1, p.top + cut);
    LineTo(dc, p.right - 1, p.bottom - 1);
    LineTo(dc, p.left, p.bottom - 1);
    LineTo(dc, p.left, p.top);
    SelectObject(dc, oldPen);
    DeleteObject(blue);
    const COLORREF ink = in.blackPaper ? RGB(255, 255, 255) : RGB(0, 0, 0);
    const HPEN black = CreatePen(PS_SOLID, 1, ink);
    const HGDIOBJ old = SelectObject(dc, black);
    if (in.tiling == 0 && in.marks) {
        // Crop marks at the page's corners, along its edges, outside it.
        const int gap = static_cast<int>(std::lround(kCropMarkGap * layout.scale * layout.factor));
        const int length = static_cast<int>(std::lround(kCropMarkLength * layout.scale * layout.factor));
        for (const int x : {static_cast<int>(p.left), static_cast<int>(p.right - 1)})
            for (const int y : {static_cast<int>(p.top), static_cast<int>(p.bottom - 1)}) {
                // The signs point away from the page at each corner. At a scale times factor of
                // 0.02, each of the two lines starts 4 pixels out and ends at 11.
                const int sx = x == p.left ? -1 : 1;
                const int sy = y == p.top ? -1 : 1;
                MoveToEx(dc, x + sx * gap, y, nullptr);
                LineTo(dc, x + sx * (gap + length), y);
                MoveToEx(dc, x, y + sy * gap, nullptr);
                LineTo(dc, x, y + sy * (gap + length));
            }
        // All the marks, or with crop marks only the registration marks of the CJK style.
        if (!in.marksOption || in.cjkMarks)
            PaintRegistrationMarks(dc, TilingPreviewMarksOf(in, layout), layout.factor);
        if (!in.marksOption)
            PaintDensityStrip(dc, p, layout.scale * layout.factor);
    }
    if (in.tiling == 0 && in.pageInfo)
        PaintPageInfo(dc, TilingPreviewMarksOf(in, layout).pageInfo, ink);
    PaintGlyph(dc, in, layout);
    SelectObject(dc, old);
    DeleteObject(black);
    SetBkMode(dc, TRANSPARENT);
    const std::vector<std::string> lines = TilingPreviewText(in, layout, unit);
    const int size = Number(11430, 9);
    int y = d.bottom + 4;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool negative = in.tiling == 0 && i > 0 && layout.margins[i - 1] < 0;
        const ScopedFont font(dc, size, in.tiling == 0 && i == 0);
        SetTextColor(dc, negative ? RGB(255, 0, 0) : RGB(0, 0, 0));
        TextOutA(dc, d.left, y, lines[i].c_str(), static_cast<int>(lines[i].size()));
        y += 12;
    }
}

// Credits lead to mode 2 from any mode; a step without them goes from 0 to 1, and from 1 or 2 back
// to 0.
int NextTilingPreviewMode(int mode, bool credits)
{
    if (credits)
        return 2;
    return mode == 0 ? 1 : 0;
}

// The painter knows a heading by its final colon, which gives it bold type and a smaller indent.
std::vector<std::string> TilingPreviewCredits()
{
    return {"Designed by:", "The layout group", "Implemented by:", "The print group",
            "Tested by:", "The quality group"};
}

lc::ErrCode RenderTilingPreviewPng(const TilingPreviewInput& in, int width, int height,
                                   std::int16_t unit, const char* path)
{
    if (width <= 0 || height <= 0 || !path)
        return lc::kErrRefused;
    const HDC screen = GetDC(0);
    const HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made from the screen's context because a new memory context holds a monochrome
    // bitmap and would give another such.
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(0, screen);
    if (!dc || !bitmap) {
        if (dc)
            DeleteDC(dc);
        if (bitmap)
            DeleteObject(bitmap);
        return lc::kErrRefused;
    }
    const HGDIOBJ old = SelectObject(dc, bitmap);
    PaintTilingPreview(dc, in, ComputeTilingPreview(in, width, height), unit);
    // The bitmap is taken out of the context before it is read for the file, and is freed only
    // after saving.
    SelectObject(dc, old);
    DeleteDC(dc);
    const lc::ErrCode err = lc::win::SaveBitmapPng(bitmap, path);
    DeleteObject(bitmap);
    return err;
}
