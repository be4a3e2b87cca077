/*
 * Turns type and paragraph menu commands into edits of the specs that a given kind selects. Most
 * commands go through RunSpecCommand, which reads a spec and a mask, lets a translator or shell
 * dialog change both, writes them back and then notifies the plug-ins. Kerning takes another path:
 * KernCommand calls KernLayoutSelection, which has KernRange edit the kerning bytes inside the
 * stored runs and then recomposes the range. TextAttrDialogCommand has its own read, compare and
 * write for the character feature record. No state is kept here between calls; service tables are
 * looked up whenever they are needed.
 */
#include "text/TypeCommands.h"

#include "text/AttrRuns.h"
#include "text/RunLists.h"
#include "text/Story.h"

#include "platform/plugmgr/EventDispatch.h"
#include "platform/store/Store.h"
#include "store/services/ComposeServices.h"
#include "store/services/EditServices.h"
#include "store/services/ShellServices.h"

#include <algorithm>
#include <cstring>

namespace {

using Byte = std::uint8_t;

// The shell's table, null when none is registered.
const ShellServices* Shell()
{
    const ShellServices* shell = nullptr;
    // The status decides, not the pointer, so callers need only one null test for a missing table.
    return GetServices(&shell) == lc::kNoErr ? shell : nullptr;
}

// Without a shell the message is dropped, so callers must still return the error themselves.
void Alert(lc::ErrCode message, lc::ErrCode reason)
{
    const ShellServices* shell = nullptr;
    if (GetServices(&shell) == lc::kNoErr)
        shell->errorAlertWithReason(message, reason);
}

// The dispatch result is discarded on purpose: by this point the specs are written, and a failing
// plug-in must not turn a finished command into an error.
void TellPlugins(std::int32_t event)
{
    static_cast<void>(LCSetupAndDispatchEvent(event, nullptr));
}

// Marks one field of a mask as fully set by filling its bytes with 0xFF, whatever its type or
// signedness. The member pointer keeps the size tied to the field, so a change of the field's
// width needs no change here.
template <typename Spec>
void Uniform(Spec& mask, auto Spec::*field)
{
    std::memset(&(mask.*field), 0xFF, sizeof(mask.*field));
}

// Read, change, write, tell: the shape of every command. `change` answers kErrRefused when
// there is nothing to write.
template <typename Spec, typename Read, typename Write, typename Change>
lc::ErrCode RunSpecCommand(std::int16_t kind, Read read, Write write, Change change,
                           std::int32_t event)
{
    // Both start zeroed, and the mask filled by the read is passed on to the write with whatever
    // bits `change` adds. A `change` must therefore set the mask for each field it alters.
    Spec spec{}, mask{};
    if (lc::ErrCode err = read(kind, &spec, &mask); err != lc::kNoErr) {
        Alert(kAlertSpecRead, err);
        return err;
    }
    // Composition is requested by default; a `change` that takes no interest in the third argument
    // leaves it at 1.
    std::int16_t compose = 1;
    // A refusal, such as a cancelled dialog or an unknown command id, ends here as success with no
    // write and no event. Other errors go back to the caller without an alert, unlike read and
    // write failures.
    if (lc::ErrCode err = change(&spec, &mask, &compose); err != lc::kNoErr)
        return err == lc::kErrRefused ? lc::kNoErr : err;
    if (lc::ErrCode err = write(kind, spec, mask, compose); err != lc::kNoErr) {
        Alert(kAlertSpecWrite, err);
        return err;
    }
    // An event of 0 means that nothing is dispatched from here. The event comes after the write,
    // so plug-ins that look at the specs find the new values.
    if (event != 0)
        TellPlugins(event);
    return lc::kNoErr;
}

// The reader and the writer must belong to the same source, or a command would write back values
// it took from elsewhere. The callable runs before this returns, which is why the commands can
// pass lambdas that capture their locals by reference.
lc::ErrCode LayoutType(std::int16_t kind, std::int32_t event, auto change)
{
    return RunSpecCommand<lc::TypeSpec>(kind, &GetLayoutTypeSpec, &SetLayoutTypeSpec, change,
                                        event);
}
lc::ErrCode SelType(std::int16_t kind, std::int32_t event, auto change)
{
    return RunSpecCommand<lc::TypeSpec>(kind, &GetSelTypeSpec, &SetSelTypeSpec, change, event);
}
lc::ErrCode SelPara(std::int16_t kind, std::int32_t event, auto change)
{
    return RunSpecCommand<lc::ParaSpec>(kind, &GetSelParaSpec, &SetSelParaSpec, change, event);
}

// ---- kerning ---------------------------------------------------------------------------------

struct KernChange {
    std::uint16_t commandId;
    std::int16_t setFlag;
    std::int16_t value;
};

// Callback for ForEachRunInRange, called with the raw bytes of one run. It works on each run's own
// kerning, so a relative step keeps the differences between runs until a limit is reached, while a
// set value makes them equal.
void KernRun(std::uint8_t* run, std::size_t size, const void* change, const void*, const void*)
{
    constexpr std::size_t at = offsetof(lc::TypeSpec, kerning);
    // A run too short to hold the two kerning bytes is left as it is, which keeps the copies below
    // inside the buffer.
    if (size < at + 2)
        return;
    const auto* c = static_cast<const KernChange*>(change);
    std::int16_t kerning = 0;
    // The run is a plain byte buffer with no promised alignment, so the value is copied out and
    // back instead of being accessed through a cast pointer.
    std::memcpy(&kerning, run + at, 2);
    // With setFlag the command id is ignored and the value is clamped here; otherwise AdjustKern
    // applies the step and does its own clamping. Either way the stored kerning stays within the
    // limits.
    kerning = c->setFlag ? std::clamp(c->value, lc::kKerningMin, lc::kKerningMax)
                         : AdjustKern(c->commandId, kerning);
    std::memcpy(run + at, &kerning, 2);
}

}  // namespace

