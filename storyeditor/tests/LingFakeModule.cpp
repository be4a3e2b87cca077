// A small engine module for the manager's tests. Its behaviour is read from the file beside
// it, <module path>.conf, one setting a line:
//   languages 30 3 0x4000   three languages 30, 31, 32 with codes 0x4000 + id (all services)
//   services 0x0007         the services of the module and of its languages
//   need 10 0 0 0           the per-language need vector; cost 1
//   enumfail                the language enumeration fails (status 0x7040)
//   version 2               the table's version high half
//   points 0 1 3 200        the hyphenation points every word gets (best choice)
// Loads and terminations are appended to the file named by LC_LING_FAKE_LOG, when set.
// Verification flags "Teh" (10) and a word repeated (5).
#include "storyeditor/LingEngine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The defaults stand for any settings line left out: one language, 30, with code 0x4000 + 30 and
// services 7. The entry point puts a fresh Config in place before reading the file, so neither
// settings nor words carry over from an earlier load.
struct Config {
    std::string path;
    std::int16_t firstId = 30;
    std::int16_t count = 1;
    std::uint16_t codeBase = 0x4000;
    std::uint16_t services = 7;
    std::uint8_t need[4] = {10, 0, 0, 0};
    bool enumFail = false;
    std::uint32_t version = kLingEngineVersion;
    std::vector<int> points;
    std::set<std::string> words;   // the user dictionary
};

// Internal to this library, so copies of the module loaded from different files each have their
// own settings and words.
Config g_config;

// The file is opened for appending and closed again at each call, so several loaded copies can
// share one log. A line is the event, a space and the module's path.
void Log(const char* what)
{
    if (const char* log = std::getenv("LC_LING_FAKE_LOG")) {
        std::ofstream out(log, std::ios::app);
        out << what << ' ' << g_config.path << '\n';
    }
}

void Terminate(std::uintptr_t) { Log("terminate"); }

// Strings go out with their length in the first byte, and the services as two bytes, low byte
// first: 0x0007 becomes 7, 0. The wanted and the minimum need are the same vector.
std::int16_t GetModuleInfo(std::uintptr_t, LingModuleInfo* info)
{
    const char name[] = "Fake engine";
    info->name[0] = sizeof name - 1;
    std::memcpy(info->name + 1, name, sizeof name);
    info->version[0] = 3;
    std::memcpy(info->version + 1, "1.0", 4);
    info->services[0] = static_cast<std::uint8_t>(g_config.services);
    info->services[1] = static_cast<std::uint8_t>(g_config.services >> 8);
    info->cost = 1;
    std::memcpy(info->need, g_config.need, 4);
    std::memcpy(info->minimumNeed, g_config.need, 4);
    return 0;
}

// Where the enumeration stands between calls, counted from the first language.
std::int16_t g_next = 0;
std::int16_t EnumLanguages(std::uintptr_t, std::int16_t first, std::int16_t* id,
                           std::uint16_t* code, std::uint16_t* services)
{
    if (g_config.enumFail)
        return 0x7040;
    // A nonzero first restarts the walk, so the list can be read more than once.
    if (first)
        g_next = 0;
    // The status -2 ends the list. With "languages 30 3" three calls give 30, 31 and 32, and the
    // fourth gives -2.
    if (g_next >= g_config.count)
        return -2;
    *id = static_cast<std::int16_t>(g_config.firstId + g_next++);
    *code = static_cast<std::uint16_t>(g_config.codeBase + *id);
    *services = g_config.services;
    return 0;
}

// The language id itself serves as the handle, and activation passes it on as the instance, so
// closing and deactivating have nothing to free.
std::int16_t OpenService(std::uintptr_t, std::uint16_t, std::int16_t id, std::uint8_t*,
                         std::uintptr_t* handle)
{
    *handle = static_cast<std::uintptr_t>(id);
    return 0;
}
std::int16_t CloseService(std::uintptr_t, std::uint16_t) { return 0; }

// Writes a word and its points as one line of text: "example" with the pair 4, 192 gives
// "example|4:192". The points are byte pairs ended by kLingPointsEnd in the place of a position;
// null means no points.
std::string Key(const void* word, std::int16_t length, const std::uint8_t* points)
{
    std::string key(static_cast<const char*>(word), static_cast<std::size_t>(length));
    for (; points && *points != kLingPointsEnd; points += 2)
        key += "|" + std::to_string(points[0]) + ":" + std::to_string(points[1]);
    return key;
}
// The set keeps words sorted and drops an exact repeat, but the same word with other points is a
// second entry.
std::int16_t AddWord(std::uintptr_t, std::int16_t, const void* word, std::int16_t length,
                     const std::uint8_t* points)
{
    g_config.words.insert(Key(word, length, points));
    return 0;
}
std::int16_t RemoveWord(std::uintptr_t, std::int16_t, const void* word, std::int16_t length)
{
    // A removal is recorded as an entry of its own and the added word stays, so the list shows
    // that the call arrived.
    g_config.words.insert("removed " + Key(word, length, nullptr));
    return 0;
}

