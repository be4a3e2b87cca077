#include "edit/clipboard/CopyPaste.h"

#include "compose/FontList.h"
#include "compose/Recompose.h"
#include "edit/TextTyping.h"
#include "edit/clipboard/ClipboardUndo.h"
#include "edit/clipboard/EditOps.h"
#include "edit/clipboard/SystemClipboard.h"
#include "edit/clipboard/TextClip.h"
#include "edit/clipboard/TransferBlock.h"
#include "store/FrameContent.h"
#include "store/Groups.h"
#include "store/Layers.h"
#include "store/ListTransfer.h"
#include "store/NewOpen.h"
#include "store/ObjectRecords.h"
#include "store/PageRecords.h"
#include "store/Predicates.h"
#include "store/Scopes.h"
#include "store/SegXformStore.h"
#include "store/StoreDescription.h"
#include "store/StoreLists.h"
#include "store/services/EditServices.h"
#include "store/services/ExchangeServices.h"
#include "store/services/HyperlinkServices.h"
#include "store/services/LinkServices.h"
#include "store/services/ToolsServices.h"
#include "store/services/ViewServices.h"
#include "text/AttrRuns.h"
#include "text/RangeAttrs.h"
#include "text/Story.h"
#include "text/StoryEdit.h"
#include "text/TextSpecs.h"
#include "tools/Autoflow.h"
#include "tools/SelectionMove.h"
#include "tools/TextWrap.h"
#include "tools/ToolState.h"
#include "tools/Undo.h"

#include <cstddef>
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::uint8_t kObjectListType = 25;
constexpr std::uint8_t kStoryListType = 26;
constexpr std::uint8_t kFontListType = 19;
constexpr std::uint8_t kLinkListType = 16;
constexpr std::uint8_t kLinkFilterListType = 37;
constexpr std::uint8_t kStyleListType = 20;
constexpr std::uint8_t kColorListType = 21;
constexpr std::uint8_t kInkListType = 48;
constexpr std::uint8_t kLayerListType = 49;
constexpr std::uint8_t kTransformListType = 40;
constexpr std::uint8_t kRuleSetListType = 51;
constexpr std::int16_t kNudgePixels = 5;
// The longest destination name a carried hyperlink keeps (a hyperlink item's name field).
constexpr std::size_t kHyperlinkTargetNameSize = 2052;
// The text wrap of a text block the text tool makes (a pasted text's block is made alike).
constexpr std::uint8_t kNewTextBlockWrap = 2;

// A slot holding page objects, text blocks among them.
constexpr std::uint16_t kSlotPageContent = kSlotHasObjects | kSlotHasTextBlocks;
constexpr std::int32_t kMostSavedDelta = 65534;
// The tool states of text editing: an insertion point, a caret before a story, a range.
constexpr std::int16_t kEditingTextFirst = 3;
constexpr std::int16_t kEditingTextLast = 5;

// A slot object's hyperlink: its key in the slot and the name of the destination it leads to.
struct CarriedLink {
    std::int32_t key = 0;
    std::string target;
};

struct ClipboardStore {
    HSTORE store = 0;
    // The store of the publication each slot was filled from.
    HSTORE source[kClipboardSlotCount] = {};
    // The hyperlinks of each slot's objects.
    std::vector<CarriedLink> links[kClipboardSlotCount];
};

ClipboardStore& Clip()
{
    static ClipboardStore clip;
    return clip;
}

bool NoList(std::int16_t id)
{
    return id == -1 || id == 0;
}

lc::ErrCode MakeSlot(HSTORE store, PUBCONTEXT* slot)
{
    *slot = PUBCONTEXT{};
    slot->store = store;
    slot->word16ListId = slot->type7ListId = -1;
    slot->frameOptionsListId = slot->contextListId = -1;
    struct Made {
        std::int16_t PUBCONTEXT::*id;
        std::uint8_t type;
    };
    const Made lists[] = {
        {&PUBCONTEXT::pageListId, kObjectListType},     {&PUBCONTEXT::contentListId, kObjectListType},
        {&PUBCONTEXT::storyListId, kStoryListType},     {&PUBCONTEXT::fontListId, kFontListType},
        {&PUBCONTEXT::linkListId, kLinkListType},       {&PUBCONTEXT::styleListId, kStyleListType},
        {&PUBCONTEXT::colorListId, kColorListType},     {&PUBCONTEXT::inkListId, kInkListType},
        {&PUBCONTEXT::layerListId, kLayerListType},     {&PUBCONTEXT::transformListId, kTransformListType},
        {&PUBCONTEXT::ruleSetListId, kRuleSetListType}, {&PUBCONTEXT::type37ListId, kLinkFilterListType},
    };
    for (const Made& list : lists)
        if (lc::ErrCode err = NewStoreList(store, list.type, &(slot->*list.id)); err != lc::kNoErr)
            return err;
    return lc::kNoErr;
}

// A copy of list `id` of `from` as a new list of `to`; *out its id. Nothing is left on failure.
lc::ErrCode CopyWholeList(HSTORE from, std::int16_t id, HSTORE to, std::int16_t* out)
{
    *out = -1;
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(from, id, 0, &list); err != lc::kNoErr)
        return err;
    const std::uint8_t type = FSGetListType(list);
    lc::IgnoreCode(FSCloseList(list), "read-only");
    std::int16_t made = -1;
    if (lc::ErrCode err = NewStoreList(to, type, &made); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = CopyStoreList(from, id, to, made, 0); err != lc::kNoErr) {
        lc::IgnoreCode(DeleteStoreList(to, &made), "the first failure is the answer");
        return err;
    }
    *out = made;
    return lc::kNoErr;
}

// Images and placed pictures that keep their data in lists of their own (word 48; kind 11
// word 60 too) and name a link record (word 52).
bool IsPlacedGraphic(const SEGMENT& seg)
{
    const std::uint8_t kind = GetSegKind(seg);
    return kind == kSegKindImage || (kind >= 7 && kind <= 11) || kind == 15;
}

// The inks an image names: a count (word 82) and as many 32-bit ids from byte 84, at most
// the eight that fit there.
constexpr std::uint16_t kImageInksMax = 8;

bool IsGroupHeaderRecord(const SEGMENT& seg)
{
    return GetSegKind(seg) == kSegKindGroup && seg.group.hiddenFromKeySearch == kGroupHeaderWord;
}

bool IsGroupEndRecord(const SEGMENT& seg)
{
    return GetSegKind(seg) == kSegKindGroup && seg.group.hiddenFromKeySearch == kGroupEndWord;
}

// Kind 11's second data list (word 60).
constexpr std::size_t kSecondGraphicListAt = 60;

std::int16_t SecondGraphicList(const SEGMENT& seg)
{
    std::int16_t id = -1;
    std::memcpy(&id, seg.kindBytes + kSecondGraphicListAt - kSegKindPartOffset, sizeof id);
    return id;
}

void SetSecondGraphicList(SEGMENT* seg, std::int16_t id)
{
    std::memcpy(seg->kindBytes + kSecondGraphicListAt - kSegKindPartOffset, &id, sizeof id);
}

constexpr std::size_t kLinkFormatAt = 306;
constexpr std::size_t kLinkIdAt = 328;

// A link record of an embedded or linked object (kind 2): its holder kind (byte 318) and the
// object bits of its kind word (byte 320).
bool IsObjectLinkRecord(const std::uint8_t* rec)
{
    std::uint16_t kindWord = 0;
    std::memcpy(&kindWord, rec + 320, sizeof kindWord);
    return rec[318] == kSegKindEmbedded && (kindWord & 0x0300) == 0x0100;
}

// The link list of `ctx`, made when it has none (and named in the publication's state when ctx
// is the current publication's).
lc::ErrCode EnsureLinkList(PUBCONTEXT* ctx)
{
    if (!NoList(ctx->linkListId))
        return lc::kNoErr;
    std::int16_t id = -1;
    if (lc::ErrCode err = NewStoreList(ctx->store, kLinkListType, &id); err != lc::kNoErr)
        return err;
    ctx->linkListId = id;
    if (ctx->store == CurrentPub().store)
        CurrentPubChange()->settings.linkListId = id;
    return lc::kNoErr;
}

// A copy in `to` of link record `id` of `from` with copies of the lists it names; *out its
// id (-1 when `from` holds no such record: the copy is then unlinked). Nothing is left in `to`
// on failure.
lc::ErrCode CopyLinkRecord(const PUBCONTEXT& from, PUBCONTEXT* to, std::int32_t id,
                           std::int32_t* out)
{
    *out = -1;
    if (id == -1 || NoList(from.linkListId))
        return lc::kNoErr;
    std::uint8_t rec[kTransferLinkRecordSize];
    {
        HSTORELIST links = 0;
        if (lc::ErrCode err = FSOpenList(from.store, from.linkListId, 0, &links); err != lc::kNoErr)
            return err;
        ListCloser closer(links);
        const std::int32_t at = FSIndexOfId(links, id);
        if (at < 0 || FSGetListElementSize(links) != kTransferLinkRecordSize)
            return lc::kNoErr;
        if (lc::ErrCode err = FSReadBytes(links, at, 1, rec); err != lc::kNoErr)
            return err;
    }
    std::vector<std::int16_t> made;
    auto undo = [&](lc::ErrCode err) {
        for (std::int16_t list : made)
            lc::IgnoreCode(DeleteStoreList(to->store, &list), "the first failure is the answer");
        return err;
    };
    for (const std::size_t field : TransferListFields(kTransferLinkType, rec)) {
        std::int16_t list = -1;
        std::memcpy(&list, rec + field, sizeof list);
        std::int16_t copy = -1;
        if (lc::ErrCode err = CopyWholeList(from.store, list, to->store, &copy); err != lc::kNoErr)
            return undo(err);
        made.push_back(copy);
        std::memcpy(rec + field, &copy, sizeof copy);
    }
    if (lc::ErrCode err = EnsureLinkList(to); err != lc::kNoErr)
        return undo(err);
    HSTORELIST links = 0;
    if (lc::ErrCode err = FSOpenList(to->store, to->linkListId, 1, &links); err != lc::kNoErr)
        return undo(err);
    ListCloser closer(links);
    std::uint8_t* fresh = nullptr;
    if (lc::ErrCode err = FSInsertElements(links, -2, 1, 1, &fresh); err != lc::kNoErr)
        return undo(err);
    std::int32_t newId = -1;
    std::memcpy(&newId, fresh + kLinkIdAt, sizeof newId);
    std::memcpy(fresh, rec, sizeof rec);
    std::memcpy(fresh + kLinkIdAt, &newId, sizeof newId);
    FSSetListChanged(links);
    // The filter that read the file is named by its place in the publication's own filter
    // list: the copy names (and holds a use of) an equal record of the destination's.
    std::uint16_t format = 0;
    std::memcpy(&format, rec + kLinkFormatAt, sizeof format);
    const LinkServices* services = nullptr;
    lc::ErrCode carried = GetServices(&services);
    if (carried == lc::kNoErr)
        carried = services->carryLinkFilter(&from, to, format, &format);
    if (carried != lc::kNoErr) {
        lc::IgnoreCode(FSReleaseElement(links), "locked by the insert");
        lc::IgnoreCode(FSChangeElements(links, 1, FSIndexOfId(links, newId), 1, 0, 0),
                       "the first failure is the answer");
        return undo(carried);
    }
    std::memcpy(fresh + kLinkFormatAt, &format, sizeof format);
    lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(links));
    lc::IgnoreCode(FSReleaseElement(links), "locked by the insert");
    // An embedded or linked object's data lives in its file's object pool, under the id of its
    // link record: the copy gets its own there.
    if (err == lc::kNoErr && IsObjectLinkRecord(rec)) {
        const ExchangeServices* exchange = nullptr;
        err = GetServices(&exchange);
        if (err == lc::kNoErr)
            err = exchange->copyObjectData(from.store, id, to->store, newId);
        if (err != lc::kNoErr)
            lc::IgnoreCode(FSChangeElements(links, 1, FSIndexOfId(links, newId), 1, 0, 0),
                           "the copy is given up");
    }
    if (err != lc::kNoErr)
        return undo(err);
    *out = newId;
    return lc::kNoErr;
}

