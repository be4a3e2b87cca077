// Stories, their text and attribute runs, and styles of a 5.x store.
#include "convert/Convert5x.h"
#include "convert/Convert60.h"
#include "convert/ConvRecords.h"

#include "store/services/ShellServices.h"

#include "text/TextSpecs.h"

#include "platform/base/ByteOrder.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::uint16_t kStoryHasLinks = 0x0020;
// The story record begins with this many list ids, one word each, in bytes 0 to 19.
constexpr std::size_t kStoryListSlots = 10;

using convrec::Word;
using convrec::Id;
using convrec::SetId;

// Moves a number up by one to free 0 for none; 0xFFFF wraps to 0.
void AddOne(std::uint8_t* rec, std::size_t at)
{
    lc::StoreLE16(rec + at, static_cast<std::uint16_t>(Word(rec + at) + 1));
}

// Both 0 and -1 in an id word mean that there is no list.
bool Names(std::int16_t id)
{
    return id != 0 && id != -1;
}

// A rule grows from 16 to 18 bytes: a tint of 100 goes in at 10, and old bytes 10 to 15 move to 12
// to 17. That is why the second rule of a para spec starts at 60 in the old layout and at 62 in
// the new one.
void ConvertParaRule5x(const std::uint8_t* old, std::uint8_t* rec)
{
    std::memcpy(rec, old, 8);   // word 0, bytes 2 and 3, int 4
    lc::StoreLE16(rec + 8, static_cast<std::uint16_t>(Word(old + 8) + 1));
    lc::StoreLE16(rec + 10, 100);
    std::memcpy(rec + 12, old + 10, 6);
}

// Runs carry the CJK fields, so this adapter passes true, as ParaRun does.
lc::ErrCode TypeRun(ConvContext*, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    ConvertTypeSpec5x(old, rec, true);
    return lc::kNoErr;
}

lc::ErrCode ParaRun(ConvContext*, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    ConvertParaSpec5x(old, rec, true);
    return lc::kNoErr;
}

lc::ErrCode TabRun(ConvContext*, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    std::memcpy(rec, old, kTabSpecSize);
    return lc::kNoErr;
}

lc::ErrCode CjkRun46(ConvContext*, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    std::memcpy(rec, old, 62);
    // The new record is one word longer, and the old one has nothing for it.
    lc::StoreLE16(rec + 62, 0);
    AddOne(rec, 54);
    return lc::kNoErr;
}

lc::ErrCode CjkRun48(ConvContext*, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    std::memcpy(rec, old, 10);   // words 0 and 2, bytes 4-9
    lc::StoreLE16(rec + 10, static_cast<std::uint16_t>(Word(old + 10) + 1));
    lc::StoreLE16(rec + 12, static_cast<std::uint16_t>(Word(old + 12) + 1));
    // Two tint words go in here, so the old fields from 14 on land at least four bytes further up.
    lc::StoreLE16(rec + 14, 100);
    lc::StoreLE16(rec + 16, 100);
    rec[18] = old[14];
    rec[19] = old[15];
    std::memcpy(rec + 20, old + 16, 4);
    std::memcpy(rec + 24, old + 20, 4);
    std::memcpy(rec + 28, old + 24, 2);
    std::memcpy(rec + 32, old + 28, 2);
    const std::uint8_t code = old[8];
    const FillCode5x fill = MapFillCode5x(code);
    rec[8] = fill.code;
    // Code 0 also undoes the step up by one in word 12. A tinted code such as 6 becomes code 2 and
    // replaces the default in word 14 with 40.
    if (code == 0)
        lc::StoreLE16(rec + 12, 0);
    else if (fill.tint != 100)
        lc::StoreLE16(rec + 14, fill.tint);
    return lc::kNoErr;
}

lc::ErrCode TextLink5x(ConvContext*, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    std::memcpy(rec, old, 10);         // words 0, 2, 4 and the int at 6
    std::memcpy(rec + 10, old + 10, 6);
    SetId(rec + 16, -1);
    const std::int32_t kind = static_cast<std::int32_t>(lc::LoadLE32(old + 6));
    // The flags are built afresh and not copied: 0x0064 for kinds 1 and 2, 0x0024 for the others.
    lc::StoreLE16(rec + 18, static_cast<std::uint16_t>(0x0024 | (kind == 1 || kind == 2 ? 0x0040 : 0)));
    std::memcpy(rec + 20, old + 20, 4);
    return lc::kNoErr;
}

lc::ErrCode Type9Run5x(ConvContext*, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    std::memcpy(rec, old, 16);
    rec[4] |= 0x02;
    return lc::kNoErr;
}

