// The 6.0 pass: the order of its converters, the progress it shows, and the paragraph-run
// alignment the older passes share.
#include "convert/Convert60.h"

#include "store/PageRecords.h"
#include "store/StoreDescription.h"
#include "store/services/ShellServices.h"

#include "platform/base/ByteOrder.h"
#include "platform/memory/FileSpec.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using conv60::MakeTargetCurrent;

// Runs the whole pass for one source and target. The document record decides whether the rest runs
// at all; after it, a failing list is let go and the next converter starts, so the answer comes
// from LinkTextBlocks60, a cancel, the object pool copy or the closing of the progress level.
// textBlocks lives in this stack frame and is lent out through ctx, so that pointer must not be
// kept past the return.
lc::ErrCode RunPass(HSTORE source, HSTORE target)
{
    ConvContext ctx;
    conv60::TextBlockNotes textBlocks;
    ctx.textBlockNotes = &textBlocks;
    // Built before the first converter because its constructor fills in ctx's stores, versions and
    // error fields, and the calls below are handed nothing but ctx.
    conv60::PassIndicator indicator(&ctx, source, target);
    FetchDefaultFontName(&ctx);

    lc::ErrCode result = ConvertDocRecord60(&ctx);
    if (result == lc::kNoErr) {
        MakeTargetCurrent(&ctx);
        indicator.Step(5);
        indicator.Lists();
        // Source and target slots are given separately because the print record changes place,
        // from 13 to 16. A pair that CheckConvListIds turns down is skipped and leaves result as
        // it was.
        const auto run = [&](std::size_t from, std::size_t to, lc::ErrCode (*convert)(ConvContext*)) {
            if (CheckConvListIds(ctx.sourceListIds[from], ctx.targetListIds[to]) == lc::kNoErr)
                lc::IgnoreCode(convert(&ctx), "a list's failure was reported; the pass goes on");
        };
        run(4, 4, &ConvertLinkRecords60);
        lc::IgnoreCode(StoreDefaultFontIndex(&ctx), "reported; the pass goes on");
        run(6, 6, &ConvertStyles60);
        run(5, 5, &ConvertPasteboard60);
        indicator.Step(10);
        // Announces the units the next converters may fill: 10 done plus 30 gives the Step(40)
        // behind them. The three numbers have to be changed together.
        indicator.Chunk(30);
        run(1, 1, &ConvertMasterPages60);
        run(0, 0, &ConvertPages60);
        indicator.Step(40);
        indicator.Chunk(60);
        run(2, 2, &ConvertStories60);
        run(13, 16, &ConvertPrintRecord60);
        // Comes after the masters, pages and stories, with the ctx that still carries
        // textBlockNotes. An error from here stands; a cancel noted earlier replaces success only,
        // and another code in firstError does not fail the pass.
        result = LinkTextBlocks60(&ctx);
        if (result == lc::kNoErr && ctx.firstError == kErrUserCancelled)
            result = kErrUserCancelled;
        indicator.Step(conv60::kPassUnits);
        if (result == lc::kNoErr && FSHasFile(source)) {
            // The old file is open under the store library's _FILESPEC: the copy reads the object
            // pool through those handles and leaves them open.
            const _FILESPEC* from = FSGetFileSpec(source);
            _FILESPEC* to = FSGetFileSpec(target);
            if (from && to) {
                // The flag goes on a local copy, so the store library's own spec keeps its flags.
                // If either spec is null, the copy is skipped and result stays kNoErr.
                _FILESPEC open = *from;
                open.flags |= kSpecAlreadyOpen;
                result = StoreCopyCallback(&open, to);
            }
        }
    }
    return indicator.End(result);
}

}  // namespace

