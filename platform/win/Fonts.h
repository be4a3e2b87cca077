// Stands in for the font and text calls of the graphics interface: font objects made from a
// LOGFONTA, their selection into DCs, text metrics and extents, and drawing text into a DC.
// Faces are found by fontconfig and drawn by cairo over freetype, without antialiasing.
//
// Faces. The face name of a LOGFONTA is bytes of the system code page. A short table maps the
// Korean and Chinese faces the program's resources name (굴림, 돋움, 바탕, 宋体 and their Latin
// names) onto fonts installed on the machine (the Nanum and Noto CJK families); any other name
// is handed to fontconfig, whose best match for the name, the character set's language, the
// weight, the slant and the pitch is taken, so a missing face still gives a real font. An empty
// name is the system's default face for the character set (for DEFAULT_CHARSET, for the
// system code page): NanumGothic under code page 949. A font of SYMBOL_CHARSET reads every
// byte as the character of that number (U+0000 to U+00FF), in no code page and never as half
// of a double-byte character.
//
// Sizes are in the logical units of the DC the font is used in (pixels in MM_TEXT, so 96 to
// the inch on the default screen): a negative lfHeight is the character (em) height, a positive
// one the cell height (ascent + descent), 0 a default of 12 pixels em. lfWidth, when not 0,
// narrows or widens the glyphs so that the average character width comes out at it.
// lfEscapement (tenths of a degree) turns the baseline of TextOutA and ExtTextOutA
// anticlockwise, the glyphs with it (lfOrientation is taken to be the same); DrawTextA and
// the measuring calls ignore it. Metrics and extents answer in the same logical units.
//
// A face name beginning with '@' (a face's vertical variant) finds the face without it; its
// double-byte characters are turned a quarter anticlockwise in their cells, so that on a
// line running down (lfEscapement 2700) they stand upright as vertical writing needs, while
// single-byte characters lie along the line. GetTextFaceA answers the name with the '@'.
//
// A face without the bold or italic style asked for is drawn emboldened or slanted (as
// fontconfig decides); tmWeight then answers the weight asked for.
//
// Characters the matched face lacks are drawn and measured with the glyphs of another face
// that has them (fontconfig's choice for the character, the language, weight and slant).
//
// Strings are bytes of the system code page (double-byte characters included); counts are in
// bytes. A double-byte character cut by the end of a string counts as one unknown character.
//
// Handles. HFONT is an id into the table of drawing objects (Gdi.h). Stale or wrong-kind
// handles are refused with each call's failure value and change nothing; lc::LastFailure()
// holds the code. All calls are made from the window-manager thread.
//
// Outline metrics, glyph bitmaps, the printer escapes and the program's own font files are in
// FontMetrics.h; lead bytes and case by code page in CharCase.h.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/FaultInjector.h"
#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// ---- the logical font, as the program stores and passes it ----
//   offset  size  meaning
//   0       4     lfHeight: < 0 em height, > 0 cell height, 0 default
//   4       4     lfWidth: average character width, 0 for the face's own
//   8       4     lfEscapement, tenths of a degree
//   12      4     lfOrientation, tenths of a degree
//   16      4     lfWeight: 0 default, 100..900 (FW_*)
//   20      1     lfItalic, 21 lfUnderline, 22 lfStrikeOut: nonzero for on
//   23      1     lfCharSet (*_CHARSET)
//   24      1     lfOutPrecision, 25 lfClipPrecision, 26 lfQuality
//   27      1     lfPitchAndFamily: pitch in the low 2 bits, family (FF_*) in the high 4
//   28      32    lfFaceName: code-page bytes, NUL-terminated within the 32 bytes
inline constexpr int LF_FACESIZE = 32;
struct tagLOGFONTA {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];
};
using LOGFONTA = tagLOGFONTA;
static_assert(sizeof(LOGFONTA) == 60);
static_assert(offsetof(LOGFONTA, lfWeight) == 16);
static_assert(offsetof(LOGFONTA, lfCharSet) == 23);
static_assert(offsetof(LOGFONTA, lfPitchAndFamily) == 27);
static_assert(offsetof(LOGFONTA, lfFaceName) == 28);

// The metrics of the DC's font, in device pixels. tmAscent + tmDescent == tmHeight;
// tmInternalLeading is tmHeight minus the em height. Never stored: customary field order.
struct tagTEXTMETRICA {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};
using TEXTMETRICA = tagTEXTMETRICA;
static_assert(offsetof(TEXTMETRICA, tmFirstChar) == 44);

