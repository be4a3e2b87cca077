// The track table. Two sources (the resource table and the user's table file) are each
// validated in their source form, compiled against the target device and the font list, and
// merged: the resource's sections first, then the file's, before one end mark. The merged
// table is held until FreeTrackTable (the font list changed) or DiscardTrackTable (the memory
// went away); the next amount asked for loads it again. A source that fails validation or
// compilation is left out alone; the other still applies.
#include "compose/TrackTable.h"
#include "compose/LineImageCache.h"

#include "foundation/ResourceStrings.h"
#include "platform/base/ByteOrder.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// `held` with an empty `table` records that both sources gave nothing: EnsureTrackTable then
// answers -1 without reading them again, until FreeTrackTable clears the flag.
struct TrackTableState {
    TrackTableSources sources;
    bool held = false;
    std::vector<std::uint8_t> table;   // compiled, merged; empty when no source gave one
};

TrackTableState& State()
{
    static TrackTableState state;
    return state;
}

// Does no bounds check of its own; callers compare the offset with the section or table end before
// reading.
std::uint16_t Word(const std::uint8_t* data, std::size_t at)
{
    return lc::LoadLE16(data + at);
}

void PutWord(std::vector<std::uint8_t>* out, std::uint16_t value)
{
    out->push_back(static_cast<std::uint8_t>(value & 0xFF));
    out->push_back(static_cast<std::uint8_t>(value >> 8));
}

// Folds ASCII letters only and independently of the locale; bytes above 127 must match exactly.
bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

// One section of a source-form table, as found by the walk.
struct SourceSelector {
    std::uint16_t style;
    std::string text;   // "device:font", "font" or ""
};
struct SourceSection {
    std::vector<SourceSelector> selectors;
    // Points into the caller's source bytes, which must outlive the section; AppendSections
    // finally copies them out.
    const std::uint8_t* tracks;      // the track entries, copied unchanged
    std::size_t tracksSize;
    std::uint16_t trackCount;
};

// Walks a source-form table; false at the first thing outside its section or the table.
bool ReadSourceSections(const std::uint8_t* data, std::size_t size,
                        std::vector<SourceSection>* sections)
{
    if (!data || size < 2 || Word(data, 0) != kTrackTableMark)
        return false;
    std::size_t at = 2;
    for (;;) {
        if (at + 2 > size)
            return false;
        const std::uint16_t sectionSize = Word(data, at);
        // A zero size word ends the table and must be followed by the end mark; bytes after the
        // mark are ignored.
        if (sectionSize == 0)
            return at + 4 <= size && Word(data, at + 2) == kTrackTableEnd;
        if ((sectionSize & 1) != 0 || (sectionSize & 0x8000) != 0)
            return false;   // odd or negative
        // The size counts its own word. The two count words must also fit, so a section under 6
        // bytes is refused and `at` moves forward on each round.
        const std::size_t end = at + sectionSize;
        if (end > size)
            return false;
        std::size_t p = at + 2;
        if (p + 2 > end)
            return false;
        SourceSection section{};
        const std::uint16_t selectorCount = Word(data, p);
        p += 2;
        for (std::uint16_t i = 0; i < selectorCount; ++i) {
            if (p + 2 > end)
                return false;
            const std::uint16_t style = Word(data, p);
            p += 2;
            const auto* text = data + p;
            // The search stops at the section's end, so an unterminated string cannot run on into
            // the next section.
            const auto* nul = static_cast<const std::uint8_t*>(std::memchr(text, 0, end - p));
            if (!nul)
                return false;
            const auto length = static_cast<std::size_t>(nul - text);
            p += length + 1;
            // Text and its NUL together fill an even number of bytes: "ab" takes 2 + 1 + 1 = 4,
            // "a" takes 2, and an empty string takes 2.
            if ((length + 1) % 2 != 0)
                ++p;   // the second padding byte of a string of even length
            if (p > end)
                return false;
            section.selectors.push_back({style, std::string(reinterpret_cast<const char*>(text),
                                                            length)});
        }
        if (p + 2 > end)
            return false;
        section.trackCount = Word(data, p);
        p += 2;
        section.tracks = data + p;
        for (std::uint16_t i = 0; i < section.trackCount; ++i) {
            if (p + 2 > end)
                return false;
            // An entry is a track number byte, a point count byte and 4 bytes per point, so 3
            // points make 14 bytes.
            p += 2 + 4 * std::size_t{data[p + 1]};
            if (p > end)
                return false;
        }
        section.tracksSize = static_cast<std::size_t>(data + p - section.tracks);
        if (sections)
            sections->push_back(std::move(section));
        // Continues from the declared end, not from `p`: bytes left over after the last track
        // entry are skipped, and tracksSize does not include them.
        at = end;
    }
}

