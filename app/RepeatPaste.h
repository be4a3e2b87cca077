// Multiple paste: the clipboard pasted a number of times onto the current page, each copy
// moved on by the same horizontal and vertical offsets. The count and offsets asked last are
// kept for the next time; the dialog (71, or 72 while a text tool is active) starts from them.
//
//   RepeatPasteValues values{3, 0, 720, 720};   // a script gives its own: nothing is asked
//   lc::ErrCode err = RepeatPasteCommand(0, &values);
//
// Plug-in events: 28 before the paste with the values (a nonzero answer stops it), 29 after
// a paste that ran.
#pragma once

#include "app/framework/DialogRunner.h"
#include "platform/base/ErrCode.h"

#include <cstdint>

inline constexpr int kRepeatPasteDialog = 71;
inline constexpr int kRepeatPasteTextDialog = 72;   // tool states 2-5
inline constexpr std::int32_t kEventBeforeRepeatPaste = 28;
inline constexpr std::int32_t kEventAfterRepeatPaste = 29;

// Items of both dialogs.
inline constexpr int kRepeatPasteCountItem = 4;
inline constexpr int kRepeatPasteHorizontalItem = 5;
inline constexpr int kRepeatPasteVerticalItem = 6;
inline constexpr int kRepeatPasteHorizontalUnitItem = 7;
inline constexpr int kRepeatPasteVerticalUnitItem = 8;

// Limits the dialog checks: copies, and offsets in twips.
inline constexpr std::int32_t kRepeatPasteMaxCount = 999;
inline constexpr std::int32_t kRepeatPasteMaxOffset = 32767;

// The dialog's record and event 28's block.
struct RepeatPasteValues {
    std::int16_t count;
    std::int16_t reserved;
    std::int32_t horizontal;   // twips
    std::int32_t vertical;
};
static_assert(sizeof(RepeatPasteValues) == 12);

// The values used last (1 copy, no offsets at first).
[[nodiscard]] RepeatPasteValues& LastRepeatPasteValues();

// The Edit command. `commandFlags` are the command record's (kCommandShiftHeld: the last
// values are used without asking while a publication is open); `given` non-null: a script's
// values, used without asking. Cancel and a refusal of event 28 answer kNoErr with nothing
// pasted; a failed step answers its code (the copies made before it stay, and are committed).
[[nodiscard]] lc::ErrCode RepeatPasteCommand(std::uint16_t commandFlags,
                                             const RepeatPasteValues* given);

// The procedure of dialogs 71 and 72, on a RepeatPasteValues record.
std::int16_t RepeatPasteDialogProc(DialogContext* context, void* data, std::uintptr_t event);

// Installs that procedure for both dialogs (called once at start-up); false when the dialog
// table refuses it.
bool InstallRepeatPasteDialogs();
