// The 5.x pass: its order of converters and progress, the document record and the lists it
// names, composition sets.
#include "convert/Convert5x.h"
#include "convert/Convert60.h"
#include "convert/ConvRecords.h"

#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"
#include "store/services/ShellServices.h"

#include "platform/base/ByteOrder.h"

#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kOldBlock = 332;    // the defaults block of the 5.x record
constexpr std::size_t kNewBlock = 938;    // and of the 6.0 record
constexpr std::uint16_t kMasterPageMarkBit = 0x0400;   // word 916: a master page was current

using convrec::Word;
using convrec::Id;
using convrec::SetId;

// One copy instruction: width bytes from offset from in the old record to offset to in the new
// one. The entry {36, 26, 4, false} moves old bytes 26 to 29 to 36 to 39.
struct Span {
    std::uint16_t to;
    std::uint16_t from;
    std::uint16_t width;
    // Set for texts, which go through CopyFieldText and not through a plain memcpy.
    bool text;
};

// The document record's fields copied as they are or as texts (6.0 <- 5.x).
constexpr Span kDocSpans[] = {
    {0, 0, 2, false},        {36, 26, 4, false},      {40, 30, 4, false},
    {48, 36, 8, false},      {56, 44, 16, false},     {72, 76, 8, false},
    {80, 84, 64, true},      {336, 148, 32, true},    {592, 180, 96, true},
    {880, 276, 32, true},    {912, 308, 4, false},    {918, 314, 2, false},
    {920, 316, 2, false},    {924, 318, 2, false},    {926, 320, 2, false},
    {928, 322, 1, false},    {930, 324, 8, false},    {2310, 1256, 4, false},
    {2314, 1260, 8, false},  {2322, 1268, 2, false},  {2324, 1272, 64, false},
    {2388, 1336, 8, false},  {2396, 1344, 2, false},  {2398, 1346, 8, false},
    {2412, 1360, 1, false},  {2413, 1361, 1, false},
};

// The defaults block's (offsets relative to each block).
constexpr Span kBlockSpans[] = {
    {0, 0, 6, false},        {7, 7, 1, false},        {12, 12, 6, false},
    {148, 140, 164, false},  {312, 304, 14, false},   {326, 318, 16, true},
    {342, 334, 6, false},    {348, 340, 32, true},    {380, 372, 8, true},
    {388, 380, 6, false},    {396, 388, 32, true},    {428, 420, 2, false},
    {430, 422, 8, true},     {438, 430, 8, true},     {446, 438, 8, true},
    {454, 446, 8, true},     {462, 454, 8, true},     {470, 462, 8, true},
    {478, 470, 2, false},    {482, 474, 10, false},   {492, 484, 5, false},
    {498, 490, 124, false},  {758, 614, 124, false},  {1018, 738, 124, false},
    {1278, 862, 30, false},
};

// The offsets are relative to the pointers passed in, so the same code serves the whole record and
// the defaults block. There is no bounds check: the tables must fit both records.
void CopySpans(const Span* spans, std::size_t count, const std::uint8_t* old, std::uint8_t* rec)
{
    for (std::size_t i = 0; i < count; ++i) {
        const Span& s = spans[i];
        if (s.text)
            CopyFieldText(rec + s.to, old + s.from, s.width);
        else
            std::memcpy(rec + s.to, old + s.from, s.width);
    }
}

// The list-id words of the new record, each -1 until its list is made.
constexpr std::uint16_t kNewListWords[] = {2,  4,  6,  8,  10, 12, 14, 16,   18,   20,
                                           26, 28, 30, 32, 34, 44, 46, 2406, 2410, 2414};

// The record size is the same on both sides, so just the name can change. newId must be the list
// that ConvertDocLists5x has already made.
lc::ErrCode ConvertCompositionSets5x(ConvContext* ctx, std::int16_t oldId, std::int16_t newId)
{
    conv60::ListWalk walk;
    walk.oldId = oldId;
    walk.oldType = 47;
    walk.oldSize = kCompositionSize;
    walk.newId = newId;
    walk.newSize = kCompositionSize;
    walk.convert = [](ConvContext*, const std::uint8_t* old, std::uint8_t* rec, void*) {
        ConvertCompositionSet5x(old, rec);
        return lc::kNoErr;
    };
    return conv60::WalkList(ctx, walk);
}