// Whether the copy engine carries this object: text blocks outside frames, lines, shapes,
// group records, placed graphics with their stored copies and embedded or linked objects with
// their data. Group members and a frame's content are the caller's.
bool CarriedKind(const SEGMENT& seg)
{
    switch (GetSegKind(seg)) {
    case kSegKindText:
        // A frame's text goes with its frame (CarriedContent), not on its own.
        if (seg.frameKey != -1 || seg.text.storyId == -1)
            return false;
        break;
    case kSegKindLine:
    case kSegKindBox:
    case kSegKindEllipse:
    case kSegKindPolygon:
    case kSegKindGroup:
    case kSegKindEmbedded:
        break;
    default:
        if (!IsPlacedGraphic(seg))
            return false;
        break;
    }
    return true;
}

// The content record `key` of the frame-content list `listId` of `store`; false when it is
// not there.
bool ReadFrameContent(HSTORE store, std::int16_t listId, std::int32_t key, SEGMENT* out)
{
    if (NoList(listId))
        return false;
    HSTORELIST list = 0;
    if (FSOpenList(store, listId, 0, &list) != lc::kNoErr)
        return false;
    ListCloser closer(list);
    const std::int32_t at = FSIndexOfId(list, key);
    return at >= 0 && FSReadBytes(list, at, 1, out) == lc::kNoErr;
}

// The content that goes with frame `seg` of `ctx` into a copy: false when the frame holds
// none, or one the copy engine does not carry (a frame's text). *content the content record.
bool CarriedContent(const PUBCONTEXT& ctx, const SEGMENT& seg, SEGMENT* content)
{
    if ((seg.frameFlags & kFrameIsFrame) == 0 || seg.contentKey == -1)
        return false;
    if (!ReadFrameContent(ctx.store, ctx.contentListId, seg.contentKey, content))
        return false;
    // A frame's text goes with its frame: the text its block shows.
    if (GetSegKind(*content) == kSegKindText)
        return content->text.storyId != -1;
    return CarriedKind(*content);
}

// *dst (a copy of src's record) gets copies in `linkTo` of the lists src owns in `from`, and of
// a placed graphic's link record.
lc::ErrCode CopyOwnedLists(const PUBCONTEXT& from, PUBCONTEXT* linkTo, const SEGMENT& src,
                           SEGMENT* dst)
{
    const PUBCONTEXT& to = *linkTo;
    std::vector<std::int16_t> made;
    auto undo = [&](lc::ErrCode err) {
        for (std::int16_t id : made)
            lc::IgnoreCode(DeleteStoreList(to.store, &id), "the first failure is the answer");
        return err;
    };
    if (!NoList(src.wrapListId)) {
        std::int16_t id = -1;
        if (lc::ErrCode err = CopyWholeList(from.store, src.wrapListId, to.store, &id);
            err != lc::kNoErr)
            return undo(err);
        dst->wrapListId = id;
        made.push_back(id);
    }
    if (GetSegKind(src) == kSegKindText && !NoList(src.text.frameShapeListId)) {
        std::int16_t id = -1;
        if (lc::ErrCode err = CopyWholeList(from.store, src.text.frameShapeListId, to.store, &id);
            err != lc::kNoErr)
            return undo(err);
        dst->text.frameShapeListId = id;
        made.push_back(id);
    }
    if (GetSegKind(src) == kSegKindPolygon && !NoList(src.polygon.pointListId)) {
        std::int16_t id = -1;
        if (lc::ErrCode err = CopyWholeList(from.store, src.polygon.pointListId, to.store, &id);
            err != lc::kNoErr)
            return undo(err);
        dst->polygon.pointListId = id;
        made.push_back(id);
    }
    if (IsPlacedGraphic(src)) {
        for (const bool second : {false, true}) {
            if (second && GetSegKind(src) != 11)
                continue;
            const std::int16_t list = second ? SecondGraphicList(src) : src.graphic.dataListId;
            if (NoList(list))
                continue;
            std::int16_t id = -1;
            if (lc::ErrCode err = CopyWholeList(from.store, list, to.store, &id); err != lc::kNoErr)
                return undo(err);
            made.push_back(id);
            if (second)
                SetSecondGraphicList(dst, id);
            else
                dst->graphic.dataListId = id;
        }
    }
    if (GetSegKind(src) == kSegKindImage) {
        // The copy's colour-engine entries are made when it is first drawn; sharing the
        // original's, a delete of either would release the other's.
        dst->graphic.cmsHandle68 = 0;
        dst->graphic.cmsHandle72 = 0;
        dst->graphic.imageRef = -1;
        if (src.graphic.imageRef != -1) {
            const LinkServices* links = nullptr;
            lc::ErrCode err = GetServices(&links);
            if (err == lc::kNoErr)
                err = links->copyImageSegRecord(&src, dst);
            if (err != lc::kNoErr)
                return undo(err);
        }
    }
    if (HasStoredTransform(src)) {
        if (lc::ErrCode err = CopySegXform(SegXformContextOf(from), SegXformContextOf(to), &src, dst);
            err != lc::kNoErr)
            return undo(err);
    }
    // A group keeps its transform at byte 42: the copy gets one of its own there too (sharing
    // the original's, a delete of either would take the other's).
    if (GetSegKind(src) == kSegKindGroup) {
        SEGMENT probe = src;
        probe.transformRef = src.group.transformRef;
        if (HasStoredTransform(probe)) {
            SEGMENT made = *dst;
            made.transformRef = -1;
            if (lc::ErrCode err = CopySegXform(SegXformContextOf(from), SegXformContextOf(to),
                                               &probe, &made);
                err != lc::kNoErr)
                return undo(err);
            dst->group.transformRef = made.transformRef;
        }
    }
    const bool linked = IsPlacedGraphic(src) || GetSegKind(src) == kSegKindEmbedded;
    if (linked && src.graphic.linkId != -1) {
        // The link goes with its picture or object; the destination's link list may be made
        // for it.
        std::int32_t link = -1;
        if (lc::ErrCode err = CopyLinkRecord(from, linkTo, src.graphic.linkId, &link);
            err != lc::kNoErr)
            return undo(err);
        dst->graphic.linkId = link;
    }
    return lc::kNoErr;
}

// The characters of `story` that text block `seg` shows: those of its block entry, the last
// block taking the text no block holds as well; the whole story for its only block or a block
// the story does not list.
lc::ErrCode BlockTextRange(StoryStorage* story, const SEGMENT& seg, std::int32_t* start,
                           std::int32_t* length)
{
    const auto total = static_cast<std::int32_t>(StoryCharCount(story));
    *start = 0;
    *length = total;
    const HSTORELIST blocks = story->lists[kSlotBlocks];
    if (blocks == 0)
        return lc::kNoErr;
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(blocks));
    const std::int32_t at = FSIndexOfId(blocks, seg.text.blockEntryId);
    if (count <= 1 || at < 0)
        return lc::kNoErr;
    std::vector<BlockEntry> entries(static_cast<std::size_t>(count));
    if (lc::ErrCode err = FSReadBytes(blocks, 0, static_cast<std::uint32_t>(count), entries.data());
        err != lc::kNoErr)
        return err;
    std::int32_t before = 0;
    for (std::int32_t i = 0; i < at; ++i)
        before += entries[static_cast<std::size_t>(i)].charCount;
    *start = std::min(before, total);
    const std::int32_t own = entries[static_cast<std::size_t>(at)].charCount;
    *length = at == count - 1 ? total - *start : std::min(own, total - *start);
    return lc::kNoErr;
}

// Writes element `index` of `list` from `data` (the list's element size).
lc::ErrCode WriteListElement(HSTORELIST list, std::int32_t index, const void* data)
{
    std::uint8_t* element = nullptr;
    if (lc::ErrCode err = FSReadElement(list, index, &element, nullptr); err != lc::kNoErr)
        return err;
    std::memcpy(element, data, FSGetListElementSize(list));
    FSSetListChanged(list);
    const lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(list));
    const lc::ErrCode released = FSReleaseElement(list);
    return err != lc::kNoErr ? err : released;
}

// The name of font `index` of `fonts` into `name` (64 bytes); false when there is no such font.
bool FontNameAt(HSTORELIST fonts, std::int16_t index, char* name)
{
    FontRecord record{};
    if (fonts == 0 || index < 0 ||
        static_cast<std::uint32_t>(index) >= FSGetListElementCount(fonts) ||
        FSGetListElementSize(fonts) != sizeof record ||
        FSReadBytes(fonts, index, 1, &record) != lc::kNoErr)
        return false;
    std::memcpy(name, record.faceName, sizeof record.faceName);
    name[sizeof record.faceName - 1] = '\0';
    return name[0] != '\0';
}

