/*
 * Keeps older command forms working by rebuilding their arguments in a new parameter block and
 * running the handler of another table row on it. The context is lent to that handler with its
 * parameters swapped, and for one command its row id too, and both are put back before returning.
 * Commands without a newer form just show an alert.
 */
#include "plugins/handlers/CompatCommands.h"

#include "plugins/commands/CmdRows.h"
#include "plugins/commands/CmdTable.h"
#include "plugins/commands/HandlerFrame.h"

#include "app/framework/Alerts.h"

#include <cstdint>

namespace {

// Runs `handler` with `block` in place of the context's parameters, which are put back
// whatever the handler answers.
lc::ErrCode RunWith(CMDCONTEXT* c, XLCData* block, CmdHandler handler)
{
    // An empty table row is answered before the context is touched.
    if (!handler)
        return kErrNotSupported;
    XLCData* kept = c->params;
    c->params = block;
    const lc::ErrCode result = handler(c);
    // The block is a local of the caller, so the context must not go on pointing to it.
    c->params = kept;
    return result;
}

constexpr std::int16_t kTransformRow = 192;
constexpr std::int16_t kTransformCommandId = 934;
constexpr std::int16_t kColorDefinitionRow = 41;

}  // namespace

lc::ErrCode CmdUnsupported(CMDCONTEXT*)
{
    ErrorAlert(0, kMsgScriptCommand, static_cast<std::int16_t>(kErrNotInVersion));
    return lc::kNoErr;
}

lc::ErrCode CmdSetValueCompat(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    std::int32_t value = 0;
    if (lc::ErrCode err = c->params->GetParm(0, kXLong, &value, sizeof value); err != lc::kNoErr)
        return err;
    XLCData block(2, 256);
    const std::int16_t one = 1;
    // The division drops the remainder: 455 becomes 45 and -455 becomes -45.
    const std::int32_t tenth = value / 10;
    if (lc::ErrCode err = block.PutParm(0, kXShort, &one, 0); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = block.PutParm(1, kXLong, &tenth, 0); err != lc::kNoErr)
        return err;
    const std::int16_t id = c->row.id;
    // The handler finds the command number in the row, so the id is changed for this one call.
    c->row.id = kTransformCommandId;
    const lc::ErrCode result = RunWith(c, &block, HandlerOfRow(kTransformRow));
    c->row.id = id;
    return result;
}

lc::ErrCode CmdDefineColorCompat(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
#pragma pack(push, 1)
    // Packing keeps the fields without gaps, and the size handed to Lock counts no padding at the
    // end.
    struct Args {
        const char* name;
        std::int16_t model;
        std::int16_t components[4];
    };
#pragma pack(pop)
    Args args{};
    if (lc::ErrCode err = c->params->Lock(&args, sizeof args); err != lc::kNoErr)
        return err;
    const char* name = args.name;
    const std::int16_t model = args.model;
    std::int16_t components[4];
    for (int i = 0; i < 4; ++i) {
        const std::int16_t v = args.components[i];
        // Whole percents become tenths, 80 giving 800. -1 marks a missing value and would lose
        // that meaning as -10.
        components[i] = v == -1 ? std::int16_t{-1} : static_cast<std::int16_t>(v * 10);
    }
    c->params->Release();
    if (model == 2)
        return kErrNotInVersion;
    XLCData block(8, 256);
    const std::int16_t zero = 0;
    lc::ErrCode err = block.PutParm(0, kXString, name ? name : "", 0);
    if (err == lc::kNoErr)
        err = block.PutParm(1, kXShort, &zero, 0);
    if (err == lc::kNoErr)
        err = block.PutParm(2, kXShort, &model, 0);
    if (err == lc::kNoErr)
        err = block.PutParm(3, kXShort, &zero, 0);
    // The components go to slots 4 to 7; slots 1 and 3 were filled with 0 because the older form
    // has no such arguments.
    for (std::int16_t i = 0; i < 4 && err == lc::kNoErr; ++i)
        err = block.PutParm(static_cast<std::int16_t>(4 + i), kXShort, &components[i], 0);
    if (err != lc::kNoErr)
        return err;
    return RunWith(c, &block, HandlerOfRow(kColorDefinitionRow));
}
