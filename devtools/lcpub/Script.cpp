/*
 * Turns the text of a script into commands that are ready to run, before the first of them runs.
 * ParseScript cuts the text into lines, SplitWords cuts a line into words, and ParseCommand
 * chooses the grammar by the first word, passing longer operand lists to ParseShape, ParseResize,
 * ParseColour and ParsePrintChoices. The helpers share one contract: true with the fields of the
 * command filled, or false with a message for the user. What depends on the open publication, such
 * as whether an object number or a colour name exists, is not tested here but left to the code
 * that runs the command.
 */
#include "devtools/lcpub/Script.h"

#include "store/services/ConvertServices.h"

#include "platform/memory/FileSpec.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <filesystem>
#include <optional>
#include <system_error>

namespace {

// Bounds the new command's page count; place columns=N goes through the same test before its own
// lower limit of 20.
constexpr std::int16_t kMostPages = 999;

// White space inside one line; the newline is absent because ParseScript has already cut the text
// there.
bool IsSpace(char c)
{
    // The carriage return counts as white space, so a script with CR LF line ends parses like one
    // with bare newlines.
    return c == ' ' || c == '\t' || c == '\r';
}

// Narrows the view from both ends without copying, so the result points into the caller's text and
// is valid as long as that text is.
std::string_view Trim(std::string_view text)
{
    // The empty test comes first because front() and back() need at least one character; a line of
    // blanks shrinks to an empty view.
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// The words of a line; a word in double quotes may hold white space. False for an unterminated
// quote.
bool SplitWords(std::string_view line, std::vector<std::string>* words)
{
    std::size_t at = 0;
    while (at < line.size()) {
        if (IsSpace(line[at])) {
            ++at;
            continue;
        }
        // A quote opens a quoted word only where a word begins. The whole of "colour=Sky Blue" in
        // quotes is one word, while colour="Sky Blue" falls apart into colour="Sky and Blue".
        if (line[at] == '"') {
            const std::size_t end = line.find('"', at + 1);
            if (end == std::string_view::npos)
                return false;
            // The quotes themselves are dropped, and two quotes side by side give an empty word,
            // which MakePath and ParseColour refuse. There is no escape for a quote inside a
            // quoted word.
            words->emplace_back(line.substr(at + 1, end - at - 1));
            // Scanning goes on right behind the closing quote, so text that touches it starts a
            // new word: "a"b gives a and b.
            at = end + 1;
            continue;
        }
        // An unquoted word runs to the next white space; a quote in the middle of it is an
        // ordinary character.
        std::size_t end = at;
        while (end < line.size() && !IsSpace(line[end]))
            ++end;
        words->emplace_back(line.substr(at, end - at));
        at = end;
    }
    return true;
}

// A whole number from 1 to 999, or nothing. The number must take up the whole word, so 12x, 1.5,
// +3 and an empty word are refused.
std::optional<std::int16_t> ParsePages(const std::string& word)
{
    int value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // from_chars stops at the first character it cannot use and still reports success; comparing
    // end with the end of the word is what refuses 12x.
    if (error != std::errc{} || end != word.data() + word.size() || value < 1 ||
        value > kMostPages)
        return std::nullopt;
    return static_cast<std::int16_t>(value);
}

// A decimal number that takes up the whole word, or nothing; the ranges are left to the callers.
// from_chars ignores the locale, so the decimal sign is a point whatever the system's settings
// are.
std::optional<double> ParseNumber(const std::string& word)
{
    double value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc{} || end != word.data() + word.size())
        return std::nullopt;
    return value;
}

// Shared by the usage message for a missing path and by the message for a bad option, so a new
// print option has to be added here as well as in ParsePrintChoices.
constexpr const char* kPrintUsage =
    "print PATH [pages=R] [odd|even] [twosided] [copies=N] [thumbnails=N] [tile] [marks] "
    "[separations[=printer|=spots]] [negative] [mode=0|2|4]";

// The options after a print command's path.
bool ParsePrintChoices(const std::vector<std::string>& words, PrintChoices* choices,
                       std::string* message)
{
    // Words 0 and 1 are the verb and the path, so the options start at 2. A repeated option with a
    // value replaces the earlier one.
    for (std::size_t i = 2; i < words.size(); ++i) {
        const std::string& word = words[i];
        const auto eq = word.find('=');
        const std::string key = word.substr(0, eq);
        // An option without an equals sign has an empty value, which ParseNumber refuses; the
        // numeric branches below therefore cannot match a bare copies or mode.
        const std::string value = eq == std::string::npos ? "" : word.substr(eq + 1);
        const std::optional<double> number = ParseNumber(value);
        // Whole numbers may be written with a fraction of zero: copies=2.0 counts as 2, copies=2.5
        // falls through to the error.
        const bool whole = number && *number == static_cast<int>(*number);
        // The flags must stand bare. odd=1 does not match here, finds no other branch and is
        // reported as a bad option.
        if (eq == std::string::npos && (key == "odd" || key == "even" || key == "twosided" ||
                                        key == "tile" || key == "marks" ||
                                        key == "separations" || key == "negative")) {
            (key == "odd" ? choices->odd : key == "even" ? choices->even
             : key == "twosided" ? choices->twoSided : key == "tile" ? choices->tile
             : key == "marks" ? choices->marks : key == "negative" ? choices->negative
             : choices->separations) = true;
        } else if (key == "separations" && value == "printer") {
            // Leaves the separations flag alone: plates made by the printer and plates made on the
            // host are two different settings of the job.
            choices->printerSeparations = true;
        } else if (key == "separations" && value == "spots") {
            // The spot plates are a form of host separation, so both flags are set;
            // ApplyPrintChoices looks at spotPlatesOnly only within the separations case.
            choices->separations = choices->spotPlatesOnly = true;
        } else if (key == "pages" && !value.empty() && value.size() <= 63) {
            choices->pages = value;
        } else if ((key == "copies" || key == "thumbnails") && whole && *number >= 1 &&
                   *number <= 999) {
            (key == "copies" ? choices->copies : choices->thumbnails) =
                static_cast<std::int16_t>(*number);
        } else if (key == "mode" && whole && (*number == 0 || *number == 2 || *number == 4)) {
            choices->mode = static_cast<std::int16_t>(*number);
        } else {
            *message = "bad print option " + word + " (usage: " + kPrintUsage + ")";
            return false;
        }
    }
    // Tested after the loop, so the clash is found in whichever order the two words were given.
    if (choices->odd && choices->even) {
        *message = "print takes odd or even, not both";
        return false;
    }
    return true;
}

// The operands of a shape command: KIND X Y W H [OPTION...].
bool ParseShape(const std::vector<std::string>& words, ScriptCommand* command,
                std::string* message)
{
    static const char* const kKinds[] = {"box", "rbox", "ellipse", "polygon", "line"};
    static const char* const kOptions[] = {"weight", "style", "fill", "colour", "tint",
                                           "corner", "sides", "inset", "wrap"};
    // The verb, the kind and four bounds make six words; whatever follows is an option.
    if (words.size() < 6) {
        *message = "expected shape KIND X Y W H [OPTION...]";
        return false;
    }
    command->shapeKind = words[1];
    if (std::find(std::begin(kKinds), std::end(kKinds), words[1]) == std::end(kKinds)) {
        *message = "the kind must be box, rbox, ellipse, polygon or line: " + words[1];
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        const std::optional<double> v = ParseNumber(words[2 + i]);
        // The same limits hold for X, Y, W and H. A negative width or height is accepted, which
        // lets a line run to the left or upwards.
        if (!v || *v < -1000 || *v > 1600) {
            *message = "a bound must be a number of points from -1000 to 1600: " + words[2 + i];
            return false;
        }
        command->shapeBounds[i] = *v;
    }
    for (std::size_t i = 6; i < words.size(); ++i) {
        const std::string& word = words[i];
        // The two options without a value are stored with the value 1, so that HasOption finds
        // them like the others.
        if (word == "mask" || word == "frame") {
            command->shapeOptions.emplace_back(word, 1);
            continue;
        }
        const std::size_t eq = word.find('=');
        const std::string name = word.substr(0, eq);
        // colour= takes a number or a name. colour=3 goes on to the numeric options, colour=Sky is
        // kept as a name for the runner to look up, and colour= with nothing after it ends in the
        // error below.
        if (name == "colour" && eq != std::string::npos && eq + 1 < word.size() &&
            !ParseNumber(word.substr(eq + 1))) {
            command->shapeColourName = word.substr(eq + 1);
            continue;
        }
        const std::optional<double> v =
            eq == std::string::npos ? std::nullopt : ParseNumber(word.substr(eq + 1));
        // The general range is 0 to 1000; narrower limits, such as 100 for tint or 255 for fields
        // of one byte, are applied when the shape is made. No negative value gets through, and
        // HasOption relies on that.
        if (std::find(std::begin(kOptions), std::end(kOptions), name) == std::end(kOptions) ||
            !v || *v < 0 || *v > 1000) {
            *message = "an option is mask, frame or NAME=VALUE (weight, style, fill, colour, tint, "
                       "corner, sides, inset, wrap; a value from 0 to 1000): " + word;
            return false;
        }
        if (name == "wrap" && *v != 1 && *v != 2 && *v != 4 && *v != 8) {
            *message = "the text-flow mode of wrap= is 1, 2, 4 or 8: " + word;
            return false;
        }
        // Options are appended in the order given, and OptionOf returns the first match, so the
        // first of two equal names counts.
        command->shapeOptions.emplace_back(name, *v);
    }
    return true;
}

// The operands of a resize command: N HANDLE DX DY.
bool ParseResize(const std::vector<std::string>& words, ScriptCommand* command,
                 std::string* message)
{
    struct Handle {
        const char* word;
        std::int16_t code;
    };
    // The codes of tools/ToolTransformCodes.h.
    static const Handle kHandles[] = {
        {"topleft", 0},     {"top", 2},     {"topright", 4},     {"left", 16},   {"right", 20},
        {"bottomleft", 32}, {"bottom", 34}, {"bottomright", 36}, {"centre", 38},
    };
    if (words.size() != 5) {
        *message = "expected resize N HANDLE DX DY";
        return false;
    }
    // The page's object count is unknown while parsing, so the number is tested only for being 1
    // or more; RunResize tests the upper end.
    int object = 0;
    const std::string& n = words[1];
    const auto [end, error] = std::from_chars(n.data(), n.data() + n.size(), object);
    if (error != std::errc{} || end != n.data() + n.size() || object < 1) {
        *message = "the object number must be a whole number from 1: " + n;
        return false;
    }
    command->object = object;
    const Handle* handle = nullptr;
    for (const Handle& h : kHandles)
        if (words[2] == h.word)
            handle = &h;
    if (!handle) {
        *message = "the handle must be topleft, top, topright, left, right, bottomleft, bottom, "
                   "bottomright or centre: " + words[2];
        return false;
    }
    command->handle = handle->code;
    for (int i = 0; i < 2; ++i) {
        const std::optional<double> v = ParseNumber(words[3 + i]);
        // The movement is signed. At the limit, 3200 points are 64000 twips, which is why
        // RunResize passes movements on in 32 bits.
        if (!v || *v < -3200 || *v > 3200) {
            *message = "a movement must be a number of points from -3200 to 3200: " + words[3 + i];
            return false;
        }
        command->move[i] = *v;
    }
    return true;
}

// The operands of a colour command: NAME cmyk C M Y K | NAME spot C M Y K | NAME rgb R G B |
// NAME lab L A B (spot: a spot colour given by its CMYK).
bool ParseColour(const std::vector<std::string>& words, ScriptCommand* command,
                 std::string* message)
{
    // One row for each colour model: its word, how many values follow, and the range of each. The
    // checks below read the row, so a model with up to four values needs no new test here.
    struct Model {
        const char* word;
        std::size_t values;
        double low[4];
        double high[4];
    };
    static const Model kModels[] = {
        {"cmyk", 4, {0, 0, 0, 0}, {100, 100, 100, 100}},
        {"spot", 4, {0, 0, 0, 0}, {100, 100, 100, 100}},
        {"rgb", 3, {0, 0, 0}, {255, 255, 255}},
        {"lab", 3, {0, -128, -128}, {100, 127, 127}},
    };
    const char* form = "expected colour NAME cmyk C M Y K | spot C M Y K | rgb R G B | lab L A B";
    if (words.size() < 3) {
        *message = form;
        return false;
    }
    const Model* model = nullptr;
    for (const Model& m : kModels)
        if (words[2] == m.word)
            model = &m;
    // colour Sky cmyk 100 20 0 0 has seven words, three before the values and four values. A value
    // too many or too few gets the usage text.
    if (!model || words.size() != 3 + model->values) {
        *message = form;
        return false;
    }
    if (words[1].empty() || words[1].size() > 31) {
        *message = "a colour name has 1 to 31 characters: " + words[1];
        return false;
    }
    command->colourName = words[1];
    command->colourModel = model->word;
    for (std::size_t i = 0; i < model->values; ++i) {
        const std::optional<double> v = ParseNumber(words[3 + i]);
        // Fractions are accepted within the range of the value's own position: in lab the first
        // value runs from 0 to 100, the other two from -128 to 127.
        if (!v || *v < model->low[i] || *v > model->high[i]) {
            *message = "a " + std::string(model->word) + " value must be a number from " +
                       std::to_string(static_cast<int>(model->low[i])) + " to " +
                       std::to_string(static_cast<int>(model->high[i])) + ": " + words[3 + i];
            return false;
        }
        command->colourValues[i] = *v;
    }
    return true;
}

// Cancel is an answer to the close question but not to the revert question, so cancelToo makes
// revert cancel a usage error.
std::optional<ScriptAnswer> ParseAnswer(const std::string& word, bool cancelToo)
{
    if (word == "yes")
        return ScriptAnswer::Yes;
    if (word == "no")
        return ScriptAnswer::No;
    if (cancelToo && word == "cancel")
        return ScriptAnswer::Cancel;
    return std::nullopt;
}

// The path as a _FILESPEC holds it: absolute, and short enough for its 260 bytes with the NUL.
bool MakePath(const std::string& word, std::string* path, std::string* message)
{
    if (word.empty()) {
        *message = "an empty path";
        return false;
    }
    std::error_code error;
    // Made absolute against the folder current at parsing time, so a later change of folder does
    // not redirect the command. Only the spelling of the path is handled; whether the file exists
    // is not looked at.
    const std::filesystem::path absolute = std::filesystem::absolute(word, error);
    if (error) {
        *message = "cannot make " + word + " an absolute path: " + error.message();
        return false;
    }
    *path = absolute.lexically_normal().string();
    // A path as long as the buffer is refused as well, since its last byte is needed for the NUL.
    if (path->size() >= kFileSpecPathSize) {
        *message = "the path is longer than " + std::to_string(kFileSpecPathSize - 1) +
                   " bytes: " + *path;
        return false;
    }
    return true;
}

// One command from its words (at least one); false with *message saying what is wrong.
bool ParseCommand(const std::vector<std::string>& words, ScriptCommand* command,
                  std::string* message)
{
    const std::string& verb = words[0];
    const std::size_t operands = words.size() - 1;
    // Always returns false, so that a branch can set the message and leave in one return
    // statement.
    auto usage = [&](const char* form) {
        *message = std::string("expected ") + form;
        return false;
    };
    if (verb == "new") {
        command->verb = ScriptVerb::New;
        if (operands > 1)
            return usage("new [PAGES]");
        if (operands == 1) {
            const std::optional<std::int16_t> pages = ParsePages(words[1]);
            if (!pages) {
                *message = "the page count must be a number from 1 to 999: " + words[1];
                return false;
            }
            // Without an operand, pages keeps its 0, which stands for the number Document Setup
            // proposes.
            command->pages = *pages;
        }
        return true;
    }
    if (verb == "open") {
        command->verb = ScriptVerb::Open;
        if (operands < 1 || operands > 2 || (operands == 2 && words[2] != "copy"))
            return usage("open PATH [copy]");
        command->asCopy = operands == 2;
        return MakePath(words[1], &command->path, message);
    }
    if (verb == "save" || verb == "saveas") {
        const bool saveAs = verb == "saveas";
        command->verb = saveAs ? ScriptVerb::SaveAs : ScriptVerb::Save;
        const char* form =
            saveAs ? "saveas PATH [template|lc6|lc6plain|plain]" : "save [PATH [template]]";
        // save may stand alone, saveas needs a path; neither takes more than two operands.
        if ((saveAs && operands < 1) || operands > 2)
            return usage(form);
        if (operands == 2) {
            struct Form {
                const char* word;
                std::uint16_t bits;
            };
            constexpr Form kOlderForms[] = {{"lc6", kSaveAsRequestVariant60},
                                            {"lc6plain", kSaveAsRequestPlain60},
                                            {"plain", kSaveAsRequestPlainCurrent}};
            command->asTemplate = words[2] == "template";
            // The older forms belong to saveas alone. For save x.pub lc6 no row matches, olderForm
            // stays 0 and the test below answers with the usage text.
            for (const Form& older : kOlderForms)
                if (saveAs && words[2] == older.word)
                    command->olderForm = older.bits;
            if (!command->asTemplate && command->olderForm == 0)
                return usage(form);
        }
        // A bare save succeeds with an empty path; RunSave passes that on as having no name to
        // give.
        return operands == 0 || MakePath(words[1], &command->path, message);
    }
    if (verb == "revert" || verb == "close") {
        const bool close = verb == "close";
        command->verb = close ? ScriptVerb::Close : ScriptVerb::Revert;
        const char* form = close ? "close [yes|no|cancel]" : "revert [yes|no]";
        if (operands > 1)
            return usage(form);
        if (operands == 1) {
            const std::optional<ScriptAnswer> answer = ParseAnswer(words[1], close);
            if (!answer)
                return usage(form);
            command->answer = *answer;
        }
        return true;
    }
    if (verb == "place") {
        command->verb = ScriptVerb::Place;
        // The prefix columns= has eight characters, so substr(8) is the number: columns=3 gives 3.
        // A second operand of another form falls to the else branch and its usage text.
        if (operands == 2 && words[2].rfind("columns=", 0) == 0) {
            const std::optional<std::int16_t> n = ParsePages(words[2].substr(8));
            if (!n || *n > 20)
                return usage("place PATH [columns=1-20]");
            command->placeColumns = *n;
        } else if (operands != 1) {
            return usage("place PATH [columns=N]");
        }
        return MakePath(words[1], &command->path, message);
    }
    if (verb == "object") {
        command->verb = ScriptVerb::Object;
        if (operands < 1 || operands > 2 || (operands == 2 && words[2] != "link"))
            return usage("object PATH [link]");
        command->linked = operands == 2;
        return MakePath(words[1], &command->path, message);
    }
    if (verb == "verb") {
        command->verb = ScriptVerb::Verb;
        int n = 0;
        // With a wrong number of operands w is an empty string, so words[1] is not read when it
        // does not exist; binding to the reference keeps that string alive.
        const std::string& w = operands == 1 ? words[1] : std::string();
        const auto [end, error] = std::from_chars(w.data(), w.data() + w.size(), n);
        if (operands != 1 || error != std::errc{} || end != w.data() + w.size() || n < 1)
            return usage("verb N (an object number from 1)");
        command->object = n;
        return true;
    }
    if (verb == "export") {
        command->verb = ScriptVerb::Export;
        if (operands != 1)
            return usage("export PATH");
        return MakePath(words[1], &command->path, message);
    }
    if (verb == "changeall") {
        command->verb = ScriptVerb::ChangeAll;
        if (operands != 2)
            return usage("changeall FIND CHANGE");
        command->findText = words[1];
        command->changeText = words[2];
        return true;
    }
    if (verb == "shape") {
        command->verb = ScriptVerb::Shape;
        return ParseShape(words, command, message);
    }
    if (verb == "link") {
        command->verb = ScriptVerb::Link;
        // Zero marks an operand as missing or bad. With a wrong number of operands nothing below
        // replaces the zeros, and the usage text is given.
        int numbers[2] = {0, 0};
        // A colon in the first operand tells a URL from an object number.
        if (operands == 2 && words[1].find(':') != std::string::npos) {
            // link URL M: the object's hyperlink leads to a URL destination.
            command->url = words[1];
            // -1 is neither 0 nor a possible object number, so the test below lets it pass: link
            // a:b 3 ends with -1 and 3, link 2 5 with 2 and 5.
            numbers[0] = -1;
        }
        for (int i = command->url.empty() ? 0 : 1; i < 2 && operands == 2; ++i) {
            const std::string& n = words[1 + i];
            const auto [end, error] = std::from_chars(n.data(), n.data() + n.size(), numbers[i]);
            // from_chars leaves 3 in the slot for 3x, so a bad operand is set back to 0
            // explicitly.
            if (error != std::errc{} || end != n.data() + n.size() || numbers[i] < 1)
                numbers[i] = 0;
        }
        if (numbers[0] == 0 || numbers[1] == 0 || numbers[0] == numbers[1])
            return usage("link N M (two different object numbers from 1) or link URL M");
        command->object = numbers[0];
        command->linkObject = numbers[1];
        return true;
    }
    if (verb == "links") {
        command->verb = ScriptVerb::Links;
        return operands == 0 || usage("links");
    }
    if (verb == "resize") {
        command->verb = ScriptVerb::Resize;
        return ParseResize(words, command, message);
    }
    if (verb == "colour") {
        command->verb = ScriptVerb::Colour;
        return ParseColour(words, command, message);
    }
    if (verb == "render") {
        command->verb = ScriptVerb::Render;
        if (operands < 1 || operands > 2)
            return usage("render PATH [PERCENT]");
        if (operands == 2) {
            const std::optional<double> v = ParseNumber(words[2]);
            // Stored as a whole number, so 150.5 is refused rather than rounded; 150.0 passes.
            if (!v || *v < 25 || *v > 800 || *v != static_cast<int>(*v)) {
                *message = "the percent must be a whole number from 25 to 800: " + words[2];
                return false;
            }
            command->percent = static_cast<std::int16_t>(*v);
        }
        return MakePath(words[1], &command->path, message);
    }
    if (verb == "print") {
        command->verb = ScriptVerb::Print;
        if (operands < 1)
            return usage(kPrintUsage);
        // The options are parsed first, so with both a bad option and a bad path the message is
        // about the option.
        return ParsePrintChoices(words, &command->print, message) &&
               MakePath(words[1], &command->path, message);
    }
    if (verb == "box" || verb == "list") {
        command->verb = verb == "box" ? ScriptVerb::Box : ScriptVerb::List;
        if (operands != 0)
            return usage(verb == "box" ? "box" : "list");
        return true;
    }
    *message = "unknown command " + verb +
                " (new, open, save, saveas, revert, close, box, place, export, changeall, list, shape, "
               "resize, colour, render, print)";
    return false;
}

}  // namespace

