// Writes the program's icon font as a TrueType file, its face and characters as
// foundation/IconFontGlyphs.h gives them: the page-icon glyphs (masters, pages, their highlighted forms,
// the scroll arrows), the digits the rulers and page icons are labelled with, the story
// editor's glyphs for the characters it makes visible, the colours and hyperlinks palettes'
// row icons, and the palettes' pictures. Every outline is made of straight edges.
//
//   lc_iconfont OUT.ttf
#include "foundation/IconFontGlyphs.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// TrueType stores its numbers with the high byte first, whatever the machine's own order. Only the
// low 16 bits of the value are written, so callers cast negative numbers to 16 bits and get two's
// complement: -100 becomes the bytes FF 9C.
void Put16(Bytes& b, std::uint32_t v)
{
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}
// Goes through Put16 with the upper half first, which keeps the same byte order: 0x00010000
// becomes 00 01 00 00.
void Put32(Bytes& b, std::uint32_t v)
{
    Put16(b, v >> 16);
    Put16(b, v & 0xFFFF);
}

// A point in font units, 1000 to the em, with y growing upwards and the baseline at 0.
struct Pt {
    int x;
    int y;
};
using Contour = std::vector<Pt>;
// The advance is the distance to the next character's origin and is independent of the outline's
// width. A glyph without contours is valid and prints as a blank of that width.
struct Glyph {
    int advance = 0;
    std::vector<Contour> contours;
};

// The font's grid. Ascent and descent together make up one em, and the descent is kept as a
// positive number, so it is negated wherever a table wants it as a height.
constexpr int kEm = 1000;
constexpr int kAscent = 800;
constexpr int kDescent = 200;

// A rectangle: clockwise (y up) as an outer contour, anticlockwise as a hole.
Contour Rect(int x0, int y0, int x1, int y1, bool hole = false)
{
    // TrueType fills by the nonzero winding rule: a clockwise contour adds one and an
    // anticlockwise one takes one away. A hole therefore needs the opposite direction; two
    // rectangles of the same direction would both be filled.
    if (hole)
        return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
}

// A sheet with a turned corner on the left (leftHand) or the right, outlined or solid; a
// master has a second sheet offset behind it.
Glyph Sheet(bool leftHand, bool solid, bool master)
{
    Glyph g;
    g.advance = kEm;
    // The front sheet's edges, with c the size of the turned corner and w the thickness of the
    // outline. The sheet reaches 100 units below the baseline, and a master's strip 80 further.
    const int l = 150;
    const int r = 850;
    const int b = -100;
    const int t = 700;
    const int c = 200;
    const int w = 60;
    // Gives the sheet's outline, drawn in by inset on each side. The corner shrinks by half the
    // inset so that the slanted border stays about as thick as the straight ones: with 60 the cut
    // goes from 200 to 170, which leaves about 64 units across the slant, where an unchanged 200
    // would leave about 85.
    auto sheet = [&](int dx, int dy, bool hole, int inset) {
        const int L = l + dx + inset, R = r + dx - inset, B = b + dy + inset, T = t + dy - inset;
        const int C = c - inset / 2;
        Contour k = leftHand ? Contour{{L, B}, {L, T - C}, {L + C, T}, {R, T}, {R, B}}
                             : Contour{{L, B}, {L, T}, {R - C, T}, {R, T - C}, {R, B}};
        // Listing the same points backwards turns the clockwise outline anticlockwise, which makes
        // it a hole.
        if (hole)
            k = Contour(k.rbegin(), k.rend());
        return k;
    };
    if (master) {
        // The sheet behind shows as a strip below and beside the front one.
        const int d = 80;
        // The strips only touch the front sheet and never lie under it, so they do not show
        // through the hole of an outlined one. On the left they cover x 70 to 770 at y -180 to
        // -100, and x 70 to 150 at y -100 to 420, ending below the turned corner.
        if (leftHand) {
            g.contours.push_back(Rect(l - d, b - d, r - d, b));
            g.contours.push_back(Rect(l - d, b, l, t - c - d));
        } else {
            g.contours.push_back(Rect(l + d, b - d, r + d, b));
            g.contours.push_back(Rect(r, b, r + d, t - c - d));
        }
    }
    g.contours.push_back(sheet(0, 0, false, 0));
    // The hole goes 60 units inside the outer contour and leaves the border standing. A solid
    // sheet goes without it.
    if (!solid)
        g.contours.push_back(sheet(0, 0, true, w));
    return g;
}

// A triangle pointing left for towardsStart and right otherwise. Both fill x 150 to 600 of a
// 750-unit advance, so the margins are equal, and both are centred on y 300, the middle between
// descent and ascent.
Glyph Arrow(bool towardsStart)
{
    Glyph g;
    g.advance = kEm * 3 / 4;
    if (towardsStart)
        g.contours.push_back({{150, 300}, {600, 650}, {600, -50}});
    else
        g.contours.push_back({{150, -50}, {150, 650}, {600, 300}});
    return g;
}

