// The frame commands and queries over the current page's selection: turning shapes into
// frames and back, what the selected frames are and hold, and their options, which with no
// frame selected are the publication's defaults for new frames.
//
//   FRAMEOPTS opts{};
//   if (lc::ErrCode err = GetFrameOptions(&opts, nullptr); err != lc::kNoErr) return err;
//   opts.vAlign = 1;                                    // centre the contents vertically
//   if (FrameOptsMoveContent(&opts)) ... ask before moving them ...
//   lc::ErrCode err = SetFrameOptions(&opts, nullptr);
//
// "Selected" is selected on its own or as a member of a selected group (IsSegmentSelected).
// Walks are over the page's object list (inline objects and frame contents are not
// selected objects). Redraws go through the tools table of store/Services.h.
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>

struct FRAMEOPTS;
struct SEGMENT;

// The selected frame shapes without flag 0x4000 and without a mask (bytes 226-229 zero), from
// the last backwards: a plain shape becomes an empty frame with the defaults (MakeEmptyFrame),
// an empty frame is taken out of its thread (RemoveFromThread, when it has a link) and becomes
// a plain shape again, a frame with content stays as it is. Every changed object is redrawn.
// kErrServiceMissing, nothing changed, without the tools; store codes pass up.
[[nodiscard]] lc::ErrCode ChangeToFrame();
// True when something is selected and every selected object is such a shape, either all of
// them plain shapes or all of them empty frames; *allFrames (may be null) is 1 for the latter,
// else 0.
bool CanChangeToFrame(int* allFrames);

// True when a frame is selected. *out (may be null; the walk then stops at the first frame):
// 4 for a square-cornered box, 5 for an ellipse, 12 for a polygon or a box with rounded
// corners, from the first selected frame; 255 when a later frame differs from the first in
// being a square-cornered box or not.
bool GetSelFrameShape(std::uint8_t* out);
// A selected frame carries flag 0x2000.
bool AnySelFrameMarked();
// The kind shared by the contents of the selected frames: 0 none (an empty frame), 1 also for
// an empty frame in a thread, 255 when they differ.
std::uint8_t GetSelFrameContentKind();

// One frame's options (nothing for a record that is not a frame), or with a null frame those
// of the selected frames, the first read and the others merged (MergeFrameOpts); with no frame
// selected the insets, alignments, fitting and proportional scaling come from the defaults and
// the other fields stay as the caller filled them. kErrRefused for a null opts.
[[nodiscard]] lc::ErrCode GetFrameOptions(FRAMEOPTS* opts, const SEGMENT* frame);
// Applies the options (ApplyFrameOpts) to one frame and redraws it; or with a null frame to
// every selected frame, each marked changed, redrawn and its content refitted
// (RefitFrameContent); with no frame selected the insets (each), alignments, fitting and
// proportional scaling that are not 255 become the publication's defaults. kErrRefused for a
// null opts or a record that is not a frame; kErrServiceMissing, nothing changed, without the
// tools.
[[nodiscard]] lc::ErrCode SetFrameOptions(const FRAMEOPTS* opts, SEGMENT* frame);

// The smallest bounds width and height among the selected frames; 32767 each when none is
// selected. Null outputs are not written.
void GetSelFramesMinSize(std::int16_t* minWidth, std::int16_t* minHeight);
// Whether applying the alignments and fitting of `opts` (its 255 fields taken from each frame)
// would move the content of a selected frame.
bool FrameOptsMoveContent(const FRAMEOPTS* opts);
