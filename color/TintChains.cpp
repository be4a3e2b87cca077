// Tint chains and removed-colour chains of a colour list (TintChains.h).
#include "color/TintChains.h"

#include "color/ColorList.h"

#include "store/StoreLists.h"

#include <algorithm>
#include <cstring>

namespace {

// A tint factor of 0xFFFF stands for the whole colour; the scaling below divides by it.
constexpr std::uint32_t kFull = 0xFFFF;

bool IsTint(const ColorRecord& r)
{
    return (r.flags & kColorIsTint) != 0;
}

bool IsLive(const ColorRecord& r)
{
    return (r.flags & (kColorFreeSlot | kColorRemoved)) == 0;
}

// Reads the i-th 16-bit value out of the component bytes. The copy through memcpy avoids a
// misaligned access, and SetComponent is its counterpart.
std::uint16_t Component(const ColorRecord& r, int i)
{
    std::uint16_t v = 0;
    std::memcpy(&v, r.components + 2 * i, sizeof v);
    return v;
}

void SetComponent(ColorRecord* r, int i, std::uint16_t v)
{
    std::memcpy(r->components + 2 * i, &v, sizeof v);
}

// Rounds to nearest by adding half the divisor: factor 32768 on 1000 gives (32768000 + 32767) /
// 65535 = 500. With factor at most 0xFFFF the largest sum is 4294868992, which still fits 32 bits;
// a larger factor could overflow.
std::uint16_t Scale(std::uint32_t factor, std::uint16_t v)
{
    return static_cast<std::uint16_t>((factor * v + 0x7FFF) / kFull);
}

void LightenBytes(std::uint8_t* rgb, std::uint16_t percent)
{
    for (int i = 0; i < 3; ++i)
        rgb[i] = LightenForTint(rgb[i], percent);
}

}  // namespace

// The element size is checked first because the read copies whole stored records into ColorRecord
// memory. An empty list gives an empty table without a read, and *table is replaced only after the
// read succeeded.
lc::ErrCode LoadColorTable(HSTORELIST colors, ColorTable* table)
{
    if (!table || FSGetListElementSize(colors) != sizeof(ColorRecord))
        return lc::Fail(lc::kErrRefused);
    ColorTable loaded(FSGetListElementCount(colors));
    if (!loaded.empty())
        if (lc::ErrCode err = FSReadBytes(colors, 0, static_cast<std::uint32_t>(loaded.size()),
                                          loaded.data());
            err != lc::kNoErr)
            return err;
    *table = std::move(loaded);
    return lc::kNoErr;
}

namespace {

// The lock is released even when marking the block modified fails, and that failure is the code
// returned. By then the new bytes are already in the element, so a failure here does not mean the
// record is unchanged.
lc::ErrCode WriteColorRecord(HSTORELIST colors, std::size_t i, const ColorRecord& record)
{
    std::uint8_t* at = FSLockElement(colors, static_cast<std::int32_t>(i), 0);
    if (!at)
        return FSIterStatus(colors);
    std::memcpy(at, &record, sizeof(ColorRecord));
    FSSetListChanged(colors);
    const lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(colors));
    lc::IgnoreCode(FSReleaseElement(colors), "the lock taken above");
    return err;
}

}  // namespace

// Records are matched by position, so both tables and the list must have the same length; this is
// checked before the first write.
lc::ErrCode StoreColorTable(HSTORELIST colors, const ColorTable& before, const ColorTable& table)
{
    if (before.size() != table.size() || FSGetListElementCount(colors) != table.size())
        return lc::Fail(lc::kErrRefused);
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (std::memcmp(&before[i], &table[i], sizeof(ColorRecord)) == 0)
            continue;
        // The undo loop runs up to and including record i, because WriteColorRecord can fail after
        // it has copied the bytes. Records equal in both tables were not written and are skipped
        // there too.
        if (lc::ErrCode err = WriteColorRecord(colors, i, table[i]); err != lc::kNoErr) {
            // A removal or an edit changes several records together (a colour and the tints
            // on it): the ones written so far go back, so no tint is left on a removed base.
            for (std::size_t k = 0; k <= i; ++k)
                if (std::memcmp(&before[k], &table[k], sizeof(ColorRecord)) != 0)
                    lc::IgnoreCode(WriteColorRecord(colors, k, before[k]),
                                   "the first failure is answered");
            return err;
        }
    }
    return lc::kNoErr;
}

