/*
 * Keeps track of the fonts of the running job and brings each one into it when first used. One
 * shared state, set up by BeginJobFonts and dropped by EndJobFonts, holds the printer's
 * description, the job's flags, the outlines found on the machine and a packed list of font names.
 * LoadJobFont does the main work: it makes room in the tables and the printer's memory, sends or
 * names the font, records it in the list and gives it a short name. The list is read again by
 * WriteSuppliedFonts and WriteNeededFonts to declare the job's fonts.
 */
#include "postscript/PSFontResources.h"

#include "postscript/PSChannel.h"
#include "postscript/PSFontDownload.h"
#include "postscript/PSFontTables.h"
#include "postscript/PSText.h"
#include "postscript/PageDispatch.h"
#include "postscript/SaveLevels.h"

#include "print/PostScriptJob.h"
#include "print/PrintRecord.h"

#include "platform/win/OutlineFonts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

namespace {

// The header is the count in four columns, the free bytes in five and a blank. The list grows by
// kListGrowth whenever fewer than kListSlack bytes are free.
constexpr std::size_t kListHeader = 10;
constexpr std::size_t kListGrowth = 800;
constexpr std::size_t kListSlack = 80;
constexpr std::uint32_t kCompositeVM = 150000;
constexpr std::uint16_t kFileDownloadDriver = 0x0400;
constexpr std::uint16_t kOutputDownloadType1 = 0x1000;
constexpr std::size_t kCJKOptionOffset = 520;

struct JobFonts {
    PPDView ppd{};
    std::uint16_t fileFlags = 0;
    std::uint16_t outputFlags = 0;
    std::uint8_t cjkOption = 0;
    std::int16_t resolution = 300;
    std::string list;
    // What the machine has of each face and style, asked once a job.
    std::map<std::string, lc::OutlineFont> outlines;
};

// There is a single state for the whole process, so jobs cannot overlap: beginning a second one
// discards the first one's list and outlines.
JobFonts& J()
{
    static JobFonts fonts;
    return fonts;
}

// Reads by column width because the two numbers may touch: "  1210345 " is 12 names and 10345 free
// bytes. A list shorter than its header reads as empty.
void ReadHeader(const std::string& list, int* count, int* free)
{
    *count = 0;
    *free = 0;
    if (list.size() >= kListHeader) {
        std::sscanf(list.c_str(), "%4d", count);
        std::sscanf(list.c_str() + 4, "%5d", free);
    }
}

void WriteHeader(std::string* list, int count, int free)
{
    // The list stays below 100,000 bytes and 10,000 names, so both fit their widths.
    char header[32];
    std::snprintf(header, sizeof header, "%4d%5d ", std::clamp(count, 0, 9999),
                  std::clamp(free, 0, 99999));
    // Copies exactly the ten columns, without the terminator, over the start of the list; the list
    // must already be that long.
    std::memcpy(list->data(), header, kListHeader);
}

// Calls f(name, flag) for each entry.
template <typename F>
void ForEachListed(F f)
{
    // An entry is the name, a zero byte, the flag and another zero byte. `f` returns false to
    // stop, and must not add to the list, since its name points into the list's bytes.
    const std::string& list = J().list;
    int count = 0;
    int free = 0;
    ReadHeader(list, &count, &free);
    std::size_t at = kListHeader;
    for (int i = 0; i < count && at < list.size(); ++i) {
        const std::size_t end = list.find('\0', at);
        if (end == std::string::npos || end + 2 >= list.size())
            break;
        if (!f(std::string_view(list).substr(at, end - at),
               static_cast<std::uint8_t>(list[end + 1])))
            return;
        // Steps over the flag by count, not by searching for the next zero, because the flag
        // itself may be 0.
        at = end + 3;
    }
}

bool Listed(std::string_view name)
{
    bool found = false;
    ForEachListed([&](std::string_view n, std::uint8_t) {
        found = n == name;
        return !found;
    });
    return found;
}

const lc::OutlineFont* OutlineOf(const JobFontRequest& r)
{
    return JobOutlineFont(r.face, r.bold, r.italic);
}

// The download side: sends a single-byte font the machine has as a Type 1 program when the job
// may; else names it as needed. *sent whether it went; *available false when it is neither
// sent nor a font the job may send (the printer is left to substitute it).
lc::ErrCode DownloadOrIncludeFont(const JobFontRequest& r, bool* sent, std::uint32_t* estimate)
{
    *sent = false;
    *estimate = 0;
    // The name must match exactly: the machine's nearest outline under another PostScript name
    // would not define the font the job asks for.
    if (!r.doubleByte && GetFontDownloadMode() == 2)
        if (const lc::OutlineFont* f = OutlineOf(r); f && f->type1 && f->postScriptName == r.name) {
            std::error_code ec;
            const auto bytes = std::filesystem::file_size(f->path, ec);
            // A file that proves unusable is no error and leaves `*sent` false; the font is then
            // named as a needed resource below.
            if (lc::ErrCode err = DownloadType1Font(f->path.c_str(), r.name, sent); err != lc::kNoErr)
                return err;
            // The font program unpacked in the printer's memory: about twice the file.
            if (*sent && !ec)
                *estimate = static_cast<std::uint32_t>(std::min<std::uintmax_t>(bytes * 2, 4000000));
            if (*sent)
                return lc::kNoErr;
        }
    std::string name;
    AppendDSCText(r.name, &name, 200);
    return PSPrintf("%s %s %s\n", "%%IncludeResource:", "font", name.c_str());
}

}  // namespace

