#include "palettes/DocumentSwitch.h"

#include "store/PageRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A state whose every byte differs from the cleared one.
void FillCurrent(std::uint8_t seed)
{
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
    void TearDown() override { *CurrentPubChange() = DocumentState{}; }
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
    SwitchDocumentState(0, secondBlock.data(), firstBlock.data(), 1);
    EXPECT_EQ(secondBlock, second);
    EXPECT_EQ(CurrentBytes(), first) << "every byte of the first state is back";
    EXPECT_EQ(CmsProfileOf(CurrentPub()), lc::LoadLE32(first.data() + kDocumentCmsProfileAt));

    SwitchDocumentState(0, nullptr, secondBlock.data(), 0);
    EXPECT_EQ(CurrentBytes(), second);
}

TEST_F(DocumentSwitchTest, SwitchingIntoTheBlockJustSavedKeepsTheState)
{
    FillCurrent(3);
    const std::vector<std::uint8_t> before = CurrentBytes();
    std::vector<std::uint8_t> block(kDocumentStateSize);
    SwitchDocumentState(0, block.data(), block.data(), 1);
    EXPECT_EQ(CurrentBytes(), before);
}

}  // namespace
