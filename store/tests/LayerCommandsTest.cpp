/*
 * Runs the layer commands against a real publication in a store, while dialogs, alerts, undo,
 * palette and clipboard are replaced by lambdas. Those lambdas meet the tests in one shared
 * Script: a test queues dialog answers and an edit callback there, calls a command, then reads
 * back what the command asked for. SetUp must clear the script, load the name strings and register
 * the services before it builds the layers. Results are checked through Order() for the layer
 * records and Counts() for the objects, so a command that changes one without the other is
 * noticed.
 */
#include "store/LayerCommands.h"

#include "store/Layers.h"
#include "store/PageRecords.h"
#include "store/Segment.h"
#include "store/services/EditServices.h"
#include "store/services/PaletteServices.h"
#include "store/services/ShellServices.h"
#include "store/services/ToolsServices.h"
#include "store/tests/LayeredPubFixture.h"

#include "foundation/ResourceStrings.h"
#include "platform/resources/ResourceFormat.h"
#include "platform/resources/Resources.h"
#include "platform/store/Store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// What the layer commands asked of the folders above, and the scripted answers.
struct Script {
    std::vector<std::int16_t> dialogs;
    std::vector<std::int16_t> answers;   // dialog buttons, in turn; Cancel once used up
    // A plain function pointer, so a lambda stored here cannot capture; it reaches test state
    // through S(). It plays the user's typing and runs before the answer is taken.
    void (*edit)(std::int16_t id, void* record) = nullptr;
    std::vector<std::int16_t> alerts;
    std::vector<std::int16_t> reasons;
    std::vector<std::string> questions;
    // Unlike the dialog answers this one is not used up: every question gets the same reply until
    // a test changes it.
    std::int16_t questionAnswer = 1;
    void (*undo)() = nullptr;
    // Stays 0 until a command registers an undo step, so 0 after a command means that none was
    // registered.
    std::int16_t undoString = 0;
    std::vector<std::int32_t> rowsSelected;
    // One entry per paste, holding the setting as it was at that moment, since a command may
    // change it just for the paste.
    std::vector<std::int16_t> remembersWhilePasting;
    int pastes = 0;
    // Starts at -1 so that a report of 0 deleted layers differs from no report at all.
    std::int32_t reportedCount = -1;
    std::vector<std::string> askedNames;
};

Script& S()
{
    // One instance for the whole process, because the lambdas have no object to carry state in. It
    // outlives each test, hence the reset in SetUp.
    static Script script;
    return script;
}

// A publication on a file: two pages and two masters, the default layer (top), B and C
// (bottom), objects of every layer on page 1, page 2 and the right master, committed.
class LayerCommands : public LayeredPubFixture {
protected:
    void SetUp() override
    {
        S() = Script{};
        savetest::SaveCloseFixture::SetUp();
        // A fatal assertion in the base SetUp leaves just that function, so the failure has to be
        // tested here before its store is used.
        if (HasFatalFailure())
            return;
        lc::ResContent strings;
        strings.strings = {{0, kDefaultLayerNameString, "Default"},
                           {0, kNewLayerNameString, "Layer %d"},
                           {0, kDeleteLayerTitleString, "Delete \"%s\""},
                           {0, kDeleteLayersTitleString, "Delete layers"}};
        std::vector<std::uint8_t> image;
        ASSERT_EQ(lc::BuildResImage(strings, &image), lc::kNoErr);
        ASSERT_EQ(ResLoadModuleMemory(image.data(), image.size(), &m_module), lc::kNoErr);
        lc::SetResourceModules(m_module, 0);
        RegisterScriptedServices();

        // The top layer gets the same text as kDefaultLayerNameString above.
        MakeLayers("Default");
    }

    void TearDown() override
    {
        // The lookup must let go of the module before it is freed, or later string reads would use
        // a dead handle.
        lc::SetResourceModules(0, 0);
        // Still 0 when SetUp gave up before the module was loaded.
        if (m_module)
            lc::IgnoreCode(ResFreeModule(m_module), "teardown");
        savetest::SaveCloseFixture::TearDown();
    }

