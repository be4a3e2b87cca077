/*
 * Reports the outcome of conversion steps to the user and opens, copies and fits the store lists
 * the passes work on. State travels in the ConvContext: ConvAbort writes firstError and
 * storeFailed, and the list copier reads firstError before it starts, so a cancel noted once stops
 * later copies. The copier opens its source for reading, fills a new target list, deletes that
 * list if a step fails, and hands its code to ConvAbort itself. OpenConvList, the checks and
 * SetRunListLength take no context, so their caller has to report what they answer.
 */
#include "convert/ConvToolkit.h"

#include "store/Progress.h"
#include "store/services/ShellServices.h"

#include "app/framework/Progress.h"

#include <cstring>
#include <vector>

namespace {

constexpr std::uint16_t kMaxRunLength = 65535;

// Relies on the list's current block being the one just written, so it must run before another
// element is locked.
lc::ErrCode MarkWritten(HSTORELIST list)
{
    FSSetListChanged(list);
    return FSMarkModified(FSGetListCurrentBlock(list));
}

// Copied bytewise because a record's address need not be aligned for a 16-bit read.
std::uint16_t RunLength(const std::uint8_t* record)
{
    std::uint16_t length = 0;
    std::memcpy(&length, record, sizeof length);
    return length;
}

void SetRunLength(std::uint8_t* record, std::uint16_t length)
{
    std::memcpy(record, &length, sizeof length);
}

// Writes `length` into run `index` and marks it.
lc::ErrCode WriteRunLength(HSTORELIST list, std::int32_t index, std::uint16_t length)
{
    std::uint8_t* run = FSLockElement(list, index, 0);
    if (!run)
        return FSIterStatus(list);
    SetRunLength(run, length);
    return MarkWritten(list);
}

// Takes a handle of 0, so error paths can call it whether or not the open succeeded.
void CloseQuietly(HSTORELIST list, const char* why)
{
    if (list)
        lc::IgnoreCode(FSCloseList(list), why);
}

}  // namespace

lc::ErrCode ConvAbort(ConvContext* ctx, lc::ErrCode code)
{
    const ShellServices* shell = nullptr;
    const bool haveShell = GetServices(&shell) == lc::kNoErr;
    // A list mismatch (6689) falls in the excluded range. If it comes first and a store error
    // follows, firstError stays 6689 while storeFailed takes the store error.
    if (code != lc::kNoErr && code != kErrUserCancelled && (code < 6686 || code > 6690) &&
        ctx->storeFailed == lc::kNoErr)
        ctx->storeFailed = code;
    // A cancel also fills firstError, so errors arriving after it raise no alert.
    if (code != lc::kNoErr && code != kErrUserCancelled && ctx->firstError == lc::kNoErr) {
        ctx->firstError = code;
        if (haveShell)
            shell->errorAlertWithReason(kErrConversionAlert, code);
    }
    bool cancelled = code == kErrUserCancelled || ctx->firstError == kErrUserCancelled;
    // The poll answers false once the user has cancelled. It is skipped when the cancel is already
    // known.
    if (!cancelled && haveShell)
        cancelled = !shell->pollProgressCancel();
    // The answer is kNoErr even when `code` was an error: it only says whether to go on, which is
    // why converters return their own code.
    if (!cancelled)
        return lc::kNoErr;
    // The cancel replaces an earlier error in firstError, since converters test that field to
    // stop. The test also keeps the indicator's line from being set twice.
    if (ctx->firstError != kErrUserCancelled) {
        ctx->firstError = kErrUserCancelled;
        if (haveShell)
            lc::IgnoreCode(shell->setProgressLine2(kProgressCancelledString, nullptr, nullptr),
                           "the indicator was cancelled already");
    }
    return kErrUserCancelled;
}

lc::ErrCode CheckConvListIds(std::int16_t sourceId, std::int16_t targetId)
{
    if (sourceId == 0 || sourceId == -1 || targetId == -1)
        return kErrConvListMismatch;
    return lc::kNoErr;
}

lc::ErrCode CheckListRecordType(HSTORELIST list, std::uint8_t type)
{
    const std::uint8_t held = FSGetListType(list);
    if (held == type || (type == 15 && held == 14))
        return lc::kNoErr;
    return kErrConvListMismatch;
}

lc::ErrCode OpenConvList(HSTORE store, std::int16_t id, std::int16_t writable, HSTORELIST* list,
                         std::uint8_t type, std::uint16_t recordSize)
{
    *list = 0;
    HSTORELIST opened = 0;
    if (lc::ErrCode err = FSOpenList(store, id, writable, &opened); err != lc::kNoErr)
        return err;
    // A type of 0 skips the size check too, so recordSize counts only together with a type.
    if (type != 0) {
        const bool sizeWrong = recordSize != 0 && FSGetListElementSize(opened) != recordSize;
        if (CheckListRecordType(opened, type) != lc::kNoErr || sizeWrong) {
            CloseQuietly(opened, "the list is refused whatever its close answers");
            return kErrConvListMismatch;
        }
    }
    *list = opened;
    return lc::kNoErr;
}

lc::ErrCode GetConvListType(ConvContext* ctx, std::int16_t id, std::uint8_t* type)
{
    if (id == 0 || id == -1)
        return 65535;
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(ctx->source, id, 0, &list); err != lc::kNoErr)
        return err;
    *type = FSGetListType(list);
    // *type is set before the close, so it holds the type even when the close fails.
    return FSCloseList(list);
}

