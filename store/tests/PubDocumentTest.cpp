// The publication object of a window: what its construction makes and takes, what its
// destruction gives back (the profile, the Window-menu id, fonts and sub-objects), the
// profile at byte 5678 of its state copy and of the current state, and the font-mapping
// state of the current publication object.
#include "store/PubDocument.h"

#include "store/PageRecords.h"
#include "store/services/ColorServices.h"
#include "store/services/ComposeServices.h"
#include "store/services/HyperlinkServices.h"
#include "store/services/ShellServices.h"
#include "store/tests/ServiceDoubles.h"

#include "platform/base/ByteOrder.h"
#include "platform/memory/Memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The first members are answers a test sets before it makes a document; the vectors and counters
// are what the doubles recorded. The doubles capture nothing and reach both halves through Log(),
// so a change made in the middle of a test counts from the next call on.
struct Seen {
    // The double hands out this same number until a test changes it, so two documents alive
    // together hold equal ids. A value of 0 stands for no id at all.
    std::uint16_t nextMenuId = 160;
    bool recordHolds = false;
    // False makes the document fall back on 1 and 1 for its link list, whatever the two words
    // below hold.
    bool haveWords = false;
    std::uint16_t words[2] = {0, 0};
    std::vector<std::uint16_t> freedIds;
    std::vector<std::uint16_t> notifiedIds;
    std::vector<std::uint16_t> askedHolds;
    std::vector<std::uint32_t> releasedFonts;
    std::vector<std::uint32_t> deletedHistories;
    std::vector<std::uint32_t> deletedLinkLists;
    std::vector<std::uint32_t> releasedProfiles;
    std::vector<std::uint32_t> setProfiles;
    // What createLinkList was last called with. Since the fallback is 1 and 1, a pair still at 0
    // and 0 also shows that no list was asked for, which the test without service tables relies
    // on.
    std::uint16_t linkWords[2] = {0, 0};
    int menuIdsTaken = 0;
};
// Returned by reference, so that SetUp can replace the whole record in one assignment and the
// doubles go on writing to the same object.
Seen& Log()
{
    static Seen seen;
    return seen;
}

// Both handles are nonzero because 0 is how a document says it has no history or no link list, and
// they differ so that a handle given to the wrong deleter would show.
constexpr std::uint32_t kHistory = 0x4801;
constexpr std::uint32_t kLinks = 0x1701;

// The shell, compose and hyperlinks tables recording what a document takes and gives back,
// over the quiet ones.
void RegisterRecordingShell()
{
    // Starting from the quiet table keeps the entries that are not replaced here usable, as a
    // document may call more of the table than a test watches.
    ShellServices shell = servicetest::QuietShell();
    shell.allocWindowMenuId = [] {
        ++Log().menuIdsTaken;
        return Log().nextMenuId;
    };
    shell.freeWindowMenuId = [](std::uint16_t id) { Log().freedIds.push_back(id); };
    shell.windowMenuRecordHolds = [](std::uint16_t id) {
        Log().askedHolds.push_back(id);
        return Log().recordHolds;
    };
    shell.notifyWindowMenuItem = [](std::uint16_t id) { Log().notifiedIds.push_back(id); };
    // Both words are written even when the answer is false. The default case thus offers 0 and 0
    // with a refusal, and a link list built from 1 and 1 proves that the answer is looked at, not
    // just the words.
    shell.getPrintTilingWords = [](std::uint16_t* first, std::uint16_t* second) {
        *first = Log().words[0];
        *second = Log().words[1];
        return Log().haveWords;
    };
    // A failed ASSERT in a helper leaves the helper only, not the test that called it, though the
    // test is still marked as failed.
    ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
}

void RegisterRecordingCompose()
{
    ComposeServices compose = servicetest::QuietCompose();
    compose.releaseFont = [](std::uint32_t font) { Log().releasedFonts.push_back(font); };
    ASSERT_EQ(RegisterServices(compose), lc::kNoErr);
}

