// Logical palettes on the true-colour screen: entries kept, selection remembered per DC, stale
// handles refused, deletion through DeleteObject, and the nearest-colour answers.
#include "platform/win/Palette.h"

#include "platform/win/tests/GdiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using lc::win::testing::MemoryDc;

// A LOGPALETTE of `n` entries in its own buffer.
struct PaletteRecord {
    // LOGPALETTE declares room for a single entry, so the size is counted from where the entry
    // array starts: with n = 4 that is 4 + 4 * 4 = 20 bytes. The vector zero-fills them, so
    // entries that are not set stay black with no flags.
    explicit PaletteRecord(int n)
        : bytes(offsetof(LOGPALETTE, palPalEntry) + sizeof(PALETTEENTRY) * n)
    {
        record()->palVersion = kLogPaletteVersion;
        record()->palNumEntries = static_cast<WORD>(n);
    }
    LOGPALETTE* record() { return reinterpret_cast<LOGPALETTE*>(bytes.data()); }
    // Unchecked: `i` must stay below the `n` the record was built with.
    PALETTEENTRY& at(int i) { return record()->palPalEntry[i]; }
    std::vector<std::uint8_t> bytes;
};

TEST(Palette, KeepsItsEntriesAndRefusesBadRecords)
{
    // Counts are compared with this starting value, so palettes alive elsewhere in the process do
    // not matter.
    const int before = lc::win::CountPalettes();
    PaletteRecord rec(4);
    for (int i = 0; i < 4; ++i)
        rec.at(i) = PALETTEENTRY{BYTE(10 * i), BYTE(20 * i), BYTE(30 * i), 0};
    const HPALETTE palette = CreatePalette(rec.record());
    ASSERT_NE(palette, 0u);
    EXPECT_EQ(lc::win::CountPalettes(), before + 1);
    EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 4u);

    // A write past the end is clipped; a start past the end is refused.
    const PALETTEENTRY two[2] = {{1, 2, 3, PC_NOCOLLAPSE}, {4, 5, 6, 0}};
    // Starting at 3 in a palette of four, only two[0] fits, hence 1.
    EXPECT_EQ(SetPaletteEntries(palette, 3, 2, two), 1u);
    EXPECT_EQ(SetPaletteEntries(palette, 4, 1, two), 0u);
    PALETTEENTRY read[4]{};
    // Ten entries are asked for but `read` holds four, so this also relies on the count being
    // clipped to the palette's size.
    ASSERT_EQ(GetPaletteEntries(palette, 0, 10, read), 4u);
    // Entry 2 still has its first value, 30 * 2 = 60, while entry 3 now holds two[0]. The unary
    // plus turns a BYTE into an int, so a failure prints a number and not a character.
    EXPECT_EQ(+read[2].peBlue, 60);
    EXPECT_EQ(+read[3].peRed, 1);
    EXPECT_EQ(+read[3].peFlags, +PC_NOCOLLAPSE);

    EXPECT_TRUE(DeleteObject(palette));
    EXPECT_EQ(lc::win::CountPalettes(), before);
    EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 0u) << "stale after deletion";
    EXPECT_FALSE(DeleteObject(palette));

    PaletteRecord badVersion(4);
    badVersion.record()->palVersion = 0x200;
    PaletteRecord empty(1);
    // The buffer still has room for one entry; only the count makes this record bad.
    empty.record()->palNumEntries = 0;
    EXPECT_EQ(CreatePalette(badVersion.record()), 0u);
    EXPECT_EQ(CreatePalette(empty.record()), 0u);
    EXPECT_EQ(CreatePalette(nullptr), 0u);
    EXPECT_EQ(lc::win::CountPalettes(), before);
}

TEST(Palette, SelectionIsRememberedPerDcAndSurvivesNoStaleHandle)
{
    PaletteRecord rec(2);
    rec.at(0) = PALETTEENTRY{0, 0, 0, 0};
    rec.at(1) = PALETTEENTRY{255, 255, 255, 0};
    const HPALETTE first = CreatePalette(rec.record());
    const HPALETTE second = CreatePalette(rec.record());
    MemoryDc target(4, 4);

    // SelectPalette returns the previous selection, so each call here also checks what the call
    // before it left behind.
    EXPECT_EQ(SelectPalette(target.dc(), first, FALSE), 0u) << "no palette before";
    EXPECT_EQ(SelectPalette(target.dc(), second, TRUE), first);
    EXPECT_EQ(RealizePalette(target.dc()), 0u) << "a true-colour screen maps nothing";
    EXPECT_TRUE(UpdateColors(target.dc()));

    // Deleting a selected palette leaves the DC with none.
    EXPECT_TRUE(DeleteObject(second));
    EXPECT_EQ(SelectPalette(target.dc(), first, FALSE), 0u);
    // A stale palette or DC is refused and changes nothing.
    EXPECT_EQ(SelectPalette(target.dc(), second, FALSE), 0u);
    // Getting `first` back proves that the refused stale handle did not replace it.
    EXPECT_EQ(SelectPalette(target.dc(), 0, FALSE), first);
    EXPECT_EQ(SelectPalette(0x7777u, first, FALSE), 0u);
    EXPECT_EQ(RealizePalette(0x7777u), static_cast<UINT>(GDI_ERROR));
    EXPECT_FALSE(UpdateColors(0x7777u));
    EXPECT_TRUE(DeleteObject(first));
}

TEST(Palette, NearestAnswers)
{
    PaletteRecord rec(3);
    rec.at(0) = PALETTEENTRY{0, 0, 0, 0};
    rec.at(1) = PALETTEENTRY{200, 0, 0, 0};
    rec.at(2) = PALETTEENTRY{200, 0, 0, 0};
    const HPALETTE palette = CreatePalette(rec.record());
    // The grey is 10 from black in each channel but 190 from the other entries in red.
    EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(10, 10, 10)), 0u);
    // Entries 1 and 2 are identical, both 55 away in red, so only the tie rule decides.
    EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(255, 0, 0)), 1u) << "lowest index among equals";
    DeleteObject(palette);
    EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(255, 0, 0)), CLR_INVALID);

    MemoryDc target(2, 2);
    EXPECT_EQ(GetNearestColor(target.dc(), RGB(250, 251, 252)), RGB(250, 251, 252));
    // PALETTERGB sets a marker in the high byte; the answer comes back as a plain RGB value.
    EXPECT_EQ(GetNearestColor(target.dc(), PALETTERGB(1, 2, 3)), RGB(1, 2, 3));
    // This is the form PALETTEINDEX(5) gives, and no palette was ever selected into this DC.
    EXPECT_EQ(GetNearestColor(target.dc(), 0x01000005u), CLR_INVALID);
    EXPECT_EQ(GetNearestColor(0x7777u, RGB(1, 2, 3)), CLR_INVALID);

    // The system palette holds the static colours at its two ends.
    PALETTEENTRY system[256]{};
    ASSERT_EQ(GetSystemPaletteEntries(target.dc(), 0, 256, system), 256u);
    EXPECT_EQ(+system[0].peRed, 0);
    EXPECT_EQ(+system[7].peGreen, 192);
    EXPECT_EQ(+system[255].peBlue, 255);
    EXPECT_EQ(+system[249].peRed, 255);
    EXPECT_EQ(+system[249].peGreen, 0);
    // Only 250 to 255 exist past that start, so ten become six.
    EXPECT_EQ(GetSystemPaletteEntries(target.dc(), 250, 10, system), 6u);
}

}  // namespace
