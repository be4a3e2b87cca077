// The linguistic modules' language list as the language pop-up tests see it: English (1) and
// German (4) usable, Latin (7) listed but not usable; the other entries neutral.
//
//   ASSERT_EQ(RegisterServices(popuptest::TestLanguages()), lc::kNoErr);
#pragma once

#include "store/NeutralServices.h"
#include "store/services/StoryEditorServices.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace popuptest {

// Each entry holds the language number, its flags and its name. The flags set the entries apart:
// 0x0005 for the two usable languages, 0 for Latin. Table order is the order languageList copies
// in.
inline constexpr LingLanguageListEntry kTestLanguages[] = {
    {1, 0x0005, "English"}, {4, 0x0005, "German"}, {7, 0, "Latin"}};

inline StoryEditorServices TestLanguages()
{
    StoryEditorServices t = NeutralStoryEditor();
    // Returns the full count even when capacity cuts the copy short: with capacity 2 it writes
    // English and German and still returns 3.
    t.languageList = [](LingLanguageListEntry* out, std::int32_t capacity) {
        const auto count = static_cast<std::int32_t>(std::size(kTestLanguages));
        for (std::int32_t i = 0; i < count && i < capacity; ++i)
            out[i] = kTestLanguages[i];
        return count;
    };
    t.languageName = [](std::int16_t language, char* name, std::int32_t size) {
        // The name is emptied before the search, so an unlisted number such as 2 gives false and
        // "". The buffer needs room for at least one character.
        name[0] = '\0';
        for (const LingLanguageListEntry& entry : kTestLanguages) {
            if (entry.language == language) {
                std::snprintf(name, static_cast<std::size_t>(size), "%s", entry.name);
                return true;
            }
        }
        return false;
    };
    t.findLanguageByName = [](const char* name, std::int16_t* language) {
        *language = 0;
        for (const LingLanguageListEntry& entry : kTestLanguages) {
            // The match is exact, case included: "german" gives false and language 0.
            if (std::strcmp(entry.name, name) == 0) {
                *language = entry.language;
                return true;
            }
        }
        return false;
    };
    return t;
}

}  // namespace popuptest
