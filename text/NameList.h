// Sorted name lists and the views they are shown in.
//
// A name list is a store list of NameEntry records (store/StyleRecord.h, type 23): a style key
// or a colour number under a name. Fixed entries (kNameEntryFixed) stand first in the order they
// were put there; the others stay sorted by CompareNames
// (store/StyleRecord.h). A NameList binds one such store list
// to one view -- a list control of a dialog, the styles palette together with the style menu, or
// the colours palette -- and keeps the view's rows in step with the list's entries:
//
//   NameList names;
//   NameEntry none{kNameEntryFixed, -1, "..."};
//   err = InitNameList(&names, dialog, 8, styleNames, &none, 1);   // list item 8 of a dialog
//   err = AddNameListItem(&names, "Body", key, 0);
//   err = SelectNameInList(&names, nullptr, key);
//
// View position p below the fixed count is fixed entry p, otherwise store entry p - fixed count.
// The rows of the palettes and the style menu are reached through the shell's and the palettes'
// service tables; a dialog's list control through the shell's dialog-list entries.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "store/StyleRecord.h"

#include <cstddef>
#include <cstdint>

struct DialogContext;

// The views of a NameList without a dialog (with one, the view number is its list item).
inline constexpr std::int16_t kNameViewColorsPalette = 0;
inline constexpr std::int16_t kNameViewStylesPalette = 1;   // with the style menu
inline constexpr std::int16_t kNameViewNone = 2;            // only the store entries change
// The palette kinds of the palettes' row operations.
inline constexpr std::int16_t kPaletteKindStyles = 1;
inline constexpr std::int16_t kPaletteKindColors = 2;

inline constexpr std::int16_t kMaxFixedNames = 3;
inline constexpr std::int32_t kMaxNameViewRows = 32767;
// A cached palette selection that says nothing is known.
inline constexpr std::int32_t kPaletteValueUnknown = -6;
// The longest display string: "[" name "*" "+" "]" and the NUL.
inline constexpr std::size_t kNameDisplaySize = kStyleNameSize + 4;

inline constexpr lc::ErrCode kErrTooManyNames = 5424;
inline constexpr lc::ErrCode kErrNameArgument = 5507;
inline constexpr lc::ErrCode kErrNameEntryExists = 5510;
inline constexpr lc::ErrCode kErrTooManyFixedNames = 5512;
inline constexpr lc::ErrCode kErrNameNotListed = 5513;
inline constexpr lc::ErrCode kErrViewInsertRefused = 6501;
inline constexpr lc::ErrCode kErrViewDeleteRefused = 6502;
inline constexpr lc::ErrCode kErrViewRenameRefused = 6503;
inline constexpr lc::ErrCode kErrViewSelectRefused = 6504;
// The two codes below are 16-bit results: the value not among the store entries (5511), and a
// view that has no selection to read (5507, the same code as a missing argument).
inline constexpr lc::ErrCode kErrNameValueMissing = 5511;
inline constexpr lc::ErrCode kErrNoViewSelection = 5507;

struct NameList {
    DialogContext* dialog = nullptr;   // null: the view is not a dialog list
    std::int16_t view = kNameViewNone;
    HSTORELIST list = 0;               // the store list of NameEntry records
    std::int16_t fixedCount = 0;       // 0 .. kMaxFixedNames
    std::int32_t fixedValues[kMaxFixedNames] = {-1, -1, -1};
    std::int16_t word0 = 0;
};

// The display string of an entry: "[" for a fixed entry, the name, "*", "+", "]" by its flags,
// into out[0 .. size), NUL-terminated.
void FormatNameEntry(std::uint16_t flags, const char* name, char* out, std::size_t size);

// Empties the view (redraw off while it is filled), shows the fixed entries and then every store
// entry in list order. kErrTooManyFixedNames for more than kMaxFixedNames fixed entries.
[[nodiscard]] lc::ErrCode InitNameList(NameList* names, DialogContext* dialog, std::int16_t view,
                                       HSTORELIST list, const NameEntry* fixed,
                                       std::int16_t fixedCount);