lc::ErrCode KernLayoutSelection(std::uint16_t commandId, std::int16_t setFlag,
                                std::int16_t value, bool caret)
{
    const EditServices* edit = nullptr;
    const ShellServices* shell = nullptr;
    // Both tables are fetched before anything is touched, so a missing service fails the command
    // with the text unchanged.
    if (lc::ErrCode err = GetServices(&edit); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = GetServices(&shell); err != lc::kNoErr)
        return err;
    std::int32_t start = 0, length = 0, storyId = -1;
    if (!edit->getTextSelRange(&start, &length, &storyId))
        return lc::Fail(kErrNoTextSelection);
    StoryStorage* storage = nullptr;
    if (lc::ErrCode err = edit->openSelectionStory(&storage); err != lc::kNoErr)
        return err;
    // The open call can succeed and still give no story, which counts as a refusal.
    if (!storage)
        return lc::Fail(lc::kErrRefused);
    // Every early return lies above this line, so the wait cursor set here is always reset below,
    // even when kerning or recomposition fails.
    shell->setWaitCursor(1);
    lc::ErrCode err = KernRange(storage, start, length, commandId, setFlag, value);
    // Recomposition follows only a successful edit.
    if (err == lc::kNoErr)
        err = edit->recomposeSpecRange(start, length, 1);
    shell->setWaitCursor(0);
    if (err == lc::kNoErr && caret) {
        // The selection is located again after recomposition, since the new kerning can move the
        // text. The caret is started even if locating fails, and that failure becomes the result.
        err = edit->locateTextSelection();
        edit->startCaret();
    }
    return err;
}

// ---- translators -----------------------------------------------------------------------------

