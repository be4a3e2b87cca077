/*
 * Turns script arguments into the attribute pattern that find looks for or change applies, and
 * shows or closes the find, change and spelling windows. The row's id picks the pattern or the
 * window, so one function serves several commands. Both work on the controller that TheFindChange
 * returns, and both connect it through ConnectFindWindows before they store a pattern or show a
 * window.
 */
#include "plugins/handlers/FindAttrCommands.h"

#include "plugins/commands/HandlerFrame.h"
#include "plugins/handlers/ColorCommands.h"

#include "app/framework/DialogRunner.h"
#include "foundation/ResourceStrings.h"
#include "storyeditor/FindChangeController.h"
#include "storyeditor/FindWindows.h"
#include "storyeditor/StoryWindow.h"

#include <cstring>

namespace {

// Script values of every attribute argument.
constexpr std::int16_t kKeep = -2;
constexpr std::int16_t kAny = -3;

// The resource string a name may give for "any" (a colour, a font or a style).
constexpr std::uint32_t kStringAnyName = 10510;

constexpr std::int16_t kWidthNormalScript = 1000;
constexpr std::uint16_t kWidthNormal = 0xFFFF;
// Both width codes lie far above 2500, the largest width a script can give, so a stored width is
// never mistaken for one of them.
constexpr std::uint16_t kWidthAny = 0xFFFE;
constexpr std::uint8_t kTrackAny = 0x20;
constexpr std::uint16_t kColorAny = 0xFFFE;
constexpr std::uint16_t kTintAny = 0xFFFE;

// Script tracks 0..5 as the pattern's track byte.
constexpr std::uint8_t kTrackBytes[] = {127, 2, 1, 0, 255, 254};

// The match is exact, case included. If the resource string can't be read, no name counts as
// "any".
bool IsAnyName(const char* name)
{
    char any[64] = {};
    return lc::GetResString(0, kStringAnyName, any, sizeof any) > 0 && std::strcmp(name, any) == 0;
}

}  // namespace

lc::ErrCode CmdSetFindTypeOptions(CMDCONTEXT* c)
{
    if (!IsStoryEditorActive())
        return kErrNeedsStoryEditor;
    if (!c->params)
        return kErrNoParamBlock;
    std::int16_t width = 0, track = 0, tint = 0;
    if (lc::ErrCode err = ShortArg(c, 0, &width); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = ShortArg(c, 1, &track); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = ShortArg(c, 3, &tint); err != lc::kNoErr)
        return err;
    const char* color = StringArg(c, 2);
    // Width needs no such test: -1 is below 50 and fails its own range check.
    if (track == -1 || tint == -1)
        return kErrBadValue;

    FindChangeController& fc = TheFindChange();
    // Working on a copy keeps the fields given as -2 at their present values.
    FindAttrPattern pattern = c->row.id == kCmdIdChangeTypeOptions ? fc.changePattern : fc.findPattern;
    if (width == kAny)
        pattern.setWidth = kWidthAny;
    else if (width == kWidthNormalScript)
        pattern.setWidth = kWidthNormal;
    else if (width != kKeep) {
        // 1000 lies inside this range but was taken above: 999 is stored as 999, 1000 as 0xFFFF.
        if (width < 50 || width > 2500)
            return kErrBadValue;
        pattern.setWidth = static_cast<std::uint16_t>(width);
    }
    if (track == kAny)
        pattern.track = kTrackAny;
    else if (track != kKeep) {
        if (track < 0 || track > 5)
            return kErrBadValue;
        // Script track 1 becomes byte 2, 3 becomes 0 and 5 becomes 254.
        pattern.track = kTrackBytes[track];
    }
    // A null or empty name keeps the colour. Colours are looked up first, so one that bears the
    // "any" name wins over the wildcard.
    if (color && *color) {
        if (const std::int32_t index = ColorIndexByName(color); index >= 0)
            pattern.color = static_cast<std::uint16_t>(index);
        else if (IsAnyName(color))
            pattern.color = kColorAny;
        else
            return kErrBadValue;
    }
    if (tint == kAny)
        pattern.tint = kTintAny;
    else if (tint != kKeep) {
        std::int16_t percent = 0;
        if (!ScriptTintPercent(tint, &percent))
            return kErrBadValue;
        pattern.tint = static_cast<std::uint16_t>(percent);
    }
    c->params->Release();
    // Stored only once every value has passed; the windows show the settings when they open.
    ConnectFindWindows(DialogMainWindow());
    (c->row.id == kCmdIdChangeTypeOptions ? fc.changePattern : fc.findPattern) = pattern;
    return lc::kNoErr;
}

lc::ErrCode CmdFindChangeOption(CMDCONTEXT* c)
{
    if (!IsStoryEditorActive())
        return kErrNeedsStoryEditor;
    if (!c->params)
        return kErrNoParamBlock;
    std::int16_t show = 0;
    if (lc::ErrCode err = ShortArg(c, 0, &show); err != lc::kNoErr)
        return err;
    FindWindowKind kind = FindWindowKind::Find;
    if (c->row.id == kCmdIdChangeWindow)
        kind = FindWindowKind::Change;
    else if (c->row.id == kCmdIdSpellingWindow)
        kind = FindWindowKind::Spelling;
    else if (c->row.id != kCmdIdFindWindow)
        return kErrNotSupported;
    // An unknown row id has been refused by now, before the windows are connected.
    ConnectFindWindows(DialogMainWindow());
    return TheFindChange().ShowWindowForScript(kind, show);
}
