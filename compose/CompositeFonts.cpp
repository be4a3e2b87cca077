// Composite fonts and the type of range records (CompositeFonts.h).
//
// The definition files are outside input: every field is bounded as it is read (names, line
// lengths, component counts, numbers), and a line that does not follow the form is skipped
// whole, so a damaged file gives fewer composite fonts and nothing else.
#include "compose/CompositeFonts.h"

#include "compose/FontCache.h"
#include "compose/FontList.h"
#include "compose/FontObjects.h"

#include "foundation/DoubleByte.h"
#include "foundation/ResourceStrings.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/HexDigit.h"
#include "platform/win/Files.h"
#include "platform/win/FontMetrics.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "store/PubDocument.h"
#include "store/services/ShellServices.h"
#include "text/TextSpecs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// InitCompositeFonts gathers the text lines; RegisterCompositeFonts parses them when the table is
// empty and writes font records that refer to a definition by its place in the table. Reordering
// or removing single definitions would leave those records pointing at the wrong one.
struct CompositeState {
    std::string folder;
    std::vector<std::string> lines;
    std::vector<CompositeDefinition> table;
    bool tempFontAdded = false;
};

CompositeState& State()
{
    static CompositeState state;
    return state;
}

// mapData of a composite record:
//   0   2   composite number (its definition's index)
//   2   2   the roman component's font index
//   4   1   roman size percentage, 50-200 (0: 100)
//   5   1   roman baseline shift percentage, -100 to 100 (signed)
//   6   10  the further components' font indexes, 16 bits each
constexpr std::size_t kMapNumberAt = 0;
constexpr std::size_t kMapRomanAt = 2;
constexpr std::size_t kMapRomanSizeAt = 4;
constexpr std::size_t kMapRomanBaselineAt = 5;
constexpr std::size_t kMapFurtherAt = 6;

// A ';' ends a name, and as ReadName refuses an empty name, a line that starts with ';' is
// dropped.
bool IsNameEnd(char c)
{
    return c == '\0' || c == '\r' || c == '\n' || c == ':' || c == ';' || c == '=' ||
           c == ',' || c == '(';
}

void SkipBlanks(const std::string& s, std::size_t* at)
{
    while (*at < s.size() && s[*at] == ' ')
        ++*at;
}

// A face name at *at, at most kCompositeNameSize bytes, trailing blanks cut; false for none.
bool ReadName(const std::string& s, std::size_t* at, char* out)
{
    // On success the position is left on the separator that ended the name, which tells the caller
    // what comes next: " Abc Def :" gives "Abc Def" and stops on the colon. The output needs room
    // for kCompositeNameSize + 1 bytes.
    SkipBlanks(s, at);
    std::size_t end = *at;
    while (end < s.size() && !IsNameEnd(s[end]))
        ++end;
    std::size_t last = end;
    while (last > *at && s[last - 1] == ' ')
        --last;
    const std::size_t length = last - *at;
    if (length == 0 || length > kCompositeNameSize)
        return false;
    std::memcpy(out, s.data() + *at, length);
    out[length] = '\0';
    *at = end;
    return true;
}

// Hex digits at *at (at most four); false when there are none.
bool ReadHex(const std::string& s, std::size_t* at, std::uint16_t* out)
{
    std::uint32_t value = 0;
    std::size_t digits = 0;
    while (*at < s.size() && lc::HexDigitValue(s[*at]) >= 0) {
        // Four digits fill 16 bits; a fifth fails the read instead of losing the top digit in the
        // cast.
        if (++digits > 4)
            return false;
        value = value * 16 + static_cast<std::uint32_t>(lc::HexDigitValue(s[*at]));
        ++*at;
    }
    *out = static_cast<std::uint16_t>(value);
    return digits > 0;
}

// A decimal number at *at between -32767 and 32767; 0 when unreadable.
std::int16_t ReadNumber(const std::string& s, std::size_t* at)
{
    SkipBlanks(s, at);
    bool negative = false;
    if (*at < s.size() && (s[*at] == '+' || s[*at] == '-')) {
        negative = s[*at] == '-';
        ++*at;
    }
    std::int32_t value = 0;
    bool any = false;
    while (*at < s.size() && std::isdigit(static_cast<unsigned char>(s[*at]))) {
        // The cap keeps a long run of digits from overflowing, and as it lies above 32767, such a
        // number still reads as 0 below.
        value = std::min(value * 10 + (s[*at] - '0'), 99999);
        any = true;
        ++*at;
    }
    // What is not a number is passed over to the next separator, and reads as 0.
    while (*at < s.size() && s[*at] != ',' && s[*at] != ')') {
        // Blanks after the digits are allowed, anything else voids the number: "80 " reads as 80,
        // "80%" as 0. The position ends on ',' or ')' or at the end of the line.
        any = any && s[*at] == ' ';
        ++*at;
    }
    if (!any || value > 32767)
        return 0;
    return static_cast<std::int16_t>(negative ? -value : value);
}

