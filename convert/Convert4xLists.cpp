// Fonts, styles, colours, pages, page objects and stories of a 4.x store.
#include "convert/Convert4x.h"
#include "convert/ConvRecords.h"
#include "convert/Convert5x.h"
#include "convert/Convert60.h"

#include "store/services/ColorServices.h"
#include "store/services/ShellServices.h"
#include "text/RunLists.h"
#include "text/TextSpecs.h"

#include "foundation/ItemTransform.h"

#include "platform/base/ByteOrder.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using convrec::Id;
using convrec::Long;
using convrec::SetId;
using convrec::SetLong;
using convrec::Word;

// Both the size asked for when the document list is opened and the number of bytes copied out, so
// a buffer passed as `whole` must hold at least this many.
constexpr std::uint16_t kDocSize50 = 1376;
constexpr std::uint16_t kStoryHasLinks = 0x0020;
// Marks an object whose kind has no converter. ConvertObject4 clears bits 8 to 11 and sets this
// bit, leaving the kind in the low byte: 0x0307 becomes 0x1007.
constexpr std::uint16_t kUnconvertedKind = 0x1000;
constexpr std::uint16_t kObjectFlagsCleared = 0x0F00;

// List ids use both 0 and -1 for "no list", so a test against -1 alone would let a zero id
// through.
bool Names(std::int16_t id)
{
    return id != 0 && id != -1;
}

// Word `at` of the target's 5.0 document record; 0 when it cannot be read.
std::uint16_t TargetDocWord(ConvContext* ctx, std::size_t at, std::uint8_t* whole = nullptr)
{
    // A failed read gives the same 0 as a stored zero, so callers cannot tell the two apart and
    // must be content with 0 as a default.
    HSTORELIST doc = 0;
    std::vector<std::uint8_t> rec(kDocSize50);
    std::uint16_t value = 0;
    if (OpenConvList(ctx->target, FSRootListId(ctx->target), 0, &doc, 24, kDocSize50) ==
            lc::kNoErr &&
        FSReadBytes(doc, 0, 1, rec.data()) == lc::kNoErr) {
        value = Word(rec.data() + at);
        // The caller's buffer is written only after a successful read. ConvertStyles4 relies on
        // this: its zero-filled buffer stays zero when the record is unreadable.
        if (whole)
            std::memcpy(whole, rec.data(), kDocSize50);
    }
    conv60::CloseQuietly(doc, "the document record was only read");
    return value;
}

// Runs one whole-list conversion for fonts, styles and colours. `from` and `to` index the
// context's tables of source and target list ids, and `arg` reaches the record converter
// untouched, so whatever it points to must outlive the call.
lc::ErrCode Walk(ConvContext* ctx, std::size_t from, std::size_t to, std::uint8_t type,
                 std::uint16_t oldSize, std::uint16_t newSize, conv60::RecordConverter convert,
                 void* arg = nullptr)
{
    // Once a cancel is recorded, later passes return here without opening a list.
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    conv60::ListWalk walk;
    walk.oldId = ctx->sourceListIds[from];
    walk.oldType = type;
    walk.oldSize = oldSize;
    walk.newId = ctx->targetListIds[to];
    walk.newSize = newSize;
    walk.convert = convert;
    walk.arg = arg;
    const lc::ErrCode err = conv60::WalkList(ctx, walk);
    lc::IgnoreCode(ConvAbort(ctx, err), "the pass goes on with its next list");
    return err;
}

// ---- Fonts, styles, colours -----------------------------------------------------------------

lc::ErrCode FontRecord(ConvContext*, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    CopyFieldText(rec, old, 64);
    std::memcpy(rec + 64, old + 64, 4);
    // Bit 2 of old byte 136 turns into bit 5 of the new word. It is or-ed in so that the other
    // bits already in the record survive: 0x0001 becomes 0x0021.
    if ((old[136] & 0x04) != 0)
        lc::StoreLE16(rec + 86, static_cast<std::uint16_t>(Word(rec + 86) | 0x0020));
    return lc::kNoErr;
}

// Lives for one walk of the style list and is handed to StyleRecord with each record.
struct StyleState {
    // Passed by address to NameRebuiltStyle, so the count carries over from one rebuilt style to
    // the next.
    std::uint32_t rebuilt = 0;
    // The target's document record, for the default type and paragraph records.
    std::vector<std::uint8_t> doc;
};

