// The colours of another open publication brought into the current one.
//
//   SetColorClashQuestion(&AskUser);     // dialog 79's keep / replace / replace all / keep all
//   err = MergeOtherPubColors(other.store, other.settings.colorListId, colors, inks, &names);
//
// Each live colour of the other list is added by name without counting a use (AddNamedColor):
// a new name is added, a fixed entry only marked, and a name listed with another definition
// is kept or replaced as the name-clash question answers; the remembered answers are cleared
// first. A tint comes in after the colours and is based on the colour of its base's name here.
// The tint chains are flattened afterwards.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <cstdint>

struct NameList;

// The other list's chains are checked before anything is added: a damaged list
// (kErrColorListDamaged) changes nothing. All or nothing: when a store operation fails part
// way, the colours added leave the list and the name index again and every replaced or
// re-based record is written back as it was. The store's codes.
[[nodiscard]] lc::ErrCode MergeOtherPubColors(HSTORE otherStore, std::int16_t otherColorListId,
                                              HSTORELIST colors, HSTORELIST inks,
                                              NameList* names);
