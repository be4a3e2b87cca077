#include "ErrCode.h"

namespace lc {
namespace {

FailureRecord& LastFailureSlot()
{
    static FailureRecord record;
    return record;
}

}  // namespace

ErrCode Fail(ErrCode code, std::source_location where)
{
    FailureRecord& record = LastFailureSlot();
    record.code = code;
    record.file = where.file_name();
    record.line = where.line();
    return code;
}

FailureRecord LastFailure()
{
    return LastFailureSlot();
}

}  // namespace lc
