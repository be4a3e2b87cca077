/*
 * Applies type and paragraph formatting to a story window's selection. A type command reads the
 * selection's spec and mask, lets a translator or dialog edit the pair, and passes it to
 * ApplyStoryTypeSpec. That writes it to the text or, for a caret in a story with text, into a
 * table of typing attributes keyed by window handle, which the next read at a caret consults
 * first. Paragraph commands share one template that widens the selection to whole paragraphs.
 * Finish follows a write, even a failed one.
 */
#include "storyeditor/StoryFormat.h"

#include "storyeditor/StoryEditCommands.h"
#include "storyeditor/StoryWindow.h"

#include "platform/plugmgr/EventDispatch.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"
#include "store/services/ShellServices.h"
#include "text/AttrRuns.h"
#include "text/RunLists.h"
#include "text/StoryObject.h"
#include "text/StoryTextBuffer.h"
#include "text/TextRange.h"
#include "text/TextScanners.h"
#include "text/TypeCommands.h"

#include <cstring>
#include <memory>
#include <unordered_map>

namespace {

// Built on first use. The specs sit behind unique_ptr, so a pointer handed out by StoryTypingSpec
// survives a rehash of the map and stays good until its entry is erased.
std::unordered_map<HWND, std::unique_ptr<lc::TypeSpec>>& TypingSpecs()
{
    static std::unordered_map<HWND, std::unique_ptr<lc::TypeSpec>> specs;
    return specs;
}

lc::TypeSpec AllOnes()
{
    lc::TypeSpec mask{};
    std::memset(&mask, 0xFF, sizeof mask);
    return mask;
}

// After a formatting change: the window redrawn, the story editor's undo forgotten.
void Finish(StoryEditorWindow* window, std::int32_t event)
{
    StoryEdCommands().Forget(false);
    InvalidateRect(window->Handle(), nullptr, TRUE);
    LCSetupAndDispatchEvent(event, nullptr);
}

// Whether the caret sits at the end of a story that is empty or ends with a paragraph mark.
bool AtOpenStoryEnd(Story* story, std::uint32_t start, std::uint32_t end)
{
    const std::uint32_t length = story->Length();
    if (start != end || start != length)
        return false;
    // The length test comes first, because length - 1 would wrap for an empty story. With "ab\r" a
    // caret at 3 reads byte 2, the mark, and gives true; a caret at 2 has already failed above.
    return length == 0 || StoryCharReader(story->TextBuffer()).Byte(length - 1) == '\r';
}

}  // namespace

lc::TypeSpec* StoryTypingSpec(HWND window)
{
    auto& specs = TypingSpecs();
    const auto it = specs.find(window);
    if (it == specs.end())
        return nullptr;
    // An entry can outlive its window, and the system may reuse the handle value, so a dead entry
    // is erased on lookup instead of returned.
    if (!StoryEditorWindow::FromHandle(window)) {
        specs.erase(it);   // a window gone
        return nullptr;
    }
    return it->second.get();
}

void DropStoryTypingSpec(HWND window)
{
    TypingSpecs().erase(window);
}

lc::ErrCode SetStoryTypingSpec(StoryEditorWindow* window, const lc::TypeSpec& spec,
                               const lc::TypeSpec* mask)
{
    TextSelection* selection = window->Selection();
    Story* story = selection->RangeStory();
    if (!story || !story->Storage())
        return lc::Fail(kErrTypingSpecInit);
    lc::TypeSpec* typing = StoryTypingSpec(window->Handle());
    if (!typing) {
        // The new spec enters the table after its read has succeeded, so a failed read leaves no
        // entry behind. Without a mask the read is skipped, since the copy below replaces
        // everything from byte 2 on.
        auto made = std::make_unique<lc::TypeSpec>();
        if (mask && selection->GetRangeSpec(kSpecType, reinterpret_cast<std::uint8_t*>(made.get())) !=
                        lc::kNoErr)
            return lc::Fail(kErrTypingSpecInit);
        typing = made.get();
        TypingSpecs()[window->Handle()] = std::move(made);
    }
    if (mask)
        MergeMaskedWords(reinterpret_cast<std::uint8_t*>(typing), sizeof *typing, &spec, mask, nullptr);
    else
        std::memcpy(reinterpret_cast<std::uint8_t*>(typing) + 2,
                    reinterpret_cast<const std::uint8_t*>(&spec) + 2, sizeof spec - 2);
    // Reset after the merge, so that neither the caller's spec nor the run read at the caret
    // carries these values into the typing attributes.
    typing->flags = static_cast<std::uint8_t>(typing->flags & ~lc::kTypeFlagNoMerge);
    typing->kerning = 0;
    typing->runLength = 0;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    StorySelectionOffsets(selection, &start, &end);
    if (AtOpenStoryEnd(story, start, end) && story->Length() == 0) {
        // The empty story's one run takes it.
        const lc::TypeSpec all = AllOnes();
        const lc::ErrCode err = SetRangeTypeSpec(story->Storage(), 0, 0, *typing, all);
        DropStoryTypingSpec(window->Handle());
        return err;
    }
    return lc::kNoErr;
}

