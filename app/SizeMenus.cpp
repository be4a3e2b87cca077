/*
 * Fills the size and leading lists, as main menus or dialog pop-ups, and turns a chosen menu item
 * back into a type specification. Sizes and leadings in specifications are tenths of a point,
 * while the standard size table and the marks in SizeCollection are whole points. Before a menu is
 * shown, FillSelectionSizeMenus reads the selection and rebuilds the menu; font enumeration marks
 * the sizes a font offers through LCSizeProc. The Translate functions later read the value from
 * the item's text and not from its command number, so both sides depend on the same text form.
 */
#include "app/SizeMenus.h"

#include "app/MenuServices.h"
#include "app/TypeValueDialogs.h"

#include "app/framework/DialogItems.h"
#include "app/framework/MeasureField.h"
#include "app/framework/PopupLists.h"
#include "compose/FontList.h"
#include "dialogs/TypeSpecsDialog.h"
#include "foundation/ResourceStrings.h"
#include "platform/base/ByteOrder.h"
#include "platform/win/Dialog.h"
#include "platform/win/Gdi.h"
#include "platform/win/ListControls.h"
#include "platform/win/Menu.h"
#include "store/services/ServiceRegistry.h"
#include "text/AttrRuns.h"
#include "text/TypeCommands.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr std::uint16_t kFailed = 0xFFFF;
// Sizes in points the menus offer.
constexpr int kSmallestSize = 6;
constexpr int kLargestSize = 72;
// Output devices that scale fonts to any size (TEXTCAPS).
constexpr int kScalesContinuously = 0x100;
// Leading values above this many tenths are not offered.
constexpr std::uint16_t kLargestLeading = 13000;

// Dialog pop-ups: emptied, then entries appended one after another.
class DialogPopup {
public:
    // A null dialog makes an idle object: the fill functions create one in menu mode too and then
    // do not call Add.
    DialogPopup(HWND dialog, int item) : m_dialog(dialog), m_item(item)
    {
        if (dialog)
            SendDlgItemMessageA(dialog, item, CB_RESETCONTENT, 0, 0);
    }
    void Add(const char* text)
    {
        // Raised before the insert, so the first entry goes in at position 1.
        ++m_count;
        InsertPopupItem(static_cast<std::uint32_t>(m_dialog), static_cast<std::int16_t>(m_item),
                        m_count, text);
    }

private:
    HWND m_dialog;
    int m_item;
    std::int16_t m_count = 0;
};

// Removes items from the end of `menu` until `keep` remain; false when a call fails.
bool TrimMenu(HMENU menu, int keep)
{
    // Deleting from the end keeps the positions of the remaining items valid, and the first `keep`
    // items, which are not rebuilt, stay in place.
    for (int count = GetMenuItemCount(menu); count > keep; --count)
        if (!DeleteMenu(menu, static_cast<UINT>(count - 1), MF_BYPOSITION))
            return false;
    return true;
}

void MarkStandardSizes(SizeCollection* sizes)
{
    for (std::size_t i = 0; i < sizes->standardCount; ++i) {
        const int points = sizes->standard[i];
        // The range test also guards the index into marked; table entries outside 6 to 72 points
        // are passed over.
        if (points >= kSmallestSize && points <= kLargestSize)
            sizes->marked[points] = true;
    }
}

// The value of a size or leading item (not its Other... item) written into `field` of spec,
// its mask made uniform: the number of points in the text of item `command` of menu `number`
// on the main window's menu bar, in tenths from `smallest` to `largest`. kErrRefused, nothing
// changed, for a command of another menu, no such item, or a text that is not such a number.
lc::ErrCode TranslateMenuTenths(std::uint16_t number, std::uint16_t command,
                                std::uint32_t smallest, std::uint32_t largest,
                                std::uint16_t lc::TypeSpec::*field, lc::TypeSpec* spec,
                                lc::TypeSpec* mask)
{
    // The high byte of a command is its menu's number, so a command of another menu is turned away
    // before any menu is searched.
    const HMENU menu = command >> 8 == number ? GetMenuHandle(number) : 0;
    if (!menu)
        return lc::kErrRefused;
    char text[256] = {};
    if (GetMenuStringA(menu, command, text, sizeof text, MF_BYCOMMAND) <= 0)
        return lc::kErrRefused;
    int status = 1;
    const std::uint32_t tenths = lc::ParseTenths(text, &status, lc::LocaleDecimalSeparator());
    // All checks come before the first write, so a refused item leaves spec and mask as they were.
    // An item reading "12" gives 120 tenths.
    if (status != 0 || tenths < smallest || tenths > largest)
        return lc::kErrRefused;
    spec->*field = static_cast<std::uint16_t>(tenths);
    mask->*field = 0xFFFF;
    return lc::kNoErr;
}

}  // namespace

