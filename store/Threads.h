// Thread links between frames, finding objects again by key, and the counterparts that keep a
// frame's text content visible among the page's objects.
//
// A thread is a chain of frames (boxes, ellipses, polygons with the frame bit) through which
// one story flows: each frame keeps a SEGREF to its previous and its next frame, and A's next
// link names B exactly when B's previous link names A. A reference's position is a hint; its
// key is authoritative, and SegmentAtRef repairs a stale position from the key.
//
//   SEGREF start = ...;                           // a frame of the chain
//   SEGITER it;
//   if (SEGMENT* last = FindThreadEnd(&start, &it, false, 0)) {
//       ... read the last frame; `start` now names it ...
//   }
//   EndSegIter(&it);                              // every answer is locked in `it`
//
// Functions that take a SEGITER start a walk on it (end any walk it holds first) and answer
// the frame locked there; the caller ends it. Every walk along links stops when it comes back
// to a frame it passed (a damaged file can hold a circle of links): the walk ends, an
// iterator's error word (or the code answered) is kErrThreadDamaged, and nothing is changed.
// The other functions keep no pointer across their own calls: they locate a frame, copy what
// they need, and locate it again before they write. Redrawing, alerts, story storage and
// composition go through the tables of store/Services.h, asked for before the first change.
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "store/PageSwitching.h"

#include <cstdint>

struct PUBCONTEXT;
struct SEGITER;
struct SEGMENT;
struct SEGREF;

// ---- Codes, alerts, events ------------------------------------------------------------------

// The alert of a refused thread link, and the reasons the refusals answer.
inline constexpr std::int16_t kAlertThreadRefused = 7402;
inline constexpr lc::ErrCode kThreadReasonLinked = 7403;     // a side to link is linked already
inline constexpr lc::ErrCode kThreadReasonSameEnd = 7404;    // both chains end in one frame
inline constexpr lc::ErrCode kThreadReasonNotText = 7407;    // a content that is not text
inline constexpr lc::ErrCode kThreadReasonBothFull = 7408;   // both chains hold content
inline constexpr lc::ErrCode kThreadReasonNoEnd = 7481;      // a chain's end cannot be found
// A link that would close a circle of links, or link a frame to itself: the same code as the
// reason "both chains end in one frame", which is what such a link amounts to.
inline constexpr lc::ErrCode kErrThreadCycle = kThreadReasonSameEnd;
// Following links came back to a frame already passed: the file's links are damaged.
inline constexpr lc::ErrCode kErrThreadDamaged = kErrStoreDamaged;
// The text cursor cannot follow a link (none there, or it leads to another kind of page).
inline constexpr lc::ErrCode kErrNoLinkedFrame = 5421;

// The position states FindSegByKey gives an object found in a page record's list, a master
// record's list and a story's inline-object list.
inline constexpr std::uint16_t kRefStatePageList = 0x0401;
inline constexpr std::uint16_t kRefStateMasterList = 0x0481;
inline constexpr std::uint16_t kRefStateInline = 0x0402;

// Turning to the page of an object sends the page-turn events of PageSwitching.h
// (kEventBeforePageTurn, kEventAfterPageTurn), the first with an ObjectPageEvent block.
#pragma pack(push, 1)
struct ObjectPageEvent {
    std::int32_t pageId;
    std::int32_t onMaster;
};
#pragma pack(pop)
static_assert(sizeof(ObjectPageEvent) == 8);

// The thread tool: its states, the frame handles it is clicked on, and the mark of a link
// started on a frame's next side (in the pending reference's state word).
inline constexpr std::int16_t kToolStateThread = 7;
inline constexpr std::int16_t kToolStateThreadLinking = 39;
inline constexpr std::int16_t kThreadHandleNext = 1;
inline constexpr std::int16_t kThreadHandlePrev = 17;
inline constexpr std::uint16_t kThreadLinkFromNext = 0x0800;

// RemoveFromThread flags: keep a text content, keep another content, keep the story's
// hyperlinks (and the story); all three: leave the content alone.
inline constexpr std::uint16_t kKeepTextContent = 0x0001;
inline constexpr std::uint16_t kKeepOtherContent = 0x0010;
inline constexpr std::uint16_t kKeepStory = 0x0100;

// ---- Links ------------------------------------------------------------------------------------

