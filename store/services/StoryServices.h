// The service table of text/: story storage (registered by the story code of text/). How a table is
// registered and asked for is the convention of store/Services.h.
#pragma once

#include "platform/store/Store.h"
#include "store/services/ServiceRegistry.h"

#include <cstdint>

struct StoryServices {
    // Deletes a story and its storage.
    lc::ErrCode (*deleteStory)(HSTORE store, std::int32_t storyId);
    // The number of entries of a story's block list (0 when the story is not there).
    std::int32_t (*storyBlockCount)(HSTORE store, std::int32_t storyId);
    // Whether the story's block list holds the entry `blockId` (false when the story is not
    // there).
    bool (*hasBlockEntry)(HSTORE store, std::int32_t storyId, std::int32_t blockId);
    // Deletes the block entry `blockId` from the story's block list, and nothing of its text.
    lc::ErrCode (*removeBlockEntry)(HSTORE store, std::int32_t storyId, std::int32_t blockId);
    // Deletes the characters and runs of block `blockId` from the story's text, joining the
    // text around it, and its entry; *wasLast = 1 when the entry was the story's last.
    lc::ErrCode (*removeBlockText)(HSTORE store, std::int32_t storyId, std::int32_t blockId,
                                   std::int16_t* wasLast);
    // Sets the recompose bit (bit 2) of the story's flags byte and of the block's entry.
    lc::ErrCode (*markBlockForRecompose)(HSTORE store, std::int32_t storyId,
                                         std::int32_t blockId);
    // The story open as the current story: its id (-1 when none is: no story id, or no open
    // storage), its storage closed, and story `storyId` opened again, writable, as the current
    // story.
    std::int32_t (*currentStoryId)();
    lc::ErrCode (*closeCurrentStory)();
    lc::ErrCode (*reopenCurrentStory)(std::int32_t storyId);
    // The open story list: the stories, story windows and story references of the publication
    // of `store` dropped (its open-publication entry is deleted right after), and its stories
    // bound to the publication's new store handle.
    lc::ErrCode (*dropPubStories)(HSTORE store);
    lc::ErrCode (*rebindPubStories)(HSTORE oldStore, HSTORE newStore);
    // A publication just opened from its file: no story of it is being typed in the layout
    // view or kept for a story editor window, whatever the file says. Not a change.
    lc::ErrCode (*clearStorySessionBits)(HSTORE store);
    // The type and paragraph formats of the text selection, kTypeSpecSize and kParaSpecSize bytes with their
    // masks (a mask field is all ones where the field is the same over the whole selection):
    // the layout selection's for the tool state (the typing attributes in the text tool
    // states); the front story window's selection and its story's open storage (an id, never
    // 0 on success); the run at `start` of a storage's text with the masks over [start, end).
    lc::ErrCode (*getLayoutTypeSpec)(std::int16_t toolState, std::uint8_t* spec,
                                     std::uint8_t* mask);
    lc::ErrCode (*getLayoutParaSpec)(std::int16_t toolState, std::uint8_t* spec,
                                     std::uint8_t* mask);
    lc::ErrCode (*getStoryEdSelection)(std::int32_t* start, std::int32_t* end);
    lc::ErrCode (*getCurrentStoryStorage)(std::uint32_t* storage);
    lc::ErrCode (*getRangeTypeSpec)(std::uint32_t storage, std::int32_t start, std::int32_t end,
                                    std::uint8_t* spec, std::uint8_t* mask);
    lc::ErrCode (*getRangeParaSpec)(std::uint32_t storage, std::int32_t start, std::int32_t end,
                                    std::uint8_t* spec, std::uint8_t* mask);
    // Whether the selection's formatting differs from style `key` (storyEditor: the story
    // window's selection, else the layout's), given the specs and masks read above.
    bool (*selectionDiffersFromStyle)(std::int32_t key, const std::uint8_t* typeSpec,
                                      const std::uint8_t* typeMask, const std::uint8_t* paraSpec,
                                      const std::uint8_t* paraMask, bool storyEditor);
};

[[nodiscard]] lc::ErrCode RegisterServices(const StoryServices& table);
[[nodiscard]] lc::ErrCode GetServices(const StoryServices** table);
