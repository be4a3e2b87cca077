// The result codes of the geometry of the tools (transforms by handle, crops, handle limits):
// 16-bit, 0 for success.
#pragma once

#include "platform/base/ErrCode.h"

inline constexpr lc::ErrCode kXformUnknownHandle = 10;   // not one of the nine handle codes
// A coordinate would leave -32767..32767, the handle or the object would leave the
// pasteboard less its margins, a transform could not be computed, or the proportion
// constraint failed.
inline constexpr lc::ErrCode kXformOutOfRange = 11;
inline constexpr lc::ErrCode kXformTooSmall = 12;        // below the kind's minimum, or inverted
// Above the kind's maximum, or a crop that needs more image than there is.
inline constexpr lc::ErrCode kXformTooLarge = 13;
inline constexpr lc::ErrCode kXformListCopyFailed = 14;  // a point list could not be copied
inline constexpr lc::ErrCode kXformRebuildFailed = -1;   // polygon points not rebuilt

// The handle codes (reference points) of an object's corners, sides and centre.
inline constexpr std::int16_t kHandleTopLeft = 0;
inline constexpr std::int16_t kHandleTop = 2;
inline constexpr std::int16_t kHandleTopRight = 4;
inline constexpr std::int16_t kHandleLeft = 16;
inline constexpr std::int16_t kHandleRight = 20;
inline constexpr std::int16_t kHandleBottomLeft = 32;
inline constexpr std::int16_t kHandleBottom = 34;
inline constexpr std::int16_t kHandleBottomRight = 36;
inline constexpr std::int16_t kHandleCentre = 38;

[[nodiscard]] constexpr bool IsHandleCode(std::int16_t ref)
{
    return ref == 0 || ref == 2 || ref == 4 || ref == 16 || ref == 20 || ref == 32 || ref == 34 ||
           ref == 36 || ref == 38;
}
// Which edges a handle moves.
[[nodiscard]] constexpr bool HandleMovesLeft(std::int16_t ref)
{
    return ref == 0 || ref == 16 || ref == 32;
}
[[nodiscard]] constexpr bool HandleMovesRight(std::int16_t ref)
{
    return ref == 4 || ref == 20 || ref == 36;
}
[[nodiscard]] constexpr bool HandleMovesTop(std::int16_t ref) { return ref == 0 || ref == 2 || ref == 4; }
[[nodiscard]] constexpr bool HandleMovesBottom(std::int16_t ref)
{
    return ref == 32 || ref == 34 || ref == 36;
}