// The range-attribute runs of a story pasted from another publication (`from`, its text's
// TypeSpec runs already mapped) take the fonts of the same names in `fonts`, the story's
// publication's: the name of the font a run names in `from`, or, when `from` has no such
// font, of the font of the characters it stands over; a name the publication lacks leaves the
// run as it is. The fonts found are in use.
lc::ErrCode RemapRangeAttrFonts(const PUBCONTEXT& from, StoryStorage* story, HSTORELIST fonts)
{
    const HSTORELIST ranges = story->lists[kSlotRangeAttrs];
    if (ranges == 0 || FSGetListElementSize(ranges) != sizeof(RangeAttrRun))
        return lc::kNoErr;
    HSTORELIST sourceFonts = 0;
    if (lc::ErrCode err = FSOpenList(from.store, from.fontListId, 0, &sourceFonts); err != lc::kNoErr)
        return err;
    ListCloser sourceCloser(sourceFonts);
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(ranges));
    std::int32_t position = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        RangeAttrRun run{};
        if (lc::ErrCode err = FSReadBytes(ranges, i, 1, &run); err != lc::kNoErr)
            return err;
        const std::int32_t start = position;
        position += run.runLength;
        char name[sizeof FontRecord{}.faceName] = {};
        if (!FontNameAt(sourceFonts, run.font, name)) {
            lc::TypeSpec spec{};
            lc::TypeSpec mask{};
            if (run.runLength == 0 ||
                GetRangeTypeSpec(story, start, start + 1, &spec, &mask) != lc::kNoErr ||
                !FontNameAt(fonts, spec.font, name))
                continue;
        }
        const std::int16_t found = FindFontIndex(fonts, name, 1, 1);
        if (found < 0 || found == run.font)
            continue;
        run.font = found;
        if (lc::ErrCode err = WriteListElement(ranges, i, &run); err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

// The TypeSpec, ParaSpec and range-attribute runs of a story pasted from another publication
// (`from`) take that publication's fonts, colours, rule sets and styles of the same names.
lc::ErrCode RemapPastedStoryRuns(const PUBCONTEXT& from, StoryStorage* story, ListTransfer* transfer)
{
    // The fonts the text names are the target's fonts in use from now on.
    HSTORELIST fonts = 0;
    if (lc::ErrCode err = FSOpenList(story->context.store, story->context.fontListId, 1, &fonts);
        err != lc::kNoErr)
        return err;
    ListCloser fontsCloser(fonts);
    const HSTORELIST types = story->lists[kSlotTypeSpecs];
    const auto typeCount = static_cast<std::int32_t>(FSGetListElementCount(types));
    for (std::int32_t i = 0; i < typeCount; ++i) {
        std::uint8_t spec[sizeof(lc::TypeSpec)];
        if (lc::ErrCode err = FSReadBytes(types, i, 1, spec); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = transfer->RemapTransferredTypeSpec(spec, nullptr, nullptr);
            err != lc::kNoErr)
            return err;
        std::int16_t font = -1;
        std::memcpy(&font, spec + offsetof(lc::TypeSpec, font), sizeof font);
        MarkFontUsed(fonts, font);
        if (lc::ErrCode err = WriteListElement(types, i, spec); err != lc::kNoErr)
            return err;
    }
    const HSTORELIST paras = story->lists[kSlotParaSpecs];
    const auto paraCount = static_cast<std::int32_t>(FSGetListElementCount(paras));
    for (std::int32_t i = 0; i < paraCount; ++i) {
        lc::ParaSpec para{};
        if (lc::ErrCode err = FSReadBytes(paras, i, 1, &para); err != lc::kNoErr)
            return err;
        std::int32_t style = para.styleKey;
        if (lc::ErrCode err = transfer->TransferStyle(&style, nullptr, nullptr); err != lc::kNoErr)
            return err;
        para.styleKey = style;
        for (lc::ParaRule* rule : {&para.ruleAbove, &para.ruleBelow}) {
            std::int16_t color = rule->color;
            if (lc::ErrCode err = transfer->MapTransferredColor(&color); err != lc::kNoErr)
                return err;
            rule->color = color;
        }
        if (lc::ErrCode err = WriteListElement(paras, i, &para); err != lc::kNoErr)
            return err;
    }
    return RemapRangeAttrFonts(from, story, fonts);
}

// The text that `src` (a text block of `from`) shows, copied into a new story of `to`; *dst
// (src's copy) names it. Into a publication (`composed`) the story gets a block entry on the
// current page for the block, and text from another publication has its references mapped
// through `transfer`. Nothing is left in `to` on failure.
lc::ErrCode CopyBlockStory(const PUBCONTEXT& from, PUBCONTEXT* to, bool composed,
                           ListTransfer* transfer, const SEGMENT& src, SEGMENT* dst)
{
    StoryStorage* source = nullptr;
    if (lc::ErrCode err = OpenStoryStorage(&from, src.text.storyId, 0, &source); err != lc::kNoErr)
        return err;
    std::int32_t start = 0, length = 0;
    lc::ErrCode err = BlockTextRange(source, src, &start, &length);
    StoryStorage* target = nullptr;
    if (err == lc::kNoErr)
        err = CreateStoryOfKind(to, composed ? 0 : 1, &target);
    if (err != lc::kNoErr) {
        lc::IgnoreCode(CloseStoryStorage(source), "opened read-only");
        return err;
    }
    const std::int32_t storyId = target->storyId;
    std::int32_t blockId = -1;
    if (composed)
        err = AddFirstBlockEntry(target, src.bounds, &blockId);
    if (err == lc::kNoErr && length > 0) {
        err = CopyStoryText(source, target, start, length, -2);
        if (err == lc::kNoErr && composed)
            err = GrowRunsForInsert(target, 0, static_cast<std::uint32_t>(length));
    }
    if (err == lc::kNoErr && transfer && transfer->IsActive())
        err = RemapPastedStoryRuns(from, target, transfer);
    if (err == lc::kNoErr && composed)
        err = SetStoryStateBits(target, 1, 0, 0);
    lc::IgnoreCode(CloseStoryStorage(source), "opened read-only");
    const lc::ErrCode closed = CloseStoryStorage(target);
    if (err == lc::kNoErr)
        err = closed;
    if (err != lc::kNoErr) {
        lc::IgnoreCode(DeleteStory(to, storyId), "the first failure is the answer");
        return err;
    }
    dst->text.storyId = storyId;
    dst->text.blockEntryId = blockId;
    dst->text.inlineListId = -1;
    dst->text.counterpartListId = -1;
    dst->text.counterpartKey = -1;
    return lc::kNoErr;
}

// The mask keys among pasted objects: a copy masked by another copied object is masked by that
// object's copy; a mask left behind with the original goes. `keys` pairs each slot object's key
// with its copy's on the page.
lc::ErrCode RebuildPastedMaskKeys(HSTORELIST page,
                                  const std::vector<std::pair<std::int32_t, std::int32_t>>& keys)
{
    for (const auto& [from, to] : keys) {
        const std::int32_t at = FSIndexOfId(page, to);
        if (at < 0)
            continue;
        SEGMENT seg{};
        if (lc::ErrCode err = FSReadBytes(page, at, 1, &seg); err != lc::kNoErr)
            return err;
        if (seg.maskKey == 0)
            continue;
        std::int32_t mask = 0;
        for (const auto& [slotKey, pageKey] : keys)
            if (slotKey == seg.maskKey)
                mask = pageKey;
        if (mask == seg.maskKey)
            continue;
        seg.maskKey = mask;
        if (lc::ErrCode err = WriteListElement(page, at, &seg); err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

// The pasted records of each group of the slot (`objects`, their copies' keys in `keys`, in
// the same order) make one group again: its header names the copied end record, members and
// end carry the header's key and the group's selection, and the members lose the selection of
// their own that the paste gave them.
lc::ErrCode RegroupPastedObjects(HSTORELIST page, const std::vector<SEGMENT>& objects,
                                 const std::vector<std::pair<std::int32_t, std::int32_t>>& keys)
{
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    const std::size_t count = std::min(objects.size(), keys.size());
    for (std::size_t h = 0; h < count; ++h) {
        if (!IsGroupHeaderRecord(objects[h]))
            continue;
        const std::int32_t slotGroup = objects[h].key;
        const std::int32_t header = keys[h].second;
        std::int32_t end = -1;
        std::size_t last = h;
        for (std::size_t j = h + 1; j < count && objects[j].groupKey == slotGroup; ++j) {
            last = j;
            if (IsGroupEndRecord(objects[j])) {
                end = keys[j].second;
                break;
            }
        }
        for (std::size_t j = h; j <= last; ++j) {
            const std::int32_t at = FSIndexOfId(page, keys[j].second);
            if (at < 0)
                continue;
            SEGMENT seg{};
            if (lc::ErrCode err = FSReadBytes(page, at, 1, &seg); err != lc::kNoErr)
                return err;
            seg.groupKey = header;
            if (j == h) {
                seg.group.reserved32 = end;
            } else {
                tools->invalSegment(&seg);
                seg.flags = static_cast<std::uint16_t>(seg.flags & ~(kSegSelected | kSegHandlesShown));
                seg.flags2 |= kSeg2GroupMember | kSeg2GroupSelected;
                if (IsGroupEndRecord(seg))
                    seg.group.reserved32 = seg.key;
            }
            if (lc::ErrCode err = WriteListElement(page, at, &seg); err != lc::kNoErr)
                return err;
        }
    }
    return lc::kNoErr;
}

// The objects of the slot's page list, in order.
lc::ErrCode ReadSlotObjects(const PUBCONTEXT& slot, std::vector<SEGMENT>* out)
{
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(slot.store, slot.pageListId, 0, &list); err != lc::kNoErr)
        return err;
    ListCloser closer(list);
    out->resize(FSGetListElementCount(list));
    if (out->empty())
        return lc::kNoErr;
    return FSReadBytes(list, 0, static_cast<std::uint32_t>(out->size()), out->data());
}

// The offset of a duplicate: the last move's, added to its saved negated delta, when the
// record holds a move or the move was the last operation made final; else none.
bool DuplicateOffset(std::int32_t offset[2])
{
    UndoState& u = CurrentUndo();
    const bool committedMove = u.undoString == kUndoStringNone && u.lastString == kUndoStringMove;
    if (u.undoString != kUndoStringMove && !committedMove)
        return false;
    MoveUndoData& m = u.move;
    if ((m.delta[0] == 0 && m.delta[1] == 0) || m.negated[0] < -kMostSavedDelta ||
        m.negated[0] > kMostSavedDelta || m.negated[1] < -kMostSavedDelta ||
        m.negated[1] > kMostSavedDelta)
        return false;
    if (m.negated[0] == -m.delta[0] && m.negated[1] == -m.delta[1]) {
        m.negated[0] = -m.negated[0];
        m.negated[1] = -m.negated[1];
    }
    m.negated[0] += m.delta[0];
    m.negated[1] += m.delta[1];
    offset[0] = m.negated[0];
    offset[1] = m.negated[1];
    return true;
}

// The text wrap of copies pasted where they stood (a move does its own): the text blocks they
// push, and pasted text blocks among other objects, wrapped again.
void RewrapAroundPasted(HSTORELIST page,
                        const std::vector<std::pair<std::int32_t, std::int32_t>>& keys)
{
    for (const auto& [slotKey, key] : keys) {
        const std::int32_t at = FSIndexOfId(page, key);
        SEGMENT copy{};
        if (at >= 0 && FSReadBytes(page, at, 1, &copy) == lc::kNoErr)
            MarkWrapAffectedBlocks(&copy, true, false);
    }
    if (TextWrapPending())
        lc::IgnoreCode(RecomputePageTextWrap(), "the blocks stay marked for the next pass");
}

// Limits the move `offset` of the selection so that it stays on the publication's pasteboard:
// an edge that would leave it is set on the pasteboard's edge, the top and left ones first (an
// axis the selection is wider than does not move).
void KeepOnPasteboard(std::int32_t offset[2])
{
    // Pressed at the origin, the limits of the press point are those of the offset.
    const SelectionBounds sel = GetMovingSelectionBounds(ShortPoint{0, 0});
    if (sel.count == 0)
        return;
    if (offset[1] < sel.limits.top)
        offset[1] = sel.limits.top;
    if (offset[1] > sel.limits.bottom)
        offset[1] = sel.limits.bottom;
    if (offset[0] < sel.limits.left)
        offset[0] = sel.limits.left;
    if (offset[0] > sel.limits.right)
        offset[0] = sel.limits.right;
}

lc::ErrCode MapColors(ListTransfer* transfer, SEGMENT* seg)
{
    if (!transfer)
        return lc::kNoErr;
    auto map = [transfer](std::uint16_t* word) {
        std::int16_t color = static_cast<std::int16_t>(*word);
        const lc::ErrCode err = transfer->MapTransferredColor(&color);
        *word = static_cast<std::uint16_t>(color);
        return err;
    };
    if (lc::ErrCode err = map(&seg->attr4); err != lc::kNoErr)
        return err;
    const std::uint8_t kind = GetSegKind(*seg);
    if (kind == kSegKindBox || kind == kSegKindEllipse || kind == kSegKindPolygon) {
        std::uint16_t line = 0;
        std::memcpy(&line, seg->kindBytes + 40 - kSegKindPartOffset, sizeof line);
        if (lc::ErrCode err = map(&line); err != lc::kNoErr)
            return err;
        std::memcpy(seg->kindBytes + 40 - kSegKindPartOffset, &line, sizeof line);
    }
    if (kind == kSegKindImage) {
        const std::uint16_t named = seg->graphic.word82;
        const std::uint16_t count = std::min(named, kImageInksMax);
        seg->graphic.word82 = count;
        for (std::uint16_t i = 0; i < count; ++i) {
            std::int32_t ink = 0;
            std::memcpy(&ink, seg->graphic.imageData84 + 4 * i, sizeof ink);
            if (lc::ErrCode err = transfer->MapTransferredInk(&ink, nullptr); err != lc::kNoErr)
                return err;
            std::memcpy(seg->graphic.imageData84 + 4 * i, &ink, sizeof ink);
        }
    }
    return lc::kNoErr;
}

// The layers of pasted objects: each slot layer and the publication's layer of its name.
class PastedLayers {
public:
    PastedLayers(const PUBCONTEXT& slot, const PUBCONTEXT& pub, bool otherPub)
        : m_slot(slot), m_pub(pub), m_otherPub(otherPub)
    {
    }

    // *layer the publication's layer for an object of slot layer `key`: the layer of the
    // same name; without one the current layer, or from another publication a copy of the
    // slot's layer put at the front of the layer list.
    lc::ErrCode Map(std::int32_t key, std::int32_t* layer)
    {
        *layer = GetCurLayer();
        for (const auto& [from, to] : m_known)
            if (from == key) {
                *layer = to;
                return lc::kNoErr;
            }
        LAYERREC record{};
        std::int32_t at = -1;
        if (FindLayerIndex(m_slot.store, m_slot.layerListId, key, &at) != lc::kNoErr ||
            ReadLayerRecord(m_slot.store, m_slot.layerListId, at, &record) != lc::kNoErr) {
            // A slot layer that cannot be read: the current layer.
            m_known.emplace_back(key, *layer);
            return lc::kNoErr;
        }
        record.name[sizeof record.name - 1] = '\0';
        std::int32_t found = kNoLayerKey;
        if (FindLayerKeyByName(m_pub.store, m_pub.layerListId, record.name, &found) == lc::kNoErr) {
            *layer = found;
        } else if (m_otherPub) {
            if (lc::ErrCode err = AddLayerRecord(m_pub.store, m_pub.layerListId, 0, &record, 0);
                err != lc::kNoErr)
                return err;
            InvalidateLayerCache();
            *layer = record.key;
        }
        m_known.emplace_back(key, *layer);
        return lc::kNoErr;
    }

private:
    const PUBCONTEXT& m_slot;
    const PUBCONTEXT& m_pub;
    bool m_otherPub;
    std::vector<std::pair<std::int32_t, std::int32_t>> m_known;
};

// AddNewSegment onto layer `layer` of the current publication.
lc::ErrCode AddOnLayer(SEGMENT* copy, std::int32_t layer)
{
    const std::int32_t current = GetCurLayer();
    if (layer == current || layer == kNoLayerKey)
        return AddNewSegment(copy);
    CurrentPubChange()->settings.currentLayerKey = layer;
    const lc::ErrCode err = AddNewSegment(copy);
    CurrentPubChange()->settings.currentLayerKey = current;
    return err;
}

// The hyperlink of source object `seg`, noted for its slot copy.
void NoteCarriedLink(const SEGMENT& seg, std::vector<CarriedLink>* links)
{
    const HyperlinkServices* hyperlinks = nullptr;
    if (GetServices(&hyperlinks) != lc::kNoErr)
        return;
    char name[kHyperlinkTargetNameSize] = {};
    if (hyperlinks->objectHyperlinkTarget(&seg, name, sizeof name))
        links->push_back({seg.key, name});
}

// Pasted `copy` of slot object `slotKey` gets the hyperlink the slot object carries, to the
// destination of its name in the publication pasted into (none there: no hyperlink).
lc::ErrCode PasteCarriedLink(const std::vector<CarriedLink>& links, std::int32_t slotKey,
                             const SEGMENT& copy)
{
    const auto found = std::find_if(links.begin(), links.end(),
                                    [slotKey](const CarriedLink& l) { return l.key == slotKey; });
    if (found == links.end())
        return lc::kNoErr;
    const HyperlinkServices* hyperlinks = nullptr;
    if (lc::ErrCode err = GetServices(&hyperlinks); err != lc::kNoErr)
        return err;
    bool linked = false;
    return hyperlinks->linkObjectToNamed(&copy, found->target.c_str(), &linked);
}

// The content of slot frame `frame` pasted into `copy`, the frame's pasted copy on the
// current page: a copy of it with lists of its own goes into the frame as an object placed
// into it would (PlaceIntoFrame). A frame whose content the slot lacks stays empty.
lc::ErrCode PasteFrameContent(const PUBCONTEXT& slot, PUBCONTEXT* pub, ListTransfer* transfer,
                              const SEGMENT& frame, const SEGMENT& copy, std::int32_t layer,
                              const std::vector<CarriedLink>& links)
{
    SEGMENT content{};
    if (!ReadFrameContent(slot.store, slot.contentListId, frame.contentKey, &content))
        return lc::kNoErr;
    SEGMENT placed = content;
    // A text content gets a story of its own, to be composed into the frame's shape.
    const bool framedText = GetSegKind(content) == kSegKindText;
    if (framedText) {
        if (lc::ErrCode err = CopyBlockStory(slot, pub, true, transfer, content, &placed);
            err != lc::kNoErr)
            return err;
    }
    lc::ErrCode err = CopyOwnedLists(slot, pub, content, &placed);
    if (err == lc::kNoErr)
        err = MapColors(transfer, &placed);
    placed.frameKey = -1;
    placed.contentKey = -1;
    placed.frameFlags = static_cast<std::uint16_t>(
        placed.frameFlags & ~(kFrameIsContent | kFrameHolderSelected));
    if (err == lc::kNoErr)
        err = AddOnLayer(&placed, layer);
    // The text is composed into its block before the block goes into the frame.
    if (err == lc::kNoErr && framedText)
        err = RecomposeStoryFrom(placed.text.storyId, 0, nullptr);
    if (err != lc::kNoErr) {
        if (framedText)
            lc::IgnoreCode(DeleteStory(pub, placed.text.storyId), "the first failure is the answer");
        return err;
    }
    if (lc::ErrCode placedErr = PlaceIntoFrame(pub, copy.key, placed.key, true);
        placedErr != lc::kNoErr)
        return placedErr;
    // The block took the frame's shape: its lines are composed again.
    if (framedText) {
        if (lc::ErrCode composed = RecomposeStoryFrom(placed.text.storyId, 0, nullptr);
            composed != lc::kNoErr)
            return composed;
    }
    // The content's hyperlink goes to the record the frame now holds.
    SEGMENT pastedFrame{};
    SEGMENT held{};
    const std::int32_t at = FSIndexOfId(pub->pageObjects, copy.key);
    if (at < 0 || FSReadBytes(pub->pageObjects, at, 1, &pastedFrame) != lc::kNoErr ||
        !ReadFrameContent(pub->store, pub->contentListId, pastedFrame.contentKey, &held))
        return lc::kNoErr;
    return PasteCarriedLink(links, content.key, held);
}

// The slot's objects that can go into text as in-line graphics: every one but text blocks and
// group records; a group's members go one by one, no longer of a group. kErrFrameIntoText
// when a frame is among them, kErrFrameContentIntoText for a frame holding a content while
// `rangeSelected` (a range of the text, not an insertion point, is selected).
lc::ErrCode InlineableSlotObjects(const PUBCONTEXT& slot, bool rangeSelected,
                                  std::vector<SEGMENT>* out)
{
    std::vector<SEGMENT> objects;
    if (lc::ErrCode err = ReadSlotObjects(slot, &objects); err != lc::kNoErr)
        return err;
    for (const SEGMENT& seg : objects) {
        if ((seg.flags & kSegDeleted) != 0)
            continue;
        if ((seg.frameFlags & kFrameIsFrame) != 0)
            return lc::Fail(rangeSelected && seg.contentKey != -1 ? kErrFrameContentIntoText
                                                                  : kErrFrameIntoText);
        const std::uint8_t kind = GetSegKind(seg);
        if (kind == kSegKindText || kind == kSegKindGroup)
            continue;
        SEGMENT member = seg;
        member.groupKey = -1;
        member.flags2 = static_cast<std::uint16_t>(member.flags2 &
                                                   ~(kSeg2GroupMember | kSeg2GroupSelected));
        out->push_back(member);
    }
    return lc::kNoErr;
}

// The slot's objects put into the story at the text selection, one in-line graphic after the
// other, in one text change (one step of the typing undo): each a copy with lists of its own in
// the publication (colours mapped from another publication), no longer held in place and
// masking nothing. The first failure ends the insertion; the copy that failed gives its lists
// back. Without such objects in the slot nothing changes: kErrNoObjectsIntoText.
lc::ErrCode PasteObjectsIntoText(PUBCONTEXT* slot, PUBCONTEXT* pub, bool otherPub,
                                 std::int16_t* state)
{
    std::vector<SEGMENT> objects;
    if (lc::ErrCode err = InlineableSlotObjects(*slot, *state == kToolTextRange, &objects);
        err != lc::kNoErr)
        return err;
    if (objects.empty())
        return lc::Fail(kErrNoObjectsIntoText);
    ListTransfer transfer;
    if (otherPub) {
        if (lc::ErrCode err = transfer.Begin(slot, pub); err != lc::kNoErr)
            return err;
    }
    TextEditChange change{};
    lc::ErrCode err = BeginTextChange(&change, true, state);
    if (err == kStatusTypingContinues)
        err = lc::kNoErr;
    const bool begun = err == lc::kNoErr;
    for (const SEGMENT& seg : objects) {
        if (err != lc::kNoErr)
            break;
        SEGMENT copy = seg;
        err = CopyOwnedLists(*slot, pub, seg, &copy);
        if (err != lc::kNoErr)
            break;
        err = MapColors(otherPub ? &transfer : nullptr, &copy);
        copy.flags = static_cast<std::uint16_t>(copy.flags & ~kSegCounterpart);
        copy.maskKey = 0;
        if (err == lc::kNoErr)
            err = InsertInlineAtChange(&change, copy);
        if (err != lc::kNoErr)
            lc::IgnoreCode(FreeSegmentContents(pub, &copy, true, true),
                           "the insertion's code is the answer");
    }
    if (begun) {
        lc::ErrCode recomposed = RecomposeTextChange(&change, 0);
        if (recomposed == kStatusTypingContinues)
            recomposed = lc::kNoErr;
        err = FirstFailure(err, recomposed);
        err = FirstFailure(err, EndTextChange(&change, state));
        RefreshUndoItem();
    }
    if (transfer.IsActive()) {
        const lc::ErrCode ended = err == lc::kNoErr ? transfer.End(0, 0) : transfer.Abort();
        err = FirstFailure(err, ended);
    }
    return err;
}

lc::ErrCode CopyIntoSlot(PUBCONTEXT* pub, PUBCONTEXT* slot, std::int32_t* copied)
{
    *copied = 0;
    std::vector<CarriedLink>& links = Clip().links[ClipboardSlotIndex()];
    links.clear();
    if (lc::ErrCode err = ClearClipboardSlot(slot); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = CopyPubListsTo(*pub, slot, false); err != lc::kNoErr)
        return err;
    HSTORELIST page = 0;
    if (lc::ErrCode err = FSOpenList(pub->store, pub->pageListId, 0, &page); err != lc::kNoErr)
        return err;
    ListCloser pageCloser(page);
    HSTORELIST dest = 0;
    if (lc::ErrCode err = FSOpenList(slot->store, slot->pageListId, 1, &dest); err != lc::kNoErr)
        return err;
    ListCloser destCloser(dest);
    const std::int32_t count = static_cast<std::int32_t>(FSGetListElementCount(page));
    // The key of the selected group whose records are being copied with it (0 none).
    std::int32_t group = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        SEGMENT seg{};
        if (lc::ErrCode err = FSReadBytes(page, i, 1, &seg); err != lc::kNoErr)
            return err;
        SEGMENT copy = seg;
        if (group != 0 && seg.groupKey == group && !IsGroupHeaderRecord(seg)) {
            // A member of the copied group (or its end record) goes with it as it stands.
            if (IsGroupEndRecord(seg))
                group = 0;
            else if ((seg.flags & kSegDeleted) != 0 || IsCounterpartRecord(seg) ||
                     !CarriedKind(seg))
                continue;
        } else {
            group = 0;
            if (!ShouldWeCopySeg(&seg) || !CarriedKind(seg) || IsGroupEndRecord(seg))
                continue;
            if (IsGroupHeaderRecord(seg)) {
                group = seg.key;
                slot->flags |= kSlotHasGroup;
            } else if ((seg.flags2 & kSeg2GroupMember) != 0) {
                // A member selected inside its group is copied without its group.
                copy.groupKey = -1;
                copy.flags2 = static_cast<std::uint16_t>(copy.flags2 &
                                                         ~(kSeg2GroupMember | kSeg2GroupSelected));
                copy.flags |= kSegSelected;
            }
        }
        // A frame goes with its content, or not at all.
        SEGMENT content{};
        const bool framed = CarriedContent(*pub, seg, &content);
        if (!framed && (seg.frameFlags & kFrameIsFrame) != 0 && seg.contentKey != -1)
            continue;
        const bool text = GetSegKind(seg) == kSegKindText;
        if (text) {
            if (lc::ErrCode err = CopyBlockStory(*pub, slot, false, nullptr, seg, &copy);
                err != lc::kNoErr)
                return err;
            slot->flags |= kSlotHasTextBlocks;
        }
        if (framed) {
            SEGMENT held = content;
            const bool framedText = GetSegKind(content) == kSegKindText;
            if (framedText) {
                if (lc::ErrCode err = CopyBlockStory(*pub, slot, false, nullptr, content, &held);
                    err != lc::kNoErr)
                    return err;
            }
            if (lc::ErrCode err = CopyOwnedLists(*pub, slot, content, &held); err != lc::kNoErr) {
                if (framedText)
                    lc::IgnoreCode(DeleteStory(slot, held.text.storyId), "the slot is emptied");
                return err;
            }
            HSTORELIST contents = 0;
            if (lc::ErrCode err = FSOpenList(slot->store, slot->contentListId, 1, &contents);
                err != lc::kNoErr)
                return err;
            ListCloser contentsCloser(contents);
            if (lc::ErrCode err = FSInsertBytes(contents, -2, 1, 0, &held); err != lc::kNoErr)
                return err;
            FSSetListChanged(contents);
            // The content's hyperlink goes with it, by the key it keeps in the slot.
            NoteCarriedLink(content, &links);
        }
        if (lc::ErrCode err = CopyOwnedLists(*pub, slot, seg, &copy); err != lc::kNoErr) {
            if (text)
                lc::IgnoreCode(DeleteStory(slot, copy.text.storyId), "the slot is emptied");
            return err;
        }
        copy.flags &= static_cast<std::uint16_t>(~(kSegRecompose | kSegNoFraming));
        if (lc::ErrCode err = FSInsertBytes(dest, -2, 1, 0, &copy); err != lc::kNoErr)
            return err;
        NoteCarriedLink(seg, &links);
        if (!text)
            slot->flags |= kSlotHasObjects;
        ++*copied;
    }
    FSSetListChanged(dest);
    return lc::kNoErr;
}

// The selected text as a story of the slot, which takes the publication's shared lists first
// (the text's runs name its fonts, colours and styles); *copied 1 when text came.
lc::ErrCode CopyTextIntoSlot(const PUBCONTEXT& pub, PUBCONTEXT* slot, std::int32_t* copied)
{
    *copied = 0;
    Clip().links[ClipboardSlotIndex()].clear();
    if (lc::ErrCode err = ClearClipboardSlot(slot); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = CopyPubListsTo(pub, slot, false); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = CopyTextToClipboardStory(slot); err != lc::kNoErr)
        return err;
    *copied = SlotHoldsText(slot) ? 1 : 0;
    return lc::kNoErr;
}

// A text block of the slot at `bounds` showing story `storyId` of the slot, selected, as the
// text tool makes one.
lc::ErrCode AddSlotTextBlock(PUBCONTEXT* slot, std::int32_t storyId, const ShortRect& bounds,
                             std::int32_t key)
{
    SEGMENT block = NewSegment(kSegKindText);
    block.flags = static_cast<std::uint16_t>(kSegKindText | kSegSelected);
    block.key = key;
    block.bounds = bounds;
    block.wrapMode = kNewTextBlockWrap;
    block.wrapOption = kNewTextBlockWrap;
    block.text.storyId = storyId;
    block.text.blockEntryId = -1;
    block.text.option40 = 1;
    block.text.option41 = 2;
    block.text.option42 = 1;
    block.text.option43 = 1;
    block.text.frameShapeListId = -1;
    block.text.inlineListId = -1;
    block.text.counterpartListId = -1;
    block.text.counterpartKey = -1;
    HSTORELIST page = 0;
    if (lc::ErrCode err = FSOpenList(slot->store, slot->pageListId, 1, &page); err != lc::kNoErr)
        return err;
    ListCloser closer(page);
    if (lc::ErrCode err = FSInsertBytes(page, -2, 1, 0, &block); err != lc::kNoErr)
        return err;
    FSSetListChanged(page);
    return lc::kNoErr;
}

}  // namespace

extern "C" int ShouldWeCopySeg(const SEGMENT* seg)
{
    if (!seg)
        return 0;
    const std::uint8_t kind = GetSegKind(*seg);
    const ShortRect& b = seg->bounds;
    const bool empty = kind == kSegKindGroup ? (b.top > b.bottom || b.left > b.right)
                                             : (b.top >= b.bottom || b.left >= b.right);
    if (empty || !IsSegmentSelected(*seg) || (seg->flags & kSegDeleted) != 0 ||
        IsCounterpartRecord(*seg) || !IsValidSegKind(kind))
        return 0;
    return 1;
}

lc::ErrCode EnsureClipboardSlots()
{
    ClipboardStore& clip = Clip();
    if (clip.store != 0)
        return lc::kNoErr;
    STOREDESC desc;
    if (lc::ErrCode err = InitStoreDesc(&desc, false, true); err != lc::kNoErr)
        return err;
    HSTORE store = 0;
    const lc::ErrCode made = FSCreateStore(&desc, &store);
    FreeStoreDesc(&desc);
    if (made != lc::kNoErr)
        return made;
    for (std::int16_t i = 0; i < kClipboardSlotCount; ++i) {
        if (lc::ErrCode err = MakeSlot(store, ClipboardSlotAt(i)); err != lc::kNoErr) {
            lc::IgnoreCode(FSCloseStore(store, 1), "the first failure is the answer");
            return err;
        }
    }
    clip.store = store;
    if (GetEditOpState() == kEditStateOff)
        FinishEditOp(kEditOpStartup, lc::kNoErr);
    return lc::kNoErr;
}

lc::ErrCode CopySelectionToClipboard()
{
    if (lc::ErrCode err = EnsureClipboardSlots(); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = CheckEditOp(kEditOpCopy); err != lc::kNoErr)
        return err;
    PUBCONTEXT pub{};
    GetPubContext(&pub);
    if (pub.store == 0 || NoList(pub.pageListId))
        return lc::kNoErr;
    PUBCONTEXT* slot = GetClipboardSlot();
    std::int32_t copied = 0;
    const lc::ErrCode err = CurrentToolState() == kToolTextRange
                                ? CopyTextIntoSlot(pub, slot, &copied)
                                : CopyIntoSlot(&pub, slot, &copied);
    if (err != lc::kNoErr || copied == 0) {
        lc::IgnoreCode(ClearClipboardSlot(slot), "the slot is left empty either way");
        // Back to the slot of the last copy.
        static_cast<void>(GetClipboardSlot());
        if (err != lc::kNoErr)
            FinishEditOp(kEditOpCopy, err);
        return err;
    }
    Clip().source[ClipboardSlotIndex()] = pub.store;
    const lc::ErrCode announced = AnnounceClipboardSlot();
    RecordCopyUndo();
    FinishEditOp(kEditOpCopy, lc::kNoErr);
    return announced;
}

lc::ErrCode ReadIntoNextSlot(const std::uint8_t* block, std::size_t size, bool* fetched)
{
    if (fetched)
        *fetched = false;
    if (lc::ErrCode err = EnsureClipboardSlots(); err != lc::kNoErr)
        return err;
    PUBCONTEXT* slot = GetClipboardSlot();
    lc::ErrCode err = ClearClipboardSlot(slot);
    if (err == lc::kNoErr)
        err = ReadTransferBlock(block, size, slot, ProgramPoolHooks());
    if (err != lc::kNoErr || (slot->flags & kSlotPageContent) == 0) {
        lc::IgnoreCode(ClearClipboardSlot(slot), "the slot is left empty either way");
        static_cast<void>(GetClipboardSlot());
        return err;
    }
    Clip().source[ClipboardSlotIndex()] = 0;
    Clip().links[ClipboardSlotIndex()].clear();
    if (fetched)
        *fetched = true;
    return lc::kNoErr;
}

ShortRect CurrentPageMargins()
{
    const DocumentState& g = CurrentPub();
    return FlowSideMargins(IsRightPageNum(&g.settings, g.settings.currentPage) ? 1 : 0);
}

lc::ErrCode ReadStoryTextIntoNextSlot(const char* chars, std::size_t count,
                                      const ShortRect& bounds)
{
    if (!chars || count == 0)
        return lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err = EnsureClipboardSlots(); err != lc::kNoErr)
        return err;
    PUBCONTEXT pub{};
    GetPubContext(&pub);
    if (pub.store == 0)
        return lc::Fail(lc::kErrRefused);
    const DEFAULTSREC& defaults = CurrentPub().settings;
    PUBCONTEXT* slot = GetClipboardSlot();
    lc::ErrCode err = ClearClipboardSlot(slot);
    StoryStorage* story = nullptr;
    if (err == lc::kNoErr)
        err = CreateStoryOfKind(slot, 1, &story);
    // The story's character count is 16 bits an insertion: the text goes in pieces.
    for (std::size_t at = 0; err == lc::kNoErr && at < count;) {
        const std::size_t piece = std::min<std::size_t>(count - at, 0xFFFF);
        err = InsertTextWithRuns(story, -2, static_cast<std::uint16_t>(piece), chars + at,
                                 defaults.typeSpec, defaults.paraSpec, defaults.tabSpec, nullptr,
                                 nullptr);
        at += piece;
    }
    const std::int32_t storyId = story ? story->storyId : -1;
    if (story) {
        const lc::ErrCode closed = CloseStoryStorage(story);
        if (err == lc::kNoErr)
            err = closed;
    }
    if (err == lc::kNoErr)
        err = AddSlotTextBlock(slot, storyId, bounds, 1);
    if (err != lc::kNoErr) {
        lc::IgnoreCode(ClearClipboardSlot(slot), "the slot is left empty either way");
        static_cast<void>(GetClipboardSlot());
        return err;
    }
    slot->flags |= kSlotHasTextBlocks;
    Clip().source[ClipboardSlotIndex()] = pub.store;
    Clip().links[ClipboardSlotIndex()].clear();
    return lc::kNoErr;
}