// Failed searches are kept as well, as an outline with an empty path, so a missing face is looked
// up once per job. The two control characters keep the styles of a face apart in the key. The
// pointer stays valid until the job's state is reset, as map entries do not move.
const lc::OutlineFont* JobOutlineFont(std::string_view face, bool bold, bool italic)
{
    JobFonts& j = J();
    const std::string key = std::string(face) + (bold ? "\x01" : "") + (italic ? "\x02" : "");
    auto it = j.outlines.find(key);
    if (it == j.outlines.end()) {
        lc::OutlineFont f;
        if (!lc::FindOutlineFont(face, bold, italic, &f))
            f = {};
        it = j.outlines.emplace(key, f).first;
    }
    return it->second.path.empty() ? nullptr : &it->second;
}

std::uint16_t GetFontDownloadMode()
{
    const JobFonts& j = J();
    // The driver flag wins over the Type 1 flag when both are set.
    if ((j.fileFlags & kFileDownloadDriver) != 0)
        return 1;
    return (j.outputFlags & kOutputDownloadType1) != 0 ? 2 : 0;
}

std::uint16_t GetPrintColorMode()
{
    // The mode is the top three bits of the flags: 0x4000 gives 2. Values from 4 to 7 count as 0.
    const std::uint16_t mode = static_cast<std::uint16_t>(J().fileFlags >> 13);
    return mode >= 1 && mode <= 3 ? mode : 0;
}

std::uint8_t GetPrintRecordCJKOption() { return J().cjkOption; }

lc::ErrCode BeginJobFonts(const PostScriptJob& job)
{
    JobFonts& j = J();
    // Clears what an earlier job may have left, above all its list and outlines, before this job's
    // values go in.
    j = JobFonts{};
    j.ppd = job.ppd;
    if (job.record) {
        j.fileFlags = job.record->fileFlags;
        j.outputFlags = job.record->outputFlags;
        // Taken from the record's raw bytes, so it depends on the record's exact layout; a field
        // added before this offset would shift it.
        j.cjkOption = reinterpret_cast<const std::uint8_t*>(job.record)[kCJKOptionOffset];
        // A resolution of 0 or less keeps the default of 300.
        if (job.record->resolution > 0)
            j.resolution = job.record->resolution;
    }
    if (lc::ErrCode err = CreateFontList(); err != lc::kNoErr)
        return err;
    return InitFontTables(false) == lc::kNoErr ? lc::kNoErr : kErrFontList;
}

void EndJobFonts()
{
    FreeFontTables();
    J() = JobFonts{};
}

lc::ErrCode CreateFontList()
{
    std::string& list = J().list;
    list.assign(kListGrowth, '\0');
    // A new list starts with "   0  790 ": 800 bytes less the header.
    WriteHeader(&list, 0, static_cast<int>(kListGrowth - kListHeader));
    return lc::kNoErr;
}

