// Progress records: one level of the nested progress indicator (the shell's table in
// store/Services.h) driven in major and minor steps by a long operation of the publication
// model, with the user's cancel turned into kErrUserCancelled.
//
// A major step weighs ten minor steps and a minor step 32 indicator units; the extra units of
// StepProgressRec fall below one minor step.
//
//   PROGRESSREC progress;
//   if (lc::ErrCode err = StartProgressRec(4, 2, 0, 0, &progress); err != lc::kNoErr)
//       return err;
//   ... one stage of the work ...
//   if (lc::ErrCode err = StepProgressRec(&progress, 1, 0, 0); err != lc::kNoErr) {
//       lc::IgnoreCode(EndProgressRec(&progress), "the cancel is the answer");
//       return err;
//   }
//   return EndProgressRec(&progress);
//
// A record that was never started (or was cleared whole) makes every other operation do
// nothing and answer kNoErr. Each operation of a started record asks for the shell's table
// first and answers kErrServiceMissing, the record unchanged, while it is not registered.
#pragma once

#include "platform/base/ErrCode.h"

#include <cstddef>
#include <cstdint>

// The code of an operation the user cancelled in the progress indicator. Callers stop and pass
// it up; alerts show nothing for it.
inline constexpr lc::ErrCode kErrUserCancelled = 6506;

// The units of the indicator one minor step stands for, and the minor steps of a major one.
inline constexpr std::int32_t kProgressMinorUnits = 32;
inline constexpr std::int32_t kProgressMinorPerMajor = 10;

// The program string that every record keeps as its title.
inline constexpr std::uint16_t kProgressTitleString = 10003;
inline constexpr std::size_t kProgressTitleSize = 16;

// One level of progress, on its caller's stack (in memory only), 56 bytes:
//   offset  size  meaning
//   0       4     active: 1 between StartProgressRec and EndProgressRec
//   4       4     cancelled: 1 once the indicator reported the user's cancel
//   8       4     major total
//   12      4     minor total
//   16      4     major done, 0..major total
//   20      4     minor done, 0..minor total
//   24      8     two words for the caller: cleared by StartProgressRec, else left alone
//   32      4     position in indicator units, 0..total
//   36      4     total in indicator units: (minor total + 10 x major total) x 32
//   40      16    title: program string 10003, NUL-terminated (empty when it is missing)
struct PROGRESSREC {
    std::int32_t active;
    std::int32_t cancelled;
    std::int32_t majorTotal;
    std::int32_t minorTotal;
    std::int32_t majorDone;
    std::int32_t minorDone;
    std::int32_t callerWords[2];
    std::int32_t position;
    std::int32_t total;
    char title[kProgressTitleSize];
};
static_assert(sizeof(PROGRESSREC) == 56);
static_assert(offsetof(PROGRESSREC, cancelled) == 4);
static_assert(offsetof(PROGRESSREC, majorTotal) == 8);
static_assert(offsetof(PROGRESSREC, minorTotal) == 12);
static_assert(offsetof(PROGRESSREC, majorDone) == 16);
static_assert(offsetof(PROGRESSREC, minorDone) == 20);
static_assert(offsetof(PROGRESSREC, callerWords) == 24);
static_assert(offsetof(PROGRESSREC, position) == 32);
static_assert(offsetof(PROGRESSREC, total) == 36);
static_assert(offsetof(PROGRESSREC, title) == 40);

// Clears *rec whole, sets its totals and title, and opens one level of the indicator of `total`
// units (beginProgress: without Cancel when `noCancel` is nonzero, shown after `delaySeconds`).
// Answers what beginProgress answers; only on kNoErr is the record active. The record is
// cleared whatever the answer, so a record that did not start does nothing later. Totals below
// 0, or whose units pass 32 bits, are refused (kErrRefused) with nothing opened; so is a null
// record.
[[nodiscard]] lc::ErrCode StartProgressRec(std::int32_t majorTotal, std::int32_t minorTotal,
                                           std::int16_t noCancel, std::int16_t delaySeconds,
                                           PROGRESSREC* rec);

// Adds the deltas to the steps done, each kept within 0..its total, and moves the indicator to
// position = (major done x 10 + minor done) x 32 + extra units (a negative extra counts as 0),
// at most the total. A cancel sets cancelled and answers kErrUserCancelled (the steps and the
// position stay moved). Nothing for a record that is not active; kErrRefused for a null one.
[[nodiscard]] lc::ErrCode StepProgressRec(PROGRESSREC* rec, std::int32_t majorDelta,
                                          std::int32_t minorDelta, std::int32_t extraUnits);

// Sets the first line of the indicator to program string `stringId1` formatted with `text1`,
// then the second to `stringId2` with `text2` (texts in the system code page, null for none).
// A string id of 0 leaves its line alone. A cancel sets cancelled and answers
// kErrUserCancelled; after a cancel at the first line the second is not set. Nothing for a
// record that is not active; kErrRefused for a null one.
[[nodiscard]] lc::ErrCode SetProgressRecText(PROGRESSREC* rec, std::uint16_t stringId1,
                                             const char* text1, std::uint16_t stringId2,
                                             const char* text2);

// Closes the record's level and clears active. When the indicator reports a cancel, sets
// cancelled and answers kErrUserCancelled. Nothing for a record that is not active;
// kErrRefused for a null one.
[[nodiscard]] lc::ErrCode EndProgressRec(PROGRESSREC* rec);

// The next level opened inside the current one stands for a x b / 100 of its units (integer
// division; a negative product counts as 0, one past 32 bits as the largest count). kNoErr, or
// kErrServiceMissing while the shell's table is not registered.
[[nodiscard]] lc::ErrCode SetProgressRatio(std::int32_t a, std::int32_t b);
