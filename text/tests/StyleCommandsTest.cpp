// The style commands on a publication in a file: a style chosen from the menu or the palette
// applied to the selection, one style edited, the Define styles dialog's New, Edit, Remove and
// Copy with OK and Cancel (the changes dropped by reading the store back from its file), and a
// style defined by name. The dialogs are played by a shell whose runStyleDialog runs scripted
// steps on the dialogs' records; the layout's selection and typing attributes are the test's.
#include "text/StyleCommands.h"

#include "text/AttrRuns.h"
#include "text/Restyle.h"
#include "text/RunLists.h"
#include "text/Story.h"
#include "text/StoryEdit.h"
#include "text/StyleDescription.h"
#include "text/StyleList.h"
#include "text/Styles.h"
#include "text/TextServices.h"
#include "text/tests/StylePubFixture.h"

#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/memory/FileSpecOps.h"
#include "platform/resources/Resources.h"
#include "store/NewOpen.h"
#include "store/PageRecords.h"
#include "store/tests/SaveCloseFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using testing::ElementsAre;
using Byte = std::uint8_t;

// ---- What the shell and the layout answer, and what they were asked ----------------------------

struct Script {
    // The next dialogs, in order: each gets its record and answers 1 (OK) or 2 (Cancel).
    std::deque<std::pair<std::int16_t, std::function<std::int16_t(void*)>>> dialogs;
    std::vector<std::int16_t> dialogsRun;
    std::vector<std::int16_t> questions;
    std::int16_t answer = 7;
    std::vector<std::pair<std::int16_t, std::int16_t>> alerts;   // {context, reason}
    std::map<std::uint16_t, std::string> menu;                   // the style menu's items
    std::string openPath;                                        // the open dialog's choice
    // The layout's text selection (none without a story) and typing attributes.
    StoryStorage* story = nullptr;
    std::int32_t selStart = 0;
    std::int32_t selLength = 0;
    lc::SpecTriple typing{};
    int reformats = 0;
    // The layout's recomposition of restyled ranges: {start, length} asked, and its answer.
    std::vector<std::pair<std::int32_t, std::int32_t>> recomposed;
    lc::ErrCode recomposeAnswer = lc::kNoErr;
};
Script& Seen()
{
    static Script script;
    return script;
}

// A dialog step: a scripted dialog `id` that runs `act` on its record and answers `answer`.
template <typename Record>
void Expect(std::int16_t id, std::function<std::int16_t(Record*)> act)
{
    Seen().dialogs.emplace_back(id, [act](void* record) { return act(static_cast<Record*>(record)); });
}

