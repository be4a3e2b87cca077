// A letter page of the current state to snap to: one right page on a wide pasteboard, with a
// vertical guide at `verticalGuide` and, when given, a horizontal one (twips; -1: none).
//
//   SetUpSnapPage(1000, 3000);
//   SetSnapDistance(4);
#pragma once

#include "store/PageRecords.h"

#include <cstdint>

inline void SetUpSnapPage(std::int16_t verticalGuide, std::int16_t horizontalGuide = -1)
{
    CurrentPubChange change;
    change->settings.pasteboardLimit = ShortRect{-20000, -5000, 20000, 20000};
    change->settings.rightPage = ShortRect{0, 0, 12240, 15840};
    change->settings.leftPage = ShortRect{0, 0, 12240, 15840};
    change->leftPageAbsent = 1;
    change->rightPagePresent = 1;
    SetPageGuideCount(&change->page, GuideAxis::Vertical, 1);
    SetPageGuide(&change->page, GuideAxis::Vertical, 0, verticalGuide);
    if (horizontalGuide >= 0) {
        SetPageGuideCount(&change->page, GuideAxis::Horizontal, 1);
        SetPageGuide(&change->page, GuideAxis::Horizontal, 0, horizontalGuide);
    }
}