lc::ErrCode PasteObjects(std::int16_t kind, std::int32_t dx, std::int32_t dy)
{
    bool fetched = false;
    if (lc::ErrCode err = FetchForeignClipboard(&fetched); err != lc::kNoErr)
        return err;
    return PasteCurrentSlot(kind, dx, dy);
}

namespace {
lc::ErrCode PasteSlotObjects(PUBCONTEXT* slot, PUBCONTEXT pub, std::int16_t kind, std::int32_t dx,
                             std::int32_t dy);
lc::ErrCode PasteClipStoryAsTextBlock(PUBCONTEXT* slot, const PUBCONTEXT& pub);
}  // namespace

lc::ErrCode PasteCurrentSlot(std::int16_t kind, std::int32_t dx, std::int32_t dy)
{
    const std::int16_t state = CurrentToolState();
    const bool editingText = state >= kEditingTextFirst && state <= kEditingTextLast;
    if (Clip().store == 0)
        return lc::kNoErr;
    if (lc::ErrCode err = CheckEditOp(kEditOpPaste); err != lc::kNoErr)
        return err;
    PUBCONTEXT* slot = CurrentClipboardSlot();
    if ((slot->flags & kSlotPageContent) == 0)
        return lc::kNoErr;
    PUBCONTEXT pub{};
    GetPubContext(&pub);
    if (pub.store == 0 || pub.pageObjects == 0)
        return lc::kNoErr;
    // Copied text goes into the text being edited, or becomes a text block of its own.
    if (SlotHoldsText(slot)) {
        const lc::ErrCode err = editingText ? InsertStoryAtSelection(*slot, &CurrentToolState())
                                            : PasteClipStoryAsTextBlock(slot, pub);
        FinishEditOp(kEditOpPaste, err);
        return err;
    }
    // With the text tool in a story the objects go into the text at the selection, in line.
    if (editingText) {
        const lc::ErrCode err = PasteObjectsIntoText(
            slot, &pub, Clip().source[ClipboardSlotIndex()] != pub.store, &CurrentToolState());
        FinishEditOp(kEditOpPaste, err);
        return err;
    }
    const lc::ErrCode err = PasteSlotObjects(slot, pub, kind, dx, dy);
    FinishEditOp(kEditOpPaste, err);
    return err;
}

