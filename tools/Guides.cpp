#include "tools/Guides.h"

#include "platform/base/ByteOrder.h"
#include "platform/plugmgr/EventDispatch.h"
#include "platform/win/Window.h"
#include "store/LayoutEvent.h"
#include "tools/Autoflow.h"
#include "tools/Invalidate.h"
#include "tools/Undo.h"
#include "view/MouseTracking.h"
#include "view/ViewTransform.h"
#include "view/WindowChildren.h"

#include <algorithm>
#include <cstring>

namespace {

inline constexpr std::int32_t kEventGuidesChanged = 39;
inline constexpr std::uint16_t kUndoStringPage = 10230;
inline constexpr std::uint16_t kGuideUndoFlags = 0x0004 | 0x0008 | 0x0020;
inline constexpr std::size_t kGuideUndoFrom = 16;
inline constexpr std::size_t kGuideUndoTo = 468;

struct GuidesUndo {
    bool held = false;
    PageRecord copy{};
};

GuidesUndo& Held()
{
    static GuidesUndo undo;
    return undo;
}

void SendEvent(std::int32_t event)
{
    lc::IgnoreCode(static_cast<lc::ErrCode>(LCSetupAndDispatchEvent(event, nullptr)),
                   "the guide change stands whatever a plug-in answers");
}

std::size_t GutterAt(int side)
{
    return kPageLayoutWord2At + 2 * static_cast<std::size_t>(side);
}

// round(a / n) in integer division.
std::int32_t RoundDiv(std::int32_t a, std::int32_t n)
{
    return (a + n / 2) / n;
}

}  // namespace

bool IsGuideAt(const PageRecord& page, GuideAxis axis, std::int16_t position)
{
    const GuideCounts c = ClampedGuideCounts(page);
    const std::int16_t n = axis == GuideAxis::Vertical ? c.vertical : c.horizontal;
    for (std::int16_t i = 0; i < n; ++i)
        if (GetPageGuide(page, axis, static_cast<std::size_t>(i)) == position)
            return true;
    return false;
}

std::int16_t AddRulerGuide(PageRecord* page, GuideAxis axis, std::int16_t position)
{
    if (!page)
        return static_cast<std::int16_t>(lc::Fail(lc::kErrRefused));
    GuideCounts c = ClampedGuideCounts(*page);
    if (c.vertical + c.horizontal >= static_cast<std::int16_t>(kPageGuideSlots))
        return static_cast<std::int16_t>(lc::Fail(lc::kErrRefused));
    SetPageGuideCount(page, GuideAxis::Vertical, c.vertical);
    SetPageGuideCount(page, GuideAxis::Horizontal, c.horizontal);
    page->flags |= kPageOwnGuides;
    if (IsGuideAt(*page, axis, position))
        return 0;
    std::int16_t& n = axis == GuideAxis::Vertical ? c.vertical : c.horizontal;
    SetPageGuide(page, axis, static_cast<std::size_t>(n), position);
    ++n;
    SetPageGuideCount(page, axis, n);
    return 1;
}

bool RemoveRulerGuide(PageRecord* page, GuideAxis axis, std::int16_t slot)
{
    if (!page)
        return false;
    const GuideCounts c = ClampedGuideCounts(*page);
    const std::int16_t n = axis == GuideAxis::Vertical ? c.vertical : c.horizontal;
    if (slot < 0 || slot >= n)
        return false;
    for (std::int16_t i = slot; i + 1 < n; ++i)
        SetPageGuide(page, axis, static_cast<std::size_t>(i),
                     GetPageGuide(*page, axis, static_cast<std::size_t>(i + 1)));
    SetPageGuide(page, axis, static_cast<std::size_t>(n - 1), 0);
    SetPageGuideCount(page, axis, static_cast<std::int16_t>(n - 1));
    page->flags |= kPageOwnGuides;
    return true;
}

void ClearAllGuides()
{
    if (CurrentPub().store == 0)
        return;
    {
        CurrentPubChange pub;
        std::memset(PageBytes(&pub->page) + kPageGuidesAt, 0, kPageGuideBytes);
        SetPageGuideCount(&pub->page, GuideAxis::Vertical, 0);
        SetPageGuideCount(&pub->page, GuideAxis::Horizontal, 0);
        pub->page.flags |= kPageOwnGuides;
    }
    InvalPubView();
}

