/*
 * Chooses the cursor number for a tool state and shows it. A query is filled from the keys and the
 * publication, completed by the caller, and judged in a fixed order: hyperlinks, a refused layer,
 * vertical text, then Shift and Ctrl. The choice may rewrite the query's state, which the caller
 * has to keep. The number last set here is held for the whole program.
 */
#include "tools/ToolCursor.h"

#include "tools/ToolDispatch.h"
#include "tools/ToolState.h"

#include "platform/win/Input.h"
#include "store/Layers.h"
#include "store/PageRecords.h"

namespace {

constexpr std::int16_t kToolTextPlaceAuto = kToolTextPlace + 1;
constexpr std::int16_t kToolHyperlinkUrl = kToolHyperlinkHand + 1;

std::int16_t g_shownCursor = 0;

bool KeyDown(int key)
{
    // The high bit means the key is down; the low bit is the toggle state and is ignored.
    return (GetKeyState(key) & 0x8000) != 0;
}

}  // namespace

std::int16_t ChooseToolCursor(ToolCursorQuery* q, ToolCursorMemory* memory)
{
    if (q->inCurrentWindow &&
        (q->state == kToolHand || q->state == kToolHyperlinkHand || q->state == kToolHyperlinkUrl)) {
        // Just the plain hand is remembered. Over a link the state is already 36 or 37, and
        // leaving the link must lead back to the hand.
        if (q->state == kToolHand)
            memory->handBase = kToolHand;
        switch (q->link) {
        case LinkUnderPoint::Link: q->state = kToolHyperlinkHand; break;
        case LinkUnderPoint::Url: q->state = kToolHyperlinkUrl; break;
        case LinkUnderPoint::None: q->state = memory->handBase; break;
        }
    }
    if (q->layerRefused)
        return kCursorLayerRefused;
    std::int16_t cursor = ToolCursorOfState(q->state);
    if (cursor == kCursorIBeam && q->verticalStory)
        cursor = kCursorVerticalIBeam;
    if (q->verticalSelection) {
        if (cursor == kCursorTextPlace)
            cursor = kCursorVerticalTextPlace;
        else if (cursor == kCursorAutoflow)
            cursor = kCursorVerticalAutoflow;
    }
    // Shift wins over Ctrl. Ctrl swaps the two modes: state 31 shows 4 (40 when vertical), and
    // state 30 shows 17 (41) if autoflow is allowed.
    if (q->state == kToolTextPlace || q->state == kToolTextPlaceAuto) {
        const bool vertical = q->verticalSelection;
        if (q->shift)
            cursor = vertical ? kCursorVerticalSemiAutoflow : kCursorSemiAutoflow;
        else if (q->ctrl && q->state == kToolTextPlaceAuto)
            cursor = vertical ? kCursorVerticalTextPlace : kCursorTextPlace;
        else if (q->ctrl && q->autoflowAllowed)
            cursor = vertical ? kCursorVerticalAutoflow : kCursorAutoflow;
    }
    return cursor;
}

ToolCursorQuery ToolCursorQueryNow(std::int16_t state, const DocumentState& pub)
{
    ToolCursorQuery q;
    q.state = state;
    // The drawing tools are refused on a hidden or locked layer; the text, pointer, rotating
    // and cropping tools judge the layer themselves when they act.
    const bool drawing = (state >= kToolLine && state <= kToolLine + 3) ||
                         (state >= kToolRectangle && state <= kToolRectangle + 5);
    // The store is tested first, so that no layer is looked up without one.
    q.layerRefused =
        drawing && pub.store && IsLayerEditableOf(pub, pub.settings.currentLayerKey) == 0;
    q.verticalStory = pub.flow.verticalText;
    q.shift = KeyDown(VK_SHIFT);
    q.ctrl = KeyDown(VK_CONTROL);
    return q;
}

std::int16_t SetToolCursor(std::int32_t number)
{
    const std::int16_t previous = g_shownCursor;
    g_shownCursor = static_cast<std::int16_t>(number & 0xFFFF);
    ShowToolCursor(g_shownCursor);
    return previous;
}
