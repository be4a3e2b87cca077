/*
 * Answers script queries about the current text by reading attributes and writing them to the
 * command's reply block. Most queries fetch a spec together with its mask, from the pending style
 * definition or else from the selection, and trust a value only where its mask field is all ones.
 * A value the text does not share goes out as -2 or as an empty string, not as an error. The two
 * measure queries only convert between text and numbers, and the style query also opens the
 * publication's style list, which it has to close on each way out.
 */
#include "plugins/handlers/TextAttrQueries.h"

#include "plugins/commands/HandlerFrame.h"
#include "plugins/commands/ScriptParse.h"
#include "plugins/handlers/StyleDefCommands.h"

#include "app/framework/PopupLists.h"
#include "color/ColorList.h"
#include "color/ColorRecords.h"
#include "compose/FontList.h"
#include "platform/plugmgr/ParamBlock.h"
#include "platform/plugmgr/XvtMgr.h"
#include "foundation/ResourceStrings.h"
#include "platform/store/Store.h"
#include "store/PageRecords.h"
#include "store/StoreLists.h"
#include "store/StyleRecord.h"
#include "text/Styles.h"
#include "storyeditor/StoryWindow.h"
#include "tools/SelectionSummary.h"
#include "tools/ToolState.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Reply for a number that differs across the text. Several setters, such as setspacing's range and
// options forms, read -2 as "leave this value".
constexpr std::int16_t kMixed = -2;
// The no-language text is cut to this many characters.
constexpr std::size_t kNoLanguageTextMax = 25;

// Tests the reply block itself, so a query that answers only through this function needs no test
// of its own.
lc::ErrCode ReplyShort(CMDCONTEXT* c, std::int16_t slot, std::int16_t value)
{
    if (!c->reply)
        return kErrNoReplyBlock;
    return c->reply->PutParm(slot, kXShort, &value, 0);
}

// The unit argument at `index`: 0-4 and 6 as given, -1 and -2 the current unit; false for any
// other value.
bool UnitArg(const CMDCONTEXT* c, std::int16_t index, std::int16_t* unit)
{
    if (ShortArg(c, index, unit) != lc::kNoErr)
        return false;
    // Both spellings of the current unit become -2, so the measure calls see a single value for
    // it. Of the rest, 4 and 6 pass while 5 is refused.
    if (*unit == -1)
        *unit = -2;
    return *unit == -2 || (*unit >= 0 && *unit <= 4) || *unit == 6;
}

// The colour and tint of the current text, or of the selected objects' fill when no text
// tool acts and no definition is pending. Mixed values are -1 (colour) and kMixed (tint).
lc::ErrCode GetTextColorAndTint(bool storyEditorFirst, std::int32_t* color, std::int16_t* tint)
{
    const std::int16_t tool = CurrentToolState();
    // Only a tool state of 6 or more with no pending definition can reach the object branch. The
    // flag matters just there: with the story editor active, true still reads the text and false
    // reads the objects' fill.
    const bool text = (storyEditorFirst && IsStoryEditorActive()) || (tool >= 2 && tool <= 5) ||
                      tool < 2 || LCXvtMgr_curStyleDef();
    *color = -1;
    *tint = kMixed;
    std::int32_t value = 0;
    bool uniform = false;
    if (text) {
        lc::TypeSpec spec{};
        lc::TypeSpec mask{};
        if (lc::ErrCode err = GetCurCharAttrs(&spec, &mask); err != lc::kNoErr)
            return err;
        if (mask.color == static_cast<std::int16_t>(0xFFFF))
            *color = spec.color;
        uniform = mask.tint == static_cast<std::int16_t>(0xFFFF);
        value = spec.tint;
    } else {
        SelectionSummary summary{};
        if (lc::ErrCode err = GetSelectionSummary(tool, &summary); err != lc::kNoErr)
            return err;
        if (summary.colourCommon == 0xFFFF)
            *color = summary.colour;
        uniform = summary.tintCommon == 0xFFFF;
        // As a signed 16-bit value 0xFFFF becomes -1 and 0xEEEE becomes -4370, the two values the
        // test below excludes.
        value = static_cast<std::int16_t>(summary.tint);
    }
    // The reply is in tenths, so a stored 50 goes out as 500. The values -1 and -4370 stay mixed
    // even when the mask says the tint is uniform.
    if (uniform && value != -1 && value != -4370)
        *tint = static_cast<std::int16_t>(value * 10);
    return lc::kNoErr;
}

// The based-on key of style `key`; kNoStyleKey when no style has the key.
std::int32_t BasedOnOfStyle(HSTORELIST styles, std::int32_t key)
{
    std::int32_t index = -1;
    StyleRecord record{};
    // Any failure to read the record, not only a missing key, ends as "no style" and never reaches
    // the caller as an error.
    if (key == kNoStyleKey || ReadStyleByKey(styles, key, &index, &record) != lc::kNoErr)
        return kNoStyleKey;
    return record.basedOn;
}

