/*
 * Runs four range-attribute dialogs through one procedure, RangeAttrProc, and a character chooser
 * through CharChooserProc. RunRangeAttrDialog copies the caller's record, InitRangeAttr puts the
 * run's values into the items, and on OK ReadRangeAttr turns the items back into a run, which
 * reaches the caller only when the numeric fields pass their checks. The kind derived from the
 * dialog number decides which items are filled and read. A value left at "no change" is expressed
 * by a cleared flag bit in the run. InstallRangeAttrDialogs must come before either Run function,
 * since it registers the procedures and stores the font-list callback they share.
 */
#include "dialogs/RangeAttrDialog.h"

#include "app/framework/DialogItems.h"
#include "app/framework/DialogRunner.h"
#include "app/framework/PopupLists.h"
#include "compose/FontList.h"
#include "dialogs/TypeSpecsDialog.h"
#include "foundation/ResourceStrings.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Paint.h"
#include "text/RangeAttrs.h"
#include "text/TextSpecs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint16_t kNoChangeText = 10010;
constexpr std::uint16_t kNormalSetWidthText = 10092;
constexpr std::int16_t kSizeAlertContext = 8117;
constexpr std::int16_t kOffsetReason = 5215;
constexpr int kMarkCharBase = 62;    // entry n of the mark pop-up is character n + 62
constexpr int kMarkCharCount = 8;
// Limits are in tenths, so 6500 stands for 650.0. They stay well below 32767 because the checked
// values are narrowed to 16 bits afterwards.
constexpr std::int32_t kMaxSizeTenths = 6500;
constexpr std::int32_t kMinSetWidthTenths = 10;
constexpr std::int32_t kMaxSetWidthTenths = 2500;
constexpr std::int32_t kMaxOffsetTenths = 6500;

struct RangeAttrRunState {
    // Not owned: it points at the local copy in RunRangeAttrDialog and is valid only while that
    // call runs.
    RangeAttrSpec* spec = nullptr;
    // Set from the dialog number and not from the record, so the branches below match the items
    // the open dialog has.
    std::int16_t kind = 0;
    std::vector<std::int16_t> colors;   // entry n + 2 of the colour pop-up
    bool fontsListed = false;           // dialog 118's font pop-up was filled
    std::int16_t pickedFont = -1;       // dialog 120: the font the character chooser gave
};

// A string that can't be loaded matches nothing, so an empty field is never mistaken for a missing
// resource.
bool SameAsRes(const char* text, std::uint16_t id)
{
    char res[64] = {};
    return lc::GetResString(0, id, res, sizeof res) > 0 && std::strcmp(text, res) == 0;
}

// Inserting at position 1 pushes the existing entries down by one. Call it after the list has been
// filled; the reading code relies on entry 1 meaning "no change" and real choices starting at
// entry 2.
void InsertNoChange(DialogContext* context, int item)
{
    char text[64] = {};
    if (lc::GetResString(0, kNoChangeText, text, sizeof text) <= 0)
        std::snprintf(text, sizeof text, "-");
    InsertPopupItem(context, item, 1, text);
}

// A number typed or picked into a pop-up field: kept in *value with its flag set, or the
// flag cleared for "no change" and an empty field. False (the alert shown) for a bad number.
bool ReadTenthsField(DialogContext* context, int item, std::int32_t minimum,
                     std::int32_t maximum, std::int16_t* value, std::uint16_t* flags,
                     std::uint16_t bit, bool normalMeansMinusOne)
{
    char text[64] = {};
    GetDlgText(context, item, text, sizeof text);
    // Clearing the bit while leaving *value alone keeps the old number in the run, but marked as
    // not given.
    if (text[0] == '\0' || SameAsRes(text, kNoChangeText)) {
        *flags = static_cast<std::uint16_t>(*flags & ~bit);
        return true;
    }
    // The word for normal width isn't a number, so it has to be caught before the numeric check
    // below would reject it. It is kept as -1, a value outside the typed range of 10 to 2500.
    if (normalMeansMinusOne && SameAsRes(text, kNormalSetWidthText)) {
        *value = -1;
        *flags = static_cast<std::uint16_t>(*flags | bit);
        return true;
    }
    std::int32_t tenths = 0;
    // A nonzero answer leaves both *value and *flags untouched, and the caller gives up on the
    // whole read.
    if (GetDlgValueChecked(context, item, &tenths, kDlgValueTenths, minimum, maximum,
                           kSizeAlertContext, kOffsetReason) != 0)
        return false;
    *value = static_cast<std::int16_t>(tenths);
    *flags = static_cast<std::uint16_t>(*flags | bit);
    return true;
}

