#include "postscript/PSPlates.h"

#include "postscript/PSChannel.h"
#include "postscript/PSJob.h"
#include "postscript/PSText.h"
#include "postscript/Procsets.h"

#include "store/PageRecords.h"
#include "store/services/ColorServices.h"

#include "platform/store/Store.h"

#include <algorithm>
#include <cstring>

namespace {

// The procset's plate keys and the colorant names of the process plates. The printer and
// the comments get the standard colorant names whatever the user interface's language.
constexpr const char* kProcessPlateKeys[4] = {"c", "m", "y", "k"};
constexpr const char* kProcessPlateNames[4] = {"Cyan", "Magenta", "Yellow", "Black"};

bool IsProcessPlate(std::int16_t plate) { return plate >= 0 && plate < 4; }

// The colour list's fixed entries before the publication's own colours: none, registration,
// paper, black.
constexpr std::int32_t kFirstOwnColor = 4;
// An ink record's name: its first 32 bytes.
constexpr std::size_t kInkNameSize = 32;
constexpr std::size_t kInkRecordSize = 64;

// An ink record's flag word and its flag for a plate that prints.
constexpr std::size_t kInkFlagsOffset = 52;
constexpr std::uint16_t kInkPlatePrints = 0x0004;

// Each ink of the publication's ink list: its name and whether its plate prints; the first
// code of a read ends the walk.
template <typename Visit>
lc::ErrCode ForEachInk(Visit visit)
{
    const HSTORELIST inks = CurrentPub().inks;
    const std::uint32_t inkCount =
        FSGetListElementSize(inks) == kInkRecordSize ? FSGetListElementCount(inks) : 0;
    for (std::uint32_t i = 0; i < inkCount; ++i) {
        unsigned char record[kInkRecordSize] = {};
        if (lc::ErrCode err = FSReadBytes(inks, static_cast<std::int32_t>(i), 1, record);
            err != lc::kNoErr)
            return err;
        const char* name = reinterpret_cast<const char*>(record);
        const auto flags = static_cast<std::uint16_t>(record[kInkFlagsOffset] |
                                                      (record[kInkFlagsOffset + 1] << 8));
        visit(std::string(name, strnlen(name, kInkNameSize)), (flags & kInkPlatePrints) != 0);
    }
    return lc::kNoErr;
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
    if (lc::ErrCode err = ForEachInk([&add](std::string name, bool) { add(std::move(name)); });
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

// A spot colour a sheet paints: the colour index it was first met by and its output name (a
// tint's is its base colour's), by which its plate is told apart.
struct SheetSpot {
    std::uint16_t index = 0;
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
           (IsProcessPlate(job.plate) || job.plate >= kSpotPlateFirst);
}

lc::ErrCode GetPSPlateName(const PostScriptJob& job, std::string* name)
{
    if (!IsHostSeparationPlate(job))
        return lc::kErrRefused;
    if (IsProcessPlate(job.plate)) {
        *name = kProcessPlateNames[job.plate];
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

lc::ErrCode GetInkNamesNotPrinting(std::vector<std::string>* names)
{
    names->clear();
    return ForEachInk([names](std::string name, bool prints) {
        if (!prints)
            names->push_back(std::move(name));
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
    if (job.plate < kSpotPlateFirst)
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
}

bool HasInkOnPSPlate(const OutputColor& color, double share)
{
    const CurrentPlate& current = Plate();
    if (current.plate == kCompositePlate || color.paper != 0 || color.registration != 0)
        return true;
    if (share <= 0)
        return false;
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
    SheetSpot spot{color, std::string(output.name, strnlen(output.name, sizeof output.name))};
    const auto same = [&spot](const SheetSpot& s) { return s.name == spot.name; };
    if (color < 0x8000 - kSpotPlateFirst && std::none_of(spots.begin(), spots.end(), same))
        spots.push_back(std::move(spot));
}

void SheetSpotPlates(std::vector<std::int16_t>* plates)
{
    for (const SheetSpot& spot : SheetSpots())
        plates->push_back(static_cast<std::int16_t>(kSpotPlateFirst + spot.index));
}
