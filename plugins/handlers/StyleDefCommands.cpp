#include "plugins/handlers/StyleDefCommands.h"

#include "plugins/commands/HandlerFrame.h"

#include "app/framework/Alerts.h"
#include "compose/FontList.h"
#include "foundation/ResourceStrings.h"
#include "platform/plugmgr/ParamBlock.h"
#include "platform/plugmgr/XvtMgr.h"
#include "store/PageRecords.h"
#include "store/StoreLists.h"
#include "storyeditor/StoryWindow.h"
#include "text/AttrRuns.h"
#include "text/StyleList.h"
#include "text/TypeCommands.h"
#include "tools/ToolState.h"

#include <cstring>
#include <new>
#include <string>

namespace {

// The type-style menu commands of the values 0 .. 7.
constexpr std::uint16_t kTypeStyleCommands[8] = {6145, 6146, 6147, 6148, 6150, 6151, 6149, 6152};

// Runs `change` over the pending definition's TypeSpec and mask, else over the selection's,
// written back without composing (the runner recomposes after the command).
template <class Change>
lc::ErrCode ChangeTypeSpec(Change change)
{
    if (StyleDefinition* def = PendingStyleDefinition())
        return change(&def->edit.triple.type, &def->edit.mask.type);
    const std::int16_t kind = CurrentToolState();
    lc::TypeSpec spec{};
    lc::TypeSpec mask{};
    if (lc::ErrCode err = GetSelTypeSpec(kind, &spec, &mask); err != lc::kNoErr) {
        ErrorAlert(0, static_cast<std::int16_t>(kAlertSpecRead), static_cast<std::int16_t>(err));
        return err;
    }
    if (lc::ErrCode err = change(&spec, &mask); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = SetSelTypeSpec(kind, spec, mask, 0); err != lc::kNoErr) {
        ErrorAlert(0, static_cast<std::int16_t>(kAlertSpecWrite), static_cast<std::int16_t>(err));
        return err;
    }
    return lc::kNoErr;
}

// The one short argument of a setter, checked within [min, max] as argument 1.
lc::ErrCode RangedArg(const CMDCONTEXT* c, std::int16_t min, std::int16_t max, std::int16_t* out)
{
    if (!c->params)
        return kErrNoParamBlock;
    if (ShortArg(c, 0, out) != lc::kNoErr)
        return ReportBadArg(1);
    return CheckShortRange(*out, min, max, 1);
}

// The style key of the style named `name`: kErrStyleNotFound when there is none.
lc::ErrCode FindStyleKey(const char* name, std::int32_t* key)
{
    HSTORELIST styles = 0;
    if (lc::ErrCode err = OpenStoreList(CurrentPub().store, CurrentPub().settings.styleListId, 0,
                                        &styles);
        err != lc::kNoErr)
        return err;
    std::int32_t index = -1;
    lc::ErrCode err = FindStyleByName(styles, name, &index);
    if (err == lc::kNoErr && index < 0)
        err = kErrStyleNotFound;
    StyleRecord record{};
    if (err == lc::kNoErr)
        err = FSReadBytes(styles, index, 1, &record);
    if (err == lc::kNoErr)
        *key = record.key;
    lc::IgnoreCode(CloseStoreList(&styles), "a read-only list");
    return err;
}

}  // namespace

StyleDefinition* PendingStyleDefinition()
{
    return static_cast<StyleDefinition*>(LCXvtMgr_curStyleDef());
}

void DiscardPendingStyleDefinition()
{
    StyleDefinition* def = PendingStyleDefinition();
    LCXvtMgr_clearStyleDef();
    delete def;
}

lc::ErrCode GetCurCharAttrs(lc::TypeSpec* spec, lc::TypeSpec* mask)
{
    if (const StyleDefinition* def = PendingStyleDefinition()) {
        *spec = def->edit.triple.type;
        *mask = def->edit.mask.type;
        return lc::kNoErr;
    }
    return GetSelTypeSpec(CurrentToolState(), spec, mask);
}

