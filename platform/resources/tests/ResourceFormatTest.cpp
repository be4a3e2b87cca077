/*
 * Builds small resource images in memory, parses them back and looks entries up, then damages
 * copies and expects the parser to refuse them. SampleImage turns one sample content into bytes,
 * and several tests start from a fresh copy of those bytes. Structural damage is written at a
 * fixed byte offset and then resealed, because a stale checksum would hide the check under test.
 * Those offsets depend on how many entries the sample has and on their sorted order, so a change
 * to the sample moves them.
 */
#include "platform/resources/ResourceFormat.h"

#include "platform/base/ByteOrder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lc {
namespace {

// The entries stand out of order here, while the built tables are sorted. Strings come out by
// group and then id: 0/10, 0/20, 3/10. Data comes out by type, integer ids ahead of names: 301/7,
// 301/104, 302/5, then the two named ones. RefusesEveryDamagedField picks entries by these
// positions.
ResContent SampleContent()
{
    ResContent content;
    content.codePage = 949;
    content.strings = {
        {0, 20, "twenty"},
        {0, 10, "ten"},
        {3, 10, "\xED\x95\x9C\xEA\xB8\x80"},  // "한글"
    };
    content.data = {
        {301, 104, "", {1, 2, 3}},
        {302, 0, "Prolog", {'%', '!'}},
        {301, 7, "", {9}},
        {302, 0, "Pro", {}},
        {302, 5, "", {4, 4}},
    };
    return content;
}

std::vector<std::uint8_t> SampleImage()
{
    std::vector<std::uint8_t> bytes;
    // EXPECT is needed here because ASSERT returns without a value, which does not compile in a
    // function that returns a vector.
    EXPECT_EQ(BuildResImage(SampleContent(), &bytes), kNoErr);
    return bytes;
}

// Makes a damaged image look intact to the checksum, so that the structural checks behind
// it are the ones that must refuse it.
void Reseal(std::vector<std::uint8_t>* bytes)
{
    // The checksum field sits at offset 12 and covers the bytes from kResChecksumStart to the end.
    // Call this after the last edit, since a later change in that range makes the checksum stale
    // again.
    StoreLE32(bytes->data() + 12,
              ResCrc32(std::span<const std::uint8_t>(*bytes).subspan(kResChecksumStart)));
}

TEST(ResourceFormat, Crc32MatchesTheKnownCheckValue)
{
    const char* text = "123456789";
    // The length 9 leaves out the literal's terminating NUL, which would change the result.
    EXPECT_EQ(ResCrc32({reinterpret_cast<const std::uint8_t*>(text), 9}), 0xCBF43926u);
    EXPECT_EQ(ResCrc32({}), 0u);
}

TEST(ResourceFormat, RoundTripsSortedTables)
{
    const std::vector<std::uint8_t> bytes = SampleImage();
    ResImage image;
    ASSERT_EQ(ParseResImage(bytes, &image), kNoErr);
    EXPECT_EQ(image.header.codePage, 949u);
    ASSERT_EQ(image.strings.size(), 3u);
    ASSERT_EQ(image.data.size(), 5u);

    const std::int64_t ten = FindResString(image, 0, 10);
    // A failed lookup gives -1, which would turn into a huge index in the cast below, so the test
    // must stop here.
    ASSERT_GE(ten, 0);
    const ResStringEntry& entry = image.strings[static_cast<std::size_t>(ten)];
    // Entry offsets count from the start of the image, not from the end of the tables.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + entry.offset, entry.length),
              "ten");
    EXPECT_GE(FindResString(image, 3, 10), 0);
    EXPECT_EQ(FindResString(image, 0, 11), -1);
    EXPECT_EQ(FindResString(image, 1, 10), -1);

