// The service table of compose/: text composition. How a table is registered and asked for is the
// convention of store/Services.h.
#pragma once

#include "platform/store/Store.h"
#include "store/services/ServiceRegistry.h"

#include <cstddef>
#include <cstdint>

struct SEGPOS;
struct PUBCONTEXT;

// A line-breaking rule set as listed, and the record of a publication's rule-set list: the
// name (kRuleSetNameSize bytes, NUL-terminated when shorter) first. Names compare over the
// whole field.
inline constexpr std::size_t kRuleSetEntrySize = 72;
inline constexpr std::size_t kRuleSetNameSize = 64;

struct ComposeServices {
    // Recomposes the story text of one text block (page-list index `segIndex`) and the blocks
    // after it.
    lc::ErrCode (*recomposeTextBlock)(std::int32_t segIndex, std::int16_t flag,
                                      std::int16_t flag2);
    // Recomposes a story from the block holding `position`; while the publication's
    // compose-into-frames state is set the new text blocks go into the frames of the pending
    // thread (through StoreNewSegment).
    lc::ErrCode (*recomposeStoryFrom)(std::int32_t storyId, std::int32_t position,
                                      PUBCONTEXT* ctx);
    // Removes the inline object at `pos` from its story: its character and its inline record.
    lc::ErrCode (*removeInlineObjectAt)(const SEGPOS* pos, PUBCONTEXT* ctx);
    // Recomposes the stories of the page just entered that are marked for it (flag 0).
    lc::ErrCode (*recomposeStories)(std::int16_t flag);
    // The publication's font list brought up to date (kind 0: the used flags checked; 1: the
    // full rebuild).
    void (*checkFontList)(std::int16_t kind);
    // Appends a style named `name` with the three format records (kTypeSpecSize,
    // kParaSpecSize, kTabSpecSize bytes) at `index` (-2: at the end); *newId the new record's
    // id.
    lc::ErrCode (*addStyleRecord)(HSTORELIST styles, std::int32_t index, const char* name,
                                  const std::uint8_t* typeSpec, const std::uint8_t* paraSpec,
                                  const std::uint8_t* tabSpec, std::int32_t* newId);
    // Releases a font object (called for nonzero handles only).
    void (*releaseFont)(std::uint32_t font);
    // The installed line-breaking rule set `index` (kRuleSetEntrySize bytes into entry, the
    // name first); false past the last.
    bool (*getRuleSetEntry)(std::int32_t index, std::uint8_t* entry);
    // The class word of a byte value in the character-class table loaded with the code-page
    // tables; its bits are those of foundation/CharClasses.h.
    std::uint16_t (*charClassFlags)(std::uint8_t byte);
    // The double-byte character `code` (lead byte high) of `script` folded to its equivalent
    // of `foldClass` for find and change (3 with flag 8: width and case of letters and digits;
    // 7 with 32: katakana; 5 with 128: hiragana); a folded character with a single-byte form
    // comes back as that byte. A character without an equivalent is itself.
    std::uint16_t (*cjkFoldChar)(std::int16_t script, std::uint16_t code, std::int16_t foldClass,
                                 std::uint16_t flags);
};

[[nodiscard]] lc::ErrCode RegisterServices(const ComposeServices& table);
[[nodiscard]] lc::ErrCode GetServices(const ComposeServices** table);