lc::ErrCode GetCurParaAttrs(lc::ParaSpec* spec, lc::ParaSpec* mask)
{
    if (const StyleDefinition* def = PendingStyleDefinition()) {
        *spec = def->edit.triple.para;
        *mask = def->edit.mask.para;
        return lc::kNoErr;
    }
    return GetSelParaSpec(CurrentToolState(), spec, mask);
}

// ---- The life of a definition ----------------------------------------------------------------

lc::ErrCode StartStyleDefinition(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    if (PendingStyleDefinition()) {
        DiscardPendingStyleDefinition();
        return kErrNotAvailable;
    }
    const char* name = StringArg(c, 0);
    if (!name)
        return kErrOutOfRange;
    if (std::strlen(name) > kStyleNameMaxLength)
        return kErrStyleNameTooLong;
    auto* def = new (std::nothrow) StyleDefinition;
    if (!def)
        return kErrCmdNoMemory;
    def->define.toolState = CurrentToolState();
    if (lc::ErrCode err = BeginNamedStyleDefinition(name, &def->define, &def->edit);
        err != lc::kNoErr) {
        delete def;
        return err;
    }
    LCXvtMgr_startStyleDef(def);
    return lc::kNoErr;
}

lc::ErrCode EndStyleDefinition(CMDCONTEXT* c)
{
    std::uint32_t word = 0;
    std::memcpy(&word, c->row.spare, sizeof word);
    const bool discard = (word & 0xFFFF0000u) != 0;
    const bool apply = (word & 0xFFFFu) != 0;
    StyleDefinition* def = PendingStyleDefinition();
    if (!def)
        return discard ? lc::kNoErr : kErrNotAvailable;
    LCXvtMgr_clearStyleDef();
    lc::ErrCode err = lc::kNoErr;
    if (!discard) {
        err = CommitNamedStyleDefinition(&def->define, &def->edit, 0);
        std::int32_t key = kNoStyleKey;
        if (err == lc::kNoErr && apply)
            err = FindStyleKey(def->edit.name, &key);
        if (err == lc::kNoErr && apply)
            err = ApplyStyleToRange(CurrentToolState(), key, false, IsStoryEditorActive());
    }
    delete def;
    return err;
}

lc::ErrCode DefineAndApplyStyle(CMDCONTEXT* c)
{
    if (PendingStyleDefinition()) {
        ErrorAlert(0, kMsgScriptCommand, static_cast<std::int16_t>(kErrNotAvailable));
        return kErrNotAvailable;
    }
    if (StartStyleDefinition(c) != lc::kNoErr || !PendingStyleDefinition())
        return kErrNotAvailable;
    std::uint8_t kept[sizeof c->row.spare];
    std::memcpy(kept, c->row.spare, sizeof kept);
    const std::uint32_t word = kStyleDefApply;
    std::memcpy(c->row.spare, &word, sizeof word);
    const lc::ErrCode err = EndStyleDefinition(c);
    std::memcpy(c->row.spare, kept, sizeof kept);
    return err;
}

lc::ErrCode SetStyleDefLink(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    const char* name = StringArg(c, 0);
    if (!name)
        return kErrNotAvailable;
    StyleDefinition* def = PendingStyleDefinition();
    if (!def) {
        ErrorAlert(0, kMsgScriptCommand, static_cast<std::int16_t>(kErrNotAvailable));
        return kErrNotAvailable;
    }
    if (std::strlen(name) > kStyleNameMaxLength)
        return kErrStyleNameTooLong;
    def->edit.names = CurrentPub().tempListHandles[kTempStyleNames];
    const lc::ErrCode err = ParseStyleRefName(name, &def->edit, c->row.id != kIdNextStyle);
    def->edit.names = 0;   // the record keeps no open list
    return err;
}

lc::ErrCode ApplyStyleByName(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    const char* name = StringArg(c, 0);
    if (!name)
        return ReportBadArg(1);
    const std::string none = lc::ResText(kStyleNameNoStyleString);
    std::int32_t key = kNoStyleKey;
    if (*name && none != name && FindStyleKey(name, &key) != lc::kNoErr) {
        ErrorAlert(0, kMsgScriptCommand, static_cast<std::int16_t>(kErrBadValue));
        return kErrBadValue;
    }
    return ApplyStyleToRange(CurrentToolState(), key, false, IsStoryEditorActive());
}

