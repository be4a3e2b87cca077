/*
 * Binds dialog combo boxes to menu resources, so that the menu's items become the list entries,
 * and draws line, shade and colour samples beside or in place of the entry text. What a control is
 * bound to is kept in window properties on the control itself: LoadPopupInfo sets them, the notify
 * and draw handlers read and update them, and FreePopupInfo takes them away, so it has to run
 * while the control still exists. Callers count entries from 1, with 0 for none, while the control
 * counts from 0. The language functions fill and search the same lists by language name. A second
 * set of functions near the end does the basic list work from a window handle instead of a
 * DialogContext.
 */
#include "app/framework/PopupLists.h"

#include "foundation/DoubleByte.h"
#include "foundation/ResourceStrings.h"
#include "platform/base/ByteOrder.h"
#include "platform/win/Controls.h"
#include "platform/win/Dialog.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/ListControls.h"
#include "platform/win/Menu.h"
#include "platform/win/MenuResources.h"
#include "platform/win/Window.h"
#include "store/Layers.h"
#include "store/services/StoryEditorServices.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Stays in capitals, because PopupControl raises the control's class name to capitals but compares
// this text as it stands.
constexpr const char kPopupClass[] = "COMBOBOX";
// Menu item texts are read into this much room.
constexpr int kMenuTextSize = 100;

// FreePopupInfo removes exactly these, so a property newly set by LoadPopupInfo has to be listed
// here too. Windows expects a window's properties to be removed before the window is destroyed.
constexpr WORD kBindingProps[] = {kPopupPropValue,   kPopupPropTyped,      kPopupPropCount,
                                  kPopupPropMenu,    kPopupPropSamples,    kPopupPropSampleKind,
                                  kPopupPropDropCountdown, kPopupPropPending};

// The item's control when it is a list control of the pop-up kind, else 0. A missing item or
// one of another class answers list messages with 0, which would read as the first entry.
HWND PopupControl(HWND dialog, int item)
{
    const HWND control = dialog != 0 ? GetDlgItem(dialog, item) : 0;
    if (control == 0)
        return 0;
    // One byte more than the class name and its terminator need. GetClassNameA cuts a long name to
    // fit: "ComboBoxEx32" arrives as nine characters and fails the length test below. With a
    // nine-byte buffer it would be cut to "ComboBox" and pass as a match.
    char name[sizeof kPopupClass + 1] = {};
    const int length = GetClassNameA(control, name, sizeof name);
    if (length != static_cast<int>(sizeof kPopupClass - 1))
        return 0;
    for (int i = 0; i < length; ++i) {
        if (std::toupper(static_cast<unsigned char>(name[i])) != kPopupClass[i])
            return 0;
    }
    return control;
}

HWND PopupOf(const DialogContext* context, int item)
{
    return context != nullptr ? PopupControl(context->window, item) : 0;
}

// The number is stored in the handle value itself, so there is no memory behind the property to
// free.
void SetProp(HWND popup, WORD atom, std::uint32_t value)
{
    SetPropA(popup, MAKEINTATOM(atom), static_cast<HANDLE>(value));
}

// A property that was never set reads as 0, the same as one set to 0. The handlers rely on this
// for controls that were never bound: no samples, no countdown, no menu.
std::uint32_t Prop(HWND popup, WORD atom)
{
    return static_cast<std::uint32_t>(GetPropA(popup, MAKEINTATOM(atom)));
}

int EntryCount(HWND popup)
{
    const LRESULT count = SendMessageA(popup, CB_GETCOUNT, 0, 0);
    // CB_ERR is negative and so counts as an empty list.
    return count > 0 ? static_cast<int>(count) : 0;
}

// The selected entry counted from 1; 0 when none.
int SelectedEntry(HWND popup)
{
    const LRESULT selected = SendMessageA(popup, CB_GETCURSEL, 0, 0);
    // No selection is CB_ERR, a negative value. The upper limit keeps the 1-based result within 16
    // bits: index 0x7FFE becomes 32767, which the GetPopupSel that returns std::int16_t can still
    // hold.
    if (selected < 0 || selected >= 0x7FFF)
        return 0;
    return static_cast<int>(selected + 1);
}

// Entry `index` (0: none) selected; the value property follows what the control selected.
void SelectEntry(HWND popup, int index)
{
    // Index 0 becomes -1, which clears the selection.
    SendMessageA(popup, CB_SETCURSEL, static_cast<WPARAM>(static_cast<LRESULT>(index) - 1), 0);
    // Read back instead of storing `index`, because the control drops its selection when the index
    // is out of range and the property then has to be 0. CB_SETCURSEL sends no CBN_SELCHANGE, so
    // PopupNotify would not update the property for us.
    SetProp(popup, kPopupPropValue, static_cast<std::uint32_t>(SelectedEntry(popup)));
}

// kPopupLastItem named as the entry it stands for.
int ResolveIndex(HWND popup, int index)
{
    // In an empty list the last item resolves to 0. DeletePopupItem refuses that, and SetPopupSel
    // with force takes it as clearing the selection.
    return index == kPopupLastItem ? EntryCount(popup) : index;
}

