// Updating a link: its file read again through the place machinery and what the publication
// shows replaced. A text link's story keeps its id, its text blocks and its record; its text
// becomes the file's, and the link records the file's new time.
//
//   bool changed = false;
//   lc::ErrCode err = UpdateLink(&ctx, linkId, &changed);
//   if (changed) lc::IgnoreCode(RecomposeStories(1), "...");   // the new text composed
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "store/PubContext.h"
#include "store/Segment.h"

struct LINKINFO;

#include <cstddef>
#include <cstdint>
#include <string>
#include <functional>
#include <vector>

// The link's file is missing; the record is not a link (none, or not of a kind this update
// reads).
inline constexpr lc::ErrCode kErrLinkFileMissing = 6801;
inline constexpr lc::ErrCode kErrNoLink = 6802;
// The user gave up on a linked file another program keeps in use.
inline constexpr lc::ErrCode kErrLinkFileInUse = 6805;
// The answers of the store-first question of an unlink (query 32: Yes, No, Cancel).
inline constexpr int kAnswerStoreFirst = 6;   // IDYES
inline constexpr int kAnswerUnlinkAsIs = 7;   // IDNO
// The user or a plug-in kept the link as it was (never shown).
inline constexpr lc::ErrCode kErrLinkKept = 5345;
// Plug-in events around an unlink, with the file's path: before (a nonzero answer keeps the
// link) and after.
inline constexpr std::int32_t kEventBeforeUnlink = 18;
inline constexpr std::int32_t kEventAfterUnlink = 19;

// The codes of a link update that are never shown: the link kept, a cancel, and the quiet
// refusals of the update's helpers.
[[nodiscard]] bool IsQuietLinkError(lc::ErrCode err);

// The ids of the publication's links in list order. An update writes the link list, so a
// walk that updates takes the ids first and holds no index across an update.
[[nodiscard]] std::vector<std::int32_t> CollectLinkIds(const PUBCONTEXT* ctx);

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

// The page object that holds an object link: found in the current page's, its master's and
// the frames' lists (the context's handles) or in the object list of any other page, master
// page or the pasteboard (opened for the change, closed by ~LinkHolder).
struct LinkHolder {
    HSTORELIST list = 0;
    bool owned = false;
    std::int32_t index = -1;
    SEGMENT seg{};
    // The page the object's list belongs to: its number, 0x7FF0 + the index of a master page
    // (onMaster), kHolderOnPasteboard, or -1 (a frame's content: not told).
    std::int32_t page = -1;
    bool onMaster = false;
    LinkHolder() = default;
    LinkHolder(const LinkHolder&) = delete;
    LinkHolder& operator=(const LinkHolder&) = delete;
    ~LinkHolder();
};

inline constexpr std::int32_t kHolderOnPasteboard = 32754;
inline constexpr std::int32_t kFirstMasterNumber = 0x7FF0;

// The holder of link `linkId`: kErrStoreNoId when no page object holds it.
[[nodiscard]] lc::ErrCode FindLinkHolder(const PUBCONTEXT* ctx, std::int32_t linkId,
                                         LinkHolder* out);

// Reads a placed picture's or placed EPS's linked file again: a new screen copy over the
// object's own extent (its place, size and crop stay; an EPS's kept EPS data too), a new
// stored copy when the link keeps one, and the file's time and size in the link. Nothing
// changes until every new piece is made; the old copies go last. 6801 when the file is
// missing, 6802 for a holder that is neither, the readers' codes for a file they refuse.
[[nodiscard]] lc::ErrCode ReimportPictureLink(PUBCONTEXT* ctx, std::int32_t linkId,
                                              bool* changed);

// Updates link `linkId` (a text link's story, a placed picture or EPS): 6801 when its file is
// missing, 6802 for a link this update does not read (OLE objects, placed metafiles). A file
// another program holds locked asks dialog 61 until it is free (6805, nothing changed, when
// the user gives up).
// *changed as for ReimportStoryLink.
[[nodiscard]] lc::ErrCode UpdateLink(PUBCONTEXT* ctx, std::int32_t linkId, bool* changed);

// Unlinks link `linkId`: the publication keeps what it shows (the story, the data and the
// holder) and forgets the file. Event 18 goes first (a veto gives 5345, nothing changed);
// an object link whose copy is neither stored nor held by its object is unlinked only when
// `confirm` agrees (else 5345); event 19 follows an unlink. 6802 for a link without a file
// and for OLE objects.
// With `storeFirst`, such a link whose file is there is asked instead whether a copy is to be
// stored first (IDYES: the file is read into a stored copy, then unlinked; IDNO: unlinked as
// it is; anything else keeps the link, 5345); a failed copy keeps the link with its code.
[[nodiscard]] lc::ErrCode UnlinkLink(PUBCONTEXT* ctx, std::int32_t linkId,
                                     const std::function<bool(const LINKINFO&)>& confirm,
                                     const std::function<int(const LINKINFO&)>& storeFirst = {});

// The open-file chooser over every file, starting at `chosen` (a name or a "*.ext" pattern;
// the chosen path comes back in it, `size` bytes) in `folder` (the current one when empty):
// false when the user cancelled.
[[nodiscard]] bool ChooseAnyFile(char* chosen, std::size_t size, const std::string& folder = {});