lc::ErrCode TranslateTypeStyleCommand(std::uint16_t commandId, lc::TypeSpec* spec,
                                      lc::TypeSpec* mask)
{
    if (!spec || !mask)
        return lc::Fail(lc::kErrRefused);
    // Normal clears the whole style group and marks the whole group in the mask, so styles that
    // only part of the selection has are cleared too. It also undoes reversed type by turning
    // paper colour into black; other colours, and their mask, stay as they were.
    if (commandId == kCmdTypeStyleNormal) {
        spec->styleBits = static_cast<std::uint16_t>(spec->styleBits & ~lc::kStyleNormalGroup);
        mask->styleBits = static_cast<std::uint16_t>(mask->styleBits | lc::kStyleNormalGroup);
        if (spec->color == lc::kColorPaper) {
            spec->color = lc::kColorBlack;
            Uniform(*mask, &lc::TypeSpec::color);
        }
        return lc::kNoErr;
    }
    // Indexed by the distance from kCmdTypeStyleBold, so the order must follow the command ids. An
    // added entry also needs the 6 in the range test raised.
    static constexpr std::uint16_t kSingles[] = {lc::kStyleBold,       lc::kStyleItalic,
                                                 lc::kStyleUnderline,  lc::kStyleStrikethru,
                                                 lc::kStyleShadow,     lc::kStyleOutline};
    std::uint16_t bit = 0, pair = 0;
    if (commandId >= kCmdTypeStyleBold && commandId < kCmdTypeStyleBold + 6) {
        bit = kSingles[commandId - kCmdTypeStyleBold];
        // `bit` is the style asked for and `pair` is everything that must be cleared with it. For
        // a single style they are the same.
        pair = bit;
    } else if (commandId == kCmdTypeStyleAllCaps || commandId == kCmdTypeStyleSmallCaps) {
        bit = commandId == kCmdTypeStyleAllCaps ? lc::kStyleAllCaps : lc::kStyleSmallCaps;
        pair = lc::kStyleAllCaps | lc::kStyleSmallCaps;
    } else if (commandId == kCmdTypeStyleSuperscript || commandId == kCmdTypeStyleSubscript) {
        bit = commandId == kCmdTypeStyleSuperscript ? lc::kStyleSuperscript : lc::kStyleSubscript;
        pair = lc::kStyleSuperscript | lc::kStyleSubscript;
    } else {
        return lc::kErrRefused;
    }
    // The current value in the spec decides the direction. With small caps on, All Caps finds its
    // bit clear, so both bits are cleared and All Caps is set; choosing it again clears both.
    const bool on = (spec->styleBits & bit) == 0;
    spec->styleBits = static_cast<std::uint16_t>((spec->styleBits & ~pair) | (on ? bit : 0));
    // The mask takes the whole pair, not just the new bit, so that clearing the opposite style is
    // written as well.
    mask->styleBits = static_cast<std::uint16_t>(mask->styleBits | pair);
    return lc::kNoErr;
}

lc::ErrCode TranslateAlignCommand(std::uint16_t commandId, lc::ParaSpec* spec, lc::ParaSpec* mask)
{
    if (!spec || !mask)
        return lc::Fail(lc::kErrRefused);
    // The five entries match the consecutive ids from kCmdAlignLeft to kCmdAlignForceJustify; the
    // range test below is what keeps the index inside the table.
    static constexpr std::uint8_t kAlignments[] = {lc::kAlignLeft, lc::kAlignCenter,
                                                   lc::kAlignRight, lc::kAlignJustify,
                                                   lc::kAlignForceJustify};
    if (commandId < kCmdAlignLeft || commandId > kCmdAlignForceJustify)
        return lc::kErrRefused;
    spec->alignment = kAlignments[commandId - kCmdAlignLeft];
    mask->alignment = 0xFF;
    return lc::kNoErr;
}

lc::ErrCode TranslateSetWidthCommand(std::uint16_t commandId, lc::TypeSpec* spec,
                                     lc::TypeSpec* mask)
{
    if (!spec || !mask)
        return lc::Fail(lc::kErrRefused);
    // The "Other" id itself is refused here because it needs a dialog; TranslateTypeMenuCommand
    // sends it to the shell. The seven ids after it are the fixed widths.
    if (commandId <= kCmdSetWidthOther || commandId > kCmdSetWidthOther + 7)
        return lc::kErrRefused;
    // 70 % .. 130 % in tenths of a percent; 100 % is the normal width.
    const int percent = 70 + 10 * (commandId - kCmdSetWidthOther - 1);
    // The third id after kCmdSetWidthOther gives 70 + 10 * 2 = 90 percent, stored as 900. The
    // normal width uses its named constant instead of the computed number.
    spec->setWidth = commandId == kCmdSetWidthNormal ? lc::kSetWidthNormal
                                                     : static_cast<std::uint16_t>(percent * 10);
    mask->setWidth = 0xFFFF;
    return lc::kNoErr;
}

