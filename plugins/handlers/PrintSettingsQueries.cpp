/*
 * Answers script and plug-in queries by writing short, long and text values into a PrintReply and
 * ending with its Result(). Apart from the description list and the installed printer list, a
 * handler first runs OpenForQuery on a local PrintCmdSettings, passes on any error before a reply
 * exists, then reads the record, the flag words in `words` and the printer options. The reply
 * carries no field names, so the order of the calls is the format: moving or dropping one shifts
 * what follows. Shared helpers turn flag bits into small numbers, so sides, tiling, marks and
 * scaling come out alike in the queries that report them.
 */
#include "plugins/handlers/PrintSettingsQueries.h"

#include "plugins/commands/HandlerFrame.h"
#include "plugins/handlers/PrintCmdSettings.h"
#include "plugins/handlers/PrintSettingsCommands.h"

#include "foundation/ResourceStrings.h"
#include "print/PPDCatalogue.h"

#include "print/PrintRecord.h"
#include "print/PrinterList.h"
#include "store/DefaultsRecord.h"

#include <cstring>
#include <string>

namespace {

// The bits of the ink setup's option word (DEFAULTSREC inkOptions): two trapping bits, then
// automatic overprinting of text, strokes and fills as the PostScript job reads them.
constexpr std::uint16_t kInkOption01 = 0x0001;
constexpr std::uint16_t kInkOption02 = 0x0002;
constexpr std::uint16_t kInkOverprintText = 0x0004;
constexpr std::uint16_t kInkOverprintStrokes = 0x0008;
constexpr std::uint16_t kInkOverprintFills = 0x0010;

// A description that cannot be selected again answers this, and nothing more.
constexpr lc::ErrCode kQueryNoDescription = 1;

// Gives 1 or 0, not the masked value: word 0x0010 with mask 0x0010 gives 1, not 16. Callers depend
// on this when they invert with 1 - Bit(...) or shift the result into place.
int Bit(std::uint16_t word, std::uint16_t mask) { return (word & mask) ? 1 : 0; }

// The working copy of a query: the publication's settings with the description selected
// again when the record names one.
lc::ErrCode OpenForQuery(CMDCONTEXT* c, PrintCmdSettings* s)
{
    // Opens with no open flags and no argument minimum, so a query needs no parameters to succeed.
    if (lc::ErrCode err = s->Open(c, 0); err != lc::kNoErr)
        return err;
    // The description is selected again only for a PostScript target whose record names one. Other
    // settings go on without it and are answered from the record and the options as they stand.
    if (s->Options().IsPostScript() && s->Record().ppdName[0] != '\0' &&
        s->RefreshDescription() != lc::kNoErr)
        return kQueryNoDescription;
    return lc::kNoErr;
}

// Both bits set give 1, duplex alone 2. Tumble without duplex counts as one-sided and gives 0.
int SidesValue(std::uint16_t job)
{
    const std::uint16_t sides = job & (kJobDuplex | kJobTumble);
    return sides == (kJobDuplex | kJobTumble) ? 1 : sides == kJobDuplex ? 2 : 0;
}

// Works like SidesValue: both bits give 1, tiling alone 2, and the manual bit without the tiling
// bit gives 0.
int TilingValue(std::uint16_t job)
{
    const std::uint16_t tiling = job & (kJobTiling | kJobManualTiling);
    return tiling == (kJobTiling | kJobManualTiling) ? 1 : tiling == kJobTiling ? 2 : 0;
}

// The scaling mode (0 a scale, 1 to fit, 2 thumbnails) and its value, -2 for none.
void PutScaling(PrintCmdSettings& s, PrintReply* reply)
{
    // Thumbnails are tested first, so a record with both the thumbnail and the reduce-to-fit bit
    // answers 2, not 1.
    const int mode = (s.words.job & kJobThumbnails) ? 2 : (s.words.output & kOutputReduceToFit) ? 1 : 0;
    reply->Short(mode);
    // What the second value means depends on the first: a scale for mode 0, thumbnails per sheet
    // for mode 2. To fit has no number of its own, so mode 1 is always followed by -2.
    reply->Short(mode == 0 ? s.Record().scale : mode == 2 ? s.Record().thumbnailsPerSheet : -2);
}

// The choice between 1 and 2 sits in the file word but counts only while the marks bit of the
// output word is set; without that bit the answer is 0.
int MarksValue(const PrintCmdSettings& s)
{
    if (!(s.words.output & kOutputPrinterMarks))
        return 0;
    return (s.words.file & kFileOption800) ? 2 : 1;
}

// The stored mode starts at bit 1 of the file word and is answered one higher, which keeps mode 0
// apart from not printing to file: masked bits of 0 give 1, masked bits of 2 give (2 >> 1) + 1 =
// 2.
int FileValue(const PrintCmdSettings& s)
{
    return (s.words.file & kFileToFile) ? ((s.words.file & kFileModeMask) >> 1) + 1 : 0;
}

// Stops at `size` when there is no terminator, so a fixed record field filled to its last byte is
// not read past its end. Callers pass the field's own sizeof.
std::string Field(const char* text, std::size_t size)
{
    return std::string(text, strnlen(text, size));
}

// Common body of the single-flag colour queries; the mask picks the bit of the colour word.
lc::ErrCode ColorFlagQuery(CMDCONTEXT* c, std::uint16_t mask)
{
    PrintCmdSettings s;
    if (lc::ErrCode err = OpenForQuery(c, &s); err != lc::kNoErr)
        return err;
    PrintReply reply(c);
    reply.Short(Bit(s.words.color, mask));
    return reply.Result();
}

}  // namespace

