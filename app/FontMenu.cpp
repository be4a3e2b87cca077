/*
 * Builds the Font pop-up from the current publication's font records, hangs it on the Type menu
 * and keeps the check mark on the right entry. RefreshFontMenu drives it: GetFontMenu surveys the
 * font list and answers with the shared menu or a newly built one, ReplaceSlot hangs that pop-up,
 * and the menu it displaced loses a use. Built menus live in one static state and are counted by
 * use; the last release destroys the menu and may give its id back to the Window-menu pool. The
 * check-mark and command functions work on the menu that the current id names, so they depend on
 * an earlier refresh.
 */
#include "app/FontMenu.h"

#include "app/DocWindows.h"
#include "app/MenuServices.h"
#include "compose/CompositeFonts.h"
#include "compose/FontList.h"
#include "foundation/ResourceStrings.h"
#include "platform/memory/Memory.h"
#include "platform/win/Menu.h"
#include "store/services/PaletteServices.h"
#include "text/AttrRuns.h"
#include "text/TextSpecs.h"
#include "view/ViewSize.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// `menus` owns the menus, while `shared.menu` is a plain pointer into it, so `shared` must be
// cleared before its menu is erased. `currentId` may outlive its menu: the id then stays reserved
// and the next refresh builds under it.
struct FontMenuState {
    std::vector<std::unique_ptr<FontMenu>> menus;   // every live menu, oldest first
    SharedFontMenu shared;
    std::uint16_t currentId = 0;
};

FontMenuState& State()
{
    static FontMenuState state;
    return state;
}

// The text of record `index`'s entry into text (kFontMenuNameSize bytes); false when the
// record gets none.
bool EntryText(std::int16_t index, const FontRecord& record, char* text)
{
    text[0] = '\0';
    const std::uint16_t flags = record.fontFlags;
    // The other-name flag decides first: such a record gets its combined text or none, whatever
    // its remaining flags say.
    if (flags & kFontHasOther)
        return GetFontMenuName(index, text) && text[0] != '\0';
    const bool listed = (flags & kFontInstalled) ||
                        ((flags & kFontComposite) && IsDefinedCompositeFont(record.faceName)) ||
                        ((flags & kFontUsed) && record.fontKind == kFontKindMMInstance);
    if (!listed)
        return false;
    std::memcpy(text, record.faceName, kFontNameSize);
    text[kFontNameSize - 1] = '\0';
    return text[0] != '\0';
}

