/*
 * Carries out the style, type, paragraph, rule and tab commands of scripts and plug-ins. A
 * definition is started by name, held by the manager behind LCXvtMgr_curStyleDef, changed by the
 * setters and then ended, which commits or discards it and frees it. While one is pending, setters
 * that go through ChangeSpec edit its spec and mask; otherwise they read the selection's pair,
 * change it and write it back. The CJK variants work on the layout's selection even when a
 * definition is pending. In a mask, set bits mark the parts of the spec that the command decides.
 */
#include "plugins/handlers/StyleDefCommands.h"

#include "plugins/commands/HandlerFrame.h"
#include "plugins/handlers/ColorCommands.h"

#include "app/framework/Alerts.h"
#include "app/framework/PopupLists.h"
#include "compose/RuleSets.h"
#include "compose/FontList.h"
#include "foundation/ResourceStrings.h"
#include "platform/plugmgr/ParamBlock.h"
#include "platform/plugmgr/XvtMgr.h"
#include "store/PageRecords.h"
#include "store/StoreLists.h"
#include "storyeditor/StoryWindow.h"
#include "text/AttrRuns.h"
#include "text/StyleList.h"
#include "text/TypeCommands.h"
#include "tools/SelectionSummary.h"
#include "tools/ToolState.h"

#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace {

// Both limits fit the signed 16 bits that RangedLongArg narrows to. The indent limit also serves
// negated, as the lower bound of the first-line indent.
constexpr std::int32_t kMaxIndent = 30240;
constexpr std::int32_t kMaxHyphenZone = 2880;
// The paragraph's hyphenation bits (ParaSpec byte 2): on, and the level's two bits.
constexpr std::uint8_t kParaHyphenate = 0x08;
// Levels 2 and 1 have a bit each and level 4 is the state with both clear, so the pair has to be
// cleared before a level goes in. Flags 0x20 taking level 2 become (0x20 | 0x08) & ~0x30 = 0x08,
// then 0x18.
constexpr std::uint8_t kParaHyphenLevel2 = 0x10;
constexpr std::uint8_t kParaHyphenLevel1 = 0x20;
constexpr std::uint8_t kParaHyphenLevel = kParaHyphenLevel2 | kParaHyphenLevel1;

// The type-style menu commands of the values 0 .. 7.
constexpr std::uint16_t kTypeStyleCommands[8] = {6145, 6146, 6147, 6148, 6150, 6151, 6149, 6152};

// Runs `change` over the pending definition's record and mask of one kind (`pending` picks
// them), else over the selection's, read with `get` and written back with `set` without
// composing (the runner recomposes after the command).
// The selection's half alone: `change` over the record and mask read with `get`, written back
// with `set`; a failed read shows alert 8104, a failed write 8105.
template <class Spec, class Change>
lc::ErrCode ChangeSelSpec(lc::ErrCode (*get)(std::int16_t, Spec*, Spec*),
                          lc::ErrCode (*set)(std::int16_t, const Spec&, const Spec&, std::int16_t),
                          Change change)
{
    // Read once, so that `get` and `set` are given the same tool state.
    const std::int16_t kind = CurrentToolState();
    Spec spec{};
    Spec mask{};
    if (lc::ErrCode err = get(kind, &spec, &mask); err != lc::kNoErr) {
        ErrorAlert(0, static_cast<std::int16_t>(kAlertSpecRead), static_cast<std::int16_t>(err));
        return err;
    }
    // A refusal returns before `set`, so the selection keeps its attributes. No alert is shown
    // here for it; that is left to `change`.
    if (lc::ErrCode err = change(&spec, &mask); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = set(kind, spec, mask, 0); err != lc::kNoErr) {
        ErrorAlert(0, static_cast<std::int16_t>(kAlertSpecWrite), static_cast<std::int16_t>(err));
        return err;
    }
    return lc::kNoErr;
}

// A pending definition is edited in place, without a copy to fall back on. `change` must therefore
// make its refusals before its first write, or a refused command would leave the definition half
// changed.
template <class Spec, class Pending, class Change>
lc::ErrCode ChangeSpec(Pending pending,
                       lc::ErrCode (*get)(std::int16_t, Spec*, Spec*),
                       lc::ErrCode (*set)(std::int16_t, const Spec&, const Spec&, std::int16_t),
                       Change change)
{
    if (StyleDefinition* def = PendingStyleDefinition()) {
        auto [spec, mask] = pending(def);
        return change(spec, mask);
    }
    return ChangeSelSpec(get, set, change);
}

// The setter's lambda gets a spec and a mask pointer either way, so it need not know whether it
// edits the definition itself or local copies of the selection's record.
template <class Change>
lc::ErrCode ChangeTypeSpec(Change change)
{
    return ChangeSpec<lc::TypeSpec>(
        [](StyleDefinition* def) { return std::pair{&def->edit.triple.type, &def->edit.mask.type}; },
        &GetSelTypeSpec, &SetSelTypeSpec, change);
}

// The paragraph counterpart of ChangeTypeSpec. It covers the para part of the edit triple; tabs
// are a separate part, which SetTabsCommand handles by itself.
template <class Change>
lc::ErrCode ChangeParaSpec(Change change)
{
    return ChangeSpec<lc::ParaSpec>(
        [](StyleDefinition* def) { return std::pair{&def->edit.triple.para, &def->edit.mask.para}; },
        &GetSelParaSpec, &SetSelParaSpec, change);
}

// Long argument `index` checked within [min, max] as argument index + 1, before it is narrowed
// to the 16 bits the records keep (70000 is refused, not kept as 4464).
lc::ErrCode RangedLongArg(const CMDCONTEXT* c, std::int16_t index, std::int32_t min,
                          std::int32_t max, std::int16_t* out)
{
    // `index` counts from 0 while the reported argument counts from 1, so a bad value at index 2
    // is refused as argument 3.
    const auto argument = static_cast<std::int16_t>(index + 1);
    std::int32_t value = 0;
    if (LongArg(c, index, &value) != lc::kNoErr || value < min || value > max)
        return ReportBadArg(argument);
    *out = static_cast<std::int16_t>(value);
    return lc::kNoErr;
}

// A value the script command refuses as a whole (alert 9008 with 7209).
lc::ErrCode RefuseValue()
{
    ErrorAlert(0, kMsgScriptCommand, static_cast<std::int16_t>(kErrBadValue));
    return kErrBadValue;
}

// `bit` of *word set when `on` is nonzero, else cleared; its mask bit set.
template <class Word>
void PutBit(Word* word, Word* mask, unsigned bit, std::int32_t on)
{
    *word = static_cast<Word>(on != 0 ? *word | bit : *word & ~bit);
    *mask = static_cast<Word>(*mask | bit);
}

// The one short argument of a setter, checked within [min, max] as argument 1.
lc::ErrCode RangedArg(const CMDCONTEXT* c, std::int16_t min, std::int16_t max, std::int16_t* out)
{
    // `*out` is filled before the range is checked, so after an error it may hold the refused
    // value and must not be used.
    if (!c->params)
        return kErrNoParamBlock;
    if (ShortArg(c, 0, out) != lc::kNoErr)
        return ReportBadArg(1);
    return CheckShortRange(*out, min, max, 1);
}

// The style key of the style named `name`: kErrStyleNotFound when there is none.
lc::ErrCode FindStyleKey(const char* name, std::int32_t* key)
{
    // Once the list is open, errors are carried along in `err` instead of being returned at once,
    // so that each path reaches CloseStoreList. `*key` is written on success only.
    HSTORELIST styles = 0;
    if (lc::ErrCode err = OpenStoreList(CurrentPub().store, CurrentPub().settings.styleListId, 0,
                                        &styles);
        err != lc::kNoErr)
        return err;
    std::int32_t index = -1;
    lc::ErrCode err = FindStyleByName(styles, name, &index);
    // A search that works but matches nothing leaves the index at -1. That becomes an error here,
    // before the index could be used to read a record.
    if (err == lc::kNoErr && index < 0)
        err = kErrStyleNotFound;
    StyleRecord record{};
    if (err == lc::kNoErr)
        err = FSReadBytes(styles, index, 1, &record);
    if (err == lc::kNoErr)
        *key = record.key;
    lc::IgnoreCode(CloseStoreList(&styles), "a read-only list");
    return err;
}

}  // namespace

