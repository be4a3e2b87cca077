/*
 * Translates between the numbered tokens of a text filter and the packed bytes of type, paragraph
 * and tab records, in both directions. Two tables tie each attribute code to a record, a byte
 * offset and a mapping; one function writes a token's value through them and another reads it
 * back, so a change to a mapping has to be made in both. The remaining functions handle tokens
 * that carry a payload: tab stops, style names, colour names and colour table entries. Counts and
 * lengths claimed by a token are cut to what its payload holds before bytes are read. No state is
 * kept here: records, lists and the leader table belong to the caller.
 */
#include "exchange/filters/TextTokens.h"

#include "color/ColorList.h"
#include "color/ColorRecords.h"
#include "store/StyleRecord.h"
#include "text/StyleList.h"
#include "text/Styles.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using M = TokenMapping;
using R = TokenRecord;

// The mappings the table names by code alone: the effect is more than one field.
constexpr M kSpecial = static_cast<M>(0xFF);

// Each row is code, record, byte offset and mapping. Codes 19 and 80 share the word at 16: 19
// stores ten times its value and 80 stores it as given, so the later of the two wins.
constexpr AttributeToken kCharTokens[] = {
    {9, R::Type, 4, M::HalfWord},     {18, R::Type, 12, M::Word},
    {19, R::Type, 16, M::TenthWord},  {80, R::Type, 16, M::NotInStyle},
    {81, R::Type, 28, M::Word},       {17, R::Type, 14, M::Byte},
    {11, R::Type, 18, M::Word},       {12, R::Type, 20, M::Word},
    {13, R::Type, 22, M::Word},       {14, R::Type, 24, M::Word},
    {10, R::Type, 10, M::StyleBits},  {20, R::Type, 26, M::Word},
    {21, R::Type, 15, M::FlagBit3},   {16, R::Type, 6, M::Leading},
    {95, R::Type, 32, M::Byte},       {107, R::Type, 37, M::Byte},
};

// Rows marked kSpecial are dispatched by code in both switch statements, so a new one needs a case
// in each. For 50, 51, 52, 89 and 90 the offset names a word shared by several tokens, each owning
// only some of its bits.
constexpr AttributeToken kParaTokens[] = {
    {60, R::Para, 42, kSpecial},     {22, R::Para, 10, M::NonNegative},
    {23, R::Para, 14, M::NonNegative}, {24, R::Para, 12, M::Word},
    {25, R::Para, 16, M::Word},      {26, R::Para, 18, M::Word},
    {27, R::Para, 3, M::Byte},       {53, R::Para, 4, kSpecial},
    {33, R::Para, 5, M::Byte},       {43, R::Para, 20, kSpecial},
    {35, R::Para, 22, M::Word},      {37, R::Para, 24, M::Word},
    {38, R::Para, 26, M::Word},      {39, R::Para, 28, M::Word},
    {40, R::Para, 30, M::Word},      {41, R::Para, 32, M::Word},
    {42, R::Para, 34, M::Word},      {54, R::Para, 36, M::Word},
    {55, R::Para, 38, M::Byte},      {50, R::Para, 40, kSpecial},
    {51, R::Para, 40, kSpecial},     {52, R::Para, 40, kSpecial},
    {91, R::Para, 80, M::Word},      {92, R::Para, 82, M::Word},
    {93, R::Para, 84, M::Word},      {89, R::Para, 86, kSpecial},
    {90, R::Para, 86, kSpecial},     {105, R::Para, 88, M::Word},
    {106, R::Para, 90, M::Word},
};

// Copies the bytes instead of casting the pointer, because the record is a plain byte buffer with
// no promised alignment. The word is in the machine's own byte order, and the caller must keep
// offset + 1 inside the record.
std::uint16_t Word(const std::uint8_t* record, std::size_t offset)
{
    std::uint16_t w = 0;
    std::memcpy(&w, record + offset, 2);
    return w;
}

void SetWord(std::uint8_t* record, std::size_t offset, std::uint16_t w)
{
    std::memcpy(record + offset, &w, 2);
}

