/*
 * Holds a publication's hyperlink items in one ordered list and keeps the links between them
 * two-sided, each partner pointing at the other without owning it. The list owns the items, while
 * one index by id and one by source point into it, so a change of either value has to pass through
 * the context. Removal moves an item to a second list with its neighbours and partners noted as
 * ids, from which it can be put back. Links read as ids become pointers in one later pass, once
 * the items they name are in the list.
 */
#include "hyperlinks/HyperContent.h"

#include "foundation/ResourceStrings.h"
#include "platform/store/Store.h"

#include <unordered_map>

#include <algorithm>
#include <iterator>
#include <cstdio>

// The table's position gives the string: 25000 at index 0 gives 7702, 25003 at index 3 gives 7705,
// and 25400 at index 11 gives 7713. A code outside the table gets the general string 7701.
std::uint32_t HyperContentMessageId(lc::ErrCode code)
{
    // The codes in the order of their strings, from 7702 on.
    static constexpr lc::ErrCode kCodes[] = {
        25000, 25001, 25002, 25003, 25100, 25101, 25102, 25200, 25201, 25300, 25301, 25400, 25401,
        25402, 25403, 25404, 25405, 25406, 25407, 25408, 25409, 25410, 25411, 25412, 25500, 25501,
        25502, 25503, 25504, 25505, 25506, 25507, 25508, 25509, 25600, 25601, 25602, 25603};
    // A code added or dropped without its string shifts the ones after it; the check ties the
    // table's length to the 38 strings 7702 to 7739.
    static_assert(std::size(kCodes) == 7739 - 7702 + 1);
    for (std::size_t i = 0; i < std::size(kCodes); ++i)
        if (kCodes[i] == code)
            return static_cast<std::uint32_t>(7702 + i);
    return 7701;
}

// The comparison is byte for byte, so names that differ only in case are different names, both in
// a lookup and when a default name is tested for being free.
bool SameItemName(const std::string& a, const std::string& b)
{
    return a == b;
}

// ---- Items ------------------------------------------------------------------------------------

HcmItem::~HcmItem()
{
    // Partners hold plain pointers to this item, so it has to leave their lists before its memory
    // goes, locked or not.
    lc::IgnoreCode(UnlinkAll(true), "a forced unlink of every partner cannot be refused");
}

bool HcmItem::IsLinkedTo(const HcmItem* other) const
{
    return std::find(m_refs.begin(), m_refs.end(), other) != m_refs.end();
}

lc::ErrCode HcmItem::LinkTo(HcmItem* other)
{
    return LinkToAfter(other, 0xFFFFFFFFu);
}

// The position applies to the other item's list only; this item's own list just grows at its end.
// With other being item 7 linked to 3 and 5, position 3 gives 3, this, 5; position 7, the other's
// own id, puts this first; an id not found puts it last.
lc::ErrCode HcmItem::LinkToAfter(HcmItem* other, std::uint32_t positionId)
{
    if (!other || other == this)
        return lc::Fail(kErrHcmBadArgument);
    // Each side is tested on its own, so linking twice adds no duplicate and an existing link
    // keeps its place, whatever position is asked for.
    if (!other->IsLinkedTo(this)) {
        std::vector<HcmItem*>& list = other->m_refs;
        auto at = list.end();
        if (positionId == other->id) {
            at = list.begin();
        } else {
            const auto after = std::find_if(list.begin(), list.end(), [positionId](HcmItem* r) {
                return r->id == positionId;
            });
            if (after != list.end())
                at = after + 1;
        }
        list.insert(at, this);
    }
    if (!IsLinkedTo(other))
        m_refs.push_back(other);
    return lc::kNoErr;
}

// Takes away one side of a link only; callers drop the other side too, or a one-way pointer would
// stay behind.
void HcmItem::Drop(const HcmItem* other)
{
    std::erase(m_refs, other);
}

lc::ErrCode HcmItem::Unlink(std::uint32_t partnerId, bool force)
{
    if (m_refs.empty())
        return kErrHcmNoLinks;
    const auto it = std::find_if(m_refs.begin(), m_refs.end(),
                                 [partnerId](HcmItem* r) { return r->id == partnerId; });
    if (it == m_refs.end())
        return kErrHcmNotFound;
    HcmItem* partner = *it;
    // A lock on either end holds the link, unless the caller forces it.
    if (!force && (linksLocked || partner->linksLocked))
        return kErrHcmLinksLocked;
    partner->Drop(this);
    Drop(partner);
    return lc::kNoErr;
}