// Seven-segment digits.
Glyph Digit(int d)
{
    // The entry at index d names the bars of digit d: a is the top, b and c the right side from
    // the top down, d the bottom, e and f the left side from the bottom up, g the middle. The
    // order of the letters does not matter. The index is not checked, so d must be 0 to 9, as it
    // is in main's loop.
    static const char* kSegments[10] = {"abcdef", "bc",    "abged", "abgcd", "fgbc",
                                        "afgcd",  "afgedc", "abc",  "abcdefg", "abcdfg"};
    Glyph g;
    // Small digits standing on the baseline, narrow enough for three over a page icon.
    g.advance = 260;
    // Left, right, bottom, middle and top of the digit, and the thickness of a bar. Bars overlap
    // at the corners, which is harmless because they all run clockwise and the overlap stays
    // filled. Three digits take 3 x 260 = 780 units, less than one sheet's advance of 1000.
    const int l = 30, r = 230, b = 0, m = 200, t = 400, s = 45;
    for (const char* p = kSegments[d]; *p != '\0'; ++p) {
        switch (*p) {
        case 'a': g.contours.push_back(Rect(l, t - s, r, t)); break;
        case 'b': g.contours.push_back(Rect(r - s, m, r, t)); break;
        case 'c': g.contours.push_back(Rect(r - s, b, r, m)); break;
        case 'd': g.contours.push_back(Rect(l, b, r, b + s)); break;
        case 'e': g.contours.push_back(Rect(l, b, l + s, m)); break;
        case 'f': g.contours.push_back(Rect(l, m, l + s, t)); break;
        case 'g': g.contours.push_back(Rect(l, m - s / 2, r, m + s / 2)); break;
        default: break;
        }
    }
    return g;
}

// The story editor's glyphs, standing on the baseline and no higher than 500 units, so that
// they fit the lines of its smallest display size.
// The colours palette's row icons, 12 units of the palette's rows in a 600-unit square:
// 800 a CMYK colour (four squares), 801 RGB (three bars), 802 HSB (a wedge over a bar), 803
// an ink mix (two overlapping squares), 804 a spot colour (a solid diamond), 805 a process
// colour (a square of four triangles), 806 a colour placed graphics use (a picture frame with
// a mountain).
Glyph ColourIcon(int id)
{
    // An id without a case below comes back as a 600-unit blank, not as an error, so a new icon
    // needs a case here as well as its id in main's list.
    Glyph g;
    g.advance = 600;
    switch (id) {
    case 800:
        g.contours.push_back(Rect(40, 40, 280, 280));
        g.contours.push_back(Rect(320, 40, 560, 280));
        g.contours.push_back(Rect(40, 320, 280, 560));
        g.contours.push_back(Rect(320, 320, 560, 560));
        break;
    case 801:
        g.contours.push_back(Rect(40, 40, 180, 560));
        g.contours.push_back(Rect(230, 40, 370, 560));
        g.contours.push_back(Rect(420, 40, 560, 560));
        break;
    case 802:
        g.contours.push_back({{300, 180}, {40, 560}, {560, 560}});
        g.contours.push_back(Rect(40, 40, 560, 140));
        break;
    case 803:
        // Each square is a frame with a 240-unit hole. Where one frame's border crosses the
        // other's hole the winding sum is 1 - 1 + 1, so it stays filled and the two frames show
        // through each other. Only where both holes meet, x and y 260 to 340, and where just one
        // frame's hole lies is the middle empty.
        g.contours.push_back(Rect(40, 200, 400, 560));
        g.contours.push_back(Rect(100, 260, 340, 500, true));
        g.contours.push_back(Rect(200, 40, 560, 400));
        g.contours.push_back(Rect(260, 100, 500, 340, true));
        break;
    case 804:
        g.contours.push_back({{300, 20}, {20, 300}, {300, 580}, {580, 300}});
        break;
    case 805:
        // The triangles' corners are set 20 units apart, which leaves thin gaps along the
        // diagonals and keeps four separate shapes visible.
        g.contours.push_back({{40, 40}, {40, 560}, {280, 300}});
        g.contours.push_back({{60, 580}, {540, 580}, {300, 340}});
        g.contours.push_back({{560, 560}, {560, 40}, {320, 300}});
        g.contours.push_back({{540, 20}, {60, 20}, {300, 260}});
        break;
    case 806:
        g.contours.push_back(Rect(20, 20, 580, 580));
        g.contours.push_back(Rect(80, 80, 520, 520, true));
        // The mountain lies inside the hole and runs clockwise, which brings the winding sum there
        // back to one and fills it.
        g.contours.push_back({{120, 120}, {260, 400}, {340, 260}, {400, 340}, {480, 120}});
        break;
    default:
        break;
    }
    return g;
}

// The hyperlinks palette's destination icons, 16 pixels of its rows in an 800-unit square:
// 900 a destination in a publication (a page with a flag on it), 901 a URL destination (a
// globe: a ring crossed by its equator and meridian).
Glyph LinkIcon(int id)
{
    // As in ColourIcon, an unknown id gives a blank, here 800 units wide.
    Glyph g;
    g.advance = 800;
    if (id == 900) {
        g.contours.push_back({{100, 20}, {100, 780}, {540, 780}, {700, 620}, {700, 20}});
        // The page's hole, written out by hand in anticlockwise order because its cut corner rules
        // out Rect. The pole and flag that follow run clockwise and are filled again inside it.
        g.contours.push_back({{160, 80}, {640, 80}, {640, 600}, {520, 720}, {160, 720}});
        g.contours.push_back(Rect(260, 160, 320, 620));
        g.contours.push_back({{320, 620}, {560, 530}, {320, 440}});
    } else if (id == 901) {
        // An octagonal ring, its hole cut into four quarters by the two crossing bars.
        g.contours.push_back({{240, 20}, {40, 220}, {40, 580}, {240, 780},
                              {560, 780}, {760, 580}, {760, 220}, {560, 20}});
        // The two bars are not drawn: they are the 60 units, x or y 370 to 430, left standing
        // between the four holes. The points of each quarter run anticlockwise; in the other order
        // the globe would be a solid octagon.
        g.contours.push_back({{370, 370}, {110, 370}, {110, 245}, {265, 90}, {370, 90}});
        g.contours.push_back({{535, 90}, {690, 245}, {690, 370}, {430, 370}, {430, 90}});
        g.contours.push_back({{370, 430}, {370, 710}, {265, 710}, {110, 555}, {110, 430}});
        g.contours.push_back({{690, 430}, {690, 555}, {535, 710}, {430, 710}, {430, 430}});
    }
    return g;
}

