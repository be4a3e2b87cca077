// Wet fibre paper: the image blotted onto wet, fibrous paper. Two line screens (vertical and
// horizontal lines) are filled with noise and washed with the image's brightness; each is smeared
// along its own direction by dark-biased rank filters as long as the fibres, the two are
// averaged and given a brightness and contrast curve. RGB images take their colour from a
// blurred copy and the result as their value.
//
// One source row a call; the three paths below have the same latency (2h rows, h = L / 2):
//
//   vertical screen + noise + image -> L x 1 rank r1 -> L x 3 rank r2 ----------+
//                                                                               +-> average
//   horizontal screen + noise + image -> delay 2h - 1 -> 1 x L rank r1 -> 3 x L rank r2 -+   |
//                                                                                   curve
//   RGB source -> delay 2 (h - L / 4) -> mean h x h -> mean h x h -> HSV, value <- ----+
#include "filters/effects/EffectTables.h"
#include "filters/shell/EffectFrame.h"
#include "filters/shell/EffectHooks.h"
#include "filters/shell/PixelRoutines.h"
#include "filters/shell/RowCache.h"
#include "filters/shell/Scripting.h"
#include "filters/shell/Shell.h"
#include "filters/shell/WindowFilters.h"
#include "platform/filterhost/FilterInterface.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace lc::shell {

const ParameterTable kParameterTable = lc::effects::kKindolu.table;
const BuildKind kBuildKind = lc::effects::kKindolu.build;
const ParameterSlots kParameterSlots = lc::effects::kKindolu.slots;