// Converts a sound style field by field, or builds a replacement from the document's defaults when
// the old record fails its check. Both ways keep the long at old offset 332, which goes to 342.
lc::ErrCode StyleRecord(ConvContext*, const std::uint8_t* old, std::uint8_t* rec, void* arg)
{
    auto* state = static_cast<StyleState*>(arg);
    // A style is sound when its name is not empty and its long at 332 agrees with the copy inside
    // its paragraph record (166 + 6 = 172).
    const bool valid = old[278] != 0 && Long(old + 332) == Long(old + 172);
    if (valid) {
        lc::StoreLE16(rec, static_cast<std::uint16_t>(Word(old) & 0x00FF));
        std::memcpy(rec + 2, old + 2, kTabSpecSize);
        // The paragraph part grows from 82 to 88 bytes and the type part from 30 to 34. The type
        // part therefore starts 6 bytes later (248 to 254) and everything after it 10 bytes later
        // (278 to 288, 332 to 342).
        ConvertParaSpec4(old + 166, rec + 166);
        ConvertTypeSpec4(old + 248, rec + 254);
        std::memcpy(rec + 288, old + 278, 32);
        std::memcpy(rec + 320, old + 310, 8);
        std::memcpy(rec + 328, old + 318, 2);
        std::memcpy(rec + 330, old + 320, 12);
        std::memcpy(rec + 342, old + 332, 4);
        return lc::kNoErr;
    }
    std::memcpy(rec + 342, old + 332, 4);
    // Together with the id at 328 these longs fill bytes 320 to 341 with -1, the same span that a
    // sound style copies from its old record.
    for (std::size_t at : {320, 324, 330, 334, 338})
        SetLong(rec + at, -1);
    SetId(rec + 328, -1);
    const std::uint8_t* doc = state->doc.data();
    std::memcpy(rec + 254, doc + 350, kTypeSpecSize5x);
    std::memcpy(rec + 166, doc + 384, kParaSpecSize5x);
    std::memcpy(rec + 2, doc + 472, kTabSpecSize);
    // Restores the agreement tested above, now between 342 and 172. It must follow the copy of the
    // default paragraph record, which overwrites bytes 172 to 175.
    std::memcpy(rec + 172, rec + 342, 4);
    // This and the next store replace single words inside the type and paragraph defaults just
    // copied, so they too must come after those copies.
    lc::StoreLE16(rec + 258, 120);
    lc::StoreLE16(rec + 178, 480);
    conv60::NameRebuiltStyle(rec + 288, &state->rebuilt);
    return kErrStyleRebuilt;
}

// State of one walk of the colour list: the position in the list and whether the name alert has
// been shown.
struct ColourState {
    // Zero-based position of the current record. ColourRecord treats position 2 specially, so the
    // records must arrive in list order.
    std::uint32_t index = 0;
    bool mended = false;
};

// The colour's name as the colour list takes it: a name the check refuses is trimmed and its
// forbidden characters become blanks; the first such name of the list is shown (alert 8036).
void CheckColourName(const std::uint8_t* old, std::uint8_t* rec, ColourState* state)
{
    // Without the colour services the name stays as copied, unchecked.
    const ColorServices* colors = nullptr;
    if (GetServices(&colors) != lc::kNoErr)
        return;
    char* name = reinterpret_cast<char*>(rec);
    if (colors->checkColorName(name, false, false) == lc::kNoErr)
        return;
    // The name is taken again from the old record, so the mending call starts from the original
    // text and not from what the first check left.
    CopyFieldText(rec, old, 32);
    lc::IgnoreCode(colors->checkColorName(name, true, true), "the mended name is kept");
    // Later names are still mended; only the alert is held back. The flag is set before the shell
    // is looked up, so a missing shell is not tried again.
    if (state->mended)
        return;
    state->mended = true;
    const ShellServices* shell = nullptr;
    if (GetServices(&shell) == lc::kNoErr)
        shell->errorAlertWithReason(kColorNameMendedAlert, kColorNameMendedReason);
}

lc::ErrCode ColourRecord(ConvContext*, const std::uint8_t* old, std::uint8_t* rec, void* arg)
{
    auto* state = static_cast<ColourState*>(arg);
    CopyFieldText(rec, old, 32);
    CheckColourName(old, rec, state);
    const std::uint16_t flags = Word(old + 32);
    // Bits 0 to 6 stay and bits 7 and 8 move up to 14 and 15: 0x0185 gives 0x0005 | 0xC000 =
    // 0xC005.
    std::uint16_t word = static_cast<std::uint16_t>((flags & 0x007F) | ((flags & 0x0180) << 7));
    // The third colour of the list gets 5 in bits 8 to 11, so 0x0005 becomes 0x0505, and an id of
    // -1 at 40. Its old bytes 34 to 41 are not carried over.
    if (state->index == 2) {
        word = static_cast<std::uint16_t>((word & ~0x0F00u) | 0x0500);
        SetId(rec + 40, -1);
    } else {
        std::memcpy(rec + 34, old + 34, 8);
    }
    lc::StoreLE16(rec + 32, word);
    std::memcpy(rec + 46, old + 46, 8);
    std::memcpy(rec + 80, old + 58, 2);
    // Advanced for each record, whatever became of its name, so that the position stays true.
    ++state->index;
    return lc::kNoErr;
}

