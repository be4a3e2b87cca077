#include "store/ObjectRecords.h"

lc::ErrCode FreeSegmentContents(SEGMENT*)
{
    return lc::kNoErr;   // FIXME: see the header
}