void RegisterScriptedServices()
{
    ShellServices shell = servicetest::QuietShell();
    shell.errorAlertWithReason = [](std::int16_t context, std::int16_t reason) {
        Seen().alerts.emplace_back(context, reason);
    };
    shell.errorAlert = [](std::int16_t context) { Seen().alerts.emplace_back(context, 0); };
    shell.countOpenPubs = [] { return CountOpenPubs(); };
    shell.queryAlert = [](std::int16_t question, const char*) {
        Seen().questions.push_back(question);
        return Seen().answer;
    };
    shell.runStyleDialog = [](std::int16_t id, void* record) -> std::int16_t {
        Seen().dialogsRun.push_back(id);
        if (Seen().dialogs.empty()) {
            ADD_FAILURE() << "dialog " << id << " was not expected";
            return 2;
        }
        auto step = std::move(Seen().dialogs.front());
        Seen().dialogs.pop_front();
        EXPECT_EQ(step.first, id);
        return step.second(record);
    };
    shell.getMenuItemText = [](std::uint16_t command, char* text, std::size_t size) {
        const auto found = Seen().menu.find(command);
        if (found == Seen().menu.end())
            return false;
        std::snprintf(text, size, "%s", found->second.c_str());
        return true;
    };
    shell.runOpenDialog = [](OpenDialogRecord* record) {
        if (Seen().openPath.empty())
            return false;
        return MakeFileSpec(&record->spec, Seen().openPath.c_str(), VMMakeFileType("G65")) == 1;
    };
    ASSERT_EQ(RegisterServices(shell), lc::kNoErr);

    EditServices edit = servicetest::QuietEdit();
    edit.getTextSelRange = [](std::int32_t* start, std::int32_t* length, std::int32_t* story) {
        if (!Seen().story)
            return false;
        *start = Seen().selStart;
        *length = Seen().selLength;
        *story = Seen().story->storyId;
        return true;
    };
    edit.openSelectionStory = [](StoryStorage** storage) {
        *storage = Seen().story;
        return lc::kNoErr;
    };
    edit.getTypingSpecs = [](Byte* type, Byte* para, Byte* tab) {
        std::memcpy(type, &Seen().typing.type, sizeof(lc::TypeSpec));
        std::memcpy(para, &Seen().typing.para, sizeof(lc::ParaSpec));
        std::memcpy(tab, &Seen().typing.tab, sizeof(lc::TabSpec));
    };
    edit.setTypingSpecs = [](const Byte* type, const Byte* para, const Byte* tab) {
        std::memcpy(&Seen().typing.type, type, sizeof(lc::TypeSpec));
        std::memcpy(&Seen().typing.para, para, sizeof(lc::ParaSpec));
        std::memcpy(&Seen().typing.tab, tab, sizeof(lc::TabSpec));
    };
    edit.invalStoryRange = [](HSTORE, std::int32_t, std::int32_t, std::int32_t) {
        return lc::kNoErr;
    };
    edit.removeMarkerChars = [](StoryStorage*, std::int32_t, std::int32_t, std::int32_t* removed) {
        *removed = 0;
        return lc::kNoErr;
    };
    edit.recomposeSpecRange = [](std::int32_t start, std::int32_t length, std::int16_t) {
        Seen().recomposed.emplace_back(start, length);
        return Seen().recomposeAnswer;
    };
    // The reformatting of the text is the layout's (edit/ tests it); here only whether a
    // definition asked for it.
    edit.anyStyleChanged = [](HSTORELIST styles, bool* changed) {
        bool removed = false;
        if (lc::ErrCode err = SetReplacementKeys(styles, &removed); err != lc::kNoErr)
            return err;
        *changed = removed;
        for (std::uint32_t i = 0; i < FSGetListElementCount(styles) && !*changed; ++i) {
            StyleRecord record;
            if (lc::ErrCode err = FSReadBytes(styles, static_cast<std::int32_t>(i), 1, &record);
                err != lc::kNoErr)
                return err;
            *changed = record.firstBackup != kNoStyleKey;
        }
        return lc::kNoErr;
    };
    edit.getStyleChange = [](HSTORELIST, HSTORELIST, std::int32_t, Byte*, Byte*, bool* removed,
                             bool* changed) {
        *removed = false;
        *changed = false;
        return lc::kNoErr;
    };
    edit.reformatAfterStyleChange = [](PUBCONTEXT*, HSTORELIST, HSTORELIST, std::int16_t) {
        ++Seen().reformats;
        return lc::kNoErr;
    };
    edit.mapColourInks = [](ListTransfer*, HSTORELIST, std::int16_t) { return lc::kNoErr; };
    ASSERT_EQ(RegisterServices(edit), lc::kNoErr);
}

// ---- The publication ------------------------------------------------------------------------------

using styletest::Copy;
using styletest::ListedNames;
using styletest::Stretches;
using styletest::Style;
using styletest::StyleNames;

class StyleCommandsTest : public savetest::SaveCloseFixture {
protected:
    void SetUp() override
    {
        SaveCloseFixture::SetUp();
        if (HasFatalFailure())
            return;
        Seen() = Script{};
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        m_library = m_resources.Module();
        ASSERT_EQ(RegisterTextServices(), lc::kNoErr);
        RegisterScriptedServices();
    }
    void TearDown() override
    {
        if (Seen().story) {
            EXPECT_EQ(CloseStoryStorage(Seen().story), lc::kNoErr);
        }
        Seen().story = nullptr;
        EXPECT_TRUE(Seen().dialogs.empty()) << Seen().dialogs.size() << " dialogs not run";
        styletest::CloseReopenedStore(m_pub.Store());
        SaveCloseFixture::TearDown();
        EXPECT_EQ(m_resources.Release(), lc::kNoErr);
    }

