// The dialog runner driven by scripted dialogs: the left-the-field event before OK, the
// Shift+OK chain through nested dialogs, templates from the program's own resources when the
// resource library lacks them, the limit on nesting, and the entries without a dialog.
#include "app/framework/DialogRunner.h"

#include "foundation/ResourceStrings.h"
#include "platform/resources/ResourceFormat.h"
#include "platform/resources/Resources.h"
#include "platform/win/Input.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Window.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using lc::win::ModalCall;
using lc::win::ModalKind;

// The field whose leaving is observed, and the button that makes RecordingProc run the inner
// dialog.
constexpr int kEditItem = 100;
constexpr int kOpenItem = 200;
// Framework ids whose owners install no procedure in this test binary.
constexpr int kFieldDialog = 98;
// Outer and inner form the nested pair: the Open button of a dialog run with RecordingProc starts
// the inner one.
constexpr int kOuterDialog = 8;
constexpr int kInnerDialog = 9;
// SetUp puts this one in the program's module alone.
constexpr int kProgramOnlyDialog = 21;
// Present in both modules: cut short in the library, whole in the program.
constexpr int kDamagedDialog = 23;
constexpr int kNestingDialog = 26;

// One template serves every id. The dialogs differ in the procedure installed for them and in the
// module that holds them, not in their contents.
lc::DialogTemplate MakeTemplate()
{
    lc::DialogTemplate dialog;
    dialog.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    dialog.cx = 160;
    dialog.cy = 80;
    dialog.caption = "Runner";
    dialog.items = {
        {WS_VISIBLE | WS_TABSTOP, kEditItem, "EDIT", 5, 5, 100, 12, "1p"},
        {WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, kOpenItem, "BUTTON", 5, 20, 60, 14, "Open"},
        {WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, "BUTTON", 5, 60, 40, 14, "OK"},
        {WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, "BUTTON", 50, 60, 40, 14, "Cancel"},
    };
    return dialog;
}

// Packs one dialog resource per entry into an image and loads it from memory. The caller owns the
// module and frees it in TearDown. The checks are EXPECT because ASSERT returns without a value
// and so cannot be used in a function that returns one.
HMODULE LoadModule(const std::vector<std::pair<int, bool>>& dialogs)  // (id, damaged)
{
    lc::ResContent content;
    for (const auto& [id, damaged] : dialogs) {
        lc::ResDataItem item{RT_DIALOG, static_cast<std::uint16_t>(id), {}, {}};
        EXPECT_EQ(lc::BuildDialogTemplate(MakeTemplate(), &item.bytes), lc::kNoErr);
        // Dropping the second half leaves the resource listed under its id but unreadable as a
        // template, which is a different case from a missing one.
        if (damaged)
            item.bytes.resize(item.bytes.size() / 2);
        content.data.push_back(std::move(item));
    }
    std::vector<std::uint8_t> image;
    EXPECT_EQ(lc::BuildResImage(content, &image), lc::kNoErr);
    HMODULE module = 0;
    EXPECT_EQ(ResLoadModuleMemory(image.data(), image.size(), &module), lc::kNoErr);
    return module;
}

// The dialog id is part of the record because nested dialogs write to the same log.
struct Call {
    int dialog;
    std::uintptr_t event;
    std::int16_t editState;
    // Compares member by member, so that EXPECT_EQ can take whole calls.
    bool operator==(const Call&) const = default;
};
std::vector<Call> g_calls;

