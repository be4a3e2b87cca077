/*
 * Keeps a stored list of named values in step with the rows that show it: a dialog list control,
 * the styles palette together with the style menu, or the colours palette. InitNameList fills the
 * NameList and the rows and has to run before the calls that take a NameList, because they rely on
 * its fixedCount and fixedValues. The rows form two runs, the caller's fixed entries and then the
 * store list in its own order, so a store index becomes a row by adding fixedCount. Inside the
 * store, entries flagged fixed lead and the rest are searched as sorted by name. Edits find the
 * store entry, open a View and change both sides. The two cached palette values are shared state
 * that inserting or deleting a row resets.
 */
#include "text/NameList.h"

#include "store/services/PaletteServices.h"
#include "store/services/ShellServices.h"

#include <algorithm>
#include <cstring>

namespace {

std::int32_t CountOf(HSTORELIST list)
{
    return static_cast<std::int32_t>(FSGetListElementCount(list));
}

// Whether the list holds name entries: no other list is read into one.
bool IsNameList(HSTORELIST list)
{
    return FSGetListElementSize(list) == kNameEntrySize;
}

// The element size is checked before reading because FSReadBytes fills a NameEntry owned by the
// caller; a list with larger elements would write past it.
lc::ErrCode ReadEntry(HSTORELIST list, std::int32_t index, NameEntry* entry)
{
    if (!IsNameList(list))
        return lc::Fail(kErrStoreWrongType);
    return FSReadBytes(list, index, 1, entry);
}

// An exact, case-sensitive comparison of at most kStyleNameSize bytes, unlike CompareNames, which
// defines the sort order.
bool SameName(const char* a, const char* b)
{
    return std::strncmp(a, b, kStyleNameSize) == 0;
}

NameEntry MakeEntry(const char* name, std::int32_t value, std::uint16_t flags)
{
    // Zeroing the whole entry first leaves a terminating NUL behind the name, since at most
    // kStyleNameSize - 1 bytes are copied; longer names are cut.
    NameEntry entry{};
    entry.flags = flags;
    entry.value = value;
    std::memcpy(entry.name, name, strnlen(name, kStyleNameSize - 1));
    return entry;
}

// The number of leading fixed entries of the store list.
lc::ErrCode FixedPrefix(HSTORELIST list, std::int32_t* fixedEnd)
{
    const std::int32_t count = CountOf(list);
    *fixedEnd = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        NameEntry entry;
        if (lc::ErrCode err = ReadEntry(list, i, &entry); err != lc::kNoErr)
            return err;
        // The first entry without the flag ends the prefix: flags fixed, fixed, plain give 2, and
        // a list that starts with a plain entry gives 0.
        if ((entry.flags & kNameEntryFixed) == 0)
            break;
        *fixedEnd = i + 1;
    }
    return lc::kNoErr;
}

// The index of the store entry holding `value` (past the fixed entries the store keeps
// too), -1 when none does.
lc::ErrCode IndexOfValue(HSTORELIST list, std::int32_t value, std::int32_t* index,
                         NameEntry* found)
{
    *index = -1;
    const std::int32_t count = CountOf(list);
    // The order is by name, so a value can only be found by a linear scan; when several entries
    // hold the same value the first one wins.
    for (std::int32_t i = 0; i < count; ++i) {
        NameEntry entry;
        if (lc::ErrCode err = ReadEntry(list, i, &entry); err != lc::kNoErr)
            return err;
        if (entry.value == value) {
            *index = i;
            if (found)
                *found = entry;
            return lc::kNoErr;
        }
    }
    return lc::kNoErr;
}

// Once rows have shifted, a remembered value no longer proves that the right row is selected.
// SelectNameInList skips the colours palette when the cached value matches, so without this reset
// it could leave the selection on a wrong row.
void ForgetPaletteValues()
{
    CachedStylesPaletteValue() = kPaletteValueUnknown;
    CachedColorsPaletteValue() = kPaletteValueUnknown;
}

