/*
 * Checks the drawing engine's session from start to end: the version text, the page-to-device
 * matrix, drawing through a port bound to a DC, and the callback that stops redraws and records
 * errors. A drawing test sets the current draw DC, binds the port with a scale and origin, draws
 * in page coordinates, and reads pixels back with GDI. The order matters, because binding is
 * refused without a started session or without a current DC. The session, current DC, interrupt
 * check, abort flag and first error are shared state that outlives a test body, so the fixture
 * resets them after each test.
 */
#include "view/EngineSession.h"

#include "view/DrawDC.h"

#include "platform/win/Controls.h"
#include "platform/win/Gdi.h"
#include "platform/win/ListControls.h"
#include "platform/win/tests/GdiTestSupport.h"
#include "platform/win/tests/WmTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using lc::win::testing::MemoryDc;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr std::int32_t kUnit = 4096;  // page units to engine coordinates

// Takes whole page units. With kUnit at 4096, page 5 becomes engine coordinate 20480.
GRect PageRect(int l, int t, int r, int b) { return {l * kUnit, t * kUnit, r * kUnit, b * kUnit}; }

// Built on the window test base because some tests need real windows and a message queue. The
// version and matrix tests further down use plain TEST, as they call functions that need no
// session.
class EngineSessionTest : public lc::win::testing::WmTest {
protected:
    void SetUp() override
    {
        WmTest::SetUp();
        ASSERT_EQ(StartEngineSession(), lc::kNoErr);
    }
    // The memory DCs are locals of the test bodies and are already gone here, so the current DC
    // must be dropped before anything could draw to it. Ending the session has to tolerate a
    // second call, since the first test ends it itself, and a port that is still bound, as the
    // interrupt test leaves it.
    void TearDown() override
    {
        SetCurrentDrawDC(0);
        SetRedrawInterruptCheck(nullptr);
        ClearEngineRedrawAborted();
        ClearEngineError();
        EndEngineSession();
        WmTest::TearDown();
    }

    // Scale 1 (2 / (2 * floor(2 / 2))) with the page origin at (10, 20).
    static EngineBinding UnitBinding()
    {
        // 2/2 is used because 1/1 is refused: an odd denominator is evened down, and 1 becomes 0.
        // A page point (x, y) lands at device (x + 10, y + 20). The window and printing fields
        // keep their defaults unless a test sets them.
        EngineBinding b;
        b.numX = b.denX = b.numY = b.denY = 2;
        b.originX = 10;
        b.originY = 20;
        return b;
    }

    // PatBlt takes logical coordinates, so call this before changing the DC's origins or scaling;
    // afterwards it could miss part of the bitmap.
    static void WhiteOut(HDC dc, int w, int h) { PatBlt(dc, 0, 0, w, h, WHITENESS); }
};

TEST_F(EngineSessionTest, StartsOnceEndsAndShowsItsVersion)
{
    EXPECT_NE(EnginePort(), nullptr);
    EXPECT_TRUE(IsEngineUnbound());
    GPort* port = EnginePort();
    EXPECT_EQ(StartEngineSession(), lc::kNoErr);  // a started session is kept
    EXPECT_EQ(EnginePort(), port);

    ASSERT_TRUE(lc::win::EnsureControlClasses());
    const HWND list = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | LBS_HASSTRINGS, 0, 0, 100,
                                      100, MakeTop(0, 0, 200, 200), 0, 0, nullptr);
    ASSERT_NE(list, 0u);
    ShowEngineVersion(list);
    ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 1);
    // LB_GETTEXT is not told the buffer's size, so the buffer must hold the whole text and its
    // terminator, 33 bytes here.
    char text[80] = {};
    SendMessageA(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "Velmo Graphics Engine Ver 1.0.26");

    EndEngineSession();
    EXPECT_EQ(EnginePort(), nullptr);
    EXPECT_TRUE(IsEngineUnbound());
    ShowEngineVersion(list);  // no engine loaded: nothing added
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 1);
    MemoryDc memory(20, 20);
    // A current DC is set first, so the refusal below can only come from the ended session.
    SetCurrentDrawDC(memory.dc());
    EXPECT_EQ(BindEngineToDC(UnitBinding()), lc::kErrRefused);
    UnbindEngineDC();  // harmless without a session
}

