/*
 * Writes the frame of a PostScript job around its pages: job control, DSC header, setup, the start
 * and end of each page, and the trailer. BeginPSJob comes first, then BeginPSPage and EndPSPage
 * for each page, then EndPSJob; the file writers at the end wrap these in opening and closing the
 * channel. What must last between the calls sits in one static JobState, so one job runs at a
 * time. The steps are chained on `err`, so after a failure the later steps are passed over and
 * that code is returned. What the header or a page start announces as "(atend)" is settled in the
 * trailers, so the conditions on both sides must stay in step.
 */
#include "postscript/PSJob.h"

#include "postscript/GraphicRenderer.h"
#include "postscript/PSChannel.h"
#include "postscript/PSColorState.h"
#include "postscript/PSFeatures.h"
#include "postscript/PSFontResources.h"
#include "postscript/PSFontText.h"
#include "postscript/PSImages.h"
#include "postscript/PSInkUsage.h"
#include "postscript/PSPlates.h"
#include "postscript/PSText.h"
#include "postscript/PageDispatch.h"
#include "postscript/PlateScan.h"
#include "postscript/Procsets.h"
#include "postscript/SaveLevels.h"

#include "compose/LineOutput.h"

#include "store/services/PluginServices.h"

#include "platform/plugmgr/EventDispatch.h"
#include "platform/win/Files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr std::int16_t kPPDModelName = 1;
constexpr std::int16_t kPPDFreeVM = 3;
constexpr std::int16_t kPPDVMOption = 4;
constexpr std::int16_t kPPDProtocols = 44;
constexpr std::int16_t kPPDJCLEnd = 49;
constexpr std::int16_t kPPDJCLToPSInterpreter = 50;
constexpr std::uint16_t kJobWrapped = kJobBookList;      // jobFlags 0x0200: a save of its own
constexpr std::uint16_t kJobWide = kJobOption8000;       // wide orientation

// Reset when a job begins and again when it ends, so nothing of one job reaches the next.
struct JobState {
    std::uint16_t pages = 0;
    bool wrapped = false;          // the job save was written
    bool atendPages = false;       // the header said "%%Pages: (atend)"
    std::uint32_t pageLevel = 0;   // the open page level (independent pages); 0 none
};

JobState& State()
{
    static JobState state;
    return state;
}

PSJobEnvironment& Environment()
{
    static PSJobEnvironment environment;
    return environment;
}

// The mode bits count only when the output goes to a file. For a printer this is 0 whatever the
// bits hold, so a test for mode 2 or 4 also says that the job goes to a file.
std::uint16_t FileMode(const PRINTREC& r)
{
    return (r.fileFlags & kFileToFile) != 0 ? static_cast<std::uint16_t>(r.fileFlags & kFileModeMask)
                                            : 0;
}

bool IsComposite(const PRINTREC& r) { return (r.outputFlags & kOutputComposite) != 0; }

// Null stands alike for no printer description, a missing entry and an empty text, so callers have
// one thing to test.
const char* CodeOf(PPDView ppd, std::int16_t id)
{
    PPDVALUE value{};
    if (!ppd.base || GetPPDValue(ppd, id, 0, &value) != lc::kNoErr)
        return nullptr;
    const char* code = PPDString(ppd, value.value);
    return code && *code ? code : nullptr;
}

// "<keyword> <text>" with the text as DSC text, the line kept within the DSC line length.
lc::ErrCode WriteTextComment(const char* keyword, std::string_view text, std::size_t lineLimit)
{
    std::string line(keyword);
    line.push_back(' ');
    // The text gets the room the keyword and its blank leave: "%%For: " takes 7 characters of the
    // limit. The comparison keeps the unsigned subtraction from wrapping round to a huge number
    // when the keyword alone fills the line.
    AppendDSCText(text, &line, lineLimit > line.size() ? lineLimit - line.size() : 0);
    line.push_back('\n');
    return WritePSText(line);
}

// A name function set in the environment replaces the Windows one altogether: when it fails the
// name is empty, and the Windows account is not asked instead.
void UserName(char* out, std::size_t size)
{
    out[0] = '\0';
    if (Environment().userName) {
        if (!Environment().userName(out, size))
            out[0] = '\0';
        return;
    }
    DWORD length = static_cast<DWORD>(size);
    if (!GetUserNameA(out, &length))
        out[0] = '\0';
}

