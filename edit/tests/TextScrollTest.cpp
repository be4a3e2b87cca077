// Bringing a selection end into the publication window's view, over a window made as the
// program makes it.
#include "edit/TextClick.h"
#include "edit/TextLocate.h"
#include "edit/TextSelection.h"

#include "tools/ToolState.h"
#include "view/tests/PubWindowFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace pubwindowtest;

class TextScrollTest : public PubWindowFixture {
protected:
    void TearDown() override
    {
        ResetTextEdit();
        PubWindowFixture::TearDown();
    }
    // Whether the caret of `end` lies inside the view, as the scroll judges it.
    static bool Shows(const TextSelEnd& end)
    {
        ShortRect view{};
        GetPubViewRect(&view);
        const int x = PageToDeviceX(end.x);
        const int top = PageToDeviceY(end.top);
        const int bottom = PageToDeviceY(end.bottom);
        return x > view.left && x < view.right && top > view.top && bottom < view.bottom;
    }
};

// An end beyond the view's right edge is scrolled into it; one shown already moves nothing;
// an end on no text block of the page is refused.
TEST_F(TextScrollTest, AnEndOutsideTheViewIsScrolledIntoIt)
{
    ASSERT_NO_FATAL_FAILURE(Build(600, 300));
    ResetTextEdit();
    TextEdit().selStoryId = -1;   // the block that typing will make at a click
    TextEdit().editedBlockRect = SRect(9000, 1000, 11000, 2000);
    TextSelEnd end{};
    end.blockId = -1;
    end.x = 9500;
    end.top = 1200;
    end.bottom = 1500;
    ASSERT_FALSE(Shows(end));
    EXPECT_EQ(ScrollSelEndIntoView(end), lc::kNoErr);
    EXPECT_TRUE(Shows(end));
    const ShortPoint at = PageScrollPos();
    EXPECT_EQ(ScrollSelEndIntoView(end), lc::kNoErr);
    EXPECT_EQ(PageScrollPos().h, at.h);
    EXPECT_EQ(PageScrollPos().v, at.v);

    TextEdit().selStoryId = 7;
    EXPECT_EQ(ScrollSelEndIntoView(end), kErrEndNotOnPage);
}

}  // namespace

namespace {

using namespace pubwindowtest;

// A text drag whose pointer reaches the view's edge scrolls toward it; inside the view nothing
// moves.
TEST_F(TextScrollTest, ADragAtTheViewsEdgeScrollsTowardIt)
{
    ASSERT_NO_FATAL_FAILURE(Build(600, 300));
    ResetTextEdit();
    std::int16_t state = kToolTextCaret;
    ShortRect view{};
    GetPubViewRect(&view);
    const ShortPoint start = PageScrollPos();
    ScrollTextDragNearEdge(ShortPoint(static_cast<std::int16_t>((view.left + view.right) / 2),
                                      static_cast<std::int16_t>((view.top + view.bottom) / 2)),
                           &state);
    EXPECT_EQ(PageScrollPos().v, start.v);
    ScrollTextDragNearEdge(ShortPoint(static_cast<std::int16_t>((view.left + view.right) / 2),
                                      static_cast<std::int16_t>(view.bottom + 10)),
                           &state);
    EXPECT_GT(PageScrollPos().v, start.v);
    EXPECT_EQ(PageScrollPos().h, start.h);
}

}  // namespace