    static void RegisterScriptedServices()
    {
        // The shell services start from a copy of those already registered, so entries not
        // replaced here keep working. The other three sets start from quiet versions. Calling this
        // again is harmless, as the same entries are simply overwritten.
        const ShellServices* registered = nullptr;
        ASSERT_EQ(GetServices(&registered), lc::kNoErr);
        ShellServices shell = *registered;
        shell.runLayerDialog = [](std::int16_t id, void* record) {
            S().dialogs.push_back(id);
            if (id == kUnusedLayerDialog) {
                auto* r = static_cast<UnusedLayerRecord*>(record);
                // The closing report takes no answer from the queue and does not run the edit
                // callback, so a test queues replies just for the questions.
                if (r->mode == kUnusedModeReport) {
                    S().reportedCount = r->count;
                    // Spelled as a 16-bit value because all returns of a lambda with a deduced
                    // type must agree.
                    return std::int16_t{1};
                }
                S().askedNames.emplace_back(r->name);
            }
            // Runs even when the reply will be Cancel, so a test can also fill in a record that is
            // then dropped.
            if (S().edit)
                S().edit(id, record);
            if (S().answers.empty())
                return kLayerButtonCancel;
            const std::int16_t answer = S().answers.front();
            S().answers.erase(S().answers.begin());
            return answer;
        };
        shell.errorAlert = [](std::int16_t message) { S().alerts.push_back(message); };
        shell.errorAlertWithReason = [](std::int16_t message, std::int16_t reason) {
            S().alerts.push_back(message);
            S().reasons.push_back(reason);
        };
        shell.queryAlert = [](std::int16_t question, const char* text) {
            // EXPECT rather than ASSERT, since a fatal assertion needs a function returning void
            // and this lambda returns the answer.
            EXPECT_EQ(question, kQuestionMakeLayerEditable);
            S().questions.emplace_back(text ? text : "");
            return S().questionAnswer;
        };
        ASSERT_EQ(RegisterServices(shell), lc::kNoErr);

        ToolsServices tools = servicetest::QuietTools();
        // Each call overwrites the one before, so the script holds the latest undo step. The
        // second callback is ignored.
        tools.setUndo = [](std::int16_t, std::int16_t id, void (*undo)(), void (*)()) {
            S().undo = undo;
            S().undoString = id;
        };
        ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
        PaletteServices palettes = servicetest::QuietPalettes();
        palettes.selectLayerRow = [](std::int32_t index) { S().rowsSelected.push_back(index); };
        ASSERT_EQ(RegisterServices(palettes), lc::kNoErr);
        EditServices edit = servicetest::QuietEdit();
        // Copy and paste report success without creating objects. A test can check that and how
        // the paste was called, but not look for pasted objects.
        edit.copySelectionToClipboard = [] { return lc::kNoErr; };
        edit.pasteClipboard = [] {
            ++S().pastes;
            S().remembersWhilePasting.push_back(PasteRemembersLayers());
            return lc::kNoErr;
        };
        ASSERT_EQ(RegisterServices(edit), lc::kNoErr);
    }


    // The objects of each layer on each list with objects, as "key:count" runs per list in
    // list order: "3:1 2:1 1:1|...".
    std::string Counts() const
    {
        // Neighbouring objects with the same layer form a run, written with the letter from Name.
        // Keys C, C, B on one list give "C:2 B:1", and C, B, C gives "C:1 B:1 C:1", so the string
        // shows the stacking as well as the totals.
        std::string out;
        for (const std::int16_t id : Lists()) {
            HSTORELIST list = 0;
            EXPECT_EQ(FSOpenList(Store(), id, 0, &list), lc::kNoErr);
            std::string runs;
            std::int32_t last = 0;
            int count = 0;
            const auto n = static_cast<std::int32_t>(FSGetListElementCount(list));
            // Writes the run collected so far. With a count of 0, before the first object or on an
            // empty list, it adds nothing.
            auto flush = [&] {
                if (count)
                    runs += (runs.empty() ? "" : " ") + Name(last) + ":" + std::to_string(count);
            };
            for (std::int32_t i = 0; i < n; ++i) {
                SEGMENT seg;
                EXPECT_EQ(FSReadBytes(list, i, 1, &seg), lc::kNoErr);
                // Deleted objects stay in the list with a flag. Skipping them before the key is
                // compared keeps them from splitting a run: C, deleted B, C counts as "C:2".
                if ((seg.flags & kSegDeleted) != 0)
                    continue;
                if (seg.layerKey != last) {
                    flush();
                    last = seg.layerKey;
                    count = 0;
                }
                ++count;
            }
            // The loop writes a run when the key changes, so the last one is still pending here.
            flush();
            lc::IgnoreCode(FSCloseList(list), "read-only");
            out += (out.empty() ? "" : "|") + runs;
        }
        return out;
    }

