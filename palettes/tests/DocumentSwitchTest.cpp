/*
 * Checks that SwitchDocumentState copies the current publication state out to one raw block and
 * then loads it from another, either of which may be null. The tests fill the process-wide state
 * with a seeded pattern, switch, and compare byte snapshots of the state and the blocks. The last
 * test uses the state copies inside real PubDocument objects and also follows their saved markers.
 * Because the state and the current document outlive a test, the fixture resets both after each
 * one.
 */
#include "palettes/DocumentSwitch.h"

#include "store/PageRecords.h"
#include "store/PubDocument.h"
#include "store/services/ServiceRegistry.h"
#include "store/tests/ServiceDoubles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A state whose every byte differs from the cleared one.
void FillCurrent(std::uint8_t seed)
{
    // Byte i becomes (seed + 7 * i) mod 256, so seed 1 gives 1, 8, 15 and seed 2 gives 2, 9, 16.
    // Different seeds differ at every offset, so a byte left over from the other state shows up in
    // a comparison.
    CurrentPubChange change;
    auto* bytes = reinterpret_cast<std::uint8_t*>(&*change);
    for (std::size_t i = 0; i < kDocumentStateSize; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
}

std::vector<std::uint8_t> CurrentBytes()
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&CurrentPub());
    return {bytes, bytes + kDocumentStateSize};
}

class DocumentSwitchTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        SetCurrentPubDocument(nullptr);
        *CurrentPubChange() = DocumentState{};
        UnregisterAllServices();
    }
};

TEST_F(DocumentSwitchTest, SavesTheWholeStateAndLoadsTheOther)
{
    FillCurrent(1);
    const std::vector<std::uint8_t> first = CurrentBytes();
    std::vector<std::uint8_t> firstBlock(kDocumentStateSize);
    SwitchDocumentState(0, firstBlock.data(), nullptr, 1);
    EXPECT_EQ(firstBlock, first);
    EXPECT_EQ(CurrentBytes(), first) << "saving alone leaves the state";

    FillCurrent(2);
    const std::vector<std::uint8_t> second = CurrentBytes();
    std::vector<std::uint8_t> secondBlock(kDocumentStateSize);
    // The save must come before the load: secondBlock has to receive the seed 2 pattern, not the
    // seed 1 pattern being loaded.
    SwitchDocumentState(0, secondBlock.data(), firstBlock.data(), 1);
    EXPECT_EQ(secondBlock, second);
    EXPECT_EQ(CurrentBytes(), first) << "every byte of the first state is back";
    // Ties the typed accessor to the raw layout: the profile is read as a little-endian 32-bit
    // value at its fixed offset.
    EXPECT_EQ(CmsProfileOf(CurrentPub()), lc::LoadLE32(first.data() + kDocumentCmsProfileAt));

    // With no block to save into, the switch only loads.
    SwitchDocumentState(0, nullptr, secondBlock.data(), 0);
    EXPECT_EQ(CurrentBytes(), second);
}

TEST_F(DocumentSwitchTest, SwitchingIntoTheBlockJustSavedKeepsTheState)
{
    FillCurrent(3);
    const std::vector<std::uint8_t> before = CurrentBytes();
    std::vector<std::uint8_t> block(kDocumentStateSize);
    // The block starts zeroed, so loading before saving would wipe the current state.
    SwitchDocumentState(0, block.data(), block.data(), 1);
    EXPECT_EQ(CurrentBytes(), before);
}

std::vector<std::uint8_t> CopyBytes(const PubDocument* doc)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(doc->StateCopy());
    return {bytes, bytes + kDocumentStateSize};
}

std::uint8_t* CopyOf(PubDocument* doc)
{
    return reinterpret_cast<std::uint8_t*>(doc->StateCopy());
}

// Two publication objects made current in turn the way the shell does it: the switch from
// the current one's copy to the other's, then the other made the current object.
TEST_F(DocumentSwitchTest, TwoPublicationsSwitchedBackAndForthGetTheirOwnStatesAndAreMarked)
{
    servicetest::RegisterQuietServices();
    auto* first = new PubDocument;
    auto* second = new PubDocument;
    ASSERT_TRUE(lc::toolbox::IsObjectConstructed(first));
    ASSERT_TRUE(lc::toolbox::IsObjectConstructed(second));
    const std::vector<std::uint8_t> secondCleared = CopyBytes(second);
    SetCurrentPubDocument(first);
    FillCurrent(5);
    const std::vector<std::uint8_t> firstState = CurrentBytes();
    EXPECT_EQ(first->SavedMarker(), 0) << "never saved into";

    // Runs while first is still the current object, since only a save into the current object's
    // own copy sets the marker. Being loaded from leaves second unmarked.
    SwitchDocumentState(0, CopyOf(first), CopyOf(second), 0);
    SetCurrentPubDocument(second);
    EXPECT_EQ(first->SavedMarker(), PubDocument::kStateSavedMarker);
    EXPECT_EQ(second->SavedMarker(), 0);
    EXPECT_EQ(CurrentBytes(), secondCleared);
    EXPECT_EQ(CopyBytes(first), firstState);

    FillCurrent(9);
    const std::vector<std::uint8_t> secondState = CurrentBytes();
    SwitchDocumentState(0, CopyOf(second), CopyOf(first), 0);
    SetCurrentPubDocument(first);
    EXPECT_EQ(second->SavedMarker(), PubDocument::kStateSavedMarker);
    EXPECT_EQ(CurrentBytes(), firstState);
    SwitchDocumentState(0, CopyOf(first), CopyOf(second), 1);
    EXPECT_EQ(CurrentBytes(), secondState) << "quiet switches move the state the same way";

    // A block that is not the current object's copy marks nothing.
    SetCurrentPubDocument(second);
    auto* third = new PubDocument;
    ASSERT_TRUE(lc::toolbox::IsObjectConstructed(third));
    std::vector<std::uint8_t> other(kDocumentStateSize);
    SwitchDocumentState(0, other.data(), CopyOf(third), 0);
    EXPECT_EQ(third->SavedMarker(), 0);

    // Detach the current document before the objects are deleted, so that it never points at a
    // freed one.
    SetCurrentPubDocument(nullptr);
    *CurrentPubChange() = DocumentState{};
    delete third;
    delete second;
    delete first;
}

}  // namespace
