/*
 * Keeps the floating palettes of the main window: a toolbox, a control palette and tabbed groups
 * of panes. CreatePaletteManager loads the settings and stores the one manager, and CreatePalettes
 * then makes the windows, from the saved layout or a default plan. The free functions further down
 * reach that manager through Manager() and have a fixed answer when there is none. Whether a
 * window is on screen depends on its stored shown flag and its hide nesting, which the show, hide
 * and toggle paths must keep in step. On the way out, SavePaletteLayout gathers the frames and
 * groups into the settings and SavePaletteSettings writes them to the registry.
 */
#include "palettes/PaletteManager.h"

#include "palettes/ControlPaletteWindow.h"
#include "palettes/ToolboxWindow.h"
#include "store/SettingsKeys.h"

#include "foundation/ResourceStrings.h"
#include "store/services/PaletteServices.h"
#include "store/services/ToolsServices.h"
#include "platform/base/ByteOrder.h"
#include "platform/win/Input.h"
#include "platform/win/Paint.h"
#include "platform/win/Settings.h"
#include "platform/win/Window.h"

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <string>
#include <utility>

namespace {

// The single manager's slot, returned by reference so that CreatePaletteManager and
// DestroyPaletteManager can set it. It is filled only after the constructor has returned, so a
// facade called during construction finds no manager.
PaletteManager*& Manager()
{
    static PaletteManager* manager = nullptr;
    return manager;
}

constexpr const char* kSettingsKey = kPaletteSettingsKey;

// One row ties a pane's id to its title, the flags handed to the pane when it is made, and the
// command TogglePaneByCommand looks for. 2057, for example, toggles kStylesPane.
struct PaneKind {
    std::int16_t id;
    std::uint16_t titleString;
    const char* fallbackTitle;  // when the resource library has no title
    std::uint16_t modeFlags;
    std::uint16_t command;
};
// The list panes: their title strings, mode flags and Window menu commands.
constexpr PaneKind kPanes[] = {
    {kColorsPane, 10394, "Colors", 8, 2056},      {kStylesPane, 10085, "Styles", 8, 2057},
    {kMastersPane, 10032, "Masters", 1838, 2060}, {kLayersPane, 11370, "Layers", 1806, 2059},
    {kHyperlinksPane, 13002, "Hyperlinks", 0, 2062},
};

std::string PaneTitle(const PaneKind& kind)
{
    char text[256] = {};
    if (lc::GetResString(0, kind.titleString, text, sizeof text) > 0)
        return text;
    return kind.fallbackTitle;
}

// Null for an id outside the table. Callers use that as the range check before FactoryOf, which
// has none of its own.
const PaneKind* FindPaneKind(std::int16_t id)
{
    for (const PaneKind& kind : kPanes)
        if (kind.id == id)
            return &kind;
    return nullptr;
}

// The registered pane makers, by pane id (-1 to -5); null: the base pane.
PaneFactory& FactoryOf(std::int16_t id)
{
    static PaneFactory factories[std::size(kPanes)] = {};
    // Id -1 takes slot 0 and -5 slot 4, so the ids in kPanes must stay an unbroken run down from
    // -1.
    return factories[-id - 1];
}

std::unique_ptr<PalettePane> MakePane(const PaneKind& kind)
{
    if (const PaneFactory factory = FactoryOf(kind.id))
        return factory(kind.id, PaneTitle(kind), kind.modeFlags);
    return std::make_unique<PalettePane>(kind.id, PaneTitle(kind), 0, kind.modeFlags);
}

// RECT <-> four little-endian 16-bit values.
void StoreRect(std::uint8_t* at, const RECT& r)
{
    // Each edge is cut to 16 bits, so coordinates must lie within -32768 to 32767 to come back
    // unchanged. A left edge of -8 is stored as the bytes F8 FF.
    const LONG v[4] = {r.left, r.top, r.right, r.bottom};
    for (int i = 0; i < 4; ++i)
        lc::StoreLE16(at + 2 * i, static_cast<std::uint16_t>(static_cast<std::int16_t>(v[i])));
}
RECT LoadRect(const std::uint8_t* at)
{
    auto s = [at](int i) {
        // The step through a signed 16-bit value restores the sign: FFF8 becomes -8 rather than
        // 65528, as needed for a palette partly left of the client area.
        return static_cast<LONG>(static_cast<std::int16_t>(lc::LoadLE16(at + 2 * i)));
    };
    return RECT{s(0), s(1), s(2), s(3)};
}

bool Inside(const RECT& frame, const RECT& area)
{
    // An empty frame is never inside, so the zero rectangle of a value that was not stored leaves
    // a palette at its default place. Touching edges count as inside.
    return frame.right > frame.left && frame.bottom > frame.top && frame.left >= area.left &&
           frame.top >= area.top && frame.right <= area.right && frame.bottom <= area.bottom;
}

RECT SizedAt(POINT at, LONG width, LONG height)
{
    return RECT{at.x, at.y, at.x + width, at.y + height};
}

}  // namespace

// ---- Settings ----------------------------------------------------------------------------

