/*
 * Runs the control palette window: child edit views and combo boxes beside painted buttons, placed
 * by one slot table and governed by one state per field. RebuildControlPalette takes a selection
 * snapshot, chooses the mode, derives the states and fills in the values, and ApplyFieldStates
 * brings the child windows into line. Keys, clicks and list picks lead to code that applies a
 * value to the selection, then reads it back or shows an alert. The current field, mode, states
 * and snapshot are shared by these paths, so edits work against the last rebuild. SetUp has to
 * succeed first, since several methods take its field objects for granted.
 */
#include "palettes/ControlPaletteWindow.h"

#include "palettes/IconButton.h"
#include "palettes/PaletteManager.h"
#include "palettes/PaletteRefresh.h"

#include "tools/Invalidate.h"
#include "tools/RotationDrag.h"
#include "tools/SelectionMove.h"

#include "app/framework/Alerts.h"
#include "compose/FontList.h"
#include "foundation/DoubleByte.h"
#include "platform/memory/Memory.h"
#include "platform/toolbox/Panes.h"
#include "platform/toolbox/ToolMessages.h"
#include "text/StyleCommands.h"
#include "text/Styles.h"
#include "platform/plugmgr/EventDispatch.h"
#include "app/framework/DialogRunner.h"
#include "store/services/EditServices.h"
#include "store/services/PaletteServices.h"
#include "store/services/StoryEditorServices.h"
#include "platform/win/Controls.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/Menu.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"
#include "store/PageRecords.h"
#include "text/AttrRuns.h"
#include "text/OpenStoryList.h"
#include "text/TextSpecs.h"
#include "text/TypeCommands.h"
#include "view/Rulers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// The field views' layout: rows 4..22 and 26..44 of the client area.
constexpr LONG kRow1 = 4;
constexpr LONG kRow2 = 26;
constexpr LONG kRowHeight = 18;

// Some slots share a place, such as 2 with 4, 5 with 7 and 18 with 26. That works because the mode
// table does not show both of such a pair in one mode; a change to the table has to keep this.
struct Slot {
    LONG left;
    LONG top;
    LONG width;
    const char* label;   // drawn left of the field
};
// Fields 0-35: where each sits (width 0: not laid out).
constexpr Slot kSlots[kCpFieldCount] = {
    {2, kRow1, 28, nullptr},       // 0 apply
    {34, kRow1, 40, nullptr},      // 1 proxy (40 x 40)
    {92, kRow1, 78, "X"},          // 2
    {92, kRow2, 78, "Y"},          // 3
    {92, kRow1, 78, "\xA1\xE8"},   // 4 offset, in field 2's place
    {194, kRow1, 78, "W"},         // 5
    {194, kRow2, 78, "H"},         // 6
    {194, kRow1, 78, "L"},         // 7 line length, in field 5's place
    {282, kRow1, 54, nullptr},     // 8 %
    {282, kRow2, 54, nullptr},     // 9 %
    {340, kRow1, 48, nullptr},     // 10 crop strip
    {340, kRow2, 22, nullptr},     // 11 proportional
    {366, kRow2, 22, nullptr},     // 12 resolution
    {410, kRow1, 66, nullptr},     // 13 rotation
    {410, kRow2, 66, nullptr},     // 14 skew
    {482, kRow1, 28, nullptr},     // 15 flip
    {482, kRow2, 28, nullptr},     // 16 flip
    {34, kRow1, 24, nullptr},      // 17 character/paragraph strip (stacked)
    {62, kRow1, 160, nullptr},     // 18 font
    {62, kRow2, 160, nullptr},     // 19 style strip
    {230, kRow1, 60, nullptr},     // 20 size
    {230, kRow2, 60, nullptr},     // 21 leading
    {298, kRow1, 100, nullptr},    // 22 track
    {298, kRow2, 60, nullptr},     // 23 set width
    {406, kRow1, 60, nullptr},     // 24 kerning
    {406, kRow2, 60, nullptr},     // 25 baseline shift
    {62, kRow1, 160, nullptr},     // 26 paragraph style
    {62, kRow2, 100, nullptr},     // 27 alignment strip
    {166, kRow2, 56, nullptr},     // 28 cursor position
    {230, kRow2, 60, nullptr},     // 29 left indent
    {230, kRow1, 60, nullptr},     // 30 first-line indent
    {298, kRow2, 60, nullptr},     // 31 right indent
    {298, kRow1, 60, nullptr},     // 32 space before
    {366, kRow2, 60, nullptr},     // 33 space after
    {366, kRow1, 60, nullptr},     // 34 grid size
    {434, kRow1, 48, nullptr},     // 35 grid strip
};

// The fields that are edited as text, and their measure kinds.
bool HasEditView(int f)
{
    // The fields left out (0, 1, 10 to 12, 15 to 17, 19, 27 and 35) have no window of their own.
    // OnPaint draws them, OnClick hit-tests them, and the hidden key view takes the keyboard for
    // them.
    return (f >= 2 && f <= 9) || f == 13 || f == 14 || f == 18 || (f >= 20 && f <= 26) ||
           (f >= 28 && f <= 34);
}
bool IsNameField(int f)
{
    // These fields hold text rather than a number, so they get no measure object and are committed
    // through ValidateNameField instead of ParseField.
    return f == 18 || f == 22 || f == 26;
}
// The fields with a pop-up list: the names, and the size, leading and set width.
bool IsListField(int f)
{
    // Fields 20, 21 and 23 have both a combo box and a measure object, so a number can be typed or
    // picked and is parsed the same way.
    return IsNameField(f) || f == 20 || f == 21 || f == 23;
}

// The main-window menu each number list is made of, and its first item taken (from 0).
struct FieldMenu {
    // The list is made from the menu's items starting at position `first`; items without text are
    // skipped. An entry's index therefore need not equal its menu position minus `first`.
    int field;
    std::uint16_t menu;
    int first;
};
constexpr FieldMenu kFieldMenus[] = {{20, 22, 1}, {21, 23, 1}, {22, 31, 2}, {23, 30, 1}};
// The leading list's automatic entry and the set width list's normal one.
constexpr LRESULT kAutoLeadingEntry = 0;
// Both are positions in the finished list. They are tied to the order of the menu items, so a menu
// change has to be matched here, or a pick of another entry would be stored as normal or
// automatic.
constexpr LRESULT kNormalSetWidthEntry = 3;
// The track list's entries and the track values they stand for.
constexpr std::int8_t kTrackOfEntry[] = {lc::kTrackNone, lc::kTrackVeryLoose, lc::kTrackLoose,
                                         lc::kTrackNormal, lc::kTrackTight, lc::kTrackVeryTight};
// The limit is in bytes, not characters, so double-byte text gets fewer characters.
constexpr std::size_t kMenuEntryMax = 20;

// An item's text as a list entry: without its mnemonic ("(&N)" or the "&"), at most 20 bytes.
std::string EntryOfItem(const char* item)
{
    std::string text;
    for (const char* c = item; *c; ++c) {
        // The tests run left to right and stop at the terminator, so c[3] is read only when c[2]
        // is not the end. The jump lands on the closing bracket and the loop's own step passes it:
        // "Tight(&T)" gives "Tight".
        if (c[0] == '(' && c[1] == '&' && c[2] && c[3] == ')') {
            c += 3;
            continue;
        }
        if (*c != '&')
            text += *c;
    }
    // Removing a bracketed mnemonic can leave the space before it, as in "Tight (&T)". Trimming
    // comes before the length limit so that such a space does not use up bytes.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    // Cut at a character's start, so that no lead byte is left without its trail byte.
    if (text.size() > kMenuEntryMax)
        text.resize(static_cast<std::size_t>(lc::CharStartAt(lc::GetCurCodePage(), text.c_str(),
                                                         static_cast<std::int32_t>(text.size()),
                                                         static_cast<std::int32_t>(kMenuEntryMax))));
    return text;
}

std::vector<std::string> MenuEntries(HMENU menu, int first)
{
    std::vector<std::string> entries;
    // A null menu counts as empty, so the caller gets an empty list rather than an error.
    const int count = menu ? GetMenuItemCount(menu) : 0;
    for (int i = first; i < count; ++i) {
        char item[128] = {};
        if (GetMenuStringA(menu, static_cast<UINT>(i), item, static_cast<int>(sizeof item), MF_BYPOSITION) > 0)
            entries.push_back(EntryOfItem(item));
    }
    return entries;
}

// How one field's number is stored, converted and first labelled. valueType also picks the branch
// in ShowFieldValue and ParseField, so the value written and the value read back have the same
// width.
struct MeasureKind {
    std::int16_t valueType;
    std::int16_t converter;
    std::int16_t unit;
};
MeasureKind MeasureKindOf(int f)
{
    switch (f) {
    case 5: case 6: return {lc::kMeasureValueUShort, lc::kMeasureUShortLength, lc::kUnitInchesDecimal};
    // The length of a line between two 16-bit points can exceed 16 bits, so field 7 needs a long
    // value.
    case 7: case 28: return {lc::kMeasureValueLong, lc::kMeasureLongLength, lc::kUnitInchesDecimal};
    // The scale fields hold fractions: 1.0 is the full size, and ApplyTypedValue multiplies the
    // extent by the value.
    case 8: case 9: return {lc::kMeasureValueFloat, lc::kMeasureFloat, lc::kUnitPercentFraction};
    case 13: case 14: return {lc::kMeasureValueFloat, lc::kMeasureFloat, lc::kUnitDegrees};
    case 20: case 21: case 34: return {lc::kMeasureValueShort, lc::kMeasureTenths, lc::kUnitPoints};
    case 23: return {lc::kMeasureValueShort, lc::kMeasureTenths, lc::kUnitPercent};
    case 24: return {lc::kMeasureValueShort, lc::kMeasureShortLength, lc::kUnitNumber};
    default: return {lc::kMeasureValueShort, lc::kMeasureShortLength, lc::kUnitInchesDecimal};
    }
}

// The class procedure of the edit views, kept when the first one is subclassed.
WNDPROC& EditProc()
{
    // One slot is enough because the views subclassed with FieldViewProc are all plain EDIT
    // windows and share the class procedure.
    static WNDPROC proc = nullptr;
    return proc;
}

ControlPaletteWindow* PaletteOf(HWND view)
{
    // The palette is found through the parent's user data, and its kind is checked before the
    // cast. With no palette there, FieldViewProc passes the message straight to the class
    // procedure.
    const HWND parent = GetParent(view);
    auto* window = reinterpret_cast<PaletteWindow*>(GetWindowLongPtrA(parent, GWLP_USERDATA));
    return window && window->Kind() == kControlPaletteType ? static_cast<ControlPaletteWindow*>(window)
                                                           : nullptr;
}

// The keys a dropped list works with (moving in it, picking, closing).
bool IsDroppedListKey(WPARAM key)
{
    // Written out as the value of the F4 virtual key, which opens or closes a combo box's list.
    constexpr WPARAM kKeyF4 = 0x73;
    return key == VK_RETURN || key == VK_ESCAPE || key == VK_UP || key == VK_DOWN ||
           key == VK_PRIOR || key == VK_NEXT || key == kKeyF4;
}

// The list fields' pop-up lists: the toolbox's type-ahead combo box, whose field hands its
// keys to the palette first, except those of a dropped list, which are the list's.
class ListComboBox : public lc::toolbox::TypeAheadComboBox {
public:
    // The owner is borrowed, not owned: the palette holds this box through its Field and deletes
    // it there.
    explicit ListComboBox(ControlPaletteWindow* owner) : m_owner(owner) {}

protected:
    LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // A window other than the combo box itself is its inner edit field. While the list is
        // closed the palette sees the key first; with the list dropped, the listed keys go to the
        // list, so Enter picks an entry instead of committing the field.
        if (window != Handle()) {
            const bool dropped = SendMessageA(Handle(), CB_GETDROPPEDSTATE, 0, 0) != 0;
            if (message == WM_KEYDOWN && !(dropped && IsDroppedListKey(wParam)) &&
                m_owner->FieldKey(window, wParam))
                return 0;
            // The character follows its key press as a separate message. A single-line edit has no
            // use for Enter, Tab or Esc and would beep, so these characters stop here.
            if (message == WM_CHAR && (wParam == '\r' || wParam == '\t' || wParam == 27))
                return 0;
        }
        return TypeAheadComboBox::OnMessage(window, message, wParam, lParam);
    }

private:
    ControlPaletteWindow* m_owner;
};

// The control ids of the list fields' combo boxes.
constexpr std::uint16_t kComboIdBase = 1100;

// The publication's fonts in the font list's menu order, as their menu names.
std::vector<std::string> FontEntries()
{
    std::vector<std::string> entries;
    std::int32_t count = 0;
    // The block belongs to this function from here on and is disposed of below even when it cannot
    // be locked, in which case the list comes back empty.
    const HGLOBAL block = GetSortedFontIndexes(&count);
    if (block == 0)
        return entries;
    void* data = nullptr;
    if (VMLockHandle(block, &data) == lc::kNoErr) {
        const auto* indexes = static_cast<const std::int32_t*>(data);
        char text[kFontMenuNameSize];
        // A font without a menu name is left out, so a list position is no font index.
        // ValidateNameField therefore looks the chosen font up by name.
        for (std::int32_t i = 0; i < count; ++i)
            if (GetFontMenuName(static_cast<std::int16_t>(indexes[i]), text) && text[0] != '\0')
                entries.emplace_back(text);
        lc::IgnoreCode(VMUnlockHandle(block), "locked above");
    }
    lc::IgnoreCode(VMDisposeHandle(block), "the indexes are read");
    return entries;
}

// The names of the publication's styles, in the style list's order.
std::vector<std::string> StyleEntries()
{
    std::vector<std::string> entries;
    const HSTORELIST list = CurrentStyleNames().list;
    if (list == 0)
        return entries;
    const std::uint32_t count = FSGetListElementCount(list);
    for (std::uint32_t i = 0; i < count; ++i) {
        NameEntry entry{};
        // A failed read ends the list early and keeps the names already gathered.
        if (FSReadBytes(list, static_cast<std::int32_t>(i), 1, &entry) != lc::kNoErr)
            break;
        // The terminator is forced in before the array is used as a string, so a name that fills
        // the array does not run on into the memory after it.
        entry.name[sizeof entry.name - 1] = '\0';
        entries.emplace_back(entry.name);
    }
    return entries;
}

