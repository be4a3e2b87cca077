/*
 * Keeps a list of recently used publication files, newest first, as numbered items in a menu and
 * as values in the user's settings. Each entry owns a global memory block with the file's spec,
 * and its index gives its menu position, its digit and its command number, so entries and menu
 * items must change together. Loading takes the menu and feeds the stored specs through the same
 * adding code that later notes a file; before that, adding does nothing. Choosing an item turns
 * the command number back into an index, checks the file, then activates its window or opens it
 * through the store.
 */
#include "view/RecentPubs.h"

#include "store/NewOpen.h"
#include "store/PageRecords.h"
#include "store/services/ShellServices.h"
#include "store/services/ToolsServices.h"

#include "platform/base/CodePage.h"
#include "platform/win/Files.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/Menu.h"
#include "platform/win/Settings.h"

#include <cstring>

namespace {

// The path of a spec as a string, empty when it is not NUL-terminated within its field.
std::string PathOf(const _FILESPEC& spec)
{
    // The search stops at the field's end, so a damaged spec gives an empty path, which
    // IsUsableRecentSpec then refuses.
    const void* end = std::memchr(spec.path, 0, kFileSpecPathSize);
    if (!end)
        return {};
    return std::string(spec.path, static_cast<const char*>(end));
}

// The paths are compared byte for byte, so two spellings of one file count as two files.
bool SameRecentFile(const _FILESPEC& a, const _FILESPEC& b)
{
    return PathOf(a) == PathOf(b);
}

bool IsTemplateSpec(const _FILESPEC& spec)
{
    // Only the first three bytes of the type decide; whatever follows them is ignored.
    return std::memcmp(spec.fileType, "T65", 3) == 0;
}

// The file-name part of the path in the system code page (the menu's text), with every "&"
// doubled so that the menu shows it once. A name that is not UTF-8 is shown as it stands.
std::string MenuName(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Conversion goes to a separate string, so a failed one leaves the original name intact.
    // "/a/R&D.pub" ends up as "R&&D.pub".
    std::string converted;
    if (lc::Utf8ToCodePage(name, lc::GetSystemCodePage(), &converted) == lc::kNoErr)
        name = converted;
    std::string out;
    for (char c : name) {
        out += c;
        if (c == '&')
            out += '&';
    }
    return out;
}

// Runs the store's open without its dialog, on a record filled from the spec. The tool state goes
// in by address and is handed back to the tools only when the open succeeded; without the tools'
// services it starts as 1.
lc::ErrCode OpenThroughStore(const _FILESPEC* spec, std::int16_t asCopy)
{
    std::int16_t toolState = 1;
    const ToolsServices* tools = nullptr;
    if (GetServices(&tools) == lc::kNoErr)
        toolState = tools->toolState();
    OpenDialogRecord record;
    InitOpenDialogRecord(&record);
    record.spec = *spec;
    const lc::ErrCode err = OpenPub(&toolState, &record, asCopy);
    if (err == lc::kNoErr && tools)
        tools->setToolState(toolState);
    return err;
}

void ShowAlert(std::int16_t message, std::int16_t reason)
{
    const ShellServices* shell = nullptr;
    if (GetServices(&shell) == lc::kNoErr)
        shell->errorAlertWithReason(message, reason);
}

// Holds the settings key open for one load or save. Reading does not create a missing key; get()
// is 0 when the key could not be opened, and callers must test it.
class SettingsKey {
public:
    explicit SettingsKey(bool create)
    {
        const LONG err =
            create ? RegCreateKeyExA(HKEY_CURRENT_USER, kRecentPubSettingsKey, 0, nullptr,
                                     REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &m_key,
                                     nullptr)
                   : RegOpenKeyExA(HKEY_CURRENT_USER, kRecentPubSettingsKey, 0, KEY_READ,
                                   &m_key);
        if (err != ERROR_SUCCESS)
            m_key = 0;
    }
    ~SettingsKey()
    {
        // Closing a key loses nothing: its changes are written through already.
        if (m_key)
            static_cast<void>(RegCloseKey(m_key));
    }
    SettingsKey(const SettingsKey&) = delete;
    SettingsKey& operator=(const SettingsKey&) = delete;
    HKEY get() const { return m_key; }

private:
    HKEY m_key = 0;
};

std::string EntryValueName(std::size_t index)
{
    return "Entry" + std::to_string(index);
}

}  // namespace