// On entry *count is the capacity of `sizes`, on return the number read, and 0 after a failure.
// The resource is a 16-bit little-endian count followed by that many 16-bit sizes. A table that is
// longer than the capacity or cut short is rejected whole, and the array is then left untouched.
int LoadStandardSizes(std::size_t* count, std::uint16_t* sizes)
{
    if (!count || !sizes)
        return 0;
    const std::size_t capacity = *count;
    *count = 0;
    std::uint32_t handle = 0;
    const void* data = nullptr;
    if (lc::LoadResData(kStandardSizesType, kStandardSizesId, &handle, &data) != lc::kNoErr)
        return 0;
    const DWORD bytes = lc::GetResDataSize(kStandardSizesType, kStandardSizesId);
    const auto* table = static_cast<const std::uint8_t*>(data);
    int result = 0;
    if (bytes >= 2) {
        const std::size_t n = lc::LoadLE16(table);
        if (n <= capacity && bytes >= 2 + 2 * n) {
            for (std::size_t i = 0; i < n; ++i)
                sizes[i] = lc::LoadLE16(table + 2 + 2 * i);
            *count = n;
            result = 1;
        }
    }
    lc::IgnoreCode(lc::FreeResData(handle), "always succeeds");
    return result;
}

// Gives the next size up or down in tenths, or the size itself when there is no further step. With
// standard sizes it moves through the table, within 60 to 720 going up; without them it moves to
// whole points.
std::uint16_t NextTypeSize(std::uint16_t size, bool up, bool useStandardSizes)
{
    const unsigned a = size;
    if (useStandardSizes) {
        std::uint16_t sizes[kMaxStandardSizes] = {};
        std::size_t count = kMaxStandardSizes;
        if (!LoadStandardSizes(&count, sizes))
            return size;
        if (up) {
            if (a < 60)
                return 60;
            if (a >= 720)
                return size;
            // Takes the first larger entry, which is the nearest one only if the table ascends.
            // The downward search below compares all entries and does not depend on the order.
            for (std::size_t i = 0; i < count; ++i)
                if (sizes[i] <= kLargestSize && sizes[i] * 10u > a)
                    return static_cast<std::uint16_t>(sizes[i] * 10u);
            return size;
        }
        if (a <= 60)
            return size;
        if (a > 720)
            return 720;
        unsigned best = 0;
        for (std::size_t i = 0; i < count; ++i)
            if (sizes[i] * 10u < a && sizes[i] * 10u > best)
                best = sizes[i] * 10u;
        return best != 0 ? static_cast<std::uint16_t>(best) : size;
    }
    // A size between whole points first goes to the next whole point: 103 gives 110 going up and
    // 100 going down, while 100 gives 110 and 90. Going up stops at 6500 and going down at 40.
    if (up)
        return a < 6500 ? static_cast<std::uint16_t>(a / 10 * 10 + 10) : size;
    if (a > 40)
        return static_cast<std::uint16_t>(a % 10 != 0 ? a / 10 * 10 : a - 10);
    return size;
}

