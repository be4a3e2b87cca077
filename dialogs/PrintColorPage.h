// The colour page of the Print dialog (pane 108, template 10108): composite output or
// separations, which process plates print and with which screen angle and ruling, and the
// screen set of the printer description. In composite mode the angle and ruling fields edit the
// record's default screen, not any ink.
//
//   ColorPageValues values = LoadColorValues(record);
//   values.separations = true;
//   values.plates[2] = false;                          // no yellow plate
//   if (int item = StoreColorValues(values, sets, &record, &reason)) ... alert, focus item ...
#pragma once

#include "print/PrintOptions.h"
#include "print/PrintRecord.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr int kColorPage = 10108;         // pane 108 of the Print dialog
inline constexpr int kColorPageButton = 8;       // its button in dialog 101

// Items of pane 108.
inline constexpr int kColorItemCapability = 3;   // what the printer does with colour
inline constexpr int kColorItemComposite = 5;    // radios: composite, separations
inline constexpr int kColorItemSeparations = 6;
inline constexpr int kColorItemInks = 11;        // the ink list, one entry a process ink
inline constexpr int kColorItemScreenSet = 13;   // the screen-set pop-up
inline constexpr int kColorItemRuling = 15;      // 1.0 to 500.0 lines an inch
inline constexpr int kColorItemAngle = 17;       // 0 to 360.0 degrees
inline constexpr int kColorItemPrintInk = 22;    // the print box of the selected entry
inline constexpr int kColorItemAllOn = 23;
inline constexpr int kColorItemAllOff = 24;
inline constexpr int kColorItemOK = 30;
inline constexpr int kColorItemCancel = 31;

// Strings of the page: the printer's colour capability (a PostScript colour printer, another
// PostScript printer, a printer not used as PostScript) and the two screen items shown without
// the description's screen sets (its own default screens, the screens typed here).
inline constexpr std::uint32_t kColorCapabilityColorString = 10138;
inline constexpr std::uint32_t kColorCapabilityGrayString = 10139;
inline constexpr std::uint32_t kColorCapabilityOtherString = 10155;
inline constexpr std::uint32_t kColorScreenDefaultString = 10149;
inline constexpr std::uint32_t kColorScreenTypedString = 10150;
// The process inks' names: cyan, magenta, yellow, black.
inline constexpr std::uint32_t kProcessInkNameString = 10379;

// What the page shows, as its controls hold it. Inks 0-3 are cyan, magenta, yellow, black.
struct ColorPageValues {
    bool separations = false;
    std::array<bool, 4> plates{};
    std::array<std::string, 4> angle, ruling;   // each process ink's screen
    std::string defaultAngle, defaultRuling;    // the composite screen
    int screenSet = 0;                          // the selected item of the screen-set pop-up
};

// The page's values for `record` (an empty screen shows the composite one, an empty composite
// screen 45 degrees at 60 lines); `sets` the description's screen-set labels (none: the two
// items of kColorScreenDefaultString and kColorScreenTypedString).
ColorPageValues LoadColorValues(const PRINTREC& record, std::span<const ScreenSetChoice> sets = {});
// Checks `values` (each shown angle 0 to 360, each ruling 1 to 500) and writes them into
// *record, left alone on a refusal: 0, or the item to select with *reason the alert's reason
// and *ink (may be null) the ink whose screen was refused (-1 the composite one).
int StoreColorValues(const ColorPageValues& values, std::span<const ScreenSetChoice> sets,
                     PRINTREC* record, std::int16_t* reason, int* ink = nullptr);

// The texts of the screen-set pop-up: with separations and screen sets, the set labels last
// to first; else the two strings for no screen sets.
std::vector<std::string> ScreenSetItems(std::span<const ScreenSetChoice> sets, bool separations);
// An ink list entry: the print mark "x" or a blank, a blank, seven blanks and the name.
std::string InkEntryText(const char* name, bool printed);

// What the dialog hands the page besides the record: the description's screen sets and
// whether the printer is a PostScript colour printer.
struct PrintColorPageData {
    PRINTREC* record = nullptr;
    std::vector<ScreenSetChoice> screenSets;
    std::uint32_t capFlags = 0;
    bool postScript = true;
};
// Runs the page as a dialog of its own over *data->record: true when it closed with OK and the
// values were stored.
bool RunPrintColorPage(PrintColorPageData* data);
