// A scratch story: a story of a publication used as a clipboard and transfer buffer for text.
// Text is copied into it from any story (CopyIn) and out of it into any story (CopyOut), with
// its formatting and anchored objects, through CopyStoryText (StoryEdit.h).
//
//   std::unique_ptr<ScratchStory> scratch;
//   if (lc::ErrCode err = ScratchStory::Create(&ctx, -1, false, &scratch); err != lc::kNoErr)
//       return err;                                   // kErrScratchCreate
//   err = scratch->CopyIn(source, first, last, true); // appended
//   err = scratch->CopyOut(target, -2, &end, &removed, false, true);
//
// The first failure stays with the object (Error()): every later call answers it again and
// does nothing.
#pragma once

#include "platform/base/ErrCode.h"
#include "store/PubContext.h"
#include "text/Story.h"

#include <cstdint>
#include <memory>

inline constexpr lc::ErrCode kErrScratchCreate = 10902;    // the object could not be made
inline constexpr lc::ErrCode kErrScratchClear = 10904;
inline constexpr lc::ErrCode kErrScratchCopyIn = 10906;
inline constexpr lc::ErrCode kErrScratchCopyOut = 10908;
inline constexpr lc::ErrCode kErrScratchDefaults = 10911;  // the new story or its first runs
inline constexpr lc::ErrCode kErrScratchReopen = 10913;

// The publication's default type, paragraph and tab specs (its state record: the live copy for
// the current publication, the stored one for another) written into the first TypeSpec,
// ParaSpec and TabSpec runs of the story; each run keeps its length.
[[nodiscard]] lc::ErrCode ApplyPubDefaultSpecs(StoryStorage* storage);

class ScratchStory {
public:
    // Opens story `storyId` of the context's publication (writable), or with -1 creates one
    // whose first runs get the publication's default specs. On failure *out is null and the
    // code is kErrScratchCreate (what failed is kErrScratchDefaults for a new story).
    [[nodiscard]] static lc::ErrCode Create(const PUBCONTEXT* ctx, std::int32_t storyId,
                                            bool keepLinks, std::unique_ptr<ScratchStory>* out);
    // Clears the story's kept-for-editor flag in memory and closes the storage; the story
    // stays in its publication.
    ~ScratchStory();
    ScratchStory(const ScratchStory&) = delete;
    ScratchStory& operator=(const ScratchStory&) = delete;

    // The number of characters (0 after an error).
    std::uint32_t Length() const;
    // Deletes all the text (kErrScratchClear).
    [[nodiscard]] lc::ErrCode Clear();
    // Copies [first, last) of `source` to the start of the scratch text, or its end with
    // `atEnd` (kErrScratchCopyIn).
    [[nodiscard]] lc::ErrCode CopyIn(StoryStorage* source, std::int32_t first, std::int32_t last,
                                     bool atEnd);
    // Copies the whole scratch text into `target` at `position` (-2: its end); *end (may be
    // null) the position after it, *removed (may be null) the number of link marker characters
    // taken out of the scratch text first. `paragraphs`: the runs around the new text are
    // merged; `compose`: the target's blocks and lines grow with it (GrowRunsForInsert).
    // kErrScratchCopyOut.
    [[nodiscard]] lc::ErrCode CopyOut(StoryStorage* target, std::int32_t position,
                                      std::int32_t* end, std::int32_t* removed, bool paragraphs,
                                      bool compose);
    // Closes the storage and opens the story again, writable (kErrScratchReopen).
    [[nodiscard]] lc::ErrCode Reopen();

    lc::ErrCode Error() const { return m_error; }
    std::int32_t StoryId() const { return m_storyId; }
    StoryStorage* Storage() const { return m_storage; }

private:
    ScratchStory() = default;
    // Keeps `code` as the object's error when `err` failed and none is kept yet.
    lc::ErrCode Keep(lc::ErrCode err, lc::ErrCode code);

    lc::ErrCode m_error = lc::kNoErr;
    PUBCONTEXT m_ctx{};
    std::int32_t m_storyId = -1;
    StoryStorage* m_storage = nullptr;
    bool m_keepLinks = false;
};
