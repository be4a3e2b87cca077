// Stands in for the graphics calls of the window system: device contexts, pens, brushes,
// bitmaps, drawing, raster operations and device-independent bitmaps. Sits on cairo (geometry,
// with antialiasing off) and pixman (clip regions); bitwise raster operations run in our own
// pixel loop. Regions are in Region.h.
//
// Handles. HDC is an id into the table of device contexts; HGDIOBJ (pens, brushes, bitmaps,
// regions) an id into the table of drawing objects. A stale, unknown or wrong-kind handle is
// refused: the call answers its failure value (FALSE, 0, GDI_ERROR or CLR_INVALID, as each
// says) and changes nothing; lc::LastFailure() holds the code.
//
// Surfaces. A window DC (GetDC, GetWindowDC, BeginPaint) draws into its top-level window's
// image; a memory DC (CreateCompatibleDC) draws into the bitmap selected into it, initially a
// 1x1 monochrome bitmap; an information context (CreateICA, CreateDCA of "DISPLAY" or of the
// built-in printer, GetDC of no window) answers questions and draws nothing. Pixels are 32-bit 0x00RRGGBB; monochrome
// bitmaps hold only black and white.
//
// All calls are made from the window-manager thread.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"
#include "platform/resources/Resources.h"

#include <cstddef>
#include <cstdint>

// ---- colours ----
inline constexpr COLORREF RGB(int r, int g, int b)
{
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
inline constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
inline constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
inline constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }
// A palette-relative colour (bit 25) is taken as its RGB value on our true-colour screen.
inline constexpr COLORREF PALETTERGB(int r, int g, int b) { return 0x02000000u | RGB(r, g, b); }
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;
inline constexpr int GDI_ERROR = -1;

// ---- background modes, map modes, ROP2 codes, fill modes ----
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

inline constexpr int MM_TEXT = 1;
inline constexpr int MM_TWIPS = 6;
inline constexpr int MM_ANISOTROPIC = 8;

inline constexpr int R2_BLACK = 1;
inline constexpr int R2_NOTMERGEPEN = 2;
inline constexpr int R2_MASKNOTPEN = 3;
inline constexpr int R2_NOTCOPYPEN = 4;
inline constexpr int R2_MASKPENNOT = 5;
inline constexpr int R2_NOT = 6;
inline constexpr int R2_XORPEN = 7;
inline constexpr int R2_NOTMASKPEN = 8;
inline constexpr int R2_MASKPEN = 9;
inline constexpr int R2_NOTXORPEN = 10;
inline constexpr int R2_NOP = 11;
inline constexpr int R2_MERGENOTPEN = 12;
inline constexpr int R2_COPYPEN = 13;
inline constexpr int R2_MERGEPENNOT = 14;
inline constexpr int R2_MERGEPEN = 15;
inline constexpr int R2_WHITE = 16;

inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;

// ---- ternary raster operations: bits 16-23 are the truth table over (pattern, source,
// destination), bit (P<<2 | S<<1 | D); the low word is the customary encoding and is ignored.
inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD SRCPAINT = 0x00EE0086;
inline constexpr DWORD SRCAND = 0x008800C6;
inline constexpr DWORD SRCINVERT = 0x00660046;
inline constexpr DWORD SRCERASE = 0x00440328;
inline constexpr DWORD NOTSRCCOPY = 0x00330008;
inline constexpr DWORD NOTSRCERASE = 0x001100A6;
inline constexpr DWORD MERGECOPY = 0x00C000CA;
inline constexpr DWORD MERGEPAINT = 0x00BB0226;
inline constexpr DWORD PATCOPY = 0x00F00021;
inline constexpr DWORD PATPAINT = 0x00FB0A09;
inline constexpr DWORD PATINVERT = 0x005A0049;
inline constexpr DWORD DSTINVERT = 0x00550009;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;
// Codes without a customary name that the program uses.
inline constexpr DWORD ROP_DSxn = 0x00990066;     // not (source xor destination)
inline constexpr DWORD ROP_DSPDxax = 0x00E20746;  // the pattern where the source is set
inline constexpr DWORD ROP_0xBA0B09 = 0x00BA0B09; // destination or (pattern and not source)

// ---- pens, brushes, stock objects, object types ----
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_NULL = 5;

inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;

