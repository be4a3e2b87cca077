/*
 * Runs TranslateRecord over byte buffers and compares the results with native records, so that the
 * conversion from the other platform's high-byte-first layout is pinned down type by type. Record
 * sizes come from the store description through RecordSizes, and fixture pairs supply whole
 * foreign and native runs. Hand-built records then probe bounds, bit fields, index topics and
 * fonts. Recording callbacks are registered as services to see what TranslateRecord hands out and
 * when; they write to function-local statics, which each test resets before use. The last tests
 * reach the translation through a store description and a real store file.
 */
#include "store/TranslateRecord.h"

#include "store/StoreDescription.h"
#include "store/services/ColorServices.h"
#include "store/services/DialogsServices.h"
#include "store/services/ExchangeServices.h"
#include "store/services/FontMapServices.h"
#include "store/tests/ServiceDoubles.h"

#include "platform/base/ByteOrder.h"
#include "platform/memory/FileSpec.h"
#include "platform/store/Store.h"
#include "platform/store/StoreFileInternal.h"
#include "platform/store/tests/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A colour reduction a test can predict: each component's high byte.
void HighBytes(std::uint8_t* out, std::uint16_t red, std::uint16_t green, std::uint16_t blue)
{
    out[0] = static_cast<std::uint8_t>(red >> 8);
    out[1] = static_cast<std::uint8_t>(green >> 8);
    out[2] = static_cast<std::uint8_t>(blue >> 8);
    // The fourth byte is written as well, so the whole output is determined by the input: red
    // 0x1234 gives 0x12 in byte 0 and byte 3 is 0.
    out[3] = 0;
}

// Every test starts with owners that leave their fields as read (the colour code reducing by
// HighBytes) and no font mapping, and ends with no table registered.
class TranslateRecordTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Clearing first makes the starting point the same whatever ran before. A failed ASSERT in
        // here makes gtest skip the test body, so no test runs with half of its owners.
        UnregisterAllServices();
        ColorServices color = servicetest::QuietColor();
        color.rgbTo8Bit = &HighBytes;
        ASSERT_EQ(RegisterServices(color), lc::kNoErr);
        ASSERT_EQ(RegisterServices(servicetest::QuietDialogs()), lc::kNoErr);
        ASSERT_EQ(RegisterServices(servicetest::QuietExchange()), lc::kNoErr);
    }
    void TearDown() override { UnregisterAllServices(); }
};

