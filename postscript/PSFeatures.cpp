/*
 * Turns the choices in a print record into the printer's own setup code, looked up in its PPD and
 * written to the PostScript channel. Page features and job-control options are first gathered into
 * a table of candidates, each given an order number if its choice has code, and then written from
 * the smallest number up. A missing keyword is mostly passed over in silence, while a missing
 * paper size, or manual feed or collation the printer cannot do, ends the call with an error. The
 * second half builds the halftone screen and transfer function of composite pages from the same
 * lookups.
 */
#include "postscript/PSFeatures.h"

#include "postscript/PSChannel.h"
#include "postscript/Procsets.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::int16_t kPPDManualFeed = 21;
constexpr std::int16_t kPPDPatchFile = 33;
constexpr std::int16_t kPPDJobPatchFile = 34;

// One candidate for output. `code` is a reference that PPDString resolves to text, not the text
// itself. An `order` of 0 means "do not write": entries start with it, and get it again once they
// are written.
struct Feature {
    std::string option;
    std::string choice;
    std::uint32_t code = 0;
    std::uint16_t order = 0;
};

// The code of `choice` of keyword `id`; false when the description has no such choice.
bool ChoiceCode(PPDView ppd, std::int16_t id, const char* choice, std::uint32_t* code)
{
    PPDVALUE value{};
    *code = 0;
    if (id < 0 || !choice || !*choice)
        return false;
    // The ordinary case: the keyword has a choice list and the value comes straight from it. Only
    // when this fails are the keyword's values searched by name.
    if (FindPPDChoice(ppd, id, false, choice, &value) == lc::kNoErr) {
        *code = value.value;
        return true;
    }
    // A keyword without a choice list (*CustomPageSize) keeps each choice's name beside its code.
    PPDVALUEARRAY values{};
    if (GetPPDValueArray(ppd, id, &values) != lc::kNoErr)
        return false;
    // In this form `second` holds the choice's name and `value` its code, so the names are
    // compared one by one, case and all. A value that cannot be read is passed over.
    for (std::uint16_t i = 0; i < values.count; ++i) {
        const char* name = GetPPDValue(ppd, id, i, &value) == lc::kNoErr
                               ? PPDString(ppd, value.second)
                               : nullptr;
        if (name && std::strcmp(name, choice) == 0) {
            *code = value.value;
            return true;
        }
    }
    return false;
}

lc::ErrCode WriteFeature(PPDView ppd, const Feature& f)
{
    // The code is resolved before the frame is opened, so a choice with empty code leaves no empty
    // feature in the job.
    const char* code = PPDString(ppd, f.code);
    if (!code || !*code)
        return lc::kNoErr;
    // The DSC keywords go in as arguments, not as part of the format, so that their two percent
    // signs are not read as a format escape.
    lc::ErrCode err = PSPrintf("PPDSetup{\n%s *%s %s\n", "%%BeginFeature:", f.option.c_str(),
                               f.choice.c_str());
    if (err == lc::kNoErr)
        err = PSPrintf("%s\n%s\n}PPDCleanup\n", code, "%%EndFeature");
    return err;
}

// The position of a *ParamCustomPageSize parameter; `fallback` without one.
int ParamPosition(PPDView ppd, const char* name, int fallback)
{
    PPDVALUE value{};
    if (FindPPDChoice(ppd, kPPDParamCustomPageSize, false, name, &value) != lc::kNoErr)
        return fallback;
    // The parameter's text starts with its position: "2 points 72 1200" gives 2. Text that does
    // not start with a number gives the fallback.
    const char* text = PPDString(ppd, value.value);
    short position = 0;
    return text && std::sscanf(text, "%hd", &position) == 1 ? position : fallback;
}

}  // namespace