lc::ErrCode TranslateTrackCommand(std::uint16_t commandId, lc::TypeSpec* spec, lc::TypeSpec* mask)
{
    if (!spec || !mask)
        return lc::Fail(lc::kErrRefused);
    static constexpr std::int8_t kTracks[] = {lc::kTrackNone, lc::kTrackVeryLoose,
                                              lc::kTrackLoose, lc::kTrackNormal,
                                              lc::kTrackTight, lc::kTrackVeryTight};
    // The 6 is the number of entries in kTracks, whose order must follow the ids.
    if (commandId < kCmdTrackNone || commandId >= kCmdTrackNone + 6)
        return lc::kErrRefused;
    spec->track = kTracks[commandId - kCmdTrackNone];
    // The track values are signed bytes, and -1 sets all bits of the mask field.
    mask->track = -1;
    return lc::kNoErr;
}

lc::ErrCode TranslateTypeMenuCommand(std::uint16_t menu, std::uint16_t commandId,
                                     std::int16_t frozen, lc::TypeSpec* spec, lc::TypeSpec* mask)
{
    if (!spec || !mask)
        return lc::Fail(lc::kErrRefused);
    // A missing shell is not an error yet: automatic leading, the fixed set widths and tracking
    // are resolved without it. Only the branches that need it report kErrServiceMissing, which
    // RunSpecCommand passes on instead of treating it as a refusal.
    const ShellServices* shell = Shell();
    switch (menu) {
    case kTypeMenuFont:
        return shell ? shell->translateFontCommand(commandId, spec, mask)
                     : lc::Fail(kErrServiceMissing);
    case kTypeMenuSize:
        return shell ? shell->translateSizeCommand(commandId, spec, mask)
                     : lc::Fail(kErrServiceMissing);
    case kTypeMenuLeading:
        if (commandId == kCmdAutoLeading) {
            spec->leading = lc::kLeadingAuto;
            mask->leading = 0xFFFF;
            return lc::kNoErr;
        }
        // `frozen` matters only here; the other menus ignore it, and their callers pass 0.
        return shell ? shell->translateLeadingCommand(commandId, frozen, spec, mask)
                     : lc::Fail(kErrServiceMissing);
    case kTypeMenuSetWidth:
        if (commandId != kCmdSetWidthOther)
            return TranslateSetWidthCommand(commandId, spec, mask);
        return shell ? shell->translateSetWidthOther(spec, mask) : lc::Fail(kErrServiceMissing);
    case kTypeMenuTrack:
        return TranslateTrackCommand(commandId, spec, mask);
    default:
        return lc::kErrRefused;
    }
}

bool ToggleReverse(lc::TypeSpec* spec, lc::TypeSpec* mask)
{
    // Type counts as reversed only if its colour is paper and the mask has all colour bits set. A
    // selection with a mixed colour is thus made paper first, and a second call turns it black.
    // The cast lets an all-ones mask match 0xFFFF even if the field is signed.
    const bool reverse = !(spec->color == lc::kColorPaper &&
                           static_cast<std::uint16_t>(mask->color) == 0xFFFF);
    spec->color = reverse ? lc::kColorPaper : lc::kColorBlack;
    Uniform(*mask, &lc::TypeSpec::color);
    return reverse;
}

// Returns the new kerning for one step command: 5 with command 1308 becomes -5, and with 1311 it
// becomes 45, subject to the limits. Reset gives 0 whatever the old value. An unknown id adds
// nothing, but the result is still clamped.
std::int16_t AdjustKern(std::uint16_t commandId, std::int16_t kerning)
{
    int delta = 0;
    switch (commandId) {
    case 1308: delta = -10; break;
    case 1309: delta = -40; break;
    case 1310: delta = 10; break;
    case 1311: delta = 40; break;
    case kCmdKernReset: return 0;
    default: break;
    }
    // The sum is formed and clamped as int, so a value near the end of the 16-bit range cannot
    // wrap before it is limited.
    return static_cast<std::int16_t>(std::clamp(kerning + delta, int{lc::kKerningMin},
                                                int{lc::kKerningMax}));
}

