#include "convert/ConvertDriver.h"

#include "convert/ConvToolkit.h"

#include "store/StoreDescription.h"
#include "store/tests/ServiceDoubles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct PassCall {
    std::string pass;
    std::uint16_t sourceVersion;
    std::uint16_t targetVersion;
    HSTORE target;
};

struct Log {
    std::vector<PassCall> calls;
    lc::ErrCode answer4x = lc::kNoErr;
    int alerts = 0;
    lc::ErrCode alertReason = 0;
};

Log& TheLog()
{
    static Log log;
    return log;
}

template <const char* Name>
lc::ErrCode Record(HSTORE source, HSTORE target)
{
    TheLog().calls.push_back({Name, FSFileVersion(source), FSFileVersion(target), target});
    return std::string(Name) == "4x" ? TheLog().answer4x : lc::kNoErr;
}

constexpr char k4x[] = "4x";
constexpr char k5x[] = "5x";
constexpr char kVariant[] = "variant";
constexpr char kPlain[] = "plain";
constexpr char k60[] = "6.50";
constexpr ConvertPasses kRecorded{&Record<k4x>, &Record<k5x>, &Record<kVariant>,
                                  &Record<kPlain>, &Record<k60>};

class ConvertDriverTest : public testing::Test {
protected:
    void SetUp() override
    {
        servicetest::RegisterQuietServices();
        ShellServices shell = servicetest::QuietShell();
        shell.errorAlertWithReason = [](std::int16_t message, std::int16_t reason) {
            if (message == kErrConversionAlert) {
                ++TheLog().alerts;
                TheLog().alertReason = reason;
            }
        };
        ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
        TheLog() = Log{};
    }
    void TearDown() override
    {
        for (HSTORE store : {source_, target_})
            if (store)
                lc::IgnoreCode(FSCloseStore(store, 1), "test stores");
        source_ = target_ = 0;
        UnregisterAllServices();
    }

    // A source store carrying `version` and a target of the current layout.
    void MakeStores(std::uint16_t version)
    {
        STOREDESC desc;
        ASSERT_EQ(InitStoreDesc(&desc, false, true), lc::kNoErr);
        ASSERT_EQ(FSCreateStore(&desc, &target_), lc::kNoErr);
        desc.formatWord = version;
        ASSERT_EQ(FSCreateStore(&desc, &source_), lc::kNoErr);
        FreeStoreDesc(&desc);
    }

    std::string Passes() const
    {
        std::string names;
        for (const PassCall& call : TheLog().calls)
            names += (names.empty() ? "" : " ") + call.pass;
        return names;
    }

    HSTORE source_ = 0;
    HSTORE target_ = 0;
};

// The routing of every kind of version word: which passes run, in which order, and what the
// run answers. No version is ever answered as converted without a pass that converted it.
TEST_F(ConvertDriverTest, VersionWordsRouteToTheirPasses)
{
    struct Case {
        std::uint16_t version;
        lc::ErrCode answer;
        const char* passes;
    };
    const Case cases[] = {
        {0x0632, lc::kNoErr, "6.50"},      {0x8632, lc::kNoErr, "6.50"},
        {0x8605, kErrNotConvertible, ""},  {0x0605, kErrNotConvertible, ""},
        {0x8633, kErrNotConvertible, ""},  {0x0633, kErrNotConvertible, ""},
        {0x0500, kErrNotConvertible, ""},  {0x0400, kErrNotConvertible, ""},
        {0x8300, kErrNotConvertible, ""},  {0x8400, lc::kNoErr, "4x 5x variant"},
        {0x8500, lc::kNoErr, "5x variant"}, {0x0601, lc::kNoErr, "plain"},
        {0x0600, lc::kNoErr, "plain"},     {0x8601, lc::kNoErr, "variant"},
        {0x8600, lc::kNoErr, "variant"},   {0x8610, lc::kNoErr, "variant"},
        // No pass takes these: they answer that they cannot be converted rather than
        // opening as an empty publication.
        {0x0610, kErrNotConvertible, ""},  {0x0631, kErrNotConvertible, ""},
        {0x8700, kErrNotConvertible, ""},  {0x0700, kErrNotConvertible, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.version);
        MakeStores(c.version);
        TheLog().calls.clear();
        EXPECT_EQ(ConvertFileWith(kRecorded, source_, target_), c.answer);
        EXPECT_EQ(Passes(), c.passes);
        if (!TheLog().calls.empty()) {
            EXPECT_EQ(TheLog().calls.back().target, target_);
        }
        TearDown();
        SetUp();
    }
}