inline constexpr int OBJ_PEN = 1;
inline constexpr int OBJ_BRUSH = 2;
inline constexpr int OBJ_DC = 3;
inline constexpr int OBJ_REGION = 8;
inline constexpr int OBJ_BITMAP = 7;
inline constexpr int OBJ_MEMDC = 10;

// ---- device capabilities ----
inline constexpr int TECHNOLOGY = 2;
inline constexpr int HORZSIZE = 4;
inline constexpr int VERTSIZE = 6;
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int NUMCOLORS = 24;
inline constexpr int TEXTCAPS = 34;
inline constexpr int RASTERCAPS = 38;
inline constexpr int ASPECTX = 40;
inline constexpr int ASPECTY = 42;
inline constexpr int ASPECTXY = 44;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int SIZEPALETTE = 104;
inline constexpr int PHYSICALWIDTH = 110;
inline constexpr int PHYSICALHEIGHT = 111;
inline constexpr int PHYSICALOFFSETX = 112;
inline constexpr int PHYSICALOFFSETY = 113;

inline constexpr int DT_RASDISPLAY = 1;
inline constexpr int DT_RASPRINTER = 2;
inline constexpr int RC_BITBLT = 0x0001;
inline constexpr int RC_BITMAP64 = 0x0008;
inline constexpr int RC_DI_BITMAP = 0x0080;
inline constexpr int RC_PALETTE = 0x0100;
inline constexpr int RC_DIBTODEV = 0x0200;
inline constexpr int RC_STRETCHBLT = 0x0800;
inline constexpr int RC_STRETCHDIB = 0x2000;

// ---- clip results (shared with Region.h) ----
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;
inline constexpr int RGN_ERROR = 0;

// ---- bitmaps ----
// The description GetObjectA fills for a bitmap. Never stored: a plain struct in the
// customary field order; bmBits is always null (our bitmaps are not addressable).
struct tagBITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    void* bmBits;
};
using BITMAP = tagBITMAP;

// Device-independent bitmap headers, laid out as in a BMP file (little-endian):
//   offset  size  meaning
//   0       4     biSize: 40
//   4       4     biWidth
//   8       4     biHeight: positive for bottom-up rows, negative for top-down
//   12      2     biPlanes: 1
//   14      2     biBitCount: 1, 8, 24 or 32
//   16      4     biCompression: BI_RGB (0) only
//   20      4     biSizeImage
//   24      4     biXPelsPerMeter
//   28      4     biYPelsPerMeter
//   32      4     biClrUsed: 0 means 2^biBitCount for 8 bits or fewer
//   36      4     biClrImportant
struct tagBITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
using BITMAPINFOHEADER = tagBITMAPINFOHEADER;
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(offsetof(BITMAPINFOHEADER, biBitCount) == 14);
static_assert(offsetof(BITMAPINFOHEADER, biClrUsed) == 32);

struct tagRGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
using RGBQUAD = tagRGBQUAD;
static_assert(sizeof(RGBQUAD) == 4);

// The header followed by the colour table (as many entries as the header says).
struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
using BITMAPINFO = tagBITMAPINFO;
static_assert(offsetof(BITMAPINFO, bmiColors) == 40);

inline constexpr DWORD BI_RGB = 0;
inline constexpr UINT DIB_RGB_COLORS = 0;

// ---- device contexts ----

// GetDC: a DC on the window's client area (GetDC(0): an information context of the screen).
// GetWindowDC: on the whole window. Both answer 0 for a stale window. Each is given back with
// ReleaseDC (1 released, 0 for a DC that is not that window's).
[[nodiscard]] HDC GetDC(HWND window);
[[nodiscard]] HDC GetWindowDC(HWND window);
int ReleaseDC(HWND window, HDC dc);

// A memory DC compatible with `dc` (0: the screen), with a 1x1 monochrome bitmap selected.
[[nodiscard]] HDC CreateCompatibleDC(HDC dc);
// Information contexts. Two devices are known: the display, driver "DISPLAY" (any case) or
// null with device "DISPLAY"; and the built-in PostScript printer, driver "PostScript" and
// device "File" (both any case, any port), described by lc::win::BuiltInPrinter(). Any other
// device answers 0. CreateDCA gives the same kind of context (it has no surface to draw on).
[[nodiscard]] HDC CreateICA(const char* driver, const char* device, const char* port,
                            const void* devMode);
