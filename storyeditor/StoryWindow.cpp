/*
 * Runs the story editor's windows. Each StoryEditorWindow joins a native window to its own
 * TextSelection and to a StoryTextLayout, which holds the line geometry and reports changed pixel
 * bands. Make builds the three and enters the object in a process-wide list; StoryWindowProc finds
 * the object there by handle and passes messages to its mouse, scroll, command and paint methods.
 * Edits and scrolls come back from the layout through OnLayoutBand and are moved, erased or
 * invalidated on screen, and Paint draws the lines, selection and caret. Closing deletes the
 * object itself, so code that may close a window must not touch its members afterwards. The rest
 * of the program reaches the windows through the service table filled at the end.
 */
#include "storyeditor/StoryWindow.h"

#include "storyeditor/FindWindows.h"
#include "storyeditor/StoryDisplayFont.h"
#include "storyeditor/StoryEditMenu.h"
#include "storyeditor/StoryTextLayout.h"
#include "storyeditor/StoryWindowsKept.h"

#include "compose/CjkChars.h"
#include "foundation/ResourceStrings.h"
#include "platform/plugmgr/EventDispatch.h"
#include "platform/plugmgr/PluginEvents.h"
#include "platform/toolbox/Application.h"
#include "platform/toolbox/Dependents.h"
#include "platform/toolbox/ToolMessages.h"
#include "platform/toolbox/EventChain.h"
#include "palettes/PaletteManager.h"
#include "palettes/PaletteWindows.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/Menu.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Region.h"
#include "platform/win/Window.h"
#include "store/NeutralServices.h"
#include "store/OpenPubList.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/StyleRecord.h"
#include "store/services/StoryEditorServices.h"
#include "store/services/ToolsServices.h"
#include "text/EditStory.h"
#include "text/OpenStoryList.h"
#include "text/Story.h"
#include "text/StoryObject.h"
#include "text/StoryTextBuffer.h"
#include "text/TextRange.h"
#include "text/TextScanners.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace {

// Twips the text keeps from the view's edges, and the narrowest wrap width.
constexpr std::int32_t kMarginTwips = 230;
// One and a half inches, 144 pixels at 96 dpi. The same value bounds the wrap width, is the
// layout's minimum width and sets the least style column width in SetUp.
constexpr std::int32_t kMinWrapTwips = 2160;
// How much of a window must stay inside the main window for its placement to be kept.
constexpr LONG kMinInsidePixels = 10;
// The style-name column's inset.
constexpr std::int32_t kColumnMarginTwips = 115;
// The text of alert 303 (group 600).
constexpr std::uint32_t kStringCloseUnplaced = 663;
// The window class of publication windows (view/PubView.h).
constexpr const char* kPubViewClass = "LCPubView";
// Commands that do nothing in the story editor.
constexpr std::uint16_t kUnavailableCommands[] = {
    800,   1025,  1291,  1292,  1304,  1305,  1306,  1307,  1308,  1309,  1310,  1311,
    1312,  2310,  2311,  2312,  2316,  2317,  2320,  2321,  16129, 16130, 16131, 16133,
    16134, 16385, 16388};
// Commands passed on to the main window.
constexpr std::uint16_t kPassedOnCommands[] = {775, 1801, 1816, 1817};

// The finished windows in the order they were made. FromHandle searches this list, so a window not
// yet in it, or already taken out, gets default message handling. DefaultBounds also takes the
// cascade position from it. The local static is built on first use, so no initialisation order
// matters.
std::vector<StoryEditorWindow*>& Windows()
{
    static std::vector<StoryEditorWindow*> windows;
    return windows;
}

// Converts at a fixed 96 dpi whatever the screen's own resolution: 1440 twips make 96 pixels.
std::int16_t Pixels(std::int32_t twips)
{
    return lc::toolbox::TwipsToPixels(twips, 96);
}

// Registers the window class once. A class already there counts as success, because a second
// RegisterClassA under the same name would fail and Make would then refuse to open another window.
bool EnsureStoryWindowClass()
{
    WNDCLASSA existing{};
    if (GetClassInfoA(0, kStoryWindowClassName, &existing))
        return true;
    WNDCLASSA wc{};
    // Without CS_DBLCLKS Windows sends no WM_LBUTTONDBLCLK, and both the word selection and the
    // triple click built on it in StoryWindowProc would stop working.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &StoryWindowProc;
    wc.lpszClassName = kStoryWindowClassName;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.hCursor = LoadCursorA(0, MAKEINTRESOURCEA(IDC_IBEAM));
    return RegisterClassA(&wc) != 0;
}

// The group under which a command is offered to the plug-ins before it is carried out, or 0 for a
// command that is not offered. HandleMenuCommand tests for 0, so a command added here becomes one
// that plug-ins can take over.
std::uint16_t OfferGroup(std::uint16_t command)
{
    switch (command) {
    case 769: case 771: case 772: case 773: case 774: case 776: case 787: case 799:
        return 0x300;
    case 1289: case 1290:
        return 0x500;
    case kCmdNewStory: case kCmdCloseStory: case kCmdToggleSpecialChars:
    case kCmdToggleStyleColumn:
        return 0xB00;
    default:
        return 0;
    }
}

// The story's offsets of the selection, brought up to date.
void SelectionOffsets(TextSelection* selection, std::uint32_t* start, std::uint32_t* end)
{
    // The range is brought up to date before the offsets are read, since the two positions may
    // otherwise still describe the selection as it was before an edit.
    selection->UpdateRange();
    *start = TextPosOffset(selection->Start());
    *end = TextPosOffset(selection->End());
}

// Hands menu commands to the current story window while the story editor is in front.
class StoryWindowCommands : public lc::toolbox::EventChainObject {
public:
    // Returns false when no story window is in front or when the window declines the command,
    // which leaves it to the rest of the event chain.
    bool HandleCommand(std::uint16_t commandId) override
    {
        StoryEditorWindow* window = IsStoryEditorActive() ? CurrentStoryEditorWindow() : nullptr;
        return window && window->HandleMenuCommand(commandId, GetKeyState(VK_SHIFT) < 0);
    }
};

// One sink for the process, on the chain of the application running now (a chain that goes
// lets go of it).
void EnsureCommandSink()
{
    static StoryWindowCommands* sink = nullptr;
    lc::toolbox::Application* app = lc::toolbox::GetApplication();
    if (!app)
        return;
    if (!sink)
        sink = new StoryWindowCommands;
    // The one sink outlives any application object. A null chain means it was never added or its
    // chain has gone, and then it joins the present application's chain; while it is still on a
    // chain it must not be added twice.
    if (sink && sink->Chain() == nullptr)
        lc::IgnoreCode(app->GetEventChain().Add(sink),
                       "without the sink the main window handles every command");
}

// Zero when there is no application object or it has no main window. Callers take zero as a case
// of its own: story windows then become popups and are limited by the screen.
HWND MainWindowHandle()
{
    lc::toolbox::Application* app = lc::toolbox::GetApplication();
    return app ? app->MainWindowHandle() : 0;
}

// Where a new story window goes: right of the toolbox, clear of the palettes along the right
// edge, and no larger than 520 by 400; each window opened after another a step down and to the
// right (six steps, then from the start again), so that the ones behind show their edges.
RECT DefaultBounds(const StoryEditorWindow* window)
{
    const auto& windows = Windows();
    const auto at = std::find(windows.begin(), windows.end(), window);
    // During SetUp the window is not in the list yet, so find gives end() and the place equals the
    // number of windows already open. The third window has place 2 and stands 48 pixels further
    // down and right, at 148, 78; the seventh has place 6 and starts again at 100, 30.
    const auto place = static_cast<int>(at - windows.begin());   // the count when not listed
    RECT client{0, 0, 520, 400};
    if (const HWND parent = MainWindowHandle())
        GetClientRect(parent, &client);
    // The lower limit is applied last and wins in a small main window. A client 800 wide gives
    // min(520, 760) = 520; one 240 wide gives 200, raised to 240, so the window may then reach
    // beyond the client area.
    const int width = std::max(240, std::min<int>(520, client.right - client.left - 40));
    const int height = std::max(160, std::min<int>(400, client.bottom - client.top - 40));
    constexpr int kStep = 24;
    const int step = kStep * (place % 6);
    return RECT{100 + step, 30 + step, 100 + step + width, 30 + step + height};
}

// Story windows are known by the list, publication windows by their class name. Any other child of
// the main window counts as floating, which RaiseFloatingWindows and IsStoryEditorActive both rely
// on.
bool IsDocumentWindow(HWND window)
{
    char name[32] = {};
    return StoryEditorWindow::FromHandle(window) != nullptr ||
           (GetClassNameA(window, name, sizeof name) > 0 && std::strcmp(name, kPubViewClass) == 0);
}

