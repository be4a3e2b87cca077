// Groups of page objects: the header, member and end records that make a group inside one
// object list, the group and ungroup commands with their undo and plug-in events, the passes
// that keep groups consistent after edits (bounds, page-side bits, members that drifted apart,
// empty groups), the availability of the group commands, and the selection remembered across
// a refresh of the page's lists.
//
// A group is no container record. It is a run of the object list, in stacking order:
//
//   header    kind 14, word 40 = kGroupHeaderWord; its key is the group key and its group key
//             (220) its own key; bytes 32-35 the key of the end record; second flag word
//             kSeg2GroupMember set, kSeg2GroupSelected clear; bounds the union of the members'
//             bounds when it was made; wrap mode 1 (none), wrap option 8, word 4 = 0; the
//             group's layer; content and frame keys -1; bytes 42-45 (the group's transform) -1
//   members   in their stacking order: group key = the group key, kSeg2GroupMember set; a
//             frame's content (in the frame-content list) carries the same key and bits
//   end       kind 14, word 40 = kGroupEndWord; group key = the group key; bytes 32-35 its own
//             key; kSeg2GroupMember and kSeg2GroupSelected set when made; its bounds are the
//             group's current bounds (kept by RecalcGroupBounds and SelectGroup)
//
// A selected group is a header with kSegSelected and kSegHandlesShown and members with
// kSeg2GroupSelected and no selection of their own. Groups do not nest: grouping a selection
// that holds groups dissolves them into the new one.
//
// Every walk here reads a damaged list without harm: a header without an end record groups
// only the records right after it that carry its key, an end record no header opens and a
// member whose key names no header belong to no group; none of them is ever taken for
// another group's record. A header marked deleted opens no group.
//
//   if (lc::ErrCode err = GroupSelection(0); err != lc::kNoErr) ShowAlert(err);
//   ... later, Edit > Undo runs the hook that GroupSelection installed through the tools.
//
// The operations work on the current publication's current page (CurrentPub(), PubContext.h)
// unless they take a context. They reach the folders above through store/Services.h: each
// names the tables it asks for, asks before it changes anything and answers
// kErrServiceMissing while one is not registered.
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "store/PubContext.h"
#include "store/Segment.h"

#include <cstddef>
#include <cstdint>

// ---- Records ----------------------------------------------------------------------------------

// A group's text-wrap option byte (15) when it is made; its wrap mode (14) is 1, no wrap.
inline constexpr std::uint8_t kGroupWrapOption = 8;
// The wrap mode of a record whose own boundary is a polygon.
inline constexpr std::uint8_t kWrapModePolygon = 8;

// The walks, as combinations of PubContext.h's flags: every object and group record of the
// page; the group records alone; and the objects, groups and frame contents.
inline constexpr std::uint16_t kGroupWalkObjects = kWalkObjects | kWalkGroups;
inline constexpr std::uint16_t kGroupWalkGroups = kWalkGroups;
inline constexpr std::uint16_t kGroupWalkWithContents =
    kWalkObjects | kWalkGroups | kWalkFrameContent;
static_assert(kGroupWalkObjects == 257 && kGroupWalkGroups == 256 &&
              kGroupWalkWithContents == 769);

// ---- Alerts, dialogs, undo ------------------------------------------------------------------

// The command is not available: nothing to group, a member selected inside its group, or a
// single group with the no-ask flag.
inline constexpr lc::ErrCode kAlertGroupNotAvailable = 7215;
// The selection mixes objects with and without first-word bit 0x2000 and the no-ask flag
// forbids the question.
inline constexpr lc::ErrCode kAlertGroupMixedStates = 7247;
// The question asked instead, its preset answer and the answers that matter: Cancel stops,
// kGroupDialogKeep gives the new group the bit.
inline constexpr std::int16_t kGroupMixedDialog = 85;
inline constexpr std::int16_t kGroupDialogKeep = 7;
inline constexpr std::int16_t kDialogCancel = 2;

// The kinds and Undo item strings of the one-level undo (the Redo text is the next string).
inline constexpr std::int16_t kUndoKindGroup = 5;
inline constexpr std::int16_t kUndoKindUngroup = 6;
inline constexpr std::int16_t kUndoStringGroup = 10261;
inline constexpr std::int16_t kUndoStringUngroup = 10263;

