// Pair kerning from glyph-positioning tables: a small table built here with both pair
// formats, an extension lookup, two lookups that add up and a script that must be passed
// over; the same table cut short and with damaged offsets; and a real face whose kerning
// table and glyph-positioning table must agree.
#include "platform/win/GposKerning.h"

#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

namespace {

using lc::win::GlyphPairKerning;
using lc::win::ReadGposPairKerning;

// Big-endian table writer with offsets filled in once their targets are placed.
class Writer {
public:
    std::size_t Here() const { return m_bytes.size(); }
    void U16(std::uint32_t v)
    {
        m_bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        m_bytes.push_back(static_cast<std::uint8_t>(v));
    }
    void U32(std::uint32_t v)
    {
        U16(v >> 16);
        U16(v & 0xFFFF);
    }
    void Tag(const char* t) { m_bytes.insert(m_bytes.end(), t, t + 4); }
    // A 16-bit offset to be filled in: its place.
    std::size_t Slot()
    {
        U16(0);
        return Here() - 2;
    }
    // Fills the slot with the distance from `base` to here.
    void Point(std::size_t slot, std::size_t base)
    {
        const std::size_t v = Here() - base;
        m_bytes[slot] = static_cast<std::uint8_t>(v >> 8);
        m_bytes[slot + 1] = static_cast<std::uint8_t>(v);
    }
    std::vector<std::uint8_t>& bytes() { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

void Coverage(Writer& w, std::initializer_list<std::uint16_t> glyphs)
{
    w.U16(1);
    w.U16(static_cast<std::uint32_t>(glyphs.size()));
    for (std::uint16_t g : glyphs)
        w.U16(g);
}

// A format-1 pair subtable: first glyphs in order, each with its (second, values...) records.
struct PairSet {
    std::uint16_t first;
    std::vector<std::vector<std::int16_t>> records;  // second glyph, then the value words
};
void PairFormat1(Writer& w, std::uint16_t valueFormat1, const std::vector<PairSet>& sets)
{
    const std::size_t start = w.Here();
    w.U16(1);
    const std::size_t coverage = w.Slot();
    w.U16(valueFormat1);
    w.U16(0);
    w.U16(static_cast<std::uint32_t>(sets.size()));
    std::vector<std::size_t> slots;
    for (std::size_t i = 0; i < sets.size(); ++i)
        slots.push_back(w.Slot());
    w.Point(coverage, start);
    w.U16(1);
    w.U16(static_cast<std::uint32_t>(sets.size()));
    for (const PairSet& s : sets)
        w.U16(s.first);
    for (std::size_t i = 0; i < sets.size(); ++i) {
        w.Point(slots[i], start);
        w.U16(static_cast<std::uint32_t>(sets[i].records.size()));
        for (const auto& record : sets[i].records)
            for (std::int16_t v : record)
                w.U16(static_cast<std::uint16_t>(v));
    }
}

// The table the tests read, with glyphs 10, 11 and 12:
//   script 'cyrl' -> feature 1 'kern' -> lookup 2 (must not count: Latin is chosen)
//   script 'latn' -> feature 0 'kern' -> lookups 0 and 1
//   lookup 0: format 1 {10: (11, -50), (12, -30); 11: (10, -20)}, then format 2 over
//             first {10, 12} (class 1) and second classes {10: 0, 11: 1, 12: 1}: (1,1) -7
//   lookup 1: an extension holding format 1 {10: (11, placement 99, advance -5)}
//   lookup 2: format 1 {10: (11, -1000)}
std::vector<std::uint8_t> SampleTable()
{
    Writer w;
    w.U16(1);
    w.U16(0);
    const std::size_t scriptList = w.Slot();
    const std::size_t featureList = w.Slot();
    const std::size_t lookupList = w.Slot();

    const std::size_t sl = w.Here();
    w.Point(scriptList, 0);
    w.U16(2);
    w.Tag("cyrl");
    const std::size_t cyrl = w.Slot();
    w.Tag("latn");
    const std::size_t latn = w.Slot();
    for (auto [slot, feature] : {std::pair{cyrl, 1}, std::pair{latn, 0}}) {
        const std::size_t script = w.Here();
        w.Point(slot, sl);
        const std::size_t langSys = w.Slot();
        w.U16(0);
        w.Point(langSys, script);
        w.U16(0);
        w.U16(0xFFFF);
        w.U16(1);
        w.U16(static_cast<std::uint32_t>(feature));
    }

    const std::size_t fl = w.Here();
    w.Point(featureList, 0);
    w.U16(2);
    w.Tag("kern");
    const std::size_t f0 = w.Slot();
    w.Tag("kern");
    const std::size_t f1 = w.Slot();
    w.Point(f0, fl);
    w.U16(0);
    w.U16(2);
    w.U16(1);  // listed out of order: lookups still run in lookup order
    w.U16(0);
    w.Point(f1, fl);
    w.U16(0);
    w.U16(1);
    w.U16(2);

    const std::size_t ll = w.Here();
    w.Point(lookupList, 0);
    w.U16(3);
    std::size_t lookups[3];
    for (std::size_t& l : lookups)
        l = w.Slot();

    // Lookup 0: two subtables.
    std::size_t lookup = w.Here();
    w.Point(lookups[0], ll);
    w.U16(2);
    w.U16(0);
    w.U16(2);
    const std::size_t sub0 = w.Slot();
    const std::size_t sub1 = w.Slot();
    w.Point(sub0, lookup);
    PairFormat1(w, 0x0004, {{10, {{11, -50}, {12, -30}}}, {11, {{10, -20}}}});
    const std::size_t format2 = w.Here();
    w.Point(sub1, lookup);
    w.U16(2);
    const std::size_t coverage = w.Slot();
    w.U16(0x0004);
    w.U16(0);
    const std::size_t classDef1 = w.Slot();
    const std::size_t classDef2 = w.Slot();
    w.U16(2);
    w.U16(2);
    for (std::int16_t v : {0, 0, 0, -7})
        w.U16(static_cast<std::uint16_t>(v));
    w.Point(coverage, format2);
    Coverage(w, {10, 12});
    w.Point(classDef1, format2);
    w.U16(2);
    w.U16(2);
    for (std::uint16_t v : {10, 10, 1, 12, 12, 1})
        w.U16(v);
    w.Point(classDef2, format2);
    w.U16(1);
    w.U16(10);
    w.U16(3);
    for (std::uint16_t v : {0, 1, 1})
        w.U16(v);

    // Lookup 1: an extension.
    lookup = w.Here();
    w.Point(lookups[1], ll);
    w.U16(9);
    w.U16(0);
    w.U16(1);
    const std::size_t ext = w.Slot();
    w.Point(ext, lookup);
    w.U16(1);
    w.U16(2);
    w.U32(8);
    PairFormat1(w, 0x0005, {{10, {{11, 99, -5}}}});

    // Lookup 2: Cyrillic only.
    lookup = w.Here();
    w.Point(lookups[2], ll);
    w.U16(2);
    w.U16(0);
    w.U16(1);
    const std::size_t sub = w.Slot();
    w.Point(sub, lookup);
    PairFormat1(w, 0x0004, {{10, {{11, -1000}}}});
    return w.bytes();
}

std::map<std::pair<int, int>, int> AsMap(const std::vector<GlyphPairKerning>& pairs)
{
    std::map<std::pair<int, int>, int> out;
    for (const GlyphPairKerning& p : pairs)
        out[{p.first, p.second}] = p.amount;
    return out;
}

TEST(GposKerning, PairsOfBothFormatsAddUpOverTheLatinLookups)
{
    const std::vector<std::uint8_t> table = SampleTable();
    const std::map<std::pair<int, int>, int> expected = {
        {{10, 11}, -55}, {{10, 12}, -30}, {{11, 10}, -20}, {{12, 11}, -7}, {{12, 12}, -7}};
    const std::vector<GlyphPairKerning> pairs =
        ReadGposPairKerning(table.data(), table.size(), {12, 11, 10, 11});
    EXPECT_EQ(AsMap(pairs), expected);
    for (std::size_t i = 1; i < pairs.size(); ++i)
        EXPECT_TRUE(pairs[i - 1].first < pairs[i].first ||
                    (pairs[i - 1].first == pairs[i].first && pairs[i - 1].second < pairs[i].second));

    // Only pairs between the glyphs asked about.
    const std::map<std::pair<int, int>, int> some = {{{10, 11}, -55}, {{11, 10}, -20}};
    EXPECT_EQ(AsMap(ReadGposPairKerning(table.data(), table.size(), {10, 11})), some);
    EXPECT_TRUE(ReadGposPairKerning(table.data(), table.size(), {}).empty());
    EXPECT_TRUE(ReadGposPairKerning(nullptr, 0, {10, 11}).empty());
}

TEST(GposKerning, DamagedTablesGiveWhatTheyCanAndNeverReadPastTheEnd)
{
    const std::vector<std::uint8_t> table = SampleTable();
    const std::vector<std::uint16_t> glyphs = {10, 11, 12};
    // Cut short at every length, in a buffer of exactly that size.
    for (std::size_t n = 0; n < table.size(); ++n) {
        const std::vector<std::uint8_t> cut(table.begin(), table.begin() + static_cast<long>(n));
        for (const GlyphPairKerning& p : ReadGposPairKerning(cut.data(), cut.size(), glyphs))
            EXPECT_GT(p.amount, -100) << "the Cyrillic lookup never counts, cut at " << n;
    }
    // Every 16-bit word turned to 0xFFFF, then to 0x0001, in turn.
    for (std::size_t at = 0; at + 1 < table.size(); at += 2)
        for (std::uint8_t fill : {0xFF, 0x00}) {
            std::vector<std::uint8_t> damaged = table;
            damaged[at] = fill;
            damaged[at + 1] = fill == 0xFF ? 0xFF : 0x01;
            (void)ReadGposPairKerning(damaged.data(), damaged.size(), glyphs);
        }
    // Another major version is not read.
    std::vector<std::uint8_t> version = table;
    version[1] = 2;
    EXPECT_TRUE(ReadGposPairKerning(version.data(), version.size(), glyphs).empty());
}

// A face with both tables: what its glyph-positioning table says of the Latin letters agrees
// with its kerning table wherever that has a pair.
TEST(GposKerning, AFaceWithBothTablesAgrees)
{
    LOGFONTA lf{};
    lf.lfHeight = -20;
    std::strcpy(lf.lfFaceName, "DejaVu Sans");
    const HFONT font = CreateFontIndirectA(&lf);
    std::string family;
    std::string file;
    ASSERT_EQ(lc::win::GetFontMatch(font, &family, &file), lc::kNoErr);
    DeleteObject(font);
    ASSERT_EQ(family, "DejaVu Sans");

    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, file.c_str(), 0, &face), 0);
    ASSERT_TRUE(FT_HAS_KERNING(face));
    std::vector<std::uint16_t> glyphs;
    for (char c = 'A'; c <= 'z'; ++c)
        if (std::isalpha(static_cast<unsigned char>(c)))
            glyphs.push_back(static_cast<std::uint16_t>(FT_Get_Char_Index(face, static_cast<FT_ULong>(c))));
    FT_ULong length = 0;
    ASSERT_EQ(FT_Load_Sfnt_Table(face, TTAG_GPOS, 0, nullptr, &length), 0);
    std::vector<std::uint8_t> table(length);
    ASSERT_EQ(FT_Load_Sfnt_Table(face, TTAG_GPOS, 0, table.data(), &length), 0);
    const std::map<std::pair<int, int>, int> positioning =
        AsMap(ReadGposPairKerning(table.data(), table.size(), glyphs));
    int compared = 0;
    for (std::uint16_t a : glyphs)
        for (std::uint16_t b : glyphs) {
            FT_Vector delta{};
            ASSERT_EQ(FT_Get_Kerning(face, a, b, FT_KERNING_UNSCALED, &delta), 0);
            if (delta.x == 0)
                continue;
            ++compared;
            const auto it = positioning.find({a, b});
            ASSERT_NE(it, positioning.end()) << a << " " << b;
            EXPECT_EQ(it->second, delta.x) << a << " " << b;
        }
    EXPECT_GT(compared, 100);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

}  // namespace
