/*
 * Walks the current publication's lists in place and replaces stored colour numbers, style keys,
 * topic ids and link keys that resolve to nothing. A pass takes the current context, opens its
 * lists through PassList, gathers the valid ids into a set, and hands ForEachElement a callback
 * that edits the locked record and answers whether it changed. Index markers and cross-references
 * share DefaultTopic, which adds a topic only once an invalid id turns up. The link pass has to
 * see the stories, placed objects and anchored objects before it deletes anything, because a link
 * record counts as unused until some key names it. RepairPublicationRefs runs the passes in order
 * and sums their counts in one report.
 */
#include "text/RepairRefs.h"

#include "foundation/ResourceStrings.h"
#include "platform/base/ByteOrder.h"
#include "platform/store/Store.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/Segment.h"
#include "store/StyleRecord.h"
#include "store/services/LinkServices.h"
#include "store/services/ShellServices.h"
#include "text/Story.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

namespace {

// Record types and the fields the passes read (byte offsets).
constexpr std::uint8_t kColorListType = 21;
constexpr std::uint8_t kLinkRecordType = 16;
constexpr std::size_t kLinkIdAt = 328;
constexpr std::uint8_t kTopicRecordType = 31;
constexpr std::size_t kTopicRecordSize = 62;
constexpr std::size_t kTopicTextAt = 6;
constexpr std::size_t kTopicTextSize = 52;
constexpr std::uint8_t kTopicValid = 0x02;   // bit 1 of the first byte
constexpr std::uint8_t kXrefRecordType = 32;
constexpr std::uint8_t kMarkerRecordType = 33;
constexpr std::size_t kMasterObjectListAt = 38;
constexpr std::size_t kSegLinkAt = 52;
// Stands for no colour: FixColor lets it through before comparing with the colour count.
constexpr std::uint16_t kNoColor = 0xFFFF;

// Style record: the colours and their rule enable bytes, the ParaSpec key, the five keys.
constexpr std::size_t kStyleTypeColorAt = kStyleTypeSpecAt + 8;
constexpr std::size_t kStyleParaKeyAt = kStyleParaSpecAt + 6;
// Ties a rule's colour word to the byte that enables the rule, so that the colour of a disabled
// rule is left as stored.
struct RuleColor {
    std::size_t enableAt, colorAt;   // in a ParaSpec
};
constexpr RuleColor kRuleColors[] = {{44, 52}, {62, 70}};
constexpr std::size_t kStyleKeys[] = {kStyleBasedOnAt, kStyleNextAt, kStyleFirstBackupAt,
                                      kStylePendingBackupAt, kStyleReplacementAt};

// Link-marker runs.
constexpr std::size_t kMarkerKindAt = 2;
constexpr std::size_t kMarkerSubtypeAt = 3;
constexpr std::size_t kMarkerParasAt = 4;
constexpr std::size_t kMarkerFlagsAt = 6;
constexpr std::size_t kMarkerTopicAt = 8;
constexpr std::size_t kMarkerStyleAt = 12;
// Bits 3 to 7 of the flag word. A page reference needs at least one of them, and
// kMarkerCurrentPage is bit 3, so setting that one bit satisfies the test.
constexpr std::uint16_t kMarkerRefKinds = 0x00F8;
constexpr std::uint16_t kMarkerCurrentPage = 0x0008;

std::int32_t Load32(const std::uint8_t* at) { return static_cast<std::int32_t>(lc::LoadLE32(at)); }
void Store32(std::uint8_t* at, std::int32_t v) { lc::StoreLE32(at, static_cast<std::uint32_t>(v)); }

// The passes read and write records at fixed byte offsets, so a list of another type is refused
// before any of its records is touched.
lc::ErrCode CheckType(HSTORELIST list, std::uint8_t type)
{
    return FSGetListType(list) == type ? lc::kNoErr : lc::Fail(kErrStoreWrongType);
}

// A list of the current publication opened for the pass and closed again when it ends;
// `existing` is used as it is when the publication holds it open already.
class PassList {
public:
    PassList() = default;
    // A copy would close the same list a second time in its destructor.
    PassList(const PassList&) = delete;
    PassList& operator=(const PassList&) = delete;
    ~PassList()
    {
        // A list taken over as `existing` stays open here, since whoever opened it still uses it.
        if (m_owned)
            lc::IgnoreCode(FSCloseList(m_list), "opened by the pass");
    }
    // Ownership is noted before the type is checked, so a freshly opened list of the wrong type is
    // still closed by the destructor. Call it once per object: a second call would overwrite
    // m_list and the first list would stay open.
    lc::ErrCode Open(HSTORE store, std::int16_t id, std::uint8_t type, HSTORELIST existing = 0)
    {
        if (existing) {
            m_list = existing;
        } else {
            if (lc::ErrCode err = FSOpenList(store, id, 1, &m_list); err != lc::kNoErr)
                return err;
            m_owned = true;
        }
        return CheckType(m_list, type);
    }
    HSTORELIST get() const { return m_list; }

private:
    HSTORELIST m_list = 0;
    bool m_owned = false;
};

// Calls fix(record) for every element; a call answering true changed the record, whose block
// is marked changed.
template <typename Fix>
lc::ErrCode ForEachElement(HSTORELIST list, Fix fix)
{
    // The count is taken once, so elements appended to this list during the walk are not visited.
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
    lc::ErrCode err = lc::kNoErr;
    for (std::int32_t i = 0; i < count && err == lc::kNoErr; ++i) {
        std::uint8_t* r = FSLockElement(list, i, 0);
        if (!r) {
            err = lc::Fail(FSIterStatus(list));
            break;
        }
        // The block marked is the one the list holds as current when the callback returns, so a
        // callback must not move this same list to another element. If marking fails, the walk
        // stops with the record already edited.
        if (fix(r))
            err = FSMarkModified(FSGetListCurrentBlock(list));
    }
    // One release after the loop serves the normal end and the early exits alike, and its own code
    // never replaces the error being returned.
    lc::IgnoreCode(FSReleaseElement(list), "nothing or the last element");
    return err;
}

// The ids of a list's records, for membership tests.
lc::ErrCode IdsOf(HSTORELIST list, std::size_t idAt, std::set<std::int32_t>* ids)
{
    // Answering false keeps this a pure reading walk: no block is marked changed.
    return ForEachElement(list, [&](std::uint8_t* r) {
        ids->insert(Load32(r + idAt));
        return false;
    });
}

bool FixColor(std::uint8_t* at, std::uint32_t colorCount)
{
    // Valid numbers run from 0 to colorCount - 1. With 10 colours, 9 stays as it is and 10 becomes
    // the default colour 3.
    const std::uint16_t color = lc::LoadLE16(at);
    if (color == kNoColor || color < colorCount)
        return false;
    lc::StoreLE16(at, static_cast<std::uint16_t>(kRepairDefaultColor));
    return true;
}

// The rule colours of a ParaSpec whose rules are enabled.
int FixRuleColors(std::uint8_t* para, std::uint32_t colorCount)
{
    int fixed = 0;
    for (const RuleColor& rule : kRuleColors) {
        // Only bit 0 of the enable byte counts. The && keeps FixColor from touching the word of a
        // rule that is off.
        if ((para[rule.enableAt] & 1u) && FixColor(para + rule.colorAt, colorCount))
            ++fixed;
    }
    return fixed;
}

std::vector<std::int32_t> StoryIds(HSTORELIST stories)
{
    // The ids are copied out first, so the story list holds no locked element while the caller
    // opens and edits each story.
    std::vector<std::int32_t> ids;
    lc::IgnoreCode(ForEachElement(stories, [&](std::uint8_t* r) {
                       ids.push_back(Load32(r + kStoryIdAt));
                       return false;
                   }),
                   "a story that cannot be read is not repaired");
    return ids;
}

// The default topic, made on first need in one pass.
class DefaultTopic {
public:
    DefaultTopic(HSTORELIST topics, RepairReport* report) : m_topics(topics), m_report(report) {}
    lc::ErrCode Get(std::int32_t* id)
    {
        // -1 means this object has made no topic yet. Later calls hand out the id kept from the
        // first insertion, so however many references are invalid, one object adds at most one
        // topic.
        if (m_id == -1) {
            std::uint8_t topic[kTopicRecordSize]{};
            // Without this bit IsValid would reject the new topic when a later record naming it is
            // checked.
            topic[0] = kTopicValid;
            char text[kTopicTextSize]{};
            // When the program string cannot be had, the topic still gets a visible text.
            if (lc::GetResString(0, kDefaultTopicString, text, sizeof text) == 0)
                std::strcpy(text, "?");
            // The whole 52-byte field is copied, zero padding included; it ends at byte 58 of the
            // 62-byte record.
            std::memcpy(topic + kTopicTextAt, text, sizeof text);
            if (lc::ErrCode err = FSInsertBytes(m_topics, -2, 1, 0, topic); err != lc::kNoErr)
                return err;
            // The id is looked up at the last index, which is right only as long as the insertion
            // above appends the record.
            m_id = FSIdAtIndex(m_topics,
                               static_cast<std::int32_t>(FSGetListElementCount(m_topics)) - 1);
            m_report->defaultTopicMade = true;
        }
        *id = m_id;
        return lc::kNoErr;
    }
    // A topic id names a topic record marked valid.
    bool IsValid(std::int32_t id) const
    {
        // A negative index means the id is not in the list; such an id is as invalid as one whose
        // record lacks the valid bit.
        const std::int32_t index = FSIndexOfId(m_topics, id);
        if (index < 0)
            return false;
        // One whole element is read: its flags lead it.
        std::uint8_t record[256] = {};
        // The read fills one whole element, so a list whose elements exceed the 256-byte buffer is
        // not read at all. That case and a failed read both count as not valid.
        if (FSGetListElementSize(m_topics) > sizeof record ||
            FSReadBytes(m_topics, index, 1, record) != lc::kNoErr)
            return false;
        return (record[0] & kTopicValid) != 0;
    }

private:
    HSTORELIST m_topics;
    RepairReport* m_report;
    std::int32_t m_id = -1;
};

// Mends the marker runs of one story. `styles` holds the keys of the existing styles; `topics` is
// 0 when the publication has no topic list, and topic ids are then left alone. A failure to make
// the default topic does not end the walk, so the other mends still reach the remaining runs. That
// failure is returned afterwards, unless the walk itself failed.
lc::ErrCode RepairIndexMarkers(HSTORELIST markers, HSTORELIST topics,
                               const std::set<std::int32_t>& styles, DefaultTopic* topic,
                               RepairReport* report)
{
    if (lc::ErrCode err = CheckType(markers, kMarkerRecordType); err != lc::kNoErr)
        return err;
    lc::ErrCode topicErr = lc::kNoErr;
    lc::ErrCode err = ForEachElement(markers, [&](std::uint8_t* r) {
        bool changed = false;
        const std::uint8_t kind = r[kMarkerKindAt];
        // An unknown kind is turned into kind 0, and the subtype is cleared with it because it has
        // a meaning here only beside kind 1. The later checks are skipped, as the run is no longer
        // a page reference.
        if (kind > 1) {
            r[kMarkerKindAt] = 0;
            r[kMarkerSubtypeAt] = 0;
            changed = true;
        } else if (kind == 1 && r[kMarkerSubtypeAt] == 1) {
            // An index page reference.
            if (lc::LoadLE16(r + kMarkerParasAt) == 0) {
                lc::StoreLE16(r + kMarkerParasAt, 1);
                changed = true;
            }
            const std::uint16_t flags = lc::LoadLE16(r + kMarkerFlagsAt);
            // For example, flags 0x0001 become 0x0009, while 0x0010 already has a bit of the mask
            // and stays.
            if ((flags & kMarkerRefKinds) == 0) {
                lc::StoreLE16(r + kMarkerFlagsAt,
                              static_cast<std::uint16_t>(flags | kMarkerCurrentPage));
                changed = true;
            }
            // With no topic list there is nothing to search or insert into, hence the first test.
            // The last one stops further attempts after the default topic could not be made once.
            if (topics && !topic->IsValid(Load32(r + kMarkerTopicAt)) && topicErr == lc::kNoErr) {
                std::int32_t id = -1;
                if ((topicErr = topic->Get(&id)) == lc::kNoErr) {
                    Store32(r + kMarkerTopicAt, id);
                    changed = true;
                }
            }
            const std::int32_t style = Load32(r + kMarkerStyleAt);
            // -1 means no style and is valid; any other key has to be in the set.
            if (style != -1 && styles.count(style) == 0) {
                Store32(r + kMarkerStyleAt, -1);
                changed = true;
            }
        }
        if (changed)
            ++report->markers;
        return changed;
    });
    return err != lc::kNoErr ? err : topicErr;
}

// `ctx` is a copy filled when the pass starts, while `state` points at the live settings of the
// current publication and may be used only while that publication stays current.
struct PassContext {
    PUBCONTEXT ctx{};
    const DEFAULTSREC* state = nullptr;
};

PassContext CurrentContext()
{
    PassContext p;
    GetPubContext(&p.ctx);
    p.state = &CurrentPub().settings;
    return p;
}

// The colour list is needed only for its length, so it is released again on return. When the
// context already holds it open, that handle is used and left open.
lc::ErrCode ColorCount(const PassContext& p, std::uint32_t* count)
{
    PassList colors;
    if (lc::ErrCode err = colors.Open(p.ctx.store, p.ctx.colorListId, kColorListType, p.ctx.colors);
        err != lc::kNoErr)
        return err;
    *count = FSGetListElementCount(colors.get());
    return lc::kNoErr;
}

// The link source kind a new link record of an object gets, by the object's kind.
std::int16_t LinkKindOf(const std::uint8_t* seg)
{
    // Callers ask IsLinkedKind first, so of the kinds without a case only kind 11 gets as far as
    // the default.
    switch (seg[0]) {
    case 2:
    case 10: return 3;
    case 6: return 4;
    case 9: return 2;
    case 15: return 6;
    default:   // kind 11: the kind of its placed graphic (byte 50)
        return static_cast<std::int16_t>(seg[kSegKindPartOffset + 18]);
    }
}

// Keep this set in step with LinkKindOf: a kind admitted here without a case there would have its
// byte 50 taken for a link source kind.
bool IsLinkedKind(std::uint8_t kind)
{
    return kind == 2 || kind == 6 || kind == 9 || kind == 10 || kind == 11 || kind == 15;
}

}  // namespace

