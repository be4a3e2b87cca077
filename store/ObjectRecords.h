// Releasing what a page object owns when the object is deleted.
//
// FIXME: creating, storing and freeing object records is not built yet. Until it is,
// FreeSegmentContents changes nothing and answers kNoErr: a deleted frame's content record
// stays in the frame-content list, a text block's story and a graphic's data stay in the
// store, unreferenced.
#pragma once

#include "platform/base/ErrCode.h"

struct SEGMENT;

// Releases what the object owns: a frame's content, a text block's text, a graphic's data.
[[nodiscard]] lc::ErrCode FreeSegmentContents(SEGMENT* seg);