// The name of style `key`; empty when no style has the key.
std::string NameOfStyle(HSTORELIST styles, std::int32_t key)
{
    std::int32_t index = -1;
    StyleRecord record{};
    if (key == kNoStyleKey || ReadStyleByKey(styles, key, &index, &record) != lc::kNoErr)
        return {};
    // The length is bounded by the field, so a name that fills it without a terminating zero is
    // still read correctly.
    return std::string(record.name, strnlen(record.name, sizeof record.name));
}

}  // namespace

// The name of colour `index`; empty for -1 or a record that is free (deleted).
std::string GetColorNameByIndex(std::int32_t index)
{
    if (index < 0)
        return {};
    ColorRecord* record = nullptr;
    if (LockColorRecord(index, &record) != lc::kNoErr || !record)
        return {};
    std::string name;
    // The name is copied before the element is released. A free record takes the same path with an
    // empty name, so its lock is given back too.
    if (!(record->flags & kColorFreeSlot))
        name.assign(record->name, strnlen(record->name, sizeof record->name));
    lc::IgnoreCode(FSReleaseElement(CurrentPub().colors), "read only");
    return name;
}

// Slot 0 gets the colour's name and slot 1 the tint. A mixed colour arrives as -1, which turns
// into an empty name, and the query still succeeds.
lc::ErrCode QueryTextColor(CMDCONTEXT* c)
{
    if (!c->reply)
        return kErrNoReplyBlock;
    std::int32_t color = -1;
    std::int16_t tint = kMixed;
    if (lc::ErrCode err = GetTextColorAndTint(true, &color, &tint); err != lc::kNoErr)
        return err;
    const std::string name = GetColorNameByIndex(color);
    if (lc::ErrCode err = c->reply->PutParm(0, kXString, name.c_str(), 0); err != lc::kNoErr)
        return err;
    return ReplyShort(c, 1, tint);
}

lc::ErrCode QueryTextTint(CMDCONTEXT* c)
{
    std::int32_t color = -1;
    std::int16_t tint = kMixed;
    if (lc::ErrCode err = GetTextColorAndTint(false, &color, &tint); err != lc::kNoErr)
        return err;
    return ReplyShort(c, 0, tint);
}

lc::ErrCode QueryParaAlignment(CMDCONTEXT* c)
{
    lc::ParaSpec spec{};
    lc::ParaSpec mask{};
    if (lc::ErrCode err = GetCurParaAttrs(&spec, &mask); err != lc::kNoErr)
        return err;
    // The stored order is left, right, centre, justify, force justify.
    constexpr std::int16_t kScriptAlignment[5] = {0, 2, 1, 3, 4};
    // The reply uses setalignment's numbering: stored 2 (centre) goes out as 1. The range test
    // also guards the table index, so a stored value above 4 is answered as mixed.
    std::int16_t value = kMixed;
    if (mask.alignment == 0xFF && spec.alignment <= 4)
        value = kScriptAlignment[spec.alignment];
    return ReplyShort(c, 0, value);
}

lc::ErrCode QueryCharCaseFlags(CMDCONTEXT* c)
{
    constexpr std::uint16_t kAllCaps = 0x0800;
    constexpr std::uint16_t kSmallCaps = 0x1000;
    lc::TypeSpec spec{};
    lc::TypeSpec mask{};
    if (lc::ErrCode err = GetCurCharAttrs(&spec, &mask); err != lc::kNoErr)
        return err;
    std::int16_t value = kMixed;
    // Both mask bits must be set, since agreement on one alone does not settle the case. With both
    // set, style bits 0x1000 give 2 and neither bit gives 0; all capitals wins if both are
    // present. The numbers are those of SetCaseCommand.
    if ((mask.styleBits & (kAllCaps | kSmallCaps)) == (kAllCaps | kSmallCaps))
        value = (spec.styleBits & kAllCaps) ? 1 : (spec.styleBits & kSmallCaps) ? 2 : 0;
    return ReplyShort(c, 0, value);
}

lc::ErrCode QueryFontName(CMDCONTEXT* c)
{
    if (!c->reply)
        return kErrNoReplyBlock;
    lc::TypeSpec spec{};
    lc::TypeSpec mask{};
    // Whatever error the read gives, the script sees kErrCmdFailed here, unlike the other
    // attribute queries, which pass the code on.
    if (GetCurCharAttrs(&spec, &mask) != lc::kNoErr)
        return kErrCmdFailed;
    char name[kFontNameSize + 1] = {};
    // A mixed font leaves the zeroed buffer empty, and a failed lookup empties it again in case
    // something was written. The buffer's extra byte holds the terminator set below.
    if (mask.font == static_cast<std::int16_t>(0xFFFF) && !GetFontName(spec.font, name))
        name[0] = 0;
    name[kFontNameSize] = 0;
    return c->reply->PutParm(0, kXString, name, 0);
}