lc::ErrCode ConvertDocLists5x(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec)
{
    // This comes before anything that can fail, because the clean-up at the end deletes each id
    // that is not -1.
    for (std::uint16_t word : kNewListWords)
        SetId(rec + word, -1);
    struct NewList {
        std::uint8_t type;
        std::uint16_t word;
    };
    // Pairs of list type and record word. The lists start empty and are filled by the later
    // converters; words 8, 32, 34 and 44 are instead copied below, and 30 and 2410 stay -1.
    constexpr NewList kMade[] = {{5, 2},   {47, 4},    {26, 6},  {16, 10},   {25, 12},
                                 {20, 14}, {7, 46},    {46, 20}, {45, 2414}, {21, 16},
                                 {48, 18}, {6, 2406},  {37, 26}, {50, 28}};
    lc::ErrCode err = lc::kNoErr;
    for (const NewList& made : kMade) {
        std::int16_t id = -1;
        err = conv60::NewTargetList(ctx, made.type, &id);
        if (err != lc::kNoErr)
            break;
        SetId(rec + made.word, id);
    }
    const auto copy = [&](std::uint16_t from, std::uint16_t to, std::uint8_t type) {
        if (err != lc::kNoErr)
            return;
        std::int16_t id = -1;
        // After an earlier failure the calls do nothing, so they can follow one another and err is
        // looked at once. The id is stored even if this copy fails, which lets the clean-up find a
        // list that was begun.
        err = CopyConvList(ctx, Id(old + from), &id, type);
        SetId(rec + to, id);
    };
    copy(22, 32, 31);
    copy(24, 34, 32);
    if (err == lc::kNoErr) {
        // Old words 2, 4 and so on up to 24 fill slots 0 to 11; the new record's words 2 to 34
        // fill slots 0 to 16. The converters find their lists through these two tables and not
        // through the records.
        for (std::size_t k = 0; k < 12; ++k)
            ctx->sourceListIds[k] = Id(old + 2 + 2 * k);
        ctx->sourceListIds[conv5x::kSrcType40] = Id(old + 34);
        ctx->sourceListIds[conv5x::kSrcPrint] = Id(old + 1362);
        for (std::size_t k = 0; k < 17; ++k)
            ctx->targetListIds[k] = Id(rec + 2 + 2 * k);
        ctx->targetListIds[conv5x::kDstPrint] = Id(rec + 2414);
    }
    copy(6, 8, 19);
    // The table was filled while word 8 was still -1, so the entry for this list has to be set
    // again after the copy.
    if (err == lc::kNoErr)
        ctx->targetListIds[conv5x::kDstFonts] = Id(rec + 8);
    // For another source, or one without such a list, the new list in word 28 stays empty.
    if (err == lc::kNoErr && IsVariantSource(ctx) && Id(old + 18) != -1)
        err = ConvertCompositionSets5x(ctx, Id(old + 18), Id(rec + 28));
    copy(34, 44, 40);
    // All or nothing: on any failure the lists made so far are deleted from the target and the
    // record ends up naming none.
    if (err != lc::kNoErr) {
        for (std::uint16_t word : kNewListWords) {
            if (Id(rec + word) != -1)
                lc::IgnoreCode(FSDeleteList(ctx->target, Id(rec + word)),
                               "the list step's failure is the answer");
            SetId(rec + word, -1);
        }
    }
    return err;
}

// The converted defaults become the current publication's.
void TakeDefaults(const std::uint8_t* rec)
{
    CurrentPubChange change;
    auto* state = reinterpret_cast<std::uint8_t*>(&change->settings);
    std::memcpy(state + 960, rec + kNewBlock + 18, kTypeSpecSize);
    // The word at 18 of the type spec is kept ten times larger in the settings: 12 becomes 120. It
    // must follow the copy above, which writes the unscaled word.
    lc::StoreLE16(state + 960 + 18, static_cast<std::uint16_t>(Word(rec + kNewBlock + 36) * 10));
    std::memcpy(state + 998, rec + kNewBlock + 56, kParaSpecSize);
    std::memcpy(state + 1090, rec + kNewBlock + 148, kTabSpecSize);
    std::memcpy(state + 50, rec + 50, 4);
}

}  // namespace

