// The selection feedback of a publication window as the window gains and loses the
// activation. The handles of the object tools are inverted over the page, so the window that
// loses the activation takes them off and the one that gains it puts them back; the current
// publication's DocumentState::selectionFeedback says whether they are on the screen. The
// caret of an insertion point blinks in the active window only: it stops with the
// deactivation and starts again with the activation.
//
//   view.activateLayoutView = &ShowSelectionFeedback;    // PubViewHooks
//   view.deactivateLayoutView = &HideSelectionFeedback;
#pragma once

#include "platform/base/PlatformTypes.h"

// Only while hidden: in a tool state acting on objects (above 5 and odd) every shown handle of
// the page is drawn inside the window's device context, and the state becomes shown. Without
// a DC to draw with the state stays as it is (a hidden-until-paint state too: the next paint
// shows it).
void ShowSelectionFeedback(HWND window);
// Only while shown: the handles are drawn off again the same way and the state becomes hidden.
void HideSelectionFeedback(HWND window);