void LoadPaletteSettings(PaletteSettings* settings)
{
    *settings = PaletteSettings{};
    // The settings were reset first, so each failure below leaves default values, never a mixture
    // with old ones.
    HKEY key = 0;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return;
    // The value holds four 32-bit shown flags in bytes 0 to 15, the toolbox frame in 16 to 23 and
    // the control palette frame in 24 to 31. SavePaletteSettings writes the same layout, so the
    // two must change together.
    std::uint8_t frames[32] = {};
    DWORD type = 0;
    DWORD size = sizeof frames;
    // A value of another type or length is ignored whole; flags and frames are taken together or
    // not at all.
    if (RegQueryValueExA(key, "Frames", nullptr, &type, frames, &size) == ERROR_SUCCESS &&
        type == REG_BINARY && size == sizeof frames) {
        for (int i = 0; i < 4; ++i)
            settings->shown[i] = lc::LoadLE32(frames + 4 * i) != 0 ? 1 : 0;
        settings->toolboxFrame = LoadRect(frames + 16);
        settings->controlFrame = LoadRect(frames + 24);
    }
    // The layout has no fixed length: the first query asks only for the size, the second fetches
    // the bytes. An empty layout later sends CreatePalettes to the default groups.
    size = 0;
    if (RegQueryValueExA(key, "Layout", nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        type == REG_BINARY && size > 0) {
        settings->layout.resize(size);
        if (RegQueryValueExA(key, "Layout", nullptr, &type, settings->layout.data(), &size) !=
            ERROR_SUCCESS)
            settings->layout.clear();
    }
    static_cast<void>(RegCloseKey(key));
}

// Writes the settings just as they stand, making the key if needed. SavePaletteLayout must run
// first for the present frames and groups to be in them. A failed write is not reported.
void SavePaletteSettings(const PaletteSettings& settings)
{
    HKEY key = 0;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return;
    std::uint8_t frames[32] = {};
    for (int i = 0; i < 4; ++i)
        lc::StoreLE32(frames + 4 * i, settings.shown[i]);
    StoreRect(frames + 16, settings.toolboxFrame);
    StoreRect(frames + 24, settings.controlFrame);
    static_cast<void>(RegSetValueExA(key, "Frames", 0, REG_BINARY, frames, sizeof frames));
    static_cast<void>(RegSetValueExA(key, "Layout", 0, REG_BINARY, settings.layout.data(),
                                     static_cast<DWORD>(settings.layout.size())));
    static_cast<void>(RegCloseKey(key));
}

// The factory is used when a pane is made, so it has to be registered before CreatePalettes; panes
// already made don't change. The table belongs to no manager and outlasts each of them. A null
// factory brings the base pane back.
lc::ErrCode RegisterPaneFactory(std::int16_t id, PaneFactory factory)
{
    if (!FindPaneKind(id))
        return kErrNoSuchPalette;
    FactoryOf(id) = factory;
    return lc::kNoErr;
}

// ---- The manager -------------------------------------------------------------------------

PaletteManager::PaletteManager(const PaletteHost& host, PaletteSettings settings)
    : m_host(host), m_settings(std::move(settings))
{
}

PaletteManager::~PaletteManager()
{
    // The groups close, telling their panes; the panes' views are children of the group
    // windows: they go first.
    for (const auto& group : m_groups)
        group->Close();
    // m_panes and m_groups own their objects, while the groups' tabs, m_inUse and m_free hold
    // plain pointers to them.
    m_panes.clear();
    m_groups.clear();
    m_control.reset();
    // The toolbox is owned through a plain pointer, unlike the control palette.
    delete m_toolbox;
}

// The part of the client area that palettes should keep to, in client coordinates: inside the
// rulers at the left and top, clear of frame and scroll bar at the right and bottom. With a client
// width of 1000, a ruler of 20, a frame of 4 and a scroll bar of 17, it runs from 22 to 978. A
// very small window can give an empty or inverted rectangle, as nothing is clamped.
RECT PaletteManager::WorkArea() const
{
    RECT client{0, 0, 640, 480};
    if (m_host.mainWindow)
        GetClientRect(m_host.mainWindow, &client);
    client.left += m_host.rulerWidth + 2;
    client.top += m_host.rulerHeight + 2;
    client.right -= GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXVSCROLL) + 1;
    client.bottom -= GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYHSCROLL) + 1;
    return client;
}

// The same area moved by the screen position of the client origin, for comparison with screen
// frames.
RECT PaletteManager::ScreenWorkArea() const
{
    RECT area = WorkArea();
    POINT origin{0, 0};
    if (m_host.mainWindow)
        ClientToScreen(m_host.mainWindow, &origin);
    return RECT{area.left + origin.x, area.top + origin.y, area.right + origin.x,
                area.bottom + origin.y};
}

ModeContext PaletteManager::CurrentModeContext() const
{
    // Asked afresh for each broadcast. A host that leaves a callback out counts as tool state 0,
    // or as the view not being active.
    ModeContext context;
    context.toolState = m_host.toolState ? m_host.toolState() : 0;
    context.storyEditorActive = m_host.storyEditorActive && m_host.storyEditorActive();
    context.layoutViewActive = m_host.layoutViewActive && m_host.layoutViewActive();
    return context;
}

