// Mask and Unmask from the Element menu, and the layer colour of an object's handles.
#include "tools/MaskCommand.h"

#include "platform/store/Store.h"
#include "store/Layers.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/Segment.h"
#include "store/tests/PubFixture.h"
#include "tools/Undo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Given to AddObject as its setup callback, so an object comes into the list already selected. The
// flag is or-ed in, which keeps flags set before the callback runs.
void Pick(SEGMENT* s)
{
    s->flags |= kSegSelected;
}

// Each test gets its own publication with layer and transform lists. The helpers take object keys
// and look the index up anew on every call, so a test can hold on to keys while the list changes.
class MaskCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        ASSERT_EQ(m_pub.AddLayerAndTransformLists(), lc::kNoErr);
    }
    // Returns a copy made between the read and the release, so no pointer into the list outlives
    // the call. A copy taken earlier doesn't show later changes: call again after a command or
    // SetLayer.
    SEGMENT At(std::int32_t key)
    {
        SEGMENT s{};
        const std::int32_t index = FSIndexOfId(m_pub.PageObjects(), key);
        std::uint8_t* element = nullptr;
        EXPECT_EQ(FSReadElement(m_pub.PageObjects(), index, &element, nullptr), lc::kNoErr);
        std::memcpy(&s, element, sizeof s);
        lc::IgnoreCode(FSReleaseElement(m_pub.PageObjects()), "read");
        return s;
    }
    // The key of the object's mask; 0 for none (records keep no mask as 0 or -1).
    std::int32_t MaskOf(std::int32_t key)
    {
        const std::int32_t mask = At(key).maskKey;
        return mask == -1 ? 0 : mask;
    }
    // Unlike At, this writes through the element pointer into the list's own record, so the write
    // has to come before the release.
    void SetLayer(std::int32_t key, std::int32_t layer)
    {
        const std::int32_t index = FSIndexOfId(m_pub.PageObjects(), key);
        std::uint8_t* element = nullptr;
        ASSERT_EQ(FSReadElement(m_pub.PageObjects(), index, &element, nullptr), lc::kNoErr);
        reinterpret_cast<SEGMENT*>(element)->layerKey = layer;
        lc::IgnoreCode(FSReleaseElement(m_pub.PageObjects()), "written in place");
    }
    // Installs a handler that does nothing, only so that it is not null. Afterwards a null undoA
    // shows that the command cleared the undo, and a set one that it left it alone.
    void ArmUndo()
    {
        CurrentUndo().undoString = 10212;
        CurrentUndo().undoA = [](std::int16_t*) {};
    }
    PubFixture m_pub;
};

TEST_F(MaskCommandTest, TheFrontmostSelectedShapeMasksTheOthersAndUnmaskClearsThem)
{
    const std::int32_t back = m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, &Pick);
    const std::int32_t line = m_pub.AddObject(m_pub.PageObjects(), kSegKindLine, &Pick);
    const std::int32_t front = m_pub.AddObject(m_pub.PageObjects(), kSegKindEllipse, &Pick);
    // Added last and so in front of the ellipse, yet not selected: the choice of mask must skip
    // it.
    const std::int32_t other = m_pub.AddObject(m_pub.PageObjects(), kSegKindBox);
    ArmUndo();
    // The first argument is 1 to mask and 0 to unmask; the second is the key of the wanted mask,
    // or 0 to let the command choose.
    ASSERT_EQ(MaskSelectionCommand(1, 0), lc::kNoErr);
    EXPECT_EQ(MaskOf(back), front) << "the frontmost shape masks, not the first one";
    EXPECT_EQ(MaskOf(line), front);
    EXPECT_EQ(MaskOf(front), 0);
    EXPECT_EQ(MaskOf(other), 0) << "not selected";
    EXPECT_EQ(+CurrentUndo().undoA, nullptr) << "a change clears the undo";

    // A key given names the mask; a key of a line does not, and the frontmost shape does.
    ASSERT_EQ(MaskSelectionCommand(1, back), lc::kNoErr);
    // The roles swap: the ellipse that masked the box is now masked by it, although the box lies
    // further back.
    EXPECT_EQ(MaskOf(front), back);
    EXPECT_EQ(MaskOf(line), back);
    ASSERT_EQ(MaskSelectionCommand(1, line), lc::kNoErr);
    EXPECT_EQ(MaskOf(back), front);

    ASSERT_EQ(MaskSelectionCommand(0, 0), lc::kNoErr);
    for (const std::int32_t key : {back, line, front, other})
        EXPECT_EQ(MaskOf(key), 0) << key;
}

