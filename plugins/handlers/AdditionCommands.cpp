/*
 * Loads the set of Additions, lists their items in a menu, runs an item on request and answers a
 * few script queries about the plug-in environment. The menu fill and the lookup of a flat index
 * walk the loaded set in the same order, which is what ties a menu command to its Addition. Runs
 * from the menu, by name and from a script line all end in SendAndReload. The queries need a reply
 * block and write numbered slots into it. The two last-error queries share one pending mark with
 * the command that sets it.
 */
#include "plugins/handlers/AdditionCommands.h"

#include "foundation/ResourceStrings.h"

#include "plugins/LeftOutAdditions.h"
#include "plugins/commands/HandlerFrame.h"
#include "plugins/handlers/SettingCommands.h"

#include "platform/plugmgr/AdditionSet.h"
#include "platform/plugmgr/XvtMgr.h"
#include "platform/toolbox/Menus.h"
#include "platform/win/Menu.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kApplyPaletteColour = 1806;

// The Addition and item of a flat item index.
bool ItemAt(std::int16_t index, std::size_t* addition, std::int16_t* item)
{
    // With Additions of 2 and 3 items, index 3 passes the first (3 - 2 = 1) and stops in the
    // second, giving addition 1, item 1. An Addition without items is stepped over, and on false
    // the outputs keep their old values.
    if (index < 0)
        return false;
    std::size_t rest = static_cast<std::size_t>(index);
    for (std::size_t i = 0; i < LCAdditionCount(); ++i) {
        const std::size_t count = LCAdditionAt(i)->items.size();
        if (rest < count) {
            *addition = i;
            *item = static_cast<std::int16_t>(rest);
            return true;
        }
        rest -= count;
    }
    return false;
}

// An Addition's answer to `message`; a reload of the Additions it asked for runs after it.
std::int32_t SendAndReload(std::size_t addition, std::int32_t message, void* param)
{
    // The answer is fetched before the reload, since a reload may replace the set that `addition`
    // indexes. Callers should look records up again after this returns.
    const std::int32_t answer = LCSendAddition(addition, message, param);
    RunPendingAdditionReload();
    return answer;
}

// Takes out what an earlier fill put in the Plug-ins pop-up (the Additions' items, the left-out
// item and its separator), so that a reload lists each item once.
void ClearAdditionsMenu(HMENU plugins)
{
    // Runs from the last position down, because deleting by position shifts the later items.
    // GetMenuItemID gives 0 for a separator, so every separator in the pop-up goes, while a
    // submenu gives -1 and stays.
    for (int i = GetMenuItemCount(plugins) - 1; i >= 0; --i) {
        const UINT id = GetMenuItemID(plugins, i);
        if (id == 0 || (id >= kLeftOutAdditionsItem && id < kLeftOutAdditionsItem + 256u))
            DeleteMenu(plugins, static_cast<UINT>(i), MF_BYPOSITION);
    }
}

}  // namespace

bool LoadAdditions()
{
    std::vector<std::string> refused;
    const std::size_t loaded = LCLoadAdditionSet(LCAdditionFolders(), &refused);
    for (const std::string& line : refused)
        std::fprintf(stderr, "Addition left out: %s\n", line.c_str());
    // Runs even when nothing loaded, so that items of an earlier set do not stay in the menu.
    FillAdditionsMenu(lc::toolbox::MainMenuBar());
    return loaded > 0;
}

void ReleaseAdditions() { LCUnloadAdditionSet(); }

void FillAdditionsMenu(HMENU bar)
{
    lc::toolbox::MenuItem before{};
    if (!bar || !lc::toolbox::FindCommandItem(bar, kApplyPaletteColour, &before))
        return;
    // The pop-up is found by its place, directly after the palette colour command; moving either
    // item in the menu breaks the fill.
    const HMENU plugins = GetSubMenu(before.menu, before.position + 1);
    if (!plugins)
        return;
    ClearAdditionsMenu(plugins);
    // Ids run on across Additions without gaps, so id - kAdditionsMenuFirst is the flat index
    // ItemAt resolves. With 2 items in the first Addition, the second one's first item gets 15363,
    // index 2.
    std::uint16_t id = kAdditionsMenuFirst;
    for (std::size_t i = 0; i < LCAdditionCount(); ++i)
        for (const std::string& text : LCAdditionAt(i)->items)
            AppendMenuA(plugins, MF_STRING, id++, text.c_str());
    AppendLeftOutAdditionsItem(plugins);
}

std::int32_t RunAdditionMenuItem(std::int16_t index)
{
    std::size_t addition = 0;
    std::int16_t item = 0;
    if (!ItemAt(index, &addition, &item))
        return kErrAdditionUnknown;
    return SendAndReload(addition, kAddMsgRun, &item);
}

std::int16_t InvokeAdditionByName(const char* name)
{
    // An unknown name, an Addition without items and any nonzero answer all come back as 1; the
    // Addition's own code is lost here, unlike in CmdInvokeAddition.
    const std::int32_t at = LCFindAddition(name);
    if (at < 0 || LCAdditionAt(static_cast<std::size_t>(at))->items.empty())
        return 1;
    std::int16_t item = 0;
    return SendAndReload(static_cast<std::size_t>(at), kAddMsgRun, &item) == 0 ? 0 : 1;
}