// Makes all windows but leaves showing them to ShowPalettesAfterStartup. It returns 0, or a
// nonzero code at the first failure, with what was made before it left for the destructor. The
// manager must already be stored by CreatePaletteManager, since the shown flags are read through
// the facade.
std::int16_t PaletteManager::CreatePalettes()
{
    const RECT area = WorkArea();
    auto* toolbox = new ToolboxWindow(this);
    const SIZE toolboxSize = PaletteWindow::FrameSizeForClient(kToolboxWidth, kToolboxHeight);
    if (!toolbox->Create(m_host.mainWindow,
                         SizedAt(POINT{area.left + 1, area.top + 1}, toolboxSize.cx,
                                 toolboxSize.cy),
                         "")) {
        delete toolbox;
        return -1;
    }
    // Stored only once its window exists: BroadcastPaletteMode takes a null toolbox to mean that
    // there are no palettes yet.
    m_toolbox = toolbox;
    m_toolbox->SelectButtonState(1);
    // A palette stored as hidden starts with its nesting away from 0, which is what keeps
    // ShowPalettesAfterStartup from showing it.
    if (GetStoredPaletteShown(1) == 0)
        m_toolbox->AdjustHideNesting(0);

    // The control palette, centred along the bottom of the work area.
    auto control = std::make_unique<ControlPaletteWindow>(this);
    constexpr LONG kControlWidth = kControlPaletteWidth;
    constexpr LONG kControlHeight = kControlPaletteHeight;
    // Centred, but never left of the area: when the palette is wider than the area, it is the
    // right end that runs over.
    const LONG x =
        std::max(area.left, area.left + (area.right - area.left) / 2 - kControlWidth / 2);
    const bool made = control->SetUp(m_host.mainWindow,
                                     SizedAt(POINT{x, area.bottom - kControlHeight - 4},
                                             kControlWidth, kControlHeight));
    m_control = std::move(control);
    if (!made) {
        m_control.reset();
        return -1;
    }
    if (GetStoredPaletteShown(2) == 0)
        m_control->AdjustHideNesting(0);

    // Saved frames that still fit.
    RECT inset = area;
    inset = RECT{inset.left + 2, inset.top + 2, inset.right - 2, inset.bottom - 2};
    if (Inside(m_settings.toolboxFrame, inset))
        m_toolbox->SetFrame(m_settings.toolboxFrame);
    const RECT c = m_settings.controlFrame;
    // A saved frame counts only at the present fixed width; one of another width would stretch or
    // cut the window, so the default place stays.
    if (c.right - c.left == kControlWidth && Inside(c, inset))
        m_control->SetFrame(c);
    if (RestorePaletteLayout() != 0)
        if (std::int16_t err = CreateDefaultPaletteGroups(); err != 0)
            return err;
    // Last, so that the panes of all groups exist and take their first visibility from it.
    BroadcastPaletteMode(kModeNoPub);
    return 0;
}

void PaletteManager::ShowPalettesAfterStartup()
{
    if (m_toolbox && m_toolbox->HideNesting() == 0)
        m_toolbox->Show(true);
    if (m_control && m_control->HideNesting() == 0)
        m_control->Show(true);
    for (PaletteGroupWindow* group : m_inUse)
        if (group->HideNesting() == 0)
            group->Show(true);
}

// Gives a group window that is not yet in m_inUse: the one retired longest ago if there is one,
// else a new one. A reused group keeps its number and its hidden state, so the caller must set
// what it relies on. Null when the window can't be made.
PaletteGroupWindow* PaletteManager::GetPaletteGroup()
{
    if (!m_free.empty()) {
        PaletteGroupWindow* group = m_free.front();
        m_free.erase(m_free.begin());
        return group;
    }
    auto group = std::make_unique<PaletteGroupWindow>(this, m_nextGroup);
    if (!group->Create(m_host.mainWindow,
                       RECT{0, 0, PaletteGroupWindow::kDefaultWidth,
                            PaletteGroupWindow::kDefaultHeight},
                       ""))
        return nullptr;
    // Advanced only after success, so a failed window uses up no number.
    ++m_nextGroup;
    m_groups.push_back(std::move(group));
    return m_groups.back().get();
}

// Joins m_inUse at the end; that order is also the order in which SavePaletteLayout writes the
// groups.
PaletteGroupWindow* PaletteManager::NewPaletteGroup()
{
    PaletteGroupWindow* group = GetPaletteGroup();
    if (group)
        m_inUse.push_back(group);
    return group;
}

// The window is hidden and kept for GetPaletteGroup rather than destroyed. A group not in use is
// ignored, so it can't enter the free list twice.
void PaletteManager::RetireGroup(PaletteGroupWindow* group)
{
    auto at = std::find(m_inUse.begin(), m_inUse.end(), group);
    if (at == m_inUse.end())
        return;
    m_inUse.erase(at);
    group->Show(false);
    m_free.push_back(group);
}

PaletteGroupWindow* PaletteManager::GroupAtPoint(POINT screen) const
{
    // Children are kept top first: walk the main window's children in that order.
    for (HWND child = m_host.mainWindow ? GetWindow(m_host.mainWindow, GW_CHILD) : 0; child;
         child = GetWindow(child, GW_HWNDNEXT))
        for (PaletteGroupWindow* group : m_inUse) {
            // m_inUse is in the order of use, not of stacking, so the outer walk over the windows
            // decides which of two overlapping groups is hit. Hidden groups and those without tabs
            // are passed over.
            if (group->Handle() != child || !group->IsVisible() || group->TabCount() == 0)
                continue;
            const RECT r = group->ScreenFrame();
            if (screen.x >= r.left && screen.x <= r.right && screen.y >= r.top &&
                screen.y <= r.bottom)
                return group;
        }
    return nullptr;
}