// A 32-bit mix of the entry text and the sort class of its record.
std::uint32_t EntryDigest(const char* text, std::uint8_t charSet)
{
    // The character set counts just as below 128 or not: the same text with sets 0 and 1 gives one
    // digest, with sets 0 and 128 two different ones.
    std::uint32_t h = 2166136261u ^ (charSet >= 128 ? 0x5Au : 0xA5u);
    for (const char* c = text; *c; ++c)
        h = (h ^ static_cast<std::uint8_t>(*c)) * 16777619u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// What one walk of the current font list finds: whether some record belongs to this
// publication alone, and the stamp.
struct ListSurvey {
    bool ownFonts = false;
    std::uint32_t stamp = 0;
};

// One walk yields both answers, so GetFontMenu can decide on sharing and stamp a new shared menu
// from the same reading of the list.
ListSurvey Survey()
{
    ListSurvey survey;
    std::uint32_t sum = 0;
    std::uint32_t entries = 0;
    const std::int32_t count = CountFontRecords();
    char text[kFontMenuNameSize];
    for (std::int32_t i = 0; i < count; ++i) {
        FontRecord record{};
        if (!ReadFontRecord(i, &record))
            continue;
        const std::uint16_t flags = record.fontFlags;
        // This test comes before the name filter below, so a record the menu leaves out can still
        // force a menu of the publication's own.
        if (((flags & kFontUsed) && !(flags & kFontInstalled)) ||
            record.fontKind == kFontKindMMInstance)
            survey.ownFonts = true;
        // The menu order leaves these names out.
        if (record.faceName[0] == '.' || record.faceName[0] == '%')
            continue;
        if (EntryText(static_cast<std::int16_t>(i), record, text)) {
            // A sum does not depend on the record order, which the menu does not show.
            sum += EntryDigest(text, record.charSet);
            ++entries;
        }
    }
    survey.stamp = sum ^ (entries * 0x9E3779B9u);
    return survey;
}

bool IsLive(const FontMenu* menu)
{
    const FontMenuState& s = State();
    return std::any_of(s.menus.begin(), s.menus.end(),
                       [menu](const std::unique_ptr<FontMenu>& m) { return m.get() == menu; });
}

// Two live menus can have the same id for a while: a publication's replacement menu is built under
// the current id while the old one still hangs on the Type menu.
bool IdInUse(std::uint16_t id)
{
    const FontMenuState& s = State();
    return std::any_of(s.menus.begin(), s.menus.end(),
                       [id](const std::unique_ptr<FontMenu>& m) { return m->id == id; });
}

// An id given back to the pool, unless a live menu still goes by it.
void ReturnId(std::uint16_t id)
{
    if (id != 0 && !IdInUse(id))
        TheDocWindowManager().FreeWindowMenuId(id);
}

// The Type menu and the position of its Font pop-up; false when either is missing.
bool FindFontSlot(HMENU* typeMenu, int* position)
{
    const HMENU type = GetMenuHandle(kTypeMenu);
    const HMENU slot = GetMenuHandle(kFontMenuSlot);
    if (!type || !slot)
        return false;
    const int count = GetMenuItemCount(type);
    for (int i = 0; i < count; ++i)
        if (GetSubMenu(type, i) == slot) {
            *typeMenu = type;
            *position = i;
            return true;
        }
    return false;
}

// Puts `popup` under the Type menu's item at `position`, keeping the item's title; what hung
// there is taken off alive. False when the menu calls fail (the Type menu keeps what it had).
bool ReplaceSlot(HMENU type, int position, HMENU popup)
{
    // The title is read before the item goes, because removing the item loses it. RemoveMenu,
    // unlike DeleteMenu, leaves the sub-menu's handle alive, so the old pop-up can be put back if
    // the insertion fails, or released by the caller if it succeeds.
    char title[kFontMenuNameSize] = {};
    GetMenuStringA(type, static_cast<UINT>(position), title, sizeof title, MF_BYPOSITION);
    const HMENU old = GetSubMenu(type, position);
    if (!RemoveMenu(type, static_cast<UINT>(position), MF_BYPOSITION))
        return false;
    if (InsertMenuA(type, static_cast<UINT>(position), MF_BYPOSITION | MF_POPUP | MF_STRING,
                    static_cast<UINT_PTR>(popup), title))
        return true;
    lc::IgnoreCode(InsertMenuA(type, static_cast<UINT>(position),
                               MF_BYPOSITION | MF_POPUP | MF_STRING,
                               static_cast<UINT_PTR>(old), title)
                       ? lc::kNoErr
                       : lc::kErrRefused,
                   "the place it was just taken from");
    return false;
}

// Runs when the last use is gone. The pop-up is taken off the Type menu before its record is
// erased, and an empty one takes its place so that FindFontSlot still has a sub-menu to look for.
void Destroy(FontMenu* menu)
{
    FontMenuState& s = State();
    if (s.shared.menu == menu)
        s.shared = SharedFontMenu{};
    HMENU type = 0;
    int position = -1;
    char title[kFontMenuNameSize] = {};
    const bool hangs = menu->popup.IsValid() && FindFontSlot(&type, &position) &&
                       GetSubMenu(type, position) == menu->popup.Handle();
    if (hangs) {
        GetMenuStringA(type, static_cast<UINT>(position), title, sizeof title, MF_BYPOSITION);
        lc::IgnoreCode(RemoveMenu(type, static_cast<UINT>(position), MF_BYPOSITION)
                           ? lc::kNoErr
                           : lc::kErrRefused,
                       "found there just now");
    } else if (GetMenuItemCount(menu->popup.Handle()) < 0) {
        menu->popup.Detach();   // destroyed with the menu bar
    }
    // Copied now, because `menu` dangles once its record is erased.
    const std::uint16_t id = menu->id;
    std::erase_if(s.menus, [menu](const std::unique_ptr<FontMenu>& m) { return m.get() == menu; });
    if (hangs) {
        // The Type menu keeps its Font item, empty until the next refresh.
        const HMENU empty = CreatePopupMenu();
        if (empty != 0 && !InsertMenuA(type, static_cast<UINT>(position),
                                       MF_BYPOSITION | MF_POPUP | MF_STRING,
                                       static_cast<UINT_PTR>(empty), title))
            DestroyMenu(empty);
    }
    // The current id is kept even without a menu, since the next refresh passes it to GetFontMenu.
    // When a publication moves from its own menu 157 to shared menu 160, GetFontMenu cannot return
    // 157 while that menu lives; the current id is 160 by the time the old menu is released, so
    // 157 goes back here.
    if (id != s.currentId && id != s.shared.id)
        ReturnId(id);
}

// Menus destroyed with a menu bar that went (another run of the main window) are forgotten.
void ForgetStaleMenus()
{
    FontMenuState& s = State();
    // A negative item count means the handle is no longer a menu. The shared record is cleared
    // first, or its pointer would dangle after the erasure below.
    if (s.shared.menu && GetMenuItemCount(s.shared.menu->popup.Handle()) < 0)
        s.shared = SharedFontMenu{};
    std::erase_if(s.menus, [](const std::unique_ptr<FontMenu>& m) {
        if (GetMenuItemCount(m->popup.Handle()) >= 0)
            return false;
        m->popup.Detach();
        return true;
    });
}

void TellPalettes()
{
    const PaletteServices* palettes = nullptr;
    if (GetServices(&palettes) == lc::kNoErr && palettes && palettes->refreshControlPalette)
        palettes->refreshControlPalette();
}

// The face of an entry's text: the text cut before its other-name part.
void FaceOfEntry(const std::string& text, char* face)
{
    std::size_t length = text.size();
    // "Serif [Roman]" has its bracket at 6; dropping the blank leaves length 5, "Serif". In
    // double-byte code pages a trail byte can equal "[", so a plain byte search could cut inside a
    // character.
    const int open = FindByteInDbcsText(text.c_str(), '[');
    if (open >= 0) {
        length = static_cast<std::size_t>(open);
        // "Face [Other]": the blank before the bracket is not the face's.
        if (length > 0 && text[length - 1] == ' ')
            --length;
    }
    length = std::min(length, kFontMenuNameSize - 1);
    std::memcpy(face, text.data(), length);
    face[length] = '\0';
}

}  // namespace