// Offers leadings around the size rounded to half a point, then 1.5, 2 and 3 times that size. On
// entry *count is the capacity of `values`, on return the number written. For size 120, b is 24
// and c is 120: the steps are 110 to 140 by fives, then 180, 240 and 360.
std::uint16_t LeadingSteps(std::size_t* count, std::uint16_t size, std::uint16_t* values)
{
    if (!count || !values)
        return kFailed;
    const std::size_t capacity = *count < kMaxLeadingSteps ? *count : kMaxLeadingSteps;
    *count = 0;
    const unsigned b = (size + 2u) / 5u;
    // Accepts sizes from 38 to 6502 tenths. The lower bound keeps c - 10 positive, and with b at
    // most 1300 the largest step is 19500, which fits 16 bits.
    if (b <= 7 || b > 1300)
        return kFailed;
    const unsigned c = 5 * b;
    unsigned steps[kMaxLeadingSteps] = {c - 10, c - 5, c, c + 5, c + 10, c + 15, c + 20};
    std::size_t n = 7;
    // Added only above the last regular step, so the list ascends without duplicates. For size 40,
    // c is 40 and the steps end at 60; 1.5 times is 60 as well and is left out, while 80 and 120
    // are added.
    for (const unsigned more : {c * 3 / 2, 10 * b, 15 * b})
        if (more > c + 20)
            steps[n++] = more;
    for (std::size_t i = 0; i < n && *count < capacity; ++i)
        values[(*count)++] = static_cast<std::uint16_t>(steps[i]);
    return 0;
}

// Called by EnumFontsA for each size of the font; returning 0 ends the enumeration. A scalable
// font has no fixed sizes, so it marks the standard ones once and stops. A raster font marks one
// size per call and continues.
int LCSizeProc(const LOGFONTA*, const TEXTMETRICA* metrics, DWORD fontType, LPARAM collection)
{
    auto* sizes = reinterpret_cast<SizeCollection*>(collection);
    if (!sizes || !metrics)
        return 0;
    const bool rasterOrDevice = (fontType & (RASTER_FONTTYPE | DEVICE_FONTTYPE)) != 0;
    if ((sizes->textCaps & kScalesContinuously) || !rasterOrDevice ||
        (fontType & TRUETYPE_FONTTYPE)) {
        MarkStandardSizes(sizes);
        return 0;
    }
    // Guards the division below; without a resolution no pixel height can be turned into points.
    if (sizes->resolution <= 0)
        return 1;
    // The height without internal leading is the type size in pixels, which is then rounded to
    // whole points. A height of 16 with leading 3 gives 13 pixels, and at 96 per inch (13 * 72 +
    // 48) / 96 is 10 points.
    const long pixels = metrics->tmHeight - metrics->tmInternalLeading;
    const long points = (pixels * 72 + sizes->resolution / 2) / sizes->resolution;
    if (points > 5 && points <= kLargestSize)
        sizes->marked[points] = true;
    return 1;
}

// Without a dialog the target is the main size menu, where the first item is kept and the rest
// rebuilt. Without a font, a dialog gets the whole standard table and the menu just its first
// item, which still counts as success.
std::uint16_t FillSizeMenu(HWND dialog, int item, const LOGFONTA* font)
{
    HMENU menu = 0;
    if (!dialog) {
        menu = GetMenuHandle(kSizeMenu);
        if (!menu || !TrimMenu(menu, 1))
            return kFailed;
    }
    DialogPopup popup(dialog, item);
    SizeCollection sizes{};
    sizes.standardCount = kMaxStandardSizes;
    if (!LoadStandardSizes(&sizes.standardCount, sizes.standard))
        sizes.standardCount = 0;
    char text[kTenthsTextSize] = {};
    if (!font) {
        if (dialog)
            for (std::size_t i = 0; i < sizes.standardCount; ++i) {
                std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(sizes.standard[i]));
                popup.Add(text);
            }
        return 0;
    }
    const HDC dc = GetDC(0);
    if (!dc)
        return kFailed;
    sizes.textCaps = GetDeviceCaps(dc, TEXTCAPS);
    sizes.resolution = GetDeviceCaps(dc, LOGPIXELSY);
    // The callback fills `sizes` during this call, so textCaps, resolution and the standard table
    // have to be set before it.
    EnumFontsA(dc, font->lfFaceName, &LCSizeProc, reinterpret_cast<LPARAM>(&sizes));
    ReleaseDC(0, dc);
    std::uint16_t k = 0;
    for (int points = kSmallestSize; points <= kLargestSize; ++points) {
        if (!sizes.marked[points])
            continue;
        std::snprintf(text, sizeof text, "%d", points);
        // Numbers only the sizes actually offered, so the commands follow kOtherSizeCommand
        // without gaps.
        ++k;
        if (dialog)
            popup.Add(text);
        else if (!AppendMenuA(menu, MF_STRING, kOtherSizeCommand + k, text))
            return kFailed;
    }
    return 0;
}

