// What every service table shares: the code of a table not registered, asking for several
// tables at once, and the registry's lists of the entries of every table. Each table has its
// own header beside this one (store/services/ToolsServices.h, ...) declaring its struct and its
// pair of calls:
//   RegisterServices(const ToolsServices&): copies the table in; kErrRefused, the registration
//     unchanged, when an entry is null. A second registration of the same table replaces the
//     first.
//   GetServices(const ToolsServices**): *table the registered copy (valid until the next
//     registration or UnregisterAllServices); kErrServiceMissing, through lc::Fail, and *table
//     null while the table is not registered.
// The convention these follow is in store/Services.h, which includes every table.
#pragma once

#include "platform/base/ErrCode.h"

#include <vector>

// A table asked for that its folder has not registered.
inline constexpr lc::ErrCode kErrServiceMissing = -501;

// Several tables at once, in the order given: the first one missing answers
// kErrServiceMissing (the tables before it are set, the rest left as they are). Each table's
// header must be included.
//   if (lc::ErrCode err = GetServices(&tools, &shell); err != lc::kNoErr) return err;
template <typename First, typename Second, typename... Rest>
[[nodiscard]] lc::ErrCode GetServices(const First** first, const Second** second,
                                      const Rest**... rest)
{
    if (lc::ErrCode err = GetServices(first); err != lc::kNoErr)
        return err;
    return GetServices(second, rest...);
}

// Drops every registration: shutdown, and tests between cases.
void UnregisterAllServices();

// The lists below walk the tables in the order store/Services.h includes them.

// One entry of a table that is not registered: the folder that provides the table (as the
// source tree names it, "tools", "platform/fontmap") and the entry's name.
struct MissingService {
    const char* provider;
    const char* entry;
};
// Every entry of every table not registered, table by table.
[[nodiscard]] std::vector<MissingService> ListUnregisteredServices();

// One entry of a table: the folder that provides it, the entry's name, and its function as a
// plain pointer, to compare with the same entry of another table (null when missing).
struct ServiceEntry {
    const char* provider;
    const char* entry;
    void (*function)();
};
// Every entry of every registered table, table by table.
[[nodiscard]] std::vector<ServiceEntry> ListRegisteredServices();
// The entries of `table` (any table of store/services) in the order of its struct; the
// provider is the folder that registers that table.
template <typename Table>
[[nodiscard]] std::vector<ServiceEntry> ServiceEntriesOf(const Table& table);
