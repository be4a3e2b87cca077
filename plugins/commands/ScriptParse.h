// Script lines: the tokenizer's driver over the plug-in manager's character classes and state
// machine, the argument converters driven by a command's parameter letters, the script words
// of resource 301/401, and measurements read and written in a unit.
//
//   TOKENLIST list{};  list.classes = LCScriptClasses();  list.transitions = LCScriptTransitions();
//   char* cursor = line;
//   if (lc::ErrCode err = TokenizeScriptLine(&list, &cursor); err) return err;   // 7226, 7227
//   XLCData args;
//   XCMDRECORD command{};
//   if (lc::ErrCode err = ParseScriptArgs(&list, &args, &command); err) return err;
//
// Tokens point into the line; converters end a token with a zero while they read it and put
// the character back afterwards. Conversion stops at the first error; what was appended stays.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

#include <cstdint>
#include <string>

inline constexpr std::uint16_t kKeywordResId = 401;
// The keyword ids the position converters test.
inline constexpr std::int16_t kKeyBottom = 5108;
inline constexpr std::int16_t kKeyColumn = 5207;
inline constexpr std::int16_t kKeyGuide = 5601;
inline constexpr std::int16_t kKeySelection = 6100;
inline constexpr std::int16_t kKeyLeftPage = 6103;
inline constexpr std::int16_t kKeyRight = 6706;
inline constexpr std::int16_t kKeyRightPage = 6708;

// 0; 7226 for a line that does not start with a command word (alert 9005/7226); 7227 for more
// than 161 tokens with the terminator. The cursor ends after the line.
[[nodiscard]] lc::ErrCode TokenizeScriptLine(TOKENLIST* list, char** cursor);
// Looks the command word up in the command manager (7226 when unknown) and converts the
// arguments into `target` by the command's letters; 7226 and 7227 show alert 9005.
[[nodiscard]] lc::ErrCode ParseScriptArgs(TOKENLIST* list, XLCData* target, XCMDRECORD* command);
// Converts by `letters` into list->target, from the token after list->count.
[[nodiscard]] lc::ErrCode ParseArgLetters(TOKENLIST* list, const char* letters);

// The keyword id of a word (0 when the table lacks it) and its value (-1 then). Words
// compare without regard to ASCII case.
[[nodiscard]] std::int16_t LookupKeyword(const char* word, std::int32_t* value);
// Forgets the loaded table (tests that load another resource library).
void ForgetKeywordTable();

// Measurements in internal units (1/1440 inch). Unit index -2 is the preferences' unit;
// 0-5 are inches, decimal inches, millimetres, picas, ciceros and Q. '.' is the decimal point
// whatever the locale. 0, or the measurement field's code.
[[nodiscard]] lc::ErrCode ParseMeasure(const char* text, std::int32_t* out, std::int16_t unit);
[[nodiscard]] lc::ErrCode FormatMeasure(std::int32_t value, char* text, std::size_t size,
                                        std::int16_t unit);
