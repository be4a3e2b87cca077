#include "store/FrameContent.h"

// FIXME: see the header; each stand-in keeps the records as the caller left them.

lc::ErrCode TurnFrameForVertical(SEGMENT*, std::int32_t)
{
    return lc::kNoErr;
}

lc::ErrCode AlignFrameContent(SEGMENT*, SEGMENT*)
{
    return lc::kNoErr;
}

lc::ErrCode RefitFrameContent(SEGMENT**, SEGMENT**, PUBCONTEXT*, std::int16_t)
{
    return lc::kNoErr;
}

lc::ErrCode SetCounterpartTextVertical(const SEGMENT*, bool)
{
    return lc::kNoErr;
}