// The availability queries of CanGroupOrUngroup and the two commands query 56 asks about.
inline constexpr std::int16_t kQueryCanGroup = 54;
inline constexpr std::int16_t kQueryCanUngroup = 55;
inline constexpr std::int16_t kQueryCanSetSharedBit = 56;
inline constexpr std::int16_t kCommandSetSharedBit = 1549;
inline constexpr std::int16_t kCommandClearSharedBit = 1550;

// ---- Plug-in events ---------------------------------------------------------------------

// Sent with no data after a group was made or taken apart.
inline constexpr std::int32_t kEventGroupsChanged = 74;
// Sent for a group taken apart (code 1) and for a group header freed at the end of the undo
// (code 3), with a GroupSelectionEvent. (A new group sends kEventObjectStored with
// kGroupStoredCode, ObjectRecords.h.)
inline constexpr std::int32_t kEventGroupSelection = 88;
inline constexpr std::int16_t kGroupEventUngrouped = 1;
inline constexpr std::int16_t kGroupEventFreed = 3;

#pragma pack(push, 1)
// The data block of kEventGroupSelection, 14 bytes:
//   offset  size  meaning
//   0       2     code: kGroupEventUngrouped or kGroupEventFreed
//   2       8     the header's place: list id, index, walk state (SEGPOS)
//   10      4     the header's key
struct GroupSelectionEvent {
    std::int16_t code;
    SEGPOS pos;
    std::int32_t key;
};
#pragma pack(pop)
static_assert(sizeof(GroupSelectionEvent) == 14);
static_assert(offsetof(GroupSelectionEvent, pos) == 2 && offsetof(GroupSelectionEvent, key) == 10);

// ---- The commands ------------------------------------------------------------------------

// Groups the selection of the current page: the selected objects and the members of the
// selected groups become the members of one new group, selected, in the layer of the last of
// them, just after the last object of that layer; the selected groups are dissolved into it
// (their records marked deleted until the undo record becomes final). noAsk 1 (a plug-in
// command) never asks. Refusals, with nothing changed: kAlertGroupNotAvailable for no
// selection, for a member selected inside its group, and with noAsk for a lone group;
// kAlertGroupMixedStates with noAsk when only some objects carry first-word bit 0x2000;
// kErrHyperContentRefused (Services.h) when the hyperlinks may not change. A lone selected
// group without noAsk, and Cancel in the dialog kGroupMixedDialog, answer kNoErr with nothing
// changed. A store error while the group records are inserted is answered, the header taken
// out again. Installs the undo (kUndoKindGroup) and sends kEventGroupsChanged, then
// kEventObjectStored with kGroupStoredCode. The tools, shell, hyperlinks and plug-ins tables.
[[nodiscard]] lc::ErrCode GroupSelection(std::int16_t noAsk);
// Takes every selected group of the current page apart: the former members become selected
// objects; the header and end records are marked deleted until the undo record becomes final.
// kErrHyperContentRefused, with nothing changed, when a group's hyperlinks may not change;
// kNoErr with nothing changed when no group is selected. Sends kEventGroupSelection (code 1)
// for each group, then kEventGroupsChanged, and installs the undo (kUndoKindUngroup). The
// tools, hyperlinks and plug-ins tables.
[[nodiscard]] lc::ErrCode UngroupSelection();

// Selects the whole group whose header has the key `groupKey`, in ctx's object list: the
// header is selected with handles, the members lose their own selection (their handles are
// erased), carry the key and kSeg2GroupMember | kSeg2GroupSelected (frame contents too), and
// the end record, no longer deleted, takes the members' bounds. `it` is the walk used and is
// ended on return. kErrRefused, nothing changed, when no live header has the key or ctx or it
// is null. The tools table.
[[nodiscard]] lc::ErrCode SelectGroup(PUBCONTEXT* ctx, SEGITER* it, std::int32_t groupKey);
// Deselects that group: the header loses its selection, members and frame contents keep the
// key and kSeg2GroupMember and lose kSeg2GroupSelected, the end record loses its deleted bit
// and kSeg2GroupSelected. kErrRefused as SelectGroup.
[[nodiscard]] lc::ErrCode DeselectGroup(PUBCONTEXT* ctx, std::int32_t groupKey);

