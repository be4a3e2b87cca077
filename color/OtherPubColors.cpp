// Colours of another publication (OtherPubColors.h).
#include "color/OtherPubColors.h"

#include "color/ColorList.h"
#include "color/TintChains.h"

#include "store/StoreLists.h"
#include "text/NameList.h"

#include <cstring>

namespace {

// Either bit alone rules a record out, so a slot marked as removed is passed over just like a free
// one.
bool IsLive(const ColorRecord& r)
{
    return (r.flags & (kColorFreeSlot | kColorRemoved)) == 0;
}

// The index in `colors` of the colour named as `name`, -1 when there is none.
lc::ErrCode IndexHere(HSTORELIST colors, NameList* names, const char* name, std::int32_t* index)
{
    *index = -1;
    // With a name index the value kept under the name is the colour's index. Without one the
    // stored records are searched and the first live match wins. A missing name is no error: the
    // code is kNoErr and *index stays -1.
    if (names && names->list) {
        bool found = false;
        std::int32_t value = -1;
        if (lc::ErrCode err = FindNameValue(names->list, name, &found, &value); err != lc::kNoErr)
            return err;
        if (found)
            *index = value;
        return lc::kNoErr;
    }
    ColorTable table;
    if (lc::ErrCode err = LoadColorTable(colors, &table); err != lc::kNoErr)
        return err;
    // The comparison stops at the field's size, so a name that fills the whole field without a
    // terminator is still compared within bounds.
    for (std::size_t k = 0; k < table.size(); ++k)
        if (IsLive(table[k]) && std::strncmp(table[k].name, name, sizeof table[k].name) == 0) {
            *index = static_cast<std::int32_t>(k);
            break;
        }
    return lc::kNoErr;
}

// After a merge that failed part way: the names of the colours it added leave the index (and
// the palette's rows), the records it appended go, and every other record is written back as
// it was in `before`.
void RestoreColors(HSTORELIST colors, NameList* names, const ColorTable& before)
{
    ColorTable now;
    if (LoadColorTable(colors, &now) != lc::kNoErr)
        return;
    // With 10 records before, slot 4 of them free, and a merge that filled slot 4 and appended
    // two, the names at 4, 10 and 11 are deleted. This runs while the indexes still match the
    // records, before the appended ones are cut off.
    for (std::size_t k = 0; k < now.size(); ++k) {
        const bool added = k >= before.size() ||
                           ((before[k].flags & kColorFreeSlot) != 0 && IsLive(now[k]));
        if (added && names && names->list)
            lc::IgnoreCode(DeleteNameListItem(names, static_cast<std::int32_t>(k)),
                           "the merge's code answers");
    }
    if (now.size() > before.size()) {
        const auto extra = static_cast<std::int32_t>(now.size() - before.size());
        if (FSChangeElements(colors, 1, static_cast<std::int32_t>(before.size()), extra, 0, 0) !=
            lc::kNoErr)
            return;
        FSSetListChanged(colors);
        // Brings `now` to the length of `before`, so that the two tables line up record by record
        // for the write-back.
        now.resize(before.size());
    }
    lc::IgnoreCode(StoreColorTable(colors, now, before), "the merge's code answers");
}

}  // namespace

lc::ErrCode MergeOtherPubColors(HSTORE otherStore, std::int16_t otherColorListId,
                                HSTORELIST colors, HSTORELIST inks, NameList* names)
{
    HSTORELIST other = 0;
    if (lc::ErrCode err = OpenStoreList(otherStore, otherColorListId, 0, &other);
        err != lc::kNoErr)
        return err;
    ColorTable source;
    lc::ErrCode err = LoadColorTable(other, &source);
    // Closed before the load's code is looked at, so both outcomes release the list. The merge
    // then works from the copy in `source`.
    lc::IgnoreCode(CloseStoreList(&other), "read only");
    if (err != lc::kNoErr)
        return err;
    // A damaged list brings in nothing.
    {
        // Only the error codes of this trial matter; the flattened copy is dropped and `source`
        // keeps its own chains. The tint pass indexes `source` by tintBase without a bounds test
        // and relies on this check.
        ColorTable check = source;
        if (err = FlattenTintChainsIn(&check); err != lc::kNoErr)
            return err;
        if (err = RecomputeTintsIn(&check); err != lc::kNoErr)
            return err;
    }
    // Taken before the first change, since RestoreColors can only go back to what this table
    // holds.
    ColorTable before;
    if (err = LoadColorTable(colors, &before); err != lc::kNoErr)
        return err;
    SetReplaceAllAnswer(false);
    SetKeepAllAnswer(false);
    // Pass 0 adds the plain colours and pass 1 the tints, because a tint's base is looked up by
    // name among the colours already here.
    for (int pass = 0; pass < 2 && err == lc::kNoErr; ++pass) {
        const bool tints = pass == 1;
        for (std::size_t k = 0; k < source.size() && err == lc::kNoErr; ++k) {
            ColorRecord r = source[k];
            if (!IsLive(r) || ((r.flags & kColorIsTint) != 0) != tints)
                continue;
            if (tints) {
                char baseName[sizeof r.name] = {};
                std::memcpy(baseName, source[r.tintBase].name, sizeof baseName - 1);
                std::int32_t base = -1;
                if (err = IndexHere(colors, names, baseName, &base); err != lc::kNoErr)
                    break;
                if (base < 0)
                    continue;   // its base was not brought in: nothing to tint
                // The stored base is an index in the other list: a base at 5 there may be at 12
                // here.
                r.tintBase = static_cast<std::uint16_t>(base);
            }
            // The use count and these two marks describe the other publication, so the copy enters
            // without them.
            r.useCount = 0;
            r.flags &= static_cast<std::uint16_t>(~(kColorReferenced | kColorFromGraphic));
            err = AddNamedColor(colors, inks, names, r, false, true);
        }
    }
    // The loops end on an error without returning, so these answers are cleared after a failed
    // merge too.
    SetReplaceAllAnswer(false);
    SetKeepAllAnswer(false);
    if (err == lc::kNoErr)
        err = FlattenTintChains(colors);
    // A failed flattening also undoes the merge, and the code returned is that first failure's.
    if (err != lc::kNoErr)
        RestoreColors(colors, names, before);
    return err;
}