// The character table is searched first, so a code must stand in one table only: a second row in
// the paragraph table would never be reached. Null means the code is no attribute token.
const AttributeToken* Find(std::uint16_t code)
{
    for (const auto& t : kCharTokens)
        if (t.code == code)
            return &t;
    for (const auto& t : kParaTokens)
        if (t.code == code)
            return &t;
    return nullptr;
}

// The bit pairs of the ParaSpec word at 40 that tokens 50, 51 and 52 set.
std::uint16_t PairOf(std::uint16_t code)
{
    // Each pair is two neighbouring bits: 1 and 2 for token 50, 4 and 5 for 51, 7 and 8 for 52.
    // Callers find the pair's lowest bit from this mask to shift values in and out.
    return code == 50 ? 0x0006 : code == 51 ? 0x0030 : 0x0180;
}

// Offsets of two ParaSpec words whose bit 0x04 follows token 60.
constexpr std::size_t kRuleAboveWord = 44;
constexpr std::size_t kRuleBelowWord = 62;

}  // namespace

std::span<const AttributeToken> CharAttributeTokens() { return kCharTokens; }
std::span<const AttributeToken> ParaAttributeTokens() { return kParaTokens; }

// True means the code was recognised, not that a record changed: the mappings barred from style
// definitions still return true there. Only the record named by the table row is written.
bool ApplyAttributeToken(std::uint16_t code, std::int32_t value, bool inStyleDefinition,
                         std::uint8_t* typeSpec, std::uint8_t* paraSpec)
{
    const AttributeToken* t = Find(code);
    if (!t)
        return false;
    std::uint8_t* r = t->record == R::Type ? typeSpec : paraSpec;
    // Keeps the low 16 bits, so -1 becomes 0xFFFF, which the leading mapping relies on.
    const auto v = static_cast<std::uint16_t>(value);
    switch (t->mapping) {
    case M::Word: SetWord(r, t->offset, v); break;
    case M::Byte: r[t->offset] = static_cast<std::uint8_t>(value); break;
    case M::HalfWord: SetWord(r, t->offset, static_cast<std::uint16_t>(v / 2)); break;
    // Stored times ten: 12 becomes 120, and reading divides it back to 12. Inside a style
    // definition the token is accepted but leaves the record alone.
    case M::TenthWord:
        if (!inStyleDefinition)
            SetWord(r, t->offset, static_cast<std::uint16_t>(value * 10));
        break;
    case M::NotInStyle:
        if (!inStyleDefinition)
            SetWord(r, t->offset, v);
        break;
    case M::NonNegative: SetWord(r, t->offset, value < 0 ? 0 : v); break;
    // Keeps only the bits of 0x1F1F, then settles pairs that exclude each other: with bits 9 and
    // 10 both set the upper one is dropped, so 0x0600 is stored as 0x0200. Bits 11 and 12 are
    // treated alike, 0x1800 becoming 0x0800.
    case M::StyleBits: {
        std::uint16_t bits = v & 0x1F1F;
        for (const int low : {9, 11, 5})
            if ((bits >> low & 3) == 3)
                bits = static_cast<std::uint16_t>(bits & ~(1u << (low + 1)));
        SetWord(r, t->offset, bits);
        break;
    }
    // 0xFFFF is a marker and must pass unhalved, since halving would turn it into the ordinary
    // value 0x7FFF. Other values are halved, 24 being stored as 12.
    case M::Leading:
        SetWord(r, t->offset, v == 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(v / 2));
        break;
    // Changes bit 0x08 alone, because the other bits of this byte are not the token's to touch.
    case M::FlagBit3:
        r[t->offset] = static_cast<std::uint8_t>((r[t->offset] & ~0x08) | (value ? 0x08 : 0));
        break;
    default:
        switch (code) {
        case 60:
            SetWord(r, 42, v);
            // Both rule words carry the on or off state as bit 0x04, so they are updated together
            // with the value at 42; their other bits are kept.
            for (const std::size_t rule : {kRuleAboveWord, kRuleBelowWord})
                SetWord(r, rule,
                        static_cast<std::uint16_t>(v ? Word(r, rule) | 4 : Word(r, rule) & ~4));
            break;
        case 53:
            // Byte 4 counts only while bit 0x08 of byte 2 is set. Values outside 1 to 4 clear
            // both, which reads back as 0.
            if (value >= 1 && value <= 4) {
                r[2] |= 0x08;
                r[4] = static_cast<std::uint8_t>(value);
            } else {
                r[2] &= static_cast<std::uint8_t>(~0x08);
                r[4] = 0;
            }
            break;
        case 43:
            // Zero clears the flag in byte 2 and leaves the old word at 20 in place; the reader
            // tests the flag first, so the stale word is not reported.
            if (value) {
                r[2] |= 0x01;
                SetWord(r, 20, v);
            } else {
                r[2] &= static_cast<std::uint8_t>(~0x01);
            }
            break;
        case 50:
        case 51:
        case 52: {
            const std::uint16_t pair = PairOf(code);
            // A mask ANDed with its own negative leaves its lowest bit, and multiplying by that
            // bit shifts the value into place. For token 51 the pair is 0x0030 and the low bit
            // 0x0010, so value 2 sets 0x0020. Clamping to 0 to 3 keeps the product from spilling
            // into the neighbouring pairs.
            const std::uint16_t low = pair & static_cast<std::uint16_t>(-pair);
            const std::uint16_t bits = static_cast<std::uint16_t>(std::clamp(value, 0, 3));
            SetWord(r, 40, static_cast<std::uint16_t>((Word(r, 40) & ~pair) | (bits * low)));
            break;
        }
        case 89: {
            // Bits 0x10 and 0x08 exclude each other, so both are cleared first. Value 1 sets 0x10
            // and larger ones set 0x08, so 3 reads back as 2.
            std::uint16_t w = Word(r, 86) & ~0x18;
            if (value == 1)
                w |= 0x10;
            else if (value > 1)
                w |= 0x08;
            SetWord(r, 86, w);
            break;
        }
        case 90:
            // The value's two low bits move up by one place, to 0x02 and 0x04: value 3 sets 0x06.
            SetWord(r, 86, static_cast<std::uint16_t>((Word(r, 86) & ~0x06) | ((v & 1) << 1) |
                                                      ((v & 2) << 1)));
            break;
        default: return false;
        }
    }
    return true;
}

