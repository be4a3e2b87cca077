/*
 * Checks the store descriptions built for new and old store layouts, the callbacks placed in them,
 * and the block-list total check. Descriptions are built, compared with tables of wanted values
 * and freed, with the allocation count showing whether a table was left behind. The callback tests
 * register recording services, call the callback directly or through a store copy, then compare a
 * shared log with the exact sequence wanted. These logs and the registered services are global to
 * the program, so each fixture that uses them resets them around its tests.
 */
#include "store/StoreDescription.h"

#include "store/NeutralServices.h"
#include "store/StorageCallbacks.h"
#include "store/TranslateRecord.h"
#include "store/services/ConvertServices.h"
#include "store/services/ExchangeServices.h"
#include "store/services/ShellServices.h"
#include "store/tests/ServiceDoubles.h"

#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/CodePage.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/memory/FileSpecOps.h"
#include "platform/memory/Memory.h"
#include "platform/resources/Resources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// ---- Record-type tables ------------------------------------------------------------------

struct EntryCase {
    // A record type number is not an index: tables start at kFirstRecordType. A plain publication
    // table has 47 entries and ends at type 50, so it starts at type 4, and type 25 sits at index
    // 21.
    std::uint8_t type;
    std::uint16_t flags;
    std::uint16_t recordSize;
    std::uint16_t recordsPerBlock;
    std::uint16_t growth;
};

void ExpectEntry(const STOREDESC& desc, const EntryCase& want)
{
    SCOPED_TRACE(testing::Message() << "type " << int(want.type));
    // Both checks guard the indexing below. A failed ASSERT leaves just this helper, so the caller
    // goes on with its remaining entries, and the trace names the type that failed.
    ASSERT_GE(want.type, kFirstRecordType);
    ASSERT_LT(want.type - kFirstRecordType, desc.typeCount);
    const STORETYPEENTRY& entry = desc.types[want.type - kFirstRecordType];
    EXPECT_EQ(entry.flags, want.flags);
    EXPECT_EQ(entry.recordSize, want.recordSize);
    EXPECT_EQ(entry.recordsPerBlock, want.recordsPerBlock);
    EXPECT_EQ(entry.growth, want.growth);
}

// Bytes 2-3 and 10-13 are the same in every entry of every table.
void ExpectFixedBytes(const STOREDESC& desc)
{
    for (std::uint8_t i = 0; i < desc.typeCount; ++i) {
        SCOPED_TRACE(testing::Message() << "entry " << int(i));
        // Read as raw bytes, because the positions checked here are given as offsets into the
        // entry and not as members.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&desc.types[i]);
        EXPECT_EQ(bytes[2], 5);
        EXPECT_EQ(bytes[3], 8);
        for (int at = 10; at < 14; ++at)
            EXPECT_EQ(bytes[at], 0) << "byte " << at;
    }
}

// Compares the number of live allocations before and after each test, so a test that leaves out
// FreeStoreDesc on a built table fails in TearDown even if its own checks passed.
class StoreDescriptionTest : public testing::Test {
protected:
    void SetUp() override { m_blocksBefore = VMGetAllocationCount(); }

    void TearDown() override
    {
        // Disarmed first, since an ASSERT that fails between Arm and Disarm would otherwise leave
        // the fault waiting for an allocation in a later test.
        VMAllocationFaults().Disarm();
        EXPECT_EQ(VMGetAllocationCount(), m_blocksBefore) << "a table leaked";
    }

    // Looks at the whole object, padding included, so a description passes when its full memory
    // was cleared and not merely its members set one by one.
    static bool IsAllZero(const STOREDESC& desc)
    {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&desc);
        for (std::size_t i = 0; i < sizeof desc; ++i) {
            if (bytes[i] != 0)
                return false;
        }
        return true;
    }

    std::size_t m_blocksBefore = 0;
};

