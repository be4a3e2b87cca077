#include "postscript/PSPlates.h"

#include "postscript/PSChannel.h"
#include "postscript/PSJob.h"
#include "postscript/PSText.h"
#include "postscript/Procsets.h"

#include "print/PPDData.h"
#include "store/PageRecords.h"
#include "store/services/ColorServices.h"

#include "platform/store/Store.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The procset's plate keys and the colorant names of the process plates. The printer and
// the comments get the standard colorant names whatever the user interface's language.
constexpr const char* kProcessPlateKeys[4] = {"c", "m", "y", "k"};
constexpr const char* kProcessPlateNames[4] = {"Cyan", "Magenta", "Yellow", "Black"};

bool IsProcessPlate(std::int16_t plate) { return plate >= 0 && plate < 4; }
bool IsInkPlate(std::int16_t plate) { return plate >= kInkPlateFirst && plate < kSpotPlateFirst; }

// The colour list's fixed entries before the publication's own colours: none, registration,
// paper, black.
constexpr std::int32_t kFirstOwnColor = 4;
// An ink record's name: its first 32 bytes.
constexpr std::size_t kInkNameSize = 32;
constexpr std::size_t kInkRecordSize = 64;

// An ink record's screen texts, flag word and its flag for a plate that prints, and its id
// (the process inks' ids are 0xFF20-0xFF23).
constexpr std::size_t kInkAngleOffset = 32;
constexpr std::size_t kInkRulingOffset = 42;
constexpr std::size_t kInkScreenTextSize = 10;
constexpr std::size_t kInkFlagsOffset = 52;
constexpr std::uint16_t kInkPlatePrints = 0x0004;
constexpr std::size_t kInkIdOffset = 60;
constexpr std::int32_t kProcessInkIdFirst = 0xFF20;
constexpr std::int32_t kProcessInkIdLast = 0xFF23;

// A plate's screen where its texts give none: 60 lines at 0 degrees. The *ScreenProc
// keyword of the printer description.
constexpr double kDefaultRuling = 60;
constexpr double kDefaultAngle = 0;
constexpr std::int16_t kPPDScreenProc = 30;

// A screen text read as a number; `fallback` for an empty text, one that is not a number
// alone (the text is the user's and never reaches the job as it is) and, with `positive`, a
// number not above 0 (a screen of no lines stops the printer).
double ScreenNumber(const std::string& text, double fallback, bool positive)
{
    if (text.empty())
        return fallback;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    const bool parsed = end != text.c_str();
    while (*end == ' ' || *end == '\t')
        ++end;
    const bool number = parsed && *end == '\0' && std::isfinite(value) &&
                        value > -1e6 && value < 1e6 && (!positive || value > 0);
    return number ? value : fallback;
}

// The most inks a colour mixes.
constexpr std::uint16_t kMaxOutputInks = sizeof(OutputColor::inks) / sizeof(OutputColor::inks[0]);

// The ink plates' range of ink indexes.
constexpr std::int32_t kInkPlateCount = kSpotPlateFirst - kInkPlateFirst;

std::uint32_t InkCount()
{
    const HSTORELIST inks = CurrentPub().inks;
    return FSGetListElementSize(inks) == kInkRecordSize ? FSGetListElementCount(inks) : 0;
}

std::string StoredText(const unsigned char* text, std::size_t size)
{
    const char* chars = reinterpret_cast<const char*>(text);
    return std::string(chars, strnlen(chars, size));
}

// Ink `index` of the publication's ink list; kErrRefused for an index the list does not
// have, the store's code.
lc::ErrCode ReadInk(std::int32_t index, PSInk* ink)
{
    if (index < 0 || static_cast<std::uint32_t>(index) >= InkCount())
        return lc::kErrRefused;
    unsigned char record[kInkRecordSize] = {};
    if (lc::ErrCode err = FSReadBytes(CurrentPub().inks, index, 1, record); err != lc::kNoErr)
        return err;
    const auto flags = static_cast<std::uint16_t>(record[kInkFlagsOffset] |
                                                  (record[kInkFlagsOffset + 1] << 8));
    std::int32_t id = 0;
    std::memcpy(&id, record + kInkIdOffset, sizeof id);
    ink->index = index;
    ink->id = id;
    ink->name = StoredText(record, kInkNameSize);
    ink->angle = StoredText(record + kInkAngleOffset, kInkScreenTextSize);
    ink->ruling = StoredText(record + kInkRulingOffset, kInkScreenTextSize);
    ink->prints = (flags & kInkPlatePrints) != 0;
    ink->process = id >= kProcessInkIdFirst && id <= kProcessInkIdLast;
    return lc::kNoErr;
}

