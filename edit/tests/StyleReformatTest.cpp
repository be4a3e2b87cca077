// The text brought up to date at the end of a definition of styles, through the whole
// FinishStyleDefinition of the style commands with this folder's services registered: the
// paragraphs of a changed style re-styled from its first backup to its new formatting (the
// fields set by hand kept), the paragraphs of removed styles given the nearest surviving
// ancestor, the publication defaults following, and an open story's end format.
#include "edit/StyleReformat.h"

#include "platform/base/ByteOrder.h"
#include "platform/toolbox/Object.h"
#include "store/OpenPubList.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/StoreLists.h"
#include "store/StyleRecord.h"
#include "store/tests/PubFixture.h"
#include "text/OpenStoryList.h"
#include "text/Restyle.h"
#include "text/RunLists.h"
#include "text/Story.h"
#include "text/StoryEdit.h"
#include "text/StoryObject.h"
#include "text/StoryTextBuffer.h"
#include "text/StyleCommands.h"
#include "text/Styles.h"
#include "text/tests/StylePubFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Byte = std::uint8_t;
using styletest::Copy;
using styletest::Stretches;

class StyleReformatTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = testing::TempDir() + "/style_reformat_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(m_folder);
        ASSERT_EQ(m_pub.BuildOnFile(m_folder + "/a.g65"), lc::kNoErr);
        ASSERT_EQ(RegisterEditServices(), lc::kNoErr);
        std::int16_t scratch = -1;
        ASSERT_EQ(NewStoreList(m_pub.Store(), kStyleBackupType, &scratch), lc::kNoErr);
        ASSERT_EQ(OpenStoreList(m_pub.Store(), scratch, 1, &m_scratch), lc::kNoErr);
    }
    void TearDown() override
    {
        if (m_styles) {
            EXPECT_EQ(CloseStoreList(&m_styles), lc::kNoErr);
        }
        EXPECT_EQ(CloseStoreList(&m_scratch), lc::kNoErr);
        std::filesystem::remove_all(m_folder);
    }

    // The publication's styles, there before the definition began, open writable.
    void MakeStyles(const std::vector<styletest::StyleShape>& shapes)
    {
        styletest::MakeStyles(shapes, &m_keys, false);
        ASSERT_EQ(OpenStoreList(m_pub.Store(), CurrentPub().settings.styleListId, 1, &m_styles),
                  lc::kNoErr);
        GetPubContext(&m_ctx);
    }
    std::int32_t Key(const char* name) const { return m_keys.at(name); }

    static lc::SpecTriple Triple(std::uint16_t size, std::uint16_t bits = 0)
    {
        lc::SpecTriple triple = styletest::DefaultTriple();
        triple.type.size = size;
        triple.type.styleBits = bits;
        return triple;
    }
    void Change(std::int32_t key, const std::function<void(StyleRecord&)>& change)
    {
        std::int32_t index = -1;
        StyleRecord record;
        ASSERT_EQ(ReadStyleByKey(m_styles, key, &index, &record), lc::kNoErr);
        change(record);
        ASSERT_EQ(WriteStyleAt(m_styles, index, record), lc::kNoErr);
    }
    // The style's formatting becomes `triple`, its old one kept as its first backup, as an edit
    // during the definition leaves it.
    void Edit(std::int32_t key, const lc::SpecTriple& triple)
    {
        Change(key, [&](StyleRecord& record) {
            std::int32_t backup = kNoStyleKey;   // the record is packed: no pointer into it
            ASSERT_EQ(AddStyleBackup(m_scratch, record, &backup), lc::kNoErr);
            record.firstBackup = backup;
            lc::SpecTriple own = triple;
            own.para.styleKey = record.key;
            SetStyleTriple(record, own);
        });
    }
    void Remove(std::int32_t key)
    {
        Change(key, [](StyleRecord& record) { record.flags |= kStyleRemoved; });
    }
    std::int32_t Count() const { return static_cast<std::int32_t>(FSGetListElementCount(m_styles)); }

    // A story of paragraphs, each {text, style key, type size}; its id.
    std::int32_t AddStory(const std::vector<std::tuple<std::string, std::int32_t, std::uint16_t>>&
                              paragraphs)
    {
        StoryStorage* story = nullptr;
        EXPECT_EQ(CreateStory(&m_ctx, &story), lc::kNoErr);
        for (const auto& [text, key, size] : paragraphs) {
            lc::SpecTriple triple = Triple(size);
            if (key != kNoStyleKey) {
                std::int32_t index = -1;
                StyleRecord record;
                EXPECT_EQ(ReadStyleByKey(m_styles, key, &index, &record), lc::kNoErr);
                const std::int32_t backup = record.firstBackup;
                if (backup != kNoStyleKey) {   // the text still has the old formatting
                    StyleBackupRecord old;
                    EXPECT_EQ(FSReadBytes(m_scratch, FSIndexOfId(m_scratch, backup), 1, &old),
                              lc::kNoErr);
                    std::memcpy(&triple, old.triple, sizeof triple);
                } else {
                    GetStyleTriple(record, &triple);
                }
                triple.type.size = size;
                triple.para.styleKey = key;
            }
            EXPECT_EQ(InsertStoryText(story, -2, static_cast<std::uint16_t>(text.size()),
                                      text.data(), reinterpret_cast<const Byte*>(&triple.type),
                                      reinterpret_cast<const Byte*>(&triple.para),
                                      reinterpret_cast<const Byte*>(&triple.tab), nullptr,
                                      nullptr, nullptr, nullptr),
                      lc::kNoErr);
        }
        const std::int32_t id = story->storyId;
        EXPECT_EQ(CloseStoryStorage(story), lc::kNoErr);
        return id;
    }
    template <typename Spec, typename Field>
    Stretches Runs(std::int32_t storyId, int slot, Field field)
    {
        StoryStorage* story = nullptr;
        EXPECT_EQ(OpenStoryStorage(&m_ctx, storyId, 0, &story), lc::kNoErr);
        if (!story)
            return {};
        Stretches out = styletest::RunStretches<Spec>(story, slot, field);
        EXPECT_EQ(CloseStoryStorage(story), lc::kNoErr);
        return out;
    }
    Stretches Keys(std::int32_t id)
    {
        return Runs<lc::ParaSpec>(id, kSlotParaSpecs, [](const lc::ParaSpec& p) { return p.styleKey; });
    }
    Stretches Sizes(std::int32_t id)
    {
        return Runs<lc::TypeSpec>(id, kSlotTypeSpecs, [](const lc::TypeSpec& t) { return t.size; });
    }
    Stretches Bits(std::int32_t id)
    {
        return Runs<lc::TypeSpec>(id, kSlotTypeSpecs, [](const lc::TypeSpec& t) { return t.styleBits; });
    }

    // The definition ended as the style commands end it, outside the story editor.
    bool Finish()
    {
        bool changed = false;
        std::int16_t toolState = 6;
        EXPECT_EQ(FinishStyleDefinition(m_styles, m_scratch, toolState, &changed, false),
                  lc::kNoErr);
        return changed;
    }

    PubFixture m_pub;
    PUBCONTEXT m_ctx{};
    styletest::StyleKeys m_keys;
    HSTORELIST m_styles = 0;
    HSTORELIST m_scratch = 0;
    std::string m_folder;
};