// The four tables, each with the entries where the sets differ (and some that do not).
TEST_F(StoreDescriptionTest, EachTableHoldsTheEntriesOfItsSet)
{
    struct Case {
        const char* what;
        // The three init functions share this signature, which lets one loop run them all.
        lc::ErrCode (*init)(STOREDESC* desc, bool withCallbacks, bool extended);
        bool extended;
        // The count fixes the last type: types run from 4 to count + 3, so 49 entries end at type
        // 52 and 43 entries end at type 46.
        std::uint8_t count;
        // The extended and plain variants of a layout differ here in the top bit: 0x8632 against
        // 0x0632.
        std::uint16_t formatWord;
        std::vector<EntryCase> entries;
    };
    // Many rows follow 8000 / recordSize rounded down, with a quarter of that as growth: 104 bytes
    // gives 76 per block and 19. Others do not, such as type 5 with 472 bytes, 10 and 3, so the
    // numbers are written out and not computed. Extended rows can also have larger records than
    // plain ones, as type 11 does with 92 bytes against 80.
    const Case cases[] = {
        {"publication, extended", &InitStoreDesc, true, 49, 0x8632,
         {{4, 0x000A, 104, 76, 19},   {5, 0x000B, 472, 10, 3},    {8, 0x0002, 1, 8000, 2000},
          {11, 0x000A, 92, 86, 21},   {14, 0x0006, 1, 49152, 1},  {20, 0x000B, 354, 22, 5},
          {22, 0x0003, 298, 26, 6},   {24, 0x000A, 2474, 3, 0},   {25, 0x000B, 258, 31, 7},
          {26, 0x000B, 40, 200, 50},  {28, 0x000A, 38, 210, 52},  {36, 0x0002, 1, 61440, 1},
          {47, 0x000B, 508, 10, 3},   {49, 0x000B, 46, 173, 43},  {50, 0x000A, 64, 125, 31},
          {51, 0x000A, 72, 111, 27},  {52, 0x000A, 34, 235, 58}}},
        // Type 50 of the plain set is the default entry, left as the builder started it.
        {"publication, plain", &InitStoreDesc, false, 47, 0x0632,
         {{4, 0x000A, 104, 76, 19},   {5, 0x000B, 472, 10, 3},    {8, 0x0002, 1, 8000, 2000},
          {11, 0x000A, 80, 100, 25},  {14, 0x0006, 1, 49152, 1},  {20, 0x000B, 334, 23, 5},
          {22, 0x0003, 298, 26, 6},   {24, 0x000A, 2450, 3, 0},   {25, 0x000B, 258, 31, 7},
          {26, 0x000B, 36, 222, 55},  {28, 0x000A, 30, 266, 66},  {36, 0x0002, 1, 61440, 1},
          {47, 0x000B, 508, 10, 3},   {49, 0x000B, 46, 173, 43},  {50, 0x000A, 1, 8000, 2000}}},
        {"4.x conversion, extended", &InitOldStoreDesc4, true, 45, 0x8500,
         {{4, 0x000A, 1, 8000, 2000},  {5, 0x000B, 290, 10, 3},    {11, 0x000A, 88, 90, 22},
          {24, 0x000A, 1376, 5, 1},    {25, 0x000B, 78, 102, 25},  {28, 0x000A, 34, 235, 58},
          {29, 0x0002, 1, 2048, 1},    {43, 0x0002, 1, 2048, 128}, {46, 0x0002, 62, 129, 32},
          {47, 0x000A, 72, 111, 27},   {48, 0x000A, 30, 266, 66}}},
        {"4.x conversion, plain", &InitOldStoreDesc4, false, 43, 0x0500,
         {{4, 0x000A, 1, 8000, 2000},  {5, 0x000B, 290, 10, 3},    {11, 0x000A, 76, 105, 26},
          {24, 0x000A, 1356, 5, 1},    {25, 0x000B, 78, 102, 25},  {28, 0x000A, 30, 266, 66},
          {29, 0x0002, 1, 2048, 1},    {43, 0x0002, 1, 2048, 128}, {46, 0x0002, 1, 8000, 2000}}},
        {"6.0 layout, extended", &InitOldStoreDesc5, true, 48, 0x8600,
         {{11, 0x000A, 92, 86, 21},   {14, 0x0006, 1, 16384, 1},  {18, 0x000A, 172, 46, 11},
          {20, 0x000B, 354, 22, 5},   {24, 0x000A, 2432, 3, 0},   {25, 0x000B, 136, 58, 14},
          {42, 0x0002, 1, 8000, 2000}, {49, 0x000A, 64, 125, 31}, {50, 0x000A, 72, 111, 27},
          {51, 0x000A, 34, 235, 58}}},
        {"6.0 layout, plain", &InitOldStoreDesc5, false, 46, 0x0600,
         {{11, 0x000A, 80, 100, 25},  {20, 0x000B, 334, 23, 5},   {24, 0x000A, 2408, 3, 0},
          {26, 0x000B, 36, 222, 55},  {28, 0x000A, 30, 266, 66},  {49, 0x000A, 1, 8000, 2000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        STOREDESC desc;
        // The description goes in uninitialised, so the init function has to set whatever is
        // compared afterwards.
        ASSERT_EQ(c.init(&desc, false, c.extended), lc::kNoErr);
        EXPECT_EQ(desc.typeCount, c.count);
        EXPECT_EQ(desc.formatWord, c.formatWord);
        for (const EntryCase& entry : c.entries)
            ExpectEntry(desc, entry);
        ExpectFixedBytes(desc);
        // Freed inside the loop, because the next case declares a new description and the table of
        // this one would be lost.
        FreeStoreDesc(&desc);
    }
}

TEST_F(StoreDescriptionTest, PlainTypeFiftyIsTheDefaultEntry)
{
    STOREDESC desc;
    ASSERT_EQ(InitStoreDesc(&desc, false, false), lc::kNoErr);
    // 50 - 4 + 1 = 47, which makes type 50 the last entry. This has to hold before the entry is
    // read below.
    ASSERT_EQ(desc.typeCount, 50 - kFirstRecordType + 1);
    EXPECT_EQ(std::memcmp(&desc.types[50 - kFirstRecordType], &kDefaultStoreTypeEntry,
                          sizeof(STORETYPEENTRY)),
              0);
    FreeStoreDesc(&desc);
}

TEST_F(StoreDescriptionTest, PublicationDescriptionFields)
{
    for (const bool extended : {true, false}) {
        SCOPED_TRACE(extended ? "extended" : "plain");
        STOREDESC desc;
        ASSERT_EQ(InitStoreDesc(&desc, false, extended), lc::kNoErr);
        EXPECT_EQ(desc.signature, 0x4C43);
        EXPECT_EQ(desc.kind, 3);
        EXPECT_EQ(desc.word24, 0x10000u);
        for (const std::uint8_t byte : desc.reserved18)
            EXPECT_EQ(byte, 0);
        EXPECT_EQ(desc.spec.mark, -98);
        // Four bytes are compared, so the terminating zero after the three letters is part of the
        // check.
        EXPECT_EQ(std::memcmp(desc.spec.fileType, "G65", 4), 0);
        EXPECT_STREQ(desc.spec.path, "");
        EXPECT_EQ(desc.spec.flags, 0);
        EXPECT_EQ(desc.spec.storage, 0u);
        EXPECT_EQ(desc.copy, &StoreCopyCallback);
        FreeStoreDesc(&desc);
    }
}

TEST_F(StoreDescriptionTest, CallbacksFollowTheFlag)
{
    struct Case {
        bool withCallbacks;
        STORECONVERTPROC convert;
        STORETRANSLATEPROC translate;
    };
    // Without the flag the publication description still gets callable functions, ones that
    // refuse. The two older descriptions get null pointers in that case, so code that calls
    // through a description cannot treat the kinds alike.
    const Case cases[] = {
        {true, &ForwardConvertFile, &TranslateRecord},
        {false, &NoConvertFile, &NoTranslateRecord},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.withCallbacks ? "with callbacks" : "without");
        STOREDESC desc;
        ASSERT_EQ(InitStoreDesc(&desc, c.withCallbacks, true), lc::kNoErr);
        EXPECT_EQ(desc.convert, c.convert);
        EXPECT_EQ(desc.translate, c.translate);
        FreeStoreDesc(&desc);
    }
}

TEST_F(StoreDescriptionTest, OldDescriptionFields)
{
    for (const bool extended : {true, false}) {
        SCOPED_TRACE(extended ? "extended" : "plain");
        STOREDESC desc;
        // Built without callbacks, which for this layout means null for convert and translate. The
        // copy callback is null with callbacks off, where a publication description has
        // StoreCopyCallback.
        ASSERT_EQ(InitOldStoreDesc4(&desc, false, extended), lc::kNoErr);
        EXPECT_EQ(desc.signature, 0x4C43);
        EXPECT_EQ(desc.kind, 0);
        EXPECT_EQ(desc.word24, 0x10000u);
        EXPECT_EQ(desc.spec.mark, 0);
        EXPECT_EQ(std::memcmp(desc.spec.fileType, "LC5", 4), 0);
        EXPECT_EQ(desc.copy, nullptr);
        EXPECT_EQ(desc.convert, nullptr);
        EXPECT_EQ(desc.translate, nullptr);
        FreeStoreDesc(&desc);
    }
}

// A 6.0 store is a publication of the previous version: its own file type and kind, the copy
// callback of a publication, and never the byte-order translation of the current layouts.
TEST_F(StoreDescriptionTest, SixPointZeroDescriptionFields)
{
    for (const bool withCallbacks : {true, false}) {
        SCOPED_TRACE(withCallbacks ? "with callbacks" : "without");
        STOREDESC desc;
        ASSERT_EQ(InitOldStoreDesc5(&desc, withCallbacks, true), lc::kNoErr);
        EXPECT_EQ(desc.signature, 0x4C43);
        EXPECT_EQ(desc.kind, 2);
        EXPECT_EQ(desc.word24, 0x10000u);
        EXPECT_EQ(desc.spec.mark, -98);
        EXPECT_EQ(std::memcmp(desc.spec.fileType, "LC6", 4), 0);
        EXPECT_EQ(desc.copy, &StoreCopyCallback);
        EXPECT_EQ(desc.convert, withCallbacks ? &ForwardConvertFile : nullptr);
        // With callbacks on, translate is the refusing function and not TranslateRecord; with them
        // off it is null. Neither setting lets records of this layout reach the current
        // translation.
        EXPECT_EQ(desc.translate, withCallbacks ? &NoTranslateRecord : nullptr);
        FreeStoreDesc(&desc);
    }
    // The store library takes both tables (a 1-byte type carries no record id).
    for (const bool extended : {true, false}) {
        STOREDESC desc;
        ASSERT_EQ(InitOldStoreDesc5(&desc, false, extended), lc::kNoErr);
        HSTORE store = 0;
        // Creating a real store shows that the library accepts the table as a whole, which
        // comparing single entries cannot show. The version read back is the description's format
        // word.
        EXPECT_EQ(FSCreateStore(&desc, &store), lc::kNoErr);
        EXPECT_EQ(FSFileVersion(store), extended ? 0x8600 : 0x0600);
        lc::IgnoreCode(FSCloseStore(store, 1), "a store in memory");
        FreeStoreDesc(&desc);
    }
}

// The byte-order translation knows only the current record sizes (type 25 is 258 bytes, but 78
// in this store), so even with callbacks the 4.x description refuses foreign byte order.
TEST_F(StoreDescriptionTest, OldDescriptionNeverTranslatesWithTheCurrentLayouts)
{
    STOREDESC desc;
    ASSERT_EQ(InitOldStoreDesc4(&desc, true, true), lc::kNoErr);
    EXPECT_EQ(desc.convert, &ForwardConvertFile);
    EXPECT_EQ(desc.translate, &NoTranslateRecord);
    FreeStoreDesc(&desc);
}

TEST_F(StoreDescriptionTest, TableAllocationFailureLeavesTheDescriptionCleared)
{
    using Init = lc::ErrCode (*)(STOREDESC*, bool, bool);
    // The explicit Init wrapper gives the three list elements one type for the loop to deduce.
    for (const Init init :
         {Init{&InitStoreDesc}, Init{&InitOldStoreDesc4}, Init{&InitOldStoreDesc5}}) {
        STOREDESC desc;
        // Filled with a non-zero pattern first, so an all-zero result proves that the failing init
        // cleared the description and that it was not zero by chance.
        std::memset(&desc, 0xA5, sizeof desc);
        // Armed just before the call, because the table is allocated inside init and the fault is
        // meant for that first allocation.
        VMAllocationFaults().Arm(1, lc::FaultRepeat::Once);
        EXPECT_EQ(init(&desc, true, true), 0x4001);
        EXPECT_EQ(VMAllocationFaults().Disarm(), 1);
        EXPECT_TRUE(IsAllZero(desc));
    }
}

// The table builder differs from the init functions on failure: it leaves the other members alone,
// here the signature, while a failed init clears the whole description. The types pointer and
// count stay at null and 0, so no count is left without a table.
TEST_F(StoreDescriptionTest, BuildFailureKeepsTheDescription)
{
    STOREDESC desc{};
    desc.signature = kStoreSignature;
    VMAllocationFaults().Arm(1, lc::FaultRepeat::Once);
    EXPECT_EQ(BuildStoreTypeTable(&desc, true), lc::kErrNoMemory);
    EXPECT_EQ(desc.types, nullptr);
    EXPECT_EQ(desc.typeCount, 0);
    EXPECT_EQ(desc.signature, kStoreSignature);
}

// Each init function and table builder answers with a refusal code for a null description, while
// FreeStoreDesc returns nothing and must simply come back.
TEST_F(StoreDescriptionTest, NullDescriptionsAreRefused)
{
    EXPECT_EQ(InitStoreDesc(nullptr, true, true), lc::kErrRefused);
    EXPECT_EQ(InitOldStoreDesc4(nullptr, true, true), lc::kErrRefused);
    EXPECT_EQ(InitOldStoreDesc5(nullptr, true, true), lc::kErrRefused);
    EXPECT_EQ(BuildOldStoreTypeTable5(nullptr, true), lc::kErrRefused);
    EXPECT_EQ(BuildStoreTypeTable(nullptr, true), lc::kErrRefused);
    EXPECT_EQ(BuildOldStoreTypeTable(nullptr, false), lc::kErrRefused);
    FreeStoreDesc(nullptr);
}

TEST_F(StoreDescriptionTest, FreeReleasesTheTableAndClears)
{
    STOREDESC desc;
    ASSERT_EQ(InitStoreDesc(&desc, true, true), lc::kNoErr);
    // The table is a single allocation, so the count rises by exactly one and falls back after the
    // free.
    EXPECT_EQ(VMGetAllocationCount(), m_blocksBefore + 1);
    FreeStoreDesc(&desc);
    EXPECT_EQ(VMGetAllocationCount(), m_blocksBefore);
    EXPECT_TRUE(IsAllZero(desc));

    // Without a table there is nothing to free; the rest is still cleared.
    STOREDESC bare{};
    bare.signature = kStoreSignature;
    // The count claims 49 entries while types is null. The free must therefore go by the pointer
    // and not by the count.
    bare.typeCount = 49;
    FreeStoreDesc(&bare);
    EXPECT_TRUE(IsAllZero(bare));
}

// ---- Conversion and byte-order callbacks -------------------------------------------------

struct ConvertCall {
    HSTORE source;
    HSTORE target;
};

// Kept in an optional so that no call at all can be told from a call with zero handles. It is
// reached through a function because the recording callback is a plain function with no argument
// for test state.
std::optional<ConvertCall>& LastConvert()
{
    static std::optional<ConvertCall> call;
    return call;
}

std::int16_t RecordingConvert(HSTORE source, HSTORE target)
{
    LastConvert() = ConvertCall{source, target};
    // A distinctive answer: seeing it come out of the forwarding callback shows that the result is
    // passed through unchanged.
    return 6684;
}

// Services are cleared on both sides of a test, so nothing registered elsewhere affects it and
// RecordingConvert does not stay registered afterwards.
class StoreCallbackTest : public testing::Test {
protected:
    void SetUp() override { UnregisterAllServices(); }
    void TearDown() override
    {
        UnregisterAllServices();
        LastConvert().reset();
    }
};

TEST_F(StoreCallbackTest, InertCallbacksAnswer20487AndTouchNothing)
{
    std::uint8_t records[4] = {1, 2, 3, 4};
    EXPECT_EQ(NoConvertFile(5, 6), 20487);
    EXPECT_EQ(NoTranslateRecord(17, records, 2), 20487);
    EXPECT_EQ(records[0], 1);
    EXPECT_EQ(records[3], 4);
}

TEST_F(StoreCallbackTest, ConversionGoesToTheConvertFolderWhenItIsThere)
{
    // With no service registered the forwarding callback answers by itself, and the recorder stays
    // empty.
    EXPECT_EQ(ForwardConvertFile(5, 6), kErrServiceMissing);
    EXPECT_FALSE(LastConvert().has_value());

    // A description built before the registration reaches the conversion all the same.
    STOREDESC desc;
    ASSERT_EQ(InitStoreDesc(&desc, true, true), lc::kNoErr);
    // Starts from the neutral set and replaces one member, so the rest of the structure is filled
    // in before it is registered.
    ConvertServices convert = NeutralConvert();
    convert.convertFile = &RecordingConvert;
    ASSERT_EQ(RegisterServices(convert), lc::kNoErr);

    EXPECT_EQ(desc.convert(5, 6), 6684);
    ASSERT_TRUE(LastConvert().has_value());
    EXPECT_EQ(LastConvert()->source, 5u);
    EXPECT_EQ(LastConvert()->target, 6u);

    UnregisterAllServices();
    // The same pointer refuses again once the services are gone. The service is looked up at the
    // time of the call, not stored in the description when it is built.
    EXPECT_EQ(desc.convert(5, 6), kErrServiceMissing);
    FreeStoreDesc(&desc);
}

// ---- Store copy: progress ------------------------------------------------------------------

struct ProgressLog {
    // One entry per progress call, in order, so tests can check the sequence as well as the
    // values.
    std::vector<std::string> calls;
    std::string firstLine;
    // Answer for opening a level; setting it to an error lets a test play an indicator that cannot
    // be opened.
    lc::ErrCode beginAnswer = lc::kNoErr;
    bool goOn = true;   // what the steps, lines and close answer
};

ProgressLog& Log()
{
    static ProgressLog log;
    return log;
}

lc::ErrCode LogBegin(std::int16_t noCancel, std::int16_t delaySeconds, std::int32_t total)
{
    // The entry reads noCancel, delay, total: "begin 1 3 900" is a level without Cancel, shown
    // after 3 seconds, of 900 units.
    Log().calls.push_back("begin " + std::to_string(noCancel) + " " +
                          std::to_string(delaySeconds) + " " + std::to_string(total));
    return Log().beginAnswer;
}
bool LogStep(std::int32_t done)
{
    Log().calls.push_back("step " + std::to_string(done));
    return Log().goOn;
}
// The line as the indicator shows it: the program string with the first text in place of its
// "%s" (the copy's string takes one text).
bool LogLine1(std::uint16_t stringId, const char* text1, const char* text2)
{
    // The log keeps just the string number, and the finished text goes to firstLine. Sequence
    // checks thus do not depend on the file name or the language of the resources.
    Log().calls.push_back("line1 " + std::to_string(stringId));
    EXPECT_EQ(text2, nullptr);
    char pattern[256] = {};
    lc::GetResString(0, stringId, pattern, sizeof pattern);
    std::string line = pattern;
    if (const std::size_t at = line.find("%s"); at != std::string::npos)
        line.replace(at, 2, text1 ? text1 : "");
    Log().firstLine = line;
    return Log().goOn;
}
bool LogEnd()
{
    Log().calls.push_back("end");
    return Log().goOn;
}

// The quiet double supplies the other services. Second-line, chunk and poll calls are logged too,
// although no sequence here wants them, so an unexpected one makes an exact comparison fail.
ShellServices LoggingShell()
{
    ShellServices shell = servicetest::QuietShell();
    shell.beginProgress = &LogBegin;
    shell.stepProgress = &LogStep;
    shell.setProgressLine1 = &LogLine1;
    shell.setProgressLine2 = [](std::uint16_t, const char*, const char*) {
        Log().calls.push_back("line2");
        return Log().goOn;
    };
    shell.endProgress = &LogEnd;
    shell.setProgressChunk = [](std::int32_t) { Log().calls.push_back("chunk"); };
    shell.pollProgressCancel = [] {
        Log().calls.push_back("poll");
        return Log().goOn;
    };
    return shell;
}

class StoreCopyProgressTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The log outlives the fixture, so calls and altered answers from an earlier test are
        // dropped here.
        Log() = {};
        // LogLine1 reads its pattern from the Korean resources, and the expected line in
        // OneLevelFromStartToEnd is converted to this same code page 949 before the bytes are
        // compared.
        lc::SetSystemCodePage(949);
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        UnregisterAllServices();
        ASSERT_EQ(RegisterServices(LoggingShell()), lc::kNoErr);
    }

    void TearDown() override
    {
        UnregisterAllServices();
        EXPECT_EQ(m_resources.Release(), lc::kNoErr);
    }

    // Kind 0 starts a level with its total, kind 1 adds an amount, kind 2 ends the level. A null
    // first argument makes the callback treat the second as a progress message; two file specs
    // would mean an object pool copy. The answer must be 0, so each test using this also checks
    // that the message did not stop the copy.
    static void Send(std::int16_t kind, const char* text, std::int32_t value)
    {
        const StoreCopyMessage message{kind, text, value};
        EXPECT_EQ(StoreCopyCallback(nullptr, const_cast<StoreCopyMessage*>(&message)), 0);
    }

    lc::testres::ScopedResourceModule m_resources;
};

