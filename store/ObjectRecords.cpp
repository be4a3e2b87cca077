#include "store/ObjectRecords.h"

// Placeholders until the object-record code lands.

lc::ErrCode FreeSegmentContents(PUBCONTEXT*, SEGMENT*, bool, bool) { return lc::kNoErr; }
lc::ErrCode StoreNewSegment(HSTORELIST, const SEGMENT*, SEGMENT**) { return lc::kErrRefused; }