// The record is a 4-byte head, an embedded object and a tail. The object goes through the same
// conversion as those on pages, and the tail is then placed by the new object size. It is copied
// even if the object failed.
lc::ErrCode InlineGraphic5x(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    std::memcpy(rec, old, 4);
    const lc::ErrCode err = ConvertObject5x(ctx, old + 4, rec + 4);
    std::memcpy(rec + 4 + kOld60ObjectSize, old + 4 + kObjectSize5x,
                kInlineGraphicSize5x - 4 - kObjectSize5x);
    return err;
}

lc::ErrCode Type33Run5x(ConvContext*, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    std::memcpy(rec, old, 2);
    rec[2] = old[2];
    // This byte is new and pushes old byte 3 to 4.
    rec[3] = 1;
    rec[4] = old[3];
    std::memcpy(rec + 8, old + 6, 4);
    std::memcpy(rec + 12, old + 10, 4);
    std::memcpy(rec + 24, old + 14, 4);
    return lc::kNoErr;
}

lc::ErrCode ConvertStory5x(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec)
{
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    // All ten ids are cleared first, so the clean-up below can tell which lists were made, and
    // words 12 and 14 stay -1 if their lists are absent.
    for (std::size_t slot = 0; slot < kStoryListSlots; ++slot)
        SetId(rec + 2 * slot, -1);
    conv60::StoryCounts counts;
    lc::ErrCode err = conv60::CountStoryLists(ctx, old, rec, &counts);
    // These eight lists are required. Words 12 and 14 are left out because a story may lack them.
    for (std::size_t at : {0, 2, 4, 6, 8, 10, 16, 18})
        if (err == lc::kNoErr && !Names(Id(old + at)))
            err = kErrConvListMismatch;
    std::int16_t id = -1;
    conv60::ConvertStorySubList(ctx, old, rec, 0, 27, 24, counts.blocks, &TextLink5x, &err);
    conv60::ConvertStorySubList(ctx, old, rec, 2, 9, 16, counts.lines, &Type9Run5x, &err);
    if (err == lc::kNoErr) {
        err = CopyConvList(ctx, Id(old + 4), &id, 13);
        SetId(rec + 4, id);
    }
    // The run lists are converted against the new text list, so the text has to be copied before
    // them.
    const std::int16_t textId = Id(rec + 4);
    // Each row gives the old type and record size, the new type and size, and the converter. Types
    // 46 and 48 become 49 and 51; the others keep their type.
    const conv60::RunList kRuns[] = {
        {28, kTypeSpecSize5x, 28, kTypeSpecSize, &TypeRun},
        {11, kParaSpecSize5x, 11, kParaSpecSize, &ParaRun},
        {12, kTabSpecSize, 12, kTabSpecSize, &TabRun},
        {46, 62, 49, 64, &CjkRun46},
        {48, 30, 51, 34, &CjkRun48},
    };
    // Matched to kRuns by index, so the two arrays must keep the same order and length.
    constexpr std::size_t kRunWords[] = {6, 8, 10, 16, 18};
    for (std::size_t i = 0; i < std::size(kRuns) && err == lc::kNoErr; ++i) {
        err = conv60::ConvertRunList(ctx, textId, Id(old + kRunWords[i]), kRuns[i], &id);
        // Stored before err is tested by the loop, so a list left by a failed conversion is still
        // deleted below.
        SetId(rec + kRunWords[i], id);
    }
    // A story without one of its required lists is given up whole. Whatever error came first is
    // replaced by one of two codes, chosen by whether the story had any text; a cancel keeps its
    // own code.
    if (err != lc::kNoErr && err != kErrUserCancelled) {
        for (std::size_t at : {0, 2, 4, 6, 8, 10, 16, 18}) {
            if (Id(rec + at) != -1)
                lc::IgnoreCode(FSDeleteList(ctx->target, Id(rec + at)), "the story is dropped");
            SetId(rec + at, -1);
        }
        err = counts.text == 0 ? kErrEmptyStoryListMissing : kErrStoryListMissing;
    }
    // Inline graphics and markers: their own failures leave the story its text.
    const auto extra = [&](std::size_t at, std::uint8_t type, std::uint16_t oldSize,
                           std::uint16_t newSize, conv60::RecordConverter convert) {
        if (err != lc::kNoErr || !Names(Id(old + at)))
            return;
        conv60::ListWalk w;
        w.oldId = Id(old + at);
        w.oldType = type;
        w.oldSize = oldSize;
        w.newSize = newSize;
        w.convert = convert;
        // The failure is held in a separate variable and reported, but err is not touched; the id
        // simply becomes -1.
        const lc::ErrCode own = conv60::ConvertIntoNewList(ctx, w, type, &id);
        SetId(rec + at, own == lc::kNoErr ? id : -1);
        lc::IgnoreCode(ConvAbort(ctx, own), "the story keeps its text");
    };
    extra(12, 18, kInlineGraphicSize5x, kOldInlineGraphicSize, &InlineGraphic5x);
    extra(14, 33, 18, 28, &Type33Run5x);
    lc::IgnoreCode(ConvAbort(ctx, err), "the walk goes on with the next story");
    return err;
}