// One level of `value` units, shown after three seconds and without Cancel, its first line
// naming the file.
TEST_F(StoreCopyProgressTest, OneLevelFromStartToEnd)
{
    Send(0, "/home/me/새 문서.g65", 900);
    Send(1, nullptr, 300);
    Send(1, nullptr, 250);
    Send(2, nullptr, 900);

    // Steps carry the running count and not the amount sent: 300, then 300 + 250 = 550. The end
    // message first steps to its own value, 900, which fills the level even though the amounts
    // sent fall short of it, and then closes it.
    const std::vector<std::string> want = {"begin 1 3 900", "line1 10763", "step 300",
                                           "step 550", "step 900", "end"};
    EXPECT_EQ(Log().calls, want);

    std::string expected;
    ASSERT_EQ(lc::Utf8ToCodePage("파일에 복사하는 중: /home/me/새 문서.g65", 949, &expected),
              lc::kNoErr);
    EXPECT_EQ(Log().firstLine, expected);
}

// The store library's copy is not stopped by the user: a cancel the indicator reports is not
// the copy's answer.
TEST_F(StoreCopyProgressTest, ACancelDoesNotStopTheCopy)
{
    Send(0, "a.g65", 100);
    // Changed after the level is open, so the step and the close are what report the cancel. Send
    // still expects 0 from both.
    Log().goOn = false;
    Send(1, nullptr, 60);
    Send(2, nullptr, 100);
    EXPECT_EQ(Log().calls.back(), "end");
}

