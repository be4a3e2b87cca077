/*
 * Keeps the list of open publication windows and their story windows, gives them items in the
 * Window menu, and works out frames for new and arranged windows. DocWindowManager holds both
 * lists, two pools of ids, the checked item and the next places. A publication must be listed
 * before a story window can be added under it, and its first story window turns its plain item
 * into a sub-menu. The free functions share one manager and tie it to the publication records: a
 * publication's record is made current before one of its windows is raised, and its windows close
 * before its record does.
 */
#include "app/DocWindows.h"

#include "app/AppFrame.h"
#include "app/Application.h"
#include "app/FrameMessages.h"
#include "app/PubStoryWindows.h"
#include "app/StartupHooks.h"
#include "edit/TextClick.h"
#include "platform/store/Store.h"
#include "platform/win/Controls.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/PubDocument.h"
#include "store/Scopes.h"
#include "store/StorageCallbacks.h"
#include "store/WaitCursor.h"
#include "tools/Invalidate.h"
#include "tools/ToolDispatch.h"
#include "view/DrawPipeline.h"
#include "view/PubView.h"
#include "view/PubWindow.h"
#include "view/ViewSize.h"
#include "foundation/ResourceStrings.h"
#include "platform/resources/Resources.h"
#include "platform/toolbox/Menus.h"
#include "platform/win/Menu.h"
#include "platform/win/Window.h"

#include <algorithm>
#include <cstring>

namespace {

// Built-in metrics, used until RCDATA 11 replaces them.
constexpr WindowMetricsRecord kBuiltInMetrics{
    253, 493, 20, 20, {{58, 208}, {60, 120}, {0, 0}, {0, 0}, {0, 0}}};

// A new publication window is refused a frame smaller than this.
constexpr int kPubFrameMinHeight = 131;
constexpr int kPubFrameMinWidth = 181;
// New publication windows and cascades step by this much.
constexpr int kCascadeStepX = 5;
constexpr int kCascadeStepY = 30;
// A story frame at most this high sends the next one back to the first place.
constexpr int kStoryFrameRestartHeight = 120;
constexpr int kStoryLimitMargin = 150;

// Gives at most 511 characters, since the buffer also holds the ending zero. A window without
// text, or a failed call, gives an empty string.
std::string WindowText(HWND window)
{
    char text[512];
    const int length = GetWindowTextA(window, text, static_cast<int>(sizeof text));
    return std::string(text, static_cast<std::size_t>(std::max(length, 0)));
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// The position of the item of `commandId` in `menu` itself, or of the pop-up item holding
// `popup`; -1 when it has none.
int PositionOfCommand(HMENU menu, std::uint16_t commandId)
{
    // The search stays on this level and passes over pop-ups. Once a publication has a sub-menu
    // its id sits inside that, so this gives -1 and PositionOfPopup has to find the item instead.
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i)
        if (GetSubMenu(menu, i) == 0 && GetMenuItemID(menu, i) == commandId)
            return i;
    return -1;
}

int PositionOfPopup(HMENU menu, HMENU popup)
{
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i)
        if (GetSubMenu(menu, i) == popup)
            return i;
    return -1;
}

// A window restored when maximised, before it is given a frame.
void Unmaximise(HWND window)
{
    if (IsZoomed(window))
        ShowWindow(window, SW_RESTORE);
}

}  // namespace

// A menu takes a single '&' as the mark of an access key and doesn't draw it, so each one is
// doubled: "R&D" becomes "R&&D" and is shown as "R&D". Text read back from a menu is doubled
// already and must not pass through here again.
std::string MenuSafeTitle(std::string_view text)
{
    std::string safe;
    safe.reserve(text.size());
    for (const char c : text) {
        safe.push_back(c);
        if (c == '&')
            safe.push_back('&');
    }
    return safe;
}

DocWindowManager::DocWindowManager()
{
    Reset();
}

// Forgets the entries and frees their ids without touching a menu: items already appended stay
// there, and their ids can be given out again.
void DocWindowManager::Reset()
{
    m_idMap.fill(0);
    m_entryIds.fill(false);
    m_checkedId = 0;
    m_frame = 0;
    m_windowMenu = 0;
    m_pubs.clear();
    m_stories.clear();
    m_defaultSize = POINT{kBuiltInMetrics.defaultWidth, kBuiltInMetrics.defaultHeight};
    m_storyStep = POINT{kBuiltInMetrics.storyStepX, kBuiltInMetrics.storyStepY};
    std::memcpy(m_pairs, kBuiltInMetrics.pairs, sizeof m_pairs);
    // Comes last because the first story place is taken from m_storyStep and the story limit from
    // the frame's area, both set above.
    ResetWindowMetrics(3);
}

// Takes the frame and menu to work with, then the metrics resource if there is one. When it is
// absent or too short, the values already held stay in force.
void DocWindowManager::FillWindowMetrics(HWND frame, HMENU windowMenu)
{
    m_frame = frame;
    m_windowMenu = windowMenu;
    std::uint32_t handle = 0;
    const void* data = nullptr;
    if (lc::LoadResData(RT_RCDATA, kWindowMetricsId, &handle, &data) == lc::kNoErr) {
        WindowMetricsRecord metrics{};
        if (lc::GetResDataSize(RT_RCDATA, kWindowMetricsId) >= sizeof metrics) {
            // Copied into a local record because the resource is freed below and its data must not
            // be read after that.
            std::memcpy(&metrics, data, sizeof metrics);
            // Sizes and steps that make no window are not taken.
            if (metrics.defaultWidth > 0 && metrics.defaultHeight > 0)
                m_defaultSize = POINT{metrics.defaultWidth, metrics.defaultHeight};
            // A step may be zero, unlike a size. Each pair of values is taken or refused as a
            // whole, so a width never comes from the resource with a height from the built-in
            // record.
            if (metrics.storyStepX >= 0 && metrics.storyStepY >= 0)
                m_storyStep = POINT{metrics.storyStepX, metrics.storyStepY};
            std::memcpy(m_pairs, metrics.pairs, sizeof m_pairs);
        }
        lc::IgnoreCode(lc::FreeResData(handle), "always succeeds");
    }
    ResetWindowMetrics(3);
}