// Returns the whole file as bytes, or an empty vector when the variable or the file is missing.
// Both cases are also reported as failures here, but execution goes on, so a caller that needs
// data has to check for an empty result itself.
Bytes ReadFixture(const std::string& name)
{
    const char* data = std::getenv("LC_TEST_DATA");
    EXPECT_NE(data, nullptr) << "LC_TEST_DATA is not set";
    if (!data)
        return {};
    // Binary mode keeps line-end bytes as they are on platforms that would otherwise translate
    // them and change the record length.
    std::ifstream in(std::string(data) + "/byteorder/" + name, std::ios::binary);
    EXPECT_TRUE(in) << "missing fixture " << name;
    // The stream-buffer iterators copy raw bytes without skipping white space, which ordinary
    // extraction would do. A stream that failed to open yields no bytes.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The record sizes of the extended publication record set, as the store description gives
// them to the store library: the sizes of the runs the translation is handed.
std::vector<std::uint16_t> RecordSizes()
{
    STOREDESC desc{};
    // Types without a table entry keep size 1. Callers divide and take remainders by these sizes,
    // so no slot is left at zero by default, and unknown types still get a run of at least one
    // byte.
    std::vector<std::uint16_t> sizes(256, 1);
    if (BuildStoreTypeTable(&desc, true) != lc::kNoErr) {
        ADD_FAILURE() << "no record-type table";
        return sizes;
    }
    // The table starts at kFirstRecordType, not at type 0, so entry i describes type
    // kFirstRecordType + i. The result can be indexed directly by type number.
    for (std::uint8_t i = 0; i < desc.typeCount; ++i)
        sizes[kFirstRecordType + i] = desc.types[i].recordSize;
    FreeStoreDesc(&desc);
    return sizes;
}

// The native fixtures hold every owner's fields as read; the colour code reduces a custom
// layer colour (kind 27) to bytes, here by HighBytes.
Bytes WithOwnersApplied(std::uint8_t type, Bytes native)
{
    // Of the fixture types, only 49 has fields that the owners registered in SetUp change, so
    // every other native fixture is already the expected result.
    if (type != 49)
        return native;
    // The bound tests for a full 46-byte record, so a short or empty fixture is never read past
    // its end.
    for (std::size_t at = 0; at + 46 <= native.size(); at += 46) {
        if (lc::LoadLE16(native.data() + at + 34) != 27)
            continue;
        // The components stay 16-bit words and just lose their low byte: 0xFF00 becomes 0x00FF,
        // stored as FF 00.
        for (const std::size_t word : {36u, 38u, 40u})
            lc::StoreLE16(native.data() + at + word,
                          static_cast<std::uint16_t>(lc::LoadLE16(native.data() + at + word) >> 8));
    }
    return native;
}

// Derives the record count from the run length. The division drops a partial last record and the
// count has to fit 16 bits, so the run should be a whole number of records; recordSize must not be
// zero.
std::int16_t Translate(std::uint8_t type, Bytes& run, std::uint16_t recordSize)
{
    return TranslateRecord(type, run.data(), static_cast<std::uint16_t>(run.size() / recordSize));
}

// Bytes [first, last] of each record.
struct ByteRange {
    // Both ends are included and count from the start of a record, so {2, 5} covers four bytes.
    std::uint16_t first;
    std::uint16_t last;
};

// ---- Fixtures of every converted type ----------------------------------------------------

struct FixtureCase {
    // The stem of the two fixture files, read with .foreign and .native added. It is separate from
    // the type because one type can have several fixtures, as 41 does.
    const char* name;
    std::uint8_t type;
    // The bytes of a record that a second translation does not bring back; empty when the
    // translation is its own inverse for the type.
    std::vector<ByteRange> oneWay;
};

const std::vector<FixtureCase>& FixtureCases()
{
    static const std::vector<FixtureCase> cases = {
        {"type05", 5, {}},
        {"type06", 6, {}},
        {"type07", 7, {}},
        {"type09", 9, {{2, 5}}},     // the kind and flags bit-field words
        {"type11", 11, {}},
        {"type12", 12, {}},
        {"type16", 16, {}},
        {"type17", 17, {}},
        {"type18", 18, {}},
        {"type19", 19, {{64, 65}}},  // impossible character-set and pitch bytes are replaced
        {"type20", 20, {}},
        {"type21", 21, {{32, 35}, {38, 87}}},  // flag fields; ink-mix slots under a swapped model
        {"type24", 24, {}},
        {"type25", 25, {}},
        {"type26", 26, {{24, 25}}},  // the story flags
        {"type27", 27, {}},
        {"type28", 28, {}},
        {"type30", 30, {{4, 7}, {9, 9}, {14, 17}, {278, 293}}},  // spec fields cleared
        {"type31", 31, {{2, 57}}},   // directory counts, read as a topic the second time
        {"type32", 32, {}},
        {"type33", 33, {}},
        {"type37", 37, {}},
        {"type40", 40, {}},
        {"type41", 41, {}},
        {"type41-short", 41, {}},
        {"type44", 44, {}},
        {"type45", 45, {{4, 5}, {492, 493}}},  // file and colour flags with multi-bit fields
        {"type47", 47, {}},
        {"type48", 48, {}},
        {"type49", 49, {{36, 41}}},  // a custom colour is reduced to bytes
        {"type50", 50, {}},
        {"type51", 51, {}},
        {"type52", 52, {}},
    };
    return cases;
}

// Takes an offset within one record, so callers reduce a run offset by the record size first. With
// {2, 5}, offset 5 is inside and 6 is not; an empty list gives false for every offset.
bool InOneWayRange(const FixtureCase& c, std::size_t offset)
{
    for (const ByteRange& range : c.oneWay) {
        if (offset >= range.first && offset <= range.last)
            return true;
    }
    return false;
}

TEST_F(TranslateRecordTest, TurnsForeignFixturesIntoTheirNativeRecords)
{
    const std::vector<std::uint16_t> sizes = RecordSizes();
    for (const FixtureCase& c : FixtureCases()) {
        SCOPED_TRACE(c.name);
        // The foreign run is converted in place, so it is a mutable copy, while the expected bytes
        // stay constant.
        Bytes run = ReadFixture(std::string(c.name) + ".foreign");
        const Bytes native =
            WithOwnersApplied(c.type, ReadFixture(std::string(c.name) + ".native"));
        ASSERT_FALSE(run.empty());
        ASSERT_EQ(run.size(), native.size());
        // Translate would silently leave out a partial last record, so a fixture of the wrong
        // length is stopped here, before it can look like a conversion error.
        ASSERT_EQ(run.size() % sizes[c.type], 0u);
        EXPECT_NE(run, native) << "a fixture with nothing to convert shows nothing";
        EXPECT_EQ(Translate(c.type, run, sizes[c.type]), 0);
        EXPECT_EQ(run, native);
    }
}

// Where a conversion merely moves bytes or mirrored fields, doing it again undoes it: 01 02 03 04
// becomes 04 03 02 01 and then 01 02 03 04 again. This needs no native fixture, so it checks the
// converters independently of those files.
TEST_F(TranslateRecordTest, TranslatingTwiceRestoresAllButTheOneWayFields)
{
    const std::vector<std::uint16_t> sizes = RecordSizes();
    for (const FixtureCase& c : FixtureCases()) {
        SCOPED_TRACE(c.name);
        const Bytes foreign = ReadFixture(std::string(c.name) + ".foreign");
        Bytes run = foreign;
        const std::uint16_t size = sizes[c.type];
        EXPECT_EQ(Translate(c.type, run, size), 0);
        EXPECT_EQ(Translate(c.type, run, size), 0);
        bool anyOneWayDiffers = false;
        for (std::size_t at = 0; at < run.size(); ++at) {
            // One-way bytes are pooled into a single flag rather than checked singly, because some
            // of them may happen to come back equal. Outside those ranges every byte must be
            // restored exactly.
            if (InOneWayRange(c, at % size))
                anyOneWayDiffers = anyOneWayDiffers || run[at] != foreign[at];
            else
                EXPECT_EQ(run[at], foreign[at]) << "byte " << at % size << " of record "
                                                << at / size;
        }
        // The fixtures exercise every one-way field, so each listed type shows it.
        EXPECT_EQ(anyOneWayDiffers, !c.oneWay.empty());
    }
}

// ---- Bounds -------------------------------------------------------------------------------

TEST_F(TranslateRecordTest, TouchesNothingOutsideTheRunOfAnyType)
{
    const std::vector<std::uint16_t> sizes = RecordSizes();
    constexpr std::uint8_t kGuard = 0xA5;
    constexpr std::size_t kGuardBytes = 8;
    // The loop variable is an int because an 8-bit counter would wrap from 255 to 0 and the loop
    // would not end.
    for (int type = 0; type < 256; ++type) {
        for (std::uint16_t count = 1; count <= 3; ++count) {
            SCOPED_TRACE(testing::Message() << "type " << type << ", " << count << " records");
            const std::size_t runBytes = std::size_t{sizes[type]} * count;
            // Exactly the run's bytes on the heap, so that the sanitizer build sees any
            // overrun, followed by guard bytes that the release build checks.
            Bytes exact(runBytes);
            // The pattern depends on both offset and type, so neighbouring bytes differ and a swap
            // is visible in the comparison below.
            for (std::size_t i = 0; i < runBytes; ++i)
                exact[i] = static_cast<std::uint8_t>(i * 37 + type);
            Bytes guarded = exact;
            guarded.insert(guarded.end(), kGuardBytes, kGuard);
            // Putting the front guard in place shifts the run to offset kGuardBytes. A 12-byte run
            // then occupies bytes 8 to 19, with guards at 0 to 7 and 20 to 27.
            guarded.insert(guarded.begin(), kGuardBytes, kGuard);
            // Zero is expected for all 256 types because SetUp has registered the owners; types 7,
            // 16, 24 and 49 are refused without them.
            EXPECT_EQ(TranslateRecord(static_cast<std::uint8_t>(type), exact.data(), count), 0);
            EXPECT_EQ(TranslateRecord(static_cast<std::uint8_t>(type),
                                      guarded.data() + kGuardBytes, count),
                      0);
            for (std::size_t i = 0; i < kGuardBytes; ++i) {
                EXPECT_EQ(guarded[i], kGuard);
                EXPECT_EQ(guarded[kGuardBytes + runBytes + i], kGuard);
            }
            // Both buffers began with the same run, so equal results show that the outcome depends
            // neither on where the run lies nor on the bytes around it.
            EXPECT_TRUE(std::equal(exact.begin(), exact.end(), guarded.begin() + kGuardBytes));
        }
    }
}

TEST_F(TranslateRecordTest, PrintRecordConversionStaysInsideTheRecord)
{
    // Two print records back to back: the first record's conversion must not reach the
    // second record's first byte, which is the low byte of its job flags.
    Bytes run(2 * 524, 0);
    // The last four bytes of the first record form one 32-bit field. Four different values make a
    // partial or shifted reversal visible: 11 22 33 44 has to become 44 33 22 11.
    run[520] = 0x11;
    run[521] = 0x22;
    run[522] = 0x33;
    run[523] = 0x44;
    run[524] = 0x00;  // second record, job flags 0x0080 stored high byte first...
    run[525] = 0x80;  // ...mirrors to 0x0100
    EXPECT_EQ(TranslateRecord(45, run.data(), 2), 0);
    EXPECT_EQ(run[520], 0x44);
    EXPECT_EQ(run[521], 0x33);
    EXPECT_EQ(run[522], 0x22);
    EXPECT_EQ(run[523], 0x11);
    // Mirroring takes bit 7 to bit 8, so the flags become 0x0100, whose low byte comes first in
    // memory: 00, then 01. A reversal reaching one byte too far would disturb this word.
    EXPECT_EQ(run[524], 0x00);
    EXPECT_EQ(run[525], 0x01);
}

TEST_F(TranslateRecordTest, TypesWithoutConverterAreLeftAsTheyAre)
{
    // None of these types appears in FixtureCases. A type that gains a converter has to leave this
    // list and get a fixture there.
    const std::uint8_t untouched[] = {0, 1, 3, 4, 8, 10, 13, 14, 15, 22, 23, 29, 34, 35, 36,
                                      38, 39, 42, 43, 46, 53, 54, 100, 255};
    Bytes run(3 * 2474);
    for (std::size_t i = 0; i < run.size(); ++i)
        run[i] = static_cast<std::uint8_t>(i * 13 + 7);
    // The run is not refilled between types, so the first type that changes it also makes the
    // later ones fail; the earliest trace names the culprit.
    const Bytes before = run;
    for (const std::uint8_t type : untouched) {
        SCOPED_TRACE(testing::Message() << "type " << int(type));
        EXPECT_EQ(TranslateRecord(type, run.data(), 3), 0);
        EXPECT_EQ(run, before);
    }
}

TEST_F(TranslateRecordTest, EmptyRunsDoNothing)
{
    // Type 25 has a converter, as its fixture shows, so unchanged bytes here come from the empty
    // run and not from the type. The null pointer and the zero count are tried separately, since
    // either alone has to be enough.
    Bytes record(258, 0x5A);
    EXPECT_EQ(TranslateRecord(25, nullptr, 4), 0);
    EXPECT_EQ(TranslateRecord(25, record.data(), 0), 0);
    EXPECT_EQ(record, Bytes(258, 0x5A));
}

TEST_F(TranslateRecordTest, ByteStreamRunsShorterThanTwoWordsConvertOnlyWholeWords)
{
    // The count for type 41 is in bytes. One byte holds no whole word and stays; two bytes form
    // one word and are swapped; the third lies outside both runs and must keep its value.
    Bytes one = {0x01, 0x02, 0x03};
    EXPECT_EQ(TranslateRecord(41, one.data(), 1), 0);
    EXPECT_EQ(one, (Bytes{0x01, 0x02, 0x03}));
    EXPECT_EQ(TranslateRecord(41, one.data(), 2), 0);
    EXPECT_EQ(one, (Bytes{0x02, 0x01, 0x03}));
}

// ---- Bit-field words ----------------------------------------------------------------------

struct WordCase {
    // One stored word with its expected native value. The offset is from the start of the record,
    // and the rest of the record is zero.
    std::uint8_t type;
    std::uint16_t offset;
    std::uint16_t stored;  // as the other platform's word value
    std::uint16_t native;
    const char* what;
};

TEST_F(TranslateRecordTest, RebuildsBitFieldWordsFieldByField)
{
    // A field moves to the mirrored position but keeps the order of its own bits. The five-bit
    // field 0x0013 lands in bits 11 to 15 as 0x13 << 11 = 0x9800; mirroring bit by bit would give
    // 0xC800. In type 25 the kind stays in byte 0: 0x0C80 is stored as 0C 80 and ends as 0C 01,
    // which reads as 0x010C.
    const WordCase cases[] = {
        {9, 2, 0x0500, 0x00A0, "line-run kind 5 from stored bits 8-10 to bits 5-7"},
        {9, 2, 0xE000, 0x0007, "line-run three-bit field from stored bits 13-15 to 0-2"},
        {9, 2, 0x0013, 0x9800, "line-run five-bit field from stored bits 0-4 to 11-15"},
        {9, 2, 0x0080, 0x0100, "line-run single bit from stored bit 7 to 8"},
        {9, 4, 0x8000, 0x0001, "line-run empty flag from stored bit 15 to 0"},
        {9, 4, 0x0500, 0x00A0, "line-run three-bit flags field from stored 8-10 to 5-7"},
        {9, 4, 0x00C3, 0xC300, "line-run byte field from stored 0-7 to 8-15"},
        {26, 24, 0x8000, 0x0001, "story flag from stored bit 15 to 0"},
        {26, 24, 0x0040, 0x0200, "story flag from stored bit 6 to 9"},
        {26, 24, 0x002A, 0xA800, "story six-bit field from stored 0-5 to 10-15"},
        {25, 0, 0x0C80, 0x010C, "object kind byte kept, flag from stored bit 7 to 8"},
        {45, 4, 0x2000, 0x0002, "print file mode 1"},
        {45, 4, 0x0C00, 0x0030, "print image mode 3"},
        {45, 4, 0x0001, 0x2000, "print double-byte font mode 1"},
        {45, 4, 0x0003, 0x6000, "print double-byte font mode 3"},
        {45, 4, 0x8000, 0x0001, "print to file"},
        {45, 492, 0x0004, 0x1000, "print colour mode 1"},
        {45, 492, 0x0008, 0x2000, "print colour mode 2"},
        {45, 492, 0x8000, 0x0001, "print manual feed"},
        {21, 32, 0x0040, 0x0100, "colour kind 1 (process)"},
        {21, 32, 0x0080, 0x0200, "colour kind 2 (tint)"},
        {21, 32, 0x0004, 0x2000, "colour tint flag, single bit 13"},
        {21, 34, 0x0800, 0x0010, "colour origin 2"},
        {21, 34, 0x1C00, 0x0038, "colour origin 7"},
    };
    const std::vector<std::uint16_t> sizes = RecordSizes();
    for (const WordCase& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes record(sizes[c.type], 0);
        // The word is written high byte first by hand, so the input is the same on any host; the
        // result is then read low byte first.
        record[c.offset] = static_cast<std::uint8_t>(c.stored >> 8);
        record[c.offset + 1] = static_cast<std::uint8_t>(c.stored & 0xFF);
        EXPECT_EQ(TranslateRecord(c.type, record.data(), 1), 0);
        EXPECT_EQ(lc::LoadLE16(record.data() + c.offset), c.native);
    }
}

// ---- Index topics -------------------------------------------------------------------------

Bytes BigEndianWord(std::uint16_t value)
{
    return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value & 0xFF)};
}

