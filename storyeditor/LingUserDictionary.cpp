/*
 * Converts the user dictionary between its text form and a map of words; parsing fills a local map
 * first, so a damaged line leaves the caller's words untouched.
 */
#include "storyeditor/LingUserDictionary.h"

#include "platform/base/DurableWrite.h"
#include "platform/linguistic/Speller.h"

#include <filesystem>
#include <fstream>
#include <sstream>

std::int16_t ParseUserWords(const std::string& text, UserWords* words)
{
    std::istringstream in(text);
    std::string line;
    UserWords read;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        std::istringstream fields(line);
        std::string word;
        fields >> word;
        // Extraction skips leading blanks, so a line that begins with a space has to be refused by
        // its first character.
        if (word.empty() || word.size() > lc::kMaxWordBytes || line[0] == ' ')
            return kErrUserDictionaryDamaged;
        for (const char c : word)
            if (static_cast<unsigned char>(c) < 32)
                return kErrUserDictionaryDamaged;
        UserWord entry;
        std::string point;
        while (fields >> point) {
            unsigned position = 0, klass = 0;
            char colon = 0;
            std::istringstream parts(point);
            // The whole token must be used up: in a word of five bytes 3:128 passes, while 3:128x
            // and 6:128 are refused. With two bytes a point, the limit of 58 allows 29 points.
            if (!(parts >> position >> colon >> klass) || colon != ':' || position == 0 ||
                position > word.size() || (klass & 0x3F) != 0 || klass > 0xC0 ||
                entry.points.size() >= 58 || parts.peek() != EOF)
                return kErrUserDictionaryDamaged;
            entry.points.push_back(static_cast<std::uint8_t>(position));
            entry.points.push_back(static_cast<std::uint8_t>(klass));
        }
        // A word listed twice keeps the points of its later line.
        read[word] = entry;
    }
    *words = std::move(read);
    return 0;
}

std::int16_t LoadUserWords(const std::string& path, UserWords* words)
{
    std::ifstream in(path, std::ios::binary);
    // *words stays as the caller passed it.
    if (!in)
        return 0;   // none yet
    std::stringstream all;
    all << in.rdbuf();
    return ParseUserWords(all.str(), words);
}

std::int16_t SaveUserWords(const std::string& path, const UserWords& words)
{
    std::string text;
    for (const auto& [word, entry] : words) {
        text += word;
        for (std::size_t i = 0; i + 1 < entry.points.size(); i += 2)
            text += " " + std::to_string(entry.points[i]) + ":" + std::to_string(entry.points[i + 1]);
        text += "\n";
    }
    // The error code is not looked at: a folder that could not be made shows as a failed write
    // below.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    return lc::WriteFileDurably(path, text.data(), text.size()) == lc::kNoErr
               ? std::int16_t{0}
               : kErrUserDictionaryWrite;
}