lc::ErrCode QueryPrintDocument(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    if (lc::ErrCode err = OpenForQuery(c, &s); err != lc::kNoErr)
        return err;
    const PRINTREC& r = s.Record();
    const std::uint16_t job = s.words.job;
    PrintReply reply(c);
    reply.Short(r.copies);
    reply.Short(Bit(job, kJobProgramCopies));
    reply.Short(Bit(job, kJobReverse));
    reply.Short(Bit(s.words.file, kFileOption08));
    // The all-pages bit decides, not the text: ranges still held in the record are not reported
    // while it is set. The temporary string from Field lives until the end of this statement, so
    // its pointer is valid for the call.
    reply.Text((job & kJobAllPages) ? "" : Field(r.pageRanges, sizeof r.pageRanges).c_str());
    reply.Short(Bit(job, kJobOption800));
    const std::uint16_t sides = job & (kJobOddPages | kJobEvenPages);
    // Only a single bit set means a restriction. Both bits, or neither, answer 0.
    reply.Short(sides == kJobEvenPages ? 1 : sides == kJobOddPages ? 2 : 0);
    reply.Short(Bit(s.words.color, kColorOption10));
    reply.Short(Bit(job, kJobBookList));
    // Stored the other way round from the answer: a clear bit gives 1. A target that is not
    // PostScript answers 0 whatever the bit holds.
    reply.Short(s.PostScriptTarget() ? 1 - Bit(job, kJobOption400) : 0);
    reply.Short(Bit(job, kJobOption8000));
    reply.Short(Bit(s.words.file, kFileSpreads));
    reply.Short(Bit(s.words.file, kFileOption80));
    return reply.Result();
}

lc::ErrCode QueryPrintScaling(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    if (lc::ErrCode err = OpenForQuery(c, &s); err != lc::kNoErr)
        return err;
    PrintReply reply(c);
    // A null context takes id 0, which matches neither small form and so leads to the general
    // answer.
    const std::int16_t id = c ? c->row.id : 0;
    if (id == kQueryPrintScalingFileBits) {
        // Packs two flags into one number from 0 to 3: the code page option is worth 1, the 0x800
        // option 2, so both set give 3.
        reply.Short(Bit(s.words.file, kFileCodePageOption) | (Bit(s.words.file, kFileOption800) << 1));
        return reply.Result();
    }
    if (id == kQueryPrintScalingByte) {
        reply.Short(s.Record().reserved516[kScalingByteAt]);
        return reply.Result();
    }
    PutScaling(s, &reply);
    reply.Short(SidesValue(s.words.job));
    reply.Short(MarksValue(s));
    reply.Short(Bit(s.words.output, kOutputPageInfo));
    reply.Short(TilingValue(s.words.job));
    reply.Long(s.Record().tileOverlap);
    return reply.Result();
}

