#include "postscript/PSPlates.h"

#include "postscript/PSChannel.h"
#include "postscript/PSFeatures.h"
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

// A plate's screen where its texts give none: 60 lines at 0 degrees. The printer
// description's screen and transfer keywords.
constexpr double kDefaultRuling = 60;
constexpr double kDefaultAngle = 0;
constexpr std::int16_t kPPDColorSepScreenProc = 25;
constexpr std::int16_t kPPDColorSepTransfer = 27;
constexpr std::int16_t kPPDScreenProc = 30;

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

// A colorant of the printer's separations: its name, the name its screen and transfer go by
// in the printer description (before the record's screen-set suffix), its screen texts, and
// for a process plate its number.
struct Colorant {
    std::string name;
    std::string option;
    std::string ruling, angle;
    int process = -1;
};

std::string RecordText(const char* text, std::size_t size)
{
    return std::string(text, strnlen(text, size));
}

// The process plate's colorant, its screen from the record.
Colorant ProcessColorant(const PRINTREC& record, int plate)
{
    Colorant c;
    c.name = kProcessPlateNames[plate];
    c.option = std::string("Process") + kProcessPlateNames[plate];
    c.ruling = RecordText(record.inkRuling[plate], sizeof record.inkRuling[plate]);
    c.angle = RecordText(record.inkAngle[plate], sizeof record.inkAngle[plate]);
    c.process = plate;
    return c;
}

// A spot colour's colorant, its screen from the colour.
Colorant SpotColorant(const OutputColor& color)
{
    Colorant c;
    c.name.assign(color.name, strnlen(color.name, sizeof color.name));
    c.option = "CustomColor";
    c.ruling = RecordText(color.screenRuling, sizeof color.screenRuling);
    c.angle = RecordText(color.screenAngle, sizeof color.screenAngle);
    return c;
}

// Each spot colour of the publication's colour list that is no tint, paper or registration,
// with its index; the first code of the colour service ends the walk, and a visit answering
// false ends it without one.
template <typename Visit>
lc::ErrCode ForEachOutputColor(std::int32_t first, Visit visit)
{
    const ColorServices* colors = nullptr;
    if (lc::ErrCode err = GetServices(&colors); err != lc::kNoErr)
        return err;
    const std::uint32_t listed = FSGetListElementCount(CurrentPub().colors);
    const auto colorCount = static_cast<std::int32_t>(std::min<std::uint32_t>(listed, 0x7FFF));
    for (std::int32_t i = first; i < colorCount; ++i) {
        OutputColor color{};
        const lc::ErrCode err = colors->loadOutputColor(static_cast<std::int16_t>(i), &color);
        if (err == lc::kErrRefused)
            continue;
        if (err != lc::kNoErr)
            return err;
        if (!visit(i, color))
            break;
    }
    return lc::kNoErr;
}

template <typename Visit>
lc::ErrCode ForEachOwnSpotColor(Visit visit)
{
    return ForEachOutputColor(kFirstOwnColor, [&visit](std::int32_t i, const OutputColor& color) {
        return color.process != 0 || color.tint != 0xFFFF || color.paper != 0 ||
               color.registration != 0 || visit(i, color);
    });
}

// The colorants of the printer's separations, each name once: the process plates, the
// publication's inks (the process inks are the process plates already, whatever their names
// in the user's language), its spot colours that are no tints.
lc::ErrCode SeparationColorants(const PRINTREC& record, std::vector<Colorant>* colorants)
{
    for (int plate = 0; plate < 4; ++plate)
        colorants->push_back(ProcessColorant(record, plate));
    const auto add = [colorants](Colorant c) {
        if (!c.name.empty() &&
            std::none_of(colorants->begin(), colorants->end(),
                         [&c](const Colorant& have) { return have.name == c.name; }))
            colorants->push_back(std::move(c));
    };
    if (lc::ErrCode err = ForEachInk([&add](const PSInk& ink) {
            if (!ink.process)
                add(Colorant{ink.name, ink.name, ink.ruling, ink.angle});
            return true;
        });
        err != lc::kNoErr)
        return err;
    return ForEachOwnSpotColor([&add](std::int32_t, const OutputColor& color) {
        add(SpotColorant(color));
        return true;
    });
}

