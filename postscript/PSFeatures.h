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
#include <string>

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

// ---- Screens and transfer functions ------------------------------------------------------

// The code of `choice` of keyword `id` (a keyword with a choice list, or one that keeps each
// choice's name beside its code); null for no such choice and for an empty code.
const char* PPDChoiceCode(PPDView ppd, std::int16_t id, const char* choice);
// The name of keyword `id`'s default choice; empty for none.
const char* PPDDefaultChoiceName(PPDView ppd, std::int16_t id);
// A screen text (a ruling or an angle) as a number, `fallback` for an empty text and one that
// is no number alone (the text is the user's and never reaches the job as it is); with
// `positive`, a number not above 0 is refused too (a screen of no lines stops the printer).
double PSScreenNumber(const char* text, double fallback, bool positive);

// The transfer function: the job's starting one, the printer's own (`code`, null for none) in
// its place, inverted for a negative; "q`65 ... settransfer", or with `procedure` the function
// itself, "{q`65 ... exec}".
std::string PSTransferProc(const char* code, bool negative, bool procedure);
// The transfer feature: "*keyword option" framed, its function set. `code` null: the printer
// gives none.
[[nodiscard]] lc::ErrCode WritePPDTransfer(const char* keyword, const char* option,
                                           const char* code, bool negative);
// The screen of a composite job's pages, when the record asks for its own (kColorScreenDefaults:
// its default ruling and angle, with the printer's default spot function or the procset's round
// dot); then the printer's transfer (*Transfer Normalized) when it has one or the job prints as
// a negative; for separations the printer makes, that transfer alone. Nothing for EPS-like
// output or separations made on the host.
[[nodiscard]] lc::ErrCode WriteCompositeScreen(const PRINTREC& record, PPDView ppd, bool epsLike);