// Starts places again by kind: 0 is the next story window, 1 the next publication window, 2 the
// story limit, and 3 all of them. Other values change nothing.
void DocWindowManager::ResetWindowMetrics(int kind)
{
    if (kind == 1 || kind == 3)
        m_nextPubOrigin = POINT{0, 0};
    if (kind == 0 || kind == 3)
        m_nextStoryOrigin = m_storyStep;
    if (kind == 2 || kind == 3) {
        const RECT area = Area();
        // An area 800 wide gives a limit of 650 across; one narrower than 150 gives 0, not a
        // negative number.
        m_storyLimit = POINT{std::max(Width(area) - kStoryLimitMargin, 0), kCascadeStepY};
    }
}

// The program's main window stands in until FillWindowMetrics has given a frame, so the manager
// can be used before that call.
HWND DocWindowManager::Frame() const
{
    return m_frame != 0 ? m_frame : g_mainWindowHandle;
}

// Looked up on each call while no menu has been given, so callers must be ready for 0.
HMENU DocWindowManager::WindowMenu() const
{
    if (m_windowMenu != 0)
        return m_windowMenu;
    return lc::toolbox::FindMenu(lc::toolbox::MainMenuBar(), kWindowMenuNumber);
}

// In the frame's client coordinates, which are also those of its child windows, so left and top
// are 0. Without a frame the rectangle is empty.
RECT DocWindowManager::Area() const
{
    RECT area{};
    if (const HWND frame = Frame(); frame != 0)
        GetClientRect(frame, &area);
    return area;
}

// Gives the frame for a new publication window: the stored one if it lies wholly inside the area,
// otherwise the next cascade place, reaching from there to the area's lower right corner. `out` is
// written last, so it may be the same rectangle as `stored`.
void DocWindowManager::NextPubWindowRect(RECT* out, const RECT* stored, int openPubs)
{
    if (!out)
        return;
    // With no more than one publication open the cascade starts again at the upper left corner.
    // Kind 3 also restarts the story windows' places.
    if (openPubs < 2)
        ResetWindowMetrics(3);
    const RECT area = Area();
    const auto candidate = [&] {
        return RECT{area.left + m_nextPubOrigin.x, area.top + m_nextPubOrigin.y, area.right,
                    area.bottom};
    };
    RECT frame = candidate();
    // In an area 640 by 480 the twelfth place starts at 55, 330 and is still 150 high; the next
    // would be 120 high, below 131, so the cascade goes back to the corner.
    if (Height(frame) < kPubFrameMinHeight || Width(frame) < kPubFrameMinWidth) {
        m_nextPubOrigin = POINT{0, 0};
        frame = candidate();
    }
    const bool storedFits = stored && Width(*stored) > 0 && Height(*stored) > 0 &&
                            stored->left >= area.left && stored->top >= area.top &&
                            stored->right <= area.right && stored->bottom <= area.bottom;
    // A stored frame uses up no cascade place, so the next window without one gets the place this
    // window would have had.
    if (storedFits) {
        frame = *stored;
    } else {
        m_nextPubOrigin.x += kCascadeStepX;
        m_nextPubOrigin.y += kCascadeStepY;
    }
    // Reached with a small stored frame, or when the area itself is too small even from its
    // corner. The upper left corner is kept and the size becomes 179 by 129, which may reach past
    // the area.
    if (Height(frame) < kPubFrameMinHeight || Width(frame) < kPubFrameMinWidth)
        frame = RECT{frame.left, frame.top, frame.left + kPubFrameMinWidth - 2,
                     frame.top + kPubFrameMinHeight - 2};
    *out = frame;
}

// Gives a story window the default size at the next story place, cut off at the area's right and
// lower edges.
void DocWindowManager::NextStoryWindowRect(RECT* out)
{
    if (!out)
        return;
    // With no story window listed, the first place is used again, one step in from the corner.
    if (m_stories.empty())
        ResetWindowMetrics(0);
    const RECT area = Area();
    RECT frame{area.left + m_nextStoryOrigin.x, area.top + m_nextStoryOrigin.y, area.right,
               area.bottom};
    frame.right = std::min(frame.right, frame.left + m_defaultSize.x);
    frame.bottom = std::min(frame.bottom, frame.top + m_defaultSize.y);
    m_nextStoryOrigin.x += m_storyStep.x;
    m_nextStoryOrigin.y += m_storyStep.y;
    // Tested on the frame just made, which is still handed out; only the next one moves. With a
    // step of 20 in an area 400 high, the frame with its top at 280 is 120 high, so the one after
    // it starts at 20 again.
    if (Height(frame) <= kStoryFrameRestartHeight)
        m_nextStoryOrigin = m_storyStep;
    *out = frame;
}

// ---- Ids ----------------------------------------------------------------------------------