// Casts the manager's pointer back, so whatever is handed to LCXvtMgr_startStyleDef must be a
// StyleDefinition. Null means that none is pending, which the setters take as the sign to work on
// the selection.
StyleDefinition* PendingStyleDefinition()
{
    return static_cast<StyleDefinition*>(LCXvtMgr_curStyleDef());
}

// Fetches the pointer before the manager forgets it, and clears the manager before deleting, so
// the manager is not left holding a freed definition. With none pending, the delete gets null and
// does nothing.
void DiscardPendingStyleDefinition()
{
    StyleDefinition* def = PendingStyleDefinition();
    LCXvtMgr_clearStyleDef();
    delete def;
}

// Makes the same choice as ChangeSpec, so a reader sees the attributes that the next setter would
// start from. A pending definition is copied out and the call then cannot fail; a read of the
// selection can.
lc::ErrCode GetCurCharAttrs(lc::TypeSpec* spec, lc::TypeSpec* mask)
{
    if (const StyleDefinition* def = PendingStyleDefinition()) {
        *spec = def->edit.triple.type;
        *mask = def->edit.mask.type;
        return lc::kNoErr;
    }
    return GetSelTypeSpec(CurrentToolState(), spec, mask);
}

// Follows GetCurCharAttrs for the paragraph record. The copies belong to the caller, and changing
// them does not change the definition.
lc::ErrCode GetCurParaAttrs(lc::ParaSpec* spec, lc::ParaSpec* mask)
{
    if (const StyleDefinition* def = PendingStyleDefinition()) {
        *spec = def->edit.triple.para;
        *mask = def->edit.mask.para;
        return lc::kNoErr;
    }
    return GetSelParaSpec(CurrentToolState(), spec, mask);
}

// ---- The life of a definition ----------------------------------------------------------------

lc::ErrCode StartStyleDefinition(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    // A start while another definition is pending drops the pending one and fails without
    // beginning the new one. The caller has to start again to get it.
    if (PendingStyleDefinition()) {
        DiscardPendingStyleDefinition();
        return kErrNotAvailable;
    }
    const char* name = StringArg(c, 0);
    if (!name)
        return kErrOutOfRange;
    // The length is counted in bytes, without the terminator; a name of exactly
    // kStyleNameMaxLength bytes is still taken.
    if (std::strlen(name) > kStyleNameMaxLength)
        return kErrStyleNameTooLong;
    auto* def = new (std::nothrow) StyleDefinition;
    if (!def)
        return kErrCmdNoMemory;
    // The tool state goes in first, since BeginNamedStyleDefinition is handed this record.
    def->define.toolState = CurrentToolState();
    if (lc::ErrCode err = BeginNamedStyleDefinition(name, &def->define, &def->edit);
        err != lc::kNoErr) {
        // The manager has not been given the definition yet, so it is still owned here and has to
        // be freed here.
        delete def;
        return err;
    }
    // From here the definition is pending and the setters write into it, until EndStyleDefinition
    // or DiscardPendingStyleDefinition frees it.
    LCXvtMgr_startStyleDef(def);
    return lc::kNoErr;
}

lc::ErrCode EndStyleDefinition(CMDCONTEXT* c)
{
    // The command row's first four spare bytes say how to end: anything in the upper half
    // discards, anything in the lower half applies the style after the commit. Discard wins when
    // both are set, so 0x00010001 neither commits nor applies. The bytes are copied out because
    // the field need not be aligned for a 32-bit read.
    std::uint32_t word = 0;
    std::memcpy(&word, c->row.spare, sizeof word);
    const bool discard = (word & 0xFFFF0000u) != 0;
    const bool apply = (word & 0xFFFFu) != 0;
    StyleDefinition* def = PendingStyleDefinition();
    // Discarding when nothing is pending counts as done, so a discard may be repeated; a commit
    // needs a definition.
    if (!def)
        return discard ? lc::kNoErr : kErrNotAvailable;
    // The manager forgets the definition before the commit, so code run by the commit or the apply
    // does not find it pending. From here this function alone owns it and must reach the delete
    // below, whatever fails.
    LCXvtMgr_clearStyleDef();
    lc::ErrCode err = lc::kNoErr;
    if (!discard) {
        // The lookup and the apply below depend on this having worked. If one of them fails, its
        // error is returned, but the commit is not taken back.
        err = CommitNamedStyleDefinition(&def->define, &def->edit, 0);
        std::int32_t key = kNoStyleKey;
        // The key is looked up after the commit, so that a style the commit has just added can be
        // found.
        if (err == lc::kNoErr && apply)
            err = FindStyleKey(def->edit.name, &key);
        if (err == lc::kNoErr && apply)
            err = ApplyStyleToRange(CurrentToolState(), key, false, IsStoryEditorActive());
    }
    delete def;
    return err;
}

lc::ErrCode DefineAndApplyStyle(CMDCONTEXT* c)
{
    // Checked ahead of StartStyleDefinition, which would throw the pending definition away. Here
    // it survives the refusal.
    if (PendingStyleDefinition()) {
        ErrorAlert(0, kMsgScriptCommand, static_cast<std::int16_t>(kErrNotAvailable));
        return kErrNotAvailable;
    }
    // Whatever made the start fail, the caller gets kErrNotAvailable; the more exact code, such as
    // the one for a name that is too long, is not passed on.
    if (StartStyleDefinition(c) != lc::kNoErr || !PendingStyleDefinition())
        return kErrNotAvailable;
    // EndStyleDefinition takes its orders from the row's spare bytes, so the apply word is lent to
    // it there. The whole field is put back afterwards, on failure too, since otherwise the row
    // would carry the word into its next use.
    std::uint8_t kept[sizeof c->row.spare];
    std::memcpy(kept, c->row.spare, sizeof kept);
    const std::uint32_t word = kStyleDefApply;
    std::memcpy(c->row.spare, &word, sizeof word);
    const lc::ErrCode err = EndStyleDefinition(c);
    std::memcpy(c->row.spare, kept, sizeof kept);
    return err;
}

lc::ErrCode SetStyleDefLink(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    const char* name = StringArg(c, 0);
    if (!name)
        return kErrNotAvailable;
    // The link belongs to a definition and has no meaning for a selection, so this command refuses
    // where the attribute setters would turn to the selection.
    StyleDefinition* def = PendingStyleDefinition();
    if (!def) {
        ErrorAlert(0, kMsgScriptCommand, static_cast<std::int16_t>(kErrNotAvailable));
        return kErrNotAvailable;
    }
    if (std::strlen(name) > kStyleNameMaxLength)
        return kErrStyleNameTooLong;
    // The list handle is borrowed from the publication for the length of the parse. It is not
    // closed here, and it is taken out of the record again whether the parse works or not.
    def->edit.names = CurrentPub().tempListHandles[kTempStyleNames];
    // One handler serves two rows: the last argument is false for the next-style row and true for
    // others.
    const lc::ErrCode err = ParseStyleRefName(name, &def->edit, c->row.id != kIdNextStyle);
    def->edit.names = 0;   // the record keeps no open list
    return err;
}

lc::ErrCode ApplyStyleByName(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    const char* name = StringArg(c, 0);
    if (!name)
        return ReportBadArg(1);
    const std::string none = lc::ResText(kStyleNameNoStyleString);
    std::int32_t key = kNoStyleKey;
    // An empty name or the no-style text skips the lookup and applies kNoStyleKey. Any other name
    // must be found, and each failure of the lookup, a store error included, comes out as
    // kErrBadValue.
    if (*name && none != name && FindStyleKey(name, &key) != lc::kNoErr) {
        ErrorAlert(0, kMsgScriptCommand, static_cast<std::int16_t>(kErrBadValue));
        return kErrBadValue;
    }
    return ApplyStyleToRange(CurrentToolState(), key, false, IsStoryEditorActive());
}

