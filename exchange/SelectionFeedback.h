// The selection feedback of the layout view after a paint. The handles of selected objects are
// drawn by inversion over the page (tools/Invalidate's DrawSegHandles), so selecting and
// deselecting draw them once each; a paint draws the page afresh over the area it covers and
// must put the handles back there, or they would be missing where it painted and inverted the
// wrong way by the next deselect.
//
// The feedback state is the publication's (DocumentState::selectionFeedback, store/PageRecords.h):
// hidden, shown, or hidden until the next paint. The paint of the publication window calls
// RedrawSelectionFeedback inside its drawing, with the paint's DC current.
#pragma once

#include <cstdint>

struct ShortRect;

// Within a paint: a hidden feedback becomes shown (the view shows it when painting); then, while
// shown, the tool's feedback is drawn into the area painted. For the object tools (tool states
// 6 and above) that is every selected object's handles; the text caret is put back by the text
// selection around the paint itself. When a hidden feedback is shown by a paint that covered
// only part of the view, the whole view is invalidated, so that the handles outside that part
// are drawn by the paint that follows.
void RedrawSelectionFeedback(std::int16_t flag);
// Draws (inverts) the handles of every object of the page whose handles are shown (0x0800):
// group members only when they are selected themselves. The number of objects drawn.
std::int32_t DrawAllSelectionHandles();
// The device area the page painter is drawing (the exchange table's setDrawArea).
void SetFeedbackDrawArea(const ShortRect* deviceRect);
// The area last set (all 0 before).
[[nodiscard]] ShortRect FeedbackDrawArea();