bool IsUsableRecentSpec(const _FILESPEC& spec, bool mustExist)
{
    const std::string path = PathOf(spec);
    if (path.empty() || path[0] != '/')
        return false;
    // The bytes are taken as unsigned: with a signed char, the bytes of non-ASCII UTF-8 letters
    // would be negative and fail the control-character test.
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7F)
            return false;
    // Adding to the list stops here, without touching the disk; loading and opening also require
    // the path to name an existing file that is not a directory.
    if (!mustExist)
        return true;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// With menuId 100 and endId 105, the first entry has command 104 and stands at position 4.
RecentPubList::RecentPubList(std::uint16_t menuId, std::uint16_t endId)
    : m_digitBase(static_cast<std::uint16_t>(endId - 1)),
      m_firstPosition(static_cast<UINT>(endId - menuId - 1))
{
}

RecentPubList::~RecentPubList()
{
    FreeRecentPubs();
}

void RecentPubList::FreeRecentPubs()
{
    for (Entry& entry : m_entries) {
        // The position stays the same on each pass, because deleting an item moves the next one up
        // into its place.
        if (m_menu)
            DeleteMenu(m_menu, m_firstPosition, MF_BYPOSITION);
        if (entry.spec)
            GlobalFree(entry.spec);
    }
    m_entries.clear();
    UpdateParentItem();
}

void RecentPubList::SetParentItem(HMENU parent, UINT position)
{
    m_parentMenu = parent;
    m_parentPosition = position;
    m_hasParent = parent != 0;
}

// Copies the spec out and unlocks the block at once, so the caller's copy stays valid even if the
// entry is removed afterwards. False when there is no block or it cannot be locked.
bool RecentPubList::ReadSpec(const Entry& entry, _FILESPEC* out) const
{
    const void* bytes = entry.spec ? GlobalLock(entry.spec) : nullptr;
    if (!bytes)
        return false;
    std::memcpy(out, bytes, sizeof(_FILESPEC));
    GlobalUnlock(entry.spec);
    return true;
}

bool RecentPubList::GetEntrySpec(std::size_t index, _FILESPEC* out) const
{
    return out && index < m_entries.size() && ReadSpec(m_entries[index], out);
}

std::string RecentPubList::EntryLabel(std::size_t index) const
{
    if (index >= m_entries.size())
        return {};
    // Index 2 gives "&3 name". A single digit is made, so the index must stay below 9.
    return std::string("&") + static_cast<char>('1' + index) + " " + m_entries[index].name;
}

void RecentPubList::RelabelRecentEntry(std::size_t index)
{
    const std::string label = EntryLabel(index);
    // The command number is rewritten along with the text; OpenRecentPub relies on it being
    // m_digitBase plus the index.
    ModifyMenuA(m_menu, m_firstPosition + static_cast<UINT>(index), MF_BYPOSITION | MF_STRING,
                m_digitBase + index, label.c_str());
}

// The index must be valid. The entries below move up one and are relabelled: removing index 1 of
// four turns the old "&3" and "&4" into "&2" and "&3". The parent item is left to the caller.
void RecentPubList::RemoveEntry(std::size_t index)
{
    DeleteMenu(m_menu, m_firstPosition + static_cast<UINT>(index), MF_BYPOSITION);
    if (m_entries[index].spec)
        GlobalFree(m_entries[index].spec);
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
    for (std::size_t k = index; k < m_entries.size(); ++k)
        RelabelRecentEntry(k);
}

void RecentPubList::UpdateParentItem()
{
    if (m_hasParent)
        EnableMenuItem(m_parentMenu, m_parentPosition,
                       MF_BYPOSITION | (m_entries.empty() ? MF_GRAYED : MF_ENABLED));
}

