// Interface 110: the frames of the layout for plug-ins. Objects are named by SEGREF; a method
// answers 7209 for a null reference or one that names no frame, 7272 when the object cannot
// be found on the current page, and 0 on success. Option setters given 255 leave the option.
//
//   ObjectQueryIface* frames = ...;     // GetInterface(110)
//   if (frames->IsFrameRef(&ref)) frames->SetFrameOption60(&ref, 1);   // centred vertically
//   frames->Release(0);
#pragma once

#include "platform/base/ErrCode.h"
#include "store/Segment.h"

#include <cstdint>

inline constexpr std::uint32_t kIfaceFrames = 110;

inline constexpr lc::ErrCode kErrFrameNotLocked = 7272;
inline constexpr lc::ErrCode kErrFrameEmpty = 7273;
inline constexpr lc::ErrCode kErrNoThreadLink = 7275;
inline constexpr lc::ErrCode kErrCannotThread = 7276;
inline constexpr lc::ErrCode kErrFrameRefused = 7269;

// The plug-ins' slot order, Release in place of the destructor.
class ObjectQueryIface {
public:
    virtual void Release(std::int32_t flags) = 0;
    virtual std::int32_t IsFrameRef(const SEGREF* ref) = 0;
    virtual lc::ErrCode MakeSelectionFrames() = 0;
    virtual lc::ErrCode CreateFrame(const std::int32_t rect[4], std::int16_t shape, SEGREF* out) = 0;
    virtual lc::ErrCode StartTextInFrame(const SEGREF* ref) = 0;
    virtual lc::ErrCode TypeTextInFrame(const SEGREF* ref, const char* text) = 0;
    virtual lc::ErrCode GetFrameContentKind(const SEGREF* ref, std::uint8_t* out) = 0;
    virtual std::int32_t IsFrameEmpty(const SEGREF* ref) = 0;
    virtual std::int32_t FrameHasContent(const SEGREF* ref) = 0;
    virtual lc::ErrCode GetFrameOption62(const SEGREF* ref, std::int32_t* out) = 0;
    virtual lc::ErrCode SetFrameOption62(const SEGREF* ref, std::int32_t flag) = 0;
    virtual lc::ErrCode GetFrameOption59(const SEGREF* ref, std::uint8_t* out) = 0;
    virtual lc::ErrCode SetFrameOption59(const SEGREF* ref, std::uint8_t value) = 0;
    virtual lc::ErrCode GetFrameOption60(const SEGREF* ref, std::uint8_t* out) = 0;
    virtual lc::ErrCode SetFrameOption60(const SEGREF* ref, std::uint8_t value) = 0;
    virtual lc::ErrCode GetFrameOption61(const SEGREF* ref, std::uint8_t* out) = 0;
    virtual lc::ErrCode SetFrameOption61(const SEGREF* ref, std::uint8_t value) = 0;
    virtual lc::ErrCode GetFrameInsets(const SEGREF* ref, std::int32_t out[4]) = 0;
    virtual lc::ErrCode SetFrameInsets(const SEGREF* ref, const std::int32_t insets[4]) = 0;
    virtual lc::ErrCode GetFrameContent(SEGREF* out, const SEGREF* frame) = 0;
    virtual lc::ErrCode PlaceInFrame(SEGREF* frame, SEGREF* object) = 0;
    virtual lc::ErrCode DeleteFrameContent(const SEGREF* ref) = 0;
    virtual lc::ErrCode DetachFrameContent(const SEGREF* ref) = 0;
    virtual lc::ErrCode SetContentOffset(const SEGREF* ref, std::int32_t x, std::int32_t y) = 0;
    virtual lc::ErrCode FitContentToFrame(const SEGREF* ref, std::int32_t mode) = 0;
    virtual lc::ErrCode MoveFrame(const SEGREF* ref, std::int32_t dx, std::int32_t dy) = 0;
    virtual lc::ErrCode SetFrameBounds(const SEGREF* ref, const std::int32_t rect[4]) = 0;
    virtual lc::ErrCode GetThreadLink(const SEGREF* ref, SEGREF* out, std::int32_t next) = 0;
    virtual lc::ErrCode ThreadFrameRefs(SEGREF* first, SEGREF* second, std::int32_t reverse) = 0;
    virtual lc::ErrCode UnthreadFrame(SEGREF* ref) = 0;

protected:
    ~ObjectQueryIface() = default;
};

// A new frame interface (null when memory is short); Release(0) destroys it.
[[nodiscard]] ObjectQueryIface* MakeFrameInterface();