// Reads back what ApplyAttributeToken stored, undoing its scaling. Some values return changed: a
// halved 25 is stored as 12 and comes back as 24. An unknown code returns false and leaves *value
// untouched.
bool AttributeTokenValue(std::uint16_t code, const std::uint8_t* typeSpec,
                         const std::uint8_t* paraSpec, std::int32_t* value)
{
    const AttributeToken* t = Find(code);
    if (!t)
        return false;
    const std::uint8_t* r = t->record == R::Type ? typeSpec : paraSpec;
    // A byte field may be the record's last byte: only word fields are read as words.
    const bool byteField = t->mapping == M::Byte || t->mapping == M::FlagBit3;
    const std::uint16_t w = byteField ? 0 : Word(r, t->offset);
    switch (t->mapping) {
    // The cast through a signed 16-bit type restores negative values, so a stored 0xFFFF reads as
    // -1.
    case M::Word:
    case M::NotInStyle:
    case M::NonNegative: *value = static_cast<std::int16_t>(w); break;
    case M::Byte: *value = r[t->offset]; break;
    case M::HalfWord: *value = w * 2; break;
    case M::TenthWord: *value = static_cast<std::int16_t>(w) / 10; break;
    case M::StyleBits: *value = w; break;
    case M::Leading: *value = w == 0xFFFF ? -1 : w * 2; break;
    case M::FlagBit3: *value = (r[t->offset] & 0x08) ? 1 : 0; break;
    default:
        switch (code) {
        case 60: *value = static_cast<std::int16_t>(w); break;
        case 53: *value = (r[2] & 0x08) ? r[4] : 0; break;
        case 43: *value = (r[2] & 0x01) ? static_cast<std::int16_t>(w) : 0; break;
        case 50:
        case 51:
        case 52: {
            const std::uint16_t pair = PairOf(code);
            const std::uint16_t low = pair & static_cast<std::uint16_t>(-pair);
            *value = (Word(r, 40) & pair) / low;
            break;
        }
        case 89: *value = (w & 0x10) ? 1 : (w & 0x08) ? 2 : 0; break;
        case 90: *value = ((w >> 1) & 1) | ((w >> 1) & 2); break;
        default: return false;
        }
    }
    return true;
}

