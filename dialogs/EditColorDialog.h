// The edit-colour dialog (dialog 25): one colour's name, kind, shown model, values, a tint's
// base and a colour taken from a colour library, edited on a working copy of its record that
// OK stores (a new colour, a copy, or the colour itself) and Cancel forgets.
//
//   InstallEditColorDialog();     // at start-up: the colour commands run it
//   ColourEditRequest request;    // color/ColorEdit.h: the lists, the colour, the start record
//   bool changed = false;
//   err = EditColor(request, &changed, &stored);
#pragma once

#include "color/ColorEdit.h"
#include "color/ColorPickers.h"
#include "color/ColorRecords.h"

#include "platform/base/ErrCode.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kEditColorDialog = 25;

// Dialog 25's items; value row i (0-7) has its field, scroll bar, label and unit at the
// first item of each kind plus i.
inline constexpr int kColourItemName = 3;
inline constexpr int kColourItemFirstValue = 5;
inline constexpr int kColourItemFirstBar = 13;
inline constexpr int kColourItemFirstLabel = 21;
inline constexpr int kColourItemFirstUnit = 29;
inline constexpr int kColourItemOldSwatch = 37;
inline constexpr int kColourItemNewSwatch = 38;
inline constexpr int kColourItemKind = 43;
inline constexpr int kColourItemBase = 45;
inline constexpr int kColourItemOverprint = 46;
inline constexpr int kColourItemLibrary = 48;
inline constexpr int kColourItemModel = 49;
inline constexpr int kColourItemSource = 50;
inline constexpr int kColourItemDescription = 51;
inline constexpr int kColourValueRows = 8;

// Flag bit 7, the overprint check box.
inline constexpr std::uint16_t kColorOverprint = 0x0080;

struct EditColorData {
    ColourEditRequest request;
    ColorRecord working{};
    ColorRecord old{};
    lc::ErrCode lastError = lc::kNoErr;
    bool nameChanged = false;
    bool definitionChanged = false;
    bool kindChanged = false;
    bool valueAlertShown = false;
    bool fromLibrary = false;
    bool baseListFilled = false;
    std::vector<std::int32_t> baseRows;      // pop-up 45's rows: colour indices
    ColorLibraries libraries;                // pop-up 48's rows
    std::string pickerFolder;                // where they were found
    std::vector<ColorRecord> picked;         // a library's further colours, added on OK
    char name[32] = {};                      // the name OK checked
};

// Runs dialog 25 for the request; on OK stores the working record (StoreEditedColor) and the
// library's further colours, *changed set and *stored the colour's index. A name refused by
// the check keeps the dialog open with the alert on the name field.
[[nodiscard]] lc::ErrCode EditColor(const ColourEditRequest& request, bool* changed,
                                    std::int32_t* stored);

// The folder the colour-picker Additions and their library files are looked for in, asked
// each time the dialog opens (empty: no libraries are offered).
using PickerFolderSource = std::string (*)();
void SetColorPickerFolder(PickerFolderSource source);
[[nodiscard]] std::string ColorPickerFolder();

// Installs dialog 25's procedure and makes EditColor the colour commands' runner.
void InstallEditColorDialog();
