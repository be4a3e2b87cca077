// Edit > Paste Special and the paste of one clipboard format: the formats the clipboard
// offers, by name in the order of preference, in a dialog of ours; the one chosen is pasted.
//
//   lc::ErrCode err = PasteSpecialCommand();   // the dialog; a failure has shown its alert
//
// The dialog (template kPasteSpecialDialog): list kPasteSpecialList of the entries' names,
// the first selected; static kPasteSpecialResult says what the selected entry pastes as; OK
// (or a double click) pastes it, Cancel nothing.
#pragma once

#include "exchange/clipboard/ClipFormats.h"
#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>
#include <vector>

inline constexpr int kPasteSpecialDialog = 780;
inline constexpr int kPasteSpecialList = 11;
inline constexpr int kPasteSpecialResult = 12;

// The dialog over `entries` (owner may be 0): the index of the entry chosen, -1 when cancelled
// or when there is nothing to choose. The dialog ends with IDOK or IDCANCEL; an OK answered
// without a look at the list takes the first entry, the one shown selected.
[[nodiscard]] int ChoosePasteSpecialEntry(HWND owner, const std::vector<PasteSpecialEntry>& entries);

// Pastes format `code` of the clipboard onto the current page: the object format through the
// copy engine (another program's block read into the next slot first). kErrNothingToPaste when
// the clipboard does not offer the code, kErrFormatUnreadable when its data cannot be read or
// (for the formats whose page objects cannot be made yet) converted. Nothing is half pasted.
[[nodiscard]] lc::ErrCode PasteClipboardFormat(std::uint16_t code);

// Whether Edit > Paste has something: the copy engine's slot or another program's objects or
// text (ClipboardCanPaste), or any other format of the clipboard that pastes (a picture).
[[nodiscard]] bool CanPasteIntoPub();

// Edit > Paste (kind as PasteObjects'): the first format the clipboard offers in the order of
// preference. The object format, nothing offered (the internal clipboard alone) or text being
// edited: the copy engine's paste. Another program's text: a new text block over the current
// page's margins, selected, of a story of its own in the publication's default type. Other
// formats as PasteClipboardFormat; a failure has shown its alert.
[[nodiscard]] lc::ErrCode PasteIntoPub(std::int16_t kind);

// Edit > Paste Special. While the program's own copy is on the clipboard the formats it
// promised are listed as they are (not rendered first). kErrNothingToPaste (with its
// alert) when no offered format has a name; 0 when cancelled. Alerts come with the paste
// operation's context.
[[nodiscard]] lc::ErrCode PasteSpecialCommand();
