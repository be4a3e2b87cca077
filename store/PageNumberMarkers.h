// Two publication-wide refreshes of the current publication: every story character that shows
// the page number is marked for recomposition after the page numbering changed, and the
// current type and paragraph specifications, the style list's selection and its "+" mark
// follow the text selection after it or the tool changed.
//
//   // after pages were renumbered, inserted or removed:
//   if (lc::ErrCode err = RefreshPageNumberMarkers(); err != lc::kNoErr) return err;
//   // after the selection or the tool changed:
//   lc::IgnoreCode(RefreshCurrentSpecs(), "the style list shows what it can");
//
// Both reach code of folders above store/ that is not built yet (story storage, the story
// editor, the layout view, the text selection, the style list and the palettes). Until those
// folders register service entries for it, the refreshes call them through the two hook
// tables below, which the folders (and tests) install. The defaults say what the refresh does
// without them.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <cstddef>
#include <cstdint>

// The character that stands for the current page number in story text.
inline constexpr std::uint8_t kPageNumberChar = 24;

// Story records (type 26): the list id of the story's character stream, 16 bits (-1: none).
inline constexpr std::size_t kStoryCharListAt = 4;
// The character stream's record type: one byte of text an element.
inline constexpr std::uint8_t kStoryCharRecordType = 13;

// ---- Page-number markers ---------------------------------------------------------------------

// What the marker refresh needs of story storage and the story editor.
struct PageNumberMarkerHooks {
    // text/: the story open as the current story, -1 when none is (no story id, or no open
    // storage). Default: -1, since no story storage can be open before text/ installs it.
    std::int32_t (*currentStoryId)();
    // text/: closes the current story's storage; opens story `storyId` again, writable, as
    // the current story. Default: kErrServiceMissing (never called while currentStoryId
    // answers -1).
    lc::ErrCode (*closeCurrentStory)();
    lc::ErrCode (*reopenCurrentStory)(std::int32_t storyId);
    // edit/: opens story `storyId` of `store` writable, marks `length` characters from
    // `start` for recomposition and closes the story again. Default: kErrServiceMissing, so a
    // publication whose text shows a page number cannot be refreshed without it.
    lc::ErrCode (*invalStoryRange)(HSTORE store, std::int32_t storyId, std::int32_t start,
                                   std::int32_t length);
    // storyeditor/: whether a story editor window is the active window. Default: false.
    bool (*isStoryEditorActive)();
};

// The table the marker refresh calls now: the installed one, or the defaults.
const PageNumberMarkerHooks& GetPageNumberMarkerHooks();
// The default table, for a caller that replaces some entries only.
PageNumberMarkerHooks DefaultPageNumberMarkerHooks();
// Installs a copy of `hooks`; null restores the defaults. kErrRefused, the hooks unchanged,
// for a table with a null entry.
[[nodiscard]] lc::ErrCode SetPageNumberMarkerHooks(const PageNumberMarkerHooks* hooks);

// Marks every page-number character of every story of the current publication for
// recomposition, then recomposes what was marked.
//   1. A story open as the current story is closed first; while a story editor is active the
//      open publications' files are flushed (FlushOpenPubFiles).
//   2. The stories list is walked and each story's character stream with it, read-only. At
//      each page-number character both lists are closed, the character is marked
//      (invalStoryRange, one character), and the walk goes on after it: the story is found
//      again by its id, so a story that went away ends the walk.
//   3. When anything was marked the marked stories are recomposed (ComposeServices::
//      recomposeStories, flag 0); the story closed in step 1 is opened again.
// The first error ends the walk and is answered; step 3's reopening is done all the same.
// kErrRefused when no publication is current; kErrServiceMissing, nothing done, while the
// compose table is not registered; kErrStoreWrongType for a story whose character stream is
// not a list of one-byte records (a damaged file). A story without a character stream is
// passed over. Marks already made stay when a later one fails.
[[nodiscard]] lc::ErrCode RefreshPageNumberMarkers();

// ---- Current specifications --------------------------------------------------------------

// The styles-palette selection cache's and the marked style's "none".
inline constexpr std::int32_t kNoMarkedStyle = -6;
// The name-list entry flag that shows a style with "+": the selection differs from it.
inline constexpr std::uint16_t kStyleModifiedFlag = 0x0004;
// ParaSpec byte 6: the paragraph's style key (32 bits; -1 no style).
inline constexpr std::size_t kParaSpecStyleKeyAt = 6;