// Records every call; OK and Cancel end the dialog, Open runs the inner dialog.
std::int16_t RecordingProc(DialogContext* context, void*, std::uintptr_t event)
{
    // Logged before the event is acted on, so the outer dialog's Open call stands ahead of
    // everything the inner dialog logs.
    g_calls.push_back({context->dialogId, event, context->editState});
    switch (LOWORD(event)) {
    case 0:
        // A low word of 0 is the initialisation only when the high word is 0 as well.
        return event == 0 ? kDlgHandled : kDlgNotHandled;
    case IDOK: return kDlgEndOk;
    case IDCANCEL: return kDlgEndCancel;
    case kOpenItem:
        // BN_CLICKED is 0, so only a click opens the inner dialog and the button's other
        // notifications do not. RunDialog returns after the inner dialog has ended, so this call
        // stays on the stack meanwhile.
        if (HIWORD(event) == 0)
            RunDialog(nullptr, kInnerDialog);
        return kDlgHandled;
    default: return kDlgNotHandled;
    }
}

// Number of NestingProc initialisations now in progress; the next variable holds the highest
// number reached.
int g_depth = 0;
int g_deepest = 0;
std::vector<std::int16_t> g_nestedResults;
// Opens itself again from its initialisation, then ends at once with OK.
std::int16_t NestingProc(DialogContext*, void*, std::uintptr_t event)
{
    // Only the initialisation nests. Answering later events in the same way would open further
    // dialogs.
    if (event != 0)
        return kDlgNotHandled;
    ++g_depth;
    g_deepest = std::max(g_deepest, g_depth);
    // The result is appended after the nested run has returned, so the innermost result comes
    // first. A refused run does not get as far as this procedure, which is what stops the
    // recursion.
    g_nestedResults.push_back(RunDialog(nullptr, kNestingDialog));
    --g_depth;
    return kDlgEndOk;
}

// Queues the press and the release, then pumps, so the dialog has dealt with Enter by the time
// this returns. The modifiers accompany both halves of the keystroke.
void PressEnter(unsigned modifiers = 0)
{
    lc::win::InjectKey(VK_RETURN, true, modifiers);
    lc::win::InjectKey(VK_RETURN, false, modifiers);
    lc::win::PumpDialogMessages();
}

class DialogRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lc::win::ResetWindowManager();
        ResetDialogStack();
        g_calls.clear();
        // The program's module is the fallback for the library, so what each one holds decides
        // which lookup a test exercises. The dialog for the program alone is left out here on
        // purpose.
        m_library = LoadModule({{kFieldDialog, false}, {kOuterDialog, false},
                                {kInnerDialog, false}, {kDamagedDialog, true},
                                {kNestingDialog, false}});
        m_program = LoadModule({{kProgramOnlyDialog, false}, {kDamagedDialog, false}});
        lc::SetResourceModules(m_library, m_program);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "DialogRunnerTestWindow";
        // A class name can be registered once, so this relies on the window manager having been
        // reset at the top of SetUp.
        ASSERT_NE(RegisterClassA(&wc), 0);
        SetDialogOwnerWindow(CreateWindowExA(0, "DialogRunnerTestWindow", "main",
                                             WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600,
                                             0, 0, 0, nullptr));
        // Checks the window creation as well, since its result went straight into the setter.
        ASSERT_NE(DialogMainWindow(), 0u);
        for (int id : {kFieldDialog, kOuterDialog, kInnerDialog, kProgramOnlyDialog,
                       kDamagedDialog})
            ASSERT_TRUE(SetDialogProc(id, RecordingProc));
        ASSERT_TRUE(SetDialogProc(kNestingDialog, NestingProc));
    }
    // Procedures, owner window and modules are global to the runner, so they are taken back one by
    // one. Both modules are unset before they are freed.
    void TearDown() override
    {
        for (int id : {kFieldDialog, kOuterDialog, kInnerDialog, kProgramOnlyDialog,
                       kDamagedDialog, kNestingDialog})
            SetDialogProc(id, nullptr);
        EXPECT_EQ(TopDialogContext(), nullptr);
        SetDialogOwnerWindow(0);
        lc::SetResourceModules(0, 0);
        lc::IgnoreCode(ResFreeModule(m_library), "loaded in SetUp");
        lc::IgnoreCode(ResFreeModule(m_program), "loaded in SetUp");
    }
    HMODULE m_library = 0;
    HMODULE m_program = 0;
};

