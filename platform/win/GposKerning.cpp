// Pair adjustments of a glyph-positioning table (see GposKerning.h). Offsets in the table are
// relative to the structure that holds them; every read goes through Table, which answers
// false past the end, so damaged structures are skipped rather than read beyond the buffer.
#include "platform/win/GposKerning.h"

#include "platform/base/ByteOrder.h"

#include <algorithm>
#include <bit>
#include <unordered_map>

namespace lc::win {
namespace {

// Packs four letters with the first in the top byte, so that the result compares equal to a tag
// read by U32: "kern" gives 0x6B65726E. The step through unsigned char keeps a negative char from
// spreading its sign into the higher bytes.
constexpr std::uint32_t Tag(const char (&t)[5])
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(t[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(t[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(t[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(t[3]));
}

constexpr std::uint16_t kPairAdjustment = 2;
// A lookup of this type holds wrappers that name the real type and point to the real subtable;
// ReadGposPairKerning unwraps them.
constexpr std::uint16_t kExtension = 9;
constexpr std::uint16_t kXAdvance = 0x0004;
// Lookups met through one feature, and pair subtables read in all: more would be a damaged
// table (real faces use a few dozen), and reading on would only cost time.
constexpr std::size_t kMaxLookups = 512;
// Counted over all lookups of one call, not per lookup.
constexpr std::size_t kMaxSubtables = 1024;

// A bounds-checked view of the big-endian table. It does not own the bytes, so the buffer must
// outlive it. A failed read leaves the output value unchanged.
class Table {
public:
    Table(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    [[nodiscard]] bool U16(std::size_t at, std::uint16_t* out) const
    {
        // Testing at first keeps m_size - at from wrapping. The shorter form at + 2 <= m_size
        // would itself wrap for an offset near the top of size_t and let the read through.
        if (at > m_size || m_size - at < 2)
            return false;
        *out = LoadBE16(m_data + at);
        return true;
    }
    [[nodiscard]] bool U32(std::size_t at, std::uint32_t* out) const
    {
        if (at > m_size || m_size - at < 4)
            return false;
        *out = LoadBE32(m_data + at);
        return true;
    }
    // The 16-bit value at `at`, 0 when it is past the end.
    [[nodiscard]] std::uint16_t U16Or0(std::size_t at) const
    {
        std::uint16_t v = 0;
        return U16(at, &v) ? v : 0;
    }
    [[nodiscard]] bool Has(std::size_t at, std::size_t length) const
    {
        // A length of 0 exactly at the end passes, so an empty array may close the table.
        return at <= m_size && m_size - at >= length;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
};

// The record of the range holding `glyph` among `count` 6-byte records {start, end, value}
// sorted by start at `records` (checked to lie in the table), or 0 when none holds it.
std::size_t FindRange(const Table& t, std::size_t records, std::size_t count, std::uint16_t glyph)
{
    // Binary search over the half-open span [lo, hi). With ranges 10-20, 30-40 and 45-60, glyph 50
    // first meets the middle range, lies above it, and is found in the third. Answering 0 for
    // "none" is unambiguous because both callers pass records at least 4 bytes into the table.
    std::size_t lo = 0;
    std::size_t hi = count;
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        const std::size_t at = records + mid * 6;
        if (glyph < t.U16Or0(at))
            hi = mid;
        else if (glyph > t.U16Or0(at + 2))
            lo = mid + 1;
        else
            return at;
    }
    return 0;
}

// The coverage index of `glyph`, or -1.
int CoverageIndex(const Table& t, std::size_t coverage, std::uint16_t glyph)
{
    std::uint16_t format = 0;
    std::uint16_t count = 0;
    if (!t.U16(coverage, &format) || !t.U16(coverage + 2, &count))
        return -1;
    // Format 1 is a sorted list of glyphs, and the position in the list is the coverage index.
    if (format == 1) {
        if (!t.Has(coverage + 4, std::size_t{count} * 2))
            return -1;
        std::size_t lo = 0;
        std::size_t hi = count;
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            const std::uint16_t g = t.U16Or0(coverage + 4 + mid * 2);
            if (g == glyph)
                return static_cast<int>(mid);
            if (g < glyph)
                lo = mid + 1;
            else
                hi = mid;
        }
        return -1;
    }
    if (format == 2) {
        if (!t.Has(coverage + 4, std::size_t{count} * 6))
            return -1;
        const std::size_t at = FindRange(t, coverage + 4, count, glyph);
        // Indices run on through a range from the value stored in its record: for {start 20, end
        // 29, value 5}, glyph 23 has index 5 + 3 = 8.
        if (at != 0)
            return t.U16Or0(at + 4) + (glyph - t.U16Or0(at));
    }
    return -1;
}

// The class of `glyph` (0 when the definition does not list it).
std::uint16_t ClassOf(const Table& t, std::size_t classDef, std::uint16_t glyph)
{
    // Class 0 is a real class with its own values, not an error mark. A definition that cannot be
    // read therefore puts its glyphs in class 0, and Format2 still pairs them.
    std::uint16_t format = 0;
    if (!t.U16(classDef, &format))
        return 0;
    if (format == 1) {
        std::uint16_t start = 0;
        std::uint16_t count = 0;
        // The array covers a run of glyphs from start: with start 100 and count 5, glyphs 100 to
        // 104 have entries and 105 falls back to class 0.
        if (!t.U16(classDef + 2, &start) || !t.U16(classDef + 4, &count) || glyph < start ||
            glyph - start >= count)
            return 0;
        return t.U16Or0(classDef + 6 + std::size_t{static_cast<std::uint16_t>(glyph - start)} * 2);
    }
    if (format == 2) {
        std::uint16_t count = 0;
        if (!t.U16(classDef + 2, &count) || !t.Has(classDef + 4, std::size_t{count} * 6))
            return 0;
        if (const std::size_t at = FindRange(t, classDef + 4, count, glyph); at != 0)
            return t.U16Or0(at + 4);
    }
    return 0;
}

std::size_t ValueRecordSize(std::uint16_t format)
{
    // Each of the low eight format bits that is set adds one 2-byte field, so format 0x0005 makes
    // a 4-byte record. Fields this code never reads must count as well, or the step to the next
    // record would be wrong.
    return 2 * static_cast<std::size_t>(std::popcount(static_cast<unsigned>(format & 0xFF)));
}

// The first glyph's advance change in the value record at `at`.
int XAdvanceOf(const Table& t, std::size_t at, std::uint16_t format)
{
    if (!(format & kXAdvance))
        return 0;
    // Fields are stored in bit order, so the advance follows whichever of the two lower fields are
    // present. In format 0x0005 one field comes first and the advance is at byte 2; in format
    // 0x0004 it is at byte 0.
    const std::size_t before = 2 * static_cast<std::size_t>(std::popcount(format & 0x3u));
    // The cast restores the sign: 0xFFCE is -50, which moves the pair closer together.
    return static_cast<std::int16_t>(t.U16Or0(at + before));
}

// Works one lookup's subtables into the pair sums.
class PairCollector {
public:
    // Both arguments are kept by reference and must outlive the collector. The glyphs should be
    // distinct, since emplace keeps only the first index of a repeated one. The sums form an n by
    // n grid, first glyph by row and second by column, so memory grows with the square of the
    // glyph count.
    PairCollector(const Table& t, const std::vector<std::uint16_t>& glyphs) : m_t(t), m_glyphs(glyphs)
    {
        for (std::size_t i = 0; i < glyphs.size(); ++i)
            m_indexOf.emplace(glyphs[i], i);
        m_sums.assign(glyphs.size() * glyphs.size(), 0);
    }

    // Call this before the first Subtable of each lookup, since it also gives m_decided its size.
    // Within one lookup the first subtable to settle a pair wins; amounts from different lookups
    // add up.
    void BeginLookup() { m_decided.assign(m_glyphs.size() * m_glyphs.size(), false); }

    void Subtable(std::size_t at)
    {
        std::uint16_t format = 0;
        std::uint16_t coverageOffset = 0;
        std::uint16_t valueFormat1 = 0;
        std::uint16_t valueFormat2 = 0;
        if (!m_t.U16(at, &format) || !m_t.U16(at + 2, &coverageOffset) ||
            !m_t.U16(at + 4, &valueFormat1) || !m_t.U16(at + 6, &valueFormat2))
            return;
        const std::size_t coverage = at + coverageOffset;
        // The second value format matters only for the record's length. Adjustments to the second
        // glyph are stepped over, not applied.
        const std::size_t recordSize = ValueRecordSize(valueFormat1) + ValueRecordSize(valueFormat2);
        if (format == 1)
            Format1(at, coverage, valueFormat1, recordSize);
        else if (format == 2)
            Format2(at, coverage, valueFormat1, recordSize);
    }

    std::vector<GlyphPairKerning> Result() const
    {
        std::vector<GlyphPairKerning> out;
        const std::size_t n = m_glyphs.size();
        for (std::size_t a = 0; a < n; ++a)
            for (std::size_t b = 0; b < n; ++b)
                if (m_sums[a * n + b] != 0)
                    out.push_back(GlyphPairKerning{m_glyphs[a], m_glyphs[b], m_sums[a * n + b]});
        std::sort(out.begin(), out.end(), [](const GlyphPairKerning& x, const GlyphPairKerning& y) {
            return x.first != y.first ? x.first < y.first : x.second < y.second;
        });
        return out;
    }

private:
    void Apply(std::size_t a, std::size_t b, int amount)
    {
        const std::size_t cell = a * m_glyphs.size() + b;
        if (m_decided[cell])
            return;
        // Marked even when the amount is 0, so an explicit zero in an early subtable shields the
        // pair from a broader class rule later in the same lookup.
        m_decided[cell] = true;
        m_sums[cell] += amount;
    }

    // Pair sets: for each covered first glyph, its second glyphs with their values.
    void Format1(std::size_t at, std::size_t coverage, std::uint16_t valueFormat1,
                 std::size_t recordSize)
    {
        std::uint16_t setCount = 0;
        if (!m_t.U16(at + 8, &setCount))
            return;
        for (std::size_t a = 0; a < m_glyphs.size(); ++a) {
            const int index = CoverageIndex(m_t, coverage, m_glyphs[a]);
            if (index < 0 || index >= setCount)
                continue;
            // The coverage index picks the set's offset, which counts from the start of the
            // subtable.
            const std::size_t set = at + m_t.U16Or0(at + 10 + static_cast<std::size_t>(index) * 2);
            std::uint16_t pairCount = 0;
            // Each record is the second glyph's id, 2 bytes, followed by the values. One check
            // here covers the whole set, so the loop stays inside the table.
            if (!m_t.U16(set, &pairCount) || !m_t.Has(set + 2, pairCount * (2 + recordSize)))
                continue;
            for (std::size_t i = 0; i < pairCount; ++i) {
                const std::size_t record = set + 2 + i * (2 + recordSize);
                // Glyphs that were not asked for are passed over. A requested second glyph missing
                // from the set stays undecided, so a later subtable of this lookup can still
                // supply it.
                const auto it = m_indexOf.find(m_t.U16Or0(record));
                if (it != m_indexOf.end())
                    Apply(a, it->second, XAdvanceOf(m_t, record + 2, valueFormat1));
            }
        }
    }

    // Class pairs: every covered first glyph against every second glyph, by their classes.
    void Format2(std::size_t at, std::size_t coverage, std::uint16_t valueFormat1,
                 std::size_t recordSize)
    {
        std::uint16_t classDef1 = 0;
        std::uint16_t classDef2 = 0;
        std::uint16_t class1Count = 0;
        std::uint16_t class2Count = 0;
        if (!m_t.U16(at + 8, &classDef1) || !m_t.U16(at + 10, &classDef2) ||
            !m_t.U16(at + 12, &class1Count) || !m_t.U16(at + 14, &class2Count))
            return;
        const std::size_t records = at + 16;
        if (!m_t.Has(records, std::size_t{class1Count} * class2Count * recordSize))
            return;
        // The second glyph's class does not depend on the first glyph, so it is looked up once per
        // glyph rather than once per pair.
        std::vector<std::uint16_t> secondClass(m_glyphs.size());
        for (std::size_t b = 0; b < m_glyphs.size(); ++b)
            secondClass[b] = ClassOf(m_t, at + classDef2, m_glyphs[b]);
        for (std::size_t a = 0; a < m_glyphs.size(); ++a) {
            // Coverage has to decide this, because ClassOf answers 0 for an unlisted glyph and 0
            // is also a valid row.
            if (CoverageIndex(m_t, coverage, m_glyphs[a]) < 0)
                continue;
            const std::uint16_t c1 = ClassOf(m_t, at + classDef1, m_glyphs[a]);
            if (c1 >= class1Count)
                continue;
            for (std::size_t b = 0; b < m_glyphs.size(); ++b) {
                if (secondClass[b] >= class2Count)
                    continue;
                // One row per first class, one column per second class. With 4 second classes and
                // 2-byte records, classes 2 and 3 lead to (2 * 4 + 3) * 2 = 22 bytes past records.
                const std::size_t record =
                    records + (std::size_t{c1} * class2Count + secondClass[b]) * recordSize;
                // This settles the pair even when the class value is 0, so later subtables of the
                // lookup cannot change it.
                Apply(a, b, XAdvanceOf(m_t, record, valueFormat1));
            }
        }
    }

    const Table& m_t;
    const std::vector<std::uint16_t>& m_glyphs;
    std::unordered_map<std::uint16_t, std::size_t> m_indexOf;
    std::vector<int> m_sums;
    std::vector<bool> m_decided;
};

// The feature indices of the script's default language (else its first language).
std::vector<std::uint16_t> FeaturesOfScript(const Table& t, std::size_t script)
{
    std::uint16_t langSys = 0;
    std::uint16_t langCount = 0;
    if (!t.U16(script, &langSys) || !t.U16(script + 2, &langCount))
        return {};
    // Offset 0 means the script has no default language.
    if (langSys == 0) {
        if (langCount == 0)
            return {};
        // The first language record begins 4 bytes into the script table and opens with a 4-byte
        // tag, which puts its offset at byte 8.
        langSys = t.U16Or0(script + 4 + 4);
    }
    const std::size_t at = script + langSys;
    std::uint16_t count = 0;
    if (!t.U16(at + 4, &count) || !t.Has(at + 6, std::size_t{count} * 2))
        return {};
    std::vector<std::uint16_t> out;
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(t.U16Or0(at + 6 + i * 2));
    return out;
}

// The lookups of the 'kern' features the chosen script uses, in lookup order.
std::vector<std::uint16_t> KernLookups(const Table& t)
{
    std::uint16_t major = 0;
    std::uint16_t scriptList = 0;
    std::uint16_t featureList = 0;
    if (!t.U16(0, &major) || major != 1 || !t.U16(4, &scriptList) || !t.U16(6, &featureList))
        return {};
    std::uint16_t scriptCount = 0;
    if (!t.U16(scriptList, &scriptCount) || !t.Has(scriptList + 2, std::size_t{scriptCount} * 6))
        return {};
    std::size_t chosen = 0;
    // Ranks run from 0, the best, to 2; 3 is worse than them all, so a rank still at 3 after the
    // loop means no script record was read.
    int rank = 3;
    for (std::size_t i = 0; i < scriptCount; ++i) {
        std::uint32_t tag = 0;
        if (!t.U32(scriptList + 2 + i * 6, &tag))
            continue;
        const int r = tag == Tag("latn") ? 0 : tag == Tag("DFLT") ? 1 : 2;
        // The strict comparison keeps the first script among equals. A list of one other script,
        // then DFLT, then latn ranks 2, 1, 0 and ends on latn; with neither of the named two, the
        // first script listed is used.
        if (r < rank) {
            rank = r;
            chosen = scriptList + t.U16Or0(scriptList + 2 + i * 6 + 4);
        }
    }
    if (rank == 3)
        return {};
    std::uint16_t featureCount = 0;
    if (!t.U16(featureList, &featureCount) ||
        !t.Has(featureList + 2, std::size_t{featureCount} * 6))
        return {};
    std::vector<std::uint16_t> lookups;
    for (std::uint16_t feature : FeaturesOfScript(t, chosen)) {
        // The index comes from the script's own list and may point past the feature list.
        if (feature >= featureCount)
            continue;
        const std::size_t record = featureList + 2 + std::size_t{feature} * 6;
        std::uint32_t tag = 0;
        if (!t.U32(record, &tag) || tag != Tag("kern"))
            continue;
        const std::size_t table = featureList + t.U16Or0(record + 4);
        std::uint16_t count = 0;
        if (!t.U16(table + 2, &count) || !t.Has(table + 4, std::size_t{count} * 2))
            continue;
        // The limit applies to the lookups gathered from all features together.
        for (std::size_t i = 0; i < count && lookups.size() < kMaxLookups; ++i)
            lookups.push_back(t.U16Or0(table + 4 + i * 2));
    }
    // Several features may name the same lookup. Without removing repeats, its amounts would be
    // added to the sums more than once.
    std::sort(lookups.begin(), lookups.end());
    lookups.erase(std::unique(lookups.begin(), lookups.end()), lookups.end());
    return lookups;
}

}  // namespace

std::vector<GlyphPairKerning> ReadGposPairKerning(const std::uint8_t* table, std::size_t size,
                                                  const std::vector<std::uint16_t>& glyphs)
{
    if (!table || glyphs.empty())
        return {};
    const Table t(table, size);
    std::uint16_t lookupList = 0;
    if (!t.U16(8, &lookupList))
        return {};
    std::uint16_t lookupCount = 0;
    if (!t.U16(lookupList, &lookupCount))
        return {};
    // The collector needs one index per glyph, and it refers to this copy, so the copy has to live
    // as long as pairs does.
    std::vector<std::uint16_t> distinct = glyphs;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    PairCollector pairs(t, distinct);
    std::size_t subtables = 0;
    for (std::uint16_t index : KernLookups(t)) {
        if (index >= lookupCount)
            continue;
        const std::size_t lookup = lookupList + t.U16Or0(lookupList + 2 + std::size_t{index} * 2);
        std::uint16_t type = 0;
        std::uint16_t subCount = 0;
        if (!t.U16(lookup, &type) || !t.U16(lookup + 4, &subCount))
            continue;
        pairs.BeginLookup();
        // The counter goes up in the loop header, so subtables skipped by continue use up the
        // limit too, and a table full of useless entries still ends.
        for (std::size_t i = 0; i < subCount && subtables < kMaxSubtables; ++i, ++subtables) {
            std::size_t sub = lookup + t.U16Or0(lookup + 6 + i * 2);
            std::uint16_t subType = type;
            if (type == kExtension) {
                std::uint32_t offset = 0;
                // The wrapper holds its format, the real type and a 32-bit offset. That offset
                // counts from the wrapper itself, not from the lookup, and so is added to sub.
                if (t.U16Or0(sub) != 1 || !t.U16(sub + 2, &subType) || !t.U32(sub + 4, &offset))
                    continue;
                sub += offset;
            }
            // Other types are passed over, including a wrapper that names another wrapper, so
            // unwrapping never goes more than one level deep.
            if (subType == kPairAdjustment)
                pairs.Subtable(sub);
        }
    }
    return pairs.Result();
}

}  // namespace lc::win
