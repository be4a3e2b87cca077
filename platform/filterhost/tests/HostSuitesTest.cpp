/*
 * Exercises the host's callback tables through their function pointers, as a filter would call
 * them: handles, descriptor reading and writing, properties, colour services and the abort check.
 * The fixture resets the host script before and after a test and compares the live handle count,
 * so a test has to dispose every handle it receives. Descriptors travel inside handles: Reader
 * turns a Descriptor into a handle and walks it with a token, while the write tests build one by
 * token and decode the resulting handle for comparison. Scripted answers go in through
 * CurrentHostScript and call counts come back through CurrentHostRecord.
 */
#include "platform/filterhost/HostSuites.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace lc::filter;
using namespace lc::filterhost;

// Shared setup for the suites. The script and the record are global to the host, so leftovers from
// an earlier test would change scripted answers and counts such as propertySets if SetUp did not
// reset both.
class Suites : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetHostScript();
        ResetHostRecord();
        // The leak check compares with this baseline instead of zero, so handles that were already
        // alive before the test are not blamed on it.
        m_handlesBefore = LiveHandleCount();
    }
    void TearDown() override
    {
        ResetHostScript();
        EXPECT_EQ(LiveHandleCount(), m_handlesBefore) << "a test leaked a handle";
    }

    HandleProcs& handles = *HostHandleProcs();
    ReadDescriptorProcs& read = *HostReadDescriptorProcs();
    WriteDescriptorProcs& write = *HostWriteDescriptorProcs();

private:
    std::size_t m_handlesBefore = 0;
};

TEST_F(Suites, TablesCountTheirSlots)
{
    EXPECT_EQ(handles.numHandleProcs, 6);
    EXPECT_EQ(read.numReadDescriptorProcs, 18);
    EXPECT_EQ(write.numWriteDescriptorProcs, 12);
    EXPECT_NE(read.getPinnedIntegerProc, nullptr);
    EXPECT_NE(write.putObjectProc, nullptr);
}

TEST_F(Suites, HandlesAreIdsThatGoStale)
{
    const FilterHandle h = handles.newProc(5);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(handles.getSizeProc(h), 5);
    auto* bytes = static_cast<std::uint8_t*>(handles.lockProc(h, 0));
    ASSERT_NE(bytes, nullptr);
    // Checked before anything is written: the last of the five bytes must already be zero in a new
    // handle.
    EXPECT_EQ(bytes[4], 0);
    // Four letters and the terminator fill the five bytes exactly.
    std::memcpy(bytes, "abcd", 5);
    // A locked handle does not move.
    EXPECT_EQ(handles.setSizeProc(h, 100), kFilterErrParam);
    handles.unlockProc(h);
    // Growing works once the lock is released, and the contents must survive it. The block may
    // have moved, which is why the pointer is fetched again with a new lock below.
    EXPECT_EQ(handles.setSizeProc(h, 9), kFilterResultOk);
    EXPECT_EQ(handles.getSizeProc(h), 9);
    bytes = static_cast<std::uint8_t*>(handles.lockProc(h, 0));
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes), "abcd");
    handles.unlockProc(h);
    handles.disposeProc(h);
    // Stale and unknown ids are refused, never followed.
    EXPECT_EQ(handles.lockProc(h, 0), nullptr);
    EXPECT_EQ(handles.getSizeProc(h), 0);
    EXPECT_EQ(handles.setSizeProc(h, 1), kFilterErrParam);
    // Disposing an id twice, or one that was never handed out, must change nothing; the handle
    // count in TearDown would show a wrong release.
    handles.disposeProc(h);
    handles.disposeProc(0x12345678u);
    EXPECT_EQ(handles.newProc(-1), 0u);
}

TEST_F(Suites, NewHandleFailsWhenArmed)
{
    // The armed fault makes the next newProc answer 0, the same answer as for a negative size.
    // Disarm must then report 1.
    HostHandleFaults().Arm(1, lc::FaultRepeat::Once);
    EXPECT_EQ(handles.newProc(4), 0u);
    EXPECT_EQ(HostHandleFaults().Disarm(), 1);
}

