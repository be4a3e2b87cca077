/*
 * Turns a script's text into checked Line records without carrying any of them out or opening a
 * file a line names. ParseScript cuts the text at newlines, SplitWords cuts one line into words,
 * and ParseLine picks a branch by the first word, sets the operation and fills the fields it uses.
 * The reason for a bad line travels back through *why, and ParseScript pairs it with the line
 * number and returns an empty list. A caller therefore gets the whole script or none of it, and no
 * state is kept between calls.
 */
#include "devtools/lcdrive/Script.h"

#include "platform/win/Input.h"

#include <charconv>
#include <cctype>
#include <cstring>
#include <utility>

namespace lcdrive {
namespace {

// The line split at blanks; a word in double quotes keeps its blanks (no escapes).
bool SplitWords(std::string_view text, std::vector<std::string>* words, std::string* why)
{
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ' ' || text[at] == '\t') {
            ++at;
            continue;
        }
        // A quote counts only at the start of a word: ab"c d" splits into ab"c and d". Text
        // straight after a closing quote starts a new word, and "" yields an empty word, so later
        // code can't assume that words are non-empty.
        if (text[at] == '"') {
            const std::size_t end = text.find('"', at + 1);
            if (end == std::string_view::npos) {
                *why = "a quoted word has no closing quote";
                return false;
            }
            words->emplace_back(text.substr(at + 1, end - at - 1));
            at = end + 1;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t')
            ++end;
        words->emplace_back(text.substr(at, end - at));
        at = end;
    }
    return true;
}

// A whole decimal or 0x hexadecimal number within [low, high].
bool ParseNumber(const std::string& word, std::int64_t low, std::int64_t high, std::int64_t* out)
{
    const char* first = word.data();
    const char* last = word.data() + word.size();
    int base = 10;
    // The size test keeps a bare "0x" in base 10, where parsing stops at the x and the word is
    // refused.
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        first += 2;
        base = 16;
    }
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(first, last, value, base);
    // from_chars stops at the first character it can't use, so end != last refuses trailing text
    // such as "12ms". A value too big for 64 bits comes back in ec. *out is written only on
    // success, so a failed call leaves the caller's field as it was.
    if (ec != std::errc() || end != last || first == last || value < low || value > high)
        return false;
    *out = value;
    return true;
}

struct KeyName {
    const char* name;
    int key;
};

// Names are in lower case because ParseKey lowers the word before it searches here. Two names may
// share a key, as return and enter do.
constexpr KeyName kKeyNames[] = {
    {"return", VK_RETURN}, {"enter", VK_RETURN}, {"escape", VK_ESCAPE}, {"tab", VK_TAB},
    {"space", VK_SPACE},   {"back", VK_BACK},    {"delete", VK_DELETE}, {"insert", VK_INSERT},
    {"home", VK_HOME},     {"end", VK_END},      {"prior", VK_PRIOR},   {"next", VK_NEXT},
    {"left", VK_LEFT},     {"up", VK_UP},        {"right", VK_RIGHT},   {"down", VK_DOWN},
};

// Strips modifier prefixes from the left, then tries the rest as a single letter or digit, a name,
// f1 to f12, and last a number. The order decides ambiguous words: "5" is the digit key, code 53,
// while virtual key 5 has to be written 0x5. *modifiers may already be changed when the answer is
// false.
bool ParseKey(std::string word, int* key, unsigned* modifiers)
{
    for (char& c : word)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    *modifiers = 0;
    for (;;) {
        const std::size_t plus = word.find('+');
        // A plus at the very end isn't taken as a separator, so "ctrl+" stays whole and is refused
        // below as no key. "ctrl+shift+a" goes round twice and leaves "a" with both bits set.
        if (plus == std::string::npos || plus + 1 == word.size())
            break;
        const std::string modifier = word.substr(0, plus);
        if (modifier == "ctrl")
            *modifiers |= lc::win::kModControl;
        else if (modifier == "shift")
            *modifiers |= lc::win::kModShift;
        else if (modifier == "alt")
            *modifiers |= lc::win::kModAlt;
        else
            return false;
        word.erase(0, plus + 1);
    }
    if (word.size() == 1 && std::isalnum(static_cast<unsigned char>(word[0]))) {
        *key = std::toupper(static_cast<unsigned char>(word[0]));
        return true;
    }
    for (const KeyName& name : kKeyNames)
        if (word == name.name) {
            *key = name.key;
            return true;
        }
    std::int64_t number = 0;
    // A lone "f" has already been taken as the letter. The function keys have consecutive codes,
    // so f5 becomes VK_F1 + 4.
    if (word.size() >= 2 && word[0] == 'f' && ParseNumber(word.substr(1), 1, 12, &number)) {
        *key = VK_F1 + static_cast<int>(number) - 1;
        return true;
    }
    if (ParseNumber(word, 1, 254, &number)) {
        *key = static_cast<int>(number);
        return true;
    }
    return false;
}

