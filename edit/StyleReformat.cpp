/*
 * Decides which styles a redefinition touched and carries the differences into the publication's
 * stories. AnyStyleChanged must run first, because it has the replacement keys of removed styles
 * set in the style list, where GetStyleChange and ReplaceEndStyle later read them.
 * ReformatAfterStyleChange then collects the story ids and passes each story it can open to
 * ReformatStory, which cuts the text into pieces of one style key and restyles them.
 * RegisterEditServices puts the entry points into the services table, and through that same table
 * the reformatting reaches marker removal and invalidation.
 */
#include "edit/StyleReformat.h"

#include "edit/InlineGraphic.h"
#include "edit/Select.h"
#include "edit/TextChanges.h"
#include "edit/TextLocate.h"
#include "edit/TextSelection.h"
#include "edit/TextTyping.h"
#include "edit/clipboard/CopyPaste.h"

#include "platform/base/ByteOrder.h"
#include "store/ListTransfer.h"
#include "store/NeutralServices.h"
#include "store/OpenPubList.h"
#include "store/PubContext.h"
#include "store/StoreLists.h"
#include "store/StyleRecord.h"
#include "store/services/EditServices.h"
#include "text/AttrRuns.h"
#include "text/OpenStoryList.h"
#include "text/Restyle.h"
#include "text/RunLists.h"
#include "text/Story.h"
#include "text/StoryTextBuffer.h"
#include "text/Styles.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace {

using Byte = std::uint8_t;

constexpr std::size_t kParaLanguageAt = 5;
constexpr std::size_t kParaMarkerByteAt = 2;
constexpr Byte kParaMarkerBits = 0x30;

lc::ErrCode StatusOf(HSTORELIST list)
{
    // A failed lock can leave the list's status at kNoErr; the damage code then stands in, so a
    // caller that returns this never reports success for a null element.
    const lc::ErrCode err = FSIterStatus(list);
    return err != lc::kNoErr ? err : lc::Fail(kErrStoreDamaged);
}

// The change of one style, read once per reformat.
struct Change {
    Byte oldTriple[kStyleTripleSize];
    Byte newTriple[kStyleTripleSize];
    bool removed = false;
    bool changed = false;
    std::int32_t replacement = kNoStyleKey;
};

// A stretch of paragraph runs of one style key.
struct Piece {
    std::int32_t start;
    std::int32_t length;
    std::int32_t key;
};

// Run lengths are summed into positions, and neighbours with equal keys are joined: runs of 5, 3
// and 4 characters with keys 2, 2 and 7 give {0, 8, 2} and {8, 4, 7}. The pieces come out in
// ascending order without gaps, which the backward walk in ReformatStory relies on.
lc::ErrCode PiecesOf(StoryStorage* story, std::vector<Piece>* pieces)
{
    HSTORELIST paras = story->lists[kSlotParaSpecs];
    const auto runs = static_cast<std::int32_t>(FSGetListElementCount(paras));
    std::int32_t position = 0;
    for (std::int32_t i = 0; i < runs; ++i) {
        const Byte* run = FSLockElement(paras, i, 0);
        if (!run)
            return StatusOf(paras);
        const std::int32_t length = lc::LoadLE16(run);
        const auto key = static_cast<std::int32_t>(lc::LoadLE32(run + kParaStyleKeyAt));
        if (length > 0) {
            if (!pieces->empty() && pieces->back().key == key)
                pieces->back().length += length;
            else
                pieces->push_back({position, length, key});
        }
        position += length;
    }
    return FSReleaseElement(paras);
}

// The XOR leaves the bits that differ and the mask keeps only the marker bits: 0x10 against 0x20
// gives 0x30, so the markers go, while 0x11 against 0x12 gives 0x03, which the mask clears.
bool MarkersMustGo(const Change& change)
{
    const Byte* before = change.oldTriple + kStyleBodyParaAt;
    const Byte* after = change.newTriple + kStyleBodyParaAt;
    return before[kParaLanguageAt] != after[kParaLanguageAt] ||
           ((before[kParaMarkerByteAt] ^ after[kParaMarkerByteAt]) & kParaMarkerBits) != 0;
}