// A descriptor handle read back through the read suite, one item at a time.
struct Reader {
    ReadDescriptorProcs& read;
    FilterHandle handle = 0;
    FilterReadDescriptor token = 0;
    Reader(ReadDescriptorProcs& r, const Descriptor& d) : read(r)
    {
        // The handle and the token are both held until Close. There is no destructor to release
        // them, so each test has to call Close itself.
        handle = NewDescriptorHandle(d);
        token = read.openReadDescriptorProc(handle, nullptr);
    }
    // Moves to the next item and returns false when there are none left. A get that follows
    // applies to the item this call reached; key and flags are dropped because the tests know the
    // order of their items.
    bool Next(std::uint32_t* type = nullptr)
    {
        std::uint32_t key = 0, t = 0;
        std::int32_t flags = 0;
        const bool got = read.getKeyProc(token, &key, &t, &flags) != 0;
        if (type)
            *type = t;
        return got;
    }
    std::int16_t Close()
    {
        // The token is closed before the handle it reads from is disposed, and its answer is kept
        // because it carries the error state of the whole read.
        const std::int16_t answer = read.closeReadDescriptorProc(token);
        HostHandleProcs()->disposeProc(handle);
        return answer;
    }
};

TEST_F(Suites, PinnedIntegerClampsToTheRange)
{
    // Covers a value inside the range, one below, one above, a range of a single value and both
    // ends of int32. The smallest int32 is written as -2147483647 - 1 because 2147483648 does not
    // fit an int.
    struct Case {
        std::int32_t stored, min, max, expected;
    } const cases[] = {
        {5, 0, 10, 5}, {-3, 0, 10, 0}, {11, 0, 10, 10}, {0, 0, 0, 0},
        {-2147483647 - 1, -24, 24, -24}, {2147483647, 50, 200, 200},
    };
    for (const Case& c : cases) {
        Descriptor d;
        d.items.push_back(DescItem::MakeInteger(FourCc("Grns"), c.stored));
        Reader r(read, d);
        ASSERT_TRUE(r.Next());
        // 12345 lies outside every range in the table, so a get that left the value untouched
        // would be noticed.
        std::int32_t value = 12345;
        // Clamping is not an error: -3 in 0..10 gives 0 with an OK result, and closing the
        // descriptor answers OK as well.
        EXPECT_EQ(read.getPinnedIntegerProc(r.token, c.min, c.max, &value), kFilterResultOk);
        EXPECT_EQ(value, c.expected) << c.stored << " in " << c.min << ".." << c.max;
        EXPECT_EQ(r.Close(), kFilterResultOk);
    }
}

TEST_F(Suites, GetKeyReportsTypesAndAWrongTypeGetIsAnError)
{
    Descriptor d;
    d.items.push_back(DescItem::MakeInteger(FourCc("Grns"), 1));
    d.items.push_back(DescItem::MakeEnumerated(FourCc("LghD"), FourCc("LghD"), FourCc("LDTp")));
    d.items.push_back(DescItem::MakeAlias(FourCc("TxtT"), "/x"));
    Reader r(read, d);
    std::uint32_t type = 0;
    ASSERT_TRUE(r.Next(&type));
    EXPECT_EQ(type, kDescTypeInteger);
    double number = 0;
    // Asking for a float on an integer item fails, but the walk goes on: the next two items still
    // read correctly. The error is kept and comes back from Close at the end.
    EXPECT_EQ(read.getFloatProc(r.token, &number), kFilterErrParam);
    ASSERT_TRUE(r.Next(&type));
    EXPECT_EQ(type, FourCc("LghD"));  // an enumeration reports its type
    std::uint32_t value = 0;
    EXPECT_EQ(read.getEnumeratedProc(r.token, &value), kFilterResultOk);
    EXPECT_EQ(value, FourCc("LDTp"));
    ASSERT_TRUE(r.Next(&type));
    EXPECT_EQ(type, kDescTypeAlias);
    FilterHandle alias = 0;
    EXPECT_EQ(read.getAliasProc(r.token, &alias), kFilterResultOk);
    // Two characters and the terminator make three bytes.
    EXPECT_EQ(handles.getSizeProc(alias), 3);
    EXPECT_STREQ(static_cast<const char*>(handles.lockProc(alias, 0)), "/x");
    // The alias handle belongs to the caller, so it is disposed here, apart from the descriptor's
    // own handle.
    handles.disposeProc(alias);
    EXPECT_FALSE(r.Next());
    // The first error of the descriptor is what closing it answers.
    EXPECT_EQ(r.Close(), kFilterErrParam);
}

