// The hyper-content of a publication in memory: its items (link sources, destinations and
// STOR items) with their symmetric links, held in one context per publication in palette order.
//
//   HcmContext context(store);
//   auto item = std::make_unique<HcmItem>();
//   item->kind = kHcmKindAnchor;
//   item->source = {kSegKindBox, 17, -1};
//   if (lc::ErrCode err = context.MakeDefaultName(item->kind, &item->name); err != lc::kNoErr) ...
//   item->id = context.NextFreeId();
//   HcmItem* anchor = context.Append(std::move(item));
//
// Item names follow one rule everywhere (SameItemName): byte for byte, case counts.
#pragma once

#include "platform/base/ByteOrder.h"
#include "platform/base/ErrCode.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// Codes of the hyper-content (strings 7701-7739 tell them to the user).
inline constexpr lc::ErrCode kErrHcmBadArgument = 25000;
inline constexpr lc::ErrCode kErrHcmNoMemory = 25002;
inline constexpr lc::ErrCode kErrHcmDeclined = 25003;
inline constexpr lc::ErrCode kErrHcmNoContext = 25100;
inline constexpr lc::ErrCode kErrHcmNoItemList = 25101;
inline constexpr lc::ErrCode kErrHcmClientExists = 25200;
inline constexpr lc::ErrCode kErrHcmNoClient = 25201;
inline constexpr lc::ErrCode kErrHcmStorageOpen = 25402;
inline constexpr lc::ErrCode kErrHcmStreamOpen = 25403;
inline constexpr lc::ErrCode kErrHcmStreamTooLarge = 25404;
inline constexpr lc::ErrCode kErrHcmNoHyperContent = 25407;
inline constexpr lc::ErrCode kErrHcmNothingOpen = 25409;
inline constexpr lc::ErrCode kErrHcmMovedTooMuch = 25411;
inline constexpr lc::ErrCode kErrHcmMovedTooLittle = 25412;
inline constexpr lc::ErrCode kErrHcmNameTaken = 25500;
inline constexpr lc::ErrCode kErrHcmNameLocked = 25501;
inline constexpr lc::ErrCode kErrHcmLinksLocked = 25502;
inline constexpr lc::ErrCode kErrHcmBadKind = 25503;
inline constexpr lc::ErrCode kErrHcmSourceTaken = 25504;
inline constexpr lc::ErrCode kErrHcmBadSource = 25505;
inline constexpr lc::ErrCode kErrHcmNoLinks = 25506;
inline constexpr lc::ErrCode kErrHcmNotFound = 25508;

// The message string of a hyper-content code (7702-7739; 7701 for a code that is not one),
// and the context string of the hyper-content alert.
[[nodiscard]] std::uint32_t HyperContentMessageId(lc::ErrCode code);
inline constexpr std::uint32_t kHcmAlertContext = 7801;
// The prefixes of default item names: anchors and other destinations, hyperlinks.
inline constexpr std::uint32_t kHcmAnchorNamePrefix = 13035;
inline constexpr std::uint32_t kHcmLinkNamePrefix = 13036;

// Item kinds, four-character codes compared as numbers.
inline constexpr std::uint32_t kHcmKindHyperlink = lc::CharCodeBE("HYPL");
inline constexpr std::uint32_t kHcmKindAnchor = lc::CharCodeBE("PUBI");
inline constexpr std::uint32_t kHcmKindPubDest = lc::CharCodeBE("PUBE");
inline constexpr std::uint32_t kHcmKindUrl = lc::CharCodeBE("URLE");
inline constexpr std::uint32_t kHcmKindStor = lc::CharCodeBE("STOR");
inline constexpr std::uint32_t kHcmKindUnset = lc::CharCodeBE("ched");

constexpr bool IsDestinationKind(std::uint32_t kind)
{
    return kind == kHcmKindAnchor || kind == kHcmKindPubDest || kind == kHcmKindUrl;
}
constexpr bool IsHyperlinkKind(std::uint32_t kind) { return kind == kHcmKindHyperlink; }
constexpr bool IsStorKind(std::uint32_t kind) { return kind == kHcmKindStor; }
// Destinations and STOR items are treated alike by most operations.
constexpr bool IsDestinationSide(std::uint32_t kind)
{
    return IsDestinationKind(kind) || IsStorKind(kind);
}