// ---- Type attributes -----------------------------------------------------------------------

lc::ErrCode SetSizeCommand(CMDCONTEXT* c)
{
    std::int16_t size = 0;
    // RangedArg also covers a missing block and an unreadable argument, so the change below sees a
    // size from 40 to 6500. The range is what makes the cast to unsigned harmless.
    if (lc::ErrCode err = RangedArg(c, 40, 6500, &size); err != lc::kNoErr)
        return err;
    return ChangeTypeSpec([&](lc::TypeSpec* spec, lc::TypeSpec* mask) {
        spec->size = static_cast<std::uint16_t>(size);
        mask->size = 0xFFFF;
        return lc::kNoErr;
    });
}

lc::ErrCode SetLeadingCommand(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    std::int16_t leading = 0;
    if (ShortArg(c, 0, &leading) != lc::kNoErr)
        return ReportBadArg(1);
    // -1 asks for automatic leading. It lies outside the range 0 to 13000, so it has to be let
    // past the check, which is why RangedArg is not used here.
    if (leading != -1)
        if (lc::ErrCode err = CheckShortRange(leading, 0, 13000, 1); err != lc::kNoErr)
            return err;
    return ChangeTypeSpec([&](lc::TypeSpec* spec, lc::TypeSpec* mask) {
        // Automatic leading has a stored value of its own; the script's -1 is not kept as it is.
        spec->leading = leading == -1 ? lc::kLeadingAuto : static_cast<std::uint16_t>(leading);
        mask->leading = 0xFFFF;
        return lc::kNoErr;
    });
}

lc::ErrCode SetWidthCommand(CMDCONTEXT* c)
{
    std::int16_t width = 0;
    if (lc::ErrCode err = RangedArg(c, 50, 2500, &width); err != lc::kNoErr)
        return err;
    return ChangeTypeSpec([&](lc::TypeSpec* spec, lc::TypeSpec* mask) {
        // 1000 is kept as the constant for normal width and other values as given: 900 stays 900,
        // while 1000 becomes kSetWidthNormal.
        spec->setWidth = width == 1000 ? lc::kSetWidthNormal : static_cast<std::uint16_t>(width);
        mask->setWidth = 0xFFFF;
        return lc::kNoErr;
    });
}

lc::ErrCode SetTrackCommand(CMDCONTEXT* c)
{
    std::int16_t track = 0;
    if (lc::ErrCode err = RangedArg(c, 0, 5, &track); err != lc::kNoErr)
        return err;
    // The values 0 to 5 rely on six consecutive command numbers: 3 gives kCmdTrackNone + 3. A
    // pending definition has the command translated into its spec and mask, while the selection
    // goes through the menu command itself.
    const auto command = static_cast<std::uint16_t>(kCmdTrackNone + track);
    if (StyleDefinition* def = PendingStyleDefinition())
        return TranslateTrackCommand(command, &def->edit.triple.type, &def->edit.mask.type);
    return TrackMenuCommand(command, &CurrentToolState());
}

namespace {

// The type dialogs' option bits (TypeSpec byte 37) that the CJK type options set, in the order
// of their flags, and the two that the CJK type style sets from its argument's bits 0x01, 0x02.
constexpr std::uint8_t kCjkTypeOptionBits[6] = {0x80, 0x40, 0x04, 0x08, 0x20, 0x10};
// The six option bits above add up to 0xFC, so they and these two fill the byte without overlap,
// and neither CJK command disturbs the other's bits.
constexpr std::uint8_t kCjkTypeStyleBits = 0x03;

// The number of the line-break rule set named `name`; false when no set has that name.
bool FindRuleSetNumber(const char* name, std::int16_t* number)
{
    // A null name counts as not found, which leaves the rule set alone instead of failing the
    // command.
    if (!name)
        return false;
    // The search ends at the first index without an entry. The bound of INT16_MAX keeps the index
    // within the 16 bits of the result.
    RuleSetEntry entry{};
    for (std::int32_t index = 0; index <= INT16_MAX && GetRuleSetEntry(index, &entry) != 0;
         ++index) {
        // Compared over at most the size of the name field, so a name that fills it without a
        // terminator is not read past its end.
        if (std::strncmp(entry.name, name, sizeof entry.name) == 0) {
            *number = static_cast<std::int16_t>(index);
            return true;
        }
    }
    return false;
}

// The CJK type options: a rule set by name, five spacing values in tenths of a percent and six
// option flags, each -1 or -2 left as it is; on the layout's selection only.
lc::ErrCode SetCjkTypeOptions(CMDCONTEXT* c)
{
#pragma pack(push, 1)
    // Packed, so that the size given to Lock is the pointer plus 22 bytes for the eleven shorts,
    // with no padding at the tail.
    struct Args {
        const char* ruleSet;
        std::int16_t values[5];
        std::int16_t flags[6];
    };
#pragma pack(pop)
    if (!c->params)
        return kErrNoParamBlock;
    Args args{};
    if (lc::ErrCode err = c->params->Lock(&args, sizeof args); err != lc::kNoErr)
        return err;
    // Both markers pass through the rounding below unchanged, so the same test works on the raw
    // values and on the percents.
    const auto skipped = [](std::int16_t value) { return value == -1 || value == -2; };
    std::int16_t percent[5];
    for (int i = 0; i < 5; ++i) {
        const std::int16_t value = args.values[i];
        // Tenths are rounded to whole percents before the range check, so the limits 0 and 200 are
        // in percent: 1255 becomes 126.
        percent[i] = skipped(value) ? value : static_cast<std::int16_t>((value + 5) / 10);
        if (!skipped(value))
            if (lc::ErrCode err = CheckShortRange(percent[i], 0, 200, 1); err != lc::kNoErr) {
                // After a successful Lock each way out has to release the block, this early one
                // included.
                c->params->Release();
                return err;
            }
    }
    std::int16_t ruleSet = 0;
    // The name is looked up before the block is released, as the record holds a pointer to it and
    // not its text. The numbers are already in local copies.
    const bool found = FindRuleSetNumber(args.ruleSet, &ruleSet);
    c->params->Release();
    const auto change = [&](lc::TypeSpec* spec, lc::TypeSpec* mask) {
        // The rule set counts only when it is named rightly.
        mask->ruleSet = 0;
        if (found) {
            // Both halves are set together: without a match the mask stays 0 and the rule set
            // number in the spec is not touched.
            spec->ruleSet = ruleSet;
            mask->ruleSet = static_cast<std::int16_t>(0xFFFF);
        }
        for (int i = 0; i < 5; ++i)
            if (!skipped(percent[i])) {
                // Kept as the distance from 100 percent, which fits a signed byte: 126 is kept as
                // 26, and the range 0 to 200 becomes -100 to 100.
                spec->adjustments[i] = static_cast<std::int8_t>(percent[i] - 100);
                reinterpret_cast<std::uint8_t&>(mask->adjustments[i]) = 0xFF;
            }
        for (int i = 0; i < 6; ++i)
            if (!skipped(args.flags[i]))
                PutBit(&spec->optionFlags, &mask->optionFlags, kCjkTypeOptionBits[i],
                       args.flags[i]);
        return lc::kNoErr;
    };
    return ChangeSelSpec(&GetLayoutTypeSpec, &SetLayoutTypeSpec, change);
}

// The CJK type style: bits 0x01 and 0x02 of the argument give the two option bits; on the
// layout's selection only. The mask carries the two bits it sets (the rest of the byte stays
// as the selection has it).
lc::ErrCode SetCjkTypeStyle(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    std::int16_t bits = 0;
    // The argument is not checked against a range; bits other than the lowest two are ignored, so
    // 5 acts as 1.
    if (ShortArg(c, 0, &bits) != lc::kNoErr)
        return ReportBadArg(1);
    return ChangeSelSpec(&GetLayoutTypeSpec, &SetLayoutTypeSpec,
                         [&](lc::TypeSpec* spec, lc::TypeSpec* mask) {
                             spec->optionFlags = static_cast<std::uint8_t>(
                                 (spec->optionFlags & ~kCjkTypeStyleBits) |
                                 (bits & kCjkTypeStyleBits));
                             mask->optionFlags |= kCjkTypeStyleBits;
                             return lc::kNoErr;
                         });
}

}  // namespace

