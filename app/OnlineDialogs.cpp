/*
 * Carries the online preferences between the application settings block, dialog 110 and the
 * plug-ins, and turns a typed URL into a downloaded and placed document. OnlinePrefs is the common
 * form: ReadOnlinePrefs and WriteOnlinePrefs convert it from and to the raw block, and the dialog
 * and plug-in functions work on such copies. Downloads read the preferences afresh through
 * LiveOnlinePrefs, so a change counts from the next download on. InstallOnlineDialogs has to run
 * before either dialog is opened, because it registers their procedures.
 */
#include "app/OnlineDialogs.h"

#include "app/Application.h"
#include "app/CommandHooks.h"
#include "app/framework/Alerts.h"
#include "app/framework/DialogItems.h"
#include "app/framework/DialogRunner.h"
#include "dialogs/FileDialogBase.h"
#include "exchange/place/PlaceCommand.h"
#include "foundation/ResourceStrings.h"
#include "hyperlinks/ui/HyperlinksCommands.h"
#include "plugins/interfaces/ProgramInterfaces.h"
#include "print/AppSettings.h"
#include "store/StorageCallbacks.h"

#include "platform/win/MessageBox.h"
#include "platform/win/Messages.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The download that fetched nothing: 7558 with reason 7559, asked again.
constexpr std::int16_t kAlertUrlNotFetchable = 7558;
constexpr std::int16_t kReasonUrlNotFetchable = 7559;
// The question before a missing download folder is made: text 13043 (%s the folder),
// caption 13044.
constexpr std::uint32_t kMakeFolderText = 13043;
constexpr std::uint32_t kMakeFolderCaption = 13044;
// 8601 when the downloaded file could not be placed.
constexpr std::size_t kTextFieldLimit = 1024;

// A field filled to its last byte has no terminating zero, so the length is bounded by the field's
// size: 8 bytes without a zero give 8 characters.
std::string FieldText(const char* field, std::size_t size)
{
    return std::string(field, strnlen(field, size));
}

