// The type-size menu (menu 22) and the leading menu (menu 23), whose items follow the selected
// font and size, and the same lists in the size and leading pop-ups of dialogs; the next
// larger or smaller type size. Sizes and leading are in tenths of a point.
//
//   FillSizeMenu(0, 0, &font);              // menu 22: "Other..." and the font's sizes
//   FillLeadingMenu(0, 120, 0);             // menu 23 for 12 point type
//   const std::uint16_t bigger = NextTypeSize(120, true, true);   // 140
//   TranslateSizeMenuCommand(5642, &spec, &mask);   // the item "24": spec.size 240
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"
#include "platform/win/Fonts.h"
#include "text/TextSpecs.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::uint16_t kSizeMenu = 22;
inline constexpr std::uint16_t kLeadingMenu = 23;
// The size menu keeps its first item (another size...), the leading menu its first two
// (another value..., automatic); the sizes follow as 5633 + k (k from 1), the leading values
// as 5891 + k (k from 0).
inline constexpr std::uint16_t kOtherSizeCommand = 5633;
inline constexpr std::uint16_t kOtherLeadingCommand = 5889;
inline constexpr std::uint16_t kFirstLeadingCommand = 5891;
// The standard sizes: resource (301, 119) of the resource library, a 16-bit count and that
// many 16-bit sizes in points; at most kMaxStandardSizes are used.
inline constexpr std::uint16_t kStandardSizesType = 301;
inline constexpr std::uint16_t kStandardSizesId = 119;
inline constexpr std::size_t kMaxStandardSizes = 14;
// The first entry of a dialog's leading pop-up (automatic).
inline constexpr std::uint32_t kAutoLeadingString = 10010;
// At most this many leading values.
inline constexpr std::size_t kMaxLeadingSteps = 10;

// Reads the standard sizes into sizes[0 .. *count): 1 when the resource was read and its count
// fits the capacity *count (then set to the count); 0 otherwise, *count then 0.
int LoadStandardSizes(std::size_t* count, std::uint16_t* sizes);

// The next size up or down from `size`, with the standard sizes or in whole points.
[[nodiscard]] std::uint16_t NextTypeSize(std::uint16_t size, bool up, bool useStandardSizes);

// The leading values offered for type of `size` into values[0 .. *count) (*count the
// capacity on entry, the values' count on return). 0, or 0xFFFF when the size in half points,
// rounded, is 7 or less or above 1300 (nothing written, *count 0).
std::uint16_t LeadingSteps(std::size_t* count, std::uint16_t size, std::uint16_t* values);

// The sizes the size enumeration found, 6 to 72 points.
struct SizeCollection {
    bool marked[73];
    int textCaps;        // the output device's TEXTCAPS
    int resolution;      // the display's vertical resolution (dots per inch)
    std::size_t standardCount;
    std::uint16_t standard[kMaxStandardSizes];
};
// Font enumeration callback (EnumFontsA, data a SizeCollection*): a scalable font marks every
// standard size and stops the enumeration (0); a raster or device face marks its own size and
// goes on (1).
int LCSizeProc(const LOGFONTA* logFont, const TEXTMETRICA* metrics, DWORD fontType,
               LPARAM collection);

// Fills menu 22 (dialog 0) or the pop-up `item` of `dialog`. With a font: the sizes from 6 to
// 72 points it offers; without one, a dialog gets the standard sizes and the menu keeps only
// its first item. 0, or 0xFFFF when the menu is missing or a menu call fails.
std::uint16_t FillSizeMenu(HWND dialog, int item, const LOGFONTA* font);
// Fills menu 23 (dialog 0) or the pop-up `item` of `dialog` (its first entry automatic) with
// the leading values for `size`. 0, or 0xFFFF as FillSizeMenu.
std::uint16_t FillLeadingMenu(HWND dialog, std::uint16_t size, int item);
// Fills menu 22 or 23 of the menu bar for the selection of `toolState` (its font's sizes, the
// leading values of its size) as the menus open; false when the menu cannot be filled.
bool FillSelectionSizeMenus(std::int16_t toolState, std::uint16_t menu);

// The value of an item of menu 22 or 23 (the shell's Type menu translators): the
// item's text, read from the main window's menu bar, as points with at most one decimal
// ("24", "12.5" or with the program's decimal separator) becomes the size or the leading, its
// mask made uniform; the automatic leading item (5890) sets kLeadingAuto. kErrRefused, nothing
// changed, for an id of another menu, an item the menu does not hold, a text that is not such
// a number, or a size outside 4 .. 650 points (a leading outside 0.1 .. 1300 points).
// The Other... items (5633, 5889) run dialogs 64 and 65 (TypeValueDialogs.h).
[[nodiscard]] lc::ErrCode TranslateSizeMenuCommand(std::uint16_t commandId, lc::TypeSpec* spec,
                                                   lc::TypeSpec* mask);
// `frozen` (the selection is uniformly of frozen runs) is for the Other... dialog; the items
// with values set the leading either way.
[[nodiscard]] lc::ErrCode TranslateLeadingMenuCommand(std::uint16_t commandId,
                                                      std::int16_t frozen, lc::TypeSpec* spec,
                                                      lc::TypeSpec* mask);
