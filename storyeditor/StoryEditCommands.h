// The story editor's one-level undo: the Edit command set keeps the one pending command (cut,
// copy, paste, delete or typing) with its Undo label, and two holders -- stories of the
// application's scratch store -- for the text an edit removed and the text it added.
// Consecutive typing bursts continue one typing command and consecutive deletions one delete
// command, so that one Undo takes back a whole run of them; Undo of the pending command and
// Undo again (Redo) alternate.
//
//   StoryEditCommandSet& set = StoryEdCommands();
//   set.SetTypedText("abc", 3);
//   err = set.Submit(std::make_unique<StoryTypingCommand>(&set, window->Selection()), kEditKindTyping);
//   ... more keys: set.SetTypedText(...); err = set.Submit(nullptr, kEditKindTyping);
//   err = set.UndoPending();              // the six characters go; again: they come back
//
// Cut and Copy put the selected text into the next internal clipboard slot as one story of
// the clipboard store; Paste inserts the current slot's stories at the selection.
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>
#include <memory>

class ScratchStory;
class TextSelection;
class Story;
struct PUBCONTEXT;

// What the pending command continues.
inline constexpr std::int32_t kEditKindOther = 0;
inline constexpr std::int32_t kEditKindTyping = 1;
inline constexpr std::int32_t kEditKindDeleting = 2;

// The direction of the deletion being made.
inline constexpr std::int32_t kDeleteForward = 0;
inline constexpr std::int32_t kDeleteBackward = 1;
inline constexpr std::int32_t kDeleteSelection = 2;

// Undo labels (string group 600): nothing to undo; typing and deleting, cut, copy, paste,
// each after Do (and Redo) and after Undo.
inline constexpr std::uint16_t kLabelNothing = 647;
inline constexpr std::uint16_t kLabelTypingUndo = 645;
inline constexpr std::uint16_t kLabelTypingRedo = 646;
inline constexpr std::uint16_t kLabelCutUndo = 649;
inline constexpr std::uint16_t kLabelCutRedo = 650;
inline constexpr std::uint16_t kLabelCopyUndo = 652;
inline constexpr std::uint16_t kLabelCopyRedo = 653;
inline constexpr std::uint16_t kLabelPasteUndo = 655;
inline constexpr std::uint16_t kLabelPasteRedo = 656;

inline constexpr lc::ErrCode kErrStoryEdCopyFailed = 10704;
inline constexpr lc::ErrCode kErrStoryEdPasteFailed = 10705;
inline constexpr lc::ErrCode kErrStoryEdSlotUnreadable = 10707;
inline constexpr lc::ErrCode kErrStoryEdCutFailed = 10708;
inline constexpr lc::ErrCode kErrStoryEdCutUndo = 10709;
inline constexpr lc::ErrCode kErrStoryEdCopyRefused = 10710;
inline constexpr lc::ErrCode kErrStoryEdCopyUndo = 10711;
inline constexpr lc::ErrCode kErrStoryEdCopyRedo = 10712;
inline constexpr lc::ErrCode kErrStoryEdPasteRefused = 10713;
inline constexpr lc::ErrCode kErrStoryEdStyleUnreadable = 10714;

class StoryEditCommandSet;

class StoryEditCommand {
public:
    StoryEditCommand(StoryEditCommandSet* set, TextSelection* selection)
        : m_set(set), m_selection(selection) {}
    virtual ~StoryEditCommand() = default;
    StoryEditCommand(const StoryEditCommand&) = delete;
    StoryEditCommand& operator=(const StoryEditCommand&) = delete;

    // Each answers kNoErr or the failure's code (the set forgets the command then).
    virtual lc::ErrCode Do() = 0;
    virtual lc::ErrCode Undo() = 0;
    virtual lc::ErrCode Redo() = 0;
    [[nodiscard]] bool Undone() const { return m_undone; }
    [[nodiscard]] TextSelection* Selection() const { return m_selection; }
    // Set by a Do whose change cannot be taken back (typing over link markers: their links
    // went with the text): the set forgets the command once it succeeded.
    [[nodiscard]] bool FinalAfterDo() const { return m_finalAfterDo; }

protected:
    StoryEditCommandSet* m_set;
    TextSelection* m_selection;   // the window's, not owned
    bool m_undone = false;
    bool m_finalAfterDo = false;
};

class StoryTypingCommand final : public StoryEditCommand {
public:
    using StoryEditCommand::StoryEditCommand;
    lc::ErrCode Do() override;
    lc::ErrCode Undo() override;
    lc::ErrCode Redo() override;

private:
    std::uint32_t m_typedStart = 0;   // the typed text lies at [m_typedStart, m_typedEnd)
    std::uint32_t m_typedEnd = 0;
    bool m_first = true;
};

class StoryDeleteCommand final : public StoryEditCommand {
public:
    StoryDeleteCommand(StoryEditCommandSet* set, TextSelection* selection);
    lc::ErrCode Do() override;
    lc::ErrCode Undo() override;
    lc::ErrCode Redo() override { return Do(); }
};

class StoryCutCommand final : public StoryEditCommand {
public:
    using StoryEditCommand::StoryEditCommand;
    lc::ErrCode Do() override;
    lc::ErrCode Undo() override;
    lc::ErrCode Redo() override { return Do(); }

private:
    std::uint32_t m_count = 0;
};

