/*
 * Finds pop-up menus by number, changes items by position or command, and swaps the text of two
 * ranges of items for drawn pictures. The number search walks the menu tree first and falls back
 * to a small table of places for menus that start empty. For pictures, one canvas draws each
 * bitmap, the item's text and the bitmap go into a shared list, and a flag word records which set
 * is in. Removal reads that list to restore the texts, then deletes the bitmaps and clears the
 * flags, so installing must come before it and a later install starts afresh.
 */
#include "app/MenuServices.h"

#include "app/framework/MeasureField.h"
#include "app/framework/PopupLists.h"
#include "app/MenuDispatch.h"

#include "foundation/ResourceStrings.h"
#include "platform/toolbox/Menus.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/ListControls.h"
#include "platform/win/Menu.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Sub-menus nest this deep at most in the searches here.
constexpr int kMaxMenuDepth = 32;
// Item texts compared by FindMenuItemByText.
constexpr int kCompareTextSize = 129;

// Tests each pop-up before descending into it, so an outer menu wins over one nested inside it
// with the same number. Only pop-ups below `menu` are candidates, not `menu` itself.
HMENU FindByNumber(HMENU menu, std::uint16_t number, int depth)
{
    if (depth > kMaxMenuDepth)
        return 0;
    // The count is -1 for an invalid handle, in which case the loop does not run and the answer is
    // 0.
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        const HMENU sub = GetSubMenu(menu, i);
        if (!sub)
            continue;
        if (lc::toolbox::MenuNumberOf(sub) == number)
            return sub;
        if (const HMENU inner = FindByNumber(sub, number, depth + 1))
            return inner;
    }
    return 0;
}

// The menus that start empty: where each sits. With `anchor` a sibling pop-up of that number
// and `step` -1 / +1 the pop-up before / after it; with `step` 0 `anchor` is the menu holding
// it as its last pop-up.
struct RunTimeMenu {
    std::uint16_t number;
    std::uint16_t anchor;
    int step;
};
constexpr std::array<RunTimeMenu, 4> kRunTimeMenus{{
    {21, 22, -1},
    {28, 27, +1},
    {60, 7, 0},
    {82, 8, 0},
}};

// The parent of the pop-up `child` below `menu`, and the child's position there.
HMENU FindParentOf(HMENU menu, HMENU child, int* position, int depth)
{
    if (depth > kMaxMenuDepth)
        return 0;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        const HMENU sub = GetSubMenu(menu, i);
        if (!sub)
            continue;
        // `*position` is written only on a match, and it then belongs to the menu returned, which
        // may be several levels below the starting one.
        if (sub == child) {
            *position = i;
            return menu;
        }
        if (const HMENU parent = FindParentOf(sub, child, position, depth + 1))
            return parent;
    }
    return 0;
}

// Looks up the anchor with FindByNumber, not FindMenuHandle, so an anchor must be recognizable by
// its own number. For 28, if anchor 27 sits at position 3 of its parent, the answer is the pop-up
// at position 4. A neighbour that is a plain item, or lies outside the parent, gives 0.
HMENU FindRunTimeMenu(HMENU bar, const RunTimeMenu& entry)
{
    const HMENU anchor = FindByNumber(bar, entry.anchor, 0);
    if (!anchor)
        return 0;
    HMENU found = 0;
    if (entry.step == 0) {
        // Walks back from the end because plain items may follow the last pop-up; GetSubMenu
        // answers 0 for those and the loop goes on.
        for (int i = GetMenuItemCount(anchor) - 1; i >= 0 && !found; --i)
            found = GetSubMenu(anchor, i);
    } else {
        int position = -1;
        const HMENU parent = FindParentOf(bar, anchor, &position, 0);
        if (parent)
            found = GetSubMenu(parent, position + entry.step);
    }
    // Once filled, such a menu may show another group's number (a long style menu's first
    // command sits at the end of its overflow chain), so its place decides.
    return found;
}

