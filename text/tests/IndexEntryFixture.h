// What the tests of the index entry command and the index review share: stories of plain text
// placed on the pages of the current publication, their text with every marker shown as '#',
// their index markers, the topics of a topic list, a layout-view text selection that the
// command finds through the edit services, and a book of three publication files.
//
//   indextest::Session s;                          // services registered, nothing selected
//   const std::int32_t story = indextest::MakeStory("Chairs and tables", pub);
//   s.Select(story, 0, 6);                         // "Chairs" selected in the layout view
//   ... IndexEntryCommand(kCmdIndexTopicOfSelection, kEntrySelRange) ...
//   s.Deselect();                                  // closes the story the command wrote into
//   EXPECT_EQ(indextest::StoryText(story), "#Chairs and tables");
#pragma once

#include "text/BookList.h"
#include "text/IndexEntry.h"
#include "text/IndexRefs.h"
#include "text/IndexTopics.h"
#include "text/Story.h"
#include "text/StoryEdit.h"
#include "text/tests/CharClassFixture.h"

#include "foundation/ResourceStrings.h"
#include "platform/base/CodePage.h"
#include "platform/memory/FileSpecOps.h"
#include "platform/resources/Resources.h"
#include "store/NeutralServices.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/StoreLists.h"
#include "store/PubContext.h"
#include "store/PushPop.h"
#include "store/services/ComposeServices.h"
#include "store/services/EditServices.h"
#include "store/services/ShellServices.h"
#include "store/StoreDescription.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"
#include "platform/base/tests/TestPaths.h"
#include "foundation/tests/ScopedResourceModule.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace indextest {

// ---- Stories ---------------------------------------------------------------------------------

// A placed story of `text` in the current publication, in one text block on page `page` (an
// index into pub's pages); '#' in the text stands for an index marker of `topic`. Its id.
inline std::int32_t MakeStory(const std::string& text, const PubFixture& pub, int page = 0,
                              std::int32_t topic = -1)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    StoryStorage* story = nullptr;
    EXPECT_EQ(CreateStory(&ctx, &story), lc::kNoErr);
    if (!story)
        return -1;
    INDEXMARKER marker{};
    marker.kind = kMarkerKindPresent;
    marker.subtype = kMarkerIndexRef;
    marker.paraCount = 1;
    marker.topicId = topic;
    marker.styleKey = -1;
    EXPECT_TRUE(SetMarkerKind(&marker, kRefCurrentPage));
    for (const char c : text) {
        if (c == '#') {
            EXPECT_EQ(InsertIndexMarker(story, -2, &marker, nullptr, nullptr, nullptr), lc::kNoErr);
            continue;
        }
        EXPECT_EQ(InsertStoryText(story, -2, 1, &c, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr),
                  lc::kNoErr);
    }
    BlockEntry entry{};
    entry.charCount = static_cast<std::uint16_t>(StoryCharCount(story));
    entry.pageId = pub.PageIds()[static_cast<std::size_t>(page)];
    EXPECT_EQ(FSInsertBytes(story->lists[kSlotBlocks], -2, 1, 0, &entry), lc::kNoErr);
    EXPECT_EQ(SetStoryStateBits(story, 1, 0, 0), lc::kNoErr);
    const std::int32_t id = story->storyId;
    EXPECT_EQ(CloseStoryStorage(story), lc::kNoErr);
    return id;
}

// `utf8` in the Korean code page.
inline std::string Korean(const char* utf8)
{
    std::string out;
    EXPECT_EQ(lc::Utf8ToCodePage(utf8, 949, &out), lc::kNoErr);
    return out;
}

inline StoryStorage* OpenStory(std::int32_t storyId, std::int32_t writable)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    StoryStorage* story = nullptr;
    EXPECT_EQ(OpenStoryStorage(&ctx, storyId, writable, &story), lc::kNoErr);
    return story;
}

// The story's text, each marker character shown as '#'.
inline std::string StoryText(std::int32_t storyId)
{
    StoryStorage* story = OpenStory(storyId, 0);
    if (!story)
        return "?";
    std::string text(StoryCharCount(story), '\0');
    if (!text.empty()) {
        EXPECT_EQ(FSReadBytes(story->lists[kSlotChars], 0, static_cast<std::uint32_t>(text.size()),
                              text.data()),
                  lc::kNoErr);
    }
    EXPECT_EQ(CloseStoryStorage(story), lc::kNoErr);
    for (char& c : text)
        if (static_cast<std::uint8_t>(c) == 18)
            c = '#';
    return text;
}