// Without force, a lock on this item refuses the whole call, but a locked partner is just passed
// over: the result is still kNoErr and that link remains.
lc::ErrCode HcmItem::UnlinkAll(bool force)
{
    if (m_refs.empty())
        return lc::kNoErr;
    if (!force && linksLocked)
        return kErrHcmLinksLocked;
    // The loop runs over a copy because Drop erases from m_refs as it goes.
    const std::vector<HcmItem*> partners = m_refs;
    for (HcmItem* partner : partners) {
        if (!force && partner->linksLocked)
            continue;
        partner->Drop(this);
        Drop(partner);
    }
    return lc::kNoErr;
}

// ---- The context ------------------------------------------------------------------------------

void HcmContext::Index(HcmItem* item)
{
    m_byId[item->id] = item;
    m_bySource.emplace(item->source, item);
}

// Finds the entries by the item's present id and source, so it must run before either is changed.
// Several items can share a source, hence the search for this very item among them.
void HcmContext::Unindex(const HcmItem* item)
{
    m_byId.erase(item->id);
    auto [from, to] = m_bySource.equal_range(item->source);
    for (auto it = from; it != to; ++it)
        if (it->second == item) {
            m_bySource.erase(it);
            break;
        }
}

// Gives the list's size for an item that is not in the list.
std::size_t HcmContext::IndexOf(const HcmItem* item) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == item)
            return i;
    return m_items.size();
}

// Clearing the flag stays within the context; only setting it can reach the store.
void HcmContext::SetModified(bool on)
{
    if (on)
        MarkChanged();
    else
        m_modified = false;
}

void HcmContext::MarkChanged()
{
    m_modified = true;
    if (m_tellsStore)
        lc::IgnoreCode(FSMarkModified(m_publication),
                       "a store that refuses changes refuses its save as well");
}

HcmItem* HcmContext::Append(std::unique_ptr<HcmItem> item)
{
    // At the end, whatever ids the items hold (0xFFFFFFFF is an id a file may name too).
    return InsertAt(std::move(item), m_items.size());
}

// An afterId of 0 means the front of the list, and an id that is not in the list means the end.
HcmItem* HcmContext::InsertAfter(std::unique_ptr<HcmItem> item, std::uint32_t afterId)
{
    std::size_t at = m_items.size();
    if (afterId == 0) {
        at = 0;
    } else if (auto found = m_byId.find(afterId); found != m_byId.end()) {
        at = IndexOf(found->second) + 1;
    }
    return InsertAt(std::move(item), at);
}

HcmItem* HcmContext::InsertAt(std::unique_ptr<HcmItem> item, std::size_t at)
{
    // Id 0 stands for no item throughout, and a second item with the same id would take over the
    // first one's index entry. A refused item is destroyed here, since the call already owns it.
    if (!item || item->id == 0 || m_byId.contains(item->id))
        return nullptr;
    HcmItem* raw = item.get();
    RaiseNextId(raw->id);
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    Index(raw);
    MarkChanged();
    return raw;
}

// Hands the item over to the caller with its links still in place; Remove is what cuts them.
std::unique_ptr<HcmItem> HcmContext::Take(std::uint32_t id)
{
    const auto found = m_byId.find(id);
    if (found == m_byId.end())
        return nullptr;
    const std::size_t at = IndexOf(found->second);
    HcmItem* item = found->second;
    // The neighbours are noted before the erase, 0 standing for none: taking 9 out of 4, 9, 6
    // notes 4 and 6. Ids are kept rather than an index because the list may change before the item
    // returns.
    item->position = {true, at > 0 ? m_items[at - 1]->id : 0,
                      at + 1 < m_items.size() ? m_items[at + 1]->id : 0};
    Unindex(item);
    std::unique_ptr<HcmItem> taken = std::move(m_items[at]);
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(at));
    MarkChanged();
    return taken;
}

lc::ErrCode HcmContext::Remove(std::uint32_t id)
{
    std::unique_ptr<HcmItem> item = Take(id);
    if (!item)
        return kErrHcmNotFound;
    // The links are kept as ids, so that the item can come back to its partners.
    item->pendingRefIds.clear();
    // The partner ids must be read before the unlinking below, which empties the list they come
    // from.
    for (const HcmItem* partner : item->Refs())
        item->pendingRefIds.push_back(partner->id);
    lc::IgnoreCode(item->UnlinkAll(true), "forced");
    m_removed.push_back(std::move(item));
    return lc::kNoErr;
}

