/*
 * Turns the arguments of the print settings commands into bits of the job, output, file and colour
 * words and into fields of the print record. Each command opens a PrintCmdSettings, applies its
 * arguments in order and ends in Commit; an error returns before that, so a half-applied group is
 * not stored. The Apply helpers hold the rules for settings that several commands share, and take
 * the argument numbers as parameters because each command places them differently. Some steps
 * depend on earlier ones in the same call, such as the paper bounds on the transverse setting and
 * the screen set on the composite bit.
 */
#include "plugins/handlers/PrintSettingsCommands.h"

#include "plugins/commands/HandlerFrame.h"
#include "plugins/handlers/PrintCmdSettings.h"

#include "color/ColorEngine.h"
#include "foundation/ResourceStrings.h"
#include "print/PageRanges.h"
#include "print/PrintRecord.h"

#include <cstring>
#include <string>

namespace {

constexpr unsigned kOpenAll = kOpenStory | kOpenPrint | kOpenBlock | kOpenEnsure;
// The widest overlap accepted. At 720 to half an inch this is 21 inches, and it still fits the
// record's 16-bit field.
constexpr std::int16_t kTileOverlapMax = 30240;

// The two-sided choice of flags bits 4-5: 0 one-sided, 1 both bits, 2 bit 4 alone; the two
// last only when the printer prints both sides.
lc::ErrCode ApplySidesArg(PrintCmdSettings& s, std::int16_t argument)
{
    std::int16_t v = 0;
    if (lc::ErrCode err = s.Short(argument, &v); err != lc::kNoErr)
        return err;
    // Without duplex, 1 and 2 match no branch before the last and are refused there, while 0 and
    // -2 are accepted on any printer.
    const bool duplex = (s.Options().Caps().capFlags & kCapDuplex) != 0;
    const std::uint16_t mask = kJobDuplex | kJobTumble;
    if (v == 0)
        SetBits(mask, 0, &s.words.job);
    else if (v == 1 && duplex)
        SetBits(mask, mask, &s.words.job);
    else if (v == 2 && duplex)
        SetBits(mask, kJobDuplex, &s.words.job);
    else if (v != -2)
        return ReportBadArg(argument);
    return lc::kNoErr;
}

// Option-word bit 14 (the printer's marks): 2 sets it together with file-word bit 11.
lc::ErrCode ApplyMarksArg(PrintCmdSettings& s, std::int16_t argument)
{
    std::int16_t v = 0;
    if (lc::ErrCode err = s.Short(argument, &v); err != lc::kNoErr)
        return err;
    // 2 is handled before SetTriState because it touches two words. Other values go on to the
    // output word alone and leave kFileOption800 as it was.
    if (v == 2) {
        s.words.output = static_cast<std::uint16_t>(s.words.output | kOutputPrinterMarks);
        s.words.file = static_cast<std::uint16_t>(s.words.file | kFileOption800);
        return lc::kNoErr;
    }
    return SetTriState(v, argument, kOutputPrinterMarks, &s.words.output);
}


// A flag command of one short whose bit 0 gives the colour-flags bit; -2 leaves it.
lc::ErrCode SetColorFlagBit(CMDCONTEXT* c, std::uint16_t mask)
{
    PrintCmdSettings s;
    if (lc::ErrCode err = s.Open(c, kOpenBlock, 1); err != lc::kNoErr)
        return err;
    std::int16_t v = 0;
    if (lc::ErrCode err = s.Short(1, &v); err != lc::kNoErr)
        return err;
    // No range check: any odd value sets the bit and any even one except -2 clears it, so 3 sets
    // and 2 clears.
    if (v != -2)
        SetBits(mask, (v & 1) ? mask : 0, &s.words.color);
    return s.Commit(false);
}

}  // namespace