lc::ErrCode RepairStyleRefs(RepairReport* report)
{
    const PassContext p = CurrentContext();
    std::uint32_t colorCount = 0;
    if (lc::ErrCode err = ColorCount(p, &colorCount); err != lc::kNoErr)
        return err;
    PassList styles;
    if (lc::ErrCode err = styles.Open(p.ctx.store, p.ctx.styleListId, kStyleRecordType);
        err != lc::kNoErr)
        return err;
    // All keys are gathered before the first record is changed, because a style may name one that
    // stands later in the list.
    std::set<std::int32_t> keys;
    if (lc::ErrCode err = IdsOf(styles.get(), kStyleKeyAt, &keys); err != lc::kNoErr)
        return err;
    return ForEachElement(styles.get(), [&](std::uint8_t* r) {
        int colors = FixColor(r + kStyleTypeColorAt, colorCount) ? 1 : 0;
        colors += FixRuleColors(r + kStyleParaSpecAt, colorCount);
        int fixedKeys = 0;
        // Unlike the keys in the loop below, -1 is not exempt here: a ParaSpec that names no
        // existing style takes the key of the record it lies in. The four bytes are copied as
        // stored, so no byte order conversion is needed.
        if (keys.count(Load32(r + kStyleParaKeyAt)) == 0) {
            std::memcpy(r + kStyleParaKeyAt, r + kStyleKeyAt, 4);
            ++fixedKeys;
        }
        for (const std::size_t at : kStyleKeys) {
            const std::int32_t key = Load32(r + at);
            if (key != -1 && keys.count(key) == 0) {
                Store32(r + at, -1);
                ++fixedKeys;
            }
        }
        report->styleColors += colors;
        report->styleKeys += fixedKeys;
        return colors + fixedKeys > 0;
    });
}

