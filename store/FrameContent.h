// Work on frames and their contents that the page-object accessors call: turning a frame for
// vertical text, aligning and refitting its content, and the counterpart of its text.
//
// FIXME: frames, the fitting of their content and text-block counterparts are not built yet.
// Until they are, each of these changes nothing and answers kNoErr; what the callers write
// into the records (the refit bit 0x0008 of the frame flags, the recompose bit of the content)
// still says what is owed, so the fitting code can catch up when it comes.
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>

struct PUBCONTEXT;
struct SEGMENT;

// Turns a frame's transform by `angle` thousandths of a degree (270000 or -270000) for
// vertical text; a full turn is 360000 and an identity result drops the transform. A code
// other than kNoErr stops the change of direction before anything is written.
[[nodiscard]] lc::ErrCode TurnFrameForVertical(SEGMENT* frame, std::int32_t angle);

// Places a frame's content by the frame's alignment options.
[[nodiscard]] lc::ErrCode AlignFrameContent(SEGMENT* content, SEGMENT* frame);

// Fits a frame's content again after the frame changed; the content is looked up when
// *content is null, and *frame is updated when the frame's record moved.
[[nodiscard]] lc::ErrCode RefitFrameContent(SEGMENT** frame, SEGMENT** content, PUBCONTEXT* ctx,
                                            std::int16_t flag);

// Gives the counterpart of a frame's text block (bytes 66-69 of the content) the vertical-text
// bit (set or cleared) and the recompose bit.
[[nodiscard]] lc::ErrCode SetCounterpartTextVertical(const SEGMENT* content, bool vertical);