lc::ErrCode QueryPrintOptions(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    if (lc::ErrCode err = OpenForQuery(c, &s); err != lc::kNoErr)
        return err;
    const std::uint16_t file = s.words.file;
    PrintReply reply(c);
    // The two bits are stored inverted, so stored 3 answers 0 and stored 0 answers 3.
    reply.Short(3 - ((file & kFileImageModeMask) >> 4));
    reply.Short(MarksValue(s));
    reply.Short(Bit(s.words.output, kOutputPageInfo));
    reply.Short(Bit(file, kFileOption40));
    // The output word's bit wins: when it is set, the file word's 0x400 option is not looked at.
    const int low = (s.words.output & kOutputOption1000) ? 1 : (file & kFileOption400) ? 2 : 0;
    // Two fields share one number: the low part is 0 to 2, and the top three bits of the file word
    // count in fours. With low 2 and top bits 010 the answer is 2 + 4 * 2 = 10; division by 4 and
    // its remainder separate them again.
    reply.Short(low + 4 * ((file >> 13) & 7));
    // This position has no value to report; -2 holds the place so that the later values stay where
    // they belong.
    reply.Short(-2);
    reply.Short(Bit(s.words.color, kColorOption08));
    reply.Short(FileValue(s));
    reply.Short(Bit(s.words.color, kColorOption40));
    reply.Short(-2);
    return reply.Result();
}

lc::ErrCode QueryPrintSeparations(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    if (lc::ErrCode err = OpenForQuery(c, &s); err != lc::kNoErr)
        return err;
    const std::uint16_t out = s.words.output;
    const bool ps = s.PostScriptTarget();
    PrintReply reply(c);
    // Composite is the stored sense, so the answer is turned round: 1 means separations.
    reply.Short(1 - Bit(out, kOutputComposite));
    reply.Short(1 - Bit(out, kOutputCompositeOption));
    reply.Short(Bit(out, kOutputOption80));
    // The fourth value comes from a different word by target: the output word for PostScript, the
    // job word otherwise. The next two values and the last one have no counterpart without
    // PostScript and answer -2.
    reply.Short(ps ? Bit(out, kOutputOption8) : Bit(s.words.job, kJobOption40));
    reply.Short(ps ? Bit(out, kOutputOption4) : -2);
    reply.Short(ps ? Bit(s.words.color, kColorOption04) : -2);
    // A screen set is named only for PostScript separations. Otherwise an empty text keeps the
    // position filled.
    reply.Text(ps && !(out & kOutputComposite) ? s.Options().GetScreenSetName().c_str() : "");
    reply.Short(ps ? Bit(s.words.color, kColorOption200) : -2);
    return reply.Result();
}

lc::ErrCode QueryPrintPaper(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    if (lc::ErrCode err = OpenForQuery(c, &s); err != lc::kNoErr)
        return err;
    const PRINTREC& r = s.Record();
    const bool custom = (s.words.color & kColorCustomPaper) != 0;
    PrintReply reply(c);
    // The custom paper bit of the colour word overrides the paper the options would name. The
    // sizes and offsets below are sent in either case, so a reader must look at this name to know
    // whether they apply.
    reply.Text(custom ? lc::ResText(kCustomPaperString).c_str() : s.Options().GetPaperName(true).c_str());
    reply.Text(s.Options().GetInputSlotName().c_str());
    reply.Long(r.customWidth);
    reply.Long(r.customHeight);
    reply.Long(r.customHeightOffset);
    reply.Long(r.customWidthOffset);
    // Unlike the sizes, the transverse value is withheld as -2 when the paper is not custom.
    reply.Short(custom ? r.customTransverse : -2);
    reply.Short(Bit(s.words.output, kOutputOption2));
    reply.Short(TilingValue(s.words.job));
    reply.Long(r.tileOverlap);
    PutScaling(s, &reply);
    reply.Short(SidesValue(s.words.job));
    return reply.Result();
}

lc::ErrCode QueryPaperList(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    if (lc::ErrCode err = OpenForQuery(c, &s); err != lc::kNoErr)
        return err;
    // The paper names come from the description's choices, so a target that is not PostScript
    // fails here, before a reply is started.
    if (!s.PostScriptTarget())
        return kErrCmdFailed;
    const std::uint16_t count = s.Options().CountPaperChoices();
    const bool custom = (s.Options().Caps().capFlags & kCapCustomPage) != 0;
    PrintReply reply(c);
    // Counts the custom entry together with the choices: 5 choices and a printer that takes custom
    // pages give 6 texts, the custom name first.
    reply.Short(count + (custom ? 1 : 0));
    if (custom)
        reply.Text(lc::ResText(kCustomPaperString).c_str());
    for (std::uint16_t i = 0; i < count; ++i)
        reply.Text(s.Options().GetPaperChoice(i, true).c_str());
    return reply.Result();
}

