// The pieces every conversion pass shares: the pass context, the reporting of store errors and
// cancels, opening and copying the lists of a store, and fitting a run list to its text.
//
// A converter starts by returning kErrUserCancelled when the pass was cancelled, and ends by
// handing its own code to ConvAbort, returning its own code:
//
//   if (ctx->firstError == kErrUserCancelled) return kErrUserCancelled;
//   lc::ErrCode err = ...the list's work...;
//   lc::IgnoreCode(ConvAbort(ctx, err), "the pass goes on with its next list");
//   return err;
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <cstdint>

// The answers of conversion.
inline constexpr lc::ErrCode kErrNotConvertible = 6684;  // no pass converts this store
inline constexpr lc::ErrCode kErrConversionAlert = 6685; // the alert of a conversion error
inline constexpr lc::ErrCode kErrConvListMismatch = 6689; // a list missing or not as expected

// The pass strings of the progress indicator.
inline constexpr std::uint16_t kConvertingString = 10772;
inline constexpr std::uint16_t kConvertingDocumentString = 10773;
inline constexpr std::uint16_t kConvertingListsString = 10774;

inline constexpr std::size_t kConvSourceListSlots = 15;
inline constexpr std::size_t kConvTargetListSlots = 18;
inline constexpr std::size_t kConvFontNameSize = 64;

namespace conv60 {
struct TextBlockNotes;
}

// One per pass run, on the pass's stack.
struct ConvContext {
    HSTORE source = 0;
    HSTORE target = 0;
    void* pubContext = nullptr;
    std::int16_t sourceListIds[kConvSourceListSlots] = {};
    std::int16_t targetListIds[kConvTargetListSlots] = {};
    std::int16_t extraSourceListId = -1;
    std::int16_t extraTargetListId = -1;
    std::int32_t oldDocValues[4] = {};
    std::int32_t docValue = 0;
    std::int16_t docWord = 0;
    bool doubleSided = false;
    // 0, the first store error of the pass, or kErrUserCancelled once the user cancelled.
    lc::ErrCode firstError = lc::kNoErr;
    // The first code of the pass other than a cancel or a loss of damaged content (6686 to
    // 6690), which firstError may hide behind such a loss.
    lc::ErrCode storeFailed = lc::kNoErr;
    // 0 until the text-length question was answered, then 1 (cut the text) or 2 (grow runs).
    std::int16_t lengthAnswer = 0;
    char fontName[kConvFontNameSize] = {};
    std::uint16_t sourceVersion = 0;
    std::uint16_t targetVersion = 0;
    // Where the object lists note their text blocks as they are converted, for the pass's
    // text-block linking; null when nothing is noted.
    conv60::TextBlockNotes* textBlockNotes = nullptr;
};

// After every step, with the step's code. The first store error of the pass is kept and shown
// once (alert 6685 naming the code); later ones are not shown again. Then the indicator is
// polled: kErrUserCancelled once the user cancelled (or `code` is that), else kNoErr. The
// first cancel puts string 10751 into the indicator's second line.
[[nodiscard]] lc::ErrCode ConvAbort(ConvContext* ctx, lc::ErrCode code);

// kNoErr when a list converter may run: the source id is neither 0 nor -1 and the target id is
// not -1; else kErrConvListMismatch.
[[nodiscard]] lc::ErrCode CheckConvListIds(std::int16_t sourceId, std::int16_t targetId);

// kNoErr when the list holds records of `type` (a list of type 14 counts for 15, not the
// reverse); else kErrConvListMismatch.
[[nodiscard]] lc::ErrCode CheckListRecordType(HSTORELIST list, std::uint8_t type);

// Opens list `id` of the store (writable 0 or 1). With a nonzero type the list must hold that
// type and, with a nonzero recordSize, records of that size; on a mismatch it is closed again,
// *list is 0 and the answer kErrConvListMismatch.
[[nodiscard]] lc::ErrCode OpenConvList(HSTORE store, std::int16_t id, std::int16_t writable,
                                       HSTORELIST* list, std::uint8_t type,
                                       std::uint16_t recordSize = 0);

// The record type of source list `id` in *type; 65535 for an id of 0 or -1 (*type untouched),
// else kNoErr or the open's code.
[[nodiscard]] lc::ErrCode GetConvListType(ConvContext* ctx, std::int16_t id, std::uint8_t* type);

// Copies source list `id` (which must hold `checkType`) unchanged into a new target list of
// `newType`, its id in *newId (-1 when nothing was made). Source id -1: nothing to copy,
// kNoErr; 0: kErrConvListMismatch. Records of another size than the new type's give
// kErrConvListMismatch and the new list is deleted again, as after every failure.
[[nodiscard]] lc::ErrCode CopyConvListAs(ConvContext* ctx, std::int16_t id, std::int16_t* newId,
                                         std::uint8_t checkType, std::uint8_t newType);
[[nodiscard]] lc::ErrCode CopyConvList(ConvContext* ctx, std::int16_t id, std::int16_t* newId,
                                       std::uint8_t type);

// Fits a run list (records starting with an unsigned 16-bit run length) to `total`: the run
// that passes it is cut (one empty run stays for a total of 0), the runs behind it deleted;
// runs shorter than total lengthen the last one, which takes at most 65535, copies of it
// taking the rest. An empty list or one of records shorter than two bytes is left alone.
[[nodiscard]] lc::ErrCode SetRunListLength(HSTORELIST list, std::uint32_t total);
