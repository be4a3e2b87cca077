// Clients of the hyper-content manager and the items they create.
#include "hyperlinks/HyperContentManager.h"
#include "hyperlinks/tests/ItemHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using hcmtest::Order;

// Builds item requests and passes them to CreateItemIn, then checks the returned id, the order of
// the items in the context and their links. Request packs a four-letter kind into a number, first
// letter highest, and leaves the target unset; a test that wants a link sets targetMode and target
// itself. The target is a bare pointer, to an id or to a name according to the mode, so what it
// points to must live until the call. Clients are tested apart from this, through CreateClient and
// DeleteClient, which share one registry.
std::unique_ptr<LCItemRequest> Request(const char* kind, const LinkRef& source)
{
    auto request = std::make_unique<LCItemRequest>();
    *request = LCItemRequest{};
    std::uint32_t code = 0;
    // "PUBI" becomes 0x50554249. The cast keeps a character above 127 from being sign-extended
    // over the letters already packed.
    for (int i = 0; i < 4; ++i)
        code = code << 8 | static_cast<unsigned char>(kind[i]);
    request->kind = code;
    request->source = {source.kind, source.key, source.id};
    return request;
}

TEST(HyperContentManagerTest, ClientsAreToldApartByClassCodeAndName)
{
    int released = 0;
    // The release callback captures nothing and so reaches the count through a static pointer. It
    // is set anew on each run, since the counter it points to is a local.
    static int* counter = nullptr;
    counter = &released;
    const auto release = [](LCHcmClient*) { ++*counter; };
    LCHcmClient* a = nullptr;
    LCHcmClient* b = nullptr;
    ASSERT_EQ(CreateClient(LCCharCode("TEST"), "one", release, &a), lc::kNoErr);
    // The same class code and name are refused and b stays null; below, the same name under
    // another class code is accepted, even without a release callback.
    EXPECT_EQ(CreateClient(LCCharCode("TEST"), "one", release, &b), kErrHcmClientExists);
    EXPECT_EQ(b, nullptr);
    ASSERT_EQ(CreateClient(LCCharCode("OTHR"), "one", nullptr, &b), lc::kNoErr);
    EXPECT_EQ(CreateClient(kHcmKindUnset, "x", nullptr, &b), kErrHcmBadArgument);
    EXPECT_EQ(CreateClient(LCCharCode("TEST"), nullptr, nullptr, &b), kErrHcmBadArgument);
    EXPECT_EQ(DeleteClient(LCCharCode("TEST"), "one"), lc::kNoErr);
    // Released once, by the delete that found the client; the repeated delete finds none and
    // releases nothing.
    EXPECT_EQ(released, 1);
    EXPECT_EQ(DeleteClient(LCCharCode("TEST"), "one"), kErrHcmNoClient);
    EXPECT_EQ(DeleteClient(LCCharCode("OTHR"), "one"), lc::kNoErr);
}

TEST(HyperContentManagerTest, CreateItemRefusesWhatCannotBe)
{
    HcmContext context(1);
    // Starts at 7, so the first refused request proves that a failure sets the id to 0.
    std::uint32_t id = 7;
    struct Case {
        const char* what;
        const char* kind;
        LinkRef source;
        lc::ErrCode code;
    };
    const Case cases[] = {
        {"unset kind", "ched", {4, 1, -1}, kErrHcmBadKind},
        {"anchor on no source", "PUBI", {0, 0, 0}, kErrHcmBadSource},
        {"anchor on all -1", "PUBI", {-1, -1, -1}, kErrHcmBadSource},
        {"hyperlink without target", "HYPL", {4, 1, -1}, kErrHcmBadKind},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CreateItemIn(&context, *Request(c.kind, c.source), &id), c.code) << c.what;
        EXPECT_EQ(id, 0u) << c.what;
    }
    EXPECT_EQ(context.Count(), 0u);
    // A source of all -1 is refused for an anchor but accepted for this kind, whose item is made
    // unlisted.
    ASSERT_EQ(CreateItemIn(&context, *Request("STOR", {-1, -1, -1}), &id), lc::kNoErr);
    EXPECT_FALSE(context.At(0)->listed);
    auto named = Request("PUBI", {4, 2, -1});
    std::strcpy(named->name, "Top");
    ASSERT_EQ(CreateItemIn(&context, *named, &id), lc::kNoErr);
    // Sending the request again repeats both source and name; the name is what gets reported.
    EXPECT_EQ(CreateItemIn(&context, *named, &id), kErrHcmNameTaken);
}