// Mode 0 is a fixed scale, 1 reduce to fit, 2 thumbnails, -2 no change. The value belongs to modes
// 0 and 2 only; with 1 or -2 it is read but not used. The bits change before the value is checked,
// so a caller must return on an error without committing.
lc::ErrCode ApplyScalingArgs(PrintCmdSettings& s, std::int16_t modeArg, std::int16_t valueArg)
{
    std::int16_t mode = 0, value = 0;
    if (lc::ErrCode err = s.Short(modeArg, &mode); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = s.Short(valueArg, &value); err != lc::kNoErr)
        return err;
    switch (mode) {
    case 0: SetBits(kOutputReduceToFit, 0, &s.words.output); SetBits(kJobThumbnails, 0, &s.words.job); break;
    case 1: SetBits(kOutputReduceToFit, kOutputReduceToFit, &s.words.output); SetBits(kJobThumbnails, 0, &s.words.job); break;
    case 2: SetBits(kOutputReduceToFit, 0, &s.words.output); SetBits(kJobThumbnails, kJobThumbnails, &s.words.job); break;
    case -2: break;
    default: return ReportBadArg(modeArg);
    }
    // The scale is in tenths of a percent, so 50 to 16000 means 5% to 1600%. A value of -2
    // switches the mode and keeps the number stored before.
    if (mode == 0 && value != -2) {
        if (lc::ErrCode err = CheckShortRange(value, 50, 16000, valueArg); err != lc::kNoErr)
            return err;
        s.Record().scale = value;
    } else if (mode == 2 && value != -2) {
        if (lc::ErrCode err = CheckShortRange(value, 1, 1000, valueArg); err != lc::kNoErr)
            return err;
        s.Record().thumbnailsPerSheet = value;
    }
    return lc::kNoErr;
}

// 0 clears both tiling bits, 1 sets both, 2 sets kJobTiling alone and takes an overlap. The
// overlap argument is read in the last case only, so with 0, 1 or -2 its value does not matter.
lc::ErrCode ApplyTilingArgs(PrintCmdSettings& s, std::int16_t tilingArg, std::int16_t overlapArg)
{
    std::int16_t tiling = 0;
    if (lc::ErrCode err = s.Short(tilingArg, &tiling); err != lc::kNoErr)
        return err;
    const std::uint16_t mask = kJobTiling | kJobManualTiling;
    switch (tiling) {
    case 0: SetBits(mask, 0, &s.words.job); return lc::kNoErr;
    case 1: SetBits(mask, mask, &s.words.job); return lc::kNoErr;
    case -2: return lc::kNoErr;
    case 2: break;
    default: return ReportBadArg(tilingArg);
    }
    SetBits(mask, kJobTiling, &s.words.job);
    std::int32_t overlap = 0;
    if (lc::ErrCode err = s.Long(overlapArg, &overlap); err != lc::kNoErr)
        return err;
    // Read as a long and checked before the cast to 16 bits. -2 does not mean "leave" here: as a
    // negative number it is refused.
    if (overlap < 0 || overlap > kTileOverlapMax)
        return ReportBadArg(overlapArg);
    s.Record().tileOverlap = static_cast<std::int16_t>(overlap);
    return lc::kNoErr;
}

lc::ErrCode ApplyImageModeArg(PrintCmdSettings& s, std::int16_t argument)
{
    std::int16_t image = 0;
    if (lc::ErrCode err = s.Short(argument, &image); err != lc::kNoErr)
        return err;
    if (image == -2)
        return lc::kNoErr;
    if (lc::ErrCode err = CheckShortRange(image, 0, 3, argument); err != lc::kNoErr)
        return err;
    // The stored mode counts the other way from the argument: 0 is stored as 3 << 4 = 48, 1 as 32
    // and 3 as 0.
    SetBits(kFileImageModeMask, static_cast<std::uint16_t>((3 - image) << 4), &s.words.file);
    return lc::kNoErr;
}

// The caller chooses through bothBits how "all pages" (0) is stored, as both bits set or both
// clear. Values 1 and 2 leave exactly one of the two bits set, and -2 changes nothing.
lc::ErrCode ApplyOddEvenArg(PrintCmdSettings& s, std::int16_t argument, std::uint16_t bothBits)
{
    std::int16_t sides = 0;
    if (lc::ErrCode err = s.Short(argument, &sides); err != lc::kNoErr)
        return err;
    const std::uint16_t both = kJobOddPages | kJobEvenPages;
    if (sides == 0)
        SetBits(both, bothBits, &s.words.job);
    else if (sides == 1)
        SetBits(both, kJobEvenPages, &s.words.job);
    else if (sides == 2)
        SetBits(both, kJobOddPages, &s.words.job);
    else if (sides != -2)
        return ReportBadArg(argument);
    return lc::kNoErr;
}

// Accepts the fixed word "Custom" as well as the name from the resources, so a script can use the
// fixed word whatever the resource text is. The comparison is exact, including case.
bool IsCustomPaperName(const std::string& name)
{
    return name == "Custom" || name == lc::ResText(kCustomPaperString);
}