// The palettes' pictures, drawn on a grid of 8 x 8 cells of 100 units ('#' filled, the top
// row first) over the middle of the line (-100 to 700), so that a picture centred in a
// button's text line is centred in the button.
struct PictureArt {
    // The character by which PictureGlyph finds the art. It is not the code the glyph gets in the
    // font; main derives that from the label's position in kPalettePictureChars.
    char label;
    // Eight strings of eight cells. The height is fixed by PictureGlyph's loop, while the width
    // comes from the string, so a longer row would run past the 100 to 900 units of the others.
    const char* rows[8];
};
// The first entry with a label is the one used, so each label should stand here once. The order of
// the entries has no effect on the font. A label that the palettes use but this table lacks stops
// the program in main.
constexpr PictureArt kPictureArt[] = {
    {'A', {   // pointer
         "#.......",
         "##......",
         "###.....",
         "####....",
         "#####...",
         "##.#....",
         "....#...",
         ".....#..",
     }},
    {'Q', {   // several objects
         "#####...",
         "#...#...",
         "#.#####.",
         "#.#.#.#.",
         "###.#.#.",
         "..#...#.",
         "..#####.",
         "........",
     }},
    {'m', {   // text
         "########",
         "#..##..#",
         "...##...",
         "...##...",
         "...##...",
         "...##...",
         "..####..",
         "........",
     }},
    {'J', {   // line at an angle
         ".......#",
         "......#.",
         ".....#..",
         "....#...",
         "...#....",
         "..#.....",
         ".#......",
         "#.......",
     }},
    {'B', {   // straight line
         "........",
         "........",
         "........",
         "########",
         "########",
         "........",
         "........",
         "........",
     }},
    {':', {   // diagonal line tool
         "##......",
         ".##.....",
         "..##....",
         "...##...",
         "....##..",
         ".....##.",
         "......##",
         "........",
     }},
    {'D', {   // rectangle
         "########",
         "#......#",
         "#......#",
         "#......#",
         "#......#",
         "#......#",
         "#......#",
         "########",
     }},
    {'>', {   // rounded rectangle
         ".######.",
         "#......#",
         "#......#",
         "#......#",
         "#......#",
         "#......#",
         "#......#",
         ".######.",
     }},
    {'E', {   // ellipse
         "..####..",
         ".#....#.",
         "#......#",
         "#......#",
         "#......#",
         "#......#",
         ".#....#.",
         "..####..",
     }},
    {'?', {   // circle filled
         "..####..",
         ".######.",
         "########",
         "########",
         "########",
         "########",
         ".######.",
         "..####..",
     }},
    {'/', {   // polygon
         "...##...",
         "..#..#..",
         ".#....#.",
         "#......#",
         ".#....#.",
         ".#....#.",
         ".######.",
         "........",
     }},
    {'@', {   // regular polygon
         "..####..",
         ".#....#.",
         "#......#",
         "#......#",
         "#......#",
         ".#....#.",
         "..####..",
         "........",
     }},
    {'|', {   // text tool
         ".##.##..",
         "...#....",
         "...#....",
         "...#....",
         "...#....",
         "...#....",
         "...#....",
         ".##.##..",
     }},
    {'L', {   // crop
         "..#.....",
         "..#.....",
         "########",
         "..#...#.",
         "..#...#.",
         "..#...#.",
         "..######",
         "......#.",
     }},
    {'=', {   // rotation
         "..####..",
         ".#....#.",
         "#......#",
         "#......#",
         "#....###",
         ".#....#.",
         "..#...#.",
         "........",
     }},
    {'I', {   // image
         "########",
         "#......#",
         "#.##...#",
         "#.##...#",
         "#......#",
         "#..#.#.#",
         "#.#####.",
         "########",
     }},
    {'F', {   // placed graphic
         "########",
         "#......#",
         "#.#..#.#",
         "#..##..#",
         "#..##..#",
         "#.#..#.#",
         "#......#",
         "########",
     }},
    {'H', {   // paint image
         "########",
         "#......#",
         "#......#",
         "#...#..#",
         "#..###.#",
         "#.#####.",
         "########",
         "........",
     }},
    {'G', {   // encapsulated graphic
         "########",
         "#......#",
         "#.####.#",
         "#.#....#",
         "#.###..#",
         "#.#....#",
         "#.####.#",
         "########",
     }},
    {'M', {   // zoom in
         ".####...",
         "#....#..",
         "#.##.#..",
         "#....#..",
         ".####...",
         "....##..",
         ".....##.",
         "......##",
     }},
    {'N', {   // zoom out
         ".####...",
         "#....#..",
         "#....#..",
         "#....#..",
         ".####...",
         "....##..",
         ".....##.",
         "......##",
     }},
    {'O', {   // hand
         "..#.#...",
         ".##.##..",
         ".#####.#",
         ".#######",
         ".######.",
         ".#####..",
         "..###...",
         "..###...",
     }},
    {'P', {   // magnifier
         ".####...",
         "#....#..",
         "#.##.#..",
         "#.##.#..",
         "#....#..",
         ".####...",
         "....##..",
         ".....##.",
     }},
    {'T', {   // text rotation
         "########",
         "...#....",
         "...#....",
         "...#...#",
         "...#..##",
         "...#.###",
         "......##",
         ".......#",
     }},
    {'}', {   // vertical text block
         "########",
         "#......#",
         "#.####.#",
         "#...#..#",
         "#...#..#",
         "#...#..#",
         "#......#",
         "########",
     }},
    {'C', {   // text block
         "########",
         "#......#",
         "#.####.#",
         "#......#",
         "#.####.#",
         "#......#",
         "#.###..#",
         "########",
     }},
    {';', {   // embedded object
         "########",
         "#......#",
         "#.#..#.#",
         "#.####.#",
         "#.#..#.#",
         "#......#",
         "#......#",
         "########",
     }},
    {'<', {   // group
         "##..##..",
         "#....#..",
         "..##....",
         "..##....",
         "#....#..",
         "##..##..",
         "........",
         "........",
     }},
    {'U', {   // proportional on
         "###..###",
         "#.#..#.#",
         "###..###",
         "........",
         "###..###",
         "#.#..#.#",
         "###..###",
         "........",
     }},
    {'V', {   // proportional off
         "###..###",
         "#.#..#.#",
         "###..###",
         "........",
         "........",
         "###.....",
         "#.#.....",
         "###.....",
     }},
    {'o', {   // printer fit on
         ".######.",
         ".#....#.",
         "########",
         "#......#",
         "#.####.#",
         "########",
         "........",
         "........",
     }},
    {'p', {   // printer fit off
         "........",
         ".######.",
         ".#....#.",
         "#......#",
         "#......#",
         "########",
         "........",
         "........",
     }},
    {'n', {   // normal
         "#....#..",
         "##...#..",
         "#.#..#..",
         "#..#.#..",
         "#...##..",
         "#....#..",
         "........",
         "........",
     }},
    {'b', {   // bold
         "#####...",
         "##..##..",
         "#####...",
         "##..##..",
         "##..##..",
         "#####...",
         "........",
         "........",
     }},
    {'i', {   // italic
         "...####.",
         "....#...",
         "....#...",
         "...#....",
         "...#....",
         ".####...",
         "........",
         "........",
     }},
    {'u', {   // underline
         "#....#..",
         "#....#..",
         "#....#..",
         "#....#..",
         ".####...",
         "........",
         "######..",
         "........",
     }},
    {'r', {   // reverse
         "########",
         "#.####.#",
         "#.#..#.#",
         "#.####.#",
         "#.#.#..#",
         "#.#..#.#",
         "########",
         "........",
     }},
    {'s', {   // strikethrough
         ".####...",
         "#.......",
         ".####...",
         "######..",
         ".....#..",
         ".####...",
         "........",
         "........",
     }},
    {'k', {   // small caps
         "........",
         "........",
         "#..#....",
         "#.#.....",
         "##......",
         "#.#.....",
         "#..#....",
         "........",
     }},
    {'c', {   // all caps
         ".####...",
         "#....#..",
         "#.......",
         "#.......",
         "#....#..",
         ".####...",
         "........",
         "........",
     }},
    {'^', {   // superscript
         ".#......",
         "#.#.....",
         "........",
         "........",
         "##......",
         "##......",
         "........",
         "........",
     }},
    {'_', {   // subscript
         "........",
         "........",
         "##......",
         "##......",
         "........",
         ".#......",
         "#.#.....",
         "........",
     }},
    {'1', {   // align left
         "######..",
         "........",
         "####....",
         "........",
         "######..",
         "........",
         "###.....",
         "........",
     }},
    {'2', {   // align right
         "..######",
         "........",
         "....####",
         "........",
         "..######",
         "........",
         ".....###",
         "........",
     }},
    {'3', {   // align centre
         ".######.",
         "........",
         "..####..",
         "........",
         ".######.",
         "........",
         "...##...",
         "........",
     }},
    {'4', {   // justify
         "########",
         "........",
         "########",
         "........",
         "########",
         "........",
         "####....",
         "........",
     }},
    {'5', {   // force justify
         "########",
         "........",
         "########",
         "........",
         "########",
         "........",
         "########",
         "........",
     }},
    {'-', {   // grid off
         "........",
         "........",
         "........",
         ".######.",
         "........",
         "........",
         "........",
         "........",
     }},
    {'#', {   // grid on
         "........",
         "########",
         "........",
         "########",
         "........",
         "########",
         "........",
         "........",
     }},
    {'z', {   // resize
         "####....",
         "#..#....",
         "#..#....",
         "####..#.",
         ".....##.",
         "....###.",
         "......#.",
         "......#.",
     }},
    {'y', {   // crop
         "..#.....",
         "..#.....",
         "######..",
         "..#..#..",
         "..#..#..",
         "..######",
         ".....#..",
         ".....#..",
     }},
    {'h', {   // flip horizontal
         "...#....",
         "..##.#..",
         ".###.##.",
         "####.###",
         ".###.##.",
         "..##.#..",
         "...#....",
         "........",
     }},
    {'v', {   // flip vertical
         "...##...",
         "..####..",
         ".######.",
         "........",
         ".######.",
         "..####..",
         "...##...",
         "........",
     }},
    {'t', {   // character view
         "########",
         "#..##..#",
         "...##...",
         "...##...",
         "...##...",
         "...##...",
         "...##...",
         "........",
     }},
    {'q', {   // paragraph view
         "..######",
         ".####.#.",
         ".####.#.",
         "..###.#.",
         "....#.#.",
         "....#.#.",
         "....#.#.",
         "........",
     }},
};