std::string UserOrUnknown()
{
    char name[257];
    UserName(name, sizeof name);
    return name[0] ? name : "unknown";
}

const char* Creator(std::int16_t codePage)
{
    switch (codePage) {
    case 1: return "Leafcraft 6.5J";
    case 2: case 25: return "Leafcraft 6.5C";
    case 3: return "Leafcraft 6.5K";
    default: return "Leafcraft 6.5";
    }
}

// Looks for the memory in three places. The first chosen feature whose choice is listed under the
// memory option with a positive number wins, then the printer description's own free memory, then
// a fixed 250000. strtol gives 0 for text that does not start with a number, so such an entry is
// passed over like a missing one; "4000000" is taken as 4000000 bytes.
std::uint32_t PrinterMemory(const PostScriptJob& job)
{
    for (const FEATURESEL& sel : job.features) {
        // Keyword and choice are fixed fields that may be full with no terminator, hence the
        // bounded lengths.
        const std::string keyword(sel.keyword, strnlen(sel.keyword, sizeof sel.keyword));
        const std::int16_t id = FindPPDOptionId(job.ppd, keyword.c_str());
        if (id < 0 || GetPPDKeywordKind(job.ppd, id) != 2)
            continue;
        const std::string choice(sel.choice, strnlen(sel.choice, sizeof sel.choice));
        PPDVALUE value{};
        if (FindPPDChoice(job.ppd, kPPDVMOption, false, choice.c_str(), &value) == lc::kNoErr)
            if (const char* text = PPDString(job.ppd, value.value))
                if (const long bytes = std::strtol(text, nullptr, 10); bytes > 0)
                    return static_cast<std::uint32_t>(bytes);
    }
    if (const char* text = CodeOf(job.ppd, kPPDFreeVM))
        if (const long bytes = std::strtol(text, nullptr, 10); bytes > 0)
            return static_cast<std::uint32_t>(bytes);
    return 250000;
}

bool IsRotatedOutput(const PRINTREC& r)
{
    // The wide flag turns the output only in mode 0, that is for a printer or a plain file; the
    // other file modes keep the page upright.
    return (r.jobFlags & kJobWide) != 0 && FileMode(r) == 0;
}

lc::ErrCode WriteJobName(const PostScriptJob& job)
{
    // The string on a line of its own, kept within the line length of the conventions.
    std::string name;
    // The user name may take half the line at most, so a long one cannot crowd out the document.
    // The file name gets the rest, less 2 for the parentheses: with a limit of 200, a user name of
    // 100 and the 12 characters between them, 86 are left.
    AppendPSStringText(UserOrUnknown(), &name, kDSCLineLimit / 2);
    name += "; document: ";
    AppendPSStringText(job.file ? job.file : (job.title ? job.title : ""), &name,
                       kDSCLineLimit - 2 - name.size());
    // The string is pushed first, on its own line, so it lies below the dictionary and the key. "3
    // -1 roll" brings it to the top, giving the order dictionary, key, value that put expects.
    return PSPrintf("PPDSetup{\n(%s)\n%s\n}PPDCleanup\n", name.c_str(),
                    "statusdict /jobname 3 -1 roll put");
}

// The section events of the job.
constexpr std::int32_t kEventComments = 103;
constexpr std::int32_t kEventBeginSetup = 106;
constexpr std::int32_t kEventEndSetup = 107;
constexpr std::int32_t kEventPage = 108;
constexpr std::int32_t kEventBeginPageSetup = 109;
constexpr std::int32_t kEventEndPageSetup = 110;
constexpr std::int32_t kEventPageRestored = 113;
constexpr std::int32_t kEventPageTrailer = 114;
constexpr std::int32_t kEventTrailer = 117;
constexpr std::int32_t kEventEnd = 118;

