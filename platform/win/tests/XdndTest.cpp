// Dropped files: the drop handle, the local files of a URI list, and, on an X server of its own
// (Xvfb), a drag of another client of the display dropped on our window by XDND.
#include "platform/win/DropFiles.h"

#include "platform/win/Messages.h"
#include "platform/win/Presenter.h"
#include "platform/win/tests/WmTestSupport.h"
#include "platform/win/tests/XdndDragSource.h"
#include "platform/win/tests/XvfbSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace lc::win::testing {
namespace {

// Checks file drops from the bottom up: first the drop handle and the URI-list parser by direct
// calls, then a whole XDND drag against a presenter on a test X server. In the display tests a
// peer client drags from its own thread while the test thread pumps messages, and a hook on the
// recording window procedure copies each WM_DROPFILES into the fixture. FilesOf reads a handle
// back into strings for both kinds of test and leaves the handle open, so the caller still has to
// call DragFinish.
std::vector<std::string> FilesOf(HDROP drop)
{
    std::vector<std::string> files;
    const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // With a null buffer the call answers the length without the terminator, so the second
        // call is told size() + 1 and its NUL lands on the string's own.
        std::string path(DragQueryFileA(drop, i, nullptr, 0), '\0');
        DragQueryFileA(drop, i, path.data(), static_cast<UINT>(path.size() + 1));
        files.push_back(path);
    }
    return files;
}

TEST(DropFiles, ADropHandleCarriesItsFilesAndPoint)
{
    // The negative y shows that the point keeps its sign on the way through the handle.
    const HDROP drop = MakeDropHandle({"/tmp/a b.tiff", "/tmp/GPL-3"}, POINT{12, -3});
    ASSERT_NE(drop, 0u);
    EXPECT_EQ(FilesOf(drop), (std::vector<std::string>{"/tmp/a b.tiff", "/tmp/GPL-3"}));
    POINT at{};
    ASSERT_TRUE(DragQueryPoint(drop, &at));
    EXPECT_EQ(at.x, 12);
    EXPECT_EQ(at.y, -3);
    // Room for three characters and the NUL: "/tmp/a b.tiff" is cut to "/tm", and the count
    // returned leaves the terminator out.
    char small[4];
    EXPECT_EQ(DragQueryFileA(drop, 0, small, sizeof small), 3u);
    EXPECT_STREQ(small, "/tm");
    // Valid indexes are 0 and 1 here, so 2 is the first one past the end.
    EXPECT_EQ(DragQueryFileA(drop, 2, small, sizeof small), 0u);
    DragFinish(drop);
    EXPECT_EQ(MakeDropHandle({}, POINT{}), 0u);
    EXPECT_EQ(DragQueryFileA(0, 0xFFFFFFFF, nullptr, 0), 0u);
}

