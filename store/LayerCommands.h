// Layer commands: the operations behind the layers palette and its menu -- new layer, the
// options of one or several layers, deleting and merging layers, the layer order, showing,
// hiding, locking and unlocking groups of layers, deleting unused layers, moving or copying
// the selection to another layer, and making layers editable before objects land on them.
//
// They work on the current publication through the layer records and stacking operations of
// store/Layers.h. Operations that act on several layers take a list of layer keys ended by 0.
// With tool state 1 (nothing open) the current state holds the application defaults and only
// their layer records change: no pages, no commit, no undo.
//
// The dialogs (102-105) are run through the shell's runLayerDialog on the records below; the
// dialog procedures fill and read their items from them. Commands that change many pages
// commit the publication first and undo by reopening its store at that commit.
//
//   const std::int32_t keys[] = {layerKey, 0};
//   lc::ErrCode err = DeleteLayers(toolState, keys, 0);   // asks what becomes of the objects
//
// The tables of services each operation asks for are named beside it; a missing one answers
// kErrServiceMissing before anything changes.
#pragma once

#include "store/Layers.h"

#include "platform/base/ErrCode.h"

#include <cstdint>
#include <vector>

// ---- Dialogs, alerts and strings -------------------------------------------------------------

inline constexpr std::int16_t kLayerOptionsDialog = 102;    // record: LAYERREC
inline constexpr std::int16_t kLayersOptionsDialog = 103;   // record: LayersOptionsRecord
inline constexpr std::int16_t kDeleteLayersDialog = 104;    // record: DeleteLayersRecord
inline constexpr std::int16_t kUnusedLayerDialog = 105;     // record: UnusedLayerRecord

// Item ids of the dialogs.
inline constexpr std::int16_t kLayerItemName = 4;
inline constexpr std::int16_t kLayerItemShown = 5;
inline constexpr std::int16_t kLayerItemLocked = 6;
inline constexpr std::int16_t kLayerItemColor = 9;
inline constexpr std::int16_t kDeleteItemMove = 5;
inline constexpr std::int16_t kDeleteItemDelete = 6;
inline constexpr std::int16_t kDeleteItemTarget = 7;

inline constexpr std::int16_t kLayerButtonOk = 1;
inline constexpr std::int16_t kLayerButtonCancel = 2;
// Answers of dialog 105 while it asks.
inline constexpr std::int16_t kUnusedAnswerDelete = 2;
inline constexpr std::int16_t kUnusedAnswerDeleteAll = 3;
inline constexpr std::int16_t kUnusedAnswerStop = 4;

inline constexpr std::int16_t kAlertNewLayerFailed = 7371;
inline constexpr std::int16_t kAlertDefaultLayerKept = 7372;
inline constexpr std::int16_t kAlertLayerOpFailed = 7373;
inline constexpr std::int16_t kAlertBadLayerName = 7375;
inline constexpr std::int16_t kAlertSelectionNotMovable = 7378;
// The reason given with 7372.
inline constexpr std::int16_t kErrDefaultLayerUndeletable = 7351;
// Name errors of ValidateLayerName.
inline constexpr lc::ErrCode kErrLayerNameLength = 7352;
inline constexpr lc::ErrCode kErrLayerNameDash = 7354;
inline constexpr lc::ErrCode kErrLayerNameDefault = 7355;
inline constexpr lc::ErrCode kErrLayerNameInUse = 7356;
// Selection errors of CheckSelectionMovable.
inline constexpr lc::ErrCode kErrGroupMemberSelected = 7357;
inline constexpr lc::ErrCode kErrFrameContentSelected = 7358;
// The user kept a hidden or locked layer as it is.
inline constexpr lc::ErrCode kErrLayerNotMadeEditable = 6603;
// The question asked before a layer is made editable, with the layer's name; its answers.
inline constexpr std::int16_t kQuestionMakeLayerEditable = 68;
inline constexpr std::int16_t kAnswerMakeAllEditable = 6;
inline constexpr std::int16_t kAnswerKeepLayer = 2;