// The running job's channel, printer memory and save levels, as the section events offer them.
class JobChannel final : public PostScriptChannel {
public:
    lc::ErrCode WriteRaw(const char* data, std::size_t length) override
    {
        return WritePSData(data, length);
    }
    std::int32_t FreePrinterMemory() override
    {
        // The free memory is unsigned and the answer signed. Without the cap, 3000000000 would
        // come out negative; with it the answer is 2147483647.
        return static_cast<std::int32_t>(std::min<std::uint32_t>(GetFreeVM(), INT32_MAX));
    }
    void ReservePrinterMemory(std::int32_t bytes) override
    {
        // A count of 0 or less is ignored: cast to unsigned, -1 would charge more than four
        // thousand million bytes.
        if (bytes > 0)
            ChargeVM(static_cast<std::uint32_t>(bytes));
    }
    lc::ErrCode OpenSaveLevel(std::int32_t bytes, std::int16_t mark) override
    {
        std::uint32_t id = 0;
        // The leading :: is needed, because inside the class the plain name finds this method and
        // not the free function. The level's id is not kept, as CloseSaveLevel finds the level by
        // its mark.
        const lc::ErrCode err = ::OpenSaveLevel(&id, static_cast<std::uint32_t>(mark));
        // Memory is charged only once the level is open, so a failed opening costs nothing.
        if (err == lc::kNoErr && bytes > 0)
            ChargeVM(static_cast<std::uint32_t>(bytes));
        return err;
    }
    lc::ErrCode CloseSaveLevel(std::int16_t mark) override
    {
        return CloseSaveLevelOfKind(static_cast<std::uint32_t>(mark));
    }
};

JobChannel& TheJobChannel()
{
    static JobChannel channel;
    return channel;
}

}  // namespace

lc::ErrCode SendPSSection(std::int32_t event, void* data)
{
    // Without the plug-ins' table (a job outside the program) the event goes out all the same,
    // and no Addition can write.
    const PluginServices* plugins = nullptr;
    const std::int32_t answer = GetServices(&plugins) == lc::kNoErr
                                    ? plugins->sendPostScriptSection(event, data, &TheJobChannel())
                                    : LCSetupAndDispatchEvent(event, data);
    // Only the low 16 bits of the answer are the error code; an answer of 0x00010005 is returned
    // as 5.
    return static_cast<lc::ErrCode>(static_cast<std::uint32_t>(answer) & 0xFFFFu);
}

void ForgetAdditionResources()
{
    // Reading a name takes it off the list, so reading until null clears what an earlier job left
    // behind.
    const PluginServices* plugins = nullptr;
    if (GetServices(&plugins) == lc::kNoErr)
        while (plugins->nextPostScriptResourceName()) {
        }
}

// Adds to a resource list that others may have begun. While `*first` is true the name goes on the
// keyword's own line after a blank, afterwards on a "%%+" line; the flag is cleared here, so the
// next writer of the same list carries on correctly. Without the plug-ins' table there are no
// names, which is no error.
lc::ErrCode WriteAdditionResources(bool* first)
{
    const PluginServices* plugins = nullptr;
    if (GetServices(&plugins) != lc::kNoErr)
        return lc::kNoErr;
    lc::ErrCode err = lc::kNoErr;
    while (const char* name = plugins->nextPostScriptResourceName()) {
        if (err != lc::kNoErr)
            continue;   // read to the end all the same, which forgets them
        std::string line(*first ? " " : "%%+ ");
        AppendDSCText(name, &line, kDSCLineLimit - line.size());
        line.push_back('\n');
        err = WritePSText(line);
        *first = false;
    }
    return err;
}

bool IsEpsOutput(const PRINTREC& record) { return FileMode(record) == 2; }

bool IsCompositeNotToFile(const PRINTREC& r)
{
    return IsComposite(r) && (r.fileFlags & kFileToFile) == 0;
}
// Mode 4 shares the save depth and the shorter setup of EPS, but not its first header line, and
// its header does announce a page count.
bool IsEpsLikeOutput(const PRINTREC& record)
{
    return FileMode(record) == 2 || FileMode(record) == 4;
}

void SetPSJobEnvironment(const PSJobEnvironment& environment) { Environment() = environment; }

// Goes back to 0 when the job ends, so a caller that wants the count must read it before EndPSJob.
std::uint16_t PSPageCount() { return State().pages; }

void FormatPSDate(std::time_t when, char out[64])
{
    std::tm local{};
    localtime_r(&when, &local);
    // The month counts from 0 and the year from 1900, so both are shifted. Minutes and seconds are
    // written digit by digit to keep their leading zero: minute 5 comes out as 05, while hour 9
    // stays 9.
    std::snprintf(out, 64, " %d-%d-%d, %d:%d%d:%d%d", local.tm_mon + 1, local.tm_mday,
                  local.tm_year + 1900, local.tm_hour, local.tm_min / 10, local.tm_min % 10,
                  local.tm_sec / 10, local.tm_sec % 10);
}