    // The publication's style list holds `shapes`, its style name list is built and bound,
    // and the whole is committed to the file: what a Cancel goes back to.
    void MakeStyles(const std::vector<styletest::StyleShape>& shapes)
    {
        styletest::MakeStyles(shapes, &m_keys);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(CommitPub(&m_toolState), lc::kNoErr);
        ASSERT_EQ(OpenPageLists(1, 0, 0, 0, 0), lc::kNoErr);
    }

    // A story of the paragraphs `texts` (each ending in \r), every one of style `style`, with
    // the words of `bold` (character ranges) made bold by hand; it becomes the selection's
    // story.
    void MakeStory(const std::vector<std::string>& texts, const std::string& style,
                   std::vector<std::pair<int, int>> bold = {}, std::uint16_t handSize = 0)
    {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        StoryStorage* story = nullptr;
        ASSERT_EQ(CreateStory(&ctx, &story), lc::kNoErr);
        Seen().story = story;
        const lc::SpecTriple triple = Style(style).triple;
        for (const std::string& text : texts) {
            lc::TypeSpec type = triple.type;
            if (handSize)
                type.size = handSize;
            ASSERT_EQ(InsertStoryText(story, -2, static_cast<std::uint16_t>(text.size()),
                                      text.data(), reinterpret_cast<const Byte*>(&type),
                                      reinterpret_cast<const Byte*>(&triple.para),
                                      reinterpret_cast<const Byte*>(&triple.tab), nullptr,
                                      nullptr, nullptr, nullptr),
                      lc::kNoErr);
        }
        for (const auto& [from, to] : bold) {
            lc::TypeSpec type{};
            lc::TypeSpec mask{};
            type.styleBits = lc::kStyleBold;
            mask.styleBits = lc::kStyleBold;
            ASSERT_EQ(SetRangeTypeSpec(story, from, to, type, mask), lc::kNoErr);
        }
    }
    template <typename Spec, typename Field>
    static Stretches Runs(int slot, Field field)
    {
        return styletest::RunStretches<Spec>(Seen().story, slot, field);
    }
    static Stretches ParaKeys()
    {
        return Runs<lc::ParaSpec>(kSlotParaSpecs, [](const lc::ParaSpec& p) { return p.styleKey; });
    }
    static Stretches Bits()
    {
        return Runs<lc::TypeSpec>(kSlotTypeSpecs, [](const lc::TypeSpec& t) { return t.styleBits; });
    }
    static Stretches Sizes()
    {
        return Runs<lc::TypeSpec>(kSlotTypeSpecs, [](const lc::TypeSpec& t) { return t.size; });
    }

    // A command of the style menu (item n of the menu) or of a styles palette row.
    static StyleCommandRecord MenuCommand(std::uint16_t id, std::uint16_t flags = 0)
    {
        return {0x1C00, flags, static_cast<std::int16_t>(id)};
    }
    static StyleCommandRecord PaletteRow(std::int16_t row, std::uint16_t flags = 0)
    {
        return {kSourceStylesPalette, flags, row};
    }

    std::int32_t Key(const std::string& name) const { return m_keys.at(name); }
    void DefineNewStyle(std::int16_t button);

    lc::testres::ScopedResourceModule m_resources;
    HMODULE m_library = kNullHandle;
    styletest::StyleKeys m_keys;
};


// ---- Applying a style ---------------------------------------------------------------------------