// Clears the whole field first, so no tail of a longer earlier text stays in the block. At most
// size - 1 bytes are copied, which keeps a zero at the end: 10 characters into an 8-byte field
// leave the first 7. `size` must be at least 1, or size - 1 wraps round.
void SetField(char* field, std::size_t size, const std::string& text)
{
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// Reads an item's text through a buffer with one byte more than `limit` for the terminating zero,
// so a limit of 259 reads into 260 bytes. The length answered is held to `limit`, and zero or a
// negative length gives an empty string.
std::string DlgTextOf(DialogContext* context, int item, std::size_t limit)
{
    std::string text(limit + 1, '\0');
    const int length = GetDlgText(context, item, text.data(), static_cast<int>(text.size()));
    text.resize(length > 0 ? std::min(static_cast<std::size_t>(length), limit) : 0);
    return text;
}

// Null while there is no application object. Callers ask again for each use instead of keeping the
// pointer.
std::uint8_t* Settings()
{
    const Application* app = TheApplication();
    return app ? app->SettingsRecord() : nullptr;
}

OnlinePrefs LiveOnlinePrefs()
{
    return ReadOnlinePrefs(Settings());
}

// Any failure of stat counts as not existing, not just a missing name.
bool IsExistingPath(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// The download folder of dialog 110 at OK: "" keeps the stored one; a missing folder is made
// after the user agrees. False keeps the dialog open.
bool TakeFolder(DialogContext* context, OnlinePrefs* prefs)
{
    // 259 characters plus the zero make a 260-byte buffer.
    const std::string folder = DlgTextOf(context, kOnlineFolderItem, 259);
    if (folder.empty())
        return true;
    if (!IsExistingPath(folder)) {
        char text[1024] = {};
        char caption[256] = {};
        char format[512] = {};
        static_cast<void>(lc::GetResString(0, kMakeFolderText, format, sizeof format));
        static_cast<void>(lc::GetResString(0, kMakeFolderCaption, caption, sizeof caption));
        // When the text resource gives nothing, the question is the bare folder path.
        std::snprintf(text, sizeof text, format[0] ? format : "%s", folder.c_str());
        if (MessageBoxA(context->window, text, caption, MB_OKCANCEL) != IDOK)
            return false;
        if (!CreateFolderWithParents(folder)) {
            ErrorAlert(context->window, kAlertFolderNotMade, kReasonFolderNotMade);
            return false;
        }
    }
    // Reached only when the folder exists or has just been made, so a refusal or a failed creation
    // leaves the earlier folder in *prefs.
    prefs->downloadFolder = folder;
    return true;
}

// Works directly on the OnlinePrefs passed as `data`: event 0 fills the items from it, the two
// boxes flip their flag at once, and the text fields are read only at OK. An OK that is turned
// down may therefore have changed part of *prefs already. This does no harm to the stored
// settings, as OnlinePreferencesCommand hands in a copy.
std::int16_t OnlinePrefsProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* prefs = static_cast<OnlinePrefs*>(data);
    if (!prefs)
        return kDlgNotHandled;
    if (event == 0) {
        CheckDlgBox(context, kOnlineFramesItem, prefs->showSourceFrames ? 1 : 0);
        CheckDlgBox(context, kOnlineSelectItem, prefs->selectDestination ? 1 : 0);
        SetDlgText(context, kOnlineHostItem, prefs->proxyHost.c_str());
        SetDlgInt(context, kOnlinePortItem, prefs->proxyPort, false);
        // With no stored folder the field shows the one DownloadFolder works out. An OK then
        // stores that path as an explicit choice, because TakeFolder sees a text that is not
        // empty.
        const std::string folder = prefs->downloadFolder.empty()
                                       ? DownloadFolder(prefs->downloadFolder)
                                       : prefs->downloadFolder;
        SetDlgText(context, kOnlineFolderItem, folder.c_str());
        SetDlgText(context, kOnlineBypassItem, prefs->proxyBypass.c_str());
        SetDlgText(context, kOnlineBrowserItem, prefs->browserPath.c_str());
        // The focus is placed on the host field here, which is why the answer is kDlgFocusSet and
        // not kDlgHandled.
        SelectDlgText(context, kOnlineHostItem, 0, -1);
        return kDlgFocusSet;
    }
    switch (LOWORD(event)) {
    case kOnlineFramesItem:
        prefs->showSourceFrames = !prefs->showSourceFrames;
        CheckDlgBox(context, kOnlineFramesItem, prefs->showSourceFrames ? 1 : 0);
        return kDlgHandled;
    case kOnlineSelectItem:
        prefs->selectDestination = !prefs->selectDestination;
        CheckDlgBox(context, kOnlineSelectItem, prefs->selectDestination ? 1 : 0);
        return kDlgHandled;
    case IDOK: {
        prefs->proxyPort = ProxyPortOfText(DlgTextOf(context, kOnlinePortItem, 16));
        const std::string host = DlgTextOf(context, kOnlineHostItem, kProxyHostLimit);
        // A refused host keeps the dialog open with the whole host text selected for retyping. The
        // bypass list, browser path and folder have not been read at this point.
        if (!IsProxyHostAcceptable(host)) {
            ErrorAlert(context->window, kAlertProxyHostSpace, kReasonProxyHostSpace);
            SelectDlgText(context, kOnlineHostItem, 0, -1);
            return kDlgHandled;
        }
        prefs->proxyHost = host;
        prefs->proxyBypass = DlgTextOf(context, kOnlineBypassItem, kTextFieldLimit - 1);
        prefs->browserPath = DlgTextOf(context, kOnlineBrowserItem, 259);
        // The folder comes last because it may ask the user and create a directory, which should
        // not happen for a dialog that the host check keeps open.
        return TakeFolder(context, prefs) ? kDlgEndOk : kDlgHandled;
    }
    case IDCANCEL: return kDlgEndCancel;
    default: return kDlgNotHandled;
    }
}

// *url is written only at OK, so a cancel leaves the caller's text as it was. The OK button
// follows the field: it is enabled only while there is text, both at the start and after each
// event of the entry item.
std::int16_t EnterUrlProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* url = static_cast<std::string*>(data);
    if (!url)
        return kDlgNotHandled;
    if (event == 0) {
        SetDlgText(context, kEnterUrlItem, url->c_str());
        SetDlgItemState(context, IDOK, url->empty() ? 0 : 1);
        SelectDlgText(context, kEnterUrlItem, 0, -1);
        return kDlgFocusSet;
    }
    switch (LOWORD(event)) {
    case kEnterUrlItem:
        SetDlgItemState(context, IDOK,
                        DlgTextOf(context, kEnterUrlItem, kEnteredUrlLimit).empty() ? 0 : 1);
        return kDlgHandled;
    case IDOK:
        *url = EnteredUrl(DlgTextOf(context, kEnterUrlItem, kEnteredUrlLimit));
        return kDlgEndOk;
    case IDCANCEL: return kDlgEndCancel;
    default: return kDlgNotHandled;
    }
}

