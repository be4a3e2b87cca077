// The frame of a PostScript job in the Document Structuring Conventions 3.0: job-control prefix,
// header comments, prolog, document setup, each page's setup and trailer, and the document
// trailer. The print job calls WriteJobControl(start), BeginPSJob, for every page BeginPSPage,
// the page's content, EndPSPage, then EndPSJob and WriteJobControl(end); the writers' table of
// print/PostScriptJob.h does so for a job of the File printer.
//
// Texts of the user's (the title, the file's path, the user's name, the printer's model name)
// reach DSC comments as DSC text (a PostScript string when they need one) and PostScript strings
// through the one escape of postscript/PSText.h, so a name never ends a line or a string early.
#pragma once

#include "print/PostScriptJob.h"

#include "platform/base/ErrCode.h"

#include <cstdint>
#include <ctime>

inline constexpr lc::ErrCode kErrNoPrinterDescription = 5834;
inline constexpr lc::ErrCode kErrNoJobMemory = 5901;

// Longest DSC line the header writes (the conventions allow 255 characters).
inline constexpr std::size_t kDSCLineLimit = 254;

// Output kinds the frame tells apart, from the record.
bool IsEpsOutput(const PRINTREC& record);       // a file in file mode 2
bool IsEpsLikeOutput(const PRINTREC& record);   // a file in file mode 2 or 4
bool IsCompositeNotToFile(const PRINTREC& record);   // composite, sent to a printer

// The clock and user the header names; replaceable for tests (null: the system's).
struct PSJobEnvironment {
    std::time_t (*now)() = nullptr;
    bool (*userName)(char* out, std::size_t size) = nullptr;
};
void SetPSJobEnvironment(const PSJobEnvironment& environment);

[[nodiscard]] lc::ErrCode WriteJobControl(const PostScriptJob& job, bool start, bool toFile);
[[nodiscard]] lc::ErrCode WriteDSCHeader(const PostScriptJob& job);
// Everything from the header to "%%EndSetup". *mustEnd is set once EndPSJob is owed.
[[nodiscard]] lc::ErrCode BeginPSJob(const PostScriptJob& job, bool* mustEnd);
[[nodiscard]] lc::ErrCode BeginPSPage(const PostScriptJob& job, std::int16_t label);
[[nodiscard]] lc::ErrCode EndPSPage(const PostScriptJob& job, bool skip);
// The trailer unless `result` is nonzero; the job's save levels are released either way.
[[nodiscard]] lc::ErrCode EndPSJob(const PostScriptJob& job, lc::ErrCode result);
// Sends event `event` of the job's sections (103-118) with `data`; while it is delivered the
// Additions may write into the job. Its answer as a code: 0 when no Addition acted.
[[nodiscard]] lc::ErrCode SendPSSection(std::int32_t event, void* data = nullptr);
// Forgets the names of resources Additions wrote into an earlier job that never listed them.
void ForgetAdditionResources();
// Appends to the supplied-resources comment the resources Additions wrote during the job
// ("%%+ <name>" lines; *first says whether a line was written yet), reading them once.
[[nodiscard]] lc::ErrCode WriteAdditionResources(bool* first);
// Pages begun in the job.
std::uint16_t PSPageCount();

// " M-D-Y, H:MM:SS" as the header's creation date gives it (the hour not padded).
void FormatPSDate(std::time_t when, char out[64]);

// The writers' table over the File printer: opens the channel, wraps the job in its job
// control, closes the channel at the end.
const PostScriptWriters& FilePrinterWriters();
