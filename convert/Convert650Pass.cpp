// The lists of the plain layout of the current version, both ways, and the two passes made of
// them: opening a plain store, and building one for Save As.
#include "convert/Convert650.h"
#include "convert/SaveAs60.h"
#include "convert/ConvRecords.h"

#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"
#include "store/StoreDescription.h"
#include "store/services/ShellServices.h"

#include "platform/memory/FileSpec.h"

#include <cstring>
#include <vector>

namespace {

using convrec::Id;
using convrec::SetId;
using convrec::Word;

// Converts a store between the plain and the extended layout, with one set of functions for both
// directions; ConvertsUp picks the offsets, sizes and converters. A pass first runs the document
// step, which makes or copies the target's lists and puts their ids into the context's slots.
// RunLists then fills the lists slot by slot and ends by tying text blocks to their stories and
// frame contents, which needs the pages and stories already written. A failed document step ends
// the pass, while a failed list lets the later ones run. The opening pass and the Save As pass
// differ in progress display and in how they finish.
constexpr std::uint16_t kObjectSize = kNewObjectSize;   // the same in both layouts
// Bits of a story's flag word: StoryLists clears the first when either linked list is empty and
// sets the second on the stories it converts.
constexpr std::uint16_t kStoryHasLinks = 0x0020;
constexpr std::uint16_t kStoryConverted = 0x0004;
// The context slots of this pass besides 0-6 and the print records (source 13, target 16).
constexpr std::size_t kContentSlot = 7;
// The print records are the one list whose source and target slots differ, which is why the run
// helper in RunLists takes two slot numbers.
constexpr std::size_t kPrintSource = 13;
constexpr std::size_t kPrintTarget = 16;

// The argument names the layout, not the direction, so DocumentStep passes the negated direction
// for the source size.
std::uint16_t DocSize(bool extended)
{
    return extended ? static_cast<std::uint16_t>(kDefaultsRecordSize) : kPlainDocSize;
}

// The document record's list ids, plain and extended word, and how the target list comes to
// be: made here and filled by a converter, or copied.
enum class Made : std::uint8_t { Filled, Copied, WithSubLists };
// The first two members are byte offsets of the id word within the document record, not ids. With
// {2434, 2458, 25, Filled}, a pass going up reads the old id at 2434 and stores the new one at
// 2458.
struct DocList {
    std::uint16_t plain;
    std::uint16_t extended;
    std::uint8_t type;
    Made made;
};
// Offsets agree up to 26. The extended layout has an additional id word at 28, so plain 28 becomes
// 30 and the words after it shift by two; from 2418 on the shift is 24. An entry marked Filled
// gets an empty list here and needs a converter in RunLists, or its records are not carried over.
constexpr DocList kDocLists[] = {
    {2, 2, 5, Made::Filled},        {6, 6, 26, Made::Filled},       {10, 10, 16, Made::Filled},
    {12, 12, 25, Made::Filled},     {14, 14, 20, Made::Filled},     {2434, 2458, 25, Made::Filled},
    {4, 4, 47, Made::Filled},       {2426, 2450, 45, Made::Filled}, {30, 32, 31, Made::Copied},
    {32, 34, 32, Made::Copied},     {8, 8, 19, Made::Copied},       {42, 44, 40, Made::Copied},
    {44, 46, 7, Made::Copied},      {26, 26, 37, Made::Copied},     {28, 30, 30, Made::Copied},
    {16, 16, 21, Made::Copied},     {18, 18, 48, Made::Copied},     {20, 20, 46, Made::Copied},
    {2418, 2442, 6, Made::WithSubLists}, {2420, 2444, 49, Made::Copied},
    {2436, 2460, 42, Made::Copied},
};

// The extended record is the target going up and the source going down, so the page count is taken
// from whichever of the two that is. PageRecords later uses it as the limit of its walk.
lc::ErrCode DocFields(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec)
{
    if (ConvertsUp(ctx)) {
        PlainDocFieldsUp(old, rec);
        // The converted defaults become the current publication's: the styles and the page
        // count the converters hold to.
        CurrentPubChange change;
        // The settings are addressed with the offsets of the extended record, so the two must keep
        // one layout. Offsets 960, 998 and 1090 are the type, paragraph and tab records at 18, 56
        // and 148 of a defaults block that starts at 942.
        auto* state = reinterpret_cast<std::uint8_t*>(&change->settings);
        std::memcpy(state + 960, rec + 960, kTypeSpecSize);
        std::memcpy(state + 998, rec + 998, kParaSpecSize);
        std::memcpy(state + 1090, rec + 1090, kTabSpecSize);
        std::memcpy(state + 50, rec + 50, 4);
    } else {
        PlainDocFieldsDown(old, rec);
    }
    // The page count, word 50 of the extended record.
    ctx->docWord = static_cast<std::int16_t>(Word((ConvertsUp(ctx) ? rec : old) + 50));
    return lc::kNoErr;
}

// Gives the target record its list ids. Either the whole set is made and entered in the context's
// slots, or the lists made so far are deleted again and the slots stay untouched.
lc::ErrCode DocLists(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec)
{
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    const bool up = ConvertsUp(ctx);
    const auto from = [&](const DocList& l) { return up ? l.plain : l.extended; };
    const auto to = [&](const DocList& l) { return up ? l.extended : l.plain; };
    // The ids start at -1 so that the cleanup below can tell the lists made from those not
    // reached.
    for (const DocList& l : kDocLists)
        SetId(rec + to(l), -1);
    // These two id words exist in the extended layout alone and have no source. Word 28 gets a new
    // list of type 51 further down; 2462 stays at -1.
    if (up) {
        SetId(rec + 28, -1);
        SetId(rec + 2462, -1);
    }
    lc::ErrCode err = lc::kNoErr;
    for (const DocList& l : kDocLists) {
        if (err != lc::kNoErr)
            break;
        // The id is reset for each entry, so a call that fails before setting it does not leave
        // the previous entry's id to be stored twice and deleted twice.
        std::int16_t id = -1;
        if (l.made == Made::Filled)
            err = conv60::NewTargetList(ctx, l.type, &id);
        else if (l.made == Made::Copied)
            err = CopyConvList(ctx, Id(old + from(l)), &id, l.type);
        else
            err = CopyListWithSubLists60(ctx, Id(old + from(l)), &id);
        // Stored before the error is looked at, so that a list made by a call that then failed is
        // still found and deleted by the cleanup.
        SetId(rec + to(l), id);
        // A publication that names a list of type 30 raises an alert on the way up. The list has
        // been copied by then, and the alert does not change the result.
        if (err == lc::kNoErr && up && l.type == 30 && Id(old + from(l)) != -1) {
            const ShellServices* shell = nullptr;
            if (GetServices(&shell) == lc::kNoErr)
                shell->errorAlertWithReason(kBookListAlertContext, kBookListAlertReason);
        }
    }
    if (err == lc::kNoErr && up) {
        std::int16_t id = -1;
        err = conv60::NewTargetList(ctx, 51, &id);
        SetId(rec + 28, id);
    }
    // Results of the deletions are dropped so that the first failure remains the one returned.
    // Resetting the ids keeps the record from naming deleted lists.
    if (err != lc::kNoErr) {
        for (const DocList& l : kDocLists) {
            if (Id(rec + to(l)) != -1)
                lc::IgnoreCode(FSDeleteList(ctx->target, Id(rec + to(l))),
                               "the document step's failure is the answer");
            SetId(rec + to(l), -1);
        }
        if (up && Id(rec + 28) != -1)
            lc::IgnoreCode(FSDeleteList(ctx->target, Id(rec + 28)), "made above");
        SetId(rec + 28, -1);
    } else {
        // The source id is read from the old record and the target id from the new one, so the two
        // offsets swap roles with the direction.
        const auto slot = [&](std::size_t s, std::uint16_t plain, std::uint16_t extended) {
            ctx->sourceListIds[s] = Id(old + (up ? plain : extended));
            ctx->targetListIds[s] = Id(rec + (up ? extended : plain));
        };
        // Slots 0 to 6 follow the id words 2 to 14 in order: slot 5, the pasteboard's objects, is
        // word 2 + 2 * 5 = 12. These words have the same offset in both layouts.
        for (std::size_t s = 0; s < 7; ++s)
            slot(s, static_cast<std::uint16_t>(2 + 2 * s), static_cast<std::uint16_t>(2 + 2 * s));
        slot(kContentSlot, 2434, 2458);
        ctx->sourceListIds[kPrintSource] = Id(old + (up ? 2426 : 2450));
        ctx->targetListIds[kPrintTarget] = Id(rec + (up ? 2450 : 2426));
    }
    lc::IgnoreCode(ConvAbort(ctx, err), "the document step's code ends the pass");
    return err;
}

// The two callbacks hold what is particular to these layouts; going up, the old size is the plain
// one and the new size the extended one.
lc::ErrCode DocumentStep(ConvContext* ctx)
{
    conv60::DocStep step;
    step.oldSize = DocSize(!ConvertsUp(ctx));
    step.newSize = DocSize(ConvertsUp(ctx));
    step.fields = &DocFields;
    step.lists = &DocLists;
    return conv60::ConvertDocList(ctx, step);
}

// Adapts RelayoutSegment to the converter signature; the walk's argument is not needed.
lc::ErrCode SegmentRecord(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    return RelayoutSegment(ctx, old, rec);
}

// Both layouts use the same object size, and the relayout moves fields within it. Page, master
// page, pasteboard and frame-content objects all come through here.
lc::ErrCode SegmentList(ConvContext* ctx, std::int16_t oldId, std::int16_t newId)
{
    return conv60::ConvertObjects(ctx, oldId, newId, kObjectSize, kObjectSize, &SegmentRecord);
}

lc::ErrCode ObjectList(ConvContext* ctx)
{
    return SegmentList(ctx, ctx->sourceListIds[5], ctx->targetListIds[5]);
}

lc::ErrCode ContentList(ConvContext* ctx)
{
    return SegmentList(ctx, ctx->sourceListIds[kContentSlot], ctx->targetListIds[kContentSlot]);
}

// A page record whose object list is at `at`: carried whole, its objects in a new list (-1
// when that cannot be made).
lc::ErrCode PageLike(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec,
                     std::size_t size, std::size_t at)
{
    // The copy brings along the id of the source's object list, which means nothing in the target,
    // so the word at `at` is overwritten before anything else is done.
    std::memcpy(rec, old, size);
    std::int16_t id = -1;
    lc::ErrCode err = conv60::NewTargetList(ctx, 25, &id);
    SetId(rec + at, id);
    const std::int16_t oldId = Id(old + at);
    // A page without an object list keeps the new empty one, so its record still names a list.
    if (err == lc::kNoErr && oldId != -1 && oldId != 0)
        err = SegmentList(ctx, oldId, id);
    return err;
}

lc::ErrCode PageRecord(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    return PageLike(ctx, old, rec, kPageRecordSize60, 2);
}

// The object list id is two bytes into a part that starts at 36, so at 38, against 2 in an
// ordinary page.
lc::ErrCode MasterRecord(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    return PageLike(ctx, old, rec, kMasterRecordSize60, 36 + 2);
}

// Serves the lists whose records have one size in both layouts; styles change size and fill in
// their own walk. The error is both noted in the context and returned, so a caller can add a check
// of its own, as PageRecords does.
lc::ErrCode Walk(ConvContext* ctx, std::size_t slot, std::uint8_t type, std::uint16_t size,
                 conv60::RecordConverter convert, std::uint32_t limit = 0xFFFFFFFFu)
{
    conv60::ListWalk walk;
    walk.oldId = ctx->sourceListIds[slot];
    walk.oldType = type;
    walk.oldSize = size;
    walk.newId = ctx->targetListIds[slot];
    walk.newSize = size;
    walk.limit = limit;
    walk.pollCancel = true;
    walk.convert = convert;
    const lc::ErrCode err = conv60::WalkList(ctx, walk);
    lc::IgnoreCode(ConvAbort(ctx, err), "the pass goes on with its next list");
    return err;
}

// The document's page count, not the length of the list, decides how many records are converted.
// With a count of 3 and 5 records, three are converted and a mismatch is then reported. A negative
// count is taken as 0.
lc::ErrCode PageRecords(ConvContext* ctx)
{
    std::uint32_t count = 0;
    lc::ErrCode err = conv60::SourceCount(ctx, ctx->sourceListIds[0], &count);
    const std::uint32_t pages = ctx->docWord > 0 ? static_cast<std::uint32_t>(ctx->docWord) : 0;
    if (err == lc::kNoErr)
        err = Walk(ctx, 0, 5, kPageRecordSize60, &PageRecord, pages);
    if (err == lc::kNoErr && count > pages) {
        err = kErrConvListMismatch;
        lc::IgnoreCode(ConvAbort(ctx, err), "the pages beyond the count are left out");
    }
    return err;
}

lc::ErrCode MasterPages(ConvContext* ctx)
{
    return Walk(ctx, 1, 47, kMasterRecordSize60, &MasterRecord);
}

// The list at 312 has no fixed type, so its type is read from the source and kept. If the type
// cannot be read, the word stays at -1 and this is not an error.
lc::ErrCode LinkRecord(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    std::memcpy(rec, old, kLinkRecordSize60);
    std::uint8_t ownType = 0;
    lc::ErrCode err = lc::kNoErr;
    SetId(rec + 312, -1);
    if (GetConvListType(ctx, Id(old + 312), &ownType) == lc::kNoErr)
        err = conv60::CopyNamedList(ctx, old, rec, 312, 312, ownType, ownType);
    // The three lists are independent: a failure in one does not stop the others from being
    // copied, and the first error is the one returned.
    for (const auto& [at, type] : {std::pair<std::size_t, std::uint8_t>{314, 14}, {316, 36}, {326, 41}}) {
        const lc::ErrCode own = conv60::CopyNamedList(ctx, old, rec, at, at, type, type);
        if (err == lc::kNoErr)
            err = own;
    }
    return err;
}

lc::ErrCode LinkList(ConvContext* ctx)
{
    return Walk(ctx, 4, 16, kLinkRecordSize60, &LinkRecord);
}

// A plain style is sound when it is named and its key (dword 330) is the one its paragraph
// record holds (dword 172); any other opens rebuilt from the defaults.
lc::ErrCode StyleRecord(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec, void* arg)
{
    // The way down has no soundness test and cannot fail; the test below applies to plain records.
    if (!ConvertsUp(ctx)) {
        PlainStyleDown(old, rec);
        return lc::kNoErr;
    }
    const std::uint32_t key = lc::LoadLE32(old + 330);
    // Byte 276 is the first of the name, and dword 172 lies 6 bytes into the paragraph record at
    // 166. The key is handed on to the rebuild, and `arg` is the counter that Styles owns.
    if (old[276] == 0 || lc::LoadLE32(old + 172) != key)
        return conv60::RebuildStyle(rec, key, static_cast<std::uint32_t*>(arg));
    PlainStyleUp(old, rec);
    return lc::kNoErr;
}

lc::ErrCode Styles(ConvContext* ctx)
{
    const bool up = ConvertsUp(ctx);
    conv60::ListWalk walk;
    walk.oldId = ctx->sourceListIds[6];
    walk.oldType = 20;
    // The record grows going up and shrinks going down, so old and new size are chosen separately.
    walk.oldSize = up ? kStyleSizePlain : kStyleSizeVariant;
    walk.newId = ctx->targetListIds[6];
    walk.newSize = up ? kStyleSizeVariant : kStyleSizePlain;
    walk.convert = &StyleRecord;
    // One counter serves the whole walk; it lives in this frame, which outlasts the call that uses
    // it.
    std::uint32_t rebuilt = 0;
    walk.arg = &rebuilt;
    const lc::ErrCode err = conv60::WalkList(ctx, walk);
    lc::IgnoreCode(ConvAbort(ctx, err), "the pass goes on with its next list");
    return err;
}

lc::ErrCode PrintRecord(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    std::memcpy(rec, old, kPrintRecordSize60);
    // Bit 6 of the first word is not carried over: 0x0041 is stored as 0x0001.
    lc::StoreLE16(rec, static_cast<std::uint16_t>(Word(old) & ~0x0040));
    return conv60::CopyNamedList(ctx, old, rec, 514, 514, 4, 4);
}

lc::ErrCode PrintRecords(ConvContext* ctx)
{
    conv60::ListWalk walk;
    walk.oldId = ctx->sourceListIds[kPrintSource];
    walk.oldType = 45;
    walk.oldSize = kPrintRecordSize60;
    walk.newId = ctx->targetListIds[kPrintTarget];
    walk.newSize = kPrintRecordSize60;
    // One print record is converted; further records in the source list are left behind.
    walk.limit = 1;
    walk.convert = &PrintRecord;
    const lc::ErrCode err = conv60::WalkList(ctx, walk);
    lc::IgnoreCode(ConvAbort(ctx, err), "the pass goes on with its next list");
    return err;
}

// Stories.

lc::ErrCode TextLinkRecord(ConvContext*, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    std::memcpy(rec, old, 16);
    // The source's point list id is not valid in the target. The word waits at -1 until
    // RelinkTextBlocksInList stores the id of the list copied with the text block.
    SetId(rec + 16, -1);
    lc::StoreLE16(rec + 18, static_cast<std::uint16_t>((Word(old + 18) & 0x007B) | 0x0004));
    std::memcpy(rec + 20, old + 20, 4);
    return lc::kNoErr;
}

// A type run cut to the plain layout: the front of its type record.
lc::ErrCode NarrowTypeRun(ConvContext*, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    std::memcpy(rec, old, kPlainTypeSpecSize);
    return lc::kNoErr;
}

// Paragraph runs are cut in the same way; what the extended record holds behind the plain size has
// no place in the target and is lost.
lc::ErrCode NarrowParaRun(ConvContext*, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    std::memcpy(rec, old, kPlainParaSpecSize);
    return lc::kNoErr;
}

// An inline graphic embeds a whole object at byte 4, so the kind is read at 4 and the relayout
// works on that part. The bytes around the object stay as copied.
lc::ErrCode InlineGraphic(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    std::memcpy(rec, old, kNewInlineGraphicSize);
    lc::ErrCode err = lc::kNoErr;
    const std::uint8_t kind = old[4];
    if (kind >= 2 && kind <= 13) {
        err = RelayoutSegment(ctx, old + 4, rec + 4);
        // The object gets a key from the target store, replacing the one it had in the source. The
        // key is at 254 of an object, hence 4 + 254 = 258 here.
        lc::StoreLE32(rec + 258, static_cast<std::uint32_t>(FSNewObjectKey(ctx->target, 25)));
    } else {
        // Kinds outside 2 to 13, text blocks among them, are not kept inline; the embedded object
        // is blanked while the record itself stays.
        std::memset(rec + 4, 0, kObjectSize);
    }
    return err;
}

// Both 0 and -1 stand for no list in an id word.
bool Names(std::int16_t id)
{
    return id != 0 && id != -1;
}

// Converts the lists of one story. The six at words 0 to 10 are required, and losing one drops all
// of them; those at 12 and 14 are optional, and a failure there leaves the text in place. The text
// has to be copied before the runs, because the run converters take its new id.
lc::ErrCode StoryLists(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec)
{
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    const bool up = ConvertsUp(ctx);
    // The extended record has two more id words, 16 and 18, and its flag word is at 24 instead of
    // 20. The ids to reset therefore end at 18 going up and at 14 going down.
    const std::size_t flagsAt = up ? 24 : 20;
    for (std::size_t at = 0; at <= (up ? 18u : 14u); at += 2)
        SetId(rec + at, -1);
    // The flag word is read from the target record, so the header must already be there when this
    // callback runs.
    lc::StoreLE16(rec + flagsAt, static_cast<std::uint16_t>(Word(rec + flagsAt) | kStoryConverted));
    std::uint32_t textCount = 0;
    std::uint32_t linkCount = 0;
    std::uint32_t type9Count = 0;
    lc::ErrCode err = conv60::SourceCount(ctx, Id(old + 4), &textCount);
    if (err == lc::kNoErr)
        err = conv60::SourceCount(ctx, Id(old + 0), &linkCount);
    if (err == lc::kNoErr)
        err = conv60::SourceCount(ctx, Id(old + 2), &type9Count);
    // The two lists are used as a pair. With 3 links but no records of type 9, both counts become
    // 0, the flag is cleared, and both walks below run with a limit of 0.
    if (linkCount == 0 || type9Count == 0) {
        lc::StoreLE16(rec + flagsAt, static_cast<std::uint16_t>(Word(rec + flagsAt) & ~kStoryHasLinks));
        linkCount = 0;
        type9Count = 0;
    }
    // A required word that names no list counts as a mismatch; the cleanup below then turns it
    // into one of the two story errors.
    for (std::size_t at : {0, 2, 4, 6, 8, 10})
        if (err == lc::kNoErr && !Names(Id(old + at)))
            err = kErrConvListMismatch;
    // Does nothing once an error is set, so the calls can follow one another unchecked. The new id
    // is stored even after a failure, for the cleanup to find.
    const auto sub = [&](std::size_t at, std::uint8_t type, std::uint16_t size,
                         std::uint32_t limit, conv60::RecordConverter convert) {
        if (err != lc::kNoErr)
            return;
        conv60::ListWalk walk;
        walk.oldId = Id(old + at);
        walk.oldType = type;
        walk.oldSize = size;
        walk.newSize = size;
        walk.limit = limit;
        walk.convert = convert;
        std::int16_t id = -1;
        err = conv60::ConvertIntoNewList(ctx, walk, type, &id);
        SetId(rec + at, id);
    };
    sub(0, 27, 24, linkCount, &TextLinkRecord);
    sub(2, 9, 16, type9Count, &conv60::Type9Record);
    std::int16_t id = -1;
    // The text needs no change of layout and is copied as it is.
    if (err == lc::kNoErr) {
        err = CopyConvList(ctx, Id(old + 4), &id, 13);
        SetId(rec + 4, id);
    }
    const std::int16_t textId = Id(rec + 4);
    // A row gives the source type and size, the target type and size, and the converter. Tab runs
    // have the same size in both layouts and are copied either way.
    const conv60::RunList kUp[] = {
        {28, kPlainTypeSpecSize, 28, kTypeSpecSize, &conv60::WidenTypeRun},
        {11, kPlainParaSpecSize, 11, kParaSpecSize, &conv60::WidenParaRun},
        {12, kTabSpecSize, 12, kTabSpecSize, &conv60::CopyRecord},
    };
    const conv60::RunList kDown[] = {
        {28, kTypeSpecSize, 28, kPlainTypeSpecSize, &NarrowTypeRun},
        {11, kParaSpecSize, 11, kPlainParaSpecSize, &NarrowParaRun},
        {12, kTabSpecSize, 12, kTabSpecSize, &conv60::CopyRecord},
    };
    // Matched by index with the rows of the tables above, so type, paragraph and tab runs must
    // stay in this order in both.
    constexpr std::size_t kRunWords[] = {6, 8, 10};
    for (std::size_t i = 0; i < 3 && err == lc::kNoErr; ++i) {
        err = conv60::ConvertRunList(ctx, textId, Id(old + kRunWords[i]), up ? kUp[i] : kDown[i],
                                     &id);
        SetId(rec + kRunWords[i], id);
    }
    // These two run lists have no plain counterpart, so they start out empty over the copied text.
    // Going down they are not carried.
    if (up) {
        for (const auto& [at, type] : {std::pair<std::size_t, std::uint8_t>{16, 50}, {18, 52}}) {
            if (err != lc::kNoErr)
                break;
            err = conv60::NewEmptyRunList60(ctx, textId, type, &id);
            SetId(rec + at, id);
        }
    }
    // A cancel skips this cleanup and keeps its own code. Other failures delete what was made and
    // are replaced by a story error, chosen by whether the source story had text.
    if (err != lc::kNoErr && err != kErrUserCancelled) {
        for (std::size_t at : {0, 2, 4, 6, 8, 10, 16, 18}) {
            // In the plain layout the words at 16 and 18 are not list ids, so the loop must not
            // read or reset them.
            if (!up && at > 10)
                break;
            if (Id(rec + at) != -1)
                lc::IgnoreCode(FSDeleteList(ctx->target, Id(rec + at)), "the story is dropped");
            SetId(rec + at, -1);
        }
        err = textCount == 0 ? kErrEmptyStoryListMissing : kErrStoryListMissing;
    }
    // Works with an error of its own: a failure is noted in the context, the word stays at -1, and
    // the story still counts as converted. An empty source list is not recreated.
    const auto optional = [&](std::size_t at, std::uint8_t type, std::uint16_t size,
                              conv60::RecordConverter convert) {
        if (err != lc::kNoErr || !Names(Id(old + at)))
            return;
        std::uint32_t count = 0;
        lc::ErrCode own = conv60::SourceCount(ctx, Id(old + at), &count);
        if (own == lc::kNoErr && count > 0) {
            conv60::ListWalk walk;
            walk.oldId = Id(old + at);
            walk.oldType = type;
            walk.oldSize = size;
            walk.newSize = size;
            walk.convert = convert;
            own = conv60::ConvertIntoNewList(ctx, walk, type, &id);
            SetId(rec + at, own == lc::kNoErr ? id : -1);
        }
        lc::IgnoreCode(ConvAbort(ctx, own), "the story keeps its text");
    };
    optional(12, 18, kNewInlineGraphicSize, &InlineGraphic);
    optional(14, 33, 28, &conv60::Type33Record);
    lc::IgnoreCode(ConvAbort(ctx, err), "the walk goes on with the next story");
    return err;
}

lc::ErrCode Stories(ConvContext* ctx)
{
    const bool up = ConvertsUp(ctx);
    conv60::StoryWalk walk;
    walk.oldId = ctx->sourceListIds[2];
    walk.newId = ctx->targetListIds[2];
    walk.oldSize = up ? kStorySizePlain : kStorySizeVariant;
    walk.headerAt = up ? 20 : 24;
    // The key follows the header's start by 12 bytes in either source layout: 32 in a plain
    // record, 36 in an extended one.
    walk.keyAt = walk.headerAt + 12;
    walk.newSize = up ? kStorySizeVariant : kStorySizePlain;
    walk.newHeaderAt = up ? 24 : 20;
    walk.convert = &StoryLists;
    return conv60::ConvertStoryList(ctx, walk);
}

// The progress of the list phase: the pass's own indicator when it opened one, else the
// innermost level of the caller when there is one, else none.
struct Steps {
    // The three pointers are borrowed and must outlive this object. When the shell is used, the
    // context has to be set as well, since a refused step is recorded there.
    conv60::PassIndicator* indicator = nullptr;
    const ShellServices* shell = nullptr;
    ConvContext* ctx = nullptr;

