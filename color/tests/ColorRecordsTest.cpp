/*
 * Checks that OpenColorArrays and CloseColorArrays count their users: the first open finds the
 * list by the id in the publication's settings, and the last close releases it.
 */
#include "color/ColorRecords.h"

#include "color/tests/ColorListFixture.h"

#include "store/PageRecords.h"

#include <gtest/gtest.h>

namespace {

using namespace colortest;

class ColorRecordsTest : public ColorListFixture {};

TEST_F(ColorRecordsTest, TheColourListIsOpenedForItsUsersAndClosedWithTheLast)
{
    // With no list open, the open call has to go by the stored id.
    CurrentPubChange()->colors = 0;
    const std::int16_t id = FSGetListId(m_colors);
    CurrentPubChange()->settings.colorListId = id;
    ASSERT_EQ(OpenColorArrays(true, false), lc::kNoErr);
    const HSTORELIST opened = CurrentPub().colors;
    EXPECT_NE(opened, 0u);
    ASSERT_EQ(OpenColorArrays(true, false), lc::kNoErr);
    EXPECT_EQ(CurrentPub().colors, opened) << "a second user shares the open list";
    CloseColorArrays(true, false);
    EXPECT_EQ(CurrentPub().colors, opened);
    CloseColorArrays(true, false);
    EXPECT_EQ(CurrentPub().colors, 0u) << "the last user closes what was opened for it";

    // A list the publication keeps open itself stays open.
    CurrentPubChange()->colors = m_colors;
    ASSERT_EQ(OpenColorArrays(true, false), lc::kNoErr);
    CloseColorArrays(true, false);
    EXPECT_EQ(CurrentPub().colors, m_colors);

    // No open list and an id of -1 leave nothing to open, so the call must fail.
    CurrentPubChange()->colors = 0;
    CurrentPubChange()->settings.colorListId = -1;
    EXPECT_EQ(OpenColorArrays(true, false), kErrColorListOpen);
    // Puts the fixture's list back as the current one.
    CurrentPubChange()->colors = m_colors;
}

}  // namespace