// The name of the style of `key` in the style name list; empty when it has none there.
std::string StyleNameOf(std::int32_t key)
{
    const HSTORELIST list = CurrentStyleNames().list;
    const std::uint32_t count = list ? FSGetListElementCount(list) : 0;
    // A linear search by value. The same empty string stands for no list, a failed read and an
    // unknown key, and the caller shows it as an empty field.
    for (std::uint32_t i = 0; i < count; ++i) {
        NameEntry entry{};
        if (FSReadBytes(list, static_cast<std::int32_t>(i), 1, &entry) != lc::kNoErr)
            break;
        const std::int32_t value = entry.value;
        if (value == key) {
            entry.name[sizeof entry.name - 1] = '\0';
            return entry.name;
        }
    }
    return {};
}

LRESULT FieldViewProc(HWND view, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (ControlPaletteWindow* cp = PaletteOf(view)) {
        // The palette gets the key before the edit control does. What FieldKey declines, such as
        // letters or arrows inside a text field, falls through to the class procedure.
        if (message == WM_KEYDOWN && cp->FieldKey(view, wParam))
            return 0;
        if (message == WM_CHAR && cp->ControlCharKey(view, wParam))
            return 0;
        // The palette's codes of the key remap table (the key routing rewrites them while a
        // field holds the keyboard) and the keys the frame hands on.
        if (message == kMsgToolChar || message == kMsgToolKey)
            return cp->OfferKey(static_cast<std::uint16_t>(wParam & 0xFFFF), message == kMsgToolChar) ? 1 : 0;
        // The characters of the keys the palette took do not reach the text.
        if (message == WM_CHAR && (wParam == '\r' || wParam == '\t' || wParam == 27))
            return 0;
        // The keyboard coming from or going to a window outside the palette.
        const HWND other = static_cast<HWND>(wParam);
        // For the two focus messages wParam names the other window, or is null when the focus
        // crosses to another program. Moves between the palette's own fields are not outside, so
        // tabbing does not release and hold the caret again.
        const bool outside = other == 0 || (other != cp->Handle() && !IsChild(cp->Handle(), other));
        if ((message == WM_SETFOCUS || message == WM_KILLFOCUS) && outside)
            cp->SetFocusLinkActive(message == WM_SETFOCUS);
    }
    return CallWindowProcA(EditProc(), view, message, wParam, lParam);
}

bool InRect(const RECT& r, POINT p)
{
    // Right and bottom edges are excluded, so a point on the border of two touching rectangles
    // belongs to one of them.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The numeric text fields and the 16-bit member of the TypeSpec or ParaSpec each shows.
struct TextMember {
    // Each row ties a field number to a byte offset in one of two records, which lets one loop
    // show the fields and one function write them. The track is a single byte and kerning is
    // written by SetSelKerning, so 22 and 24 are absent.
    int field;
    bool para;
    std::size_t offset;
};
constexpr TextMember kTextMembers[] = {
    {20, false, offsetof(lc::TypeSpec, size)},        {21, false, offsetof(lc::TypeSpec, leading)},
    {23, false, offsetof(lc::TypeSpec, setWidth)},    {25, false, offsetof(lc::TypeSpec, baselineShift)},
    {29, true, offsetof(lc::ParaSpec, leftIndent)},   {30, true, offsetof(lc::ParaSpec, firstIndent)},
    {31, true, offsetof(lc::ParaSpec, rightIndent)},  {32, true, offsetof(lc::ParaSpec, spaceBefore)},
    {33, true, offsetof(lc::ParaSpec, spaceAfter)},   {34, true, offsetof(lc::ParaSpec, gridSize)},
};

const TextMember* TextMemberOf(int field)
{
    for (const TextMember& m : kTextMembers)
        if (m.field == field)
            return &m;
    return nullptr;
}

std::uint16_t Word(const void* record, std::size_t offset)
{
    // Copying the bytes needs no alignment and reads signed and unsigned members alike; the caller
    // casts when the sign matters.
    std::uint16_t w = 0;
    std::memcpy(&w, static_cast<const std::uint8_t*>(record) + offset, sizeof w);
    return w;
}

// One member (`size` bytes at `offset`) of the selection's type or paragraph settings set
// alone: read (an error is shown and the write goes on with what was read), the member put in
// and marked, written.
template <class Spec>
lc::ErrCode WriteSpecMember(std::int16_t kind, std::size_t offset, const void* value, std::size_t size,
                            lc::ErrCode (*read)(std::int16_t, Spec*, Spec*),
                            lc::ErrCode (*write)(std::int16_t, const Spec&, const Spec&, std::int16_t),
                            std::int16_t compose)
{
    Spec spec{}, mask{};
    if (lc::ErrCode err = read(kind, &spec, &mask); err != lc::kNoErr)
        ErrorAlert(0, kCpReadSpecContext, static_cast<std::int16_t>(err));
    // The mask from the read tells which values were uniform, while the mask for the write tells
    // which members to set. It is cleared so that the write names this one member and leaves the
    // rest of a mixed selection as it was.
    mask = Spec{};
    std::memcpy(reinterpret_cast<std::uint8_t*>(&spec) + offset, value, size);
    // All bits of the member are marked, so a byte, a word or a flag group is taken whole.
    std::memset(reinterpret_cast<std::uint8_t*>(&mask) + offset, 0xFF, size);
    return write(kind, spec, mask, compose);
}

template <class Spec>
lc::ErrCode WriteSpecWord(std::int16_t kind, std::size_t offset, std::uint16_t value,
                          lc::ErrCode (*read)(std::int16_t, Spec*, Spec*),
                          lc::ErrCode (*write)(std::int16_t, const Spec&, const Spec&, std::int16_t),
                          std::int16_t compose)
{
    return WriteSpecMember<Spec>(kind, offset, &value, sizeof value, read, write, compose);
}

// The type style strip's buttons: normal, bold, italic, underline, reverse, strikethrough,
// small caps, all caps, superscript, subscript; the style bit each shows (reverse is the
// paper colour) and the type style command each sends.
constexpr const char* kStyleLabels = CpButtonLabels(19);
// This count, the label string and the two tables below are indexed by the same button number, so
// a new button has to be added to all of them at the same position.
constexpr int kStyleButtons = 10;
constexpr int kReverseButton = 4;
// Entry 4 is 0 because reverse has no style bit; ShowTextValues judges that button by the text
// colour instead.
constexpr std::uint16_t kStyleBitOfButton[kStyleButtons] = {
    lc::kStyleNormalGroup, lc::kStyleBold,      lc::kStyleItalic,   lc::kStyleUnderline,
    0,                     lc::kStyleStrikethru, lc::kStyleSmallCaps, lc::kStyleAllCaps,
    lc::kStyleSuperscript, lc::kStyleSubscript};
// Italic, underline and strikethrough are reached as offsets 1, 2 and 3 from the bold command, so
// this row relies on those command numbers being consecutive.
constexpr std::uint16_t kStyleCommandOfButton[kStyleButtons] = {
    kCmdTypeStyleNormal, kCmdTypeStyleBold, kCmdTypeStyleBold + 1, kCmdTypeStyleBold + 2,
    kCmdReverse, kCmdTypeStyleBold + 3, kCmdTypeStyleSmallCaps, kCmdTypeStyleAllCaps,
    kCmdTypeStyleSuperscript, kCmdTypeStyleSubscript};
// The grid strip: off, on.
constexpr const char* kGridLabels = CpButtonLabels(35);

// The character and paragraph view strip.
constexpr const char* kViewStripLabels = CpButtonLabels(17);
// The resize-or-crop strip (field 10): resize, crop.
constexpr const char* kCropStripLabels = CpButtonLabels(10);
// The toolbox buttons of the pointer and the cropping tool, and the tool states the strip
// switches between.
constexpr std::int16_t kPointerButton = 1;
constexpr std::int16_t kCropButton = 4;
constexpr std::int16_t kToolStateCropping = 27;

// The alignment strip's buttons: left, right, centred, justified, force-justified.
constexpr const char* kAlignmentLabels = CpButtonLabels(27);
constexpr int kAlignmentButtons = 5;

// The automatic leading of a size: the paragraph's percentage of it, at most 1300 points (1638
// points for a marked range).
std::int32_t AutoLeading(std::int32_t size, std::int32_t percent, bool marker)
{
    // Adding 50 rounds to the nearest tenth of a point. A size of 120 (12 points) at 120 percent
    // gives (14400 + 50) / 100 = 144, that is 14.4 points.
    return std::min<std::int32_t>((size * percent + 50) / 100, marker ? 16380 : 13000);
}

// Byte 15's bit that marks a range of type as one unit (the run is never merged); such a
// range selected shows its leading only.
constexpr std::uint8_t kTypeMarkerBit = lc::kTypeFlagNoMerge;
// The character view's fields a marked range disables: font, style strip, size, set width,
// kerning, baseline shift.
constexpr int kMarkerDisabledFields[] = {18, 19, 20, 23, 24, 25};

}  // namespace

// What the palette keeps for one field. A list field's view is the edit inside its combo box, so
// deleting the combo is what ends that view; a plain edit view is a child of the palette window.
struct ControlPaletteWindow::Field {
    ~Field() { delete combo; }
    HWND view = 0;
    // The name fields' pop-up list (its field is `view`).
    lc::toolbox::TypeAheadComboBox* combo = nullptr;
    std::unique_ptr<lc::MeasureField> measure;
    // The state last put on the child window. No field state is -1, so the first ApplyFieldStates
    // touches every field.
    std::int32_t applied = -1;
    // The number last given to ShowFieldValue. ApplyTypedValue measures an edit against it, so it
    // must not be changed apart from the text on screen.
    double shown = 0;
    bool strip[10] = {};
};

ControlPaletteWindow::ControlPaletteWindow(PaletteManager* manager)
    : FloatingPaletteWindow(manager, kControlPaletteType, 36)
{
    // The alert is a replaceable callback that returns the user's answer; ShowControlPaletteError
    // takes an empty callback as answer 1.
    showAlert = [this](int alert) { return QueryAlert(Handle(), alert); };
}

ControlPaletteWindow::~ControlPaletteWindow() = default;

bool ControlPaletteWindow::SetUp(HWND owner, const RECT& frame)
{
    if (!lc::win::EnsureControlClasses() || !Create(owner, frame, "Control Palette"))
        return false;
    for (int f = kCpFieldCount - 1; f >= 0; --f) {
        auto field = std::make_unique<Field>();
        if (IsListField(f)) {
            // The height given to a combo box includes its dropped list, so 160 is added below the
            // 18 of the field itself.
            RECT r = FieldRect(f);
            r.bottom += 160;   // the dropped list
            auto* combo = new ListComboBox(this);
            if (!lc::toolbox::IsObjectConstructed(combo) ||
                combo->Create(Handle(), static_cast<std::uint16_t>(kComboIdBase + f), r, "") != lc::kNoErr) {
                // The box is not yet in a Field, so it has to be deleted by hand on this path.
                // After the assignment below, the Field's destructor does it.
                delete combo;
                return false;
            }
            field->combo = combo;
            field->view = combo->Field();
        } else if (HasEditView(f)) {
            const RECT r = FieldRect(f);
            field->view = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_BORDER | ES_AUTOHSCROLL,
                                          r.left, r.top, r.right - r.left, r.bottom - r.top,
                                          Handle(), 0, 0, nullptr);
            if (!field->view)
                return false;
            const auto old = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrA(field->view, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FieldViewProc)));
            // Kept from the first view alone: the class procedure is the same for the later ones.
            if (!EditProc())
                EditProc() = old;
        }
        // The name fields are skipped, which is why ShowFieldValue and ParseField both test for a
        // missing measure object.
        if (field->view && !IsNameField(f)) {
            const MeasureKind k = MeasureKindOf(f);
            field->measure = std::make_unique<lc::MeasureField>(k.valueType, k.converter);
            field->measure->SetUnit(k.unit);
            field->measure->SetDoubleByteSystem(g_platformKind == kPlatformDoubleByte);
        }
        m_fields[static_cast<std::size_t>(f)] = std::move(field);
    }
    // A view of no size that can hold the focus on behalf of the proxy, buttons and strips. It is
    // read-only, so a key that reaches it changes no text.
    m_controlKeys = CreateWindowExA(0, "EDIT", "", WS_CHILD | ES_READONLY, 0, 0, 0, 0, Handle(), 0, 0,
                                    nullptr);
    if (!m_controlKeys)
        return false;
    // The old procedure is not stored here: the loop above has already filled EditProc from an
    // EDIT window, so this view has to be made after it.
    SetWindowLongPtrA(m_controlKeys, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FieldViewProc));
    // Starting unbuilt makes the first rebuild count as a change of mode, which clears the current
    // field.
    m_mode = kCpModeUnbuilt;
    RebuildControlPalette();
    return true;
}

RECT ControlPaletteWindow::FieldRect(int f) const
{
    if (f < 0 || f >= kCpFieldCount)
        return RECT{};
    const Slot& s = kSlots[f];
    // Fields 0, 1 and 17 are 40 high and span both rows; all the others have the height of one
    // row.
    const LONG height = (f == 1 || f == 17) ? 40 : (f == 0 ? 40 : kRowHeight);
    return RECT{s.left, s.top, s.left + s.width, s.top + height};
}

std::int32_t ControlPaletteWindow::FieldState(int field) const
{
    // Any number outside 0 to 35, kCpNoField included, reads as hidden, so callers can pass the
    // current field without testing it first.
    return field >= 0 && field < kCpFieldCount ? m_states[static_cast<std::size_t>(field)] : kCpHidden;
}

HWND ControlPaletteWindow::FieldView(int field) const
{
    // Null covers three cases: a bad number, a field that has not been made, and a field that is
    // painted instead of having a window.
    return field >= 0 && field < kCpFieldCount && m_fields[static_cast<std::size_t>(field)]
               ? m_fields[static_cast<std::size_t>(field)]->view
               : HWND{0};
}

void ControlPaletteWindow::SetFieldText(int field, const char* text)
{
    // A field that already shows the text keeps its caret and selection: a refresh after a
    // command must not undo the selection of the field the user has just tabbed to.
    if (const HWND view = FieldView(field); view && FieldText(field) != text)
        SetWindowTextA(view, text);
}

std::string ControlPaletteWindow::FieldText(int field) const
{
    char text[lc::kMeasureTextMax] = {};
    if (const HWND view = FieldView(field))
        GetWindowTextA(view, text, static_cast<int>(sizeof text));
    return text;
}

std::int16_t ControlPaletteWindow::ToolState() const
{
    // Without a manager or a callback the tool state is 0, from which ChooseControlPaletteMode
    // gives the mode with nothing to edit.
    const PaletteHost* host = m_manager ? &m_manager->Host() : nullptr;
    return host && host->toolState ? host->toolState() : std::int16_t{0};
}