TEST_F(DialogRunnerTest, EnterInAFieldLeavesTheFieldBeforeOk)
{
    int data = 0;
    void* seenData = nullptr;
    lc::win::PushModalResponder(ModalKind::Dialog, [&](const ModalCall& call) -> LRESULT {
        // The pointer given to RunDialog has to be found unchanged in the context while the dialog
        // is open.
        seenData = TopDialogContext()->data;
        EXPECT_EQ(TopDialogContext()->window, call.owner);
        SetFocus(GetDlgItem(call.owner, kEditItem));
        lc::win::PumpDialogMessages();
        EXPECT_EQ(LastEditedField(), kEditItem);
        PressEnter();
        // Has no effect on the result: Enter has already ended the dialog with OK, and RunDialog
        // answers 1.
        return IDCANCEL;
    });
    EXPECT_EQ(RunDialog(&data, kFieldDialog), 1);
    EXPECT_EQ(seenData, &data);
    // At least the initialisation, the leaving of the field and OK. The indexing from the end
    // below depends on this.
    ASSERT_GE(g_calls.size(), 3u);
    EXPECT_EQ(g_calls.front(), (Call{kFieldDialog, 0, kEditNone}));
    // The leaving that OK brings about carries the bare item id with no EN_KILLFOCUS code above
    // it. It must be the last call but one, with nothing between it and OK.
    const Call left{kFieldDialog, kEditItem, kEditLeft};
    EXPECT_EQ(g_calls[g_calls.size() - 2], left);
    EXPECT_EQ(g_calls.back().event, static_cast<std::uintptr_t>(IDOK));
    // The state set for the leaving does not carry over into the OK call, and after the dialog no
    // field counts as the last edited.
    EXPECT_EQ(g_calls.back().editState, kEditNone);
    EXPECT_EQ(LastEditedField(), -1);
}

// Shift + Enter in the inner dialog should also press OK in its owner. The second case disables
// the outer OK button, so the chain stops after the inner dialog and the outer one ends with 0.
TEST_F(DialogRunnerTest, ShiftOkClosesTheOwnerDialogToo)
{
    struct Case {
        bool outerOkEnabled;
        std::int16_t outerResult;
    };
    for (const Case c : {Case{true, 1}, Case{false, 0}}) {
        SCOPED_TRACE(c.outerOkEnabled);
        g_calls.clear();
        HWND outer = 0;
        // Responders are taken in the order they were pushed: this one serves the outer dialog,
        // the next one the inner.
        lc::win::PushModalResponder(ModalKind::Dialog, [&](const ModalCall& call) -> LRESULT {
            outer = call.owner;
            EnableWindow(GetDlgItem(outer, IDOK), c.outerOkEnabled ? TRUE : FALSE);
            // The click runs the inner dialog to its end before it returns, so the second
            // responder works while this one is still waiting.
            SendMessageA(GetDlgItem(outer, kOpenItem), BM_CLICK, 0, 0);
            // Gives the repeated OK a chance to reach the outer dialog before this responder
            // returns.
            lc::win::PumpDialogMessages();
            return IDCANCEL;  // what the outer dialog ends with when nothing ends it
        });
        lc::win::PushModalResponder(ModalKind::Dialog, [&](const ModalCall& call) -> LRESULT {
            EXPECT_EQ(GetWindow(call.owner, GW_OWNER), outer);
            PressEnter(lc::win::kModShift);
            return IDCANCEL;
        });
        EXPECT_EQ(RunDialog(nullptr, kOuterDialog), c.outerResult);
        std::vector<Call> oks;
        // Keeps only the OK calls, in order. The inner one must come first, followed by the outer
        // one if its button was enabled.
        for (const Call& call : g_calls)
            if (call.event == static_cast<std::uintptr_t>(IDOK))
                oks.push_back(call);
        ASSERT_FALSE(oks.empty());
        EXPECT_EQ(oks.front().dialog, kInnerDialog);
        EXPECT_EQ(oks.size(), c.outerOkEnabled ? 2u : 1u);
        // With the button disabled the repeat has to be dropped; left pending, it could press OK
        // in a dialog opened later.
        if (c.outerOkEnabled)
            EXPECT_EQ(oks.back().dialog, kOuterDialog);
        else
            EXPECT_EQ(PendingRepeatCommand(), 0);
    }
}