// The value passes through an unsigned 16-bit type, so a negative one would show as a large
// number: -1 would become 65535. InitRangeAttr therefore handles the sign of the offset and the -1
// of a normal set width before calling this.
void ShowTenths(DialogContext* context, int item, std::int32_t tenths)
{
    char text[32] = {};
    FormatTenths(text, static_cast<std::uint16_t>(tenths));
    SetDlgText(context, item, text);
}

void EnableStyleBits(DialogContext* context)
{
    // Items 12 to 14 follow item 11: ticked means no style is given, so the three boxes have
    // nothing to say and are disabled. Call this again whenever item 11 changes.
    const std::int16_t state =
        IsDlgBoxChecked(context, kRangeAttrItemNoStyle) ? kItemDisable : kItemEnable;
    SetDlgItemRangeState(context, kRangeAttrItemNoStyle + 1, kRangeAttrItemStyleBit1, state);
}

// Set once by InstallRangeAttrDialogs and used for the font lists of both dialog 118 and dialog
// 122. Null means there is no list, and both users test for that.
std::uint16_t (*g_fillFontPopup)(HWND dialog, int item) = nullptr;

// Dialog 118's font pop-up: "no change" (the text's own font) first, then the publication's
// fonts; the run's font picked when it gives one.
void InitFontPopup(DialogContext* context, RangeAttrRunState* state)
{
    const RangeAttrRun& run = state->spec->run;
    // A missing callback or a nonzero answer counts as "not listed". ReadFontPopup needs that fact
    // later, or it would take an unfilled list for a choice of "no change" and drop the run's
    // font.
    state->fontsListed = g_fillFontPopup && g_fillFontPopup(context->window, kRangeAttrItemFont) == 0;
    if (!state->fontsListed)
        return;
    InsertNoChange(context, kRangeAttrItemFont);
    int entry = 1;
    char name[kFontMenuNameSize] = {};
    // A font that is given but can't be named or found ends on entry 1, because max lifts any
    // lower search result to 1.
    if ((run.flags & kRangeAttrFontGiven) && GetFontMenuName(run.font, name))
        entry = std::max(FindPopupItem(context, kRangeAttrItemFont, name), 1);
    SetPopupSel(context, kRangeAttrItemFont, entry, 1);
}

// The font picked into the run: none given for the first entry; the run as it was when the
// list was not filled or the name is no longer a font of the publication.
void ReadFontPopup(DialogContext* context, const RangeAttrRunState& state, RangeAttrRun* run,
                   std::uint16_t* flags)
{
    if (!state.fontsListed)
        return;
    // An answer of 0 or less is treated like the first entry, so a pop-up with nothing picked also
    // means that no font is given.
    if (GetPopupSel(context, kRangeAttrItemFont) <= 1) {
        *flags = static_cast<std::uint16_t>(*flags & ~kRangeAttrFontGiven);
        return;
    }
    char name[kFontMenuNameSize] = {};
    if (GetPopupText(context, kRangeAttrItemFont, name, sizeof name) <= 0)
        return;
    const std::int16_t font = FindFontByName(name, 1);
    if (font < 0)
        return;
    run->font = font;
    *flags |= kRangeAttrFontGiven;
}

