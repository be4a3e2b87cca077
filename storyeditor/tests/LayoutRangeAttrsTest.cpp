// The range-attribute commands on text selected in a text block of the layout: the story of
// the block composed for real, the dialog answered by a script, each command one Undo step.
#include "storyeditor/LayoutRangeAttrs.h"

#include "compose/tests/ComposeFixture.h"
#include "edit/TextSelection.h"
#include "edit/TextUndo.h"
#include "store/AppDefaults.h"
#include "store/NeutralServices.h"
#include "store/services/EditServices.h"
#include "store/services/ServiceRegistry.h"
#include "store/services/ShellServices.h"
#include "store/tests/ServiceDoubles.h"
#include "text/RangeAttrs.h"
#include "text/Story.h"
#include "tools/ToolState.h"
#include "tools/Undo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

const ShortRect kBlock{1440, 1440, 10080, 14400};

struct LayoutDialog {
    static inline int calls = 0;
    static inline std::int16_t dialog = 0;
    static inline std::string text;
    static inline bool ok = true;
    static std::int16_t Run(std::int16_t id, std::uint8_t* bytes)
    {
        ++calls;
        dialog = id;
        if (!ok)
            return 0;
        RangeAttrSpec spec{};
        std::memcpy(&spec, bytes, sizeof spec);
        std::memset(spec.run.text, 0, sizeof spec.run.text);
        std::memcpy(spec.run.text, text.data(), std::min(text.size(), sizeof spec.run.text));
        spec.run.textLength = static_cast<std::uint16_t>(text.size());
        spec.ended = 1;
        std::memcpy(bytes, &spec, sizeof spec);
        return 1;
    }
};

class LayoutRangeAttrsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(f.Build(1), lc::kNoErr);
        EditServices edit = servicetest::QuietEdit();
        SetTextSelectionEntries(&edit);
        ASSERT_EQ(RegisterServices(edit), lc::kNoErr);
        ShellServices shell = servicetest::QuietShell();
        shell.runRangeAttrDialog = &LayoutDialog::Run;
        ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
        if (CurrentPub().defaultsStore == 0) {
            ASSERT_EQ(CreateDefaultsStore(&m_defaults), lc::kNoErr);
            CurrentPubChange()->defaultsStore = m_defaults;
        }
        lc::IgnoreCode(ClearUndo(), "each test starts with no undo");
        ResetTextEdit();
        LayoutDialog::calls = 0;
        LayoutDialog::ok = true;
        LayoutDialog::text.clear();
    }
    void TearDown() override
    {
        TextEditState& t = TextEdit();
        if (t.selStory != nullptr && t.selStory != f.Story()) {
            EXPECT_EQ(CloseSelectionStory(), lc::kNoErr);
        }
        lc::IgnoreCode(CommitUndo(nullptr), "the records go");
        ResetTextEdit();
        if (m_defaults != 0) {
            CurrentPubChange()->defaultsStore = 0;
            EXPECT_EQ(FSCloseStore(m_defaults, 1), lc::kNoErr);
        }
        EXPECT_EQ(RegisterServices(NeutralEdit()), lc::kNoErr);
        EXPECT_EQ(RegisterServices(NeutralShell()), lc::kNoErr);
    }
    void Select(const std::string& text, std::uint32_t anchor, std::uint32_t active)
    {
        ASSERT_EQ(f.Append(text), lc::kNoErr);
        f.AddBlock(0, kBlock);
        ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
        TextEditState& t = TextEdit();
        t.selStoryId = f.StoryId();
        t.selStory = f.Story();
        t.anchor.position = t.extAnchor.position = anchor;
        t.active.position = active;
        m_state = anchor == active ? kToolTextCaret : kToolTextRange;
    }
    RangeAttrRun RunAt(std::int32_t at)
    {
        RangeAttrRun run{};
        EXPECT_EQ(ReadRangeAttrRun(TextEdit().selStory, at, &run), lc::kNoErr);
        return run;
    }
    static std::string TextOf(const RangeAttrRun& run)
    {
        return std::string(run.text, RangeAttrTextLength(run));
    }
    void Undo() { RunUndoHooks(&m_state); }

    ComposeFixture f;
    HSTORE m_defaults = 0;
    std::int16_t m_state = kToolTextRange;
};