[[nodiscard]] HDC CreateDCA(const char* driver, const char* device, const char* port,
                            const void* devMode);
// Deletes a memory DC or information context; its selected objects stay alive and become
// deletable. FALSE for a window DC (give those back with ReleaseDC) or a stale handle.
BOOL DeleteDC(HDC dc);

// SaveDC answers the new depth (1 for the first save) or 0. RestoreDC(dc, n): n > 0 restores
// the state saved at depth n and drops the later ones; n < 0 restores the state -n saves back.
// A depth that does not exist answers FALSE and changes nothing.
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int savedDc);

// Map modes. SetMapMode answers the previous mode, 0 for a bad DC or an unknown mode
// (MM_TEXT, MM_TWIPS and MM_ANISOTROPIC are known). MM_TWIPS puts y upwards at the screen's
// LOGPIXELSY. Window and viewport extents change only in MM_ANISOTROPIC (elsewhere the call
// succeeds and keeps the mode's fixed extents); a zero extent is refused.
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* previous);
BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* previous);
BOOL GetWindowOrgEx(HDC dc, POINT* out);
BOOL GetViewportOrgEx(HDC dc, POINT* out);
BOOL GetWindowExtEx(HDC dc, SIZE* out);
BOOL GetViewportExtEx(HDC dc, SIZE* out);
// Logical to device points and back, rounding to nearest. Null points with count > 0 or a
// negative count answer FALSE.
BOOL LPtoDP(HDC dc, POINT* points, int count);
BOOL DPtoLP(HDC dc, POINT* points, int count);

// Clipping. SelectClipRgn copies the region (device coordinates) as the DC's clip; region 0
// removes the clip. IntersectClipRect and ExcludeClipRect take logical coordinates. Each
// answers NULLREGION, SIMPLEREGION or COMPLEXREGION for the new clip, RGN_ERROR on failure.
// GetClipBox answers the same codes and the bounds of what can be drawn, in logical units.
int SelectClipRgn(HDC dc, HRGN region);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int GetClipBox(HDC dc, RECT* out);
BOOL RectVisible(HDC dc, const RECT* rect);

// Attributes. Each Set answers the previous value (CLR_INVALID / 0 on failure).
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);
int SetPolyFillMode(HDC dc, int mode);
// The brush origin, in device units; a pattern brush's (0,0) lands on it.
BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL GetBrushOrgEx(HDC dc, POINT* out);

// The screen's answers (see lc::win::ScreenConfig), or the built-in printer's for its context
// (see lc::win::PrinterPage); 0 for an unknown index or a bad DC. HORZRES and VERTRES are the
// printable area in dots, HORZSIZE and VERTSIZE it in millimetres; the PHYSICAL indexes give a
// printer's whole sheet and the printable area's offset on it (0 for the display).
int GetDeviceCaps(HDC dc, int index);

// ---- drawing objects ----
// CreatePen: PS_SOLID, PS_DOT (one pixel wide whatever the width asked) or PS_NULL; a width
// below 1 is 1; other styles answer 0.
[[nodiscard]] HPEN CreatePen(int style, int width, COLORREF color);
[[nodiscard]] HBRUSH CreateSolidBrush(COLORREF color);
// An 8x8 brush from the top-left 8x8 pixels of `bitmap` (copied; the bitmap may be deleted
// afterwards). A bitmap smaller than 8x8 repeats. A monochrome pattern paints its black pixels
// in the DC's text colour and its white pixels in the background colour.
[[nodiscard]] HBRUSH CreatePatternBrush(HBITMAP bitmap);
// Monochrome bitmaps only (planes 1, 1 bit per pixel); `bits` (may be null: all black) holds
// rows of 16-bit-aligned bytes, most significant bit leftmost, 1 = white.
[[nodiscard]] HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel,
                                   const void* bits);