// A menu item shows the style's name with "*" (imported) or "+" (the selection differs): the
// bare name is looked up when the marked text names no style, and a style whose own name
// carries the mark wins.
TEST_F(StyleCommandsTest, MenuTextFindsTheStyleOfTheBareNameUnlessTheMarkedNameIsOne)
{
    MakeStyles({{"Body"}, {"Body*"}, {"Head"}, {std::string(31, 'L').c_str()}});
    const HSTORELIST names = CurrentPub().tempListHandles[kTempStyleNames];
    const std::string longName(31, 'L');
    const struct {
        std::string text;
        std::int32_t key;
    } cases[] = {
        {"Body", Key("Body")},
        {"Body*", Key("Body*")},
        {"Body+", Key("Body")},
        {"Head*+", Key("Head")},
        {longName + "*", Key(longName)},
        {"head", kNoStyleKey},
        {"Nothing*", kNoStyleKey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::int32_t key = 99;
        const lc::ErrCode err = FindStyleOfMenuText(names, c.text.c_str(), &key);
        EXPECT_EQ(err, c.key == kNoStyleKey ? kErrStyleNotFound : lc::kNoErr);
        EXPECT_EQ(key, c.key);
    }
}

// From the menu: 7169 (the first item, no style) takes the style off and keeps every format;
// another item applies the style its text names; an item that names no style changes nothing
// and says so.
TEST_F(StyleCommandsTest, TheFirstMenuItemTakesTheStyleOffAndKeepsTheFormats)
{
    MakeStyles({{"Body"}, {.name = "Head", .size = 240, .bits = lc::kStyleBold}});
    MakeStory({"one\r", "two\r"}, "Head");
    Seen().selStart = 1;   // inside the first paragraph only
    Seen().selLength = 1;

    ASSERT_EQ(ApplyStyleCommand(MenuCommand(kCmdNoStyle), m_toolState), lc::kNoErr);
    EXPECT_EQ(ParaKeys(), (Stretches{{4, -1}, {4, Key("Head")}}));
    EXPECT_EQ(Sizes(), (Stretches{{8, 240}}));
    EXPECT_EQ(Bits(), (Stretches{{8, lc::kStyleBold}}));

    Seen().menu[7170] = "Body+";
    ASSERT_EQ(ApplyStyleCommand(MenuCommand(7170), m_toolState), lc::kNoErr);
    EXPECT_EQ(ParaKeys(), (Stretches{{4, Key("Body")}, {4, Key("Head")}}));
    EXPECT_EQ(Sizes(), (Stretches{{4, 120}, {4, 240}}));

    Seen().menu[7171] = "Gone";
    EXPECT_EQ(ApplyStyleCommand(MenuCommand(7171), m_toolState), kErrStyleNotFound);
    EXPECT_EQ(ApplyStyleCommand(MenuCommand(7172), m_toolState), kErrStyleNotFound);
    EXPECT_EQ(ParaKeys(), (Stretches{{4, Key("Body")}, {4, Key("Head")}}));
    EXPECT_THAT(Seen().alerts, ElementsAre(std::pair<std::int16_t, std::int16_t>{
                                               kAlertApplyStyle, kErrStyleNotFound},
                                           std::pair<std::int16_t, std::int16_t>{
                                               kAlertApplyStyle, kErrStyleNotFound}));
    EXPECT_EQ(m_events->Count(kEventStyleApplied), 2u);
}

// With an insertion point the typing attributes take the style and the text stays; a palette
// row past the styles does nothing.
TEST_F(StyleCommandsTest, AnEmptySelectionChangesOnlyTheTypingAttributes)
{
    MakeStyles({{"Body"}, {.name = "Head", .size = 240}});
    MakeStory({"one\r"}, "Body");
    Seen().selStart = 2;
    Seen().selLength = 0;
    Seen().typing = Style("Body").triple;

    // Row 0 is the palette's no-style entry, then the names in order: Body, Head.
    ASSERT_EQ(ApplyStyleCommand(PaletteRow(2), m_toolState), lc::kNoErr);
    EXPECT_EQ(Copy(Seen().typing.para.styleKey), Key("Head"));
    EXPECT_EQ(Copy(Seen().typing.type.size), 240);
    EXPECT_EQ(ParaKeys(), (Stretches{{4, Key("Body")}}));
    EXPECT_EQ(Sizes(), (Stretches{{4, 120}}));
    EXPECT_EQ(CachedStylesPaletteValue(), Key("Head"));

    const lc::SpecTriple before = Seen().typing;
    ASSERT_EQ(ApplyStyleCommand(PaletteRow(3), m_toolState), lc::kNoErr);
    EXPECT_EQ(std::memcmp(&Seen().typing, &before, sizeof before), 0);
    EXPECT_TRUE(Seen().alerts.empty());
}

// A plain paragraph with one bold word and a size set by hand takes an italic style: replaced
// (the default) the size becomes the style's and the bold word stays bold; with the command's
// keep-local flag the paragraph keeps its size too.
TEST_F(StyleCommandsTest, ReplacingKeepsABoldWordAndKeepingLocalKeepsTheSizeToo)
{
    const struct {
        std::uint16_t flags;
        long size;
    } cases[] = {{0, 120}, {kCmdFlagKeepLocal, 180}};
    MakeStyles({{"Plain"}, {.name = "Italic", .bits = lc::kStyleItalic}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        MakeStory({"one two thr\r"}, "Plain", {{4, 8}}, 180);
        Seen().selStart = 0;
        Seen().selLength = 12;
        // Row 1: the first name in order, Italic.
        ASSERT_EQ(ApplyStyleCommand(PaletteRow(1, c.flags), m_toolState), lc::kNoErr);
        EXPECT_EQ(ParaKeys(), (Stretches{{12, Key("Italic")}}));
        EXPECT_EQ(Bits(), (Stretches{{4, lc::kStyleItalic},
                                {4, lc::kStyleItalic | lc::kStyleBold},
                                {4, lc::kStyleItalic}}));
        EXPECT_EQ(Sizes(), (Stretches{{12, c.size}}));
        EXPECT_EQ(CloseStoryStorage(Seen().story), lc::kNoErr);
        Seen().story = nullptr;
    }
}

// The restyled paragraphs are recomposed in the layout; a recomposition that fails, a missing
// one among them, is the command's failure with its alert rather than a success over text
// left uncomposed.
TEST_F(StyleCommandsTest, TheRestyledParagraphsAreRecomposedAndAFailureIsAnswered)
{
    const lc::ErrCode answers[] = {lc::kNoErr, kErrServiceMissing, lc::kErrRefused};
    MakeStyles({{"Body"}, {.name = "Head", .size = 240}});
    for (const lc::ErrCode answer : answers) {
        SCOPED_TRACE(answer);
        MakeStory({"one\r", "two\r"}, "Body");
        Seen().selStart = 5;   // inside the second paragraph
        Seen().selLength = 1;
        Seen().recomposed.clear();
        Seen().alerts.clear();
        Seen().recomposeAnswer = answer;
        // Row 2: the second name in order, Head.
        EXPECT_EQ(ApplyStyleCommand(PaletteRow(2), m_toolState), answer);
        EXPECT_THAT(Seen().recomposed,
                    ElementsAre(std::pair<std::int32_t, std::int32_t>{4, 4}));
        if (answer == lc::kNoErr)
            EXPECT_TRUE(Seen().alerts.empty());
        else
            EXPECT_THAT(Seen().alerts, ElementsAre(std::pair<std::int16_t, std::int16_t>{
                                           kAlertApplyStyle, static_cast<std::int16_t>(answer)}));
        EXPECT_EQ(CloseStoryStorage(Seen().story), lc::kNoErr);
        Seen().story = nullptr;
    }
    Seen().recomposeAnswer = lc::kNoErr;
}

// A palette row chosen in edit mode opens that style in the edit dialog; OK commits it and
// brings the definition to an end.
TEST_F(StyleCommandsTest, EditModeOnAPaletteRowEditsThatStyle)
{
    MakeStyles({{"Body"}, {"Head"}});
    Expect<StyleEditRecord>(kEditStyleDialog, [&](StyleEditRecord* edit) {
        EXPECT_EQ(edit->key, Key("Head"));
        EXPECT_STREQ(edit->name, "Head");
        edit->triple.type.size = 300;
        std::strcpy(edit->name, "Title");
        return std::int16_t{1};
    });
    ASSERT_EQ(ApplyStyleCommand(PaletteRow(2, kCmdFlagEditChosen | kCmdFlagEditWith), m_toolState),
              lc::kNoErr);
    EXPECT_EQ(Copy(Style("Title").triple.type.size), 300);
    EXPECT_EQ(Style("Title").key, Key("Head"));
    EXPECT_THAT(ListedNames(), ElementsAre("Body", "Title"));
    EXPECT_EQ(Seen().reformats, 1);
    EXPECT_EQ(m_events->Count(kEventStyleEdited), 1u);
    EXPECT_EQ(m_events->Count(kEventStyleApplied), 0u);
}

// ---- Define styles ------------------------------------------------------------------------------

// The dialog's list as event 0 makes it, without a window.
void OpenList(DefineStylesRecord* define)
{
    ASSERT_EQ(OpenDefineStylesList(nullptr, define), lc::kNoErr);
}

// New makes a style based on the selected one and lists it; OK keeps it and tells the
// plug-ins, Cancel reads the publication back from its file: the style and its name are gone.
void StyleCommandsTest::DefineNewStyle(std::int16_t button)
{
    MakeStyles({{"Body"}, {"Head"}});
    Expect<DefineStylesRecord>(kDefineStylesDialog, [&](DefineStylesRecord* define) {
        OpenList(define);
        std::int32_t key = kNoStyleKey;
        EXPECT_EQ(EditStyleFromDefineDialog(define, kStyleEditModeBasedOn, Key("Body"), &key),
                  lc::kNoErr);
        EXPECT_NE(key, kNoStyleKey);
        EXPECT_EQ(Style("Fresh").basedOn, Key("Body"));
        EXPECT_THAT(ListedNames(), ElementsAre("Body", "Fresh", "Head"));
        char text[kStyleDescBufferSize] = {};
        EXPECT_EQ(DescribeDefineStyle(define, key, text), lc::kNoErr);
        EXPECT_EQ(std::string(text).rfind("Body", 0), 0u) << text;   // the parent first
        return button;
    });
    Expect<StyleEditRecord>(kEditStyleDialog, [&](StyleEditRecord* edit) {
        EXPECT_EQ(edit->key, kNoStyleKey);
        EXPECT_EQ(edit->basedOn, Key("Body"));
        std::strcpy(edit->name, "Fresh");
        return std::int16_t{1};
    });
    ASSERT_EQ(DefineStylesCommand(&m_toolState), lc::kNoErr);
    EXPECT_TRUE(Seen().alerts.empty());
}

TEST_F(StyleCommandsTest, NewThenOkKeepsTheStyle)
{
    DefineNewStyle(1);
    EXPECT_THAT(StyleNames(), ElementsAre("Body", "Head", "Fresh"));
    EXPECT_THAT(ListedNames(), ElementsAre("Body", "Fresh", "Head"));
    EXPECT_EQ(m_events->Count(kEventStyleEdited), 1u);
    EXPECT_EQ(m_events->Count(kEventStylesDefined), 1u);
}

TEST_F(StyleCommandsTest, NewThenCancelLeavesThePublicationAsItWas)
{
    DefineNewStyle(2);
    EXPECT_NE(CurrentPub().store, m_pub.Store());   // read back from the file
    EXPECT_THAT(StyleNames(), ElementsAre("Body", "Head"));
    EXPECT_THAT(ListedNames(), ElementsAre("Body", "Head"));
    EXPECT_EQ(m_events->Count(kEventStylesDefined), 0u);
}

// Remove selects the style then at the same place, the one before when the last went, and
// nothing when the only style went; Cancel brings every removed style back.
TEST_F(StyleCommandsTest, RemovingSelectsTheNeighbourAndCancelBringsTheStylesBack)
{
    MakeStyles({{"A"}, {"B"}, {"C"}});
    Expect<DefineStylesRecord>(kDefineStylesDialog, [&](DefineStylesRecord* define) {
        OpenList(define);
        const struct {
            const char* removed;
            std::int32_t next;
        } steps[] = {{"A", Key("B")}, {"C", Key("B")}, {"B", kNoStyleKey}};
        for (const auto& step : steps) {
            SCOPED_TRACE(step.removed);
            std::int32_t next = 99;
            EXPECT_EQ(RemoveStyleFromDefineDialog(define, Key(step.removed), &next), lc::kNoErr);
            EXPECT_EQ(next, step.next);
        }
        EXPECT_TRUE(ListedNames().empty());
        EXPECT_TRUE(define->removed);
        return std::int16_t{2};
    });
    ASSERT_EQ(DefineStylesCommand(&m_toolState), lc::kNoErr);
    EXPECT_THAT(StyleNames(), ElementsAre("A", "B", "C"));
    EXPECT_THAT(ListedNames(), ElementsAre("A", "B", "C"));
    EXPECT_EQ(Seen().reformats, 0);
}

// Copying the styles of a file whose style names exist here asks first: No copies nothing,
// Yes takes the file's formatting for the style of that name (and its new styles).
TEST_F(StyleCommandsTest, CopyingOverExistingNamesAsksAndNoCopiesNothing)
{
    MakeStyles({{"Body"}, {"Head"}});
    ASSERT_EQ(m_pub.SaveToFile(), lc::kNoErr);
    // The other file: this one with Body set larger and a style of its own.
    const std::string other = m_other;
    std::filesystem::copy_file(m_path, other, std::filesystem::copy_options::overwrite_existing);
    {
        const HSTORE store = OpenStoreFile(other);
        ASSERT_NE(store, 0u);
        HSTORELIST styles = 0;
        ASSERT_EQ(FSOpenList(store, CurrentPub().settings.styleListId, 1, &styles), lc::kNoErr);
        StyleRecord record;
        ASSERT_EQ(FSReadBytes(styles, 0, 1, &record), lc::kNoErr);
        lc::SpecTriple triple;
        GetStyleTriple(record, &triple);
        triple.type.size = 200;
        SetStyleTriple(record, triple);
        ASSERT_EQ(WriteStyleAt(styles, 0, record), lc::kNoErr);
        std::strcpy(record.name, "Extra");
        ASSERT_EQ(FSInsertBytes(styles, -2, 1, 0, &record), lc::kNoErr);
        ASSERT_EQ(FSCloseList(styles), lc::kNoErr);
        ASSERT_EQ(FSSaveStore(store, 1, 0), lc::kNoErr);
        ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);
    }
    Seen().openPath = other;
    for (const std::int16_t answer : {std::int16_t{7}, std::int16_t{2}, std::int16_t{6}}) {
        SCOPED_TRACE(answer);
        Seen().answer = answer;
        Seen().questions.clear();
        Expect<DefineStylesRecord>(kDefineStylesDialog, [&](DefineStylesRecord* define) {
            OpenList(define);
            EXPECT_EQ(CopyStylesFromFile(define), lc::kNoErr);
            EXPECT_EQ(define->changed != 0, answer == 6);
            return std::int16_t{1};
        });
        ASSERT_EQ(DefineStylesCommand(&m_toolState), lc::kNoErr);
        EXPECT_THAT(Seen().questions, ElementsAre(kCopyStylesQuery));
        if (answer != 6) {
            EXPECT_THAT(StyleNames(), ElementsAre("Body", "Head"));
            EXPECT_EQ(Copy(Style("Body").triple.type.size), 120);
        }
    }
    EXPECT_THAT(StyleNames(), ElementsAre("Body", "Head", "Extra"));   // the file's order
    EXPECT_THAT(ListedNames(), ElementsAre("Body", "Extra", "Head"));
    EXPECT_EQ(Copy(Style("Body").triple.type.size), 200);
    EXPECT_EQ(Style("Body").key, Key("Body"));
    EXPECT_EQ(Copy(Style("Extra").triple.para.styleKey), Style("Extra").key);
    EXPECT_TRUE(Seen().alerts.empty());
}

// Editing a parent reaches its dependents in every field they share with it, not in their
// own; removing the middle of a chain re-bases its child on the grandparent.
TEST_F(StyleCommandsTest, AParentsChangeReachesItsDependentsAndRemovalRebasesOnTheGrandparent)
{
    MakeStyles({{"A"},
                {.name = "B", .basedOn = "A", .leading = 200},
                {.name = "C", .basedOn = "B", .bits = lc::kStyleItalic, .leading = 200}});
    Expect<DefineStylesRecord>(kDefineStylesDialog, [&](DefineStylesRecord* define) {
        OpenList(define);
        std::int32_t key = kNoStyleKey;
        EXPECT_EQ(EditStyleFromDefineDialog(define, kStyleEditModeEdit, Key("A"), &key),
                  lc::kNoErr);
        EXPECT_EQ(key, Key("A"));
        return std::int16_t{1};
    });
    Expect<StyleEditRecord>(kEditStyleDialog, [](StyleEditRecord* edit) {
        edit->triple.type.size = 140;
        edit->triple.type.leading = 170;
        return std::int16_t{1};
    });
    ASSERT_EQ(DefineStylesCommand(&m_toolState), lc::kNoErr);
    EXPECT_EQ(Seen().reformats, 1);
    // B set its own leading, C its own leading (as B's) and italic.
    const struct {
        const char* name;
        std::uint16_t size;
        std::uint16_t leading;
        std::uint16_t bits;
    } after[] = {{"A", 140, 170, 0}, {"B", 140, 200, 0}, {"C", 140, 200, lc::kStyleItalic}};
    for (const auto& style : after) {
        SCOPED_TRACE(style.name);
        const lc::TypeSpec type = Style(style.name).triple.type;
        EXPECT_EQ(Copy(type.size), style.size);
        EXPECT_EQ(Copy(type.leading), style.leading);
        EXPECT_EQ(Copy(type.styleBits), style.bits);
    }

    Expect<DefineStylesRecord>(kDefineStylesDialog, [&](DefineStylesRecord* define) {
        OpenList(define);
        std::int32_t next = kNoStyleKey;
        EXPECT_EQ(RemoveStyleFromDefineDialog(define, Key("B"), &next), lc::kNoErr);
        return std::int16_t{1};
    });
    ASSERT_EQ(DefineStylesCommand(&m_toolState), lc::kNoErr);
    EXPECT_THAT(StyleNames(), ElementsAre("A", "C"));
    EXPECT_EQ(Style("C").basedOn, Key("A"));
    EXPECT_EQ(m_events->Count(kEventStyleRemoved), 1u);
}

// ---- A style defined by name ----------------------------------------------------------------------

TEST_F(StyleCommandsTest, ANamedDefinitionEditsMakesAndDeletesByName)
{
    MakeStyles({{"Body"}, {"Head"}});
    DefineStylesRecord define;
    define.toolState = m_toolState;
    StyleEditRecord edit;

    // An existing name edits that style.
    ASSERT_EQ(BeginNamedStyleDefinition(" Body ", &define, &edit), lc::kNoErr);
    EXPECT_EQ(edit.key, Key("Body"));
    EXPECT_EQ(edit.styles, 0u);   // nothing stays open between the two calls
    edit.triple.type.size = 160;
    ASSERT_EQ(CommitNamedStyleDefinition(&define, &edit, 0), lc::kNoErr);
    EXPECT_EQ(Copy(Style("Body").triple.type.size), 160);

    // A bad name, an incomplete record, and deleting a name no style has.
    EXPECT_EQ(BeginNamedStyleDefinition(std::string(32, 'x').c_str(), &define, &edit),
              kErrStyleNameTooLong);
    EXPECT_EQ(BeginNamedStyleDefinition("-x", &define, &edit), kErrStyleNameDash);
    ASSERT_EQ(BeginNamedStyleDefinition("Ghost", &define, &edit), lc::kNoErr);
    EXPECT_EQ(edit.key, kNoStyleKey);
    EXPECT_EQ(CommitNamedStyleDefinition(&define, &edit, 1), kErrStyleNotFound);
    std::strcpy(edit.name, "Head");   // another style's name
    EXPECT_EQ(CommitNamedStyleDefinition(&define, &edit, 0), kErrStyleEditIncomplete);
    EXPECT_THAT(StyleNames(), ElementsAre("Body", "Head"));

    // A new name makes a style; deleting an existing one removes it.
    ASSERT_EQ(BeginNamedStyleDefinition("Ghost", &define, &edit), lc::kNoErr);
    ASSERT_EQ(CommitNamedStyleDefinition(&define, &edit, 0), lc::kNoErr);
    ASSERT_EQ(BeginNamedStyleDefinition("Head", &define, &edit), lc::kNoErr);
    ASSERT_EQ(CommitNamedStyleDefinition(&define, &edit, 1), lc::kNoErr);
    EXPECT_THAT(StyleNames(), ElementsAre("Body", "Ghost"));
    EXPECT_THAT(ListedNames(), ElementsAre("Body", "Ghost"));
}

}  // namespace