void InitRangeAttr(DialogContext* context, RangeAttrRunState* state)
{
    const RangeAttrSpec& spec = *state->spec;
    const RangeAttrRun& run = spec.run;
    const std::uint16_t flags = run.flags;
    const bool overText = state->kind == kRangeAttrOverText;

    // One byte more than the text can hold, all zero, so the copied text is always NUL-ended even
    // at full length.
    char text[kRangeAttrTextSize + 1] = {};
    std::memcpy(text, run.text, RangeAttrTextLength(run));
    if (state->kind != kRangeAttrMark) {
        SetDlgText(context, kRangeAttrItemText, text);
        // A mixed range keeps each annotation's own text.
        if (overText && spec.distinct > 1)
            SetDlgItemState(context, kRangeAttrItemText, kItemDisable);
    }
    if (overText) {
        // The record's characters needn't end in a NUL, so they are copied into a zeroed buffer
        // that is one byte longer before being shown.
        char chars[sizeof spec.chars + 1] = {};
        std::memcpy(chars, spec.chars, sizeof spec.chars);
        SetDlgText(context, kRangeAttrItemChars, chars);
        InitFontPopup(context, state);
    }
    if (state->kind == kRangeAttrMark) {
        ClearPopupItems(context, kRangeAttrItemMarkChar);
        // Entries 1 to 8 become the characters 63 to 70. ReadRangeAttr adds the same base again,
        // so the list order and kMarkCharBase must change together.
        for (int n = 1; n <= kMarkCharCount; ++n) {
            const char mark[2] = {static_cast<char>(n + kMarkCharBase), '\0'};
            InsertPopupItem(context, kRangeAttrItemMarkChar, kPopupLastItem, mark);
        }
        // The inverse of the loop above: a stored character 65 gives entry 3. A character outside
        // 63 to 70, such as the zero of an empty run, falls back to entry 1.
        const int entry = static_cast<std::uint8_t>(run.text[0]) - kMarkCharBase;
        SetPopupSel(context, kRangeAttrItemMarkChar,
                    entry >= 1 && entry <= kMarkCharCount ? entry : 1, 1);
    }

    lc::IgnoreCode(static_cast<lc::ErrCode>(LoadPopupInfo(context, kRangeAttrItemSize, "size")),
                   "without the list the size is typed");
    InsertNoChange(context, kRangeAttrItemSize);
    // The number goes in as text and needn't be an entry of the list. Without the flag the first
    // entry is picked, which ReadTenthsField recognises by its wording.
    if (flags & kRangeAttrSizeGiven)
        ShowTenths(context, kRangeAttrItemSize, run.size);
    else
        SetPopupSel(context, kRangeAttrItemSize, 1, 1);

    lc::IgnoreCode(
        static_cast<lc::ErrCode>(LoadPopupInfo(context, kRangeAttrItemSetWidth, "setwidth")),
        "without the list the set width is typed");
    InsertNoChange(context, kRangeAttrItemSetWidth);
    if (!(flags & kRangeAttrSetWidthGiven)) {
        SetPopupSel(context, kRangeAttrItemSetWidth, 1, 1);
    } else if (run.setWidth == -1) {
        char normal[64] = {};
        if (lc::GetResString(0, kNormalSetWidthText, normal, sizeof normal) > 0)
            SetDlgText(context, kRangeAttrItemSetWidth, normal);
    } else {
        ShowTenths(context, kRangeAttrItemSetWidth, run.setWidth);
    }

    lc::IgnoreCode(static_cast<lc::ErrCode>(LoadPopupInfo(context, kRangeAttrItemColor, "color")),
                   "the list is filled below");
    // The vector holds the colour values in list order. After "no change" is put in front,
    // colors[0] belongs to entry 2, hence the n + 2 here and the color - 2 in ReadRangeAttr.
    state->colors = FillColorPopup(context, kRangeAttrItemColor);
    InsertNoChange(context, kRangeAttrItemColor);
    // Entry 1 is picked first and replaced only when the run's colour is found in the list.
    SetPopupSel(context, kRangeAttrItemColor, 1, 1);
    if (flags & kRangeAttrColorGiven)
        for (std::size_t n = 0; n < state->colors.size(); ++n)
            if (state->colors[n] == run.color)
                SetPopupSel(context, kRangeAttrItemColor, static_cast<int>(n + 2), 1);

    const bool styled = (flags & kRangeAttrStyleGiven) != 0;
    const std::uint16_t bits = run.styleBits;
    // The four boxes show three situations: no style given ticks item 11, a style with neither bit
    // ticks item 12, and otherwise bit 0 ticks item 13 and bit 1 item 14. With bits equal to 3,
    // both 13 and 14 are ticked.
    CheckDlgBox(context, kRangeAttrItemNoStyle, styled ? 0 : 1);
    CheckDlgBox(context, kRangeAttrItemNoStyle + 1, styled && (bits & 3) == 0 ? 1 : 0);
    CheckDlgBox(context, kRangeAttrItemNoStyle + 2, styled && (bits & 1) ? 1 : 0);
    CheckDlgBox(context, kRangeAttrItemStyleBit1, styled && (bits & 2) ? 1 : 0);
    // Comes after the boxes are set, because it reads the state of item 11.
    EnableStyleBits(context);

    const std::int16_t offset = run.offset;
    // The field shows only the size of the offset and the radio pair carries the sign: -25 appears
    // as 2.5 with "below" chosen. Zero counts as above.
    ShowTenths(context, kRangeAttrItemOffset, offset < 0 ? -offset : offset);
    CheckDlgRadio(context, kRangeAttrItemAbove, kRangeAttrItemBelow,
                  offset < 0 ? kRangeAttrItemBelow : kRangeAttrItemAbove);

    lc::TypeSpec type{};
    static_assert(sizeof type == sizeof spec.typeSpec);
    // Copied out as bytes, with the assertion above making sure both sides have the same size,
    // instead of reading the byte field through a TypeSpec pointer.
    std::memcpy(&type, spec.typeSpec, sizeof type);
    ShowTenths(context, kRangeAttrItemBaseSize, type.size);

    if (overText) {
        // The items run opposite to the bits: item 21 stands for bit 6 and item 22 for bit 5. If a
        // record has both bits, bit 6 wins; ReadRangeAttr tests in the same order and stores at
        // most one.
        const int place = (flags & kRangeAttrPlaceBit6)   ? kRangeAttrItemPlaceNone + 1
                          : (flags & kRangeAttrPlaceBit5) ? kRangeAttrItemPlaceBit5
                                                          : kRangeAttrItemPlaceNone;
        CheckDlgRadio(context, kRangeAttrItemPlaceNone, kRangeAttrItemPlaceBit5, place);
        CheckDlgBox(context, kRangeAttrItemOption7, (flags & kRangeAttrOption7) ? 1 : 0);
        CheckDlgBox(context, kRangeAttrItemOption8, (flags & kRangeAttrOption8) ? 1 : 0);
        SetDlgItemState(context, 25, kItemHide);
        SetDlgItemState(context, 26, kItemHide);
    } else {
        SetDlgItemState(context, kRangeAttrItemPlaceNone, kItemHide);
        SetDlgItemState(context, kRangeAttrItemPlaceNone + 1, kItemHide);
    }
    // The mark dialog doesn't use the text item, so the cursor starts in the size field there.
    const int first = state->kind == kRangeAttrMark ? kRangeAttrItemSize : kRangeAttrItemText;
    SelectDlgText(context, first, 0, 32767);
}

