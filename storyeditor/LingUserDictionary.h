// The user dictionary file of the engine module: one word a line, then for each hyphenation
// point a space and <position>:<class> (class 192, 128 or 64; position 1 to the word's
// length). Written whole (DurableWrite.h); a file that does not read so is damaged and
// refused, never half read.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Statuses of the user dictionary, in the range the spelling window turns into its alert.
inline constexpr std::int16_t kErrUserDictionaryDamaged = 0x7050;
inline constexpr std::int16_t kErrUserDictionaryWrite = 0x7051;

// A word's points ({position, class} pairs), as the user dictionary keeps them.
struct UserWord {
    std::vector<std::uint8_t> points;
};
using UserWords = std::map<std::string, UserWord>;

// The words of `text` into *words (unchanged on a failure): 0, or kErrUserDictionaryDamaged.
[[nodiscard]] std::int16_t ParseUserWords(const std::string& text, UserWords* words);
// The file's words; 0 with none when there is no file yet.
[[nodiscard]] std::int16_t LoadUserWords(const std::string& path, UserWords* words);
[[nodiscard]] std::int16_t SaveUserWords(const std::string& path, const UserWords& words);
