// Updating a link: its file read again through the place machinery and what the publication
// shows replaced. A text link's story keeps its id, its text blocks and its record; its text
// becomes the file's, and the link records the file's new time.
//
//   bool changed = false;
//   lc::ErrCode err = UpdateLink(&ctx, linkId, &changed);
//   if (changed) lc::IgnoreCode(RecomposeStories(1), "...");   // the new text composed
#pragma once

#include "platform/base/ErrCode.h"
#include "store/PubContext.h"

#include <cstdint>

// The link's file is missing; the record is not a link (none, or not of a kind this update
// reads).
inline constexpr lc::ErrCode kErrLinkFileMissing = 6801;
inline constexpr lc::ErrCode kErrNoLink = 6802;

// Replaces the text of story `targetId` by the whole text of story `sourceId` (formatting and
// anchored objects with it); a composed story's blocks and lines follow the change, which
// marks it for composition.
[[nodiscard]] lc::ErrCode ReplaceStoryTextFrom(const PUBCONTEXT* ctx, std::int32_t targetId,
                                               std::int32_t sourceId);

// Reads a text link's file again into its story (the text import of File > Place, without a
// new link) and records the file's time and size. *changed is set once the story was touched,
// also when a later step fails.
[[nodiscard]] lc::ErrCode ReimportStoryLink(PUBCONTEXT* ctx, std::int32_t linkId,
                                            std::int32_t storyId, bool* changed);

// Updates link `linkId`: 6801 when its file is missing, 6802 for a link this update does not
// read yet (placed graphics). *changed as for ReimportStoryLink.
[[nodiscard]] lc::ErrCode UpdateLink(PUBCONTEXT* ctx, std::int32_t linkId, bool* changed);