void PaletteManager::MovePane(PalettePane* pane, PaletteGroupWindow* target)
{
    // A pane without a group, or one already in the target, stays as it is.
    PaletteGroupWindow* from = pane->owner;
    if (!from || from == target)
        return;
    from->RemovePaneTab(pane);
    // The pane's view is a child of its group: it is made again in the new one.
    pane->DestroyView();
    if (!pane->CreateView(target->Handle())) {
        // The new view failed, so the pane goes back to its old group as the front tab. That group
        // is still in use at this point, because it is retired only after a move has succeeded.
        static_cast<void>(pane->CreateView(from->Handle()));
        from->AddPaneTab(pane);
        from->SelectPaneTab(pane);
        return;
    }
    target->AddPaneTab(pane);
    target->SelectPaneTab(pane);
    // A group that has lost its last tab would be an empty window, so it goes to the free list.
    if (from->TabCount() == 0)
        RetireGroup(from);
}

void PaletteManager::DropPaneTab(PaletteGroupWindow* from, PalettePane* pane,
                                 PaletteGroupWindow* target, POINT offset, SIZE size)
{
    // Four outcomes: dropped on its own group, the tab is just selected; on another group, it
    // moves there; on no group, a lone tab takes its whole window along, while one of several gets
    // a new group.
    if (target == from) {
        from->SelectPaneTab(pane);
    } else if (target) {
        MovePane(pane, target);
    } else if (from->TabCount() == 1) {
        from->MoveBy(offset);
    } else if (PaletteGroupWindow* group = NewPaletteGroup()) {
        const RECT f = from->Frame();
        // The new group is placed relative to the old one: from a frame at (100, 80), an offset of
        // (30, -10) and a size of 200 x 150 give 130, 70, 330, 220.
        group->SetFrame(RECT{f.left + offset.x, f.top + offset.y, f.left + offset.x + size.cx,
                             f.top + offset.y + size.cy});
        group->storedShown = 1;
        // A reused group may still be counted as hidden. Its nesting is raised to 0 so that later
        // hiding and showing start level.
        while (group->HideNesting() < 0)
            group->AdjustHideNesting(1);
        MovePane(pane, group);
        group->Show(true);
    }
}

// Makes one pane and gives it a tab in the group. It returns -1, with nothing added, for a skip of
// 1, an unknown id, a null group or any step that fails; until the tab is added only the local
// pointer owns the pane, so an early return destroys it.
std::int16_t PaletteManager::CreatePalettePane(PaletteGroupWindow* group, std::int16_t id,
                                               std::uint32_t skip, std::uint32_t front,
                                               std::uint32_t sizeState)
{
    const PaneKind* kind = FindPaneKind(id);
    if (skip == 1 || !kind || !group)
        return -1;
    std::unique_ptr<PalettePane> pane = MakePane(*kind);
    // The id is compared because a registered factory made the pane, and FindPalettePane later
    // looks it up by that id. The view is created before the pane is set up, as a child of the
    // group's window.
    if (!pane || pane->Id() != id || !pane->CreateView(group->Handle()) || !pane->SetUpPane())
        return -1;
    if (pane->BuildPaletteMenu() != lc::kNoErr)
        return -1;
    pane->sizeState = sizeState;
    group->AddPaneTab(pane.get());
    if (front)
        group->SelectPaneTab(pane.get());
    // Moving the owner doesn't move the pane itself, so the pointer the group already holds stays
    // good.
    m_panes.push_back(std::move(pane));
    return 0;
}

void PaletteManager::PlaceGroupByDefault(PaletteGroupWindow* group)
{
    // Keeps the group's size and takes only the position from the cascade, so the group has to
    // have its final size before this call.
    const RECT frame = group->Frame();
    const LONG w = frame.right - frame.left;
    const LONG h = frame.bottom - frame.top;
    group->SetFrame(SizedAt(m_cascade.Next(WorkArea(), w, h), w, h));
}

std::int16_t PaletteManager::CreateDefaultPaletteGroups()
{
    // ids and front run in parallel and only the first count entries are read; the 0 in the last
    // plan is just a filler.
    struct Plan {
        std::int16_t ids[2];
        bool front[2];
        int count;
        bool hidden;
    };
    constexpr Plan kPlans[] = {
        {{kStylesPane, kColorsPane}, {false, true}, 2, false},
        {{kLayersPane, kMastersPane}, {true, false}, 2, true},
        {{kHyperlinksPane, 0}, {true, false}, 1, true},
    };
    for (const Plan& plan : kPlans) {
        PaletteGroupWindow* group = NewPaletteGroup();
        if (!group)
            return -1;
        for (int i = 0; i < plan.count; ++i)
            if (std::int16_t err = CreatePalettePane(group, plan.ids[i], 0, plan.front[i], 3);
                err != 0)
                return err;
        // Sized to its front pane's default size.
        if (const PalettePane* front = group->FrontPane()) {
            // The tab strip comes on top of the pane: a pane of 200 x 150 under tabs 20 high needs
            // a client area of 200 x 170.
            const SIZE pane = front->DefaultSize();
            group->ApplySize(PaletteWindow::FrameSizeForClient(
                                 pane.cx, pane.cy + group->TabHeight()),
                             false);
        }
        PlaceGroupByDefault(group);
        if (plan.hidden) {
            // With the stored flag at 0, HideAll and ShowAll pass this group over, and with the
            // nesting away from 0 it also stays hidden at startup.
            group->storedShown = 0;
            group->Show(false);
            group->AdjustHideNesting(0);
        }
    }
    return 0;
}

