#include "store/Threads.h"

#include "store/PubContext.h"
#include "store/Segment.h"

// Placeholders until the thread code lands.

void SetFrameLink(SEGMENT*, const SEGREF*, SEGREF*, bool) {}
void ClearFrameLinks(SEGMENT*) {}
bool HasNextLink(const SEGMENT*) { return false; }
bool HasPrevLink(const SEGMENT*) { return false; }
bool IsThreaded(const SEGMENT*) { return false; }
std::int32_t GetSegKeyAtPos(const SEGREF*) { return -1; }
std::uint16_t FindSegByKey(std::int32_t, SEGREF*) { return 0xFFFF; }
SEGMENT* SegmentAtRef(SEGITER*, PUBCONTEXT*, SEGREF*) { return nullptr; }
SEGMENT* FindThreadEnd(SEGREF*, SEGITER*, bool, std::int16_t) { return nullptr; }
bool ThreadEndIsEmptyFrame(const SEGREF*) { return false; }
lc::ErrCode RemoveFromThread(SEGREF*, std::uint16_t, bool, PUBCONTEXT*) { return lc::kErrRefused; }
SEGMENT* LockSegCounterpart(const SEGMENT*, HSTORELIST) { return nullptr; }
lc::ErrCode CreateSegCounterpart(SEGMENT*, PUBCONTEXT*) { return lc::kErrRefused; }
lc::ErrCode SyncSegCounterpart(SEGMENT*, HSTORELIST, bool) { return lc::kErrRefused; }
lc::ErrCode SetCounterpartTextVertical(const SEGMENT*, bool) { return lc::kNoErr; }
lc::ErrCode DeleteTextFrameContent(PUBCONTEXT*, SEGMENT*) { return lc::kErrRefused; }
lc::ErrCode MarkStoryBlockForRecompose(SEGMENT*, PUBCONTEXT*) { return lc::kErrRefused; }
