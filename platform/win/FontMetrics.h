// The font calls beyond those of Fonts.h: a face's outline metrics, its glyphs as bitmaps
// through a 2x2 matrix, the printer escapes that ask a driver for extended metrics, and the
// font files a program adds and removes while it runs.
//
// Metrics come from the face the DC's font was matched to (Fonts.h), at the size the DC's map
// mode gives it, and answer in the DC's logical units as GetTextMetricsA does. Faces without
// a bold or italic style of their own are emboldened and slanted (the same faces GetTextMetricsA
// describes); the outline metrics then tell the style asked for.
//
// Font files. AddFontResourceA hands a font file to fontconfig as an application font for the
// rest of the process: later font matching and enumeration see its faces. RemoveFontResourceA
// takes it out again (the faces already realised by live font objects keep drawing). A
// "scalable font resource" is a small file of ours naming one font file; adding it adds that
// file. All calls are made from the window-manager thread.
#pragma once

#include "platform/win/Fonts.h"

#include <cstdint>

// ---- outline text metrics ----
// The face's classification (OS/2 panose), ten bytes.
struct tagPANOSE {
    BYTE bFamilyType;
    BYTE bSerifStyle;
    BYTE bWeight;
    BYTE bProportion;
    BYTE bContrast;
    BYTE bStrokeVariation;
    BYTE bArmStyle;
    BYTE bLetterform;
    BYTE bMidline;
    BYTE bXHeight;
};
using PANOSE = tagPANOSE;
static_assert(sizeof(PANOSE) == 10);

// Never stored: customary field order. Lengths are logical units of the DC except otmEMSquare
// (design units per em). The four name fields hold byte offsets from the start of the
// structure to NUL-terminated names in the system code page, written after the structure when
// the buffer is large enough (family, face = family and style, style, full name).
struct tagOUTLINETEXTMETRICA {
    UINT otmSize;                 // bytes written (the structure and its names)
    TEXTMETRICA otmTextMetrics;   // as GetTextMetricsA
    BYTE otmFiller;
    PANOSE otmPanoseNumber;
    UINT otmfsSelection;          // bit 0 italic, bit 5 bold (as the face says, or synthesised)
    UINT otmfsType;               // embedding rights of the face
    int otmsCharSlopeRise;        // 1 and 0 for upright text
    int otmsCharSlopeRun;
    int otmItalicAngle;           // tenths of a degree, negative leaning right
    UINT otmEMSquare;
    int otmAscent;                // typographic ascender (positive)
    int otmDescent;               // typographic descender (negative)
    UINT otmLineGap;
    UINT otmsCapEmHeight;
    UINT otmsXHeight;
    RECT otmrcFontBox;            // the face's bounding box, y up
    int otmMacAscent;
    int otmMacDescent;
    UINT otmMacLineGap;
    UINT otmusMinimumPPEM;
    POINT otmptSubscriptSize;
    POINT otmptSubscriptOffset;
    POINT otmptSuperscriptSize;
    POINT otmptSuperscriptOffset;
    UINT otmsStrikeoutSize;
    int otmsStrikeoutPosition;    // above the baseline
    int otmsUnderscoreSize;
    int otmsUnderscorePosition;   // negative: below the baseline
    UINT otmpFamilyName;
    UINT otmpFaceName;
    UINT otmpStyleName;
    UINT otmpFullName;
};
using OUTLINETEXTMETRICA = tagOUTLINETEXTMETRICA;

// Fills `out` with the outline metrics of the DC's font. With a null `out` answers the bytes
// needed (structure and names). With a buffer of at least sizeof(OUTLINETEXTMETRICA) bytes
// (`size`) fills the structure, and the names when `size` holds them too (their offsets 0
// otherwise), and answers the bytes written; 0 for a bad DC, a gone font or a smaller buffer.
UINT GetOutlineTextMetricsA(HDC dc, UINT size, OUTLINETEXTMETRICA* out);