// The start takes the first of three ways that applies: the printer description's own job control
// code, the PJL line when its protocols name PJL, or the end-of-job byte. A description that lists
// protocols without PJL gets nothing, not even the byte.
lc::ErrCode WriteJobControl(const PostScriptJob& job, bool start, bool toFile)
{
    const PPDView ppd = job.ppd;
    if (start) {
        if (const char* begin = CodeOf(ppd, kPPDJCLBegin)) {
            if (lc::ErrCode err = WritePSText(begin); err != lc::kNoErr)
                return err;
            // The options belong between the opening code and the one that enters PostScript;
            // after that the printer would read them as program text.
            if (lc::ErrCode err = WriteJobControlOptions(ppd, job.features); err != lc::kNoErr)
                return err;
            if (const char* enter = CodeOf(ppd, kPPDJCLToPSInterpreter))
                return WritePSText(enter);
            return lc::kNoErr;
        }
        if (const char* protocols = CodeOf(ppd, kPPDProtocols))
            return std::strstr(protocols, "PJL")
                       ? PSPrintf("%s\n", "\x1b%-12345X@PJL ENTER LANGUAGE = POSTSCRIPT")
                       : lc::kNoErr;
        if (toFile)
            return lc::kNoErr;   // the end-of-job byte is for a printer's port, not for a file
        static constexpr std::uint8_t kEndOfJob = 4;
        return SendPSBlockDirect(&kEndOfJob, 1);
    }
    if (const char* end = CodeOf(ppd, kPPDJCLEnd))
        return WritePSText(end);
    if (const char* protocols = CodeOf(ppd, kPPDProtocols); protocols && std::strstr(protocols, "PJL"))
        return WritePSText("\x1b%-12345X");
    return lc::kNoErr;
}

