/*
 * Keeps two tallies of ink, one for the page and one for the job, in a single static record, and
 * turns either of them into DSC colour comments. A mark goes into both tallies at once, so
 * clearing the page's at a new page leaves the job's whole. Spots stay in the order they were
 * first met, and the lists name them in that order.
 */
#include "postscript/PSInkUsage.h"

#include "postscript/PSChannel.h"
#include "postscript/PSJob.h"
#include "postscript/PSPlates.h"
#include "postscript/PSText.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A spot colour used: its output name (what the plates and comments call it), the index it
// was first met by and its process components.
struct SpotUse {
    std::string name;
    std::uint16_t index = 0;
    std::uint16_t cmyk[4] = {0, 0, 0, 0};
};

struct Usage {
    bool process[4] = {false, false, false, false};
    std::vector<SpotUse> spots;
};

struct InkUsage {
    Usage page, job;
};

InkUsage& State()
{
    static InkUsage usage;
    return usage;
}

// The name alone decides whether two spots are the same. A later one with a known name is dropped
// even when its index or components differ, so the comments give the values of the first use.
void MarkSpot(Usage* usage, const SpotUse& spot)
{
    const auto same = [&spot](const SpotUse& u) { return u.name == spot.name; };
    if (std::none_of(usage->spots.begin(), usage->spots.end(), same))
        usage->spots.push_back(spot);
}

std::string Quoted(const std::string& name)
{
    std::string quoted;
    AppendPSStringText(name, &quoted);
    return "(" + quoted + ")";
}

// "keyword" and the items, the first after a blank on the keyword's line, each further one on
// a continuation line; a blank and the line end alone for none.
lc::ErrCode WriteList(const char* keyword, const std::vector<std::string>& items)
{
    // The keyword goes in as an argument and keeps its two percent signs; the continuation mark
    // stands in the format itself, so there each sign is doubled. Two items A and B give "keyword
    // A", then "%%+ B" on the next line.
    lc::ErrCode err = PSPrintf("%s ", keyword);
    for (std::size_t i = 0; i < items.size() && err == lc::kNoErr; ++i)
        err = PSPrintf(i == 0 ? "%s" : "\n%%%%+ %s", items[i].c_str());
    return err == lc::kNoErr ? PSPrintf("\n") : err;
}

}  // namespace

void ClearPSInkUsage(bool job)
{
    State().page = Usage{};
    if (job)
        State().job = Usage{};
}

void MarkPSColorUsed(std::uint16_t index, const OutputColor& color, double share)
{
    if (share <= 0 || color.paper != 0 || color.registration != 0)
        return;
    InkUsage& s = State();
    // A share above 0 marks in full, however faint the tint. Components {0, 65535, 0, 0} mark
    // plate 1 alone, and a plate once marked stays marked until the tally is cleared.
    if (color.process != 0 || ArePSSpotsConverted()) {
        for (int plate = 0; plate < 4; ++plate)
            if (color.cmyk[plate] != 0)
                s.page.process[plate] = s.job.process[plate] = true;
        return;
    }
    SpotUse spot;
    // The name may fill its field with no terminator, so its length is bounded by the field.
    spot.name.assign(color.name, strnlen(color.name, sizeof color.name));
    spot.index = index;
    std::memcpy(spot.cmyk, color.cmyk, sizeof spot.cmyk);
    MarkSpot(&s.page, spot);
    MarkSpot(&s.job, spot);
}

void MarkAllPSProcessPlates()
{
    InkUsage& s = State();
    for (int plate = 0; plate < 4; ++plate)
        s.page.process[plate] = s.job.process[plate] = true;
}

bool IsPSProcessPlateUsed(int plate, bool job)
{
    if (plate < 0 || plate > 3)
        return false;
    return (job ? State().job : State().page).process[plate];
}

lc::ErrCode WritePSColorComments(const PRINTREC& record, bool job)
{
    const Usage& usage = job ? State().job : State().page;
    const bool toPrinter = IsCompositeNotToFile(record);
    lc::ErrCode err = lc::kNoErr;
    if (!toPrinter) {
        err = PSPrintf("%s", job ? "%%DocumentProcessColors:" : "%%PageProcessColors:");
        for (int plate = 0; plate < 4 && err == lc::kNoErr; ++plate)
            if (usage.process[plate])
                err = PSPrintf(" %s", PSProcessPlateName(plate));
        if (err == lc::kNoErr)
            err = PSPrintf("\n");
    }
    std::vector<std::string> names;
    for (const SpotUse& spot : usage.spots)
        names.push_back(Quoted(spot.name));
    if (err == lc::kNoErr)
        err = WriteList(job ? "%%DocumentCustomColors:" : "%%PageCustomColors:", names);
    // A page trailer ends with the names; the colour values are listed once, for the whole job.
    if (err != lc::kNoErr || !job)
        return err;
    std::vector<std::string> values;
    const ColorServices* colors = nullptr;
    if (toPrinter && (err = GetServices(&colors)) != lc::kNoErr)
        return err;
    for (const SpotUse& spot : usage.spots) {
        std::string line;
        if (toPrinter) {
            std::uint32_t rgb = 0;
            // Asked at full strength (100), since the comment describes the ink and not a tint of
            // it. The low byte is red: 0x0080FF is written as 1, about 0.502 and 0.
            if ((err = colors->getColorRGB(static_cast<std::int16_t>(spot.index), 100, &rgb)) !=
                lc::kNoErr)
                return err;
            PSFormatTo(&line, "%g %g %g ",
                       {(rgb & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                        ((rgb >> 16) & 0xFF) / 255.0});
        } else {
            // A component of 65535 is full ink and is written as 1.
            PSFormatTo(&line, "%g %g %g %g ",
                       {spot.cmyk[0] / 65535.0, spot.cmyk[1] / 65535.0, spot.cmyk[2] / 65535.0,
                        spot.cmyk[3] / 65535.0});
        }
        values.push_back(line + Quoted(spot.name));
    }
    err = WriteList(toPrinter ? "%%RGBCustomColor:" : "%%CMYKCustomColor:", values);
    if (err != lc::kNoErr || toPrinter)
        return err;
    // The publication's inks and its multi-ink colours are not printed by their inks: the
    // lists the header leaves to the trailer are empty.
    err = PSPrintf("%s \n", "%VLMDocumentInks:");
    return err == lc::kNoErr ? PSPrintf("%s \n", "%VLMDocumentMultiInkColors:") : err;
}
