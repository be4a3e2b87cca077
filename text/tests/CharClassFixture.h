// The character-class table for tests, as the program loads it under code page 949: the class
// words of the Korean resource library's code-page tables (resource 301/143: table 0 for
// characters 0-127, the table of kind 1 for 128-255), so that the word walks of spelling, find
// and change and the scanners read the bits composition reads (foundation/CharClasses.h).
//
//   ComposeServices compose = NeutralCompose();
//   compose.charClassFlags = &CharClassFixture::Flags;
//   ASSERT_EQ(RegisterServices(compose), lc::kNoErr);
//
// Every word is 0 when the library cannot be read; Loaded() tells.
#pragma once

#include "platform/base/ByteOrder.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/resources/Resources.h"

#include <array>
#include <cstdint>

namespace CharClassFixture {

inline constexpr std::uint16_t kTablesType = 301;
inline constexpr std::uint16_t kTablesId = 143;
inline constexpr std::size_t kTableBytes = 512;   // 128 entries {0, class word}

struct Table {
    std::array<std::uint16_t, 256> words{};
    bool loaded = false;
};

inline const Table& TheTable()
{
    static const Table table = [] {
        Table t;
        HMODULE module = 0;
        if (ResLoadModuleFile(lc::testpaths::KoResourceLibrary().c_str(), &module) != lc::kNoErr)
            return t;
        const HRSRC found = FindResourceA(module, kTablesId, kTablesType);
        const HGLOBAL handle = found ? LoadResource(module, found) : 0;
        const auto* bytes = static_cast<const std::uint8_t*>(handle ? LockResource(handle) : nullptr);
        const std::size_t size = found ? SizeofResource(module, found) : 0;
        if (bytes && size >= 2 + 2 * kTableBytes && lc::LoadLE16(bytes) >= 2) {
            for (std::size_t c = 0; c < 256; ++c)
                t.words[c] = lc::LoadLE16(bytes + 2 + c * 4 + 2);   // tables 0 and 1 in a row
            t.loaded = true;
        }
        if (handle)
            FreeResource(handle);
        lc::IgnoreCode(ResFreeModule(module), "the table is copied");
        return t;
    }();
    return table;
}

inline bool Loaded()
{
    return TheTable().loaded;
}

inline std::uint16_t Flags(std::uint8_t byte)
{
    return TheTable().words[byte];
}

}  // namespace CharClassFixture