    std::string Name(std::int32_t key) const
    {
        // An object whose key is none of the three fixture layers shows up as "?" and makes the
        // comparison fail.
        return key == kDefaultLayerKey ? "D" : key == m_b ? "B" : key == m_c ? "C" : "?";
    }

    // Marks the objects of layer `key` on the current page selected, with second-word bits.
    static void Select(std::int32_t key, std::uint16_t flags2 = 0, std::uint16_t frameFlags = 0)
    {
        // Bits are added to those already set and nothing is deselected, so a second call extends
        // the selection.
        const HSTORELIST page = CurrentPub().pageObjects;
        const auto n = static_cast<std::int32_t>(FSGetListElementCount(page));
        for (std::int32_t i = 0; i < n; ++i) {
            // The pointer leads into the list itself, so the element stays locked while it is
            // changed and is released at the end of each pass.
            auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(page, i, 0));
            ASSERT_NE(seg, nullptr);
            if (seg->layerKey == key) {
                seg->flags = static_cast<std::uint16_t>(seg->flags | kSegSelected);
                seg->flags2 = static_cast<std::uint16_t>(seg->flags2 | flags2);
                seg->frameFlags = static_cast<std::uint16_t>(seg->frameFlags | frameFlags);
                // The change was made through the pointer and not by a write call, so the list has
                // to be told about it.
                ASSERT_EQ(MarkListDirty(page), lc::kNoErr);
            }
            lc::IgnoreCode(FSReleaseElement(page), "test");
        }
    }

    HMODULE m_module = 0;
};

// ---- Names -----------------------------------------------------------------------------------

TEST_F(LayerCommands, LayerNamesAreTrimmedAndChecked)
{
    struct Case {
        std::string name;
        lc::ErrCode error;
        std::string trimmed;
    };
    // Trimming comes first: "  -x" fails on its dash and "B " as a duplicate of B. The limit is 31
    // characters after trimming, and a blank name counts as a wrong length. "b" passes beside B,
    // so case matters. The trimmed text is written back even when the name is refused.
    const Case cases[] = {
        {"  New one  ", lc::kNoErr, "New one"},
        {std::string(31, 'x'), lc::kNoErr, std::string(31, 'x')},
        {std::string(32, 'x'), kErrLayerNameLength, std::string(32, 'x')},
        {"   ", kErrLayerNameLength, ""},
        {"-x", kErrLayerNameDash, "-x"},
        {"  -x", kErrLayerNameDash, "-x"},
        {"Default", kErrLayerNameDefault, "Default"},
        {"B ", kErrLayerNameInUse, "B"},
        {"b", lc::kNoErr, "b"},
    };
    for (const Case& c : cases) {
        // Wider than a layer name, so that the 32 character case fits with its terminator.
        char name[64] = {};
        std::strcpy(name, c.name.c_str());
        EXPECT_EQ(ValidateLayerName(name), c.error) << c.name;
        EXPECT_EQ(std::string(name), c.trimmed) << c.name;
    }
    // While a layer is edited its present name is no duplicate, although ValidateLayerName refuses
    // the same text above.
    char own[32] = "B";
    EXPECT_EQ(ValidateEditedLayerName(own, "B"), lc::kNoErr);
}

