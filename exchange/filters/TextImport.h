// The built-in data handler for text (registered for kind 0x10000, import): a new story in
// the import context's publication, filled from the text filter's tokens, checked, linked to
// its file, and its id left in PLACEINFO::newStory.
//
//   // the filter manager calls it for a text file:
//   LCTextImportDH(transfer, path, 1974683, &placeInfo);   // placeInfo.newStory, cursorTool 30
#pragma once

#include "exchange/filters/PlaceInfo.h"
#include "platform/base/ErrCode.h"
#include "platform/filtermgr/FilterManager.h"

#include <cstdint>

// The codes of a failed text import: the story failed its check (it is deleted); the user
// cancelled the import's progress.
inline constexpr lc::ErrCode kErrImportedStoryUnsound = 5306;
inline constexpr lc::ErrCode kErrImportCancelled = 5345;
// A place mode whose story or graphic the handler cannot make yet.
inline constexpr lc::ErrCode kErrPlaceModeNotBuilt = 28990;

// The text of story `storyId` of `ctx` (an imported story) put into the current story
// editor window: with `replace` over the window's whole story, else at its selection (a
// range is replaced); the caret follows the new text. The place is final: the editor's
// pending undo is dropped. kErrNoStoryWindowForSelection without a story editor window; the
// codes of the story and the paste.
[[nodiscard]] lc::ErrCode InsertStoryAtStoryEdSelection(const PUBCONTEXT* ctx,
                                                        std::int32_t storyId, bool replace);

[[nodiscard]] lc::ErrCode LCTextImportDH(lc::filtermgr::HTRANSFER transfer, const char* path,
                                         std::uint32_t registration, void* client);

// The token callback of a text import (a TextImportState of LCTextImportDH): text (61),
// paragraph ends (3), stop (1), and the attribute tokens of exchange/filters/TextTokens.h,
// which change the formatting of the text after them (inside a style definition, 70 to 71,
// or a definition, 97 to 104, they change the definition's records only), the paragraph's
// style by name (58) and, with text option 3, a "<name>" tag at a paragraph's start instead.
// Other tokens are read past.
[[nodiscard]] lc::ErrCode LCTokenProcessor(void* state, const lc::filtermgr::FmToken& token);