void SetGuidesUndo(std::int16_t stringId)
{
    lc::IgnoreCode(CommitUndo(nullptr), "a commit answers kNoErr");
    GuidesUndo& held = Held();
    held.copy = CurrentPub().page;
    held.held = true;
    UndoState& u = CurrentUndo();
    u.undoA = &UndoGuides;
    u.commitA = &FreeGuidesUndo;
    u.undoB = nullptr;
    u.commitB = nullptr;
    u.undoString = static_cast<std::uint16_t>(stringId);
    RefreshUndoItem();
}

void UndoGuides(std::int16_t*)
{
    GuidesUndo& held = Held();
    if (!held.held)
        return;
    UndoState& u = CurrentUndo();
    switch (u.undoString) {
    case kUndoStringGuides: u.undoString = kRedoStringGuides; break;
    case kRedoStringGuides: u.undoString = kUndoStringGuides; break;
    case kUndoStringPage: u.undoString = kUndoStringPage + 1; break;
    case kUndoStringPage + 1: u.undoString = kUndoStringPage; break;
    default: break;
    }
    RefreshUndoItem();
    {
        CurrentPubChange pub;
        PageRecord& page = pub->page;
        const std::uint16_t mine = page.flags & kGuideUndoFlags;
        const std::uint16_t theirs = held.copy.flags & kGuideUndoFlags;
        page.flags = static_cast<std::uint16_t>((page.flags & ~kGuideUndoFlags) | theirs);
        held.copy.flags = static_cast<std::uint16_t>((held.copy.flags & ~kGuideUndoFlags) | mine);
        std::swap_ranges(PageBytes(&page) + kGuideUndoFrom, PageBytes(&page) + kGuideUndoTo,
                         PageBytes(&held.copy) + kGuideUndoFrom);
    }
    InvalPubView();
}

void FreeGuidesUndo(void*)
{
    Held().held = false;
}

std::int16_t DropNewGuide(GuideAxis axis, std::int16_t position)
{
    if (CurrentPub().store == 0)
        return static_cast<std::int16_t>(lc::Fail(lc::kErrRefused));
    const GuideCounts c = ClampedGuideCounts(CurrentPub().page);
    if (c.vertical + c.horizontal >= static_cast<std::int16_t>(kPageGuideSlots))
        return static_cast<std::int16_t>(lc::Fail(lc::kErrRefused));
    SetGuidesUndo(static_cast<std::int16_t>(kUndoStringGuides));
    std::int16_t added = 0;
    {
        CurrentPubChange pub;
        added = AddRulerGuide(&pub->page, axis, position);
    }
    if (added == 1)
        SendEvent(kEventGuidesChanged);
    InvalPubView();
    return added;
}

// Follows the mouse from device point `start` of the publication window until the button
// comes up; true with *position (page units) when the guide was let go inside the spread's
// pages on show, within the visible page view.
bool TrackGuideDrag(bool vertical, ShortPoint start, std::int16_t* position)
{
    const DocumentState& pub = CurrentPub();
    const HWND window = pub.windowParts.window;
    if (window == 0)
        return false;
    ShortPoint at = start;
    while (GetDragState(window, &at) != 0) {
    }
    const ShortRect& first = pub.leftPageAbsent == 1 ? pub.settings.rightPage : pub.settings.leftPage;
    const ShortRect& last = pub.rightPagePresent == 0 ? pub.settings.leftPage : pub.settings.rightPage;
    const ShortRect view = pub.viewGeometry.viewRect;
    const std::int32_t left = std::max<std::int32_t>(PageToDeviceX(first.left), view.left);
    const std::int32_t right = std::min<std::int32_t>(PageToDeviceX(last.right), view.right);
    const std::int32_t top = std::max<std::int32_t>(
        PageToDeviceY(std::min(first.top, last.top)), view.top);
    const std::int32_t bottom = std::min<std::int32_t>(
        PageToDeviceY(std::max(first.bottom, last.bottom)), view.bottom);
    const bool inside = vertical ? at.h >= left && at.h < right : at.v >= top && at.v < bottom;
    if (inside)
        *position = vertical ? DeviceToPageX(at.h) : DeviceToPageY(at.v);
    return inside;
}

