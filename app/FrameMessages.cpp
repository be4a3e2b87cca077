/*
 * Routes window messages for the whole application in stages, where the first stage that answers
 * ends the work. Messages that matter for every window come first, then a filter sends everything
 * not listed to the toolbox default. What remains is tried as a main-window message, then as a
 * publication-window or control-palette message, and last as story-editor input. Typed characters
 * and tool keys become layout events for the tool dispatcher, with the control palette as the
 * other taker. The main window forwards such input by calling the handler again with the
 * publication window, so that second pass runs through the same stages.
 */
#include "app/FrameMessages.h"

#include "app/Application.h"
#include "app/CommandState.h"
#include "app/Help.h"
#include "app/MainWindow.h"
#include "app/ResourceLibrary.h"
#include "app/SingleInstance.h"
#include "app/StartupHooks.h"
#include "app/StartupResources.h"
#include "app/framework/DialogRunner.h"
#include "edit/clipboard/SystemClipboard.h"
#include "exchange/clipboard/DroppedFiles.h"

#include "palettes/ControlPaletteFacades.h"
#include "palettes/ControlPaletteWindow.h"
#include "palettes/PaletteManager.h"
#include "platform/base/Process.h"
#include "platform/toolbox/Application.h"
#include "platform/win/Dialog.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/Input.h"
#include "platform/win/Menu.h"
#include "platform/win/Settings.h"
#include "platform/win/Window.h"
#include "store/OpenPubList.h"
#include "store/PageRecords.h"
#include "store/SaveClose.h"
#include "store/services/ShellServices.h"
#include "storyeditor/StoryEditMenu.h"
#include "tools/TempZoom.h"
#include "tools/TextWrap.h"
#include "tools/ToolDispatch.h"
#include "tools/ToolState.h"
#include "tools/Undo.h"
#include "view/AppPalette.h"
#include "view/DeviceContexts.h"
#include "view/DrawPipeline.h"
#include "view/WindowChildren.h"

#include <cstring>

using lc::win::IsKeyDown;