// Sets paper, source, tiling, scaling and sides. An empty paper or source name keeps what is
// stored. Arguments 3 to 7 are read only for a custom size on a printer that supports one; on
// other printers "Custom" has to be among the listed papers like any other name.
lc::ErrCode CmdSetPrintPaper(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    if (lc::ErrCode err = s.Open(c, kOpenAll, 13); err != lc::kNoErr)
        return err;
    PRINTREC& r = s.Record();
    const PRINTERCAPS& caps = s.Options().Caps();
    const std::string paper = s.Text(1);
    if ((caps.capFlags & kCapCustomPage) && IsCustomPaperName(paper)) {
        // The transverse choice comes first because the bounds below depend on it. With -2 the
        // stored choice decides them.
        std::int16_t transverse = 0;
        if (lc::ErrCode err = s.Short(7, &transverse); err != lc::kNoErr)
            return err;
        if (transverse == 1 || transverse == 0)
            r.customTransverse = static_cast<std::uint16_t>(transverse);
        else if (transverse != -2)
            return ReportBadArg(7);
        const bool across = r.customTransverse != 0;
        struct Size {
            std::int16_t argument;
            std::uint16_t bound;
        };
        // Across the feed, width and height swap limits: with a maximum width of 1000 and height
        // of 2000, argument 3 may reach 2000 and argument 4 only 1000. The offsets keep their own
        // limits either way.
        const Size sizes[] = {{3, across ? caps.maxCustomHeight : caps.maxCustomWidth},
                              {4, across ? caps.maxCustomWidth : caps.maxCustomHeight},
                              {5, caps.maxCustomHeightOffset},
                              {6, caps.maxCustomWidthOffset}};
        std::uint16_t values[4] = {};
        for (int i = 0; i < 4; ++i) {
            std::int32_t v = 0;
            if (lc::ErrCode err = s.Long(sizes[i].argument, &v); err != lc::kNoErr)
                return err;
            // A size cannot be left with -2, since negatives are refused. The bounds are 16-bit,
            // so a value that passes survives the cast below.
            if (v < 0 || v > sizes[i].bound)
                return ReportBadArg(sizes[i].argument);
            values[i] = static_cast<std::uint16_t>(v);
        }
        // Stored only after all four have passed, so the record gets a complete set of sizes.
        r.customWidth = values[0];
        r.customHeight = values[1];
        r.customHeightOffset = values[2];
        r.customWidthOffset = values[3];
        SetBits(kColorCustomPaper, kColorCustomPaper, &s.words.color);
    } else if (!paper.empty()) {
        bool found = false;
        // Each choice is compared in both forms GetPaperChoice returns, so either one names the
        // paper.
        for (std::uint16_t i = 0; i < s.Options().CountPaperChoices() && !found; ++i)
            found = s.Options().GetPaperChoice(i, false) == paper ||
                    s.Options().GetPaperChoice(i, true) == paper;
        if (!found)
            return ReportBadArg(1);
        // A listed paper has to clear the custom bit, or the earlier custom size would stay in
        // force beside the new name.
        SetBits(kColorCustomPaper, 0, &s.words.color);
        s.Options().SetPaperName(paper.c_str(), 0);
    }
    const std::string source = s.Text(2);
    if (!source.empty()) {
        bool slot = false;
        for (std::uint16_t i = 0; i < s.Options().CountInputSlotChoices() && !slot; ++i)
            slot = s.Options().GetInputSlotChoice(i) == source;
        // Tested before the slot list, so a printer that also lists this name as a slot still gets
        // the manual feed bit.
        if (source == lc::ResText(kManualFeedSlotString) && (caps.capFlags & kCapManualFeed)) {
            SetBits(kColorManualFeed, kColorManualFeed, &s.words.color);
            s.Options().SetInputSlotName(source.c_str());
        } else if (slot) {
            SetBits(kColorManualFeed, 0, &s.words.color);
            s.Options().SetInputSlotName(source.c_str());
        } else {
            // An unknown source is not refused. The default source name is used instead, chosen by
            // whether the printer takes custom pages.
            s.Options().SetInputSlotName(lc::ResText((caps.capFlags & kCapCustomPage)
                                                         ? kDefaultSourceCustomString
                                                         : kDefaultSourceString)
                                             .c_str());
        }
    }
    if (lc::ErrCode err = s.Tri(8, kOutputOption2, &s.words.output); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = ApplyTilingArgs(s, 9, 10); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = ApplyScalingArgs(s, 11, 12); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = ApplySidesArg(s, 13); err != lc::kNoErr)
        return err;
    return s.Commit(false);
}