// The index markers of the story, in text order.
inline std::vector<INDEXMARKER> Markers(std::int32_t storyId)
{
    std::vector<INDEXMARKER> out;
    StoryStorage* story = OpenStory(storyId, 0);
    if (!story)
        return out;
    const HSTORELIST list = story->lists[kSlotLinkMarkers];
    for (std::uint32_t i = 0; list && i < FSGetListElementCount(list); ++i) {
        INDEXMARKER run{};
        EXPECT_EQ(FSReadBytes(list, static_cast<std::int32_t>(i), 1, &run), lc::kNoErr);
        if (run.kind == kMarkerKindPresent && run.subtype == kMarkerIndexRef && run.length > 0)
            out.push_back(run);
    }
    EXPECT_EQ(CloseStoryStorage(story), lc::kNoErr);
    return out;
}

// ---- Topics ----------------------------------------------------------------------------------

inline std::string TopicName(HSTORELIST topics, std::int32_t id)
{
    char l1[kTopicTextSize], l2[kTopicTextSize];
    if (ReadTopic(topics, id, l1, l2, nullptr, nullptr, nullptr, nullptr) != lc::kNoErr)
        return "?";
    return l2[0] ? std::string(l1) + "/" + l2 : std::string(l1);
}

// Every topic of the list in list order, "level 1" or "level 1/level 2".
inline std::vector<std::string> TopicNames(HSTORELIST topics)
{
    std::vector<std::string> names;
    std::int32_t index = 0, firstEnd = 0;
    if (SectionRange(topics, 1, &index, &firstEnd) != lc::kNoErr)
        return names;
    while (index < static_cast<std::int32_t>(FSGetListElementCount(topics))) {
        std::int32_t id = -1;
        std::int16_t count = 0;
        char l1[kTopicTextSize], l2[kTopicTextSize];
        if (ReadTopicAt(topics, 0, &index, &id, &count, l1, l2, nullptr, nullptr, nullptr,
                        nullptr) != lc::kNoErr)
            break;
        names.push_back(l2[0] ? std::string(l1) + "/" + l2 : std::string(l1));
        index += count;
    }
    return names;
}

// The current publication's topic list, opened writable (made when it has none).
inline HSTORELIST OpenTopics()
{
    std::int16_t id = CurrentPub().settings.indexTopicListId;
    HSTORELIST list = 0;
    EXPECT_EQ(OpenTopicList(CurrentPub().store, &id, &list), lc::kNoErr);
    CurrentPubChange()->settings.indexTopicListId = id;
    return list;
}

inline std::int32_t AddTopicNamed(HSTORELIST topics, std::string l1, std::string l2 = "")
{
    l1.resize(kTopicTextSize);
    l2.resize(kTopicTextSize);
    std::int32_t id = -1;
    EXPECT_EQ(AddTopic(topics, l1.data(), l2.data(), nullptr, nullptr, nullptr, nullptr, nullptr,
                       &id),
              lc::kNoErr);
    return id;
}

// The records of the current publication's cross-reference list: "from>to:kind".
inline std::vector<std::string> Xrefs(HSTORELIST topics)
{
    std::vector<std::string> out;
    const std::int16_t id = CurrentPub().settings.indexXrefListId;
    if (id <= 0)
        return out;
    HSTORELIST list = 0;
    EXPECT_EQ(FSOpenList(CurrentPub().store, id, 0, &list), lc::kNoErr);
    for (std::uint32_t i = 0; list && i < FSGetListElementCount(list); ++i) {
        INDEXXREF x{};
        EXPECT_EQ(FSReadBytes(list, static_cast<std::int32_t>(i), 1, &x), lc::kNoErr);
        out.push_back(TopicName(topics, x.fromId) + ">" + TopicName(topics, x.toId) + ":" +
                      std::to_string(XrefKindOfFlags(x)));
    }
    if (list) {
        EXPECT_EQ(FSCloseList(list), lc::kNoErr);
    }
    return out;
}

// ---- The services ------------------------------------------------------------------------------

// What the command asks of the rest of the program, as the tests answer it.
struct Script {
    // The layout view's text selection: its story, kept open writable while selected.
    StoryStorage* story = nullptr;
    std::int32_t start = 0;
    std::int32_t length = 0;
    // Dialog 35 (and 37): what the user does, in order; each answers the button.
    std::deque<std::function<std::int16_t(void*)>> dialogs;
    int dialogsRun = 0;
    std::vector<std::pair<std::int16_t, std::int16_t>> alerts;
    std::vector<std::int32_t> recomposedAt;
};
inline Script& Seen()
{
    static Script script;
    return script;
}

