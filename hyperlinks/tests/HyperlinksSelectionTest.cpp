// Making selected objects anchors and link sources from the hyperlinks palette, renaming items,
// and the link sources a text selection touches.
#include "hyperlinks/ui/HyperlinksSelection.h"

#include "hyperlinks/tests/ItemHelpers.h"
#include "hyperlinks/ui/HyperlinksRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks how selected objects and text are turned into anchors, hyperlinks and marks, on contexts
// filled by hand. The user is played by an Answers record: AskerOf ties it to a SelectionAsker,
// whose callbacks note what was asked and reply from the record's fields. A request is often used
// for several calls in a row, so its destination, item and asker carry over until they are set
// again. The text tests pass marker runs and sources in directly, without a story behind them.
constexpr LinkRef kBox{4, 21, -1};
constexpr LinkRef kLine{3, 22, -1};

// What the user answers: the question asked is recorded, the name dialog types `typed`.
struct Answers {
    // The reply given by every callback; false stands for a cancel.
    bool ok = true;
    // Left empty, the edit dialog keeps the name it was offered.
    std::string typed;
    std::vector<std::uint32_t> asked;
    // Counts how often the edit dialog was opened.
    int named = 0;
};

// The asker keeps the record's address, so the record must outlive the asker and may be changed
// between calls to alter the replies.
SelectionAsker AskerOf(Answers* answers)
{
    SelectionAsker asker;
    asker.ask = [](std::uint32_t question, const std::string&, void* c) {
        auto* a = static_cast<Answers*>(c);
        a->asked.push_back(question);
        return a->ok;
    };
    asker.editName = [](const HcmItem&, std::string* name, void* c) {
        auto* a = static_cast<Answers*>(c);
        ++a->named;
        // The name is written only on OK and with something typed, so a cancel hands it back
        // untouched.
        if (a->ok && !a->typed.empty())
            *name = a->typed;
        return a->ok;
    };
    asker.context = answers;
    return asker;
}

