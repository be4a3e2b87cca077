#include "plugins/handlers/TextAttrQueries.h"

#include "plugins/commands/HandlerFrame.h"
#include "plugins/commands/ScriptParse.h"
#include "plugins/handlers/StyleDefCommands.h"

#include "compose/FontList.h"
#include "platform/plugmgr/ParamBlock.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr std::int16_t kMixed = -2;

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
    if (*unit == -1)
        *unit = -2;
    return *unit == -2 || (*unit >= 0 && *unit <= 4) || *unit == 6;
}

}  // namespace

lc::ErrCode QueryParaAlignment(CMDCONTEXT* c)
{
    lc::ParaSpec spec{};
    lc::ParaSpec mask{};
    if (lc::ErrCode err = GetCurParaAttrs(&spec, &mask); err != lc::kNoErr)
        return err;
    // The stored order is left, right, centre, justify, force justify.
    constexpr std::int16_t kScriptAlignment[5] = {0, 2, 1, 3, 4};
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
    if (GetCurCharAttrs(&spec, &mask) != lc::kNoErr)
        return kErrCmdFailed;
    char name[kFontNameSize + 1] = {};
    if (mask.font == static_cast<std::int16_t>(0xFFFF) && !GetFontName(spec.font, name))
        name[0] = 0;
    name[kFontNameSize] = 0;
    return c->reply->PutParm(0, kXString, name, 0);
}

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
