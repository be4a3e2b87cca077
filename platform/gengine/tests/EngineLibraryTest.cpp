// The engine library as the program meets it: loaded by name, reached through its entries.
#include "platform/gengine/GEngine.h"

#include "platform/win/Module.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace lc {
namespace {

// Loads the library before each test and gives it back afterwards, so entry pointers and objects
// obtained in a test must not be kept beyond it.
class EngineLibraryTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_module = LoadLibraryA("Tresvik32.dll");
        ASSERT_NE(m_module, kNullHandle) << "lib/libTresvik32.so is built with the tests";
    }

    void TearDown() override { EXPECT_EQ(FreeLibrary(m_module), 1); }

    HMODULE m_module = kNullHandle;
};

TEST_F(EngineLibraryTest, ReportsItsVersionRange)
{
    // GetProcAddress gives an untyped pointer; the cast has to match the entry's real signature,
    // which nothing checks.
    auto version = reinterpret_cast<GGetEngineVersionProc>(
        GetProcAddress(m_module, kGGetEngineVersionEntry));
    ASSERT_NE(version, nullptr);
    std::uint32_t current = 0;
    std::uint32_t oldest = 0;
    EXPECT_EQ(version(&current, &oldest), kNoErr);
    EXPECT_EQ(current, 0x1001A00u);
    EXPECT_EQ(oldest, 0x1000000u);

    current = 1;
    EXPECT_EQ(version(&current, nullptr), kErrRefused);
    EXPECT_EQ(current, 1u) << "nothing written on refusal";
    EXPECT_EQ(version(nullptr, &oldest), kErrRefused);
}

TEST_F(EngineLibraryTest, MakesWorkingSessions)
{
    auto newSession =
        reinterpret_cast<GNewSessionProc>(GetProcAddress(m_module, kGNewSessionEntry));
    ASSERT_NE(newSession, nullptr);
    ErrCode err = kErrRefused;
    GSession* session = newSession(&err);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(err, kNoErr);

    session->ReportError(kGErrClassGeometry, 0x801F02C5);
    GErrorReport first{};
    // The count is 1 because a new session starts with no errors of its own.
    EXPECT_EQ(session->GetErrors(&first), 1u);
    EXPECT_EQ(first.code, 0x801F02C5u);

    GPath* path = nullptr;
    ASSERT_EQ(session->NewPath(&path), kNoErr);
    // A line from 0 to 0x10000 with its middle point halfway, at 0x8000. Its end, p2, is read back
    // through the iterator below.
    const GSegment line{kGSegLine, {0, 0}, {0x8000, 0}, {0x10000, 0}, 0, 0};
    EXPECT_EQ(path->AddSegment(line), kNoErr);
    EXPECT_EQ(path->CloseContour(), kNoErr);
    GContourIterator* it = nullptr;
    ASSERT_EQ(path->NewIterator(&it), kNoErr);
    GSegment segment{};
    EXPECT_EQ(it->NextContour(), 1);
    EXPECT_EQ(it->NextSegment(&segment), 1);
    EXPECT_EQ(segment.p2.x, 0x10000);
    // All three come from the library, so they are released before TearDown unloads it.
    it->Release();
    path->Release();
    session->Release();
}

TEST_F(EngineLibraryTest, ExportsOnlyItsTwoEntries)
{
    // The engine's own functions, under their C++ names: hidden inside the library.
    const char* const hidden[] = {"_ZN2lc7gengine10NewSessionEPs",
                                  "_ZN2lc7gengine16AllocationFaultsEv"};
    // A misspelt name would come back null as well, so these strings must follow the functions'
    // namespaces, names and parameter types.
    for (const char* name : hidden) {
        SCOPED_TRACE(name);
        EXPECT_EQ(GetProcAddress(m_module, name), nullptr);
    }
}

}  // namespace
}  // namespace lc