bool ApplyTypeByteToken(std::int32_t value, const std::uint8_t* payload, std::uint32_t size,
                        std::uint8_t* typeSpec)
{
    // The value is an offset from byte 33, so the largest one allowed reaches exactly the record's
    // last byte. Only the first payload byte is used.
    if (value < 0 || value > static_cast<std::int32_t>(kTypeSpecSize) - 34 || !payload || size == 0)
        return false;
    typeSpec[33 + value] = payload[0];
    return true;
}

// Gives back the code already holding this pair, or else claims the first free one. 0 means there
// is no table or no room, and the table is then unchanged.
std::uint8_t LeaderCodeOfPair(char a, char b, char (*leaders)[2])
{
    if (!leaders)
        return 0;
    std::uint8_t freeCode = 0;
    for (std::uint8_t code = kFirstCustomLeader; code < kLeaderCodes; ++code) {
        // The search goes on after a free slot is found, because the pair may already sit at a
        // higher code and would otherwise be entered twice. Two zeros mark a free slot and so
        // never count as a match.
        if (leaders[code][0] == a && leaders[code][1] == b && (a != 0 || b != 0))
            return code;
        if (freeCode == 0 && leaders[code][0] == 0 && leaders[code][1] == 0)
            freeCode = code;
    }
    if (freeCode != 0) {
        leaders[freeCode][0] = a;
        leaders[freeCode][1] = b;
    }
    return freeCode;
}

// Replaces the whole set of stops. A null payload counts as size 0 and leaves an empty set.
void ApplyTabToken(std::int32_t value, const std::uint8_t* payload, std::uint32_t size,
                   std::uint8_t* tabSpec, char (*leaders)[2])
{
    const std::uint32_t count = TableEntryCount(value, payload ? size : 0, kTabEntryBytes, 40);
    tabSpec[2] = 0;
    tabSpec[3] = static_cast<std::uint8_t>(count);
    // Clears stops left from a longer earlier set, which would otherwise remain behind the new
    // count.
    std::memset(tabSpec + 4, 0, kTabSpecSize - 4);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* e = payload + i * kTabEntryBytes;
        std::uint8_t* stop = tabSpec + 4 + i * 4;
        std::memcpy(stop, e, 3);
        // Leader codes below kFirstCustomLeader are kept as they are. Higher ones are numbers from
        // the sender's own table, so the leader is looked up by its character pair and gets a code
        // of this table.
        stop[3] = e[3] < kFirstCustomLeader
                      ? e[3]
                      : LeaderCodeOfPair(static_cast<char>(e[4]), static_cast<char>(e[5]), leaders);
    }
}

std::uint32_t TabTokenPayload(const std::uint8_t* tabSpec, std::uint8_t* out,
                              std::uint32_t capacity, const char (*leaders)[2])
{
    // Only whole entries are written: a capacity too small for all the stops shortens the list
    // instead of cutting an entry.
    const std::uint32_t count =
        std::min<std::uint32_t>({tabSpec[3], 40u, capacity / kTabEntryBytes});
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t* e = out + i * kTabEntryBytes;
        // The four stop bytes go out unchanged, leader code included; the pair follows so that the
        // reader can map a custom leader to its own code.
        std::memcpy(e, tabSpec + 4 + i * 4, 4);
        e[4] = e[5] = 0;
        if (leaders && e[3] >= kFirstCustomLeader && e[3] < kLeaderCodes) {
            e[4] = static_cast<std::uint8_t>(leaders[e[3]][0]);
            e[5] = static_cast<std::uint8_t>(leaders[e[3]][1]);
        }
    }
    return count * kTabEntryBytes;
}

