// The built-in text export handler and the story export through a text filter.
//
// LCTextExportDH hands the filter manager a story, or a range of it, as the tokens a text
// import reads (exchange/filters/TextTokens.h): at every change of formatting the character,
// paragraph and tab attributes, then the text in pieces of at most 1,023 characters, and a
// closing paragraph end. ExportStoryToFile runs it into a file through the filter its
// extension names, tells the plug-ins before (event 16, which may veto) and after (17), and
// links the story to the file when it had no link.
//
//   TextExportRequest request{story, 0, StoryCharCount(story), false, 0};
//   FmRunExport(transfer, path, &request, &LCTextExportDH);
//   ExportStoryToFile(&ctx, storyId, "/tmp/story.tag");   // the tagged-text filter
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/filtermgr/FilterManager.h"
#include "platform/store/Store.h"
#include "store/PubContext.h"

#include <cstdint>

struct StoryStorage;

// The export run: the story's open storage, the first character, the number of characters
// (0: the formatting of the first position and no text) and the paragraph-tag flag.
struct TextExportRequest {
    StoryStorage* story = nullptr;
    std::int32_t start = 0;
    std::int32_t count = 0;
    bool tags = false;
    std::uint32_t value = 0;
    HSTORELIST styles = 0;   // the publication's styles, for their names (0: none written)
};

// The memory code of an export.
inline constexpr lc::ErrCode kErrExportNoMemory = 16384;
// A plug-in vetoed the export (event 16): nothing was written; no message.
inline constexpr lc::ErrCode kErrExportVetoed = 28991;
// Plug-in events around a story export: before (a nonzero answer vetoes it) and after. The
// data block of both: the path of the file as a NUL-ended text.
inline constexpr std::int32_t kEventBeforeStoryExport = 16;
inline constexpr std::int32_t kEventAfterStoryExport = 17;

// The produce callback of FmRunExport for a TextExportRequest.
[[nodiscard]] lc::ErrCode LCTextExportDH(void* request, lc::filtermgr::FmTokenSink* sink);

// How story character `c` (below 32) is written in code page `codePage`, -1 when it is
// dropped: 4-6 as 149-151 and 10, 11 as 147, 148 in a single-byte code page; in a
// double-byte one those are lead bytes, so the characters stay control codes there.
[[nodiscard]] int ExportedControlChar(std::uint8_t c, std::uint32_t codePage);

// The export filter for a file's extension: ".tag" the tagged-text filter, else plain text
// in UTF-8.
[[nodiscard]] std::uint16_t ExportFilterForPath(const char* path);

// Exports characters [start, start + count) of story `storyId` (count -1: the whole story)
// into `path` through export filter `filterId` of the open filter manager, then links the
// story to the file when it has no link (a story linked elsewhere keeps its link). Event 16 first: a veto answers kErrExportVetoed (to be
// ended quietly) and writes nothing; event 17 after a successful export.
[[nodiscard]] lc::ErrCode RunStoryExport(PUBCONTEXT* ctx, std::int32_t storyId,
                                         std::int32_t start, std::int32_t count,
                                         const char* path, std::uint16_t filterId, bool tags);
// RunStoryExport of the whole story through the filter of the path's extension.
[[nodiscard]] lc::ErrCode ExportStoryToFile(PUBCONTEXT* ctx, std::int32_t storyId,
                                            const char* path);