lc::ErrCode WriteCopies(std::uint16_t count)
{
    // The count is pushed first and stays under the level test's boolean. Level 2 and above put it
    // into a one-entry dictionary for setpagedevice; Level 1 sets #copies in userdict, where "3 -1
    // roll" lifts the count above the dictionary and the key, as `put` needs.
    return PSPrintf("%u /languagelevel where{pop languagelevel 2 ge}{false}ifelse\n"
                    "{1 dict begin /NumCopies exch def currentdict end setpagedevice}\n"
                    "{userdict /#copies 3 -1 roll put}ifelse\n",
                    count);
}

lc::ErrCode WriteCustomPageSize(const PRINTREC& record, PPDView ppd)
{
    // The sheet as it runs through the printer: across the feed and along it. A transverse
    // sheet is the same paper turned, so its two sides change places.
    const bool transverse = record.customTransverse != 0;
    // The record keeps its sides in twentieths of a point, so 12240 by 15840 is 612 by 792 points.
    // Only the two sides are exchanged for a transverse sheet; the offsets are taken as they are.
    const std::uint32_t w = transverse ? record.customHeight : record.customWidth;
    const std::uint32_t h = transverse ? record.customWidth : record.customHeight;
    const std::uint32_t wo = record.customWidthOffset;
    const std::uint32_t ho = record.customHeightOffset;
    const int orientation = transverse ? 0 : 1;
    lc::ErrCode err =
        PSPrintf("PPDSetup{\n%s %s %s\n", "%%BeginFeature:", "*CustomPageSize", "True");
    if (err != lc::kNoErr)
        return err;
    std::uint32_t trueCode = 0;
    // Without code for the True choice the sheet is set through the older setpageparams operator,
    // which gets whole points: width, height with its offset added, width offset and orientation.
    if (!ChoiceCode(ppd, kPPDCustomPageSize, "True", &trueCode) || !PPDString(ppd, trueCode)) {
        err = PSPrintf("statusdict begin %d %d %d %d setpageparams end\n", w / 20, ho / 20 + h / 20,
                       wo / 20, orientation);
    } else {
        static constexpr const char* kNames[] = {"Width", "Height", "WidthOffset", "HeightOffset",
                                                 "Orientation"};
        // The printer's code expects its five operands on the stack in the order its description
        // gives; parameters it does not describe keep the order of kNames.
        int positions[5];
        for (int i = 0; i < 5; ++i)
            positions[i] = ParamPosition(ppd, kNames[i], i + 1);
        // Goes through the positions, not the parameters, so that the operands come out in stack
        // order. With Height at 1 and Width at 2, for example, the height is written before the
        // width.
        for (int at = 1; err == lc::kNoErr && at <= 5; ++at) {
            for (int i = 0; err == lc::kNoErr && i < 5; ++i) {
                if (positions[i] != at)
                    continue;
                switch (i) {
                case 0: err = PSPrintf("%g ", w * 0.05); break;
                // The height offset is already part of this height, in whole points: 15840 with an
                // offset of 400 gives 792 + 20 = 812. That is why HeightOffset itself is sent as 0
                // below; sending it again would count it twice.
                case 1: err = PSPrintf("%g ", h * 0.05 + ho / 20); break;
                case 2: err = PSPrintf("%g ", wo * 0.05); break;
                case 3: err = PSPrintf("0 "); break;
                default: err = PSPrintf("%d ", orientation); break;
                }
                break;
            }
        }
        if (err == lc::kNoErr)
            err = PSPrintf("\n%s\n", PPDString(ppd, trueCode));
    }
    if (err == lc::kNoErr)
        err = PSPrintf("%s\n}PPDCleanup\n", "%%EndFeature");
    return err;
}