TEST(HyperlinksSelectionTest, SelectedObjectsBecomeAnchorsOnceAndAreAskedAboutAfter)
{
    HcmContext context(1);
    Answers answers;
    SelectionRequest request;
    request.asker = AskerOf(&answers);
    ASSERT_EQ(ApplyToSources(kApplyAnchor, &context, {kBox, kLine}, &request), lc::kNoErr);
    ASSERT_EQ(context.Count(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(context.At(i)->kind, kHcmKindAnchor);
        EXPECT_FALSE(context.At(i)->name.empty()) << "a default name";
    }
    EXPECT_TRUE(answers.asked.empty());
    // Id and default name are noted here, because the cases below rename this anchor and compare
    // with what it had.
    const std::uint32_t boxAnchor = context.At(0)->id;
    const std::string boxName = context.At(0)->name;

    struct Case {
        const char* what;
        bool quiet, ok;
        const char* typed;
        lc::ErrCode result;
        std::size_t questions;
        const char* name;   // the anchor's name afterwards (null: unchanged)
    };
    // The cases build on each other. The cancel leaves the default name, the second case sets
    // "Top", the third types "Top" again, which is no clash with the anchor's own name, and the
    // quiet one finds "Top" still there although "Other" was ready to be typed.
    const Case cases[] = {
        {"cancelled", false, false, "", kErrHcmDeclined, 1, nullptr},
        {"renamed", false, true, "Top", lc::kNoErr, 1, "Top"},
        {"the same name again", false, true, "Top", lc::kNoErr, 1, "Top"},
        {"quiet: nothing asked", true, true, "Other", lc::kNoErr, 0, "Top"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Assigning over the record keeps its address, so the asker made earlier sees the new
        // replies and an empty list of questions.
        answers = Answers{c.ok, c.typed, {}, 0};
        request.quiet = c.quiet;
        EXPECT_EQ(ApplyToSources(kApplyAnchor, &context, {kBox}, &request), c.result);
        EXPECT_EQ(answers.asked.size(), c.questions);
        // Guards front(), which must not be called on an empty vector, as in the quiet case.
        if (c.questions) {
            EXPECT_EQ(answers.asked.front(), kAnchorExistsQuestion);
        }
        EXPECT_EQ(context.Count(), 2u) << "no second anchor on the box";
        HcmItem* anchor = nullptr;
        ASSERT_EQ(context.FindById(boxAnchor, &anchor), lc::kNoErr);
        EXPECT_EQ(anchor->name, c.name ? std::string(c.name) : boxName);
    }
}

TEST(HyperlinksSelectionTest, ALinkSourceLeadsToTheDestinationAndMovesUnderANewOne)
{
    HcmContext context(1);
    HcmItem* a = hcmtest::Add(context, kHcmKindAnchor, {4, 11, -1}, "A");
    HcmItem* b = hcmtest::Add(context, kHcmKindAnchor, {4, 12, -1}, "B");
    // B gets a hyperlink of its own, so that the place of a second one under B can be seen.
    HcmItem* b1 = hcmtest::Add(context, kHcmKindHyperlink, {4, 13, -1}, "B1");
    ASSERT_EQ(b1->LinkTo(b), lc::kNoErr);
    Answers answers;
    SelectionRequest request;
    request.asker = AskerOf(&answers);
    SelectionAsker asker;
    request.destId = a->id;
    ASSERT_EQ(ApplyToSources(kApplyLinkSource, &context, {kBox}, &request), lc::kNoErr);
    // The request hands back the id of the hyperlink made or reused.
    const std::uint32_t link = request.item;
    const auto rowIds = [&] {
        std::vector<std::uint32_t> ids;
        for (const HyperlinksRow& row : BuildHyperlinksRows(context))
            ids.push_back(row.id);
        return ids;
    };
    // The new hyperlink was made last but is listed directly under A, since rows run destination
    // by destination with the hyperlinks of each below it.
    EXPECT_EQ(rowIds(), (std::vector<std::uint32_t>{a->id, link, b->id, b1->id}));

    // Linked again to B: asked, then moved after B's own hyperlink.
    request.destId = b->id;
    ASSERT_EQ(ApplyToSources(kApplyLinkSource, &context, {kBox}, &request), lc::kNoErr);
    // A single question in total: the first call made a new hyperlink and had nothing to ask.
    EXPECT_EQ(answers.asked, std::vector<std::uint32_t>{kHyperlinkExistsQuestion});
    EXPECT_EQ(request.item, link) << "the existing hyperlink kept";
    EXPECT_EQ(rowIds(), (std::vector<std::uint32_t>{a->id, b->id, b1->id, link}));
    HcmItem* item = nullptr;
    ASSERT_EQ(context.FindById(link, &item), lc::kNoErr);
    // A hyperlink made here leads to one destination: moving it to B takes away the link with A on
    // both sides.
    ASSERT_EQ(item->Refs().size(), 1u);
    EXPECT_EQ(item->Refs().front(), b) << "no longer led to A";
    EXPECT_TRUE(a->Refs().empty());

    // A new hyperlink's name asked for: a cancel makes nothing, OK the name typed.
    asker = request.asker;
    // Set only from here on, so the hyperlink above was made without asking for a name.
    request.asker.nameNew = [](std::uint32_t kind, std::string* name, void* c) {
        EXPECT_EQ(kind, kHcmKindHyperlink);
        EXPECT_FALSE(name->empty()) << "the default name offered";
        const auto* a = static_cast<const Answers*>(c);
        *name = a->typed;
        return a->ok;
    };
    answers.ok = false;
    // The destination is still B and kLine has no item yet, so the refusal comes from the name
    // dialog, before anything is added.
    EXPECT_EQ(ApplyToSources(kApplyLinkSource, &context, {kLine}, &request), kErrHcmDeclined);
    EXPECT_EQ(context.Count(), 4u);
    answers.ok = true;
    answers.typed = "To B";
    ASSERT_EQ(ApplyToSources(kApplyLinkSource, &context, {kLine}, &request), lc::kNoErr);
    ASSERT_EQ(context.FindById(request.item, &item), lc::kNoErr);
    EXPECT_EQ(item->name, "To B");
    // Takes the extra hyperlink out again, which brings the count back to the 4 checked at the
    // end.
    ASSERT_EQ(context.Take(request.item) != nullptr, true);
    // Restores the copy saved before nameNew was set.
    request.asker = asker;

    // Without a destination, or without a selection.
    request.destId = 0;
    // Destination 0 names no item, so a link source cannot be made; an empty list of sources is
    // refused with a code of its own.
    EXPECT_EQ(ApplyToSources(kApplyLinkSource, &context, {kLine}, &request), kErrHcmBadArgument);
    request.destId = a->id;
    EXPECT_EQ(ApplyToSources(kApplyLinkSource, &context, {}, &request), kErrNoLinkableSelection);
    // Cleared first, so that the true below must come from the call.
    request.available = false;
    EXPECT_EQ(ApplyToSources(kApplyTest, &context, {kLine}, &request), lc::kNoErr);
    EXPECT_TRUE(request.available);
    EXPECT_EQ(context.Count(), 4u) << "a test makes nothing";
}

TEST(HyperlinksSelectionTest, RenamingKeepsNamesUniqueAndUrlsUsable)
{
    HcmContext context(1);
    HcmItem* a = hcmtest::Add(context, kHcmKindAnchor, {4, 11, -1}, "A");
    hcmtest::Add(context, kHcmKindAnchor, {4, 12, -1}, "B");
    HcmItem* url = hcmtest::Add(context, kHcmKindUrl, {-1, -1, -1}, "http://a.example/");
    struct Case {
        std::uint32_t id;
        const char* name;
        lc::ErrCode result;
    };
    // Run in order on one context. A name must be free and not empty, and a URL item also refuses
    // text that is not a usable address, such as a script scheme or a leading dash. The later
    // renames of the same items succeed, so a refusal does not block them.
    const Case cases[] = {
        {a->id, "B", kErrHcmNameTaken},
        {a->id, "", kErrHcmBadArgument},
        {url->id, "javascript:x", kErrHcmBadArgument},
        {url->id, "-x", kErrHcmBadArgument},
        {url->id, "http://b.example/", lc::kNoErr},
        {a->id, "C", lc::kNoErr},
        {12345, "D", kErrHcmNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RenameItem(&context, c.id, c.name), c.result);
    }
    EXPECT_EQ(a->name, "C");
    EXPECT_EQ(url->name, "http://b.example/");
    // "E" is free and not empty, so the lock is the only ground for refusing it.
    a->nameLocked = true;
    EXPECT_EQ(RenameItem(&context, a->id, "E"), kErrHcmNameLocked);
}

// A story "ab[9]cde[8]fg[10]h": a link from its start marker (2, id 5) to its end marker (6,
// id 77), an anchor at 9 (id 40).
std::vector<MarkerRunView> LinkAndAnchorRuns()
{
    // Each run gives its length, whether it is a marker, the marker kind and its id. Added up, the
    // text takes 0 to 1, the start marker 2, text 3 to 5, the end marker 6, text 7 to 8, the
    // anchor 9 and the last letter 10.
    return {{2, false, 0, -1}, {1, true, kMarkerLinkStart, 5}, {3, false, 0, -1},
            {1, true, kMarkerLinkEnd, 77}, {2, false, 0, -1}, {1, true, kMarkerTextAnchor, 40},
            {1, false, 0, -1}};
}

TEST(HyperlinksSelectionTest, ATextSelectionTouchesTheLinksBetweenTheirStartAndEndMarkers)
{
    constexpr std::int32_t kStory = 300;
    // A link is named by its start marker's id 5; the end marker's 77 never appears in a result.
    const LinkRef link{kHcmTextSource, kStory, 5};
    const LinkRef anchor{kHcmTextSource, kStory, 40};
    struct Case {
        std::int32_t first, last;
        std::vector<LinkRef> sources;
    };
    // A range runs up to but not including its last position: 5 to 10 takes in the end marker at 6
    // and the anchor at 9. A caret at 3 or 6 still lies between the two link markers, while one at
    // 2 or 7 lies outside. Sources come back in text order.
    const Case cases[] = {
        {4, 4, {link}},           // a caret inside the link: the start marker's source
        {3, 3, {link}},           // just after the start marker
        {6, 6, {link}},           // just before the end marker
        {2, 2, {}},               // before the start marker: outside
        {7, 7, {}},               // after the end marker
        {0, 3, {link}},           // a range over the start marker
        {5, 10, {link, anchor}},  // over the end marker and the anchor
        {8, 10, {anchor}},
        {9, 9, {}},               // a caret before an anchor is not on it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << "-" << c.last);
        EXPECT_EQ(TextSourcesInRange(LinkAndAnchorRuns(), kStory, c.first, c.last), c.sources);
    }
    // An end without a start names nothing.
    const std::vector<MarkerRunView> loose = {{3, false, 0, -1}, {1, true, kMarkerLinkEnd, 7}};
    // The range takes in the end marker at position 3, so the empty result is due to the missing
    // start.
    EXPECT_TRUE(TextSourcesInRange(loose, kStory, 0, 4).empty());
}

TEST(HyperlinksSelectionTest, OneTouchedSourceSelectsItsItemAndSeveralSelectNone)
{
    HcmContext context(1);
    const LinkRef linkSource{kHcmTextSource, 300, 5};
    const LinkRef anchorSource{kHcmTextSource, 300, 40};
    HcmItem* dest = hcmtest::Add(context, kHcmKindAnchor, anchorSource, "Dest");
    HcmItem* link = hcmtest::Add(context, kHcmKindHyperlink, linkSource, "Link");
    HcmItem* other = hcmtest::Add(context, kHcmKindAnchor, {4, 9, -1}, "Other");
    ASSERT_EQ(link->LinkTo(dest), lc::kNoErr);
    // Marked beforehand, so that the next call has an old mark to clear.
    other->marked = true;
    EXPECT_EQ(MarkItemsOfSources(&context, {linkSource}), link->id);
    EXPECT_TRUE(link->marked);
    // Marking does not spread along links: the destination stays unmarked although the hyperlink
    // leads to it.
    EXPECT_FALSE(dest->marked);
    EXPECT_FALSE(other->marked) << "earlier marks cleared";
    EXPECT_EQ(MarkItemsOfSources(&context, {linkSource, anchorSource}), 0u);
    EXPECT_TRUE(link->marked && dest->marked) << "both marked, none selected";
    // No sources at all also returns 0, but this time every mark is cleared, so the return value
    // alone does not tell none from several.
    EXPECT_EQ(MarkItemsOfSources(&context, {}), 0u);
    EXPECT_FALSE(link->marked || dest->marked);
}

}  // namespace