// Stores the old previous (next false) or next link into *old (when not null) and writes
// *value (null: a cleared link). Boxes, ellipses and polygons only.
void SetFrameLink(SEGMENT* seg, const SEGREF* value, SEGREF* old, bool next);
// Both links cleared.
void ClearFrameLinks(SEGMENT* seg);
// A usable link on that side; either side.
bool HasNextLink(const SEGMENT* seg);
bool HasPrevLink(const SEGMENT* seg);
bool IsThreaded(const SEGMENT* seg);

// Locates the frame at *frame (repairing *frame from its key), writes one link (value null: a
// cleared link), marks the record changed and redraws it. kErrRefused, nothing written, when
// the frame cannot be found; kErrServiceMissing without the tools table.
[[nodiscard]] lc::ErrCode SetFrameLinkAt(SEGREF* frame, const SEGREF* value, bool next);
// After `frame`'s record moved: writes its current reference (found by its key) into the
// opposite link of the frame its previous (next false) or next link names. kNoErr and nothing
// written when that link names nothing; kErrRefused when either frame cannot be found.
[[nodiscard]] lc::ErrCode RelinkNeighbour(const SEGMENT* frame, bool next);

// ---- Finding objects --------------------------------------------------------------------------

// The key of the object at the reference's position; -1 for an unusable reference.
std::int32_t GetSegKeyAtPos(const SEGREF* ref);
// 0 with *out = {list id, index, state, key} where the object with `key` lies: the current
// page (a walk of its objects, inline objects and groups), the lists of the page records
// (kRefStatePageList), of the master records (kRefStateMasterList), the inline-object lists
// of the stories (kRefStateInline). A group whose word at byte 40 is 1 is not accepted. 0xFFFF
// with all of *out zero when no list holds it (and for key -1 or no current publication).
std::uint16_t FindSegByKey(std::int32_t key, SEGREF* out);
// The frame at the reference, repairing the position from the key (*ref is rewritten then);
// null (walk ended) when the key is gone (*ref unchanged) or the object is no frame. The
// iterator is started here; the caller ends it.
SEGMENT* SegmentAtRef(SEGITER* it, PUBCONTEXT* ctx, SEGREF* ref);
// The id of the page whose list holds the object: the current page (*onMaster = 1 on a
// master-page view), kPasteboardPageId for the publication's pasteboard list, a page record's
// id or a master record's id (*onMaster = 1). 0, or 0xFFFF with both outputs untouched when
// no list holds the key.
std::uint16_t GetSegPageId(const SEGREF* ref, std::int32_t* pageId, std::int32_t* onMaster);
// Makes the object's page current. kNoErr, nothing sent, when it is on the current page, on the
// current spread's left page, on the current master or on the pasteboard. Otherwise event 41
// is sent with the page's record id and the master flag; a veto is kErrRefused with nothing
// changed. Then SwitchPage turns to the page (a master by its index in the master list) as a
// page turn the user sees (its own view size, the page icons refreshed), under the tools' tool
// state (a state the switch changed goes back to the tools), and event 42 follows, the switch
// having worked or not; its answer is not ours. The switch's error is answered. kErrRefused,
// nothing sent, when the object or its page cannot be found; kErrServiceMissing, nothing sent,
// without a table the turn needs. Every list handle of the publication changes with a turn:
// a context copied before it is stale.
[[nodiscard]] lc::ErrCode GoToObjectPage(const SEGREF* ref);

// ---- Following threads ------------------------------------------------------------------------