// Walks from the tint to its base, multiplying the factors in 16-bit fixed point: two tints of
// 32768 in a row give 65535, then 32768, then 16384. A chain without a loop passes through each
// record at most once, so reaching table.size() steps proves a loop, even for a tint that names
// itself. The outputs are written only on success.
lc::ErrCode ResolveTintChainIn(const ColorTable& table, std::int32_t index, std::int32_t* base,
                               std::uint16_t* factor)
{
    if (!base || !factor || index < 0 || static_cast<std::size_t>(index) >= table.size())
        return lc::Fail(lc::kErrRefused);
    std::uint32_t f = kFull;
    std::int32_t at = index;
    // A chain longer than the list has records goes round a loop.
    for (std::size_t steps = 0; IsTint(table[at]); ++steps) {
        if (steps >= table.size())
            return lc::Fail(kErrColorListDamaged);
        f = (f * table[at].tintFactor + 0x7FFF) / kFull;
        const std::int32_t next = table[at].tintBase;
        if (static_cast<std::size_t>(next) >= table.size())
            return lc::Fail(kErrColorListDamaged);
        at = next;
    }
    *base = at;
    *factor = static_cast<std::uint16_t>(f);
    return lc::kNoErr;
}

// Reads the whole list on each call; a caller with many colours to resolve does better to load one
// table and use ResolveTintChainIn.
lc::ErrCode ResolveTintChain(HSTORELIST colors, std::int32_t index, std::int32_t* base,
                             std::uint16_t* factor)
{
    ColorTable table;
    if (lc::ErrCode err = LoadColorTable(colors, &table); err != lc::kNoErr)
        return err;
    return ResolveTintChainIn(table, index, base, factor);
}

// The factor must be the product along the whole chain and the base the record at its end. The
// tint keeps its own name, tintBase and tintFactor, so the chain can be resolved again later.
void ApplyTintToRecord(const ColorRecord& base, std::uint16_t factor, ColorRecord* tint)
{
    // The byte lightening works in whole percent: factor 32768 gives (3276800 + 32768) / 65535 =
    // 50, and 65535 gives 100.
    const std::uint16_t percent = static_cast<std::uint16_t>((factor * 100u + 0x8000) / kFull);
    // Only the kind bits come from the base; the tint's other flag bits stay as they are.
    tint->flags = static_cast<std::uint16_t>((tint->flags & ~kColorKindMask) |
                                             (base.flags & kColorKindMask));
    tint->model = base.model;
    tint->engineId = base.engineId;
    // The base's bytes are copied before the switch because LightenBytes works in place. A model
    // without a case below keeps these copied components unscaled.
    std::memcpy(tint->components, base.components, sizeof tint->components);
    std::memcpy(tint->screenRgb, base.screenRgb, sizeof tint->screenRgb);
    std::memcpy(tint->outputRgb, base.outputRgb, sizeof tint->outputRgb);
    for (int i = 0; i < 4; ++i) {
        tint->definitionCmyk[i] = Scale(factor, base.definitionCmyk[i]);
        tint->separationCmyk[i] = Scale(factor, base.separationCmyk[i]);
    }
    switch (base.model) {
    case kColorModelCmyk:
        for (int i = 0; i < 4; ++i)
            SetComponent(tint, i, Scale(factor, Component(base, i)));
        break;
    case kColorModelLab: {
        // The share of the way to white is x: factor 65535 gives 0 and leaves the base as it is,
        // factor 0 gives 1 and ends at 255, 128, 128. At factor 32768 a first component of 100
        // becomes 177, the fraction being cut off.
        const double x = 1.0 - static_cast<double>(factor) / kFull;
        const auto toward = [x](std::uint8_t v, double target) {
            return static_cast<std::uint8_t>(v + x * (target - v));
        };
        tint->components[0] = toward(base.components[0], 255.0);
        tint->components[1] = toward(base.components[1], 128.0);
        tint->components[2] = toward(base.components[2], 128.0);
        break;
    }
    case kColorModelRgbLike:
    case kColorModelRgb:
        LightenBytes(tint->components, percent);
        break;
    default:
        break;
    }
    LightenBytes(tint->screenRgb, percent);
    LightenBytes(tint->outputRgb, percent);
}