    // When the shell answers false, the user's cancel becomes the context's error, and the
    // converters that test for it then return at once.
    void Step(std::int32_t done) const
    {
        if (indicator)
            indicator->Step(done);
        else if (shell && !shell->stepProgress(done))
            lc::IgnoreCode(ConvAbort(ctx, kErrUserCancelled), "every later step stops");
    }
    void Lists() const
    {
        if (indicator)
            indicator->Lists();
        else if (shell)
            lc::IgnoreCode(shell->setProgressLine2(kConvertingListsString, nullptr, nullptr),
                           "a cancel is found by the next poll");
    }
    void Chunk(std::int32_t units) const
    {
        if (indicator)
            indicator->Chunk(units);
        else if (shell)
            shell->setProgressChunk(units);
    }
};

// The text blocks of one object list (`pageValue`: the page's key, -2 the pasteboard, 0 the
// frame contents) tied again to their records. A frame's content block names the
// frame-content list in its link word and its content record names this list and the block's
// key back; the story's block record gets the block's point list (word 16), its page (dword 6)
// when it lies loose on it, and bit 2 of byte 18 when it is inside a frame.
lc::ErrCode RelinkTextBlocksInList(ConvContext* ctx, HSTORELIST stories, HSTORELIST contents,
                                   std::int16_t listId, std::int32_t pageValue)
{
    // The link word's offset is that of the target layout, since the records read here are already
    // converted; RelayoutSegment put the link at the same place.
    const std::size_t linkAt = ConvertsUp(ctx) ? 66 : 54;
    HSTORELIST objects = 0;
    lc::ErrCode err = OpenConvList(ctx->target, listId, 1, &objects, 25, kObjectSize);
    const std::uint32_t count = err == lc::kNoErr ? FSGetListElementCount(objects) : 0;
    for (std::uint32_t i = 0; i < count && err == lc::kNoErr; ++i) {
        std::uint8_t* seg = FSLockElement(objects, static_cast<std::int32_t>(i), 0);
        if (!seg) {
            err = FSIterStatus(objects);
            break;
        }
        if (seg[0] != 1)
            continue;
        // Bit 1 of the flag word marks a frame's content block. A block also counts as inside a
        // frame when its dword at 250 is set to something other than 0xFFFFFFFF.
        const bool content = (Word(seg + 218) & 0x0002) != 0;
        const bool inFrame = content || lc::LoadLE32(seg + 250) != 0xFFFFFFFFu;
        if (content && contents) {
            SetId(seg + linkAt, ctx->targetListIds[kContentSlot]);
            FSSetListChanged(objects);
            err = FSMarkModified(FSGetListCurrentBlock(objects));
            const std::int32_t at = FSIndexOfId(
                contents, static_cast<std::int32_t>(lc::LoadLE32(seg + linkAt + 2)));
            // There is no record to tie when the key is not found, or when the list being walked
            // is open under the same handle as the frame contents.
            if (err == lc::kNoErr && at >= 0 && contents != objects) {
                if (std::uint8_t* record = FSLockElement(contents, at, 0)) {
                    SetId(record + linkAt, listId);
                    std::memcpy(record + linkAt + 2, seg + 254, 4);
                    FSSetListChanged(contents);
                    err = FSMarkModified(FSGetListCurrentBlock(contents));
                }
            }
        }
        const std::int32_t storyAt =
            FSIndexOfId(stories, static_cast<std::int32_t>(lc::LoadLE32(seg + 32)));
        // The buffer has the extended size, so a story record of either layout fits.
        std::uint8_t story[kStorySizeVariant] = {};
        // A block whose story cannot be found is passed over without an error. If an error was
        // already set, the loop's own condition ends the walk.
        if (err != lc::kNoErr || storyAt < 0 ||
            FSReadBytes(stories, storyAt, 1, story) != lc::kNoErr)
            continue;
        HSTORELIST blocks = 0;
        if (OpenConvList(ctx->target, Id(story), 1, &blocks, 27, 24) != lc::kNoErr)
            continue;
        const std::int32_t blockAt =
            FSIndexOfId(blocks, static_cast<std::int32_t>(lc::LoadLE32(seg + 36)));
        if (blockAt >= 0) {
            if (std::uint8_t* block = FSLockElement(blocks, blockAt, 0)) {
                // The point list was copied with the text block and has a new id, so the block
                // record takes it from the object and not from the source story.
                std::memcpy(block + 16, seg + 44, 2);
                // A loose block records where it lies: the page's key, or -2 on the pasteboard.
                if (!inFrame)
                    lc::StoreLE32(block + 6, static_cast<std::uint32_t>(pageValue));
                else
                    block[18] = static_cast<std::uint8_t>(block[18] | 0x04);
                FSSetListChanged(blocks);
                err = FSMarkModified(FSGetListCurrentBlock(blocks));
            }
        }
        conv60::CloseQuietly(blocks, "the block record is written");
    }
    conv60::CloseQuietly(objects, "the links are written");
    return err;
}

// Every page's objects, then the pasteboard's and the frame contents.
lc::ErrCode RelinkTextBlocks(ConvContext* ctx)
{
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    HSTORELIST pages = 0;
    HSTORELIST stories = 0;
    HSTORELIST contents = 0;
    lc::ErrCode err = OpenConvList(ctx->target, ctx->targetListIds[0], 0, &pages, 5,
                                   kPageRecordSize60);
    if (err == lc::kNoErr)
        err = FSOpenList(ctx->target, ctx->targetListIds[2], 0, &stories);
    // Without a frame-content list the handle stays 0, and the content ties are skipped.
    if (err == lc::kNoErr && ctx->targetListIds[kContentSlot] != -1)
        err = FSOpenList(ctx->target, ctx->targetListIds[kContentSlot], 1, &contents);
    const std::uint32_t count = err == lc::kNoErr ? FSGetListElementCount(pages) : 0;
    std::vector<std::uint8_t> page(kPageRecordSize60);
    // A page names its object list at word 2 and holds its key at dword 468; the key is what its
    // loose text blocks store.
    for (std::uint32_t i = 0; i < count && err == lc::kNoErr; ++i) {
        err = FSReadBytes(pages, static_cast<std::int32_t>(i), 1, page.data());
        if (err == lc::kNoErr && Id(page.data() + 2) != -1)
            err = RelinkTextBlocksInList(ctx, stories, contents, Id(page.data() + 2),
                                         static_cast<std::int32_t>(lc::LoadLE32(page.data() + 468)));
    }
    if (err == lc::kNoErr && ctx->targetListIds[5] != -1)
        err = RelinkTextBlocksInList(ctx, stories, contents, ctx->targetListIds[5], -2);
    if (err == lc::kNoErr && contents)
        err = RelinkTextBlocksInList(ctx, stories, contents, ctx->targetListIds[kContentSlot], 0);
    conv60::CloseQuietly(contents, "the content records are written");
    conv60::CloseQuietly(stories, "the stories were only read");
    conv60::CloseQuietly(pages, "the pages were only read");
    lc::IgnoreCode(ConvAbort(ctx, err), "the last step's code is the pass's");
    return err;
}

// The converters after the document step, in the pass's order.
lc::ErrCode RunLists(ConvContext* ctx, const Steps& steps)
{
    // A pair of ids that fails the check is skipped. The converter's result is dropped so that one
    // bad list does not cost the rest of the publication.
    const auto run = [&](std::size_t from, std::size_t to, lc::ErrCode (*convert)(ConvContext*)) {
        if (CheckConvListIds(ctx->sourceListIds[from], ctx->targetListIds[to]) == lc::kNoErr)
            lc::IgnoreCode(convert(ctx), "a list's failure was reported; the pass goes on");
    };
    steps.Step(5);
    steps.Lists();
    run(4, 4, &LinkList);
    if (ConvertsUp(ctx))
        lc::IgnoreCode(StoreDefaultFontIndex(ctx), "reported; the pass goes on");
    run(6, 6, &Styles);
    run(5, 5, &ObjectList);
    run(kContentSlot, kContentSlot, &ContentList);
    steps.Step(10);
    // The master pages and pages share the 30 units between step 10 and step 40.
    steps.Chunk(30);
    run(1, 1, &MasterPages);
    run(0, 0, &PageRecords);
    steps.Step(40);
    steps.Chunk(60);
    run(2, 2, &Stories);
    run(kPrintSource, kPrintTarget, &PrintRecords);
    // The text blocks' records take their blocks' links again.
    lc::ErrCode result = RelinkTextBlocks(ctx);
    // Catches a cancel noted after the relinking made its own test. Other list failures are not
    // part of this result and remain in the context.
    if (result == lc::kNoErr && ctx->firstError == kErrUserCancelled)
        result = kErrUserCancelled;
    steps.Step(conv60::kPassUnits);
    return result;
}

}  // namespace