std::uint32_t TableEntryCount(std::int32_t value, std::uint32_t size, std::uint32_t entryBytes,
                              std::uint32_t limit)
{
    if (value <= 0 || entryBytes == 0)
        return 0;
    // The smallest of the claimed count, the whole entries present and the limit. A claim of 5
    // with 20 bytes of 6-byte entries gives 3.
    return std::min({static_cast<std::uint32_t>(value), size / entryBytes, limit});
}

std::uint32_t IndexEntryLevels(std::int32_t value, std::uint32_t size)
{
    // Must come before the subtraction, which is unsigned and would wrap to a huge size for a
    // short payload.
    if (size < kIndexHeadBytes)
        return 0;
    return TableEntryCount(value, size - kIndexHeadBytes, kIndexLevelBytes, kMaxIndexLevels);
}

std::uint32_t TextTokenLength(std::int32_t value, std::uint32_t size)
{
    // The value is one more than the number of text bytes: 6 means 5 bytes, or 3 if the payload
    // holds only 3.
    if (value <= 1)
        return 0;
    return std::min(static_cast<std::uint32_t>(value - 1), size);
}

std::int32_t StyleKeyOfName(HSTORELIST styles, const std::uint8_t* name, std::uint32_t size)
{
    if (!styles || !name || size == 0)
        return kNoStyleKey;
    // The payload need not end in a zero byte, so at most 31 bytes are copied, and the next line
    // cuts the copy at the first zero.
    std::string text(reinterpret_cast<const char*>(name), std::min<std::uint32_t>(size, 31));
    text.resize(std::strlen(text.c_str()));
    std::int32_t index = -1;
    if (text.empty() || FindStyleByName(styles, text.c_str(), &index) != lc::kNoErr || index < 0)
        return kNoStyleKey;
    const std::uint8_t* record = FSLockElement(styles, index, 0);
    if (!record)
        return kNoStyleKey;
    StyleRecord style{};
    ReadStyleRecord(record, &style);
    return style.key;
}

// The buffer must hold the full size of the record's name field. A style with an empty name
// returns false, although the buffer has been written by then.
bool StyleNameOfKey(HSTORELIST styles, std::int32_t key, char* out)
{
    std::int32_t index = -1;
    StyleRecord style{};
    if (!styles || key == kNoStyleKey || ReadStyleByKey(styles, key, &index, &style) != lc::kNoErr)
        return false;
    std::memcpy(out, style.name, sizeof style.name);
    out[sizeof style.name - 1] = '\0';
    return out[0] != '\0';
}

std::int32_t ParaStyleKey(const std::uint8_t* paraSpec)
{
    std::int32_t key = 0;
    // The key starts at byte 6, which is not a multiple of four, hence the byte copy.
    std::memcpy(&key, paraSpec + 6, 4);
    return key;
}

void SetParaStyleKey(std::uint8_t* paraSpec, std::int32_t key)
{
    std::memcpy(paraSpec + 6, &key, 4);
}

namespace {

// The index of the first colour of `colors` named exactly `name` (hidden ones too when
// `hidden`), -1 when there is none.
std::int16_t FindColorOfName(HSTORELIST colors, const std::uint8_t* name, std::uint32_t size,
                             bool hidden)
{
    constexpr std::uint16_t kColorHidden = 0x0004;
    if (!colors || !name)
        return -1;
    std::uint32_t length = 0;
    while (length < size && length < 31 && name[length] != 0)
        ++length;
    const std::string wanted(reinterpret_cast<const char*>(name), length);
    const std::uint32_t count = FSGetListElementCount(colors);
    // The bound keeps the index within the signed 16-bit result. A failed read ends the search as
    // not found.
    for (std::uint32_t i = 0; i < count && i < 0x7FFF; ++i) {
        ColorRecord color{};
        if (FSReadBytes(colors, i, 1, &color) != lc::kNoErr)
            break;
        const std::uint16_t flags = color.flags;
        if ((hidden || (flags & kColorHidden) == 0) &&
            wanted == std::string(color.name, strnlen(color.name, sizeof color.name)))
            return static_cast<std::int16_t>(i);
    }
    return -1;
}

}  // namespace