// What font enumeration hands its callback: the metrics with the outline's design sizes,
// and the description with the face's full name and style. The callback's TEXTMETRICA and
// LOGFONTA pointers point at these (static_cast them back).
struct tagNEWTEXTMETRICA : tagTEXTMETRICA {
    DWORD ntmFlags;       // NTM_REGULAR, NTM_BOLD, NTM_ITALIC
    UINT ntmSizeEM;       // design units per em
    UINT ntmCellHeight;   // design units of the cell (ascent + descent)
    UINT ntmAvgWidth;     // design units of the average width
};
using NEWTEXTMETRICA = tagNEWTEXTMETRICA;
inline constexpr int LF_FULLFACESIZE = 64;
struct tagENUMLOGFONTA : tagLOGFONTA {
    BYTE elfFullName[LF_FULLFACESIZE];  // code-page bytes, NUL-terminated
    BYTE elfStyle[LF_FACESIZE];
};
using ENUMLOGFONTA = tagENUMLOGFONTA;
// Answers nonzero to go on, 0 to stop.
using FONTENUMPROCA = int (*)(const LOGFONTA* logFont, const TEXTMETRICA* metrics,
                              DWORD fontType, LPARAM data);

// ---- constants ----
inline constexpr int OBJ_FONT = 6;

inline constexpr DWORD RASTER_FONTTYPE = 0x0001;
inline constexpr DWORD DEVICE_FONTTYPE = 0x0002;
inline constexpr DWORD TRUETYPE_FONTTYPE = 0x0004;
inline constexpr DWORD NTM_ITALIC = 0x00000001;
inline constexpr DWORD NTM_BOLD = 0x00000020;
inline constexpr DWORD NTM_REGULAR = 0x00000040;

inline constexpr LONG FW_DONTCARE = 0;
inline constexpr LONG FW_THIN = 100;
inline constexpr LONG FW_LIGHT = 300;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_MEDIUM = 500;
inline constexpr LONG FW_SEMIBOLD = 600;
inline constexpr LONG FW_BOLD = 700;
inline constexpr LONG FW_HEAVY = 900;

inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE SYMBOL_CHARSET = 2;
inline constexpr BYTE SHIFTJIS_CHARSET = 128;
inline constexpr BYTE HANGUL_CHARSET = 129;
inline constexpr BYTE GB2312_CHARSET = 134;
inline constexpr BYTE CHINESEBIG5_CHARSET = 136;
inline constexpr BYTE OEM_CHARSET = 255;

inline constexpr BYTE DEFAULT_PITCH = 0;
inline constexpr BYTE FIXED_PITCH = 1;
inline constexpr BYTE VARIABLE_PITCH = 2;
inline constexpr BYTE FF_DONTCARE = 0x00;
inline constexpr BYTE FF_ROMAN = 0x10;
inline constexpr BYTE FF_SWISS = 0x20;
inline constexpr BYTE FF_MODERN = 0x30;
inline constexpr BYTE FF_SCRIPT = 0x40;
inline constexpr BYTE FF_DECORATIVE = 0x50;
// tmPitchAndFamily bit: set for a proportional (not fixed-pitch) font, as customary.
inline constexpr BYTE TMPF_FIXED_PITCH = 0x01;

inline constexpr BYTE OUT_DEFAULT_PRECIS = 0;
inline constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
inline constexpr BYTE DEFAULT_QUALITY = 0;

// Stock fonts (GetStockObject). The fixed ones are the default monospace face; the others the
// default face, SYSTEM_FONT with a 16-pixel cell, the rest with a 12-pixel em.
inline constexpr int OEM_FIXED_FONT = 10;
inline constexpr int ANSI_FIXED_FONT = 11;
inline constexpr int ANSI_VAR_FONT = 12;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEVICE_DEFAULT_FONT = 14;
inline constexpr int SYSTEM_FIXED_FONT = 16;
inline constexpr int DEFAULT_GUI_FONT = 17;

// Text alignment: where the reference point of TextOutA / ExtTextOutA sits on the text.
inline constexpr UINT TA_NOUPDATECP = 0;
inline constexpr UINT TA_UPDATECP = 1;
inline constexpr UINT TA_LEFT = 0;
inline constexpr UINT TA_RIGHT = 2;
inline constexpr UINT TA_CENTER = 6;
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_BOTTOM = 8;
inline constexpr UINT TA_BASELINE = 24;
inline constexpr UINT GDI_ERROR_ALIGN = 0xFFFFFFFFu;  // SetTextAlign / GetTextAlign failure

inline constexpr UINT ETO_OPAQUE = 0x0002;
inline constexpr UINT ETO_CLIPPED = 0x0004;