lc::ErrCode CopyConvListAs(ConvContext* ctx, std::int16_t id, std::int16_t* newId,
                           std::uint8_t checkType, std::uint8_t newType)
{
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    *newId = -1;
    if (id == -1)
        return lc::kNoErr;
    lc::ErrCode err = lc::kNoErr;
    if (id == 0) {
        err = kErrConvListMismatch;
        lc::IgnoreCode(ConvAbort(ctx, err), "the pass goes on with its next list");
        return err;
    }
    HSTORELIST source = 0;
    std::int16_t made = -1;
    err = OpenConvList(ctx->source, id, 0, &source, checkType);
    if (err == lc::kNoErr)
        err = FSNewList(ctx->target, newType, &made);
    // An empty source still gives a new, empty target list; record sizes are not compared then.
    if (err == lc::kNoErr && FSGetListElementCount(source) > 0) {
        HSTORELIST target = 0;
        err = FSOpenList(ctx->target, made, 1, &target);
        if (err == lc::kNoErr) {
            const std::uint32_t count = FSGetListElementCount(source);
            // Both ways of copying move whole records unchanged, so the sizes must agree first.
            if (FSGetListElementSize(source) != FSGetListElementSize(target)) {
                err = kErrConvListMismatch;
            } else if (FSGetListType(source) == FSGetListType(target)) {
                err = FSChangeElements(source, 2, 0, count, target, -2);
            } else {
                // The store moves records only between lists of one type: a copy under a
                // new type goes through the records' bytes.
                std::vector<std::uint8_t> records(static_cast<std::size_t>(count) *
                                                  FSGetListElementSize(source));
                err = FSReadBytes(source, 0, count, records.data());
                if (err == lc::kNoErr)
                    err = FSInsertBytes(target, -2, count, 0, records.data());
            }
            if (err == lc::kNoErr)
                err = FSFlushList(target);
            lc::IgnoreCode(FSReleaseElement(target), "nothing may be locked");
            // The close's code counts only when nothing failed earlier, so the first failure is
            // the one reported.
            const lc::ErrCode closed = FSCloseList(target);
            if (err == lc::kNoErr)
                err = closed;
        }
    }
    // Runs after the target handle is closed. `made` is still -1 when no list was created, and
    // then there is nothing to delete.
    if (err != lc::kNoErr && made != -1)
        lc::IgnoreCode(FSDeleteList(ctx->target, made), "the copy's failure is the answer");
    CloseQuietly(source, "the source was only read");
    if (err == lc::kNoErr)
        *newId = made;
    // Called on success as well, because this is where a cancel is polled between lists.
    lc::IgnoreCode(ConvAbort(ctx, err), "the pass goes on with its next list");
    return err;
}

lc::ErrCode CopyConvList(ConvContext* ctx, std::int16_t id, std::int16_t* newId,
                         std::uint8_t type)
{
    return CopyConvListAs(ctx, id, newId, type, type);
}

lc::ErrCode SetRunListLength(HSTORELIST list, std::uint32_t total)
{
    const std::uint32_t count = FSGetListElementCount(list);
    const std::uint16_t size = FSGetListElementSize(list);
    if (count == 0 || size < sizeof(std::uint16_t))
        return lc::kNoErr;
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* run = FSLockElement(list, static_cast<std::int32_t>(i), 0);
        if (!run)
            return FSIterStatus(list);
        const std::uint16_t length = RunLength(run);
        // Runs that fit are kept whole, including empty ones once the sum has reached the total.
        if (sum + length <= total) {
            sum += length;
            continue;
        }
        // With runs 10, 20, 30 and a total of 25, the second run is cut to 15 and the third
        // deleted. With a total of 30, cut is 0 at the third run, which is deleted without being
        // rewritten.
        const auto cut = static_cast<std::uint16_t>(total - sum);
        std::uint32_t keep = i;
        if (cut != 0 || total == 0) {
            if (lc::ErrCode err = WriteRunLength(list, static_cast<std::int32_t>(i), cut);
                err != lc::kNoErr)
                return err;
            keep = i + 1;
        }
        lc::IgnoreCode(FSReleaseElement(list), "nothing may be locked while runs go");
        if (keep < count)
            return FSChangeElements(list, 1, static_cast<std::int32_t>(keep), count - keep, 0, 0);
        return lc::kNoErr;
    }
    if (sum == total)
        return FSReleaseElement(list);

    // Too short: the last run grows, copies of it as it was take what passes 65535.
    const auto last = static_cast<std::int32_t>(count - 1);
    const std::uint8_t* lastRun = FSLockElement(list, last, 0);
    if (!lastRun)
        return FSIterStatus(list);
    // Taken before the run is lengthened, so added runs carry the rest of its record, and no
    // pointer into the list is needed once the lock is released.
    std::vector<std::uint8_t> copy(lastRun, lastRun + size);
    // `sum` already includes the last run, so its length is added back to give what that run must
    // cover. A single run of 100 fitted to 200000 becomes 65535, followed by copies of 65535,
    // 65535 and 3395.
    std::uint32_t rest = total - sum + RunLength(copy.data());
    const auto first = static_cast<std::uint16_t>(rest > kMaxRunLength ? kMaxRunLength : rest);
    if (lc::ErrCode err = WriteRunLength(list, last, first); err != lc::kNoErr)
        return err;
    rest -= first;
    lc::IgnoreCode(FSReleaseElement(list), "nothing may be locked while runs are added");
    while (rest > 0) {
        const auto part = static_cast<std::uint16_t>(rest > kMaxRunLength ? kMaxRunLength : rest);
        SetRunLength(copy.data(), part);
        if (lc::ErrCode err = FSInsertBytes(list, -2, 1, 0, copy.data()); err != lc::kNoErr)
            return err;
        rest -= part;
    }
    return lc::kNoErr;
}
