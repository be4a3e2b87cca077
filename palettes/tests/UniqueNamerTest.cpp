/*
 * Checks which names UniqueNamer offers for a copy, in what order, and when it gives up.
 * Subclasses override IsNameUnused to decide what is free and to record the offers. The marker put
 * after a name comes from the loaded string resources, so a resource module has to be in place
 * before a name is made. The fixture loads a small one with just that string, while the last test
 * loads its own.
 */
#include "palettes/UniqueNamer.h"

#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/tests/TestPaths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// The marker of the Korean resources, " 사본", in code page 949.
constexpr const char* kMarker = " \xbb\xe7\xba\xbb";

// Names listed as taken; every name asked for is kept in order.
class TakenNamer : public UniqueNamer {
public:
    explicit TakenNamer(std::set<std::string> taken) : m_taken(std::move(taken)) {}
    int IsNameUnused(const char* name) override
    {
        // Recorded before the answer, so refused names show up in the list as well.
        asked.push_back(name);
        return m_taken.count(name) ? 0 : 1;
    }
    std::vector<std::string> asked;

private:
    std::set<std::string> m_taken;
};

class UniqueNamerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running without the marker.
        ASSERT_EQ(m_resources.LoadContent(lc::ResContent{949, {{0, 11324, " 사본"}}, {}}),
                  lc::kNoErr);
    }
    lc::testres::ScopedResourceModule m_resources;
};

std::string M(const std::string& before, const std::string& after = "")
{
    return before + kMarker + after;
}

TEST_F(UniqueNamerTest, OffersTheMarkerThenNumbersAfterItNeverTheStartName)
{
    // A start name that ends in the marker, or in the marker, a space and digits, is counted on
    // from there: 7 leads to 8. Anything else gets the marker added, even if it holds one already,
    // as with digits that lack the space. The overlong run of nines comes back as 999999999.
    const struct {
        const char* what;
        std::string start;
        std::set<std::string> taken;
        std::vector<std::string> offers;   // the last one is free
    } cases[] = {
        {"the marker first", "Blue", {}, {M("Blue")}},
        {"then a space and 2, 3", "Blue", {M("Blue"), M("Blue", " 2")},
         {M("Blue"), M("Blue", " 2"), M("Blue", " 3")}},
        {"a name with the marker gets a number", M("Blue"), {}, {M("Blue", " 2")}},
        {"a marker and 7 go on with 8", M("Blue", " 7"), {M("Blue", " 8")},
         {M("Blue", " 8"), M("Blue", " 9")}},
        {"the marker alone is not longer than the marker", kMarker, {}, {M(kMarker)}},
        {"digits without the marker before them", "Blue 7", {}, {M("Blue 7")}},
        {"digits without the space before them", M("Blue", "7"), {}, {M(M("Blue", "7"))}},
        {"the empty name", "", {}, {kMarker}},
        {"a number too long to read stays a number", M("B", " 99999999999999999999"), {},
         {M("B", " 999999999")}},
    };
    for (const auto& c : cases) {
        TakenNamer namer(c.taken);
        namer.SetBaseName(c.start.c_str());
        char out[UniqueNamer::kNameSize] = {};
        EXPECT_EQ(namer.MakeUniqueName(out, sizeof out), 1) << c.what;
        // The last offer in the table is the free one, so equal lists also prove that the search
        // stops there.
        EXPECT_EQ(namer.asked, c.offers) << c.what;
        EXPECT_EQ(out, c.offers.back()) << c.what;
    }
}

TEST_F(UniqueNamerTest, GivesUpAfterAHundredOffersAndNeverOverrunsTheOutput)
{
    // Every name taken: 100 offers, then 0 and the output left as it was.
    struct NothingFree : UniqueNamer {
        // The comma operator counts the offer, then answers 0 for taken.
        int IsNameUnused(const char*) override { return ++asked, 0; }
        int asked = 0;
    } full;
    full.SetBaseName("Red");
    char out[UniqueNamer::kNameSize] = "unchanged";
    EXPECT_EQ(full.MakeUniqueName(out, sizeof out), 0);
    EXPECT_EQ(full.asked, UniqueNamer::kMaxAttempts);
    EXPECT_STREQ(out, "unchanged");

    // A free name that does not fit the output is refused, the output untouched.
    UniqueNamer any;
    any.SetBaseName("Red");
    // "Red", the five marker bytes and the NUL need nine bytes, more than the six here.
    char small[6] = "keep";
    EXPECT_EQ(any.MakeUniqueName(small, sizeof small), 0);
    EXPECT_STREQ(small, "keep");
    // With a size of 0 the call has to fail before it writes through the null pointer.
    EXPECT_EQ(any.MakeUniqueName(nullptr, 0), 0);

    // A start name longer than a name may be is cut to its first 103 bytes.
    const std::string longName(300, 'x');
    // The same namer takes a new start name, which replaces "Red". The cut leaves room for the
    // marker and the NUL within kNameSize.
    any.SetBaseName(longName.c_str());
    char out2[UniqueNamer::kNameSize] = {};
    ASSERT_EQ(any.MakeUniqueName(out2, sizeof out2), 1);
    EXPECT_EQ(std::string(out2), M(std::string(UniqueNamer::kMaxBaseName, 'x')));
}

TEST(UniqueNamerResources, TheKoreanResourcesHoldTheMarkerAndAMissingOneHasADefault)
{
    {
        // The inner block ends this module's life before the next one is loaded.
        lc::testres::ScopedResourceModule resources;
        ASSERT_EQ(resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        UniqueNamer namer;
        namer.SetBaseName("A");
        char out[UniqueNamer::kNameSize] = {};
        ASSERT_EQ(namer.MakeUniqueName(out, sizeof out), 1);
        // Ties kMarker, and with it the fixture's own string, to what the Korean library really
        // holds.
        EXPECT_EQ(std::string(out), M("A"));
    }
    // Without the string the name still changes.
    lc::testres::ScopedResourceModule none;
    // Loading succeeds with no strings in it, so the namer meets a missing string and not a failed
    // load.
    ASSERT_EQ(none.LoadContent(lc::ResContent{949, {}, {}}), lc::kNoErr);
    UniqueNamer namer;
    namer.SetBaseName("A");
    char out[UniqueNamer::kNameSize] = {};
    ASSERT_EQ(namer.MakeUniqueName(out, sizeof out), 1);
    // The built-in marker is " copy", used in place of the missing string.
    EXPECT_STREQ(out, "A copy");
}

}  // namespace
