/*
 * Gives plug-ins read access to stories: their text, their line runs and their size. Each query
 * that reads a story refuses while the tool state is 1, checks its out pointers, then holds the
 * story open read-only for the length of the call. The text calls convert stored bytes into a
 * local string and move it into the object's own block, which is what the caller's pointer refers
 * to. The run queries find a 16-byte record in different ways but share one decoder. The two
 * recompose calls pass straight through, and the remaining slots answer kErrNotSupported.
 */
#include "plugins/interfaces/StoryTextInterface.h"

#include "plugins/commands/HandlerFrame.h"

#include "platform/store/Store.h"
#include "store/PageObjectLists.h"
#include "store/PageRecords.h"
#include "store/Scopes.h"
#include "store/PubContext.h"
#include "store/StoreLists.h"
#include "store/StyleRecord.h"
#include "text/Story.h"
#include "text/Styles.h"
#include "text/TextSpecs.h"
#include "compose/Recompose.h"
#include "tools/ToolState.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace {

// Appends one stored byte as the mode converts it.
void AppendConverted(std::string* out, std::uint8_t c, std::int16_t mode)
{
    // A case that returns has replaced or dropped the byte; break leads to the final append, which
    // copies it. The result can be longer or shorter than the input: byte 13 gives two characters,
    // byte 17 none.
    if (mode == kStoryTextPlain) {
        switch (c) {
        case 5: case 150: *out += '-'; return;
        case 6: case 151: *out += "--"; return;
        case 10: case 11: *out += '"'; return;
        case 13: case 14: *out += "\r\n"; return;
        case 15: *out += '/'; return;
        case 16: *out += '-'; return;
        case 145: case 146: *out += '\''; return;
        case 25: *out += "  "; return;
        case 26: case 27: case 160: *out += ' '; return;
        case 17: case 18: case 21: case 22: case 23: case 24: case 31: return;
        default: break;
        }
    } else if (mode == kStoryTextSpaced) {
        // One space for one byte, so offsets into the converted text still match the story's. Byte
        // 13 is not in the list, so paragraph ends survive. A mode that is neither plain nor
        // spaced copies each byte unchanged.
        switch (c) {
        case 5: case 6: case 9: case 10: case 11: case 14: case 15: case 16: case 17: case 18:
        case 21: case 22: case 23: case 24: case 25: case 26: case 27: case 31: case 145:
        case 146: case 150: case 151: case 160:
            *out += ' ';
            return;
        default: break;
        }
    }
    *out += static_cast<char>(c);
}

// Appends the characters [start, start + count) of the open story, converted byte by byte.
lc::ErrCode AppendChars(StoryStorage* story, std::int32_t start, std::uint32_t count,
                        std::int16_t mode, std::string* out)
{
    // An empty range succeeds without touching the character list.
    if (count == 0)
        return lc::kNoErr;
    std::string bytes(count, '\0');
    if (lc::ErrCode err = FSReadBytes(story->lists[kSlotChars], start, count, bytes.data());
        err != lc::kNoErr)
        return err;
    // The cast matters where char is signed: byte 150 would otherwise arrive as -106 and miss its
    // case.
    for (const char c : bytes)
        AppendConverted(out, static_cast<std::uint8_t>(c), mode);
    return lc::kNoErr;
}

// The story open read-only on the current publication, closed on every path.
class OpenStory {
public:
    // A failed open becomes null and its error code is dropped, so users must test get() before
    // reaching for a list.
    explicit OpenStory(std::int32_t key)
    {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        if (OpenStoryStorage(&ctx, key, 0, &m_story) != lc::kNoErr)
            m_story = nullptr;
    }
    ~OpenStory() { lc::IgnoreCode(CloseStoryStorage(m_story), "read only"); }
    // A copy would close the same storage a second time.
    OpenStory(const OpenStory&) = delete;
    OpenStory& operator=(const OpenStory&) = delete;
    [[nodiscard]] StoryStorage* get() const { return m_story; }

private:
    StoryStorage* m_story = nullptr;
};

// The name of the style `key`; "No Style" for -1 or a key no style has.
std::string StyleNameOf(std::int32_t key)
{
    if (key == kNoStyleKey)
        return "No Style";
    HSTORELIST styles = 0;
    if (OpenStoreList(CurrentPub().store, CurrentPub().settings.styleListId, 0, &styles) !=
        lc::kNoErr)
        return "No Style";
    std::int32_t index = -1;
    StyleRecord record{};
    std::string name = "No Style";
    // A failed read leaves the default name in place and still goes on to close the list.
    if (ReadStyleByKey(styles, key, &index, &record) == lc::kNoErr) {
        // The copy into the string runs up to a zero, so one is forced into the last byte in case
        // the name fills its field.
        record.name[sizeof record.name - 1] = 0;
        name = record.name;
    }
    lc::IgnoreCode(CloseStoreList(&styles), "read only");
    return name;
}