// Only a style that existed before the definition and was edited, or a removed one, counts as
// a change; a style made during the definition has no text yet.
TEST_F(StyleReformatTest, AChangeIsAnEditedOldStyleOrARemovedOne)
{
    MakeStyles({{"Old"}, {"Made"}, {"Gone"}});
    const std::int32_t old = Key("Old");
    const std::int32_t made = Key("Made");
    Change(made, [](StyleRecord& record) { record.flags |= kStyleNew; });
    bool changed = true;
    ASSERT_EQ(AnyStyleChanged(m_styles, &changed), lc::kNoErr);
    EXPECT_FALSE(changed);

    Edit(made, Triple(140));
    ASSERT_EQ(AnyStyleChanged(m_styles, &changed), lc::kNoErr);
    EXPECT_FALSE(changed);

    Edit(old, Triple(140));
    ASSERT_EQ(AnyStyleChanged(m_styles, &changed), lc::kNoErr);
    EXPECT_TRUE(changed);

    Change(old, [](StyleRecord& record) { record.firstBackup = kNoStyleKey; });
    Remove(Key("Gone"));
    ASSERT_EQ(AnyStyleChanged(m_styles, &changed), lc::kNoErr);
    EXPECT_TRUE(changed);
}

// Body goes from 12 pt plain to 14 pt bold: its paragraphs follow where they had the style's
// value and keep a size set by hand; another style's paragraph and the text without a style
// stay; the publication defaults, which name Body, follow too. Afterwards the backups are
// forgotten.
TEST_F(StyleReformatTest, AChangedStylesParagraphsGoFromTheBackupToTheNewFormatting)
{
    MakeStyles({{"Body"}, {.name = "Head", .size = 240}});
    const std::int32_t body = Key("Body");
    const std::int32_t head = Key("Head");
    const std::int32_t story = AddStory({{"styled\r", body, 120},
                                         {"by hand\r", body, 180},
                                         {"other\r", head, 240},
                                         {"none\r", kNoStyleKey, 120}});
    {
        lc::SpecTriple defaults = Triple(120);
        defaults.para.styleKey = body;
        CurrentPubChange change;
        std::memcpy(change->settings.typeSpec, &defaults.type, sizeof defaults.type);
        std::memcpy(change->settings.paraSpec, &defaults.para, sizeof defaults.para);
    }
    Edit(body, Triple(140, lc::kStyleBold));

    EXPECT_TRUE(Finish());
    EXPECT_EQ(Sizes(story), (Stretches{{7, 140}, {8, 180}, {6, 240}, {5, 120}}));
    EXPECT_EQ(Bits(story), (Stretches{{15, lc::kStyleBold}, {11, 0}}));
    EXPECT_EQ(Keys(story), (Stretches{{15, body}, {6, head}, {5, -1}}));
    lc::TypeSpec defaults{};
    std::memcpy(&defaults, CurrentPub().settings.typeSpec, sizeof defaults);
    EXPECT_EQ(Copy(defaults.size), 140);
    EXPECT_EQ(Copy(defaults.styleBits), lc::kStyleBold);

    std::int32_t index = -1;
    StyleRecord record;
    ASSERT_EQ(ReadStyleByKey(m_styles, body, &index, &record), lc::kNoErr);
    EXPECT_EQ(Copy(record.firstBackup), kNoStyleKey);
    EXPECT_FALSE(Finish());   // nothing left to do
}