struct CompiledSelector {
    std::uint16_t style;
    std::int16_t font;
};
struct CompiledSection {
    std::vector<CompiledSelector> selectors;
    const std::uint8_t* tracks;
    std::size_t tracksSize;
    std::uint16_t trackCount;
};

// The compiled sections of a compiled table (no mark, no end), appended to *out.
void AppendSections(const std::vector<CompiledSection>& sections, std::vector<std::uint8_t>* out)
{
    for (const CompiledSection& s : sections) {
        // One selector and one track of two points give 2 + 2 + 4 + 2 + 10 = 20. The cast to 16
        // bits loses nothing: a source selector takes at least the 4 bytes of a compiled one, so a
        // compiled section is no longer than its source, which is below 0x8000.
        const std::size_t size = 2 + 2 + 4 * s.selectors.size() + 2 + s.tracksSize;
        PutWord(out, static_cast<std::uint16_t>(size));
        PutWord(out, static_cast<std::uint16_t>(s.selectors.size()));
        for (const CompiledSelector& c : s.selectors) {
            PutWord(out, c.style);
            PutWord(out, static_cast<std::uint16_t>(c.font));
        }
        PutWord(out, s.trackCount);
        out->insert(out->end(), s.tracks, s.tracks + s.tracksSize);
    }
}

// The sections of a compiled table: [begin, end) of the bytes between mark and end mark.
bool SectionBytes(const std::vector<std::uint8_t>& table, std::size_t* begin, std::size_t* end)
{
    // Six bytes are the mark, the zero size and the end mark. The empty vector left by a failed
    // source is turned away here; a table without sections passes with begin equal to end.
    if (table.size() < 6 || Word(table.data(), 0) != kTrackTableMark)
        return false;
    *begin = 2;
    *end = table.size() - 4;
    return true;
}

// The amount of a track entry's points for `size`.
std::int16_t InterpolateTrack(const std::uint8_t* points, std::uint8_t count, std::int16_t size)
{
    if (count == 0)
        return 0;
    const auto sizeAt = [points](int i) { return static_cast<std::int16_t>(Word(points, 4 * i)); };
    const auto amountAt = [points](int i) {
        return static_cast<std::int16_t>(Word(points, 4 * i + 2));
    };
    // Sizes at or below the first point take its amount, with no extrapolation; sizes above the
    // last point take the last amount in the same way.
    if (size <= sizeAt(0))
        return amountAt(0);
    for (int i = 1; i < count; ++i) {
        if (size > sizeAt(i))
            continue;
        const std::int64_t s1 = sizeAt(i - 1), s2 = sizeAt(i);
        const std::int64_t a1 = amountAt(i - 1), a2 = amountAt(i);
        // Positive even when points repeat a size: the rounds before have shown size > s1, and
        // this one size <= s2, so the division below cannot be by zero.
        const std::int64_t den = s2 - s1;   // s1 < size <= s2
        std::int64_t num = (a2 - a1) * size + a1 * s2 - a2 * s1;
        // Adds half the divisor away from zero, because integer division truncates. Points (10, 0)
        // and (20, -5) at size 13 give num -15 and den 10; -15 - 5 = -20, and the result is -2.
        num += num >= 0 ? den / 2 : -(den / 2);
        return static_cast<std::int16_t>(num / den);
    }
    return amountAt(count - 1);
}

}  // namespace