// Sets copies, order, page ranges and book options. Unlike CmdPrint, it refuses -1 copies.
// Arguments 9 and 10 are read only with a book list, and 10 only for a PostScript target as well.
lc::ErrCode CmdSetPrintDocument(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    if (lc::ErrCode err = s.Open(c, kOpenAll, 11); err != lc::kNoErr)
        return err;
    std::int16_t copies = 0;
    if (lc::ErrCode err = s.Short(1, &copies); err != lc::kNoErr)
        return err;
    if (copies != -2) {
        if (lc::ErrCode err = CheckShortRange(copies, 1, 32767, 1); err != lc::kNoErr)
            return err;
        s.Record().copies = copies;
    }
    if (lc::ErrCode err = s.Tri(2, kJobProgramCopies, &s.words.job); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = s.Tri(3, kJobReverse, &s.words.job); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = s.Tri(4, kFileOption08, &s.words.file); err != lc::kNoErr)
        return err;
    // The page ranges: the text must fit its field whole; a longer one is refused rather than
    // cut or run into the fields after it.
    const char* ranges = s.Text(5);
    const std::size_t length = std::strlen(ranges);
    // Equal length is refused too, because the terminating zero needs the last byte.
    if (length >= sizeof(PRINTREC::pageRanges))
        return ReportBadArg(5);
    if (length == 0) {
        SetBits(kJobAllPages, kJobAllPages, &s.words.job);
    } else {
        // Only a syntax error is refused here; any other result of the check is let through.
        if (CheckPageRanges(ranges, s.FirstPage(), s.PageCount()) == kPageRangeSyntax)
            return ReportBadArg(5);
        SetBits(kJobAllPages, 0, &s.words.job);
    }
    // The text goes through a zeroed buffer and the whole field is copied, so "2-3" leaves nothing
    // of a longer range stored before. An empty text empties the field as well.
    char field[sizeof(PRINTREC::pageRanges)] = {};
    std::memcpy(field, ranges, length);
    std::memcpy(s.Record().pageRanges, field, sizeof field);
    if (lc::ErrCode err = s.Tri(6, kJobOption800, &s.words.job); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = ApplyOddEvenArg(s, 7, kJobOddPages | kJobEvenPages); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = s.Tri(8, kColorOption10, &s.words.color); err != lc::kNoErr)
        return err;
    if (s.HasBookList()) {
        if (lc::ErrCode err = s.Tri(9, kJobBookList, &s.words.job); err != lc::kNoErr)
            return err;
        if (s.PostScriptTarget()) {
            std::int16_t v = 0;
            if (lc::ErrCode err = s.Short(10, &v); err != lc::kNoErr)
                return err;
            if (lc::ErrCode err = SetInvertedTriState(v, 10, kJobOption400, &s.words.job);
                err != lc::kNoErr)
                return err;
        }
    }
    if (lc::ErrCode err = s.Tri(11, kJobOption8000, &s.words.job); err != lc::kNoErr)
        return err;
    // The last two arguments are optional but count only as a pair: a call with 12 arguments has
    // its twelfth ignored. -1 is treated as 0 for both.
    if (s.Count() >= 13) {
        const std::pair<std::int16_t, std::uint16_t> last[] = {{12, kFileSpreads}, {13, kFileOption80}};
        for (const auto& [argument, mask] : last) {
            std::int16_t v = 0;
            if (lc::ErrCode err = s.Short(argument, &v); err != lc::kNoErr)
                return err;
            if (lc::ErrCode err = SetTriState(v == -1 ? std::int16_t{0} : v, argument, mask, &s.words.file);
                err != lc::kNoErr)
                return err;
        }
    }
    return s.Commit(false);
}

