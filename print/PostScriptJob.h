// A print job of the program's own PostScript, and the writers it calls. The writers live in
// postscript/, a floor above printing: they register their table here at start-up, and the
// job reaches them only through it.
//
//   PostScriptJob job{.record = &record, .caps = &caps, .title = "Untitled-1", .pageCount = 3};
//   if (lc::ErrCode err = PrintPostScriptToFile(job, "/tmp/out.ps"); err != lc::kNoErr) ...
#pragma once

#include "print/PPDData.h"
#include "print/PrintRecord.h"
#include "store/services/PrintServices.h"

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>
#include <span>
#include <vector>

// No writers are registered (a build without PostScript output).
inline constexpr lc::ErrCode kErrNoPostScriptWriters = 5834;

// What a job prints and for whom.
struct DEFAULTSREC;
struct PrintSheet;

// The deferred warnings of a PostScript job, shown once at its end (message codes).
inline constexpr std::uint16_t kWarnRendererFirst = 5827;   // the graphic renderer's first
inline constexpr std::uint16_t kWarnRendererSecond = 5843;  // the graphic renderer's second
inline constexpr std::uint16_t kWarnFontSubstituted = 5844; // a font was printed as another

struct PostScriptJob {
    PRINTREC* record = nullptr;             // the job's settings (copies may be taken over)
    PRINTERCAPS* caps = nullptr;            // what the printer allows
    PPDView ppd{};                          // the printer description; empty for none
    std::span<const FEATURESEL> features{}; // the user's option choices
    const char* title = "";                 // the window title of an untitled publication
    const char* file = nullptr;             // the publication's file path; null when untitled
    // The resource library's folder, where files of the procsets' names override them; null
    // for none.
    const char* prologFolder = nullptr;
    std::int16_t codePage = 0;              // the text code-page class
    std::int16_t pageCount = 0;             // pages of the publication
    std::int16_t firstPage = 1;             // the number of its first page
    // Twips: the page frame (left, top, right, bottom).
    std::int16_t frame[4] = {0, 0, 0, 0};
    // The plate the sheet being written is for (0-3: cyan, magenta, yellow, black;
    // kInkPlateFirst + an ink index: that ink's plate; kSpotPlateFirst + a colour index: that
    // spot colour's own plate); kCompositePlate for composite output and separations the
    // printer makes.
    std::int16_t plate = -1;
};
inline constexpr std::int16_t kCompositePlate = -1;
inline constexpr std::int16_t kInkPlateFirst = 0x10;
inline constexpr std::int16_t kSpotPlateFirst = 0x100;

// The writers of the job's frame. Each answers 0 or the code that ends the job.
struct PostScriptWriters {
    // Opens the output channel and writes the job-control prefix, the header, the prolog and
    // the document setup. *mustEnd is set once endJob is owed, also when the answer is a code.
    lc::ErrCode (*beginJob)(const PostScriptJob& job, bool* mustEnd);
    // The page comment and set-up of one page (its label number).
    lc::ErrCode (*beginPage)(const PostScriptJob& job, std::int16_t label);
    // "showpage" and the page trailer.
    lc::ErrCode (*endPage)(const PostScriptJob& job);
    // The trailer (skipped for a nonzero `result`), the job-control suffix; closes the channel.
    lc::ErrCode (*endJob)(const PostScriptJob& job, lc::ErrCode result);
    // The content of one sheet between beginPage and endPage (its pages, tile or thumbnails,
    // the printer's marks); null: the frame alone.
    lc::ErrCode (*writeSheet)(const PostScriptJob& job, const PrintSheet& sheet) = nullptr;
    // Clears the deferred warnings at the start of a job; null: the writers keep none.
    void (*resetWarnings)() = nullptr;
    // The warning to show at the end of the job (kWarn...), 0 for none.
    std::uint16_t (*pendingWarning)() = nullptr;
    // After a separated sheet's process plates: the spot plates they painted, appended to
    // *plates; null: process plates only.
    void (*spotPlates)(std::vector<std::int16_t>* plates) = nullptr;
    // Before the device opens, for host separations: the spot plates of each sheet, from a
    // scan of the sheets' pages that writes nothing ((*plates)[i] for sheets[i], after the
    // process plates). Null: spotPlates tells them as the process plates are written.
    lc::ErrCode (*scanSpotPlates)(const PostScriptJob& job, std::span<const PrintSheet> sheets,
                                  std::vector<std::vector<std::int16_t>>* plates) = nullptr;
};

// Registers the writers (replacing any registered before); null to forget them.
void RegisterPostScriptWriters(const PostScriptWriters* writers);
const PostScriptWriters* GetPostScriptWriters();

// Prints the job through the File printer into `path` (RunPrintJob of print/PrintJob.h). The
// first code met is answered; the file then holds what was written up to it.
[[nodiscard]] lc::ErrCode PrintPostScriptToFile(const PostScriptJob& job, const char* path);

// Changes a caller makes to the stored settings of one job (the command line's options).
struct PrintRecordEdit {
    void (*apply)(PRINTREC* record, const void* context) = nullptr;
    const void* context = nullptr;
};
struct PrintJobReport;

// The publication's stored print settings printed through the File printer into `path`: its
// print record (the defaults without one), its option selections and its printer description
// when the record names one that can be read (else none: PostScript for any printer). `job`
// gives the title, file, code page and prolog folder; the pages and the page frame come from
// `settings`.
// `edit` changes the record before the job; `report` (may be null) tells the job's outcome.
[[nodiscard]] lc::ErrCode PrintStoredSettingsToFile(HSTORE store, const DEFAULTSREC& settings,
                                                    PostScriptJob job, const char* path,
                                                    PrintRecordEdit edit = {},
                                                    PrintJobReport* report = nullptr);
// The same job sent to `printer`: a printing-system queue (or another device source) gets it
// in one spooler job; the File printer writes it into `path`.
[[nodiscard]] lc::ErrCode PrintStoredSettings(HSTORE store, const DEFAULTSREC& settings,
                                              PostScriptJob job, const PRINTERDEV& printer,
                                              const char* path, PrintRecordEdit edit = {},
                                              PrintJobReport* report = nullptr);