std::int16_t DocWindowManager::AllocWindowMenuId()
{
    // Each id is one bit, lowest first, and a set bit means taken. With the first byte full and
    // the second holding 0x05, bit 1 of the second byte is free and the result is
    // kFirstWindowMenuId + 9. Returns -1 when no bit is free.
    for (std::size_t i = 0; i < m_idMap.size(); ++i) {
        if (m_idMap[i] == 0xFF)
            continue;
        int bit = 0;
        // Ends within the byte because a full one, 0xFF, was passed over above.
        while (m_idMap[i] & (1u << bit))
            ++bit;
        m_idMap[i] = static_cast<std::uint8_t>(m_idMap[i] | (1u << bit));
        return static_cast<std::int16_t>(kFirstWindowMenuId + 8 * i + bit);
    }
    return -1;
}

// Clears the bit that AllocWindowMenuId set. Ids outside the range are ignored, and freeing an id
// that is already free changes nothing.
void DocWindowManager::FreeWindowMenuId(std::uint16_t id)
{
    if (id < kFirstWindowMenuId || id > kLastWindowMenuId)
        return;
    const int index = id - kFirstWindowMenuId;
    m_idMap[index / 8] = static_cast<std::uint8_t>(m_idMap[index / 8] & ~(1u << (index % 8)));
}

// Gives the lowest free id for a window's menu item, or 0 when they have run out; 0 therefore
// stands for "no entry" throughout the manager.
std::uint16_t DocWindowManager::AllocEntryId()
{
    for (int i = 0; i < kWindowEntryIdCount; ++i)
        if (!m_entryIds[i]) {
            m_entryIds[i] = true;
            return static_cast<std::uint16_t>(kFirstWindowEntryId + i);
        }
    return 0;
}

void DocWindowManager::FreeEntryId(std::uint16_t id)
{
    if (id >= kFirstWindowEntryId && id < kFirstWindowEntryId + kWindowEntryIdCount)
        m_entryIds[id - kFirstWindowEntryId] = false;
    // The id may soon belong to another window. Left in m_checkedId, it would make
    // CheckWindowMenuItem treat that window's item as the one checked before.
    if (m_checkedId == id)
        m_checkedId = 0;
}

// Asks the lists and not the id pool, so an id counts only once its window has been listed.
bool DocWindowManager::IsEntryId(std::uint16_t commandId) const
{
    return std::any_of(m_pubs.begin(), m_pubs.end(),
                       [&](const PubEntry& p) { return p.commandId == commandId; }) ||
           std::any_of(m_stories.begin(), m_stories.end(),
                       [&](const StoryEntry& s) { return s.commandId == commandId; });
}

// ---- Entries ------------------------------------------------------------------------------

DocWindowManager::PubEntry* DocWindowManager::FindPub(HWND window)
{
    // The pointer leads into m_pubs and is good only until an entry is added to or erased from
    // that list.
    for (PubEntry& p : m_pubs)
        if (p.window == window)
            return &p;
    return nullptr;
}

const DocWindowManager::PubEntry* DocWindowManager::FindPub(HWND window) const
{
    for (const PubEntry& p : m_pubs)
        if (p.window == window)
            return &p;
    return nullptr;
}

// Looks among publication and story windows alike; 0 means the window is not listed.
std::uint16_t DocWindowManager::EntryIdOf(HWND window) const
{
    if (const PubEntry* p = FindPub(window))
        return p->commandId;
    for (const StoryEntry& s : m_stories)
        if (s.window == window)
            return s.commandId;
    return 0;
}

HMENU DocWindowManager::SubMenuOf(HWND pubWindow) const
{
    const PubEntry* p = FindPub(pubWindow);
    return p ? p->subMenu : 0;
}

std::uint16_t DocWindowManager::SubMenuIdOf(HWND pubWindow) const
{
    const PubEntry* p = FindPub(pubWindow);
    return p ? p->subMenuId : 0;
}

std::vector<HWND> DocWindowManager::StoryWindowsOf(HWND pubWindow) const
{
    return StoryWindowsFor(pubWindow, false);
}

// Compares the titles the windows carry now, exactly and with case, so a retitled window frees its
// old title at once.
bool DocWindowManager::TitleInUse(const std::string& title) const
{
    for (const PubEntry& p : m_pubs)
        if (WindowText(p.window) == title)
            return true;
    for (const StoryEntry& s : m_stories)
        if (WindowText(s.window) == title)
            return true;
    return false;
}

lc::ErrCode DocWindowManager::AddPubWindowMenuItem(HWND pubWindow)
{
    const HMENU menu = WindowMenu();
    // A window may be listed only once; a second call for it is refused and leaves its item as it
    // was.
    if (menu == 0 || !IsWindow(pubWindow) || FindPub(pubWindow) || EntryIdOf(pubWindow) != 0)
        return lc::Fail(lc::kErrRefused);
    const std::uint16_t id = AllocEntryId();
    if (id == 0)
        return lc::Fail(lc::kErrNoMemory);
    const std::string text = MenuSafeTitle(WindowText(pubWindow));
    if (!AppendMenuA(menu, MF_STRING, id, text.c_str())) {
        FreeEntryId(id);
        return lc::Fail(lc::kErrNoMemory);
    }
    // Listed only after the menu has taken the item, so a failed append leaves no entry behind.
    // The entry must be there before the check mark is set, since that looks the id up in the
    // list.
    m_pubs.push_back(PubEntry{pubWindow, id, 0, 0});
    return CheckWindowMenuItem(pubWindow);
}