std::int16_t Activate(std::uintptr_t open, std::uintptr_t* instance, std::uint32_t* extra)
{
    *instance = open;
    // Null when called through ActivateSpelling, whose signature has no such value. The tests look
    // for the 77 to see that it reaches the caller.
    if (extra)
        *extra = 77;
    return 0;
}
std::int16_t ActivateSpelling(std::uintptr_t open, std::uintptr_t* instance)
{
    return Activate(open, instance, nullptr);
}
std::int16_t Deactivate(std::uintptr_t) { return 0; }

// Ignores the word and gives the configured points unfiltered, even 0 or one past the word's end,
// so that the caller's own range check can be tested.
std::int16_t Hyphenate(std::uintptr_t, std::uint16_t, const void*, std::int16_t,
                       std::uint8_t* points, std::int16_t size)
{
    std::int16_t at = 0;
    for (const int p : g_config.points) {
        // Checked before each pair, so that at least two bytes remain after it and the end mark
        // below has room.
        if (at + 4 > size)
            break;
        points[at++] = static_cast<std::uint8_t>(p);
        points[at++] = kLingPointBest | 1;
    }
    points[at] = kLingPointsEnd;
    return 0;
}

std::string g_lastWord;
// Walks the words from start to last, where last is the final character and not one past it. It
// stops at the first finding, with offset counted from start: "cat sat sat on" gives verdict 5,
// offset 8 and length 3.
std::int32_t Verify(std::uintptr_t, const char* start, const char* last, std::int16_t* offset,
                    std::int16_t* length)
{
    const char* p = start;
    std::string previous;
    while (p <= last) {
        while (p <= last && *p == ' ')
            ++p;
        const char* word = p;
        while (p <= last && *p != ' ')
            ++p;
        // Reached when only spaces were left, so an empty word is not compared.
        if (p == word)
            break;
        const std::string w(word, p);
        *offset = static_cast<std::int16_t>(word - start);
        *length = static_cast<std::int16_t>(p - word);
        if (w == "Teh")
            return kLingVerdictMisspelled;
        // The comparison is exact, so "Sat sat" does not count as a repetition.
        if (w == previous)
            return kLingVerdictRepeated;
        previous = w;
    }
    *offset = 0;
    *length = 0;
    return 0;
}
std::int16_t ResetContext(std::uintptr_t, std::int16_t) { return 0; }
std::int32_t Suggest(std::uintptr_t, const char*, char* buffer, std::int16_t size,
                     std::int16_t* sure)
{
    // "The" and its closing zero take four bytes.
    if (size < 4)
        return 0;
    std::memcpy(buffer, "The", 4);
    *sure = 1;
    return 1;
}

// The entries go by position, and null marks a function this module does not offer. It is not
// const because ReadConfig sets the version.
LingEngineTable g_table = {
    kLingEngineVersion << 16, &Terminate, &GetModuleInfo, &EnumLanguages, nullptr,
    &OpenService, &CloseService, &AddWord, &RemoveWord, nullptr, nullptr,
    &Activate, &Deactivate, &Hyphenate, nullptr, nullptr,
    &ActivateSpelling, &Deactivate, &Verify, &ResetContext, &Suggest,
    nullptr, nullptr, nullptr, nullptr, nullptr,
};

void ReadConfig()
{
    // A file that cannot be opened yields no lines and leaves the defaults in place.
    std::ifstream in(g_config.path + ".conf");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "languages") {
            std::string base;
            words >> g_config.firstId >> g_config.count >> base;
            // The code base is optional and may be written in hex, since stoul with base 0 goes by
            // the prefix.
            if (!base.empty())
                g_config.codeBase = static_cast<std::uint16_t>(std::stoul(base, nullptr, 0));
        } else if (key == "services") {
            std::string value;
            words >> value;
            g_config.services = static_cast<std::uint16_t>(std::stoul(value, nullptr, 0));
        } else if (key == "need") {
            // Numbers missing at the end of the line count as 0.
            for (std::uint8_t& n : g_config.need) {
                int v = 0;
                words >> v;
                n = static_cast<std::uint8_t>(v);
            }
        } else if (key == "enumfail") {
            g_config.enumFail = true;
        } else if (key == "version") {
            words >> g_config.version;
        } else if (key == "points") {
            int p = 0;
            while (words >> p)
                g_config.points.push_back(p);
        }
    }
    // The version sits in the high half, so "version 2" gives 0x20000. It is written at each load,
    // even when the file has no such line.
    g_table.version = g_config.version << 16;
}

}  // namespace

// The fake's user dictionary, for the tests: the words added, "|position:flags" after each.
extern "C" __attribute__((visibility("default"))) const char* LingFakeWords()
{
    // Static, so the returned pointer stays good until the next call or until the library is
    // unloaded.
    static std::string all;
    all.clear();
    for (const std::string& w : g_config.words)
        all += w + "\n";
    return all.c_str();
}

extern "C" __attribute__((visibility("default"))) const LingEngineTable* LingModuleEntry(
    const std::uint8_t* modulePath, const std::uint8_t*, const std::uint8_t*, const std::uint8_t*,
    const std::uint8_t*, std::int16_t, LingReporter, std::uintptr_t* context)
{
    // The order matters: the reset clears the path, ReadConfig needs the path to find the
    // settings, and Log writes it. The path comes with its length in the first byte.
    g_config = Config{};
    g_config.path.assign(reinterpret_cast<const char*>(modulePath + 1), modulePath[0]);
    ReadConfig();
    Log("load");
    *context = 1;
    return &g_table;
}