// Returns 0 when the saved groups were made. No saved layout, an unreadable one or a failed window
// or pane gives a nonzero code, on which CreatePalettes makes the default groups.
std::int16_t PaletteManager::RestorePaletteLayout()
{
    if (m_settings.layout.empty())
        return -1;
    std::vector<GroupLayout> groups;
    if (ReadPaletteLayout(m_settings.layout, &groups) != lc::kNoErr) {
        std::fprintf(stderr, "lc65k: the saved palette layout is damaged: the palettes take "
                             "their default places\n");
        m_settings.layout.clear();
        return -1;
    }
    const RECT area = WorkArea();
    const RECT inset{area.left + 2, area.top + 2, area.right - 2, area.bottom - 2};
    for (const GroupLayout& saved : groups) {
        PaletteGroupWindow* group = NewPaletteGroup();
        if (!group)
            return -1;
        if (saved.shown == 0) {
            group->AdjustHideNesting(0);
            group->storedShown = 0;
        }
        for (const PaneLayout& pane : saved.panes) {
            // Each pane exists once: an id listed a second time, in this group or another, is
            // skipped.
            if (pane.savedValue == 1 || FindPalettePane(pane.id))
                continue;
            if (std::int16_t err = CreatePalettePane(group, pane.id, 0, pane.front, pane.sizeState);
                err != 0)
                return err;
        }
        // No pane may have been marked as front, or the marked one was skipped; the first tab then
        // takes its place.
        if (group->FrontPane() == nullptr && !group->Panes().empty())
            group->SelectPaneTab(group->Panes().front());
        // A frame saved on a larger display is brought inside; one that cannot fit cascades.
        const RECT& f = saved.frame;
        // Only the size decides. With an inset area 950 wide, a frame 300 wide is moved inside
        // however far out it lies, while one 1200 wide is given up, size included: the group then
        // cascades at the size it was created with.
        if (f.right - f.left <= inset.right - inset.left &&
            f.bottom - f.top <= inset.bottom - inset.top)
            group->SetFrame(KeepFrameInArea(f, inset));
        else
            PlaceGroupByDefault(group);
    }
    return 0;
}

// Copies frames, groups and tabs into m_settings only; the registry is not touched. Retired groups
// are not in m_inUse and so drop out of the layout.
void PaletteManager::SavePaletteLayout()
{
    // Once the main window is gone its palettes are too: what they last showed stays.
    if (m_host.mainWindow && !IsWindow(m_host.mainWindow))
        return;
    if (m_toolbox)
        m_settings.toolboxFrame = m_toolbox->Frame();
    if (m_control)
        m_settings.controlFrame = m_control->Frame();
    std::vector<GroupLayout> groups;
    for (const PaletteGroupWindow* group : m_inUse) {
        GroupLayout saved;
        // The stored flag, not the visibility: palettes hidden for the moment by TogglePalettes
        // are still saved as shown.
        saved.shown = group->storedShown;
        saved.frame = group->Frame();
        for (const PalettePane* pane : group->Panes())
            saved.panes.push_back(PaneLayout{pane->front, pane->sizeState, pane->SavedValue(),
                                             pane->Id(), pane->Title()});
        groups.push_back(std::move(saved));
    }
    m_settings.layout = WritePaletteLayout(groups);
}

PalettePane* PaletteManager::FindPalettePane(std::int16_t id) const
{
    for (const auto& pane : m_panes)
        if (pane->Id() == id)
            return pane.get();
    return nullptr;
}

// Searches only groups in use, so the number of a retired group finds nothing until the group is
// taken up again.
PaletteGroupWindow* PaletteManager::FindPaletteGroup(std::int16_t number) const
{
    for (PaletteGroupWindow* group : m_inUse)
        if (group->Kind() == number)
            return group;
    return nullptr;
}

// Number 1 is the toolbox, 2 the control palette, and anything else is looked up as a group's
// number. The result is null when there is no such window, so callers must test it.
PaletteWindow* PaletteManager::GetPaletteWindow(std::int16_t number) const
{
    if (number == 1)
        return m_toolbox;
    if (number == 2)
        return m_control.get();
    return FindPaletteGroup(number);
}

void PaletteManager::BroadcastPaletteMode(int mode)
{
    if (!m_toolbox)
        return;
    m_toolbox->OnMode(mode);
    if (m_control)
        m_control->OnMode(mode);
    // Read once, so that all panes judge the mode by the same tool and view state.
    const ModeContext context = CurrentModeContext();
    for (const auto& pane : m_panes)
        pane->UpdateVisibilityForMode(mode, context);
}

