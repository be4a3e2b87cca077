/*
 * Draws a strip of master and page icons, scrolls it with two arrow buttons and turns presses on
 * it into page changes. PTWndProc is the way in: painting goes to PaintPageIconBar, presses go to
 * PageIconBarClick, and the id a left or middle press names goes on to TurnToPageFromBar.
 * DrawPageIconRange works out which pages fit and where they start, and stores that in the current
 * publication's bar state. Drawing one page icon, placing the arrows and finding the icon under a
 * press read that stored layout, so a range has to be laid out before them. The font, hooks, poll
 * and pressed-arrow bits are globals, not kept per publication.
 */
#include "view/PageIconBar.h"

#include "view/ButtonFace.h"
#include "view/DrawPipeline.h"
#include "view/MouseTracking.h"
#include "view/WindowChildren.h"

#include "foundation/ResourceStrings.h"

#include "platform/win/Clock.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/Menu.h"
#include "platform/win/MenuResources.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"
#include "store/services/ShellServices.h"
#include "store/services/ToolsServices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::uint16_t kOptionDoubleSided = 0x0001;
// Tested apart from the double-sided bit: facing pages decide which icons are lit together,
// double-sided how many master cells there are.
constexpr std::uint16_t kOptionFacing = 0x0002;

// Held by value; each pointer is tested before it is called, so a partly filled set works.
PageIconBarHooks g_hooks;
RulerDragPoll g_poll = nullptr;
std::int16_t g_alternateSet = 0;
// Also picks how DrawGlyph works: with a font set, icons are its characters; with 0 they are drawn
// as polygons. The handle is used as it stands, so it must outlive its use here.
HFONT g_font = 0;
// Made the first time numbers are written without a font handed over, then reused.
HFONT g_ownFont = 0;
// Which arrow is drawn pressed: bit 0 the one towards the start, bit 1 the one towards the end.
std::uint16_t g_arrowPressed = 0;

const DocumentState& Pub()
{
    return CurrentPub();
}
bool DoubleSided()
{
    return (Pub().settings.options & kOptionDoubleSided) != 0;
}
bool Facing()
{
    return (Pub().settings.options & kOptionFacing) != 0;
}
bool RightToLeft()
{
    return (Pub().settings.pageSideBits & kPageSideRightToLeft) != 0;
}
bool MastersShown()
{
    return IsOnMasterPage(Pub().settings);
}
// At least 1, because DrawPageIconRange and PageIconBarClick divide by it.
int IconWidth()
{
    return std::max<int>(GetPubWindowMetrics().pageIconWidth, 1);
}
// Falls back to the system's horizontal scroll bar height while the metric is zero or negative.
int BandHeight()
{
    const int h = GetPubWindowMetrics().iconBarHeight;
    return h > 0 ? h : GetSystemMetrics(SM_CYHSCROLL);
}
HWND Bar()
{
    return Pub().windowParts.iconBar;
}
// 0 without a bar window. DrawPageIconRange then finds no room and stores an empty range for any
// publication that has pages.
int ClientWidth()
{
    RECT r{};
    if (Bar() != 0)
        GetClientRect(Bar(), &r);
    return r.right;
}
int ClientHeight()
{
    RECT r{};
    if (Bar() != 0)
        GetClientRect(Bar(), &r);
    return r.bottom;
}
HFONT NumberFont()
{
    if (g_font != 0)
        return g_font;
    if (g_ownFont == 0)
        g_ownFont =
            CreateFontA(-9, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, VARIABLE_PITCH, "Sans");
    return g_ownFont;
}

