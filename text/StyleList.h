// Looking up styles in a publication's style list and settling the styles flagged new
// (store/StyleRecord.h gives the records' layout).
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "store/StyleRecord.h"

#include <cstddef>
#include <cstdint>

// *index the first style in list order whose name equals `name` and that is not removed, -1
// when there is none. kNoErr, or the list's iteration status when a record cannot be read.
[[nodiscard]] lc::ErrCode FindStyleByName(HSTORELIST styles, const char* name,
                                          std::int32_t* index);
// Clears the new flag of every style, marking the records changed.
[[nodiscard]] lc::ErrCode ClearNewStyleFlags(HSTORELIST styles);
// Adds {flags, key, name} for every style flagged new (and not removed) to `names`, in name
// order after the fixed entries; a name already there with the same key is not added twice.
[[nodiscard]] lc::ErrCode AddNewStylesToNameList(HSTORELIST styles, HSTORELIST names,
                                                 std::uint16_t flags);