// ---- glyph outlines as bitmaps ----
// A 16.16 fixed-point number.
struct tagFIXED {
    WORD fract;
    SHORT value;
};
using FIXED = tagFIXED;
static_assert(sizeof(FIXED) == 4);
// The 2x2 matrix a glyph is transformed by (x' = eM11 x + eM21 y, y' = eM12 x + eM22 y, y up).
struct tagMAT2 {
    FIXED eM11;
    FIXED eM12;
    FIXED eM21;
    FIXED eM22;
};
using MAT2 = tagMAT2;
static_assert(sizeof(MAT2) == 16);

// Where the black box of a glyph sits, in device pixels: its size, its top-left corner from
// the character's origin (x right, y up) and the advance to the next origin.
struct tagGLYPHMETRICS {
    UINT gmBlackBoxX;
    UINT gmBlackBoxY;
    POINT gmptGlyphOrigin;
    SHORT gmCellIncX;
    SHORT gmCellIncY;
};
using GLYPHMETRICS = tagGLYPHMETRICS;

inline constexpr UINT GGO_METRICS = 0;
inline constexpr UINT GGO_BITMAP = 1;       // 1 bit a pixel, rows padded to 32 bits, top row first
inline constexpr UINT GGO_GRAY2_BITMAP = 4; // 1 byte a pixel, levels 0..4, rows padded to 32 bits
inline constexpr UINT GGO_GRAY4_BITMAP = 5; // levels 0..16
inline constexpr UINT GGO_GRAY8_BITMAP = 6; // levels 0..64
inline constexpr UINT GGO_GLYPH_INDEX = 0x0080;  // `character` is a glyph index of the face
inline constexpr DWORD GDI_ERROR_GLYPH = 0xFFFFFFFFu;

// The glyph of `character` of the DC's font (a single byte below 256, else a double-byte code
// with the lead byte high, as GetCharWidthA takes them), transformed by `matrix` (required),
// as the format says. Fills `metrics` (required). With a null buffer or a `bufferSize` of 0
// answers the bytes the bitmap needs; otherwise writes the bitmap when it fits and answers its
// size. A blank glyph (a space) has a 1x1 black box and a bitmap of 0 bytes. GDI_ERROR_GLYPH
// for a bad DC, a null matrix or metrics, an unknown format, a singular matrix or a buffer too
// small. GGO_METRICS fills only the metrics and answers 0.
DWORD GetGlyphOutlineA(HDC dc, UINT character, UINT format, GLYPHMETRICS* metrics,
                       DWORD bufferSize, void* buffer, const MAT2* matrix);

// ---- printer escapes ----
inline constexpr int QUERYESCSUPPORT = 8;
inline constexpr int GETEXTENDEDTEXTMETRICS = 256;
inline constexpr int GETPAIRKERNTABLE = 258;
// No escape is supported on our devices (kerning comes from GetKerningPairsA): QUERYESCSUPPORT
// answers 0 for every code, every other escape 0 (not implemented). A bad DC answers -1.
int Escape(HDC dc, int escape, int inCount, const char* in, void* out);
int ExtEscape(HDC dc, int escape, int inCount, const char* in, int outCount, char* out);

// ---- font files of the program ----
// Adds the faces of `file` (a TrueType, OpenType or Type 1 file, or a scalable font resource
// made by CreateScalableFontResourceA) for the rest of the process. Answers the number of faces
// added, 0 when the file is missing or holds no face. Adding a file already added answers its
// faces again and adds nothing. Paths are UTF-8 POSIX paths, as Files.h takes them; relative
// ones are taken from the current folder.
int AddFontResourceA(const char* file);
// Takes out the faces a previous AddFontResourceA of the same path added. FALSE when the path
// was not added.
BOOL RemoveFontResourceA(const char* file);
// Writes the scalable font resource `resourceFile`, naming `fontFile` (taken relative to
// `path` when `path` is neither null nor empty). `hidden` is not acted on: the faces of every
// added file are listed. FALSE for a null name, when the font file holds no face or when the
// resource cannot be written (a resource file that exists is replaced).
BOOL CreateScalableFontResourceA(DWORD hidden, const char* resourceFile, const char* fontFile,
                                 const char* path);