// One glyph of the icon set at x: from the icon font when there is one, else drawn here in a
// cell `IconWidth()` wide and the bar's height high. Pages are sheets with a turned corner on
// their outer side, masters sheets with a second sheet behind them, a highlighted icon filled
// black; arrows are triangles.
void DrawGlyph(HDC dc, int glyph, int x, bool opaque)
{
    // Codes from 139 up are folded back before drawing, so 139 is drawn as 33.
    if (glyph >= kGlyphLeftMaster + kGlyphAlternateSet)
        glyph -= kGlyphAlternateSet;
    if (g_font != 0) {
        // The icon font's glyph of that code.
        const char code = static_cast<char>(glyph);
        const HGDIOBJ oldFont = SelectObject(dc, g_font);
        const int oldMode = SetBkMode(dc, opaque ? OPAQUE : TRANSPARENT);
        const COLORREF oldBk = SetBkColor(dc, RGB(255, 255, 255));
        const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
        TextOutA(dc, x, 0, &code, 1);
        // What the DC held is put back in reverse order, as callers go on using the same DC after
        // the glyph.
        SetTextColor(dc, oldText);
        SetBkColor(dc, oldBk);
        SetBkMode(dc, oldMode);
        SelectObject(dc, oldFont);
        return;
    }
    const int w = IconWidth();
    // With at least 4 pixels the sheet's bottom (h - 2) cannot rise above its top (2).
    const int h = std::max(ClientHeight(), 4);
    const HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    // Clearing the cell first wipes an earlier highlighted sheet. Without it the glyph goes over
    // what is there.
    if (opaque) {
        RECT cell{x, 0, x + w, h};
        FillRect(dc, &cell, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    if (glyph == kGlyphArrowStart || glyph == kGlyphArrowEnd) {
        const int midY = h / 2;
        const int left = x + 2;
        const int right = x + std::max(w * 3 / 4 - 2, 4);
        POINT tri[3];
        if (glyph == kGlyphArrowStart)
            tri[0] = {left, midY}, tri[1] = {right, midY - 3}, tri[2] = {right, midY + 3};
        else
            tri[0] = {right, midY}, tri[1] = {left, midY - 3}, tri[2] = {left, midY + 3};
        const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
        Polygon(dc, tri, 3);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        return;
    }
    // The highlighted codes are 35, 36, 39 and 40. Taking 2 off gives the plain code that decides
    // the shape: 40 becomes 38, a right-hand page.
    const bool highlighted = glyph == kGlyphLeftMaster + kGlyphHighlight ||
                             glyph == kGlyphRightMaster + kGlyphHighlight ||
                             glyph == kGlyphLeftPage + kGlyphHighlight ||
                             glyph == kGlyphRightPage + kGlyphHighlight;
    const int base = highlighted ? glyph - kGlyphHighlight : glyph;
    const bool master = base == kGlyphLeftMaster || base == kGlyphRightMaster;
    const bool leftHand = base == kGlyphLeftMaster || base == kGlyphLeftPage;
    const int l = x + 3;
    const int r = x + w - 3;
    const int t = 2;
    const int b = h - 2;
    // Size of the turned corner: a cell 20 wide has a sheet 14 wide, so the corner takes 14 / 3 =
    // 4 pixels.
    const int c = std::max((r - l) / 3, 2);
    // The null brush leaves the inside of a transparent icon untouched, so only its outline is
    // drawn.
    const HGDIOBJ oldBrush =
        SelectObject(dc, GetStockObject(highlighted ? BLACK_BRUSH : opaque ? WHITE_BRUSH
                                                                           : NULL_BRUSH));
    // Drawn before the front sheet, which is then filled over it and leaves mainly the outer edge
    // in sight.
    if (master) {
        // The sheet behind.
        if (leftHand)
            Rectangle(dc, l - 2, t + 2, r - 2, b + 1);
        else
            Rectangle(dc, l + 2, t + 2, r + 2, b + 1);
    }
    POINT sheet[5];
    if (leftHand) {
        sheet[0] = {l + c, t};
        sheet[1] = {r, t};
        sheet[2] = {r, b};
        sheet[3] = {l, b};
        sheet[4] = {l, t + c};
    } else {
        sheet[0] = {l, t};
        sheet[1] = {r - c, t};
        sheet[2] = {r, t + c};
        sheet[3] = {r, b};
        sheet[4] = {l, b};
    }
    Polygon(dc, sheet, 5);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
}

// The arrow buttons, over the bottom band: the one towards the start left of the page room,
// the other right of it.
RECT ArrowRect(bool towardsStart)
{
    // Both rectangles hang on the stored iconsX and roomWidth, so they match the icons last laid
    // out.
    const PageIconBarState s = GetPageIconBarState();
    const int w = IconWidth();
    const int top = ClientHeight() - BandHeight();
    // With icons 20 wide, -61 / 4 rounds to -15: the button runs from iconsX - 15 to iconsX + 1,
    // 16 pixels. The other one is also 16 wide (61 / 4 + 1).
    if (towardsStart)
        return RECT{s.iconsX + (-3 * w - 1) / 4, top, s.iconsX + 1, ClientHeight()};
    return RECT{s.iconsX + s.roomWidth, top, s.iconsX + s.roomWidth + (3 * w + 1) / 4 + 1,
                ClientHeight()};
}

void DrawArrowFace(HDC dc, bool towardsStart, bool pressed)
{
    const RECT r = ArrowRect(towardsStart);
    DrawButtonFace(dc, pressed ? kButtonFacePressed : 0, r, nullptr, 0);
    // The arrow over the face, centred.
    const int glyph = towardsStart ? kGlyphArrowStart : kGlyphArrowEnd;
    // A pressed arrow moves one pixel down and right with its face.
    const int midY = (r.top + r.bottom) / 2 + (pressed ? 1 : 0);
    const int cx = (r.left + r.right) / 2 + (pressed ? 1 : 0);
    POINT tri[3];
    if (glyph == kGlyphArrowStart)
        tri[0] = {cx - 2, midY}, tri[1] = {cx + 1, midY - 3}, tri[2] = {cx + 1, midY + 3};
    else
        tri[0] = {cx + 2, midY}, tri[1] = {cx - 1, midY - 3}, tri[2] = {cx - 1, midY + 3};
    const HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Polygon(dc, tri, 3);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
}

// The other page of the spread of an even page with facing pages (0: none).
std::int16_t SpreadPartner(std::int16_t page)
{
    // Page 4 gives 5, but page 5 gives 0, so a spread is named by its even page. The result may
    // lie past the last page; DrawPageIcon skips ids outside the shown range.
    if (!Facing() || IsMasterIconId(page) || page <= 0 || (page % 2) != 0)
        return 0;
    return static_cast<std::int16_t>(page + 1);
}

std::uint16_t PollButtons(HWND window, ShortPoint* at)
{
    if (g_poll != nullptr)
        return g_poll(window, at);
    return GetDragState(window, at);
}

}  // namespace

// Returns a copy; changes to it take effect only through PutPageIconBarState. The bytes are copied
// whole, which the size check beside the struct allows.
PageIconBarState GetPageIconBarState()
{
    PageIconBarState state;
    std::memcpy(&state, CurrentPub().pageIconBarState, sizeof state);
    return state;
}

// Replaces all eight words at once. Read the state afresh after any call to DrawPageIconRange, or
// an older copy put back here undoes the new range.
void PutPageIconBarState(const PageIconBarState& state)
{
    CurrentPubChange change;
    std::memcpy(change->pageIconBarState, &state, sizeof state);
}

void SetAlternateIconSet(std::int16_t on)
{
    g_alternateSet = on;
}
void SetPageIconFont(HFONT font)
{
    g_font = font;
}
void SetPageIconBarHooks(const PageIconBarHooks& hooks)
{
    g_hooks = hooks;
}
void SetPageIconBarPoll(RulerDragPoll poll)
{
    g_poll = poll;
}

// Drops the sign, then skips to the last three digits when there are four or more: 1234 gives
// "234", 1005 gives "005" and 12 stays "12".
void PageIconLabel(std::int32_t number, char out[8])
{
    char digits[16];
    const int n = std::snprintf(digits, sizeof digits, "%d", number < 0 ? -number : number);
    const char* from = n >= 4 ? digits + n - 3 : digits;
    std::size_t i = 0;
    for (; i < 7 && from[i] != '\0'; ++i)
        out[i] = from[i];
    out[i] = '\0';
}

// Draws one master or page icon with its number, and nothing when there is no DC or while redraws
// are deferred. Page icons take their place from the stored range, so an id outside it is skipped
// and callers need not check.
void DrawPageIcon(HDC dc, std::int16_t id, bool highlighted)
{
    if (dc == 0 || (RedrawFlags() & kRedrawDeferring) != 0)
        return;
    const int w = IconWidth();
    const bool ds = DoubleSided();
    const bool rtl = RightToLeft();
    const int plus = highlighted ? kGlyphHighlight : 0;
    if (IsMasterIconId(id)) {
        // The right master id is odd and goes to the second cell of a double-sided publication. A
        // single-sided one has a single master, in the first cell.
        const int x = (ds && (id & 1) != 0) ? w : 0;
        int glyph = id == kRightMasterId ? kGlyphRightMaster : kGlyphLeftMaster;
        if (!ds && rtl)
            glyph = kGlyphLeftMaster;
        glyph += plus + (g_alternateSet != 0 ? kGlyphAlternateSet : 0);
        DrawGlyph(dc, glyph, x, true);
        return;
    }
    const PageIconBarState s = GetPageIconBarState();
    if (id < s.firstShown || id >= s.endShown)
        return;
    // Right-to-left numbers run the other way. With pages 5 to 9 shown (endShown 10), iconsX 30
    // and icons 20 wide, page 5 is at 30 left-to-right and at 30 + 4 * 20 = 110 right-to-left.
    // PageIconBarClick holds the inverse and must change with this.
    const int x = rtl ? s.iconsX + (s.endShown - id - 1) * w : s.iconsX + (id - s.firstShown) * w;
    const bool even = (id % 2) == 0;
    int glyph;
    // Even pages are left-hand when double-sided, and right-hand when the order is right-to-left.
    // Single-sided pages all have one shape, which follows the reading direction.
    if (!rtl)
        glyph = ds && even ? kGlyphLeftPage : kGlyphRightPage;
    else
        glyph = ds ? (even ? kGlyphRightPage : kGlyphLeftPage) : kGlyphLeftPage;
    DrawGlyph(dc, glyph + plus, x, true);
    // The next sheet is drawn again without clearing its cell, so the number already in it stays.
    if (!rtl && !ds && id + 1 < s.endShown)
        DrawGlyph(dc, kGlyphRightPage, x + w, false);

    char label[8];
    PageIconLabel(id, label);
    // Selected before measuring, since the extent is taken in the DC's current font.
    const HGDIOBJ oldFont = SelectObject(dc, NumberFont());
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor = SetTextColor(dc, highlighted ? RGB(255, 255, 255) : RGB(0, 0, 0));
    SIZE size{};
    const int len = static_cast<int>(std::strlen(label));
    GetTextExtentPoint32A(dc, label, len, &size);
    // The icon font's digits sit low in its cell, inside the sheet; another font is centred.
    const int y = g_font != 0 ? -1 : -1 + (ClientHeight() - size.cy) / 2;
    TextOutA(dc, x + (w - size.cx) / 2 + 1, y, label, len);
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
}

// Lays out the bar, stores the result and draws the pages in range. Without a DC the layout is
// still worked out and stored.
void DrawPageIconRange(HDC dc, std::int16_t page)
{
    const DocumentState& pub = Pub();
    const int w = IconWidth();
    const int count = pub.settings.pageCount;
    const int first = pub.settings.firstPageNumber;
    PageIconBarState s = GetPageIconBarState();
    // Room for the master cells plus half an icon: with icons 20 wide, 50 when double-sided and 30
    // when single-sided.
    int iconsX = DoubleSided() ? (5 * w + 1) / 2 : (3 * w + 1) / 2;
    const int strip = w * count;
    int room = ClientWidth() - iconsX;
    const bool arrows = room < strip;
    if (!arrows) {
        s.firstShown = static_cast<std::int16_t>(first);
        s.endShown = static_cast<std::int16_t>(first + count);
    } else {
        // One cell is given up, half of it on each side, to make space for the arrows. With a
        // client width of 400, icons 20 wide and 30 double-sided pages, the room is 350 against a
        // strip of 600: g is 17 - 1 = 16, the room becomes 320 and iconsX 60.
        const int g = std::max(room / w - 1, 0);
        room = g * w;
        iconsX += w / 2;
        int centre = page;
        // Page 0 and the master ids have no place in the strip, so the last centre is kept. A real
        // page becomes the new centre, which later partial paints return to.
        if (page == 0 || IsMasterIconId(page))
            centre = s.savedFirst;
        else
            s.savedFirst = page;
        // With 16 icons and pages 1 to 30, centre 15 shows 7 to 22. Centre 29 would run past the
        // end, so the range slides back to 15 to 30. As g is below the page count here, sliding
        // back cannot go below the first page.
        int firstShown = std::max(centre - g / 2, first);
        int endShown = firstShown + g;
        if (endShown > first + count) {
            endShown = first + count;
            firstShown = endShown - g;
        }
        s.firstShown = static_cast<std::int16_t>(firstShown);
        s.endShown = static_cast<std::int16_t>(endShown);
    }
    s.iconsX = static_cast<std::int16_t>(iconsX);
    s.stripWidth = static_cast<std::int16_t>(std::min(strip, 32767));
    s.roomWidth = static_cast<std::int16_t>(room);
    s.arrowsShown = arrows ? 1 : 0;
    // Must be stored before the loop, because DrawPageIcon reads the range and iconsX from the
    // record.
    PutPageIconBarState(s);

    const bool masters = MastersShown();
    const std::int16_t current = pub.settings.currentPage;
    for (int n = s.firstShown; n < s.endShown; ++n) {
        // With a master on show no page is lit; otherwise the current page is, and with facing
        // pages also the odd page after an even one.
        const bool lit = !masters && (n == current || (SpreadPartner(current) != 0 &&
                                                       n == SpreadPartner(current)));
        DrawPageIcon(dc, static_cast<std::int16_t>(n), lit);
    }
}

// Compares the point with the remembered pressed bit and redraws only on a change, so polling in a
// loop does not flicker. The bit is kept up to date even without a DC.
bool DrawIconBarArrow(HDC dc, bool towardsStart, const POINT* point)
{
    const std::uint16_t bit = towardsStart ? 1 : 2;
    bool inside = false;
    if (point != nullptr) {
        const RECT r = ArrowRect(towardsStart);
        inside = point->x >= r.left && point->x < r.right && point->y >= r.top &&
                 point->y < r.bottom;
    }
    const bool was = (g_arrowPressed & bit) != 0;
    if (inside != was) {
        g_arrowPressed = static_cast<std::uint16_t>(inside ? g_arrowPressed | bit
                                                           : g_arrowPressed & ~bit);
        if (dc != 0)
            DrawArrowFace(dc, towardsStart, inside);
    }
    return inside;
}

void ScrollPageIcons(HDC dc, bool towardsStart, std::uint16_t buttons, std::int16_t* step)
{
    // Right-to-left, higher page numbers lie to the left, so the left arrow has to move up in
    // number.
    if (RightToLeft())
        towardsStart = !towardsStart;
    const DocumentState& pub = Pub();
    const PageIconBarState s = GetPageIconBarState();
    const int first = pub.settings.firstPageNumber;
    const int count = pub.settings.pageCount;
    int centre;
    // Jumps to either end; DrawPageIconRange pulls the centre back so that the range stays full.
    if ((buttons & (kDragCtrl | kDragMiddle)) != 0) {
        centre = towardsStart ? first : first + count;
    } else if ((buttons & (kDragRight | kDragShift)) != 0) {
        // Centring on the edge of the range moves it by about half its length.
        centre = towardsStart ? s.firstShown : s.endShown;
    } else {
        // A held arrow starts gently and then speeds up. With 16 icons shown, half is 8: the first
        // step moves 1 page and leaves *step at 9, and the next is capped at 8, half the range.
        const int half = (s.endShown - s.firstShown) / 2;
        const int by = std::min<int>(*step, half);
        const int middle = (s.firstShown + s.endShown) / 2;
        centre = towardsStart ? middle - by : middle + by;
        *step = static_cast<std::int16_t>(half + by);
    }
    // Kept at 1 or more, as 0 would mean the saved centre to DrawPageIconRange.
    DrawPageIconRange(dc, static_cast<std::int16_t>(std::clamp(centre, 1, 32767)));
}

// Paints the background, masters, page range and arrows in that order, laying out the range anew,
// then records which icon is highlighted.
void PaintPageIconBar(HWND window)
{
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(window, &ps);
    if (dc == 0)
        return;
    RECT client{};
    GetClientRect(window, &client);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const int band = BandHeight();
    RECT bottom{0, client.bottom - band, client.right, client.bottom};
    FillRect(dc, &bottom, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    PatBlt(dc, 0, bottom.top, client.right, 1, BLACKNESS);

    const DocumentState& pub = Pub();
    const bool ds = DoubleSided();
    const bool masters = MastersShown();
    const bool rtl = RightToLeft();
    const std::uint16_t side = pub.master.kind;
    auto masterLit = [&](std::int16_t id) {
        if (!masters)
            return false;
        // With facing pages, right-to-left or single-sided, the master icons light together.
        // Otherwise the kind of the master on show picks one: 0 or 2 the left, 1 or 3 the right.
        if (Facing() || rtl || !ds)
            return true;
        return id == kLeftMasterId ? (side == 0 || side == 2) : (side == 1 || side == 3);
    };
    if (ds) {
        DrawPageIcon(dc, kLeftMasterId, masterLit(kLeftMasterId));
        DrawPageIcon(dc, kRightMasterId, masterLit(kRightMasterId));
    } else {
        DrawPageIcon(dc, kRightMasterId, masterLit(kRightMasterId));
    }

    const PageIconBarState before = GetPageIconBarState();
    // BeginPaint clips to the update area, so a partial paint must keep the scrolled position or
    // the new icons would not line up with the old ones outside it. A full paint centres on the
    // current page again, or on the page to return to while a master is on show.
    const bool partial = ps.rcPaint.left > client.left || ps.rcPaint.right < client.right ||
                         ps.rcPaint.top > client.top || ps.rcPaint.bottom < client.bottom;
    std::int16_t centre = pub.settings.currentPage;
    if (partial && before.savedFirst != 0)
        centre = before.savedFirst;
    else if (masters)
        centre = pub.returnPage;
    DrawPageIconRange(dc, centre);
    if (GetPageIconBarState().arrowsShown != 0) {
        // The faces are drawn released next, and the remembered bits have to agree with them.
        g_arrowPressed = 0;
        DrawArrowFace(dc, true, false);
        DrawArrowFace(dc, false, false);
    }
    // Read again, because DrawPageIconRange has just stored a new range.
    PageIconBarState after = GetPageIconBarState();
    const std::int16_t cur = pub.settings.currentPage;
    if (masters)
        after.highlighted = ((cur % 2) != 0 || !ds) ? kRightMasterId : kLeftMasterId;
    else
        after.highlighted = cur;
    PutPageIconBarState(after);
    EndPaint(window, &ps);
}

// Moves the highlight by redrawing just the icons concerned when the target is in range, otherwise
// lays out the range around it. The settings' current page must already be the new one, since
// DrawPageIconRange lights icons by it and not by `id`.
void RefreshPageIconBar(std::int16_t id)
{
    PageIconBarState s = GetPageIconBarState();
    const bool facing = Facing();
    if (id == s.highlighted)
        return;
    // The odd page of the spread already lit: nothing changes on screen.
    if (facing && SpreadPartner(s.highlighted) != 0 && id == SpreadPartner(s.highlighted))
        return;
    std::int16_t target = id;
    int end = s.endShown;
    // The spread is lit through its even page, so 23 becomes 22. Lowering end by one makes sure
    // the odd page is in range too: with endShown 23, target 22 fails the test and the range is
    // laid out again. The first page has no page before it and stands alone.
    if (facing && !IsMasterIconId(id) && (id % 2) != 0 && id != Pub().settings.firstPageNumber) {
        target = static_cast<std::int16_t>(id - 1);
        end -= 1;
    }
    const HWND bar = Bar();
    const HDC dc = bar != 0 ? GetDC(bar) : 0;
    if (IsMasterIconId(target) || (target >= s.firstShown && target < end)) {
        DrawPageIcon(dc, s.highlighted, false);
        if (const std::int16_t p = SpreadPartner(s.highlighted); p != 0)
            DrawPageIcon(dc, p, false);
        DrawPageIcon(dc, target, true);
        if (const std::int16_t p = SpreadPartner(target); p != 0)
            DrawPageIcon(dc, p, true);
    } else {
        // DrawPageIconRange touches page icons only, so a lit master has to be cleared here.
        if (facing) {
            DrawPageIcon(dc, kLeftMasterId, false);
            DrawPageIcon(dc, kRightMasterId, false);
        }
        DrawPageIconRange(dc, target);
    }
    if (dc != 0)
        ReleaseDC(bar, dc);
    s = GetPageIconBarState();
    s.highlighted = target;
    PutPageIconBarState(s);
}

// Works out the pages to add, then checks the limits of 999 pages and page number 9999. With
// facing pages, 997 pages take 2 more, 998 take only 1 and 999 none. *pagesToAdd is set even when
// the answer is no.
bool PageMenuInsertAllowed(std::int16_t pageCount, std::int16_t firstPage, bool facing,
                           std::int16_t* pagesToAdd)
{
    std::int16_t add = 1;
    if (facing && pageCount < 998 && 9999 - firstPage - pageCount > 0)
        add = 2;
    if (pagesToAdd != nullptr)
        *pagesToAdd = add;
    return !(pageCount + add > 999 || pageCount + add + firstPage > 10000);
}

// Names the icon under a press, and handles two cases itself: it opens the menus for a right
// click, and scrolls for as long as an arrow is held. That second case returns only when the
// button is released.
std::int16_t PageIconBarClick(UINT message, WPARAM, LPARAM lParam, std::int16_t* master)
{
    if (master != nullptr)
        *master = 0;
    const HWND bar = Bar();
    // The casts to short keep the sign, as coordinates can be negative on a screen left of or
    // above the main one.
    POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    // Taken before the conversion, because the pop-up menus are placed in screen coordinates.
    const POINT screen = at;
    if (message == WM_CONTEXTMENU && bar != 0)
        ScreenToClient(bar, &at);
    const int w = IconWidth();
    const bool ds = DoubleSided();
    // Division rounds towards zero, so without this test x = -5 would hit the first master.
    const int index = at.x >= 0 ? at.x / w : -1;
    std::int16_t masterId = 0;
    if (ds && (index == 0 || index == 1))
        masterId = index == 0 ? kLeftMasterId : kRightMasterId;
    else if (!ds && index == 0)
        masterId = kRightMasterId;
    const DocumentState& pub = Pub();
    const PageIconBarState s = GetPageIconBarState();
    std::int16_t page = 0;
    if (masterId == 0 && s.roomWidth >= w && at.x >= s.iconsX && at.x < s.iconsX + s.roomWidth) {
        const int i = (at.x - s.iconsX) / w;
        // The inverse of the placing in DrawPageIcon: x 110 with iconsX 30 and icons 20 wide gives
        // i = 4, and right-to-left with endShown 10 that is page 5.
        const int n = RightToLeft() ? s.endShown - 1 - i : s.firstShown + i;
        // When all icons fit, the room may be wider than the strip, and a press on the blank part
        // names no page.
        if (i < pub.settings.pageCount && n >= s.firstShown && n < s.endShown)
            page = static_cast<std::int16_t>(n);
    }

    if (message == WM_CONTEXTMENU) {
        if (masterId != 0) {
            if (master != nullptr)
                *master = 1;
            if (g_hooks.masterMenu != nullptr)
                g_hooks.masterMenu(bar, screen);
            return masterId;
        }
        if (page != 0) {
            std::int16_t add = 1;
            const bool keep = PageMenuInsertAllowed(pub.settings.pageCount,
                                                    pub.settings.firstPageNumber, Facing(), &add);
            if (const ShellServices* shell = nullptr; GetServices(&shell) == lc::kNoErr)
                shell->showPageIconMenu(screen.x, screen.y, keep, add);
        }
        return page;
    }

    if (masterId != 0) {
        if (master != nullptr)
            *master = 1;
        return masterId;
    }
    if (s.roomWidth < w)
        return 0;
    if (page != 0)
        return page;
    if (s.arrowsShown == 0)
        return 0;
    for (bool towardsStart : {true, false}) {
        const RECT r = ArrowRect(towardsStart);
        if (!(at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom))
            continue;
        const HDC dc = bar != 0 ? GetDC(bar) : 0;
        // Cleared so that the call below sees a change and draws the arrow pressed.
        g_arrowPressed = 0;
        DrawIconBarArrow(dc, towardsStart, &at);
        std::int16_t step = 1;
        const std::uint16_t firstButtons =
            message == WM_MBUTTONDOWN ? kDragMiddle : static_cast<std::uint16_t>(kDragLeft);
        // The first scroll comes at once; the repeats wait their interval.
        ScrollPageIcons(dc, towardsStart, firstButtons, &step);
        DWORD last = GetTickCount();
        ShortPoint where(static_cast<std::int16_t>(at.x), static_cast<std::int16_t>(at.y));
        for (;;) {
            const std::uint16_t buttons = PollButtons(bar, &where);
            if ((buttons & kDragButtonMask) == 0)
                break;
            const POINT p{where.h, where.v};
            // Off the arrow it shows released and scrolling pauses, but polling goes on, so moving
            // back onto it resumes.
            if (!DrawIconBarArrow(dc, towardsStart, &p))
                continue;
            const DWORD now = GetTickCount();
            // The unsigned difference stays right when the tick count wraps. After sleeping, the
            // buttons are polled again before scrolling, so letting go during the wait stops it.
            if (now - last < kIconArrowRepeatMs) {
                Sleep(kIconArrowRepeatMs - (now - last));
                continue;
            }
            last = now;
            ScrollPageIcons(dc, towardsStart, buttons, &step);
        }
        DrawIconBarArrow(dc, towardsStart, nullptr);
        if (dc != 0)
            ReleaseDC(bar, dc);
        // An arrow names no page, so PTWndProc turns to none.
        return 0;
    }
    return 0;
}

// Builds a page command from the icon and the keys held down and passes it to GoToPageCmd. Without
// the tools services their two calls are left out and the page still turns.
void TurnToPageFromBar(std::int16_t id, std::int16_t pick)
{
    const ToolsServices* tools = nullptr;
    if (GetServices(&tools) != lc::kNoErr)
        tools = nullptr;
    if (tools)
        tools->recomputePendingTextWrap();
    PageCommand command;
    command.sourceKind = kSourcePageIcon;
    if (lc::win::IsKeyDown(VK_MENU))
        command.flags |= kLayoutFlagAlt;
    if (lc::win::IsKeyDown(VK_SHIFT))
        command.flags |= kLayoutFlagShift;
    if (lc::win::IsKeyDown(VK_CONTROL))
        command.flags |= kLayoutFlagCtrl;
    command.item = id;
    if (pick != 0 && IsMasterIconId(id)) {
        const DocumentState& pub = Pub();
        const std::int32_t masterId = pub.page.masterId;
        // A page without a master has none to show: a beep, and neither the undo commit nor the
        // page turn takes place.
        if (masterId == kNoMasterPageId) {
            MessageBeep(0);
            return;
        }
        std::int32_t chosen = masterId;
        // Only here can the two sides be turned to separately, so the icon pressed decides which
        // master of the pair is meant.
        if (DoubleSided() && !Facing() && g_hooks.spreadMasters != nullptr) {
            std::int32_t left = masterId;
            std::int32_t right = masterId;
            g_hooks.spreadMasters(masterId, &left, &right);
            chosen = id == kLeftMasterId ? left : right;
        }
        if (g_hooks.masterIconOf != nullptr) {
            const std::int16_t icon = g_hooks.masterIconOf(chosen);
            // With no hook or an answer of 0, the command keeps the icon's own id.
            if (icon != 0)
                command.item = icon;
        }
    }
    if (tools)
        tools->commitUndo();
    // Judged from the final item, after the master icon may have been replaced.
    const std::int16_t master = command.item >= kFirstMasterPageNumber ? 1 : 0;
    std::int16_t toolState = 0;
    GoToPageCmd(command, &toolState, master);
}

std::int16_t RegisterPageIconBarClass()
{
    // No background brush is set; PaintPageIconBar fills the whole client area itself.
    WNDCLASSA wc{};
    wc.lpfnWndProc = PTWndProc;
    wc.hCursor = LoadCursorA(0, MAKEINTRESOURCEA(IDC_ARROW));
    wc.lpszClassName = kPageIconBarClassName;
    return RegisterClassA(&wc) != 0 ? 1 : 0;
}

LRESULT PTWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        if ((RedrawFlags() & kRedrawDeferring) != 0) {
            // Without validating, Windows would keep sending WM_PAINT for as long as redraws are
            // deferred.
            ValidateRect(window, nullptr);
            return 0;
        }
        PaintPageIconBar(window);
        return 0;
    case WM_SETCURSOR:
        if (ShowHelpCursorInHelpMode())
            return TRUE;
        break;
    case WM_CONTEXTMENU: {
        // The result is dropped, so the menu opens either way, while a left or middle press ends
        // here when the call returns true.
        static_cast<void>(LeaveHelpModeOnClick());
        std::int16_t master = 0;
        PageIconBarClick(message, wParam, lParam, &master);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN: {
        if (LeaveHelpModeOnClick())
            return 0;
        std::int16_t master = 0;
        const std::int16_t id = PageIconBarClick(message, wParam, lParam, &master);
        if (id != 0)
            TurnToPageFromBar(id, master);
        return 0;
    }
    case WM_COMMAND:
        // A choice from the master pop-up arrives as a command; the hook maps it to an icon id,
        // and 0 means it is not one of its commands.
        if (g_hooks.masterIconOfCommand != nullptr) {
            const std::int16_t id = g_hooks.masterIconOfCommand(LOWORD(wParam));
            if (id != 0)
                TurnToPageFromBar(id, 1);
        }
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