// The fields into a copy of the run; false with the alert shown when one is bad.
bool ReadRangeAttr(DialogContext* context, RangeAttrRunState* state, RangeAttrRun* out)
{
    // Work goes on in a copy that starts from the stored run, so what the dialog doesn't touch is
    // kept, and *out is written only after the last check has passed.
    RangeAttrRun run = state->spec->run;
    run.kind = state->kind;
    std::uint16_t flags = run.flags;
    if (state->kind == kRangeAttrMark) {
        // The clamp turns a pop-up with no selection into entry 1, so the stored character stays
        // within 63 to 70.
        const int entry = std::clamp(GetPopupSel(context, kRangeAttrItemMarkChar), 1, kMarkCharCount);
        run.text[0] = static_cast<char>(entry + kMarkCharBase);
        // InitRangeAttr disables this item for a mixed range. A disabled item is skipped here, so
        // the run's text and length stay as they were.
        run.textLength = 1;
    } else if (IsDlgItemEnabled(context, kRangeAttrItemText)) {
        char text[kRangeAttrTextSize + 1] = {};
        const int length = std::clamp(GetDlgText(context, kRangeAttrItemText, text, sizeof text),
                                      0, static_cast<int>(kRangeAttrTextSize));
        // The whole array is cleared first, so a shorter text leaves no tail of the longer one
        // behind.
        std::memset(run.text, 0, sizeof run.text);
        std::memcpy(run.text, text, static_cast<std::size_t>(length));
        run.textLength = static_cast<std::uint16_t>(length);
    }
    std::int16_t size = run.size;
    if (!ReadTenthsField(context, kRangeAttrItemSize, 10, kMaxSizeTenths, &size, &flags,
                         kRangeAttrSizeGiven, false))
        return false;
    run.size = size;
    std::int16_t setWidth = run.setWidth;
    if (!ReadTenthsField(context, kRangeAttrItemSetWidth, kMinSetWidthTenths, kMaxSetWidthTenths,
                         &setWidth, &flags, kRangeAttrSetWidthGiven, true))
        return false;
    run.setWidth = setWidth;
    // The field takes 0 to 6500 without a sign; "below" negates it. A typed 2.5 with "below"
    // chosen becomes -25, the reverse of what InitRangeAttr shows.
    std::int32_t offset = 0;
    if (GetDlgValueChecked(context, kRangeAttrItemOffset, &offset, kDlgValueTenths, 0,
                           kMaxOffsetTenths, kSizeAlertContext, kOffsetReason) != 0)
        return false;
    run.offset = static_cast<std::int16_t>(
        IsDlgBoxChecked(context, kRangeAttrItemBelow) ? -offset : offset);

    const int color = GetPopupSel(context, kRangeAttrItemColor);
    // Entry 1, no selection and an index past the vector all end in the else branch, which clears
    // the flag and leaves run.color as it was.
    if (color >= 2 && static_cast<std::size_t>(color - 2) < state->colors.size()) {
        run.color = state->colors[static_cast<std::size_t>(color - 2)];
        flags |= kRangeAttrColorGiven;
    } else {
        flags = static_cast<std::uint16_t>(flags & ~kRangeAttrColorGiven);
    }
    if (IsDlgBoxChecked(context, kRangeAttrItemNoStyle)) {
        flags = static_cast<std::uint16_t>(flags & ~kRangeAttrStyleGiven);
    } else {
        // Item 12 needn't be read: with 13 and 14 both off, the style is given with bits 0, which
        // is what item 12 stands for.
        flags |= kRangeAttrStyleGiven;
        run.styleBits = static_cast<std::uint16_t>(
            (IsDlgBoxChecked(context, kRangeAttrItemNoStyle + 2) ? 1 : 0) |
            (IsDlgBoxChecked(context, kRangeAttrItemStyleBit1) ? 2 : 0));
    }
    // The chooser's font counts only if the chooser was ended with OK in this session; otherwise
    // pickedFont is -1 and the run keeps its font and flag.
    if (state->kind == kRangeAttrMarker4 && state->pickedFont >= 0) {
        run.font = state->pickedFont;
        flags |= kRangeAttrFontGiven;
    }
    if (state->kind == kRangeAttrOverText) {
        ReadFontPopup(context, *state, &run, &flags);
        // The four bits are cleared together before being set from the items, or an option that
        // was switched off would survive from the old flags.
        flags = static_cast<std::uint16_t>(flags & ~(kRangeAttrPlaceBit5 | kRangeAttrPlaceBit6 |
                                                     kRangeAttrOption7 | kRangeAttrOption8));
        if (IsDlgBoxChecked(context, kRangeAttrItemPlaceNone + 1))
            flags |= kRangeAttrPlaceBit6;
        else if (IsDlgBoxChecked(context, kRangeAttrItemPlaceBit5))
            flags |= kRangeAttrPlaceBit5;
        if (IsDlgBoxChecked(context, kRangeAttrItemOption7))
            flags |= kRangeAttrOption7;
        if (IsDlgBoxChecked(context, kRangeAttrItemOption8))
            flags |= kRangeAttrOption8;
    }
    // The flags were gathered in a local variable throughout and take effect in one step here.
    run.flags = flags;
    *out = run;
    return true;
}