// What an item stands for: a page object {kind byte, object key, -1} or a text marker
// {kHcmTextSource, story id, marker id}.
struct LinkRef {
    std::int32_t kind = 0;
    std::int32_t key = 0;
    std::int32_t id = 0;
    friend bool operator==(const LinkRef&, const LinkRef&) = default;
};
static_assert(sizeof(LinkRef) == 12);
inline constexpr std::int32_t kHcmTextSource = 33;

// The one comparison of item names.
bool SameItemName(const std::string& a, const std::string& b);

class HcmContext;

// An item's neighbours in its list, recorded before it is removed so that it can be put back.
struct HcmPosition {
    bool valid = false;
    std::uint32_t previousId = 0;
    std::uint32_t nextId = 0;
};

class HcmItem {
public:
    HcmItem() = default;
    HcmItem(const HcmItem&) = delete;
    HcmItem& operator=(const HcmItem&) = delete;
    // Unlinks every partner.
    ~HcmItem();

    std::uint32_t id = 0;
    std::uint32_t kind = kHcmKindUnset;
    std::string name;
    bool nameLocked = false;
    bool linksLocked = false;
    bool listed = true;
    bool movedDest = false;
    bool movedLink = false;
    bool movedStor = false;
    // Shown marked in the hyperlinks palette (the text selection touches its source); not stored.
    bool marked = false;
    LinkRef source;
    HcmPosition position;
    // Partner ids read from storage and not yet linked.
    std::vector<std::uint32_t> pendingRefIds;

    [[nodiscard]] const std::vector<HcmItem*>& Refs() const { return m_refs; }
    [[nodiscard]] bool IsLinkedTo(const HcmItem* other) const;

    // Symmetric link; linking twice adds nothing. LinkToAfter puts this item into the other's
    // list at the front when positionId is the other's own id, after the partner of that id
    // when there is one, else at the end.
    lc::ErrCode LinkTo(HcmItem* other);
    lc::ErrCode LinkToAfter(HcmItem* other, std::uint32_t positionId);
    // 25506 without links, 25508 when the partner is not linked, 25502 (unless forced) when
    // either is linksLocked.
    lc::ErrCode Unlink(std::uint32_t partnerId, bool force);
    // 25502 unless forced when this item is linksLocked; locked partners stay unless forced.
    lc::ErrCode UnlinkAll(bool force);

private:
    friend class HcmContext;   // orders the links a load makes
    void Drop(const HcmItem* other);
    std::vector<HcmItem*> m_refs;
};

// The hyper-content of one publication: the live items in palette order, the items removed
// since the last commit, the next id to hand out. Lookups by id and by source are indexed.
class HcmContext {
public:
    explicit HcmContext(std::uint32_t publication) : m_publication(publication) {}
    HcmContext(const HcmContext&) = delete;
    HcmContext& operator=(const HcmContext&) = delete;

    [[nodiscard]] std::uint32_t Publication() const { return m_publication; }
    [[nodiscard]] std::size_t Count() const { return m_items.size(); }
    [[nodiscard]] HcmItem* At(std::size_t index) const { return m_items[index].get(); }
    [[nodiscard]] std::size_t RemovedCount() const { return m_removed.size(); }

    [[nodiscard]] bool IsModified() const { return m_modified; }
    // Off clears the mark (after a load or a save); on is a change like any other.
    void SetModified(bool on);
    // From now on every change of the items also marks the publication's store changed (its
    // handle is Publication()), so that a change of hyperlinks alone is saved and asked
    // about at close. Off for contexts that stand for no open publication.
    void TellStoreOfChanges(bool on) { m_tellsStore = on; }

