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

struct HyphenRequest {
    StoryStorage* storage = nullptr;
    std::int32_t wordStart = 0;        // where the search for the word starts
    std::int32_t overflow = 0;         // the first character that did not fit
    std::int16_t language = 0;         // the paragraph's language byte
    std::uint8_t settings = 0;         // the paragraph's hyphenation settings byte
};

struct HyphenResult {
    std::int16_t count = 0;                        // marks inserted
    std::int32_t positions[kMaxHyphenWord + 1]{};  // story positions of the marks, ascending,
                                                   // each as it stands after every insertion
};

// True when marks were inserted. Every failure (no hyphenation for the language, no module,
// a word too short or too long) inserts nothing.
bool HyphenateWord(const HyphenRequest& request, HyphenResult* result);