TEST_F(LayerCommands, DefaultNamesCountUpFromTheLayerCount)
{
    char name[32];
    // Three layers exist, so the first number tried is 3 + 1 = 4.
    MakeDefaultLayerName(name);
    EXPECT_STREQ(name, "Layer 4");
    AddLayer("Layer 5");   // four layers now: 5 is taken, 6 is free
    MakeDefaultLayerName(name);
    EXPECT_STREQ(name, "Layer 6");
}

// ---- New layer and options -------------------------------------------------------------------

TEST_F(LayerCommands, ANewLayerGoesOnTopWithTheNextColour)
{
    // 26 is the last colour of the cycle: the new layer takes it, and the next one starts again at
    // 0.
    CurrentPubChange()->settings.nextLayerColor = 26;
    // With 1 the layer is made from the defaults without a dialog; 0 in the next test opens it.
    ASSERT_EQ(NewLayer(1), lc::kNoErr);
    EXPECT_EQ(Order(), "Layer 4 Default B C");
    LAYERREC top;
    ASSERT_EQ(ReadLayerRecord(Store(), Layers(), 0, &top), lc::kNoErr);
    EXPECT_EQ(GetCurLayer(), std::int32_t{top.key});
    EXPECT_EQ(top.colorIndex, 26);
    EXPECT_EQ(top.rgb[0], 192);
    EXPECT_EQ(top.flags, kLayerShown);
    EXPECT_EQ(CurrentPub().settings.nextLayerColor, 0) << "the cycle starts again";
    ASSERT_EQ(NewLayer(1), lc::kNoErr);
    ASSERT_EQ(ReadLayerRecord(Store(), Layers(), 0, &top), lc::kNoErr);
    EXPECT_EQ(top.colorIndex, 0);
    EXPECT_TRUE(S().dialogs.empty());
}

TEST_F(LayerCommands, TheNewLayerDialogEditsTheRecordOrCancels)
{
    // No answer is queued, so the scripted dialog returns Cancel and the order must stay as it
    // was.
    ASSERT_EQ(NewLayer(0), lc::kNoErr);   // Cancel
    EXPECT_EQ(Order(), "Default B C");
    S().answers = {kLayerButtonOk};
    S().edit = [](std::int16_t id, void* record) {
        ASSERT_EQ(id, kLayerOptionsDialog);
        auto* rec = static_cast<LAYERREC*>(record);
        // Still 4, because the cancelled attempt left the layer count at three.
        EXPECT_STREQ(rec->name, "Layer 4");
        std::strcpy(rec->name, "Mine");
        rec->colorIndex = 3;
        rec->flags = kLayerShown | kLayerLocked;
    };
    ASSERT_EQ(NewLayer(0), lc::kNoErr);
    EXPECT_EQ(Order(), "Mine Default B C");
    LAYERREC top;
    ASSERT_EQ(ReadLayerRecord(Store(), Layers(), 0, &top), lc::kNoErr);
    EXPECT_EQ(top.colorIndex, 3);
    // The callback set just the colour index, so the colour components have to come from the
    // command.
    EXPECT_EQ(top.rgb[2], 255);
    EXPECT_EQ(top.flags, kLayerShown | kLayerLocked);
}