lc::ErrCode DocWindowManager::AddWindowMenuItem(HWND storyWindow, HWND pubWindow,
                                                std::string_view storyName)
{
    const HMENU menu = WindowMenu();
    // This pointer into m_pubs is used to the end of the method, so nothing on the way may add or
    // remove a publication entry.
    PubEntry* pub = FindPub(pubWindow);
    if (menu == 0 || !pub || !IsWindow(storyWindow) || EntryIdOf(storyWindow) != 0)
        return lc::Fail(lc::kErrRefused);

    // 1. The title: the smallest number no listed window's title has.
    const std::string pubTitle = WindowText(pubWindow);
    std::string number;
    // For a publication "Flyer" and a story "Text" the titles run "Flyer:Text:1", "Flyer:Text:2".
    // When the first window is closed, the next new one gets 1 again. The loop ends because the
    // lists are finite.
    for (int n = 1;; ++n) {
        number = std::to_string(n);
        if (!TitleInUse(pubTitle + ":" + std::string(storyName) + ":" + number))
            break;
    }
    SetWindowTextA(storyWindow, (pubTitle + ":" + std::string(storyName) + ":" + number).c_str());

    // 2. The publication's sub-menu, made in place of its item when it has none.
    if (pub->subMenu == 0) {
        const std::int16_t subId = AllocWindowMenuId();
        if (subId < 0)
            return lc::Fail(lc::kErrNoMemory);
        // Found before the sub-menu exists, while the publication's id still belongs to a plain
        // item on this level.
        const int position = PositionOfCommand(menu, pub->commandId);
        const HMENU sub = CreatePopupMenu();
        char itemText[21] = {};
        // A missing string leaves the item empty.
        lc::GetResString(0, kStringPubWindowItem, itemText, sizeof itemText);
        // The sub-menu starts with the publication window's own item, under its unchanged id, and
        // a separator. Story items follow, so a count of two or less means that none is left.
        const std::string safeItem = MenuSafeTitle(itemText);
        const std::string safeTitle = MenuSafeTitle(pubTitle);
        if (position < 0 || sub == 0 ||
            !AppendMenuA(sub, MF_STRING, pub->commandId, safeItem.c_str()) ||
            !AppendMenuA(sub, MF_SEPARATOR, 0, nullptr) ||
            !InsertMenuA(menu, static_cast<UINT>(position), MF_BYPOSITION | MF_POPUP,
                         static_cast<UINT_PTR>(sub), safeTitle.c_str())) {
            // Inserting is the last of the tests, so on failure the sub-menu is not yet part of
            // the Window menu and has to be destroyed here.
            if (sub != 0)
                DestroyMenu(sub);
            FreeWindowMenuId(static_cast<std::uint16_t>(subId));
            return lc::Fail(lc::kErrNoMemory);
        }
        // The new pop-up took the old item's position and pushed it down by one. Removing the old
        // item only now keeps the publication in the menu if building the sub-menu fails.
        RemoveMenu(menu, static_cast<UINT>(position + 1), MF_BYPOSITION);
        pub->subMenu = sub;
        pub->subMenuId = static_cast<std::uint16_t>(subId);
    }

    // 3. The story window's item.
    const std::uint16_t id = AllocEntryId();
    const std::string text = MenuSafeTitle(std::string(storyName) + ":" + number);
    if (id == 0 || !AppendMenuA(pub->subMenu, MF_STRING, id, text.c_str())) {
        if (id != 0)
            FreeEntryId(id);
        // A sub-menu made just above for this window would hold no story item, so the publication
        // goes back to a plain item. One that already lists other story windows stays.
        if (GetMenuItemCount(pub->subMenu) <= 2)
            FoldSubMenu(*pub);
        return lc::Fail(lc::kErrNoMemory);
    }
    m_stories.push_back(StoryEntry{storyWindow, pubWindow, id});

    // 4. The check mark.
    return CheckWindowMenuItem(storyWindow);
}

// Turns the publication's pop-up back into a plain item with the same id and text, once its last
// story item is gone. If the pop-up is not found in the Window menu, the sub-menu is just
// destroyed; either way its menu id is freed.
void DocWindowManager::FoldSubMenu(PubEntry& pub)
{
    const HMENU menu = WindowMenu();
    const int position = menu != 0 ? PositionOfPopup(menu, pub.subMenu) : -1;
    if (position >= 0) {
        char title[512] = {};
        // The text comes from the menu with its '&' doubled already, so it goes back as it is.
        GetMenuStringA(menu, static_cast<UINT>(position), title, sizeof title, MF_BYPOSITION);
        // ModifyMenu destroys the sub-menu the item had.
        ModifyMenuA(menu, static_cast<UINT>(position), MF_BYPOSITION | MF_STRING, pub.commandId,
                    title);
    } else {
        DestroyMenu(pub.subMenu);
    }
    FreeWindowMenuId(pub.subMenuId);
    pub.subMenu = 0;
    pub.subMenuId = 0;
}