// The second half of making a group, and the whole of making it again: the header `headerKey`
// is selected with handles and no longer deleted, and names `endKey`; every record between it
// and the end record joins the group (group key, kSeg2GroupMember, kSeg2GroupSelected, the
// stored bits onPasteboard and onLeftPage; frame contents too, without kFrameHolderSelected)
// except group records, which are dissolved (marked deleted, their hyperlink removed, the text
// their wrap affected marked); the end record is no longer deleted. Then text wrap, the
// groups' bounds (UpdateGroupBounds without redraw) and, with mergeHyperlinks, the hyperlink
// data collected for the group attached to it. *outPos (may be null) the header's place.
// kErrRefused, nothing changed, unless headerKey names a header and endKey an end record of
// the same group after it; a code of the hyperlinks after everything else was done. `it` is
// the walk used, ended on return. The tools and hyperlinks tables.
[[nodiscard]] lc::ErrCode FinishGroup(PUBCONTEXT* ctx, SEGITER* it, std::int32_t headerKey,
                                      std::int32_t endKey, SEGPOS* outPos, bool onPasteboard,
                                      bool onLeftPage, std::uint32_t hyperlinkData,
                                      bool mergeHyperlinks);

// ---- Keeping groups consistent ------------------------------------------------------------

// Brings the end record of every group of ctx's object list up to date (RecalcGroupBounds);
// with redraw the groups that changed are redrawn. Text wrap is recomputed when one changed.
// *changed (may be null) whether any did. The tools table.
[[nodiscard]] lc::ErrCode UpdateGroupBounds(PUBCONTEXT* ctx, std::int16_t redraw, bool* changed);
// One group: the bounds of its live members (not deleted, no group record) are united; members
// whose group key is not the header's key take it (the header too); a group without a live
// member has its end record marked deleted (word 0 bits 8-11 and kSeg2GroupSelected cleared,
// kSeg2RememberedSelection set) and counts as changed unless it was deleted already; otherwise
// the end record takes the header's key, its own key at byte 32 and the united bounds
// (UpdateGroupWrap), and the group counts as changed when those differ from its bounds.
// kErrRefused, nothing changed, unless the keys name a header and its end record after it with
// no other live header between. `it` is the walk used, ended on return. The tools table.
[[nodiscard]] lc::ErrCode RecalcGroupBounds(SEGITER* it, PUBCONTEXT* ctx, std::int32_t headerKey,
                                            std::int32_t endKey, bool* changed,
                                            std::int16_t redraw);
// Gives the group record `seg` (element `index` of `list`, read there; seg may point at it or
// at a copy) the bounds newBounds. A record whose wrap mode is kWrapModePolygon has the text
// its wrap affects marked at the old and at the new bounds; with redraw a selected record is
// redrawn. The caller recomputes the page's text wrap. kErrRefused for a null seg or list; the
// store's code when the element cannot be written. The tools table.
[[nodiscard]] lc::ErrCode UpdateGroupWrap(const SEGMENT* seg, ShortRect newBounds,
                                          std::int16_t redraw, HSTORELIST list,
                                          std::int32_t index);
// Mode 1: every group of ctx's object list without a live member other than group records is
// dissolved: its live records leave it (group key -1, kSeg2GroupMember, kSeg2GroupSelected and
// kSeg2LeftPage cleared) and its group records are marked deleted, deselected, and lose their
// wrap boundary and transform after the text their wrap affected was marked; so are group
// records that belong to no group (an end record whose header is gone). Mode 2: each
// group's stored on-pasteboard bit (kSeg2OnPasteboard, of every record and frame content) is
// set to whether all its live members lie on the pasteboard; text blocks are reassigned to
// their page. Text wrap is recomputed when anything changed. `other` names the frame-content
// list to use (null: ctx's). kErrRefused for another mode or a null ctx. The tools table.
[[nodiscard]] lc::ErrCode RefreshGroups(PUBCONTEXT* ctx, PUBCONTEXT* other, std::int16_t mode);
// Moves the selected members of every unselected group of the current page together, in their
// order, to the top of their group (toTop) or to its bottom, just after the header, so that the
// stacking commands move them inside their group. Groups whose selected members are already
// there are left as they are. The store's code of a move; the marks are cleared either way.
[[nodiscard]] lc::ErrCode GatherGroupMembers(std::int16_t toTop);
// For every group of list `listId` of `store`: whether any live member lies on the left page
// (IsSegBoundsOnLeftPage) is written into kSeg2LeftPage of every record of the group and of the
// frame contents (those of the current publication's frame-content list, when `store` is the
// current one), and text blocks are reassigned to their page. kErrStoreWrongType for a list of
// another record type; the store's code.
[[nodiscard]] lc::ErrCode SetGroupLeftPageBits(HSTORE store, std::int16_t listId);