namespace {

lc::ErrCode PasteSlotObjects(PUBCONTEXT* slot, PUBCONTEXT pub, std::int16_t kind, std::int32_t dx,
                             std::int32_t dy)
{
    std::int32_t offset[2] = {0, 0};
    bool move = true;
    if (kind == kPasteDuplicate) {
        move = DuplicateOffset(offset);
    } else if (kind == kPasteNudged || kind == kPasteOffset) {
        const ViewServices* view = nullptr;
        if (lc::ErrCode err = GetServices(&view); err != lc::kNoErr)
            return err;
        offset[0] = view->deviceToPageLengthX(kNudgePixels);
        offset[1] = view->deviceToPageLengthY(kNudgePixels);
        if (kind == kPasteOffset) {
            offset[0] += dx;
            offset[1] += dy;
        }
    } else {
        move = false;
    }
    lc::IgnoreCode(CommitUndo(nullptr), "the last operation becomes final");
    std::int16_t& toolState = CurrentToolState();
    lc::IgnoreCode(ClearSelection(&toolState, -1), "nothing selected stays as it was");

    std::vector<SEGMENT> objects;
    lc::ErrCode err = ReadSlotObjects(*slot, &objects);
    ListTransfer transfer;
    const bool otherPub = Clip().source[ClipboardSlotIndex()] != pub.store;
    if (err == lc::kNoErr && otherPub)
        err = transfer.Begin(slot, &pub);
    const bool rememberLayers = PasteRemembersLayers() != 0;
    PastedLayers layers(*slot, pub, otherPub);
    std::int32_t pasted = 0;
    bool text = false;
    // Each slot object's key and its copy's.
    std::vector<std::pair<std::int32_t, std::int32_t>> keys;
    for (const SEGMENT& seg : objects) {
        if (err != lc::kNoErr)
            break;
        SEGMENT copy = seg;
        const bool block = GetSegKind(seg) == kSegKindText;
        if (block)
            err = CopyBlockStory(*slot, &pub, true, otherPub ? &transfer : nullptr, seg, &copy);
        const bool storyMade = block && err == lc::kNoErr;
        if (err == lc::kNoErr)
            err = CopyOwnedLists(*slot, &pub, seg, &copy);
        if (err == lc::kNoErr && GetSegKind(seg) != kSegKindGroup)
            err = MapColors(otherPub ? &transfer : nullptr, &copy);
        std::int32_t layer = kNoLayerKey;
        if (err == lc::kNoErr && rememberLayers)
            err = layers.Map(seg.layerKey, &layer);
        if (err == lc::kNoErr)
            err = AddOnLayer(&copy, layer);
        if (err == lc::kNoErr)
            err = PasteCarriedLink(Clip().links[ClipboardSlotIndex()], seg.key, copy);
        if (err == lc::kNoErr && (seg.frameFlags & kFrameIsFrame) != 0 && seg.contentKey != -1)
            err = PasteFrameContent(*slot, &pub, otherPub ? &transfer : nullptr, seg, copy, layer,
                                    Clip().links[ClipboardSlotIndex()]);
        if (err != lc::kNoErr) {
            if (storyMade)
                lc::IgnoreCode(DeleteStory(&pub, copy.text.storyId), "the first failure is the answer");
            break;
        }
        text = text || block;
        keys.emplace_back(std::int32_t{seg.key}, std::int32_t{copy.key});
        ++pasted;
    }
    if (err == lc::kNoErr)
        err = RegroupPastedObjects(pub.pageObjects, objects, keys);
    if (err == lc::kNoErr)
        err = RebuildPastedMaskKeys(pub.pageObjects, keys);
    if (transfer.IsActive()) {
        const lc::ErrCode ended = err == lc::kNoErr ? transfer.End(0, 0) : transfer.Abort();
        if (err == lc::kNoErr)
            err = ended;
    }
    if (pasted > 0) {
        toolState = 7;
        if (move)
            KeepOnPasteboard(offset);
        if (move && (offset[0] != 0 || offset[1] != 0))
            MoveSelectionBy(offset);
        else
            RewrapAroundPasted(pub.pageObjects, keys);
        if ((slot->flags & kSlotHasGroup) != 0)
            lc::IgnoreCode(UpdateGroupBounds(&pub, 1, nullptr), "stale group bounds only draw wrong");
        // The pasted stories are composed into their blocks where they now stand.
        if (text && err == lc::kNoErr)
            err = RecomposeStories(0);
    }
    // A paste of objects cannot be undone, whether it worked or not.
    lc::IgnoreCode(ClearUndo(), "a clear answers kNoErr");
    RefreshUndoItem();
    return err;
}

// A slot holding text only, pasted with no text being edited: its story shown by a new text
// block over the page's margins (as another program's text is), pasted where that block
// stands. The block is the paste's alone: the slot holds text again afterwards.
lc::ErrCode PasteClipStoryAsTextBlock(PUBCONTEXT* slot, const PUBCONTEXT& pub)
{
    const std::vector<std::int32_t> ids = SlotStories(slot);
    if (ids.empty())
        return lc::kNoErr;
    const ShortRect bounds = CurrentPageMargins();
    if (lc::ErrCode err = AddSlotTextBlock(slot, ids.front(), bounds, 1); err != lc::kNoErr)
        return err;
    const std::uint16_t flags = slot->flags;
    slot->flags = static_cast<std::uint16_t>(flags & ~kSlotHasSelectedText);
    const lc::ErrCode err = PasteSlotObjects(slot, pub, kPasteInPlace, 0, 0);
    slot->flags = flags;
    HSTORELIST page = 0;
    lc::ErrCode removed = FSOpenList(slot->store, slot->pageListId, 1, &page);
    if (removed == lc::kNoErr) {
        ListCloser closer(page);
        removed = FSChangeElements(page, 1, 0, FSGetListElementCount(page), 0, 0);
        FSSetListChanged(page);
    }
    return FirstFailure(err, removed);
}


// ---- Copies between pages of the current publication ----------------------------------------

// What one copy between pages made, to be taken back when it fails.
struct PageCopyState {
    PUBCONTEXT pub{};
    // Each source page's id and the id of the page its objects go to.
    std::map<std::int32_t, std::int32_t> pages;
    // Each copied story and its copy; each (source story, block entry) and the copy's entry.
    std::map<std::int32_t, std::int32_t> stories;
    std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> blocks;
    // The records put into each destination list (list id, key) and into the frame contents.
    std::vector<std::pair<std::int16_t, std::int32_t>> placed;
    std::vector<std::int32_t> contents;
};

// The objects a copy between pages takes from a page list: every shown object that is not
// deleted and no frame text's counterpart, group records among them.
bool CopiedBetweenPages(const SEGMENT& seg)
{
    return IsValidSegKind(GetSegKind(seg)) && (seg.flags & kSegShown) != 0 &&
           (seg.flags & kSegDeleted) == 0 && !IsCounterpartRecord(seg);
}

// The story of every text block among `objects`; kErrRefused when a frame holds text (its
// counterpart is not copied between pages) or a story has a block on a page that is not
// copied (its copy would name blocks that do not exist).
lc::ErrCode CollectPageStories(PageCopyState* state, const std::vector<SEGMENT>& objects,
                               std::vector<std::int32_t>* out)
{
    for (const SEGMENT& seg : objects) {
        if ((seg.frameFlags & kFrameIsFrame) != 0 && seg.contentKey != -1) {
            SEGMENT content{};
            if (ReadFrameContent(state->pub.store, state->pub.contentListId, seg.contentKey,
                                 &content) &&
                GetSegKind(content) == kSegKindText)
                return lc::Fail(lc::kErrRefused);
        }
        if (GetSegKind(seg) != kSegKindText || seg.text.storyId == -1 ||
            std::find(out->begin(), out->end(), std::int32_t{seg.text.storyId}) != out->end())
            continue;
        StoryStorage* story = nullptr;
        if (lc::ErrCode err = OpenStoryStorage(&state->pub, seg.text.storyId, 0, &story);
            err != lc::kNoErr)
            return err;
        lc::ErrCode err = lc::kNoErr;
        const HSTORELIST blocks = story->lists[kSlotBlocks];
        const std::int32_t count = blocks ? static_cast<std::int32_t>(FSGetListElementCount(blocks)) : 0;
        for (std::int32_t i = 0; i < count && err == lc::kNoErr; ++i) {
            BlockEntry entry{};
            err = FSReadBytes(blocks, i, 1, &entry);
            if (err == lc::kNoErr && state->pages.count(std::int32_t{entry.pageId}) == 0)
                err = lc::Fail(lc::kErrRefused);
        }
        lc::IgnoreCode(CloseStoryStorage(story), "opened read-only");
        if (err != lc::kNoErr)
            return err;
        out->push_back(std::int32_t{seg.text.storyId});
    }
    return lc::kNoErr;
}

// A copy of story `storyId` of the publication: every stream copied, the block entries on the
// destination pages, the anchored objects with lists of their own; the pairs of source and
// copied block entries noted. Nothing is left on failure.
lc::ErrCode CopyPageStory(PageCopyState* state, std::int32_t storyId)
{
    PUBCONTEXT& pub = state->pub;
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(pub.store, pub.storyListId, 1, &list); err != lc::kNoErr)
        return err;
    ListCloser closer(list);
    const std::int32_t at = FSIndexOfId(list, storyId);
    if (at < 0)
        return lc::Fail(kErrStoreNoId);
    StoryRecord record{};
    if (lc::ErrCode err = FSReadBytes(list, at, 1, &record); err != lc::kNoErr)
        return err;
    StoryRecord copy = record;
    copy.id = 0;
    copy.flags = static_cast<std::uint16_t>(copy.flags & ~kStorySessionBits);
    for (int slot = 0; slot < kStorySlotCount; ++slot)
        copy.listIds[slot] = -1;
    // The anchored objects copied so far, whose lists go back on failure.
    std::vector<SEGMENT> anchored;
    auto fail = [&](lc::ErrCode err) {
        for (SEGMENT& seg : anchored)
            lc::IgnoreCode(FreeSegmentContents(&pub, &seg, true, true),
                           "the first failure is the answer");
        for (int slot = 0; slot < kStorySlotCount; ++slot)
            if (!NoList(copy.listIds[slot]))
                lc::IgnoreCode(DeleteStoreList(pub.store, &copy.listIds[slot]),
                               "the first failure is the answer");
        return err;
    };
    for (int slot = 0; slot < kStorySlotCount; ++slot) {
        if (NoList(record.listIds[slot]) || slot == kSlotInlineObjects)
            continue;
        if (lc::ErrCode err = CopyWholeList(pub.store, record.listIds[slot], pub.store,
                                            &copy.listIds[slot]);
            err != lc::kNoErr)
            return fail(err);
    }
    // The block entries stand on the destination pages.
    std::map<std::int32_t, std::int32_t> blocks;
    lc::ErrCode err = lc::kNoErr;
    if (!NoList(record.listIds[kSlotBlocks])) {
        HSTORELIST from = 0, to = 0;
        err = FSOpenList(pub.store, record.listIds[kSlotBlocks], 0, &from);
        ListCloser fromCloser(from);
        if (err == lc::kNoErr)
            err = FSOpenList(pub.store, copy.listIds[kSlotBlocks], 1, &to);
        ListCloser toCloser(to);
        const std::int32_t count =
            err == lc::kNoErr ? static_cast<std::int32_t>(FSGetListElementCount(to)) : 0;
        for (std::int32_t i = 0; i < count && err == lc::kNoErr; ++i) {
            BlockEntry entry{};
            err = FSReadBytes(to, i, 1, &entry);
            if (err != lc::kNoErr)
                break;
            entry.pageId = state->pages[std::int32_t{entry.pageId}];
            err = WriteListElement(to, i, &entry);
            blocks[FSIdAtIndex(from, i)] = FSIdAtIndex(to, i);
        }
        if (to)
            FSSetListChanged(to);
    }
    if (err == lc::kNoErr && !NoList(record.listIds[kSlotInlineObjects])) {
        HSTORELIST from = 0, to = 0;
        err = FSOpenList(pub.store, record.listIds[kSlotInlineObjects], 0, &from);
        ListCloser fromCloser(from);
        if (err == lc::kNoErr)
            err = NewStoreList(pub.store, kInlineRunRecordType, &copy.listIds[kSlotInlineObjects]);
        if (err == lc::kNoErr)
            err = FSOpenList(pub.store, copy.listIds[kSlotInlineObjects], 1, &to);
        ListCloser toCloser(to);
        const std::int32_t count =
            err == lc::kNoErr ? static_cast<std::int32_t>(FSGetListElementCount(from)) : 0;
        for (std::int32_t i = 0; i < count && err == lc::kNoErr; ++i) {
            std::uint8_t run[kInlineRunSize];
            err = FSReadBytes(from, i, 1, run);
            if (err == lc::kNoErr && run[kInlineRunPresentAt] != 0) {
                SEGMENT seg{};
                std::memcpy(&seg, run + kInlineRunSegmentAt, sizeof seg);
                SEGMENT held = seg;
                err = CopyOwnedLists(pub, &pub, seg, &held);
                if (err != lc::kNoErr)
                    break;
                anchored.push_back(held);
                std::int32_t block = 0;
                std::memcpy(&block, run + kInlineRunBlockAt, sizeof block);
                if (const auto found = blocks.find(block); found != blocks.end())
                    block = found->second;
                std::memcpy(run + kInlineRunSegmentAt, &held, sizeof held);
                std::memcpy(run + kInlineRunBlockAt, &block, sizeof block);
            }
            if (err == lc::kNoErr)
                err = FSInsertBytes(to, -2, 1, 0, run);
        }
        if (to)
            FSSetListChanged(to);
    }
    // Every list of the copy is closed again here.
    if (err == lc::kNoErr)
        err = FSInsertBytes(list, -2, 1, 0, &copy);
    if (err != lc::kNoErr)
        return fail(err);
    FSSetListChanged(list);
    const std::int32_t copyId =
        FSIdAtIndex(list, static_cast<std::int32_t>(FSGetListElementCount(list)) - 1);
    state->stories[storyId] = copyId;
    for (const auto& [source, copied] : blocks)
        state->blocks[{storyId, source}] = copied;
    return lc::kNoErr;
}

