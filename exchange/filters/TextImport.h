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
#include <string>

struct StoryStorage;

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

// In-line graphics of tagged text (tokens 62 to 69): a tag names a graphic file (62 by its
// file reference's path, 63 by a path that must exist) or carries its bytes (64, in chunks;
// 67 their file-type extension), with a size (68: u32 width, height, crop and proportional
// flag, in that order) and an offset (69, its value); 65 begins a graphic and 66 ends it.
// At the end the graphic is placed as a new item and put into the story as an in-line
// graphic character; one that cannot be placed leaves the placeholder text instead, and
// the first placeholder of an import asks question 56, whose Cancel ends the import (29770).
inline constexpr std::uint16_t kTokInlineSpec = 62;
inline constexpr std::uint16_t kTokInlinePath = 63;
inline constexpr std::uint16_t kTokInlineData = 64;
inline constexpr std::uint16_t kTokInlineBegin = 65;
inline constexpr std::uint16_t kTokInlineEnd = 66;
inline constexpr std::uint16_t kTokInlineFormat = 67;
inline constexpr std::uint16_t kTokInlineSize = 68;
inline constexpr std::uint16_t kTokInlineOffset = 69;
inline constexpr int kQueryInlinePlaceholder = 56;
inline constexpr lc::ErrCode kErrImportCancelledByQuestion = 29770;
// The name of a graphic whose tag names no file.
inline constexpr const char* kUnnamedInlineGraphic = "Unnamed In-line Graphic";
// The string that names the file written for a graphic's bytes.
inline constexpr std::uint16_t kInlineDataNameString = 10134;

// What the in-line graphics of an import need of the place command and of text editing
// (exchange/place installs them): the graphic of `path` imported as a new item for the
// import `import`, its record handed back in *out and not stored (storedBytes: a file the
// import wrote for bytes the text carried, placed with the default link options); and
// `object` put into `story` at `position` as an in-line graphic with those settings.
// Without them a tag's graphic becomes the placeholder.
struct InlineGraphicHooks {
    lc::ErrCode (*place)(PLACEINFO* import, const char* path, bool storedBytes,
                         SEGMENT* out) = nullptr;
    lc::ErrCode (*insert)(const SEGMENT& object, PUBCONTEXT* ctx, StoryStorage* story,
                          std::int32_t position, const std::uint8_t* typeSpec,
                          const std::uint8_t* paraSpec, const std::uint8_t* tabSpec) = nullptr;
};
InlineGraphicHooks& TheInlineGraphicHooks();

// The placeholder of a graphic that could not be placed: "[* ", the message text of `code`,
// " | ", `name` (kUnnamedInlineGraphic when empty), " *]".
[[nodiscard]] std::string InlinePlaceholderText(lc::ErrCode code, const std::string& name);
// The file name of a graphic's bytes: string 10134 with the extension (up to 3 characters
// after a point, a leading point of its own kept) appended.
[[nodiscard]] std::string InlineDataFileName(const std::string& extension);
// A requested size applied to a graphic's `bounds`: with a width and a height both positive
// the graphic takes them (with `proportional`, the side that needs the smaller scale decides
// both), centred on 0; anything else leaves the bounds.
void ScaleInlineGraphic(std::int32_t width, std::int32_t height, bool proportional,
                        ShortRect* bounds);

[[nodiscard]] lc::ErrCode LCTextImportDH(lc::filtermgr::HTRANSFER transfer, const char* path,
                                         std::uint32_t registration, void* client);

// The token callback of a text import (a TextImportState of LCTextImportDH): text (61),
// paragraph ends (3), stop (1), and the attribute tokens of exchange/filters/TextTokens.h,
// which change the formatting of the text after them (inside a style definition, 70 to 71,
// or a definition, 97 to 104, they change the definition's records only), the paragraph's
// style by name (58) and, with text option 3, a "<name>" tag at a paragraph's start instead.
// Other tokens are read past.
[[nodiscard]] lc::ErrCode LCTokenProcessor(void* state, const lc::filtermgr::FmToken& token);