std::uint16_t InsertEntry(HWND popup, int position, const char* text)
{
    // The control takes index -1 as "at the end"; position 0 must not become that.
    if (popup == 0 || text == nullptr || position < 1)
        return kPopupFailed;
    // Position 1 becomes index 0, and kPopupLastItem becomes -1, which appends. CB_INSERTSTRING
    // puts the text exactly there, even in a list with the sort style, where CB_ADDSTRING would
    // sort it in.
    const WPARAM at = position == kPopupLastItem ? static_cast<WPARAM>(-1)
                                                 : static_cast<WPARAM>(position - 1);
    const LRESULT r = SendMessageA(popup, CB_INSERTSTRING, at, reinterpret_cast<LPARAM>(text));
    return r == CB_ERR || r == CB_ERRSPACE ? kPopupFailed : kPopupOk;
}

// The whole text of entry `index` (0-based); false for a bad index.
bool EntryText(HWND popup, LRESULT index, std::string* out)
{
    // The length leaves out the terminating zero, hence the extra byte in the buffer. On failure
    // `out` keeps its old contents, so callers must test the result before using it.
    const LRESULT length = SendMessageA(popup, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0)
        return false;
    // The control copies the whole text: read it into room of its own size.
    std::vector<char> whole(static_cast<std::size_t>(length) + 1, '\0');
    if (SendMessageA(popup, CB_GETLBTEXT, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(whole.data())) < 0)
        return false;
    out->assign(whole.data(), static_cast<std::size_t>(length));
    return true;
}

std::uint32_t SampleKindOf(std::uint16_t menu)
{
    // The menu number decides which sample table and drawing style apply. A menu without a case
    // here is drawn from kLineSamples, so a new kind of sampled menu needs its own case.
    switch (menu) {
    case 7000: return kPopupSampleShades;
    case 7600: return kPopupSampleLineStyles;
    case 79: return kPopupSampleColours;
    default: return kPopupSampleLines;
    }
}

// ---- samples ----

// A sample's band: its thickness in pixels, the heights of its stripes and gaps from the top
// (a stripe first) until they sum to the thickness, and its dash and gap (both 0: solid).
struct SampleEntry {
    std::uint8_t thickness;
    std::uint8_t stripes[5];
    std::uint8_t dash;
    std::uint8_t gap;
};
static_assert(sizeof(SampleEntry) == 8);

// By the line pop-up's item position; 0 to 2 have no sample.
constexpr std::array<SampleEntry, 19> kLineSamples{{
    {0, {}, 0, 0},          {0, {}, 0, 0},           {0, {}, 0, 0},
    {1, {1}, 0, 0},         {1, {1}, 0, 0},          {2, {2}, 0, 0},
    {4, {4}, 0, 0},         {6, {6}, 0, 0},          {8, {8}, 0, 0},
    {12, {12}, 0, 0},       {4, {1, 2, 1}, 0, 0},    {5, {3, 1, 1}, 0, 0},
    {5, {1, 1, 3}, 0, 0},   {6, {1, 1, 2, 1, 1}, 0, 0},
    {1, {1}, 12, 4},        {3, {3}, 12, 4},         {6, {6}, 12, 4},
    {4, {4}, 4, 4},         {4, {4}, 4, 4},
}};
// Line items after this one draw their dashes as round dots.
constexpr int kLastSquareLine = 17;

// By the line-style pop-up's item position; 8 has no sample.
constexpr std::array<SampleEntry, 9> kLineStyleSamples{{
    {6, {6}, 0, 0},         {4, {1, 2, 1}, 0, 0},    {5, {3, 1, 1}, 0, 0},
    {5, {1, 1, 3}, 0, 0},   {6, {1, 1, 2, 1, 1}, 0, 0},
    {3, {3}, 12, 4},        {4, {4}, 4, 4},          {4, {4}, 4, 4},
    {0, {}, 0, 0},
}};
// Items 6 and 7 have the same table entry; this limit is what makes 6 draw square dashes and 7
// round dots. kLastSquareLine parts line items 17 and 18 in the same way.
constexpr int kLastSquareLineStyle = 6;

// The shade patterns, eight rows of an 8x8 one-bit picture each, a set bit white; the shade
// pop-up's items 3 to 10 show them.
constexpr int kFirstShadeItem = 3;
constexpr std::array<std::array<std::uint8_t, 8>, kShadePatternCount> kShadePatterns{{
    {0x7F, 0xFF, 0xFF, 0xFF, 0xF7, 0xFF, 0xFF, 0xFF},
    {0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xDD, 0xFF},
    {0x55, 0xFF, 0xBB, 0xFF, 0x55, 0xFF, 0xEE, 0xFF},
    {0x55, 0xBB, 0x55, 0xEE, 0x55, 0xBB, 0x55, 0xEE},
    {0xAA, 0x44, 0xAA, 0x11, 0xAA, 0x44, 0xAA, 0x11},
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},
    {0x00, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF},
    {0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77},
}};
// Shade items that frame, or invert, their sample rectangle instead.
constexpr int kShadeFramedItem = 1;
constexpr int kShadeInvertedItem = 2;