namespace {

// Hit codes of the frame that help mode answers as client area.
constexpr LRESULT kHitSizeBox = 4;
constexpr LRESULT kHitHScroll = 6;
constexpr LRESULT kHitVScroll = 7;
constexpr LRESULT kHitMinimize = 8;
constexpr LRESULT kHitMaximize = 9;
constexpr LRESULT kHitFirstSizingEdge = 10;   // left, right, top and the corners up to 17
constexpr LRESULT kHitLastSizingEdge = 17;

// The toolbox button of Alt+Shift+F6 (not on the double-byte platform kind).
constexpr WPARAM kAltShiftF6Button = 12;
constexpr int kVkF6 = 0x75;
// The application key, posted for Shift with the menu key over the publication window.
constexpr WPARAM kVkApps = 0x5D;
// The modifier flag that key routing puts into bit 8 of wParam, and its bit in the event.
constexpr WPARAM kWParamModifierBit = kToolMessageModifierBit;
constexpr std::uint16_t kEventModifierFlag = 0x20;

// Toolbox buttons that switch to a tool for a while.
constexpr WPARAM kButtonTempPointer = 17;
constexpr WPARAM kButtonTempHand = 18;

// Tool states of the temporary tools that Ctrl switches between, and page-view kinds.
constexpr std::int16_t kToolStateZoomFirst = 20;
constexpr std::int16_t kToolStateCtrlFirst = 22;
constexpr std::int16_t kToolStateAltFirst = 24;
constexpr std::int16_t kViewKindStoryA = 5;
constexpr std::int16_t kViewKindStoryB = 6;
constexpr std::int16_t kViewKindSpread = 8;

// The text of a movable block, read no further than the block's size.
std::string BlockText(HGLOBAL block)
{
    if (block == kNullHandle)
        return {};
    // A block that cannot be locked reads as empty text, the same as no block at all.
    const auto* bytes = static_cast<const char*>(GlobalLock(block));
    if (!bytes)
        return {};
    const std::size_t size = GlobalSize(block);
    // The text is copied while the block is locked, because the pointer is only good until the
    // unlock. GlobalSize may be larger than what was asked for, so the NUL normally ends the text
    // and the size is just the limit.
    std::string text(bytes, strnlen(bytes, size));
    GlobalUnlock(block);
    return text;
}

// The browser request: the browser of the settings gets the argument; the program named in
// the request is not run. Both blocks are the handler's to free.
void StartBrowserRequest(WPARAM programBlock, LPARAM argumentBlock)
{
    const auto program = static_cast<HGLOBAL>(programBlock);
    const auto argument = static_cast<HGLOBAL>(argumentBlock);
    // The argument must be copied out before either block is freed below.
    const std::string text = BlockText(argument);
    if (program != kNullHandle)
        GlobalFree(program);
    // Both parameters may carry the same handle, which must be freed only once.
    if (argument != kNullHandle && argument != program)
        GlobalFree(argument);
    const std::string browser = ConfiguredBrowserPath();
    if (!browser.empty() && !StartBrowser(browser, text))
        TraceStartup("the browser could not be started");
}

LayoutEvent MakeToolEvent(std::uint16_t kind, WPARAM wParam, LPARAM lParam, std::uint16_t code)
{
    LayoutEvent event{};
    event.kind = kind;
    // Bit 8 of wParam turns into event flag 0x20. A wParam of 0x0141 gives flags 0x20, while the
    // caller supplies the plain character 0x41 as the code.
    event.flags = (wParam & kWParamModifierBit) ? kEventModifierFlag : 0;
    event.value = static_cast<std::int32_t>(lParam);
    event.part = code;
    return event;
}

// A character or key for the tools of the current publication (the tools' key dispatcher): the
// frame names a typed character kind 29 and a key of the remap table kind 27, the tools take
// them the other way round. The arrows the tools leave nudge the selection through the control
// palette. Nonzero when taken.
LRESULT DispatchToTools(const LayoutEvent& event)
{
    // Only the copy is renamed, since the palette test further down still needs the frame's own
    // kind. The two tests must stay an if and else-if: run one after the other, they would turn 29
    // into 27 and straight back into 29.
    LayoutEvent key = event;
    if (key.kind == kToolEventChar)
        key.kind = kLayoutEventKey;
    else if (key.kind == kToolEventKey)
        key.kind = kLayoutEventCursorKey;
    if (const std::int16_t used = DispatchToolKey(&key, &CurrentToolState()); used != 0)
        return static_cast<LRESULT>(used);
    // Just the key kind is passed on to the palette here. A character the tools leave is answered
    // 0, and the caller decides who gets it next.
    ControlPaletteWindow* palette = event.kind == kToolEventKey ? TheControlPalette() : nullptr;
    return palette && palette->HandleLayoutViewKey(event.part) ? LRESULT{1} : LRESULT{0};
}

// A toolbox button chosen as a click on it chooses it.
void ChooseToolboxButton(std::int16_t button)
{
    // The other fields stay zero, so the choice carries no modifier flag and no value.
    LayoutEvent choice{};
    choice.kind = kLayoutEventToolbox;
    choice.part = static_cast<std::uint16_t>(button);
    SelectToolboxTool(&choice, &CurrentToolState());
}

// Ctrl pressed or released: the temporary tools switch between their Ctrl and plain forms.
void SwitchTemporaryTool(bool ctrlPressed)
{
    const std::int16_t state = CurrentToolState();
    const std::int16_t kind = PageViewKind();
    // Temporary tool states come in pairs (20 and 21, 22 and 23, 24 and 25). The low bit tells the
    // two members apart and is carried over, so only the pair changes: in view kind 5, state 21
    // becomes 25 on Ctrl and returns to 21 on release.
    const std::int16_t odd = static_cast<std::int16_t>(state & 1);
    const bool storyView = kind == kViewKindStoryA || kind == kViewKindStoryB;
    const auto inPair = [state](std::int16_t first) {
        return state == first || state == first + 1;
    };
    if (ctrlPressed) {
        // Pair 24 has two roles, which is why the view kind is tested with it: it is the plain
        // form in the spread view and the Ctrl form in the story views. A repeated Ctrl key-down
        // finds the Ctrl form already set and changes nothing.
        if (inPair(kToolStateZoomFirst) || (inPair(kToolStateAltFirst) && kind == kViewKindSpread))
            CurrentToolState() = static_cast<std::int16_t>(
                (storyView ? kToolStateAltFirst : kToolStateCtrlFirst) + odd);
    } else if (inPair(kToolStateCtrlFirst) || (inPair(kToolStateAltFirst) && storyView)) {
        CurrentToolState() = static_cast<std::int16_t>(
            (kind == kViewKindSpread ? kToolStateAltFirst : kToolStateZoomFirst) + odd);
    }
    // The cursor is refreshed even when no state changed.
    UpdateToolCursor();
}

}  // namespace