// The spot function of a plate's screen: the printer description's for the plate's name
// (*ColorSepScreenProc), else its default *ScreenProc; *keyword and *choice name the feature,
// and the code is null where the procset's round dot stands in.
const char* PlateSpotFunction(PPDView ppd, const std::string& named, const char** keyword,
                              const char** choice)
{
    if (const char* code = PPDChoiceCode(ppd, kPPDColorSepScreenProc, named.c_str())) {
        *keyword = "*ColorSepScreenProc";
        *choice = named.c_str();
        return code;
    }
    *keyword = "*ScreenProc";
    *choice = PPDDefaultChoiceName(ppd, kPPDScreenProc);
    return **choice ? PPDChoiceCode(ppd, kPPDScreenProc, *choice) : nullptr;
}

// The screen and transfer of a plate made on the host, set at once.
lc::ErrCode WriteHostPlateScreen(const PostScriptJob& job, const Colorant& plate)
{
    const PRINTREC& r = *job.record;
    const std::string named =
        plate.option + RecordText(r.screenSetSuffix, sizeof r.screenSetSuffix);
    const char* transfer = PPDChoiceCode(job.ppd, kPPDColorSepTransfer, named.c_str());
    const bool negative = (r.outputFlags & kOutputPrintNegative) != 0;
    lc::ErrCode err = lc::kNoErr;
    // The plates are pages of one job: a transfer an earlier plate set must not reach this one.
    if (!transfer && !negative)
        err = PSPrintf("%s\n", PSTransferProc(nullptr, false, false).c_str());
    const char* keyword = nullptr;
    const char* choice = nullptr;
    const char* code = PlateSpotFunction(job.ppd, named, &keyword, &choice);
    if (err == lc::kNoErr)
        err = PSPrintf("PPDSetup{\n%s %s %s\n%g %g %s %s\n%s\n}PPDCleanup\n", "%%BeginFeature:",
                       keyword, choice, PSScreenNumber(plate.ruling.c_str(), kDefaultRuling, true),
                       PSScreenNumber(plate.angle.c_str(), kDefaultAngle, false),
                       code ? code : "r`65", "setscreen", "%%EndFeature");
    if (err == lc::kNoErr && (transfer || negative))
        err = WritePPDTransfer("*ColorSepTransfer", transfer ? named.c_str() : "", transfer,
                               negative);
    return err;
}