// Copies the window's present title to its item, so the window must have its new title before this
// is called.
lc::ErrCode DocWindowManager::RenameWindowMenuItem(HWND pubWindow)
{
    const HMENU menu = WindowMenu();
    const PubEntry* pub = FindPub(pubWindow);
    if (menu == 0 || !pub)
        return lc::Fail(lc::kErrRefused);
    const std::string text = MenuSafeTitle(WindowText(pubWindow));
    if (pub->subMenu != 0) {
        const int position = PositionOfPopup(menu, pub->subMenu);
        if (position < 0 ||
            !ModifyMenuA(menu, static_cast<UINT>(position), MF_BYPOSITION | MF_POPUP,
                         static_cast<UINT_PTR>(pub->subMenu), text.c_str()))
            return lc::Fail(lc::kErrRefused);
        return lc::kNoErr;
    }
    // ModifyMenu replaces the item's flags along with its text, so the check mark has to be read
    // first and passed on.
    const UINT checked = GetMenuState(menu, pub->commandId, MF_BYCOMMAND) & MF_CHECKED;
    if (!ModifyMenuA(menu, pub->commandId, MF_BYCOMMAND | MF_STRING | checked, pub->commandId,
                     text.c_str()))
        return lc::Fail(lc::kErrRefused);
    return lc::kNoErr;
}

// Takes out either kind of window. For a publication its story entries go too; for a story window
// the publication's sub-menu is folded when no other story item is left. The windows themselves
// are not touched.
lc::ErrCode DocWindowManager::RemoveWindowMenuItem(HWND window)
{
    const HMENU menu = WindowMenu();
    if (PubEntry* pub = FindPub(window)) {
        if (menu != 0) {
            if (pub->subMenu != 0) {
                const int position = PositionOfPopup(menu, pub->subMenu);
                // Deleting a pop-up item destroys its sub-menu and the story items in it, so those
                // need no calls of their own. A sub-menu not found in the menu is destroyed
                // directly.
                if (position >= 0)
                    DeleteMenu(menu, static_cast<UINT>(position), MF_BYPOSITION);
                else
                    DestroyMenu(pub->subMenu);
            } else {
                DeleteMenu(menu, pub->commandId, MF_BYCOMMAND);
            }
        }
        FreeWindowMenuId(pub->subMenuId);
        // Ids are freed before the entries that hold them are erased. The publication's entry goes
        // last because `pub` points into m_pubs and is read until then.
        for (const StoryEntry& s : m_stories)
            if (s.pub == window)
                FreeEntryId(s.commandId);
        std::erase_if(m_stories, [&](const StoryEntry& s) { return s.pub == window; });
        FreeEntryId(pub->commandId);
        std::erase_if(m_pubs, [&](const PubEntry& p) { return p.window == window; });
        return lc::kNoErr;
    }
    const auto story = std::find_if(m_stories.begin(), m_stories.end(),
                                    [&](const StoryEntry& s) { return s.window == window; });
    if (story == m_stories.end())
        return lc::Fail(lc::kErrRefused);
    PubEntry* pub = FindPub(story->pub);
    // Kept aside because the iterator is no longer valid after the erase, while the menu item
    // still has to be deleted by this id.
    const std::uint16_t id = story->commandId;
    m_stories.erase(story);
    FreeEntryId(id);
    if (pub && pub->subMenu != 0) {
        DeleteMenu(pub->subMenu, id, MF_BYCOMMAND);
        if (GetMenuItemCount(pub->subMenu) <= 2)
            FoldSubMenu(*pub);
    }
    return lc::kNoErr;
}

// Moves the single check mark to this window's item. A window that is not listed, or a missing
// menu, is no error and leaves the mark where it is.
lc::ErrCode DocWindowManager::CheckWindowMenuItem(HWND window)
{
    const std::uint16_t id = EntryIdOf(window);
    const HMENU menu = WindowMenu();
    if (id == 0 || menu == 0)
        return lc::kNoErr;
    // MF_BYCOMMAND also searches sub-menus, so items of story windows are reached from the Window
    // menu itself.
    if (m_checkedId != 0)
        CheckMenuItem(menu, m_checkedId, MF_BYCOMMAND | MF_UNCHECKED);
    // Cleared before the new item is tried, so after a failure no item is recorded as checked.
    m_checkedId = 0;
    if (CheckMenuItem(menu, id, MF_BYCOMMAND | MF_CHECKED) == kNoMenuItem)
        return lc::Fail(lc::kErrRefused);
    m_checkedId = id;
    return lc::kNoErr;
}

// The reverse of EntryIdOf; gives 0 for an id that no listed window has.
HWND DocWindowManager::WindowOfEntry(std::uint16_t commandId) const
{
    HWND found = 0;
    for (const PubEntry& p : m_pubs)
        if (p.commandId == commandId)
            found = p.window;
    for (const StoryEntry& s : m_stories)
        if (s.commandId == commandId)
            found = s.window;
    return commandId == 0 ? 0 : found;
}

// Brings the entry's window to the top and moves the check mark to it. If the window in front was
// maximised, it is restored first and the new one is maximised in its place. Returns false for an
// unknown id.
bool DocWindowManager::ActivateWindowMenuEntry(std::uint16_t commandId)
{
    const HWND found = WindowOfEntry(commandId);
    if (found == 0)
        return false;
    // Must be asked before the new window is raised, since raising it changes which window is in
    // front.
    const HWND front = FrontWindow();
    const bool frontMaximised = front != 0 && IsZoomed(front);
    if (frontMaximised)
        ShowWindow(front, SW_RESTORE);
    BringWindowToTop(found);
    lc::IgnoreCode(CheckWindowMenuItem(found), "an entry listed has its item");
    if (frontMaximised && found != front) {
        // A maximised child fills the frame's client area.
        ShowWindow(found, SW_SHOWMAXIMIZED);
        const RECT area = Area();
        MoveWindow(found, area.left, area.top, Width(area), Height(area), TRUE);
    }
    return true;
}