// Reads job.record and job.caps without a test, so both must be set; BeginPSJob makes sure of it
// before the call.
lc::ErrCode WriteDSCHeader(const PostScriptJob& job)
{
    const PRINTREC& r = *job.record;
    const PRINTERCAPS& caps = *job.caps;
    const bool eps = IsEpsOutput(r);
    // DSC keywords are passed as arguments throughout, because in the format itself "%%" would
    // print as a single sign.
    lc::ErrCode err = PSPrintf("%s\n", eps ? "%!PS-Adobe-3.0 EPSF-3.0" : "%!PS-Adobe-3.0");
    if (err == lc::kNoErr)
        err = WriteTextComment("%%Title:", job.file ? job.file : (job.title ? job.title : ""),
                               kDSCLineLimit);
    if (err == lc::kNoErr)
        err = PSPrintf("%s %s\n", "%%Creator:", Creator(job.codePage));
    if (err == lc::kNoErr) {
        char date[64];
        FormatPSDate(Environment().now ? Environment().now() : std::time(nullptr), date);
        err = PSPrintf("%s %s\n", "%%CreationDate:", date);
    }
    if (err == lc::kNoErr)
        err = WriteTextComment("%%For:", UserOrUnknown(), kDSCLineLimit);
    if (err == lc::kNoErr && !eps) {
        // Records the promise, so that EndPSJob writes the count. An EPS makes none and gets no
        // count in its trailer.
        State().atendPages = true;
        const char* order = "Special";
        if ((r.colorFlags & kColorOption10) != 0) {
            const bool reverse = (r.jobFlags & kJobReverse) != 0;
            const bool normal = (caps.capFlags & kCapNormalOrder) != 0;
            // Ascending when exactly one of the two holds: a reversed job, or a printer that has
            // the normal order flag. A plain job on such a printer is "Ascend", the same job
            // reversed is "Descend". Without the colour option the order stays "Special", which in
            // DSC means the pages must not be rearranged.
            order = reverse != normal ? "Ascend" : "Descend";
        }
        err = PSPrintf("%s %s\n%s %s\n", "%%Pages:", "(atend)", "%%PageOrder:", order);
    }
    if (err == lc::kNoErr) {
        // Limited to 0 before it becomes unsigned; a frame with its right edge left of its left
        // one would otherwise be enormously wide.
        const std::uint32_t frameWidth = static_cast<std::uint32_t>(
            std::max(0, job.frame[2] - job.frame[0]));
        const std::uint32_t frameHeight = static_cast<std::uint32_t>(
            std::max(0, job.frame[3] - job.frame[1]));
        // Measures are twentieths of a point. For spreads the box runs from half a frame width
        // left of the origin to three halves right of it: a frame of 24480 by 15840 has a half of
        // 12240 and gives -612 0 1836 792. The minus sign stands in the format, since the number
        // is unsigned.
        if (FileMode(r) == 4 && (r.fileFlags & kFileSpreads) != 0) {
            const std::uint32_t half = frameWidth / 2;
            err = PSPrintf("%s -%u %u %u %u\n%s -%g %g %g %g\n", "%%BoundingBox:", half / 20, 0,
                           3 * half / 20, frameHeight / 20, "%%ORRBoundingBox:", half * 0.05, 0.0,
                           3 * half * 0.05, frameHeight * 0.05);
        } else {
            // EPS and mode 4 describe the frame, other output the whole sheet. The first box is
            // cut to whole points and the second keeps the fraction: a width of 11906 gives 595
            // and 595.3.
            const bool frame = eps || FileMode(r) == 4;
            const std::uint32_t w = frame ? frameWidth : caps.paperWidth;
            const std::uint32_t h = frame ? frameHeight : caps.paperHeight;
            err = PSPrintf("%s %u %u %lu %lu\n%s %g %g %g %g\n", "%%BoundingBox:", 0, 0, w / 20,
                           h / 20, "%%ORRBoundingBox:", 0.0, 0.0, w * 0.05, h * 0.05);
        }
    }
    if (err == lc::kNoErr)
        err = PSPrintf("%s %s\n%s %s\n", "%%DocumentNeededResources:", "(atend)",
                       "%%DocumentSuppliedResources:", "(atend)");
    // The same test decides in WritePSColorComments which lists the job trailer holds, so a change
    // here needs one there.
    if (err == lc::kNoErr && !IsCompositeNotToFile(r))
        err = PSPrintf("%s %s\n", "%%CMYKCustomColor:", "(atend)");
    if (err == lc::kNoErr)
        err = PSPrintf("%s %s\n", "%%DocumentCustomColors:", "(atend)");
    if (err == lc::kNoErr && !IsCompositeNotToFile(r))
        err = PSPrintf("%s %s\n%s %s\n%s %s\n", "%%DocumentProcessColors:", "(atend)",
                       "%VLMDocumentInks:", "(atend)", "%VLMDocumentMultiInkColors:", "(atend)");
    if (err == lc::kNoErr && FileMode(r) != 2 && FileMode(r) != 6)
        if (const char* model = CodeOf(job.ppd, kPPDModelName)) {
            std::string inside;
            AppendPSStringText(model, &inside, 200);
            err = PSPrintf("%s () (%s)\n", "%%DocumentPrinterRequired:", inside.c_str());
        }
    if (err == lc::kNoErr && job.file)
        err = WriteTextComment("%ORROriginalFile:", job.file, kDSCLineLimit - 1);
    if (err == lc::kNoErr && IsPrinterSeparations(r))
        err = PSPrintf("%s %s\n", "%%LanguageLevel:", "2");
    // Unlike the events at the start of a page, this answer counts: an error from it stops the
    // job.
    if (err == lc::kNoErr)
        err = SendPSSection(kEventComments);
    if (err == lc::kNoErr)
        err = PSPrintf("%s\n", "%%EndComments");
    return err;
}