lc::ErrCode ReformatStory(StoryStorage* story, const EditServices* edit,
                          std::map<std::int32_t, Change>& changes, HSTORELIST styles,
                          HSTORELIST scratch)
{
    std::vector<Piece> pieces;
    if (lc::ErrCode err = PiecesOf(story, &pieces); err != lc::kNoErr)
        return err;
    // From the end backwards, so that removing marker characters moves no piece still to do.
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
        if (it->key == kNoStyleKey)
            continue;
        // The caller's map outlives this story, so a style's records are read only when its first
        // piece turns up. A key without a style is cached too, with both flags false.
        auto found = changes.find(it->key);
        if (found == changes.end()) {
            Change change;
            if (lc::ErrCode err = GetStyleChange(styles, scratch, it->key, change.oldTriple,
                                                 change.newTriple, &change.removed,
                                                 &change.changed);
                err != lc::kNoErr) {
                if (err != kErrStyleNotFound)
                    return err;
                change = Change{};   // a key naming no style is left to the repair
            }
            change.replacement = static_cast<std::int32_t>(
                lc::LoadLE32(change.newTriple + kStyleBodyParaAt + kParaStyleKeyAt));
            found = changes.emplace(it->key, change).first;
        }
        const Change& change = found->second;
        std::int32_t length = it->length;
        if (change.changed) {
            // Markers go before the restyling because their removal shortens the piece: 40
            // characters with 3 markers leave 37, and the old length would reach into the
            // paragraphs behind it.
            if (MarkersMustGo(change) && edit) {
                std::int32_t removed = 0;
                const lc::ErrCode err =
                    edit->removeMarkerChars(story, it->start, length, &removed);
                if (err == lc::kNoErr)
                    length = std::max(0, length - removed);
                else if (err != kErrServiceMissing)
                    return err;
            }
            if (lc::ErrCode err = RestyleRuns(story, it->start, length, change.oldTriple,
                                              change.newTriple);
                err != lc::kNoErr)
                return err;
            if (edit) {
                const lc::ErrCode err = edit->invalStoryRange(story->context.store,
                                                              story->storyId, it->start, length);
                if (err != lc::kNoErr && err != kErrServiceMissing)
                    return err;
            }
        } else if (change.removed) {
            // A style both removed and changed does not get here: RestyleRuns has dealt with it,
            // using a new triple that already holds the replacement key.
            if (lc::ErrCode err = ForEachRunInRange(
                    story->lists[kSlotParaSpecs], CacheOfSlot(story, kSlotParaSpecs), it->start,
                    length, SetRunStyleKey, &change.replacement, nullptr, nullptr);
                err != lc::kNoErr)
                return err;
        }
    }
    return lc::kNoErr;
}

// The end format of an open story that names a removed style takes its replacement.
lc::ErrCode ReplaceEndStyle(HSTORE store, std::int32_t storyId, HSTORELIST styles)
{
    // The format is read under a lock, so the key is copied out before UnlockStoryEndFormat and
    // the pointer is not used after it.
    const Byte* format = GetStoryEndFormat(store, storyId);
    if (!format)
        return lc::kNoErr;
    const auto key = static_cast<std::int32_t>(
        lc::LoadLE32(format + kEndFormatParaAt + kParaStyleKeyAt));
    UnlockStoryEndFormat(store, storyId);
    if (key == kNoStyleKey)
        return lc::kNoErr;
    std::int32_t index = -1;
    StyleRecord record;
    if (ReadStyleByKey(styles, key, &index, &record) != lc::kNoErr ||
        (record.flags & kStyleRemoved) == 0)
        return lc::kNoErr;
    return SetStoryEndStyle(store, storyId, record.replacement);
}

}  // namespace