// Turns a position from 1 into the index from 0 that the menu calls take: 1 becomes 0. Callers
// refuse positions below 1 first, since 0 would wrap to the largest UINT.
UINT PositionOf(int position)
{
    return static_cast<UINT>(position - 1);
}

int Code(BOOL ok)
{
    return ok ? 0 : -1;
}

}  // namespace

// ---- menus by number ---------------------------------------------------------------------------

HMENU FindMenuHandle(HMENU bar, std::uint16_t number)
{
    // A negative count marks a handle that is not a menu. The place table is consulted only after
    // the search by number fails, so a filled menu that shows its own number is found directly.
    if (number == 0 || GetMenuItemCount(bar) < 0)
        return 0;
    if (const HMENU found = FindByNumber(bar, number, 0))
        return found;
    for (const RunTimeMenu& entry : kRunTimeMenus)
        if (entry.number == number)
            return FindRunTimeMenu(bar, entry);
    return 0;
}

HMENU GetMenuHandle(std::uint16_t number)
{
    return FindMenuHandle(lc::toolbox::MainMenuBar(), number);
}

// ---- items ---------------------------------------------------------------------------------------

int GetMenuItemTextAt(HMENU menu, int position, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    // Cleared before the position is checked, so a caller that ignores the result still has an
    // empty string.
    buffer[0] = '\0';
    if (position < 1)
        return 0;
    return GetMenuStringA(menu, PositionOf(position), buffer, size, MF_BYPOSITION);
}

int SetMenuItemText(HMENU menu, std::uint16_t command, const char* text)
{
    const UINT state = GetMenuState(menu, command, MF_BYCOMMAND);
    if (state == kNoMenuItem)
        return -1;
    // ModifyMenuA replaces the item's whole state, so the grey, disabled and check bits must be
    // passed again or they would be lost.
    const UINT kept = state & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    return Code(ModifyMenuA(menu, command, MF_BYCOMMAND | MF_STRING | kept, command, text));
}

int RemoveMenuItemAt(HMENU menu, int position)
{
    if (position < 1)
        return -1;
    // RemoveMenu detaches a sub-menu without destroying it, so its handle stays valid. The items
    // after the removed one move up by one position.
    return Code(RemoveMenu(menu, PositionOf(position), MF_BYPOSITION));
}

int AppendMenuItem(HMENU menu, const char* text, std::uint32_t n)
{
    // Zero stands for no command; without this test n - 1 would wrap to the largest 32-bit value.
    if (n == 0)
        return -1;
    return Code(AppendMenuA(menu, MF_STRING, n - 1, text));
}

int EnableMenuItemBy(HMENU menu, std::uint32_t n, bool enable)
{
    if (n == 0)
        return -1;
    const UINT how = MF_BYCOMMAND | (enable ? MF_ENABLED : (MF_GRAYED | MF_DISABLED));
    // EnableMenuItem answers the previous state, not success, so 0 is a valid result (the item was
    // enabled) and only kNoMenuItem means failure. That is why Code is not used here;
    // CheckMenuItem follows the same convention.
    return EnableMenuItem(menu, n - 1, how) == kNoMenuItem ? -1 : 0;
}

int EnableMenuItemAt(HMENU menu, int position, bool enable)
{
    if (position < 1)
        return -1;
    const UINT how = MF_BYPOSITION | (enable ? MF_ENABLED : (MF_GRAYED | MF_DISABLED));
    return EnableMenuItem(menu, PositionOf(position), how) == kNoMenuItem ? -1 : 0;
}

int CheckMenuItemBy(HMENU menu, std::uint32_t n, bool check)
{
    if (n == 0)
        return -1;
    const UINT how = MF_BYCOMMAND | (check ? MF_CHECKED : MF_UNCHECKED);
    return CheckMenuItem(menu, n - 1, how) == kNoMenuItem ? -1 : 0;
}

int CheckMenuItemAt(HMENU menu, int position, bool check)
{
    if (position < 1)
        return -1;
    const UINT how = MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED);
    return CheckMenuItem(menu, PositionOf(position), how) == kNoMenuItem ? -1 : 0;
}

