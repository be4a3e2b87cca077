// Compiled copies of hyphenation pattern files, kept in the user's cache folder: the pattern
// engine's trie as it stands after the engine read the file, written once, so that the next
// process reads the states instead of building them again (the German patterns take
// seconds to build and milliseconds to read).
//
// A copy names the pattern file it was made from (its path, size and modification time) and
// carries a checksum of its body. A copy of another file or of another state of the file,
// a truncated or damaged one, and one whose states point outside themselves are refused:
// the caller builds from the pattern file and writes the copy again.
//
//   SourceStamp source;
//   if (!StampOf(path, &source)) ...                       // no pattern file
//   std::unique_ptr<CompiledPatterns> compiled = ReadCompiledPatterns(copyPath, source);
//   if (!compiled) { dict = hnj_hyphen_load(path); WriteCompiledPatterns(*dict, source, copyPath); }
#pragma once

#include "platform/base/ErrCode.h"

#include <hyphen.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lc::ling {

// What a copy is checked against: the pattern file's path, size and modification time.
struct SourceStamp {
    std::string path;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
};

// False when the file cannot be examined.
[[nodiscard]] bool StampOf(const std::string& path, SourceStamp* out);

// The levels of a pattern engine read from a compiled copy, in memory owned here (never
// handed to hnj_hyphen_free); Dict() answers the first level, which leads to the others.
class CompiledPatterns {
public:
    struct Level {
        HyphenDict dict{};
        std::vector<HyphenState> states;
        std::vector<HyphenTrans> trans;
        std::vector<char> strings;    // the match and replacement strings, NUL-terminated
        std::vector<char> nohyphen;   // nohyphenl NUL-terminated strings
    };

    HyphenDict* Dict() { return m_levels.empty() ? nullptr : &m_levels.front()->dict; }
    // Each level stays where it was made: the one before points at it.
    std::vector<std::unique_ptr<Level>>& Levels() { return m_levels; }

private:
    std::vector<std::unique_ptr<Level>> m_levels;
};

// The copy at `path` when it is a sound copy of `source`; null otherwise.
[[nodiscard]] std::unique_ptr<CompiledPatterns> ReadCompiledPatterns(const std::string& path,
                                                                     const SourceStamp& source);

// Writes the copy of `dict` (every level) made from `source` to `path`, whole or not at all
// (the folder is made when missing). The DurableWrite codes on failure.
[[nodiscard]] ErrCode WriteCompiledPatterns(const HyphenDict& dict, const SourceStamp& source,
                                            const std::string& path);

}  // namespace lc::ling