// Serves three commands, told apart by the row id: 52 and 53 take one short each, any other id
// takes the full list of seven. A null c gives id 0 and so reaches the Open of the full form.
lc::ErrCode CmdSetPrintScaling(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    const std::int16_t id = c ? c->row.id : 0;
    if (id == 52 || id == 53) {
        if (lc::ErrCode err = s.Open(c, kOpenStory | kOpenPrint | kOpenBlock, 1); err != lc::kNoErr)
            return err;
        std::int16_t v = 0;
        if (lc::ErrCode err = s.Short(1, &v); err != lc::kNoErr)
            return err;
        // The one-value forms have no "leave" value: -2 is out of range.
        if (lc::ErrCode err = CheckShortRange(v, 0, id == 52 ? 3 : 2, 1); err != lc::kNoErr)
            return err;
        if (id == 52) {
            // The value is a pair of bits: 1 sets the first flag only, 2 the second only, 3 both,
            // and 0 clears both.
            SetBits(kFileCodePageOption, (v & 1) ? kFileCodePageOption : 0, &s.words.file);
            SetBits(kFileOption800, (v & 2) ? kFileOption800 : 0, &s.words.file);
        } else {
            s.Record().reserved516[kScalingByteAt] = static_cast<std::uint8_t>(v);
        }
        return s.Commit(false);
    }
    if (lc::ErrCode err = s.Open(c, kOpenAll, 7); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = ApplyScalingArgs(s, 1, 2); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = ApplySidesArg(s, 3); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = ApplyMarksArg(s, 4); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = s.Tri(5, kOutputPageInfo, &s.words.output); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = ApplyTilingArgs(s, 6, 7); err != lc::kNoErr)
        return err;
    return s.Commit(false);
}

// Sets image mode, marks, page information, screen options and output to a file. Argument 6 is not
// read.
lc::ErrCode CmdSetPrintOptions(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    if (lc::ErrCode err = s.Open(c, kOpenAll, 9); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = ApplyImageModeArg(s, 1); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = ApplyMarksArg(s, 2); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = s.Tri(3, kOutputPageInfo, &s.words.output); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = s.Tri(4, kFileOption40, &s.words.file); err != lc::kNoErr)
        return err;
    std::int16_t combined = 0;
    if (lc::ErrCode err = s.Short(5, &combined); err != lc::kNoErr)
        return err;
    if (combined != -2) {
        // One number carries two choices: bits 0-1 pick at most one of two flags, and 0, 4 or 8 on
        // top picks the screen kind. 9 splits into 1 and 8: kOutputOption1000 is set,
        // kFileOption400 cleared, and the kind is 2 << 13 = 16384. 3, 7 and 12 are refused, as are
        // negatives other than -2.
        const int low = combined & 3;
        const int high = combined & ~3;
        if (combined < 0 || low == 3 || (high != 0 && high != 4 && high != 8))
            return ReportBadArg(5);
        SetBits(kOutputOption1000, low == 1 ? kOutputOption1000 : 0, &s.words.output);
        SetBits(kFileOption400, low == 2 ? kFileOption400 : 0, &s.words.file);
        SetBits(kFileScreenKindMask, static_cast<std::uint16_t>((high / 4) << 13), &s.words.file);
    }
    if (lc::ErrCode err = s.Tri(7, kColorOption08, &s.words.color); err != lc::kNoErr)
        return err;
    std::int16_t toFile = 0;
    if (lc::ErrCode err = s.Short(8, &toFile); err != lc::kNoErr)
        return err;
    // 0 keeps the mode bits, so only the file bit goes. 2 stores kFileToFile with mode 1 << 1 = 2.
    if (toFile == 0)
        SetBits(kFileToFile, 0, &s.words.file);
    else if (toFile >= 1 && toFile <= 3)
        SetBits(kFileToFile | kFileModeMask, static_cast<std::uint16_t>(kFileToFile | ((toFile - 1) << 1)),
                &s.words.file);
    else if (toFile != -2)
        return ReportBadArg(8);
    if (lc::ErrCode err = s.Tri(9, kColorOption40, &s.words.color); err != lc::kNoErr)
        return err;
    return s.Commit(false);
}