// When several listed windows share the title, the one nearest the front is taken; 0 when none has
// it.
HWND DocWindowManager::FindWindowByTitle(std::string_view title) const
{
    const std::vector<HWND> windows =
        FrontToBack([&](HWND window) { return WindowText(window) == title; });
    return windows.empty() ? 0 : windows.front();
}

// A publication window gives itself, a story window the publication it was added under, and any
// other window 0.
HWND DocWindowManager::PubWindowOf(HWND window) const
{
    if (window != 0 && FindPub(window))
        return window;
    for (const StoryEntry& s : m_stories)
        if (s.window == window && window != 0)
            return s.pub;
    return 0;
}

// ---- Arrangement --------------------------------------------------------------------------

template <typename Wanted>
std::vector<HWND> DocWindowManager::FrontToBack(Wanted wanted) const
{
    // Walks the frame's children from the top of the Z order down and keeps the listed ones that
    // `wanted` accepts. The handles are gathered before anything is done with them, so callers may
    // raise or move windows while going through the result.
    std::vector<HWND> windows;
    const HWND frame = Frame();
    if (frame == 0)
        return windows;
    for (HWND child = GetWindow(frame, GW_CHILD); child != 0;
         child = GetWindow(child, GW_HWNDNEXT)) {
        const bool listed = FindPub(child) != nullptr ||
                            std::any_of(m_stories.begin(), m_stories.end(),
                                        [&](const StoryEntry& s) { return s.window == child; });
        if (listed && wanted(child))
            windows.push_back(child);
    }
    return windows;
}

HWND DocWindowManager::FrontWindow() const
{
    const std::vector<HWND> windows = FrontToBack([](HWND) { return true; });
    return windows.empty() ? 0 : windows.front();
}

std::vector<HWND> DocWindowManager::StoryWindowsFor(HWND pubWindow, bool allPubs) const
{
    // `pubWindow` has no effect when `allPubs` is set.
    return FrontToBack([&](HWND window) {
        return std::any_of(m_stories.begin(), m_stories.end(), [&](const StoryEntry& s) {
            return s.window == window && (allPubs || s.pub == pubWindow);
        });
    });
}

void DocWindowManager::Tile(const std::vector<HWND>& all, bool rowsFirst)
{
    // Minimised windows keep their place and get no cell.
    std::vector<HWND> windows;
    for (const HWND w : all)
        if (!IsIconic(w))
            windows.push_back(w);
    const RECT area = Area();
    const int n = static_cast<int>(windows.size());
    // An area below the smallest window size is left alone; this also keeps the steps worked out
    // below from being negative.
    if (n == 0 || Width(area) < kMinDocWindowWidth || Height(area) < kMinDocWindowHeight)
        return;

    // The grid: publication windows add columns first, up to the rows that fit; story
    // windows add rows first.
    int rows = 1;
    int cols = 1;
    const int rowCap = std::max(Height(area) / kMinDocWindowHeight, 1);
    // Five windows give 3 rows of 2 columns with rowsFirst. Without it they give 2 rows of 3
    // columns, provided two rows fit; if only one row fits, they stand in 5 columns.
    while (rows * cols < n) {
        if (rowsFirst) {
            if (rows == cols)
                ++rows;
            else
                cols = rows;
        } else if (rows == cols || rows == rowCap) {
            ++cols;
        } else {
            rows = cols;
        }
    }

    int cellW = Width(area) / cols;
    int cellH = Height(area) / rows;
    int stepX = cellW;
    int stepY = cellH;
    // Cells too small are raised to the minimum and overlap instead. The step is spread so that
    // the last column still ends within the area: with a minimum of 100, three columns in a width
    // of 250 start at 0, 75 and 150. Rows are handled the same way.
    if (cellW < kMinDocWindowWidth) {
        cellW = kMinDocWindowWidth;
        stepX = (Width(area) - kMinDocWindowWidth) / std::max(cols - 1, 1);
    }
    if (cellH < kMinDocWindowHeight) {
        cellH = kMinDocWindowHeight;
        stepY = (Height(area) - kMinDocWindowHeight) / std::max(rows - 1, 1);
    }

    int x = area.left;
    int y = area.top;
    for (int k = 0; k < n; ++k) {
        const HWND window = windows[static_cast<std::size_t>(k)];
        Unmaximise(window);
        const int col = k % cols;
        const int row = k / cols;
        // The last column and row reach to the area's edge and so take up what the division left
        // over: three columns in 640 are 213, 213 and 214 wide.
        const int w = col == cols - 1 ? area.right - x : cellW;
        const int h = row == rows - 1 ? area.bottom - y : cellH;
        MoveWindow(window, x, y, w, h, TRUE);
        x += stepX;
        // No room for another cell on this row, so the next window starts a new one.
        if (x + cellW > area.right) {
            x = area.left;
            y += stepY;
            if (y + cellH > area.bottom)
                y = area.top;
        }
    }
}

void DocWindowManager::Cascade(const std::vector<HWND>& frontToBack)
{
    const RECT area = Area();
    int x = area.left;
    int y = area.top;
    int w = Width(area);
    int h = Height(area);
    // Goes from the back window to the front one, so the front window is placed last and lies
    // further down and right than the windows it should leave visible.
    for (auto it = frontToBack.rbegin(); it != frontToBack.rend(); ++it) {
        if (IsIconic(*it))
            continue;
        Unmaximise(*it);
        MoveWindow(*it, x, y, w, h, TRUE);
        // The size shrinks by as much as the place moves, so the lower right corner stays at the
        // area's corner. When the next window would fall below the minimum, the cascade starts
        // again with the full area.
        w -= kCascadeStepX;
        h -= kCascadeStepY;
        x += kCascadeStepX;
        y += kCascadeStepY;
        if (w < kMinDocWindowWidth || h < kMinDocWindowHeight) {
            x = area.left;
            y = area.top;
            w = Width(area);
            h = Height(area);
        }
    }
}

