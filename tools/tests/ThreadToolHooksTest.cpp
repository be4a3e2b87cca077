#include "tools/ThreadToolHooks.h"

#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/Segment.h"
#include "store/Threads.h"
#include "store/services/ShellServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"
#include "tools/ToolState.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<std::int16_t, std::int16_t>> g_alerts;   // {alert, reason}

class ThreadToolHooksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        g_alerts.clear();
        ShellServices shell = servicetest::QuietShell();
        shell.errorAlertWithReason = [](std::int16_t alert, std::int16_t reason) {
            g_alerts.emplace_back(alert, reason);
        };
        ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
        m_a = Frame();
        m_b = Frame();
    }
    std::int32_t Frame()
    {
        return m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, [](SEGMENT* s) {
            s->frameFlags = kFrameIsFrame;
            ClearFrameLinks(s);
        });
    }
    static LayoutEvent Press(std::int32_t key, std::uint16_t part, std::uint16_t flags = 0)
    {
        SEGREF ref{};
        EXPECT_EQ(FindSegByKey(key, &ref), 0);
        LayoutEvent e{};
        e.kind = 3;
        e.flags = static_cast<std::uint16_t>(kLayoutFlagMouse | flags);
        e.pos = ref.pos;
        e.part = part;
        return e;
    }
    // The press as the pointer handles it: checked, then carried out.
    void Click(std::int32_t key, std::uint16_t part, std::uint16_t flags = 0)
    {
        LayoutEvent e = Press(key, part, flags);
        if (CheckThreadTarget(&e, &m_state) == 0)
            ClickThreadPort(&e, &m_state);
    }
    // In state 39 the tools link to the end the loaded thread leaves free (ToolHandlers).
    void ClickLoaded(std::int32_t key)
    {
        const std::uint16_t flags = ThreadSourceFlags();
        SetThreadSourceFlags(static_cast<std::uint16_t>(flags & ~kThreadTakenAtTop));
        Click(key, (flags & kThreadTakenAtTop) != 0 ? kThreadPortBottom : kThreadPortTop);
    }
    std::int32_t Link(std::int32_t key, bool next) const
    {
        const HSTORELIST list = m_pub.PageObjects();
        SEGMENT seg{};
        EXPECT_EQ(FSReadBytes(list, FSIndexOfId(list, key), 1, &seg), lc::kNoErr);
        SEGREF link = kClearedSegRef;
        return GetFrameLinkRef(&seg, &link, next) && IsSegRefUsable(link) ? link.key : -1;
    }

    PubFixture m_pub;
    std::int32_t m_a = -1, m_b = -1;
    std::int16_t m_state = kToolPointerSelection;
};

// The bottom port is a frame's next side, the top port its previous side: a thread taken at
// A's bottom continues into B, one taken at A's top comes from B.
TEST_F(ThreadToolHooksTest, ThePortTakenDecidesWhichFrameComesFirst)
{
    struct Case {
        std::uint16_t port;
        std::uint16_t flags;   // of the loaded thread
        bool aFirst;
    };
    for (const Case c : {Case{kThreadPortBottom, 0, true}, Case{kThreadPortTop, kThreadTakenAtTop, false}}) {
        SCOPED_TRACE(c.port);
        m_a = Frame();
        m_b = Frame();
        m_state = kToolPointerSelection;
        Click(m_a, c.port);
        ASSERT_EQ(m_state, kToolThreadLoaded);
        EXPECT_EQ(ThreadSourceFlags(), c.flags);
        ClickLoaded(m_b);
        EXPECT_EQ(m_state, kToolPointerSelection);
        EXPECT_EQ(Link(m_a, true), c.aFirst ? m_b : -1);
        EXPECT_EQ(Link(m_b, true), c.aFirst ? -1 : m_a);
        const std::int32_t loaded = CurrentPub().flow.threadLinkSource.key;
        EXPECT_EQ(loaded, -1);
        EXPECT_TRUE(g_alerts.empty());
    }
}

// A linked port refuses a new thread (7402 with 7403); Shift+Ctrl on it unlinks.
TEST_F(ThreadToolHooksTest, ALinkedPortRefusesAndShiftCtrlUnlinks)
{
    Click(m_a, kThreadPortBottom);
    ClickLoaded(m_b);
    ASSERT_EQ(Link(m_a, true), m_b);

    LayoutEvent e = Press(m_a, kThreadPortBottom);
    m_state = kToolPointerSelection;
    EXPECT_EQ(CheckThreadTarget(&e, &m_state), 1);
    EXPECT_EQ(m_state, kToolPointerSelection);
    EXPECT_EQ(g_alerts, (std::vector<std::pair<std::int16_t, std::int16_t>>{
                            {kAlertThreadRefused, static_cast<std::int16_t>(kThreadReasonLinked)}}));

    Click(m_b, kThreadPortTop, kLayoutFlagShift | kLayoutFlagCtrl);
    EXPECT_EQ(Link(m_a, true), -1);
    EXPECT_EQ(Link(m_b, false), -1);
    EXPECT_EQ(m_state, kToolPointerSelection);
}

// A press on something that is no frame, or in state 39 on the loaded frame itself, is
// refused: state 7, nothing linked.
TEST_F(ThreadToolHooksTest, NoFrameOrTheSameFrameIsRefused)
{
    const std::int32_t line = m_pub.AddObject(m_pub.PageObjects(), kSegKindLine);
    LayoutEvent e = Press(line, kThreadPortBottom);
    m_state = kToolThreadLoaded;
    EXPECT_EQ(CheckThreadTarget(&e, &m_state), 1);
    EXPECT_EQ(m_state, kToolPointerSelection);
    EXPECT_TRUE(g_alerts.empty());

    Click(m_a, kThreadPortBottom);
    ASSERT_EQ(m_state, kToolThreadLoaded);
    ClickLoaded(m_a);
    EXPECT_EQ(m_state, kToolPointerSelection);
    EXPECT_EQ(Link(m_a, true), -1);
    EXPECT_EQ(Link(m_a, false), -1);
    DropThreadSource();
    EXPECT_EQ(ThreadSourceFlags(), 0);
}

}  // namespace