    struct Case { std::uint16_t type; std::uint16_t id; const char* name; std::uint32_t size; };
    const Case found[] = {
        {301, 104, nullptr, 3}, {301, 7, nullptr, 1}, {302, 5, nullptr, 2},
        {302, 0, "Prolog", 2}, {302, 0, "Pro", 0},
    };
    for (const Case& c : found) {
        SCOPED_TRACE(c.name ? c.name : std::to_string(c.id));
        // A null name in a case selects the lookup by integer id. Both lookups also take the image
        // bytes, since an entry holds only the offset and length of its name.
        const std::int64_t index = c.name ? FindNamedResData(image, bytes, c.type, c.name)
                                          : FindResData(image, bytes, c.type, c.id);
        ASSERT_GE(index, 0);
        const ResDataEntry& data = image.data[static_cast<std::size_t>(index)];
        EXPECT_EQ(data.dataSize, c.size);
        // This also holds for "Pro", which has no data bytes at all.
        EXPECT_EQ(data.dataOffset % kResDataAlignment, 0u);
    }
    EXPECT_EQ(FindNamedResData(image, bytes, 302, "prolog"), -1) << "names are case-sensitive";
    // Names must match over their whole length: "Prologue" begins with the stored "Prolog", and
    // "Pro" above must find its own entry and not the longer one.
    EXPECT_EQ(FindNamedResData(image, bytes, 302, "Prologue"), -1);
    EXPECT_EQ(FindNamedResData(image, bytes, 301, "Prolog"), -1) << "other type";
    EXPECT_EQ(FindResData(image, bytes, 302, 0), -1) << "a name is not id 0";
}