// The screens and transfers of every plate the printer makes, for its halftone: each plate's
// name, ruling and angle, spot function and transfer function to "bill`65".
lc::ErrCode WritePrinterPlateScreens(const PostScriptJob& job)
{
    const PRINTREC& r = *job.record;
    std::vector<Colorant> colorants;
    if (lc::ErrCode err = SeparationColorants(r, &colorants); err != lc::kNoErr)
        return err;
    const bool negative = (r.outputFlags & kOutputPrintNegative) != 0;
    const std::string suffix = RecordText(r.screenSetSuffix, sizeof r.screenSetSuffix);
    lc::ErrCode err = PSPrintf("PPDSetup{\n");
    for (const Colorant& plate : colorants) {
        // A process plate the record leaves out is not made.
        if (plate.process >= 0 && (r.outputFlags & ProcessPlateBit(plate.process)) == 0)
            continue;
        const std::string named = plate.option + suffix;
        const char* keyword = nullptr;
        const char* choice = nullptr;
        const char* code = PlateSpotFunction(job.ppd, named, &keyword, &choice);
        std::string quoted;
        AppendPSStringText(plate.name, &quoted);
        const std::string transfer = PSTransferProc(
            PPDChoiceCode(job.ppd, kPPDColorSepTransfer, named.c_str()), negative, true);
        if (err == lc::kNoErr)
            err = PSPrintf("%s %s %s\n(%s) %g %g\n", "%%BeginFeature:", keyword, choice,
                           quoted.c_str(), PSScreenNumber(plate.ruling.c_str(), kDefaultRuling, true),
                           PSScreenNumber(plate.angle.c_str(), kDefaultAngle, false));
        if (err == lc::kNoErr)
            err = code ? PSPrintf("%s\n", code) : PSPrintf("/%s\n", "r`65");
        if (err == lc::kNoErr)
            err = PSPrintf("%s %s\n%s\n", transfer.c_str(), "bill`65", "%%EndFeature");
    }
    return err == lc::kNoErr ? PSPrintf("}PPDCleanup\n") : err;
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

lc::ErrCode WritePlateScreens(const PostScriptJob& job)
{
    if (!job.record)
        return lc::kNoErr;
    if (IsPrinterSeparations(*job.record))
        return WritePrinterPlateScreens(job);
    if (!IsHostSeparationPlate(job))
        return lc::kNoErr;
    if (IsProcessPlate(job.plate))
        return WriteHostPlateScreen(job, ProcessColorant(*job.record, job.plate));
    if (IsInkPlate(job.plate)) {
        PSInk ink;
        if (lc::ErrCode err = ReadInk(job.plate - kInkPlateFirst, &ink); err != lc::kNoErr)
            return err;
        return WriteHostPlateScreen(job, Colorant{ink.name, ink.name, ink.ruling, ink.angle});
    }
    const ColorServices* colors = nullptr;
    if (lc::ErrCode err = GetServices(&colors); err != lc::kNoErr)
        return err;
    OutputColor color{};
    if (lc::ErrCode err = colors->loadOutputColor(
            static_cast<std::int16_t>(job.plate - kSpotPlateFirst), &color);
        err != lc::kNoErr)
        return err;
    return WriteHostPlateScreen(job, SpotColorant(color));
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
    std::vector<Colorant> names;
    if (lc::ErrCode err = SeparationColorants(PRINTREC{}, &names); err != lc::kNoErr)
        return err;
    lc::ErrCode err = PSPrintf("%s %s %s\n<<%s [\n", "%%BeginFeature:", "*Separations", "True",
                               "/Separations true /ProcessColorModel /DeviceCMYK "
                               "/SeparationColorNames");
    for (const Colorant& name : names) {
        std::string quoted;
        AppendPSStringText(name.name, &quoted);
        if (err == lc::kNoErr)
            err = PSPrintf("(%s)\n", quoted.c_str());
    }
    return err == lc::kNoErr ? PSPrintf("]>> setpagedevice\n%s\n", "%%EndFeature") : err;
}

lc::ErrCode SeparationPlateNamesPS(const PRINTREC& record, std::vector<std::string>* names)
{
    std::vector<std::string> out;
    for (int plate = 0; plate < 4; ++plate)
        if ((record.outputFlags & ProcessPlateBit(plate)) != 0)
            out.push_back(kProcessPlateNames[plate]);
    std::vector<std::string> inkNames;
    if (lc::ErrCode err = ForEachInk([&](const PSInk& ink) {
            if (!ink.process)
                inkNames.push_back(ink.name);
            if (!ink.process && ink.prints &&
                std::find(out.begin(), out.end(), ink.name) == out.end())
                out.push_back(ink.name);
            return true;
        });
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = ForEachOwnSpotColor([&](std::int32_t, const OutputColor& color) {
            const std::string name(color.name, strnlen(color.name, sizeof color.name));
            // A spot colour an ink is named by prints on the ink's plate.
            if (color.ownPlate != 0 && color.inkCount == 0 &&
                std::find(inkNames.begin(), inkNames.end(), name) == inkNames.end() &&
                std::find(out.begin(), out.end(), name) == out.end())
                out.push_back(name);
            return true;
        });
        err != lc::kNoErr)
        return err;
    *names = std::move(out);
    return lc::kNoErr;
}

lc::ErrCode WriteSeparationOrder(const PRINTREC& record)
{
    std::vector<std::string> names;
    if (lc::ErrCode err = SeparationPlateNamesPS(record, &names); err != lc::kNoErr)
        return err;
    lc::ErrCode err = PSPrintf("%s %s %s\n<<%s [()\n", "%%BeginFeature:", "*Separations",
                               "True", "/SeparationOrder");
    for (const std::string& name : names) {
        std::string quoted;
        AppendPSStringText(name, &quoted);
        if (err == lc::kNoErr)
            err = PSPrintf("(%s)\n", quoted.c_str());
    }
    return err == lc::kNoErr ? PSPrintf("]>> setpagedevice\n%s\n", "%%EndFeature") : err;
}

lc::ErrCode WritePlateCount(const PRINTREC& record)
{
    long count = 1;
    if ((record.outputFlags & kOutputComposite) == 0) {
        std::vector<std::string> names;
        if (lc::ErrCode err = SeparationPlateNamesPS(record, &names); err != lc::kNoErr)
            return err;
        count = static_cast<long>(names.size());
    }
    return PSPrintf("%ld %s\n", count, "opus`65");
}

lc::ErrCode WriteSpotColorSetup(bool onePlate)
{
    if (onePlate)
        return PSPrintf("1 %s\n", "c2`65");
    std::vector<std::string> names;
    if (lc::ErrCode err = ForEachOwnSpotColor([&names](std::int32_t, const OutputColor& color) {
            if (color.inkCount == 0)
                names.emplace_back(color.name, strnlen(color.name, sizeof color.name));
            return true;
        });
        err != lc::kNoErr)
        return err;
    lc::ErrCode err = PSPrintf("%ld %s\n", static_cast<long>(names.size()), "c2`65");
    for (const std::string& name : names) {
        std::string quoted;
        AppendPSStringText(name, &quoted);
        if (err == lc::kNoErr)
            err = PSPrintf("(%s) %s %s\n", quoted.c_str(), "null", "d2`65");
    }
    return err;
}

lc::ErrCode WritePlacedColorDefs()
{
    // Every line is made first: a colour that cannot be read leaves nothing half written.
    std::vector<std::string> lines;
    lc::ErrCode inkErr = lc::kNoErr;
    const auto quote = [](const char* text, std::size_t size) {
        std::string quoted;
        AppendPSStringText(std::string(text, strnlen(text, size)), &quoted);
        return quoted;
    };
    const lc::ErrCode err = ForEachOutputColor(1, [&](std::int32_t, const OutputColor& c) {
        if (c.placedGraphic == 0)
            return true;
        const std::string own = quote(c.ownName, sizeof c.ownName);
        const std::string name = quote(c.name, sizeof c.name);
        char values[160];
        std::snprintf(values, sizeof values, "%g %g %g %g", c.cmyk[0] / 65535.0,
                      c.cmyk[1] / 65535.0, c.cmyk[2] / 65535.0, c.cmyk[3] / 65535.0);
        char tint[32];
        std::snprintf(tint, sizeof tint, "%g", c.tint == 0xFFFF ? 1.0 : c.tint / 65535.0);
        if (c.paper != 0 || c.registration != 0) {
            lines.push_back("(" + own + ") " + tint + " h2`65\n");
        } else if (c.inkCount > 0) {
            std::string inks;
            unsigned count = 0;
            if ((inkErr = MultiInkOperandsPS(c, &inks, &count)) != lc::kNoErr)
                return false;
            lines.push_back(std::string(values) + inks + " " + std::to_string(count) + " (" +
                            name + ") " + tint + " (" + own + ") _hifi g2`65\n");
        } else {
            lines.push_back(std::string(values) + " (" + name + ") " + tint + " (" + own + ") " +
                            (c.process != 0 ? "_process" : "_spot") + " g2`65\n");
        }
        return true;
    });
    if (err != lc::kNoErr || inkErr != lc::kNoErr)
        return err != lc::kNoErr ? err : inkErr;
    if (lines.empty())
        return lc::kNoErr;
    lc::ErrCode written = PSPrintf("%ld %s\n", static_cast<long>(lines.size()), "f2`65");
    for (const std::string& line : lines)
        if (written == lc::kNoErr)
            written = WritePSData(line.data(), line.size());
    return written;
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

bool IsPSPlateSeparated() { return Plate().plate != kCompositePlate; }

std::string CurrentPSPlateName()
{
    const CurrentPlate& current = Plate();
    if (current.plate == kCompositePlate)
        return {};
    return IsProcessPlate(current.plate) ? PSProcessPlateName(current.plate) : current.spotName;
}

lc::ErrCode FindSpotColorPS(const std::string& name, std::uint16_t* index, OutputColor* color)
{
    bool found = false;
    const lc::ErrCode err = ForEachOwnSpotColor([&](std::int32_t i, const OutputColor& c) {
        if (c.inkCount != 0 || name != std::string(c.name, strnlen(c.name, sizeof c.name)))
            return true;
        *index = static_cast<std::uint16_t>(i);
        *color = c;
        found = true;
        return false;
    });
    return err != lc::kNoErr ? err : found ? lc::kNoErr : lc::kErrRefused;
}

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