// ---- commands --------------------------------------------------------------------------------

lc::ErrCode FontMenuCommand(std::uint16_t commandId, std::int16_t* kind)
{
    if (!kind)
        return lc::Fail(lc::kErrRefused);
    // The font translator tells the plug-ins itself.
    return LayoutType(*kind, 0, [&](lc::TypeSpec* spec, lc::TypeSpec* mask, std::int16_t*) {
        return TranslateTypeMenuCommand(kTypeMenuFont, commandId, 0, spec, mask);
    });
}

lc::ErrCode SizeMenuCommand(std::uint16_t commandId, std::int16_t* kind)
{
    if (!kind)
        return lc::Fail(lc::kErrRefused);
    return LayoutType(*kind, kEventTypeChanged,
                      [&](lc::TypeSpec* spec, lc::TypeSpec* mask, std::int16_t*) {
                          return TranslateTypeMenuCommand(kTypeMenuSize, commandId, 0, spec, mask);
                      });
}

lc::ErrCode LeadingMenuCommand(std::uint16_t commandId, std::int16_t* kind)
{
    if (!kind)
        return lc::Fail(lc::kErrRefused);
    const std::int16_t k = *kind;
    return LayoutType(k, kEventTypeChanged,
                      [&](lc::TypeSpec* spec, lc::TypeSpec* mask, std::int16_t*) {
                          // Both bits are needed: a frozen flag in the spec that the mask does not
                          // confirm counts as not frozen. Kinds other than a text range pass 0.
                          const std::int16_t frozen =
                              k == kSpecSourceTextRange && (mask->flags & kTypeRunFrozen) &&
                              (spec->flags & kTypeRunFrozen);
                          return TranslateTypeMenuCommand(kTypeMenuLeading, commandId, frozen,
                                                          spec, mask);
                      });
}

lc::ErrCode SetWidthMenuCommand(std::uint16_t commandId, std::int16_t* kind)
{
    if (!kind)
        return lc::Fail(lc::kErrRefused);
    return LayoutType(*kind, kEventTypeChanged,
                      [&](lc::TypeSpec* spec, lc::TypeSpec* mask, std::int16_t*) {
                          return TranslateTypeMenuCommand(kTypeMenuSetWidth, commandId, 0, spec,
                                                          mask);
                      });
}

lc::ErrCode TrackMenuCommand(std::uint16_t commandId, std::int16_t* kind)
{
    if (!kind)
        return lc::Fail(lc::kErrRefused);
    return SelType(*kind, kEventTypeChanged,
                   [&](lc::TypeSpec* spec, lc::TypeSpec* mask, std::int16_t*) {
                       return TranslateTrackCommand(commandId, spec, mask);
                   });
}

lc::ErrCode TypeStyleMenuCommand(std::uint16_t commandId, std::int16_t* kind)
{
    if (!kind)
        return lc::Fail(lc::kErrRefused);
    return SelType(*kind, kEventTypeChanged,
                   [&](lc::TypeSpec* spec, lc::TypeSpec* mask, std::int16_t*) {
                       return TranslateTypeStyleCommand(commandId, spec, mask);
                   });
}

lc::ErrCode ReverseCommand(std::int16_t* kind)
{
    if (!kind)
        return lc::Fail(lc::kErrRefused);
    return SelType(*kind, kEventTypeChanged,
                   [](lc::TypeSpec* spec, lc::TypeSpec* mask, std::int16_t*) {
                       ToggleReverse(spec, mask);
                       return lc::kNoErr;
                   });
}

lc::ErrCode AlignMenuCommand(std::uint16_t commandId, std::int16_t* kind)
{
    if (!kind)
        return lc::Fail(lc::kErrRefused);
    return SelPara(*kind, kEventAlignChanged,
                   [&](lc::ParaSpec* spec, lc::ParaSpec* mask, std::int16_t*) {
                       return TranslateAlignCommand(commandId, spec, mask);
                   });
}

