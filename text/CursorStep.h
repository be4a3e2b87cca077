// Stepping a text cursor (TextCursor.h) over several runs at once and backwards, keeping its
// line fields -- the line's first run, its start, its y inside the block and its height --
// as a forward walk from the block's start would have them. They step a TextCursor and so
// live beside it in text/ rather than with the other small helpers in foundation/, which
// does not reach into the text model.
//
//   LineRun* run = nullptr;
//   err = AdvanceCursorRuns(&cursor, &run, 0);     // on to the start of the next line
//   err = PrevCursorRun(&cursor, &run);            // back to the previous run with text
//   err = PrevCursorRunLoaded(&cursor, &run);      // to the start of the previous line
//
// Runs are given as TextCursor.h gives them: locked in the line runs, null when none. Store
// errors end a step and are answered.
#pragma once

#include "platform/base/ErrCode.h"
#include "text/TextCursor.h"

#include <cstdint>

// NextCursorRun (with `pastEnd`) again and again while it gives a run and the cursor is not
// yet at the first run of a line: the cursor ends at the start of the next line, or at the
// last run when there is none. The last run given and the last answer come back.
[[nodiscard]] lc::ErrCode AdvanceCursorRuns(TextCursor* cursor, LineRun** run,
                                            std::int16_t pastEnd);

// Steps to the run before the current one, zero-length runs included. From the first run of
// the story there is none (*run null, the cursor unchanged, 0 answered). From the first run
// of a block, or from past the last block, it lands on the last run of the block before.
[[nodiscard]] lc::ErrCode StepCursorRunBack(TextCursor* cursor, LineRun** run);

// StepCursorRunBack until a run of nonzero length; when a step fails or there is none, the
// cursor is put back as it was and no run is given.
[[nodiscard]] lc::ErrCode PrevCursorRun(TextCursor* cursor, LineRun** run);

// To the first run of the current line, back to the run of nonzero length before it
// (PrevCursorRun), then to the first run of that run's line: the start of the previous line.
// When there is no previous run the cursor stays at the start of its line and no run is given.
[[nodiscard]] lc::ErrCode PrevCursorRunLoaded(TextCursor* cursor, LineRun** run);
