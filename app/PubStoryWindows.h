// The story editor windows of a publication, as its publication window sees them: closed
// with the publication, retitled after it is saved under a new name.
#pragma once

#include "platform/store/Store.h"

// Closes every story editor window whose story belongs to the publication of `store`, each
// as its Close command does (a story never placed asks what to do with it); a window that
// stays open after that goes without asking, so that none outlives its publication.
void CloseStoryWindowsOfPub(HSTORE store);
// Titles every story editor window of the publication of `store` from its story again.
void RetitleStoryWindows(HSTORE store);