// Where DrawPopupSample draws: the bitmap's size, the sample rectangle inside it, the brush
// the bitmap is filled with and the brush samples are framed with.
struct SampleLayout {
    int width;
    int height;
    RECT sample;
    // Both brushes are borrowed. This one may be DrawPopupItem's own background brush or a stock
    // brush, so drawing code must not delete it.
    HBRUSH fill;
    HBRUSH frame;
};

// Measures with the font now selected in `dc`, so the control's font has to be selected first. A
// failed measurement gives 0.
int TextWidth(HDC dc, const char* text)
{
    SIZE size{};
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
    return static_cast<int>(size.cx);
}

// Centres the band in `height` and walks the stripes, drawing the even ones and skipping the odd
// ones as gaps. With height 16, the entry {5, {3, 1, 1}} starts at (16 - 5) / 2 = 5, draws rows 5
// to 7, leaves row 8 empty and draws row 9. The sum then reaches the thickness and the loop ends
// before the unused zeros.
void DrawBand(HDC dc, const SampleEntry& entry, int height, int left, int right, bool round)
{
    if (entry.thickness == 0)
        return;
    const int top = (height - entry.thickness) / 2;
    int sum = 0;
    for (std::size_t i = 0; i < std::size(entry.stripes) && sum < entry.thickness; ++i) {
        const int size = entry.stripes[i];
        if (i % 2 == 0)
            DrawDashedBand(dc, left, top + sum, right, top + sum + size, entry.dash, entry.gap,
                           round);
        sum += size;
    }
}

