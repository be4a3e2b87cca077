// Speckled film: random speckle laid over the image, with its lightest areas brightened. The
// brightness is mixed with noise in a fixed proportion, and a levels-stretched copy of it,
// scaled by the intensity, is added on top. RGB images are worked on their value channel, so
// hue and saturation stay.
//
//   pass 0: brightness (grey, or the largest channel) -> histogram -> levels table
//   pass 1: noise mixed with the brightness  +  scale[levels[brightness]]  (saturated)
#include "filters/effects/EffectTables.h"
#include "filters/shell/EffectFrame.h"
#include "filters/shell/EffectHooks.h"
#include "filters/shell/PixelRoutines.h"
#include "filters/shell/RowCache.h"
#include "filters/shell/Scripting.h"
#include "filters/shell/Shell.h"
#include "platform/filterhost/FilterInterface.h"

#include <cstdint>
#include <cstring>

namespace lc::shell {

// Supplies the effect's parameter tables and the hooks for preparing, starting, running and
// finishing it. The hooks share one static state: the settings and the image size must be in place
// before the start hook builds tables and rows from them. Each continue call handles one source
// row and then sets the rectangles for the next, so the row loop lives in the host record and the
// pass number, not in a loop here. The image is read twice, because the levels table needs the
// histogram of every row before the first output row can be made.
const ParameterTable kParameterTable = lc::effects::kSontavel.table;
const BuildKind kBuildKind = lc::effects::kSontavel.build;
const ParameterSlots kParameterSlots = lc::effects::kSontavel.slots;

namespace {

constexpr int32_t kWorkRows = 3;

struct SontavelState {
    // Working values from the current parameters (single-precision, as the curves expect).
    float mix;
    // Both cuts are handed to the levels builder together with the histogram; they always add up
    // to 65.
    float darkCut;
    float lightCut;
    float scale;
    // The run.
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    int32_t pass;
    uint8_t* work[kWorkRows];
    uint32_t histogram[256];
    uint8_t levels[256];
    uint8_t scaled[256];
    // The two split tables are built together from the mix at the end of pass 0.
    uint8_t mixImage[256];
    uint8_t mixNoise[256];
};

// Static storage starts zeroed, so the first prepare finds null row pointers to release.
SontavelState& State()
{
    static SontavelState state;
    return state;
}

}  // namespace

void InitFilter()
{
    SetMinimumSelection(10);
}

void PrepareFilter()
{
    SontavelState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    FreeRows(kWorkRows, s.work);

    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;
    // The row handler branches on this, so a new run has to begin with the histogram pass.
    s.pass = 0;

    // The second argument matches the two passes: progress advances once per row in each, twice
    // the height in all.
    if (!BeginPrepare(s.height, 2))
        return;
    if (lc::filter::FilterRecord* record = GetFilterRecord())
        record->bufferSpace = 3 * s.rowBytes;
}

void ComputeFilterSettings()
{
    SontavelState& s = State();
    const CurrentValues& values = GetCurrentValues();
    const int32_t amount = values.parameter[0];
    const int32_t highlight = values.parameter[1];
    const int32_t intensity = values.parameter[2];
    // Falls as the amount rises: 0 gives 1.0, 5 gives 0.75 and 20 gives 0.
    s.mix = static_cast<float>(20 - amount) * 0.05f;
    // Highlight 0 gives cuts of 60 and 5, highlight 20 gives 5 and 60, so a higher setting moves
    // the share from the dark cut to the light one.
    s.darkCut = static_cast<float>(highlight) * -2.75f + 60.0f;
    s.lightCut = 65.0f - s.darkCut;
    s.scale = static_cast<float>(intensity) * 0.1f;
}

void StartFilter()
{
    SontavelState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (AllocRows(s.work, kWorkRows, 0, s.width, s.planes) != 0) {
        FailStart();
        return;
    }
    // Pass 0 only adds to the counts, so they must start from zero.
    ClearHistogram(s.histogram);
    BuildScaleTable(static_cast<double>(s.scale), s.scaled);
    const lc::filter::FilterRect& area = GetWorkingRect();
    record->inRect = RowOf(area, area.top);
    // Stays on the top row throughout pass 0, which writes no output, and is therefore already
    // right when pass 1 begins.
    record->outRect = record->inRect;
}

void ContinueFilter()
{
    SontavelState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!s.work[0]) {
        RefuseContinueWithoutStart(record);
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    const bool rgb = s.planes == 3;
    // Without a source row there is nothing to count or draw, so the requests end here in either
    // pass.
    if (!record->inData || record->inRect.bottom <= record->inRect.top) {
        StopRequests(record);
        EndContinue(record);
        return;
    }
    const uint8_t* source = static_cast<const uint8_t*>(record->inData);
    const int32_t next = record->inRect.top + 1;

    if (s.pass == 0) {
        uint8_t* const bright = s.work[0];
        std::memcpy(bright, source, static_cast<size_t>(s.rowBytes));
        // Works in place, packing the three-channel row into one brightness byte per pixel; the
        // histogram then reads just the first width bytes.
        if (rgb)
            MaxChannelRow(bright, bright, s.width);
        AddRowToHistogram(s.histogram, bright, s.width);
        AdvanceRowProgress();
        if (next < area.bottom) {
            record->inRect = RowOf(area, next);
        } else {
            // Runs once, after the last row is counted, when the histogram holds width times
            // height pixels.
            BuildAutoLevelsTable(static_cast<double>(s.darkCut), static_cast<double>(s.lightCut),
                                 s.width, s.height, s.histogram, s.levels);
            BuildSplitTables(static_cast<double>(s.mix), s.mixImage, s.mixNoise);
            s.pass = 1;
            // Rewinds the source to the top for the second reading.
            record->inRect = RowOf(area, area.top);
        }
        EndContinue(record);
        return;
    }

    uint8_t* const noise = s.work[0];
    uint8_t* const value = s.work[1];
    uint8_t* const hsv = s.work[2];
    FillRandomRow(noise, s.width);
    if (rgb) {
        std::memcpy(hsv, source, static_cast<size_t>(s.rowBytes));
        RgbToHsvRow(hsv, s.width);
        // Channel 2 is the value; hue and saturation wait untouched in the HSV row until it is put
        // back.
        ExtractChannel(hsv, value, s.width, 2);
    } else {
        std::memcpy(value, source, static_cast<size_t>(s.rowBytes));
    }
    // The mix lands in the noise row and leaves the brightness as it was. It must come before the
    // tables, which overwrite the brightness in place.
    MixRowsBySplitTables(noise, value, s.width, s.mixImage, s.mixNoise);
    ApplyTable(value, s.width, s.levels);
    // Levels first, then scale: with intensity 5 the factor is 0.5, so a brightness stretched to
    // 200 adds about 100 to the mix.
    ApplyTable(value, s.width, s.scaled);
    AddRowsSaturated(value, noise, s.width);
    const uint8_t* finished = value;
    if (rgb) {
        PutChannelInRgbRow(value, hsv, s.width, 2);
        HsvToRgbRow(hsv, s.width);
        finished = hsv;
    }
    if (record->outData)
        std::memcpy(record->outData, finished, static_cast<size_t>(s.rowBytes));
    AdvanceRowProgress();
    if (next < area.bottom) {
        record->inRect = RowOf(area, next);
        // From here on source and output move down together, one row per call.
        record->outRect = record->inRect;
    } else {
        StopRequests(record);
    }
    EndContinue(record);
}

void FinishFilter()
{
    FreeRows(kWorkRows, State().work);
    EndFinish();
}

bool ReadDescriptorKeys(ScriptReader& reader)
{
    return ReadStandardKeys(reader, kSliderKeyMap);
}

bool WriteDescriptorKeys(ScriptWriter& writer)
{
    return WriteStandardKeys(writer, kSliderKeyMap);
}

}  // namespace lc::shell