void FindMenuItemByText(HMENU menu, const char* text, bool* found, int* position)
{
    if (!found)
        return;
    *found = false;
    if (!text)
        return;
    const int count = GetMenuItemCount(menu);
    char itemText[kCompareTextSize];
    for (int i = 0; i < count; ++i) {
        itemText[0] = '\0';
        GetMenuStringA(menu, static_cast<UINT>(i), itemText, sizeof itemText, MF_BYPOSITION);
        // The buffer holds 128 bytes and the NUL, so a longer `text` matches when its first 128
        // bytes do. The first match in order wins.
        if (std::strncmp(itemText, text, kCompareTextSize - 1) == 0) {
            *found = true;
            // Adds to the caller's value: a match on the third item turns 10 into 13. Start from 0
            // to get the plain position; without a match the value is left alone.
            if (position)
                *position += i + 1;
            return;
        }
    }
}

// A lead byte can itself match, because it is compared before its trail byte is skipped. Under
// code page 932, looking for 5C in the bytes 83 5C 5C answers 2: the 5C at offset 1 belongs to the
// character begun by 83. A search for 0 answers -1, as the loop stops at the terminator.
int FindByteInDbcsText(const char* text, std::uint8_t byte)
{
    if (!text)
        return -1;
    for (int i = 0; text[i] != '\0'; ++i) {
        const auto c = static_cast<std::uint8_t>(text[i]);
        if (c == byte)
            return i;
        // The test for the terminator keeps a lead byte at the very end from carrying the index
        // past it.
        if (IsDBCSLeadByte(c) && text[i + 1] != '\0')
            ++i;  // its trail byte is never a match
    }
    return -1;
}

// ---- sample pictures -----------------------------------------------------------------------------

namespace {

// Indexed by command minus kFirstLineSample, so the rows must stay in command order without gaps.
// In each row `total` equals the sum of the stripes, which DrawLineSample needs to centre the
// rule.
constexpr std::array<LineSampleRecord, kLineSampleCount> kLineSamples{{
    {8196, 1, {1}, 0, 0},
    {8197, 1, {1}, 0, 0},
    {8198, 2, {2}, 0, 0},
    {8199, 4, {4}, 0, 0},
    {8200, 6, {6}, 0, 0},
    {8201, 8, {8}, 0, 0},
    {8202, 12, {12}, 0, 0},
    {8203, 4, {1, 2, 1}, 0, 0},
    {8204, 5, {3, 1, 1}, 0, 0},
    {8205, 5, {1, 1, 3}, 0, 0},
    {8206, 6, {1, 1, 2, 1, 1}, 0, 0},
    {8207, 1, {1}, 12, 4},
    {8208, 3, {3}, 12, 4},
    {8209, 6, {6}, 12, 4},
    {8210, 4, {4}, 4, 4},
    {8211, 4, {4}, 4, 4},
}};
// The rule drawn as diamonds.
constexpr std::uint16_t kDiamondSample = 8211;

// Owns its bitmap until RemoveMenuBitmaps deletes it, since a menu does not free the bitmaps of
// its items.
struct InstalledSample {
    std::uint16_t command;
    HBITMAP bitmap;
    std::string text;  // the item's text before it became the picture
};

struct SampleState {
    std::vector<InstalledSample> installed;
};

SampleState& Samples()
{
    static SampleState state;
    return state;
}

// The drawing surface of the pictures: a memory DC, the display's information context, the
// sizes from the DC's text metrics.
class SampleCanvas {
public:
    SampleCanvas()
    {
        // Each early return leaves `m_ok` false, and the destructor releases whatever was made up
        // to then.
        m_dc = CreateCompatibleDC(0);
        m_display = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
        if (!m_dc || !m_display)
            return;
        m_oldFont = SelectObject(m_dc, GetStockObject(DEFAULT_GUI_FONT));
        TEXTMETRICA metrics{};
        if (!GetTextMetricsA(m_dc, &metrics))
            return;
        // With an average character width of 6 and a text height of 13, the width is 84 rounded
        // down to 80, less 4, so 76; the height is 156 / 10 = 15 and the label starts at 1.
        width = (14 * metrics.tmAveCharWidth) / 16 * 16 - 4;
        height = 12 * metrics.tmHeight / 10;
        labelTop = metrics.tmHeight / 10;
        charHeight = metrics.tmHeight;
        charWidth = metrics.tmAveCharWidth;
        const bool colours =
            GetDeviceCaps(m_display, BITSPIXEL) * GetDeviceCaps(m_display, PLANES) > 1;
        m_colours = colours;
        m_background = CreateSolidBrush(colours ? GetSysColor(COLOR_MENU) : RGB(255, 255, 255));
        m_ink = CreateSolidBrush(colours ? GetSysColor(COLOR_MENUTEXT) : RGB(0, 0, 0));
        m_ok = width > 0 && height > 0 && m_background && m_ink;
    }
    ~SampleCanvas()
    {
        if (m_dc) {
            // The old font goes back before the DC is deleted; the brushes are deleted afterwards,
            // when no DC can hold them.
            if (m_oldFont)
                SelectObject(m_dc, m_oldFont);
            DeleteDC(m_dc);
        }
        if (m_display)
            DeleteDC(m_display);
        if (m_background)
            DeleteObject(m_background);
        if (m_ink)
            DeleteObject(m_ink);
    }
    SampleCanvas(const SampleCanvas&) = delete;
    SampleCanvas& operator=(const SampleCanvas&) = delete;