void RegisterRecordingHyperlinks()
{
    HyperlinkServices hyperlinks = servicetest::QuietHyperlinks();
    hyperlinks.createNavigationHistory = [] { return kHistory; };
    hyperlinks.deleteNavigationHistory = [](std::uint32_t h) {
        Log().deletedHistories.push_back(h);
    };
    hyperlinks.createLinkList = [](std::uint16_t first, std::uint16_t second) {
        Log().linkWords[0] = first;
        Log().linkWords[1] = second;
        return kLinks;
    };
    hyperlinks.deleteLinkList = [](std::uint32_t links) {
        Log().deletedLinkLists.push_back(links);
    };
    ASSERT_EQ(RegisterServices(hyperlinks), lc::kNoErr);
}

void RegisterRecordingColor()
{
    ColorServices color = servicetest::QuietColor();
    color.releaseCmsProfile = [](std::uint32_t p) { Log().releasedProfiles.push_back(p); };
    color.setCmsProfile = [](std::uint32_t p) { Log().setProfiles.push_back(p); };
    ASSERT_EQ(RegisterServices(color), lc::kNoErr);
}

// Must run after RegisterQuietServices: a later registration takes the place of the earlier one of
// the same kind, so the other order would leave the log empty.
void RegisterRecordingTables()
{
    RegisterRecordingShell();
    RegisterRecordingCompose();
    RegisterRecordingHyperlinks();
    RegisterRecordingColor();
}

class PubDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reset before any table is registered, so that nothing recorded by the previous test is
        // counted in this one.
        Log() = Seen{};
        servicetest::RegisterQuietServices();
        RegisterRecordingTables();
        *CurrentPubChange() = DocumentState{};
    }
    void TearDown() override
    {
        // A test that an ASSERT ends early may leave a heap object current. Clearing the pointer
        // here keeps the next test from starting with it.
        SetCurrentPubDocument(nullptr);
        UnregisterAllServices();
        *CurrentPubChange() = DocumentState{};
    }
};

// An object the document owns, which says when it is deleted.
struct Owned : lc::toolbox::Object {
    // The counter belongs to the test and has to outlive the document, whose destruction writes to
    // it through this pointer.
    explicit Owned(int* deleted) : m_deleted(deleted) {}
    // Counting, not setting a flag, lets a second deletion show as 2.
    ~Owned() override { ++*m_deleted; }
    int* m_deleted;
};

TEST_F(PubDocumentTest, ConstructionClearsTheStateCopyAndTakesWhatTheOtherFoldersGive)
{
    auto* doc = new PubDocument;
    // These two checks end the test if they fail, as the comparison below reads through the state
    // copy's pointer.
    ASSERT_TRUE(lc::toolbox::IsObjectConstructed(doc));
    ASSERT_NE(doc->StateCopy(), nullptr);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(doc->StateCopy());
    // Every byte cleared, the scratch master id and return page too, but the ids of the
    // temporary lists: cleared, they would name list 0 of the defaults store.
    std::vector<std::uint8_t> cleared(kDocumentStateSize, 0);
    // Six bytes of 0xFF are three 16-bit ids of -1, starting 12 bytes into the temporary lists.
    // The loop below reads the ids by member name, so the offset and the declaration check each
    // other.
    std::memset(cleared.data() + kDocumentTempListsAt + 12, 0xFF, 6);
    EXPECT_EQ(std::memcmp(bytes, cleared.data(), kDocumentStateSize), 0);
    for (std::int16_t id : doc->StateCopy()->tempListIds)
        EXPECT_EQ(id, -1);
    EXPECT_EQ(doc->WindowMenuId(), 160);
    EXPECT_EQ(doc->NavigationHistory(), kHistory);
    EXPECT_EQ(doc->LinkList(), kLinks);
    EXPECT_EQ(Log().linkWords[0], 1) << "no print and tiling settings: 1 and 1";
    EXPECT_EQ(Log().linkWords[1], 1);
    EXPECT_EQ(doc->Window(), 0u);
    EXPECT_EQ(doc->Value(), 0u);
    EXPECT_EQ(doc->FontMapPending(), 0u);
    EXPECT_EQ(doc->FontMapState(), 0u);
    EXPECT_EQ(doc->GetDocCmsProfile(), 0u);
    delete doc;
}

