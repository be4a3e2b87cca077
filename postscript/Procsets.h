// The prolog of a job: the program's procsets (resources of type 302 in the resource library,
// listed by the directory resource 302/128), the files that override them, and the procset
// dictionaries the job opens and closes.
//
// A procset resource holds PostScript text and nothing else. A file named like a procset
// ("G65PS.ps" ...) in the resource library's folder takes its place; "G65Before.ps" and
// "G65After.ps" there are copied before and after the main procset when they exist.
#pragma once

#include "print/PrintRecord.h"

#include "platform/base/ErrCode.h"

#include <array>
#include <cstdint>

inline constexpr std::uint16_t kProcsetResourceType = 302;
inline constexpr std::uint16_t kPrologDirectoryId = 128;
inline constexpr lc::ErrCode kErrMainProcset = 5828;
inline constexpr lc::ErrCode kErrJobCancelled = 5222;

// Procset indices of the directory.
inline constexpr int kProcsetErrorHandler = 0;
inline constexpr int kProcsetMain = 1;
inline constexpr int kProcsetHostSeparations = 2;
inline constexpr int kProcsetPrinterSeparations = 3;
inline constexpr int kProcsetImage = 4;

// Dictionary kinds of WriteProcsetBegin.
inline constexpr int kDictMain = 1;
inline constexpr int kDictHostSeparations = 2;
inline constexpr int kDictPrinterSeparations = 3;
inline constexpr int kDictDriver = 4;
inline constexpr int kDictImage = 5;

struct PrologEntry {
    std::uint16_t firstId = 0;
    std::uint16_t count = 0;
};
using PrologDirectory = std::array<PrologEntry, 6>;

// The directory: kErrRefused when the resource is missing or shorter than its table says.
[[nodiscard]] lc::ErrCode LoadPrologDirectory(PrologDirectory* out);
// Copies the procset's resources into the channel; kErrRefused for a missing resource.
[[nodiscard]] lc::ErrCode WritePrologResource(int index);
// Copies `folder`/`name` into the channel; kErrRefused when there is no such file.
[[nodiscard]] lc::ErrCode WritePSFile(const char* folder, const char* name);

// The prolog section from "%%BeginProlog" to "%%EndProlog". `folder` is where override files
// are looked for (null: none). *driverDict the driver's dictionary name (empty: none).
[[nodiscard]] lc::ErrCode WritePSProlog(const PRINTREC& record, const char* folder,
                                        char driverDict[65]);

void ResetProcsetCount();
[[nodiscard]] lc::ErrCode WriteProcsetBegin(int kind);
// "end" for every dictionary opened since the count was reset.
[[nodiscard]] lc::ErrCode WriteProcsetEnds();
std::uint16_t OpenProcsetCount();
// The procsets after "%%DocumentSuppliedResources:", one line each.
[[nodiscard]] lc::ErrCode WriteProcsetList(const PRINTREC& record);

// Whether the job makes separations on the host, in the printer, or is composite.
bool IsHostSeparations(const PRINTREC& record);
bool IsPrinterSeparations(const PRINTREC& record);