lc::ErrCode RepairStoryRunRefs(RepairReport* report)
{
    const PassContext p = CurrentContext();
    std::uint32_t colorCount = 0;
    if (lc::ErrCode err = ColorCount(p, &colorCount); err != lc::kNoErr)
        return err;
    PassList styles, stories, topics;
    if (lc::ErrCode err = styles.Open(p.ctx.store, p.ctx.styleListId, kStyleRecordType);
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = stories.Open(p.ctx.store, p.ctx.storyListId, kStoryRecordType);
        err != lc::kNoErr)
        return err;
    // The topic list is optional. When the id is not positive, topics.get() stays 0 and
    // RepairIndexMarkers leaves topic ids unchecked.
    if (p.state->indexTopicListId > 0) {
        if (lc::ErrCode err = topics.Open(p.ctx.store, p.state->indexTopicListId, kTopicRecordType);
            err != lc::kNoErr)
            return err;
    }
    std::set<std::int32_t> keys;
    if (lc::ErrCode err = IdsOf(styles.get(), kStyleKeyAt, &keys); err != lc::kNoErr)
        return err;
    // Declared outside the story loop, so that the stories share one default topic instead of each
    // adding its own.
    DefaultTopic topic(topics.get(), report);

    lc::ErrCode first = lc::kNoErr;
    for (const std::int32_t id : StoryIds(stories.get())) {
        StoryStorage* story = nullptr;
        if (lc::ErrCode err = OpenStoryStorage(&p.ctx, id, 1, &story); err != lc::kNoErr) {
            // A story that cannot be opened does not keep the others from being mended; only the
            // first error is kept for the caller.
            if (first == lc::kNoErr)
                first = err;
            continue;
        }
        lc::ErrCode err = ForEachElement(story->lists[kSlotParaSpecs], [&](std::uint8_t* r) {
            bool changed = false;
            // The run is itself laid out as a ParaSpec, with the style key at byte 6 as in a style
            // record. A run has no key of its own to fall back on, so a dangling one becomes -1.
            const std::int32_t key = Load32(r + 6);
            if (key != -1 && keys.count(key) == 0) {
                Store32(r + 6, -1);
                ++report->runStyleKeys;
                changed = true;
            }
            const int colors = FixRuleColors(r, colorCount);
            report->runColors += colors;
            return changed || colors > 0;
        });
        if (err == lc::kNoErr) {
            err = ForEachElement(story->lists[kSlotTypeSpecs], [&](std::uint8_t* r) {
                if (!FixColor(r + 8, colorCount))
                    return false;
                ++report->runColors;
                return true;
            });
        }
        // The marker list may be missing, and it is reached only when both earlier walks
        // succeeded.
        if (err == lc::kNoErr && story->lists[kSlotLinkMarkers])
            err = RepairIndexMarkers(story->lists[kSlotLinkMarkers], topics.get(), keys, &topic,
                                     report);
        // The story is closed after a failed walk too. The walk's error outranks the one from
        // closing.
        const lc::ErrCode closed = CloseStoryStorage(story);
        if (first == lc::kNoErr)
            first = err != lc::kNoErr ? err : closed;
    }
    return first;
}