lc::ErrCode SetTypeStyleCommand(CMDCONTEXT* c)
{
    // Two rows share this handler. The CJK row reads its argument as a set of bits, so it must
    // branch off before the check for 0 to 7.
    if (c->row.id == kCmdCjkTypeStyle)
        return SetCjkTypeStyle(c);
    std::int16_t style = 0;
    if (lc::ErrCode err = RangedArg(c, 0, 7, &style); err != lc::kNoErr)
        return err;
    // The table is needed because the command numbers do not follow the script's order: 4, 5 and 6
    // give 6150, 6151 and 6149.
    const std::uint16_t command = kTypeStyleCommands[style];
    if (StyleDefinition* def = PendingStyleDefinition()) {
        lc::TypeSpec& spec = def->edit.triple.type;
        lc::TypeSpec& mask = def->edit.mask.type;
        if (command != kCmdReverse)
            return TranslateTypeStyleCommand(command, &spec, &mask);
        // Reverse is a toggle. It counts as on when the colour is paper and the mask says that the
        // definition decides the colour; a paper value without its mask is treated as off, and the
        // command then turns reverse on.
        const bool reverse = spec.color == lc::kColorPaper && mask.color == static_cast<std::int16_t>(0xFFFF);
        spec.color = reverse ? std::int16_t{3} : lc::kColorPaper;
        mask.color = static_cast<std::int16_t>(0xFFFF);
        return lc::kNoErr;
    }
    if (command == kCmdReverse)
        return ReverseCommand(&CurrentToolState());
    return TypeStyleMenuCommand(command, &CurrentToolState());
}

lc::ErrCode SetPositionCommand(CMDCONTEXT* c)
{
    std::int16_t position = 0;
    if (lc::ErrCode err = RangedArg(c, 0, 2, &position); err != lc::kNoErr)
        return err;
    return ChangeTypeSpec([&](lc::TypeSpec* spec, lc::TypeSpec* mask) {
        // Both bits are cleared first, so superscript and subscript cannot be on together;
        // position 0 leaves them both off.
        spec->styleBits &= static_cast<std::uint16_t>(~(lc::kStyleSuperscript | lc::kStyleSubscript));
        if (position == 1)
            spec->styleBits |= lc::kStyleSuperscript;
        else if (position == 2)
            spec->styleBits |= lc::kStyleSubscript;
        // The mask names both bits even when one is set, so that the opposite position is cleared
        // too.
        mask->styleBits |= lc::kStyleSuperscript | lc::kStyleSubscript;
        return lc::kNoErr;
    });
}

lc::ErrCode SetCaseCommand(CMDCONTEXT* c)
{
    constexpr std::uint16_t kAllCaps = 0x0800;
    constexpr std::uint16_t kSmallCaps = 0x1000;
    std::int16_t which = 0;
    if (lc::ErrCode err = RangedArg(c, 0, 2, &which); err != lc::kNoErr)
        return err;
    return ChangeTypeSpec([&](lc::TypeSpec* spec, lc::TypeSpec* mask) {
        // As with the position, the two bits exclude each other: which 2 on text in all caps
        // clears 0x0800 and sets 0x1000, and 0 clears both.
        spec->styleBits &= static_cast<std::uint16_t>(~(kAllCaps | kSmallCaps));
        if (which == 1)
            spec->styleBits |= kAllCaps;
        else if (which == 2)
            spec->styleBits |= kSmallCaps;
        // The mask gets 0x1800 whatever the choice, as the bits that were cleared are part of the
        // result.
        mask->styleBits |= kAllCaps | kSmallCaps;
        return lc::kNoErr;
    });
}

lc::ErrCode SetNoBreakCommand(CMDCONTEXT* c)
{
    std::int16_t on = 0;
    if (lc::ErrCode err = RangedArg(c, 0, 1, &on); err != lc::kNoErr)
        return err;
    // On sets the no-break bit and off clears it, as the recorder reads the bit: the same line
    // given twice leaves the same state, and the mask carries the bit to the selection.
    return ChangeTypeSpec([&](lc::TypeSpec* spec, lc::TypeSpec* mask) {
        if (on)
            spec->flags |= lc::kTypeFlagNoBreak;
        else
            spec->flags &= static_cast<std::uint8_t>(~lc::kTypeFlagNoBreak);
        mask->flags |= lc::kTypeFlagNoBreak;
        return lc::kNoErr;
    });
}

lc::ErrCode SetTypeOptionsCommand(CMDCONTEXT* c)
{
    // The CJK row has a record of another shape, led by a pointer, so it must branch off before
    // the six shorts are read.
    if (c->row.id == kCmdCjkTypeOptions)
        return SetCjkTypeOptions(c);
    if (!c->params)
        return kErrNoParamBlock;
    std::int16_t v[6] = {};
    if (lc::ErrCode err = c->params->Lock(v, sizeof v); err != lc::kNoErr)
        return err;
    // The values are in a local array by now, so the block can be released ahead of the checks,
    // and their early returns need no release of their own.
    c->params->Release();
    const auto skipped = [](std::int16_t value) { return value == -1 || value == -2; };
    // The limits follow the order of the arguments. The baseline shift stops at 16000 because it
    // is doubled before it is kept: 32000 still fits a signed 16-bit field.
    const std::int16_t limits[5][2] = {{10, 2000}, {10, 2000}, {0, 5000}, {0, 5000}, {0, 16000}};
    for (int i = 0; i < 5; ++i)
        if (!skipped(v[i]))
            if (lc::ErrCode err = CheckShortRange(v[i], limits[i][0], limits[i][1],
                                                  static_cast<std::int16_t>(i + 1));
                err != lc::kNoErr)
                return err;
    // The values in the recorder's order: small-caps size, script size, subscript position,
    // superscript position, baseline shift.
    return ChangeTypeSpec([&](lc::TypeSpec* spec, lc::TypeSpec* mask) {
        // Pointers in argument order let one loop serve the four unsigned fields. The baseline
        // shift is handled apart, as it is signed and takes its direction from the sixth value.
        std::uint16_t* words[4] = {&spec->smallCapsSize, &spec->scriptSize,
                                   &spec->subscriptPosition, &spec->superscriptPosition};
        std::uint16_t* masks[4] = {&mask->smallCapsSize, &mask->scriptSize,
                                   &mask->subscriptPosition, &mask->superscriptPosition};
        for (int i = 0; i < 4; ++i)
            if (!skipped(v[i])) {
                *words[i] = static_cast<std::uint16_t>(v[i]);
                *masks[i] = 0xFFFF;
            }
        if (!skipped(v[4])) {
            // Kept at twice the script's value, negated when the sixth value is 1: 30 with 1 is
            // kept as -60, and 30 with 0 as 60.
            const auto shift = static_cast<std::int16_t>(v[4] * 2);
            spec->baselineShift = v[5] == 1 ? static_cast<std::int16_t>(-shift) : shift;
            mask->baselineShift = static_cast<std::int16_t>(0xFFFF);
        }
        return lc::kNoErr;
    });
}

lc::ErrCode SetFontCommand(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    const char* name = StringArg(c, 0);
    if (!name)
        return ReportBadArg(1);
    // An empty name is not looked up but goes straight to the refusal for an unknown font.
    const std::int16_t font = *name ? FindFontByName(name, 1) : std::int16_t{-1};
    if (font < 0) {
        ErrorAlert(0, kMsgScriptCommand, static_cast<std::int16_t>(kErrBadValue));
        // An unknown font also ends the pending definition, unlike the refusals of the other
        // setters. Later setters then work on the selection, and the end command finds nothing to
        // commit.
        DiscardPendingStyleDefinition();
        return kErrBadValue;
    }
    return ChangeTypeSpec([&](lc::TypeSpec* spec, lc::TypeSpec* mask) {
        spec->font = font;
        mask->font = static_cast<std::int16_t>(0xFFFF);
        return lc::kNoErr;
    });
}