std::string ConfiguredBrowserPath()
{
    if (const Application* app = TheApplication()) {
        if (const std::uint8_t* settings = app->SettingsRecord()) {
            const auto* path = reinterpret_cast<const char*>(settings + kSettingsBrowserPathAt);
            const std::size_t length = strnlen(path, kSettingsBrowserPathSize);
            // A path that fills all 260 bytes has no terminating NUL and is not used. It is
            // treated like an empty one, and the settings key is asked instead.
            if (length > 0 && length < kSettingsBrowserPathSize)
                return std::string(path, length);
        }
    }
    HKEY key = 0;
    if (!OpenSettingsKey(&key))
        return {};
    char path[kSettingsBrowserPathSize] = {};
    DWORD type = 0;
    // On input this is the buffer's capacity, on return the number of bytes stored. A longer value
    // makes the query fail, so the result is "" and not a cut-off path.
    DWORD size = sizeof path;
    const LONG err = RegQueryValueExA(key, kBrowserPathValueName, nullptr, &type,
                                      reinterpret_cast<BYTE*>(path), &size);
    lc::IgnoreCode(static_cast<lc::ErrCode>(RegCloseKey(key)), "opened just above");
    if (err != ERROR_SUCCESS || type != REG_SZ)
        return {};
    // Registry strings may be stored without their NUL, so the returned size limits the scan.
    return std::string(path, strnlen(path, size));
}

bool StartBrowser(const std::string& browser, const std::string& argument)
{
    return lc::StartDetachedProgram(browser, {argument});
}

bool CloseAllPubsForSessionEnd()
{
    while (CountOpenPubs() > 0) {
        // The count is taken anew on each round. If a close reports success but the count has not
        // dropped, the loop ends instead of asking forever.
        const std::int16_t before = CountOpenPubs();
        const std::int16_t closed = ClosePubWithPrompt(&CurrentToolState());
        if (!closed)
            return false;
        if (CountOpenPubs() >= before)
            break;   // the tool state says nothing is open: nothing more the store can close
    }
    return true;
}