inline constexpr UINT DT_TOP = 0x00000000;
inline constexpr UINT DT_LEFT = 0x00000000;
inline constexpr UINT DT_CENTER = 0x00000001;
inline constexpr UINT DT_RIGHT = 0x00000002;
inline constexpr UINT DT_VCENTER = 0x00000004;
inline constexpr UINT DT_BOTTOM = 0x00000008;
inline constexpr UINT DT_WORDBREAK = 0x00000010;
inline constexpr UINT DT_SINGLELINE = 0x00000020;
inline constexpr UINT DT_EXPANDTABS = 0x00000040;
inline constexpr UINT DT_NOCLIP = 0x00000100;
inline constexpr UINT DT_CALCRECT = 0x00000400;
inline constexpr UINT DT_NOPREFIX = 0x00000800;
inline constexpr UINT DT_END_ELLIPSIS = 0x00008000;

// ---- font objects ----
// Makes a font object from the description (copied). Realising the face happens on first use,
// so creation fails only for a null description or a full table (answers 0). A face name
// without its NUL within LF_FACESIZE bytes is cut at 31 bytes.
[[nodiscard]] HFONT CreateFontIndirectA(const LOGFONTA* logFont);
// The same from separate values; `face` may be null (the default face).
[[nodiscard]] HFONT CreateFontA(int height, int width, int escapement, int orientation,
                                int weight, DWORD italic, DWORD underline, DWORD strikeOut,
                                DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                                DWORD quality, DWORD pitchAndFamily, const char* face);
namespace lc::win {
// An armed fault fails the next font creation as a full object table would (tests).
lc::FaultInjector& FontCreateFaults();
}  // namespace lc::win
// SelectObject, DeleteObject, GetObjectType and GetObjectA (Gdi.h) take fonts: GetObjectA
// fills a LOGFONTA (as created; size at least sizeof(LOGFONTA), or null for the size needed).
// A DC starts with the stock SYSTEM_FONT.

// ---- enumeration ----
// Calls `proc` for the installed faces, sorted by name, once for each character set a face
// covers (ANSI, HANGUL, GB2312, CHINESEBIG5, SHIFTJIS by its languages). With a null or
// empty `family`: one call per family, its regular style, followed by the faces of the
// substitution table (Fonts.cpp) whose stand-ins are installed, under their names in the
// system code page (the Latin name when the code page cannot spell the native one). With a
// family: one call per style of it (a stand-in's styles under the name asked for). Every
// face is an outline (TRUETYPE_FONTTYPE); the description's lfHeight is a 16-pixel cell and
// the metrics are at that size. Each double-byte character set (HANGUL, GB2312, CHINESEBIG5,
// SHIFTJIS) a face is listed under is followed by the same for its vertical variant, "@" and
// the name; a family asked for as "@name" lists only those. Families whose names the code
// page cannot spell are left out.
// Answers the callback's last answer (it stops at 0), 1 when it was never called, 0 for a bad
// DC or a null callback.
int EnumFontFamiliesA(HDC dc, const char* family, FONTENUMPROCA proc, LPARAM data);
// The same for the size and face enumeration of older callers: outline faces have one entry
// that serves every size.
int EnumFontsA(HDC dc, const char* face, FONTENUMPROCA proc, LPARAM data);

// ---- text metrics and extents (0 / FALSE for a bad DC or argument) ----
// Of the DC's font; an information context answers as a window DC would.
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* out);
// The face of the DC's font in the system code page: the name asked for when a stand-in of
// the substitution table serves it, otherwise the family matched. At most count - 1 bytes
// (never half a double-byte character) and a NUL; answers the bytes copied, with a null
// buffer the size needed including the NUL.
int GetTextFaceA(HDC dc, int count, char* out);
// The size of `count` bytes of text in logical units: the sum of the advances by the height
// of the font. An empty string is {0, height}. A negative count or null text with count > 0
// answers FALSE.
BOOL GetTextExtentPoint32A(HDC dc, const char* text, int count, SIZE* out);
BOOL GetTextExtentPointA(HDC dc, const char* text, int count, SIZE* out);
// A pair of single-byte codes whose spacing the face adjusts, by iKernAmount logical units
// (negative: closer). Never stored: customary field order.
struct tagKERNINGPAIR {
    WORD wFirst;
    WORD wSecond;
    int iKernAmount;
};
using KERNINGPAIR = tagKERNINGPAIR;
static_assert(sizeof(KERNINGPAIR) == 8);
// The kerning pairs of the DC's font among the single-byte codes of the system code page:
// from the face's kerning table, or for a face without one from the pair adjustments of its
// glyph-positioning table (GposKerning.h).
// With null pairs answers how many there are; otherwise copies at most `count`, ordered by
// first then second code, and answers how many it copied. 0 for a bad DC or no pairs.
DWORD GetKerningPairsA(HDC dc, DWORD count, KERNINGPAIR* pairs);
// The advance of each code first..last (first <= last <= 0xFFFF) into widths[0 .. last -
// first]: codes up to 255 are single bytes (a lead byte alone answers the advance of the
// unknown character), higher codes double-byte characters with the lead byte high (0xA1A1).
BOOL GetCharWidthA(HDC dc, UINT first, UINT last, int* widths);