// What the later arguments mean depends on the target. Without PostScript, argument 4 sets a job
// bit and the command ends there, leaving 5 to 8 unread; with PostScript it sets an output bit and
// the rest follow.
lc::ErrCode CmdSetPrintSeparations(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    if (lc::ErrCode err = s.Open(c, kOpenAll, 8); err != lc::kNoErr)
        return err;
    std::int16_t v = 0;
    if (lc::ErrCode err = s.Short(1, &v); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = SetInvertedTriState(v, 1, kOutputComposite, &s.words.output); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = s.Short(2, &v); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = SetInvertedTriState(v, 2, kOutputCompositeOption, &s.words.output);
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = s.Tri(3, kOutputOption80, &s.words.output); err != lc::kNoErr)
        return err;
    if (!s.PostScriptTarget()) {
        if (lc::ErrCode err = s.Tri(4, kJobOption40, &s.words.job); err != lc::kNoErr)
            return err;
        return s.Commit(false);
    }
    if (lc::ErrCode err = s.Tri(4, kOutputOption8, &s.words.output); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = s.Tri(5, kOutputOption4, &s.words.output); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = s.Tri(6, kColorOption04, &s.words.color); err != lc::kNoErr)
        return err;
    // Done before the screen sets are counted and compared. A failure is reported as argument 7
    // even when that argument is empty.
    if (s.RefreshDescription() != lc::kNoErr)
        return ReportBadArg(7);
    const std::string screen = s.Text(7);
    // The composite bit already reflects argument 1 of this call. With composite output, an empty
    // name or no screen sets on offer, the name is passed over without an error.
    if (!(s.words.output & kOutputComposite) && !screen.empty() && s.Options().CountScreenSets() > 0) {
        bool offered = false;
        for (std::uint16_t n = 0; n < s.Options().CountScreenSets() && !offered; ++n)
            offered = s.Options().GetScreenSetLabel(n) == screen;
        if (!offered)
            return ReportBadArg(7);
        s.Options().SetScreenSet(screen.c_str());
    }
    // Bit 0 of argument 8 gives the bit; 0 and -2 ("leave") leave it.
    if (lc::ErrCode err = s.Short(8, &v); err != lc::kNoErr)
        return err;
    // To clear the bit a caller passes an even number other than 0, such as 2. Without the
    // separations capability the value is ignored, not refused.
    if (v != 0 && v != -2 && (s.Options().Caps().capFlags & kCapSeparations))
        SetBits(kColorOption200, (v & 1) ? kColorOption200 : 0, &s.words.color);
    return s.Commit(false);
}

// Sets the colour mode from a model name, which is required: an empty or unknown one is refused.
lc::ErrCode CmdSetPrintColorModel(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    if (lc::ErrCode err = s.Open(c, kOpenBlock, 2); err != lc::kNoErr)
        return err;
    std::string name = s.Text(1);
    std::int16_t model = 0;
    if (name.empty() || ColorModelName(&name, &model) != lc::kNoErr)
        return ReportBadArg(1);
    std::int16_t extra = 0;
    if (lc::ErrCode err = s.Short(2, &extra); err != lc::kNoErr)
        return err;
    // Any nonzero second argument, -2 included, adds 4 to the model. Model 2 with it gives 6,
    // stored as 6 << 12 = 24576.
    const int value = model + (extra != 0 ? 4 : 0);
    SetBits(kColorModeMask, static_cast<std::uint16_t>(value << 12), &s.words.color);
    return s.Commit(false);
}

lc::ErrCode CmdSetPrintColorFlag20(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    if (lc::ErrCode err = s.Open(c, kOpenAll, 1); err != lc::kNoErr)
        return err;
    std::int16_t v = 0;
    if (lc::ErrCode err = s.Short(1, &v); err != lc::kNoErr)
        return err;
    // Only 1 sets the bit. Every other value clears it, -2 included, unlike in SetColorFlagBit.
    SetBits(kColorOption20, v == 1 ? kColorOption20 : 0, &s.words.color);
    return s.Commit(false);
}

lc::ErrCode CmdSetPrintColorFlag400(CMDCONTEXT* c) { return SetColorFlagBit(c, kColorOption400); }
lc::ErrCode CmdSetPrintColorFlag800(CMDCONTEXT* c) { return SetColorFlagBit(c, kColorOption800); }

// Switches colour management in the engine as well as in the print settings. Any nonzero argument
// means on, so -2 does not leave the setting alone.
lc::ErrCode CmdSetPrintColorManagement(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    if (lc::ErrCode err = s.Open(c, kOpenBlock | kOpenEnsure, 1); err != lc::kNoErr)
        return err;
    std::int16_t v = 0;
    if (lc::ErrCode err = s.Short(1, &v); err != lc::kNoErr)
        return err;
    // The engine's state is read either way, so that switching off acts on what it is now.
    std::int16_t on = 0;
    if (CmsGetState(&on) != lc::kNoErr)
        return kErrCmdFailed;
    const std::int16_t wanted = v != 0 ? 1 : 0;
    // Both sides are reduced to yes or no because the engine may report any nonzero number for on.
    // The engine is called only for a real change, and if it refuses, the function returns before
    // the flag is stored, so the setting does not claim a state the engine never took.
    if ((on != 0) != (wanted != 0) && CmsSetState(wanted) != lc::kNoErr)
        return kErrCmdFailed;
    SetBits(kColorManaged, wanted ? kColorManaged : 0, &s.words.color);
    return s.Commit(false);
}
