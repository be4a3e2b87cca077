// The link markers of a story's text as the editing code asks about them: which marker stands
// at a position, whether a range holds link markers, and the hyperlinks that go when text is
// deleted (the link-source items of the markers removed, kept in the hyper-content's removed
// list so that an undo can put them back).
//
//   HyperlinkServices t = NeutralHyperlinks();
//   InstallTextLinkMarkers(&t);             // the five marker entries of the table
//   ... RegisterServices(t) ...
#pragma once

#include "hyperlinks/HyperContent.h"

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <cstdint>
#include <vector>

struct HyperlinkServices;
struct StoryStorage;

// The marker at `position` of the story: the character 18 whose marker run (kind 1) ends at
// position + 1. Its subtype and id; false (subtype 0, id -1) when there is none.
[[nodiscard]] bool FindMarkerAt(StoryStorage* storage, std::uint32_t position,
                                std::uint8_t* subtype, std::int32_t* id);

// A link marker (subtypes 8-12) at a position in [first, last).
[[nodiscard]] bool RangeHoldsLinkMarkers(StoryStorage* storage, std::uint32_t first,
                                         std::uint32_t last);

// The last piece of [first, last) to delete, its links taken out of `context` (null: none):
// without link markers the whole range (*pieceStart = first); else from the last link marker
// of the range: a link end whose start lies in the range makes the piece run from that start
// (the whole link goes, its items with it); any other marker (a link end or start whose partner
// lies outside, an anchor, markers 11 and 12) is a piece of its own (*open 1) and its items go.
// The bound markers of the piece note their ids for RestoreTextLinks.
[[nodiscard]] lc::ErrCode PlanLinkPieceDeletion(StoryStorage* storage, HcmContext* context,
                                                std::uint32_t first, std::uint32_t last,
                                                std::uint32_t* pieceStart, std::int16_t* open);

// Text put back by an undo at [first, last) of the story: the items its bound markers took with
// them when their text was deleted put back from the context's removed list, each bound to the
// marker as it is now (the markers remember the ids they had, PlanLinkPieceDeletion notes them).
[[nodiscard]] lc::ErrCode RestoreTextLinks(StoryStorage* storage, HcmContext* context,
                                           std::uint32_t first, std::uint32_t last);

// Text pasted at [first, last) of the story without its links: its link markers (8-12) become
// dead markers (13), never taken for a live link start, end or anchor. The number changed.
inline constexpr std::uint8_t kMarkerDead = 13;
std::uint32_t MarkDeadLinkMarkers(StoryStorage* storage, std::uint32_t first, std::uint32_t last);

// The items of the in-line graphics anchored at [first, last) of the story removed from the
// context (kept in its removed list); whether any went.
bool DeleteInlineGraphicHyperlinks(StoryStorage* storage, HcmContext* context,
                                   std::uint32_t first, std::uint32_t last);

// The bound markers (9-12) of [first, last) in the order of the text: {33, story, id} each.
[[nodiscard]] std::vector<LinkRef> BoundMarkersInRange(StoryStorage* storage,
                                                       std::uint32_t first, std::uint32_t last);

// The bound markers of the whole story of the store, read as BoundMarkersInRange; false when
// the story cannot be read.
[[nodiscard]] bool StoryBoundMarkers(HSTORE store, std::int32_t storyId, std::vector<LinkRef>* out);

// The position of the marker of `markerId` in the story of the store; false when the story
// cannot be read or holds no such marker.
[[nodiscard]] bool FindMarkerPosition(HSTORE store, std::int32_t storyId, std::int32_t markerId,
                                      std::uint32_t* position);

// Fills the table's isSourceMarkerAt, isAnchorMarkerAt, rangeHasLinkMarkers, deleteTextLinks,
// deleteRangeHyperlinks, restoreTextLinks and markDeadLinkMarkers. Each finds the story's storage as the editing code holds it open:
// the layout's text selection, else a story window's, else the story is opened for the call.
void InstallTextLinkMarkers(HyperlinkServices* table);