// Writes `seg` over the record `key` of `list`.
lc::ErrCode RewriteByKey(HSTORELIST list, std::int32_t key, const SEGMENT& seg)
{
    const std::int32_t at = FSIndexOfId(list, key);
    if (at < 0)
        return lc::Fail(kErrStoreNoId);
    return WriteListElement(list, at, &seg);
}

// The objects of page list `from` appended to `to` as copies: each with lists of its own, a
// text block naming the copy of its story, a frame's content copied with it; groups, masks
// and frames among the copies name the copies.
lc::ErrCode CopyPageList(PageCopyState* state, const std::vector<SEGMENT>& objects,
                         std::int16_t toId)
{
    PUBCONTEXT& pub = state->pub;
    HSTORELIST to = 0;
    if (lc::ErrCode err = FSOpenList(pub.store, toId, 1, &to); err != lc::kNoErr)
        return err;
    ListCloser closer(to);
    HSTORELIST contents = 0;
    if (!NoList(pub.contentListId))
        if (lc::ErrCode err = FSOpenList(pub.store, pub.contentListId, 1, &contents);
            err != lc::kNoErr)
            return err;
    ListCloser contentsCloser(contents);
    std::map<std::int32_t, std::int32_t> keys;
    std::vector<SEGMENT> copies;
    // The hyperlinks of the originals and of their frame contents, for the copies.
    std::vector<CarriedLink> links;
    std::vector<std::pair<std::int32_t, SEGMENT>> linkedContents;
    for (const SEGMENT& seg : objects) {
        SEGMENT copy = seg;
        // Each copy goes to the top of its own layer's run (the current layer for a layer
        // the publication no longer has), so the destination stays in layer order.
        std::int32_t layerAt = -1;
        if (FindLayerIndex(pub.store, pub.layerListId, copy.layerKey, &layerAt) != lc::kNoErr)
            copy.layerKey = GetCurLayer();
        const std::int32_t insertAt = LayerInsertIndex(to, copy.layerKey);
        if (insertAt == -1)
            return lc::Fail(lc::kErrRefused);
        if (lc::ErrCode err = CopyOwnedLists(pub, &pub, seg, &copy); err != lc::kNoErr)
            return err;
        if (GetSegKind(seg) == kSegKindText && seg.text.storyId != -1) {
            const std::int32_t story = seg.text.storyId;
            const std::int32_t entry = seg.text.blockEntryId;
            copy.text.storyId = state->stories[story];
            const auto block = state->blocks.find({story, entry});
            copy.text.blockEntryId = block != state->blocks.end() ? block->second : -1;
        }
        lc::ErrCode err = FSInsertBytes(to, insertAt, 1, 0, &copy);
        if (err != lc::kNoErr) {
            lc::IgnoreCode(FreeSegmentContents(&pub, &copy, true, true),
                           "the first failure is the answer");
            return err;
        }
        copy.key = FSIdAtIndex(
            to, insertAt == -2 ? static_cast<std::int32_t>(FSGetListElementCount(to)) - 1 : insertAt);
        const std::int32_t key = copy.key;
        state->placed.emplace_back(toId, key);
        keys[std::int32_t{seg.key}] = key;
        NoteCarriedLink(seg, &links);
        // A frame's content goes with it, into the frame contents as a record of its own.
        SEGMENT content{};
        if (contents && (seg.frameFlags & kFrameIsFrame) != 0 && seg.contentKey != -1 &&
            ReadFrameContent(pub.store, pub.contentListId, seg.contentKey, &content)) {
            SEGMENT held = content;
            if (lc::ErrCode owned = CopyOwnedLists(pub, &pub, content, &held); owned != lc::kNoErr)
                return owned;
            held.frameKey = copy.key;
            if (lc::ErrCode inserted = FSInsertBytes(contents, -2, 1, 0, &held);
                inserted != lc::kNoErr) {
                lc::IgnoreCode(FreeSegmentContents(&pub, &held, true, true),
                               "the first failure is the answer");
                return inserted;
            }
            FSSetListChanged(contents);
            held.key = FSIdAtIndex(contents,
                                   static_cast<std::int32_t>(FSGetListElementCount(contents)) - 1);
            state->contents.push_back(std::int32_t{held.key});
            copy.contentKey = held.key;
            NoteCarriedLink(content, &links);
            linkedContents.emplace_back(std::int32_t{content.key}, held);
        }
        copies.push_back(copy);
    }
    FSSetListChanged(to);
    // Keys among the copies: the group, its closing record, the mask, each frame's content.
    auto mapped = [&](std::int32_t key, std::int32_t none) {
        const auto found = keys.find(key);
        return found != keys.end() ? found->second : none;
    };
    for (SEGMENT& copy : copies) {
        if (copy.groupKey != -1)
            copy.groupKey = mapped(copy.groupKey, -1);
        if (copy.maskKey != 0)
            copy.maskKey = mapped(copy.maskKey, 0);
        if (IsGroupHeaderRecord(copy) || IsGroupEndRecord(copy))
            copy.group.reserved32 = mapped(copy.group.reserved32, copy.group.reserved32);
        if (lc::ErrCode err = RewriteByKey(to, copy.key, copy); err != lc::kNoErr)
            return err;
    }
    // Each copy leads where its original leads.
    for (const auto& [original, copy] : keys) {
        const std::int32_t at = FSIndexOfId(to, copy);
        SEGMENT placed{};
        if (at < 0 || FSReadBytes(to, at, 1, &placed) != lc::kNoErr)
            return lc::Fail(kErrStoreNoId);
        if (lc::ErrCode err = PasteCarriedLink(links, original, placed); err != lc::kNoErr)
            return err;
    }
    for (const auto& [original, held] : linkedContents)
        if (lc::ErrCode err = PasteCarriedLink(links, original, held); err != lc::kNoErr)
            return err;
    return lc::kNoErr;
}

