#include "app/HyperlinkWiring.h"

#include "app/CommandHooks.h"
#include "app/FrameMessages.h"
#include "app/OnlineDialogs.h"
#include "app/StartupHooks.h"
#include "hyperlinks/links/LinkFrames.h"
#include "hyperlinks/links/LinkList.h"
#include "hyperlinks/online/BrowserHandOff.h"
#include "hyperlinks/online/Mail.h"
#include "hyperlinks/ui/HyperlinksPane.h"
#include "tools/ToolCursor.h"
#include "tools/ToolDispatch.h"
#include "tools/ToolState.h"
#include "store/PageRecords.h"
#include "store/services/ToolsServices.h"
#include "view/ViewTransform.h"

#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/Window.h"

#include <algorithm>

namespace {

// The pointer's page point in the publication window.
ShortPoint PointerPagePoint()
{
    POINT p{};
    GetCursorPos(&p);
    ScreenToClient(CurrentPub().windowParts.window, &p);
    return ShortPoint{
        DeviceToPageX(static_cast<std::int16_t>(std::clamp<LONG>(p.x, -32767, 32767))),
        DeviceToPageY(static_cast<std::int16_t>(std::clamp<LONG>(p.y, -32767, 32767)))};
}

// The pointer's page point while the left button is held.
bool PollLinkPress(ShortPoint* point, void*)
{
    if ((GetAsyncKeyState(VK_LBUTTON) & 0x8000) == 0)
        return false;
    *point = PointerPagePoint();
    return true;
}

// The link frame under a page point: a hyperlink, a URL, or none.
LinkUnderPoint LinkFrameUnder(ShortPoint point)
{
    if (!HitLinkFrame(point))
        return LinkUnderPoint::None;
    const PubLinkList* list = CurrentLinkList();
    const LinkFrame* frame = list ? list->Current() : nullptr;
    return frame && frame->kind == kFrameToUrl ? LinkUnderPoint::Url : LinkUnderPoint::Link;
}

// The frame's rectangles inverted on the publication window.
void InvertLinkFrame(const LinkFrame& frame, void*)
{
    const HWND window = CurrentPub().windowParts.window;
    HDC dc = window ? GetDC(window) : 0;
    if (!dc)
        return;
    for (const Quad& q : frame.OutlineQuads()) {
        LONG left = 32767, top = 32767, right = -32767, bottom = -32767;
        for (const ShortPoint& corner : q.points) {
            const LONG x = PageToDeviceX(corner.h), y = PageToDeviceY(corner.v);
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
        const RECT r{left, top, right + 1, bottom + 1};
        InvertRect(dc, &r);
    }
    ReleaseDC(window, dc);
}

}  // namespace

void InstallHyperlinkWiring()
{
    // The hand tool follows the hyperlinks of the page; URLs go to the configured browser.
    ToolLoopHooks& loop = TheToolLoopHooks();
    loop.hitTestHyperlink = [](const LayoutEvent* event) {
        return event && HitLinkFrame(ShortPoint{DeviceToPageX(event->x), DeviceToPageY(event->y)});
    };
    // The frame pressed is inverted while the button is held over it; a release outside it
    // follows nothing.
    loop.followHitHyperlink = [] {
        if (TrackLinkPress(&PollLinkPress, &InvertLinkFrame, nullptr))
            lc::IgnoreCode(FollowHitLink(), "the jump shows its failure");
    };
    loop.refreshHyperlinkState = [] {
        lc::IgnoreCode(RefreshHyperlinkState(), "the refresh shows its failure");
    };
    // The frames are drawn by the paint under the hand: the view painted again without them.
    loop.isHyperlinkViewShowing = [] {
        const PubLinkList* list = CurrentLinkList();
        return list && list->showFrames && !list->suppressed && list->Count() > 0;
    };
    loop.redrawLinkFrames = [] {
        if (const ToolsServices* tools = nullptr; GetServices(&tools) == lc::kNoErr)
            tools->invalPubView();
    };
    // Under the hand the cursor tells a link (tool state 36) and a URL (37) from the page (28).
    loop.linkUnderPoint = &LinkFrameUnder;
    SetBrowserPathSource(&ConfiguredBrowserPath);
    // Edit > Cut in the hyperlinks palette deletes its selected item and cuts nothing else.
    AppCommandHooks().hyperContentCutCheck = &CutInHyperlinksPane;
    // File > Preferences > Online, the URL entry and File > Place of a URL.
    InstallOnlineDialogs();
    // File > Send mail through the desktop's mail program.
    StartupHooks& startup = AppStartupHooks();
    startup.loadMailLibrary = [] { static_cast<void>(LoadMailLibrary()); };
    startup.freeMailLibrary = &FreeMailLibrary;
    AppCommandHooks().mailPubCommand = [] {
        lc::IgnoreCode(SendPublicationByMail(&CurrentToolState()), "its alert has been shown");
    };
}