inline std::int16_t RunScripted(void* record)
{
    ++Seen().dialogsRun;
    if (Seen().dialogs.empty()) {
        ADD_FAILURE() << "no dialog was expected";
        return 2;
    }
    auto step = std::move(Seen().dialogs.front());
    Seen().dialogs.pop_front();
    return step(record);
}

// The Korean library current, code page 949, the character classes of the composition tables,
// and the shell, edit and composition services of the script. After PubFixture's Build.
class Session {
public:
    Session()
    {
        Seen() = Script{};
        lc::SetSystemCodePage(949);
        EXPECT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        m_library = m_resources.Module();
        Register();
    }
    ~Session()
    {
        Deselect();
        EXPECT_EQ(m_resources.Release(), lc::kNoErr);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    static void Register()
    {
        ShellServices shell = servicetest::QuietShell();
        shell.errorAlertWithReason = [](std::int16_t context, std::int16_t reason) {
            Seen().alerts.emplace_back(context, reason);
        };
        shell.runIndexEntryDialog = &RunScripted;
        shell.runIndexReviewDialog = &RunScripted;
        EXPECT_EQ(RegisterServices(shell), lc::kNoErr);

        EditServices edit = servicetest::QuietEdit();
        edit.getTextSelRange = [](std::int32_t* start, std::int32_t* length, std::int32_t* story) {
            if (!Seen().story)
                return false;
            *start = Seen().start;
            *length = Seen().length;
            *story = Seen().story->storyId;
            return true;
        };
        edit.openSelectionStory = [](StoryStorage** storage) {
            *storage = Seen().story;
            return lc::kNoErr;
        };
        // The selection follows the characters put in, as the layout's selection does.
        edit.advanceCaret = [](StoryStorage* storage, std::int32_t count) {
            if (storage == Seen().story && Seen().length == 0)
                Seen().start += count;
        };
        edit.adjustSelectionForEdit = [](StoryStorage* storage, std::int32_t position,
                                         std::int32_t delta) {
            if (storage != Seen().story)
                return;
            std::int32_t end = Seen().start + Seen().length;
            if (Seen().start > position)
                Seen().start += delta;
            if (end > position)
                end += delta;
            Seen().length = end - Seen().start;
        };
        EXPECT_EQ(RegisterServices(edit), lc::kNoErr);

        ComposeServices compose = servicetest::QuietCompose();
        compose.charClassFlags = &CharClassFixture::Flags;
        compose.recomposeStoryFrom = [](std::int32_t, std::int32_t position, PUBCONTEXT*) {
            Seen().recomposedAt.push_back(position);
            return lc::kNoErr;
        };
        EXPECT_EQ(RegisterServices(compose), lc::kNoErr);
    }

    // [start, start + length) of the story becomes the layout view's selection; Deselect closes
    // the story the command wrote into.
    static void Select(std::int32_t storyId, std::int32_t start, std::int32_t length)
    {
        Deselect();
        Seen().story = OpenStory(storyId, 1);
        Seen().start = start;
        Seen().length = length;
    }
    static void Deselect()
    {
        if (Seen().story) {
            EXPECT_EQ(CloseStoryStorage(Seen().story), lc::kNoErr);
        }
        Seen().story = nullptr;
    }

    // The next dialog: `act` on its record, answering OK (1) or Cancel (2).
    template <typename Record>
    void Expect(std::function<std::int16_t(Record*)> act)
    {
        Seen().dialogs.emplace_back(
            [act](void* record) { return act(static_cast<Record*>(record)); });
    }

private:
    lc::testres::ScopedResourceModule m_resources;
    HMODULE m_library = kNullHandle;
};

// ---- A book ------------------------------------------------------------------------------------

// Three publications in files of a fresh folder -- a.g65, b.g65 and c.g65, two pages each,
// sharing one defaults store -- each filled by the test; a is current and its book list names
// all three. The files of b and c are saved and closed; a stays open.
class BookFixture {
public:
    using Fill = std::function<void(const std::string& name, HSTORELIST topics, PubFixture& pub)>;