TEST_F(Suites, ReadOfAHandleWithoutADescriptorIsRefused)
{
    // A live handle whose contents are no descriptor is refused in the same way as the null
    // handle, with token 0.
    const FilterHandle plain = handles.newProc(8);
    EXPECT_EQ(read.openReadDescriptorProc(plain, nullptr), 0u);
    EXPECT_EQ(read.openReadDescriptorProc(0, nullptr), 0u);
    handles.disposeProc(plain);
    std::uint32_t key = 0;
    EXPECT_EQ(read.getKeyProc(0xABCDu, &key, nullptr, nullptr), 0);
    EXPECT_EQ(read.closeReadDescriptorProc(0xABCDu), kFilterErrParam);
}

TEST_F(Suites, WrittenDescriptorReadsBackWithNestedObject)
{
    // The nested descriptor is finished first, because putObjectProc takes the handle that closing
    // it produces, not its open token.
    const FilterWriteDescriptor inner = write.openWriteDescriptorProc();
    // This is 255 + 255/256, which a double holds exactly, so the comparison at the end needs no
    // tolerance.
    const double red = 255.99609375;
    EXPECT_EQ(write.putFloatProc(inner, FourCc("Rd  "), &red), kFilterResultOk);
    FilterHandle object = 0;
    ASSERT_EQ(write.closeWriteDescriptorProc(inner, &object), kFilterResultOk);

    const FilterWriteDescriptor token = write.openWriteDescriptorProc();
    ASSERT_NE(token, 0u);
    EXPECT_EQ(write.putIntegerProc(token, FourCc("Grns"), 3), kFilterResultOk);
    EXPECT_EQ(write.putBooleanProc(token, FourCc("InvT"), 1), kFilterResultOk);
    EXPECT_EQ(write.putObjectProc(token, FourCc("Clr "), FourCc("RGBC"), object), kFilterResultOk);
    EXPECT_EQ(write.putIntegerProc(token, FourCc("Grns"), 4), kFilterResultOk);  // replaces
    // The nested handle is disposed before the outer descriptor is closed, so the result can match
    // only if the put kept the contents for itself.
    handles.disposeProc(object);
    FilterHandle result = 0;
    ASSERT_EQ(write.closeWriteDescriptorProc(token, &result), kFilterResultOk);
    Descriptor back;
    ASSERT_EQ(ReadDescriptorHandle(result, &back), lc::kNoErr);
    handles.disposeProc(result);

    // Grns is expected once, with 4: the second put under the same key must not add a second item.
    Descriptor colour;
    colour.items.push_back(DescItem::MakeFloat(FourCc("Rd  "), red));
    Descriptor expected;
    expected.items.push_back(DescItem::MakeInteger(FourCc("Grns"), 4));
    expected.items.push_back(DescItem::MakeBoolean(FourCc("InvT"), true));
    expected.items.push_back(DescItem::MakeObject(FourCc("Clr "), FourCc("RGBC"), colour));
    EXPECT_EQ(back, expected);
}