// The first frame of the chain (following previous links); *ref is updated to it. Null when
// the frame at *ref cannot be found, or (it->error kErrThreadDamaged) the links run in a circle.
SEGMENT* FindThreadStart(SEGREF* ref, SEGITER* it);
// Follows next links from the frame at *ref: which 0 to the last frame, 1 to the first
// following frame that holds content (else the last), 2 to the last frame before the first
// following frame that holds content. *ref is updated to the frame returned. With turnPage the
// frame's page is made current (GoToObjectPage) and *ref names the frame's place there; null,
// with the turn's code in it->error, when that fails. Null as FindThreadStart.
SEGMENT* FindThreadEnd(SEGREF* ref, SEGITER* it, bool turnPage, std::int16_t which);
// The frame named by the next (next true) or previous link of `frame` (a copy will do), located
// on the iterator; null when the link names nothing or the frame is gone.
SEGMENT* NextThreadFrame(const SEGMENT* frame, SEGITER* it, bool next);
// The end of the chain from this frame is an empty frame.
bool ThreadEndIsEmptyFrame(const SEGREF* ref);
// The frame and every frame after it in the chain are marked deleted (0x1000).
bool ThreadRestDeleted(const SEGREF* ref);
// The frame's next link names a frame marked deleted.
bool IsNextFrameDeleted(const SEGMENT* frame);
// The whole chain of a selected frame with text content is selected and free of 0x2000 (or
// the frame is not threaded).
bool IsWholeThreadSelected(const SEGMENT* frame);
// Walking back from the end of the frame's chain (over trailing empty frames, then while frames
// hold content), the frame whose text content has block-entry id `blockId`; true with *out
// naming it, false with *out untouched.
bool FindThreadFrameOfBlock(std::int32_t blockId, const SEGREF* frame, SEGREF* out);

// ---- Building and cutting threads -------------------------------------------------------------

// The checks of the thread tool before linking earlier -> later; kNoErr or the reason of the
// refusal (kThreadReason*), shown with alert 7402 unless quiet: kThreadReasonLinked when later
// has a previous or earlier a next link (with checkLinks); kThreadReasonNoEnd when a frame or
// a chain's end cannot be found; kThreadReasonSameEnd when both chains end in one frame (so
// also for one frame, or two of one chain); kThreadReasonNotText when a chain ends in a frame
// holding content that is not text; kThreadReasonBothFull when both chains hold content.
[[nodiscard]] lc::ErrCode CanThreadFrames(SEGREF* later, SEGREF* earlier, bool checkLinks,
                                          bool quiet);
// Links earlier -> later (later's previous link, earlier's next link; both frames size-clamped,
// their offset alignment reset, marked and redrawn) and moves text along: an empty later frame
// behind a chain holding text gets the story flowed on (FlowTextIntoThread); a later frame
// holding text has it reshaped to the frame. Both references are rewritten to the frames'
// current places. A flow happens on the page of the end of later's chain: that page is made
// current first (GoToObjectPage, with its events) and stays current. Text reshaped in a frame
// of another page is reshaped while that page is current for a moment (turned to and back
// without page-turn events). Refused with nothing changed: kErrThreadCycle for a frame linked
// to itself or a link that would close a circle; kThreadReasonLinked (no alert) when later
// already has a previous link or earlier a next link; kErrRefused when a frame cannot be found
// or a plug-in vetoes the turn to the chain's end; kErrThreadDamaged for a damaged chain; the
// hyper-content manager's kErrHyperContentRefused when the text another story holds at the end
// of later's chain may not go.
[[nodiscard]] lc::ErrCode ThreadFrames(SEGREF* later, SEGREF* earlier);
// Flows the pending story (CurrentPub().flow: story id and block index, set by the caller) into
// the chain of `frame`: the last frame is size-clamped and its offset alignment reset, becomes
// the pending template and frame, every frame of the chain loses its text content, another
// story the last frame held is deleted, and the story is recomposed into the frames with the
// compose-into-frames state set (cleared and the template restored afterwards). A chain that
// ends on another page has that page made current first (GoToObjectPage), and *ctx is filled
// again for it; a veto of the turn is kErrRefused with nothing changed. The hyper-content
// manager's refusal stops it before any change of the frames.
[[nodiscard]] lc::ErrCode FlowTextIntoThread(SEGREF* frame, PUBCONTEXT* ctx);
// Takes one frame out of its chain, joining its neighbours (flags kKeep*). A text content is
// removed (DeleteTextFrameContent) unless kKeepTextContent, and for an unthreaded frame its
// story's hyperlinks and story too unless kKeepStory; another content is freed and removed
// unless kKeepOtherContent; with freeContent what the frame itself owns is released (for a
// frame that is going away). Then the links are cleared, the frame redrawn and marked, the
// neighbours joined and the next frame's story block marked for recomposition. kErrRefused,
// nothing changed, when the frame cannot be found; ctx null: the current publication.
[[nodiscard]] lc::ErrCode RemoveFromThread(SEGREF* frame, std::uint16_t flags, bool freeContent,
                                           PUBCONTEXT* ctx);
