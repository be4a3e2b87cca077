// The hyper-content of a publication on file through the hyperlinks table, as the store's
// open, save and close call it: saved with the publication, and a damaged stream reported once
// and kept as the file has it.
#include "hyperlinks/HyperContentStorage.h"
#include "hyperlinks/HyperlinkController.h"
#include "hyperlinks/tests/ItemHelpers.h"

#include "store/StorageCallbacks.h"
#include "store/services/HyperlinkServices.h"
#include "store/tests/PubFixture.h"

#include "platform/base/ByteOrder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

constexpr std::uint32_t kMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

class HyperContentFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_path = (std::filesystem::temp_directory_path() /
                  ("hcmfile_" + std::to_string(::getpid()) + ".g65"))
                     .string();
        std::filesystem::remove(m_path);
        ASSERT_EQ(m_pub.BuildOnFile(m_path), lc::kNoErr);
        ASSERT_EQ(RegisterHyperlinkServices(), lc::kNoErr);
        ASSERT_EQ(GetServices(&m_links), lc::kNoErr);
    }
    void TearDown() override
    {
        ForgetContext(m_pub.Store());
        std::filesystem::remove(m_path);
    }
    HSTORAGE Root() const { return GetSpecStorage(FSGetFileSpec(m_pub.Store())); }

    PubFixture m_pub;
    std::string m_path;
    const HyperlinkServices* m_links = nullptr;
};

TEST_F(HyperContentFileTest, ADamagedStreamIsReportedOnceAndSavedAsItWas)
{
    // Two records, the second cut short in its name.
    HcmContext good(1);
    for (std::uint32_t id = 1; id <= 2; ++id) {
        auto item = std::make_unique<HcmItem>();
        item->id = id;
        item->kind = kHcmKindAnchor;
        item->source = {4, static_cast<std::int32_t>(id), -1};
        item->name = "Anchor " + std::to_string(id);
        good.Append(std::move(item));
    }
    std::vector<std::uint8_t> bytes = EncodeObjectList(good);
    bytes.resize(bytes.size() - 8);
    ASSERT_EQ(SaveContext(Root(), good, kHcmObjectListName), lc::kNoErr);
    {
        HSTORAGE pool = 0, hyper = 0;
        HSTREAM stream = 0;
        ASSERT_EQ(StorageOpenStorage(Root(), kHcmPoolStorage, kMode, &pool), S_OK);
        ASSERT_EQ(StorageOpenStorage(pool, kHcmStorageName, kMode, &hyper), S_OK);
        ASSERT_EQ(StorageOpenStream(hyper, kHcmObjectListName, kMode, &stream), S_OK);
        ASSERT_EQ(StreamSetSize(stream, 0), S_OK);
        std::uint32_t done = 0;
        ASSERT_EQ(StreamWrite(stream, bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                              &done),
                  S_OK);
        ASSERT_EQ(StreamRelease(stream), S_OK);
        ASSERT_EQ(StorageRelease(hyper), S_OK);
        ASSERT_EQ(StorageRelease(pool), S_OK);
    }
    ForgetContext(m_pub.Store());
    // The open reports the damage (the store shows its alert for it) ...
    EXPECT_EQ(m_links->openHyperContentPools(), kErrHcmMovedTooLittle);
    // ... once: the context is there from then on.
    EXPECT_EQ(m_links->openHyperContentPools(), 0);
    HcmContext* context = CurrentContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->Count(), 1u);
    EXPECT_TRUE(context->LoadIncomplete());
    // Saves leave the stream as it is.
    EXPECT_EQ(m_links->saveHyperContent(), lc::kNoErr);
    ASSERT_EQ(m_pub.SaveToFile(), lc::kNoErr);
    HcmContext reread(1);
    EXPECT_EQ(LoadContext(Root(), &reread, kHcmObjectListName), kErrHcmMovedTooLittle);
    EXPECT_EQ(EncodeObjectList(reread).size(), EncodeObjectList(*context).size());
}

// At the open, an item of text whose marker is not in its story goes; the others stay.
TEST_F(HyperContentFileTest, AnOpenDropsTheTextItemsWhoseMarkersAreGone)
{
    LinkRef anchor{};
    ASSERT_EQ(hcmtest::StoryWithAnchor("a marked word", 2, 8, &anchor), lc::kNoErr);
    HcmContext saved(1);
    hcmtest::Add(saved, kHcmKindAnchor, anchor, "there");
    hcmtest::Add(saved, kHcmKindAnchor, {kHcmTextSource, anchor.key, anchor.id + 7}, "gone");
    hcmtest::Add(saved, kHcmKindAnchor, {4, 12, -1}, "object");
    ASSERT_EQ(SaveContext(Root(), saved, kHcmObjectListName), lc::kNoErr);
    ForgetContext(m_pub.Store());

    ASSERT_EQ(m_links->openHyperContentPools(), 0);
    HcmContext* context = ContextOf(m_pub.Store(), false);
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(context->Count(), 2u);
    EXPECT_EQ(context->At(0)->name, "there");
    EXPECT_EQ(context->At(1)->name, "object");
}

