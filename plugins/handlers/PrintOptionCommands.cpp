/*
 * Five commands that each change one group of print settings and follow one course: open a
 * PrintCmdSettings, apply the arguments in turn to its words and record, and commit at the end.
 * The first bad argument returns before Commit, so changes already made in the local settings
 * object are dropped with it. Tiling, image mode and odd/even pages go through helpers shared with
 * the newer print settings commands.
 */
#include "plugins/handlers/PrintOptionCommands.h"

#include "plugins/commands/HandlerFrame.h"
#include "plugins/handlers/PrintCmdSettings.h"
#include "plugins/handlers/PrintSettingsCommands.h"

#include "foundation/ResourceStrings.h"
#include "print/PrintRecord.h"

namespace {

constexpr unsigned kOpening = kOpenPrint | kOpenBlock | kOpenEnsure;

}  // namespace

lc::ErrCode CmdSetPrintPlateOptions(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    if (lc::ErrCode err = s.Open(c, kOpening, 2); err != lc::kNoErr)
        return err;
    std::int16_t v = 0;
    if (lc::ErrCode err = s.Short(1, &v); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = SetInvertedTriState(v, 1, kOutputCompositeOption, &s.words.output);
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = s.Tri(2, kJobOption800, &s.words.job); err != lc::kNoErr)
        return err;
    return s.Commit(true);
}

lc::ErrCode CmdSetPrintTiling(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    if (lc::ErrCode err = s.Open(c, kOpening, 5); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = s.Tri(1, kFileOption08, &s.words.file); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = s.Tri(2, kOutputPrinterMarks, &s.words.output); err != lc::kNoErr)
        return err;
    // Argument 3 is kept for the callers of the older form and not read.
    if (lc::ErrCode err = ApplyTilingArgs(s, 4, 5); err != lc::kNoErr)
        return err;
    return s.Commit(true);
}

lc::ErrCode CmdSetPrintPageOrder(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    if (lc::ErrCode err = s.Open(c, kOpening, 4); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = s.Tri(1, kJobOption8000, &s.words.job); err != lc::kNoErr)
        return err;
    // Arguments 2 and 3 count only when the job word says PostScript; otherwise they are not read,
    // so a bad value there is not refused.
    if (s.words.job & kJobPostScript) {
        if (lc::ErrCode err = s.Tri(2, kOutputOption4, &s.words.output); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = s.Tri(3, kOutputOption8, &s.words.output); err != lc::kNoErr)
            return err;
    }
    // With 0 passed here, a value of 0 clears both page bits; CmdSetPrintDocument has the same
    // value set both.
    if (lc::ErrCode err = ApplyOddEvenArg(s, 4, 0); err != lc::kNoErr)
        return err;
    return s.Commit(true);
}

lc::ErrCode CmdSetPrintFileOptions(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    if (lc::ErrCode err = s.Open(c, kOpening, 9); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = s.Tri(2, kOutputOption1000, &s.words.output); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = ApplyImageModeArg(s, 6); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = s.Tri(7, kFileOption40, &s.words.file); err != lc::kNoErr)
        return err;
    std::int16_t toFile = 0;
    if (lc::ErrCode err = s.Short(8, &toFile); err != lc::kNoErr)
        return err;
    // 0 clears the file bit but keeps the mode. 1 to 3 store mode 0 to 2 from bit 1 up, so 3 adds
    // 2 << 1 = 4 to kFileToFile.
    if (toFile == 0)
        SetBits(kFileToFile, 0, &s.words.file);
    else if (toFile >= 1 && toFile <= 3)
        SetBits(kFileToFile | kFileModeMask,
                static_cast<std::uint16_t>(kFileToFile | ((toFile - 1) << 1)), &s.words.file);
    else if (toFile != -2)
        return ReportBadArg(8);
    return s.Commit(true);
}

lc::ErrCode CmdSetPrintPaperOptions(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    if (lc::ErrCode err = s.Open(c, kOpening, 6); err != lc::kNoErr)
        return err;
    const std::uint32_t caps = s.Options().Caps().capFlags;
    std::int16_t v = 0;
    if (lc::ErrCode err = s.Short(1, &v); err != lc::kNoErr)
        return err;
    // Only a value of 1 needs the printer's collate capability.
    if (v == 1 && !(caps & kCapCollate))
        return ReportBadArg(1);
    if (lc::ErrCode err = SetTriState(v, 1, kJobProgramCopies, &s.words.job); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = s.Tri(2, kJobReverse, &s.words.job); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = s.Short(3, &v); err != lc::kNoErr)
        return err;
    // 0 chooses manual feed and sets the bit and the slot name together, so that the two agree. 1
    // or more clears the bit and leaves the slot name; -1 is refused.
    if (v == 0) {
        if (!(caps & kCapManualFeed))
            return ReportBadArg(3);
        SetBits(kColorManualFeed, kColorManualFeed, &s.words.color);
        s.Options().SetInputSlotName(lc::ResText(kManualFeedSlotString).c_str());
    } else if (v >= 1) {
        SetBits(kColorManualFeed, 0, &s.words.color);
    } else if (v != -2) {
        return ReportBadArg(3);
    }
    std::int16_t percent = 0;
    if (lc::ErrCode err = s.Short(4, &percent); err != lc::kNoErr)
        return err;
    if (percent != -2) {
        if (lc::ErrCode err = CheckShortRange(percent, 5, 1600, 4); err != lc::kNoErr)
            return err;
        // The record holds tenths of a percent: 100 becomes 1000. The largest, 1600, becomes
        // 16000, which fits 16 bits and matches the upper limit in ApplyScalingArgs.
        s.Record().scale = static_cast<std::int16_t>(percent * 10);
    }
    // Without a book list argument 6 is not read.
    if (s.HasBookList())
        if (lc::ErrCode err = s.Tri(6, kJobBookList, &s.words.job); err != lc::kNoErr)
            return err;
    return s.Commit(true);
}
