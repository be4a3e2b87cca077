// Making the selection a hyperlink or an anchor from the hyperlinks palette, renaming an item,
// and the link sources a text selection touches (the palette follows the text caret).
//
//   SelectionRequest request;
//   request.destId = destination->id;            // a hyperlink to that destination
//   request.quiet = altKeyDown;                  // nothing asked, existing items kept
//   lc::ErrCode err = ApplyToSelection(kApplyLinkSource, context, &request);
#pragma once

#include "hyperlinks/HyperContent.h"

#include "platform/base/ErrCode.h"

#include <cstdint>
#include <string>
#include <vector>

// What ApplyToSelection makes of the selection: a link source (a hyperlink item), an anchor,
// or nothing (only whether the selection could take one: `available`).
inline constexpr int kApplyLinkSource = 1;
inline constexpr int kApplyAnchor = 2;
inline constexpr int kApplyTest = 3;

// No selection that can take a hyperlink or an anchor; a story that cannot carry hyperlinks;
// the existing item of an object not found (strings 7736-7739).
inline constexpr lc::ErrCode kErrNoLinkableSelection = 25600;
inline constexpr lc::ErrCode kErrStoryCannotLink = 25602;
inline constexpr lc::ErrCode kErrExistingItemLost = 25603;

// The questions asked when the object already carries an anchor (13026) or a hyperlink (13027).
inline constexpr std::uint32_t kAnchorExistsQuestion = 13026;
inline constexpr std::uint32_t kHyperlinkExistsQuestion = 13027;

// What the user is asked while the selection is linked: a question (true on OK), the name
// dialog over an existing item, and the name of a new item of that kind (true on OK, *name
// the name typed, initially the default name). Missing ones answer Cancel, except nameNew:
// without it a new item takes the request's name or the default name unasked.
struct SelectionAsker {
    bool (*ask)(std::uint32_t question, const std::string& name, void* context) = nullptr;
    bool (*editName)(const HcmItem& item, std::string* name, void* context) = nullptr;
    bool (*nameNew)(std::uint32_t itemKind, std::string* name, void* context) = nullptr;
    void* context = nullptr;
};

struct SelectionRequest {
    bool quiet = false;        // the Alt key: nothing asked, existing items kept as they are
    bool firstOnly = false;    // the first selected object only
    bool available = false;    // out of kApplyTest: the selection can take an item
    std::uint32_t destId = 0;  // the destination of a new hyperlink
    std::string name;          // the name of a new item ("": the kind's default name)
    std::uint32_t item = 0;    // out: the last item made or updated
    SelectionAsker asker;
};

// Applies the operation to each source in turn (page objects {kind, key, -1}); stops at the
// first error. An object that already carries an item of the class is asked about (13026,
// 13027) unless quiet: OK (or quiet) keeps that item, renamed through the name dialog unless
// quiet, and a hyperlink is led to destId, moved in the list under its new destination; any
// other answer is 25003. Without sources kErrNoLinkableSelection.
[[nodiscard]] lc::ErrCode ApplyToSources(int kind, HcmContext* context,
                                         const std::vector<LinkRef>& sources,
                                         SelectionRequest* request);

// The selected page objects of the current page, as sources; 0 with none read when the
// publication shows no page.
[[nodiscard]] lc::ErrCode SelectedObjectSources(bool firstOnly, std::vector<LinkRef>* out);

// ApplyToSources over the current selection: under an object tool the selected objects of the
// page in view (0 and nothing done when no page is shown); under the text tools the selected
// text of the layout's story, marked first (MarkTextForLink with the context; the story
// composed again, the selection moved with the markers, the markers taken out again when no
// item is made, but links made one with the new link stay so); any other tool state
// kErrNoLinkableSelection.
[[nodiscard]] lc::ErrCode ApplyToSelection(int kind, HcmContext* context,
                                           SelectionRequest* request);

// Renames the item: 25501 when its name is locked, 25500 when another item bears the name,
// 25000 for an empty name; a URL destination's new name must be an acceptable URL (25000).
[[nodiscard]] lc::ErrCode RenameItem(HcmContext* context, std::uint32_t id,
                                     const std::string& name);

// The marker runs of a story as the palette reads them: the run's length, whether it carries a
// marker (kind 1) at its last character, the marker's subtype and id.
struct MarkerRunView {
    std::int32_t length = 0;
    bool marker = false;
    std::uint8_t subtype = 0;
    std::int32_t id = -1;
};
inline constexpr std::uint8_t kMarkerIndexFirst = 2;   // 2-7: the book index's markers
inline constexpr std::uint8_t kMarkerLinkEnd = 8;
inline constexpr std::uint8_t kMarkerLinkStart = 9;
inline constexpr std::uint8_t kMarkerTextAnchor = 10;
inline constexpr std::uint8_t kMarkerLinkLast = 12;   // 11 and 12: further bound link markers

// The marker runs of the story, in order; empty when it has none or they cannot be read.
struct StoryStorage;
[[nodiscard]] std::vector<MarkerRunView> ReadMarkerRuns(StoryStorage* storage);

// A character put into the story (delta 1) or taken out of it (-1) at a position.
struct MarkEdit {
    std::int32_t position = 0;
    std::int32_t delta = 0;
};

// Marks [first, last) of the open writable story: an anchor marker (10) put in at `first`, or,
// asSource, a link-start marker (9) at `first` and a link-end marker (8) after the range's last
// character, with the given formatting (TypeSpec, ParaSpec, TabSpec records). *made names the
// anchor or the link start {33, story, marker id}. A story holding index markers takes no link
// markers (kErrStoryCannotLink); a caret takes no link source (kErrNoLinkableSelection).
// A link source over a range that holds markers of other links, or that lies inside a link,
// needs the story's hyper-content `context` (without it kErrNoLinkableSelection, nothing
// changed): the links met become one link over the range's text that keeps the items, and so
// the destination, of the first of them (a link holding the range shrinks to it); the further
// links' items are removed. *edits (optional) gets every character put in or taken out, in
// order, so that a caller's selection can follow.
[[nodiscard]] lc::ErrCode MarkTextForLink(StoryStorage* storage, bool asSource,
                                          std::int32_t first, std::int32_t last,
                                          const std::uint8_t* typeSpec,
                                          const std::uint8_t* paraSpec,
                                          const std::uint8_t* tabSpec, LinkRef* made,
                                          HcmContext* context = nullptr,
                                          std::vector<MarkEdit>* edits = nullptr);

// The text sources {33, story, marker id} that the range [first, last) touches, in the order
// of the story, the same source twice in a row once: a link whose start (9) lies before the
// range's end and whose end (8, the next one after its start) lies at or after its start, and
// an anchor (10) inside the range. An insertion point (first == last) between a link's two
// markers touches that link.
[[nodiscard]] std::vector<LinkRef> TextSourcesInRange(const std::vector<MarkerRunView>& runs,
                                                      std::int32_t storyId, std::int32_t first,
                                                      std::int32_t last);

// The items on the sources: every one marked (HcmItem::marked), the others' marks cleared.
// Answers the one item found, or 0 when none or more than one was found (the hyperlink of a
// source counts before its destination).
[[nodiscard]] std::uint32_t MarkItemsOfSources(HcmContext* context,
                                               const std::vector<LinkRef>& sources);