// Each ink of the publication's ink list; the first code of a read ends the walk, and a
// visit answering false ends it without one.
template <typename Visit>
lc::ErrCode ForEachInk(Visit visit)
{
    const std::uint32_t inkCount = InkCount();
    for (std::uint32_t i = 0; i < inkCount; ++i) {
        PSInk ink;
        if (lc::ErrCode err = ReadInk(static_cast<std::int32_t>(i), &ink); err != lc::kNoErr)
            return err;
        if (!visit(ink))
            break;
    }
    return lc::kNoErr;
}

// The ink of the list whose record id is `id`; kErrRefused for none, the store's code.
lc::ErrCode FindInkById(std::int32_t id, PSInk* found)
{
    bool have = false;
    const lc::ErrCode err = ForEachInk([id, found, &have](const PSInk& ink) {
        if (ink.id != id)
            return true;
        *found = ink;
        have = true;
        return false;
    });
    return err != lc::kNoErr ? err : have ? lc::kNoErr : lc::kErrRefused;
}

// The ink's plate: kInkPlateFirst + its index; kCompositePlate for a process ink, an ink
// whose plate does not print and one past the ink plates' range.
std::int16_t InkPlate(const PSInk& ink)
{
    if (ink.process || !ink.prints || ink.index >= kInkPlateCount)
        return kCompositePlate;
    return static_cast<std::int16_t>(kInkPlateFirst + ink.index);
}

// The colorant names of the printer's separations, each once: the process plates, the
// publication's inks, its spot colours that are no tints.
lc::ErrCode SeparationColorantNames(std::vector<std::string>* names)
{
    for (const char* name : kProcessPlateNames)
        names->emplace_back(name);
    const auto add = [names](std::string name) {
        if (!name.empty() && std::find(names->begin(), names->end(), name) == names->end())
            names->push_back(std::move(name));
    };
    if (lc::ErrCode err = ForEachInk([&add](const PSInk& ink) {
            add(ink.name);
            return true;
        });
        err != lc::kNoErr)
        return err;
    const ColorServices* colors = nullptr;
    if (lc::ErrCode err = GetServices(&colors); err != lc::kNoErr)
        return err;
    const std::uint32_t listed = FSGetListElementCount(CurrentPub().colors);
    const auto colorCount = static_cast<std::int32_t>(std::min<std::uint32_t>(listed, 0x7FFF));
    for (std::int32_t i = kFirstOwnColor; i < colorCount; ++i) {
        OutputColor color{};
        const lc::ErrCode err = colors->loadOutputColor(static_cast<std::int16_t>(i), &color);
        if (err == lc::kErrRefused)
            continue;
        if (err != lc::kNoErr)
            return err;
        if (color.process == 0 && color.tint == 0xFFFF && color.paper == 0 &&
            color.registration == 0)
            add(std::string(color.name, strnlen(color.name, sizeof color.name)));
    }
    return lc::kNoErr;
}

// A spot colour a sheet paints: the plate it prints on and its output name (a tint's is its
// base colour's), by which its plate is told apart.
struct SheetSpot {
    std::int16_t plate = kCompositePlate;
    std::string name;
};

std::vector<SheetSpot>& SheetSpots()
{
    static std::vector<SheetSpot> spots;
    return spots;
}

bool& SpotsConverted()
{
    static bool converted = false;
    return converted;
}

// The host-separated plate being written: its number (kCompositePlate for none) and, for a
// spot colour's plate, the name the procset compares the colour lines' names with.
struct CurrentPlate {
    std::int16_t plate = kCompositePlate;
    std::string spotName;
    std::int32_t inkId = -1;   // an ink plate's ink (its record id)
};

CurrentPlate& Plate()
{
    static CurrentPlate plate;
    return plate;
}

}  // namespace

bool IsHostSeparationPlate(const PostScriptJob& job)
{
    return job.record && IsHostSeparations(*job.record) &&
           (IsProcessPlate(job.plate) || job.plate >= kInkPlateFirst);
}

lc::ErrCode GetPSPlateName(const PostScriptJob& job, std::string* name)
{
    if (!IsHostSeparationPlate(job))
        return lc::kErrRefused;
    if (IsProcessPlate(job.plate)) {
        *name = kProcessPlateNames[job.plate];
        return lc::kNoErr;
    }
    if (IsInkPlate(job.plate)) {
        PSInk ink;
        if (lc::ErrCode err = ReadInk(job.plate - kInkPlateFirst, &ink); err != lc::kNoErr)
            return err;
        *name = ink.name;
        return lc::kNoErr;
    }
    const ColorServices* colors = nullptr;
    if (lc::ErrCode err = GetServices(&colors); err != lc::kNoErr)
        return err;
    OutputColor color{};
    if (lc::ErrCode err = colors->loadOutputColor(
            static_cast<std::int16_t>(job.plate - kSpotPlateFirst), &color);
        err != lc::kNoErr)
        return err;
    name->assign(color.name, strnlen(color.name, sizeof color.name));
    return lc::kNoErr;
}