namespace {

constexpr int32_t kWorkRows = 7;
constexpr int32_t kNoRepeat = 32000;  // a period longer than any image

struct KindoluState {
    // Working values.
    int32_t fibre;  // L
    int32_t half;   // h
    int32_t rank1;
    int32_t rank2;
    int32_t screenDelay;
    int32_t colourDelay;
    int32_t brightness;
    int32_t contrast;
    // The run.
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    uint8_t* work[kWorkRows];  // W0 brightness, W1 source, W2 colour, W3 vertical screen,
                               // W4 noise, W5 horizontal screen, W6 delayed horizontal screen
    RowWindow vertical[2];
    RowWindow horizontal[2];
    RowWindow blur[2];
    RowDelay screenLine;
    RowDelay colourLine;
    uint8_t curve[256];
};

KindoluState& State()
{
    static KindoluState state;
    return state;
}

// Lines of value e on a field f: the whole row where y mod a < c or in the last c rows of the
// image, else the bytes where i mod b < d or in the last d of the row.
void LinePatternRow(int32_t a, int32_t b, int32_t c, int32_t d, uint8_t e, uint8_t f,
                    int32_t y, int32_t height, int32_t count, uint8_t* out)
{
    if (y % a < c || y >= height - c) {
        FillRow(out, count, e);
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        out[i] = (i % b < d || i >= count - d) ? e : f;
}

void FreeBuffers()
{
    KindoluState& s = State();
    FreeRows(kWorkRows, s.work);
    for (RowWindow* w :
         {&s.vertical[0], &s.vertical[1], &s.horizontal[0], &s.horizontal[1], &s.blur[0],
          &s.blur[1]})
        w->Free();
    s.screenLine.Free();
    s.colourLine.Free();
}

}  // namespace

void InitFilter()
{
    SetMinimumSelection(26);
}

void PrepareFilter()
{
    KindoluState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    FreeBuffers();
    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;

    if (!BeginPrepare(s.height, 1))
        return;
    if (lc::filter::FilterRecord* record = GetFilterRecord()) {
        const int32_t w = s.width, h = s.half, l = s.fibre;
        record->bufferSpace = 2 * (h * s.planes + s.rowBytes) * h + (w + 3) * 3 +
                              2 * (w + l) * l + (w + 1) + (2 * (h - l / 4) + 7) * s.rowBytes +
                              (2 * h - 1) * w;
    }
}

void ComputeFilterSettings()
{
    KindoluState& s = State();
    const CurrentValues& values = GetCurrentValues();
    s.fibre = values.parameter[0];
    s.half = s.fibre / 2;
    s.rank1 = std::max(1, s.fibre / 5);
    s.rank2 = std::max(1, s.fibre * 6 / 9);
    s.screenDelay = 2 * s.half - 1;
    s.colourDelay = 2 * (s.half - s.fibre / 4);
    s.brightness = values.parameter[1];
    s.contrast = values.parameter[2];
}

void StartFilter()
{
    KindoluState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    const int32_t w = s.width, l = s.fibre, h = s.half;
    bool ok = AllocRows(s.work, kWorkRows, 0, w, s.planes) == 0 &&
              s.vertical[0].Allocate(l, 0, w, 1) && s.vertical[1].Allocate(l, 1, w, 1) &&
              s.horizontal[0].Allocate(1, h, w, 1) && s.horizontal[1].Allocate(3, h, w, 1) &&
              s.screenLine.Allocate(s.screenDelay, w);
    if (ok && s.planes == 3) {
        for (RowWindow& b : s.blur)
            ok = ok && b.Allocate(h, h / 2, w, 3);
        ok = ok && s.colourLine.Allocate(s.colourDelay, s.rowBytes);
    }
    if (!ok) {
        FailStart();
        return;
    }
    BuildContrastTable(s.brightness, s.contrast, 0, 100, 0, 100, s.curve);
    const lc::filter::FilterRect& area = GetWorkingRect();
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
}

void ContinueFilter()
{
    KindoluState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    const bool rgb = s.planes == 3;
    if (!s.work[kWorkRows - 1] || !s.horizontal[1].rows[0] ||
        (rgb && (!s.blur[1].rows[0] || !s.colourLine.rows[0]))) {
        RefuseContinueWithoutStart(record);
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    const int32_t w = s.width;
    uint8_t* const* r = s.work;

    bool fetched = false;
    if (record->inRect.top < area.bottom && record->inRect.bottom > record->inRect.top &&
        record->inData) {
        const uint8_t* source = static_cast<const uint8_t*>(record->inData);
        if (rgb) {
            std::memcpy(r[1], source, static_cast<size_t>(s.rowBytes));
            MaxChannelRow(r[1], r[0], w);
        } else {
            std::memcpy(r[0], source, static_cast<size_t>(w));
        }
        const int32_t y = record->inRect.top - area.top;
        LinePatternRow(kNoRepeat, 4, 2, 2, 0, 255, y, s.height, w, r[3]);
        FillRandomRow(r[4], s.rowBytes);
        LinePatternRow(4, kNoRepeat, 2, 2, 0, 255, y, s.height, w, r[5]);
        BlendTowardByMask(true, 1.0, r[3], r[4], r[3], w);
        BlendTowardByMask(true, 1.0, r[5], r[4], r[5], w);
        BlendTowardByMask(true, 1.0, r[3], r[0], r[3], w);
        BlendTowardByMask(true, 1.0, r[5], r[0], r[5], w);
        fetched = true;
        const int32_t next = record->inRect.top + 1;
        record->inRect = next < area.bottom ? RowOf(area, next) : lc::filter::FilterRect{};
    }

    if (rgb) {
        bool colour = s.colourLine.Pass(s.rowBytes, r[1], r[2], fetched);
        for (RowWindow& b : s.blur)
            if ((colour = b.Feed(w, r[2], colour)))
                BoxMeanRgbRow(s.half, s.half, w, b.pad, r[2], b.rows);
    }

    bool across = s.screenLine.Pass(w, r[5], r[6], fetched);
    bool down = fetched;
    if ((down = s.vertical[0].Feed(w, r[3], down)))
        RankFilterRow(s.fibre, 1, s.rank1, w, 0, r[3], s.vertical[0].rows);
    if ((down = s.vertical[1].Feed(w, r[3], down)))
        RankFilterRow(s.fibre, 3, s.rank2, w, 1, r[3], s.vertical[1].rows);
    if ((across = s.horizontal[0].Feed(w, r[6], across)))
        RankFilterRow(1, s.fibre, s.rank1, w, s.half, r[6], s.horizontal[0].rows);
    if ((across = s.horizontal[1].Feed(w, r[6], across)))
        RankFilterRow(3, s.fibre, s.rank2, w, s.half, r[6], s.horizontal[1].rows);

    // All three paths have the same latency, so their rows arrive in the same call.
    if (down && across) {
        AverageRows(r[3], r[6], w);
        const uint8_t* finished = r[3];
        if (rgb) {
            RgbToHsvRow(r[2], w);
            PutChannelInRgbRow(r[3], r[2], w, 2);
            HsvToRgbRow(r[2], w);
            ApplyLevelTable(r[2], w, 3, s.curve);
            finished = r[2];
        } else {
            ApplyTable(r[3], w, s.curve);
        }
        if (record->outData)
            std::memcpy(record->outData, finished, static_cast<size_t>(s.rowBytes));
        AdvanceRowProgress();
        AdvanceOutputRow(record, area);
    }
    EndContinue(record);
}

void FinishFilter()
{
    FreeBuffers();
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