// ---- The view ---------------------------------------------------------------------------
// A dialog's list control, or (without a dialog) the styles palette with the style menu, the
// colours palette, or nothing. The palettes and the menu never refuse.

struct View {
    // A reference, so a View must not outlive the NameList it was made from. The two pointers
    // below stay null for a part that does not take part, and the View functions choose their
    // targets by testing them.
    const NameList& names;
    const ShellServices* shell = nullptr;
    const PaletteServices* palettes = nullptr;
};

// Fetches just the services the target needs: the shell for a dialog, both for the styles palette,
// the palettes alone for the colours palette. With no dialog and any other view both pointers stay
// null, and the View calls then do nothing and report success.
lc::ErrCode OpenView(const NameList& names, View* view)
{
    const bool dialog = names.dialog != nullptr;
    if (!dialog && names.view != kNameViewStylesPalette && names.view != kNameViewColorsPalette)
        return lc::kNoErr;
    if (dialog || names.view == kNameViewStylesPalette)
        if (lc::ErrCode err = GetServices(&view->shell); err != lc::kNoErr)
            return err;
    if (!dialog)
        if (lc::ErrCode err = GetServices(&view->palettes); err != lc::kNoErr)
            return err;
    return lc::kNoErr;
}

// Every view other than the styles palette maps to the colours kind, so this is meaningful only
// after the caller has established that a palette is shown.
std::int16_t PaletteKind(const NameList& names)
{
    return names.view == kNameViewStylesPalette ? kPaletteKindStyles : kPaletteKindColors;
}

// Only a dialog's list control can refuse, and its answer is returned as it is. For the styles
// palette both the palette row and the menu item are inserted at the same position, which keeps
// their numbering equal.
bool ViewInsert(const View& v, std::int32_t position, const char* text)
{
    ForgetPaletteValues();
    if (v.names.dialog)
        return v.shell->dlgListInsert(v.names.dialog, v.names.view, position, text);
    if (v.palettes)
        v.palettes->insertPaletteRow(PaletteKind(v.names), position, text);
    if (v.shell)
        v.shell->insertStyleMenuItem(static_cast<std::int16_t>(position), text);
    return true;
}

bool ViewDelete(const View& v, std::int32_t position)
{
    ForgetPaletteValues();
    if (v.names.dialog)
        return v.shell->dlgListDelete(v.names.dialog, v.names.view, position);
    if (v.palettes)
        v.palettes->deletePaletteRow(PaletteKind(v.names), position);
    if (v.shell)
        v.shell->removeStyleMenuItem(static_cast<std::int16_t>(position));
    return true;
}

bool ViewRename(const View& v, std::int32_t position, const char* text)
{
    // Deleting and inserting the row can lose the selection, so it is read beforehand and set
    // again only if the renamed row was the selected one.
    if (v.names.dialog) {
        // A list control renames by replacing the row, keeping its selection.
        const int selected = v.shell->dlgListGetSel(v.names.dialog, v.names.view);
        if (!v.shell->dlgListDelete(v.names.dialog, v.names.view, position) ||
            !v.shell->dlgListInsert(v.names.dialog, v.names.view, position, text))
            return false;
        if (selected == position)
            return v.shell->dlgListSetSel(v.names.dialog, v.names.view, position);
        return true;
    }
    if (v.palettes)
        v.palettes->renamePaletteRow(PaletteKind(v.names), position, text);
    if (v.shell)
        v.shell->renameStyleMenuItem(static_cast<std::int16_t>(position), text);
    return true;
}

void ViewClear(const View& v)
{
    if (v.names.dialog)
        v.shell->dlgListReset(v.names.dialog, v.names.view);
    else if (v.palettes)
        v.palettes->clearPaletteRows(PaletteKind(v.names));
    // Tested separately from the chain above because the styles palette has two things to clear,
    // its rows and the style menu.
    if (!v.names.dialog && v.shell)
        v.shell->clearStyleMenu();
}