// 23297 and 23299 over the selected text of a block: the dialog's record written over the
// range only, one Undo puts the runs back and Redo writes them again; Cancel writes nothing.
TEST_F(LayoutRangeAttrsTest, AnAnnotationOverSelectedTextIsOneUndoStep)
{
    Select("Hello world\r", 6, 11);
    LayoutDialog::text = "ruby";
    ASSERT_EQ(LayoutRangeAttrCommand(23297, &m_state), lc::kNoErr);
    EXPECT_EQ(LayoutDialog::dialog, 118);
    EXPECT_EQ(+RunAt(5).kind, kRangeAttrNone);
    EXPECT_EQ(+RunAt(6).kind, kRangeAttrOverText);
    EXPECT_EQ(TextOf(RunAt(10)), "ruby");
    EXPECT_EQ(+RunAt(11).kind, kRangeAttrNone);
    EXPECT_EQ(f.Text(), "Hello world\r");
    EXPECT_EQ(CurrentUndoItem().stringId, kUndoStringTyping);
    EXPECT_TRUE(CurrentUndoItem().enabled);
    Undo();
    EXPECT_EQ(+RunAt(6).kind, kRangeAttrNone) << "Undo keeps no annotation";
    EXPECT_EQ(CurrentUndoItem().stringId, kRedoStringTyping);
    Undo();
    EXPECT_EQ(TextOf(RunAt(6)), "ruby") << "Redo writes it again";

    // A mark over part of the annotated word takes that part, splitting the annotation; its
    // Undo gives the annotation its characters back as one run again.
    TextEdit().anchor.position = TextEdit().extAnchor.position = 8;
    TextEdit().active.position = 9;
    LayoutDialog::text = "A";
    ASSERT_EQ(LayoutRangeAttrCommand(23299, &m_state), lc::kNoErr);
    EXPECT_EQ(LayoutDialog::dialog, 121);
    EXPECT_EQ(+RunAt(8).kind, kRangeAttrMark);
    EXPECT_EQ(+RunAt(6).runLength, 2) << "the annotation is split at the mark";
    Undo();
    for (std::int32_t at = 6; at < 11; ++at) {
        EXPECT_EQ(+RunAt(at).kind, kRangeAttrOverText) << at;
        EXPECT_EQ(+RunAt(at).runLength, 5) << at;
    }

    LayoutDialog::ok = false;
    ASSERT_EQ(LayoutRangeAttrCommand(23299, &m_state), lc::kNoErr);
    EXPECT_EQ(+RunAt(8).kind, kRangeAttrOverText) << "Cancel writes nothing";
}

// 23298 puts a marker carrying its text in at the caret, as typing: one Undo takes it out;
// at the marker the command edits it in place, and that edit is undone to the old text.
TEST_F(LayoutRangeAttrsTest, AMarkerGoesInAtTheCaretAndIsEditedInPlace)
{
    Select("abcd\r", 2, 2);
    LayoutDialog::text = "note";
    ASSERT_EQ(LayoutRangeAttrCommand(23298, &m_state), lc::kNoErr);
    EXPECT_EQ(LayoutDialog::dialog, 119);
    EXPECT_EQ(f.Text(), "ab\x14" "cd\r");
    EXPECT_EQ(+RunAt(2).kind, kRangeAttrMarker);
    EXPECT_EQ(TextOf(RunAt(2)), "note");
    EXPECT_EQ(+TextEdit().active.position, 3u);
    Undo();
    EXPECT_EQ(f.Text(), "abcd\r") << "the marker goes with one Undo";

    TextEdit().anchor.position = TextEdit().extAnchor.position = TextEdit().active.position = 2;
    m_state = kToolTextCaret;
    LayoutDialog::text = "note";
    ASSERT_EQ(LayoutRangeAttrCommand(23300, &m_state), lc::kNoErr);
    EXPECT_EQ(LayoutDialog::dialog, 120);
    ASSERT_EQ(f.Text(), "ab\x14" "cd\r");
    TextEdit().anchor.position = TextEdit().extAnchor.position = TextEdit().active.position = 2;
    LayoutDialog::text = "other";
    ASSERT_EQ(LayoutRangeAttrCommand(23300, &m_state), lc::kNoErr);
    EXPECT_EQ(f.Text(), "ab\x14" "cd\r") << "no second marker";
    EXPECT_EQ(TextOf(RunAt(2)), "other");
    Undo();
    EXPECT_EQ(TextOf(RunAt(2)), "note");
    EXPECT_EQ(+RunAt(2).kind, kRangeAttrMarker4);
}

// 23302 clears the annotations and marks of the selected text, keeping a marker, as one Undo
// step; a caret clears nothing.
TEST_F(LayoutRangeAttrsTest, RemovingAnnotationsIsOneUndoStep)
{
    Select("abcdefgh\r", 1, 3);
    LayoutDialog::text = "ruby";
    ASSERT_EQ(LayoutRangeAttrCommand(23297, &m_state), lc::kNoErr);
    TextEdit().anchor.position = TextEdit().extAnchor.position = 4;
    TextEdit().active.position = 6;
    LayoutDialog::text = "A";
    ASSERT_EQ(LayoutRangeAttrCommand(23299, &m_state), lc::kNoErr);
    TextEdit().anchor.position = TextEdit().extAnchor.position = TextEdit().active.position = 7;
    m_state = kToolTextCaret;
    LayoutDialog::text = "note";
    ASSERT_EQ(LayoutRangeAttrCommand(23298, &m_state), lc::kNoErr);
    ASSERT_EQ(f.Text(), "abcdefg\x14h\r");

    EXPECT_EQ(LayoutRangeAttrCommand(23302, &m_state), lc::kNoErr) << "a caret";
    EXPECT_EQ(+RunAt(1).kind, kRangeAttrOverText);
    TextEdit().anchor.position = TextEdit().extAnchor.position = 0;
    TextEdit().active.position = 9;
    m_state = kToolTextRange;
    ASSERT_EQ(LayoutRangeAttrCommand(23302, &m_state), lc::kNoErr);
    EXPECT_EQ(+RunAt(1).kind, kRangeAttrNone);
    EXPECT_EQ(+RunAt(4).kind, kRangeAttrNone);
    EXPECT_EQ(+RunAt(7).kind, kRangeAttrMarker) << "a marker is no annotation";
    Undo();
    EXPECT_EQ(TextOf(RunAt(1)), "ruby");
    EXPECT_EQ(+RunAt(2).runLength, 2);
    EXPECT_EQ(+RunAt(4).kind, kRangeAttrMark);
    EXPECT_EQ(TextOf(RunAt(7)), "note");
}