// ---- Page objects ---------------------------------------------------------------------------

void StrokeOf(const std::uint8_t* old, std::uint8_t* rec)
{
    // Fills bytes 32 to 39, the part shared by kinds 3, 4 and 5; the caller writes what follows
    // from 40 on.
    rec[32] = old[26];
    rec[33] = static_cast<std::uint8_t>(old[27] & 0x80);
    // Old byte 27 packs a flag in its top bit and a line weight code in the other seven. 0x85
    // splits into flag 0x80 and code 5, and the code is widened to a four-byte weight.
    lc::StoreLE32(rec + 34, LineWeightFromCode4(old[27] & 0x7F));
    rec[38] = old[28];
    rec[39] = old[29];
}

// A text block turned by a quarter (bits 0-1 of byte 48) gets a transform record in the
// document's transform list: the angle, the unturned rectangle centred on the origin and the
// corner of the bounds it turns about; the object names the record.
lc::ErrCode RotateTextBlock4(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec)
{
    const std::uint8_t quarter = old[48] & 0x03;
    // An unturned block keeps the -1 that ConvertObject4 has already stored at 28, meaning no
    // transform record.
    if (quarter == 0)
        return lc::kNoErr;
    const auto left = static_cast<std::int16_t>(Word(old + 4));
    const auto top = static_cast<std::int16_t>(Word(old + 6));
    const auto right = static_cast<std::int16_t>(Word(old + 8));
    const auto bottom = static_cast<std::int16_t>(Word(old + 10));
    // A half turn keeps the extents; a quarter turn either way swaps them. The rectangle is
    // centred on the origin as made (and a text block has no points to move with it).
    const int across = quarter == 2 ? right - left : bottom - top;
    // Bounds of left 10, top 20, right 110, bottom 60 with a quarter of 1 give across 40 and down
    // 100, hence a base rectangle from (-20, -50) to (20, 50) turning about (110, 20).
    const int down = quarter == 2 ? bottom - top : right - left;
    SEGXFORM x{};
    // Angles are in thousandths of a degree: 1, 2 and 3 give 90000, 180000 and 270000.
    x.rotation = 90000 * quarter;
    // Right and bottom are derived from left and top rather than halved themselves, so odd extents
    // keep their size: 101 across runs from -50 to 51.
    x.baseRect.left = static_cast<std::int16_t>(-(across / 2));
    x.baseRect.top = static_cast<std::int16_t>(-(down / 2));
    x.baseRect.right = static_cast<std::int16_t>(x.baseRect.left + across);
    x.baseRect.bottom = static_cast<std::int16_t>(x.baseRect.top + down);
    x.refPoint = quarter == 1   ? ShortPoint(right, top)
                 : quarter == 2 ? ShortPoint(right, bottom)
                                : ShortPoint(left, bottom);
    HSTORELIST list = 0;
    lc::ErrCode err = FSOpenList(ctx->target, ctx->targetListIds[conv4x::kDstType40], 1, &list);
    std::uint8_t* element = nullptr;
    if (err == lc::kNoErr)
        err = FSInsertElements(list, -2, 1, 1, &element);
    if (err == lc::kNoErr) {
        // The inserted element already carries its id. It has to be read before the copy below
        // overwrites the whole element, or the object would have nothing to name.
        x.id = static_cast<std::int32_t>(lc::LoadLE32(element + offsetof(SEGXFORM, id)));
        std::memcpy(element, &x, sizeof x);
        FSSetListChanged(list);
        err = FSMarkModified(FSGetListCurrentBlock(list));
    }
    conv60::CloseQuietly(list, "the transform record is written");
    // Written only when the record was stored; after a failure the object still says -1 and names
    // no missing transform.
    if (err == lc::kNoErr)
        SetLong(rec + 28, x.id);
    return err;
}

// Gives ConvertObject4 the signature the list walks expect; objects need no state between records.
lc::ErrCode ObjectConverter(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    return ConvertObject4(ctx, old, rec);
}

// ---- Stories --------------------------------------------------------------------------------

lc::ErrCode TextBlock4(ConvContext*, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    std::memcpy(rec, old, 16);   // words 0, 2, 4, the int at 6, words 10, 12, 14
    SetId(rec + 16, -1);
    // Keeps bits 0, 1, 3 and 4 of the old word and forces bits 2 and 5 on: 0x0047 becomes 0x0003 |
    // 0x0024 = 0x0027.
    lc::StoreLE16(rec + 18, static_cast<std::uint16_t>((Word(old + 18) & 0x001B) | 0x0024));
    std::memcpy(rec + 20, old + 20, 4);
    return lc::kNoErr;
}