// ---- Paragraph attributes -------------------------------------------------------------------

lc::ErrCode SetAlignmentCommand(CMDCONTEXT* c)
{
    std::int16_t align = 0;
    if (lc::ErrCode err = RangedArg(c, 0, 4, &align); err != lc::kNoErr)
        return err;
    // The values 0 to 4 rely on five consecutive alignment commands, from kCmdAlignLeft on. As
    // with tracking, a pending definition gets the translated command and the selection the menu
    // command.
    const auto command = static_cast<std::uint16_t>(kCmdAlignLeft + align);
    if (StyleDefinition* def = PendingStyleDefinition())
        return TranslateAlignCommand(command, &def->edit.triple.para, &def->edit.mask.para);
    return AlignMenuCommand(command, &CurrentToolState());
}

lc::ErrCode SetIndentsCommand(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    std::int16_t left = 0, first = 0, right = 0;
    if (lc::ErrCode err = RangedLongArg(c, 0, 0, kMaxIndent, &left); err != lc::kNoErr)
        return err;
    // The first-line indent is relative to the left one and may be negative, so its own range runs
    // both ways.
    if (lc::ErrCode err = RangedLongArg(c, 1, -kMaxIndent, kMaxIndent, &first); err != lc::kNoErr)
        return err;
    // A first line may hang back as far as the left indent reaches but not beyond it: left 720
    // with first -1080 gives -360 and is refused as argument 2. The sum is made in int, so it
    // cannot overflow.
    if (left + first < 0)
        return ReportBadArg(2);
    if (lc::ErrCode err = RangedLongArg(c, 2, 0, kMaxIndent, &right); err != lc::kNoErr)
        return err;
    return ChangeParaSpec([&](lc::ParaSpec* spec, lc::ParaSpec* mask) {
        spec->leftIndent = left;
        spec->firstIndent = first;
        spec->rightIndent = right;
        // The three indents are set as a unit; this command has no value that leaves one of them
        // alone.
        mask->leftIndent = mask->firstIndent = mask->rightIndent = static_cast<std::int16_t>(0xFFFF);
        return lc::kNoErr;
    });
}

lc::ErrCode SetSpacingCommand(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    std::int16_t before = 0, after = 0;
    // The upper limit is the largest value the signed field holds. Both distances are checked
    // before either is written.
    if (lc::ErrCode err = RangedLongArg(c, 0, 0, 32767, &before); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = RangedLongArg(c, 1, 0, 32767, &after); err != lc::kNoErr)
        return err;
    return ChangeParaSpec([&](lc::ParaSpec* spec, lc::ParaSpec* mask) {
        spec->spaceBefore = before;
        spec->spaceAfter = after;
        mask->spaceBefore = mask->spaceAfter = static_cast<std::int16_t>(0xFFFF);
        return lc::kNoErr;
    });
}

lc::ErrCode SetHyphenationCommand(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    std::int16_t mode = 0, limit = 0, zone = 0;
    if (lc::ErrCode err = RangedLongArg(c, 0, 0, 3, &mode); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = RangedLongArg(c, 1, 0, 255, &limit); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = RangedLongArg(c, 2, 0, kMaxHyphenZone, &zone); err != lc::kNoErr)
        return err;
    // The script's modes 0 .. 3 as the paragraph keeps them: off, 4, 2, 1.
    constexpr std::uint8_t kModes[4] = {0, 4, 2, 1};
    // `mode` indexes the table, which the range check above keeps within 0 to 3. Script mode 2,
    // for one, becomes level 2 and mode 3 becomes level 1.
    const std::uint8_t level = kModes[mode];
    return ChangeParaSpec([&](lc::ParaSpec* spec, lc::ParaSpec* mask) {
        // Turning hyphenation off clears the on bit alone and leaves the kept level as it was. The
        // limit and the zone are still written below.
        if (level == 0) {
            spec->flags &= static_cast<std::uint8_t>(~kParaHyphenate);
        } else {
            // Without a dictionary only the level that needs none is taken.
            if (spec->language == 0 && mask->language == 0xFF && level != 4)
                return RefuseValue();
            // The refusal above comes before this first write, so a pending definition is
            // unchanged when it is refused. The level is kept twice, as a number here and as bits
            // in the flags, and the two must agree.
            spec->byte4 = level;
            mask->byte4 = 0xFF;
            spec->flags = static_cast<std::uint8_t>((spec->flags | kParaHyphenate) & ~kParaHyphenLevel);
            if (level == 2)
                spec->flags |= kParaHyphenLevel2;
            else if (level == 1)
                spec->flags |= kParaHyphenLevel1;
            // Both level bits are marked even for level 4, which sets neither; its clear bits must
            // replace those of an earlier level.
            mask->flags |= kParaHyphenLevel;
        }
        mask->flags |= kParaHyphenate;
        // The limit is kept in one byte, which is why its argument stops at 255.
        spec->byte38 = static_cast<std::uint8_t>(limit);
        mask->byte38 = 0xFF;
        spec->tabInterval = zone;   // the hyphenation zone
        mask->tabInterval = static_cast<std::int16_t>(0xFFFF);
        return lc::kNoErr;
    });
}

lc::ErrCode SetDictionaryCommand(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    const char* name = StringArg(c, 0);
    if (!name)
        return ReportBadArg(1);
    std::int16_t dictionary = 0;
    // The dictionary number has to fit the one-byte language field. The refusal also covers an
    // empty name and one that ParseLanguageName does not take.
    if (!*name || !ParseLanguageName(name, &dictionary) || dictionary < 0 || dictionary > 255)
        return RefuseValue();
    return ChangeParaSpec([&](lc::ParaSpec* spec, lc::ParaSpec* mask) {
        spec->language = static_cast<std::uint8_t>(dictionary);
        mask->language = 0xFF;
        return lc::kNoErr;
    });
}

namespace {

// The fixed record of a setter's arguments, `size` bytes into `out`.
lc::ErrCode ArgRecord(const CMDCONTEXT* c, void* out, std::size_t size)
{
    if (!c->params)
        return kErrNoParamBlock;
    // `size` must be that of the command's argument record. The values are copied out and the
    // block released at once, so callers can return early without releasing anything; a failed
    // Lock is not followed by a release.
    if (lc::ErrCode err = c->params->Lock(out, static_cast<std::int32_t>(size)); err != lc::kNoErr)
        return err;
    c->params->Release();
    return lc::kNoErr;
}

// Tenths of a percent as whole percents, rounded half away from zero.
std::int16_t PercentOfTenths(std::int16_t tenths)
{
    // Integer division cuts toward zero, so half a unit is added on the side of the sign: 1255
    // gives 1260 / 10 = 126, and -1255 gives -1260 / 10 = -126.
    return static_cast<std::int16_t>((tenths < 0 ? tenths - 5 : tenths + 5) / 10);
}

// Marks an argument that leaves its attribute alone. Where a test is against this value only, -1
// is an ordinary argument: PutBit sets the bit for it, and a rule distance keeps it as automatic.
constexpr std::int16_t kSkip = -2;

}  // namespace

