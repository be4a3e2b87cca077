// The font-name menu: the Type menu's Font sub-menu, one entry per font of the current
// publication in the font list's menu order (GetSortedFontIndexes). The list can be longer
// than the screen, so the menu is a LongPopupMenu that chains overflow menus.
//
// Building the menu reads every font record, so one built menu is shared by the publications
// whose lists show the same entries (SharedFontMenu): a publication whose used fonts are all
// installed takes the shared menu; one that uses a font that is not installed (shown by its
// substitute, or not at all) or holds a multiple-master instance gets a menu of its own, as
// does one whose list shows other entries than the shared menu was built for.
//
//   RefreshFontMenu();                        // after a switch of publication or font list
//   CheckFontMenuEntry("Nimbus Sans");        // the check mark on that font's entry
//   ForEachFontMenuEntry(&AddToPopup, 0, &popup);
//
// Each menu has a menu id of the Window-menu id pool (DocWindowManager::AllocWindowMenuId);
// CurrentFontMenuId is the one on the Type menu. Entry n of a menu takes command
// kFirstFontCommand + n; the command's font is the entry's text (FindFontByName).
//
// Entry texts: the face name, and for a face shown by another one (flag 0x08) the face name,
// " [", the other face's name and "]"; the face named by resource string 11713 is never
// listed, and no text is listed twice.
#pragma once

#include "app/LongPopupMenu.h"

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"
#include "text/TextSpecs.h"

#include <cstdint>

inline constexpr std::uint16_t kTypeMenu = 5;
// The Type menu's Font pop-up, found by where it sits (MenuServices.h).
inline constexpr std::uint16_t kFontMenuSlot = 21;
// Entry commands: a block of command ids no menu group uses, one per font the menus show.
inline constexpr std::uint16_t kFirstFontCommand = 236 * 256 + 1;
inline constexpr std::uint16_t kLastFontCommand = kFirstFontCommand + 700 - 1;

// One built font menu.
struct FontMenu {
    LongPopupMenu popup;
    std::uint16_t id = 0;     // its menu id
    std::int32_t uses = 0;    // the users holding it; it goes with the last one
};

// The menu the publications share while it is valid: the menu (null: none), its menu id, and
// the font-list stamp it was built for.
struct SharedFontMenu {
    FontMenu* menu = nullptr;
    std::uint16_t id = 0;
    std::uint32_t stamp = 0;
};

// The menu id of the font menu on the Type menu (0 before the first one).
[[nodiscard]] std::uint16_t CurrentFontMenuId();
[[nodiscard]] const SharedFontMenu& GetSharedFontMenu();

// Puts an up-to-date font menu for the current publication on the Type menu, in the place of
// the Font pop-up (keeping its title), and brings the publication window to the front. The
// menu it replaces loses the Type menu's use. Nothing when the main menu bar has no Type menu
// or no menu can be built (the Type menu keeps what it had).
void RefreshFontMenu();

// The shared menu, its use count raised, when FontMenuCacheable (built with `menuId` when
// there is none); the caller's id goes back to the pool when the shared menu has another. Else
// a new menu of the caller's own with one use, under a new id when `menuId` is the shared
// menu's. CurrentFontMenuId becomes the answer's id. Null when no menu or id can be had.
[[nodiscard]] FontMenu* GetFontMenu(std::uint16_t menuId);

// 1 when the shared menu may serve the current publication: 0 when a shared menu exists and
// was built for another stamp, or when a record is used but not installed or is a
// multiple-master instance.
[[nodiscard]] int FontMenuCacheable();

// The change stamp of the current publication's font list as the menu sees it: a digest of
// the entry texts the list gives (in any record order), so lists that show the same entries
// have the same stamp and a change of what the menu would show changes it.
[[nodiscard]] std::uint32_t FontListStamp();

// A new menu (no uses yet) of the current publication's fonts under `menuId`; the palettes are
// told that the font menu changed. Null when the menu or the sorted indexes cannot be made.
// The entries stop at the first one that cannot be inserted.
[[nodiscard]] FontMenu* BuildFontMenu(std::uint16_t menuId);

// Releases the shared menu's own use and forgets it (the installed fonts changed); a
// publication that still shows it keeps it until its next refresh.
void FreeSharedFontMenu();
// Releases one use of the menu of CurrentFontMenuId, and one use of `menu`.
void ReleaseFontMenu();
void ReleaseFontMenu(FontMenu* menu);

// The menu of `id` (the newest when several are alive), null when none.
[[nodiscard]] FontMenu* FindFontMenu(std::uint16_t id);

// Moves the check mark of the current font menu to the first entry whose text, cut before its
// " [", equals `name` (none equal: no entry checked). 0, or 0xFFFF when there is no font menu.
std::uint16_t CheckFontMenuEntry(const char* name);
// CheckFontMenuEntry for the font of the selection's type (GetSelTypeSpec, the tool state as
// the source kind, as the type commands take it); no entry is checked when the selection's
// fonts are mixed or unknown. True: the font menu's states are its own (its command-state
// rule hands the menu to this).
bool CheckSelectionFontEntry(std::int16_t toolState);
// Takes the check mark off the first checked entry of the chain from `menu`.
void UncheckFontMenu(LongPopupMenu* menu);

// Calls callback(entry text, argument, userData) for every entry of the current font menu
// (never an overflow item) in order until it answers nonzero; that answer, 0 when all answered
// 0, -1 (all bits set) when there is no font menu.
// The font of font-menu command `commandId` (its entry's text, the other name after " ["
// left out) written into `spec` with its mask field set. kErrRefused for a command of no
// entry or a face the font list does not have.
[[nodiscard]] lc::ErrCode TranslateFontMenuCommand(std::uint16_t commandId, lc::TypeSpec* spec,
                                                   lc::TypeSpec* mask);

using FontMenuEntryProc = std::int32_t (*)(const char* text, std::int32_t argument,
                                           void* userData);
std::int32_t ForEachFontMenuEntry(FontMenuEntryProc callback, std::int32_t argument,
                                  void* userData);

// Whether a font menu still goes by menu id `id` (the shared one, or a live menu of its own):
// the id is then not given back to the pool when a publication that had it closes.
[[nodiscard]] bool FontMenuHoldsId(std::uint16_t id);
// The font mapping of the publication whose menu id is `id` changed: the entries the menus
// built under that id show (substitute faces in brackets) are stale: the shared menu of that
// id stops being shared (the publications showing it keep it until their next refresh, which
// builds one for what their list shows now).
void FontMappingChanged(std::uint16_t id);

// Forgets every font menu without touching it (the menu bar holding them went), gives their
// ids back to the pool, and CurrentFontMenuId becomes 0.
void ForgetFontMenus();