// Leaves the list shorter than its header, so reading it finds no names and AddFontToList fails
// until CreateFontList is called again.
void FreeFontList() { J().list.clear(); }

const std::string& FontListBytes() { return J().list; }

lc::ErrCode AddFontToList(std::string_view name, std::uint8_t flag)
{
    std::string& list = J().list;
    if (list.size() < kListHeader)
        return kErrFontList;
    // A name already listed succeeds without a change, and so keeps the flag it was first given.
    if (name.empty() || name.find('\0') != std::string_view::npos || Listed(name))
        return lc::kNoErr;
    int count = 0;
    int free = 0;
    ReadHeader(list, &count, &free);
    const std::size_t need = name.size() + 3;
    // A loop, since a long name may need more than one step. The size limit keeps the free count
    // within its five columns.
    while (static_cast<std::size_t>(free) < kListSlack || static_cast<std::size_t>(free) < need) {
        if (list.size() + kListGrowth > 99999)
            return kErrFontList;
        list.resize(list.size() + kListGrowth, '\0');
        free += static_cast<int>(kListGrowth);
    }
    // The free bytes lie at the end, so the new entry starts where they begin: in a new list at
    // 800 - 790 = 10. A name of 20 characters then takes 23 bytes and leaves 767.
    const std::size_t at = list.size() - static_cast<std::size_t>(free);
    std::memcpy(list.data() + at, name.data(), name.size());
    list[at + name.size()] = '\0';
    list[at + name.size() + 1] = static_cast<char>(flag);
    list[at + name.size() + 2] = '\0';
    WriteHeader(&list, count + 1, free - static_cast<int>(need));
    return lc::kNoErr;
}

// Flag 0 marks a font whose program is in the job, flag 1 one the printer must provide; each
// supplied font goes on a continuation line of its own.
lc::ErrCode WriteSuppliedFonts()
{
    lc::ErrCode err = lc::kNoErr;
    ForEachListed([&](std::string_view name, std::uint8_t flag) {
        if (flag == 0) {
            std::string text;
            AppendDSCText(name, &text, 200);
            err = PSPrintf("%s %s %s\n", "%%+", "font", text.c_str());
        }
        return err == lc::kNoErr;
    });
    return err;
}

lc::ErrCode WriteNeededFonts()
{
    lc::ErrCode err = lc::kNoErr;
    bool first = true;
    ForEachListed([&](std::string_view name, std::uint8_t flag) {
        if (flag == 1) {
            std::string text;
            AppendDSCText(name, &text, 200);
            // The first name continues a line the caller has begun, hence the leading blank, and
            // later ones get continuation lines. With no needed font, the line is just ended
            // below.
            err = first ? PSPrintf(" %s %s\n", "font", text.c_str())
                        : PSPrintf("%s %s %s\n", "%%+", "font", text.c_str());
            first = false;
        }
        return err == lc::kNoErr;
    });
    if (err == lc::kNoErr && first)
        err = PSPrintf("\n");
    return err;
}

lc::ErrCode GetPrinterFontKind(std::string_view name, std::uint8_t* kind)
{
    *kind = 0;
    const JobFonts& j = J();
    if (!j.ppd.base)
        return kErrNoPPD;
    const std::string text(name);
    PPDVALUE value{};
    // A font the description does not list is kind 0 and no error. A listed one is kind 1 when its
    // text is empty or contains "ROM", otherwise kind 2.
    if (text.empty() || FindPPDChoice(j.ppd, kPPDFont, false, text.c_str(), &value) != lc::kNoErr)
        return lc::kNoErr;
    const char* v = PPDString(j.ppd, value.value);
    *kind = !v || !*v || std::strstr(v, "ROM") ? 1 : 2;
    return lc::kNoErr;
}

// Anything missing or unreadable counts as Level 1, the least a printer can have.
std::int16_t GetPrinterLanguageLevel()
{
    const JobFonts& j = J();
    PPDVALUE value{};
    if (!j.ppd.base || GetPPDValue(j.ppd, kPPDLanguageLevel, 0, &value) != lc::kNoErr)
        return 1;
    const char* text = PPDString(j.ppd, value.value);
    short level = 0;
    if (!text || std::sscanf(text, "%hd", &level) != 1 || level <= 0)
        return 1;
    return level;
}