// A bitmap of the DC's depth: monochrome when a monochrome bitmap is selected into `dc`,
// 32-bit colour otherwise. Width or height 0 gives a 1x1 monochrome bitmap; negative sizes
// and sizes beyond 32767 or 256 Mpixel answer 0. Contents are black.
[[nodiscard]] HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// A stock object (never deleted; DeleteObject of one answers TRUE and does nothing); 0 for
// an index this platform does not have.
[[nodiscard]] HGDIOBJ GetStockObject(int index);
// Answers the object of the same kind that was selected, or 0 (a bad DC, a bad object, a
// bitmap into a non-memory DC, a bitmap selected into another DC). Selecting a region is
// SelectClipRgn and answers its code.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// FALSE for a bad handle, and for an object selected into a DC (current or saved state): it
// stays alive and may be deleted once deselected.
BOOL DeleteObject(HGDIOBJ object);
// For a bitmap fills a BITMAP (size must be at least sizeof(BITMAP)) and answers its size; for
// a pen or brush answers 0 (not needed). A null buffer answers the size needed.
int GetObjectA(HGDIOBJ object, int size, void* out);
// OBJ_PEN, OBJ_BRUSH, OBJ_BITMAP, OBJ_REGION, OBJ_DC or OBJ_MEMDC; 0 for a bad handle.
DWORD GetObjectType(HGDIOBJ object);

// ---- drawing ----
// Lines exclude their last point. Shapes are outlined with the pen and filled with the brush
// (a null pen or brush leaves that part out), through the DC's ROP2 mode. Coordinates are
// logical. Each answers FALSE for a bad DC or bad arguments and draws nothing.
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL LineTo(HDC dc, int x, int y);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL Polyline(HDC dc, const POINT* points, int count);
// FillRect and FrameRect use the brush given (not the selected one), with R2_COPYPEN. Both
// answer 0 on failure, nonzero otherwise. InvertRect inverts the destination.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC dc, const RECT* rect);
// One of the sixteen raster operations that combine only the selected brush and the
// destination; any operation that reads a source answers FALSE. Negative extents extend left
// or up from (x, y).
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
// Copies from `source` through any ternary raster operation (pattern = the destination's
// brush). Between a monochrome and a colour surface, black source pixels become the
// destination's text colour and white ones its background colour; colour to monochrome turns
// pixels of the source's background colour white and all others black. Source and destination
// may overlap. StretchBlt samples the nearest source pixel; extents of opposite signs mirror.
// Destination pixels whose source pixel lies outside the source surface are left unchanged.
// A source DC is needed only by operations that read it.
BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD rop);
BOOL StretchBlt(HDC dc, int x, int y, int width, int height, HDC source, int sourceX,
                int sourceY, int sourceWidth, int sourceHeight, DWORD rop);
int SetStretchBltMode(HDC dc, int mode);
// CLR_INVALID outside the clip or the surface. SetPixel answers the colour set.
COLORREF GetPixel(HDC dc, int x, int y);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);

// Device-independent bitmaps (BI_RGB, 1, 8, 24 or 32 bits, DIB_RGB_COLORS). GetDIBits: with
// null bits fills the header (biSizeImage, and biBitCount if it was 0) and answers nonzero;
// otherwise copies rows [start, start+lines) counted from the bottom for bottom-up headers and
// answers the rows copied (0 on failure). The colour table of a 1- or 8-bit
// request is filled with a grey ramp (black and white for 1 bit), the nearest entry chosen.
// SetDIBits writes rows into the bitmap; StretchDIBits draws through a raster operation.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
              const BITMAPINFO* info, UINT usage);
int StretchDIBits(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY,
                  int sourceWidth, int sourceHeight, const void* bits, const BITMAPINFO* info,
                  UINT usage, DWORD rop);

// ---- icons ----
// An icon is a PNG image kept whole as a resource of type RT_ICON in a resource module (a
// script's `data 3 <id> { file "x.png" }`), at most 256 pixels a side, drawn blended through
// its alpha channel. HICON is an id into a table of its own: each LoadIconA or CopyIcon makes
// a new icon, which its caller gives back with DestroyIcon; a stale handle is refused.
inline constexpr WORD RT_ICON = 3;
inline constexpr UINT DI_MASK = 0x0001;
inline constexpr UINT DI_IMAGE = 0x0002;
inline constexpr UINT DI_NORMAL = 0x0003;
inline constexpr UINT DI_DEFAULTSIZE = 0x0008;