lc::ErrCode SizeStepCommand(std::uint16_t commandId, std::int16_t* kind)
{
    if (!kind)
        return lc::Fail(lc::kErrRefused);
    // Ids outside the step commands return success before any spec is read, so no alert can appear
    // for them.
    if (commandId < kCmdSizeUpListed || commandId > kCmdSizeDownPoint)
        return lc::kNoErr;
    return LayoutType(*kind, 0, [&](lc::TypeSpec* spec, lc::TypeSpec* mask, std::int16_t*) {
        const ShellServices* shell = Shell();
        if (!shell)
            return lc::Fail(kErrServiceMissing);
        const bool up = commandId == kCmdSizeUpListed || commandId == kCmdSizeUpPoint;
        const bool byList = commandId == kCmdSizeUpListed || commandId == kCmdSizeDownListed;
        // One step is taken from the size in the spec, and the full mask makes the result the size
        // for the whole selection, even where sizes were mixed.
        spec->size = shell->stepTypeSize(spec->size, up, byList);
        mask->size = 0xFFFF;
        return lc::kNoErr;
    });
}

lc::ErrCode TypeSpecsCommand(std::int16_t* kind)
{
    if (!kind)
        return lc::Fail(lc::kErrRefused);
    const std::int16_t k = *kind;
    return LayoutType(k, kEventTypeChanged,
                      [&](lc::TypeSpec* spec, lc::TypeSpec* mask, std::int16_t* compose) {
                          std::int16_t leadingTrackOnly = 0;
                          const EditServices* edit = nullptr;
                          std::int32_t start = 0, length = 0, storyId = -1;
                          // The frozen flags limit the dialog only for a text range that really
                          // contains characters; an insertion point, with length 0, leaves the
                          // full dialog. The start and story id are fetched only because the call
                          // returns them.
                          if (k == kSpecSourceTextRange && GetServices(&edit) == lc::kNoErr &&
                              edit->getTextSelRange(&start, &length, &storyId) && length > 0)
                              leadingTrackOnly = (mask->flags & kTypeRunFrozen) &&
                                                 (spec->flags & kTypeRunFrozen);
                          const ShellServices* shell = Shell();
                          // A missing shell and any dialog answer other than 1 are both refusals,
                          // so the command ends as success with nothing written.
                          if (!shell || shell->runTypeSpecsDialog(leadingTrackOnly, spec, mask) != 1)
                              return lc::kErrRefused;
                          *compose = spec->baselineShift != 0 ? 1 : 0;
                          return lc::kNoErr;
                      });
}

lc::ErrCode ParagraphSpecsCommand(std::int16_t* kind)
{
    if (!kind)
        return lc::Fail(lc::kErrRefused);
    const std::int16_t k = *kind;
    // True when the kind is none of the three text sources, which tells the dialog that no actual
    // text is being edited.
    const std::int16_t editingDefaults =
        k != kSpecSourceTextSelection && k != kSpecSourceTyping && k != kSpecSourceTextRange;
    return SelPara(k, kEventParaChanged,
                   [&](lc::ParaSpec* spec, lc::ParaSpec* mask, std::int16_t*) {
                       const ShellServices* shell = Shell();
                       if (!shell || shell->runParaSpecsDialog(editingDefaults, spec, mask) != 1)
                           return lc::kErrRefused;
                       return lc::kNoErr;
                   });
}

lc::ErrCode ParagraphRulesCommand(std::int16_t* kind)
{
    if (!kind)
        return lc::Fail(lc::kErrRefused);
    return SelPara(*kind, kEventRulesChanged,
                   [](lc::ParaSpec* spec, lc::ParaSpec* mask, std::int16_t*) {
                       const ShellServices* shell = Shell();
                       if (!shell || shell->runParaRulesDialog(spec, mask) != 1)
                           return lc::kErrRefused;
                       return lc::kNoErr;
                   });
}