// Both ways of ending RangeAttrProc, OK and Cancel, call this for the three pop-ups that
// InitRangeAttr loaded. A rejected OK must not, as the dialog is still using them.
void FreeRangeAttrPopups(DialogContext* context)
{
    for (const int item : {kRangeAttrItemSize, kRangeAttrItemSetWidth, kRangeAttrItemColor})
        FreePopupInfo(context, item);
}

// ---- dialog 122 ---------------------------------------------------------------------------

struct CharChooserState {
    // Room for a lead byte, a trail byte and the closing NUL.
    char chars[3] = {};
    // -1 means no font. ReadChooserFont replaces it only with a font that was found by name.
    std::int16_t font = -1;
    bool fontsListed = false;
};

// The character of the field: one byte, or two when the first is a lead byte.
void ReadChooserChar(DialogContext* context, CharChooserState* state)
{
    char text[8] = {};
    GetDlgText(context, kCharItemChar, text, sizeof text);
    // Clearing all three bytes first drops an old trail byte when a one-byte character follows a
    // two-byte one. From "ab" only "a" is kept, while a lead byte followed by any other byte keeps
    // both.
    std::memset(state->chars, 0, sizeof state->chars);
    state->chars[0] = text[0];
    if (text[0] != '\0' && IsDBCSLeadByte(static_cast<BYTE>(text[0])) && text[1] != '\0')
        state->chars[1] = text[1];
}