class StoryCopyCommand final : public StoryEditCommand {
public:
    using StoryEditCommand::StoryEditCommand;
    lc::ErrCode Do() override;
    lc::ErrCode Undo() override;
    lc::ErrCode Redo() override;
};

class StoryPasteCommand final : public StoryEditCommand {
public:
    using StoryEditCommand::StoryEditCommand;
    lc::ErrCode Do() override;
    lc::ErrCode Undo() override;
    lc::ErrCode Redo() override { return Do(); }

private:
    std::uint32_t m_pasted = 0;
};

// A change made over the selection in one step (`change` answers where the range it changed
// ends now); Undo puts back the text the selection held before, with all its runs.
class StoryRangeChangeCommand final : public StoryEditCommand {
public:
    using Change = lc::ErrCode (*)(TextSelection* selection, std::uint32_t start,
                                   std::uint32_t end, std::uint32_t* changedEnd);
    StoryRangeChangeCommand(StoryEditCommandSet* set, TextSelection* selection, Change change)
        : StoryEditCommand(set, selection), m_change(change) {}
    lc::ErrCode Do() override;
    lc::ErrCode Undo() override;
    lc::ErrCode Redo() override { return Do(); }

private:
    Change m_change;
    std::uint32_t m_start = 0;
    std::uint32_t m_changedEnd = 0;
};

class StoryEditCommandSet {
public:
    StoryEditCommandSet();
    ~StoryEditCommandSet();
    StoryEditCommandSet(const StoryEditCommandSet&) = delete;
    StoryEditCommandSet& operator=(const StoryEditCommandSet&) = delete;

    // With a command: the pending one forgotten, this one pending with `kind`, its Do run.
    // Without: Do of the pending command again (a typing or deleting run continues); 0 when
    // none is pending. A failure forgets the pending command.
    lc::ErrCode Submit(std::unique_ptr<StoryEditCommand> command, std::int32_t kind);
    // Undo of the pending command (Redo when it is undone); 0 when none is pending.
    lc::ErrCode UndoPending();
    // The pending kind becomes 0; unless `keep` the command goes and the label is the default.
    void Forget(bool keep);
    [[nodiscard]] StoryEditCommand* Pending() const { return m_pending.get(); }
    // The pending command when it edits `selection` (a window's); one made in another window
    // is forgotten (that window's selection may be gone) and null answered.
    StoryEditCommand* PendingFor(TextSelection* selection);
    [[nodiscard]] std::int32_t PendingKind() const { return m_pendingKind; }
    // The Undo item's label while a command is pending, else 0.
    [[nodiscard]] std::uint16_t UndoLabel() const { return m_pending ? m_label : 0; }
    void SetLabel(std::uint16_t label) { m_label = label; }

    void SetDeleteDirection(std::int32_t direction) { m_deleteDirection = direction; }
    [[nodiscard]] std::int32_t DeleteDirection() const { return m_deleteDirection; }
    void SetTypedText(const char* text, std::uint16_t count)
    {
        m_typed = text;
        m_typedCount = count;
    }
    [[nodiscard]] const char* TypedText() const { return m_typed; }
    [[nodiscard]] std::uint16_t TypedCount() const { return m_typedCount; }

    // The holders, made on the scratch store at the first use; null when that fails.
    ScratchStory* Removed();
    ScratchStory* Added();
    // Both holders emptied (and closed: their stories go with the scratch store's).
    void ReleaseHolders();

private:
    std::unique_ptr<StoryEditCommand> m_pending;
    std::int32_t m_pendingKind = kEditKindOther;
    std::int32_t m_deleteDirection = kDeleteSelection;
    std::uint16_t m_label = kLabelNothing;
    std::unique_ptr<ScratchStory> m_removed;
    std::unique_ptr<ScratchStory> m_added;
    const char* m_typed = nullptr;
    std::uint16_t m_typedCount = 0;
};

// The program's one command set.
[[nodiscard]] StoryEditCommandSet& StoryEdCommands();

// ---- helpers the commands and the keyboard share -----------------------------------------

// The selection's offsets, brought up to date.
void StorySelectionOffsets(TextSelection* selection, std::uint32_t* start, std::uint32_t* end);
// [start, end) selected, anchored at the start (a caret when equal).
void SelectStoryOffsets(TextSelection* selection, std::uint32_t start, std::uint32_t end);
// Deletes [start, end) of the selection's story; where it holds link markers the links of
// each piece go first (HyperlinkServices' deleteTextLinks), piece by piece from the end, and
// hyperlinks of the range are removed. The selection is a caret at `start` afterwards.
[[nodiscard]] lc::ErrCode DeleteStoryTextRange(TextSelection* selection, std::uint32_t start,
                                               std::uint32_t end);
// The holder's whole text inserted at the caret (a selection is replaced); *count its length.
[[nodiscard]] lc::ErrCode InsertHolderAtSelection(TextSelection* selection, ScratchStory* holder,
                                                  std::uint32_t* count);
// Whether a paste has something: plain text another program put on the system clipboard, or
// story text in the current clipboard slot.
[[nodiscard]] bool StoryEdCanPaste();
// Another program's plain text as story characters: each line ends in one paragraph mark (CR
// LF, LF and CR alike), tabs stay, every other control character (the story's marker codes
// among them) is left out; nothing is read past `size` or a NUL.
[[nodiscard]] std::string StoryTextOfPlainText(const char* bytes, std::size_t size);