// A level that did not open is neither stepped nor closed: its close would close a level of
// another operation.
TEST_F(StoreCopyProgressTest, ALevelThatDidNotOpenIsNotClosed)
{
    Log().beginAnswer = 6505;   // the indicator could not be made
    Send(0, "a.g65", 100);
    Send(1, nullptr, 60);
    Send(2, nullptr, 100);
    // The failed begin is the whole log: no line, step or end follows, and Send still got 0 for
    // the three messages.
    EXPECT_EQ(Log().calls, std::vector<std::string>{"begin 1 3 100"});

    // The next start must open normally. Its first step is 60 and not 120, so the amount sent to
    // the unopened level was not carried over.
    Log().beginAnswer = lc::kNoErr;
    Log().calls.clear();
    Send(0, "a.g65", 100);
    Send(1, nullptr, 60);
    Send(2, nullptr, 100);
    const std::vector<std::string> want = {"begin 1 3 100", "line1 10763", "step 60",
                                           "step 100", "end"};
    EXPECT_EQ(Log().calls, want);
}

TEST_F(StoreCopyProgressTest, StartClearsTheRunningCount)
{
    Send(0, "a.g65", 100);
    Send(1, nullptr, 70);
    // A second start with no end between them. If the count were kept, the last step would be 80
    // instead of 10.
    Send(0, "b.g65", 100);
    Send(1, nullptr, 10);
    ASSERT_FALSE(Log().calls.empty());
    EXPECT_EQ(Log().calls.back(), "step 10");
}