lc::ErrCode RepairIndexXrefs(RepairReport* report)
{
    const PassContext p = CurrentContext();
    // Topic ids can be judged only against a topic list, so a publication lacking either list has
    // nothing to mend and the pass succeeds.
    if (p.state->indexXrefListId <= 0 || p.state->indexTopicListId <= 0)
        return lc::kNoErr;
    PassList xrefs, topics;
    if (lc::ErrCode err = xrefs.Open(p.ctx.store, p.state->indexXrefListId, kXrefRecordType);
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = topics.Open(p.ctx.store, p.state->indexTopicListId, kTopicRecordType);
        err != lc::kNoErr)
        return err;
    DefaultTopic topic(topics.get(), report);
    lc::ErrCode topicErr = lc::kNoErr;
    const lc::ErrCode err = ForEachElement(xrefs.get(), [&](std::uint8_t* r) {
        bool changed = false;
        // A cross-reference holds two topic ids, at bytes 0 and 4, checked one by one. If both are
        // invalid, both get the same default topic, because Get hands out the id it kept.
        for (const std::size_t at : {std::size_t{0}, std::size_t{4}}) {
            // Once making the default topic has failed, the remaining invalid ids keep their
            // values and the walk only runs to its end.
            if (topic.IsValid(Load32(r + at)) || topicErr != lc::kNoErr)
                continue;
            std::int32_t id = -1;
            if ((topicErr = topic.Get(&id)) != lc::kNoErr)
                break;
            Store32(r + at, id);
            ++report->xrefTopics;
            changed = true;
        }
        return changed;
    });
    return err != lc::kNoErr ? err : topicErr;
}