    BookFixture()
    {
        m_folder = std::filesystem::temp_directory_path() /
                   ("indexentry_" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        STOREDESC desc;
        EXPECT_EQ(InitStoreDesc(&desc, false, true), lc::kNoErr);
        EXPECT_EQ(FSCreateStore(&desc, &m_defaults), lc::kNoErr);
        FreeStoreDesc(&desc);
    }
    ~BookFixture()
    {
        std::int16_t state = 6;
        if (m_first && CurrentPub().store == m_first->Store())
            lc::IgnoreCode(SavePageRecord(&state), "test teardown");
        m_first.reset();
        if (m_defaults)
            lc::IgnoreCode(FSCloseStore(m_defaults, 1), "test teardown");
        std::filesystem::remove_all(m_folder);
    }
    BookFixture(const BookFixture&) = delete;
    BookFixture& operator=(const BookFixture&) = delete;

    std::string PathOf(const std::string& name) const { return (m_folder / name).string(); }
    PubFixture& First() { return *m_first; }

    void Build(const Fill& fill)
    {
        for (const char* name : {"b.g65", "c.g65"}) {
            PubFixture pub;
            ASSERT_NO_FATAL_FAILURE(BuildPub(pub, name, fill));
            std::int16_t state = 6;
            ASSERT_EQ(SavePageRecord(&state), lc::kNoErr);
        }
        m_first = std::make_unique<PubFixture>();
        ASSERT_NO_FATAL_FAILURE(BuildPub(*m_first, "a.g65", fill));
        std::int16_t id = -1;
        ASSERT_EQ(NewStoreList(CurrentPub().store, kBookListType, &id), lc::kNoErr);
        HSTORELIST list = 0;
        ASSERT_EQ(OpenStoreList(CurrentPub().store, id, 1, &list), lc::kNoErr);
        for (const char* name : {"a.g65", "b.g65", "c.g65"}) {
            _FILESPEC spec{};
            ASSERT_EQ(SpecOf(name, &spec), lc::kNoErr);
            ASSERT_EQ(InsertBookEntry(list, -2, &spec), lc::kNoErr);
        }
        ASSERT_EQ(CloseStoreList(&list), lc::kNoErr);
        CurrentPubChange()->settings.bookListId = id;
    }

    // `look` run with publication `name` opened from its file as the current one (a's changes
    // stay in its store); a is current again afterwards.
    void WithPub(const std::string& name, const std::function<void()>& look)
    {
        const HSTORE start = CurrentPub().store;
        ASSERT_EQ(PopCurrentPub(1, 0, 0, 0, nullptr, 0), lc::kNoErr);
        _FILESPEC spec{};
        ASSERT_EQ(SpecOf(name, &spec), lc::kNoErr);
        HGLOBAL saved = 0;
        ASSERT_EQ(PushCurrentPub(0, 0, 0, &spec, 0, 1, &saved, 0), lc::kNoErr);
        Session::Register();
        const HSTORE store = CurrentPub().store;
        look();
        EXPECT_EQ(PopCurrentPub(0, store, 0, 0, &saved, 0), lc::kNoErr);
        EXPECT_EQ(PushCurrentPub(1, 1, start, nullptr, 0, 0, nullptr, 0), lc::kNoErr);
        Session::Register();
    }

private:
    // The file spec of publication `name`; the file of the open publication a is not read
    // again: its spec is made from its path.
    lc::ErrCode SpecOf(const std::string& name, _FILESPEC* spec) const
    {
        const lc::ErrCode err =
            name == "a.g65" ? VMMakeFileSpec(spec, PathOf(name).c_str(), VMMakeFileType("G65"))
                            : MakeBookFileSpec(PathOf(name).c_str(), spec);
        spec->mark = kFileSpecMark;
        return err;
    }

    void BuildPub(PubFixture& pub, const std::string& name, const Fill& fill)
    {
        ASSERT_EQ(pub.BuildPaged({.options = 0, .pages = 1, .path = PathOf(name),
                                  .defaults = m_defaults}),
                  lc::kNoErr);
        Session::Register();
        ASSERT_EQ(OpenPageLists(1, 0, 0, 0, 0), lc::kNoErr);
        HSTORELIST topics = OpenTopics();
        fill(name, topics, pub);
        EXPECT_EQ(CloseStoreList(&topics), lc::kNoErr);
        ASSERT_EQ(pub.SaveToFile(), lc::kNoErr);
    }

    std::filesystem::path m_folder;
    HSTORE m_defaults = 0;
    std::unique_ptr<PubFixture> m_first;
};

}  // namespace indextest