lc::ErrCode QuerySourceList(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    if (lc::ErrCode err = OpenForQuery(c, &s); err != lc::kNoErr)
        return err;
    if (!s.PostScriptTarget())
        return kErrCmdFailed;
    const std::uint32_t caps = s.Options().Caps().capFlags;
    const bool manual = (caps & kCapManualFeed) != 0;
    const std::uint16_t count = s.Options().CountInputSlotChoices();
    PrintReply reply(c);
    // Must equal the number of texts sent below. Manual feed with no slots gives 0 + 1 + 1 = 2
    // (manual feed, default source); three slots without manual feed give 3.
    reply.Short(count + (manual ? 1 : 0) + (count == 0 ? 1 : 0));
    if (manual)
        reply.Text(lc::ResText(kManualFeedSlotString).c_str());
    // The names the paper command takes for the source: without slots of its own the
    // description's one source goes by the default source's name.
    if (count == 0)
        reply.Text(lc::ResText((caps & kCapCustomPage) ? kDefaultSourceCustomString
                                                       : kDefaultSourceString)
                       .c_str());
    for (std::uint16_t i = 0; i < count; ++i)
        reply.Text(s.Options().GetInputSlotChoice(i).c_str());
    return reply.Result();
}

lc::ErrCode QueryResolutionList(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    if (lc::ErrCode err = OpenForQuery(c, &s); err != lc::kNoErr)
        return err;
    if (!s.PostScriptTarget())
        return kErrCmdFailed;
    // The screen sets the separations command takes by name; composite output, or a
    // description without sets, offers the printer's own screen and a typed one.
    const std::uint16_t count = s.Options().CountScreenSets();
    PrintReply reply(c);
    // Composite output takes this branch even when the description has screen sets, so the two
    // fixed entries replace the list rather than add to it.
    if (count == 0 || (s.words.output & kOutputComposite) != 0) {
        reply.Short(2);
        reply.Text(lc::ResText(kScreenDefaultString).c_str());
        reply.Text(lc::ResText(kScreenTypedString).c_str());
        return reply.Result();
    }
    reply.Short(count);
    for (std::uint16_t n = 0; n < count; ++n)
        reply.Text(s.Options().GetScreenSetLabel(n).c_str());
    return reply.Result();
}

lc::ErrCode QueryPrinterDevice(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    if (lc::ErrCode err = OpenForQuery(c, &s); err != lc::kNoErr)
        return err;
    const PRINTERDEV& device = s.Options().Device();
    // An empty driver name is taken as no usable printer, and the query fails rather than answer
    // three empty texts.
    if (device.driver[0] == '\0')
        return kErrCmdFailed;
    PrintReply reply(c);
    reply.Text(Field(device.device, sizeof device.device).c_str());
    reply.Text(Field(device.driver, sizeof device.driver).c_str());
    reply.Text(Field(device.port, sizeof device.port).c_str());
    return reply.Result();
}

lc::ErrCode QueryPrintCapabilities(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    if (lc::ErrCode err = OpenForQuery(c, &s); err != lc::kNoErr)
        return err;
    const std::uint32_t caps = s.Options().Caps().capFlags;
    PrintReply reply(c);
    // The order in these braces is the order of the answers; a new capability put in the middle
    // would shift those after it, including the book list value.
    for (const std::uint32_t bit : {kCapManualFeed, kCapCustomPage, kCapDuplex, kCapColor, kCapOption200})
        reply.Short((caps & bit) ? 1 : 0);
    reply.Short(s.HasBookList() ? 1 : 0);
    return reply.Result();
}