lc::ErrCode Line4(ConvContext*, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    std::memcpy(rec, old, 16);
    rec[4] |= 0x02;
    return lc::kNoErr;
}

lc::ErrCode Character4(ConvContext*, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    // One byte in, one byte out, so the text keeps its length and the run lists still fit it.
    rec[0] = MapCharacter4(old[0]);
    return lc::kNoErr;
}

lc::ErrCode TypeRun4(ConvContext*, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    ConvertTypeSpec4(old, rec);
    return lc::kNoErr;
}

lc::ErrCode ParaRun4(ConvContext*, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    ConvertParaSpec4(old, rec);
    return lc::kNoErr;
}

lc::ErrCode TabRun4(ConvContext*, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    // Tab records have the same layout in both versions, so a plain copy is enough.
    std::memcpy(rec, old, kTabSpecSize);
    return lc::kNoErr;
}

// An in-line graphic: its embedded page object converted as on a page (kinds 2 to 13), the
// object's id repeated after it, its place (a line's points, else its bounds) twice.
lc::ErrCode InlineGraphic4(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    std::memcpy(rec, old, 3);
    lc::ErrCode err = lc::kNoErr;
    const std::uint8_t kind = old[4];
    // For other kinds the object part of the record is not filled here, yet the fields after it
    // are still copied and no error is returned.
    if (kind >= 2 && kind <= 13) {
        // The embedded object holds no id: it is read into a page object's buffer.
        std::uint8_t object[kObjectSize4x] = {};
        // The buffer is larger than the embedded object and zeroed, so whatever ConvertObject4
        // reads past the embedded bytes is 0.
        std::memcpy(object, old + 4, kInlineObjectSize4x);
        err = ConvertObject4(ctx, object, rec + 4);
        SetLong(rec + 78, FSNewObjectKey(ctx->target, 25));
        // Reads the converted object, which starts at rec + 4, so it must follow ConvertObject4.
        // For a line, 44 is the object's offset 40 (its points); otherwise 10 is its offset 6 (its
        // bounds).
        std::memcpy(rec + 98, rec + (kind == 3 ? 44 : 10), 8);
        std::memcpy(rec + 106, rec + 98, 4);
        std::memset(rec + 88, 0, 10);
    }
    std::memcpy(rec + 82, old + 62, 4);
    std::memcpy(rec + 86, old + 66, 2);
    return err;
}