// Callers pair a false with a later true around a bulk fill. The style menu has no redraw switch
// here and is left alone.
void ViewRedraw(const View& v, bool on)
{
    if (v.names.dialog)
        v.shell->setDlgItemRedraw(v.names.dialog, v.names.view, on);
    else if (v.palettes)
        v.palettes->setPaletteRedraw(PaletteKind(v.names), on);
}

// A position of -1 is passed through by SelectNoneInNameList to ask for no selection.
bool ViewSelect(const View& v, std::int32_t position)
{
    if (v.names.dialog)
        return v.shell->dlgListSetSel(v.names.dialog, v.names.view, position);
    if (v.palettes)
        v.palettes->selectPaletteRow(PaletteKind(v.names), position);
    if (v.shell)
        v.shell->checkStyleMenuItem(static_cast<std::int16_t>(position));
    return true;
}

}  // namespace

// The function-local static gives the whole program one value, and returning a reference lets
// callers both read and assign it. It starts as unknown, so nothing is assumed selected before the
// first selection.
std::int32_t& CachedStylesPaletteValue()
{
    static std::int32_t value = kPaletteValueUnknown;
    return value;
}

std::int32_t& CachedColorsPaletteValue()
{
    static std::int32_t value = kPaletteValueUnknown;
    return value;
}

// Builds the row text in a local buffer and then copies what fits. The name \"Body\" with the
// fixed and star flags becomes \"[Body*]\"; with a size of 4 the output is \"[Bo\" and the NUL. A
// null name counts as empty, and the marks follow in the fixed order star, plus, bracket.
void FormatNameEntry(std::uint16_t flags, const char* name, char* out, std::size_t size)
{
    if (!out || size == 0)
        return;
    char text[kNameDisplaySize] = {};
    std::size_t at = 0;
    if (flags & kNameEntryFixed)
        text[at++] = '[';
    const std::size_t length = name ? strnlen(name, kStyleNameSize - 1) : 0;
    std::memcpy(text + at, name, length);
    at += length;
    if (flags & kNameEntryStar)
        text[at++] = '*';
    if (flags & kNameEntryPlus)
        text[at++] = '+';
    if (flags & kNameEntryFixed)
        text[at++] = ']';
    const std::size_t copied = std::min(at, size - 1);
    std::memcpy(out, text, copied);
    out[copied] = '\0';
}

// Stores the description of the list, then rebuilds all rows from nothing: the fixed entries
// first, then the store entries. All argument checks come before the first assignment, so a
// rejected call leaves *names as it was. A null list is allowed and shows only the fixed rows.
lc::ErrCode InitNameList(NameList* names, DialogContext* dialog, std::int16_t view,
                         HSTORELIST list, const NameEntry* fixed, std::int16_t fixedCount)
{
    if (!names || fixedCount < 0 || (fixedCount > 0 && !fixed))
        return lc::Fail(kErrNameArgument);
    if (fixedCount > kMaxFixedNames)
        return lc::Fail(kErrTooManyFixedNames);
    if (list && !IsNameList(list))
        return lc::Fail(kErrStoreWrongType);
    names->dialog = dialog;
    names->view = view;
    names->list = list;
    names->fixedCount = fixedCount;
    names->word0 = 0;
    // Unused slots get -1, the same value GetNameListValue answers for no entry.
    for (std::int16_t i = 0; i < kMaxFixedNames; ++i)
        names->fixedValues[i] = i < fixedCount ? fixed[i].value : -1;

    View v{*names};
    if (lc::ErrCode err = OpenView(*names, &v); err != lc::kNoErr)
        return err;
    ViewRedraw(v, false);
    ViewClear(v);
    // From here on errors are kept in err and end the loops instead of returning, so that
    // redrawing is switched on again on every path.
    lc::ErrCode err = lc::kNoErr;
    char text[kNameDisplaySize];
    std::int32_t position = 0;
    // position runs on through both loops: with 2 fixed entries the store entry at index 0 lands
    // in row 2.
    for (std::int16_t i = 0; i < fixedCount && err == lc::kNoErr; ++i, ++position) {
        FormatNameEntry(fixed[i].flags, fixed[i].name, text, sizeof text);
        if (!ViewInsert(v, position, text))
            err = lc::Fail(kErrViewInsertRefused);
    }
    const std::int32_t count = list ? CountOf(list) : 0;
    for (std::int32_t i = 0; i < count && err == lc::kNoErr; ++i, ++position) {
        NameEntry entry;
        if ((err = ReadEntry(list, i, &entry)) != lc::kNoErr)
            break;
        FormatNameEntry(entry.flags, entry.name, text, sizeof text);
        if (!ViewInsert(v, position, text))
            err = lc::Fail(kErrViewInsertRefused);
    }
    ViewRedraw(v, true);
    return err;
}

