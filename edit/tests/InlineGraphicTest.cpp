// An object put into text as an in-line graphic: its character and run record, the size
// bound with its alert, the kinds that cannot live in text.
#include "edit/InlineGraphic.h"

#include "app/framework/Alerts.h"
#include "foundation/ItemTransform.h"
#include "store/Layers.h"
#include "store/tests/PubFixture.h"
#include "text/RunLists.h"
#include "text/Story.h"
#include "text/StoryEdit.h"
#include "text/TextSpecs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Inserts hand-made SEGMENT records between the second and third characters of the story "abcd"
// and reads the result back from the store. An accepted object shows up as one extra character
// whose run carries a copy of the record, a transform and a changed type specification. A refused
// object must leave the text as it was, and the plugin error hook collects the reasons of the
// alerts in the vector returned here. The publication has to be built before the context is read,
// and the story created before text goes in.
std::vector<std::int16_t>& Alerts()
{
    static std::vector<std::int16_t> reasons;
    return reasons;
}

class InlineGraphicTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        Alerts().clear();
        AlertHooks hooks;
        // With inCall answering true, the reason of an alert arrives at setError, where the test
        // can record it.
        hooks.plugin.inCall = [] { return true; };
        hooks.plugin.setError = [](const char*, std::int16_t reason) {
            Alerts().push_back(reason);
        };
        hooks.plugin.showErrorAlert = [] { return false; };
        SetAlertHooks(hooks);
        GetPubContext(&m_ctx);
        ASSERT_EQ(CreateStory(&m_ctx, &m_story), lc::kNoErr);
        ASSERT_EQ(InsertStoryText(m_story, -2, 4, "abcd", nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr),
                  lc::kNoErr);
        lc::InitDefaultTypeSpec(m_type);
        // A leading of 140 is set so that the change to kLeadingAuto in the inserted character's
        // run can be seen.
        m_type.leading = 140;
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so the story may still be
        // null here.
        if (m_story) {
            EXPECT_EQ(CloseStoryStorage(m_story), lc::kNoErr);
        }
        SetAlertHooks(AlertHooks{});
    }

    static SEGMENT Box(std::int16_t width, std::int16_t height)
    {
        SEGMENT seg{};
        // The selection flags and layer key 77 are set on purpose: the stored copy must have lost
        // the flags and taken another layer.
        seg.flags = kSegKindBox | kSegSelected | kSegHandlesShown;
        seg.bounds = ShortRect{0, 0, width, height};
        seg.layerKey = 77;
        return seg;
    }
    // Position 2 is between "b" and "c", so the inserted character has text on both sides.
    lc::ErrCode Insert(const SEGMENT& seg)
    {
        return InsertInlineGraphic(seg, &m_ctx, m_story, 2,
                                   reinterpret_cast<const std::uint8_t*>(&m_type), nullptr,
                                   nullptr);
    }
    std::string Text() const
    {
        std::string text(StoryCharCount(m_story), '\0');
        // The string is sized from the story's character count first, so the read fills it exactly
        // and an extra or lost character shows in the comparison.
        EXPECT_EQ(FSReadBytes(m_story->lists[kSlotChars], 0,
                              static_cast<std::uint32_t>(text.size()), text.data()),
                  lc::kNoErr);
        return text;
    }

    PubFixture m_pub;
    PUBCONTEXT m_ctx{};
    StoryStorage* m_story = nullptr;
    lc::TypeSpec m_type{};
};

TEST_F(InlineGraphicTest, TheObjectGoesInAsOneCharacterCarryingItsRecord)
{
    ASSERT_EQ(Insert(Box(kMaxInlineExtent, 300)), lc::kNoErr) << "the largest width goes in";
    // The literal is split after \x11 because a hex escape runs on through hex digits and would
    // swallow the "c" and "d".
    EXPECT_EQ(Text(), std::string("ab\x11" "cd"));
    EXPECT_TRUE(Alerts().empty());

    StoryRunRecords records{};
    std::uint32_t piece = 0;
    ASSERT_EQ(GetRunSpecsAt(m_story, 2, 1, &records, &piece), lc::kNoErr);
    ASSERT_TRUE(HasInlineObject(records));
    SEGMENT seg{};
    // The object's record begins 4 bytes into the inline data and the transform at byte 268. Both
    // are copied out with memcpy, which needs no alignment of the source.
    std::memcpy(&seg, records.inlineObject + 4, sizeof seg);
    const std::uint16_t flags = seg.flags;
    EXPECT_EQ(GetSegKind(seg), kSegKindBox);
    EXPECT_EQ(flags & (kSegSelected | kSegHandlesShown), 0);
    EXPECT_EQ(flags & (kSegShown | kSegMarqueeSelectable | kSegNoFraming),
              kSegShown | kSegMarqueeSelectable | kSegNoFraming);
    EXPECT_EQ(std::int32_t{seg.layerKey}, GetCurLayer()) << "no block holds the position";
    // The box is 300 high, and 300 / 3 = 100.
    EXPECT_EQ(std::uint16_t{seg.reserved24}, 100) << "a third of the height";
    SEGXFORM xform{};
    std::memcpy(&xform, records.inlineObject + 268, sizeof xform);
    EXPECT_EQ(std::int16_t{xform.baseRect.right}, kMaxInlineExtent);
    lc::TypeSpec type{};
    std::memcpy(&type, records.typeSpec, sizeof type);
    EXPECT_EQ(type.leading, lc::kLeadingAuto);
    EXPECT_NE(type.flags & kTypeRunFrozen, 0) << "its run is kept apart";
    EXPECT_EQ(type.size, m_type.size);
}

TEST_F(InlineGraphicTest, WhatCannotLiveInTextIsRefusedAndTheTextKept)
{
    SEGMENT tooHigh = Box(100, 100);
    tooHigh.bounds.top = -1;
    // Height is the difference of the edges: from -1 to 30240 makes 30241, one more than the
    // limit, although neither edge alone passes it.
    tooHigh.bounds.bottom = static_cast<std::int16_t>(kMaxInlineExtent);
    SEGMENT deleted = Box(100, 100);
    deleted.flags |= kSegDeleted;
    SEGMENT text = Box(100, 100);
    // The kind shares the flags word with other bits, so the old kind is masked out before the new
    // one is put in.
    text.flags = static_cast<std::uint16_t>((text.flags & ~kSegKindMask) | kSegKindText);
    SEGMENT group = Box(100, 100);
    group.flags = static_cast<std::uint16_t>((group.flags & ~kSegKindMask) | kSegKindGroup);
    struct Case {
        const char* what;
        SEGMENT seg;
        lc::ErrCode code;
        bool alert;
    } const cases[] = {
        {"30241 wide", Box(kMaxInlineExtent + 1, 10), kErrInlineTooLarge, true},
        {"30241 high", tooHigh, kErrInlineTooLarge, true},
        {"deleted", deleted, kErrNotInlineKind, false},
        {"a text block", text, kErrNotInlineKind, false},
        {"a group", group, kErrNotInlineKind, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The vector is shared by the rows, so an alert from the row before would otherwise count
        // against this one.
        Alerts().clear();
        EXPECT_EQ(Insert(c.seg), c.code);
        EXPECT_EQ(Text(), "abcd");
        if (c.alert) {
            ASSERT_EQ(Alerts().size(), 1u);
            EXPECT_EQ(Alerts()[0], kErrInlineTooLarge);
        } else {
            EXPECT_TRUE(Alerts().empty());
        }
    }
}

}  // namespace