conv60::PassIndicator::PassIndicator(ConvContext* ctx, HSTORE source, HSTORE target) : m_ctx(ctx)
{
    const ShellServices* shell = nullptr;
    if (GetServices(&shell) == lc::kNoErr)
        m_shell = shell;
    if (m_shell) {
        // The pass also runs without services or without a progress level: Step, Lists and Chunk
        // test m_levelOpen, Alert tests m_shell.
        m_levelOpen = m_shell->beginProgress(0, 0, kPassUnits) == lc::kNoErr;
        if (m_levelOpen) {
            lc::IgnoreCode(m_shell->setProgressLine1(kConvertingString, nullptr, nullptr),
                           "a cancel is found by the next poll");
            lc::IgnoreCode(m_shell->setProgressLine2(kConvertingDocumentString, nullptr, nullptr),
                           "a cancel is found by the next poll");
        }
    }
    ctx->source = source;
    ctx->target = target;
    ctx->sourceVersion = FSFileVersion(source);
    ctx->targetVersion = FSFileVersion(target);
    ctx->firstError = lc::kNoErr;
    // 0 means the short-text question has not been asked; ConvertRunList stores 1 or 2, so one
    // answer serves the whole pass.
    ctx->lengthAnswer = 0;
}

void conv60::PassIndicator::Step(std::int32_t done)
{
    // False from stepProgress is the user's cancel. RunPass looks for it in ctx->firstError, and
    // ConvertStoryList does not start once it is there.
    if (m_levelOpen && !m_shell->stepProgress(done))
        lc::IgnoreCode(ConvAbort(m_ctx, kErrUserCancelled), "every later step stops");
}

void conv60::PassIndicator::Lists()
{
    if (m_levelOpen)
        lc::IgnoreCode(m_shell->setProgressLine2(kConvertingListsString, nullptr, nullptr),
                       "a cancel is found by the next poll");
}

void conv60::PassIndicator::Chunk(std::int32_t units)
{
    if (m_levelOpen)
        m_shell->setProgressChunk(units);
}

void conv60::PassIndicator::Alert(std::int16_t context, std::int16_t reason)
{
    if (m_shell)
        m_shell->errorAlertWithReason(context, reason);
}

lc::ErrCode conv60::PassIndicator::End(lc::ErrCode result)
{
    // endProgress stands before the test of result, so the level is closed after a failure too. A
    // cancel found here replaces success but not an earlier error.
    if (m_levelOpen && !m_shell->endProgress() && result == lc::kNoErr)
        result = kErrUserCancelled;
    lc::IgnoreCode(ConvAbort(m_ctx, result), "the pass's code is its answer");
    return result;
}

void conv60::MakeTargetCurrent(ConvContext* ctx)
{
    HSTORELIST doc = 0;
    std::vector<std::uint8_t> rec(sizeof(DEFAULTSREC));
    // The && reads only from a list that opened. A failed read is tolerated: the other settings
    // are still made, and the two ids taken from the record are not assigned.
    const bool read = FSOpenList(ctx->target, FSRootListId(ctx->target), 0, &doc) == lc::kNoErr &&
                      FSReadBytes(doc, 0, 1, rec.data()) == lc::kNoErr;
    conv60::CloseQuietly(doc, "the document record was only read");
    CurrentPubChange change;
    change->store = ctx->target;
    change->pageObjects = 0;
    change->masterObjects = 0;
    change->frameContents = 0;
    change->page.objectListId = -1;
    change->settings.currentPage = -1;
    change->settings.pageListId = ctx->targetListIds[0];
    change->settings.storyListId = ctx->targetListIds[2];
    change->settings.fontListId = ctx->targetListIds[3];
    change->settings.linkListId = ctx->targetListIds[4];
    change->settings.styleListId = ctx->targetListIds[6];
    if (read) {
        // Bytes 20 and 46 are offsets in the target's document record, so ConvertDocRecord60 has
        // to run first.
        change->settings.type46ListId = static_cast<std::int16_t>(lc::LoadLE16(rec.data() + 20));
        change->settings.type7ListId = static_cast<std::int16_t>(lc::LoadLE16(rec.data() + 46));
    }
}

// Shares RunPass with ConvertOldPlain: the converters tell the two layouts apart themselves, as
// ConvertStories60 does with IsVariantSource.
lc::ErrCode ConvertOldVariant(HSTORE source, HSTORE target)
{
    return RunPass(source, target);
}