TEST_F(LayerCommands, OptionsOfSeveralLayersWriteOnlyTheChangedFields)
{
    // C becomes the opposite of B, which is shown and unlocked, so both check boxes must open as
    // mixed.
    LAYERREC c = Layer(m_c);
    c.flags = kLayerLocked;   // hidden and locked
    c.colorIndex = 2;
    std::int32_t cAt = -1;
    // Records are written by position, not by key, so the position is looked up first.
    ASSERT_EQ(FindLayerIndex(Store(), Layers(), m_c, &cAt), lc::kNoErr);
    ASSERT_EQ(WriteLayerRecord(Store(), Layers(), cAt, c), lc::kNoErr);

    S().answers = {kLayerButtonOk};
    S().edit = [](std::int16_t id, void* record) {
        ASSERT_EQ(id, kLayersOptionsDialog);
        auto* r = static_cast<LayersOptionsRecord*>(record);
        EXPECT_EQ(r->shown, kCheckMixed);
        EXPECT_EQ(r->locked, kCheckMixed);
        EXPECT_TRUE(r->colorMixed);
        EXPECT_FALSE(r->single);
        r->locked = 0;
        // A mask of the fields to write. The name typed below is not in it and must be ignored.
        r->changed = kChangedLocked;
        std::strcpy(r->layer.name, "Renamed");   // not changed: several layers
    };
    // Key lists end with 0, so no count is passed.
    const std::int32_t keys[] = {m_b, m_c, 0};
    ASSERT_EQ(EditLayersOptions(keys), lc::kNoErr);
    EXPECT_EQ(Layer(m_b).flags, kLayerShown);
    EXPECT_EQ(Layer(m_c).flags, 0) << "unlocked, still hidden";
    EXPECT_EQ(Layer(m_c).colorIndex, 2);
    EXPECT_EQ(Order(), "Default B C");

    // One layer: its own name passes; another's is refused with alert 7375.
    S().answers = {kLayerButtonOk, kLayerButtonOk};
    S().edit = [](std::int16_t, void* record) {
        auto* r = static_cast<LayersOptionsRecord*>(record);
        EXPECT_TRUE(r->single);
        // The dialog is recorded before this callback runs and one was shown earlier in the test.
        // The size is therefore 2 in the first call, which types B, and 3 in the second, which
        // types C.
        std::strcpy(r->layer.name, S().dialogs.size() == 2 ? "B" : "C");
        r->changed = kChangedName;
    };
    const std::int32_t one[] = {m_b, 0};
    EXPECT_EQ(EditLayersOptions(one), lc::kNoErr);
    EXPECT_EQ(EditLayersOptions(one), kErrLayerNameInUse);
    EXPECT_EQ(S().alerts, std::vector<std::int16_t>{kAlertBadLayerName});
    EXPECT_EQ(Order(), "Default B C");
}

// ---- Delete, merge, order, flags -------------------------------------------------------------

TEST_F(LayerCommands, DeletingOnlyTheDefaultLayerChangesNothing)
{
    const std::string counts = Counts();
    const std::int32_t keys[] = {kDefaultLayerKey, 0};
    // The refusal is told to the user through an alert with a reason; the command itself still
    // returns kNoErr.
    EXPECT_EQ(DeleteLayers(6, keys, 0), lc::kNoErr);
    EXPECT_EQ(S().alerts, std::vector<std::int16_t>{kAlertDefaultLayerKept});
    EXPECT_EQ(S().reasons, std::vector<std::int16_t>{kErrDefaultLayerUndeletable});
    EXPECT_TRUE(S().dialogs.empty());
    EXPECT_EQ(Order(), "Default B C");
    EXPECT_EQ(Counts(), counts);
}

