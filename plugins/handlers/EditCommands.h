// The Edit menu's clipboard and selection commands for scripts and plug-ins: cut, copy, paste,
// paste multiple, the multiple paste's offsets, clear and select all. In the story editor they
// work on its window's text, in the layout view on the selection.
//
//   cut / copy / paste / clear / selectall
//   pastemultiple 3 720 -720      copies, horizontal and vertical offsets (twips)
//   setpasteoffsets 720 720       the offsets the next multiple paste starts from
//
// Each answers the code of the operation it ran: a cut whose copy failed deletes nothing.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

#include <cstdint>

// What the edit commands run: the copy and the delete of the layout selection (the clipboard
// and the selection code by default), and the shell's multiple paste (null: not available).
struct EditCommandHooks {
    lc::ErrCode (*copySelection)();
    lc::ErrCode (*deleteSelection)(std::int16_t* toolState);
    lc::ErrCode (*pasteMultiple)(std::int16_t count, std::int32_t horizontal, std::int32_t vertical);
    void (*setPasteOffsets)(std::int32_t horizontal, std::int32_t vertical);
};
[[nodiscard]] EditCommandHooks& EditCommandHooksNow();
void ResetEditCommandHooks();

// The limit of either multiple-paste offset, twips.
inline constexpr std::int32_t kMaxPasteOffset = 65535;

lc::ErrCode CmdCut(CMDCONTEXT* c);
lc::ErrCode CmdCopy(CMDCONTEXT* c);
lc::ErrCode CmdPaste(CMDCONTEXT* c);
lc::ErrCode CmdPasteMultiple(CMDCONTEXT* c);
lc::ErrCode CmdSetPasteOffsets(CMDCONTEXT* c);
lc::ErrCode CmdClear(CMDCONTEXT* c);
lc::ErrCode CmdSelectAll(CMDCONTEXT* c);
