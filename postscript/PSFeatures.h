// The printer's own code for the job's features, from its description: copies, the paper or a
// custom page size, manual feed and paper source, collation and the user's other options, each
// framed so that a printer that fails on one goes on with the job:
//   PPDSetup{
//   %%BeginFeature: *PageSize A4
//   <</PageSize[595 842]>>setpagedevice
//   %%EndFeature
//   }PPDCleanup
#pragma once

#include "print/PPDData.h"
#include "print/PrintRecord.h"

#include "platform/base/ErrCode.h"

#include <cstdint>
#include <span>

inline constexpr lc::ErrCode kErrMissingChoice = 5829;
inline constexpr lc::ErrCode kErrNoCustomSize = -1;

// The copies, for both language levels.
[[nodiscard]] lc::ErrCode WriteCopies(std::uint16_t count);
// The *CustomPageSize invocation of the record's custom sheet. Width is always the sheet's
// width across the feed and Height its length: a transverse sheet is turned before it is sent.
[[nodiscard]] lc::ErrCode WriteCustomPageSize(const PRINTREC& record, PPDView ppd);
// The *OrderDependency number of the option (a name without "*"), or `fallback`.
std::uint16_t FindOrderDependency(PPDView ppd, const char* option, std::uint16_t fallback);
// Copies and the page features of the document setup, in the order of their dependency numbers
// (copies first). An empty description gives the copies alone. EPS-like output: nothing.
[[nodiscard]] lc::ErrCode WritePageFeatures(PRINTREC* record, const PRINTERCAPS& caps,
                                            PPDView ppd, std::span<const FEATURESEL> features,
                                            bool epsLike);
// The *PatchFile code, framed as a feature; nothing without one.
[[nodiscard]] lc::ErrCode WritePatchFile(PPDView ppd);
// The codes of the chosen job-control options (declared in a JCL group), in the order of their
// dependency numbers (50 without one), for the job-control prefix.
[[nodiscard]] lc::ErrCode WriteJobControlOptions(PPDView ppd, std::span<const FEATURESEL> features);
// Every *JobPatchFile, from the last to the first.
[[nodiscard]] lc::ErrCode WriteJobPatchFiles(PPDView ppd);