bool ControlPaletteWindow::LayoutViewFront() const
{
    const PaletteHost* host = m_manager ? &m_manager->Host() : nullptr;
    // The layout view is assumed when nobody can answer, so the palette then writes with the
    // layout view's settings.
    return !host || !host->layoutViewActive || host->layoutViewActive();
}

void ControlPaletteWindow::SetFieldState(int field, std::int32_t state)
{
    // During a drag the states are fixed as display-only by the tracking methods, and the value
    // refreshes must not enable them again.
    if (field < 0 || field >= kCpFieldCount || TrackingDrag())
        return;
    // Changes the table alone. The child window follows at the next ApplyFieldStates, so a caller
    // outside a rebuild has to call that too.
    m_states[static_cast<std::size_t>(field)] = StoredFieldState(m_mode, state);
}

void ControlPaletteWindow::ShowControlPalette(bool show)
{
    // The flag is set before the rebuild because RebuildControlPalette returns at once while the
    // palette is hidden.
    m_hidden = !show;
    if (!show) {
        // The inactive mode makes the key, command, click and tracking methods return early,
        // without touching the selection.
        m_mode = kCpModeInactive;
        return;
    }
    m_mode = kCpModeUnbuilt;
    RebuildControlPalette();
}

void ControlPaletteWindow::RebuildControlPalette()
{
    if (m_hidden || !Handle())
        return;
    CpModeInput in;
    in.toolState = ToolState();
    in.layoutViewFront = LayoutViewFront();
    in.textViewChoice = m_textView;
    // Cleared first, so that a text tool or a story window leaves an empty snapshot with a count
    // of 0 instead of the objects of an earlier selection.
    m_snap = CpSnapshot{};
    if (in.layoutViewFront && !(in.toolState >= 2 && in.toolState <= 5))
        GetControlPaletteSnapshot(&m_snap);
    in.count = m_snap.count;
    in.anyUnlocked = m_snap.anyUnlocked;
    in.kindWord = m_snap.kindWord;
    // A group key describes one object, so for several objects it is passed as none.
    in.groupKey = m_snap.count == 1 ? m_snap.groupKey : -1;
    const CpModeChoice choice = ChooseControlPaletteMode(in);
    // Any rebuild ends live tracking. This has to come before the values are shown, since
    // SetFieldState ignores changes while a drag is tracked; the next tracking call starts over
    // with fresh base values.
    m_trackingDelta = false;
    m_trackingRotation = false;
    // Field numbers of one mode mean little in another, so the current field is kept only while
    // the mode stays the same.
    if (choice.mode != m_mode)
        m_current = kCpNoField;
    m_mode = choice.mode;
    m_locked = choice.locked;
    for (int f = 0; f < kCpFieldCount; ++f)
        m_states[static_cast<std::size_t>(f)] = FieldStateForMode(f, m_mode, m_locked);
    // The mode table does not know the object's kind, so the skew field of a line in mode 5 is
    // hidden here, after the table has been applied.
    if (m_mode == kCpModeOffset && GetSegKind(m_snap.record) == kSegKindLine)
        m_states[14] = kCpHidden;
    // An image shown for cropping (the cropping tool, or field 10's second button) has no
    // scale fields.
    if (in.toolState == kToolStateCropping)
        m_cropping = true;
    else if (m_toolStateSeen == kToolStateCropping)
        m_cropping = false;
    m_cropping = m_cropping && m_mode == kCpModeImage;
    ShowScaleFields();
    m_proxy.SetEnabled(m_mode != kCpModeSeveral);
    if (choice.proxyToCentre)
        m_proxy.SetPoint(4);
    // Stored after the comparison above: the next rebuild needs the old state to notice that the
    // cropping tool was left.
    m_toolStateSeen = in.toolState;
    CpIconInput icon;
    icon.mode = m_mode;
    icon.toolState = in.toolState;
    icon.toolboxButton = GetToolboxButton();
    icon.kind = GetSegKind(m_snap.record);
    icon.secondFlagBit8 = (m_snap.record.flags2 & 0x0100) != 0;
    icon.byte218Bit0 = (m_snap.record.frameFlags & 0x0001) != 0;
    icon.slantedLine = m_snap.record.line.start.h != m_snap.record.line.end.h &&
                       m_snap.record.line.start.v != m_snap.record.line.end.v;
    m_icon = ApplyButtonIcon(icon);
    // The ruler's zero point; before the rulers first paint it is where they will place it.
    const RulerState rulers = GetRulerState();
    // The origin has to be set before values are shown, because the position fields print their
    // numbers relative to it.
    if (rulers.zeroPlaced != 0 || CurrentPub().store == 0) {
        SetControlPaletteFieldOrigin(rulers.zeroX, rulers.zeroY);
    } else {
        const ShortPoint home = ZeroPointHome();
        SetControlPaletteFieldOrigin(home.h, home.v);
    }
    if (m_mode == kCpModeNothing) {
        // No position exists in this mode, so the numbers of the previous selection are removed.
        SetFieldText(2, "");
        SetFieldText(3, "");
    } else if (IsCpTextMode(m_mode)) {
        // The lists come first: ShowTextValues selects the entries that match the text, and it
        // takes the track's name from the list.
        FillFieldLists();
        // The cursor position is shown in the text tools of a layout view only.
        ShowTextValues();
        if (!CpShowsCursorPosition(in.layoutViewFront, in.toolState))
            SetFieldText(28, "");
        // Tested after ShowTextValues, which may have disabled fields for a marked range. The
        // default may itself be disabled then; TakeControlPaletteFocus checks again before using
        // it.
        if (m_returnField == kCpNoField || m_states[static_cast<std::size_t>(m_returnField)] != kCpEnabled)
            m_returnField = m_mode == kCpModeCharacter ? 18 : 26;
    } else if (m_mode == kCpModeToolOnly) {
        // The position is shown but cannot be typed. Tool state 42 has no X and states 43 and 44
        // have no Y.
        m_states[2] = in.toolState == 42 ? kCpHidden : kCpDisplayOnly;
        m_states[3] = in.toolState == 43 || in.toolState == 44 ? kCpHidden : kCpDisplayOnly;
        // An impossible position, so that the first pointer position tracked after the rebuild is
        // not dropped as a repeat.
        m_lastPointer = ShortPoint(-32768, -32768);
    } else {
        ShowGeometryValues();
        if (m_returnField == kCpNoField || m_states[static_cast<std::size_t>(m_returnField)] != kCpEnabled)
            m_returnField = m_mode == kCpModeOffset ? 4 : 2;
    }
    // Last, because the branches above still change states and the child windows should be
    // switched once.
    ApplyFieldStates();
}

void ControlPaletteWindow::ApplyFieldStates()
{
    for (int f = 0; f < kCpFieldCount; ++f) {
        Field* field = m_fields[static_cast<std::size_t>(f)].get();
        if (!field)
            continue;
        const std::int32_t state = m_states[static_cast<std::size_t>(f)];
        // An unchanged field is skipped, so a refresh does not show or enable windows that are
        // already right.
        if (field->applied == state)
            continue;
        field->applied = state;
        if (field->combo) {
            field->combo->Show(state != kCpHidden);
            field->combo->Enable(state == kCpEnabled);
        } else if (field->view) {
            ShowWindow(field->view, state == kCpHidden ? SW_HIDE : SW_SHOWNOACTIVATE);
            // Enabled is the one state that takes input. Disabled, shown-bare and display-only
            // fields stay visible but refuse the keyboard.
            EnableWindow(field->view, state == kCpEnabled ? TRUE : FALSE);
        }
    }
    m_appliedMode = m_mode;
    // A current field that is no longer enabled is dropped, so a later commit does not apply text
    // from a field the user cannot reach.
    if (m_current != kCpNoField && m_states[static_cast<std::size_t>(m_current)] != kCpEnabled)
        m_current = kCpNoField;
    if (Handle())
        InvalidateRect(Handle(), nullptr, FALSE);
}

void ControlPaletteWindow::ShowFieldValue(int f, double value)
{
    Field* field = m_fields[static_cast<std::size_t>(f)].get();
    if (!field || !field->measure)
        return;
    // Recorded even if the formatting below fails, because later edits and a change of unit start
    // from this number and not from the text.
    field->shown = value;
    char text[lc::kMeasureTextMax] = {};
    lc::ErrCode err = lc::kNoErr;
    // The number arrives as a double and is narrowed to the field's own type. ParseField switches
    // on the same type, so a value that was not edited compares equal afterwards.
    switch (field->measure->m_valueType) {
    case lc::kMeasureValueFloat:
        err = lc::SetMeasureFieldFloat(field->measure.get(), static_cast<float>(value), text, sizeof text);
        break;
    case lc::kMeasureValueUShort:
        err = lc::SetMeasureFieldUShort(field->measure.get(), static_cast<std::uint16_t>(value), text,
                                        sizeof text);
        break;
    case lc::kMeasureValueLong:
        err = lc::SetMeasureFieldLong(field->measure.get(), static_cast<std::int32_t>(value), text,
                                      sizeof text);
        break;
    default:
        err = lc::SetMeasureFieldShort(field->measure.get(), static_cast<std::int16_t>(value), text,
                                       sizeof text);
        break;
    }
    // A value that cannot be formatted leaves the field empty instead of showing the previous
    // text.
    SetFieldText(f, err == lc::kNoErr ? text : "");
}

bool ControlPaletteWindow::SnapshotIsLine() const
{
    return m_mode == kCpModeLine || (m_mode == kCpModeOffset && GetSegKind(m_snap.record) == kSegKindLine);
}

void ControlPaletteWindow::ShowPositionValues()
{
    // One object uses its own record's bounds; several use the bounds of the whole selection.
    const ShortRect& b = m_snap.count == 1 ? m_snap.record.bounds : m_snap.bounds;
    const int point = m_proxy.Point();
    m_shownPosition = CpRefPointPosition(b, point);
    const bool text2 = GetSegKind(m_snap.record) == kSegKindText && (m_snap.record.flags2 & 0x0100) != 0;
    // Points are numbered column * 3 + row, so 3 and 5 are the top and bottom of the middle
    // column, and 1 and 7 are the middle of the left and right columns. The centre, 4, belongs to
    // neither test.
    const bool middleColumn = point == 3 || point == 5, middleRow = point == 1 || point == 7;
    // In mode 5 the one position value is the offset, held in the record as a 16-bit number and
    // read here as signed.
    if (m_mode == kCpModeOffset) {
        SetFieldState(4, m_locked ? kCpDisabled : kCpEnabled);
        ShowFieldValue(4, static_cast<std::int16_t>(m_snap.record.reserved24));
        return;
    }
    // At point 3 or 5 the X field is disabled and at 1 or 7 the Y field is. For a text block with
    // bit 8 of its second flag word set, the two are exchanged.
    SetFieldState(2, m_locked || (text2 ? middleRow : middleColumn) ? kCpDisabled : kCpEnabled);
    SetFieldState(3, m_locked || (text2 ? middleColumn : middleRow) ? kCpDisabled : kCpEnabled);
    ShowFieldValue(2, m_shownPosition.h);
    ShowFieldValue(3, m_shownPosition.v);
}

void ControlPaletteWindow::ShowGeometryValues()
{
    if (!IsCpObjectMode(m_mode))
        return;
    const SEGMENT& s = m_snap.record;
    if (m_mode == kCpModeLine) {
        // Page coordinates grow downwards, so dy is start minus end and is positive for a line
        // that ends higher. A line from (0, 0) to (30, -40) gives dx 30 and dy 40: rising, with a
        // length of 50.
        const std::int32_t dx = s.line.end.h - s.line.start.h, dy = s.line.start.v - s.line.end.v;
        const std::int16_t shape = dx == 0 ? RefPointProxy::Vertical
                                   : dy == 0 ? RefPointProxy::Horizontal
                                   : ((dx > 0) == (dy > 0)) ? RefPointProxy::Rising
                                                            : RefPointProxy::Falling;
        m_proxy.SetShape(shape);
        ShowFieldValue(7, RoundToNearest(std::sqrt(double(dx) * dx + double(dy) * dy)));
    } else {
        m_proxy.SetShape(RefPointProxy::Upright);
    }
    // Needed before the sizes, which copy the states this sets for the X and Y fields.
    ShowPositionValues();
    if (m_mode != kCpModeSeveral && m_mode != kCpModeLine) {
        // The sizes come from the transform's base rectangle and not from the record's bounds, and
        // the resize code uses the same rectangle for its extents.
        const ShortRect& base = m_snap.xform.baseRect;
        ShowFieldValue(5, base.right - base.left);
        ShowFieldValue(6, base.bottom - base.top);
        if (m_mode != kCpModeOffset) {
            // Width follows the state of X and height that of Y, so at the top centre point both X
            // and the width are disabled.
            SetFieldState(5, m_states[2]);
            SetFieldState(6, m_states[3]);
        }
        // The percentages are of the size at this rebuild.
        ShowFieldValue(8, 1.0);
        ShowFieldValue(9, 1.0);
    }
    // A line, in-line or not, shows the angle of its own vector.
    const double rotation = SnapshotIsLine() ? GetLineAngle(s.line.end.h - s.line.start.h,
                                                            s.line.start.v - s.line.end.v)
                                             : m_snap.xform.rotation;
    // Angles are kept in thousandths of a degree and shown in degrees: 45500 appears as 45.5.
    ShowFieldValue(13, rotation * 0.001);
    if (m_mode != kCpModeLine)
        ShowFieldValue(14, m_snap.xform.skew * 0.001);
    // Groups and lines leave the proxy's rotation and flip as they are; a line is pictured by its
    // shape instead.
    if (m_mode != kCpModeGroup && m_mode != kCpModeLine) {
        m_proxy.SetRotation(static_cast<float>(m_snap.xform.rotation * 0.001));
        m_proxy.SetFlip((m_snap.xform.flip & kXformFlipBit) != 0);
    }
}

