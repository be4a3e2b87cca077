/*
 * Tests the lookup of strings, numbers and binary data in two resource modules, where the library
 * is asked first and the program's module answers for what the library lacks or fails to deliver.
 * The fixture loads both modules and notes how many resources are loaded; after each test it
 * checks that the count is back at that figure. Injected load and lock faults drive the fallback
 * and the clean-up paths. The ids and names in the tables must match the fixture resources.
 */
#include "foundation/ResourceStrings.h"

#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/CodePage.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/resources/Resources.h"
#include "resblob/FoundationTestProgram.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace lc {
namespace {

// The fixture modules: the library compiled from tests/data/library.lcr into a file, the
// program's module from tests/data/program.lcr built into this binary.
class ResourceStringsTest : public testing::Test {
protected:
    // The code page is set before any string is read, because truncation depends on which bytes
    // lead a double-byte character. The program's module is loaded first, as loading the library
    // takes its handle. The baseline count comes last, so nothing loaded during the set-up is
    // mistaken for a leak. A failed ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        SetSystemCodePage(949);
        const ResBlob blob = FoundationTestProgram();
        ASSERT_EQ(ResLoadModuleMemory(blob.bytes, blob.size, &m_program), kNoErr);
        ASSERT_EQ(m_resources.Load(lc::testpaths::BuildPath("fixtures/foundation/library.rsl"),
                                   m_program),
                  kNoErr);
        m_library = m_resources.Module();
        m_loadedBefore = ResGetLoadedResourceCount();
    }

    // Faults are disarmed first, since a test stopped by an ASSERT may have left one armed, which
    // would reach into the next test. The count is compared while both modules are still loaded,
    // so that a leaked resource shows before its module goes.
    void TearDown() override
    {
        ResLoadFaults().Disarm();
        ResLockFaults().Disarm();
        EXPECT_EQ(ResGetLoadedResourceCount(), m_loadedBefore) << "a resource handle leaked";
        EXPECT_EQ(m_resources.Release(), kNoErr);
        EXPECT_EQ(ResFreeModule(m_program), kNoErr);
    }

    // Reads a string of group 0 and checks that the returned length agrees with the terminator's
    // position. The maxLength argument must not exceed 64, the size of the buffer.
    static std::string StringOf(std::uint32_t id, std::int32_t maxLength = 64)
    {
        char buffer[64];
        const std::int32_t length = GetResString(0, id, buffer, maxLength);
        EXPECT_EQ(length, static_cast<std::int32_t>(std::strlen(buffer)));
        return buffer;
    }

    // Takes the size explicitly, so bytes after a zero byte are compared too.
    static std::string BytesOf(const void* data, std::size_t size)
    {
        return {static_cast<const char*>(data), size};
    }

    lc::testres::ScopedResourceModule m_resources;
    HMODULE m_library = kNullHandle;
    HMODULE m_program = kNullHandle;
    // The number of loaded resources right after the set-up, which each test must return to.
    std::size_t m_loadedBefore = 0;
};

// Ids 1 to 4 cover the four ways a string can be present or absent in the two modules. A string
// found in neither reads as empty, with length 0.
TEST_F(ResourceStringsTest, AsksTheLibraryFirstThenTheProgram)
{
    EXPECT_EQ(GetResourceLibrary(), m_library);
    EXPECT_EQ(GetProgramModule(), m_program);
    struct Case { std::uint32_t id; const char* text; const char* what; };
    const Case cases[] = {
        {1, "library text", "in both: the library wins"},
        {2, "library only", "library only"},
        {3, "program only", "program only"},
        {4, "", "in neither"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StringOf(c.id), c.text);
    }
    char buffer[16];
    // Id 1 exists in group 0, so a result of 0 shows that the group takes part in the lookup.
    EXPECT_EQ(GetResString(1, 1, buffer, sizeof buffer), 0) << "another group";
}

TEST_F(ResourceStringsTest, WithoutALibraryOnlyTheProgramAnswers)
{
    // Replaces the modules the fixture registered. Id 1 now gives the program's text, which the
    // library's had hidden, and id 2 disappears with the library.
    SetResourceModules(kNullHandle, m_program);
    EXPECT_EQ(StringOf(1), "program text");
    EXPECT_EQ(StringOf(2), "");
    SetResourceModules(kNullHandle, kNullHandle);
    EXPECT_EQ(StringOf(1), "") << "no modules at all";
}

TEST_F(ResourceStringsTest, TruncationKeepsDoubleByteCharactersWhole)
{
    // "가나다" is B0A1 B3AA B4D9 in code page 949.
    struct Case { std::int32_t maxLength; const char* text; };
    // The maximum includes the terminator. With 6 there is room for 5 bytes, but the fifth would
    // be the lead byte B4 without its trail byte, so the text stops after 4. With 2 there is room
    // for one byte and no whole character, which leaves an empty string.
    const Case cases[] = {
        {7, "\xB0\xA1\xB3\xAA\xB4\xD9"},
        {6, "\xB0\xA1\xB3\xAA"},
        {5, "\xB0\xA1\xB3\xAA"},
        {4, "\xB0\xA1"},
        {2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxLength);
        EXPECT_EQ(StringOf(5, c.maxLength), c.text);
    }
}