// The hyperlink a copy between pages gave `seg`, dropped with it.
void DropCopyHyperlink(SEGMENT* seg)
{
    const HyperlinkServices* hyperlinks = nullptr;
    if (GetServices(&hyperlinks) == lc::kNoErr && hyperlinks->hasHyperlink(seg))
        hyperlinks->deleteObjectHyperlink(seg);
}

// Takes back what a failed copy between pages made: the copied records with their lists and
// the copied stories.
void UndoPageCopy(PageCopyState* state)
{
    PUBCONTEXT& pub = state->pub;
    for (const auto& [source, copy] : state->stories)
        lc::IgnoreCode(DeleteStory(&pub, copy), "the first failure is the answer");
    HSTORELIST contents = 0;
    if (!state->contents.empty() &&
        FSOpenList(pub.store, pub.contentListId, 1, &contents) == lc::kNoErr) {
        ListCloser closer(contents);
        for (const std::int32_t key : state->contents) {
            const std::int32_t at = FSIndexOfId(contents, key);
            SEGMENT held{};
            if (at < 0 || FSReadBytes(contents, at, 1, &held) != lc::kNoErr)
                continue;
            DropCopyHyperlink(&held);
            lc::IgnoreCode(FreeSegmentContents(&pub, &held, true, true), "taken back");
            lc::IgnoreCode(FSChangeElements(contents, 1, at, 1, 0, 0), "taken back");
        }
        FSSetListChanged(contents);
    }
    for (auto it = state->placed.rbegin(); it != state->placed.rend(); ++it) {
        HSTORELIST list = 0;
        if (FSOpenList(pub.store, it->first, 1, &list) != lc::kNoErr)
            continue;
        ListCloser closer(list);
        const std::int32_t at = FSIndexOfId(list, it->second);
        SEGMENT seg{};
        if (at < 0 || FSReadBytes(list, at, 1, &seg) != lc::kNoErr)
            continue;
        DropCopyHyperlink(&seg);
        // The stories went above; the frame contents too.
        seg.text.storyId = -1;
        seg.contentKey = -1;
        lc::IgnoreCode(FreeSegmentContents(&pub, &seg, true, true), "taken back");
        lc::IgnoreCode(FSChangeElements(list, 1, at, 1, 0, 0), "taken back");
        FSSetListChanged(list);
    }
}

}  // namespace

