// The publication's target device (TargetDevice.h).
#include "view/TargetDevice.h"

#include "view/DeviceContexts.h"

#include "compose/FontCache.h"
#include "compose/FontList.h"
#include "compose/Recompose.h"
#include "platform/win/Gdi.h"
#include "platform/win/Settings.h"
#include "store/DocSetup.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/PubDocument.h"
#include "store/Scopes.h"
#include "store/services/ShellServices.h"
#include "store/services/ToolsServices.h"

#include <cstring>
#include <vector>

namespace {

// Keeps a list with one information context per publication, and brings the publication's
// settings, output devices, fonts and stories into line when its target changes. OpenTargetIC and
// OpenTargetDevice both get a context from printer names, share the fallback to the display and
// store the result in the slot that GetTargetIC reads. The slot is looked up by the current
// publication, so the right one must be current before a call. OpenTargetDevice writes names
// first, then resolution and devices, then resets the fonts, and leaves the stories to the end so
// that they are composed for the new device.
struct TargetIC {
    const PubDocument* document;
    HDC ic;
};

std::vector<TargetIC>& TargetICs()
{
    static std::vector<TargetIC> ics;
    return ics;
}

// The reference points into the vector: adding another publication's entry or clearing the list in
// ForgetTargetICs invalidates it. A publication seen for the first time gets an entry holding 0.
HDC& TargetICSlot()
{
    std::vector<TargetIC>& ics = TargetICs();
    const PubDocument* doc = CurrentPubDocument();
    for (TargetIC& t : ics)
        if (t.document == doc)
            return t.ic;
    ics.push_back(TargetIC{doc, 0});
    return ics.back().ic;
}

// Clearing the whole field and copying at most size - 1 bytes keeps it terminated: a 300-character
// name in a 256-byte field keeps its first 255. `name` must not point into `field`, which is wiped
// before the copy.
void SetName(char* field, std::size_t size, const char* name)
{
    std::memset(field, 0, size);
    std::memcpy(field, name, strnlen(name, size - 1));
}

bool IsDisplayName(const char* name)
{
    return std::strcmp(name, kDisplayDeviceName) == 0;
}

void Alert(std::int16_t message, std::int16_t reason)
{
    const ShellServices* shell = nullptr;
    if (GetServices(&shell) == lc::kNoErr)
        shell->errorAlertWithReason(message, reason);
}

// The printer could not be opened: the user is told and the target names become the
// display's with the null port.
HDC FallBackToDisplay()
{
    Alert(kAlertTargetPrinter, kReasonTargetPrinter);
    char port[256] = {};
    GetProfileStringA("windows", "NullPort", "None", port, sizeof port);
    // With the display's names in the settings, the next OpenTargetIC asks for the display
    // directly and does not raise this alert again.
    CurrentPubChange change;
    SetName(change->settings.targetDevice, sizeof change->settings.targetDevice,
            kDisplayDeviceName);
    SetName(change->settings.targetDriver, sizeof change->settings.targetDriver,
            kDisplayDeviceName);
    SetName(change->settings.targetPort, sizeof change->settings.targetPort, port);
    return GetDisplayIC();
}

// The resolution of a target context: twips for a printer, the display's pixels otherwise.
void SetTargetResolution(HDC ic, bool printer, std::int16_t* dpiX, std::int16_t* dpiY)
{
    if (printer) {
        // In MM_TWIPS a logical unit is 1/1440 inch whatever the printer's own resolution, so a
        // 600 dpi printer also gives 1440; a 96 dpi display gives 96.
        SetMapMode(ic, MM_TWIPS);
        *dpiX = 1440;
        *dpiY = 1440;
    } else {
        SetMapMode(ic, MM_TEXT);
        *dpiX = static_cast<std::int16_t>(GetDeviceCaps(ic, LOGPIXELSX));
        *dpiY = static_cast<std::int16_t>(GetDeviceCaps(ic, LOGPIXELSY));
    }
}

void WriteResolution(std::int16_t dpiX, std::int16_t dpiY)
{
    CurrentPubChange change;
    change->settings.targetDeviceWord912 = static_cast<std::uint16_t>(dpiX);
    change->settings.targetDeviceWord914 = static_cast<std::uint16_t>(dpiY);
}

// The output devices of the display and of the current target names made the publication's;
// the target device at the given resolution.
void SetPublicationDevices(bool printer)
{
    // The target is looked up by the names in the settings, so these must be written before this
    // runs.
    const DEFAULTSREC& s = CurrentPub().settings;
    OutputDevice* view = FindOrAddDevice(kDisplayDeviceName, kDisplayDeviceName, nullptr);
    OutputDevice* target = FindOrAddDevice(s.targetDriver, s.targetDevice, s.targetPort);
    std::int16_t dpiX = 0;
    std::int16_t dpiY = 0;
    if (target) {
        SetTargetResolution(target->Dc(), printer, &dpiX, &dpiY);
        target->SetResolution(dpiX, dpiY);
        WriteResolution(dpiX, dpiY);
    }
    lc::IgnoreCode(SetPubDevices(view, target), "without a record the fonts have no devices");
    ReleaseShared(view);
    ReleaseShared(target);
}

// Whether the current publication holds any story.
bool HasStories()
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.store == 0 || ctx.storyListId == -1)
        return false;
    HSTORELIST list = 0;
    // A list that cannot be opened counts as no stories, so recomposition is then skipped without
    // an alert.
    if (FSOpenList(ctx.store, ctx.storyListId, 0, &list) != lc::kNoErr)
        return false;
    ListCloser closer(list);
    return FSGetListElementCount(list) > 0;
}