// Removed styles leave the list; their paragraphs take the nearest ancestor that survives,
// past a removed parent, and no style when none survives.
TEST_F(StyleReformatTest, ARemovedStylesParagraphsTakeTheNearestSurvivingAncestor)
{
    MakeStyles({{"A"}, {"B", "A"}, {"C", "B"}, {"X"}, {"Y", "X"}});
    const std::int32_t a = Key("A");
    const std::int32_t b = Key("B");
    const std::int32_t c = Key("C");
    const std::int32_t x = Key("X");
    const std::int32_t y = Key("Y");
    const std::int32_t story =
        AddStory({{"b\r", b, 120}, {"c\r", c, 120}, {"y\r", y, 120}, {"a\r", a, 120}});
    for (const std::int32_t key : {b, c, x, y})
        Remove(key);

    EXPECT_TRUE(Finish());
    EXPECT_EQ(Keys(story), (Stretches{{4, a}, {2, -1}, {2, a}}));
    ASSERT_EQ(Count(), 1);
    std::int32_t index = -1;
    EXPECT_EQ(ReadStyleByKey(m_styles, a, &index, nullptr), lc::kNoErr);
}

// An open story's end format (what the next typed text gets) names a removed style: it takes
// the replacement too, the whole 32-bit key, so that "no style" is -1 and not 0xFFFF.
TEST_F(StyleReformatTest, AnOpenStorysEndFormatTakesTheReplacement)
{
    MakeStyles({{"A"}, {"B", "A"}, {"X"}});
    ASSERT_NE(OpenPubEntryForStore(m_ctx.store, true), nullptr);
    auto* list = new OpenStoryList;
    ASSERT_TRUE(list->IsConstructed());
    const std::int32_t a = Key("A");
    const std::int32_t b = Key("B");
    const std::int32_t x = Key("X");
    const std::int32_t ids[] = {AddStory({{"one\r", b, 120}}), AddStory({{"two\r", x, 120}})};
    std::vector<Story*> open;
    for (const std::int32_t id : ids) {
        auto* story = new Story(new StoryRef(m_ctx, id));
        ASSERT_TRUE(lc::toolbox::IsObjectConstructed(story));
        ASSERT_EQ(list->AddOpenStory(story), lc::kNoErr);
        open.push_back(story);
    }
    ASSERT_EQ(SetStoryEndStyle(m_ctx.store, ids[0], b), lc::kNoErr);
    ASSERT_EQ(SetStoryEndStyle(m_ctx.store, ids[1], x), lc::kNoErr);
    Remove(b);
    Remove(x);

    bool changed = false;
    ASSERT_EQ(AnyStyleChanged(m_styles, &changed), lc::kNoErr);
    ASSERT_EQ(ReformatAfterStyleChange(&m_ctx, m_styles, m_scratch, 0), lc::kNoErr);
    const std::int32_t want[] = {a, kNoStyleKey};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Byte* format = GetStoryEndFormat(m_ctx.store, ids[i]);
        ASSERT_NE(format, nullptr);
        EXPECT_EQ(static_cast<std::int32_t>(lc::LoadLE32(format + kEndFormatParaAt + kParaStyleKeyAt)),
                  want[i]);
        UnlockStoryEndFormat(m_ctx.store, ids[i]);
    }
    while (list->StoryCount() > 0)
        list->RemoveOpenStory(0);
    delete list;
    DestroyOpenPubList();
}

}  // namespace
