// Chalky strokes: the image is smeared twice along a short rising diagonal, given a fixed
// relief lit from the right, brightened and contrast-stretched, and shows through the untouched
// image only where the chosen texture, lit from the chosen side, catches the light.
//
//   source -+-> smear (L rows) -> smear (L rows) -> emboss (3 rows) -> brighten, stretch -+
//           |                texture row -> lit relief alone (3 rows) -> x 3 = mask        |
//           +-> delay D = 2 (L/2) + 1 ----> delayed source, blended toward the above by the mask
//
// The delay line keeps the untouched rows level with the filtered ones, so that where the lit
// texture is dark the output is the source pixel exactly.
#include "filters/effects/EffectTables.h"
#include "filters/shell/EffectFrame.h"
#include "filters/shell/EffectHooks.h"
#include "filters/shell/PixelRoutines.h"
#include "filters/shell/RowCache.h"
#include "filters/shell/Scripting.h"
#include "filters/shell/Shell.h"
#include "filters/shell/Texture.h"
#include "platform/filterhost/FilterInterface.h"

#include <cstdint>
#include <cstring>

namespace lc::shell {

const ParameterTable kParameterTable = lc::effects::kBelvoni.table;
const BuildKind kBuildKind = lc::effects::kBelvoni.build;
const ParameterSlots kParameterSlots = lc::effects::kBelvoni.slots;

namespace {

constexpr int32_t kLightFromRight = 7;
constexpr int32_t kWorkRows = 4;  // A image, B texture, Z zeros, O delayed source
constexpr int32_t kReliefDepth = 3;

struct BelvoniState {
    // Working values.
    int32_t length;  // L: rows and columns of each smear
    int32_t delay;   // D: the pipeline's latency in rows
    double embossFactor;
    double reliefFactor;
    int16_t invert;
    int16_t lightDirection;
    // The run.
    int32_t width;
    int32_t planes;
    int32_t rowBytes;
    uint8_t* work[kWorkRows];
    RowWindow smear1;
    RowWindow smear2;
    RowWindow emboss3;   // all planes, 3 rows, pad 1
    RowWindow texture3;  // one plane, 3 rows, pad 1
    RowDelay sourceDelay;
    bool started;
    // Tables.
    uint8_t brighten[256];
    uint8_t triple[256];
    uint8_t stretch[256];
    uint16_t emboss[kTable766];
    uint16_t relief[kTable766];
};

BelvoniState& State()
{
    static BelvoniState state;
    return state;
}

// The mean of a slanted window of `count` cache rows, each contributing a run of n pixels:
// the cache row yi gives the run starting at offset o = (count/2 + y - yi) mod count (flag 0,
// the rising diagonal) or count - 1 - o (flag 1) from the left end of its run x - m ... x + m,
// m = count/2 + n/2. A running sum moves along the row, one pixel in and one out per run.
// `planes` is 1 or 3 (three sums over interleaved pixels).
void DiagonalMeanRows(int32_t count, int32_t n, int32_t flag, int32_t width, int32_t planes,
                      const RowWindow& window, uint8_t* out)
{
    if (count < 1 || n < 1 || width < 1 || window.pad < count / 2 + n / 2)
        return;
    const int32_t y = window.out - 1;
    const int32_t m = count / 2 + n / 2;
    const int32_t area = count * n;
    // Start of each cache row's run for output pixel 0, as a byte pointer into the padded row.
    const uint8_t* starts[kMaxRingRows];
    for (int32_t o = 0; o < count; ++o) {
        const int32_t yi = y + count / 2 - o;
        const int32_t offset = flag == 0 ? o : count - 1 - o;
        starts[o] = window.Row(yi) + static_cast<int64_t>(window.pad - m + offset) * planes;
    }
    for (int32_t p = 0; p < planes; ++p) {
        int64_t sum = 0;
        for (int32_t o = 0; o < count; ++o)
            for (int32_t i = 0; i < n; ++i)
                sum += starts[o][static_cast<int64_t>(i) * planes + p];
        out[p] = static_cast<uint8_t>(sum / area);
        for (int32_t x = 1; x < width; ++x) {
            for (int32_t o = 0; o < count; ++o) {
                sum += starts[o][static_cast<int64_t>(x + n - 1) * planes + p];
                sum -= starts[o][static_cast<int64_t>(x - 1) * planes + p];
            }
            out[static_cast<int64_t>(x) * planes + p] = static_cast<uint8_t>(sum / area);
        }
    }
}

void FreeBuffers()
{
    BelvoniState& s = State();
    FreeRows(kWorkRows, s.work);
    s.smear1.Free();
    s.smear2.Free();
    s.emboss3.Free();
    s.texture3.Free();
    s.sourceDelay.Free();
    s.started = false;
}

}  // namespace

void InitFilter()
{
    SetMinimumSelection(26);
    SetUsesTexture(true);
    SetTextureSettings(3, 100, 20, 0, 0, "");
    SetTextureDefaults(3, 100, 20, 0, 0);
}

void PrepareFilter()
{
    BelvoniState& s = State();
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
        const int64_t half = s.length / 2;
        const int64_t space = 2 * (2 * s.planes * half + s.rowBytes) * s.length +
                              3 * (2 * s.planes + s.width) +
                              (s.delay + 7) * static_cast<int64_t>(s.rowBytes) + 1000006;
        record->bufferSpace = static_cast<int32_t>(space > INT32_MAX ? INT32_MAX : space);
    }
}

