// The one-line description of a style, or of the formatting of a selection, that the style
// dialogs show: the parent style's name, then every attribute that differs from the parent,
// as "label: value" parts joined by " + ", and flags written after " + " (switched on) or
// " - " (switched off where the parent has them on).
//
//   LoadStyleDescLabels();                       // once per dialog
//   char text[kStyleDescBufferSize];
//   if (lc::ErrCode err = BuildStyleDescription(&triple, nullptr, &parent, parentName,
//                                               nextName, text); err != lc::kNoErr)
//       return err;
//   ...
//   FreeStyleDescLabels();
//
// With a mask triple (formatting that varies over a selection), a field whose mask is not all
// ones is written as "label: <mixed>". Without a base triple, fields are compared with fixed
// values (mostly 0) or the current publication's default formatting.
//
// Font, colour and CJK rule-set names come from the current publication's lists; lengths and
// point values are formatted by the shell (ShellServices formatTenths and formatMeasureText).
// Texts are in the system code page; the description never holds more than
// kStyleDescMaxLength bytes and is never cut inside a double-byte character.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "text/TextSpecs.h"

#include <cstddef>
#include <cstdint>

struct DialogContext;

inline constexpr std::size_t kStyleDescMaxLength = 500;
inline constexpr std::size_t kStyleDescBufferSize = kStyleDescMaxLength + 1;

// The two label tables: table A strings 12501-12532 (attributes with a value), table B
// strings 10451-10493 (flags and fixed values). Each label is at most 31 bytes.
inline constexpr std::uint16_t kStyleDescLabelsA = 12500;
inline constexpr int kStyleDescLabelCountA = 32;
inline constexpr std::uint16_t kStyleDescLabelsB = 10450;
inline constexpr int kStyleDescLabelCountB = 43;
inline constexpr std::size_t kStyleDescLabelSize = 32;

// The next-style names of key -1: no style (when the next mode is set) and the same style.
inline constexpr std::uint16_t kNextStyleNoneString = 10503;
inline constexpr std::uint16_t kNextStyleSameString = 10511;

// Loads both label tables from the resources, freeing what an earlier load left. A label that
// does not exist, or that cannot be copied, stays a null entry and reads as an empty text.
void LoadStyleDescLabels();
// Frees every entry of both tables.
void FreeStyleDescLabels();
// Label n (1-based) of table A or B as loaded; "" for a null entry or an index out of range.
[[nodiscard]] const char* StyleDescLabelA(int n);
[[nodiscard]] const char* StyleDescLabelB(int n);

// Builds the description of `triple` into out[0 .. kStyleDescBufferSize), NUL-terminated.
// `mask` (the mixed fields) and `base` (the parent's formatting) may be null; `prefix` (the
// parent's name, written first) and `nextName` (the next style's name) may be null. Answers
// kNoErr, or the store error met while reading a font, colour or rule-set record -- the text
// then holds the parts written before it. kErrRefused for a null triple or out; kErrServiceMissing
// when the shell's table is not registered (out is then "").
[[nodiscard]] lc::ErrCode BuildStyleDescription(const lc::SpecTriple* triple,
                                                const lc::SpecTriple* mask,
                                                const lc::SpecTriple* base, const char* prefix,
                                                const char* nextName, char* out);

// Builds the description into a movable block and, when that succeeded, sets it as the text of
// item `item` of `dialog` (ShellServices setDlgText). Answers the builder's code; 0xFFFF
// (kErrRefused) when the block cannot be allocated. The item is left as it was on a failure.
[[nodiscard]] lc::ErrCode DescribeStyleToItem(DialogContext* dialog, int item,
                                              const lc::SpecTriple* triple,
                                              const lc::SpecTriple* mask,
                                              const lc::SpecTriple* base, const char* prefix,
                                              const char* nextName);

// The name shown for the next style: for key -1 string 10503 when `nextMode` is set, else
// string 10511; otherwise the name of the style with that key in `styles`. name[0 .. size),
// NUL-terminated, cut on a character boundary. kErrStoreNoElement when no style has the key
// (name is then ""), or the list's status when a record cannot be read.
[[nodiscard]] lc::ErrCode GetNextStyleName(std::int32_t nextKey, bool nextMode,
                                           HSTORELIST styles, char* name, std::size_t size);