TEST(HyperContentManagerTest, HyperlinksFollowTheirDestinations)
{
    HcmContext context(1);
    std::uint32_t anchor = 0;
    ASSERT_EQ(CreateItemIn(&context, *Request("PUBI", {4, 1, -1}), &anchor), lc::kNoErr);
    std::uint32_t other = 0;
    // Made before the hyperlinks, so the order checked below shows that they are inserted behind
    // their destination and not appended.
    ASSERT_EQ(CreateItemIn(&context, *Request("PUBI", {4, 9, -1}), &other), lc::kNoErr);
    auto first = Request("HYPL", {4, 2, -1});
    first->targetMode = kLCTargetById;
    first->target = &anchor;
    std::uint32_t link1 = 0;
    ASSERT_EQ(CreateItemIn(&context, *first, &link1), lc::kNoErr);
    auto second = Request("HYPL", {4, 5, -1});
    second->targetMode = kLCTargetById;
    second->target = &anchor;
    std::uint32_t link2 = 0;
    ASSERT_EQ(CreateItemIn(&context, *second, &link2), lc::kNoErr);
    // link2 goes behind link1, so hyperlinks to one destination keep the order they were made in,
    // and the unrelated item moves back.
    EXPECT_EQ(Order(context), (std::vector<std::uint32_t>{anchor, link1, link2, other}));
    // A source carries one hyperlink: a second one is refused and nothing is made for it,
    // not even the URL destination it names.
    std::uint32_t refused = 7;
    EXPECT_EQ(CreateItemIn(&context, *first, &refused), kErrHcmSourceTaken);
    // Set to 7 before the call, so a 0 shows that the refusal cleared it.
    EXPECT_EQ(refused, 0u);
    auto again = Request("HYPL", {4, 2, -1});
    again->targetMode = kLCTargetByName;
    const char* fresh = "http://example.org/fresh";
    again->target = fresh;
    EXPECT_EQ(CreateItemIn(&context, *again, &refused), kErrHcmSourceTaken);
    HcmItem* none = nullptr;
    // The source is checked before the named URL is made, or a refused request would leave a
    // destination nobody links to.
    EXPECT_EQ(context.FindByName(fresh, &none), kErrHcmNotFound);
    EXPECT_EQ(Order(context), (std::vector<std::uint32_t>{anchor, link1, link2, other}));
    // By name: a URL that is not there yet becomes a URL destination.
    auto toUrl = Request("HYPL", {4, 3, -1});
    toUrl->targetMode = kLCTargetByName;
    const char* url = "http://example.org/a";
    toUrl->target = url;
    std::uint32_t link3 = 0;
    ASSERT_EQ(CreateItemIn(&context, *toUrl, &link3), lc::kNoErr);
    HcmItem* urlItem = nullptr;
    ASSERT_EQ(context.FindByName(url, &urlItem), lc::kNoErr);
    EXPECT_EQ(urlItem->kind, kHcmKindUrl);
    HcmItem* made = nullptr;
    ASSERT_EQ(context.FindById(link3, &made), lc::kNoErr);
    EXPECT_TRUE(made->IsLinkedTo(urlItem));
    // A name that is neither an item nor a URL.
    auto toNowhere = Request("HYPL", {4, 6, -1});
    toNowhere->targetMode = kLCTargetByName;
    const char* nowhere = "nowhere";
    toNowhere->target = nowhere;
    // Only a URL may be made on demand; another unknown name fails the whole request.
    EXPECT_EQ(CreateItemIn(&context, *toNowhere, &link3), kErrHcmNotFound);

    // A destination made for an existing hyperlink: linked to it, the hyperlink after it.
    auto dest = Request("PUBI", {4, 20, -1});
    // Here the target runs the other way: the new item is the destination and the id names the
    // hyperlink to tie to it.
    dest->targetMode = kLCTargetById;
    dest->target = &link1;
    std::uint32_t newDest = 0;
    ASSERT_EQ(CreateItemIn(&context, *dest, &newDest), lc::kNoErr);
    HcmItem* d = nullptr;
    HcmItem* l = nullptr;
    ASSERT_EQ(context.FindById(newDest, &d), lc::kNoErr);
    ASSERT_EQ(context.FindById(link1, &l), lc::kNoErr);
    EXPECT_TRUE(l->IsLinkedTo(d));
    const std::vector<std::uint32_t> order = Order(context);
    const auto at = std::find(order.begin(), order.end(), newDest);
    ASSERT_NE(at + 1, order.end());
    // link1 stood behind the first anchor until now, so it has been moved behind its new
    // destination.
    EXPECT_EQ(*(at + 1), link1);
}

}  // namespace