std::uint16_t FindOrderDependency(PPDView ppd, const char* option, std::uint16_t fallback)
{
    PPDVALUEARRAY values{};
    // A printer without a description, or without any order dependencies, gets the caller's number
    // for each option.
    if (!ppd.base || GetPPDValueArray(ppd, kPPDOrderDependency, &values) != lc::kNoErr)
        return fallback;
    const std::string wanted = std::string("*") + option;
    for (std::uint16_t i = 0; i < values.count; ++i) {
        PPDVALUE v{};
        if (GetPPDValue(ppd, kPPDOrderDependency, i, &v) != lc::kNoErr)
            continue;
        const char* text = PPDString(ppd, v.value);
        if (!text)
            continue;
        // "<order> <section> *<Option>": the option must be a whole word.
        const char* at = std::strstr(text, wanted.c_str());
        // Skips matches that are only the start of a longer name: a search for "*Duplex" must not
        // stop at "*DuplexMode". The end of the text, a blank, a tab or a line end closes the
        // word.
        while (at && at[wanted.size()] != '\0' && at[wanted.size()] != ' ' &&
               at[wanted.size()] != '\t' && at[wanted.size()] != '\r' && at[wanted.size()] != '\n')
            at = std::strstr(at + 1, wanted.c_str());
        float order = 0;
        // The number is at the start of the entry and loses its fraction, so "30.5 AnySetup
        // *PageSize" gives 30. Values below 1 are refused because they would become 0, which the
        // writers take as "do not write". An entry that names the option without a usable number
        // does not end the search.
        if (at && std::sscanf(text, "%f", &order) == 1 && order >= 1 && order < 65535)
            return static_cast<std::uint16_t>(order);
    }
    return fallback;
}