    [[nodiscard]] bool Ok() const { return m_ok; }

    // A new bitmap filled with the background, selected into the DC; 0 when none can be made.
    HBITMAP Begin()
    {
        // Made compatible with the display, not with the memory DC: a new memory DC holds a
        // one-bit bitmap, and anything compatible with it would be monochrome.
        const HBITMAP bitmap = m_colours ? CreateCompatibleBitmap(m_display, width, height)
                                         : CreateBitmap(width, height, 1, 1, nullptr);
        if (!bitmap)
            return 0;
        // The previous bitmap is kept for End, which must follow each successful Begin before the
        // next one starts.
        m_oldBitmap = SelectObject(m_dc, bitmap);
        if (!m_oldBitmap) {
            DeleteObject(bitmap);
            return 0;
        }
        const RECT all{0, 0, width, height};
        FillRect(m_dc, &all, m_background);
        SetBkMode(m_dc, TRANSPARENT);
        SetTextColor(m_dc, m_colours ? GetSysColor(COLOR_MENUTEXT) : RGB(0, 0, 0));
        return bitmap;
    }
    // Frees the new bitmap from the DC, so that it can be handed to the menu or deleted.
    void End() { SelectObject(m_dc, m_oldBitmap); }

    // The label at the left; answers the x where the sample may start.
    LONG Label(const char* text)
    {
        RECT rect{charWidth / 2, labelTop, width, labelTop + charHeight};
        // DT_NOPREFIX draws an ampersand as it stands, which keeps the drawn text in line with the
        // width measured below.
        DrawTextA(m_dc, text, -1, &rect, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
        SIZE size{};
        GetTextExtentPoint32A(m_dc, text, static_cast<int>(std::strlen(text)), &size);
        return rect.left + size.cx + charWidth / 2;
    }
    void CentredLabel(const char* text)
    {
        RECT rect{0, labelTop, width, labelTop + charHeight};
        DrawTextA(m_dc, text, -1, &rect, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    void Frame(const RECT& rect) { FrameRect(m_dc, &rect, m_ink); }
    void Invert(const RECT& rect) { InvertRect(m_dc, &rect); }
    void Fill(const RECT& rect) { FillRect(m_dc, &rect, m_ink); }
    void Fill(const RECT& rect, HBRUSH brush) { FillRect(m_dc, &rect, brush); }
    void Polygon8(const POINT* points)
    {
        const HGDIOBJ oldBrush = SelectObject(m_dc, m_ink);
        // The null pen leaves out the outline, so the shape consists of the ink fill alone.
        const HGDIOBJ oldPen = SelectObject(m_dc, GetStockObject(NULL_PEN));
        Polygon(m_dc, points, 8);
        SelectObject(m_dc, oldPen);
        SelectObject(m_dc, oldBrush);
    }

    LONG width = 0;
    LONG height = 0;
    LONG labelTop = 0;
    LONG charHeight = 0;
    LONG charWidth = 0;

private:
    HDC m_dc = 0;
    HDC m_display = 0;
    HGDIOBJ m_oldFont = 0;
    HGDIOBJ m_oldBitmap = 0;
    HBRUSH m_background = 0;
    HBRUSH m_ink = 0;
    bool m_colours = false;
    bool m_ok = false;
};

// The low byte of the command picks the string: 8196 is 0x2004, so its label is 2476 + 4 = 2480;
// 8450 is 0x2102, which gives 2201 + 2 = 2203.
std::string LabelOf(std::uint32_t strings, std::uint16_t command)
{
    char text[25] = {};
    lc::GetResString(0, strings + (command & 0xFFu), text, sizeof text);
    return text;
}

// Even stripes are inked and odd ones are gaps that only move `y` on. With a canvas 24 high,
// sample 8206 (total 6, stripes 1 1 2 1 1) starts at 9 and fills rows 9, 11-12 and 14. A zero
// stripe ends the rule early.
void DrawLineSample(SampleCanvas& canvas, const LineSampleRecord& sample, LONG left)
{
    const LONG right = canvas.width - 2;
    LONG y = (canvas.height - sample.total) / 2;
    for (std::size_t stripe = 0; stripe < 5 && sample.stripes[stripe] != 0; ++stripe) {
        const LONG bottom = y + sample.stripes[stripe];
        if (stripe % 2 == 0) {
            if (sample.dash == 0) {
                canvas.Fill(RECT{left, y, right, bottom});
            } else {
                for (LONG x = left; x < right; x += sample.dash + sample.gap) {
                    // Cuts the last dash at the right edge, so it may be shorter than the others.
                    const LONG end = std::min<LONG>(x + sample.dash, right);
                    if (sample.command != kDiamondSample) {
                        canvas.Fill(RECT{x, y, end, bottom});
                        continue;
                    }
                    // A third is cut off each corner. For a full 4 by 4 dash dx and dy are 1, and
                    // the outline runs (0,1) (1,0) (3,0) (4,1) (4,3) (3,4) (1,4) (0,3) from the
                    // dash's own corner.
                    const LONG dx = (end - x) / 3;
                    const LONG dy = (bottom - y) / 3;
                    const POINT diamond[8]{{x, y + dy},      {x + dx, y},      {end - dx, y},
                                           {end, y + dy},    {end, bottom - dy},
                                           {end - dx, bottom}, {x + dx, bottom},
                                           {x, bottom - dy}};
                    canvas.Polygon8(diamond);
                }
            }
        }
        y = bottom;
    }
}

// Makes the item of `command` on the main bar the bitmap; false when the menu call fails.
bool PutPicture(HMENU bar, std::uint16_t command, HBITMAP bitmap)
{
    // The text must be read before ModifyMenuA replaces it, as RemoveMenuBitmaps restores the item
    // from this copy.
    char text[256] = {};
    GetMenuStringA(bar, command, text, sizeof text, MF_BYCOMMAND);
    const UINT state = GetMenuState(bar, command, MF_BYCOMMAND);
    if (state == kNoMenuItem ||
        !ModifyMenuA(bar, command,
                     MF_BYCOMMAND | MF_BITMAP | (state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)),
                     command, reinterpret_cast<const char*>(static_cast<UINT_PTR>(bitmap))))
        return false;
    // Recorded only after the menu accepted the bitmap. On false the caller still owns it and must
    // delete it.
    Samples().installed.push_back(InstalledSample{command, bitmap, text});
    return true;
}

// Runs `draw` once for each command from `first` to `last`, both included, on one shared canvas,
// and stops at the first failure.
template <typename DrawOne>
int InstallSet(std::uint16_t flag, std::uint16_t first, std::uint16_t last, DrawOne draw)
{
    if (BitmapMenuFlags() & flag)
        return 0;
    SampleCanvas canvas;
    if (!canvas.Ok())
        return -1;
    const HMENU bar = lc::toolbox::MainMenuBar();
    int result = 0;
    bool any = false;
    for (std::uint16_t command = first; command <= last; ++command) {
        const HBITMAP bitmap = canvas.Begin();
        if (!bitmap) {
            result = -1;
            break;
        }
        draw(canvas, command);
        // Must come before PutPicture: a bitmap still selected into a DC can be neither shown by
        // the menu nor deleted.
        canvas.End();
        if (!PutPicture(bar, command, bitmap)) {
            DeleteObject(bitmap);
            result = -1;
            break;
        }
        any = true;
    }
    // Set even after a partial run, so that the pictures already in are known to need removal.
    // Until then another call for this set answers 0 without drawing.
    if (any)
        BitmapMenuFlags() |= flag;
    return result;
}

}  // namespace

const LineSampleRecord* LineSamples()
{
    return kLineSamples.data();
}

int InstallLineBitmaps()
{
    return InstallSet(kBitmapMenuLine, kFirstLineSample, kLastLineSample,
                      [](SampleCanvas& canvas, std::uint16_t command) {
                          // Drawn first because the rule starts where the label ends, so a longer
                          // label leaves a shorter rule.
                          const LONG left =
                              canvas.Label(LabelOf(kLineLabelStrings, command).c_str());
                          DrawLineSample(canvas, kLineSamples[command - kFirstLineSample], left);
                      });
}

int InstallFillBitmaps()
{
    return InstallSet(
        kBitmapMenuFill, kFirstFillSample, kLastFillSample,
        [](SampleCanvas& canvas, std::uint16_t command) {
            const std::string label = LabelOf(kFillLabelStrings, command);
            const RECT all{0, 0, canvas.width, canvas.height};
            // These two have no separate sample area: the whole picture is the sample. The first
            // gets a frame, the second is inverted after its label is drawn, so the label changes
            // colour along with the ground.
            if (command == kFirstFillSample || command == kFirstFillSample + 1) {
                canvas.CentredLabel(label.c_str());
                if (command == kFirstFillSample)
                    canvas.Frame(all);
                else
                    canvas.Invert(all);
                return;
            }
            const LONG left = canvas.Label(label.c_str());
            const RECT sample{left, 1, canvas.width - 1, canvas.height - 1};
            // Fill items 8452 + i: 10 %, 20 %, 30 %, 40 %, 60 %, 80 %, horizontal and vertical
            // lines.
            const HBRUSH brush = CreateShadeBrush(command - kFirstFillSample - 2);
            if (brush) {
                canvas.Fill(sample, brush);
                DeleteObject(brush);
            }
            canvas.Frame(sample);
        });
}

void RemoveMenuBitmaps(HMENU menu)
{
    SampleState& state = Samples();
    for (const InstalledSample& sample : state.installed) {
        const UINT current = GetMenuState(menu, sample.command, MF_BYCOMMAND);
        // Only an item that is still a picture is put back; one that was removed or given another
        // text in the meantime is left as it is.
        if (current != kNoMenuItem && (current & MF_BITMAP))
            ModifyMenuA(menu, sample.command,
                        MF_BYCOMMAND | MF_STRING |
                            (current & (MF_GRAYED | MF_DISABLED | MF_CHECKED)),
                        sample.command, sample.text.c_str());
        // Follows the ModifyMenuA call, so the item has stopped using the bitmap by the time it is
        // destroyed.
        DeleteObject(sample.bitmap);
    }
    state.installed.clear();
    // The list holds the pictures of both sets, so both flags go together once it is emptied.
    BitmapMenuFlags() = 0;
}

void RemoveMainMenuBitmaps()
{
    RemoveMenuBitmaps(lc::toolbox::MainMenuBar());
}

HBITMAP SampleBitmapOf(std::uint16_t command)
{
    for (const InstalledSample& sample : Samples().installed)
        if (sample.command == command)
            return sample.bitmap;
    return 0;
}
