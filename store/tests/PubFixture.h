// A small publication built through the store for tests of walks, predicates, layers and page
// rules: an in-memory store with a page list, a master list, the current page's and the
// master's object lists, the frame-content list and the stories list, with the current
// publication's state pointing at them as if the first page were open, and a quiet table of
// services registered for every folder (ServiceDoubles.h) as the program would have them.
//
//   PubFixture pub;
//   ASSERT_EQ(pub.Build(), lc::kNoErr);
//   const std::int32_t box = pub.AddObject(pub.PageObjects(), kSegKindBox);
//   PUBCONTEXT ctx{};
//   GetPubContext(&ctx);
//
// Objects are told apart by their keys (record ids); inline objects get a key from the
// store's counter too. The destructor closes everything, clears the current publication's
// state and drops every registered table.
//
// BuildPaged makes instead a publication of pages that is entered and left the way the
// program turns pages; the test enters its first page once its own setup is in place:
//
//   PubFixture pub;
//   ASSERT_EQ(pub.BuildPaged({.options = kDefaultsFacingPages, .pages = 3}), lc::kNoErr);
//   ASSERT_EQ(OpenPageLists(1, 0, 0, 0, 0), lc::kNoErr);
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "store/PageRecords.h"
#include "store/Segment.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class PubFixture {
public:
    PubFixture() = default;
    ~PubFixture();
    PubFixture(const PubFixture&) = delete;
    PubFixture& operator=(const PubFixture&) = delete;

    // Registers the quiet services, creates the store and the lists, opens the page's lists and
    // fills the current publication's state.
    [[nodiscard]] lc::ErrCode Build();
    // As Build, and the publication is a file's: its state record is the first record of a root
    // list of its own, one page record names the page's object list, and the store is copied
    // into a new compound file at `path` (through the program's storage callbacks, registered
    // here), which becomes its file.
    [[nodiscard]] lc::ErrCode BuildOnFile(const std::string& path);
    // Writes the current publication's state record into the root list and saves the store into
    // its file.
    [[nodiscard]] lc::ErrCode SaveToFile();
    // What BuildPaged makes.
    struct Paged {
        std::uint16_t options = 0;   // the state record's options word
        int pages = 5;               // pages on the second master; on none with fewer masters
        std::vector<std::uint16_t> masterKinds = {kMasterKindLeft, kMasterKindRight};
        std::string path = {};       // not empty: the publication is this file's (BuildOnFile)
        HSTORE defaults = 0;         // a defaults store to share; 0: the fixture makes its own
    };
    // Builds a publication of pages as page switching finds it: Build (BuildOnFile with a
    // path, whose page without a master stays page 1 before the others) and
    // AddLayerAndTransformLists, then the masters and pages of `paged`, a pasteboard list with
    // wide limits, the defaults store for scratch master lists, and an object list of its own
    // for every page and master record without one (on a file, page 1 keeps PageObjects).
    // The fixture's handles are cleared from the current state: the publication is between
    // pages, and nothing is committed. Call it once, instead of Build; a store code when a
    // step fails (what was made until then stays, for the destructor to close). The
    // destructor then also closes the lists the current state holds open in its store, and
    // the defaults store when the fixture made it.
    [[nodiscard]] lc::ErrCode BuildPaged(const Paged& paged);
    // Gives the publication what new objects and stored transforms need: a layer list holding
    // the default layer, which becomes the current layer, and an empty transform list. Call it
    // once, after Build or BuildOnFile; a store code when a list cannot be made (the lists made
    // until then stay).
    [[nodiscard]] lc::ErrCode AddLayerAndTransformLists();

    HSTORE Store() const { return m_store; }
    HSTORELIST PageObjects() const { return m_pageObjects; }
    HSTORELIST MasterObjects() const { return m_masterObjects; }
    HSTORELIST FrameContents() const { return m_frameContents; }
    std::int16_t PageObjectsId() const { return m_pageObjectsId; }
    // After BuildPaged: the defaults store, the pasteboard list, the ids of every page and
    // master record in list order, and the id of each one's object list in the same order.
    HSTORE Defaults() const { return m_defaults; }
    std::int16_t PasteboardId() const { return m_pasteboardId; }
    const std::vector<std::int32_t>& PageIds() const { return m_pageIds; }
    const std::vector<std::int32_t>& MasterIds() const { return m_masterIds; }
    const std::vector<std::int16_t>& PageObjectListIds() const { return m_pageListIds; }
    const std::vector<std::int16_t>& MasterObjectListIds() const { return m_masterListIds; }

    // Appends an object of `kind` (bounds {0, 0, 10, 10}, no group, no frame, layer 1) and
    // answers its key; `fill` (may be null) adjusts the record before it is stored.
    std::int32_t AddObject(HSTORELIST list, std::uint8_t kind, void (*fill)(SEGMENT*) = nullptr);
    // Appends a box frame to `list` with a content of `contentKind` in the frame-content list;
    // answers {frame key, content key}.
    std::pair<std::int32_t, std::int32_t> AddFrame(HSTORELIST list, std::uint8_t contentKind);

    // One inline-object run of a story's inline list.
    struct Run {
        std::uint16_t length;
        bool present;
        std::int32_t blockEntryId;
        std::uint16_t placement;
    };
    // A story with an inline list holding `runs`. keys: the keys of the anchored objects of
    // the present runs, in order. flags: story bytes 24-25.
    struct Story {
        std::int32_t id = -1;          // the story record's id
        std::int16_t inlineId = -1;    // its inline list
        std::vector<std::int32_t> keys;
    };
    Story AddStory(const std::vector<Run>& runs, std::uint16_t flags = 0);
    // A text block of story `storyId` with block-entry id `blockId` and inline list `inlineId`.
    std::int32_t AddTextBlock(HSTORELIST list, std::int32_t storyId, std::int32_t blockId,
                              std::int16_t inlineId);

    // Appends `count` page records, each with master id `masterId`; answers their ids.
    std::vector<std::int32_t> AddPages(int count, std::int32_t masterId);
    // Appends master records of the kinds given; answers their ids.
    std::vector<std::int32_t> AddMasters(const std::vector<std::uint16_t>& kinds);
    // Copies page record `index` (master record when master) into the globals as current.
    void MakeCurrent(std::int32_t index, bool master);

    // The keys of the elements of a SEGMENT list, in order.
    std::vector<std::int32_t> KeysOf(HSTORELIST list) const;