// Opens a plain store into an extended target. The lists run only after the document step
// succeeded, and the indicator's End gives the final code on either path.
lc::ErrCode ConvertFrom650(HSTORE source, HSTORE target)
{
    ConvContext ctx;
    conv60::PassIndicator indicator(&ctx, source, target);
    FetchDefaultFontName(&ctx);
    lc::ErrCode result = DocumentStep(&ctx);
    if (result == lc::kNoErr) {
        conv60::MakeTargetCurrent(&ctx);
        Steps steps;
        steps.indicator = &indicator;
        steps.ctx = &ctx;
        result = RunLists(&ctx, steps);
        if (result == lc::kNoErr && FSHasFile(source)) {
            const _FILESPEC* from = FSGetFileSpec(source);
            _FILESPEC* to = FSGetFileSpec(target);
            if (from && to) {
                // The flag goes into a local copy, so the source store's own file spec stays
                // unchanged.
                _FILESPEC open = *from;
                open.flags |= kSpecAlreadyOpen;
                result = StoreCopyCallback(&open, to);
            }
        }
    }
    return indicator.End(result);
}

// On success the caller owns the store in *target, and on failure of the pass it is 0. The return
// value is the context's first error, so a code can come back together with a store that was
// judged fit to write.
lc::ErrCode BuildSaveAsPlainStore(HSTORE source, HSTORE* target, bool withProgress)
{
    *target = 0;
    // The shell is optional: without it the pass still runs, but shows no progress.
    const ShellServices* shell = nullptr;
    if (GetServices(&shell) != lc::kNoErr)
        shell = nullptr;
    STOREDESC desc;
    lc::ErrCode err = InitStoreDesc(&desc, false, false);
    if (err != lc::kNoErr)
        return err;
    HSTORE made = 0;
    ConvContext ctx;
    if (err = CreateSaveAsStore(&desc, shell, source, &made, &ctx); err != lc::kNoErr)
        return err;
    lc::ErrCode result = DocumentStep(&ctx);
    if (result == lc::kNoErr) {
        Steps steps;
        steps.shell = withProgress ? shell : nullptr;
        steps.ctx = &ctx;
        result = RunLists(&ctx, steps);
    }
    // Asked even when the document step failed, so that one place decides whether the store may be
    // kept.
    const lc::ErrCode unfit = SaveAsUnfitToWrite(ctx, result);
    if (unfit != lc::kNoErr) {
        lc::IgnoreCode(FSCloseStore(made, 1), "nothing of it is written");
        lc::IgnoreCode(ConvAbort(&ctx, unfit), "the pass's code is its answer");
        return unfit;
    }
    *target = made;
    return ctx.firstError;
}