// Stops at the first bad line. On success *error is left as the caller gave it; on failure the
// commands already parsed are dropped, so a script with a mistake in its last line does nothing at
// all.
bool ParseScript(std::string_view text, std::vector<ScriptCommand>* commands,
                 ScriptError* error)
{
    commands->clear();
    int number = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        // Blank and comment lines are counted too, which keeps the number equal to the one an
        // editor shows.
        ++number;
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = Trim(text.substr(at, end - at));
        // Behind the newline. For a last line without one this goes one past the end of the text,
        // which ends the loop.
        at = end + 1;
        // A # marks a comment only as the first character after trimming; further along a line it
        // is part of a word. Since the line is not empty, SplitWords yields at least one word, as
        // ParseCommand requires.
        if (line.empty() || line.front() == '#')
            continue;
        std::vector<std::string> words;
        ScriptCommand command;
        std::string message;
        if (!SplitWords(line, &words)) {
            message = "a quote is not closed";
        } else if (ParseCommand(words, &command, &message)) {
            // Kept for the messages and the echo of the command at run time, where the script's
            // text is no longer at hand.
            command.line = number;
            command.text = std::string(line);
            commands->push_back(std::move(command));
            continue;
        }
        commands->clear();
        *error = ScriptError{number, std::move(message)};
        return false;
    }
    return true;
}