// Matches the exact spelling, case included, unlike ParseKey. *kind is left alone when nothing
// matches.
bool ParseAnswerKind(const std::string& word, AnswerKind* kind)
{
    static constexpr std::pair<const char*, AnswerKind> kKinds[] = {
        {"message", AnswerKind::Message}, {"menu", AnswerKind::Menu},
        {"dialog", AnswerKind::Dialog},   {"file", AnswerKind::File},
        {"colour", AnswerKind::Colour},   {"print", AnswerKind::Print},
    };
    for (const auto& [name, value] : kKinds)
        if (word == name) {
            *kind = value;
            return true;
        }
    return false;
}

// One line that is not blank or a comment; false with *why.
bool ParseLine(const std::vector<std::string>& w, Line* line, std::string* why)
{
    const std::string& verb = w[0];
    // Needs at least one word; ParseScript skips blank lines before calling. Arguments start at
    // w[1], so args is also the index of the last one.
    const std::size_t args = w.size() - 1;
    auto arity = [&](std::size_t low, std::size_t high) {
        if (args >= low && args <= high)
            return true;
        *why = verb + " takes " +
               (low == high ? std::to_string(low) : std::to_string(low) + " to " + std::to_string(high)) +
               (high == 1 && low == 1 ? " argument" : " arguments");
        return false;
    };
    // Reads w[index] without a bounds check, so the callers put arity first and rely on && to stop
    // before a missing word is read.
    auto number = [&](std::size_t index, std::int64_t low, std::int64_t high, std::int64_t* out,
                      const char* what) {
        if (ParseNumber(w[index], low, high, out))
            return true;
        *why = std::string(what) + " must be a number from " + std::to_string(low) + " to " +
               std::to_string(high) + ", not \"" + w[index] + "\"";
        return false;
    };
    if (verb == "command") {
        line->op = Op::Command;
        return arity(1, 1) && number(1, 1, 0xFFFF, &line->value, "the command id");
    }
    if (verb == "key") {
        line->op = Op::Key;
        if (!arity(1, 1))
            return false;
        int key = 0;
        if (!ParseKey(w[1], &key, &line->modifiers)) {
            *why = "\"" + w[1] + "\" names no key";
            return false;
        }
        line->value = key;
        return true;
    }
    if (verb == "ime") {
        line->op = Op::Ime;
        if (args == 0) {
            *why = "ime takes the text to commit";
            return false;
        }
        // The text is taken from the raw line, not from the words, so blanks inside it survive.
        // The search starts behind the verb because the text may also occur in it: for "ime e", a
        // search from the start would hit the last letter of "ime".
        const std::size_t at = line->text.find(w[1], line->text.find(verb) + verb.size());
        line->path = line->text.substr(at);
        line->path.erase(line->path.find_last_not_of(" \t\r") + 1);
        return true;
    }
    if (verb == "click" || verb == "move") {
        line->op = verb == "click" ? Op::Click : Op::Move;
        // Only click may have a third argument. The coordinates are held to the signed 16-bit
        // range, and negative ones are accepted.
        if (!arity(2, verb == "click" ? 3 : 2) ||
            !number(1, -32768, 32767, &line->x, "the x coordinate") ||
            !number(2, -32768, 32767, &line->y, "the y coordinate"))
            return false;
        // Without a third word the button keeps Line's default, the left one.
        if (args == 3) {
            if (w[3] == "left")
                line->button = Button::Left;
            else if (w[3] == "right")
                line->button = Button::Right;
            else if (w[3] == "middle")
                line->button = Button::Middle;
            else {
                *why = "the button is left, right or middle, not \"" + w[3] + "\"";
                return false;
            }
        }
        return true;
    }
    if (verb == "drag") {
        line->op = Op::Drag;
        if (!arity(4, 5) || !number(1, -32768, 32767, &line->x, "the x coordinate") ||
            !number(2, -32768, 32767, &line->y, "the y coordinate") ||
            !number(3, -32768, 32767, &line->x2, "the x coordinate") ||
            !number(4, -32768, 32767, &line->y2, "the y coordinate"))
            return false;
        // One modifier at most, assigned rather than combined; without the fifth word it stays 0.
        if (args == 5) {
            if (w[5] == "shift")
                line->modifiers = lc::win::kModShift;
            else if (w[5] == "ctrl")
                line->modifiers = lc::win::kModControl;
            else if (w[5] == "alt")
                line->modifiers = lc::win::kModAlt;
            else {
                *why = "the key held is shift, ctrl or alt, not \"" + w[5] + "\"";
                return false;
            }
        }
        return true;
    }
    if (verb == "hold") {
        line->op = Op::Hold;
        // Zero is allowed, and the ceiling is ten minutes; wait below goes up to 24 hours.
        return arity(1, 1) && number(1, 0, 600'000, &line->value, "the milliseconds");
    }
    if (verb == "wait") {
        line->op = Op::Wait;
        return arity(1, 1) && number(1, 0, 86'400'000, &line->value, "the milliseconds");
    }
    if (verb == "answer") {
        line->op = Op::Answer;
        // Tested ahead of arity, since a path with blanks splits into several words. A second word
        // made up of digits and minus signs only, as in "answer file 1", falls through and is read
        // as a numeric answer.
        if (w.size() >= 3 && w[1] == "file" && w[2].find_first_not_of("-0123456789") != std::string::npos) {
            // A path, spaces and all: the rest of the line.
            line->answer = AnswerKind::File;
            const std::size_t at = line->text.find(w[2]);
            line->path = line->text.substr(at);
            line->path.erase(line->path.find_last_not_of(" \t\r") + 1);
            return true;
        }
        // A dialog takes its answer plus up to 16 items, 18 arguments in all; the other kinds take
        // exactly two. The size test guards w[1] when "answer" stands alone.
        if (!arity(2, w.size() >= 2 && w[1] == "dialog" ? 2 + kMaxDialogItems : 2))
            return false;
        if (!ParseAnswerKind(w[1], &line->answer)) {
            *why = "answer takes message, menu, dialog, file, colour or print, not \"" + w[1] + "\"";
            return false;
        }
        // A dialog's items filled in before the answer's button is pressed: ITEM=TEXT, or
        // ITEM=on / ITEM=off for a check box.
        for (std::size_t i = 3; i < w.size(); ++i) {
            // The first equals sign splits the word, so 3=a=b gives item 3 the text "a=b", and 3=
            // gives it an empty text. For a text with blanks the quotes go round the whole word:
            // "3=a b".
            const std::size_t eq = w[i].find('=');
            std::int64_t item = 0;
            const std::string id = eq == std::string::npos ? std::string() : w[i].substr(0, eq);
            // The order of these tests matters: std::stoll runs only on one to five digits, so it
            // can neither throw nor overflow. A word without an equals sign has an empty id and
            // stops here, before eq + 1 is used below.
            if (id.empty() || id.size() > 5 || id.find_first_not_of("0123456789") != std::string::npos ||
                (item = std::stoll(id)) < 1 || item > 0xFFFF) {
                *why = "a dialog item is written ITEM=TEXT with an item number 1-65535, not \"" + w[i] + "\"";
                return false;
            }
            line->items.emplace_back(static_cast<int>(item), w[i].substr(eq + 1));
        }
        return number(2, -2147483648LL, 2147483647LL, &line->value, "the answer");
    }
    if (verb == "await") {
        line->op = Op::Await;
        // The message number takes up value, so the time limit goes in x.
        return arity(2, 2) && number(1, 0, 0xFFFF, &line->value, "the message number") &&
               number(2, 0, 600'000, &line->x, "the milliseconds");
    }
    if (verb == "screenshot") {
        line->op = Op::Screenshot;
        if (!arity(1, 2))
            return false;
        line->path = w[1];
        if (args == 2)
            line->window = w[2];
        // A quoted empty word passes the argument count, so the path has to be checked separately.
        if (line->path.empty()) {
            *why = "the screenshot needs a file path";
            return false;
        }
        return true;
    }
    if (verb == "script") {
        line->op = Op::Script;
        if (args == 0) {
            *why = "script takes the path of a script file";
            return false;
        }
        // Same rest-of-line rule as for ime: the path keeps its inner blanks and loses trailing
        // ones. Whether the file exists isn't checked here.
        const std::size_t at = line->text.find(w[1], line->text.find(verb) + verb.size());
        line->path = line->text.substr(at);
        line->path.erase(line->path.find_last_not_of(" \t\r") + 1);
        return true;
    }
    if (verb == "windows" || verb == "quit") {
        line->op = verb == "windows" ? Op::Windows : Op::Quit;
        return arity(0, 0);
    }
    *why = "unknown command \"" + verb + "\"";
    return false;
}

}  // namespace

// Stops at the first bad line and drops the lines already parsed. An error line of 0 means
// success, which is how a caller tells an empty script from a failed one.
std::vector<Line> ParseScript(std::string_view text, ParseError* error)
{
    *error = ParseError{};
    std::vector<Line> lines;
    int number = 0;
    std::size_t at = 0;
    // With <=, empty text still gets one pass, as does the empty piece behind a final newline;
    // both are skipped as blank. After the last piece, at is text.size() + 1, which ends the loop
    // even when that piece is a comment.
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view raw = text.substr(at, end - at);
        at = end + 1;
        // Counted before anything is skipped, so blank lines and comments keep the numbers in step
        // with the script file.
        ++number;
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        if (raw.find('\0') != std::string_view::npos) {
            *error = ParseError{number, "the line holds a NUL byte"};
            return {};
        }
        std::vector<std::string> words;
        std::string why;
        if (!SplitWords(raw, &words, &why)) {
            *error = ParseError{number, why};
            return {};
        }
        if (words.empty() || words[0][0] == '#')
            continue;
        Line line;
        line.number = number;
        // Has to be set before ParseLine, which searches it for the rest-of-line arguments.
        line.text = std::string(raw);
        if (!ParseLine(words, &line, &why)) {
            *error = ParseError{number, why};
            return {};
        }
        lines.push_back(std::move(line));
        if (end == text.size())
            break;
    }
    return lines;
}

}  // namespace lcdrive