TEST(DropFiles, OnlyLocalFilesOfAUriListAreKept)
{
    struct Case {
        std::string list;
        std::vector<std::string> files;
    };
    // Each list holds at least one usable local file, so the call succeeds even where other
    // entries are skipped. The explicit length 36 in the last case keeps the text after the
    // embedded NULs, which a plain C string would lose.
    const Case cases[] = {
        {"file:///tmp/python.tiff\r\nfile:///tmp/GPL-3\r\n", {"/tmp/python.tiff", "/tmp/GPL-3"}},
        {"# a comment\nfile://localhost/tmp/a%20b\n", {"/tmp/a b"}},
        {"FILE:/tmp/x\n", {"/tmp/x"}},
        {"http://example.org/page.html\r\nfile:///tmp/y\r\n", {"/tmp/y"}},
        // Another host, an escaped NUL, a bad escape, a relative path: each skipped.
        {"file://elsewhere/tmp/z\nfile:///tmp/a%00b\nfile:///tmp/%zz\nfile:tmp/r\nfile:///ok\n",
         {"/ok"}},
        // A NUL written as it is, not escaped: skipped too.
        {std::string("file:///tmp/a\0b\nfile:/\0\0\nfile:///ok\n", 36), {"/ok"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> files;
        EXPECT_EQ(FilesOfUriList(c.list, &files), kNoErr) << c.list;
        EXPECT_EQ(files, c.files) << c.list;
    }
    // Starts non-empty to show that a refusal also clears what the caller's vector held before.
    std::vector<std::string> files{"stale"};
    EXPECT_EQ(FilesOfUriList("http://example.org/\r\n", &files), kErrRefused);
    EXPECT_TRUE(files.empty());
    std::string many;
    for (int i = 0; i < 10000; ++i)
        many += "file:///tmp/f" + std::to_string(i) + "\r\n";
    // An overlong list is refused as a whole: no shortened list of files comes back.
    EXPECT_EQ(FilesOfUriList(many, &files), kErrRefused);
    EXPECT_TRUE(files.empty());
}

// ---- On a display --------------------------------------------------------------------------

class XdndDisplayTest : public WmTest {
protected:
    void SetUp() override
    {
        LC_SKIP_WITHOUT_XVFB();
        WmTest::SetUp();
        std::string why;
        ASSERT_TRUE(m_x.Start(&why)) << why;
        ASSERT_TRUE(StartPresenter(m_x.Display().c_str()));
        // Installed after WmTest::SetUp, which replaces the Recorder and would drop it. It
        // captures this, so the reset in WmTest::TearDown must also come before the fixture goes
        // away.
        Log().hook = [this](HWND hwnd, UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
            if (message != WM_DROPFILES)
                return false;
            m_dropWindow = hwnd;
            m_files = FilesOf(static_cast<HDROP>(wParam));
            DragQueryPoint(static_cast<HDROP>(wParam), &m_point);
            // Ends the handle's life, so the files and the point are copied out first.
            DragFinish(static_cast<HDROP>(wParam));
            ++m_drops;
            *result = 0;
            return true;
        };
    }
    void TearDown() override
    {
        StopPresenter();
        WmTest::TearDown();
    }
    // Drags `list` from another client onto (rootX, rootY) of `window`.
    void DragOnto(HWND window, int rootX, int rootY, const std::string& list, DragSource* source)
    {
        PresenterFlush();
        Pump();
        const auto target = static_cast<::Window>(PresenterWindowId(window));
        // Drag blocks while it waits for the window's answers, and those come only while this
        // thread flushes and pumps; run on one thread, the two would wait for each other.
        std::thread peer([&] { source->Drag(target, rootX, rootY, list); });
        // One second longer than Drag's own limit of five, so a peer that gets no answer gives up
        // by itself and the join below stays short.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(6);
        while (!source->finished && std::chrono::steady_clock::now() < end) {
            PresenterFlush();
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Only finished is atomic; the join is what lets the test read accepted and
        // finishedAccepted afterwards.
        peer.join();
        Pump();
    }

    XvfbSession m_x;
    std::vector<std::string> m_files;
    POINT m_point{};
    // Counts over all drags of one test, so a later refused drag must leave it unchanged.
    int m_drops = 0;
    HWND m_dropWindow = 0;
};

TEST_F(XdndDisplayTest, FilesDraggedByAnotherClientArriveAtTheDropPoint)
{
    const HWND window = MakeTop(40, 30, 200, 150);
    // A child under the drop point: the files go to the top window that took them.
    const HWND child = CreateWindowExA(0, kClass, "child", WS_CHILD | WS_VISIBLE, 0, 0, 200,
                                       150, window, 0, 0, nullptr);
    ASSERT_NE(child, 0u);
    const std::string list = "file:///tmp/python.tiff\r\nhttp://example.org/\r\nfile:///tmp/GPL-3\r\n";
    {
        // A window that takes no files refuses the drag.
        DragSource source(m_x.Display());
        ASSERT_TRUE(source.Ok());
        DragOnto(window, 60, 50, list, &source);
        // The source sends its drop after any status, even a refusal, so a refused drag must still
        // be answered with XdndFinished.
        EXPECT_TRUE(source.finished);
        EXPECT_FALSE(source.accepted);
        EXPECT_FALSE(source.finishedAccepted);
        EXPECT_EQ(m_drops, 0);
    }
    DragAcceptFiles(window, TRUE);
    {
        DragSource source(m_x.Display());
        DragOnto(window, 60, 50, list, &source);
        EXPECT_TRUE(source.accepted);
        EXPECT_TRUE(source.finishedAccepted);
        ASSERT_EQ(m_drops, 1);
        EXPECT_EQ(m_dropWindow, window);
        EXPECT_EQ(m_files, (std::vector<std::string>{"/tmp/python.tiff", "/tmp/GPL-3"}));
        // The drag uses root coordinates while the handle carries client ones: with the window at
        // (40, 30), the point (60, 50) becomes (20, 20).
        POINT client{60, 50};
        ScreenToClient(window, &client);
        EXPECT_EQ(m_point.x, client.x);
        EXPECT_EQ(m_point.y, client.y);
    }
    {
        // A list of nothing but web pages is accepted while dragged and refused at the drop.
        DragSource source(m_x.Display());
        DragOnto(window, 60, 50, "http://example.org/\r\n", &source);
        EXPECT_TRUE(source.finished);
        EXPECT_FALSE(source.finishedAccepted);
        // Still the one drop from the drag before: no WM_DROPFILES came for this list.
        EXPECT_EQ(m_drops, 1);
    }
    DragAcceptFiles(window, FALSE);
}

}  // namespace
}  // namespace lc::win::testing