void ReadChooserFont(DialogContext* context, CharChooserState* state)
{
    // Without a list, or with a name that isn't found, the font handed to the chooser stays in
    // force.
    if (!state->fontsListed)
        return;
    char name[kFontMenuNameSize] = {};
    if (GetPopupText(context, kCharItemFont, name, sizeof name) > 0)
        if (const std::int16_t font = FindFontByName(name, 1); font >= 0)
            state->font = font;
}

// The character in its font, in a framed box filling the preview item.
void PaintChooserPreview(DialogContext* context, const CharChooserState& state)
{
    const HWND item = GetDlgItem(context->window, kCharItemPreview);
    const HDC dc = item ? GetDC(item) : 0;
    if (!dc)
        return;
    RECT box{};
    GetClientRect(item, &box);
    FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    LOGFONTA logFont{};
    // A negative height asks GDI for character height without internal leading. A box 90 pixels
    // high gives -60, and the text then starts 15 pixels down. The lower bound of 1 avoids a
    // height of 0, which would mean a default size.
    logFont.lfHeight = -std::max<LONG>((box.bottom - box.top) * 2 / 3, 1);
    char name[kFontNameSize] = {};
    // The face name field is shorter than some names may be, so the precision cuts the name to
    // leave room for the NUL. With no font the name stays empty and GDI chooses a face.
    if (state.font >= 0 && GetFontName(state.font, name))
        std::snprintf(logFont.lfFaceName, sizeof logFont.lfFaceName, "%.*s",
                      static_cast<int>(sizeof logFont.lfFaceName - 1), name);
    const HFONT font = CreateFontIndirectA(&logFont);
    const HGDIOBJ before = font ? SelectObject(dc, font) : 0;
    SetBkMode(dc, TRANSPARENT);
    // 0, 1 or 2 bytes, so a two-byte character is drawn as one glyph and an empty field draws only
    // the frame.
    const int count = state.chars[0] == '\0' ? 0 : state.chars[1] != '\0' ? 2 : 1;
    TextOutA(dc, box.left + (box.right - box.left) / 4, box.top + (box.bottom - box.top) / 6,
             state.chars, count);
    if (font) {
        // The previous font goes back before the deletion, because a GDI font must not be deleted
        // while it is selected into a device context.
        SelectObject(dc, before);
        DeleteObject(font);
    }
    ReleaseDC(item, dc);
}

void RepaintChooserPreview(DialogContext* context)
{
    // No background erase is requested, since PaintChooserPreview fills the whole box itself.
    if (const HWND item = GetDlgItem(context->window, kCharItemPreview))
        InvalidateRect(item, nullptr, FALSE);
}

