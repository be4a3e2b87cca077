// The service table of hyperlinks/: hyperlinks. How a table is registered and asked for is the
// convention of store/Services.h.
#pragma once

#include "platform/store/Store.h"
#include "store/services/ServiceRegistry.h"

#include <cstddef>
#include <cstdint>

struct SEGMENT;
struct StoryStorage;

// The hyper-content manager's refusal: the object may not be changed now. Every command that
// meets it stops before it has changed anything.
inline constexpr lc::ErrCode kErrHyperContentRefused = 25003;

struct HyperlinkServices {
    // Drops the object's hyperlink, when it has one, before the object is deleted.
    void (*deleteObjectHyperlink)(SEGMENT* seg);
    // The undo of a delete: the hyperlinks the object's deletion dropped come back with it.
    void (*restoreObjectHyperlink)(const SEGMENT* seg);
    // Whether the object has a hyperlink source or anchor.
    bool (*hasHyperlink)(const SEGMENT* seg);
    // The link sources of the object are brought up to date before it changes;
    // kErrHyperContentRefused when it may not change now.
    lc::ErrCode (*updateObjectHyperlinks)(SEGMENT* seg);
    // Whether `object` may be put into (moving 0) or taken out of (moving 1) `frame`; nonzero
    // refuses.
    lc::ErrCode (*hyperContentConsent)(const SEGMENT* object, const SEGMENT* frame,
                                       std::int16_t moving, bool quiet);
    // A frame's content record is about to be removed.
    lc::ErrCode (*hyperContentRemoveItem)(const SEGMENT* content);
    // Deletes the hyperlinks of a story's text before the story is deleted.
    void (*deleteStoryHyperlinks)(HSTORE store, std::int32_t storyId);
    // Grouping: collects the hyperlinks of the selection into *data (kErrHyperContentRefused
    // stops the grouping), clears every object's hyperlink mark, attaches the collected data
    // to the new group `groupKey`.
    lc::ErrCode (*prepareGroupHyperlinks)(std::uint32_t* data);
    void (*resetHyperlinkMarks)();
    lc::ErrCode (*mergeGroupHyperlinks)(std::uint32_t data, std::int32_t groupKey);
    // Copies the hyperlink of object {kind, key} to {newKind, key}, when the kind changes.
    lc::ErrCode (*copyObjectHyperlink)(std::uint8_t kind, std::int32_t key,
                                       std::uint8_t newKind);
    // The manager's pending state is reset after objects with hyperlinks went away.
    void (*resetHyperlinkPending)();
    // The link markers of a story's text are brought up to date for a text block that goes
    // away.
    void (*updateStoryLinksOnBlockDelete)(HSTORE store, std::int32_t storyId,
                                          std::int32_t blockId);
    // The hand tools' hyperlink state is read again from the page on show.
    lc::ErrCode (*refreshHyperlinkState)();
    // Page switching and committing: link-id tracking switched on (when it is not), the
    // hyper-content hold and the refresh suppression kept around the time the page lists are
    // closed (1 on, 0 off), the place left recorded in the navigation history, the history
    // kept before a commit, the hyper content saved and the publication's hyperlinks bound
    // again to its window parts.
    void (*setLinkIdTracking)(std::int16_t on);
    void (*setHyperContentHold)(std::int16_t on);
    void (*setHyperlinkRefreshSuppressed)(std::int16_t on);
    void (*pushHistoryPosition)();
    void (*snapshotNavigationHistory)();
    lc::ErrCode (*saveHyperContent)();
    lc::ErrCode (*rebindPublicationHyperlinks)();
    // A publication made current for a while (push and pop): its hyper-content pools opened
    // (nonzero: they could not be), the current publication selected (on 1) or deselected (0)
    // for the hyper-content manager, and its hyper content closed, saved with saveChanges
    // (nonzero: it could not be).
    std::int16_t (*openHyperContentPools)();
    void (*selectHyperContentPub)(std::int16_t on);
    std::int16_t (*closeHyperContentPub)(std::int16_t saveChanges);
    // A publication's sub-objects: its navigation history and its link list (built from the
    // two print and tiling words), each made (0: it could not be) and deleted (called for
    // nonzero handles only).
    std::uint32_t (*createNavigationHistory)();
    void (*deleteNavigationHistory)(std::uint32_t history);
    std::uint32_t (*createLinkList)(std::uint16_t first, std::uint16_t second);
    void (*deleteLinkList)(std::uint32_t links);
    // Whether the marker character at `offset` of the story opens a hyperlink source, and
    // whether it is an anchor marker (the find matcher's two link caret codes).
    bool (*isSourceMarkerAt)(HSTORE store, std::int32_t storyId, std::uint32_t offset);
    bool (*isAnchorMarkerAt)(HSTORE store, std::int32_t storyId, std::uint32_t offset);
    // Text about to be replaced, [start, end) of the story's text: the hyperlinks whose
    // sources lie in it are deleted (nothing when the story has no hyperlinks), and whether it
    // holds link markers. deleteTextLinks drops the links of the last piece of [start, end)
    // to delete: *pieceStart is the first marker of the last pair of markers it holds (the
    // piece runs to `end`), or the last marker when its partner lies outside (*open 1: it is
    // deleted on its own), or `start` when no marker is left.
    void (*deleteRangeHyperlinks)(HSTORE store, std::int32_t storyId, std::uint32_t start,
                                  std::uint32_t end);
    bool (*rangeHasLinkMarkers)(HSTORE store, std::int32_t storyId, std::uint32_t start,
                                std::uint32_t end);
    lc::ErrCode (*deleteTextLinks)(HSTORE store, std::int32_t storyId, std::uint32_t start,
                                   std::uint32_t end, std::uint32_t* pieceStart,
                                   std::int16_t* open);
    // Deleted text put back at [first, last) of the open story by an undo: the links its
    // markers took with them given back, bound to the markers as they are now.
    lc::ErrCode (*restoreTextLinks)(StoryStorage* story, std::uint32_t first, std::uint32_t last);
    // Text pasted at [first, last) of the open story without its links: its link markers made
    // dead markers (never a live link start, end or anchor); the number changed.
    std::uint32_t (*markDeadLinkMarkers)(StoryStorage* story, std::uint32_t first,
                                         std::uint32_t last);
    // The hyper-content manager told that a story editor was opened.
    lc::ErrCode (*notifyStoryEditorOpened)();
    // Within a paint of the page, under the hand tool: the link source frames drawn.
    void (*drawLinkFrames)();
    // Copy and paste carry an object's hyperlink by its destination's name: the name (false
    // when the object has no hyperlink or the name does not fit `size`), and a hyperlink made
    // on the pasted object to the current publication's destination of that name (a URL is
    // made when missing; *linked false when there is no such destination).
    bool (*objectHyperlinkTarget)(const SEGMENT* seg, char* name, std::size_t size);
    lc::ErrCode (*linkObjectToNamed)(const SEGMENT* seg, const char* name, bool* linked);
};

[[nodiscard]] lc::ErrCode RegisterServices(const HyperlinkServices& table);
[[nodiscard]] lc::ErrCode GetServices(const HyperlinkServices** table);