lc::ErrCode SetSpacingOptionsCommand(CMDCONTEXT* c)
{
    std::int16_t v[4] = {};
    if (lc::ErrCode err = ArgRecord(c, v, sizeof v); err != lc::kNoErr)
        return err;
    // The threshold is argument 2, after the flag that turns it on. It is checked even when the
    // flag is skipped or off.
    if (v[1] != kSkip)
        if (lc::ErrCode err = CheckShortRange(v[1], 40, 6500, 2); err != lc::kNoErr)
            return err;
    // The script's leading modes 0, 1, 2 as the paragraph keeps them: 1, 0, 2.
    std::int16_t mode = v[2];
    // The check comes before the swap of 0 and 1, so a bad mode is reported as argument 3 in the
    // script's own terms. The skip value goes through untouched.
    if (mode != kSkip) {
        if (mode < 0 || mode > 2)
            return ReportBadArg(3);
        mode = mode == 0 ? std::int16_t{1} : mode == 1 ? std::int16_t{0} : mode;
    }
    const std::int16_t percent = v[3] == kSkip ? kSkip : PercentOfTenths(v[3]);
    if (percent != kSkip)
        if (lc::ErrCode err = CheckShortRange(percent, 0, 200, 4); err != lc::kNoErr)
            return err;
    return ChangeParaSpec([&](lc::ParaSpec* spec, lc::ParaSpec* mask) {
        // Each attribute is taken or left by itself, so one call can change the threshold and
        // leave its flag as it was.
        if (v[0] != kSkip)
            PutBit(&spec->flags, &mask->flags, lc::kParaFlagSizeThreshold, v[0]);
        if (v[1] != kSkip) {
            spec->sizeThreshold = v[1];
            mask->sizeThreshold = static_cast<std::int16_t>(0xFFFF);
        }
        if (mode != kSkip) {
            lc::IgnoreCode(lc::SetParaModeBits(*spec, mode), "checked above");
            // The mode is spread over two bits, and both are marked because a mode may need one of
            // them cleared.
            mask->modeBits |= lc::kParaModeBit2 | lc::kParaModeBit0;
        }
        if (percent != kSkip) {
            spec->spacingPercent = static_cast<std::uint16_t>(percent);
            mask->spacingPercent = 0xFFFF;
        }
        return lc::kNoErr;
    });
}

lc::ErrCode SetSpacingRangeCommand(CMDCONTEXT* c)
{
    // minimum, desired, maximum in tenths of a percent
    std::int16_t v[3] = {};
    if (lc::ErrCode err = ArgRecord(c, v, sizeof v); err != lc::kNoErr)
        return err;
    const std::int16_t id = c->row.id;
    // One handler serves three rows: word spacing, double-byte spacing and, for other ids, letter
    // spacing. Word spacing runs from 0 to 500 percent, the others from -200 to 200.
    const bool word = id == kCmdWordSpacingRange;
    const std::int16_t low = word ? 0 : -200;
    const std::int16_t high = word ? 500 : 200;
    std::int16_t pct[3];
    for (int i = 0; i < 3; ++i)
        pct[i] = v[i] == kSkip ? kSkip : PercentOfTenths(v[i]);
    if (pct[0] != kSkip)
        if (lc::ErrCode err = CheckShortRange(pct[0], low, high, 1); err != lc::kNoErr)
            return err;
    if (pct[2] != kSkip)
        if (lc::ErrCode err = CheckShortRange(pct[2], low, high, 3); err != lc::kNoErr)
            return err;
    return ChangeParaSpec([&](lc::ParaSpec* spec, lc::ParaSpec* mask) {
        lc::SpacingTriple* triple = word ? &spec->wordSpacing
                                    : id == kCmdDoubleByteSpacingRange ? &spec->doubleByteSpacing
                                                                       : &spec->letterSpacing;
        lc::SpacingTriple* bits = word ? &mask->wordSpacing
                                  : id == kCmdDoubleByteSpacingRange ? &mask->doubleByteSpacing
                                                                     : &mask->letterSpacing;
        // The desired value lies between the range as it will be, skipped ends as they are.
        lc::SpacingTriple next = *triple;
        // The check runs on the merged triple, so it can fail on a value that was not given: with
        // 75, 100, 150 kept, a new minimum of 110 alone is refused as argument 2, since 100 now
        // lies below it. As `next` is a copy, a refusal leaves the triple unchanged.
        if (pct[0] != kSkip)
            next.minimum = pct[0];
        if (pct[1] != kSkip)
            next.desired = pct[1];
        if (pct[2] != kSkip)
            next.maximum = pct[2];
        if (next.desired < next.minimum || next.desired > next.maximum)
            return ReportBadArg(2);
        *triple = next;
        // The mask marks the given values alone, so a skipped end is not forced on paragraphs that
        // differ there.
        if (pct[0] != kSkip)
            bits->minimum = static_cast<std::int16_t>(0xFFFF);
        if (pct[1] != kSkip)
            bits->desired = static_cast<std::int16_t>(0xFFFF);
        if (pct[2] != kSkip)
            bits->maximum = static_cast<std::int16_t>(0xFFFF);
        return lc::kNoErr;
    });
}

namespace {

// The paragraph option word's (ParaSpec word 40) flags and two-bit counts.
constexpr std::uint16_t kParaOptionFlags[3] = {0x0001, 0x0800, 0x0400};
// The counts lie at 0x0006, 0x0030 and 0x0180, clear of each other and of the three flags above,
// so each can be replaced by itself.
constexpr unsigned kParaOptionCountShift[3] = {1, 4, 7};
constexpr std::uint8_t kParaFlagOption = 0x40;
// The CJK paragraph word (ParaSpec word 86): the three-way choice and the five flags.
constexpr std::uint16_t kBreakChoiceA = 0x10;
constexpr std::uint16_t kBreakChoiceB = 0x08;
// Together the five flags make 0x67, which leaves 0x10 and 0x08 to the three-way choice.
constexpr std::uint16_t kBreakFlags[5] = {0x02, 0x04, 0x20, 0x40, 0x01};

lc::ErrCode SetCjkParaOptions(CMDCONTEXT* c)
{
    // Three shorts and five 32-bit flags make 6 + 20 = 26 bytes. The flags start at offset 6,
    // which is not aligned for them, so the record is read as bytes and the parts are copied out.
    unsigned char bytes[26] = {};
    if (lc::ErrCode err = ArgRecord(c, bytes, sizeof bytes); err != lc::kNoErr)
        return err;
    std::int16_t v[3];
    std::int32_t flags[5];
    std::memcpy(v, bytes, sizeof v);
    std::memcpy(flags, bytes + sizeof v, sizeof flags);
    // The layout's selection only, whatever definition is pending.
    const auto change = [&](lc::ParaSpec* spec, lc::ParaSpec* mask) {
        if (v[0] != kSkip) {
            spec->optionCount88 = v[0];
            mask->optionCount88 = static_cast<std::int16_t>(0xFFFF);
        }
        if (v[1] != kSkip) {
            spec->optionCount90 = v[1];
            mask->optionCount90 = static_cast<std::int16_t>(0xFFFF);
        }
        if (v[2] != kSkip) {
            // Both bits go before one is set, so the choices exclude each other: 0 leaves both
            // clear, 1 sets 0x10, and any other value that is not skipped sets 0x08.
            spec->breakOptions =
                static_cast<std::uint16_t>(spec->breakOptions & ~(kBreakChoiceA | kBreakChoiceB));
            if (v[2] == 1)
                spec->breakOptions |= kBreakChoiceA;
            else if (v[2] != 0)
                spec->breakOptions |= kBreakChoiceB;
            mask->breakOptions |= kBreakChoiceA | kBreakChoiceB;
        }
        // The flags are 32 bits wide here, so the skip value is compared at that width; any other
        // nonzero value sets the bit.
        for (int i = 0; i < 5; ++i)
            if (flags[i] != kSkip)
                PutBit(&spec->breakOptions, &mask->breakOptions, kBreakFlags[i], flags[i]);
        return lc::kNoErr;
    };
    return ChangeSelSpec(&GetLayoutParaSpec, &SetLayoutParaSpec, change);
}

}  // namespace

