// Save As in the 6.0 layout: the order of the converters, the progress shown, and the write
// of the new store into the chosen file.
#include "convert/SaveAs60.h"
#include "convert/Convert650.h"

#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/StoreDescription.h"
#include "store/services/ShellServices.h"
#include "store/services/StoryEditorServices.h"

#include "platform/base/ByteOrder.h"

#include <cstring>

namespace {

// WriteOlderFile opens the progress level with this total, and the values RunConverters gives to
// its steps (5, 10, 40 and finally this one) are positions on it, so the last step fills the bar.
constexpr std::int32_t kPassUnits = 100;

// The damage codes: the content they name is lost or rebuilt, the store is still sound.
bool IsDamageOnly(lc::ErrCode code)
{
    // This is a numeric range test and relies on the order in which the codes are declared. A code
    // added between these two counts as damage, and SaveAsUnfitToWrite then lets the store be
    // written.
    return code >= kErrStoryListMissing && code <= kErrObjectKindUnknown;
}

// The open publication's file, whose object pool the new file takes over, while a write runs.
const _FILESPEC* g_poolSource = nullptr;

// FSCopyStoreTo is handed this as its callback. A call that names a source goes straight to
// StoreCopyCallback; a call with a null source is answered from g_poolSource, which WriteOlderFile
// sets beforehand.
std::int16_t CopyPoolFromOpenPub(_FILESPEC* source, void* other)
{
    if (!source)
        return StoreCopyCallback(source, other);
    if (!g_poolSource)
        return lc::kNoErr;   // a publication without a file has no object pool
    // The flag goes on a local copy, so the open publication's own file spec doesn't keep it.
    _FILESPEC open = *g_poolSource;
    open.flags |= kSpecAlreadyOpen;
    return StoreCopyCallback(&open, other);
}

// The returned code comes only from the document record or from the final linking. Failures of the
// list converters between them don't stop the pass; SaveAsUnfitToWrite looks for them in ctx
// afterwards.
lc::ErrCode RunConverters(ConvContext& ctx, const ShellServices* shell, bool levelOpen)
{
    // A cancel is recorded in ctx but doesn't leave this function. The remaining converters are
    // still called and have to notice it themselves, as ConvertStoryList60 does on entry.
    const auto step = [&](std::int32_t done) {
        if (levelOpen && !shell->stepProgress(done))
            lc::IgnoreCode(ConvAbort(&ctx, kErrUserCancelled), "every later step stops");
    };
    lc::ErrCode result = WriteDocRecord60(&ctx);
    if (result != lc::kNoErr)
        return result;
    step(5);
    if (levelOpen)
        lc::IgnoreCode(shell->setProgressLine2(kConvertingListsString, nullptr, nullptr),
                       "a cancel is found by the next poll");
    // The same slot indexes the source and the target id arrays. If the pair fails the check, the
    // converter isn't called.
    const auto run = [&](std::size_t slot, lc::ErrCode (*convert)(ConvContext*)) {
        if (CheckConvListIds(ctx.sourceListIds[slot], ctx.targetListIds[slot]) == lc::kNoErr)
            lc::IgnoreCode(convert(&ctx), "a list's failure was reported; the pass goes on");
    };
    run(4, &ConvertLinkList60);
    run(6, &ConvertStyleList60);
    run(5, &SaveAsPasteboard60);
    step(10);
    // The chunk is the distance to the next step: 30 leads from 10 to 40, and the 60 set below
    // leads from 40 to 100. Change a step and its chunk together.
    if (levelOpen)
        shell->setProgressChunk(30);
    run(1, &ConvertMasterList60);
    run(0, &ConvertPageList60);
    step(40);
    if (levelOpen)
        shell->setProgressChunk(60);
    run(2, &ConvertStoryList60);
    run(7, &SaveAsPrintRecord60);
    result = LinkTextBlocksToPages60(&ctx);
    step(kPassUnits);
    return result;
}

}  // namespace

// Decides whether a converted store may be written. Damage codes in result or firstError are let
// through, so a pass that only met kErrStoryListMissing still gives a file, while a code in
// storeFailed refuses the store whatever its value. The pass's own code is answered before the
// recorded ones.
lc::ErrCode SaveAsUnfitToWrite(const ConvContext& ctx, lc::ErrCode result)
{
    if (result != lc::kNoErr && !IsDamageOnly(result))
        return result;
    if (ctx.firstError != lc::kNoErr && !IsDamageOnly(ctx.firstError))
        return ctx.firstError;
    if (ctx.storeFailed != lc::kNoErr)
        return ctx.storeFailed;
    return lc::kNoErr;
}