// A component is a name, then perhaps a colon with R or hex codes, then perhaps a size and a
// baseline in brackets. "Abc:8140-9FFC(90,-5)" gives the range 0x8140 to 0x9FFC, size 90 and
// baseline -5. Parts left out keep the values the component came with.
bool ParseComponent(const std::string& s, std::size_t* at, CompositeComponent* c)
{
    if (!ReadName(s, at, c->faceName))
        return false;
    if (*at < s.size() && s[*at] == ':') {
        ++*at;
        SkipBlanks(s, at);
        if (*at < s.size() && (s[*at] == 'R' || s[*at] == 'r')) {
            ++*at;
            c->rangeStart = 0;
            c->rangeEnd = 127;
        } else if (ReadHex(s, at, &c->rangeStart)) {
            c->rangeEnd = c->rangeStart;
            if (*at < s.size() && s[*at] == '-') {
                ++*at;
                if (!ReadHex(s, at, &c->rangeEnd))
                    return false;
            }
        }
        // What could not be read is still ahead: the fifth digit of "81405" is neither a bracket
        // nor a comma, so ParseLine drops the line.
        SkipBlanks(s, at);
    }
    if (*at < s.size() && s[*at] == '(') {
        ++*at;
        c->size = ReadNumber(s, at);
        if (*at < s.size() && s[*at] == ',') {
            ++*at;
            c->baseline = ReadNumber(s, at);
        }
        if (*at >= s.size() || s[*at] != ')')
            return false;
        ++*at;
        SkipBlanks(s, at);
    }
    return true;
}

// In "Name=A,B:R(80)" A becomes component 0, the main one, and B component 1, the roman one. On
// false the definition may be partly filled, so the caller must throw it away.
bool ParseLine(const std::string& line, CompositeDefinition* d)
{
    std::size_t at = 0;
    if (!ReadName(line, &at, d->name) || at >= line.size() || line[at] != '=')
        return false;
    ++at;
    for (;;) {
        // Checked before the next component is read, so the array is not overrun; a line with too
        // many components is refused whole, not cut.
        if (d->componentCount == kMaxCompositeComponents)
            return false;
        if (!ParseComponent(line, &at, &d->components[d->componentCount]))
            return false;
        ++d->componentCount;
        if (at >= line.size())
            return true;
        if (line[at] != ',')
            return false;
        ++at;
    }
}

// The lines of `text`: leading control characters skipped, tabs dropped, at most 255 bytes
// kept of a line of at most 512.
std::vector<std::string> SplitLines(const char* text, std::size_t size)
{
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < size) {
        std::string line;
        std::size_t read = 0;
        bool leading = true;
        while (i < size && text[i] != '\r' && text[i] != '\n') {
            const auto c = static_cast<unsigned char>(text[i++]);
            // Bytes past the limit are still consumed, or the rest of an overlong line would be
            // read as a line of its own.
            if (++read > kMaxDefinitionLine)
                continue;
            if (c == '\t')
                continue;
            if (leading && c < 0x20)
                continue;
            leading = false;
            if (line.size() < kMaxDefinitionLineKept)
                line += static_cast<char>(c);
        }
        // A run of CR and LF bytes counts as one break, so CRLF endings and blank lines give no
        // empty entries.
        while (i < size && (text[i] == '\r' || text[i] == '\n'))
            ++i;
        if (!line.empty())
            lines.push_back(std::move(line));
    }
    return lines;
}

const CompositeDefinition* FindDefinition(const char* name)
{
    for (const CompositeDefinition& d : State().table)
        if (std::strncmp(d.name, name, kCompositeNameSize + 1) == 0)
            return &d;
    return nullptr;
}

// Empty when the string or the folder is missing; ReadDefinitionFile and InstallTempFontResource
// take an empty path as nothing to do.
std::string FolderPath(std::uint32_t stringId)
{
    char name[256] = {};
    if (lc::GetResString(0, stringId, name, sizeof name) == 0 || State().folder.empty())
        return {};
    return State().folder + "/" + name;
}

