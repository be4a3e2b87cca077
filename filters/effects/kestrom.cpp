// Soft base coat: the brightness is simplified by a mode filter of brush size and softened by a
// box mean; where the two differ (the edges of the simplified areas) the chosen texture is
// pressed in. An RGB image keeps the colour of a heavily blurred copy, the simplified and
// textured brightness becoming its value.
//
//   grey -> mode (Lb) -+-> delay Lt/2 = K -+-------------> delay 1 = K' -> blend toward X by E2
//                      |                   v                                    ^     -> value
//                      +-> box mean (Lt) = S -> |K - S| x 10 -> delay 1 = E2 ---+
//                                            texture row -> relief lit over S = X
//   colour -> box mean 9 x 9 -> box mean 9 x 9 -> delay Dc -> hue and saturation
//
// Every path reaches the output Lb/2 + Lt/2 + 1 rows behind the source: K', E2, the texture
// window and the colour all belong to the output row (Dc = Lt/2 + Lb/2 - 7 makes the colour
// path that long); only the lit image is the current softened row, the one below. K itself is
// level with S for the edge mask, so the brightness takes the same one-row delay as the mask:
// without it the brightness ran a row ahead of its edges and colour, and the whole picture came
// out one row too high (Kestrom.HorizontalEdgesStayOnTheirRows).
#include "filters/effects/EffectTables.h"
#include "filters/shell/EffectFrame.h"
#include "filters/shell/EffectHooks.h"
#include "filters/shell/PixelRoutines.h"
#include "filters/shell/RowCache.h"
#include "filters/shell/Scripting.h"
#include "filters/shell/Shell.h"
#include "filters/shell/Texture.h"
#include "filters/shell/WindowFilters.h"
#include "platform/filterhost/FilterInterface.h"

#include <cstdint>
#include <cstring>