lc::ErrCode TextAttrDialogCommand(std::int16_t kind, std::uint8_t* data, std::int16_t mode)
{
    // Only mode 0 works without a buffer, since it takes its values from the dialog. The copy-out
    // mode fills `data`, and other nonzero modes read kTextAttrSize bytes from it.
    if (mode != 0 && !data)
        return lc::Fail(lc::kErrRefused);
    Byte record[kCharFeatureSize] = {};
    Byte mask[kCharFeatureSize] = {};
    if (lc::ErrCode err = GetSelCharFeatures(kind, record, mask); err != lc::kNoErr) {
        Alert(kAlertSpecRead, err);
        return err;
    }
    if (mode == kTextAttrCopyOut) {
        std::memcpy(data, record + kTextAttrAt, kTextAttrSize);
        return lc::kNoErr;
    }
    Byte edited[kCharFeatureSize];
    // Changes go to a copy so that the record as read remains for the comparison below. Only the
    // slice at kTextAttrAt is replaced; the other bytes go back as they came.
    std::memcpy(edited, record, sizeof edited);
    if (mode != 0) {
        std::memcpy(edited + kTextAttrAt, data, kTextAttrSize);
    } else if (const ShellServices* shell = Shell();
               !shell || shell->runTextAttrDialog(edited + kTextAttrAt) != 1) {
        // A cancelled dialog or a missing shell is a normal end, not an error.
        return lc::kNoErr;
    }
    // Identical bytes mean there is nothing to change, so confirming the dialog without an edit
    // causes no write.
    if (std::memcmp(edited, record, sizeof edited) == 0)
        return lc::kNoErr;
    if (lc::ErrCode err = SetSelCharFeatures(kind, edited, mask, 1, 0); err != lc::kNoErr) {
        Alert(kAlertSpecWrite, err);
        return err;
    }
    return lc::kNoErr;
}

// Kerns a range of the story directly in its type spec runs. The start may first move left, and
// the run walk and the merge then both use the widened range.
lc::ErrCode KernRange(StoryStorage* storage, std::int32_t start, std::int32_t length,
                      std::uint16_t commandId, std::int16_t setFlag, std::int16_t value)
{
    if (!storage || start < 0 || length < 0)
        return lc::Fail(lc::kErrRefused);
    const ComposeServices* compose = nullptr;
    // Without the compose service the characters cannot be classed, and the range is used as
    // given.
    if (GetServices(&compose) == lc::kNoErr) {
        const HSTORELIST chars = storage->lists[kSlotChars];
        // Moves the start back over characters whose class has kClassKernSkip, with the end
        // staying fixed. With start 10 and length 3, if characters 9 and 8 have the flag and 7
        // does not, the range becomes start 8, length 5. Position 0 ends the walk, and a failed
        // read returns before any run is changed.
        while (start > 0) {
            Byte c = 0;
            if (lc::ErrCode err = FSReadBytes(chars, start - 1, 1, &c); err != lc::kNoErr)
                return err;
            if ((compose->charClassFlags(c) & kClassKernSkip) == 0)
                break;
            --start;
            ++length;
        }
    }
    const HSTORELIST types = storage->lists[kSlotTypeSpecs];
    RunCache* cache = CacheOfSlot(storage, kSlotTypeSpecs);
    // KernRun receives this by pointer, so it has to live until the walk over the runs has
    // returned.
    const KernChange change{commandId, setFlag, value};
    if (lc::ErrCode err = ForEachRunInRange(types, cache, start, length, KernRun, &change,
                                            nullptr, nullptr);
        err != lc::kNoErr)
        return err;
    // Runs that differed only in kerning can become equal, for example after a reset, so a merge
    // follows the edit. Its error becomes the result.
    return MergeListRunsAround(types, cache, start, length);
}

lc::ErrCode KernCommand(std::uint16_t commandId, std::int16_t kind)
{
    // Kerning applies only to text in a layout; other kinds are ignored and reported as success.
    if (kind != kSpecSourceTextSelection && kind != kSpecSourceTextRange)
        return lc::kNoErr;
    // A set flag of 0 selects the relative step from the command id, so the value is unused. The
    // caret is restored only for a text selection, not for a text range.
    return KernLayoutSelection(commandId, 0, 0, kind == kSpecSourceTextSelection);
}
