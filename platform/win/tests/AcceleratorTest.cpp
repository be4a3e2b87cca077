/*
 * Checks how key messages become WM_COMMAND through an accelerator table, and when they do not.
 * The fixture makes a table and a focused top-level window; Press injects a key, runs a message
 * loop that offers each message to the table first, and returns the commands the window received.
 * The menu tests install a hook that grays or enables items while the window handles its menu
 * messages, so they show that a command is judged by its state after those messages. Each Press
 * clears the log first, so checks after it see only that key's messages.
 */
#include "platform/win/Accelerator.h"

#include "platform/win/Menu.h"
#include "platform/win/tests/WmTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace lc::win::testing {
namespace {

constexpr WORD kCopy = 102;
constexpr WORD kCopyFormat = 103;
constexpr WORD kClose = 104;
constexpr WORD kNext = 105;
constexpr WORD kBang = 106;
constexpr WORD kHelp = 107;

// C appears twice and differs only in Shift, so a match that ignored extra modifiers would give
// the wrong command. The '!' entry lacks FVIRTKEY and therefore stands for a character, not a key.
const ACCEL kTable[] = {
    {FVIRTKEY | FCONTROL, 'C', kCopy},
    {FVIRTKEY | FCONTROL | FSHIFT, 'C', kCopyFormat},
    {FVIRTKEY | FALT, VK_F10, kClose},
    {FVIRTKEY, VK_TAB, kNext},
    {0, '!', kBang},
    {FVIRTKEY, VK_F1, kHelp},
};

class AcceleratorTest : public WmTest {
protected:
    void SetUp() override
    {
        WmTest::SetUp();
        m_table = CreateAcceleratorTableA(kTable, static_cast<int>(std::size(kTable)));
        ASSERT_NE(m_table, 0u);
        m_top = MakeTop(0, 0, 200, 100);
        SetFocus(m_top);
        Pump();
        // Drops the messages that creating and focusing the window caused, so that tests which do
        // not call Press start from an empty log too.
        Log().seen.clear();
    }