TEST_F(StoreCopyProgressTest, RunningCountStaysWithin32Bits)
{
    Send(0, "a.g65", 0x7FFFFFFF);
    // 0x7FFFFFF0 + 0x100 is 0x800000F0, past the largest signed 32-bit value. The count must stop
    // at 0x7FFFFFFF, which is 2147483647, and not wrap to a negative number.
    Send(1, nullptr, 0x7FFFFFF0);
    Send(1, nullptr, 0x100);
    EXPECT_EQ(Log().calls.back(), "step 2147483647");
}

// A null message and kinds outside 0 to 2 are answered with success, so they do not stop a copy,
// and they leave no trace in the indicator.
TEST_F(StoreCopyProgressTest, NothingShownForNullOrUnknownMessages)
{
    EXPECT_EQ(StoreCopyProgress(nullptr), lc::kNoErr);
    EXPECT_EQ(StoreCopyCallback(nullptr, nullptr), 0);
    Send(3, "x", 1);
    Send(-1, "x", 1);
    EXPECT_TRUE(Log().calls.empty());
}

// Without the shell a copy's progress is refused, which stops the store library's copy, and
// nothing is counted.
TEST_F(StoreCopyProgressTest, WithoutTheShellProgressIsRefused)
{
    Send(0, "a.g65", 100);
    Send(1, nullptr, 40);
    UnregisterAllServices();
    for (const std::int16_t kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        StoreCopyMessage message{kind, "a.g65", 5};
        EXPECT_EQ(StoreCopyCallback(nullptr, &message), kErrServiceMissing);
    }
    ASSERT_EQ(RegisterServices(LoggingShell()), lc::kNoErr);
    // The count was 40 before the shell went away, so 40 + 2 gives 42. Had the refused start
    // cleared the count this would be 2, and had the refused step been added it would be 47. The
    // level also still counts as open.
    Send(1, nullptr, 2);
    EXPECT_EQ(Log().calls.back(), "step 42");
}

