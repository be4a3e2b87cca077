// Line-composition rules of double-byte text: the two built-in rule sets and the rule-set
// (".KEX") and spacing-table (".SBX") files loaded at start-up, the publication's list of the
// rule sets its text names, and the three questions composition asks of the rule set of the
// current run: the class of a character, whether a break is prohibited, and how much space
// goes before, after or between characters.
//
//   if (lc::ErrCode err = LoadRuleSets(); err != lc::kNoErr) ...    // start-up
//   SelectRuleSet(&typeSpec, fontIsProportional);                   // each run
//   const std::int32_t a = ClassifyWithRules(font, first, 0);
//   const std::int32_t b = ClassifyWithRules(font, second, 0);
//   const std::int32_t perMille = PairSpacing(a, b, 0);             // of the em, x 10
//
// Every file is checked whole when it is loaded: a file with a table, count, matrix or index
// that reaches outside it is not loaded, so the lookups later read only inside their file.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/FaultInjector.h"
#include "platform/store/Store.h"
#include "store/services/ComposeServices.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lc {
struct TypeSpec;
}

// ---- Files -----------------------------------------------------------------------------------

// A rule-set or spacing-table file, little-endian; offsets count from the file's start, 0
// where a table is absent:
//   offset  size  meaning
//   0       4     signature kRuleFileSignature ("TKJC")
//   4       64    set name, NUL-terminated
//   68      4     script the set is made for (low 16 bits used)
//   80      4     class override table (rule sets)
//   84      4     class-pair spacing table of the first kind (rule sets)
//   88      4     class-pair spacing table of the second kind (rule sets)
//   92      4     character spacing index
//   96      4     pair spacing table
//   100     4     break-prohibition table (rule sets)
// Tables, sorted ascending by their first code:
//   class override      count (2), count x {code (2), class before (1), class after (1)}
//   break prohibition   count (2), count x {code (2), flags (1), 0 (1)}: flags 0x03 answer a
//                       request without option bit 0, 0x0C one with it
//   class-pair spacing  triple table offset (4), class count t (2), t x t triple indexes (2
//                       each; row the class of the first character, column the second);
//                       triple block i at the triple offset + 8 i: {min, normal, max, 0}
//                       without option bit 0, then {min, normal, max, 0} with it (signed
//                       bytes). The first kind gives each class's own spacing in the block of
//                       its diagonal cell: the first half before the character, the second
//                       after it.
//   character spacing   entry count n (2), value count v (2), n x {first code (2), last code
//   index               (2), base (2)}, v x {before, after without option bit 0, before,
//                       after with it} (signed bytes): code c of an entry takes value
//                       base + c - first
//   pair spacing        count (2), count x {first code (2), second code (2), amount without
//                       option bit 0 (1), amount with it (1)}, sorted by both codes
inline constexpr std::uint32_t kRuleFileSignature = 0x434A4B54;
inline constexpr std::size_t kRuleFileHeaderSize = 104;

// The offsets of a file's tables, 0 where absent, and its script.
struct RuleFileTables {
    std::uint32_t classOverride = 0;
    std::uint32_t pairFirst = 0;
    std::uint32_t pairSecond = 0;
    std::uint32_t spacingIndex = 0;
    std::uint32_t pairSpacing = 0;
    std::uint32_t breakTable = 0;
    std::int16_t script = 0;
};

// Checks a whole file: the signature, and every table the header names inside the file with
// its counts, matrix and triple indexes, and index ranges. True with *tables filled when the
// file is sound; false for any damage (nothing of the file may be used then).
[[nodiscard]] bool ValidateRuleFile(const std::uint8_t* data, std::size_t size,
                                    RuleFileTables* tables);

// ---- Rule-set entries and the publication's list ---------------------------------------------

// A rule set as listed, and the record of the publication's rule-set list (store type 51):
//   offset  size  meaning
//   0       64    name, NUL-terminated
//   64      2     0 built-in, 1 loaded
//   66      2     script of a loaded set, -1 for a built-in one
//   68      2     list flags (publication's list): kRuleSetKnown, kRuleSetInUse
//   70      2     zero
struct RuleSetEntry {
    char name[kRuleSetNameSize];
    std::int16_t builtIn;
    std::int16_t setScript;
    std::uint16_t listFlags;
    std::uint16_t reserved;
};
static_assert(sizeof(RuleSetEntry) == kRuleSetEntrySize);
static_assert(offsetof(RuleSetEntry, builtIn) == 64 && offsetof(RuleSetEntry, setScript) == 66 &&
              offsetof(RuleSetEntry, listFlags) == 68);
inline constexpr std::uint8_t kRuleSetRecordType = 51;
inline constexpr std::uint16_t kRuleSetKnown = 0x01;
inline constexpr std::uint16_t kRuleSetInUse = 0x02;

// The names of the built-in sets, the sub-folder of the rule-set files.
inline constexpr std::uint32_t kBuiltInRuleSetString = 11730;   // and 11731
inline constexpr std::uint32_t kRuleSetFolderString = 11710;

