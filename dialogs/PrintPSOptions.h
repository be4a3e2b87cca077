// The PostScript options page of the Print dialog (pane 106, template 10106): image mode, the printer's
// font and download choices, the double-byte font mode, and print to a file in its three
// modes (the whole job, one EPS file a page, pre-separated) with the file's name.
//
// The name checks when Print is pressed never touch an earlier file: the job itself writes
// beside it and replaces it only when it ends well (EndPrintFile), so a cancelled or failed job
// leaves the earlier file as it was.
//
//   PrintFileCheck check = CheckPrintFileName(folder, name, mode, replaceConfirmed);
//   if (check.query == kPrintFileReplaceQuery && QueryAlert(0, check.query) != IDYES) ...
#pragma once

#include "print/PrintRecord.h"

#include "platform/base/ErrCode.h"

#include <cstdint>
#include <string>

inline constexpr int kPSOptionsPage = 10106;   // pane 106 of the Print dialog
inline constexpr int kPSOptionsPageButton = 6;

// Items of pane 106.
inline constexpr int kPSItemImageMode = 2;      // strings 10166-10169: file flags bits 4-5
inline constexpr int kPSItemColorChoice = 4;    // strings 10171, 10170: file flags 0x0040
inline constexpr int kPSItemDownload = 7;       // strings 10172-10174
inline constexpr int kPSItemToFile = 9;
inline constexpr int kPSItemFileName = 10;
inline constexpr int kPSItemSaveAs = 11;
inline constexpr int kPSItemModeJob = 12;       // file mode 0: the job in one file
inline constexpr int kPSItemModePages = 13;     // file mode 2: one EPS file a page
inline constexpr int kPSItemModePlates = 14;    // file mode 4: pre-separated
inline constexpr int kPSItemCharset = 19;       // strings 11744-11746: record byte 520
inline constexpr int kPSItemFontMode = 21;      // strings 11740-11743: file flags bits 13-15
inline constexpr int kPSItemOK = 30;            // the page's own OK and Cancel while it runs
inline constexpr int kPSItemCancel = 31;        // as a dialog of its own

// Queries the page asks and the alert of a name that cannot be written.
inline constexpr int kPrintFileExtensionQuery = 13;   // the extension is not the mode's
inline constexpr int kPrintFileReplaceQuery = 22;     // the file exists
inline constexpr int kPrintFilePagesQuery = 36;       // one file a page, with the page count
inline constexpr int kPrintFilePlatesQuery = 38;
inline constexpr std::int16_t kPrintFileAlert = 8503;
inline constexpr lc::ErrCode kErrPrintFileName = 5279;
// Names are at most this long (without the NUL).
inline constexpr std::size_t kPrintFileNameMax = 259;

// The double-byte font mode (pop-up 21) of file flags bits 13-15 and back: bit 15 reads as 0,
// else bits 13-14 = 0, 1, 2, 3 read as 2, 1, 0, 3; index 0, 1, 3 store 0x4000, 0x2000, 0x6000
// and any other none, bit 15 always cleared.
int PSFontModeOf(std::uint16_t fileFlags);
std::uint16_t WithPSFontMode(std::uint16_t fileFlags, int index);

// The file mode's index 0, 1, 2 (file modes 0, 2, 4) of the record's file flags and back.
int PrintFileModeOf(std::uint16_t fileFlags);
std::uint16_t WithPrintFileMode(std::uint16_t fileFlags, int mode);

// `name` given the extension of `mode`: an extension within its last four bytes (after its
// last "/") is replaced; a name without one keeps none; empty when the result would be longer
// than kPrintFileNameMax.
std::string WithPrintFileExtension(const std::string& name, int mode);

// What Print finds of the file named by `folder` (the folder of the last Save as, ending in
// "/", or empty) and `name`.
struct PrintFileCheck {
    lc::ErrCode err = lc::kNoErr;   // kErrPrintFileName: no such name can be written
    std::string path;               // the file's path, made absolute when need be
    int query = 0;                  // 0, or the question to ask before printing
};
// The path is folder + name, or the name made absolute when the folder is empty, the name
// holds "/" or the two reach 260 bytes. Unless the user already agreed to replace: a path
// without an extension gets the mode's, another extension asks kPrintFileExtensionQuery; an
// existing file asks kPrintFileReplaceQuery. A file that exists must open for writing; for
// one that does not, its folder must take a new file. Nothing is created, emptied or deleted.
PrintFileCheck CheckPrintFileName(const std::string& folder, const std::string& name, int mode,
                                  bool replaceConfirmed);
// The same once the first question was answered Yes: the existence check alone.
PrintFileCheck CheckPrintFileExists(const std::string& path, bool replaceConfirmed);

// The default name of the file of `mode` for a publication whose file is `base` (without
// folder or extension; empty when untitled): the page's name in mode 1.
std::string DefaultPrintFileName(const std::string& base, int mode, std::int16_t firstPage,
                                 std::int16_t lastPage);

// What the page shows and sets.
struct PrintPSOptionsData {
    PRINTREC record{};
    std::string fileName;             // the output file (its path)
    std::string fileBase;             // the publication's file name without folder or extension
    std::string folder;               // where a bare name goes ("/"-ended; empty: the current folder)
    std::int16_t firstPage = 1;       // the first page that prints
    std::int16_t pagesInRange = 1;    // how many print
};
// Runs the page as a dialog of its own: true when it closed with OK and its values stored.
bool RunPrintPSOptionsPage(PrintPSOptionsData* data);