lc::ErrCode WritePlateColorComment(const PostScriptJob& job)
{
    if (!IsHostSeparationPlate(job))
        return lc::kNoErr;
    std::string name;
    if (lc::ErrCode err = GetPSPlateName(job, &name); err != lc::kNoErr)
        return err;
    std::string text;
    AppendDSCText(name, &text, kDSCLineLimit - 14);   // after "%%PlateColor: "
    return PSPrintf("%s %s\n", "%%PlateColor:", text.c_str());
}

lc::ErrCode WritePlateSetup(const PostScriptJob& job)
{
    if (!IsHostSeparationPlate(job))
        return lc::kNoErr;
    if (IsProcessPlate(job.plate))
        return PSPrintf("(Process %s) /%s %s\n", kProcessPlateNames[job.plate],
                        kProcessPlateKeys[job.plate], "e2`65");
    std::string name;
    if (lc::ErrCode err = GetPSPlateName(job, &name); err != lc::kNoErr)
        return err;
    std::string quoted;
    AppendPSStringText(name, &quoted);
    return PSPrintf("(%s) /spot %s\n", quoted.c_str(), "e2`65");
}

lc::ErrCode WritePlateScreen(const PostScriptJob& job)
{
    if (!IsHostSeparationPlate(job) || !IsInkPlate(job.plate))
        return lc::kNoErr;
    PSInk ink;
    if (lc::ErrCode err = ReadInk(job.plate - kInkPlateFirst, &ink); err != lc::kNoErr)
        return err;
    const double ruling = ScreenNumber(ink.ruling, kDefaultRuling, true);
    const double angle = ScreenNumber(ink.angle, kDefaultAngle, false);
    PPDITEM choice{};
    const char* proc = nullptr;
    if (GetPPDDefaultChoice(job.ppd, kPPDScreenProc, &choice) == lc::kNoErr)
        proc = PPDString(job.ppd, choice.name);
    lc::ErrCode err = PSPrintf("%s\n%s %s %s\n", "PPDSetup{", "%%BeginFeature:", "*ScreenProc",
                               proc ? proc : "");
    if (err == lc::kNoErr)
        err = PSPrintf("%g %g %s %s\n", ruling, angle, "r`65", "setscreen");
    return err == lc::kNoErr ? PSPrintf("%s\n%s\n", "%%EndFeature", "}PPDCleanup") : err;
}

lc::ErrCode AddMultiInkPlatesPS(const OutputColor& color, std::vector<std::int16_t>* plates)
{
    std::vector<std::int32_t> ids;
    for (std::uint16_t i = 0; i < std::min<std::uint16_t>(color.inkCount, kMaxOutputInks); ++i)
        if (color.inks[i].amount != 0)
            ids.push_back(color.inks[i].id);
    return AddInkPlatesPS(ids, plates);
}

lc::ErrCode AddInkPlatesPS(std::span<const std::int32_t> ids, std::vector<std::int16_t>* plates)
{
    for (const std::int32_t id : ids) {
        PSInk ink;
        const lc::ErrCode err = FindInkById(id, &ink);
        if (err == lc::kErrRefused)
            continue;
        if (err != lc::kNoErr)
            return err;
        const std::int16_t plate = InkPlate(ink);
        if (plate != kCompositePlate &&
            std::find(plates->begin(), plates->end(), plate) == plates->end())
            plates->push_back(plate);
    }
    return lc::kNoErr;
}

lc::ErrCode MultiInkOperandsPS(const OutputColor& color, std::string* operands, unsigned* count)
{
    operands->clear();
    *count = 0;
    for (std::uint16_t i = 0; i < std::min<std::uint16_t>(color.inkCount, kMaxOutputInks); ++i) {
        PSInk ink;
        const lc::ErrCode err = FindInkById(color.inks[i].id, &ink);
        if (err == lc::kErrRefused)
            continue;
        if (err != lc::kNoErr)
            return err;
        const std::string name =
            ink.process ? std::string("Process ") + kProcessPlateNames[ink.id - kProcessInkIdFirst]
                        : ink.name;
        std::string quoted;
        AppendPSStringText(name, &quoted);
        PSFormatTo(operands, " (%s) %g", {quoted.c_str(), color.inks[i].amount / 65535.0});
        ++*count;
    }
    return lc::kNoErr;
}

lc::ErrCode SpotColorPlatePS(std::uint16_t index, const std::string& name, std::int16_t* plate)
{
    *plate = index < 0x8000 - kSpotPlateFirst ? static_cast<std::int16_t>(kSpotPlateFirst + index)
                                              : kCompositePlate;
    return ForEachInk([&name, plate](const PSInk& ink) {
        if (ink.process || ink.name != name)
            return true;
        // An ink past the ink plates' range leaves the colour its own plate.
        if (!ink.prints || ink.index < kInkPlateCount)
            *plate = InkPlate(ink);
        return false;
    });
}

