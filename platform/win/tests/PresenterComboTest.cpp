// A drop-down combo box on a real X server: clicked open with xdotool, its list shows as a
// pop-up window under the field and is worked with the pointer and the keys as a user would.
// Skipped where Xvfb or xdotool is missing.
#include "platform/win/ListControls.h"
#include "platform/win/Presenter.h"
#include "platform/win/tests/WmTestSupport.h"
#include "platform/win/tests/XServerProbe.h"
#include "platform/win/tests/XvfbSession.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <X11/Xlib.h>

namespace lc::win::testing {
namespace {

// Passed in the menu argument of CreateWindowExA, which for a child window carries the control's
// id.
constexpr int kComboId = 5;

// Each case drives the combo from outside with xdotool, so input comes back through the X server
// and arrives some time later. That is why the checks poll with PumpUntil instead of reading the
// state straight after a click or key.
class PresenterComboTest : public OnXServerTest {
protected:
    void SetUp() override
    {
        OnXServerTest::SetUp();
        // A skip in the base SetUp returns only from that function, so this one must stop by
        // itself before it creates windows.
        if (!Ready())
            return;
        ASSERT_TRUE(EnsureListControlClasses());
        m_top = CreateWindowExA(0, kClass, "combo", WS_OVERLAPPEDWINDOW, 100, 80, 400, 300, 0, 0,
                                0, nullptr);
        m_combo = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST,
                                  20, 20, 160, 150, m_top, static_cast<HMENU>(kComboId), 0,
                                  nullptr);
        ASSERT_NE(m_combo, 0u);
        for (const char* item : {"alpha", "beta", "gamma", "delta", "epsilon"})
            SendMessageA(m_combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        ShowWindow(m_top, SW_SHOW);
        UpdateWindow(m_top);
        SetActiveWindow(m_top);
        SetFocus(m_combo);
        Pump();
        PresenterFlush();
    }

    // Mapped override-redirect windows on the server.
    int ShownPopups() { return CountShownPopups(m_display); }

    bool ClickAt(POINT p) { return ClickAtScreen(m_x, p); }
    bool Key(const char* key)
    {
        // The key is sent to the top-level window, so the combo must hold the focus to get it. A
        // zero exit code says only that xdotool succeeded, not that the key has been handled yet.
        return m_x.Run({kXdotoolPath, "key", "--window",
                        std::to_string(PresenterWindowId(m_top)), key})
                   .exitCode == 0;
    }

    // Pumps messages (the presenter reads the display as it goes) until `done` or 3 s.
    template <typename Done>
    static bool PumpUntil(Done done)
    {
        // The steady clock keeps the limit right if the system time is changed.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < end) {
            // Pumping comes before the check, so `done` sees the effect of messages just handled.
            Pump();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    bool Dropped() const { return SendMessageA(m_combo, CB_GETDROPPEDSTATE, 0, 0) != 0; }

    // The screen centre of item `index` of the open list.
    POINT ItemCentre(int index) const
    {
        RECT field{};
        GetWindowRect(m_combo, &field);
        // The list is found by probing 5 pixels below the field's lower left corner, so it must
        // already be open.
        const HWND list = WindowFromPoint(POINT{field.left + 5, field.bottom + 5});
        const int height = static_cast<int>(SendMessageA(m_combo, CB_GETITEMHEIGHT, 0, 0));
        // Counts from the top of an unscrolled list: with items 16 high, index 2 gives 2 * 16 + 8
        // = 40.
        POINT p{10, index * height + height / 2};
        ClientToScreen(list, &p);
        return p;
    }

    HWND m_top = 0;
    HWND m_combo = 0;
};

TEST_F(PresenterComboTest, TheListOpensOnTheDisplayAndPicksWithMouseAndKeys)
{
    enum Kind { ClickItem, Keys, ClickOutside };
    struct Case {
        const char* name;
        Kind kind;
        std::vector<const char*> keys;
        int selected;
        std::vector<int> codes;  // after CBN_DROPDOWN
    };
    // Two Down presses still expect a single CBN_SELCHANGE, and Down followed by Escape expects
    // none and the old selection back.
    const Case cases[] = {
        {"a click on the third entry picks it", ClickItem, {}, 2,
         {CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}},
        {"arrows move and Return picks", Keys, {"Down", "Down", "Return"}, 2,
         {CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}},
        {"Escape goes back", Keys, {"Down", "Escape"}, 0, {CBN_SELENDCANCEL, CBN_CLOSEUP}},
        {"a click outside closes", ClickOutside, {}, 0, {CBN_SELENDCANCEL, CBN_CLOSEUP}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from item 0, so two Down presses end at 2 and a cancelled case must
        // read 0 again.
        SendMessageA(m_combo, CB_SETCURSEL, 0, 0);
        SetFocus(m_combo);
        Pump();
        PresenterFlush();
        // Cleared only after pumping, so messages from the preparation above are not counted with
        // the case's own.
        Log().seen.clear();
        RECT field{};
        GetWindowRect(m_combo, &field);
        ASSERT_TRUE(ClickAt(POINT{(field.left + field.right) / 2, (field.top + field.bottom) / 2}));
        ASSERT_TRUE(PumpUntil([&] { return Dropped(); }));
        PresenterFlush();
        EXPECT_TRUE(PumpUntil([&] { return ShownPopups() == 1; }));
        // The list lies right under the field.
        const HWND list = WindowFromPoint(POINT{field.left + 5, field.bottom + 5});
        ASSERT_NE(list, 0u);
        XWindowAttributes a{};
        // An override-redirect window is not reparented by a window manager, so x and y are
        // relative to the root and compare directly with screen coordinates.
        ASSERT_TRUE(XGetWindowAttributes(m_display, PresenterWindowId(list), &a));
        EXPECT_EQ(a.x, field.left);
        EXPECT_EQ(a.y, field.bottom);
        EXPECT_EQ(a.width, field.right - field.left);

        switch (c.kind) {
        case ClickItem:
            ASSERT_TRUE(ClickAt(ItemCentre(2)));
            break;
        case Keys:
            for (const char* key : c.keys)
                ASSERT_TRUE(Key(key));
            break;
        case ClickOutside: {
            // In client coordinates the field ends at x = 20 + 160 = 180 and the list is as wide,
            // so x = 300 misses both.
            POINT away{300, 200};
            ClientToScreen(m_top, &away);
            ASSERT_TRUE(ClickAt(away));
            break;
        }
        }
        EXPECT_TRUE(PumpUntil([&] { return !Dropped(); }));
        Pump();
        EXPECT_EQ(SendMessageA(m_combo, CB_GETCURSEL, 0, 0), c.selected);
        std::vector<int> expected{CBN_DROPDOWN};
        expected.insert(expected.end(), c.codes.begin(), c.codes.end());
        // The whole sequence is compared, so an extra, missing or reordered notification fails the
        // case.
        EXPECT_EQ(TakeNotifications(m_combo), expected);
        PresenterFlush();
        // The pop-up must be gone before the next case, whose wait for exactly one could otherwise
        // be met by this old list.
        EXPECT_TRUE(PumpUntil([&] { return ShownPopups() == 0; }));
    }
}

}  // namespace
}  // namespace lc::win::testing