lc::ErrCode RepairObjectLinks(RepairReport* report)
{
    const PassContext p = CurrentContext();
    const LinkServices* links = nullptr;
    // Asked for before any list is opened or changed, so a lack of link services ends the pass
    // with nothing touched.
    if (lc::ErrCode err = GetServices(&links); err != lc::kNoErr)
        return err;
    PassList linkList, stories;
    if (lc::ErrCode err = linkList.Open(p.ctx.store, p.state->linkListId, kLinkRecordType);
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = stories.Open(p.ctx.store, p.ctx.storyListId, kStoryRecordType);
        err != lc::kNoErr)
        return err;
    // Starts as the ids of all link records. Each key found in use is erased, and what is left at
    // the end is deleted.
    std::set<std::int32_t> unused;
    if (lc::ErrCode err = IdsOf(linkList.get(), kLinkIdAt, &unused); err != lc::kNoErr)
        return err;
    // An unchanging copy for the membership tests. Two users may name the same link record; tested
    // against `unused`, the second would look dangling because the first had already erased the
    // id.
    const std::set<std::int32_t> existing = unused;

    std::vector<std::int16_t> inlineLists;
    lc::ErrCode err = ForEachElement(stories.get(), [&](std::uint8_t* r) {
        // The lists of anchored objects are gathered in the same walk, to be checked after the
        // placed objects.
        const auto inlineList = static_cast<std::int16_t>(lc::LoadLE16(r + kStoryInlineListAt));
        if (inlineList > 0)
            inlineLists.push_back(inlineList);
        const std::int32_t key = Load32(r + 26);
        if (key == -1)
            return false;
        if (existing.count(key) != 0) {
            unused.erase(key);
            return false;
        }
        Store32(r + 26, -1);
        ++report->storyLinks;
        return true;
    });
    // This and the later early returns leave before the deletion loop. After an incomplete walk,
    // `unused` could still hold link records that are in use.
    if (err != lc::kNoErr)
        return err;

    // A placed object keeps its link record; one whose record is gone gets a new one.
    lc::ErrCode linkErr = lc::kNoErr;
    // Serves placed objects and the segments inside anchored runs alike. A failed createLink is
    // kept in linkErr, after which the remaining objects are passed over, so each walk has to be
    // followed by a test of linkErr.
    const auto checkObject = [&](std::uint8_t* seg) {
        if (!IsLinkedKind(seg[0]) || linkErr != lc::kNoErr)
            return false;
        const std::int32_t key = Load32(seg + kSegLinkAt);
        // A linked object whose key is -1 is treated like a dangling one and also gets a new
        // record.
        if (key != -1 && existing.count(key) != 0) {
            unused.erase(key);
            return false;
        }
        std::int32_t id = -1;
        if ((linkErr = links->createLink(LinkKindOf(seg), 0, seg[0], &id)) != lc::kNoErr)
            return false;
        // The new id is in neither set, so the deletion loop does not touch the record just made.
        Store32(seg + kSegLinkAt, id);
        ++report->objectLinks;
        return true;
    };
    // Every object list: pages, master pages, the pasteboard, frame contents; and the objects
    // anchored in text, whose link records would otherwise count as unused.
    std::vector<std::int16_t> objectLists;
    // Reads the object list id at byte `at` of each record in a page or master page list. A list
    // id of 0 or less means there is no such list and is no error.
    const auto collect = [&](std::int16_t listId, std::uint8_t type, std::size_t at) {
        if (listId <= 0)
            return lc::kNoErr;
        PassList records;
        if (lc::ErrCode e = records.Open(p.ctx.store, listId, type); e != lc::kNoErr)
            return e;
        return ForEachElement(records.get(), [&](std::uint8_t* r) {
            objectLists.push_back(static_cast<std::int16_t>(lc::LoadLE16(r + at)));
            return false;
        });
    };
    if ((err = collect(p.state->pageListId, kPageRecordType, 2)) != lc::kNoErr)
        return err;
    if ((err = collect(p.state->masterListId, kMasterPageRecordType, kMasterObjectListAt)) !=
        lc::kNoErr)
        return err;
    objectLists.push_back(p.ctx.pageListId);   // the current page's, also between pages
    objectLists.push_back(p.state->pasteboardListId);
    objectLists.push_back(p.ctx.contentListId);
    // Each list must be walked once only. The current page's list can also come from its page
    // record, and a second walk would not find a newly written link id in `existing`, so it would
    // make another link record for the same object.
    std::sort(objectLists.begin(), objectLists.end());
    objectLists.erase(std::unique(objectLists.begin(), objectLists.end()), objectLists.end());
    for (const std::int16_t id : objectLists) {
        if (id <= 0)
            continue;
        PassList objects;
        // The current page's object list may already be open in the context; that handle is then
        // used instead of opening the list again.
        if ((err = objects.Open(p.ctx.store, id, kSegmentRecordType,
                                id == p.ctx.pageListId ? p.ctx.pageObjects : 0)) != lc::kNoErr)
            return err;
        if ((err = ForEachElement(objects.get(), checkObject)) != lc::kNoErr)
            return err;
        if (linkErr != lc::kNoErr)
            return linkErr;
    }
    for (const std::int16_t id : inlineLists) {
        PassList runs;
        if ((err = runs.Open(p.ctx.store, id, kInlineRunRecordType)) != lc::kNoErr)
            return err;
        err = ForEachElement(runs.get(), [&](std::uint8_t* r) {
            // A run without an anchored object has no segment to check, so its bytes are not
            // looked at.
            return r[kInlineRunPresentAt] != 0 && checkObject(r + kInlineRunSegmentAt);
        });
        if (err != lc::kNoErr)
            return err;
        if (linkErr != lc::kNoErr)
            return linkErr;
    }

    // The context in `p` is const and deleteLink takes a pointer it may write through, so it gets
    // a copy.
    PUBCONTEXT ctx = p.ctx;
    for (const std::int32_t id : unused) {
        if ((err = links->deleteLink(&ctx, id)) != lc::kNoErr)
            return err;
        ++report->linksDeleted;
    }
    return lc::kNoErr;
}

lc::ErrCode RepairPublicationRefs(RepairReport* report)
{
    RepairReport local;
    // With a null argument the passes count into a local report, so the choice of alert below
    // still works.
    RepairReport* r = report ? report : &local;
    lc::ErrCode first = lc::kNoErr;
    bool failed = false;
    for (lc::ErrCode (*pass)(RepairReport*) :
         {&RepairStyleRefs, &RepairStoryRunRefs, &RepairIndexXrefs, &RepairObjectLinks}) {
        // A failing pass does not stop the loop; its error is returned only if no earlier pass
        // failed.
        if (const lc::ErrCode err = pass(r); err != lc::kNoErr) {
            failed = true;
            if (first == lc::kNoErr)
                first = err;
        }
    }
    // Missing shell services cost only the sound; the result stays that of the passes.
    const ShellServices* shell = nullptr;
    if (GetServices(&shell) == lc::kNoErr) {
        // Failure outranks change: a run that mended five references but had a failing pass beeps
        // three times, not twice.
        const int beeps = failed ? 3 : r->Changed() ? 2 : 1;
        for (int i = 0; i < beeps; ++i)
            shell->messageBeep(0);
    }
    return first;
}