TEST_F(LayerCommands, DeletingMovesOrDeletesTheObjectsOnEveryPage)
{
    // Lists run from the bottom object to the top one, the reverse of Order(), which names the top
    // layer first.
    EXPECT_EQ(Counts(), "C:1 B:1 D:1|C:1 B:1 D:1|C:1 B:1 D:1");
    // B's objects move to the layer chosen in the pop-up.
    S().answers = {kLayerButtonOk};
    // The pop-up leaves out the layer being deleted and keeps the layer order, so index 1 is C.
    S().edit = [](std::int16_t id, void* record) {
        ASSERT_EQ(id, kDeleteLayersDialog);
        auto* r = static_cast<DeleteLayersRecord*>(record);
        EXPECT_STREQ(r->title, "Delete \"B\"");
        ASSERT_EQ(r->choices.size(), 2u);
        EXPECT_STREQ(r->choices[0].name, "Default");
        EXPECT_STREQ(r->choices[1].name, "C");
        r->action = kDeleteItemMove;
        r->chosen = 1;
    };
    const std::int32_t b[] = {m_b, 0};
    ASSERT_EQ(DeleteLayers(6, b, 0), lc::kNoErr);
    EXPECT_EQ(Order(), "Default C");
    // B's object joins C's run on each list, 1 + 1 = 2, so it is counted with C and not as a
    // separate run.
    EXPECT_EQ(Counts(), "C:2 D:1|C:2 D:1|C:2 D:1");
    EXPECT_EQ(S().undoString, kUndoStringDeleteLayers);

    // C's objects are deleted; the default layer in the list is kept without an alert.
    S().edit = [](std::int16_t, void* record) {
        static_cast<DeleteLayersRecord*>(record)->action = kDeleteItemDelete;
    };
    S().answers = {kLayerButtonOk};
    // Deleting the current layer forces the command to pick another; the default layer is expected
    // below.
    CurrentPubChange()->settings.currentLayerKey = m_c;
    const std::int32_t c[] = {kDefaultLayerKey, m_c, 0};
    ASSERT_EQ(DeleteLayers(6, c, 0), lc::kNoErr);
    EXPECT_EQ(Order(), "Default");
    EXPECT_EQ(Counts(), "D:1|D:1|D:1");
    EXPECT_EQ(GetCurLayer(), kDefaultLayerKey);
    EXPECT_TRUE(S().alerts.empty());

    // Undo goes back to the state before the last deletion.
    ASSERT_NE(S().undo, nullptr);
    // The second deletion replaced the first undo step, so C and its objects return but B does
    // not.
    S().undo();
    EXPECT_EQ(Order(), "Default C");
    EXPECT_EQ(Counts(), "C:2 D:1|C:2 D:1|C:2 D:1");
}

TEST_F(LayerCommands, MergingIntoTheCurrentLayerKeepsTheDefaultRecord)
{
    CurrentPubChange()->settings.currentLayerKey = m_b;
    const std::int32_t keys[] = {kDefaultLayerKey, m_b, m_c, 0};
    // The current layer is the target: on each list 1 + 1 + 1 objects end up on B. C's record
    // goes, while the default record stays although it has no objects left.
    ASSERT_EQ(MergeLayers(keys), lc::kNoErr);
    EXPECT_EQ(Order(), "Default B");
    EXPECT_EQ(Counts(), "B:3|B:3|B:3");
    EXPECT_EQ(S().undoString, kUndoStringMergeLayers);
}

TEST_F(LayerCommands, MovingALayerInTheOrderRestacksTheCurrentPage)
{
    const std::string counts = Counts();
    // Moving a layer onto its own place is accepted and changes nothing.
    ASSERT_EQ(MoveLayerInOrder(1, 1), lc::kNoErr);
    ASSERT_EQ(MoveLayerInOrder(2, 3), lc::kNoErr);   // the bottom layer stays the bottom
    EXPECT_EQ(Order(), "Default B C");
    ASSERT_EQ(MoveLayerInOrder(2, 0), lc::kNoErr);
    EXPECT_EQ(Order(), "C Default B");
    // The current page now: B at the bottom, C on top; the others when they are entered.
    const std::string now = Counts();
    // The first list is the current page. It went from "C:1 B:1 D:1" to this, bottom first,
    // matching the new order read from its end.
    EXPECT_EQ(now.substr(0, now.find('|')), "B:1 D:1 C:1");
    EXPECT_EQ(now.substr(now.find('|')), counts.substr(counts.find('|')));
    // The page was restacked at once, so it must not stay marked for a later resort.
    EXPECT_EQ(CurrentPub().page.flags & kPageResortByLayer, 0);
}