// ---- Store copy: object pool -----------------------------------------------------------------

std::vector<std::string>& PoolLog()
{
    static std::vector<std::string> log;
    return log;
}

// Returned by reference, so a test sets the answer by assigning to the call. The fixture puts it
// back to 0.
lc::ErrCode& PoolCopyAnswer()
{
    static lc::ErrCode answer = 0;
    return answer;
}

lc::ErrCode& OpenAnswer()
{
    static lc::ErrCode answer = 0;
    return answer;
}

std::string NameOf(const _FILESPEC* spec)
{
    return spec ? spec->path : "(null)";
}

lc::ErrCode LogCopyPool(_FILESPEC* source, _FILESPEC* target)
{
    PoolLog().push_back("copy " + NameOf(source) + " " + NameOf(target));
    return PoolCopyAnswer();
}
lc::ErrCode LogClosePool(_FILESPEC* target)
{
    PoolLog().push_back("close pool " + NameOf(target));
    // This 7 and the 8 from LogFinish are not zero on purpose of the checks: a successful copy is
    // still expected to answer 0, so the results of these two steps must not reach the caller.
    return 7;
}
lc::ErrCode LogFinish(_FILESPEC* source, _FILESPEC* target)
{
    PoolLog().push_back("finish " + NameOf(source) + " " + NameOf(target));
    return 8;
}

ExchangeServices LoggingPool()
{
    ExchangeServices exchange = servicetest::QuietExchange();
    exchange.copyObjectPool = &LogCopyPool;
    exchange.closeObjectPool = &LogClosePool;
    exchange.finishPoolCopy = &LogFinish;
    return exchange;
}

// Storage callbacks that only record opens and closes.
std::int16_t FakeCreateSpec(_FILESPEC*, std::int32_t) { return 0; }
std::int16_t FakeOpenCreate(_FILESPEC*) { return 0; }
std::int16_t FakeOpen(_FILESPEC* spec, std::int16_t mode)
{
    PoolLog().push_back("open " + NameOf(spec) + " mode " + std::to_string(mode));
    // The attempt is logged before the answer is given, so a failed open still shows in the log.
    return OpenAnswer();
}
std::int16_t FakeDelete(_FILESPEC*) { return 0; }
std::int16_t FakeClose(_FILESPEC* spec)
{
    PoolLog().push_back("close " + NameOf(spec));
    return 0;
}
std::int16_t FakeRead(_FILESPEC*, std::uint32_t, std::uint32_t, void*) { return 0; }
std::int16_t FakeWrite(_FILESPEC*, std::uint32_t, std::uint32_t, const void*) { return 0; }
std::int16_t FakeFlush(_FILESPEC*) { return 0; }
std::int16_t FakeSetEOF(_FILESPEC*, std::uint32_t) { return 0; }
std::int16_t FakeGetEOF(_FILESPEC*, std::uint32_t* length)
{
    *length = 0;
    return 0;
}
std::int16_t FakeSameFile(const _FILESPEC*, const _FILESPEC*) { return 0; }

// Initialised by position, so the order here must follow the members of StorageCallbacks. Several
// of the functions share a signature, and swapping two of those would still compile.
constexpr StorageCallbacks kFakeStorage{&FakeCreateSpec, &FakeOpenCreate, &FakeOpen,
                                        &FakeDelete,     &FakeClose,      &FakeRead,
                                        &FakeWrite,      &FakeFlush,      &FakeSetEOF,
                                        &FakeGetEOF,     &FakeSameFile};

// Runs the callback with two file specs against doubles, so no file is touched. m_source starts
// with flags 0, which the callback takes as a closed file.
class StoreCopyPoolTest : public testing::Test {
protected:
    void SetUp() override
    {
        PoolLog().clear();
        PoolCopyAnswer() = 0;
        OpenAnswer() = 0;
        // Another test of this program may have registered the real callbacks: keep them.
        if (const StorageCallbacks* current = VMGetStorageCallbacks())
            m_previous = *current;
        // A variable and not the constant itself, because the registration takes a pointer to it.
        std::int16_t version = kStorageCallbacksVersion;
        ASSERT_EQ(VMRegisterStorageCallbacks(&kFakeStorage, &version), lc::kNoErr);
        UnregisterAllServices();
        ASSERT_EQ(RegisterServices(LoggingPool()), lc::kNoErr);
        ASSERT_EQ(VMMakeFileSpec(&m_source, "old.g65", VMMakeFileType("G65")), lc::kNoErr);
        ASSERT_EQ(VMMakeFileSpec(&m_target, "new.g65", VMMakeFileType("G65")), lc::kNoErr);
    }

    void TearDown() override
    {
        UnregisterAllServices();
        EXPECT_EQ(VMUnregisterStorageCallbacks(kStorageCallbacksVersion), lc::kNoErr);
        // Put back after the fakes are unregistered. When nothing was registered before the test,
        // the program is left without storage callbacks again.
        if (m_previous) {
            std::int16_t version = kStorageCallbacksVersion;
            EXPECT_EQ(VMRegisterStorageCallbacks(&*m_previous, &version), lc::kNoErr);
        }
    }

    std::optional<StorageCallbacks> m_previous;
    _FILESPEC m_source{};
    _FILESPEC m_target{};
};

TEST_F(StoreCopyPoolTest, ClosedSourceIsOpenedForTheCopyAndClosedAgain)
{
    EXPECT_EQ(StoreCopyCallback(&m_source, &m_target), 0);
    // The source must be open for both the copy and the finishing step, so its close comes last.
    // The pool is closed before the finishing step runs.
    const std::vector<std::string> want = {"open old.g65 mode 0", "copy old.g65 new.g65",
                                           "close pool new.g65", "finish old.g65 new.g65",
                                           "close old.g65"};
    EXPECT_EQ(PoolLog(), want);
}

