// The application palette: which entries a build makes from the publication's colours, the
// palette-relative colours, the palette messages and the nearest visible colour.
#include "view/AppPalette.h"

#include "view/DrawPipeline.h"

#include "platform/win/Gdi.h"
#include "platform/win/Paint.h"
#include "platform/win/Palette.h"
#include "platform/win/Window.h"
#include "store/services/ColorServices.h"
#include "store/services/PaletteServices.h"
#include "store/tests/ServiceDoubles.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

std::vector<COLORREF>& PubColors()
{
    // The list is a static because PubColorAt is registered as a plain function and can carry no
    // state of its own. A test fills it before it builds the palette, since the build reads its
    // colours through PubColorAt.
    static std::vector<COLORREF> colors;
    return colors;
}

// The colour table's screen colours: the test's list, refused past its last record.
lc::ErrCode PubColorAt(std::int16_t index, std::int16_t, std::uint32_t* rgb)
{
    // A refusal leaves rgb unwritten. The negative check comes before the cast to size_t, which
    // would turn -1 into a huge index.
    if (index < 0 || index >= static_cast<int>(PubColors().size()))
        return lc::kErrRefused;
    *rgb = PubColors()[static_cast<std::size_t>(index)];
    return lc::kNoErr;
}

// Counts of the two callbacks a rebuild can make. They are reached through a static because the
// lambdas in SetUp capture nothing; SetUp sets them back to zero for each test.
struct HookCalls {
    int colorsPalette = 0;
    int imageTables = 0;
};
HookCalls& Calls()
{
    static HookCalls calls;
    return calls;
}

// The 20 static colours, as the system palette holds them.
std::vector<COLORREF> StaticColors()
{
    const HDC screen = GetDC(0);
    // GetSystemPaletteEntries is asked for all 256 entries at once. Indices 0 to 9 and 246 to 255
    // are then kept, so element 10 of the result is system index 246, which the tests rely on when
    // they compare the upper end.
    std::array<PALETTEENTRY, 256> system{};
    EXPECT_EQ(GetSystemPaletteEntries(screen, 0, 256, system.data()), 256u);
    ReleaseDC(0, screen);
    std::vector<COLORREF> out;
    for (int i = 0; i < 256; ++i)
        if (i < 10 || i >= 246)
            out.push_back(RGB(system[i].peRed, system[i].peGreen, system[i].peBlue));
    return out;
}