// Decodes one line-run record; run must point to at least 14 readable bytes, and out is
// overwritten whole.
void FillRunInfo(const std::uint8_t* run, std::int32_t index, RUNINFOREC* out)
{
    // Copied out with memcpy because a byte buffer promises no alignment for 16-bit reads.
    std::uint16_t length, kind, word4;
    std::int16_t word6, word12;
    std::memcpy(&length, run, 2);
    std::memcpy(&kind, run + 2, 2);
    std::memcpy(&word4, run + 4, 2);
    std::memcpy(&word6, run + 6, 2);
    std::memcpy(&word12, run + 12, 2);
    *out = RUNINFOREC{};
    out->length = length;
    // With a flag word of 0x0160, bits 5, 6 and 8 are set: the shift gives 0x0B and the mask keeps
    // 3.
    out->kind = (kind >> 5) & 0x7;
    out->word6 = word6;
    out->word12 = word12;
    out->index = index;
    // Scattered bits are packed in table order, so bit 8, third in the table, becomes flag bit 2.
    // The word 0x0160 thus gives flags 4.
    const int bits[5] = {3, 4, 8, 9, 10};
    for (int i = 0; i < 5; ++i)
        if (kind & (1u << bits[i]))
            out->flags |= 1u << i;
    // Bit 0 of the word is shifted away. A word4 of 0x0006 gives 3, placed as 0x60 above the five
    // flags already set.
    out->flags |= static_cast<std::uint32_t>((word4 >> 1) & 0xF) << 5;
}

// The key of the text block that shows block `entry` of story `storyId`: looked for in the
// object list of the entry's page and of the pages beside it; -1 when none shows it.
std::int32_t TextBlockShowing(std::int32_t storyId, const BlockEntry& entry)
{
    const DocumentState& g = CurrentPub();
    const bool onMaster = (entry.flags & kBlockEntryOnMaster) != 0;
    const PageListIds lists{g.settings.pageListId, g.settings.masterListId,
                            g.settings.pasteboardListId};
    // The entry's own page is tried first, then the neighbours at -1 and 1; the first match wins.
    // A page whose list cannot be found or opened is skipped, so a failure there looks the same as
    // no match.
    for (const int beside : {0, -1, 1}) {
        std::int16_t listId = -1;
        if (FindPageObjectListId(g.store, lists, entry.pageId, onMaster, beside, &listId) !=
                lc::kNoErr ||
            listId == -1)
            continue;
        HSTORELIST list = 0;
        ListCloser closer;
        if (!onMaster && beside == 0 && entry.pageId == g.page.id && g.pageObjects != 0) {
            list = g.pageObjects;   // the page shown: its list stays open
        } else {
            if (OpenObjectList(g.store, listId, 0, &list) != lc::kNoErr)
                continue;
            // Only a list opened here is given to the closer. The shown page's list belongs to the
            // document state and stays in use after this search.
            closer.Own(list);
        }
        std::int32_t at = -1;
        SEGMENT block{};
        if (FindStoryTextBlock(storyId, entry.id, list, &at, &block) == lc::kNoErr)
            return block.key;
    }
    return -1;
}

class ProgStoryText final : public StoryTextIface {
public:
    // The flags are ignored, so Release(0) destroys the object too, and the text block goes with
    // it.
    void Release(std::int32_t) override { delete this; }

    lc::ErrCode GetTextBlockInfo(const void*, void*) override { return Unbuilt(); }

    lc::ErrCode GetRunInfo(std::int32_t story, std::int32_t run, RUNINFOREC* out) override
    {
        if (CurrentToolState() == 1)
            return kErrNotAvailable;
        if (!out)
            return kErrBadValue;
        OpenStory open(story);
        if (!open.get())
            return kErrCmdFailed;
        const HSTORELIST runs = open.get()->lists[kSlotLineRuns];
        // A story without a run list and an index out of range get the same answer. With 3 runs, 0
        // to 2 are valid.
        if (!runs || run < 0 || static_cast<std::uint32_t>(run) >= FSGetListElementCount(runs))
            return kErrNoSuchRun;
        // Must hold one whole element of the run list, since the read below fills it with exactly
        // one.
        std::uint8_t record[16] = {};
        if (FSReadBytes(runs, run, 1, record) != lc::kNoErr)
            return kErrCmdFailed;
        FillRunInfo(record, run, out);
        return lc::kNoErr;
    }