inline constexpr std::uint16_t kNewLayerNameString = 11364;        // "...%d"
inline constexpr std::uint16_t kDeleteLayerTitleString = 11356;    // "...%s..."
inline constexpr std::uint16_t kDeleteLayersTitleString = 11357;
// The names of the layer colour pop-up: the 27 table colours and, after them, the custom one.
inline constexpr std::uint16_t kLayerColorNameStrings = 12910;
inline constexpr std::int16_t kLayerColorPopupCustom = 28;

// Undo menu strings of the commands that undo by reopening the store.
inline constexpr std::int16_t kUndoStringDeleteLayers = 10271;
inline constexpr std::int16_t kUndoStringDeleteUnused = 10272;
inline constexpr std::int16_t kUndoStringMergeLayers = 10273;
inline constexpr std::int16_t kUndoKindLayers = 14;

// ---- Dialog records ------------------------------------------------------------------------

// Dialog 103: what the layers being edited have in common. shown and locked are 0, 1 or 2
// (mixed: the layers differ); colorMixed marks a colour the layers do not share (their indexes
// differ, or one is custom). The dialog sets a bit of `changed` for every field the user
// changed, and may change the name only with `single`.
inline constexpr std::uint16_t kChangedShown = 0x0001;
inline constexpr std::uint16_t kChangedLocked = 0x0002;
inline constexpr std::uint16_t kChangedColor = 0x0004;
inline constexpr std::uint16_t kChangedName = 0x0008;
inline constexpr std::int16_t kCheckMixed = 2;
struct LayersOptionsRecord {
    LAYERREC layer{};               // the first layer; name and colour in and out
    std::int16_t shown = 0;
    std::int16_t locked = 0;
    bool colorMixed = false;
    bool single = false;
    char presentName[32] = {};      // with single: the layer's name before the dialog
    std::uint16_t changed = 0;
};

// One row of the target pop-up of dialog 104.
struct LayerChoice {
    std::int32_t key;
    char name[32];
};

// Dialog 104: its title, the layers the objects may move to, and what the user chose: item 5
// (move to choices[chosen]) or item 6 (delete them).
struct DeleteLayersRecord {
    char title[128] = {};
    std::vector<LayerChoice> choices;
    std::int16_t action = kDeleteItemMove;
    std::int32_t chosen = 0;
};

// Dialog 105: asks about one unused layer (mode 0; the answer is the dialog's), or reports how
// many layers were deleted (mode 11).
inline constexpr std::int16_t kUnusedModeAsk = 0;
inline constexpr std::int16_t kUnusedModeReport = 11;
struct UnusedLayerRecord {
    char name[32] = {};
    std::int16_t mode = kUnusedModeAsk;
    std::int32_t count = 0;
};

// ---- Names ---------------------------------------------------------------------------------

// Checks a layer name, trimming its leading and trailing spaces in place (name holds at least
// 32 bytes): 7354 for a leading "-", 7352 for an empty name or one of 32 characters or more,
// 7355 for the default layer's name (string 11351), 7356 for the name of an existing layer of
// the current publication (exact bytes); else kNoErr.
[[nodiscard]] lc::ErrCode ValidateLayerName(char* name);
// As ValidateLayerName, except that a name equal to `presentName` (the edited layer's own)
// passes 7356.
[[nodiscard]] lc::ErrCode ValidateEditedLayerName(char* name, const char* presentName);
// The first of string 11364's names, numbered from the layer count + 1 up, that is valid;
// name[0..32).
void MakeDefaultLayerName(char* name);

// The layers of the current publication in their order, without those of the 0-ended list
// `excluded` (may be null): what the target pop-up of dialog 104 shows.
[[nodiscard]] lc::ErrCode FillLayerPopup(const std::int32_t* excluded,
                                         std::vector<LayerChoice>* out);

// ---- Commands ------------------------------------------------------------------------------