lc::ErrCode SetParaOptionsCommand(CMDCONTEXT* c)
{
    // The CJK row has its own record of 26 bytes, so it must be sent off before the seven shorts
    // are read.
    if (c->row.id == kCmdCjkParaOptions)
        return SetCjkParaOptions(c);
    // four flags, three counts
    std::int16_t v[7] = {};
    if (lc::ErrCode err = ArgRecord(c, v, sizeof v); err != lc::kNoErr)
        return err;
    // The counts are arguments 5 to 7 and have two bits each. A value above 3 would spill into the
    // neighbouring bits when shifted, so it is refused.
    for (int i = 4; i < 7; ++i)
        if (v[i] != kSkip)
            if (lc::ErrCode err = CheckShortRange(v[i], 0, 3, static_cast<std::int16_t>(i + 1));
                err != lc::kNoErr)
                return err;
    return ChangeParaSpec([&](lc::ParaSpec* spec, lc::ParaSpec* mask) {
        for (int i = 0; i < 3; ++i)
            if (v[i] != kSkip)
                PutBit(&spec->optionBits, &mask->optionBits, kParaOptionFlags[i], v[i]);
        // The fourth flag lives in the paragraph's flag byte and not in the option word. Its bit
        // 0x40 is apart from the hyphenation bits 0x08, 0x10 and 0x20.
        if (v[3] != kSkip)
            PutBit(&spec->flags, &mask->flags, kParaFlagOption, v[3]);
        for (int i = 0; i < 3; ++i) {
            if (v[4 + i] == kSkip)
                continue;
            // The field is cleared before the count goes in. A second count of 2 has shift 4, so
            // 0x0030 is cleared and 0x0020 is put in its place.
            const unsigned shift = kParaOptionCountShift[i];
            const auto field = static_cast<std::uint16_t>(3u << shift);
            const auto count = static_cast<unsigned>(v[4 + i]) << shift;
            spec->optionBits = static_cast<std::uint16_t>((spec->optionBits & ~field) | count);
            mask->optionBits |= field;
        }
        return lc::kNoErr;
    });
}

lc::ErrCode SetRuleOptionsCommand(CMDCONTEXT* c)
{
    // above, below (32-bit), grid flag, grid size
    unsigned char bytes[12] = {};
    // The record is two 32-bit distances and two shorts, 8 + 4 = 12 bytes, in the order of the
    // arguments.
    if (lc::ErrCode err = ArgRecord(c, bytes, sizeof bytes); err != lc::kNoErr)
        return err;
    std::int32_t distance[2];
    std::int16_t grid[2];
    std::memcpy(distance, bytes, sizeof distance);
    std::memcpy(grid, bytes + sizeof distance, sizeof grid);
    // -1 and -2 have meanings of their own and pass. Any other distance must fit the signed 16-bit
    // field it is narrowed to below.
    for (int i = 0; i < 2; ++i)
        if (distance[i] != -1 && distance[i] != kSkip && (distance[i] < 0 || distance[i] > 32767))
            return ReportBadArg(static_cast<std::int16_t>(i + 1));
    if (grid[1] != kSkip)
        if (lc::ErrCode err = CheckShortRange(grid[1], 0, 13000, 4); err != lc::kNoErr)
            return err;
    return ChangeParaSpec([&](lc::ParaSpec* spec, lc::ParaSpec* mask) {
        lc::ParaRule* rules[2] = {&spec->ruleAbove, &spec->ruleBelow};
        lc::ParaRule* masks[2] = {&mask->ruleAbove, &mask->ruleBelow};
        // The grid flag is one argument but is kept in each rule, so it is put into both, even
        // when a distance is skipped.
        for (int i = 0; i < 2; ++i) {
            if (distance[i] != kSkip) {
                rules[i]->distance16 = static_cast<std::int16_t>(distance[i]);   // -1 automatic
                masks[i]->distance16 = static_cast<std::int16_t>(0xFFFF);
            }
            if (grid[0] != kSkip)
                PutBit(&rules[i]->flags, &masks[i]->flags, lc::kRuleAlignToGrid, grid[0]);
        }
        // The grid size belongs to the paragraph and not to a rule, so it is written once, outside
        // the loop.
        if (grid[1] != kSkip) {
            spec->gridSize = grid[1];
            mask->gridSize = static_cast<std::int16_t>(0xFFFF);
        }
        return lc::kNoErr;
    });
}

lc::ErrCode SetRuleCommand(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    const bool above = c->row.id == kCmdRuleAbove;
    // The same choice serves the spec and the mask, so the rule changed and the rule marked cannot
    // differ.
    const auto ruleOf = [above](lc::ParaSpec* spec) {
        return above ? &spec->ruleAbove : &spec->ruleBelow;
    };
    std::int16_t on = 0;
    if (ShortArg(c, 0, &on) != lc::kNoErr)
        return ReportBadArg(1);
    // Turning a rule off reads no further arguments and clears just the on bit. Line, colour and
    // offsets stay in the record.
    if (on == 0)
        return ChangeParaSpec([&](lc::ParaSpec* spec, lc::ParaSpec* mask) {
            PutBit(&ruleOf(spec)->flags, &ruleOf(mask)->flags, lc::kRuleOn, 0);
            return lc::kNoErr;
        });
    // The eighth and ninth arguments are optional; the count tells below whether they were given.
    const std::int16_t count = c->params->CountParms();
    constexpr std::int16_t kCustomLine = 31;
    constexpr std::int16_t kMaxCustomWeight = 8000;
    std::int16_t index = 0;
    if (ShortArg(c, 1, &index) != lc::kNoErr)
        return ReportBadArg(2);
    // The line: an entry of the line menu, or the custom line of its own weight; -2 leaves it.
    bool leaveLine = false;
    bool leaveWeight = false;
    std::uint8_t style = 0;
    std::uint32_t weight = 0;
    if (index != kCustomLine && count >= 7) {
        if (index == kSkip) {
            leaveLine = true;
        } else {
            if (index < 0 || index > 17)
                return ReportBadArg(2);
            // The script numbers the menu's lines from 0 and the lookup from 1, so 0 to 17 become
            // entries 1 to 18. The entry supplies both style and weight.
            lc::IgnoreCode(GetLineStyleEntry(index + 1, &style, &weight, nullptr, false, false),
                           "a fixed entry");
        }
    } else {
        std::int16_t custom = 0;
        if (ShortArg(c, 6, &custom) != lc::kNoErr || custom == -1)
            return ReportBadArg(7);
        if (custom == kSkip) {
            leaveWeight = true;
        } else {
            if (custom < 0 || custom > kMaxCustomWeight)
                return ReportBadArg(7);
            // A custom weight is kept in 128ths of the script's unit: 10 becomes 1280, and the
            // limit of 8000 becomes 1024000. The style stays 0, the kind of a custom line.
            weight = static_cast<std::uint32_t>(custom) * 128;
        }
    }
    const char* name = StringArg(c, 2);
    // A missing name and an unknown one both give -1 and are refused as argument 3. Index 0
    // passes; it is the "no colour" case handled at the end.
    const std::int32_t color = name ? ColorIndexByName(name) : -1;
    if (color < 0)
        return ReportBadArg(3);
    std::int16_t widthFlag = 0;
    if (ShortArg(c, 3, &widthFlag) != lc::kNoErr)
        return ReportBadArg(4);
    std::int16_t offsets[2] = {};
    for (std::int16_t i = 0; i < 2; ++i) {
        std::int32_t v = 0;
        if (LongArg(c, static_cast<std::int16_t>(4 + i), &v) != lc::kNoErr || v < -32767 ||
            v > 32767)
            return ReportBadArg(static_cast<std::int16_t>(5 + i));
        // -1 stands for no offset and becomes 0, while other negative offsets are kept as given.
        // The range check has already made sure that the value fits 16 bits.
        offsets[i] = static_cast<std::int16_t>(v == -1 ? 0 : v);
    }
    std::int16_t option = kSkip;
    if (count >= 8) {
        if (ShortArg(c, 7, &option) != lc::kNoErr)
            return ReportBadArg(8);
        option = option == 1 ? std::int16_t{1} : std::int16_t{0};
    }
    // Stays at the skip value, and the rule keeps its tint, when the argument is absent, -1 or -2.
    // A value that ScriptTintPercent does not take is refused.
    std::int16_t tint = kSkip;
    if (count >= 9) {
        std::int16_t tenths = 0;
        if (ShortArg(c, 8, &tenths) != lc::kNoErr)
            return ReportBadArg(9);
        if (tenths != -1 && tenths != kSkip && !ScriptTintPercent(tenths, &tint))
            return ReportBadArg(9);
    }
    return ChangeParaSpec([&](lc::ParaSpec* spec, lc::ParaSpec* mask) {
        lc::ParaRule* rule = ruleOf(spec);
        lc::ParaRule* bits = ruleOf(mask);
        PutBit(&rule->flags, &bits->flags, lc::kRuleOn, 1);
        // -2 as the line keeps both kind and weight. -2 as the custom weight still sets the kind
        // to 0 and keeps the old weight.
        if (!leaveLine) {
            rule->lineKind = style;
            bits->lineKind = 0xFF;
            if (!leaveWeight) {
                rule->lineCode = static_cast<std::int32_t>(weight);
                bits->lineCode = -1;
            }
        }
        rule->color = static_cast<std::int16_t>(color);
        bits->color = static_cast<std::int16_t>(0xFFFF);
        // A rule of no colour, or of no line, has neither.
        if (rule->color == 0 || (rule->lineKind == 0 && rule->lineCode == 0)) {
            // All three fields are zeroed together, so that "none" has a single form. The kind and
            // weight masks are set here because a skipped line or weight has not marked them
            // above; the colour's mask is set already.
            rule->color = 0;
            rule->lineKind = 0;
            rule->lineCode = 0;
            bits->lineKind = 0xFF;
            bits->lineCode = -1;
        }
        if (tint != kSkip) {
            rule->tint = static_cast<std::uint16_t>(tint);
            bits->tint = 0xFFFF;
        }
        // The bit is the reverse of the argument: 0 sets it and any other value clears it.
        PutBit(&rule->flags, &bits->flags, lc::kRuleChoice, widthFlag == 0 ? 1 : 0);
        rule->distance12 = offsets[0];
        rule->distance14 = offsets[1];
        bits->distance12 = bits->distance14 = static_cast<std::int16_t>(0xFFFF);
        if (option != kSkip) {
            rule->byte3 = static_cast<std::uint8_t>(option);
            bits->byte3 = 0xFF;
        }
        return lc::kNoErr;
    });
}