std::uint32_t EstimateFontVM(std::uint32_t size)
{
    struct Row {
        std::uint32_t limit;
        std::uint32_t base;
    };
    static constexpr Row kRows[] = {
        {120, 65000}, {240, 85000}, {280, 130000}, {360, 150000}, {480, 180000}};
    // Sizes above the last limit use the last row.
    const Row* row = &kRows[4];
    for (const Row& r : kRows)
        if (r.limit >= size) {
            row = &r;
            break;
        }
    // The base scales with the resolution and the size adds its own share: size 240 at 300 gives
    // 85000 / 500 * 300 + 240 * 200 = 51000 + 48000 = 99000.
    return row->base / 500 * static_cast<std::uint32_t>(J().resolution) + size * 200;
}

lc::ErrCode LoadJobFont(const JobFontRequest& request, std::string* shortName, bool* define)
{
    *define = false;
    const std::string& key = request.key.empty() ? request.name : request.key;
    // A font already in the tables costs nothing: its short name is returned and `*define` stays
    // false, so the caller writes no definition.
    if (FindFont(key, kFontTypeBase, shortName) >= 0)
        return lc::kNoErr;
    lc::ErrCode err = lc::kNoErr;
    // Room in the tables: the newer half of the font levels goes.
    std::uint32_t level = 0;
    if (!HasRoomForFont() && FindLoggedSave(&level, 50))
        err = CloseSaveLevel(level);
    std::uint8_t kind = 0;
    // Without a description the job cannot tell what the printer lacks.
    const bool described = GetPrinterFontKind(request.name, &kind) == lc::kNoErr;
    // Memory: a printer's ROM font costs none, a disk font a third of what a sent one would.
    std::uint32_t estimate = 0;
    if (kind != 1)
        estimate = request.doubleByte ? kCompositeVM : EstimateFontVM(request.size);
    // An estimate of 99000 becomes 33000 for a disk font.
    if (kind == 2)
        estimate /= 3;
    if (err == lc::kNoErr && !HasFreeVM(estimate) && FindLoggedSave(&level, 50))
        err = CloseSaveLevel(level);
    // Older levels are closed first when the last one would be used up, and a new level is opened
    // only if one is left. Without one, the font goes into the current level.
    if (err == lc::kNoErr && IsNewFontLevelDue()) {
        if (LevelsLeft() <= 1 && FindLoggedSave(&level, 50))
            err = CloseSaveLevel(level);
        if (err == lc::kNoErr && LevelsLeft() > 0) {
            err = OpenSaveLevel(&level, kSaveKindFont);
            if (err == lc::kNoErr)
                lc::IgnoreCode(LogFontSave(level), "a full log only keeps the level unforgotten");
        }
    }
    // Trouble with save levels costs only memory management, so the font is loaded all the same;
    // other errors end the call.
    if (err == kErrSaveLevel)
        err = lc::kNoErr;
    if (err != lc::kNoErr)
        return err;
    bool sent = false;
    if (kind != 0) {
        std::string name;
        AppendDSCText(request.name, &name, 200);
        err = PSPrintf("%s %s %s\n", "%%IncludeResource:", "font", name.c_str());
        if (err == lc::kNoErr)
            err = AddFontToList(request.name, 1);
    } else {
        std::uint32_t sentBytes = 0;
        err = DownloadOrIncludeFont(request, &sent, &sentBytes);
        // A font really sent is charged by its file's size, which replaces the guess from the
        // table.
        if (sent && sentBytes != 0)
            estimate = sentBytes;
        if (err == lc::kNoErr)
            err = AddFontToList(request.name, sent ? 0 : 1);
        // Without a description nothing is known about the printer's fonts, so no substitution is
        // reported here.
        if (err == lc::kNoErr && !sent && described)
            RaisePSWarning(PSWarning::FontSubstituted);
    }
    if (err != lc::kNoErr)
        return err;
    // Reached only when the font was sent or named without an error, so a failed attempt is
    // neither charged nor given a short name.
    ChargeVM(estimate);
    *shortName = NextShortName();
    lc::IgnoreCode(AddFont(key, *shortName, kind == 0) < 0 ? kErrFontList : lc::kNoErr,
                   "a font the table cannot hold is defined again when next used");
    *define = true;
    return lc::kNoErr;
}