// Reads a word in the native order, so it gives the meant value only after translation. It does no
// bounds check.
std::uint16_t WordAt(const Bytes& record, std::size_t at)
{
    return lc::LoadLE16(record.data() + at);
}

TEST_F(TranslateRecordTest, ConvertsEverySectionCountOfATopicDirectory)
{
    // A directory record is a flag word, 28 section counts in bytes 2 to 57, and four more bytes,
    // 62 in all.
    Bytes directory(62, 0);
    directory[0] = 0x80;  // directory flag, stored in bit 15
    // Every slot gets its own value, 0x0100 to 0x011B, so a count that is missed or lands in the
    // wrong slot is noticed.
    for (std::uint16_t slot = 0; slot < 28; ++slot) {
        const Bytes count = BigEndianWord(static_cast<std::uint16_t>(0x0100 + slot));
        std::copy(count.begin(), count.end(), directory.begin() + 2 + 2 * slot);
    }
    Bytes topic(62, 0);
    topic[0] = 0x40;  // topic head, stored in bit 14
    topic[3] = 3;     // three elements
    topic[5] = 7;     // section 7
    // Six bytes include the terminator, which the string comparison at the end relies on.
    std::memcpy(&topic[6], "Apple", 6);
    Bytes run = directory;
    run.insert(run.end(), topic.begin(), topic.end());

    // The two records share a type but differ in layout, so the converter has to decide for each
    // record from its flag word, and must decide before that word is overwritten or by its
    // converted value.
    EXPECT_EQ(TranslateRecord(31, run.data(), 2), 0);
    EXPECT_EQ(WordAt(run, 0), 0x0001);
    for (std::uint16_t slot = 0; slot < 28; ++slot)
        EXPECT_EQ(WordAt(run, 2 + 2 * slot), 0x0100 + slot) << "section count " << slot;
    // The topic starts at byte 62, so 64, 66 and 68 are its element count, section and name. Its
    // flag moves from bit 14 to bit 1, hence 0x0002, and the name's characters are not swapped.
    EXPECT_EQ(WordAt(run, 62), 0x0002);
    EXPECT_EQ(WordAt(run, 64), 3);
    EXPECT_EQ(WordAt(run, 66), 7);
    EXPECT_STREQ(reinterpret_cast<const char*>(&run[68]), "Apple");
}