lc::ErrCode SetTabsCommand(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    std::int16_t count = 0;
    if (ShortArg(c, 0, &count) != lc::kNoErr)
        return ReportBadArg(1);
    // The count is the bound for writing into tabs.stops and is kept in one byte. 0 is allowed and
    // gives a record without tab stops.
    if (count < 0 || count > static_cast<std::int16_t>(lc::kMaxTabStops))
        return RefuseValue();
    // Everything is checked on copies; nothing changes on a refusal.
    lc::TabSpec tabs{};
    char leaders[lc::kMaxLeaders][2];
    // TabLeaderCode may add a pair to the table it is given, so it works on this copy. A refusal
    // at a later tab then leaves the publication's table as it was.
    std::memcpy(leaders, CurrentPub().settings.tabLeaders, sizeof leaders);
    StyleDefinition* def = PendingStyleDefinition();
    if (def) {
        // Starts from the present record, so whatever this command does not set, such as the stops
        // past the new count, keeps its value.
        tabs = def->edit.triple.tab;
    } else {
        lc::TabSpec mask{};
        if (lc::ErrCode err = GetLayoutTabSpec(CurrentToolState(), &tabs, &mask);
            err != lc::kNoErr) {
            ErrorAlert(0, static_cast<std::int16_t>(kAlertSpecRead),
                       static_cast<std::int16_t>(err));
            return err;
        }
    }
    tabs.count = static_cast<std::uint8_t>(count);
    // The record numbers the kinds differently from the script: 1 and 2 change places, 0 and 3
    // stay.
    constexpr std::uint8_t kKinds[4] = {0, 2, 1, 3};
    // Starting below zero lets the first tab stand at 0; from then on each position must be
    // greater than the last, so a duplicate is refused as well.
    std::int32_t previous = -1;
    for (std::int16_t i = 0; i < count; ++i) {
        // Each tab takes three arguments after the count. The second one starts at index 4, with
        // its position at 5 and its leader at 6, and a missing leader there is reported as
        // argument 7.
        const auto at = static_cast<std::int16_t>(1 + 3 * i);
        std::int16_t kind = 0;
        std::int32_t position = 0;
        if (ShortArg(c, at, &kind) != lc::kNoErr || kind < 0 || kind > 3)
            return RefuseValue();
        if (LongArg(c, static_cast<std::int16_t>(at + 1), &position) != lc::kNoErr ||
            position <= previous || position > 32767)
            return RefuseValue();
        const char* leader = StringArg(c, static_cast<std::int16_t>(at + 2));
        if (!leader)
            return ReportBadArg(static_cast<std::int16_t>(at + 3));
        std::uint8_t code = 0;
        if (!TabLeaderCode(leader, leaders, &code))
            return RefuseValue();
        tabs.stops[i].position = static_cast<std::int16_t>(position);
        tabs.stops[i].kind = kKinds[kind];
        tabs.stops[i].leader = code;
        previous = position;
    }
    if (!def) {
        // The whole tab record over the selection's paragraphs, as the Indents/Tabs dialog
        // writes it; the leader table changes only when the tabs were taken.
        if (lc::ErrCode err = SetLayoutTabSpec(CurrentToolState(), tabs); err != lc::kNoErr) {
            ErrorAlert(0, static_cast<std::int16_t>(kAlertSpecWrite),
                       static_cast<std::int16_t>(err));
            return err;
        }
        // The stops refer to leaders by their place in this table, so a pair added to the copy has
        // to reach the publication along with them.
        std::memcpy(CurrentPubChange()->settings.tabLeaders, leaders, sizeof leaders);
        return lc::kNoErr;
    }
    def->edit.triple.tab = tabs;
    // The definition decides the whole tab record, as a selection gets it whole, so each byte of
    // the mask is set and not just those of the stops in use.
    std::memset(&def->edit.mask.tab, 0xFF, sizeof def->edit.mask.tab);
    std::memcpy(CurrentPubChange()->settings.tabLeaders, leaders, sizeof leaders);
    return lc::kNoErr;
}

// Turns a leader text into its place in the table: empty text gives 0, the same code as a space.
// `leaders` is changed when a new pair takes a free slot, and `*code` is written on success only.
bool TabLeaderCode(const char* text, char (*leaders)[2], std::uint8_t* code)
{
    const std::size_t length = std::strlen(text);
    if (length == 0) {
        *code = 0;
        return true;
    }
    // A leader is one or two bytes, not characters, so a longer text is refused.
    if (length > 2)
        return false;
    // A single byte is doubled, so "*" and "**" are the same leader and share one slot.
    const char pair[2] = {text[0], length == 1 ? text[0] : text[1]};
    if (pair[0] == pair[1]) {
        constexpr char kFixed[] = {' ', '.', '-', '_'};
        // The four built-in leaders are matched by their place in kFixed, so a "." gives 1
        // whatever the table holds. Mixed pairs such as "-." skip this and go to the table.
        for (std::uint8_t i = 0; i < lc::kFixedLeaders; ++i)
            if (pair[0] == kFixed[i]) {
                *code = i;
                return true;
            }
    }
    // kMaxLeaders stands for "no free slot seen". The first free one is remembered while the
    // search goes on, since the same pair may stand further along and must not be entered twice.
    std::size_t empty = lc::kMaxLeaders;
    for (std::size_t i = lc::kFixedLeaders; i < lc::kMaxLeaders; ++i) {
        if (leaders[i][0] == pair[0] && leaders[i][1] == pair[1]) {
            *code = static_cast<std::uint8_t>(i);
            return true;
        }
        // Two zero bytes mark a free slot. A real pair cannot look like one, because the text ends
        // at its first zero byte.
        if (empty == lc::kMaxLeaders && leaders[i][0] == 0 && leaders[i][1] == 0)
            empty = i;
    }
    // The table is full and does not hold the pair. Existing entries are not replaced, as stops
    // that use them refer to them by place.
    if (empty == lc::kMaxLeaders)
        return false;
    leaders[empty][0] = pair[0];
    leaders[empty][1] = pair[1];
    *code = static_cast<std::uint8_t>(empty);
    return true;
}
