#include "app/PubStoryWindows.h"

#include "store/services/StoryEditorServices.h"
#include "text/OpenStoryList.h"
#include "text/Story.h"
#include "text/StoryObject.h"

#include <vector>

namespace {

// Menu command Close story of the story editor.
constexpr std::uint16_t kCommandCloseStory = 2818;

// The listed windows whose story belongs to the publication of `store`, front to back.
std::vector<HWND> StoryWindowsOf(OpenStoryList& list, HSTORE store)
{
    std::vector<HWND> windows;
    for (HWND w = list.FirstStoryWindow(); w != 0; w = list.NextStoryWindow(w)) {
        const Story* story = list.StoryOfWindow(w);
        if (story && story->Ref()->Publication().store == store)
            windows.push_back(w);
    }
    return windows;
}

}  // namespace

void CloseStoryWindowsOfPub(HSTORE store)
{
    OpenStoryList* list = TheOpenStoryList();
    const StoryEditorServices* editor = nullptr;
    if (!list || store == 0 || GetServices(&editor) != lc::kNoErr)
        return;
    for (const HWND w : StoryWindowsOf(*list, store)) {
        if (!list->IsStoryWindowListed(w))
            continue;   // closed with one before it
        editor->runStoryWindowCommand(w, kCommandCloseStory);
        if (list->IsStoryWindowListed(w)) {
            // Kept open by its answer: the window goes first (its selection holds the
            // story), then its slot and, with its last window, the story.
            editor->destroyStoryWindow(w);
            list->CloseStoryWindowSlot(w);
        }
    }
}

void RetitleStoryWindows(HSTORE store)
{
    OpenStoryList* list = TheOpenStoryList();
    if (!list || store == 0)
        return;
    for (const HWND w : StoryWindowsOf(*list, store))
        if (Story* story = list->StoryOfWindow(w))
            lc::IgnoreCode(list->SetStoryWindowTitle(story, w), "the window keeps its title");
}
