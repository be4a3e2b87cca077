// Character calls of the window system that depend on a code page: lead bytes of double-byte
// characters and upper/lower case of code-page text.
//
// Lead bytes. 932: 0x81-0x9F and 0xE0-0xFC; 936, 949 and 950: 0x81-0xFE; every other code
// page (1252 and the like) has none. These are the ranges by which every text call of this
// layer splits its bytes (Fonts.h IsDBCSLeadByte asks the system code page).
//
// Case. A character is converted when it has a single upper (lower) case form that the code
// page also spells in the same number of bytes: ASCII letters, the letters of the code page's
// upper half (1252: "é" -> "É"), and in the double-byte code pages their full-width Latin,
// Greek and Cyrillic letters. Everything else is left as it is, so a buffer keeps its length
// and its character boundaries. A lead byte that is the last byte of a buffer is left alone.
// Texts are in the system code page.
#pragma once

#include "platform/base/PlatformTypes.h"

// Whether `byte` starts a double-byte character in `codePage` (0: the system code page).
BOOL IsDBCSLeadByteEx(UINT codePage, BYTE byte);

// Upper-cases the NUL-terminated `text` in place and answers it. A value below 0x10000 in place of
// a pointer is one character (a single byte) to convert, answered the same way in the low
// byte. A null `text` answers null.
char* CharUpperA(char* text);
// Converts `length` bytes of `text` in place; answers `length` (0 for a null text).
DWORD CharUpperBuffA(char* text, DWORD length);
DWORD CharLowerBuffA(char* text, DWORD length);

namespace lc::win {

// The same in a code page of the caller's choice (0: the system code page): tables and tests.
DWORD ConvertCaseInCodePage(UINT codePage, bool upper, char* text, DWORD length);

}  // namespace lc::win