// Items linked to each other get their link back when restored in the reverse order of removal:
// the first one removed still noted its partner, the second had already lost the link.
lc::ErrCode HcmContext::RestoreRemoved(std::uint32_t id)
{
    const auto it = std::find_if(m_removed.begin(), m_removed.end(),
                                 [id](const std::unique_ptr<HcmItem>& r) { return r->id == id; });
    if (it == m_removed.end())
        return kErrHcmNotFound;
    std::unique_ptr<HcmItem> item = std::move(*it);
    m_removed.erase(it);
    if (m_byId.contains(item->id))
        return lc::Fail(kErrHcmBadArgument);
    const HcmPosition place = item->position;
    HcmItem* raw = nullptr;
    // The previous neighbour decides the place if it is still listed, then the next one; an item
    // that was first goes to the front, and otherwise the end is used.
    if (place.valid && place.previousId != 0 && m_byId.contains(place.previousId)) {
        raw = InsertAfter(std::move(item), place.previousId);
    } else if (place.valid && place.nextId != 0 && m_byId.contains(place.nextId)) {
        // Inserting before the next neighbour is done by inserting after the one ahead of it. If 4
        // and 9 were taken from 4, 9, 6, restoring 9 first finds 6 at index 0 and so passes 0, the
        // front.
        const std::size_t at = IndexOf(m_byId[place.nextId]);
        raw = InsertAfter(std::move(item), at == 0 ? 0 : m_items[at - 1]->id);
    } else if (place.valid && place.previousId == 0 && place.nextId != 0) {
        raw = InsertAfter(std::move(item), 0);
    } else {
        raw = Append(std::move(item));
    }
    raw->position = {};
    const std::vector<std::uint32_t> partners = std::move(raw->pendingRefIds);
    raw->pendingRefIds.clear();
    // A partner that is not in the list at this moment is skipped, and its id is not kept for
    // later.
    for (std::uint32_t partnerId : partners)
        if (auto found = m_byId.find(partnerId); found != m_byId.end())
            lc::IgnoreCode(raw->LinkTo(found->second), "both are in the list");
    return lc::kNoErr;
}

void HcmContext::DiscardRemoved()
{
    m_removed.clear();
}

// Destination-side items come first, then the rest, each group in the order of removal.
std::vector<std::uint32_t> HcmContext::RemovedOn(const LinkRef& source) const
{
    std::vector<std::uint32_t> ids;
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& item : m_removed)
            if (item->source == source && IsDestinationSide(item->kind) == (pass == 0))
                ids.push_back(item->id);
    return ids;
}

// The item must already belong to this context. It leaves the index under its old source before
// the new one is written; its id, links and place in the list do not change.
void HcmContext::SetSource(HcmItem* item, const LinkRef& source)
{
    Unindex(item);
    item->source = source;
    Index(item);
    MarkChanged();
}

lc::ErrCode HcmContext::SetId(HcmItem* item, std::uint32_t id)
{
    // Giving an item the id it already has is allowed. Live links survive a new id because they
    // are pointers, but ids noted by removed items still name the old one.
    if (id == 0 || (id != item->id && m_byId.contains(id)))
        return lc::Fail(kErrHcmBadArgument);
    Unindex(item);
    item->id = id;
    Index(item);
    RaiseNextId(id);
    return lc::kNoErr;
}

// The optional row counts the listed items ahead of the found one: with listed, unlisted, listed,
// the third item has row 1. It is -1 when the id is not found.
lc::ErrCode HcmContext::FindById(std::uint32_t id, HcmItem** out, std::int16_t* row) const
{
    if (!out || id == 0)
        return lc::Fail(kErrHcmBadArgument);
    *out = nullptr;
    if (row)
        *row = -1;
    const auto found = m_byId.find(id);
    if (found == m_byId.end())
        return kErrHcmNotFound;
    *out = found->second;
    if (row) {
        std::int16_t listedBefore = 0;
        for (const auto& item : m_items) {
            if (item.get() == found->second)
                break;
            if (item->listed)
                ++listedBefore;
        }
        *row = listedBefore;
    }
    return lc::kNoErr;
}

