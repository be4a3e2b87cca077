// A character-class table for tests: the flag words of code page 949 as the composition
// tables give them (ComposeServices::charClassFlags), for the word walks of spelling and of
// find/change.
//
//   ComposeServices compose = NeutralCompose();
//   compose.charClassFlags = &CharClassFixture::Flags;
//   ASSERT_EQ(RegisterServices(compose), lc::kNoErr);
//
// First flag byte:
//   0x01 breaks a word (space, tab, paragraph mark, punctuation)
//   0x02 punctuation that closes a word (. , ; : ! ?)
//   0x04 a separator around words (space, tab, paragraph mark, quotes, brackets)
//   0x08 a marker character, left out of words (14, 17, 18, 21-24, 31)
//   0x10 a byte of a double-byte character (the lead bytes 0x81-0xFE), kept in words
//   0x20 a word character (letters and digits)
//   0x80 a letter with a case
// Second byte: 0x01 (0x0100) a character of a word, as the word walks of text/Paragraphs.h
// read it (kClassWordChar).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

namespace CharClassFixture {

inline constexpr std::uint16_t kBreak = 0x01;
inline constexpr std::uint16_t kClosing = 0x02;
inline constexpr std::uint16_t kSeparator = 0x04;
inline constexpr std::uint16_t kMarker = 0x08;
inline constexpr std::uint16_t kDoubleByte = 0x10;
inline constexpr std::uint16_t kWord = 0x20;
inline constexpr std::uint16_t kLetter = 0x80;
inline constexpr std::uint16_t kInWord = 0x0100;

inline const std::array<std::uint16_t, 256>& Table()
{
    static const std::array<std::uint16_t, 256> table = [] {
        std::array<std::uint16_t, 256> t{};
        for (const int c : std::initializer_list<int>{' ', '\t', 13, 10})
            t[c] = kBreak | kSeparator;
        for (const int c : std::initializer_list<int>{'.', ',', ';', ':', '!', '?'})
            t[c] = kBreak | kClosing;
        for (const int c : std::initializer_list<int>{'"', '(', ')', '[', ']', '{', '}', '<', '>'})
            t[c] = kBreak | kSeparator;
        for (const int c : std::initializer_list<int>{'-', '/', '&', '+', '=', '*', '@', '#', '%'})
            t[c] = kBreak;
        for (const int c : std::initializer_list<int>{14, 17, 18, 21, 22, 23, 24, 31})
            t[c] = kMarker;
        for (int c = '0'; c <= '9'; ++c)
            t[c] = kWord | kInWord;
        for (int c = 'A'; c <= 'Z'; ++c) {
            t[c] = kWord | kLetter | kInWord;
            t[c + 32] = kWord | kLetter | kInWord;
        }
        for (int c = 0x81; c <= 0xFE; ++c)
            t[c] = kDoubleByte | kInWord;
        return t;
    }();
    return table;
}

inline std::uint16_t Flags(std::uint8_t byte)
{
    return Table()[byte];
}

}  // namespace CharClassFixture
