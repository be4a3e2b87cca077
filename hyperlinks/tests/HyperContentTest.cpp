// Items, links and the context's lists: searches, ids and names, removal and putting back.
#include "hyperlinks/HyperContent.h"
#include "hyperlinks/tests/ItemHelpers.h"

#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/tests/TestPaths.h"

#include <gtest/gtest.h>

namespace {

using hcmtest::Add;
using hcmtest::Order;

// Builds small contexts and checks that items, their mutual links and the context's searches agree
// after linking, reordering, removal and restoring. Most items come from Add, whose returned
// pointers are used for linking and comparing; where particular ids matter, an HcmItem is filled
// in by hand and given to Append. A link is held by both partners, so a change made from one side
// is read back on both. No context is shared between tests. The last two tests also read strings
// from the resource library, loaded through ScopedResourceModule.
TEST(HcmItemTest, LinksAreSymmetricAndUnlinkingTheLastLeavesBothEmpty)
{
    HcmContext context(1);
    HcmItem* anchor = Add(context, kHcmKindAnchor, {4, 10, -1}, "a");
    HcmItem* link = Add(context, kHcmKindHyperlink, {4, 11, -1}, "h");
    ASSERT_EQ(link->LinkTo(anchor), lc::kNoErr);
    EXPECT_EQ(link->LinkTo(anchor), lc::kNoErr);   // twice adds nothing
    ASSERT_EQ(anchor->Refs().size(), 1u);
    ASSERT_EQ(link->Refs().size(), 1u);
    // The lock sits on the partner, not on the item Unlink is called on, and still blocks it. The
    // second argument decides: false respects the lock, true overrides it.
    anchor->linksLocked = true;
    EXPECT_EQ(link->Unlink(anchor->id, false), kErrHcmLinksLocked);
    // Id 99 is no partner while the list still holds one, so the answer is not found. Once the
    // list is empty the same kind of call answers kErrHcmNoLinks instead.
    EXPECT_EQ(link->Unlink(99, true), kErrHcmNotFound);
    EXPECT_EQ(link->Unlink(anchor->id, true), lc::kNoErr);
    EXPECT_TRUE(anchor->Refs().empty());
    EXPECT_TRUE(link->Refs().empty());
    EXPECT_EQ(link->Unlink(anchor->id, true), kErrHcmNoLinks);
}

TEST(HcmItemTest, LinkToAfterPlacesTheItemInThePartnersList)
{
    HcmContext context(1);
    HcmItem* dest = Add(context, kHcmKindAnchor, {4, 1, -1}, "d");
    HcmItem* first = Add(context, kHcmKindHyperlink, {4, 2, -1}, "1");
    HcmItem* second = Add(context, kHcmKindHyperlink, {4, 3, -1}, "2");
    HcmItem* front = Add(context, kHcmKindHyperlink, {4, 4, -1}, "3");
    HcmItem* middle = Add(context, kHcmKindHyperlink, {4, 5, -1}, "4");
    ASSERT_EQ(first->LinkTo(dest), lc::kNoErr);
    ASSERT_EQ(second->LinkTo(dest), lc::kNoErr);
    ASSERT_EQ(front->LinkToAfter(dest, dest->id), lc::kNoErr);     // its own id: the front
    ASSERT_EQ(middle->LinkToAfter(dest, first->id), lc::kNoErr);   // after a partner
    std::vector<std::uint32_t> ids;
    for (const HcmItem* r : dest->Refs())
        ids.push_back(r->id);
    // Traced: the two plain links give first, second. The front item goes before both, giving
    // front, first, second, and the middle one after first, giving front, first, middle, second.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{front->id, first->id, middle->id, second->id}));
}

TEST(HcmContextTest, SearchesOnEmptyAndFilledLists)
{
    HcmContext context(1);
    HcmItem* found = nullptr;
    // Starts at 7 so that the -1 below can only come from the failed search, which resets the row.
    std::int16_t row = 7;
    EXPECT_EQ(context.FindById(1, &found, &row), kErrHcmNotFound);
    EXPECT_EQ(row, -1);
    // Id 0 and a negative row are refused as arguments, which is kept apart from a valid id that
    // has no item.
    EXPECT_EQ(context.FindById(0, &found), kErrHcmBadArgument);
    EXPECT_EQ(context.FindListed(-1, &found), kErrHcmBadArgument);

    // All three items share one source, so the searches below have to tell them apart by kind.
    HcmItem* stor = Add(context, kHcmKindStor, {4, 5, -1}, "s");
    HcmItem* dest = Add(context, kHcmKindAnchor, {4, 5, -1}, "d");
    HcmItem* link = Add(context, kHcmKindHyperlink, {4, 5, -1}, "h");
    // STOR items hold no palette row.
    ASSERT_EQ(context.FindListed(0, &found), lc::kNoErr);
    EXPECT_EQ(found, dest);
    ASSERT_EQ(context.FindById(link->id, &found, &row), lc::kNoErr);
    // Rows count listed items only: the STOR item at list position 0 has none, dest has row 0 and
    // link row 1.
    EXPECT_EQ(row, 1);
    std::uint32_t d = 0, h = 0, s = 0;
    // One call sorts the items on a source into three ids: destination, hyperlink and STOR.
    ASSERT_EQ(context.ClassifySource({4, 5, -1}, &d, &h, &s), lc::kNoErr);
    EXPECT_EQ(d, dest->id);
    EXPECT_EQ(h, link->id);
    EXPECT_EQ(s, stor->id);
    EXPECT_EQ(context.ClassifySource({4, 6, -1}, &d, &h, &s), kErrHcmNotFound);
    // Not exact: a PUBE asked finds the PUBI on the same source (both destinations).
    ASSERT_EQ(context.FindBySourceAndKind({4, 5, -1}, kHcmKindPubDest, false, &found), 0);
    EXPECT_EQ(found, dest);
    // With the exact flag the kind itself must match, and no item here was added as
    // kHcmKindPubDest.
    EXPECT_EQ(context.FindBySourceAndKind({4, 5, -1}, kHcmKindPubDest, true, &found),
              kErrHcmNotFound);
    // The index follows a new source.
    context.SetSource(dest, {1, 9, -1});
    // The source was changed through SetSource, and the lookup by the new source must reach the
    // same item.
    ASSERT_EQ(context.FindBySource({1, 9, -1}, &found), lc::kNoErr);
    EXPECT_EQ(found, dest);
}

// Items keep the order they are appended in whatever their ids, the largest one a file may name
// among them (appending after it once put the next item in front of those after it).
TEST(HcmContextTest, AppendedItemsKeepTheirOrderWhateverTheirIds)
{
    HcmContext context(1);
    // The ids are neither rising nor falling, so a list sorted by id would fail the comparison
    // below.
    for (std::uint32_t id : {7u, 0xFFFFFFFFu, 3u, 9u}) {
        auto item = std::make_unique<HcmItem>();
        item->id = id;
        item->kind = kHcmKindAnchor;
        // Ownership moves to the context here; afterwards the item is reached through it, as the
        // loop with At does.
        ASSERT_NE(context.Append(std::move(item)), nullptr) << id;
    }
    std::vector<std::uint32_t> order;
    for (std::size_t i = 0; i < context.Count(); ++i)
        order.push_back(context.At(i)->id);
    EXPECT_EQ(order, (std::vector<std::uint32_t>{7u, 0xFFFFFFFFu, 3u, 9u}));
}

// Ids and names stay unique however many in a row are taken.
TEST(HcmContextTest, FreeIdsAndDefaultNamesSearchOnPastLongRuns)
{
    HcmContext context(1);
    for (std::uint32_t id = 2; id <= 20; ++id) {
        auto item = std::make_unique<HcmItem>();
        item->id = id;
        item->kind = kHcmKindAnchor;
        // The number in the name runs one ahead of the id: item 2 is called "Anchor 3" and item 20
        // "Anchor 21". A name built from the next free id, 21, would therefore clash.
        item->name = "Anchor " + std::to_string(id + 1);
        context.Append(std::move(item));
    }
    context.SetModified(false);
    // nextId lies above the largest id stored.
    EXPECT_EQ(context.NextFreeId(), 21u);
    // Names "Anchor 3" .. "Anchor 21" are taken: the search goes past all of them.
    std::string name;
    ASSERT_EQ(context.MakeDefaultName(kHcmKindAnchor, &name), lc::kNoErr);
    HcmItem* taken = nullptr;
    // The name's exact number is left open; what counts is that no item bears it.
    EXPECT_EQ(context.FindByName(name, &taken), kErrHcmNotFound) << name;
    EXPECT_EQ(context.MakeDefaultName(kHcmKindUnset, &name), kErrHcmBadArgument);
    ASSERT_EQ(context.MakeDefaultName(kHcmKindUrl, &name), lc::kNoErr);
    Add(context, kHcmKindUrl, {-1, -1, -1}, name.c_str());
    // A URL's default name is not numbered further: once an item bears it, the next request fails
    // instead of searching on.
    EXPECT_EQ(context.MakeDefaultName(kHcmKindUrl, &name), kErrHcmNameTaken);
    // Nine and more ids in a row taken from nextId still give a free one.
    HcmContext dense(1);
    for (std::uint32_t id = 1; id <= 30; ++id) {
        auto item = std::make_unique<HcmItem>();
        item->id = id;
        dense.Append(std::move(item));
    }
    const std::uint32_t free = dense.NextFreeId();
    // Only the id being unused is required, not its value.
    EXPECT_EQ(dense.FindById(free, &taken), kErrHcmNotFound);
}

TEST(HcmContextTest, RemovedItemsComeBackInPlaceWithTheirLinks)
{
    struct Case {
        const char* what;
        // Index in the starting order: 0 is the anchor d, 1 its hyperlink h, 2 the unlinked anchor
        // e.
        std::size_t removeAt;
    };
    for (const Case c : {Case{"first", 0}, Case{"middle", 1}, Case{"last", 2}}) {
        HcmContext context(1);
        HcmItem* dest = Add(context, kHcmKindAnchor, {4, 1, -1}, "d");
        HcmItem* link = Add(context, kHcmKindHyperlink, {4, 2, -1}, "h");
        Add(context, kHcmKindAnchor, {4, 3, -1}, "e");
        ASSERT_EQ(link->LinkTo(dest), lc::kNoErr);
        // The ids are noted before the removal, because they name the item to bring back and give
        // the order it must return to.
        const std::vector<std::uint32_t> before = Order(context);
        const std::uint32_t id = before[c.removeAt];
        ASSERT_EQ(context.Remove(id), lc::kNoErr) << c.what;
        EXPECT_EQ(context.Count(), 2u);
        ASSERT_EQ(context.RestoreRemoved(id), lc::kNoErr) << c.what;
        EXPECT_EQ(Order(context), before) << c.what;
        EXPECT_TRUE(link->IsLinkedTo(dest) || c.removeAt < 2) << c.what;
        HcmItem* back = nullptr;
        ASSERT_EQ(context.FindById(id, &back), lc::kNoErr);
        if (id == dest->id || id == link->id) {
            // Where a linked item was the one removed, both partners are looked up again by id, so
            // the link is checked on the items the list holds now. In the starting order before[0]
            // is the anchor and before[1] the hyperlink.
            HcmItem* d = nullptr;
            HcmItem* h = nullptr;
            ASSERT_EQ(context.FindById(before[0], &d), lc::kNoErr);
            ASSERT_EQ(context.FindById(before[1], &h), lc::kNoErr);
            EXPECT_TRUE(h->IsLinkedTo(d)) << c.what;
        }
    }
    // An item without a recorded position is appended.
    HcmContext context(1);
    Add(context, kHcmKindAnchor, {4, 1, -1}, "d");
    HcmItem* gone = Add(context, kHcmKindAnchor, {4, 2, -1}, "e");
    // The id is copied out first, since the item leaves the list in the next step and
    // RestoreRemoved takes an id.
    const std::uint32_t id = gone->id;
    ASSERT_EQ(context.Remove(id), lc::kNoErr);
    Add(context, kHcmKindAnchor, {4, 3, -1}, "f");
    ASSERT_EQ(context.Remove(context.At(0)->id), lc::kNoErr);
    ASSERT_EQ(context.RestoreRemoved(id), lc::kNoErr);
    // Traced: the list goes from d, e to d, then d, f, then f. Restoring e gives f, e, so it
    // stands last although it once followed d.
    EXPECT_EQ(context.At(context.Count() - 1)->id, id);
}

TEST(HcmContextTest, ResolveLinksDropsMissingPartnersAndChecksTheOrder)
{
    HcmContext context(1);
    HcmItem* dest = Add(context, kHcmKindAnchor, {4, 1, -1}, "d");
    HcmItem* other = Add(context, kHcmKindAnchor, {4, 2, -1}, "e");
    HcmItem* link = Add(context, kHcmKindHyperlink, {4, 3, -1}, "h");
    // Partners may be named by id before they are linked; 77 has no item in this context.
    link->pendingRefIds = {dest->id, 77};
    // The missing partner makes the call report not found, yet the id that does resolve is still
    // linked.
    EXPECT_EQ(context.ResolveLinks(true, false), kErrHcmNotFound);
    EXPECT_TRUE(link->IsLinkedTo(dest));
    // dest's first partner does not follow it: the order check unlinks it.
    EXPECT_EQ(context.ResolveLinks(false, true), lc::kNoErr);
    // The list runs d, e, h, so e stands between dest and the hyperlink that should follow it
    // directly.
    EXPECT_FALSE(link->IsLinkedTo(dest));
    // The hyperlink comes right after e, but the check only unlinks: it does not attach it there
    // instead.
    EXPECT_TRUE(other->Refs().empty());
}

TEST(HyperContentMessagesTest, EveryCodeHasItsStringInTheLibrary)
{
    struct Case {
        lc::ErrCode code;
        std::uint32_t string;
    };
    // The codes 0, -1 and 25413 have no string of their own and fall back to 7701.
    const Case cases[] = {{kErrHcmBadArgument, 7702}, {kErrHcmDeclined, 7705},
                          {kErrHcmNoContext, 7706},   {kErrHcmStreamOpen, 7716},
                          {kErrHcmMovedTooLittle, 7725}, {kErrHcmNameTaken, 7726},
                          {kErrHcmNotFound, 7734},    {25603, 7739},
                          {0, 7701},                  {-1, 7701},
                          {25413, 7701}};
    for (const Case& c : cases)
        EXPECT_EQ(HyperContentMessageId(c.code), c.string) << c.code;
    // Loaded only now: choosing a string's number above does not need the library, reading its
    // text does.
    lc::testres::ScopedResourceModule resources;
    ASSERT_EQ(resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
    // Covers the whole range, so numbers the table above leaves out must have text as well.
    for (std::uint32_t id = 7701; id <= 7739; ++id)
        EXPECT_FALSE(lc::ResText(id).empty()) << id;
    EXPECT_FALSE(lc::ResText(kHcmAlertContext).empty());
}

// Default names take their prefixes from the resource library, English ones without it.
TEST(HcmContextTest, DefaultNamesTakeTheLibrarysPrefixes)
{
    // A fresh context for each call keeps the number at 1, whatever names were made before. The
    // prefix is looked up during the call, so the same lambda gives other names once the library
    // is loaded.
    const auto nameOf = [](std::uint32_t kind) {
        HcmContext context(1);
        std::string name;
        EXPECT_EQ(context.MakeDefaultName(kind, &name), lc::kNoErr);
        return name;
    };
    EXPECT_EQ(nameOf(kHcmKindHyperlink), "Hyperlink 1");
    EXPECT_EQ(nameOf(kHcmKindAnchor), "Anchor 1");
    lc::testres::ScopedResourceModule resources;
    ASSERT_EQ(resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
    const std::string link = lc::ResText(kHcmLinkNamePrefix);
    const std::string anchor = lc::ResText(kHcmAnchorNamePrefix);
    ASSERT_FALSE(link.empty());
    ASSERT_FALSE(anchor.empty());
    EXPECT_NE(link, anchor);
    // The number is put straight after the prefix, so any space between them has to be part of the
    // library's string.
    EXPECT_EQ(nameOf(kHcmKindHyperlink), link + "1");
    // These three kinds share the anchor prefix; hyperlinks have their own.
    for (std::uint32_t kind : {kHcmKindAnchor, kHcmKindPubDest, kHcmKindStor})
        EXPECT_EQ(nameOf(kind), anchor + "1") << kind;
}

}  // namespace