// ---- Availability ---------------------------------------------------------------------------

// Whether a group command is available for the current page's selection: kQueryCanGroup (no
// member selected inside its group, and a selected object or more than one selected group),
// kQueryCanUngroup (a selected group), kQueryCanSetSharedBit with kCommandSetSharedBit (a
// selected object or group lacks first-word bit 0x2000) or kCommandClearSharedBit (one has
// it). Any other query or command, no publication, or a store error: false.
[[nodiscard]] bool CanGroupOrUngroup(std::int16_t query, std::int16_t command);
// A selected text block (kind 1, selected itself or through its group) on the current page.
[[nodiscard]] bool AnyTextBlockSelected();

// ---- Selection kept across a refresh -------------------------------------------------------

// Commits the publication and enters the current page again, keeping the selection:
// RememberSelection, CommitPub under the tools' tool state (which leaves the page and so
// deselects), OpenPageLists with the current page number and master bit, and
// RestoreRememberedSelection wherever the page is open again (a commit that failed after
// leaving the page enters it again itself). The first error is answered. kErrServiceMissing,
// nothing marked, without a table the commit or the entry needs.
[[nodiscard]] lc::ErrCode CommitKeepingSelection();
// The same around reopening the publication's store (ReopenPubStore): what the last commit
// kept marked (CommitKeepingSelection) comes back selected, the tool state acting when it
// does, and a view that fits the spread (kind 7) is fitted again. The reopening's error, or
// kErrServiceMissing with nothing done without the tools or view table.
[[nodiscard]] lc::ErrCode ReopenKeepingSelection();
// Before an operation whose undo is a return to the publication as it is now: the selection
// is marked kept (RememberSelection) and the publication committed as a checkpoint whose
// revert is RestoreSelectionCheckpoint; the page is entered again with its selection, the
// tool acting. The first error; kErrServiceMissing, nothing marked, without the tools or view
// table.
[[nodiscard]] lc::ErrCode CheckpointSelection();
// The checkpoint's revert: the store reopened at it with the selection it kept
// (ReopenKeepingSelection), the tool word given the tool state that leaves, the view redrawn.
void RestoreSelectionCheckpoint(std::int16_t* toolState);
// After the operation succeeded: the kept marks cleared everywhere.
[[nodiscard]] lc::ErrCode ClearCheckpointMarks();
// Marks every selected object and group of the current page with kSeg2RememberedSelection
// and clears the mark everywhere else (frame contents too). The store's code.
[[nodiscard]] lc::ErrCode RememberSelection();
// Every marked record loses the mark and, unless it was deleted since, is selected again with
// handles; a marked header selects its group's members (kSeg2GroupSelected) and a marked
// frame its content (kFrameHolderSelected). The store's code.
[[nodiscard]] lc::ErrCode RestoreRememberedSelection();
// Clears kSeg2RememberedSelection on every record of the current page and its frame contents.
[[nodiscard]] lc::ErrCode ForgetRememberedSelection();
// After a publication is opened on its current page: the objects it was saved with selected
// stay selected, and so do those a commit kept marked (RestoreRememberedSelection); the page
// record's selection flags (kPageHasSelection, kPageSelectionFramed) then say whether any
// object, and any inside a frame, is selected, and with one selected an object tool's
// *toolState (6-29) takes its acting, odd form, so that the selection can be deleted or
// clicked away. Null toolState: kErrRefused, nothing changed. The store's code.
[[nodiscard]] lc::ErrCode AdoptOpenedSelection(std::int16_t* toolState);