std::int16_t CharChooserProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* state = static_cast<CharChooserState*>(data);
    if (!state)
        return kDlgEndCancel;
    // Event 0 is the start of the dialog; later events carry the item number in their low word.
    if (event == 0) {
        state->fontsListed =
            g_fillFontPopup && g_fillFontPopup(context->window, kCharItemFont) == 0;
        if (state->fontsListed) {
            int entry = 1;
            char name[kFontMenuNameSize] = {};
            if (state->font >= 0 && GetFontMenuName(state->font, name))
                entry = std::max(FindPopupItem(context, kCharItemFont, name), 1);
            SetPopupSel(context, kCharItemFont, entry, 1);
            // Reading the selection back makes state->font agree with the list. If no font was
            // passed in, the first entry becomes the font for the preview.
            ReadChooserFont(context, state);
        }
        SetDlgText(context, kCharItemChar, state->chars);
        SelectDlgText(context, kCharItemChar, 0, 32767);
        return kDlgFocusSet;
    }
    switch (LOWORD(event)) {
    case kCharItemPreview:
        if (context->subEvent == kSubButtonPaint)
            PaintChooserPreview(context, *state);
        return kDlgHandled;
    case kCharItemFont:
        ReadChooserFont(context, state);
        RepaintChooserPreview(context);
        return kDlgHandled;
    case kCharItemChar:
        ReadChooserChar(context, state);
        RepaintChooserPreview(context);
        return kDlgHandled;
    case IDOK:
        // Both values are read once more, so the result doesn't depend on a change event having
        // arrived for the last edit.
        ReadChooserChar(context, state);
        ReadChooserFont(context, state);
        return kDlgEndOk;
    case IDCANCEL:
        return kDlgEndCancel;
    default:
        return kDlgNotHandled;
    }
}

// Dialog 120's character button: the chooser on the text field's first character and the
// marker's font; its answer goes into the field and becomes the marker's font.
void ChooseMarkerChar(DialogContext* context, RangeAttrRunState* state)
{
    char text[kRangeAttrTextSize + 1] = {};
    GetDlgText(context, kRangeAttrItemText, text, sizeof text);
    // Only the first character of the field is offered: a single byte, or the lead byte with the
    // byte after it.
    char chars[3] = {text[0], text[0] != '\0' && IsDBCSLeadByte(static_cast<BYTE>(text[0])) ? text[1] : '\0', '\0'};
    const RangeAttrRun& run = state->spec->run;
    // A font chosen earlier in this dialog outranks the run's own font, so opening the chooser
    // again starts from the last answer.
    std::int16_t font = state->pickedFont >= 0                  ? state->pickedFont
                        : (run.flags & kRangeAttrFontGiven) != 0 ? std::int16_t{run.font}
                                                                 : std::int16_t{-1};
    if (RunCharChooserDialog(chars, &font) != 1)
        return;
    // Replaces the whole text of the field, not just its first character. The font waits in
    // pickedFont until ReadRangeAttr takes it on OK.
    SetDlgText(context, kRangeAttrItemText, chars);
    state->pickedFont = font;
}