    // Totals are gathered in a local record and copied out only at the end, so a block entry that
    // cannot be read leaves the caller's memory untouched. Missing lists count as zero, and a
    // story without blocks keeps -1 as its first block.
    lc::ErrCode GetStoryInfo(std::int32_t story, void* out) override
    {
        if (CurrentToolState() == 1)
            return kErrNotAvailable;
        if (!out)
            return kErrBadValue;
        OpenStory open(story);
        if (!open.get())
            return kErrCmdFailed;
        const StoryStorage& s = *open.get();
        STORYINFOREC info{0, 0, 0, -1};
        info.chars = s.lists[kSlotChars]
                         ? static_cast<std::int32_t>(FSGetListElementCount(s.lists[kSlotChars]))
                         : 0;
        const HSTORELIST blocks = s.lists[kSlotBlocks];
        const std::uint32_t n = blocks ? FSGetListElementCount(blocks) : 0;
        for (std::uint32_t i = 0; i < n; ++i) {
            BlockEntry entry{};
            if (FSReadBytes(blocks, static_cast<std::int32_t>(i), 1, &entry) != lc::kNoErr)
                return kErrCmdFailed;
            info.lineRuns += entry.lineRunCount;
            // Only the first entry is looked up on the pages, as each lookup may open several
            // object lists.
            if (i == 0)
                info.firstBlock = TextBlockShowing(s.storyId, entry);
        }
        info.blocks = static_cast<std::int32_t>(n);
        // The caller's pointer has no type, so the record is copied as bytes; it needs room for
        // all 16.
        std::memcpy(out, &info, sizeof info);
        return lc::kNoErr;
    }
    lc::ErrCode FirstAnchoredObject(std::int32_t, void*) override { return Unbuilt(); }
    lc::ErrCode NextAnchoredObject(void*) override { return Unbuilt(); }

    lc::ErrCode GetStoryText(std::int32_t story, std::int16_t mode, std::int32_t start,
                             std::uint32_t count, char** text, std::int32_t* length) override
    {
        return HandOut(story, mode, start, count, false, text, length);
    }

    lc::ErrCode GetStyledStoryText(std::int32_t story, std::int16_t mode, std::int32_t start,
                                   std::uint32_t count, char** text, std::int32_t* length) override
    {
        return HandOut(story, mode, start, count, true, text, length);
    }

    lc::ErrCode ExportStoryText(std::int32_t, std::int32_t, std::int32_t, std::uint32_t, char**,
                                std::int32_t*) override
    {
        return Unbuilt();
    }

    void FreeStoryText() override
    {
        // Clearing alone would keep the capacity, so the string is also asked to give its memory
        // back. Pointers handed out earlier are dead from here on.
        m_block.clear();
        m_block.shrink_to_fit();
    }

    lc::ErrCode GetTextSelection(std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*) override
    {
        return Unbuilt();
    }
    lc::ErrCode RequestRecompose() override { return MarkStoriesForRecompose(CurrentToolState()); }
    lc::ErrCode RefreshPageTextBlocks() override { return Unbuilt(); }
    lc::ErrCode RecomposeNow(std::int32_t argument) override
    {
        // Only the low 16 bits of the argument are passed on: 65536 arrives as 0.
        return RecomposeStories(static_cast<std::int16_t>(argument));
    }
    lc::ErrCode GetTypeSpecAt(std::int32_t, std::int32_t, void*) override { return Unbuilt(); }
    lc::ErrCode GetParaSpecAt(std::int32_t, std::int32_t, void*) override { return Unbuilt(); }
    lc::ErrCode GetTabSpecAt(std::int32_t, std::int32_t, void*) override { return Unbuilt(); }

    // Walks the runs adding up their lengths until the total reaches the offset. An offset on a
    // boundary belongs to the run that ends there: with lengths 10 and 5, offset 10 gives run 0
    // and 11 gives run 1. Zero and negative offsets give run 0.
    lc::ErrCode GetRunAtOffset(std::int32_t story, std::int32_t offset, RUNINFOREC* out) override
    {
        if (CurrentToolState() == 1)
            return kErrNotAvailable;
        if (!out)
            return kErrBadValue;
        *out = RUNINFOREC{};
        // A story or run list that cannot be read is a failure, not an empty run.
        OpenStory open(story);
        // The record is already zeroed here, so a failure leaves it blank; GetRunInfo leaves it as
        // it was.
        if (!open.get() || !open.get()->lists[kSlotLineRuns])
            return kErrCmdFailed;
        const HSTORELIST runs = open.get()->lists[kSlotLineRuns];
        const std::uint32_t n = FSGetListElementCount(runs);
        if (n == 0)
            return kErrCmdFailed;
        // Wide enough that no number of 16-bit lengths from a 32-bit count can overflow it.
        std::int64_t sum = 0;
        std::uint8_t record[16] = {};
        for (std::uint32_t i = 0; i < n; ++i) {
            if (FSReadBytes(runs, static_cast<std::int32_t>(i), 1, record) != lc::kNoErr)
                return kErrCmdFailed;
            std::uint16_t length = 0;
            std::memcpy(&length, record, 2);
            sum += length;
            // An offset past the end falls to the last run: with lengths 10 and 5, offset 99 gives
            // run 1.
            if (sum >= offset || i + 1 == n) {
                FillRunInfo(record, static_cast<std::int32_t>(i), out);
                return lc::kNoErr;
            }
        }
        return kErrCmdFailed;
    }

