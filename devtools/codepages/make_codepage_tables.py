#!/usr/bin/env python3
"""Writes resources/ko/codepages.lcr: the code-page tables of the character-class table
(resource type 301, id 143).

The resource is a 16-bit count N and N tables of 128 entries of 4 bytes: table 0 the
characters 0-127, table k (1 to 5) the characters 128-255 of code-page kind k (1 code page
1252 and every code page without a table of its own, 2 1251, 3 1250, 4 1254, 5 1253). An entry
is two bytes that composition does not read (0 here) and the 16-bit class word.

Class-word bits:
  0x0001 forced line end          0x0100 letter
  0x0002 break opportunity after  0x0200 digit
  0x0004 space without width      0x0800 no letter spacing after
  0x0008 tab                      0x1000 vowel (the German "ck" rule)
  0x0010 hyphen character         0x2000 appended without a width lookup
  0x0020 word space                0x4000 sentence end: . ? !
  0x0040 special code of the story text
  0x0080 lower-case letter: its kern pairs are left out of all-caps kern tables
  0x0400 marker: a special code (below 32) that holds no place among the letters around
         it (find, change and spelling step over it inside a word)

Letters, digits, case and vowels of the upper halves come from Python's codecs and the
Unicode character database. Deterministic. Run from the repository root:
    python3 devtools/codepages/make_codepage_tables.py resources/ko/codepages.lcr
Standard library only; the output is checked in.
"""

import sys
import unicodedata

FORCED_END, BREAK, NO_WIDTH_SPACE, TAB, HYPHEN, WORD_SPACE, SPECIAL, LOWER = (
    0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040, 0x0080)
LETTER, DIGIT, MARKER, NO_LETTERSPACE, VOWEL, NO_WIDTH, SENTENCE_END = (
    0x0100, 0x0200, 0x0400, 0x0800, 0x1000, 0x2000, 0x4000)

KINDS = [(1, "cp1252"), (2, "cp1251"), (3, "cp1250"), (4, "cp1254"), (5, "cp1253")]

# The special codes of story text: bullet, dashes, tab, the quotes, paragraph end, line
# break, nonbreaking slash and hyphen, inline graphic, marker, the hyphenation marks, page
# number, fixed spaces and the discretionary hyphen.
SPECIALS = {4, 5, 6, 9, 10, 11, 13, 14, 15, 16, 17, 18, 21, 22, 23, 24, 25, 26, 27, 31}


def control_word(c):
    word = 0
    if c in SPECIALS:
        word |= SPECIAL
    else:
        word |= NO_WIDTH | NO_LETTERSPACE
    if c in (13, 14):
        word |= FORCED_END | BREAK | NO_WIDTH_SPACE | NO_LETTERSPACE
    if c == 9:
        word |= TAB | BREAK
    if c in (5, 6, 25, 26, 27):   # en and em dash, the fixed spaces
        word |= BREAK
    if c in (21, 22, 23, 31):     # hyphenation marks and the discretionary hyphen
        word |= HYPHEN | BREAK | NO_LETTERSPACE
    if c in (17, 18):
        word |= NO_LETTERSPACE
    if c in (17, 18, 21, 22, 23, 24, 31):   # inline graphic, marker, hyphenation marks,
        word |= MARKER                      # page number, discretionary hyphen
    return word


def char_word(ch):
    """The class word of a printable character."""
    if ch == " ":
        return WORD_SPACE | NO_WIDTH_SPACE | BREAK
    if ch == "-":
        return HYPHEN | BREAK
    if ch in "\u2013\u2014":      # en and em dash
        return BREAK
    if ch in ".?!":
        return SENTENCE_END
    if ch == "\u00ad":            # soft hyphen
        return HYPHEN | BREAK | NO_LETTERSPACE
    category = unicodedata.category(ch)
    word = 0
    if category == "Nd":
        word |= DIGIT
    elif category.startswith("L"):
        word |= LETTER
        # A lower-case letter with a one-letter capital (not the sharp s).
        if category == "Ll" and ch.upper() != ch and len(ch.upper()) == 1:
            word |= LOWER
        base = unicodedata.normalize("NFD", ch)[0]
        if base in "aeiouAEIOU":
            word |= VOWEL
    return word


def low_half():
    words = []
    for c in range(128):
        if c < 32:
            words.append(control_word(c))
        elif c == 127:
            words.append(NO_WIDTH | NO_LETTERSPACE)
        else:
            words.append(char_word(chr(c)))
    return words


def high_half(codec):
    words = []
    for c in range(128, 256):
        try:
            ch = bytes([c]).decode(codec)
        except UnicodeDecodeError:
            words.append(0)
            continue
        words.append(0 if unicodedata.category(ch) == "Cc" else char_word(ch))
    return words


def table_lines(words, first):
    lines = []
    for row in range(0, 128, 8):
        items = " ".join(f"0 0x{w:04X}" for w in words[row:row + 8])
        lines.append(f"    u16 {items}   # 0x{first + row:02X}-0x{first + row + 7:02X}")
    return lines


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "resources/ko/codepages.lcr"
    lines = [
        "# The code-page tables of the character-class table: how line breaking and measuring",
        "# class every single-byte character. Read once at start-up; the upper half follows",
        "# the system's code page.",
        "# Written by devtools/codepages/make_codepage_tables.py (its comment lists the bits);",
        "# edit the script, not this file.",
        "#",
        "# A 16-bit count of tables, then the tables of 128 entries {0, class word}: table 0",
        "# the characters 0-127, tables 1-5 the characters 128-255 of code pages 1252 (and",
        "# every code page without a table of its own), 1251, 1250, 1254 and 1253.",
        "data 301 143 {",
        f"    u16 {1 + len(KINDS)}",
        "    # table 0: characters 0-127",
    ]
    lines += table_lines(low_half(), 0)
    for kind, codec in KINDS:
        lines.append(f"    # table {kind}: characters 128-255 of code page {codec[2:]}")
        lines += table_lines(high_half(codec), 128)
    lines.append("}")
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