TEST_F(HyperContentFileTest, ObjectsAndStoriesTakeTheirItemsWithThem)
{
    HcmContext* context = CurrentContext();
    ASSERT_NE(context, nullptr);
    SEGMENT seg{};
    seg.flags = kSegKindBox;
    seg.key = 41;
    auto add = [&](std::uint32_t kind, const LinkRef& source) {
        return hcmtest::Add(*context, kind, source);
    };
    HcmItem* anchor = add(kHcmKindAnchor, {kSegKindBox, 41, -1});
    HcmItem* link = add(kHcmKindHyperlink, {kSegKindBox, 42, -1});
    add(kHcmKindHyperlink, {kHcmTextSource, 7, 1});
    ASSERT_EQ(link->LinkTo(anchor), lc::kNoErr);
    EXPECT_TRUE(m_links->hasHyperlink(&seg));
    m_links->deleteObjectHyperlink(&seg);
    EXPECT_FALSE(m_links->hasHyperlink(&seg));
    EXPECT_TRUE(link->Refs().empty());
    EXPECT_EQ(context->RemovedCount(), 1u);
    // The undo of the delete: the anchor back in its place, linked again; its id was not
    // handed out meanwhile.
    HcmItem* other = add(kHcmKindAnchor, {kSegKindBox, 43, -1});
    EXPECT_NE(other->id, 1u);
    m_links->restoreObjectHyperlink(&seg);
    EXPECT_TRUE(m_links->hasHyperlink(&seg));
    EXPECT_EQ(context->At(0)->id, 1u);
    ASSERT_EQ(link->Refs().size(), 1u);
    EXPECT_EQ(link->Refs().front()->id, 1u);
    m_links->deleteObjectHyperlink(&seg);
    // A kind change moves the item with the object.
    EXPECT_EQ(m_links->copyObjectHyperlink(kSegKindBox, 42, kSegKindText), lc::kNoErr);
    HcmItem* found = nullptr;
    EXPECT_EQ(context->FindBySource({kSegKindText, 42, -1}, &found), lc::kNoErr);
    m_links->deleteStoryHyperlinks(m_pub.Store(), 7);
    EXPECT_EQ(context->Count(), 2u);
    EXPECT_TRUE(context->ItemsOfStory(7).empty());
}

TEST_F(HyperContentFileTest, ACopiedObjectsHyperlinkGoesByItsDestinationsName)
{
    HcmContext* context = CurrentContext();
    ASSERT_NE(context, nullptr);
    HcmItem* anchor = hcmtest::Add(*context, kHcmKindAnchor, {kSegKindBox, 41, -1}, "Top");
    HcmItem* link = hcmtest::Add(*context, kHcmKindHyperlink, {kSegKindBox, 42, -1}, "To top");
    ASSERT_EQ(link->LinkTo(anchor), lc::kNoErr);
    SEGMENT source{};
    source.flags = kSegKindBox;
    source.key = 42;
    char name[16] = {};
    ASSERT_TRUE(m_links->objectHyperlinkTarget(&source, name, sizeof name));
    EXPECT_STREQ(name, "Top");
    EXPECT_FALSE(m_links->objectHyperlinkTarget(&source, name, 3)) << "a name that does not fit";
    SEGMENT destination = source;
    destination.key = 41;
    EXPECT_FALSE(m_links->objectHyperlinkTarget(&destination, name, sizeof name))
        << "a destination is no hyperlink";

    // The copy gets a hyperlink of its own to the same destination.
    SEGMENT copy = source;
    copy.key = 50;
    bool linked = false;
    ASSERT_EQ(m_links->linkObjectToNamed(&copy, "Top", &linked), lc::kNoErr);
    EXPECT_TRUE(linked);
    HcmItem* made = nullptr;
    ASSERT_EQ(context->FindBySourceAndKind({kSegKindBox, 50, -1}, kHcmKindHyperlink, true, &made),
              lc::kNoErr);
    EXPECT_TRUE(made->IsLinkedTo(anchor));
    EXPECT_EQ(anchor->Refs().size(), 2u);
    EXPECT_EQ(m_links->linkObjectToNamed(&copy, "Top", &linked), kErrHcmSourceTaken)
        << "one hyperlink a source";
    // A destination the publication lacks: no hyperlink; a URL is made.
    copy.key = 51;
    ASSERT_EQ(m_links->linkObjectToNamed(&copy, "Elsewhere", &linked), lc::kNoErr);
    EXPECT_FALSE(linked);
    EXPECT_FALSE(m_links->hasHyperlink(&copy));
    ASSERT_EQ(m_links->linkObjectToNamed(&copy, "https://example.org/", &linked), lc::kNoErr);
    EXPECT_TRUE(linked);
    char url[64] = {};
    ASSERT_TRUE(m_links->objectHyperlinkTarget(&copy, url, sizeof url));
    EXPECT_STREQ(url, "https://example.org/");
}

}  // namespace