// ---- The owners of fields in the folders above ----------------------------------------------

TEST_F(TranslateRecordTest, RecordsWithOwnersAboveAreRefusedUntouchedWithoutThem)
{
    // Removes the owners that SetUp registered, which is the condition under test.
    UnregisterAllServices();
    const std::vector<std::uint16_t> sizes = RecordSizes();
    for (const std::uint8_t type : {7, 16, 24, 49}) {
        SCOPED_TRACE(testing::Message() << "type " << int(type));
        Bytes run(2 * std::size_t{sizes[type]});
        for (std::size_t i = 0; i < run.size(); ++i)
            run[i] = static_cast<std::uint8_t>(i * 29 + type);
        const Bytes before = run;
        // The refusal has to come before the first byte is changed. A run converted in part could
        // be neither used nor translated again, so the whole two-record run is compared.
        EXPECT_EQ(TranslateRecord(type, run.data(), 2), kErrServiceMissing);
        EXPECT_EQ(run, before);
    }
    // Records store/ converts alone need nobody; a font mapping that cannot run leaves the
    // names as they are.
    Bytes point = {0x01, 0x02, 0x03, 0x04};
    EXPECT_EQ(TranslateRecord(17, point.data(), 1), 0);
    EXPECT_EQ(point, (Bytes{0x04, 0x03, 0x02, 0x01}));
}

// ---- What the owners are handed --------------------------------------------------------------

struct RgbCall {
    std::uint16_t red, green, blue;
};
// The callback is a plain function with no context argument, so its calls are gathered in a
// static. That outlives a test, and whoever uses it clears it first.
std::vector<RgbCall>& RgbCalls()
{
    static std::vector<RgbCall> calls;
    return calls;
}