// The icon `name` of `module` (a resource module of platform/resources), decoded; 0 for an
// unknown module, a missing resource, one that is not a PNG, damaged or too large.
[[nodiscard]] HICON LoadIconA(HMODULE module, ResName name);
// A new icon with the same image.
[[nodiscard]] HICON CopyIcon(HICON icon);
// TRUE when the icon was destroyed; FALSE for a stale or unknown handle.
BOOL DestroyIcon(HICON icon);
// Draws the icon with its top-left corner at logical (x, y), its colours blended onto the
// destination through the icon's alpha, at the system icon size (SM_CXICON x SM_CYICON).
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
// As DrawIcon, `width` x `height` logical units (nearest pixel sampled when stretched); a
// zero extent is the icon's own, or the system icon size with DI_DEFAULTSIZE. `flags` must
// hold DI_IMAGE (DI_NORMAL draws the same: the alpha channel is the mask); the step of
// animated cursors and the flicker-free brush are not supported (0 only). FALSE for a bad
// DC or icon or other arguments; an information context draws nothing and answers TRUE.
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step,
                HBRUSH flickerFreeBrush, UINT flags);

namespace lc::win {

// The screen that device capabilities describe. Tests and the presenter may change it.
struct ScreenConfig {
    int width = 1280;
    int height = 1024;
    int dpi = 96;
    int bitsPerPixel = 32;
};
[[nodiscard]] ScreenConfig GetScreenConfig();
// Refuses (kErrRefused) sizes below 1 or above 32767 and resolutions outside 24..1200.
[[nodiscard]] ErrCode SetScreenConfig(const ScreenConfig& config);

// The sheet of a printer and the part of it the printer marks, in its dots.
struct PrinterPage {
    int dpiX = 0;
    int dpiY = 0;
    int paperWidth = 0;
    int paperHeight = 0;
    RECT printable{};   // on the sheet, from its top-left corner
};
// The built-in PostScript printer: 300 dots per inch, a Letter sheet (8.5 by 11 inches) with
// a quarter-inch margin all round.
[[nodiscard]] const PrinterPage& BuiltInPrinter();

// Writes `window` with its children, as drawn so far, to a PNG file at `path` (RGB, 8 bits a
// channel). A stale window is kErrBadHandle; a file that cannot be written kErrRefused.
[[nodiscard]] ErrCode SaveWindowPng(HWND window, const char* path);
// The same for a bitmap (monochrome bitmaps are written black and white).
[[nodiscard]] ErrCode SaveBitmapPng(HBITMAP bitmap, const char* path);

// How many drawing objects and DCs are alive, stock objects included: for leak tests.
[[nodiscard]] int CountGdiObjects();
[[nodiscard]] int CountDeviceContexts();
// How many icons are alive.
[[nodiscard]] int CountIcons();

}  // namespace lc::win

// ---- more shapes and brushes (GdiShapes.cpp) ----
// Curved figures are drawn as polygons of their outline, flattened at device resolution, so
// they fill and outline like Polygon. Arcs run counterclockwise (as seen with y downwards)
// from the ray through (startX, startY) to the ray through (endX, endY), both from the centre
// of the bounding rectangle; equal rays give the whole ellipse.
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int cornerWidth,
               int cornerHeight);
BOOL Arc(HDC dc, int left, int top, int right, int bottom, int startX, int startY, int endX,
         int endY);
BOOL Pie(HDC dc, int left, int top, int right, int bottom, int startX, int startY, int endX,
         int endY);
BOOL Chord(HDC dc, int left, int top, int right, int bottom, int startX, int startY, int endX,
           int endY);
// `polygonCount` polygons of counts[i] points each, one after another in `points`, filled
// together by the DC's fill mode (ALTERNATE: a pixel inside an odd number of them; WINDING: a
// pixel inside any of them) and each outlined closed. FALSE for a count below 2.
BOOL PolyPolygon(HDC dc, const POINT* points, const int* counts, int polygonCount);

inline constexpr int HS_HORIZONTAL = 0;
inline constexpr int HS_VERTICAL = 1;
inline constexpr int HS_FDIAGONAL = 2;
inline constexpr int HS_BDIAGONAL = 3;
inline constexpr int HS_CROSS = 4;
inline constexpr int HS_DIAGCROSS = 5;
// An 8x8 hatch of one-pixel lines in `color` on white; 0 for a style outside 0-5.
[[nodiscard]] HBRUSH CreateHatchBrush(int style, COLORREF color);