// Works on a copy that replaces *table only at the end, so a damaged chain found halfway leaves
// the caller's table untouched. Tints that are removed or in free slots are not worked out.
lc::ErrCode RecomputeTintsIn(ColorTable* table)
{
    if (!table)
        return lc::Fail(lc::kErrRefused);
    ColorTable worked = *table;
    for (std::size_t i = 0; i < worked.size(); ++i) {
        if (!IsTint(worked[i]) || !IsLive(worked[i]))
            continue;
        std::int32_t base = 0;
        std::uint16_t factor = 0;
        // Every chain is read from the table as it was, so that the order of the walk does
        // not matter.
        if (lc::ErrCode err = ResolveTintChainIn(*table, static_cast<std::int32_t>(i), &base,
                                                 &factor);
            err != lc::kNoErr)
            return err;
        ApplyTintToRecord((*table)[base], factor, &worked[i]);
    }
    *table = std::move(worked);
    return lc::kNoErr;
}

// With 9 replaced by 7, 7 replaced by 5 and 5 not removed, both 9 and 7 end up naming 5. Chains
// are read from the untouched table while results go to the copy, so the order of the records does
// not matter.
lc::ErrCode FlattenTintChainsIn(ColorTable* table)
{
    if (!table)
        return lc::Fail(lc::kErrRefused);
    ColorTable worked = *table;
    const std::size_t count = worked.size();
    for (std::size_t i = 0; i < count; ++i) {
        const ColorRecord& r = (*table)[i];
        if (!(r.flags & kColorRemoved) || r.replacedBy == kBlackColor)
            continue;
        std::uint32_t at = r.replacedBy;
        // Followed while the colour it names is removed too; a chain longer than the list
        // goes round a loop.
        for (std::size_t steps = 0;; ++steps) {
            // The range is tested before the index is used. A loop of removed colours never meets
            // the break below, so the step count ends it.
            if (at >= count || steps >= count)
                return lc::Fail(kErrColorListDamaged);
            if (!((*table)[at].flags & kColorRemoved))
                break;
            at = (*table)[at].replacedBy;
        }
        worked[i].replacedBy = static_cast<std::uint16_t>(at);
    }
    *table = std::move(worked);
    return lc::kNoErr;
}

namespace {

// Loads the list, runs `step` on a copy, and writes back what it changed.
template <typename Step>
lc::ErrCode RunOnList(HSTORELIST colors, Step step)
{
    ColorTable before;
    if (lc::ErrCode err = LoadColorTable(colors, &before); err != lc::kNoErr)
        return err;
    // The loaded table is kept beside the working copy because StoreColorTable needs it to find
    // the changed records and to undo a failed write. A failing step returns before anything is
    // written.
    ColorTable table = before;
    if (lc::ErrCode err = step(&table); err != lc::kNoErr)
        return err;
    return StoreColorTable(colors, before, table);
}

}  // namespace

lc::ErrCode RecomputeTints(HSTORELIST colors)
{
    return RunOnList(colors, RecomputeTintsIn);
}

lc::ErrCode FlattenTintChains(HSTORELIST colors)
{
    return RunOnList(colors, FlattenTintChainsIn);
}

// The outputs start at their failure values and receive the id and handle only at the end, so a
// caller does not see the id of a list deleted again. Without copy the new list is closed here,
// and a failure of that close also deletes it.
lc::ErrCode CopyRecordList(HSTORELIST source, HSTORE store, std::int16_t* listId,
                           HSTORELIST* copy)
{
    if (!listId)
        return lc::Fail(lc::kErrRefused);
    *listId = -1;
    if (copy)
        *copy = 0;
    std::int16_t id = -1;
    if (lc::ErrCode err = NewStoreList(store, FSGetListType(source), &id); err != lc::kNoErr)
        return err;
    HSTORELIST list = 0;
    lc::ErrCode err = OpenStoreList(store, id, 1, &list);
    const std::uint32_t count = FSGetListElementCount(source);
    if (err == lc::kNoErr && count != 0)
        err = FSChangeElements(source, 2, 0, count, list, -2);
    if (err == lc::kNoErr && !copy)
        err = CloseStoreList(&list);
    if (err != lc::kNoErr) {
        lc::IgnoreCode(CloseStoreList(&list), "the first failure is answered");
        lc::IgnoreCode(DeleteStoreList(store, &id), "the first failure is answered");
        return err;
    }
    *listId = id;
    if (copy)
        *copy = list;
    return lc::kNoErr;
}
