// Frames and their content: turning shapes into frames, attaching, detaching and deleting
// content, fitting, aligning and reshaping it, the frame maintenance the tools and composition
// call, and drawing frames.
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>

struct PUBCONTEXT;
struct SEGMENT;
struct SEGREF;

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

// Rebuilds a frame's text content to the frame (bounds, frame shape, counterpart,
// recomposition); with flag the block's bottom is first set to its top.
[[nodiscard]] lc::ErrCode ReshapeTextContent(const SEGMENT* frame, PUBCONTEXT* ctx, bool flag);
// Gives a text block the frame's interior as bounds, or the interior outline of a shaped frame
// as its frame-shape point list.
[[nodiscard]] lc::ErrCode FitTextToFrameShape(SEGMENT* text, const SEGMENT* frame,
                                              PUBCONTEXT* ctx);

// Removes the frame's content record from the frame-content list and sets the frame's content
// key to -1; with counterpartToo a text content's counterpart is marked deleted first.
[[nodiscard]] lc::ErrCode DeleteFrameContentRec(PUBCONTEXT* ctx, SEGMENT* frame,
                                                bool counterpartToo);
// While composition flows text into a thread: a newly stored object goes into the pending
// frame.
[[nodiscard]] lc::ErrCode PlaceNewIntoFrame(SEGMENT* newObject, SEGREF* frame);

// Removes every record of the page marked deleted, releasing what it owns unless
// keepContents.
[[nodiscard]] lc::ErrCode PurgeDeletedSegments(bool keepContents);
// Removes the deleted counterparts from the page's object list.
[[nodiscard]] lc::ErrCode PurgeDeletedProxies(PUBCONTEXT* ctx);