lc::ErrCode HcmContext::FindByName(const std::string& name, HcmItem** out) const
{
    if (!out)
        return lc::Fail(kErrHcmBadArgument);
    *out = nullptr;
    for (const auto& item : m_items)
        if (SameItemName(item->name, name)) {
            *out = item.get();
            return lc::kNoErr;
        }
    return kErrHcmNotFound;
}

lc::ErrCode HcmContext::FindListed(std::int16_t index, HcmItem** out) const
{
    if (!out || index < 0)
        return lc::Fail(kErrHcmBadArgument);
    *out = nullptr;
    std::int16_t row = 0;
    // Unlisted items do not advance the row, which makes this the counterpart of the row from
    // FindById: index 1 of listed, unlisted, listed is the third item.
    for (const auto& item : m_items)
        if (item->listed && row++ == index) {
            *out = item.get();
            return lc::kNoErr;
        }
    return kErrHcmNotFound;
}

lc::ErrCode HcmContext::FindBySource(const LinkRef& source, HcmItem** out) const
{
    return FindBySourceAndKind(source, 0, false, out);
}

// Kind 0 accepts any item on the source. Otherwise exact asks for the same kind, while a loose
// search only asks that both kinds are destination kinds or both are not.
lc::ErrCode HcmContext::FindBySourceAndKind(const LinkRef& source, std::uint32_t kind,
                                            bool exact, HcmItem** out) const
{
    if (!out)
        return lc::Fail(kErrHcmBadArgument);
    *out = nullptr;
    auto [from, to] = m_bySource.equal_range(source);
    // The first in list order among those on the source.
    std::size_t best = m_items.size();
    for (auto it = from; it != to; ++it) {
        const std::uint32_t k = it->second->kind;
        const bool matches = kind == 0 || k == kind ||
                             (!exact && IsDestinationKind(k) == IsDestinationKind(kind));
        if (matches)
            best = std::min(best, IndexOf(it->second));
    }
    if (best == m_items.size())
        return kErrHcmNotFound;
    *out = m_items[best].get();
    return lc::kNoErr;
}

// When several items of one class share the source, the last in list order is reported: hyperlinks
// 5 and then 8 give 8, whereas FindBySource gives the first item. Classes with no item stay 0.
lc::ErrCode HcmContext::ClassifySource(const LinkRef& source, std::uint32_t* destination,
                                       std::uint32_t* hyperlink, std::uint32_t* stor) const
{
    if (!destination || !hyperlink || !stor)
        return lc::Fail(kErrHcmBadArgument);
    *destination = *hyperlink = *stor = 0;
    bool any = false;
    for (const auto& item : m_items) {
        if (!(item->source == source))
            continue;
        any = true;
        if (IsDestinationKind(item->kind))
            *destination = item->id;
        else if (IsHyperlinkKind(item->kind))
            *hyperlink = item->id;
        else if (IsStorKind(item->kind))
            *stor = item->id;
    }
    return any ? lc::kNoErr : kErrHcmNotFound;
}

std::vector<std::uint32_t> HcmContext::ItemsOfStory(std::int32_t storyId) const
{
    std::vector<std::uint32_t> ids;
    // Only the source's kind and key are compared, so items whose source id is -1 are included.
    for (const auto& item : m_items)
        if (item->source.kind == kHcmTextSource && item->source.key == storyId)
            ids.push_back(item->id);
    return ids;
}

void HcmContext::RaiseNextId(std::uint32_t above)
{
    // With the next id at 5, an item 12 raises it to 13, and an item 3 leaves it alone. The
    // highest id is left out because adding 1 would wrap to 0.
    if (above != 0xFFFFFFFFu && above >= m_nextId)
        m_nextId = above + 1;
}

// The id is not reserved: until an item takes it, another call gives the same one. Ids of removed
// items count as used, so that those items can come back under them.
std::uint32_t HcmContext::NextFreeId()
{
    // Ids stay unique: the search goes on past any run of ids in use.
    const auto removed = [this](std::uint32_t id) {
        return std::any_of(m_removed.begin(), m_removed.end(),
                           [id](const std::unique_ptr<HcmItem>& r) { return r->id == id; });
    };
    while (m_nextId == 0 || m_byId.contains(m_nextId) || removed(m_nextId))
        ++m_nextId;
    return m_nextId;
}