// Each test gets a shown main window, an unrelated top-level window and a publication window that
// is a child of the main one. The palette, the services and the two window registrations are
// shared by the whole process, so SetUp clears or sets them and TearDown takes them back.
class AppPaletteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetAppPalette();
        PubColors().clear();
        Calls() = HookCalls{};
        // Counted after the reset, so a palette left by an earlier test is not part of the
        // baseline that TearDown and the rebuild test compare with.
        palettesBefore = lc::win::CountPalettes();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "AppPaletteTestWindow";
        RegisterClassA(&wc);  // once per process; later calls find it registered
        main = CreateWindowExA(0, "AppPaletteTestWindow", "main", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, 0, 0,
                               0, nullptr);
        other = CreateWindowExA(0, "AppPaletteTestWindow", "other", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, 0,
                                0, 0, nullptr);
        pub = CreateWindowExA(0, "AppPaletteTestWindow", "pub", WS_CHILD | WS_VISIBLE, 0, 0,
                              100, 50, main, 0, 0, nullptr);
        ASSERT_NE(main, 0u);
        ASSERT_NE(other, 0u);
        ASSERT_NE(pub, 0u);
        // The publication window is a child and becomes visible only when its parent is shown; the
        // invalidation checks need it visible.
        ShowWindow(main, SW_SHOWNORMAL);
        SetMainWindow(main);
        SetPubWindow(pub);
        // Creating and showing the windows leaves an update region. It is cleared here so that
        // TakePageViewInvalidated reports only what the palette code invalidates.
        ValidateRect(pub, nullptr);
        UnregisterAllServices();
        // The quiet double fills the whole table and the test replaces the one entry it needs; the
        // palette services below are built the same way.
        ColorServices colors = servicetest::QuietColor();
        colors.getColorRGB = &PubColorAt;
        ASSERT_EQ(RegisterServices(colors), lc::kNoErr);
        PaletteServices palettes = servicetest::QuietPalettes();
        palettes.redrawColorsPalette = [] { ++Calls().colorsPalette; };
        ASSERT_EQ(RegisterServices(palettes), lc::kNoErr);
        AppPaletteHooks hooks;
        hooks.refreshImageTables = [](HDC) { ++Calls().imageTables; };
        SetAppPaletteHooks(hooks);
    }
    void TearDown() override
    {
        // The palette has to go before the count is compared, or the check would count the palette
        // of the test itself.
        ResetAppPalette();
        EXPECT_EQ(lc::win::CountPalettes(), palettesBefore) << "the palette is freed";
        UnregisterAllServices();
        SetPubWindow(0);
        SetMainWindow(0);
        // The child goes first: destroying the main window destroys its children as well, and the
        // handle in pub would then be stale.
        DestroyWindow(pub);
        DestroyWindow(main);
        DestroyWindow(other);
    }

    // Whether the publication window's page waits to be drawn again (and no longer after).
    bool TakePageViewInvalidated() const
    {
        RECT r{};
        // GetUpdateRect only looks at the update region and does not clear it. The ValidateRect
        // after it does, so a second call answers false until something invalidates the window
        // again.
        const bool invalid = GetUpdateRect(pub, &r, FALSE) != FALSE;
        ValidateRect(pub, nullptr);
        return invalid;
    }

    // Application entry i (palette index i + 10) of the built palette.
    static COLORREF AppEntry(int i)
    {
        PALETTEENTRY e{};
        EXPECT_EQ(GetPaletteEntries(GetAppPalette(), static_cast<UINT>(i + 10), 1, &e), 1u);
        return RGB(e.peRed, e.peGreen, e.peBlue);
    }
    static std::vector<COLORREF> AppEntries()
    {
        std::vector<COLORREF> out;
        // The entries cover palette indices 10 to 245, everything between the two static ends.
        for (int i = 0; i < kAppPaletteEntryCount; ++i)
            out.push_back(AppEntry(i));
        return out;
    }
    static bool IsStatic(COLORREF c)
    {
        for (COLORREF s : StaticColors())
            if (s == c)
                return true;
        return false;
    }

    int palettesBefore = 0;
    HWND main = 0;
    HWND other = 0;
    HWND pub = 0;
};

// Entries are filled in a fixed order: two near-black blues, the publication's colours, the greys,
// then the cube. The list holds 22 colours, 20 of them static, so just two take entries (2 and 3),
// the greys take 4 to 19 and the cube starts at 20.
TEST_F(AppPaletteTest, BuildTakesPublicationColoursThenGreysAndKeepsTheStaticEnds)
{
    // Every static colour is in the list, and takes no entry.
    PubColors() = {RGB(10, 20, 30)};
    for (COLORREF s : StaticColors())
        PubColors().push_back(s);
    PubColors().push_back(RGB(40, 50, 60));
    ASSERT_EQ(BuildAppPalette(main, 1), 0);
    ASSERT_NE(GetAppPalette(), 0u);
    // With a count of 0 and no buffer, GetPaletteEntries answers the size of the palette.
    ASSERT_EQ(GetPaletteEntries(GetAppPalette(), 0, 0, nullptr), 256u);

    EXPECT_EQ(AppEntry(0), RGB(0, 0, 1));
    EXPECT_EQ(AppEntry(1), RGB(0, 0, 2));
    EXPECT_EQ(AppEntry(2), RGB(10, 20, 30));
    EXPECT_EQ(AppEntry(3), RGB(40, 50, 60));
    // Sixteen greys 15 apart below white.
    for (int g = 0; g < 16; ++g)
        EXPECT_EQ(AppEntry(4 + g), RGB(240 - 15 * g, 240 - 15 * g, 240 - 15 * g)) << g;
    // Then the cube, from its top corner (white itself being static).
    EXPECT_EQ(AppEntry(20), RGB(255, 255, 203));

    const std::vector<COLORREF> entries = AppEntries();
    for (int i = 0; i < kAppPaletteEntryCount; ++i)
        EXPECT_FALSE(IsStatic(entries[i])) << "application entry " << i;

    std::array<PALETTEENTRY, 256> all{};
    ASSERT_EQ(GetPaletteEntries(GetAppPalette(), 0, 256, all.data()), 256u);
    const std::vector<COLORREF> statics = StaticColors();
    // StaticColors is packed: its first ten belong at indices 0 to 9 and its last ten at 246 to
    // 255, hence the two offsets.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(RGB(all[i].peRed, all[i].peGreen, all[i].peBlue), statics[i]) << i;
        EXPECT_EQ(RGB(all[246 + i].peRed, all[246 + i].peGreen, all[246 + i].peBlue),
                  statics[10 + i])
            << 246 + i;
    }
}

