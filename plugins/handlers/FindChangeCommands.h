// The find and change commands of scripts and plug-ins, run over the story editor's find and
// change settings (storyeditor/FindChangeController.h). They need the story editor in front.
//
//   find "cat", 2, 1, 0, 0, 0                 -- text, scope, wrap, match case, whole word,
//                                                clear attributes (-1 keeps, -2 the widest scope)
//   changeall "cat", "dog", 2, 0, 0, 0        -- text, change text, scope, match case, whole
//                                                word, clear attributes
//   spellcheck 1, 1, 1, 1, 1                  -- scope, wrap, suggestions, repeated words,
//                                                ignore what is found (the next problem)
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

#include <cstdint>

inline constexpr lc::ErrCode kErrNothingFound = 7232;
inline constexpr lc::ErrCode kErrNothingChanged = 7233;
inline constexpr lc::ErrCode kErrFindWindowClosed = 7240;
inline constexpr lc::ErrCode kErrSpellingFailed = 7234;   // no spelling for the text's language

// A linguistic engine's code as a code of the command interface.
[[nodiscard]] lc::ErrCode MapLingError(std::int32_t engineCode);

lc::ErrCode CmdFind(CMDCONTEXT* c);
lc::ErrCode CmdFindNext(CMDCONTEXT* c);
lc::ErrCode CmdChange(CMDCONTEXT* c);
lc::ErrCode CmdChangeNext(CMDCONTEXT* c);
lc::ErrCode CmdChangeAll(CMDCONTEXT* c);
lc::ErrCode CmdSpellCheck(CMDCONTEXT* c);
