// Collecting the index of a book of ten publication files holding 10,000 index markers: each
// file has 20 pages, one placed story of 1,000 markers (50 a page) naming topics drawn from a
// shared pool of Latin and Korean names, and 20 cross-references. Prints the time of
// CollectIndex over the book and checks the work list against the references made: one item
// for each topic, publication and page, and one for each distinct cross-reference.
#include "text/bench/IndexGenBench.h"
#include "text/BookList.h"
#include "text/IndexRefs.h"
#include "text/IndexTopics.h"
#include "text/Story.h"
#include "text/StoryEdit.h"
#include "text/TextSpecs.h"
#include "text/tests/BookFixture.h"

#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/CodePage.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/resources/Resources.h"
#include "store/BookNumbering.h"
#include "store/NeutralServices.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/PubContext.h"
#include "store/StoreLists.h"
#include "store/services/ComposeServices.h"
#include "store/tests/PubFixture.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Builds a book on disk while recording in Expected what its index must contain, then times the
// collection and the generation of that index and compares both with the record. One Sequence runs
// through all the publications, so their content depends on the order in which they are built.
// Publication 0 is built last and stays open, because collecting and generating work from the
// current publication. The exit status is 0 only when both results match.
constexpr int kPubs = 10;
constexpr int kPages = 20;
constexpr int kMarkersPerPage = 50;
constexpr int kXrefsPerPub = 20;
// Has to be even, since TopicPool fills it in two halves and FillPub draws indexes up to kPoolSize
// - 1.
constexpr int kPoolSize = 400;

// A fixed pseudo-random sequence, the same every run.
struct Sequence {
    std::uint32_t state = 12345;
    std::uint32_t Next(std::uint32_t bound)
    {
        // Unsigned arithmetic wraps modulo 2^32 by definition, so the sequence is the same on
        // every platform. The low eight bits are dropped because they repeat with short periods in
        // a generator of this kind. From 12345 the state becomes 3554416254, which shifted gives
        // 13884438, and Next(400) returns 38. bound must not be 0.
        state = state * 1103515245u + 12345u;
        return (state >> 8) % bound;
    }
};

// Half the pool Latin ("topic 007"), half Korean words of two syllables.
std::vector<std::string> TopicPool()
{
    std::vector<std::string> pool;
    for (int i = 0; i < kPoolSize / 2; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "topic %03d", i);
        pool.push_back(name);
    }
    for (int i = 0; i < kPoolSize / 2; ++i) {
        std::string utf8;
        // With i at most 199 the offsets reach 10547 and 8363, inside the 11,172 hangul syllables
        // that start at U+AC00. The first syllable differs for each i, so no two names are equal.
        // Such code points take three UTF-8 bytes: U+AC00 becomes EA B0 80.
        for (const char32_t cp : {char32_t(0xAC00 + 53 * i), char32_t(0xAC00 + 1000 + 37 * i)}) {
            utf8 += static_cast<char>(0xE0 | (cp >> 12));
            utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (cp & 0x3F));
        }
        std::string bytes;
        if (lc::Utf8ToCodePage(utf8, 949, &bytes) != lc::kNoErr)
            return {};
        pool.push_back(bytes);
    }
    return pool;
}

struct Expected {
    // A set, because several markers for one topic on the same page make a single work item.
    std::set<std::tuple<std::string, int, int>> pageRefs;   // topic, publication, page
    // The publication is not part of the key, so a pair drawn in two publications counts once.
    // Direction matters: A to B and B to A are two entries.
    std::set<std::tuple<std::string, std::string>> xrefs;   // from, to (all of one kind)
};