// A later successful put must not hide an earlier failure: closing answers the first error.
TEST_F(Suites, FirstPutErrorIsKeptThroughLaterSuccesses)
{
    // Two kinds of failure are covered: a bad argument, which answers kFilterErrParam, and an
    // injected fault, which answers kFilterErrMemory. Closing must return whichever of them came
    // first.
    struct Case {
        const char* what;
        bool injectFault;
    } const cases[] = {{"put of an unknown alias handle", false}, {"injected put failure", true}};
    for (const Case& c : cases) {
        const FilterWriteDescriptor token = write.openWriteDescriptorProc();
        std::int16_t failed;
        if (c.injectFault) {
            HostPutFaults().Arm(1, lc::FaultRepeat::Once);
            failed = write.putIntegerProc(token, FourCc("Grns"), 1);
            EXPECT_EQ(failed, kFilterErrMemory) << c.what;
            // Disarmed before the later puts, which have to succeed for the test to mean anything.
            EXPECT_EQ(HostPutFaults().Disarm(), 1);
        } else {
            failed = write.putAliasProc(token, FourCc("TxtT"), 0xDEADu);
            EXPECT_EQ(failed, kFilterErrParam) << c.what;
        }
        EXPECT_EQ(write.putIntegerProc(token, FourCc("Rlf "), 2), kFilterResultOk) << c.what;
        EXPECT_EQ(write.putBooleanProc(token, FourCc("InvT"), 0), kFilterResultOk) << c.what;
        FilterHandle result = 0;
        // Closing reports the old error and still hands over a descriptor. It holds the two later
        // items, so the result has to be read and disposed even though the answer is not OK.
        EXPECT_EQ(write.closeWriteDescriptorProc(token, &result), failed) << c.what;
        Descriptor back;
        ASSERT_EQ(ReadDescriptorHandle(result, &back), lc::kNoErr);
        EXPECT_EQ(back.items.size(), 2u) << c.what << ": the good puts are kept";
        handles.disposeProc(result);
    }
}

TEST_F(Suites, PropertiesSetOkGetNotAvailable)
{
    PropertyProcs& properties = *HostPropertyProcs();
    std::intptr_t simple = 0;
    FilterHandle complex = 0;
    EXPECT_EQ(properties.getPropertyProc(FourCc("8BIM"), FourCc("wnd "), 0, &simple, &complex),
              kFilterErrPropertyUndefined);
    // Setting a property is accepted and counted, while the get above answers undefined. The
    // record was reset in SetUp, so the count is exactly 1.
    EXPECT_EQ(properties.setPropertyProc(FourCc("8BIM"), FourCc("wnd "), 0, 1, 0), kFilterResultOk);
    EXPECT_EQ(CurrentHostRecord().propertySets, 1);
}

TEST_F(Suites, ColourAnswerIsClampedIntoAComponent)
{
    // Answers are 32-bit and components are 16-bit unsigned. Out-of-range answers stop at the ends
    // instead of wrapping: 70000 becomes 65535, where a plain cast would give 4464, and -5 becomes
    // 0.
    struct Case {
        std::int32_t answer[3];
        std::uint16_t expected[3];
    } const cases[] = {
        {{10, 20, 30}, {10, 20, 30}},
        {{70000, -5, 65535}, {65535, 0, 65535}},
        {{-2147483647 - 1, 2147483647, 0}, {0, 65535, 0}},
    };
    for (const Case& c : cases) {
        HostScript& script = CurrentHostScript();
        script.hasColourAnswer = true;
        std::copy(std::begin(c.answer), std::end(c.answer), script.colourAnswer);
        ColorServicesInfo info;
        info.infoSize = sizeof info;
        // None of the cases expects 1 in the first component, so an answer that was not written
        // back would fail.
        info.colorComponents[0] = 1;
        ASSERT_EQ(HostColorServices(&info), kFilterResultOk);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(info.colorComponents[i], c.expected[i]) << c.answer[i];
    }
}

TEST_F(Suites, ColourWithoutAnswerIsACancelAndBadRequestsAreRefused)
{
    // SetUp cleared the script, so no colour answer is present and the request counts as
    // cancelled. A size too small for the structure and a null pointer are parameter errors
    // instead.
    ColorServicesInfo info;
    info.infoSize = sizeof info;
    EXPECT_EQ(HostColorServices(&info), kFilterErrUserCancel);
    info.infoSize = 4;
    EXPECT_EQ(HostColorServices(&info), kFilterErrParam);
    EXPECT_EQ(HostColorServices(nullptr), kFilterErrParam);
}

TEST_F(Suites, AbortAnswersAfterTheScriptedCount)
{
    // With 2, the first two calls answer 0 and every later call here answers 1. Calls keep being
    // counted after the abort, hence 4 in the record.
    CurrentHostScript().abortAfter = 2;
    EXPECT_EQ(HostTestAbort(), 0);
    EXPECT_EQ(HostTestAbort(), 0);
    EXPECT_EQ(HostTestAbort(), 1);
    EXPECT_EQ(HostTestAbort(), 1);
    EXPECT_EQ(CurrentHostRecord().abortCalls, 4);
}

}  // namespace