void SetTrackTableSources(const TrackTableSources& sources)
{
    State().sources = sources;
    // Drops the table built from the previous sources, so the next amount asked for loads from the
    // new ones.
    FreeTrackTable();
}

std::vector<std::string> TrackTableFileFolders()
{
    const auto folders = State().sources.fileFolders;
    return folders ? folders() : std::vector<std::string>{};
}

bool ValidateTrackTable(const std::uint8_t* data, std::size_t size)
{
    return ReadSourceSections(data, size, nullptr);
}

// Resolves selectors to this device and font list, then lets device-specific selectors displace
// the general ones they match. False means an unsound source and leaves *out empty; a sound source
// whose selectors all drop out still answers true, with a table of just mark, zero size and end
// mark.
bool CompileTrackTable(const std::uint8_t* data, std::size_t size, const std::string& device,
                       std::vector<std::uint8_t>* out)
{
    out->clear();
    std::vector<SourceSection> source;
    if (!ReadSourceSections(data, size, &source))
        return false;
    const TrackTableSources& sources = State().sources;
    std::vector<CompiledSection> compiled;
    bool anyExplicit = false;
    for (const SourceSection& s : source) {
        CompiledSection c{{}, s.tracks, s.tracksSize, s.trackCount};
        for (const SourceSelector& selector : s.selectors) {
            // "X:Y" is font Y on device X, "Y" is font Y on any device, and "X:" is any font on
            // device X, stored as font -1. A leading colon leaves the device part empty and so
            // counts as general.
            const std::size_t colon = selector.text.find(':');
            const std::string devicePart =
                colon == std::string::npos ? std::string() : selector.text.substr(0, colon);
            const std::string fontPart =
                colon == std::string::npos ? selector.text : selector.text.substr(colon + 1);
            std::uint16_t style = selector.style;
            if (!devicePart.empty()) {
                if (!EqualNoCase(devicePart, device))
                    continue;
                style |= kTrackStyleExplicitDevice;
                anyExplicit = true;
            }
            std::int16_t font = -1;
            if (!fontPart.empty()) {
                // A font the publication lacks applies to none of its fonts.
                font = sources.findFontIndex ? sources.findFontIndex(fontPart.c_str()) : -1;
                // An unknown font must drop its selector: stored as -1 it would match every font
                // in TrackAmountIn.
                if (font < 0)
                    continue;
            }
            c.selectors.push_back({style, font});
        }
        if (!c.selectors.empty())
            compiled.push_back(std::move(c));
    }
    if (anyExplicit) {
        // A general selector gives way to a device-specific one of the same style and font in any
        // section, earlier or later. Fonts compare by index, so a device-specific selector for any
        // font (-1) does not displace a general one that names a font.
        const auto replaced = [&compiled](const CompiledSelector& general) {
            for (const CompiledSection& s : compiled)
                for (const CompiledSelector& c : s.selectors)
                    if ((c.style & kTrackStyleExplicitDevice) != 0 && c.font == general.font &&
                        (c.style & ~kTrackStyleExplicitDevice) == general.style)
                        return true;
            return false;
        };
        for (CompiledSection& s : compiled)
            for (CompiledSelector& c : s.selectors)
                if ((c.style & kTrackStyleExplicitDevice) == 0 && replaced(c))
                    c.style |= kTrackStyleReplaced;
        std::vector<CompiledSection> kept;
        for (CompiledSection& s : compiled) {
            std::vector<CompiledSelector> selectors;
            for (const CompiledSelector& c : s.selectors) {
                if ((c.style & kTrackStyleExplicitDevice) == 0 &&
                    (c.style & kTrackStyleReplaced) != 0)
                    continue;
                // The device bit has done its work and comes off here, since TrackAmountIn
                // compares whole style words for equality.
                selectors.push_back(
                    {static_cast<std::uint16_t>(c.style & ~kTrackStyleExplicitDevice), c.font});
            }
            if (!selectors.empty()) {
                s.selectors = std::move(selectors);
                kept.push_back(std::move(s));
            }
        }
        compiled = std::move(kept);
    }
    PutWord(out, kTrackTableMark);
    AppendSections(compiled, out);
    PutWord(out, 0);
    PutWord(out, kTrackTableEnd);
    return true;
}