bool ControlPaletteWindow::SetCurrentField(int field)
{
    // Object modes accept a current field unless a drag is being tracked, and text modes accept
    // one regardless. The other modes refuse and leave the current field unchanged.
    if (!(IsCpObjectMode(m_mode) && !TrackingDrag()) && !IsCpTextMode(m_mode))
        return false;
    if (field < 0 || field >= kCpFieldCount || m_states[static_cast<std::size_t>(field)] != kCpEnabled) {
        m_current = kCpNoField;
        return false;
    }
    if (field != m_current) {
        // A strip arrived at chooses the button it shows (the style strip its first).
        const int shown = field == 10   ? (m_cropping ? 1 : 0)
                          : field == 17 ? (m_mode == kCpModeCharacter ? 0 : 1)
                          : field == 27 ? std::max(m_shownAlignment, 0)
                          : field == 35 ? std::max(m_shownGrid, 0)
                                        : 0;
        // A mixed alignment or grid is -1 and is raised to 0, so the chosen button is a valid
        // index. It is set on arrival only, so stepping within the strip is not undone when the
        // field is made current again.
        m_selectedButton[static_cast<std::size_t>(field)] = static_cast<std::int8_t>(shown);
    }
    m_current = field;
    // Remembered separately from the current field, so the next focus command can come back here
    // after the current field has been cleared.
    m_returnField = field;
    if (const HWND view = FieldView(field)) {
        SetFocus(view);
        // Selecting the whole text lets the next typed character replace the value.
        SendMessageA(view, EM_SETSEL, 0, -1);
    } else if (HoldsKeyboard() || field != 0) {
        // The proxy, the buttons and the strips take the keyboard too, which their focus mark
        // shows.
        SetFocus(m_controlKeys);
    }
    // Brings the caret's hold into line even when no focus message reported the change; a repeated
    // value is ignored there.
    SetFocusLinkActive(HoldsKeyboard());
    InvalidateRect(Handle(), nullptr, FALSE);
    return true;
}

bool ControlPaletteWindow::TabToNextField(bool backwards)
{
    // The key counts as handled although the move is refused: the alert has been shown and the
    // focus stays on the field with the bad value.
    if (!CommitCurrentField())
        return true;
    // Computed after the commit, because a rebuild made by the commit may have changed which
    // fields are enabled.
    const int next = NextTabField(m_mode, m_current, backwards, m_states);
    if (next != kCpNoField)
        SetCurrentField(next);
    return true;
}

bool ControlPaletteWindow::ParseField(int f, double* value, lc::ErrCode* err)
{
    Field* field = m_fields[static_cast<std::size_t>(f)].get();
    // False means that the field holds no number at all. A number that cannot be read still
    // returns true, with the reason in err, so the caller has to test both.
    if (!field || !field->measure || !field->view)
        return false;
    const std::string text = FieldText(f);
    lc::MeasureField* m = field->measure.get();
    // Each branch parses into the field's own type, so the parser's range limits match that type,
    // and then widens the result to double.
    switch (m->m_valueType) {
    case lc::kMeasureValueFloat: {
        float v = 0;
        *err = lc::GetMeasureFieldFloat(m, &v, text.c_str());
        *value = v;
        break;
    }
    case lc::kMeasureValueUShort: {
        std::uint16_t v = 0;
        *err = lc::GetMeasureFieldShort(m, &v, text.c_str());
        *value = v;
        break;
    }
    case lc::kMeasureValueLong: {
        std::int32_t v = 0;
        *err = lc::GetMeasureFieldLong(m, &v, text.c_str());
        *value = v;
        break;
    }
    default: {
        std::int16_t v = 0;
        *err = lc::GetMeasureFieldInt16(m, &v, text.c_str());
        *value = v;
        break;
    }
    }
    return true;
}

lc::ErrCode ControlPaletteWindow::ApplyTypedValue(int f, double value)
{
    Field* field = m_fields[static_cast<std::size_t>(f)].get();
    const double previous = field->shown;
    // The text may still differ, for instance by its unit or decimals, so it is printed again in
    // the standard form. Nothing is applied, and tabbing through unchanged fields leaves the
    // publication alone.
    if (value == previous) {
        ShowFieldValue(f, previous);
        return lc::kNoErr;
    }
    const std::int16_t tool = ToolState();
    const int point = m_proxy.Point();
    const ShortRect& base = m_snap.xform.baseRect;
    switch (f) {
    case 2:
    case 3: {
        // A position is applied as a distance: typing 500 where 450 was shown moves the selection
        // by 50. This way several objects move together.
        const auto delta = static_cast<std::int32_t>(value - previous);
        return ApplyCpMove(m_snap, f == 2 ? delta : 0, f == 3 ? delta : 0, tool);
    }
    case 4:
        return ApplyCpOffset(m_snap, static_cast<std::int32_t>(value), tool);
    case 5:
    case 6: {
        const auto delta = static_cast<std::int32_t>(value - previous);
        // While cropping, both size constraints are switched off and the last argument asks for a
        // crop instead of a resize.
        return ApplyCpResize(m_snap, point, f == 5 ? delta : 0, f == 6 ? delta : 0, tool,
                             m_proportional && !m_cropping, m_printerFit && !m_cropping,
                             m_cropping);
    }
    case 8:
    case 9: {
        const std::int32_t extent = f == 8 ? base.right - base.left : base.bottom - base.top;
        // The percentage is turned into a change of size: an extent of 200 with 1.5 typed gives
        // 300 - 200 = 100. The product is rounded before the subtraction.
        const std::int32_t delta = RoundToNearest(extent * value) - extent;
        return ApplyCpResize(m_snap, point, f == 8 ? delta : 0, f == 9 ? delta : 0, tool,
                             m_proportional, m_printerFit);
    }
    case 7:
        return ApplyCpLineLength(m_snap, static_cast<std::int32_t>(previous),
                                 static_cast<std::int32_t>(value), tool);
    case 13: {
        if (lc::ErrCode err = CheckCpAngle(13, value); err != lc::kNoErr)
            return err;
        // Cut to whole thousandths after the range check. A full turn in either direction becomes
        // 0, so 360 typed over a shown 0 ends at the comparison below without an edit.
        auto angle = static_cast<std::int32_t>(std::trunc(value * 1000.0));
        if (angle == kCpMaxRotation || angle == -kCpMaxRotation)
            angle = 0;
        // A difference below a thousandth of a degree is no change, so it makes no edit.
        if (angle == static_cast<std::int32_t>(std::trunc(previous * 1000.0)))
            return lc::kNoErr;
        return ApplyCpRotation(m_snap, point, angle, tool);
    }
    case 14:
        // The check runs first, so an angle out of range returns 304 for the alert and the object
        // is not touched.
        if (lc::ErrCode err = CheckCpAngle(14, value); err != lc::kNoErr)
            return err;
        return ApplyCpSkew(m_snap, point, static_cast<std::int32_t>(std::trunc(value * 1000.0)), tool);
    case 24:
        // Kerning has its own command and is not in the member table, so it must be caught before
        // the default branch, which would find no member and do nothing.
        return ApplyKerning(static_cast<std::int32_t>(value));
    default:
        return ApplyTextValue(f, static_cast<std::int32_t>(value));
    }
}

lc::ErrCode ControlPaletteWindow::ApplyKerning(std::int32_t value)
{
    // A range error goes back to the caller, which shows its alert. An error of the write is shown
    // here and returned as silent, so the user does not see two alerts.
    if (lc::ErrCode err = CheckCpTextValue(24, value, false, 0, 0); err != lc::kNoErr)
        return err;
    const lc::ErrCode err = SetSelKerning(0, 1, static_cast<std::int16_t>(value));
    if (err != lc::kNoErr)
        ErrorAlert(0, kCpWriteSpecContext, static_cast<std::int16_t>(err));
    // Run after a failed write as well, so the fields show what the selection really carries.
    FinishTextApply();
    // Told even when the text layer changed nothing.
    LCSetupAndDispatchEvent(kEventTypeChanged, nullptr);
    return err == lc::kNoErr ? lc::kNoErr : kCpErrSilent;
}

lc::ErrCode ControlPaletteWindow::ApplyTypeStyle(int button)
{
    // An invalid button is ignored without an error, which keeps the table lookup below in range.
    if (button < 0 || button >= kStyleButtons)
        return lc::kNoErr;
    std::int16_t kind = ToolState();
    // The type style commands read, change and write the selection and tell the plug-ins.
    const lc::ErrCode err = button == kReverseButton
                                ? ReverseCommand(&kind)
                                : TypeStyleMenuCommand(kStyleCommandOfButton[button], &kind);
    FinishTextApply();
    // Any failure is returned as silent, so this palette adds no alert of its own.
    return err == lc::kNoErr ? lc::kNoErr : kCpErrSilent;
}

lc::ErrCode ControlPaletteWindow::ApplyGridAlignment(bool on)
{
    const std::int16_t kind = ToolState();
    lc::ParaSpec para{}, mask{};
    if (lc::ErrCode err = GetSelParaSpec(kind, &para, &mask); err != lc::kNoErr)
        ErrorAlert(0, kCpReadSpecContext, static_cast<std::int16_t>(err));
    mask = lc::ParaSpec{};
    // The same bit is changed in the rule above and the rule below, and the other flags of each
    // keep the values read.
    for (lc::ParaRule* rule : {&para.ruleAbove, &para.ruleBelow}) {
        rule->flags = static_cast<std::uint16_t>(on ? rule->flags | lc::kRuleAlignToGrid
                                                    : rule->flags & ~lc::kRuleAlignToGrid);
    }
    // Only this bit is marked for writing, so other rule flags that differ between the selected
    // paragraphs are preserved.
    mask.ruleAbove.flags = lc::kRuleAlignToGrid;
    mask.ruleBelow.flags = lc::kRuleAlignToGrid;
    // Turned on without a grid, the grid is the leading shown.
    if (on && m_shownGridSize == 0 && m_shownLeading > 0) {
        // Limited to 13000, the largest grid size CheckCpTextValue accepts. A shown leading of 144
        // becomes a grid of 14.4 points.
        para.gridSize = static_cast<std::int16_t>(std::min<std::int32_t>(m_shownLeading, 13000));
        // -1 sets all the bits of the mask, which marks the whole grid size for writing.
        mask.gridSize = -1;
    }
    if (lc::ErrCode err = SetSelParaSpec(kind, para, mask, LayoutViewFront() ? 1 : 0); err != lc::kNoErr) {
        ErrorAlert(0, kCpWriteSpecContext, static_cast<std::int16_t>(err));
        return kCpErrSilent;
    }
    FinishTextApply();
    LCSetupAndDispatchEvent(kEventParaChanged, nullptr);
    return lc::kNoErr;
}

void ControlPaletteWindow::ShowTextValues()
{
    lc::TypeSpec type{}, typeMask{};
    lc::ParaSpec para{}, paraMask{};
    const std::int16_t kind = ToolState();
    // The two reads are judged separately, so if one fails the fields of the other are still
    // filled.
    const bool haveType = GetSelTypeSpec(kind, &type, &typeMask) == lc::kNoErr;
    const bool havePara = GetSelParaSpec(kind, &para, &paraMask) == lc::kNoErr;
    // The marker counts when the bit is uniform, set, and covered by a real range; an insertion
    // point is shown like ordinary type.
    m_marker = haveType && (typeMask.flags & kTypeMarkerBit) != 0 && (type.flags & kTypeMarkerBit) != 0 &&
               TextSelectionIsRange();
    // Set before the loop because the leading field computes its automatic value from it. A marked
    // range uses its object's height in place of the type size.
    m_autoLeadingBase = m_marker ? AlternateLeadingAtSelection() : type.size;
    // The states go first, so the fields a marked range cannot use are disabled before their
    // values are filled in.
    ShowMarkerStates();
    for (const TextMember& m : kTextMembers) {
        const void* spec = m.para ? static_cast<const void*>(&para) : &type;
        const void* mask = m.para ? static_cast<const void*>(&paraMask) : &typeMask;
        // A mixed value shows empty, and so does a value of the marked range's type.
        if (!(m.para ? havePara : haveType) || Word(mask, m.offset) == 0 ||
            (m_marker && !m.para && m.field != 21)) {
            SetFieldText(m.field, "");
            continue;
        }
        // Most members are signed, since indents and baseline shift can be negative. Size, leading
        // and set width are read again as unsigned.
        std::int32_t value = static_cast<std::int16_t>(Word(spec, m.offset));
        if (m.field == 20 || m.field == 21 || m.field == 23)
            value = Word(spec, m.offset);
        // Automatic leading and normal set width show their list entry chosen, and the number.
        const bool automatic = m.field == 21 && Word(spec, m.offset) == lc::kLeadingAuto;
        const bool normal = m.field == 23 && Word(spec, m.offset) == lc::kSetWidthNormal;
        // The stored word only says automatic, so the number is worked out for display. Typing
        // that same number later stores automatic again.
        if (automatic)
            value = AutoLeading(m_autoLeadingBase, para.spacingPercent, m_marker);
        if (normal)
            value = 1000;
        // The list entry is set before the text, because choosing an entry makes a combo box
        // rewrite its field. For other values CB_ERR clears the choice and the field shows just
        // the number.
        if (IsListField(m.field))
            SelectEntry(m.field, automatic ? kAutoLeadingEntry : normal ? kNormalSetWidthEntry : CB_ERR);
        ShowFieldValue(m.field, value);
    }
    // The track: its entry's text; none shown for a mixed one.
    m_trackMixed = !haveType || typeMask.track == 0;
    m_shownTrack.clear();
    LRESULT trackEntry = CB_ERR;
    for (std::size_t e = 0; !m_trackMixed && e < std::size(kTrackOfEntry); ++e)
        if (kTrackOfEntry[e] == type.track)
            trackEntry = static_cast<LRESULT>(e);
    const std::vector<std::string> tracks = FieldEntries(22);
    // The host may supply no menu, so the list can be shorter than the track table. The name then
    // stays empty.
    if (trackEntry != CB_ERR && static_cast<std::size_t>(trackEntry) < tracks.size())
        m_shownTrack = tracks[static_cast<std::size_t>(trackEntry)];
    SelectEntry(22, m_shownTrack.empty() ? CB_ERR : trackEntry);
    SetFieldText(22, m_shownTrack.c_str());
    // The font and the style, each selected in its pop-up list; mixed shows empty.
    std::string font, style;
    if (haveType && typeMask.font != 0 && !m_marker) {
        char name[kFontMenuNameSize] = {};
        if (GetFontMenuName(type.font, name))
            font = name;
    }
    const std::int32_t styleKey = para.styleKey, styleMask = paraMask.styleKey;
    if (havePara && styleMask != 0)
        style = StyleNameOf(styleKey);
    const std::uint8_t alignMask = paraMask.alignment;
    // -1 matches no button, so a mixed alignment shows none pressed and a click on any button is
    // applied.
    m_shownAlignment = havePara && alignMask != 0 ? para.alignment : -1;
    // The style strip: a bit uniform and set is on, uniform and clear off, mixed shown mixed;
    // normal is on when none of its group is set and the type is not reverse.
    const std::uint16_t bits = type.styleBits, bitsMask = haveType ? typeMask.styleBits : 0;
    // Without a uniform colour nothing can be said about reverse: its button shows mixed and the
    // normal button stays off.
    const bool colorKnown = haveType && typeMask.color != 0;
    const bool reverse = colorKnown && type.color == lc::kColorPaper;
    for (int b = 0; b < kStyleButtons; ++b) {
        const std::uint16_t bit = kStyleBitOfButton[b];
        std::int8_t look = kButtonOff;
        // Every bit of the normal group has to be uniform as well as clear. One mixed bit is
        // enough to keep the button off.
        if (b == 0)
            look = (bitsMask & bit) == bit && (bits & bit) == 0 && colorKnown && !reverse ? kButtonOn : kButtonOff;
        else if (b == kReverseButton)
            look = !colorKnown ? kButtonMixed : reverse ? kButtonOn : kButtonOff;
        else
            look = (bitsMask & bit) == 0 ? kButtonMixed : (bits & bit) ? kButtonOn : kButtonOff;
        // A marked range overrides the looks computed above, because the strip does not describe
        // it.
        if (m_marker)
            look = b == kReverseButton ? kButtonMixed : kButtonOff;
        m_styleButtons[static_cast<std::size_t>(b)] = look;
    }
    // Align to grid: both rules' bit, uniform; -1 mixed.
    const std::uint16_t gridMask = havePara ? paraMask.ruleAbove.flags : 0;
    const std::uint16_t gridBit = para.ruleAbove.flags;
    // Read from the rule above; ApplyGridAlignment writes the bit to both rules alike.
    m_shownGrid = (gridMask & lc::kRuleAlignToGrid) == 0 ? -1 : (gridBit & lc::kRuleAlignToGrid) ? 1 : 0;
    m_shownGridSize = para.gridSize;
    // Automatic leading is resolved to a number here, so that ApplyGridAlignment can use it as a
    // grid size.
    m_shownLeading = type.leading == lc::kLeadingAuto ? AutoLeading(m_autoLeadingBase, para.spacingPercent, m_marker)
                                                       : type.leading;
    // Kerning: what the selection carries, empty when mixed.
    const std::int16_t kerning = type.kerning, kerningMask = typeMask.kerning;
    // For mixed kerning the text is emptied but the last shown number stays in the field's record.
    if (haveType && kerningMask != 0 && !m_marker)
        ShowFieldValue(24, kerning);
    else
        SetFieldText(24, "");
    // The names as shown, kept so that ValidateNameField can recognise an unchanged field and skip
    // the write.
    m_shownFont = font;
    m_shownStyle = style;
    m_fontMixed = !haveType || typeMask.font == 0;
    m_styleMixed = !havePara || styleMask == 0;
    for (const auto& [f, text] : {std::pair<int, const std::string*>{18, &font}, {26, &style}}) {
        Field* field = m_fields[static_cast<std::size_t>(f)].get();
        if (!field || !field->combo)
            continue;
        // Searching from -1 covers the whole list. A name the list lacks gives CB_ERR, which
        // clears the choice; the text set afterwards still shows the name.
        SelectEntry(f, text->empty() ? CB_ERR
                                     : SendMessageA(field->combo->Handle(), CB_FINDSTRINGEXACT,
                                                    static_cast<WPARAM>(-1),
                                                    reinterpret_cast<LPARAM>(text->c_str())));
        SetFieldText(f, text->c_str());
    }
    m_textSpecsRead = haveType && havePara;
    // Kept for the limits of the next edit: the left and first-line indents are checked against
    // each other.
    m_shownLeftIndent = para.leftIndent;
    m_shownFirstIndent = para.firstIndent;
    m_shownSize = type.size;
    m_shownPercent = para.spacingPercent;
}