// A URL item has one fixed default name, so a second one is refused while the first still bears
// it. Other kinds get a prefix and a number.
lc::ErrCode HcmContext::MakeDefaultName(std::uint32_t kind, std::string* out)
{
    if (kind == kHcmKindUnset || !out)
        return lc::Fail(kErrHcmBadArgument);
    out->clear();
    if (kind == kHcmKindUrl) {
        HcmItem* taken = nullptr;
        if (FindByName(kHcmDefaultUrl, &taken) == lc::kNoErr)
            return kErrHcmNameTaken;
        *out = kHcmDefaultUrl;
        return lc::kNoErr;
    }
    // The kind's prefix from the resource library (13036 hyperlinks, 13035 the others, at
    // most 64 bytes); the English one where no library is loaded (the command-line tools).
    char prefix[64];
    const bool hyperlink = IsHyperlinkKind(kind);
    if (lc::GetResString(0, hyperlink ? kHcmLinkNamePrefix : kHcmAnchorNamePrefix, prefix,
                         sizeof prefix) <= 0)
        std::snprintf(prefix, sizeof prefix, "%s", hyperlink ? "Hyperlink " : "Anchor ");
    // Searches on until a name is free: the number grows with every name found taken.
    for (;;) {
        const std::uint32_t n = NextFreeId();
        char candidate[96];
        std::snprintf(candidate, sizeof candidate, "%s%lu", prefix,
                      static_cast<unsigned long>(n));
        HcmItem* taken = nullptr;
        if (FindByName(candidate, &taken) != lc::kNoErr) {
            *out = candidate;
            return lc::kNoErr;
        }
        // Without this step NextFreeId would offer the same number forever. If 5 is free as an id
        // but a name ending in 5 is taken, the next try uses 6.
        m_nextId = n + 1;
    }
}

// Meant for when the items are all in the list, as an id can name an item further down. In strict
// mode the first item with an unknown or self-naming id ends the call, after its other links are
// made; links made so far stay, and the sorting and order check are not reached.
lc::ErrCode HcmContext::ResolveLinks(bool strict, bool checkOrder)
{
    lc::ErrCode result = lc::kNoErr;
    // Each item's links in the order its own record lists them, whichever side makes a link
    // first; links only its partners name come after them. Read back, a list written from
    // this order gives it again.
    std::unordered_map<const HcmItem*, std::vector<std::uint32_t>> listed;
    // Copied up front, since the loop below empties each item's pending ids while linking.
    for (const auto& item : m_items)
        if (!item->pendingRefIds.empty())
            listed[item.get()] = item->pendingRefIds;
    for (const auto& item : m_items) {
        RaiseNextId(item->id);
        std::vector<std::uint32_t> pending = std::move(item->pendingRefIds);
        item->pendingRefIds.clear();
        for (std::uint32_t partnerId : pending) {
            const auto found = m_byId.find(partnerId);
            if (found == m_byId.end() || found->second == item.get()) {
                if (strict && result == lc::kNoErr)
                    result = kErrHcmNotFound;
                continue;
            }
            lc::IgnoreCode(item->LinkTo(found->second), "both are in the list");
        }
        if (result != lc::kNoErr && strict)
            return result;
    }
    for (auto& entry : listed) {
        const std::vector<std::uint32_t>& ids = entry.second;
        auto& refs = const_cast<HcmItem*>(entry.first)->m_refs;
        // A partner missing from the record ranks past its end, and the stable sort keeps such
        // partners in their present order. With recorded ids 9, 4 and links 4, 9, 6 the ranks are
        // 1, 0, 2, giving 9, 4, 6.
        const auto rank = [&ids](const HcmItem* partner) {
            const auto at = std::find(ids.begin(), ids.end(), partner->id);
            return static_cast<std::size_t>(at - ids.begin());
        };
        std::stable_sort(refs.begin(), refs.end(), [&rank](const HcmItem* a, const HcmItem* b) {
            return rank(a) < rank(b);
        });
    }
    if (checkOrder)
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            HcmItem* item = m_items[i].get();
            if (!IsDestinationSide(item->kind) || item->Refs().empty())
                continue;
            const HcmItem* following = i + 1 < m_items.size() ? m_items[i + 1].get() : nullptr;
            // A destination-side item keeps its first link only if that partner directly follows
            // it in the list. In 3, 8, 5, a destination 3 linked first to 5 loses that link but
            // keeps its others. This relies on the sorting above, which settles which link is
            // first.
            if (item->Refs().front() != following)
                lc::IgnoreCode(item->Unlink(item->Refs().front()->id, true), "forced");
        }
    return result;
}
