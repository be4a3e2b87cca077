// A story window on the fixture's story for the story editor's editing tests: the real window
// entries, the open story list, the undo holders on the fixture's store, and a hyperlink
// table whose link markers are the story's characters 18 (registered by RegisterLinks).
//
//   StoryEditorWindow* w = OpenWindow("One\r", 3, 3);
//   TypeQuickly(w, "abc");            // "bc" waiting in the queue, 'a' typed
//   EXPECT_EQ(Text(w), "Oneabc\r");
#pragma once

#include "storyeditor/StoryContextMenu.h"
#include "storyeditor/StoryEditCommands.h"
#include "storyeditor/StoryEditMenu.h"
#include "storyeditor/StoryFormat.h"
#include "storyeditor/StoryIme.h"
#include "storyeditor/StoryKeys.h"
#include "storyeditor/StoryWindow.h"

#include "storyeditor/tests/LayoutFixture.h"

#include "edit/clipboard/CopyPaste.h"
#include "edit/clipboard/EditOps.h"
#include "foundation/ResourceStrings.h"
#include "platform/resources/Resources.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/Input.h"
#include "platform/win/Menu.h"
#include "platform/win/Messages.h"
#include "platform/win/Window.h"
#include "store/NeutralServices.h"
#include "store/OpenPubList.h"
#include "store/PageRecords.h"
#include "store/services/HyperlinkServices.h"
#include "store/services/StoryEditorServices.h"
#include "text/AttrRuns.h"
#include "text/OpenStoryList.h"
#include "text/RangeAttrs.h"
#include "text/StoryEdit.h"
#include "text/StoryObject.h"
#include "text/StoryTextBuffer.h"
#include "text/TextRange.h"
#include "text/TextScanners.h"
#include "text/TypeCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace story_editing_test {


// A bit of the publication setting options1420. TearDown clears it, so a test may set it without
// cleaning up.
inline constexpr std::uint16_t kTypographerQuotes = 0x0800;

// The ranges the delete path asked the hyperlink table about, and the pieces it had deleted
// with their links. A link marker is the character 18 of the story.
struct LinkLog {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> asked;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> deleted;
    // Borrowed from the open window's selection by OpenWindow; it is valid only while that window
    // is open.
    Story* story = nullptr;
};
// The hyperlink callbacks capture nothing and reach the running test's log through this pointer.
// It is set from SetUp to TearDown and null otherwise.
inline LinkLog* g_links = nullptr;

// Tests the half-open range from start up to but not including end, so an empty range has no
// marker. With "a", a marker and "b", 0 to 2 answers true and 2 to 3 false. It needs
// g_links->story, hence a window opened through OpenWindow.
inline bool MarkerIn(std::uint32_t start, std::uint32_t end)
{
    StoryCharReader reader(g_links->story->TextBuffer());
    for (std::uint32_t i = start; i < end; ++i)
        if (reader.Byte(i) == 18)
            return true;
    return false;
}

class StoryEditingTest : public LayoutFixture {
protected:
    [[nodiscard]] Backing StoryBacking() const override { return Backing::File; }
    void SetUp() override
    {
        LayoutFixture::SetUp();
        // The neutral table goes in first and the window's own services are registered over it.
        ASSERT_EQ(RegisterServices(NeutralStoryEditor()), lc::kNoErr);
        ASSERT_EQ(RegisterStoryWindowServices(), lc::kNoErr);
        ASSERT_NE(OpenPubEntryForStore(m_ctx.store, true), nullptr);
        {
            // The undo holders live on the scratch store.
            CurrentPubChange change;
            // Kept so that TearDown can put the publication's own defaults store back.
            m_savedDefaults = change->defaultsStore;
            change->defaultsStore = m_ctx.store;
        }
        m_list = new OpenStoryList;
        ASSERT_TRUE(lc::toolbox::IsObjectConstructed(m_list));
        g_links = &m_links;
    }
    // The order follows what depends on what: windows close while the story list still exists, and
    // the undo holders are released while the scratch store they live on is still the defaults
    // store. The base fixture is torn down last.
    void TearDown() override
    {
        StoryEdCommands().Forget(false);
        // Each close must make another window current or leave none, otherwise the loop would not
        // end.
        while (StoryEditorWindow* w = CurrentStoryEditorWindow()) {
            w->SetAnswerGiven(true);
            w->CloseStoryWindow(0);
        }
        StoryEdCommands().ReleaseHolders();
        ResetClipboardForTests();
        delete m_list;
        m_list = nullptr;
        DestroyOpenPubList();
        {
            CurrentPubChange change;
            change->defaultsStore = m_savedDefaults;
            change->settings.options1420 =
                static_cast<std::uint16_t>(change->settings.options1420 & ~kTypographerQuotes);
        }
        // The neutral hyperlinks replace the logging callbacks before g_links becomes null,
        // because those callbacks use the pointer unchecked.
        ASSERT_EQ(RegisterServices(NeutralHyperlinks()), lc::kNoErr);
        ASSERT_EQ(RegisterServices(NeutralStoryEditor()), lc::kNoErr);
        g_links = nullptr;
        LayoutFixture::TearDown();
    }

