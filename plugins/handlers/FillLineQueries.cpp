/*
 * Translates between the fill and line codes of scripts and the patterns, menu entries and units
 * of the layout code. The query starts from a summary of the selection; the dialog command builds
 * a record from eleven arguments, has it edited and reads it back. Both fill the same value
 * structure and send it through one reply routine, so their answers share slots and order. A
 * number without a single value is answered as -2, a colour without one as an empty text.
 */
#include "plugins/handlers/FillLineQueries.h"

#include "plugins/commands/HandlerFrame.h"
#include "plugins/handlers/ColorCommands.h"
#include "plugins/handlers/TextAttrQueries.h"

#include "platform/plugmgr/ParamBlock.h"
#include "storyeditor/StoryWindow.h"
#include "tools/FillAndLine.h"
#include "tools/SelectionSummary.h"
#include "tools/ToolState.h"

#include <cstdint>
#include <string>

namespace {

constexpr std::int16_t kMixed = -2;
constexpr std::int16_t kCustomSolid = 31;   // a solid line of no entry's weight
constexpr std::int16_t kFillCodeGap = 6;    // patterns above 2 answer pattern + 6
constexpr std::int16_t kLastFillCode = 16;

// The eleven values as replied.
struct FillLineValues {
    std::int16_t fillStyle = kMixed;
    std::string fillColour;
    std::int16_t fillOverprint = kMixed;
    std::int16_t lineStyle = kMixed;
    std::int16_t lineFlag = kMixed;
    std::int16_t weight = kMixed;
    std::int16_t lineOption = kMixed;
    std::string lineColour;
    std::int16_t lineOverprint = kMixed;
    std::int16_t fillTint = kMixed;
    std::int16_t lineTint = kMixed;
};

std::int16_t FillCode(std::int16_t pattern)
{
    // Patterns 0 to 2 are their own codes, pattern 3 answers 9 and pattern 10 answers 16, so the
    // codes 3 to 8 never come out. RecordOfArgs applies the reverse.
    return static_cast<std::int16_t>(pattern > 2 ? pattern + kFillCodeGap : pattern);
}

// A line weight (1/64 of a twip) in tenths of a point.
std::int16_t WeightTenths(std::uint32_t weight)
{
    // A tenth of a point is two twips, and the added 1 rounds a half up: 1280 is 20 twips and
    // gives 10, while 960 is 15 twips and gives 8.
    return static_cast<std::int16_t>((weight / 64 + 1) / 2);
}

// The code of a line of no entry: by its style, as the first entry of that style answers.
std::int16_t CustomLineCode(std::uint8_t style)
{
    if (style == 0)
        return kCustomSolid;
    // Styles 1 to 4 give 9 to 12 and style 5 gives 13; from style 6 on the codes resume at 16.
    if (style <= 4)
        return static_cast<std::int16_t>(style + 8);
    if (style == 5)
        return 13;
    return static_cast<std::int16_t>(style + 10);
}

std::int16_t Flag(std::int16_t value)
{
    // Any negative value, a blank -1 included, is replied as -2.
    return value < 0 ? kMixed : value;
}

std::int16_t TintTenths(std::int16_t percent)
{
    return percent < 0 ? kMixed : static_cast<std::int16_t>(percent * 10);
}

// A colour id as its name; false for a common colour whose record has no name.
bool ColourName(std::int16_t id, std::string* out)
{
    out->clear();
    // No single colour is not an error: the name stays empty and the reply goes on.
    if (id < 0)
        return true;
    *out = GetColorNameByIndex(id);
    return !out->empty();
}

lc::ErrCode Reply(CMDCONTEXT* c, const FillLineValues& v)
{
    if (!c->reply)
        return kErrNoReplyBlock;
    struct Slot {
        std::int16_t type;
        const void* value;
    };
    // The order of this table is the order of the reply, which scripts rely on. The entries point
    // into v, so they hold only during this call.
    const Slot slots[] = {
        {kXShort, &v.fillStyle},     {kXString, v.fillColour.c_str()}, {kXShort, &v.fillOverprint},
        {kXShort, &v.lineStyle},     {kXBool, &v.lineFlag},            {kXShort, &v.weight},
        {kXBool, &v.lineOption},     {kXString, v.lineColour.c_str()}, {kXShort, &v.lineOverprint},
        {kXShort, &v.fillTint},      {kXShort, &v.lineTint},
    };
    std::int16_t slot = 0;
    for (const Slot& s : slots) {
        if (lc::ErrCode err = c->reply->PutParm(slot, s.type, s.value, 0); err != lc::kNoErr)
            return err;
        ++slot;
    }
    return lc::kNoErr;
}

// The record's fields as replied; the line style and weight come from the caller.
lc::ErrCode ValuesOf(const FillAndLineRecord& r, FillLineValues* v)
{
    v->fillStyle = r.fillPattern < 0 ? kMixed : FillCode(r.fillPattern);
    v->fillOverprint = Flag(r.fillOverprint);
    v->lineFlag = Flag(r.lineFlag);
    v->lineOption = Flag(r.lineOption);
    v->lineOverprint = Flag(r.lineOverprint);
    v->fillTint = TintTenths(r.fillTint);
    v->lineTint = TintTenths(r.lineTint);
    if (!ColourName(r.fillColour, &v->fillColour) || !ColourName(r.lineColour, &v->lineColour))
        return kErrNotAvailable;
    return lc::kNoErr;
}

// Entry 1-18 of the line menu as its code and weight.
void EntryValues(std::int16_t entry, FillLineValues* v)
{
    SelectionSummary scratch{};
    std::uint8_t style = 0;
    std::uint32_t weight = 0;
    // Works on a scratch summary, so the selection's own is not involved. If the lookup fails,
    // line style and weight both stay mixed.
    if (GetLineStyleEntry(entry, &style, &weight, &scratch, false, false) != 0)
        return;
    // Entries count from 1 and script codes from 0, so entry 5 answers 4; RecordOfArgs adds the 1
    // back.
    v->lineStyle = static_cast<std::int16_t>(entry - 1);
    v->weight = WeightTenths(weight);
}

// A flag argument: 0 or 1, else the argument's number refused.
lc::ErrCode FlagArg(const CMDCONTEXT* c, std::int16_t index, std::int16_t* out)
{
    if (lc::ErrCode err = ShortArg(c, index, out); err != lc::kNoErr)
        return err;
    // There is no blank value here: a -1, which the fill and line codes accept, is refused for a
    // flag.
    return *out == 0 || *out == 1 ? lc::kNoErr : ReportBadArg(static_cast<std::int16_t>(index + 1));
}

// A colour name argument: empty leaves the field blank (-1), an unknown name is refused.
lc::ErrCode ColourArg(const CMDCONTEXT* c, std::int16_t index, std::int16_t* out)
{
    const char* name = StringArg(c, index);
    *out = -1;
    if (!name || *name == '\0')
        return lc::kNoErr;
    const std::int32_t id = ColorIndexByName(name);
    // The field has 16 bits, so a larger id would turn negative and could pass for a blank colour.
    if (id < 0 || id > 0x7FFF)
        return ReportBadArg(static_cast<std::int16_t>(index + 1));
    *out = static_cast<std::int16_t>(id);
    return lc::kNoErr;
}

lc::ErrCode TintArg(const CMDCONTEXT* c, std::int16_t index, std::int16_t* out)
{
    std::int16_t tenths = 0;
    if (lc::ErrCode err = ShortArg(c, index, &tenths); err != lc::kNoErr)
        return err;
    return ScriptTintPercent(tenths, out) ? lc::kNoErr
                                          : ReportBadArg(static_cast<std::int16_t>(index + 1));
}

// The eleven arguments as the dialog's record; *customWeight the weight given with line style
// 31 (-1 otherwise).
lc::ErrCode RecordOfArgs(const CMDCONTEXT* c, FillAndLineRecord* r, std::int16_t* customWeight)
{
    std::int16_t fill = 0;
    if (lc::ErrCode err = ShortArg(c, 0, &fill); err != lc::kNoErr)
        return err;
    // Reverses FillCode: 9 becomes pattern 3 and 16 becomes 10. A -1 leaves the field blank, and
    // the unused codes 3 to 8 are refused.
    if (fill == -1)
        r->fillPattern = -1;
    else if (fill >= 0 && fill <= 2)
        r->fillPattern = fill;
    else if (fill > 2 + kFillCodeGap && fill <= kLastFillCode)
        r->fillPattern = static_cast<std::int16_t>(fill - kFillCodeGap);
    else
        return ReportBadArg(1);
    if (lc::ErrCode err = ColourArg(c, 1, &r->fillColour); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = FlagArg(c, 2, &r->fillOverprint); err != lc::kNoErr)
        return err;
    std::int16_t line = 0;
    if (lc::ErrCode err = ShortArg(c, 3, &line); err != lc::kNoErr)
        return err;
    // Code 31 selects entry 0, the line of a free weight; the others move up by one, so code 4
    // becomes entry 5.
    if (line == -1)
        r->lineEntry = -1;
    else if (line == kCustomSolid)
        r->lineEntry = 0;
    else if (line >= 0 && line < kLineEntries - 1)
        r->lineEntry = static_cast<std::int16_t>(line + 1);
    else
        return ReportBadArg(4);
    if (lc::ErrCode err = FlagArg(c, 4, &r->lineFlag); err != lc::kNoErr)
        return err;
    std::int16_t weight = 0;
    // Read whatever the line code is, so an unreadable weight fails the call even where its value
    // would not be used.
    if (lc::ErrCode err = ShortArg(c, 5, &weight); err != lc::kNoErr)
        return err;
    *customWeight = line == kCustomSolid && weight >= 0 ? weight : std::int16_t{-1};
    if (lc::ErrCode err = FlagArg(c, 6, &r->lineOption); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = ColourArg(c, 7, &r->lineColour); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = FlagArg(c, 8, &r->lineOverprint); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = TintArg(c, 9, &r->fillTint); err != lc::kNoErr)
        return err;
    return TintArg(c, 10, &r->lineTint);
}

}  // namespace