// The palettes and other floating children of the main window back in front of the document
// windows, in the order they stood.
void RaiseFloatingWindows()
{
    const HWND main = MainWindowHandle();
    if (main == 0)
        return;
    // The children are collected first because SetWindowPos changes the very order GetWindow
    // walks.
    std::vector<HWND> floating;
    for (HWND child = GetWindow(main, GW_CHILD); child != 0; child = GetWindow(child, GW_HWNDNEXT))
        if (!IsDocumentWindow(child))
            floating.push_back(child);
    // Each window raised goes above the one raised before, so the list is taken from back to
    // front. With A in front of B, B is raised first and A after it, and A ends in front again.
    // SWP_NOACTIVATE leaves the activation with the document window.
    for (auto it = floating.rbegin(); it != floating.rend(); ++it)
        SetWindowPos(*it, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The Story menu's check marks of the window in front: special characters shown (2820) and the
// style-name column (2821).
void ShowViewChecks(bool specialChars, bool styleColumn)
{
    const HWND main = MainWindowHandle();
    const HMENU bar = main ? GetMenu(main) : 0;
    if (bar == 0)
        return;
    // MF_BYCOMMAND finds the items by their id inside the submenus too, so the place of the Story
    // menu in the bar does not matter.
    CheckMenuItem(bar, kCmdToggleSpecialChars,
                  MF_BYCOMMAND | (specialChars ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(bar, kCmdToggleStyleColumn,
                  MF_BYCOMMAND | (styleColumn ? MF_CHECKED : MF_UNCHECKED));
}

// Whether the user is waiting: a key or a mouse button queued for any window.
bool InputWaiting()
{
    MSG msg{};
    // PM_NOREMOVE leaves the message queued for the normal loop. The mouse range begins at
    // WM_LBUTTONDOWN, so mere mouse movement does not count as waiting input and cannot cut a
    // paint short.
    return PeekMessageA(&msg, 0, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE) ||
           PeekMessageA(&msg, 0, WM_LBUTTONDOWN, WM_MBUTTONDBLCLK, PM_NOREMOVE);
}

// A region's outline, one pixel wide, inverted: what lies inside the region and not inside
// it moved one pixel in every direction.
void InvertOutline(HDC dc, HRGN region)
{
    const HRGN inside = CreateRectRgn(0, 0, 0, 0);
    const HRGN moved = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(inside, region, 0, RGN_COPY);
    constexpr int kShifts[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& shift : kShifts) {
        CombineRgn(moved, region, 0, RGN_COPY);
        OffsetRgn(moved, shift[0], shift[1]);
        CombineRgn(inside, inside, moved, RGN_AND);
    }
    // Four shifts intersected with the region leave it one pixel smaller on each side, and the
    // difference is the edge. A 10 by 10 square leaves 8 by 8 inside, so 36 pixels are inverted.
    CombineRgn(moved, region, inside, RGN_DIFF);
    InvertRgn(dc, moved);
    DeleteObject(moved);
    DeleteObject(inside);
}

// The layout's change notices, to the window that listens.
void OnLayoutBand(void* context, const lc::toolbox::DependentMessage& message)
{
    // The message's three fields carry top, bottom and code. They are narrowed back to 16 bits,
    // which keeps bit 15 of top as the flag OnLayoutChangedNotice tests.
    static_cast<StoryEditorWindow*>(context)->OnLayoutChangedNotice(
        static_cast<std::int16_t>(message.kind), static_cast<std::int16_t>(message.count),
        static_cast<std::int16_t>(message.detail));
}

}  // namespace

// ---- rules ---------------------------------------------------------------------------------

std::int16_t StoryScrollValue(std::uint32_t first, std::uint32_t end, std::uint32_t length,
                              std::int16_t entries, std::uint32_t firstLineLength)
{
    // The bar is hidden for an empty story, which also guards the division below, and for one that
    // lies wholly in view.
    if (length == 0 || (first == 0 && end >= length))
        return kScrollValueHidden;
    // Widened to 64 bits because the product with 256 would overflow 32 bits from 16,777,216
    // characters on. A first offset of 250 in a story of 1000 gives 250 * 256 / 1000 = 64.
    std::uint64_t at = first;
    // Two entries mean a single visible line. Its length is added so that the thumb can reach the
    // bottom: a last line from 900 to 1000 in a story of 1000 gives 256, where its start alone
    // would give 230.
    if (entries == 2)
        at += firstLineLength;
    const std::uint64_t value = std::min<std::uint64_t>(at * 256u / length, 256u);
    return static_cast<std::int16_t>(value);
}

// The reverse of StoryScrollValue, on the same scale of 0 to 256: thumb 64 in a story of 1000
// gives offset 250. A thumb outside the scale is clamped, so the result never exceeds the story's
// length.
std::uint32_t StoryThumbOffset(std::uint32_t length, std::int32_t thumb)
{
    const std::int32_t t = std::clamp(thumb, 0, 256);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(length) *
                                      static_cast<std::uint64_t>(t) / 256u);
}

// Maps the mode handed to CloseStoryWindow to the answer the user would have given in the message
// box: 1 places the story and 0 discards it.
std::int16_t ScriptedCloseAnswer(std::int16_t mode)
{
    if (mode == 1)
        return kCloseAnswerPlace;
    if (mode == 0)
        return kCloseAnswerDiscard;
    // Any other mode leaves the window open, and says so.
    return kCloseAnswerCancel;
}

// ---- the window ----------------------------------------------------------------------------

StoryEditorWindow* StoryEditorWindow::Make(TextSelection* selection)
{
    // On success the passed selection is deleted, since SetUp has made the window's own from it.
    // On a null return it still belongs to the caller.
    if (!selection || !selection->RangeStory() || !EnsureStoryWindowClass())
        return nullptr;
    auto* window = new StoryEditorWindow;
    if (!window->SetUp(selection)) {
        // SetUp may stop at any step. The destructor releases just what was made, going by the
        // null pointers, the zero handle and m_portOpen.
        delete window;
        return nullptr;
    }
    delete selection;
    // The window is listed only after SetUp has succeeded. Until then FromHandle does not know it,
    // and messages sent during CreateWindowExA or the first layout go to DefWindowProcA instead of
    // a half-made object.
    Windows().push_back(window);
    EnsureCommandSink();
    return window;
}

// The object of a handle, or null for a handle that is not a listed story window. The test for
// zero keeps a null handle from matching an object without a window.
StoryEditorWindow* StoryEditorWindow::FromHandle(HWND window)
{
    for (StoryEditorWindow* w : Windows())
        if (w->m_window == window && window != 0)
            return w;
    return nullptr;
}

// Makes the parts in the order they depend on each other: the selection, the memory port the
// layout measures with, the column width that MinimumSize needs, the window, and the layout, whose
// wrap width comes from the window's client area. False at the first failure, with cleanup left to
// the destructor.
bool StoryEditorWindow::SetUp(TextSelection* selection)
{
    m_selection = new TextSelection(selection);
    if (!lc::toolbox::IsObjectConstructed(m_selection))
        return false;
    if (lc::toolbox::OpenMemoryPort(&m_port) != lc::kNoErr)
        return false;
    m_portOpen = true;
    const OpenStoryList* list = TheOpenStoryList();
    const std::int16_t columnTwips = list ? list->Defaults().styleColumn : 1440;
    m_columnWidth = Pixels(columnTwips);
    // The column is kept wide enough that two of them, less both margins, hold the narrowest text.
    // The default of 1440 twips is 96 pixels; with margins of 15 that leaves 162, above 144, so it
    // stays. A column of 80 would leave 130 and becomes (144 + 15 + 15) / 2 = 87.
    if (2 * m_columnWidth - 2 * Pixels(kMarginTwips) < Pixels(kMinWrapTwips))
        m_columnWidth = static_cast<std::int16_t>(
            (Pixels(kMinWrapTwips) + Pixels(kMarginTwips) + Pixels(kMarginTwips)) >> 1);
    const HWND parent = MainWindowHandle();
    RECT bounds = DefaultBounds(this);
    LimitBounds(&bounds);
    const DWORD style = (parent ? WS_CHILD : WS_POPUP) | WS_CAPTION | WS_SYSMENU |
                        WS_THICKFRAME | WS_VSCROLL | WS_CLIPSIBLINGS;
    m_window = CreateWindowExA(0, kStoryWindowClassName, "", style, bounds.left, bounds.top,
                               bounds.right - bounds.left, bounds.bottom - bounds.top, parent, 0,
                               0, nullptr);
    if (m_window == 0)
        return false;
    SetWindowLongPtrA(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // The range matches the 0 to 256 of StoryScrollValue and StoryThumbOffset; the three must
    // change together.
    SetScrollRange(m_window, SB_VERT, 0, 256, FALSE);
    // This sets m_textLeft, which WrapWidth subtracts, so it has to come before MakeLayout.
    LayOutViews();
    return MakeLayout();
}

// Builds the layout for the current selection and window size and starts listening to it. SetUp
// and RetargetStory call it, and it expects m_layout to be empty, since it overwrites the pointer.
// On false m_layout may still hold a layout in error, which Paint shows as a grey area.
bool StoryEditorWindow::MakeLayout()
{
    // The layout starts a little before the selection, so that it shows with some context.
    const RECT text = TextRect();
    TextPos start{};
    CopyTextPosBias(&start, m_selection->Start(), 1);
    const std::uint32_t at = TextPosOffset(&start);
    // The wrap width in pixels serves as a rough measure of characters: at 400 pixels the layout
    // starts from 150 characters before the selection, or from 0 when the selection lies nearer
    // the story's start than that.
    const std::uint32_t back = static_cast<std::uint32_t>(WrapWidth()) * 3u / 8u;
    SetTextPosOffset(&start, at > back ? at - back : 0);
    EnsureStoryIconFont(&m_port);
    m_layout = new StoryTextLayout(WrapWidth(), static_cast<std::int16_t>(text.bottom - text.top),
                                   Pixels(kMinWrapTwips), &start, &m_port);
    ReleaseTextPos(&start);
    if (!lc::toolbox::IsObjectConstructed(m_layout) || m_layout->ErrorState() != lc::kNoErr)
        return false;
    if (m_layout->Listeners().AddCallback(this, &OnLayoutBand) != lc::kNoErr)
        return false;
    std::uint32_t selStart = 0;
    std::uint32_t selEnd = 0;
    SelectionOffsets(m_selection, &selStart, &selEnd);
    // The start set back above, and the layout's move to the beginning of that paragraph, can
    // leave the selection below the view when the paragraph is long.
    if (!m_layout->IsOffsetShown(selStart, true))
        static_cast<void>(m_layout->ScrollDownToShow(selStart));
    m_scrollValue = kScrollValueUnknown;
    UpdateScrollBar();
    return true;
}

// Stops listening before the layout goes, then clears the pointer. The other methods test m_layout
// for null, so the window can live without a layout for a while, as it does in RetargetStory.
void StoryEditorWindow::DropLayout()
{
    if (m_layout)
        m_layout->Listeners().RemoveCallback(this, &OnLayoutBand);
    delete m_layout;
    m_layout = nullptr;
}

// Shows another story in this window. A story already shown here only gets its caret at the start,
// and one shown in another story window brings that window forward. Otherwise the new selection is
// made before anything old is dropped, so the failures up to that point leave the window as it
// was.
lc::ErrCode StoryEditorWindow::RetargetStory(HSTORE store, std::int32_t storyId)
{
    OpenStoryList* list = TheOpenStoryList();
    if (!list || storyId < 0)
        return lc::Fail(kErrStoryNotRetargeted);
    Story* own = m_selection->RangeStory();
    bool created = false;
    Story* story = FindOpenStory(store, storyId, false, nullptr);
    if (story == own) {
        // Already shown here: the caret goes to the story start.
        return SelectStoryRange(0, 0, true);
    }
    if (story) {
        // A window of its own shows it already: that one comes forward.
        for (std::int16_t n = 0;; ++n) {
            const HWND other = list->NthWindowOfStory(story, n);
            if (other == 0)
                break;
            if (StoryEditorWindow* w = FromHandle(other); w && w != this) {
                w->Activate();
                return lc::kNoErr;
            }
        }
    } else {
        story = FindOpenStory(store, storyId, true, &created);
        if (!story)
            return lc::Fail(kErrStoryNotRetargeted);
        if (list->AddOpenStory(story) != lc::kNoErr) {
            delete story;
            return lc::Fail(kErrStoryNotRetargeted);
        }
    }
    auto* selection = new TextSelection(story);
    if (!lc::toolbox::IsObjectConstructed(selection)) {
        delete selection;
        // Only a story this call entered in the list is taken out again; one that was open before
        // has other users.
        if (created)
            list->RemoveOpenStory(list->OpenStoryIndex(story));
        return lc::Fail(kErrStoryNotRetargeted);
    }
    TextPos at{};
    InitTextPos(&at, story, 1);
    selection->CollapseTo(&at);
    ReleaseTextPos(&at);
    selection->SetRangeAnchor(0);

    // The layout and the selection of the old story go before its Story may.
    DropLayout();
    delete m_selection;
    m_selection = selection;
    lc::ErrCode err = list->EnterStoryWindow(m_window, story);
    // The count is taken after this window has been entered for the new story, so zero means that
    // no window shows the old one any more and its entry can go.
    if (own && list->StoryWindowCount(own) == 0)
        if (const std::int16_t slot = list->OpenStoryIndex(own); slot >= 0)
            list->RemoveOpenStory(slot);
    if (err == lc::kNoErr && !MakeLayout())
        err = lc::Fail(kErrStoryNotRetargeted);
    lc::IgnoreCode(list->SetStoryWindowTitle(story, m_window), "the window keeps its title");
    ForgetStoryUndo();
    InvalidateRect(m_window, nullptr, TRUE);
    return err;
}

StoryEditorWindow::~StoryEditorWindow()
{
    // Taken off the list first: the messages DestroyWindow sends then no longer find this object,
    // whose layout and selection are already gone by that time.
    std::erase(Windows(), this);
    ForgetFoundTextWindow(this);
    DropLayout();
    delete m_selection;
    m_selection = nullptr;
    if (m_window != 0) {
        // A window given up before the open story list took it has its Window-menu item yet.
        if (const ShellServices* shell = nullptr; GetServices(&shell) == lc::kNoErr)
            shell->removeWindowMenuItem(m_window);
        SetWindowLongPtrA(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
    // The layout holds a pointer to this port without owning it, so the port is closed after
    // DropLayout has run.
    if (m_portOpen)
        lc::toolbox::ClosePort(&m_port);
}

// Compares with the present state and toggles only what differs, so applying the same settings
// twice changes nothing and avoids laying the lines out again.
void StoryEditorWindow::SetViewSettings(bool specialChars, bool styleColumn)
{
    if (specialChars != m_specialChars)
        ToggleSpecialChars();
    if (styleColumn != m_styleColumn)
        ToggleStyleColumn();
}

// The smallest outer size, frame included: room for three column widths and the scroll bar across,
// and one column width below the caption. It depends on m_columnWidth, so SetUp fixes that before
// it calls LimitBounds.
SIZE StoryEditorWindow::MinimumSize() const
{
    return SIZE{GetSystemMetrics(SM_CXVSCROLL) + 2 * GetSystemMetrics(SM_CXFRAME) +
                    3 * m_columnWidth,
                2 * GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) +
                    m_columnWidth - 1};
}

// Adjusts a proposed rectangle in place. One that hardly overlaps the main window's client area,
// or the screen when there is no main window, is replaced by the default place; after that the
// size is raised to the minimum, with left and top kept.
void StoryEditorWindow::LimitBounds(RECT* proposed) const
{
    RECT client{0, 0, 0, 0};
    if (const HWND parent = MainWindowHandle())
        GetClientRect(parent, &client);
    else
        client = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // The overlap turns negative when the two lie apart, which the test below catches as well. In
    // a client 800 wide, a window from 795 to 1000 has 5 pixels inside and is moved.
    const LONG insideX =
        std::min(proposed->right, client.right) - std::max(proposed->left, client.left);
    const LONG insideY =
        std::min(proposed->bottom, client.bottom) - std::max(proposed->top, client.top);
    if (insideX < kMinInsidePixels || insideY < kMinInsidePixels)
        *proposed = DefaultBounds(this);
    // Extents counted inclusively.
    const SIZE least = MinimumSize();
    if (proposed->right - proposed->left + 1 < least.cx)
        proposed->right = proposed->left + least.cx - 1;
    if (proposed->bottom - proposed->top + 1 < least.cy)
        proposed->bottom = proposed->top + least.cy - 1;
}

// The whole client area, style column included; the text itself begins at m_leftMargin. Empty
// while there is no window.
RECT StoryEditorWindow::TextRect() const
{
    RECT client{};
    if (m_window)
        GetClientRect(m_window, &client);
    return client;
}

// What is left of the client width after the style column and a margin on both sides, never below
// the minimum. A client of 520 with a column of 96 and margins of 15 gives 394. In a narrower
// window the lines run past the right edge instead of wrapping ever tighter.
std::int16_t StoryEditorWindow::WrapWidth() const
{
    const RECT text = TextRect();
    const int width = (text.right - text.left - m_textLeft) - 2 * Pixels(kMarginTwips);
    return static_cast<std::int16_t>(std::max<int>(width, Pixels(kMinWrapTwips)));
}

// Derives the text's left edge from the style column switch. Run it whenever the switch or the
// column width changes and before WrapWidth, which reads m_textLeft.
void StoryEditorWindow::LayOutViews()
{
    m_textLeft = m_styleColumn ? m_columnWidth : 0;
    m_leftMargin =
        static_cast<std::int16_t>(m_textLeft + std::max<std::int16_t>(1, Pixels(kMarginTwips)));
}

void StoryEditorWindow::Show()
{
    ShowWindow(m_window, SW_SHOW);
    Activate();
}

// Makes this the current story window: in front of the other documents but behind the palettes,
// first in the open story list, with the menu checks and the focus its own. BringWindowToTop also
// covers the palettes, so they are raised again right after it.
void StoryEditorWindow::Activate()
{
    BringWindowToTop(m_window);
    RaiseFloatingWindows();
    if (OpenStoryList* list = TheOpenStoryList()) {
        lc::IgnoreCode(list->MoveOpenStoryToFront(m_window), "a window not listed stays where it is");
        list->SetCurrentStoryWindow(m_window, true);
    }
    ShowViewChecks(m_specialChars, m_styleColumn);
    SetFocus(m_window);
    // An unknown value never equals a computed one, so UpdateScrollBar sets the bar afresh instead
    // of returning early.
    m_scrollValue = kScrollValueUnknown;
    UpdateScrollBar();
    LCSetupAndDispatchEvent(kEventStoryWindowActivated, nullptr);
}

// Selects [start, end) after checking it against the story's present length; a range that is
// reversed or too long changes nothing and gives kErrStoryRangeOutside. Equal offsets set the
// caret. The selection is collapsed to start and then extended by the length.
lc::ErrCode StoryEditorWindow::SelectStoryRange(std::uint32_t start, std::uint32_t end, bool scroll)
{
    Story* story = m_selection->RangeStory();
    if (end < start || !story || end > story->Length())
        return lc::Fail(kErrStoryRangeOutside);
    TextPos at{};
    CopyTextPosBias(&at, m_selection->Start(), 1);
    SetTextPosOffset(&at, start);
    m_selection->CollapseTo(&at);
    ReleaseTextPos(&at);
    m_selection->ExtendBy(static_cast<std::int32_t>(end - start));
    m_selection->SetRangeAnchor(0);
    // Scrolls only when the start is not shown on a whole line, and then aims at half the view's
    // height so that there is context on both sides.
    if (scroll && m_layout && !m_layout->IsOffsetShown(start, true))
        static_cast<void>(m_layout->ShowOffset(start,
                                               static_cast<std::int16_t>(m_layout->ViewHeight() / 2)));
    ShowSelectionChange();
    return lc::kNoErr;
}

// Repaints the window and tells the plug-ins. The selection and the caret are drawn by Paint
// itself, so without the repaint the old ones would stay on screen.
void StoryEditorWindow::ShowSelectionChange()
{
    InvalidateRect(m_window, nullptr, TRUE);
    LCSetupAndDispatchEvent(kEventStorySelectionByMouse, nullptr);
}

// UpdateWindow paints before the method returns, where a bare InvalidateRect would wait for the
// message loop.
void StoryEditorWindow::RedrawViews()
{
    InvalidateRect(m_window, nullptr, TRUE);
    UpdateWindow(m_window);
}

void StoryEditorWindow::SetCaretSuspended(bool suspend)
{
    if (suspend == m_caretSuspended)
        return;
    m_caretSuspended = suspend;
    // The paint leaves an insertion point out or puts it back, and shows a range as an
    // outline or inverted.
    if (m_window && IsWindowVisible(m_window))
        RedrawViews();
}

bool StoryEditorWindow::IsCurrent() const
{
    OpenStoryList* list = TheOpenStoryList();
    return list && m_window != 0 && list->GetCurrentStoryWindow(false) == m_window;
}

// A repaint is enough here, since the lines are not laid out again for the switch; the menu is
// touched only when this window is the current one, because the checks show the window in front.
void StoryEditorWindow::ToggleSpecialChars()
{
    m_specialChars = !m_specialChars;
    if (IsCurrent())
        ShowViewChecks(m_specialChars, m_styleColumn);
    if (m_window && IsWindowVisible(m_window))
        InvalidateRect(m_window, nullptr, TRUE);
}

// Showing or hiding the column changes the room for the text, so the lines are wrapped again.
// LayOutViews has to run before WrapWidth is read; the height is passed as it is and -1 keeps the
// minimum width.
void StoryEditorWindow::ToggleStyleColumn()
{
    m_styleColumn = !m_styleColumn;
    if (IsCurrent())
        ShowViewChecks(m_specialChars, m_styleColumn);
    LayOutViews();
    if (m_layout) {
        const RECT text = TextRect();
        static_cast<void>(m_layout->ResizeLayout(
            WrapWidth(), static_cast<std::int16_t>(text.bottom - text.top), -1, nullptr));
    }
    InvalidateRect(m_window, nullptr, TRUE);
}

// True means the command is dealt with, false leaves it to the main window. The order matters:
// passed-on commands leave first, unavailable ones are swallowed so that the main window does not
// run them, and the plug-ins may take a command before the window does. What is left goes to
// StoryEditMenuCommand. This object may be gone on return when the command closed the window.
bool StoryEditorWindow::HandleMenuCommand(std::uint16_t command, bool shift)
{
    for (const std::uint16_t passed : kPassedOnCommands)
        if (command == passed)
            return false;
    for (const std::uint16_t none : kUnavailableCommands)
        if (command == none)
            return true;
    const std::uint16_t group = OfferGroup(command);
    if (group != 0 && OfferedToPlugins(command, group))
        return true;
    switch (command) {
    case kCmdStorySelectAll: {
        Story* story = m_selection->RangeStory();
        lc::IgnoreCode(SelectStoryRange(0, story ? story->Length() : 0, false),
                       "the whole story always fits");
        return true;
    }
    case kCmdReturnToLayout:
        ReturnToLayout(true);
        return true;
    case kCmdStoryPageDown:
        if (m_layout)
            lc::IgnoreCode(m_layout->PageDown(), "at the story end nothing moves");
        return true;
    case kCmdStoryPageUp:
        if (m_layout)
            lc::IgnoreCode(m_layout->PageUp(), "at the story start nothing moves");
        return true;
    case kCmdNewStory: {
        // The new story goes into the publication of the story shown here; -1 stands in place of
        // an existing story's id.
        const HSTORE store = m_selection->RangeStory()->Ref()->Publication().store;
        lc::IgnoreCode(OpenStoryEditorAt(store, -1, 0, 0), "a window that cannot be made shows nothing");
        return true;
    }
    case kCmdCloseStory:
        CloseRequest(shift);
        return true;
    case kCmdToggleSpecialChars:
        ToggleSpecialChars();
        return true;
    case kCmdToggleStyleColumn:
        ToggleStyleColumn();
        return true;
    default:
        return StoryEditMenuCommand(this, command, shift);
    }
}

// Closes this window, or with Shift held and more than one window open, one after another.
// Plug-ins are asked first and can keep the window open. The object may be deleted on return.
void StoryEditorWindow::CloseRequest(bool shift)
{
    if (OfferedToPlugins(kCmdCloseStory, 0xB00))
        return;
    OpenStoryList* list = TheOpenStoryList();
    if (shift && list && list->WindowSlotCount() > 1) {
        // Every story window, the current one first, until one stays.
        for (;;) {
            // Asked afresh each time, because the first pass may delete this object; the loop
            // therefore uses no member. It ends when no window is current or when CloseStoryWindow
            // gives 0, which it also does for a story that is now to be placed.
            StoryEditorWindow* current = CurrentStoryEditorWindow();
            if (!current || current->CloseStoryWindow(0) == 0)
                return;
        }
    }
    CloseStoryWindow(0);
}

// Takes the window down and deletes the object, so callers go on with locals alone. The layout and
// the selection are deleted before the list gives up the slot, because both still refer to the
// story. With activateNext false no other story window is brought forward.
void StoryEditorWindow::CloseWindow(bool activateNext)
{
    OpenStoryList* list = TheOpenStoryList();
    // Kept in a local for the list calls, as are the list pointer and the argument used after the
    // delete below.
    const HWND window = m_window;
    if (m_layout)
        m_layout->Listeners().RemoveCallback(this, &OnLayoutBand);
    delete m_layout;
    m_layout = nullptr;
    delete m_selection;
    m_selection = nullptr;
    if (list) {
        if (list->GetCurrentStoryWindow(false) == window)
            list->SetCurrentStoryWindow(0, true);
        list->CloseStoryWindowSlot(window);
    }
    delete this;
    // The next story window, when one is left, takes the front.
    if (list && activateNext)
        if (StoryEditorWindow* next = FromHandle(list->FirstStoryWindow()))
            next->Activate();
}

// Closes the window according to the state of its story: 1 when it closed, 0 when it stays or when
// its story was handed to the place tool. A further window on the same story, a placed story and
// an empty story need no question; just text that was never placed does. The mode counts only when
// m_answerGiven is set.
std::int16_t StoryEditorWindow::CloseStoryWindow(std::int16_t mode)
{
    OpenStoryList* list = TheOpenStoryList();
    Story* story = m_selection->RangeStory();
    if (!story) {
        CloseWindow();
        return 1;
    }
    // A copy, because closing the window can take the Story object and its own reference with it,
    // while the steps after CloseWindow still need to name the story.
    const StoryRef ref(story->Ref());
    const bool empty = story->Length() == 0;
    const auto remember = [&] {
        if (list)
            list->RememberStoryPlacement(m_window, m_specialChars ? 1 : 0, m_styleColumn ? 1 : 0);
    };
    // Another window still shows the story, so nothing about the story itself has to be decided.
    if (list && list->StoryWindowCount(story) > 1) {
        CloseWindow();
        return 1;
    }
    if (ref.IsStoryUsed()) {
        // The placement is read through m_window, so it has to be remembered before the window
        // closes. An empty story is deleted below and its placement is not kept.
        if (!empty)
            remember();
        CloseWindow();
        RefreshStoryBlocks(&ref, true);
        if (empty)
            lc::IgnoreCode(StoryRef(&ref).DeleteRefStory(), "an empty story that cannot go stays empty");
        return 1;
    }
    if (empty) {
        CloseWindow();
        lc::IgnoreCode(StoryRef(&ref).DeleteRefStory(), "an empty story that cannot go stays empty");
        return 1;
    }
    // Text that was never placed: place it, discard it, or keep the window.
    std::int16_t answer = kCloseAnswerCancel;
    if (m_answerGiven) {
        answer = ScriptedCloseAnswer(mode);
    } else {
        char text[256] = {};
        if (lc::GetResString(0, kStringCloseUnplaced, text, sizeof text) == 0)
            std::strcpy(text, "Place the story?");
        switch (MessageBoxA(m_window, text, "", MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDYES: answer = kCloseAnswerPlace; break;
        case IDNO: answer = kCloseAnswerDiscard; break;
        default: answer = kCloseAnswerCancel; break;
        }
    }
    // Each branch that closes the window does so before it touches the stored story, and works
    // from ref afterwards. Cancel leaves everything as it was.
    switch (answer) {
    case kCloseAnswerPlace: {
        remember();
        // The story is placed on the page: its publication's window comes forward, whatever
        // story windows are left.
        const HSTORE store = ref.Publication().store;
        CloseWindow(false);
        const ShellServices* shell = nullptr;
        if (GetServices(&shell) == lc::kNoErr)
            static_cast<void>(shell->activatePubWindow(store));
        RaiseFloatingWindows();
        StoryRef placed(&ref);
        lc::IgnoreCode(placed.SetStoryRecordFlags(true, true, true, true),
                       "the place tool takes the story as it is");
        const ToolsServices* tools = nullptr;
        if (GetServices(&tools) == lc::kNoErr)
            tools->setToolState(kToolStatePlaceStory);
        // This is the id ArmedStoryId reads, which CancelArmedStory, ReturnFromArmedStory and
        // OpenArmedStory use to find the story again.
        CurrentPubChange()->flow.pendingStoryId = placed.StoryId();   // the armed story
        return 0;
    }
    case kCloseAnswerDiscard:
        CloseWindow();
        lc::IgnoreCode(StoryRef(&ref).DeleteRefStory(), "the story stays unplaced");
        return 1;
    default:
        return 0;
    }
}

// Goes back to the publication's window and leaves the story window open. With select set the same
// text is then selected in the layout; a story that is unplaced or empty has no place there, so in
// that case its window is closed as by the user, question included.
void StoryEditorWindow::ReturnToLayout(bool select)
{
    Story* story = m_selection->RangeStory();
    if (!story)
        return;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    // All values needed later are read here, before another window is activated or the story
    // window closes.
    SelectionOffsets(m_selection, &start, &end);
    const std::int32_t storyId = story->Ref()->StoryId();
    const HSTORE store = story->Ref()->Publication().store;
    const bool used = story->Ref()->IsStoryUsed();
    if (select && (!used || story->Length() == 0)) {
        CloseStoryWindow(0);
        return;
    }
    if (OpenStoryList* list = TheOpenStoryList())
        list->SetCurrentStoryWindow(0, true);
    const ShellServices* shell = nullptr;
    if (GetServices(&shell) == lc::kNoErr)
        static_cast<void>(shell->activatePubWindow(store));
    RaiseFloatingWindows();
    if (select)
        lc::IgnoreCode(GoToStoryPosInLayout(storyId, static_cast<std::int32_t>(start),
                                            static_cast<std::int32_t>(end - start)),
                       "the layout keeps the selection it had");
}

// Computes the thumb from the lines in view and touches the bar only when the value differs from
// the last one set. Call it after anything that scrolls, relays or changes the text.
void StoryEditorWindow::UpdateScrollBar()
{
    if (!m_layout || m_window == 0)
        return;
    Story* story = m_layout->LayoutStory();
    const std::uint32_t length = story ? story->Length() : 0;
    const std::int16_t visible = m_layout->VisibleLineCount();
    const auto entries = static_cast<std::int16_t>(visible + 1);
    const std::uint32_t first = visible > 0 ? m_layout->LineStartOffset(0) : 0;
    std::uint32_t end = length;
    if (visible > 0) {
        const auto last = static_cast<std::int16_t>(visible - 1);
        // A last line cut by the view's bottom does not count as seen. If it starts at 900, the
        // end becomes 899, so the bar stays even when that line is the story's last.
        end = m_layout->IsOffsetShown(m_layout->LineEndOffset(last), true)
                  ? m_layout->LineEndOffset(last)
                  : (m_layout->LineStartOffset(last) > 0 ? m_layout->LineStartOffset(last) - 1 : 0);
    }
    const std::int16_t value =
        StoryScrollValue(first, end, length, entries, visible > 0 ? m_layout->LineLength(0) : 0);
    if (value == m_scrollValue)
        return;
    if (value == kScrollValueHidden) {
        SetScrollPos(m_window, SB_VERT, 0, TRUE);
        // Hiding or showing the bar changes the client width, so WM_SIZE can arrive inside these
        // calls and run ResizeLayout and this method again.
        ShowScrollBar(m_window, SB_VERT, FALSE);
    } else {
        SetScrollPos(m_window, SB_VERT, value, TRUE);
        if (m_scrollValue == kScrollValueHidden || m_scrollValue == kScrollValueUnknown)
            ShowScrollBar(m_window, SB_VERT, TRUE);
    }
    m_scrollValue = value;
}

// Turns a band from the layout into screen work. While a snapshot is held the bands are ignored,
// because the thaw repaints the whole window anyway. A reset band draws nothing and just updates
// the scroll bar.
void StoryEditorWindow::OnLayoutChangedNotice(std::int16_t top, std::int16_t bottom, std::int16_t code)
{
    if (m_snapshot.held) {
        // Frozen: only the thaw counts.
        if (code == kBandThaw) {
            RestoreViewSnapshot();
            UpdateScrollBar();
        }
        return;
    }
    if (code == kBandThaw)
        return;
    if (code == kBandFreeze) {
        TakeViewSnapshot();
        UpdateScrollBar();
        return;
    }
    // Bit 15 of top is a flag and the lower 15 bits are the pixel row: 0x8014 means row 20 with
    // the flag set. ScrollBand receives the flag as exposeAll.
    const auto y = static_cast<std::int16_t>(top & 0x7FFF);
    const RECT client = TextRect();
    const auto limit = static_cast<std::int16_t>(m_layout ? m_layout->ViewHeight() - 1 : 0);
    const std::int16_t to = std::min(bottom, limit);
    if (to >= y && code != kBandReset) {
        // Codes up to the scroll limit, negative ones included, are distances in pixels: -20 moves
        // the band up by 20. The special codes lie above that limit, so this test has to come
        // first.
        if (code <= kBandScrollLimit) {
            ScrollBand(y, to, (top & 0x8000) != 0, code);
        } else if (code == kBandTailShorter) {
            EraseLineTail(y, to);
        } else {
            RECT band{client.left, y, client.right, to + 1};
            InvalidateRect(m_window, &band, TRUE);
        }
    }
    UpdateScrollBar();
}

// Remembers the first visible offset and the selection when the view freezes. A second freeze
// keeps the first snapshot, so the thaw returns to the state before the whole series.
void StoryEditorWindow::TakeViewSnapshot()
{
    if (m_snapshot.held || !m_layout)
        return;
    m_snapshot.first = m_layout->VisibleLineCount() > 0 ? m_layout->LineStartOffset(0) : 0;
    SelectionOffsets(m_selection, &m_snapshot.start, &m_snapshot.end);
    m_snapshot.held = true;
}

void StoryEditorWindow::RestoreViewSnapshot()
{
    if (!m_snapshot.held)
        return;
    // Cleared before the layout is asked to scroll below: OnLayoutChangedNotice drops the bands as
    // long as the snapshot is held.
    m_snapshot.held = false;
    Story* story = m_layout ? m_layout->LayoutStory() : nullptr;
    const std::uint32_t length = story ? story->Length() : 0;
    // The story may have become shorter in the meantime, so the remembered offsets are limited to
    // its length and the end never falls before the start. A selection of 80 to 120 becomes 80 to
    // 100 in a story of 100, and a caret at 50 in a story of 50.
    const std::uint32_t first = std::min(m_snapshot.first, length);
    const std::uint32_t start = std::min(m_snapshot.start, length);
    const std::uint32_t end = std::max(start, std::min(m_snapshot.end, length));
    InvalidateRect(m_window, nullptr, FALSE);
    if (m_layout)
        lc::IgnoreCode(m_layout->ShowOffset(first, 0, 0), "the view stays where it is");
    lc::IgnoreCode(SelectStoryRange(start, end, false), "clamped to the story");
    ForgetStoryUndo();
}

// Whitens a line from the end of its text to the right edge without redrawing the text. When a
// repaint already overlaps the band, or no line is found there, the whole band is left to the
// paint instead, because the pixels on screen cannot be counted on.
void StoryEditorWindow::EraseLineTail(std::int16_t top, std::int16_t bottom)
{
    const RECT client = TextRect();
    const RECT band{client.left, top, client.right, bottom + 1};
    RECT pending{};
    const bool waiting = GetUpdateRect(m_window, &pending, FALSE) && pending.top < band.bottom &&
                         band.top < pending.bottom;
    const std::int16_t line = m_layout ? m_layout->LineAtY(top) : -1;
    if (waiting || line < 0) {
        InvalidateRect(m_window, &band, FALSE);
        return;
    }
    const std::uint32_t end = m_layout->LineStartOffset(line) + m_layout->LineLength(line);
    const RECT tail{m_leftMargin + m_layout->XOfOffset(line, end), top, client.right, bottom + 1};
    if (tail.right <= tail.left)
        return;
    // The caret, pixels of the paint, goes with the tail it stands in.
    const HDC dc = GetDC(m_window);
    if (dc == 0) {
        InvalidateRect(m_window, &band, FALSE);
        return;
    }
    FillRect(dc, &tail, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(m_window, dc);
    // The tail now shows what a paint would draw there, so it is taken out of the update region.
    ValidateRect(m_window, &tail);
}

// The bottom of the line at y, for cutting a scroll between lines and not through one. A y above
// the view counts as 0; where no visible line is found the caller's fallback is returned.
std::int16_t StoryEditorWindow::LineBottomAt(int y, std::int16_t fallback) const
{
    const std::int16_t line = m_layout->LineAtY(static_cast<std::int16_t>(std::max(y, 0)));
    return line >= 0 && line < m_layout->VisibleLineCount() ? m_layout->LineBottom(line) : fallback;
}

std::int16_t StoryEditorWindow::LineTopAt(int y, std::int16_t fallback) const
{
    const std::int16_t line = m_layout->LineAtY(static_cast<std::int16_t>(std::max(y, 0)));
    return line >= 0 && line < m_layout->VisibleLineCount() ? m_layout->LineTop(line) : fallback;
}

// Moves part of a band first when exactly one list palette lies over it, and shrinks top or bottom
// to what ScrollBand still has to move. False leaves the band whole. It paints at once through
// UpdateWindow, so ScrollBand calls it only when no repaint is pending.
bool StoryEditorWindow::SplitScrollAroundPalette(std::int16_t* top, std::int16_t* bottom,
                                                 std::int16_t dy)
{
    PaletteManager* manager = ThePaletteManager();
    if (!manager)
        return false;
    const RECT client = TextRect();
    // The list palettes: styles, colours, master pages, layers, hyperlinks.
    constexpr std::int16_t kListPanes[] = {-2, -1, -3, -4, -5};
    int counted = 0;
    RECT over{};
    for (const std::int16_t id : kListPanes) {
        PalettePane* pane = manager->FindPalettePane(id);
        if (!pane || !pane->front || !pane->owner || !IsPaletteVisible(id))
            continue;
        RECT frame{};
        if (!GetWindowRect(pane->owner->Handle(), &frame))
            continue;
        // The palette's frame is in screen coordinates and the band in this window's, so both
        // corners are converted before they are compared.
        POINT corners[2] = {{frame.left, frame.top}, {frame.right, frame.bottom}};
        ScreenToClient(m_window, &corners[0]);
        ScreenToClient(m_window, &corners[1]);
        const RECT p{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
        // Edges included.
        if (p.left <= client.right && client.left <= p.right && p.top <= *bottom &&
            *top <= p.bottom) {
            ++counted;
            over = p;
        }
    }
    // With several palettes over the band there is no single edge to split at.
    if (counted != 1)
        return false;
    const auto paintNow = [&](const RECT& strip) {
        InvalidateRect(m_window, &strip, FALSE);
        UpdateWindow(m_window);
    };
    if (dy < 0 && *top < over.top) {
        // The part above the palette's top moves up first.
        int rBottom = LineBottomAt(over.top - 1, *bottom);
        rBottom = std::max(rBottom, *bottom + dy);
        rBottom = std::min<int>(rBottom, *bottom);
        const RECT r{client.left, *top, client.right, rBottom + 1};
        // With a band of 0 to 199, dy -20 and a palette top at 100, rBottom is at least 179. The
        // repainted strip then begins at the top of the line at min(160, 80) = 80, where the
        // pixels coming from behind the palette land.
        const int stripTop = LineTopAt(std::min<int>(rBottom + dy + 1, over.top + dy), *top);
        if (stripTop <= *top) {
            paintNow(r);
        } else {
            ScrollWindowEx(m_window, 0, dy, &r, &r, 0, nullptr, 0);
            paintNow(RECT{client.left, stripTop, client.right, rBottom + 1});
        }
        *top = static_cast<std::int16_t>(rBottom + 1);
        return true;
    }
    if (dy > 0 && over.bottom < *bottom) {
        // The part below the palette's bottom moves down first.
        const std::int16_t count = m_layout->VisibleLineCount();
        const std::int16_t below = count > 0 ? static_cast<std::int16_t>(m_layout->LineBottom(
                                                   static_cast<std::int16_t>(count - 1)) + 1)
                                             : *top;
        // The same cut from below. With a band of 0 to 199, dy 20 and a palette bottom at 100,
        // rTop is at most 20 and the repainted strip reaches down to the bottom of the line at y =
        // 120; the caller keeps the rows above rTop.
        int rTop = LineTopAt(over.bottom + 1, below);
        rTop = std::min(rTop, *top + dy);
        rTop = std::max<int>(rTop, *top);
        const RECT r{client.left, rTop, client.right, *bottom + 1};
        const int stripBottom = LineBottomAt(std::max<int>(rTop + dy - 1, over.bottom + dy), *bottom);
        if (stripBottom >= *bottom) {
            paintNow(r);
        } else {
            ScrollWindowEx(m_window, 0, dy, &r, &r, 0, nullptr, 0);
            paintNow(RECT{client.left, rTop, client.right, stripBottom + 1});
        }
        *bottom = static_cast<std::int16_t>(rTop - 1);
        return true;
    }
    return false;
}

// Moves the pixels of rows top to bottom by dy (negative is up) and invalidates what the move
// uncovers. Rows waiting for a repaint hold old pixels, so they are left out of the move or, when
// they do not lie at the far end alone, the whole band is repainted instead.
void StoryEditorWindow::ScrollBand(std::int16_t top, std::int16_t bottom, bool exposeAll,
                                   std::int16_t dy)
{
    const RECT client = TextRect();
    const int viewBottom = m_layout ? m_layout->ViewHeight() - 1 : client.bottom - 1;
    int bandTop = top;
    int bandBottom = bottom;
    // 1. A repaint pending over one end of the band takes that end.
    RECT pending{};
    const bool waiting = GetUpdateRect(m_window, &pending, FALSE) != FALSE;
    bool scroll = true;
    if (waiting && pending.top <= bandBottom && pending.bottom - 1 >= bandTop) {
        exposeAll = false;
        const RECT far{client.left, pending.top, client.right, bandBottom + 1};
        const RECT near{client.left, bandTop, client.right, pending.bottom};
        // Moving up by 20 with a band of 0 to 199 and rows 150 to 199 pending: those rows are
        // invalidated as they are and the band to move ends at 149. The update rectangle's bottom
        // is exclusive, hence the -1 in these tests.
        if (dy < 0 && pending.top > bandTop && pending.bottom - 1 >= bandBottom) {
            InvalidateRect(m_window, &far, FALSE);
            bandBottom = pending.top - 1;
        } else if (dy > 0 && pending.bottom - 1 < bandBottom && pending.top <= bandTop) {
            InvalidateRect(m_window, &near, FALSE);
            bandTop = pending.bottom;
        } else {
            scroll = false;
        }
    }
    // 3. The band stretched over where its pixels go.
    if (dy < 0) {
        // When everything would land outside the view there is nothing worth moving.
        if (bandTop > viewBottom || bandBottom + dy < 0)
            scroll = false;
        bandTop = std::max(bandTop + dy, 0);
    } else {
        if (bandBottom < 0 || bandTop + dy > viewBottom)
            scroll = false;
        bandBottom = std::min(bandBottom + dy, viewBottom);
    }
    if (!scroll) {
        // 4. Left to the repaint.
        if (bandBottom >= bandTop) {
            const RECT band{client.left, bandTop, client.right, bandBottom + 1};
            InvalidateRect(m_window, &band, FALSE);
        }
    } else {
        // 5. The pixels moved (the caret, drawn with the text, with them); with nothing
        // pending, a single floating palette over the band splits the move at its edge.
        auto t = static_cast<std::int16_t>(bandTop);
        auto b = static_cast<std::int16_t>(bandBottom);
        if (!waiting)
            SplitScrollAroundPalette(&t, &b, dy);
        if (b >= t) {
            const RECT band{client.left, t, client.right, b + 1};
            // The band is both the moved area and the clip, so no pixels leave it; SW_INVALIDATE
            // queues the uncovered rows for Paint.
            ScrollWindowEx(m_window, 0, dy, &band, &band, 0, nullptr, SW_INVALIDATE);
            // True just for a move up: with b = 199 and dy = -20 rows 180 to 199 are invalidated
            // in full.
            if (exposeAll && b + dy + 1 <= b) {
                const RECT below{client.left, b + dy + 1, client.right, b + 1};
                InvalidateRect(m_window, &below, FALSE);
            }
        }
    }
    // 6. What the scroll exposed is painted whole.
    m_interruptible = false;
}

// Carries out a scroll bar action. The layout sends the resulting bands itself. SB_THUMBTRACK
// falls to the default, so the text moves when the thumb is released and not while it is dragged.
void StoryEditorWindow::Scroll(int part, int thumb)
{
    if (!m_layout)
        return;
    switch (part) {
    case SB_LINEUP: lc::IgnoreCode(m_layout->ScrollLinesUp(1, true), "at the top"); break;
    case SB_LINEDOWN: lc::IgnoreCode(m_layout->ScrollLinesDown(1, true), "at the end"); break;
    case SB_PAGEUP: lc::IgnoreCode(m_layout->PageUp(), "at the top"); break;
    case SB_PAGEDOWN: lc::IgnoreCode(m_layout->PageDown(), "at the end"); break;
    case SB_THUMBPOSITION: {
        Story* story = m_layout->LayoutStory();
        const std::uint32_t length = story ? story->Length() : 0;
        lc::IgnoreCode(m_layout->ShowOffset(StoryThumbOffset(length, thumb), 0, 0),
                       "the view stays where it was");
        break;
    }
    default:
        break;
    }
    UpdateScrollBar();
}

// ---- mouse ---------------------------------------------------------------------------------

std::uint32_t StoryEditorWindow::HitTestPoint(POINT at)
{
    Story* story = m_layout ? m_layout->LayoutStory() : nullptr;
    if (!story)
        return 0;
    const std::int16_t count = m_layout->VisibleLineCount();
    // A point below the last line gives the end of the story, which is also the answer when no
    // line is shown.
    if (count <= 0 || at.y > m_layout->LineBottom(static_cast<std::int16_t>(count - 1)))
        return story->Length();
    const RECT client = TextRect();
    // Left of the text counts as the line's start, so a click in the margin still lands on the
    // line beside it.
    const int x = std::clamp<int>(at.x, m_leftMargin, std::max<int>(m_leftMargin, client.right));
    const std::int16_t line = m_layout->LineAtY(static_cast<std::int16_t>(std::max<int>(at.y, 0)));
    if (line < 0)
        return story->Length();
    return std::min(m_layout->OffsetAtX(line, static_cast<std::int16_t>(x - m_leftMargin)),
                    story->Length());
}

// Sets the caret or, with Shift, extends the selection to the point; in the style column whole
// paragraphs are selected instead. Without Shift m_selectionUnit returns to 0, where a double
// click sets 1 and a triple click 2.
void StoryEditorWindow::ClickAt(POINT at, bool shift)
{
    if (InStyleColumn(at)) {
        SelectParagraphsAt(at, shift);
        return;
    }
    const std::uint32_t offset = HitTestPoint(at);
    TextPos pos{};
    // The position is made from the selection's start so that it belongs to the same story, and
    // then moved. It has to be released again after use, as in DragTo and SelectStoryRange.
    CopyTextPosBias(&pos, m_selection->Start(), 1);
    SetTextPosOffset(&pos, offset);
    if (shift) {
        m_selection->ExtendTo(&pos);
    } else {
        m_selectionUnit = 0;
        m_selection->CollapseTo(&pos);
    }
    ReleaseTextPos(&pos);
    m_selection->SetRangeAnchor(0);
    ShowSelectionChange();
}

// Extends the selection to the mouse. Outside the view at the top or bottom the text scrolls one
// line for each mouse move, before the hit test, so that the offset is taken from the lines now
// shown.
void StoryEditorWindow::DragTo(POINT at)
{
    if (!m_layout || InStyleColumn(m_lastClick))
        return;   // a press in the style-name column selects whole paragraphs only
    if (at.y < 0)
        lc::IgnoreCode(m_layout->ScrollLinesUp(1, true), "at the top");
    else if (at.y > TextRect().bottom)
        lc::IgnoreCode(m_layout->ScrollLinesDown(1, true), "at the end");
    const std::uint32_t offset = HitTestPoint(at);
    TextPos pos{};
    CopyTextPosBias(&pos, m_selection->Start(), 1);
    SetTextPosOffset(&pos, offset);
    m_selection->ExtendTo(&pos);
    ReleaseTextPos(&pos);
    m_selection->SetRangeAnchor(0);
    ShowSelectionChange();
}

// Selects the word under the click. HitTestPoint gives the nearest gap between characters, so the
// side of that gap on which the click fell decides which way to look for the word.
void StoryEditorWindow::DoubleClickAt(POINT at)
{
    Story* story = m_selection->RangeStory();
    StoryStorage* storage = story ? story->Storage() : nullptr;
    if (!storage || !m_layout || InStyleColumn(at))
        return;
    const std::uint32_t offset = HitTestPoint(at);
    const std::uint32_t length = story->Length();
    m_selectionUnit = 1;
    // The word on the side of the offset the click fell: forward unless the click lay right
    // of the offset's x or beyond its line's end (the offset then on a later line).
    const std::int16_t clickLine =
        m_layout->LineAtY(static_cast<std::int16_t>(std::max<LONG>(at.y, 0)));
    const std::int16_t offsetLine = m_layout->LineOfOffset(offset);
    const bool beyondLineEnd = clickLine >= 0 && offsetLine > clickLine;
    // Take a character from x 40 to 48 that begins at offset 5. A click at 42 gives offset 5, and
    // 42 >= 40 looks forward; a click at 46 gives offset 6 at x 48, and 46 < 48 looks back. Both
    // select the word with that character.
    const bool forward = !beyondLineEnd && offsetLine >= 0 &&
                         at.x - m_leftMargin >= m_layout->XOfOffset(offsetLine, offset);
    const auto at32 = [](std::uint32_t value) { return static_cast<std::int32_t>(value); };
    std::int32_t start = at32(offset);
    std::int32_t end = start;
    lc::ErrCode err = lc::kNoErr;
    // The far edge is found first and the near one from there, so a click in the middle of a word
    // still gets the whole word.
    if (forward) {
        err = MoveByTextUnit(storage, at32(offset), 1, &end);
        if (err == lc::kNoErr)
            err = MoveByTextUnit(storage, end, 0, &start);
    } else {
        err = MoveByTextUnit(storage, at32(offset), 0, &start);
        if (err == lc::kNoErr)
            err = MoveByTextUnit(storage, start, 1, &end);
    }
    // When the word cannot be found the click just sets the caret.
    if (err != lc::kNoErr) {
        start = end = at32(offset);
    }
    start = std::clamp(start, 0, at32(length));
    end = std::clamp(end, start, at32(length));
    // A word longer than one character does not take the line end with it.
    if (end - start > 1) {
        const std::uint8_t last =
            StoryCharReader(story->TextBuffer()).Byte(static_cast<std::uint32_t>(end - 1));
        if (last == '\r' || last == '\n')
            --end;
    }
    lc::IgnoreCode(SelectStoryRange(static_cast<std::uint32_t>(start),
                                    static_cast<std::uint32_t>(end), false),
                   "the word lies in the story");
}

// Selects the paragraph with its closing mark. In "ab\rcd\ref" a click at offset 4 walks back to 3
// and forward to the mark at 5, and the range becomes 3 to 6. The last paragraph has no mark and
// ends with the story.
void StoryEditorWindow::TripleClickAt(POINT at)
{
    Story* story = m_selection->RangeStory();
    if (!story || InStyleColumn(at))
        return;
    const std::uint32_t offset = HitTestPoint(at);
    const std::uint32_t length = story->Length();
    m_selectionUnit = 2;
    StoryCharReader reader(story->TextBuffer());
    std::uint32_t start = std::min(offset, length);
    while (start > 0 && reader.Byte(start - 1) != '\r')
        --start;
    std::uint32_t end = std::min(offset, length);
    while (end < length && reader.Byte(end) != '\r')
        ++end;
    if (end < length)
        ++end;   // the paragraph's mark belongs to it
    lc::IgnoreCode(SelectStoryRange(start, end, false), "the paragraph lies in the story");
}

// Selects the paragraph whose first line was clicked in the style column; clicks beside its other
// lines or below the text do nothing. With Shift the range grows to take in the whole paragraphs
// of the old selection above or below.
void StoryEditorWindow::SelectParagraphsAt(POINT at, bool shift)
{
    Story* story = m_layout ? m_layout->LayoutStory() : nullptr;
    if (!story)
        return;
    const std::int16_t count = m_layout->VisibleLineCount();
    if (count <= 0 || at.y > m_layout->LineBottom(static_cast<std::int16_t>(count - 1)))
        return;
    const std::int16_t line = m_layout->LineAtY(static_cast<std::int16_t>(std::max<int>(at.y, 0)));
    if (line < 0)
        return;
    const std::uint32_t length = story->Length();
    StoryCharReader reader(story->TextBuffer());
    const auto startOf = [&](std::uint32_t offset) {
        while (offset > 0 && reader.Byte(offset - 1) != '\r')
            --offset;
        return offset;
    };
    const auto endOf = [&](std::uint32_t offset) {
        while (offset < length && reader.Byte(offset) != '\r')
            ++offset;
        return offset < length ? offset + 1 : length;   // the paragraph's mark belongs to it
    };
    const std::uint32_t start = std::min(m_layout->LineStartOffset(line), length);
    if (start != 0 && start != length && reader.Byte(start - 1) != '\r')
        return;   // a line that continues its paragraph
    const std::uint32_t end = endOf(start);
    std::uint32_t from = start;
    std::uint32_t to = end;
    if (shift) {
        std::uint32_t oldStart = 0;
        std::uint32_t oldEnd = 0;
        SelectionOffsets(m_selection, &oldStart, &oldEnd);
        // The last selected character is asked, not the end offset. In "ab\rcd\ref" with 3 to 6
        // selected, a Shift click on the first paragraph gives endOf(5) = 6; endOf(6) would add
        // the third paragraph.
        if (oldStart < start)
            from = startOf(oldStart);
        else if (oldEnd > end)
            to = endOf(oldEnd - 1);
    }
    m_selectionUnit = 0;
    lc::IgnoreCode(SelectStoryRange(from, to, false), "the paragraphs lie in the story");
}

// ---- painting ------------------------------------------------------------------------------

void StoryEditorWindow::PaintLine(HDC dc, std::int16_t line, std::uint32_t selStart,
                                  std::uint32_t selEnd, bool last)
{
    const RECT client = TextRect();
    const std::int16_t top = m_layout->LineTop(line);
    const std::int16_t bottom = m_layout->LineBottom(line);
    const std::int16_t baseline = m_layout->LineBaseline(line);
    const std::uint32_t lineStart = m_layout->LineStartOffset(line);
    const std::uint32_t length = m_layout->LineLength(line);
    const char* bytes = m_layout->LineBytes(line);
    const RECT band{client.left, top, client.right, bottom + 1};
    // WM_ERASEBKGND erases nothing, so each line clears its own band, margins and style column
    // included, before it is drawn.
    FillRect(dc, &band, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const auto xAt = [&](std::uint32_t offset) {
        return m_leftMargin + m_layout->XOfOffset(line, offset);
    };
    if (bytes) {
        std::uint32_t i = 0;
        // Goes through the line's bytes in stretches: plain text up to the next marker is drawn in
        // one call, and a marker byte is handled alone. Each stretch starts at the x the layout
        // measured, so drawing and hit testing agree.
        while (i < length) {
            const std::uint32_t marker = FindMarker(bytes, i, length - i);
            if (marker > i) {
                m_layout->SelectRunAt(lineStart + i);
                static_cast<void>(m_layout->MeasurePlainText(bytes + i, 1));
                if (m_port.font)
                    static_cast<void>(lc::toolbox::SelectPortFont(&m_port, m_port.font));
                MoveToEx(dc, xAt(lineStart + i), baseline + 1, nullptr);
                TextOutA(dc, xAt(lineStart + i), baseline + 1, bytes + i,
                         static_cast<int>(marker - i));
                if (m_specialChars) {
                    // A dot in the middle of every space.
                    for (std::uint32_t k = i; k < marker; ++k) {
                        if (bytes[k] != ' ')
                            continue;
                        const int x0 = xAt(lineStart + k);
                        const int x1 = xAt(lineStart + k + 1);
                        // The dot lies midway between the x before and the x after the space: 40
                        // and 44 give 42. It is inverted, so it needs no colour or pen.
                        PatBlt(dc, (x0 + x1) / 2, baseline + 1 - 3 - 1, 1, 1, DSTINVERT);
                    }
                }
                i = marker;
                continue;
            }
            const auto code = static_cast<std::uint8_t>(bytes[i]);
            const std::int16_t index = MarkerIndex(code);
            // Tab, paragraph and line break glyphs appear only with special characters on; the
            // other markers are always drawn.
            const bool always = index != kMarkerTab && index != kMarkerParagraph &&
                                index != kMarkerLineBreak;
            if (index != kMarkerNone && (always || m_specialChars)) {
                // The glyph is drawn through the port, whose dc Paint has pointed at dc, and so
                // starts from the current position set here.
                MoveToEx(dc, xAt(lineStart + i), baseline + 1, nullptr);
                DrawMarkerGlyph(&m_port, index, false);
            }
            ++i;
        }
    }
    // The end of the story.
    Story* story = m_layout->LayoutStory();
    if (last && story && lineStart + length >= story->Length()) {
        // After a closing paragraph mark the end sign belongs on the extra line below, so the line
        // with the mark leaves it out.
        const bool endsInMark = length > 0 && bytes && bytes[length - 1] == '\r';
        if (!endsInMark || m_layout->ExtraLineShown() || length == 0) {
            MoveToEx(dc, xAt(lineStart + length), baseline + 1, nullptr);
            DrawStoryEndMark(&m_port);
        }
    }
    // The selection, inverted, or the caret.
    const std::uint32_t lineEnd = lineStart + length;
    if (selEnd > selStart && selStart <= lineEnd && selEnd > lineStart) {
        const std::uint32_t from = std::max(selStart, lineStart);
        const std::uint32_t to = std::min(selEnd, lineEnd);
        // A selection that runs on past this line is shown to the right edge of the window. On a
        // line from 10 to 20, a selection of 15 to 18 ends at the x of 18, and one of 15 to 30 at
        // the edge.
        RECT r{xAt(from), top, selEnd > lineEnd ? client.right : xAt(to), bottom + 1};
        if (from == to && selEnd <= lineEnd)
            r.right = r.left;
        // While an outline is wanted the pieces are collected in one region. Paint inverts its
        // edge after the last line, so the outline runs round the whole selection and not round
        // each line.
        if (r.right > r.left && m_outline != 0) {
            const HRGN piece = CreateRectRgnIndirect(&r);
            CombineRgn(m_outline, m_outline, piece, RGN_OR);
            DeleteObject(piece);
        } else if (r.right > r.left) {
            InvertRect(dc, &r);
        }
    } else if (!m_caretSuspended && selEnd == selStart && selStart >= lineStart &&
               (selStart < lineEnd || (selStart == lineEnd && (last || length == 0 ||
                                                              (bytes && bytes[length - 1] != '\r'))))) {
        const int x = xAt(selStart) - 1;
        RECT caret{x, top, x + 1, bottom + 1};
        InvertRect(dc, &caret);
    }
}

// Draws the separator and the style names of lines first to last. The text has to be painted
// before it, because PaintLine whitens the whole row. With first at -1 only the separator is
// drawn.
void StoryEditorWindow::PaintStyleNames(HDC dc, std::int16_t first, std::int16_t last,
                                        const RECT& area)
{
    Story* story = m_layout->LayoutStory();
    const int x = std::max<int>(1, Pixels(kColumnMarginTwips)) + 1;
    // The separator on the column's right edge.
    MoveToEx(dc, m_textLeft - 1, area.top, nullptr);
    LineTo(dc, m_textLeft - 1, area.bottom);
    if (first >= 0 && story) {
        StoryCharReader reader(story->TextBuffer());
        const int saved = SaveDC(dc);
        // Keeps a long name from running over the separator into the text; RestoreDC below lifts
        // the clip again.
        IntersectClipRect(dc, 0, 0, m_textLeft - 1, 0x7FFF);
        if (m_port.font)
            static_cast<void>(lc::toolbox::SelectPortFont(&m_port, m_port.font));
        for (std::int16_t line = first; line <= last; ++line) {
            // Only the line that starts a paragraph carries its name (the rows were erased
            // with the text's).
            const std::uint32_t start = m_layout->LineStartOffset(line);
            if (start != 0 && (start > reader.Length() || reader.Byte(start - 1) != '\r'))
                continue;
            char name[kStyleNameSize] = {};
            TextPos pos{};
            InitTextPos(&pos, story, 0);
            SetTextPosOffset(&pos, start);
            {
                // The inner block ends the scanner's life before the position it was given is
                // released.
                ParaScanner scanner(&pos);
                lc::IgnoreCode(scanner.ParaStyleNameAt(name), "an unreadable style shows as none");
            }
            ReleaseTextPos(&pos);
            const int baseline = m_layout->LineBaseline(line);
            if (name[0] != '\0') {
                TextOutA(dc, x, baseline + 1, name, static_cast<int>(std::strlen(name)));
            } else {
                // A paragraph without a style name gets a mark of two by two pixels, so that its
                // start can still be seen in the column.
                RECT mark{x, baseline - 3, x + 2, baseline - 1};
                InvertRect(dc, &mark);
            }
        }
        RestoreDC(dc, saved);
    }
}

// Draws the lines that meet the area, then the selection's outline, the blank rest and the style
// names. Called between BeginPaint and EndPaint. All of the area must be covered, since nothing
// was erased beforehand; without a usable layout it is filled grey.
void StoryEditorWindow::Paint(HDC dc, const RECT& area)
{
    if (!m_layout || m_layout->ErrorState() != lc::kNoErr || !m_layout->LayoutStory()) {
        // The story cannot be shown.
        HBRUSH grey = CreateSolidBrush(RGB(170, 170, 170));
        FillRect(dc, &area, grey);
        DeleteObject(grey);
        return;
    }
    const HDC memory = m_port.dc;
    // The port's memory dc is swapped for the window's during the paint, so that fonts selected
    // and glyphs drawn through the port reach the screen. It has to be put back before returning,
    // and the font selected again, or later measuring would use a dc that is no longer valid.
    m_port.dc = dc;
    const UINT align = SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    SetBkMode(dc, TRANSPARENT);
    if (m_port.font)
        static_cast<void>(lc::toolbox::SelectPortFont(&m_port, m_port.font));
    std::uint32_t selStart = 0;
    std::uint32_t selEnd = 0;
    SelectionOffsets(m_selection, &selStart, &selEnd);
    const auto top = static_cast<std::int16_t>(std::max<LONG>(area.top, 0));
    const auto bottom = static_cast<std::int16_t>(std::min<LONG>(area.bottom, 0x7FFF));
    const std::int16_t first = m_layout->FirstLineInBand(top, bottom);
    const std::int16_t lastLine = m_layout->LastLineInBand(top, bottom);
    const std::int16_t count = m_layout->VisibleLineCount();
    // The first row not drawn yet. It stays at the top of the area when no line meets it, and the
    // whole area is then filled white.
    int below = top;
    // While the control palette has the keyboard the selection shows as an outline.
    const bool current = IsCurrent();
    if (current && selEnd > selStart && (m_caretSuspended || ControlPaletteLacksFocus() == 0))
        m_outline = CreateRectRgn(0, 0, 0, 0);
    bool interrupted = false;
    std::int16_t drawnLast = lastLine;
    if (first >= 0) {
        for (std::int16_t line = first; line <= lastLine && line < count; ++line) {
            PaintLine(dc, line, selStart, selEnd, line == count - 1);
            below = m_layout->LineBottom(line) + 1;
            // Input waiting (a key typed, a scroll) stops the paint once the selection's
            // lines are drawn; the rest stays invalid for the next update.
            const std::uint32_t lineEnd = m_layout->LineStartOffset(line) + m_layout->LineLength(line);
            // Stops only once the line drawn reaches the selection's end, and never on the last
            // line due, where stopping would save nothing.
            if (m_interruptible && line < lastLine && line + 1 < count && lineEnd >= selEnd &&
                InputWaiting()) {
                interrupted = true;
                drawnLast = line;
                break;
            }
        }
    }
    if (m_outline != 0) {
        InvertOutline(dc, m_outline);
        DeleteObject(m_outline);
        m_outline = 0;
    }
    if (interrupted) {
        const RECT rest{area.left, below, area.right, area.bottom};
        // BeginPaint has already validated the area, so this request stays pending and brings
        // another WM_PAINT once the input has been handled.
        InvalidateRect(m_window, &rest, FALSE);
    } else if (below < area.bottom) {
        const RECT rest{area.left, below, area.right, area.bottom};
        FillRect(dc, &rest, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    if (m_textLeft > 0)
        PaintStyleNames(dc, first, std::min<std::int16_t>(drawnLast, static_cast<std::int16_t>(count - 1)),
                        interrupted ? RECT{area.left, area.top, area.right, below} : area);
    if (!interrupted)
        m_interruptible = true;
    SetTextAlign(dc, align);
    m_port.dc = memory;
    if (m_port.font)
        static_cast<void>(lc::toolbox::SelectPortFont(&m_port, m_port.font));
}

// Passes messages to the object behind the handle, and to DefWindowProcA while there is none, as
// during creation and destruction. WM_CLOSE and WM_COMMAND can delete the object, so nothing after
// them may use it.
LRESULT StoryWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    StoryEditorWindow* window = StoryEditorWindow::FromHandle(hwnd);
    if (!window)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        const HDC dc = BeginPaint(hwnd, &ps);
        if (dc)
            window->Paint(dc, ps.rcPaint);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        // Claims the erasing as done. Paint covers its area itself, and a separate erase would
        // flicker.
        return 1;
    case WM_LBUTTONDOWN: {
        if (TheOpenStoryList() && TheOpenStoryList()->GetCurrentStoryWindow(false) != hwnd)
            window->Activate();
        const DWORD now = GetMessageTime();
        // Windows reports no triple click. A press counts as one when it follows a double click
        // within the double-click time and less than 4 pixels away in both directions; the count
        // runs 1, 2, 3 and starts again at 1.
        const bool triple = window->m_clickCount == 2 &&
                            now - window->m_lastClickTime <= GetDoubleClickTime() &&
                            std::abs(at.x - window->m_lastClick.x) < 4 &&
                            std::abs(at.y - window->m_lastClick.y) < 4;
        window->m_lastClickTime = now;
        // Stored before the click is handled, because DragTo looks here to see whether the press
        // began in the style column.
        window->m_lastClick = at;
        if (triple) {
            window->m_clickCount = 3;
            window->TripleClickAt(at);
        } else {
            window->m_clickCount = 1;
            window->ClickAt(at, (wParam & MK_SHIFT) != 0);
        }
        window->m_dragging = true;
        // With the mouse captured, moves outside the window still arrive, which DragTo needs to
        // scroll past the top and bottom.
        SetCapture(hwnd);
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        window->m_clickCount = 2;
        window->m_lastClickTime = GetMessageTime();
        window->m_lastClick = at;
        window->DoubleClickAt(at);
        return 0;
    case WM_MOUSEMOVE:
        // Only a single click can be dragged; after a double or triple click a small movement
        // would otherwise undo the word or paragraph just selected.
        if (window->m_dragging && (wParam & MK_LBUTTON) != 0 && window->m_clickCount == 1)
            window->DragTo(at);
        return 0;
    case WM_LBUTTONUP:
        window->m_dragging = false;
        ReleaseCapture();
        return 0;
    case WM_VSCROLL:
        window->Scroll(LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
        return 0;
    case WM_SIZE:
        if (window->Layout()) {
            const RECT text = window->TextRect();
            // The height is at least 1, as a minimised window has none, and -1 keeps the minimum
            // width. Messages that arrive before the layout exists are skipped by the test above.
            lc::IgnoreCode(window->Layout()->ResizeLayout(
                               window->WrapWidth(), static_cast<std::int16_t>(std::max<LONG>(text.bottom - text.top, 1)),
                               -1, nullptr),
                           "the lines stay as they were");
            window->UpdateScrollBar();
            LCSetupAndDispatchEvent(kEventStoryWindowResized, nullptr);
        }
        return 0;
    case WM_GETMINMAXINFO:
        // Sized by its frame, the window keeps room for its text, column and scroll bar.
        if (auto* info = reinterpret_cast<MINMAXINFO*>(lParam)) {
            const SIZE least = window->MinimumSize();
            info->ptMinTrackSize.x = std::max<LONG>(info->ptMinTrackSize.x, least.cx);
            info->ptMinTrackSize.y = std::max<LONG>(info->ptMinTrackSize.y, least.cy);
        }
        return 0;
    case WM_CLOSE:
        window->CloseRequest(GetKeyState(VK_SHIFT) < 0);
        return 0;
    case WM_COMMAND:
        if (window->HandleMenuCommand(LOWORD(wParam), GetKeyState(VK_SHIFT) < 0))
            return 0;
        return SendMessageA(GetParent(hwnd) ? GetParent(hwnd) : hwnd, message, wParam, lParam);
    case kMsgToolChar:
    case kMsgToolKey:
        // The key translation's tool keys: the frame's handling hands them to the story
        // editor's key operation, or to the control palette while it has the keys.
        if (lc::toolbox::Application* app = lc::toolbox::GetApplication())
            return app->HandleMessage(hwnd, message, wParam, lParam);
        return 0;
    default: {
        // The editing code sees what is left, typing among it, and gives its result in edited when
        // it has taken the message.
        LRESULT edited = 0;
        if (StoryEditMessage(window, message, wParam, lParam, &edited))
            return edited;
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    }
}

// Sends the command to the plug-ins; a result other than zero means that one of them has dealt
// with it and the caller should do nothing more.
bool OfferedToPlugins(std::uint16_t command, std::uint16_t group)
{
    MenuCommandEventData data{command, group};
    return LCSetupAndDispatchEvent(kEventMenuCommand, &data) != 0;
}

// ---- the armed story -----------------------------------------------------------------------

namespace {

// The marks an armed story's record carries for the place tool (flags 6 and 7), taken off so
// that the story can be opened or deleted again; false when they stay.
bool ReleaseArmedMarks(StoryRef* ref)
{
    // With neither mark set there is nothing to take off, and the record is not written.
    if ((ref->GetStoryFlags() & (kStoryInTextEdit | kStoryKeptForEditor)) == 0)
        return true;
    return ref->SetStoryRecordFlags(true, false, true, false) == lc::kNoErr;
}

// Also hands back the tools services the callers need to change the tool. False when they cannot
// be had, and tools must then not be used.
bool PlaceToolArmed(const ToolsServices** tools)
{
    if (GetServices(tools) != lc::kNoErr)
        return false;
    const std::int16_t state = (*tools)->toolState();
    return state == kToolStatePlaceStory || state == kToolStatePlaceStoryAuto;
}

}  // namespace

// The story waiting for the place tool in the current publication, or -1 when none is waiting or
// no publication is open. CloseStoryWindow sets it.
std::int32_t ArmedStoryId()
{
    return CurrentPub().store != 0 ? CurrentPub().flow.pendingStoryId : -1;
}

// Gives up placing: the pointer tool comes back and the story, which is in no layout, is deleted.
// A story placed in the meantime is kept, as is one whose marks cannot be taken off, because a
// story still marked cannot be deleted.
void CancelArmedStory()
{
    const ToolsServices* tools = nullptr;
    // The id is read before the tool changes, so it holds whatever the change of tool does to the
    // pending story. OpenArmedStory keeps the same order.
    const std::int32_t id = ArmedStoryId();
    if (id < 0 || !PlaceToolArmed(&tools))
        return;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    tools->setToolState(kToolStatePointer);
    StoryRef ref(ctx, id);
    if (ref.IsConstructed() && !ref.IsStoryUsed() && ReleaseArmedMarks(&ref))
        lc::IgnoreCode(ref.DeleteRefStory(), "a story that cannot go stays unplaced");
}

// Goes back to where the waiting story came from without changing the tool or the story: to the
// given story window when it still exists, otherwise to the first of the Find, Change and Spelling
// windows that is open.
void ReturnFromArmedStory(HWND window)
{
    const std::int32_t id = ArmedStoryId();
    if (id < 0)
        return;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    StoryRef ref(ctx, id);
    if (!ref.IsConstructed() || ref.IsStoryUsed() ||
        (ref.GetStoryFlags() & kStoryKeptForEditor) == 0)
        return;
    if (StoryEditorWindow* editor = StoryEditorWindow::FromHandle(window)) {
        editor->Activate();
        return;
    }
    for (const FindWindowKind kind :
         {FindWindowKind::Find, FindWindowKind::Change, FindWindowKind::Spelling})
        if (const HWND open = FindWindowHandle(kind)) {
            BringWindowToTop(open);
            SetFocus(open);
            return;
        }
}

// Puts the pointer tool back and opens the waiting story in a story window instead of placing it.
// The marks have to come off first, and nothing is opened when they stay.
void OpenArmedStory()
{
    const ToolsServices* tools = nullptr;
    if (!PlaceToolArmed(&tools))
        return;
    const std::int32_t id = ArmedStoryId();
    tools->setToolState(kToolStatePointer);
    if (id < 0)
        return;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    StoryRef ref(ctx, id);
    if (ref.IsConstructed() && ReleaseArmedMarks(&ref))
        lc::IgnoreCode(OpenStoryEditorAt(ctx.store, id, 0, 0),
                       "a story that cannot be shown stays where it is");
}

// ---- the program's view --------------------------------------------------------------------

StoryEditorWindow* CurrentStoryEditorWindow()
{
    OpenStoryList* list = TheOpenStoryList();
    return list ? StoryEditorWindow::FromHandle(list->GetCurrentStoryWindow(false)) : nullptr;
}

// Walks the main window's children from front to back and lets the first visible document window
// decide. Palettes are passed over, so one lying in front does not turn the story editor off.
// Without a main window, having a current story window is enough.
bool IsStoryEditorActive()
{
    // The story editor is in front while the front document window of the main window is a
    // story window that is current.
    StoryEditorWindow* current = CurrentStoryEditorWindow();
    if (!current)
        return false;
    const HWND main = MainWindowHandle();
    if (main == 0)
        return true;
    for (HWND child = GetWindow(main, GW_CHILD); child != 0; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child))
            continue;
        if (StoryEditorWindow::FromHandle(child))
            return child == current->Handle();
        if (IsDocumentWindow(child))
            return false;
    }
    return false;
}

namespace {

StoryEditorWindow* Of(HWND window)
{
    return StoryEditorWindow::FromHandle(window);
}

}  // namespace

// Publishes the story windows to the rest of the program. The table starts as a copy of the one in
// force, or of the neutral one, so entries not set here keep what they had. The entries take plain
// handles and look the object up, so a handle that is no longer a story window does nothing or
// gives a null, false or error result.
lc::ErrCode RegisterStoryWindowServices()
{
    const StoryEditorServices* current = nullptr;
    StoryEditorServices table =
        GetServices(&current) == lc::kNoErr ? *current : NeutralStoryEditor();
    table.makeStoryWindow = [](TextSelection* selection) -> HWND {
        StoryEditorWindow* window = StoryEditorWindow::Make(selection);
        return window ? window->Handle() : 0;
    };
    table.adoptStoryWindow = [](HWND window) {
        StoryEditorWindow* w = Of(window);
        if (!w)
            return false;
        w->Show();
        return true;
    };
    table.destroyStoryWindow = [](HWND window) { delete Of(window); };
    table.bringStoryWindowForward = [](HWND window) {
        if (StoryEditorWindow* w = Of(window))
            w->Show();
    };
    // The story's title, then the Window menu's: "<publication>:<story>:n" with the window's
    // item under the current publication, entered afresh when the window shows another story.
    table.setStoryWindowTitle = [](HWND window, const char* title) {
        if (!Of(window))
            return;
        SetWindowTextA(window, title ? title : "");
        if (const ShellServices* shell = nullptr; GetServices(&shell) == lc::kNoErr) {
            // Removed and added again, so the Window menu never holds two items for one window and
            // the new title takes effect.
            shell->removeWindowMenuItem(window);
            shell->addWindowMenuItem(window, title ? title : "");
        }
    };
    table.getStoryWindowPlacement = [](HWND window, std::int32_t rect[4], std::int32_t* value1,
                                       std::int32_t* value2) {
        StoryEditorWindow* w = Of(window);
        RECT r{};
        if (w) {
            GetWindowRect(window, &r);
            if (const HWND parent = GetParent(window)) {
                POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
                // Turned into the parent's client coordinates, because MoveWindow reads a child's
                // position that way when setStoryWindowPlacement puts the rectangle back.
                ScreenToClient(parent, &corners[0]);
                ScreenToClient(parent, &corners[1]);
                r = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
            }
        }
        rect[0] = r.left;
        rect[1] = r.top;
        rect[2] = r.right;
        rect[3] = r.bottom;
        if (value1)
            *value1 = w && w->SpecialCharsShown() ? 1 : 0;
        if (value2)
            *value2 = w && w->StyleColumnWanted() ? 1 : 0;
    };
    table.setStoryWindowPlacement = [](HWND window, const std::int32_t rect[4],
                                       std::int32_t value1, std::int32_t value2) {
        StoryEditorWindow* w = Of(window);
        if (!w)
            return;
        // An empty rectangle leaves the window where it is, while the two view settings are still
        // applied. A real one passes through LimitBounds, so a place stored for a larger main
        // window cannot put the window out of reach.
        if (rect[2] > rect[0] && rect[3] > rect[1]) {
            RECT bounds{rect[0], rect[1], rect[2], rect[3]};
            w->LimitBounds(&bounds);
            MoveWindow(window, bounds.left, bounds.top, bounds.right - bounds.left,
                       bounds.bottom - bounds.top, TRUE);
        }
        w->SetViewSettings(value1 != 0, value2 != 0);
    };
    table.storyWindowSelection = [](HWND window) -> TextSelection* {
        StoryEditorWindow* w = Of(window);
        return w ? w->Selection() : nullptr;
    };
    table.setStoryWindowSelection = [](HWND window, std::int32_t start, std::int32_t end,
                                       std::int16_t flag) -> lc::ErrCode {
        StoryEditorWindow* w = Of(window);
        if (!w)
            return lc::Fail(kErrStoryRangeOutside);
        // Negative offsets are refused before the casts, which would turn them into very large
        // unsigned values.
        if (start < 0 || end < 0)
            return lc::Fail(kErrStoryRangeOutside);
        return w->SelectStoryRange(static_cast<std::uint32_t>(start),
                                   static_cast<std::uint32_t>(end), flag != 0);
    };
    table.redrawStoryWindow = [](HWND window) {
        if (StoryEditorWindow* w = Of(window))
            w->RedrawViews();
    };
    table.redrawStoryWindowSelection = [](HWND window) {
        if (StoryEditorWindow* w = Of(window))
            w->RedrawViews();
    };
    table.runStoryWindowCommand = [](HWND window, std::uint16_t command) {
        if (StoryEditorWindow* w = Of(window))
            static_cast<void>(w->HandleMenuCommand(command, false));
    };
    table.isStoryEditorActive = &IsStoryEditorActive;
    table.setStoryWindowCaretSuspended = [](HWND window, bool suspend) {
        if (StoryEditorWindow* w = Of(window))
            w->SetCaretSuspended(suspend);
    };
    SetStoryEditEntries(&table);
    table.openHeldStory = &OpenArmedStory;
    table.releaseShownStory = [](HSTORE store, std::int32_t storyId) {
        if (IsStoryInStoryEditor(store, storyId))
            ReleaseStoryStorage(store, storyId);
    };
    table.refreshShownStory = [](HSTORE store, std::int32_t storyId) {
        return IsStoryInStoryEditor(store, storyId) ? RefreshOpenStories(store, storyId)
                                                    : lc::kNoErr;
    };
    table.keepStoryWindows = &KeepStoryWindows;
    table.reopenStoryWindows = &ReopenStoryWindows;
    return RegisterServices(table);
}