void PaletteManager::HideAll(bool keepToolbox)
{
    // A window stored as hidden is left alone, nesting included. ShowAll makes the same test, so
    // it raises just the counts lowered here as long as the stored flags have not changed in
    // between.
    auto hide = [](PaletteWindow* window, bool storedShown) {
        if (!window || !storedShown)
            return;
        window->AdjustHideNesting(0);
        window->Show(false);
    };
    if (!keepToolbox)
        hide(m_toolbox, GetStoredPaletteShown(1) != 0);
    hide(m_control.get(), GetStoredPaletteShown(2) != 0);
    for (PaletteGroupWindow* group : m_inUse)
        hide(group, group->storedShown != 0);
}

void PaletteManager::ShowAll(bool keepToolbox)
{
    auto show = [](PaletteWindow* window, bool storedShown) {
        if (!window || !storedShown)
            return;
        window->AdjustHideNesting(1);
        // A window that was hidden for a further reason is still below 0 after this step and stays
        // hidden.
        if (window->HideNesting() == 0)
            window->Show(true);
    };
    if (!keepToolbox)
        show(m_toolbox, GetStoredPaletteShown(1) != 0);
    show(m_control.get(), GetStoredPaletteShown(2) != 0);
    for (PaletteGroupWindow* group : m_inUse)
        show(group, group->storedShown != 0);
}

// Shift matters only when hiding. The choice to keep the toolbox is remembered so that the
// matching show skips it too: after a hide with Shift, a later toggle without Shift leaves the
// toolbox's nesting alone, since it was never lowered.
void PaletteManager::TogglePalettes(bool shiftDown)
{
    if (m_palettesShown) {
        m_keepToolbox = shiftDown;
        HideAll(m_keepToolbox);
        m_palettesShown = false;
    } else {
        ShowAll(m_keepToolbox);
        m_palettesShown = true;
        m_keepToolbox = false;
    }
}

std::vector<RECT> PaletteManager::SnapFrames(const PaletteWindow* dragged) const
{
    std::vector<RECT> frames;
    auto add = [&](const PaletteWindow* window) {
        // Only windows the user can see are worth snapping to, and a window must not snap to
        // itself. The frames are in screen coordinates.
        if (window && window != dragged && window->IsVisible())
            frames.push_back(window->ScreenFrame());
    };
    add(m_toolbox);
    add(m_control.get());
    for (const PaletteGroupWindow* group : m_inUse)
        add(group);
    return frames;
}

void PaletteManager::KeepPalettesInWorkArea()
{
    // A minimized window has no useful client area, and measuring against it would push the
    // palettes out of their places.
    if (!m_host.mainWindow || IsIconic(m_host.mainWindow))
        return;
    RECT client{};
    GetClientRect(m_host.mainWindow, &client);
    const RECT area = WorkArea();
    auto outside = [&area](POINT p) {
        return p.x < area.left || p.y < area.top || p.x > area.right || p.y > area.bottom;
    };
    if (m_toolbox) {
        const RECT f = m_toolbox->Frame();
        // Only the top left corner is tested, so a toolbox that runs over the right or bottom edge
        // stays where the user put it. A moved one keeps its size.
        if (outside(POINT{f.left, f.top}))
            m_toolbox->SetFrame(SizedAt(POINT{area.left + 1, area.top + 8}, f.right - f.left,
                                        f.bottom - f.top));
    }
    if (m_control) {
        const RECT f = m_control->Frame();
        const LONG w = f.right - f.left;
        // An outlying control palette returns to the bottom centre, again never left of the area.
        if (outside(POINT{f.left, f.top}))
            m_control->SetFrame(SizedAt(
                POINT{std::max(area.left, area.left + (area.right - area.left) / 2 - w / 2),
                      area.bottom - (f.bottom - f.top)},
                w, f.bottom - f.top));
    }
    for (PaletteGroupWindow* group : m_inUse) {
        const RECT f = group->Frame();
        // Both corners are tested against the work area, but the group is then fitted to the whole
        // client area, which also takes in the rulers and scroll bars.
        if (outside(POINT{f.left, f.top}) || outside(POINT{f.right, f.bottom}))
            group->SetFrame(KeepFrameInArea(f, client));
    }
}

// ---- The manager's life ------------------------------------------------------------------

PaletteManager* CreatePaletteManager(const PaletteHost& host)
{
    // An earlier manager goes first, with its windows, so there are never two. No window is made
    // here; the host calls CreatePalettes on the result, which stays owned by the slot and is
    // freed by DestroyPaletteManager.
    DestroyPaletteManager();
    PaletteSettings settings;
    LoadPaletteSettings(&settings);
    Manager() = new PaletteManager(host, std::move(settings));
    return Manager();
}

void DestroyPaletteManager()
{
    // Deleting null does nothing, so a second call is harmless. Frames are not gathered here:
    // SavePaletteLayout has to come earlier, while the windows exist.
    delete Manager();
    Manager() = nullptr;
}

PaletteManager* ThePaletteManager()
{
    return Manager();
}

// ---- Facades -----------------------------------------------------------------------------

