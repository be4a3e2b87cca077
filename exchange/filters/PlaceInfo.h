// The import context of a place: made by the place command (exchange/place) for each import
// and handed through the filter manager to the data handler that reads the file, which fills
// in what it made (a story, or the pending graphic). Never stored; fields in the order the
// handlers know them.
#pragma once

#include "platform/filtermgr/FilterManager.h"
#include "store/PubContext.h"
#include "store/Segment.h"
#include "store/TextSpecSizes.h"

#include <cstdint>

struct LINKOPTIONS;

// Place modes.
inline constexpr std::uint16_t kPlaceNewItem = 114;
inline constexpr std::uint16_t kPlaceReplace = 115;
inline constexpr std::uint16_t kPlaceInsert = 116;
inline constexpr std::uint16_t kPlaceIntoFrame = 133;

struct PLACEINFO {
    PUBCONTEXT* context;
    lc::filtermgr::HTRANSFER transfer;
    std::uint32_t handlerValue;
    std::uint32_t managerValue;
    std::uint32_t askForFilter;
    std::uint32_t optionsMode;
    std::uint16_t mode;
    const LINKOPTIONS* linkOptions;
    std::uint16_t cursorTool;
    std::uint16_t handlerWord;
    std::uint32_t textOptions[3];   // check boxes 109 (keep the file's format), 110 (quotes), 124
    std::uint8_t tabSpec[kTabSpecSize];
    std::uint8_t paraSpec[kParaSpecSize];
    std::uint8_t typeSpec[kTypeSpecSize];
    std::int32_t newStory;          // -1 none
    SEGMENT graphic;
    std::uint32_t contextValue;
    std::int32_t htmlStory;
    std::uint16_t htmlAppFlag;
    std::uint16_t htmlShift;
    PUBCONTEXT ownContext;          // what `context` points at unless a handler changed it
    SEGMENT* handBack;              // set: a graphic handler leaves its new graphic here, unstored
};