// Draws on one of three sources: the runs of a non-empty range, the window's typing attributes, or
// the story's own spec at the caret. For a caret the mask is filled before the spec is read, so
// check the error code before using either.
lc::ErrCode StorySelectionTypeSpec(StoryEditorWindow* window, lc::TypeSpec* spec, lc::TypeSpec* mask)
{
    TextSelection* selection = window->Selection();
    Story* story = selection->RangeStory();
    if (!story || !story->Storage())
        return lc::Fail(kErrRangeSpec);
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    StorySelectionOffsets(selection, &start, &end);
    if (end > start)
        return GetRangeTypeSpec(story->Storage(), static_cast<std::int32_t>(start),
                                static_cast<std::int32_t>(end), spec, mask);
    *mask = AllOnes();
    if (const lc::TypeSpec* typing = StoryTypingSpec(window->Handle())) {
        *spec = *typing;
        return lc::kNoErr;
    }
    return selection->GetRangeSpec(kSpecType, reinterpret_cast<std::uint8_t*>(spec));
}

lc::ErrCode ApplyStoryTypeSpec(StoryEditorWindow* window, const lc::TypeSpec& spec,
                               const lc::TypeSpec& mask)
{
    TextSelection* selection = window->Selection();
    Story* story = selection->RangeStory();
    if (!story || !story->Storage())
        return lc::Fail(kErrRangeSpec);
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    StorySelectionOffsets(selection, &start, &end);
    lc::ErrCode err = lc::kNoErr;
    // An empty story is written directly too, as range 0 to 0; the other branch gets a caret in
    // existing text, which has no characters to format yet.
    if (end > start || story->Length() == 0) {
        err = SetRangeTypeSpec(story->Storage(), static_cast<std::int32_t>(start),
                               static_cast<std::int32_t>(end), spec, mask);
        if (err == lc::kNoErr) {
            // The text now carries the format, and leftover typing attributes would override it at
            // the next caret. A failed write leaves them in place.
            DropStoryTypingSpec(window->Handle());
            if (end > start)
                NotifyRangeFormat(story, start, end - start, 0);
        }
    } else {
        err = SetStoryTypingSpec(window, spec, &mask);
    }
    Finish(window, kEventTypeChanged);
    return err;
}

lc::ErrCode StoryTypeStyleCommand(StoryEditorWindow* window, std::uint16_t command)
{
    lc::TypeSpec spec{};
    lc::TypeSpec mask{};
    if (lc::ErrCode err = StorySelectionTypeSpec(window, &spec, &mask); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = TranslateTypeStyleCommand(command, &spec, &mask); err != lc::kNoErr)
        return err;
    return ApplyStoryTypeSpec(window, spec, mask);
}

bool IsStoryTypeMenuCommand(std::uint16_t command)
{
    // The high byte selects the menu and the low byte the item, so 0x1203 is item 3 of menu 0x12.
    // Set width and track accept a run of eight and of six consecutive commands.
    switch (command >> 8) {
    case kTypeMenuFont:
    case kTypeMenuSize:
    case kTypeMenuLeading:
        return true;
    case kTypeMenuSetWidth:
        return command >= kCmdSetWidthOther && command <= kCmdSetWidthOther + 7;
    case kTypeMenuTrack:
        return command >= kCmdTrackNone && command < kCmdTrackNone + 6;
    default:
        return false;
    }
}

lc::ErrCode StoryTypeMenuCommand(StoryEditorWindow* window, std::uint16_t command)
{
    lc::TypeSpec spec{};
    lc::TypeSpec mask{};
    if (lc::ErrCode err = StorySelectionTypeSpec(window, &spec, &mask); err != lc::kNoErr)
        return err;
    // A set mask bit means the flag is the same throughout, so a selection mixing frozen and
    // ordinary runs counts as not frozen.
    const std::int16_t frozen = (mask.flags & kTypeRunFrozen) && (spec.flags & kTypeRunFrozen);
    const auto menu = static_cast<std::uint16_t>(command >> 8);
    if (lc::ErrCode err = TranslateTypeMenuCommand(menu, command, frozen, &spec, &mask);
        err != lc::kNoErr)
        return err;
    return ApplyStoryTypeSpec(window, spec, mask);
}