// More than a query: SetReplacementKeys works on the style list before anything is tested, so
// without this call later readers would lack current replacement keys. One removed style already
// settles the answer, and the loop is then skipped.
lc::ErrCode AnyStyleChanged(HSTORELIST styles, bool* changed)
{
    if (!changed)
        return lc::Fail(lc::kErrRefused);
    *changed = false;
    bool removed = false;
    if (lc::ErrCode err = SetReplacementKeys(styles, &removed); err != lc::kNoErr)
        return err;
    bool any = removed;
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(styles));
    for (std::int32_t i = 0; i < count && !any; ++i) {
        StyleRecord record;
        if (lc::ErrCode err = FSReadBytes(styles, i, 1, &record); err != lc::kNoErr)
            return err;
        any = record.firstBackup != kNoStyleKey && (record.flags & kStyleNew) == 0;
    }
    *changed = any;
    return lc::kNoErr;
}

// Both triples start as the present one, and the old one is overwritten only if the first backup
// is found and read. With no scratch list, or a backup that is missing there, *changed therefore
// stays false.
lc::ErrCode GetStyleChange(HSTORELIST styles, HSTORELIST scratch, std::int32_t key,
                           std::uint8_t* oldTriple, std::uint8_t* newTriple, bool* removed,
                           bool* changed)
{
    if (!oldTriple || !newTriple || !removed || !changed)
        return lc::Fail(lc::kErrRefused);
    *removed = false;
    *changed = false;
    if (key == kNoStyleKey)
        return lc::kNoErr;
    std::int32_t index = -1;
    StyleRecord record;
    if (lc::ErrCode err = ReadStyleByKey(styles, key, &index, &record); err != lc::kNoErr)
        return err;
    std::memcpy(newTriple, reinterpret_cast<const Byte*>(&record) + kStyleTripleAt,
                kStyleTripleSize);
    std::memcpy(oldTriple, newTriple, kStyleTripleSize);
    if (record.firstBackup != kNoStyleKey && scratch) {
        const std::int32_t at = FSIndexOfId(scratch, record.firstBackup);
        StyleBackupRecord backup;
        if (at >= 0 && FSReadBytes(scratch, at, 1, &backup) == lc::kNoErr) {
            std::memcpy(oldTriple, backup.triple, kStyleTripleSize);
            *changed = true;
        }
    }
    *removed = (record.flags & kStyleRemoved) != 0;
    // Done after the copies, so the old triple keeps the key it was copied with and only the new
    // one carries the replacement.
    if (*removed)
        lc::StoreLE32(newTriple + kStyleBodyParaAt + kParaStyleKeyAt,
                      static_cast<std::uint32_t>(record.replacement));
    return lc::kNoErr;
}

lc::ErrCode ReformatAfterStyleChange(PUBCONTEXT* ctx, HSTORELIST styles, HSTORELIST scratch,
                                     std::int16_t storyEditor)
{
    if (!ctx)
        return lc::Fail(lc::kErrRefused);
    // Without a services table the pointer stays null, and ReformatStory then restyles without
    // removing markers or marking text for recomposition.
    const EditServices* edit = nullptr;
    if (GetServices(&edit) != lc::kNoErr)
        edit = nullptr;
    lc::ErrCode first = lc::kNoErr;
    // Keeps the earliest failure while the work goes on; a later error does not overwrite it.
    const auto note = [&first](lc::ErrCode err) {
        if (first == lc::kNoErr && err != lc::kNoErr)
            first = err;
    };
    if (storyEditor)
        note(FlushOpenPubFiles());
    else if (edit)
        edit->closeSelectionStory();

    HSTORELIST stories = 0;
    if (lc::ErrCode err = OpenStoreList(ctx->store, ctx->storyListId, 0, &stories);
        err != lc::kNoErr)
        return err;
    // The ids are copied out and the list is closed before a story is opened, so the loop below
    // does not depend on a locked list element. If a lock fails midway, the ids gathered up to
    // there are still processed.
    std::vector<std::int32_t> ids;
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(stories));
    for (std::int32_t i = 0; i < count; ++i) {
        const Byte* record = FSLockElement(stories, i, 0);
        if (!record) {
            note(StatusOf(stories));
            break;
        }
        ids.push_back(static_cast<std::int32_t>(lc::LoadLE32(record + kStoryIdAt)));
    }
    lc::IgnoreCode(CloseStoreList(&stories), "read only");

    std::map<std::int32_t, Change> changes;
    for (const std::int32_t id : ids) {
        StoryStorage* story = nullptr;
        if (lc::ErrCode err = OpenStoryStorage(ctx, id, 1, &story); err != lc::kNoErr) {
            note(err);
            continue;
        }
        note(ReformatStory(story, edit, changes, styles, scratch));
        note(CloseStoryStorage(story));
        note(ReplaceEndStyle(ctx->store, id, styles));
    }
    return first;
}