// The sample of item `position` into a new bitmap selected into `dc`; 0 when none can be
// made. The caller selects the DC's first bitmap back and deletes this one.
HBITMAP DrawPopupSample(HDC dc, std::uint32_t kind, int position, HMENU menu,
                        const SampleLayout& layout, HGDIOBJ* previous)
{
    // The text comes from the bound menu at the entry's position, not from the control, so a
    // sampled pop-up has to keep its entries in menu order.
    char text[kMenuTextSize] = {};
    GetMenuStringA(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
    HBITMAP bitmap = 0;
    if (kind == kPopupSampleColours) {
        // A new memory DC holds a one-bit bitmap, and a bitmap made compatible with it would be
        // one-bit as well. Colour swatches need the display's format, so the bitmap is made from a
        // display context. The other kinds are one-bit on purpose and get their colours when
        // copied to the screen.
        const HDC display = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
        if (display != 0) {
            bitmap = CreateCompatibleBitmap(display, layout.width, layout.height);
            DeleteDC(display);
        }
    } else {
        bitmap = CreateBitmap(layout.width, layout.height, 1, 1, nullptr);
    }
    if (bitmap == 0)
        return 0;
    *previous = SelectObject(dc, bitmap);
    // The caller cleans up only when it gets a bitmap back, so one that could not be selected has
    // to be deleted here.
    if (*previous == 0) {
        DeleteObject(bitmap);
        return 0;
    }
    // A new bitmap's pixels are undefined until they are filled.
    const RECT all{0, 0, layout.width, layout.height};
    FillRect(dc, &all, layout.fill);
    SetBkMode(dc, TRANSPARENT);
    const int length = static_cast<int>(std::strlen(text));
    const RECT& sample = layout.sample;
    switch (kind) {
    case kPopupSampleColours: {
        // The name starts at a third of the width and the swatch ends at a quarter, so they stay
        // apart: at layout width 156 the text begins at 52 and the swatch ends at 155 / 4 = 38.
        TextOutA(dc, layout.width / 3, sample.top, text, length);
        // The item position is passed on as the colour number, so the order of the menu has to
        // match the numbering of GetLayerColorRef.
        const HBRUSH swatch = CreateSolidBrush(GetLayerColorRef(static_cast<std::int16_t>(position)));
        if (swatch != 0) {
            const RECT quarter{0, sample.top, sample.right / 4, sample.bottom};
            FillRect(dc, &quarter, swatch);
            DeleteObject(swatch);
        }
        break;
    }
    case kPopupSampleShades: {
        // Item 3 gives pattern 0. Items 0 to 2 give negative numbers and go on to the centred text
        // below.
        const int pattern = position - kFirstShadeItem;
        if (pattern >= 0 && pattern < kShadePatternCount) {
            TextOutA(dc, 0, sample.top, text, length);
            const RECT swatch{TextWidth(dc, text), sample.top, sample.right, sample.bottom};
            if (const HBRUSH brush = CreateShadeBrush(pattern); brush != 0) {
                FillRect(dc, &swatch, brush);
                DeleteObject(brush);
            }
            FrameRect(dc, &swatch, layout.frame);
            break;
        }
        // The text goes in before the rectangle is inverted, so on the inverted item it turns
        // white on black together with its ground.
        TextOutA(dc, (layout.width - TextWidth(dc, text)) / 2, sample.top, text, length);
        if (position == kShadeFramedItem)
            FrameRect(dc, &sample, layout.frame);
        else if (position == kShadeInvertedItem)
            InvertRect(dc, &sample);
        break;
    }
    case kPopupSampleLineStyles:
        // No text is drawn for this kind, so the band starts at the left edge. The range test
        // matters because the list can hold more entries than the table has samples.
        if (position >= 0 && position < static_cast<int>(kLineStyleSamples.size()))
            DrawBand(dc, kLineStyleSamples[static_cast<std::size_t>(position)], layout.height,
                     sample.left, sample.right, position > kLastSquareLineStyle);
        break;
    default:
        TextOutA(dc, 0, sample.top, text, length);
        if (position >= 0 && position < static_cast<int>(kLineSamples.size()))
            DrawBand(dc, kLineSamples[static_cast<std::size_t>(position)], layout.height,
                     TextWidth(dc, text), sample.right, position > kLastSquareLine);
        break;
    }
    return bitmap;
}

// Paints the row background, builds the sample in a memory DC and copies it to the middle of the
// row. Selection shows only through the two system colours chosen here.
void DrawPopupItem(const DRAWITEMSTRUCT& item)
{
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    const COLORREF background = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    const COLORREF ink = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    const HBRUSH backgroundBrush = CreateSolidBrush(background);
    if (backgroundBrush == 0)
        return;
    FillRect(item.hDC, &item.rcItem, backgroundBrush);
    const HWND popup = item.hwndItem;
    if (Prop(popup, kPopupPropSamples) != 0) {
        const HDC dc = CreateCompatibleDC(item.hDC);
        if (dc != 0) {
            const auto font = static_cast<HGDIOBJ>(SendMessageA(popup, WM_GETFONT, 0, 0));
            const HGDIOBJ oldFont = font != 0 ? SelectObject(dc, font) : 0;
            TEXTMETRICA metrics{};
            if (GetTextMetricsA(dc, &metrics)) {
                const std::uint32_t kind = Prop(popup, kPopupPropSampleKind);
                // Rounded down to a multiple of 16: a row 165 pixels wide gives 160, a bitmap 156
                // wide and a sample ending at 155.
                const int width = (item.rcItem.right - item.rcItem.left) / 16 * 16;
                SampleLayout layout{};
                layout.width = width - 4;
                layout.height = metrics.tmHeight + metrics.tmExternalLeading;
                // Splits the font's external leading above and below the sample, the odd pixel
                // going on top: a leading of 3 puts the top at 2 and leaves 1 below.
                layout.sample.top = (metrics.tmExternalLeading + 1) / 2;
                layout.sample.right = width - 5;
                layout.sample.bottom = layout.sample.top + metrics.tmHeight;
                layout.fill = kind == kPopupSampleColours
                                  ? backgroundBrush
                                  : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
                layout.frame = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
                // Only colour samples are drawn in the row's own colours. The rest keep the new
                // DC's black on white, which a one-bit bitmap needs for the recolouring at the
                // copy.
                if (kind == kPopupSampleColours) {
                    SetBkColor(dc, background);
                    SetTextColor(dc, ink);
                }
                HGDIOBJ previous = 0;
                // A row narrower than 16 pixels rounds to width 0 and gives a layout width of -4.
                // It is left with just its background.
                const HBITMAP bitmap =
                    layout.width > 0 && layout.height > 0
                        ? DrawPopupSample(dc, kind, static_cast<int>(item.itemID),
                                          Prop(popup, kPopupPropMenu), layout, &previous)
                        : 0;
                if (bitmap != 0) {
                    // When a one-bit bitmap is copied to a colour DC, its white pixels take the
                    // target's background colour and its black pixels the text colour. That is how
                    // the line and shade samples follow the highlight.
                    const COLORREF oldBackground = SetBkColor(item.hDC, background);
                    const COLORREF oldInk = SetTextColor(item.hDC, ink);
                    BitBlt(item.hDC, (item.rcItem.left + item.rcItem.right - layout.width) / 2,
                           (item.rcItem.top + item.rcItem.bottom - layout.height) / 2,
                           layout.width, layout.height, dc, 0, 0, SRCCOPY);
                    SetBkColor(item.hDC, oldBackground);
                    SetTextColor(item.hDC, oldInk);
                    // GDI does not delete a bitmap that is still selected in a DC, so the first
                    // one goes back in before DeleteObject.
                    SelectObject(dc, previous);
                    DeleteObject(bitmap);
                }
            }
            if (oldFont != 0)
                SelectObject(dc, oldFont);
            DeleteDC(dc);
        }
    }
    // Deleted last, since layout.fill may be this same brush.
    DeleteObject(backgroundBrush);
}

}  // namespace