void GetPaletteFontSpec(char* name, std::int16_t* size, std::int16_t* size2)
{
    // Each output may be null and is then skipped. name must have room for kPaletteFaceNameSize
    // bytes; a longer face name is cut, and without a manager or a host font it becomes empty.
    if (name) {
        const PaletteManager* m = Manager();
        const char* face = m && m->Host().fontName ? m->Host().fontName : "";
        std::snprintf(name, kPaletteFaceNameSize, "%s", face);
    }
    // A number missing from the resources falls back to 0 for size, which PaletteLogFont reads as
    // not given, and to 8 for size2.
    const auto number = [](std::uint32_t id, std::int16_t missing) {
        std::int16_t value = 0;
        return lc::GetResNumber(0, id, &value) == lc::kNoErr ? value : missing;
    };
    if (size)
        *size = number(11753, 0);
    if (size2)
        *size2 = number(11752, 8);
}

LOGFONTA PaletteLogFont(bool bold)
{
    char name[kPaletteFaceNameSize] = {};
    std::int16_t size = 0;
    std::int16_t size2 = 0;
    GetPaletteFontSpec(name, &size, &size2);
    const LONG points = size != 0 ? size : size2;
    LONG ppi = 96;
    if (HDC screen = GetDC(0)) {
        ppi = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(0, screen);
    }
    LOGFONTA font{};
    // Points to pixels, rounded to nearest by the added 36: 8 points at 96 dpi give (768 + 36) /
    // 72 = 11, so -11. The negative sign asks for character height without the internal leading.
    font.lfHeight = -((points * ppi + 36) / 72);
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    // The precision leaves room for the terminator, as a LOGFONT face name holds at most
    // LF_FACESIZE - 1 characters.
    std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%.*s", LF_FACESIZE - 1, name);
    return font;
}

int GetPaletteRowHeight()
{
    std::int16_t value = 0;
    // Unlike the tab height, the number is taken as it is found; 22 stands in only when the
    // resource is missing.
    return lc::GetResNumber(0, 11755, &value) == lc::kNoErr ? value : 22;
}

int GetPaletteTabHeight()
{
    // A height of 0 or less would leave no strip to click or collapse to.
    std::int16_t value = 0;
    return lc::GetResNumber(0, 11754, &value) == lc::kNoErr && value > 0
               ? value
               : kDefaultPaletteTabHeight;
}

// Takes the control palette's number or a pane id; other positive numbers name windows, which
// SetPaletteShown handles, and are ignored here. The control palette is tested first, so its
// number never reaches the range test.
void ShowPalette(std::int16_t number)
{
    PaletteManager* m = Manager();
    if (!m)
        return;
    if (number == kControlPaletteType) {
        // Inactive, it comes back to life; either way it shows the selection again.
        if (auto* control = static_cast<ControlPaletteWindow*>(m->ControlPalette())) {
            if (control->Mode() == kCpModeInactive)
                control->ShowControlPalette(true);
            else
                control->RebuildControlPalette();
        }
        return;
    }
    if (number > 0)
        return;
    if (PalettePane* pane = m->FindPalettePane(number)) {
        // Set before the pane is shown; IsPaletteActive answers from this wish, not from what is
        // on screen.
        pane->wantedShown = 1;
        pane->Show();
    }
}

void HidePalette(std::int16_t number)
{
    PaletteManager* m = Manager();
    if (!m)
        return;
    if (number == kControlPaletteType) {
        // The window stays where it is; inactive, it shows and takes nothing.
        if (auto* control = static_cast<ControlPaletteWindow*>(m->ControlPalette()))
            control->ShowControlPalette(false);
        return;
    }
    if (number > 0)
        return;
    if (PalettePane* pane = m->FindPalettePane(number)) {
        pane->wantedShown = 0;
        pane->Hide();
    }
}

// Answers 0 only for a palette known to be switched off. No manager, a missing control palette, an
// unknown pane and other positive numbers all give 1.
int IsPaletteActive(std::int16_t number)
{
    PaletteManager* m = Manager();
    if (!m)
        return 1;
    if (number == kControlPaletteType) {
        const auto* control = static_cast<const ControlPaletteWindow*>(m->ControlPalette());
        return control && control->Mode() == kCpModeInactive ? 0 : 1;
    }
    if (number > 0)
        return 1;
    const PalettePane* pane = m->FindPalettePane(number);
    return pane && pane->wantedShown == 0 ? 0 : 1;
}

void InvalPalette(std::int16_t number)
{
    PaletteManager* m = Manager();
    if (!m)
        return;
    HWND window = 0;
    // Pane ids are at or below 0, and 1 and 2 are the toolbox and the control palette. Group
    // numbers above that are ignored, since their panes are repainted by id.
    if (number <= 0) {
        if (const PalettePane* pane = m->FindPalettePane(number))
            window = pane->Handle();
    } else if (number <= 2) {
        if (const PaletteWindow* palette = m->GetPaletteWindow(number))
            window = palette->Handle();
    }
    // A hidden window paints itself when it is shown, so it needs no request. The background is
    // not erased, which avoids flicker.
    if (window && IsWindowVisible(window))
        InvalidateRect(window, nullptr, FALSE);
}

// What is on screen now, as against the stored flag of GetStoredPaletteShown. The defaults differ
// too: with no manager or no such window this gives 1, the stored query 0.
int IsPaletteShown(std::int16_t number)
{
    PaletteManager* m = Manager();
    if (!m)
        return 1;
    if (number == 3 || number == 4)
        return m->Settings().shown[number - 1] != 0;
    const PaletteWindow* window = m->GetPaletteWindow(number);
    return window ? (window->IsVisible() ? 1 : 0) : 1;
}