void ControlPaletteWindow::SetFocusLinkActive(bool active)
{
    // Several paths report the same change, from focus messages, field selection and release, so a
    // repeat has to do nothing. Otherwise the caret could be held twice and released once.
    if (active == m_linkActive)
        return;
    m_linkActive = active;
    if (!active) {
        if (!m_caretHeld)
            return;
        // Cleared before the services are called, so each hold is given back at most once.
        m_caretHeld = false;
        // The window taken out here also tells the two holds apart: null means that the layout
        // view's caret was held. It is reset for the next hold.
        const HWND window = std::exchange(m_caretHeldWindow, HWND{0});
        const StoryEditorServices* storyEditor = nullptr;
        const EditServices* edit = nullptr;
        if (window != 0 && GetServices(&storyEditor) == lc::kNoErr &&
            storyEditor->setStoryWindowCaretSuspended)
            storyEditor->setStoryWindowCaretSuspended(window, false);
        else if (window == 0 && GetServices(&edit) == lc::kNoErr && edit->resumeCaret)
            edit->resumeCaret();
        return;
    }
    // The layout view's blinking caret (the text tool with an insertion point) is held while
    // the palette has the keyboard; a selected range keeps its highlight either way.
    const StoryEditorServices* storyEditor = nullptr;
    const bool haveStoryEditor = GetServices(&storyEditor) == lc::kNoErr;
    const bool storyWindowFront = !LayoutViewFront() ||
                                  (haveStoryEditor && storyEditor->isStoryEditorActive &&
                                   storyEditor->isStoryEditorActive());
    if (!storyWindowFront) {
        const EditServices* edit = nullptr;
        const std::int16_t tool = ToolState();
        if (GetServices(&edit) == lc::kNoErr && (tool == 3 || tool == 4) &&
            !TextSelectionIsRange() && edit->holdCaret) {
            edit->holdCaret();
            // Set only after a hold was really made, so a later release does not resume a caret
            // that was never stopped.
            m_caretHeld = true;
        }
        return;
    }
    // A story window in front: its caret is held hidden (the window keeps a range's highlight).
    const HWND window = GetCurrentStoryWindowIfAny();
    if (window != 0 && haveStoryEditor && storyEditor->setStoryWindowCaretSuspended) {
        storyEditor->setStoryWindowCaretSuspended(window, true);
        m_caretHeld = true;
        // Stored because another story window may be in front by the time the hold is released;
        // the caret has to return in this one.
        m_caretHeldWindow = window;
    }
}

void ControlPaletteWindow::ShowScaleFields()
{
    for (const int f : {8, 9, 11, 12})
        m_states[static_cast<std::size_t>(f)] =
            m_cropping ? kCpHidden : FieldStateForMode(f, m_mode, m_locked);
}

void ControlPaletteWindow::SetCropping(bool crop)
{
    m_cropping = crop;
    // Written straight to the table; the child windows follow at the ApplyFieldStates that ends
    // this method.
    ShowScaleFields();
    // The pointer tool with an image becomes the cropping tool, and back.
    const std::int16_t button = crop && (m_toolStateSeen == 7 || m_toolStateSeen == 13) ? kCropButton
                                : !crop && m_toolStateSeen == kToolStateCropping   ? kPointerButton
                                                                                   : 0;
    // 0 means that the tool needs no change, for example when the strip is used with some other
    // tool active.
    if (button != 0) {
        SetToolboxButton(button);
        if (m_manager && m_manager->Host().toolboxClick)
            m_manager->Host().toolboxClick(button);
        // Read again at once, so that the next rebuild compares against the tool chosen here and
        // does not take the switch for the user leaving the cropping tool.
        m_toolStateSeen = ToolState();
    }
    // The scale fields come back, so their values are filled again from the current snapshot.
    if (!crop)
        ShowGeometryValues();
    ApplyFieldStates();
}

std::int32_t ControlPaletteWindow::AlternateLeadingAtSelection() const
{
    if (!LayoutViewFront()) {
        std::int32_t start = 0, end = 0;
        // In either view a selection that cannot be read gives a base of 0, and the automatic
        // leading computed from it is then 0 too.
        if (GetStoryEdSelection(&start, &end) != lc::kNoErr)
            return 0;
        return ComputeAlternateLeading(GetCurrentStoryStorage(), start);
    }
    const EditServices* edit = nullptr;
    std::int32_t start = 0, length = 0, story = -1;
    StoryStorage* storage = nullptr;
    // The callbacks are tested before use and the calls run in order: the range first, then its
    // story, which must open before the marker can be looked up.
    if (GetServices(&edit) != lc::kNoErr || !edit->getTextSelRange || !edit->openSelectionStory ||
        !edit->getTextSelRange(&start, &length, &story) ||
        edit->openSelectionStory(&storage) != lc::kNoErr)
        return 0;
    return ComputeAlternateLeading(storage, start);
}

bool ControlPaletteWindow::TextSelectionIsRange() const
{
    if (!LayoutViewFront()) {
        std::int32_t start = 0, end = 0;
        // The story editor reports both ends, so an insertion point has equal ones. The layout
        // view reports a length, which is compared with 0.
        return GetStoryEdSelection(&start, &end) == lc::kNoErr && end > start;
    }
    const EditServices* edit = nullptr;
    std::int32_t start = 0, length = 0, story = -1;
    return GetServices(&edit) == lc::kNoErr && edit->getTextSelRange &&
           edit->getTextSelRange(&start, &length, &story) && length > 0;
}

void ControlPaletteWindow::ShowMarkerStates()
{
    // The fields concerned belong to the character view; in another mode this would give states to
    // hidden fields.
    if (m_mode != kCpModeCharacter || TrackingDrag())
        return;
    bool changed = false;
    for (const int f : kMarkerDisabledFields) {
        const std::int32_t state = m_marker ? kCpDisabled : FieldStateForMode(f, m_mode, m_locked);
        // Compared before the state is stored. ApplyFieldStates repaints the whole palette, so it
        // runs only when at least one field differs.
        changed = changed || m_states[static_cast<std::size_t>(f)] != state;
        SetFieldState(f, state);
    }
    if (changed)
        ApplyFieldStates();
}

lc::ErrCode ControlPaletteWindow::ApplyTextValue(int f, std::int32_t value)
{
    const TextMember* m = TextMemberOf(f);
    if (!m)
        return lc::kNoErr;
    // The typed value is checked against the indents last shown, so this relies on ShowTextValues
    // having run for the present selection.
    if (lc::ErrCode err = CheckCpTextValue(f, value, m_marker, m_shownLeftIndent, m_shownFirstIndent);
        err != lc::kNoErr)
        return err;
    // A negative number keeps its bit pattern: -20 becomes 0xFFEC, which is the same bytes as the
    // signed member it is copied into.
    std::uint16_t stored = static_cast<std::uint16_t>(value);
    // The automatic leading of the size is stored as automatic, normal set width as normal.
    if (f == 21 && value == AutoLeading(m_autoLeadingBase, m_shownPercent, m_marker))
        stored = lc::kLeadingAuto;
    // 1000 is 100.0 percent in tenths. Storing it as normal makes a typed 100 the same as a pick
    // of the list's normal entry.
    if (f == 23 && value == 1000)
        stored = lc::kSetWidthNormal;
    return WriteTextMember(f, stored);
}

lc::ErrCode ControlPaletteWindow::WriteTextMember(int f, std::uint16_t stored)
{
    const TextMember* m = TextMemberOf(f);
    if (!m)
        return lc::kNoErr;
    const std::int16_t kind = ToolState();
    // The last argument asks for composing again. Paragraph changes always ask for it; type
    // changes do in the layout view, and for the baseline shift in either view.
    const lc::ErrCode err =
        m->para ? WriteSpecWord<lc::ParaSpec>(kind, m->offset, stored, &GetSelParaSpec,
                                              &SetSelParaSpec, 1)
                : WriteSpecWord<lc::TypeSpec>(kind, m->offset, stored, &GetSelTypeSpec,
                                              &SetSelTypeSpec,
                                              LayoutViewFront() || f == 25 ? 1 : 0);
    if (err != lc::kNoErr) {
        ErrorAlert(0, kCpWriteSpecContext, static_cast<std::int16_t>(err));
        return kCpErrSilent;
    }
    FinishTextApply();
    LCSetupAndDispatchEvent(m->para ? kEventParaChanged : kEventTypeChanged, nullptr);
    return lc::kNoErr;
}

// False means an error was met: the caller must leave the focus where it is. True covers a value
// applied, nothing to commit, and a field that holds no number.
bool ControlPaletteWindow::CommitCurrentField()
{
    const int f = m_current;
    // Names are taken first because they have an edit view but no measure object.
    if (f != kCpNoField && IsNameField(f)) {
        if (lc::ErrCode err = ValidateNameField(f); err != lc::kNoErr) {
            ShowControlPaletteError(err);
            return false;
        }
        return true;
    }
    if (f == kCpNoField || !HasEditView(f))
        return true;
    double value = 0;
    lc::ErrCode err = lc::kNoErr;
    if (!ParseField(f, &value, &err))
        return true;
    // A text that did not parse is not applied; its error code falls through to the alert below.
    if (err == lc::kNoErr)
        err = ApplyTypedValue(f, value);
    if (err != lc::kNoErr) {
        ShowControlPaletteError(err);
        return false;
    }
    // Objects are read again because their new geometry may differ from what was typed. The text
    // modes need no such step, since the text apply methods refresh the values themselves.
    if (IsCpObjectMode(m_mode)) {
        InvalPubView();
        RebuildControlPalette();
        // The rebuild may have cleared the current field, and Tab needs the committed one to step
        // on from.
        m_current = f;
    }
    return true;
}

void ControlPaletteWindow::FillFieldLists()
{
    const PaletteHost* host = m_manager ? &m_manager->Host() : nullptr;
    for (int f : {18, 20, 21, 22, 23, 26}) {
        Field* field = m_fields[static_cast<std::size_t>(f)].get();
        if (!field || !field->combo)
            continue;
        std::vector<std::string> entries;
        // Fonts and styles come from the publication; the number lists and the track come from the
        // host's menus, and are empty when the host gives none.
        if (f == 18 || f == 26) {
            entries = f == 18 ? FontEntries() : StyleEntries();
        } else if (host && host->typeMenu) {
            for (const FieldMenu& menu : kFieldMenus)
                if (menu.field == f)
                    entries = MenuEntries(host->typeMenu(menu.menu), menu.first);
        }
        // Replaced only when something differs, so an ordinary refresh leaves a list and its
        // chosen entry alone.
        if (entries != field->combo->Entries())
            field->combo->SetEntries(entries);
    }
}