LRESULT Application::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto byDefault = [&] {
        // The base class is named explicitly; an unqualified call would come back to this override
        // and never end.
        return lc::toolbox::Application::HandleMessage(window, message, wParam, lParam);
    };
    // Help mode is read once on entry, so all the stages below judge one message by the same
    // state.
    const bool helpMode = CurrentToolState() == kToolStateHelpMode;
    HWND mainWindow = MainWindowHandle();
    if (mainWindow == kNullHandle)
        mainWindow = g_mainWindowHandle;
    // This is null while no publication window exists, so comparisons with it below are paired
    // with a null test where a null window could match.
    const HWND pubWindow = CurrentPub().windowParts.window;

    // ---- Every window -----------------------------------------------------------------------
    switch (message) {
    case WM_SYSCOLORCHANGE:
        NotifyPalettesOfMode(64);
        return byDefault();
    case WM_SIZE:
        if (window == mainWindow && wParam != SIZE_MINIMIZED)
            if (PaletteManager* manager = ThePaletteManager())
                manager->KeepPalettesInWorkArea();
        return byDefault();
    case WM_PALETTECHANGED:
        NotifyPalettesOfMode(128);
        [[fallthrough]];
    case WM_QUERYNEWPALETTE: {
        const auto other = static_cast<HWND>(wParam);
        // WM_PALETTECHANGED names the window that caused the change. Answering a change made by
        // one of these windows would realize the palette again and could set off an endless round
        // of changes. WM_QUERYNEWPALETTE names no window, so its null value passes the test.
        if (mainWindow != kNullHandle &&
            (other == kNullHandle || (other != window && other != mainWindow && other != pubWindow)))
            return OnPaletteMessage(window, message, wParam);
        return 0;
    }
    case WM_SETCURSOR:
        if (helpMode && LOWORD(static_cast<std::uintptr_t>(lParam)) == HTMENU) {
            SetHelpCursor();
            // Answering 1 stops further cursor handling, which would otherwise replace the help
            // cursor.
            return 1;
        }
        return byDefault();
    case WM_CHAR:
    case kMsgToolChar:
    case kMsgToolKey:
        // The key remap and the translation address the window that has the focus: with a
        // publication window current, the main window's typed characters and tool keys go to
        // that window's tools.
        if (window == mainWindow && pubWindow != kNullHandle && window != pubWindow)
            return HandleMessage(pubWindow, message == WM_CHAR ? kMsgToolChar : message, wParam,
                                 lParam);
        if (message == WM_CHAR)
            return byDefault();
        // The tool messages leave the switch here instead of returning, so that the later stages
        // can deliver them.
        break;
    case WM_IME_REPORT:
    case WM_IME_CHAR:
        // Committed input-method text goes where typed characters go.
        if (window == mainWindow && pubWindow != kNullHandle && window != pubWindow)
            return SendMessageA(pubWindow, message, wParam, lParam);
        return byDefault();
    case WM_CANCELMODE:
        if (g_platformKind != kPlatformDoubleByte && IsKeyDown(VK_MENU) && IsKeyDown(VK_SHIFT) &&
            IsKeyDown(kVkF6)) {
            // Alt+Shift+F6 becomes a toolbox button for the publication window (the main
            // window when there is none).
            return HandleMessage(pubWindow != kNullHandle ? pubWindow : mainWindow,
                                 kMsgToolButton, kAltShiftF6Button, 0);
        }
        return byDefault();
    case kMsgStartBrowser:
        StartBrowserRequest(wParam, lParam);
        return 1;
    case WM_DROPFILES:
        lc::IgnoreCode(DropFilesOnPub(window, static_cast<HANDLE>(wParam), IsKeyDown(VK_SHIFT)),
                       "its alert has been shown");
        return 1;
    case WM_NCMOUSEMOVE:
        if (helpMode && wParam == static_cast<WPARAM>(HTMENU))
            SetHelpCursor();
        return byDefault();
    case WM_NCHITTEST: {
        // The default hit test runs first and is then overridden. In help mode a hit on the top
        // edge (12) is reported as client area, so a click there does not start sizing; the
        // caption (2) and the menu keep their own codes.
        const LRESULT hit = byDefault();
        if (helpMode &&
            ((hit >= kHitFirstSizingEdge && hit <= kHitLastSizingEdge) || hit == HTBORDER ||
             hit == kHitSizeBox || hit == kHitHScroll || hit == kHitVScroll ||
             hit == kHitMinimize || hit == kHitMaximize))
            return HTCLIENT;
        return hit;
    }
    default:
        break;
    }
    // The value is known only at run time, so it cannot be a case label. Zero means there is none,
    // and the tests for it keep message 0 from matching.
    const UINT postMessage = AppStartupGlobals().postMessage;
    // A case added to the stages below is not reached until its message is let through here. The
    // private messages pass as two ranges, and numbers between them, such as 1570, go to the
    // default.
    const bool goesOn =
        message == WM_QUERYENDSESSION || message == WM_QUERYOPEN || message == WM_ENDSESSION ||
        message == WM_WININICHANGE || message == WM_FONTCHANGE || message == WM_KEYDOWN ||
        message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSCOMMAND ||
        message == WM_INITMENUPOPUP || message == WM_RENDERFORMAT ||
        message == WM_RENDERALLFORMATS || message == WM_DESTROYCLIPBOARD ||
        (message >= kMsgToolChar && message <= kMsgOpenHandedOver) ||
        (message >= kMsgAfterActivate && message <= kMsgTogglePalettes) ||
        (postMessage != 0 && message == postMessage);
    if (!goesOn)
        return byDefault();

    // ---- The main window --------------------------------------------------------------------
    if (window != kNullHandle && window == mainWindow) {
        switch (message) {
        case WM_QUERYENDSESSION:
            if (GetActiveWindow() != mainWindow)
                BringWindowToTop(mainWindow);
            // The session end is refused before any publication is closed. The answer 0 stands
            // even when the services for the alert cannot be had.
            if (lc::win::IsModalLoopRunning()) {
                const ShellServices* shell = nullptr;
                if (GetServices(&shell) == lc::kNoErr)
                    shell->errorAlertWithReason(kAlertSessionEnd, kReasonModalDialogOpen);
                return 0;
            }
            return CloseAllPubsForSessionEnd() ? 1 : 0;
        case WM_ENDSESSION:
            // A nonzero wParam says the session really ends, while zero means it was called off.
            // The program terminates itself only from the idle tool state.
            if (wParam != 0 && CurrentToolState() == kToolStateIdle)
                Terminate();
            return 1;
        case WM_QUERYOPEN:
            // The message is posted, not sent, so its handling waits until this query has been
            // answered and the window can open.
            PostMessageA(mainWindow, kMsgRestoredFromIcon, wParam, lParam);
            return byDefault();
        case WM_WININICHANGE: {
            // The section name may be null, hence the test before the comparison.
            const auto* section = reinterpret_cast<const char*>(lParam);
            // The printers changed: the contexts of printers no longer installed go (the print
            // dialogs read the installed printers each time they open).
            if (section && std::strcmp(section, "devices") == 0)
                ReleaseUnlistedPrinterICs();
            return 1;
        }
        case WM_FONTCHANGE:
            DropFontMenus();
            return 1;
        case WM_SYSCOMMAND:
            // The low four bits of wParam are used by the system itself and must be masked off
            // before comparing. Returning 1 keeps the default from entering the window menu.
            if ((wParam & 0xFFF0) == SC_KEYMENU && IsKeyDown(VK_SHIFT) && pubWindow != kNullHandle &&
                (GetActiveWindow() == pubWindow || GetFocus() == pubWindow)) {
                PostMessageA(pubWindow, WM_KEYUP, kVkApps, lParam);
                return 1;
            }
            return byDefault();
        case WM_INITMENUPOPUP:
            if (helpMode)
                SetHelpCursor();
            // The Shift state of the next command, and the menu's items brought up to date.
            SetMenuShiftState(IsKeyDown(VK_SHIFT));
            // This follows the setting of the Shift state, so the items are brought up to date
            // with the state already current. The low word of lParam is the menu's position in its
            // parent.
            UpdateOpenedMenu(static_cast<HMENU>(wParam),
                             static_cast<std::int32_t>(LOWORD(static_cast<std::uintptr_t>(lParam))));
            return 1;
        case WM_RENDERFORMAT:
            RenderClipboardFormat(static_cast<UINT>(wParam));
            return 1;
        case WM_RENDERALLFORMATS:
            RenderAllClipboardFormats();
            return 1;
        case WM_DESTROYCLIPBOARD:
            ClipboardDestroyed();
            return 1;
        case kMsgHandOver: {
            HGLOBAL block = kNullHandle;
            // A successful post passes the block on with the message. If the post fails nobody
            // else will receive it, so it is freed here. The files are opened when the posted
            // message arrives, after this call has answered.
            if (TakeHandOverBlock(wParam, lParam, &block) &&
                !PostMessageA(mainWindow, kMsgOpenHandedOver, wParam, static_cast<LPARAM>(block)))
                GlobalFree(block);
            return 1;
        }
        case kMsgOpenHandedOver: {
            OpenHandOverPaths(&CurrentToolState(), static_cast<HGLOBAL>(lParam), wParam);
            return 1;
        }
        case kMsgAfterActivate:
            // The cast gives null when the handle has no toolbox window or one of another class,
            // and then nothing is done.
            if (auto* main = dynamic_cast<::MainWindow*>(lc::toolbox::Window::FromHandle(window)))
                main->AfterActivate();
            return 1;
        case kMsgRestoredFromIcon:
            if (IsKeyDown(VK_LBUTTON))
                UpdatePubWindow();
            return 1;
        case kMsgTogglePalettes:
            TogglePalettes();
            return 1;
        default:
            if (postMessage != 0 && message == postMessage)
                return 1;
            // Messages without a case here, such as WM_KEYDOWN, go on to the next stage, where the
            // control palette may still have the keys.
            break;
        }
    }

    // ---- The publication window, or any window while the control palette has the keys -------
    const bool paletteHasKeys = ControlPaletteLacksFocus() == 0;
    if ((pubWindow != kNullHandle && window == pubWindow) || paletteHasKeys) {
        // Handled is the starting answer; only a typed character can change it.
        LRESULT result = 1;
        switch (message) {
        case WM_KEYDOWN:
            // The zoom chord is tested first. With Space and Alt already held, pressing Ctrl
            // completes the chord and must not also switch the temporary tool.
            if (IsKeyDown(VK_CONTROL) && IsKeyDown(VK_SPACE) && IsKeyDown(VK_MENU))
                TrackTempZoom(2);
            else if (wParam == static_cast<WPARAM>(VK_CONTROL))
                SwitchTemporaryTool(true);
            else if (wParam == static_cast<WPARAM>(VK_SHIFT))
                UpdateToolCursor();
            break;
        case WM_KEYUP:
            if (wParam == static_cast<WPARAM>(VK_CONTROL))
                SwitchTemporaryTool(false);
            else if (wParam == static_cast<WPARAM>(VK_SHIFT))
                UpdateToolCursor();
            break;
        case WM_SYSKEYDOWN:
            // Other system keys have to reach the default, which makes menu access and Alt+F4
            // work.
            if (!(IsKeyDown(VK_CONTROL) && IsKeyDown(VK_SPACE)))
                return byDefault();
            TrackTempZoom(2);
            break;
        case kMsgToolChar: {
            RecomputePendingTextWrap();
            // The modifier bit is removed so that the comparisons below see the bare character;
            // the event takes it from wParam separately.
            const auto c = static_cast<std::uint16_t>(wParam & 0xFFFF & ~kWParamModifierBit);
            LayoutEvent event = MakeToolEvent(kToolEventChar, wParam, lParam, c);
            // Characters 21 to 25 are sent as 1 to 5 under a kind of their own, so 23 arrives as
            // 3. Characters 26 and 27 change their kind but keep their number.
            if (c >= 21 && c <= 25) {
                event.kind = kToolEventCharRenumbered;
                event.part = static_cast<std::uint16_t>(c - 20);
            } else if (c == 26 || c == 27) {
                event.kind = kToolEventCharSpecial;
            }
            // While the palette has the keys it gets ordinary characters in place of the tools,
            // but renumbered and special ones still go to the tools. Character 19 counts as
            // handled without reaching the tools, unless the palette has the keys and is offered
            // it first.
            if (event.kind == kToolEventChar && paletteHasKeys)
                result = OfferControlPaletteKey(c, true) ? 1 : 0;
            else if (c == 19)
                result = 1;
            else
                result = DispatchToTools(event);
            break;
        }
        case kMsgToolButton: {
            // In help mode a button message does nothing, yet it is still answered 1.
            if (helpMode)
                break;
            if (wParam == kButtonTempPointer) {
                ChooseToolboxButton(TogglePointerButton(kButtonPointer));
            } else if (wParam == kButtonTempHand) {
                ChooseToolboxButton(TogglePointerButton(kButtonHand));
            } else {
                LayoutEvent event = MakeToolEvent(
                    kToolEventButton, wParam, lParam, static_cast<std::uint16_t>(wParam & 0xFFFF));
                // The pending undo step is committed before the tool changes, so that it is closed
                // under the old tool.
                lc::IgnoreCode(CommitUndo(nullptr), "a commit answers kNoErr");
                SelectToolboxTool(&event, &CurrentToolState());
            }
            break;
        }
        case kMsgToolKey:
            // With Space held the pending text wrap is left for a later key or character.
            if (!IsKeyDown(VK_SPACE))
                RecomputePendingTextWrap();
            if (paletteHasKeys) {
                // The palette has the first say on a key, and a key it declines goes on to the
                // tools.
                if (OfferControlPaletteKey(static_cast<std::uint16_t>(wParam & 0xFFFF), false))
                    return 1;
            }
            DispatchToTools(MakeToolEvent(kToolEventKey, wParam, lParam,
                                          static_cast<std::uint16_t>(wParam & 0xFFFF)));
            break;
        case kMsgTempZoom:
            TrackTempZoom(static_cast<std::int16_t>(wParam));
            break;
        default:
            return byDefault();
        }
        // A character nobody has taken is offered to the palette last. The code is taken from
        // wParam again and not from the event, so a renumbered character arrives as 23 and not as
        // 3.
        if (message == kMsgToolChar && result == 0)
            return OfferControlPaletteKey(static_cast<std::uint16_t>(wParam & 0xFFFF & ~kWParamModifierBit), true) ? 1 : 0;
        return result;
    }

    // ---- Any other window: the story editor, else the control palette ------------------------
    if ((message == kMsgToolChar || message == kMsgToolKey) && IsCurrentStoryWindowPart(window)) {
        // For a key the story editor's answer is final. A character it declines is still offered
        // to the control palette.
        if (message == kMsgToolKey)
            return StoryToolKey(window, wParam) ? 1 : 0;
        // The editor gets the character without the modifier bit, whereas a key is passed to it
        // with wParam unchanged.
        if (StoryToolChar(window, wParam & ~kWParamModifierBit))
            return 1;
        return OfferControlPaletteKey(static_cast<std::uint16_t>(wParam & 0xFFFF & ~kWParamModifierBit), true) ? 1 : 0;
    }
    return byDefault();
}