    // The program's message loop: accelerators first, then translate and dispatch.
    void PumpWithAccelerators()
    {
        MSG msg;
        // The limit ends the loop even if handling messages keeps posting new ones; the test then
        // fails on its checks instead of hanging.
        for (int i = 0; i < 1000 && PeekMessageA(&msg, 0, 0, 0, PM_REMOVE); ++i) {
            // A message the table took goes no further: it is not dispatched, and without
            // TranslateMessage no WM_CHAR comes of it.
            if (TranslateAcceleratorA(m_top, m_table, &msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // Presses and releases `key` with `modifiers` held; answers the commands it gave.
    std::vector<WPARAM> Press(int key, unsigned modifiers)
    {
        Log().seen.clear();
        InjectKey(key, true, modifiers);
        InjectKey(key, false, modifiers);
        PumpWithAccelerators();
        std::vector<WPARAM> commands;
        for (const Seen& s : SeenOf(WM_COMMAND))
            commands.push_back(s.wParam);
        return commands;
    }

    HACCEL m_table = 0;
    HWND m_top = 0;
};

TEST_F(AcceleratorTest, KeysWithExactlyTheirModifiersGiveTheirCommand)
{
    struct Case {
        int key;
        unsigned modifiers;
        WORD command;  // 0: none
    };
    // Besides the matches, the rows cover a missing modifier, a wrong one, one too many
    // (Ctrl+Alt+C) and a key the table does not hold.
    const Case cases[] = {
        {'C', kModControl, kCopy},
        {'C', kModControl | kModShift, kCopyFormat},
        {'C', 0, 0},
        {'C', kModShift, 0},
        {'C', kModControl | kModAlt, 0},
        {VK_F10, kModAlt, kClose},
        {VK_F10, 0, 0},
        {VK_TAB, 0, kNext},
        {VK_TAB, kModControl, 0},
        {'X', kModControl, 0},
    };
    for (const Case& c : cases) {
        const std::vector<WPARAM> commands = Press(c.key, c.modifiers);
        if (c.command == 0) {
            EXPECT_TRUE(commands.empty()) << c.key << " mods " << c.modifiers;
        } else {
            // The high word 1 marks a command from an accelerator; a menu choice has 0 there. Copy
            // (102) thus arrives as 0x10066. Comparing whole vectors also catches a command sent
            // twice.
            EXPECT_EQ(commands, std::vector<WPARAM>{MAKEWPARAM(c.command, 1)})
                << c.key << " mods " << c.modifiers;
        }
    }
}

TEST_F(AcceleratorTest, TheAcceleratedKeyIsNotDispatched)
{
    Press('C', kModControl);
    EXPECT_TRUE(SeenOf(WM_KEYDOWN).empty());
    EXPECT_TRUE(SeenOf(WM_CHAR).empty());
    // The counter-check: the same key without Ctrl does reach the window, so the empty logs above
    // are not due to a lost key.
    Press('C', 0);
    EXPECT_EQ(SeenOf(WM_KEYDOWN).size(), 1u);
}

TEST_F(AcceleratorTest, CharacterEntriesMatchTheTranslatedCharacter)
{
    MSG msg{m_top, WM_CHAR, '!', 0, 0, {0, 0}};
    EXPECT_TRUE(TranslateAcceleratorA(m_top, m_table, &msg));
    msg.message = WM_SYSCHAR;  // the entry has no FALT
    EXPECT_FALSE(TranslateAcceleratorA(m_top, m_table, &msg));
    // As a virtual key the code of '!' (0x21) is Page Up, which a character entry must not match.
    msg = MSG{m_top, WM_KEYDOWN, '!', 0, 0, {0, 0}};
    EXPECT_FALSE(TranslateAcceleratorA(m_top, m_table, &msg));
    // One command for three messages: the two refused ones sent nothing.
    ASSERT_EQ(SeenOf(WM_COMMAND).size(), 1u);
    EXPECT_EQ(SeenOf(WM_COMMAND)[0].wParam, MAKEWPARAM(kBang, 1));
}

TEST_F(AcceleratorTest, ACommandTheMenuBarDisablesIsSwallowed)
{
    HMENU edit = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(edit, MF_STRING, kCopy, "&Copy"));
    ASSERT_TRUE(AppendMenuA(edit, MF_STRING, kHelp, "&Help"));
    HMENU bar = CreateMenu();
    ASSERT_TRUE(AppendMenuA(bar, MF_POPUP, edit, "&Edit"));
    ASSERT_TRUE(SetMenu(m_top, bar));
    // The owner decides in WM_INITMENU, as it would before the menu opens.
    Log().hook = [&](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT*) {
        // wParam is the menu bar. By command, EnableMenuItem also searches the pop-ups below it
        // and so finds Copy inside Edit.
        if (message == WM_INITMENU)
            EnableMenuItem(static_cast<HMENU>(wParam), kCopy, MF_BYCOMMAND | MF_GRAYED);
        return false;
    };
    EXPECT_TRUE(Press('C', kModControl).empty());
    EXPECT_EQ(SeenOf(WM_INITMENU).size(), 1u);
    EXPECT_TRUE(SeenOf(WM_KEYDOWN).empty());  // swallowed all the same
    // Help sits in the same pop-up but was not grayed, so only the refused command is held back.
    EXPECT_EQ(Press(VK_F1, 0), std::vector<WPARAM>{MAKEWPARAM(kHelp, 1)});
}

// An owner that judges its items only when their pop-up opens (WM_INITMENUPOPUP): a command
// grayed the last time the menu was open and allowed since must still go through, and one
// allowed then and refused since must be swallowed.
TEST_F(AcceleratorTest, TheCommandsPopUpIsBroughtUpToDateBeforeItIsJudged)
{
    HMENU more = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(more, MF_STRING, kCopyFormat, "Copy &format"));
    HMENU edit = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(edit, MF_STRING, kHelp, "&Help"));
    ASSERT_TRUE(AppendMenuA(edit, MF_STRING, kCopy, "&Copy"));
    ASSERT_TRUE(AppendMenuA(edit, MF_POPUP, more, "&More"));
    HMENU file = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(file, MF_STRING, kClose, "&Close"));
    HMENU bar = CreateMenu();
    ASSERT_TRUE(AppendMenuA(bar, MF_POPUP, file, "&File"));
    ASSERT_TRUE(AppendMenuA(bar, MF_POPUP, edit, "&Edit"));
    ASSERT_TRUE(SetMenu(m_top, bar));
    // The hook captures this by reference, so changing it between presses changes what the next
    // WM_INITMENUPOPUP decides.
    bool allowed = false;
    Log().hook = [&](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT*) {
        if (message == WM_INITMENUPOPUP) {
            const UINT state = allowed ? MF_ENABLED : MF_GRAYED;
            EnableMenuItem(static_cast<HMENU>(wParam), kCopy, MF_BYCOMMAND | state);
            // The pop-up that opens may hold only one of the two commands; the hook tries both on
            // each.
            EnableMenuItem(static_cast<HMENU>(wParam), kCopyFormat, MF_BYCOMMAND | state);
        }
        return false;
    };
    EXPECT_TRUE(Press('C', kModControl).empty());  // grayed when its pop-up was brought up
    allowed = true;
    // Copy is still gray from the press before when this key arrives. It goes through only because
    // its pop-up is brought up to date before the item is judged.
    EXPECT_EQ(Press('C', kModControl), std::vector<WPARAM>{MAKEWPARAM(kCopy, 1)});
    // Only the pop-up that holds the command, with its place in the bar.
    const std::vector<Seen> popups = SeenOf(WM_INITMENUPOPUP);
    // File comes first in the bar but does not hold the command, so it gets no message.
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].wParam, static_cast<WPARAM>(edit));
    // The low word is the position, 1 for Edit after File at 0; the high word 0 says it is not the
    // window menu.
    EXPECT_EQ(popups[0].lParam, MAKELPARAM(1, 0));
    // A command two levels down: both pop-ups on the way, outermost first.
    EXPECT_EQ(Press('C', kModControl | kModShift), std::vector<WPARAM>{MAKEWPARAM(kCopyFormat, 1)});
    const std::vector<Seen> nested = SeenOf(WM_INITMENUPOPUP);
    // Edit must come first, since its handler could change the items that lead to More.
    ASSERT_EQ(nested.size(), 2u);
    EXPECT_EQ(nested[0].wParam, static_cast<WPARAM>(edit));
    EXPECT_EQ(nested[1].wParam, static_cast<WPARAM>(more));
    // More is the third item of Edit, hence position 2.
    EXPECT_EQ(nested[1].lParam, MAKELPARAM(2, 0));
    allowed = false;
    // The opposite case: the item was left enabled by the last press and is refused now, and the
    // key is still swallowed.
    EXPECT_TRUE(Press('C', kModControl | kModShift).empty());
    EXPECT_TRUE(SeenOf(WM_KEYDOWN).empty());
    // A command the bar lacks sends no pop-up message and goes through.
    EXPECT_EQ(Press(VK_TAB, 0), std::vector<WPARAM>{MAKEWPARAM(kNext, 1)});
    EXPECT_TRUE(SeenOf(WM_INITMENUPOPUP).empty());
}