// Searches in two steps, because the leading fixed entries need not be sorted: first those one by
// one with an exact match, then the rest by bisection with CompareNames. On a miss *found is
// false, the answer is still kNoErr, and *index is where the name would sort, never before the end
// of the fixed entries. The entry pointer may be null and is written only on a hit.
lc::ErrCode FindNameEntry(HSTORELIST list, const char* name, std::int32_t* index,
                          NameEntry* entry, bool* found)
{
    if (!name || !index || !found)
        return lc::Fail(kErrNameArgument);
    *found = false;
    *index = 0;
    const std::int32_t count = CountOf(list);
    std::int32_t low = 0;
    for (; low < count; ++low) {
        NameEntry e;
        if (lc::ErrCode err = ReadEntry(list, low, &e); err != lc::kNoErr)
            return err;
        if ((e.flags & kNameEntryFixed) == 0)
            break;
        if (SameName(e.name, name)) {
            *index = low;
            *found = true;
            if (entry)
                *entry = e;
            return lc::kNoErr;
        }
    }
    // The first entry of the sorted rest whose name does not sort before `name`.
    std::int32_t high = count;
    // Entries before low sort before the name, entries from high on do not. With X (fixed), A, C,
    // E and the name D: low 1, high 4, mid 2 is C, so low becomes 3; mid 3 is E, so high becomes 3
    // and the answer is index 3, not found.
    while (low < high) {
        const std::int32_t mid = low + (high - low) / 2;
        NameEntry e;
        if (lc::ErrCode err = ReadEntry(list, mid, &e); err != lc::kNoErr)
            return err;
        if (CompareNames(e.name, name) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    *index = low;
    // low equals count when every sorted name comes before the one sought, and then there is no
    // entry to compare.
    if (low < count) {
        NameEntry e;
        if (lc::ErrCode err = ReadEntry(list, low, &e); err != lc::kNoErr)
            return err;
        if (CompareNames(e.name, name) == 0) {
            *found = true;
            if (entry)
                *entry = e;
        }
    }
    return lc::kNoErr;
}

// One name may be stored several times with different values; equal names stand next to each
// other, so the scan starts at the first hit and stops at the first other name. When the name
// exists but not with this value, *found is false and *index is the first entry of that name; when
// the name is absent, *index is its sorting place.
lc::ErrCode FindNameEntryWithValue(HSTORELIST list, const char* name, std::int32_t value,
                                   std::int32_t* index, NameEntry* entry, bool* found)
{
    NameEntry e{};
    if (lc::ErrCode err = FindNameEntry(list, name, index, &e, found); err != lc::kNoErr)
        return err;
    if (!*found)
        return lc::kNoErr;
    const std::int32_t first = *index;
    const std::int32_t count = CountOf(list);
    for (std::int32_t i = first; i < count; ++i) {
        // The first entry was already delivered by FindNameEntry, so only its followers are read.
        if (i != first)
            if (lc::ErrCode err = ReadEntry(list, i, &e); err != lc::kNoErr)
                return err;
        if (!SameName(e.name, name))
            break;
        if (e.value == value) {
            *index = i;
            if (entry)
                *entry = e;
            return lc::kNoErr;
        }
    }
    *index = first;
    *found = false;
    return lc::kNoErr;
}

lc::ErrCode InsertNameEntry(HSTORELIST list, const char* name, std::int32_t value,
                            std::uint16_t flags, std::int32_t* index)
{
    if (!name)
        return lc::Fail(kErrNameArgument);
    if (!IsNameList(list))
        return lc::Fail(kErrStoreWrongType);
    std::int32_t at = 0;
    bool found = false;
    if (lc::ErrCode err = FindNameEntryWithValue(list, name, value, &at, nullptr, &found);
        err != lc::kNoErr)
        return err;
    // Only the pair of name and value has to be unique; the same name with another value is
    // accepted and goes in ahead of its namesakes.
    if (found)
        return lc::Fail(kErrNameEntryExists);
    // A new fixed entry goes to the very front, so fixed entries added one after another stand in
    // reverse order of adding.
    if (flags & kNameEntryFixed)
        at = 0;
    else {
        // After the fixed entries the store keeps, whatever the name.
        std::int32_t fixedEnd = 0;
        if (lc::ErrCode err = FixedPrefix(list, &fixedEnd); err != lc::kNoErr)
            return err;
        // The search can answer an index inside the fixed prefix when a fixed entry has the same
        // name. With two fixed entries, an index of 0 is raised to 2, which keeps the prefix
        // unbroken for the searches that stop at the first plain entry.
        at = std::max(at, fixedEnd);
    }
    const NameEntry entry = MakeEntry(name, value, flags);
    if (lc::ErrCode err = FSInsertBytes(list, at, 1, 0, &entry); err != lc::kNoErr)
        return err;
    FSSetListChanged(list);
    if (index)
        *index = at;
    return lc::kNoErr;
}

// Looks up by name alone, so of several entries with that name the first found supplies the value.
// *value is left untouched when *found is false.
lc::ErrCode FindNameValue(HSTORELIST list, const char* name, bool* found, std::int32_t* value)
{
    if (!found || !value || !name)
        return lc::Fail(kErrNameArgument);
    *found = false;
    std::int32_t index = 0;
    NameEntry entry{};
    if (lc::ErrCode err = FindNameEntry(list, name, &index, &entry, found); err != lc::kNoErr)
        return err;
    if (*found)
        *value = entry.value;
    return lc::kNoErr;
}

lc::ErrCode AddNameListItem(NameList* names, const char* name, std::int32_t value,
                            std::uint16_t flags)
{
    if (!names || !name)
        return lc::Fail(kErrNameArgument);
    // The limit covers both runs of rows and is checked before anything changes.
    if (names->fixedCount + CountOf(names->list) + 1 > kMaxNameViewRows)
        return lc::Fail(kErrTooManyNames);
    View v{*names};
    // The services are fetched before the insertion, so a missing one fails the call while the
    // store is still unchanged.
    if (lc::ErrCode err = OpenView(*names, &v); err != lc::kNoErr)
        return err;
    std::int32_t index = 0;
    if (lc::ErrCode err = InsertNameEntry(names->list, name, value, flags, &index);
        err != lc::kNoErr)
        return err;
    char text[kNameDisplaySize];
    FormatNameEntry(flags, name, text, sizeof text);
    if (!ViewInsert(v, names->fixedCount + index, text)) {
        // The store already holds the new entry, so a refused row is undone by removing that one
        // element; otherwise every later store index would be off by one against the rows.
        lc::IgnoreCode(FSChangeElements(names->list, 1, index, 1, 0, 0),
                       "the refusal is the answer");
        return lc::Fail(kErrViewInsertRefused);
    }
    return lc::kNoErr;
}

// Turns a name with its value, or a value alone when name is null, into a row number. No match is
// not an error: the answer is kNoErr with *position -1, and callers have to test the position.
lc::ErrCode FindNameListPos(const NameList* names, const char* name, std::int32_t value,
                            std::int32_t* position, NameEntry* entry)
{
    if (!names || !position)
        return lc::Fail(kErrNameArgument);
    *position = -1;
    std::int32_t index = -1;
    // With a name only the store is searched, since the NameList keeps just the values of the
    // caller's fixed entries, not their names.
    if (name) {
        bool found = false;
        if (lc::ErrCode err =
                FindNameEntryWithValue(names->list, name, value, &index, entry, &found);
            err != lc::kNoErr)
            return err;
        if (!found)
            return lc::kNoErr;
    } else {
        // The caller's fixed rows come first, so their index is already the row. In this case
        // *entry is not filled, as there is no store entry behind the row.
        for (std::int16_t i = 0; i < names->fixedCount && i < kMaxFixedNames; ++i)
            if (names->fixedValues[i] == value) {
                *position = i;
                return lc::kNoErr;
            }
        if (lc::ErrCode err = IndexOfValue(names->list, value, &index, entry); err != lc::kNoErr)
            return err;
        if (index < 0)
            return lc::kNoErr;
    }
    // With 2 fixed rows, store index 3 is row 5. Rows from 32768 on do not fit a signed 16-bit
    // position and are reported as not found.
    const std::int32_t at = names->fixedCount + index;
    *position = at < 0x8000 ? at : -1;
    return lc::kNoErr;
}

lc::ErrCode DeleteNameListItem(NameList* names, std::int32_t value)
{
    if (!names)
        return lc::Fail(kErrNameArgument);
    // Only the store is searched, so the caller's fixed rows cannot be deleted this way; their
    // values answer kErrNameValueMissing unless a store entry holds the same one.
    std::int32_t index = -1;
    if (lc::ErrCode err = IndexOfValue(names->list, value, &index, nullptr); err != lc::kNoErr)
        return err;
    if (index < 0)
        return lc::Fail(kErrNameValueMissing);
    View v{*names};
    if (lc::ErrCode err = OpenView(*names, &v); err != lc::kNoErr)
        return err;
    // The row goes first: if the control refuses, the store entry is still there and both sides
    // agree.
    if (!ViewDelete(v, names->fixedCount + index))
        return lc::Fail(kErrViewDeleteRefused);
    return FSChangeElements(names->list, 1, index, 1, 0, 0);
}

// Sets or clears the given bits on the first store entry with the value, then rewrites its row
// text, because the flags show as marks around the name. The entry keeps its index. The store is
// written before the view, so kErrViewRenameRefused means that the flags have changed but the row
// was not updated.
lc::ErrCode SetNameListFlags(NameList* names, std::int32_t value, std::uint16_t bits, bool set)
{
    if (!names)
        return lc::Fail(kErrNameArgument);
    std::int32_t index = -1;
    NameEntry entry{};
    if (lc::ErrCode err = IndexOfValue(names->list, value, &index, &entry); err != lc::kNoErr)
        return err;
    if (index < 0)
        return lc::Fail(kErrNameNotListed);
    // The cast is needed because the bit operations work in int; the other flags keep their state.
    entry.flags = static_cast<std::uint16_t>(set ? entry.flags | bits : entry.flags & ~bits);
    std::uint8_t* record = FSLockElement(names->list, index, 0);
    if (!record)
        return lc::Fail(FSIterStatus(names->list));
    std::memcpy(record, &entry, sizeof entry);
    FSSetListChanged(names->list);
    // The result is held back until the element is released, so that a failure here does not leave
    // it locked.
    lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(names->list));
    lc::IgnoreCode(FSReleaseElement(names->list), "the entry is written");
    if (err != lc::kNoErr)
        return err;
    View v{*names};
    if ((err = OpenView(*names, &v)) != lc::kNoErr)
        return err;
    char text[kNameDisplaySize];
    FormatNameEntry(entry.flags, entry.name, text, sizeof text);
    if (!ViewRename(v, names->fixedCount + index, text))
        return lc::Fail(kErrViewRenameRefused);
    return lc::kNoErr;
}

lc::ErrCode SelectNameInList(NameList* names, const char* name, std::int32_t value)
{
    std::int32_t position = -1;
    if (lc::ErrCode err = FindNameListPos(names, name, value, &position, nullptr);
        err != lc::kNoErr)
        return err;
    // FindNameListPos reports a miss only through the position, so it is turned into an error
    // here.
    if (position < 0)
        return lc::Fail(kErrNameNotListed);
    View v{*names};
    if (lc::ErrCode err = OpenView(*names, &v); err != lc::kNoErr)
        return err;
    if (names->dialog)
        return ViewSelect(v, position) ? lc::kNoErr : lc::Fail(kErrViewSelectRefused);
    // The styles palette is selected on every call, while the colours palette is skipped when its
    // cached value already equals the wanted one. The cache is updated after the selection.
    if (names->view == kNameViewStylesPalette) {
        lc::IgnoreCode(ViewSelect(v, position) ? lc::kNoErr : lc::kErrRefused, "never refuses");
        CachedStylesPaletteValue() = value;
    } else if (names->view == kNameViewColorsPalette && CachedColorsPaletteValue() != value) {
        lc::IgnoreCode(ViewSelect(v, position) ? lc::kNoErr : lc::kErrRefused, "never refuses");
        CachedColorsPaletteValue() = value;
    }
    return lc::kNoErr;
}

// Clears the selection by selecting row -1. For a palette the cached value becomes unknown again,
// so the next SelectNameInList really selects, even for the value that was selected before.
lc::ErrCode SelectNoneInNameList(NameList* names)
{
    if (!names)
        return lc::Fail(kErrNameArgument);
    View v{*names};
    if (lc::ErrCode err = OpenView(*names, &v); err != lc::kNoErr)
        return err;
    if (names->dialog)
        return ViewSelect(v, -1) ? lc::kNoErr : lc::Fail(kErrViewSelectRefused);
    if (names->view == kNameViewStylesPalette || names->view == kNameViewColorsPalette) {
        lc::IgnoreCode(ViewSelect(v, -1) ? lc::kNoErr : lc::kErrRefused, "never refuses");
        (names->view == kNameViewStylesPalette ? CachedStylesPaletteValue()
                                               : CachedColorsPaletteValue()) =
            kPaletteValueUnknown;
    }
    return lc::kNoErr;
}

// The reverse of FindNameListPos: with 2 fixed rows, row 1 is answered from fixedValues and row 5
// from store index 3. A negative row or one past the end gives -1 with kNoErr, so callers have to
// check the value as well as the code.
lc::ErrCode GetNameListValue(const NameList* names, std::int32_t position, std::int32_t* value)
{
    if (!names || !value)
        return lc::Fail(kErrNameArgument);
    *value = -1;
    if (position < 0)
        return lc::kNoErr;
    if (position < names->fixedCount && position < kMaxFixedNames) {
        *value = names->fixedValues[position];
        return lc::kNoErr;
    }
    const std::int32_t index = position - names->fixedCount;
    if (index >= CountOf(names->list))
        return lc::kNoErr;
    NameEntry entry;
    if (lc::ErrCode err = ReadEntry(names->list, index, &entry); err != lc::kNoErr)
        return err;
    *value = entry.value;
    return lc::kNoErr;
}

lc::ErrCode GetSelectedNameValue(const NameList* names, std::int32_t* value)
{
    if (!names || !value)
        return lc::Fail(kErrNameArgument);
    *value = -1;
    if (!names->dialog && names->view < 0)
        return lc::Fail(kErrNoViewSelection);
    // Views other than the two palettes are turned away here, because OpenView would leave the
    // palette services null for them and the call below uses them without a test.
    if (!names->dialog && names->view != kNameViewStylesPalette &&
        names->view != kNameViewColorsPalette)
        return lc::Fail(kErrNameArgument);
    View v{*names};
    if (lc::ErrCode err = OpenView(*names, &v); err != lc::kNoErr)
        return err;
    const std::int32_t position =
        names->dialog ? v.shell->dlgListGetSel(names->dialog, names->view)
                      : v.palettes->getPaletteSelection(PaletteKind(*names));
    // A negative selection needs no case of its own, since GetNameListValue answers -1 for it.
    return GetNameListValue(names, position, value);
}
