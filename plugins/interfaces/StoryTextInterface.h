// Interface 2004: the text of stories for plug-ins. Stories are named by their key (the record
// id in the publication's story list), positions by character offsets from the story's start.
// Text is handed out as the story's bytes (the publication's code page, paragraph end 13)
// followed by one zero, in a block the interface owns until FreeStoryText, the next text call
// or its release.
//
//   StoryTextIface* text = ...;    // GetInterface(2004)
//   char* chars = nullptr;  std::int32_t length = 0;
//   if (text->GetStoryText(key, 3, 0, 0xFFFFFFFF, &chars, &length) == 0) ... length - 1 bytes ...
//   text->Release(0);
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>

inline constexpr std::uint32_t kIfaceStoryText = 2004;

// Conversion modes of the text calls: 0 the bytes as stored, 2 the special characters as
// spaces, 3 plain text (paragraph ends as carriage return and line feed).
inline constexpr std::int16_t kStoryTextStored = 0;
inline constexpr std::int16_t kStoryTextSpaced = 2;
inline constexpr std::int16_t kStoryTextPlain = 3;

// A run of a story's type, paragraph or tab formatting (24 bytes).
#pragma pack(push, 1)
struct RUNINFOREC {
    std::int32_t length;   // the run's characters
    std::int32_t kind;     // bits 5-7 of the run's flag word at byte 2
    std::int32_t word6;    // the run's i16 at byte 6
    std::int32_t word12;   // its i16 at byte 12
    std::int32_t index;    // the run's index
    std::uint32_t flags;   // bits 0-4: flag-word bits 3, 4, 8, 9, 10; bits 5-8: bits 1-4 of word 4
};
#pragma pack(pop)
static_assert(sizeof(RUNINFOREC) == 24);

// A story's size (16 bytes, GetStoryInfo).
#pragma pack(push, 1)
struct STORYINFOREC {
    std::int32_t chars;        // the story's characters
    std::int32_t lineRuns;     // the line runs of all its blocks
    std::int32_t blocks;       // its block records
    std::int32_t firstBlock;   // the key of the text block that shows the first, -1 none
};
#pragma pack(pop)
static_assert(sizeof(STORYINFOREC) == 16);

// The plug-ins' slot order, Release in place of the destructor.
class StoryTextIface {
public:
    virtual void Release(std::int32_t flags) = 0;
    virtual lc::ErrCode GetTextBlockInfo(const void* ref, void* out) = 0;
    virtual lc::ErrCode GetRunInfo(std::int32_t story, std::int32_t run, RUNINFOREC* out) = 0;
    virtual lc::ErrCode GetStoryInfo(std::int32_t story, void* out) = 0;
    virtual lc::ErrCode FirstAnchoredObject(std::int32_t story, void* ref) = 0;
    virtual lc::ErrCode NextAnchoredObject(void* ref) = 0;
    virtual lc::ErrCode GetStoryText(std::int32_t story, std::int16_t mode, std::int32_t start,
                                     std::uint32_t count, char** text, std::int32_t* length) = 0;
    virtual lc::ErrCode GetStyledStoryText(std::int32_t story, std::int16_t mode,
                                           std::int32_t start, std::uint32_t count, char** text,
                                           std::int32_t* length) = 0;
    virtual lc::ErrCode ExportStoryText(std::int32_t story, std::int32_t unused, std::int32_t start,
                                        std::uint32_t count, char** text, std::int32_t* length) = 0;
    virtual void FreeStoryText() = 0;
    virtual lc::ErrCode GetTextSelection(std::int32_t* block, std::int32_t* story,
                                         std::int32_t* start, std::int32_t* length) = 0;
    virtual lc::ErrCode RequestRecompose() = 0;
    virtual lc::ErrCode RefreshPageTextBlocks() = 0;
    virtual lc::ErrCode RecomposeNow(std::int32_t argument) = 0;
    virtual lc::ErrCode GetTypeSpecAt(std::int32_t story, std::int32_t position, void* out) = 0;
    virtual lc::ErrCode GetParaSpecAt(std::int32_t story, std::int32_t position, void* out) = 0;
    virtual lc::ErrCode GetTabSpecAt(std::int32_t story, std::int32_t position, void* out) = 0;
    virtual lc::ErrCode GetRunAtOffset(std::int32_t story, std::int32_t offset,
                                       RUNINFOREC* out) = 0;
    virtual lc::ErrCode GetStyleSpecs(const char* name, void* tabs, void* para, void* type) = 0;

protected:
    ~StoryTextIface() = default;
};

// A new story-text interface (null when memory is short); Release(0) destroys it.
[[nodiscard]] StoryTextIface* MakeStoryTextInterface();