void OnlinePreferencesCommand()
{
    std::uint8_t* settings = Settings();
    if (!settings)
        return;
    // The dialog edits this copy. It reaches the settings only when the low 16 bits of the
    // dialog's answer are not zero; otherwise the copy is dropped together with any boxes already
    // flipped.
    OnlinePrefs prefs = ReadOnlinePrefs(settings);
    if ((RunDialog(&prefs, kOnlinePrefsDialog) & 0xFFFF) != 0)
        WriteOnlinePrefs(settings, prefs);
}

}  // namespace

OnlinePrefs ReadOnlinePrefs(const std::uint8_t* settings)
{
    OnlinePrefs prefs;
    if (!settings)
        return prefs;
    // The block arrives as plain bytes, so it is copied into a local APPSETTINGS instead of being
    // read through a cast pointer, which might be misaligned.
    APPSETTINGS s;
    std::memcpy(&s, settings, sizeof s);
    const std::uint32_t frames = s.flags[0];
    const std::uint32_t select = s.flags[1];
    prefs.showSourceFrames = frames != 0;
    prefs.selectDestination = select != 0;
    // A stored number of zero or below means no port was set and reads as kDefaultProxyPort.
    prefs.proxyPort = s.number > 0 ? static_cast<std::uint16_t>(s.number) : kDefaultProxyPort;
    prefs.proxyHost = FieldText(s.text1, sizeof s.text1);
    prefs.proxyBypass = FieldText(s.text2, sizeof s.text2);
    prefs.downloadFolder = FieldText(s.text3, sizeof s.text3);
    prefs.browserPath = FieldText(s.text4, sizeof s.text4);
    const std::int32_t skip = s.words3254[0];
    const std::int32_t read = s.words3254[1];
    prefs.skipDownloadNotice = skip != 0;
    prefs.browserProxyRead = read != 0;
    return prefs;
}

void WriteOnlinePrefs(std::uint8_t* settings, const OnlinePrefs& prefs)
{
    if (!settings)
        return;
    // The present block is read first and only the online fields are replaced, so that the other
    // settings in the same block survive the copy back at the end.
    APPSETTINGS s;
    std::memcpy(&s, settings, sizeof s);
    s.flags[0] = prefs.showSourceFrames ? 1 : 0;
    s.flags[1] = prefs.selectDestination ? 1 : 0;
    s.number = static_cast<std::int16_t>(prefs.proxyPort == 0 ? kDefaultProxyPort : prefs.proxyPort);
    // The host is cut to kProxyHostLimit, the limit the dialog reads it with, before SetField
    // applies the field's own size. Hosts set by a plug-in come through here too.
    SetField(s.text1, sizeof s.text1, prefs.proxyHost.substr(0, kProxyHostLimit));
    SetField(s.text2, sizeof s.text2, prefs.proxyBypass);
    SetField(s.text3, sizeof s.text3, prefs.downloadFolder);
    SetField(s.text4, sizeof s.text4, prefs.browserPath);
    s.words3254[0] = prefs.skipDownloadNotice ? 1 : 0;
    s.words3254[1] = prefs.browserProxyRead ? 1 : 0;
    std::memcpy(settings, &s, sizeof s);
}

bool RunEnterUrlDialog(std::string* url)
{
    return url && RunDialog(url, kEnterUrlDialog) == kDlgEndOk;
}

// Shared by placing and by scripts: the folder and the limits both come from one reading of the
// preferences, so they belong together.
lc::ErrCode DownloadWithLivePrefs(const std::string& url, std::string* path)
{
    const OnlinePrefs prefs = LiveOnlinePrefs();
    return DownloadUrl(url, DownloadFolder(prefs.downloadFolder), path, DownloadLimitsOf(prefs));
}

lc::ErrCode FetchUrlForScript(const char* url, char* path, std::size_t size)
{
    if (!url || !path || size == 0)
        return lc::Fail(lc::kErrRefused);
    std::string fetched;
    if (const lc::ErrCode err = DownloadWithLivePrefs(url, &fetched); err != lc::kNoErr)
        return err;  // its alert has been shown
    // The path needs one byte more for its zero: with `size` 10 a path of 9 characters fits and
    // one of 10 is refused. The downloaded file is removed then, since the caller would never
    // learn its name.
    if (fetched.size() >= size) {
        std::remove(fetched.c_str());
        return lc::Fail(lc::kErrRefused);
    }
    std::memcpy(path, fetched.c_str(), fetched.size() + 1);
    return lc::kNoErr;
}