void ComputeFilterSettings()
{
    BelvoniState& s = State();
    ClampTextureSettings();
    const CurrentValues& values = GetCurrentValues();
    s.length = values.parameter[0] + 9;
    s.delay = (s.length / 2) * 2 + 1;
    s.embossFactor = values.parameter[1] * static_cast<double>(0.5f);
    const TextureSettings& texture = values.texture;
    SelectTexture(texture.type, texture.scaling);
    s.reliefFactor = ReliefFactor(texture.relief);
    s.invert = texture.invert;
    s.lightDirection = texture.lightDirection;
}

void StartFilter()
{
    BelvoniState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    const int32_t half = s.length / 2;
    if (AllocRows(s.work, kWorkRows, 0, s.width, s.planes) != 0 ||
        !s.smear1.Allocate(s.length, half, s.width, s.planes) ||
        !s.smear2.Allocate(s.length, half, s.width, s.planes) ||
        !s.emboss3.Allocate(kReliefDepth, 1, s.width, s.planes) ||
        !s.texture3.Allocate(kReliefDepth, 1, s.width, 1) ||
        !s.sourceDelay.Allocate(s.delay, s.rowBytes)) {
        FailStart();
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
    if (LoadTexture() != 0) {
        FinishFilter();
        SetResult(lc::filter::kFilterResultReported);
        return;
    }
    BuildScaleTable(static_cast<double>(1.2f), s.brighten);
    BuildScaleTable(static_cast<double>(3.0f), s.triple);
    BuildInvertedScaleTable(static_cast<double>(1.2f), s.stretch);
    BuildScaleTable766(s.embossFactor, s.emboss);
    BuildScaleTable766(s.reliefFactor, s.relief);
    FillRow(s.work[2], s.width, 0);
    s.started = true;
}

void ContinueFilter()
{
    BelvoniState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!s.started) {
        RefuseContinueWithoutStart(record);
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    uint8_t* const image = s.work[0];
    uint8_t* const texture = s.work[1];
    uint8_t* const zeros = s.work[2];
    uint8_t* const source = s.work[3];

    bool fetched = false;
    if (record->inRect.top < area.bottom && record->inRect.bottom > record->inRect.top &&
        record->inData) {
        std::memcpy(image, record->inData, static_cast<size_t>(s.rowBytes));
        fetched = true;
        const int32_t next = record->inRect.top + 1;
        record->inRect = next < area.bottom ? RowOf(area, next) : lc::filter::FilterRect{};
    }

    // Every stage has the same latency as the delay line, so its answer adds nothing here.
    static_cast<void>(s.sourceDelay.Pass(s.rowBytes, image, source, fetched));

    bool smeared = false;
    if (s.smear1.Feed(s.width, image, fetched)) {
        DiagonalMeanRows(s.length, 1, 0, s.width, s.planes, s.smear1, image);
        smeared = true;
    }
    bool textured = false;
    if (s.smear2.Feed(s.width, image, smeared)) {
        DiagonalMeanRows(s.length, 1, 0, s.width, s.planes, s.smear2, image);
        if (s.texture3.in < area.bottom) {
            GetTextureRow(texture, s.width, s.texture3.in, s.invert);
            textured = true;
        }
    }
    const bool imageReady = s.emboss3.Feed(s.width, image, textured);
    const bool textureReady = s.texture3.Feed(s.width, texture, textured);
    if (imageReady && textureReady) {
        EmbossRows(kLightFromRight, s.emboss, s.width, s.planes, area, s.emboss3.out, image,
                   s.emboss3.rows);
        ApplyTable(image, s.rowBytes, s.brighten);
        ApplyTable(image, s.rowBytes, s.stretch);
        ApplyTextureRelief(s.lightDirection, s.relief, s.width, 1, area, s.texture3.out, texture,
                           s.texture3.rows, zeros);
        ApplyTable(texture, s.width, s.triple);
        if (s.planes == 3)
            BlendRgbRowByMask(image, texture, source, s.width);
        else
            BlendGreyRowByMask(image, texture, source, s.width);
        if (record->outData)
            std::memcpy(record->outData, source, static_cast<size_t>(s.rowBytes));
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