// The picture of `label`'s art, a rectangle for each run of filled cells of a row; false when
// the label has no art.
bool PictureGlyph(char label, Glyph* out)
{
    for (const PictureArt& art : kPictureArt) {
        if (art.label != label)
            continue;
        // The output is written only once the art is found. The contours are cleared first, so a
        // glyph that was filled before does not keep its old outline.
        out->advance = kEm;
        out->contours.clear();
        for (int row = 0; row < 8; ++row) {
            const std::string cells = art.rows[row];
            // The top row fills y 600 to 700 and the eighth -100 to 0.
            const int top = 700 - row * 100;
            // The index moves inside the body, past one empty cell or one whole run. The pointer's
            // sixth row, "##.#....", has its top at 200 and gives two rectangles: cells 0 to 2
            // become x 100 to 300, cells 3 to 4 become x 400 to 500, both at y 100 to 200.
            for (std::size_t x = 0; x < cells.size();) {
                if (cells[x] != '#') {
                    ++x;
                    continue;
                }
                std::size_t end = x;
                // end stops one cell past the run, so it serves both as the rectangle's right edge
                // and as the place to go on from.
                while (end < cells.size() && cells[end] == '#')
                    ++end;
                out->contours.push_back(Rect(100 + static_cast<int>(x) * 100, top - 100,
                                             100 + static_cast<int>(end) * 100, top));
                x = end;
            }
        }
        return true;
    }
    return false;
}

