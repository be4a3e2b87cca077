/*
 * Creates and disposes the state block of a PDF export iteration, which the caller holds by handle
 * between calls. BeginPdfExportData fills the block and hands its handle out through the reply;
 * EndPdfExportData takes that handle back and frees the block.
 */
#include "plugins/handlers/PdfExportData.h"

#include "plugins/commands/HandlerFrame.h"
#include "plugins/handlers/PrintCmdSettings.h"

#include "platform/memory/Memory.h"
#include "platform/plugmgr/ParamBlock.h"

#include <cstring>

lc::ErrCode BeginPdfExportData(CMDCONTEXT* c)
{
    if (!c || !c->params)
        return kErrNoParamBlock;
    std::int16_t limit = 0;
    if (lc::ErrCode err = ShortArg(c, 0, &limit); err != lc::kNoErr)
        return err;
    // A limit of 1 lets the item and annotation walks stop before their first entry each time.
    if (limit < 0 || limit == 1)
        return kErrBadValue;
    PrintCmdSettings settings;
    // No optional parts are requested, so neither a printer nor a free story editor is needed, but
    // Open still fails without a publication store.
    if (settings.Open(c, 0) != lc::kNoErr)
        return kErrCmdFailed;
    HGLOBAL block = 0;
    if (lc::ErrCode err = VMNewHandle(sizeof(PdfExportState), &block); err != lc::kNoErr)
        return err;
    void* data = nullptr;
    if (lc::ErrCode err = VMLockHandle(block, &data); err != lc::kNoErr) {
        lc::IgnoreCode(VMDisposeHandle(block), "never handed out");
        return err;
    }
    // Starting from zeroes puts every cursor at its beginning; only the limit and the book mode
    // differ.
    PdfExportState state{};
    state.limit = limit;
    state.bookMode = (settings.words.job & kJobBookList) ? 1 : 0;
    std::memcpy(data, &state, sizeof state);
    lc::IgnoreCode(VMUnlockHandle(block), "locked above");
    if (!c->reply) {
        lc::IgnoreCode(VMDisposeHandle(block), "never handed out");
        return kErrNoReplyBlock;
    }
    const std::uint32_t handle = block;
    // Until this put succeeds the block belongs to this function, so a failure disposes it.
    // Afterwards the caller owns it.
    if (lc::ErrCode err = c->reply->PutParm(0, kXHandle, &handle, 0); err != lc::kNoErr) {
        lc::IgnoreCode(VMDisposeHandle(block), "never handed out");
        return err;
    }
    return lc::kNoErr;
}

lc::ErrCode EndPdfExportData(CMDCONTEXT* c)
{
    if (!c || !c->params)
        return kErrNoParamBlock;
    std::int32_t handle = 0;
    if (lc::ErrCode err = c->params->GetParm(0, kXHandle, &handle, sizeof handle); err != lc::kNoErr)
        return err;
    if (handle == -1)
        return kErrBadValue;
    // Only a block of exactly sizeof(PdfExportState), 52 bytes, is accepted for disposal.
    if (VMGetHandleSize(static_cast<HGLOBAL>(handle)) != sizeof(PdfExportState))
        return kErrBadValue;
    return VMDisposeHandle(static_cast<HGLOBAL>(handle));
}
