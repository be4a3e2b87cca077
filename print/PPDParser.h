// The printer description compiler: reads one PPD file (with its Include files) and packs the
// statements the print path uses into one movable block in the PPDDATA layout of PPDData.h.
//
//   HGLOBAL block = 0;
//   PPDDiagnostics found;
//   if (lc::ErrCode err = CompilePPD("/opt/ppd/proof.ppd", &block, &found); err != lc::kNoErr)
//       report(found.fatal);          // nothing was kept
//   ... query the block (PPDData.h), then VMDisposeHandle(block) ...
//
// Only the keywords of the main-keyword table (below) and the options that OpenUI and
// JCLOpenUI blocks declare are kept; every other statement is read past, quoted values over
// several lines included.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reasons of the parser's alerts.
inline constexpr lc::ErrCode kErrPPDBadHex = 5812;          // fatal: a bad character in "<..>"
inline constexpr lc::ErrCode kErrPPDNoAsterisk = 5813;      // fatal: a statement without "*"
inline constexpr lc::ErrCode kErrPPDUnterminated = 5814;    // fatal: a quoted value never ends
inline constexpr lc::ErrCode kErrPPDInclude = 5815;         // fatal: an Include refused
inline constexpr lc::ErrCode kErrPPDTooLarge = 5816;        // fatal: the block passes 16 MB
inline constexpr lc::ErrCode kWarnPPDRepeatedChoice = 5818;  // a choice or value given twice
inline constexpr lc::ErrCode kWarnPPDRepeatedDefault = 5819; // a second default statement
inline constexpr lc::ErrCode kWarnPPDNoValue = 5821;        // a kept keyword without ":" value
inline constexpr lc::ErrCode kWarnPPDCutHex = 5822;         // "<.." cut by a line end

// Include files nest at most this deep (the description itself is depth 0).
inline constexpr int kPPDIncludeDepth = 8;

// One alert of a parse: its reason, the file and the line (-1 outside any file) it was found
// at, and a text (the statement's keyword) where there is one.
struct PPDAlert {
    lc::ErrCode reason = lc::kNoErr;
    bool fatal = false;
    std::string file;
    std::int32_t line = -1;
    std::string text;
};

// What a parse reported: the warnings in order and the fatal alert, if any.
struct PPDDiagnostics {
    std::vector<PPDAlert> warnings;
    PPDAlert fatal;
    // The description set *ORRWarnings / *ORRDumpKeywords.
    bool warningsOn = false;
    bool dumpKeywords = false;
};

// Compiles the PPD file `fileName` into a new movable block (*out), the caller's to dispose
// of. Include files are read only from regular files in the folder of the file that names
// them, by a plain name (no "/"), at most kPPDIncludeDepth deep and never one that is already
// being read. On failure *out is 0, nothing is kept and the code is the fatal reason (or the
// reading code: kErrPPDInclude for a file that cannot be read, kErrNoMemory, kErrLockFailed);
// `found`, when given, holds the alerts either way. A null name or out is kErrRefused.
[[nodiscard]] lc::ErrCode CompilePPD(const char* fileName, HGLOBAL* out,
                                     PPDDiagnostics* found = nullptr);

// The same over a description already in memory: `bytes` stands for the file `fileName`,
// whose folder Include files are read from (none when `fileName` is empty).
[[nodiscard]] lc::ErrCode CompilePPDImage(const std::uint8_t* bytes, std::size_t size,
                                          const char* fileName, HGLOBAL* out,
                                          PPDDiagnostics* found = nullptr);

// The parser's alerts, shown by ShowPPDAlerts while they are switched on (the default): a
// fatal reason at a line, outside any line, with the statement's keyword; the same three for a
// warning, shown only when the description turned its warnings on (*ORRWarnings).
inline constexpr std::int16_t kAlertPPDFatalAtLine = 8306;
inline constexpr std::int16_t kAlertPPDFatal = 8307;
inline constexpr std::int16_t kAlertPPDFatalKeyword = 8308;
inline constexpr std::int16_t kAlertPPDWarningAtLine = 8309;
inline constexpr std::int16_t kAlertPPDWarning = 8310;
inline constexpr std::int16_t kAlertPPDWarningKeyword = 8311;
void SetPPDParserAlerts(bool on);
[[nodiscard]] bool PPDParserAlertsOn();
// The alerts of one parse, each with its reason, the file's name and the line or keyword.
void ShowPPDAlerts(const PPDDiagnostics& found);
// Switches the alerts off for as long as it lives, then back to what they were.
class QuietPPDParser {
public:
    QuietPPDParser() : m_was(PPDParserAlertsOn()) { SetPPDParserAlerts(false); }
    ~QuietPPDParser() { SetPPDParserAlerts(m_was); }
    QuietPPDParser(const QuietPPDParser&) = delete;
    QuietPPDParser& operator=(const QuietPPDParser&) = delete;

private:
    bool m_was;
};

// The main-keyword table: a keyword's value slot (its id) or -1 when the table lacks it, and
// the name of a slot below 57 (null for none).
std::int16_t FindPPDTableKeyword(const char* keyword, std::size_t length);
const char* GetPPDTableKeywordName(std::int16_t id);