// What the spec refresh needs of the views, the text selection, the story editor, the style
// list and the palettes. Specs and masks are kTypeSpecSize and kParaSpecSize bytes
// (TextSpecSizes.h); a mask field is all ones where the field is the same over the whole
// selection. Default of every entry: kErrServiceMissing (false, -6 or nothing for the entries
// that answer no code), so that the refresh changes nothing until the folders install them.
struct CurrentSpecHooks {
    // view/: whether a publication's layout view is the front window.
    bool (*isLayoutViewFront)();
    // text/: the layout selection's specifications for the tool state (the typing
    // attributes in the text tool states).
    lc::ErrCode (*getLayoutTypeSpec)(std::int16_t toolState, std::uint8_t* spec,
                                     std::uint8_t* mask);
    lc::ErrCode (*getLayoutParaSpec)(std::int16_t toolState, std::uint8_t* spec,
                                     std::uint8_t* mask);
    // storyeditor/: the front story editor's selection, and its story's open storage (an id,
    // never 0 on success).
    lc::ErrCode (*getStoryEdSelection)(std::int32_t* start, std::int32_t* end);
    lc::ErrCode (*getCurrentStoryStorage)(std::uint32_t* storage);
    // text/: the specifications of the run at `start` of the storage's text with the masks
    // over [start, end).
    lc::ErrCode (*getRangeTypeSpec)(std::uint32_t storage, std::int32_t start, std::int32_t end,
                                    std::uint8_t* spec, std::uint8_t* mask);
    lc::ErrCode (*getRangeParaSpec)(std::uint32_t storage, std::int32_t start, std::int32_t end,
                                    std::uint8_t* spec, std::uint8_t* mask);
    // text/: the current publication's style name list as the styles palette shows it: the
    // key it has selected (kNoMarkedStyle: none), selecting a style or none, setting or
    // clearing entry flag bits of a style, and whether the selection's formatting differs
    // from the style (storyEditor: the story editor's selection, else the layout's).
    std::int32_t (*selectedStyleKey)();
    lc::ErrCode (*selectNameInList)(std::int32_t key);
    lc::ErrCode (*selectNoneInNameList)();
    lc::ErrCode (*setNameListFlags)(std::int32_t key, std::uint16_t bits, bool set);
    bool (*selectionDiffersFromStyle)(std::int32_t key, const std::uint8_t* typeSpec,
                                      const std::uint8_t* typeMask, const std::uint8_t* paraSpec,
                                      const std::uint8_t* paraMask, bool storyEditor);
    // palettes/: the specification palette shows the selection again, when it is open.
    void (*refreshSpecPalette)();
};

const CurrentSpecHooks& GetCurrentSpecHooks();
CurrentSpecHooks DefaultCurrentSpecHooks();
// As SetPageNumberMarkerHooks.
[[nodiscard]] lc::ErrCode SetCurrentSpecHooks(const CurrentSpecHooks* hooks);

// The style marked with "+" now (kNoMarkedStyle: none), and forgetting it when the style list
// is bound anew (its entries, and their marks, are then those of another list).
std::int32_t MarkedStyleKey();
void ForgetMarkedStyle();

// Brings the style list and the specification palette in line with the current selection:
//   1. The selection's TypeSpec and ParaSpec with their masks: the layout view's for the tool
//      state when it is in front (ToolsServices::toolState), else the story editor's selection
//      in its story's storage.
//   2. A style key the same over the whole selection is selected in the style list (unless the
//      list has it selected already); a mixed one selects none.
//   3. The "+" mark: a uniform key other than -1 whose style the selection's formatting differs
//      from carries it; the style marked before loses it when it is another or no longer
//      differs. When a mark changed, step 2's selection is made again (the renamed row may
//      have lost it).
//   4. The specification palette is refreshed.
// A failure in step 1 ends the refresh with its code, nothing changed; kErrServiceMissing when
// the tools table is not registered. Steps 2 to 4 run to the end; the first failure among
// them is answered.
[[nodiscard]] lc::ErrCode RefreshCurrentSpecs();
