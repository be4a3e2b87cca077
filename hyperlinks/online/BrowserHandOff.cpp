/*
 * Passes a URL to a separately started browser process. OpenUrlInBrowser asks the registered
 * source for the path on every call, HandUrlToBrowser checks and starts, and only the former shows
 * an alert.
 */
#include "hyperlinks/online/BrowserHandOff.h"

#include "hyperlinks/online/WebUrl.h"

#include "store/services/ShellServices.h"

#include "platform/base/Process.h"

namespace {

BrowserPathSource g_browserPathSource = nullptr;

}  // namespace

void SetBrowserPathSource(BrowserPathSource source)
{
    g_browserPathSource = source;
}

std::string BrowserPath()
{
    return g_browserPathSource ? g_browserPathSource() : std::string();
}

lc::ErrCode HandUrlToBrowser(const std::string& browser, std::string_view url)
{
    if (browser.empty() || !IsBrowserUrl(url))
        return kErrUrlNotHandedOver;
    // Success means that the program was started; whether the page opened is not known here.
    if (!lc::StartDetachedProgram(browser, {std::string(url)}))
        return kErrUrlNotHandedOver;
    return lc::kNoErr;
}

lc::ErrCode OpenUrlInBrowser(std::string_view url)
{
    const lc::ErrCode err = HandUrlToBrowser(BrowserPath(), url);
    if (err != lc::kNoErr) {
        const ShellServices* shell = nullptr;
        if (GetServices(&shell) == lc::kNoErr)
            shell->errorAlertWithReason(static_cast<std::int16_t>(err), kUrlNotHandedOverReason);
    }
    return err;
}