TEST_F(LayerCommands, ShowAllHideOthersLockOthersUnlockAll)
{
    // One digit per layer in the order default, B, C: 1 for shown plus 2 for locked, so 3 is both
    // and 0 is hidden and unlocked.
    auto flags = [&] {
        return std::to_string(Layer(kDefaultLayerKey).flags) + std::to_string(Layer(m_b).flags) +
               std::to_string(Layer(m_c).flags);
    };
    const std::int32_t keepB[] = {m_b, 0};
    // The shown bit selects visibility, and its absence below selects the lock. With "others" the
    // layers outside the list are hidden, giving 0, 1, 0.
    ASSERT_EQ(SetLayersFlags(keepB, kLayersFlagOthers | kLayersFlagShown), lc::kNoErr);
    EXPECT_EQ(flags(), "010");
    // The hidden layers gain the lock, 0 + 2 = 2, and B keeps its 1.
    ASSERT_EQ(SetLayersFlags(keepB, kLayersFlagOthers), lc::kNoErr);
    EXPECT_EQ(flags(), "212");
    // With "all" no key list is needed. Showing adds 1 to the locked layers, 2 + 1 = 3, and leaves
    // their locks alone.
    ASSERT_EQ(SetLayersFlags(nullptr, kLayersFlagAll | kLayersFlagShown), lc::kNoErr);
    EXPECT_EQ(flags(), "313");
    ASSERT_EQ(SetLayersFlags(nullptr, kLayersFlagAll), lc::kNoErr);
    EXPECT_EQ(flags(), "111");
}

TEST_F(LayerCommands, UnusedLayersAreDeletedAsAnswered)
{
    for (const char* name : {"E1", "E2", "E3", "E4"})
        AddLayer(name);
    // Delete, keep (answer 1), delete all the rest.
    S().answers = {kUnusedAnswerDelete, 1, kUnusedAnswerDeleteAll};
    ASSERT_EQ(DeleteUnusedLayers(0), lc::kNoErr);
    // E4 is not asked about, since the answer for E3 covers the rest. E1, E3 and E4 go, which
    // makes the reported 3, and E2 stays.
    EXPECT_EQ(S().askedNames, (std::vector<std::string>{"E1", "E2", "E3"}));
    EXPECT_EQ(Order(), "Default B C E2");
    EXPECT_EQ(S().reportedCount, 3);
    EXPECT_EQ(S().undoString, kUndoStringDeleteUnused);

    AddLayer("E5");
    // Clears the names, the count and the unused answers of the first run, so that the checks
    // below see this run alone.
    S() = Script{};
    RegisterScriptedServices();
    S().answers = {kUnusedAnswerStop};
    ASSERT_EQ(DeleteUnusedLayers(0), lc::kNoErr);
    EXPECT_EQ(Order(), "Default B C E2 E5");
    // Stopping at the first question deletes nothing, yet the report is still shown, with 0
    // instead of the initial -1.
    EXPECT_EQ(S().reportedCount, 0);

    S() = Script{};
    RegisterScriptedServices();
    // With 1 the unused layers go without questions and without a report.
    ASSERT_EQ(DeleteUnusedLayers(1), lc::kNoErr);
    EXPECT_EQ(Order(), "Default B C");
    EXPECT_TRUE(S().dialogs.empty());
}

// ---- The selection -----------------------------------------------------------------------------

TEST_F(LayerCommands, HiddenOrLockedLayersAreMadeEditableAfterAsking)
{
    ASSERT_EQ(SetLayerShown(m_b, 0), lc::kNoErr);
    ASSERT_EQ(SetLayerLocked(m_c, 1), lc::kNoErr);
    SEGMENT onB{};
    onB.layerKey = m_b;
    SEGMENT onC{};
    onC.layerKey = m_c;
    const std::vector<SEGMENT> objects = {onB, onC, onB};
    // Objects are to return to their own layers, so the state of B and C matters and not that of
    // the current layer.
    SetPasteRemembersLayers(1);

    S().questionAnswer = kAnswerKeepLayer;
    // Keeping the layer as it is ends the command with an error, and B must still be hidden.
    EXPECT_EQ(MakeLayersEditable(&objects, 0, 0, kNoLayerKey), kErrLayerNotMadeEditable);
    EXPECT_EQ(IsLayerShown(m_b), 0);

    S().questions.clear();
    S().questionAnswer = kAnswerMakeAllEditable;
    ASSERT_EQ(MakeLayersEditable(&objects, 0, 0, kNoLayerKey), lc::kNoErr);
    // The first object asks about B; "make all editable" then covers C too, so there is no second
    // question.
    EXPECT_EQ(S().questions, std::vector<std::string>{"B"});
    EXPECT_EQ(IsLayerEditable(m_b), 1);
    EXPECT_EQ(IsLayerEditable(m_c), 1);

    // Without remembering layers the objects land on the current layer, which is editable.
    SetPasteRemembersLayers(0);
    // Hides B again, so that the missing question below comes from the setting and not from B
    // being editable.
    ASSERT_EQ(SetLayerShown(m_b, 0), lc::kNoErr);
    S().questions.clear();
    ASSERT_EQ(MakeLayersEditable(&objects, 0, 0, kNoLayerKey), lc::kNoErr);
    EXPECT_TRUE(S().questions.empty());
}

