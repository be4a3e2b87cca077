// The named styles that generated stories (the index and the table of contents) put on their
// paragraphs: found in the publication's style list by the name a program string gives, or
// made there with built-in formats, and flagged new until the story is finished
// (AddNewStylesOfList) or abandoned (RemoveNewStyles).
//
//   std::uint8_t* style = nullptr;   // a locked record of the open, writable style list
//   if (lc::ErrCode err = FindOrAddNamedRecord(styles, kGeneratedStyleStrings,
//                                              kTocTitleStyleString, &style);
//       err != lc::kNoErr)
//       return err;
//   ... copy what is needed out of *style before the list is locked again ...
//   // at the end of the run, one of:
//   err = AddNewStylesOfList(store, styleListId, styleNames);   // finished: keep them
//   err = RemoveNewStyles(store, styleListId);                   // abandoned: drop them
//
// Style records (store record type 20, 354 bytes) are the text model's; this file reads only
// the flags word at byte 0, whose bit 0x0008 marks a style made since the styles were last
// defined. Lookup, the name list and appending go through the text and composition tables of
// store/Services.h.
#pragma once

#include "store/DefaultsRecord.h"

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <cstdint>

// The program strings that name the styles of generated stories. The ids are keys of their
// own: the resource pack keeps every program string under group 0.
inline constexpr std::uint16_t kGeneratedStyleStrings = 10550;
inline constexpr std::uint32_t kTocTitleStyleString = 10562;       // title of a table of contents
inline constexpr std::uint32_t kTocEntryStyleString = 10563;       // its entries
inline constexpr std::uint32_t kIndexTitleStyleString = 10564;     // title of an index
inline constexpr std::uint32_t kIndexSectionStyleString = 10565;   // heading of an index section
inline constexpr std::uint32_t kIndexLevel1StyleString = 10566;    // nested index, main topics
inline constexpr std::uint32_t kIndexLevel2StyleString = 10567;    // subtopics
inline constexpr std::uint32_t kIndexLevel3StyleString = 10568;    // sub-subtopics
inline constexpr std::uint32_t kIndexRunInStyleString = 10569;     // run-in index

// The widest tab stop the table-of-contents entry style takes, in twips.
inline constexpr std::int32_t kMaxGeneratedTabPosition = 30240;

// Fills a type spec (kTypeSpecSize bytes), paragraph spec (kParaSpecSize) and tab spec
// (kTabSpecSize) for the style that string `stringId` names: the program's defaults (the text
// table's initDefaultSpecs, with the metric switch of `switches`) in the font of the current
// publication's default type spec, then the values of that style. The entry style of a table
// of contents gets one tab stop at the width between the two right-side values of the current
// master record, kept within 0..kMaxGeneratedTabPosition. Ids other than 10562-10569 keep the
// defaults. kErrRefused for a null area, kErrServiceMissing while the text table is not
// registered; the areas are untouched then.
[[nodiscard]] lc::ErrCode InitBuiltInStyleSpecs(std::uint32_t stringId, std::uint8_t* typeSpec,
                                                std::uint8_t* paraSpec, std::uint8_t* tabSpec,
                                                LocaleSwitches switches);
// The same with GetLocaleSwitches().
[[nodiscard]] lc::ErrCode InitBuiltInStyleSpecs(std::uint32_t stringId, std::uint8_t* typeSpec,
                                                std::uint8_t* paraSpec, std::uint8_t* tabSpec);

// *record the style of `styles` (an open style list; writable when the style may have to be
// made) named by program string `stringId`, cut to 31 bytes, locked through `styles` until
// the next lock on that handle. The style found by name (not removed) is taken as it is;
// otherwise one is appended with InitBuiltInStyleSpecs and the composition table's
// addStyleRecord, which flags it new. `group` names the block of strings the id belongs to
// (kGeneratedStyleStrings) and does not take part in the lookup. On failure *record is null:
// kErrRefused (-1) when the string is missing or `record` is null, kErrBadHandle for an
// unknown handle, kErrStoreWrongType for a list of another record type, kErrServiceMissing
// (nothing changed), the code of the lookup or the append, or the list's iteration status when
// the record cannot be locked.
[[nodiscard]] lc::ErrCode FindOrAddNamedRecord(HSTORELIST styles, std::uint16_t group,
                                               std::uint32_t stringId, std::uint8_t** record);

// When a generated story is finished: the styles of list `styleListId` of `store` flagged new
// are entered in `styleNames` and lose the flag. `styleNames` is the open stored list (type 23,
// in the defaults store) behind the current publication's style name list, which the styles
// palette and the style menu show: the entries go in with no display flags (the styles were
// made here, not imported), in name order after the fixed entries; the palette and the menu
// show them when they are bound to the list again. The flags are cleared only when every name
// went in. With nothing changed: kErrRefused for a null name list, kErrBadHandle or
// kErrStoreWrongType for one that is not an open list of type 23, kErrServiceMissing, the
// store's code when the style list cannot be opened writable, kErrStoreWrongType when it does
// not hold styles. Otherwise the text table's code.
[[nodiscard]] lc::ErrCode AddNewStylesOfList(HSTORE store, std::int16_t styleListId,
                                             HSTORELIST styleNames);

// When a generated story is abandoned: every style of list `styleListId` flagged new is
// deleted, walking from the last record to the first so that the indexes still to visit stay
// where they are. A null store: nothing, kNoErr. The store's code when the list cannot be
// opened writable, kErrStoreWrongType when it does not hold styles (nothing deleted); a record
// that cannot be locked ends the walk with the list's iteration status, and a failed delete
// with its code, the records deleted before staying deleted.
[[nodiscard]] lc::ErrCode RemoveNewStyles(HSTORE store, std::int16_t styleListId);