lc::ErrCode WritePageFeatures(PRINTREC* record, const PRINTERCAPS& caps, PPDView ppd,
                              std::span<const FEATURESEL> features, bool epsLike)
{
    // Comes before anything else so that EPS-like output leaves the record's copy count untouched
    // as well.
    if (epsLike)
        return lc::kNoErr;
    // Copies: the printer makes them unless it must collate and cannot.
    const bool collate = (record->jobFlags & kJobProgramCopies) != 0;
    std::uint16_t copies = 1;
    // When the printer makes the copies, the record's count is set to 1 so that they are not made
    // a second time. Three collated copies on a printer that cannot collate send 1 here and leave
    // 3 in the record. A count of 0 or less is sent as 1.
    if (!collate || (caps.capFlags & kCapCollate) != 0) {
        copies = static_cast<std::uint16_t>(record->copies > 0 ? record->copies : 1);
        record->copies = 1;
    }
    lc::ErrCode err = PSPrintf("PPDSetup{\n%s\n", "%%BeginFeature:");
    if (err == lc::kNoErr)
        err = WriteCopies(copies);
    if (err == lc::kNoErr)
        err = PSPrintf("%s\n}PPDCleanup\n", "%%EndFeature");
    // Everything below needs the description; the copies above do not.
    if (err != lc::kNoErr || !ppd.base)
        return err;

    // The first five entries have fixed places that the code below addresses by index, and
    // `defaults` runs parallel to them. All start with order 0, so an entry that is not chosen is
    // not written.
    std::vector<Feature> table(5);
    table[0] = {"PageSize", record->paperName, 0, 0};
    table[1] = {"PageRegion", record->paperName, 0, 0};
    table[2] = {"ManualFeed", "", 0, 0};
    table[3] = {"InputSlot", record->inputSlot, 0, 0};
    table[4] = {"Collate", "", 0, 0};
    // Used where the description gives no order: manual feed and paper source, then the page size
    // or region, then collation.
    const std::uint16_t defaults[5] = {30, 40, 20, 20, 50};
    // Looks up the entry's code and, if there is one, gives it an order, which is what puts it
    // into the output. On failure the order stays 0 and the caller decides whether that is an
    // error.
    auto choose = [&](std::size_t entry, std::int16_t id) {
        Feature& f = table[entry];
        if (!ChoiceCode(ppd, id, f.choice.c_str(), &f.code))
            return false;
        f.order = FindOrderDependency(ppd, f.option.c_str(), defaults[entry]);
        return true;
    };

    // A printer that can collate is told either way, so that a setting left on the device does not
    // decide; a missing choice is then an error even for False.
    if ((caps.capFlags & kCapCollate) != 0) {
        table[4].choice = collate ? "True" : "False";
        if (!choose(4, FindPPDOptionId(ppd, "Collate")))
            return kErrMissingChoice;
    }
    const bool manual = (record->colorFlags & kColorManualFeed) != 0;
    std::size_t paperEntry = 0;
    if ((caps.capFlags & kCapManualFeed) != 0) {
        table[2].choice = manual ? "True" : "False";
        // Failing to switch manual feed off is tolerated, but failing to switch it on is not,
        // since the job would draw from a tray.
        if (!choose(2, kPPDManualFeed) && manual)
            return kErrMissingChoice;
        // *PageSize may also select a tray, whereas *PageRegion only sets the page area. Hand-fed
        // sheets therefore take the region, so that the feed just chosen stays in force.
        paperEntry = manual ? 1 : 0;
    } else if (manual) {
        return kErrMissingChoice;
    }
    if (!manual && record->inputSlot[0] != '\0') {
        lc::IgnoreCode(choose(3, kPPDInputSlot) ? lc::kNoErr : lc::kErrRefused,
                       "a missing input slot is left out");
        // The same reasoning for a chosen paper source: a printer without kCapLevel2 gets the
        // region, to keep its tray, and one with it gets the page size.
        paperEntry = (caps.capFlags & kCapLevel2) != 0 ? 0 : 1;
    }
    if ((record->colorFlags & kColorCustomPaper) != 0) {
        if ((caps.capFlags & kCapCustomPage) == 0)
            return kErrNoCustomSize;
        // The custom size replaces both paper entries, and the paper source is dropped with them.
        // Manual feed and collation keep their orders and are still written, after the custom
        // size.
        table[0].order = table[1].order = table[3].order = 0;
        if ((err = WriteCustomPageSize(*record, ppd)) != lc::kNoErr)
            return err;
    } else if (!choose(paperEntry, paperEntry == 0 ? kPPDPageSize : kPPDPageRegion)) {
        return kErrMissingChoice;
    }
    for (const FEATURESEL& sel : features) {
        // The keyword and choice are fixed arrays that may be filled to the last byte with no
        // terminator, so their length is bounded by the array.
        const std::string keyword(sel.keyword, strnlen(sel.keyword, sizeof sel.keyword));
        const std::string choice(sel.choice, strnlen(sel.choice, sizeof sel.choice));
        const std::int16_t id = FindPPDOptionId(ppd, keyword.c_str());
        // Kind 1 is the job-control kind, which WriteJobControlOptions handles. An unknown keyword
        // is given the same kind here so that the test below leaves it out.
        const std::uint16_t kind = id < 0 ? 1 : GetPPDKeywordKind(ppd, id);
        Feature f{keyword, choice, 0, 0};
        // An option without its own number gets 50, the same as collation, and follows it because
        // it stands later in the table.
        if ((kind == 0 || kind == 2) && ChoiceCode(ppd, id, choice.c_str(), &f.code))
            f.order = FindOrderDependency(ppd, keyword.c_str(), 50);
        table.push_back(std::move(f));
    }
    // Smallest order first; among equal orders the lower entry.
    for (;;) {
        Feature* next = nullptr;
        // The strict comparison is what keeps equal orders in table order: orders 30, 20, 20 are
        // written as second, third, first.
        for (Feature& f : table)
            if (f.order != 0 && (!next || f.order < next->order))
                next = &f;
        if (!next)
            return lc::kNoErr;
        // Marks the entry as done before it is written; without this the loop would find it again
        // and never end.
        next->order = 0;
        if ((err = WriteFeature(ppd, *next)) != lc::kNoErr)
            return err;
    }
}