std::int16_t RangeAttrProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* state = static_cast<RangeAttrRunState*>(data);
    if (!state || !state->spec)
        return kDlgEndCancel;
    if (event == 0) {
        InitRangeAttr(context, state);
        return kDlgFocusSet;
    }
    switch (LOWORD(event)) {
    case kRangeAttrItemNoStyle:
        EnableStyleBits(context);
        return kDlgHandled;
    case kRangeAttrItemNoStyle + 1:
        // No bits: the two bits go.
        if (IsDlgBoxChecked(context, kRangeAttrItemNoStyle + 1)) {
            CheckDlgBox(context, kRangeAttrItemNoStyle + 2, 0);
            CheckDlgBox(context, kRangeAttrItemStyleBit1, 0);
        }
        return kDlgHandled;
    case kRangeAttrItemNoStyle + 2:
    case kRangeAttrItemStyleBit1:
        // Ticking either bit contradicts "no bits", so item 12 is cleared. Unticking one changes
        // nothing else.
        if (IsDlgBoxChecked(context, LOWORD(event)))
            CheckDlgBox(context, kRangeAttrItemNoStyle + 1, 0);
        return kDlgHandled;
    case kRangeAttrItemAbove:
    case kRangeAttrItemBelow:
        CheckDlgRadio(context, kRangeAttrItemAbove, kRangeAttrItemBelow, LOWORD(event));
        return kDlgHandled;
    case kRangeAttrItemPlaceNone:
    case kRangeAttrItemPlaceNone + 1:
    case kRangeAttrItemPlaceBit5:
        CheckDlgRadio(context, kRangeAttrItemPlaceNone, kRangeAttrItemPlaceBit5, LOWORD(event));
        return kDlgHandled;
    case kRangeAttrItemChooseChar:
        if (state->kind == kRangeAttrMarker4)
            ChooseMarkerChar(context, state);
        return kDlgHandled;
    case IDOK: {
        RangeAttrRun run{};
        // A bad field answers "handled" and not an end code, leaving spec and the pop-ups as they
        // are so the user can correct the entry.
        if (!ReadRangeAttr(context, state, &run))
            return kDlgHandled;
        state->spec->run = run;
        // The second sign of a real OK: RunRangeAttrDialog checks it as well as the dialog's own
        // result.
        state->spec->ended = 1;
        FreeRangeAttrPopups(context);
        return kDlgEndOk;
    }
    case IDCANCEL:
        FreeRangeAttrPopups(context);
        return kDlgEndCancel;
    default:
        return kDlgNotHandled;
    }
}

// Answers 0 for a number that isn't one of the four, which RunRangeAttrDialog uses to refuse
// before any dialog opens.
std::int16_t KindOfDialog(std::int16_t dialog)
{
    switch (dialog) {
    case kRangeAttrOverTextDialog: return kRangeAttrOverText;
    case kRangeAttrMarkerDialog: return kRangeAttrMarker;
    case kRangeAttrMarker4Dialog: return kRangeAttrMarker4;
    case kRangeAttrMarkDialog: return kRangeAttrMark;
    default: return 0;
    }
}

}  // namespace

std::int16_t RunRangeAttrDialog(std::int16_t dialog, std::uint8_t* bytes)
{
    const std::int16_t kind = KindOfDialog(dialog);
    if (!bytes || kind == 0)
        return 0;
    // The dialog edits a copy; the caller's record changes only with OK.
    RangeAttrSpec copy{};
    // `bytes` must cover a whole RangeAttrSpec, since the full structure is copied in here and
    // copied back after OK.
    std::memcpy(&copy, bytes, sizeof copy);
    // Cleared so that a record saved by an earlier OK can't pass for a new one.
    copy.ended = 0;
    RangeAttrRunState state;
    state.spec = &copy;
    state.kind = kind;
    if (RunDialog(&state, dialog) != 1 || copy.ended != 1)
        return 0;
    std::memcpy(bytes, &copy, sizeof copy);
    return 1;
}

std::int16_t RunCharChooserDialog(char chars[3], std::int16_t* font)
{
    if (!chars || !font)
        return 0;
    CharChooserState state;
    // Two bytes go in and the third stays zero from the initialiser, so the text is NUL-ended. On
    // OK all three go back, so the caller's array needs room for three.
    std::memcpy(state.chars, chars, 2);
    state.font = *font;
    if (RunDialog(&state, kCharChooserDialog) != 1)
        return 0;
    std::memcpy(chars, state.chars, sizeof state.chars);
    *font = state.font;
    return 1;
}

void InstallRangeAttrDialogs(std::uint16_t (*fillFontPopup)(HWND dialog, int item))
{
    // The pointer is kept and called each time dialog 118 or 122 starts, so the function must stay
    // callable as long as the dialogs can be opened.
    g_fillFontPopup = fillFontPopup;
    SetDialogProc(kCharChooserDialog, CharChooserProc);
    for (const int dialog : {kRangeAttrOverTextDialog, kRangeAttrMarkerDialog,
                             kRangeAttrMarker4Dialog, kRangeAttrMarkDialog})
        SetDialogProc(dialog, RangeAttrProc);
}