// `*mustEnd` tells the caller whether EndPSJob is owed. It stays false while only the header has
// been tried and turns true once the save levels exist, so a later failure still has to be
// followed by EndPSJob to release them and the fonts.
lc::ErrCode BeginPSJob(const PostScriptJob& job, bool* mustEnd)
{
    *mustEnd = false;
    State() = JobState{};
    ClearPSInkUsage(true);
    ForgetAdditionResources();
    if (!job.record || !job.caps)
        return kErrNoPrinterDescription;
    SetPSImageLevel((job.caps->capFlags & kCapLevel2) != 0 ? 2 : 1);
    const PRINTREC& r = *job.record;
    const bool epsLike = IsEpsLikeOutput(r);
    if (lc::ErrCode err = WriteDSCHeader(job); err != lc::kNoErr)
        return err;
    // The depth of nested levels is smaller or larger by kind of output, and the printer memory
    // found here is the budget that later charges come out of.
    InitSaveLevels(PrinterMemory(job), epsLike ? kSaveDepthEps : kSaveDepthJob, FileMode(r) == 4);
    SetSaveLevelPage(0);
    *mustEnd = true;
    // Whatever code the fonts fail with, the caller sees kErrNoJobMemory.
    if (BeginJobFonts(job) != lc::kNoErr)
        return kErrNoJobMemory;
    // The line output's text runs come to the job's text writer until its end.
    SetPSTextCodePage(job.codePage);
    InstallPSTextWriter();
    lc::ErrCode err = lc::kNoErr;
    if (!epsLike && (r.jobFlags & kJobWrapped) != 0) {
        // Saved before the patch file, the prolog and the setup are written, so the restore in the
        // trailer takes back what they define. The flag is what makes EndPSJob write that restore.
        State().wrapped = true;
        err = PSPrintf("userdict /LCpub` save put\n");
    }
    if (err == lc::kNoErr && !epsLike)
        err = WritePatchFile(job.ppd);
    char driverDict[65] = {};
    // Placed illustrations read their procsets from the same folder.
    SetGraphicProcsetFolder(job.prologFolder ? job.prologFolder : "");
    // Fills driverDict as well; when it is still empty afterwards, no driver dictionary is begun
    // below.
    if (err == lc::kNoErr)
        err = WritePSProlog(r, job.prologFolder, driverDict);
    if (err == lc::kNoErr)
        err = PSPrintf("%s\n", "%%BeginSetup");
    if (err == lc::kNoErr)
        err = SendPSSection(kEventBeginSetup);
    if (err == lc::kNoErr && driverDict[0] != '\0')
        err = WriteProcsetBegin(kDictDriver);
    if (err == lc::kNoErr)
        err = WriteProcsetBegin(kDictImage);
    if (err == lc::kNoErr)
        err = WriteProcsetBegin(kDictMain);
    // An EPS ends up inside another job's page, where a job name, paper features or screens would
    // disturb that job. So everything that sets up the device is left out for EPS-like output.
    if (err == lc::kNoErr && !epsLike) {
        err = WriteJobPatchFiles(job.ppd);
        if (err == lc::kNoErr)
            err = WriteJobName(job);
        if (err == lc::kNoErr)
            err = WritePageFeatures(job.record, *job.caps, job.ppd, job.features, epsLike);
        if (err == lc::kNoErr)
            err = WriteCompositeScreen(r, job.ppd, epsLike);
        if (err == lc::kNoErr && IsPrinterSeparations(r))
            err = WriteSeparationsFeature();
        if (err == lc::kNoErr)
            err = WriteSpotColorSetup(IsComposite(r));
        if (err == lc::kNoErr)
            err = WritePlacedColorDefs();
        if (err == lc::kNoErr)
            err = WritePlateCount(r);
    }
    // 0 for upright output. The same capability picks the T or F that BeginPSPage writes with the
    // paper size, and the two must agree on the direction.
    int angle = 0;
    if (IsRotatedOutput(r))
        angle = (job.caps->capFlags & kCapPlus90) != 0 ? 90 : -90;
    if (err == lc::kNoErr)
        err = PSPrintf("/isWinPS true def\n%d %s\n%s\n%d %s\n", angle, "k1`65", "f1`65",
                       job.codePage, "f1J`65");
    if (err == lc::kNoErr)
        err = PSPrintf("%s %s\n", (job.caps->capFlags & kCapColor) != 0 ? "T" : "F", "v2`65");
    if (err == lc::kNoErr)
        err = SendPSSection(kEventEndSetup);
    if (err == lc::kNoErr)
        err = PSPrintf("%s\n", "%%EndSetup");
    return err;
}