// Lines measured on the old device are stale: every story is marked and the spread on show
// recomposed. A failure is told with alert 8203 and its code; the new device stays.
void RecomposeForNewDevice()
{
    if (!HasStories())
        return;
    const ToolsServices* tools = nullptr;
    lc::IgnoreCode(GetServices(&tools), "no tools: no tool state to end");
    const std::int16_t toolState = tools ? tools->toolState() : 0;
    if (lc::ErrCode err = MarkStoriesForRecompose(toolState); err != lc::kNoErr)
        Alert(kAlertRecompose, static_cast<std::int16_t>(err));
}

}  // namespace

HDC OpenTargetIC()
{
    const DEFAULTSREC& s = CurrentPub().settings;
    HDC ic = GetDeviceIC(s.targetDevice, s.targetDriver, s.targetPort);
    if (ic == 0 && !IsDisplayName(s.targetDevice))
        ic = FallBackToDisplay();
    // Stored even when 0, so GetTargetIC reports the failure too.
    TargetICSlot() = ic;
    if (ic != 0)
        lc::IgnoreCode(RebuildFontList(0, ic), "the font list keeps what it had");
    return ic;
}

void CloseTargetIC()
{
    HDC& slot = TargetICSlot();
    ReleaseDeviceIC(slot);
    slot = GetDisplayIC();
}

HDC GetTargetIC()
{
    return TargetICSlot();
}

lc::ErrCode OpenTargetDevice(const DOCSETUP* setup, std::int16_t mode)
{
    if (!setup)
        return lc::Fail(lc::kErrRefused);
    HDC& slot = TargetICSlot();
    const HDC previous = slot;
    HDC ic = mode == 1 ? SelectTargetIC(setup->targetDevice, setup->targetDriver,
                                        setup->targetPort)
                       : GetDeviceIC(setup->targetDevice, setup->targetDriver,
                                     setup->targetPort);
    {
        // The inner block ends this change before FallBackToDisplay or WriteResolution starts one
        // of its own.
        CurrentPubChange change;
        SetName(change->settings.targetDevice, sizeof change->settings.targetDevice,
                setup->targetDevice);
        SetName(change->settings.targetDriver, sizeof change->settings.targetDriver,
                setup->targetDriver);
        SetName(change->settings.targetPort, sizeof change->settings.targetPort,
                setup->targetPort);
    }
    // Must follow the writing of the names, or the failed printer's names would overwrite the
    // display's.
    if (ic == 0 && !IsDisplayName(setup->targetDevice))
        ic = FallBackToDisplay();
    if (ic == 0) {
        Alert(kAlertNoTargetDevice, kReasonNoTargetDevice);
        return lc::Fail(lc::kErrRefused);
    }
    // The old context is released only once a new one is in hand, so the refusal above leaves the
    // slot's context usable.
    if (mode != 1)
        ReleaseDeviceIC(previous);
    slot = ic;
    if (ic == previous)
        return lc::kNoErr;
    const ShellServices* shell = nullptr;
    lc::IgnoreCode(GetServices(&shell), "no shell: no wait cursor");
    if (shell)
        shell->setWaitCursor(1);
    // Judged by the handle, not by the names in `setup`, because after a fallback those still name
    // the printer.
    const bool printer = ic != GetDisplayIC();
    std::int16_t dpiX = 0;
    std::int16_t dpiY = 0;
    SetTargetResolution(ic, printer, &dpiX, &dpiY);
    WriteResolution(dpiX, dpiY);
    if (mode != 1)
        SetPublicationDevices(printer);
    // Fonts made for the old device go, and the faces are mapped again for the new one.
    FlushFontCaches();
    SetPubFontMapState(0);
    SetPubFontsMapped(0);
    lc::IgnoreCode(RebuildFontList(0, ic), "the font list keeps what it had");
    RecomposeForNewDevice();
    if (shell)
        shell->setWaitCursor(0);
    return lc::kNoErr;
}

void OpenDisplayDevice()
{
    const HDC ic = OpenTargetIC();
    if (ic == 0)
        return;
    SetPublicationDevices(ic != GetDisplayIC());
}

void ForgetTargetICs()
{
    // The entries must be released before the list is cleared, since it holds the handles.
    for (const TargetIC& t : TargetICs())
        ReleaseDeviceIC(t.ic);
    TargetICs().clear();
}