// The ink ids are mapped for the effect on the transfer alone: each id is a local copy, so neither
// the colour record nor the caller sees a mapped value.
lc::ErrCode MapColourInks(ListTransfer* transfer, HSTORELIST sourceColors, std::int16_t color)
{
    if (!transfer || !sourceColors)
        return lc::Fail(lc::kErrRefused);
    if (color < 0 || static_cast<std::uint32_t>(color) >= FSGetListElementCount(sourceColors))
        return lc::Fail(kErrStoreBadArgument);
    Byte record[kColorRecordSize];
    if (FSGetListElementSize(sourceColors) < sizeof record)
        return lc::Fail(kErrStoreWrongType);
    const Byte* locked = FSLockElement(sourceColors, color, 0);
    if (!locked)
        return StatusOf(sourceColors);
    std::memcpy(record, locked, sizeof record);
    if (lc::ErrCode err = FSReleaseElement(sourceColors); err != lc::kNoErr)
        return err;
    const std::uint16_t flags = lc::LoadLE16(record + kColorFlagsAt);
    // Flags of 0x0200 give kind 2 and 0x0100 gives kind 1; anything but an untinted kind 2 returns
    // success with nothing mapped.
    if (((flags >> 8) & 0x3) != 2 || (flags & kColorIsTint) != 0)
        return lc::kNoErr;
    const struct {
        std::size_t countAt, idsAt, max;
    } arrays[] = {{kColorInkCountAt, kColorInksAt, kColorInksMax},
                  {kColorInkCount2At, kColorInks2At, kColorInks2Max}};
    for (const auto& a : arrays) {
        // The stored count is capped at the array's capacity, so a larger number cannot lead past
        // the ids. Ids are four bytes apart, which puts the third one at idsAt + 8.
        const std::size_t n = std::min<std::size_t>(lc::LoadLE16(record + a.countAt), a.max);
        for (std::size_t k = 0; k < n; ++k) {
            auto id = static_cast<std::int32_t>(lc::LoadLE32(record + a.idsAt + 4 * k));
            if (lc::ErrCode err = transfer->MapTransferredInk(&id, nullptr); err != lc::kNoErr)
                return err;
        }
    }
    return lc::kNoErr;
}

// The current table is copied, changed and registered again, so entries that neither this function
// nor the setters touch keep the values they had.
lc::ErrCode RegisterEditServices()
{
    const EditServices* current = nullptr;
    EditServices table = GetServices(&current) == lc::kNoErr ? *current : NeutralEdit();
    table.anyStyleChanged = &AnyStyleChanged;
    table.getStyleChange = &GetStyleChange;
    table.reformatAfterStyleChange = &ReformatAfterStyleChange;
    table.mapColourInks = &MapColourInks;
    SetTextChangeEntries(&table);
    SetSelectEntries(&table);
    SetTextSelectionEntries(&table);
    SetCopyPasteEntries(&table);
    SetTextLocateEntries(&table);
    table.insertInlineGraphic = &InsertInlineGraphicAtSelection;
    table.inlineExtentFits = &InlineExtentFits;
    return RegisterServices(table);
}
