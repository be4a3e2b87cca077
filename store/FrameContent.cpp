#include "store/FrameContent.h"

// Placeholders until the frame code lands.

lc::ErrCode TurnFrameForVertical(SEGMENT*, std::int32_t) { return lc::kNoErr; }
lc::ErrCode AlignFrameContent(SEGMENT*, SEGMENT*) { return lc::kNoErr; }
lc::ErrCode RefitFrameContent(SEGMENT**, SEGMENT**, PUBCONTEXT*, std::int16_t) { return lc::kNoErr; }
lc::ErrCode ReshapeTextContent(const SEGMENT*, PUBCONTEXT*, bool) { return lc::kErrRefused; }
lc::ErrCode FitTextToFrameShape(SEGMENT*, const SEGMENT*, PUBCONTEXT*) { return lc::kErrRefused; }
lc::ErrCode DeleteFrameContentRec(PUBCONTEXT*, SEGMENT*, bool) { return lc::kErrRefused; }
lc::ErrCode PlaceNewIntoFrame(SEGMENT*, SEGREF*) { return lc::kErrRefused; }
lc::ErrCode PurgeDeletedSegments(bool) { return lc::kErrRefused; }
lc::ErrCode PurgeDeletedProxies(PUBCONTEXT*) { return lc::kErrRefused; }