TEST_F(PubDocumentTest, TheLinkListIsBuiltFromThePrintAndTilingWords)
{
    Log().haveWords = true;
    Log().words[0] = 3;
    // A zero word is a real value when the answer is true: 3 and 0 must arrive as 3 and 0, with no
    // default of 1 put in the place of the 0.
    Log().words[1] = 0;
    PubDocument doc;
    EXPECT_EQ(Log().linkWords[0], 3);
    EXPECT_EQ(Log().linkWords[1], 0);
}

TEST_F(PubDocumentTest, TheQuietTablesGiveNothingAndTakeNothingBack)
{
    // Takes the place of the recording tables that SetUp registered. From here an entry in the log
    // would mean that a recorder was still reachable.
    servicetest::RegisterQuietServices();
    {
        PubDocument doc;
        ASSERT_TRUE(lc::toolbox::IsObjectConstructed(&doc));
        EXPECT_EQ(doc.WindowMenuId(), 0);
        EXPECT_EQ(doc.NavigationHistory(), 0u);
        EXPECT_EQ(doc.LinkList(), 0u);
        // Fonts, a font-mapping state and a profile give the destruction something to act on, so
        // that the empty log afterwards says more than it would for an untouched document.
        doc.SetFonts(11, 12);
        doc.SetFontMapState(1);
        doc.SetPubCmsProfile(77);
        EXPECT_EQ(doc.GetDocCmsProfile(), 77u) << "stored without a colour engine";
    }
    EXPECT_EQ(Log().menuIdsTaken, 0);
    EXPECT_TRUE(Log().freedIds.empty());
    EXPECT_TRUE(Log().releasedFonts.empty());
    EXPECT_TRUE(Log().setProfiles.empty());
}