std::uint16_t FillLeadingMenu(HWND dialog, std::uint16_t size, int item)
{
    HMENU menu = 0;
    if (!dialog) {
        menu = GetMenuHandle(kLeadingMenu);
        if (!menu || !TrimMenu(menu, 2))
            return kFailed;
    }
    DialogPopup popup(dialog, item);
    char text[kTenthsTextSize] = {};
    if (dialog) {
        char automatic[64] = {};
        lc::GetResString(0, kAutoLeadingString, automatic, sizeof automatic);
        popup.Add(automatic);
    }
    std::uint16_t values[kMaxLeadingSteps] = {};
    std::size_t count = kMaxLeadingSteps;
    // A size with no steps is no failure: the list keeps what it has, in a dialog the automatic
    // entry.
    if (LeadingSteps(&count, size, values) != 0)
        return 0;
    for (std::size_t k = 0; k < count; ++k) {
        // Reached only by large sizes: at 6500 the triple, 19500, is skipped and the double,
        // 13000, is still offered.
        if (values[k] > kLargestLeading)
            continue;
        FormatTenths(text, values[k]);
        if (dialog)
            popup.Add(text);
        else if (!AppendMenuA(menu, MF_STRING, kFirstLeadingCommand + k, text))
            return kFailed;
    }
    return 0;
}

lc::ErrCode TranslateSizeMenuCommand(std::uint16_t commandId, lc::TypeSpec* spec,
                                     lc::TypeSpec* mask)
{
    if (!spec || !mask)
        return lc::Fail(lc::kErrRefused);
    // Handled before the text is read, as this item opens a dialog and does not carry a size.
    if (commandId == kOtherSizeCommand)
        return RunTypeSizeDialog(spec, mask);
    return TranslateMenuTenths(kSizeMenu, commandId, kTypeSizeMin, kTypeSizeMax,
                               &lc::TypeSpec::size, spec, mask);
}

lc::ErrCode TranslateLeadingMenuCommand(std::uint16_t commandId, std::int16_t,
                                        lc::TypeSpec* spec, lc::TypeSpec* mask)
{
    if (!spec || !mask)
        return lc::Fail(lc::kErrRefused);
    if (commandId == kOtherLeadingCommand)
        return RunLeadingDialog(spec, mask);
    if (commandId == kCmdAutoLeading) {
        // Automatic leading is a special value of the field, so it is set directly here instead of
        // being parsed from the item's text.
        spec->leading = lc::kLeadingAuto;
        mask->leading = 0xFFFF;
        return lc::kNoErr;
    }
    return TranslateMenuTenths(kLeadingMenu, commandId, 1, kLeadingMax, &lc::TypeSpec::leading,
                               spec, mask);
}

bool FillSelectionSizeMenus(std::int16_t toolState, std::uint16_t menu)
{
    lc::TypeSpec spec{};
    lc::TypeSpec mask{};
    const bool known = GetSelTypeSpec(toolState, &spec, &mask) == lc::kNoErr;
    if (menu == kSizeMenu) {
        // The sizes the selection's font offers; a mixed or unknown font keeps "Other..." only.
        LOGFONTA logFont{};
        char name[kFontNameSize] = {};
        const std::int16_t font = spec.font;
        // The mask must have all bits set, which reads as -1 in this signed field and means the
        // whole selection uses one font. GetFontName then has to know that font.
        const bool oneFont = known && mask.font == -1 && font >= 0 &&
                             GetFontName(font, name) != nullptr;
        if (oneFont) {
            GetFontSubstName(font, name);
            // The precision cuts a long name so that it fits lfFaceName with its NUL.
            std::snprintf(logFont.lfFaceName, sizeof logFont.lfFaceName, "%.*s",
                          static_cast<int>(sizeof logFont.lfFaceName - 1), name);
        }
        return FillSizeMenu(0, 0, oneFont ? &logFont : nullptr) == 0;
    }
    // The leading values for the selection's size; a mixed size takes 12 point type's.
    const std::uint16_t size = known && mask.size == 0xFFFF ? spec.size : 120;
    return FillLeadingMenu(0, size, 0) == 0;
}