void ReadDefinitionFile(const std::string& path)
{
    if (path.empty())
        return;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return;
    std::string text;
    char chunk[4096];
    // Definition files are small; a runaway file is cut at 1 MB.
    while (text.size() < (1u << 20)) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
        if (got == 0)
            break;
        text.append(chunk, got);
    }
    std::fclose(file);
    for (std::string& line : SplitLines(text.data(), text.size()))
        State().lines.push_back(std::move(line));
}

bool ReadFontRecordOf(std::int16_t font, FontRecord* record)
{
    return font >= 0 && ReadFontRecord(font, record) && (record->fontFlags & kFontComposite);
}

std::uint8_t SystemCharSet()
{
    LOGFONTA lf{};
    if (GetObjectA(GetStockObject(SYSTEM_FONT), sizeof lf, &lf) > 0)
        return lf.lfCharSet;
    return DEFAULT_CHARSET;
}

}  // namespace

// Adds to the output without clearing it and returns the number added. A name already present is
// skipped, so the first definition of a name wins.
std::int32_t ParseCompositeDefinitions(const char* text, std::size_t size,
                                       std::vector<CompositeDefinition>* out)
{
    if (!text || !out)
        return 0;
    std::int32_t added = 0;
    for (const std::string& line : SplitLines(text, size)) {
        CompositeDefinition d;
        if (!ParseLine(line, &d))
            continue;
        const bool known = std::any_of(out->begin(), out->end(), [&](const auto& other) {
            return std::strcmp(other.name, d.name) == 0;
        });
        if (known)
            continue;
        // The roman component's size and baseline are kept within what the record holds.
        if (d.componentCount >= 2) {
            CompositeComponent& roman = d.components[1];
            // A size of 0 is left alone, as it stands for 100 percent; 20 becomes 50 and 300
            // becomes 200. Both ranges fit the single bytes RegisterCompositeFonts stores them in.
            if (roman.size != 0)
                roman.size = std::clamp<std::int16_t>(roman.size, 50, 200);
            roman.baseline = std::clamp<std::int16_t>(roman.baseline, -100, 100);
        }
        out->push_back(d);
        ++added;
    }
    return added;
}

void SetCompositeFontFolder(const char* folder)
{
    State().folder = folder ? folder : "";
}

const std::string& CompositeFontFolder()
{
    return State().folder;
}

// Gathers lines but does not parse them; that is left to RegisterCompositeFonts, which does it
// just when the table is empty. Without reload the lines are added to those already held, and a
// filled table stays as it is.
void InitCompositeFonts(int reload)
{
    CompositeState& s = State();
    if (reload) {
        s.lines.clear();
        s.table.clear();
    }
    // Read first, so its definitions win over those of the same name in the second file.
    ReadDefinitionFile(FolderPath(kStringUserCompositeFile));
    ReadDefinitionFile(FolderPath(kStringCompositeFile));
    InstallTempFontResource(1);
}