// The topic list, story and cross-references of publication `pub` (the current one).
bool FillPub(int pub, const std::vector<std::int32_t>& pageIds, const std::vector<std::string>& pool,
             std::int16_t firstPage, Sequence* seq, Expected* expected)
{
    std::int16_t topicListId = -1;
    std::int16_t xrefListId = -1;
    HSTORELIST topics = 0;
    HSTORELIST xrefs = 0;
    if (OpenTopicList(CurrentPub().store, &topicListId, &topics) != lc::kNoErr ||
        OpenXrefList(CurrentPub().store, &xrefListId, &xrefs) != lc::kNoErr)
        return false;
    {
        // The block ends the change object's lifetime right after the two list ids are stored,
        // before topics are added.
        CurrentPubChange change;
        change->settings.indexTopicListId = topicListId;
        change->settings.indexXrefListId = xrefListId;
    }
    const auto topicOf = [&](const std::string& name, std::int32_t* id) {
        std::string text = name;
        // Resizing pads the copy with zero bytes, so AddTopic gets a buffer of the full fixed
        // topic size whatever the length of the name.
        text.resize(kTopicTextSize);
        return AddTopic(topics, text.data(), nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, id) == lc::kNoErr;
    };
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    StoryStorage* story = nullptr;
    if (CreateStory(&ctx, &story) != lc::kNoErr)
        return false;
    bool ok = true;
    for (int page = 0; page < kPages && ok; ++page) {
        for (int m = 0; m < kMarkersPerPage && ok; ++m) {
            const std::string& name = pool[seq->Next(kPoolSize)];
            INDEXMARKER marker{};
            marker.subtype = kMarkerIndexRef;
            marker.paraCount = 1;
            ok = topicOf(name, &marker.topicId) &&
                 SetMarkerKind(&marker, m % 10 == 0 ? kRefNextParas : kRefCurrentPage) &&
                 InsertStoryText(story, -2, 2, "ab", nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr) == lc::kNoErr &&
                 InsertIndexMarker(story, -2, &marker, nullptr, nullptr, nullptr) == lc::kNoErr;
            // The page is numbered through the whole book: page 0 of publication 3 is recorded as
            // 61.
            expected->pageRefs.insert({name, pub, firstPage + page});
        }
        ok = ok && InsertStoryText(story, -2, 1, "\r", nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr) == lc::kNoErr;
        BlockEntry entry{};
        // Must equal what was inserted for the page: two letters and one marker character for each
        // marker, plus the closing return, so 3 * 50 + 1 = 151.
        entry.charCount = 3 * kMarkersPerPage + 1;
        entry.pageId = pageIds[static_cast<std::size_t>(page)];
        ok = ok && FSInsertBytes(story->lists[kSlotBlocks], -2, 1, 0, &entry) == lc::kNoErr;
    }
    ok = ok && SetStoryStateBits(story, 1, 0, 0) == lc::kNoErr;
    // The close comes first in the condition so that it runs even when an earlier step failed; the
    // same holds for the topic and cross-reference lists below.
    ok = CloseStoryStorage(story) == lc::kNoErr && ok;
    for (int x = 0; x < kXrefsPerPub && ok; ++x) {
        // Both ends are drawn independently, so pairs can repeat, and the set in Expected absorbs
        // the repeats.
        const std::string& from = pool[seq->Next(kPoolSize)];
        const std::string& to = pool[seq->Next(kPoolSize)];
        std::int32_t fromId = -1;
        std::int32_t toId = -1;
        ok = topicOf(from, &fromId) && topicOf(to, &toId) &&
             AddXref(xrefs, fromId, toId, 0, 0, 0, 9, nullptr) == lc::kNoErr;
        expected->xrefs.insert({from, to});
    }
    ok = CloseStoreList(&topics) == lc::kNoErr && ok;
    return CloseStoreList(&xrefs) == lc::kNoErr && ok;
}

std::string PubName(int index)
{
    return "p" + std::to_string(index) + ".g65";
}

bool BuildPub(PubFixture& pub, const booktest::BookFolder& folder, int index,
              const std::vector<std::string>& pool, Sequence* seq, Expected* expected)
{
    if (folder.BuildPub(pub, PubName(index), kPages) != lc::kNoErr)
        return false;
    CurrentPubChange()->settings.bookIndexOptions = kBookNextPage;
    ComposeServices compose = NeutralCompose();
    if (RegisterServices(compose) != lc::kNoErr || OpenPageLists(1, 0, 0, 0, 0) != lc::kNoErr)
        return false;
    // The book numbers the publications one after the other.
    const auto firstPage = static_cast<std::int16_t>(1 + index * kPages);
    return FillPub(index, pub.PageIds(), pool, firstPage, seq, expected) &&
           pub.SaveToFile() == lc::kNoErr;
}

// Adds up the work list section by section. Sections count from 1, and each range excludes its
// end, so a range of 4 to 9 holds five items. A failure gives 0, which cannot match the expected
// count, as that is never zero once the book is built.
std::size_t CountItems(HSTORELIST work)
{
    std::int16_t sections = 0;
    std::size_t items = 0;
    if (CountItemSections(&sections) != lc::kNoErr)
        return 0;
    for (std::int16_t s = 1; s <= sections; ++s) {
        std::int32_t first = 0;
        std::int32_t end = 0;
        if (ItemSectionRange(work, s, &first, &end) != lc::kNoErr)
            return 0;
        items += static_cast<std::size_t>(end - first);
    }
    return items;
}