TEST_F(StoreCopyPoolTest, OpenSourceIsUsedAsItIs)
{
    // With this flag set there is neither an open nor a close in the log: a file that was already
    // open stays open for whoever opened it.
    m_source.flags = kSpecAlreadyOpen;
    EXPECT_EQ(StoreCopyCallback(&m_source, &m_target), 0);
    const std::vector<std::string> want = {"copy old.g65 new.g65", "close pool new.g65",
                                           "finish old.g65 new.g65"};
    EXPECT_EQ(PoolLog(), want);
}

TEST_F(StoreCopyPoolTest, FailedCopyIsAnsweredWithoutTheFinishingStep)
{
    PoolCopyAnswer() = 30480;
    // The answer is the copy's 30480 and not the 7 from closing the pool. The pool and the source
    // are still closed, and just the finishing step is left out.
    EXPECT_EQ(StoreCopyCallback(&m_source, &m_target), 30480);
    const std::vector<std::string> want = {"open old.g65 mode 0", "copy old.g65 new.g65",
                                           "close pool new.g65", "close old.g65"};
    EXPECT_EQ(PoolLog(), want);
}

TEST_F(StoreCopyPoolTest, FailedOpenIsAnsweredAtOnce)
{
    OpenAnswer() = 16406;
    EXPECT_EQ(StoreCopyCallback(&m_source, &m_target), 16406);
    // A source that did not open has nothing to copy and nothing to close, so the log ends with
    // the attempt.
    const std::vector<std::string> want = {"open old.g65 mode 0"};
    EXPECT_EQ(PoolLog(), want);
}

TEST_F(StoreCopyPoolTest, WithoutTheExchangeCodeTheCopyIsRefusedAndNothingOpened)
{
    UnregisterAllServices();
    // The empty log shows that the service is looked for before the source is opened, so a refusal
    // leaves no file to close.
    EXPECT_EQ(StoreCopyCallback(&m_source, &m_target), kErrServiceMissing);
    EXPECT_TRUE(PoolLog().empty());
}

TEST_F(StoreCopyPoolTest, NullTargetIsRefused)
{
    EXPECT_EQ(StoreCopyCallback(&m_source, nullptr), lc::kErrRefused);
    EXPECT_TRUE(PoolLog().empty());
}

TEST_F(StoreCopyPoolTest, ClosedSourceWithoutStorageCallbacksIsRefused)
{
    // Opening a closed source goes through the storage callbacks, so without them the copy is
    // refused before the pool service is called.
    ASSERT_EQ(VMUnregisterStorageCallbacks(kStorageCallbacksVersion), lc::kNoErr);
    EXPECT_EQ(StoreCopyCallback(&m_source, &m_target), lc::kErrRefused);
    EXPECT_TRUE(PoolLog().empty());
    std::int16_t version = kStorageCallbacksVersion;
    // Registered again because TearDown expects its own unregistering to succeed.
    ASSERT_EQ(VMRegisterStorageCallbacks(&kFakeStorage, &version), lc::kNoErr);
}

// The store library drives the publication description's copy callback through a whole copy
// into a new file: progress from start to end, then the pool with the store's own spec.
TEST_F(StoreCopyProgressTest, CopyToAFileShowsProgressAndCarriesThePool)
{
    PoolLog().clear();
    PoolCopyAnswer() = 0;
    // The real storage callbacks are used here, since the copy writes a file. Opens and closes are
    // therefore not in PoolLog, which holds just the three pool calls.
    ASSERT_EQ(RegisterStorageCallbacks(), lc::kNoErr);
    ASSERT_EQ(RegisterServices(LoggingPool()), lc::kNoErr);
    // The process number keeps test programs running at the same time out of each other's folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("storedesc-copy-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "copy.g65").string();

    STOREDESC desc;
    ASSERT_EQ(InitStoreDesc(&desc, false, true), lc::kNoErr);
    HSTORE store = 0;
    ASSERT_EQ(FSCreateStore(&desc, &store), lc::kNoErr);
    // Taken before the free, which clears the description and this pointer with it. The store
    // stays in use after its description is gone.
    const STORECOPYPROC copy = desc.copy;
    FreeStoreDesc(&desc);
    std::int16_t id = -1;
    HSTORELIST list = 0;
    ASSERT_EQ(FSNewList(store, 25, &id), lc::kNoErr);
    ASSERT_EQ(FSOpenList(store, id, 1, &list), lc::kNoErr);
    // Gives the copy something to carry: 100 records of 258 bytes, at 31 per block, need four
    // blocks.
    ASSERT_EQ(FSInsertElements(list, -2, 100, 0, nullptr), lc::kNoErr);
    ASSERT_EQ(FSCloseList(list), lc::kNoErr);

    _FILESPEC target;
    // This function answers 1 for success, unlike VMMakeFileSpec, whose success is kNoErr.
    ASSERT_EQ(MakeFileSpec(&target, path.c_str(), VMMakeFileType("G65")), 1);
    EXPECT_EQ(FSCopyStoreTo(store, copy, &target, path.c_str()), lc::kNoErr);
    EXPECT_EQ(FSCloseStore(store, 1), lc::kNoErr);

    const std::vector<std::string>& calls = Log().calls;
    // Needed before the fixed positions and size() - 2 are read below.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0].rfind("begin 1 3 ", 0), 0u) << calls[0];
    EXPECT_EQ(calls[1], "line1 10763");
    // The total depends on the size of the store, so it is read from the begin entry and compared
    // with the last step instead of being written out.
    const std::string total = calls[0].substr(std::strlen("begin 1 3 "));
    EXPECT_EQ(calls[calls.size() - 2], "step " + total);
    EXPECT_EQ(calls.back(), "end");
    EXPECT_NE(Log().firstLine.find(path), std::string::npos) << Log().firstLine;

    // The store had no file: its spec counts as open and is handed over as it is.
    const std::vector<std::string> pool = {"copy  " + path, "close pool " + path,
                                           "finish  " + path};
    EXPECT_EQ(PoolLog(), pool);

    EXPECT_EQ(UnregisterStorageCallbacks(), lc::kNoErr);
    std::filesystem::remove_all(folder);
}