bool LoadTrackTable(bool fromResource, std::vector<std::uint8_t>* out)
{
    out->clear();
    const TrackTableSources& sources = State().sources;
    const std::string device = sources.targetDeviceName ? sources.targetDeviceName() : "";
    if (fromResource) {
        std::uint32_t handle = 0;
        const void* data = nullptr;
        if (lc::LoadResData(kTrackTableType, kTrackTableId, &handle, &data) != lc::kNoErr)
            return false;
        const bool ok = CompileTrackTable(static_cast<const std::uint8_t*>(data),
                                          lc::GetResDataSize(kTrackTableType, kTrackTableId),
                                          device, out);
        // The resource can go now because CompileTrackTable copied the track bytes into *out;
        // `data` must not be used after this.
        lc::IgnoreCode(lc::FreeResData(handle), "always succeeds");
        return ok;
    }
    char name[260] = {};
    if (lc::GetResString(0, kTrackFileNameString, name, sizeof name) == 0 || !sources.fileFolders)
        return false;
    for (std::string folder : sources.fileFolders()) {
        // Skipping empty names also keeps back() below from being called on an empty string.
        if (folder.empty())
            continue;
        if (folder.back() != '/')
            folder += '/';
        std::ifstream file(folder + name, std::ios::binary);
        if (!file)
            continue;
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                              std::istreambuf_iterator<char>()};
        // The first file found is the table file, sound or not.
        return !file.bad() && CompileTrackTable(bytes.data(), bytes.size(), device, out);
    }
    return false;
}

std::int16_t EnsureTrackTable()
{
    TrackTableState& s = State();
    if (s.held)
        return s.table.empty() ? -1 : 0;
    s.table.clear();
    std::vector<std::uint8_t> fromResource;
    std::vector<std::uint8_t> fromFile;
    const bool haveResource = LoadTrackTable(true, &fromResource);
    const bool haveFile = LoadTrackTable(false, &fromFile);
    // Set before the outcome is known, so a failed load is remembered too and not repeated for
    // each amount asked for.
    s.held = true;
    DiscardLineImages();
    if (!haveResource && !haveFile)
        return -1;
    PutWord(&s.table, kTrackTableMark);
    // The order decides ties: TrackAmountIn stops at the first exact match, so a resource section
    // wins over a file section with the same style and font.
    for (const std::vector<std::uint8_t>* part : {&fromResource, &fromFile}) {
        std::size_t begin = 0, end = 0;
        if (SectionBytes(*part, &begin, &end))
            s.table.insert(s.table.end(), part->begin() + static_cast<std::ptrdiff_t>(begin),
                           part->begin() + static_cast<std::ptrdiff_t>(end));
    }
    PutWord(&s.table, 0);
    PutWord(&s.table, kTrackTableEnd);
    return 0;
}

void FreeTrackTable()
{
    DiscardLineImages();
    State().held = false;
    State().table.clear();
    State().table.shrink_to_fit();
}

void DiscardTrackTable()
{
    FreeTrackTable();
}

// Does not load anything: the table is empty before the first EnsureTrackTable and after a failed
// one. The reference is to the live table, which FreeTrackTable empties.
const std::vector<std::uint8_t>& HeldTrackTable()
{
    return State().table;
}