void DocWindowManager::TilePubWindows()
{
    Tile(FrontToBack([this](HWND w) { return FindPub(w) != nullptr; }), false);
}

void DocWindowManager::CascadePubWindows()
{
    Cascade(FrontToBack([this](HWND w) { return FindPub(w) != nullptr; }));
}

void DocWindowManager::TileStoryWindows(HWND pubWindow, bool allPubs)
{
    Tile(StoryWindowsFor(pubWindow, allPubs), true);
}

void DocWindowManager::CascadeStoryWindows(HWND pubWindow, bool allPubs)
{
    Cascade(StoryWindowsFor(pubWindow, allPubs));
}

// ---- The program's manager ----------------------------------------------------------------

DocWindowManager& TheDocWindowManager()
{
    // Built on the first call, so that its constructor, which asks for the main window's area,
    // runs no earlier than needed.
    static DocWindowManager manager;
    return manager;
}

void ArrangeDocWindows(bool tile, bool storyWindows, bool allPubs)
{
    ScopedWaitCursor wait;
    DocWindowManager& windows = TheDocWindowManager();
    // Matters only for story windows when `allPubs` is false; then just those of the current
    // publication are arranged.
    const HWND pubWindow = CurrentPub().windowParts.window;
    if (!storyWindows)
        tile ? windows.TilePubWindows() : windows.CascadePubWindows();
    else if (tile)
        windows.TileStoryWindows(pubWindow, allPubs);
    else
        windows.CascadeStoryWindows(pubWindow, allPubs);
}

// The manager reports that it has no free id with -1, which an unsigned result can't carry, so
// callers of this function get 0.
std::uint16_t ShellAllocWindowMenuId()
{
    const std::int16_t id = TheDocWindowManager().AllocWindowMenuId();
    return id < 0 ? std::uint16_t{0} : static_cast<std::uint16_t>(id);
}

void ShellFreeWindowMenuId(std::uint16_t id)
{
    TheDocWindowManager().FreeWindowMenuId(id);
}

// ---- Publication windows ---------------------------------------------------------------------

namespace {

// The union of the redraw bounds of the page's selected objects (false: none is selected).
bool SelectedObjectsRedrawBounds(ShortRect* out)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.pageObjects == 0)
        return false;
    bool any = false;
    ShortRect bounds{};
    SEGITER it;
    InitSegIter(&it, ctx.store);
    SegWalkEnder scope(&it);
    for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkObjects | kWalkGroups | kWalkReadOnly, 0, 1);
         seg; seg = NextSegment(&it, 1)) {
        // Deleted segments are passed over even if they are still marked as selected.
        if ((seg->flags & kSegSelected) == 0 || (seg->flags & kSegDeleted) != 0)
            continue;
        ShortRect redraw{};
        GetSegRedrawBounds(seg, &redraw, true, false);
        // The first object sets the bounds instead of being added to them; otherwise the empty
        // starting rectangle at 0, 0 would be drawn into the union.
        if (any)
            bounds += redraw;
        else
            bounds = redraw;
        any = true;
    }
    // `out` is left as it was when nothing is selected.
    if (any)
        *out = bounds;
    return any;
}

// The view size code centres on the selected objects.
void ConnectPubViews()
{
    ViewWindowHooks view{};
    view.selectedObjectsBounds = &SelectedObjectsRedrawBounds;
    view.textSelectionRect = &GetTextSelRect;
    view.insertionPoint = &TextInsertionPoint;
    SetViewWindowHooks(view);
}

}  // namespace

// Makes the publication's record first and then its window, because the window is created for the
// current publication. If the window can't be made, the new record is closed again; a missing menu
// entry doesn't undo the opening.
lc::ErrCode ShellOpenPubWindow()
{
    if (!g_mainWindowHandle || !lc::win::EnsureControlClasses())
        return lc::Fail(kErrServiceMissing);
    PubDocument* document = CallCreatePublication();
    if (!document)
        return lc::Fail(lc::kErrNoMemory);
    ConnectPubViews();
    SetMainWindow(g_mainWindowHandle);
    RECT client{};
    GetClientRect(g_mainWindowHandle, &client);
    // The new record is listed already: the first publication opens at the first place.
    const AppFrame* frame = TheAppFrame();
    const std::int32_t before = frame ? frame->CountOpenPubs() - 1 : 0;
    // Eight places, 24 apart, then the first again. The third publication in a client area of 900
    // by 600 has a step of 48 and gets a window 600 by 400 at 64, 64.
    const int step = 24 * static_cast<int>(before % 8);
    const RECT bounds{16 + step, 16 + step, 16 + step + (client.right - client.left) * 2 / 3,
                      16 + step + (client.bottom - client.top) * 2 / 3};
    if (CreatePubWindow(g_mainWindowHandle, bounds) != 0) {
        CloseCurrentPubRecord();
        return lc::Fail(lc::kErrNoMemory);
    }
    // Its title becomes an entry of the Window menu.
    lc::IgnoreCode(TheDocWindowManager().AddPubWindowMenuItem(CurrentPub().windowParts.window),
                   "the window is there without its Window-menu entry");
    TraceStartup("publication window \"%s\"", PubWindowTitle().c_str());
    return lc::kNoErr;
}

