// The menu of recently used publications: up to eight entries, newest first, each showing a
// shortcut digit and the file name, opening the publication when chosen. The main window
// makes the list, fills it from the settings at start and writes it back at shutdown; the
// open and close commands note every file they open or close.
//
//   RecentPubList& list = MainRecentPubList();
//   list.SetParentItem(fileMenu, 7);            // the item that leads to the list
//   lc::IgnoreCode(list.LoadRecentPubs(recentMenu), "an empty list is fine");
//   ...
//   if (OpenRecentPubCommand(commandId, shiftHeld)) return;   // handled
//   ...
//   lc::IgnoreCode(list.SaveRecentPubs(), "the list is only a convenience");
//
// An entry whose path is empty, not NUL-terminated within the record, holds control
// characters or is not absolute is never added; at load and before an open an entry whose
// file is missing is dropped as well, so a stale or tampered settings file cannot make the
// program open what the user did not choose.
#pragma once

#include "store/SettingsKeys.h"
#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"
#include "platform/memory/FileSpec.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::uint16_t kRecentPubMenuId = 0x4400;
inline constexpr std::uint16_t kRecentPubEndId = 0x4401;
inline constexpr std::size_t kRecentPubCapacity = 8;
// Where the list is kept in the settings (below HKEY_CURRENT_USER): the count as a DWORD
// "Count", the entries as 292-byte binary values "Entry0".."Entry7", oldest first, so that
// adding them one after another rebuilds the list.

// Alerts of a recent-publication open: a copy of an open publication refused, the file could
// not be opened (or is gone).
inline constexpr std::int16_t kAlertRecentAlreadyOpen = 8039;
inline constexpr std::int16_t kReasonRecentAlreadyOpen = 6604;
inline constexpr std::int16_t kAlertRecentOpenFailed = 8009;
inline constexpr std::int16_t kReasonRecentOpenFailed = 6602;


// Whether a file record may stand in the list: a NUL-terminated, absolute path of
// printable characters; with mustExist, naming a file that is there (not a folder).
[[nodiscard]] bool IsUsableRecentSpec(const _FILESPEC& spec, bool mustExist);

class RecentPubList {
public:
    explicit RecentPubList(std::uint16_t menuId = kRecentPubMenuId,
                           std::uint16_t endId = kRecentPubEndId);
    // Frees every entry (FreeRecentPubs).
    ~RecentPubList();
    RecentPubList(const RecentPubList&) = delete;
    RecentPubList& operator=(const RecentPubList&) = delete;

    // The menu item that leads to the list: enabled while the list has entries.
    void SetParentItem(HMENU parent, UINT position);
    // Takes `menu` as the list's menu (its placeholder item 0 removed when a parent item is
    // set) and adds the saved entries that are still usable. kNoErr also for none saved; a
    // damaged value is skipped.
    [[nodiscard]] lc::ErrCode LoadRecentPubs(HMENU menu);
    // Writes the count and the entries into the settings; the settings' code on failure.
    [[nodiscard]] lc::ErrCode SaveRecentPubs() const;
    // Puts the file at the top (moving it there when it is listed already; the oldest goes
    // when eight are listed). Nothing without a menu or for an unusable spec.
    void AddRecentPub(const _FILESPEC* spec);
    // Removes every entry's menu item and frees its block; the parent item is greyed. The
    // main window calls it when it goes, while its menus still exist.
    void FreeRecentPubs();
    // Opens the entry of command `commandId`; false when it is not one of the list's.
    bool OpenRecentPub(std::uint16_t commandId, bool shiftHeld);

    [[nodiscard]] std::size_t Count() const { return m_entries.size(); }
    // Entry `index` (0 the newest): its file record (false for a bad index) and its
    // menu label ("&1 name", ampersands of the name doubled).
    [[nodiscard]] bool GetEntrySpec(std::size_t index, _FILESPEC* out) const;
    [[nodiscard]] std::string EntryLabel(std::size_t index) const;
    [[nodiscard]] HMENU Menu() const { return m_menu; }
    [[nodiscard]] UINT FirstPosition() const { return m_firstPosition; }

private:
    struct Entry {
        HGLOBAL spec = 0;      // a global block of 292 bytes
        std::string name;      // the file-name part of the path, "&" doubled
    };
    [[nodiscard]] bool ReadSpec(const Entry& entry, _FILESPEC* out) const;
    void RelabelRecentEntry(std::size_t index);
    void RemoveEntry(std::size_t index);
    void UpdateParentItem();

    std::uint16_t m_digitBase;
    UINT m_firstPosition;
    HMENU m_menu = 0;
    HMENU m_parentMenu = 0;
    UINT m_parentPosition = 0;
    bool m_hasParent = false;
    std::int16_t m_addedCount = 0;
    std::vector<Entry> m_entries;   // newest first; entry k sits at m_firstPosition + k
};

// The main window's list, and the calls the open and close commands and the main window's
// command handler make on it. The list lives until the process ends and is never destroyed at
// exit (the memory blocks it holds may be gone by then): the main window frees its entries.
[[nodiscard]] RecentPubList& MainRecentPubList();
void NoteRecentPub(const _FILESPEC* spec);
// True when `commandId` is an entry of the list (the entry handled: opened, activated or
// refused with its alert); the caller then runs the command's after-work as for any command.
bool OpenRecentPubCommand(std::uint16_t commandId, bool shiftHeld);