// Reads the named record, stores its values as properties of the control and adds one entry for
// each item of the menu it names. Entries go after those the list already holds, so a caller that
// binds again and wants just the new ones empties the list first.
std::uint16_t LoadPopupInfo(DialogContext* context, int item, const char* name)
{
    const HWND popup = PopupOf(context, item);
    if (popup == 0 || name == nullptr)
        return kPopupFailed;
    // The records are named in capitals; the dialogs pass the names in lower case.
    std::string upper(name);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Checked before loading, because the fields are read at fixed offsets: three 16-bit values at
    // 0, 2 and 4, then 32 bits of flags at 6.
    if (lc::GetNamedResDataSize(kPopupInfoResType, upper.c_str()) < kPopupInfoSize)
        return kPopupFailed;
    std::uint32_t resource = 0;
    const void* data = nullptr;
    if (lc::LoadNamedResData(kPopupInfoResType, upper.c_str(), &resource, &data) != lc::kNoErr)
        return kPopupFailed;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // The fields are copied out before FreeResData, since `data` points into the resource.
    const std::uint16_t initial = lc::LoadLE16(bytes);
    const std::uint16_t menuId = lc::LoadLE16(bytes + 2);
    const std::uint16_t count = lc::LoadLE16(bytes + 4);
    const std::uint32_t flags = lc::LoadLE32(bytes + 6);
    lc::IgnoreCode(lc::FreeResData(resource), "always succeeds");

    // The initial value is just recorded here; the control's selection is not touched.
    SetProp(popup, kPopupPropValue, initial);
    SetProp(popup, kPopupPropTyped, (flags & kPopupFlagTyped) != 0 ? 1 : 0);
    SetProp(popup, kPopupPropCount, count);
    // Loaded before the earlier menu is destroyed, so when this fails the pop-up still has a valid
    // menu handle.
    const HMENU menu = LoadMenuA(lc::GetResourceLibrary(), menuId);
    if (menu == 0)
        return kPopupFailed;
    // A pop-up bound again lets its earlier menu go.
    if (const HMENU previous = Prop(popup, kPopupPropMenu); previous != 0)
        DestroyMenu(previous);
    const bool samples = (flags & kPopupFlagSamples) != 0;
    SetProp(popup, kPopupPropMenu, menu);
    SetProp(popup, kPopupPropSamples, samples ? 1 : 0);
    SetProp(popup, kPopupPropDropCountdown, 0);
    SetProp(popup, kPopupPropPending, 0);
    if (samples)
        SetProp(popup, kPopupPropSampleKind, SampleKindOf(menuId));
    else
        RemovePropA(popup, MAKEINTATOM(kPopupPropSampleKind));
    const int items = GetMenuItemCount(menu);
    for (int position = 0; position < items; ++position) {
        // An item without text, such as a separator, still adds an empty entry. Entry n therefore
        // stays at menu position n - 1, which drawing depends on, and for the same reason a
        // sampled control must not sort its list.
        char text[kMenuTextSize] = {};
        GetMenuStringA(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
        SendMessageA(popup, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    return kPopupOk;
}

void FreePopupInfo(DialogContext* context, int item)
{
    const HWND popup = PopupOf(context, item);
    if (popup == 0)
        return;
    // The property holds the handle of a menu that belongs to no window, so Windows will not free
    // it by itself. It has to be read and destroyed before the loop removes the property. A second
    // call finds 0 and destroys nothing.
    if (const HMENU menu = Prop(popup, kPopupPropMenu); menu != 0)
        DestroyMenu(menu);
    for (const WORD atom : kBindingProps)
        RemovePropA(popup, MAKEINTATOM(atom));
}

std::uint16_t InsertPopupItem(DialogContext* context, int item, int position, const char* text)
{
    return InsertEntry(PopupOf(context, item), position, text);
}

std::uint16_t DeletePopupItem(DialogContext* context, int item, int index)
{
    const HWND popup = PopupOf(context, item);
    if (popup == 0)
        return kPopupFailed;
    const int entry = ResolveIndex(popup, index);
    if (entry < 1)
        return kPopupFailed;
    const LRESULT r = SendMessageA(popup, CB_DELETESTRING, static_cast<WPARAM>(entry - 1), 0);
    return r == CB_ERR ? kPopupFailed : kPopupOk;
}

std::uint16_t ClearPopupItems(DialogContext* context, int item)
{
    const HWND popup = PopupOf(context, item);
    if (popup == 0)
        return kPopupFailed;
    // Only the entries go. The menu and the other properties stay until FreePopupInfo.
    SendMessageA(popup, CB_RESETCONTENT, 0, 0);
    return kPopupOk;
}

std::uint16_t SetPopupSel(DialogContext* context, int item, int index, int force)
{
    const HWND popup = PopupOf(context, item);
    if (popup == 0)
        return kPopupFailed;
    const int entry = ResolveIndex(popup, index);
    // With `force` the entry is selected, or the selection cleared for 0; an index out of range
    // changes nothing but still returns kPopupOk. Without `force` the call can only deselect: it
    // clears the selection when `index` is the selected entry.
    if (force != 0) {
        if (entry >= 0 && entry <= EntryCount(popup))
            SelectEntry(popup, entry);
    } else if (entry > 0 && SelectedEntry(popup) == entry) {
        SelectEntry(popup, 0);
    }
    return kPopupOk;
}

std::uint16_t ClearPopupSel(DialogContext* context, int item)
{
    const HWND popup = PopupOf(context, item);
    if (popup == 0)
        return kPopupFailed;
    SelectEntry(popup, 0);
    return kPopupOk;
}

// Returns the bytes copied, not counting the terminating zero. When it returns 0 because nothing
// is selected, the buffer is left as it was.
int GetPopupText(DialogContext* context, int item, char* buffer, int size)
{
    const HWND popup = PopupOf(context, item);
    if (popup == 0 || buffer == nullptr || size <= 0)
        return 0;
    const int selected = SelectedEntry(popup);
    std::string text;
    if (selected == 0 || !EntryText(popup, selected - 1, &text))
        return 0;
    auto length = static_cast<std::int32_t>(text.size());
    // One byte is kept for the terminator. The cut goes to the character start that CharStartAt
    // finds for that offset, so a two-byte character is not split.
    if (length > size - 1)
        length = lc::CharStartAt(lc::GetCurCodePage(), text.data(), length, size - 1);
    std::memcpy(buffer, text.data(), static_cast<std::size_t>(length));
    buffer[length] = '\0';
    return length;
}

int GetPopupSel(DialogContext* context, int item)
{
    const HWND popup = PopupOf(context, item);
    return popup != 0 ? SelectedEntry(popup) : 0;
}

// Compares whole texts byte by byte, so case matters, unlike with the control's own
// CB_FINDSTRINGEXACT. Of equal entries the first is returned.
int FindPopupItem(DialogContext* context, int item, const char* text)
{
    const HWND popup = PopupOf(context, item);
    if (popup == 0 || text == nullptr)
        return 0;
    const int count = EntryCount(popup);
    std::string entry;
    for (int i = 0; i < count; ++i) {
        if (EntryText(popup, i, &entry) && entry == text)
            return i + 1;
    }
    return 0;
}

// ---- language pop-ups ----------------------------------------------------------------------

namespace {

const StoryEditorServices* Linguistic()
{
    const StoryEditorServices* table = nullptr;
    return GetServices(&table) == lc::kNoErr ? table : nullptr;
}

// String kNoLanguageString cut to `size`; false when it cannot be loaded.
bool NoLanguageText(char* buffer, int size)
{
    return lc::GetResString(0, kNoLanguageString, buffer, size) > 0;
}

}  // namespace

std::uint16_t FillLanguagePopup(DialogContext* context, int item)
{
    const StoryEditorServices* ling = Linguistic();
    if (ling == nullptr || PopupOf(context, item) == 0)
        return kPopupFailed;
    // The first call, with no buffer, asks for the number of entries; the second fills a list of
    // that size.
    const std::int32_t count = ling->languageList(nullptr, 0);
    if (count < 0)
        return kPopupFailed;
    std::vector<LingLanguageListEntry> list(static_cast<std::size_t>(count));
    const std::int32_t got = ling->languageList(list.data(), count);
    if (got < 0)
        return kPopupFailed;
    // The second answer may differ from the first. If 30 were announced and 28 came, 28 stay; if
    // 35 are reported, the list still has just 30.
    list.resize(static_cast<std::size_t>(std::min(got, count)));
    for (const LingLanguageListEntry& entry : list) {
        // Language numbers are one byte.
        if (entry.services == 0 || entry.language < 1 || entry.language > 255)
            continue;
        // The spare zero byte ends a name that fills its whole field.
        char name[kLingListNameSize + 1] = {};
        std::memcpy(name, entry.name, sizeof entry.name);
        InsertPopupItem(context, item, kPopupLastItem, name);
    }
    return kPopupOk;
}

int InsertLanguageItem(DialogContext* context, int item, int position, std::int16_t language,
                       int available)
{
    char name[28] = {};   // string kNoLanguageString: at most 27 bytes
    if (language == 0)
        NoLanguageText(name, sizeof name);
    else
        LanguageNameOf(language, name, sizeof name);
    // A language that is not available is shown in braces, so a name "Xyz" becomes "{Xyz}".
    const std::string text = available != 0 ? std::string(name) : "{" + std::string(name) + "}";
    InsertPopupItem(context, item, position, text.c_str());
    // InsertPopupItem reports success but no position, so the entry is looked up by its text. If
    // the same text was there earlier in the list, that earlier entry is returned.
    return FindPopupItem(context, item, text.c_str());
}

bool LanguageNameOf(std::int16_t language, char* buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return false;
    // Emptied first, so that callers who ignore the result find an empty string when there are no
    // services.
    buffer[0] = '\0';
    const StoryEditorServices* ling = Linguistic();
    return ling != nullptr &&
           ling->languageName(language, buffer, std::min(size, kLanguageNameSize));
}

// True with `*language` 0 means the text is the "no language" string, so 0 alone does not tell a
// failure; the result has to be tested.
bool ParseLanguageName(const char* text, std::int16_t* language)
{
    if (language == nullptr)
        return false;
    *language = 0;
    if (text == nullptr)
        return false;
    const StoryEditorServices* ling = Linguistic();
    if (ling != nullptr && ling->findLanguageByName(text, language))
        return true;
    *language = 0;
    char none[kLanguageNameSize] = {};
    // The string must have loaded before the comparison counts. Otherwise the empty buffer would
    // match an empty text.
    return NoLanguageText(none, sizeof none) && std::strcmp(text, none) == 0;
}

// Works from the selected entry's text, not its position, so the order of the list does not
// matter. 0 is a valid answer here, and failure is kNotALanguage.
int GetLanguagePopupCode(DialogContext* context, int item)
{
    const HWND popup = PopupOf(context, item);
    const int selected = popup != 0 ? SelectedEntry(popup) : 0;
    std::string text;
    if (selected == 0 || !EntryText(popup, selected - 1, &text))
        return kNotALanguage;
    std::int16_t language = 0;
    if (!ParseLanguageName(text.c_str(), &language) || language < 0 || language > 255)
        return kNotALanguage;
    return language;
}

int FindLanguagePopupItem(DialogContext* context, int item, std::int16_t language)
{
    char name[kLanguageNameSize] = {};
    // Language 0, and a language whose name cannot be had, are both looked up as the "no language"
    // string.
    if (language == 0 || !LanguageNameOf(language, name, sizeof name))
        NoLanguageText(name, sizeof name);
    return FindPopupItem(context, item, name);
}

int SelectLanguagePopupItem(DialogContext* context, int item, std::int16_t language)
{
    int entry = FindLanguagePopupItem(context, item, language);
    // A language missing from the list is appended in braces and then selected. Language 0 is not
    // added: if its string is not in the list, `entry` stays 0 and the call below clears the
    // selection.
    if (entry == 0 && language != 0)
        entry = InsertLanguageItem(context, item, kPopupLastItem, language, 0);
    SetPopupSel(context, item, entry, 1);
    return entry;
}

// ---- the dialog dispatcher's pop-up handling ----------------------------------------------

int PopupNotify(HWND, UINT, WPARAM wParam, HWND control, DialogContext* context)
{
    // For a pop-up with samples, selection changes are held back while the list is down. Opening
    // it sets the countdown to 2, a change meanwhile only sets the pending mark, and PopupDrawItem
    // counts down as it redraws and finally sends CBN_SELCHANGE again. Pop-ups without samples
    // have countdown 0 and report at once. The result is 0 for a selection or edit change taken up
    // here, and 1 for anything else.
    switch (HIWORD(wParam)) {
    case CBN_DROPDOWN:
        if (Prop(control, kPopupPropSamples) != 0) {
            SetProp(control, kPopupPropDropCountdown, 2);
            SetProp(control, kPopupPropPending, 0);
        } else {
            SetProp(control, kPopupPropDropCountdown, 0);
        }
        return 1;
    case CBN_SELCHANGE:
        if (Prop(control, kPopupPropDropCountdown) != 0) {
            SetProp(control, kPopupPropPending, 1);
            return 1;
        }
        SetProp(control, kPopupPropPending, 0);
        SetProp(control, kPopupPropValue, static_cast<std::uint32_t>(SelectedEntry(control)));
        if (context != nullptr)
            context->subEvent = kSubPopupSelection;
        return 0;
    case CBN_EDITCHANGE:
        if (context != nullptr)
            context->editState = kEditChanged;
        return 0;
    default:
        return 1;
    }
}

INT_PTR PopupDrawItem(HWND dialog, UINT, WPARAM, const DRAWITEMSTRUCT* item, DialogContext*)
{
    // Item -1 stands for an empty list or no selection, so there is no entry to draw.
    if (item == nullptr || item->itemID == static_cast<UINT>(-1))
        return FALSE;
    const UINT action = item->itemAction;
    const bool focused = (item->itemState & ODS_FOCUS) != 0;
    // A pure focus change is drawn only when the focus arrives; losing it needs no new picture.
    if ((action & (ODA_DRAWENTIRE | ODA_SELECT)) == 0 && !(action == ODA_FOCUS && focused))
        return TRUE;
    DrawPopupItem(*item);
    const HWND popup = item->hwndItem;
    if (focused && (action & ODA_SELECT) == 0) {
        const std::uint32_t countdown = Prop(popup, kPopupPropDropCountdown);
        if (countdown != 0) {
            // Stored before the message goes out, because SendMessageA runs PopupNotify before it
            // returns. With the countdown still at 1, PopupNotify would mark the change as pending
            // again instead of reporting it. In full: opening sets 2, the first focused redraw
            // leaves 1, and the second leaves 0 and sends the pending change.
            SetProp(popup, kPopupPropDropCountdown, countdown - 1);
            // The change made while the list was down reaches the dialog now.
            if (countdown == 1 && Prop(popup, kPopupPropPending) != 0)
                SendMessageA(dialog, WM_COMMAND,
                             MAKEWPARAM(static_cast<WORD>(item->CtlID), CBN_SELCHANGE),
                             static_cast<LPARAM>(popup));
        }
    }
    return TRUE;
}

INT_PTR PopupMeasureItem(HWND dialog, UINT, WPARAM, MEASUREITEMSTRUCT* item, DialogContext*)
{
    if (item == nullptr)
        return TRUE;
    // Used when no DC can be had or the measurement fails.
    int height = 16;
    if (const HDC dc = GetDC(dialog); dc != 0) {
        SIZE size{};
        if (GetTextExtentPoint32A(dc, "M", 1, &size))
            height = static_cast<int>(size.cy);
        ReleaseDC(dialog, dc);
    }
    // Item -1 is the combo box's selection field; list rows get two pixels more. With text 16
    // high, the field is 16 and the rows are 18.
    item->itemHeight = static_cast<UINT>(item->itemID == static_cast<UINT>(-1) ? height : height + 2);
    return TRUE;
}

// The caller owns the brush and has to delete it. An index outside the patterns gives 0.
HBRUSH CreateShadeBrush(int index)
{
    if (index < 0 || index >= kShadePatternCount)
        return 0;
    std::uint8_t bits[16] = {};   // rows of 16 bits
    // CreateBitmap wants rows padded to 16 bits, so a pattern byte goes into the first byte of its
    // row and the second stays 0: row 3 lands in bits[6].
    for (std::size_t row = 0; row < 8; ++row)
        bits[2 * row] = kShadePatterns[static_cast<std::size_t>(index)][row];
    const HBITMAP picture = CreateBitmap(8, 8, 1, 1, bits);
    if (picture == 0)
        return 0;
    // The brush keeps a copy of the picture.
    const HBRUSH brush = CreatePatternBrush(picture);
    DeleteObject(picture);
    return brush;
}

void DrawDashedBand(HDC dc, int left, int top, int right, int bottom, int dash, int gap,
                    bool round)
{
    const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    const HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    // Covers solid bands, and also keeps the loop below from running with a step of 0, which would
    // never end.
    if (dash + gap < 1) {
        Rectangle(dc, left, top, right, bottom);
    } else {
        // With dash 12 and gap 4 from 40, dashes run from 40 to 52, 56 to 68 and so on. The last
        // one is drawn at full length and may pass `right` by up to dash - 1 pixels; in a sample
        // the bitmap's edge cuts it off.
        for (int x = left; x < right; x += dash + gap) {
            const int end = x + dash;
            if (!round) {
                Rectangle(dc, x, top, end, bottom);
                continue;
            }
            // The dot is an octagon with a third cut from each side of its corners. For a 4 by 4
            // dash, 4 / 3 = 1, so each corner loses one pixel each way.
            const int dx = dash / 3;
            const int dy = (bottom - top) / 3;
            const POINT octagon[8]{{x, top + dy},       {x + dx, top},      {end - dx, top},
                                   {end, top + dy},     {end, bottom - dy}, {end - dx, bottom},
                                   {x + dx, bottom},    {x, bottom - dy}};
            Polygon(dc, octagon, 8);
        }
    }
    // The DC gets its former pen and brush back. The stock objects need no deleting.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
}

// ---- by the dialog's window ----------------------------------------------------------------

void InsertPopupItem(std::uint32_t dialog, std::int16_t item, std::int16_t position,
                     const char* text)
{
    const HWND popup = PopupControl(static_cast<HWND>(dialog), item);
    // Positions run to one past the last entry: with 3 entries, 4 still appends and 5 is ignored.
    if (popup == 0 || position > EntryCount(popup) + 1)
        return;
    lc::IgnoreCode(static_cast<lc::ErrCode>(InsertEntry(popup, position, text)),
                   "these callers fill lists they made; a refused entry is just missing");
}

void SetPopupSel(std::uint32_t dialog, std::int16_t item, std::int16_t index,
                 std::int16_t force)
{
    const HWND popup = PopupControl(static_cast<HWND>(dialog), item);
    if (popup == 0 || index < 0 || index > EntryCount(popup))
        return;
    // `force` means something else here than in the DialogContext version: it sets an entry again
    // that is already selected. Without it any other valid index is still selected, and 0 clears
    // the selection.
    if (!force && SelectedEntry(popup) == index)
        return;
    SelectEntry(popup, index);
}

std::int16_t GetPopupSel(std::uint32_t dialog, std::int16_t item)
{
    const HWND popup = PopupControl(static_cast<HWND>(dialog), item);
    return popup != 0 ? static_cast<std::int16_t>(SelectedEntry(popup)) : std::int16_t{0};
}
