/*
 * Keeps the latest failure in one process-wide record: Fail overwrites it, LastFailure hands out a
 * copy, and nothing here resets it.
 */
#include "platform/base/ErrCode.h"

namespace lc {
namespace {

FailureRecord& LastFailureSlot()
{
    static FailureRecord record;
    return record;
}

}  // namespace

ErrCode Fail(ErrCode code, SourcePlace where)
{
    FailureRecord& record = LastFailureSlot();
    record.code = code;
    record.file = where.file;
    record.line = where.line;
    return code;
}

FailureRecord LastFailure()
{
    return LastFailureSlot();
}

}  // namespace lc