// ---- drawing text ----
// The alignment of later text output; answers the previous one, GDI_ERROR_ALIGN for a bad DC.
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
// Draws `count` bytes at (x, y) (placed by the text alignment) in the text colour; in OPAQUE
// background mode the text cell is first filled with the background colour. TA_UPDATECP draws
// at the current position and moves it past the text. Honours the DC's clip region, origins
// and map mode (positions map, and the font is sized in logical units). Text ignores the ROP2
// mode. A negative count or null text with count > 0 answers FALSE.
BOOL TextOutA(HDC dc, int x, int y, const char* text, int count);
// As TextOutA, with options: ETO_OPAQUE fills `rect` (logical) with the background colour
// whatever the background mode, ETO_CLIPPED clips the text to `rect`. `dx` (may be null)
// holds one advance a byte in logical units: a double-byte character moves by the sum of its
// two. A null text with count 0 only fills.
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text,
                 UINT count, const int* dx);
// Formats text in `rect` (logical): lines break at CR/LF; DT_SINGLELINE keeps one line;
// DT_WORDBREAK breaks lines at spaces (a word longer than the width stands alone and is
// clipped); DT_CENTER / DT_RIGHT place each line; DT_VCENTER / DT_BOTTOM place a single line;
// '&' marks the next character as the prefix (underlined; "&&" is one '&') unless
// DT_NOPREFIX; DT_EXPANDTABS expands tabs to eight average widths; DT_END_ELLIPSIS ends a
// single line that does not fit with "..."; text is clipped to the rectangle unless
// DT_NOCLIP; in OPAQUE background mode each line's cell is filled first. DT_CALCRECT draws
// nothing and sets rect's right to left + the widest line and its bottom to top + the lines'
// height. Empty text has no lines; a final line break starts none. count -1 means up to the
// NUL. Answers the height of the text (0 on failure or for no lines), measured from the top
// of the rectangle when DT_VCENTER / DT_BOTTOM move it down.
int DrawTextA(HDC dc, const char* text, int count, RECT* rect, UINT format);

// The base units of dialogs laid out in the system font: average character width and height.
LONG GetDialogBaseUnits();

// Whether `byte` starts a double-byte character in the system code page (932, 936, 949 and
// 950 have such characters): the same test by which every text call here splits its bytes.
BOOL IsDBCSLeadByte(BYTE byte);

namespace lc::win {

// The base units of dialogs laid out in `font`: cx the average width of "A".."Z" and "a".."z"
// (their total advance / 52, rounded), cy the font's height (tmHeight). kErrBadHandle for a
// font that is not alive (out untouched); font 0 is the stock SYSTEM_FONT.
[[nodiscard]] ErrCode GetFontBaseUnits(HFONT font, SIZE* out);

// The family (UTF-8) and file that `font` was matched to: for tests and diagnostics.
[[nodiscard]] ErrCode GetFontMatch(HFONT font, std::string* familyUtf8, std::string* file);

// Kept text ink: a line of text laid out and rasterised once, kept as the pixels it covers
// around its reference point, and drawn again at any point of a DC that draws text the same
// way -- the runs of a line that is drawn at every paint. Drawn ink puts down exactly the
// pixels ExtTextOutA would (no options, the same text and advances), underline and strike-out
// included, in the DC's text colour through its clip.
struct TextInk;
// The ink of `count` bytes with advances `dx` (may be null, as ExtTextOutA's) in the DC's font,
// alignment and map mode. kErrRefused when the DC draws text that ink does not stand for:
// turned (lfEscapement) or vertical ('@') faces, TA_UPDATECP, the OPAQUE background mode, a
// map mode that scales, a line too large to keep; kErrBadHandle for a bad DC or font;
// kErrRefused for null text with count > 0.
[[nodiscard]] ErrCode MakeTextInk(HDC dc, const char* text, UINT count, const int* dx,
                                  std::shared_ptr<const TextInk>* out);
// Draws `ink` with its reference point at logical (x, y), as ExtTextOutA(dc, x, y, 0, nullptr,
// text, count, dx) would draw its text. kErrRefused, nothing drawn, when the DC no longer draws
// text as the ink was made (another face or size, alignment, map mode or background mode, or a
// point too far out): the caller draws the text itself. kErrBadHandle for a bad DC.
[[nodiscard]] ErrCode DrawTextInk(HDC dc, int x, int y, const TextInk& ink);

}  // namespace lc::win
