#include "palettes/UniqueNamer.h"

#include "foundation/ResourceStrings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

bool EndsWith(const std::string& name, const std::string& tail)
{
    return name.size() >= tail.size() &&
           name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

// The numbers stay far below where adding one could overflow.
constexpr long kMaxNumber = 999999999;

constexpr const char* kDefaultMarker = " copy";

}  // namespace

std::string UniqueNamer::NextOffer(const std::string& name, const std::string& marker,
                                   long* counter)
{
    if (name.size() > marker.size()) {
        // "<name><marker>": a space and the counter follow.
        if (!marker.empty() && EndsWith(name, marker))
            return name + " " + std::to_string(*counter);
        // "<name><marker> <digits>": the number after them, one more.
        std::size_t digits = name.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])))
            --digits;
        if (digits < name.size() && digits > 0 && name[digits - 1] == ' ' &&
            EndsWith(name.substr(0, digits - 1), marker)) {
            long n = 0;
            for (std::size_t i = digits; i < name.size(); ++i)
                n = std::min(kMaxNumber, n * 10 + (name[i] - '0'));
            *counter = std::min(kMaxNumber, n + 1);
            return name.substr(0, digits) + std::to_string(*counter);
        }
    }
    return name + marker;
}

int UniqueNamer::MakeUniqueName(char* out, std::size_t size)
{
    char text[kMaxMarker + 1] = {};
    // Without the string the marker is the built-in one: with none, the start name itself
    // would be offered.
    if (lc::GetResString(0, 11324, text, sizeof text) <= 0)
        std::snprintf(text, sizeof text, "%s", kDefaultMarker);
    const std::string marker = text;
    std::string name = m_base ? std::string(m_base, strnlen(m_base, kMaxBaseName)) : std::string();
    long counter = 2;
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        name = NextOffer(name, marker, &counter);
        if (const int answer = IsNameUnused(name.c_str()); answer != 0) {
            if (!out || name.size() >= size)
                return 0;
            std::memcpy(out, name.c_str(), name.size() + 1);
            return answer;
        }
    }
    return 0;
}