// Selects and orders like WritePageFeatures but takes only kind 1, and sends the code bare: no
// PPDSetup frame, no DSC comments and no line end added, since this text belongs to the prefix and
// not to the PostScript.
lc::ErrCode WriteJobControlOptions(PPDView ppd, std::span<const FEATURESEL> features)
{
    std::vector<Feature> table;
    for (const FEATURESEL& sel : features) {
        const std::string keyword(sel.keyword, strnlen(sel.keyword, sizeof sel.keyword));
        const std::string choice(sel.choice, strnlen(sel.choice, sizeof sel.choice));
        const std::int16_t id = FindPPDOptionId(ppd, keyword.c_str());
        Feature f{keyword, choice, 0, 0};
        if (id >= 0 && GetPPDKeywordKind(ppd, id) == 1 && ChoiceCode(ppd, id, choice.c_str(), &f.code))
            f.order = FindOrderDependency(ppd, keyword.c_str(), 50);
        table.push_back(std::move(f));
    }
    for (;;) {
        Feature* next = nullptr;
        for (Feature& f : table)
            if (f.order != 0 && (!next || f.order < next->order))
                next = &f;
        if (!next)
            return lc::kNoErr;
        next->order = 0;
        if (const char* code = PPDString(ppd, next->code); code && *code)
            if (lc::ErrCode err = WritePSText(code); err != lc::kNoErr)
                return err;
    }
}