// Turns the text of argument 0 into a number, read in the unit of argument 1. Text that does not
// parse returns the parser's own error and leaves the reply unwritten.
lc::ErrCode QueryParseMeasure(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    if (!c->reply)
        return kErrNoReplyBlock;
    const char* text = StringArg(c, 0);
    std::int16_t unit = 0;
    if (!text || !UnitArg(c, 1, &unit))
        return kErrBadValue;
    std::int32_t value = 0;
    if (lc::ErrCode err = ParseMeasure(text, &value, unit); err != lc::kNoErr)
        return err;
    return c->reply->PutParm(0, kXLong, &value, 0);
}

// The reverse of QueryParseMeasure: a long and a unit go in, text comes out.
lc::ErrCode QueryFormatMeasure(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    if (!c->reply)
        return kErrNoReplyBlock;
    std::int32_t value = 0;
    std::int16_t unit = 0;
    if (c->params->GetParm(0, kXLong, &value, sizeof value) != lc::kNoErr || !UnitArg(c, 1, &unit))
        return kErrBadValue;
    char text[64] = {};
    if (lc::ErrCode err = FormatMeasure(value, text, sizeof text, unit); err != lc::kNoErr)
        return err;
    return c->reply->PutParm(0, kXString, text, 0);
}

lc::ErrCode QueryParaStyleLink(CMDCONTEXT* c)
{
    if (!c->reply)
        return kErrNoReplyBlock;
    std::int32_t link = kNoStyleKey;
    const StyleDefinition* pending = PendingStyleDefinition();
    HSTORELIST styles = 0;
    std::string name;
    // A style list that cannot be opened is not an error: the link stays kNoStyleKey and the reply
    // is an empty name.
    if (OpenStoreList(CurrentPub().store, CurrentPub().settings.styleListId, 0, &styles) ==
        lc::kNoErr) {
        if (pending) {
            // A pending definition holds its based-on key directly, while the selection's has to
            // be looked up through the style its paragraphs use.
            link = pending->edit.basedOn;
        } else {
            lc::ParaSpec spec{};
            lc::ParaSpec mask{};
            const lc::ErrCode err = GetCurParaAttrs(&spec, &mask);
            if (err != lc::kNoErr) {
                // This return skips the shared close below, so the list is closed here first.
                lc::IgnoreCode(CloseStoreList(&styles), "read only");
                return err;
            }
            // Paragraphs of different styles have no single link, so the key stays kNoStyleKey and
            // the name comes out empty.
            if (mask.styleKey == -1)
                link = BasedOnOfStyle(styles, spec.styleKey);
        }
        name = NameOfStyle(styles, link);
        lc::IgnoreCode(CloseStoreList(&styles), "read only");
    }
    return c->reply->PutParm(0, kXString, name.c_str(), 0);
}

lc::ErrCode QueryParaLanguage(CMDCONTEXT* c)
{
    if (!c->reply)
        return kErrNoReplyBlock;
    lc::ParaSpec spec{};
    lc::ParaSpec mask{};
    if (lc::ErrCode err = GetCurParaAttrs(&spec, &mask); err != lc::kNoErr)
        return err;
    std::string name;
    if (mask.language == 0xFF) {
        // Language 0 is answered with the no-language text, so an empty reply means mixed
        // paragraphs or a code without a name.
        if (spec.language == 0) {
            name = lc::ResText(kNoLanguageString).substr(0, kNoLanguageTextMax);
        } else {
            char text[kLanguageNameSize] = {};
            if (LanguageNameOf(spec.language, text, kLanguageNameSize))
                name = text;
        }
    }
    return c->reply->PutParm(0, kXString, name.c_str(), 0);
}

lc::ErrCode QueryPrefsFlag(CMDCONTEXT* c)
{
    // The preferences' first nudge unit is the publication's setting word 2248.
    const std::uint16_t unit = static_cast<std::uint16_t>(CurrentPub().settings.unit2248);
    // Slot 0 is -2 whatever the settings hold; only slot 1 carries an answer.
    if (lc::ErrCode err = ReplyShort(c, 0, kMixed); err != lc::kNoErr)
        return err;
    // The flag is the inverse of bit 0x2: a unit of 1 replies 1, while 2 or 3 replies 0.
    return ReplyShort(c, 1, (unit & 0x2) ? 0 : 1);
}