TEST_F(PubDocumentTest, WithoutATableOfItsFoldersNothingIsMadeOrTaken)
{
    // Each flag says whether that table is registered. The colour table is left out of every case,
    // and the expected error is the same for one missing table as for all three.
    struct Case {
        bool shell, compose, hyperlinks;
        const char* what;
    };
    constexpr Case kCases[] = {
        {false, true, true, "no shell"},
        {true, false, true, "no compose"},
        {true, true, false, "no hyperlinks"},
        {false, false, false, "none of them"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Tables stay registered from one pass to the next, so each case starts from none and adds
        // its own.
        UnregisterAllServices();
        if (c.shell)
            RegisterRecordingShell();
        if (c.compose)
            RegisterRecordingCompose();
        if (c.hyperlinks)
            RegisterRecordingHyperlinks();
        // The new expression gives an object even though its construction failed. The failure is
        // read from IsObjectConstructed and ConstructionError, and the caller still has to delete
        // the object.
        auto* doc = new PubDocument;
        ASSERT_NE(doc, nullptr);
        EXPECT_FALSE(lc::toolbox::IsObjectConstructed(doc));
        EXPECT_EQ(doc->ConstructionError(), kErrServiceMissing);
        EXPECT_EQ(doc->StateCopy(), nullptr) << "nothing allocated";
        EXPECT_EQ(doc->WindowMenuId(), 0);
        EXPECT_EQ(doc->NavigationHistory(), 0u);
        EXPECT_EQ(doc->LinkList(), 0u);
        // Destroying the unfinished object must also give nothing back: it took no menu id, so the
        // list of freed ids checked after the loop has to stay empty.
        delete doc;
    }
    EXPECT_EQ(Log().menuIdsTaken, 0) << "no Window-menu id taken";
    EXPECT_TRUE(Log().freedIds.empty());
    EXPECT_EQ(Log().linkWords[0], 0) << "no link list made";
}

TEST_F(PubDocumentTest, TablesGoneBeforeTheEndReleaseNothingOfTheirOwn)
{
    auto* doc = new PubDocument;
    ASSERT_TRUE(lc::toolbox::IsObjectConstructed(doc));
    // Each setting here would lead to a call at destruction if the tables were still there: two
    // fonts to release, and a nonzero font-mapping state that has the menu item told.
    doc->SetFonts(31, 32);
    doc->SetFontMapState(1);
    int ownedDeleted = 0;
    doc->TakeOwnedObject(new Owned(&ownedDeleted));
    SetCmsProfile(doc->StateCopy(), 5);   // differs from the current state's 0
    // Unregistered while the document is alive, so it still holds id 160 and both handles but has
    // nobody to return them to.
    UnregisterAllServices();
    doc->SetPubCmsProfile(8);
    EXPECT_EQ(doc->GetDocCmsProfile(), 8u) << "stored with no colour engine to tell";
    EXPECT_TRUE(Log().setProfiles.empty());
    delete doc;
    EXPECT_TRUE(Log().releasedProfiles.empty());
    EXPECT_EQ(ownedDeleted, 1) << "what the document owns itself goes all the same";
    EXPECT_TRUE(Log().notifiedIds.empty());
    EXPECT_TRUE(Log().freedIds.empty());
    EXPECT_TRUE(Log().releasedFonts.empty());
    EXPECT_TRUE(Log().deletedHistories.empty());
    EXPECT_TRUE(Log().deletedLinkLists.empty());
}

TEST_F(PubDocumentTest, AStateCopyThatCannotBeAllocatedStaysNull)
{
    // The first allocation is the object itself, the second its state copy.
    VMAllocationFaults().Arm(2, lc::FaultRepeat::Once);
    auto* doc = new PubDocument;
    EXPECT_EQ(VMAllocationFaults().Disarm(), 1);
    // Losing the state copy does not fail the construction, unlike a missing service table. Code
    // that uses a constructed document still has to expect a null StateCopy().
    ASSERT_TRUE(lc::toolbox::IsObjectConstructed(doc));
    EXPECT_EQ(doc->StateCopy(), nullptr);
    EXPECT_EQ(doc->GetDocCmsProfile(), 0u);
    doc->SetPubCmsProfile(9);
    EXPECT_EQ(Log().setProfiles, (std::vector<std::uint32_t>{9})) << "the engine is told";
    EXPECT_EQ(doc->LinkList(), kLinks) << "the other members are made all the same";
    // Makes the current profile 5 while the document has no copy. If a missing copy were taken for
    // profile 0, then 0 against 5 would count as different and a release would be recorded.
    SetCmsProfile(&*CurrentPubChange(), 5);
    delete doc;
    EXPECT_TRUE(Log().releasedProfiles.empty()) << "no copy: no profile to release";
    EXPECT_EQ(Log().freedIds, (std::vector<std::uint16_t>{160}));

    VMAllocationFaults().Arm(1, lc::FaultRepeat::Once);
    // This time the object's own allocation fails. The new expression then yields null and no
    // constructor runs, so there is nothing to delete.
    EXPECT_EQ(new PubDocument, nullptr);
    EXPECT_EQ(VMAllocationFaults().Disarm(), 1);
}

TEST_F(PubDocumentTest, TheProfileIsStoredLittleEndianAtByte5678)
{
    PubDocument doc;
    // Four different bytes make the order visible: the lowest, 0x44, must come first at 5678 and
    // the highest, 0x11, last at 5681.
    doc.SetPubCmsProfile(0x11223344);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(doc.StateCopy());
    EXPECT_EQ(bytes[5678], 0x44);
    EXPECT_EQ(bytes[5679], 0x33);
    EXPECT_EQ(bytes[5680], 0x22);
    EXPECT_EQ(bytes[5681], 0x11);
    EXPECT_EQ(doc.GetDocCmsProfile(), 0x11223344u);
    EXPECT_EQ(Log().setProfiles, (std::vector<std::uint32_t>{0x11223344}));
    EXPECT_EQ(GetPubCmsProfile(), 0u) << "the current state is another block";
}

TEST_F(PubDocumentTest, TheCurrentPublicationsProfileLivesInTheCurrentState)
{
    // Needs no publication object: the value goes straight into the current state, and the colour
    // engine is told as it is for a document's own profile.
    SetCurrentPubCmsProfile(0xA0B0C0D0);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&CurrentPub());
    EXPECT_EQ(lc::LoadLE32(bytes + 5678), 0xA0B0C0D0u);
    EXPECT_EQ(GetPubCmsProfile(), 0xA0B0C0D0u);
    EXPECT_EQ(Log().setProfiles, (std::vector<std::uint32_t>{0xA0B0C0D0}));
}