    // Writes the text through the fixture's story, then deletes that object so that the window
    // works on a Story of its own. From here m_story is null, and tests reach the text through the
    // window. If no window opens, the result is null.
    StoryEditorWindow* OpenWindow(const std::string& text, std::int32_t start, std::int32_t end,
                                  std::int16_t font = kMonoFont)
    {
        SetText(text, font);
        m_storyId = m_story->Ref()->StoryId();
        delete m_story;
        m_story = nullptr;
        EXPECT_EQ(OpenStoryEditorAt(m_ctx.store, m_storyId, start, end), lc::kNoErr);
        StoryEditorWindow* w = CurrentStoryEditorWindow();
        if (w)
            m_links.story = w->Selection()->RangeStory();
        return w;
    }
    // Reads the window's own story, unsaved edits included, byte by byte; the closing return is
    // part of the result.
    static std::string Text(StoryEditorWindow* w)
    {
        Story* story = w->Selection()->RangeStory();
        StoryCharReader reader(story->TextBuffer());
        std::string text;
        for (std::uint32_t i = 0; i < story->Length(); ++i)
            text += static_cast<char>(reader.Byte(i));
        return text;
    }
    static std::pair<std::uint32_t, std::uint32_t> Sel(StoryEditorWindow* w)
    {
        std::uint32_t start = 0;
        std::uint32_t end = 0;
        StorySelectionOffsets(w->Selection(), &start, &end);
        return {start, end};
    }
    // Characters waiting in the window's queue, then the first one typed.
    static void TypeQuickly(StoryEditorWindow* w, const std::string& keys)
    {
        // The later characters are posted before the first is handled, so they are already waiting
        // when StoryKeyChar runs. The text must not be empty, as keys[0] is used in any case. The
        // casts keep bytes above 0x7F positive: 0xC7 arrives as 199 and not as a negative number.
        for (std::size_t i = 1; i < keys.size(); ++i)
            PostMessageA(w->Handle(), WM_CHAR, static_cast<std::uint8_t>(keys[i]), 0);
        StoryKeyEvent key;
        key.character = static_cast<std::uint8_t>(keys[0]);
        StoryKeyChar(w, key);
    }
    // Posts nothing, so each key is handled on its own and not together with waiting ones.
    static void TypeSlowly(StoryEditorWindow* w, const std::string& keys)
    {
        for (const char c : keys) {
            StoryKeyEvent key;
            key.character = static_cast<std::uint8_t>(c);
            StoryKeyChar(w, key);
        }
    }
    // Counting removes the messages, so a second call gives 0. After TypeQuickly with "abc", 2
    // would mean that the handler left both waiting characters alone.
    static int WaitingChars(StoryEditorWindow* w)
    {
        int n = 0;
        MSG msg{};
        while (PeekMessageA(&msg, w->Handle(), WM_CHAR, WM_CHAR, PM_REMOVE))
            ++n;
        return n;
    }
    // Starts from the neutral table and replaces three entries. The range query logs its range and
    // looks for markers in the text; a window must be open by the time it is called.
    void RegisterLinks()
    {
        HyperlinkServices links = NeutralHyperlinks();
        links.rangeHasLinkMarkers = [](HSTORE, std::int32_t, std::uint32_t start, std::uint32_t end) {
            g_links->asked.emplace_back(start, end);
            return MarkerIn(start, end);
        };
        // Only logs the range and reports it as one piece from its own start, without touching the
        // text, so tests see what the delete path asked for.
        links.deleteTextLinks = [](HSTORE, std::int32_t, std::uint32_t start, std::uint32_t end,
                                   std::uint32_t* pieceStart, std::int16_t* open) -> lc::ErrCode {
            g_links->deleted.emplace_back(start, end);
            *pieceStart = start;
            *open = 0;
            return lc::kNoErr;
        };
        links.deleteRangeHyperlinks = [](HSTORE, std::int32_t, std::uint32_t, std::uint32_t) {};
        ASSERT_EQ(RegisterServices(links), lc::kNoErr);
    }

    OpenStoryList* m_list = nullptr;
    std::int32_t m_storyId = -1;
    HSTORE m_savedDefaults = 0;
    LinkLog m_links;
};

}  // namespace story_editing_test