TEST_F(AppPaletteTest, ManyPublicationColoursFillEveryEntry)
{
    // Red wraps after 256 colours and green then steps up, so all 300 stay distinct: number 0 is
    // (0, 1, 77) and number 256 is (0, 2, 77).
    for (int i = 0; i < 300; ++i)
        PubColors().push_back(RGB(i % 256, 1 + i / 256, 77));
    ASSERT_EQ(BuildAppPalette(main, 1), 0);
    const std::vector<COLORREF> entries = AppEntries();
    // Entries 2 to 235 take the first 234 colours and the other 66 find no room. The loop starts
    // at 2 because the first two entries are fixed.
    for (int i = 2; i < kAppPaletteEntryCount; ++i)
        ASSERT_EQ(entries[i], PubColors()[i - 2]) << "entry " << i << ": no greys, no cube";
}

TEST_F(AppPaletteTest, ACubeShortOfEntriesIsCompletedWithComplements)
{
    // 200 colours and 16 greys leave 18 entries: a 3 x 3 x 2 cube, 8 of whose corners are
    // static colours; the last 8 entries are complements of the cube's, walking backwards.
    for (int i = 0; i < 200; ++i)
        PubColors().push_back(RGB(i, 1, 77));
    ASSERT_EQ(BuildAppPalette(main, 1), 0);
    // Red varies slowest and blue fastest, with red and green at 255, 126 and 0 and blue at 255
    // and 0. Corners made of 0 and 255 alone are static and skipped, which leaves ten: two with
    // red 255, six with red 126 and two with red 0. They follow 2 + 200 + 16 = 218 earlier
    // entries.
    const std::vector<COLORREF> cube = {
        RGB(255, 126, 255), RGB(255, 126, 0), RGB(126, 255, 255), RGB(126, 255, 0),
        RGB(126, 126, 255), RGB(126, 126, 0), RGB(126, 0, 255),   RGB(126, 0, 0),
        RGB(0, 126, 255),   RGB(0, 126, 0)};
    const std::vector<COLORREF> entries = AppEntries();
    for (std::size_t j = 0; j < cube.size(); ++j)
        EXPECT_EQ(entries[218 + j], cube[j]) << "cube entry " << j;
    // Entry 228 is made from entry 227, (0, 126, 0) giving (255, 129, 255), and entry 235 from
    // entry 220, (126, 255, 255) giving (129, 0, 0).
    for (int j = 0; j < 8; ++j) {
        const COLORREF source = entries[227 - j];
        EXPECT_EQ(entries[228 + j], RGB(255 - GetRValue(source), 255 - GetGValue(source),
                                        255 - GetBValue(source)))
            << "complement " << j;
    }
}

TEST_F(AppPaletteTest, RebuildReplacesEntriesInTheSamePaletteAndBuildZeroFreesIt)
{
    PubColors() = {RGB(10, 20, 30)};
    ASSERT_EQ(BuildAppPalette(main, 1), 0);
    // The handle is kept to show that a second build changes the entries in place: a DC or caller
    // holding it sees the new colours, and the palette count stays one above the baseline.
    const HPALETTE palette = GetAppPalette();
    PubColors() = {RGB(99, 98, 97)};
    ASSERT_EQ(BuildAppPalette(main, 1), 0);
    EXPECT_EQ(GetAppPalette(), palette);
    EXPECT_EQ(AppEntry(2), RGB(99, 98, 97));
    EXPECT_EQ(lc::win::CountPalettes(), palettesBefore + 1);

    // A build with 0 still answers 0, as a successful build does, so the answer alone does not
    // tell whether there is a palette; GetAppPalette does.
    EXPECT_EQ(BuildAppPalette(main, 0), 0);
    EXPECT_EQ(GetAppPalette(), 0u);
    EXPECT_EQ(lc::win::CountPalettes(), palettesBefore);
    EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 0u) << "the old handle is stale";
}

