// Views: the tree with its ownership and focus, invalidation into the host's update region,
// the clip left to paint, and drawing through the port at the view's place.
#include "platform/toolbox/View.h"

#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lc::toolbox {
namespace {

// The static is built on first use and shared by the views, so entries from different views stand
// in the order they happened. SetUp clears it for each test.
std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

// Fills its whole port black when drawn and notes what it heard.
class InkView : public View {
public:
    explicit InkView(std::string name) : m_name(std::move(name)) {}
    // A derived destructor runs before that of View, so a parent is noted before the subviews it
    // takes down with it: "panel gone", then "field gone".
    ~InkView() override { Journal().push_back(m_name + " gone"); }
    void Draw(const RECT& area) override
    {
        lastArea = area;
        const RECT all{-50, -50, 500, 500};   // the port's clip keeps it to the view
        FillRect(ViewPort()->dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    void FocusChanged(bool gained) override
    {
        Journal().push_back(m_name + (gained ? " focus" : " blur"));
    }
    // Takes K and leaves other keys to View, so a test can tell whether the key reached this view.
    bool Key(UINT code, UINT keys) override
    {
        if (code == 'K') {
            Journal().push_back(m_name + " key");
            return true;
        }
        return View::Key(code, keys);
    }
    RECT lastArea{};

private:
    std::string m_name;
};

// Lets the window procedure reach the view tree. It is null while the host is being created and
// again during teardown, and HostProc then paints the white background alone.
View* g_root = nullptr;

// Paints white first and the views over it, so the place of a hidden view turns white. BeginPaint
// also clears the update region; without it WM_PAINT would keep coming and Flush would not end.
LRESULT HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        const HDC dc = BeginPaint(hwnd, &ps);
        FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        if (g_root)
            g_root->Paint(dc, ps.rcPaint);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Puts a root view over the whole 200 by 120 host window. Views added to the root belong to the
// tree, so the tests allocate them with new and leave the deleting to it.
class ViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lc::win::ResetWindowManager();
        Journal().clear();
        WNDCLASSA wc{};
        wc.lpfnWndProc = HostProc;
        wc.lpszClassName = "ViewHost";
        ASSERT_NE(RegisterClassA(&wc), 0);
        host = CreateWindowExA(0, "ViewHost", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 120, 0, 0, 0,
                               nullptr);
        ASSERT_NE(host, 0u);
        root = new View;   // draws nothing itself
        root->SetHost(host);
        root->SetBounds(RECT{0, 0, 200, 120});
        g_root = root;
    }
    void TearDown() override
    {
        // Cleared before the delete, so that a paint during teardown cannot reach a dead view.
        g_root = nullptr;
        delete root;
        lc::win::ResetWindowManager();
    }
    // Runs the queue until it is empty. Pending paints are handled too, so the update region is
    // empty afterwards.
    void Flush()
    {
        MSG msg;
        while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    bool Dark(int x, int y)
    {
        const HDC dc = GetDC(host);
        const COLORREF pixel = GetPixel(dc, x, y);
        ReleaseDC(host, dc);
        return pixel == RGB(0, 0, 0);
    }
    // FALSE asks for the update rectangle without erasing, and reading it leaves the region as it
    // is. With nothing to paint the answer is all zeros.
    RECT Pending()
    {
        RECT r{};
        if (!GetUpdateRect(host, &r, FALSE))
            return RECT{};
        return r;
    }
    HWND host = 0;
    View* root = nullptr;
};

bool Same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(ViewTest, TreeOwnsItsViewsAndMovesTheFocus)
{
    auto* panel = new InkView("panel");
    auto* field = new InkView("field");
    ASSERT_EQ(root->AddSubview(panel), kNoErr);
    ASSERT_EQ(panel->AddSubview(field), kNoErr);
    EXPECT_NE(field->AddSubview(root), kNoErr) << "a parent cannot become a child";
    EXPECT_NE(field->AddSubview(field), kNoErr);
    EXPECT_NE(root->AddSubview(nullptr), kNoErr);
    // Only the root was given a host, so a nested view has to find it through its parents.
    EXPECT_EQ(field->Host(), host);

    // The focus is set through one view and read through another: the tree has a single focus
    // view. When it moves, the old view hears its blur before the new one hears its focus.
    field->SetFocusView(field);
    EXPECT_EQ(root->FocusView(), field);
    EXPECT_TRUE(root->Key('K', 0)) << "keys go to the focus view";
    root->SetFocusView(panel);
    EXPECT_EQ((std::vector<std::string>{"field focus", "field key", "field blur", "panel focus"}),
              Journal());
    Journal().clear();
    // Taking a branch out drops the focus inside it; destroying a view destroys its subviews.
    root->RemoveSubview(panel);
    EXPECT_EQ(root->FocusView(), nullptr);
    EXPECT_EQ(panel->Parent(), nullptr);
    EXPECT_EQ(root->AddSubview(panel), kNoErr);
    // The delete must also unhook the panel from the root, or TearDown would delete it a second
    // time.
    delete panel;
    EXPECT_TRUE(root->Subviews().empty());
    EXPECT_EQ((std::vector<std::string>{"panel blur", "panel gone", "field gone"}), Journal());
}

TEST_F(ViewTest, InvalidatesOnlyItsOwnPixelsAndReportsWhatIsLeftToPaint)
{
    auto* view = new InkView("v");
    ASSERT_EQ(root->AddSubview(view), kNoErr);
    view->SetBounds(RECT{10, 20, 110, 70});
    // Paints what setting up the view has invalidated, so the rectangles below come from the
    // Invalidate call alone.
    Flush();
    ASSERT_TRUE(Same(Pending(), RECT{}));
    EXPECT_TRUE(Same(view->ClipRect(), RECT{}));

    const RECT wide{5, 5, 300, 300};
    view->Invalidate(&wide, false);
    // The rectangle 5, 5, 300, 300 moves by the view's corner 10, 20 to 15, 25, 310, 320 and is
    // cut at the view's edges 110 and 70. Taking the corner off again gives the clip 5, 5, 100,
    // 50.
    EXPECT_TRUE(Same(Pending(), RECT{15, 25, 110, 70})) << "cut to the view, host coordinates";
    EXPECT_TRUE(Same(view->ClipRect(), RECT{5, 5, 100, 50})) << "view coordinates";
    Flush();
    EXPECT_TRUE(Same(view->lastArea, RECT{5, 5, 100, 50}));
    // Right and bottom are exclusive: 109, 69 is the last pixel of the view, and column 110 and
    // row 70 lie outside.
    EXPECT_TRUE(Dark(15, 25) && Dark(109, 69));
    EXPECT_FALSE(Dark(9, 25) || Dark(110, 69) || Dark(15, 70)) << "the port clips to the view";

    view->Show(false);
    Flush();
    EXPECT_FALSE(Dark(50, 50)) << "a hidden view is painted over";
    view->Invalidate(nullptr, true);
    EXPECT_TRUE(Same(Pending(), RECT{})) << "a hidden view asks for nothing";
}

TEST_F(ViewTest, DrawsOutsidePaintThroughItsPortAndFindsViewsUnderAPoint)
{
    auto* back = new InkView("back");
    auto* front = new InkView("front");
    ASSERT_EQ(root->AddSubview(back), kNoErr);
    ASSERT_EQ(root->AddSubview(front), kNoErr);
    back->SetBounds(RECT{0, 0, 100, 100});
    front->SetBounds(RECT{50, 50, 80, 80});
    Flush();
    EXPECT_EQ(root->ViewAt(POINT{60, 60}), front) << "the last subview lies on top";
    EXPECT_EQ(root->ViewAt(POINT{10, 10}), back);
    EXPECT_EQ(root->ViewAt(POINT{150, 10}), root);
    // x 250 is beyond the root's right edge at 200, so not even the root is found.
    EXPECT_EQ(root->ViewAt(POINT{250, 10}), nullptr);

    ASSERT_EQ(front->BeginDrawing(), kNoErr);
    ASSERT_EQ(front->BeginDrawing(), kNoErr) << "nested";
    // While drawing outside a paint, the clip is the whole view of 30 by 30, although nothing is
    // waiting to be painted.
    EXPECT_TRUE(Same(front->ClipRect(), RECT{0, 0, 30, 30}));
    const RECT white{0, 0, 10, 10};
    FillRect(front->ViewPort()->dc, &white, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    front->EndDrawing();
    // The calls are counted: the inner EndDrawing leaves the port in use, and the outer one gives
    // up its dc.
    EXPECT_TRUE(front->IsDrawing());
    front->EndDrawing();
    EXPECT_FALSE(front->IsDrawing());
    EXPECT_EQ(front->ViewPort()->dc, 0u);
    // The white square 0, 0, 10, 10 in the view lands at 50, 50 to 60, 60 in the host. Pixel 59,
    // 59 is its last, 60, 60 is still the front view's black, and 49, 49 belongs to the back view.
    EXPECT_FALSE(Dark(50, 50) || Dark(59, 59)) << "port origin at the view's corner";
    EXPECT_TRUE(Dark(60, 60) && Dark(49, 49));
}

}  // namespace
}  // namespace lc::toolbox
