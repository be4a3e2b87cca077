// Save As in the 6.0 record layout, with the variant flag (format word 0x8600) or plain
// (0x0600): the open publication is only read; a new store in the old layout is built from it
// and written to the chosen file, so the publication keeps its file, its name and its state.
//
// Nothing is written after a cancel, a failed document step, a store error in a converter or
// a failed copy of the object pool: the chosen file, when it exists, stays byte for byte as it
// was. The losses of damaged content (6686 to 6690) are shown and the file is still written.
//
//   _FILESPEC spec = ...;   // the chosen file
//   lc::ErrCode err = SaveAs60Variant(&spec);   // 0: written
#pragma once

#include "convert/Convert60.h"

#include "store/StoreDescription.h"
#include "store/services/ConvertServices.h"
#include "store/services/ShellServices.h"

#include "platform/memory/FileSpec.h"

#include <cstdint>

// Alerts of a save in an older form: a failed conversion step, a failed write.
inline constexpr std::int16_t kAlertSaveAsStepFailed = 8018;
inline constexpr std::int16_t kAlertSaveAsWriteFailed = 8013;
inline constexpr std::uint16_t kSavingAsOlderString = 10795;

enum class OlderForm : std::uint8_t { Variant60, Plain60, PlainCurrent };

// The store a Save As builds, made from `desc` (freed here either way): a failure is alerted
// (8018 with its code) when `shell` is given. `source` and the new store become `ctx`'s ends.
[[nodiscard]] lc::ErrCode CreateSaveAsStore(STOREDESC* desc, const ShellServices* shell,
                                            HSTORE source, HSTORE* made, ConvContext* ctx);

// The whole passes: the store brought up to date with the screen, converted, written to
// `file` (whose mark and type code are set). 0 when the file was written; else the code of
// the step that failed (its alert shown), kErrUserCancelled after a cancel.
[[nodiscard]] lc::ErrCode SaveAs60Variant(_FILESPEC* file);
[[nodiscard]] lc::ErrCode SaveAs60Plain(_FILESPEC* file);

// The conversion and the write, without bringing the store up to date first: `source` is
// converted and written to `file`; the object pool is carried over from `poolFile` (the open
// file of `source`, or null). Answers as the passes.
[[nodiscard]] lc::ErrCode WriteSaveAs60File(HSTORE source, const _FILESPEC* poolFile,
                                            bool variant, _FILESPEC* file);

// The same in the plain layout of the current version (format word 0x0632, type G65).
[[nodiscard]] lc::ErrCode WriteSaveAsPlainFile(HSTORE source, const _FILESPEC* poolFile,
                                               _FILESPEC* file);

// The service entry: the pass the request bits choose (0x10 before 0x20 before 0x40;
// kErrServiceMissing without any of them).
[[nodiscard]] std::int16_t SaveAsOlderForm(std::uint16_t requestBits, _FILESPEC* file);

// The conversion itself: a new 6.0 store (variant or plain) built from `source`, in *target
// (0 on failure, when nothing is left open). kNoErr, the damage codes 6686 to 6690 (the
// store is still good to write), or the code that makes it unfit to write (shown: a failed
// creation by alert 8018, any other by the pass's alert 6685; a cancel shows nothing). With
// withProgress the converters step the innermost progress level.
// Whether a store built for an older form may be written: the step's code, a cancel, or the
// first store error a converter met keep it from the file; the losses of damaged content
// (6686 to 6690) do not.
[[nodiscard]] lc::ErrCode SaveAsUnfitToWrite(const ConvContext& ctx, lc::ErrCode result);

[[nodiscard]] lc::ErrCode BuildSaveAs60Store(HSTORE source, bool variant, HSTORE* target,
                                             bool withProgress = false);

// The converters, in the pass's order. The context's source is the open publication's store,
// its target the new store; slots 0-6 are the lists of pages, master pages, stories, the type
// 19 list, links, pasteboard objects and styles, slot 7 the print records, target slot 8 the
// type-46 list.
[[nodiscard]] lc::ErrCode WriteDocRecord60(ConvContext* ctx);
[[nodiscard]] lc::ErrCode SaveAsDocFields60(const std::uint8_t* source, std::uint8_t* target,
                                            bool variant);
void SaveAsDocDefaults60(const std::uint8_t* source, std::uint8_t* target, bool variant);
[[nodiscard]] lc::ErrCode ConvertLinkList60(ConvContext* ctx);
[[nodiscard]] lc::ErrCode ConvertStyleList60(ConvContext* ctx);
[[nodiscard]] lc::ErrCode SaveAsPasteboard60(ConvContext* ctx);
[[nodiscard]] lc::ErrCode ConvertMasterList60(ConvContext* ctx);
[[nodiscard]] lc::ErrCode ConvertPageList60(ConvContext* ctx);
[[nodiscard]] lc::ErrCode ConvertStoryList60(ConvContext* ctx);
[[nodiscard]] lc::ErrCode SaveAsPrintRecord60(ConvContext* ctx);
[[nodiscard]] lc::ErrCode LinkTextBlocksToPages60(ConvContext* ctx);

// One list of page objects into a list of 6.0 object records: empty frames, objects marked
// to be left out and placed graphics of kind 7 are left out (with groups that keep no
// member), framed content takes its frame's place.
[[nodiscard]] lc::ErrCode SaveAsObjectList60(ConvContext* ctx, std::int16_t sourceId,
                                             std::int16_t targetId);
// One SEGMENT into a 136-byte 6.0 object record.
[[nodiscard]] lc::ErrCode SaveAsObject60(ConvContext* ctx, const std::uint8_t* segment,
                                         std::uint8_t* object);