// Writes two font records per definition, one under the plain name and one under the '@' name.
// Returns -1 when nothing is defined; a failed write ends the loop with its code and leaves the
// records written before it in place.
lc::ErrCode RegisterCompositeFonts(HSTORELIST list)
{
    CompositeState& s = State();
    if (s.table.empty() && !s.lines.empty()) {
        std::string text;
        for (const std::string& line : s.lines)
            text += line + "\n";
        ParseCompositeDefinitions(text.data(), text.size(), &s.table);
    }
    if (s.table.empty())
        return -1;
    const std::uint8_t charSet = SystemCharSet();
    for (std::size_t number = 0; number < s.table.size(); ++number) {
        CompositeDefinition& d = s.table[number];
        for (int i = 0; i < d.componentCount; ++i)
            d.components[i].fontIndex = FindFontIndex(list, d.components[i].faceName, 0, 1);
        FontRecord record{};
        std::strncpy(record.faceName, d.name, kFontNameSize - 1);
        record.charSet = charSet;
        record.fontFlags = kFontComposite;
        const std::int16_t main = d.components[0].fontIndex;
        record.otherIndex = static_cast<std::uint16_t>(main);
        FontRecord mainRecord{};
        if (ReadFontRecord(main, &mainRecord)) {
            record.verticalScript = mainRecord.verticalScript;
            record.pitchAndFamily = mainRecord.pitchAndFamily;
        }
        lc::StoreLE16(record.mapData + kMapNumberAt, static_cast<std::uint16_t>(number));
        if (d.componentCount >= 2) {
            const CompositeComponent& roman = d.components[1];
            lc::StoreLE16(record.mapData + kMapRomanAt, static_cast<std::uint16_t>(roman.fontIndex));
            record.mapData[kMapRomanSizeAt] = static_cast<std::uint8_t>(roman.size);
            // A negative shift goes in as its low byte, -5 as 0xFB; GetRomanBaseline gets it back
            // by reading a signed byte.
            record.mapData[kMapRomanBaselineAt] = static_cast<std::uint8_t>(roman.baseline);
        } else {
            // With one component the main font serves as the roman one too, and the size and
            // baseline bytes, left at 0, mean full size and no shift.
            lc::StoreLE16(record.mapData + kMapRomanAt, static_cast<std::uint16_t>(main));
        }
        for (int i = 2; i < d.componentCount; ++i)
            lc::StoreLE16(record.mapData + kMapFurtherAt + 2 * (i - 2),
                          static_cast<std::uint16_t>(d.components[i].fontIndex));
        // A record in use keeps its used mark when its definition is written over it.
        const std::int16_t existing = FindFontIndex(list, record.faceName, 1, 0);
        FontRecord old{};
        if (existing >= 0 && ReadFontRecord(existing, &old))
            record.fontFlags |= old.fontFlags & kFontUsed;
        lc::ErrCode err = lc::kNoErr;
        if (AddOrUpdateFontRecord(list, record, &err) < 0)
            return err;
        // The vertical twin: the same definition under the name with the at sign.
        FontRecord twin = record;
        // "Abc" becomes "@Abc". strncpy pads with zeros, so nothing of the copied name stays
        // behind the new one.
        twin.faceName[0] = '@';
        std::strncpy(twin.faceName + 1, d.name, kFontNameSize - 2);
        if (AddOrUpdateFontRecord(list, twin, &err) < 0)
            return err;
    }
    return lc::kNoErr;
}

void ReloadCompositeFonts()
{
    // This empties the table, so until the definitions are registered again GetMainComponent falls
    // back on the index kept in the font record.
    InitCompositeFonts(1);
    SetPubFontMapState(0);
    lc::IgnoreCode(static_cast<lc::ErrCode>(RefreshFontList() < 0 ? -1 : 0),
                   "the font list keeps its records when the refresh fails");
}

const std::vector<CompositeDefinition>& GetCompositeTable()
{
    return State().table;
}

bool IsDefinedCompositeFont(const char* name)
{
    return name && FindDefinition(name) != nullptr;
}

void ResetCompositeFonts()
{
    CompositeState& s = State();
    s.lines.clear();
    s.table.clear();
}

int IsCompositeFont(std::int16_t font)
{
    FontRecord record{};
    return ReadFontRecordOf(font, &record) ? 1 : 0;
}

// An ordinary font gives -1 for both results, so callers need to test just the number.
std::int16_t GetCompositeNumber(std::int16_t font, std::int16_t* mainComponent)
{
    FontRecord record{};
    if (!ReadFontRecordOf(font, &record)) {
        if (mainComponent)
            *mainComponent = -1;
        return -1;
    }
    if (mainComponent)
        *mainComponent = static_cast<std::int16_t>(record.otherIndex);
    return static_cast<std::int16_t>(lc::LoadLE16(record.mapData + kMapNumberAt));
}

// An ordinary font counts as its own roman component, so callers can pass a font without testing
// it first.
std::int16_t GetRomanComponent(std::int16_t font)
{
    FontRecord record{};
    if (!ReadFontRecordOf(font, &record))
        return font;
    return static_cast<std::int16_t>(lc::LoadLE16(record.mapData + kMapRomanAt));
}

std::uint16_t GetRomanSize(const lc::TypeSpec& spec)
{
    FontRecord record{};
    // The stored byte is a percentage: size 240 at 80 gives 192. A stored 0 means no scaling.
    if (!ReadFontRecordOf(spec.font, &record) || record.mapData[kMapRomanSizeAt] == 0)
        return spec.size;
    return static_cast<std::uint16_t>(
        MulDivRound(spec.size, record.mapData[kMapRomanSizeAt], 100));
}

std::int32_t GetRomanBaseline(std::int16_t font, std::int32_t value)
{
    FontRecord record{};
    if (!ReadFontRecordOf(font, &record))
        return 0;
    // Without the signed cast 0xFB would read as 251, not -5. With a value of 120 and -5 percent
    // the result is 240 * -5 / 100 = -12.
    const auto percent = static_cast<std::int8_t>(record.mapData[kMapRomanBaselineAt]);
    return MulDivRound(2 * value, percent, 100);
}

