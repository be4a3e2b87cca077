#include "plugins/handlers/IndexCommands.h"

#include "plugins/commands/HandlerFrame.h"

#include "text/IndexEntry.h"
#include "text/IndexGen.h"
#include "tools/ToolState.h"

#include <cstring>

namespace {

// The ids of the two index-entry rows.
constexpr std::int16_t kIndexTopicRowId = 208;
constexpr std::int16_t kIndexProperNameRowId = 209;

// The most characters of a title the index keeps.
constexpr std::size_t kScriptTitleMax = 31;

}  // namespace

lc::ErrCode CmdCreateIndex(CMDCONTEXT* c)
{
    if (CurrentToolState() == 1)
        return kErrNotAvailable;
    if (!c->params)
        return kErrNoParamBlock;
    const char* title = StringArg(c, 0);
    std::int16_t v[4] = {-1, -1, -1, -1};
    const std::int16_t given = c->params->CountParms();
    for (std::int16_t i = 0; i < 4 && i + 1 < given; ++i)
        if (lc::ErrCode err = ShortArg(c, static_cast<std::int16_t>(i + 1), &v[i]); err != lc::kNoErr)
            return err;
    INDEXOPTIONS options{};
    if (lc::ErrCode err = GetIndexOptions(0, &options); err != lc::kNoErr)
        return err;
    std::memset(options.title, 0, sizeof options.title);
    std::strncpy(options.title, title ? title : "", kScriptTitleMax);
    std::int16_t* fields[4] = {&options.replace, &options.includeBook, &options.removeUnreferenced,
                               &options.optionD};
    for (int i = 0; i < 4; ++i)
        if (v[i] != -1)
            *fields[i] = v[i] != 0 ? 1 : 0;
    c->params->Release();
    // The script's options stand for the dialog's; an index story and a book list are taken
    // as they are.
    options.hasIndex = 1;
    options.hasBook = 1;
    return CreateIndexCommand(&CurrentToolState(), &options);
}

lc::ErrCode CmdIndexEntry(CMDCONTEXT* c)
{
    if (CurrentToolState() == 1)
        return kErrNotAvailable;
    if (c->row.id != kIndexTopicRowId && c->row.id != kIndexProperNameRowId)
        return kErrNotSupported;
    const std::uint16_t command =
        c->row.id == kIndexProperNameRowId ? kCmdIndexProperName : kCmdIndexTopicOfSelection;
    return IndexEntryCommand(command, CurrentToolState());
}
