// The clipboard: formats promised and rendered on demand by their owner, the owner told when
// another takes the clipboard, and, on an X server of its own (Xvfb), the display's CLIPBOARD
// selection read and served by another client of the display.
#include "platform/win/Clipboard.h"

#include "platform/base/CodePage.h"
#include "platform/win/ClipboardInternal.h"
#include "platform/win/DibBlock.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/Presenter.h"
#include "platform/win/tests/WmTestSupport.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fstream>
#include <functional>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include "platform/win/tests/XPeerClient.h"
#include "platform/win/tests/XvfbSession.h"

namespace lc::win::testing {
namespace {

// These tests drive the clipboard from two sides. The basic fixture installs a message hook that
// plays the owner: a promised format is rendered inside the hook, and the tests count renders and
// owner messages. The display fixture adds a private X server and the presenter. There a peer,
// either an OtherClient on a second thread or an external xclip, asks for the selection or takes
// it. When the peer reads, the test thread has to keep flushing the presenter and pumping
// messages, or the request goes unanswered. When the peer serves, the tests wait for m_serving
// before asking, and join its thread before reading what it wrote.
constexpr UINT kRenderFormat = 0x0305;
constexpr UINT kDestroyClipboard = 0x0307;
constexpr const char* kFormatName = "Test Objects";

// Copies the bytes into a movable global block, whose handle has to be locked to get at the
// memory. No terminating NUL is added, so callers that need one for CF_TEXT put it in the string.
HGLOBAL Block(const std::string& bytes)
{
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// Returns the whole block by its GlobalSize, so a trailing NUL counts and the expected strings
// have to spell it out.
std::string Bytes(HGLOBAL block)
{
    // A null handle gives a text of its own, so a missing block can't be mistaken for an empty one
    // and shows up clearly in a failed comparison.
    if (!block)
        return "(none)";
    const auto* at = static_cast<const char*>(GlobalLock(block));
    std::string out(at, GlobalSize(block));
    GlobalUnlock(block);
    return out;
}

// Starts and ends each test with the clipboard's internal state reset, so a promise left by one
// test can't be asked of a window that another test has destroyed.
class ClipboardTest : public WmTest {
protected:
    void SetUp() override
    {
        WmTest::SetUp();
        ResetClipboardInternal();
        m_format = RegisterClipboardFormatA(kFormatName);
        // The owner renders "rendered" under the format asked for.
        Log().hook = [this](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
            // The hook declines other messages, which still appear in the log that Count reads.
            if (message != kRenderFormat)
                return false;
            ++m_renders;
            // While handling this message the owner sets the data without opening the clipboard,
            // because whoever asked for the format already has it open.
            SetClipboardData(static_cast<UINT>(wParam), Block("rendered"));
            *result = 0;
            return true;
        };
    }
    void TearDown() override
    {
        ResetClipboardInternal();
        WmTest::TearDown();
    }
    // `owner` owns the clipboard with the format promised.
    void Promise(HWND owner)
    {
        // A failed ASSERT here leaves this helper but not the calling test, which goes on and
        // fails in its own checks.
        ASSERT_TRUE(OpenClipboard(owner));
        // Emptying is what makes the window that opened the clipboard its owner; opening alone
        // does not.
        ASSERT_TRUE(EmptyClipboard());
        // A null handle is the promise: the format is listed at once, and its data is asked of the
        // owner later.
        SetClipboardData(m_format, 0);
        ASSERT_TRUE(CloseClipboard());
    }
    // Totals the message over the whole log and all windows, so a test compares running totals and
    // not what happened since its last step.
    int Count(UINT message) const
    {
        int n = 0;
        for (const Seen& seen : Log().seen)
            n += seen.message == message ? 1 : 0;
        return n;
    }

    UINT m_format = 0;
    int m_renders = 0;
};

TEST_F(ClipboardTest, APromisedFormatIsRenderedOnceWhenFirstAskedFor)
{
    // Format names are matched without regard to case: "test objects" yields the number SetUp got
    // for "Test Objects".
    EXPECT_EQ(RegisterClipboardFormatA("test objects"), m_format);
    EXPECT_GE(m_format, kFirstRegisteredFormat);
    const HWND owner = MakeTop(0, 0, 10, 10);
    Promise(owner);
    // Promising, and below it asking whether the format is available, must not cause a render.
    EXPECT_EQ(m_renders, 0);
    EXPECT_TRUE(IsClipboardFormatAvailable(m_format));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(GetClipboardOwner(), owner);
    EXPECT_EQ(GetClipboardData(m_format), 0u) << "only while open";
    ASSERT_TRUE(OpenClipboard(0));
    EXPECT_FALSE(OpenClipboard(0)) << "open once at a time";
    EXPECT_EQ(Bytes(GetClipboardData(m_format)), "rendered");
    // The second read has to come from the block kept after the first, which the count of one
    // render confirms.
    EXPECT_EQ(Bytes(GetClipboardData(m_format)), "rendered");
    EXPECT_EQ(m_renders, 1);
    EXPECT_EQ(GetClipboardData(CF_TEXT), 0u);
    EXPECT_TRUE(CloseClipboard());
}

TEST_F(ClipboardTest, TheOldOwnerHearsWhenAnotherEmptiesTheClipboard)
{
    const HWND first = MakeTop(0, 0, 10, 10);
    const HWND second = MakeTop(0, 0, 10, 10);
    Promise(first);
    // Promise closed the clipboard again, so this call comes from nobody who has it open.
    EXPECT_EQ(SetClipboardData(m_format, Block("x")), 0u) << "not open: refused";
    Promise(first);
    EXPECT_EQ(Count(kDestroyClipboard), 0) << "emptied by its own owner";
    // Taken by a different window, the clipboard now tells the first one, exactly once.
    Promise(second);
    ASSERT_EQ(Count(kDestroyClipboard), 1);
    EXPECT_EQ(GetClipboardOwner(), second);
    EXPECT_EQ(SetClipboardData(RegisterClipboardFormatA("") + 0xBEEF, 0), 0u);
}

// ---- On a display --------------------------------------------------------------------------

// Another client of the display, on its own connection in a thread of its own.
class OtherClient : public XPeerClient {
public:
    using XPeerClient::XPeerClient;

    // Converts the clipboard to `target` into `property` of our window: false when refused or
    // not answered within 3 s.
    bool Convert(const char* target, Atom property)
    {
        // Asks the current owner to write the converted data into the property on our window. The
        // outcome comes back as a SelectionNotify event, polled for below so that a silent owner
        // can't hang the thread.
        XConvertSelection(m_display, Intern("CLIPBOARD"), Intern(target), property, m_window,
                          CurrentTime);
        XFlush(m_display);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        XEvent event{};
        while (!XCheckTypedWindowEvent(m_display, m_window, SelectionNotify, &event)) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // A refusal is also a SelectionNotify, but with None as its property.
        return event.xselection.property != None;
    }

    // Converts the clipboard to `target`; the property's bytes (atoms as their names, one a
    // line, for TARGETS). Empty when refused or not answered within 3 s.
    std::string Read(const char* target)
    {
        const Atom property = Intern("TEST_PROPERTY");
        if (!Convert(target, property))
            return {};
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // Passing True deletes the property once it has been read to the end, leaving the name
        // free for the next conversion. The length counts 32-bit units, so 1 << 20 allows 4 MiB.
        XGetWindowProperty(m_display, m_window, property, 0, 1 << 20, True, AnyPropertyType,
                           &type, &format, &count, &after, &data);
        std::string out;
        if (format == 8) {
            out.assign(reinterpret_cast<const char*>(data), count);
        } else if (format == 32) {
            for (unsigned long i = 0; i < count; ++i) {
                // Xlib hands back format 32 data as an array of longs, whatever the width of long,
                // which is why it can be indexed as Atom.
                char* name = XGetAtomName(m_display, reinterpret_cast<const Atom*>(data)[i]);
                out += std::string(name) + "\n";
                XFree(name);
            }
        }
        if (data)
            XFree(data);
        return out;
    }

    // Converts the clipboard to `target`: the type of the answer's property (None when
    // refused or not answered within 3 s), left unread.
    std::string AnswerType(const char* target)
    {
        const Atom property = Intern("TEST_TYPE_PROPERTY");
        if (!Convert(target, property))
            return {};
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // With length 0 and no deletion, just the type is fetched. For an INCR answer, deleting
        // the property would be the signal to send the first piece, so the transfer stays at its
        // first step.
        XGetWindowProperty(m_display, m_window, property, 0, 0, False, AnyPropertyType, &type,
                           &format, &count, &after, &data);
        if (data)
            XFree(data);
        if (type == None)
            return {};
        char* name = XGetAtomName(m_display, type);
        std::string out = name ? name : "";
        if (name)
            XFree(name);
        return out;
    }

    // Takes the clipboard offering UTF8_STRING `text` and kFormatName `objects`; answers the
    // requests until `stop`.
    void Serve(const std::string& text, const std::string& objects, const std::atomic<bool>& stop)
    {
        const Atom utf8 = Intern("UTF8_STRING");
        const Atom ours = Intern(kFormatName);
        const Atom targets = Intern("TARGETS");
        // Serves until `stop`: TARGETS lists the three atoms, the two data targets get their
        // bytes, and anything else is refused.
        ServeRequests("CLIPBOARD", stop, [&](const XSelectionRequestEvent& request) {
            bool refused = false;
            if (request.target == targets) {
                const Atom list[] = {targets, utf8, ours};
                XChangeProperty(m_display, request.requestor, request.property, XA_ATOM, 32,
                                PropModeReplace, reinterpret_cast<const unsigned char*>(list), 3);
            } else if (request.target == utf8 || request.target == ours) {
                WriteBytes(request, request.target, request.target == utf8 ? text : objects);
            } else {
                refused = true;
            }
            // The answer goes out after the property is written, since the requestor reads the
            // property as soon as it is told.
            Answer(request, refused);
        });
    }
    // Takes `selection` and hands each request for it to `answer`, until `stop`.
    void ServeRequests(const char* selection, const std::atomic<bool>& stop,
                       const std::function<void(const XSelectionRequestEvent&)>& answer)
    {
        XSetSelectionOwner(m_display, Intern(selection), m_window, CurrentTime);
        XFlush(m_display);
        // Set after the request for ownership has been sent. Tests spin on this flag before they
        // look at the clipboard, as otherwise they could still find the earlier owner.
        m_serving = true;
        while (!stop) {
            XEvent event{};
            // Takes selection requests from the queue and leaves other events there, so an
            // `answer` that does a conversion of its own can still find its SelectionNotify.
            if (!XCheckTypedEvent(m_display, SelectionRequest, &event)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            answer(event.xselectionrequest);
        }
    }
    // Takes the clipboard offering UTF8_STRING `text`, always answered in pieces (INCR) of
    // `piece` bytes; after `stallAfter` pieces (when >= 0) it sends no more. Until `stop`.
    void ServeInPieces(const std::string& text, std::size_t piece, int stallAfter,
                       const std::atomic<bool>& stop)
    {
        const Atom clipboard = Intern("CLIPBOARD");
        const Atom utf8 = Intern("UTF8_STRING");
        const Atom targets = Intern("TARGETS");
        XSetSelectionOwner(m_display, clipboard, m_window, CurrentTime);
        XFlush(m_display);
        m_serving = true;
        ::Window requestor = 0;
        Atom property = None;
        std::size_t sent = 0;
        int pieces = 0;
        bool sending = false;
        while (!stop) {
            XEvent event{};
            if (XCheckTypedEvent(m_display, SelectionRequest, &event)) {
                const XSelectionRequestEvent& request = event.xselectionrequest;
                if (request.target == targets) {
                    const Atom list[] = {targets, utf8};
                    XChangeProperty(m_display, request.requestor, request.property, XA_ATOM, 32,
                                    PropModeReplace, reinterpret_cast<const unsigned char*>(list), 2);
                    Answer(request, false);
                } else if (request.target == utf8) {
                    requestor = request.requestor;
                    property = request.property;
                    // Property events of the requestor's window are needed to see each deletion.
                    // They are selected before the INCR answer goes out, so that the first
                    // deletion can't be missed.
                    XSelectInput(m_display, requestor, PropertyChangeMask);
                    // Format 32 data is passed to Xlib as longs, hence the type. The value
                    // announces the size of the text to come.
                    const long size = static_cast<long>(text.size());
                    XChangeProperty(m_display, requestor, property, Intern("INCR"), 32,
                                    PropModeReplace, reinterpret_cast<const unsigned char*>(&size), 1);
                    sent = 0;
                    pieces = 0;
                    sending = true;
                    Answer(request, false);
                } else {
                    Answer(request, true);
                }
                continue;
            }
            if (sending && XCheckTypedWindowEvent(m_display, requestor, PropertyNotify, &event)) {
                // Writing a piece raises a PropertyNotify too, with the state PropertyNewValue.
                // Just the requestor's deletion of our property means it is ready for more.
                if (event.xproperty.atom != property || event.xproperty.state != PropertyDelete)
                    continue;
                // With stallAfter 2, the deletion of the INCR property brings piece one, the next
                // deletion piece two, and the third gets nothing. With -1 the transfer runs to its
                // end.
                if (stallAfter >= 0 && pieces >= stallAfter) {
                    sending = false;
                    continue;
                }
                // `sent` never passes the text's size, so the subtraction can't wrap; once all is
                // sent, n is 0.
                const std::size_t n = std::min(piece, text.size() - sent);
                // A request filled in with just the window and property saved from the real one,
                // so WriteBytes can be used for each piece.
                XSelectionRequestEvent target{};
                target.requestor = requestor;
                target.property = property;
                WriteBytes(target, utf8, text.substr(sent, n));
                XFlush(m_display);
                sent += n;
                ++pieces;
                // An empty piece ends an INCR transfer, so one is written after the last bytes and
                // sending stops there, not when the text runs out.
                sending = n != 0;
                continue;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // A clipboard manager: holds CLIPBOARD_MANAGER and, asked to save the clipboard
    // (SAVE_TARGETS), reads its UTF8_STRING into *saved before it answers. Until `stop`.
    void ServeAsManager(std::string* saved, const std::atomic<bool>& stop)
    {
        const Atom save = Intern("SAVE_TARGETS");
        // The manager reads the clipboard while its own SAVE_TARGETS request is still unanswered,
        // so the program has to serve UTF8_STRING while it waits for the manager. `saved` is
        // written on the serving thread and may be read after the join.
        ServeRequests("CLIPBOARD_MANAGER", stop, [&](const XSelectionRequestEvent& request) {
            const bool asked = request.target == save;
            if (asked)
                *saved = Read("UTF8_STRING");
            Answer(request, !asked);
        });
    }
    // Set on the peer's thread and polled on the test's, hence atomic.
    std::atomic<bool> m_serving{false};
};

class ClipboardDisplayTest : public ClipboardTest {
protected:
    void SetUp() override
    {
        LC_SKIP_WITHOUT_XVFB();
        ClipboardTest::SetUp();
        std::string why;
        ASSERT_TRUE(m_x.Start(&why)) << why;
        ASSERT_TRUE(StartPresenter(m_x.Display().c_str()));
    }
    // Google Test calls TearDown even when SetUp ended early, so this can run with no presenter
    // started. The presenter stops here, while the X server, a member, lives until the fixture is
    // destroyed.
    void TearDown() override
    {
        StopPresenter();
        ClipboardTest::TearDown();
    }
    XvfbSession m_x;
};

TEST_F(ClipboardDisplayTest, AnotherClientReadsOurTargetsAndThePromisedBlock)
{
    const HWND owner = MakeTop(0, 0, 10, 10);
    Promise(owner);
    ASSERT_TRUE(OpenClipboard(owner));
    // Opened again without emptying, so the text joins the promised format instead of replacing
    // it.
    SetClipboardData(CF_TEXT, Block(std::string("plain\0", 6)));
    ASSERT_TRUE(CloseClipboard());
    OtherClient other(m_x.Display());
    ASSERT_TRUE(other.Ok());
    // Written on the reader's thread and looked at after the join.
    std::string targets, objects, text;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        targets = other.Read("TARGETS");
        objects = other.Read(kFormatName);
        text = other.Read("UTF8_STRING");
        done = true;
    });
    // Longer than the reader can take: three reads that each give up after 3 s make 9 s, so the
    // loop doesn't stop pumping under a reader still waiting.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < end) {
        PresenterFlush();
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    reader.join();
    // Each name is matched with its line end, so a longer name that merely starts the same doesn't
    // count.
    EXPECT_NE(targets.find(std::string(kFormatName) + "\n"), std::string::npos) << targets;
    EXPECT_NE(targets.find("UTF8_STRING\n"), std::string::npos) << targets;
    EXPECT_EQ(objects, "rendered");
    // The block's closing NUL is not part of the text on the display.
    EXPECT_EQ(text, "plain");
    EXPECT_EQ(m_renders, 1);
}

TEST_F(ClipboardDisplayTest, WhatAnotherClientHoldsIsReadAndOurOwnerHearsItLost)
{
    const HWND owner = MakeTop(0, 0, 10, 10);
    Promise(owner);
    OtherClient other(m_x.Display());
    ASSERT_TRUE(other.Ok());
    std::atomic<bool> stop{false};
    // The explicit length keeps the zero byte and the one after it, showing that private formats
    // cross as plain bytes and not as a C string.
    const std::string objects("\x84\xAC\0\x01", 4);
    std::thread server([&] { other.Serve("\xEA\xB0\x80 a", objects, stop); });
    while (!other.m_serving)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The selection clear reaches our presenter.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (Count(kDestroyClipboard) == 0 && std::chrono::steady_clock::now() < end) {
        PresenterFlush();
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(Count(kDestroyClipboard), 1);
    EXPECT_EQ(GetClipboardOwner(), 0u);
    // Our own promise is gone, so the format is now available because the other client lists its
    // name among its targets.
    EXPECT_TRUE(IsClipboardFormatAvailable(m_format));
    ASSERT_TRUE(OpenClipboard(owner));
    EXPECT_EQ(Bytes(GetClipboardData(m_format)), objects);
    std::string expected;
    // CF_TEXT is in the system code page, so the expected bytes are converted from the same UTF-8
    // the peer serves, and a NUL is added.
    ASSERT_EQ(Utf8ToCodePage("\xEA\xB0\x80 a", GetSystemCodePage(), &expected), kNoErr);
    EXPECT_EQ(Bytes(GetClipboardData(CF_TEXT)), expected + std::string(1, '\0'));
    EXPECT_TRUE(CloseClipboard());
    // The lost promise was never called in: the data came from the peer, not from our owner.
    EXPECT_EQ(m_renders, 0);
    stop = true;
    server.join();
}

// Runs `work` on a thread of its own while our presenter answers the display's requests.
void WhilePumping(const std::function<void()>& work, const std::function<void()>& pump)
{
    std::atomic<bool> done{false};
    std::thread runner([&] {
        work();
        done = true;
    });
    // No time limit here: the loop ends when `work` returns, so `work` needs a bound of its own,
    // such as the 3 s in Convert.
    while (!done) {
        PresenterFlush();
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    runner.join();
}

// Runs `argv` against the server while our presenter answers the display's requests.
CommandResult RunWhilePumping(const XvfbSession& x, const std::vector<std::string>& argv,
                              const std::function<void()>& pump)
{
    // Filled in on the runner's thread; WhilePumping joins it before returning, so the result is
    // complete when read.
    CommandResult result;
    WhilePumping([&] { result = x.Run(argv); }, pump);
    return result;
}

// A 2 x 2 24-bit DIB of 300 by 150 dots per inch.
std::string SmallDib()
{
    std::vector<std::uint8_t> dib = MakeDibHeader({2, 2, 24, 300.0, 150.0});
    // Rows are padded to four bytes: two pixels of three bytes are 6, padded to 8, and two rows
    // make the 16 bytes added after the header.
    dib.resize(dib.size() + 16, 0x80);
    return std::string(dib.begin(), dib.end());
}

TEST_F(ClipboardDisplayTest, ADibIsImageBmpAndTextLinesEndTheDisplaysWay)
{
    const HWND owner = MakeTop(0, 0, 10, 10);
    ASSERT_TRUE(OpenClipboard(owner));
    ASSERT_TRUE(EmptyClipboard());
    SetClipboardData(CF_TEXT, Block(std::string("one\r\ntwo\0", 9)));
    SetClipboardData(CF_DIB, Block(SmallDib()));
    SetClipboardData(CF_PALETTE, Block("palette"));   // stays inside the process
    ASSERT_TRUE(CloseClipboard());

    const CommandResult targets =
        RunWhilePumping(m_x, {"xclip", "-selection", "clipboard", "-o", "-t", "TARGETS"}, [this] { Pump(); });
    EXPECT_NE(targets.output.find("image/bmp\n"), std::string::npos) << targets.output;
    EXPECT_NE(targets.output.find("UTF8_STRING\n"), std::string::npos) << targets.output;
    EXPECT_EQ(RunWhilePumping(m_x, {"xclip", "-selection", "clipboard", "-o", "-t", "UTF8_STRING"}, [this] { Pump(); })
                  .output,
              "one\ntwo");
    // The process id in the name keeps test processes running side by side off each other's file.
    const std::string bmpPath =
        ::testing::TempDir() + "clipboard_" + std::to_string(::getpid()) + ".bmp";
    const CommandResult bmp =
        RunWhilePumping(m_x, {"xclip", "-selection", "clipboard", "-o", "-t", "image/bmp"}, [this] { Pump(); });
    ASSERT_EQ(bmp.output.substr(0, 2), "BM");
    std::ofstream(bmpPath, std::ios::binary) << bmp.output;
    // ImageMagick reads it: its size and its resolution in pixels per metre.
    const CommandResult identify =
        RunCommand({"identify", "-format", "%w %h %[fx:round(resolution.x*100)] %[fx:round(resolution.y*100)]", bmpPath}, {}, 10000);
    // One inch is 0.0254 m: 300 / 0.0254 is 11811.02 and 150 / 0.0254 is 5905.51, rounded to 11811
    // and 5906. The unequal values would reveal swapped axes.
    EXPECT_EQ(identify.output, "2 2 11811 5906") << identify.errors;
    std::remove(bmpPath.c_str());
}

TEST_F(ClipboardDisplayTest, AnotherClientsTextAndPictureArriveAsTextAndDib)
{
    const HWND owner = MakeTop(0, 0, 10, 10);
    const std::string bmpPath =
        ::testing::TempDir() + "clipboard_in_" + std::to_string(::getpid()) + ".bmp";
    std::vector<std::uint8_t> file;
    const std::string dib = SmallDib();
    ASSERT_EQ(DibToBmpFile(reinterpret_cast<const std::uint8_t*>(dib.data()), dib.size(), &file),
              kNoErr);
    std::ofstream(bmpPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));

    const std::string textPath =
        ::testing::TempDir() + "clipboard_in_" + std::to_string(::getpid()) + ".txt";
    // Mixed line ends on purpose: the bare LF has to gain a CR while the CR LF stays single. The
    // 11 bytes become 12, and the NUL makes 13.
    std::ofstream(textPath, std::ios::binary) << "GPL\nthree\r\n";

    // Text with LF line ends, then a picture, each held by xclip until we have read it.
    struct Case {
        std::string target;
        std::string path;
        UINT format;
        std::string expected;
    };
    const Case cases[] = {
        {"UTF8_STRING", textPath, CF_TEXT, std::string("GPL\r\nthree\r\n\0", 13)},
        {"image/bmp", bmpPath, CF_DIB, dib},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // With -quiet xclip stays in the foreground, so the process started here is the one
        // holding the selection and can be ended by its id.
        const pid_t holder =
            m_x.Spawn({"xclip", "-i", "-selection", "clipboard", "-quiet", "-t", c.target, c.path});
        ASSERT_GT(holder, 0);
        // Starting the process doesn't mean it owns the selection yet, so the test pumps until the
        // format turns up.
        ASSERT_TRUE(WaitUntil(5000, [&] {
            PresenterFlush();
            Pump();
            return IsClipboardFormatAvailable(c.format) != FALSE;
        }));
        ASSERT_TRUE(OpenClipboard(owner));
        // For the picture this is a round trip: the file header DibToBmpFile put in front has to
        // be gone again, leaving the DIB byte for byte.
        EXPECT_EQ(Bytes(GetClipboardData(c.format)), c.expected);
        EXPECT_TRUE(CloseClipboard());
        ::kill(holder, SIGTERM);
        // Waits for this holder to go before the next case starts its own, so the two don't
        // overlap.
        WaitForExit(holder, 2000);
    }
    std::remove(bmpPath.c_str());
    std::remove(textPath.c_str());
}

// Five megabytes of text, past what one property carries: sent and read in pieces (INCR),
// each way, byte for byte.
TEST_F(ClipboardDisplayTest, TextTooLargeForOnePropertyCrossesInPiecesBothWays)
{
    const HWND owner = MakeTop(0, 0, 10, 10);
    std::string lf;
    for (int line = 0; lf.size() < 5 * 1024 * 1024; ++line)
        lf += "line " + std::to_string(line) + " of a long text to copy\n";
    // The same text with CR LF line ends, as CF_TEXT holds it; it is longer than `lf` by one byte
    // a line.
    std::string crlf;
    for (char c : lf) {
        if (c == '\n')
            crlf.push_back('\r');
        crlf.push_back(c);
    }

    ASSERT_TRUE(OpenClipboard(owner));
    ASSERT_TRUE(EmptyClipboard());
    SetClipboardData(CF_TEXT, Block(crlf + std::string(1, '\0')));
    ASSERT_TRUE(CloseClipboard());
    const CommandResult out = RunWhilePumping(
        m_x, {"xclip", "-selection", "clipboard", "-o", "-t", "UTF8_STRING"}, [this] { Pump(); });
    EXPECT_EQ(out.output.size(), lf.size()) << out.errors;
    // Compared inside EXPECT_TRUE so that a failure doesn't print megabytes of text; the size
    // check before it gives the useful number.
    EXPECT_TRUE(out.output == lf);
    {
        OtherClient peer(m_x.Display());
        ASSERT_TRUE(peer.Ok());
        std::string type;
        // The text arriving whole doesn't show how it was sent, so a peer looks at the type of the
        // first answer.
        WhilePumping([&] { type = peer.AnswerType("UTF8_STRING"); }, [this] { Pump(); });
        EXPECT_EQ(type, "INCR");
    }

    // xclip sends it in one piece: a peer that always sends in pieces.
    OtherClient other(m_x.Display());
    ASSERT_TRUE(other.Ok());
    std::atomic<bool> stop{false};
    // Pieces of 64 KiB: at least 80 for this text, then the empty one that ends the transfer.
    std::thread server([&] { other.ServeInPieces(lf, 64 * 1024, -1, stop); });
    while (!other.m_serving)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(OpenClipboard(owner));
    // This thread waits inside the call while the peer's thread feeds it the pieces, so no pumping
    // loop is needed.
    const std::string in = Bytes(GetClipboardData(CF_TEXT));
    EXPECT_TRUE(CloseClipboard());
    stop = true;
    server.join();
    EXPECT_EQ(in.size(), crlf.size() + 1);
    EXPECT_TRUE(in == crlf + std::string(1, '\0'));
}

// An owner that stops sending pieces midway: no block after the wait, nothing half read.
TEST_F(ClipboardDisplayTest, AnAnswerInPiecesThatStopsMidwayGivesNoBlock)
{
    const HWND owner = MakeTop(0, 0, 10, 10);
    OtherClient other(m_x.Display());
    ASSERT_TRUE(other.Ok());
    std::atomic<bool> stop{false};
    // Two pieces of 65536 make 131072 of the 300000 bytes, after which the peer falls silent while
    // still owning the selection.
    std::thread server([&] { other.ServeInPieces(std::string(300000, 'a'), 65536, 2, stop); });
    while (!other.m_serving)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(OpenClipboard(owner));
    const auto start = std::chrono::steady_clock::now();
    // The bytes already received must not be passed off as the text.
    EXPECT_EQ(GetClipboardData(CF_TEXT), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(CloseClipboard());
    stop = true;
    server.join();
}

// An owner that answers nothing costs one wait for a run of questions about its formats (the
// command state asks about a dozen at every menu), not one a format.
TEST_F(ClipboardDisplayTest, AnOwnerThatNeverAnswersIsWaitedForOnce)
{
    OtherClient other(m_x.Display());
    ASSERT_TRUE(other.Ok());
    std::atomic<bool> stop{false};
    std::atomic<int> asked{0};
    std::thread server([&] {
        // Counts the request and never calls Answer, so the asking side has to run into its time
        // limit.
        other.ServeRequests("CLIPBOARD", stop, [&](const XSelectionRequestEvent&) { ++asked; });
    });
    while (!other.m_serving)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Six questions about three formats, each asked twice, so neither a new format nor a repeated
    // one may start another wait.
    const UINT formats[] = {CF_TEXT, CF_DIB, m_format, CF_TEXT, CF_DIB, m_format};
    const auto start = std::chrono::steady_clock::now();
    for (UINT format : formats)
        EXPECT_FALSE(IsClipboardFormatAvailable(format));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
    // One request for the whole run: the lack of an answer is remembered between the questions.
    EXPECT_EQ(asked, 1);
    stop = true;
    server.join();
}

// Before the program ends a clipboard manager takes a copy of what we hold, and the end waits
// only until it has.
TEST_F(ClipboardDisplayTest, AtTheEndTheClipboardManagerTakesACopy)
{
    const HWND owner = MakeTop(0, 0, 10, 10);
    OtherClient manager(m_x.Display());
    ASSERT_TRUE(manager.Ok());
    std::atomic<bool> stop{false};
    std::string saved;
    std::thread server([&] { manager.ServeAsManager(&saved, stop); });
    while (!manager.m_serving)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(OpenClipboard(owner));
    ASSERT_TRUE(EmptyClipboard());
    SetClipboardData(CF_TEXT, Block(std::string("kept\r\nafter the end\0", 21)));
    ASSERT_TRUE(CloseClipboard());
    const auto start = std::chrono::steady_clock::now();
    // Nothing pumps here, so the call itself has to answer the manager's read of the text while it
    // waits for the save to be confirmed.
    RenderClipboardBeforeExit(owner);
    // Tells a wait that ends with the manager's answer from one that runs to a longer limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    stop = true;
    server.join();
    // Read after the join, when the manager's thread can no longer write it. The copy has the
    // display's LF line ends.
    EXPECT_EQ(saved, "kept\nafter the end");
}

}  // namespace
}  // namespace lc::win::testing
