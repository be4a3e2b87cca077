#include "storyeditor/StoryWindowsKept.h"

#include "compose/Recompose.h"
#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"
#include "text/OpenStoryList.h"
#include "text/StoryObject.h"

#include <algorithm>
#include <cstdint>
#include <vector>

void KeepStoryWindows(HSTORE store)
{
    if (store == 0 || CurrentPub().store != store)
        return;
    std::vector<std::int32_t> ids;
    if (OpenStoryList* list = TheOpenStoryList()) {
        for (HWND w = list->FirstStoryWindow(); w != 0; w = list->NextStoryWindow(w)) {
            const Story* story = list->StoryOfWindow(w);
            if (!story || story->Ref()->Publication().store != store)
                continue;
            const std::int32_t id = story->Ref()->StoryId();
            if (std::find(ids.begin(), ids.end(), id) == ids.end() &&
                ids.size() < kMaxKeptStoryWindows)
                ids.push_back(id);
        }
    }
    CurrentPubChange change;
    DEFAULTSREC& settings = change->settings;
    for (std::size_t i = 0; i < kMaxKeptStoryWindows; ++i)
        settings.storyWindowIds[i] = i < ids.size() ? ids[i] : 0;
    settings.storyWindowCount = static_cast<std::uint16_t>(ids.size());
}

lc::ErrCode ReopenStoryWindows(HSTORE store)
{
    if (store == 0 || CurrentPub().store != store)
        return lc::kNoErr;
    std::vector<std::int32_t> ids;
    {
        // Read and forgotten at once: a record written later without a save's note names
        // no window the user has closed since.
        CurrentPubChange change;
        DEFAULTSREC& settings = change->settings;
        const std::uint16_t count = std::min(settings.storyWindowCount, kMaxKeptStoryWindows);
        for (std::uint16_t i = 0; i < count; ++i)
            ids.push_back(settings.storyWindowIds[i]);
        settings.storyWindowCount = 0;
        std::fill(std::begin(settings.storyWindowIds), std::end(settings.storyWindowIds), 0);
    }
    if (ids.empty())
        return lc::kNoErr;
    // Stories saved while they waited for composition are composed before their windows hold
    // them (composition passes over a story a window holds); the windows open all the same.
    const lc::ErrCode composed = RecomposeStories(1);
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        if (*it < 0)
            return lc::Fail(kErrNoStoryToOpen);   // -1 would make a new story
        if (lc::ErrCode err = ShowStoryInEditor(store, *it); err != lc::kNoErr)
            return err;
    }
    return composed;
}