    lc::ErrCode GetStyleSpecs(const char*, void*, void*, void*) override { return Unbuilt(); }

    // A story has no line runs of that index.
    static constexpr lc::ErrCode kErrNoSuchRun = 7264;

private:
    ~ProgStoryText() = default;
    friend StoryTextIface* MakeStoryTextInterface();

    // FIXME(plug-in interfaces): the block, selection, anchored-object, page refresh,
    // attribute and export slots wait for the object information interface and the text
    // export filter.
    static lc::ErrCode Unbuilt() { return kErrNotSupported; }

    // Shared body of the plain and styled text calls. Once the first two checks pass, the old
    // block is freed, so an earlier pointer is lost even when this call then fails. The outputs
    // are reset to null and 0 first and filled only on success.
    lc::ErrCode HandOut(std::int32_t story, std::int16_t mode, std::int32_t start,
                        std::uint32_t count, bool styled, char** text, std::int32_t* length)
    {
        if (CurrentToolState() == 1)
            return kErrNotAvailable;
        if (!text || !length)
            return kErrBadValue;
        *text = nullptr;
        *length = 0;
        FreeStoryText();
        OpenStory open(story);
        if (!open.get())
            return kErrCmdFailed;
        StoryStorage* s = open.get();
        const std::uint32_t total = StoryCharCount(s);
        // A start equal to the total is accepted and gives an empty text with length 1.
        if (start < 0 || static_cast<std::uint32_t>(start) > total)
            return kErrBadValue;
        // Clamped so callers may ask for everything with 0xFFFFFFFF: of 100 characters from 90,
        // that leaves 10.
        count = std::min<std::uint32_t>(count, total - static_cast<std::uint32_t>(start));
        std::string out;
        // The extra room covers style names and bytes that grow in conversion; a longer result
        // still makes the string grow.
        out.reserve(count + 1024);
        lc::ErrCode err = lc::kNoErr;
        if (!styled) {
            err = AppendChars(s, start, count, mode, &out);
        } else {
            // Each paragraph run from the story's first: "<" its style's name ">" and at most
            // its characters, until the count is used.
            const HSTORELIST paras = s->lists[kSlotParaSpecs];
            const std::uint32_t runs = paras ? FSGetListElementCount(paras) : 0;
            std::uint32_t left = count;
            std::int32_t at = start;
            // With start 0, count 15 and runs of 10 and 20 characters, the runs give 10 and 5 and
            // the loop ends. If the runs end first, the text is shorter than the count.
            for (std::uint32_t i = 0; i < runs && left > 0 && err == lc::kNoErr; ++i) {
                lc::ParaSpec run{};
                err = FSReadBytes(paras, static_cast<std::int32_t>(i), 1, &run);
                if (err != lc::kNoErr)
                    break;
                const std::int32_t styleKey = run.styleKey;
                const std::uint32_t take = std::min<std::uint32_t>(run.runLength, left);
                // Written even for a run of length 0, whose empty range then adds no characters.
                // The tag itself does not use up any of the count.
                out += "<" + StyleNameOf(styleKey) + ">";
                err = AppendChars(s, at, take, mode, &out);
                at += static_cast<std::int32_t>(take);
                left -= take;
            }
        }
        // Text gathered before the failure is dropped, and the caller keeps null and 0.
        if (err != lc::kNoErr)
            return kErrCmdFailed;
        // Moved before the address is taken: a short string can store its characters inside the
        // object, so a pointer into the local one would die with it.
        m_block = std::move(out);
        *text = m_block.data();
        *length = static_cast<std::int32_t>(m_block.size() + 1);   // the zero counted
        return lc::kNoErr;
    }

    std::string m_block;
};

}  // namespace

StoryTextIface* MakeStoryTextInterface()
{
    return new (std::nothrow) ProgStoryText;
}