std::uint16_t CurrentFontMenuId()
{
    return State().currentId;
}

const SharedFontMenu& GetSharedFontMenu()
{
    return State().shared;
}

std::uint32_t FontListStamp()
{
    return Survey().stamp;
}

// GetFontMenu makes the same test inline because it also needs the survey's stamp; change both
// together.
int FontMenuCacheable()
{
    const ListSurvey survey = Survey();
    const SharedFontMenu& shared = State().shared;
    if (shared.menu && shared.stamp != survey.stamp)
        return 0;
    return survey.ownFonts ? 0 : 1;
}

// The state owns the answer. It starts with no uses, so the caller must count its own before
// anyone releases it.
FontMenu* BuildFontMenu(std::uint16_t menuId)
{
    auto menu = std::make_unique<FontMenu>();
    menu->id = menuId;
    if (!menu->popup.IsValid())
        return nullptr;
    std::int32_t count = 0;
    const HGLOBAL block = GetSortedFontIndexes(&count);
    if (block == 0)
        return nullptr;
    void* data = nullptr;
    if (VMLockHandle(block, &data) != lc::kNoErr) {
        lc::IgnoreCode(VMDisposeHandle(block), "never locked");
        return nullptr;
    }
    char hidden[kFontNameSize] = {};
    lc::GetResString(0, kStringDefaultCjkFont, hidden, sizeof hidden);
    const auto* indexes = static_cast<const std::int32_t*>(data);
    std::set<std::string> listed;
    char text[kFontMenuNameSize];
    UINT command = kFirstFontCommand;
    // Skipped records use up no command, so the commands run without gaps and entry n has
    // kFirstFontCommand + n, which TranslateFontMenuCommand relies on. The list ends after 700
    // entries, where the command block ends.
    for (std::int32_t i = 0; i < count && command <= kLastFontCommand; ++i) {
        const auto index = static_cast<std::int16_t>(indexes[i]);
        FontRecord record{};
        if (!ReadFontRecord(index, &record) || !EntryText(index, record, text))
            continue;
        // An empty hidden name hides nothing. The set refuses a text it already holds, so the
        // first record in menu order supplies the entry.
        if ((hidden[0] != '\0' && std::strcmp(text, hidden) == 0) || !listed.insert(text).second)
            continue;
        if (!menu->popup.InsertItem(text, command, kAppendItem))
            break;
        ++command;
    }
    lc::IgnoreCode(VMUnlockHandle(block), "locked above");
    lc::IgnoreCode(VMDisposeHandle(block), "the indexes are read");
    TellPalettes();
    // Taken before the move; the menu itself stays put on the heap when the vector grows, so the
    // pointer remains good.
    FontMenu* built = menu.get();
    State().menus.push_back(std::move(menu));
    return built;
}

