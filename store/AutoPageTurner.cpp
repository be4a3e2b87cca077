// Automatic page turning (the states are drawn in AutoPageTurner.h).
#include "store/AutoPageTurner.h"

#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/services/PaletteServices.h"
#include "store/services/PluginServices.h"
#include "store/services/ShellServices.h"
#include "store/services/ToolsServices.h"
#include "store/services/ViewServices.h"

#include <chrono>

namespace {

constexpr std::int32_t kDefaultIntervalSeconds = 2;
constexpr std::int32_t kMaxIntervalSeconds = 120;

std::uint32_t MonotonicTicks()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits of the count, so the value wraps about every 49.7 days;
    // AutoPageTurnIdle relies on that modulus when it subtracts.
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void DefaultCommand()
{
    const ToolsServices* tools = nullptr;
    if (GetServices(&tools) != lc::kNoErr)
        return;
    // GoToPageCmd gets the address of this local copy, so whatever it writes there ends with the
    // call.
    std::int16_t state = tools->toolState();
    PageCommand command;
    command.item = kCmdGoToPage;
    static_cast<void>(GoToPageCmd(command, &state, 0));
}

struct Turner {
    AutoPageTickSource ticks = &MonotonicTicks;
    AutoPageCommand command = &DefaultCommand;
    std::uint32_t intervalMs = kDefaultIntervalSeconds * 1000;
    std::uint32_t start = 0;
    std::int16_t page = 0;
    bool busy = false;
    bool active = false;
};

// One state for the whole process, built on first use, so the setters work before any turning has
// started.
Turner& TheTurner()
{
    static Turner turner;
    return turner;
}

}  // namespace

void SetAutoPageTurnClock(AutoPageTickSource ticks)
{
    // `start` keeps its reading from the former source, so change the clock before
    // StartAutoPageTurn, not while turning.
    TheTurner().ticks = ticks ? ticks : &MonotonicTicks;
}

void SetAutoPageTurnCommand(AutoPageCommand command)
{
    TheTurner().command = command ? command : &DefaultCommand;
}

std::int32_t SetAutoPageTurnInterval(std::int32_t seconds)
{
    // Negative values fall back too: 120 is kept, 121 and -5 both give 2. The bound also keeps the
    // product below at 120000 or less.
    if (seconds <= 0 || seconds > kMaxIntervalSeconds)
        seconds = kDefaultIntervalSeconds;
    TheTurner().intervalMs = static_cast<std::uint32_t>(seconds) * 1000u;
    return seconds;
}

bool IsAutoPageTurnActive()
{
    return TheTurner().active;
}

bool StartAutoPageTurn()
{
    Turner& t = TheTurner();
    // A second start returns before the page and the interval are reset.
    if (t.active)
        return true;
    const PaletteServices* palettes = nullptr;
    const PluginServices* plugins = nullptr;
    const ShellServices* shell = nullptr;
    if (GetServices(&palettes) != lc::kNoErr || GetServices(&plugins) != lc::kNoErr ||
        GetServices(&shell) != lc::kNoErr)
        return false;
    // The main window's idle time and input are the turner's from here on.
    if (!shell->attachPageTurner(&AutoPageTurnIdle, &AutoPageTurnInput))
        return false;
    const DEFAULTSREC& s = CurrentPub().settings;
    // With first page 5 and 4 pages this is 9; NextAutoPageNumber finds 9 not below its limit and
    // answers 5.
    t.page = static_cast<std::int16_t>(s.pageCount + s.firstPageNumber);
    plugins->suspendScriptRecording();
    palettes->hidePalettes();
    plugins->resumeScriptRecording();
    // Read after the palettes are hidden, so that work does not eat into the first interval. Until
    // `active` is set, an idle call returns at once.
    t.start = t.ticks();
    t.active = true;
    return true;
}

bool StopAutoPageTurn()
{
    Turner& t = TheTurner();
    // Cleared first, so idle checks or input arriving during the steps below find nothing to do.
    t.active = false;
    const ShellServices* shell = nullptr;
    if (GetServices(&shell) == lc::kNoErr)
        shell->detachPageTurner();
    const PaletteServices* palettes = nullptr;
    const PluginServices* plugins = nullptr;
    if (GetServices(&palettes) == lc::kNoErr && GetServices(&plugins) == lc::kNoErr) {
        plugins->suspendScriptRecording();
        palettes->showPalettes();
        plugins->resumeScriptRecording();
    }
    return true;
}

void StopAutoPageTurnIfActive()
{
    if (TheTurner().active)
        StopAutoPageTurn();
}

void AutoPageTurnIdle()
{
    Turner& t = TheTurner();
    if (!t.active || t.busy)
        return;
    t.busy = true;
    // Unsigned difference: correct across the wrap of the 32-bit tick count.
    const std::uint32_t elapsed = t.ticks() - t.start;
    // At 2000 ms, an elapsed 2000 waits and 2001 runs the command. `start` is not moved here but
    // in TurnToNextAutoPage after a successful switch; until then the interval still counts as
    // passed.
    if (elapsed > t.intervalMs)
        t.command();
    t.busy = false;
}

std::int32_t AutoPageTurnInput()
{
    StopAutoPageTurnIfActive();
    return 1;
}

std::int16_t NextAutoPageNumber()
{
    Turner& t = TheTurner();
    const DEFAULTSREC& s = CurrentPub().settings;
    const bool spreads = IsFacing(s) && IsDoubleSided(s);
    const std::int32_t step = spreads ? 2 : 1;
    // Spreads that begin on an even page stop one page earlier. Pages 2-5 give the limit 2 + 4 - 2
    // = 4, so 2 goes to 4 and 4 back to 2; with 1 the limit would be 5 and 4 would go on to 6,
    // past the end.
    const std::int32_t back = spreads && (s.firstPageNumber & 1) == 0 ? 2 : 1;
    const std::int32_t first = s.firstPageNumber;
    t.page = static_cast<std::int16_t>(t.page < first + s.pageCount - back ? t.page + step
                                                                            : first);
    return t.page;
}

bool TurnToNextAutoPage(std::int16_t hold, std::int16_t* toolState)
{
    const ShellServices* shell = nullptr;
    const ViewServices* view = nullptr;
    // Both tables are fetched before NextAutoPageNumber moves the turner's page.
    if (GetServices(&shell) != lc::kNoErr || GetServices(&view) != lc::kNoErr)
        return false;
    const std::int16_t next = NextAutoPageNumber();
    if (const lc::ErrCode err = SwitchPage(toolState, next, 1, hold, 1, 0); err != lc::kNoErr) {
        shell->errorAlertWithReason(kPageTurnAlert, err);
        return false;
    }
    view->updatePubWindow();
    Turner& t = TheTurner();
    // Taken after painting, so a slow redraw does not shorten the time the page is shown.
    t.start = t.ticks();
    return true;
}