lc::ErrCode QueryFillAndLine(CMDCONTEXT* c)
{
    SelectionSummary s{};
    if (lc::ErrCode err = GetSelectionSummary(CurrentToolState(), &s); err != lc::kNoErr)
        return err;
    FillLineValues v;
    if (lc::ErrCode err = ValuesOf(FillAndLineFromSummary(s), &v); err != lc::kNoErr)
        return err;
    // The style of every pattern the summary holds, past the dialog's entries too.
    if (const std::uint16_t item = GetFillMenuItem(s); item != 0)
        v.fillStyle = FillCode(static_cast<std::int16_t>(item - kFillMenuFirst));
    // Item 0 leaves line style and weight mixed. At kLineMenuFirst the code comes from the line's
    // own style; other items are counted from kLineMenuNone.
    const std::uint16_t item = GetLineMenuItem(s);
    if (item == kLineMenuFirst)
        v.lineStyle = CustomLineCode(s.lineStyle);
    else if (item != 0)
        v.lineStyle = static_cast<std::int16_t>(item - kLineMenuNone);
    if (item != 0)
        v.weight = WeightTenths(s.weight);
    return Reply(c, v);
}

lc::ErrCode CmdFillAndLineDialog(CMDCONTEXT* c)
{
    if (IsStoryEditorActive())
        return kErrNotInStoryEditor;
    if (!c->params)
        return kErrNoParamBlock;
    FillAndLineRecord r;
    std::int16_t customWeight = -1;
    // All eleven arguments are checked before the dialog is asked for, so a bad one never brings
    // it up.
    if (lc::ErrCode err = RecordOfArgs(c, &r, &customWeight); err != lc::kNoErr)
        return err;
    if (!AskFillAndLine(&r))
        return kErrCmdFailed;
    FillLineValues v;
    if (lc::ErrCode err = ValuesOf(r, &v); err != lc::kNoErr)
        return err;
    // The record carries no weight for entry 0, so the reply repeats the one passed in with code
    // 31, or -2 if there was none. A negative entry leaves style and weight mixed.
    if (r.lineEntry == 0) {
        v.lineStyle = kCustomSolid;
        v.weight = customWeight < 0 ? kMixed : customWeight;
    } else if (r.lineEntry > 0) {
        EntryValues(r.lineEntry, &v);
    }
    return Reply(c, v);
}