lc::ErrCode BeginPSPage(const PostScriptJob& job, std::int16_t label)
{
    const PRINTREC& r = *job.record;
    JobState& s = State();
    // Counted before anything is written, so the first page is 1. "%%Page:" gives the label the
    // page carries and then this running number; a page labelled 12 that is printed first is "12
    // 1".
    ++s.pages;
    SetSaveLevelPage(s.pages);
    ResetPSColorState();
    BeginPSPlate(job);
    // Clears the page's marks only; the job's go on gathering for its trailer.
    ClearPSInkUsage(false);
    lc::ErrCode err = PSPrintf("%s %u %u\n", "%%Page:", label, s.pages);
    // The page's events cannot stop the job: their answers are not used.
    if (err == lc::kNoErr)
        lc::IgnoreCode(SendPSSection(kEventPage), "cannot stop the job");
    if (err == lc::kNoErr)
        err = WritePlateColorComment(job);
    // EndPSPage repeats this condition to decide on the page trailer. If the two differed, a page
    // could announce colours that no trailer lists.
    const bool pageColors = (IsComposite(r) && !IsEpsOutput(r)) || IsPrinterSeparations(r);
    if (err == lc::kNoErr && pageColors) {
        if (!IsCompositeNotToFile(r))
            err = PSPrintf("%s %s\n", "%%PageProcessColors:", "(atend)");
        if (err == lc::kNoErr)
            err = PSPrintf("%s %s\n", "%%PageCustomColors:", "(atend)");
    }
    if (err == lc::kNoErr)
        err = PSPrintf("%s \n", "%%BeginPageSetup");
    if (err == lc::kNoErr)
        lc::IgnoreCode(SendPSSection(kEventBeginPageSetup), "cannot stop the job");
    if (err == lc::kNoErr && IsPrinterSeparations(r))
        err = WriteSeparationOrder(r);
    if (err == lc::kNoErr)
        err = WritePlateScreens(job);
    if (err == lc::kNoErr)
        err = WritePlateSetup(job);
    // A negative is the transfer functions' (the job's for composite pages, each plate's for
    // separations): a second inversion here would print the page positive.
    if (err == lc::kNoErr)
        err = PSPrintf("%s\n", "j`65");
    if (err == lc::kNoErr)
        lc::IgnoreCode(SendPSSection(kEventEndPageSetup), "cannot stop the job");
    if (err == lc::kNoErr)
        err = PSPrintf("%s \n", "%%EndPageSetup");
    // With the colour option every mode but EPS gets a level for each page, without it only mode 4
    // does.
    const bool independent = (r.colorFlags & kColorOption10) != 0 ? FileMode(r) != 2
                                                                   : FileMode(r) == 4;
    // Opened after the page setup and before the rotation, so closing it takes back the rotation
    // and the page's contents but leaves the setup as it was.
    if (err == lc::kNoErr && independent)
        err = OpenSaveLevel(&s.pageLevel, kSaveKindPage);
    // The paper size goes out in points: 12240 is written as 612.
    if (err == lc::kNoErr && IsRotatedOutput(r))
        err = PSPrintf("%g %g %s %s\n", job.caps->paperWidth * 0.05, job.caps->paperHeight * 0.05,
                       (job.caps->capFlags & kCapPlus90) != 0 ? "T" : "F", "m`65");
    return err;
}

// With `skip` nothing follows showpage: the page level stays open, and neither the events nor the
// colour comments are written.
lc::ErrCode EndPSPage(const PostScriptJob& job, bool skip)
{
    const PRINTREC& r = *job.record;
    lc::ErrCode err = PSPrintf("showpage\n");
    if (err != lc::kNoErr || skip)
        return err;
    JobState& s = State();
    if (s.pageLevel != 0) {
        err = CloseSaveLevel(s.pageLevel);
        // Forgotten even when closing failed, so the same level is not closed twice.
        s.pageLevel = 0;
    }
    if (err == lc::kNoErr)
        lc::IgnoreCode(SendPSSection(kEventPageRestored), "its answer is not used");
    if (err == lc::kNoErr && ((IsComposite(r) && !IsEpsOutput(r)) || IsPrinterSeparations(r))) {
        err = PSPrintf("%s\n", "%%PageTrailer");
        if (err == lc::kNoErr)
            err = WritePSColorComments(r, false);
    }
    if (err == lc::kNoErr)
        err = SendPSSection(kEventPageTrailer);
    return err;
}