// Text after the digits is ignored, but at least one digit must come first, and a value outside
// -32768 to 32767 is refused. A refusal also stores 0 in the output.
TEST_F(ResourceStringsTest, ReadsSixteenBitNumbers)
{
    struct Case { std::uint32_t id; ErrCode result; std::int16_t value; const char* what; };
    const Case cases[] = {
        {20, kNoErr, 12, "digits"},
        {22, kNoErr, -32768, "lowest"},
        {23, kNoErr, 32767, "highest"},
        {26, kNoErr, 7, "leading space"},
        {27, kNoErr, 12, "text after the digits"},
        {29, kNoErr, 5, "plus sign"},
        {21, kErrRefused, 0, "a letter"},
        {24, kErrRefused, 0, "above 16 bits: refused, not wrapped"},
        {25, kErrRefused, 0, "below 16 bits"},
        {28, kErrRefused, 0, "empty string"},
        {30, kErrRefused, 0, "sign without digits"},
        {31, kErrRefused, 0, "only 7 bytes read: too large"},
        {32, kErrRefused, 0, "Korean text"},
        {4, kErrRefused, 0, "missing string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 99 is not an expected value in the table, so an output left unwritten fails the
        // comparison below.
        std::int16_t value = 99;
        EXPECT_EQ(GetResNumber(0, c.id, &value), c.result);
        EXPECT_EQ(value, c.value);
        // Seen as 16 bits, a refusal must read FFFF and a success 0.
        EXPECT_EQ(static_cast<std::uint16_t>(c.result), c.result == kNoErr ? 0 : 0xFFFF);
    }
    EXPECT_EQ(GetResNumber(0, 20, nullptr), kErrRefused);
}

TEST_F(ResourceStringsTest, LoadsDataFromTheLibraryFirst)
{
    struct Case { std::uint16_t id; std::string bytes; const char* what; };
    // The two-byte entries are built with an explicit length, which fixes the size that
    // GetResDataSize is compared with.
    const Case cases[] = {
        {104, "\x01\x02\x03", "in both: the library's"},
        {105, std::string("\x05\x01", 2), "library only"},
        {106, std::string("\x06\x01", 2), "program only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint32_t handle = 0;
        const void* data = nullptr;
        ASSERT_EQ(LoadResData(301, c.id, &handle, &data), kNoErr);
        ASSERT_NE(handle, 0u);
        EXPECT_EQ(BytesOf(data, c.bytes.size()), c.bytes);
        EXPECT_EQ(GetResDataSize(301, c.id), c.bytes.size());
        EXPECT_EQ(FreeResData(handle), kNoErr);
        // Locking the freed handle must give null, which shows that FreeResData really retired it
        // and did not merely return success.
        EXPECT_EQ(LockResource(handle), nullptr) << "the handle is freed";
    }
}

TEST_F(ResourceStringsTest, MissingDataGivesFFFFAndANullPointer)
{
    // Both outputs start out non-zero, so the checks for 0 and null prove that the failing call
    // cleared them.
    std::uint32_t handle = 123;
    const void* data = &handle;
    EXPECT_EQ(LoadResData(301, 107, &handle, &data), kErrRefused);
    EXPECT_EQ(static_cast<std::uint16_t>(kErrRefused), 0xFFFF);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(GetResDataSize(301, 107), 0u);
    EXPECT_EQ(LoadResData(302, 104, &handle, &data), kErrRefused) << "id of another type";
    // Data 104 exists, so these two calls are refused for the null output alone. The count in
    // TearDown shows that neither leaves a resource loaded.
    EXPECT_EQ(LoadResData(301, 104, nullptr, &data), kErrRefused);
    EXPECT_EQ(LoadResData(301, 104, &handle, nullptr), kErrRefused);
}

TEST_F(ResourceStringsTest, FailuresInTheLibraryFallBackToTheProgram)
{
    // Holds a reference, because the loop must arm and disarm the same injector that the resource
    // code consults.
    struct Case { FaultInjector& faults; const char* what; };
    const Case cases[] = {
        {ResLoadFaults(), "the library's load fails"},
        {ResLockFaults(), "the library's lock fails"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the first call fails. That is the library's, so the second, in the program's
        // module, succeeds.
        c.faults.Arm(1, FaultRepeat::Once);
        std::uint32_t handle = 0;
        const void* data = nullptr;
        ASSERT_EQ(LoadResData(301, 104, &handle, &data), kNoErr);
        // Disarm reports how often the fault struck. Without this check the test could pass
        // although the library had never been asked.
        EXPECT_EQ(c.faults.Disarm(), 1);
        EXPECT_EQ(BytesOf(data, 5), "\x09\x09\x09\x09\x09") << "the program's";
        // Exactly one more than the baseline: the program's resource is held, and the library's,
        // loaded before its lock failed, is gone again.
        EXPECT_EQ(ResGetLoadedResourceCount(), m_loadedBefore + 1)
            << "the library's resource that would not lock was freed";
        EXPECT_EQ(FreeResData(handle), kNoErr);
    }
}

TEST_F(ResourceStringsTest, LockFailureInBothFreesBothResources)
{
    // Every lock from the first on fails, so both modules are tried and both loaded resources must
    // be freed again.
    ResLockFaults().Arm(1, FaultRepeat::FromThenOn);
    std::uint32_t handle = 7;
    const void* data = &handle;
    EXPECT_EQ(LoadResData(301, 104, &handle, &data), kErrRefused);
    EXPECT_EQ(ResLockFaults().Disarm(), 2) << "one lock in each module";
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(ResGetLoadedResourceCount(), m_loadedBefore);

    // The same for lookup by name, which takes its own function and reports its own error code.
    ResLockFaults().Arm(1, FaultRepeat::FromThenOn);
    EXPECT_EQ(LoadNamedResData(302, "Shared", &handle, &data), kErrNamedResData);
    EXPECT_EQ(ResLockFaults().Disarm(), 2);
    EXPECT_EQ(ResGetLoadedResourceCount(), m_loadedBefore);
}

// Lookup by name follows the same order of modules as lookup by number, but a failure gives
// kErrNamedResData instead of kErrRefused.
TEST_F(ResourceStringsTest, NamedDataReportsOneHundred)
{
    struct Case { const char* name; std::string bytes; const char* what; };
    const Case cases[] = {
        {"Shared", "\x01", "in both: the library's"},
        {"Prolog", "library", "library only"},
        {"Setup", "program", "program only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint32_t handle = 0;
        const void* data = nullptr;
        ASSERT_EQ(LoadNamedResData(302, c.name, &handle, &data), kNoErr);
        EXPECT_EQ(BytesOf(data, c.bytes.size()), c.bytes);
        EXPECT_EQ(GetNamedResDataSize(302, c.name), c.bytes.size());
        EXPECT_EQ(FreeResData(handle), kNoErr);
    }

    std::uint32_t handle = 5;
    const void* data = &handle;
    struct Missing { std::uint16_t type; const char* name; const char* what; };
    const Missing missing[] = {
        {302, "Absent", "in neither"},
        {302, "shared", "names are case-sensitive"},
        {301, "Shared", "another type"},
        {302, nullptr, "null name"},
    };
    for (const Missing& m : missing) {
        SCOPED_TRACE(m.what);
        EXPECT_EQ(LoadNamedResData(m.type, m.name, &handle, &data), kErrNamedResData);
        EXPECT_EQ(handle, 0u);
        EXPECT_EQ(data, nullptr);
        // The size query has no error code of its own: a missing resource, a wrong type and a null
        // name all give 0.
        EXPECT_EQ(GetNamedResDataSize(m.type, m.name), 0u);
    }
    EXPECT_EQ(LoadNamedResData(302, "Shared", nullptr, &data), kErrNamedResData);

    // A library failure is a 100, so the program is asked and answers.
    ResLoadFaults().Arm(1, FaultRepeat::Once);
    ASSERT_EQ(LoadNamedResData(302, "Shared", &handle, &data), kNoErr);
    EXPECT_EQ(BytesOf(data, 2), "\x02\x02");
    EXPECT_EQ(FreeResData(handle), kNoErr);
}

// Freeing a handle that is no longer valid, or never was, answers success and must not touch a
// live one. The second resource stays loaded throughout to prove it.
TEST_F(ResourceStringsTest, StaleHandlesFreeNothing)
{
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    const void* data = nullptr;
    ASSERT_EQ(LoadResData(301, 105, &first, &data), kNoErr);
    ASSERT_EQ(LoadResData(301, 106, &second, &data), kNoErr);
    EXPECT_EQ(FreeResData(first), kNoErr);
    EXPECT_EQ(FreeResData(first), kNoErr) << "freeing twice answers 0 too";
    EXPECT_EQ(FreeResData(0), kNoErr);
    EXPECT_EQ(FreeResData(first ^ 0x00100000u), kNoErr) << "an id of another generation";
    // Locking again gives the same address as the load did, so the resource was neither freed nor
    // moved.
    EXPECT_EQ(LockResource(second), data) << "the other handle is untouched";
    EXPECT_EQ(FreeResData(second), kNoErr);
}

}  // namespace
}  // namespace lc