// The entry of that name: a linear search over the leading fixed entries, then a binary search
// over the sorted rest. *index is its index, or where it would be inserted when absent (*found
// false; *entry, which may be null, is then left as it was).
[[nodiscard]] lc::ErrCode FindNameEntry(HSTORELIST list, const char* name, std::int32_t* index,
                                        NameEntry* entry, bool* found);
// As FindNameEntry, going on over the entries of equal name until one has the value.
[[nodiscard]] lc::ErrCode FindNameEntryWithValue(HSTORELIST list, const char* name,
                                                 std::int32_t value, std::int32_t* index,
                                                 NameEntry* entry, bool* found);
// Inserts {flags, value, name}: a fixed entry at index 0, others at their sorted place; *index
// (may be null) where it went. kErrNameEntryExists when that name has that value already.
[[nodiscard]] lc::ErrCode InsertNameEntry(HSTORELIST list, const char* name, std::int32_t value,
                                          std::uint16_t flags, std::int32_t* index);
// The value of the entry of that name. kErrNameArgument when an out argument is missing.
[[nodiscard]] lc::ErrCode FindNameValue(HSTORELIST list, const char* name, bool* found,
                                        std::int32_t* value);

// Adds the entry to the store list and its row to the view at fixed count + its index.
// kErrTooManyNames when the rows would pass kMaxNameViewRows; when the view refuses the row
// (kErrViewInsertRefused) the entry is taken out again.
[[nodiscard]] lc::ErrCode AddNameListItem(NameList* names, const char* name, std::int32_t value,
                                          std::uint16_t flags);
// The view position of a value: by name and value when a name is given, else among the fixed
// values first and then over the store entries. *position -1 when not found; *entry (may be
// null) the store entry found.
[[nodiscard]] lc::ErrCode FindNameListPos(const NameList* names, const char* name,
                                          std::int32_t value, std::int32_t* position,
                                          NameEntry* entry);
// Removes the row and the store entry of the value. kErrNameValueMissing when no store entry
// has it; kErrViewDeleteRefused when the view refuses.
[[nodiscard]] lc::ErrCode DeleteNameListItem(NameList* names, std::int32_t value);
// Sets (or clears) entry flag bits of the value's entry and shows the row again with them.
// kErrNameNotListed when the value is not listed; kErrViewRenameRefused when the view refuses.
[[nodiscard]] lc::ErrCode SetNameListFlags(NameList* names, std::int32_t value,
                                           std::uint16_t bits, bool set);
// Selects the row of (name, value) in the view; kErrNameNotListed when it is not there,
// kErrViewSelectRefused when a dialog list refuses. The styles palette's and the colours
// palette's selections are cached (CachedStylesPaletteValue, CachedColorsPaletteValue).
[[nodiscard]] lc::ErrCode SelectNameInList(NameList* names, const char* name, std::int32_t value);
[[nodiscard]] lc::ErrCode SelectNoneInNameList(NameList* names);
// The value at a view position: a fixed value, or the value of store entry position - fixed
// count; -1 beyond the end.
[[nodiscard]] lc::ErrCode GetNameListValue(const NameList* names, std::int32_t position,
                                           std::int32_t* value);
// The value at the view's selected position. kErrNoViewSelection for a negative view number
// without a dialog, kErrNameArgument for a view that has no selection to read.
[[nodiscard]] lc::ErrCode GetSelectedNameValue(const NameList* names, std::int32_t* value);

// The cached selections of the styles palette and the colours palette (kPaletteValueUnknown:
// nothing known). Every row inserted or deleted in any view resets both.
std::int32_t& CachedStylesPaletteValue();
std::int32_t& CachedColorsPaletteValue();