// 23303 over selected layout text: each marker of kinds 2 and 4 becomes its text, the rest of
// the text and an annotation stay, the selection grows over what went in, the changes final;
// a caret expands nothing.
TEST_F(LayoutRangeAttrsTest, MarkersInSelectedTextBecomeTheirText)
{
    Select("abcd\r", 1, 1);
    m_state = kToolTextCaret;
    LayoutDialog::text = "one";
    ASSERT_EQ(LayoutRangeAttrCommand(23298, &m_state), lc::kNoErr);   // a\x14bcd
    TextEdit().anchor.position = TextEdit().extAnchor.position = TextEdit().active.position = 4;
    m_state = kToolTextCaret;
    LayoutDialog::text = "xy";
    ASSERT_EQ(LayoutRangeAttrCommand(23300, &m_state), lc::kNoErr);   // a\x14bc\x14d
    TextEdit().anchor.position = TextEdit().extAnchor.position = 5;
    TextEdit().active.position = 6;
    m_state = kToolTextRange;
    LayoutDialog::text = "ruby";
    ASSERT_EQ(LayoutRangeAttrCommand(23297, &m_state), lc::kNoErr);   // d annotated
    ASSERT_EQ(f.Text(), "a\x14" "bc\x14" "d\r");

    TextEdit().anchor.position = TextEdit().extAnchor.position = TextEdit().active.position = 1;
    m_state = kToolTextCaret;
    EXPECT_EQ(LayoutRangeAttrCommand(23303, &m_state), lc::kNoErr);
    EXPECT_EQ(f.Text(), "a\x14" "bc\x14" "d\r") << "a caret";

    TextEdit().anchor.position = TextEdit().extAnchor.position = 0;
    TextEdit().active.position = 6;
    m_state = kToolTextRange;
    const int dialogs = LayoutDialog::calls;
    ASSERT_EQ(LayoutRangeAttrCommand(23303, &m_state), lc::kNoErr);
    EXPECT_EQ(LayoutDialog::calls, dialogs) << "no dialog";
    EXPECT_EQ(f.Text(), "aonebcxyd\r");
    std::uint32_t start = 0, length = 0;
    GetTextSelRange(&start, &length, nullptr);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(length, 9u);
    EXPECT_EQ(m_state, kToolTextRange);
    for (std::int32_t at = 1; at < 8; ++at)
        EXPECT_EQ(+RunAt(at).kind, kRangeAttrNone) << at;
    EXPECT_EQ(TextOf(RunAt(8)), "ruby") << "the annotation stays on its letter";
    // The changes are final: no Undo is offered that would find the selection elsewhere.
    EXPECT_FALSE(CurrentUndoItem().enabled);
    Undo();
    EXPECT_EQ(f.Text(), "aonebcxyd\r");
}

// The wrong shape of selection, another tool state or command: refused, no dialog, nothing
// written; 23301 does nothing.
TEST_F(LayoutRangeAttrsTest, TheWrongSelectionIsRefusedWithoutADialog)
{
    Select("abcd\r", 1, 3);
    const struct {
        const char* what;
        std::uint16_t command;
        std::int16_t state;
    } cases[] = {
        {"a marker needs a caret", 23298, kToolTextRange},
        {"the pointer tool", 23297, 7},
        {"not a range command", 23304, kToolTextRange},
    };
    for (const auto& c : cases) {
        std::int16_t state = c.state;
        EXPECT_EQ(LayoutRangeAttrCommand(c.command, &state), lc::kErrRefused) << c.what;
    }
    TextEdit().active.position = 1;
    std::int16_t caret = kToolTextCaret;
    EXPECT_EQ(LayoutRangeAttrCommand(23297, &caret), lc::kErrRefused) << "an annotation needs a range";
    EXPECT_EQ(LayoutRangeAttrCommand(23301, &caret), lc::kNoErr);
    EXPECT_EQ(LayoutDialog::calls, 0);
    EXPECT_EQ(f.Text(), "abcd\r");
}

}  // namespace
