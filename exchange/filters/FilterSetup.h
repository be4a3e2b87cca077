// The filter manager's set-up at start-up and its close at the end, the built-in data
// handlers and file types registered with it, the component lists handed to it, and the
// import filter list the place command offers.
//
//   if (lc::ErrCode err = InitFilterManager(); err != lc::kNoErr) ... start-up ends ...
//   lc::filtermgr::HFILTERMGR fm = FilterManagerHandle();
//   ...
//   CloseFilterManager();
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/filtermgr/FilterManager.h"

#include <cstdint>

// The data handlers that are not built yet refuse with this code: EPS, metafiles and
// HTML.
inline constexpr lc::ErrCode kErrImportHandlerNotBuilt = 28991;

// The ids the built-in handlers are registered with: the high half is the tool a new item
// leaves the user in (30 the loaded text cursor, 33-35 the loaded graphic cursors).
inline constexpr std::uint32_t kTextImportHandlerId = 1974683;
inline constexpr std::uint32_t kEpsImportHandlerId = 2302361;
inline constexpr std::uint32_t kImageImportHandlerId = 2236825;
inline constexpr std::uint32_t kMetafileImportHandlerId = 2171289;
inline constexpr std::uint32_t kHtmlImportHandlerId = 401819;

// The open filter manager (0 before InitFilterManager and after CloseFilterManager).
[[nodiscard]] lc::filtermgr::HFILTERMGR FilterManagerHandle();

// Opens the filter manager with the program's folders (dialogs/SettingsStorage's
// OpenFilterManager), sets its options, registers the built-in handlers and file types, hands
// it the component lists and builds the import filter list. Only the opening and the list can
// fail start-up; the other steps only skip those that depend on them.
[[nodiscard]] lc::ErrCode InitFilterManager();
void CloseFilterManager();

[[nodiscard]] lc::ErrCode SetFilterManagerOptions(lc::filtermgr::HFILTERMGR fm);
[[nodiscard]] lc::ErrCode RegisterBuiltInHandlers(lc::filtermgr::HFILTERMGR fm);
// The file types of the image and HTML handlers, named by strings 11101-11121 of `strings`
// (a GetResString); a missing string ends the sequence with -1.
using StringLookup = std::int32_t (*)(std::uint16_t group, std::uint32_t id, char* buffer,
                                      std::int32_t maxLength);
[[nodiscard]] lc::ErrCode RegisterBuiltInFileTypes(lc::filtermgr::HFILTERMGR fm,
                                                   StringLookup strings);
// The named data resource (type 10) handed to the filter manager as component list `list`.
[[nodiscard]] lc::ErrCode LoadComponentList(lc::filtermgr::HFILTERMGR fm, const char* name,
                                            std::uint16_t list);
// The 14-byte type code of a selector (0 PICT ... 12 .HTM; 7-9 and others leave it 0).
void MakeFileTypeCode(std::uint16_t selector, lc::filtermgr::FileTypeCode* code);

// The import filter list: built once (filter selection 1, list kind 0x101), kept until
// CloseFilterManager. *count the entries.
[[nodiscard]] lc::ErrCode BuildImportFilterList();
[[nodiscard]] const void* ImportFilterList(std::uint16_t* count);