lc::ErrCode DuplicateSelection()
{
    // The copy is no step of its own: the paste follows the move before it, and clears the undo.
    const UndoState before = CurrentUndo();
    const lc::ErrCode copied = CopySelectionToClipboard();
    CurrentUndo() = before;
    RefreshUndoItem();
    if (copied != lc::kNoErr)
        return copied;
    return PasteObjects(kPasteDuplicate, 0, 0);
}

lc::ErrCode CopyItemsBetweenPages(const PageObjectsPlace* from, const PageObjectsPlace* to,
                                  std::int32_t count)
{
    if (count <= 0 || !from || !to)
        return lc::Fail(lc::kErrRefused);
    PageCopyState state;
    GetPubContext(&state.pub);
    if (state.pub.store == 0)
        return lc::Fail(lc::kErrRefused);
    std::vector<std::vector<SEGMENT>> objects(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        if (NoList(from[i].listId) || NoList(to[i].listId) || from[i].listId == to[i].listId)
            return lc::Fail(lc::kErrRefused);
        state.pages[from[i].pageId] = to[i].pageId;
        HSTORELIST list = 0;
        if (lc::ErrCode err = FSOpenList(state.pub.store, from[i].listId, 0, &list);
            err != lc::kNoErr)
            return err;
        ListCloser closer(list);
        const auto total = static_cast<std::int32_t>(FSGetListElementCount(list));
        for (std::int32_t at = 0; at < total; ++at) {
            SEGMENT seg{};
            if (lc::ErrCode err = FSReadBytes(list, at, 1, &seg); err != lc::kNoErr)
                return err;
            if (CopiedBetweenPages(seg))
                objects[static_cast<std::size_t>(i)].push_back(seg);
        }
    }
    std::vector<std::int32_t> stories;
    for (const std::vector<SEGMENT>& list : objects)
        if (lc::ErrCode err = CollectPageStories(&state, list, &stories); err != lc::kNoErr)
            return err;
    lc::ErrCode err = lc::kNoErr;
    for (const std::int32_t story : stories) {
        err = CopyPageStory(&state, story);
        if (err != lc::kNoErr)
            break;
    }
    for (std::int32_t i = 0; i < count && err == lc::kNoErr; ++i)
        err = CopyPageList(&state, objects[static_cast<std::size_t>(i)], to[i].listId);
    // The first failure is the answer, with nothing of the copy left behind.
    if (err != lc::kNoErr)
        UndoPageCopy(&state);
    return err;
}

std::int32_t ClipboardObjectCount()
{
    if (Clip().store == 0)
        return 0;
    std::vector<SEGMENT> objects;
    if (ReadSlotObjects(*CurrentClipboardSlot(), &objects) != lc::kNoErr)
        return 0;
    return static_cast<std::int32_t>(objects.size());
}

void ResetClipboardForTests()
{
    if (Clip().store != 0)
        lc::IgnoreCode(FSCloseStore(Clip().store, 1), "a scratch store");
    Clip() = ClipboardStore{};
    ResetEditOps();
}

void SetCopyPasteEntries(EditServices* table)
{
    table->copySelectionToClipboard = &CopySelectionToClipboard;
    table->pasteClipboard = [] { return PasteObjects(kPasteNudged, 0, 0); };
    table->pasteIntoPub = [](std::int32_t dx, std::int32_t dy) {
        return PasteObjects(kPasteOffset, dx, dy);
    };
    table->copyItemsBetweenPages = &CopyItemsBetweenPages;
    // The lists of the slot that holds the last copy.
    table->clipboardObjectList = [] {
        const PUBCONTEXT* slot = CurrentClipboardSlot();
        return slot ? slot->pageObjects : HSTORELIST{0};
    };
    table->clipboardContentList = [] {
        const PUBCONTEXT* slot = CurrentClipboardSlot();
        return slot ? slot->frameContents : HSTORELIST{0};
    };
}
