// Automatic hyphenation during composition: the word that overflows a line is taken from the
// story, the linguistic module of the paragraph's language gives its hyphenation points, and
// they go into the story text as hyphenation marks (21 ordinary, 22 and 23 the module's kinds 4
// and 5), where measuring finds them as break opportunities when the line is measured again.
//
//   HyphenRequest request{.storage = storage, .wordStart = start, .overflow = at,
//                         .language = para.language, .settings = para.byte4};
//   HyphenResult result{};
//   if (HyphenateWord(request, &result)) ... result.count marks at result.positions ...
#pragma once

#include "text/Story.h"

#include <cstdint>

inline constexpr std::uint8_t kHyphenMark = 21;
inline constexpr std::uint8_t kHyphenMarkKind4 = 22;
inline constexpr std::uint8_t kHyphenMarkKind5 = 23;
inline constexpr int kMaxHyphenWord = 127;

// The shortest word that is hyphenated, unless the request says otherwise.
inline constexpr std::int16_t kDefaultMinHyphenWord = 5;

// Bits of the paragraph's hyphenation settings byte that choose the module's options word
// (kHyphenOptions...), and the bit added when every character of the word lies in 32-127.
inline constexpr std::uint8_t kHyphenSettingsOption6 = 0x10;
inline constexpr std::uint8_t kHyphenSettingsOption7 = 0x20;
inline constexpr std::uint16_t kHyphenOptions6 = 0x6000;
inline constexpr std::uint16_t kHyphenOptions7 = 0x7000;
inline constexpr std::uint16_t kHyphenOptionsAscii = 0x8000;

// The code word bit of a language whose module hyphenates (StoryEditorServices).
inline constexpr std::uint16_t kLanguageCodeHyphenates = 0x0002;

// The alert shown when the language's module cannot be loaded.
inline constexpr std::int16_t kAlertNoHyphenator = 8218;

// The plug-in event sent before the module is asked for a word's points, with a
// HyphenEventData block. A plug-in that answers nonzero has filled `points` itself.
inline constexpr std::int32_t kEventHyphenateWord = 119;

struct HyphenEventData {
    std::int16_t language;       // the paragraph's language byte
    std::uint16_t options;       // the options word handed to the module
    const char* word;            // the word's characters, markers left out
    std::int16_t length;         // their number
    std::uint8_t* points;        // kMaxHyphenWord + 1 codes, 0 each: nonzero after a character
                                 // where the word may be broken; the low three bits the kind
};

struct HyphenRequest {
    StoryStorage* storage = nullptr;
    std::int32_t wordStart = 0;        // where the search for the word starts
    std::int32_t overflow = 0;         // the first character that did not fit
    std::int16_t language = 0;         // the paragraph's language byte
    std::uint8_t settings = 0;         // the paragraph's hyphenation settings byte
    std::int16_t minWordLength = kDefaultMinHyphenWord;   // shorter words are not hyphenated
};

struct HyphenResult {
    std::int16_t count = 0;                        // marks inserted
    std::int32_t positions[kMaxHyphenWord + 1]{};  // story positions of the marks, ascending,
                                                   // each as it stands after every insertion
};

// True when marks were inserted. The word is the first run of letters (class 0x0100) from
// wordStart on, before any break character; it ends at a double-byte character, a hyphen
// character (class 0x0010) or a break character, inline graphics (17) and link markers (18)
// inside it left out, and loses the characters after its last letter. It is not hyphenated
// when it ends at a hyphen character, is shorter than minWordLength, has 128 characters or
// more, or when the overflow lies in its first two characters; nor without a linguistic
// manager or a module of the language that hyphenates. A module that cannot be loaded also
// shows alert kAlertNoHyphenator. Otherwise plug-in event kEventHyphenateWord goes first,
// and unless a plug-in answers, the module gives the points. A mark goes in before the
// character after each point (22 for kind 4, 23 for kind 5, 21 for any other kind), through
// EditServices::insertMarkerChar; a failed insertion ends the walk with the marks so far.
// Every failure inserts nothing.
bool HyphenateWord(const HyphenRequest& request, HyphenResult* result);