// Draws one of the story editor's marks by its character code. Main asks for each code of a whole
// range, and a code without a case silently becomes a blank of 500 units.
Glyph StoryGlyph(int code)
{
    Glyph g;
    g.advance = 500;
    switch (code) {
    case 144:   // tab: an arrow to the right
        g.contours.push_back(Rect(40, 180, 300, 240));
        g.contours.push_back({{300, 80}, {300, 340}, {460, 210}});
        break;
    case 155:   // tab, the alternate form: the arrow with a stop bar
        g.contours.push_back(Rect(40, 180, 280, 240));
        g.contours.push_back({{280, 80}, {280, 340}, {400, 210}});
        g.contours.push_back(Rect(410, 60, 460, 360));
        break;
    case 145:   // paragraph mark: a pilcrow
        // The bowl's outline is open below on the right: it runs across the top as a bar, and the
        // two stems hang from that bar's lower edge at y 420.
        g.contours.push_back({{60, 260}, {60, 480}, {420, 480}, {420, 420}, {200, 420}, {200, 260}});
        g.contours.push_back(Rect(200, 0, 260, 420));
        g.contours.push_back(Rect(340, 0, 400, 420));
        break;
    case 146:   // line break: a return arrow
        g.advance = 600;
        // One L-shaped contour makes the stem and the foot, and the triangle at its left end makes
        // the head. The advance is widened because the mark reaches x 530.
        g.contours.push_back({{470, 150}, {470, 480}, {530, 480}, {530, 90}, {200, 90}, {200, 150}});
        g.contours.push_back({{200, 0}, {200, 240}, {60, 120}});
        break;
    case 147:   // hyperlink marker: a diamond
        g.advance = 400;
        g.contours.push_back({{200, 0}, {40, 200}, {200, 400}, {360, 200}});
        break;
    case 148:   // character 24: a hollow square
        g.advance = 400;
        g.contours.push_back(Rect(40, 0, 360, 320));
        g.contours.push_back(Rect(100, 60, 300, 260, true));
        break;
    case 149:   // character 17 (and 20): a solid square
        g.advance = 400;
        g.contours.push_back(Rect(80, 40, 320, 280));
        break;
    case 150:   // end of the story: a thick bar across the line
        g.advance = 600;
        g.contours.push_back(Rect(40, 0, 560, 120));
        break;
    default:
        break;
    }
    return g;
}