TEST_F(PubDocumentTest, DestructionReleasesAProfileOtherThanTheCurrentOne)
{
    struct Case {
        std::uint32_t own;
        std::uint32_t current;
        bool released;
        const char* what;
    };
    constexpr Case kCases[] = {
        {5, 5, false, "the current publication's profile stays"},
        {5, 7, true, "another profile is released"},
        {0, 7, true, "a cleared profile differs too"},
        {0, 0, false, "both cleared"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the whole test, so each pass has to clear what the pass before
        // recorded.
        Log().releasedProfiles.clear();
        SetCmsProfile(&*CurrentPubChange(), c.current);
        auto* doc = new PubDocument;
        // Written straight into the copy, because only the comparison at destruction is under
        // test. With own 0 and current 7 the expected list is {0}: the release is called even for
        // a cleared profile.
        SetCmsProfile(doc->StateCopy(), c.own);
        delete doc;
        EXPECT_EQ(Log().releasedProfiles,
                  c.released ? std::vector<std::uint32_t>{c.own} : std::vector<std::uint32_t>{});
    }
}

TEST_F(PubDocumentTest, DestructionGivesTheWindowMenuIdBackUnlessTheMenusRecordHoldsIt)
{
    // Two separate rules meet here. The item is told when there is an id and the font-mapping
    // state is nonzero; the id is freed when there is one and the menu's record does not hold it.
    // Id 234 with state 1 and a holding record is therefore told but not freed.
    struct Case {
        std::uint16_t id;
        std::uint32_t fontMapState;
        bool recordHolds;
        bool notified;
        bool freed;
        const char* what;
    };
    constexpr Case kCases[] = {
        {0, 1, false, false, false, "no id: nothing"},
        {160, 0, false, false, true, "an id, no font mapping"},
        {160, 2, false, true, true, "font mapping set: the item is told first"},
        {160, 0, true, false, false, "the Window menu's record holds it"},
        {234, 1, true, true, false, "told, and kept by the record"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Log().freedIds.clear();
        Log().notifiedIds.clear();
        // Set before the document is made, since construction is when the id is taken.
        Log().nextMenuId = c.id;
        Log().recordHolds = c.recordHolds;
        auto* doc = new PubDocument;
        doc->SetFontMapState(c.fontMapState);
        delete doc;
        EXPECT_EQ(Log().notifiedIds.size(), c.notified ? 1u : 0u);
        EXPECT_EQ(Log().freedIds.size(), c.freed ? 1u : 0u);
        // Guards the index below: the size check above does not stop the test, and the list may be
        // empty.
        if (c.freed) {
            EXPECT_EQ(Log().freedIds[0], c.id);
        }
    }
}

TEST_F(PubDocumentTest, DestructionReleasesTheFontsAndDeletesWhatItOwns)
{
    int ownedDeleted = 0;
    {
        PubDocument doc;
        // A font of 0 means none, so of this pair only 21 may reach releaseFont.
        doc.SetFonts(21, 0);
        doc.TakeOwnedObject(new Owned(&ownedDeleted));
        // Declared after the document, so it goes out of scope first. The document must let go of
        // the object that counts here before the block ends, which taking null below brings about.
        int firstDeleted = 0;
        auto* replaced = new Owned(&firstDeleted);
        doc.TakeOwnedObject(replaced);
        EXPECT_EQ(ownedDeleted, 1) << "a second owned object replaces the first";
        // Handing over the object already held must not delete it, or the document would be left
        // with a dangling pointer.
        doc.TakeOwnedObject(replaced);
        EXPECT_EQ(firstDeleted, 0) << "the same object again is kept";
        doc.TakeOwnedObject(nullptr);
        EXPECT_EQ(firstDeleted, 1);
        // Left in place for the destruction to delete. It shares the first object's counter, which
        // therefore goes from 1 to 2 at the end of the block.
        doc.TakeOwnedObject(new Owned(&ownedDeleted));
    }
    EXPECT_EQ(ownedDeleted, 2);
    EXPECT_EQ(Log().releasedFonts, (std::vector<std::uint32_t>{21})) << "only fonts it has";
    EXPECT_EQ(Log().deletedHistories, (std::vector<std::uint32_t>{kHistory}));
    EXPECT_EQ(Log().deletedLinkLists, (std::vector<std::uint32_t>{kLinks}));
}

TEST_F(PubDocumentTest, SubObjectsThatCouldNotBeMadeAreNotDeleted)
{
    // The creating entries stay the quiet ones, which give 0, while the deleting entries record. A
    // deletion called with handle 0 would therefore be seen.
    HyperlinkServices hyperlinks = servicetest::QuietHyperlinks();
    hyperlinks.deleteNavigationHistory = [](std::uint32_t h) {
        Log().deletedHistories.push_back(h);
    };
    hyperlinks.deleteLinkList = [](std::uint32_t links) {
        Log().deletedLinkLists.push_back(links);
    };
    ASSERT_EQ(RegisterServices(hyperlinks), lc::kNoErr);
    {
        PubDocument doc;
        EXPECT_EQ(doc.NavigationHistory(), 0u);
        EXPECT_EQ(doc.LinkList(), 0u);
    }
    EXPECT_TRUE(Log().deletedHistories.empty());
    EXPECT_TRUE(Log().deletedLinkLists.empty());
}

TEST_F(PubDocumentTest, TheFontMappingStateIsTheCurrentPublicationObjects)
{
    // No current publication object: nothing kept, 0 answered.
    SetPubFontMapPending();
    SetPubFontMapState(4);
    EXPECT_EQ(GetPubFontMapPending(), 0u);
    EXPECT_EQ(GetPubFontMapState(), 0u);

    PubDocument doc;
    // Never made current, so its zeros at the end show that the state belongs to one object and is
    // not shared.
    PubDocument other;
    SetCurrentPubDocument(&doc);
    SetPubFontMapPending();
    EXPECT_EQ(GetPubFontMapPending(), 1u);
    // The pending word and the state are separate values: the word stays 1 while the state goes to
    // 4, and both are 0 once the state is set to 0.
    SetPubFontMapState(4);
    EXPECT_EQ(GetPubFontMapState(), 4u);
    EXPECT_EQ(GetPubFontMapPending(), 1u) << "a nonzero state keeps the pending word";
    SetPubFontMapState(0);
    EXPECT_EQ(GetPubFontMapState(), 0u);
    EXPECT_EQ(GetPubFontMapPending(), 0u) << "state 0 clears the pending word";
    EXPECT_EQ(other.FontMapPending(), 0u);
    EXPECT_EQ(other.FontMapState(), 0u);
}

TEST_F(PubDocumentTest, ADestroyedCurrentObjectIsNoLongerCurrent)
{
    auto* doc = new PubDocument;
    PubDocument other;
    SetCurrentPubDocument(doc);
    EXPECT_EQ(CurrentPubDocument(), doc);
    // The destructor itself has to clear the current pointer, as nothing in the test does so
    // before the calls below.
    delete doc;
    EXPECT_EQ(CurrentPubDocument(), nullptr);
    SetPubFontMapState(3);   // reaches no freed object
    SetCurrentPubDocument(&other);
    {
        // Lives and dies while another object is current, so the destructor must compare before it
        // clears the pointer.
        PubDocument third;
    }
    EXPECT_EQ(CurrentPubDocument(), &other) << "another object's end leaves the current one";
}

}  // namespace
