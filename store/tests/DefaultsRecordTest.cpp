/*
 * Compares the built-in defaults record, byte by byte, with tables of offsets and expected values,
 * and then checks how it is appended to a store list. A test chooses services, resource strings
 * and locale switches, builds the record over a filled buffer and reads the fields back from a
 * byte copy. The fixture starts each test with quiet services and no resource modules, and single
 * tests replace the one table they study. A derived fixture adds a store with a list for such
 * records and a list of another type to be refused.
 */
#include "store/DefaultsRecord.h"

#include "store/StoreDescription.h"
#include "store/services/DialogsServices.h"
#include "store/services/PostScriptServices.h"
#include "store/services/TextServices.h"
#include "store/tests/ServiceDoubles.h"

#include "foundation/ResourceStrings.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/CodePage.h"
#include "platform/memory/Memory.h"
#include "platform/resources/ResourceFormat.h"
#include "platform/resources/Resources.h"
#include "platform/store/Store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// ---- Reading the record as stored bytes ---------------------------------------------------

std::vector<std::uint8_t> BytesOf(const DEFAULTSREC& record)
{
    // The whole record is copied, so the tests address it by stored offset and do not depend on
    // member names.
    std::vector<std::uint8_t> bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

// Widths 1 and 2 are sign-extended, so stored bytes FF FF read as -1; any width other than these
// is taken as four bytes. The bounds check falls on the last byte: for offset 22 and width 4 it
// tests byte 25 and then steps back to 22.
std::int64_t ReadSigned(const std::vector<std::uint8_t>& bytes, std::size_t offset, int width)
{
    // .at() refuses a field that would run past the record.
    const std::uint8_t* at = &bytes.at(offset + static_cast<std::size_t>(width) - 1) - (width - 1);
    switch (width) {
    case 1:
        return static_cast<std::int8_t>(*at);
    case 2:
        return static_cast<std::int16_t>(lc::LoadLE16(at));
    default:
        return static_cast<std::int32_t>(lc::LoadLE32(at));
    }
}

// Stops at the first zero or at the end of the field. A text without a terminator comes back at
// the full field size, one byte longer than the tests allow.
std::string ReadText(const std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t size)
{
    std::string text;
    for (std::size_t i = 0; i < size && bytes.at(offset + i) != 0; ++i)
        text.push_back(static_cast<char>(bytes[offset + i]));
    return text;
}

// One stored value: `width` bytes at `offset`, read as a signed little-endian number.
struct Field {
    // Values are compared as signed numbers, so a stored word of 0x8000 or more has to be listed
    // as negative.
    std::size_t offset;
    int width;
    std::int64_t value;
};

// The built-in values that do not depend on the locale switches, field by field.
const std::vector<Field>& FixedFields()
{
    // Some zeros here hold because of the quiet services, not for every setup: the words at 2220
    // and 2222 are copies of the default font and size, and those at 2326 to 2332 are the process
    // ink defaults. Tests that register other services expect other values there.
    static const std::vector<Field> fields = {
        {0, 2, 0x312F},  {2, 2, -1},    {4, 2, 0},      {6, 2, -1},     {8, 2, -1},
        {10, 2, -1},     {12, 2, -1},   {14, 2, -1},    {16, 2, -1},    {18, 2, -1},
        {20, 2, -1},     {22, 4, 0},    {26, 2, -1},    {28, 2, -1},    {30, 2, -1},
        {32, 2, -1},     {34, 2, -1},   {36, 4, -1},    {40, 4, -1},    {44, 2, -1},
        {46, 2, -1},     {48, 2, 0},    {50, 2, 1},     {52, 2, 1},     {54, 2, 0},
        {72, 2, 0},      {74, 2, 0},    {76, 2, 0},     {78, 2, 0},     {912, 2, 0},
        {914, 2, 0},     {916, 2, 0x0104}, {920, 2, 64}, {922, 2, 0},   {924, 2, 64},
        {926, 2, 256},   {928, 1, 2},   {929, 1, 0},    {942, 1, 0},    {943, 1, 0},
        {944, 4, 1280},  {948, 1, 0},   {949, 1, 0},    {950, 2, 0},    {952, 2, 3},
        {954, 2, 1},     {958, 1, 1},   {1254, 1, 1},   {1255, 1, 8},   {1264, 2, 0},
        {1266, 2, 0},    {1284, 2, 1},  {1286, 2, 1},   {1288, 2, 1},   {1330, 2, 1},
        {1332, 2, 1},    {1334, 2, 1},  {1370, 2, 1},   {1420, 2, 0x0A8F}, {1422, 2, 0x0010},
        {1424, 2, 400},  {1426, 2, 9},  {1428, 2, 24},  {1430, 2, 0},   {1432, 2, 24},
        {2220, 2, 0},    {2222, 2, 0},  {2224, 2, 1},   {2232, 2, 65},  {2250, 2, 100},
        {2252, 2, 100},  {2254, 1, 6},  {2255, 1, 0},   {2256, 2, 1000},
        {2274, 2, 240},  {2276, 2, 240}, {2278, 2, 240}, {2280, 2, 240},
        {2282, 2, 0},    {2284, 2, 240}, {2286, 2, 0},  {2288, 2, 0},   {2290, 2, 0},
        {2292, 2, 240},  {2294, 2, 0},  {2296, 2, 0},
        {2298, 1, 0},    {2299, 1, 0},  {2300, 1, 0},   {2301, 1, 1},   {2306, 2, 0x001C},
        {2308, 4, 5},    {2312, 4, 10}, {2316, 2, 100}, {2318, 2, 700}, {2320, 2, 239},
        {2322, 2, 1000}, {2324, 2, 6500},
        {2326, 2, 0},    {2328, 2, 0},  {2330, 2, 0},   {2332, 2, 0},   // quiet ink defaults
        {2338, 2, 0x000E}, {2340, 2, 20}, {2346, 2, 0}, {2348, 2, 0},   {2352, 2, 0},
        {2354, 2, 0},    {2358, 2, 240}, {2424, 2, 0},  {2426, 2, 0},   {2428, 2, 0},
        {2430, 2, 0},    {2432, 2, 0},  {2434, 2, 0},   {2436, 2, 0},   {2438, 2, 0},
        {2440, 2, 0},    {2442, 2, -1}, {2444, 2, -1},  {2448, 1, 0},   {2449, 1, 0},
        {2450, 2, -1},   {2452, 2, 0},  {2454, 4, -1},  {2458, 2, 0},   {2460, 2, -1},
        {2462, 2, 0},    {2472, 2, 0},
    };
    return fields;
}

// The values the two switches decide, written out for each combination.
struct LocaleCase {
    // The paper size decides the page rectangles, the metric switch decides the distances, and the
    // margins depend on both, so each of the four combinations has its own row.
    LocaleSwitches switches;
    std::int16_t leftPage[4], rightPage[4], leftMargins[4], rightMargins[4];
    std::int16_t gutter, standoff, unit, prefDistance;
    std::int32_t distance;
    const char* what;
};
// Values are in twips. A letter page is 12240 wide and 15840 high, so it runs from -7920 to 7920;
// A4 is 11906 by 16838, which gives 8419. In the inch rows the inner margin is 1440 and the others
// 1080: 12240 - 1080 = 11160. In the metric rows they are 1417 and 1134, or 25 and 20 mm: 11906 -
// 1134 = 10772.
const LocaleCase kLocaleCases[] = {
    {{false, false}, {-12240, -7920, 0, 7920}, {0, -7920, 12240, 7920},
     {-11160, -6840, -1440, 6840}, {1440, -6840, 11160, 6840}, 240, 240, 1, 14, 720,
     "letter, inches"},
    {{false, true}, {-11906, -8419, 0, 8419}, {0, -8419, 11906, 8419},
     {-10826, -7339, -1440, 7339}, {1440, -7339, 10826, 7339}, 240, 240, 1, 14, 720,
     "A4, inches"},
    {{true, false}, {-12240, -7920, 0, 7920}, {0, -7920, 12240, 7920},
     {-11106, -6786, -1417, 6786}, {1417, -6786, 11106, 6786}, 283, 227, 3, 57, 567,
     "letter, millimetres"},
    {{true, true}, {-11906, -8419, 0, 8419}, {0, -8419, 11906, 8419},
     {-10772, -7285, -1417, 7285}, {1417, -7285, 10772, 7285}, 283, 227, 3, 57, 567,
     "A4, millimetres"},
};

std::vector<Field> LocaleFields(const LocaleCase& c)
{
    std::vector<Field> fields;
    // Turns a rectangle into four fields of two bytes each: the one at 56 covers the words at 56,
    // 58, 60 and 62. The parameter accepts arrays of exactly four.
    auto rect = [&fields](std::size_t at, const std::int16_t (&r)[4]) {
        for (std::size_t i = 0; i < 4; ++i)
            fields.push_back({at + 2 * i, 2, r[i]});
    };
    rect(56, c.leftPage);
    rect(64, c.rightPage);
    rect(2258, c.leftMargins);
    rect(2266, c.rightMargins);
    fields.push_back({956, 2, c.gutter});
    // Four neighbouring words, at 1256, 1258, 1260 and 1262, share one value.
    for (std::size_t at = 1256; at <= 1262; at += 2)
        fields.push_back({at, 2, c.standoff});
    fields.push_back({2234, 4, c.distance});
    fields.push_back({2238, 4, c.distance});
    fields.push_back({2242, 2, c.prefDistance});
    fields.push_back({2244, 2, c.prefDistance});
    // The unit is kept in four separate places, and all of them must follow the metric switch.
    for (std::size_t at : {2246u, 2248u, 2350u, 2356u})
        fields.push_back({at, 2, c.unit});
    return fields;
}

// Uses EXPECT so that one run lists each field that differs, with its offset.
void ExpectFields(const std::vector<std::uint8_t>& bytes, const std::vector<Field>& fields)
{
    for (const Field& f : fields)
        EXPECT_EQ(ReadSigned(bytes, f.offset, f.width), f.value) << "byte " << f.offset;
}

// ---- Resource fixture ----------------------------------------------------------------------

std::vector<std::uint8_t> U16Bytes(std::initializer_list<std::uint16_t> words)
{
    // Low byte first, as the record is stored: the words 0 and 1 become 00 00 01 00.
    std::vector<std::uint8_t> bytes;
    for (std::uint16_t w : words) {
        bytes.push_back(static_cast<std::uint8_t>(w & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    return bytes;
}

// The texts of the fixture library: one too long for its field, one in Korean, one missing.
const std::string kLongTitle(40, 'T');
// Spelled out as bytes, so the text does not depend on the encoding in which the source is
// compiled. Each of the two syllables takes three bytes.
constexpr const char kKoreanIndexTitle[] = "\xEC\x83\x89\xEC\x9D\xB8";   // UTF-8 of 색인

// The ids follow the order of the text fields. From 10554 on they fill six fields of 8 bytes
// starting at 1372, so 10556 belongs at 1372 + 2 * 8 = 1388, where its ten characters do not fit.
lc::ResContent FixtureStrings()
{
    lc::ResContent content;
    content.strings = {
        {0, 10551, kLongTitle},
        {0, 10552, "\t"},
        {0, 10553, kKoreanIndexTitle},
        {0, 10554, "  "},
        {0, 10555, ", "},
        {0, 10556, "0123456789"},
        {0, 10557, "~"},
        {0, 10558, ". "},
        // 10559 is missing
    };
    return content;
}

// Loads `content` as the resource library for the lifetime of the object.
class ScopedLibrary {
public:
    explicit ScopedLibrary(const lc::ResContent& content)
    {
        std::vector<std::uint8_t> image;
        EXPECT_EQ(lc::BuildResImage(content, &image), lc::kNoErr);
        EXPECT_EQ(ResLoadModuleMemory(image.data(), image.size(), &m_module), lc::kNoErr);
        // The modules are set for the whole process. Two of these objects must not overlap,
        // because the end of either one leaves no module set for the other.
        lc::SetResourceModules(m_module, 0);
    }
    ~ScopedLibrary()
    {
        lc::SetResourceModules(0, 0);
        // The handle is still 0 when loading failed, and then there is nothing to free.
        if (m_module)
            lc::IgnoreCode(ResFreeModule(m_module), "test teardown");
    }
    ScopedLibrary(const ScopedLibrary&) = delete;
    ScopedLibrary& operator=(const ScopedLibrary&) = delete;

private:
    HMODULE m_module = 0;
};

// Every test starts with quiet services and no resource modules, and ends with neither.
class DefaultsRecordTest : public testing::Test {
protected:
    void SetUp() override
    {
        servicetest::RegisterQuietServices();
        // Without modules a string lookup finds nothing, so a test that needs texts has to load
        // its own library.
        lc::SetResourceModules(0, 0);
    }
    void TearDown() override
    {
        UnregisterAllServices();
        lc::SetResourceModules(0, 0);
        lc::SetSystemCodePage(m_codePage);
    }
    // Read when the fixture is constructed, before a test can change it, so TearDown can put the
    // system code page back.
    std::uint32_t m_codePage = lc::GetSystemCodePage();
};

// A skipped word would read back as 0xA5A5, or -23131, which no table lists. The result is checked
// with EXPECT because the function returns a value.
std::vector<std::uint8_t> Built(LocaleSwitches switches)
{
    DEFAULTSREC record;
    std::memset(&record, 0xA5, sizeof record);   // nothing may survive from before
    EXPECT_EQ(BuildDefaultsRecord(&record, switches), lc::kNoErr);
    return BytesOf(record);
}

// ---- The built-in values ---------------------------------------------------------------------

TEST_F(DefaultsRecordTest, BuiltInValuesForEachLocale)
{
    for (const LocaleCase& c : kLocaleCases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> bytes = Built(c.switches);
        ExpectFields(bytes, FixedFields());
        ExpectFields(bytes, LocaleFields(c));
        // The quiet dialogs name no printer, so these are the fallback names for device, driver
        // and port.
        EXPECT_EQ(ReadText(bytes, 80, 256), "DISPLAY");
        EXPECT_EQ(ReadText(bytes, 336, 256), "DISPLAY");
        EXPECT_EQ(ReadText(bytes, 592, 256), "None");
        // Four leaders of two characters each, followed by a pair of zeros that is compared as
        // well.
        const std::uint8_t leaders[10] = {' ', ' ', '.', '.', '-', '-', '_', '_', 0, 0};
        EXPECT_EQ(std::memcmp(bytes.data() + 2360, leaders, sizeof leaders), 0);
    }
}

TEST_F(DefaultsRecordTest, EveryOtherByteIsZero)
{
    // The strings are loaded so that the text fields hold something; an overlong text that ran
    // past its field would then leave nonzero bytes in a place not covered below.
    ScopedLibrary library(FixtureStrings());
    for (const LocaleCase& c : kLocaleCases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> bytes = Built(c.switches);
        // One mark per byte of the record. The fields of both tables and the text areas are
        // marked, and what is left must be zero. That includes the specs from 960 to 1253, which
        // the quiet text service leaves at zero.
        std::vector<bool> named(bytes.size(), false);
        auto cover = [&named](std::size_t at, std::size_t size) {
            for (std::size_t i = at; i < at + size; ++i)
                named[i] = true;
        };
        for (const std::vector<Field>& fields : {FixedFields(), LocaleFields(c)})
            for (const Field& f : fields)
                cover(f.offset, static_cast<std::size_t>(f.width));
        cover(80, 3 * 256);   // device names
        cover(1290, 32);      // texts
        cover(1322, 8);
        cover(1338, 32);
        // Six separators of 8 bytes, up to byte 1419; the next field starts at 1420.
        cover(1372, 48);
        cover(2360, 8);       // the four leaders
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (!named[i]) {
                // Stops at the first stray byte, since a shifted field would otherwise report a
                // long run of them.
                ASSERT_EQ(bytes[i], 0) << "byte " << i;
            }
        }
    }
}

TEST_F(DefaultsRecordTest, TextsComeFromResourceStringsCutToTheirFields)
{
    ScopedLibrary library(FixtureStrings());
    const std::vector<std::uint8_t> bytes = Built({});
    std::string koreanIndex;
    // The expected bytes go through the same conversion, because the system code page differs
    // between machines and a fixed byte string would hold on some of them only.
    ASSERT_EQ(lc::Utf8ToCodePage(kKoreanIndexTitle, lc::GetSystemCodePage(), &koreanIndex),
              lc::kNoErr);
    struct Case {
        std::size_t offset, size;
        std::string text;
        const char* what;
    };
    const Case cases[] = {
        {1290, 32, std::string(31, 'T'), "table-of-contents title, cut to 31 bytes"},
        {1322, 8, "\t", "table-of-contents separator"},
        {1338, 32, koreanIndex, "index title in the system code page"},
        {1372, 8, "  ", "separator 1"},
        {1380, 8, ", ", "separator 2"},
        {1388, 8, "0123456", "separator 3, cut to 7 bytes"},
        {1396, 8, "~", "separator 4"},
        {1404, 8, ". ", "separator 5"},
        {1412, 8, "", "separator 6, missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A field keeps its last byte for the terminator: of "0123456789" an 8-byte field holds
        // "0123456" and a zero.
        EXPECT_EQ(ReadText(bytes, c.offset, c.size), c.text);
        EXPECT_EQ(bytes[c.offset + c.size - 1], 0);   // always terminated inside the field
    }
}

// A missing string is no error for the record. Built still expects success, and each text begins
// with a zero byte instead of the 0xA5 it was filled with.
TEST_F(DefaultsRecordTest, MissingStringsLeaveEmptyTexts)
{
    const std::vector<std::uint8_t> bytes = Built({});
    for (std::size_t at : {1290u, 1322u, 1338u, 1372u, 1412u})
        EXPECT_EQ(bytes[at], 0) << at;
}

TEST_F(DefaultsRecordTest, SimplifiedChineseClearsBitFourOf1422)
{
    struct Case {
        std::uint32_t codePage;
        std::int64_t word1422;
    };
    // The bit is 1 << 4, or 0x0010. The other East Asian code pages and 1252 keep it, so the rule
    // is tied to 936 and not to double-byte code pages in general.
    constexpr Case cases[] = {{949, 0x0010}, {932, 0x0010}, {950, 0x0010}, {1252, 0x0010},
                              {936, 0}};
    for (const Case& c : cases) {
        // Changes a setting of the whole process; TearDown restores it even when a check in the
        // loop fails.
        lc::SetSystemCodePage(c.codePage);
        EXPECT_EQ(ReadSigned(Built({}), 1422, 2), c.word1422) << c.codePage;
    }
}

TEST_F(DefaultsRecordTest, NullRecordIsRefused)
{
    EXPECT_EQ(BuildDefaultsRecord(nullptr, {true, true}), lc::kErrRefused);
    // The form without switches takes them from the stored state, and it has to refuse a null
    // record as well.
    EXPECT_EQ(BuildDefaultsRecord(nullptr), lc::kErrRefused);
}

// ---- Services ----------------------------------------------------------------------------------

// The three folders the built-in record asks are asked before a byte is written: without any
// one of them the record is refused and stays as it was.
TEST_F(DefaultsRecordTest, EachOfItsThreeServicesIsNeeded)
{
    struct Case {
        bool text, postscript, dialogs;
        const char* what;
    };
    const Case cases[] = {
        {false, true, true, "no text model"},
        {true, false, true, "no PostScript code"},
        {true, true, false, "no dialogs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops what the previous round registered; otherwise the service left out in this round
        // could still be there from the last.
        UnregisterAllServices();
        if (c.text) {
            ASSERT_EQ(RegisterServices(servicetest::QuietText()), lc::kNoErr);
        }
        if (c.postscript) {
            ASSERT_EQ(RegisterServices(servicetest::QuietPostScript()), lc::kNoErr);
        }
        if (c.dialogs) {
            ASSERT_EQ(RegisterServices(servicetest::QuietDialogs()), lc::kNoErr);
        }
        DEFAULTSREC record;
        std::memset(&record, 0xA5, sizeof record);
        EXPECT_EQ(BuildDefaultsRecord(&record, {}), kErrServiceMissing);
        // Comparing the full record shows that the refusal comes before the first write, so a
        // caller keeps its old contents and not a half-filled record.
        const std::vector<std::uint8_t> untouched(sizeof record, 0xA5);
        EXPECT_EQ(BytesOf(record), untouched);
    }
}

// FakeSpecs is a plain function without state of its own, so it leaves the switch it was given
// here. Each build overwrites the value.
bool g_metricAsked = false;

void FakeSpecs(std::uint8_t* typeSpec, std::uint8_t* paraSpec, std::uint8_t* tabSpec,
               bool metric)
{
    g_metricAsked = metric;
    // A different filler for each area makes its first and last byte recognisable in the record.
    std::memset(typeSpec, 0x11, kTypeSpecSize);
    std::memset(paraSpec, 0x22, kParaSpecSize);
    std::memset(tabSpec, 0x33, kTabSpecSize);
    // Little-endian words: FF FF is -1, and 120, 0 is 120.
    const std::uint8_t fontAndSize[4] = {0xFF, 0xFF, 120, 0};   // font -1, 12 pt
    std::memcpy(typeSpec + 2, fontAndSize, sizeof fontAndSize);
}

void FakePrinter(DEFAULTSREC* record)
{
    std::strcpy(record->targetDevice, "Office Laser");
    std::strcpy(record->targetDriver, "PSCRIPT");
    std::strcpy(record->targetPort, "lp0");
}

// Leaves the record untouched, which the builder has to take as no printer and answer with its
// fallback names.
void NoPrinter(DEFAULTSREC*) {}

void OverlongNames(DEFAULTSREC* record)
{
    // Fills all 256 bytes and leaves no terminator. The builder must set the last byte itself,
    // which is why the test expects 255 letters.
    std::memset(record->targetDevice, 'D', sizeof record->targetDevice);
    std::memset(record->targetDriver, 'R', sizeof record->targetDriver);
    std::memset(record->targetPort, 'P', sizeof record->targetPort);
}

// Four different values, so that two inks stored in each other's place would be noticed.
lc::ErrCode FakeInks(std::uint16_t* c, std::uint16_t* m, std::uint16_t* y, std::uint16_t* k)
{
    *c = 610;
    *m = 760;
    *y = 160;
    *k = 1700;
    return lc::kNoErr;
}

// Reports a failure and leaves the four outputs unset, so the builder cannot rely on them having
// been written.
lc::ErrCode FailingInks(std::uint16_t*, std::uint16_t*, std::uint16_t*, std::uint16_t*)
{
    return lc::Fail(lc::kErrRefused);
}

TEST_F(DefaultsRecordTest, TextSpecsComeFromTheTextModelAndFeedThePreferenceCopies)
{
    TextServices text = servicetest::QuietText();
    text.initDefaultSpecs = &FakeSpecs;
    ASSERT_EQ(RegisterServices(text), lc::kNoErr);
    // The metric build comes first. The flag then has to go from true to false, so neither check
    // can pass on a value left from the start.
    Built({true, false});
    EXPECT_TRUE(g_metricAsked) << "the metric switch reaches the paragraph defaults";
    const std::vector<std::uint8_t> bytes = Built({});
    EXPECT_FALSE(g_metricAsked);
    // These are the first and last bytes of the areas: 960 + 38 = 998 starts the paragraph spec,
    // 998 + 92 = 1090 the tab spec, and 1090 + 164 = 1254 is the next field.
    EXPECT_EQ(bytes[960], 0x11);
    EXPECT_EQ(bytes[997], 0x11);
    EXPECT_EQ(bytes[998], 0x22);
    EXPECT_EQ(bytes[1089], 0x22);
    EXPECT_EQ(bytes[1090], 0x33);
    EXPECT_EQ(bytes[1253], 0x33);
    EXPECT_EQ(bytes[1254], 1);   // the next field is the record's own again
    // The two preference words repeat the font and size, so they have to be copied after the text
    // service has filled the type spec.
    EXPECT_EQ(ReadSigned(bytes, 2220, 2), -1);
    EXPECT_EQ(ReadSigned(bytes, 2222, 2), 120);
}

TEST_F(DefaultsRecordTest, TargetDeviceNamesFromTheDialogsOrTheDisplay)
{
    struct Case {
        void (*getNames)(DEFAULTSREC* record);
        std::string device, driver, port;
        const char* what;
    };
    const Case cases[] = {
        {&FakePrinter, "Office Laser", "PSCRIPT", "lp0", "a printer"},
        {&NoPrinter, "DISPLAY", "DISPLAY", "None", "the dialogs know no printer"},
        {&OverlongNames, std::string(255, 'D'), std::string(255, 'R'), std::string(255, 'P'),
         "names that fill their fields are terminated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogsServices dialogs = servicetest::QuietDialogs();
        dialogs.getTargetDeviceNames = c.getNames;
        // Registering a table again replaces the earlier one, so the rounds need no clearing in
        // between.
        ASSERT_EQ(RegisterServices(dialogs), lc::kNoErr);
        const std::vector<std::uint8_t> bytes = Built({});
        EXPECT_EQ(ReadText(bytes, 80, 256), c.device);
        EXPECT_EQ(ReadText(bytes, 336, 256), c.driver);
        EXPECT_EQ(ReadText(bytes, 592, 256), c.port);
    }
}

TEST_F(DefaultsRecordTest, ProcessInkDefaultsFromThePostScriptCode)
{
    // The rest of the table stays empty, which is enough for a build because it asks for nothing
    // else here.
    PostScriptServices postscript{};
    postscript.getProcessInkDefaults = &FakeInks;
    ASSERT_EQ(RegisterServices(postscript), lc::kNoErr);
    ExpectFields(Built({}), {{2326, 2, 610}, {2328, 2, 760}, {2330, 2, 160}, {2332, 2, 1700}});
    postscript.getProcessInkDefaults = &FailingInks;
    ASSERT_EQ(RegisterServices(postscript), lc::kNoErr);
    // The failure does not reach the caller: Built expects success and the four words are zero,
    // not the filler and not the values of the previous build.
    ExpectFields(Built({}), {{2326, 2, 0}, {2328, 2, 0}, {2330, 2, 0}, {2332, 2, 0}});
}

// ---- Locale switches ---------------------------------------------------------------------------

TEST_F(DefaultsRecordTest, LocaleSwitchesFromTheLocaleRecord)
{
    struct Case {
        // No value means that the resource is absent, which differs from one that is present but
        // too short.
        std::optional<std::vector<std::uint8_t>> record;
        lc::ErrCode err;
        bool metric, a4;
        const char* what;
    };
    const Case cases[] = {
        {U16Bytes({0, 1, 1, 0, 0}), lc::kNoErr, true, true, "both"},
        {U16Bytes({7, 0, 1, 0, 0}), lc::kNoErr, false, true, "A4 only"},
        {U16Bytes({0, 2, 0, 0, 0}), lc::kNoErr, true, false, "metric, any nonzero word"},
        {U16Bytes({0, 0, 0}), lc::kNoErr, false, false, "three words are enough"},
        {U16Bytes({0, 1}), lc::kErrRefused, false, false, "too short"},
        {std::nullopt, lc::kErrRefused, false, false, "missing"},
    };
    // The second word decides metric and the third A4; the first is ignored, as the row starting
    // with 7 shows. Three words, or six bytes, are the least accepted. With two the call is
    // refused, and metric is false although its word is set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lc::ResContent content;
        if (c.record)
            content.data.push_back({10, 3, "", *c.record});
        // It holds ones throughout, so taking it in place of the absent record would turn both
        // switches on.
        content.data.push_back({10, 4, "", U16Bytes({1, 1, 1, 1, 1})});   // a neighbour
        {
            // Start from the other answer, so that a failure must reset it.
            ScopedLibrary both({949, {}, {{10, 3, "", U16Bytes({0, 1, 1, 0, 0})}}});
            ASSERT_EQ(InitLocaleSwitches(), lc::kNoErr);
        }
        // Loaded after the inner block has ended, because the end of the first library clears the
        // modules for the whole process.
        ScopedLibrary library(content);
        EXPECT_EQ(InitLocaleSwitches(), c.err);
        EXPECT_EQ(GetLocaleSwitches().metric, c.metric);
        EXPECT_EQ(GetLocaleSwitches().a4, c.a4);

        DEFAULTSREC fromSwitches;
        DEFAULTSREC fromState;
        ASSERT_EQ(BuildDefaultsRecord(&fromSwitches, {c.metric, c.a4}), lc::kNoErr);
        // Built from the stored switches, it must match the record built from the same two values
        // passed in, including after a failed initialisation.
        ASSERT_EQ(BuildDefaultsRecord(&fromState), lc::kNoErr);
        EXPECT_EQ(BytesOf(fromState), BytesOf(fromSwitches));
    }
}

// ---- Appending to a store ----------------------------------------------------------------------

// An in-memory store of the extended or the plain record table with one list of each of
// the types 24 and 25.
class DefaultsStore : public DefaultsRecordTest {
protected:
    void Open(bool extended)
    {
        STOREDESC desc;
        ASSERT_EQ(InitStoreDesc(&desc, false, extended), lc::kNoErr);
        const lc::ErrCode created = FSCreateStore(&desc, &m_store);
        // Freed before the result is checked, so that a failed creation does not leave the
        // description behind.
        FreeStoreDesc(&desc);
        ASSERT_EQ(created, lc::kNoErr);
        ASSERT_EQ(FSNewList(m_store, kDefaultsRecordType, &m_defaultsId), lc::kNoErr);
        ASSERT_EQ(FSOpenList(m_store, m_defaultsId, 1, &m_defaults), lc::kNoErr);
        // This list exists to be refused for its type. Its id is needed just to open it, so it is
        // not kept.
        std::int16_t objectsId = -1;
        ASSERT_EQ(FSNewList(m_store, 25, &objectsId), lc::kNoErr);
        ASSERT_EQ(FSOpenList(m_store, objectsId, 1, &m_objects), lc::kNoErr);
    }

    // Works on a store that was opened in part or not at all. Clearing the handles lets a test
    // call it between rounds and TearDown call it again without closing anything twice. Lists go
    // before their store.
    void Close()
    {
        for (HSTORELIST list : {m_defaults, m_objects})
            if (list)
                lc::IgnoreCode(FSCloseList(list), "teardown");
        if (m_store)
            lc::IgnoreCode(FSCloseStore(m_store, 1), "teardown");
        m_defaults = m_objects = 0;
        m_store = 0;
    }

    void TearDown() override
    {
        // The store is closed while the services are still registered; the base removes them.
        Close();
        DefaultsRecordTest::TearDown();
    }

    std::vector<std::uint8_t> ElementBytes(HSTORELIST list, std::int32_t index)
    {
        // Asks the list for its element size, which differs between the extended and the plain
        // table.
        const std::size_t size = FSGetListElementSize(list);
        std::vector<std::uint8_t> bytes(size);
        EXPECT_EQ(FSReadBytes(list, index, 1, bytes.data()), lc::kNoErr);
        return bytes;
    }

    HSTORE m_store = 0;
    std::int16_t m_defaultsId = -1;
    HSTORELIST m_defaults = 0;
    HSTORELIST m_objects = 0;
};

TEST_F(DefaultsStore, AppendsTheBuiltInRecordToBothTables)
{
    for (bool extended : {true, false}) {
        SCOPED_TRACE(extended ? "extended" : "plain");
        // Does nothing in the first round and ends the extended store before the plain one is
        // created.
        Close();
        Open(extended);
        ASSERT_EQ(FSGetListElementSize(m_defaults),
                  extended ? kDefaultsRecordSize : kDefaultsRecordSizePlain);
        // Creating the lists has already changed the store. Committing here makes the change seen
        // at the end of the round the work of the appends.
        ASSERT_EQ(FSCommit(m_store), lc::kNoErr);
        ASSERT_EQ(AppendDefaultsRecord(m_defaults), lc::kNoErr);
        ASSERT_EQ(AppendDefaultsRecord(m_defaults), lc::kNoErr);
        EXPECT_EQ(FSGetListElementCount(m_defaults), 2u);
        EXPECT_EQ(FSListChanged(m_defaults), 1);

        DEFAULTSREC built;
        ASSERT_EQ(BuildDefaultsRecord(&built), lc::kNoErr);
        std::vector<std::uint8_t> want = BytesOf(built);
        // Brings the built record to the element size of the table in use, so the plain one is
        // compared over its own length.
        want.resize(FSGetListElementSize(m_defaults));
        // Index 1 is the second record, so this also shows that the second append did not land on
        // the first.
        EXPECT_EQ(ElementBytes(m_defaults, 1), want);
        EXPECT_EQ(FSHasChanges(m_store), 1);
    }
}

TEST_F(DefaultsStore, RefusesListsItCannotFill)
{
    Open(true);
    EXPECT_EQ(AppendDefaultsRecord(m_objects), kErrStoreWrongType);
    EXPECT_EQ(FSGetListElementCount(m_objects), 0u);
    EXPECT_EQ(AppendDefaultsRecord(0), lc::kErrBadHandle);
    EXPECT_EQ(AppendDefaultsRecord(0x00ABCDEF), lc::kErrBadHandle);

    HSTORELIST readOnly = 0;
    // A second handle to the same list, opened with 0 for reading. The exact code of the refusal
    // is left open; what counts is that it fails and adds nothing.
    ASSERT_EQ(FSOpenList(m_store, m_defaultsId, 0, &readOnly), lc::kNoErr);
    EXPECT_NE(AppendDefaultsRecord(readOnly), lc::kNoErr);
    EXPECT_EQ(FSGetListElementCount(readOnly), 0u);
    EXPECT_EQ(FSCloseList(readOnly), lc::kNoErr);

    // Without the folders the built-in record asks, nothing is appended.
    UnregisterAllServices();
    EXPECT_EQ(AppendDefaultsRecord(m_defaults), kErrServiceMissing);
    EXPECT_EQ(FSGetListElementCount(m_defaults), 0u);
}

TEST_F(DefaultsStore, FailedAllocationLeavesTheListAsItWas)
{
    Open(true);
    std::uint32_t count = 0;
    // Lets the first allocation fail, then the second and so on, until a round ends with nothing
    // injected. If an append made three allocations, rounds 1 to 3 would inject a failure and
    // round 4 would run through and end the loop.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        VMAllocationFaults().Arm(n, lc::FaultRepeat::Once);
        const lc::ErrCode err = AppendDefaultsRecord(m_defaults);
        // Disarmed ahead of the checks, so that the failure cannot hit an allocation of theirs.
        const int injected = VMAllocationFaults().Disarm();
        // An append may succeed in spite of a failed allocation, so the count follows the returned
        // code and not the round.
        if (err == lc::kNoErr)
            ++count;
        EXPECT_EQ(FSGetListElementCount(m_defaults), count);
        if (injected == 0) {
            EXPECT_EQ(err, lc::kNoErr);
            break;
        }
        // Bounds the loop in case the rounds keep injecting failures.
        ASSERT_LT(n, 100);
    }
    // Each record is whole.
    DEFAULTSREC built;
    ASSERT_EQ(BuildDefaultsRecord(&built), lc::kNoErr);
    // Covers the records added in earlier rounds too, so a later failed append must not have
    // damaged them.
    for (std::uint32_t i = 0; i < count; ++i)
        EXPECT_EQ(ElementBytes(m_defaults, static_cast<std::int32_t>(i)), BytesOf(built));
}

}  // namespace