lc::ErrCode QueryPPDList(CMDCONTEXT* c)
{
    // The catalogue has to be there before it is counted or its entries are fetched.
    EnsurePPDCatalogue(false);
    const int count = PPDCatalogueCount();
    PrintReply reply(c);
    // A count below zero is answered as 0, and the loop below then sends no text either.
    reply.Short(count > 0 ? count : 0);
    for (int i = 0; i < count; ++i)
        if (const PPDCATENTRY* entry = GetPPDEntry(i))
            reply.Text(Field(PPDDisplayByFileName() ? entry->fileName : entry->nickName,
                             sizeof entry->nickName).c_str());
    return reply.Result();
}

lc::ErrCode QueryPSTarget(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    if (lc::ErrCode err = OpenForQuery(c, &s); err != lc::kNoErr)
        return err;
    PrintReply reply(c);
    reply.Short(s.PostScriptTarget() ? 1 : 0);
    return reply.Result();
}

lc::ErrCode QueryColorModelName(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    if (lc::ErrCode err = OpenForQuery(c, &s); err != lc::kNoErr)
        return err;
    std::string name;
    // The model number is in bits 12 and 13 of the colour word: 0x2000 gives 2. The mask limits it
    // to 0 to 3 whatever the higher bits hold.
    auto model = static_cast<std::int16_t>((s.words.color >> 12) & 3);
    // Called with an empty name and the stored number, so that the number decides and the name is
    // filled in. A number that yields no name fails the query.
    if (ColorModelName(&name, &model) != lc::kNoErr)
        return kErrCmdFailed;
    PrintReply reply(c);
    reply.Text(name.c_str());
    return reply.Result();
}

lc::ErrCode QueryPrintColorFlag400(CMDCONTEXT* c) { return ColorFlagQuery(c, kColorOption400); }
lc::ErrCode QueryPrintColorFlag800(CMDCONTEXT* c) { return ColorFlagQuery(c, kColorOption800); }

lc::ErrCode QueryPrinterList(CMDCONTEXT* c)
{
    // Reads the installed printers alone and opens no publication settings, unlike
    // QueryPrinterNames.
    const InstalledPrinters printers = ListInstalledPrinters();
    PrintReply reply(c);
    reply.Short(static_cast<std::int32_t>(printers.texts.size()));
    for (const std::string& text : printers.texts)
        reply.Text(text.c_str());
    return reply.Result();
}

lc::ErrCode QueryPrinterNames(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    if (lc::ErrCode err = OpenForQuery(c, &s); err != lc::kNoErr)
        return err;
    int current = 0;
    const InstalledPrinters printers = ListInstalledPrinters(&s.Options().Device(), &current);
    PrintReply reply(c);
    // The position is checked at both ends before it is used as an index, so a target that is not
    // among the installed printers answers an empty name.
    const bool known = current >= 0 && static_cast<std::size_t>(current) < printers.texts.size();
    reply.Text(known ? printers.texts[static_cast<std::size_t>(current)].c_str() : "");
    reply.Text(s.PostScriptTarget() ? Field(s.Record().ppdName, sizeof s.Record().ppdName).c_str() : "");
    return reply.Result();
}

lc::ErrCode QueryTrapSettings(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    if (lc::ErrCode err = OpenForQuery(c, &s); err != lc::kNoErr)
        return err;
    // The values are read from the publication itself, not from the working copy; opening the copy
    // serves here as the check that ends the query early on an error.
    const DEFAULTSREC& settings = CurrentPub().settings;
    PrintReply reply(c);
    reply.Short(Bit(settings.inkOptions, kInkOption01));
    reply.Long(settings.inkValue2308);
    reply.Long(settings.inkValue2312);
    for (int k = 0; k < 3; ++k)
        reply.Short(settings.inkWords[k]);
    reply.Short(Bit(settings.inkOptions, kInkOption02));
    return reply.Result();
}

lc::ErrCode QueryTrapSettings2(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    if (lc::ErrCode err = OpenForQuery(c, &s); err != lc::kNoErr)
        return err;
    const DEFAULTSREC& settings = CurrentPub().settings;
    PrintReply reply(c);
    // Carries on where QueryTrapSettings stops: that one sends words 0 to 2, this one words 3 and
    // 4.
    reply.Short(settings.inkWords[3]);
    reply.Short(Bit(settings.inkOptions, kInkOverprintText));
    reply.Short(settings.inkWords[4]);
    reply.Short(Bit(settings.inkOptions, kInkOverprintStrokes));
    reply.Short(Bit(settings.inkOptions, kInkOverprintFills));
    return reply.Result();
}