TEST_F(LayerCommands, TheSelectionMovesOrIsCopiedToAnotherLayer)
{
    Select(m_c);
    ASSERT_EQ(MoveSelectionToLayer(m_c, m_b), lc::kNoErr);
    std::string now = Counts();
    // The page held "C:1 B:1 D:1"; C's object now counts with B.
    EXPECT_EQ(now.substr(0, now.find('|')), "B:2 D:1");
    ASSERT_FALSE(S().rowsSelected.empty());
    // Row 1 is B in "Default B C", so the palette follows the objects to their new layer.
    EXPECT_EQ(S().rowsSelected.back(), 1);

    SetPasteRemembersLayers(1);
    // The setting is on before the call, off while pasting so that the objects do not go back to
    // their old layer, and on again afterwards.
    ASSERT_EQ(CopySelectionToLayer(m_b, kDefaultLayerKey), lc::kNoErr);
    EXPECT_EQ(S().remembersWhilePasting, std::vector<std::int16_t>{0});
    EXPECT_EQ(PasteRemembersLayers(), 1);
    EXPECT_EQ(GetCurLayer(), kDefaultLayerKey);
}

TEST_F(LayerCommands, GroupMembersAndFrameContentsDoNotMove)
{
    Select(m_c, kSeg2GroupMember);
    EXPECT_EQ(MoveSelectionToLayer(m_c, m_b), kErrGroupMemberSelected);
    Select(m_b, 0, kFrameIsContent);
    EXPECT_EQ(CopySelectionToLayer(m_b, m_c), kErrFrameContentSelected);
    EXPECT_EQ(S().alerts,
              (std::vector<std::int16_t>{kAlertSelectionNotMovable, kAlertSelectionNotMovable}));
    EXPECT_EQ(S().reasons,
              (std::vector<std::int16_t>{kErrGroupMemberSelected, kErrFrameContentSelected}));
    // Both refusals come before the clipboard is used, so no paste may have happened.
    EXPECT_EQ(S().pastes, 0);
}

}  // namespace

namespace {

// With nothing open only the records change: no dialog, no commit, no undo, no objects.
TEST_F(LayerCommands, WithNothingOpenOnlyTheRecordsChange)
{
    const std::string counts = Counts();
    ToolsServices tools = servicetest::QuietTools();
    tools.toolState = [] { return std::int16_t{1}; };
    // Fresh quiet tools do not carry the recorder from SetUp, so it is set again. Without it the
    // check for 0 below would prove nothing.
    tools.setUndo = [](std::int16_t, std::int16_t id, void (*)(), void (*)()) {
        S().undoString = id;
    };
    ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
    const std::int32_t b[] = {m_b, 0};
    ASSERT_EQ(DeleteLayers(1, b, 0), lc::kNoErr);
    EXPECT_EQ(Order(), "Default C");
    // B's record is gone, but its objects keep their key and are still counted under B.
    EXPECT_EQ(Counts(), counts);
    EXPECT_TRUE(S().dialogs.empty());
    EXPECT_EQ(S().undoString, 0);
    // C still has objects on the lists. With nothing open they are not looked at, so the layer
    // counts as empty and the next call deletes it.
    EXPECT_TRUE(IsLayerEmpty(m_c));
    ASSERT_EQ(DeleteUnusedLayers(1), lc::kNoErr);
    EXPECT_EQ(Order(), "Default") << "with nothing open every layer is unused";
}

}  // namespace