std::int16_t GetMainComponent(std::int16_t font)
{
    std::int16_t main = -1;
    const std::int16_t number = GetCompositeNumber(font, &main);
    const std::vector<CompositeDefinition>& table = State().table;
    if (number < 0)
        return font;
    // A record's number can outlive the table, which ReloadCompositeFonts and ResetCompositeFonts
    // empty; then the main index kept in the record serves.
    if (static_cast<std::size_t>(number) < table.size() && table[number].componentCount > 0)
        return table[number].components[0].fontIndex;
    return main;
}

// Picks a font by character: a two-byte character goes to the first component whose range holds
// it, else to the main one; a zero byte goes to the main component and other single bytes to the
// roman one. A second byte must be there when the first is a lead byte.
std::int16_t GetComponentFont(std::int16_t font, const std::uint8_t* bytes)
{
    std::int16_t main = -1;
    const std::int16_t number = GetCompositeNumber(font, &main);
    if (number < 0 || !bytes)
        return font;
    const std::int16_t script = lc::GetFontCodePage(main);
    const std::vector<CompositeDefinition>& table = State().table;
    const CompositeDefinition* d =
        static_cast<std::size_t>(number) < table.size() ? &table[number] : nullptr;
    if (lc::IsLeadByteOfScript(script, bytes[0])) {
        if (!d)
            return main;
        // The lead byte is the high one, the same order as in the hex codes of the definitions:
        // 0x81 and 0x40 give 0x8140.
        const auto code = static_cast<std::uint16_t>(bytes[0] * 256 + bytes[1]);
        for (int i = 0; i < d->componentCount; ++i) {
            const CompositeComponent& c = d->components[i];
            // 0 to 0 marks a component without a range, which this search passes over.
            if (c.rangeStart == 0 && c.rangeEnd == 0)
                continue;
            if (c.rangeStart <= code && code <= c.rangeEnd) {
                HSTORELIST list = 0;
                if (OpenFontList(&list) != lc::kNoErr)
                    return main;
                return FindFontIndex(list, c.faceName, 0, 1);
            }
        }
        return main;
    }
    if (bytes[0] == 0)
        return main;
    return GetRomanComponent(font);
}

std::int16_t DefaultCjkFont()
{
    char name[kFontNameSize] = {};
    lc::GetResString(0, kStringDefaultCjkFont, name, sizeof name);
    return FindFontByName(name, 0);
}

void InstallTempFontResource(int add)
{
    CompositeState& s = State();
    const std::string base = FolderPath(kStringTempFontResource);
    if (base.empty())
        return;
    const std::string resource = base + ".for";
    if (add) {
        OFSTRUCT info{};
        // CreateScalableFontResourceA fails when its output file already exists, so one left from
        // an earlier run is deleted first.
        OpenFile(resource.c_str(), &info, OF_DELETE);
        s.tempFontAdded = CreateScalableFontResourceA(0, resource.c_str(),
                                                      (base + ".ttf").c_str(), nullptr) &&
                          AddFontResourceA(resource.c_str()) > 0;
    } else if (s.tempFontAdded) {
        // Reached just when an earlier call added the resource, so a removal without an add does
        // nothing.
        RemoveFontResourceA(resource.c_str());
        s.tempFontAdded = false;
    }
}

bool IsTempFontResourceAdded()
{
    return State().tempFontAdded;
}

void ShowCompositeError()
{
    const ShellServices* shell = nullptr;
    if (GetServices(&shell) != lc::kNoErr)
        return;
    std::int16_t answer = 1;
    shell->runDialog(kCompositeErrorDialog, &answer);
}

// ---- range records -----------------------------------------------------------------------

namespace {

constexpr std::size_t kRangeKindAt = 2;
constexpr std::size_t kRangeFlagsAt = 50;
constexpr std::size_t kRangeWordAt = 52;   // word 26
constexpr std::uint8_t kRangeFont = 0x01;
constexpr std::uint8_t kRangeWord4 = 0x02;
constexpr std::uint8_t kRangeSize = 0x04;
constexpr std::uint8_t kRangeSetWidth = 0x08;
constexpr std::uint8_t kRangeStyle = 0x10;
constexpr std::uint8_t kSpecVertical = 0x10;
// Keeps style bits 0, 1, 3 and 4 and clears the others.
constexpr std::uint16_t kRangeStylesKept = 0x1B;

std::uint16_t RangeWord(const std::uint8_t* range, int word)
{
    // Words are counted in 16-bit units from the start of the record: word 28 lies at byte 52 + 2
    // * 2 = 56.
    return lc::LoadLE16(range + kRangeWordAt + 2 * (word - 26));
}

}  // namespace