std::int16_t PlaceFromUrl(std::int16_t* toolState)
{
    // Declared outside the loop so that a URL which was turned down is shown again for correction.
    std::string url;
    for (;;) {
        if (!RunEnterUrlDialog(&url))
            return -1;
        if (IsDownloadableUrl(url))
            break;
        ErrorAlert(0, kAlertUrlNotFetchable, kReasonUrlNotFetchable);
    }
    std::string path;
    if (const lc::ErrCode err = DownloadWithLivePrefs(url, &path); err != lc::kNoErr)
        return err;  // its alert has been shown
    auto spec = std::make_unique<_FILESPEC>();
    static_cast<void>(MakeFileSpec(spec.get(), path.c_str(), ExtensionTypeCode(path.c_str())));
    PLACEREQ request = NewPlaceRequest(spec.get(), toolState ? *toolState : std::int16_t{0});
    // The result of MakeFileSpec is not used; an empty path in the spec is the sign that it could
    // not be made. Placing is then skipped and the failure goes to the alert below as kErrRefused.
    const lc::ErrCode err = spec->path[0] ? PlaceFileIntoPub(&request) : lc::kErrRefused;
    // The tool word is handed back after a failed or cancelled placing as well, not only after
    // success.
    if (toolState)
        *toolState = request.toolWord;
    // Both cancel codes are the user's decision, so they show no alert and become -1 at the end.
    if (err != lc::kNoErr && err != kErrPlaceCancelled && err != kErrPlaceUserCancelled) {
        ErrorAlert(0, kAlertPlaceFailed, err);
        return err;
    }
    return err == lc::kNoErr ? 1 : -1;
}

namespace {

// The plug-ins' record of the online preferences (interface 109), from and into the settings.
bool GetPluginWebPrefs(WebPrefsRecord* out)
{
    const std::uint8_t* settings = Settings();
    if (!settings)
        return false;
    const OnlinePrefs prefs = ReadOnlinePrefs(settings);
    out->showSourceFrames = prefs.showSourceFrames ? 1 : 0;
    out->selectDestination = prefs.selectDestination ? 1 : 0;
    out->proxyPort = prefs.proxyPort;
    SetField(out->proxyHost, sizeof out->proxyHost, prefs.proxyHost);
    SetField(out->proxyBypass, sizeof out->proxyBypass, prefs.proxyBypass);
    // Plug-ins get the folder as DownloadFolder works it out, not the stored text, so an empty
    // setting does not reach them as such. The other texts are passed as stored.
    SetField(out->downloadFolder, sizeof out->downloadFolder, DownloadFolder(prefs.downloadFolder));
    SetField(out->browserPath, sizeof out->browserPath, prefs.browserPath);
    out->skipDownloadNotice = prefs.skipDownloadNotice ? 1 : 0;
    out->browserProxyRead = prefs.browserProxyRead ? 1 : 0;
    return true;
}

bool SetPluginWebPrefs(const WebPrefsRecord* in)
{
    std::uint8_t* settings = Settings();
    if (!settings)
        return false;
    // Starts from a fresh OnlinePrefs, not from the stored one, so the record must be complete: a
    // text left empty clears its setting. A port of 0 becomes kDefaultProxyPort in
    // WriteOnlinePrefs.
    OnlinePrefs prefs;
    prefs.showSourceFrames = in->showSourceFrames != 0;
    prefs.selectDestination = in->selectDestination != 0;
    prefs.proxyPort = in->proxyPort;
    prefs.proxyHost = FieldText(in->proxyHost, sizeof in->proxyHost);
    prefs.proxyBypass = FieldText(in->proxyBypass, sizeof in->proxyBypass);
    prefs.downloadFolder = FieldText(in->downloadFolder, sizeof in->downloadFolder);
    prefs.browserPath = FieldText(in->browserPath, sizeof in->browserPath);
    prefs.skipDownloadNotice = in->skipDownloadNotice != 0;
    prefs.browserProxyRead = in->browserProxyRead != 0;
    WriteOnlinePrefs(settings, prefs);
    return true;
}

}  // namespace

void InstallOnlineDialogs()
{
    SetWebPrefsAccess({&GetPluginWebPrefs, &SetPluginWebPrefs});
    SetDialogProc(kOnlinePrefsDialog, &OnlinePrefsProc);
    SetDialogProc(kEnterUrlDialog, &EnterUrlProc);
    SetOnlinePrefsSource(&LiveOnlinePrefs);
    // The settings block is looked up at each call. Without an application it is null, and
    // WriteOnlinePrefs then does nothing.
    SetOnlinePrefsSink([](const OnlinePrefs& prefs) { WriteOnlinePrefs(Settings(), prefs); });
    SetHyperlinksUrlAsker(&RunEnterUrlDialog);
    AppCommandHooks().onlinePrefsCommand = &OnlinePreferencesCommand;
    ThePlaceHooks().placeFromUrl = &PlaceFromUrl;
    ThePlaceHooks().fetchUrl = &FetchUrlForScript;
}