private:
    HSTORELIST OpenNew(std::uint8_t type, std::int16_t* id, std::int16_t writable);
    [[nodiscard]] lc::ErrCode BuildStore(bool withRoot);
    [[nodiscard]] lc::ErrCode SaveStateRecord();
    [[nodiscard]] lc::ErrCode GiveObjectLists(HSTORELIST records, std::size_t pageAt,
                                              std::vector<std::int32_t>* ids,
                                              std::vector<std::int16_t>* listIds);

    HSTORE m_store = 0;
    HSTORELIST m_pageObjects = 0;
    HSTORELIST m_masterObjects = 0;
    HSTORELIST m_frameContents = 0;
    HSTORELIST m_stories = 0;
    HSTORELIST m_pages = 0;
    HSTORELIST m_masters = 0;
    std::int16_t m_pageObjectsId = -1;
    std::int16_t m_rootId = -1;
    bool m_callbacks = false;
    bool m_paged = false;
    HSTORE m_defaults = 0;
    bool m_ownsDefaults = false;
    std::int16_t m_pasteboardId = -1;
    std::vector<std::int32_t> m_pageIds;
    std::vector<std::int32_t> m_masterIds;
    std::vector<std::int16_t> m_pageListIds;
    std::vector<std::int16_t> m_masterListIds;
};

// A publication file written by a test, opened read-write with the program's description;
// 0 when it cannot be opened.
[[nodiscard]] HSTORE OpenStoreFile(const std::string& path);
