// Applying what the layout rules gave back: each object of the spread's facts takes the bounds
// the rules chose, with the program's own transform operations; nothing else on the page moves.
//
//   ClearSelection(toolState, -1);          // the user's selection plays no part
//   lc::ErrCode err = ApplyObjectFacts(spread);   // alert 8041 shown on failure
//
// An untransformed object is moved (OffsetSegment, pinned to the pasteboard) and then resized
// by its bottom-right handle (TransformSegment, WriteSegGeometry); a group is resized with its
// members (ResizeGroupTo); a turned or skewed object is scaled about its new centre
// (ScaleSegXformAbout). Unchanged bounds change nothing. Bounds outside the 16-bit page space
// are refused. The text wrap of the page follows once at the end.
#pragma once

#include "platform/base/ErrCode.h"
#include "tools/adjust/LayoutFacts.h"

#include <cstdint>

// The codes a failed application answers (the transform operations' 11, 12, 13 and any other).
inline constexpr lc::ErrCode kErrAdjustOutOfRange = 6637;
inline constexpr lc::ErrCode kErrAdjustTooSmall = 6635;
inline constexpr lc::ErrCode kErrAdjustTooLarge = 6636;
inline constexpr lc::ErrCode kErrAdjustFailed = 6638;

// The code of a failure of the transform operations as the adjustment reports it.
[[nodiscard]] lc::ErrCode AdjustErrorCode(lc::ErrCode err);

// Every object fact applied in turn; the first failure stops it, is shown as alert 8041 and
// answered (objects already done keep their new geometry: the caller reverts). When all went
// well, the text of the blocks the rules called dangling flows on (FlowDanglingText).
[[nodiscard]] lc::ErrCode ApplyObjectFacts(const SpreadFacts& spread);

// The index in the current page's object list of the last text block of story `storyId`
// (searched from the end), -1 when the page holds none.
[[nodiscard]] std::int32_t FindLastStoryTextBlock(std::int32_t storyId);

// The text left over by each dangling text block (an object fact with dangling 1) flows into
// the columns its side gained: for each column from the old count to the new one, a new text
// block of the story from the block's top to the side's bottom margin, threaded after the
// story's last block, until the story's text is all placed. A side whose columns run down the
// page, or a block that no longer ends its thread, takes nothing. The first composition
// failure is answered (the caller reverts).
[[nodiscard]] lc::ErrCode FlowDanglingText(const SpreadFacts& spread);