// Hidden colours are passed over, so a name that only a hidden colour bears gives
// kDefaultTextColor, as an unknown name does.
std::int16_t ColorIndexOfName(HSTORELIST colors, const std::uint8_t* name, std::uint32_t size)
{
    const std::int16_t index = FindColorOfName(colors, name, size, false);
    return index == -1 ? kDefaultTextColor : index;
}

bool ColorNameTaken(HSTORELIST colors, const char* name)
{
    // Hidden colours count here, since their names are in use too. Only the first 31 characters
    // are compared.
    return FindColorOfName(colors, reinterpret_cast<const std::uint8_t*>(name), 32, true) != -1;
}

bool ColorNameOfIndex(HSTORELIST colors, std::int16_t index, char* out)
{
    ColorRecord color{};
    if (!colors || index < 0 || static_cast<std::uint32_t>(index) >= FSGetListElementCount(colors) ||
        FSReadBytes(colors, static_cast<std::uint32_t>(index), 1, &color) != lc::kNoErr)
        return false;
    std::memcpy(out, color.name, sizeof color.name);
    out[31] = '\0';
    return true;
}

namespace {
constexpr std::size_t kEntryNameBytes = 32;
constexpr std::size_t kEntryModelAt = 32;
constexpr std::size_t kEntryComponentsAt = 33;
}  // namespace

// An entry is 32 name bytes, a model byte and four 16-bit components, low byte first, from byte
// 33. A cut-off last entry or an empty name returns false and leaves *out untouched.
bool ReadColorTableEntry(const std::uint8_t* payload, std::uint32_t size, std::uint32_t index,
                         ColorTableEntry* out)
{
    if (!payload || index >= size / kColorEntryBytes)
        return false;
    const std::uint8_t* entry = payload + static_cast<std::size_t>(index) * kColorEntryBytes;
    if (entry[0] == 0)
        return false;
    *out = ColorTableEntry{};
    std::memcpy(out->name, entry, kEntryNameBytes);
    out->name[kEntryNameBytes - 1] = '\0';
    out->model = entry[kEntryModelAt];
    // Components start at an odd offset and have a fixed byte order, so they are built from single
    // bytes: 0x34, 0x12 gives 0x1234.
    for (std::size_t i = 0; i < 4; ++i)
        out->components[i] = static_cast<std::uint16_t>(entry[kEntryComponentsAt + 2 * i] |
                                                        entry[kEntryComponentsAt + 2 * i + 1] << 8);
    return true;
}

bool WriteColorTableEntry(HSTORELIST colors, std::int16_t index, std::uint8_t* out)
{
    ColorRecord color{};
    if (!colors || index < 0 || static_cast<std::uint32_t>(index) >= FSGetListElementCount(colors) ||
        FSReadBytes(colors, static_cast<std::uint32_t>(index), 1, &color) != lc::kNoErr ||
        color.name[0] == '\0')
        return false;
    std::memset(out, 0, kColorEntryBytes);
    std::memcpy(out, color.name, kEntryNameBytes);
    out[kEntryNameBytes - 1] = 0;
    std::uint16_t components[4] = {};
    const std::uint16_t model = color.model;
    // Both RGB models are written as plain RGB, with the 8-bit components widened to 16 bits.
    // Models other than these and CMYK go out as CMYK, taken from the colour's separation values.
    if (model == kColorModelRgb || model == kColorModelRgbLike) {
        out[kEntryModelAt] = static_cast<std::uint8_t>(kColorModelRgb);
        Rgb8To16Bit(components, color.components[0], color.components[1], color.components[2]);
    } else if (model == kColorModelCmyk) {
        out[kEntryModelAt] = static_cast<std::uint8_t>(kColorModelCmyk);
        std::memcpy(components, color.components, sizeof components);
    } else {
        out[kEntryModelAt] = static_cast<std::uint8_t>(kColorModelCmyk);
        std::memcpy(components, color.separationCmyk, sizeof components);
    }
    for (std::size_t i = 0; i < 4; ++i) {
        out[kEntryComponentsAt + 2 * i] = static_cast<std::uint8_t>(components[i] & 0xFF);
        out[kEntryComponentsAt + 2 * i + 1] = static_cast<std::uint8_t>(components[i] >> 8);
    }
    return true;
}