// Encodes one glyph as TrueType's simple glyph record: contour count, bounding box, last point of
// each contour, instruction length, flags, then all x and all y steps. An empty glyph gives no
// bytes and leaves the four bounds untouched, so the caller must set them beforehand.
Bytes GlyphData(const Glyph& g, int* xMin, int* yMin, int* xMax, int* yMax)
{
    Bytes out;
    if (g.contours.empty())
        return out;
    // Starting values far outside the font's grid, so that the first point replaces them all.
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -(1 << 20), y1 = -(1 << 20);
    for (const Contour& c : g.contours)
        for (const Pt& p : c) {
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
    *xMin = x0, *yMin = y0, *xMax = x1, *yMax = y1;
    Put16(out, static_cast<std::uint32_t>(g.contours.size()));
    for (int v : {x0, y0, x1, y1})
        Put16(out, static_cast<std::uint16_t>(v));
    // The format wants the index of each contour's last point, counted through the whole glyph.
    // Starting from -1 makes the count inclusive: contours of 4 and 3 points give 3 and 6.
    int end = -1;
    for (const Contour& c : g.contours) {
        end += static_cast<int>(c.size());
        Put16(out, static_cast<std::uint32_t>(end));
    }
    Put16(out, 0);   // no instructions
    // One flag byte for each point, without the format's repeat or short forms. The reader
    // therefore expects two full bytes for each step in the loops below, and the two must change
    // together.
    for (const Contour& c : g.contours)
        for (std::size_t i = 0; i < c.size(); ++i)
            out.push_back(0x01);   // on the curve, 16-bit deltas
    // Coordinates are stored as steps from the previous point, and last carries on from one
    // contour into the next, as the format demands. The back arrow's x values 150, 600, 600 are
    // written as 150, 450, 0.
    int last = 0;
    for (const Contour& c : g.contours)
        for (const Pt& p : c) {
            Put16(out, static_cast<std::uint16_t>(p.x - last));
            last = p.x;
        }
    // The y values form a run of their own that starts from 0 again. For the same arrow 300, 650,
    // -50 becomes 300, 350, -700.
    last = 0;
    for (const Contour& c : g.contours)
        for (const Pt& p : c) {
            Put16(out, static_cast<std::uint16_t>(p.y - last));
            last = p.y;
        }
    // Padding each record keeps the next glyph's offset a multiple of four.
    while (out.size() % 4 != 0)
        out.push_back(0);
    return out;
}

// The face name without its spaces.
std::string PostScriptName()
{
    // A PostScript font name may not contain spaces, so the face name cannot be used as it is for
    // name 6.
    std::string name;
    for (const char* p = kIconFontFace; *p != '\0'; ++p)
        if (*p != ' ')
            name += *p;
    return name;
}

// Builds the font's names: 1 the family, 2 the style, 4 the full name, 6 the PostScript name.
// Records and texts grow side by side, because each record holds its text's length and its offset
// among the texts, and all the records must stand before the first text.
Bytes NameTable()
{
    const std::vector<std::pair<int, std::string>> names = {
        {1, kIconFontFace}, {2, "Regular"}, {4, kIconFontFace}, {6, PostScriptName()}};
    Bytes records;
    Bytes strings;
    int count = 0;
    // Each name is written twice, for the Macintosh platform (1) in single bytes and for Windows
    // (3) in UTF-16. The format wants the records sorted by platform and then by name number,
    // which the order of the two loops supplies.
    for (int platform : {1, 3}) {
        for (const auto& [id, text] : names) {
            Bytes s;
            for (char ch : text) {
                // A zero byte before the character makes it big-endian UTF-16. This holds for
                // ASCII text; a face name with other characters would need a real conversion.
                if (platform == 3)
                    s.push_back(0);
                s.push_back(static_cast<std::uint8_t>(ch));
            }
            Put16(records, platform);
            Put16(records, platform == 3 ? 1 : 0);
            Put16(records, platform == 3 ? 0x409 : 0);
            Put16(records, id);
            Put16(records, static_cast<std::uint32_t>(s.size()));
            // The offset is read before the text is appended, so it marks the text's start.
            Put16(records, static_cast<std::uint32_t>(strings.size()));
            strings.insert(strings.end(), s.begin(), s.end());
            ++count;
        }
    }
    Bytes out;
    Put16(out, 0);
    Put16(out, count);
    // Where the texts begin: 6 bytes of header and 12 for each record. Four names on two platforms
    // make 8 records, so this is 6 + 96 = 102.
    Put16(out, 6 + 12 * count);
    out.insert(out.end(), records.begin(), records.end());
    out.insert(out.end(), strings.begin(), strings.end());
    return out;
}

// Format 4: one segment per run of consecutive codes (their glyphs are consecutive too).
Bytes CmapTable(const std::map<int, int>& codes)
{
    std::vector<std::pair<int, int>> runs;   // first, last code
    for (const auto& [code, glyph] : codes) {
        (void)glyph;
        // Extends the last run when the code follows directly on it. The map yields the codes in
        // rising order, so comparing with the last run is enough: 32, 48, 49 gives the runs 32 to
        // 32 and 48 to 49.
        if (!runs.empty() && runs.back().second + 1 == code)
            runs.back().second = code;
        else
            runs.emplace_back(code, code);
    }
    // The format requires a last segment that ends at 0xFFFF; a reader's search relies on meeting
    // it.
    runs.emplace_back(0xFFFF, 0xFFFF);
    const int segs = static_cast<int>(runs.size());
    // The largest power of two not above the segment count, and its logarithm, for the header's
    // binary search fields. Five segments give 4 and 2, which are written as 8, 2 and the rest, 10
    // - 8 = 2.
    int pow2 = 1, log2 = 0;
    while (pow2 * 2 <= segs)
        pow2 *= 2, ++log2;
    Bytes sub;
    Put16(sub, 4);
    // The subtable's length in bytes: seven 16-bit header fields and one reserved field make 16,
    // and each segment has four 16-bit values in the arrays below.
    Put16(sub, 16 + 8 * segs);
    Put16(sub, 0);
    Put16(sub, 2 * segs);
    Put16(sub, 2 * pow2);
    Put16(sub, log2);
    Put16(sub, 2 * segs - 2 * pow2);
    // The four arrays must follow in this order: last codes, the reserved zero, first codes,
    // deltas, range offsets. Readers find each array by the segment count alone.
    for (const auto& r : runs)
        Put16(sub, r.second);
    Put16(sub, 0);
    for (const auto& r : runs)
        Put16(sub, r.first);
    for (const auto& r : runs) {
        // The delta added to a code gives its glyph, modulo 65536. If code 32 is glyph 1, the
        // delta is -31, stored as 65505, and 32 + 65505 wraps to 1. One delta serves a whole run
        // only because main numbers the glyphs in code order. For the closing segment 0xFFFF + 1
        // wraps to glyph 0.
        const int delta = r.first == 0xFFFF ? 1 : codes.at(r.first) - r.first;
        Put16(sub, static_cast<std::uint16_t>(delta));
    }
    // A range offset of zero tells the reader to use the delta and not a separate glyph array.
    for (int i = 0; i < segs; ++i)
        Put16(sub, 0);
    // The table's header with a single subtable, for Windows Unicode (platform 3, encoding 1). It
    // starts at byte 12, after 4 bytes of header and one 8-byte record.
    Bytes out;
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, 3);
    Put16(out, 1);
    Put32(out, 12);
    out.insert(out.end(), sub.begin(), sub.end());
    return out;
}

}  // namespace