const char* PSProcessPlateName(int plate)
{
    return plate >= 0 && plate < 4 ? kProcessPlateNames[plate] : "";
}

lc::ErrCode WriteSeparationsFeature()
{
    // Every name is gathered first: a colour that cannot be read leaves no feature half
    // written.
    std::vector<std::string> names;
    if (lc::ErrCode err = SeparationColorantNames(&names); err != lc::kNoErr)
        return err;
    lc::ErrCode err = PSPrintf("%s %s %s\n<<%s [\n", "%%BeginFeature:", "*Separations", "True",
                               "/Separations true /ProcessColorModel /DeviceCMYK "
                               "/SeparationColorNames");
    for (const std::string& name : names) {
        std::string quoted;
        AppendPSStringText(name, &quoted);
        if (err == lc::kNoErr)
            err = PSPrintf("(%s)\n", quoted.c_str());
    }
    return err == lc::kNoErr ? PSPrintf("]>> setpagedevice\n%s\n", "%%EndFeature") : err;
}

void BeginPSPlate(const PostScriptJob& job)
{
    if (job.plate < kInkPlateFirst)
        SheetSpots().clear();
    SpotsConverted() =
        IsHostSeparationPlate(job) && (job.record->outputFlags & kOutputSpotsToProcess) != 0;
    CurrentPlate& current = Plate();
    current = CurrentPlate{};
    if (!IsHostSeparationPlate(job))
        return;
    current.plate = job.plate;
    // A spot plate whose colour cannot be read keeps an empty name: no colour line then
    // counts as its ink, as none matches in the procset either.
    if (!IsProcessPlate(job.plate) && GetPSPlateName(job, &current.spotName) != lc::kNoErr)
        current.spotName.clear();
    PSInk ink;
    if (IsInkPlate(job.plate) && ReadInk(job.plate - kInkPlateFirst, &ink) == lc::kNoErr)
        current.inkId = ink.id;
}

bool HasInkOnPSPlate(const OutputColor& color, double share)
{
    const CurrentPlate& current = Plate();
    if (current.plate == kCompositePlate || color.paper != 0 || color.registration != 0)
        return true;
    if (share <= 0)
        return false;
    if (color.inkCount > 0 && !SpotsConverted()) {
        // A colour mixed of inks puts ink on the plates of its inks.
        const std::int32_t plateInk =
            IsProcessPlate(current.plate) ? kProcessInkIdFirst + current.plate : current.inkId;
        for (std::uint16_t i = 0; i < std::min<std::uint16_t>(color.inkCount, kMaxOutputInks); ++i)
            if (color.inks[i].amount != 0 && plateInk != -1 && color.inks[i].id == plateInk)
                return true;
        return false;
    }
    const bool asProcess = color.process != 0 || SpotsConverted();
    if (IsProcessPlate(current.plate))
        return asProcess && color.cmyk[current.plate] != 0;
    return !asProcess && !current.spotName.empty() &&
           current.spotName == std::string(color.name, strnlen(color.name, sizeof color.name));
}

bool ArePSSpotsConverted() { return SpotsConverted(); }

void NoteSpotColorUsed(std::uint16_t color, const OutputColor& output)
{
    std::vector<SheetSpot>& spots = SheetSpots();
    if (output.inkCount > 0) {
        // The plates of its inks; an ink list that cannot be read leaves them out.
        std::vector<std::int16_t> plates;
        if (AddMultiInkPlatesPS(output, &plates) != lc::kNoErr)
            return;
        for (std::int16_t plate : plates)
            spots.push_back(SheetSpot{plate, std::string()});
        return;
    }
    SheetSpot spot{kCompositePlate,
                   std::string(output.name, strnlen(output.name, sizeof output.name))};
    const auto same = [&spot](const SheetSpot& s) { return s.name == spot.name; };
    if (std::any_of(spots.begin(), spots.end(), same))
        return;
    // An ink list that cannot be read leaves the colour its own plate: no ink is lost.
    if (SpotColorPlatePS(color, spot.name, &spot.plate) != lc::kNoErr)
        spot.plate = color < 0x8000 - kSpotPlateFirst
                         ? static_cast<std::int16_t>(kSpotPlateFirst + color)
                         : kCompositePlate;
    spots.push_back(std::move(spot));
}

void SheetSpotPlates(std::vector<std::int16_t>* plates)
{
    for (const SheetSpot& spot : SheetSpots())
        if (spot.plate != kCompositePlate &&
            std::find(plates->begin(), plates->end(), spot.plate) == plates->end())
            plates->push_back(spot.plate);
}