lc::ErrCode WriteJobPatchFiles(PPDView ppd)
{
    if (!ppd.base)
        return lc::kNoErr;
    std::int16_t listId = 0;
    PPDLIST list{};
    // A printer without patch files is no error; there is simply nothing to send.
    if (GetPPDKeywordList(ppd, kPPDJobPatchFile, &listId) != lc::kNoErr ||
        GetPPDList(ppd, listId, &list) != lc::kNoErr)
        return lc::kNoErr;
    // The list's items give the names and the keyword's values the code, matched by index. Testing
    // before decrementing lets the unsigned index run down to 0 and makes an empty list do
    // nothing.
    for (std::uint16_t i = list.count; i-- > 0;) {
        PPDITEM item{};
        PPDVALUE value{};
        if (GetPPDListItem(ppd, listId, i, &item) != lc::kNoErr ||
            GetPPDValue(ppd, kPPDJobPatchFile, i, &value) != lc::kNoErr)
            continue;
        const char* name = PPDString(ppd, item.name);
        const char* code = PPDString(ppd, value.value);
        if (!name || !code || !*code)
            continue;
        if (lc::ErrCode err = PSPrintf("%s %s %s\n%s\n%s\n", "%%BeginFeature:", "*JobPatchFile",
                                       name, code, "%%EndFeature");
            err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

lc::ErrCode WritePatchFile(PPDView ppd)
{
    PPDVALUE value{};
    // Only the first value is used. Like the job patches, it is sent without the PPDSetup frame
    // that the other features have.
    if (!ppd.base || GetPPDValue(ppd, kPPDPatchFile, 0, &value) != lc::kNoErr)
        return lc::kNoErr;
    const char* code = PPDString(ppd, value.value);
    if (!code || !*code)
        return lc::kNoErr;
    return PSPrintf("%s %s\n%s\n%s\n", "%%BeginFeature:", "*PatchFile", code, "%%EndFeature");
}

// ---- Screens and transfer functions ------------------------------------------------------

namespace {

constexpr std::int16_t kPPDScreenProc = 30;
constexpr std::int16_t kPPDTransfer = 31;
// Stand in for a ruling or angle text in the record that is empty or not a number.
constexpr double kDefaultRuling = 60;
constexpr double kDefaultAngle = 0;

}  // namespace

// A missing choice and an empty code both give null, so callers have one test for "nothing to
// send".
const char* PPDChoiceCode(PPDView ppd, std::int16_t id, const char* choice)
{
    std::uint32_t code = 0;
    if (!ChoiceCode(ppd, id, choice, &code))
        return nullptr;
    const char* text = PPDString(ppd, code);
    return text && *text ? text : nullptr;
}

const char* PPDDefaultChoiceName(PPDView ppd, std::int16_t id)
{
    PPDITEM choice{};
    if (GetPPDDefaultChoice(ppd, id, &choice) != lc::kNoErr)
        return "";
    const char* name = PPDString(ppd, choice.name);
    return name ? name : "";
}

// The whole text must be one number, with blanks allowed after it: "45 " gives 45, while "45deg",
// "nan" and "1e7" give the fallback, as does "0" when `positive` is set.
double PSScreenNumber(const char* text, double fallback, bool positive)
{
    if (!text || !*text)
        return fallback;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // Has to be noted before the blanks are skipped. For a text of blanks alone strtod leaves
    // `end` at the start, and the loop then moves it to the terminator, which would otherwise pass
    // for a complete number 0.
    const bool parsed = end != text;
    while (*end == ' ' || *end == '\t')
        ++end;
    const bool number = parsed && *end == '\0' && std::isfinite(value) && value > -1e6 &&
                        value < 1e6 && (!positive || value > 0);
    return number ? value : fallback;
}

// Built from left to right as operands and operators. With no code and a negative, the result is
// "q`65 t`65 db65 settransfer"; with code, as a procedure and not negative, it is the same start,
// then the code, "p`65" and "exec", all in braces.
std::string PSTransferProc(const char* code, bool negative, bool procedure)
{
    std::string text;
    PSFormatTo(&text, procedure ? "{%s " : "%s ", {"q`65"});
    if (code)
        PSFormatTo(&text, "%s %s ", {code, "p`65"});
    if (negative)
        PSFormatTo(&text, "%s %s ", {"t`65", "db65"});
    PSFormatTo(&text, procedure ? "%s}" : "%s", {procedure ? "exec" : "settransfer"});
    return text;
}

lc::ErrCode WritePPDTransfer(const char* keyword, const char* option, const char* code,
                             bool negative)
{
    lc::ErrCode err = PSPrintf("PPDSetup{\n%s %s %s\n", "%%BeginFeature:", keyword, option);
    if (err == lc::kNoErr)
        err = PSPrintf("%s\n", PSTransferProc(code, negative, false).c_str());
    return err == lc::kNoErr ? PSPrintf("%s\n}PPDCleanup\n", "%%EndFeature") : err;
}

lc::ErrCode WriteCompositeScreen(const PRINTREC& record, PPDView ppd, bool epsLike)
{
    // Separations the printer makes come as one composite page: its transfer is the page's too
    // (each plate's screen and transfer go to the printer's halftone with the page).
    const bool inPrinter = IsPrinterSeparations(record);
    if (epsLike || (!inPrinter && (record.outputFlags & kOutputComposite) == 0))
        return lc::kNoErr;
    lc::ErrCode err = lc::kNoErr;
    // The job's own screen is written for host composites alone; with printer separations the
    // function goes straight on to the transfer.
    if (!inPrinter && (record.colorFlags & kColorScreenDefaults) != 0) {
        const char* name = PPDDefaultChoiceName(ppd, kPPDScreenProc);
        const char* code = *name ? PPDChoiceCode(ppd, kPPDScreenProc, name) : nullptr;
        // The feature comment must not name a spot function that is not sent, so the name is
        // dropped when its code is missing and "r`65" takes the code's place below.
        if (!code)
            name = "";
        const std::string ruling(record.defaultRuling,
                                 strnlen(record.defaultRuling, sizeof record.defaultRuling));
        const std::string angle(record.defaultAngle,
                                strnlen(record.defaultAngle, sizeof record.defaultAngle));
        // setscreen takes ruling, angle and spot function in that order. A ruling of "85" and an
        // empty angle start the line with "85 0".
        err = PSPrintf("PPDSetup{\n%s %s %s\n%g %g %s %s\n%s\n}PPDCleanup\n", "%%BeginFeature:",
                       "*ScreenProc", name, PSScreenNumber(ruling.c_str(), kDefaultRuling, true),
                       PSScreenNumber(angle.c_str(), kDefaultAngle, false), code ? code : "r`65",
                       "setscreen", "%%EndFeature");
    }
    const char* transfer = PPDChoiceCode(ppd, kPPDTransfer, "Normalized");
    const bool negative = (record.outputFlags & kOutputPrintNegative) != 0;
    // A negative needs a transfer function even when the printer has none of its own; `transfer`
    // is then null and only the inversion is added.
    if (err == lc::kNoErr && (transfer || negative))
        err = WritePPDTransfer("*Transfer", "Normalized", transfer, negative);
    return err;
}