// Neighbouring runs of equal formatting over the story's whole text merged, in each of its
// attribute run lists (type, paragraph and tab runs, the two character-attribute lists).
lc::ErrCode MergeStoryRuns4(ConvContext* ctx, const std::uint8_t* rec, std::uint32_t chars)
{
    // These are the id words in the new story record. All five lists must exist by now, including
    // the two at 16 and 18 that ConvertStoryLists4 makes itself.
    for (std::size_t at : {6, 8, 10, 16, 18}) {
        HSTORELIST list = 0;
        lc::ErrCode err = FSOpenList(ctx->target, Id(rec + at), 1, &list);
        if (err == lc::kNoErr)
            err = MergeListRunsAround(list, nullptr, 0, static_cast<std::int32_t>(chars));
        if (list)
            FSSetListChanged(list);
        conv60::CloseQuietly(list, "the runs are written");
        // The first failure ends the loop; lists merged before it stay merged.
        if (err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

// Builds the new story's lists in dependency order: text first, then the runs laid over it, then
// merging and aligning those runs, and last the in-line graphics. A failure while the lists are
// being built drops them all; a later one leaves them in place.
lc::ErrCode ConvertStoryLists4(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec)
{
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    // Each id starts as -1 so that the clean-up below can tell the lists that were made from those
    // that were not.
    for (std::size_t at = 0; at < 16; at += 2)
        SetId(rec + at, -1);
    lc::StoreLE16(rec + 24, ConvertTextFlags4(Word(old + 22), 0, true));
    SetId(rec + 16, -1);
    SetId(rec + 18, -1);
    conv60::StoryCounts counts;
    lc::ErrCode err = conv60::CountStoryLists(ctx, old, rec, &counts);
    // These six lists are required, and an id of 0 or -1 for one of them fails the story. The
    // in-line graphics list at 12 is optional and is tested separately.
    for (std::size_t at : {0, 2, 4, 6, 8, 10})
        if (err == lc::kNoErr && !Names(Id(old + at)))
            err = kErrConvListMismatch;
    std::int16_t id = -1;
    conv60::ConvertStorySubList(ctx, old, rec, 0, 27, 24, counts.blocks, &TextBlock4, &err);
    conv60::ConvertStorySubList(ctx, old, rec, 2, 9, 16, counts.lines, &Line4, &err);
    conv60::ConvertStorySubList(ctx, old, rec, 4, 13, 1, 0xFFFFFFFFu, &Character4, &err);
    // Taken after the characters are converted, since the run conversion and the paragraph
    // alignment both need the new text list.
    const std::int16_t textId = Id(rec + 4);
    const conv60::RunList kRuns[] = {
        {28, kTypeSpecSize4x, 28, kTypeSpecSize5x, &TypeRun4},
        {11, kParaSpecSize4x, 11, kParaSpecSize5x, &ParaRun4},
        {12, kTabSpecSize, 12, kTabSpecSize, &TabRun4},
    };
    // Runs parallel to kRuns: entry i is the id word, at the same offset in the old and new story,
    // of the list that kRuns[i] describes. Keep both in step.
    constexpr std::size_t kRunWords[] = {6, 8, 10};
    for (std::size_t i = 0; i < std::size(kRuns) && err == lc::kNoErr; ++i) {
        err = conv60::ConvertRunList(ctx, textId, Id(old + kRunWords[i]), kRuns[i], &id);
        // Stored whatever the result, so that the clean-up can find the list.
        SetId(rec + kRunWords[i], id);
    }
    // The 5.0 layout's two character-attribute run lists (types 46 and 48), which 4.x
    // stories lack: one run of zeros over the whole text each.
    constexpr struct {
        std::size_t at;
        std::uint8_t type;
        std::uint16_t size;
    } kAttributeRuns[] = {{16, 46, 62}, {18, 48, 30}};
    // A single zero record is inserted and then stretched to the text length, so 500 characters
    // get one 62-byte run and one 30-byte run, each 500 long.
    for (const auto& runs : kAttributeRuns) {
        if (err != lc::kNoErr)
            break;
        err = conv60::NewTargetList(ctx, runs.type, &id);
        HSTORELIST list = 0;
        if (err == lc::kNoErr)
            err = FSOpenList(ctx->target, id, 1, &list);
        std::vector<std::uint8_t> run(runs.size, 0);
        if (err == lc::kNoErr)
            err = FSInsertBytes(list, -2, 1, 0, run.data());
        if (err == lc::kNoErr)
            err = SetRunListLength(list, counts.text);
        if (list)
            FSSetListChanged(list);
        conv60::CloseQuietly(list, "the runs are written");
        SetId(rec + runs.at, id);
    }
    // The story is all or nothing up to here: every list made so far is deleted and its id reset,
    // so the record names no deleted list. A cancel skips this and leaves the lists as they are.
    if (err != lc::kNoErr && err != kErrUserCancelled) {
        for (std::size_t at : {0, 2, 4, 6, 8, 10, 16, 18}) {
            if (Id(rec + at) != -1)
                lc::IgnoreCode(FSDeleteList(ctx->target, Id(rec + at)), "the story is dropped");
            SetId(rec + at, -1);
        }
        // The detailed cause is replaced by one of two codes that tell whether the lost story held
        // any text.
        err = counts.text == 0 ? kErrEmptyStoryListMissing : kErrStoryListMissing;
    }
    if (err == lc::kNoErr)
        err = MergeStoryRuns4(ctx, rec, counts.text);
    if (err == lc::kNoErr) {
        // Paragraph runs end at paragraph ends, as the story editor keeps them.
        HSTORELIST text = 0;
        // Both start at 0 because the second list is not opened when the first fails. In that case
        // the runs stay unaligned and the story still counts as converted.
        HSTORELIST runs = 0;
        if (FSOpenList(ctx->target, textId, 0, &text) == lc::kNoErr &&
            FSOpenList(ctx->target, Id(rec + 8), 1, &runs) == lc::kNoErr)
            err = AlignParaRunsToParaEnds(text, runs);
        conv60::CloseQuietly(runs, "the runs are written");
        conv60::CloseQuietly(text, "the text was only read");
    }
    // In-line graphics: their own failure leaves the story its text.
    if (err == lc::kNoErr && Names(Id(old + 12))) {
        conv60::ListWalk walk;
        walk.oldId = Id(old + 12);
        walk.oldType = 18;
        walk.oldSize = kInlineGraphicSize4x;
        walk.newSize = kInlineGraphicSize5x;
        walk.convert = &InlineGraphic4;
        // Kept apart from `err`, so a failure with the graphics is reported but does not change
        // the story's own result.
        lc::ErrCode own = conv60::ConvertIntoNewList(ctx, walk, 18, &id);
        // Their records are runs over the text, like the formatting runs.
        HSTORELIST list = 0;
        if (own == lc::kNoErr)
            own = FSOpenList(ctx->target, id, 1, &list);
        if (own == lc::kNoErr)
            own = SetRunListLength(list, counts.text);
        if (list)
            FSSetListChanged(list);
        conv60::CloseQuietly(list, "the runs are written");
        // A list that was made but not completed is deleted, and word 12 then says -1.
        if (own != lc::kNoErr && id != -1)
            lc::IgnoreCode(FSDeleteList(ctx->target, id), "the story keeps its text");
        SetId(rec + 12, own == lc::kNoErr ? id : -1);
        lc::IgnoreCode(ConvAbort(ctx, own), "the story keeps its text");
    }
    lc::IgnoreCode(ConvAbort(ctx, err), "the walk goes on with the next story");
    return err;
}

// ---- Pages ----------------------------------------------------------------------------------

// The pages' level of the progress indicator: line 2 names the page (the masters and the
// first page as 1) of the pages' total before each record, the level steps after it.
struct PageProgress4 {
    // Stays null when no progress level was begun; PageRecord then only converts.
    const ShellServices* shell = nullptr;
    char total[16] = {};
    // Counts every record, the two masters included, so it runs two ahead of the page total shown.
    std::uint32_t done = 0;
};

lc::ErrCode PageRecord4(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec);

lc::ErrCode PageRecord(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec, void* arg)
{
    auto* progress = static_cast<PageProgress4*>(arg);
    if (progress->shell) {
        char number[16] = {};
        // Counts of 0, 1 and 2 all show as 1, and 3 shows as 2, since the first two records are
        // the masters.
        std::snprintf(number, sizeof number, "%lu",
                      static_cast<unsigned long>(progress->done < 2 ? 1 : progress->done - 1));
        lc::IgnoreCode(progress->shell->setProgressLine2(kConvertingPageString, number,
                                                         progress->total),
                       "a cancel is found by the next poll");
    }
    const lc::ErrCode err = PageRecord4(ctx, old, rec);
    // Advanced even when the page failed, so the indicator still reaches its end.
    ++progress->done;
    if (progress->shell)
        lc::IgnoreCode(progress->shell->stepProgress(static_cast<std::int32_t>(progress->done)),
                       "a cancel is found by the next poll");
    return err;
}

lc::ErrCode PageRecord4(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec)
{
    lc::StoreLE16(rec, static_cast<std::uint16_t>(Word(old) & 0x007F));
    std::int16_t objects = -1;
    lc::ErrCode err = conv60::NewTargetList(ctx, 25, &objects);
    if (err == lc::kNoErr) {
        err = conv60::ConvertObjects(ctx, Id(old + 2), objects, kObjectSize4x, kObjectSize5x,
                                     &ObjectConverter);
    }
    // Stays -1 when no list could be made, so the page then has no objects.
    SetId(rec + 2, objects);
    lc::StoreLE16(rec + 4, MapPageCode4(Word(old + 4)));
    // From here the new layout runs two bytes ahead (6 to 8, 14 to 16, 30 to 32, 198 to 200) and
    // four at the last field (282 to 286).
    std::memcpy(rec + 8, old + 6, 8);
    std::memcpy(rec + 16, old + 14, 16);
    std::memcpy(rec + 32, old + 30, 168);
    std::memcpy(rec + 200, old + 198, 80);
    std::memcpy(rec + 286, old + 282, 4);
    // Only a cancel is passed on. Any other failure, in the object list or its making, leaves the
    // page itself counted as converted.
    return err == kErrUserCancelled ? err : lc::kNoErr;
}

}  // namespace

// Codes 1282 to 1287 run backwards, as 1287 minus the code (1284 gives 3). 1297 gives 6, and
// everything else falls to 7.
std::uint16_t MapPageCode4(std::uint16_t code)
{
    switch (code) {
    case 1282: return 5;
    case 1283: return 4;
    case 1284: return 3;
    case 1285: return 2;
    case 1286: return 1;
    case 1287: return 0;
    case 1297: return 6;
    default: return 7;
    }
}

std::uint8_t MapCharacter4(std::uint8_t c)
{
    switch (c) {
    case 4: return 149;
    case 5: return 150;
    case 6: return 151;
    case 10: return 147;
    case 11: return 148;
    default: return c;
    }
}

// Shared by styles and type runs. Old bytes 12 to 16 are dropped, and new bytes from 26 on are not
// written, so they keep what the caller's buffer held.
void ConvertTypeSpec4(const std::uint8_t* old, std::uint8_t* rec)
{
    if (!old || !rec)
        return;
    std::memcpy(rec, old, 12);
    rec[12] = old[17];
    rec[13] = 255;
    std::memcpy(rec + 14, old + 18, 2);
    rec[16] = old[20];
    rec[17] = old[21];
    std::memcpy(rec + 18, old + 22, 8);
}

namespace {

// Turns a 12-byte rule into 16 bytes: the one-byte weight code at 3 becomes a four-byte weight at
// 4, pushing the remaining eight bytes from 4 to 8.
void ConvertRule4(const std::uint8_t* old, std::uint8_t* rec)
{
    std::memcpy(rec, old, 3);
    rec[3] = 1;
    lc::StoreLE32(rec + 4, LineWeightFromCode4(old[3]));
    std::memcpy(rec + 8, old + 4, 8);
}

}  // namespace

void ConvertParaSpec4(const std::uint8_t* old, std::uint8_t* rec)
{
    if (!old || !rec)
        return;
    // Indexed by the old code 0 to 16, so 6 becomes 2 and 7 becomes 13. A larger code is taken as
    // 0 and never reads past the table.
    constexpr std::uint8_t kCodes[] = {0, 1, 4, 6, 9, 11, 2, 13, 12, 14, 17, 18, 19, 7, 5, 15, 16};
    std::memcpy(rec, old, 5);
    rec[5] = kCodes[old[5] < std::size(kCodes) ? old[5] : 0];
    std::memcpy(rec + 6, old + 6, 4);
    std::memcpy(rec + 10, old + 10, 26);
    std::memcpy(rec + 36, old + 48, 2);
    rec[38] = old[52];
    rec[39] = old[53];
    // Bit 1 is set only when both low bits of old byte 53 are clear and so is the top bit of byte
    // 2: 0x10 then becomes 0x12.
    if ((old[53] & 0x03) == 0 && (old[2] & 0x80) == 0)
        rec[39] |= 0x02;
    std::memcpy(rec + 40, old + 54, 4);
    ConvertRule4(old + 58, rec + 44);
    ConvertRule4(old + 70, rec + 60);
}

// Converts one object for pages, the pasteboard and in-line graphics alike. The common header and
// point list come first, then the fields of its kind. `rec` must have room for kObjectSize5x
// bytes.
lc::ErrCode ConvertObject4(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec)
{
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    // Comes before every other store, so any field a kind does not set reads as 0.
    std::memset(rec, 0, kObjectSize5x);
    std::memcpy(rec, old, 2);
    // A word new to this layout, which moves the header fields after it up by two bytes: 2 to 4, 4
    // to 6, 12 to 14.
    lc::StoreLE16(rec + 2, 0x0002);
    std::memcpy(rec + 4, old + 2, 2);
    std::memcpy(rec + 6, old + 4, 8);
    rec[14] = old[12];
    rec[15] = old[13];
    std::memcpy(rec + 16, old + 14, 10);
    SetLong(rec + 28, -1);
    const std::uint8_t kind = old[0];
    std::int16_t points = -1;
    lc::ErrCode err = lc::kNoErr;
    if (kind != 0 && Id(old + 24) != -1)
        err = CopyConvList(ctx, Id(old + 24), &points, 17);
    SetId(rec + 26, points);
    // Returns before the fields of the kind are written, so the object is left with its common
    // header only.
    if (err != lc::kNoErr) {
        lc::IgnoreCode(ConvAbort(ctx, err), "the object keeps no point list");
        return err;
    }
    switch (kind) {
    case 1: {
        std::memcpy(rec + 32, old + 26, 8);
        std::memcpy(rec + 40, old + 34, 4);
        std::int16_t wrap = -1;
        if (Id(old + 38) != -1)
            err = CopyConvList(ctx, Id(old + 38), &wrap, 17);
        SetId(rec + 44, wrap);
        SetId(rec + 46, -1);
        std::memcpy(rec + 48, old + 42, 6);
        // Needs the bounds and turn bits of the old record, and replaces the -1 stored at 28 when
        // the block is turned.
        if (err == lc::kNoErr)
            err = RotateTextBlock4(ctx, old, rec);
        break;
    }
    case 3:
        StrokeOf(old, rec);
        std::memcpy(rec + 40, old + 30, 8);
        break;
    case 4:
    case 5:
        StrokeOf(old, rec);
        std::memcpy(rec + 40, old + 2, 2);
        break;
    case 6:
    case 9:
    case 10:
        err = ConvertGraphicObject4(ctx, old, rec);
        break;
    case 11:
        err = ConvertEpsObject4(ctx, old, rec);
        break;
    // Reached by in-line kinds such as 2, 7 and 12 as well as by unknown ones. The error is
    // reported although the header has been converted.
    default:
        // Kinds without a converter stay in the list, marked.
        lc::StoreLE16(rec, static_cast<std::uint16_t>((Word(rec) & ~kObjectFlagsCleared) |
                                                      kUnconvertedKind));
        err = kErrObjectKindUnknown;
        break;
    }
    // A placed graphic's attribute word: none for an image, and none for the value 2.
    if ((kind == 6 || kind == 9 || kind == 10 || kind == 11) && (kind == 6 || Word(rec + 4) == 2))
        SetId(rec + 4, -1);
    // Errors are reported here, object by object, which is why PageRecord4 can drop them.
    lc::IgnoreCode(ConvAbort(ctx, err), "the list goes on with its next object");
    return err;
}

lc::ErrCode ConvertFonts4(ConvContext* ctx)
{
    return Walk(ctx, conv4x::kSrcFonts, conv4x::kDstFonts, 19, kFontSize4x, kFontSize5x,
                &FontRecord);
}

lc::ErrCode ConvertStyles4(ConvContext* ctx)
{
    StyleState state;
    state.doc.assign(kDocSize50, 0);
    // The returned value is the record's first word, not an error code; the call is made only to
    // fill the buffer. The target's document record must be in place before the styles are
    // converted.
    lc::IgnoreCode(static_cast<lc::ErrCode>(TargetDocWord(ctx, 0, state.doc.data())),
                   "a record that cannot be read leaves zero defaults");
    return Walk(ctx, conv4x::kSrcStyles, conv4x::kDstStyles, 20, kStyleSize4x, kStyleSize5x,
                &StyleRecord, &state);
}

lc::ErrCode ConvertColors4(ConvContext* ctx)
{
    // Fresh for each call, so counting starts at 0 and the alert can be shown once per list.
    ColourState state;
    return Walk(ctx, conv4x::kSrcColors, conv4x::kDstColors, 21, kColorSize4x, kColorSize5x,
                &ColourRecord, &state);
}

lc::ErrCode ConvertPasteboard4(ConvContext* ctx)
{
    return conv60::ConvertObjects(ctx, ctx->sourceListIds[conv4x::kSrcPasteboard],
                                  ctx->targetListIds[conv4x::kDstPasteboard], kObjectSize4x,
                                  kObjectSize5x, &ObjectConverter);
}

lc::ErrCode ConvertPages4(ConvContext* ctx)
{
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    // The document's page count plus the two masters: a word of 10 allows 12 records. An
    // unreadable document record counts as 0 and leaves a bound of 2.
    const std::uint32_t bound = TargetDocWord(ctx, 38) + 2u;
    std::uint32_t count = 0;
    lc::ErrCode err = conv60::SourceCount(ctx, ctx->sourceListIds[conv4x::kSrcPages], &count);
    const std::uint32_t n = std::min(count, bound);
    PageProgress4 progress;
    const ShellServices* shell = nullptr;
    // Progress is optional. When the shell is missing or refuses, the pages are converted without
    // it.
    if (err == lc::kNoErr && GetServices(&shell) == lc::kNoErr &&
        shell->beginProgress(0, 0, static_cast<std::int32_t>(n)) == lc::kNoErr) {
        progress.shell = shell;
        // The masters are left out of the total shown, so 12 records read as 10 pages.
        std::snprintf(progress.total, sizeof progress.total, "%lu",
                      static_cast<unsigned long>(n > 2 ? n - 2 : 0));
    }
    conv60::ListWalk walk;
    walk.oldId = ctx->sourceListIds[conv4x::kSrcPages];
    walk.oldType = 5;
    walk.oldSize = kPageSize4x;
    walk.newId = ctx->targetListIds[conv4x::kDstPages];
    walk.newSize = kPageSize5x;
    walk.limit = bound;
    walk.pollCancel = true;
    walk.convert = &PageRecord;
    walk.arg = &progress;
    if (err == lc::kNoErr)
        err = conv60::WalkList(ctx, walk);
    // A level that was begun is ended even after an error. A false result means a cancel, which
    // does not replace an earlier error.
    if (progress.shell && !progress.shell->endProgress() && err == lc::kNoErr)
        err = kErrUserCancelled;
    // Surplus records are reported only after the pages within the bound have been converted.
    if (err == lc::kNoErr && count > bound)
        err = kErrConvListMismatch;
    lc::IgnoreCode(ConvAbort(ctx, err), "the pass goes on with its next list");
    return err;
}

lc::ErrCode ConvertStories4(ConvContext* ctx)
{
    conv60::StoryWalk walk;
    walk.oldId = ctx->sourceListIds[conv4x::kSrcStories];
    walk.newId = ctx->targetListIds[conv4x::kDstStories];
    walk.oldSize = kStorySize4x;
    // The story's text flags word, the same offset ConvertStoryLists4 reads.
    walk.headerAt = 22;
    walk.keyAt = 32;
    walk.convert = &ConvertStoryLists4;
    return conv60::ConvertStoryList(ctx, walk);
}
