// The colour commands of the colours palette's menu and of a Ctrl-click on a row: a new colour
// (from the selected one), editing one, making a tint of one, changing its kind. They run the
// edit-colour dialog on a working copy of one colour record.
#pragma once

#include "color/ColorRecords.h"

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <cstddef>
#include <cstdint>

struct NameList;

inline constexpr int kColourCommandNew = 0;
inline constexpr int kColourCommandEdit = 1;
inline constexpr int kColourCommandTint = 2;
inline constexpr int kColourCommandKind = 3;

// Every view of the publication painted again: a colour's definition changes what every
// object drawn in it looks like.
void RedrawAllViews();

// Runs command `command` on colour `color` (-1: none selected); `variant` the Shift or Alt
// variant of the command. New, edit and tint run the edit-colour dialog through the runner
// installed below (without one they change nothing); kind turns a spot colour into a process
// colour and back at once. kNoErr when nothing changed, too.
[[nodiscard]] lc::ErrCode RunColourCommand(int command, std::int32_t color, bool variant);

// The palette menu's Remove: a colour placed graphics use is refused (alert 8521 / 5232);
// unless `noQuestion` (Alt held) question 49 must be answered Yes; the colour is removed
// (RemoveColor) and plug-in event 137 sent. kNoErr when nothing was removed, too; *removed
// (may be null) says whether it was.
inline constexpr std::int32_t kEventColourRemoved = 137;
[[nodiscard]] lc::ErrCode RemoveColourCommand(std::int32_t color, bool noQuestion, bool* removed);
// The palette menu's Remove unused: RemoveUnusedColors with its questions and summary over
// the publication's lists; event 137 when a colour went.
[[nodiscard]] lc::ErrCode RemoveUnusedColoursCommand(std::int16_t toolState, bool* removed);
// The palette menu's Copy colours: the colours of a publication or template file chosen in
// the open dialog added by name (MergeOtherPubColors: a name kept here with another
// definition is asked about through the colour list's clash question). Cancel is kNoErr;
// *copied (may be null) says whether the list changed.
[[nodiscard]] lc::ErrCode CopyColoursCommand(bool* copied);
// The copy itself, from the other publication's `store` whose state record (its first
// kPubRootRecordCopySize bytes) is `stateRecord`; the palette reloaded and the views painted
// again when the list changed.
[[nodiscard]] lc::ErrCode CopyColoursFromStore(HSTORE store, const std::uint8_t* stateRecord,
                                               bool* copied);
// The define-colours dialog's Import: as Copy colours, into the lists the dialog shows
// (`names` the name list bound to its list, whose rows follow). Cancel is kNoErr; *copied
// (may be null) says whether the colour list changed.
[[nodiscard]] lc::ErrCode ImportColoursInto(HSTORELIST colors, HSTORELIST inks, NameList* names,
                                            bool* copied);

// What the edit-colour dialog is run with: the publication's lists open writable, the colour
// edited (-1 for a new one), and the record it starts from.
struct ColourEditRequest {
    HSTORELIST colors = 0;
    HSTORELIST inks = 0;
    HSTORELIST names = 0;
    std::int32_t index = -1;
    bool isNew = false;
    bool copy = false;           // edit a copy: OK stores a new colour
    ColorRecord start{};
};
// The dialog's runner: kNoErr with *changed set when OK stored a colour (*stored its index).
using ColourEditRunner = lc::ErrCode (*)(const ColourEditRequest& request, bool* changed,
                                         std::int32_t* stored);
void SetColourEditRunner(ColourEditRunner runner);

// The values of the edit-colour dialog. A tint shows one value, its percentage; other colours
// the values of their shown model (ColorInfoLine.h). Ranges: tint, CMYK and ink amounts 0-100,
// RGB 0-255, HSB 0-359 then 0-100.
struct ShownValues {
    int count = 0;
    std::int32_t v[8]{};
};
[[nodiscard]] ShownValues ReadEditValues(const ColorRecord& record);
[[nodiscard]] std::int32_t EditValueMaximum(const ColorRecord& record, int i);
// The shown model a colour starts with when it has none (CMYK for CMYK and L*a*b*, RGB for
// RGB, ink mix for an ink mix).
void DefaultShownModel(ColorRecord* record);
// Values typed or scrolled written into the record: each clamped into its range (and written
// back into *values), the definition rewritten in the shown model (HSB as RGB), flag bit 14
// cleared and the derived values converted again (a tint from its base in `colors`).
// The record is unchanged on failure; the colour engine's codes 30515 and 30619 are not
// failures.
[[nodiscard]] lc::ErrCode ApplyEditValues(ColorRecord* record, HSTORELIST colors, HSTORELIST inks,
                                          ShownValues* values);
// The kind chosen in the dialog's pop-up: 1 spot, 2 process, 3 tint (of `base`, 3 when the
// record names none usable). A tint is worked out from its base.
[[nodiscard]] lc::ErrCode SetEditKind(ColorRecord* record, HSTORELIST colors, int kind);
// A tint's base changed, checked by CheckTintBase (for colour `index`; -1 a new colour) and
// the tint worked out again. The record is unchanged on failure.
[[nodiscard]] lc::ErrCode SetEditTintBase(ColorRecord* record, HSTORELIST colors,
                                          std::int32_t index, std::int32_t base);

// The name check of the edit-colour dialog's OK: leading and trailing spaces removed (with
// `trim`); the characters 0x11 ! ( ) + / ; < [ ^ refused (kErrColorNameCharacter), or replaced
// by spaces with `replaceBad` (a colour from a library); an empty name kErrColorNameEmpty.
// *length (may be null) the name's length after. text holds at most 32 bytes with its NUL.
inline constexpr lc::ErrCode kErrColorNameInUse = 5234;
inline constexpr lc::ErrCode kErrColorNameCharacter = 5238;
inline constexpr lc::ErrCode kErrColorNameEmpty = 5239;
inline constexpr lc::ErrCode kErrColorNameRefused = 5293;
[[nodiscard]] lc::ErrCode ValidateColorName(char* text, bool trim, bool replaceBad,
                                            std::size_t* length);
// kErrColorNameInUse when the name index `names` lists `name` for another colour than `self`.
[[nodiscard]] lc::ErrCode CheckColorNameFree(HSTORELIST names, const char* name,
                                             std::int32_t self);

// A tint base chosen for colour `index` of `colors`: refused when it is the paper or no colour
// (kErrTintBaseFixed) or when it is the colour itself or its chain of bases leads back to it
// (kErrTintBaseLoop); a chain that loops without it is damaged (kErrColorListDamaged).
inline constexpr lc::ErrCode kErrTintBaseFixed = 5276;
inline constexpr lc::ErrCode kErrTintBaseLoop = 5277;
[[nodiscard]] lc::ErrCode CheckTintBase(HSTORELIST colors, std::int32_t index, std::int32_t base);