// *found = a selected threaded frame without 0x2000 is on the page; with doIt every such frame
// is taken out of its thread, chain by chain from its start (RemoveFromThread).
[[nodiscard]] lc::ErrCode RemoveSelFromThread(bool doIt, std::uint16_t flags, bool freeContent,
                                              bool* found);
// Removes the text contents of the frame and of every frame before it in the chain, marking and
// redrawing them; with deleteStory the story is deleted; removed counterparts are purged.
[[nodiscard]] lc::ErrCode ClearThreadTextFrom(SEGREF* frame, bool deleteStory);
// Cuts the chain at the frame's next (nextSide) or previous side: the frames after the cut
// lose their text contents, the link is cleared on both frames, both are redrawn, and the text
// left before the cut is recomposed through its last block's counterpart. kNoErr, nothing
// changed, when that side is not linked.
[[nodiscard]] lc::ErrCode CutThreadAtFrame(SEGREF* frame, bool nextSide);
// Sets the recompose bits of the story storage and of the block entry of the frame's text.
// kNoErr, nothing asked, for a frame without a text content.
[[nodiscard]] lc::ErrCode MarkStoryBlockForRecompose(SEGMENT* frame, PUBCONTEXT* ctx);
// After the delete command marked the selection deleted: relinks the surviving frames of every
// chain around its deleted frames, reshapes their text and marks the first survivor after a
// change for recomposition; a deleted frame whose rest of chain is deleted takes its text with
// it; a story left without frames is deleted with its hyperlinks. kErrRefused after everything
// else was done when a surviving frame to reshape lies on another page.
[[nodiscard]] lc::ErrCode RepairThreadsAfterDelete(PUBCONTEXT* ctx);
// For composition: the text blocks that the story's block entries after `index` name are
// removed from the page's object list (redrawn, hyperlinks deleted; a counterpart takes its
// frame's content record with it) and the entries deleted in one change; the hyper-content
// manager's pending state is reset when any was removed.
[[nodiscard]] lc::ErrCode RemoveTrailingBlocks(std::int32_t storyId, std::int32_t index,
                                               PUBCONTEXT* ctx);

// ---- Copied frames ----------------------------------------------------------------------------

// Replaces ref's key by newKeys[i] where oldKeys[i] holds it (true), or clears the reference
// when no tables are given (true); false, ref unchanged, when the key is not in the table.
bool MapRefKey(SEGREF* ref, const std::int32_t* oldKeys, const std::int32_t* newKeys,
               std::int32_t n);
// After frames of `source` were copied into `copy`: rewrites the links of the copied threaded
// frames that the predicate accepts. A link to a frame copied along names its copy; a link to
// a frame not copied moves along that chain (in the source list) to the nearest copied frame,
// or is cleared. kErrRefused when the two lists hold different numbers of such frames (nothing
// written); kErrNoMemory for the key tables.
[[nodiscard]] lc::ErrCode RemapCopiedThreadLinks(HSTORELIST copy, HSTORELIST source,
                                                 StorePredicate predicate);

// ---- Text flow into frames ------------------------------------------------------------------

// What composition is told of the empty frame it composes into next. The composition record
// itself is composition's; these are the fields this folder fills.
struct FrameComposeRecord {
    std::int16_t width;         // the frame's interior (its base rectangle when transformed)
    std::int16_t height;
    ShortPoint position;        // the interior's top left
    std::int32_t blockIndex;    // the block entry composed next (the pending block index)
    std::int16_t flag;          // composition's own flag, kept as given
};
// Fills the pending text-block template (CurrentPub().flow) from the empty frame at *frame (its
// interior, or its base rectangle when it has a transform) and *record from the template and
// the pending block index; the pending frame becomes *frame. kErrRefused, nothing changed, for
// a frame that cannot be found or is not empty.
[[nodiscard]] lc::ErrCode ComposeIntoFrameThread(FrameComposeRecord* record, SEGREF* frame,
                                                 std::int16_t flag);

// ---- The thread tool and the text cursor ------------------------------------------------------
// The tool state is the tools table's, read-only here: these answer the state the tool takes
// next in *toolState (kToolStateThread after every refusal). The pending link source is kept in
// CurrentPub().flow.threadLinkSource.

