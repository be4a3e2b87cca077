/*
 * Runs find, change and spell check for scripts. The commands with arguments read their options,
 * run one step on the shared controller or spelling session, release the block and turn the result
 * into an error code. The two "next" commands take no arguments and instead need an open find or
 * change window. CmdSpellCheck also has to begin the spelling session before its step and decide
 * afterwards whether to end it.
 */
#include "plugins/handlers/FindChangeCommands.h"

#include "plugins/commands/HandlerFrame.h"

#include "app/framework/DialogRunner.h"
#include "storyeditor/FindChangeController.h"
#include "storyeditor/FindWindows.h"
#include "storyeditor/SpellSession.h"
#include "storyeditor/StoryWindow.h"
#include "text/WordReader.h"

namespace {

// The shorts after the texts: scope first, then the options. 7209 for a scope outside -2..2.
lc::ErrCode ReadOptions(const CMDCONTEXT* c, std::int16_t first, std::int16_t count,
                        std::int16_t* out)
{
    // Fills out[0] to out[count - 1] from consecutive arguments and stops at the first that can't
    // be read; `out` must have room for `count` shorts.
    for (std::int16_t i = 0; i < count; ++i)
        if (lc::ErrCode err = ShortArg(c, static_cast<std::int16_t>(first + i), &out[i]);
            err != lc::kNoErr)
            return err;
    // Just the scope is checked here; the other options reach the controller as given.
    return out[0] < kFindScopeWidest || out[0] > kFindScopeAllStories ? kErrBadValue : lc::kNoErr;
}

bool FindOrChangeWindowOpen()
{
    // An open spelling window doesn't count.
    return IsFindWindowOpen(FindWindowKind::Find) || IsFindWindowOpen(FindWindowKind::Change);
}

// The controller pointed at the story editor and the current publication, as the windows
// point it when they open.
FindChangeController& Controller()
{
    ConnectFindWindows(DialogMainWindow());
    return TheFindChange();
}

const char* TextArg(const CMDCONTEXT* c, std::int16_t index)
{
    // A missing text becomes an empty one, so the controller is never handed null.
    const char* text = StringArg(c, index);
    return text ? text : "";
}

}  // namespace

// Codes 28752 to 28767 share one answer, so 28760 gives 7246. A nonzero code with no case of its
// own, such as 28710, gives 7245, so no failure turns into success.
lc::ErrCode MapLingError(std::int32_t engineCode)
{
    if (engineCode == 0)
        return lc::kNoErr;
    if (engineCode == 28675 || engineCode == 28709)
        return 7243;
    if (engineCode == 28704)
        return 7241;
    if (engineCode == 28707)
        return 7242;
    if (engineCode == 28708)
        return 7244;
    if (engineCode >= 28752 && engineCode <= 28767)
        return 7246;
    return 7245;
}

lc::ErrCode CmdFind(CMDCONTEXT* c)
{
    if (!IsStoryEditorActive())
        return kErrNeedsStoryEditor;
    if (!c->params)
        return kErrNoParamBlock;
    std::int16_t v[5] = {};
    if (lc::ErrCode err = ReadOptions(c, 1, 5, v); err != lc::kNoErr)
        return err;
    // The block is released after this call, because the text comes from it.
    const int found = Controller().ScriptFind(TextArg(c, 0), v[0], v[1], v[2], v[3], v[4]);
    c->params->Release();
    // Any result but 1 is answered as nothing found.
    return found == 1 ? lc::kNoErr : kErrNothingFound;
}

lc::ErrCode CmdFindNext(CMDCONTEXT*)
{
    if (!IsStoryEditorActive())
        return kErrNeedsStoryEditor;
    if (!FindOrChangeWindowOpen())
        return kErrFindWindowClosed;
    return Controller().ScriptFindNext() == 1 ? lc::kNoErr : kErrNothingFound;
}

lc::ErrCode CmdChange(CMDCONTEXT* c)
{
    if (!IsStoryEditorActive())
        return kErrNeedsStoryEditor;
    if (!c->params)
        return kErrNoParamBlock;
    std::int16_t v[5] = {};
    // Two texts come first, so the options start at argument 2: scope, wrap, match case, whole
    // word, clear attributes.
    if (lc::ErrCode err = ReadOptions(c, 2, 5, v); err != lc::kNoErr)
        return err;
    const int changed = Controller().ScriptChange(TextArg(c, 0), TextArg(c, 1), v[0], v[1],
                                                     v[2], v[3], v[4]);
    c->params->Release();
    return changed == 1 ? lc::kNoErr : kErrNothingFound;
}

lc::ErrCode CmdChangeNext(CMDCONTEXT*)
{
    if (!IsStoryEditorActive())
        return kErrNeedsStoryEditor;
    if (!FindOrChangeWindowOpen())
        return kErrFindWindowClosed;
    return Controller().ScriptFindAndChangeNext() == 1 ? lc::kNoErr : kErrNothingFound;
}

lc::ErrCode CmdChangeAll(CMDCONTEXT* c)
{
    if (!IsStoryEditorActive())
        return kErrNeedsStoryEditor;
    if (!c->params)
        return kErrNoParamBlock;
    // There is no wrap here: v[1] is match case, where CmdChange has wrap.
    std::int16_t v[4] = {};
    if (lc::ErrCode err = ReadOptions(c, 2, 4, v); err != lc::kNoErr)
        return err;
    const int changed =
        Controller().ScriptChangeAll(TextArg(c, 0), TextArg(c, 1), v[0], v[1], v[2], v[3]);
    c->params->Release();
    return changed == 1 ? lc::kNoErr : kErrNothingChanged;
}

lc::ErrCode CmdSpellCheck(CMDCONTEXT* c)
{
    if (!IsStoryEditorActive())
        return kErrNeedsStoryEditor;
    if (!c->params)
        return kErrNoParamBlock;
    std::int16_t v[5] = {};
    if (lc::ErrCode err = ReadOptions(c, 0, 5, v); err != lc::kNoErr)
        return err;
    // The session pointed at the story editor and the current publication; the module
    // manager's spelling session begun unless the window or an earlier step began it, and
    // ended again when no window holds it and nothing was found.
    ConnectFindWindows(DialogMainWindow());
    SpellingSession& spelling = TheSpelling();
    if (spelling.BeginSpellingSession() != 0) {
        c->params->Release();
        return kErrSpellingFailed;
    }
    const std::int16_t result = spelling.ScriptSpellCheck(v[0], v[1], v[2], v[3], v[4]);
    c->params->Release();
    // A no-language code is positive too, so it has to be excluded before a positive result counts
    // as a find.
    const bool found = result > 0 && result != kErrLingNoLanguage;
    // After a find the session stays open for the next spellcheck step to carry on.
    if (!found && !IsFindWindowOpen(FindWindowKind::Spelling))
        spelling.EndSpellingSession();
    // A result of 0, no problem found, still answers success; a negative one or a missing language
    // answers 7234.
    return result == kErrLingNoLanguage || result < 0 ? kErrSpellingFailed : lc::kNoErr;
}