// Codes 0 to 2 stay as they are. Codes 3 to 8 become code 2 with a tint, so 4 gives 2 at 20
// percent. Codes 9 to 16 move down by six, so 12 gives 6.
FillCode5x MapFillCode5x(std::uint8_t code)
{
    constexpr std::uint16_t kTints[] = {10, 20, 30, 40, 60, 80};
    if (code <= 2)
        return {code, 100};
    if (code <= 8)
        return {2, kTints[code - 3]};
    if (code <= 16)
        return {static_cast<std::uint8_t>(code - 6), 100};
    // Codes above 16 end here. A caller that wants to keep them has to test first, as
    // ConvertDocFields5x does.
    return {2, 100};
}

void ConvertCompositionSet5x(const std::uint8_t* old, std::uint8_t* rec)
{
    std::memcpy(rec, old, kCompositionSize);
    // Sets without the marker at their start are finished with the plain copy.
    if (std::memcmp(old, kCompositionMarker, sizeof kCompositionMarker) != 0)
        return;
    // The name field is the record's first 32 bytes; the old name follows the prefix as far
    // as the field holds it, terminated.
    constexpr std::size_t kNameField = 32;
    std::memcpy(rec, kCompositionPrefix, sizeof kCompositionPrefix);
    // The name is read from old after rec has been changed, so the two must be different buffers.
    // The width passed is what the prefix leaves of the 32 bytes.
    CopyFieldText(rec + sizeof kCompositionPrefix, old, kNameField - sizeof kCompositionPrefix);
}

lc::ErrCode ConvertDocFields5x(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec)
{
    std::memset(rec, 0, kOld60DocSizeVariant);
    CopySpans(kDocSpans, std::size(kDocSpans), old, rec);
    // Taken from the lowest bit of the record's first byte; ConvertPageFields5x uses it to tell
    // left pages from right ones.
    ctx->doubleSided = (old[0] & 1) != 0;
    bool masterCurrent = false;
    const std::uint16_t page = Word(old + 36);
    // These two values stand for the masters and become 0 and 1, with the mark bit in word 916 to
    // tell them from page numbers. The store must follow CopySpans, which has just put the old
    // value into word 48.
    if (page == 0x7FF0 || page == 0x7FF1) {
        lc::StoreLE16(rec + 48, page - 0x7FF0);
        masterCurrent = true;
    }
    for (std::size_t i = 0; i < 4; ++i)
        ctx->oldDocValues[i] = static_cast<std::int32_t>(lc::LoadLE32(old + 60 + 4 * i));
    // Just the low byte is taken over: 0x1234 becomes 0x0134, or 0x0534 when a master was current.
    lc::StoreLE16(rec + 916, static_cast<std::uint16_t>((Word(old + 312) & 0x00FF) | 0x0100 |
                                                        (masterCurrent ? kMasterPageMarkBit : 0)));

    const std::uint8_t* ob = old + kOldBlock;
    std::uint8_t* nb = rec + kNewBlock;
    // Offsets count from the start of each block, so the entry {12, 12, 6, false} moves old bytes
    // 344 to 349 to 950 to 955.
    CopySpans(kBlockSpans, std::size(kBlockSpans), ob, nb);
    // Codes above 16 are kept, since the mapping would turn them into 2. For the others the tint
    // is dropped: 5 becomes plain 2.
    nb[6] = ob[6] > 16 ? ob[6] : MapFillCode5x(ob[6]).code;
    // Words 8 and 10 are left out of kBlockSpans because they move up by one; 0xFFFF wraps to 0.
    lc::StoreLE16(nb + 8, static_cast<std::uint16_t>(Word(ob + 8) + 1));
    lc::StoreLE16(nb + 10, static_cast<std::uint16_t>(Word(ob + 10) + 1));
    // The defaults block takes the specs without their CJK fields, unlike the runs and styles.
    ConvertTypeSpec5x(ob + 18, nb + 18, false);
    ConvertParaSpec5x(ob + 52, nb + 56, false);
    lc::StoreLE16(nb + 480, Word(ob + 472) & 0x000F);
    // The fields from here to 1314 get fixed values that do not depend on the old record.
    lc::StoreLE16(nb + 1308, 100);
    lc::StoreLE16(nb + 1310, 100);
    nb[1312] = 6;
    nb[1313] = 0;
    lc::StoreLE16(nb + 1314, 1000);
    lc::StoreLE16(rec + 2416, Word(old + 1364) & 0x0003);
    ctx->docWord = static_cast<std::int16_t>(Word(old + 1270));
    // Read from the new record, where the block copy above has put old word 648, so it cannot move
    // before that copy. ConvertPages5x writes it into the masters.
    ctx->docValue = static_cast<std::int16_t>(Word(rec + 1262));
    TakeDefaults(rec);
    return lc::kNoErr;
}