int GetStoredPaletteShown(std::int16_t number)
{
    PaletteManager* m = Manager();
    if (!m)
        return 0;
    if (number >= 1 && number <= 4)
        return m->Settings().shown[number - 1] != 0;
    if (const PaletteGroupWindow* group = m->FindPaletteGroup(number))
        return group->storedShown != 0;
    return 0;
}

// Changes only the flag, in the settings for 1 to 4 and in the group itself otherwise; the window
// is not touched, and a number that matches nothing is ignored.
void StorePaletteShown(int shown, std::int16_t number)
{
    PaletteManager* m = Manager();
    if (!m)
        return;
    if (number >= 1 && number <= 4)
        m->Settings().shown[number - 1] = shown ? 1 : 0;
    else if (PaletteGroupWindow* group = m->FindPaletteGroup(number))
        group->storedShown = shown ? 1 : 0;
}

lc::ErrCode SetPaletteShown(std::int16_t number, int show)
{
    PaletteManager* m = Manager();
    if (!m)
        return lc::kNoErr;
    if (number == 3 || number == 4) {
        // The Additions' palettes: only their flag is kept until the Additions come.
        StorePaletteShown(show, number);
        return lc::kNoErr;
    }
    PaletteWindow* window = m->GetPaletteWindow(number);
    if (!window)
        return kErrNoSuchPalette;
    StorePaletteShown(show, number);
    window->Show(show != 0);
    // Raised to 0 on hiding as well: the stored flag, now 0, is then what makes HideAll and
    // ShowAll pass the window over.
    while (window->HideNesting() < 0)
        window->AdjustHideNesting(1);
    return lc::kNoErr;
}

bool IsPaletteVisible(std::int16_t paneId)
{
    PaletteManager* m = Manager();
    if (!m)
        return false;
    const PalettePane* pane = m->FindPalettePane(paneId);
    // A pane behind another tab is not visible even when its group is. The argument is a pane id,
    // where IsPaletteShown takes a window number.
    return pane && pane->owner && pane->owner->IsVisible() && pane->owner->FrontPane() == pane;
}

void TogglePaneByCommand(std::uint16_t command)
{
    PaletteManager* m = Manager();
    if (!m)
        return;
    const PaneKind* kind = nullptr;
    for (const PaneKind& k : kPanes)
        if (k.command == command)
            kind = &k;
    PalettePane* pane = kind ? m->FindPalettePane(kind->id) : nullptr;
    if (!pane || !pane->owner)
        return;
    PaletteGroupWindow* group = pane->owner;
    // Only a pane already in front is hidden, and its whole group goes with it. With Styles in
    // front of Colors, command 2056 first brings Colors forward, and the same command again hides
    // the group.
    if (group->IsVisible() && group->FrontPane() == pane) {
        static_cast<void>(SetPaletteShown(group->Kind(), 0));
        return;
    }
    BringWindowToTop(group->Handle());
    group->SelectPaneTab(pane);
    // The tab was selected first, so a hidden group appears with the right pane in front.
    if (!group->IsVisible())
        static_cast<void>(SetPaletteShown(group->Kind(), 1));
}

void NotifyPalettesOfMode(int mode)
{
    if (PaletteManager* m = Manager())
        m->BroadcastPaletteMode(mode);
}

void TogglePalettes()
{
    // The high bit says that Shift is down now; the low bit, which can report an earlier press, is
    // masked off.
    if (PaletteManager* m = Manager())
        m->TogglePalettes((GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0);
}

void SetToolboxButton(std::int16_t index)
{
    if (PaletteManager* m = Manager(); m && m->Toolbox())
        m->Toolbox()->SelectButtonAndRedraw(index);
}

void ShowToolStateInToolbox(std::int16_t toolState)
{
    // The tools own the table of which button shows which state.
    const ToolsServices* tools = nullptr;
    if (GetServices(&tools) != lc::kNoErr)
        return;
    // A result of 0 means no button stands for this state, and the toolbox keeps the selection it
    // has.
    if (const std::int16_t button = tools->toolboxButtonOfState(toolState); button != 0)
        SetToolboxButton(button);
}

std::int16_t GetToolboxButton()
{
    // Without a toolbox the answer is 0, so IsPointerToolSelected, which looks for button 1, then
    // says false.
    const PaletteManager* m = Manager();
    return m && m->Toolbox() ? static_cast<std::int16_t>(m->Toolbox()->SelectedButton()) : 0;
}

bool IsPointerToolSelected()
{
    return GetToolboxButton() == 1;
}

std::int16_t SetToolboxVariant(std::int16_t variant)
{
    if (PaletteManager* m = Manager(); m && m->Toolbox())
        m->Toolbox()->SetPictureVariant(variant);
    return 0;
}

// A missing or hidden control palette counts as lacking the focus. IsChild is false for the window
// itself, so only a focus on one of its child controls gives 0.
int ControlPaletteLacksFocus()
{
    const FloatingPaletteWindow* control = Manager() ? Manager()->ControlPalette() : nullptr;
    if (!control || IsPaletteShown(2) == 0)
        return 1;
    const HWND focus = GetFocus();
    return focus != 0 && IsChild(control->Handle(), focus) ? 0 : 1;
}

std::int32_t GetPaletteSelection(std::int16_t /*kind*/)
{
    return -1;
}
