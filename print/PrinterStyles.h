// Printer styles: named sets of print settings (the print record, the printer and the
// description's option selections) kept in one file in the user's configuration folder,
// beside the settings file (its name is resource string 11565).
//
// The file: "YTSP", a u16 count, that many 42-byte directory records sorted by name (name
// char[32], u16 option count, u32 data offset, u16 data length, i16 state), then the data:
// PRINTREC (524), PRINTERDEV (768) and 104 bytes per option selection. States: 0 committed,
// 2 added, 3 committed and deleted, 1 added and deleted; 0 and 2 are live. Additions and
// deletions are written at once; CommitPrinterStyles keeps them (OK) or undoes them (Cancel).
//
//   PrinterStyleDir dir;
//   if (ReadPrinterStyles(&dir) == lc::kNoErr)
//       for (const PrinterStyleEntry& e : dir.entries) if (IsLivePrinterStyle(e)) list(e.name);
#pragma once

#include "print/PrintRecord.h"

#include "store/services/PrintServices.h"

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr lc::ErrCode kErrStylesMagic = 8323;    // not a styles file (or damaged)
inline constexpr lc::ErrCode kErrStylesRead = 1;        // the directory cannot be read
inline constexpr lc::ErrCode kErrNoSuchStyle = 5841;
inline constexpr std::uint32_t kPrinterStylesFileString = 11565;
inline constexpr std::size_t kPrinterStyleDataSize = 524 + 768;   // without options

#pragma pack(push, 1)
struct PrinterStyleEntry {
    char name[32];
    std::uint16_t optionCount;
    std::uint32_t offset;
    std::uint16_t length;
    std::int16_t state;
};
static_assert(sizeof(PrinterStyleEntry) == 42);
#pragma pack(pop)

inline bool IsLivePrinterStyle(const PrinterStyleEntry& e) { return e.state == 0 || e.state == 2; }

struct PrinterStyleDir {
    std::vector<PrinterStyleEntry> entries;
};

// The styles file's path (created by ReadPrinterStyles when missing).
std::string PrinterStylesPath();

// Reads the directory; a missing file is created empty. kErrStylesMagic for another file or
// one whose directory or data do not fit it; kErrStylesRead when it cannot be read.
[[nodiscard]] lc::ErrCode ReadPrinterStyles(PrinterStyleDir* dir);
// The first live style named `name`: its record (option-list id -1), printer and options.
// -1 when none.
[[nodiscard]] lc::ErrCode LoadPrinterStyle(const PrinterStyleDir& dir, const char* name,
                                           PRINTREC* record, PRINTERDEV* device,
                                           std::vector<FEATURESEL>* options);
// Adds a style (state 2); with isNew false the live style of that name is deleted first
// (kErrNoSuchStyle when there is none). A failed write leaves the file as it was.
[[nodiscard]] lc::ErrCode WritePrinterStyles(PrinterStyleDir* dir, bool isNew, const char* name,
                                             const PRINTREC& record, const PRINTERDEV& device,
                                             const std::vector<FEATURESEL>& options);
// Marks the first live style of that name deleted and rewrites the directory.
[[nodiscard]] lc::ErrCode DeletePrinterStyle(PrinterStyleDir* dir, const char* name);
// Rewrites the file with the live styles (keep: OK) or with the committed ones, deleted or
// not (Cancel), all in state 0, their data in directory order.
[[nodiscard]] lc::ErrCode CommitPrinterStyles(PrinterStyleDir* dir, bool keep);

// Rebuilds `menu` (the printer styles menu): every item but the first removed, then, with
// styles, a separator (17153) and one item per live style (17155, 17156, ...), enabled when
// `enabled`. No styles file is made here. -1 when the styles cannot be read.
[[nodiscard]] lc::ErrCode BuildPrinterStylesMenu(HMENU menu, bool enabled);