// Supplies the sizes and the two callbacks; conv60::ConvertDocList does the reading and writing.
lc::ErrCode ConvertDocRecord5x(ConvContext* ctx)
{
    conv60::DocStep step;
    step.oldSize = kDocSize5x;
    step.newSize = kOld60DocSizeVariant;
    step.fields = &ConvertDocFields5x;
    step.lists = &ConvertDocLists5x;
    return conv60::ConvertDocList(ctx, step);
}

lc::ErrCode ConvertFrom5x(HSTORE source, HSTORE target)
{
    ConvContext ctx;
    conv60::TextBlockNotes textBlocks;
    ctx.textBlockNotes = &textBlocks;
    conv60::PassIndicator indicator(&ctx, source, target);
    FetchDefaultFontName(&ctx);

    // The current publication is the target while the lists are converted; it is given back
    // afterwards, so that no handle of this run's store stays behind in it.
    std::vector<std::uint8_t> kept(kDocumentStateSize);
    // This has to come before the document record is converted, because TakeDefaults already
    // changes the current publication during that step.
    SaveDocumentState(kept.data());

    // The other lists depend on the id tables and document values this step sets, so a failure
    // here skips the whole pass and leaves just the restoring and the closing report.
    lc::ErrCode result = ConvertDocRecord5x(&ctx);
    if (result == lc::kNoErr) {
        conv60::MakeTargetCurrent(&ctx);
        indicator.Step(5);
        indicator.Lists();
        using namespace conv5x;
        const auto run = [&](std::size_t from, std::size_t to, lc::ErrCode (*convert)(ConvContext*)) {
            // A pair of ids that fails the check is skipped without an error.
            if (CheckConvListIds(ctx.sourceListIds[from], ctx.targetListIds[to]) == lc::kNoErr)
                lc::IgnoreCode(convert(&ctx), "a list's failure was reported; the pass goes on");
        };
        run(kSrcType37, kDstType37, &ConvertType37List5x);
        // The book list is not converted; its presence just raises an alert.
        if (ctx.sourceListIds[kSrcBookList] != -1)
            indicator.Alert(kBookListAlertContext, kBookListAlertReason);
        run(kSrcLinks, kDstLinks, &ConvertLinks5x);
        lc::IgnoreCode(StoreDefaultFontIndex(&ctx), "reported; the pass goes on");
        run(kSrcColors, kDstColors, &ConvertColors5x);
        run(kSrcStyles, kDstStyles, &ConvertStyles5x);
        run(kSrcPasteboard, kDstPasteboard, &ConvertPasteboard5x);
        indicator.Step(10);
        indicator.Chunk(30);
        run(kSrcPages, kDstPages, &ConvertPages5x);
        indicator.Step(40);
        indicator.Chunk(60);
        run(kSrcStories, kDstStories, &ConvertStories5x);
        run(kSrcPrint, kDstPrint, &ConvertPrintSettings5x);
        // Each text block's page word into its story's link record, as the 6.0 pass does it.
        result = LinkTextBlocks60(&ctx);
        // The results of the single converters were ignored above, so a cancel during one of them
        // is known only from firstError and is turned into the result here.
        if (result == lc::kNoErr && ctx.firstError == kErrUserCancelled)
            result = kErrUserCancelled;
        indicator.Step(conv60::kPassUnits);
    }
    // Reached on success and on failure alike.
    LoadDocumentState(kept.data());
    return indicator.End(result);
}