// Closes the current publication from the inside out: story windows, menu entry, layout window,
// record. The earlier steps read the store and window handle from the current record, so it has to
// go last. Nothing happens if no open publication has that window.
void ShellClosePubWindow()
{
    const AppFrame* frame = TheAppFrame();
    if (!frame || frame->FindPubOfLayoutWindow(CurrentPub().windowParts.window) == nullptr)
        return;
    CloseStoryWindowsOfPub(CurrentPub().store);
    lc::IgnoreCode(TheDocWindowManager().RemoveWindowMenuItem(CurrentPub().windowParts.window),
                   "the window goes without an entry to take out");
    ClosePubWindow();
    CloseCurrentPubRecord();
}

// `pub` is written only when a match is found. It gets the window handle as a number, the form in
// which ShellPubStateBlock takes it.
bool ShellFindPubWindowByFile(const _FILESPEC* spec, std::uint32_t* pub)
{
    const AppFrame* frame = TheAppFrame();
    if (!spec || !pub || !frame)
        return false;
    for (const PubDocument* document : frame->OpenPubs()) {
        const DocumentState* state = frame->StateOfPub(document);
        // The file is compared only for a publication that has a store, a window and a file; the
        // others are passed over before FSGetFileSpec is asked.
        if (!state || state->store == 0 || state->windowParts.window == 0 ||
            !FSHasFile(state->store))
            continue;
        if (smCDSameFile(FSGetFileSpec(state->store), spec)) {
            *pub = static_cast<std::uint32_t>(state->windowParts.window);
            return true;
        }
    }
    return false;
}

// Gives null when no open publication has this layout window.
std::uint8_t* ShellPubStateBlock(std::uint32_t pub)
{
    const AppFrame* frame = TheAppFrame();
    PubDocument* document = frame ? frame->FindPubOfLayoutWindow(static_cast<HWND>(pub)) : nullptr;
    return document ? reinterpret_cast<std::uint8_t*>(document->StateCopy()) : nullptr;
}

namespace {

// The open publication that `wanted` accepts (by its state) made current; false when none is
// or it cannot be made current.
template <typename Wanted>
bool MakePubCurrent(Wanted wanted)
{
    AppFrame* frame = TheAppFrame();
    if (!frame)
        return false;
    for (PubDocument* document : frame->OpenPubs()) {
        const DocumentState* state = frame->StateOfPub(document);
        // The first match decides: if it can't be made current, the result is false and no further
        // publication is tried. The loop is left at once, so it doesn't go on over the list after
        // the current record has changed.
        if (state && state->windowParts.window != 0 && wanted(*state))
            return frame->SetCurrentPubRecord(document, false) != 0;
    }
    return false;
}

}  // namespace

// A null or unknown title ends in a publication window of 0 and so in false. A story window's
// title makes its publication current and then raises the story window itself.
bool ShellActivateWindowByTitle(const char* title)
{
    DocWindowManager& windows = TheDocWindowManager();
    const HWND window = title ? windows.FindWindowByTitle(title) : 0;
    const HWND pub = windows.PubWindowOf(window);
    if (pub == 0 ||
        !MakePubCurrent([&](const DocumentState& state) { return state.windowParts.window == pub; }))
        return false;
    return windows.ActivateWindowMenuEntry(windows.EntryIdOf(window));
}

bool ActivateWindowMenuEntryOfPub(std::uint16_t commandId)
{
    DocWindowManager& windows = TheDocWindowManager();
    const HWND pub = windows.PubWindowOf(windows.WindowOfEntry(commandId));
    // If the record can't be made current the window is still raised, unlike in
    // ShellActivateWindowByTitle. An unknown id gives 0 here and false from the call below.
    if (pub != 0)
        static_cast<void>(MakePubCurrent(
            [&](const DocumentState& state) { return state.windowParts.window == pub; }));
    return windows.ActivateWindowMenuEntry(commandId);
}

bool ShellActivatePubWindow(HSTORE store)
{
    if (store == 0 ||
        !MakePubCurrent([&](const DocumentState& state) { return state.store == store; }))
        return false;
    // Read after the switch, so this is the window of the publication just made current.
    BringWindowToTop(CurrentPub().windowParts.window);
    return true;
}

// Takes the listed window that is now in front, so after a window has closed this is the next one
// down. Its publication is made current, and the window gets the check mark. With no listed window
// left, nothing changes.
void ShellActivatePreviousWindow()
{
    DocWindowManager& windows = TheDocWindowManager();
    const HWND front = windows.FrontWindow();
    const HWND pub = windows.PubWindowOf(front);
    if (pub == 0)
        return;
    static_cast<void>(MakePubCurrent(
        [&](const DocumentState& state) { return state.windowParts.window == pub; }));
    BringWindowToTop(front);
    lc::IgnoreCode(windows.CheckWindowMenuItem(front), "a listed window has its entry");
}

void ShellBringMainWindowToTop()
{
    if (g_mainWindowHandle != 0 && IsWindow(g_mainWindowHandle))
        BringWindowToTop(g_mainWindowHandle);
}

// Windows are ordered only among those with the same parent, so any other pair is refused. The
// flags leave place, size and activation alone and change just the order.
void ShellPlaceWindowBehind(HWND window, HWND after)
{
    if (window == 0 || after == 0 || window == after || GetParent(window) != GetParent(after))
        return;
    SetWindowPos(window, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}