std::int16_t TrackAmountIn(const std::vector<std::uint8_t>& table, std::uint16_t style,
                           std::int16_t fontIndex, std::int8_t track, std::int16_t size)
{
    if (track == kNoTrack)
        return 0;
    std::size_t at = 0, end = 0;
    if (!SectionBytes(table, &at, &end))
        return 0;
    const std::uint8_t* data = table.data();
    const std::uint16_t wanted = style & static_cast<std::uint16_t>(~kTrackStyleIgnored);
    // Offset 0 can stand for none because sections start at 2, behind the table mark.
    std::size_t exact = 0, fallback = 0;   // section offsets; 0 = none
    while (at + 2 <= end && exact == 0) {
        const std::uint16_t sectionSize = Word(data, at);
        // A size of 0 would keep `at` in place for ever, and one past the end would read outside
        // the table, so the search stops with what it has found.
        if (sectionSize < 6 || at + sectionSize > end)
            break;
        const std::uint16_t count = Word(data, at + 2);
        for (std::uint16_t i = 0; i < count && at + 4 + 4 * (i + 1u) <= at + sectionSize; ++i) {
            const std::uint16_t selectorStyle = Word(data, at + 4 + 4 * i);
            const auto font = static_cast<std::int16_t>(Word(data, at + 6 + 4 * i));
            if (font != fontIndex && font != -1)
                continue;
            // The first section in table order with the wanted style wins, even if it matched
            // through font -1 and a later one names the font itself.
            if (selectorStyle == wanted) {
                exact = at;
                break;
            }
            // A style 0 selector serves any style, but only if no exact match follows; the first
            // one is kept and the search goes on.
            if (selectorStyle == 0 && fallback == 0)
                fallback = at;
        }
        at += sectionSize;
    }
    const std::size_t section = exact != 0 ? exact : fallback;
    if (section == 0)
        return 0;
    const std::size_t sectionEnd = section + Word(data, section);
    // The track count follows the 4-byte selectors: with two of them it lies at section + 12.
    std::size_t p = section + 4 + 4 * std::size_t{Word(data, section + 2)};
    if (p + 2 > sectionEnd)
        return 0;
    const std::uint16_t trackCount = Word(data, p);
    p += 2;
    for (std::uint16_t i = 0; i < trackCount && p + 2 <= sectionEnd; ++i) {
        const std::uint8_t number = data[p];
        const std::uint8_t points = data[p + 1];
        if (p + 2 + 4 * std::size_t{points} > sectionEnd)
            break;
        if (number == static_cast<std::uint8_t>(track))
            return InterpolateTrack(data + p + 2, points, size);
        p += 2 + 4 * std::size_t{points};
    }
    // A track number absent from the chosen section gives 0; the fallback section is not tried
    // after an exact match.
    return 0;
}

std::int16_t GetTrackAmount(std::uint16_t style, std::int16_t fontIndex, std::int8_t track,
                            std::int16_t size)
{
    // Tests for no track first, so text without tracking does not cause the table to be loaded.
    if (track == kNoTrack || EnsureTrackTable() != 0)
        return 0;
    return TrackAmountIn(State().table, style, fontIndex, track, size);
}

bool ApplyTracking(std::int16_t manual, std::int8_t track, std::uint16_t style,
                   std::int16_t fontIndex, std::int16_t size, std::int32_t em, PerMilleSplit* out)
{
    *out = PerMilleSplit{};
    // False tells the caller that no tracking was asked for, with *out reset. An amount that
    // merely comes to 0 still answers true.
    if (manual == 0 && track == kNoTrack)
        return false;
    // The two amounts are added before the one split: manual 20 with a track amount of -30 passes
    // -10 on.
    const std::int32_t amount = manual + GetTrackAmount(style, fontIndex, track, size);
    SplitPerMille(em, amount, out);
    return true;
}
