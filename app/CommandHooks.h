// The command hooks: the operations the menu handlers (app/MenuDispatch.h) and the context
// menus call in subsystems that are not built yet, in one table. Whatever is built is called
// directly; an entry stands here only until its subsystem is built, marked with the FIXME of
// that subsystem, and then gives way to a direct call.
//
// Every entry starts as NeutralCommand, which does nothing and answers 0 (not done, not shown,
// nothing found). Tests put their own functions in and ResetCommandHooks puts the neutral
// ones back:
//
//   AppCommandHooks().linkInfoCommand = &RecordLinkInfo;
//
// Every entry is named after the operation it stands for.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>
#include <type_traits>

struct LayoutEvent;

// The neutral entry of every signature: nothing done, 0 answered.
template <typename Result, typename... Args>
Result NeutralCommand(Args...)
{
    if constexpr (!std::is_void_v<Result>)
        return Result{};
}


struct CommandHooks {
    using Record = const LayoutEvent*;
    using Tool = std::int16_t*;
    using RecordTool = void (*)(Record, Tool);
    using ToolOnly = void (*)(Tool);
    using Plain = void (*)();

    // ---- FIXME(guide and page commands): the page's guides copied, the guide order, the
    // redisplay, the palette colour, the four layer operations and the image colour source --
    Plain copyPageGuidesCommand = &NeutralCommand;
    Plain toggleGuideOrder = &NeutralCommand;
    // The view redrawn.
    Plain redisplayPageCommand = &NeutralCommand;
    // What the Element, Utilities, Layer and Image menus do to the selection.
    ToolOnly applyPaletteColorCommand = &NeutralCommand;
    Plain layerMenuOpA = &NeutralCommand;
    Plain layerMenuOpB = &NeutralCommand;
    Plain layerMenuOpC = &NeutralCommand;
    Plain layerMenuOpD = &NeutralCommand;
    void (*imageColorSourceCommand)(std::int16_t toolState) = &NeutralCommand;

    // ---- FIXME(object attributes): the edit option's dialog 116, element options (dialog 21),
    // and the paragraph options, which wait for the hyphenation fields of the paragraph format
    // record ----------------------------------------------------------------------------------
    ToolOnly editOptionToggleCommand = &NeutralCommand;
    RecordTool paraOptionsCommand = &NeutralCommand;
    ToolOnly elementOptionsCommand = &NeutralCommand;
    // ---- FIXME(page display flag): the flag of the page record flipped, redrawn -------------
    Plain togglePageDisplayFlag = &NeutralCommand;

    // ---- FIXME(master pages): one page inserted with the current master's settings -------
    ToolOnly insertOnePageCommand = &NeutralCommand;

    // ---- FIXME(printing with a printer style): the style's printer opened, its settings
    // printed at once (Shift) or shown in the Print dialog first ------------------------------
    void (*printWithStyleCommand)(std::int16_t shift, std::int16_t style) = &NeutralCommand;
    // ---- FIXME(image display options): image command 17921 on the selected image ---------
    ToolOnly imageDisplayCommand = &NeutralCommand;
    // ---- FIXME(table of contents): the generated contents story --------------------------
    ToolOnly generateStoryCommand = &NeutralCommand;
    // ---- The selected object's link relinked and its options (the links manager's, set at
    // start-up) --------------------------------------------------------------------------------
    Plain linkInfoCommand = &NeutralCommand;
    ToolOnly linkOptionsCommand = &NeutralCommand;

    // ---- Edit > Cut in the hyperlinks palette: 25003 when it deleted the palette's item ------
    lc::ErrCode (*hyperContentCutCheck)() = &NeutralCommand;
    // ---- Mail and the online preferences (set by the hyperlinks' wiring) ---------------------
    Plain mailPubCommand = &NeutralCommand;
    Plain onlinePrefsCommand = &NeutralCommand;

    // FIXME(plug-in palettes): whether a plug-in's palette is shown, and shown or hidden.
    bool (*isPluginPaletteItemShown)(std::uint16_t commandId) = &NeutralCommand;
    void (*setPluginPaletteItemShown)(std::uint16_t commandId, bool shown) = &NeutralCommand;
};

// The process's table (every entry neutral at first).
[[nodiscard]] CommandHooks& AppCommandHooks();
// Every entry neutral again (tests).
void ResetCommandHooks();