TEST(ResourceFormat, BuilderRefusesWhatReadersWouldRefuse)
{
    struct Case { ResContent content; const char* what; };
    const std::string longName(256, 'n');
    // The explicit length 3 keeps the NUL inside the string, where a plain literal would end at
    // "a". The bytes C0 AF are an overlong form of a slash, which UTF-8 forbids. The long name has
    // 256 bytes, one above the limit.
    const Case cases[] = {
        {{949, {{0, 1, "a"}, {0, 1, "b"}}, {}}, "duplicate string"},
        {{949, {}, {{10, 3, "", {}}, {10, 3, "", {1}}}}, "duplicate data id"},
        {{949, {}, {{10, 0, "X", {}}, {10, 0, "X", {1}}}}, "duplicate data name"},
        {{949, {{0, 1, std::string("a\0b", 3)}}, {}}, "NUL inside a string"},
        {{949, {{0, 1, "\xC0\xAF"}}, {}}, "not UTF-8"},
        {{949, {}, {{10, 0, longName, {}}}}, "name longer than 255"},
        {{949, {}, {{10, 0, "tab\there", {}}}}, "control byte in a name"},
        {{949, {}, {{10, 0, "\xED\x95\x9C", {}}}}, "non-ASCII name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting with one byte in the output shows that a refusal empties it, rather than
        // leaving what the caller had there.
        std::vector<std::uint8_t> out = {1};
        EXPECT_EQ(BuildResImage(c.content, &out), kErrRefused);
        EXPECT_TRUE(out.empty());
    }
    // The same key in different groups or types is no duplicate.
    std::vector<std::uint8_t> out;
    EXPECT_EQ(BuildResImage({949, {{0, 1, "a"}, {1, 1, "b"}}, {{10, 1, "", {}}, {11, 1, "", {}}}}, &out),
              kNoErr);
}

TEST(ResourceFormat, RefusesEveryDamagedField)
{
    const std::vector<std::uint8_t> good = SampleImage();
    // Offsets into the sample: header 40 bytes, 3 string entries of 12, 5 data entries of 20.
    constexpr std::size_t kStrings = 40;
    // The data table starts at 40 + 36 = 76 and its five entries end at 176, where the texts and
    // data can begin.
    constexpr std::size_t kData = 40 + 3 * 12;
    const std::uint32_t fileSize = static_cast<std::uint32_t>(good.size());
    struct Case {
        std::size_t at;
        int width;   // 2 or 4 bytes
        std::uint32_t value;
        const char* what;
    };
    // Sums must not wrap in 32 bits: a name offset of 0xFFFFFFFE plus the 6 bytes of "Prolog"
    // would come to 4 and look valid. A string count of 4 ends its table at 40 + 48 = 88, inside
    // the data table at 76. Writing 10 over the second string's id 20 gives the key 0/10 twice.
    const Case cases[] = {
        {6, 2, 32, "header size"},
        {8, 4, fileSize + 1, "file size past the end"},
        {8, 4, fileSize - 1, "file size short of the end"},
        {20, 4, 4, "string count past the data table"},
        {20, 4, 0x40000000u, "huge string count"},
        {24, 4, 44, "string table moved"},
        {28, 4, 6, "data count one more"},
        {28, 4, 0xFFFFFFFFu, "huge data count"},
        {32, 4, 40, "data table over the string table"},
        {36, 4, 1, "reserved word"},
        {kStrings + 4, 4, 0, "string text in the header"},
        {kStrings + 4, 4, kData, "string text in the data table"},
        {kStrings + 4, 4, fileSize, "string text at the end"},
        {kStrings + 8, 4, 0xFFFFFFF0u, "string length wraps"},
        {kStrings + 0, 2, 9, "strings out of order"},
        {kStrings + 12 + 2, 2, 10, "duplicate string"},
        {kData + 4, 2, 0x0002, "unknown data flag"},
        {kData + 20 + 12, 4, fileSize - 1, "data past the end"},
        {kData + 16, 4, 0xFFFFFFFFu, "data size wraps"},
        {kData + 8, 4, 8, "integer id with a name offset"},
        {kData + 6, 2, 1, "integer id with a name length"},
        {kData + 0, 2, 400, "data out of order"},
        {kData + 3 * 20 + 6, 2, 0, "empty name"},
        {kData + 3 * 20 + 2, 2, 1, "named resource with an id"},
        {kData + 4 * 20 + 8, 4, 0xFFFFFFFEu, "name offset past the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = good;
        if (c.width == 2)
            StoreLE16(bytes.data() + c.at, static_cast<std::uint16_t>(c.value));
        else
            StoreLE32(bytes.data() + c.at, c.value);
        ASSERT_NE(bytes, good) << "the case must change something";
        Reseal(&bytes);
        ResImage image;
        EXPECT_EQ(ParseResImage(bytes, &image), kErrResDamaged);
        // Refusal must not leave the tables partly filled, even when the fault lies in the last
        // entry.
        EXPECT_TRUE(image.strings.empty() && image.data.empty());
    }
}

TEST(ResourceFormat, RefusesBadBytesInTextsAndNames)
{
    const std::vector<std::uint8_t> good = SampleImage();
    ResImage image;
    ASSERT_EQ(ParseResImage(good, &image), kNoErr);
    // The entries refer to offsets in the good image. They stay right for the damaged copies,
    // because one overwritten byte moves nothing.
    const ResStringEntry& korean = image.strings[static_cast<std::size_t>(FindResString(image, 3, 10))];
    const ResDataEntry& prolog = image.data[static_cast<std::size_t>(FindNamedResData(image, good, 302, "Prolog"))];
    struct Case { std::size_t at; std::uint8_t byte; const char* what; };
    // The first case turns ED 95 9C into ED 20 9C, where a space stands in place of a continuation
    // byte.
    const Case cases[] = {
        {korean.offset + 1, 0x20, "broken UTF-8 sequence"},
        {korean.offset, 0x00, "NUL in a string"},
        {prolog.nameOffset + 2, 0x0A, "line feed in a name"},
        {prolog.nameOffset, 0xC3, "non-ASCII name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = good;
        bytes[c.at] = c.byte;
        Reseal(&bytes);
        ResImage damaged;
        EXPECT_EQ(ParseResImage(bytes, &damaged), kErrResDamaged);
    }
}

TEST(ResourceFormat, RefusesWrongMagicVersionAndChecksum)
{
    const std::vector<std::uint8_t> good = SampleImage();
    ResImage image;

    std::vector<std::uint8_t> bytes = good;
    bytes[0] = 'X';
    Reseal(&bytes);
    EXPECT_EQ(ParseResImage(bytes, &image), kErrResDamaged) << "magic";

    bytes = good;
    // A resealed image with version 2 must report its version, so callers can tell an unsupported
    // format from a damaged file.
    StoreLE16(bytes.data() + 4, 2);
    Reseal(&bytes);
    EXPECT_EQ(ParseResImage(bytes, &image), kErrResVersion);

    bytes = good;
    // There is no Reseal here or in the next case, because the checksum comparison itself is under
    // test.
    bytes.back() ^= 0x01;
    EXPECT_EQ(ParseResImage(bytes, &image), kErrResDamaged) << "one flipped data bit";

    bytes = good;
    StoreLE32(bytes.data() + 12, LoadLE32(good.data() + 12) ^ 0x80000000u);
    EXPECT_EQ(ParseResImage(bytes, &image), kErrResDamaged) << "checksum field itself";

    EXPECT_EQ(ParseResImage({}, &image), kErrResDamaged) << "empty";
}

TEST(ResourceFormat, EmptyContentMakesAValidFile)
{
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(BuildResImage(ResContent{}, &bytes), kNoErr);
    // With no entries there are no tables, texts or padding, so the file is the 40-byte header
    // alone.
    EXPECT_EQ(bytes.size(), sizeof(ResFileHeader));
    ResImage image;
    ASSERT_EQ(ParseResImage(bytes, &image), kNoErr);
    EXPECT_EQ(FindResString(image, 0, 0), -1);
    EXPECT_EQ(FindResData(image, bytes, 0, 0), -1);
}

}  // namespace
}  // namespace lc