    // Takes the item (its id must be nonzero and free); the next id is raised past it.
    HcmItem* Append(std::unique_ptr<HcmItem> item);
    // After the item of id `afterId` (0: at the front); at the end when there is none.
    HcmItem* InsertAfter(std::unique_ptr<HcmItem> item, std::uint32_t afterId);
    // Takes the item out of the list, its position recorded; null when there is none.
    std::unique_ptr<HcmItem> Take(std::uint32_t id);
    // As Take, the item kept in the removed list with its links until RestoreRemoved or
    // DiscardRemoved.
    lc::ErrCode Remove(std::uint32_t id);
    // Puts a removed item back where it stood; an item without a recorded position is
    // appended. Its partners that are still there are linked again.
    lc::ErrCode RestoreRemoved(std::uint32_t id);
    void DiscardRemoved();
    // The ids of the removed items on the source, destinations first.
    [[nodiscard]] std::vector<std::uint32_t> RemovedOn(const LinkRef& source) const;
    // Gives an item a new source, the index kept.
    void SetSource(HcmItem* item, const LinkRef& source);
    // Gives an item a new id, the index kept (25000 for 0 or an id in use).
    lc::ErrCode SetId(HcmItem* item, std::uint32_t id);

    // Searches: 0 and *out, or 25508 with *out null.
    lc::ErrCode FindById(std::uint32_t id, HcmItem** out, std::int16_t* row = nullptr) const;
    lc::ErrCode FindByName(const std::string& name, HcmItem** out) const;
    lc::ErrCode FindListed(std::int16_t index, HcmItem** out) const;
    lc::ErrCode FindBySource(const LinkRef& source, HcmItem** out) const;
    // Exact: the kind equal; else the kind equal or on the same side of the destination class.
    lc::ErrCode FindBySourceAndKind(const LinkRef& source, std::uint32_t kind, bool exact,
                                    HcmItem** out) const;
    // Every item on the source, its id put into the field of its class (zeroed first).
    lc::ErrCode ClassifySource(const LinkRef& source, std::uint32_t* destination,
                               std::uint32_t* hyperlink, std::uint32_t* stor) const;
    // The items of a story's text (source kind 33, key storyId).
    [[nodiscard]] std::vector<std::uint32_t> ItemsOfStory(std::int32_t storyId) const;

    // An id no item bears, live or removed.
    std::uint32_t NextFreeId();
    void RaiseNextId(std::uint32_t above);
    // A name no item bears: the kind's prefix and a number (URLE: the default URL; 25500
    // when an item bears it already).
    lc::ErrCode MakeDefaultName(std::uint32_t kind, std::string* out);
    // Pending partner ids turned into links (partners that are missing are dropped; strict
    // stops at the first). With checkOrder a destination whose first partner does not follow
    // it is unlinked from it.
    lc::ErrCode ResolveLinks(bool strict, bool checkOrder);

    // Set when a load stopped part-way: the stored items are kept as the file has them.
    [[nodiscard]] bool LoadIncomplete() const { return m_loadIncomplete; }
    void SetLoadIncomplete(bool on) { m_loadIncomplete = on; }

private:
    HcmItem* InsertAt(std::unique_ptr<HcmItem> item, std::size_t at);
    struct SourceHash {
        std::size_t operator()(const LinkRef& r) const
        {
            return std::hash<std::uint64_t>{}(
                (std::uint64_t{static_cast<std::uint32_t>(r.kind)} << 40) ^
                (std::uint64_t{static_cast<std::uint32_t>(r.key)} << 8) ^
                static_cast<std::uint32_t>(r.id));
        }
    };
    void Index(HcmItem* item);
    void Unindex(const HcmItem* item);
    std::size_t IndexOf(const HcmItem* item) const;
    void MarkChanged();

    std::uint32_t m_publication;
    std::vector<std::unique_ptr<HcmItem>> m_items;
    std::vector<std::unique_ptr<HcmItem>> m_removed;
    std::unordered_map<std::uint32_t, HcmItem*> m_byId;
    std::unordered_multimap<LinkRef, HcmItem*, SourceHash> m_bySource;
    std::uint32_t m_nextId = 1;
    bool m_modified = false;
    bool m_tellsStore = false;
    bool m_loadIncomplete = false;
};

// The default URL of a new URL destination.
inline constexpr const char* kHcmDefaultUrl = "http://";