lc::ErrCode RecentPubList::LoadRecentPubs(HMENU menu)
{
    m_menu = menu;
    if (!m_menu)
        return lc::Fail(lc::kErrRefused);
    if (m_hasParent && GetMenuItemCount(m_menu) > 0)
        RemoveMenu(m_menu, 0, MF_BYPOSITION);   // the placeholder of the empty list
    SettingsKey key(false);
    DWORD count = 0;
    if (key.get()) {
        DWORD type = 0;
        DWORD size = sizeof(count);
        // A missing value, or one of the wrong type or size, counts as an empty list.
        if (RegQueryValueExA(key.get(), "Count", nullptr, &type,
                             reinterpret_cast<BYTE*>(&count), &size) != ERROR_SUCCESS ||
            type != REG_DWORD || size != sizeof(count))
            count = 0;
    }
    // The stored number comes from outside the program, so it is capped before it drives the loop.
    if (count > kRecentPubCapacity)
        count = kRecentPubCapacity;
    for (DWORD i = 0; i < count; ++i) {
        _FILESPEC spec{};
        DWORD type = 0;
        DWORD size = sizeof(spec);
        const std::string name = EntryValueName(i);
        // A bad or missing entry is skipped without ending the load. The size must match exactly,
        // so a partly filled spec is never used.
        if (RegQueryValueExA(key.get(), name.c_str(), nullptr, &type,
                             reinterpret_cast<BYTE*>(&spec), &size) != ERROR_SUCCESS ||
            type != REG_BINARY || size != sizeof(spec))
            continue;
        // Files that are gone are dropped here. Each add puts its spec at the front, so the last
        // value read becomes the first item.
        if (IsUsableRecentSpec(spec, true))
            AddRecentPub(&spec);
    }
    UpdateParentItem();
    return lc::kNoErr;
}

lc::ErrCode RecentPubList::SaveRecentPubs() const
{
    SettingsKey key(true);
    if (!key.get())
        return lc::Fail(lc::win::kErrSettingsWrite);
    const DWORD count = static_cast<DWORD>(m_entries.size());
    if (RegSetValueExA(key.get(), "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count),
                       sizeof(count)) != ERROR_SUCCESS)
        return lc::Fail(lc::win::kErrSettingsWrite);
    // Runs over the full capacity, not just the entries, so values left from a longer list are
    // deleted. With three entries, Entry0 holds index 2, Entry2 holds index 0, and the rest go.
    for (std::size_t i = 0; i < kRecentPubCapacity; ++i) {
        const std::string name = EntryValueName(i);
        _FILESPEC spec{};
        // Oldest first: adding the stored entries in order rebuilds the list.
        if (i < m_entries.size() && ReadSpec(m_entries[m_entries.size() - 1 - i], &spec)) {
            if (RegSetValueExA(key.get(), name.c_str(), 0, REG_BINARY,
                               reinterpret_cast<const BYTE*>(&spec),
                               sizeof(spec)) != ERROR_SUCCESS)
                return lc::Fail(lc::win::kErrSettingsWrite);
        } else {
            // A value that is not there needs no deleting.
            static_cast<void>(RegDeleteValueA(key.get(), name.c_str()));
        }
    }
    return lc::kNoErr;
}