lc::ErrCode CmdInvokeAddition(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    const std::int32_t at = LCFindAddition(StringArg(c, 0));
    if (at < 0)
        return ReportBadArg(1);
    std::int16_t item = 0;
    lc::IgnoreCode(ShortArg(c, 1, &item), "a missing item runs the first");
    // Both a missing argument and an explicit -1 mean the first item; other negatives fall through
    // to the range check and are reported as argument 2.
    if (item == -1)   // left out
        item = 0;
    const LCAdditionRecord* addition = LCAdditionAt(static_cast<std::size_t>(at));
    if (item < 0 || static_cast<std::size_t>(item) >= addition->items.size())
        return ReportBadArg(2);
    const std::int32_t answer = SendAndReload(static_cast<std::size_t>(at), kAddMsgRun, &item);
    return answer == 0 ? lc::kNoErr : static_cast<lc::ErrCode>(answer);
}

lc::ErrCode QueryAdditionsList(CMDCONTEXT* c)
{
    if (!c->reply)
        return kErrNoReplyBlock;
    const auto count = static_cast<std::int16_t>(LCAdditionCount());
    if (lc::ErrCode err = c->reply->PutParm(0, kXShort, &count, 0); err != lc::kNoErr)
        return err;
    // Addition i takes slots 2i + 1 and 2i + 2: the first uses 1 and 2, the second 3 and 4. A
    // failed put ends the query, with the earlier slots already written.
    for (std::int16_t i = 0; i < count; ++i) {
        const LCAdditionRecord* addition = LCAdditionAt(static_cast<std::size_t>(i));
        const std::string file = std::filesystem::path(addition->path).filename().string().substr(
            0, kAdditionNameSize - 1);
        if (lc::ErrCode err = c->reply->PutParm(static_cast<std::int16_t>(2 * i + 1), kXString,
                                                file.c_str(), 0);
            err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = c->reply->PutParm(static_cast<std::int16_t>(2 * i + 2), kXString,
                                                addition->name.c_str(), 0);
            err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

lc::ErrCode QueryAdditionsFolders(CMDCONTEXT* c)
{
    if (!c->reply)
        return kErrNoReplyBlock;
    // No count is sent, so the folders start at slot 0, and an empty list replies nothing without
    // an error.
    std::int16_t slot = 0;
    for (const std::string& folder : LCAdditionFolders())
        if (lc::ErrCode err = c->reply->PutParm(slot++, kXString, folder.c_str(), 0); err != lc::kNoErr)
            return err;
    return lc::kNoErr;
}


namespace {

// The pending-error mark: one word for the whole program.
bool& ErrorPending()
{
    // Returned by reference so that callers can set and clear it. Marking twice before a query
    // still counts once.
    static bool pending = false;
    return pending;
}

constexpr std::size_t kMaxDirectoryChars = 260;

}  // namespace

lc::ErrCode QueryNothing(CMDCONTEXT*) { return lc::kNoErr; }

lc::ErrCode CmdMarkErrorPending(CMDCONTEXT*)
{
    ErrorPending() = true;
    return lc::kNoErr;
}

lc::ErrCode QueryLastError(CMDCONTEXT* c)
{
    if (!c->reply)
        return kErrNoReplyBlock;
    std::int16_t value = static_cast<std::int16_t>(LCXvtMgr_lastErr());
    if (ErrorPending()) {
        // Cleared before the reply is put, so whichever last-error query comes first uses the mark
        // up, even if its put fails.
        ErrorPending() = false;
        value = static_cast<std::int16_t>(kErrPendingMarked);
    }
    return c->reply->PutParm(0, kXShort, &value, 0);
}

lc::ErrCode QueryLastErrorText(CMDCONTEXT* c)
{
    if (!c->reply)
        return kErrNoReplyBlock;
    if (ErrorPending()) {
        ErrorPending() = false;
        char text[64] = {};
        const std::int32_t length = lc::GetResString(0, kErrPendingMarked, text, sizeof text);
        // The length counts the closing zero; a string that cannot be read goes out as empty text
        // of length 1.
        return c->reply->PutParm(0, kXString, text, (length > 0 ? length : 0) + 1);
    }
    // The texts of the message block joined by blanks into one reply text.
    std::string text = LCXvtMgr_getErrMessage();
    // Trailing zeros go first, or they would turn into trailing blanks below: "A\0B\0\0" becomes
    // "A B", sent with length 4.
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    for (char& ch : text)
        if (ch == '\0')
            ch = ' ';
    return c->reply->PutParm(0, kXString, text.c_str(), static_cast<std::int32_t>(text.size() + 1));
}

lc::ErrCode QueryCurrentDirectory(CMDCONTEXT* c)
{
    if (!c->reply)
        return kErrNoReplyBlock;
    std::error_code error;
    // The error_code overload reports failure through `error` instead of throwing. A path of
    // exactly 260 characters still passes.
    const std::string folder = std::filesystem::current_path(error).string();
    if (error || folder.size() > kMaxDirectoryChars)
        return kErrCmdFailed;
    return c->reply->PutParm(0, kXString, folder.c_str(), 0);
}