// The top three bytes are the numbers and the low byte is a letter, 1 to 26 for a to z. 0x02030405
// gives 2.3.4 and 5, the letter e. A low byte of 0 or above 26, such as 0x1B, adds no letter. The
// 0xFF case shows that the top byte is read unsigned, as 255.
TEST(EngineVersionText, FormatsTheVersionWord)
{
    struct Case {
        std::uint32_t version;
        const char* text;
    };
    for (const Case& c : {Case{0x1001A00, "Velmo Graphics Engine Ver 1.0.26"},
                          Case{0x1001A01, "Velmo Graphics Engine Ver 1.0.26a"},
                          Case{0x02030405, "Velmo Graphics Engine Ver 2.3.4e"},
                          Case{0xFF00001A, "Velmo Graphics Engine Ver 255.0.0z"},
                          Case{0x0100001B, "Velmo Graphics Engine Ver 1.0.0"}})
        EXPECT_EQ(FormatEngineVersion(c.version), c.text) << std::hex << c.version;
}

TEST(EngineViewMatrix, DividesByTheEvenedDenominator)
{
    struct Case {
        std::int32_t num, den;
        bool ok;
        std::int32_t a;  // 20 fraction bits
    };
    // The scale is cut to 16 fraction bits before it is widened to 20. 96/1440 of 65536 is
    // 4369.07, cut to 4369, and times 16 is 69904; working in 20 bits directly would give 69905.
    // Denominators that even down to 0, and negative ones, are refused.
    for (const Case& c : {Case{2, 2, true, 0x100000}, Case{1, 3, true, 0x80000},  // 1 / 2
                          Case{96, 1440, true, 4369 * 16},   // 96/1440 = 4369 in 16.16
                          Case{96, 1441, true, 4369 * 16},   // the odd one is evened down
                          Case{3, 8, true, 0x60000},
                          Case{-1, 4, true, -0x40000},
                          Case{1, 1, false, 0}, Case{5, 0, false, 0}, Case{5, -1, false, 0}}) {
        EngineBinding b;
        b.numX = c.num;
        b.denX = c.den;
        b.numY = 1;
        b.denY = 2;
        b.originX = 7;
        b.originY = -3;
        GMatrix m{};
        // A marker value: a refused binding must leave the caller's matrix untouched.
        m.a = 12345;
        ASSERT_EQ(MakeEngineViewMatrix(b, &m), c.ok) << c.num << "/" << c.den;
        if (!c.ok) {
            EXPECT_EQ(+m.a, 12345);
            continue;
        }
        // EXPECT_EQ takes its arguments by reference; the unary plus hands it a temporary value
        // instead of the matrix member.
        EXPECT_EQ(+m.a, c.a) << c.num << "/" << c.den;
        EXPECT_EQ(+m.d, 0x80000);
        EXPECT_EQ(+m.b, 0);
        EXPECT_EQ(+m.c, 0);
        // The offsets carry 12 fraction bits, unlike the scale's 20, and are not multiplied by the
        // scale.
        EXPECT_EQ(+m.tx, 7 * kUnit);
        EXPECT_EQ(+m.ty, -3 * kUnit);
    }
}

TEST_F(EngineSessionTest, BoundPortDrawsPageShapesIntoTheCurrentDC)
{
    MemoryDc memory(100, 100);
    WhiteOut(memory.dc(), 100, 100);
    EXPECT_EQ(BindEngineToDC(UnitBinding()), lc::kErrRefused);  // no current DC
    SetCurrentDrawDC(memory.dc());
    ASSERT_EQ(BindEngineToDC(UnitBinding()), lc::kNoErr);
    EXPECT_FALSE(IsEngineUnbound());
    EXPECT_EQ(EnginePort()->BoundDC(), memory.dc());

    const GPaint red{kRed};
    const GRect box = PageRect(5, 5, 15, 15);  // device (15, 25)-(25, 35)
    ASSERT_EQ(EnginePort()->DrawRect(&box, &red, nullptr), lc::kNoErr);
    // Right and bottom edges are exclusive: the box spans x 15 to 25, so pixel 24 is the last red
    // one and 25 stays white.
    EXPECT_EQ(GetPixel(memory.dc(), 15, 25), kRed);
    EXPECT_EQ(GetPixel(memory.dc(), 24, 34), kRed);
    EXPECT_EQ(GetPixel(memory.dc(), 14, 30), kWhite);
    EXPECT_EQ(GetPixel(memory.dc(), 25, 30), kWhite);

    const GRect oval = PageRect(40, 40, 80, 70);  // device (50, 60)-(90, 90)
    ASSERT_EQ(EnginePort()->DrawEllipse(&oval, &red, nullptr), lc::kNoErr);
    // The centre is filled while the corners of the bounding box stay white, which tells an
    // ellipse from a rectangle.
    EXPECT_EQ(GetPixel(memory.dc(), 70, 75), kRed);
    EXPECT_EQ(GetPixel(memory.dc(), 50, 60), kWhite);
    EXPECT_EQ(GetPixel(memory.dc(), 89, 89), kWhite);

    // The DC's own clip holds for the engine too.
    IntersectClipRect(memory.dc(), 0, 0, 30, 100);
    // The line runs along device y 20 from x 10 to 90, well past the clip at 30. The clip was set
    // after binding, so one read only at bind time would fail here.
    const GPen pen{2 * kUnit, kRed};
    ASSERT_EQ(EnginePort()->DrawLine({0, 0}, {80 * kUnit, 0}, &pen), lc::kNoErr);
    // GetPixel returns CLR_INVALID outside the clip region, so the clip must go before the pixel
    // at x 31 can be read.
    SelectClipRgn(memory.dc(), 0);
    EXPECT_EQ(GetPixel(memory.dc(), 29, 20), kRed);
    EXPECT_EQ(GetPixel(memory.dc(), 31, 20), kWhite);

    UnbindEngineDC();
    EXPECT_TRUE(IsEngineUnbound());
}