// A `result` other than no error means the job broke off: nothing more is written and only the
// state is released. The return value tells of the trailer's own writing, so for a broken job it
// is no error and the caller must keep the first code itself.
lc::ErrCode EndPSJob(const PostScriptJob& job, lc::ErrCode result)
{
    ResetPSTextOutput();
    lc::ErrCode err = lc::kNoErr;
    if (result == lc::kNoErr) {
        const PRINTREC& r = *job.record;
        const JobState& s = State();
        err = PSPrintf("%s\n", "%%Trailer");
        if (err == lc::kNoErr)
            err = SendPSSection(kEventTrailer);
        // Comes before the job's restore further down: PostScript refuses a restore while the
        // dictionary stack still holds dictionaries made after the save.
        if (err == lc::kNoErr)
            err = WriteProcsetEnds();
        if (err == lc::kNoErr && s.atendPages)
            err = PSPrintf("%s %u\n", "%%Pages:", s.pages);
        // The keyword is written without a line end, because the list writers that follow continue
        // on its line.
        if (err == lc::kNoErr)
            err = PSPrintf("%s", "%%DocumentSuppliedResources:");
        if (err == lc::kNoErr)
            err = WriteProcsetList(r);
        if (err == lc::kNoErr)
            err = WriteSuppliedFonts();
        if (err == lc::kNoErr)
            err = PSPrintf("%s", "%%DocumentNeededResources:");
        if (err == lc::kNoErr)
            err = WriteNeededFonts();
        if (err == lc::kNoErr)
            err = WritePSColorComments(r, true);
        if (err == lc::kNoErr && s.wrapped)
            err = PSPrintf("LCpub` restore\n");
        if (err == lc::kNoErr)
            err = SendPSSection(kEventEnd);
        if (err == lc::kNoErr)
            err = PSPrintf("%s\n", "%%EOF");
    }
    // Runs for a finished and a broken job alike.
    UnwindSaveLevels();
    EndJobFonts();
    State() = JobState{};
    return err;
}

namespace {

lc::ErrCode BeginFileJob(const PostScriptJob& job, bool* mustEnd)
{
    *mustEnd = false;
    if (lc::ErrCode err = OpenPSChannel(); err != lc::kNoErr)
        return err;
    *mustEnd = true;   // the channel is open: the end closes it
    bool trailerOwed = false;
    lc::ErrCode err = WriteJobControl(job, true, true);
    if (err == lc::kNoErr)
        err = BeginPSJob(job, &trailerOwed);
    // A start that failed halfway is released at once. Passing its error on keeps EndPSJob from
    // writing a trailer, and the code returned is still that of the start.
    if (err != lc::kNoErr && trailerOwed)
        lc::IgnoreCode(EndPSJob(job, err), "only releases the job's state");
    return err;
}

lc::ErrCode BeginFilePage(const PostScriptJob& job, std::int16_t label)
{
    return BeginPSPage(job, label);
}

lc::ErrCode EndFilePage(const PostScriptJob& job) { return EndPSPage(job, false); }

// On success the order is trailer, closing job control, then the flush, which has to come before
// the channel is closed. The channel is closed whatever the result.
lc::ErrCode EndFileJob(const PostScriptJob& job, lc::ErrCode result)
{
    lc::ErrCode err = lc::kNoErr;
    if (result == lc::kNoErr) {
        err = EndPSJob(job, result);
        if (err == lc::kNoErr)
            err = WriteJobControl(job, false, true);
        if (err == lc::kNoErr)
            err = FlushPSBuffer();
    } else {
        UnwindSaveLevels();
        State() = JobState{};
    }
    ClosePSChannel();
    // The return to the earlier page is made in any case, but its error is reported only when
    // nothing failed before it.
    if (const lc::ErrCode back = ReturnToPageBeforePrinting(); err == lc::kNoErr)
        err = back;
    return err;
}

}  // namespace

const PostScriptWriters& FilePrinterWriters()
{
    // The entries are matched by position, so their order must follow the members of
    // PostScriptWriters. The table is built at the first call and lasts as long as the program, so
    // the reference may be kept.
    static const PostScriptWriters writers{&BeginFileJob,   &BeginFilePage,   &EndFilePage,
                                           &EndFileJob,     &WriteSheetPS,    &ResetPSWarnings,
                                           &PendingPSWarning, &SheetSpotPlates,
                                           &ScanSheetSpotPlates};
    return writers;
}
