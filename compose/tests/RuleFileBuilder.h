// Builds rule-set and spacing-table files (the layout of compose/RuleSets.h) for tests.
//
//   RuleFileBuilder file("Tight", lc::kScriptJapanese);
//   file.classOverrides = {{0x8141, 0x27, 0x27}};
//   const std::vector<std::uint8_t> bytes = file.Build();
#pragma once

#include "compose/RuleSets.h"

#include "platform/base/ByteOrder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Tests fill the public lists and call Build, which writes entries in the given order and without
// checking them against each other.
struct RuleFileBuilder {
    struct CodeEntry {
        std::uint16_t code;
        std::uint8_t a;   // class before, or break flags
        std::uint8_t b;   // class after, or 0
    };
    struct PairTable {
        std::uint16_t classes = 0;
        std::vector<std::uint16_t> matrix;                // classes x classes
        std::vector<std::array<std::int8_t, 8>> triples;  // {min, normal, max, 0} x 2
    };
    struct SpacingEntry {
        std::uint16_t first;
        std::uint16_t last;
        std::uint16_t base;
    };
    struct PairEntry {
        std::uint16_t first;
        std::uint16_t second;
        std::int8_t amount;
        std::int8_t amountOther;
    };

    RuleFileBuilder(std::string setName, std::int16_t setScript)
        : name(std::move(setName)), script(setScript)
    {
    }

    std::string name;
    std::int16_t script;
    std::vector<CodeEntry> classOverrides;
    std::vector<CodeEntry> breaks;
    PairTable pairFirst;
    PairTable pairSecond;
    std::vector<SpacingEntry> spacingEntries;
    std::vector<std::array<std::int8_t, 4>> spacingValues;
    std::vector<PairEntry> pairs;

    // A table whose list is empty, or whose class count is 0, gets no section, and its offset in
    // the zero-filled header stays 0.
    std::vector<std::uint8_t> Build() const
    {
        std::vector<std::uint8_t> out(kRuleFileHeaderSize, 0);
        lc::StoreLE32(out.data(), kRuleFileSignature);
        // At most 63 bytes go into the field at 4 to 67, so the zero fill leaves a terminator even
        // after a longer name.
        std::memcpy(out.data() + 4, name.data(), std::min<std::size_t>(name.size(), 63));
        // Narrowing to 16 bits first stops sign extension: a script of -1 is stored as 0x0000FFFF.
        lc::StoreLE32(out.data() + 68, static_cast<std::uint16_t>(script));
        // Stores the current end of the buffer as a section's start, so it must run before the
        // section's first byte is appended.
        const auto offset = [&out](std::size_t headerAt) {
            lc::StoreLE32(out.data() + headerAt, static_cast<std::uint32_t>(out.size()));
        };
        // Low byte first: 0x8141 goes out as 0x41, 0x81.
        const auto word = [&out](std::uint16_t v) {
            out.push_back(static_cast<std::uint8_t>(v));
            out.push_back(static_cast<std::uint8_t>(v >> 8));
        };
        const auto codes = [&](std::size_t headerAt, const std::vector<CodeEntry>& entries) {
            if (entries.empty())
                return;
            offset(headerAt);
            word(static_cast<std::uint16_t>(entries.size()));
            for (const CodeEntry& e : entries) {
                word(e.code);
                out.push_back(e.a);
                out.push_back(e.b);
            }
        };
        // A pair table is a 4-byte offset of its triples, the class count, the matrix and then the
        // triples.
        const auto pairTable = [&](std::size_t headerAt, const PairTable& t) {
            if (t.classes == 0)
                return;
            offset(headerAt);
            // Kept as an index, not a pointer, because the appends below may reallocate the
            // buffer.
            const std::size_t at = out.size();
            out.resize(out.size() + 4);
            word(t.classes);
            for (const std::uint16_t cell : t.matrix)
                word(cell);
            // The triples' place is known only once the matrix is out. It counts from the start of
            // the file, not of the table: with 3 classes it is the table's start + 4 + 2 + 18.
            lc::StoreLE32(out.data() + at, static_cast<std::uint32_t>(out.size()));
            for (const auto& triple : t.triples)
                for (const std::int8_t v : triple)
                    out.push_back(static_cast<std::uint8_t>(v));
        };
        // The order of these calls is the order of the sections in the file. The break table comes
        // last, and the truncation cases in RuleSetsTest.cpp count on that.
        codes(80, classOverrides);
        pairTable(84, pairFirst);
        pairTable(88, pairSecond);
        if (!spacingEntries.empty()) {
            offset(92);
            word(static_cast<std::uint16_t>(spacingEntries.size()));
            // Both counts precede the ranges. The values are reached through the ranges, so they
            // are written only when there is at least one range.
            word(static_cast<std::uint16_t>(spacingValues.size()));
            for (const SpacingEntry& e : spacingEntries) {
                word(e.first);
                word(e.last);
                word(e.base);
            }
            for (const auto& v : spacingValues)
                for (const std::int8_t b : v)
                    out.push_back(static_cast<std::uint8_t>(b));
        }
        if (!pairs.empty()) {
            offset(96);
            word(static_cast<std::uint16_t>(pairs.size()));
            for (const PairEntry& p : pairs) {
                word(p.first);
                word(p.second);
                out.push_back(static_cast<std::uint8_t>(p.amount));
                out.push_back(static_cast<std::uint8_t>(p.amountOther));
            }
        }
        codes(100, breaks);
        return out;
    }
};
