// Text clips: a range of a story copied into a clipboard slot as a story of the slot's own
// (the slot then holds text), and such a slot's stories put back into text -- at the layout
// view's text selection, or as a new text block of their own. The layout view and the story
// editor share these, so that a copy in one pastes in the other.
//
//   if (lc::ErrCode err = CopyStoryRangeIntoSlot(source, start, end, slot); err != lc::kNoErr)
//       ...                                        // the slot is empty again
//   if (SlotHoldsText(slot)) err = InsertStoryAtSelection(*slot, &CurrentToolState());
#pragma once

#include "platform/base/ErrCode.h"
#include "store/PubContext.h"

#include <cstdint>
#include <memory>
#include <vector>

class ScratchStory;
struct StoryStorage;

// A new empty plain story of `ctx` (as clipboard stories are) held open by a scratch object;
// nothing is left in `ctx` on failure.
[[nodiscard]] lc::ErrCode MakeStoryHolder(const PUBCONTEXT* ctx, std::unique_ptr<ScratchStory>* out);

// [start, end) of `source`, with its formatting and anchored objects, as a new story of `slot`
// after the slot has been emptied; the slot then holds text. Nothing for an empty range (the
// slot stays empty). On failure the slot is emptied again and the code answered.
[[nodiscard]] lc::ErrCode CopyStoryRangeIntoSlot(StoryStorage* source, std::uint32_t start,
                                                 std::uint32_t end, PUBCONTEXT* slot);

// Whether `slot` holds copied text (and not page objects), and its stories in list order.
[[nodiscard]] bool SlotHoldsText(const PUBCONTEXT* slot);
[[nodiscard]] std::vector<std::int32_t> SlotStories(const PUBCONTEXT* slot);
// Whether `slot` holds copied text with a story to paste.
[[nodiscard]] bool SlotHasTextToPaste(const PUBCONTEXT* slot);

// The layout view's Copy in tool state 5: the selected text into `slot` (CopyStoryRangeIntoSlot).
[[nodiscard]] lc::ErrCode CopyTextToClipboardStory(PUBCONTEXT* slot);

// Paste while text is being edited (tool states 3-5): the stories of `slot` replace the text
// selection, with their formatting, as one undoable step (undo text kUndoStringInsertText);
// the caret stands after the inserted text and *state follows the change.
inline constexpr std::uint16_t kUndoStringInsertText = 10239;
inline constexpr std::uint16_t kRedoStringInsertText = 10240;
[[nodiscard]] lc::ErrCode InsertStoryAtSelection(const PUBCONTEXT& slot, std::int16_t* state);