// `menuId` 0 asks for a fresh id. On failure an id allocated here goes back to the pool, while the
// caller keeps the one it passed in.
FontMenu* GetFontMenu(std::uint16_t menuId)
{
    FontMenuState& s = State();
    const std::uint16_t callerId = menuId;
    if (menuId == 0) {
        const std::int16_t fresh = TheDocWindowManager().AllocWindowMenuId();
        if (fresh < 0)
            return nullptr;
        menuId = static_cast<std::uint16_t>(fresh);
    }
    const ListSurvey survey = Survey();
    const bool cacheable = !(s.shared.menu && s.shared.stamp != survey.stamp) && !survey.ownFonts;
    if (cacheable) {
        if (!s.shared.menu) {
            FontMenu* built = BuildFontMenu(menuId);
            if (!built) {
                if (menuId != callerId)
                    ReturnId(menuId);   // the fresh id
                return nullptr;
            }
            // The shared record's use keeps the menu alive when no publication shows it. The first
            // caller thus leaves the count at 2, and FreeSharedFontMenu brings it down to 1.
            built->uses = 1;   // the shared record's own use
            s.shared = SharedFontMenu{built, menuId, survey.stamp};
        }
        if (menuId != s.shared.id)
            ReturnId(menuId);
        s.currentId = s.shared.id;
        ++s.shared.menu->uses;
        return s.shared.menu;
    }
    // The shared menu keeps its id, so a menu of the caller's own needs another: a caller that
    // passes 160 while the shared menu is 160 gets a fresh one.
    if (s.shared.menu && menuId == s.shared.id) {
        const std::int16_t fresh = TheDocWindowManager().AllocWindowMenuId();
        if (fresh < 0)
            return nullptr;
        menuId = static_cast<std::uint16_t>(fresh);
    }
    FontMenu* built = BuildFontMenu(menuId);
    if (!built) {
        if (menuId != callerId)
            ReturnId(menuId);   // the fresh id
        return nullptr;
    }
    built->uses = 1;
    s.currentId = menuId;
    return built;
}

