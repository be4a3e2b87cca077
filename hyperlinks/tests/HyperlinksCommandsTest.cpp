// The hyperlinks palette's commands that work on the items: the row selected after a delete,
// a new URL destination from the URL typed, and the import of a web page's anchors.
#include "hyperlinks/ui/HyperlinksCommands.h"

#include "hyperlinks/tests/ItemHelpers.h"
#include "hyperlinks/ui/HyperlinksRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string g_typed;
bool g_answer = true;

bool TypedUrl(std::string* url)
{
    *url = g_typed;
    return g_answer;
}

// Destinations A (hyperlinks A1 and A2), B and C: rows A, A1, A2, B, C.
struct Items {
    HcmContext context{1};
    std::uint32_t a, a1, a2, b, c;
    Items()
    {
        HcmItem* dest = hcmtest::Add(context, kHcmKindAnchor, {3, 11, -1}, "A");
        HcmItem* link1 = hcmtest::Add(context, kHcmKindHyperlink, {3, 12, -1}, "A1");
        HcmItem* link2 = hcmtest::Add(context, kHcmKindHyperlink, {3, 13, -1}, "A2");
        EXPECT_EQ(link1->LinkTo(dest), lc::kNoErr);
        EXPECT_EQ(link2->LinkTo(dest), lc::kNoErr);
        a = dest->id;
        a1 = link1->id;
        a2 = link2->id;
        b = hcmtest::Add(context, kHcmKindAnchor, {3, 14, -1}, "B")->id;
        c = hcmtest::Add(context, kHcmKindUrl, {-1, -1, -1}, "http://c.example/")->id;
    }
    std::uint32_t Id(const char* name) const
    {
        HcmItem* item = nullptr;
        return context.FindByName(name, &item) == lc::kNoErr ? item->id : 0;
    }
};

TEST(HyperlinksCommandsTest, ADeleteSelectsTheRowTheListKeepsInItsPlace)
{
    struct Case {
        const char* deleted;
        const char* selected;   // "" none
    };
    const Case cases[] = {
        {"A1", "A2"},                 // the next hyperlink moves up
        {"A2", "A1"},                 // a destination follows: the row above
        {"B", "http://c.example/"},   // the destination in its place
        {"http://c.example/", "B"},   // none below: the nearest destination above
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deleted);
        Items items;
        std::uint32_t next = 99;
        const std::uint32_t deleted = items.Id(c.deleted);
        ASSERT_EQ(DeleteHyperlinksItem(&items.context, deleted, &next), lc::kNoErr);
        EXPECT_EQ(next, items.Id(c.selected));
        for (const HyperlinksRow& row : BuildHyperlinksRows(items.context))
            EXPECT_NE(row.id, deleted) << "the row is gone";
    }
    Items items;
    std::uint32_t next = 0;
    EXPECT_EQ(DeleteHyperlinksItem(&items.context, 12345, &next), kErrHcmNotFound);
    EXPECT_EQ(DeleteHyperlinksItem(nullptr, items.a, &next), kErrHcmNoContext);
}

TEST(HyperlinksCommandsTest, TheDeletedItemComesBackWithItsLinks)
{
    Items items;
    std::uint32_t next = 0;
    ASSERT_EQ(DeleteHyperlinksItem(&items.context, items.a, &next), lc::kNoErr);
    EXPECT_EQ(next, items.b) << "the hyperlinks of A leave with it";
    ASSERT_EQ(items.context.RestoreRemoved(items.a), lc::kNoErr);
    const std::vector<HyperlinksRow> rows = BuildHyperlinksRows(items.context);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].id, items.a);
    EXPECT_TRUE(rows[1].isLink);
}

TEST(HyperlinksCommandsTest, ANewUrlDestinationIsTheUrlTyped)
{
    Items items;
    std::uint32_t id = 0;
    SetHyperlinksUrlAsker(nullptr);
    EXPECT_EQ(NewUrlDestination(&items.context, &id), lc::kErrRefused) << "nobody to ask";
    SetHyperlinksUrlAsker(&TypedUrl);
    g_typed = "http://new.example/";
    g_answer = true;
    ASSERT_EQ(NewUrlDestination(&items.context, &id), lc::kNoErr);
    EXPECT_EQ(id, items.Id("http://new.example/"));
    EXPECT_EQ(NewUrlDestination(&items.context, &id), kErrHcmNameTaken);
    EXPECT_EQ(id, items.Id("http://new.example/")) << "the existing one";
    g_answer = false;
    g_typed = "http://cancelled.example/";
    EXPECT_EQ(NewUrlDestination(&items.context, &id), lc::kErrRefused);
    EXPECT_EQ(items.Id("http://cancelled.example/"), 0u);
    SetHyperlinksUrlAsker(nullptr);
}

}  // namespace
