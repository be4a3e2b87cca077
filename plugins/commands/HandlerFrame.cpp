/*
 * Reads script arguments from a command's parameter block, checks them against their limits and
 * converts page, size and position values for handlers. A refusal by the range or pasteboard
 * checks goes through ReportBadArg, which shows the alert, records the plug-in error and returns
 * the code the handler passes on. Positions travel from LongArg through the ruler zero point to
 * the pasteboard test, so they depend on the current publication and its rulers at the time of the
 * call.
 */
#include "plugins/commands/HandlerFrame.h"

#include "app/framework/Alerts.h"
#include "platform/plugmgr/XvtMgr.h"
#include "store/PageRecords.h"
#include "view/Rulers.h"

lc::ErrCode ReportBadArg(std::int16_t argument)
{
    ErrorAlertNum(0, kMsgScriptCommand, static_cast<std::int16_t>(kErrOutOfRange), argument);
    LCXvtMgr_setErr(kErrOutOfRange, argument);
    return kErrOutOfRange;
}

lc::ErrCode CheckShortRange(std::int16_t value, std::int16_t min, std::int16_t max,
                            std::int16_t argument)
{
    return value >= min && value <= max ? lc::kNoErr : ReportBadArg(argument);
}

lc::ErrCode CheckUShortRange(std::uint16_t value, std::uint16_t min, std::uint16_t max,
                             std::int16_t argument)
{
    return value >= min && value <= max ? lc::kNoErr : ReportBadArg(argument);
}

lc::ErrCode CheckULongRange(std::uint32_t value, std::uint32_t min, std::uint32_t max,
                            std::int16_t argument)
{
    return value >= min && value <= max ? lc::kNoErr : ReportBadArg(argument);
}

lc::ErrCode ColorModelName(std::string* text, std::int16_t* model)
{
    static const char* const kNames[] = {"Gray", "RGB", "CMY", "CMYK"};
    if (!text || !model)
        return kErrCmdFailed;
    // The direction depends on the text alone: a caller that wants the name has to clear the
    // string first, or its old content is looked up instead.
    if (text->empty()) {
        if (*model < 0 || *model > 3)
            return kErrCmdFailed;
        *text = kNames[*model];
        return lc::kNoErr;
    }
    for (std::int16_t m = 0; m < 4; ++m)
        if (*text == kNames[m]) {
            *model = m;
            return lc::kNoErr;
        }
    return kErrCmdFailed;
}

std::int16_t PageCodeForScript(std::int16_t page, bool master)
{
    // With master set, page 5 is odd, becomes 32753 and leaves as -4; page 4 becomes 32752 and
    // leaves as -3.
    if (master)
        page = (page % 2 == 0) ? 32752 : 32753;
    if (page >= 32752 && page <= 32756)
        return static_cast<std::int16_t>(-3 - (page - 32752));
    return page;
}

void ScriptTextSize(std::int16_t* code, std::int16_t* percent)
{
    static const std::int16_t kPercents[] = {10, 20, 30, 40, 60, 80};
    // Code 5 gives percent 30 and code 2; code 9 gives 3 and leaves percent alone. Results overlap
    // the input range, so a second call on the same code would convert it again.
    if (*code >= 3 && *code <= 8) {
        *percent = kPercents[*code - 3];
        *code = 2;
    } else if (*code >= 9 && *code <= 16) {
        *code = static_cast<std::int16_t>(*code - 6);
    }
}

const char* StringArg(const CMDCONTEXT* c, std::int16_t index)
{
    return c && c->params ? c->params->StringAt(index) : nullptr;
}

lc::ErrCode ShortArg(const CMDCONTEXT* c, std::int16_t index, std::int16_t* out)
{
    if (!c || !c->params)
        return kErrNoParamBlock;
    return c->params->GetParm(index, kXShort, out, sizeof *out);
}

lc::ErrCode LongArg(const CMDCONTEXT* c, std::int16_t index, std::int32_t* out)
{
    if (!c || !c->params)
        return kErrNoParamBlock;
    return c->params->GetParm(index, kXLong, out, sizeof *out);
}

ShortPoint ScriptZeroPoint()
{
    const RulerState rulers = GetRulerState();
    if (rulers.zeroPlaced != 0 || CurrentPub().store == 0)
        return ShortPoint(static_cast<std::int16_t>(rulers.zeroX), static_cast<std::int16_t>(rulers.zeroY));
    return ZeroPointHome();
}

namespace {

lc::ErrCode OnPasteboard(std::int32_t value, std::int32_t zero, std::int32_t low, std::int32_t high,
                         std::int16_t argument, std::int16_t* out)
{
    // Sums in 64 bits: a long of a script may be anything.
    const std::int64_t page = static_cast<std::int64_t>(value) + zero;
    // The test comes before the narrowing: 1440 from a zero point at 720 is page position 2160,
    // and *out is written only if that lies within both inclusive limits.
    if (page < low || page > high)
        return ReportBadArg(argument);
    *out = static_cast<std::int16_t>(page);
    return lc::kNoErr;
}

}  // namespace

lc::ErrCode CheckPasteboardX(std::int32_t x, std::int16_t argument, std::int16_t* out)
{
    const ShortRect b = CurrentPub().settings.pasteboardLimit;
    return OnPasteboard(x, ScriptZeroPoint().h, b.left, b.right, argument, out);
}

lc::ErrCode CheckPasteboardY(std::int32_t y, std::int16_t argument, std::int16_t* out)
{
    const ShortRect b = CurrentPub().settings.pasteboardLimit;
    return OnPasteboard(y, ScriptZeroPoint().v, b.top, b.bottom, argument, out);
}

lc::ErrCode PagePointArgs(const CMDCONTEXT* c, std::int16_t first, ShortPoint* out)
{
    // Indexes count from 0 and reported arguments from 1: first = 2 reads entries 2 and 3 and
    // names them 3 and 4. When only Y is refused, out->h has already been written.
    std::int32_t x = 0, y = 0;
    if (lc::ErrCode err = LongArg(c, first, &x); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = LongArg(c, static_cast<std::int16_t>(first + 1), &y); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = CheckPasteboardX(x, static_cast<std::int16_t>(first + 1), &out->h); err != lc::kNoErr)
        return err;
    return CheckPasteboardY(y, static_cast<std::int16_t>(first + 2), &out->v);
}