namespace {

lc::ErrCode WriteOlderFile(HSTORE source, const _FILESPEC* poolFile, OlderForm form,
                           _FILESPEC* file);

// The converters read the store and not the screen, so pending edits are brought into the store
// before it is handed to WriteOlderFile. A failure here is shown to the user and no conversion
// starts.
lc::ErrCode SaveAsOlder(_FILESPEC* file, OlderForm form)
{
    if (!file)
        return lc::Fail(lc::kErrRefused);
    const ShellServices* shell = nullptr;
    if (lc::ErrCode err = GetServices(&shell); err != lc::kNoErr)
        return err;
    // The store up to date with the screen.
    lc::ErrCode result = lc::kNoErr;
    const StoryEditorServices* editor = nullptr;
    if (GetServices(&editor) == lc::kNoErr && editor->isStoryEditorActive()) {
        result = ReloadCurPage();
    } else {
        const DocumentState& pub = CurrentPub();
        // Page, master state and tool are copied before CommitPub, so that OpenPageLists can go
        // back to the same page afterwards.
        const std::int16_t page = pub.settings.currentPage;
        const std::int16_t master = IsOnMasterPage(pub.settings) ? 1 : 0;
        std::int16_t tool = pub.toolState;
        result = CommitPub(&tool);
        if (result == lc::kNoErr)
            result = OpenPageLists(page, 0, 1, master, 1);
    }
    if (result != lc::kNoErr) {
        shell->errorAlertWithReason(kAlertSaveAsStepFailed, result);
        return result;
    }
    const HSTORE store = CurrentPub().store;
    // A publication without a file passes null, which makes CopyPoolFromOpenPub succeed without
    // copying a pool.
    return WriteOlderFile(store, FSHasFile(store) ? FSGetFileSpec(store) : nullptr, form, file);
}

}  // namespace

// Takes over the contents of desc: they are freed on success and on failure, so the caller must
// not free them again. On success the caller owns *made and must close it. Only the stores and
// versions of ctx are filled in here; BuildSaveAs60Store sets firstError and lengthAnswer itself.
lc::ErrCode CreateSaveAsStore(STOREDESC* desc, const ShellServices* shell, HSTORE source,
                              HSTORE* made, ConvContext* ctx)
{
    *made = 0;
    const lc::ErrCode err = FSCreateStore(desc, made);
    FreeStoreDesc(desc);
    if (err != lc::kNoErr) {
        if (shell)
            shell->errorAlertWithReason(kAlertSaveAsStepFailed, err);
        return err;
    }
    ctx->source = source;
    ctx->target = *made;
    ctx->sourceVersion = FSFileVersion(source);
    ctx->targetVersion = FSFileVersion(*made);
    return lc::kNoErr;
}

// The code and *target are separate answers. A store with damage is returned in *target together
// with its damage code, so callers must test *target to learn whether there is something to write
// and close.
lc::ErrCode BuildSaveAs60Store(HSTORE source, bool variant, HSTORE* target, bool withProgress)
{
    *target = 0;
    const ShellServices* shell = nullptr;
    // Without the shell services the conversion still runs, only with no progress and no alerts.
    if (GetServices(&shell) != lc::kNoErr)
        shell = nullptr;
    STOREDESC desc;
    lc::ErrCode err = InitOldStoreDesc5(&desc, false, variant);
    if (err != lc::kNoErr)
        return err;
    HSTORE made = 0;
    ConvContext ctx;
    if (err = CreateSaveAsStore(&desc, shell, source, &made, &ctx); err != lc::kNoErr)
        return err;
    ctx.firstError = lc::kNoErr;
    // Zero means the question about short text hasn't been asked yet in this pass;
    // ConvertAttrRuns60 stores the answer here.
    ctx.lengthAnswer = 0;
    {
        // The page count the page list is held to.
        HSTORELIST doc = 0;
        // Stays zero if the list can't be opened or the record can't be locked, and docWord is
        // then 0. Otherwise bytes 50 and 51 are read low byte first, so 0C 00 gives 12.
        std::uint8_t count[2] = {};
        if (FSOpenList(source, FSRootListId(source), 0, &doc) == lc::kNoErr) {
            if (std::uint8_t* rec = FSLockElement(doc, 0, 0))
                std::memcpy(count, rec + 50, 2);
            conv60::CloseQuietly(doc, "the document record was only read");
        }
        ctx.docWord = static_cast<std::int16_t>(lc::LoadLE16(count));
    }
    err = RunConverters(ctx, shell, shell != nullptr && withProgress);
    const lc::ErrCode unfit = SaveAsUnfitToWrite(ctx, err);
    if (unfit != lc::kNoErr) {
        lc::IgnoreCode(FSCloseStore(made, 1), "nothing of it is written");
        lc::IgnoreCode(ConvAbort(&ctx, unfit), "the pass's code is its answer");
        return unfit;
    }
    *target = made;
    return ctx.firstError;
}