void RefreshFontMenu()
{
    FontMenuState& s = State();
    ForgetStaleMenus();
    HMENU type = 0;
    int position = -1;
    if (FindFontSlot(&type, &position)) {
        const HMENU slot = GetSubMenu(type, position);
        FontMenu* attached = nullptr;
        for (const std::unique_ptr<FontMenu>& m : s.menus)
            if (m->popup.Handle() == slot)
                attached = m.get();
        // This raises a use for the Type menu, which each branch below keeps or gives back. A null
        // answer leaves the Type menu as it was.
        FontMenu* next = GetFontMenu(s.currentId);
        if (next == attached && next) {
            ReleaseFontMenu(next);   // the Type menu holds its use already
        } else if (next) {
            if (ReplaceSlot(type, position, next->popup.Handle())) {
                // Released after the swap, when the old pop-up no longer hangs on the Type menu,
                // so Destroy does not put an empty one over the new menu.
                if (attached)
                    ReleaseFontMenu(attached);
                else
                    DestroyMenu(slot);   // the empty pop-up of the menu resource
            } else {
                ReleaseFontMenu(next);
            }
        }
    }
    BringPubWindowToFront();
}

void FreeSharedFontMenu()
{
    FontMenuState& s = State();
    FontMenu* shared = s.shared.menu;
    // Cleared before the release, so that Destroy, if this was the last use, does not hold the id
    // back as the shared one.
    s.shared = SharedFontMenu{};
    if (shared)
        ReleaseFontMenu(shared);
}

void ReleaseFontMenu(FontMenu* menu)
{
    // IsLive compares addresses without reading through the pointer, so a menu already forgotten
    // is ignored.
    if (!menu || !IsLive(menu))
        return;
    if (--menu->uses <= 0)
        Destroy(menu);
}

void ReleaseFontMenu()
{
    ReleaseFontMenu(FindFontMenu(State().currentId));
}

FontMenu* FindFontMenu(std::uint16_t id)
{
    if (id == 0)
        return nullptr;
    const FontMenuState& s = State();
    for (auto m = s.menus.rbegin(); m != s.menus.rend(); ++m)
        if ((*m)->id == id)
            return m->get();
    return nullptr;
}

// Stopping at the first checked entry is enough, because CheckFontMenuEntry clears the old mark
// before it sets one.
void UncheckFontMenu(LongPopupMenu* menu)
{
    if (!menu)
        return;
    const int count = menu->ItemCount();
    LongPopupItem item;
    for (int i = 0; i < count; ++i) {
        if (!menu->ItemAt(i, &item) || !(item.state & MF_CHECKED))
            continue;
        // An index along the chain is not a position in one menu, so LocateItem supplies the menu
        // that holds the entry and its place there.
        HMENU holder = 0;
        int position = 0;
        if (menu->LocateItem(i, &holder, &position))
            CheckMenuItem(holder, static_cast<UINT>(position), MF_BYPOSITION | MF_UNCHECKED);
        return;
    }
}

std::uint16_t CheckFontMenuEntry(const char* name)
{
    FontMenu* menu = FindFontMenu(State().currentId);
    if (!menu || !menu->popup.IsValid())
        return 0xFFFF;
    UncheckFontMenu(&menu->popup);
    if (!name)
        return 0;
    const int count = menu->popup.ItemCount();
    LongPopupItem item;
    char face[kFontMenuNameSize];
    for (int i = 0; i < count; ++i) {
        if (!menu->popup.ItemAt(i, &item))
            continue;
        FaceOfEntry(item.text, face);
        if (std::strcmp(face, name) != 0)
            continue;
        HMENU holder = 0;
        int position = 0;
        if (menu->popup.LocateItem(i, &holder, &position))
            CheckMenuItem(holder, static_cast<UINT>(position), MF_BYPOSITION | MF_CHECKED);
        break;
    }
    return 0;
}