TEST_F(AcceleratorTest, BadTablesAndStaleHandlesAreRefused)
{
    EXPECT_EQ(CreateAcceleratorTableA(nullptr, 1), 0u);
    EXPECT_EQ(CreateAcceleratorTableA(kTable, 0), 0u);
    EXPECT_EQ(CreateAcceleratorTableA(kTable, -1), 0u);

    ACCEL copy[8] = {};
    // A null destination asks for the number of entries, here 6.
    EXPECT_EQ(CopyAcceleratorTableA(m_table, nullptr, 0), static_cast<int>(std::size(kTable)));
    // The array has room for 8, but the count passed limits the copy to the first two entries.
    ASSERT_EQ(CopyAcceleratorTableA(m_table, copy, 2), 2);
    EXPECT_EQ(copy[1].cmd, kCopyFormat);
    EXPECT_EQ(copy[1].fVirt, FVIRTKEY | FCONTROL | FSHIFT);

    // Tab matches an entry of the table, so each refusal below comes from the bad argument and not
    // from an unknown key.
    MSG msg{m_top, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    EXPECT_FALSE(TranslateAcceleratorA(m_top, m_table, nullptr));
    EXPECT_FALSE(TranslateAcceleratorA(0x66666, m_table, &msg));
    ASSERT_TRUE(DestroyAcceleratorTable(m_table));
    // A handle can be destroyed once. After that it is refused everywhere: no translation, and a
    // count of 0.
    EXPECT_FALSE(DestroyAcceleratorTable(m_table));
    EXPECT_FALSE(TranslateAcceleratorA(m_top, m_table, &msg));
    EXPECT_EQ(CopyAcceleratorTableA(m_table, nullptr, 0), 0);
    EXPECT_TRUE(SeenOf(WM_COMMAND).empty());
}

}  // namespace
}  // namespace lc::win::testing