void RecentPubList::AddRecentPub(const _FILESPEC* spec)
{
    if (!m_menu || !spec || !IsUsableRecentSpec(*spec, false))
        return;
    Entry entry;
    // The block is allocated and filled before the menu is touched, so running out of memory
    // leaves the list as it was.
    entry.spec = GlobalAlloc(GMEM_MOVEABLE, sizeof(_FILESPEC));
    void* bytes = entry.spec ? GlobalLock(entry.spec) : nullptr;
    if (!bytes) {
        if (entry.spec)
            GlobalFree(entry.spec);
        return;
    }
    std::memcpy(bytes, spec, sizeof(_FILESPEC));
    GlobalUnlock(entry.spec);
    entry.name = MenuName(PathOf(*spec));

    const bool wasEmpty = m_entries.empty();
    // The first entry brings a separator above it unless one is there already. The start position
    // then moves down by one, since all later positions count from it.
    if (wasEmpty && m_firstPosition > 0 &&
        (GetMenuState(m_menu, m_firstPosition - 1, MF_BYPOSITION) & MF_SEPARATOR) == 0) {
        InsertMenuA(m_menu, m_firstPosition, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        ++m_firstPosition;
        ++m_addedCount;
    }
    const std::string placeholder = "&1 " + entry.name;
    // Inserted under the first entry's command number, which the old first item still has too; the
    // relabelling at the end makes the numbers distinct again.
    if (!InsertMenuA(m_menu, m_firstPosition, MF_BYPOSITION | MF_STRING, m_digitBase,
                     placeholder.c_str())) {
        GlobalFree(entry.spec);
        return;
    }
    // A separator below is needed only when other items follow: with the new item at position 4,
    // the menu must hold more than 5.
    if (wasEmpty && static_cast<UINT>(GetMenuItemCount(m_menu)) > m_firstPosition + 1) {
        InsertMenuA(m_menu, m_firstPosition + 1, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        ++m_addedCount;
    }
    m_entries.insert(m_entries.begin(), std::move(entry));

    // The same file listed lower down goes; otherwise the ninth, the oldest, does.
    _FILESPEC listed{};
    // Starts at 1 because index 0 is the entry just added. One match is enough, as every add
    // removes the older listing of its file.
    for (std::size_t k = 1; k < m_entries.size(); ++k) {
        if (ReadSpec(m_entries[k], &listed) && SameRecentFile(listed, *spec)) {
            RemoveEntry(k);
            break;
        }
    }
    if (m_entries.size() > kRecentPubCapacity)
        RemoveEntry(m_entries.size() - 1);
    for (std::size_t k = 0; k < m_entries.size(); ++k)
        RelabelRecentEntry(k);
    UpdateParentItem();
}

// True means the command belonged to the list, even when nothing was opened; false lets the caller
// try it elsewhere. With m_digitBase 104 and three entries, 104 to 106 are accepted.
bool RecentPubList::OpenRecentPub(std::uint16_t commandId, bool shiftHeld)
{
    if (commandId < m_digitBase || commandId >= m_digitBase + m_entries.size())
        return false;
    const std::size_t index = commandId - m_digitBase;
    _FILESPEC spec{};
    if (!ReadSpec(m_entries[index], &spec))
        return true;
    if (!IsUsableRecentSpec(spec, true)) {
        // The file went away (or the entry was never sound): the entry goes with it.
        RemoveEntry(index);
        UpdateParentItem();
        ShowAlert(kAlertRecentOpenFailed, kReasonRecentOpenFailed);
        return true;
    }
    // A template opens as an untitled copy unless Shift is held; a publication as itself
    // unless Shift is held.
    const std::int16_t asCopy = shiftHeld != IsTemplateSpec(spec) ? 1 : 0;
    // The pending undo becomes final before anything opens.
    if (const ToolsServices* tools = nullptr; GetServices(&tools) == lc::kNoErr && tools->commitUndo)
        tools->commitUndo();

    // A file that is already open is not opened again: its window is activated, or an alert is
    // shown if a copy was asked for.
    if (const HSTORE open = FindPubWindowByFile(&spec); open != 0) {
        if (asCopy) {
            ShowAlert(kAlertRecentAlreadyOpen, kReasonRecentAlreadyOpen);
        } else {
            const ShellServices* shell = nullptr;
            if (GetServices(&shell) == lc::kNoErr)
                shell->activatePubWindow(open);
        }
    } else {
        _FILESPEC* chosen = &spec;
        OpenEventData data{&chosen, asCopy};
        // A nonzero answer in the low 16 bits calls the open off. The copy flag is read back from
        // the event data afterwards, so a handler may change it.
        if ((DispatchStoreGuarded(kEventBeforeOpen, &data) & 0xFFFF) == 0) {
            const HSTORE before = CurrentPub().store;
            const lc::ErrCode err = OpenThroughStore(&spec, data.asCopy);
            // Success alone is not enough: the current store must also have changed, otherwise no
            // after-open event is sent.
            const bool opened = err == lc::kNoErr && CurrentPub().store != 0 &&
                                CurrentPub().store != before;
            // The open shows its own alert for what failed; a silent answer without a new
            // publication still tells the user.
            if (err == lc::kNoErr && !opened)
                ShowAlert(kAlertRecentOpenFailed, kReasonRecentOpenFailed);
            if (opened)
                DispatchStoreGuarded(kEventAfterOpen, nullptr);
        }
    }
    return true;
}

RecentPubList& MainRecentPubList()
{
    // Allocated once and never deleted, so the destructor does not run at program end, when the
    // menu may be gone already. Saving must therefore be asked for explicitly.
    static RecentPubList* list = new RecentPubList();
    return *list;
}

void NoteRecentPub(const _FILESPEC* spec)
{
    MainRecentPubList().AddRecentPub(spec);
}

bool OpenRecentPubCommand(std::uint16_t commandId, bool shiftHeld)
{
    return MainRecentPubList().OpenRecentPub(commandId, shiftHeld);
}