// Starts from a copy of the base and lets the range's kind decide which fields may replace it.
// Apart from a composite font, a value from the range counts just when its bit in the flags byte
// is set; otherwise the base value or a default for the kind stands.
void RangeRecordSpec(const lc::TypeSpec& base, const std::uint8_t* range, lc::TypeSpec* out)
{
    *out = base;
    out->flags &= kSpecVertical;
    const std::uint16_t kind = lc::LoadLE16(range + kRangeKindAt);
    const std::uint8_t flags = range[kRangeFlagsAt];
    const auto font = static_cast<std::int16_t>(RangeWord(range, 26));
    // Done before the kind is looked at and without asking for kRangeFont; kinds 1 and 3 may still
    // replace the font below.
    if (IsCompositeFont(font))
        out->font = font;
    switch (kind) {
    case 2:
        if (flags & kRangeSize)
            out->size = RangeWord(range, 28);
        if (flags & kRangeSetWidth) {
            out->setWidth = RangeWord(range, 29);
        } else if ((base.flags & kSpecVertical) && base.setWidth != lc::kSetWidthNormal &&
                   base.setWidth != 0) {
            // The size takes the set width as a factor and the width its inverse: size 240 at
            // width 800 becomes size 192 at width 1250, and 192 * 1.25 is 240 again. The test
            // against 0 above keeps the division possible.
            const std::int32_t w = base.setWidth;
            out->size = static_cast<std::uint16_t>(MulDivRound(out->size, w, 1000));
            out->setWidth = static_cast<std::uint16_t>(MulDivRound(1000, 1000, w));
        }
        out->styleBits &= kRangeStylesKept;
        out->flags &= static_cast<std::uint8_t>(~kSpecVertical);
        break;
    case 4:
        if (flags & kRangeSetWidth)
            out->setWidth = RangeWord(range, 29);
        out->size = (flags & kRangeSize) ? RangeWord(range, 28)
                                         : static_cast<std::uint16_t>(base.size / 2);
        break;
    case 1:
    case 3:
        out->size = (flags & kRangeSize) ? RangeWord(range, 28)
                                         : static_cast<std::uint16_t>(base.size / 2);
        // Without a font of its own, kind 1 keeps the font chosen above, while kind 3 takes the
        // default one.
        if (flags & kRangeFont)
            out->font = font;
        else if (kind == 3)
            out->font = DefaultCjkFont();
        if (flags & kRangeWord4)
            out->color = static_cast<std::int16_t>(RangeWord(range, 27));
        if (flags & kRangeStyle)
            out->styleBits = RangeWord(range, 30);
        // Comes after the range's own style is taken, so the mask holds for that style as well as
        // for the base's.
        out->styleBits &= kRangeStylesKept;
        if (flags & kRangeSetWidth)
            out->setWidth = RangeWord(range, 29);
        break;
    default:
        break;
    }
}

RangeTextWords::RangeTextWords(const char* text, std::size_t length)
    : m_text(text ? std::string(text, std::min<std::size_t>(length, 64)) : std::string())
{
    if (const std::size_t nul = m_text.find('\0'); nul != std::string::npos)
        m_text.resize(nul);
    // From here on the position stands at the start of a word or at the end of the text, which
    // Next and IsLastWord rely on.
    while (m_at < m_text.size() && m_text[m_at] == ' ')
        ++m_at;
}

bool RangeTextWords::Next(std::string* word)
{
    if (m_at >= m_text.size())
        return false;
    const std::size_t end = std::min(m_text.find(' ', m_at), m_text.size());
    *word = m_text.substr(m_at, end - m_at);
    m_at = end;
    // "ab  cd " gives "ab" and moves on to 4, then gives "cd" and moves to 7, the end. Runs of
    // blanks and trailing ones thus make no empty words.
    while (m_at < m_text.size() && m_text[m_at] == ' ')
        ++m_at;
    return true;
}

// True once no word is left to fetch, so asked after Next it tells whether the word just returned
// was the last.
bool RangeTextWords::IsLastWord() const
{
    return m_at >= m_text.size();
}