// The engine's shapes move with the DC's window and viewport origins as the DC's own drawing
// does (an area buffer stands the area's top left at its (0, 0) through its viewport origin):
// a box lands where a GDI rectangle of the same device coordinates lands.
TEST_F(EngineSessionTest, ShapesFollowTheDCsWindowAndViewportOrigins)
{
    struct Case {
        const char* what;
        POINT window;
        POINT viewport;
    };
    const Case cases[] = {
        {"no origins", {0, 0}, {0, 0}},
        {"a viewport origin", {0, 0}, {-7, -12}},
        {"a window origin", {5, 9}, {0, 0}},
        {"both", {3, -4}, {11, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryDc memory(100, 100);
        WhiteOut(memory.dc(), 100, 100);
        SetWindowOrgEx(memory.dc(), c.window.x, c.window.y, nullptr);
        SetViewportOrgEx(memory.dc(), c.viewport.x, c.viewport.y, nullptr);
        SetCurrentDrawDC(memory.dc());
        ASSERT_EQ(BindEngineToDC(UnitBinding()), lc::kNoErr);
        const GPaint red{kRed};
        const GRect box = PageRect(20, 20, 30, 30);  // engine device (30, 40)-(40, 50)
        ASSERT_EQ(EnginePort()->DrawRect(&box, &red, nullptr), lc::kNoErr);
        // Unbind while the DC still exists: it is destroyed at the end of this pass, and the port
        // must not stay bound to it.
        UnbindEngineDC();
        SetCurrentDrawDC(0);
        // Read back through the DC's mapping: the box's logical corners.
        EXPECT_EQ(GetPixel(memory.dc(), 30, 40), kRed);
        EXPECT_EQ(GetPixel(memory.dc(), 39, 49), kRed);
        EXPECT_EQ(GetPixel(memory.dc(), 29, 45), kWhite);
        EXPECT_EQ(GetPixel(memory.dc(), 40, 45), kWhite);
        EXPECT_EQ(GetPixel(memory.dc(), 35, 39), kWhite);
        EXPECT_EQ(GetPixel(memory.dc(), 35, 50), kWhite);
        // And on the bitmap: moved by the viewport origin less the window origin.
        SetWindowOrgEx(memory.dc(), 0, 0, nullptr);
        SetViewportOrgEx(memory.dc(), 0, 0, nullptr);
        // For the last case dx is 11 - 3 = 8 and dy is 2 - (-4) = 6, so the box corner (30, 40) is
        // at bitmap pixel (38, 46). The mixed signs would expose a term that was added instead of
        // subtracted.
        const int dx = c.viewport.x - c.window.x;
        const int dy = c.viewport.y - c.window.y;
        EXPECT_EQ(GetPixel(memory.dc(), 30 + dx, 40 + dy), kRed);
        EXPECT_EQ(GetPixel(memory.dc(), 29 + dx, 40 + dy), kWhite);
    }
}

// The engine's shapes are scaled by the DC's extents as the DC's own drawing is: a reduced
// off-screen copy (window extent 4, viewport extent 1, the area's top left as the window
// origin) gets the shapes a quarter the size, where their reduced coordinates fall.
TEST_F(EngineSessionTest, ShapesFollowTheDCsScaling)
{
    struct Case {
        const char* what;
        int mapMode;
        SIZE windowExt, viewportExt;
        POINT window;
        POINT firstRed, lastRed;   // bitmap pixels of the box (30, 40)-(40, 50)
    };
    // A bitmap coordinate is (device - window origin) * viewport extent / window extent. Reduced
    // by 4, x is (30 - 8) / 4 = 5.5 to 8 and y is (40 - 16) / 4 = 6 to 8.5. A centre on the left
    // edge counts as inside, so column 5 is red; one on the bottom edge does not, so row 8 stays
    // white.
    const Case cases[] = {
        {"no scaling", MM_TEXT, {1, 1}, {1, 1}, {0, 0}, {30, 40}, {39, 49}},
        {"reduced by 2", MM_ANISOTROPIC, {2, 2}, {1, 1}, {0, 0}, {15, 20}, {19, 24}},
        // x 5.5 .. 8, y 6 .. 8.5: the pixels whose centres lie inside.
        {"reduced by 4 from an area's corner", MM_ANISOTROPIC, {4, 4}, {1, 1}, {8, 16},
         {5, 6}, {7, 7}},
        {"doubled across only", MM_ANISOTROPIC, {1, 1}, {2, 1}, {0, 0}, {60, 40}, {79, 49}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryDc memory(100, 100);
        WhiteOut(memory.dc(), 100, 100);
        SetMapMode(memory.dc(), c.mapMode);
        // GDI ignores extents set in MM_TEXT, so the map mode has to be chosen before them.
        if (c.mapMode != MM_TEXT) {
            SetWindowExtEx(memory.dc(), c.windowExt.cx, c.windowExt.cy, nullptr);
            SetViewportExtEx(memory.dc(), c.viewportExt.cx, c.viewportExt.cy, nullptr);
        }
        SetWindowOrgEx(memory.dc(), c.window.x, c.window.y, nullptr);
        SetCurrentDrawDC(memory.dc());
        ASSERT_EQ(BindEngineToDC(UnitBinding()), lc::kNoErr);
        const GPaint red{kRed};
        const GRect box = PageRect(20, 20, 30, 30);  // engine device (30, 40)-(40, 50)
        ASSERT_EQ(EnginePort()->DrawRect(&box, &red, nullptr), lc::kNoErr);
        UnbindEngineDC();
        SetCurrentDrawDC(0);
        // MM_TEXT restores the 1:1 extents but leaves the window origin, which is cleared
        // separately. After both, GetPixel reads true bitmap pixels.
        SetMapMode(memory.dc(), MM_TEXT);
        SetWindowOrgEx(memory.dc(), 0, 0, nullptr);
        const POINT a = c.firstRed, b = c.lastRed;
        EXPECT_EQ(GetPixel(memory.dc(), a.x, a.y), kRed);
        EXPECT_EQ(GetPixel(memory.dc(), b.x, b.y), kRed);
        EXPECT_EQ(GetPixel(memory.dc(), a.x - 1, a.y), kWhite);
        EXPECT_EQ(GetPixel(memory.dc(), b.x + 1, b.y), kWhite);
        EXPECT_EQ(GetPixel(memory.dc(), a.x, a.y - 1), kWhite);
        EXPECT_EQ(GetPixel(memory.dc(), b.x, b.y + 1), kWhite);
    }
}

TEST_F(EngineSessionTest, ScreenDrawingStaysInTheWindowsClientArea)
{
    MemoryDc memory(100, 100);
    const HWND window = MakeTop(0, 0, 40, 40);
    SetCurrentDrawDC(memory.dc());
    EngineBinding binding = UnitBinding();
    binding.window = window;
    RECT client{};
    // The client size is asked for because a frame may take part of the window's 40 by 40.
    ASSERT_TRUE(GetClientRect(window, &client));
    const GPaint red{kRed};
    const GRect wide = PageRect(-10, -20, 80, 70);  // device (0, 0)-(90, 90)
    struct Case {
        bool printing;
        COLORREF beyond;
    };
    for (const Case& c : {Case{false, kWhite}, Case{true, kRed}}) {
        SCOPED_TRACE(c.printing);
        WhiteOut(memory.dc(), 100, 100);
        // The window stays in the binding for both passes, so only the printing flag can lift the
        // limit.
        binding.printing = c.printing;
        ASSERT_EQ(BindEngineToDC(binding), lc::kNoErr);
        ASSERT_EQ(EnginePort()->DrawRect(&wide, &red, nullptr), lc::kNoErr);
        EXPECT_EQ(GetPixel(memory.dc(), client.right - 1, client.bottom - 1), kRed);
        // Read while the port is still bound: white, not CLR_INVALID, means that the limit is not
        // a clip set on the DC itself.
        EXPECT_EQ(GetPixel(memory.dc(), client.right + 5, 20), c.beyond);
        EXPECT_EQ(GetPixel(memory.dc(), 20, client.bottom + 5), c.beyond);
        UnbindEngineDC();
    }
}

TEST_F(EngineSessionTest, InterruptStopsOnlyScreenRedrawsTheCheckWantsStopped)
{
    // Static, so the lambdas can read it without a capture and still convert to a plain function
    // pointer.
    static std::int16_t answer = 0;
    answer = 1;
    // For this code the return value is an answer: 0 lets the drawing go on, 1 stops it and sets
    // the abort flag, which stays set until cleared.
    const std::int32_t goOn = 1025;
    EXPECT_EQ(EngineInterruptProc(nullptr), 0);
    EXPECT_EQ(EngineInterruptProc(&goOn), 0);  // unbound
    MemoryDc memory(10, 10);
    SetCurrentDrawDC(memory.dc());
    ASSERT_EQ(BindEngineToDC(UnitBinding()), lc::kNoErr);
    EXPECT_EQ(EngineInterruptProc(&goOn), 0);  // no check installed
    SetRedrawInterruptCheck([] { return answer; });
    answer = 0;
    EXPECT_EQ(EngineInterruptProc(&goOn), 0);
    EXPECT_FALSE(EngineRedrawAborted());
    answer = 1;
    EXPECT_EQ(EngineInterruptProc(&goOn), 1);
    EXPECT_TRUE(EngineRedrawAborted());
    ClearEngineRedrawAborted();

    // A check the caller has just run stands for the engine's next ask, once; a note taken
    // back stands for none.
    static int asked = 0;
    SetRedrawInterruptCheck([] {
        ++asked;
        return answer;
    });
    NoteRedrawChecked();
    // The check would still answer 1, so this 0 comes from the note, which is used up here. The
    // next call runs the check and asked becomes 1.
    EXPECT_EQ(EngineInterruptProc(&goOn), 0);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(EngineInterruptProc(&goOn), 1);
    EXPECT_EQ(asked, 1);
    ClearEngineRedrawAborted();
    NoteRedrawChecked();
    ForgetRedrawChecked();
    EXPECT_EQ(EngineInterruptProc(&goOn), 1);
    EXPECT_EQ(asked, 2);
    ClearEngineRedrawAborted();
    SetRedrawInterruptCheck([] { return answer; });

    // A button release waiting next lets the drawing go on.
    const HWND window = MakeTop(0, 0, 20, 20);
    // Empties the queue so that the message posted next is the one waiting. A release left over
    // from an earlier pass would decide the next result.
    Pump();
    for (UINT message : {WM_LBUTTONUP, WM_RBUTTONUP, WM_NCLBUTTONUP}) {
        ASSERT_TRUE(PostMessageA(window, message, 0, 0));
        EXPECT_EQ(EngineInterruptProc(&goOn), 0) << message;
        Pump();
    }
    // The contrast to the releases: a waiting key press does not hold back the check's answer.
    ASSERT_TRUE(PostMessageA(window, WM_KEYDOWN, 0, 0));
    EXPECT_EQ(EngineInterruptProc(&goOn), 1);
    Pump();
    EXPECT_TRUE(EngineRedrawAborted());
    ClearEngineRedrawAborted();

    // Printing is never interrupted here.
    EngineBinding printing = UnitBinding();
    printing.printing = true;
    // Binds again without unbinding first; the new binding replaces the old one. The check is
    // still installed and answers 1, so the printing flag alone gives the 0 below.
    ASSERT_EQ(BindEngineToDC(printing), lc::kNoErr);
    EXPECT_EQ(EngineInterruptProc(&goOn), 0);
    EXPECT_FALSE(EngineRedrawAborted());
}

TEST_F(EngineSessionTest, KeepsTheFirstEngineErrorUntilCleared)
{
    // These codes are not recorded as errors. They come first, while the stored error is still 0,
    // so a wrongly kept one would show. No binding is needed for this.
    for (std::int32_t code : {0, 513, 600, 1024, 1026})
        EXPECT_EQ(EngineInterruptProc(&code), 0);
    EXPECT_EQ(EngineError(), 0);
    // 264 arrives first and is kept; 1 and 512 do not replace it. The callback returns 0 even for
    // errors, so an error does not stop the drawing through the return value.
    for (std::int32_t code : {264, 1, 512})
        EXPECT_EQ(EngineInterruptProc(&code), 0);
    EXPECT_EQ(EngineError(), 264);
    ClearEngineError();
    // With the first error cleared, 512 is now recorded. Together with 513 above, this fixes the
    // upper end of the error range.
    const std::int32_t last = 512;
    EXPECT_EQ(EngineInterruptProc(&last), 0);
    EXPECT_EQ(EngineError(), 512);
}

}  // namespace