// ---- Type attributes -----------------------------------------------------------------------

lc::ErrCode SetSizeCommand(CMDCONTEXT* c)
{
    std::int16_t size = 0;
    if (lc::ErrCode err = RangedArg(c, 40, 6500, &size); err != lc::kNoErr)
        return err;
    return ChangeTypeSpec([&](lc::TypeSpec* spec, lc::TypeSpec* mask) {
        spec->size = static_cast<std::uint16_t>(size);
        mask->size = 0xFFFF;
        return lc::kNoErr;
    });
}

lc::ErrCode SetLeadingCommand(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    std::int16_t leading = 0;
    if (ShortArg(c, 0, &leading) != lc::kNoErr)
        return ReportBadArg(1);
    if (leading != -1)
        if (lc::ErrCode err = CheckShortRange(leading, 0, 13000, 1); err != lc::kNoErr)
            return err;
    return ChangeTypeSpec([&](lc::TypeSpec* spec, lc::TypeSpec* mask) {
        spec->leading = leading == -1 ? lc::kLeadingAuto : static_cast<std::uint16_t>(leading);
        mask->leading = 0xFFFF;
        return lc::kNoErr;
    });
}

lc::ErrCode SetWidthCommand(CMDCONTEXT* c)
{
    std::int16_t width = 0;
    if (lc::ErrCode err = RangedArg(c, 50, 2500, &width); err != lc::kNoErr)
        return err;
    return ChangeTypeSpec([&](lc::TypeSpec* spec, lc::TypeSpec* mask) {
        spec->setWidth = width == 1000 ? lc::kSetWidthNormal : static_cast<std::uint16_t>(width);
        mask->setWidth = 0xFFFF;
        return lc::kNoErr;
    });
}

lc::ErrCode SetTrackCommand(CMDCONTEXT* c)
{
    std::int16_t track = 0;
    if (lc::ErrCode err = RangedArg(c, 0, 5, &track); err != lc::kNoErr)
        return err;
    const auto command = static_cast<std::uint16_t>(kCmdTrackNone + track);
    if (StyleDefinition* def = PendingStyleDefinition())
        return TranslateTrackCommand(command, &def->edit.triple.type, &def->edit.mask.type);
    return TrackMenuCommand(command, &CurrentToolState());
}

lc::ErrCode SetTypeStyleCommand(CMDCONTEXT* c)
{
    std::int16_t style = 0;
    if (lc::ErrCode err = RangedArg(c, 0, 7, &style); err != lc::kNoErr)
        return err;
    const std::uint16_t command = kTypeStyleCommands[style];
    if (StyleDefinition* def = PendingStyleDefinition()) {
        lc::TypeSpec& spec = def->edit.triple.type;
        lc::TypeSpec& mask = def->edit.mask.type;
        if (command != kCmdReverse)
            return TranslateTypeStyleCommand(command, &spec, &mask);
        const bool reverse = spec.color == lc::kColorPaper && mask.color == static_cast<std::int16_t>(0xFFFF);
        spec.color = reverse ? std::int16_t{3} : lc::kColorPaper;
        mask.color = static_cast<std::int16_t>(0xFFFF);
        return lc::kNoErr;
    }
    if (command == kCmdReverse)
        return ReverseCommand(&CurrentToolState());
    return TypeStyleMenuCommand(command, &CurrentToolState());
}

lc::ErrCode SetPositionCommand(CMDCONTEXT* c)
{
    std::int16_t position = 0;
    if (lc::ErrCode err = RangedArg(c, 0, 2, &position); err != lc::kNoErr)
        return err;
    return ChangeTypeSpec([&](lc::TypeSpec* spec, lc::TypeSpec* mask) {
        spec->styleBits &= static_cast<std::uint16_t>(~(lc::kStyleSuperscript | lc::kStyleSubscript));
        if (position == 1)
            spec->styleBits |= lc::kStyleSuperscript;
        else if (position == 2)
            spec->styleBits |= lc::kStyleSubscript;
        mask->styleBits |= lc::kStyleSuperscript | lc::kStyleSubscript;
        return lc::kNoErr;
    });
}