// ---- Block-list totals ---------------------------------------------------------------------

class BlockListTotalTest : public testing::Test {
protected:
    void SetUp() override
    {
        STOREDESC desc;
        ASSERT_EQ(InitStoreDesc(&desc, false, true), lc::kNoErr);
        ASSERT_EQ(FSCreateStore(&desc, &m_store), lc::kNoErr);
        // The store goes on working after this: the lists below are created from its types with
        // the description already freed.
        FreeStoreDesc(&desc);
        std::int16_t id = -1;
        ASSERT_EQ(FSNewList(m_store, 27, &id), lc::kNoErr);
        ASSERT_EQ(FSOpenList(m_store, id, 1, &m_blocks), lc::kNoErr);
        ASSERT_EQ(FSNewList(m_store, 13, &id), lc::kNoErr);
        ASSERT_EQ(FSOpenList(m_store, id, 1, &m_chars), lc::kNoErr);
    }

    void TearDown() override
    {
        EXPECT_EQ(FSCloseList(m_blocks), lc::kNoErr);
        EXPECT_EQ(FSCloseList(m_chars), lc::kNoErr);
        EXPECT_EQ(FSCloseStore(m_store, 1), lc::kNoErr);
    }

    void AppendBlocks(const std::vector<std::uint16_t>& counts)
    {
        for (const std::uint16_t count : counts) {
            std::uint8_t* entry = nullptr;
            // The entry comes back as a pointer into the list and has to be released again, after
            // it is filled and its block is marked as modified.
            ASSERT_EQ(FSInsertElements(m_blocks, -2, 1, 1, &entry), lc::kNoErr);
            ASSERT_NE(entry, nullptr);
            // Low byte first: 40000 is 0x9C40 and is stored as 0x40, 0x9C.
            entry[0] = static_cast<std::uint8_t>(count);
            entry[1] = static_cast<std::uint8_t>(count >> 8);
            FSSetListChanged(m_blocks);
            ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(m_blocks)), lc::kNoErr);
            ASSERT_EQ(FSReleaseElement(m_blocks), lc::kNoErr);
        }
    }

    void AppendChars(std::uint32_t count)
    {
        const std::vector<char> text(count, 'x');
        // An empty vector may give a null data pointer, so a count of 0 inserts nothing.
        if (count > 0) {
            ASSERT_EQ(FSInsertBytes(m_chars, -2, count, 0, text.data()), lc::kNoErr);
        }
    }

    HSTORE m_store = 0;
    HSTORELIST m_blocks = 0;
    HSTORELIST m_chars = 0;
};

TEST_F(BlockListTotalTest, CountsMustAddUpToTheStream)
{
    struct Case {
        const char* name;
        std::vector<std::uint16_t> counts;
        std::uint32_t chars;
        std::int16_t answer;
    };
    // The last case catches narrow arithmetic. Read as signed, 40000 would be -25536, and a 16-bit
    // sum of 70000 would wrap to 4464; both would miss the 70000 characters. The case with a 0 in
    // the middle shows that an empty block does not end the walk.
    const Case cases[] = {
        {"empty story", {}, 0, 1},
        {"one block", {12}, 12, 1},
        {"empty block between", {10, 0, 5}, 15, 1},
        {"one character short", {10, 0, 5}, 16, 0},
        {"one character over", {10, 0, 5}, 14, 0},
        {"no blocks for the text", {}, 3, 0},
        {"counts above 32767", {40000, 30000}, 70000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the two lists, so both are emptied first; otherwise the 12 of the second
        // case would be added to the 15 of the third.
        ASSERT_EQ(FSChangeElements(m_blocks, 1, 0, FSGetListElementCount(m_blocks), 0, 0),
                  lc::kNoErr);
        ASSERT_EQ(FSChangeElements(m_chars, 1, 0, FSGetListElementCount(m_chars), 0, 0),
                  lc::kNoErr);
        AppendBlocks(c.counts);
        AppendChars(c.chars);
        EXPECT_EQ(CheckBlockListTotal(m_blocks, m_chars), c.answer);
        EXPECT_EQ(FSGetListFlags(m_blocks) & kListLocked, 0) << "the walk left a lock";
    }
}

// 333 entries fill a block of the block list, so the walk has to step into later blocks.
TEST_F(BlockListTotalTest, WalksAcrossBlocks)
{
    AppendBlocks(std::vector<std::uint16_t>(1000, 3));
    AppendChars(3000);
    // Loads the first block so its bounds can be read, and holds an element that is released below
    // before the check runs.
    ASSERT_NE(FSFirstElement(m_blocks, 0), nullptr);
    // Compares the block's bytes with 1000 entries of 24 bytes, 24000 in all. If one block held
    // them, the test would pass without the walk leaving its first block.
    ASSERT_LT(FSGetListBlockEnd(m_blocks) - FSGetListBlockStart(m_blocks), 1000 * 24)
        << "one block holds every entry";
    ASSERT_EQ(FSReleaseElement(m_blocks), lc::kNoErr);
    EXPECT_EQ(CheckBlockListTotal(m_blocks, m_chars), 1);
    // 3001 characters against a sum of 3000: a single extra one must turn the answer, even at the
    // end of a walk over several blocks.
    AppendChars(1);
    EXPECT_EQ(CheckBlockListTotal(m_blocks, m_chars), 0);
}

TEST_F(BlockListTotalTest, BadHandlesAnswerNo)
{
    // Both lists are empty in this test, and two empty lists otherwise match with 0 = 0 and answer
    // 1. The 0 wanted here must therefore come from refusing the handle or the record size and not
    // from a difference in totals.
    EXPECT_EQ(CheckBlockListTotal(0, m_chars), 0);
    EXPECT_EQ(CheckBlockListTotal(m_blocks, 0), 0);
    EXPECT_EQ(CheckBlockListTotal(0xDEAD, 0xBEEF), 0);
    // A list of one-byte records has no room for a count.
    EXPECT_EQ(CheckBlockListTotal(m_chars, m_chars), 0);
}

}  // namespace