// What loading and selection ask of the rest of the program; null entries mean none.
struct RuleSetSources {
    // The program's data folder, in which the sub-folder of string 11710 holds the files.
    std::string (*dataFolder)() = nullptr;
    // The face name of font `fontIndex` of the publication's font list (empty: unknown).
    std::string (*faceNameOfFont)(std::int16_t fontIndex) = nullptr;
};
void SetRuleSetSources(const RuleSetSources& sources);

// Loads the files of the rule-set folder (the data folder and string 11710): first the
// spacing tables, then the rule sets. A file that cannot be read, lacks the signature or is
// damaged is skipped. Then every loaded set missing from the current publication's rule-set
// list is appended to it, and the current rule state is reset. kNoErr, or the first store
// error of the list.
[[nodiscard]] lc::ErrCode LoadRuleSets();
// As LoadRuleSets for the files of `folder`.
[[nodiscard]] lc::ErrCode LoadRuleSetsFromFolder(const std::string& folder);
// Asked once before each rule-set or spacing-table file is read; an injected failure makes
// that file one that cannot be read (skipped).
[[nodiscard]] lc::FaultInjector& RuleSetFileFaults();
// Frees the loaded files and clears the rule state.
void FreeRuleSets();
// The number of loaded rule sets and spacing tables.
std::size_t LoadedRuleSetCount();
std::size_t LoadedSpacingTableCount();

// Index 0 and 1: the built-in sets; index 2 on: the loaded rule sets. 1 with *entry filled
// (listFlags 0), 0 past the last.
std::int16_t GetRuleSetEntry(std::int32_t index, RuleSetEntry* entry);

// The GetRuleSetEntry index of record `record` of the publication's list `list`: below 2 the
// record itself, else the set of the record's name, 0 when none is loaded by that name.
std::int32_t RuleSetOfListRecord(HSTORELIST list, std::int32_t record);
// The reverse: below 2 the index itself, else the record of the entry's name, 0 when none.
std::int32_t ListRecordOfRuleSet(HSTORELIST list, std::int32_t entryIndex);

// Mode bits of CheckRuleSetList.
inline constexpr std::int16_t kCheckRuleSetUse = 0x01;       // note which records are used
inline constexpr std::int16_t kCheckRuleSetCompact = 0x02;   // renumber, drop the unused
// Brings the current publication's rule-set list up to date: every record gets kRuleSetKnown
// when it is built-in or loaded. With kCheckRuleSetUse or kCheckRuleSetCompact the TypeSpec
// runs of every story and every style are walked and the records in use get kRuleSetInUse;
// with kCheckRuleSetCompact the kept records (built-in, used or known) are numbered densely,
// every run and style rewritten, and the rest deleted. kNoErr or the first store error.
[[nodiscard]] lc::ErrCode CheckRuleSetList(std::int16_t mode);

// ---- The rules of the current run ------------------------------------------------------------

inline constexpr std::int16_t kNoRuleSet = 9999;

// Spacing methods.
enum class SpacingMethod : std::int16_t {
    None0 = 0,        // no rule set applies
    BuiltIn = 1,      // the built-in tables
    Off = 2,          // no spacing
    Measured = 3,     // the font's measured widths
    FontTable = 4,    // a spacing-table file for the run's face
    SetTable = 5,     // the rule set's own spacing index
};

// Makes the rule set of run `spec` current (null: none, the number kNoRuleSet).
// `variablePitch` is the font's proportional double-byte flag.
void SelectRuleSet(const lc::TypeSpec* spec, bool variablePitch);
// The current rule-set number, set kind (0, 1 or 2) and spacing method.
std::int16_t CurrentRuleSetNumber();
std::int16_t CurrentRuleSetKind();
SpacingMethod CurrentSpacingMethod();

// The classified code of `code` (class in the high word): from the set's class override
// table when it has the code and the set is for the script of the run's font (option bit 0
// the class after, else before), else ClassifyChar.
std::int32_t ClassifyWithRules(std::int16_t font, std::uint16_t code, std::int16_t options);
// 1 when a break at the character (classified code) is prohibited, by the set's table when it
// has one for the run's script (the code not in it: 0), else by the built-in rule.
std::int16_t IsBreakProhibited(std::int32_t classified, std::int16_t options);
// The space before (after 0) or after (after 1) a character, in tenths of a percent of the
// em.
std::int32_t CharSpacing(std::int32_t classified, std::int16_t after, std::int16_t options);
// The space between two characters, in tenths of a percent of the em.
std::int32_t PairSpacing(std::int32_t before, std::int32_t after, std::int16_t options);
// size / 20 to the nearest integer, at least 1.
std::int32_t SpacingUnit(std::int32_t size);
// Which of the run's four spacing values applies between two codes (0-3).
std::int16_t QuoteClassOf(std::uint16_t before, std::uint16_t after);

// The built-in pair matrix and its triple table, for tests: cell (before, after), class
// indexes 0-16.
std::uint8_t BuiltInPairCell(int before, int after);

// Registers the entries of the composition table this folder answers: the character-class
// table (compose/CodePages.h) and the installed rule sets.
[[nodiscard]] lc::ErrCode RegisterRuleServices();