// A 4.x store goes through a 5.0-layout and a 6.0-layout store of its own flag.
TEST_F(ConvertDriverTest, IntermediateStoresHaveTheOlderLayouts)
{
    MakeStores(0x8400);
    ASSERT_EQ(ConvertFileWith(kRecorded, source_, target_), lc::kNoErr);
    ASSERT_EQ(TheLog().calls.size(), 3u);
    EXPECT_EQ(TheLog().calls[0].sourceVersion, 0x8400);
    EXPECT_EQ(TheLog().calls[0].targetVersion, kOldFormatWordExtended);
    EXPECT_EQ(TheLog().calls[1].sourceVersion, kOldFormatWordExtended);
    EXPECT_EQ(TheLog().calls[1].targetVersion, kOld6FormatWordExtended);
    EXPECT_EQ(TheLog().calls[2].sourceVersion, kOld6FormatWordExtended);
    EXPECT_EQ(TheLog().calls[2].targetVersion, kFormatWordExtended);
    // Both intermediate stores are gone once the run ends.
    EXPECT_EQ(FSFileVersion(TheLog().calls[0].target), 0);
    EXPECT_EQ(FSFileVersion(TheLog().calls[1].target), 0);
}

TEST_F(ConvertDriverTest, AFailedPassEndsTheRunAndClosesItsStore)
{
    MakeStores(0x8400);
    TheLog().answer4x = 20504;
    EXPECT_EQ(ConvertFileWith(kRecorded, source_, target_), 20504);
    ASSERT_EQ(Passes(), "4x");
    EXPECT_EQ(FSFileVersion(TheLog().calls[0].target), 0);
}

// The passes not built yet answer that they cannot convert and leave the target as the
// library made it; the 5.x pass refuses a store without its document record the same way,
// and the 6.0 passes do, having made only the target's (empty) document list.
TEST_F(ConvertDriverTest, StoresNoBuiltPassConvertsAnswerNotConvertible)
{
    struct Case {
        std::uint16_t version;
        bool documentListMade;
    };
    for (const Case c : {Case{0x8400, false}, Case{0x8500, false}, Case{0x0632, true},
                         Case{0x8601, true}, Case{0x0601, true}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.version);
        MakeStores(c.version);
        EXPECT_EQ(ConvertFile(source_, target_), kErrNotConvertible);
        if (c.documentListMade) {
            HSTORELIST doc = 0;
            ASSERT_EQ(FSOpenList(target_, FSRootListId(target_), 0, &doc), lc::kNoErr);
            EXPECT_EQ(FSGetListElementCount(doc), 0u);
            EXPECT_EQ(FSCloseList(doc), lc::kNoErr);
        } else {
            EXPECT_EQ(FSRootListId(target_), -1);
        }
        TearDown();
        SetUp();
    }
}

// A source brought in damaged is reported once before the passes run; a lookup that missed
// in one of its lists (its last step's code) is no damage and brings no alert.
TEST_F(ConvertDriverTest, OnlyADamagedSourceIsReportedBeforeThePasses)
{
    MakeStores(0x8600);
    std::int16_t id = -1;
    ASSERT_EQ(FSNewList(source_, 25, &id), lc::kNoErr);
    HSTORELIST objects = 0;
    ASSERT_EQ(FSOpenList(source_, id, 0, &objects), lc::kNoErr);
    EXPECT_EQ(FSIndexOfId(objects, 4711), -1);
    EXPECT_EQ(FSCloseList(objects), lc::kNoErr);
    EXPECT_EQ(ConvertFileWith(kRecorded, source_, target_), lc::kNoErr);
    EXPECT_EQ(Passes(), "variant");
    EXPECT_EQ(TheLog().alerts, 0);
}

TEST_F(ConvertDriverTest, RegisteredTableConvertsThroughTheDriver)
{
    ASSERT_EQ(RegisterConvertServices(), lc::kNoErr);
    MakeStores(0x8700);
    EXPECT_EQ(ForwardConvertFile(source_, target_), kErrNotConvertible);
}

}  // namespace
