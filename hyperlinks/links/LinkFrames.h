// Link source frames: what a followable hyperlink source on the page covers (the rectangles of
// a page object or of a run of linked text), with the hit test of the hand tool and the outline
// drawn when link frames are shown.
//
//   LinkFrame frame;
//   AddObjectFrameRect(&frame, seg, page);      // the object's bounds or its transformed base
//   if (frame.HitTest(point)) ...               // right and bottom edges excluded
#pragma once

#include "hyperlinks/HyperContent.h"

#include "foundation/Matrix.h"
#include "store/Segment.h"

#include <cstdint>
#include <vector>

// One rectangle of a frame, in page units before the transform.
struct LinkFrameRect {
    bool transformed = false;
    FIXMATRIX matrix{};
    std::int32_t blockKey = -1;   // the text block of a text range's rectangles
    std::int16_t page = 0;
    ShortRect rect{};
};

// The kinds of the link list's frames.
inline constexpr std::int16_t kFrameTocEntry = 1;
inline constexpr std::int16_t kFrameIndexEntry = 2;
inline constexpr std::int16_t kFrameToAnchor = 4;
inline constexpr std::int16_t kFrameToUrl = 8;

class LinkSourceFrame {
public:
    virtual ~LinkSourceFrame() = default;

    std::int16_t kind = 0;
    std::int32_t key = -1;
    std::int32_t markerId = -1;
    std::int32_t layer = -1;
    std::uint32_t colour = 0x00FF0000;   // COLORREF of pure blue
    std::int16_t page = 0;
    std::vector<LinkFrameRect> rects;

    // Every rectangle moved; the transforms stay as they are.
    void Offset(std::int16_t dx, std::int16_t dy);
    // The first rectangle holding the page point (a transformed one maps the point back into
    // its own space); never on a hidden layer.
    [[nodiscard]] bool HitTest(ShortPoint point) const;
    // The rectangles as the outline is drawn: an untransformed one as its four corners, a
    // transformed one through its matrix. Nothing on a hidden layer.
    [[nodiscard]] std::vector<Quad> OutlineQuads() const;
};

// A frame of the link list: a link source item and the destination it leads to.
class LinkFrame : public LinkSourceFrame {
public:
    std::uint32_t itemId = 0;
    std::uint32_t destinationId = 0;
    std::uint32_t destinationKind = kHcmKindUnset;
};

// The frame gets one rectangle of the object: its bounds, or its base rectangle and matrix
// when it has a transform; the page given.
void AddObjectFrameRect(LinkSourceFrame* frame, const SEGMENT& seg, std::int16_t page);