namespace {

// The shell's table, null when none is registered.
const ShellServices* Shell()
{
    const ShellServices* shell = nullptr;
    return GetServices(&shell) == lc::kNoErr ? shell : nullptr;
}

// The paragraphs of the selection read, changed by `change` (kErrRefused: nothing to write)
// and written back; plug-in event `event` afterwards.
template <typename Change>
lc::ErrCode StoryParaCommand(StoryEditorWindow* window, std::int32_t event, Change change)
{
    TextSelection* selection = window->Selection();
    Story* story = selection->RangeStory();
    if (!story || !story->Storage())
        return lc::Fail(kErrRangeSpec);
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    StorySelectionOffsets(selection, &start, &end);
    // Whole paragraphs; a selection ending at a paragraph start stays out of that paragraph.
    StoryCharReader reader(story->TextBuffer());
    const std::uint32_t length = story->Length();
    // In "ab\rcd\r" a selection of 0 to 3 ends just after the first mark. Stepping back to 2 lets
    // the search below stop on that mark and end at 3 again; from 3 it would run on and take in
    // the second paragraph.
    if (end > start && end > 0 && reader.Byte(end - 1) == '\r')
        --end;
    while (start > 0 && reader.Byte(start - 1) != '\r')
        --start;
    while (end < length && reader.Byte(end) != '\r')
        ++end;
    if (end < length)
        ++end;
    lc::ParaSpec para{};
    lc::ParaSpec mask{};
    if (lc::ErrCode err = GetRangeParaSpec(story->Storage(), static_cast<std::int32_t>(start),
                                           static_cast<std::int32_t>(end), &para, &mask);
        err != lc::kNoErr)
        return err;
    // A refusal returns before Finish, so a cancelled dialog keeps the undo, sends no event and
    // reports success.
    if (lc::ErrCode err = change(&para, &mask); err != lc::kNoErr)
        return err == lc::kErrRefused ? lc::kNoErr : err;
    std::int32_t shortened = 0;
    const lc::ErrCode err = SetRangeParaSpec(story->Storage(), static_cast<std::int32_t>(start),
                                             static_cast<std::int32_t>(end), para, mask, &shortened);
    if (err == lc::kNoErr) {
        // When the write reports a shortening, the notice covers the whole story instead of the
        // offsets worked out beforehand. An empty last paragraph has start equal to end and sends
        // no range notice.
        if (shortened != 0)
            NotifyStoryFormat(story);
        else if (end > start)
            NotifyRangeFormat(story, start, end - start, 0);
    }
    Finish(window, event);
    return err;
}

}  // namespace

lc::ErrCode StoryAlignCommand(StoryEditorWindow* window, std::uint16_t command)
{
    return StoryParaCommand(window, kEventAlignChanged, [&](lc::ParaSpec* para, lc::ParaSpec* mask) {
        return TranslateAlignCommand(command, para, mask);
    });
}

lc::ErrCode StoryParaSpecsDialog(StoryEditorWindow* window)
{
    return StoryParaCommand(window, kEventParaChanged, [](lc::ParaSpec* para, lc::ParaSpec* mask) {
        const ShellServices* shell = Shell();
        if (!shell || shell->runParaSpecsDialog(0, para, mask) != 1)
            return lc::kErrRefused;
        return lc::kNoErr;
    });
}

lc::ErrCode StoryTypeSpecsDialog(StoryEditorWindow* window)
{
    lc::TypeSpec spec{};
    lc::TypeSpec mask{};
    if (lc::ErrCode err = StorySelectionTypeSpec(window, &spec, &mask); err != lc::kNoErr)
        return err;
    // A selection of frozen runs edits only its leading and track.
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    StorySelectionOffsets(window->Selection(), &start, &end);
    // A caret's mask is all ones, so the range test is what keeps a caret at a frozen run from
    // being limited to leading and track.
    const std::int16_t leadingTrackOnly =
        end > start && (mask.flags & kTypeRunFrozen) && (spec.flags & kTypeRunFrozen);
    const ShellServices* shell = Shell();
    if (!shell || shell->runTypeSpecsDialog(leadingTrackOnly, &spec, &mask) != 1)
        return lc::kNoErr;
    return ApplyStoryTypeSpec(window, spec, mask);
}

namespace {

// The word at `offset` of the selection's TypeSpec set to `value`, nothing else.
lc::ErrCode SetSelectionWord(StoryEditorWindow* window, std::int16_t lc::TypeSpec::*word,
                             std::int16_t value, bool* changed)
{
    lc::TypeSpec spec{};
    lc::TypeSpec mask{};
    if (lc::ErrCode err = StorySelectionTypeSpec(window, &spec, &mask); err != lc::kNoErr)
        return err;
    // Compared before the new value goes in. A mask word other than -1 means the runs differ, so
    // setting 20 over runs of 20 and 40 reports a change although the first run already has 20. If
    // the read above fails, *changed is left untouched.
    if (changed)
        *changed = spec.*word != value || mask.*word != -1;
    spec.*word = value;
    // A fresh mask with one word set, so the rest of the spec that was read is not spread over the
    // selection.
    lc::TypeSpec only{};
    only.*word = -1;
    return ApplyStoryTypeSpec(window, spec, only);
}

}  // namespace

lc::ErrCode SetSelectionTypeWord8(StoryEditorWindow* window, std::int16_t value)
{
    return SetSelectionWord(window, &lc::TypeSpec::color, value, nullptr);
}

lc::ErrCode SetSelectionTypeWord28(StoryEditorWindow* window, std::int16_t value, bool* changed)
{
    return SetSelectionWord(window, &lc::TypeSpec::tint, value, changed);
}