TEST_F(DialogRunnerTest, TemplateComesFromTheProgramWhenTheLibraryLacksIt)
{
    lc::win::PushModalResponder(ModalKind::Dialog, [](const ModalCall& call) -> LRESULT {
        SendMessageA(call.owner, WM_COMMAND, IDOK, 0);
        return IDCANCEL;
    });
    // Result 1 comes from the OK sent by the responder, and the logged id shows that the program's
    // template was really run.
    EXPECT_EQ(RunDialog(nullptr, kProgramOnlyDialog), 1);
    ASSERT_FALSE(g_calls.empty());
    EXPECT_EQ(g_calls.front().dialog, kProgramOnlyDialog);

    // The library's own template wins even when it is damaged: nothing is shown.
    g_calls.clear();
    // No responder is queued for this run, because it has to fail before the dialog becomes modal.
    // The empty log shows that not even the initialisation was sent.
    EXPECT_EQ(RunDialog(nullptr, kDamagedDialog), 0);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(DialogRunnerTest, ASixthNestedDialogIsRefused)
{
    g_depth = g_deepest = 0;
    g_nestedResults.clear();
    // One answer for each dialog that opens; the refused one uses none. The answer is Cancel, yet
    // the dialogs yield 1, as ending with OK during the initialisation takes precedence.
    for (int i = 0; i < kDialogStackSize; ++i)
        lc::win::PushModalAnswer(ModalKind::Dialog, IDCANCEL);
    EXPECT_EQ(RunDialog(nullptr, kNestingDialog), 1);
    // The outermost result is returned to the test and is not in the vector. The vector therefore
    // has one entry for each open dialog: the refused run and those of the second dialog onwards.
    EXPECT_EQ(g_deepest, kDialogStackSize);
    // Innermost first: the refused sixth, then four that ended with OK.
    ASSERT_EQ(g_nestedResults.size(), static_cast<std::size_t>(kDialogStackSize));
    EXPECT_EQ(g_nestedResults.front(), 0);
    for (std::size_t i = 1; i < g_nestedResults.size(); ++i)
        EXPECT_EQ(g_nestedResults[i], 1);
}

TEST_F(DialogRunnerTest, EntriesWithoutADialog)
{
    // Three ids that lie within the table but have no dialog, then the values just outside it at
    // either end.
    for (int id : {0, 4, 124, -1, kDialogCount}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(HasDialogProc(id));
        EXPECT_EQ(RunDialog(nullptr, id), 0);
        EXPECT_EQ(RunWinDialog(nullptr, id), 0);
        EXPECT_FALSE(SetDialogProc(id, RecordingProc));
    }
    std::vector<int> none;
    // Walks the whole table, so giving a dialog to one of the listed ids, or taking one away
    // elsewhere, means changing the list below.
    for (int id = 0; id < kDialogCount; ++id)
        if (DialogTable[static_cast<std::size_t>(id)].kind == DialogKind::None)
            none.push_back(id);
    EXPECT_EQ(none, (std::vector<int>{0, 4, 11, 13, 16, 18, 28, 40, 45, 67, 69, 73, 74, 94,
                                      124}));
    // A framework procedure cannot be given to an entry of another kind.
    EXPECT_FALSE(SetDialogProc(1, RecordingProc));
    // This entry already has a procedure of its own, and the refused call must leave it in place.
    EXPECT_FALSE(SetDialogProc(12, RecordingProc));
    EXPECT_TRUE(HasDialogProc(12));
}

}  // namespace
