// The memory library's conversion of a stored file spec between byte orders: the
// _FILESPEC that publication records carry (book-list entries, link records), as it comes
// from a publication written on the platform of the other byte order.
#pragma once

// Converts the 292-byte _FILESPEC at `spec` (any address: specs sit at odd offsets inside
// records) from the other byte order, in place:
//   - the mark word at 0 has its two bytes exchanged;
//   - the flag byte at 6, the file-type letters at 8 and the path at 16 are byte data and
//     stay as they are;
//   - the fields this library reserves (2-5, 7, 12-15, 276-279) and the three run-time
//     fields (open storage 280, open stream 284, object pool 288) are cleared: what another
//     process kept there names nothing in this one, and a stale handle id must never be
//     taken for a live one.
// Converting twice gives back the original bytes only when those cleared fields were zero.
// Null does nothing.
void VMSwapSpecName(void* spec);