bool CheckSelectionFontEntry(std::int16_t toolState)
{
    lc::TypeSpec spec{};
    lc::TypeSpec mask{};
    char name[kFontNameSize] = {};
    if (GetSelTypeSpec(toolState, &spec, &mask) == lc::kNoErr) {
        const std::int16_t font = spec.font;
        const std::int16_t fontMask = mask.font;
        // A mask of -1 means the whole selection has this font. Otherwise the name stays empty,
        // and the null passed below just clears the mark.
        if (fontMask == -1 && font >= 0 && !GetFontName(font, name))
            name[0] = '\0';
    }
    CheckFontMenuEntry(name[0] != '\0' ? name : nullptr);
    return true;
}

// -1 also means no font menu, so a callback should not answer with it.
std::int32_t ForEachFontMenuEntry(FontMenuEntryProc callback, std::int32_t argument,
                                  void* userData)
{
    FontMenu* menu = FindFontMenu(State().currentId);
    if (!menu || !menu->popup.IsValid())
        return -1;
    if (!callback)
        return 0;
    const int count = menu->popup.ItemCount();
    LongPopupItem item;
    for (int i = 0; i < count; ++i) {
        if (!menu->popup.ItemAt(i, &item))
            continue;
        if (const std::int32_t answer = callback(item.text.c_str(), argument, userData))
            return answer;
    }
    return 0;
}

bool FontMenuHoldsId(std::uint16_t id)
{
    const FontMenuState& s = State();
    return id != 0 && ((s.shared.menu != nullptr && s.shared.id == id) || IdInUse(id));
}

void FontMappingChanged(std::uint16_t id)
{
    const FontMenuState& s = State();
    // A menu of a publication's own needs nothing here: GetFontMenu builds such a menu anew at
    // every refresh.
    if (id != 0 && s.shared.menu != nullptr && s.shared.id == id)
        FreeSharedFontMenu();
}

void ForgetFontMenus()
{
    FontMenuState& s = State();
    // Ids are gathered first and returned after the menus are cleared, because ReturnId refuses an
    // id that a live menu has. The current id is added since it may have no menu left, and
    // duplicates are dropped so that each id is returned once.
    std::vector<std::uint16_t> ids;
    for (const std::unique_ptr<FontMenu>& m : s.menus) {
        m->popup.Detach();
        ids.push_back(m->id);
    }
    ids.push_back(s.currentId);
    s.menus.clear();
    s.shared = SharedFontMenu{};
    s.currentId = 0;
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (std::uint16_t id : ids)
        ReturnId(id);
}

lc::ErrCode TranslateFontMenuCommand(std::uint16_t commandId, lc::TypeSpec* spec,
                                     lc::TypeSpec* mask)
{
    if (!spec || !mask || commandId < kFirstFontCommand || commandId > kLastFontCommand)
        return lc::Fail(lc::kErrRefused);
    struct Find {
        std::int32_t left;
        std::string text;
    } find{commandId - kFirstFontCommand, {}};
    // Counts down to the entry: for kFirstFontCommand + 2, entries 0 and 1 answer 0 and entry 2
    // finds `left` at 0 and stops the walk with 1. A missing menu gives -1 and a command past the
    // last entry 0; both are refused.
    const std::int32_t found = ForEachFontMenuEntry(
        [](const char* text, std::int32_t, void* data) -> std::int32_t {
            auto* f = static_cast<Find*>(data);
            if (f->left-- != 0)
                return 0;
            f->text = text ? text : "";
            return 1;
        },
        0, &find);
    if (found != 1)
        return lc::Fail(lc::kErrRefused);
    std::string name = find.text.substr(0, find.text.find(" ["));
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    const std::int16_t font = FindFontByName(name.c_str(), 1);
    if (font < 0)
        return lc::Fail(lc::kErrRefused);
    // Written once the font is known, so a refused command leaves both specs untouched.
    spec->font = font;
    mask->font = -1;
    return lc::kNoErr;
}