namespace {

lc::ErrCode WriteOlderFile(HSTORE source, const _FILESPEC* poolFile, OlderForm form,
                           _FILESPEC* file)
{
    if (!file)
        return lc::Fail(lc::kErrRefused);
    const ShellServices* shell = nullptr;
    if (lc::ErrCode err = GetServices(&shell); err != lc::kNoErr)
        return err;
    // A level that can't be opened doesn't stop the save. levelOpen guards each later progress
    // call, including the closing endProgress.
    const bool levelOpen = shell->beginProgress(0, 0, kPassUnits) == lc::kNoErr;
    if (levelOpen) {
        lc::IgnoreCode(shell->setProgressLine1(
                           form == OlderForm::PlainCurrent ? kSavingAsPlainString
                                                           : kSavingAsOlderString,
                           nullptr, nullptr),
                       "a cancel is found by the next poll");
        lc::IgnoreCode(shell->setProgressLine2(kConvertingDocumentString, nullptr, nullptr),
                       "a cancel is found by the next poll");
    }
    HSTORE target = 0;
    lc::ErrCode result =
        form == OlderForm::PlainCurrent
            ? BuildSaveAsPlainStore(source, &target, levelOpen)
            : BuildSaveAs60Store(source, form == OlderForm::Variant60, &target, levelOpen);
    // Tests the store and not result, since a damaged but writable store arrives with a nonzero
    // code. The write's code then replaces the build's.
    if (target) {
        // The file: written beside the chosen one and renamed over it, so a failed write
        // leaves whatever was there.
        file->mark = kFileSpecMark;
        // Four bytes are three characters and their terminating zero.
        std::memcpy(file->fileType, form == OlderForm::PlainCurrent ? "G65" : "LC6", 4);
        // Set only around the copy, because the pointer belongs to the caller and must not be used
        // after this call.
        g_poolSource = poolFile;
        result = FSCopyStoreTo(target, &CopyPoolFromOpenPub, file, file->path);
        g_poolSource = nullptr;
        // Every failed write is answered with its code: nothing was written.
        if (result != lc::kNoErr)
            shell->errorAlertWithReason(result == kErrStoreFailed ? kAlertSaveAsStepFailed
                                                                  : kAlertSaveAsWriteFailed,
                                        result);
        lc::IgnoreCode(FSCloseStore(target, 0), "the new store was only written");
    }
    // endProgress comes first in the test after levelOpen, so an opened level is closed even after
    // a failure. A cancel found here doesn't replace an earlier error code.
    if (levelOpen && !shell->endProgress() && result == lc::kNoErr)
        result = kErrUserCancelled;
    return result;
}

}  // namespace

// Converts the given store as it stands. Unlike SaveAsOlder it commits no pending edits, so the
// caller must have done that.
lc::ErrCode WriteSaveAs60File(HSTORE source, const _FILESPEC* poolFile, bool variant,
                              _FILESPEC* file)
{
    return WriteOlderFile(source, poolFile, variant ? OlderForm::Variant60 : OlderForm::Plain60,
                          file);
}

lc::ErrCode WriteSaveAsPlainFile(HSTORE source, const _FILESPEC* poolFile, _FILESPEC* file)
{
    return WriteOlderFile(source, poolFile, OlderForm::PlainCurrent, file);
}

lc::ErrCode SaveAs60Variant(_FILESPEC* file)
{
    return SaveAsOlder(file, OlderForm::Variant60);
}

lc::ErrCode SaveAs60Plain(_FILESPEC* file)
{
    return SaveAsOlder(file, OlderForm::Plain60);
}

// The bits are tested in a fixed order: if several are set, the 6.0 variant wins over plain 6.0,
// and that over the plain current form.
std::int16_t SaveAsOlderForm(std::uint16_t requestBits, _FILESPEC* file)
{
    if (requestBits & kSaveAsRequestVariant60)
        return SaveAs60Variant(file);
    if (requestBits & kSaveAsRequestPlain60)
        return SaveAs60Plain(file);
    if (requestBits & kSaveAsRequestPlainCurrent)
        return SaveAsOlder(file, OlderForm::PlainCurrent);
    return lc::Fail(kErrServiceMissing);
}
