// The story editor windows a publication had open when it was saved, opened again when it is
// opened: saving notes the stories of its windows in the publication's state record
// (storyWindowCount, storyWindowIds), opening reads them back and opens one window on each.
//
//   KeepStoryWindows(store);            // before the state record is written
//   ...
//   lc::ErrCode err = ReopenStoryWindows(store);   // once the publication window is open
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

// Writes the stories of the story editor windows of the current publication (of `store`),
// front window first and each story once, into its state record in memory; at most
// kMaxKeptStoryWindows, the rest go unnoted. Nothing when `store` is not the current one.
void KeepStoryWindows(HSTORE store);

// Composes the stories of the publication that wait for it (kStoryNeedsCompose), then opens a
// story editor window, its caret at the story start, on each story the current publication's
// state record names (the back one first, so that the window in front at the
// save is in front again), then clears the names in memory. A story already shown is brought
// forward; a count beyond kMaxKeptStoryWindows is cut to it; an id that names no story of the
// publication, or -1, is refused (kErrNoStoryToOpen). The first window that cannot be opened
// stops the walk and its code is answered; a failed composition's code is answered after the
// windows opened. Nothing is composed when the record names no window.
[[nodiscard]] lc::ErrCode ReopenStoryWindows(HSTORE store);