// A new layer: named by MakeDefaultLayerName, shown, the next colour of the 27; unless
// `noDialog` dialog 102 edits it (Cancel: kNoErr, nothing added). It goes to the top of the
// order and becomes current; a failure shows 7371. Tools, palettes, shell.
[[nodiscard]] lc::ErrCode NewLayer(std::int16_t noDialog);

// Dialog 103 over the layers of `keys`; OK writes the changed fields into each layer (the name
// only when one layer other than the default layer was edited). Tools, palettes, shell.
[[nodiscard]] lc::ErrCode EditLayersOptions(const std::int32_t* keys);

// Deletes the layers of `keys`: unless `noDialog` or nothing is open, dialog 104 asks whether
// their objects move to another layer or are deleted. The default layer is kept (alert 7372
// with 7351 when it was the only one asked for). With a publication open it is committed
// first, and undo reopens the store at that commit. Tools, edit, palettes, shell, hyperlinks.
[[nodiscard]] lc::ErrCode DeleteLayers(std::int16_t toolState, const std::int32_t* keys,
                                       std::int16_t noDialog);
// Deletes one layer, its objects moved to `target` or deleted (target -1) on every page and
// master page; the default layer becomes current when the deleted one was.
[[nodiscard]] lc::ErrCode DeleteLayer(std::int32_t key, std::int32_t target);
// Moves the objects of the layers of `keys` to the current layer and deletes those layers (the
// default layer's record stays). Committed first; undo reopens the store.
[[nodiscard]] lc::ErrCode MergeLayers(const std::int32_t* keys);
// Moves the layer at index `from` of the order to index `to`, its objects re-stacked on the
// current page (and its master) and every page marked for re-sorting.
[[nodiscard]] lc::ErrCode MoveLayerInOrder(std::int32_t from, std::int32_t to);

// Flags of SetLayersFlags: every layer, or every layer not in the list; the shown bit (else the
// locked bit).
inline constexpr std::uint16_t kLayersFlagAll = 0x0001;
inline constexpr std::uint16_t kLayersFlagOthers = 0x0002;
inline constexpr std::uint16_t kLayersFlagShown = 0x0004;
// Show all / hide the others (with kLayersFlagShown), unlock all / lock the others (without).
[[nodiscard]] lc::ErrCode SetLayersFlags(const std::int32_t* keys, std::uint16_t flags);

// Whether no object of any page or master page is on layer `key` (true with nothing open).
[[nodiscard]] bool IsLayerEmpty(std::int32_t key);
// Deletes the layers no object uses, asking about each with dialog 105 unless `noAsk`, and
// reporting the count when it asked. Undo reopens the store.
[[nodiscard]] lc::ErrCode DeleteUnusedLayers(std::int16_t noAsk);

// 7357 when a selected group member on layer `key` of `list` is not a group record, 7358 when a
// selected object is a frame's content; else kNoErr.
[[nodiscard]] lc::ErrCode CheckSelectionMovable(std::int32_t key, HSTORELIST list);
// The selected objects of layer `from` to layer `to` (alert 7378 when they cannot move).
[[nodiscard]] lc::ErrCode MoveSelectionToLayer(std::int32_t from, std::int32_t to);
// A copy of the selection pasted onto layer `to`: copied to the clipboard and pasted back with
// paste-remembers-layers off for the paste, then as it was.
[[nodiscard]] lc::ErrCode CopySelectionToLayer(std::int32_t from, std::int32_t to);

// Before objects land on the current publication: layer `key` (or, with key -1, the layer
// each object of `objects` lands on) is made shown and unlocked when it is not editable,
// after question 68 (answered "all" once, it is not asked again). Cancel gives 6603. `source`
// is the publication the objects come from (its store; 0 the current one) and `sourceLayers`
// its layer list id.
[[nodiscard]] lc::ErrCode MakeLayersEditable(const std::vector<SEGMENT>* objects, HSTORE source,
                                             std::int16_t sourceLayers, std::int32_t key);

// Kept for the callers: nothing to tell.
void NotifyLayersChanged();
