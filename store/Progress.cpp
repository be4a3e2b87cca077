// Units are computed in 64 bits and brought back into the record's ranges, so no count a
// caller passes can overflow the record's 32-bit words.
#include "store/Progress.h"

#include "store/services/ShellServices.h"

#include "foundation/ResourceStrings.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

constexpr std::int64_t kMaxUnits = std::numeric_limits<std::int32_t>::max();

// std::clamp needs low <= high, which is why callers raise a total to at least 0 before passing it
// as the upper bound. Both bounds must fit 32 bits for the cast to keep the value.
std::int32_t Within(std::int64_t value, std::int64_t low, std::int64_t high)
{
    return static_cast<std::int32_t>(std::clamp(value, low, high));
}

// The indicator answered a cancel.
lc::ErrCode Cancelled(PROGRESSREC* rec)
{
    // The mark stays set until StartProgressRec clears the record; active is left as it was.
    rec->cancelled = 1;
    return lc::Fail(kErrUserCancelled);
}

}  // namespace

// The record is cleared first and becomes active only once the shell has begun the indicator.
// After any failure here the step, text and end calls therefore succeed without reaching the
// shell.
lc::ErrCode StartProgressRec(std::int32_t majorTotal, std::int32_t minorTotal,
                             std::int16_t noCancel, std::int16_t delaySeconds, PROGRESSREC* rec)
{
    if (!rec)
        return lc::Fail(lc::kErrRefused);
    *rec = PROGRESSREC{};
    if (majorTotal < 0 || minorTotal < 0)
        return lc::Fail(lc::kErrRefused);
    // Widened before multiplying, so the limit check sees the real count and not a wrapped one.
    const std::int64_t units =
        (static_cast<std::int64_t>(minorTotal) +
         static_cast<std::int64_t>(majorTotal) * kProgressMinorPerMajor) *
        kProgressMinorUnits;
    if (units > kMaxUnits)
        return lc::Fail(lc::kErrRefused);
    const ShellServices* shell = nullptr;
    if (lc::ErrCode err = GetServices(&shell); err != lc::kNoErr)
        return err;

    rec->majorTotal = majorTotal;
    rec->minorTotal = minorTotal;
    rec->total = static_cast<std::int32_t>(units);
    lc::GetResString(0, kProgressTitleString, rec->title, sizeof rec->title);
    if (lc::ErrCode err = shell->beginProgress(noCancel, delaySeconds, rec->total);
        err != lc::kNoErr)
        return err;
    rec->active = 1;
    return lc::kNoErr;
}

// Deltas add to the running counts and may be negative; with majorTotal 3 and majorDone 2, a delta
// of 5 gives 3. extraUnits shifts only this call's position and is not stored, so the next step
// starts without it.
lc::ErrCode StepProgressRec(PROGRESSREC* rec, std::int32_t majorDelta, std::int32_t minorDelta,
                            std::int32_t extraUnits)
{
    if (!rec)
        return lc::Fail(lc::kErrRefused);
    if (!rec->active)
        return lc::kNoErr;
    const ShellServices* shell = nullptr;
    if (lc::ErrCode err = GetServices(&shell); err != lc::kNoErr)
        return err;

    rec->majorDone = Within(static_cast<std::int64_t>(rec->majorDone) + majorDelta, 0,
                            std::max(rec->majorTotal, 0));
    rec->minorDone = Within(static_cast<std::int64_t>(rec->minorDone) + minorDelta, 0,
                            std::max(rec->minorTotal, 0));
    const std::int64_t position =
        (static_cast<std::int64_t>(rec->majorDone) * kProgressMinorPerMajor + rec->minorDone) *
            kProgressMinorUnits +
        std::max(extraUnits, 0);
    rec->position = Within(position, 0, std::max(rec->total, 0));
    // A zero answer means cancel. The record is still active then, so EndProgressRec still reaches
    // the shell.
    if (!shell->stepProgress(rec->position))
        return Cancelled(rec);
    return lc::kNoErr;
}

lc::ErrCode SetProgressRecText(PROGRESSREC* rec, std::uint16_t stringId1, const char* text1,
                               std::uint16_t stringId2, const char* text2)
{
    if (!rec)
        return lc::Fail(lc::kErrRefused);
    if (!rec->active)
        return lc::kNoErr;
    const ShellServices* shell = nullptr;
    if (lc::ErrCode err = GetServices(&shell); err != lc::kNoErr)
        return err;

    // String id 0 leaves that line alone. A cancel on the first line skips the second.
    if (stringId1 != 0 && !shell->setProgressLine1(stringId1, text1, nullptr))
        return Cancelled(rec);
    if (stringId2 != 0 && !shell->setProgressLine2(stringId2, text2, nullptr))
        return Cancelled(rec);
    return lc::kNoErr;
}

lc::ErrCode EndProgressRec(PROGRESSREC* rec)
{
    if (!rec)
        return lc::Fail(lc::kErrRefused);
    if (!rec->active)
        return lc::kNoErr;
    const ShellServices* shell = nullptr;
    if (lc::ErrCode err = GetServices(&shell); err != lc::kNoErr)
        return err;

    // Cleared before the shell call, so the record counts as ended even when the answer is a
    // cancel, and a second end does nothing.
    rec->active = 0;
    if (!shell->endProgress())
        return Cancelled(rec);
    return lc::kNoErr;
}

// Takes b percent of a, rounded toward zero: 250 and 40 give 100, 7 and 50 give 3. Negative
// results become 0. No record is involved.
lc::ErrCode SetProgressRatio(std::int32_t a, std::int32_t b)
{
    const ShellServices* shell = nullptr;
    if (lc::ErrCode err = GetServices(&shell); err != lc::kNoErr)
        return err;
    const std::int64_t units = static_cast<std::int64_t>(a) * b / 100;
    shell->setProgressChunk(Within(units, 0, kMaxUnits));
    return lc::kNoErr;
}