// A click on a frame's handle (kThreadHandleNext or kThreadHandlePrev): in state 39 completes
// the link; on a linked side cuts the chain there; otherwise starts a link.
[[nodiscard]] lc::ErrCode ThreadToolClick(SEGREF* frame, std::int16_t handle,
                                          std::int16_t* toolState);
// Links the pending source and the clicked frame: handle 1 makes the clicked frame the earlier
// one, 17 the later. A clicked side already linked is refused (alert 7402, kThreadReasonLinked);
// CanThreadFrames decides the rest. The pending source is cleared.
[[nodiscard]] lc::ErrCode CompleteThreadLink(SEGREF* frame, std::int16_t handle,
                                             std::int16_t* toolState);
// Makes the frame the pending source (kThreadLinkFromNext on handle 1) and the state 39. A
// frame holding content that is not text is refused (alert 7402, kThreadReasonNotText).
[[nodiscard]] lc::ErrCode StartThreadLink(SEGREF* frame, std::int16_t handle,
                                          std::int16_t* toolState);
// With exactly one selected frame: the key of its next (next true) or previous frame, else -1.
// With doIt the selection is cleared, the linked frame's page turned to, the frame selected and
// *toolState = kToolStateThread; -1 when the page cannot be turned.
std::int32_t GoToLinkedFrame(bool next, bool doIt, std::int16_t* toolState);
// For the text cursor keys: *ref is replaced by the frame its forward or backward link names.
// kErrNoLinkedFrame when there is no link or the two frames lie on different kinds of page (or
// different masters); kErrRefused when the linked frame's page cannot be made current.
[[nodiscard]] lc::ErrCode MoveCursorToLinkedFrame(SEGREF* ref, bool forward);

// ---- Counterparts -----------------------------------------------------------------------------
// While counterparts are suspended (master-page operations moving objects between lists) every
// counterpart operation does nothing: pointers answer null, codes kNoErr.

void SetCounterpartsSuspended(bool suspended);
bool CounterpartsSuspended();

// The counterpart of a frame's text block, locked in `list`, when the block's link names that
// list; else null. Locking releases what the handle held before.
SEGMENT* LockSegCounterpart(const SEGMENT* text, HSTORELIST list);
// As LockSegCounterpart, creating the counterpart first (in the current page's object list,
// which `list` should be) when the text block has none.
SEGMENT* EnsureSegCounterpart(SEGMENT* text, HSTORELIST list);
// Creates the counterpart at the end of the page's object list and links both ways; the text
// block's page is reassigned first. `text` is a text content of the frame-content list (a
// record in the page list would move under the insertion): kErrRefused otherwise. Pointers
// into the page's object list are not valid afterwards. The caller marks text's list changed.
[[nodiscard]] lc::ErrCode CreateSegCounterpart(SEGMENT* text, PUBCONTEXT* ctx);
// Ensures the counterpart and writes the text block into it, keeping the counterpart's key and
// its own bytes 32-71 except 40, 41 and 46-47; optionally reassigns the text block's page
// first. kErrRefused when the counterpart cannot be made or found in `list`.
[[nodiscard]] lc::ErrCode SyncSegCounterpart(SEGMENT* text, HSTORELIST list, bool reassign);
// Copies the text block into its counterpart keeping the counterpart's key, its 0x2000 bit and
// its link words, and clears its frame flag bit 1. kErrRefused when there is no counterpart.
[[nodiscard]] lc::ErrCode CopySegToCounterpart(const SEGMENT* text, HSTORELIST list);
// The frame (locked in `list`) that holds the text whose counterpart this is; null otherwise.
SEGMENT* LockTextBlockFrame(const SEGMENT* counterpart, HSTORELIST list);
// Gives the counterpart of a frame's text block the vertical-text bit (set or cleared) and the
// recompose bit. kNoErr, nothing written, for a block without a counterpart.
[[nodiscard]] lc::ErrCode SetCounterpartTextVertical(const SEGMENT* content, bool vertical);
// Removes the text block's entry from its story's block list and the content record of the
// frame (DeleteFrameContentRec, its counterpart marked deleted). kErrRefused, nothing changed,
// for a frame without a text content. The caller marks the frame's list changed.
[[nodiscard]] lc::ErrCode DeleteTextFrameContent(PUBCONTEXT* ctx, SEGMENT* frame);