// Carried through the walk's arg pointer, so the count runs on from one rebuilt style to the next.
struct StyleState {
    std::uint32_t rebuilt = 0;
};

lc::ErrCode Style5x(ConvContext*, const std::uint8_t* old, std::uint8_t* rec, void* arg)
{
    const std::uint32_t key = lc::LoadLE32(old + 342);
    // A record counts as intact if its name is not empty and the 32-bit value at 6 of its para
    // spec, old byte 172, equals the style's own key. Any other record is rebuilt from the key.
    if (old[288] != 0 && lc::LoadLE32(old + 172) == key) {
        lc::StoreLE16(rec, Word(old) & 0x00FF);
        std::memcpy(rec + 2, old + 2, kTabSpecSize);
        ConvertParaSpec5x(old + 166, rec + 166, true);
        // The para spec has grown by four bytes, one tint word for each of its two rules, so the
        // type spec moves from 254 to 258.
        ConvertTypeSpec5x(old + 254, rec + 258, true);
        CopyFieldText(rec + 296, old + 288, 32);
        std::memcpy(rec + 328, old + 320, 22);   // ints 328, 332, word 336, 338-349
        lc::StoreLE32(rec + 350, key);
        return lc::kNoErr;
    }
    return conv60::RebuildStyle(rec, key, &static_cast<StyleState*>(arg)->rebuilt);
}

}  // namespace

void ConvertTypeSpec5x(const std::uint8_t* old, std::uint8_t* rec, bool withCjk)
{
    std::memcpy(rec, old, 12);
    AddOne(rec, 8);
    // Old bytes 14, 15, 17 and 12 become bytes 12 to 15 in that order.
    std::memcpy(rec + 12, old + 14, 2);
    rec[14] = old[17];
    rec[15] = old[12];
    // The old byte is signed and is widened before it is scaled: -3 becomes -30, stored as 0xFFE2.
    lc::StoreLE16(rec + 16, static_cast<std::uint16_t>(static_cast<std::int8_t>(old[16]) * 10));
    std::memcpy(rec + 18, old + 18, 10);
    lc::StoreLE16(rec + 28, 100);
    if (withCjk) {
        std::memcpy(rec + 30, old + 30, 2);
        rec[32] = old[32];
        // One old byte is spread over four new ones, 33 to 36.
        std::memset(rec + 33, old[33], 4);
    }
}

// withCjk decides whether 12 more bytes are read and written, so without it neither buffer is
// touched past its second rule.
void ConvertParaSpec5x(const std::uint8_t* old, std::uint8_t* rec, bool withCjk)
{
    std::memcpy(rec, old, 44);   // word 0, bytes 2-5, int 6, words 10-37, bytes 38-39, 40, 42
    ConvertParaRule5x(old + 44, rec + 44);
    ConvertParaRule5x(old + 60, rec + 62);
    if (withCjk)
        std::memcpy(rec + 80, old + 76, 12);
}

// There is no test for a cancel here, because ConvertStory5x makes it for each story.
lc::ErrCode ConvertStories5x(ConvContext* ctx)
{
    conv60::StoryWalk walk;
    walk.oldId = ctx->sourceListIds[conv5x::kSrcStories];
    walk.newId = ctx->targetListIds[conv5x::kDstStories];
    walk.oldSize = kStorySize5x;
    walk.headerAt = 24;
    walk.keyAt = 36;
    walk.convert = &ConvertStory5x;
    return conv60::ConvertStoryList(ctx, walk);
}

lc::ErrCode ConvertStyles5x(ConvContext* ctx)
{
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    StyleState state;
    conv60::ListWalk walk;
    walk.oldId = ctx->sourceListIds[conv5x::kSrcStyles];
    walk.oldType = 20;
    walk.oldSize = kStyleSize5x;
    walk.newId = ctx->targetListIds[conv5x::kDstStyles];
    walk.newSize = kStyleSizeVariant;
    walk.convert = &Style5x;
    // The walk holds a pointer to this local, which works because WalkList is done with it before
    // the function returns.
    walk.arg = &state;
    const lc::ErrCode err = conv60::WalkList(ctx, walk);
    lc::IgnoreCode(ConvAbort(ctx, err), "the pass goes on with its next list");
    return err;
}