lc::ErrCode SetCaseCommand(CMDCONTEXT* c)
{
    constexpr std::uint16_t kAllCaps = 0x0800;
    constexpr std::uint16_t kSmallCaps = 0x1000;
    std::int16_t which = 0;
    if (lc::ErrCode err = RangedArg(c, 0, 2, &which); err != lc::kNoErr)
        return err;
    return ChangeTypeSpec([&](lc::TypeSpec* spec, lc::TypeSpec* mask) {
        spec->styleBits &= static_cast<std::uint16_t>(~(kAllCaps | kSmallCaps));
        if (which == 1)
            spec->styleBits |= kAllCaps;
        else if (which == 2)
            spec->styleBits |= kSmallCaps;
        mask->styleBits |= kAllCaps | kSmallCaps;
        return lc::kNoErr;
    });
}

lc::ErrCode SetNoBreakCommand(CMDCONTEXT* c)
{
    std::int16_t on = 0;
    if (lc::ErrCode err = RangedArg(c, 0, 1, &on); err != lc::kNoErr)
        return err;
    // On sets the no-break bit and off clears it, as the recorder reads the bit: the same line
    // given twice leaves the same state, and the mask carries the bit to the selection.
    return ChangeTypeSpec([&](lc::TypeSpec* spec, lc::TypeSpec* mask) {
        if (on)
            spec->flags |= lc::kTypeFlagNoBreak;
        else
            spec->flags &= static_cast<std::uint8_t>(~lc::kTypeFlagNoBreak);
        mask->flags |= lc::kTypeFlagNoBreak;
        return lc::kNoErr;
    });
}

lc::ErrCode SetTypeOptionsCommand(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    std::int16_t v[6] = {};
    if (lc::ErrCode err = c->params->Lock(v, sizeof v); err != lc::kNoErr)
        return err;
    c->params->Release();
    const auto skipped = [](std::int16_t value) { return value == -1 || value == -2; };
    const std::int16_t limits[5][2] = {{10, 2000}, {10, 2000}, {0, 5000}, {0, 5000}, {0, 16000}};
    for (int i = 0; i < 5; ++i)
        if (!skipped(v[i]))
            if (lc::ErrCode err = CheckShortRange(v[i], limits[i][0], limits[i][1],
                                                  static_cast<std::int16_t>(i + 1));
                err != lc::kNoErr)
                return err;
    // The values in the recorder's order: small-caps size, script size, subscript position,
    // superscript position, baseline shift.
    return ChangeTypeSpec([&](lc::TypeSpec* spec, lc::TypeSpec* mask) {
        std::uint16_t* words[4] = {&spec->smallCapsSize, &spec->scriptSize,
                                   &spec->subscriptPosition, &spec->superscriptPosition};
        std::uint16_t* masks[4] = {&mask->smallCapsSize, &mask->scriptSize,
                                   &mask->subscriptPosition, &mask->superscriptPosition};
        for (int i = 0; i < 4; ++i)
            if (!skipped(v[i])) {
                *words[i] = static_cast<std::uint16_t>(v[i]);
                *masks[i] = 0xFFFF;
            }
        if (!skipped(v[4])) {
            const auto shift = static_cast<std::int16_t>(v[4] * 2);
            spec->baselineShift = v[5] == 1 ? static_cast<std::int16_t>(-shift) : shift;
            mask->baselineShift = static_cast<std::int16_t>(0xFFFF);
        }
        return lc::kNoErr;
    });
}

lc::ErrCode SetFontCommand(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    const char* name = StringArg(c, 0);
    if (!name)
        return ReportBadArg(1);
    const std::int16_t font = *name ? FindFontByName(name, 1) : std::int16_t{-1};
    if (font < 0) {
        ErrorAlert(0, kMsgScriptCommand, static_cast<std::int16_t>(kErrBadValue));
        DiscardPendingStyleDefinition();
        return kErrBadValue;
    }
    return ChangeTypeSpec([&](lc::TypeSpec* spec, lc::TypeSpec* mask) {
        spec->font = font;
        mask->font = static_cast<std::int16_t>(0xFFFF);
        return lc::kNoErr;
    });
}
