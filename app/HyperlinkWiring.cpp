#include "app/HyperlinkWiring.h"

#include "app/CommandHooks.h"
#include "app/FrameMessages.h"
#include "app/OnlineDialogs.h"
#include "app/StartupHooks.h"
#include "hyperlinks/links/LinkList.h"
#include "hyperlinks/online/BrowserHandOff.h"
#include "hyperlinks/online/Mail.h"
#include "tools/ToolDispatch.h"
#include "tools/ToolState.h"
#include "view/ViewTransform.h"

void InstallHyperlinkWiring()
{
    // The hand tool follows the hyperlinks of the page; URLs go to the configured browser.
    ToolLoopHooks& loop = TheToolLoopHooks();
    loop.hitTestHyperlink = [](const LayoutEvent* event) {
        return event && HitLinkFrame(ShortPoint{DeviceToPageX(event->x), DeviceToPageY(event->y)});
    };
    loop.followHitHyperlink = [] { lc::IgnoreCode(FollowHitLink(), "the jump shows its failure"); };
    loop.refreshHyperlinkState = [] {
        lc::IgnoreCode(RefreshHyperlinkState(), "the refresh shows its failure");
    };
    SetBrowserPathSource(&ConfiguredBrowserPath);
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