// Returns 1 so that main can report a failure and leave with its exit status in one statement.
int Fails(const char* what)
{
    std::fprintf(stderr, "index collect bench: %s failed (last failure %d at %s:%u)\n", what,
                 lc::LastFailure().code, lc::LastFailure().file, lc::LastFailure().line);
    return 1;
}

}  // namespace

int main()
{
    lc::testres::ScopedResourceModule library;
    if (library.Load(lc::testpaths::KoResourceLibrary()) != lc::kNoErr)
        return Fails("loading the resource library");
    booktest::BookFolder folder;
    if (folder.Open("index_collect_bench") != lc::kNoErr)
        return Fails("the folder and its defaults store");

    const std::vector<std::string> pool = TopicPool();
    Sequence seq;
    Expected expected;
    std::vector<std::string> paths;
    for (int i = 0; i < kPubs; ++i)
        paths.push_back(folder.PathOf(PubName(i)));
    const auto tBuild = std::chrono::steady_clock::now();
    // Starts at 1 to leave publication 0 for last. Each fixture here is destroyed at the end of
    // its pass, after its page record is saved.
    for (int i = 1; i < kPubs; ++i) {
        PubFixture pub;
        std::int16_t state = 6;
        if (!BuildPub(pub, folder, i, pool, &seq, &expected) ||
            SavePageRecord(&state) != lc::kNoErr)
            return Fails("building a publication");
    }
    // Held by pointer so that it outlives the build and can be closed explicitly ahead of the
    // folder.
    auto first = std::make_unique<PubFixture>();
    if (!BuildPub(*first, folder, 0, pool, &seq, &expected))
        return Fails("building the first publication");
    // The first publication's file is open: its spec is made from its path.
    if (booktest::MakeBookList(paths) != lc::kNoErr)
        return Fails("the book list");
    const double buildSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - tBuild).count();

    INDEXCOLLECT collect;
    if (InitIndexCollect(0, 1, 0, 0, &collect) != lc::kNoErr)
        return Fails("InitIndexCollect");
    // The clock covers CollectIndex alone; its setup and the counting of items stay outside.
    const auto t0 = std::chrono::steady_clock::now();
    const lc::ErrCode err = CollectIndex(nullptr, &collect);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const std::size_t items = err == lc::kNoErr ? CountItems(collect.workList) : 0;
    // At most 10,000 page references and 200 cross-references, less the duplicates the sets
    // dropped.
    const std::size_t want = expected.pageRefs.size() + expected.xrefs.size();
    const bool right = err == lc::kNoErr && items == want && collect.pubCounter == kPubs;
    std::printf("collect the index of %d publications, %d markers: %.3f s, %zu items, %s "
                "(building the book: %.1f s)\n",
                kPubs, kPubs * kPages * kMarkersPerPage, seconds, items,
                right ? "as made" : "WRONG", buildSeconds);
    if (!right)
        std::printf("error %d, %zu items expected, %d publications\n", err, want,
                    collect.pubCounter);
    // The work list has been counted by now, and the generation below collects again with lists of
    // its own.
    CloseCollectLists(&collect);

    // Generating the index of the same book: its collection again, and the writing of the
    // story. Every topic a page reference or a cross-reference starts from has an entry.
    std::set<std::string> named;
    for (const auto& ref : expected.pageRefs)
        named.insert(std::get<0>(ref));
    // Only the starting topic is taken; one that is merely pointed to gets no entry on that
    // account.
    for (const auto& xref : expected.xrefs)
        named.insert(std::get<0>(xref));
    const indexgenbench::Generated made = indexgenbench::GenerateBookIndex(named);
    const bool madeRight = made.err == lc::kNoErr && made.paragraphs == made.expected;
    std::printf("generate the index of %d publications: %.3f s, %zu paragraphs, %s "
                "(collecting alone: %.3f s)\n",
                kPubs, made.seconds, made.paragraphs, madeRight ? "as made" : "WRONG", seconds);
    if (!madeRight)
        std::printf("error %d (last failure %d at %s:%u), %zu paragraphs expected\n", made.err,
                    lc::LastFailure().code, lc::LastFailure().file, lc::LastFailure().line,
                    made.expected);

    // Closing waits until here because GenerateBookIndex works on the current publication, and the
    // folder holding its file is closed after it.
    booktest::ClosePub(first);
    folder.Close();
    lc::IgnoreCode(library.Release(), "bench");
    return right && madeRight ? 0 : 1;
}