void DragGuideFromRuler(const LayoutEvent& event)
{
    const DocumentState& pub = CurrentPub();
    if (pub.store == 0 || (pub.settings.options & kViewOptionRulers) == 0)
        return;
    const GuideCounts c = ClampedGuideCounts(pub.page);
    if (c.vertical + c.horizontal >= static_cast<std::int16_t>(kPageGuideSlots))
        return;
    const bool vertical = static_cast<std::int16_t>(event.kind) == kGuideEventVertical;
    const HWND window = pub.windowParts.window;
    const HWND ruler = vertical ? pub.windowParts.vRuler : pub.windowParts.hRuler;
    if (window == 0)
        return;
    POINT start{event.x, event.y};
    if (ruler != 0)
        MapWindowPoints(ruler, window, &start, 1);
    std::int16_t position = 0;
    if (!TrackGuideDrag(vertical,
                        ShortPoint(static_cast<std::int16_t>(start.x), static_cast<std::int16_t>(start.y)),
                        &position))
        return;
    // A duplicate adds nothing; a full array was refused above.
    DropNewGuide(vertical ? GuideAxis::Vertical : GuideAxis::Horizontal, position);
}

void DragExistingGuide(LayoutEvent* event)
{
    if (!event || CurrentPub().store == 0)
        return;
    const GuideCounts c = ClampedGuideCounts(CurrentPub().page);
    const std::int32_t slot = std::int32_t{event->part} - 1;
    const bool vertical = slot >= 0 && slot < c.vertical;
    const std::int32_t hIndex = static_cast<std::int32_t>(kPageGuideSlots) - 1 - slot;
    if (!vertical && (hIndex < 0 || hIndex >= c.horizontal))
        return;   // no guide in that slot
    const GuideAxis axis = vertical ? GuideAxis::Vertical : GuideAxis::Horizontal;
    const auto index = static_cast<std::int16_t>(vertical ? slot : hIndex);
    std::int16_t position = 0;
    const bool inside = TrackGuideDrag(vertical, ShortPoint(event->x, event->y), &position);
    SetGuidesUndo(static_cast<std::int16_t>(kUndoStringGuides));
    {
        CurrentPubChange pub;
        PageRecord& page = pub->page;
        bool remove = !inside;
        if (inside) {
            // The guide must not find itself at its new place.
            SetPageGuide(&page, axis, static_cast<std::size_t>(index), 32767);
            if (IsGuideAt(page, axis, position))
                remove = true;
            else
                SetPageGuide(&page, axis, static_cast<std::size_t>(index), position);
        }
        if (remove)
            RemoveRulerGuide(&page, axis, index);
        page.flags |= kPageOwnGuides;
    }
    SendEvent(kEventGuidesChanged);
    InvalPubView();
}

// ---- Columns ------------------------------------------------------------------------------

std::uint16_t FitColumnCount(std::uint16_t count, std::int16_t gutter, std::int32_t span)
{
    const std::uint16_t orientation = count & kColumnsRunDown;
    std::int32_t n = count & 0x7FFF;
    const std::int32_t g = std::max<std::int32_t>(gutter, 0);
    std::int32_t most = (std::max<std::int32_t>(span, 0) + g) / (g + kMinColumnWidth);
    most = std::clamp<std::int32_t>(most, 1, kMaxColumns);
    n = std::clamp<std::int32_t>(n, 1, most);
    return static_cast<std::uint16_t>(orientation | n);
}

bool SpreadColumnGuides(PageRecord* page, int side, std::uint16_t count, std::int16_t gutter,
                        std::int16_t start, std::int16_t end)
{
    if (!page || (side != 0 && side != 1))
        return false;
    const std::uint16_t fitted = FitColumnCount(count, gutter, std::int32_t{end} - start);
    const int n = fitted & 0x7FFF;
    std::int16_t edges[kMaxColumns][2] = {};
    const std::int32_t total = std::int32_t{end} - start + gutter;
    for (int c = 0; c < n; ++c) {
        const std::int32_t offset = RoundDiv(total * c, n);
        edges[c][0] = static_cast<std::int16_t>(start + offset);
        edges[n - 1 - c][1] = static_cast<std::int16_t>(end - offset);
    }
    SetPageColumns(page, side, edges, n, (fitted & kColumnsRunDown) != 0);
    lc::StoreLE16(PageBytes(page) + GutterAt(side), static_cast<std::uint16_t>(gutter));
    return true;
}