// Gathers the glyphs by character code, numbers them, builds the tables in memory and writes the
// font in one go. The output file is opened last, so a missing picture leaves an existing file as
// it was. Exits with 2 for a wrong argument count and 1 for a missing picture or a failed write.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.ttf\n", argv[0]);
        return 2;
    }
    // Glyph 0 .notdef, then the codes in order.
    std::map<int, Glyph> byCode;
    // The space has an advance but no contours.
    byCode[32] = Glyph{kEm / 2, {}};
    // The eight sheets take consecutive codes, and the index chooses the form: even is left-hand,
    // the upper two of each four are solid, the first four are masters. Index 6, for instance, is
    // a solid left-hand page.
    for (int i = 0; i < 8; ++i)
        byCode[kIconGlyphFirstSheet + i] = Sheet(i % 2 == 0, i % 4 >= 2, i < 4);
    byCode[kIconGlyphScrollBack] = Arrow(true);
    byCode[kIconGlyphScrollOn] = Arrow(false);
    for (int d = 0; d < 10; ++d)
        byCode['0' + d] = Digit(d);
    for (int code = kIconGlyphFirstMarker; code <= kIconGlyphStoryEnd; ++code)
        byCode[code] = StoryGlyph(code);
    byCode[kIconGlyphAlternateTab] = StoryGlyph(kIconGlyphAlternateTab);
    // The cast keeps the key within 0 to 255; a character above 127 could otherwise become a
    // negative key where char is signed.
    for (int id : {800, 801, 802, 803, 804, 805, 806, 900, 901})
        byCode[static_cast<std::uint8_t>(IconFontCharOfIcon(id))] =
            id < 900 ? ColourIcon(id) : LinkIcon(id);
    // A picture's code is the first palette code plus its position in the list, so inserting a
    // label in the middle moves the codes of those after it.
    for (std::size_t i = 0; i < kPalettePictureChars.size(); ++i) {
        const char label = kPalettePictureChars[i];
        const int code = kIconGlyphFirstPalettePicture + static_cast<int>(i);
        // The count must be tested first, because byCode[code] creates the entry. A code taken by
        // an earlier glyph stops the run, so no picture can silently replace another character.
        if (byCode.count(code) != 0 || !PictureGlyph(label, &byCode[code])) {
            std::fprintf(stderr, "%s: no picture for '%c' at %d\n", argv[0], label, code);
            return 1;
        }
    }

    // .notdef: an empty box.
    std::vector<Glyph> glyphs{
        Glyph{kEm / 2, {Rect(50, 0, 450, 700), Rect(100, 50, 400, 650, true)}}};
    // Numbers the glyphs from 1 in rising code order, since index 0 is already taken by the box.
    // Consecutive codes thus get consecutive glyphs, which CmapTable depends on.
    std::map<int, int> codes;
    for (const auto& [code, g] : byCode) {
        codes[code] = static_cast<int>(glyphs.size());
        glyphs.push_back(g);
    }

    // Outlines, offsets and metrics are filled in one loop, so the same index means the same glyph
    // in each of them.
    Bytes glyf, loca, hmtx;
    // The font's bounds start from the em box and can only widen. A blank glyph reports zeros,
    // which lie inside that box and change nothing.
    int xMin = 0, yMin = -kDescent, xMax = kEm, yMax = kAscent;
    int maxPoints = 0, maxContours = 0, maxAdvance = 0;
    for (const Glyph& g : glyphs) {
        // The offset is noted before the outline is appended. A blank glyph appends nothing, so
        // its offset equals the next one, which is how the format marks a glyph without an
        // outline.
        Put32(loca, static_cast<std::uint32_t>(glyf.size()));
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        const Bytes data = GlyphData(g, &x0, &y0, &x1, &y1);
        glyf.insert(glyf.end(), data.begin(), data.end());
        int points = 0;
        for (const Contour& c : g.contours)
            points += static_cast<int>(c.size());
        maxPoints = std::max(maxPoints, points);
        maxContours = std::max(maxContours, static_cast<int>(g.contours.size()));
        maxAdvance = std::max(maxAdvance, g.advance);
        xMin = std::min(xMin, x0), yMin = std::min(yMin, y0);
        xMax = std::max(xMax, x1), yMax = std::max(yMax, y1);
        Put16(hmtx, static_cast<std::uint32_t>(g.advance));
        // The left side bearing is the outline's smallest x, so the glyph is drawn at the
        // coordinates it was designed with.
        Put16(hmtx, static_cast<std::uint16_t>(data.empty() ? 0 : x0));
    }
    // One offset more than there are glyphs: a glyph's length is the next offset minus its own,
    // and the last glyph needs one too.
    Put32(loca, static_cast<std::uint32_t>(glyf.size()));
    const auto numGlyphs = static_cast<std::uint32_t>(glyphs.size());

    Bytes head;
    Put32(head, 0x00010000);
    Put32(head, 0x00010000);
    Put32(head, 0);
    Put32(head, 0x5F0F3CF5);
    // Bits 0, 1 and 3: the baseline is at y 0, the left side bearing point at x 0, and scaling
    // uses whole pixel sizes. The second holds because hmtx gives each outline's smallest x as its
    // bearing.
    Put16(head, 0x000B);
    Put16(head, kEm);
    // With both dates at zero no clock time enters the file, so the same glyphs and face name give
    // the same bytes on each run.
    for (int i = 0; i < 4; ++i)
        Put32(head, 0);   // created, modified
    for (int v : {xMin, yMin, xMax, yMax})
        Put16(head, static_cast<std::uint16_t>(v));
    Put16(head, 0);
    Put16(head, 8);
    Put16(head, 2);
    // Must agree with loca, which is written with Put32; the value 0 would make readers take the
    // offsets as halved 16-bit numbers.
    Put16(head, 1);   // long offsets
    Put16(head, 0);

    Bytes hhea;
    Put32(hhea, 0x00010000);
    Put16(hhea, kAscent);
    // The table wants the descent as a height below the baseline, hence the minus sign.
    Put16(hhea, static_cast<std::uint16_t>(-kDescent));
    Put16(hhea, 0);
    Put16(hhea, static_cast<std::uint32_t>(maxAdvance));
    Put16(hhea, 0);
    Put16(hhea, 0);
    // The largest extent is bearing plus outline width, which here is just the largest x, as the
    // bearing equals the smallest.
    Put16(hhea, static_cast<std::uint32_t>(xMax));
    // A caret slope of 1 up and 0 across, which is an upright font.
    Put16(hhea, 1);
    Put16(hhea, 0);
    Put16(hhea, 0);
    for (int i = 0; i < 5; ++i)
        Put16(hhea, 0);
    // The number of advance and bearing pairs in hmtx. The loop above wrote one for each glyph, so
    // this must be the full count.
    Put16(hhea, numGlyphs);

    Bytes maxp;
    Put32(maxp, 0x00010000);
    Put16(maxp, numGlyphs);
    // The limits from which a reader sizes its buffers, taken from the glyphs themselves. The two
    // zeros after them stand for composite glyphs, which are not used here.
    Put16(maxp, static_cast<std::uint32_t>(maxPoints));
    Put16(maxp, static_cast<std::uint32_t>(maxContours));
    Put16(maxp, 0);
    Put16(maxp, 0);
    Put16(maxp, 2);
    // The remaining limits concern glyph programs, and GlyphData writes none.
    for (int i = 0; i < 8; ++i)
        Put16(maxp, 0);

    Bytes post;
    // Version 3 of the table says that the font carries no glyph names, so nothing follows the
    // fixed fields.
    Put32(post, 0x00030000);
    Put32(post, 0);
    Put16(post, static_cast<std::uint16_t>(-100));
    Put16(post, 50);
    for (int i = 0; i < 5; ++i)
        Put32(post, 0);

    // Tables in tag order, each at a 4-byte boundary.
    const std::vector<std::pair<std::string, Bytes>> tables = {
        {"cmap", CmapTable(codes)}, {"glyf", glyf}, {"head", head}, {"hhea", hhea},
        {"hmtx", hmtx},             {"loca", loca}, {"maxp", maxp}, {"name", NameTable()},
        {"post", post}};
    Bytes file;
    const auto n = static_cast<std::uint32_t>(tables.size());
    // The same search fields as in CmapTable, here over 16-byte directory entries. Nine tables
    // give 8 and 3, so 128, 3 and 144 - 128 = 16 are written.
    std::uint32_t pow2 = 1, log2 = 0;
    while (pow2 * 2 <= n)
        pow2 *= 2, ++log2;
    Put32(file, 0x00010000);
    Put16(file, n);
    Put16(file, pow2 * 16);
    Put16(file, log2);
    Put16(file, n * 16 - pow2 * 16);
    // The tables start behind the 12-byte header and one 16-byte entry each: 12 + 16 x 9 = 156,
    // which is a multiple of four.
    std::uint32_t offset = 12 + 16 * n;
    // The directory comes before the data, so the offsets are worked out ahead. This loop and the
    // one that appends the tables must keep the same order and the same rounding, or the offsets
    // would point to the wrong bytes.
    for (const auto& [tag, data] : tables) {
        for (char ch : tag)
            file.push_back(static_cast<std::uint8_t>(ch));
        std::uint32_t sum = 0;
        // The checksum adds the table up as big-endian 32-bit words and wraps on overflow. Bytes
        // beyond the end count as zero, which matches the padding added later: a fifth and last
        // byte becomes the top byte of the second word.
        for (std::size_t i = 0; i < data.size(); i += 4) {
            std::uint32_t word = 0;
            for (std::size_t k = 0; k < 4; ++k)
                word = (word << 8) | (i + k < data.size() ? data[i + k] : 0);
            sum += word;
        }
        Put32(file, sum);
        Put32(file, offset);
        // The entry holds the true length, while the offset moves on by the length rounded up to
        // four. The 54 bytes of head, for example, take up 56.
        Put32(file, static_cast<std::uint32_t>(data.size()));
        offset += static_cast<std::uint32_t>((data.size() + 3) & ~std::size_t{3});
    }
    for (const auto& [tag, data] : tables) {
        file.insert(file.end(), data.begin(), data.end());
        while (file.size() % 4 != 0)
            file.push_back(0);
    }

    // Binary mode, as a text mode that translates line ends would change bytes of the font.
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    // The result is kept so that the file is closed even after a short write. fclose is tested as
    // well, because buffered data may only reach the disk, and fail, at that point.
    const bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    if (std::fclose(out) != 0 || !ok) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