// Reduces exactly as HighBytes does, so recording the call does not alter the expected record.
void RecordingRgbTo8Bit(std::uint8_t* out, std::uint16_t red, std::uint16_t green,
                        std::uint16_t blue)
{
    RgbCalls().push_back({red, green, blue});
    out[0] = static_cast<std::uint8_t>(red >> 8);
    out[1] = static_cast<std::uint8_t>(green >> 8);
    out[2] = static_cast<std::uint8_t>(blue >> 8);
    out[3] = 0;
}

// Builds one 46-byte layer record in the other platform's order: the name at 0, flags at 32,
// colour kind at 34 and three colour words at 36, 38 and 40.
Bytes ForeignLayer(std::uint16_t colourKind, std::uint16_t red, std::uint16_t green,
                   std::uint16_t blue)
{
    Bytes record(46, 0);
    std::memcpy(&record[0], "Layer", 6);
    record[32] = 0x80;  // shown, stored in bit 15
    const std::pair<std::size_t, std::uint16_t> words[] = {
        {34, colourKind}, {36, red}, {38, green}, {40, blue}};
    for (const auto& [at, value] : words) {
        const Bytes word = BigEndianWord(value);
        std::copy(word.begin(), word.end(), record.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return record;
}

TEST_F(TranslateRecordTest, ReducesACustomLayerColourThroughTheColourCode)
{
    RgbCalls().clear();
    ColorServices color = servicetest::QuietColor();
    color.rgbTo8Bit = &RecordingRgbTo8Bit;
    // Registering again puts this table in place of the quiet one from SetUp.
    ASSERT_EQ(RegisterServices(color), lc::kNoErr);
    Bytes run = ForeignLayer(27, 0xFF00, 0x8000, 0x1234);
    // Kind 5 is not the custom kind, so its three words must be byte-swapped and otherwise kept.
    // Small values show this well: a reduction to high bytes would turn 1, 2 and 3 into 0.
    const Bytes indexed = ForeignLayer(5, 0x0001, 0x0002, 0x0003);
    run.insert(run.end(), indexed.begin(), indexed.end());

    EXPECT_EQ(TranslateRecord(49, run.data(), 2), 0);
    ASSERT_EQ(RgbCalls().size(), 1u);  // only the custom colour
    // The callback sees the components already in native order and at full 16 bits; the reduced
    // bytes are then stored back as words.
    EXPECT_EQ(RgbCalls()[0].red, 0xFF00);
    EXPECT_EQ(RgbCalls()[0].green, 0x8000);
    EXPECT_EQ(RgbCalls()[0].blue, 0x1234);
    EXPECT_EQ(WordAt(run, 32), 0x0001);
    EXPECT_EQ(WordAt(run, 34), 27);
    EXPECT_EQ(WordAt(run, 36), 0xFF);
    EXPECT_EQ(WordAt(run, 38), 0x80);
    EXPECT_EQ(WordAt(run, 40), 0x12);
    EXPECT_EQ(WordAt(run, 46 + 36), 1);
    EXPECT_EQ(WordAt(run, 46 + 38), 2);
    EXPECT_EQ(WordAt(run, 46 + 40), 3);
}

// One entry for each callback, whatever its kind, so a single list shows the order between
// different callbacks. Fields that do not apply to a kind are zero.
struct ExchangeEvent {
    char what;  // 'm' mode, 'i' image fields, 'l' link fields
    // The address is kept as a number to be compared with the expected record start; it is not
    // turned back into a pointer.
    std::uintptr_t record;
    std::uint16_t mode;
    std::uint32_t convertedBefore;  // a field the store converts before the hand-over
    std::uint32_t convertedAfter;   // a field the store converts after the hand-over
};
std::vector<ExchangeEvent>& ExchangeEvents()
{
    static std::vector<ExchangeEvent> events;
    return events;
}

std::uint32_t LongAt(const std::uint8_t* record, std::size_t at)
{
    return lc::LoadLE32(record + at);
}

// The two fields are sampled during the call, because once TranslateRecord returns both are
// converted and the moment of the hand-over can no longer be seen.
void RecordImageFields(std::uint8_t* record)
{
    ExchangeEvents().push_back({'i', reinterpret_cast<std::uintptr_t>(record), 0,
                                LongAt(record, 14), LongAt(record, 48)});
}

void RecordLinkMode(std::uint16_t mode)
{
    ExchangeEvents().push_back({'m', 0, mode, 0, 0});
}

void RecordLinkFields(std::uint8_t* record)
{
    ExchangeEvents().push_back({'l', reinterpret_cast<std::uintptr_t>(record), 0,
                                LongAt(record, 292), LongAt(record, 328)});
}

TEST_F(TranslateRecordTest, HandsImageAndLinkFieldsToTheExchangeCodeInOrder)
{
    ExchangeEvents().clear();
    ExchangeServices exchange = servicetest::QuietExchange();
    exchange.convertImageFields = &RecordImageFields;
    exchange.setLinkConvertMode = &RecordLinkMode;
    exchange.convertLinkFields = &RecordLinkFields;
    ASSERT_EQ(RegisterServices(exchange), lc::kNoErr);

    Bytes links(2 * 332, 0);
    for (std::size_t record = 0; record < 2; ++record) {
        links[record * 332 + 292] = 0x01;  // 0x01020304 high byte first
        links[record * 332 + 293] = 0x02;
        links[record * 332 + 294] = 0x03;
        links[record * 332 + 295] = 0x04;
        // Still unconverted, 0A 00 00 00 reads as 0x0000000A; once converted it would read as
        // 0x0A000000. The value therefore tells on which side of the hand-over the field is
        // converted.
        links[record * 332 + 328] = 0x0A;
    }
    EXPECT_EQ(TranslateRecord(16, links.data(), 2), 0);
    ASSERT_EQ(ExchangeEvents().size(), 3u);
    EXPECT_EQ(ExchangeEvents()[0].what, 'm');
    // The mode is set once for the run and before the first link, not once per record: three
    // events for two records.
    EXPECT_EQ(ExchangeEvents()[0].mode, 4096);
    for (std::size_t record = 0; record < 2; ++record) {
        // Event 0 is the mode, so the links start at index 1.
        const ExchangeEvent& e = ExchangeEvents()[1 + record];
        EXPECT_EQ(e.what, 'l');
        EXPECT_EQ(e.record, reinterpret_cast<std::uintptr_t>(links.data() + record * 332));
        EXPECT_EQ(e.convertedBefore, 0x01020304u);  // converted before the hand-over
        EXPECT_EQ(e.convertedAfter, 0x0000000Au);   // still as read
    }

    ExchangeEvents().clear();
    Bytes images(52, 0);
    images[14] = 0x01;  // words 14 and 16: 0x0102 and 0x0304 high byte first
    images[15] = 0x02;
    images[16] = 0x03;
    images[17] = 0x04;
    images[48] = 0x0A;
    EXPECT_EQ(TranslateRecord(7, images.data(), 1), 0);
    ASSERT_EQ(ExchangeEvents().size(), 1u);  // no link mode for images
    EXPECT_EQ(ExchangeEvents()[0].what, 'i');
    // Bytes 14 to 17 are two separate words, each swapped on its own: 01 02 03 04 becomes 02 01 04
    // 03, read as 0x03040102. Treated as one 32-bit field they would give 0x01020304.
    EXPECT_EQ(ExchangeEvents()[0].convertedBefore, 0x03040102u);
    EXPECT_EQ(ExchangeEvents()[0].convertedAfter, 0x0000000Au);
    // After the call the later field is converted too, so it was merely postponed until after the
    // hand-over.
    EXPECT_EQ(LongAt(images.data(), 48), 0x0Au << 24);
}

std::vector<std::uintptr_t>& PrintFieldCalls()
{
    static std::vector<std::uintptr_t> calls;
    return calls;
}

void RecordPrintFields(std::uint8_t* record)
{
    PrintFieldCalls().push_back(reinterpret_cast<std::uintptr_t>(record));
}

// The callback only notes addresses, so the check is that each record is handed over once, in
// order and 2474 bytes apart.
TEST_F(TranslateRecordTest, HandsEachStateRecordToThePrintSettingsCode)
{
    PrintFieldCalls().clear();
    DialogsServices dialogs = servicetest::QuietDialogs();
    dialogs.convertPrintFields = &RecordPrintFields;
    ASSERT_EQ(RegisterServices(dialogs), lc::kNoErr);
    Bytes run(2 * 2474, 0);
    EXPECT_EQ(TranslateRecord(24, run.data(), 2), 0);
    ASSERT_EQ(PrintFieldCalls().size(), 2u);
    EXPECT_EQ(PrintFieldCalls()[0], reinterpret_cast<std::uintptr_t>(run.data()));
    EXPECT_EQ(PrintFieldCalls()[1], reinterpret_cast<std::uintptr_t>(run.data() + 2474));
}


// ---- Font records -------------------------------------------------------------------------

// A scripted font mapping: upper-cases every name, and fails at one step when asked.
struct FontMapScript {
    // Names the step that fails. AddSecond and ReadSecond let the first name through, so that the
    // effect of a failure halfway can be seen.
    enum class FailAt { Nothing, Open, AddSecond, Map, ReadSecond };
    FailAt failAt = FailAt::Nothing;
    std::vector<std::string> added;
    std::vector<Bytes> attributes;
    // Counts successful opens; a refused open leaves it alone, so it can be matched against
    // closed.
    int opened = 0;
    int closed = 0;
    std::string longName;  // when set, every mapped name is this one
};
FontMapScript& Script()
{
    static FontMapScript script;
    return script;
}

lc::ErrCode ScriptOpen(std::uint32_t* context)
{
    // Fails before the count and the context are touched, as no context exists then and none may
    // be closed.
    if (Script().failAt == FontMapScript::FailAt::Open)
        return 30001;
    ++Script().opened;
    *context = 77;
    // The context was set to an arbitrary number that ScriptAdd and ScriptClose expect back, which
    // shows that the caller passes on what it was given.
    return lc::kNoErr;
}

lc::ErrCode ScriptAdd(std::uint32_t context, const char* name, const std::uint8_t* attributes)
{
    EXPECT_EQ(context, 77u);
    // One name already stored means this is the second call. A refused name is not stored, so
    // further calls would be refused as well.
    if (Script().failAt == FontMapScript::FailAt::AddSecond && Script().added.size() == 1)
        return 30002;
    Script().added.emplace_back(name);
    // Copies the four attribute bytes, in the order character set, family and the two bytes of the
    // script word, so they can be checked after the call.
    Script().attributes.emplace_back(attributes, attributes + 4);
    return lc::kNoErr;
}

lc::ErrCode ScriptMap(std::uint32_t)
{
    return Script().failAt == FontMapScript::FailAt::Map ? 30003 : lc::kNoErr;
}

lc::ErrCode ScriptRead(std::uint32_t, std::uint16_t index, char* name)
{
    if (Script().failAt == FontMapScript::FailAt::ReadSecond && index == 1)
        return 30004;
    std::string mapped = Script().longName;
    if (mapped.empty()) {
        // Shifts just a to z by 32, so 'u' (117) becomes 'U' (85) and other bytes pass through. An
        // index beyond the added names makes at() throw, which gtest reports as a failure.
        for (const char ch : Script().added.at(index))
            mapped += static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
    }
    std::memset(name, 0, kFontMapNameSize);
    // The buffer is zeroed and then filled with at most kFontMapNameSize bytes. A name that long
    // leaves no terminator, so the caller has to bound the name itself.
    std::memcpy(name, mapped.data(), std::min(mapped.size(), kFontMapNameSize));
    return lc::kNoErr;
}

void ScriptClose(std::uint32_t context)
{
    EXPECT_EQ(context, 77u);
    ++Script().closed;
}

// Builds 94-byte font records with a 64-byte name field first. Longer names are cut to the field,
// and one of exactly 64 characters has no terminator, which the bounds test uses.
Bytes ForeignFonts(const std::vector<std::string>& names)
{
    Bytes run;
    for (const std::string& name : names) {
        Bytes record(94, 0);
        std::memcpy(record.data(), name.data(), std::min<std::size_t>(name.size(), 64));
        record[64] = 129;   // character set
        record[65] = 0x90;  // impossible family: becomes 0x20
        record[66] = 0x00;  // vertical script 3, high byte first
        record[67] = 0x03;
        run.insert(run.end(), record.begin(), record.end());
    }
    return run;
}

std::string NameAt(const Bytes& run, std::size_t record)
{
    const auto first = run.begin() + static_cast<std::ptrdiff_t>(record * 94);
    // The search stops at the end of the 64-byte field, so an unterminated name gives all 64
    // characters and does not run into the attribute bytes.
    return std::string(first, std::find(first, first + 64, 0));
}

FontMapServices ScriptedFontMap()
{
    // The functions are matched to the table's fields by position, so their order here has to
    // follow the declaration of FontMapServices.
    return FontMapServices{&ScriptOpen, &ScriptAdd, &ScriptMap, &ScriptRead, &ScriptClose};
}

TEST_F(TranslateRecordTest, FontNamesStayWithoutTheFontMapping)
{
    Bytes run = ForeignFonts({"Gulim", "Batang"});
    // SetUp registers no font mapping. Its absence is not an error, unlike that of the other
    // owners, and the family byte and script word are still converted.
    EXPECT_EQ(TranslateRecord(19, run.data(), 2), 0);
    EXPECT_EQ(NameAt(run, 0), "Gulim");
    EXPECT_EQ(NameAt(run, 1), "Batang");
    EXPECT_EQ(run[65], 0x20);
    EXPECT_EQ(WordAt(run, 66), 3);
}

TEST_F(TranslateRecordTest, MapsFontNamesAndStopsAtTheFirstMappingFailure)
{
    using FailAt = FontMapScript::FailAt;
    struct Case {
        FailAt failAt;
        std::vector<std::string> expected;
        // Serves as the expected number of both opens and closes: a context that was opened is
        // closed exactly once, whichever later step fails.
        int closes;
        const char* what;
    };
    // Until the mapping step has succeeded no name is changed. Names are then written back one by
    // one, so a failure at the second keeps the first in capitals and leaves the rest as they
    // were.
    const Case cases[] = {
        {FailAt::Nothing, {"GULIM", "BATANG", "DOTUM"}, 1, "every name mapped"},
        {FailAt::Open, {"Gulim", "Batang", "Dotum"}, 0, "no context"},
        {FailAt::AddSecond, {"Gulim", "Batang", "Dotum"}, 1, "a name refused"},
        {FailAt::Map, {"Gulim", "Batang", "Dotum"}, 1, "the mapping failed"},
        {FailAt::ReadSecond, {"GULIM", "Batang", "Dotum"}, 1, "a mapped name unreadable"},
    };
    ASSERT_EQ(RegisterServices(ScriptedFontMap()), lc::kNoErr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Resets the counts and lists from the previous case. It has to come before failAt is set,
        // because the assignment overwrites that too.
        Script() = FontMapScript{};
        Script().failAt = c.failAt;
        Bytes run = ForeignFonts({"Gulim", "Batang", "Dotum"});
        // A failed mapping still counts as a successful translation; the script's error codes do
        // not reach the caller.
        EXPECT_EQ(TranslateRecord(19, run.data(), 3), 0);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(NameAt(run, i), c.expected[i]) << "record " << i;
        EXPECT_EQ(Script().closed, c.closes);
        EXPECT_EQ(Script().opened, c.closes);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(run[i * 94 + 65], 0x20) << "the byte fix-up comes first";
    }
    // The mapping sees the fixed-up attribute bytes with the script word converted.
    Script() = FontMapScript{};
    Bytes run = ForeignFonts({"Gulim"});
    EXPECT_EQ(TranslateRecord(19, run.data(), 1), 0);
    ASSERT_EQ(Script().attributes.size(), 1u);
    // Character set 129 is kept, the family byte 0x90 has already become 0x20, and the script word
    // 00 03 has become 03 00.
    EXPECT_EQ(Script().attributes[0], (Bytes{129, 0x20, 0x03, 0x00}));
}

TEST_F(TranslateRecordTest, FontNamesAreBoundedBothWays)
{
    ASSERT_EQ(RegisterServices(ScriptedFontMap()), lc::kNoErr);
    Script() = FontMapScript{};
    Script().longName = std::string(80, 'M');
    // A name that fills its whole field without a terminator.
    Bytes run = ForeignFonts({std::string(64, 'n'), "Short"});
    run[94 + 70] = 0x5C;  // map data of the second record must survive the copy
    EXPECT_EQ(TranslateRecord(19, run.data(), 2), 0);
    ASSERT_EQ(Script().added.size(), 2u);
    // The field has no terminator of its own, yet the mapping receives exactly 64 characters. The
    // name must therefore be terminated elsewhere before it is passed, or byte 64 (129) would be
    // read as part of it.
    EXPECT_EQ(Script().added[0], std::string(64, 'n'));
    // Of the 80 characters, 63 fit, followed by a zero in byte 63. A mapped name therefore ends
    // inside its field even where the original did not.
    EXPECT_EQ(NameAt(run, 0), std::string(63, 'M'));
    EXPECT_EQ(run[63], 0);
    EXPECT_EQ(NameAt(run, 1), std::string(63, 'M'));
    // The byte right after the name field is unchanged, so the overlong name was cut at the
    // field's end.
    EXPECT_EQ(run[94 + 64], 129);
    EXPECT_EQ(run[94 + 70], 0x5C);
}

TEST_F(TranslateRecordTest, ReplacesImpossibleCharacterSetAndPitchBytes)
{
    struct Case {
        std::uint8_t charSet, family, wantCharSet, wantFamily;
    };
    // The family byte is kept from 0x10 to 0x5F, with 0x0F and 0x60 just outside that range, and
    // is replaced by 0x20. Character sets 3, 130 and 254 become 0, while their listed neighbours
    // 2, 128 and 255 stay.
    const Case cases[] = {
        {0, 0x10, 0, 0x10},     {1, 0x5F, 1, 0x5F},   {2, 0x22, 2, 0x22},
        {128, 0x31, 128, 0x31}, {136, 0x42, 136, 0x42}, {255, 0x50, 255, 0x50},
        {3, 0x0F, 0, 0x20},     {130, 0x60, 0, 0x20},   {254, 0xF1, 0, 0x20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.charSet) << "/" << int(c.family));
        Bytes record(94, 0);
        record[64] = c.charSet;
        record[65] = c.family;
        EXPECT_EQ(TranslateRecord(19, record.data(), 1), 0);
        EXPECT_EQ(record[64], c.wantCharSet);
        EXPECT_EQ(record[65], c.wantFamily);
    }
}

// ---- Wiring into the store description ----------------------------------------------------

TEST_F(TranslateRecordTest, ADescriptionWithCallbacksCarriesTheTranslation)
{
    STOREDESC desc{};
    ASSERT_EQ(InitStoreDesc(&desc, true, true), lc::kNoErr);
    EXPECT_EQ(desc.translate, &TranslateRecord);
    Bytes point = {0x01, 0x02, 0x03, 0x04};
    // Calling through the description, as the store library does, shows that the pointer works as
    // well as matches.
    EXPECT_EQ(desc.translate(17, point.data(), 1), 0);
    EXPECT_EQ(point, (Bytes{0x04, 0x03, 0x02, 0x01}));
    FreeStoreDesc(&desc);
}

// A type-41 stream written by the other platform, as one list in a store file of that byte
// order whose blocks are laid out as given.
Bytes ForeignStreamFile(const STOREDESC& desc, const Bytes& stream,
                        const std::vector<std::uint32_t>& blockCounts)
{
    using namespace lc::store;
    // Passed to each encoder below, so blocks, directory and header all agree on the byte order.
    const ByteOrder other{true};
    // Leaves room for the header, which is encoded last because it holds the position, size and
    // checksum of the directory.
    Bytes out(kDataStart, 0);
    DirectoryListOut list{1, 41, static_cast<std::uint32_t>(stream.size()), {}};
    std::uint32_t from = 0;
    for (const std::uint32_t count : blockCounts) {
        // The block's position is kept as an offset, since the resize that follows may move the
        // buffer and would invalidate a pointer taken before it.
        const std::uint32_t at = static_cast<std::uint32_t>(out.size());
        out.resize(out.size() + sizeof(StoreBlockHeader) + count);
        EncodeBlock(out.data() + at, list.id, list.type, count, stream.data() + from, count, other);
        // The checksum covers the stream bytes as stored, before any translation. The block counts
        // must not add up to more than the stream holds, or this would read past its end.
        list.blocks.push_back({at, count, Checksum64(stream.data() + from, count)});
        from += count;
    }
    const std::vector<STORETYPEENTRY> types(desc.types, desc.types + desc.typeCount);
    const Bytes directory = EncodeDirectory(desc.formatWord, desc.kind, types, 1, 2, {list}, other);
    HeaderInfo header;
    header.formatWord = desc.formatWord;
    std::memcpy(header.fileType, "G65", 3);
    header.sequence = 1;
    // The directory's position is the current end of the file, so this has to run before the
    // directory is appended.
    header.roots[0] = {true, static_cast<std::uint32_t>(out.size()),
                       static_cast<std::uint32_t>(directory.size()),
                       Checksum64(directory.data(), directory.size()), 1};
    out.insert(out.end(), directory.begin(), directory.end());
    EncodeHeader(out.data(), header, other);
    return out;
}

// Builds on the store library's own test class, whose Storage() holds the file, so SetUp of
// TranslateRecordTest and its owners are not involved.
class ByteStreamStoreTest : public storetest::StoreTest {};

// The store library translates a stream a block at a time; only the stream's own first two
// words are the other platform's, whichever blocks hold them.
TEST_F(ByteStreamStoreTest, AStreamOfSeveralBlocksHasOnlyItsLeadingWordsConverted)
{
    struct Layout {
        const char* what;
        std::vector<std::uint32_t> blockCounts;
    };
    // In the first layout, swapping at the start of each block would damage bytes at 61440 and
    // 122880. In the second, the first block holds just the first word, so the second word has to
    // be converted at the start of the next block.
    const Layout layouts[] = {
        {"three full-size blocks", {61440, 61440, 5000}},
        {"the header split between two blocks", {2, 61440, 1000}},
    };
    STOREDESC desc{};
    ASSERT_EQ(InitStoreDesc(&desc, true, true), lc::kNoErr);
    // Ties the layouts to the description: if the block size changes, 61440 is no longer a full
    // block and the layouts need new numbers.
    ASSERT_EQ(desc.types[41 - kFirstRecordType].recordsPerBlock, 61440);
    const _FILESPEC spec = storetest::MakeSpec("/stream.g65");
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.what);
        std::uint32_t total = 0;
        for (const std::uint32_t count : layout.blockCounts)
            total += count;
        Bytes native(total);
        // Neighbouring bytes always differ under this pattern, so any extra swap shows. The stream
        // begins 3, 10, 17, 24 and is written to the file as 10, 3, 24, 17.
        for (std::size_t i = 0; i < native.size(); ++i)
            native[i] = static_cast<std::uint8_t>(i * 7 + 3);
        Bytes written = native;
        std::swap(written[0], written[1]);
        std::swap(written[2], written[3]);
        Storage().PutFile("/stream.g65", ForeignStreamFile(desc, written, layout.blockCounts));

        HSTORE store = 0;
        ASSERT_EQ(FSOpenStore(&spec, 0, 0, &desc, &store, nullptr), lc::kNoErr);
        HSTORELIST list = 0;
        ASSERT_EQ(FSOpenList(store, 1, 0, &list), lc::kNoErr);
        Bytes read(total);
        // A single read covers all blocks, so the comparison takes in every block boundary.
        ASSERT_EQ(FSReadBytes(list, 0, total, read.data()), lc::kNoErr);
        EXPECT_EQ(read, native);
        ASSERT_EQ(FSCloseList(list), lc::kNoErr);
        ASSERT_EQ(FSCloseStore(store, 1), lc::kNoErr);
    }
    // Both layouts open their store with this description, so it is freed after the last store is
    // closed.
    FreeStoreDesc(&desc);
}

}  // namespace