lc::ErrCode ConvertOldPlain(HSTORE source, HSTORE target)
{
    return RunPass(source, target);
}

// Works out the new lengths while the list is unchanged, then edits the list. For "ab", 13, "cd",
// 13 and runs of 4 and 2, the first boundary moves from 4 to 6, and the second run ends up empty
// and is removed.
lc::ErrCode AlignParaRunsToParaEnds(HSTORELIST textList, HSTORELIST runList)
{
    const std::uint32_t length = FSGetListElementCount(textList);
    const std::uint32_t count = FSGetListElementCount(runList);
    const std::uint16_t size = FSGetListElementSize(runList);
    // A run begins with its 16-bit length, so a smaller element has none to align.
    if (count == 0 || size < 2)
        return lc::kNoErr;
    std::vector<std::uint8_t> text(length);
    if (length > 0) {
        if (lc::ErrCode err = FSReadBytes(textList, 0, length, text.data()); err != lc::kNoErr)
            return err;
    }
    // The new lengths: each boundary moves behind the next paragraph end at or after it.
    std::vector<std::uint32_t> lengths(count, 0);
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* run = FSLockElement(runList, static_cast<std::int32_t>(i), 0);
        if (!run)
            return FSIterStatus(runList);
        end += lc::LoadLE16(run);
        std::uint32_t boundary = std::min(end, length);
        if (boundary < start)
            boundary = start;
        // The first test keeps an empty run empty and the index from falling below 0; the second
        // ends the search in a last paragraph without a 13.
        while (boundary > start && boundary < length && text[boundary - 1] != 13)
            ++boundary;
        // The last run takes what is left, so the lengths add up to the text length even if the
        // stored runs were too short.
        if (i + 1 == count)
            boundary = length;
        lengths[i] = boundary - start;
        start = boundary;
        end = std::max(end, boundary);
    }
    lc::IgnoreCode(FSReleaseElement(runList), "nothing stays locked while runs change");
    // With an empty text every length is 0; run 0 is then kept, so the list does not lose its last
    // run.
    const bool allEmpty = std::all_of(lengths.begin(), lengths.end(),
                                      [](std::uint32_t l) { return l == 0; });
    // Runs longer than a run can hold keep the rest in copies behind them; empty runs go.
    for (std::uint32_t i = count; i-- > 0;) {
        // Going backwards, a delete or insert at i moves only runs already handled, so lengths[i]
        // still belongs to element i.
        std::uint8_t* run = FSLockElement(runList, static_cast<std::int32_t>(i), 0);
        if (!run)
            return FSIterStatus(runList);
        std::vector<std::uint8_t> copy(run, run + size);
        lc::IgnoreCode(FSReleaseElement(runList), "the run is rewritten below");
        if (lengths[i] == 0 && !(allEmpty && i == 0)) {
            if (lc::ErrCode err = FSChangeElements(runList, 1, static_cast<std::int32_t>(i), 1, 0, 0);
                err != lc::kNoErr)
                return err;
            continue;
        }
        std::uint32_t rest = lengths[i];
        std::vector<std::uint8_t> parts;
        std::uint32_t pieces = 0;
        do {
            // 70000 characters become runs of 65535 and 4465 with the same formatting bytes. The
            // loop body also runs once for the zero-length run kept by allEmpty.
            const std::uint32_t part = rest > 65535 ? 65535 : rest;
            lc::StoreLE16(copy.data(), static_cast<std::uint16_t>(part));
            parts.insert(parts.end(), copy.begin(), copy.end());
            ++pieces;
            rest -= part;
        } while (rest > 0);
        if (lc::ErrCode err = FSChangeElements(runList, 1, static_cast<std::int32_t>(i), 1, 0, 0);
            err != lc::kNoErr)
            return err;
        if (lc::ErrCode err =
                FSInsertBytes(runList, static_cast<std::int32_t>(i), pieces, 0, parts.data());
            err != lc::kNoErr)
            return err;
    }
    FSSetListChanged(runList);
    return lc::kNoErr;
}