TEST_F(AppPaletteTest, EntriesAndPaletteRelativeColours)
{
    const HDC screen = GetDC(0);
    EXPECT_EQ(ToPaletteColor(RGB(1, 2, 3), 0), RGB(1, 2, 3)) << "no palette yet";
    EXPECT_EQ(SetAppPaletteEntry(5, 1, 2, 3), CLR_INVALID) << "no palette yet";
    ASSERT_EQ(BuildAppPalette(main, 1), 0);

    // PALETTERGB sets a flag in the high byte, so this value differs from the plain RGB. It comes
    // back when no DC is given; a true-colour DC gets the plain colour.
    EXPECT_EQ(ToPaletteColor(RGB(1, 2, 3), 0), PALETTERGB(1, 2, 3));
    EXPECT_EQ(ToPaletteColor(RGB(1, 2, 3), screen), RGB(1, 2, 3)) << "a true-colour device";

    EXPECT_EQ(SetAppPaletteEntry(5, 11, 22, 33), PALETTERGB(11, 22, 33));
    EXPECT_EQ(AppEntry(5), RGB(11, 22, 33));
    EXPECT_EQ(SetAppPaletteEntry(235, 7, 8, 9), PALETTERGB(7, 8, 9));
    EXPECT_EQ(AppEntry(235), RGB(7, 8, 9));
    const std::vector<COLORREF> before = AppEntries();
    // With the offset of 10, entries -1 and 236 would be palette indices 9 and 246, the nearest
    // static colours. Both are read back below to show that they were not overwritten.
    EXPECT_EQ(SetAppPaletteEntry(-1, 1, 1, 1), CLR_INVALID);
    EXPECT_EQ(SetAppPaletteEntry(236, 1, 1, 1), CLR_INVALID);
    EXPECT_EQ(AppEntries(), before);
    PALETTEENTRY ends[2]{};
    ASSERT_EQ(GetPaletteEntries(GetAppPalette(), 9, 1, &ends[0]), 1u);
    ASSERT_EQ(GetPaletteEntries(GetAppPalette(), 246, 1, &ends[1]), 1u);
    EXPECT_NE(RGB(ends[0].peRed, ends[0].peGreen, ends[0].peBlue), RGB(1, 1, 1));
    EXPECT_NE(RGB(ends[1].peRed, ends[1].peGreen, ends[1].peBlue), RGB(1, 1, 1));

    // Realizing selects the palette into the DC.
    EXPECT_EQ(RealizeAppPalette(screen), 0u);
    // SelectPalette answers the palette that was selected before, which shows what
    // RealizeAppPalette left in the DC. It also takes the palette out before the DC is released.
    EXPECT_EQ(SelectPalette(screen, 0, FALSE), GetAppPalette());
    ReleaseDC(0, screen);
}

