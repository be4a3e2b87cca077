// Spans of an open story's text between two TextPos values, and the caret-and-selection of a
// story editor built on them.
//
// A TextRange is the unit in which story text is deleted, replaced and asked for its
// formatting. Both ends are TextPos values of the story's EditLog, so a range stays valid
// across edits made elsewhere; its offsets are read only after they are brought up to date.
//
//   TextSelection sel(story);                     // the whole story, both ends bias 1
//   err = sel.InsertRangeText("new", 0, 0, false, nullptr);   // the range covers "new"
//   std::uint8_t type[sizeof(lc::TypeSpec)];
//   err = sel.GetRangeSpec(kSpecType, type);
//
// A range holds two stamps of its story's log: it must go before the Story does.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/toolbox/Object.h"
#include "text/EditLog.h"

#include <cstdint>

class ScratchStory;
class Story;
class StoryTextBuffer;

inline constexpr lc::ErrCode kErrRangeSpec = 11606;   // no storage or no formatting record

class TextRange : public lc::toolbox::Object {
public:
    // The whole story: start at 0, end at the story length, both with bias 1.
    explicit TextRange(Story* story);
    // An empty range at the position; both ends copy it, with its bias.
    explicit TextRange(TextPos* pos);
    // An empty range at the position with `bias` on both ends.
    TextRange(TextPos* pos, std::int32_t bias);
    // The same ends as `other` (own stamps).
    explicit TextRange(TextRange* other);
    // Releases both positions.
    ~TextRange() override;

    TextPos* Start() { return &m_start; }
    TextPos* End() { return &m_end; }
    // The Story of the start's edit log (null for a range of no story).
    Story* RangeStory();
    StoryTextBuffer* RangeBuffer();
    // Both ends brought up to date.
    void UpdateRange();
    [[nodiscard]] bool IsEmptyRange();

    void SelectWholeStory();
    // The start takes the position's offset; the end is moved up to it when it lay before.
    void SetRangeStart(TextPos* pos);
    // The end takes the position's offset; the start is moved down to it when it lay after.
    void SetRangeEnd(TextPos* pos);
    void AssignRange(TextRange* other);

    // Deletes the range's text (a full deletion with `callerFlag`); the range becomes a caret
    // at its start. The Story's codes pass through, the positions stay as they are then.
    [[nodiscard]] lc::ErrCode DeleteRangeText(std::uint32_t callerFlag);
    // Replaces the range's text by `length` characters of `text` (0: its string length).
    // Afterwards the range covers the new text, or is a caret in front of it when the end has
    // bias 0. Without `callerFlag` the story's listeners get a formatting message for the
    // whole story.
    [[nodiscard]] lc::ErrCode InsertRangeText(const char* text, std::uint32_t length,
                                              std::uint32_t callerFlag, bool withIndexMarks,
                                              const std::uint8_t* callerSpec);
    // The formatting record of `kind` (kSpecType 38, kSpecPara 92, kSpecTab 164 bytes) that
    // applies to the range, copied to `out`: a range reports the formatting at its start; a
    // caret that of the character before it, except at a word start (type) or a paragraph
    // start (paragraph and tabs), where the character after it gives it. kErrRangeSpec when
    // there is no storage or no record.
    [[nodiscard]] lc::ErrCode GetRangeSpec(std::int16_t kind, std::uint8_t* out);
    // Replaces the range's text by the text and runs of `reader`: a non-empty range is
    // deleted first (an error ends the paste), then the reader is written at the start.
    [[nodiscard]] lc::ErrCode PasteIntoRange(ScratchStory* reader);

protected:
    // Bookkeeping of the recorded offsets of a selection, around the edits above.
    virtual void NoteBeforeDelete() {}
    virtual void NoteBeforeInsert(std::uint32_t) {}
    virtual void NoteBeforePaste(std::uint32_t) {}
    virtual void NoteCollapsedToStart() {}

    TextPos m_start{};
    TextPos m_end{};
};

// A caret or selection: which end is anchored, the recorded anchor and active offsets and
// the direction.
class TextSelection : public TextRange {
public:
    // As the TextRange constructors; anchored at the start, SetRangeAnchor(0), extra value 0.
    explicit TextSelection(Story* story);
    explicit TextSelection(TextPos* pos);
    TextSelection(TextPos* pos, std::int32_t bias);
    explicit TextSelection(TextRange* other);
    // Every field of `other`.
    explicit TextSelection(TextSelection* other);
    ~TextSelection() override = default;

    void AssignSelection(TextSelection* other);

    // The start when anchored at the start, else the end; ActivePos the other end.
    TextPos* AnchorPos();
    TextPos* ActivePos();
    [[nodiscard]] bool IsAnchoredAtStart() const { return m_anchoredAtStart != 0; }
    [[nodiscard]] std::int32_t AnchorOffset() const { return m_anchorOffset; }
    [[nodiscard]] std::int32_t ActiveOffset() const { return m_activeOffset; }
    [[nodiscard]] std::int32_t IsForward() const { return m_forward; }
    [[nodiscard]] std::int32_t EditorValue() const { return m_editorValue; }
    void SetEditorValue(std::int32_t value) { m_editorValue = value; }

    // Both ends at the position; anchored at the start.
    void CollapseTo(TextPos* pos);
    // Shift-click: the active end goes to the position, the anchor stays; the ends swap roles
    // when the position passes the anchor.
    void ExtendTo(TextPos* pos);
    // The start moved by `delta` (within the story), the end set to it; anchored at start.
    void CollapseBy(std::int32_t delta);
    // Shift-arrow: the active end moved by `delta`, within the story.
    void ExtendBy(std::int32_t delta);
    // The whole story; anchored at the start.
    void SelectStoryText();
    // Active offset = `offset`; forward = anchor position's offset < offset, `tie` when equal.
    void SetActiveOffset(std::int32_t offset, std::int32_t tie);
    // The offsets recorded from the positions; forward as SetActiveOffset.
    void SetRangeAnchor(std::int32_t tie);
    // `out` made a copy of the start at the recorded anchor offset (within the story).
    TextPos* AnchorOffsetPos(TextPos* out);

protected:
    void NoteBeforeDelete() override;
    void NoteBeforeInsert(std::uint32_t length) override;
    void NoteBeforePaste(std::uint32_t length) override;
    void NoteCollapsedToStart() override { m_anchoredAtStart = 1; }

private:
    void InitSelection();

    std::int32_t m_anchoredAtStart = 1;
    std::int32_t m_anchorOffset = 0;
    std::int32_t m_activeOffset = 0;
    std::int32_t m_forward = 0;
    std::int32_t m_editorValue = 0;
};