TEST_F(MaskCommandTest, WithoutAShapeToMaskNothingChangesAndTheUndoStays)
{
    const std::int32_t a = m_pub.AddObject(m_pub.PageObjects(), kSegKindLine, &Pick);
    const std::int32_t b = m_pub.AddObject(m_pub.PageObjects(), kSegKindText, &Pick);
    // AddFrame takes no setup callback here, so the frame is selected by hand below.
    const std::int32_t frame = m_pub.AddFrame(m_pub.PageObjects(), kSegKindText).first;
    {
        const std::int32_t index = FSIndexOfId(m_pub.PageObjects(), frame);
        std::uint8_t* element = nullptr;
        ASSERT_EQ(FSReadElement(m_pub.PageObjects(), index, &element, nullptr), lc::kNoErr);
        reinterpret_cast<SEGMENT*>(element)->flags |= kSegSelected;   // a frame never masks
        lc::IgnoreCode(FSReleaseElement(m_pub.PageObjects()), "written in place");
    }
    ArmUndo();
    EXPECT_EQ(MaskSelectionCommand(1, 0), lc::kErrRefused);
    EXPECT_EQ(MaskOf(a), 0);
    EXPECT_EQ(MaskOf(b), 0);
    EXPECT_NE(+CurrentUndo().undoA, nullptr);
    // The refused command left the test's handler in place, so it is removed here; the test above
    // needs no such step because its commands succeed.
    lc::IgnoreCode(ClearUndo(), "end clean");
}

TEST_F(MaskCommandTest, HandlesTakeTheObjectsLayerOrForAnInlineGraphicItsStorysLayer)
{
    LAYERREC second{};
    std::strcpy(second.name, "B");
    second.flags = kLayerShown;
    second.colorIndex = 5;
    ASSERT_EQ(AddLayerRecord(m_pub.Store(), CurrentPub().settings.layerListId, -2, &second, 0),
              lc::kNoErr);
    // Read after the add, which fills the key into the record passed to it.
    const std::int32_t layerB = second.key;
    const std::int32_t box = m_pub.AddObject(m_pub.PageObjects(), kSegKindBox);
    const PubFixture::Story story = m_pub.AddStory({{2, true, 41, kInlinePlaced}});
    const std::int32_t block = m_pub.AddTextBlock(m_pub.PageObjects(), story.id, 41, story.inlineId);
    // Only the text block moves to layer B. The colour of the inline graphic is then found by way
    // of its story and this block.
    SetLayer(block, layerB);
    ASSERT_EQ(story.keys.size(), 1u);

    const std::int16_t defaultColour = GetLayerBrushColor(kDefaultLayerKey);
    EXPECT_EQ(GetSegLayerColor(At(box)), defaultColour);
    SetLayer(box, layerB);
    EXPECT_EQ(GetSegLayerColor(At(box)), 5);

    // The inline graphic's own record says layer 1; its story lies on layer B.
    SEGMENT inlineGraphic{};
    inlineGraphic.key = story.keys[0];
    inlineGraphic.layerKey = kDefaultLayerKey;
    EXPECT_EQ(GetSegLayerColor(inlineGraphic), 5);
    // Both lookups must now miss: the key leads to no story, and the record's own layer doesn't
    // exist, which gives -1 instead of a colour index.
    inlineGraphic.layerKey = 424242;
    inlineGraphic.key = 999999;   // no such inline graphic: its own (unknown) layer
    EXPECT_EQ(GetSegLayerColor(inlineGraphic), -1);
}

}  // namespace