namespace lc::shell {

const ParameterTable kParameterTable = lc::effects::kKestrom.table;
const BuildKind kBuildKind = lc::effects::kKestrom.build;
const ParameterSlots kParameterSlots = lc::effects::kKestrom.slots;

namespace {

constexpr int32_t kWorkRows = 8;  // G, K, C, H, E1, E2, X, K'
constexpr int32_t kBlurSize = 9;
constexpr int32_t kReliefDepth = 3;

struct KestromState {
    // Working values.
    int32_t brush;     // Lb
    int32_t coverage;  // Lt
    int32_t greyDelay;
    int32_t colourDelay;
    double reliefFactor;
    int16_t invert;
    int16_t lightDirection;
    // The run.
    int32_t width;
    int32_t planes;
    int32_t rowBytes;
    uint8_t* work[kWorkRows];
    RowWindow modeWindow;
    RowWindow softWindow;
    RowWindow blur1;
    RowWindow blur2;
    RowDelay colourLine;
    RowDelay greyLine;
    RowDelay edgeLine;
    RowDelay levelLine;  // K -> K'
    RowWindow texture3;
    bool started;
    // Tables.
    uint16_t relief[kTable766];
    uint8_t edgeGain[256];
};

KestromState& State()
{
    static KestromState state;
    return state;
}

// Where the mask is set, d moves toward s by m x trunc(255 x) / 255 of the way; bytes under a
// zero mask are left as they are.
void BlendByScaledMask(double factor, const uint8_t* s, const uint8_t* m, uint8_t* d, int32_t n)
{
    const int32_t scale = static_cast<int32_t>(factor * 255);
    for (int32_t i = 0; i < n; ++i) {
        if (m[i] == 0)
            continue;
        const int32_t b = m[i] * scale / 255;
        d[i] = static_cast<uint8_t>((d[i] * (255 - b) + s[i] * b) / 255);
    }
}

void FreeBuffers()
{
    KestromState& s = State();
    FreeRows(kWorkRows, s.work);
    s.modeWindow.Free();
    s.softWindow.Free();
    s.blur1.Free();
    s.blur2.Free();
    s.colourLine.Free();
    s.greyLine.Free();
    s.edgeLine.Free();
    s.levelLine.Free();
    s.texture3.Free();
    s.started = false;
}

}  // namespace

void InitFilter()
{
    SetMinimumSelection(26);
    SetUsesTexture(true);
    SetTextureSettings(3, 100, 4, 0, 5, "");
    SetTextureDefaults(3, 100, 4, 0, 5);
}

void PrepareFilter()
{
    KestromState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    FreeBuffers();
    ResetTextureState();

    s.width = area.right - area.left;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;
    const int32_t height = area.bottom - area.top;

    if (!BeginPrepare(height, 1))
        return;
    if (lc::filter::FilterRecord* record = GetFilterRecord()) {
        const int64_t w = s.width;
        // The delay lines of E2 and K' (a row each), K's and the texture window's rows; the
        // colour delay's rows and the work rows.
        const int64_t space = (w + s.coverage) * s.coverage + (w + s.brush) * s.brush +
                              (2 + s.greyDelay + 3) * w +
                              2 * kBlurSize * (27 + static_cast<int64_t>(s.rowBytes)) +
                              (s.colourDelay + kWorkRows) * static_cast<int64_t>(s.rowBytes) +
                              1000006;
        record->bufferSpace = static_cast<int32_t>(space > INT32_MAX ? INT32_MAX : space);
    }
}

void ComputeFilterSettings()
{
    KestromState& s = State();
    ClampTextureSettings();
    const CurrentValues& values = GetCurrentValues();
    s.brush = values.parameter[0] + 9;
    s.coverage = values.parameter[1] + 9;
    s.greyDelay = s.coverage / 2;
    s.colourDelay = s.coverage / 2 + s.brush / 2 - 7;
    const TextureSettings& texture = values.texture;
    SelectTexture(texture.type, texture.scaling);
    s.reliefFactor = ReliefFactor(texture.relief);
    s.invert = texture.invert;
    s.lightDirection = texture.lightDirection;
}

void StartFilter()
{
    KestromState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    const int32_t half = kBlurSize / 2;
    if (AllocRows(s.work, kWorkRows, 0, s.width, s.planes) != 0 ||
        !s.modeWindow.Allocate(s.brush, s.brush / 2, s.width, 1) ||
        !s.softWindow.Allocate(s.coverage, s.coverage / 2, s.width, 1) ||
        !s.blur1.Allocate(kBlurSize, half, s.width, 3) ||
        !s.blur2.Allocate(kBlurSize, half, s.width, 3) ||
        !s.colourLine.Allocate(s.colourDelay, 3 * s.width) ||
        !s.greyLine.Allocate(s.greyDelay, s.width) || !s.edgeLine.Allocate(1, s.width) ||
        !s.levelLine.Allocate(1, s.width) || !s.texture3.Allocate(kReliefDepth, 1, s.width, 1)) {
        FailStart();
        return;
    }
    if (LoadTexture() != 0) {
        FinishFilter();
        SetResult(lc::filter::kFilterResultReported);
        return;
    }
    BuildScaleTable766(s.reliefFactor, s.relief);
    BuildScaleTable(static_cast<double>(10.0f), s.edgeGain);
    const lc::filter::FilterRect& area = GetWorkingRect();
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
    s.started = true;
}

void ContinueFilter()
{
    KestromState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!s.started) {
        StopRequests(record);
        SetResult(lc::filter::kFilterErrMemory);
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    uint8_t* const grey = s.work[0];
    uint8_t* const simple = s.work[1];   // K
    uint8_t* const colour = s.work[2];   // C
    uint8_t* const delayed = s.work[3];  // H
    uint8_t* const edge = s.work[4];     // E1
    uint8_t* const mask = s.work[5];     // E2
    uint8_t* const texture = s.work[6];  // X
    uint8_t* const level = s.work[7];    // K', the brightness of the output row
    const bool rgb = s.planes == 3;

    bool fetched = false;
    if (record->inRect.top < area.bottom && record->inRect.bottom > record->inRect.top &&
        record->inData) {
        const uint8_t* row = static_cast<const uint8_t*>(record->inData);
        if (rgb) {
            std::memcpy(colour, row, static_cast<size_t>(s.rowBytes));
            MaxChannelRow(row, grey, s.width);
        } else {
            std::memcpy(grey, row, static_cast<size_t>(s.width));
        }
        fetched = true;
        const int32_t next = record->inRect.top + 1;
        record->inRect = next < area.bottom ? RowOf(area, next) : lc::filter::FilterRect{};
    }

    if (rgb) {
        bool blurred = false;
        if (s.blur1.Feed(s.width, colour, fetched)) {
            BoxMeanRgbRow(kBlurSize, kBlurSize, s.width, s.blur1.pad, colour, s.blur1.rows);
            blurred = true;
        }
        bool blurredTwice = false;
        if (s.blur2.Feed(s.width, colour, blurred)) {
            BoxMeanRgbRow(kBlurSize, kBlurSize, s.width, s.blur2.pad, colour, s.blur2.rows);
            blurredTwice = true;
        }
        // The colour line's latency equals the grey path's, so its answer adds nothing.
        static_cast<void>(s.colourLine.Pass(s.rowBytes, colour, delayed, blurredTwice));
    }

    bool simplified = false;
    if (s.modeWindow.Feed(s.width, grey, fetched)) {
        ModeFilterRow(s.brush, s.brush, s.width, s.modeWindow.pad, grey, s.modeWindow.rows);
        simplified = true;
    }
    static_cast<void>(s.greyLine.Pass(s.width, grey, simple, simplified));
    bool softened = false;
    if (s.softWindow.Feed(s.width, grey, simplified)) {
        BoxMeanRow(s.coverage, s.coverage, s.width, s.softWindow.pad, grey, s.softWindow.rows);
        softened = true;
        // |K - S|, amplified: the edges of the simplified areas.
        std::memcpy(edge, grey, static_cast<size_t>(s.width));
        std::memcpy(mask, simple, static_cast<size_t>(s.width));
        SubtractRowsClamped(edge, simple, s.width);
        SubtractRowsClamped(mask, grey, s.width);
        AddRowsSaturated(edge, mask, s.width);
        ApplyTable(edge, s.width, s.edgeGain);
        GetTextureRow(texture, s.width, s.texture3.in, s.invert);
    }
    static_cast<void>(s.edgeLine.Pass(s.width, edge, mask, softened));
    static_cast<void>(s.levelLine.Pass(s.width, simple, level, softened));

    if (s.texture3.Feed(s.width, texture, softened)) {
        ApplyTextureRelief(s.lightDirection, s.relief, s.width, 1, area, s.texture3.out, texture,
                           s.texture3.rows, grey);
        BlendByScaledMask(static_cast<double>(0.8f), texture, mask, level, s.width);
        const uint8_t* finished = level;
        if (rgb) {
            RgbToHsvRow(delayed, s.width);
            PutChannelInRgbRow(level, delayed, s.width, 2);
            HsvToRgbRow(delayed, s.width);
            finished = delayed;
        }
        if (record->outData)
            std::memcpy(record->outData, finished, static_cast<size_t>(s.rowBytes));
        AdvanceRowProgress();
        const int32_t next = record->outRect.top + 1;
        if (next < area.bottom)
            record->outRect = RowOf(area, next);
        else
            StopRequests(record);
    }
    EndContinue(record);
}

void FinishFilter()
{
    FreeTexture();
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