TEST_F(AppPaletteTest, SuspendFlag)
{
    struct Case {
        int mode;
        int answer;
        int after;
    };
    // The rows depend on their order, since each starts from the flag the row before left. Mode 1
    // sets it, 2 clears it, 4 flips it, and 3 leaves a set flag set. The answer is the flag before
    // the call: the first 4 answers 1 and leaves 0, the second answers 0 and leaves 1. The last
    // row leaves it clear for later tests.
    const Case cases[] = {{0, 0, 0}, {1, 0, 1}, {1, 1, 1}, {3, 1, 1}, {4, 1, 0},
                          {4, 0, 1}, {2, 1, 0}, {2, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(SetPaletteSuspended(c.mode), c.answer);
        // Mode 0 only reads, so this check does not disturb the next row.
        EXPECT_EQ(SetPaletteSuspended(0), c.after);
    }
}

TEST_F(AppPaletteTest, RebuildOnATrueColourDisplayRefreshesOnlyTheImageTables)
{
    // The counts below hold only for a display without a hardware palette, so that is checked
    // first.
    EXPECT_FALSE(IsPaletteDisplay());
    PubColors() = {RGB(10, 20, 30)};
    RebuildAppPalette(main);
    ASSERT_NE(GetAppPalette(), 0u);
    EXPECT_EQ(AppEntry(2), RGB(10, 20, 30));
    EXPECT_EQ(Calls().colorsPalette, 0);
    EXPECT_FALSE(TakePageViewInvalidated());
    EXPECT_EQ(Calls().imageTables, 1);
}

TEST_F(AppPaletteTest, PaletteMessages)
{
    // Only the main window answers a new-palette query; it builds the palette.
    EXPECT_EQ(OnPaletteMessage(other, WM_QUERYNEWPALETTE, 0), 0);
    EXPECT_EQ(GetAppPalette(), 0u);
    EXPECT_EQ(OnPaletteMessage(main, WM_QUERYNEWPALETTE, 0), TRUE);
    EXPECT_NE(GetAppPalette(), 0u);
    EXPECT_EQ(Calls().colorsPalette, 0) << "nothing changed on a true-colour screen";
    EXPECT_EQ(Calls().imageTables, 1);

    // A change made by the main window itself is no foreign change.
    OnPaletteMessage(main, WM_PALETTECHANGED, static_cast<WPARAM>(main));
    // Any later message would act on a noted change, so an ordinary WM_PAINT shows that none was
    // noted.
    OnPaletteMessage(main, WM_PAINT, 0);
    EXPECT_EQ(Calls().colorsPalette, 0);

    // Another window's change: the next message of the main window (any message) rebuilds,
    // refreshes the colours palette and the page view, once; other windows do not.
    PubColors() = {RGB(77, 66, 55)};
    // For WM_PALETTECHANGED, wParam names the window that caused the change. The main window only
    // notes it here; the rebuild waits for its next message.
    OnPaletteMessage(main, WM_PALETTECHANGED, static_cast<WPARAM>(other));
    EXPECT_EQ(OnPaletteMessage(other, WM_PAINT, 0), 0);
    EXPECT_EQ(Calls().colorsPalette, 0);
    OnPaletteMessage(main, WM_PAINT, 0);
    EXPECT_EQ(Calls().colorsPalette, 1);
    EXPECT_TRUE(TakePageViewInvalidated());
    // One refresh came from the new-palette query and one from this rebuild.
    EXPECT_EQ(Calls().imageTables, 2);
    EXPECT_EQ(AppEntry(2), RGB(77, 66, 55));
    OnPaletteMessage(main, WM_PAINT, 0);
    EXPECT_EQ(Calls().colorsPalette, 1) << "the note is cleared";
    EXPECT_FALSE(TakePageViewInvalidated());
}

TEST_F(AppPaletteTest, NearestVisibleColourOnATrueColourDcIsTheColour)
{
    const HDC screen = GetDC(0);
    for (COLORREF c : {RGB(0, 0, 0), RGB(254, 255, 255), RGB(255, 255, 255), RGB(12, 200, 3)})
        EXPECT_EQ(NearestVisibleColor(screen, c), c);
    ReleaseDC(0, screen);
}

TEST(AppPaletteDarken, DarkensUntilTheDeviceNoLongerShowsWhite)
{
    // A device that shows every colour whose channels are all 200 or more as white.
    const auto pale = [](COLORREF c) {
        // The colour is handed back as it came, high byte included, which lets the palette flag
        // reach the result in the last row.
        return GetRValue(c) >= 200 && GetGValue(c) >= 200 && GetBValue(c) >= 200
                   ? RGB(255, 255, 255)
                   : c;
    };
    struct Case {
        COLORREF color;
        COLORREF expected;
        const char* what;
    };
    // In the first row 250, 255, 230 drop by 5, 5 and 25 to (245, 250, 205), still shown as white.
    // They then drop by 10, 5 and 50 to (235, 245, 155), where blue is below 200 and the loop
    // stops.
    const Case cases[] = {
        {RGB(250, 255, 230), RGB(235, 245, 155), "two steps: 255 drops by 5, others by 255 - c"},
        {RGB(255, 255, 255), RGB(175, 175, 175), "white: 250, 245, 235, 215, 175"},
        {RGB(100, 250, 250), RGB(100, 250, 250), "already visible"},
        {PALETTERGB(255, 255, 210), PALETTERGB(250, 250, 165), "the palette flag is kept"},
    };
    // The result is what the device shows, not the darkened input. That is why the check after
    // this loop expects white although the darkening there has reached black.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DarkenUntilVisible(c.color, pale), c.expected);
    }
    // A device that shows everything as white: the loop ends at black.
    EXPECT_EQ(DarkenUntilVisible(RGB(250, 250, 250), [](COLORREF) { return RGB(255, 255, 255); }),
              RGB(255, 255, 255));
}

}  // namespace