void ControlPaletteWindow::SelectEntry(int field, LRESULT entry)
{
    Field* f = m_fields[static_cast<std::size_t>(field)].get();
    if (!f || !f->combo)
        return;
    // Setting the choice rewrites the combo box's text, which would lose the caret and selection
    // of a field in use. An entry already chosen is therefore left as it is.
    if (SendMessageA(f->combo->Handle(), CB_GETCURSEL, 0, 0) != entry)
        SendMessageA(f->combo->Handle(), CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
}

std::vector<std::string> ControlPaletteWindow::FieldEntries(int field) const
{
    // A field without a list gives an empty vector, and the entries are returned as a copy.
    const Field* f = field >= 0 && field < kCpFieldCount ? m_fields[static_cast<std::size_t>(field)].get() : nullptr;
    return f && f->combo ? f->combo->Entries() : std::vector<std::string>{};
}

bool ControlPaletteWindow::ChooseFieldEntry(int field, int index)
{
    Field* f = field >= 0 && field < kCpFieldCount ? m_fields[static_cast<std::size_t>(field)].get() : nullptr;
    // Setting the choice by message sends no notification, so the handler is called directly
    // below. An index outside the list fails here with CB_ERR.
    if (!f || !f->combo || m_states[static_cast<std::size_t>(field)] != kCpEnabled ||
        SendMessageA(f->combo->Handle(), CB_SETCURSEL, static_cast<WPARAM>(index), 0) == CB_ERR)
        return false;
    return OnControlNotify(static_cast<WORD>(kComboIdBase + field), CBN_SELENDOK, f->combo->Handle());
}

bool ControlPaletteWindow::OnControlNotify(WORD id, WORD code, HWND control)
{
    // The combo boxes were given ids from 1100 up by field number, so id 1118 is the font field.
    // IsListField also refuses ids outside the table before they are used as an index.
    const int f = id - kComboIdBase;
    if (!IsListField(f) || m_fields[static_cast<std::size_t>(f)]->combo == nullptr ||
        m_fields[static_cast<std::size_t>(f)]->combo->Handle() != control)
        return false;
    // A pick in the list, or a step through it with the list closed, applies the entry.
    const bool closedStep = code == CBN_SELCHANGE && SendMessageA(control, CB_GETDROPPEDSTATE, 0, 0) == 0;
    if (code != CBN_SELENDOK && !closedStep)
        return true;
    const LRESULT at = SendMessageA(control, CB_GETCURSEL, 0, 0);
    // True even though nothing is applied: the notification was meant for this palette and needs
    // no other handler.
    if (at == CB_ERR || m_states[static_cast<std::size_t>(f)] != kCpEnabled)
        return true;
    const std::vector<std::string>& entries = m_fields[static_cast<std::size_t>(f)]->combo->Entries();
    if (static_cast<std::size_t>(at) >= entries.size())
        return true;
    // On success the earlier field becomes current again, so a pick does not move the user's
    // place. After an error the list's field stays current, as ShowControlPaletteError returns the
    // focus to it.
    const int previous = m_current;
    m_current = f;
    // The entry becomes the field's text first, so a picked value goes through the same checks as
    // a typed one.
    SetFieldText(f, entries[static_cast<std::size_t>(at)].c_str());
    lc::ErrCode err = lc::kNoErr;
    if (IsNameField(f)) {
        err = ValidateNameField(f);
    } else if ((f == 21 && at == kAutoLeadingEntry) || (f == 23 && at == kNormalSetWidthEntry)) {
        // The automatic leading and the normal set width entries stand for no number.
        err = WriteTextMember(f, f == 21 ? lc::kLeadingAuto : lc::kSetWidthNormal);
    } else {
        double value = 0;
        if (ParseField(f, &value, &err) && err == lc::kNoErr)
            err = ApplyTypedValue(f, value);
    }
    if (err != lc::kNoErr)
        ShowControlPaletteError(err);
    else
        m_current = previous;
    return true;
}

lc::ErrCode ControlPaletteWindow::ValidateNameField(int f)
{
    std::string text = FieldText(f);
    // A style shown as changed carries a "+" that is no part of its name.
    if (f == 26 && !text.empty() && text.back() == '+') {
        text.pop_back();
        SetFieldText(f, text.c_str());
    }
    const bool mixed = f == 18 ? m_fontMixed : f == 22 ? m_trackMixed : m_styleMixed;
    const std::string& shown = f == 18 ? m_shownFont : f == 22 ? m_shownTrack : m_shownStyle;
    // An empty field over a mixed selection, or the very name already shown, means that the user
    // changed nothing. The shown name is put back and nothing is written, which keeps mixed text
    // mixed.
    if ((text.empty() && mixed) || (!mixed && text == shown)) {
        SetFieldText(f, shown.c_str());
        return lc::kNoErr;
    }
    const Field* field = m_fields[static_cast<std::size_t>(f)].get();
    const std::vector<std::string>& entries = field->combo->Entries();
    // The comparison is exact, capitals included. An unknown font or track is an error, while an
    // unknown style leads to the question of defining it.
    const auto entry = std::find(entries.begin(), entries.end(), text);
    if (entry == entries.end()) {
        if (f == 18)
            return kCpErrFontName;
        if (f == 22)
            return kCpErrTrackName;
        // A style name the list does not hold: asked first, a style of that name is made
        // from the selection and applied; declined, nothing changes and nothing more is said.
        if (ShowControlPaletteError(kCpErrStyleQuestion) != 1)
            return kCpErrSilent;
        return DefineStyleFromSelection(text);
    }
    const std::int16_t tool = ToolState();
    const bool layout = LayoutViewFront();
    if (f == 22) {
        const auto index = static_cast<std::size_t>(entry - entries.begin());
        // The track list comes from a menu and may be longer than the table of values, so the
        // position is checked before it is used as an index.
        if (index >= std::size(kTrackOfEntry))
            return kCpErrTrackName;
        const std::int8_t track = kTrackOfEntry[index];
        if (lc::ErrCode err = WriteSpecMember<lc::TypeSpec>(tool, offsetof(lc::TypeSpec, track), &track,
                                                            sizeof track, &GetSelTypeSpec, &SetSelTypeSpec,
                                                            layout ? 1 : 0);
            err != lc::kNoErr) {
            ErrorAlert(0, kCpWriteSpecContext, static_cast<std::int16_t>(err));
            return kCpErrSilent;
        }
        FinishTextApply();
        LCSetupAndDispatchEvent(kEventTypeChanged, nullptr);
        return lc::kNoErr;
    }
    if (f == 18) {
        const std::int16_t font = FindFontByName(text.c_str(), 1);
        // The name was in the list, but the font still has to be found by name; a negative result
        // is reported like an unknown font.
        if (font < 0)
            return kCpErrFontName;
        lc::TypeSpec type{}, mask{};
        // A mixed or unreadable font counts as unknown, and the text is then composed again to be
        // sure.
        const bool known = GetSelTypeSpec(tool, &type, &mask) == lc::kNoErr && mask.font != 0;
        // In the story editor the text is composed again only for a font of another code page.
        const std::int16_t compose =
            layout || !known || lc::GetFontCodePage(type.font) != lc::GetFontCodePage(font) ? 1 : 0;
        if (lc::ErrCode err = WriteSpecWord<lc::TypeSpec>(tool, offsetof(lc::TypeSpec, font),
                                                          static_cast<std::uint16_t>(font),
                                                          &GetSelTypeSpec, &SetSelTypeSpec, compose);
            err != lc::kNoErr) {
            ErrorAlert(0, kCpWriteSpecContext, static_cast<std::int16_t>(err));
            return kCpErrSilent;
        }
        FinishTextApply();
        LCSetupAndDispatchEvent(kEventTypeChanged, nullptr);
        return lc::kNoErr;
    }
    bool found = false;
    std::int32_t key = -1;
    // A style listed but no longer found is not reported: the field goes back to the name shown
    // before.
    if (lc::ErrCode err = FindNameValue(CurrentStyleNames().list, text.c_str(), &found, &key);
        err != lc::kNoErr || !found) {
        SetFieldText(f, shown.c_str());
        return lc::kNoErr;
    }
    // Shift held at the click keeps the paragraphs' own formatting.
    return ApplyStyleKey(key, (GetKeyState(VK_SHIFT) & 0x8000) == 0);
}

lc::ErrCode ControlPaletteWindow::ApplyStyleKey(std::int32_t key, bool replace)
{
    // The last argument is true when a story window is in front instead of the layout view.
    if (lc::ErrCode err = ApplyStyleToRange(ToolState(), key, replace, !LayoutViewFront());
        err != lc::kNoErr) {
        ErrorAlert(0, kCpWriteSpecContext, static_cast<std::int16_t>(err));
        return kCpErrSilent;
    }
    // The fields are refreshed before the event goes out, so whoever handles it finds the palette
    // up to date.
    FinishTextApply();
    std::int16_t none = 0;
    LCSetupAndDispatchEvent(kEventStyleApplied, &none);
    return lc::kNoErr;
}

lc::ErrCode ControlPaletteWindow::DefineStyleFromSelection(const std::string& name)
{
    const std::int16_t tool = ToolState();
    // A style takes one value of every attribute it defines.
    lc::TypeSpec type{}, typeMask{};
    lc::ParaSpec para{}, paraMask{};
    // A failed read is reported like a mixed selection: in both cases there is no single value to
    // define the style from.
    if (GetSelTypeSpec(tool, &type, &typeMask) != lc::kNoErr ||
        GetSelParaSpec(tool, &para, &paraMask) != lc::kNoErr)
        return kCpErrDefineMixed;
    const std::uint16_t typeWords[] = {static_cast<std::uint16_t>(typeMask.font), typeMask.size,
                                       typeMask.leading, typeMask.setWidth,
                                       static_cast<std::uint16_t>(typeMask.baselineShift)};
    const std::int16_t paraWords[] = {paraMask.leftIndent, paraMask.firstIndent, paraMask.rightIndent,
                                      paraMask.spaceBefore, paraMask.spaceAfter, paraMask.gridSize};
    // A zero mask means mixed. The style bits have to be uniform in all 16 positions, while for
    // the other members any non-zero mask is enough.
    bool uniform = typeMask.track != 0 && typeMask.styleBits == 0xFFFF && paraMask.alignment != 0;
    for (const std::uint16_t w : typeWords)
        uniform = uniform && w != 0;
    for (const std::int16_t w : paraWords)
        uniform = uniform && w != 0;
    // Refused before the style list is touched, so a mixed selection creates nothing.
    if (!uniform)
        return kCpErrDefineMixed;
    DefineStylesRecord define;
    StyleEditRecord edit;
    // Set before the definition begins, since the record is what carries the tool state to it.
    define.toolState = tool;
    if (BeginNamedStyleDefinition(name.c_str(), &define, &edit) != lc::kNoErr ||
        CommitNamedStyleDefinition(&define, &edit, 0) != lc::kNoErr)
        return kCpErrDefineFailed;
    // The new name has to be in the list before the style is applied, because the refresh that
    // follows looks it up there to select it.
    FillFieldLists();
    bool found = false;
    std::int32_t key = -1;
    if (FindNameValue(CurrentStyleNames().list, name.c_str(), &found, &key) != lc::kNoErr || !found)
        return kCpErrDefineFailed;
    // Applied with replacement, whatever the Shift key says, unlike a style picked by name.
    return ApplyStyleKey(key, true);
}

lc::ErrCode ControlPaletteWindow::ApplyAlignment(int alignment)
{
    // A number outside the five buttons is ignored without an alert.
    if (alignment < 0 || alignment >= kAlignmentButtons)
        return lc::kNoErr;
    // Alignment is a single byte of the record, so it is written as a member of size 1 and not
    // through the word version.
    const auto value = static_cast<std::uint8_t>(alignment);
    if (lc::ErrCode err = WriteSpecMember<lc::ParaSpec>(ToolState(), offsetof(lc::ParaSpec, alignment),
                                                        &value, sizeof value, &GetSelParaSpec,
                                                        &SetSelParaSpec, LayoutViewFront() ? 1 : 0);
        err != lc::kNoErr) {
        ErrorAlert(0, kCpWriteSpecContext, static_cast<std::int16_t>(err));
        return kCpErrSilent;
    }
    FinishTextApply();
    LCSetupAndDispatchEvent(kEventAlignChanged, nullptr);
    return lc::kNoErr;
}

void ControlPaletteWindow::FinishTextApply()
{
    // Over a story window the other palettes (the styles, the colours) show the text's new
    // settings too.
    if (LayoutViewFront())
        InvalPubView();
    else
        RefreshPalettes();
    // Last, so the fields show what the selection carries after the write and not what was asked
    // for.
    ShowTextValues();
}

bool ControlPaletteWindow::RevertCurrentField()
{
    if (m_current == kCpNoField || !HasEditView(m_current))
        return false;
    // Writing the values back also replaces text the user has not committed. During a tracked drag
    // the live numbers are left alone.
    if (IsCpObjectMode(m_mode) && !TrackingDrag())
        ShowGeometryValues();
    return true;
}

std::int16_t ControlPaletteWindow::ShowControlPaletteError(lc::ErrCode code)
{
    // The alert has been shown already, so neither a second alert nor a change of focus follows. 1
    // is also the answer assumed when no callback is set.
    if (code == kCpErrSilent)
        return 1;
    // The text depends on the current field as well as the code, so the caller must have made the
    // failing field current.
    m_lastAlert = ControlPaletteAlertOf(code, m_current, m_marker);
    const int answer = showAlert ? showAlert(m_lastAlert) : 1;
    // The alert took the focus; giving it back with the text selected lets the user type a
    // correction at once.
    if (const HWND view = FieldView(m_current)) {
        SetFocus(view);
        SendMessageA(view, EM_SETSEL, 0, -1);
    }
    return static_cast<std::int16_t>(answer);
}

bool ControlPaletteWindow::HandleControlPaletteCode(int code, bool shift)
{
    if (m_mode == kCpModeInactive)
        return false;
    if (code == 19) {
        if (!IsCpUnitField(m_current) || !m_fields[static_cast<std::size_t>(m_current)]->measure)
            return false;
        lc::MeasureField* m = m_fields[static_cast<std::size_t>(m_current)]->measure.get();
        // The two functions work as a pair: from unit 0 the next is 1, which is kept as 2.
        m->SetUnit(StoredFieldUnit(NextFieldUnit(m->Unit())));
        if (m_current == 7)
            m_userLineUnit = true;
        // Printed again from the stored number, not from the text, so switching units back and
        // forth adds no rounding. Text that was not committed is replaced.
        ShowFieldValue(m_current, m_fields[static_cast<std::size_t>(m_current)]->shown);
        return true;
    }
    if (code == 20)
        return RevertCurrentField();
    if (code >= 1 && code <= 4 && m_current == 1) {
        // False when the point does not move, which leaves the key to whoever is asked next.
        if (!m_proxy.MovePoint(code))
            return false;
        // The other point has another position and may disable different fields, so values and
        // states both follow the move.
        ShowGeometryValues();
        ApplyFieldStates();
        InvalidateRect(Handle(), nullptr, FALSE);
        return true;
    }
    // Tried before the nudge below; otherwise an arrow pressed on a strip in an object mode could
    // move the object instead of choosing a button.
    if (HoldsKeyboard() && StepStripButton(code))
        return true;
    // The nudge needs an object mode and either the keyboard elsewhere or a current field with no
    // use for arrows, such as a toggle. A text field keeps its arrows for the caret.
    if (code >= 1 && code <= 8 && IsCpObjectMode(m_mode) && !TrackingDrag() &&
        (!HoldsKeyboard() || m_current == kCpNoField || m_current == 0 || m_current == 11 ||
         m_current == 12 || m_current == 15 || m_current == 16)) {
        // A keyboard nudge by the preferences' amounts: 1 and 5 left, 2 and 6 right, 3 and 8
        // up, 4 and 7 down; Shift ten times as far. Up and down nudge the offset of an in-line
        // graphic (mode 5), which has no position fields.
        const bool horizontal = code == 1 || code == 2 || code == 5 || code == 6;
        // Left and up are negative because page coordinates grow to the right and downwards. With
        // a step of 20, code 5 moves the object by -20 across.
        const std::int32_t sign = (code == 1 || code == 5 || code == 3 || code == 8) ? -1 : 1;
        const DEFAULTSREC& prefs = CurrentPub().settings;
        const std::int32_t step = (horizontal ? prefs.prefDistance2244 : prefs.prefDistance2242) *
                                  (shift ? kNudgeFastSteps : 1);
        lc::ErrCode err = lc::kNoErr;
        // The offset is set as a new total, the present offset plus the step, whereas a move is
        // given as a distance.
        if (m_mode == kCpModeOffset && !horizontal)
            err = ApplyCpOffset(m_snap, static_cast<std::int16_t>(m_snap.record.reserved24) + sign * step,
                                ToolState());
        else if (m_mode != kCpModeOffset || m_states[2] == kCpEnabled)
            err = ApplyCpMove(m_snap, horizontal ? sign * step : 0, horizontal ? 0 : sign * step,
                              ToolState());
        // A refused nudge still counts as handled, so the key is not tried elsewhere after the
        // alert.
        if (err != lc::kNoErr) {
            ShowControlPaletteError(err);
            return true;
        }
        // The snapshot still holds the place before the nudge. Without the rebuild, a second key
        // press would start from old values.
        InvalPubView();
        RebuildControlPalette();
        return true;
    }
    return false;
}

bool ControlPaletteWindow::HandleLayoutViewKey(std::uint16_t key)
{
    constexpr std::uint16_t kShiftBit = 0x100;
    int code = 0;
    // The low byte is the virtual key and bit 8 says that Shift was down: 0x125 is Shift+Left. Any
    // key that is not an arrow is refused.
    switch (key & 0xFF) {
    case VK_LEFT: code = 1; break;
    case VK_RIGHT: code = 2; break;
    case VK_UP: code = 3; break;
    case VK_DOWN: code = 4; break;
    default: return false;
    }
    return HandleControlPaletteCode(code, (key & kShiftBit) != 0);
}

bool ControlPaletteWindow::OfferKey(std::uint16_t key, bool typed)
{
    constexpr std::uint16_t kShiftBit = 0x100;
    // Offered keys are taken only while a view inside the palette has the focus; elsewhere they
    // belong to the publication.
    if (m_mode == kCpModeInactive || m_hidden || !HoldsKeyboard())
        return false;
    const std::uint16_t bare = key & 0xFF;
    int code = 0;
    // A plain key is translated from its virtual code. A typed one already carries a palette code,
    // of which 1 to 8, 19 and 20 are accepted.
    if (!typed)
        code = CpKeyCode(key);
    else if ((bare >= 1 && bare <= 8) || bare == 19 || bare == 20)
        code = bare;
    if (code == 0) {
        // The field that has the keyboard takes the character as if typed into it.
        const HWND view = GetFocus();
        // Control characters and plain keys without a code are declined, so the caller can handle
        // them.
        if (!typed || !view || bare < 0x20)
            return false;
        // Sent to the focused view, so it passes through that view's own message handling like a
        // typed character.
        SendMessageA(view, WM_CHAR, bare, 0);
        return true;
    }
    return HandleControlPaletteCode(code, (key & kShiftBit) != 0);
}

bool ControlPaletteWindow::HoldsKeyboard() const
{
    const HWND focus = GetFocus();
    // The views are children of the palette window, so focus in any of them counts, the hidden key
    // view included.
    return Handle() != 0 && focus != 0 && IsChild(Handle(), focus);
}

bool ControlPaletteWindow::TakeControlPaletteFocus()
{
    int field = m_returnField;
    // The remembered field must be enabled and have a view. Otherwise the walk starts without a
    // current field, which yields the first enabled one or none at all.
    if (field == kCpNoField || m_states[static_cast<std::size_t>(field)] != kCpEnabled || !FieldView(field))
        field = NextTabField(m_mode, kCpNoField, false, m_states);
    return field != kCpNoField && SetCurrentField(field);
}

void ControlPaletteWindow::ReleaseControlPaletteFocus()
{
    if (!HoldsKeyboard())
        return;
    if (const HWND pub = CurrentPub().windowParts.window)
        SetFocus(pub);
    else
        SetFocus(GetParent(Handle()));
    SetFocusLinkActive(false);
}

bool ControlPaletteWindow::HandleControlPaletteCommand(int command)
{
    if (m_mode == kCpModeInactive || m_hidden)
        return false;
    switch (command) {
    case kCpCommandToggleFocus:
        if (HoldsKeyboard()) {
            // A value that cannot be committed keeps the keyboard in the palette, so the user sees
            // the alert and the field together.
            if (CommitCurrentField())
                ReleaseControlPaletteFocus();
        } else {
            TakeControlPaletteFocus();
        }
        return true;
    case kCpCommandToggleTextView:
        if (IsCpTextMode(m_mode)) {
            // The rebuild reads this choice through the mode input; it is kept while other modes
            // are shown, so the same view comes back later.
            m_textView = m_textView == 1 ? 2 : 1;
            m_current = kCpNoField;
            RebuildControlPalette();
        }
        // The command is consumed even outside the text modes, where it changes nothing.
        return true;
    case kCpCommandNextField:
    case kCpCommandPreviousField: {
        const bool objects = (m_mode == kCpModeSeveral || (m_mode >= kCpModeOffset && m_mode <= kCpModeImage) ||
                              m_mode == kCpModeGroup) && !TrackingDrag();
        // In the text modes the key is taken only while the palette holds the keyboard. A false
        // answer leaves it for the text being edited.
        if (!objects && !HoldsKeyboard())
            return false;
        // The first press brings the keyboard in; the field-to-field walk starts with the next
        // one.
        if (!HoldsKeyboard())
            return TakeControlPaletteFocus();
        return TabToNextField(command == kCpCommandPreviousField);
    }
    default:
        return false;
    }
}

bool ControlPaletteWindow::ControlCharKey(HWND view, WPARAM key)
{
    // The test on the view comes first: characters for an ordinary edit field go on to the edit
    // control.
    return view == m_controlKeys && ControlFieldKey(key, true);
}

int ControlPaletteWindow::StripButtonCount(int field) const
{
    // The counts must agree with the label strings of CpButtonLabels. 0 means that the field is no
    // strip, and the callers use that as their test.
    switch (field) {
    case 10:
    case 17:
    case 35: return 2;
    case 19: return kStyleButtons;
    case 27: return kAlignmentButtons;
    default: return 0;
    }
}

void ControlPaletteWindow::PressFieldButton(int field, int button)
{
    RECT r = FieldRect(field);
    if (const int count = StripButtonCount(field); count > 0) {
        PaletteButtonStrip strip(CpButtonLabels(field), count, field == 17);
        if (!strip.Layout(r))
            return;
        r = strip.ButtonRect(button);
    }
    // The button is pressed as a click at its centre, so the keyboard and the mouse share the same
    // checks. A field that is not enabled ignores it there.
    OnClick(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

bool ControlPaletteWindow::ControlFieldKey(WPARAM key, bool typed)
{
    const int f = m_current;
    // Fields with a view handle their own keys, so this serves the painted ones alone.
    if (f == kCpNoField || FieldView(f))
        return false;
    if (f == 1 && typed) {
        // The proxy's keys: the keypad's digits, Space, M and S.
        if (!m_proxy.TakeKey(static_cast<char>(key)))
            return false;
        ShowGeometryValues();
        ApplyFieldStates();
        InvalidateRect(Handle(), nullptr, FALSE);
        return true;
    }
    // The space was acted on as a key press, so its character is just swallowed here. Other
    // characters are declined.
    if (typed)
        return key == ' ';
    if (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN)
        return HandleControlPaletteCode(CpKeyCode(static_cast<std::uint16_t>(key)), false);
    // Space does nothing on the apply button here, and the proxy takes its space as a typed
    // character above.
    if (key != VK_SPACE || f <= 1)
        return false;
    const int count = StripButtonCount(f);
    PressFieldButton(f, count > 0 ? m_selectedButton[static_cast<std::size_t>(f)] : 0);
    // The press can rebuild the palette and clear the current field. Making it current again keeps
    // the keyboard on the same button, if the field is still there.
    if (m_states[static_cast<std::size_t>(f)] == kCpEnabled)
        SetCurrentField(f);
    return true;
}

bool ControlPaletteWindow::StepStripButton(int code)
{
    const int f = m_current;
    const int count = StripButtonCount(f);
    if (count == 0 || code < 1 || code > 4)
        return false;
    // Right and down (2, 4) the next button, left and up (1, 3) the previous one, wrapping.
    const bool next = code == 2 || code == 4;
    std::int8_t& chosen = m_selectedButton[static_cast<std::size_t>(f)];
    // Adding count - 1 steps back without a negative remainder: with five buttons, left from 0
    // gives (0 + 4) % 5 = 4.
    chosen = static_cast<std::int8_t>((chosen + (next ? 1 : count - 1)) % count);
    // The resize, view and grid strips take the chosen button at once; the style and
    // alignment strips wait for Space.
    if (f == 10 || f == 17 || f == 35) {
        PressFieldButton(f, chosen);
        // The press may have changed the mode or the cropping state, so the field is selected
        // again only if it is still enabled.
        if (m_states[static_cast<std::size_t>(f)] == kCpEnabled)
            SetCurrentField(f);
    }
    InvalidateRect(Handle(), nullptr, FALSE);
    return true;
}

bool ControlPaletteWindow::FieldKey(HWND view, WPARAM key)
{
    int field = view == m_controlKeys ? m_current : kCpNoField;
    // A view that belongs to a field decides the field by itself; the hidden key view belongs to
    // none, so it stands for the current one.
    for (int f = 0; f < kCpFieldCount; ++f)
        if (FieldView(f) == view)
            field = f;
    if (field == kCpNoField)
        return false;
    // A mouse click can put the focus in an edit view without passing through SetCurrentField, so
    // the first key corrects the current field.
    m_current = field;
    if (view == m_controlKeys && ControlFieldKey(key, false))
        return true;
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    // The combinations with Ctrl are taken before the switch, or Ctrl+Tab would be handled as a
    // plain Tab.
    if (ctrl && key == kCpFocusKey)
        return HandleControlPaletteCommand(shift ? kCpCommandToggleTextView : kCpCommandToggleFocus);
    if (ctrl && key == VK_TAB)
        return HandleControlPaletteCommand(shift ? kCpCommandPreviousField : kCpCommandNextField);
    switch (key) {
    case VK_RETURN:
        // The key is consumed on an error too, and the focus stays so that the value can be
        // corrected.
        if (!CommitCurrentField())
            return true;
        // Enter gives the keyboard back to the publication window.
        if (const HWND pub = CurrentPub().windowParts.window)
            SetFocus(pub);
        else
            SetFocus(GetParent(Handle()));
        return true;
    case VK_TAB:
        return TabToNextField((GetKeyState(VK_SHIFT) & 0x8000) != 0);
    case VK_ESCAPE:
        return RevertCurrentField();
    default:
        return false;
    }
}

void ControlPaletteWindow::SetControlPaletteFieldUnits(std::int16_t horizontal, std::int16_t vertical)
{
    for (int f = 0; f < kCpFieldCount; ++f) {
        Field* field = m_fields[static_cast<std::size_t>(f)].get();
        if (!field || !field->measure)
            continue;
        // Other fields, such as angles, percentages and type sizes, are in neither group and keep
        // the unit given at set-up.
        if (IsCpHorizontalUnitField(f))
            field->measure->SetUnit(StoredFieldUnit(horizontal));
        else if (IsCpVerticalUnitField(f))
            field->measure->SetUnit(StoredFieldUnit(vertical));
    }
    m_userLineUnit = false;
    // Prints the values again in the new units. While the palette is hidden this returns early,
    // and the units are used at the next showing.
    RebuildControlPalette();
}

std::int16_t ControlPaletteWindow::FieldUnit(int field) const
{
    const Field* f = field >= 0 && field < kCpFieldCount ? m_fields[static_cast<std::size_t>(field)].get() : nullptr;
    return f && f->measure ? f->measure->Unit() : std::int16_t{-1};
}

void ControlPaletteWindow::SetControlPaletteFieldOrigin(std::int32_t x, std::int32_t y)
{
    // Only the X and Y positions are measured from the ruler's zero point. Sizes and offsets are
    // distances and need no origin.
    if (Field* f = m_fields[2].get(); f && f->measure)
        f->measure->SetOrigin(x);
    if (Field* f = m_fields[3].get(); f && f->measure)
        f->measure->SetOrigin(y);
}

void ControlPaletteWindow::TrackPointerPosition(ShortPoint point)
{
    if (m_mode != kCpModeToolOnly)
        return;
    // A repeated position is dropped, which spares the formatting and the text change when the
    // pointer has not moved.
    if (point.h == m_lastPointer.h && point.v == m_lastPointer.v)
        return;
    m_lastPointer = point;
    ShowFieldValue(2, point.h);
    ShowFieldValue(3, point.v);
}

void ControlPaletteWindow::TrackDragDelta(std::int32_t dx, std::int32_t dy)
{
    if (m_mode == kCpModeInactive)
        return;
    if (!m_trackingDelta) {
        // The first call of a drag takes a fresh snapshot as the base. The rebuild clears the
        // tracking flags, so this one is set after it.
        RebuildControlPalette();
        if (!IsCpObjectMode(m_mode))
            return;
        m_dragStart = m_snap.count == 1 ? m_snap.record.bounds : m_snap.bounds;
        // Written directly because SetFieldState would apply its own rule to the state;
        // display-only keeps the numbers visible while the drag owns them.
        m_states[2] = kCpDisplayOnly;
        m_states[3] = kCpDisplayOnly;
        ApplyFieldStates();
        m_trackingDelta = true;
    }
    // The offset counts from the press, not from the last call. A start of 100 with dx of 30 shows
    // 130, and a missed mouse move does no harm.
    const ShortPoint at = CpRefPointPosition(m_dragStart, m_proxy.Point());
    ShowFieldValue(2, at.h + dx);
    ShowFieldValue(3, at.v + dy);
}

void ControlPaletteWindow::TrackRotation(std::int32_t angle)
{
    if (m_mode == kCpModeInactive)
        return;
    if (!m_trackingRotation) {
        RebuildControlPalette();
        if (!IsCpObjectMode(m_mode))
            return;
        // In mode 5 the X and Y fields are hidden and have to stay so; the angle field alone is
        // switched.
        if (m_mode != kCpModeOffset) {
            m_states[2] = kCpDisplayOnly;
            m_states[3] = kCpDisplayOnly;
        }
        m_states[13] = kCpDisplayOnly;
        ApplyFieldStates();
        // A line's angle is not in the transform. It is taken back from the shown degrees, and
        // rounding undoes the loss of the conversion: 45.5 gives 45500.
        m_rotationAtPress = SnapshotIsLine()
                                ? static_cast<std::int32_t>(std::lround(m_fields[13]->shown * 1000.0))
                                : m_snap.xform.rotation;
        m_trackingRotation = true;
    }
    const bool line = SnapshotIsLine();
    // An in-line line's drag reports the line's angle itself, not a change of it.
    const bool inlineLine = line && m_mode == kCpModeOffset;
    std::int32_t rotation = 0;
    if (line) {
        rotation = inlineLine ? angle : m_rotationAtPress + angle;
        // A line looks the same after half a turn, so its angle is kept between -90 and 90
        // degrees: 80000 + 30000 = 110000 becomes -70000.
        while (rotation > 90000)
            rotation -= 180000;
        while (rotation < -90000)
            rotation += 180000;
    } else {
        rotation = AddRotation(m_rotationAtPress, angle);
        // The small picture turns along with the drag; a line is shown by its shape and is left
        // out.
        m_proxy.SetRotation(static_cast<float>(rotation * 0.001));
    }
    ShowFieldValue(13, rotation * 0.001);
    InvalidateRect(Handle(), nullptr, FALSE);
}

void ControlPaletteWindow::ShowHandleRefPoint(std::int16_t handle)
{
    if (!IsCpObjectMode(m_mode))
        return;
    // The tools' handle: column 0-2 plus 8 x row 0-2.
    const int column = handle & 7, row = handle >> 3;
    // The low three bits can hold up to 7, so columns 3 to 7 are refused, as are rows outside 0 to
    // 2, negative handles included.
    if (column > 2 || row < 0 || row > 2)
        return;
    // The values are refreshed only if the proxy reports a change of point.
    if (m_proxy.SetPoint(static_cast<std::int16_t>(column * 3 + row))) {
        ShowGeometryValues();
        ApplyFieldStates();
    }
}

void ControlPaletteWindow::OnShown(bool shown)
{
    // The held caret is released before the palette goes inactive, so it does not stay stopped
    // behind a hidden window.
    if (!shown)
        SetFocusLinkActive(false);
    ShowControlPalette(shown);
}

void ControlPaletteWindow::OnMode(int mode)
{
    // The base class acts first, since the visibility tested next may depend on it.
    FloatingPaletteWindow::OnMode(mode);
    if (IsVisible())
        RebuildControlPalette();
}

void ControlPaletteWindow::DrawButton(HDC dc, int field, const RECT& r, const char* label, bool on,
                                     bool mixed) const
{
    IconButtonLook look;
    look.on = on;
    look.mixed = mixed;
    // Any state but enabled draws the button disabled, so a locked or shown-bare field looks
    // unavailable.
    look.enabled = m_states[static_cast<std::size_t>(field)] == kCpEnabled;
    look.paletteFont = true;
    DrawIconButton(dc, r, label, look);
}

void ControlPaletteWindow::OnPaint(HDC dc, const RECT& client)
{
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    // The whole client area is filled first, so a field that has just been hidden leaves nothing
    // behind.
    FillRect(dc, &client, face);
    DeleteObject(face);
    if (m_mode == kCpModeInactive)
        return;
    SetBkMode(dc, TRANSPARENT);
    for (int f = 0; f < kCpFieldCount; ++f) {
        const std::int32_t state = m_states[static_cast<std::size_t>(f)];
        if (state == kCpHidden)
            continue;
        const RECT r = FieldRect(f);
        if (kSlots[f].label) {
            // The label gets the 12 pixels that end 2 pixels left of the field, which is why the
            // slots with a label leave a gap before them.
            RECT label{r.left - 14, r.top, r.left - 2, r.bottom};
            SetTextColor(dc, RGB(0, 0, 0));
            DrawTextA(dc, kSlots[f].label, -1, &label, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        }
        if (state == kCpDisplayOnly) {
            // A display-only field draws its text itself.
            RECT text = r;
            const std::string shown = FieldText(f);
            DrawTextA(dc, shown.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        }
        switch (f) {
        case 0: {
            // The icon can be 0 for an unknown kind, which makes this an empty string.
            const char icon[2] = {m_icon, '\0'};
            DrawButton(dc, f, r, icon, false);
            break;
        }
        case 1: m_proxy.Draw(dc, r); break;
        case 10:
        case 17: {
            // Built anew for each paint from the same labels and count that OnClick uses, so the
            // drawn buttons and the clickable ones coincide.
            PaletteButtonStrip strip(f == 10 ? kCropStripLabels : kViewStripLabels, 2, f == 17);
            if (strip.Layout(r))
                for (int b = 0; b < 2; ++b)
                    DrawButton(dc, f, strip.ButtonRect(b), strip.Label(b).c_str(),
                               b == (f == 17 ? (m_mode == kCpModeCharacter ? 0 : 1) : m_cropping ? 1 : 0));
            break;
        }
        case 27: {
            PaletteButtonStrip strip(kAlignmentLabels, kAlignmentButtons, false);
            if (strip.Layout(r))
                for (int b = 0; b < kAlignmentButtons; ++b)
                    DrawButton(dc, f, strip.ButtonRect(b), strip.Label(b).c_str(), b == m_shownAlignment);
            break;
        }
        case 19: {
            PaletteButtonStrip strip(kStyleLabels, kStyleButtons, false);
            if (strip.Layout(r))
                for (int b = 0; b < kStyleButtons; ++b) {
                    const std::int8_t look = m_styleButtons[static_cast<std::size_t>(b)];
                    DrawButton(dc, f, strip.ButtonRect(b), strip.Label(b).c_str(), look == kButtonOn,
                               look == kButtonMixed);
                }
            break;
        }
        case 35: {
            PaletteButtonStrip strip(kGridLabels, 2, false);
            if (strip.Layout(r))
                for (int b = 0; b < 2; ++b)
                    DrawButton(dc, f, strip.ButtonRect(b), strip.Label(b).c_str(), b == m_shownGrid);
            break;
        }
        case 11: DrawButton(dc, f, r, m_proportional ? "U" : "V", m_proportional); break;
        case 12: DrawButton(dc, f, r, m_printerFit ? "o" : "p", m_printerFit); break;
        case 15:
        case 16: DrawButton(dc, f, r, CpButtonLabels(f), false); break;
        default: break;
        }
    }
    // The focus mark of the current proxy, button or strip (its chosen button) while the
    // palette holds the keyboard: a bar above a field of the upper row, below one of the lower.
    if (m_current != kCpNoField && !FieldView(m_current) && HoldsKeyboard()) {
        RECT r = FieldRect(m_current);
        if (const int count = StripButtonCount(m_current); count > 0) {
            PaletteButtonStrip strip(CpButtonLabels(m_current), count, m_current == 17);
            if (strip.Layout(r))
                r = strip.ButtonRect(m_selectedButton[static_cast<std::size_t>(m_current)]);
        }
        const bool upper = kSlots[m_current].top == kRow1;
        // For an upper field at 4 to 22 the bar covers 1 to 3; for a lower one at 26 to 44 it
        // covers 45 to 47. Either way it lies outside the field.
        const RECT mark{r.left, upper ? r.top - 3 : r.bottom + 1, r.right, upper ? r.top - 1 : r.bottom + 3};
        HBRUSH shadow = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
        FillRect(dc, &mark, shadow);
        DeleteObject(shadow);
    }
}

void ControlPaletteWindow::OnClick(POINT at)
{
    if (m_mode == kCpModeInactive || m_hidden)
        return;
    for (int f = 0; f < kCpFieldCount; ++f) {
        // Fields that share a place are told apart by their state, so the hidden one of the pair
        // does not take the click.
        if (m_states[static_cast<std::size_t>(f)] != kCpEnabled || !InRect(FieldRect(f), at))
            continue;
        const RECT r = FieldRect(f);
        switch (f) {
        case 0:
            // The result is dropped because the commit has already shown its alert and put the
            // focus back on the field.
            static_cast<void>(CommitCurrentField());
            return;
        case 1:
            // Press and release are given at the same point in the proxy's own coordinates, so one
            // click counts as a complete choice.
            m_proxy.Press(at.x - r.left, at.y - r.top, r.right - r.left, r.bottom - r.top);
            m_proxy.Release(at.x - r.left, at.y - r.top, r.right - r.left, r.bottom - r.top);
            ShowGeometryValues();
            ApplyFieldStates();
            return;
        case 10: {
            PaletteButtonStrip strip(kCropStripLabels, 2, false);
            const int pressed = strip.Layout(r) ? strip.ButtonAt(at) : -1;
            // A click on the button already in force does nothing, which avoids a needless change
            // of tool.
            if (pressed >= 0 && (pressed == 1) != m_cropping)
                SetCropping(pressed == 1);
            return;
        }
        case 17: {
            // The character view's button (0) or the paragraph view's (1).
            PaletteButtonStrip strip(kViewStripLabels, 2, true);
            const int pressed = strip.Layout(r) ? strip.ButtonAt(at) : -1;
            // The command toggles, so it must be sent only when the other view's button was
            // pressed.
            if (pressed >= 0 && pressed != (m_mode == kCpModeCharacter ? 0 : 1))
                HandleControlPaletteCommand(kCpCommandToggleTextView);
            return;
        }
        case 27: {
            PaletteButtonStrip strip(kAlignmentLabels, kAlignmentButtons, false);
            const int pressed = strip.Layout(r) ? strip.ButtonAt(at) : -1;
            // A mixed alignment is -1, so no button is refused then.
            if (pressed >= 0 && pressed != m_shownAlignment) {
                if (lc::ErrCode err = ApplyAlignment(pressed); err != lc::kNoErr)
                    ShowControlPaletteError(err);
                InvalidateRect(Handle(), nullptr, FALSE);
            }
            return;
        }
        case 19:
        case 35: {
            PaletteButtonStrip strip(f == 19 ? kStyleLabels : kGridLabels, f == 19 ? kStyleButtons : 2, false);
            const int pressed = strip.Layout(r) ? strip.ButtonAt(at) : -1;
            // The style buttons accept a press on a lit button, since the commands behind them can
            // turn a style off. The grid strip states a value, so the one already shown is
            // ignored.
            if (pressed < 0 || (f == 35 && pressed == m_shownGrid))
                return;
            if (lc::ErrCode err = f == 19 ? ApplyTypeStyle(pressed) : ApplyGridAlignment(pressed == 1);
                err != lc::kNoErr)
                ShowControlPaletteError(err);
            InvalidateRect(Handle(), nullptr, FALSE);
            return;
        }
        case 11:
        case 12: {
            // The proportional and printer-resolution toggles constrain the sizes typed next;
            // switched on, the object is brought into the constraint at once (the
            // proportional one without the printer's dots).
            bool& toggle = f == 11 ? m_proportional : m_printerFit;
            // A reference to the member is used, so the failure path below can take back whichever
            // toggle was pressed.
            toggle = !toggle;
            InvalidateRect(Handle(), nullptr, FALSE);
            // Switching off, or having no object to work on, just changes what the next typed size
            // does.
            if (!toggle || !IsCpObjectMode(m_mode) || TrackingDrag())
                return;
            // No change of size is asked for; the call is there to let the constraints adjust the
            // present size. The toggle for printer resolution counts only when it is the one
            // pressed.
            if (lc::ErrCode err = ApplyCpResize(m_snap, m_proxy.Point(), 0, 0, ToolState(),
                                                m_proportional, f == 12);
                err != lc::kNoErr) {
                // Taken back when the object cannot meet the constraint, so the button does not
                // claim one that is not in force.
                toggle = false;
                ShowControlPaletteError(err);
                return;
            }
            InvalPubView();
            RebuildControlPalette();
            return;
        }
        case 15:
        case 16:
            // 1 asks for the flip of field 15 and 2 for that of field 16, both around the chosen
            // reference point.
            if (lc::ErrCode err = ApplyCpFlip(m_snap, m_proxy.Point(), f == 15 ? 1 : 2, ToolState());
                err != lc::kNoErr) {
                ShowControlPaletteError(err);
                return;
            }
            // A flipped group keeps its reference point on the same corner.
            if (m_mode == kCpModeGroup)
                m_proxy.SetPoint(static_cast<std::int16_t>(CpMirroredPoint(m_proxy.Point(), f)));
            // The rebuild comes after the point has been moved, so the position shown belongs to
            // the mirrored point. On a group flipped by field 15, point 0 becomes 6.
            InvalPubView();
            RebuildControlPalette();
            return;
        default:
            SetCurrentField(f);
            return;
        }
    }
}

ControlPaletteWindow* TheControlPalette()
{
    PaletteManager* m = ThePaletteManager();
    // Null when there is no manager, and callers are expected to test for it. The pointer is
    // borrowed from the manager.
    return m ? static_cast<ControlPaletteWindow*>(m->ControlPalette()) : nullptr;
}
